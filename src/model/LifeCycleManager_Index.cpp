/*
 * Answers look-ups over one ULB snapshot from hash maps that lead from a key text to the rising
 * positions of the records filed under it. TLifeCycleIndex loads the records at construction but
 * builds each map at its first query; from then on Take refiles records as changes arrive.
 * Deletions leave gaps so that other positions stay put until Compact, and their postings are
 * swept out in batches. CollectDependents walks reference fields through the same maps.
 * TLifeCycleIndexCache decides on a request whether to hand out the held index, bring it forward
 * by the source's changes or build a new one.
 */
#include "src/model/LifeCycleManager_Index.h"

#include "src/model/ULB_Transactions_Kinds.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace velmora {
namespace {

// With 69 entries in the reference table, keys 0 to 68 index that table directly and 69 is the
// first extra key. An entry added to the table must move this key and FieldKeyCount up too, or the
// extra key would collide with a table index.
static_assert(PermissionOwnerWorkspaceKey == ObjectReferenceCount, "extra field keys follow the reference table");

#define VELMORA_LIFECYCLE_LIST_IID(P, List, Record, RecordIid, Query, QueryIid) I##Record::IID,
// Expanded from the same table as TULBList, so element i is the interface of the records in the
// list whose enum value is i. ULBListOfKind relies on that to turn a match into a list number.
constexpr GUID ListKinds[ULBListCount] = {VELMORA_ULB_TABLES(VELMORA_LIFECYCLE_LIST_IID, _)};
#undef VELMORA_LIFECYCLE_LIST_IID

// Look-ups return references, so a miss needs an object that outlives the call.
const TPostings NoPostings;
const std::u16string NoGUID;

// Reads one list through its pair of getters. An item whose getter fails or gives nil is skipped,
// so positions count the records actually read; a failed count leaves the list empty. Records are
// kept by their IPRT_Object base, and TextOf and Item<I> cast them back down.
template <class I>
void LoadList(IULB_ClassInfo* Snapshot, HRESULT (IULB_ClassInfo::*GetCount)(int32_t*),
              HRESULT (IULB_ClassInfo::*GetItem)(int32_t, I**), std::vector<ComPtr<IPRT_Object>>& Records) {
    int32_t count = 0;
    if (FAILED((Snapshot->*GetCount)(&count)) || count <= 0) return;
    Records.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<I> record;
        if (FAILED((Snapshot->*GetItem)(i, record.Put())) || !record) continue;
        Records.emplace_back(static_cast<IPRT_Object*>(record.Get()));
    }
}

// The getter is a template argument, so an instance is a plain function that fits the pointers in
// TNameSpec. The downcast is unchecked: Record must come from the list of I.
template <class I, HRESULT (I::*Getter)(BSTR*)>
WideString TextOf(IPRT_Object* Record) {
    return FieldText(static_cast<I*>(Record), Getter);
}

// How to file one name key: the list to walk and how to read a record's name and scope. KeyOf and
// Names index NameSpecs by the TNameKey value, so a row out of place would file records under
// another key.
struct TNameSpec {
    TULBList List;
    WideString (*Name)(IPRT_Object*);
    WideString (*Scope)(IPRT_Object*);  // nil: no scope
};

