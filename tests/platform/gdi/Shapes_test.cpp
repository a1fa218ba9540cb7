/*
 * Draws lines, rectangles, ellipses, polygons, pattern fills and single pixels on small memory
 * canvases and compares the resulting pixels. Most shapes are checked as a text picture in which
 * '#' marks pixels of one exact colour, the rest by single points or by the bounding box of the
 * ink. Pen and brush raster operations run from tables that list the inputs and the expected
 * colour. Objects made for a test must leave the DC before they are deleted, which a scoped holder
 * takes care of where it is used.
 */
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {
using velmora::gdi::test::TCanvasDC;

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);

// Selects an object for the length of a scope and owns it: the destructor puts the former object
// back first, since a selected object must not be deleted. Declare it after the canvas, so that it
// is destroyed while the DC still exists.
struct TSelected {
    TSelected(HDC dc, HGDIOBJ o) : FDC(dc), FObject(o), FOld(SelectObject(dc, o)) {}
    ~TSelected() {
        SelectObject(FDC, FOld);
        DeleteObject(FObject);
    }
    HDC FDC;
    HGDIOBJ FObject, FOld;
};

TEST(Shapes, FrameRectDrawsOnePixelInside) {
    TCanvasDC c(6, 5);
    HBRUSH black = CreateSolidBrush(Black);
    // Right and bottom are exclusive: the frame covers columns 1 to 4 and rows 1 to 3, and the
    // middle stays as it was.
    RECT r{1, 1, 5, 4};
    FrameRect(c.DC(), &r, black);
    EXPECT_EQ((std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}), c.Picture(Black));
    DeleteObject(black);
}

TEST(Shapes, FillRectTakesSystemColourIndexPlusOne) {
    TCanvasDC c(2, 2, Black);
    RECT r{0, 0, 1, 1};
    // A small integer in place of a brush handle names a system colour. The added one keeps colour
    // index 0 apart from a null handle.
    FillRect(c.DC(), &r, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1)));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), c.At(0, 0));
    EXPECT_EQ(Black, c.At(1, 1));
}

TEST(Shapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    TCanvasDC c(6, 5);
    TSelected brush(c.DC(), CreateSolidBrush(RGB(0, 0, 255)));
    // No pen is selected here, so the DC's default black pen draws the outline on columns 0 to 4
    // and rows 0 to 3, and the blue brush fills what is inside.
    Rectangle(c.DC(), 0, 0, 5, 4);
    EXPECT_EQ((std::vector<std::string>{"#####.", "#...#.", "#...#.", "#####.", "......"}), c.Picture(Black));
    EXPECT_EQ(RGB(0, 0, 255), c.At(1, 1));
    EXPECT_EQ(RGB(0, 0, 255), c.At(3, 2));
}

TEST(Shapes, RectangleWithoutAPenIsOnePixelSmaller) {
    TCanvasDC c(6, 5);
    SelectObject(c.DC(), GetStockObject(NULL_PEN));
    SelectObject(c.DC(), GetStockObject(BLACK_BRUSH));
    // The same box as with a pen, but the fill ends one pixel earlier on the right and at the
    // bottom: 4 x 3 pixels instead of 5 x 4.
    Rectangle(c.DC(), 0, 0, 5, 4);
    EXPECT_EQ((std::vector<std::string>{"####..", "####..", "####..", "......", "......"}), c.Picture(Black));
}

TEST(Shapes, EllipseStaysInsideItsBoxAndIsSymmetric) {
    TCanvasDC c(20, 20);
    SelectObject(c.DC(), GetStockObject(BLACK_BRUSH));
    Ellipse(c.DC(), 2, 3, 16, 13);
    EXPECT_EQ((RECT{2, 3, 16, 13}), c.InkBox(White));
    EXPECT_EQ(White, c.At(2, 3));  // corners of the box stay clear
    // The box spans columns 2 to 15, so column x mirrors to 2 + 15 - x = 17 - x.
    for (int y = 3; y < 13; ++y)
        for (int x = 2; x < 16; ++x) EXPECT_EQ(c.At(x, y), c.At(17 - x, y)) << x << "," << y;
}

