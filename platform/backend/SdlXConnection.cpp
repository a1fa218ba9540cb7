#include "platform/backend/SdlXConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

namespace velmora::backend {
namespace {

using TIOErrorHandler = int (*)(Display*);
using TIOErrorExitHandler = void (*)(Display*, void*);
using TSetIOErrorHandler = TIOErrorHandler (*)(TIOErrorHandler);
using TSetIOErrorExitHandler = void (*)(Display*, TIOErrorExitHandler, void*);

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

void KeepRunning(Display*, void*) {}

int OnIOError(Display* display) {
    if (display == Watch.Watched && Watch.Lost) Watch.Lost();
    return 0;
}

}  // namespace

void WatchXConnection(SDL_Window* window, void (*Lost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (Watch.Watched || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    auto setHandler = XFunction<TSetIOErrorHandler>("XSetIOErrorHandler");
    auto setExitHandler = XFunction<TSetIOErrorExitHandler>("XSetIOErrorExitHandler");
    if (!setHandler || !setExitHandler) return;
    // Xlib takes a display's exit handler before it calls the error handler, so it is set now.
    Watch.Watched = info.info.x11.display;
    Watch.Lost = Lost;
    setExitHandler(Watch.Watched, &KeepRunning, nullptr);
    Watch.Previous = setHandler(&OnIOError);
}

void UnwatchXConnection() {
    if (!Watch.Watched) return;
    if (auto setHandler = XFunction<TSetIOErrorHandler>("XSetIOErrorHandler")) setHandler(Watch.Previous);
    Watch = {};
}

}  // namespace velmora::backend
