/*
 * Drives posted mouse, keyboard, input-method and file-drop input, along with focus, caret,
 * clipboard and scroll bar calls, through the window layer and checks which window hears what, and
 * in which order. A typical test creates windows, names the messages to record with Watch, posts
 * input, pumps it and compares Log, a string of "window:message" entries gathered since Log was
 * last read. Handlers installed with On see a message as well as the record, so a message a
 * handler consumes is still logged. Timing comes from the fixture's virtual clock, which stands
 * still until a test advances it.
 */
#include "platform/win/Hooks.h"
#include "platform/win/WindowInternal.h"
#include "tests/platform/win/WindowTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::win;
using namespace velmora::win::test;

// The top window is shown with SW_SHOWNA so that "other" stays active and the click itself has to
// cause the activation. The order in the log is the point: the question about activation climbs
// from child to parent, then activation changes hands, then the focus, and the button messages
// come last.
TEST_F(WindowTest, AClickActivatesTheWindowAndGivesItTheFocusBeforeTheButtonMessages) {
    HWND other = Create("other", Popup, RECT{300, 0, 400, 100});
    HWND top = Create("top", WS_POPUP | WS_CLIPCHILDREN, RECT{0, 0, 200, 200});
    HWND child = Create("child", Child, RECT{10, 10, 60, 60}, top);
    ShowWindow(top, SW_SHOWNA);
    EXPECT_EQ(other, GetActiveWindow());
    // WM_ACTIVATEAPP is recorded although the expected log has none: the activation moves between
    // two windows of the same application, so sending it would be wrong here.
    Watch({WM_MOUSEACTIVATE, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_LBUTTONDOWN, WM_LBUTTONUP,
           WM_ACTIVATEAPP});
    LPARAM downAt = 0;
    // The handler just notes the position; returning false leaves the message to its ordinary
    // handling.
    On(child, WM_LBUTTONDOWN, [&](HWND, UINT, WPARAM, LPARAM l, LRESULT&) {
        downAt = l;
        return false;
    });
    Click(Pt(25, 30));
    EXPECT_EQ("child:WM_MOUSEACTIVATE top:WM_MOUSEACTIVATE other:WM_NCACTIVATE other:WM_ACTIVATE top:WM_NCACTIVATE "
              "top:WM_ACTIVATE other:WM_KILLFOCUS top:WM_SETFOCUS child:WM_LBUTTONDOWN child:WM_LBUTTONUP",
              Log());
    // Button messages carry client coordinates of the window that gets them: the child starts at
    // (10, 10), so the screen point (25, 30) becomes (15, 20).
    EXPECT_EQ(MAKELONG(15, 20), downAt);
    EXPECT_EQ(top, GetActiveWindow());
    EXPECT_EQ(top, GetFocus());
}

// Two ways to stay inactive are covered: the WS_EX_NOACTIVATE style, with which the click still
// arrives, and an answer to WM_MOUSEACTIVATE, which can also discard the click.
TEST_F(WindowTest, APopupThatNeverActivatesTakesClicksWithoutTakingActivation) {
    HWND main = Create("main", Popup, RECT{0, 0, 200, 200});
    HWND popup = Create("popup", WS_POPUP | WS_VISIBLE, RECT{300, 0, 400, 100}, main, WS_EX_NOACTIVATE);
    EXPECT_EQ(main, GetActiveWindow());
    Watch({WM_LBUTTONDOWN});
    Click(Pt(310, 10));
    EXPECT_EQ("popup:WM_LBUTTONDOWN", Log());
    EXPECT_EQ(main, GetActiveWindow());
    // Nor does one whose answer to WM_MOUSEACTIVATE declines, and it may swallow the click.
    HWND dropDown = Create("dropDown", WS_POPUP | WS_VISIBLE, RECT{500, 0, 600, 100}, main);
    // Creating the visible dropDown without the no-activate style makes it the active window, so
    // main has to be activated again before the click can show anything.
    SetActiveWindow(main);
    On(dropDown, WM_MOUSEACTIVATE, [](HWND, UINT, WPARAM, LPARAM, LRESULT& r) {
        // MA_NOACTIVATEANDEAT refuses the activation and drops the press too, which is why the log
        // below is empty. MA_NOACTIVATE would let the press through.
        r = MA_NOACTIVATEANDEAT;
        return true;
    });
    Watch({WM_LBUTTONDOWN});
    Click(Pt(510, 10));
    EXPECT_EQ("", Log());
    EXPECT_EQ(main, GetActiveWindow());
    (void)popup;
}

