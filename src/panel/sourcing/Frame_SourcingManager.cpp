// The views of the "Sourcing" tab: the supplier and supplier-item lists, the details pages of the
// focused supplier item (documents with a preview, pricing, the supplier's page, usage), the
// navigation from the other tabs and the layout.
#include "src/panel/sourcing/Frame_SourcingManager.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_Currency.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPSplit.h"
#include "rtl/xp/XPTabs.h"
#include "src/import/RT_SupplierManager.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/TreeListScopes.h"

namespace velmora {

using records::GUIDOf;
using records::ItemsOf;

const TClassInfo TSourcingManagerFrame::Class =
    ClassInfoOf<TSourcingManagerFrame>("TSourcingManagerFrame", &TAbstractManagerFrame::Class);

namespace {

// Link kinds that NavigateTo turns into a details page. Any other kind leaves the active page as
// it is.
constexpr uint8_t LinkUsage = 13;
constexpr uint8_t LinkDocuments = 14;


std::string IntText(int32_t Value) { return std::to_string(Value); }

}  // namespace

TSourcingManagerFrame::TSourcingManagerFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

TSourcingManagerFrame::~TSourcingManagerFrame() {
    // The last supplier page goes with the panel.
    if (!FSupplierInfoFile.empty()) DeleteFile(FSupplierInfoFile);
}

// A form that gives its controls the host's font gives them its colour too, dark like the pages'
// band the headers stand on: they take the text colour of the pages' active tab again.
void TSourcingManagerFrame::SetParent(TWinControl* Parent) {
    // The base call comes first, because it is what can give the labels the host's font and
    // colour; the colour set afterwards has to win.
    TAbstractManagerFrame::SetParent(Parent);
    ColourPageHeaders();
}

void TSourcingManagerFrame::ColourPageHeaders() {
    // SetParent can run before AfterConstruction has found the page control. Nothing is coloured
    // then, and AfterConstruction makes the call itself once the labels are known.
    if (!PageControl_Details) return;
    for (TControl* label : PageHeaderLabels) label->Font().SetColor(PageControl_Details->Colors().ActiveTextColor());
}

// Binds the fields to the form's components, then prepares the trees and attaches the handlers,
// and creates the preview last. The load methods use these pointers without testing them, so no
// data may be loaded before this has run.
void TSourcingManagerFrame::AfterConstruction() {
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Suppliers = NeedComponent<TdxTreeList>(root, "Grid_Suppliers");
    Grid_SupplierItems = NeedComponent<TdxTreeList>(root, "Grid_SupplierItems");
    Grid_DocumentRevisions = NeedComponent<TdxTreeList>(root, "Grid_DocumentRevisions");
    Grid_Pricing = NeedComponent<TdxTreeList>(root, "Grid_Pricing");
    Grid_UsageDItemRevisions = NeedComponent<TdxTreeList>(root, "Grid_UsageDItemRevisions");
    SectionsPanel = NeedComponent<TXPCollapseSectionsPanel>(root, "SectionsPanel");
    PageControl_Details = NeedComponent<TXPPageControl>(root, "PageControl_Details");
    TabSheet_DocumentRevisions = NeedComponent<TXPTabSheet>(root, "TabSheet_DocumentRevisions");
    TabSheet_Pricing = NeedComponent<TXPTabSheet>(root, "TabSheet_Pricing");
    TabSheet_SupplierInfo = NeedComponent<TXPTabSheet>(root, "TabSheet_SupplierInfo");
    TabSheet_UsageDItemRev = NeedComponent<TXPTabSheet>(root, "TabSheet_UsageDItemRev");
    WebBrowser_SupplierInfo = NeedComponent<TxpWebBrowser>(root, "WebBrowser_SupplierInfo");
    Label_SupplierItemDescription = NeedComponent<TControl>(root, "Label_SupplierItemDescription");
    Label_SupplierItemPartNumber = NeedComponent<TControl>(root, "Label_SupplierItemPartNumber");
    Panel_DocPreviewInner = NeedComponent<TWinControl>(root, "Panel_DocPreviewInner");
    for (const char* name : {"Label_SupportingDocuments", "Label_DocPreview", "Label_Pricing", "Label_UsageDItemRev"})
        PageHeaderLabels.push_back(NeedComponent<TControl>(root, name));
    ColourPageHeaders();

    // Every grid has a GUID column that identifies its rows. Selection is read back from these
    // cells and focus is restored through them, so a row filled without its GUID cannot be
    // selected, refreshed or used as a command target.
    SupplierColumn_Name = NeedColumn(root, Grid_Suppliers, "SupplierColumn_Name");
    SupplierColumn_GUID = NeedColumn(root, Grid_Suppliers, "SupplierColumn_GUID");
    SupplierItemColumn_PartNo = NeedColumn(root, Grid_SupplierItems, "SupplierItemColumn_PartNo");
    SupplierItemColumn_Description = NeedColumn(root, Grid_SupplierItems, "SupplierItemColumn_Description");
    SupplierItemColumn_RoHS = NeedColumn(root, Grid_SupplierItems, "SupplierItemColumn_RoHS");
    SupplierItemColumn_ItemKind = NeedColumn(root, Grid_SupplierItems, "SupplierItemColumn_ItemKind");
    SupplierItemColumn_ProcurementKind = NeedColumn(root, Grid_SupplierItems, "SupplierItemColumn_ProcurementKind");
    SupplierItemColumn_UnitsPerItem = NeedColumn(root, Grid_SupplierItems, "SupplierItemColumn_UnitsPerItem");
    SupplierItemColumn_SupplierItemGUID = NeedColumn(root, Grid_SupplierItems, "SupplierItemColumn_SupplierItemGUID");
    RevisionColumn_Title = NeedColumn(root, Grid_DocumentRevisions, "RevisionColumn_Title");
    RevisionColumn_GUID = NeedColumn(root, Grid_DocumentRevisions, "RevisionColumn_GUID");
    PricingColumn_ExpiryDate = NeedColumn(root, Grid_Pricing, "PricingColumn_ExpiryDate");
    PricingColumn_Live = NeedColumn(root, Grid_Pricing, "PricingColumn_Live");
    PricingColumn_MinimumQuantity = NeedColumn(root, Grid_Pricing, "PricingColumn_MinimumQuantity");
    PricingColumn_LeadTime = NeedColumn(root, Grid_Pricing, "PricingColumn_LeadTime");
    PricingColumn_Price = NeedColumn(root, Grid_Pricing, "PricingColumn_Price");
    PricingColumn_GUID = NeedColumn(root, Grid_Pricing, "PricingColumn_GUID");
    UsageDItemRevColumn_Status = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_Status");
    UsageDItemRevColumn_RevisionID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_RevisionID");
    UsageDItemRevColumn_Description = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_Description");
    UsageDItemRevColumn_Date = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_Date");
    UsageDItemRevColumn_Category = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_Category");
    UsageDItemRevColumn_GUID = NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_GUID");
    UsageDItemRevColumn_SourceRelationshipGUID =
        NeedColumn(root, Grid_UsageDItemRevisions, "UsageDItemRevColumn_SourceRelationshipGUID");

    // The pricing grid draws its own Live cells; installed before the frame's handlers so that
    // SetupTree keeps it.
    Grid_Pricing->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& Info) {
        PricingCustomDrawCell(Grid_Pricing, Info);
    };
    TCustomImageList* images = GetMainImageList();
    SetupTree(Grid_Suppliers, NeedComponent<TXPExtPanel>(root, "Border_Suppliers"));
    SetupTree(Grid_SupplierItems, NeedComponent<TXPExtPanel>(root, "Border_SupplierItems"));
    SetupTree(Grid_DocumentRevisions, NeedComponent<TXPExtPanel>(root, "Border_DocumentRevisions"));
    SetupTree(Grid_Pricing, NeedComponent<TXPExtPanel>(root, "Border_Pricing"));
    SetupTree(Grid_UsageDItemRevisions, nullptr);
    for (TdxTreeList* tree : {Grid_Suppliers, Grid_SupplierItems, Grid_DocumentRevisions, Grid_Pricing,
                              Grid_UsageDItemRevisions})
        tree->SetImages(images);
    // Focus changes are ignored while FUpdating is not 0, as during a fill, when clearing and
    // adding rows move the focus about. The fills call the same methods themselves once the rows
    // are in place, so the dependent views load once and not for every intermediate row.
    Grid_Suppliers->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (FUpdating == 0) SuppliersChangeNode();
    };
    Grid_SupplierItems->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (FUpdating == 0) SupplierItemsChangeNode();
    };
    Grid_DocumentRevisions->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (FUpdating == 0) DocumentRevisionsChangeNode();
    };

    // The preview is owned by this frame but shown inside the panel, so the owner and the parent
    // differ.
    FPreview = Create<TPreviewFrame>(this);
    FPreview->SetParent(Panel_DocPreviewInner);
    FPreview->SetAlign(alClient);
}

