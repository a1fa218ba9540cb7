// The loops that hold the mouse while a button is down on a scroll bar, a caption button or a
// window's frame. Their input reaches them whoever retrieves it, so a step that pumps messages
// itself (a script line) still feeds the loop; when the queue is empty they ask the tracking step
// for more input instead of waiting on the clock.
//
// A loop keeps the whole mouse while it runs, as it keeps the keyboard: the moves and the release
// it follows are its own, and every other button, the wheel and whatever a posted mouse message
// would do go nowhere, so no control acts on them while the button holds a caption button or a bar.
//
// A loop keeps the keyboard while it runs: every key goes to it, and those it has no use for go
// nowhere, so no control acts on a key pressed while the mouse holds a caption button or a bar.
//
// A loop lasts only while its window holds the capture and its top-level window stays active, and
// while its window stays shown, open and whole. The moment a modal form, a menu or another window
// takes either, or its window is hidden, closed, moved to another parent or destroyed, the loop
// ends there and then: its filter goes and its window undoes what the drag did, as Escape would,
// before whatever took the mouse runs a loop of its own (or a closing window keeps its place).
// Left to end when control returns to it, the loop's filter would eat the clicks and the Escape of
// a modal form opened by a timer inside it.
//
// The popups that hold the input with hooks of their own (drop-downs, lists, help and hint windows)
// end on the same paths, so that whatever takes over gets its first key and click however the
// popup hooked them; and with the window they were opened for, when it is hidden, moved to another
// parent or destroyed.
#include "platform/win/Clock.h"
#include "platform/win/Hooks.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace velmora::win {
namespace {

TTrackingStep& Step() {
    static TTrackingStep step;
    return step;
}

// A loop running now, innermost last.
struct TRunningLoop {
    HWND Window = nullptr;
    HHOOK Filter = nullptr;
    const std::function<void()>* Lost = nullptr;
    std::string What;
    bool Ended = false;
};

std::vector<TRunningLoop*>& Running() {
    static std::vector<TRunningLoop*> running;
    return running;
}

// Ends, innermost first, every running loop `which` picks; a loop ended meanwhile is passed over.
template <typename Which>
void EndLoops(Which which) {
    std::vector<TRunningLoop*> running = Running();
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        TRunningLoop* loop = *it;
        // Each ending may run code that ends or finishes other loops: only those still listed count.
        if (std::find(Running().begin(), Running().end(), loop) == Running().end() || loop->Ended || !which(*loop)) continue;
        loop->Ended = true;
        UnhookWindowsHookEx(std::exchange(loop->Filter, nullptr));
        if (*loop->Lost) (*loop->Lost)();
    }
}

// Ends the loops `which` picks; the one among them that holds the capture lets it go first, which
// ends it as a loss of the mouse.
template <typename Which>
void EndLoopsAndTheirCapture(Which which) {
    const HWND capture = GetCapture();
    if (std::any_of(Running().begin(), Running().end(), [&](TRunningLoop* loop) { return loop->Window == capture && which(*loop); }))
        ReleaseCapture();
    EndLoops(which);
}

// A popup open now: the window it shows in, the window it was opened for, and its ending.
struct TOpenPopup {
    HWND Popup = nullptr;
    HWND Opener = nullptr;
    std::function<void()> End;
};

std::vector<TOpenPopup>& OpenPopups() {
    static std::vector<TOpenPopup> popups;
    return popups;
}

TWindow* TopLevelOfHandle(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    return w ? TopLevelOf(w) : nullptr;
}

// Ends every open popup `which` picks. Each is forgotten before its ending runs, which may close
// others or open new ones.
template <typename Which>
void EndPopups(Which which) {
    std::vector<HWND> picked;
    for (const TOpenPopup& p : OpenPopups())
        if (which(p)) picked.push_back(p.Popup);
    for (HWND popup : picked) {
        auto it = std::find_if(OpenPopups().begin(), OpenPopups().end(), [&](const TOpenPopup& p) { return p.Popup == popup; });
        if (it == OpenPopups().end()) continue;
        std::function<void()> end = std::move(it->End);
        OpenPopups().erase(it);
        if (end) end();
    }
}

// Whether a window lies in the popup or in its opener's top-level window; with no opener, in the
// popup alone.
bool Holds(const TOpenPopup& p, TWindow* top) {
    return top && (top == TopLevelOfHandle(p.Popup) || (p.Opener && top == TopLevelOfHandle(p.Opener)));
}

// Whether a window is gone or lies inside it.
bool Within(HWND hwnd, TWindow* gone) {
    TWindow* w = FindWindowOf(hwnd);
    return w && (w == gone || IsAncestorOf(gone, w));
}

