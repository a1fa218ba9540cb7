// The master chain of the D-Items tab: categories, the design items of the focused category and
// the revisions of the focused item, each filled from the model's index inside the view guard.
#include "src/panel/ditems/Frame_Velmora.h"

#include "rtl/Images.h"
#include "rtl/Rt_Currency.h"
#include "rtl/Rt_ManualManager_PRT.h"
#include "rtl/xp/XPPanels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/Rt_TreeStateStorage.h"
#include "src/panel/TreeListScopes.h"

#include <string>

namespace velmora {

using records::GUIDOf;
using records::ItemsOf;

namespace {

// Three trees are filled from the top down: each loader refills its tree, settles the focus and
// hands the GUID of the row now focused to the next loader, until ShowRevisionDetails ends the
// chain. The OnChangeNode handlers enter the same chain at the level clicked, but stand aside
// while the view is not idle, so a fill does not set off loads of its own. An empty GUID clears a
// level and the levels below it. GUID columns tie rows to model records, and the getters and
// finders read them back. FAuthorNames is shared by the row fillers and emptied when a fill
// starts.
std::string CreatedText(IULB_DItemRevision* Revision) {
    TPortalDateTime created = 0;
    if (FAILED(Revision->GetCreatedDate(&created))) return {};
    std::string text;
    UTCToDisplayText(text, created);
    return text;
}

// Zero and negative counts give an empty cell: 12 shows as "12", while 0 and the -1 that
// FillDItemRow starts from show nothing.
std::string CountText(int64_t Count) { return Count > 0 ? std::to_string(Count) : std::string(); }

// Adds one level and calls itself for the children, with a null Parent meaning the top level.
// Selected is one reference shared by the whole recursion, so the first match in display order of
// insertion wins and later duplicates are ignored. An empty SelectGUID matches nothing.
void AddCategoryNodes(TdxTreeList* Tree, TdxTreeListNode* Parent, const TCategoryList& Categories, int NameColumn,
                      int GuidColumn, const std::string& SelectGUID, TdxTreeListNode*& Selected) {
    for (int i = 0; i < Categories.Count(); ++i) {
        TCategory* category = Categories.GetNode(i);
        TdxTreeListNode* node = Parent ? Parent->AddChild() : Tree->Add();
        const std::string guid = GUIDOf(category->Category.Get());
        node->SetStrings(NameColumn, records::Text(category->Category.Get(), &IULB_Category::GetCategoryName));
        node->SetStrings(GuidColumn, guid);
        SetRowImage(node, MainImage::Category);
        if (!Selected && !SelectGUID.empty() && guid == SelectGUID) Selected = node;
        AddCategoryNodes(Tree, node, category->Children, NameColumn, GuidColumn, SelectGUID, Selected);
    }
}

}  // namespace

// The handlers ignore the nodes they are given and read the focused row again through the getters.
// The IsViewIdle test is what keeps Clear, Add and SetFocused during a fill from starting a second
// load.
void TVelmoraFrame::WireMasterLists() {
    Grid_Categories->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        // No item is asked for in a newly chosen category, so FocusAfterFill decides which row
        // gets the focus.
        if (IsViewIdle()) LoadDItems(GetFocusedCategoryGUID(), {}, true);
    };
    Grid_DItems->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        // The item's row carries the GUID of its effective revision, so the revision list opens on
        // that one.
        if (IsViewIdle()) LoadRevisions(GetFocusedDItemGUID(), GetFocusedDItemRevisionGUID());
    };
    Grid_Revisions->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (IsViewIdle()) ShowRevisionDetails(GetFocusedRevisionGUID());
    };
    Grid_DItemDocuments->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (IsViewIdle()) ShowDocumentPreview(GetFocusedDocumentRevisionGUID(), GetFocusedRevisionGUID());
    };
    Grid_SourceRelationships->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (IsViewIdle()) LoadSupplierItemDocuments(GetFocusedSourceRelationshipGUID());
    };
}

// A refilled tree: the row asked for is focused (and so selected alone); else the first
// selected row the restored state left; else the first row.
void TVelmoraFrame::FocusAfterFill(TdxTreeList* Tree, TdxTreeListNode* Wanted) {
    if (!Wanted && Tree->SelectedCount() > 0) Wanted = Tree->SelectedNodes(0);
    if (!Wanted) Wanted = Tree->TopNode();
    // An empty tree has no row to focus. The focus getters then return an empty string, and the
    // next loader clears its level.
    if (Wanted) Wanted->SetFocused(true);
}

