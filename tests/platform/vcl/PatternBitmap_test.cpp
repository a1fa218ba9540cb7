/*
 * Checks that a pattern bitmap alternates its two colours pixel by pixel and is shared between
 * calls with the same colours.
 */
#include "platform/vcl/PatternBitmap.h"

#include <gtest/gtest.h>

namespace {

TEST(PatternBitmap, IsAnEightByEightCheckerSharedPerPairOfColours) {
    TBitmap* pattern = AllocPatternBitmap(clBlack, clWhite);
    ASSERT_NE(nullptr, pattern);
    EXPECT_EQ(8, pattern->Width());
    EXPECT_EQ(8, pattern->Height());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ((x + y) % 2 == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255),
                      GetPixel(pattern->Canvas().Handle(), x, y))
                << x << "," << y;
    EXPECT_EQ(pattern, AllocPatternBitmap(clBlack, clWhite));
    // The order of the colours counts: (0, 0) takes the first one, here white, so the swapped pair
    // needs a bitmap of its own.
    TBitmap* other = AllocPatternBitmap(clWhite, clBlack);
    EXPECT_NE(pattern, other);
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(other->Canvas().Handle(), 0, 0));
}

}  // namespace
