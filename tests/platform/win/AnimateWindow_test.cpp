#include "platform/win/AnimateWindow.h"

#include "tests/platform/win/WindowTestSupport.h"
#include "tests/support/SleepWatcher.h"

namespace {

using namespace velmora;
using namespace velmora::win;
using namespace velmora::win::test;

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);

class AnimateWindowTest : public WindowTest {
protected:
    AnimateWindowTest() {
        FTop = Create("top", Popup, RECT{0, 0, 200, 200});
        FChild = Create("child", Child, RECT{20, 20, 120, 100}, FTop);
        PaintWith(FTop, Red);
        PaintWith(FChild, Green);
        Pump();
    }
    // The part of the child shown, in its own coordinates (the whole window without a region).
    RECT Shown() {
        HRGN r = CreateRectRgn(0, 0, 0, 0);
        RECT box{0, 0, 100, 80};
        if (GetWindowRgn(FChild, r) != ERROR) GetRgnBox(r, &box);
        DeleteObject(r);
        return box;
    }
    HWND FTop, FChild;
};

TEST_F(AnimateWindowTest, ASlideOutWithdrawsTowardsItsEdgesAndHidesAfterItsTime) {
    velmora::test::TSleepWatcher clock;
    const uint64_t start = GetTickCount64();
    std::vector<RECT> parts;
    bool visibleThroughout = true;
    std::vector<std::pair<COLORREF, COLORREF>> corners;
    clock.OnSleep = [&](DWORD) {
        parts.push_back(Shown());
        visibleThroughout = visibleThroughout && IsWindowVisible(FChild);
        // Bottom-left and top-right corners of the child's place.
        corners.push_back({SurfacePixel(FTop, 22, 97), SurfacePixel(FTop, 117, 22)});
    };
    EXPECT_TRUE(AnimateWindow(FChild, 200, AW_SLIDE | AW_HIDE | AW_VER_NEGATIVE | AW_HOR_POSITIVE));
    EXPECT_EQ(200u, GetTickCount64() - start);
    EXPECT_FALSE(IsWindowVisible(FChild));
    EXPECT_TRUE(visibleThroughout);
    ASSERT_EQ(20u, parts.size());
    // Up and to the right: the part left is anchored at the top-right corner and shrinks.
    for (size_t k = 1; k < parts.size(); ++k) {
        EXPECT_EQ(0, parts[k].top) << k;
        EXPECT_EQ(100, parts[k].right) << k;
        EXPECT_LT(parts[k].bottom, parts[k - 1].bottom) << k;
        EXPECT_GT(parts[k].left, parts[k - 1].left) << k;
    }
    EXPECT_EQ((RECT{0, 0, 100, 80}), parts[0]);
    EXPECT_EQ(std::make_pair(Green, Green), corners[0]);
    EXPECT_EQ(std::make_pair(Red, Green), corners[10]);
    // The window keeps no region of the slide.
    ShowWindow(FChild, SW_SHOWNOACTIVATE);
    EXPECT_EQ((RECT{0, 0, 100, 80}), Shown());
}

TEST_F(AnimateWindowTest, ASlideInGrowsFromTheEdgeItEntersByAndShowsTheWindow) {
    ShowWindow(FChild, SW_HIDE);
    Pump();
    velmora::test::TSleepWatcher clock;
    std::vector<RECT> parts;
    clock.OnSleep = [&](DWORD) { parts.push_back(Shown()); };
    EXPECT_TRUE(AnimateWindow(FChild, 100, AW_SLIDE | AW_VER_POSITIVE | AW_HOR_NEGATIVE));
    EXPECT_EQ(100u, clock.TickCountMs() - 1000000);
    EXPECT_TRUE(IsWindowVisible(FChild));
    ASSERT_EQ(10u, parts.size());
    // Downwards from the top, leftwards from the right.
    EXPECT_TRUE(IsRectEmpty(&parts[0]));
    for (size_t k = 1; k < parts.size(); ++k) {
        EXPECT_EQ(0, parts[k].top) << k;
        EXPECT_EQ(100, parts[k].right) << k;
        EXPECT_GT(parts[k].bottom, parts[k - 1].bottom) << k;
    }
    Pump();
    EXPECT_EQ(Green, SurfacePixel(FTop, 22, 97));
    EXPECT_EQ((RECT{0, 0, 100, 80}), Shown());
}

TEST_F(AnimateWindowTest, CallsThatCannotAnimateFailOrActAtOnce) {
    velmora::test::TSleepWatcher clock;
    // Showing a shown window, hiding a hidden one, no window: nothing happens.
    EXPECT_FALSE(AnimateWindow(FChild, 100, AW_SLIDE | AW_VER_POSITIVE));
    EXPECT_FALSE(AnimateWindow(nullptr, 100, AW_SLIDE | AW_HIDE));
    EXPECT_TRUE(IsWindowVisible(FChild));
    // No time: hidden at once.
    EXPECT_TRUE(AnimateWindow(FChild, 0, AW_SLIDE | AW_HIDE | AW_VER_NEGATIVE));
    EXPECT_FALSE(IsWindowVisible(FChild));
    EXPECT_FALSE(AnimateWindow(FChild, 100, AW_SLIDE | AW_HIDE));
    EXPECT_TRUE(clock.Sleeps.empty());
    // A short time still takes all of it, in one frame.
    EXPECT_TRUE(AnimateWindow(FChild, 7, AW_SLIDE | AW_VER_POSITIVE));
    EXPECT_EQ((std::vector<DWORD>{7}), clock.Sleeps);
    EXPECT_TRUE(IsWindowVisible(FChild));
}

}  // namespace
