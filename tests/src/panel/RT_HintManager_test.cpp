/*
 * Drives a hint window through its delay, placement, drawing and wait loop on a virtual clock
 * instead of real time. A test asks for a hint with ShowHint, lets the delay run out through
 * Advance, and then reads the window's state, its bounds or the pixels of the bitmap it is drawn
 * on. The window starts 4 pixels left of and above the point asked for, so expected positions are
 * 4 less than that point unless the work area moves them. The last test needs no window and checks
 * only how a text is split into lines.
 */
#include "src/panel/RT_HintManager.h"

#include "platform/win/MessageQueue.h"
#include "rtl/RT_ClientProcs.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora;

// Each test gets a shown owner form covering (100, 100)-(300, 200) and a hint with a delay of 400
// ms, the figure the Advance calls below are counted against.
class HintFormTest : public vcl::test::VclTest {
protected:
    HintFormTest() {
        Owner = Create<TForm>(nullptr, TCustomForm::TNew{});
        Owner->SetBounds(100, 100, 200, 100);
        Owner->Show();
        Pump();
        Hint = Create<TGoldenHintForm>(nullptr);
        Hint->SetDelay(400);
    }
    ~HintFormTest() override {
        Hint->Free();
        Owner->Free();
    }
    // Moves the clock one millisecond at a time and pumps after each step, so a timer is handled
    // at the millisecond it falls due and not after the whole jump. The cast throws std::bad_cast
    // if the virtual clock is not installed.
    void Advance(uint64_t Ms) {
        auto& clock = dynamic_cast<win::TVirtualClock&>(win::Clock());
        for (uint64_t i = 0; i < Ms; ++i) {
            clock.Advance(1);
            Pump();
        }
    }
    RECT WorkArea() { return Screen()->MonitorFromPoint(POINT{0, 0})->WorkareaRect(); }
    TColor ImagePixel(int X, int Y) { return Hint->Image()->Picture()->Bitmap()->Canvas().Pixel(X, Y); }

    TForm* Owner;
    TGoldenHintForm* Hint;
};

TEST_F(HintFormTest, TheHintShowsAfterItsDelayWithoutTakingTheFocus) {
    Owner->SetFocus();
    Pump();
    Hint->ShowHint(POINT{300, 300}, "Supplier item");
    EXPECT_TRUE(Hint->Waiting());
    // 399 + 1 ms meets the 400 ms delay exactly: one millisecond short the hint must still be
    // hidden.
    Advance(399);
    EXPECT_FALSE(Hint->Visible());
    Advance(1);
    EXPECT_TRUE(Hint->Visible());
    EXPECT_TRUE(Hint->TimerDone());
    EXPECT_FALSE(Hint->Waiting());
    EXPECT_EQ(Owner, Screen()->ActiveForm());
    EXPECT_NE(Hint->Handle(), GetFocus());
    Hint->HideHint();
    EXPECT_FALSE(Hint->Visible());
}

TEST_F(HintFormTest, AnEmptyTextShowsAnEmptyTenPixelBoxInATwentyTwoPixelWindow) {
    Hint->ShowHint(POINT{300, 300}, "");
    Advance(400);
    ASSERT_TRUE(Hint->Visible());
    // The 10 pixel box leaves 4 pixels on the left and top and 8 on the right and bottom: 4 + 10 +
    // 8 = 22. With the window at 296 the box itself begins at the requested 300.
    EXPECT_EQ(22, Hint->Width());
    EXPECT_EQ(22, Hint->Height());
    EXPECT_EQ(296, Hint->Left());
    EXPECT_EQ(296, Hint->Top());
    // The box (4, 4)-(14, 14): framed in the text colour, filled with the background.
    EXPECT_EQ(ColorToRGB(GetHintTextColor()), ColorToRGB(ImagePixel(4, 4)));
    EXPECT_EQ(ColorToRGB(GetHintTextColor()), ColorToRGB(ImagePixel(13, 13)));
    EXPECT_EQ(ColorToRGB(GetHintBackgroundColor()), ColorToRGB(ImagePixel(5, 5)));
    EXPECT_EQ(ColorToRGB(GetHintBackgroundColor()), ColorToRGB(ImagePixel(12, 12)));
}

// The shadow falls on what the screen shows under the window: the windows there as they show now,
// not the screen as it was last composed.
TEST_F(HintFormTest, TheShadowFallsOnTheWindowsTheScreenShowsUnderIt) {
    Owner->SetColor(clRed);
    Owner->Invalidate();
    Pump();
    // The point lies inside the owner form, so the red form is what the window's transparent
    // corners have to show.
    Hint->ShowHint(POINT{150, 150}, "Over the form");
    Advance(400);
    ASSERT_TRUE(Hint->Visible());
    const int w = Hint->Width(), h = Hint->Height();
    // The corners the shadow leaves: the form's own red.
    EXPECT_EQ(RGB(255, 0, 0), ColorToRGB(ImagePixel(w - 1, 0)));
    EXPECT_EQ(RGB(255, 0, 0), ColorToRGB(ImagePixel(0, h - 1)));
    // Right of the box, the shadow darkens that red.
    const COLORREF shadow = ColorToRGB(ImagePixel(w - 5, h / 2));
    // Neither black nor full red: the shadow is blended with the form's colour. Column w - 5 lies
    // in the 8 pixel strip right of the box.
    EXPECT_GT(GetRValue(shadow), 0);
    EXPECT_LT(GetRValue(shadow), 255);
    EXPECT_EQ(0, GetGValue(shadow));
    EXPECT_EQ(0, GetBValue(shadow));
}

