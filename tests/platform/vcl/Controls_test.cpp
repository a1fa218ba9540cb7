/*
 * Drives the controls the way a person would, with posted mouse and key input, a virtual clock and
 * pixels read back from the screen, and checks what handlers, windows and the screen show
 * afterwards. A typical test builds a form at the screen's origin, places controls on it, shows
 * it, pumps the messages and then alternates input and pumping; what is posted takes effect during
 * the pump, so expectations come after one. Modal forms and menus run loops of their own, so what
 * is to happen inside them is queued as steps on an observer before the loop starts. The form is
 * freed last and takes the controls it owns with it.
 */
#include "platform/vcl/Controls.h"

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls_ToolBar.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <functional>
#include <map>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class ControlsTest : public VclTest {
protected:
    // The form has no border and sits at the screen's origin, so its client coordinates are also
    // screen coordinates: client point (5, 5) is read with ScreenPixel(5, 5), and a form 400 wide
    // gives its aligned controls the full 400. It has no owner, so the test that asked for it
    // frees it.
    TForm* NewForm(int width = 400, int height = 300) {
        TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, width, height);
        return form;
    }
    // The bounds are in the parent's client coordinates and are set after the parent. The form the
    // parent lies on becomes the owner, also for a control nested in a panel, so freeing the form
    // frees the control.
    template <class T>
    T* Add(TWinControl* parent, RECT bounds) {
        // A parent that is on no form owns the control itself. The cast gives both branches of the
        // conditional one pointer type.
        T* c = new T(GetParentForm(parent) ? static_cast<TComponent*>(GetParentForm(parent)) : parent);
        c->SetParent(parent);
        c->SetBoundsRect(bounds);
        return c;
    }
};

// A combo-style drop-down: a list window created as a child of its edit and moved to the desktop,
// which selects the row under a press and, like any list box, asks for the focus on it. The edit
// closes the list when it loses the focus.
class TDropList : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Stays -1 until a press arrives, so a press that never reached the list can't be mistaken for
    // row 0.
    int Selected = -1;
    // Every message the window procedure gets, in order of arrival, so that a test can also prove
    // that one did not come.
    std::vector<UINT> Messages;

protected:
    // The styles are assigned after the inherited call, not added to it, so nothing the base class
    // chose remains. WS_BORDER makes the one-pixel frame that a click on a row has to allow for.
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.Style = WS_CHILD | WS_CLIPCHILDREN | WS_BORDER;
        params.ExStyle = WS_EX_TOOLWINDOW;
    }
    // The window must exist before it can be moved, so the inherited call comes first. Moving it
    // to the desktop changes neither its WS_CHILD style nor the control's Parent, which is still
    // the edit.
    void CreateWnd() override {
        TCustomControl::CreateWnd();
        ::SetParent(Handle(), nullptr);
    }
    // The message is noted before anything handles it, so messages sent from within the handling
    // are listed after it.
    void WndProc(TMessage& m) override {
        Messages.push_back(m.Msg);
        if (m.Msg == WM_LBUTTONDOWN) {
            // The high word of LParam is the y coordinate in the client area, read as signed; y =
            // 40 gives 40 / 16 = row 2.
            Selected = int16_t(HIWORD(m.LParam)) / 16;
            SetFocus();
        }
        TCustomControl::WndProc(m);
    }
};