// ---- Operations of the tab ----

void TSourcingManagerFrame::SetWorkspace(IULB_Workspace* Workspace) {
    // Without a workspace the views are emptied and the stored GUID goes too, so that later calls
    // do not filter by the old workspace.
    if (!Workspace) {
        FWorkspaceGUID.clear();
        ClearAll();
        return;
    }
    // Set before the load, because LoadSupplierItems and LoadUsage filter by this GUID.
    FWorkspaceGUID = GUIDOf(Workspace);
    LoadSuppliers({}, false);
}

// With no GUID given, the fills look for the supplier, supplier item and document revision that
// had the focus, so a refresh keeps the user's place where those rows still exist. The focus in
// the pricing grid is not carried over.
void TSourcingManagerFrame::RefreshView() { LoadSuppliers({}, false); }

// The new currency is not used here; the prices are converted again by ConvertPrice during the
// refill.
void TSourcingManagerFrame::SetCurrency(const std::string&) { PricesChanged({}); }

void TSourcingManagerFrame::SetProductionQuantity(int) { PricesChanged({}); }

// Refills the pricing grid alone, for the selected item; the other views show no prices. The
// argument is ignored, and without a selected item nothing happens.
void TSourcingManagerFrame::PricesChanged(const std::string&) {
    ComPtr<IULB_SupplierItem> item;
    GetSelectedSupplierItem(item);
    if (item) LoadPricing(GUIDOf(item.Get()));
}

