#pragma once
// The X server going away under the SDL presenter. Xlib's own handling prints its message and calls
// exit(), which runs static destructors that may still reach into SDL. Nothing can close in order
// either: once the connection is dead Xlib spins in calls that wait for an answer, and SDL goes on
// with what Xlib left undefined. Watched, Lost reports in the program's own words and the process
// ends at once with exit code 1.
//
// Kept apart from the presenter: Xlib's header and the platform's names do not mix.
struct SDL_Window;

namespace velmora::backend {

// Watches the X connection of the window's display; nothing for other video drivers, for a
// second window.
// Lost must not reach into SDL or Xlib.
void WatchXConnection(SDL_Window* window, void (*Lost)());
// Puts Xlib's own handling back; before SDL closes the display.
void UnwatchXConnection();

}  // namespace velmora::backend
