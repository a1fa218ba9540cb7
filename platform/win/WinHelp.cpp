/*
 * Shows one small help popup at a time and closes it at the next press, key or typed text. WinHelp
 * offers a request to the observer, then stores a position, shows the popup or closes it; a
 * position stays in force for later popups until another is set. Everything shared lives in
 * HelpState: the window, its text and the three hooks. Hooks, HELP_QUIT, a new popup and the watch
 * list all close through ClosePopup, while WM_DESTROY tidies up when the window is destroyed some
 * other way.
 */
#include "platform/win/WinHelp.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/Hooks.h"
#include "platform/win/WinUser.h"

#include <algorithm>
#include <utility>

namespace velmora::win {
namespace {

struct TWinHelpState {
    TWinHelpObserver Observer;
    POINT PopupPos{0, 0};
    HWND Popup = nullptr;
    // Kept for as long as the window may repaint; PopupBounds measures the same string that
    // WM_PAINT draws.
    std::u16string Text;
    // While the popup shows: any press or key anywhere closes it.
    HHOOK MouseHook = nullptr;
    HHOOK KeyHook = nullptr;
    HHOOK TextHook = nullptr;
};

TWinHelpState& HelpState() {
    static TWinHelpState state;
    return state;
}

constexpr const char16_t* PopupClass = u"VelmoraHelpPopup";
// The text wraps within this width (a long path breaks between characters) and the box fits it.
constexpr int PopupTextWidth = 400;
constexpr int PopupMarginX = 6;
constexpr int PopupMarginY = 4;
// Measuring and drawing share these flags so that lines break at the same places in both.
// DT_NOPREFIX keeps an ampersand in a file name as it is.
constexpr UINT PopupTextFormat = DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;

// Each handle is cleared before its hook is removed, so a repeated call finds nothing left to do.
void Unhook() {
    TWinHelpState& state = HelpState();
    for (HHOOK* hook : {&state.MouseHook, &state.KeyHook, &state.TextHook})
        if (*hook) UnhookWindowsHookEx(std::exchange(*hook, nullptr));
}

// Popup is cleared first: the WM_DESTROY that DestroyWindow sends then no longer matches it and
// skips its own cleanup, and a nested call finds nothing to close. It also works as the ending run
// by the watch list, which has already dropped the entry by then.
void ClosePopup() {
    HWND popup = std::exchange(HelpState().Popup, nullptr);
    if (popup) ForgetPopup(popup);
    Unhook();
    if (popup && IsWindow(popup)) DestroyWindow(popup);
}

// Double-clicks count because the second press of a pair arrives as one instead of as a
// button-down message. Moves, releases and the wheel leave the popup open.
bool IsPress(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_XBUTTONDOWN: case WM_XBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
        case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK: return true;
        default: return false;
    }
}

// The rest of each chain runs first: closing unhooks the hook that runs. A press still reaches
// what it was on; the key that closes the popup does nothing else (Escape there closes only the
// help, not the dialog under it); text typed without a key goes on to its window.
void HookInput() {
    TWinHelpState& state = HelpState();
    state.MouseHook = SetHook(WH_MOUSE, [](int code, WPARAM message, LPARAM info) -> LRESULT {
        const LRESULT next = CallNextHookEx(HelpState().MouseHook, code, message, info);
        if (code >= 0 && IsPress(UINT(message))) ClosePopup();
        return next;
    });
    state.KeyHook = SetHook(WH_KEYBOARD, [](int code, WPARAM key, LPARAM flags) -> LRESULT {
        const LRESULT next = CallNextHookEx(HelpState().KeyHook, code, key, flags);
        // Releases pass through, so letting go of a key that was already down when the popup
        // opened does not close it.
        if (code < 0 || (HIWORD(flags) & KF_UP)) return next;
        ClosePopup();
        return 1;
    });
    state.TextHook = SetHook(WH_GETMESSAGE, [](int code, WPARAM removing, LPARAM param) -> LRESULT {
        const LRESULT next = CallNextHookEx(HelpState().TextHook, code, removing, param);
        const auto* m = reinterpret_cast<const MSG*>(param);
        // A message only peeked at stays in the queue and will be seen again, so it counts only
        // when removed.
        if (code >= 0 && removing == PM_REMOVE && m &&
            (m->message == WM_CHAR || m->message == WM_SYSCHAR || m->message == WM_IME_STARTCOMPOSITION))
            ClosePopup();
        return next;
    });
}

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            // Takes off the margins PopupBounds added, leaving exactly the measured text width to
            // wrap in.
            InflateRect(&r, -PopupMarginX, -PopupMarginY);
            DrawTextW(dc, reinterpret_cast<LPCWSTR>(HelpState().Text.c_str()), -1, &r, PopupTextFormat);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_DESTROY:
            // True only when the destruction did not start in ClosePopup, as when the owner's end
            // takes the popup with it. Without this the hooks would outlive the window.
            if (HelpState().Popup == hwnd) {
                HelpState().Popup = nullptr;
                ForgetPopup(hwnd);
                Unhook();
            }
            return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The popup's window rectangle: its text wrapped within PopupTextWidth (narrower on a narrow
// screen) with the margins and frame around it, at the point asked for, moved onto the screen.
RECT PopupBounds(HWND popup, POINT at) {
    MONITORINFO monitor;
    GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
    const int chrome = 2 * PopupMarginX + (frame.right - frame.left);
    // With a frame of 1 pixel a side, chrome is 12 + 2 = 14; a work area 300 wide then leaves
    // min(400, 286) = 286 for the text. The floor of 1 keeps the width positive on a tiny one.
    RECT text{0, 0, std::max(1, std::min(PopupTextWidth, int(work.right - work.left) - chrome)), 0};
    HDC dc = GetDC(popup);
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(HelpState().Text.c_str()), -1, &text, PopupTextFormat | DT_CALCRECT);
    ReleaseDC(popup, dc);
    // The rectangle starts at 0,0, so after DT_CALCRECT its right and bottom are the text's width
    // and height.
    const int width = text.right + chrome;
    const int height = text.bottom + 2 * PopupMarginY + (frame.bottom - frame.top);
    // In a work area from 0 to 1920, a box 200 wide asked for at 1800 moves to 1720. The left
    // limit is applied last, so a box too wide for the area still shows its start.
    const int left = std::max(int(work.left), std::min(int(at.x), int(work.right) - width));
    const int top = std::max(int(work.top), std::min(int(at.y), int(work.bottom) - height));
    return RECT{left, top, left + width, top + height};
}