// In the order of TNameKey.
#define VELMORA_NAME_SPEC(Record, NameField, ScopeField)                                     \
    {TULBListOf<IULB_##Record>::Value, &TextOf<IULB_##Record, &IULB_##Record::Get##NameField>, \
     &TextOf<IULB_##Record, &IULB_##Record::Get##ScopeField>}
#define VELMORA_NAME_SPEC_UNSCOPED(Record, NameField) \
    {TULBListOf<IULB_##Record>::Value, &TextOf<IULB_##Record, &IULB_##Record::Get##NameField>, nullptr}

const TNameSpec NameSpecs[NameKeyCount] = {
    VELMORA_NAME_SPEC(Category, CategoryName, OwnerWorkspaceGUID),
    VELMORA_NAME_SPEC(Document, DocumentID, OwnerWorkspaceGUID),
    VELMORA_NAME_SPEC(DocumentFolder, DocumentFolderName, OwnerWorkspaceGUID),
    VELMORA_NAME_SPEC(DocumentFolder, DocumentFolderName, ParentDocumentFolderGUID),
    VELMORA_NAME_SPEC(DocumentRevision, Filename, OwnerWorkspaceGUID),
    VELMORA_NAME_SPEC(DocumentRevision, Filename, DocumentFolderGUID),
    VELMORA_NAME_SPEC(DItem, DItemId, OwnerWorkspaceGUID),
    VELMORA_NAME_SPEC(DItemRevision, FullItemId, OwnerWorkspaceGUID),
    VELMORA_NAME_SPEC_UNSCOPED(DItemRevision, FullItemId),
    VELMORA_NAME_SPEC(ParameterKind, ParameterId, OwnerWorkspaceGUID),
    VELMORA_NAME_SPEC_UNSCOPED(SupplierItem, MItemID),
    VELMORA_NAME_SPEC_UNSCOPED(DItemRevision, Comment),
};
#undef VELMORA_NAME_SPEC
#undef VELMORA_NAME_SPEC_UNSCOPED

// Name "Bolt" in scope "w1" gives "BOLT", a null character, then "w1". The separator keeps name
// "AB" in scope "C" apart from name "A" in scope "BC". The scope is not folded, and a key without
// one ends at the separator.
std::u16string NameKeyText(std::u16string_view Name, std::u16string_view Scope) {
    std::u16string key = FoldedName(Name);
    key += u'\0';
    key += Scope;
    return key;
}

// For each list, the reference-table entries whose referenced kind that list holds, in table order.
const std::array<std::vector<int>, ULBListCount>& EntriesReferencingList() {
    // Computed on the first call and shared afterwards. CollectDependents uses it to get the
    // entries for a record found in a list without querying that record's interfaces. Entries
    // whose referenced kind has no list are left out.
    static const std::array<std::vector<int>, ULBListCount> entries = [] {
        std::array<std::vector<int>, ULBListCount> result;
        for (int e = 0; e < ObjectReferenceCount; ++e) {
            int list = ULBListOfKind(ObjectReferenceTable[e].ReferencedKind);
            if (list >= 0) result[size_t(list)].push_back(e);
        }
        return result;
    }();
    return entries;
}

// Field keys whose records sit in one of the lists (every key of the reference table whose
// referencing kind the snapshot keeps, and the extra keys).
bool FieldKeyHasList(int FieldKey) {
    if (FieldKey == PermissionOwnerWorkspaceKey) return true;
    return FieldKey >= 0 && FieldKey < ObjectReferenceCount &&
           ULBListOfKind(ObjectReferenceTable[FieldKey].ReferencingKind) >= 0;
}

// For each list, the field keys and the name keys over its records.
struct TListKeys {
    std::vector<int> Fields;
    std::vector<int> Names;
};
const std::array<TListKeys, ULBListCount>& KeysOfLists() {
    static const std::array<TListKeys, ULBListCount> keys = [] {
        std::array<TListKeys, ULBListCount> result;
        for (int key = 0; key < FieldKeyCount; ++key) {
            if (!FieldKeyHasList(key)) continue;
            // The extra key lies one past the end of the reference table, so its list is named
            // here instead of being read from the table.
            const int list = key == PermissionOwnerWorkspaceKey
                                 ? int(TULBList::Permissions)
                                 : ULBListOfKind(ObjectReferenceTable[key].ReferencingKind);
            result[size_t(list)].Fields.push_back(key);
        }
        for (int key = 0; key < NameKeyCount; ++key) result[size_t(NameSpecs[key].List)].Names.push_back(key);
        return result;
    }();
    return keys;
}

// A list compacts its gaps once they outnumber its records (and a few more), so the work of
// compacting is spread over at least as many deletions.
constexpr int32_t MinGapsToCompact = 64;

// A call that reports success but leaves the pointer nil counts as no. The reference gained by the
// query is released by probe on return.
bool Answers(IUnknown* Record, const GUID& IID) {
    ComPtr<IUnknown> probe;
    return SUCCEEDED(Record->QueryInterface(IID, probe.PutVoid())) && probe;
}

}  // namespace

int ULBListOfKind(const GUID& KindIID) {
    for (int i = 0; i < ULBListCount; ++i)
        if (IsEqualGUID(ListKinds[i], KindIID)) return i;
    return -1;
}

// The index of the matching entry is itself the key, so reordering the reference table renumbers
// the keys. The permission field is tried after the table.
int FieldKeyOf(const GUID& Referencing, std::string_view Field) {
    for (int e = 0; e < ObjectReferenceCount; ++e) {
        const TObjectReference& entry = ObjectReferenceTable[e];
        if (IsEqualGUID(entry.ReferencingKind, Referencing) && Field == entry.FieldName) return e;
    }
    if (IsEqualGUID(Referencing, IID_IULB_PermissionData) && Field == "OwnerWorkspaceGUID")
        return PermissionOwnerWorkspaceKey;
    return -1;
}

// Resolves the names once, on the first call. A pair that is not found becomes -1, which
// Referencing answers with no records, so a misspelt field name shows up as empty results and not
// as an error.
const TULBFieldKeys& ULBFieldKeys() {
    static const TULBFieldKeys keys = [] {
        TULBFieldKeys k;
        k.CategoryParent = FieldKeyOf(IID_IULB_Category, "ParentCategoryGUID");
        k.CategoryWorkspace = FieldKeyOf(IID_IULB_Category, "WorkspaceGUID");
        k.CategoryParameterCategory = FieldKeyOf(IID_IULB_CategoryParameter, "CategoryGUID");
        k.RevisionCategory = FieldKeyOf(IID_IULB_DItemRevision, "CategoryGUID");
        k.RevisionDItem = FieldKeyOf(IID_IULB_DItemRevision, "DItemGUID");
        k.RevisionOwnerWorkspace = FieldKeyOf(IID_IULB_DItemRevision, "OwnerWorkspaceGUID");
        k.BomChild = FieldKeyOf(IID_IULB_BomItem, "ChildItemGUID");
        k.BomParent = FieldKeyOf(IID_IULB_BomItem, "ParentItemGUID");
        k.DItemDocumentRevision = FieldKeyOf(IID_IULB_DItemDocument, "DItemRevisionGUID");
        k.DItemDocumentDocumentRevision = FieldKeyOf(IID_IULB_DItemDocument, "DocumentRevisionGUID");
        k.DItemParameterRevision = FieldKeyOf(IID_IULB_DItemParameter, "DItemRevisionGUID");
        k.InventoryRevision = FieldKeyOf(IID_IULB_InventoryItem, "DItemRevisionGUID");
        k.InventoryLocationNext = FieldKeyOf(IID_IULB_InventoryItem, "LocationGUID_Next");
        k.InventoryLocationNow = FieldKeyOf(IID_IULB_InventoryItem, "LocationGUID_Now");
        k.SourceChild = FieldKeyOf(IID_IULB_SourceItem, "ChildItemGUID");
        k.SourceParent = FieldKeyOf(IID_IULB_SourceItem, "ParentItemGUID");
        k.RelationshipRevision = FieldKeyOf(IID_IULB_SourceRelationship, "DItemRevisionGUID");
        k.RelationshipMItem = FieldKeyOf(IID_IULB_SourceRelationship, "MItemGUID");
        k.RelationshipVItem = FieldKeyOf(IID_IULB_SourceRelationship, "VItemGUID");
        k.DocumentRevisionDocument = FieldKeyOf(IID_IULB_DocumentRevision, "DocumentGUID");
        k.FolderParent = FieldKeyOf(IID_IULB_DocumentFolder, "ParentDocumentFolderGUID");
        k.DocumentRevisionFolder = FieldKeyOf(IID_IULB_DocumentRevision, "DocumentFolderGUID");
        k.DocumentRevisionOwnerWorkspace = FieldKeyOf(IID_IULB_DocumentRevision, "OwnerWorkspaceGUID");
        k.EditRecordRevision = FieldKeyOf(IID_IULB_DocumentEditRecord, "DocumentWorkingRevisionGUID");
        k.SupplierItemDocumentDocumentRevision = FieldKeyOf(IID_IULB_SupplierItemDocument, "DocumentRevisionGUID");
        k.SupplierItemDocumentSupplierItem = FieldKeyOf(IID_IULB_SupplierItemDocument, "SupplierItemGUID");
        k.QuoteItemQuote = FieldKeyOf(IID_IULB_QuoteItem, "QuoteGUID");
        k.QuoteItemSupplierItem = FieldKeyOf(IID_IULB_QuoteItem, "SupplierItemGUID");
        k.SupplierItemSupplier = FieldKeyOf(IID_IULB_SupplierItem, "SupplierGUID");
        k.SupplierItemOwnerWorkspace = FieldKeyOf(IID_IULB_SupplierItem, "OwnerWorkspaceGUID");
        k.ParameterKindOwnerWorkspace = FieldKeyOf(IID_IULB_ParameterKind, "OwnerWorkspaceGUID");
        k.FolderWorkspace = FieldKeyOf(IID_IULB_DocumentFolder, "WorkspaceGUID");
        k.PermissionOwnerWorkspace = FieldKeyOf(IID_IULB_PermissionData, "OwnerWorkspaceGUID");
        return k;
    }();
    return keys;
}

// For a key out of range ListOfFieldKey falls back to Workspaces, but the postings are then empty,
// so nothing from that list is appended.
int AppendReferencing(const TLifeCycleIndex& Index, int FieldKey, std::u16string_view Value, ::TPortalList& List) {
    const TPostings& postings = Index.Referencing(FieldKey, Value);
    const TULBList list = Index.ListOfFieldKey(FieldKey);
    for (int32_t i : postings) List.AddItem(Index.Item(list, i));
    return int(postings.size());
}

ComPtr<IInterfaceList> ReferencingList(const TLifeCycleIndex& Index, int FieldKey, std::u16string_view Value) {
    ComPtr<IInterfaceList> result = NewInterfaceList();
    const TULBList list = Index.ListOfFieldKey(FieldKey);
    for (int32_t i : Index.Referencing(FieldKey, Value)) result->Add(Index.Item(list, i));
    return result;
}

// A nil record, or one that does not answer IPRT_Object, gives an empty text, the same as a failed
// getter.
WideString RecordGUID(IUnknown* Record) {
    ComPtr<IPRT_Object> object;
    if (!Record || FAILED(Record->QueryInterface(IID_IPRT_Object, object.PutVoid())) || !object) return {};
    return FieldText(object.Get(), &IPRT_Object::GetGUID);
}

// Works on code units without a locale: "bolt-é" becomes "BOLT-é". The length never changes, which
// is why SameName can compare sizes first.
std::u16string FoldedName(std::u16string_view Text) {
    std::u16string folded(Text);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return folded;
}

// Gives the same answer as comparing two FoldedName results, without building either string. The
// folding rule must stay the same in both.
bool SameName(std::u16string_view A, std::u16string_view B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
        char16_t a = A[i], b = B[i];
        if (a >= u'a' && a <= u'z') a = char16_t(a - u'a' + u'A');
        if (b >= u'a' && b <= u'z') b = char16_t(b - u'a' + u'A');
        if (a != b) return false;
    }
    return true;
}

