#include "platform/win/WinHelp.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/WinUser.h"

namespace velmora::win {
namespace {

struct TWinHelpState {
    TWinHelpObserver Observer;
    POINT PopupPos{0, 0};
    HWND Popup = nullptr;
    std::u16string Text;
};

TWinHelpState& HelpState() {
    static TWinHelpState state;
    return state;
}

constexpr const char16_t* PopupClass = u"VelmoraHelpPopup";

void ClosePopup() {
    HWND popup = HelpState().Popup;
    HelpState().Popup = nullptr;
    if (popup && IsWindow(popup)) DestroyWindow(popup);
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
            InflateRect(&r, -6, -4);
            DrawTextW(dc, reinterpret_cast<LPCWSTR>(HelpState().Text.c_str()), -1, &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_KEYDOWN:
            if (HelpState().Popup == hwnd) ClosePopup();
            return 0;
        case WM_DESTROY:
            if (HelpState().Popup == hwnd) HelpState().Popup = nullptr;
            return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void ShowPopup(HWND owner, const std::string& helpFile, ULONG_PTR context) {
    ClosePopup();
    WNDCLASSW wc;
    if (!GetClassInfoW(nullptr, reinterpret_cast<LPCWSTR>(PopupClass), &wc)) {
        wc.lpfnWndProc = &PopupProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = reinterpret_cast<LPCWSTR>(PopupClass);
        RegisterClassW(&wc);
    }
    HelpState().Text = rtl::Utf8ToUtf16(helpFile + "\ncontext " + std::to_string(context));
    const POINT at = HelpState().PopupPos;
    HelpState().Popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, reinterpret_cast<LPCWSTR>(PopupClass), nullptr,
                                    WS_POPUP | WS_BORDER, at.x, at.y, 280, 44, owner, nullptr, nullptr, nullptr);
    if (HelpState().Popup) ShowWindow(HelpState().Popup, SW_SHOWNOACTIVATE);
}

}  // namespace

TWinHelpObserver SetWinHelpObserver(TWinHelpObserver observer) {
    std::swap(HelpState().Observer, observer);
    return observer;
}

HWND WinHelpPopup() { return HelpState().Popup && IsWindow(HelpState().Popup) ? HelpState().Popup : nullptr; }

}  // namespace velmora::win

BOOL WinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data) {
    using namespace velmora::win;
    const std::string file = helpFile ? helpFile : "";
    if (file.empty() && command != HELP_QUIT) return FALSE;
    if (HelpState().Observer && !HelpState().Observer(TWinHelpRequest{window, file, command, data})) return FALSE;
    switch (command) {
        case HELP_SETPOPUP_POS:
            HelpState().PopupPos = POINT{int16_t(data & 0xFFFF), int16_t((data >> 16) & 0xFFFF)};
            return TRUE;
        case HELP_CONTEXTPOPUP: ShowPopup(window, file, data); return TRUE;
        case HELP_QUIT: ClosePopup(); return TRUE;
        default: return FALSE;
    }
}