bool IsMouseMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_XBUTTONDBLCLK) || (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

bool IsKeyboardMessage(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION) || message == WM_IME_CHAR;
}

}  // namespace

void WatchPopup(HWND popup, HWND opener, std::function<void()> end) {
    ForgetPopup(popup);
    if (popup) OpenPopups().push_back(TOpenPopup{popup, opener, std::move(end)});
}

void ForgetPopup(HWND popup) {
    std::erase_if(OpenPopups(), [&](const TOpenPopup& p) { return p.Popup == popup; });
}

void EndTrackingLoops() {
    EndPopups([](const TOpenPopup&) { return true; });
    EndLoops([](const TRunningLoop&) { return true; });
}

TTrackingStep SetTrackingStep(TTrackingStep step) { return std::exchange(Step(), std::move(step)); }

void EndPopupsOutside(HWND taker) {
    if (!taker || OpenPopups().empty()) return;
    TWindow* top = TopLevelOfHandle(taker);
    EndPopups([&](const TOpenPopup& p) { return !Holds(p, top); });
}

void EndTrackingLoopsOf(HWND lostCapture) {
    if (!lostCapture || Running().empty()) return;
    EndLoops([&](const TRunningLoop& loop) { return loop.Window == lostCapture; });
}

void EndTrackingLoopsIn(TWindow* deactivated, TWindow* activated) {
    if (!deactivated) return;
    // Activation passing between a popup and its opener's window leaves it to the popup.
    if (!OpenPopups().empty())
        EndPopups([&](const TOpenPopup& p) { return (!p.Opener || Holds(p, deactivated)) && !Holds(p, activated); });
    if (Running().empty()) return;
    // The capture goes with the activation.
    EndLoopsAndTheirCapture([&](const TRunningLoop& loop) {
        TWindow* w = FindWindowOf(loop.Window);
        return !w || TopLevelOf(w) == deactivated;
    });
}

void EndTrackingWith(TWindow* gone) {
    if (!gone) return;
    if (!OpenPopups().empty()) EndPopups([&](const TOpenPopup& p) { return p.Opener && Within(p.Opener, gone); });
    if (Running().empty()) return;
    EndLoopsAndTheirCapture([&](const TRunningLoop& loop) { return !FindWindowOf(loop.Window) || Within(loop.Window, gone); });
}

void EndTrackingWithin(HWND window) {
    if (TWindow* w = FindWindowOf(window)) EndTrackingWith(w);
}

std::string MouseLoopHolding() {
    // A loop that was ended (a modal form took the mouse) no longer holds it, though its frame is
    // still on the stack below that form's lines.
    for (auto it = Running().rbegin(); it != Running().rend(); ++it)
        if (!(*it)->Ended && FindWindowOf((*it)->Window)) return (*it)->What;
    return std::string();
}

bool RunTrackingLoop(TWindow* w, const std::string& what, const std::function<bool(MSG&)>& handle,
                     const std::function<bool()>& done, const std::function<void()>& lost) {
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    TRunningLoop self;
    self.Window = w->Handle;
    self.Lost = &lost;
    self.What = what;
    HHOOK filter = nullptr;
    filter = SetHook(WH_GETMESSAGE, [&](int code, WPARAM removing, LPARAM param) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(param);
        if (removing == PM_REMOVE && m->message != WM_NULL && m->message != WM_QUIT && !w->Destroyed && !self.Ended) {
            // A key or a mouse message the loop has no use for is still the loop's.
            const bool own = IsKeyboardMessage(m->message) || IsMouseMessage(m->message);
            if (handle(*m) || own) m->message = WM_NULL;
        }
        return CallNextHookEx(filter, code, removing, param);
    });
    self.Filter = filter;
    Running().push_back(&self);
    // The capture may have gone before the loop began (a press handler that opened a form).
    const bool holding = GetCapture() == w->Handle;
    bool more = true;
    MSG msg;
    while (holding && !self.Ended && !w->Destroyed && !done()) {
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));
                more = false;
                break;
            }
            if (msg.message != WM_NULL) DispatchMessage(&msg);
            continue;
        }
        if (Step()) {
            if (!Step()(what)) {
                more = false;
                break;
            }
        } else if (Clock().IsVirtual() || !WaitMessage()) {
            // Nobody drives a loop on the virtual clock: waiting would only turn the clock.
            more = false;
            break;
        }
    }
    Running().erase(std::find(Running().begin(), Running().end(), &self));
    if (self.Filter) UnhookWindowsHookEx(self.Filter);
    // A loop that never held the capture has lost it all the same.
    if (!holding && !self.Ended && !w->Destroyed && lost) lost();
    return more && !self.Ended && !w->Destroyed;
}

}  // namespace velmora::win
