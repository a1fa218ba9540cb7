/*
 * Links a test's windows to the fixture that is running. The window procedure is a static
 * function, so it finds the fixture through one static pointer, which the constructor sets and the
 * destructor clears. Create leaves a name pending, and the new window's first message binds that
 * name to its handle. After that a message is logged under the name if it is watched, then offered
 * to the handler for that window and message, then passed to the default procedure. Reading the
 * log empties it, so successive checks see just what came in between.
 */
#pragma once
// Windows for tests: a class whose windows record the messages they get ("name:WM_X") and run
// per-window handlers, on a virtual clock, with a fresh window system per test.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/win/Clock.h"
#include "platform/win/WindowSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora::win::test {

// The styles of the tests' top-level and child windows: shown, and clipping what lies over them.
inline constexpr DWORD Popup = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
inline constexpr DWORD Child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// The table is a function-local static, built on the first call and shared by later ones. A
// message has to be listed here before a test can expect it by its symbolic name.
inline std::string MessageName(UINT m) {
    static const std::map<UINT, std::string> names = {
        {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"}, {WM_SIZE, "WM_SIZE"},
        {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"},
        {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_ACTIVATEAPP, "WM_ACTIVATEAPP"},
        {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"}, {WM_GETMINMAXINFO, "WM_GETMINMAXINFO"},
        {WM_WINDOWPOSCHANGING, "WM_WINDOWPOSCHANGING"}, {WM_WINDOWPOSCHANGED, "WM_WINDOWPOSCHANGED"},
        {WM_NCCREATE, "WM_NCCREATE"}, {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCCALCSIZE, "WM_NCCALCSIZE"},
        {WM_NCHITTEST, "WM_NCHITTEST"}, {WM_NCPAINT, "WM_NCPAINT"}, {WM_NCACTIVATE, "WM_NCACTIVATE"},
        {WM_KEYDOWN, "WM_KEYDOWN"}, {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"}, {WM_SYSCHAR, "WM_SYSCHAR"}, {WM_TIMER, "WM_TIMER"}, {WM_HSCROLL, "WM_HSCROLL"},
        {WM_VSCROLL, "WM_VSCROLL"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"}, {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
        {WM_LBUTTONUP, "WM_LBUTTONUP"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"}, {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"},
        {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_MOUSEWHEEL, "WM_MOUSEWHEEL"}, {WM_PARENTNOTIFY, "WM_PARENTNOTIFY"},
        {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_MOUSELEAVE, "WM_MOUSELEAVE"}, {WM_MOUSEHOVER, "WM_MOUSEHOVER"},
        {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"}, {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"}, {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"},
        {WM_NCRBUTTONDOWN, "WM_NCRBUTTONDOWN"},
        {WM_NCMOUSELEAVE, "WM_NCMOUSELEAVE"}, {WM_STYLECHANGING, "WM_STYLECHANGING"}, {WM_STYLECHANGED, "WM_STYLECHANGED"},
        {WM_DROPFILES, "WM_DROPFILES"}, {WM_HELP, "WM_HELP"}, {WM_CONTEXTMENU, "WM_CONTEXTMENU"},
        {WM_IME_COMPOSITION, "WM_IME_COMPOSITION"}, {WM_IME_STARTCOMPOSITION, "WM_IME_STARTCOMPOSITION"},
        {WM_IME_ENDCOMPOSITION, "WM_IME_ENDCOMPOSITION"}, {WM_IME_CHAR, "WM_IME_CHAR"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_USER, "WM_USER"}, {WM_PRINTCLIENT, "WM_PRINTCLIENT"}, {WM_PRINT, "WM_PRINT"},
    };
    auto it = names.find(m);
    return it == names.end() ? "0x" + std::to_string(m) : it->second;
}

// GoogleTest builds a new fixture for each test, so names, handlers and log start empty.
class WindowTest : public ::testing::Test {
protected:
    using THandler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;

    // The reset comes before the classes are registered, so nothing from an earlier test lies
    // beneath them. The fixture becomes current last; until then TestProc would just pass messages
    // to the default procedure.
    WindowTest() {
        ResetWindowSystem();
        WNDCLASSEXW wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = TestProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Windows takes a system colour as a class brush by its index plus one, which keeps index
        // 0 apart from a null brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = u"VelmoraTestWindow";
        RegisterClassExW(&wc);
        // The second class shares the procedure and differs in lacking CS_DBLCLKS, without which
        // Windows reports a quick second press as another button-down instead of a double-click.
        wc.style = 0;
        wc.lpszClassName = u"VelmoraTestPlain";
        RegisterClassExW(&wc);
        Current() = this;
    }
    // The reset runs while Current still points here, so a message it causes still finds its
    // window's name and handlers. Classes go after it, since Windows does not unregister a class
    // that still has windows.
    ~WindowTest() override {
        ResetWindowSystem();
        UnregisterClassW(u"VelmoraTestWindow", nullptr);
        UnregisterClassW(u"VelmoraTestPlain", nullptr);
        Current() = nullptr;
    }

    // The rectangle holds edges, not a size: RECT{10, 10, 310, 210} makes a window of 300 by 200.
    // A child's edges count from its parent's client area.
    HWND Create(const std::string& name, DWORD style, RECT r, HWND parent = nullptr, DWORD exStyle = 0,
                LPCWSTR cls = u"VelmoraTestWindow") {
        // Has to be set before the call below, which sends the creation messages before it
        // returns. A handler added with On needs the returned handle, so it comes too late for
        // those.
        FPendingName = name;
        HWND hwnd = CreateWindowExW(exStyle, cls, u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                    parent, nullptr, nullptr, nullptr);
        return hwnd;
    }
    // Records only these messages (all when empty).
    void Watch(std::set<UINT> messages) {
        FWatched = std::move(messages);
        // Drops what was recorded so far, such as creation messages, so the next Log starts from
        // this call.
        FLog.clear();
    }
    // Keeps one handler per window and message; a second call for the same pair replaces the
    // first. A handler returns true to end the message with its result, or false to let the
    // default procedure go on.
    void On(HWND hwnd, UINT message, THandler handler) { FHandlers[{hwnd, message}] = std::move(handler); }
    // Joins the entries oldest first with single spaces. An empty log gives "", which tests use to
    // show that nothing arrived.
    std::string Log() {
        std::string out;
        for (const auto& e : FLog) out += (out.empty() ? "" : " ") + e;
        FLog.clear();
        return out;
    }
    std::string NameOf(HWND hwnd) const {
        auto it = FNames.find(hwnd);
        return it == FNames.end() ? "?" : it->second;
    }
    void Pump() { ProcessMessages(); }
    // Queues the move, press and release before pumping once. The move goes first so that the
    // pointer is at the point when the press is handled.
    void Click(POINT screen, TMouseButton button = TMouseButton::Left) {
        PostMouseMove(screen);
        PostMouseButton(button, true, screen);
        PostMouseButton(button, false, screen);
        Pump();
    }
    // Composes the screen anew on each call, so the colour is that of the present moment.
    COLORREF ScreenPixel(int x, int y) {
        HBITMAP screen = ComposeScreen();
        return gdi::BitmapPixels(screen).ColorAt(x, y);
    }
    COLORREF SurfacePixel(HWND top, int x, int y) { return gdi::BitmapPixels(WindowSurface(top)).ColorAt(x, y); }
    // Fills the window's update area with a colour when it paints.
    void PaintWith(HWND hwnd, COLORREF color, int* count = nullptr) {
        // The fill covers the whole client area, but the context from BeginPaint is clipped to the
        // update region, so other pixels stay. BeginPaint also validates that region; without it
        // Windows would keep sending WM_PAINT. The counter belongs to the caller and must outlive
        // the handler.
        On(hwnd, WM_PAINT, [color, count](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            HBRUSH brush = CreateSolidBrush(color);
            RECT r;
            GetClientRect(h, &r);
            FillRect(dc, &r, brush);
            DeleteObject(brush);
            EndPaint(h, &ps);
            if (count) ++*count;
            return true;
        });
    }

    // Starts at 1000. As a member it is in place before the constructor body runs and lasts until
    // after the destructor body.
    TVirtualClockScope FClock{1000};

private:
    static WindowTest*& Current() {
        static WindowTest* current = nullptr;
        return current;
    }
    static LRESULT TestProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        WindowTest* t = Current();
        if (!t) return DefWindowProcW(hwnd, message, wParam, lParam);
        // Naming comes ahead of logging, so even the first creation message carries the name.
        // Windows that already have one, such as a parent notified meanwhile, leave the pending
        // name alone.
        if (!t->FPendingName.empty() && !t->FNames.count(hwnd)) {
            t->FNames[hwnd] = t->FPendingName;
            t->FPendingName.clear();
        }
        // Logged before the handler runs, so messages that the handler itself sends appear after
        // this one.
        if (t->FWatched.empty() || t->FWatched.count(message)) t->FLog.push_back(t->NameOf(hwnd) + ":" + MessageName(message));
        auto it = t->FHandlers.find({hwnd, message});
        if (it != t->FHandlers.end()) {
            // Called through a copy, because the handler may use On for the same window and
            // message, which would replace the stored function while it runs.
            THandler handler = it->second;
            LRESULT result = 0;
            if (handler(hwnd, message, wParam, lParam, result)) return result;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    std::string FPendingName;
    // Entries are not removed when a window goes, so its last messages can still be named.
    std::map<HWND, std::string> FNames;
    std::set<UINT> FWatched;
    std::map<std::pair<HWND, UINT>, THandler> FHandlers;
    std::vector<std::string> FLog;
};

inline POINT Pt(int x, int y) { return POINT{x, y}; }

// A rectangle argument written in place: lives until the end of the call's statement.
struct Rc {
    Rc(int l, int t, int r, int b) : R{l, t, r, b} {}
    operator const RECT*() const { return &R; }
    // Lets an Rc stand where a function writes to its rectangle; what is written is lost with the
    // temporary.
    operator RECT*() { return &R; }
    RECT R;
};

}  // namespace velmora::win::test