// Two presses make a double click when the class asks for it, they come close enough in time and
// they fall close enough together. Each condition is broken in turn while the others hold.
TEST_F(WindowTest, DoubleClicksNeedTheClassStyleTheTimeAndThePlace) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    // This class does not ask for double clicks, so two quick presses on the same spot at the end
    // of the test stay two plain presses.
    Create("plain", Child, RECT{50, 50, 100, 100}, top, 0, u"VelmoraTestPlain");
    Watch({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    Click(Pt(10, 10));
    // The clock counts milliseconds: 200 is inside the double-click time, while the 600 used
    // further down is beyond it and separates the clicks that follow from those before.
    FClock.Advance(200);
    Click(Pt(11, 11));
    Click(Pt(11, 11));  // a third click starts again
    EXPECT_EQ("top:WM_LBUTTONDOWN top:WM_LBUTTONDBLCLK top:WM_LBUTTONDOWN", Log());
    FClock.Advance(600);
    Click(Pt(11, 11));
    EXPECT_EQ("top:WM_LBUTTONDOWN", Log());
    FClock.Advance(600);
    Click(Pt(10, 10));
    // The point is 20 pixels off in both directions but still on "top", as the plain child starts
    // at (50, 50); distance alone makes this a new single click.
    Click(Pt(30, 30));  // too far away
    EXPECT_EQ("top:WM_LBUTTONDOWN top:WM_LBUTTONDOWN", Log());
    Click(Pt(60, 60));
    Click(Pt(60, 60));
    EXPECT_EQ("plain:WM_LBUTTONDOWN plain:WM_LBUTTONDOWN", Log());
}

// The target of a mouse event is chosen when the event is retrieved, not when it is posted.
// Choosing it at posting time would send the move and the release to "top", because the capture
// did not exist yet.
TEST_F(WindowTest, TheCaptureSetByAHandlerRoutesInputQueuedBeforeIt) {
    HWND top = Create("top", Popup, RECT{0, 0, 200, 200});
    HWND child = Create("child", Child, RECT{10, 10, 60, 60}, top);
    On(child, WM_LBUTTONDOWN, [](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
        SetCapture(h);
        return true;
    });
    LPARAM movedTo = 0;
    On(child, WM_MOUSEMOVE, [&](HWND, UINT, WPARAM, LPARAM l, LRESULT&) {
        movedTo = l;
        return true;
    });
    Watch({WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED});
    // Everything is queued at once: the move is cooked after the press was handled.
    PostMouseButton(TMouseButton::Left, true, Pt(20, 20));
    // (150, 5) lies outside the child, which ends at x 60 and begins at y 10, so the capture alone
    // can bring the move and the release to it.
    PostMouseMove(Pt(150, 5));
    PostMouseButton(TMouseButton::Left, false, Pt(150, 5));
    Pump();
    EXPECT_EQ("child:WM_MOUSEMOVE child:WM_LBUTTONUP", Log());
    // The position is relative to the child at (10, 10): 150 - 10 = 140 and 5 - 10 = -5. Captured
    // input can have negative coordinates, packed as signed 16-bit halves, so readers must
    // sign-extend them.
    EXPECT_EQ(MAKELONG(WORD(140), WORD(int16_t(-5))), movedTo);
    // Releasing the button does not end a capture taken with SetCapture; it lasts until
    // ReleaseCapture, which then tells the window that lost it.
    EXPECT_EQ(child, GetCapture());
    ReleaseCapture();
    EXPECT_EQ("child:WM_CAPTURECHANGED", Log());
    EXPECT_EQ(nullptr, GetCapture());
}

// Control keys and Ctrl combinations become characters by translating the key press, while
// printable text is posted separately with PostText. The expected list pins down that split.
TEST_F(WindowTest, KeysGoToTheFocusWithTheCharactersTheSystemTranslates) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    HWND edit = Create("edit", Child, RECT{0, 0, 50, 20}, top);
    SetFocus(edit);
    std::vector<WPARAM> chars;
    On(edit, WM_CHAR, [&](HWND, UINT, WPARAM w, LPARAM, LRESULT&) {
        chars.push_back(w);
        return true;
    });
    Watch({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
    for (WORD vk : {VK_RETURN, VK_TAB, VK_BACK, VK_ESCAPE, WORD('A')}) {
        PostKey(vk, true);
        PostKey(vk, false);
    }
    PostKey(VK_CONTROL, true);
    PostKey('C', true);
    PostKey('C', false);
    PostKey(VK_CONTROL, false);
    PostText(u"é\U0001F600");
    Pump();
    // In order: Return 13, Tab 9, Backspace 8, Escape 27, Ctrl+C 3, then the posted text. The key
    // 'A' adds nothing, since its letter would come as text. U+1F600 does not fit in one UTF-16
    // unit and arrives as the surrogate pair 0xD83D, 0xDE00.
    EXPECT_EQ((std::vector<WPARAM>{13, 9, 8, 27, 3, 0xE9, 0xD83D, 0xDE00}), chars);
    const std::string log = Log();
    // Position 0 ties the check to the start of the log: the first key gives its press and release
    // before anything else.
    EXPECT_EQ(0u, log.find("edit:WM_KEYDOWN edit:WM_KEYUP"));
    EXPECT_EQ(std::string::npos, log.find("WM_SYSKEYDOWN"));
    // Alt turns keys into system keys.
    PostKey(VK_MENU, true);
    PostKey('F', true);
    PostKey('F', false);
    PostKey(VK_MENU, false);
    Pump();
    // The press and the release of Alt itself count as system keys, which makes two pairs.
    // WM_SYSCHAR is still being recorded, so the log also shows that Alt+F sends no character
    // message.
    EXPECT_EQ("edit:WM_SYSKEYDOWN edit:WM_SYSKEYDOWN edit:WM_SYSKEYUP edit:WM_SYSKEYUP", Log());
}

// GetKeyState reports the keyboard as of the input already retrieved, with the high bit for "down"
// and the low bit for the toggle.
TEST_F(WindowTest, KeyStateFollowsRetrievedInputAndTogglesOnEachPress) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    SetFocus(top);
    PostKey(VK_SHIFT, true);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);  // not yet retrieved
    Pump();
    EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
    // The first press turns the toggle from 0 to 1. The second press, further down, turns it back
    // to 0, and the releases leave it alone.
    EXPECT_EQ(1, GetKeyState(VK_SHIFT) & 1);
    PostKey(VK_SHIFT, false);
    PostKey(VK_SHIFT, true);
    PostKey(VK_SHIFT, false);
    Pump();
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 1);
}

