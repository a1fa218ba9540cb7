/*
 * Shows a real tree list on a form, lets it paint, and checks the pixels of the composed screen
 * against system colours, against glyphs and texts drawn directly with GDI, or against stored
 * pictures. Each test adds columns and rows to the fixture's tree, calls ShowForm, and then takes
 * its coordinates from the tree's own metrics and cell rectangles. A change made after the form is
 * shown reaches the screen through Pump, so a test pumps before it reads pixels again. Width tests
 * paint the same cell at several widths and compare the results with each other.
 */
#include "platform/dx/TreeList.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/WindowSystem.h"

#include "tests/platform/dx/TreeListTestSupport.h"
#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// The Name column is 120 pixels wide and comes first, so its last pixel is x = 119 and a column
// added next starts at x = 120. Several tests have these numbers written into their coordinates.
// The edit starts at x = 310 and gives the focus somewhere to go when a test needs an unfocused
// tree.
class TreeListPaintTest : public TreeListTest {
protected:
    TreeListPaintTest() {
        FEdit = new TEdit(FForm);
        FEdit->SetParent(FForm);
        FEdit->SetBounds(310, 10, 80, 21);
        FName = AddColumn("Name", 120);
    }
    COLORREF At(int x, int y) { return ScreenPixel(x, y); }
    COLORREF Rgb(TColor c) { return ColorToRGB(c); }
    // The pixels of a cell that are not its background.
    std::vector<POINT> Ink(const RECT& r, COLORREF background) {
        // The screen is composed once per call, so a whole cell is read from one picture. The
        // rectangle is used as it comes from CellRect, which holds only while the tree's client
        // area starts at the screen's origin. Points come out row by row, left to right, so two
        // results can be compared element by element.
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        std::vector<POINT> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (screen.ColorAt(x, y) != background) out.push_back(POINT{x, y});
        return out;
    }
    // Takes the focus away from the tree; it is also a second visible control that a full-screen
    // picture would contain.
    TEdit* FEdit;
    TdxTreeListColumn* FName;
};

TEST_F(TreeListPaintTest, RowsAndTheSelectionFollowTheMetricsAndTheFocus) {
    for (const char* name : {"one", "two", "three"}) AddRow({name});
    FTree->SetShowGrid(true);
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoRowSelect});
    FTree->SetFocusedNode(FTree->Items(1));
    // Node 1 is focused before the form is shown, but the highlight colour also needs the tree
    // itself to hold the focus, hence SetFocus and Pump before the first pixel is read.
    ShowForm();
    FTree->SetFocus();
    Pump();
    const int rowHeight = FTree->RowHeight();
    const int top = FTree->HeaderHeight();
    // Focused: the selected row in clHighlight, the others in the window colour.
    EXPECT_EQ(Rgb(clHighlight), At(100, top + rowHeight + rowHeight / 2));
    // The very first line of the selected row is highlighted already. With rows 17 high, top + 16
    // is still row 0's grid line and top + 17 is the selection.
    EXPECT_EQ(Rgb(clHighlight), At(100, top + rowHeight));
    EXPECT_EQ(Rgb(clWindow), At(100, top + rowHeight / 2));
    EXPECT_EQ(Rgb(clWindow), At(100, top + 2 * rowHeight + rowHeight / 2));
    // Grid lines at each row's bottom and each column's right.
    EXPECT_EQ(Rgb(clBtnFace), At(60, top + rowHeight - 1));
    EXPECT_EQ(Rgb(clBtnFace), At(119, top + 3));
    // Unfocused: the selection turns button face.
    FEdit->SetFocus();
    Pump();
    EXPECT_EQ(Rgb(clBtnFace), At(100, top + rowHeight + rowHeight / 2));
    // Below the last row the window colour.
    EXPECT_EQ(Rgb(clWindow), At(100, top + 3 * rowHeight + 5));
}

TEST_F(TreeListPaintTest, WithoutRowSelectOnlyTheFocusedCellIsHighlighted) {
    TdxTreeListColumn* second = AddColumn("Second", 80);
    AddRow({"one", "x"});
    FTree->SetFocusedNode(FTree->Items(0));
    FTree->SetFocusedColumn(second->Index());
    ShowForm();
    FTree->SetFocus();
    Pump();
    const int y = FTree->HeaderHeight() + FTree->RowHeight() / 2;
    // x = 100 lies in the Name column and x = 190 in Second, which covers 120 to 199. Without
    // aoRowSelect the highlight must stay in the focused column although both cells belong to the
    // focused row.
    EXPECT_EQ(Rgb(clWindow), At(100, y));
    EXPECT_EQ(Rgb(clHighlight), At(190, y));
}

