/*
 * Checks how a scroll box measures its children, shows its bars and moves what it holds. The
 * fixture shows a form with a box, a panel and a label; the tests then drive the box by posted
 * mouse and wheel input, by scroll messages or through its bar objects. Results are read back from
 * the bar's position, from the window's style and from where the children or their pixels ended
 * up. Posted input takes effect when the queue is pumped, so a pump stands between the input and
 * its checks.
 */
#include "platform/vcl/Forms_ScrollBox.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <functional>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// A 200 x 100 box at 10, 10 of the screen with a panel reaching 100 pixels past its right edge
// and a label beyond the client.
class ScrollBoxTest : public VclTest {
protected:
    ScrollBoxTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        // Without a border and at 0, 0 the form's client coordinates are also screen coordinates,
        // so the tests get a screen place by adding just the box's 10, 10.
        FForm->SetBounds(0, 0, 400, 300);
        FBox = new TScrollBox(FForm);
        FBox->SetParent(FForm);
        FBox->SetBorderStyle(bsNone);
        FBox->SetBounds(10, 10, 200, 100);
        FPanel = new TPanel(FForm);
        FPanel->SetParent(FBox);
        // The right edge is 150 + 150 = 300 against a client 200 wide, so the box can scroll by
        // 100. The bottom, 10 + 40 = 50, stays inside, so no vertical bar is called for.
        FPanel->SetBounds(150, 10, 150, 40);
        FPanel->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int x, int y) { FPanelDown = POINT{x, y}; };
        FLabel = new TLabel(FForm);
        FLabel->SetParent(FBox);
        FLabel->SetCaption("Far");
        FLabel->SetLeft(260);
        FLabel->SetTop(60);
        FLabel->OnClick = [this](TObject*) { ++FLabelClicks; };
        FForm->Show();
        Pump();
    }
    ~ScrollBoxTest() override { FForm->Free(); }

    DWORD Style() { return DWORD(GetWindowLongW(FBox->Handle(), GWL_STYLE)); }
    int Position() { return FBox->HorzScrollBar()->Position(); }
    // A point of the horizontal bar, X from the box's left edge.
    POINT Bar(int x) { return POINT{10 + x, 10 + FBox->ClientHeight() + GetSystemMetrics(SM_CYHSCROLL) / 2}; }
    int Arrow() { return GetSystemMetrics(SM_CXHSCROLL); }
    // Negative notches turn the wheel down, or right on the horizontal bar. Shift is posted around
    // the wheel message, so it is down when that is handled and up again for later input.
    void Wheel(int notches, bool shift = false) {
        if (shift) win::PostKey(VK_SHIFT, true);
        win::PostMouseWheel(notches * WHEEL_DELTA, Centre(FBox));
        if (shift) win::PostKey(VK_SHIFT, false);
        Pump();
    }

    TForm* FForm;
    TScrollBox* FBox;
    TPanel* FPanel;
    TLabel* FLabel;
    // Stays at -1, -1 until the panel gets a press, a place no press inside it can report.
    POINT FPanelDown{-1, -1};
    int FLabelClicks = 0;
};

