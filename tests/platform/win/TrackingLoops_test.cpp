// The window system's own loops that hold the mouse (moving and sizing a window, a caption button,
// a scroll bar's arrow and thumb) while another window takes over in the middle of them: a modal
// box opened from inside the loop (it cancels the mode, takes the capture, disables the owner and
// becomes active) or another window that only becomes active. The loop ends there and then: the
// box gets its Escape and its click, nothing behind it moves, scrolls or closes, and the window
// answers a click as before afterwards.
#include "platform/win/Hooks.h"
#include "platform/win/WinHelp.h"
#include "platform/win/WindowInternal.h"
#include "tests/platform/win/WindowTestSupport.h"

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::win;
using namespace velmora::win::test;

constexpr DWORD Framed = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_HSCROLL | WS_VISIBLE;

class TrackingLoopTest : public WindowTest {
protected:
    void SetUp() override {
        MakeTop();
        Box = Create("box", WS_POPUP | WS_CAPTION, RECT{500, 400, 700, 500});
        On(Box, WM_KEYDOWN, [this](HWND, UINT, WPARAM w, LPARAM, LRESULT&) {
            if (w == VK_ESCAPE) BoxHeard += "Escape ";
            return true;
        });
        On(Box, WM_LBUTTONDOWN, [this](HWND, UINT, WPARAM, LPARAM, LRESULT&) {
            BoxHeard += "click ";
            return true;
        });
        SetActiveWindow(Top);
        Pump();
    }
    void TearDown() override { SetTrackingStep({}); }

    // A framed window with a horizontal bar over 100 lines, 10 a page, that scrolls as asked.
    void MakeTop() {
        Top = Create("top", Framed, RECT{100, 100, 400, 300});
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = 99;
        info.nPage = 10;
        info.nPos = 0;
        SetScrollInfo(Top, SB_HORZ, &info, TRUE);
        On(Top, WM_HSCROLL, [](HWND h, UINT, WPARAM w, LPARAM, LRESULT&) {
            int pos = GetScrollPos(h, SB_HORZ);
            switch (LOWORD(w)) {
                case SB_LINEDOWN: ++pos; break;
                case SB_LINEUP: --pos; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: pos = int16_t(HIWORD(w)); break;
                default: break;
            }
            SetScrollPos(h, SB_HORZ, pos, TRUE);
            return true;
        });
    }

    // Top's window rectangle, a point in it, and its bar's rectangle on the screen.
    RECT Place() {
        RECT r;
        GetWindowRect(Top, &r);
        return r;
    }
    POINT At(int x, int y) {
        const RECT r = Place();
        return POINT{r.left + x, r.top + y};
    }
    RECT Bar() {
        RECT client;
        GetClientRect(Top, &client);
        POINT origin{0, client.bottom};
        ClientToScreen(Top, &origin);
        return RECT{origin.x, origin.y, origin.x + client.right, origin.y + GetSystemMetrics(SM_CYHSCROLL)};
    }
    // The pixels of the close button's place in Top's picture.
    std::vector<COLORREF> CloseButtonPixels() {
        std::vector<COLORREF> pixels;
        const RECT r = Place();
        for (int y = 6; y < 18; ++y)
            for (int x = r.right - r.left - 20; x < r.right - r.left - 6; ++x) pixels.push_back(SurfacePixel(Top, x, y));
        return pixels;
    }

public:
    // What takes the mouse from the loop, as a modal box does it or as another window activated.
    void ModalBoxTakesOver() {
        if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
        EnableWindow(Top, FALSE);
        ShowWindow(Box, SW_SHOW);
        SetActiveWindow(Box);
    }
    void AnotherWindowActivates() {
        ShowWindow(Box, SW_SHOW);
        SetActiveWindow(Box);
    }

protected:
    HWND Top = nullptr, Box = nullptr;
    std::string BoxHeard;
};

