/*
 * Exercises the standard controls as a user would: controls are put on a borderless form, input is
 * posted to the window system, and the tests check properties, event counts and screen pixels. Add
 * creates a control, ShowForm shows the form and pumps its messages, and the helpers Type, Key and
 * Click supply input, which the edits receive only after taking the focus. Where a test posts raw
 * mouse or key events itself, it must call Pump before looking at the result. A few checks need no
 * window at all, such as caption sizing, range limits and alignment.
 */
#include "platform/vcl/StdCtrls.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/WindowSystem.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <functional>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class StdCtrlsTest : public VclTest {
protected:
    StdCtrlsTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        // With no border and its corner at the screen's origin, the form's coordinates are also
        // the screen's, which the tests reading ScreenPixel count on.
        FForm->SetBounds(0, 0, 400, 300);
    }
    ~StdCtrlsTest() override { FForm->Free(); }
    // The form is both owner and parent: it frees the control, so tests keep plain pointers that
    // are good until the form goes.
    template <class T>
    T* Add(RECT bounds) {
        T* c = new T(FForm);
        c->SetParent(FForm);
        c->SetBoundsRect(bounds);
        return c;
    }
    void ShowForm() {
        FForm->Show();
        Pump();
    }
    TForm* FForm;
};

TEST_F(StdCtrlsTest, AnEditTakesTypingAndEditingKeysAndReportsEachChange) {
    auto* edit = Add<TEdit>(RECT{10, 10, 200, 31});
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    edit->SetFocus();
    Type(u"Hello wörld");
    EXPECT_EQ("Hello wörld", edit->Text());
    // One change for each character typed: "Hello wörld" has 11, though ö takes two bytes in the
    // UTF-8 text.
    EXPECT_EQ(11, changes);
    Key(VK_HOME);
    // The second argument holds Shift, so the two steps select "He", which the J typed next
    // replaces.
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    EXPECT_EQ("He", edit->SelText());
    Type(u"J");
    EXPECT_EQ("Jllo wörld", edit->Text());
    // End and Backspace take the d, Home and Delete take the J.
    Key(VK_END);
    Key(VK_BACK);
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ("llo wörl", edit->Text());
    EXPECT_TRUE(edit->Modified());
}

TEST_F(StdCtrlsTest, AnEditKeepsToItsMaxLengthCaseAndReadOnlyState) {
    auto* edit = Add<TEdit>(RECT{10, 10, 200, 31});
    edit->SetMaxLength(4);
    edit->SetCharCase(ecUpperCase);
    ShowForm();
    edit->SetFocus();
    Type(u"abcdef");
    EXPECT_EQ("ABCD", edit->Text());
    edit->SetReadOnly(true);
    Key(VK_BACK);
    Type(u"x");
    EXPECT_EQ("ABCD", edit->Text());
    // Read-only stops the user's keys but not code, while the length and case rules still apply to
    // text set by code.
    edit->SetText("toolong");
    EXPECT_EQ("TOOL", edit->Text());
}