// The order matters: the text must be set before PopupBounds measures it, and the window must
// exist to lend its device context. It is therefore created hidden with no size, then placed,
// hooked, watched and shown last. Neither placing nor showing activates it, so the owner keeps the
// keyboard focus.
void ShowPopup(HWND owner, const std::string& helpFile, ULONG_PTR context) {
    ClosePopup();
    WNDCLASSW wc;
    if (!GetClassInfoW(nullptr, reinterpret_cast<LPCWSTR>(PopupClass), &wc)) {
        wc.lpfnWndProc = &PopupProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = reinterpret_cast<LPCWSTR>(PopupClass);
        RegisterClassW(&wc);
    }
    // For file "app.hlp" and context 42 the popup reads "app.hlp" with "context 42" on the line
    // below.
    HelpState().Text = rtl::Utf8ToUtf16(helpFile + "\ncontext " + std::to_string(context));
    const POINT at = HelpState().PopupPos;
    HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, reinterpret_cast<LPCWSTR>(PopupClass), nullptr,
                                 WS_POPUP | WS_BORDER, at.x, at.y, 0, 0, owner, nullptr, nullptr, nullptr);
    if (!popup) return;
    HelpState().Popup = popup;
    const RECT r = PopupBounds(popup, at);
    SetWindowPos(popup, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    HookInput();
    // A modal form, a menu or another window taking over closes it first: its keys are theirs.
    WatchPopup(popup, owner, ClosePopup);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
}

}  // namespace

TWinHelpObserver SetWinHelpObserver(TWinHelpObserver observer) {
    // After the swap the parameter holds the previous observer, which is what goes back to the
    // caller.
    std::swap(HelpState().Observer, observer);
    return observer;
}

HWND WinHelpPopup() { return HelpState().Popup && IsWindow(HelpState().Popup) ? HelpState().Popup : nullptr; }

}  // namespace velmora::win

BOOL WinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data) {
    using namespace velmora::win;
    const std::string file = helpFile ? helpFile : "";
    // Only HELP_QUIT may come without a file name; other such requests fail before the observer
    // sees them.
    if (file.empty() && command != HELP_QUIT) return FALSE;
    if (HelpState().Observer && !HelpState().Observer(TWinHelpRequest{window, file, command, data})) return FALSE;
    switch (command) {
        case HELP_SETPOPUP_POS:
            // The halves are signed, since screens left of or above the primary one have negative
            // coordinates: 0x0014FFF6 gives x = -10, y = 20.
            HelpState().PopupPos = POINT{int16_t(data & 0xFFFF), int16_t((data >> 16) & 0xFFFF)};
            return TRUE;
        case HELP_CONTEXTPOPUP: ShowPopup(window, file, data); return TRUE;
        case HELP_QUIT: ClosePopup(); return TRUE;
        default: return FALSE;
    }
}
