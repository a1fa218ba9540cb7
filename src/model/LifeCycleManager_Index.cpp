#include "src/model/LifeCycleManager_Index.h"

#include "src/model/ULB_Transactions_Kinds.h"

#include <array>
#include <unordered_set>

namespace velmora {
namespace {

static_assert(PermissionOwnerWorkspaceKey == ObjectReferenceCount, "extra field keys follow the reference table");

#define VELMORA_LIFECYCLE_LIST_IID(P, List, Record, RecordIid, Query, QueryIid) I##Record::IID,
constexpr GUID ListKinds[ULBListCount] = {VELMORA_ULB_TABLES(VELMORA_LIFECYCLE_LIST_IID, _)};
#undef VELMORA_LIFECYCLE_LIST_IID

const TPostings NoPostings;
const std::u16string NoGUID;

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

template <class I, HRESULT (I::*Getter)(BSTR*)>
WideString TextOf(IPRT_Object* Record) {
    return FieldText(static_cast<I*>(Record), Getter);
}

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

std::u16string NameKeyText(std::u16string_view Name, std::u16string_view Scope) {
    std::u16string key = FoldedName(Name);
    key += u'\0';
    key += Scope;
    return key;
}

// For each list, the reference-table entries whose referenced kind that list holds, in table order.
const std::array<std::vector<int>, ULBListCount>& EntriesReferencingList() {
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

int FieldKeyOf(const GUID& Referencing, std::string_view Field) {
    for (int e = 0; e < ObjectReferenceCount; ++e) {
        const TObjectReference& entry = ObjectReferenceTable[e];
        if (IsEqualGUID(entry.ReferencingKind, Referencing) && Field == entry.FieldName) return e;
    }
    if (IsEqualGUID(Referencing, IID_IULB_PermissionData) && Field == "OwnerWorkspaceGUID")
        return PermissionOwnerWorkspaceKey;
    return -1;
}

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

WideString RecordGUID(IUnknown* Record) {
    ComPtr<IPRT_Object> object;
    if (!Record || FAILED(Record->QueryInterface(IID_IPRT_Object, object.PutVoid())) || !object) return {};
    return FieldText(object.Get(), &IPRT_Object::GetGUID);
}

std::u16string FoldedName(std::u16string_view Text) {
    std::u16string folded(Text);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return folded;
}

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

size_t TLifeCycleIndex::TViewHash::operator()(std::u16string_view Text) const noexcept {
    return std::hash<std::u16string_view>{}(Text);
}

TLifeCycleIndex::TLifeCycleIndex(IULB_ClassInfo* Snapshot, int64_t Version) : FVersion(Version) {
    if (Snapshot) LoadLists(Snapshot);
    for (int e = 0; e < ObjectReferenceCount; ++e) {
        const int list = ULBListOfKind(ObjectReferenceTable[e].ReferencingKind);
        if (list >= 0) FFieldLists[e] = TULBList(list);
    }
    FFieldLists[PermissionOwnerWorkspaceKey] = TULBList::Permissions;
}

void TLifeCycleIndex::LoadLists(IULB_ClassInfo* Snapshot) {
#define VELMORA_LIFECYCLE_LOAD(P, List, Record, RecordIid, Query, QueryIid)                        \
    LoadList<I##Record>(Snapshot, &IULB_ClassInfo::Get##List##Count, &IULB_ClassInfo::Get##List##Item, \
                        FLists[int(TULBList::List)].Records);
    VELMORA_ULB_TABLES(VELMORA_LIFECYCLE_LOAD, _)
#undef VELMORA_LIFECYCLE_LOAD
}

const TLifeCycleIndex::TListData& TLifeCycleIndex::Keyed(int List) const {
    TListData& list = FLists[List];
    if (list.Keyed) return list;
    list.Keyed = true;
    list.GUIDs.reserve(list.Records.size());
    list.ByGUID.reserve(list.Records.size());
    for (size_t i = 0; i < list.Records.size(); ++i) {
        list.GUIDs.emplace_back(FieldText(list.Records[i].Get(), &IPRT_Object::GetGUID).View());
        // Duplicates keep the first, as the cache's own look-ups do.
        if (!list.GUIDs.back().empty()) list.ByGUID.emplace(list.GUIDs.back(), int32_t(i));
    }
    return list;
}

const TLifeCycleIndex::TPostingMap& TLifeCycleIndex::Field(int FieldKey) const {
    TPostingData& field = FFields[FieldKey];
    if (field.Built) return field.Map;
    field.Built = true;
    const auto& records = FLists[int(FFieldLists[FieldKey])].Records;
    if (FieldKey == PermissionOwnerWorkspaceKey) {
        for (size_t i = 0; i < records.size(); ++i) {
            WideString owner = TextOf<IULB_PermissionData, &IULB_PermissionData::GetOwnerWorkspaceGUID>(records[i].Get());
            field.Map[std::u16string(owner.View())].push_back(int32_t(i));
        }
    } else if (ULBListOfKind(ObjectReferenceTable[FieldKey].ReferencingKind) >= 0) {
        const TObjectReference& entry = ObjectReferenceTable[FieldKey];
        for (size_t i = 0; i < records.size(); ++i)
            field.Map[std::u16string(entry.GetReference(records[i].Get()).View())].push_back(int32_t(i));
    }
    return field.Map;
}

const TLifeCycleIndex::TPostingMap& TLifeCycleIndex::Names(TNameKey Key) const {
    TPostingData& names = FNames[int(Key)];
    if (names.Built) return names.Map;
    names.Built = true;
    const TNameSpec& spec = NameSpecs[int(Key)];
    const auto& records = FLists[int(spec.List)].Records;
    for (size_t i = 0; i < records.size(); ++i) {
        WideString name = spec.Name(records[i].Get());
        WideString scope = spec.Scope ? spec.Scope(records[i].Get()) : WideString();
        names.Map[NameKeyText(name.View(), scope.View())].push_back(int32_t(i));
    }
    return names.Map;
}

IPRT_Object* TLifeCycleIndex::Item(TULBList List, int32_t Index) const {
    const auto& records = FLists[int(List)].Records;
    return Index >= 0 && size_t(Index) < records.size() ? records[size_t(Index)].Get() : nullptr;
}

const std::u16string& TLifeCycleIndex::GUIDAt(TULBList List, int32_t Index) const {
    const auto& guids = Keyed(int(List)).GUIDs;
    return Index >= 0 && size_t(Index) < guids.size() ? guids[size_t(Index)] : NoGUID;
}

int32_t TLifeCycleIndex::IndexOfGUID(TULBList List, std::u16string_view GUID) const {
    if (GUID.empty()) return -1;
    const TGUIDMap& map = Keyed(int(List)).ByGUID;
    auto it = map.find(GUID);
    return it == map.end() ? -1 : it->second;
}

const TPostings& TLifeCycleIndex::Referencing(int FieldKey, std::u16string_view Value) const {
    if (FieldKey < 0 || FieldKey >= FieldKeyCount) return NoPostings;
    const TPostingMap& map = Field(FieldKey);
    auto it = map.find(Value);
    return it == map.end() ? NoPostings : it->second;
}

const TPostings& TLifeCycleIndex::Named(TNameKey Key, std::u16string_view Name, std::u16string_view Scope) const {
    const TPostingMap& map = Names(Key);
    auto it = map.find(NameKeyText(Name, Scope));
    return it == map.end() ? NoPostings : it->second;
}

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
    for (int e = 0; e < ObjectReferenceCount; ++e)
        if (Answers(Record, ObjectReferenceTable[e].ReferencedKind)) start.Entries.push_back(e);
    for (int list = 0; list < ULBListCount; ++list) {
        if (!Answers(Record, ListKinds[list])) continue;
        int32_t self = IndexOfGUID(TULBList(list), start.GUID);
        if (self >= 0) markSearched(list, self);
    }

