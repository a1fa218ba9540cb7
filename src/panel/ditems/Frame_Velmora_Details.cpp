// The details area of the D-Items tab: for the focused revision its specs (supporting documents,
// attributes and previews), bill of material with price and stock figures, where used, BOM tree,
// source tree, sourcing and inventory. Every page is filled from the model's snapshot when it is
// shown; a page that is not shown keeps what it had, and the two hierarchy trees are rebuilt only
// for a revision other than the one they show.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Controls.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPTabs.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Frame_PreviewFpLib.h"
#include "src/panel/Frame_PreviewSymLib.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/Rt_TreeStateStorage.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/ditems/Frame_Velmora_BomTree.h"
#include "src/panel/ditems/Frame_Velmora_Figures.h"

#include <cmath>
#include <functional>
#include <initializer_list>

namespace velmora {

using records::GUIDOf;
using records::ItemsOf;

// The details area's controls and grid columns, looked up by name once and kept for the life of
// the frame. The pointers start null, are filled in one pass by DetailParts(), and are borrowed:
// nothing here releases them. Reach them through DetailParts() and not through FDetailParts, which
// is empty until the first call.
struct TVelmoraFrame::TDetailParts {
    TXPPageControl* DItemTabs = nullptr;
    TXPTabSheet* TabSheet_Specs = nullptr;
    TXPTabSheet* TabSheet_BOM = nullptr;
    TXPTabSheet* TabSheet_WhereUsed = nullptr;
    TXPTabSheet* TabSheet_BOMTree = nullptr;
    TXPTabSheet* TabSheet_SourceTree = nullptr;
    TXPTabSheet* TabSheet_Sourcing = nullptr;
    TXPTabSheet* TabSheet_Inventory = nullptr;
    TControl* Label_DItemRevisionDescription = nullptr;
    TControl* Label_DItemRevisionId = nullptr;
    TControl* Label_BomHeader = nullptr;
    TWinControl* Panel_PreviewArea = nullptr;
    TWinControl* Panel_SYMLIB = nullptr;
    TWinControl* Panel_FPLIB = nullptr;

