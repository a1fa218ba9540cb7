// The D-Items frame's look and prices over the D-Items fixture store: the colours its lists give
// their cells (through the handlers the trees call when they paint), the prices recomputed on a
// currency, quantity or quote change, and the layout kept in the options.
#include "platform/gdi/Surface.h"
#include "platform/vcl/Graphics.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPSplit.h"
#include "rtl/xp/XPTabs.h"
#include "src/panel/ditems/DItemsCellColours.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace velmora::test;
namespace fx = velmora::test::ditems;
using namespace velmora::ditems;

// Calls the frame's paint handlers, page control and layout code directly and compares what they
// leave behind: colours as "(r, g, b)" text, cell texts, node counts and written option lines. All
// tests but the last start with ShowChip, which fills the lists and focuses a revision. The
// details grids are filled when ShowPage turns to their page, so a test turns the page before it
// looks up a row there. Draw then hands a made-up cell to the tree's handler and returns what the
// handler changed. Price tests change the panel or the cache first and then tell the frame, which
// recomputes the cells.
std::string Rgb(TColor Color) {
    const COLORREF c = ColorToRGB(Color);
    return "(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
           std::to_string(GetBValue(c)) + ")";
}

// Adds to the fixture the two things a person would cause on screen, painting a cell and clicking
// a tab, so that a test can trigger them one at a time and read the result at once.
class VelmoraDrawing : public TDItemsFrameTest {
public:
    // What the tree's cell handler makes of one cell.
    struct TDrawn {
        // Kept as the raw TColor, which may be a system colour constant; Rgb resolves it to its
        // channels when a test compares it.
        TColor Color;
        TColor FontColor;
        bool Bold;
    };
    // Gives the handler a cell in plain window colours with a fresh font that is not bold, so any
    // difference in the result is the handler's doing. A cell the handler leaves alone comes back
    // as clWindow, which the tests expect as "(255, 255, 255)".
    TDrawn Draw(TdxTreeList* Tree, TdxTreeListNode* Node, const char* ColumnName, bool Selected = false) {
        TFont font;
        // clWindowText is a system colour constant with a different value from clBlack, even where
        // both show as black. The test of the font colour can therefore tell a handler that set
        // clBlack from one that left the font alone.
        font.SetColor(clWindowText);
        TdxTreeListDrawCellInfo info;
        info.Node = Node;
        info.Column = Column(ColumnName);
        info.Font = &font;
        info.Color = clWindow;
        info.Selected = Selected;
        info.Text = CellText(Node, info.Column);
        // A tree without a handler fails the test here, and the check below keeps the empty
        // handler from being called; Draw then returns the colours it started with.
        EXPECT_TRUE(Tree->OnCustomDrawCell) << Tree->Name();
        if (Tree->OnCustomDrawCell) Tree->OnCustomDrawCell(Tree, info);
        // The handler reaches the font through the pointer in info, so colour and style are read
        // back from the local font and only the background from info.
        return {info.Color, font.Color(), font.Style().Contains(fsBold)};
    }
    // Finds the row by the ID shown in the list, not by GUID. The result can be null, so a test
    // that goes on to use the node asserts it first.
    TdxTreeListNode* DItemRow(const char* FullId) { return Row(Frame->Grid_DItems, Column("DItemColumn_ItemId"), FullId); }
    // As a click on the tab does: the page control reports the change.
    void ShowPage(const char* Sheet) {
        // Goes through ChangeTabIndex so that the frame's own reaction to the change runs and
        // loads the page's details. The sheet is named by its component name and must exist, as
        // the result of Find is used directly.
        auto* tabs = Frame->Find<TXPPageControl>("DItemTabs");
        tabs->ChangeTabIndex(Frame->Find<TXPTabSheet>(Sheet)->TabIndex());
    }
};

