/*
 * Plays scripted clicks on the collapse and expand buttons of a three-section panel and checks
 * what the animations draw and how long they wait. TSleepWatcher gives the tests a clock that
 * starts at 1000000 ms, lists the sleeps and calls OnSleep during them, so a test can photograph
 * the screen between two steps. LoadAnimated comes first, then the watcher with its OnSleep, then
 * the click, after which the counted time and the section's state are compared.
 */
#include "rtl/xp/XPSplit.h"

#include "platform/gdi/Surface.h"
#include "platform/win/WindowSystem.h"
#include "tests/rtl/xp/SectionsPanelTest.h"
#include "tests/support/SleepWatcher.h"

#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TSleepWatcher;
using velmora::xp::test::SectionsTest;

constexpr COLORREF Grey = RGB(128, 128, 128);

// Copies the area row by row out of a shot of the whole screen. The pixels are taken before
// DeleteObject, while the bitmap still exists.
std::vector<COLORREF> Screen(RECT area) {
    HBITMAP shot = gdi::CaptureScreen();
    std::vector<COLORREF> pixels;
    const gdi::TPixelAccess px = gdi::BitmapPixels(shot);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) pixels.push_back(px.ColorAt(x, y));
    DeleteObject(shot);
    return pixels;
}

COLORREF ScreenAt(int x, int y) { return Screen(RECT{x, y, x + 1, y + 1})[0]; }

// The collapsible panel on a grey form, its middle section white, animating the user's changes.
class CollapseAnimationTest : public SectionsTest {
protected:
    void LoadAnimated(const std::string& kind, int steps, int interval) {
        Load(827, {300, 150, 359}, 24,
             "    CollapseProperties.AnimationKind = " + kind + "\n    CollapseProperties.Steps = " +
                 std::to_string(steps) + "\n    CollapseProperties.Interval = " + std::to_string(interval) + "\n");
        FForm->SetColor(Grey);
        Section(1)->SetTransparent(false);
        Section(1)->SetColor(clWhite);
        Pump();
    }
    std::string At(TControl* button) {
        // The offset of 4 and 2 pixels lands inside the small button. The position is read afresh
        // for a click, since a layout change moves the buttons.
        return "SectionsPanel " + std::to_string(button->Left() + 4) + " " + std::to_string(button->Top() + 2);
    }
    void ClickCollapse(int i) { Run("click " + At(Section(i)->CollapseButton()) + "\n"); }
    void ClickExpand(int i) { Run("click " + At(Section(i)->ExpandButton()) + "\n"); }
    // The part of the panel on the 1024 x 768 screen.
    const RECT Whole{0, 0, 300, 768};
};

TEST_F(CollapseAnimationTest, FocusRectanglesRunTwoPassesAndLeaveTheScreenAsItWas) {
    LoadAnimated("xakFocusRects", 4, 4);
    std::vector<COLORREF> before;
    Note = [&] {
        win::ComposeScreen();
        before = Screen(Whole);
    };
    TSleepWatcher clock;
    std::vector<COLORREF> first, last;
    clock.OnSleep = [&](DWORD) {
        if (clock.Sleeps.size() == 1) first = Screen(Whole);
        last = Screen(Whole);
    };
    // The pointer goes onto the button before the note, so a hover look is already in the picture
    // taken before the click and cannot count as a difference.
    Run("move " + At(Section(1)->CollapseButton()) + "\ntest-note\nclick " + At(Section(1)->CollapseButton()) + "\n");
    EXPECT_TRUE(Section(1)->Collapsed());
    // Two passes of 4 steps wait 4 ms a step: 8 sleeps, 32 ms. During the last sleep the
    // rectangles are already wiped.
    EXPECT_EQ(32u, clock.TickCountMs() - 1000000);
    EXPECT_EQ(std::vector<DWORD>(8, 4), clock.Sleeps);
    ASSERT_FALSE(before.empty());
    EXPECT_NE(before, first);
    EXPECT_EQ(before, last);
}

