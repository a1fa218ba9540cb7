#include "rtl/RT_ImageProcessing.h"

#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

TBitmap* WhiteBitmap(int w, int h) {
    auto* b = new TBitmap(w, h);
    b->Canvas().Brush().SetColor(clWhite);
    b->Canvas().FillRect(RECT{0, 0, w, h});
    return b;
}

int Red(TBitmap& b, int x, int y) { return GetRValue(ColorToRGB(b.Canvas().Pixel(x, y))); }

TEST(ScalePixel, RoundsHalvesToEvenAndClearsTheTopByte) {
    EXPECT_EQ(0x008F0404u, ScalePixel(0xAAFF0808u, 0.5625L));  // 143.4375 -> 143, 4.5 -> 4
    EXPECT_EQ(0x00123456u, ScalePixel(0xFF123456u, 1.0L));
    EXPECT_EQ(0x00FFFFFFu, ScalePixel(0x00FFFFFFu, 2.0L));
    EXPECT_EQ(0x00020202u, ScalePixel(0x00050505u, 0.5L));  // 2.5 -> 2
}

// Every channel value under the factors that matter (the shadow's rings, the panel's colours,
// halves, negatives, above 1) against the library's own rounding, half to even, capped.
TEST(ScalePixel, AgreesWithRoundingHalfToEvenForEveryChannel) {
    const long double factors[] = {0.5625L, 0.625L, 0.6875L, 0.75L, 0.8125L, 0.875L, 0.9375L, 1.0L, 0.9L, 1.1L,
                                   0.5L,    1.5L,   2.0L,    0.0L,  -1.0L,   1e-9L,  254.5L / 255, 3.0L / 7};
    for (long double factor : factors)
        for (uint32_t channel = 0; channel < 256; ++channel) {
            const long double exact = std::nearbyint(static_cast<long double>(channel) * factor);
            const uint32_t expected = uint32_t(std::clamp<long double>(exact, 0, 255));
            ASSERT_EQ(expected, ScalePixel(channel, factor)) << channel << " x " << double(factor);
            ASSERT_EQ(expected << 16, ScalePixel(channel << 16, factor)) << channel << " x " << double(factor);
        }
}

TEST(ShadowRects, InflateAndDeflateAreInverse) {
    const RECT r{10, 20, 110, 70};
    EXPECT_EQ((RECT{6, 16, 118, 78}), InflateShadowRect(r));
    EXPECT_EQ(r, DeflateShadowRect(InflateShadowRect(r)));
}

TEST(DropShadow, RingsDarkenBelowAndRightOfTheBody) {
    std::unique_ptr<TBitmap> b(WhiteBitmap(30, 30));
    DrawDropShadow(*b, RECT{5, 5, 14, 14});
    EXPECT_EQ(pf32bit, b->PixelFormat());
    EXPECT_EQ(255, Red(*b, 10, 10));  // the body
    EXPECT_EQ(143, Red(*b, 15, 10));  // ring 1 right of the body, factor 0.5625
    EXPECT_EQ(143, Red(*b, 10, 15));  // ring 1 below
    EXPECT_EQ(143, Red(*b, 8, 15));   // ring 1's bottom line starts 3 pixels in from the body's left
    EXPECT_EQ(159, Red(*b, 7, 15));   // left of it ring 2's column
    EXPECT_EQ(159, Red(*b, 16, 10));  // ring 2: 0.625
    EXPECT_EQ(207, Red(*b, 4, 10));   // ring 5 on the left: 0.8125
    EXPECT_EQ(207, Red(*b, 4, 4));    // and its top-left corner
    EXPECT_EQ(255, Red(*b, 22, 10));  // ring 8: factor 1.0
    EXPECT_EQ(255, Red(*b, 1, 1));
    EXPECT_EQ(255, Red(*b, 23, 10));  // beyond the shadow
}