class TDropEdit : public TEdit {
public:
    // The edit is both the owner and the parent of the list, so the list goes when the edit does.
    explicit TDropEdit(TComponent* owner) : TEdit(owner), List(new TDropList(this)) { List->SetParent(this); }
    TDropList* List;
    void DropDown() {
        // The list's window is on the desktop, so it is placed in screen coordinates, directly
        // below the edit's client area.
        const POINT below = ClientToScreen(POINT{0, Height()});
        // SetWindowPos needs a window, and the first drop may be what creates it.
        List->HandleNeeded();
        // SWP_NOACTIVATE matters here: if showing the list took the focus from the edit, the
        // edit's own WM_KILLFOCUS handling would hide the list again at once.
        SetWindowPos(List->Handle(), HWND_TOPMOST, below.x, below.y, Width(), 80, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    }
    bool Dropped() const { return IsWindowVisible(List->Handle()); }

protected:
    void WndProc(TMessage& m) override {
        // Asking HandleAllocated first lets the edit lose the focus before the list was ever
        // dropped, when there is no window to hide.
        if (m.Msg == WM_KILLFOCUS && List->HandleAllocated()) ShowWindow(List->Handle(), SW_HIDE);
        TEdit::WndProc(m);
    }
};

// The list calls SetFocus on itself when pressed, so this checks that the request has no effect,
// not merely that nobody made one.
TEST_F(ControlsTest, AClickOnADropDownMovedToTheDesktopNeitherActivatesItNorTakesTheFocus) {
    TForm* form = NewForm();
    auto* edit = Add<TDropEdit>(form, RECT{10, 10, 150, 31});
    auto* other = Add<TEdit>(form, RECT{10, 200, 150, 221});
    form->Show();
    edit->SetFocus();
    edit->DropDown();
    Pump();
    ASSERT_TRUE(edit->Dropped());
    EXPECT_TRUE(GetWindowLongW(edit->List->Handle(), GWL_STYLE) & WS_CHILD);  // still a child in style
    const HWND focus = GetFocus();
    ASSERT_EQ(edit->Handle(), focus);
    // Row 2 of the list, which lies below the form's edit, over the form.
    RECT r;
    GetWindowRect(edit->List->Handle(), &r);
    // From the window's top: 1 for the border, 2 * 16 for rows 0 and 1, and 8 to the middle of row
    // 2. The list sees client y = 40.
    ClickAt(POINT{r.left + 20, r.top + 1 + 2 * 16 + 8});
    EXPECT_EQ(2, edit->List->Selected);
    EXPECT_EQ(focus, GetFocus());
    EXPECT_EQ(form->Handle(), GetActiveWindow());
    const auto& got = edit->List->Messages;
    // The list is asked whether the press may activate it, yet no activation follows: the question
    // arrives, WM_ACTIVATE and WM_SETFOCUS do not.
    EXPECT_NE(got.end(), std::find(got.begin(), got.end(), UINT(WM_MOUSEACTIVATE)));
    EXPECT_EQ(got.end(), std::find(got.begin(), got.end(), UINT(WM_ACTIVATE)));
    EXPECT_EQ(got.end(), std::find(got.begin(), got.end(), UINT(WM_SETFOCUS)));
    // The edit hides the list on WM_KILLFOCUS and only DropDown shows it again, so a list still
    // visible means the edit did not lose the focus even for a moment.
    EXPECT_TRUE(edit->Dropped());
    // Tab takes the focus away, and the list closes with it.
    Key(VK_TAB);
    EXPECT_EQ(other->Handle(), GetFocus());
    EXPECT_FALSE(edit->Dropped());
    form->Free();
}

TEST_F(ControlsTest, TopmostAndNoActivatePopupsBehaveAsDropDowns) {
    TForm* form = NewForm();
    auto* edit = Add<TEdit>(form, RECT{10, 10, 150, 31});
    form->Show();
    edit->SetFocus();
    Pump();
    // Either extended style alone has to be enough: the first round has no WS_EX_NOACTIVATE, the
    // second is not topmost. The popup is destroyed at the end of the round because the next one
    // takes the same place.
    for (DWORD exStyle : {DWORD(WS_EX_TOPMOST | WS_EX_TOOLWINDOW), DWORD(WS_EX_NOACTIVATE)}) {
        SCOPED_TRACE(exStyle);
        HWND popup = CreateWindowExW(exStyle, u"#32770", u"", WS_POPUP | WS_BORDER | WS_VISIBLE, 300, 10, 60, 60,
                                     form->Handle(), nullptr, nullptr, nullptr);
        // The popup covers 300 to 360 across and 10 to 70 down, so this point is inside it.
        ClickAt(POINT{320, 30});
        EXPECT_EQ(form->Handle(), GetActiveWindow());
        // SetFocus returns the window that had the focus before, or null when it fails. Null
        // together with the edit still focused means that the request was refused.
        EXPECT_EQ(nullptr, SetFocus(popup));
        EXPECT_EQ(edit->Handle(), GetFocus());
        DestroyWindow(popup);
    }
    form->Free();
}

TEST_F(ControlsTest, AnAutomaticDragStartsAtThePressAndDropsOnTheTarget) {
    TForm* form = NewForm();
    auto* source = Add<TPanel>(form, RECT{10, 10, 110, 60});
    auto* target = Add<TPanel>(form, RECT{10, 100, 110, 150});
    // In this mode the press itself starts the drag, so the source's OnMouseDown is not called;
    // the handler below is there to catch it if it were.
    source->SetDragMode(dmAutomatic);
    std::vector<std::string> log;
    source->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start"); };
    source->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("mouse-down"); };
    target->OnDragOver = [&](TObject*, TObject* from, int, int, TDragState state, bool& accept) {
        log.push_back("over " + std::to_string(int(state)));
        // Only a target that accepts gets the drop, so without this the release would end the drag
        // as cancelled.
        accept = from == source;
    };
    target->OnDragDrop = [&](TObject*, TObject* from, int x, int y) {
        log.push_back("drop " + std::to_string(x) + " " + std::to_string(y) + (from == source ? " source" : ""));
    };
    source->OnEndDrag = [&](TObject*, TObject* to, int, int) { log.push_back(to == target ? "end on target" : "end cancelled"); };
    form->Show();
    Pump();
    // The target point is (30, 20) in the target's own coordinates. The second move goes one pixel
    // to the right, which is why the drop reports 31 and 20.
    const POINT from = Centre(source), to = target->ClientToScreen(POINT{30, 20});
    win::PostMouseMove(from);
    win::PostMouseButton(win::TMouseButton::Left, true, from);
    Pump();
    // Checked before any move: the press alone has started the drag.
    EXPECT_TRUE(source->Dragging());
    EXPECT_EQ((std::vector<std::string>{"start"}), log);
    win::PostMouseMove(to);
    win::PostMouseMove(POINT{to.x + 1, to.y});
    win::PostMouseButton(win::TMouseButton::Left, false, POINT{to.x + 1, to.y});
    Pump();
    // The first move onto the target reports state 0 and the next one state 2. The drop is
    // delivered before the source hears that the drag has ended.
    EXPECT_EQ((std::vector<std::string>{"start", "over 0", "over 2", "drop 31 20 source", "end on target"}), log);
    EXPECT_FALSE(source->Dragging());
    // The mouse is held during the drag and has to be free after it, or later clicks would go to
    // the wrong control.
    EXPECT_EQ(nullptr, GetCapture());
    form->Free();
}

// The drag starts on a panel while an edit has the focus, so Escape has to end the drag although
// the key goes to a window that takes no part in it.
TEST_F(ControlsTest, EscapeCancelsADragWhicheverControlHasTheFocus) {
    TForm* form = NewForm();
    auto* source = Add<TPanel>(form, RECT{10, 10, 110, 60});
    auto* target = Add<TPanel>(form, RECT{10, 100, 110, 150});
    auto* edit = Add<TEdit>(form, RECT{200, 10, 300, 31});
    source->SetDragMode(dmAutomatic);
    std::vector<std::string> log;
    // The target accepts everything, so nothing but the cancel can keep the drop from happening.
    target->OnDragOver = [&](TObject*, TObject*, int, int, TDragState state, bool& accept) { accept = true; };
    target->OnDragDrop = [&](TObject*, TObject*, int, int) { log.push_back("drop"); };
    source->OnEndDrag = [&](TObject*, TObject* to, int, int) { log.push_back(to ? "end on target" : "end cancelled"); };
    // Shares the log with the drag handlers: if Escape also reached the edit as an ordinary key,
    // the comparison below would show it.
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { log.push_back("edit key " + std::to_string(key)); };
    form->Show();
    edit->SetFocus();
    Pump();
    const POINT from = Centre(source), to = Centre(target);
    win::PostMouseMove(from);
    win::PostMouseButton(win::TMouseButton::Left, true, from);
    win::PostMouseMove(to);
    Pump();
    // The pointer now rests on a willing target, and the focus is in the edit. Without both, the
    // rest would prove nothing.
    ASSERT_TRUE(source->Dragging());
    ASSERT_EQ(edit->Handle(), GetFocus());
    Key(VK_ESCAPE);
    EXPECT_EQ((std::vector<std::string>{"end cancelled"}), log);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(nullptr, GetCapture());
    // The button was still down when Escape came. Its release lands on the target, where a drag
    // still running would drop.
    win::PostMouseButton(win::TMouseButton::Left, false, to);
    Pump();
    EXPECT_EQ((std::vector<std::string>{"end cancelled"}), log);  // no drop after the cancel
    form->Free();
}

