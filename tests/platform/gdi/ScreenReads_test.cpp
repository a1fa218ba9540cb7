/*
 * Checks what reading from a screen DC gives back: copies, inversions, blends and a mere size
 * query. The fixture paints a known picture into the screen surface, which stands for the windows,
 * while the tests draw through overlay DCs that float above it. Results are judged on a fresh
 * capture that joins both layers, so a leftover overlay pixel shows as soon as the surface below
 * it changes.
 */
#include "platform/gdi/ScreenReads.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora::gdi;

constexpr COLORREF Grey = RGB(128, 128, 128);
constexpr COLORREF Red = RGB(255, 0, 0);

// Takes a whole new capture per call, so it reflects drawing done just before. The colour is read
// out before the bitmap that holds it is deleted.
COLORREF Seen(int x, int y) {
    HBITMAP shot = CaptureScreen();
    const COLORREF c = BitmapPixels(shot).ColorAt(x, y);
    DeleteObject(shot);
    return c;
}

// A small screen whose windows show grey with a red square at (10, 10)-(20, 20).
class ScreenReadsTest : public ::testing::Test {
protected:
    // The size is set before the surface is fetched, so the DC is made on the surface of the 40 x
    // 30 screen. Clearing the overlay drops what an earlier test may have left, as the screen
    // outlives the fixture.
    ScreenReadsTest() {
        SetScreenSize(40, 30);
        ClearScreenOverlay();
        FSurface = CreateSurfaceDC(GetScreenSurface(), POINT{0, 0}, nullptr);
        Fill(FSurface, RECT{0, 0, 40, 30}, Grey);
        Fill(FSurface, RECT{10, 10, 20, 20}, Red);
    }
    ~ScreenReadsTest() override {
        DeleteDC(FSurface);
        ClearScreenOverlay();
    }
    static void Fill(HDC dc, RECT r, COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    HDC FSurface;
};

TEST_F(ScreenReadsTest, CopiesFromTheScreenDCSeeTheScreen) {
    HDC screen = CreateScreenOverlayDC();
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
    HGDIOBJ old = SelectObject(memory, bitmap);
    ASSERT_TRUE(BitBlt(memory, 0, 0, 40, 30, screen, 0, 0, SRCCOPY));
    EXPECT_EQ(Red, GetPixel(memory, 15, 15));
    EXPECT_EQ(Grey, GetPixel(memory, 5, 5));
    EXPECT_EQ(Red, GetPixel(screen, 12, 12));
    // The bitmap has to leave the DC before it is deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteDC(screen);
    // Reading changed nothing that shows.
    EXPECT_EQ(Grey, Seen(5, 5));
}

TEST_F(ScreenReadsTest, InversionsInvertWhatIsSeenAndTwiceLeaveNothingBehind) {
    HDC screen = CreateScreenOverlayDC();
    RECT r{5, 5, 15, 15};
    ASSERT_TRUE(PatBlt(screen, r.left, r.top, 10, 10, DSTINVERT));
    // Grey 128 inverts to 255 - 128 = 127, and red to (0, 255, 255). The point (12, 12) lies in
    // both the red square and the inverted one.
    EXPECT_EQ(RGB(127, 127, 127), Seen(6, 6));
    EXPECT_EQ(RGB(0, 255, 255), Seen(12, 12));
    EXPECT_EQ(Grey, Seen(25, 25));
    // A drawing that stays floats above the windows after the DC goes.
    DeleteDC(screen);
    EXPECT_EQ(RGB(0, 255, 255), Seen(12, 12));
    screen = CreateScreenOverlayDC();
    ASSERT_TRUE(DrawFocusRect(screen, &r));
    ASSERT_TRUE(DrawFocusRect(screen, &r));
    // The two focus rectangles cancel each other, so this second inversion undoes the one drawn
    // through the earlier DC.
    ASSERT_TRUE(PatBlt(screen, r.left, r.top, 10, 10, DSTINVERT));
    DeleteDC(screen);
    // Everything was taken back: the windows below show again, also where they change later.
    Fill(FSurface, RECT{0, 0, 40, 30}, RGB(0, 0, 255));
    EXPECT_EQ(RGB(0, 0, 255), Seen(6, 6));
    EXPECT_EQ(RGB(0, 0, 255), Seen(12, 12));
}

TEST_F(ScreenReadsTest, BlendsOnTheScreenDCMixWithWhatIsSeen) {
    HDC screen = CreateScreenOverlayDC();
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP white = CreateCompatibleBitmap(screen, 4, 4);
    HGDIOBJ old = SelectObject(memory, white);
    Fill(memory, RECT{0, 0, 4, 4}, RGB(255, 255, 255));
    // A constant alpha of 51 is 51/255 = 0.2, so white over grey gives 0.2 * 255 + 0.8 * 128 =
    // 153.4. The tolerance of 1 leaves the rounding open.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 51, 0};
    ASSERT_TRUE(AlphaBlend(screen, 2, 2, 4, 4, memory, 0, 0, 4, 4, blend));
    const COLORREF mixed = Seen(3, 3);
    EXPECT_NEAR(153, GetRValue(mixed), 1);
    EXPECT_NEAR(153, GetBValue(mixed), 1);
    SelectObject(memory, old);
    DeleteObject(white);
    DeleteDC(memory);
    DeleteDC(screen);
}

TEST_F(ScreenReadsTest, ADCThatOnlyAsksForItsSizeComposesNothing) {
    HDC screen = CreateScreenOverlayDC();
    EXPECT_EQ(40, GetDeviceCaps(screen, HORZRES));
    // Meanwhile the windows change; a later drawing DC sees them as they are then.
    Fill(FSurface, RECT{0, 0, 40, 30}, RGB(0, 0, 255));
    DeleteDC(screen);
    EXPECT_EQ(RGB(0, 0, 255), Seen(5, 5));
}

}  // namespace