// Only the records are read here; the maps wait for their first query. A key whose referencing
// kind has no list keeps the zero value in FFieldLists, so FieldKeyHasList, not that value, tells
// whether the key can be filed.
TLifeCycleIndex::TLifeCycleIndex(IULB_ClassInfo* Snapshot, int64_t Version) : FVersion(Version) {
    if (Snapshot) LoadLists(Snapshot);
    for (int e = 0; e < ObjectReferenceCount; ++e) {
        const int list = ULBListOfKind(ObjectReferenceTable[e].ReferencingKind);
        if (list >= 0) FFieldLists[e] = TULBList(list);
    }
    FFieldLists[PermissionOwnerWorkspaceKey] = TULBList::Permissions;
}

void TLifeCycleIndex::LoadLists(IULB_ClassInfo* Snapshot) {
// Expands to one LoadList call per row of the table. The getter names are pasted from the List
// column, so a row without matching getters in IULB_ClassInfo does not compile.
#define VELMORA_LIFECYCLE_LOAD(P, List, Record, RecordIid, Query, QueryIid)                        \
    LoadList<I##Record>(Snapshot, &IULB_ClassInfo::Get##List##Count, &IULB_ClassInfo::Get##List##Item, \
                        FLists[int(TULBList::List)].Records);
    VELMORA_ULB_TABLES(VELMORA_LIFECYCLE_LOAD, _)