// Enter or Esc pressed again while the first press's handler pumps messages (a wizard's Next
// starting its transaction) is a press of its own: handed round the form's controls again, each
// control asked once per press, and never reaching the focused edit as a plain key.
TEST_F(ControlsTest, ADialogKeyPressedWhileTheFirstPressIsHandledIsHandedRoundAsItsOwnPress) {
    const struct {
        const char* What;
        WORD Key;
    } cases[] = {{"Enter and the default button", VK_RETURN}, {"Esc and the cancel button", VK_ESCAPE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TForm* form = NewForm();
        auto* edit = Add<TEdit>(form, RECT{10, 10, 110, 31});
        auto* other = Add<TEdit>(form, RECT{10, 40, 110, 61});
        // The button never gets the focus; it is reached through its default or cancel role, which
        // means the key has to travel round the form's controls.
        auto* button = Add<TButton>(form, RECT{10, 80, 85, 105});
        if (c.Key == VK_RETURN) button->SetDefault(true);
        else button->SetCancel(true);
        int clicks = 0, asked = 0;
        std::vector<WORD> plain;
        // The first click posts the same key again and pumps, so the second press is handled
        // inside the first one's handler. The nested call returns at once, which limits the test
        // to two clicks.
        button->OnClick = [&](TObject*) {
            if (++clicks > 1) return;
            win::PostKey(c.Key, true);
            win::PostKey(c.Key, false);
            Application()->ProcessMessages();
        };
        edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { plain.push_back(key); };
        // Listens in on a control that does not want the key, then hands the message on unchanged.
        // A press handed round twice would make the count exceed 2, and one not handed round would
        // leave it short.
        other->WindowProc = [&, other](TMessage& m) {
            if (m.Msg == CM_DIALOGKEY && m.WParam == c.Key) ++asked;
            other->WndProc(m);
        };
        form->Show();
        edit->SetFocus();
        Pump();
        Key(c.Key);
        EXPECT_EQ(2, clicks) << "each press clicks the button";
        EXPECT_EQ(2, asked) << "each control is asked once per press";
        // The edit has the focus throughout, so a press that the form failed to take as a dialog
        // key would turn up in its OnKeyDown.
        EXPECT_EQ(std::vector<WORD>{}, plain) << "no press reaches the edit as a plain key";
        form->Free();
    }
}

// A double-buffered control of rows 16 pixels high that paints the rows its canvas's clip
// touches, each in its own colour, and counts the paints of every row.
class TRowPainter : public TCustomControl {
public:
    explicit TRowPainter(TComponent* owner) : TCustomControl(owner) { SetDoubleBuffered(true); }
    // Reading a row with [] adds it with the value 0, so the map is cleared before it is compared
    // as a whole.
    std::map<int, int> Painted;
    std::map<int, COLORREF> Colours;
    // Runs at the end of every Paint, while the control's painting is still under way, so a test
    // can invalidate controls from there.
    std::function<void()> AfterPaint;
    // A colour set by the test wins; otherwise it is worked out from the row, so row 4 is RGB(0,
    // 40, 100), and it repeats every 20 rows. The count comes first so that a lookup does not add
    // a black entry for the row.
    COLORREF ColourOf(int row) { return Colours.count(row) ? Colours[row] : RGB(0, 10 * (row % 20), 100); }
    RECT RowRect(int row) const { return RECT{0, row * 16, Width(), row * 16 + 16}; }

protected:
    // The clip rectangle is only the box around everything invalid, so each row in it is also
    // tested against the clip region itself. With rows 2 and 7 invalid the box runs from 32 to
    // 128; the loop visits rows 2 to 7, and RectVisible leaves out 3 to 6. The bottom edge is
    // exclusive: row 8 starts at 128 and ends the loop.
    void Paint() override {
        const RECT clip = Canvas().ClipRect();
        for (int row = clip.top / 16; row * 16 < clip.bottom; ++row) {
            RECT r = RowRect(row);
            if (!RectVisible(Canvas().Handle(), &r)) continue;
            ++Painted[row];
            HBRUSH brush = CreateSolidBrush(ColourOf(row));
            FillRect(Canvas().Handle(), &r, brush);
            DeleteObject(brush);
        }
        if (AfterPaint) AfterPaint();
    }
};

TEST_F(ControlsTest, ADoubleBufferedControlPaintsOnlyItsInvalidRows) {
    TForm* form = NewForm();
    // 160 pixels make ten rows, 0 to 9, so row 9 shows whether the first paint reached the bottom.
    auto* rows = Add<TRowPainter>(form, RECT{0, 0, 200, 160});
    form->Show();
    Pump();
    EXPECT_EQ(1, rows->Painted[9]);
    rows->Painted.clear();
    rows->Colours[5] = RGB(200, 0, 0);
    const RECT row5 = rows->RowRect(5);
    InvalidateRect(rows->Handle(), &row5, FALSE);
    Pump();
    EXPECT_EQ((std::map<int, int>{{5, 1}}), rows->Painted);
    // Both points are in the middle of their row: y = 88 lies in row 5 (80 to 96) and y = 72 in
    // row 4 (64 to 80).
    const POINT at5 = rows->ClientToScreen(POINT{10, 5 * 16 + 8}), at4 = rows->ClientToScreen(POINT{10, 4 * 16 + 8});
    EXPECT_EQ(RGB(200, 0, 0), ScreenPixel(at5.x, at5.y));
    EXPECT_EQ(rows->ColourOf(4), ScreenPixel(at4.x, at4.y));  // painted before, kept
    // Two rows apart: the rows between them stay as they were.
    rows->Painted.clear();
    const RECT row2 = rows->RowRect(2), row7 = rows->RowRect(7);
    InvalidateRect(rows->Handle(), &row2, FALSE);
    InvalidateRect(rows->Handle(), &row7, FALSE);
    Pump();
    EXPECT_EQ(1, rows->Painted[2]);
    EXPECT_EQ(1, rows->Painted[7]);
    // Two separate invalid rows must not be merged into the box around them, or row 4 would be
    // painted too.
    EXPECT_EQ(0, rows->Painted[4]);
    // A larger control gets a larger buffer and paints its new rows.
    rows->Painted.clear();
    // 240 pixels make fifteen rows. Row 14 covers 224 to 240, wholly below the old height of 160,
    // so a buffer kept at the old size could not hold it.
    rows->SetBounds(0, 0, 200, 240);
    Pump();
    EXPECT_EQ(1, rows->Painted[14]);
    const POINT at14 = rows->ClientToScreen(POINT{10, 14 * 16 + 8});
    EXPECT_EQ(rows->ColourOf(14), ScreenPixel(at14.x, at14.y));
    form->Free();
}

TEST_F(ControlsTest, AControlInvalidatedFromAnotherControlsPaintShowsItsNewPixelsAfterOnePump) {
    TForm* form = NewForm();
    auto* first = Add<TRowPainter>(form, RECT{0, 0, 100, 32});
    auto* second = Add<TRowPainter>(form, RECT{0, 40, 100, 72});
    form->Show();
    Pump();
    // Both are to paint; the second paints first, then the first's paint changes the second and
    // asks for it again, in the same pass.
    first->AfterPaint = [&] {
        first->AfterPaint = nullptr;
        second->Colours[0] = RGB(0, 160, 0);
        second->Invalidate();
    };
    second->Painted.clear();
    second->Invalidate();
    first->Invalidate();
    // Makes the second control paint now instead of waiting for the pump, so it is already up to
    // date when the first one's paint invalidates it again.
    UpdateWindow(second->Handle());
    EXPECT_EQ(1, second->Painted[0]);
    Pump();
    const POINT at = second->ClientToScreen(POINT{10, 8});
    // The count alone would not do: a second paint that showed the old buffer again would also be
    // counted, but it would not be green.
    EXPECT_EQ(RGB(0, 160, 0), ScreenPixel(at.x, at.y));
    EXPECT_EQ(2, second->Painted[0]);  // in the form's pass, then once more after it
    form->Free();
}

// Each paint asks for the other control's paint, so without a limit on the passes the pump would
// not come back.
TEST_F(ControlsTest, ControlsThatInvalidateEachOtherWhilePaintingStopAfterAFewPasses) {
    TForm* form = NewForm();
    auto* first = Add<TRowPainter>(form, RECT{0, 0, 100, 32});
    auto* second = Add<TRowPainter>(form, RECT{0, 40, 100, 72});
    form->Show();
    Pump();
    first->AfterPaint = [&] { second->Invalidate(); };
    second->AfterPaint = [&] { first->Invalidate(); };
    first->Painted.clear();
    first->Invalidate();
    second->Invalidate();
    Pump();
    // At least 2 shows that an invalidation made during a paint is still honoured. The upper bound
    // is loose on purpose: it fixes that the passes end, not how many there are.
    EXPECT_GE(first->Painted[0], 2);
    EXPECT_LE(first->Painted[0], 12);
    form->Free();
}

// top2 is both added and aligned before top1 but lies lower, at 50 against 10, so the result shows
// that the position decides between two controls on the same side, not the order of the calls.
TEST_F(ControlsTest, AlignedControlsShareTheClientAreaInSideOrder) {
    TForm* form = NewForm();
    auto* bottom = Add<TPanel>(form, RECT{0, 0, 10, 30});
    auto* top2 = Add<TPanel>(form, RECT{0, 50, 10, 70});
    auto* top1 = Add<TPanel>(form, RECT{0, 10, 10, 30});
    auto* left = Add<TPanel>(form, RECT{0, 0, 40, 10});
    auto* client = Add<TPanel>(form, RECT{0, 0, 10, 10});
    // Without this every SetAlign would lay the form out again and move the controls, and the tops
    // of 10 and 50 that decide the order would be lost before the last call.
    form->DisableAlign();
    client->SetAlign(alClient);
    left->SetAlign(alLeft);
    top2->SetAlign(alTop);
    top1->SetAlign(alTop);
    bottom->SetAlign(alBottom);
    // Nothing moves until alignment is enabled again.
    EXPECT_EQ((RECT{0, 0, 10, 10}), client->BoundsRect());
    // The tops take 20 pixels each, down to 40, and the bottom takes 270 to 300, all at full
    // width. The left one gets 40 pixels of the height that remains, and the client control what
    // is left after that.
    form->EnableAlign();
    EXPECT_EQ((RECT{0, 0, 400, 20}), top1->BoundsRect());  // the one higher up comes first
    EXPECT_EQ((RECT{0, 20, 400, 40}), top2->BoundsRect());
    EXPECT_EQ((RECT{0, 270, 400, 300}), bottom->BoundsRect());
    EXPECT_EQ((RECT{0, 40, 40, 270}), left->BoundsRect());
    EXPECT_EQ((RECT{40, 40, 400, 270}), client->BoundsRect());
    // The border width shrinks the area on every side, to 5 to 395 across and 5 to 295 down, and
    // the same order is laid out in it: the tops now end at 45 and the bottom starts at 265.
    form->SetBorderWidth(5);
    EXPECT_EQ((RECT{5, 5, 395, 25}), top1->BoundsRect());
    EXPECT_EQ((RECT{45, 45, 395, 265}), client->BoundsRect());
    // Hidden controls give their room back.
    top1->SetVisible(false);
    // top2 moves up from 25 to the place top1 had.
    EXPECT_EQ((RECT{5, 5, 395, 25}), top2->BoundsRect());
    form->Free();
}

// The form grows by 100 both ways. An edge that is anchored keeps its distance to the same edge of
// the parent, so the edit anchored left and right grows from 180 to 280 wide, and the button
// anchored right and bottom moves by (100, 100) at its old size.
TEST_F(ControlsTest, AnchoredControlsKeepTheirDistancesWhenTheParentResizes) {
    TForm* form = NewForm(200, 100);
    auto* stretch = Add<TEdit>(form, RECT{10, 10, 190, 31});
    stretch->SetAnchors({akLeft, akTop, akRight});
    auto* corner = Add<TButton>(form, RECT{120, 70, 190, 95});
    corner->SetAnchors({akRight, akBottom});
    auto* centred = Add<TPanel>(form, RECT{90, 40, 110, 50});
    // With no anchors the size stays and the centre keeps its share of the parent: (100, 45) in
    // 200 x 100 becomes (150, 90) in 300 x 200.
    centred->SetAnchors({});
    form->SetBounds(0, 0, 300, 200);
    EXPECT_EQ((RECT{10, 10, 290, 31}), stretch->BoundsRect());
    EXPECT_EQ((RECT{220, 170, 290, 195}), corner->BoundsRect());
    EXPECT_EQ((RECT{140, 85, 160, 95}), centred->BoundsRect());
    form->Free();
}

TEST_F(ControlsTest, ConstraintsAndCanResizeLimitSizes) {
    TForm* form = NewForm();
    auto* panel = Add<TPanel>(form, RECT{0, 0, 50, 50});
    panel->Constraints().MinWidth = 40;
    panel->Constraints().MaxHeight = 60;
    // The width of 10 is raised to the minimum of 40, and the height of 100 is cut to the maximum
    // of 60. The sides without a constraint don't matter.
    panel->SetBounds(0, 0, 10, 100);
    EXPECT_EQ((RECT{0, 0, 40, 60}), panel->BoundsRect());
    // The handler gets the size asked for and may refuse it. A refused size is dropped entirely:
    // 120 leaves the width at 40 instead of bringing it to the nearest size allowed.
    panel->OnCanResize = [](TObject*, int& w, int& h, bool& resize) { resize = w < 100; };
    panel->SetWidth(120);
    EXPECT_EQ(40, panel->Width());
    form->Free();
}

// A label has no window. The form's window gets the mouse message, finds the label under the point
// and hands it on with the label's origin subtracted: (60, 45) less (50, 40) is (10, 5).
TEST_F(ControlsTest, WindowlessControlsGetMouseMessagesThroughTheirParentWithTheirOwnCoordinates) {
    TForm* form = NewForm();
    form->Show();
    auto* label = Add<TLabel>(form, RECT{50, 40, 150, 60});
    // With autosizing on, the caption would decide the size, while the points below rely on the
    // bounds given to Add.
    label->SetAutoSize(false);
    POINT at{};
    int clicks = 0;
    label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) { at = POINT{x, y}; };
    label->OnClick = [&](TObject*) { ++clicks; };
    Pump();
    ClickAt(form->ClientToScreen(POINT{60, 45}));
    EXPECT_EQ((POINT{10, 5}), at);
    EXPECT_EQ(1, clicks);
    // Pressed on it, released beside it: no click.
    const POINT inside = form->ClientToScreen(POINT{60, 45}), outside = form->ClientToScreen(POINT{300, 200});
    win::PostMouseMove(inside);
    win::PostMouseButton(win::TMouseButton::Left, true, inside);
    win::PostMouseMove(outside);
    win::PostMouseButton(win::TMouseButton::Left, false, outside);
    Pump();
    // A click needs the release on the control as well. The count is still the 1 of the complete
    // click before.
    EXPECT_EQ(1, clicks);
    form->Free();
}

