/*
 * Reads single pixels from the composed screen and compares them with the colours that a selection
 * style, border or transparency setting should give. The fixture shows the form and drags one
 * block of cells before each test body runs, so a test only changes a setting and samples. Cell
 * centres come from CellRect, and frame points from cell, header and window rectangles. The cells
 * hold empty texts, so no glyph lies over a sampled centre.
 */
#include "rtl/xp/XPTreeList.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/win/WindowSystem.h"
#include "rtl/RT_ClientProcs.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <string>

namespace {

using namespace velmora;

// A grid of three columns over a form of another colour; rows 0..5, rows 1-2 and columns 0-1
// selected by a drag, the pixels read from the composed screen.
class XPTreeListPaintTest : public vcl::test::VclTest {
protected:
    XPTreeListPaintTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 400, 300);
        FForm->SetColor(TColor(0x2040C0));
        FGrid = new TXPTreeList(FForm);
        FGrid->SetParent(FForm);
        FGrid->SetBounds(10, 10, 300, 200);
        FGrid->SetShowGrid(false);
        // With editing off, no in-place editor can open over a cell and cover the pixels to be
        // read.
        FGrid->SetOptions(FGrid->Options() - TdxTreeListOptions{aoImmediateEditor, aoEditing});
        for (const char* name : {"A", "B", "C"}) FGrid->CreateColumn(TdxTreeListColumn::Class)->SetName(name);
        for (int i = 0; i < 6; ++i) {
            TdxTreeListNode* n = FGrid->Add();
            for (int c = 0; c < 3; ++c) n->SetStrings(c, "");
        }
        FForm->Show();
        Pump();
        // Comes last because the points are worked out from the layout of the shown grid.
        Drag(1, 0, 2, 1);
    }
    // The form owns the grid, so freeing the form is enough.
    ~XPTreeListPaintTest() override { FForm->Free(); }
    POINT CellPoint(int row, int column) {
        const RECT r = FGrid->CellRect(FGrid->VisibleRow(row), FGrid->VisibleColumns(column));
        return FGrid->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // All four events are queued before the one Pump, so both points come from the layout as it
    // was before the drag began.
    void Drag(int row1, int col1, int row2, int col2) {
        win::PostMouseMove(CellPoint(row1, col1));
        win::PostMouseButton(win::TMouseButton::Left, true, CellPoint(row1, col1));
        win::PostMouseMove(CellPoint(row2, col2));
        win::PostMouseButton(win::TMouseButton::Left, false, CellPoint(row2, col2));
        Pump();
    }
    // Pumps first, so that the repaint caused by a setter has reached the screen before the pixel
    // is read.
    COLORREF Cell(int row, int column) {
        Pump();
        const POINT p = CellPoint(row, column);
        return ScreenPixel(p.x, p.y);
    }
    COLORREF Rgb(TColor c) { return ColorToRGB(c); }
    TForm* FForm;
    TXPTreeList* FGrid;
};

TEST_F(XPTreeListPaintTest, RowColumnStyleMarksTheCellsTheirRowsAndColumns) {
    EXPECT_EQ(Rgb(clHotLight), Cell(1, 0));
    EXPECT_EQ(Rgb(clHotLight), Cell(2, 1));
    EXPECT_EQ(0xE8E8E8u, Cell(1, 2));  // selected row, other column
    EXPECT_EQ(0xE8E8E8u, Cell(4, 1));  // selected column, other row
    EXPECT_EQ(Rgb(clWindow), Cell(4, 2));
    // Rows count from 0, so row 5 takes the odd colour and row 4 keeps the window's; a selected
    // cell keeps its own.
    FGrid->SetShowOddRowColor(true);
    EXPECT_EQ(0xFAFAFAu, Cell(5, 2));
    EXPECT_EQ(Rgb(clWindow), Cell(4, 2));
    EXPECT_EQ(Rgb(clHotLight), Cell(1, 0));
}

