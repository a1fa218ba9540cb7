/*
 * Serves generic work on portal records from two constant tables, so that a caller can name, fetch
 * or relink a record without knowing its interface. The macros instantiate small templates into
 * plain function pointers, which query a record for the interface they need, call one getter or
 * setter and turn failures into empty results. Lookups lead from a record or interface ID to an
 * index in ObjectKindTable, and from that index to rows of ObjectReferenceTable. The display
 * functions take the kind word from the record's class name and the rest from the table's name
 * getter.
 */
#include "src/model/ULB_Transactions_Kinds.h"

namespace velmora {
namespace {

template <class I>
ComPtr<I> AsKind(IUnknown* Record) {
    ComPtr<I> r;
    if (Record) Record->QueryInterface(I::IID, r.PutVoid());
    return r;
}

// The getter is a template argument, so an instantiation is an ordinary function whose address
// fits the DisplayName and GetReference members. A wrong kind, a failed call and a blank field all
// read as empty, and a caller cannot tell them apart.
template <class I, HRESULT (I::*Getter)(BSTR*)>
WideString ReadField(IUnknown* Record) {
    WideString value;
    if (ComPtr<I> r = AsKind<I>(Record)) {
        // A new empty string is returned here so that nothing a failing getter may have left in
        // value gets out.
        if (FAILED((r.Get()->*Getter)(value.Put()))) return {};
    }
    return value;
}

// The writing counterpart of ReadField, used for SetReference. A record of another kind is left
// untouched, and the setter's HRESULT is dropped, so a caller learns nothing about a write that
// did not take.
template <class I, HRESULT (I::*Setter)(BSTR)>
void WriteField(IUnknown* Record, const WideString& Value) {
    if (ComPtr<I> r = AsKind<I>(Record)) (r.Get()->*Setter)(Value.c_bstr());
}

// Fills the DisplayName member of kinds without a name field, so callers can call it without a
// null check.
WideString NoName(IUnknown*) { return {}; }

// A null snapshot, a failed call and a negative count all become 0, so a loop up to the count
// simply does not run.
template <HRESULT (IULB_ClassInfo::*GetCount)(int32_t*)>
int32_t ListCount(IULB_ClassInfo* Snapshot) {
    int32_t count = 0;
    if (!Snapshot || FAILED((Snapshot->*GetCount)(&count)) || count < 0) return 0;
    return count;
}

// Fetches through the kind's own typed getter, then hands the record on as IPRT_Object so that one
// function type serves all rows of the table. A null snapshot or a failed call gives an empty
// pointer.
template <class I, HRESULT (IULB_ClassInfo::*GetItem)(int32_t, I**)>
ComPtr<IPRT_Object> ListItem(IULB_ClassInfo* Snapshot, int32_t Index) {
    ComPtr<I> record;
    if (!Snapshot || FAILED((Snapshot->*GetItem)(Index, record.Put()))) return {};
    return ComPtr<IPRT_Object>(record);
}

bool SameGUID(const WideString& A, const WideString& B) { return A == B; }

WideString GUIDOf(IUnknown* Record) { return ReadField<IPRT_Object, &IPRT_Object::GetGUID>(Record); }

// The class name without its "TULB_" (five characters).
WideString KindWord(IUnknown* Record) {
    ComPtr<IPortalObject> object = AsKind<IPortalObject>(Record);
    WideString name;
    if (!object || FAILED(object->GetClassName(name.Put()))) return {};
    std::u16string_view view = name.View();
    // The first five characters are cut without checking what they are: "TULB_BomItem" gives
    // "BomItem". The length test is needed because substr throws when its start lies past the end;
    // a name of five characters or fewer gives an empty word.
    return WideString(view.size() > 5 ? view.substr(5) : std::u16string_view());
}

}  // namespace

// The arguments are pasted into identifiers: Category, Categories and CategoryName yield
// IULB_Category::GetCategoryName, GetCategoriesItem and GetCategoriesCount. The plural is an
// argument of its own because pasting cannot form it. The values must keep the member order of
// TObjectKind.
#define VELMORA_KIND(Kind, List, NameField)                                                        \
    {IULB_##Kind::IID, #Kind, &ReadField<IULB_##Kind, &IULB_##Kind::Get##NameField>,               \
     &ListItem<IULB_##Kind, &IULB_ClassInfo::Get##List##Item>, &ListCount<&IULB_ClassInfo::Get##List##Count>}
#define VELMORA_UNNAMED_KIND(Kind, List)                                                           \
    {IULB_##Kind::IID, #Kind, &NoName, &ListItem<IULB_##Kind, &IULB_ClassInfo::Get##List##Item>,   \
     &ListCount<&IULB_ClassInfo::Get##List##Count>}

// Position carries meaning: Category is at index 2, and that is the number the lookups return for
// it. A new row shifts the numbers of those after it, and ObjectKindCount must change with it,
// since missing rows would be zero-filled and hold null function pointers.
const TObjectKind ObjectKindTable[ObjectKindCount] = {
    VELMORA_KIND(ActionCheckItem, ActionCheckItems, CheckItemName),
    VELMORA_KIND(BomItem, BomItems, Designator),
    VELMORA_KIND(Category, Categories, CategoryName),
    VELMORA_KIND(CategoryParameter, CategoryParameters, AutoName),
    VELMORA_KIND(DItem, DItems, DItemId),
    VELMORA_KIND(DItemDocument, DItemDocuments, AutoName),
    VELMORA_KIND(DItemParameter, DItemParameters, ParameterName),
    VELMORA_KIND(DItemRevision, DItemRevisions, FullItemId),
    VELMORA_KIND(Document, Documents, DocumentID),
    VELMORA_KIND(DocumentEditRecord, DocumentEditRecords, AutoName),
    VELMORA_KIND(DocumentFolder, DocumentFolders, DocumentFolderName),
    VELMORA_KIND(DocumentRevision, DocumentRevisions, Title),
    VELMORA_KIND(InventoryItem, InventoryItems, AutoName),
    VELMORA_KIND(LifeCycleAction, LifeCycleActions, ActionName),
    VELMORA_KIND(LifeCyclePhase, LifeCyclePhases, PhaseName),
    VELMORA_KIND(LifeCycleStage, LifeCycleStages, StageName),
    VELMORA_KIND(Location, Locations, LocationName),
    VELMORA_KIND(ParameterKind, ParameterKinds, ParameterId),
    VELMORA_KIND(PhaseChange, PhaseChanges, StageName),
    VELMORA_KIND(PhaseChangeCheckItem, PhaseChangeCheckItems, CheckItemName),
    VELMORA_KIND(PurchaseOrder, PurchaseOrders, AutoName),
    VELMORA_UNNAMED_KIND(PurchaseOrderItem, PurchaseOrderItems),
    VELMORA_KIND(Quote, Quotes, AutoName),
    VELMORA_UNNAMED_KIND(QuoteItem, QuoteItems),
    VELMORA_KIND(SourceItem, SourceItems, AutoName),
    VELMORA_KIND(SourceRelationship, SourceRelationships, AutoName),
    VELMORA_KIND(Supplier, Suppliers, SupplierName),
    VELMORA_KIND(SupplierItem, SupplierItems, SupplierPartID),
    VELMORA_KIND(SupplierItemDocument, SupplierItemDocuments, AutoName),
    VELMORA_KIND(Workspace, Workspaces, WorkspaceName),
};

// The referenced kind comes first, but getter and setter belong to the referencing one, which
// holds the field. The row Category, DItemRevision, CategoryGUID therefore reads and writes a
// field of IULB_DItemRevision.
#define VELMORA_REF(Referenced, Referencing, Field)                                                \
    {IULB_##Referenced::IID, IULB_##Referencing::IID, #Field,                                      \
     &ReadField<IULB_##Referencing, &IULB_##Referencing::Get##Field>,                              \
     &WriteField<IULB_##Referencing, &IULB_##Referencing::Set##Field>}

// A kind may refer to itself, as Category does through ParentCategoryGUID, and a pair of kinds may
// have several rows, as BomItem has for ChildItemGUID and ParentItemGUID. A pair of kinds is
// therefore no unique key.
const TObjectReference ObjectReferenceTable[ObjectReferenceCount] = {
    VELMORA_REF(ActionCheckItem, PhaseChangeCheckItem, ActionCheckItemGUID),
    VELMORA_REF(Category, Category, ParentCategoryGUID),
    VELMORA_REF(Category, CategoryParameter, CategoryGUID),
    VELMORA_REF(Category, DItemRevision, CategoryGUID),
    VELMORA_REF(DItem, DItemRevision, DItemGUID),
    VELMORA_REF(DItem, PhaseChange, DItemGUID),
    VELMORA_REF(DItemRevision, BomItem, ChildItemGUID),
    VELMORA_REF(DItemRevision, BomItem, ParentItemGUID),
    VELMORA_REF(DItemRevision, DItemDocument, DItemRevisionGUID),
    VELMORA_REF(DItemRevision, DItemParameter, DItemRevisionGUID),
    VELMORA_REF(DItemRevision, InventoryItem, DItemRevisionGUID),
    VELMORA_REF(DItemRevision, PhaseChange, RevisionAfterGUID),
    VELMORA_REF(DItemRevision, PhaseChange, RevisionBeforeGUID),
    VELMORA_REF(DItemRevision, SourceItem, ChildItemGUID),
    VELMORA_REF(DItemRevision, SourceItem, ParentItemGUID),
    VELMORA_REF(DItemRevision, SourceRelationship, DItemRevisionGUID),
    VELMORA_REF(Document, DocumentRevision, DocumentGUID),
    VELMORA_REF(DocumentFolder, DocumentFolder, ParentDocumentFolderGUID),
    VELMORA_REF(DocumentFolder, DocumentRevision, DocumentFolderGUID),
    VELMORA_REF(DocumentRevision, DItemDocument, DocumentRevisionGUID),
    VELMORA_REF(DocumentRevision, DocumentEditRecord, DocumentWorkingRevisionGUID),
    VELMORA_REF(DocumentRevision, SupplierItemDocument, DocumentRevisionGUID),
    VELMORA_REF(LifeCycleAction, ActionCheckItem, ActionGUID),
    VELMORA_REF(LifeCycleAction, PhaseChange, ActionGUID),
    VELMORA_REF(LifeCyclePhase, DItemRevision, PhaseGUID),
    VELMORA_REF(LifeCyclePhase, LifeCycleAction, PhaseAfterGUID),
    VELMORA_REF(LifeCyclePhase, LifeCycleAction, PhaseBeforeGUID),
    VELMORA_REF(LifeCycleStage, LifeCyclePhase, StageGUID),
    VELMORA_REF(Location, InventoryItem, LocationGUID_Next),
    VELMORA_REF(Location, InventoryItem, LocationGUID_Now),
    VELMORA_REF(ParameterKind, CategoryParameter, ParameterTypeGUID),
    VELMORA_REF(ParameterKind, DItemParameter, ParameterTypeGUID),
    VELMORA_REF(PhaseChange, PhaseChangeCheckItem, PhaseChangeGUID),
    VELMORA_REF(PurchaseOrder, PurchaseOrderItem, PurchaseOrderGUID),
    VELMORA_REF(Quote, QuoteItem, QuoteGUID),
    VELMORA_REF(QuoteItem, PurchaseOrderItem, QItemGUID),
    VELMORA_REF(Supplier, PurchaseOrder, VendorGUID),
    VELMORA_REF(Supplier, Quote, VendorGUID),
    VELMORA_REF(Supplier, SupplierItem, SupplierGUID),
    VELMORA_REF(SupplierItem, QuoteItem, SupplierItemGUID),
    VELMORA_REF(SupplierItem, SourceRelationship, MItemGUID),
    VELMORA_REF(SupplierItem, SourceRelationship, VItemGUID),
    VELMORA_REF(SupplierItem, SupplierItemDocument, SupplierItemGUID),
    VELMORA_REF(Workspace, ActionCheckItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, BomItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, Category, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, Category, WorkspaceGUID),
    VELMORA_REF(Workspace, CategoryParameter, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, DItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, DItemDocument, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, DItemParameter, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, DItemRevision, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, Document, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, DocumentEditRecord, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, DocumentFolder, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, DocumentFolder, WorkspaceGUID),
    VELMORA_REF(Workspace, DocumentRevision, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, InventoryItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, ParameterKind, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, PhaseChange, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, PhaseChangeCheckItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, PurchaseOrder, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, PurchaseOrderItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, Quote, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, QuoteItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, SourceItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, SourceRelationship, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, SupplierItem, OwnerWorkspaceGUID),
    VELMORA_REF(Workspace, SupplierItemDocument, OwnerWorkspaceGUID),
};

int FindObjectKind(const GUID& IID) {
    for (int i = 0; i < ObjectKindCount; ++i)
        if (IsEqualGUID(ObjectKindTable[i].KindIID, IID)) return i;
    return -1;
}

// The lists are built once, on the first call, and the result refers into that static, so it stays
// valid for later use. For Category, kind 2, it holds rows 1, 45 and 46: the parent category, then
// the two workspace fields.
const std::vector<int>& ReferenceEntriesOfKind(int Kind) {
    // One list more than the kinds: the empty one for a number outside the table.
    static const std::vector<std::vector<int>> entries = [] {
        std::vector<std::vector<int>> byKind(ObjectKindCount + 1);
        // Going through the table from front to back keeps the lists in table order. A row whose
        // referencing kind is unknown is skipped, as its -1 would become a huge index.
        for (int e = 0; e < ObjectReferenceCount; ++e)
            if (const int kind = FindObjectKind(ObjectReferenceTable[e].ReferencingKind); kind >= 0)
                byKind[size_t(kind)].push_back(e);
        return byKind;
    }();
    // The -1 of a failed lookup may be passed in directly: it selects list 30, which stays empty.
    return entries[size_t(Kind >= 0 && Kind < ObjectKindCount ? Kind : ObjectKindCount)];
}

int ObjectKindOf(IUnknown* Record) {
    if (!Record) return -1;
    for (int i = 0; i < ObjectKindCount; ++i) {
        // Declared inside the loop, so the reference gained by one query is released before the
        // next.
        ComPtr<IUnknown> probe;
        if (SUCCEEDED(Record->QueryInterface(ObjectKindTable[i].KindIID, probe.PutVoid())) && probe) return i;
    }
    return -1;
}

WideString GetObjectDisplayName(IUnknown* Record) {
    int kind = ObjectKindOf(Record);
    return kind < 0 ? WideString() : ObjectKindTable[kind].DisplayName(Record);
}

WideString GetObjectTitle(IUnknown* Record) {
    // The blank is added even without a name, so a PurchaseOrderItem gives its kind word and a
    // trailing blank.
    return KindWord(Record) + WideString(" ") + GetObjectDisplayName(Record);
}

WideString DescribeObjects(IInterfaceList* List) {
    if (!List || List->GetCount() == 0) return {};
    // The first record's word stands for the whole list, so a list of mixed kinds is described by
    // its first.
    std::u16string text(KindWord(List->Get(0).Get()).View());
    if (List->GetCount() > 1) {
        // Category becomes Categories, BomItem becomes BomItems. The test for empty must come
        // first, since back() on an empty string is undefined.
        if (!text.empty() && text.back() == u'y') {
            text.pop_back();
            text += u"ies";
        } else {
            text += u's';
        }
    }
    for (int i = 0; i < List->GetCount(); ++i) {
        text += u' ';
        text += GetObjectDisplayName(List->Get(i).Get()).View();
    }
    return WideString(text);
}

// Compares GUIDs, not pointers, so another object that carries the same GUID counts as contained.
bool ListContainsObject(IInterfaceList* List, IUnknown* Record) {
    if (!List || !Record) return false;
    WideString guid = GUIDOf(Record);
    for (int i = 0; i < List->GetCount(); ++i)
        if (SameGUID(GUIDOf(List->Get(i).Get()), guid)) return true;
    return false;
}

}  // namespace velmora