    // Columns that are used below without a `p.` prefix, such as BomItemColumn_Name or
    // WhereUsedColumn_DItemRevGUID, are members of the frame itself and so have no field here.
    TdxTreeListColumn* DItemDocumentColumn_DItemDocGUID = nullptr;
    TdxTreeListColumn* DItemDocumentColumn_LockStatus = nullptr;
    TdxTreeListColumn* ParameterColumn_Name = nullptr;
    TdxTreeListColumn* ParameterColumn_Value = nullptr;
    TdxTreeListColumn* ParameterColumn_GUID = nullptr;
    TdxTreeListColumn* BomItemColumn_Description = nullptr;
    TdxTreeListColumn* BomItemColumn_Designator = nullptr;
    TdxTreeListColumn* BomItemColumn_Note = nullptr;
    TdxTreeListColumn* BomItemColumn_Status = nullptr;
    TdxTreeListColumn* BomItemColumn_TargetPriceProduction = nullptr;
    TdxTreeListColumn* BomItemColumn_BestQuotePrice = nullptr;
    TdxTreeListColumn* BomItemColumn_StockOnHand = nullptr;
    TdxTreeListColumn* BomItemColumn_StockOnOrder = nullptr;
    TdxTreeListColumn* BomItemColumn_StockInTransit = nullptr;
    TdxTreeListColumn* BomItemColumn_GUID = nullptr;
    TdxTreeListColumn* BomItemColumn_Quantity = nullptr;
    TdxTreeListColumn* WhereUsedColumn_Description = nullptr;
    TdxTreeListColumn* WhereUsedColumn_Designator = nullptr;
    TdxTreeListColumn* WhereUsedColumn_Note = nullptr;
    TdxTreeListColumn* WhereUsedColumn_Status = nullptr;
    TdxTreeListColumn* WhereUsedColumn_GUID = nullptr;
    TdxTreeListColumn* BOMTreeColumn_Description = nullptr;
    TdxTreeListColumn* BOMTreeColumn_Quantity = nullptr;
    TdxTreeListColumn* BOMTreeColumn_Designator = nullptr;
    TdxTreeListColumn* BOMTreeColumn_Status = nullptr;
    TdxTreeListColumn* BOMTreeColumn_GUID = nullptr;
    TdxTreeListColumn* SourceTreeColumn_FileName = nullptr;
    TdxTreeListColumn* SourceTreeColumn_Description = nullptr;
    TdxTreeListColumn* SourceTreeColumn_Status = nullptr;
    TdxTreeListColumn* SourceTreeColumn_GUID = nullptr;
    TdxTreeListColumn* MItemColumn_Status = nullptr;
    TdxTreeListColumn* MItemColumn_VendorPartNo = nullptr;
    TdxTreeListColumn* MItemColumn_ManufacturerPartNo = nullptr;
    TdxTreeListColumn* MItemColumn_QuotePrice = nullptr;
    TdxTreeListColumn* MItemColumn_GUID = nullptr;
    TdxTreeListColumn* InventoryColumn_ExpectAtNext = nullptr;
    TdxTreeListColumn* InventoryColumn_Note = nullptr;
    TdxTreeListColumn* InventoryColumn_Quantity = nullptr;
};

namespace {

// Images of the main list the detail pages show.
constexpr int RowImage = MainImage::DesignItem;
constexpr int ParameterImage = MainImage::Parameter;
// The approval state of a source relationship borrows the two step images of the main list;
// LoadSourcing chooses between them.
constexpr int ApprovedImage = MainImage::StepDone;
constexpr int NotApprovedImage = MainImage::StepFailed;

// Reads one cell of the focused row and gives an empty string when no row has the focus. The
// loaders call it before they clear a grid and hand the result to FocusRowOrFirst after the
// refill, so the user stays on the same record if it is still listed.
std::string FocusedCell(TdxTreeList* Tree, TdxTreeListColumn* Column) {
    TdxTreeListNode* node = Tree->FocusedNode();
    return node ? CellText(node, Column) : std::string();
}

// MoneyToText writes to an out parameter; this wrapper returns the text so that it can be used
// directly in a SetCell or SetFooterText call.
std::string PriceText(long double Value) {
    std::string text;
    MoneyToText(text, Value);
    return text;
}

// A count shown only when it is 0 or more.
std::string CountText(int64_t Count) { return Count >= 0 ? std::to_string(Count) : std::string(); }


// GetRecord hands out a general record, which is then asked for its revision interface. A node
// without a record gives a null pointer, so callers test the result before they ask for a status
// image.
ComPtr<IULB_DItemRevision> DetailsRevisionOf(IHierarchyNode* Node) {
    ComPtr<IPRT_Object> record;
    Node->GetRecord(record);
    return record ? record.As<IULB_DItemRevision>() : ComPtr<IULB_DItemRevision>();
}

// A top node gets no row when it is the revision itself standing alone.
bool IsLoneRevision(IHierarchyNode* Node, const std::string& RevisionGUID) {
    // Both link counts must be 0. A revision with no children but one parent, for example, still
    // gets its row, because the tree then has a relation to show.
    WideString guid;
    Node->GetGUID(guid);
    return guid.ToUtf8() == RevisionGUID && Node->GetChildLinkCount() == 0 && Node->GetParentLinkCount() == 0;
}

// The kind image of a document file; the item image for none.
int FileImage(const std::string& FileName) {
    return FileName.empty() ? RowImage : GetDocumentKindImageIndex(FileName);
}

// Maps a lock state to an image index. A state without an image gives -1, the same value
// LoadSupportingDocuments uses when there is no document manager, and it turns any negative index
// into an empty cell.
int LockImage(uint8_t State) {
    switch (State) {
        case lsLockedByMe: return 0;
        case lsLockedByOther: return 1;
        case lsUnlocked: return 2;
        default: return -1;
    }
}

}  // namespace

// Finds the components on the first call and returns the same struct on every later one. Each
// method that needs a column or label starts here, so the order in which pages are first shown
// does not matter.
TVelmoraFrame::TDetailParts& TVelmoraFrame::DetailParts() {
    if (FDetailParts) return *FDetailParts;
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    // TDetailParts is defined in this source file alone. A shared_ptr records how to delete its
    // object at this point, so code that sees just the forward declaration can still destroy the
    // frame.
    auto parts = std::make_shared<TDetailParts>();
    TDetailParts& p = *parts;
    p.DItemTabs = NeedComponent<TXPPageControl>(root, "DItemTabs");
    p.TabSheet_Specs = NeedComponent<TXPTabSheet>(root, "TabSheet_Specs");
    p.TabSheet_BOM = NeedComponent<TXPTabSheet>(root, "TabSheet_BOM");
    p.TabSheet_WhereUsed = NeedComponent<TXPTabSheet>(root, "TabSheet_WhereUsed");
    p.TabSheet_BOMTree = NeedComponent<TXPTabSheet>(root, "TabSheet_BOMTree");
    p.TabSheet_SourceTree = NeedComponent<TXPTabSheet>(root, "TabSheet_SourceTree");
    p.TabSheet_Sourcing = NeedComponent<TXPTabSheet>(root, "TabSheet_Sourcing");
    p.TabSheet_Inventory = NeedComponent<TXPTabSheet>(root, "TabSheet_Inventory");
    p.Label_DItemRevisionDescription = NeedComponent<TControl>(root, "Label_DItemRevisionDescription");
    p.Label_DItemRevisionId = NeedComponent<TControl>(root, "Label_DItemRevisionId");
    p.Label_BomHeader = NeedComponent<TControl>(root, "Label_BomHeader");
    p.Panel_PreviewArea = NeedComponent<TWinControl>(root, "Panel_PreviewArea");
    p.Panel_SYMLIB = NeedComponent<TWinControl>(root, "Panel_SYMLIB");
    p.Panel_FPLIB = NeedComponent<TWinControl>(root, "Panel_FPLIB");
    // Binds the search to the frame and takes the tree along with the name, so each column is
    // asked for together with the grid it belongs to.
    const auto column = [&](TdxTreeList* Tree, std::string_view Name) { return NeedColumn(root, Tree, Name); };
    p.DItemDocumentColumn_DItemDocGUID = column(Grid_DItemDocuments, "DItemDocumentColumn_DItemDocGUID");
    p.DItemDocumentColumn_LockStatus = column(Grid_DItemDocuments, "DItemDocumentColumn_LockStatus");
    p.ParameterColumn_Name = column(Grid_Parameters, "ParameterColumn_Name");
    p.ParameterColumn_Value = column(Grid_Parameters, "ParameterColumn_Value");
    p.ParameterColumn_GUID = column(Grid_Parameters, "ParameterColumn_GUID");
    p.BomItemColumn_Description = column(Grid_BomItems, "BomItemColumn_Description");
    p.BomItemColumn_Designator = column(Grid_BomItems, "BomItemColumn_Designator");
    p.BomItemColumn_Note = column(Grid_BomItems, "BomItemColumn_Note");
    p.BomItemColumn_Status = column(Grid_BomItems, "BomItemColumn_Status");
    p.BomItemColumn_TargetPriceProduction = column(Grid_BomItems, "BomItemColumn_TargetPriceProduction");
    p.BomItemColumn_BestQuotePrice = column(Grid_BomItems, "BomItemColumn_BestQuotePrice");
    p.BomItemColumn_StockOnHand = column(Grid_BomItems, "BomItemColumn_StockOnHand");
    p.BomItemColumn_StockOnOrder = column(Grid_BomItems, "BomItemColumn_StockOnOrder");
    p.BomItemColumn_StockInTransit = column(Grid_BomItems, "BomItemColumn_StockInTransit");
    p.BomItemColumn_GUID = column(Grid_BomItems, "BomItemColumn_GUID");
    p.BomItemColumn_Quantity = column(Grid_BomItems, "BomItemColumn_Quantity");
    p.WhereUsedColumn_Description = column(Grid_WhereUsed, "WhereUsedColumn_Description");
    p.WhereUsedColumn_Designator = column(Grid_WhereUsed, "WhereUsedColumn_Designator");
    p.WhereUsedColumn_Note = column(Grid_WhereUsed, "WhereUsedColumn_Note");
    p.WhereUsedColumn_Status = column(Grid_WhereUsed, "WhereUSedColumn_Status");
    p.WhereUsedColumn_GUID = column(Grid_WhereUsed, "WhereUsedColumn_GUID");
    p.BOMTreeColumn_Description = column(Grid_BOMTree, "BOMTreeColumn_Description");
    p.BOMTreeColumn_Quantity = column(Grid_BOMTree, "BOMTreeColumn_Quantity");
    p.BOMTreeColumn_Designator = column(Grid_BOMTree, "BOMTreeColumn_Designator");
    p.BOMTreeColumn_Status = column(Grid_BOMTree, "BOMTreeColumn_Status");
    p.BOMTreeColumn_GUID = column(Grid_BOMTree, "BOMTreeColumn_GUID");
    p.SourceTreeColumn_FileName = column(Grid_SourceTree, "SourceTreeColumn_FileName");
    p.SourceTreeColumn_Description = column(Grid_SourceTree, "SourceTreeColumn_Description");
    p.SourceTreeColumn_Status = column(Grid_SourceTree, "SourceTreeColumn_Status");
    p.SourceTreeColumn_GUID = column(Grid_SourceTree, "SourceTreeColumn_GUID");
    p.MItemColumn_Status = column(Grid_SourceRelationships, "MItemColumn_Status");
    p.MItemColumn_VendorPartNo = column(Grid_SourceRelationships, "MItemColumn_VendorPartNo");
    p.MItemColumn_ManufacturerPartNo = column(Grid_SourceRelationships, "MItemColumn_ManufacturerPartNo");
    p.MItemColumn_QuotePrice = column(Grid_SourceRelationships, "MItemColumn_QuotePrice");
    p.MItemColumn_GUID = column(Grid_SourceRelationships, "MItemColumn_GUID");
    p.InventoryColumn_ExpectAtNext = column(Grid_Inventory, "InventoryColumn_ExpectAtNext");
    p.InventoryColumn_Note = column(Grid_Inventory, "InventoryColumn_Note");
    p.InventoryColumn_Quantity = column(Grid_Inventory, "InventoryColumn_Quantity");
    // Stored only after every lookup has been made. If one of them throws, FDetailParts stays
    // empty and the next call starts again instead of working with a half filled struct.
    FDetailParts = std::move(parts);
    return *FDetailParts;
}

// ---- The header and the page shown --------------------------------------------------------------

void TVelmoraFrame::ShowRevisionDetails(const std::string& RevisionGUID) {
    // Entry point of the details area: sets the two header labels, then fills the page that is
    // active at this moment. The other pages are left alone, so this has to be called again for
    // the same revision once another page is shown.
    TDetailParts& p = DetailParts();
    // No revision is focused. Every page is emptied here, not just the active one, since a page
    // that kept its rows would show them as belonging to nothing.
    if (RevisionGUID.empty()) {
        ClearLifeCycle();
        ClearPreviews();
        ClearRevisionDetailLists();
        p.Label_DItemRevisionDescription->SetCaption("");
        p.Label_DItemRevisionId->SetCaption("");
        return;
    }
    {
        // The snapshot is held for this block alone. The loaders called below each take their own,
        // so the header and the page may be read from different snapshots.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        if (ComPtr<IULB_DItemRevision> revision = Lookup<IULB_DItemRevision>(index.get(), RevisionGUID)) {
            p.Label_DItemRevisionDescription->SetCaption(records::Text(revision.Get(), &IULB_DItemRevision::GetDescription));
            p.Label_DItemRevisionId->SetCaption(records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
        }
    }
    // Compared by pointer with the sheets found in DetailParts(). Null is possible and then
    // matches no branch.
    TXPTabSheet* page = p.DItemTabs->ActivePage();
    if (page == p.TabSheet_Specs) {
        LoadParameters(RevisionGUID);
        LoadSupportingDocuments(RevisionGUID);
    } else if (page == p.TabSheet_BOM || page == p.TabSheet_WhereUsed) {
        ::TPortalList children, parents;
        {
            // One query returns both directions: the BOM items below the revision and the BOM
            // items through which others use it. That is why the two pages are filled together
            // whichever of them is active. The lists hold the records, so the snapshot can go
            // before the rows are built.
            const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            GetBomItems(index.get(), WideString(RevisionGUID), &children, &parents);
        }
        LoadBomItems(children);
        LoadWhereUsed(parents);
    } else if (page == p.TabSheet_Sourcing) {
        LoadSourcing(RevisionGUID);
    } else if (page == p.TabSheet_Inventory) {
        LoadInventory(RevisionGUID);
    } else if (page == p.TabSheet_SourceTree) {
        BuildSourceTreeView(RevisionGUID);
    } else if (page == p.TabSheet_BOMTree) {
        BuildBOMTreeView(RevisionGUID);
    } else if (page && page->Name() == "TabSheet_LifeCycle") {
        // This sheet has no field in TDetailParts and is recognised by its component name instead;
        // the null test ahead of it covers a page control without an active page.
        ShowLifeCycle(RevisionGUID);
    }
}

// Brings every list, tree, total and footer back to the state of no revision. The previews and the
// life cycle page are not touched; ShowRevisionDetails clears those through their own methods.
void TVelmoraFrame::ClearRevisionDetailLists() {
    for (TdxTreeList* tree : std::initializer_list<TdxTreeList*>{
             Grid_Parameters, Grid_DItemDocuments, Grid_BomItems, Grid_WhereUsed, Grid_BOMTree, Grid_SourceRelationships,
             Grid_MItemDocuments, Grid_VItemDocuments, Grid_Inventory, Grid_SourceTree})
        tree->Clear();
    BOMHierarchy->Clear();
    // The tree builders return at once for the revision they remember. Having emptied the grids,
    // the remembered revisions must go as well, or choosing the same revision again would leave
    // its trees blank.
    ForgetBOMTree();
    ForgetSourceTree();
    TotalTarget = 0;
    TotalBestQuote = 0;
    // Clearing the rows does not reset the footers, which LoadBomItems writes as fixed text, so
    // the old totals have to be removed column by column.
    for (int i = 0; i < Grid_BomItems->ColumnCount(); ++i) Grid_BomItems->Columns(i)->SetFooterText("");
    SetBomHeader(0);
}

// ---- Specs ---------------------------------------------------------------------------------------

void TVelmoraFrame::LoadParameters(const std::string& RevisionGUID) {
    // Refills the attribute list. A revision that is not in the snapshot leaves it empty, because
    // the grid is cleared before the lookup.
    TDetailParts& p = DetailParts();
    TTreeUpdate update(Grid_Parameters);
    // Rows are recognised by the GUID column, which holds the KindGUID of the parameter and not a
    // GUID of this one value. A row can therefore be matched by kind when the list changes from
    // one revision to another.
    TTreeStateStorage state(p.ParameterColumn_GUID->Index());
    // Has to come before Clear, while the old rows still exist.
    state.Capture(Grid_Parameters);
    Grid_Parameters->Clear();
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    if (Lookup<IULB_DItemRevision>(index.get(), RevisionGUID)) {
        for (const auto& parameter : GetRevisionParameterList(index.get(), WideString(RevisionGUID))) {
            TdxTreeListNode* row = Grid_Parameters->Add();
            SetRowImage(row, ParameterImage);
            SetCell(row, p.ParameterColumn_GUID, parameter->KindGUID);
            SetCell(row, p.ParameterColumn_Name, parameter->Name);
            SetCell(row, p.ParameterColumn_Value, parameter->Value);
        }
    }
    // Ended by hand and not left to the end of the scope, so that the state is restored on a grid
    // that is no longer in the middle of an update.
    update.End();
    state.Restore(Grid_Parameters);
}

void TVelmoraFrame::LoadSupportingDocuments(const std::string& RevisionGUID) {
    TDetailParts& p = DetailParts();
    // The row is remembered by the GUID of the link between revision and document, not by the
    // document's GUID. For another revision the links differ, and the focus then falls back to the
    // first row.
    const std::string focused = FocusedCell(Grid_DItemDocuments, p.DItemDocumentColumn_DItemDocGUID);
    {
        TTreeUpdate update(Grid_DItemDocuments);
        Grid_DItemDocuments->Clear();
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ::TPortalList links;
        GetRevisionDocumentLinks(index.get(), WideString(RevisionGUID), &links);
        // May be null; the lock state is then treated as unknown and its cell stays empty, while
        // the rest of the row is filled as usual.
        TDocumentManager* documents = GetDocumentManager();
        for (const ComPtr<IULB_DItemDocument>& link : ItemsOf<IULB_DItemDocument>(links)) {
            TdxTreeListNode* row = Grid_DItemDocuments->Add();
            ComPtr<IULB_DocumentRevision> document = Lookup<IULB_DocumentRevision>(
                index.get(), records::Text(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID));
            if (!document) continue;
            const std::string documentGUID = GUIDOf(document.Get());
            // Two GUIDs are kept per row: the link's, which identifies the row when the focus is
            // restored, and the document revision's, which the preview needs.
            SetCell(row, p.DItemDocumentColumn_DItemDocGUID, GUIDOf(link.Get()));
            SetCell(row, DItemDocumentColumn_DocRevGUID, documentGUID);
            SetCell(row, DItemDocumentColumn_Title, records::Text(document.Get(), &IULB_DocumentRevision::GetTitle));
            const int lock = documents ? LockImage(documents->GetRevisionLockState(documentGUID)) : -1;
            // The cell holds an image index as text, so 0, 1 or 2 stands for a lock image and an
            // empty cell for no image. Writing -1 as text would lose that difference.
            SetCell(row, p.DItemDocumentColumn_LockStatus, lock >= 0 ? std::to_string(lock) : std::string());
            SetRowImage(row, FileImage(records::Text(document.Get(), &IULB_DocumentRevision::GetFilename)));
        }
        update.End();
        FocusRowOrFirst(Grid_DItemDocuments, p.DItemDocumentColumn_DItemDocGUID, focused);
    }
    // Read again from the grid instead of reusing `focused`, because the refill may have moved the
    // focus to another row. An empty list gives an empty GUID, for which ShowDocumentPreview finds
    // no document and clears the general preview.
    ShowDocumentPreview(FocusedCell(Grid_DItemDocuments, DItemDocumentColumn_DocRevGUID), RevisionGUID);
}

// Chooses between the general preview and the symbol and footprint pair by the extension of the
// document's file name. RevisionGUID is needed for the pair alone: its files are collected from
// the whole revision and not just from the focused document.
void TVelmoraFrame::ShowDocumentPreview(const std::string& DocumentRevisionGUID, const std::string& RevisionGUID) {
    // Comes first because it also makes sure that LocalFileSource is set, which is called further
    // down without a test.
    CreatePreviews();
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ComPtr<IULB_DocumentRevision> document = Lookup<IULB_DocumentRevision>(index.get(), DocumentRevisionGUID);
    if (!document) {
        // With no document there is nothing to keep on screen, so the view goes back to the
        // general preview and is emptied. This differs from a document whose file is not at hand,
        // which changes nothing.
        ShowGeneralPreview();
        GeneralPreview->ClearPreview();
        return;
    }
    // A file that cannot be had leaves the previews as they are.
    const std::string local = LocalFileSource(DocumentRevisionGUID);
    if (local.empty() || !FileExists(local)) return;
    const std::string fileName = records::Text(document.Get(), &IULB_DocumentRevision::GetFilename);
    // The extension comes from the file name in the record, not from the local path, so the choice
    // does not depend on how the local copy is named.
    if (!ditems::HasExtension(fileName, ".SYMLIB") && !ditems::HasExtension(fileName, ".FPLIB")) {
        ShowGeneralPreview();
        GeneralPreview->ShowRevision(DocumentRevisionGUID);
        return;
    }
    // A model shows its symbol and footprint side by side, whichever of the two is focused.
    ShowModelPreviews();
    ::TPortalList models;
    // Takes all documents of the revision, so focusing the .SYMLIB file also brings up the .FPLIB
    // file next to it, and the other way round.
    GetRevisionDocuments(index.get(), WideString(RevisionGUID), &models);
    for (const ComPtr<IULB_DocumentRevision>& model : ItemsOf<IULB_DocumentRevision>(models)) {
        const std::string name = records::Text(model.Get(), &IULB_DocumentRevision::GetFilename);
        const bool footprint = ditems::HasExtension(name, ".FPLIB");
        // Other supporting documents of the revision, a data sheet for example, have no place in
        // the pair and are passed over.
        if (!footprint && !ditems::HasExtension(name, ".SYMLIB")) continue;
        const std::string path = LocalFileSource(GUIDOf(model.Get()));
        // One model without a local file does not stop the loop, so the other half of the pair can
        // still be shown.
        if (path.empty() || !FileExists(path)) continue;
        // Each kind has a single preview. If a revision has two files of one kind, both are handed
        // to it in list order, the later one last.
        if (footprint)
            FpLibPreview->ShowFile(path);
        else
            SymLibPreview->ShowFile(path);
    }
}

// Creates the three preview frames on first use. The methods that show or clear previews call this
// first, directly or through ShowGeneralPreview, so they may use the pointers without testing
// them.
void TVelmoraFrame::CreatePreviews() {
    // GeneralPreview stands for all three: they are created together, so when it is set the other
    // two are as well.
    if (GeneralPreview) return;
    TDetailParts& p = DetailParts();
    // Passing null installs the default source. A source that was set earlier is kept.
    if (!LocalFileSource) SetLocalFileSource(nullptr);
    // The frame is passed as owner, which in the VCL means that it frees the previews when it is
    // destroyed. The parent set below decides only where they appear.
    GeneralPreview = Create<TPreviewFrame>(this);
    GeneralPreview->SetName("GeneralPreview");
    GeneralPreview->SetParent(p.Panel_PreviewArea);
    GeneralPreview->SetAlign(alClient);
    // The lambda reads the LocalFileSource member each time it is called instead of copying it, so
    // a later SetLocalFileSource takes effect without registering anything again.
    GeneralPreview->SetRevisionFileSource(
        [this](const std::string& GUID, bool) { return LocalFileSource ? LocalFileSource(GUID) : std::string(); });
    SymLibPreview = Create<TPreviewFrame_SymLib>(this);
    SymLibPreview->SetName("SymLibPreview");
    SymLibPreview->SetParent(p.Panel_SYMLIB);
    SymLibPreview->SetAlign(alClient);
    FpLibPreview = Create<TPreviewFrame_FpLib>(this);
    FpLibPreview->SetName("FpLibPreview");
    FpLibPreview->SetParent(p.Panel_FPLIB);
    FpLibPreview->SetAlign(alClient);
    // Symbol and footprint share the preview area half and half, whatever its width.
    p.Panel_PreviewArea->OnResize = [this](TObject*) { SplitModelPreviews(); };
    // The handler runs on later size changes; this call gives the panels their first widths.
    SplitModelPreviews();
}

// Sets the symbol panel's width and nothing else; the footprint panel is not sized here. The
// integer division rounds down, so an area 801 wide gives the symbol panel 400.
void TVelmoraFrame::SplitModelPreviews() {
    TDetailParts& p = DetailParts();
    p.Panel_SYMLIB->SetWidth(p.Panel_PreviewArea->Width() / 2);
}

// Replaces the function that turns a document revision GUID into a local path. After this call
// LocalFileSource is always callable, since a null argument is exchanged for a lookup in the
// document manager.
void TVelmoraFrame::SetLocalFileSource(TLocalFileSource Source) {
    if (!Source)
        Source = [](const std::string& GUID) {
            // Starts empty, so a lookup that leaves it alone returns the empty string that callers
            // treat as no file.
            std::string path;
            GetDocumentManager()->GetLocalRevisionFile(GUID, false, path);
            return path;
        };
    LocalFileSource = std::move(Source);
}

// Counterpart of ShowModelPreviews. Both set the visibility of all three areas, so the general
// preview and the model pair are not shown together, whatever was on screen before.
void TVelmoraFrame::ShowGeneralPreview() {
    CreatePreviews();
    TDetailParts& p = DetailParts();
    p.Panel_SYMLIB->SetVisible(false);
    p.Panel_FPLIB->SetVisible(false);
    GeneralPreview->SetVisible(true);
}

void TVelmoraFrame::ShowModelPreviews() {
    CreatePreviews();
    TDetailParts& p = DetailParts();
    GeneralPreview->SetVisible(false);
    p.Panel_SYMLIB->SetVisible(true);
    p.Panel_FPLIB->SetVisible(true);
    SplitModelPreviews();
}

// ShowGeneralPreview creates the previews if needed, so it must run before the three are cleared;
// this method can be reached when nothing has been previewed yet. The hidden model previews are
// emptied too, so an old model does not reappear when they are shown next.
void TVelmoraFrame::ClearPreviews() {
    ShowGeneralPreview();
    GeneralPreview->ClearPreview();
    SymLibPreview->ClearPreview();
    FpLibPreview->ClearPreview();
}

// ---- Bill of Material and Where Used ---------------------------------------------------------------

void TVelmoraFrame::SetBomHeader(int Count) { DetailParts().Label_BomHeader->SetCaption(ditems::BomHeaderText(Count)); }

// Fills the cells that depend on one BOM item alone. Quantity, best quote and the totals need the
// whole list and are added by LoadBomItems, which receives the converted target price through
// Target.
void TVelmoraFrame::FillBomItemRow(TdxTreeListNode* Row, IULB_BomItem* BomItem, long double& Target) {
    TDetailParts& p = DetailParts();
    // NaN means that there is no target price, which 0 could not express because it is a possible
    // price. Test for it with std::isnan, since NaN compares unequal even to itself. It is set
    // first so that the early return below leaves it in place.
    Target = std::nanl("");
    SetRowImage(Row, RowImage);
    SetCell(Row, p.BomItemColumn_GUID, GUIDOf(BomItem));
    SetCell(Row, p.BomItemColumn_Designator, records::Text(BomItem, &IULB_BomItem::GetDesignator));
    SetCell(Row, p.BomItemColumn_Note, records::Text(BomItem, &IULB_BomItem::GetNote));
    const std::string childGUID = records::Text(BomItem, &IULB_BomItem::GetChildItemGUID);
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ComPtr<IULB_DItemRevision> child = Lookup<IULB_DItemRevision>(index.get(), childGUID);
    // A child missing from the snapshot still has a row with its GUID, designator and note. Its
    // revision GUID cell stays empty, and LoadBomItems reads that as the child not existing.
    if (!child) return;
    int64_t onHand = -1, ordered = -1, inTransit = -1;
    GetStockCounts(childGUID, onHand, ordered, inTransit);
    SetCell(Row, p.BomItemColumn_StockOnHand, CountText(onHand));
    SetCell(Row, p.BomItemColumn_StockOnOrder, CountText(ordered));
    SetCell(Row, p.BomItemColumn_StockInTransit, CountText(inTransit));
    RequestRevisionLiveQuotes(childGUID);
    SetCell(Row, BomItemColumn_Name, records::Text(child.Get(), &IULB_DItemRevision::GetFullItemId));
    SetCell(Row, p.BomItemColumn_Description, records::Text(child.Get(), &IULB_DItemRevision::GetDescription));
    // The status cell holds the index of the status image as text, as the status cells of the
    // other pages do.
    SetCell(Row, p.BomItemColumn_Status, std::to_string(LifeCycleManagerInstance()->GetRevisionStatusImageIndex(child.Get())));
    ComPtr<IULB_DItem> item;
    // The target price belongs to the design item and not to the revision, so two revisions of one
    // item show the same target.
    GetRevisionDItem(index.get(), child.Get(), item);
    if (item) {
        double price = 0;
        OleCheck(item->GetEstimatedPrice_Production(&price));
        // The price is stored in the item's own currency. It is converted before it goes to
        // Target, so that the targets of different rows can be added up.
        Target = ConvertPrice(records::Text(item.Get(), &IULB_DItem::GetCurrencyCode), price);
        SetCell(Row, p.BomItemColumn_TargetPriceProduction, PriceText(Target));
    }
    // Written only on the path where the child was found; LoadBomItems relies on this cell to set
    // ChildExists.
    SetCell(Row, BomItemColumn_DItemRevGUID, childGUID);
}

// Works in two passes. The first adds a row per BOM item and gathers its figures; the second
// writes the values that can be worked out only once all rows are known.
void TVelmoraFrame::LoadBomItems(const ::TPortalList& BomItems) {
    TDetailParts& p = DetailParts();
    const std::string focused = FocusedCell(Grid_BomItems, p.BomItemColumn_GUID);
    const std::vector<ComPtr<IULB_BomItem>> items = ItemsOf<IULB_BomItem>(BomItems);
    TTreeUpdate update(Grid_BomItems);
    Grid_BomItems->Clear();
    // rows and figures grow together, so index i means the same BOM item in both and, after the
    // computation, in totals.Quantities and totals.BestQuotes.
    std::vector<TdxTreeListNode*> rows;
    std::vector<ditems::TBomRow> figures;
    rows.reserve(items.size());
    figures.reserve(items.size());
    for (const ComPtr<IULB_BomItem>& item : items) {
        TdxTreeListNode* row = Grid_BomItems->Add();
        ditems::TBomRow figure;
        // figure.Target is filled by reference and stays NaN for a missing child or a child
        // without an item.
        FillBomItemRow(row, item.Get(), figure.Target);
        figure.ChildRevisionGUID = records::Text(item.Get(), &IULB_BomItem::GetChildItemGUID);
        figure.ChildExists = !CellText(row, BomItemColumn_DItemRevGUID).empty();
        rows.push_back(row);
        figures.push_back(std::move(figure));
    }
    // The computation itself knows nothing of the grid or the model. It asks for quotes through
    // the callback, whose Count becomes the Multiplier of GetBestQuote, so the best price can
    // depend on how many of a child are used.
    const ditems::TBomFigures totals = ditems::ComputeBomFigures(
        figures, [this](const std::string& ChildGUID, int Count) { return GetBestQuote(ChildGUID, Count); });
    for (size_t i = 0; i < rows.size(); ++i) {
        SetCell(rows[i], p.BomItemColumn_Quantity, std::to_string(totals.Quantities[i]));
        SetCell(rows[i], p.BomItemColumn_BestQuotePrice, PriceText(totals.BestQuotes[i]));
    }
    // The totals are computed as long double and kept as double; the narrowing happens here once,
    // and the footers show the kept values.
    TotalTarget = double(totals.TotalTarget);
    TotalBestQuote = double(totals.TotalBestQuote);
    // Every footer is emptied first, so that just the three set below carry text.
    for (int i = 0; i < Grid_BomItems->ColumnCount(); ++i) Grid_BomItems->Columns(i)->SetFooterText("");
    BomItemColumn_Name->SetFooterText("TOTAL");
    p.BomItemColumn_TargetPriceProduction->SetFooterText(PriceText(TotalTarget));
    p.BomItemColumn_BestQuotePrice->SetFooterText(PriceText(TotalBestQuote));
    update.End();
    FocusRowOrFirst(Grid_BomItems, p.BomItemColumn_GUID, focused);
    // Counts BOM items, not different children: a resistor placed as R1 and R2 through two BOM
    // items counts as 2.
    SetBomHeader(int(items.size()));
}

// Mirror image of LoadBomItems: here the revision is the child of each BOM item, and the row
// describes the parent that uses it. No prices or stock are needed, so one pass is enough.
void TVelmoraFrame::LoadWhereUsed(const ::TPortalList& BomItems) {
    TDetailParts& p = DetailParts();
    const std::string focused = FocusedCell(Grid_WhereUsed, p.WhereUsedColumn_GUID);
    TTreeUpdate update(Grid_WhereUsed);
    Grid_WhereUsed->Clear();
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    for (const ComPtr<IULB_BomItem>& item : ItemsOf<IULB_BomItem>(BomItems)) {
        TdxTreeListNode* row = Grid_WhereUsed->Add();
        SetRowImage(row, RowImage);
        SetCell(row, p.WhereUsedColumn_GUID, GUIDOf(item.Get()));
        SetCell(row, p.WhereUsedColumn_Designator, records::Text(item.Get(), &IULB_BomItem::GetDesignator));
        SetCell(row, p.WhereUsedColumn_Note, records::Text(item.Get(), &IULB_BomItem::GetNote));
        ComPtr<IULB_DItemRevision> parent =
            Lookup<IULB_DItemRevision>(index.get(), records::Text(item.Get(), &IULB_BomItem::GetParentItemGUID));
        // A parent missing from the snapshot leaves a row with the BOM item's GUID, designator and
        // note.
        if (!parent) continue;
        SetCell(row, WhereUsedColumn_Name, records::Text(parent.Get(), &IULB_DItemRevision::GetFullItemId));
        SetCell(row, p.WhereUsedColumn_Description, records::Text(parent.Get(), &IULB_DItemRevision::GetDescription));
        SetCell(row, p.WhereUsedColumn_Status,
                std::to_string(LifeCycleManagerInstance()->GetRevisionStatusImageIndex(parent.Get())));
        SetCell(row, WhereUsedColumn_DItemRevGUID, GUIDOf(parent.Get()));
    }
    update.End();
    // The columns are fitted to their contents, so this has to wait until the rows are filled and
    // the update has ended.
    FitIdColumnsToRows(Grid_WhereUsed);
    FocusRowOrFirst(Grid_WhereUsed, p.WhereUsedColumn_GUID, focused);
}

// ---- BOM tree --------------------------------------------------------------------------------------

void TVelmoraFrame::BuildBOMTreeView(const std::string& RevisionGUID) {
    TDetailParts& p = DetailParts();
    // Does nothing while another page is active or when this revision's tree is already there.
    // Building can be slow, and the user's expanded rows would have to be restored each time.
    if (p.DItemTabs->ActivePage() != p.TabSheet_BOMTree || RevisionGUID == BOMTreeRevisionGUID) return;
    THostBusyCursor busy;
    TTreeUpdate update(Grid_BOMTree);
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ComPtr<IULB_DItemRevision> revision = Lookup<IULB_DItemRevision>(index.get(), RevisionGUID);
    // A member, unlike the local list in BuildSourceTreeView, so the hierarchy outlives this call.
    // It is cleared before the revision is tested, so an unknown revision ends with an empty tree.
    BOMHierarchy->Clear();
    // Links are followed to parents as well as to children. The top rows can therefore be
    // assemblies that use the revision, with the revision itself further down, which is why its
    // row is searched for at the end.
    if (revision)
        BuildRevisionHierarchy(index.get(), revision.Get(), BOMHierarchy.get(), THierarchyKind::BomItems,
                               THierarchyDirection::Both);
    // Rows are recognised by the GUID column, which holds a BOM item's GUID, or a revision's GUID
    // for a top row.
    TTreeStateStorage state(p.BOMTreeColumn_GUID->Index());
    state.Capture(Grid_BOMTree);
    // The tree opens on the item that has the focus in the BOM list, so changing from that page to
    // this one keeps the user's place.
    const std::string select = FocusedCell(Grid_BomItems, p.BomItemColumn_GUID);
    Grid_BOMTree->Clear();
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    bool selected = false;

    // One row: the node's revision, and the BOM item that leads to it (nil for a root row).
    std::function<void(TdxTreeListNode*, IHierarchyNode*, IULB_BomItem*, const std::string&, int)> fill =
        [&](TdxTreeListNode* Row, IHierarchyNode* Node, IULB_BomItem* BomItem, const std::string& Designators,
            int Quantity) {
            SetRowImage(Row, RowImage);
            ComPtr<IULB_DItemRevision> nodeRevision = DetailsRevisionOf(Node);
            WideString nodeGUID;
            Node->GetGUID(nodeGUID);
            SetCell(Row, BOMTreeColumn_Name, records::Text(nodeRevision.Get(), &IULB_DItemRevision::GetFullItemId));
            SetCell(Row, p.BOMTreeColumn_Description, records::Text(nodeRevision.Get(), &IULB_DItemRevision::GetDescription));
            if (nodeRevision)
                SetCell(Row, p.BOMTreeColumn_Status, std::to_string(manager->GetRevisionStatusImageIndex(nodeRevision.Get())));
            SetCell(Row, BOMTreeColumn_DItemRevGUID, nodeGUID.ToUtf8());
            // A child row is identified by the BOM item that leads to it, because one revision may
            // stand under several parents and its own GUID would not tell those rows apart. A top
            // row has no such item and uses the revision's GUID.
            const std::string rowGUID = BomItem ? GUIDOf(BomItem) : nodeGUID.ToUtf8();
            SetCell(Row, p.BOMTreeColumn_GUID, rowGUID);
            if (BomItem) {
                SetCell(Row, p.BOMTreeColumn_Designator, Designators);
                SetCell(Row, p.BOMTreeColumn_Quantity, std::to_string(Quantity));
            }
            // A subassembly used in two places repeats its BOM items in the tree, so several rows
            // can match. The flag keeps the first match and stops later ones from taking the
            // selection.
            if (!selected && !select.empty() && rowGUID == select) {
                SelectAndFocus(Row);
                selected = true;
            }
            // BOM items of one child share a row; other links are not shown here.
            std::vector<ComPtr<IHierarchyLink>> links;
            // merge holds what the merging needs and links the objects behind it. Position i must
            // mean the same link in both, because FirstLink is a position in merge and is used to
            // index links.
            std::vector<ditems::TBomLink> merge;
            for (int i = 0; i < Node->GetChildLinkCount(); ++i) {
                ComPtr<IHierarchyLink> link;
                Node->GetChildLink(i, link);
                if (!link || link->IsSourceItemLink()) continue;
                WideString childGUID;
                link->GetChildItemGUID(childGUID);
                ComPtr<IPRT_Object> record;
                link->GetRecord(record);
                ComPtr<IULB_BomItem> item = record ? record.As<IULB_BomItem>() : ComPtr<IULB_BomItem>();
                if (!item) continue;
                merge.push_back({childGUID.ToUtf8(), records::Text(item.Get(), &IULB_BomItem::GetDesignator)});
                // Appended together with merge and only after every test has passed. If link 1 of
                // links 0 to 2 is skipped, link 2 sits at position 1 in both vectors; the loop
                // counter i would no longer fit.
                links.push_back(link);
            }
            for (const ditems::TBomTreeChild& child : ditems::MergeBomLinks(merge)) {
                // The first of the merged BOM items stands for the whole row: its GUID identifies
                // the row, while the designators and the quantity come from the merged result.
                IHierarchyLink* link = links[child.FirstLink].Get();
                ComPtr<IHierarchyNode> childNode;
                link->GetChild(childNode);
                if (!childNode) continue;
                ComPtr<IPRT_Object> record;
                link->GetRecord(record);
                // Goes down depth first, so a child's whole branch is finished before the next
                // child is added. The record is known to be a BOM item from the first loop. The
                // temporary pointer returned by As lives until this call returns, so BomItem stays
                // valid throughout the branch.
                fill(Row->AddChild(), childNode.Get(), record.As<IULB_BomItem>().Get(), child.Designators, child.Quantity);
            }
        };

    for (int i = 0; i < BOMHierarchy->Count(); ++i) {
        ComPtr<IHierarchyNode> top;
        BOMHierarchy->GetNode(i, top);
        // A revision without any relation would give a tree of just itself; the grid stays empty
        // instead.
        if (!top || IsLoneRevision(top.Get(), RevisionGUID)) continue;
        // A top row has no BOM item above it, so its designator and quantity cells are left blank
        // and the 0 is not shown.
        fill(Grid_BOMTree->Add(), top.Get(), nullptr, std::string(), 0);
    }
    update.End();
    state.Restore(Grid_BOMTree);
    // Reached with no selection when the BOM list had no focused item, or one without a row here,
    // and the restored state brought none. The first row of the revision itself is then selected.
    if (Grid_BOMTree->SelectedCount() == 0)
        for (TdxTreeListNode* row = Grid_BOMTree->TopNode(); row; row = row->GetNext())
            if (CellText(row, BOMTreeColumn_DItemRevGUID) == RevisionGUID) {
                SelectAndFocus(row);
                break;
            }
    FitIdColumnsToRows(Grid_BOMTree);
    // Remembered last. Set any earlier, a build cut short by an exception would count as finished,
    // and the next call would return without filling the tree.
    BOMTreeRevisionGUID = RevisionGUID;
}

// ---- Source tree -----------------------------------------------------------------------------------

void TVelmoraFrame::BuildSourceTreeView(const std::string& RevisionGUID) {
    TDetailParts& p = DetailParts();
    // Same guard as in BuildBOMTreeView, with its own remembered revision, so that the two trees
    // are rebuilt independently.
    if (p.DItemTabs->ActivePage() != p.TabSheet_SourceTree || RevisionGUID == SourceTreeRevisionGUID) return;
    THostBusyCursor busy;
    TTreeUpdate update(Grid_SourceTree);
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    // Needed only while the rows are filled, since the cells hold their own text; it is released
    // when the method returns.
    THierarchyList hierarchy;
    if (ComPtr<IULB_DItemRevision> revision = Lookup<IULB_DItemRevision>(index.get(), RevisionGUID))
        BuildSourceTree(index.get(), revision.Get(), &hierarchy);
    TTreeStateStorage state(p.SourceTreeColumn_GUID->Index());
    state.Capture(Grid_SourceTree);
    // Unlike the BOM tree, this one takes the selection from its own former focus. It must be read
    // before Clear removes the rows.
    const std::string select = FocusedCell(Grid_SourceTree, p.SourceTreeColumn_GUID);
    Grid_SourceTree->Clear();
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    bool selected = false;

    // Held in a named std::function so that the lambda can call itself for the children. It
    // captures by reference, which is fine because it is used only inside this method.
    std::function<void(TdxTreeListNode*, IHierarchyNode*, const std::string&)> fill =
        [&](TdxTreeListNode* Row, IHierarchyNode* Node, const std::string& LinkGUID) {
            std::vector<std::string> files;
            // A node may have no document list at all; files then stays empty and is passed on
            // that way.
            if (::TPortalList* documents = Node->GetDocuments())
                for (const ComPtr<IULB_DocumentRevision>& document : ItemsOf<IULB_DocumentRevision>(*documents))
                    files.push_back(records::Text(document.Get(), &IULB_DocumentRevision::GetFilename));
            // A node can have several documents but has one file name cell, so one text is derived
            // from all their names. The same text decides the row's image.
            const std::string fileName = ditems::SourceTreeFileName(files);
            SetCell(Row, p.SourceTreeColumn_FileName, fileName);
            SetRowImage(Row, FileImage(fileName));
            ComPtr<IULB_DItemRevision> nodeRevision = DetailsRevisionOf(Node);
            WideString nodeGUID;
            Node->GetGUID(nodeGUID);
            SetCell(Row, SourceTreeColumn_DItemId, records::Text(nodeRevision.Get(), &IULB_DItemRevision::GetFullItemId));
            SetCell(Row, p.SourceTreeColumn_Description, records::Text(nodeRevision.Get(), &IULB_DItemRevision::GetDescription));
            if (nodeRevision)
                SetCell(Row, p.SourceTreeColumn_Status, std::to_string(manager->GetRevisionStatusImageIndex(nodeRevision.Get())));
            SetCell(Row, SourceTreeColumn_DItemRevisionGUID, nodeGUID.ToUtf8());
            // A child row takes the GUID of its link's record and a top row the GUID of its node.
            // The node's GUID also serves for a child whose link gives no GUID, so such a row can
            // still be recognised.
            const std::string rowGUID = LinkGUID.empty() ? nodeGUID.ToUtf8() : LinkGUID;
            SetCell(Row, p.SourceTreeColumn_GUID, rowGUID);
            if (!selected && !select.empty() && rowGUID == select) {
                SelectAndFocus(Row);
                selected = true;
            }
            // Each link gets its own row here, in link order; nothing is merged or filtered by
            // kind as in the BOM tree.
            for (int i = 0; i < Node->GetChildLinkCount(); ++i) {
                ComPtr<IHierarchyLink> link;
                Node->GetChildLink(i, link);
                ComPtr<IHierarchyNode> child;
                // child stays null when link is null, so the single test below covers a missing
                // link and a missing child.
                if (link) link->GetChild(child);
                if (!child) continue;
                WideString linkGUID;
                link->GetRecordGUID(linkGUID);
                fill(Row->AddChild(), child.Get(), linkGUID.ToUtf8());
            }
        };

    for (int i = 0; i < hierarchy.Count(); ++i) {
        ComPtr<IHierarchyNode> top;
        hierarchy.GetNode(i, top);
        if (!top || IsLoneRevision(top.Get(), RevisionGUID)) continue;
        fill(Grid_SourceTree->Add(), top.Get(), std::string());
    }
    update.End();
    state.Restore(Grid_SourceTree);
    // Without a selection from the old state there is no place to return to, so the top rows are
    // opened to show what lies below them.
    if (Grid_SourceTree->SelectedCount() == 0)
        for (int i = 0; i < Grid_SourceTree->Count(); ++i) Grid_SourceTree->Items(i)->Expand(true);
    FitIdColumnsToRows(Grid_SourceTree);
    SourceTreeRevisionGUID = RevisionGUID;
}

// ---- Sourcing --------------------------------------------------------------------------------------

void TVelmoraFrame::LoadSourcing(const std::string& RevisionGUID) {
    TDetailParts& p = DetailParts();
    // The relationship's own GUID is the key, because the same manufacturer item can appear in
    // several relationships.
    const std::string focused = FocusedCell(Grid_SourceRelationships, p.MItemColumn_GUID);
    {
        // The list's focus handler keeps still while the list is refilled.
        TViewUpdate guard(*this);
        TTreeUpdate update(Grid_SourceRelationships);
        Grid_SourceRelationships->Clear();
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ::TPortalList relationships;
        GetRevisionSourceRelationships(index.get(), WideString(RevisionGUID), &relationships);
        for (const ComPtr<IULB_SourceRelationship>& relationship : ItemsOf<IULB_SourceRelationship>(relationships)) {
            TdxTreeListNode* row = Grid_SourceRelationships->Add();
            const std::string status = records::Text(relationship.Get(), &IULB_SourceRelationship::GetRelationshipStatus);
            SetCell(row, p.MItemColumn_GUID, GUIDOf(relationship.Get()));
            // SameText ignores case, so "approved" counts as well. Any other status, an empty one
            // included, shows the not approved image.
            SetRowImage(row, SameText(status, "Approved") ? ApprovedImage : NotApprovedImage);
            SetCell(row, p.MItemColumn_Status, status);
            // A relationship joins a manufacturer item and a vendor item. Each half is looked up
            // on its own, so a row with only one of them is still shown and the other half's cells
            // stay blank.
            if (ComPtr<IULB_SupplierItem> manufacturerItem = Lookup<IULB_SupplierItem>(
                    index.get(), records::Text(relationship.Get(), &IULB_SourceRelationship::GetMItemGUID))) {
                SetCell(row, MItemColumn_MItemGUID, GUIDOf(manufacturerItem.Get()));
                SetCell(row, p.MItemColumn_ManufacturerPartNo,
                        records::Text(manufacturerItem.Get(), &IULB_SupplierItem::GetSupplierPartNo));
                // The supplier is one more step away, from the item to its supplier record. If it
                // is missing, the part number is still shown without a name.
                if (ComPtr<IULB_Supplier> supplier = Lookup<IULB_Supplier>(
                        index.get(), records::Text(manufacturerItem.Get(), &IULB_SupplierItem::GetSupplierGUID)))
                    SetCell(row, MItemColumn_Manufacturer, records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName));
            }
            if (ComPtr<IULB_SupplierItem> vendorItem = Lookup<IULB_SupplierItem>(
                    index.get(), records::Text(relationship.Get(), &IULB_SourceRelationship::GetVItemGUID))) {
                const std::string vendorGUID = GUIDOf(vendorItem.Get());
                SetCell(row, MItemColumn_VItemGUID, vendorGUID);
                SetCell(row, p.MItemColumn_VendorPartNo, records::Text(vendorItem.Get(), &IULB_SupplierItem::GetSupplierPartNo));
                if (ComPtr<IULB_Supplier> supplier =
                        Lookup<IULB_Supplier>(index.get(), records::Text(vendorItem.Get(), &IULB_SupplierItem::GetSupplierGUID)))
                    SetCell(row, MItemColumn_Vendor, records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName));
                // This is the vendor item's own best price for a single piece per product; how
                // many of the part a BOM uses plays no part here.
                SetCell(row, p.MItemColumn_QuotePrice, PriceText(GetSupplierItemBestQuote(vendorGUID)));
            }
        }
        update.End();
        // Still inside the guarded block, so moving the focus here does not set off the focus
        // handler either.
        FocusRowOrFirst(Grid_SourceRelationships, p.MItemColumn_GUID, focused);
    }
    // Because the focus handler was kept still, the two document lists have to be loaded here by
    // hand. Without this call they would go on showing the documents of the previous row.
    LoadSupplierItemDocuments(FocusedCell(Grid_SourceRelationships, p.MItemColumn_GUID));
}

