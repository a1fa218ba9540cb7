// The Documents tab frame: construction, the panel's calls (workspace, refresh, contacts,
// layout, cross-tab navigation and link hints) and the revisions grid's colours.
#include "src/panel/documents/Frame_DocumentManager.h"

#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPSplit.h"
#include "rtl/xp/XPTabs.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Data_Images.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/Rt_PanelUtils.h"

namespace velmora {

const TClassInfo TDocumentManagerFrame::Class =
    ClassInfoOf<TDocumentManagerFrame>("TDocumentManagerFrame", &TAbstractManagerFrame::Class);

namespace {

// The link kinds that open a usage page of the details.
constexpr uint8_t LinkToDItemUsage = 11;
constexpr uint8_t LinkToSupplierItemUsage = 12;

}  // namespace

TColor DocumentRevisionStateColor(std::string_view KindText) {
    // Each state other than Working and Effective takes the superseded colour, so a row always
    // gets one of the three.
    switch (RevisionStateFromText(KindText)) {
        case TRevisionState::Working: return WorkingRevisionColor;
        case TRevisionState::Effective: return EffectiveRevisionColor;
        default: return SupersededRevisionColor;
    }
}

// Lock states 0, 1 and 2 are used directly as image indices; 3 and above give -1, no image.
int DocumentRevisionLockImage(uint8_t LockState) { return LockState <= 2 ? int(LockState) : -1; }

// ---- row index ----

void TGridRowIndex::Put(const std::string& GUID, TdxTreeListNode* Node) {
    if (!Node) return;
    // A node can be put again under another GUID when its row is refilled. Dropping the old entry
    // first keeps one key per node: after Put("A", n) and Put("B", n), only "B" finds n. With an
    // empty GUID the node ends up in neither map.
    Forget(Node);
    if (GUID.empty()) return;
    // The first row with a GUID stays the one found, as a walk in display order would find it.
    const auto [entry, added] = FMaps->ByGUID.emplace(std::string_view(GUID), Node);
    // A second row with the same GUID gets no entry here either. When that row is deleted, Forget
    // finds nothing for it and the first row's entry survives.
    if (added) FMaps->ByNode.emplace(Node, &entry->first);
}

void TGridRowIndex::Reserve(size_t Rows) {
    // Reserve after Clear, not before: Clear builds new maps and the room made here would be lost.
    FMaps->ByGUID.reserve(Rows);
    FMaps->ByNode.reserve(Rows);
}

// A grid cleared with its index emptied first asks once per row: an empty index answers at once.
void TGridRowIndex::Forget(TdxTreeListNode* Node) {
    auto& byNode = FMaps->ByNode;
    if (byNode.empty()) return;
    auto found = byNode.find(Node);
    // Rows with an empty or duplicate GUID were never entered, so a miss is normal.
    if (found == byNode.end()) return;
    // The key text lives inside the ByGUID entry, and found->second points to it. It is read for
    // the lookup before the entry is erased; after that the pointer dangles, and the node's own
    // entry is removed through its iterator without touching it.
    if (const auto entry = FMaps->ByGUID.find(*found->second); entry != FMaps->ByGUID.end()) FMaps->ByGUID.erase(entry);
    byNode.erase(found);
}

void TGridRowIndex::Clear() {
    // The order matters: the maps must be destroyed while their pool memory is still valid, and
    // only then may the pool be released. New maps are made at once because the other methods use
    // FMaps without checking that it holds a value.
    FMaps.reset();
    FPool.release();
    FMaps.emplace(&FPool);
}

TdxTreeListNode* TGridRowIndex::Find(const std::string& GUID) const {
    if (GUID.empty()) return nullptr;
    // The string_view lookup works through the transparent hash and comparison, so no pool string
    // is built for a search.
    auto found = FMaps->ByGUID.find(std::string_view(GUID));
    return found == FMaps->ByGUID.end() ? nullptr : found->second;
}

// ---- construction ----

TDocumentManagerFrame::TDocumentManagerFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

void TDocumentManagerFrame::AfterConstruction() {
    // The base call goes first, because BindComponents looks for components that come from the
    // form file.
    TAbstractManagerFrame::AfterConstruction();
    WorkspaceGUID.clear();
    ViewUpdateDepth = 0;
    // Everything below uses the pointers set here, so binding has to precede the tree setup, the
    // images and the preview frame.
    BindComponents();
    SetupTree(Grid_Folders, Border_Folders);
    SetupTree(Grid_Documents, Border_Documents);
    SetupTree(Grid_Revisions, Border_Revisions);
    SetupTree(Grid_UsageDItemRevisions, Border_UsageDItemRev);
    SetupTree(Grid_UsageSupplierItems, Border_UsageSupplierItem);
    Grid_Folders->SetImages(GetMainImageList());
    Grid_Documents->SetImages(GetMainImageList());
    // This grid has its own image list, so image indices are not interchangeable with those of the
    // folder and document grids.
    Grid_Revisions->SetImages(GetDocumentRevisionStatusImages());
    CreatePreviewFrame();
    // Handlers are attached last, when the grids, columns and preview frame that the loaders may
    // reach are all in place.
    WireViews();
}

void TDocumentManagerFrame::BindComponents() {
    using panel::NeedColumn;
    using panel::NeedComponent;
    // Components are found by name, so these strings must agree with the names in the form file.
    const TComponent& root = *this;
    Border_Folders = NeedComponent<TXPExtPanel>(root, "Border_Folders");
    Border_Documents = NeedComponent<TXPExtPanel>(root, "Border_Documents");
    Border_Revisions = NeedComponent<TXPExtPanel>(root, "Border_Revisions");
    Border_UsageDItemRev = NeedComponent<TXPExtPanel>(root, "Border_UsageDItemRev");
    Border_UsageSupplierItem = NeedComponent<TXPExtPanel>(root, "Border_UsageSupplierItem");
    Panel_DocPreviewInner = NeedComponent<TXPExtPanel>(root, "Panel_DocPreviewInner");
    SectionsPanel = NeedComponent<TXPCollapseSectionsPanel>(root, "SectionsPanel");
    Label_DocumentRevisionTitle = NeedComponent<TXPLabel>(root, "Label_DocumentRevisionTitle");
    Label_DocumentRevisionDescription = NeedComponent<TXPSmoothLabel>(root, "Label_DocumentRevisionDescription");
    PageControl_DocRevDetails = NeedComponent<TXPPageControl>(root, "PageControl_DocRevDetails");
    TabSheet_DocPreview = NeedComponent<TXPTabSheet>(root, "TabSheet_DocPreview");
    TabSheet_UsageDItemRev = NeedComponent<TXPTabSheet>(root, "TabSheet_UsageDItemRev");
    TabSheet_UsageSupplierItem = NeedComponent<TXPTabSheet>(root, "TabSheet_UsageSupplierItem");

    Grid_Folders = NeedComponent<TdxTreeList>(root, "Grid_Folders");
    Grid_Documents = NeedComponent<TdxTreeList>(root, "Grid_Documents");
    Grid_Revisions = NeedComponent<TdxTreeList>(root, "Grid_Revisions");
    Grid_UsageDItemRevisions = NeedComponent<TdxTreeList>(root, "Grid_UsageDItemRevisions");
    Grid_UsageSupplierItems = NeedComponent<TdxTreeList>(root, "Grid_UsageSupplierItems");

    // Columns are looked up through their grid, so the grid pointers above must be set first.
    FolderColumn_Name = NeedColumn(root, Grid_Folders, "FolderColumn_Name");
    FolderColumn_GUID = NeedColumn(root, Grid_Folders, "FolderColumn_GUID");
    DocColumn_DocumentID = NeedColumn(root, Grid_Documents, "DocColumn_DocumentID");
    DocColumn_RevisionID = NeedColumn(root, Grid_Documents, "DocColumn_RevisionID");
    DocColumn_Title = NeedColumn(root, Grid_Documents, "DocColumn_Title");
    DocColumn_Filename = NeedColumn(root, Grid_Documents, "DocColumn_Filename");
    DocColumn_Author = NeedColumn(root, Grid_Documents, "DocColumn_Author");
    DocColumn_Description = NeedColumn(root, Grid_Documents, "DocColumn_Description");
    // A document row carries two keys: the document's GUID loads its revisions, and the revision
    // GUID beside it says which of them to select.
    DocColumn_DocumentGUID = NeedColumn(root, Grid_Documents, "DocColumn_DocumentGUID");
    DocColumn_RevisionGUID = NeedColumn(root, Grid_Documents, "DocColumn_RevisionGUID");
    RevisionColumn_RevisionID = NeedColumn(root, Grid_Revisions, "RevisionColumn_RevisionID");
    RevisionColumn_Title = NeedColumn(root, Grid_Revisions, "RevisionColumn_Title");
    RevisionColumn_Author = NeedColumn(root, Grid_Revisions, "RevisionColumn_Author");
    RevisionColumn_Date = NeedColumn(root, Grid_Revisions, "RevisionColumn_Date");
    RevisionColumn_EditedBy = NeedColumn(root, Grid_Revisions, "RevisionColumn_EditedBy");
    RevisionColumn_RevisionKind = NeedColumn(root, Grid_Revisions, "RevisionColumn_RevisionKind");
    RevisionColumn_GUID = NeedColumn(root, Grid_Revisions, "RevisionColumn_GUID");
    RevisionColumn_EditRecordGUID = NeedColumn(root, Grid_Revisions, "RevisionColumn_EditRecordGUID");
    UsageDItemRevColumn_RevisionID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_RevisionID");
    UsageDItemRevColumn_Description = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_Description");
    UsageDItemRevColumn_Date = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_Date");
    UsageDItemRevColumn_Category = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_Category");
    UsageDItemRevColumn_GUID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_GUID");
    UsageSupplierItemColumn_PartID = NeedColumn(root, Grid_UsageSupplierItems, "UsageSupplierItemColumn_PartID");
    UsageSupplierItemColumn_Supplier = NeedColumn(root, Grid_UsageSupplierItems, "UsageSupplierItemColumn_Supplier");
    UsageSupplierItemColumn_Description =
        NeedColumn(root, Grid_UsageSupplierItems, "UsageSupplierItemColumn_Description");
    UsageSupplierItemColumn_GUID = NeedColumn(root, Grid_UsageSupplierItems, "UsageSupplierItemColumn_GUID");
}

void TDocumentManagerFrame::CreatePreviewFrame() {
    // This frame is the owner and frees the preview frame; the panel is only its visual parent.
    PreviewFrame = Create<TPreviewFrame>(this);
    PreviewFrame->SetName("PreviewFrame");
    PreviewFrame->SetParent(Panel_DocPreviewInner);
    PreviewFrame->SetAlign(alClient);
}

void TDocumentManagerFrame::WireViews() {
    // A new folder has no earlier document to keep, so the empty selection focuses the first one.
    // The cascade then fills revisions and details. While ViewUpdateDepth is above zero the
    // handler does nothing, since the running rebuild loads the lower levels itself.
    Grid_Folders->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (IsFollowingSelection()) LoadDocuments(GetFocusedFolderGUID(), {}, true);
    };
    // The revision GUID in the document row is passed along, so the revision shown in that row is
    // the one focused in the revisions grid.
    Grid_Documents->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (IsFollowingSelection()) LoadRevisions(GetFocusedDocumentGUID(), GetFocusedDocumentRevisionGUID(), true);
    };
    Grid_Revisions->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (IsFollowingSelection()) LoadDetails(GetFocusedRevisionGUID());
    };
    Grid_Revisions->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& info) {
        Grid_RevisionsCustomDrawCell(info);
    };
    // A row that goes (a rebuild, or a completion deleting it) leaves its grid's index with it.
    Grid_Folders->OnDeletion = [this](TObject*, TdxTreeListNode* node) { FFolderRows.Forget(node); };
    // Unlike the node-change handlers, the deletion handlers are not held back during a rebuild: a
    // skipped one would leave the index pointing to a deleted node.
    Grid_Documents->OnDeletion = [this](TObject*, TdxTreeListNode* node) { FDocumentRows.Forget(node); };
    Grid_Revisions->OnDeletion = [this](TObject*, TdxTreeListNode* node) { FRevisionRows.Forget(node); };
}