// A hook that returns a nonzero value swallows the message before any window gets it; zero lets it
// go on.
TEST_F(WindowTest, MouseAndKeyboardHooksSeeInputFirstAndMaySwallowIt) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    SetFocus(top);
    std::vector<std::string> seen;
    HHOOK mouse = SetHook(WH_MOUSE, [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        auto* info = reinterpret_cast<MOUSEHOOKSTRUCT*>(l);
        seen.push_back(MessageName(UINT(w)) + "@" + std::to_string(info->pt.x));
        // The release is noted first and then swallowed, so it shows up in "seen" but not in the
        // window log.
        return w == WM_LBUTTONUP ? 1 : 0;
    });
    HHOOK keyboard = SetHook(WH_KEYBOARD, [&](int code, WPARAM w, LPARAM l) -> LRESULT { return w == 'X' ? 1 : 0; });
    Watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN});
    Click(Pt(7, 7));
    PostKey('X', true);
    PostKey('Y', true);
    Pump();
    EXPECT_EQ("top:WM_LBUTTONDOWN top:WM_KEYDOWN", Log());
    // Click moves the pointer to the point before it presses, so the hook hears three messages for
    // one click.
    EXPECT_EQ((std::vector<std::string>{"WM_MOUSEMOVE@7", "WM_LBUTTONDOWN@7", "WM_LBUTTONUP@7"}), seen);
    UnhookWindowsHookEx(mouse);
    UnhookWindowsHookEx(keyboard);
}

// One request covers both leaving and hovering. The hover is reported once its time is up, and
// tracking of the leave goes on after it until the mouse leaves.
TEST_F(WindowTest, TrackedMouseHearsOfLeavingAndOfHoveringOnTheVirtualClock) {
    HWND top = Create("top", Popup, RECT{0, 0, 200, 100});
    HWND left = Create("left", Child, RECT{0, 0, 100, 100}, top);
    Create("right", Child, RECT{100, 0, 200, 100}, top);
    PostMouseMove(Pt(50, 50));
    Pump();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE | TME_HOVER;
    track.hwndTrack = left;
    track.dwHoverTime = 300;
    ASSERT_TRUE(TrackMouseEvent(&track));
    Watch({WM_MOUSELEAVE, WM_MOUSEHOVER});
    // One millisecond short of the 300 asked for, nothing may be reported; the next millisecond
    // completes the hover.
    FClock.Advance(299);
    Pump();
    EXPECT_EQ("", Log());
    FClock.Advance(1);
    Pump();
    EXPECT_EQ("left:WM_MOUSEHOVER", Log());
    PostMouseMove(Pt(150, 50));
    Pump();
    EXPECT_EQ("left:WM_MOUSELEAVE", Log());
    PostMouseMove(Pt(50, 50));
    Pump();
    EXPECT_EQ("", Log());  // tracking ended with the leave
    // Asking while the mouse is elsewhere reports the leave at once.
    PostMouseMove(Pt(150, 50));
    Pump();
    // The pointer is over "right" by now, so the request for "left" is already fulfilled when it
    // is made.
    track.dwFlags = TME_LEAVE;
    TrackMouseEvent(&track);
    Pump();
    EXPECT_EQ("left:WM_MOUSELEAVE", Log());
}

TEST_F(WindowTest, AClickOnADisabledOwnerBeepsAndBringsItsPopupForward) {
    HWND owner = Create("owner", Popup, RECT{0, 0, 200, 200});
    HWND dialog = Create("dialog", Popup, RECT{300, 0, 400, 100}, owner);
    EnableWindow(owner, FALSE);
    SetActiveWindow(owner);
    EXPECT_EQ(dialog, GetActiveWindow());  // a disabled window cannot be activated
    // Activating a third window takes the activation from the dialog. Without it the dialog would
    // be active anyway, and the last check would prove nothing about the click.
    HWND elsewhere = Create("elsewhere", Popup, RECT{500, 0, 600, 100});
    EXPECT_EQ(elsewhere, GetActiveWindow());
    // The count may already hold earlier beeps, so the test compares with its value before the
    // click.
    const int beeps = BeepCount();
    Watch({WM_LBUTTONDOWN});
    Click(Pt(50, 50));
    EXPECT_EQ("", Log());
    EXPECT_EQ(beeps + 1, BeepCount());
    EXPECT_EQ(dialog, GetActiveWindow());
}

