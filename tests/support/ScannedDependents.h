#pragma once
// The search for dependent records done the plain way, walking every list of a snapshot for each
// reference-table entry: slow, and kept only as the reference the model's index is checked
// against.
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/ULB_Transactions_Kinds.h"

#include <set>

namespace velmora::test {

namespace scanned {

inline bool SameText16(const WideString& A, const WideString& B) { return A == B; }

inline bool AnswersKind(IUnknown* Record, const GUID& KindIID) {
    ComPtr<IUnknown> probe;
    return Record && SUCCEEDED(Record->QueryInterface(KindIID, probe.PutVoid())) && probe;
}

// The identity of a record object, the same through whichever of its interfaces it is held.
inline IUnknown* Identity(IUnknown* Record) {
    ComPtr<IUnknown> unknown;
    Record->QueryInterface(IID_IUnknown, unknown.PutVoid());
    return unknown.Get();
}

struct TDependentSearch {
    IULB_ClassInfo* Snapshot;
    IInterfaceList* List;
    std::set<IUnknown*> Searched;
    bool Found = false;
    bool Stopped = false;

    void Search(IUnknown* Record) {
        Searched.insert(Identity(Record));
        WideString guid = RecordGUID(Record);
        for (const TObjectReference& reference : ObjectReferenceTable) {
            if (!AnswersKind(Record, reference.ReferencedKind)) continue;
            int kind = FindObjectKind(reference.ReferencingKind);
            if (kind < 0) {
                Stopped = true;
                return;
            }
            const TObjectKind& entry = ObjectKindTable[kind];
            for (int32_t i = 0, n = entry.Count(Snapshot); i < n; ++i) {
                ComPtr<IPRT_Object> dependent = entry.Item(Snapshot, i);
                if (!dependent || !SameText16(reference.GetReference(dependent.Get()), guid)) continue;
                Found = true;
                if (!List) {
                    Stopped = true;
                    return;
                }
                if (!ListContainsObject(List, dependent.Get())) List->Add(dependent.Get());
                if (Searched.count(Identity(dependent.Get()))) continue;
                Search(dependent.Get());
                if (Stopped) return;
            }
        }
    }
};

}  // namespace scanned

// Finds the records of Snapshot that refer to Record, directly or through other dependents,
// in reference-table order and snapshot order, each followed at once by its own dependents;
// every one is appended to List once. Without a List the search stops at the first dependent.
inline bool CollectDependents(IULB_ClassInfo* Snapshot, IUnknown* Record, IInterfaceList* List) {
    if (!Snapshot || !Record) return false;
    scanned::TDependentSearch search{Snapshot, List, {}};
    search.Search(Record);
    return search.Found;
}

inline bool HasNoDependents(IULB_ClassInfo* Snapshot, IUnknown* Record) {
    return !CollectDependents(Snapshot, Record, nullptr);
}

}  // namespace velmora::test
