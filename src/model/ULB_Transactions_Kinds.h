#pragma once
// The relational schema of the ULB records as the model sees it: the record kinds with how to
// name them and where the snapshot keeps them, and every field that points at another record.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <vector>

namespace velmora {

// One record kind. A record is of the kind when it answers KindIID.
struct TObjectKind {
    GUID KindIID;
    // The kind's interface name without its "IULB_" ("Category").
    const char* KindName;
    // The record's name field; empty for a record not of this kind or a kind without a name field.
    WideString (*DisplayName)(IUnknown* Record);
    ComPtr<IPRT_Object> (*Item)(IULB_ClassInfo* Snapshot, int32_t Index);
    int32_t (*Count)(IULB_ClassInfo* Snapshot);
};

// One reference field: records of ReferencingKind name a record of ReferencedKind by its GUID.
struct TObjectReference {
    GUID ReferencedKind;
    GUID ReferencingKind;
    const char* FieldName;
    WideString (*GetReference)(IUnknown* Record);
    void (*SetReference)(IUnknown* Record, const WideString& Value);
};

inline constexpr int ObjectKindCount = 30;
inline constexpr int ObjectReferenceCount = 69;

// Alphabetical by kind; a kind's index is its kind number in the ordering of transaction records.
extern const TObjectKind ObjectKindTable[ObjectKindCount];
// References between records first, then the fields that name a record's owning workspace.
extern const TObjectReference ObjectReferenceTable[ObjectReferenceCount];

// The index of the kind whose interface is IID; -1 when none.
int FindObjectKind(const GUID& IID);
// The index of the first kind (in table order) Record answers; -1 when none.
int ObjectKindOf(IUnknown* Record);
// The reference-table entries of a kind's own fields (those whose referencing kind it is), in
// table order; none for a kind number outside the table.
const std::vector<int>& ReferenceEntriesOfKind(int Kind);
// The display name of the first kind Record answers; empty when none.
WideString GetObjectDisplayName(IUnknown* Record);
// The record's class name without "TULB_", one blank and its display name ("Category Resistors").
WideString GetObjectTitle(IUnknown* Record);
// The kind word of the first record, plural for more than one, and every record's display name
// after a blank ("Categories A B C"); empty for an empty list.
WideString DescribeObjects(IInterfaceList* List);
// True when an item of List has exactly Record's GUID.
bool ListContainsObject(IInterfaceList* List, IUnknown* Record);

// The records that depend on a record are found through the model's index
// (TLifeCycleIndex::CollectDependents), in the order of the reference table.

}  // namespace velmora
