/*
 * Keeps the process's message hooks in one list and runs them newest first. CallHooks starts only
 * the newest hook of a kind; older ones run when that hook passes the call on through
 * CallNextHookEx. A hook that does not pass it on ends the chain, and its result is the answer.
 */
#include "platform/win/Hooks.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/WinUser.h"

#include <algorithm>
#include <vector>

namespace velmora::win {
namespace {
struct THook {
    HHOOK Handle;
    int Id;
    THookMethod Method;
};

// Oldest first; a chain runs from the back.
std::vector<THook> Hooks;
// Raised before each use, so handles start at 1, are never null and are not reused after
// unhooking.
uintptr_t LastHookHandle = 0;

// The newest hook of idHook older than the entry at `end` (exclusive), run with the arguments.
LRESULT RunFrom(size_t end, int idHook, int code, WPARAM wParam, LPARAM lParam) {
    for (size_t i = end; i-- > 0;) {
        if (Hooks[i].Id != idHook) continue;
        THookMethod method = Hooks[i].Method;  // the hook may unhook itself while it runs
        return method(code, wParam, lParam);
    }
    return 0;
}
}  // namespace

HHOOK SetHook(int idHook, THookMethod method) {
    if (!method) return nullptr;
    HHOOK handle = reinterpret_cast<HHOOK>(++LastHookHandle);
    Hooks.push_back({handle, idHook, std::move(method)});
    return handle;
}

HHOOK SetEscapeFilter(std::function<bool()> OnEscape) {
    // The handle is made before the entry because the hook needs it to pass the call on.
    const HHOOK self = reinterpret_cast<HHOOK>(++LastHookHandle);
    Hooks.push_back({self, WH_GETMESSAGE, [self, OnEscape = std::move(OnEscape)](int code, WPARAM removing, LPARAM param) {
        auto* m = reinterpret_cast<MSG*>(param);
        // Only a message being removed counts, so a peek does not trigger OnEscape. A handled key
        // becomes WM_NULL.
        if (removing == PM_REMOVE && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE && OnEscape()) m->message = WM_NULL;
        return CallNextHookEx(self, code, removing, param);
    }});
    return self;
}

LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam) {
    return RunFrom(Hooks.size(), idHook, code, wParam, lParam);
}

bool HasHooks(int idHook) {
    return std::any_of(Hooks.begin(), Hooks.end(), [&](const THook& h) { return h.Id == idHook; });
}
}  // namespace velmora::win

using namespace velmora::win;

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId) {
    if (!proc || (threadId != 0 && threadId != GetCurrentThreadId())) return nullptr;
    return SetHook(idHook, proc);
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    auto it = std::find_if(Hooks.begin(), Hooks.end(), [&](const THook& h) { return h.Handle == hook; });
    if (it == Hooks.end()) return FALSE;
    Hooks.erase(it);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    auto it = std::find_if(Hooks.begin(), Hooks.end(), [&](const THook& h) { return h.Handle == hook; });
    // A hook that removed itself before passing on is no longer found, so the chain ends here.
    if (it == Hooks.end()) return 0;
    return RunFrom(size_t(it - Hooks.begin()), it->Id, code, wParam, lParam);
}