// Looks a contact up once and keeps the name, even an empty one, until FAuthorNames is cleared.
// The result refers to the entry inside the map, so use it before the next clear and do not store
// the reference.
const std::string& TVelmoraFrame::AuthorName(const std::string& ContactGUID) {
    auto found = FAuthorNames.find(ContactGUID);
    if (found != FAuthorNames.end()) return found->second;
    ComPtr<IPRT_Contact> contact;
    GetManualManager_PRT()->GetContact(WideString(ContactGUID), contact);
    std::string name;
    ContactDisplayName(contact.Get(), name);
    return FAuthorNames.emplace(ContactGUID, std::move(name)).first->second;
}

// ---- loaders ----

void TVelmoraFrame::SelectWorkspace(IULB_Workspace* Workspace, bool Reload) {
    // The GUID is stored even when Reload is false, which lets NavigateTo set the workspace first
    // and then load the lists with its own selection. A null workspace is stored as an empty GUID,
    // which makes LoadCategories clear everything.
    WorkspaceGUID = Workspace ? GUIDOf(Workspace) : std::string();
    if (Reload) LoadCategories(WorkspaceGUID, {}, true);
}

// With LoadDependent false the items keep their old rows, and the caller must go on to LoadDItems
// itself, as RefreshView and NavigateTo do with a selection of their own.
void TVelmoraFrame::LoadCategories(const std::string& Workspace, const std::string& SelectCategoryGUID,
                                   bool LoadDependent) {
    if (Workspace.empty()) {
        ClearCategories();
        return;
    }
    {
        // The guard encloses the focusing as well as the fill, because SetFocused can raise
        // OnChangeNode too.
        TViewUpdate guard(*this);
        TdxTreeListNode* selected = nullptr;
        {
            TTreeUpdate bracket(Grid_Categories);
            TTreeStateStorage state(CategoryColumn_GUID->Index());
            // The state is keyed by the GUID column because Clear destroys the nodes. It has to be
            // captured before Clear and restored after the new nodes carry their GUIDs.
            state.Capture(Grid_Categories);
            Grid_Categories->Clear();
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            std::unique_ptr<TCategoryList> tree = GetCategoryTree(index.get());
            tree->KeepWorkspace(Workspace);
            AddCategoryNodes(Grid_Categories, nullptr, *tree, CategoryColumn_Name->Index(),
                             CategoryColumn_GUID->Index(), SelectCategoryGUID, selected);
            state.Restore(Grid_Categories);
        }
        // After the bracket: the tree has sorted its rows, so "first" is the first shown.
        FocusAfterFill(Grid_Categories, selected);
    }
    // The GUID is read back from the tree rather than taken from SelectCategoryGUID, since the
    // category asked for may be gone and another row focused in its place.
    if (LoadDependent) LoadDItems(GetFocusedCategoryGUID(), {}, true);
}

// Shows one row for each item of the category, filled from the item's effective revision.
// SelectDItemGUID names the item to focus; if it is empty or not found, FocusAfterFill falls back
// to another row.
void TVelmoraFrame::LoadDItems(const std::string& CategoryGUID, const std::string& SelectDItemGUID,
                               bool LoadDependent) {
    if (CategoryGUID.empty()) {
        ClearDItems();
        return;
    }
    {
        TViewUpdate guard(*this);
        TdxTreeListNode* selected = nullptr;
        // Starting without cached names makes changed contacts appear, which ContactsChanged
        // relies on when it refreshes the view.
        FAuthorNames.clear();
        {
            // Every row converts its target and its quotes: the rates are read once for the fill.
            TExchangeRateHold rates;
            TTreeUpdate bracket(Grid_DItems);
            // The name comes from the focused category row and not from CategoryGUID, so the
            // categories must be filled and focused before this runs.
            SetBandCaption(Grid_DItems, "D-Items In [" + GetFocusedCategoryName() + "]");
            Grid_DItems->Clear();
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            // No list for the category means no rows, and the focus step below then finds nothing
            // to focus.
            if (std::unique_ptr<TPortalStringList> items = GetCategoryItems(index.get(), WideString(CategoryGUID))) {
                for (int i = 0; i < items->Count(); ++i) {
                    ComPtr<IPortalObject> object;
                    items->GetItem(i, object);
                    // The list holds plain objects; one that does not offer the item interface is
                    // skipped.
                    ComPtr<IULB_DItem> item = object.As<IULB_DItem>();
                    if (!item) continue;
                    ComPtr<IULB_DItemRevision> working, effective;
                    GetItemRevisionHistory(index.get(), item.Get(), nullptr, working, effective);
                    // The row's texts and its revision GUID come from the effective revision, so
                    // an item without one gets no row.
                    if (!effective) continue;
                    TdxTreeListNode* row = Grid_DItems->Add();
                    FillDItemRow(row, item.Get(), effective.Get());
                    if (!selected && !SelectDItemGUID.empty() && GUIDOf(item.Get()) == SelectDItemGUID) selected = row;
                }
            }
        }
        FocusAfterFill(Grid_DItems, selected);
    }
    // The two GUIDs come from the same row: the item whose history is listed and the revision to
    // focus in it.
    if (LoadDependent) LoadRevisions(GetFocusedDItemGUID(), GetFocusedDItemRevisionGUID());
}