TEST(Shapes, LinesStopShortOfTheirEndPoint) {
    TCanvasDC c(6, 4);
    MoveToEx(c.DC(), 1, 1, nullptr);
    LineTo(c.DC(), 5, 1);
    MoveToEx(c.DC(), 0, 0, nullptr);
    // The end point is left out, so the diagonal sets (0, 0), (1, 1) and (2, 2). The current
    // position still moves to (3, 3), which lets a following line start on the pixel that was
    // skipped.
    LineTo(c.DC(), 3, 3);
    EXPECT_EQ((std::vector<std::string>{"#.....", ".####.", "..#...", "......"}), c.Picture(Black));
    POINT p;
    GetCurrentPositionEx(c.DC(), &p);
    EXPECT_EQ((POINT{3, 3}), p);
}

// One row of the pen table: the ROP2 mode, the two colours that go in and the colour that must
// come out.
struct TRop2Case {
    int Mode;
    COLORREF Pen, Dest, Expected;
};

class PenModes : public ::testing::TestWithParam<TRop2Case> {};

TEST_P(PenModes, CombinePenAndDestinationBitwise) {
    const TRop2Case& k = GetParam();
    TCanvasDC c(3, 3, k.Dest);
    TSelected pen(c.DC(), CreatePen(PS_SOLID, 1, k.Pen));
    SetROP2(c.DC(), k.Mode);
    MoveToEx(c.DC(), 0, 1, nullptr);
    // The end point is exclusive, so x must run to 3 to cover all three columns of row 1. Row 0
    // shows that nothing beside the line is touched.
    LineTo(c.DC(), 3, 1);
    EXPECT_EQ(k.Expected, c.At(1, 1));
    EXPECT_EQ(k.Dest, c.At(1, 0));
}

// Modes work on each bit of each channel. R2_NOT ignores the pen: 200 becomes 255 - 200 = 55.
// R2_MASKPENNOT is the pen and the inverted destination: 0xFF & ~0x0F = 0xF0 in red, 0xFF & ~0xF0
// = 0x0F in green.
INSTANTIATE_TEST_SUITE_P(
    Table, PenModes,
    ::testing::Values(TRop2Case{R2_COPYPEN, RGB(10, 20, 30), RGB(200, 100, 50), RGB(10, 20, 30)},
                      TRop2Case{R2_NOT, RGB(10, 20, 30), RGB(200, 100, 50), RGB(55, 155, 205)},
                      TRop2Case{R2_MASKPEN, RGB(0, 255, 0), RGB(200, 100, 50), RGB(0, 100, 0)},
                      TRop2Case{R2_MERGEPEN, RGB(0x0F, 0, 0xF0), RGB(0xF0, 0x11, 0x0F), RGB(0xFF, 0x11, 0xFF)},
                      TRop2Case{R2_XORPEN, RGB(0xFF, 0x0F, 0), RGB(0x0F, 0x0F, 0x0F), RGB(0xF0, 0, 0x0F)},
                      TRop2Case{R2_NOP, RGB(1, 2, 3), RGB(200, 100, 50), RGB(200, 100, 50)},
                      TRop2Case{R2_BLACK, RGB(1, 2, 3), RGB(200, 100, 50), RGB(0, 0, 0)},
                      TRop2Case{R2_WHITE, RGB(1, 2, 3), RGB(200, 100, 50), RGB(255, 255, 255)},
                      TRop2Case{R2_MASKPENNOT, RGB(0xFF, 0xFF, 0), RGB(0x0F, 0xF0, 0xFF), RGB(0xF0, 0x0F, 0)}));

TEST(Shapes, XorPenDrawnTwiceLeavesNoTrace) {
    TCanvasDC c(4, 4, RGB(12, 34, 56));
    TSelected pen(c.DC(), CreatePen(PS_SOLID, 1, RGB(200, 150, 100)));
    SetROP2(c.DC(), R2_XORPEN);
    // XOR with the same pen is its own inverse: 12 ^ 200 ^ 200 = 12. Both passes must cover the
    // same pixels for this to hold.
    for (int i = 0; i < 2; ++i) {
        MoveToEx(c.DC(), 0, 0, nullptr);
        LineTo(c.DC(), 4, 4);
    }
    EXPECT_EQ(0, c.CountNot(RGB(12, 34, 56), RECT{0, 0, 4, 4}));
}

