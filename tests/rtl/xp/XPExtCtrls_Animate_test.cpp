/*
 * Runs the focus rectangle and fade animations over a grey form and looks at the screen in the
 * middle of them. A TSleepWatcher stands in for the clock: each wait of an animation calls
 * OnSleep, where a test captures the frame then showing, and adds to Sleeps and to a tick count
 * that starts at 1000000. Once an animation returns, the screen must equal FBefore, the picture
 * taken before it began.
 */
#include "rtl/xp/XPExtCtrls.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/WindowSystem.h"
#include "tests/rtl/xp/XPScriptedForm.h"
#include "tests/support/SleepWatcher.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TSleepWatcher;
using velmora::xp::test::XPScriptedFormTest;

constexpr COLORREF Grey = RGB(128, 128, 128);

// The screen as seen, windows and what was drawn on the screen above them.
std::vector<COLORREF> ScreenPixels(RECT area) {
    // The caller owns the captured bitmap, so it is deleted once its pixels are copied. They are
    // stored row by row, which lets two captures of the same area be compared index by index.
    HBITMAP shot = gdi::CaptureScreen();
    std::vector<COLORREF> pixels;
    const gdi::TPixelAccess px = gdi::BitmapPixels(shot);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) pixels.push_back(px.ColorAt(x, y));
    DeleteObject(shot);
    return pixels;
}

COLORREF ScreenAt(int x, int y) { return ScreenPixels(RECT{x, y, x + 1, y + 1})[0]; }

// A grey form, shown at the screen's top-left corner, with a white panel that is hidden again.
class AnimationTest : public XPScriptedFormTest {
protected:
    // The panel is shown once with the form and then hidden, and FBefore is taken only after that,
    // so it holds the form without the panel.
    AnimationTest() {
        FForm->SetColor(Grey);
        FWhite = new TPanel(FForm);
        FWhite->SetParent(FForm);
        FWhite->SetBevelOuter(bvNone);
        FWhite->SetColor(clWhite);
        FWhite->SetBounds(40, 40, 80, 60);
        ShowForm();
        FWhite->SetVisible(false);
        Pump();
        win::ComposeScreen();
        FBefore = ScreenPixels(Whole);
    }
    // Whole encloses all the rectangles that the tests animate, so a pixel left behind by one
    // shows up in the comparison with FBefore.
    const RECT Whole{0, 0, 320, 300};
    TPanel* FWhite;
    std::vector<COLORREF> FBefore;
};

TEST_F(AnimationTest, FocusRectanglesLeaveATrailAndTakeItAway) {
    TSleepWatcher clock;
    std::vector<int> changed;
    bool edgeOnly = false;
    clock.OnSleep = [&](DWORD) {
        const std::vector<COLORREF> now = ScreenPixels(Whole);
        // The first rectangle's dotted frame lies on From's edges only.
        if (changed.empty()) {
            // Only some pixels of the dotted top edge differ from grey, so one or more is enough.
            // The points in the middle and just above the frame must still be grey.
            int onTop = 0;
            for (int x = 10; x < 110; ++x) onTop += ScreenAt(x, 10) != Grey;
            edgeOnly = onTop > 0 && ScreenAt(60, 50) == Grey && ScreenAt(60, 9) == Grey;
        }
        int count = 0;
        for (size_t i = 0; i < now.size(); ++i) count += now[i] != FBefore[i];
        changed.push_back(count);
    };
    // Four steps make two passes of four rectangles, with one wait of 4 ms after each, hence eight
    // sleeps.
    AnimateFocusRects(RECT{10, 10, 110, 90}, RECT{200, 150, 210, 160}, 4, 4);
    EXPECT_EQ(std::vector<DWORD>(8, 4), clock.Sleeps);
    ASSERT_EQ(8u, changed.size());
    // The trail grows over the first pass, and the second pass takes it away in the same order.
    EXPECT_GT(changed[0], 0);
    for (int i = 1; i < 4; ++i) EXPECT_GT(changed[size_t(i)], changed[size_t(i - 1)]) << i;
    for (int i = 5; i < 8; ++i) EXPECT_LT(changed[size_t(i)], changed[size_t(i - 1)]) << i;
    EXPECT_EQ(0, changed[7]);
    EXPECT_TRUE(edgeOnly);
    EXPECT_EQ(FBefore, ScreenPixels(Whole));
}

