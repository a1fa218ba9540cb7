/*
 * Draws edges, frame controls and system bitmaps through the GDI calls and checks single pixels of
 * the result. The drawing tests use a small TCanvasDC and compare its pixels mostly with
 * GetSysColor, so the expected colours come from the same table the drawing uses. Several canvases
 * start as RGB(1, 1, 1), which keeps an undrawn pixel from passing for black or white. The colour
 * table outlives a single test, so the one test that changes it also resets it.
 */
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {
using velmora::gdi::test::TCanvasDC;

COLORREF Sys(int i) { return GetSysColor(i); }

// On a 6 x 6 canvas the outer layer takes rows and columns 0 and 5, the inner layer 1 and 4, and
// the middle is the 2 x 2 square that is left.
TEST(DrawEdge, RaisedEdgeHasLightTopLeftAndDarkBottomRightLayers) {
    TCanvasDC c(6, 6, RGB(1, 1, 1));
    RECT r{0, 0, 6, 6};
    ASSERT_TRUE(DrawEdge(c.DC(), &r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE));
    EXPECT_EQ(Sys(COLOR_3DLIGHT), c.At(0, 0));
    EXPECT_EQ(Sys(COLOR_3DLIGHT), c.At(3, 0));
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), c.At(5, 0));  // bottom/right lines own the far corners
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), c.At(0, 5));
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), c.At(5, 3));
    EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), c.At(1, 1));
    // The inner layer follows the same corner rule as the outer one: (4, 1) and (1, 4) belong to
    // the right and bottom lines, so both are dark.
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), c.At(4, 1));
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), c.At(1, 4));
    EXPECT_EQ(Sys(COLOR_BTNFACE), c.At(2, 2));
    EXPECT_EQ(Sys(COLOR_BTNFACE), c.At(3, 3));
    // BF_ADJUST takes both one-pixel layers off each side, so 0..6 becomes 2..4.
    EXPECT_EQ((RECT{2, 2, 4, 4}), r);
}

TEST(DrawEdge, SunkenAndSoftAndSingleLayers) {
    TCanvasDC c(4, 4, RGB(1, 1, 1));
    RECT r{0, 0, 4, 4};
    DrawEdge(c.DC(), &r, EDGE_SUNKEN, BF_RECT);
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), c.At(0, 0));
    EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), c.At(3, 3));
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), c.At(1, 1));
    EXPECT_EQ(Sys(COLOR_3DLIGHT), c.At(2, 2));
    RECT soft{0, 0, 4, 4};
    // BF_SOFT swaps the two light colours: highlight outside and 3DLIGHT inside, the reverse of
    // the plain raised edge. It is drawn over the sunken edge, whose shadows were at both pixels
    // checked, so the new colours can only come from this call.
    DrawEdge(c.DC(), &soft, EDGE_RAISED, BF_RECT | BF_SOFT);
    EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), c.At(0, 0));
    EXPECT_EQ(Sys(COLOR_3DLIGHT), c.At(1, 1));
    TCanvasDC one(4, 4, RGB(1, 1, 1));
    RECT single{0, 0, 4, 4};
    DrawEdge(one.DC(), &single, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // A single layer moves each side in by one pixel only.
    EXPECT_EQ((RECT{1, 1, 3, 3}), single);
    // Without BF_MIDDLE the inside is left alone, so the canvas colour must still be there.
    EXPECT_EQ(RGB(1, 1, 1), one.At(1, 1));
    RECT lone{0, 0, 4, 4};
    DrawEdge(one.DC(), &lone, BDR_RAISEDINNER, BF_TOP);
    EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), one.At(1, 0));  // a lone inner layer sits outside
}

// The two edge layers leave columns and rows 2 to 10 of the 13 x 13 box for the face and the tick.
TEST(DrawFrameControl, CheckedBoxHasAWhiteFaceAndASevenBarTick) {
    TCanvasDC c(13, 13, RGB(1, 1, 1));
    RECT r{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(c.DC(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED));
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), c.At(0, 0));
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), c.At(1, 1));
    EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), c.At(12, 12));
    EXPECT_EQ(Sys(COLOR_WINDOW), c.At(2, 2));
    // Bar k spans x = 3 + k, three rows from 5, 6, 7, 6, 5, 4, 3.
    const int tops[7] = {5, 6, 7, 6, 5, 4, 3};
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(Sys(COLOR_WINDOWTEXT), c.At(3 + k, tops[k])) << k;
        EXPECT_EQ(Sys(COLOR_WINDOWTEXT), c.At(3 + k, tops[k] + 2)) << k;
        // The row just below a bar must be face again, which fixes the bar at three rows. Bar 2
        // starts at 7, covers 7 to 9 and leaves 10 clear.
        EXPECT_EQ(Sys(COLOR_WINDOW), c.At(3 + k, tops[k] + 3)) << k;
    }
}