struct TPatCase {
    DWORD Rop;
    COLORREF Brush, Dest, Expected;
};

class PatternRops : public ::testing::TestWithParam<TPatCase> {};

TEST_P(PatternRops, CombineBrushAndDestination) {
    const TPatCase& k = GetParam();
    TCanvasDC c(2, 2, k.Dest);
    TSelected brush(c.DC(), CreateSolidBrush(k.Brush));
    // Only one pixel of the 2 x 2 canvas is drawn, so the opposite corner can show that the
    // operation keeps to its rectangle.
    EXPECT_TRUE(PatBlt(c.DC(), 0, 0, 1, 1, k.Rop));
    EXPECT_EQ(k.Expected, c.At(0, 0));
    EXPECT_EQ(k.Dest, c.At(1, 1));
}

// PATINVERT is brush XOR destination, so red on white gives (0, 255, 255). DSTINVERT, BLACKNESS
// and WHITENESS ignore the brush, which is red there to show up if it were used.
INSTANTIATE_TEST_SUITE_P(Table, PatternRops,
                         ::testing::Values(TPatCase{PATCOPY, RGB(1, 2, 3), White, RGB(1, 2, 3)},
                                           TPatCase{PATINVERT, RGB(255, 0, 0), White, RGB(0, 255, 255)},
                                           TPatCase{DSTINVERT, RGB(255, 0, 0), RGB(1, 2, 3), RGB(254, 253, 252)},
                                           TPatCase{BLACKNESS, RGB(255, 0, 0), White, Black},
                                           TPatCase{WHITENESS, RGB(255, 0, 0), Black, White}));

TEST(Shapes, PatBltWithNegativeSizeExtendsUpAndLeft) {
    TCanvasDC c(4, 4);
    SelectObject(c.DC(), GetStockObject(BLACK_BRUSH));
    // Starting at 3 with a size of -2 covers columns and rows 1 and 2; the starting pixel itself
    // is not drawn.
    PatBlt(c.DC(), 3, 3, -2, -2, PATCOPY);
    EXPECT_EQ((std::vector<std::string>{"....", ".##.", ".##.", "...."}), c.Picture(Black));
    EXPECT_FALSE(PatBlt(c.DC(), 0, 0, 1, 1, SRCCOPY));  // needs a source
}

TEST(Shapes, MonochromePatternBrushTakesTheTextAndBackgroundColours) {
    TCanvasDC c(4, 2);
    const uint8_t rows[2][2] = {{0x80, 0}, {0x40, 0}};  // 2 x 2: white at (0,0) and (1,1)
    HBITMAP pattern = CreateBitmap(2, 2, 1, 1, rows);
    TSelected brush(c.DC(), CreatePatternBrush(pattern));
    // The brush keeps the pattern on its own, so the bitmap may go before the brush is used.
    DeleteObject(pattern);
    SetTextColor(c.DC(), RGB(255, 0, 0));
    SetBkColor(c.DC(), RGB(0, 0, 255));
    // Set bits take the background colour and clear bits the text colour. The 2 x 2 tile repeats
    // from the origin, so (2, 0) looks like (0, 0), and (3, 1) like the set bit at (1, 1).
    PatBlt(c.DC(), 0, 0, 4, 2, PATCOPY);
    EXPECT_EQ(RGB(0, 0, 255), c.At(0, 0));
    EXPECT_EQ(RGB(255, 0, 0), c.At(1, 0));
    EXPECT_EQ(RGB(0, 0, 255), c.At(2, 0));
    EXPECT_EQ(RGB(255, 0, 0), c.At(0, 1));
    EXPECT_EQ(RGB(0, 0, 255), c.At(3, 1));
}