TEST_F(TrackingLoopTest, ALoopEndsAsOnEscapeTheMomentAModalBoxOrAnotherWindowTakesOver) {
    const RECT bar = Bar();
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const struct Case {
        const char* Name;
        POINT Press, Drag;
        LRESULT Hit;  // where the press lands; 0: on the scroll bar
        int Lines;    // what the press itself scrolls
    } cases[] = {
        {"moving by the caption", At(100, 12), At(160, 60), HTCAPTION, 0},
        {"sizing by the right frame", At(298, 100), At(340, 100), HTRIGHT, 0},
        {"the close button", At(288, 12), At(288, 13), HTCLOSE, 0},
        {"the scroll bar's right arrow", POINT{bar.right - arrow / 2, bar.top + 5}, POINT{bar.right - arrow / 2, bar.top + 6}, 0, 1},
        {"the scroll bar's thumb", POINT{bar.left + arrow + 4, bar.top + 5}, POINT{bar.left + arrow + 120, bar.top + 5}, 0, 0},
    };
    const struct Takeover {
        const char* Name;
        void (TrackingLoopTest::*Take)();
    } takeovers[] = {{"a modal box", &TrackingLoopTest::ModalBoxTakesOver},
                     {"another window activated", &TrackingLoopTest::AnotherWindowActivates}};
    for (const Takeover& takeover : takeovers)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + ", " + takeover.Name);
            if (c.Hit) {
                ASSERT_EQ(c.Hit, SendMessage(Top, WM_NCHITTEST, 0, MAKELONG(c.Press.x, c.Press.y)));
            }
            const RECT before = Place();
            const std::vector<COLORREF> closeLook = CloseButtonPixels();
            Watch({WM_CLOSE, WM_HSCROLL});
            int steps = 0;
            int posInBox = -1;
            RECT placeInBox{};
            std::vector<COLORREF> closeLookInBox;
            SetTrackingStep([&](const std::string&) {
                switch (steps++) {
                    case 0: PostMouseMove(c.Drag); return true;
                    case 1: {
                        const int held = c.Lines ? GetScrollPos(Top, SB_HORZ) : 0;
                        (this->*takeover.Take)();
                        // The box's own loop: its Escape and its click, time passing (a held arrow
                        // would repeat), the pointer moving and the button let go behind the box.
                        PostKey(VK_ESCAPE, true);
                        PostKey(VK_ESCAPE, false);
                        Click(POINT{600, 480});
                        FClock.Advance(2000);
                        Pump();
                        PostMouseMove(POINT{c.Drag.x + 30, c.Drag.y + 30});
                        Pump();
                        placeInBox = Place();
                        posInBox = GetScrollPos(Top, SB_HORZ);
                        closeLookInBox = CloseButtonPixels();
                        EXPECT_EQ(c.Lines, held) << "what the press scrolled before the box";
                        return true;
                    }
                    default: return false;  // the loop should have ended at the takeover
                }
            });
            PostMouseMove(c.Press);
            PostMouseButton(TMouseButton::Left, true, c.Press);
            Pump();
            SetTrackingStep({});
            PostMouseButton(TMouseButton::Left, false, POINT{c.Drag.x + 30, c.Drag.y + 30});
            Pump();
            EXPECT_EQ(2, steps) << "the loop ended when the box took over";
            EXPECT_EQ("Escape click ", BoxHeard) << "the box gets its Escape and its click";
            EXPECT_EQ(before, placeInBox) << "the window is where the drag began";
            EXPECT_EQ(before, Place()) << "nothing moved it afterwards";
            EXPECT_EQ(c.Lines, posInBox) << "nothing scrolled behind the box";
            EXPECT_EQ(posInBox, GetScrollPos(Top, SB_HORZ));
            EXPECT_EQ(closeLook, closeLookInBox) << "the close button shows released";
            EXPECT_EQ(nullptr, GetCapture());
            const std::string log = Log();
            EXPECT_EQ(std::string::npos, log.find("WM_CLOSE")) << log;
            // The box goes; the window answers a click on its bar's left arrow as before.
            ShowWindow(Box, SW_HIDE);
            EnableWindow(Top, TRUE);
            SetActiveWindow(Top);
            SetScrollPos(Top, SB_HORZ, 5, TRUE);
            Click(POINT{bar.left + arrow / 2, bar.top + 5});
            EXPECT_EQ(4, GetScrollPos(Top, SB_HORZ)) << "a click on the left arrow scrolls one line back";
            ASSERT_TRUE(IsWindow(Top));
            SetWindowPos(Top, nullptr, before.left, before.top, before.right - before.left, before.bottom - before.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SetScrollPos(Top, SB_HORZ, 0, TRUE);
            BoxHeard.clear();
            Pump();
        }
}

