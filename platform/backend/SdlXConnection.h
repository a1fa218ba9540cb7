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
// Kept apart from the presenter: Xlib's header and the platform's names do not mix.
#include <vector>

struct SDL_Window;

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

// Watches the X connection of the window's display; nothing for other video drivers, for a
// second window.
// Lost must not reach into SDL or Xlib.
void WatchXConnection(SDL_Window* window, void (*Lost)());
// Puts Xlib's own handling back; before SDL closes the display.
void UnwatchXConnection();

}  // namespace velmora::backend