#undef VELMORA_LIFECYCLE_LOAD
}

// Reads the text a record is filed under from its present field values. Keys run -1 for the GUID,
// 0 to 68 for the table, 69 for the permission field and 70 upwards for names: 72 is NameSpecs[2].
// The test for 69 must come before the table branch, which would otherwise read past the table's
// end. Build and Take both use this, so a record gets the same key whichever way it is filed.
std::u16string TLifeCycleIndex::KeyOf(int Key, IPRT_Object* Record) {
    if (Key == GUIDKey) return std::u16string(FieldText(Record, &IPRT_Object::GetGUID).View());
    if (Key == PermissionOwnerWorkspaceKey)
        return std::u16string(TextOf<IULB_PermissionData, &IULB_PermissionData::GetOwnerWorkspaceGUID>(Record).View());
    if (Key < FieldKeyCount) return std::u16string(ObjectReferenceTable[Key].GetReference(Record).View());
    const TNameSpec& spec = NameSpecs[Key - FieldKeyCount];
    WideString name = spec.Name(Record);
    WideString scope = spec.Scope ? spec.Scope(Record) : WideString();
    return NameKeyText(name.View(), scope.View());
}

// Fills one map from the records as they are now. It is const because it writes to the mutable
// members from inside queries.
void TLifeCycleIndex::Build(TPostingData& Data, int Key, TULBList List) const {
    // Set before the check below, so a key without a list counts as built with an empty map and is
    // not tried again.
    Data.Built = true;
    Data.Map.clear();
    Data.OfPosition.clear();
    if (Key >= 0 && Key < FieldKeyCount && !FieldKeyHasList(Key)) return;
    const auto& records = FLists[int(List)].Records;
    // One slot per position, gaps included; a gap keeps nil here, which is how FiledUnder and
    // GUIDAt recognise it.
    Data.OfPosition.resize(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i]) File(Data, int32_t(i), KeyOf(Key, records[i].Get()));
}

// Keeps postings in rising order, which the binary searches and the sweep need. Building and
// appending take the push_back path; a changed record may land in the middle, as position 5 going
// into {2, 9} gives {2, 5, 9}. The position must not already be under this key, or it would be
// filed twice.
void TLifeCycleIndex::File(TPostingData& Data, int32_t Position, std::u16string Key) {
    TPostingEntry& entry = *Data.Map.try_emplace(std::move(Key)).first;
    TPostings& postings = entry.second;
    if (postings.empty() || postings.back() < Position)
        postings.push_back(Position);
    else
        postings.insert(std::lower_bound(postings.begin(), postings.end(), Position), Position);
    if (Data.OfPosition.size() <= size_t(Position)) Data.OfPosition.resize(size_t(Position) + 1, nullptr);
    // Keeping the address is sound because unordered_map does not move its elements on a rehash;
    // it lasts until the entry is erased.
    Data.OfPosition[size_t(Position)] = &entry;
}

