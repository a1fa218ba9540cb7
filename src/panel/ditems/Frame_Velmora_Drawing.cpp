// The D-Items frame's look and prices: the cell colours of its lists, the page change of the
// details, the recomputation of prices when the panel's currency, quantity or quotes change, and
// the layout it keeps in the host's options.
#include "src/panel/ditems/Frame_Velmora.h"

#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_Currency.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/ditems/DItemsCellColours.h"
#include "src/panel/ditems/DItemsNavigationRules.h"
#include "src/panel/ditems/Frame_Velmora_DrawingParts.h"

namespace velmora {

// Looks the components up by name on the first call and answers from FDrawingParts afterwards, so
// the paint handlers can call it for each cell without repeating the search. The strings have to
// match the names of the frame's components; renaming one there means changing it here.
TVelmoraFrame::TDrawingParts& TVelmoraFrame::DrawingParts() {
    if (FDrawingParts) return *FDrawingParts;
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    auto parts = std::make_shared<TDrawingParts>();
    parts->SectionsPanel = NeedComponent<TXPCustomSectionsPanel>(root, "SectionsPanel");
    parts->DItemTabs = NeedComponent<TXPPageControl>(root, "DItemTabs");
    parts->DItemTarget = NeedColumn(root, Grid_DItems, "DItemColumn_TargetPriceProduction");
    parts->DItemGUID = NeedColumn(root, Grid_DItems, "DItemColumn_DItemGUID");
    parts->BomTarget = NeedColumn(root, Grid_BomItems, "BomItemColumn_TargetPriceProduction");
    parts->BomBestQuote = NeedColumn(root, Grid_BomItems, "BomItemColumn_BestQuotePrice");
    parts->BomOnHand = NeedColumn(root, Grid_BomItems, "BomItemColumn_StockOnHand");
    parts->BomOrdered = NeedColumn(root, Grid_BomItems, "BomItemColumn_StockOnOrder");
    parts->BomTransit = NeedColumn(root, Grid_BomItems, "BomItemColumn_StockInTransit");
    parts->BomQuantity = NeedColumn(root, Grid_BomItems, "BomItemColumn_Quantity");
    // The row colour in RevisionsDrawCell is worked out from this column's text, so a change to
    // what the column shows also changes what RevisionStateColor receives.
    parts->RevisionState = NeedColumn(root, Grid_Revisions, "RevisionColumn_RevisionId");
    parts->RelationshipPrice = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_QuotePrice");
    parts->RelationshipGUID = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_GUID");
    // Stored only once every lookup has returned. If one of them throws, FDrawingParts stays empty
    // and the next call starts again instead of handing out a half-filled set.
    FDrawingParts = parts;
    return *FDrawingParts;
}

namespace {

// A missing node or column reads as empty text, so the colour rules and the lookups by GUID have
// to cope with an empty string.
std::string Cell(TdxTreeListNode* Node, TdxTreeListColumn* Column) {
    return Node && Column ? Node->Strings(Column->Index()) : std::string();
}

// A price or stock cell that stands out from the selection's colour: darker and in black.
void ColorFigureCell(TdxTreeListDrawCellInfo& Info, TColor Color) {
    // Both branches replace whatever background TreeCustomDrawCell chose; the font is touched only
    // in a selected or focused cell, and only when the draw info carries one.
    if (Info.Selected || Info.Focused) {
        Info.Color = ditems::SelectedCellColor(Color);
        if (Info.Font) Info.Font->SetColor(clBlack);
    } else {
        Info.Color = Color;
    }
}

void SetBold(TdxTreeListDrawCellInfo& Info) {
    if (!Info.Font) return;
    // Adds bold to the styles the font already has, so an italic cell, for example, ends up bold
    // and italic.
    TFontStyles style = Info.Font->Style();
    style.Include(fsBold);
    Info.Font->SetStyle(style);
}

std::string DrawingPriceText(long double Value) {
    std::string text;
    MoneyToText(text, Value);
    return text;
}

}  // namespace

// Connects the grids and the details tabs to the methods below. The handlers capture this, so the
// frame has to outlive any event these controls can still raise. The two hierarchy trees share one
// handler and differ only in the column that holds the revision GUID.
void TVelmoraFrame::SetupDrawing() {
    TDrawingParts& parts = DrawingParts();
    Grid_DItems->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& info) { DItemsDrawCell(Grid_DItems, info); };
    Grid_BomItems->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& info) {
        BomItemsDrawCell(Grid_BomItems, info);
    };
    Grid_BomItems->OnCustomDrawFooterCell = [this](TObject*, TdxTreeListDrawCellInfo& info) { BomItemsDrawFooterCell(info); };
    Grid_Revisions->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& info) {
        RevisionsDrawCell(Grid_Revisions, info);
    };
    Grid_BOMTree->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& info) {
        HierarchyDrawCell(Grid_BOMTree, info, BOMTreeColumn_DItemRevGUID);
    };
    Grid_SourceTree->OnCustomDrawCell = [this](TObject*, TdxTreeListDrawCellInfo& info) {
        HierarchyDrawCell(Grid_SourceTree, info, SourceTreeColumn_DItemRevisionGUID);
    };
    parts.DItemTabs->OnChange = [this](TObject* sender) { DetailsPageChange(sender); };
}

