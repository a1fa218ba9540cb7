#pragma once
// What the library objects' writes share: the ULB cache they write to with Wait, the texts and
// result checks of their completions, and the call data they hand along. Before each request
// the object's ErrorText says the request could not be sent, so a completion that never ran
// never reads as success.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "rtl/PortalCacheInterfaces.h"
#include "rtl/Rt_Portal.h"

#include <initializer_list>
#include <string>
#include <vector>

class TLifeCycleManager;

namespace velmora::designlib {

inline constexpr const char* NotSentText = "The request could not be sent.";
inline constexpr const char* WorkingRevision = "Working";
inline constexpr const char* UnreleasedPhase = "Unreleased";

// The ULB cache; nil without the portal-cache library.
ComPtr<IManualCache_ULB> Cache();

std::string TextOf(BSTR Text);
// What a completion tells of its write: empty when the result succeeded, else the portal's
// message for the failure (its failed record's, else its own), else the completion's text.
std::string CompletionText(BSTR Text, IResult_AddUpdateList* Result);
std::string GUIDOf(IPRT_Object* Record);
// At most 255 characters, as every write's result.
std::string ShortText(std::string Text);

// The success flag is set and the result holds a record.
bool HasRecords(IResult_AddUpdateList* Result);
// That, and the first record's GUID is not empty.
bool Succeeded(IResult_AddUpdateList* Result);
// The first record's GUID; empty without one.
std::string NewGUID(IResult_AddUpdateList* Result);

ComPtr<IInterfaceList> ListOf(std::initializer_list<IUnknown*> Items);
// Call data naming a library object (neither owned nor counted).
ComPtr<IDataWrapper> Wrapper(const char* Id, void* Object);
// The object of item Index of CallData when it is a data wrapper of that Id; nil otherwise.
void* WrappedObject(IInterfaceList* CallData, int Index, const char* Id);

// The ULB cache's kind of a record (its position in the cache's write blocks); -1 when none.
int CacheKindOf(IUnknown* Record);
// Deletes, or updates, the records (all of one kind) in one request and waits for it: empty when
// every record went through, else "Failed To Delete " / "Failed To Update " with the records named
// and the portal's words.
std::string DeleteRecordsNow(const std::vector<ComPtr<IUnknown>>& Records);
std::string UpdateRecordsNow(const std::vector<ComPtr<IUnknown>>& Records);

// A completion that does nothing, for updates and deletes whose outcome is not read.
void IgnoreAddUpdate(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList* CallData);

template <class I, class J>
void SetField(I* Record, HRESULT (J::*Setter)(BSTR), const std::string& Value) {
    OleCheck((static_cast<J*>(Record)->*Setter)(WideString(Value).c_bstr()));
}
template <class I, class J>
std::string Field(I* Record, HRESULT (J::*Getter)(BSTR*)) {
    if (!Record) return {};
    WideString value;
    OleCheck((static_cast<J*>(Record)->*Getter)(value.Put()));
    return value.ToUtf8();
}

}  // namespace velmora::designlib
