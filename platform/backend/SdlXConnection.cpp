#include "platform/backend/SdlXConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <dlfcn.h>
#include <utility>
#include <unistd.h>

namespace velmora::backend {
namespace {

using TIOErrorHandler = int (*)(Display*);
using TSetIOErrorHandler = TIOErrorHandler (*)(TIOErrorHandler);

// Xlib is reached by name: SDL loads it, the platform does not link it.
template <class F>
F XFunction(const char* name) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return nullptr;
    F function = reinterpret_cast<F>(dlsym(x11, name));
    dlclose(x11);  // only our own reference: SDL holds the library while video runs
    return function;
}

struct TWatch {
    Display* Watched = nullptr;
    TIOErrorHandler Previous = nullptr;
    void (*Lost)() = nullptr;
};
TWatch Watch;

int OnIOError(Display* display) {
    if (display == Watch.Watched && Watch.Lost) {
        Watch.Lost();
        std::fflush(nullptr);
        _exit(1);
    }
    return Watch.Previous ? Watch.Previous(display) : 0;
}

}  // namespace

TXFocus XFocusAmong(const std::vector<SDL_Window*>& windows, SDL_Window** holder) {
    if (holder) *holder = nullptr;
    Display* display = nullptr;
    std::vector<std::pair<::Window, SDL_Window*>> ours;
    for (SDL_Window* window : windows) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) continue;
        display = info.info.x11.display;
        ours.emplace_back(info.info.x11.window, window);
    }
    auto getFocus = XFunction<int (*)(Display*, ::Window*, int*)>("XGetInputFocus");
    auto rootOf = XFunction<::Window (*)(Display*)>("XDefaultRootWindow");
    if (!display || !getFocus || !rootOf) return TXFocus::Elsewhere;
    ::Window focus = 0;
    int revert = 0;
    getFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == rootOf(display)) return TXFocus::Nobody;
    for (const auto& [xwindow, window] : ours)
        if (xwindow == focus) {
            if (holder) *holder = window;
            return TXFocus::Ours;
        }
    return TXFocus::Elsewhere;
}

void GiveXFocus(SDL_Window* window) {
    if (SDL_SetWindowInputFocus(window) != 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    auto sync = XFunction<int (*)(Display*, Bool)>("XSync");
    if (sync && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) sync(info.info.x11.display, False);
}

void WatchXConnection(SDL_Window* window, void (*Lost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (Watch.Watched || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    auto setHandler = XFunction<TSetIOErrorHandler>("XSetIOErrorHandler");
    if (!setHandler) return;
    Watch.Watched = info.info.x11.display;
    Watch.Lost = Lost;
    Watch.Previous = setHandler(&OnIOError);
}

void UnwatchXConnection() {
    if (!Watch.Watched) return;
    if (auto setHandler = XFunction<TSetIOErrorHandler>("XSetIOErrorHandler")) setHandler(Watch.Previous);
    Watch = {};
}

}  // namespace velmora::backend
