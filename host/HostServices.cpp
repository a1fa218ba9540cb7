/*
 * Keeps the status text and progress that clients report, and calls panels back at timed
 * intervals. SendStatus changes the stored state first and then tells its listener.
 * RegisterCallback gives out a cookie that is both the map key and the timer id, so a WM_TIMER
 * message leads Fire straight to its registration. A paused registration keeps its timer, and Fire
 * drops the ticks. The timer window has to exist before the first registration and until the last
 * timer is killed.
 */
#include "host/HostServices.h"

#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "platform/win/MessageQueue.h"

#include <string>

namespace {
HRESULT NotImplemented(const char* method) {
    HostLog().Write(std::string("ui ") + method + " (not implemented)");
    return E_NOTIMPL;
}
}  // namespace

// --- User-interface service ----------------------------------------------------------------

HRESULT THostUserInterfaceService::ShortcutHandled() {
    HostLog().Write("ui ShortcutHandled");
    return S_OK;
}

// S_OK says only that the question was answered. Whether the shortcut was taken is in Handled,
// which comes from the settings and does not depend on the keys.
HRESULT THostUserInterfaceService::HandleShortcut(int32_t Key, int32_t Alt, int32_t Shift, int32_t Ctrl,
                                                  int32_t* Handled) {
    if (!Handled) return E_POINTER;
    *Handled = 0;
    *Handled = HostSettings().ShortcutAnswer;
    HostLog().Write("ui HandleShortcut key=" + std::to_string(Key) + " alt=" + std::to_string(Alt) +
                    " shift=" + std::to_string(Shift) + " ctrl=" + std::to_string(Ctrl) + " -> " +
                    std::to_string(*Handled));
    return S_OK;
}

HRESULT THostUserInterfaceService::UIReserved04() { return NotImplemented("UIReserved04"); }
HRESULT THostUserInterfaceService::UIReserved06() { return NotImplemented("UIReserved06"); }
HRESULT THostUserInterfaceService::UIReserved07() { return NotImplemented("UIReserved07"); }
HRESULT THostUserInterfaceService::UIReserved08() { return NotImplemented("UIReserved08"); }
HRESULT THostUserInterfaceService::UIReserved09() { return NotImplemented("UIReserved09"); }
HRESULT THostUserInterfaceService::UIReserved10() { return NotImplemented("UIReserved10"); }
HRESULT THostUserInterfaceService::UIReserved11() { return NotImplemented("UIReserved11"); }

HRESULT THostUserInterfaceService::SendStatus(int32_t Code, BSTR Text) {
    const std::string text = WideString::FromBSTR(Text).ToUtf8();
    HostLog().Write("status " + std::to_string(Code) + " " + Quoted(text));
    switch (Code) {
        case 2:
            FStatusText = text;
            break;
        // The text stays as it is and a copy is stacked, so temporary statuses can nest. From
        // "Ready", -3 stacks "Ready", code 2 shows "Loading", and -4 brings "Ready" back.
        case -3:
            FTemporaryStatus.push_back(FStatusText);
            break;
        // A -4 without a matching -3 finds the stack empty and leaves the text alone.
        case -4:
            if (!FTemporaryStatus.empty()) {
                FStatusText = FTemporaryStatus.back();
                FTemporaryStatus.pop_back();
            }
            break;
        case -5:
            FProgressShown = true;
            FProgressCaption = text;
            FProgressPercent = 0;
            break;
        // Adds one percent per call and stops at 100: -5, three of these and then -6 log an end at
        // 3%.
        case -7:
            if (FProgressShown && FProgressPercent < 100) ++FProgressPercent;
            break;
        case -6:
            if (FProgressShown) HostLog().Write("progress " + Quoted(FProgressCaption) + " ended at " +
                                                std::to_string(FProgressPercent) + "%");
            FProgressShown = false;
            break;
        default:
            break;
    }
    // Runs for unknown codes too, and after the state is set, so the listener reads the new
    // values.
    if (OnStatusChanged) OnStatusChanged(*this);
    return S_OK;
}

// --- Callback service ----------------------------------------------------------------------

THostCallbackService::THostCallbackService() {
    // The lambda holds this, so the window must not outlive the object.
    FTimerTarget = velmora::win::AllocateHWnd([this](HWND, UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_TIMER) Fire(DWORD(wParam));
        return 0;
    });
}

THostCallbackService::~THostCallbackService() {
    // Timers go first, because killing them needs the window.
    Clear();
    velmora::win::DeallocateHWnd(FTimerTarget);
}

// FLastCookie is not reset, so a cookie from before the call does not match the next
// registrations.
void THostCallbackService::Clear() {
    for (const auto& [cookie, registration] : FCallbacks) KillTimer(FTimerTarget, cookie);
    FCallbacks.clear();
}

HRESULT THostCallbackService::RegisterCallback(IServerPanelCallback* Callback, int32_t Interval, int32_t State,
                                               DWORD* Cookie) {
    if (!Cookie) return E_POINTER;
    *Cookie = 0;
    if (!Callback || Interval <= 0) return E_INVALIDARG;
    // Counts up before use, so the first cookie is 1 and differs from the 0 that a failed call
    // leaves.
    const DWORD cookie = ++FLastCookie;
    FCallbacks[cookie] = TRegistration{ComPtr<IServerPanelCallback>(Callback), Interval, State != 0};
    SetTimer(FTimerTarget, cookie, UINT(Interval), nullptr);
    *Cookie = cookie;
    HostLog().Write("callback register cookie=" + std::to_string(cookie) + " interval=" + std::to_string(Interval) +
                    " state=" + std::to_string(State));
    return S_OK;
}

HRESULT THostCallbackService::UnregisterCallback(DWORD Cookie) {
    HostLog().Write("callback unregister cookie=" + std::to_string(Cookie));
    if (!FCallbacks.erase(Cookie)) return E_INVALIDARG;
    KillTimer(FTimerTarget, Cookie);
    return S_OK;
}

HRESULT THostCallbackService::GetCallbackState(DWORD Cookie, int32_t* Running) {
    if (!Running) return E_POINTER;
    *Running = 0;
    auto it = FCallbacks.find(Cookie);
    if (it == FCallbacks.end()) return E_INVALIDARG;
    *Running = it->second.Running ? 1 : 0;
    return S_OK;
}

HRESULT THostCallbackService::SetCallbackState(DWORD Cookie, int32_t State) {
    HostLog().Write("callback state cookie=" + std::to_string(Cookie) + " state=" + std::to_string(State));
    auto it = FCallbacks.find(Cookie);
    if (it == FCallbacks.end()) return E_INVALIDARG;
    // Only the flag changes. The timer runs on, so after a resume the next callback comes with the
    // next tick, which may be sooner than a full interval.
    it->second.Running = State != 0;
    return S_OK;
}

void THostCallbackService::Fire(DWORD cookie) {
    auto it = FCallbacks.find(cookie);
    if (it == FCallbacks.end() || !it->second.Running) return;
    ComPtr<IServerPanelCallback> callback = it->second.Callback;  // the callback may unregister itself
    HostLog().Write("callback fire cookie=" + std::to_string(cookie));
    // The call may erase the map entry and leave the iterator invalid, so nothing after it reads
    // the iterator.
    HRESULT result = callback->Callback(cookie);
    if (FAILED(result)) HostLog().Write("callback cookie=" + std::to_string(cookie) + " -> " + HexResult(result));
}