// Fills the manufacturer and vendor document lists for one relationship.
void TVelmoraFrame::LoadSupplierItemDocuments(const std::string& RelationshipGUID) {
    // Both stay empty when the relationship is not found. The lists are refilled all the same,
    // which removes the rows of the relationship shown before.
    std::string manufacturerItemGUID, vendorItemGUID;
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    if (ComPtr<IULB_SourceRelationship> relationship = Lookup<IULB_SourceRelationship>(index.get(), RelationshipGUID)) {
        manufacturerItemGUID = records::Text(relationship.Get(), &IULB_SourceRelationship::GetMItemGUID);
        vendorItemGUID = records::Text(relationship.Get(), &IULB_SourceRelationship::GetVItemGUID);
    }
    // Shared by both lists, which differ only in grid, columns and supplier item. It captures the
    // snapshot by reference, so both are read from the same one.
    const auto fill = [&](TdxTreeList* Tree, TdxTreeListColumn* TitleColumn, TdxTreeListColumn* GuidColumn,
                          const std::string& SupplierItemGUID) {
        // Keeps the focus on a document that is also attached to the newly shown item; otherwise
        // the first row gets it.
        const std::string focused = FocusedCell(Tree, GuidColumn);
        TTreeUpdate update(Tree);
        Tree->Clear();
        ::TPortalList documents;
        GetSupplierItemDocuments(index.get(), WideString(SupplierItemGUID), &documents);
        for (const ComPtr<IULB_DocumentRevision>& document : ItemsOf<IULB_DocumentRevision>(documents)) {
            TdxTreeListNode* row = Tree->Add();
            SetRowImage(row, FileImage(records::Text(document.Get(), &IULB_DocumentRevision::GetFilename)));
            SetCell(row, GuidColumn, GUIDOf(document.Get()));
            SetCell(row, TitleColumn, records::Text(document.Get(), &IULB_DocumentRevision::GetTitle));
        }
        update.End();
        FocusRowOrFirst(Tree, GuidColumn, focused);
    };
    fill(Grid_MItemDocuments, MItemDocumentColumn_Name, MItemDocumentColumn_GUID, manufacturerItemGUID);
    fill(Grid_VItemDocuments, VItemDocumentColumn_Name, VItemDocumentColumn_GUID, vendorItemGUID);
}

