#pragma once
// The X connection under the SDL presenter: where the keyboard focus is among its windows, and the
// server going away.
//
// When the X server goes away under the presenter, Xlib's own handling prints its message and calls
// exit(), which runs static destructors that may still reach into SDL. Nothing can close in order
// either: once the connection is dead Xlib spins in calls that wait for an answer, and SDL goes on
// with what Xlib left undefined. Watched, Lost reports in the program's own words and the process
// ends at once with exit code 1.
//
// A request that fails at the server (it names a window another client destroyed, say) is a
// protocol error: Xlib's own handling prints it and ends the process, and the process's exit then
// runs into what SDL left half done. Trapped, each error is reported and the program goes on.
//
// Kept apart from the presenter: Xlib's header and the platform's names do not mix.
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace velmora::backend {

// Where the X keyboard focus is, seen from a program's windows. Without a window manager SDL puts
// it on each window it shows, and when that window goes it falls to nobody: the keyboard then
// reaches no window at all.
enum class TXFocus {
    Ours,       // one of the windows asked about
    Nobody,     // no window, or the screen itself (keys then go nowhere, or under the pointer)
    Elsewhere,  // another program's window; also any display that is not X, where nothing is mended
};
// The focus as the server has it after every request sent before, for Windows on one display
// (nil ones are passed over); Holder, when given, is set to the window that has it (nil unless Ours).
TXFocus XFocusAmong(const std::vector<SDL_Window*>& windows, SDL_Window** holder = nullptr);
// Gives Window the X keyboard focus and waits until the server has it there: keys that come after
// reach that window.
void GiveXFocus(SDL_Window* window);
// Sends what SDL asked of the window's display and waits until the server handled it: the events
// it sent for those requests are then in the connection's queue.
void SyncXDisplay(SDL_Window* window);

// Watches the X connection of the window's display; nothing for other video drivers, for a
// second window. A process left to SIGPIPE's default then ignores it, so that a write to a dead
// connection reaches Lost instead of ending the process.
// Lost must not reach into SDL or Xlib.
void WatchXConnection(SDL_Window* window, void (*Lost)());
// Puts Xlib's own handling back; before SDL closes the display.
void UnwatchXConnection();

// Reports every X protocol error of the process's connections ("BadWindow (invalid Window
// parameter) from request 25 (X_SendEvent), resource 0x60001f") instead of ending the process.
// Report runs inside Xlib: it must not reach into SDL or Xlib. Trapped from SDL's start until
// after SDL closed its connections (the errors of requests still on their way come then).
void TrapXErrors(std::function<void(const std::string& error)> report);
void UntrapXErrors();
// Whether the X window under Window is gone: the server said it was destroyed (its DestroyNotify,
// seen through NoteXEvent, or an error naming it). SDL must then never be asked to show or hide
// it: it would ask the server whether the window is mapped and, with no answer, may wait for ever
// for a mapping or unmapping that never comes.
bool XWindowGone(SDL_Window* window);
// A window just made: an X window of its number that went before is no concern of it (the server
// gives numbers out again once a client has used up its range).
void NoteXWindowMade(SDL_Window* window);
// Destroys the SDL window of an X window that is gone, wherever SDL thinks it is: shown or not.
void DestroyGoneWindow(SDL_Window* window);
// Takes note of an X event SDL hands on (SDL_SYSWMEVENT, when enabled); true when it says a
// window was destroyed.
bool NoteXEvent(const SDL_Event& event);
// Whether an X event SDL hands on says a window lost the keyboard focus to another window (not to
// a window inside it, nor for a grab that takes the keys for a while).
bool XFocusLeftWindow(const SDL_Event& event);
// Where on the screen the server had the pointer at an X event SDL hands on: a button pressed or
// let go, or the pointer entering or leaving a window. None for any other event, or off X.
struct TXPointerEvent {
    enum TKind { None, Button, Crossing } Kind = None;
    int RootX = 0, RootY = 0;
};
TXPointerEvent XPointerEventOf(const SDL_Event& event);
// The number a reader of the screen (a test, a person's tool) asks with whether the program has
// settled: a ClientMessage of type "VELMORA_SETTLE" sent to one of its windows, the number its first
// datum. None for any other event. The program answers once it has handled every input the server
// sent before it (see TSdlPresenter::OnSettled).
std::optional<long> XSettleQueryOf(const SDL_Event& event);
// Waits up to TimeoutMs for the watched display's connection to bring something (or a signal to
// come); false, at once, when no display is watched. Unlike SDL's own wait, it sends nothing: SDL
// 2.26 wakes itself with an event sent to its newest window, which the program may destroy while
// the request is still on its way.
bool WaitForXInput(int timeoutMs);

}  // namespace velmora::backend