// While the mouse moves or sizes a window, the loop keeps the keyboard: Enter ends it where the
// window is (the button still held, the pointer's next moves move nothing), Escape puts the window
// back, an arrow moves the window (or the held edge) a step further than the pointer did, and no
// key (a letter among them) reaches the control with the focus; the loop goes on after the arrow
// and the letter. Keys passed to the focused control: Enter acted there while the window followed
// the pointer.
TEST_F(TrackingLoopTest, AMoveOrSizeLoopKeepsTheKeyboardWhileItRuns) {
    HWND edit = Create("edit", Child, RECT{10, 10, 110, 40}, Top);
    const struct Loop {
        const char* Name;
        POINT Press, Drag;
        LRESULT Hit;
    } loops[] = {
        {"moving by the caption", At(100, 12), At(160, 60), HTCAPTION},
        {"sizing by the right frame", At(298, 100), At(340, 100), HTRIGHT},
    };
    const struct Key {
        const char* Name;
        WORD Key;
        bool Ends;
        RECT Moved, Sized;  // the window at the end, after the drag and the key
    } keys[] = {
        {"Enter", VK_RETURN, true, {160, 148, 460, 348}, {100, 100, 442, 300}},
        {"Escape", VK_ESCAPE, true, {100, 100, 400, 300}, {100, 100, 400, 300}},
        {"Right", VK_RIGHT, false, {168, 148, 468, 348}, {100, 100, 450, 300}},
        // Only the right edge is held: nothing of the window goes down.
        {"Down", VK_DOWN, false, {160, 156, 460, 356}, {100, 100, 442, 300}},
        {"a letter", 'A', false, {160, 148, 460, 348}, {100, 100, 442, 300}},
    };
    const RECT start = Place();
    ASSERT_EQ((RECT{100, 100, 400, 300}), start);
    for (const Loop& loop : loops)
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(loop.Name) + ", " + key.Name);
            ASSERT_EQ(loop.Hit, SendMessage(Top, WM_NCHITTEST, 0, MAKELONG(loop.Press.x, loop.Press.y)));
            SetFocus(edit);
            Watch({WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR});
            int steps = 0;
            SetTrackingStep([&](const std::string&) {
                switch (steps++) {
                    case 0: PostMouseMove(loop.Drag); return true;
                    case 1: PostKey(key.Key, true); return true;
                    default: return false;  // the button goes up where the pointer is
                }
            });
            PostMouseMove(loop.Press);
            PostMouseButton(TMouseButton::Left, true, loop.Press);
            Pump();
            SetTrackingStep({});
            PostKey(key.Key, false);
            // The pointer goes on with the button held, then lets go: the loop has ended.
            PostMouseMove(POINT{loop.Drag.x + 30, loop.Drag.y + 30});
            PostMouseButton(TMouseButton::Left, false, POINT{loop.Drag.x + 30, loop.Drag.y + 30});
            Pump();
            EXPECT_EQ(key.Ends ? 2 : 3, steps) << "the loop ends at Enter and Escape only";
            EXPECT_EQ(loop.Hit == HTCAPTION ? key.Moved : key.Sized, Place());
            const std::string heard = Log();
            EXPECT_EQ("", heard) << "no key reached the focused control";
            EXPECT_EQ(nullptr, GetCapture());
            SetWindowPos(Top, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            // The next press is no double click.
            FClock.Advance(1000);
            Pump();
        }
}