// ---- Inventory -------------------------------------------------------------------------------------

void TVelmoraFrame::LoadInventory(const std::string& RevisionGUID) {
    // Lists the stock entries of the revision. Depending on its locations, an entry shows either
    // one present location, or the place it comes from, the place it goes to and the expected
    // date.
    TDetailParts& p = DetailParts();
    const std::string focused = FocusedCell(Grid_Inventory, InventoryColumn_GUID);
    TTreeUpdate update(Grid_Inventory);
    Grid_Inventory->Clear();
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ::TPortalList inventory;
    GetRevisionInventory(index.get(), WideString(RevisionGUID), &inventory);
    for (const ComPtr<IULB_InventoryItem>& item : ItemsOf<IULB_InventoryItem>(inventory)) {
        TdxTreeListNode* row = Grid_Inventory->Add();
        SetRowImage(row, RowImage);
        SetCell(row, InventoryColumn_GUID, GUIDOf(item.Get()));
        int32_t quantity = 0;
        OleCheck(item->GetQuantity(&quantity));
        SetCell(row, p.InventoryColumn_Quantity, std::to_string(quantity));
        SetCell(row, p.InventoryColumn_Note, records::Text(item.Get(), &IULB_InventoryItem::GetNote));
        ComPtr<IULB_Location> now =
            Lookup<IULB_Location>(index.get(), records::Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Now));
        // Without a known present location there is nothing to say about where the entry is or
        // where it goes, so only quantity and note are shown.
        if (!now) continue;
        ComPtr<IULB_Location> next =
            Lookup<IULB_Location>(index.get(), records::Text(item.Get(), &IULB_InventoryItem::GetLocationGUID_Next));
        const std::string nowName = records::Text(now.Get(), &IULB_Location::GetLocationName);
        // No next location, or one equal to the present, means that the entry is not moving. It
        // fills the LocationNow cell and leaves the From, Next and date cells blank.
        if (!next || GUIDOf(next.Get()) == GUIDOf(now.Get())) {
            SetCell(row, InventoryColumn_LocationNow, nowName);
            continue;
        }
        // The entry is on its way: the present location becomes the starting point and goes to the
        // From column, while LocationNow stays blank.
        SetCell(row, InventoryColumn_LocationFrom, nowName);
        SetCell(row, InventoryColumn_LocationNext, records::Text(next.Get(), &IULB_Location::GetLocationName));
        TPortalDateTime expected = 0;
        OleCheck(item->GetExpectedAtNext(&expected));
        // 0 means that no date is set and leaves the cell blank. A real date is stored in UTC and
        // converted for display only.
        if (expected > 0) {
            std::string text;
            UTCToDisplayText(text, expected);
            SetCell(row, p.InventoryColumn_ExpectAtNext, text);
        }
    }
    update.End();
    FocusRowOrFirst(Grid_Inventory, InventoryColumn_GUID, focused);
}