// Serves both a new row and one refreshed in place by RefreshRevisionRow. It writes each cell even
// if the text is empty, so a refill leaves no old value behind. The target price and its currency
// belong to the item; the other record texts belong to the revision or its documents.
void TVelmoraFrame::FillDItemRow(TdxTreeListNode* Row, IULB_DItem* Item, IULB_DItemRevision* Revision) {
    SetRowImage(Row, MainImage::DesignItem);
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    TLifeCycleIndexPtr index = manager->Index();
    const std::string revisionGUID = GUIDOf(Revision);
    const WideString revisionKey(revisionGUID);
    ComPtr<IULB_DocumentRevision> fpLib, symLib, sheet;
    GetRevisionModelDocuments(index.get(), revisionKey, fpLib, symLib, sheet);
    // A count that GetStockCounts leaves at -1 becomes a blank cell through CountText, the same as
    // a count of zero.
    int64_t onHand = -1, ordered = -1, inTransit = -1;
    GetStockCounts(revisionGUID, onHand, ordered, inTransit);

    Row->SetStrings(DItemColumn_ItemId->Index(), records::Text(Revision, &IULB_DItemRevision::GetFullItemId));
    Row->SetStrings(DItemColumn_DItemGUID->Index(), records::Text(Revision, &IULB_DItemRevision::GetDItemGUID));
    double target = 0;
    // A failed read counts as a price of zero, so the target cell is still written rather than
    // keeping what it held.
    if (FAILED(Item->GetEstimatedPrice_Production(&target))) target = 0;
    std::string text;
    // The amount is stored in the item's own currency and must be converted before it is
    // formatted, or rows with different currencies could not be compared.
    MoneyToText(text, ConvertPrice(records::Text(Item, &IULB_DItem::GetCurrencyCode), target));
    Row->SetStrings(DItemColumn_TargetPriceProduction->Index(), text);
    ::TPortalList relationships;
    GetRevisionSourceRelationships(index.get(), revisionKey, &relationships);
    // The quotes of each related V item are requested before GetBestQuote is read. Nothing comes
    // back from these calls here, so the cell shows what GetBestQuote can tell at this moment, and
    // a later price needs another fill of the row.
    for (const auto& relationship : ItemsOf<IULB_SourceRelationship>(relationships))
        RequestLiveQuotes(records::Text(relationship.Get(), &IULB_SourceRelationship::GetVItemGUID));
    MoneyToText(text, GetBestQuote(revisionGUID, 1));
    Row->SetStrings(DItemColumn_BestQuotePrice->Index(), text);
    Row->SetStrings(DItemColumn_RevisionGUID->Index(), revisionGUID);
    Row->SetStrings(DItemColumn_Comment->Index(), records::Text(Revision, &IULB_DItemRevision::GetComment));
    Row->SetStrings(DItemColumn_Description->Index(), records::Text(Revision, &IULB_DItemRevision::GetDescription));
    Row->SetStrings(DItemColumn_Author->Index(), AuthorName(records::Text(Revision, &IULB_DItemRevision::GetOwnedByGUID)));
    Row->SetStrings(DItemColumn_Date->Index(), CreatedText(Revision));
    Row->SetStrings(DItemColumn_StockOnHand->Index(), CountText(onHand));
    Row->SetStrings(DItemColumn_StockOnOrder->Index(), CountText(ordered));
    Row->SetStrings(DItemColumn_StockInTransit->Index(), CountText(inTransit));
    Row->SetStrings(DItemColumn_ModelPCB->Index(), records::Text(fpLib.Get(), &IULB_DocumentRevision::GetFilename));
    // The sheet's file name takes precedence, and the symbol library's is used when there is no
    // sheet. With both present, the library name does not appear in the row.
    Row->SetStrings(DItemColumn_ModelSCH->Index(), sheet ? records::Text(sheet.Get(), &IULB_DocumentRevision::GetFilename)
                                                         : records::Text(symLib.Get(), &IULB_DocumentRevision::GetFilename));
    // The cell holds an image index written as text, not a status name, so code reading it back
    // must expect a number.
    Row->SetStrings(DItemColumn_Status->Index(), std::to_string(manager->GetRevisionStatusImageIndex(Revision)));
}