TEST_F(AnimationTest, AFadeBlendsTheControlOverTheScreenStepByStep) {
    struct Case {
        bool hiding;
        std::vector<int> levels;
    };
    // White (255) is blended over grey (128) in fifths: 128 + 127 * 1/5 is about 153, and 4/5
    // gives about 230. Hiding runs through the same levels backwards.
    const Case cases[] = {{false, {153, 179, 204, 230}}, {true, {230, 204, 179, 153}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hiding);
        TSleepWatcher clock;
        std::vector<COLORREF> centre;
        clock.OnSleep = [&](DWORD) { centre.push_back(ScreenAt(80, 70)); };
        const RECT place{40, 40, 120, 100};
        AnimateFade(FWhite, c.hiding, place, place, 4, 4);
        // Four waits of 4 ms move the clock on by 16.
        EXPECT_EQ(16u, clock.TickCountMs() - 1000000);
        ASSERT_EQ(4u, centre.size());
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(c.levels[i], GetRValue(centre[i]), 1) << i;
            EXPECT_NEAR(c.levels[i], GetGValue(centre[i]), 1) << i;
            EXPECT_NEAR(c.levels[i], GetBValue(centre[i]), 1) << i;
        }
        // The panel is still hidden after a fade in as well: the animation only draws, and showing
        // the control is left to the caller.
        EXPECT_EQ(FBefore, ScreenPixels(Whole));
    }
}

TEST_F(AnimationTest, AFadeMovesItsFrameFromOneRectangleToTheOther) {
    TSleepWatcher clock;
    std::vector<std::pair<COLORREF, COLORREF>> seen;
    // (20, 20) lies only in the first frame, (150, 130) only in the last.
    clock.OnSleep = [&](DWORD) { seen.push_back({ScreenAt(20, 20), ScreenAt(150, 130)}); };
    // With two steps the frames stand at the start and at half the way, so the target rectangle is
    // not reached and (150, 130) stays grey.
    AnimateFade(FWhite, false, RECT{10, 10, 50, 50}, RECT{130, 110, 170, 150}, 2, 5);
    ASSERT_EQ(2u, seen.size());
    EXPECT_NE(Grey, seen[0].first);
    EXPECT_EQ(Grey, seen[0].second);
    EXPECT_EQ(Grey, seen[1].first);
    // Halfway: the frame is at (70, 60)-(110, 100).
    EXPECT_EQ(Grey, seen[1].second);
    EXPECT_EQ((std::vector<DWORD>{5, 5}), clock.Sleeps);
}

TEST_F(AnimationTest, NoStepsDrawNothingAndANegativeIntervalDoesNotWait) {
    struct Case {
        int steps, interval;
        size_t sleeps;
    };
    // Zero or fewer steps do nothing. A negative interval still makes its waits, but they take no
    // time, so the tick count stays at its start.
    const Case cases[] = {{0, 4, 0}, {-3, 4, 0}, {2, -5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + " " + std::to_string(c.interval));
        TSleepWatcher clock;
        AnimateFocusRects(RECT{10, 10, 110, 90}, RECT{200, 150, 210, 160}, c.steps, c.interval);
        // The focus rectangles wait twice per step, for their two passes, and the fade once. Both
        // add to the same watcher, so two steps give 4 sleeps and then 6.
        EXPECT_EQ(c.sleeps * 2, clock.Sleeps.size());
        AnimateFade(FWhite, false, RECT{10, 10, 110, 90}, RECT{200, 150, 210, 160}, c.steps, c.interval);
        EXPECT_EQ(c.sleeps * 3, clock.Sleeps.size());
        EXPECT_EQ(1000000u, clock.TickCountMs());
        EXPECT_EQ(FBefore, ScreenPixels(Whole));
    }
}

}  // namespace