// Finds the old entry through OfPosition, since the record's fields may already hold new values
// and could no longer give the old key.
void TLifeCycleIndex::Unfile(TPostingData& Data, int32_t Position) {
    if (size_t(Position) >= Data.OfPosition.size()) return;
    TPostingEntry* entry = std::exchange(Data.OfPosition[size_t(Position)], nullptr);
    if (!entry) return;
    TPostings& postings = entry->second;
    auto at = std::lower_bound(postings.begin(), postings.end(), Position);
    if (at != postings.end() && *at == Position) postings.erase(at);
    // No entry is left with empty postings once a change is finished, which is what lets
    // IndexOfGUID call front() on an entry it finds.
    if (postings.empty()) Data.Map.erase(Data.Map.find(entry->first));
}

// Parts not built yet are left out on purpose: they will read the current records when first asked
// for. The pointers lead into member arrays, so they hold for as long as the index does.
std::vector<TLifeCycleIndex::TPart> TLifeCycleIndex::BuiltParts(TULBList List) {
    std::vector<TPart> parts;
    TListData& list = FLists[int(List)];
    if (list.ByGUID.Built) parts.push_back({&list.ByGUID, GUIDKey});
    const TListKeys& keys = KeysOfLists()[size_t(List)];
    for (int key : keys.Fields)
        if (FFields[key].Built) parts.push_back({&FFields[key], key});
    for (int key : keys.Names)
        if (FNames[key].Built) parts.push_back({&FNames[key], FieldKeyCount + key});
    return parts;
}

// Looks under the record's current GUID, then picks the very same object, since duplicates share
// an entry. A record whose GUID changed after ByGUID was built is not found, which makes Take give
// up. The call also builds ByGUID when needed, so that part is among BuiltParts afterwards.
int32_t TLifeCycleIndex::PositionOf(TULBList List, IPRT_Object* Record) {
    const TPostingMap& byGUID = Keyed(int(List)).ByGUID.Map;
    auto found = byGUID.find(FieldText(Record, &IPRT_Object::GetGUID).View());
    if (found == byGUID.end()) return -1;
    const auto& records = FLists[int(List)].Records;
    // During a run of deletions these postings may still name positions already deleted. Their
    // records are nil by then and cannot equal Record.
    for (int32_t position : found->second)
        if (records[size_t(position)].Get() == Record) return position;
    return -1;
}

// Clears the slot at once but leaves the postings alone. The entry must stay in its map until the
// sweep, because the queue holds its address.
void TLifeCycleIndex::UnfileLater(TPostingData& Data, int32_t Position) {
    if (size_t(Position) >= Data.OfPosition.size()) return;
    if (TPostingEntry* entry = std::exchange(Data.OfPosition[size_t(Position)], nullptr))
        FUnfiled.push_back({&Data, entry, Position});
}

// Groups the queued positions by entry, then filters each entry's postings in a single pass.
// Erasing one position at a time would shift the tail of a long postings list again for each
// deletion.
void TLifeCycleIndex::SweepUnfiled() {
    // std::less orders pointers to unrelated objects, which a plain < does not guarantee. Within
    // an entry the positions must rise for the merge below.
    std::sort(FUnfiled.begin(), FUnfiled.end(), [](const TUnfiled& A, const TUnfiled& B) {
        return A.Entry != B.Entry ? std::less<>()(A.Entry, B.Entry) : A.Position < B.Position;
    });
    for (size_t first = 0, last = 0; first < FUnfiled.size(); first = last) {
        TPostingEntry* entry = FUnfiled[first].Entry;
        while (last < FUnfiled.size() && FUnfiled[last].Entry == entry) ++last;
        // Both in rising order: one pass keeps the positions not taken out.
        TPostings& postings = entry->second;
        size_t kept = 0;
        // With postings {1, 4, 6, 9} and queued positions 4 and 9, the pass keeps 1 and 6 at the
        // front and kept ends at 2.
        for (size_t i = 0, next = first; i < postings.size(); ++i) {
            while (next < last && FUnfiled[next].Position < postings[i]) ++next;
            if (next < last && FUnfiled[next].Position == postings[i]) continue;
            postings[kept++] = postings[i];
        }
        postings.resize(kept);
        if (postings.empty()) {
            // An entry belongs to one map, so the first queued item of the group names the right
            // one. Erasing it leaves the addresses of the other entries valid.
            TPostingMap& map = FUnfiled[first].Data->Map;
            map.erase(map.find(entry->first));
        }
    }
    FUnfiled.clear();
}

bool TLifeCycleIndex::Apply(const TULBSnapshotChange& Change) { return ApplyAll({Change}); }

// Changes before the one that fails stay applied; nothing is rolled back. After false the index
// matches neither the old snapshot nor the new one and has to be replaced.
bool TLifeCycleIndex::ApplyAll(const std::vector<TULBSnapshotChange>& Changes) {
    bool followed = true;
    for (const TULBSnapshotChange& change : Changes)
        if (!(followed = Take(change))) break;
    // Runs after a failure too, so no queued addresses or postings of deleted records outlast the
    // call.
    SweepUnfiled();
    return followed;
}

