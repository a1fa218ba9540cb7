#pragma once
// Adds, updates and deletes as the store answers them. The records (or GUIDs) of a request are
// taken when it is made, so a caller may change its objects afterwards; the store answers when
// the request's completion comes. Every request is checked whole before anything is written:
// input that cannot be right fails the request with a message and changes nothing.
//
// Answers: overall success (false only when the request as a whole failed, with its message)
// and one record per record or GUID sent, in that order, each with its own success, message
// and GUID. An add answers the GUIDs the store gave, an update the GUIDs sent; a record that
// is not (or no longer) in the store answers "entity is deleted".
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "portalcache/PortalStore.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::portalcache {

struct TWriteBatch {
    int Kind = -1;
    // The operation's name, for the hooks ("AddBomItems").
    std::string Operation;
    // The records' values (a delete: only their GUIDs).
    std::vector<TStoreRow> Rows;
    // Bad input found when the request was made.
    std::string Error;
    // Whether the store's rule on locks applies (the lock query keeps rules of its own).
    bool CheckLocks = true;
};

TWriteBatch CaptureRecords(int kind, std::string operation, IInterfaceList* records);
// One GUID, or several joined by "," with no blanks.
TWriteBatch CaptureGUIDs(int kind, std::string operation, std::u16string_view guids);

// Each takes its batch over: an add or update stamps the rows it stores in place.
ComPtr<IResult_AddUpdateList> PerformAdd(TWriteBatch batch);
ComPtr<IResult_AddUpdateList> PerformUpdate(TWriteBatch batch);
ComPtr<IResult_DeleteRecords> PerformDelete(TWriteBatch batch);

// A text made of "?" and hexadecimal digits only: the module's name for a record the portal has
// not created yet.
bool IsTemporaryID(std::string_view text);

}  // namespace velmora::portalcache