// A drop-down list open in a dialog watches the mouse through the hook: a press on the disabled
// owner behind the dialog reaches no window there, but the hook sees it (outside any enabled
// window, so a list closes), and the pointer over the owner is the arrow, whatever shape a child
// there gave it before.
TEST_F(WindowTest, OverADisabledOwnerTheHookSeesPressesAndThePointerIsTheArrow) {
    HWND owner = Create("owner", Popup, RECT{0, 0, 200, 200});
    HWND edit = Create("edit", Child, RECT{10, 10, 150, 40}, owner);
    const HCURSOR beam = LoadCursorW(nullptr, IDC_IBEAM), arrow = LoadCursorW(nullptr, IDC_ARROW);
    On(edit, WM_SETCURSOR, [&](HWND, UINT, WPARAM, LPARAM l, LRESULT& r) {
        // The edit claims the pointer shape for its client area alone and leaves other hit codes
        // to the ordinary handling.
        if (LOWORD(l) != HTCLIENT) return false;
        SetCursor(beam);
        r = TRUE;
        return true;
    });
    PostMouseMove(Pt(50, 25));
    Pump();
    // Makes sure the beam was really in place, so that the arrow seen later is a change and not
    // the starting state.
    ASSERT_EQ(beam, GetCursor());
    EnableWindow(owner, FALSE);
    HWND dialog = Create("dialog", Popup, RECT{300, 0, 400, 100}, owner);
    ASSERT_EQ(dialog, GetActiveWindow());
    std::vector<std::string> seen;
    HHOOK mouse = SetHook(WH_MOUSE, [&](int, WPARAM w, LPARAM l) -> LRESULT {
        const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(l);
        // Moves are left out because Click brings one along with the press; "seen" then holds just
        // the button messages.
        if (w != WM_MOUSEMOVE && w != WM_NCMOUSEMOVE)
            seen.push_back(MessageName(UINT(w)) + " " + NameOf(info->hwnd) + " " + std::to_string(int(info->wHitTestCode)) +
                           " @" + std::to_string(info->pt.x));
        return 0;
    });
    Watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP, WM_RBUTTONDOWN, WM_NCRBUTTONDOWN});
    PostMouseMove(Pt(60, 25));
    Pump();
    EXPECT_EQ(arrow, GetCursor()) << "moved over the edit of the disabled owner";
    // The move above has already set the arrow. Putting the beam back makes the next check depend
    // on the press.
    SetCursor(beam);
    Click(Pt(55, 25));
    EXPECT_EQ(arrow, GetCursor()) << "pressed on it";
    Click(Pt(56, 25), TMouseButton::Right);
    EXPECT_EQ("", Log()) << "no window of the owner hears the presses";
    // The hook is told of the owner, not of the edit under the pointer, with HTERROR as the hit
    // code and the non-client form of the message. The two presses reach it; their releases do
    // not.
    EXPECT_EQ((std::vector<std::string>{"WM_NCLBUTTONDOWN owner " + std::to_string(HTERROR) + " @55",
                                        "WM_NCRBUTTONDOWN owner " + std::to_string(HTERROR) + " @56"}),
              seen);
    EXPECT_EQ(dialog, GetActiveWindow());
    UnhookWindowsHookEx(mouse);
}

// A modal dialog disables its owner: nothing inside the owner takes the mouse or the keyboard, a
// click there is a click on the disabled owner, and keys go to the dialog. Enabled again, the
// owner's children take input as before.
TEST_F(WindowTest, NoMouseOrKeyboardMessageReachesAChildOfADisabledTopLevelWindow) {
    HWND owner = Create("owner", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPCHILDREN,
                        RECT{0, 0, 300, 200});
    HWND panel = Create("panel", Child | WS_CLIPCHILDREN, RECT{0, 0, 200, 150}, owner);
    HWND button = Create("button", Child, RECT{20, 20, 120, 80}, panel);
    // In the button's own coordinates, inside its 100 by 60 area. The conversion is needed because
    // the owner's caption and frame shift its children on the screen.
    POINT inButton{70, 50};
    ClientToScreen(button, &inButton);
    const POINT closeButton{288, 12};
    // Guards the fixed point: if the caption layout changed, the close button case below would
    // click somewhere else and pass without testing anything.
    ASSERT_EQ(HTCLOSE, SendMessage(owner, WM_NCHITTEST, 0, MAKELONG(closeButton.x, closeButton.y)));
    const std::set<UINT> input{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                               WM_RBUTTONUP, WM_MOUSEWHEEL, WM_MOUSEACTIVATE, WM_NCLBUTTONDOWN, WM_NCLBUTTONUP,
                               WM_NCMOUSEMOVE, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR,
                               WM_SETFOCUS, WM_ACTIVATE, WM_CLOSE, WM_CONTEXTMENU};
    // Focus and capture are placed inside the owner first, so that disabling the owner has
    // something to take away.
    SetFocus(button);
    SetCapture(button);
    ASSERT_EQ(owner, GetActiveWindow());
    EnableWindow(owner, FALSE);
    EXPECT_EQ(nullptr, GetFocus());
    EXPECT_EQ(nullptr, GetCapture()) << "the capture inside it goes with the focus";
    HWND dialog = Create("dialog", Popup, RECT{400, 0, 500, 100}, owner);
    ASSERT_EQ(dialog, GetActiveWindow());
    SetFocus(dialog);
    // The search for the window under a point stops at the disabled top-level window and does not
    // go down to the button, although the button itself is enabled.
    EXPECT_EQ(owner, WindowFromPoint(inButton));
    const struct {
        const char* What;
        std::function<void()> Act;
        const char* Reaches;
    } cases[] = {
        {"a left click", [&] { Click(inButton); }, ""},
        {"a double click",
         [&] {
             Click(inButton);
             Click(inButton);
         },
         ""},
        {"a right click", [&] { Click(inButton, TMouseButton::Right); }, ""},
        {"the pointer moving over it",
         [&] {
             PostMouseMove(inButton);
             PostMouseMove(Pt(inButton.x + 5, inButton.y));
             Pump();
         },
         ""},
        {"the caption's close button", [&] { Click(closeButton); }, ""},
        {"the child asking for the focus", [&] { EXPECT_EQ(nullptr, SetFocus(button)); }, ""},
        {"keys, the wheel and text over it",
         [&] {
             // The pointer rests over the owner, yet the wheel goes to the dialog, which has the
             // focus. Return gives a press, its translated character and a release, and the posted
             // text adds the second WM_CHAR.
             PostMouseMove(inButton);
             PostMouseWheel(WHEEL_DELTA, inButton);
             PostKey(VK_RETURN, true);
             PostKey(VK_RETURN, false);
             PostText(u"x");
             Pump();
         },
         "dialog:WM_MOUSEWHEEL dialog:WM_KEYDOWN dialog:WM_CHAR dialog:WM_KEYUP dialog:WM_CHAR"},
    };
    // Besides the log, each round checks that activation and focus stayed with the dialog and that
    // the owner still exists, which the click on its close button could have ended.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Watch(input);
        c.Act();
        EXPECT_EQ(c.Reaches, Log());
        EXPECT_EQ(dialog, GetActiveWindow());
        EXPECT_EQ(dialog, GetFocus());
        EXPECT_TRUE(IsWindow(owner));
    }
    // Disabled while it is the active window (before its dialog shows), it stays active: keys go
    // nowhere meanwhile, neither to it nor to its children.
    DestroyWindow(dialog);
    // The owner is still disabled when its dialog goes, so it cannot inherit the activation, and
    // no window is active.
    ASSERT_EQ(nullptr, GetActiveWindow());
    EnableWindow(owner, TRUE);
    SetFocus(button);
    EnableWindow(owner, FALSE);
    ASSERT_EQ(owner, GetActiveWindow());
    Watch(input);
    // Alt+F4 is a telling choice: if it reached the owner, the ordinary handling would close the
    // window, which the IsWindow check below would notice.
    PostKey(VK_MENU, true);
    PostKey(VK_F4, true);
    PostKey(VK_F4, false);
    PostKey(VK_MENU, false);
    Pump();
    EXPECT_EQ("", Log());
    ASSERT_TRUE(IsWindow(owner));

    EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
    Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
    Click(inButton);
    EXPECT_EQ("button:WM_LBUTTONDOWN button:WM_LBUTTONUP", Log());
    SetFocus(button);
    EXPECT_EQ(button, GetFocus());
}