bool TLifeCycleIndex::Take(const TULBSnapshotChange& Change) {
    // A nil record is turned down here whatever the change, so the cases below can use it without
    // a check.
    if (int(Change.List) >= ULBListCount || !Change.Record) return false;
    // Only deletions leave their positions to the sweep: the others file and look up by them.
    if (Change.Change != TULBChange::Deleted) SweepUnfiled();
    TListData& list = FLists[int(Change.List)];
    IPRT_Object* record = Change.Record.Get();
    switch (Change.Change) {
        case TULBChange::Added: {
            // Positions are snapshot order: only a record that goes last can be filed as it is.
            if (Change.Position != int32_t(list.Records.size()) - list.Gaps) return false;
            // The slot counts gaps, while Change.Position does not: with 10 slots of which 2 are
            // gaps, a record appended at 8 in the snapshot is filed at 10 here.
            const int32_t position = int32_t(list.Records.size());
            list.Records.emplace_back(record);
            for (const TPart& part : BuiltParts(Change.List)) File(*part.Data, position, KeyOf(part.Key, record));
            return true;
        }
        case TULBChange::Changed: {
            // Found by identity and not by Change.Position, which can differ from the index's own
            // position once there are gaps.
            const int32_t position = PositionOf(Change.List, record);
            if (position < 0) return false;
            for (const TPart& part : BuiltParts(Change.List)) {
                std::u16string key = KeyOf(part.Key, record);
                const auto& entries = part.Data->OfPosition;
                const TPostingEntry* entry = size_t(position) < entries.size() ? entries[size_t(position)] : nullptr;
                // A part whose key did not change is left untouched, so editing an unrelated field
                // moves no postings.
                if (entry && entry->first == key) continue;
                // Unfile must come first: File overwrites the slot through which Unfile finds the
                // old entry.
                Unfile(*part.Data, position);
                File(*part.Data, position, std::move(key));
            }
            return true;
        }
        case TULBChange::Deleted: {
            const int32_t position = PositionOf(Change.List, record);
            if (position < 0) return false;
            // PositionOf has to run before the record is set to nil, as it matches on the stored
            // pointer. The slot stays in place so that later positions, and the postings holding
            // them, need no renumbering.
            for (const TPart& part : BuiltParts(Change.List)) UnfileLater(*part.Data, position);
            list.Records[size_t(position)] = nullptr;
            ++list.Gaps;
            // Of 200 slots, 100 gaps are not enough, since 100 records remain; the 101st leaves 99
            // and compacts. Of 100 slots, the minimum decides and compaction comes at the 64th
            // gap.
            if (list.Gaps >= MinGapsToCompact && list.Gaps > int32_t(list.Records.size()) - list.Gaps) Compact(Change.List);
            return true;
        }
        case TULBChange::ListReread:
        default:
            return false;
    }
}

void TLifeCycleIndex::Compact(TULBList List) {
    // The queue points into maps that are thrown away below, so it has to be emptied first.
    SweepUnfiled();
    TListData& list = FLists[int(List)];
    // erase_if keeps the remaining records in their order, so positions still follow snapshot
    // order.
    std::erase_if(list.Records, [](const ComPtr<IPRT_Object>& record) { return !record; });
    list.Gaps = 0;
    // Positions moved: the parts over the list are built again when next asked for.
    for (const TPart& part : BuiltParts(List)) *part.Data = TPostingData();
}

// Builds on first use and returns the whole list data, because callers need the map or the slots.
const TLifeCycleIndex::TListData& TLifeCycleIndex::Keyed(int List) const {
    TListData& list = FLists[List];
    if (!list.ByGUID.Built) Build(list.ByGUID, GUIDKey, TULBList(List));
    return list;
}

// FieldKey is not checked here; Referencing and FiledUnder turn away keys out of range before
// calling.
const TLifeCycleIndex::TPostingMap& TLifeCycleIndex::Field(int FieldKey) const {
    TPostingData& field = FFields[FieldKey];
    if (!field.Built) Build(field, FieldKey, FFieldLists[FieldKey]);
    return field.Map;
}

const TLifeCycleIndex::TPostingMap& TLifeCycleIndex::Names(TNameKey Key) const {
    TPostingData& names = FNames[int(Key)];
    if (!names.Built) Build(names, FieldKeyCount + int(Key), NameSpecs[int(Key)].List);
    return names.Map;
}

IPRT_Object* TLifeCycleIndex::Item(TULBList List, int32_t Index) const {
    const auto& records = FLists[int(List)].Records;
    return Index >= 0 && size_t(Index) < records.size() ? records[size_t(Index)].Get() : nullptr;
}

// The text returned is the key inside the map, not a copy, so it must not be kept across a change.
// A gap or a position outside the list gives the empty NoGUID.
const std::u16string& TLifeCycleIndex::GUIDAt(TULBList List, int32_t Index) const {
    const auto& positions = Keyed(int(List)).ByGUID.OfPosition;
    return Index >= 0 && size_t(Index) < positions.size() && positions[size_t(Index)] ? positions[size_t(Index)]->first
                                                                                        : NoGUID;
}