// Only the left button holds the mouse for the control it went down on, until it goes up. A right
// or a middle click on a panel (the host's dock title is one) leaves nothing holding it: the next
// left click reaches the control under it as a first click does.
TEST_F(ControlsTest, ARightOrMiddleClickLeavesTheMouseToTheControlTheNextClickIsOn) {
    TForm* form = NewForm();
    form->Show();
    auto* title = Add<TPanel>(form, RECT{0, 0, 400, 20});
    auto* other = Add<TPanel>(form, RECT{50, 100, 150, 150});
    std::vector<std::string> heard;
    title->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { heard.push_back("title pressed"); };
    other->OnClick = [&](TObject*) { heard.push_back("other clicked"); };
    Pump();
    // This point is on the title and far from the other panel, so a press on one can't be taken
    // for a press on the other.
    const POINT onTitle = form->ClientToScreen(POINT{300, 10});
    const struct {
        const char* Button;
        win::TMouseButton Which;
    } cases[] = {{"right", win::TMouseButton::Right}, {"middle", win::TMouseButton::Middle}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Button);
        heard.clear();
        win::PostMouseMove(onTitle);
        win::PostMouseButton(c.Which, true, onTitle);
        win::PostMouseButton(c.Which, false, onTitle);
        Pump();
        // A left button held by the title would show here; the right and the middle one must leave
        // the capture empty once they are up.
        EXPECT_EQ(nullptr, GetCapture()) << "nothing holds the mouse";
        Click(other);
        // If the title still held the mouse, the left click would be heard as a second "title
        // pressed" and the other panel would stay silent.
        EXPECT_EQ((std::vector<std::string>{"title pressed", "other clicked"}), heard);
    }
    // The left button holds it from the press to the release.
    win::PostMouseMove(onTitle);
    win::PostMouseButton(win::TMouseButton::Left, true, onTitle);
    Pump();
    EXPECT_EQ(title->Handle(), GetCapture());
    win::PostMouseButton(win::TMouseButton::Left, false, onTitle);
    Pump();
    EXPECT_EQ(nullptr, GetCapture());
    form->Free();
}