// A move or size loop holds the point where its press was, whatever input was read before the loop
// began. The press on another window's caption or frame activates it, and a handler of the
// activation looks at the queue (as a form's may), which reads the pointer's next move, far below;
// the pointer then goes up to the screen's top and lets go. The window ends where the drag from
// the press puts it: moved by the caption, the point held is at the top, the caption on the
// screen; sized by the top frame or the corner, the edges follow the pointer's way from the press.
// The loop began from the point read ahead: the caption ended 300 pixels above the screen.
TEST_F(TrackingLoopTest, AMoveOrSizeLoopHoldsThePointOfItsPressWhateverWasReadBeforeItBegan) {
    bool peek = false;
    On(Top, WM_ACTIVATE, [&](HWND, UINT, WPARAM w, LPARAM, LRESULT&) {
        MSG m;
        if (peek && LOWORD(w) != WA_INACTIVE) PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        return false;
    });
    const struct Loop {
        const char* Name;
        POINT Press, Ahead, To;
        LRESULT Hit;
        RECT Ends;
    } loops[] = {
        {"moving by the caption", At(100, 12), POINT{200, 412}, POINT{200, 0}, HTCAPTION, {100, -12, 400, 188}},
        {"sizing by the top frame", At(150, 1), POINT{250, 401}, POINT{250, 50}, HTTOP, {100, 49, 400, 300}},
        {"sizing by the bottom right corner", At(299, 199), POINT{399, 599}, POINT{451, 351}, HTBOTTOMRIGHT, {100, 100, 452, 352}},
    };
    const RECT start = Place();
    ASSERT_EQ((RECT{100, 100, 400, 300}), start);
    for (const bool activates : {true, false})
        for (const Loop& loop : loops) {
            SCOPED_TRACE(std::string(loop.Name) + (activates ? ", the press activating the window" : ", the window active"));
            ASSERT_EQ(loop.Hit, SendMessage(Top, WM_NCHITTEST, 0, MAKELONG(loop.Press.x, loop.Press.y)));
            if (activates) {
                ShowWindow(Box, SW_SHOWNA);
                SetActiveWindow(Box);
            } else {
                SetActiveWindow(Top);
            }
            Pump();
            peek = activates;
            int steps = 0;
            SetTrackingStep([&](const std::string&) {
                if (steps++ > 0) return false;  // the button goes up where the pointer is
                PostMouseMove(loop.To);
                return true;
            });
            PostMouseMove(loop.Press);
            PostMouseButton(TMouseButton::Left, true, loop.Press);
            PostMouseMove(loop.Ahead);
            Pump();
            SetTrackingStep({});
            peek = false;
            PostMouseButton(TMouseButton::Left, false, loop.To);
            Pump();
            EXPECT_EQ(loop.Ends, Place());
            EXPECT_EQ(nullptr, GetCapture());
            SetWindowPos(Top, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            ShowWindow(Box, SW_HIDE);
            FClock.Advance(1000);
            Pump();
        }
}

// Every loop of the window system keeps the keyboard while it runs, and a key never takes the
// window where the mouse could not: moving by the caption, sizing by the right frame, the close
// button, the scroll bar's right arrow and its thumb, each pressed, dragged, given a key (or an arrow
// many times, past the screen's edge) and let go further on. No key reaches the focused control or
// closes or scrolls anything; Enter and Escape end a move or size (where the window is, or back
// where it began), an arrow moves it (or the held edge) a step, as far as the pointer could go: the
// point held stays on the 1024 x 768 screen. Keys went to the focused control while a caption
// button or the bar was held, and the arrows took the window off the screen.
TEST_F(TrackingLoopTest, EveryLoopKeepsTheKeyboardAndKeysKeepTheWindowWhereTheMouseCouldGo) {
    HWND edit = Create("edit", Child, RECT{10, 10, 110, 40}, Top);
    const RECT bar = Bar();
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    ASSERT_EQ(1024, GetSystemMetrics(SM_CXSCREEN));
    ASSERT_EQ(768, GetSystemMetrics(SM_CYSCREEN));
    const RECT start = Place();
    ASSERT_EQ((RECT{100, 100, 400, 300}), start);
    const struct Loop {
        const char* Name;
        POINT Press, Drag;
        LRESULT Hit;  // 0: on the scroll bar
    } loops[] = {
        {"moving by the caption", At(100, 12), At(160, 60), HTCAPTION},
        {"sizing by the right frame", At(298, 100), At(340, 100), HTRIGHT},
        {"the close button", At(288, 12), At(288, 13), HTCLOSE},
        {"the scroll bar's right arrow", POINT{bar.right - arrow / 2, bar.top + 5}, POINT{bar.right - arrow / 2, bar.top + 6}, 0},
        {"the scroll bar's thumb", POINT{bar.left + arrow + 4, bar.top + 5}, POINT{bar.left + arrow + 120, bar.top + 5}, 0},
    };
    const struct Key {
        const char* Name;
        WORD Key;
        int Times;
        bool Ends;          // ends a move or size
        RECT Moved, Sized;  // the window at the end of a move or size: dragged, keyed, then 30 further
    } keys[] = {
        {"no key", 0, 0, false, {190, 178, 490, 378}, {100, 100, 472, 300}},
        {"Enter", VK_RETURN, 1, true, {160, 148, 460, 348}, {100, 100, 442, 300}},
        {"Escape", VK_ESCAPE, 1, true, {100, 100, 400, 300}, {100, 100, 400, 300}},
        // The pointer at (260, 160) goes up to the screen's top, no further, then 30 down and right.
        {"Up 60 times", VK_UP, 60, false, {190, 18, 490, 218}, {100, 100, 472, 300}},
        {"Left 200 times", VK_LEFT, 200, false, {-70, 178, 230, 378}, {100, 100, 212, 300}},
        {"Right 200 times", VK_RIGHT, 200, false, {923, 178, 1223, 378}, {100, 100, 1025, 300}},
        {"Down 100 times", VK_DOWN, 100, false, {190, 755, 490, 955}, {100, 100, 472, 300}},
        {"Space", VK_SPACE, 1, false, {190, 178, 490, 378}, {100, 100, 472, 300}},
        {"a letter", 'A', 1, false, {190, 178, 490, 378}, {100, 100, 472, 300}},
        {"Tab", VK_TAB, 1, false, {190, 178, 490, 378}, {100, 100, 472, 300}},
    };
    for (const Loop& loop : loops) {
        // Where a drag with no key leaves the bar's position.
        int dragged = -1;
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(loop.Name) + ", " + key.Name);
            if (loop.Hit) {
                ASSERT_EQ(loop.Hit, SendMessage(Top, WM_NCHITTEST, 0, MAKELONG(loop.Press.x, loop.Press.y)));
            }
            SetFocus(edit);
            Watch({WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR, WM_CLOSE, WM_HSCROLL});
            const POINT end{loop.Drag.x + 30, loop.Drag.y + 30};
            int steps = 0;
            SetTrackingStep([&](const std::string&) {
                switch (steps++) {
                    case 0: PostMouseMove(loop.Drag); return true;
                    case 1:
                        for (int i = 0; i < key.Times; ++i) {
                            PostKey(key.Key, true);
                            PostKey(key.Key, false);
                        }
                        return true;
                    case 2: PostMouseMove(end); return true;
                    case 3: PostMouseButton(TMouseButton::Left, false, end); return true;
                    default: return false;  // the loop should have ended at the release
                }
            });
            PostMouseMove(loop.Press);
            PostMouseButton(TMouseButton::Left, true, loop.Press);
            Pump();
            SetTrackingStep({});
            const bool moveOrSize = loop.Hit == HTCAPTION || loop.Hit == HTRIGHT;
            const bool ended = moveOrSize && key.Ends;
            EXPECT_EQ(ended ? 2 : 4, steps) << "the loop ends at the release, or at Enter or Escape of a move or size";
            if (ended) {
                // The pointer goes on with the button held, then lets go: nothing follows it.
                PostMouseMove(end);
                PostMouseButton(TMouseButton::Left, false, end);
                Pump();
            }
            const RECT place = Place();
            if (loop.Hit == HTCAPTION) {
                EXPECT_EQ(key.Moved, place);
            } else if (loop.Hit == HTRIGHT) {
                EXPECT_EQ(key.Sized, place);
            } else {
                EXPECT_EQ(start, place) << "nothing moved the window";
            }
            // What the bar's own loop sends is the bar's; the keys add nothing to it.
            std::istringstream heard(Log());
            int scrolls = 0;
            std::string word, rest;
            while (heard >> word)
                if (word == "top:WM_HSCROLL") ++scrolls;
                else rest += word + " ";
            EXPECT_EQ("", rest) << "no key reached the focused control, and nothing closed";
            const int pos = GetScrollPos(Top, SB_HORZ);
            if (loop.Hit) {
                EXPECT_EQ(0, pos);
                EXPECT_EQ(0, scrolls);
            } else if (dragged < 0) {
                dragged = pos;
                EXPECT_LT(0, pos) << "the drag scrolled";
            } else {
                EXPECT_EQ(dragged, pos) << "the keys scrolled nothing";
            }
            EXPECT_EQ(nullptr, GetCapture());
            SetWindowPos(Top, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SetScrollPos(Top, SB_HORZ, 0, TRUE);
            // The next press is no double click.
            FClock.Advance(1000);
            Pump();
        }
    }
}

