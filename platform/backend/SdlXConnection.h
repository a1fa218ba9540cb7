#pragma once
// The X server going away under the SDL presenter. Xlib's own handling reports and calls exit()
// from inside the library, past every destructor. Watched, the connection is instead left marked
// dead (Xlib then returns from every call on it without doing anything) and Lost runs, so the
// presenter can give up and the program close in order.
//
// Kept apart from the presenter: Xlib's header and the platform's names do not mix.
struct SDL_Window;

namespace velmora::backend {

// Watches the X connection of the window's display; nothing for other video drivers, for a
// second window, or with an Xlib that cannot leave a lost connection to its program (before 1.7).
void WatchXConnection(SDL_Window* window, void (*Lost)());
// Puts Xlib's own handling back; before SDL closes the display.
void UnwatchXConnection();

}  // namespace velmora::backend