TEST(DropShadow, RingsOutsideTheBitmapAreSkippedAndTinyBodiesGetAllRings) {
    std::unique_ptr<TBitmap> b(WhiteBitmap(20, 20));
    DrawDropShadow(*b, RECT{14, 14, 17, 17});
    EXPECT_EQ(143, Red(*b, 18, 17));
    EXPECT_EQ(159, Red(*b, 19, 19));
    EXPECT_EQ(20, b->Width());
    std::unique_ptr<TBitmap> one(WhiteBitmap(20, 20));
    DrawDropShadow(*one, RECT{5, 5, 5, 5});
    // Ring i outlines columns and lines 9 - i to 5 + i: ring 2 is the one pixel (7, 7), ring 3
    // the square around it, ring 4 passes through the body's corner.
    EXPECT_EQ(159, Red(*one, 7, 7));
    EXPECT_EQ(175, Red(*one, 6, 6));
    EXPECT_EQ(175, Red(*one, 8, 8));
    EXPECT_EQ(191, Red(*one, 9, 5));
    EXPECT_EQ(255, Red(*one, 5, 5));
    EXPECT_EQ(239, Red(*one, 12, 12));
}

TEST(BitmapDIBits, RowsCountFromTheBottom) {
    TBitmap b(2, 2);
    b.Canvas().SetPixel(0, 1, clRed);
    TBitmapDIBits dib(b);
    EXPECT_EQ(2, dib.Width);
    EXPECT_EQ(0x00FF0000u, dib.GetPixel(0, 0) & 0xFFFFFF);
    dib.SetPixel(1, 1, 0x0000FF00u);
    dib.SaveToBitmap(b);
    EXPECT_EQ(clLime, b.Canvas().Pixel(1, 0));
}

TEST(CaptureScreenRect, TakesTheInclusiveRectangle) {
    velmora::gdi::SetScreenSize(50, 40);
    TBitmap b;
    CaptureScreenRect(b, RECT{0, 0, 9, 9});
    EXPECT_EQ(10, b.Width());
    EXPECT_EQ(10, b.Height());
    EXPECT_EQ(TColor(GetSysColor(COLOR_DESKTOP)), b.Canvas().Pixel(5, 5));
}

// What the screen shows, pixel for pixel: the surface, with the overlay's opaque pixels over it;
// parts outside the screen are not read.
TEST(CaptureScreenRect, ReadsTheScreenAsAWholeCaptureShowsIt) {
    velmora::gdi::SetScreenSize(50, 40);
    velmora::gdi::TPixelAccess base = velmora::gdi::BitmapPixels(velmora::gdi::GetScreenSurface());
    velmora::gdi::TPixelAccess over = velmora::gdi::BitmapPixels(velmora::gdi::GetScreenOverlay());
    // The screen is the process's, and a screen of the same size is not made anew: what this test
    // paints over goes back when it ends.
    std::vector<uint32_t> found;
    for (int y = 0; y < 40; ++y) found.insert(found.end(), base.Row(y), base.Row(y) + 50);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            base.Row(y)[x] = 0xFF000000u | uint32_t(x * 5) << 16 | uint32_t(y * 6) << 8;
            over.Row(y)[x] = (x + y) % 3 == 0 ? 0xFF0000FFu : 0;
        }
    HBITMAP whole = velmora::gdi::CaptureScreen();
    const velmora::gdi::TPixelAccess expected = velmora::gdi::BitmapPixels(whole);
    TBitmap b;
    CaptureScreenRect(b, RECT{30, 20, 59, 44});  // partly beyond the right and bottom edges
    ASSERT_EQ(30, b.Width());
    ASSERT_EQ(25, b.Height());
    const velmora::gdi::TPixelAccess got = velmora::gdi::BitmapPixels(b.Handle());
    for (int y = 20; y < 40; ++y)
        for (int x = 30; x < 50; ++x) ASSERT_EQ(expected.At(x, y), got.At(x - 30, y - 20)) << x << "," << y;
    DeleteObject(whole);
    velmora::gdi::ClearScreenOverlay();
    for (int y = 0; y < 40; ++y) std::copy_n(found.begin() + y * 50, 50, base.Row(y));
}

}  // namespace