void TSourcingManagerFrame::LoadLayout(IOptionsReader* Reader) {
    LoadSectionHeights(Reader, SectionsPanel);
    for (TdxTreeListColumn* column : {SupplierItemColumn_PartNo, UsageDItemRevColumn_RevisionID})
        KeepIdColumnWhole(column);
    // The pricing grid is not in this list. SaveLayout writes the same four grids, and the two
    // lists have to stay in step.
    for (TdxTreeList* tree : {Grid_Suppliers, Grid_SupplierItems, Grid_DocumentRevisions, Grid_UsageDItemRevisions})
        LoadColumnWidths(Reader, tree);
}

void TSourcingManagerFrame::SaveLayout(IOptionsWriter* Writer) {
    SaveSectionHeights(Writer, SectionsPanel);
    for (TdxTreeList* tree : {Grid_Suppliers, Grid_SupplierItems, Grid_DocumentRevisions, Grid_UsageDItemRevisions})
        SaveColumnWidths(Writer, tree);
}

// Supplies the commands for a grid and the objects they act on. The targets are positional: the
// context object comes first (the global target, the workspace or the supplier item) and the
// selected row's record second. Add is called for the second one even when nothing is selected, so
// the order of calls does not depend on the selection. For any other tree both outputs are left
// alone.
void TSourcingManagerFrame::GetCommandContext(TdxTreeList* Tree, velmora::TCommandSet& Commands,
                                              IInterfaceList* Targets) {
    if (!Targets) return;
    if (Tree == Grid_Suppliers) {
        Commands = SupplierCommands;
        AddGlobalTarget(Targets);
        ComPtr<IULB_Supplier> supplier;
        GetSelectedSupplier(supplier);
        Targets->Add(supplier.Get());
    } else if (Tree == Grid_SupplierItems) {
        Commands = SupplierItemCommands;
        ComPtr<IULB_Workspace> workspace;
        LifeCycleManagerInstance()->GetWorkspace(WideString(FWorkspaceGUID), workspace);
        Targets->Add(workspace.Get());
        ComPtr<IULB_SupplierItem> item;
        GetSelectedSupplierItem(item);
        Targets->Add(item.Get());
    } else if (Tree == Grid_Pricing) {
        Commands = QuoteCommands;
        ComPtr<IULB_SupplierItem> item;
        GetSelectedSupplierItem(item);
        // A quote belongs to a supplier item, so the item takes the first place here, where the
        // item grid puts the workspace.
        Targets->Add(item.Get());
        ComPtr<IULB_Quote> quote;
        GetSelectedQuote(quote);
        Targets->Add(quote.Get());
    }
}

// Follows a link to a supplier item. The item is looked up by GUID and its supplier through the
// item, then the supplier list is filled with both selected, and the link kind may bring a details
// page to the front.
void TSourcingManagerFrame::NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) {
    if (!Workspace) {
        FWorkspaceGUID.clear();
        ClearAll();
        return;
    }
    FWorkspaceGUID = GUIDOf(Workspace);
    // One index serves both lookups, so the item and its supplier come from the same state of the
    // data.
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ComPtr<IULB_SupplierItem> item = Lookup<IULB_SupplierItem>(index.get(), GUID);
    ComPtr<IULB_Supplier> supplier =
        item ? Lookup<IULB_Supplier>(index.get(), records::Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID)) : nullptr;
    // A link whose item or supplier is not in the index still switches to the workspace, and the
    // supplier list falls back to its previous focus.
    if (!item || !supplier) {
        LoadSuppliers({}, false);
        return;
    }
    // One fill of each view: the supplier's items come with the linked item focused, so its
    // details (and the requests they send) load once.
    LoadSuppliersSelecting(GUIDOf(supplier.Get()), GUID, false);
    if (LinkKind == LinkUsage) PageControl_Details->SetActivePage(TabSheet_UsageDItemRev);
    if (LinkKind == LinkDocuments) PageControl_Details->SetActivePage(TabSheet_DocumentRevisions);
}