TEST_F(TreeListPaintTest, ExpandButtonsShowPlusWhileCollapsed) {
    TdxTreeListNode* parent = AddRow({"parent"});
    AddRow({"child"}, parent);
    // Tree lines run through the same level slot as the button, so they are turned off to leave
    // the box and its sign as the only marks there.
    FTree->SetShowLines(false);
    ShowForm();
    const int mid = FTree->HeaderHeight() + (FTree->RowHeight()) / 2;
    // The 9-pixel box in the level slot (centre x = 8).
    EXPECT_EQ(Rgb(clBtnShadow), At(4, mid));
    EXPECT_EQ(Rgb(clBtnShadow), At(12, mid - 4));
    EXPECT_EQ(Rgb(clWindowText), At(6, mid));
    EXPECT_EQ(Rgb(clWindowText), At(8, mid - 2)) << "the vertical bar of the plus";
    parent->Expand(false);
    Pump();
    EXPECT_EQ(Rgb(clWindowText), At(6, mid));
    EXPECT_EQ(Rgb(clWindow), At(8, mid - 2)) << "a minus once expanded";
    // The child has no button.
    EXPECT_EQ(Rgb(clWindow), At(20, mid + FTree->RowHeight()));
}

TEST_F(TreeListPaintTest, CheckCellsDrawTheSystemGlyphForTheirState) {
    auto* check = static_cast<TdxTreeListCheckColumn*>(AddColumn("Done", 40, TdxTreeListCheckColumn::Class));
    // One row for each state: checked, unchecked, and a value that is neither, which counts as
    // grayed. The order must match that of the states array below, since both are indexed by row.
    for (const char* value : {"True", "False", "maybe"}) AddRow({"", value});
    ShowForm();
    // The expected glyphs drawn directly with the same call.
    const UINT states[] = {DFCS_BUTTONCHECK | DFCS_FLAT | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_FLAT,
                           DFCS_BUTTON3STATE | DFCS_CHECKED | DFCS_FLAT};
    TBitmap expected;
    expected.SetSize(13, 13);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        RECT box{0, 0, 13, 13};
        DrawFrameControl(expected.Canvas().Handle(), &box, DFC_BUTTON, states[row]);
        const RECT cell = FTree->CellRect(FTree->Items(row), check);
        // The glyph is expected in the middle of the cell, with the division rounding down. For a
        // cell from 120 to 160 the left edge is (120 + 160 - 13) / 2 = 133.
        const int left = (cell.left + cell.right - 13) / 2, top = (cell.top + cell.bottom - 13) / 2;
        // Differences are counted, so that a glyph lying one pixel off gives one failure for its
        // row instead of up to 169.
        int differing = 0;
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 13; ++x)
                if (ColorToRGB(expected.Canvas().Pixel(x, y)) != At(left + x, top + y)) ++differing;
        EXPECT_EQ(0, differing);
    }
    EXPECT_EQ(TdxTreeListCheckColumn::csGrayed, check->CheckState(FTree->Items(2)));
}