// A windowless control holds the mouse through its parent's window. A modal form or a menu that
// takes the mouse while the button is held ends what the press began there, as it does for
// windowed controls: nothing stays pressed, resized or hooked, Escape reaches the form that took
// the mouse, a release over the control afterwards clicks nothing, and the next click is a first.
TEST_F(ControlsTest, AWindowlessControlLetsGoWhenAModalFormOrAMenuTakesTheMouse) {
    TControl* sized = nullptr;  // the control a splitter resizes
    const struct {
        const char* Name;
        // Places the control on the form; `clicks` counts its clicks (a splitter's moves).
        std::function<TControl*(TForm*, int& clicks)> Make;
        // What a person sees of it: held after the press and a move of one pixel, and let go.
        std::function<std::string(TControl*)> Look;
        std::string Held, LetGo;
    } cases[] = {
        {"a live splitter",
         [&](TForm* form, int& clicks) {
             // Every round makes a new panel, and the look-up below reads this variable by
             // reference, so it shows the panel of the current round.
             sized = Add<TPanel>(form, RECT{0, 0, 100, 300});
             sized->SetAlign(alLeft);
             auto* splitter = Add<TSplitter>(form, RECT{100, 0, 103, 300});
             splitter->SetAlign(alLeft);
             // This style resizes the panel during the drag, not at the release, which is what
             // makes the hold visible: the move of one pixel takes the width from 100 to 101.
             splitter->SetResizeStyle(rsUpdate);
             // A splitter has no click to count here, so the end of a drag stands in for it; a
             // press and release in one place counts as one too.
             splitter->OnMoved = [&clicks](TObject*) { ++clicks; };
             return splitter;
         },
         [&](TControl*) { return "width " + std::to_string(sized->Width()); }, "width 101", "width 100"},
        {"a speed button",
         [this](TForm* form, int& clicks) {
             auto* button = Add<TSpeedButton>(form, RECT{150, 20, 180, 45});
             button->OnClick = [&clicks](TObject*) { ++clicks; };
             return button;
         },
         [](TControl* c) { return std::string(static_cast<TSpeedButton*>(c)->State() == bsDown ? "down" : "up"); }, "down",
         "up"},
        {"a tool button",
         [this](TForm* form, int& clicks) {
             auto* bar = Add<TToolBar>(form, RECT{0, 0, 400, 30});
             auto* button = new TToolButton(form);
             button->SetParent(bar);
             button->OnClick = [&clicks](TObject*) { ++clicks; };
             return button;
         },
         [](TControl* c) { return std::string(static_cast<TToolButton*>(c)->Pressed() ? "pressed" : "up"); }, "pressed",
         "up"},
        {"a label",
         [this](TForm* form, int& clicks) {
             // The label looks the same pressed or not, so its rounds depend on the click counts
             // and on the capture.
             auto* label = Add<TLabel>(form, RECT{150, 100, 250, 120});
             label->SetAutoSize(false);
             label->OnClick = [&clicks](TObject*) { ++clicks; };
             return label;
         },
         [](TControl*) { return std::string("shows nothing held"); }, "shows nothing held", "shows nothing held"},
    };
    // One dialog and one menu serve all rounds. Both open to the right of the form, which is 400
    // wide, so they don't cover the point that is pressed.
    TForm* dialog = Create<TForm>(nullptr, TCustomForm::TNew{});
    dialog->SetBounds(450, 50, 200, 100);
    auto* cancel = new TButton(dialog);
    cancel->SetParent(dialog);
    // Escape clicks this button, and its modal result then ends the dialog. That makes the result
    // a sign that the key reached the dialog and was not used up by a control still held on the
    // form below.
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    auto* menu = new TPopupMenu(dialog);
    auto* item = new TMenuItem(dialog);
    item->SetCaption("Open");
    menu->Items()->Add(item);
    TStepObserver steps;
    SetModalObserver(&steps);
    for (const auto& c : cases) {
        for (const bool byMenu : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (byMenu ? ", a menu" : ", a modal form"));
            TForm* form = NewForm();
            int clicks = 0;
            TControl* control = c.Make(form, clicks);
            form->Show();
            Pump();
            const POINT at = Centre(control);
            win::PostMouseMove(at);
            win::PostMouseButton(win::TMouseButton::Left, true, at);
            // Starts the splitter's resize and keeps the pointer on the other controls, so that
            // they stay pressed.
            win::PostMouseMove(POINT{at.x + 1, at.y});
            Pump();
            // The round means something only if the control is really held before the mouse is
            // taken away.
            ASSERT_EQ(c.Held, c.Look(control));
            std::string inside;
            TModalResult escaped = mrNone;
            // Queued before the dialog or the menu opens, since neither call returns until it has
            // closed. The step looks at the control while the other one has the mouse.
            steps.Steps.push_back([&] {
                inside = c.Look(control);
                // Escape is tried on the modal form only; the menu round needs no more than the
                // look at the control.
                if (byMenu) return;
                Key(VK_ESCAPE);
                escaped = dialog->ModalResult();
            });
            if (byMenu)
                menu->Popup(450, 200);
            else
                dialog->ShowModal();
            // An empty queue shows that the step was run. If it was not, `inside` would still hold
            // its initial empty text.
            EXPECT_TRUE(steps.Steps.empty());
            EXPECT_EQ(c.LetGo, inside) << "let go when the mouse was taken";
            EXPECT_EQ(byMenu ? mrNone : mrCancel, escaped) << "Escape reached the form";
            EXPECT_EQ(c.LetGo, c.Look(control));
            // The button was down all the while. This release belongs to the press that was called
            // off, so it must not complete a click.
            win::PostMouseButton(win::TMouseButton::Left, false, at);
            Pump();
            EXPECT_EQ(0, clicks) << "the release came to no press";
            EXPECT_EQ(c.LetGo, c.Look(control));
            EXPECT_EQ(nullptr, GetCapture());
            // The splitter's panel is back at 100, so the splitter is under the same point again.
            // A count of exactly 1 means that the earlier press neither swallowed this click nor
            // added to it.
            ClickAt(at);
            EXPECT_EQ(1, clicks) << "the next click is a first";
            EXPECT_EQ(c.LetGo, c.Look(control));
            form->Free();
        }
    }
    SetModalObserver(nullptr);
    dialog->Free();
}