TEST_F(WindowTest, FocusMovesWithKillAndSetPairsAndLeavesAHiddenChildForItsParent) {
    HWND top = Create("top", Popup, RECT{0, 0, 200, 200});
    HWND a = Create("a", Child, RECT{0, 0, 10, 10}, top);
    HWND b = Create("b", Child, RECT{20, 0, 30, 10}, top);
    SetFocus(a);
    Watch({WM_SETFOCUS, WM_KILLFOCUS});
    // SetFocus returns the window that had the focus before. The loser hears WM_KILLFOCUS before
    // the winner hears WM_SETFOCUS.
    EXPECT_EQ(a, SetFocus(b));
    EXPECT_EQ("a:WM_KILLFOCUS b:WM_SETFOCUS", Log());
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(top, GetFocus());
    EXPECT_EQ("b:WM_KILLFOCUS top:WM_SETFOCUS", Log());
    EnableWindow(a, FALSE);
    // A refused SetFocus returns null and leaves the focus where it was, on "top"; it does not
    // clear it.
    EXPECT_EQ(nullptr, SetFocus(a));
    EXPECT_EQ(top, GetFocus());
    DestroyWindow(top);
    EXPECT_EQ(nullptr, GetFocus());
    EXPECT_EQ(nullptr, GetActiveWindow());
}

// The three composition messages frame the whole result once, however many characters it has.
// WM_CHAR is not recorded, so it does not appear in that log.
TEST_F(WindowTest, AnInputMethodResultArrivesAsOneCompositionAndBecomesCharacters) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    SetFocus(top);
    std::u16string typed;
    On(top, WM_CHAR, [&](HWND, UINT, WPARAM w, LPARAM, LRESULT&) {
        // One WM_CHAR carries one UTF-16 unit, and appending the units in order rebuilds the text.
        typed.push_back(char16_t(w));
        return true;
    });
    Watch({WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION});
    PostImeResult(u"日本語");
    Pump();
    EXPECT_EQ("top:WM_IME_STARTCOMPOSITION top:WM_IME_COMPOSITION top:WM_IME_ENDCOMPOSITION", Log());
    EXPECT_EQ(u"日本語", typed);
}

TEST_F(WindowTest, AWindowsInputMethodContextGoesWithTheWindow) {
    // The checks compare with this count and not with zero, so contexts that exist before the test
    // do not matter.
    const size_t before = ImeContextCount();
    // A window made and destroyed over and over (an edit docked and undocked) keeps no context.
    for (int round = 0; round < 100; ++round) {
        HWND edit = Create("edit", Popup, RECT{0, 0, 100, 20});
        // A context kept after its window is destroyed would leave the count 100 higher after the
        // loop.
        ASSERT_NE(nullptr, ImmGetContext(edit));
        DestroyWindow(edit);
    }
    EXPECT_EQ(before, ImeContextCount());
    // A window associated with another's context is not left holding it once that window goes.
    HWND owner = Create("owner", Popup, RECT{0, 0, 100, 20});
    HWND user = Create("user", Popup, RECT{0, 30, 100, 50});
    HIMC shared = ImmGetContext(owner);
    ImmAssociateContext(user, shared);
    EXPECT_EQ(shared, ImmGetContext(user));
    DestroyWindow(owner);
    // The shared context went with its owner, so "user" must now get one that is its own. Using it
    // in the next call shows that it works, and the count of one above the start shows that the
    // shared one is gone.
    HIMC own = ImmGetContext(user);
    ASSERT_NE(nullptr, own);
    COMPOSITIONFORM form{CFS_POINT, POINT{3, 4}, RECT{}};
    EXPECT_TRUE(ImmSetCompositionWindow(own, &form));
    EXPECT_EQ(before + 1, ImeContextCount());
    DestroyWindow(user);
    EXPECT_EQ(before, ImeContextCount());
}