TEST(DrawFrameControl, InactiveCheckUsesFaceAndShadowColours) {
    TCanvasDC c(13, 13);
    RECT r{0, 0, 13, 13};
    DrawFrameControl(c.DC(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
    EXPECT_EQ(Sys(COLOR_BTNFACE), c.At(2, 2));
    // (3, 5) is the top of the tick's first bar, so this reads the mark itself and not the edge.
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), c.At(3, 5));
}

TEST(DrawFrameControl, PushButtonAdjustsItsRectangleAndSinksWhenPushed) {
    TCanvasDC c(10, 8);
    RECT r{0, 0, 10, 8};
    DrawFrameControl(c.DC(), &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
    // DFCS_ADJUSTRECT returns the room inside the two-pixel edge: 10 x 8 becomes 2..8 by 2..6.
    EXPECT_EQ((RECT{2, 2, 8, 6}), r);
    // The outermost light line is the highlight, as in the soft edge, where a plain raised edge
    // has 3DLIGHT.
    EXPECT_EQ(Sys(COLOR_BTNHIGHLIGHT), c.At(0, 0));
    EXPECT_EQ(Sys(COLOR_BTNFACE), c.At(4, 4));
    RECT p{0, 0, 10, 8};
    DrawFrameControl(c.DC(), &p, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    // Pushed, the outer line is the dark shadow, where a plain EDGE_SUNKEN has BTNSHADOW there.
    EXPECT_EQ(Sys(COLOR_3DDKSHADOW), c.At(0, 0));
}

TEST(DrawFrameControl, RadioAndScrollGlyphsStayInsideAndShowTheirMarks) {
    TCanvasDC c(13, 13, RGB(1, 1, 1));
    RECT r{0, 0, 13, 13};
    DrawFrameControl(c.DC(), &r, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    EXPECT_EQ(RGB(1, 1, 1), c.At(0, 0));  // round: the corners stay
    // (6, 6) is the centre of the 13 x 13 box, where the radio button's dot lies.
    EXPECT_EQ(Sys(COLOR_WINDOWTEXT), c.At(6, 6));
    TCanvasDC s(16, 16);
    RECT sr{0, 0, 16, 16};
    DrawFrameControl(s.DC(), &sr, DFC_SCROLL, DFCS_SCROLLDOWN);
    EXPECT_EQ(Sys(COLOR_BTNTEXT), s.At(8, 9));
    EXPECT_EQ(Sys(COLOR_BTNFACE), s.At(4, 4));
    TCanvasDC in(16, 16);
    DrawFrameControl(in.DC(), &sr, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE);
    // CountNot counts the pixels that differ from the text colour, so 256, the whole 16 x 16
    // canvas, means that none has it.
    EXPECT_EQ(256, in.CountNot(Sys(COLOR_BTNTEXT), RECT{0, 0, 16, 16}));  // no black ink when inactive
    EXPECT_EQ(Sys(COLOR_BTNSHADOW), in.At(8, 9));
}

// One bitmap holds all the glyphs as a grid, so a glyph's size is the width over four columns and
// the height over three rows.
TEST(SystemBitmaps, CheckBoxesHoldFourByThreeGlyphsOfThirteenPixels) {
    HBITMAP b = LoadSystemBitmap(OBM_CHECKBOXES);
    ASSERT_NE(nullptr, b);
    BITMAP bm;
    GetObjectW(b, sizeof(bm), &bm);
    EXPECT_EQ(13, bm.bmWidth / 4);
    EXPECT_EQ(13, bm.bmHeight / 3);
    DeleteObject(b);
    // An unknown bitmap number gives null, not an empty bitmap.
    EXPECT_EQ(nullptr, LoadSystemBitmap(12345));
}

TEST(SystemColours, ChangesReachColoursAndBrushesAndResetRestores) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int index = COLOR_BTNFACE;
    const COLORREF green = RGB(0, 200, 0);
    SetSysColors(1, &index, &green);
    EXPECT_EQ(green, GetSysColor(COLOR_BTNFACE));
    TCanvasDC c(1, 1);
    RECT r{0, 0, 1, 1};
    // The brush has to paint the new colour too, so a brush kept from before the change would fail
    // here.
    FillRect(c.DC(), &r, GetSysColorBrush(COLOR_BTNFACE));
    EXPECT_EQ(green, c.At(0, 0));
    // Later tests read the same table. The checks above are EXPECTs, which do not leave the test,
    // so the reset is reached even when one of them fails.
    ResetSysColors();
    EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(RGB(212, 208, 200), face);
    // An index outside the table reads as 0.
    EXPECT_EQ(0u, GetSysColor(99));
}

}  // namespace