TEST_F(TreeListPaintTest, ImageCellsPairImagesWithValuesAndShowOtherTextsAsText) {
    auto* images = new TImageList(FForm);
    TBitmap red;
    red.SetSize(16, 16);
    red.Canvas().Brush().SetColor(clRed);
    red.Canvas().FillRect(RECT{0, 0, 16, 16});
    images->Add(&red, nullptr);
    auto* column = static_cast<TdxTreeListImageColumn*>(AddColumn("State", 100, TdxTreeListImageColumn::Class));
    // The three lists are parallel: entry 0 of each belongs together, so the value "Approved" gets
    // image 0 and the description "Fine". A new value needs an entry at the same position in the
    // others.
    column->Values()->Add("Approved");
    column->ImageIndexes()->Add("0");
    column->Descriptions()->Add("Fine");
    column->SetImages(images);
    AddRow({"", "Approved"});
    AddRow({"", "Unknown"});
    ShowForm();
    const RECT paired = FTree->CellRect(FTree->Items(0), column);
    const RECT unpaired = FTree->CellRect(FTree->Items(1), column);
    const int pairedMid = (paired.top + paired.bottom) / 2, unpairedMid = (unpaired.top + unpaired.bottom) / 2;
    // The 16-pixel image starts near the cell's left edge, so left + 8 falls inside it, and the
    // area from left + 18 on is clear of it and can hold only a description.
    EXPECT_EQ(Rgb(clRed), At(paired.left + 8, pairedMid));
    EXPECT_TRUE(Ink(RECT{paired.left + 18, paired.top, paired.right, paired.bottom}, Rgb(clWindow)).empty())
        << "no description unless asked";
    // Six pixels above the middle a 16-pixel image would still have colour, whereas a line of text
    // leaves this point empty, so it tells the two apart.
    EXPECT_EQ(Rgb(clWindow), At(unpaired.left + 8, unpairedMid - 6));
    EXPECT_FALSE(Ink(unpaired, Rgb(clWindow)).empty()) << "the text itself";
    column->SetShowDescription(true);
    Pump();
    EXPECT_FALSE(Ink(RECT{paired.left + 18, paired.top, paired.right, paired.bottom}, Rgb(clWindow)).empty());
    EXPECT_EQ(u"Fine", column->DisplayText(FTree->Items(0)));
    EXPECT_EQ(0, column->CellImage(FTree->Items(0)));
    EXPECT_EQ(-1, column->CellImage(FTree->Items(1)));
}

TEST_F(TreeListPaintTest, CutTextsEndInAnEllipsisWhenAsked) {
    FName->SetWidth(60);
    AddRow({"A rather long text for a narrow column"});
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoDrawEndEllipsis});
    ShowForm();
    const RECT cell = FTree->CellRect(FTree->Items(0), FName);
    RECT textRect = cell;
    // The tree leaves two pixels free on each side of a cell's text. The expected text has to get
    // the same rectangle, or the ellipsis would fall after a different letter.
    InflateRect(&textRect, -2, -2);
    TBitmap expected;
    // The bitmap reaches from the origin to the cell's far corner, so the same x and y address the
    // cell in both pictures without an offset.
    expected.SetSize(cell.right, cell.bottom);
    expected.Canvas().Brush().SetColor(clWindow);
    expected.Canvas().FillRect(RECT{0, 0, cell.right, cell.bottom});
    expected.Canvas().Font().Assign(&FTree->Font());
    // DrawTextW is called on the bare device context and uses whatever font is selected there. The
    // canvas therefore has to create its handle and select its font first, or the text would be
    // drawn in the default font.
    expected.Canvas().RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
    SetBkMode(expected.Canvas().Handle(), TRANSPARENT);
    const std::u16string text = u"A rather long text for a narrow column";
    DrawTextW(expected.Canvas().Handle(), reinterpret_cast<LPCWSTR>(text.c_str()), int(text.size()), &textRect,
              DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | DT_END_ELLIPSIS);
    const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
    int differing = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
        for (int x = cell.left; x < cell.right; ++x)
            if (ColorToRGB(expected.Canvas().Pixel(x, y)) != screen.ColorAt(x, y)) ++differing;
    EXPECT_EQ(0, differing);
}