// Unlike the two loaders above it has no LoadDependent flag: the details are the end of the chain
// and are brought up to date on each path, through ClearRevisions when there is no item.
void TVelmoraFrame::LoadRevisions(const std::string& DItemGUID, const std::string& SelectRevisionGUID) {
    if (DItemGUID.empty()) {
        ClearRevisions();
        return;
    }
    {
        TViewUpdate guard(*this);
        TdxTreeListNode* selected = nullptr;
        FAuthorNames.clear();
        {
            TTreeUpdate bracket(Grid_Revisions);
            // GetFocusedDItemId reads the focused item row, not DItemGUID, so the item must
            // already be focused for the caption to match the rows.
            SetBandCaption(Grid_Revisions, "D-Item Revisions For [" + GetFocusedDItemId() + "]");
            Grid_Revisions->Clear();
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            // Without an index or the item the list stays empty, the focused GUID is empty as
            // well, and the details below are shown for no revision.
            if (IULB_DItem* item = index ? index->Find<IULB_DItem>(WideString(DItemGUID)) : nullptr) {
                ::TPortalList history;
                ComPtr<IULB_DItemRevision> working, effective;
                // The whole history is collected here, where LoadDItems passes null because it
                // needs just the current revisions.
                GetItemRevisionHistory(index.get(), item, &history, working, effective);
                const std::string workingGUID = GUIDOf(working.Get()), effectiveGUID = GUIDOf(effective.Get());
                for (const auto& revision : ItemsOf<IULB_DItemRevision>(history)) {
                    const std::string guid = GUIDOf(revision.Get());
                    // Working is tested first, so a revision that is both working and effective is
                    // shown as Working. With a history of R1, R2 and R3, R2 effective and R3
                    // working, the rows read Superseded, Effective and Working.
                    const TRevisionState state = guid == workingGUID     ? TRevisionState::Working
                                                 : guid == effectiveGUID ? TRevisionState::Effective
                                                                         : TRevisionState::Superseded;
                    TdxTreeListNode* row = Grid_Revisions->Add();
                    FillRevisionRow(row, revision.Get(), state);
                    if (!selected && !SelectRevisionGUID.empty() && guid == SelectRevisionGUID) selected = row;
                }
            }
        }
        FocusAfterFill(Grid_Revisions, selected);
    }
    // This runs after the guard's block because the handler did nothing while the row was being
    // focused; without this call the details would still belong to the previous revision.
    ShowRevisionDetails(GetFocusedRevisionGUID());
}

void TVelmoraFrame::FillRevisionRow(TdxTreeListNode* Row, IULB_DItemRevision* Revision, TRevisionState State) {
    SetRowImage(Row, MainImage::DesignItem);
    Row->SetStrings(RevisionColumn_GUID->Index(), GUIDOf(Revision));
    Row->SetStrings(RevisionColumn_FullItemId->Index(), records::Text(Revision, &IULB_DItemRevision::GetFullItemId));
    // The state is kept in the row as its name. RefreshRevisionRow turns that text back into a
    // state with RevisionStateFromText, so both must agree on the names.
    Row->SetStrings(RevisionColumn_RevisionId->Index(), std::string(RevisionStateNames[int(State)]));
    Row->SetStrings(RevisionColumn_Author->Index(), AuthorName(records::Text(Revision, &IULB_DItemRevision::GetOwnedByGUID)));
    Row->SetStrings(RevisionColumn_Date->Index(), CreatedText(Revision));
    const TLifeCyclePhase phase =
        LifeCycleManagerInstance()->PhaseFromGUID(records::Text(Revision, &IULB_DItemRevision::GetPhaseGUID));
    // The phase is stored in the record as a GUID; the manager maps it to the value that indexes
    // the name table.
    Row->SetStrings(RevisionColumn_PhaseText->Index(), std::string(LifeCyclePhaseNames[int(phase)]));
}

