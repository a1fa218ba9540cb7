#pragma once
// Temporary record IDs and the order of transaction records. A record the portal has not created
// yet carries a temporary ID as its GUID, and the new records that point at it carry the same ID
// in their reference fields; the transaction engine replaces each by the real GUID once the
// portal has answered. Records are ordered by kind (the kind table's order, highest first) and,
// within a kind, existing records before new ones, so an engine walking a sorted list from its end
// meets the kinds in table order and the new records of a kind before the existing ones.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"

#include <cstdint>
#include <functional>

namespace velmora {

// "?" and the module-wide counter after one more step, in 16 upper-case hexadecimal digits
// ("?0000000000000001" first). Never stored on the portal.
WideString NewTemporaryID();
// The text of the temporary ID with counter value Counter ("?" and "%.16X" of its 32-bit pattern).
WideString FormatTemporaryID(int32_t Counter);
// Any text whose first character is "?".
bool IsTemporaryID(const WideString& ID);
bool IsTemporaryID(std::u16string_view ID);

// True when a reference field of Record (the reference table's fields of its kinds, in table
// order) holds a temporary ID.
bool RefersToTemporaryID(IUnknown* Record);

// The record's kind number for ordering: its kind-table index, 30 when it is of no kind there.
int TransactionKindOf(IUnknown* Record);
// What places a record in the order of a transaction: its kind number and, 1 or 0, whether its
// GUID is a temporary ID.
struct TTransactionOrderKey {
    int Kind;
    int New;
};
TTransactionOrderKey TransactionOrderKeyOf(IUnknown* Record);
int CompareTransactionOrderKeys(const TTransactionOrderKey& A, const TTransactionOrderKey& B);
// Negative when A goes before B: higher kinds first, then existing records before new ones.
int CompareTransactionObjects(IUnknown* A, IUnknown* B);

using TInterfaceCompare = std::function<int(IUnknown*, IUnknown*)>;
// Sorts the items First..Last of List in place (a quicksort; not stable).
void SortInterfaceList(IInterfaceList* List, int First, int Last, const TInterfaceCompare& Compare);
// The whole list with CompareTransactionObjects; an empty or nil list is left alone.
void SortTransactionObjects(IInterfaceList* List);
// A new list with the same items in the same order.
ComPtr<IInterfaceList> CopyInterfaceList(IInterfaceList* Source);
// Removes the first record of List whose GUID is exactly GUID and answers it; nil (and List as it
// was) when none.
ComPtr<IUnknown> ExtractObjectByGUID(IInterfaceList* List, const WideString& GUID);

}  // namespace velmora