TEST(Shapes, TransparentHatchLeavesTheGapsAlone) {
    TCanvasDC c(8, 8, RGB(0, 255, 0));
    TSelected brush(c.DC(), CreateHatchBrush(HS_HORIZONTAL, Black));
    SetBkMode(c.DC(), TRANSPARENT);
    PatBlt(c.DC(), 0, 0, 8, 8, PATCOPY);
    // The hatch line runs through row 4 of the 8-pixel pattern, and row 3 is a gap. Transparent
    // mode leaves the gap green; opaque mode below paints it in the background colour.
    EXPECT_EQ(Black, c.At(3, 4));
    EXPECT_EQ(RGB(0, 255, 0), c.At(3, 3));
    SetBkMode(c.DC(), OPAQUE);
    SetBkColor(c.DC(), White);
    PatBlt(c.DC(), 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(White, c.At(3, 3));
}

TEST(Shapes, FocusRectangleDotsAlternateAndVanishWhenDrawnAgain) {
    TCanvasDC c(6, 4);
    SetTextColor(c.DC(), Black);
    SetBkColor(c.DC(), White);
    RECT r{0, 0, 6, 4};
    DrawFocusRect(c.DC(), &r);
    // A border pixel is a dot where x + y is even, counted over the whole rectangle: (5, 1) and
    // (0, 2) are dots, (0, 1) is not. Drawing is an XOR, so a second pass removes it.
    EXPECT_EQ((std::vector<std::string>{"#.#.#.", ".....#", "#.....", ".#.#.#"}), c.Picture(Black));
    DrawFocusRect(c.DC(), &r);
    EXPECT_EQ(0, c.CountNot(White, r));
}

TEST(Shapes, FocusRectangleInvertsWithTheBackgroundColour) {
    TCanvasDC c(4, 4);
    SetTextColor(c.DC(), GetSysColor(COLOR_WINDOWFRAME));
    SetBkColor(c.DC(), RGB(212, 208, 200));
    RECT r{0, 0, 4, 4};
    DrawFocusRect(c.DC(), &r);
    // A dot is the canvas white XOR the background colour, here (43, 47, 55), and so not simply
    // black.
    EXPECT_EQ(RGB(255 ^ 212, 255 ^ 208, 255 ^ 200), c.At(0, 0));
    EXPECT_EQ(White, c.At(1, 0));
}

TEST(Shapes, SetAndGetPixelRespectClipping) {
    TCanvasDC c(3, 3);
    IntersectClipRect(c.DC(), 0, 0, 1, 1);
    EXPECT_EQ(RGB(1, 2, 3), SetPixel(c.DC(), 0, 0, RGB(1, 2, 3)));
    // CLR_INVALID reports that the pixel was clipped away, while a successful call returns the
    // colour that was set.
    EXPECT_EQ(CLR_INVALID, SetPixel(c.DC(), 2, 2, RGB(1, 2, 3)));
    EXPECT_EQ(White, c.At(2, 2));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(c.DC(), 0, 0));
    EXPECT_EQ(CLR_INVALID, GetPixel(c.DC(), 5, 5));
}

TEST(Shapes, PolygonFillsInsideItsOutline) {
    TCanvasDC c(10, 10);
    SelectObject(c.DC(), GetStockObject(BLACK_BRUSH));
    SelectObject(c.DC(), GetStockObject(NULL_PEN));
    const POINT tri[3] = {{0, 0}, {8, 0}, {0, 8}};
    // The slanted edge is the line x + y = 8: (1, 1) lies inside it, (7, 7) and (9, 9) beyond it.
    Polygon(c.DC(), tri, 3);
    EXPECT_EQ(Black, c.At(1, 1));
    EXPECT_EQ(White, c.At(7, 7));
    EXPECT_EQ(White, c.At(9, 9));
}

TEST(Shapes, WidePensPaintAroundThePath) {
    TCanvasDC c(12, 12);
    TSelected pen(c.DC(), CreatePen(PS_SOLID, 3, Black));
    MoveToEx(c.DC(), 2, 6, nullptr);
    LineTo(c.DC(), 10, 6);
    // A pen 3 wide is centred on the path, so a line on row 6 paints rows 5 to 7.
    EXPECT_EQ(Black, c.At(6, 5));
    EXPECT_EQ(Black, c.At(6, 6));
    EXPECT_EQ(Black, c.At(6, 7));
    EXPECT_EQ(White, c.At(6, 4));
    EXPECT_EQ(White, c.At(6, 9));
}

}  // namespace