// Clearing runs downwards from here through items and revisions to the details, so no list goes on
// showing the children of a row that is gone.
void TVelmoraFrame::ClearCategories() {
    Grid_Categories->Clear();
    ClearDItems();
}

void TVelmoraFrame::ClearDItems() {
    Grid_DItems->Clear();
    SetBandCaption(Grid_DItems, "D-Items In []");
    ClearRevisions();
}

void TVelmoraFrame::ClearRevisions() {
    Grid_Revisions->Clear();
    SetBandCaption(Grid_Revisions, "D-Item Revisions For []");
    ClearDetails();
}

// The details' own clearing: the life-cycle page, previews, the pages' lists and the header.
void TVelmoraFrame::ClearDetails() { ShowRevisionDetails(std::string()); }

// Updates rows that are already there, without adding, removing or refocusing one. A new revision,
// or a change in which one is working or effective, needs LoadRevisions instead.
void TVelmoraFrame::RefreshRevisionRow(const std::string& RevisionGUID) {
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    IULB_DItemRevision* revision =
        index && !RevisionGUID.empty() ? index->Find<IULB_DItemRevision>(WideString(RevisionGUID)) : nullptr;
    // A revision outside the focused category has no row in the lists as they stand, so there is
    // nothing to update.
    if (!revision || records::Text(revision, &IULB_DItemRevision::GetCategoryGUID) != GetFocusedCategoryGUID()) return;
    FAuthorNames.clear();
    // The item list is searched by revision, so this row is refilled just when the changed
    // revision is the one it displays. A change to an older revision touches the revision list
    // alone.
    if (TdxTreeListNode* row = FindDItemNodeByRevision(RevisionGUID))
        if (IULB_DItem* item = index->Find<IULB_DItem>(WideString(records::Text(revision, &IULB_DItemRevision::GetDItemGUID))))
            FillDItemRow(row, item, revision);
    if (TdxTreeListNode* row = FindRevisionNode(RevisionGUID)) {
        // The state is taken from the row as shown and is not worked out again from the history.
        FillRevisionRow(row, revision, RevisionStateFromText(row->Strings(RevisionColumn_RevisionId->Index())));
        // The details belong to the focused revision; a change to another row must not replace
        // them.
        if (GetFocusedRevisionGUID() == RevisionGUID) ShowRevisionDetails(RevisionGUID);
    }
}

// The stored tree is dropped before anything is redrawn, so the rebuild does not start from old
// contents. The tree is built for the focused revision, which may differ from the one that
// changed.
void TVelmoraFrame::RefreshRevisionAndBOMTree(const std::string& RevisionGUID) {
    ForgetBOMTree();
    RefreshRevisionRow(RevisionGUID);
    BuildBOMTreeView(GetFocusedRevisionGUID());
}

// ---- focused rows and finders ----

std::string TVelmoraFrame::FocusedText(TdxTreeList* Tree, TdxTreeListColumn* Column) {
    // A missing tree, column or focused row gives the same answer as an empty cell, so callers
    // have one case to test: an empty string.
    TdxTreeListNode* node = Tree ? Tree->FocusedNode() : nullptr;
    return node && Column ? node->Strings(Column->Index()) : std::string();
}

std::string TVelmoraFrame::GetFocusedCategoryGUID() { return FocusedText(Grid_Categories, CategoryColumn_GUID); }
std::string TVelmoraFrame::GetFocusedCategoryName() { return FocusedText(Grid_Categories, CategoryColumn_Name); }
std::string TVelmoraFrame::GetFocusedDItemGUID() { return FocusedText(Grid_DItems, DItemColumn_DItemGUID); }
std::string TVelmoraFrame::GetFocusedDItemRevisionGUID() { return FocusedText(Grid_DItems, DItemColumn_RevisionGUID); }
std::string TVelmoraFrame::GetFocusedRevisionGUID() { return FocusedText(Grid_Revisions, RevisionColumn_GUID); }

// The item's own id is looked up in the model because the row shows the revision's full id
// instead.
std::string TVelmoraFrame::GetFocusedDItemId() {
    const std::string guid = GetFocusedDItemGUID();
    if (guid.empty()) return {};
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    IULB_DItem* item = index ? index->Find<IULB_DItem>(WideString(guid)) : nullptr;
    return records::Text(item, &IULB_DItem::GetDItemId);
}