// The width asked for shows the text and the caption as a wider column shows them, in a row of
// the level asked for and in the font its drawing handler gives it; a pixel less cuts the one
// that decided it.
TEST_F(TreeListPaintTest, AWholeTextWidthShowsTheTextAndTheCaptionUncut) {
    auto* images = new TImageList(FForm);
    TBitmap picture;
    picture.SetSize(16, 16);
    images->Add(&picture, nullptr);
    // With the ellipsis on, a text that lacks a single pixel changes visibly, which is what the
    // last check of each case relies on.
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoDrawEndEllipsis});
    // A row of each level, the deeper ones shown.
    TdxTreeListNode* rows[3] = {AddRow({""}), nullptr, nullptr};
    rows[1] = rows[0]->AddChild();
    rows[2] = rows[1]->AddChild();
    // The argument makes the nested row expand as well; otherwise the level 2 row would stay
    // hidden and have no cell to compare.
    rows[0]->Expand(true);
    ShowForm();
    auto pixels = [&](const RECT& r) {
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        std::vector<COLORREF> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.push_back(screen.ColorAt(x, y));
        return out;
    };
    // The handler draws the row holding "bold:" in bold (and hides the mark).
    FTree->OnCustomDrawCell = [](TObject*, TdxTreeListDrawCellInfo& Info) {
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. The five characters erased next are the length of "bold:", which is why the
        // widths below are asked for c.Text without the mark.
        if (Info.Text.rfind("bold:", 0) != 0) return;
        Info.Text.erase(0, 5);
        Info.Font->SetStyle(Info.Font->Style() + TFontStyles{fsBold});
    };
    // TextDecides tells which of the two needs the greater width and is thus the one cut at a
    // pixel less. "RES0001-W" outgrows the caption "ID", while "Full Revision ID" with its sort
    // mark outgrows the text "A". A wrong flag fails the last check of the case.
    struct Case {
        const char* Caption;
        const char* Text;
        int Level;
        bool Images, ShowRoot, ShowGrid, Sorted, TextDecides, Bold;
    };
    for (const Case& c : {Case{"ID", "RES0001-W", 0, false, false, false, false, true, false},
                          Case{"ID", "DOC-0001-A", 0, true, true, true, false, true, false},
                          Case{"Full Revision ID", "A", 0, false, false, false, true, false, false},
                          // Two indents more than a top-level row, with and without the root's.
                          Case{"ID", "RES0001-W", 2, true, true, true, false, true, false},
                          Case{"ID", "RES0001-W", 2, false, false, false, false, true, false},
                          // Drawn bold, wider than the column's font makes it.
                          Case{"ID", "RES0001-W", 0, false, false, false, false, true, true},
                          Case{"ID", "RES0001-W", 1, true, true, true, false, true, true}}) {
        SCOPED_TRACE(c.Caption + std::string(" / ") + c.Text + " / level " + std::to_string(c.Level) +
                     (c.Bold ? " / bold" : ""));
        TdxTreeListNode* row = rows[c.Level];
        // The rows live through all the cases, so the text of the previous one is removed first,
        // together with its "bold:" mark.
        for (TdxTreeListNode* other : rows) other->SetStrings(0, "");
        FName->SetCaption(c.Caption);
        FName->SetSorted(c.Sorted ? csUp : csNone);
        row->SetStrings(0, (c.Bold ? "bold:" : "") + std::string(c.Text));
        FTree->SetImages(c.Images ? images : nullptr);
        FTree->SetShowRoot(c.ShowRoot);
        FTree->SetShowGrid(c.ShowGrid);
        // CellFont gives the font after the drawing handler has had its say. The assertion stops
        // the test here, because a width measured in the wrong font would make the comparisons
        // below meaningless.
        TFont font;
        FTree->CellFont(row, FName, font);
        ASSERT_EQ(c.Bold, font.Style().Contains(fsBold));
        const int whole = FTree->WholeTextWidth(FName, c.Text, c.Level, font);
        if (c.Bold) {
            EXPECT_GT(whole, FTree->WholeTextWidth(FName, c.Text, c.Level)) << "bold is wider";
        }
        // The text and the caption as the column shows them at a width, up to where the grid
        // line and the sort mark begin at the width asked for.
        auto shown = [&](int width) {
            FName->SetWidth(width);
            Pump();
            const RECT cell = FTree->CellRect(row, FName);
            const RECT header = FTree->HeaderRect(FName);
            return std::make_pair(pixels(RECT{cell.left, cell.top, header.left + whole - 1, cell.bottom - 1}),
                                  pixels(RECT{header.left + 2, header.top + 2, header.left + whole - 12, header.bottom - 2}));
        };
        // The version 40 pixels wider has room to spare and serves as the reference for the uncut
        // look.
        const auto wide = shown(whole + 40);
        const auto exact = shown(whole);
        EXPECT_TRUE(exact.first == wide.first) << "the text is cut at " << whole;
        EXPECT_TRUE(exact.second == wide.second) << "the caption is cut at " << whole;
        const auto less = shown(whole - 1);
        // Only the deciding part is compared, since the shorter one may well be complete at a
        // pixel less.
        EXPECT_FALSE((c.TextDecides ? less.first : less.second) == (c.TextDecides ? wide.first : wide.second))
            << "a pixel less still shows it whole";
    }
}