// Records with an empty GUID are filed like others, so the empty text is turned away before the
// look-up, which could otherwise find one.
int32_t TLifeCycleIndex::IndexOfGUID(TULBList List, std::u16string_view GUID) const {
    if (GUID.empty()) return -1;
    const TPostingMap& map = Keyed(int(List)).ByGUID.Map;
    auto it = map.find(GUID);
    // Duplicates answer the first, as the cache's own look-ups do.
    return it == map.end() ? -1 : it->second.front();
}

// Accepts -1 from FieldKeyOf and answers with no records. The reference leads into the map and
// ends with the next change applied.
const TPostings& TLifeCycleIndex::Referencing(int FieldKey, std::u16string_view Value) const {
    if (FieldKey < 0 || FieldKey >= FieldKeyCount) return NoPostings;
    const TPostingMap& map = Field(FieldKey);
    auto it = map.find(Value);
    return it == map.end() ? NoPostings : it->second;
}

bool TLifeCycleIndex::FiledUnder(int FieldKey, int32_t Position, std::u16string_view& Value,
                                 const TPostings*& Records) const {
    Value = {};
    Records = nullptr;
    if (FieldKey < 0 || FieldKey >= FieldKeyCount) return false;
    // Called for its effect: it builds the part if needed, so that OfPosition is filled before it
    // is read.
    Field(FieldKey);
    const auto& positions = FFields[FieldKey].OfPosition;
    const TPostingEntry* entry = Position >= 0 && size_t(Position) < positions.size() ? positions[size_t(Position)] : nullptr;
    if (!entry) return false;
    // Both results point into the map entry and last until the next change is applied.
    Value = entry->first;
    Records = &entry->second;
    return true;
}

// Uses the same NameKeyText as filing. For a key without a scope, leave Scope empty, since its
// records were filed that way.
const TPostings& TLifeCycleIndex::Named(TNameKey Key, std::u16string_view Name, std::u16string_view Scope) const {
    const TPostingMap& map = Names(Key);
    auto it = map.find(NameKeyText(Name, Scope));
    return it == map.end() ? NoPostings : it->second;
}

// A depth-first search with its own stack, so long reference chains do not deepen the call stack.
// If B and then D refer to Record through one entry and C refers to B, the list receives B, C, D.
bool TLifeCycleIndex::CollectDependents(IUnknown* Record, IInterfaceList* List) const {
    if (!Record) return false;
    const auto& byList = EntriesReferencingList();

    // A search frame: one record being searched, the entry it is at and the next referrer.
    struct TFrame {
        std::u16string GUID;
        std::vector<int> Entries;
        size_t Entry = 0;
        const TPostings* Referrers = nullptr;
        size_t Next = 0;
    };
    // Marks go by list and position, and a list's marks are allocated when the search first
    // reaches it.
    std::vector<std::vector<char>> searched(ULBListCount);
    auto markSearched = [&](int list, int32_t index) {
        auto& marks = searched[size_t(list)];
        if (marks.empty()) marks.resize(FLists[list].Records.size(), 0);
        const bool was = marks[size_t(index)] != 0;
        marks[size_t(index)] = 1;
        return was;
    };

    TFrame start;
    start.GUID = RecordGUID(Record).View();
    // The starting record may be outside the snapshot, so its kinds are asked of the object
    // itself. Records met later take their entries from the list they were found in.
    for (int e = 0; e < ObjectReferenceCount; ++e)
        if (Answers(Record, ObjectReferenceTable[e].ReferencedKind)) start.Entries.push_back(e);
    // Only a search that goes on past the first referrer meets the record again; marking it
    // costs a mark per record of its list, too much for a question asked of each record.
    for (int list = 0; List && list < ULBListCount; ++list) {
        if (!Answers(Record, ListKinds[list])) continue;
        // -1 when the snapshot does not hold the record; there is then nothing to mark.
        int32_t self = IndexOfGUID(TULBList(list), start.GUID);
        if (self >= 0) markSearched(list, self);
    }

    std::unordered_set<std::u16string> listed;
    // Listing and searching are tracked apart: a record that List held beforehand is not appended
    // again, but its own dependents are still searched.
    if (List) {
        for (int i = 0, n = List->GetCount(); i < n; ++i) listed.insert(std::u16string(RecordGUID(List->Get(i).Get()).View()));
    }

    bool found = false;
    std::vector<TFrame> stack;
    stack.push_back(std::move(start));
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        // Nil Referrers means the current entry has not been looked up yet; running out of entries
        // ends the frame.
        if (!frame.Referrers) {
            if (frame.Entry == frame.Entries.size()) {
                stack.pop_back();
                continue;
            }
            // The pointer stays good while deeper frames work: look-ups may build other parts, but
            // a built one does not change during the search.
            frame.Referrers = &Referencing(frame.Entries[frame.Entry], frame.GUID);
            frame.Next = 0;
        }
        if (frame.Next == frame.Referrers->size()) {
            frame.Referrers = nullptr;
            ++frame.Entry;
            continue;
        }
        const int entry = frame.Entries[frame.Entry];
        const int list = int(FFieldLists[entry]);
        // Next moves on before a new frame is pushed, so this frame resumes at the following
        // referrer when control comes back.
        const int32_t index = (*frame.Referrers)[frame.Next++];
        found = true;
        if (!List) return true;
        const std::u16string& guid = GUIDAt(TULBList(list), index);
        if (listed.insert(guid).second) List->Add(FLists[list].Records[size_t(index)].Get());
        if (markSearched(list, index)) continue;
        TFrame next;
        next.GUID = guid;
        next.Entries = byList[size_t(list)];
        stack.push_back(std::move(next));  // frame is not used past this point
    }
    return found;
}