void TVelmoraFrame::DItemsDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info) {
    // The general drawing comes first because the figure colours are laid over it; called
    // afterwards, it could overwrite them.
    TreeCustomDrawCell(Tree, Info);
    if (!Info.Node || !Info.Column) return;
    TDrawingParts& parts = DrawingParts();
    TdxTreeListColumn* const column = Info.Column;
    if (column == parts.DItemTarget || column == DItemColumn_BestQuotePrice) {
        // Target and best quote are both coloured from the same pair of cell texts, so the two
        // cells of a row agree whichever is painted first.
        ColorFigureCell(Info, ditems::DItemPriceColor(Cell(Info.Node, parts.DItemTarget),
                                                      Cell(Info.Node, DItemColumn_BestQuotePrice)));
    } else if (column == DItemColumn_StockOnHand || column == DItemColumn_StockOnOrder ||
               column == DItemColumn_StockInTransit) {
        // The three stock cells share one colour, judged together against the production quantity.
        // That quantity is read at each paint and no colour is stored in the row.
        ColorFigureCell(Info, ditems::DItemStockColor(Cell(Info.Node, DItemColumn_StockOnHand),
                                                      Cell(Info.Node, DItemColumn_StockOnOrder),
                                                      Cell(Info.Node, DItemColumn_StockInTransit), GetProductionQuantity()));
    }
}

void TVelmoraFrame::BomItemsDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info) {
    TreeCustomDrawCell(Tree, Info);
    if (!Info.Node || !Info.Column) return;
    TDrawingParts& parts = DrawingParts();
    TdxTreeListColumn* const column = Info.Column;
    if (column == parts.BomTarget || column == parts.BomBestQuote) {
        ColorFigureCell(Info, ditems::BomPriceColor(Cell(Info.Node, parts.BomTarget), Cell(Info.Node, parts.BomBestQuote)));
    } else if (column == parts.BomOnHand || column == parts.BomOrdered || column == parts.BomTransit) {
        // Unlike the D-Items list, a row here also passes its own quantity cell, so the stock is
        // judged by that text together with the production quantity.
        ColorFigureCell(Info, ditems::BomStockColor(Cell(Info.Node, parts.BomOnHand), Cell(Info.Node, parts.BomOrdered),
                                                    Cell(Info.Node, parts.BomTransit), Cell(Info.Node, parts.BomQuantity),
                                                    GetProductionQuantity()));
    }
}

