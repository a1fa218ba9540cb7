#pragma once
// The model's own indexes over one ULB snapshot: every record by GUID, by its name or ID within
// its scope, and by the value of every field that names another record (the reference table's
// fields and a few more), each list of matches in snapshot order. Look-ups and relation queries
// cost a hash look-up instead of a walk over a kind. The indexes are built once when the
// snapshot is read and then follow its changes: an added, changed or deleted record moves only
// its own entries.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/WideString.h"
#include "platform/rtl/TextHash.h"
#include "rtl/PortalCacheInterfaces.h"
#include "rtl/PortalLists.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// The snapshot's lists in the container's order.
#define VELMORA_LIFECYCLE_LIST_ENUM(P, List, Record, RecordIid, Query, QueryIid) List,
enum class TULBList : uint8_t { VELMORA_ULB_TABLES(VELMORA_LIFECYCLE_LIST_ENUM, _) };
#undef VELMORA_LIFECYCLE_LIST_ENUM
inline constexpr int ULBListCount = 31;

// The list of the snapshot that holds records of interface I.
template <class I>
struct TULBListOf;
#define VELMORA_LIFECYCLE_LIST_OF(P, List, Record, RecordIid, Query, QueryIid) \
    template <>                                                                \
    struct TULBListOf<I##Record> {                                             \
        static constexpr TULBList Value = TULBList::List;                      \
    };
VELMORA_ULB_TABLES(VELMORA_LIFECYCLE_LIST_OF, _)
#undef VELMORA_LIFECYCLE_LIST_OF

// The list whose records answer the interface KindIID; -1 when none.
int ULBListOfKind(const GUID& KindIID);

// Field keys: 0 to ObjectReferenceCount - 1 are the entries of the reference table (records
// of its referencing kind by the value of its field); the keys after them index fields the
// reference table does not name.
inline constexpr int PermissionOwnerWorkspaceKey = 69;
inline constexpr int FieldKeyCount = 70;
// The field key of the reference-table entry for Field of the kind Referencing; -1 when none.
int FieldKeyOf(const GUID& Referencing, std::string_view Field);

// The field keys the model's queries use.
struct TULBFieldKeys {
    int CategoryParent, CategoryWorkspace, CategoryParameterCategory, RevisionCategory, RevisionDItem,
        RevisionOwnerWorkspace, BomChild, BomParent, DItemDocumentRevision, DItemDocumentDocumentRevision,
        DItemParameterRevision, InventoryRevision, InventoryLocationNext, InventoryLocationNow, SourceChild,
        SourceParent, RelationshipRevision, RelationshipMItem, RelationshipVItem, DocumentRevisionDocument,
        FolderParent, DocumentRevisionFolder, DocumentRevisionOwnerWorkspace, EditRecordRevision,
        SupplierItemDocumentDocumentRevision, SupplierItemDocumentSupplierItem, QuoteItemQuote,
        QuoteItemSupplierItem, SupplierItemSupplier, SupplierItemOwnerWorkspace, ParameterKindOwnerWorkspace,
        FolderWorkspace, PermissionOwnerWorkspace;
};
const TULBFieldKeys& ULBFieldKeys();

// Name keys: records by a name or ID compared folding a-z onto A-Z, within a scope GUID compared
// exactly (an empty scope for the keys without one).
enum class TNameKey : uint8_t {
    CategoryName,      // categories: CategoryName within OwnerWorkspaceGUID
    DocumentID,        // documents: DocumentID within OwnerWorkspaceGUID
    FolderName,        // document folders: DocumentFolderName within OwnerWorkspaceGUID
    SubfolderName,     // document folders: DocumentFolderName within ParentDocumentFolderGUID
    FileName,          // document revisions: Filename within OwnerWorkspaceGUID
    FileNameInFolder,  // document revisions: Filename within DocumentFolderGUID
    DItemId,           // design items: DItemId within OwnerWorkspaceGUID
    FullItemId,        // design item revisions: FullItemId within OwnerWorkspaceGUID
    AnyFullItemId,     // design item revisions: FullItemId in any workspace
    ParameterId,       // parameter kinds: ParameterId within OwnerWorkspaceGUID
    MItemID,           // supplier items: MItemID
    RevisionComment,   // design item revisions: Comment
};
inline constexpr int NameKeyCount = 12;

using TPostings = std::vector<int32_t>;

// One change of the live snapshot: what happened to which record of which list, and where in
// that list (where it went, is, or was).
enum class TULBChange : uint8_t { Added, Changed, Deleted, ListReread };
struct TULBSnapshotChange {
    TULBChange Change;
    TULBList List;
    int32_t Position;
    ComPtr<IPRT_Object> Record;
};