TEST_F(XPTreeListPaintTest, CellsOnlyStyleMarksTheSelectedCellsAlone) {
    FGrid->SetSelectionDrawStyle(sdsCellsOnly);
    EXPECT_EQ(Rgb(clHighlight), Cell(1, 0));
    EXPECT_EQ(Rgb(clHighlight), Cell(2, 1));
    EXPECT_EQ(Rgb(clWindow), Cell(1, 2));
    EXPECT_EQ(Rgb(clWindow), Cell(4, 1));
}

TEST_F(XPTreeListPaintTest, SpreadsheetStyleFramesAndTintsTheBlock) {
    FGrid->SetSelectionDrawStyle(sdsSpreadsheet);
    // A colour unlike the default shows where it is used: the tint blends with it, while the
    // unselected cell below is still expected in clWindow.
    FGrid->SetColor(TColor(0xF0F0F0));
    Pump();
    const RECT first = FGrid->CellRect(FGrid->VisibleRow(1), FGrid->VisibleColumns(0));
    const RECT last = FGrid->CellRect(FGrid->VisibleRow(2), FGrid->VisibleColumns(1));
    const RECT header = FGrid->HeaderRect(FGrid->VisibleColumns(0));
    const POINT topLeft = FGrid->ClientToScreen(POINT{header.left, first.top});
    const POINT bottomRight = FGrid->ClientToScreen(POINT{last.right, last.bottom});
    const COLORREF bar = Rgb(cl3DDkShadow);
    // Right and bottom edges of a RECT are exclusive, hence the -1 and -2. Top, left and right are
    // probed two pixels deep, the bottom at its outermost pixel.
    for (const POINT p : {POINT{topLeft.x + 5, topLeft.y}, POINT{topLeft.x + 5, topLeft.y + 1}, POINT{topLeft.x, topLeft.y + 5},
                          POINT{topLeft.x + 1, topLeft.y + 5}, POINT{bottomRight.x - 1, topLeft.y + 5},
                          POINT{bottomRight.x - 2, topLeft.y + 5}, POINT{topLeft.x + 5, bottomRight.y - 1}})
        EXPECT_EQ(bar, ScreenPixel(p.x, p.y)) << p.x << "," << p.y;
    // The blend is masked bit by bit with the window colour; a white window leaves it unchanged.
    const COLORREF tint = Rgb(BlendColors(clHighlight, FGrid->Color())) & Rgb(clWindow);
    EXPECT_EQ(tint, Cell(1, 0));
    EXPECT_EQ(tint, Cell(2, 1));
    EXPECT_EQ(Rgb(clWindow), Cell(1, 2));
    EXPECT_NE(bar, ScreenPixel(topLeft.x + 5, topLeft.y + 2));  // the bars are 2 pixels
}

TEST_F(XPTreeListPaintTest, UltraFlatFramesInBorderColorAndTransparentShowsTheParent) {
    FGrid->SetBorderStyle(bsSingle);
    FGrid->SetLookAndFeel(lfUltraFlat);
    FGrid->SetBorderColor(TColor(0x00FF00));
    Pump();
    RECT outer;
    GetWindowRect(FGrid->Handle(), &outer);
    // The window rectangle includes the border, and 50 pixels down is well clear of the corner.
    EXPECT_EQ(0x00FF00u, ScreenPixel(outer.left, outer.top + 50));
    EXPECT_EQ(0x00FF00u, ScreenPixel(outer.right - 1, outer.top + 50));
    // Below the last row: the grid's colour, or with DrawTransparent the form's.
    const POINT below = FGrid->ClientToScreen(POINT{50, FGrid->ClientHeight() - 5});
    EXPECT_EQ(Rgb(FGrid->Color()), ScreenPixel(below.x, below.y));
    FGrid->SetDrawTransparent(true);
    Pump();
    EXPECT_EQ(0x2040C0u, ScreenPixel(below.x, below.y));
}

}  // namespace