TEST_F(StdCtrlsTest, AnEditUndoesOneRunOfEditsByEveryWayAndRedoesByUndoingAgain) {
    auto* edit = Add<TEdit>(RECT{10, 10, 200, 31});
    ShowForm();
    edit->SetFocus();
    edit->SetText("start");
    EXPECT_FALSE(edit->CanUndo());  // text set by code cannot be undone
    struct Way {
        const char* Name;
        std::function<void()> Undo;
    };
    // Each way must act alike. For the shortcuts the modifier is posted down before the key and
    // released after it, or the edit would get a plain Z or Backspace.
    const Way ways[] = {
        {"Ctrl+Z", [&] { win::PostKey(VK_CONTROL, true); Key('Z'); win::PostKey(VK_CONTROL, false); Pump(); }},
        {"Alt+Backspace", [&] { win::PostKey(VK_MENU, true); Key(VK_BACK); win::PostKey(VK_MENU, false); Pump(); }},
        {"WM_UNDO", [&] { EXPECT_EQ(1, SendMessage(edit->Handle(), WM_UNDO, 0, 0)); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        // Setting the text drops the undo state, so each way starts afresh.
        edit->SetText("start");
        Key(VK_END);
        Type(u" one");
        // Backspace turns "start one" into "start on" and typing "e!" makes "start one!"; typing
        // and deleting still count as a single run.
        Key(VK_BACK);
        Type(u"e!");
        ASSERT_EQ("start one!", edit->Text());
        way.Undo();
        EXPECT_EQ("start", edit->Text());  // the whole run at once
        // There is no separate redo: an undo can itself be undone, so the text flips between its
        // two states.
        way.Undo();
        EXPECT_EQ("start one!", edit->Text());
        way.Undo();
        EXPECT_EQ("start", edit->Text());
    }
    // The text checked at the end is "x", not "startx": the letter replaces the whole restored
    // text.
    Type(u"x");
    edit->SetReadOnly(true);
    // There is an edit to undo here, but read-only blocks it, and the message reports that with 0.
    EXPECT_FALSE(edit->CanUndo());
    EXPECT_EQ(0, SendMessage(edit->Handle(), WM_UNDO, 0, 0));
    EXPECT_EQ("x", edit->Text());
}

TEST_F(StdCtrlsTest, AnEditCopiesAndPastesThroughTheClipboardButNeverAPassword) {
    auto* edit = Add<TEdit>(RECT{10, 10, 200, 31});
    auto* secret = Add<TEdit>(RECT{10, 40, 200, 61});
    secret->SetPasswordChar(u'*');
    ShowForm();
    edit->SetText("copy me");
    edit->SelectAll();
    edit->CopyToClipboard();
    EXPECT_EQ(u"copy me", win::ClipboardText());
    secret->SetText("hunter2");
    secret->SelectAll();
    secret->CopyToClipboard();
    // The clipboard still holds the earlier copy: the password field neither writes its text nor
    // clears what is there.
    EXPECT_EQ(u"copy me", win::ClipboardText());
    win::SetClipboardTextFromOutside(u"pasted\r\nsecond line");
    edit->SetFocus();
    // SelectAll left the text selected; End drops the selection, so the paste appends instead of
    // replacing. Only the first of the two pasted lines is taken.
    Key(VK_END);
    win::PostKey(VK_CONTROL, true);
    win::PostKey('V', true);
    win::PostKey('V', false);
    win::PostKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ("copy mepasted", edit->Text());
}

TEST_F(StdCtrlsTest, ACheckBoxTogglesByClickAndSpaceAndGreysOnlyWhenAllowed) {
    auto* box = Add<TCheckBox>(RECT{10, 10, 150, 27});
    box->SetCaption("&Remember");
    int clicks = 0;
    box->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    Click(box);
    EXPECT_TRUE(box->Checked());
    box->SetFocus();
    Key(VK_SPACE);
    EXPECT_EQ(cbUnchecked, box->State());
    box->SetAllowGrayed(true);
    // With grey allowed the cycle runs from unchecked to grey to checked.
    box->Toggle();
    EXPECT_EQ(cbGrayed, box->State());
    box->Toggle();
    EXPECT_EQ(cbChecked, box->State());
    // The mouse, the space bar and both Toggle calls count: a change made by Toggle raises OnClick
    // too.
    EXPECT_EQ(4, clicks);
}

TEST_F(StdCtrlsTest, AnAutoSizedLabelFitsItsCaptionAndKeepsItsRightEdgeWhenRightAligned) {
    auto* label = Add<TLabel>(RECT{100, 10, 200, 30});
    label->SetAlignment(taRightJustify);
    label->SetCaption("Short");
    // Measured after the first caption, since sizing to it has already changed the bounds given to
    // Add.
    const int right = label->Left() + label->Width();
    const int shortWidth = label->Width();
    label->SetCaption("A much longer caption");
    EXPECT_GT(label->Width(), shortWidth);
    EXPECT_EQ(right, label->Left() + label->Width());
    EXPECT_GT(label->Height(), 8);
}

// An opaque control leaves its old place to its parent: a label whose caption shrinks, one that
// moves and one hidden show the form's colour where their text was.
TEST_F(StdCtrlsTest, ThePlaceALabelLeavesShowsTheParentAgain) {
    FForm->SetColor(clWhite);
    auto* shrinking = Add<TLabel>(RECT{10, 10, 200, 30});
    auto* moving = Add<TLabel>(RECT{10, 50, 200, 70});
    auto* hidden = Add<TLabel>(RECT{10, 90, 200, 110});
    for (TLabel* label : {shrinking, moving, hidden}) {
        label->SetColor(clBlack);
        label->SetCaption("A much longer caption");
    }
    ShowForm();
    // Two pixels inside the long caption's right edge, a place the short caption will no longer
    // cover.
    const int right = shrinking->Left() + shrinking->Width() - 2;
    ASSERT_EQ(RGB(0, 0, 0), ScreenPixel(right, 12));
    shrinking->SetCaption("Short");
    moving->SetLeft(250);
    hidden->SetVisible(false);
    Pump();
    // Makes sure the label really shrank past the point; otherwise the white expected below would
    // prove nothing.
    ASSERT_LT(shrinking->Left() + shrinking->Width(), right);
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(right, 12)) << "beyond the shorter caption";
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(20, 52)) << "where the moved label was";
    // The moved label now starts at x = 250, so this point lies inside it.
    EXPECT_EQ(RGB(0, 0, 0), ScreenPixel(252, 52));
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(20, 92)) << "where the hidden label was";
}