TEST_F(ScrollBoxTest, AChildPastTheRightEdgeShowsTheHorizontalBarAlone) {
    EXPECT_TRUE(Style() & WS_HSCROLL);
    EXPECT_FALSE(Style() & WS_VSCROLL);
    EXPECT_TRUE(FBox->HorzScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(FBox->VertScrollBar()->IsScrollBarVisible());
    EXPECT_EQ(300, FBox->HorzScrollBar()->Range());
    EXPECT_EQ(100 - GetSystemMetrics(SM_CYHSCROLL), FBox->ClientHeight());
    EXPECT_EQ(0, Position());
    // A child made taller than the client (less the bar) brings the vertical bar too; the box
    // measures only the children that show.
    FPanel->SetHeight(95);
    // The panel now ends at 10 + 95 = 105, below the box's 100 pixels.
    EXPECT_TRUE(Style() & WS_VSCROLL);
    FPanel->SetVisible(false);
    EXPECT_FALSE(Style() & WS_VSCROLL);
    EXPECT_TRUE(Style() & WS_HSCROLL) << "the label still lies past the edge";
    FLabel->SetVisible(false);
    EXPECT_FALSE(Style() & (WS_HSCROLL | WS_VSCROLL));
}

TEST_F(ScrollBoxTest, TheBarsArrowsPagesThumbAndTheWheelMoveTheChildrenWithinTheirExtent) {
    const int room = 300 - 200;
    // The rows form one run: each starts at the position the row before it left, so their order
    // matters. An arrow moves 8 and a page moves the client width less those 8, which is 192, both
    // held within 0 to 100. That gives 8, then min(100, 8 + 192) = 100, then 92, then 92 - 192
    // held at 0. A wheel notch moves 24, so one notch up from 100 gives 76.
    const int page = 200 - 8;
    const struct {
        const char* Name;
        std::function<void()> Act;
        int Position;
    } steps[] = {
        {"the right arrow", [&] { ClickAt(Bar(200 - Arrow() / 2)); }, 8},
        {"the page right of the thumb", [&] { ClickAt(Bar(200 - Arrow() - 2)); }, std::min(room, 8 + page)},
        {"the right arrow at the end", [&] { ClickAt(Bar(200 - Arrow() / 2)); }, room},
        {"the left arrow", [&] { ClickAt(Bar(Arrow() / 2)); }, room - 8},
        {"the page left of the thumb", [&] { ClickAt(Bar(Arrow() + 2)); }, 0},
        {"the left arrow at the start", [&] { ClickAt(Bar(Arrow() / 2)); }, 0},
        {"the thumb dragged past the right end",
         [&] {
             // At position 0 the thumb lies against the left arrow, so a point 4 pixels past the
             // arrow grabs it. The last move and the release lie 50 pixels beyond the bar's end,
             // where the position has to stay at its limit.
             const POINT thumb = Bar(Arrow() + 4), end = Bar(199);
             win::PostMouseMove(thumb);
             win::PostMouseButton(win::TMouseButton::Left, true, thumb);
             win::PostMouseMove(POINT{end.x, end.y});
             win::PostMouseMove(POINT{end.x + 50, end.y});
             win::PostMouseButton(win::TMouseButton::Left, false, POINT{end.x + 50, end.y});
             Pump();
         },
         room},
        {"the wheel up a notch", [&] { Wheel(1); }, room - 24},
        {"the wheel up far", [&] { Wheel(10); }, 0},
        {"the wheel down far", [&] { Wheel(-10); }, room},
        {"a position set past the end", [&] { FBox->HorzScrollBar()->SetPosition(1000); }, room},
        {"a position set before the start", [&] { FBox->HorzScrollBar()->SetPosition(-5); }, 0},
    };
    // Wheel messages go to the window with the focus, so the box takes it before the wheel rows
    // run.
    FBox->SetFocus();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        EXPECT_EQ(step.Position, Position());
        EXPECT_EQ(step.Position, GetScrollPos(FBox->Handle(), SB_HORZ));
        // Scrolling shifts the children themselves: at position 8 the panel starts at screen x 10
        // + 150 - 8 = 152 and the label's Left is 252.
        EXPECT_EQ(10 + 150 - step.Position, FPanel->ClientToScreen(POINT{0, 0}).x);
        EXPECT_EQ(260 - step.Position, FLabel->Left());
        EXPECT_EQ(20, FPanel->ClientToScreen(POINT{0, 0}).y) << "no vertical move";
    }
}

TEST_F(ScrollBoxTest, ShiftTurnsTheWheelHorizontalWhenBothBarsShow) {
    FPanel->SetBounds(150, 60, 150, 80);  // 40 pixels below the box
    ASSERT_TRUE(Style() & WS_VSCROLL);
    FBox->SetFocus();
    Wheel(-1);
    EXPECT_EQ(24, FBox->VertScrollBar()->Position());
    EXPECT_EQ(0, Position());
    Wheel(-1, true);
    EXPECT_EQ(24, Position());
    EXPECT_EQ(24, FBox->VertScrollBar()->Position());
    EXPECT_EQ(60 - 24, FPanel->Top());
}

TEST_F(ScrollBoxTest, AWheelOverAFocusedChildScrollsTheBox) {
    auto* edit = new TEdit(FForm);
    edit->SetParent(FBox);
    edit->SetBounds(4, 4, 60, 20);
    Pump();
    edit->SetFocus();
    // Only the horizontal bar shows here, so a notch without Shift moves that one. The edit has
    // the focus while the wheel is posted at the box's centre, and the box still scrolls.
    Wheel(-1);
    EXPECT_EQ(24, Position());
    EXPECT_EQ(4 - 24, edit->Left());
}

TEST_F(ScrollBoxTest, AResizeClampsThePositionAndAWideBoxHidesTheBarAtZero) {
    FBox->HorzScrollBar()->SetPosition(100);
    // A width of 250 leaves 300 - 250 = 50 to scroll, so the position falls from 100 to 50 and the
    // panel stands at 150 - 50 = 100.
    FBox->SetWidth(250);
    Pump();
    EXPECT_TRUE(Style() & WS_HSCROLL);
    EXPECT_EQ(50, Position()) << "the end of the extent stays at the right edge";
    EXPECT_EQ(100, FPanel->Left());
    FBox->SetWidth(320);
    Pump();
    EXPECT_FALSE(Style() & WS_HSCROLL);
    EXPECT_EQ(0, Position());
    EXPECT_EQ(150, FPanel->Left()) << "back where the children were placed";
    EXPECT_EQ(260, FLabel->Left());
    EXPECT_EQ(100, FBox->ClientHeight());
    // The bar comes back at 0: the position held before the box was widened is not restored.
    FBox->SetWidth(200);
    Pump();
    EXPECT_TRUE(Style() & WS_HSCROLL);
    EXPECT_EQ(0, Position());
}