namespace {

// Adapts the COM cache to the snapshot source interface for the length of one call. It keeps a
// plain pointer and takes no reference, so the cache must outlive it.
class TCacheSource final : public TULBSnapshotSource {
public:
    explicit TCacheSource(IAutoCache_ULB* Cache) : FCache(Cache) {}
    bool SnapshotVersion(int64_t& Version) override { return SUCCEEDED(FCache->GetSnapshotVersion(&Version)); }
    ComPtr<IULB_ClassInfo> Snapshot() override {
        ComPtr<IULB_ClassInfo> snapshot;
        if (FAILED(FCache->GetClassInfo(snapshot.Put()))) return nullptr;
        return snapshot;
    }
    bool Changes(int64_t Since, std::vector<TULBSnapshotChange>& Changes) override {
        Changes.clear();
        int64_t count = -1;
        // Insists on S_OK, so another success code also means the changes cannot be told. The
        // starting -1 catches a call that succeeds without writing a count.
        if (FCache->GetSnapshotChangeCount(Since, &count) != S_OK || count < 0) return false;
        Changes.reserve(size_t(count));
        for (int64_t i = 0; i < count; ++i) {
            int32_t change = -1, list = -1, position = -1;
            ComPtr<IPRT_Object> record;
            if (FAILED(FCache->GetSnapshotChange(Since, i, &change, &list, &position, record.Put()))) return false;
            // Checked before the casts below because the list number later indexes arrays. The
            // casts also need the ULBSnapshot constants to have the same values as TULBChange.
            if (change < ULBSnapshotRecordAdded || change > ULBSnapshotListReread || list < 0 || list >= ULBListCount)
                return false;
            Changes.push_back({TULBChange(change), TULBList(list), position, std::move(record)});
        }
        return true;
    }

private:
    IAutoCache_ULB* FCache;
};

}  // namespace

TLifeCycleIndexPtr TLifeCycleIndexCache::Current(IAutoCache_ULB* Cache) {
    if (!Cache) {
        Clear();
        return nullptr;
    }
    TCacheSource source(Cache);
    // The cache's own address identifies the source. The adapter is a local object, so its address
    // would say nothing about which cache was asked.
    return Refresh(Cache, source);
}

TLifeCycleIndexPtr TLifeCycleIndexCache::Current(TULBSnapshotSource* Source) {
    if (!Source) {
        Clear();
        return nullptr;
    }
    return Refresh(Source, *Source);
}

// Tries the cheapest way first: the held index as it is, then the held index moved forward, then a
// fresh read of the snapshot.
TLifeCycleIndexPtr TLifeCycleIndexCache::Refresh(const void* SourceId, TULBSnapshotSource& Source) {
    int64_t version = 0;
    const bool versioned = Source.SnapshotVersion(version);
    // An index of another source is not reused even if the version numbers happen to agree.
    if (FIndex && SourceId == FSourceId && versioned) {
        if (FIndex->Version() == version || FollowChanges(Source, version)) return FIndex;
    }
    ComPtr<IULB_ClassInfo> snapshot = Source.Snapshot();
    if (!snapshot) {
        Clear();
        return nullptr;
    }
    auto index = std::make_shared<TLifeCycleIndex>(snapshot.Get(), version);
    if (!versioned) {
        // Without a version every call reads the snapshot again rather than trust a stale index.
        Clear();
        return index;
    }
    FSourceId = SourceId;
    FIndex = index;
    return FIndex;
}

// Returning false is not an error; Refresh then reads the snapshot anew.
bool TLifeCycleIndexCache::FollowChanges(TULBSnapshotSource& Source, int64_t Version) {
    // A caller still reading the index holds positions that must not move under it.
    if (FIndex.use_count() != 1) return false;
    std::vector<TULBSnapshotChange> changes;
    if (!Source.Changes(FIndex->Version(), changes)) return false;
    // A failure here can leave FIndex partly changed with its old version. Refresh then replaces
    // or clears it and does not hand it out.
    if (!FIndex->ApplyAll(changes)) return false;
    // Set last, once the whole run is in, because the version is also the starting point for the
    // next request for changes.
    FIndex->SetVersion(Version);
    return true;
}

// Drops the cache's own reference; a caller still holding the pointer keeps its index alive.
void TLifeCycleIndexCache::Clear() {
    FSourceId = nullptr;
    FIndex = nullptr;
}

}  // namespace velmora