// Where a frame's link test measures a right-aligned cell's text, the tree drew it.
TEST_F(TreeListPaintTest, ARightAlignedCellsTextLiesWhereTheLinkTestMeasuresIt) {
    FName->SetAlignment(taRightJustify);
    AddRow({"12,345.00"});
    ShowForm();
    const RECT cell = FTree->CellRect(FTree->Items(0), FName);
    RECT shrunk = cell;
    InflateRect(&shrunk, -2, -2);
    HDC dc = CreateCompatibleDC(nullptr);
    // The measurement must use the tree's font. The previous object is selected back before the
    // context is deleted, so the font is not left selected in it.
    HGDIOBJ old = SelectObject(dc, FTree->Font().Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(u"12,345.00"), 9, &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    RECT link{shrunk.left, shrunk.top, shrunk.left + size.cx, shrunk.top + size.cy};
    // A right-aligned text takes all the free width on its left, but only half of the free height
    // above it. If the cell goes from 0 to 120, the shrunk one goes from 2 to 118; a text 50 wide
    // leaves dx = 116 - 50 = 66 and lies from 68 to 118. A text too large for the cell is not
    // moved, so it keeps the left or top edge.
    const int dx = (shrunk.right - shrunk.left) - size.cx, dy = ((shrunk.bottom - shrunk.top) - size.cy) / 2;
    if (dx > 0) OffsetRect(&link, dx, 0);
    if (dy > 0) OffsetRect(&link, 0, dy);
    const std::vector<POINT> ink = Ink(cell, Rgb(clWindow));
    ASSERT_FALSE(ink.empty());
    for (const POINT& p : ink)
        EXPECT_TRUE(PtInRect(&link, p)) << p.x << "," << p.y << " outside " << link.left << "," << link.top << "," << link.right << ","
                                        << link.bottom << " cell " << cell.left << "," << cell.top << "," << cell.right << "," << cell.bottom;
}

TEST_F(TreeListPaintTest, FooterAndBandsDrawTheirTexts) {
    TdxTreeListColumn* price = AddColumn("Price", 80);
    FTree->Bands()->Add()->SetCaption("Items");
    FTree->Bands()->Add()->SetCaption("Pricing");
    // Name stays in the first band, so moving Price to band 1 makes that band begin where Name
    // ends, at x = 120.
    price->SetBandIndex(1);
    price->SetFooterText("TOTAL");
    FTree->SetShowBands(true);
    FTree->SetShowFooter(true);
    int footerCalls = 0;
    FTree->OnCustomDrawFooterCell = [&](TObject*, TdxTreeListDrawCellInfo& info) {
        ++footerCalls;
        if (info.Column == price) info.Color = clYellow;
    };
    AddRow({"a", "1"});
    ShowForm();
    const RECT band = FTree->BandRect(1);
    EXPECT_EQ(120, band.left);
    EXPECT_FALSE(Ink(RECT{band.left + 3, band.top + 3, band.right - 3, band.bottom - 3}, Rgb(clBtnFace)).empty());
    RECT footer = FTree->FooterCellRect(price);
    // One call for each of the two columns, the one without a footer text included. Another paint
    // of the footer before this line would raise the count.
    EXPECT_EQ(2, footerCalls);
    EXPECT_EQ(Rgb(clYellow), At(footer.right - 4, footer.top + 4));
    InflateRect(&footer, -3, -4);
    EXPECT_FALSE(Ink(footer, Rgb(clYellow)).empty()) << "the footer text";
    // The rectangle was already shrunk, so with the Price cell at 120 to 200 this covers x from 3
    // to 37, which lies inside the footer cell of Name and clear of its edges.
    EXPECT_TRUE(Ink(RECT{footer.left - 120, footer.top, footer.right - 120 - 40, footer.bottom}, Rgb(clBtnFace)).empty())
        << "an empty footer cell";
}

// A footer text that a row cell of the column would show whole shows whole too.
TEST_F(TreeListPaintTest, AFooterTextAsWideAsACellsShowsWhole) {
    // With an empty caption only the text decides what WholeTextWidth returns for this column.
    TdxTreeListColumn* price = AddColumn("", 80);
    FTree->SetShowFooter(true);
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoDrawEndEllipsis});
    // Red on yellow lets the glyphs be found by colour alone, so the cell's sunken edges and the
    // grid line do not count as text.
    FTree->OnCustomDrawFooterCell = [&](TObject*, TdxTreeListDrawCellInfo& info) {
        info.Color = clYellow;
        info.Font->SetColor(clRed);
    };
    AddRow({"a", "0.05"});
    ShowForm();
    // The text's pixels in the footer cell, from its leftmost one: a text that only just fits
    // may lie a pixel off where a wide column has it, but must show all of its glyphs. A text
    // cut anyway stays inside the sunken face, as in any footer cell.
    bool inFace = true;
    auto shown = [&](int width) {
        price->SetWidth(width);
        Pump();
        const RECT r = FTree->FooterCellRect(price);
        RECT face = r;
        InflateRect(&face, -3, -3);
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        std::vector<POINT> out;
        inFace = true;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (screen.ColorAt(x, y) == Rgb(clRed)) {
                    out.push_back(POINT{x, y});
                    inFace = inFace && PtInRect(&face, out.back());
                }
        // Moves the text so that its leftmost pixel is at 0: points at x = 150 and 153 become 0
        // and 3. The y values stay as they are, so a vertical shift still counts as a difference.
        // If nothing red was found the list is simply empty.
        LONG left = r.right;
        for (const POINT& p : out) left = std::min(left, p.x);
        for (POINT& p : out) p.x -= left;
        return out;
    };
    auto same = [](const std::vector<POINT>& a, const std::vector<POINT>& b) {
        // The sizes are compared first because this form of std::equal reads as many elements from
        // b as a has.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; });
    };
    struct Case {
        const char* Text;
        TAlignment Alignment;
        bool ShowGrid;
    };
    for (const Case& c : {Case{"0.05", taRightJustify, true}, Case{"12,345.67", taRightJustify, false},
                          Case{"TOTAL", taLeftJustify, true}, Case{"TOTAL", taLeftJustify, false},
                          Case{"3 parts", taCenter, true}}) {
        SCOPED_TRACE(c.Text + std::string(c.ShowGrid ? " with" : " without") + " the grid");
        price->SetAlignment(c.Alignment);
        price->SetFooterText(c.Text);
        FTree->SetShowGrid(c.ShowGrid);
        const int whole = FTree->WholeTextWidth(price, c.Text);
        const std::vector<POINT> wide = shown(whole + 40);
        ASSERT_FALSE(wide.empty());
        EXPECT_TRUE(same(wide, shown(whole))) << "the footer cuts at " << whole;
        EXPECT_FALSE(same(wide, shown(whole - 1))) << "a pixel less still shows it whole";
        // Each call of shown resets inFace, so this is the result of the last one, at whole - 1,
        // where the text is cut.
        EXPECT_TRUE(inFace) << "the cut text leaves the sunken face";
    }
}

