// The loops that hold the mouse while a button is down on a scroll bar, a caption button or a
// window's frame. Their input reaches them whoever retrieves it, so a step that pumps messages
// itself (a script line) still feeds the loop; when the queue is empty they ask the tracking step
// for more input instead of waiting on the clock.
#include "platform/win/Clock.h"
#include "platform/win/Hooks.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <utility>

namespace velmora::win {
namespace {

TTrackingStep& Step() {
    static TTrackingStep step;
    return step;
}

}  // namespace

TTrackingStep SetTrackingStep(TTrackingStep step) { return std::exchange(Step(), std::move(step)); }

bool RunTrackingLoop(TWindow* w, const std::string& what, const std::function<bool(MSG&)>& handle,
                     const std::function<bool()>& done) {
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    HHOOK filter = nullptr;
    filter = SetHook(WH_GETMESSAGE, [&](int code, WPARAM removing, LPARAM param) -> LRESULT {
        auto* m = reinterpret_cast<MSG*>(param);
        if (removing == PM_REMOVE && m->message != WM_NULL && m->message != WM_QUIT && !w->Destroyed && handle(*m))
            m->message = WM_NULL;
        return CallNextHookEx(filter, code, removing, param);
    });
    bool more = true;
    MSG msg;
    while (!w->Destroyed && !done()) {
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
    UnhookWindowsHookEx(filter);
    return more && !w->Destroyed;
}

}  // namespace velmora::win