void TSourcingManagerFrame::GetLinkHint(const std::string& GUID, uint8_t, std::string& Hint) {
    // Cleared first, so a GUID that is not a known supplier item gives an empty hint and not the
    // caller's old text.
    Hint.clear();
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    if (ComPtr<IULB_SupplierItem> item = Lookup<IULB_SupplierItem>(index.get(), GUID))
        Hint = "Click to view supplier item " + records::Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo) +
               " in Sourcing tab";
}

// ---- Selection ----

void TSourcingManagerFrame::GetSelectedSupplier(ComPtr<IULB_Supplier>& Supplier) {
    Supplier = nullptr;
    // The row holds a GUID, not the record, so the record is fetched again on each call. The
    // result is null when no row is focused or when the manager no longer has the supplier.
    const std::string guid = CellText(Grid_Suppliers->FocusedNode(), SupplierColumn_GUID);
    if (!guid.empty()) LifeCycleManagerInstance()->GetSupplier(WideString(guid), Supplier);
}

void TSourcingManagerFrame::GetSelectedSupplierItem(ComPtr<IULB_SupplierItem>& SupplierItem) {
    SupplierItem = nullptr;
    const std::string guid = CellText(Grid_SupplierItems->FocusedNode(), SupplierItemColumn_SupplierItemGUID);
    if (!guid.empty()) LifeCycleManagerInstance()->GetSupplierItem(WideString(guid), SupplierItem);
}

void TSourcingManagerFrame::GetSelectedQuote(ComPtr<IULB_Quote>& Quote) {
    Quote = nullptr;
    TdxTreeListNode* row = Grid_Pricing->FocusedNode();
    // The grid has two levels: quotes, and their price breaks as children. A focused break stands
    // for its quote, so one step up is enough. Without it the GUID cell would give the price
    // break's own GUID, which is not that of a quote.
    if (row && row->Parent()) row = row->Parent();
    const std::string guid = CellText(row, PricingColumn_GUID);
    if (!guid.empty()) LifeCycleManagerInstance()->GetQuote(WideString(guid), Quote);
}

// ---- Suppliers and their items ----

void TSourcingManagerFrame::LoadSuppliers(const std::string& SelectGUID, bool EnsureVisible) {
    LoadSuppliersSelecting(SelectGUID, {}, EnsureVisible);
}

// The start of the fill chain: suppliers, then the focused supplier's items, then that item's
// details. SelectItemGUID is handed down to the item list, and an empty GUID means keeping the
// current focus at that level.
void TSourcingManagerFrame::LoadSuppliersSelecting(const std::string& SelectGUID, const std::string& SelectItemGUID,
                                                   bool EnsureVisible) {
    // Read before Clear, which removes the focused row. The string is a copy, so it survives the
    // refill.
    const std::string select =
        SelectGUID.empty() ? CellText(Grid_Suppliers->FocusedNode(), SupplierColumn_GUID) : SelectGUID;
    {
        // Declared before the tree update, so it is destroyed after it: changes of focus stay
        // quiet until the tree has finished updating.
        TViewUpdate quiet(*this);
        TTreeUpdate update(Grid_Suppliers);
        Grid_Suppliers->Clear();
        ::TPortalList suppliers;
        {
            // The inner block lets go of the index as soon as the list is filled, as the rows
            // below are made from the list alone.
            const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            GetSuppliers(index.get(), &suppliers);
        }
        for (const ComPtr<IULB_Supplier>& supplier : ItemsOf<IULB_Supplier>(suppliers)) {
            TdxTreeListNode* row = Grid_Suppliers->Add();
            SetCell(row, SupplierColumn_Name, records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName));
            SetCell(row, SupplierColumn_GUID, GUIDOf(supplier.Get()));
            SetRowImage(row, -1);
        }
        // Ended by hand so that the focus is set on a tree that is no longer being updated, yet
        // still inside the quiet scope.
        update.End();
        FocusRowOrFirst(Grid_Suppliers, SupplierColumn_GUID, select);
    }
    // Called outside the quiet scope and in every case, even when the focus lands on the same
    // supplier, because the item list may have changed too.
    SuppliersChangeNode(SelectItemGUID);
    // The test for a focused row covers an empty supplier list.
    if (EnsureVisible && Grid_Suppliers->FocusedNode()) Grid_Suppliers->MakeNodeVisible(Grid_Suppliers->FocusedNode());
}

// Shows the items of the focused supplier. Both the grid's focus handler, which passes no item,
// and LoadSuppliersSelecting end up here.
void TSourcingManagerFrame::SuppliersChangeNode(const std::string& SelectItemGUID) {
    const std::string guid = CellText(Grid_Suppliers->FocusedNode(), SupplierColumn_GUID);
    ComPtr<IULB_Supplier> supplier;
    if (!guid.empty()) LifeCycleManagerInstance()->GetSupplier(WideString(guid), supplier);
    SetBandCaption(Grid_SupplierItems,
                   supplier ? "Supplier Items From [" + records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName) + "]"
                            : std::string("Supplier Items"));
    if (guid.empty()) {
        Grid_SupplierItems->Clear();
        // Called after the clear so that the details pages, their captions and the labels are
        // reset too, instead of still showing an item of the previous supplier.
        SupplierItemsChangeNode();
        return;
    }
    LoadSupplierItems(guid, SelectItemGUID);
}