TEST_F(HintFormTest, TheWindowGrowsWithItsLinesAndDrawsThemInTheTextColour) {
    Hint->ShowHint(POINT{50, 50}, "One line\r\nand a much longer second line");
    Advance(400);
    TCanvas& canvas = Hint->Image()->Picture()->Bitmap()->Canvas();
    const SIZE first = canvas.TextExtent("One line"), second = canvas.TextExtent("and a much longer second line");
    // The longer line decides the width, the sum of both line heights the height. The 22 is the
    // size an empty text already takes.
    EXPECT_EQ(second.cx + 22, Hint->Width());
    EXPECT_EQ(first.cy + second.cy + 22, Hint->Height());
    int text = 0;
    const COLORREF textColor = ColorToRGB(GetHintTextColor());
    // The scan starts inside the frame, which begins at pixel 4 and has the text colour too, so
    // frame pixels are not counted as text.
    for (int y = 9; y < 9 + first.cy; ++y)
        for (int x = 7; x < 7 + first.cx; ++x) text += ColorToRGB(ImagePixel(x, y)) == textColor;
    EXPECT_GT(text, 10);

    // A line of 10,000 characters is measured and drawn, not refused.
    Hint->ShowHint(POINT{50, 50}, std::string(10000, 'W'));
    Advance(400);
    EXPECT_TRUE(Hint->Visible());
    EXPECT_GT(Hint->Width(), 10000);
}

TEST_F(HintFormTest, AtTheRightEdgeTheHintMovesLeftButAtTheBottomItStays) {
    const RECT area = WorkArea();
    Hint->ShowHint(POINT{area.right - 5, area.bottom - 5}, "Edge");
    Advance(400);
    ASSERT_TRUE(Hint->Visible());
    // The shadow's right edge touches the work area's.
    EXPECT_EQ(area.right, Hint->Left() + Hint->Width());
    // Only the horizontal position is corrected. The top is the requested bottom - 5 less the
    // usual 4, although the window then reaches below the work area.
    EXPECT_EQ(area.bottom - 5 - 4, Hint->Top());
    // At the left edge it moves right.
    Hint->ShowHint(POINT{area.left, 40}, "Edge");
    // Uncorrected it would be area.left - 4. The position is read without advancing the clock, as
    // it is set within the call.
    EXPECT_EQ(area.left, Hint->Left());
    // Without the rule it stays where asked.
    Hint->SetKeepInWorkArea(false);
    Hint->ShowHint(POINT{area.right - 5, 40}, "Edge");
    EXPECT_EQ(area.right - 9, Hint->Left());
}

TEST_F(HintFormTest, HidingDuringTheDelayCancelsAndANewShowStartsANewWait) {
    Hint->ShowHint(POINT{300, 300}, "First");
    Advance(200);
    Hint->HideHint();
    // Far more than the 200 ms that were left, so a timer still running would have shown the hint.
    Advance(1000);
    EXPECT_FALSE(Hint->Visible());

    Hint->ShowHint(POINT{300, 300}, "Second");
    Advance(300);
    Hint->ShowHint(POINT{310, 300}, "Third");
    // 600 ms after "Second" but only 300 after "Third": a wait that had not started afresh would
    // have ended at 400. The next 100 ms complete the wait for "Third".
    Advance(300);
    EXPECT_FALSE(Hint->Visible());
    Advance(100);
    EXPECT_TRUE(Hint->Visible());
    EXPECT_EQ(306, Hint->Left());
}

TEST_F(HintFormTest, WithDelayZeroTheWindowShowsWithinTheCall) {
    Hint->SetDelay(0);
    Hint->ShowHint(POINT{300, 300}, "At once");
    EXPECT_TRUE(Hint->Visible());
    EXPECT_TRUE(Hint->TimerDone());
}

TEST_F(HintFormTest, WaitingRunsTheLoopUntilTheHintWasShownAndHiddenAgain) {
    // The timer callback has to be a plain function pointer, so its lambda cannot capture the
    // fixture and reaches the hint through this static.
    static THintForm* hint = nullptr;
    hint = Hint;
    // Something else hides the hint a second after it was asked for.
    SetTimer(nullptr, 0, 1000, [](HWND, UINT, UINT_PTR id, DWORD) {
        // A timer set without a window gets its id from the system, so it is killed by the id
        // passed in. Otherwise it would fire again each second.
        KillTimer(nullptr, id);
        hint->HideHint();
    });
    const uint64_t start = win::Clock().TickCountMs();
    Hint->ShowHint(POINT{300, 300}, "Waiting", true);
    EXPECT_FALSE(Hint->Visible());
    EXPECT_TRUE(Hint->TimerDone());
    // The call returns only once the hint is hidden: 400 ms of delay and 600 ms on show. Nothing
    // here calls Advance, so the clock moves on within the wait loop.
    EXPECT_EQ(1000u, win::Clock().TickCountMs() - start);
    hint = nullptr;
}

TEST_F(HintFormTest, TheLinesOfATextAreThoseAStringListReads) {
    // CR, LF and the pair CR LF each end one line, and a break at the very end adds no further
    // line: "one\r\n" gives one line, "\r\n\r\n" two empty ones.
    struct Case {
        const char* Text;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo", {"one", "two"}},
        {"one\ntwo\rthree", {"one", "two", "three"}},
        {"one\r\n", {"one"}},
        {"\r\n\r\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Lines, SplitHintLines(c.Text));
    }
}

}  // namespace