TEST_F(TreeListPaintTest, HandlersChangeACellOrDrawItThemselves) {
    AddRow({"plain"});
    AddRow({"mine"});
    FTree->OnCustomDrawCell = [](TObject*, TdxTreeListDrawCellInfo& info) {
        if (info.Text == "mine") {
            info.Canvas->Brush().SetColor(clLime);
            info.Canvas->FillRect(info.Rect);
            // Done tells the tree that the cell is finished. Without it the tree would go on with
            // its own background and text, and the cell would not stay purely lime. The other
            // branch leaves Done alone and only changes what the tree itself draws with.
            info.Done = true;
        } else {
            info.Color = clAqua;
            info.Text = "";
        }
    };
    ShowForm();
    const RECT plain = FTree->CellRect(FTree->Items(0), FName);
    const RECT mine = FTree->CellRect(FTree->Items(1), FName);
    EXPECT_TRUE(Ink(plain, Rgb(clAqua)).empty()) << "the colour changed and the text removed";
    EXPECT_TRUE(Ink(mine, Rgb(clLime)).empty()) << "the handler's drawing alone";
}

TEST_F(TreeListPaintTest, DrawTransparentLeavesBackgroundsUnfilled) {
    AddRow({""});
    ShowForm();
    TBitmap picture;
    picture.SetSize(300, 200);
    // A device context passed as the message's WPARAM makes the tree paint into the bitmap. The
    // bitmap is refilled each time, so magenta that is still there afterwards was left untouched
    // by that paint. The pixel read lies three row heights below the header, under the only row.
    auto paintOnMagenta = [&] {
        picture.Canvas().Brush().SetColor(TColor(0xFF00FF));
        picture.Canvas().FillRect(RECT{0, 0, 300, 200});
        FTree->Perform(WM_PAINT, reinterpret_cast<WPARAM>(picture.Canvas().Handle()));
        return ColorToRGB(picture.Canvas().Pixel(60, FTree->HeaderHeight() + FTree->RowHeight() * 3));
    };
    EXPECT_EQ(Rgb(clWindow), paintOnMagenta());
    FTree->SetDrawTransparent(true);
    EXPECT_EQ(RGB(255, 0, 255), paintOnMagenta());
}