void TSourcingManagerFrame::LoadSupplierItems(const std::string& SupplierGUID, const std::string& SelectGUID) {
    // After a change of supplier the remembered GUID belongs to the previous supplier's item and
    // matches no new row. After a refresh of the same supplier it finds the row again.
    const std::string select =
        SelectGUID.empty() ? CellText(Grid_SupplierItems->FocusedNode(), SupplierItemColumn_SupplierItemGUID)
                           : SelectGUID;
    {
        TViewUpdate quiet(*this);
        TTreeUpdate update(Grid_SupplierItems);
        Grid_SupplierItems->Clear();
        ::TPortalList items;
        {
            const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            // The list is limited to the supplier and to the current workspace, so FWorkspaceGUID
            // must be set by then.
            GetSupplierItemsOfSupplier(index.get(), WideString(SupplierGUID), WideString(FWorkspaceGUID), &items);
        }
        for (const ComPtr<IULB_SupplierItem>& item : ItemsOf<IULB_SupplierItem>(items)) {
            TdxTreeListNode* row = Grid_SupplierItems->Add();
            TPortalBoolean rohs = 0;
            int32_t units = 0;
            item->GetROHS(&rohs);
            item->GetUnitsPerItem(&units);
            SetCell(row, SupplierItemColumn_PartNo, records::Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo));
            SetCell(row, SupplierItemColumn_Description, records::Text(item.Get(), &IULB_SupplierItem::GetDescription));
            SetCell(row, SupplierItemColumn_RoHS, rohs ? "True" : "False");
            SetCell(row, SupplierItemColumn_ProcurementKind, records::Text(item.Get(), &IULB_SupplierItem::GetProcurementKind));
            SetCell(row, SupplierItemColumn_ItemKind, records::Text(item.Get(), &IULB_SupplierItem::GetItemKind));
            SetCell(row, SupplierItemColumn_UnitsPerItem, IntText(units));
            SetCell(row, SupplierItemColumn_SupplierItemGUID, GUIDOf(item.Get()));
            SetRowImage(row, MainImage::SupplierItem);
        }
        update.End();
        FocusRowOrFirst(Grid_SupplierItems, SupplierItemColumn_SupplierItemGUID, select);
    }
    // The one call that loads the details for this fill, made after the quiet scope has ended.
    // Calling it again would also send the supplier requests again.
    SupplierItemsChangeNode();
}

// Brings all the details pages in line with the focused item. This is not a mere repaint:
// LoadPricing and RequestSupplierInfo send requests, so it should run once for each real change of
// selection.
void TSourcingManagerFrame::SupplierItemsChangeNode() {
    const std::string guid = CellText(Grid_SupplierItems->FocusedNode(), SupplierItemColumn_SupplierItemGUID);
    ComPtr<IULB_SupplierItem> item;
    if (!guid.empty()) LifeCycleManagerInstance()->GetSupplierItem(WideString(guid), item);
    const std::string partNo = item ? records::Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo) : std::string();
    SetBandCaption(Grid_DocumentRevisions, item ? "Document Revisions For [" + partNo + "]" : "Document Revisions");
    SetBandCaption(Grid_Pricing, item ? "Price Quotes For [" + partNo + "]" : "Price Quotes");
    // The test is on the row's GUID and not on the record. If the manager no longer finds the
    // item, the captions fall back to their plain form while the pages are still filled by GUID.
    if (guid.empty()) {
        Grid_DocumentRevisions->Clear();
        Grid_Pricing->Clear();
        Grid_UsageDItemRevisions->Clear();
        ClearSupplierInfo();
    } else {
        LoadDocumentRevisions(guid);
        LoadPricing(guid);
        RequestSupplierInfo(guid);
        LoadUsage(guid);
    }
    Label_SupplierItemPartNumber->SetCaption(item ? partNo : std::string("Part Number"));
    Label_SupplierItemDescription->SetCaption(item ? records::Text(item.Get(), &IULB_SupplierItem::GetDescription)
                                                   : std::string("Description"));
}

// ---- Details ----