TEST_F(CollapseAnimationTest, ExpandingFadesTheSectionInFromItsButton) {
    LoadAnimated("xakFading", 4, 4);
    Section(1)->SetCollapsed(true);
    Pump();
    EXPECT_FALSE(IsWindowVisible(Section(1)->Handle()));
    const POINT origin = FPanel->ClientToScreen(POINT{0, 0});
    // Both rectangles are read before the click, because expanding lays the panel out again.
    const RECT to = Section(1)->BoundsRect();
    const RECT from = Section(1)->ExpandButton()->BoundsRect();
    TSleepWatcher clock;
    std::vector<COLORREF> centre;
    clock.OnSleep = [&](DWORD) {
        // The centre of this step's frame, a quarter of the way further each time.
        const double f = (clock.Sleeps.size() - 1) / 4.0;
        // The sleep in progress is already listed, so f runs through 0, 0.25, 0.5 and 0.75 and
        // stops short of the section's final place.
        const int x = origin.x + int(((from.left + from.right) / 2.0) * (1 - f) + ((to.left + to.right) / 2.0) * f);
        const int y = origin.y + int(((from.top + from.bottom) / 2.0) * (1 - f) + ((to.top + to.bottom) / 2.0) * f);
        centre.push_back(ScreenAt(x, y));
    };
    ClickExpand(1);
    EXPECT_FALSE(Section(1)->Collapsed());
    EXPECT_TRUE(IsWindowVisible(Section(1)->Handle()));
    EXPECT_EQ(16u, clock.TickCountMs() - 1000000);
    ASSERT_EQ(4u, centre.size());
    // The first frame lies on the button; the others over the grey panel.
    const int levels[] = {153, 179, 204, 230};
    // White is blended over grey 128 in fifths: 128 + 127 * 2/5 = 178.8 gives 179 for the second
    // frame. The tolerance of 1 absorbs the rounding.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_NEAR(levels[i], GetRValue(centre[i]), 1) << i;
        EXPECT_NEAR(levels[i], GetBValue(centre[i]), 1) << i;
    }
}

TEST_F(CollapseAnimationTest, SlidingHidesTheSectionAfterTheInterval) {
    LoadAnimated("xakSliding", 16, 120);
    TSleepWatcher clock;
    bool shownWhileSliding = true;
    clock.OnSleep = [&](DWORD) { shownWhileSliding = shownWhileSliding && IsWindowVisible(Section(1)->Handle()); };
    ClickCollapse(1);
    // The 120 ms are the length of the whole slide, not of one of its 16 steps as with the other
    // two kinds. The clock runs on, so the way back ends at 240.
    EXPECT_EQ(120u, clock.TickCountMs() - 1000000);
    EXPECT_TRUE(shownWhileSliding);
    EXPECT_FALSE(clock.Sleeps.empty());
    EXPECT_TRUE(Section(1)->Collapsed());
    EXPECT_FALSE(IsWindowVisible(Section(1)->Handle()));
    EXPECT_EQ(2u, Heights().size());
    // And back.
    ClickExpand(1);
    EXPECT_EQ(240u, clock.TickCountMs() - 1000000);
    EXPECT_TRUE(IsWindowVisible(Section(1)->Handle()));
    EXPECT_EQ(3u, Heights().size());
}

TEST_F(CollapseAnimationTest, NoStepsOrANegativeIntervalStillCollapseWithoutWaiting) {
    struct Case {
        const char* kind;
        int steps, interval;
    };
    const Case cases[] = {{"xakFocusRects", 0, 4}, {"xakFading", 0, 4},      {"xakFocusRects", 4, -4},
                          {"xakFading", 4, -4},    {"xakSliding", 16, -100}, {"xakNone", 16, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.steps) + " " + std::to_string(c.interval));
        // Reloading gives the case an open section, and a new watcher puts the clock back to
        // 1000000, the value it must still show after both clicks.
        LoadAnimated(c.kind, c.steps, c.interval);
        TSleepWatcher clock;
        ClickCollapse(1);
        EXPECT_TRUE(Section(1)->Collapsed());
        EXPECT_FALSE(IsWindowVisible(Section(1)->Handle()));
        EXPECT_EQ(1000000u, clock.TickCountMs());
        ClickExpand(1);
        EXPECT_FALSE(Section(1)->Collapsed());
        EXPECT_EQ(1000000u, clock.TickCountMs());
    }
}

}  // namespace
