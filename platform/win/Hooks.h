#pragma once
// Hooks: filters the message queue runs before a message reaches its window. The most recently
// installed hook runs first and passes the message on with CallNextHookEx; a WH_GETMESSAGE hook
// may change the message it is given (WM_NULL leaves nothing to dispatch).
//   WH_GETMESSAGE: on GetMessage/PeekMessage, wParam = PM_REMOVE or PM_NOREMOVE, lParam = MSG*.
//   WH_CALLWNDPROC: on SendMessage before the window sees it, wParam = 1, lParam = CWPSTRUCT*.
// The window system runs the hooks of the input it delivers (WH_MOUSE, WH_KEYBOARD) through CallHooks.
#include "platform/win/Messages.h"
#include "platform/win/WinTypes.h"

#include <functional>

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

struct CWPSTRUCT {
    LPARAM lParam = 0;
    WPARAM wParam = 0;
    UINT message = 0;
    HWND hwnd = nullptr;
};

// threadId is 0 or the UI thread's: there is no other.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

namespace velmora::win {
using THookMethod = std::function<LRESULT(int code, WPARAM wParam, LPARAM lParam)>;
// A hook that carries its own context; removed with UnhookWindowsHookEx.
HHOOK SetHook(int idHook, THookMethod method);
// Runs the chain of idHook from its newest hook; 0 when it has none.
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int idHook);
// A WH_GETMESSAGE hook for a mouse drag: Escape pressed anywhere, whatever has the focus, goes to
// OnEscape instead of its window when OnEscape answers true (the drag took it). Removed with
// UnhookWindowsHookEx.
HHOOK SetEscapeFilter(std::function<bool()> OnEscape);

// A popup that holds the input with hooks of its own (a drop-down, a list, a help or hint window)
// ends through end, as on Escape, where the window system's own mouse loops end: when its window or
// its opener's top-level window loses the activation to a third window, when a window outside both
// takes the capture (a menu), and when a modal form opens; and when its opener, or a window it lies
// in, is hidden, moved to another parent or destroyed. Without an opener any change of the
// activation ends it. It is forgotten before end runs; one that closes by itself is forgotten with
// ForgetPopup.
void WatchPopup(HWND popup, HWND opener, std::function<void()> end);
void ForgetPopup(HWND popup);
// A modal form takes all input: every mouse loop and popup ends.
void EndTrackingLoops();
// A window that closes (a form given its modal result) ends the mouse loops inside it, undone as on
// Escape, and the popups opened for it, as hiding it does.
void EndTrackingWithin(HWND window);
}  // namespace velmora::win