void TSourcingManagerFrame::LoadDocumentRevisions(const std::string& SupplierItemGUID) {
    // Taken before the clear, so that a refresh keeps the same document in the preview. For
    // another supplier item the GUID usually matches nothing.
    const std::string focused = CellText(Grid_DocumentRevisions->FocusedNode(), RevisionColumn_GUID);
    {
        TViewUpdate quiet(*this);
        TTreeUpdate update(Grid_DocumentRevisions);
        Grid_DocumentRevisions->Clear();
        // Held for the whole fill, since the links and the revisions they point to are looked up
        // in the same index.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        ::TPortalList links;
        GetSupplierItemDocumentLinks(index.get(), WideString(SupplierItemGUID), &links);
        for (const ComPtr<IULB_SupplierItemDocument>& link : ItemsOf<IULB_SupplierItemDocument>(links)) {
            ComPtr<IULB_DocumentRevision> revision = Lookup<IULB_DocumentRevision>(
                index.get(), records::Text(link.Get(), &IULB_SupplierItemDocument::GetDocumentRevisionGUID));
            // A link whose revision is not in the index gets no row, as there would be no title to
            // show and nothing to preview.
            if (!revision) continue;
            TdxTreeListNode* row = Grid_DocumentRevisions->Add();
            SetCell(row, RevisionColumn_GUID, GUIDOf(revision.Get()));
            SetCell(row, RevisionColumn_Title, records::Text(revision.Get(), &IULB_DocumentRevision::GetTitle));
            SetRowImage(row, GetDocumentKindImageIndex(records::Text(revision.Get(), &IULB_DocumentRevision::GetFilename)));
        }
        update.End();
        FocusRowOrFirst(Grid_DocumentRevisions, RevisionColumn_GUID, focused);
    }
    // Updates the preview once, for the row that ended up with the focus; the handler was silent
    // during the fill.
    DocumentRevisionsChangeNode();
}

void TSourcingManagerFrame::DocumentRevisionsChangeNode() {
    const std::string guid = CellText(Grid_DocumentRevisions->FocusedNode(), RevisionColumn_GUID);
    if (guid.empty()) return;
    ComPtr<IULB_DocumentRevision> revision;
    LifeCycleManagerInstance()->GetDocumentRevision(WideString(guid), revision);
    // The preview is given the GUID, and only after the manager has found the revision.
    if (revision) FPreview->ShowRevision(guid);
}

// Fills a tree of two levels: one row for each quote with its expiry and Live flag, and under it
// one row for each price break with quantity, lead time and price.
void TSourcingManagerFrame::LoadPricing(const std::string& SupplierItemGUID) {
    // The exchange rates are read once for the whole fill.
    TExchangeRateHold rates;
    // No quiet scope is needed, because AfterConstruction sets no OnChangeNode handler on this
    // grid.
    TTreeUpdate update(Grid_Pricing);
    Grid_Pricing->Clear();
    // The request goes out first, but the rows below come from the index as it stands now and do
    // not wait for an answer.
    RequestLiveQuotes(SupplierItemGUID);
    TPortalStringList quotes;
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    GetSupplierItemQuotes(index.get(), WideString(SupplierItemGUID), &quotes);
    for (int i = 0; i < quotes.Count(); ++i) {
        ComPtr<IPortalObject> object;
        quotes.GetItem(i, object);
        // The list holds general portal objects, so each one is asked for the quote interface, and
        // entries without it are skipped.
        ComPtr<IULB_Quote> quote = object ? object.As<IULB_Quote>() : ComPtr<IULB_Quote>();
        if (!quote) continue;
        TdxTreeListNode* row = Grid_Pricing->Add();
        TPortalDateTime expiry = 0;
        TPortalBoolean live = 0;
        quote->GetExpiryDate(&expiry);
        quote->GetLive(&live);
        // Local time, as the quote dialog edits it.
        std::string expiryText;
        UTCToDisplayText(expiryText, expiry);
        SetCell(row, PricingColumn_ExpiryDate, expiryText);
        SetCell(row, PricingColumn_Live, live ? "True" : "False");
        const std::string quoteGUID = GUIDOf(quote.Get());
        // The same column holds the quote's GUID here and the price break's GUID in the child
        // rows. GetSelectedQuote relies on this split when it climbs from a child to its parent.
        SetCell(row, PricingColumn_GUID, quoteGUID);
        ::TPortalList items;
        GetQuoteItemsOfQuote(index.get(), WideString(quoteGUID), &items);
        for (const ComPtr<IULB_QuoteItem>& item : ItemsOf<IULB_QuoteItem>(items)) {
            TdxTreeListNode* child = row->AddChild();
            int32_t minimum = 0, lead = 0;
            double price = 0;
            item->GetMinimumQuantity(&minimum);
            item->GetLeadTime(&lead);
            item->GetPrice(&price);
            SetCell(child, PricingColumn_MinimumQuantity, IntText(minimum));
            SetCell(child, PricingColumn_LeadTime, IntText(lead));
            std::string priceText;
            // Each price is converted from its own break's currency, so breaks of one quote may be
            // stored in different currencies. The cell holds the converted text, not the stored
            // price, and is not fit for saving back.
            MoneyToText(priceText, ConvertPrice(records::Text(item.Get(), &IULB_QuoteItem::GetCurrencyCode), price));
            SetCell(child, PricingColumn_Price, priceText);
            SetCell(child, PricingColumn_GUID, GUIDOf(item.Get()));
        }
    }
    // The quantities and prices are in the child rows, which a collapsed tree would hide.
    Grid_Pricing->FullExpand();
}

