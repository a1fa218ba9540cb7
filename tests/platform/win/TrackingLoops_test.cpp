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
        Top = Create("top", Framed, RECT{100, 100, 400, 300});
        Box = Create("box", WS_POPUP | WS_CAPTION, RECT{500, 400, 700, 500});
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