// Every hold of the mouse keeps the whole mouse while its button is down: the window system's loops
// (moving by the caption, sizing by the right frame, the close button, the scroll bar's right arrow
// and its thumb) and a press a window holds by the capture alone, each pressed, dragged, given
// another button or the wheel and let go further on. Neither the other button nor the wheel
// reaches any window (no menu is asked for, the focused control does not scroll), also when that
// button is let go only after the hold; the hold ends at the release as it would without them, and
// the wheel then reaches the focused control again. The caption button's and the bar's loops and a
// capture held by a press passed the other buttons to the window and the wheel to the focused
// control.
TEST_F(TrackingLoopTest, EveryHoldKeepsTheOtherButtonsAndTheWheelFromEveryWindow) {
    HWND edit = Create("edit", Child, RECT{10, 10, 110, 40}, Top);
    // A control that holds the mouse by the capture alone from its press to its release.
    HWND pad = Create("pad", Child, RECT{150, 10, 250, 60}, Top);
    On(pad, WM_LBUTTONDOWN, [](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
        SetCapture(h);
        return true;
    });
    On(pad, WM_LBUTTONUP, [](HWND, UINT, WPARAM, LPARAM, LRESULT&) {
        ReleaseCapture();
        return true;
    });
    const RECT bar = Bar();
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const RECT start = Place();
    POINT padAt{160, 20};
    ClientToScreen(Top, &padAt);
    const struct Hold {
        const char* Name;
        POINT Press, Drag;
        bool Scrolls;  // the bar's own loop scrolls
        RECT Moved;    // the window after the release
    } holds[] = {
        {"moving by the caption", At(100, 12), At(160, 60), false, {190, 178, 490, 378}},
        {"sizing by the right frame", At(298, 100), At(340, 100), false, {100, 100, 472, 300}},
        {"the close button", At(288, 12), At(288, 13), false, start},
        {"the scroll bar's right arrow", POINT{bar.right - arrow / 2, bar.top + 5}, POINT{bar.right - arrow / 2, bar.top + 6}, true,
         start},
        {"the scroll bar's thumb", POINT{bar.left + arrow + 4, bar.top + 5}, POINT{bar.left + arrow + 120, bar.top + 5}, true, start},
        {"a press held by the capture", padAt, POINT{padAt.x + 5, padAt.y + 5}, false, start},
    };
    // What comes while the button is held, at the dragged point; Late: let go after the hold.
    const struct Other {
        const char* Name;
        std::function<void(POINT)> During, Late;
    } others[] = {
        {"a right click", [](POINT at) { PostMouseButton(TMouseButton::Right, true, at); PostMouseButton(TMouseButton::Right, false, at); }, {}},
        {"a middle click", [](POINT at) { PostMouseButton(TMouseButton::Middle, true, at); PostMouseButton(TMouseButton::Middle, false, at); }, {}},
        {"the wheel turned up", [](POINT at) { PostMouseWheel(WHEEL_DELTA, at); }, {}},
        {"the wheel turned down twice", [](POINT at) { PostMouseWheel(-WHEEL_DELTA, at); PostMouseWheel(-WHEEL_DELTA, at); }, {}},
        {"the right button pressed, let go after the hold", [](POINT at) { PostMouseButton(TMouseButton::Right, true, at); },
         [](POINT at) { PostMouseButton(TMouseButton::Right, false, at); }},
        {"the middle button pressed, let go after the hold", [](POINT at) { PostMouseButton(TMouseButton::Middle, true, at); },
         [](POINT at) { PostMouseButton(TMouseButton::Middle, false, at); }},
    };
    for (const Hold& hold : holds) {
        int dragged = -1;
        for (const Other& other : others) {
            SCOPED_TRACE(std::string(hold.Name) + ", " + other.Name);
            SetFocus(edit);
            Watch({WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK,
                   WM_NCRBUTTONDOWN, WM_MOUSEWHEEL, WM_CONTEXTMENU, WM_CLOSE, WM_HSCROLL});
            const POINT end{hold.Drag.x + 30, hold.Drag.y + 30};
            int steps = 0;
            SetTrackingStep([&](const std::string&) {
                switch (steps++) {
                    case 0: PostMouseMove(hold.Drag); return true;
                    case 1: other.During(hold.Drag); return true;
                    case 2: PostMouseMove(end); return true;
                    case 3: PostMouseButton(TMouseButton::Left, false, end); return true;
                    default: return false;  // the loop should have ended at the release
                }
            });
            PostMouseMove(hold.Press);
            PostMouseButton(TMouseButton::Left, true, hold.Press);
            Pump();
            SetTrackingStep({});
            if (steps == 0) {
                // No loop: the press is held by the capture alone, and the same input follows.
                EXPECT_EQ(pad, GetCapture());
                PostMouseMove(hold.Drag);
                other.During(hold.Drag);
                PostMouseMove(end);
                PostMouseButton(TMouseButton::Left, false, end);
            } else {
                EXPECT_EQ(4, steps) << "the loop ends at the release";
            }
            if (other.Late) other.Late(end);
            Pump();
            EXPECT_EQ(nullptr, GetCapture()) << "the hold ended at the release";
            EXPECT_EQ(hold.Moved, Place());
            std::istringstream heard(Log());
            int scrolls = 0;
            std::string word, rest;
            while (heard >> word)
                if (word == "top:WM_HSCROLL") ++scrolls;
                else rest += word + " ";
            EXPECT_EQ("", rest) << "no other button and no wheel reached a window, and nothing closed";
            const int pos = GetScrollPos(Top, SB_HORZ);
            if (!hold.Scrolls) {
                EXPECT_EQ(0, pos);
                EXPECT_EQ(0, scrolls);
            } else if (dragged < 0) {
                dragged = pos;
                EXPECT_LT(0, pos) << "the hold scrolled";
            } else {
                EXPECT_EQ(dragged, pos) << "the other button and the wheel scrolled nothing";
            }
            // Let go, the wheel is the focused control's again (whose default handling passes it on
            // to its parent).
            FClock.Advance(1000);
            Watch({WM_MOUSEWHEEL});
            PostMouseWheel(-WHEEL_DELTA, end);
            Pump();
            EXPECT_EQ("edit:WM_MOUSEWHEEL top:WM_MOUSEWHEEL", Log());
            SetWindowPos(Top, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            SetScrollPos(Top, SB_HORZ, 0, TRUE);
            // The next press is no double click.
            FClock.Advance(1000);
            Pump();
        }
    }
}

// A loop whose window the program hides, destroys or closes in the middle of it ends there and
// then, undone as on Escape while the window is still there: a moved or sized window is back where
// it began when it goes (a form saving its place then saves that one), nothing scrolled past what
// the arrow's press did, nothing closes at the release, and the mouse is free. A window destroyed
// mid-loop went with the drag's place, and its loop ran on until the release.
TEST_F(TrackingLoopTest, ALoopEndsWhenTheProgramHidesDestroysOrClosesItsWindow) {
    const RECT bar = Bar();
    const int arrow = GetSystemMetrics(SM_CXHSCROLL);
    const RECT start = Place();
    const struct Loop {
        const char* Name;
        POINT Press, Drag;
        int Lines;  // what the press itself scrolls
    } loops[] = {
        {"moving by the caption", At(100, 12), At(160, 60), 0},
        {"sizing by the right frame", At(298, 100), At(340, 100), 0},
        {"the close button", At(288, 12), At(288, 13), 0},
        {"the scroll bar's right arrow", POINT{bar.right - arrow / 2, bar.top + 5}, POINT{bar.right - arrow / 2, bar.top + 6}, 1},
        {"the scroll bar's thumb", POINT{bar.left + arrow + 4, bar.top + 5}, POINT{bar.left + arrow + 120, bar.top + 5}, 0},
    };
    const struct Way {
        const char* Name;
        std::function<void(HWND)> Close;
        bool Gone;  // the window is destroyed
    } ways[] = {
        {"hidden", [](HWND h) { ShowWindow(h, SW_HIDE); }, false},
        {"destroyed", [](HWND h) { DestroyWindow(h); }, true},
        {"closed", [](HWND h) { SendMessage(h, WM_CLOSE, 0, 0); }, true},
    };
    for (const Way& way : ways)
        for (const Loop& loop : loops) {
            SCOPED_TRACE(std::string(loop.Name) + ", " + way.Name);
            RECT placeAtEnd{};
            int posAtEnd = -1;
            bool heldAtEnd = true;
            // The window's place and position as it goes, when it goes.
            auto look = [&](HWND h) {
                GetWindowRect(h, &placeAtEnd);
                posAtEnd = GetScrollPos(h, SB_HORZ);
            };
            const HWND top = Top;
            On(top, WM_DESTROY, [&](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
                look(h);
                return false;
            });
            int steps = 0;
            SetTrackingStep([&](const std::string&) {
                switch (steps++) {
                    case 0: PostMouseMove(loop.Drag); return true;
                    case 1:
                        FClock.Advance(2000);  // a held arrow repeats
                        way.Close(Top);
                        if (!way.Gone) look(Top);
                        heldAtEnd = GetCapture() != nullptr;
                        return true;
                    default: return false;  // the loop should have ended with its window
                }
            });
            Watch({WM_CLOSE});
            PostMouseMove(loop.Press);
            PostMouseButton(TMouseButton::Left, true, loop.Press);
            Pump();
            SetTrackingStep({});
            PostMouseButton(TMouseButton::Left, false, POINT{loop.Drag.x + 30, loop.Drag.y + 30});
            Pump();
            EXPECT_EQ(2, steps) << "the loop ended with its window";
            EXPECT_EQ(start, placeAtEnd) << "the window was where the drag began when it went";
            EXPECT_EQ(loop.Lines, posAtEnd) << "nothing scrolled past the press";
            EXPECT_FALSE(heldAtEnd) << "the mouse was free at once";
            const std::string closes = Log();
            EXPECT_EQ(way.Name == std::string("closed") ? "top:WM_CLOSE" : "", closes) << "the release closed nothing";
            EXPECT_EQ(!way.Gone, bool(IsWindow(Top)));
            On(top, WM_DESTROY, [](HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; });
            if (way.Gone) {
                MakeTop();
            } else {
                SetWindowPos(Top, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
                SetScrollPos(Top, SB_HORZ, 0, TRUE);
            }
            SetActiveWindow(Top);
            FClock.Advance(1000);
            Pump();
        }
}

// A popup that holds the input with hooks of its own, open in Top, ends on the loops' own paths:
// when a modal box or another window takes over, or a window outside it takes the mouse (a menu's);
// the box then gets its first Escape. The popup stays while the activation moves to its own window
// or the mouse goes to a window in Top. Members: the help popup, and a popup of a kind the window
// system does not know (a filter that eats every Escape, as a drop-down's does), watched by it.
TEST_F(TrackingLoopTest, APopupEndsWhenAModalBoxAMenuOrAnotherWindowTakesOver) {
    HWND inside = Create("inside", Child, RECT{10, 10, 110, 40}, Top);
    HWND menu = Create("menu", WS_POPUP | WS_VISIBLE, RECT{700, 100, 760, 160}, nullptr, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    struct Popup {
        const char* Name;
        // Opens the popup; answers whether it is open.
        std::function<void()> Open;
        std::function<bool()> IsOpen;
    };
    HWND own = nullptr;
    HHOOK eats = nullptr;
    auto closeOwn = [&] {
        if (eats) UnhookWindowsHookEx(std::exchange(eats, nullptr));
        if (own) DestroyWindow(std::exchange(own, nullptr));
    };
    const Popup popups[] = {
        {"the help popup",
         [&] {
             WinHelp(Top, "x.hlp", HELP_SETPOPUP_POS, ULONG_PTR(150 | (150 << 16)));
             WinHelp(Top, "x.hlp", HELP_CONTEXTPOPUP, 1);
         },
         [] { return WinHelpPopup() != nullptr; }},
        {"a popup the window system does not know",
         [&] {
             own = Create("own", WS_POPUP | WS_VISIBLE, RECT{150, 150, 250, 200});
             eats = SetHook(WH_GETMESSAGE, [&](int code, WPARAM removing, LPARAM param) -> LRESULT {
                 auto* m = reinterpret_cast<MSG*>(param);
                 if (removing == PM_REMOVE && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE) m->message = WM_NULL;
                 return CallNextHookEx(eats, code, removing, param);
             });
             WatchPopup(own, Top, closeOwn);
         },
         [&] { return own != nullptr; }},
    };
    const struct Event {
        const char* Name;
        std::function<void()> Happen;
        bool Ends;
    } events[] = {
        {"a modal box", [this] { ModalBoxTakesOver(); }, true},
        {"another window activated", [this] { AnotherWindowActivates(); }, true},
        {"a menu takes the mouse", [&] { SetCapture(menu); }, true},
        {"the popup's own window activated", [&] { SetActiveWindow(own ? own : WinHelpPopup()); }, false},
        {"a window in Top takes the mouse", [&] { SetCapture(inside); }, false},
    };
    for (const Popup& popup : popups)
        for (const Event& event : events) {
            SCOPED_TRACE(std::string(popup.Name) + ", " + event.Name);
            SetActiveWindow(Top);
            popup.Open();
            Pump();
            ASSERT_TRUE(popup.IsOpen());
            event.Happen();
            EXPECT_EQ(!event.Ends, popup.IsOpen());
            if (event.Ends) {
                PostKey(VK_ESCAPE, true);
                PostKey(VK_ESCAPE, false);
                Pump();
                if (GetActiveWindow() == Box) {
                    EXPECT_EQ("Escape ", BoxHeard) << "the box gets its first Escape";
                }
            }
            ReleaseCapture();
            if (popup.IsOpen()) WinHelp(Top, "x.hlp", HELP_QUIT, 0);
            closeOwn();
            ShowWindow(Box, SW_HIDE);
            EnableWindow(Top, TRUE);
            BoxHeard.clear();
            Pump();
        }
    DestroyWindow(menu);
}

}  // namespace