void TDocumentManagerFrame::Grid_RevisionsCustomDrawCell(TdxTreeListDrawCellInfo& Info) {
    TreeCustomDrawCell(Grid_Revisions, Info);
    // The colour is derived from the row's own kind cell, so drawing needs no record lookup, and a
    // changed cell text changes the colour at the next paint. Without a node there is no such cell
    // to read.
    if (!Info.Node) return;
    // The state's colour fills every cell of the row, selected or not, but for the focused cell.
    PaintRowColor(Grid_Revisions, Info, DocumentRevisionStateColor(Info.Node->Strings(RevisionColumn_RevisionKind->Index())));
}

// ---- the panel's calls ----

void TDocumentManagerFrame::SetWorkspace(IULB_Workspace* Workspace) {
    if (!Workspace) {
        SetCurrentWorkspace(nullptr, true);
        return;
    }
    // The same workspace set again is only refreshed, which keeps the focused rows where they
    // still exist. A different one is loaded from the top with the first rows focused.
    if (WideStringsEqual(records::GUIDOf(Workspace), WorkspaceGUID)) {
        RefreshView();
        return;
    }
    SetCurrentWorkspace(Workspace, true);
}

void TDocumentManagerFrame::SetCurrentWorkspace(IULB_Workspace* Workspace, bool Reload) {
    // Stored before any loading, because the loaders' key is taken from this field. Nil gives an
    // empty key, which makes LoadFolders clear the whole chain. With Reload false the grids still
    // show the old workspace, and the caller has to load them, as NavigateTo does.
    WorkspaceGUID = Workspace ? records::GUIDOf(Workspace) : std::string();
    if (Reload) LoadFolders(WorkspaceGUID, {}, true);
}