TEST_F(WindowTest, DroppedFilesReachTheWindowThatAcceptsThem) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    HWND child = Create("child", Child, RECT{10, 10, 50, 50}, top);
    std::vector<std::u16string> names;
    POINT where{};
    On(top, WM_DROPFILES, [&](HWND, UINT, WPARAM w, LPARAM, LRESULT&) {
        HDROP drop = reinterpret_cast<HDROP>(w);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Without a buffer the call returns the length without the terminator, so one unit is
            // added for it and removed again by pop_back. "/tmp/a.txt" has 10 characters, needs 11
            // units and ends up with 10.
            std::u16string name(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
            DragQueryFileW(drop, i, name.data(), UINT(name.size()));
            name.pop_back();
            names.push_back(name);
        }
        // The point has to be read before DragFinish, which releases the drop and makes its handle
        // invalid.
        DragQueryPoint(drop, &where);
        DragFinish(drop);
        return true;
    });
    PostFileDrop(Pt(20, 20), {"/tmp/a.txt", "/tmp/ü.pdf"});
    Pump();
    EXPECT_TRUE(names.empty());  // nobody accepts files yet
    DragAcceptFiles(top, TRUE);
    PostFileDrop(Pt(20, 20), {"/tmp/a.txt", "/tmp/ü.pdf"});
    Pump();
    EXPECT_EQ((std::vector<std::u16string>{u"/tmp/a.txt", u"/tmp/ü.pdf"}), names);
    // The drop falls on the child, which does not accept files, and goes to its parent. The point
    // is in the parent's coordinates; the child's would be (10, 10).
    EXPECT_EQ((POINT{20, 20}), where);
    (void)child;
}

