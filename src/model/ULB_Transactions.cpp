#include "src/model/ULB_Transactions.h"

#include "src/model/LifeCycleManager_Index.h"
#include "src/model/ULB_Transactions_Kinds.h"

#include <cstdint>
#include <cstdio>
#include <unordered_map>

namespace velmora {

namespace {

// One counter for every caller in the loaded module.
int32_t& TemporaryIDCounter() {
    static int32_t counter = 0;
    return counter;
}

bool AnswersKind(IUnknown* Record, const GUID& KindIID) {
    ComPtr<IUnknown> probe;
    return Record && SUCCEEDED(Record->QueryInterface(KindIID, probe.PutVoid())) && probe;
}

}  // namespace

WideString FormatTemporaryID(int32_t Counter) {
    char text[24];
    std::snprintf(text, sizeof text, "?%.16llX", static_cast<unsigned long long>(static_cast<uint32_t>(Counter)));
    return WideString(std::string(text));
}

WideString NewTemporaryID() {
    int32_t& counter = TemporaryIDCounter();
    counter = int32_t(uint32_t(counter) + 1u);
    return FormatTemporaryID(counter);
}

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
    return kind < 0 ? ObjectKindCount : kind;
}

namespace {

// What places a record in the order of a transaction.
struct TOrderKey {
    int Kind;
    int New;  // 1 for a temporary ID
};

TOrderKey OrderKeyOf(IUnknown* Record) { return {TransactionKindOf(Record), int(IsTemporaryID(RecordGUID(Record)))}; }

int CompareOrderKeys(const TOrderKey& A, const TOrderKey& B) {
    if (A.Kind != B.Kind) return B.Kind - A.Kind;
    return A.New - B.New;
}

}  // namespace

int CompareTransactionObjects(IUnknown* A, IUnknown* B) { return CompareOrderKeys(OrderKeyOf(A), OrderKeyOf(B)); }

void SortInterfaceList(IInterfaceList* List, int First, int Last, const TInterfaceCompare& Compare) {
    if (!List || First >= Last) return;
    int i = First;
    do {
        i = First;
        int j = Last;
        ComPtr<IUnknown> pivot = List->Get((First + Last) / 2);
        do {
            while (Compare(List->Get(i).Get(), pivot.Get()) < 0) ++i;
            while (Compare(List->Get(j).Get(), pivot.Get()) > 0) --j;
            if (i <= j) {
                if (i != j) List->Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (First < j) SortInterfaceList(List, First, j, Compare);
        First = i;
    } while (i < Last);
}

void SortTransactionObjects(IInterfaceList* List) {
    if (!List || List->GetCount() == 0) return;
    // Each record's key is worked out once, not at each of the n log n comparisons.
    std::unordered_map<IUnknown*, TOrderKey> keys;
    keys.reserve(size_t(List->GetCount()));
    for (int i = 0; i < List->GetCount(); ++i) {
        ComPtr<IUnknown> record = List->Get(i);
        keys.try_emplace(record.Get(), OrderKeyOf(record.Get()));
    }
    SortInterfaceList(List, 0, List->GetCount() - 1, [&keys](IUnknown* A, IUnknown* B) {
        return CompareOrderKeys(keys.at(A), keys.at(B));
    });
}

ComPtr<IInterfaceList> CopyInterfaceList(IInterfaceList* Source) {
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
            List->Delete(i);
            return item;
        }
    }
    return {};
}

}  // namespace velmora