// ---- Figures ---------------------------------------------------------------------------------------

void TVelmoraFrame::GetStockCounts(const std::string& RevisionGUID, int64_t& OnHand, int64_t& Ordered,
                                   int64_t& InTransit) {
    ::TPortalList inventory;
    {
        // The snapshot is needed for the query alone; the list keeps the inventory records for the
        // loop that follows.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        GetRevisionInventory(index.get(), WideString(RevisionGUID), &inventory);
    }
    std::vector<ditems::TStockEntry> entries;
    for (const ComPtr<IULB_InventoryItem>& item : ItemsOf<IULB_InventoryItem>(inventory)) {
        TPortalDateTime expected = 0;
        int32_t quantity = 0;
        OleCheck(item->GetExpectedAtNext(&expected));
        OleCheck(item->GetQuantity(&quantity));
        // Reduced to plain date and quantity pairs, so the counting needs no model objects. The
        // locations are not passed on: whether an entry is on hand, ordered or in transit is
        // decided from these two values and the current time.
        entries.push_back({expected, quantity});
    }
    // The current time is taken in UTC because the expected dates are UTC; a local time would
    // shift the comparison by the zone's offset.
    const ditems::TStockCounts counts = ditems::CountStock(entries, NowUTC());
    OnHand = counts.OnHand;
    Ordered = counts.Ordered;
    InTransit = counts.InTransit;
}

