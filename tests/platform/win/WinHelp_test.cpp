#include "platform/win/WinHelp.h"

#include "platform/rtl/Unicode.h"
#include "tests/platform/win/WindowTestSupport.h"

#include <functional>
#include <string>

namespace {

using namespace velmora::win;
using namespace velmora::win::test;

class WinHelpTest : public WindowTest {
protected:
    // A context popup at the point for the help file, as F1 asks for one.
    HWND ShowPopup(const std::string& helpFile, POINT at) {
        EXPECT_TRUE(WinHelp(FOwner, helpFile.c_str(), HELP_SETPOPUP_POS, ULONG_PTR(at.x | (at.y << 16))));
        EXPECT_TRUE(WinHelp(FOwner, helpFile.c_str(), HELP_CONTEXTPOPUP, 1));
        Pump();
        return WinHelpPopup();
    }
    HWND FOwner = Create("owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300});
};

// The context popup goes as the system's does: any press or key anywhere closes it. The press
// still reaches the window it was on; the key closes only the popup (Escape in a dialog leaves
// the dialog open); text typed goes on to the window with the focus.
TEST_F(WinHelpTest, AnyPressOrKeyAnywhereClosesThePopup) {
    HWND edit = Create("edit", WS_CHILD | WS_VISIBLE, RECT{10, 200, 110, 221}, FOwner);
    HWND other = Create("other", WS_POPUP | WS_VISIBLE, RECT{500, 100, 600, 200});
    const struct {
        const char* What;
        std::function<void()> Act;
        const char* Reaches;  // what the windows get of it
    } cases[] = {
        {"a press on the owner", [&] { Click(POINT{200, 100}); }, "owner:WM_LBUTTONDOWN owner:WM_LBUTTONUP"},
        {"a right press on another window", [&] { Click(POINT{550, 150}, TMouseButton::Right); },
         "other:WM_RBUTTONDOWN other:WM_RBUTTONUP"},
        {"a press on the popup itself", [&] { Click(POINT{45, 45}); }, "owner:WM_LBUTTONUP"},
        {"Escape", [&] { PostKey(VK_ESCAPE, true); PostKey(VK_ESCAPE, false); Pump(); }, "edit:WM_KEYUP"},
        {"a letter key", [&] { PostKey('A', true); PostKey('A', false); Pump(); }, "edit:WM_KEYUP"},
        {"text typed", [&] { PostText(u"x"); Pump(); }, "edit:WM_CHAR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        SetFocus(edit);
        Pump();
        ASSERT_NE(nullptr, ShowPopup("x.hlp", POINT{40, 40}));
        Watch({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_CHAR});
        c.Act();
        EXPECT_EQ(nullptr, WinHelpPopup());
        EXPECT_EQ(c.Reaches, Log());
        // Closed, the popup leaves the keys alone.
        const std::string focus = NameOf(GetFocus());
        PostKey(VK_ESCAPE, true);
        Pump();
        EXPECT_EQ(focus + ":WM_KEYDOWN " + focus + ":WM_CHAR", Log());
        PostKey(VK_ESCAPE, false);
        Pump();
        Watch({});
    }
    DestroyWindow(other);
}

// The popup shows its whole text: the help file's path, however long, wraps within a width that
// fits the screen, and the box is as large as the lines it wraps to, on the screen.
TEST_F(WinHelpTest, ThePopupIsSizedToShowItsWholeText) {
    const std::string longPath = "/home/someone/.local/share/Velmora/Host/Help/Resources/Localized/zqdmaster-a-long-name.hlp";
    const struct {
        const char* What;
        std::string File;
        POINT At;
    } cases[] = {
        {"a short name", "x.hlp", POINT{120, 80}},
        {"a long path", longPath, POINT{120, 80}},
        {"a long path near the screen's corner", longPath, POINT{1000, 730}},
    };
    RECT screen;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    int shortWidth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        HWND popup = ShowPopup(c.File, c.At);
        ASSERT_NE(nullptr, popup);
        RECT window, client;
        GetWindowRect(popup, &window);
        GetClientRect(popup, &client);
        // Laid out at the width the popup gives it, the text needs no more room than there is.
        const std::u16string text = velmora::rtl::Utf8ToUtf16(c.File + "\ncontext 1");
        RECT needed{0, 0, client.right - 12, 0};
        HDC dc = GetDC(popup);
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), -1, &needed,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        ReleaseDC(popup, dc);
        EXPECT_LE(needed.right, client.right - 12);
        EXPECT_LE(needed.bottom, client.bottom - 8);
        EXPECT_LE(window.right - window.left, 440) << "a sensible width";
        EXPECT_GE(window.left, screen.left);
        EXPECT_GE(window.top, screen.top);
        EXPECT_LE(window.right, screen.right);
        EXPECT_LE(window.bottom, screen.bottom);
        if (c.At.x == 120) {
            EXPECT_EQ(120, window.left);
            EXPECT_EQ(80, window.top);
        }
        if (c.File == "x.hlp") shortWidth = window.right - window.left;
        else EXPECT_GT(window.right - window.left, shortWidth) << "the box follows its text";
        EXPECT_TRUE(WinHelp(FOwner, "x.hlp", HELP_QUIT, 0));
    }
}

}  // namespace