TEST_F(ControlsTest, MouseEnterAndLeaveReachWindowlessControlsFromTheIdleStep) {
    TForm* form = NewForm();
    form->Show();
    auto* a = Add<TLabel>(form, RECT{10, 10, 60, 30});
    a->SetAutoSize(false);
    auto* b = Add<TLabel>(form, RECT{100, 10, 150, 30});
    b->SetAutoSize(false);
    std::vector<std::string> heard;
    struct TWatch : TControl {};
    // The form hears when the pointer enters or leaves one of its children, and LParam points to
    // the child. A message about anything else would be logged with "?" and spoil the comparison.
    form->WindowProc = [&, form](TMessage& m) {
        if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) {
            auto* who = reinterpret_cast<TControl*>(m.LParam);
            heard.push_back(std::string(m.Msg == CM_MOUSEENTER ? "enter " : "leave ") + (who == a ? "a" : who == b ? "b" : "?"));
        }
        form->WndProc(m);
    };
    win::PostMouseMove(form->ClientToScreen(POINT{20, 20}));
    // Each move is pumped by itself, so the pointer is noticed on the first label before it goes
    // on to the second.
    Pump();
    win::PostMouseMove(form->ClientToScreen(POINT{120, 20}));
    Pump();
    // The old label is left before the new one is entered.
    EXPECT_EQ((std::vector<std::string>{"enter a", "leave a", "enter b"}), heard);
    // The hook uses the test's locals, so a plain procedure takes its place before the form is
    // torn down.
    form->WindowProc = [form](TMessage& m) { form->WndProc(m); };
    form->Free();
}

TEST_F(ControlsTest, AContextMenuPopsUpOnRightClickAndRunsTheChosenItem) {
    TForm* form = NewForm();
    auto* menu = new TPopupMenu(form);
    auto* open = new TMenuItem(form);
    open->SetCaption("&Open");
    auto* recent = new TMenuItem(form);
    recent->SetCaption("Recent");
    auto* first = new TMenuItem(form);
    first->SetCaption("One");
    // The submenu's item is later chosen by the path of captions "Recent/One".
    recent->Add(first);
    menu->Items()->Add(open);
    menu->Items()->Add(recent);
    std::vector<std::string> clicked;
    open->OnClick = [&](TObject*) { clicked.push_back("open"); };
    first->OnClick = [&](TObject*) { clicked.push_back("one"); };
    form->SetPopupMenu(menu);
    form->Show();
    Pump();
    TStepObserver steps;
    SetModalObserver(&steps);
    // Runs while the menu is open, which is inside the Pump after the right click. A caption that
    // isn't there returns false and leaves the menu open, so the next call can still choose.
    steps.Steps.push_back([&] {
        EXPECT_EQ(menu, vcl::ActivePopupMenu());
        EXPECT_FALSE(vcl::ChooseMenuItem("Nothing"));
        EXPECT_TRUE(vcl::ChooseMenuItem("Recent/One"));
    });
    const POINT at = form->ClientToScreen(POINT{50, 50});
    win::PostMouseMove(at);
    win::PostMouseButton(win::TMouseButton::Right, true, at);
    win::PostMouseButton(win::TMouseButton::Right, false, at);
    Pump();
    EXPECT_EQ((std::vector<std::string>{"one"}), clicked);
    // The menu counts as active only while it is up.
    EXPECT_EQ(nullptr, vcl::ActivePopupMenu());
    // Keyboard: down to the first item, Enter.
    steps.Steps.push_back([&] { Key(VK_DOWN); });
    // Enter is a step of its own, after Down has selected the first item.
    steps.Steps.push_back([&] { Key(VK_RETURN); });
    menu->Popup(100, 100);
    EXPECT_EQ((std::vector<std::string>{"one", "open"}), clicked);
    form->Free();
}