// The Documents tab accepts nothing from the host and has nothing to redo for a workspace's
// own change.
void TDocumentManagerFrame::WorkspaceChanged(IULB_Workspace*) {}

// Contact names appear in the filled cells, so the rows are filled again.
void TDocumentManagerFrame::ContactsChanged() { RefreshView(); }

void TDocumentManagerFrame::RefreshView() {
    // The focused folder is read before the grid is rebuilt. There is no cascade, because that
    // would not carry over the focused document and revision; ReloadDocuments does so afterwards.
    LoadFolders(WorkspaceGUID, GetFocusedFolderGUID(), false);
    ReloadDocuments();
}

void TDocumentManagerFrame::ReloadDocuments() {
    // The focus is read again from the rebuilt folder grid: if the earlier folder is gone, the
    // documents of the folder now focused are loaded.
    LoadDocuments(GetFocusedFolderGUID(), GetFocusedDocumentGUID(), false);
    // The document comes from the new rows, while the revision GUID is still read from the old
    // revision rows. If another document is now focused, that GUID matches no row and the first
    // revision is taken. The cascade refreshes the details once, at the end.
    LoadRevisions(GetFocusedDocumentGUID(), GetFocusedRevisionGUID(), true);
}

void TDocumentManagerFrame::LoadLayout(IOptionsReader* Reader) {
    LoadSectionHeights(Reader, SectionsPanel);
    for (TdxTreeListColumn* column :
         {DocColumn_DocumentID, RevisionColumn_RevisionID, UsageDItemRevColumn_RevisionID, UsageSupplierItemColumn_PartID})
        KeepIdColumnWhole(column);
    // SaveLayout goes through the same grids in the same order. A grid added to one list belongs
    // in the other too, or its widths are saved without being restored.
    for (TdxTreeList* tree :
         {Grid_Folders, Grid_UsageDItemRevisions, Grid_Documents, Grid_UsageSupplierItems, Grid_Revisions})
        LoadColumnWidths(Reader, tree);
}