TEST_F(WindowTest, ContextHelpModeTurnsTheNextClickIntoAHelpRequest) {
    HWND top = Create("top", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, WS_EX_CONTEXTHELP);
    HWND child = Create("child", Child, RECT{10, 10, 60, 60}, top);
    HANDLE helped = nullptr;
    On(top, WM_HELP, [&](HWND, UINT, WPARAM, LPARAM l, LRESULT&) {
        // The item handle keeps naming the window that was clicked even when a parent answers the
        // request.
        helped = reinterpret_cast<HELPINFO*>(l)->hItemHandle;
        return true;
    });
    SendMessage(top, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    Watch({WM_LBUTTONDOWN});
    POINT pt{20, 20};
    ClientToScreen(child, &pt);
    Click(pt);
    EXPECT_EQ(child, helped);  // the child's request went up to its parent
    EXPECT_EQ("", Log());
    // The help request used up the mode, so the same click is now an ordinary press on the child.
    Click(pt);
    EXPECT_EQ("child:WM_LBUTTONDOWN", Log());
}

// A dialog with a help button beside its close button, a control in it and another window.
class ContextHelpTest : public WindowTest {
protected:
    // The dialog is activated last, because help mode ends when the dialog loses the activation.
    void SetUp() override {
        Other = Create("other", Popup, RECT{300, 0, 400, 100});
        Dialog = Create("dialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr,
                        WS_EX_CONTEXTHELP);
        Control = Create("control", Child, RECT{10, 10, 60, 60}, Dialog);
        SetActiveWindow(Dialog);
        // Consuming WM_CLOSE keeps the dialog alive, so a test can go on after the close button
        // and count how often it was pressed.
        On(Dialog, WM_CLOSE, [this](HWND, UINT, WPARAM, LPARAM, LRESULT&) {
            ++Closes;
            return true;
        });
    }
    // The middle of the caption button of Hit, found on the dialog's own answer to hit tests.
    POINT CaptionButton(LRESULT hit) {
        // Walks left from the last pixel column of the 200 pixel wide dialog along row 12, so the
        // first match is the right edge of the button; 7 pixels further left is taken as its
        // middle. A match at x 194 would give 187.
        for (int x = 199; x >= 100; --x)
            if (SendMessage(Dialog, WM_NCHITTEST, 0, MAKELONG(x, 12)) == hit) return Pt(x - 7, 12);
        ADD_FAILURE() << "no caption button answers " << hit;
        return Pt(0, 0);
    }
    // Enters context help mode as a person does: a click on the help button.
    void AskForHelp() {
        Click(CaptionButton(HTHELP));
        // A failed ASSERT leaves just this helper, not the test that called it, and it needs a
        // function returning void.
        ASSERT_TRUE(InContextHelpMode());
    }
    POINT InControl() {
        POINT pt{20, 20};
        ClientToScreen(Control, &pt);
        return pt;
    }
    HWND Other = nullptr, Dialog = nullptr, Control = nullptr;
    int Closes = 0;
};

// In context help mode a click on the dialog's control asks for help; the caption's own buttons
// stay buttons: the close button closes at the first click, and the help button asks again.
TEST_F(ContextHelpTest, TheCloseButtonClosesAtTheFirstClickInContextHelpMode) {
    AskForHelp();
    // Recording starts after AskForHelp, so the system command from the help button is not in the
    // log and the one entry belongs to the close button.
    Watch({WM_HELP, WM_SYSCOMMAND});
    Click(CaptionButton(HTCLOSE));
    EXPECT_EQ("dialog:WM_SYSCOMMAND", Log());
    EXPECT_EQ(1, Closes);
    EXPECT_FALSE(InContextHelpMode());
    AskForHelp();
    Watch({WM_HELP, WM_LBUTTONDOWN});
    Click(InControl());
    // The control does not answer the request, so it passes to the dialog and is logged twice. No
    // WM_LBUTTONDOWN appears, as the click was turned into the request.
    EXPECT_EQ("control:WM_HELP dialog:WM_HELP", Log());
    EXPECT_FALSE(InContextHelpMode());
}

// Whatever takes the pointer or the activation from the dialog ends context help mode, as Escape
// does: the next click on the control, or on the window that took over, is a click again.
TEST_F(ContextHelpTest, ContextHelpModeEndsWhenTheDialogLosesThePointerOrTheActivation) {
    const struct Case {
        const char* What;
        std::function<void()> Then;
        const char* Seen;  // the messages the interruption itself brings
    } cases[] = {
        {"Escape",
         [this] {
             PostKey(VK_ESCAPE, true);
             PostKey(VK_ESCAPE, false);
             Pump();
         },
         ""},
        {"a click on another window",
         [this] { Click(Pt(310, 10)); }, "other:WM_LBUTTONDOWN"},
        {"a right click on the control",
         [this] { Click(InControl(), TMouseButton::Right); }, "control:WM_RBUTTONDOWN"},
        {"another window activated and the dialog again",
         [this] {
             // The dialog is active again at the end, so this shows that the mode does not come
             // back with the activation.
             SetActiveWindow(Other);
             SetActiveWindow(Dialog);
         },
         ""},
        {"a menu taking the mouse",
         [this] {
             SetCapture(Other);
             ReleaseCapture();
         },
         ""},
        {"a modal form shown and closed",
         [this] {
             // Follows the order of a modal form: the dialog is disabled before the form takes
             // over and enabled before the form is destroyed. A dialog still disabled at that
             // moment could not get the activation back.
             EnableWindow(Dialog, FALSE);
             HWND modal = Create("modal", Popup, RECT{50, 50, 150, 150}, Dialog);
             SetActiveWindow(modal);
             // Its own control takes the click, with no help asked of it.
             Click(Pt(100, 100));
             EnableWindow(Dialog, TRUE);
             DestroyWindow(modal);
         },
         "modal:WM_LBUTTONDOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetActiveWindow(Dialog);
        AskForHelp();
        Watch({WM_HELP, WM_LBUTTONDOWN, WM_RBUTTONDOWN});
        c.Then();
        EXPECT_EQ(c.Seen, Log());
        EXPECT_FALSE(InContextHelpMode());
        // The click on the other window leaves that window active, so the dialog is brought back
        // for the ordinary click that ends each round.
        SetActiveWindow(Dialog);
        Click(InControl());
        EXPECT_EQ("control:WM_LBUTTONDOWN", Log());
    }
    EXPECT_EQ(0, Closes);
}

TEST_F(WindowTest, TheCaretBlinksOnTheVirtualClockAndStaysOutOfPaints) {
    HWND top = Create("top", Popup, RECT{0, 0, 50, 50});
    // The caret is drawn by inverting what lies under it, so on a white background a visible caret
    // reads as black and a hidden one as white.
    PaintWith(top, RGB(255, 255, 255));
    Pump();
    ASSERT_TRUE(CreateCaret(top, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(RGB(255, 255, 255), SurfacePixel(top, 5, 5));  // hidden until shown
    ShowCaret(top);
    EXPECT_EQ(RGB(0, 0, 0), SurfacePixel(top, 5, 5));
    // One blink time switches the caret off and a second one switches it on again.
    FClock.Advance(GetCaretBlinkTime());
    Pump();
    EXPECT_EQ(RGB(255, 255, 255), SurfacePixel(top, 5, 5));
    FClock.Advance(GetCaretBlinkTime());
    Pump();
    EXPECT_EQ(RGB(0, 0, 0), SurfacePixel(top, 5, 5));
    // A paint over the caret keeps it drawn once, not inverted twice.
    InvalidateRect(top, nullptr, FALSE);
    Pump();
    // A paint that left the drawn caret out of account would invert the spot a second time and
    // turn it white.
    EXPECT_EQ(RGB(0, 0, 0), SurfacePixel(top, 5, 5));
    HideCaret(top);
    EXPECT_EQ(RGB(255, 255, 255), SurfacePixel(top, 5, 5));
    DestroyCaret();
    // With the caret destroyed there is nothing to show, and the call fails.
    EXPECT_FALSE(ShowCaret(top));
}

TEST_F(WindowTest, ClipboardTextIsOfferedInBothFormsAndBelongsToWhoeverEmptiedIt) {
    HWND top = Create("top", Popup, RECT{0, 0, 50, 50});
    ASSERT_TRUE(OpenClipboard(top));
    // While one caller holds the clipboard open, another attempt to open it fails; hence the
    // strict pairs of OpenClipboard and CloseClipboard.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::u16string text = u"Grüße";
    // Five characters and the terminator at 2 bytes each make 12 bytes.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
    std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<char16_t*>(GlobalLock(block)));
    GlobalUnlock(block);
    // On success the clipboard owns the block, so the test must neither free it nor write to it
    // afterwards.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    EXPECT_EQ(top, GetClipboardOwner());
    // Only the UTF-16 form was stored; the narrow form is derived from it on request.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The handle stays the property of the clipboard: it is locked for reading and unlocked, but
    // not freed.
    HANDLE ansi = GetClipboardData(CF_TEXT);
    ASSERT_NE(nullptr, ansi);
    EXPECT_EQ(std::string("Grüße"), std::string(static_cast<const char*>(GlobalLock(ansi))));
    GlobalUnlock(ansi);
    CloseClipboard();
    EXPECT_EQ(text, ClipboardText());
    SetClipboardTextFromOutside(u"outside");
    EXPECT_EQ(u"outside", ClipboardText());
    // Text set from outside belongs to no window here, so the former owner must no longer be
    // reported.
    EXPECT_EQ(nullptr, GetClipboardOwner());
}

TEST_F(WindowTest, ScrollBarsShowWithARangeClampTheirPositionAndSendScrollMessages) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    RECT client;
    GetClientRect(top, &client);
    EXPECT_EQ(100, client.right);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 99;
    info.nPage = 20;
    info.nPos = 95;
    // The last position is nMax - nPage + 1 = 99 - 20 + 1 = 80, the one at which the last page
    // ends on the last line. The 95 asked for is cut to that, and the call returns the position
    // actually set.
    EXPECT_EQ(80, SetScrollInfo(top, SB_VERT, &info, TRUE));
    EXPECT_TRUE(GetWindowLongW(top, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(top, &client);
    // The bar takes its width from the client area, which was the full 100 pixels before.
    EXPECT_EQ(100 - GetSystemMetrics(SM_CXVSCROLL), client.right);
    std::vector<WORD> codes;
    On(top, WM_VSCROLL, [&](HWND, UINT, WPARAM w, LPARAM, LRESULT&) {
        codes.push_back(LOWORD(w));
        return true;
    });
    Click(Pt(92, 95));  // the down arrow
    // The handler does not move the position, so the thumb is still at the bottom, at 80, and y 20
    // lies above it. A click sends its scroll code on the press and SB_ENDSCROLL on the release.
    Click(Pt(92, 20));  // the track above the thumb
    EXPECT_EQ((std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEUP, SB_ENDSCROLL}), codes);
    // A range that fits hides the bar again.
    info.fMask = SIF_RANGE | SIF_PAGE;
    // The page stays 20 while the range shrinks to 11 positions, 0 to 10. A page that covers the
    // whole range leaves nothing to scroll.
    info.nMax = 10;
    SetScrollInfo(top, SB_VERT, &info, TRUE);
    EXPECT_FALSE(GetWindowLongW(top, GWL_STYLE) & WS_VSCROLL);
}

// A press and release on the thumb that never moves leaves the position where it was, whatever the
// range: with fewer positions than pixels, with about as many, and with more. Each pixel of the
// track is clicked at each position; a click on the track pages and changes nothing here.
TEST_F(WindowTest, AThumbPressedAndReleasedInPlaceKeepsItsPosition) {
    const struct {
        int Max;
        UINT Page;
    } cases[] = {{12, 3}, {70, 5}, {99, 20}, {400, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE("range 0-" + std::to_string(c.Max) + ", page " + std::to_string(c.Page));
        HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = c.Max;
        info.nPage = c.Page;
        info.nPos = 0;
        SetScrollInfo(top, SB_VERT, &info, TRUE);
        std::vector<int> thumbPositions;
        On(top, WM_VSCROLL, [&](HWND h, UINT, WPARAM w, LPARAM, LRESULT&) {
            // Applies thumb messages as a scrolling window would, so a wrong position sent for an
            // unmoved thumb would also move it. Arrow and paging codes are ignored and change
            // nothing.
            if (LOWORD(w) == SB_THUMBTRACK || LOWORD(w) == SB_THUMBPOSITION) {
                thumbPositions.push_back(int16_t(HIWORD(w)));
                SetScrollPos(h, SB_VERT, int16_t(HIWORD(w)), TRUE);
            }
            return true;
        });
        // The four cases give last positions of 10, 66, 80 and 391, against a track of fewer than
        // 100 pixels. Where positions outnumber pixels, turning a pixel back into a position
        // cannot be exact, which is where an unmoved thumb could jump.
        const int lastPos = c.Max - int(c.Page) + 1;
        int thumbClicks = 0;
        for (int pos = 0; pos <= lastPos; ++pos) {
            for (int y = 0; y < 100; ++y) {
                // Starts every click from the position under test, whatever the click before it
                // did.
                SetScrollPos(top, SB_VERT, pos, TRUE);
                thumbPositions.clear();
                FClock.Advance(1000);  // no double click
                Click(Pt(92, y));
                // No thumb message means that this pixel belongs to an arrow or to the track, so
                // there is nothing to compare.
                if (thumbPositions.empty()) continue;
                ++thumbClicks;
                for (int sent : thumbPositions) ASSERT_EQ(pos, sent) << "pressed at y " << y;
                ASSERT_EQ(pos, GetScrollPos(top, SB_VERT)) << "pressed at y " << y;
            }
        }
        // There are lastPos + 1 positions, so fewer clicks than that on a thumb would mean that
        // some position was not tested. It also keeps the loop from passing with no thumb hit at
        // all.
        EXPECT_GT(thumbClicks, lastPos) << "every position's thumb was pressed";
        DestroyWindow(top);
    }
}

TEST_F(WindowTest, TheCloseButtonOfTheCaptionClosesTheWindowWhenReleasedOverIt) {
    HWND top = Create("top", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{0, 0, 200, 100});
    Watch({WM_CLOSE});
    const POINT close{188, 12};
    ASSERT_EQ(HTCLOSE, SendMessage(top, WM_NCHITTEST, 0, MAKELONG(close.x, close.y)));
    // Pressed, moved off and released elsewhere: nothing.
    PostMouseMove(close);
    // The press merely arms the button. The decision falls at the release, so moving off before
    // letting go cancels the close.
    PostMouseButton(TMouseButton::Left, true, close);
    PostMouseMove(Pt(100, 50));
    PostMouseButton(TMouseButton::Left, false, Pt(100, 50));
    Pump();
    EXPECT_EQ("", Log());
    Click(close);
    EXPECT_EQ("top:WM_CLOSE", Log());
    // No handler takes WM_CLOSE here, so the ordinary handling destroys the window.
    EXPECT_FALSE(IsWindow(top));
}

}  // namespace