TEST_F(TreeListPaintTest, TreeLinesAreDottedFromParentToChildren) {
    TdxTreeListNode* parent = AddRow({"parent"});
    AddRow({"one"}, parent);
    AddRow({"two"}, parent);
    // A button would be drawn over the lines, so it is turned off.
    FTree->SetShowButtons(false);
    parent->Expand(false);
    ShowForm();
    const int rowHeight = FTree->RowHeight();
    const int top = FTree->HeaderHeight();
    const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
    // The children's level slot has its centre at x = 16 + 8: a vertical run through the first
    // child's row, and half of the last's; every other pixel is drawn.
    auto lineDots = [&](int x, int y1, int y2) {
        int dots = 0;
        // A comparison adds 1 when the pixel has the line's colour and 0 otherwise.
        for (int y = y1; y < y2; ++y) dots += screen.ColorAt(x, y) == Rgb(clGrayText);
        return dots;
    };
    // With rows 17 high, every other pixel gives 8 dots, and one more or less is allowed because
    // the pattern may start on either pixel. The last child's upper half is 8 pixels and must hold
    // at least 17 / 4 = 4 dots.
    EXPECT_NEAR(rowHeight / 2, lineDots(24, top + rowHeight, top + 2 * rowHeight), 1);
    EXPECT_GE(lineDots(24, top + 2 * rowHeight, top + 2 * rowHeight + rowHeight / 2), rowHeight / 4);
    EXPECT_EQ(0, lineDots(24, top + 2 * rowHeight + rowHeight / 2 + 1, top + 3 * rowHeight)) << "the last child ends the line";
    FTree->SetShowLines(false);
    Pump();
    // Composed again after the repaint, so that the pixels read are those without lines. The loop
    // covers all three rows, the parent's included.
    const gdi::TPixelAccess after = gdi::BitmapPixels(win::ComposeScreen());
    int dots = 0;
    for (int y = top; y < top + 3 * rowHeight; ++y) dots += after.ColorAt(24, y) == Rgb(clGrayText);
    EXPECT_EQ(0, dots);
}

TEST_F(TreeListPaintTest, FarEasternTextLeavesInkOfItsOwnGlyphs) {
    AddRow({"漢字"});
    AddRow({"字漢"});
    ShowForm();
    const RECT first = FTree->CellRect(FTree->Items(0), FName);
    const RECT second = FTree->CellRect(FTree->Items(1), FName);
    const std::vector<POINT> a = Ink(first, Rgb(clWindow));
    std::vector<POINT> b = Ink(second, Rgb(clWindow));
    // Guards the comparison below: two blank or nearly blank cells would say nothing about the
    // glyphs.
    EXPECT_GT(a.size(), 30u);
    // Glyphs that were drawn as the same missing-glyph box would leave the same ink in both orders.
    for (POINT& p : b) p.y -= second.top - first.top;
    EXPECT_NE(a, b);
}

TEST_F(TreeListPaintTest, AHandlerRebuildingTheTreeWhileItDrawsLeavesItSound) {
    TdxTreeListColumn* second = AddColumn("Second", 60);
    for (const char* name : {"a", "b", "c"}) AddRow({name, "x"});
    FTree->SetFocusedNode(FTree->Items(1));
    int rebuilds = 0;
    FTree->OnCustomDrawCell = [&](TObject*, TdxTreeListDrawCellInfo& info) {
        // The counter goes up only when the text is "b", and the old value 0 lets the first such
        // call through. A later "b" would return here but still be counted, so the check for 1
        // also shows that the removed row is not drawn again.
        if (info.Text != "b" || rebuilds++) return;
        // This destroys the row being painted, the focused node and a column while the tree is
        // still in its paint loop. The handler does not use info after this point. The tree has to
        // finish the paint without using the old nodes or the freed column.
        FTree->Clear();
        AddRow({"new"});
        second->Free();
    };
    ShowForm();
    // Gives the rebuilt tree the chance to repaint before its pixels are checked.
    Pump();
    EXPECT_EQ(1, rebuilds);
    EXPECT_EQ((std::vector<std::string>{"new"}), Texts());
    EXPECT_EQ(1, FTree->ColumnCount());
    EXPECT_EQ(nullptr, FTree->FocusedNode());
    EXPECT_FALSE(Ink(FTree->CellRect(FTree->Items(0), FName), Rgb(clWindow)).empty()) << "the rebuilt tree is drawn";
}