    std::unordered_set<std::u16string> listed;
    if (List) {
        for (int i = 0, n = List->GetCount(); i < n; ++i) listed.insert(std::u16string(RecordGUID(List->Get(i).Get()).View()));
    }

    bool found = false;
    std::vector<TFrame> stack;
    stack.push_back(std::move(start));
    while (!stack.empty()) {
        TFrame& frame = stack.back();
        if (!frame.Referrers) {
            if (frame.Entry == frame.Entries.size()) {
                stack.pop_back();
                continue;
            }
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
        const int32_t index = (*frame.Referrers)[frame.Next++];
        found = true;
        if (!List) return true;
        const std::u16string& guid = Keyed(list).GUIDs[size_t(index)];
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

class TCacheSource final : public TULBSnapshotSource {
public:
    explicit TCacheSource(IAutoCache_ULB* Cache) : FCache(Cache) {}
    bool SnapshotVersion(int64_t& Version) override { return SUCCEEDED(FCache->GetSnapshotVersion(&Version)); }
    ComPtr<IULB_ClassInfo> Snapshot() override {
        ComPtr<IULB_ClassInfo> snapshot;
        if (FAILED(FCache->GetClassInfo(snapshot.Put()))) return nullptr;
        return snapshot;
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
    return Refresh(Cache, source);
}

TLifeCycleIndexPtr TLifeCycleIndexCache::Current(TULBSnapshotSource* Source) {
    if (!Source) {
        Clear();
        return nullptr;
    }
    return Refresh(Source, *Source);
}

TLifeCycleIndexPtr TLifeCycleIndexCache::Refresh(const void* SourceId, TULBSnapshotSource& Source) {
    int64_t version = 0;
    const bool versioned = Source.SnapshotVersion(version);
    if (FIndex && SourceId == FSourceId && versioned && FIndex->Version() == version) return FIndex;
    ComPtr<IULB_ClassInfo> snapshot = Source.Snapshot();
    if (!snapshot) {
        Clear();
        return nullptr;
    }
    auto index = std::make_shared<const TLifeCycleIndex>(snapshot.Get(), version);
    if (!versioned) {
        // Without a version every call reads the snapshot again rather than trust a stale index.
        Clear();
        return index;
    }
    FSourceId = SourceId;
    FIndex = index;
    return FIndex;
}

void TLifeCycleIndexCache::Clear() {
    FSourceId = nullptr;
    FIndex = nullptr;
}

}  // namespace velmora