class TLifeCycleIndex {
public:
    // Reads every list of Snapshot once; a nil Snapshot gives an empty index.
    explicit TLifeCycleIndex(IULB_ClassInfo* Snapshot, int64_t Version = 0);
    TLifeCycleIndex(const TLifeCycleIndex&) = delete;
    TLifeCycleIndex& operator=(const TLifeCycleIndex&) = delete;

    int64_t Version() const { return FVersion; }
    void SetVersion(int64_t Version) { FVersion = Version; }

    // Takes one change of the snapshot in, in time proportional to the record's entries. False
    // when the index cannot follow it (a list read anew, a record added anywhere but at the end
    // of its list, a record it does not hold): it must then be built anew.
    bool Apply(const TULBSnapshotChange& Change);
    // Takes the changes in, in order, as Apply would one by one; false at the first it cannot
    // follow. A run of deletions leaves each list of records filed under one key in one sweep,
    // however many of them it takes out (a workspace's records all name the workspace).
    bool ApplyAll(const std::vector<TULBSnapshotChange>& Changes);

    // Positions of List: records in snapshot order, with a gap (nil) where a record was deleted
    // since the list was read. Indexes handed out stay valid until the next change is applied.
    int32_t Count(TULBList List) const { return int32_t(FLists[int(List)].Records.size()); }
    // The record at Index of List; nil outside the list or in a gap. It lives as long as the index.
    IPRT_Object* Item(TULBList List, int32_t Index) const;
    const std::u16string& GUIDAt(TULBList List, int32_t Index) const;
    // The first record of List with exactly this GUID; -1 when none (also for an empty GUID).
    int32_t IndexOfGUID(TULBList List, std::u16string_view GUID) const;

    template <class I>
    int32_t Count() const {
        return Count(TULBListOf<I>::Value);
    }
    template <class I>
    I* Item(int32_t Index) const {
        // The lists hold each record through the interface of its list, so the cast is exact.
        return static_cast<I*>(Item(TULBListOf<I>::Value, Index));
    }
    // The record with exactly this GUID, nil when none: what the cache's hashed look-ups answer.
    template <class I>
    I* Find(std::u16string_view GUID) const {
        return Item<I>(IndexOfGUID(TULBListOf<I>::Value, GUID));
    }
    template <class I>
    I* Find(const WideString& GUID) const {
        return Find<I>(GUID.View());
    }
    template <class I>
    I* Find(const char16_t* GUID) const {
        return Find<I>(std::u16string_view(GUID));
    }

    // The records of the key's list whose field is exactly Value (an empty Value matches the
    // records whose field is empty), as indexes in snapshot order.
    const TPostings& Referencing(int FieldKey, std::u16string_view Value) const;
    // The value of the key's field that the record at Position of the key's list holds, and the
    // records holding the same value (itself among them) as Referencing would answer them: what
    // a query walking one relation's records needs of the next without a look-up by text. False
    // (Value empty, Records nil) for a position without a record or a key without a list.
    bool FiledUnder(int FieldKey, int32_t Position, std::u16string_view& Value, const TPostings*& Records) const;
    // The list of the records Referencing answers for FieldKey.
    TULBList ListOfFieldKey(int FieldKey) const {
        return FieldKey >= 0 && FieldKey < FieldKeyCount ? FFieldLists[FieldKey] : TULBList::Workspaces;
    }
    // The records whose name (folded a-z onto A-Z) and scope (exact) match, in snapshot order.
    const TPostings& Named(TNameKey Key, std::u16string_view Name, std::u16string_view Scope = {}) const;