// Copies the quote items into plain records and leaves the choice of the lowest price to
// ditems::LowestQuotePrice. Both GetBestQuote and GetSupplierItemBestQuote end here, so a change
// affects the BOM list as well as the sourcing list.
long double TVelmoraFrame::GetLowestQuotePrice(const ::TPortalList& QuoteItems, long double Multiplier) {
    std::vector<ditems::TQuoteBreak> breaks;
    for (const ComPtr<IULB_QuoteItem>& item : ItemsOf<IULB_QuoteItem>(QuoteItems)) {
        ditems::TQuoteBreak quote;
        // The interface writes a 32-bit integer, so it is read into a local of exactly that type
        // and then assigned to the record's field.
        int32_t minimum = 0;
        OleCheck(item->GetPrice(&quote.Price));
        OleCheck(item->GetMinimumQuantity(&minimum));
        quote.MinimumQuantity = minimum;
        quote.CurrencyCode = records::Text(item.Get(), &IULB_QuoteItem::GetCurrencyCode);
        breaks.push_back(std::move(quote));
    }
    // Quotes may be in different currencies, so the conversion is handed in along with them.
    // Multiplier and the production quantity are passed separately and are not multiplied here.
    return ditems::LowestQuotePrice(breaks, Multiplier, GetProductionQuantity(),
                                    [this](const std::string& Code, long double Amount) { return ConvertPrice(Code, Amount); });
}

