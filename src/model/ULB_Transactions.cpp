/*
 * Makes and recognises temporary record IDs, and orders transaction records for the engine. A
 * record's order key pairs its kind number with whether its GUID is temporary; the record
 * comparison and the sort of a whole transaction list both rest on that key. The two list sorts
 * share one quicksort template that reaches items only through callbacks. The ID counter is the
 * only state kept between calls.
 */
#include "src/model/ULB_Transactions.h"

#include "src/model/LifeCycleManager_Index.h"
#include "src/model/ULB_Transactions_Kinds.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// One counter for every caller in the loaded module.
int32_t& TemporaryIDCounter() {
    static int32_t counter = 0;
    return counter;
}

bool AnswersKind(IUnknown* Record, const GUID& KindIID) {
    ComPtr<IUnknown> probe;
    // probe takes the reference a successful QueryInterface hands out and releases it on return.
    return Record && SUCCEEDED(Record->QueryInterface(KindIID, probe.PutVoid())) && probe;
}

}  // namespace

WideString FormatTemporaryID(int32_t Counter) {
    char text[24];
    // Going through uint32_t stops a negative counter from being sign-extended: -1 gives
    // "?00000000FFFFFFFF".
    std::snprintf(text, sizeof text, "?%.16llX", static_cast<unsigned long long>(static_cast<uint32_t>(Counter)));
    return WideString(std::string(text));
}

WideString NewTemporaryID() {
    int32_t& counter = TemporaryIDCounter();
    // The step is done unsigned because signed overflow is undefined: after 2147483647 the next ID
    // is "?0000000080000000".
    counter = int32_t(uint32_t(counter) + 1u);
    return FormatTemporaryID(counter);
}

// The empty test comes first, as front() on an empty view is undefined.
bool IsTemporaryID(std::u16string_view ID) { return !ID.empty() && ID.front() == u'?'; }

bool IsTemporaryID(const WideString& ID) { return IsTemporaryID(ID.View()); }

bool RefersToTemporaryID(IUnknown* Record) {
    if (!Record) return false;
    for (const TObjectReference& reference : ObjectReferenceTable) {
        if (!AnswersKind(Record, reference.ReferencingKind)) continue;
        if (IsTemporaryID(reference.GetReference(Record))) return true;
    }
    return false;
}

int TransactionKindOf(IUnknown* Record) {
    const int kind = ObjectKindOf(Record);
    // One past the last kind index, so records of no known kind sort to the front and a walk from
    // the end meets them last.
    return kind < 0 ? ObjectKindCount : kind;
}

TTransactionOrderKey TransactionOrderKeyOf(IUnknown* Record) {
    return {TransactionKindOf(Record), int(IsTemporaryID(RecordGUID(Record)))};
}

int CompareTransactionOrderKeys(const TTransactionOrderKey& A, const TTransactionOrderKey& B) {
    // B minus A puts higher kinds first: kinds 5 and 2 give -3, so 5 leads. New is not reversed,
    // so existing (0) precedes new (1).
    if (A.Kind != B.Kind) return B.Kind - A.Kind;
    return A.New - B.New;
}

int CompareTransactionObjects(IUnknown* A, IUnknown* B) {
    return CompareTransactionOrderKeys(TransactionOrderKeyOf(A), TransactionOrderKeyOf(B));
}

namespace {

// The quicksort of SortInterfaceList over the positions First..Last: At answers an item (the pivot
// is a copy taken before its partition), Compare compares two, Exchange swaps two positions.
template <class TAt, class TCompare, class TExchange>
void QuickSort(int First, int Last, const TAt& At, const TCompare& Compare, const TExchange& Exchange) {
    if (First >= Last) return;
    int i = First;
    do {
        i = First;
        int j = Last;
        const auto pivot = At((First + Last) / 2);
        do {
            while (Compare(At(i), pivot) < 0) ++i;
            while (Compare(At(j), pivot) > 0) --j;
            // Both scans stop on items equal to the pivot. When they meet, i and j must still step
            // past each other, or the loop would not end.
            if (i <= j) {
                if (i != j) Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is sorted by recursion and the right by the outer loop. Keys 3,1,2 with
        // pivot 1 become 1,3,2, then the loop sorts positions 1..2.
        if (First < j) QuickSort(First, j, At, Compare, Exchange);
        First = i;
    } while (i < Last);
}

}  // namespace

void SortInterfaceList(IInterfaceList* List, int First, int Last, const TInterfaceCompare& Compare) {
    if (!List) return;
    // Compare must be consistent: the scans check no bounds and rely on meeting an item that stops
    // them.
    QuickSort(
        First, Last, [List](int Index) { return List->Get(Index); },
        [&Compare](const ComPtr<IUnknown>& A, const ComPtr<IUnknown>& B) { return Compare(A.Get(), B.Get()); },
        [List](int A, int B) { List->Exchange(A, B); });
}

void SortTransactionObjects(IInterfaceList* List) {
    if (!List || List->GetCount() == 0) return;
    // The records and their keys are sorted side by side, the same quicksort moving both, and
    // the list takes the new order once: each key is worked out once, and the n log n
    // comparisons read neither the list nor the records.
    const int count = List->GetCount();
    std::vector<ComPtr<IUnknown>> records;
    std::vector<TTransactionOrderKey> keys;
    records.reserve(size_t(count));
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        records.push_back(List->Get(i));
        keys.push_back(TransactionOrderKeyOf(records.back().Get()));
    }
    QuickSort(
        0, count - 1, [&keys](int Index) { return keys[size_t(Index)]; }, &CompareTransactionOrderKeys,
        [&](int A, int B) {
            // Comparisons see only the keys, so each record must move with its key.
            std::swap(keys[size_t(A)], keys[size_t(B)]);
            std::swap(records[size_t(A)], records[size_t(B)]);
        });
    // The vector still holds a reference to each record, so overwriting a slot cannot destroy one
    // that is put back later.
    for (int i = 0; i < count; ++i) List->Put(i, records[size_t(i)].Get());
}

ComPtr<IInterfaceList> CopyInterfaceList(IInterfaceList* Source) {
    // A nil Source gives an empty list, not nil.
    ComPtr<IInterfaceList> copy = NewInterfaceList();
    if (!Source) return copy;
    copy->SetCapacity(Source->GetCount());
    for (int i = 0; i < Source->GetCount(); ++i) copy->Add(Source->Get(i).Get());
    return copy;
}

ComPtr<IUnknown> ExtractObjectByGUID(IInterfaceList* List, const WideString& GUID) {
    if (!List) return {};
    for (int i = 0; i < List->GetCount(); ++i) {
        ComPtr<IUnknown> item = List->Get(i);
        if (RecordGUID(item.Get()) == GUID) {
            // item keeps the record alive once the list lets go of it.
            List->Delete(i);
            return item;
        }
    }
    return {};
}

}  // namespace velmora