void TDocumentManagerFrame::SaveLayout(IOptionsWriter* Writer) {
    SaveSectionHeights(Writer, SectionsPanel);
    for (TdxTreeList* tree :
         {Grid_Folders, Grid_UsageDItemRevisions, Grid_Documents, Grid_UsageSupplierItems, Grid_Revisions})
        SaveColumnWidths(Writer, tree);
}

void TDocumentManagerFrame::NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) {
    ComPtr<IULB_DocumentRevision> revision;
    // Without a workspace no lookup is made, so a revision found below implies a workspace that is
    // not nil.
    if (Workspace && !GUID.empty()) revision = LifeCycleManagerInstance()->GetDocumentRevision(GUID);
    // Held over the whole navigation so the node-change handlers stay quiet between the loaders.
    // The depth nests: it goes from 0 to 1 here, each loader takes it to 2 and back to 1, and only
    // the final EndViewUpdate returns it to 0.
    BeginViewUpdate();
    try {
        if (!revision) {
            // With no revision to go to, the workspace opens at its first rows; a nil workspace
            // clears the views.
            SetCurrentWorkspace(Workspace, true);
        } else {
            // No reload here, since the loaders below fill each level with the target's row
            // selected and a full load would first fill them for the wrong rows.
            SetCurrentWorkspace(Workspace, false);
            // The link names only the revision; its record supplies the folder and document needed
            // to walk down to it.
            const std::string folder = records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID);
            const std::string document = records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID);
            LoadFolders(WorkspaceGUID, folder, false);
            LoadDocuments(folder, document, false);
            // The page is chosen before LoadRevisions cascades, so it is already active when the
            // details are filled. Other link kinds keep the current page.
            if (LinkKind == LinkToDItemUsage)
                PageControl_DocRevDetails->SetActivePage(TabSheet_UsageDItemRev);
            else if (LinkKind == LinkToSupplierItemUsage)
                PageControl_DocRevDetails->SetActivePage(TabSheet_UsageSupplierItem);
            LoadRevisions(document, GUID, true);
        }
    } catch (...) {
        // A depth left above zero would keep the handlers silent from then on, and selecting a row
        // would no longer load anything.
        EndViewUpdate();
        throw;
    }
    EndViewUpdate();
}

void TDocumentManagerFrame::GetLinkHint(const std::string& GUID, uint8_t, std::string& Text) {
    // Cleared first, so an empty GUID or a revision that is not found gives an empty hint. The
    // link kind plays no part in the text.
    Text.clear();
    ComPtr<IULB_DocumentRevision> revision;
    if (!GUID.empty()) revision = LifeCycleManagerInstance()->GetDocumentRevision(GUID);
    if (revision)
        Text = "Click to view document revision " + records::Text(revision.Get(), &IULB_DocumentRevision::GetTitle) +
               " in Documents tab";
}

}  // namespace velmora