// The way from an item into its submenu may cross the menu's margin and frame or another item
// of the menu: the submenu stays open meanwhile, so its items are clicked whichever way the
// pointer goes. Another item takes the submenu's place once the pointer rests on it for the
// menu delay.
TEST_F(ControlsTest, APointerOnItsWayIntoASubmenuKeepsItOpen) {
    TForm* form = NewForm();
    auto* menu = new TPopupMenu(form);
    std::string clicked;
    // Every item reports its caption when clicked, the parent item included, so a click that lands
    // on the wrong item shows up by name.
    auto add = [&](TMenuItem* parent, const char* caption) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        item->OnClick = [&clicked, caption](TObject*) { clicked = caption; };
        parent->Add(item);
        return item;
    };
    add(menu->Items(), "Alpha");
    TMenuItem* wizards = add(menu->Items(), "Wizards");
    for (const char* caption : {"One", "Two", "Three"}) add(wizards, caption);
    add(menu->Items(), "Omega");
    form->Show();
    Pump();
    // The middle of row Row of a menu window (its frame, a margin of 3, rows 19 high).
    auto row = [](HWND window, int index) {
        RECT r;
        GetWindowRect(window, &r);
        // For row 1 this is 1 for the frame, 3 for the margin, 19 for row 0 and 9 to the middle:
        // 32 pixels below the window's top.
        return POINT{r.left + 12, r.top + 1 + 3 + 19 * index + 9};
    };
    // Moves in a straight line with the longer axis setting the number of moves: 100 across and 30
    // down at a step of 10 makes ten moves of (10, 3). Each point is worked out from the start, so
    // rounding doesn't add up and the last one is exactly `to`. Every move is processed before the
    // next is posted, so the menu sees the whole path.
    auto moveAlong = [](POINT from, POINT to, int step) {
        const int n = std::max(1, std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / step);
        for (int i = 1; i <= n; ++i) {
            win::PostMouseMove(POINT{from.x + (to.x - from.x) * i / n, from.y + (to.y - from.y) * i / n});
            Application()->ProcessMessages();
        }
    };
    const struct {
        const char* Way;
        int Step;      // pixels a move, 0: one jump
        bool AlongRow; // along the item's row into the submenu, then down in it
    } cases[] = {
        {"one jump", 0, false},
        {"slantwise in steps of 10 pixels, across the item below", 10, false},
        {"slantwise in steps of 2 pixels", 2, false},
        {"along the row in steps of 2 pixels, across the margin", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Way);
        clicked.clear();
        TStepObserver steps;
        SetModalObserver(&steps);
        steps.Steps.push_back([&] {
            // An open menu holds the mouse, so the capture is the window of its top level.
            const HWND top = GetCapture();
            const POINT start = row(top, 1);
            win::PostMouseMove(start);
            Application()->ProcessMessages();
            ASSERT_EQ(2u, vcl::OpenMenuLevels().size()) << "the submenu opens at once";
            RECT r;
            GetWindowRect(top, &r);
            // The submenu opens beside the menu, so a point 3 pixels past the menu's right edge,
            // level with the item, belongs to the submenu's window.
            const HWND sub = WindowFromPoint(POINT{r.right + 3, start.y});
            POINT target = row(sub, 2);
            target.x += 20;
            if (c.Step == 0) {
                // The way is shorter than 1000 pixels, so the division gives 0, the minimum of one
                // move applies, and the pointer jumps.
                moveAlong(start, target, 1000);
            } else if (c.AlongRow) {
                // Sideways first, until the pointer is inside the submenu, and only then down to
                // the item, so no other item of the top menu is crossed.
                moveAlong(start, POINT{target.x, start.y}, c.Step);
                moveAlong(POINT{target.x, start.y}, target, c.Step);
            } else {
                moveAlong(start, target, c.Step);
            }
            // Checked before the click, so a submenu that closed on the way is told apart from a
            // click that went wrong.
            ASSERT_EQ(2u, vcl::OpenMenuLevels().size());
            win::PostMouseButton(win::TMouseButton::Left, true, target);
            win::PostMouseButton(win::TMouseButton::Left, false, target);
        });
        menu->Popup(100, 100);
        SetModalObserver(nullptr);
        EXPECT_EQ("Three", clicked);
    }

    // Resting on the item below: the submenu goes after the delay, not before.
    TStepObserver steps;
    SetModalObserver(&steps);
    std::vector<size_t> open;
    steps.Steps.push_back([&] {
        const HWND top = GetCapture();
        win::PostMouseMove(row(top, 1));
        Application()->ProcessMessages();
        win::PostMouseMove(row(top, 2));
        Application()->ProcessMessages();
        // The waits add up to 399 and then 400 on the virtual clock: one millisecond short, the
        // submenu is still open with 2 levels, and at 400 only the menu itself remains.
        for (int wait : {399, 1}) {
            FClock.Advance(wait);
            Application()->ProcessMessages();
            open.push_back(vcl::OpenMenuLevels().size());
        }
        // Nothing was chosen, so the menu has to be closed here for Popup to return.
        vcl::DismissActiveMenu();
    });
    menu->Popup(100, 100);
    SetModalObserver(nullptr);
    EXPECT_EQ((std::vector<size_t>{2, 1}), open);
    form->Free();
}

// The arrow keys in a menu with nothing selected yet: Down starts at the first item, Up at the
// last; both pass over lines and disabled items and wrap around.
TEST_F(ControlsTest, TheArrowKeysInAMenuStartAtItsEndsAndPassOverLinesAndDisabledItems) {
    TForm* form = NewForm();
    auto* menu = new TPopupMenu(form);
    std::string clicked;
    for (const char* caption : {"One", "-", "Off", "Two", "Three"}) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        // The line "-" stays enabled, so the keys have to pass over it because it is a line, and
        // over "Off" because it is disabled.
        item->SetEnabled(std::string(caption) != "Off");
        item->OnClick = [&clicked, caption](TObject*) { clicked = caption; };
        menu->Items()->Add(item);
    }
    form->Show();
    Pump();
    // Three times Up goes to "Three", "Two" and then, past "Off" and the line, to "One". Down and
    // then Up goes to "One" and wraps round to "Three".
    const struct {
        std::vector<WORD> Keys;
        const char* Chosen;
    } cases[] = {
        {{VK_DOWN}, "One"},          {{VK_UP}, "Three"},           {{VK_UP, VK_UP}, "Two"},
        {{VK_DOWN, VK_DOWN}, "Two"}, {{VK_UP, VK_UP, VK_UP}, "One"}, {{VK_DOWN, VK_UP}, "Three"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Chosen);
        clicked.clear();
        TStepObserver steps;
        SetModalObserver(&steps);
        // One step for each key, so a key is handled by the open menu before the next is sent;
        // Enter then runs whatever is selected.
        for (WORD key : c.Keys) steps.Steps.push_back([this, key] { Key(key); });
        steps.Steps.push_back([this] { Key(VK_RETURN); });
        menu->Popup(100, 100);
        SetModalObserver(nullptr);
        EXPECT_EQ(c.Chosen, clicked);
    }
    form->Free();
}

