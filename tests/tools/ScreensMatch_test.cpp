// The screen tolerance the picture tests of whole runs share: no channel beyond 8, at most 0.5%
// of the pixels different at all, within the area compared.
#include "tests/support/PictureCompare.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// A 100 x 100 grey picture, `count` pixels of its top rows changed by `delta` in the blue channel.
HBITMAP Picture(int count = 0, int delta = 0) {
    HBITMAP bitmap = gdi::CreateSurfaceBitmap(100, 100);
    const gdi::TPixelAccess pixels = gdi::BitmapPixels(bitmap);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) pixels.Row(y)[x] = 0xFF808080u + (y * 100 + x < count ? uint32_t(delta) : 0u);
    return bitmap;
}

TEST(ScreensMatch, HoldsUpTo8LevelsAndHalfAPercentOfThePixels) {
    const struct Case {
        const char* What;
        int Count;
        int Delta;
        bool Match;
    } cases[] = {
        {"the same", 0, 0, true},
        {"50 pixels 8 levels off (0.5%)", 50, 8, true},
        {"every pixel 1 level off", 10000, 1, false},
        {"one pixel 9 levels off", 1, 9, false},
        {"50 pixels 1 level off (0.5%)", 50, 1, true},
        {"51 pixels 1 level off", 51, 1, false},
    };
    HBITMAP expected = Picture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        HBITMAP actual = Picture(c.Count, c.Delta);
        EXPECT_EQ(bool(ScreensMatch(actual, expected, "screens-match")), c.Match);
        DeleteObject(actual);
    }
    // Outside the area nothing counts.
    HBITMAP actual = Picture(100, 40);
    EXPECT_FALSE(ScreensMatch(actual, expected, "screens-match"));
    EXPECT_TRUE(ScreensMatch(actual, expected, "screens-match", RECT{0, 1, 100, 100}));
    DeleteObject(actual);
    DeleteObject(expected);
}

TEST(ScreensMatch, ComparesPngFilesAndNamesOneThatCannotBeRead) {
    TTempFolder folder;
    HBITMAP a = Picture(), b = Picture(1, 30);
    ASSERT_TRUE(gdi::SaveBitmapToPng(a, folder.File("a.png")));
    ASSERT_TRUE(gdi::SaveBitmapToPng(b, folder.File("b.png")));
    EXPECT_TRUE(PngScreensMatch(folder.File("a.png"), folder.File("a.png"), "png-screens"));
    EXPECT_FALSE(PngScreensMatch(folder.File("b.png"), folder.File("a.png"), "png-screens"));
    testing::AssertionResult missing = PngScreensMatch(folder.File("a.png"), folder.File("none.png"), "png-screens");
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("none.png"), std::string::npos) << missing.message();
    DeleteObject(a);
    DeleteObject(b);
}

}  // namespace
}  // namespace velmora::test