    // The records of the snapshot that refer to Record, directly or through other dependents:
    // for each reference-table entry in table order, the referring records in snapshot order,
    // each followed at once by its own dependents. Every one is appended to List once (by GUID,
    // counting what List held already); without a List the search stops at the first. A record
    // met again (cyclic references) is not searched twice. True when one exists.
    bool CollectDependents(IUnknown* Record, IInterfaceList* List) const;
    bool HasNoDependents(IUnknown* Record) const { return !CollectDependents(Record, nullptr); }

private:
    // Deliberately not noexcept: the standard library then keeps each key's hash in its node, so
    // a look-up that walks a bucket compares stored hashes instead of hashing the neighbours'
    // keys (GUIDs on the heap, a cache miss each) to find where the bucket ends.
    struct TPostingHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view Text) const { return rtl::TTextHash{}(Text); }
    };
    using TPostingMap = std::unordered_map<std::u16string, TPostings, TPostingHash, std::equal_to<>>;
    using TPostingEntry = TPostingMap::value_type;
    // Records of one list by one key (GUID, a reference field, a name in its scope). Built on
    // first use; from then on every change of the list keeps it up to date. Each position
    // remembers its entry, so a change finds the key the record was filed under.
    struct TPostingData {
        bool Built = false;
        TPostingMap Map;
        std::vector<TPostingEntry*> OfPosition;
    };
    struct TListData {
        std::vector<ComPtr<IPRT_Object>> Records;
        int32_t Gaps = 0;
        TPostingData ByGUID;
    };
    // A part of the index and what it files records by: GUIDKey, a field key, or FieldKeyCount
    // plus a name key.
    static constexpr int GUIDKey = -1;
    struct TPart {
        TPostingData* Data;
        int Key;
    };

    void LoadLists(IULB_ClassInfo* Snapshot);
    static std::u16string KeyOf(int Key, IPRT_Object* Record);
    void Build(TPostingData& Data, int Key, TULBList List) const;
    static void File(TPostingData& Data, int32_t Position, std::u16string Key);
    static void Unfile(TPostingData& Data, int32_t Position);
    // A deleted record's position leaves its entry's postings at the next sweep, with those of
    // the other deletions since; nothing reads the postings before then.
    void UnfileLater(TPostingData& Data, int32_t Position);
    void SweepUnfiled();
    bool Take(const TULBSnapshotChange& Change);
    // The built parts over List.
    std::vector<TPart> BuiltParts(TULBList List);
    int32_t PositionOf(TULBList List, IPRT_Object* Record);
    void Compact(TULBList List);
    const TListData& Keyed(int List) const;
    const TPostingMap& Field(int FieldKey) const;
    const TPostingMap& Names(TNameKey Key) const;

    int64_t FVersion = 0;
    struct TUnfiled {
        TPostingData* Data;
        TPostingEntry* Entry;
        int32_t Position;
    };
    std::vector<TUnfiled> FUnfiled;
    // The index is read on the UI thread only; the parts built on first use are filled in place.
    mutable TListData FLists[ULBListCount];
    TULBList FFieldLists[FieldKeyCount] = {};
    mutable TPostingData FFields[FieldKeyCount];
    mutable TPostingData FNames[NameKeyCount];
};

using TLifeCycleIndexPtr = std::shared_ptr<const TLifeCycleIndex>;

// Where an index cache reads a snapshot: the ULB cache itself, or a stand-in in tests.
class TULBSnapshotSource {
public:
    // False when the source cannot tell its version (then nothing is kept between calls).
    virtual bool SnapshotVersion(int64_t& Version) = 0;
    virtual ComPtr<IULB_ClassInfo> Snapshot() = 0;
    // The changes after version Since, oldest first; false when the source cannot tell them all.
    virtual bool Changes(int64_t /*Since*/, std::vector<TULBSnapshotChange>& Changes) {
        Changes.clear();
        return false;
    }

protected:
    ~TULBSnapshotSource() = default;
};

// Keeps the index of one source's snapshot. When the version moves, the index takes in the
// changes the source tells; it is built anew only when the source cannot tell them (or a list
// was read anew), when another source is asked, or when a caller still holds the index (its
// positions must not move under it). A caller keeps the pointer it was handed for as long as
// it reads through it, and no longer.
class TLifeCycleIndexCache {
public:
    // The index of Cache's snapshot as it is now; nil without a cache or a snapshot.
    TLifeCycleIndexPtr Current(IAutoCache_ULB* Cache);
    TLifeCycleIndexPtr Current(TULBSnapshotSource* Source);
    // Forgets the index (the cache went away or the module shuts down).
    void Clear();

private:
    TLifeCycleIndexPtr Refresh(const void* SourceId, TULBSnapshotSource& Source);
    // Takes the source's changes up to Version into the index; false when it must be built anew.
    bool FollowChanges(TULBSnapshotSource& Source, int64_t Version);

    const void* FSourceId = nullptr;
    std::shared_ptr<TLifeCycleIndex> FIndex;
};

// Appends the records Index.Referencing answers to List; the number appended.
int AppendReferencing(const TLifeCycleIndex& Index, int FieldKey, std::u16string_view Value, ::TPortalList& List);
// The same records in a new interface list.
ComPtr<IInterfaceList> ReferencingList(const TLifeCycleIndex& Index, int FieldKey, std::u16string_view Value);

// Texts and values of record fields; empty or 0 for a nil record or a failed getter.
template <class TRecord, class I>
WideString FieldText(TRecord* Record, HRESULT (I::*Getter)(BSTR*)) {
    WideString value;
    if (Record && FAILED((static_cast<I*>(Record)->*Getter)(value.Put()))) return {};
    return value;
}
template <class TRecord, class I, class T>
T FieldValue(TRecord* Record, HRESULT (I::*Getter)(T*)) {
    T value{};
    if (Record && FAILED((static_cast<I*>(Record)->*Getter)(&value))) return T{};
    return value;
}
WideString RecordGUID(IUnknown* Record);

// Names and IDs compare folding only the letters a to z onto A to Z.
std::u16string FoldedName(std::u16string_view Text);
bool SameName(std::u16string_view A, std::u16string_view B);

}  // namespace velmora