// A footer has no row to read from, so the colour comes from the frame's totals, TotalTarget and
// TotalBestQuote. Other footer cells keep the colour they came with.
void TVelmoraFrame::BomItemsDrawFooterCell(TdxTreeListDrawCellInfo& Info) {
    TDrawingParts& parts = DrawingParts();
    if (Info.Column == parts.BomTarget || Info.Column == parts.BomBestQuote)
        Info.Color = ditems::BomFooterPriceColor(TotalTarget, TotalBestQuote);
}

void TVelmoraFrame::RevisionsDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info) {
    TreeCustomDrawCell(Tree, Info);
    // Only the node is needed: the colour belongs to the whole row and is read from the state
    // column, whichever cell is being painted.
    if (!Info.Node) return;
    // The state colour holds in every row, selected or not, but for the focused cell.
    PaintRowColor(Tree, Info, ditems::RevisionStateColor(Cell(Info.Node, DrawingParts().RevisionState)));
}

void TVelmoraFrame::HierarchyDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info, TdxTreeListColumn* RevisionColumn) {
    TreeCustomDrawCell(Tree, Info);
    if (!Info.Node) return;
    const std::string focused = GetFocusedRevisionGUID();
    // The test for an empty GUID matters: with no revision focused, a row whose own GUID cell is
    // empty would otherwise compare equal and turn bold.
    if (!focused.empty() && Cell(Info.Node, RevisionColumn) == focused) SetBold(Info);
    // Top-level rows of the source tree are grey, but a selected or focused one keeps its
    // highlight.
    if (Tree == Grid_SourceTree && Info.Node->Level() == 0 && !Info.Selected && !Info.Focused) Info.Color = ditems::Grey;
}

// Also while the frame updates its views: the page shown always holds the focused revision.
void TVelmoraFrame::DetailsPageChange(TObject*) { ShowRevisionDetails(GetFocusedRevisionGUID()); }

// Gives the sheet's component name, not its caption, which is what DetailsPageSheetName is
// compared with; empty when no page is active.
std::string TVelmoraFrame::ShownDetailsPage() {
    TXPTabSheet* page = DrawingParts().DItemTabs->ActivePage();
    return page ? page->Name() : std::string();
}

// A name that matches no sheet leaves the current page showing.
void TVelmoraFrame::ShowDetailsPage(const std::string& SheetName) {
    TXPPageControl* tabs = DrawingParts().DItemTabs;
    for (int i = 0; i < tabs->GetPageCount(); ++i)
        if (tabs->GetPage(i)->Name() == SheetName) tabs->SetActivePage(tabs->GetPage(i));
}

// ---- Prices ----

void TVelmoraFrame::SetCurrency(const std::string&) {
    // The targets are converted into the new currency too, so that the colours compare one
    // currency with itself.
    TExchangeRateHold rates;
    TDrawingParts& parts = DrawingParts();
    {
        // The block closes this update before SetProductionQuantity opens its own on the same
        // grid.
        TTreeUpdate update(Grid_DItems);
        for (int i = 0; i < Grid_DItems->Count(); ++i) {
            TdxTreeListNode* row = Grid_DItems->Items(i);
            ComPtr<IULB_DItem> item;
            LifeCycleManagerInstance()->GetDItem(WideString(Cell(row, parts.DItemGUID)), item);
            if (!item) {
                // Without its item a row has no price to convert, so the target is cleared rather
                // than left in the previous currency.
                row->SetStrings(parts.DItemTarget->Index(), "");
                continue;
            }
            double estimated = 0;
            // A failing call raises out of the loop: rows already done show the new currency,
            // later ones the old, and the quotes below are not refreshed.
            OleCheck(item->GetEstimatedPrice_Production(&estimated));
            // Converts from the item's own price and currency, not from the text on show, so
            // switching currencies back and forth does not pile up rounding errors.
            row->SetStrings(parts.DItemTarget->Index(),
                            DrawingPriceText(ConvertPrice(records::Text(item.Get(), &IULB_DItem::GetCurrencyCode), estimated)));
        }
    }
    // The quantity has not changed; the call is made to fetch the best quotes again once the
    // targets are converted.
    SetProductionQuantity(GetProductionQuantity());
}