// The stock of RES0001-W is yellowish because 500 on hand alone don't cover 1,000 pieces but 500 +
// 800 do, and all three stock columns share that verdict. Its price cells are greenish as 5.00 is
// below 6.00. The selected colours are nine tenths of the plain ones, rounded: 240 gives 216 and
// 255 gives 230.
TEST_F(VelmoraDrawing, DItemsCellsByPriceAndStockAndDarkerWhenSelected) {
    ShowChip(fx::RES0002_B);
    // RES0001-W: target 6.00 USD, best 5.00 (4.60 EUR from 1000), 500 at rest and 800 travelling
    // against 1,000 pieces. RES0002-B has no quote and no stock.
    const struct {
        const char* Row;
        const char* Column;
        bool Selected;
        const char* Color;
        // True only for the coloured cells drawn selected; the Comment cell keeps its own font
        // colour even when selected.
        bool BlackFont;
    } cases[] = {
        {"RES0001-W", "DItemColumn_TargetPriceProduction", false, "(240, 255, 240)", false},
        {"RES0001-W", "DItemColumn_BestQuotePrice", false, "(240, 255, 240)", false},
        {"RES0001-W", "DItemColumn_StockOnHand", false, "(255, 255, 240)", false},
        {"RES0001-W", "DItemColumn_StockOnOrder", false, "(255, 255, 240)", false},
        {"RES0001-W", "DItemColumn_StockInTransit", false, "(255, 255, 240)", false},
        {"RES0001-W", "DItemColumn_BestQuotePrice", true, "(216, 230, 216)", true},
        {"RES0001-W", "DItemColumn_StockOnHand", true, "(230, 230, 216)", true},
        {"RES0001-W", "DItemColumn_Comment", false, "(255, 255, 255)", false},
        {"RES0001-W", "DItemColumn_Comment", true, "(255, 255, 255)", false},
        {"RES0002-B", "DItemColumn_BestQuotePrice", false, "(240, 240, 255)", false},
        {"RES0002-B", "DItemColumn_StockOnHand", false, "(255, 240, 240)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Row) + " " + c.Column + (c.Selected ? " selected" : ""));
        TdxTreeListNode* row = DItemRow(c.Row);
        // An assertion inside the loop ends the whole test, so cases after a missing row are not
        // reported.
        ASSERT_TRUE(row);
        const TDrawn drawn = Draw(Frame->Grid_DItems, row, c.Column, c.Selected);
        EXPECT_EQ(Rgb(drawn.Color), c.Color);
        EXPECT_EQ(drawn.FontColor == clBlack, c.BlackFont);
    }
    // Pins the two prices the colours above were judged by, so a changed fixture shows up as a
    // wrong price and not just as a wrong colour.
    EXPECT_EQ(CellText(DItemRow("RES0001-W"), Column("DItemColumn_TargetPriceProduction")), "6.00");
    EXPECT_EQ(CellText(DItemRow("RES0001-W"), Column("DItemColumn_BestQuotePrice")), "5.00");
}

// Unlike the D-Items cells, a revision's colour depends neither on the column nor on the
// selection: each row is drawn in two columns, both plain and selected, and must give the same
// colour all four times.
TEST_F(VelmoraDrawing, RevisionRowsKeepTheirStateColourSelectedOrNot) {
    ShowChip(fx::RES0002_B);
    const struct {
        const char* FullId;
        const char* Color;
    } cases[] = {
        {"RES0002-W", "(231, 224, 194)"},
        {"RES0002-A", "(240, 231, 230)"},
        {"RES0002-B", "(207, 222, 210)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FullId);
        TdxTreeListNode* row = Row(Frame->Grid_Revisions, Column("RevisionColumn_FullItemId"), c.FullId);
        ASSERT_TRUE(row);
        for (const char* column : {"RevisionColumn_FullItemId", "RevisionColumn_PhaseText"})
            for (bool selected : {false, true}) EXPECT_EQ(Rgb(Draw(Frame->Grid_Revisions, row, column, selected).Color), c.Color);
    }
}

// The colours mean something else here than in the D-Items list: bluish marks a best quote below
// its target, where the list uses that colour for a row without a quote. In the stock sum the -1
// is the count of orders when there are none, so 1,299 stand against 2,000 and the cell is
// reddish; selected, 255 and 240 become 230 and 216.
TEST_F(VelmoraDrawing, BillOfMaterialCellsAndFooterTurnOnTheirOwnRules) {
    ShowChip(fx::RES0002_B);
    ShowPage("TabSheet_BOM");
    // Two rows of RES0001-W: 2 x 1,000 pieces; 5.00 each below the 6.00 target; 500 + 800 - 1 short of 2,000.
    ASSERT_EQ(Frame->Grid_BomItems->Count(), 2);
    TdxTreeListNode* row = Frame->Grid_BomItems->Items(0);
    EXPECT_EQ(Rgb(Draw(Frame->Grid_BomItems, row, "BomItemColumn_BestQuotePrice").Color), "(240, 240, 255)");
    EXPECT_EQ(Rgb(Draw(Frame->Grid_BomItems, row, "BomItemColumn_StockOnHand").Color), "(255, 240, 240)");
    EXPECT_EQ(Rgb(Draw(Frame->Grid_BomItems, row, "BomItemColumn_StockOnHand", true).Color), "(230, 216, 216)");
    EXPECT_EQ(Rgb(Draw(Frame->Grid_BomItems, row, "BomItemColumn_Designator").Color), "(255, 255, 255)");

    // Draw serves only the cell handler, so the footer's cell is put together by hand. The same
    // object is used for three calls, and its colour carries over from one call to the next unless
    // it is set again.
    TdxTreeListDrawCellInfo footer;
    TFont font;
    footer.Font = &font;
    footer.Color = clBtnFace;
    footer.Column = Column("BomItemColumn_BestQuotePrice");
    ASSERT_TRUE(Frame->Grid_BomItems->OnCustomDrawFooterCell);
    // The totals are sums over the two rows: 2 x 5.00 is 10.00 for the best quotes and 2 x 6.00 is
    // 12.00 for the targets.
    Frame->Grid_BomItems->OnCustomDrawFooterCell(Frame->Grid_BomItems, footer);
    EXPECT_EQ(Rgb(footer.Color), "(240, 240, 255)") << "10.00 below 12.00";
    // Writing the total straight into the frame works because the handler reads it when it paints.
    // At 12.00 against 12.00 the quote is no longer below the target, so equal counts as not
    // reached, and the handler must replace the bluish colour left by the call before.
    Frame->TotalBestQuote = 12.0;
    Frame->Grid_BomItems->OnCustomDrawFooterCell(Frame->Grid_BomItems, footer);
    EXPECT_EQ(Rgb(footer.Color), "(255, 240, 240)") << "a total at its target";
    footer.Column = Column("BomItemColumn_Designator");
    // Without this the reddish colour of the last call would still be there, and the check below
    // could not show that a column without a total is left untouched.
    footer.Color = clBtnFace;
    Frame->Grid_BomItems->OnCustomDrawFooterCell(Frame->Grid_BomItems, footer);
    EXPECT_EQ(footer.Color, clBtnFace);
}

TEST_F(VelmoraDrawing, TurningThePageShowsTheFocusedRevisionThere) {
    ShowChip(fx::RES0002_B);
    // The revision is focused already but its bill of material is not loaded yet: a grid's rows
    // are fetched when its page is turned to.
    ASSERT_EQ(Frame->Grid_BomItems->Count(), 0) << "the Specs page is shown first";
    ShowPage("TabSheet_BOM");
    EXPECT_EQ(Frame->Grid_BomItems->Count(), 2);
    ShowPage("TabSheet_WhereUsed");
    ShowPage("TabSheet_Inventory");
    EXPECT_EQ(Frame->Grid_Inventory->Count(), 0) << "RES0002-B has no stock";
    // Another revision focused: its details follow the next page turned to.
    Frame->LoadRevisions(fx::RES0001, fx::RES0001_W);
    // The two rows belong to RES0001-W, which LoadRevisions has just focused. The page must ask
    // for the focused revision when it is turned to and not reuse the one the earlier pages
    // showed.
    ShowPage("TabSheet_Sourcing");
    EXPECT_EQ(Frame->Grid_SourceRelationships->Count(), 2);
}

TEST_F(VelmoraDrawing, TurningThePageWithNoRevisionFocusedClearsTheDetails) {
    ShowChip(fx::RES0002_B);
    ShowPage("TabSheet_BOM");
    // Makes sure there is something to clear, or the count of 0 at the end would prove nothing.
    ASSERT_EQ(Frame->Grid_BomItems->Count(), 2);
    // The revision loses its focus without the list telling the frame.
    const TdxTreeListChangeNodeEvent changed = Frame->Grid_Revisions->OnChangeNode;
    // The handler is taken off only while the focus is removed. Left in place, it would tell the
    // frame at once, and the clearing could no longer be put down to the page turn. It goes back
    // before the page is turned.
    Frame->Grid_Revisions->OnChangeNode = nullptr;
    Frame->Grid_Revisions->FocusedNode()->SetFocused(false);
    Frame->Grid_Revisions->OnChangeNode = changed;
    ASSERT_EQ(Frame->GetFocusedRevisionGUID(), "");
    ShowPage("TabSheet_WhereUsed");
    // The bill of material is emptied although another page is the one turned to, so clearing
    // covers the details as a whole and not only the page in front.
    EXPECT_EQ(Frame->Grid_BomItems->Count(), 0);
    EXPECT_EQ(Frame->Find<TControl>("Label_DItemRevisionId")->Caption(), "");
}

// A row is bold when its revision GUID is that of the focused revision, here the parent RES0002-B,
// and not its child RES0001-W.
TEST_F(VelmoraDrawing, HierarchyRowsOfTheFocusedRevisionAreBoldAndSourceRootsGrey) {
    ShowChip(fx::RES0002_B);
    ShowPage("TabSheet_BOMTree");
    TdxTreeListNode* parent = Row(Frame->Grid_BOMTree, Column("BOMTreeColumn_DItemRevGUID"), fx::RES0002_B);
    TdxTreeListNode* child = Row(Frame->Grid_BOMTree, Column("BOMTreeColumn_DItemRevGUID"), fx::RES0001_W);
    ASSERT_TRUE(parent && child);
    EXPECT_TRUE(Draw(Frame->Grid_BOMTree, parent, "BOMTreeColumn_Name").Bold);
    EXPECT_FALSE(Draw(Frame->Grid_BOMTree, child, "BOMTreeColumn_Name").Bold);

    // A root row of the source tree not selected is grey; the tree is empty here, so one is made.
    TdxTreeListNode* root = Frame->Grid_SourceTree->Add();
    // The GUID in this column is what makes the made-up root count as the focused revision and
    // come out bold. The leaf gets no GUID, and is there to show that a row below the root is not
    // greyed.
    root->SetStrings(Column("SourceTreeColumn_DItemRevisionGUID")->Index(), fx::RES0002_B);
    TdxTreeListNode* leaf = root->AddChild();
    const TDrawn plain = Draw(Frame->Grid_SourceTree, root, "SourceTreeColumn_DItemId");
    EXPECT_EQ(Rgb(plain.Color), "(225, 225, 225)");
    EXPECT_TRUE(plain.Bold);
    // Selection takes the grey away again: the root falls back to the window colour it was handed.
    EXPECT_EQ(Rgb(Draw(Frame->Grid_SourceTree, root, "SourceTreeColumn_DItemId", true).Color), "(255, 255, 255)");
    EXPECT_EQ(Rgb(Draw(Frame->Grid_SourceTree, leaf, "SourceTreeColumn_DItemId").Color), "(255, 255, 255)");
}

// The two nodes are looked up once and read after every step, so a recompute has to rewrite the
// cells of the existing nodes; one that rebuilt the lists would leave these pointers dangling.
TEST_F(VelmoraDrawing, ACurrencyChangeRewritesTargetsAndBestQuotesAsAQuantityChangeDoesTheBestQuotes) {
    ShowChip(fx::RES0001_W);
    ShowPage("TabSheet_Sourcing");
    TdxTreeListNode* row = DItemRow("RES0001-W");
    TdxTreeListColumn* target = Column("DItemColumn_TargetPriceProduction");
    TdxTreeListColumn* best = Column("DItemColumn_BestQuotePrice");
    TdxTreeListNode* pn1 = Row(Frame->Grid_SourceRelationships, Column("MItemColumn_GUID"), fx::SourcePN1);
    ASSERT_TRUE(row && pn1);
    const struct {
        const char* Currency;
        int Quantity;
        // Says which of the two setters the step calls. From one step to the next just one of
        // currency and quantity changes, so each new price can be traced to that call. At quantity
        // 1 the 4.60 break from 1,000 pieces drops out: PN-1 then costs 9.20 EUR, or 10.00 USD,
        // and the best becomes another quote at 5.52 EUR, or 6.00 USD.
        bool CurrencyChanged;
        const char* Target;
        const char* Best;
        const char* Pn1Price;
    } steps[] = {
        // EUR at 0.92: 6.00 USD is 5.52; the best for 1,000 pieces is PN-1's 4.60 EUR.
        {"EUR", 1000, true, "5.52", "4.60", "4.60"},
        {"EUR", 1, false, "5.52", "5.52", "9.20"},
        {"USD", 1, true, "6.00", "6.00", "10.00"},
        {"USD", 1000, false, "6.00", "5.00", "5.00"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.Currency) + " " + std::to_string(s.Quantity));
        // The panel's values are set before the frame is told, so that panel and frame agree while
        // the prices are recomputed.
        Panel->Currency = s.Currency;
        Panel->Quantity = s.Quantity;
        if (s.CurrencyChanged)
            Frame->SetCurrency(s.Currency);
        else
            Frame->SetProductionQuantity(s.Quantity);
        EXPECT_EQ(CellText(row, target), s.Target);
        EXPECT_EQ(CellText(row, best), s.Best);
        EXPECT_EQ(CellText(pn1, Column("MItemColumn_QuotePrice")), s.Pn1Price);
    }
}

// The new quote costs 3.68 EUR from one piece on, and 3.68 / 0.92 is 4.00 USD, which beats the
// 5.00 shown so far.
TEST_F(VelmoraDrawing, NewQuotesReachTheListAndTheSourcingPage) {
    ShowChip(fx::RES0001_W);
    ShowPage("TabSheet_Sourcing");
    ComPtr<IULB_QuoteItem> item;
    ULB->NewQuoteItem(item.Put());
    Set(item.Get(), &IULB_QuoteItem::SetQuoteGUID, "0D1B0000-0000-4000-8000-000000000001");
    Set(item.Get(), &IULB_QuoteItem::SetSupplierItemGUID, fx::PN1);
    Set(item.Get(), &IULB_QuoteItem::SetCurrencyCode, "EUR");
    Set(item.Get(), &IULB_QuoteItem::SetOwnerWorkspaceGUID, fx::Beta);
    ASSERT_EQ(item->SetPrice(3.68), S_OK);
    ASSERT_EQ(item->SetMinimumQuantity(1), S_OK);
    ASSERT_FALSE(Add(&IManualCache_ULB::AddQuoteItems, item).empty());
    TdxTreeListNode* row = DItemRow("RES0001-W");
    // Adding to the cache alone changes no cell; the list keeps its computed price until
    // PricesChanged is called with the GUID of the supplier item the quote belongs to.
    EXPECT_EQ(CellText(row, Column("DItemColumn_BestQuotePrice")), "5.00") << "not yet recomputed";
    Frame->PricesChanged(fx::PN1);
    EXPECT_EQ(CellText(row, Column("DItemColumn_BestQuotePrice")), "4.00");
    TdxTreeListNode* pn1 = Row(Frame->Grid_SourceRelationships, Column("MItemColumn_GUID"), fx::SourcePN1);
    EXPECT_EQ(CellText(pn1, Column("MItemColumn_QuotePrice")), "4.00");
}

// At the default dock width (682 pixels) the collapsed BOM tree shows the viewed revision's own
// row, which it draws bold, with its ID whole: the ID as a much wider column shows it.
TEST_F(VelmoraDrawing, TheCollapsedBomTreeShowsTheViewedRevisionsBoldIdWholeAtTheDefaultWidth) {
    // The options start empty, so LoadLayout finds no stored widths and the columns get their
    // default layout.
    ShowChip(fx::RES0002_B);
    ComPtr<TTestOptions> options = MakeInterfaced<TTestOptions>();
    ComPtr<IOptionsReader> reader;
    ASSERT_EQ(options->GetOptionsReader(WideString("Velmora").c_bstr(), WideString("").c_bstr(), reader.Put()), S_OK);
    Frame->LoadLayout(reader.Get());
    Panel->SetWidth(682);
    ShowPage("TabSheet_BOMTree");
    // Lets the pending messages run, so that the page is laid out at the new width before anything
    // is measured.
    Pump();
    ASSERT_EQ(Frame->GetFocusedRevisionGUID(), fx::RES0002_B);
    TdxTreeList* tree = Frame->Grid_BOMTree;
    TdxTreeListColumn* id = Column("BOMTreeColumn_Name");
    TdxTreeListNode* viewed = Row(tree, Column("BOMTreeColumn_DItemRevGUID"), fx::RES0002_B);
    ASSERT_TRUE(viewed);
    ASSERT_EQ(viewed->Level(), 0);
    ASSERT_FALSE(viewed->Expanded());
    const std::string shownId = CellText(viewed, id);
    ASSERT_EQ(shownId, "RES0002-B");
    ASSERT_TRUE(Draw(tree, viewed, "BOMTreeColumn_Name").Bold);
    // The width has to be measured in bold, as the viewed row is drawn bold and bold text runs
    // wider than the tree's normal font.
    TFont bold;
    bold.Assign(&tree->Font());
    bold.SetStyle(bold.Style() + TFontStyles{fsBold});
    const RECT text = tree->CellTextRect(viewed, id);
    tree->Canvas().Font().Assign(&bold);
    const int width = tree->Canvas().TextWidth(shownId);
    // Asks for one pixel to spare: a text 60 pixels wide needs a text rectangle of at least 61.
    EXPECT_LE(width, int(text.right - text.left) - 1) << "cut in a column " << id->Width() << " pixels wide";
    // Drawn: the same pixels as in a column wider by far.
    auto shown = [&] {
        // Repaints first, so the pixels read are those of the present column width. The rectangle
        // spans only the measured ID and is moved to screen coordinates, because ComposeScreen
        // gives the whole screen.
        tree->Invalidate();
        Pump();
        RECT r{text.left, text.top, text.left + width, text.bottom};
        const POINT origin = tree->ClientToScreen(POINT{0, 0});
        OffsetRect(&r, origin.x, origin.y);
        return gdi::BitmapPixels(win::ComposeScreen()).ColorsIn(r);
    };
    const std::vector<COLORREF> atDefault = shown();
    id->SetWidth(id->Width() + 100);
    // The two pictures can be compared only if the text starts at the same place after the column
    // was widened.
    ASSERT_EQ(tree->CellTextRect(viewed, id).left, text.left);
    EXPECT_TRUE(atDefault == shown()) << "the ID is drawn cut";
}

// The ID columns keep "RES0001-W" whole however narrow the dock makes the panel, while the other
// columns share the rest; a stored width wins and a width a person gave is what is kept.
TEST_F(VelmoraDrawing, IdColumnsShowTheirIdsWholeAtAnyWidthAndStoredWidthsWin) {
    ShowChip(fx::RES0002_B);
    ComPtr<TTestOptions> options = MakeInterfaced<TTestOptions>();
    ComPtr<IOptionsReader> reader;
    ASSERT_EQ(options->GetOptionsReader(WideString("Velmora").c_bstr(), WideString("").c_bstr(), reader.Put()), S_OK);
    Frame->LoadLayout(reader.Get());
    // 682 is the default dock width; the others try a wider and a narrower panel. At each width
    // the ID columns must hold a whole ID.
    for (int width : {1000, 682, 480}) {
        Panel->SetWidth(width);
        Pump();
        for (const char* name : {"DItemColumn_ItemId", "RevisionColumn_FullItemId", "BomItemColumn_Name",
                                 "WhereUsedColumn_Name", "SourceTreeColumn_DItemId"}) {
            TdxTreeListColumn* column = Column(name);
            EXPECT_GE(column->Width(), column->TreeList()->WholeTextWidth(column, "RES0001-W")) << name << " at " << width;
        }
        // The columns fill the list exactly: no gap is left on the right, and none is pushed out
        // of view.
        EXPECT_EQ(Frame->Grid_Revisions->ClientWidth(), Frame->Grid_Revisions->ColumnsWidth()) << width;
    }
    // A stored entry is the column's caption, an equals sign and the width, quoted as a whole when
    // the caption contains spaces.
    options->Values[{"Velmora", "VelmoraFrame", "Grid_DItemsColumnWidths"}] = "\"D-Item ID=40\"";
    Frame->LoadLayout(reader.Get());
    Pump();
    EXPECT_EQ(40, Column("DItemColumn_ItemId")->Width()) << "the stored width";
    Column("RevisionColumn_FullItemId")->SetWidth(50);
    Pump();
    EXPECT_EQ(50, Column("RevisionColumn_FullItemId")->Width()) << "narrowed by a person";
    ComPtr<IOptionsWriter> writer;
    ASSERT_EQ(options->GetOptionsWriter(WideString("Velmora").c_bstr(), writer.Put()), S_OK);
    Frame->SaveLayout(writer.Get());
    std::string revisions;
    // Looking for the prefix at position 0 only picks the line that starts with this key; the
    // string stays empty if none does, and the check below then fails.
    for (const std::string& line : options->Written)
        if (line.rfind("Velmora [VelmoraFrame] Grid_RevisionsColumnWidths=", 0) == 0) revisions = line;
    EXPECT_NE(std::string::npos, revisions.find("\"Full Revision ID=50\"")) << revisions;
}

TEST_F(VelmoraDrawing, TheLayoutKeepsSectionsThenThirteenTreesAndComesBack) {
    ComPtr<TTestOptions> options = MakeInterfaced<TTestOptions>();
    ComPtr<IOptionsWriter> writer;
    ASSERT_EQ(options->GetOptionsWriter(WideString("Velmora").c_bstr(), writer.Put()), S_OK);
    Frame->SaveLayout(writer.Get());
    std::vector<std::string> keys;
    // Cuts at the first equals sign, since the stored widths contain equals signs of their own.
    for (const std::string& line : options->Written) keys.push_back(line.substr(0, line.find('=')));
    const std::string prefix = "Velmora [VelmoraFrame] ";
    // Compared as a list, so the order counts as well as the names: one key for the sections, then
    // one for each of the thirteen trees. A tree added to the layout or moved in it has to be
    // added or moved here too.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        prefix + "SectionsPanelSectionHeights", prefix + "Grid_DItemsColumnWidths",
                        prefix + "Grid_CategoriesColumnWidths", prefix + "Grid_SourceRelationshipsColumnWidths",
                        prefix + "Grid_MItemDocumentsColumnWidths", prefix + "Grid_VItemDocumentsColumnWidths",
                        prefix + "Grid_WhereUsedColumnWidths", prefix + "Grid_BOMTreeColumnWidths",
                        prefix + "Grid_ParametersColumnWidths", prefix + "Grid_DItemDocumentsColumnWidths",
                        prefix + "Grid_BomItemsColumnWidths", prefix + "Grid_RevisionsColumnWidths",
                        prefix + "Grid_SourceTreeColumnWidths", prefix + "Grid_InventoryColumnWidths"}));

    // "Transit" starts hidden; a stored positive width shows it, and a collapsed section comes back.
    TdxTreeListColumn* transit = Column("DItemColumn_StockInTransit");
    ASSERT_FALSE(transit->Visible());
    auto* revisions = Frame->Find<TXPCustomCollapseSection>("RevisionsSection");
    ASSERT_TRUE(revisions);
    ASSERT_FALSE(revisions->Collapsed());
    options->Values[{"Velmora", "VelmoraFrame", "Grid_DItemsColumnWidths"}] = "Transit=77";
    // The sections are stored by caption in the same form as column widths. The minus sign carries
    // the collapsed state, so no separate key is needed for it.
    options->Values[{"Velmora", "VelmoraFrame", "SectionsPanelSectionHeights"}] = "D-Items=150,\"D-Item Revisions=-90\",Details=300";
    ComPtr<IOptionsReader> reader;
    ASSERT_EQ(options->GetOptionsReader(WideString("Velmora").c_bstr(), WideString("").c_bstr(), reader.Put()), S_OK);
    Frame->LoadLayout(reader.Get());
    EXPECT_TRUE(transit->Visible());
    EXPECT_EQ(transit->Width(), 77);
    EXPECT_TRUE(revisions->Collapsed()) << "a negative height is a collapsed section";
}

}  // namespace
}  // namespace velmora