// Best quote over all quote items of a revision. Multiplier is the number of pieces the BOM uses,
// as counted by ComputeBomFigures.
long double TVelmoraFrame::GetBestQuote(const std::string& RevisionGUID, long double Multiplier) {
    ::TPortalList items;
    {
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        GetRevisionQuoteItems(index.get(), WideString(RevisionGUID), &items);
    }
    return GetLowestQuotePrice(items, Multiplier);
}

long double TVelmoraFrame::GetSupplierItemBestQuote(const std::string& SupplierItemGUID) {
    ::TPortalList items;
    {
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        GetQuoteItemsOfSupplierItem(index.get(), WideString(SupplierItemGUID), &items);
    }
    // A supplier item is priced by itself and not as part of a BOM, so the multiplier is 1.
    return GetLowestQuotePrice(items, 1);
}

// Calls RequestLiveQuotes for the vendor items behind a revision. FillBomItemRow does this for
// each child it finds, so every reload of the BOM list makes these calls again.
void TVelmoraFrame::RequestRevisionLiveQuotes(const std::string& RevisionGUID) {
    ::TPortalList relationships;
    {
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        GetRevisionSourceRelationships(index.get(), WideString(RevisionGUID), &relationships);
    }
    for (const ComPtr<IULB_SourceRelationship>& relationship : ItemsOf<IULB_SourceRelationship>(relationships)) {
        const std::string vendorItem = records::Text(relationship.Get(), &IULB_SourceRelationship::GetVItemGUID);
        // A relationship may have a manufacturer item but no vendor item, and then there is nobody
        // to ask for a quote. Vendor items are not checked for repeats, so one shared by two
        // relationships is requested twice.
        if (!vendorItem.empty()) RequestLiveQuotes(vendorItem);
    }
}

}  // namespace velmora