// The common refresh for quantity, currency and quote changes; SetCurrency and PricesChanged both
// end here. It renews the list's best quotes, then the details page if needed, then the source
// relationships.
void TVelmoraFrame::SetProductionQuantity(int) {
    // The best quotes read the panel's quantity themselves; the argument only says it changed.
    THostBusyCursor busy;
    TExchangeRateHold rates;
    TDrawingParts& parts = DrawingParts();
    {
        TTreeUpdate update(Grid_DItems);
        for (int i = 0; i < Grid_DItems->Count(); ++i) {
            TdxTreeListNode* row = Grid_DItems->Items(i);
            row->SetStrings(DItemColumn_BestQuotePrice->Index(), DrawingPriceText(GetBestQuote(Cell(row, DItemColumn_RevisionGUID), 1)));
        }
    }
    // Only these two pages are reloaded at once. Another page is filled again through
    // DetailsPageChange when the user turns to it.
    const std::string page = ShownDetailsPage();
    if (page == ditems::DetailsPageSheetName(ditems::TDetailsPage::BillOfMaterial) ||
        page == ditems::DetailsPageSheetName(ditems::TDetailsPage::WhereUsed))
        ShowRevisionDetails(GetFocusedRevisionGUID());
    TTreeUpdate update(Grid_SourceRelationships);
    for (int i = 0; i < Grid_SourceRelationships->Count(); ++i) {
        TdxTreeListNode* row = Grid_SourceRelationships->Items(i);
        ComPtr<IULB_SourceRelationship> relationship;
        LifeCycleManagerInstance()->GetSourceRelationship(WideString(Cell(row, parts.RelationshipGUID)), relationship);
        // The quote is looked up by the GUID read from the relationship, so a row without one is
        // passed over.
        if (!relationship) continue;
        row->SetStrings(parts.RelationshipPrice->Index(),
                        DrawingPriceText(GetSupplierItemBestQuote(records::Text(relationship.Get(), &IULB_SourceRelationship::GetVItemGUID))));
    }
}

// The argument is not looked at: a change to any quote refreshes all the prices.
void TVelmoraFrame::PricesChanged(const std::string&) { SetProductionQuantity(GetProductionQuantity()); }

// ---- Layout ----

std::vector<TdxTreeList*> TVelmoraFrame::LayoutTrees() const {
    // Loading and saving both walk this list, so a grid added to the frame keeps its column widths
    // only if it is entered here.
    return {Grid_DItems,      Grid_Categories, Grid_SourceRelationships, Grid_MItemDocuments, Grid_VItemDocuments,
            Grid_WhereUsed,   Grid_BOMTree,    Grid_Parameters,          Grid_DItemDocuments, Grid_BomItems,
            Grid_Revisions,   Grid_SourceTree, Grid_Inventory};
}

// The id and name columns are set up before the stored widths are read, so that setting is already
// in place when a width is applied.
void TVelmoraFrame::LoadLayout(IOptionsReader* Reader) {
    LoadSectionHeights(Reader, DrawingParts().SectionsPanel);
    for (TdxTreeListColumn* column : {DItemColumn_ItemId, RevisionColumn_FullItemId, BomItemColumn_Name,
                                      WhereUsedColumn_Name, BOMTreeColumn_Name, SourceTreeColumn_DItemId})
        KeepIdColumnWhole(column);
    for (TdxTreeList* tree : LayoutTrees()) LoadColumnWidths(Reader, tree);
}

// The counterpart of LoadLayout: the same sections panel and the same trees, so whatever is
// written here is what gets read back.
void TVelmoraFrame::SaveLayout(IOptionsWriter* Writer) {
    SaveSectionHeights(Writer, DrawingParts().SectionsPanel);
    for (TdxTreeList* tree : LayoutTrees()) SaveColumnWidths(Writer, tree);
}

}  // namespace velmora