// The application's window may be its own or one a host lent it (the host's window procedure
// hands nothing on to the application); a disabled control shows its hint as well.
TEST_F(ControlsTest, AHintShowsAfterThePauseOnTheVirtualClockAndHidesLater) {
    WNDCLASSW wc{};
    // Passes everything to the default procedure, so the hint has to work without the application
    // hearing of any message sent to this window.
    wc.lpfnWndProc = [](HWND hwnd, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, m, w, l); };
    wc.lpszClassName = u"HostApplicationWindow";
    RegisterClassW(&wc);
    const struct {
        const char* What;
        bool Lent;
        bool Enabled;
    } cases[] = {
        {"its own window", false, true},
        {"a lent window", true, true},
        {"a disabled tool button", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const bool lent = c.Lent;
        HWND host = lent ? CreateWindowExW(WS_EX_TOOLWINDOW, u"HostApplicationWindow", u"host", WS_POPUP, 0, 0, 0, 0,
                                           nullptr, nullptr, nullptr, nullptr)
                         : nullptr;
        if (lent) Application()->SetHandle(host);
        TForm* form = NewForm();
        // A disabled window gets no mouse messages; a disabled tool button's bar does.
        TControl* button = nullptr;
        if (c.Enabled) {
            button = Add<TButton>(form, RECT{10, 10, 90, 35});
        } else {
            auto* bar = Add<TToolBar>(form, RECT{0, 0, 200, 26});
            // The bar owns the button, and the form owns the bar, so freeing the form reaches
            // both.
            button = new TToolButton(bar);
            button->SetParent(bar);
            button->SetEnabled(false);
        }
        // The part before the bar is what the hint window shows; the part after it is the long
        // text that becomes the application's Hint.
        button->SetHint("Save the file|Saves the document under its name");
        button->SetShowHint(true);
        form->Show();
        Pump();
        win::PostMouseMove(Centre(button));
        Pump();
        // The long text is set as soon as the pointer is on the control, while the hint window
        // waits for the pause.
        EXPECT_EQ("Saves the document under its name", Application()->Hint());
        // There may be no hint window at all yet, or a hidden one from an earlier round; both are
        // fine.
        EXPECT_FALSE(Application()->HintWindow() && IsWindowVisible(Application()->HintWindow()->Handle()));
        FClock.Advance(Application()->HintPause);
        Pump();
        ASSERT_NE(nullptr, Application()->HintWindow());
        EXPECT_TRUE(IsWindowVisible(Application()->HintWindow()->Handle()));
        EXPECT_EQ("Save the file", Application()->HintWindow()->Caption());
        FClock.Advance(Application()->HintHidePause);
        Pump();
        EXPECT_FALSE(IsWindowVisible(Application()->HintWindow()->Handle()));
        form->Free();
        // Takes the pointer off the place of the button, so that the next round's move is an
        // arrival again.
        win::PostMouseMove(POINT{0, 0});
        Pump();
        if (lent) {
            // The application gives up the lent window before it is destroyed, so it is not left
            // with a dead handle.
            Application()->SetHandle(nullptr);
            DestroyWindow(host);
        }
    }
}

TEST_F(ControlsTest, ATimerFiresOnTheVirtualClockWhileEnabled) {
    // The timer has no owner, so the test deletes it. It is never switched on here: setting the
    // interval and the handler is enough for it to run.
    auto* timer = new TTimer(nullptr);
    int ticks = 0;
    timer->SetInterval(100);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    FClock.Advance(99);
    Pump();
    EXPECT_EQ(0, ticks);
    FClock.Advance(1);
    Pump();
    EXPECT_EQ(1, ticks);
    // The clock passes two periods, at 200 and 300, in one go, and a single tick is delivered for
    // both.
    FClock.Advance(250);
    Pump();
    EXPECT_EQ(2, ticks);  // missed periods fold into one
    timer->SetEnabled(false);
    FClock.Advance(500);
    Pump();
    EXPECT_EQ(2, ticks);
    delete timer;
}

TEST_F(ControlsTest, SettingANameSetsTheCaptionWhileItStillFollowsTheName) {
    TForm* form = NewForm();
    auto* button = new TButton(form);
    button->SetName("Button1");
    EXPECT_EQ("Button1", button->Caption());
    // The caption is still equal to the old name, so it follows the new one. Once it has been set
    // to "Go" it differs, and the next rename leaves it alone.
    button->SetName("Button2");
    EXPECT_EQ("Button2", button->Caption());
    button->SetCaption("Go");
    button->SetName("Button3");
    EXPECT_EQ("Go", button->Caption());
    form->Free();
}

TEST_F(ControlsTest, ParentFontAndColourFlowDownUntilAChildSetsItsOwn) {
    TForm* form = NewForm();
    auto* panel = Add<TPanel>(form, RECT{0, 0, 100, 100});
    // The colour reaches the panel only when it is told to take its parent's. The font needs no
    // such call in this test.
    panel->SetParentColor(true);
    auto* label = Add<TLabel>(panel, RECT{0, 0, 50, 20});
    // The label is two levels down, so the size has to pass through the panel to reach it.
    form->Font().SetSize(14);
    form->SetColor(clRed);
    EXPECT_EQ(14, label->Font().Size());
    EXPECT_EQ(clRed, panel->Color());
    // Changing only the style already makes the font the label's own: it keeps the size of 14 it
    // had inherited and no longer follows the form, not even in what it did not set itself.
    label->Font().SetStyle({fsBold});
    EXPECT_FALSE(label->ParentFont());
    form->Font().SetSize(20);
    EXPECT_EQ(14, label->Font().Size());
    form->Free();
}

TEST_F(ControlsTest, ControlsPaintThemselvesOntoTheirForm) {
    TForm* form = NewForm(120, 80);
    form->SetColor(clWhite);
    auto* panel = Add<TPanel>(form, RECT{10, 10, 60, 40});
    panel->SetColor(clRed);
    // Without a bevel there is no edge drawn over the panel's colour.
    panel->SetBevelOuter(bvNone);
    auto* bevel = Add<TBevel>(form, RECT{70, 10, 110, 40});
    bevel->SetShape(bsBox);
    form->Show();
    Pump();
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(5, 5));
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(30, 30));
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(70, 20));  // the lowered box's top-left line
    // The right edge of 110 is exclusive, so the box's right line is in column 109.
    EXPECT_EQ(ColorToRGB(clBtnHighlight), ScreenPixel(109, 20));
    form->Free();
}

// A windowless control paints on its parent, so hiding it must have the parent paint its place.
TEST_F(ControlsTest, HidingAWindowlessControlRepaintsThePlaceItLeaves) {
    TForm* form = NewForm(120, 80);
    form->SetColor(clWhite);
    auto* bevel = Add<TBevel>(form, RECT{70, 10, 110, 40});
    bevel->SetShape(bsBox);
    form->Show();
    Pump();
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(70, 20));
    bevel->SetVisible(false);
    // Nothing but the change of visibility asks for a repaint here, so the form's white can appear
    // only if hiding invalidated the place on the parent.
    Pump();
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(70, 20));
    bevel->SetVisible(true);
    Pump();
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(70, 20));
    form->Free();
}

TEST_F(ControlsTest, ARepaintAfterOneControlChangesTouchesOnlyThatControl) {
    TForm* form = NewForm(200, 100);
    // The two panels cover the form completely and share an edge at 100, so an invalid area even
    // one pixel too wide would reach the first panel.
    auto* a = Add<TPanel>(form, RECT{0, 0, 100, 100});
    auto* b = Add<TPanel>(form, RECT{100, 0, 200, 100});
    int paintsA = 0, paintsB = 0;
    a->WindowProc = [&, a](TMessage& m) {
        if (m.Msg == WM_PAINT) ++paintsA;
        a->WndProc(m);
    };
    b->WindowProc = [&, b](TMessage& m) {
        if (m.Msg == WM_PAINT) ++paintsB;
        b->WndProc(m);
    };
    form->Show();
    Pump();
    // Showing the form painted both panels; those paints are not to be counted.
    paintsA = paintsB = 0;
    b->SetCaption("changed");
    Pump();
    EXPECT_EQ(0, paintsA);
    EXPECT_EQ(1, paintsB);
    form->Free();
}

}  // namespace