// This column has no member of its own and is found by name at each call; the name must match the
// form's, or the result is an empty string.
std::string TVelmoraFrame::GetFocusedParameterKindGUID() {
    return FocusedText(Grid_Parameters, Grid_Parameters->ColumnByName("ParameterColumn_GUID"));
}
std::string TVelmoraFrame::GetFocusedDocumentRevisionGUID() {
    return FocusedText(Grid_DItemDocuments, DItemDocumentColumn_DocRevGUID);
}
std::string TVelmoraFrame::GetFocusedBomItemGUID() {
    return FocusedText(Grid_BomItems, Grid_BomItems->ColumnByName("BomItemColumn_GUID"));
}
std::string TVelmoraFrame::GetFocusedWhereUsedGUID() {
    return FocusedText(Grid_WhereUsed, Grid_WhereUsed->ColumnByName("WhereUsedColumn_GUID"));
}
std::string TVelmoraFrame::GetFocusedBOMTreeGUID() {
    return FocusedText(Grid_BOMTree, Grid_BOMTree->ColumnByName("BOMTreeColumn_GUID"));
}
std::string TVelmoraFrame::GetFocusedSourceTreeGUID() {
    return FocusedText(Grid_SourceTree, Grid_SourceTree->ColumnByName("SourceTreeColumn_GUID"));
}
std::string TVelmoraFrame::GetFocusedSourceRelationshipGUID() {
    return FocusedText(Grid_SourceRelationships, Grid_SourceRelationships->ColumnByName("MItemColumn_GUID"));
}
std::string TVelmoraFrame::GetFocusedMItemDocumentGUID() {
    return FocusedText(Grid_MItemDocuments, MItemDocumentColumn_GUID);
}
std::string TVelmoraFrame::GetFocusedVItemDocumentGUID() {
    return FocusedText(Grid_VItemDocuments, VItemDocumentColumn_GUID);
}
std::string TVelmoraFrame::GetFocusedInventoryItemGUID() { return FocusedText(Grid_Inventory, InventoryColumn_GUID); }

// Whatever depth is focused, the climb ends at the top node, whose cell names the revision the
// branch belongs to. The result is null without a focused node, an index or a GUID.
ComPtr<IULB_DItemRevision> TVelmoraFrame::GetSourceTreeRootRevision() {
    TdxTreeListNode* node = Grid_SourceTree->FocusedNode();
    if (!node) return {};
    while (node->Parent()) node = node->Parent();
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    const std::string guid = node->Strings(SourceTreeColumn_DItemRevisionGUID->Index());
    if (!index || guid.empty()) return {};
    // Find gives a bare pointer, and the ComPtr takes a reference so the revision can outlive the
    // index held here.
    return ComPtr<IULB_DItemRevision>(index->Find<IULB_DItemRevision>(WideString(guid)));
}

// Categories nest, so the search steps through the nodes with GetNext, whereas FindTopLevel looks
// at the top rows alone.
TdxTreeListNode* TVelmoraFrame::FindCategoryNode(const std::string& GUID) {
    const int column = CategoryColumn_GUID->Index();
    for (TdxTreeListNode* node = Grid_Categories->TopNode(); node; node = node->GetNext())
        if (node->Strings(column) == GUID) return node;
    return nullptr;
}

// Enough for the item and revision lists, whose rows are all added at the top level. The first
// match is returned, or null.
TdxTreeListNode* TVelmoraFrame::FindTopLevel(TdxTreeList* Tree, TdxTreeListColumn* Column, const std::string& GUID) {
    const int column = Column->Index();
    for (int i = 0, n = Tree->Count(); i < n; ++i)
        if (Tree->Items(i)->Strings(column) == GUID) return Tree->Items(i);
    return nullptr;
}

TdxTreeListNode* TVelmoraFrame::FindDItemNode(const std::string& DItemGUID) {
    return FindTopLevel(Grid_DItems, DItemColumn_DItemGUID, DItemGUID);
}
TdxTreeListNode* TVelmoraFrame::FindDItemNodeByRevision(const std::string& RevisionGUID) {
    return FindTopLevel(Grid_DItems, DItemColumn_RevisionGUID, RevisionGUID);
}
TdxTreeListNode* TVelmoraFrame::FindRevisionNode(const std::string& RevisionGUID) {
    return FindTopLevel(Grid_Revisions, RevisionColumn_GUID, RevisionGUID);
}

}  // namespace velmora