TEST_F(ScrollBoxTest, AClickReachesAScrolledChildThatWasOutOfSight) {
    // The label's place lies right of the box: a click there is the form's.
    ASSERT_GT(FLabel->ClientToScreen(POINT{0, 0}).x, 10 + FBox->ClientWidth());
    Click(FLabel);
    EXPECT_EQ(0, FLabelClicks);
    // This brings the label from 260 to 160 in the box, inside its 200 pixels.
    FBox->HorzScrollBar()->SetPosition(100);
    Click(FLabel);
    EXPECT_EQ(1, FLabelClicks);
    // A windowed child gets its own coordinates.
    ClickAt(POINT{10 + 150 - 100 + 7, 10 + 10 + 5});
    // The panel's top left corner is at screen 60, 20 after the scroll, so the press at 67, 25 is
    // 7, 5 of the panel.
    EXPECT_EQ(7, FPanelDown.x);
    EXPECT_EQ(5, FPanelDown.y);
}

TEST_F(ScrollBoxTest, AChildReachingUnderTheBarIsClippedByIt) {
    FPanel->SetColor(clRed);
    FPanel->SetBounds(20, 60, 100, 35);  // its lower part lies where the bar is
    Pump();
    const POINT bar = Bar(60);
    EXPECT_NE(ColorToRGB(clRed), ScreenPixel(bar.x, bar.y));
    // The label at 260 still makes the extent wider than the box, so 30 is a valid position. The
    // panel then spans -10 to 90, and x 40 still meets it.
    FBox->HorzScrollBar()->SetPosition(30);
    Pump();
    EXPECT_NE(ColorToRGB(clRed), ScreenPixel(Bar(40).x, bar.y));
    // With a bar 16 high, for example, the client ends at 84, the bar's centre is at 92 and this
    // point at 76, within the panel's rows 60 to 95. Red here proves that the panel is painted and
    // merely cut off below.
    EXPECT_EQ(ColorToRGB(clRed), ScreenPixel(Bar(40).x, bar.y - GetSystemMetrics(SM_CYHSCROLL)));
}

TEST_F(ScrollBoxTest, WithParentBackgroundTheBoxShowsItsParentsBackground) {
    FForm->SetColor(clRed);
    FBox->SetColor(clBlue);
    Pump();
    // The point 5, 60 of the box lies left of both children, so its pixel shows the background
    // alone.
    const POINT inside{10 + 5, 10 + 60};
    EXPECT_EQ(ColorToRGB(clBlue), ScreenPixel(inside.x, inside.y));
    FBox->SetParentBackground(true);
    FBox->Invalidate();
    Pump();
    EXPECT_EQ(ColorToRGB(clRed), ScreenPixel(inside.x, inside.y));
}

TEST_F(ScrollBoxTest, AFormFileMakesABoxWithItsBorderAlignmentAndBars) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    // Wide ends at 10 + 400 = 410 and 10 + 200 = 210 in a client of 240 x 120. It passes both
    // edges, so it is Visible = False that keeps the vertical bar away.
    ReadComponentFromText(form, R"(object DiagramForm: TForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  ClientHeight = 120
  ClientWidth = 240
  object Diagram: TScrollBox
    Align = alClient
    BorderStyle = bsNone
    HorzScrollBar.Increment = 20
    VertScrollBar.Visible = False
    object Wide: TPanel
      Left = 10
      Top = 10
      Width = 400
      Height = 200
    end
  end
end
)", "ScrollBoxTest.dfm");
    auto* box = dynamic_cast<TScrollBox*>(form->FindComponent("Diagram"));
    ASSERT_TRUE(box);
    EXPECT_EQ(bsNone, box->BorderStyle());
    EXPECT_EQ(20, box->HorzScrollBar()->Increment());
    EXPECT_FALSE(box->VertScrollBar()->Visible());
    auto* wide = dynamic_cast<TPanel*>(form->FindComponent("Wide"));
    ASSERT_TRUE(wide);
    // Nested components are still found through the form; the nesting decides their parent.
    EXPECT_EQ(box, wide->Parent());
    form->Show();
    Pump();
    EXPECT_EQ(240, box->Width());
    const DWORD style = DWORD(GetWindowLongW(box->Handle(), GWL_STYLE));
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_FALSE(style & WS_VSCROLL) << "the vertical bar is kept hidden";
    // One line step takes the Increment read from the text, 20. The same step sent to the hidden
    // vertical bar moves nothing.
    box->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(20, box->HorzScrollBar()->Position());
    box->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(0, box->VertScrollBar()->Position());
    EXPECT_EQ(10, wide->Top());
    // A border style of forms is no scroll box's.
    TForm* wrong = Create<TForm>(nullptr, TCustomForm::TNew{});
    EXPECT_ANY_THROW(ReadComponentFromText(wrong, R"(object WrongForm: TForm
  object Diagram: TScrollBox
    BorderStyle = bsSizeable
  end
end
)", "ScrollBoxWrong.dfm"));
    wrong->Free();
    form->Free();
}

}  // namespace
