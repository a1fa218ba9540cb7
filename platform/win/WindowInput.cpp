// Keyboard and mouse: outside input cooked into messages at retrieval, the focus, activation,
// capture, key state, double clicks, mouse tracking, context help mode and dropped files.
#include "platform/rtl/Unicode.h"
#include "platform/win/Clock.h"
#include "platform/win/Hooks.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace velmora::win {

// The dropped files behind an HDROP.
struct TDropFiles {
    std::vector<std::u16string> Files;
    POINT Pt;
    bool Client = true;
};

void SetImeResult(std::u16string text);
HWND ActivateWindow(TWindow* top, WORD how);
void LoseActivationToAnotherProgram();

namespace {

enum TInputKind : UINT { ikMouseMove = 1, ikMouseButton, ikMouseWheel, ikKey, ikChar, ikIme, ikDrop, ikActivationLoss };

struct TTracking {
    HWND Window = nullptr;
    DWORD Flags = 0;
    DWORD HoverTime = 400;
    RECT HoverRect;
    UINT_PTR HoverTimer = 0;
};

struct TInputState {
    HWND Focus = nullptr;
    HWND Active = nullptr;
    HWND Capture = nullptr;
    BYTE Keys[256] = {};
    POINT Cursor{0, 0};
    UINT DoubleClickTime = 500;
    // The last button press, for double clicks.
    HWND LastDownWindow = nullptr;
    UINT LastDownMessage = 0;
    DWORD LastDownTime = 0;
    POINT LastDownPt;
    bool LastWasDouble = false;
    // The button whose press took the capture (MK_ flags), while it stays down; the buttons whose
    // press went nowhere meanwhile, until their release goes nowhere too.
    WPARAM CaptureButton = 0;
    WPARAM Swallowed = 0;
    // The button pressed last, while it stays down.
    WPARAM LastPressed = 0;
    TTracking Track;
    // The top-level window in context help mode; none when the mode is off.
    HWND ContextHelp = nullptr;
    bool CookerInstalled = false;
    std::unordered_map<HDROP, std::unique_ptr<TDropFiles>> Drops;
    std::unordered_map<uintptr_t, std::vector<std::u16string>> PendingDrops;
    uintptr_t NextDrop = 1;
};

TInputState& Input() {
    static TInputState state;
    return state;
}

LPARAM PointParam(int x, int y) { return MAKELONG(WORD(int16_t(x)), WORD(int16_t(y))); }

bool Down(int vk) { return (Input().Keys[vk & 0xFF] & 0x80) != 0; }

void SetKey(int vk, bool down) {
    BYTE& k = Input().Keys[vk & 0xFF];
    if (down && !(k & 0x80)) k ^= 0x01;
    k = down ? BYTE(k | 0x80) : BYTE(k & ~0x80);
}

WPARAM MouseKeys() {
    WPARAM keys = 0;
    if (Down(VK_LBUTTON)) keys |= MK_LBUTTON;
    if (Down(VK_RBUTTON)) keys |= MK_RBUTTON;
    if (Down(VK_MBUTTON)) keys |= MK_MBUTTON;
    if (Down(VK_SHIFT)) keys |= MK_SHIFT;
    if (Down(VK_CONTROL)) keys |= MK_CONTROL;
    return keys;
}

// The window a mouse event at the point goes to, and where on it.
struct TMouseTarget {
    TWindow* Window = nullptr;
    LRESULT Hit = HTNOWHERE;
};

TMouseTarget MouseTargetAt(POINT pt) {
    TMouseTarget t;
    if (TWindow* captured = FindWindowOf(Input().Capture)) {
        t.Window = captured;
        t.Hit = HTCLIENT;
        return t;
    }
    t.Window = FindWindowOf(WindowFromPoint(pt));
    if (!t.Window) return t;
    if (!TakesInput(t.Window)) {
        t.Hit = HTERROR;
        return t;
    }
    t.Hit = SendTo(t.Window, WM_NCHITTEST, 0, PointParam(pt.x, pt.y));
    return t;
}

bool RunMouseHook(UINT message, const TMouseTarget& t, POINT pt) {
    if (!HasHooks(WH_MOUSE)) return false;
    MOUSEHOOKSTRUCT info;
    info.pt = pt;
    info.hwnd = t.Window ? t.Window->Handle : nullptr;
    info.wHitTestCode = UINT(t.Hit);
    return CallHooks(WH_MOUSE, HC_ACTION, message, reinterpret_cast<LPARAM>(&info)) != 0;
}

MSG MouseMessage(const TMouseTarget& t, UINT clientMessage, POINT pt, WPARAM extra = 0) {
    MSG m;
    m.hwnd = t.Window->Handle;
    if (t.Hit == HTCLIENT) {
        POINT c = pt;
        ScreenToClient(m.hwnd, &c);
        m.message = clientMessage;
        m.wParam = MouseKeys() | extra;
        m.lParam = PointParam(c.x, c.y);
    } else {
        m.message = clientMessage - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m.wParam = WPARAM(t.Hit);
        m.lParam = PointParam(pt.x, pt.y);
    }
    return m;
}

void PostLeave(const TTracking& track) {
    const bool nonClient = (track.Flags & TME_NONCLIENT) != 0;
    PostMessage(track.Window, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

void StopHoverTimer() {
    TTracking& track = Input().Track;
    if (track.HoverTimer) KillTimer(nullptr, track.HoverTimer);
    track.HoverTimer = 0;
}

void HoverTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    TTracking& track = Input().Track;
    StopHoverTimer();
    if (!(track.Flags & TME_HOVER) || !IsWindow(track.Window)) return;
    const POINT pt = Input().Cursor;
    if (!PtInRect(&track.HoverRect, pt)) return;
    track.Flags &= ~TME_HOVER;
    if (track.Flags & TME_NONCLIENT) {
        const TMouseTarget t = MouseTargetAt(pt);
        PostMessage(track.Window, WM_NCMOUSEHOVER, WPARAM(t.Hit), PointParam(pt.x, pt.y));
    } else {
        POINT c = pt;
        ScreenToClient(track.Window, &c);
        PostMessage(track.Window, WM_MOUSEHOVER, MouseKeys(), PointParam(c.x, c.y));
    }
}

void StartHover() {
    TTracking& track = Input().Track;
    StopHoverTimer();
    if (!(track.Flags & TME_HOVER)) return;
    const POINT pt = Input().Cursor;
    const int w = 2, h = 2;
    track.HoverRect = RECT{pt.x - w, pt.y - h, pt.x + w + 1, pt.y + h + 1};
    track.HoverTimer = SetTimer(nullptr, 0, track.HoverTime, HoverTimerProc);
}

// Ends leave tracking when the mouse is no longer where it was asked for.
void CheckLeave(const TMouseTarget& t) {
    TTracking& track = Input().Track;
    if (!track.Window || !(track.Flags & TME_LEAVE)) return;
    if (Input().Capture == track.Window) return;
    const bool nonClient = (track.Flags & TME_NONCLIENT) != 0;
    const bool over = t.Window && t.Window->Handle == track.Window && (nonClient ? t.Hit != HTCLIENT : t.Hit == HTCLIENT);
    if (over) {
        if (track.HoverTimer && !PtInRect(&track.HoverRect, Input().Cursor)) StartHover();
        return;
    }
    PostLeave(track);
    StopHoverTimer();
    track = TTracking{};
}

void SetCursorFor(const TMouseTarget& t, UINT mouseMessage) {
    if (!t.Window || Input().Capture) return;
    SendTo(t.Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(t.Window->Handle),
           MAKELONG(WORD(int16_t(t.Hit)), WORD(mouseMessage)));
}

// Ends context help mode, as Escape does; the pointer takes the shape of what it is over again
// (Refresh), unless the mode ends with a window being destroyed.
void EndContextHelpMode(bool refresh) {
    TInputState& s = Input();
    if (!std::exchange(s.ContextHelp, nullptr) || !refresh) return;
    SetCursorFor(MouseTargetAt(s.Cursor), WM_MOUSEMOVE);
}

void CookMouseMove(const TInputRecord& r, std::vector<MSG>& out) {
    Input().Cursor = r.Pt;
    TMouseTarget t = MouseTargetAt(r.Pt);
    CheckLeave(t);
    if (!t.Window) return;
    SetCursorFor(t, WM_MOUSEMOVE);
    if (t.Window->Destroyed || t.Hit == HTERROR || t.Hit == HTNOWHERE) return;
    if (RunMouseHook(t.Hit == HTCLIENT ? WM_MOUSEMOVE : WM_NCMOUSEMOVE, t, r.Pt)) return;
    out.push_back(MouseMessage(t, WM_MOUSEMOVE, r.Pt));
}

UINT ButtonMessage(TMouseButton button, bool down) {
    switch (button) {
        case TMouseButton::Left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        case TMouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        case TMouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
    return WM_LBUTTONDOWN;
}

int ButtonKey(TMouseButton button) {
    return button == TMouseButton::Left ? VK_LBUTTON : button == TMouseButton::Right ? VK_RBUTTON : VK_MBUTTON;
}

WPARAM ButtonFlag(TMouseButton button) {
    return button == TMouseButton::Left ? MK_LBUTTON : button == TMouseButton::Right ? MK_RBUTTON : MK_MBUTTON;
}

// A button held down on the window that took the mouse at its press (a drag, a sizing, a loop of
// the window system) keeps the whole mouse until it is let go: the other buttons and the wheel
// reach nothing meanwhile, as a hand busy with the drag cannot mean them.
bool ButtonHoldsTheMouse() {
    const TInputState& s = Input();
    return s.CaptureButton && (MouseKeys() & s.CaptureButton) && GetCapture();
}

// Whether a press or release of the button goes nowhere: made while another button holds the
// mouse, and the release of a press that went nowhere, however late it comes.
bool SwallowsButton(TMouseButton button, bool down) {
    TInputState& s = Input();
    const WPARAM flag = ButtonFlag(button);
    const bool another = ButtonHoldsTheMouse() && s.CaptureButton != flag;
    if (down) {
        if (another) s.Swallowed |= flag;
        return another;
    }
    const bool pressedInVain = (s.Swallowed & flag) != 0;
    s.Swallowed &= ~flag;
    return another || pressedInVain;
}

bool IsDoubleClick(const TMouseTarget& t, UINT message, const TInputRecord& r) {
    TInputState& s = Input();
    const bool nonClient = t.Hit != HTCLIENT;
    const bool wants = nonClient || (t.Window->Class && (t.Window->Class->Style & CS_DBLCLKS));
    const bool again = s.LastDownWindow == t.Window->Handle && s.LastDownMessage == message && !s.LastWasDouble &&
                       r.Time - s.LastDownTime <= s.DoubleClickTime &&
                       std::abs(r.Pt.x - s.LastDownPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(r.Pt.y - s.LastDownPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    s.LastDownWindow = t.Window->Handle;
    s.LastDownMessage = message;
    s.LastDownTime = r.Time;
    s.LastDownPt = r.Pt;
    s.LastWasDouble = wants && again;
    return s.LastWasDouble;
}

void CookMouseButton(const TInputRecord& r, std::vector<MSG>& out) {
    const auto button = TMouseButton(r.Data1 & 0xFF);
    const bool down = r.Data2 != 0;
    Input().Cursor = r.Pt;
    const bool swallowed = SwallowsButton(button, down);
    SetKey(ButtonKey(button), down);
    if (swallowed) return;
    if (down) Input().LastPressed = ButtonFlag(button);
    const UINT message = ButtonMessage(button, down);
    TMouseTarget t = MouseTargetAt(r.Pt);
    // Help is asked with the left button in the window that asked for it; any other press goes
    // on as a press, on the close button too, and ends the mode first.
    const bool asksForHelp = down && button == TMouseButton::Left && GivesContextHelp(t.Window, t.Hit);
    if (down && !asksForHelp && InContextHelpMode()) EndContextHelpMode(false);
    if (!t.Window) return;
    std::shared_ptr<TWindow> hold = HoldWindow(t.Window);
    if (down && t.Hit == HTERROR) {
        // A click on a disabled window brings its enabled popup forward.
        SendTo(t.Window, WM_SETCURSOR, reinterpret_cast<WPARAM>(t.Window->Handle), MAKELONG(WORD(int16_t(HTERROR)), WORD(message)));
        // The mouse hook still sees it, as a press outside any enabled window: an open drop-down
        // list watching the mouse there closes, as a menu holding the capture does.
        if (t.Window->Destroyed || RunMouseHook(message - WM_MOUSEMOVE + WM_NCMOUSEMOVE, t, r.Pt)) return;
        TWindow* top = TopLevelOf(t.Window);
        if (top && !top->Destroyed) {
            HWND popup = GetLastActivePopup(top->Handle);
            if (popup != top->Handle) SetActiveWindow(popup);
        }
        return;
    }
    if (t.Hit == HTERROR || t.Hit == HTNOWHERE) return;
    if (asksForHelp) {
        Input().ContextHelp = nullptr;
        HELPINFO info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = GetDlgCtrlID(t.Window->Handle);
        info.hItemHandle = t.Window->Handle;
        info.MousePos = r.Pt;
        SendTo(t.Window, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        return;
    }
    if (down && !Input().Capture) {
        TWindow* top = TopLevelOf(t.Window);
        if (top && top->Handle != Input().Active && IsEnabledWindow(top)) {
            const LRESULT answer =
                SendTo(t.Window, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->Handle), MAKELONG(WORD(int16_t(t.Hit)), WORD(message)));
            if (t.Window->Destroyed) return;
            if ((answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) && !IsDropDown(top))
                ActivateWindow(top, WA_CLICKACTIVE);
            if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return;
            if (t.Window->Destroyed) return;
        }
    }
    if (down) SetCursorFor(t, message);
    if (t.Window->Destroyed) return;
    UINT clientMessage = message;
    if (down && IsDoubleClick(t, message, r)) clientMessage = message + 2;  // ...BUTTONDBLCLK
    if (RunMouseHook(t.Hit == HTCLIENT ? clientMessage : clientMessage - WM_MOUSEMOVE + WM_NCMOUSEMOVE, t, r.Pt)) return;
    out.push_back(MouseMessage(t, clientMessage, r.Pt));
}

// The window that keys and the wheel go to: the focus, else (OrActive) the active window; none
// while that window takes no input (a window left behind a modal form).
TWindow* KeyboardTarget(bool orActive) {
    TWindow* target = FindWindowOf(Input().Focus);
    if (!target && orActive) target = FindWindowOf(Input().Active);
    return TakesInput(target) ? target : nullptr;
}

void CookMouseWheel(const TInputRecord& r, std::vector<MSG>& out) {
    if (ButtonHoldsTheMouse()) return;
    TWindow* target = KeyboardTarget(true);
    if (!target) return;
    MSG m;
    m.hwnd = target->Handle;
    m.message = WM_MOUSEWHEEL;
    m.wParam = MAKELONG(WORD(MouseKeys()), WORD(int16_t(r.Data1)));
    m.lParam = PointParam(r.Pt.x, r.Pt.y);
    TMouseTarget t{target, HTCLIENT};
    if (RunMouseHook(WM_MOUSEWHEEL, t, r.Pt)) return;
    out.push_back(m);
}

// The character a key press brings, as the system's translation makes it; 0 for none.
char16_t ControlCharOf(WORD vk) {
    if (Down(VK_MENU) && !Down(VK_CONTROL)) return 0;
    switch (vk) {
        case VK_BACK: return 8;
        case VK_TAB: return Down(VK_CONTROL) ? 0 : 9;
        case VK_RETURN: return Down(VK_CONTROL) ? 10 : 13;
        case VK_ESCAPE: return 27;
        default: break;
    }
    if (Down(VK_CONTROL) && vk >= 'A' && vk <= 'Z') return char16_t(vk - 'A' + 1);
    return 0;
}

void CookKey(const TInputRecord& r, std::vector<MSG>& out) {
    const WORD vk = WORD(r.Data1);
    const bool down = r.Data2 != 0;
    const bool wasDown = Down(vk);
    SetKey(vk, down);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) SetKey(VK_SHIFT, down || Down(vk == VK_LSHIFT ? VK_RSHIFT : VK_LSHIFT));
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) SetKey(VK_CONTROL, down || Down(vk == VK_LCONTROL ? VK_RCONTROL : VK_LCONTROL));
    if (vk == VK_LMENU || vk == VK_RMENU) SetKey(VK_MENU, down || Down(vk == VK_LMENU ? VK_RMENU : VK_LMENU));
    const bool noFocus = !FindWindowOf(Input().Focus);
    TWindow* target = KeyboardTarget(true);
    if (!target) return;
    if (down && vk == VK_ESCAPE && InContextHelpMode()) {
        EndContextHelpMode(true);
        return;
    }
    const bool alt = Down(VK_MENU);
    const bool sys = (alt && !Down(VK_CONTROL)) || vk == VK_F10 || vk == VK_MENU || noFocus;
    LPARAM lParam = 1;
    if (alt) lParam |= LPARAM(KF_ALTDOWN) << 16;
    if (wasDown) lParam |= LPARAM(KF_REPEAT) << 16;
    if (!down) lParam |= LPARAM(KF_UP | KF_REPEAT) << 16;
    if (HasHooks(WH_KEYBOARD) && CallHooks(WH_KEYBOARD, HC_ACTION, vk, lParam) != 0) return;
    MSG m;
    m.hwnd = target->Handle;
    m.message = sys ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    m.wParam = vk;
    m.lParam = lParam;
    out.push_back(m);
    // The key's character follows it, as the system's translation of key messages makes it.
    if (down && !sys && !noFocus)
        if (char16_t c = ControlCharOf(vk)) {
            m.message = WM_CHAR;
            m.wParam = c;
            m.lParam = lParam;
            out.push_back(m);
        }
}

void CookChar(const TInputRecord& r, std::vector<MSG>& out) {
    TWindow* target = KeyboardTarget(false);
    const bool sys = Down(VK_MENU) && !Down(VK_CONTROL);
    if (!target) return;
    for (char16_t unit : r.Text) {
        MSG m;
        m.hwnd = target->Handle;
        m.message = sys ? WM_SYSCHAR : WM_CHAR;
        m.wParam = unit;
        m.lParam = 1;
        out.push_back(m);
    }
}

void CookIme(const TInputRecord& r, std::vector<MSG>& out) {
    TWindow* target = KeyboardTarget(false);
    if (!target) return;
    SetImeResult(r.Text);
    MSG m;
    m.hwnd = target->Handle;
    m.message = WM_IME_STARTCOMPOSITION;
    out.push_back(m);
    m.message = WM_IME_COMPOSITION;
    m.wParam = r.Text.empty() ? 0 : r.Text[0];
    m.lParam = GCS_RESULTSTR;
    out.push_back(m);
    m.message = WM_IME_ENDCOMPOSITION;
    m.wParam = 0;
    m.lParam = 0;
    out.push_back(m);
}

void CookDrop(const TInputRecord& r, std::vector<MSG>& out) {
    TInputState& s = Input();
    auto pending = s.PendingDrops.find(uintptr_t(r.Data1));
    if (pending == s.PendingDrops.end()) return;
    std::vector<std::u16string> files = std::move(pending->second);
    s.PendingDrops.erase(pending);
    TWindow* w = FindWindowOf(WindowFromPoint(r.Pt));
    while (w && !(w->ExStyle & WS_EX_ACCEPTFILES)) w = w->IsChild() ? w->Parent : nullptr;
    if (!w) return;
    auto drop = std::make_unique<TDropFiles>();
    drop->Files = std::move(files);
    drop->Pt = r.Pt;
    ScreenToClient(w->Handle, &drop->Pt);
    HDROP handle = reinterpret_cast<HDROP>(drop.get());
    s.Drops[handle] = std::move(drop);
    MSG m;
    m.hwnd = w->Handle;
    m.message = WM_DROPFILES;
    m.wParam = reinterpret_cast<WPARAM>(handle);
    out.push_back(m);
}

void Cook(const TInputRecord& r, std::vector<MSG>& out) {
    switch (r.Kind) {
        case ikMouseMove: CookMouseMove(r, out); break;
        case ikMouseButton: CookMouseButton(r, out); break;
        case ikMouseWheel: CookMouseWheel(r, out); break;
        case ikKey: CookKey(r, out); break;
        case ikChar: CookChar(r, out); break;
        case ikIme: CookIme(r, out); break;
        case ikDrop: CookDrop(r, out); break;
        case ikActivationLoss: LoseActivationToAnotherProgram(); break;
        default: break;
    }
}

void Post(UINT kind, WPARAM data1, LPARAM data2, POINT pt, std::u16string text = {}) {
    InstallInputCooker();
    TInputRecord r;
    r.Kind = kind;
    r.Data1 = data1;
    r.Data2 = data2;
    r.Pt = pt;
    r.Text = std::move(text);
    PostInputRecord(std::move(r));
}

TWindow* NextToActivate(TWindow* leaving) {
    if (leaving->Owner && IsShowing(leaving->Owner) && IsEnabledWindow(leaving->Owner) && !leaving->Owner->Minimized &&
        !leaving->Owner->Destroying)
        return leaving->Owner;
    for (TWindow* w : Desktop()->Children) {
        if (w == leaving || IsAncestorOf(leaving, w) || w->Destroying || w->Minimized) continue;
        if (!IsShowing(w) || !IsEnabledWindow(w) || IsDropDown(w) || (w->ExStyle & WS_EX_TOOLWINDOW)) continue;
        return w;
    }
    return nullptr;
}

}  // namespace

HWND ActivateWindow(TWindow* top, WORD how) {
    TInputState& s = Input();
    const HWND previous = s.Active;
    if (top && (top->Handle == s.Active || IsDropDown(top) || top->Destroyed)) return previous;
    TWindow* old = FindWindowOf(s.Active);
    std::shared_ptr<TWindow> holdOld = HoldWindow(old), holdNew = HoldWindow(top);
    // Help was asked of the window that had the activation, not of the one taking it.
    if (s.ContextHelp) EndContextHelpMode(true);
    // A drag in the window losing the activation ends before the other window takes over.
    if (old) EndTrackingLoopsIn(TopLevelOf(old), top);
    if (old) {
        SendTo(old, WM_NCACTIVATE, FALSE, 0);
        SendTo(old, WM_ACTIVATE, MAKELONG(WA_INACTIVE, old->Minimized ? 1 : 0), reinterpret_cast<LPARAM>(top ? top->Handle : nullptr));
    }
    if (!top) {
        s.Active = nullptr;
        if (old) SendTo(old, WM_ACTIVATEAPP, FALSE, 0);
        if (s.Focus) SetFocus(nullptr);
        return previous;
    }
    if (!old) SendTo(top, WM_ACTIVATEAPP, TRUE, 0);
    if (top->Destroyed) return previous;
    s.Active = top->Handle;
    SetWindowPosImpl(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (top->Owner) top->Owner->LastActivePopup = top->Handle;
    SendTo(top, WM_NCACTIVATE, TRUE, 0);
    SendTo(top, WM_ACTIVATE, MAKELONG(how, top->Minimized ? 1 : 0), reinterpret_cast<LPARAM>(previous));
    // The keyboard follows the active window: a focus left in another one goes.
    TWindow* focus = FindWindowOf(s.Focus);
    if (s.Active == top->Handle && focus && TopLevelOf(focus) != top) SetFocus(nullptr);
    return previous;
}

void InstallInputCooker() {
    TInputState& s = Input();
    if (s.CookerInstalled) return;
    s.CookerInstalled = true;
    SetInputCooker(Cook);
}

void ForgetInputWindow(TWindow* w) {
    TInputState& s = Input();
    // A popup's ending may belong to an object that goes with its window.
    ForgetPopup(w->Handle);
    if (s.Focus == w->Handle) s.Focus = nullptr;
    if (s.Capture == w->Handle) s.Capture = nullptr;
    if (s.Active == w->Handle) s.Active = nullptr;
    if (s.Track.Window == w->Handle) {
        StopHoverTimer();
        s.Track = TTracking{};
    }
    if (s.LastDownWindow == w->Handle) s.LastDownWindow = nullptr;
    if (s.ContextHelp == w->Handle) EndContextHelpMode(false);
}

void ActivateAfterHide(TWindow* w) {
    TInputState& s = Input();
    TWindow* active = FindWindowOf(s.Active);
    if (!active || (active != w && !IsAncestorOf(w, active))) return;
    ActivateWindow(NextToActivate(TopLevelOf(w)), WA_ACTIVE);
}

bool InContextHelpMode() { return FindWindowOf(Input().ContextHelp) != nullptr; }

void EnterContextHelpMode(TWindow* window) {
    TWindow* top = window ? TopLevelOf(window) : nullptr;
    if (!top || top->Destroyed) return;
    Input().ContextHelp = top->Handle;
    SetCursor(LoadCursorW(nullptr, IDC_HELP));
}

bool GivesContextHelp(TWindow* window, LRESULT hit) {
    if (!window || !InContextHelpMode()) return false;
    TWindow* top = TopLevelOf(window);
    // The window's own frame and caption (its buttons among them) are no part of what help is for.
    return top && top->Handle == Input().ContextHelp && (window != top || hit == HTCLIENT);
}

void ResetInputState() {
    TInputState& s = Input();
    StopHoverTimer();
    const bool installed = s.CookerInstalled;
    std::unordered_map<HDROP, std::unique_ptr<TDropFiles>> drops = std::move(s.Drops);
    s = TInputState();
    s.CookerInstalled = installed;
}

void TrackMoveSize(TWindow* w, LRESULT hit, std::optional<POINT> pressedAt) {
    // The mouse moves or sizes the window until its button goes up. The loop keeps the keyboard
    // meanwhile, as the system's own does: Enter ends it where the window is, Escape puts the window
    // back, an arrow moves it (or the held edges) by a step, no further than the mouse could, and no
    // key reaches a control.
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    // The point held is where the press was: input read on by a handler before the loop began (one
    // that looked at the queue while the press activated the window) has moved the pointer on
    // already, and taken from there the caption would end that far from the pointer, off the screen.
    const POINT start = pressedAt.value_or(Input().Cursor);
    const RECT startRect = w->Rect;
    const HWND hwnd = w->Handle;
    SetCapture(hwnd);
    SendTo(w, WM_ENTERSIZEMOVE, 0, 0);
    const MINMAXINFO limits = QueryMinMaxInfo(w);
    bool cancelled = false, ended = false, finished = false;
    // What the arrows added to the pointer's way. A key never takes the pointer where the mouse
    // could not go: the point held stays on the screen, so the caption (or the edge) held can be
    // taken again, and arrows pressed against the screen's edge leave nothing owed to come back.
    POINT stepped{0, 0};
    auto heldPoint = [&] {
        const POINT at{Input().Cursor.x + stepped.x, Input().Cursor.y + stepped.y};
        MONITORINFO monitor;
        if (!GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &monitor)) return at;
        const RECT& screen = monitor.rcMonitor;
        const POINT held{std::clamp<int>(at.x, screen.left, std::max(screen.left, screen.right - 1)),
                         std::clamp<int>(at.y, screen.top, std::max(screen.top, screen.bottom - 1))};
        stepped = POINT{held.x - Input().Cursor.x, held.y - Input().Cursor.y};
        return held;
    };
    // Escape puts the window back where the drag began; so does losing the mouse, at that moment.
    auto restore = [&] {
        SetWindowPosImpl(w, nullptr, startRect.left, startRect.top, startRect.right - startRect.left,
                         startRect.bottom - startRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    auto end = [&] {
        ended = true;
        if (!w->Destroyed) SendTo(w, WM_EXITSIZEMOVE, 0, 0);
    };
    auto follow = [&] {
        const POINT held = heldPoint();
        const int dx = held.x - start.x, dy = held.y - start.y;
        RECT r = startRect;
        if (hit == HTCAPTION) {
            OffsetRect(&r, dx, dy);
        } else {
            if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.left += dx;
            if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.right += dx;
            if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top += dy;
            if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.bottom += dy;
            const int width = std::clamp<int>(r.right - r.left, limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x);
            const int height = std::clamp<int>(r.bottom - r.top, limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y);
            if (r.left != startRect.left) r.left = r.right - width;
            else r.right = r.left + width;
            if (r.top != startRect.top) r.top = r.bottom - height;
            else r.bottom = r.top + height;
        }
        SetWindowPosImpl(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // The character a key that ends the loop brings, queued with it, is the loop's as well.
    auto dropCharOf = [](const MSG& key, char16_t c) {
        MSG next;
        if (PeekMessage(&next, key.hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE) && next.wParam == c)
            PeekMessage(&next, key.hwnd, WM_CHAR, WM_CHAR, PM_REMOVE);
    };
    // Where the pointer went before the loop began, the window follows at once.
    if (Input().Cursor.x != start.x || Input().Cursor.y != start.y) follow();
    RunTrackingLoop(
        w, "moving or sizing",
        [&](MSG& m) {
            // The loop keeps every other key as well.
            if (m.message == WM_KEYDOWN) {
                switch (m.wParam) {
                    case VK_ESCAPE:
                        restore();
                        cancelled = true;
                        dropCharOf(m, 27);
                        break;
                    case VK_RETURN:
                        finished = true;
                        dropCharOf(m, u'\r');
                        break;
                    case VK_LEFT: stepped.x -= MoveSizeKeyStep; follow(); break;
                    case VK_RIGHT: stepped.x += MoveSizeKeyStep; follow(); break;
                    case VK_UP: stepped.y -= MoveSizeKeyStep; follow(); break;
                    case VK_DOWN: stepped.y += MoveSizeKeyStep; follow(); break;
                    default: break;
                }
                return true;
            }
            // Every other mouse message is the loop's as well.
            if (m.message == WM_MOUSEMOVE && m.hwnd == hwnd) follow();
            return false;
        },
        [&] { return cancelled || finished || GetCapture() != hwnd || !Down(VK_LBUTTON); },
        [&] {
            if (!w->Destroyed) restore();
            end();
        });
    if (GetCapture() == hwnd) ReleaseCapture();
    if (!ended) end();
}

// ---- Outside input ----

void PostMouseMove(POINT screenPt) { Post(ikMouseMove, 0, 0, screenPt); }

void PostMouseButton(TMouseButton button, bool down, POINT screenPt) {
    Post(ikMouseButton, WPARAM(button), down ? 1 : 0, screenPt);
}

void PostMouseWheel(int delta, POINT screenPt) { Post(ikMouseWheel, WPARAM(intptr_t(delta)), 0, screenPt); }

void PostKey(WORD virtualKey, bool down) {
    Post(ikKey, virtualKey, down ? 1 : 0, Input().Cursor);
}

void PostText(const std::u16string& text) {
    if (!text.empty()) Post(ikChar, 0, 0, Input().Cursor, text);
}

void PostImeResult(const std::u16string& text) { Post(ikIme, 0, 0, Input().Cursor, text); }

void PostFileDrop(POINT screenPt, std::vector<std::string> paths) {
    TInputState& s = Input();
    std::vector<std::u16string> files;
    for (const std::string& p : paths) files.push_back(rtl::Utf8ToUtf16(p));
    const uintptr_t id = s.NextDrop++;
    s.PendingDrops[id] = std::move(files);
    Post(ikDrop, id, 0, screenPt);
}

TDropFiles* FindDrop(HDROP drop) {
    auto it = Input().Drops.find(drop);
    return it == Input().Drops.end() ? nullptr : it->second.get();
}

void FreeDrop(HDROP drop) { Input().Drops.erase(drop); }

void PostActivationLoss() { Post(ikActivationLoss, 0, 0, Input().Cursor); }

void LoseActivationToAnotherProgram() {
    // The mouse goes first, as before a modal form: the window holding the capture hears the cancel
    // (a loop's window ends its loop as a loss, a splitter or a column's edge ends its drag), then
    // the loops and popups left end; then the activation goes.
    if (TWindow* capture = FindWindowOf(GetCapture())) SendTo(capture, WM_CANCELMODE, 0, 0);
    if (GetCapture()) ReleaseCapture();
    EndTrackingLoops();
    if (TWindow* active = FindWindowOf(Input().Active)) {
        std::shared_ptr<TWindow> hold = HoldWindow(active);
        ActivateWindow(nullptr, WA_INACTIVE);
    }
}

}  // namespace velmora::win

using namespace velmora::win;

HWND SetFocus(HWND hwnd) {
    TInputState& s = Input();
    const HWND previous = s.Focus;
    if (!hwnd) {
        if (!previous) return nullptr;
        s.Focus = nullptr;
        if (TWindow* old = FindWindowOf(previous)) SendTo(old, WM_KILLFOCUS, 0, 0);
        return previous;
    }
    TWindow* w = FindWindowOf(hwnd);
    // A window inside a disabled one (behind a modal form) takes no keyboard either.
    if (!TakesInput(w) || w->Minimized) return nullptr;
    if (hwnd == previous) return previous;
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    TWindow* top = TopLevelOf(w);
    // The keyboard stays with the control that owns a drop-down.
    if (IsDropDown(top)) return nullptr;
    if (top->Handle != s.Active) {
        ActivateWindow(top, WA_ACTIVE);
        if (w->Destroyed) return nullptr;
        if (s.Focus == hwnd) return previous;
    }
    const HWND old = s.Focus;
    s.Focus = hwnd;
    if (TWindow* o = FindWindowOf(old)) SendTo(o, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (s.Focus == hwnd && !w->Destroyed) SendTo(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return previous;
}

HWND GetFocus() { return FindWindowOf(Input().Focus) ? Input().Focus : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return nullptr;
    TWindow* top = TopLevelOf(w);
    if (!IsEnabledWindow(top)) return nullptr;
    return ActivateWindow(top, WA_ACTIVE);
}

HWND GetActiveWindow() { return FindWindowOf(Input().Active) ? Input().Active : nullptr; }

BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) || GetActiveWindow() == hwnd ? TRUE : FALSE; }

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hwnd) {
    TInputState& s = Input();
    if (FindWindowOf(hwnd) && s.Capture != hwnd) EndPopupsOutside(hwnd);
    const HWND previous = s.Capture;
    if (!FindWindowOf(hwnd) || previous == hwnd) return previous;
    s.Capture = hwnd;
    // Taken at a press (the press's handler takes it), the mouse is that button's while it is down.
    s.CaptureButton = MouseKeys() & s.LastPressed;
    // Whatever takes the mouse (a menu, a drag) ends context help before its input comes.
    if (s.ContextHelp) EndContextHelpMode(false);
    EndTrackingLoopsOf(previous);
    if (TWindow* old = FindWindowOf(previous)) SendTo(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return previous;
}

BOOL ReleaseCapture() {
    TInputState& s = Input();
    const HWND previous = s.Capture;
    s.Capture = nullptr;
    s.CaptureButton = 0;
    EndTrackingLoopsOf(previous);
    if (TWindow* old = FindWindowOf(previous)) SendTo(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return FindWindowOf(Input().Capture) ? Input().Capture : nullptr; }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
    TTracking& current = Input().Track;
    if (track->dwFlags & TME_QUERY) {
        track->dwFlags = current.Window ? current.Flags : 0;
        track->hwndTrack = current.Window;
        track->dwHoverTime = current.HoverTime;
        return TRUE;
    }
    TWindow* w = FindWindowOf(track->hwndTrack);
    if (!w) return FALSE;
    const DWORD kinds = track->dwFlags & (TME_HOVER | TME_LEAVE);
    if (track->dwFlags & TME_CANCEL) {
        if (current.Window == track->hwndTrack) {
            current.Flags &= ~kinds;
            if (!(current.Flags & TME_HOVER)) StopHoverTimer();
            if (!(current.Flags & (TME_HOVER | TME_LEAVE))) current = TTracking{};
        }
        return TRUE;
    }
    const TMouseTarget t = MouseTargetAt(Input().Cursor);
    const bool nonClient = (track->dwFlags & TME_NONCLIENT) != 0;
    const bool over = t.Window == w && (nonClient ? t.Hit != HTCLIENT : t.Hit == HTCLIENT);
    if (!over) {
        // Not over it now: the leave is reported at once.
        if (track->dwFlags & TME_LEAVE)
            PostMessage(w->Handle, nonClient ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    if (current.Window != w->Handle) {
        StopHoverTimer();
        current = TTracking{};
    }
    current.Window = w->Handle;
    current.Flags = (current.Flags & ~TME_NONCLIENT) | kinds | (track->dwFlags & TME_NONCLIENT);
    current.HoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
    if (kinds & TME_HOVER) StartHover();
    return TRUE;
}

BOOL FlashWindow(HWND hwnd, BOOL invert) { return IsWindow(hwnd); }

SHORT GetKeyState(int virtualKey) {
    const BYTE k = Input().Keys[virtualKey & 0xFF];
    return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) { return SHORT(GetKeyState(virtualKey) & 0x8000); }

BOOL GetKeyboardState(BYTE* keyState) {
    if (!keyState) return FALSE;
    std::memcpy(keyState, Input().Keys, 256);
    return TRUE;
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    *pt = Input().Cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    PostMouseMove(POINT{x, y});
    Input().Cursor = POINT{x, y};
    return TRUE;
}

DWORD GetMessagePos() {
    const POINT pt = Input().Cursor;
    return DWORD(MAKELONG(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))));
}

UINT GetDoubleClickTime() { return Input().DoubleClickTime; }

BOOL SetDoubleClickTime(UINT ms) {
    Input().DoubleClickTime = ms ? ms : 500;
    return TRUE;
}

// ---- Dropped files ----

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return;
    if (accept) w->ExStyle |= WS_EX_ACCEPTFILES;
    else w->ExStyle &= ~WS_EX_ACCEPTFILES;
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
    TDropFiles* d = FindDrop(drop);
    if (!d) return 0;
    if (index == 0xFFFFFFFF) return UINT(d->Files.size());
    if (index >= d->Files.size()) return 0;
    const std::u16string& name = d->Files[index];
    if (!buffer) return UINT(name.size());
    if (size == 0) return 0;
    const UINT n = std::min<UINT>(UINT(name.size()), size - 1);
    std::copy_n(name.begin(), n, buffer);
    buffer[n] = 0;
    return n;
}

BOOL DragQueryPoint(HDROP drop, POINT* pt) {
    TDropFiles* d = FindDrop(drop);
    if (!d || !pt) return FALSE;
    *pt = d->Pt;
    return d->Client ? TRUE : FALSE;
}

void DragFinish(HDROP drop) { FreeDrop(drop); }