// A sample tree in both flat looks, compared with committed pictures. Font rendering may move a
// few pixels between FreeType versions, so a pixel counts as changed only beyond 24 levels in
// some channel, and at most 0.5 % of the pixels may change. VELMORA_UPDATE_GOLDEN=1 writes them anew.
class TreeListGoldenTest : public TreeListPaintTest, public ::testing::WithParamInterface<TdxLookAndFeel> {};

TEST_P(TreeListGoldenTest, ASampleTreeMatchesItsCommittedPicture) {
    // The edit starts at x = 310 and the picture is 320 wide, so a strip of it would otherwise be
    // in the picture.
    FEdit->SetVisible(false);
    auto* images = new TImageList(FForm);
    for (TColor colour : {clRed, clGreen}) {
        TBitmap square;
        square.SetSize(16, 16);
        square.Canvas().Brush().SetColor(clWindow);
        square.Canvas().FillRect(RECT{0, 0, 16, 16});
        square.Canvas().Brush().SetColor(colour);
        // A 10-pixel square with a margin of 3 in the window colour; image 0 is red and image 1
        // green.
        square.Canvas().FillRect(RECT{3, 3, 13, 13});
        images->Add(&square, nullptr);
    }
    // The tree ends at x = 310 and y = 210, so the 320 by 220 picture shows it with 10 pixels of
    // the form on every side, border included.
    FTree->SetBounds(10, 10, 300, 200);
    FTree->SetBorderStyle(bsSingle);
    FTree->SetLookAndFeel(GetParam());
    FTree->SetShowBands(true);
    FTree->SetShowGrid(true);
    FTree->SetShowFooter(true);
    FTree->SetImages(images);
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoRowSelect});
    FTree->Bands()->Add()->SetCaption("Part");
    FTree->Bands()->Add()->SetCaption("State");
    auto* done = AddColumn("Done", 50, TdxTreeListCheckColumn::Class);
    auto* status = static_cast<TdxTreeListImageColumn*>(AddColumn("Status", 70, TdxTreeListImageColumn::Class));
    done->SetBandIndex(1);
    status->SetBandIndex(1);
    status->Values()->Add("Approved");
    status->ImageIndexes()->Add("1");
    FName->SetFooterText("3 parts");
    FName->SetSorted(csUp);
    // The rows cover the three check states, a status paired with an image, one shown as text
    // ("Proposed") and an empty one. Changing a value here changes the picture and calls for new
    // golden files.
    TdxTreeListNode* resistors = AddRow({"Resistors", "True", "Approved"});
    resistors->SetImageIndex(0);
    AddRow({"R 10k", "False", "Approved"}, resistors)->SetImageIndex(1);
    AddRow({"R 4k7", "maybe", "Proposed"}, resistors)->SetImageIndex(1);
    AddRow({"Capacitors", "True", ""})->SetImageIndex(0);
    // The children have to be visible before one of them is focused and shown as the selected row.
    resistors->Expand(false);
    ShowForm();
    FTree->SetFocus();
    FTree->SetFocusedNode(resistors->Items(0));
    Pump();
    TBitmap picture(320, 220);
    const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
    const gdi::TPixelAccess target = gdi::BitmapPixels(picture.Handle());
    // Copies the top left part of the composed screen into a bitmap of the golden picture's size.
    for (int y = 0; y < 220; ++y)
        for (int x = 0; x < 320; ++x) target.Row(y)[x] = screen.At(x, y);
    // The choice knows two looks: whatever is not lfFlat is compared with the ultraflat picture. A
    // further look needs its own file here and its own name in the generator below, where test
    // names must be unique.
    EXPECT_TRUE(velmora::test::MatchesGolden(picture.Handle(),
                                             GetParam() == lfFlat ? "dx/treelist_flat.png" : "dx/treelist_ultraflat.png"));
}

INSTANTIATE_TEST_SUITE_P(Looks, TreeListGoldenTest, ::testing::Values(lfFlat, lfUltraFlat),
                         [](const ::testing::TestParamInfo<TdxLookAndFeel>& info) {
                             return std::string(info.param == lfFlat ? "Flat" : "UltraFlat");
                         });

}  // namespace