void TSourcingManagerFrame::PricingCustomDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info) {
    // The common drawing goes first because it may change Info.Color; the fill below then uses the
    // colour of the row as drawn.
    TreeCustomDrawCell(Tree, Info);
    // Only quote rows show the Live check mark.
    if (Info.Column == PricingColumn_Live && Info.Node && Info.Node->Level() > 0) {
        // A price break has no Live flag of its own, so its cell is painted over with the plain
        // background, and Done tells the tree that the cell is finished. The brush is a GDI object
        // made for every such cell, so it must be deleted here or the process would run out of
        // handles.
        HBRUSH brush = CreateSolidBrush(ColorToRGB(Info.Color));
        FillRect(Info.Canvas->Handle(), &Info.Rect, brush);
        DeleteObject(brush);
        Info.Done = true;
    }
}

void TSourcingManagerFrame::LoadUsage(const std::string& SupplierItemGUID) {
    Grid_UsageDItemRevisions->Clear();
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ::TPortalList asVendor, asManufacturer;
    GetSupplierItemSourceRelationships(index.get(), WideString(SupplierItemGUID), &asVendor, &asManufacturer);
    for (const ComPtr<IULB_SourceRelationship>& relationship : ItemsOf<IULB_SourceRelationship>(asVendor)) {
        // Relationships of other workspaces are left out, although the query returns them for the
        // same supplier item.
        if (records::Text(relationship.Get(), &IULB_SourceRelationship::GetOwnerWorkspaceGUID) != FWorkspaceGUID) continue;
        const std::string revisionGUID = records::Text(relationship.Get(), &IULB_SourceRelationship::GetDItemRevisionGUID);
        ComPtr<IULB_DItemRevision> revision = Lookup<IULB_DItemRevision>(index.get(), revisionGUID);
        // Without its design item revision a relationship would give a row with nothing but a
        // status, so it is skipped.
        if (!revision) continue;
        TdxTreeListNode* row = Grid_UsageDItemRevisions->Add();
        SetCell(row, UsageDItemRevColumn_Status, records::Text(relationship.Get(), &IULB_SourceRelationship::GetRelationshipStatus));
        SetCell(row, UsageDItemRevColumn_RevisionID, records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
        SetCell(row, UsageDItemRevColumn_Description, records::Text(revision.Get(), &IULB_DItemRevision::GetDescription));
        SetCell(row, UsageDItemRevColumn_Date,
                DateTimeToDisplayText(GetRevisionLastModified(index.get(), WideString(revisionGUID))));
        // A missing category just leaves the cell blank; the row itself stays.
        if (ComPtr<IULB_Category> category =
                Lookup<IULB_Category>(index.get(), records::Text(revision.Get(), &IULB_DItemRevision::GetCategoryGUID)))
            SetCell(row, UsageDItemRevColumn_Category, records::Text(category.Get(), &IULB_Category::GetCategoryName));
        SetCell(row, UsageDItemRevColumn_GUID, revisionGUID);
        // The row carries two GUIDs: that of the revision, and that of the relationship linking it
        // to the supplier item. The same revision can appear in several rows, and then this one
        // tells them apart.
        SetCell(row, UsageDItemRevColumn_SourceRelationshipGUID, GUIDOf(relationship.Get()));
    }
}

// ---- The supplier's page ----

void TSourcingManagerFrame::ClearSupplierInfo() {
    if (!FSupplierInfoFile.empty()) {
        DeleteFile(FSupplierInfoFile);
        // The name is emptied along with the file, so that neither the destructor nor the next
        // page deletes a file by this name again.
        FSupplierInfoFile.clear();
    }
    try {
        // Showing a blank page is a courtesy, so a browser that fails here must not stop the
        // change of selection that led to this call.
        WebBrowser_SupplierInfo->Navigate(u"about:blank");
    } catch (const std::exception&) {
    }
}

// Asks the supplier's service for the page of an item. The old page is cleared first, so every
// early return below leaves the tab blank rather than showing the previous item. The answer is not
// handled here: it comes back as a window message to Handle(), which Dispatch passes to
// SupplierInfoReceived.
void TSourcingManagerFrame::RequestSupplierInfo(const std::string& SupplierItemGUID) {
    ClearSupplierInfo();
    ComPtr<IULB_Supplier> supplier;
    GetSelectedSupplier(supplier);
    if (!supplier) return;
    ComPtr<ISupplierManager> manager = GetSupplierManager();
    if (!manager) return;
    ComPtr<ISupplier> host;
    // The supplier is matched by its name, so a renamed supplier record may no longer find its
    // service.
    if (FAILED(manager->GetSupplier(WideString(records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName)).c_bstr(),
                                    host.Put())) ||
        !host)
        return;
    bool available = false;
    if (FAILED(host->IsAvailable(&available)) || !available) return;
    ComPtr<IULB_SupplierItem> item;
    LifeCycleManagerInstance()->GetSupplierItem(WideString(SupplierItemGUID), item);
    if (!item) return;
    host->RequestQuotes(WideString(records::Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo)).c_bstr(),
                        SupplierRequestOptions, Handle());
}