TEST_F(StdCtrlsTest, AButtonClicksByMouseAndSpaceAndGivesTheFormItsModalResult) {
    auto* button = Add<TButton>(RECT{10, 10, 85, 35});
    button->SetModalResult(mrYes);
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    ShowForm();
    Click(button);
    EXPECT_EQ(1, clicks);
    // The form takes the button's result even though it was not shown modally.
    EXPECT_EQ(mrYes, FForm->ModalResult());
    // The button has the focus by now, so the space bar reaches it without a SetFocus.
    Key(VK_SPACE);
    EXPECT_EQ(2, clicks);
    button->SetEnabled(false);
    Click(button);
    EXPECT_EQ(2, clicks);
}

TEST_F(StdCtrlsTest, SpeedButtonsOfAGroupStayDownOneAtATime) {
    auto* a = Add<TSpeedButton>(RECT{10, 10, 33, 32});
    auto* b = Add<TSpeedButton>(RECT{40, 10, 63, 32});
    // Sharing a nonzero group index is what makes pressing one button release the other.
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    ShowForm();
    Click(a);
    EXPECT_TRUE(a->Down());
    Click(b);
    EXPECT_TRUE(b->Down());
    EXPECT_FALSE(a->Down());
    Click(b);  // one of the group always stays down
    EXPECT_TRUE(b->Down());
    // This lifts the rule that one stays down, so the same click now releases the button.
    b->SetAllowAllUp(true);
    Click(b);
    EXPECT_FALSE(b->Down());
}

TEST_F(StdCtrlsTest, AProgressBarKeepsItsPositionInRangeAndWrapsWhenStepping) {
    auto* bar = Add<TProgressBar>(RECT{10, 10, 160, 26});
    bar->SetMax(50);
    bar->SetPosition(80);
    EXPECT_EQ(50, bar->Position());
    bar->SetPosition(-3);
    EXPECT_EQ(0, bar->Position());
    bar->SetStep(20);
    bar->StepIt();
    bar->StepIt();
    bar->StepIt();
    // Steps of 20 give 20 and 40; the third would reach 60, passes the maximum of 50 and wraps
    // round to 10.
    EXPECT_EQ(10, bar->Position());
    ShowForm();
    bar->SetSmooth(true);
    // 25 of 50 fills half of the 150 pixel width, about 75 pixels, so x = 30 is filled and x = 110
    // is not.
    bar->SetPosition(25);
    Pump();
    const POINT quarter = bar->ClientToScreen(POINT{30, 8});
    const POINT threeQuarters = bar->ClientToScreen(POINT{110, 8});
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), ScreenPixel(quarter.x, quarter.y));
    EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), ScreenPixel(threeQuarters.x, threeQuarters.y));
}

