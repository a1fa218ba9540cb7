/*
 * Checks two in-place conversions of 32-bit bitmaps, grey and disabled, on one row of three known
 * pixels, and that a 24-bit bitmap makes both throw.
 */
#include "rtl/xp/XPBitmapUtils.h"

#include <gtest/gtest.h>

namespace {

// The caller owns the result. Pixels are written as alpha, red, green, blue from the high byte
// down.
TBitmap* Pixels32() {
    auto* b = new TBitmap(3, 1);
    b->SetPixelFormat(pf32bit);
    b->ScanLine(0)[0] = 0x80FFFFFFu;  // white at alpha 128
    b->ScanLine(0)[1] = 0xFF000000u;  // black
    b->ScanLine(0)[2] = 0xFFFF0000u;  // red
    return b;
}

TEST(BitmapUtils, GreyKeepsAlpha) {
    std::unique_ptr<TBitmap> b(Pixels32());
    GrayscaleBitmap32(*b);
    EXPECT_EQ(0x80FFFFFFu, b->ScanLine(0)[0]);
    EXPECT_EQ(0xFF000000u, b->ScanLine(0)[1]);
    EXPECT_EQ(0xFF4C4C4Cu, b->ScanLine(0)[2]);  // 77 x 255 shr 8 = 76
}

// Alpha ends as 0 whatever it was before. White stays white because its distance from 255 is 0.
TEST(BitmapUtils, DisabledIsALighterGreyWithoutAlpha) {
    std::unique_ptr<TBitmap> b(Pixels32());
    DisabledBitmap32(*b);
    EXPECT_EQ(0x00FFFFFFu, b->ScanLine(0)[0]);
    EXPECT_EQ(0x00666666u, b->ScanLine(0)[1]);  // 255 - 255 x 3 div 5 = 102
    EXPECT_EQ(0x00949494u, b->ScanLine(0)[2]);  // red: grey 76, 255 - 179 x 3 div 5 = 148
}

TEST(BitmapUtils, OtherDepthsAreRefused) {
    TBitmap b(2, 2);
    b.SetPixelFormat(pf24bit);
    EXPECT_THROW(GrayscaleBitmap32(b), EInvalidGraphicOperation);
    EXPECT_THROW(DisabledBitmap32(b), EInvalidGraphicOperation);
}

}  // namespace