// Shows a page that has arrived. The reply must offer both interfaces: one tells which part it
// answers for, the other holds the text.
void TSourcingManagerFrame::SupplierInfoReceived(IUnknown* Reply) {
    ComPtr<ISupplierQuoteReply> reply = ComPtr<IUnknown>(Reply).As<ISupplierQuoteReply>();
    ComPtr<ISupplierInfoPage> page = ComPtr<IUnknown>(Reply).As<ISupplierInfoPage>();
    if (!reply || !page) return;
    // A reply for an item the user has left is not this item's page.
    ComPtr<IULB_SupplierItem> item;
    // The selection may have moved on since the request was sent, so the reply's part number has
    // to equal that of the item selected now. A request for part A that is answered while B is
    // focused is dropped.
    GetSelectedSupplierItem(item);
    WideString partNo;
    if (!item || FAILED(reply->GetPartNumber(partNo.Put())) ||
        partNo.ToUtf8() != records::Text(item.Get(), &IULB_SupplierItem::GetSupplierPartNo))
        return;
    WideString html;
    if (FAILED(page->GetPageText(html.Put()))) return;
    // The page's file is a temporary copy of its own, named for the browser by its extension;
    // the reserved empty name goes at once.
    const std::string reserved = GetTemporaryFileName();
    if (reserved.empty()) return;
    // The extension is appended, not exchanged: a reserved name ending in ".tmp" gives a file
    // ending in ".tmp.htm".
    const std::string file = reserved + ".htm";
    DeleteFile(reserved);
    try {
        // The stream lives inside the try block, so the file is closed before the browser opens
        // it, and also before the handler deletes it after a failed write.
        TFileStream stream(file, fmCreate);
        const std::string text = html.ToUtf8() + "\r\n";
        stream.Write(text.data(), int64_t(text.size()));
    } catch (const std::exception&) {
        DeleteFile(file);
        return;
    }
    // The previous page's file goes only now that the new one is complete, so a failure above
    // leaves the page shown and its file as they were.
    if (!FSupplierInfoFile.empty()) DeleteFile(FSupplierInfoFile);
    FSupplierInfoFile = file;
    try {
        // The name is already recorded, so the file is still deleted later if the browser refuses
        // to open it.
        WebBrowser_SupplierInfo->Navigate(rtl::Utf8ToUtf16(file));
    } catch (const std::exception&) {
    }
}

void TSourcingManagerFrame::Dispatch(TMessage& Message) {
    // Both messages carry a COM reference in WParam. It is adopted for either of them, so it is
    // released at the end of the block even for the second message, whose content is not used
    // here. Passing such a message on to the base class as well would risk a second owner for the
    // same reference.
    if (Message.Msg == SupplierQuoteReplyMessage || Message.Msg == SupplierSecondMessage) {
        // The reference in WParam is the frame's from here on.
        ComPtr<IUnknown> carried = ComPtr<IUnknown>::Adopt(reinterpret_cast<IUnknown*>(Message.WParam));
        if (Message.Msg == SupplierQuoteReplyMessage && carried) SupplierInfoReceived(carried.Get());
        Message.Result = 0;
        return;
    }
    TAbstractManagerFrame::Dispatch(Message);
}

// ---- Clearing ----

void TSourcingManagerFrame::ClearAll() {
    // Keeps the focus handlers silent while the grids are emptied, so no details are loaded or
    // requested in between. As those handlers do not run, the captions and labels they would reset
    // are set by hand below and must match the texts used there for no selection.
    TViewUpdate quiet(*this);
    Grid_Suppliers->Clear();
    SetBandCaption(Grid_SupplierItems, "Supplier Items");
    Grid_SupplierItems->Clear();
    SetBandCaption(Grid_DocumentRevisions, "Document Revisions");
    Grid_DocumentRevisions->Clear();
    // Cleared explicitly, because DocumentRevisionsChangeNode does nothing for an empty selection.
    FPreview->ClearPreview();
    SetBandCaption(Grid_Pricing, "Price Quotes");
    Grid_Pricing->Clear();
    ClearSupplierInfo();
    Grid_UsageDItemRevisions->Clear();
    Label_SupplierItemPartNumber->SetCaption("Part Number");
    Label_SupplierItemDescription->SetCaption("Description");
}

}  // namespace velmora