TEST_F(StdCtrlsTest, ASplitterDraggedResizesTheControlBesideIt) {
    auto* left = Add<TPanel>(RECT{0, 0, 100, 300});
    left->SetAlign(alLeft);
    auto* splitter = Add<TSplitter>(RECT{100, 0, 103, 300});
    splitter->SetAlign(alLeft);
    splitter->SetMinSize(30);
    auto* rest = Add<TPanel>(RECT{103, 0, 400, 300});
    rest->SetAlign(alClient);
    int moved = 0;
    splitter->OnMoved = [&](TObject*) { ++moved; };
    ShowForm();
    const POINT from = splitter->ClientToScreen(POINT{1, 150});
    const POINT to{from.x + 50, from.y};
    win::PostMouseMove(from);
    win::PostMouseButton(win::TMouseButton::Left, true, from);
    win::PostMouseMove(to);
    win::PostMouseButton(win::TMouseButton::Left, false, to);
    Pump();
    // The mouse went 50 pixels right, so the panel grows from 100 to 150; the splitter is 3 wide,
    // which puts the rest at 153.
    EXPECT_EQ(150, left->Width());
    EXPECT_EQ(153, rest->Left());
    EXPECT_EQ(1, moved);
    // Never below the minimum size.
    const POINT start = splitter->ClientToScreen(POINT{1, 150});
    win::PostMouseMove(start);
    win::PostMouseButton(win::TMouseButton::Left, true, start);
    // 135 pixels to the left would leave the panel 15 wide, so the minimum of 30 takes over.
    win::PostMouseMove(POINT{start.x - 135, start.y});
    win::PostMouseButton(win::TMouseButton::Left, false, POINT{start.x - 135, start.y});
    Pump();
    EXPECT_EQ(30, left->Width());
}

// A live drag (rsUpdate) resizes the control at each move, once per move; Escape, wherever the
// focus is, ends the drag with the size it began with, and the release after it changes nothing.
TEST_F(StdCtrlsTest, ALiveSplitterDragFollowsTheMouseAndEscapeGivesTheSizeBack) {
    auto* left = Add<TPanel>(RECT{0, 0, 100, 300});
    left->SetAlign(alLeft);
    auto* splitter = Add<TSplitter>(RECT{100, 0, 103, 300});
    splitter->SetAlign(alLeft);
    splitter->SetResizeStyle(rsUpdate);
    auto* rest = Add<TPanel>(RECT{103, 0, 400, 300});
    rest->SetAlign(alClient);
    int resized = 0, moved = 0;
    left->OnResize = [&](TObject*) { ++resized; };
    splitter->OnMoved = [&](TObject*) { ++moved; };
    ShowForm();
    const POINT from = splitter->ClientToScreen(POINT{1, 150});
    win::PostMouseMove(from);
    win::PostMouseButton(win::TMouseButton::Left, true, from);
    Pump();
    for (int step = 1; step <= 3; ++step) {
        win::PostMouseMove(POINT{from.x + 20 * step, from.y});
        // Pumped after each move, so that the width can be checked at 120, 140 and 160 in turn and
        // each move gives its own resize.
        Pump();
        EXPECT_EQ(100 + 20 * step, left->Width()) << "the control follows the mouse";
    }
    // Only the moves count: neither showing the form nor pressing the button resized the panel.
    EXPECT_EQ(3, resized);
    win::PostKey(VK_ESCAPE, true);
    win::PostKey(VK_ESCAPE, false);
    Pump();
    EXPECT_EQ(100, left->Width());
    // Released 60 pixels from the start, where a drag still running would set the width to 160.
    win::PostMouseButton(win::TMouseButton::Left, false, POINT{from.x + 60, from.y});
    Pump();
    EXPECT_EQ(100, left->Width());
    EXPECT_EQ(103, rest->Left());
    // A drag that was cancelled does not report a move.
    EXPECT_EQ(0, moved);
}

TEST_F(StdCtrlsTest, APanelsBevelsNarrowTheAreaItsChildrenAlignIn) {
    auto* panel = Add<TPanel>(RECT{0, 0, 200, 100});
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    auto* inner = new TPanel(FForm);
    inner->SetParent(panel);
    inner->SetAlign(alClient);
    // Each side loses 2 for the outer bevel the panel has without being told, 2 for the inner
    // bevel and 3 for the border, 7 in all: 200 - 7 is 193 and 100 - 7 is 93.
    EXPECT_EQ((RECT{7, 7, 193, 93}), inner->BoundsRect());
}

}  // namespace
