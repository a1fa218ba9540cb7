/*
 * Checks AlphaBlend, TransparentBlt and GradientFill on canvases of a few pixels, so that the
 * expected colours can be worked out by hand. Sources with their own alpha are written through
 * Pixels().Row as raw values, alpha in the top byte, then red, green and blue, because Fill and
 * Set make a pixel opaque. Calls with bad arguments must return false.
 */
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {
using velmora::gdi::test::TCanvasDC;

TEST(AlphaBlend, PremultipliedSourceOverTheDestination) {
    TCanvasDC src(1, 1);
    src.Pixels().Row(0)[0] = 0x80646464;  // alpha 128, colour 100 already multiplied
    // The three channels try the remainder at 0, at full and in between: 60 x 127 / 255 is 29.88,
    // so the expected 30 needs rounding, not cutting.
    TCanvasDC dst(1, 1, RGB(0, 255, 60));
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.DC(), 0, 0, 1, 1, src.DC(), 0, 0, 1, 1, bf));
    // 100 + d x 127 / 255: 100 + 0, 100 + 127, 100 + 30.
    EXPECT_EQ(RGB(100, 227, 130), dst.At(0, 0));
}

TEST(AlphaBlend, ConstantAlphaMixesWithoutPerPixelAlpha) {
    TCanvasDC src(1, 1, RGB(255, 0, 0));
    TCanvasDC dst(1, 1, RGB(0, 0, 255));
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
    AlphaBlend(dst.DC(), 0, 0, 1, 1, src.DC(), 0, 0, 1, 1, bf);
    // With no AC_SRC_ALPHA the constant 128 weighs the whole source: red is 255 x 128 / 255 = 128
    // and blue keeps 255 x 127 / 255 = 127.
    EXPECT_EQ(RGB(128, 0, 127), dst.At(0, 0));
}

TEST(AlphaBlend, TransparentPixelsLeaveTheDestinationAndOpaqueOnesReplaceIt) {
    TCanvasDC src(2, 1);
    // Premultiplied colour is added as it stands, so a pixel that is to leave no trace needs zero
    // colour as well as zero alpha.
    src.Pixels().Row(0)[0] = 0x00000000;
    src.Pixels().Row(0)[1] = 0xFF0A141E;
    TCanvasDC dst(2, 1, RGB(50, 60, 70));
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dst.DC(), 0, 0, 2, 1, src.DC(), 0, 0, 2, 1, bf);
    EXPECT_EQ(RGB(50, 60, 70), dst.At(0, 0));
    EXPECT_EQ(RGB(10, 20, 30), dst.At(1, 0));
}

TEST(AlphaBlend, RefusesASourceOutsideItsBitmapAndNegativeSizes) {
    TCanvasDC src(2, 2);
    TCanvasDC dst(4, 4);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Two pixels from (1, 1) would reach past the 2 x 2 source.
    EXPECT_FALSE(AlphaBlend(dst.DC(), 0, 0, 2, 2, src.DC(), 1, 1, 2, 2, bf));
    EXPECT_FALSE(AlphaBlend(dst.DC(), 0, 0, -2, 2, src.DC(), 0, 0, 2, 2, bf));
    // A refused call must not have drawn part of its picture.
    EXPECT_EQ(0, dst.CountNot(RGB(255, 255, 255), RECT{0, 0, 4, 4}));
}

TEST(TransparentBlt, SkipsTheKeyColour) {
    TCanvasDC src(2, 1, RGB(255, 0, 255));
    src.Set(1, 0, RGB(1, 2, 3));
    TCanvasDC dst(4, 2, RGB(9, 9, 9));
    // Stretched to twice its size, source pixel 0 covers columns 0 and 1 and pixel 1 covers
    // columns 2 and 3, on both rows.
    TransparentBlt(dst.DC(), 0, 0, 4, 2, src.DC(), 0, 0, 2, 1, RGB(255, 0, 255));
    EXPECT_EQ(RGB(9, 9, 9), dst.At(0, 0));
    EXPECT_EQ(RGB(9, 9, 9), dst.At(1, 1));
    EXPECT_EQ(RGB(1, 2, 3), dst.At(2, 0));
    EXPECT_EQ(RGB(1, 2, 3), dst.At(3, 1));
}

TEST(GradientFill, HorizontalRectangleStartsAtTheFirstColourAndStepsTowardsTheSecond) {
    TCanvasDC c(4, 2);
    TRIVERTEX v[2];
    v[0].x = 0;
    v[0].y = 0;
    v[0].Red = 0x0000;
    v[0].Green = 0xFF00;
    v[0].Blue = 0x1000;
    v[1].x = 4;
    v[1].y = 2;
    v[1].Red = 0xFF00;
    v[1].Green = 0x0000;
    v[1].Blue = 0x1000;
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(GradientFill(c.DC(), v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    // Channel at pixel i of 4: first + (second - first) x i / 4, the top byte of 16 bits.
    EXPECT_EQ(RGB(0, 255, 16), c.At(0, 0));
    // Red is 0xFF00 / 4 = 16320, whose top byte is 63. The end at x = 4 is exclusive, so the last
    // pixel stops at three quarters and the second colour itself is not drawn.
    EXPECT_EQ(RGB(63, 191, 16), c.At(1, 0));
    EXPECT_EQ(RGB(127, 127, 16), c.At(2, 1));
    EXPECT_EQ(RGB(191, 63, 16), c.At(3, 1));
}

TEST(GradientFill, VerticalRectangleRunsDown) {
    TCanvasDC c(1, 2);
    // The test relies on unset TRIVERTEX fields being zero: v[0] lies at (0, 0) and v[1] is black.
    TRIVERTEX v[2];
    v[0].Blue = 0xFF00;
    v[1].x = 1;
    v[1].y = 2;
    GRADIENT_RECT r{0, 1};
    GradientFill(c.DC(), v, 2, &r, 1, GRADIENT_FILL_RECT_V);
    EXPECT_EQ(RGB(0, 0, 255), c.At(0, 0));
    // Halfway down, blue is 0xFF00 / 2 = 32640, whose top byte is 127.
    EXPECT_EQ(RGB(0, 0, 127), c.At(0, 1));
}

TEST(GradientFill, TrianglesTakeTheirCornerColoursAndBadMeshesFail) {
    TCanvasDC c(20, 20);
    TRIVERTEX v[3];
    v[0].Red = 0xFF00;
    v[1].x = 20;
    v[1].Green = 0xFF00;
    v[2].y = 20;
    v[2].Blue = 0xFF00;
    GRADIENT_TRIANGLE t{0, 1, 2};
    ASSERT_TRUE(GradientFill(c.DC(), v, 3, &t, 1, GRADIENT_FILL_TRIANGLE));
    const COLORREF corner = c.At(0, 0);
    // The pixel lies close to the red corner but need not be pure red, so the check is a range.
    EXPECT_GT(GetRValue(corner), 200);
    EXPECT_LT(GetGValue(corner), 30);
    // (19, 19) is beyond the slanted side from (20, 0) to (0, 20) and keeps the canvas white.
    EXPECT_EQ(RGB(255, 255, 255), c.At(19, 19));
    // Index 7 points past the three vertices passed in.
    GRADIENT_TRIANGLE bad{0, 1, 7};
    EXPECT_FALSE(GradientFill(c.DC(), v, 3, &bad, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_FALSE(GradientFill(c.DC(), v, 3, &t, 1, 9));
}

}  // namespace
