#include "platform/backend/SdlXConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <set>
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
    int (*Flush)(Display*) = nullptr;
    int (*Queued)(Display*, int) = nullptr;
    int Connection = -1;
};
TWatch Watch;

struct TTrap {
    void* X11 = nullptr;  // a reference of our own: the handler stays Xlib's until it is put back
    XErrorHandler (*SetHandler)(XErrorHandler) = nullptr;
    XErrorHandler Previous = nullptr;
    int (*ErrorText)(Display*, int, char*, int) = nullptr;
    int (*DatabaseText)(Display*, const char*, const char*, const char*, char*, int) = nullptr;
    std::function<void(const std::string&)> Report;
    std::set<::Window> Gone;
};
TTrap Trap;

int OnXError(Display* display, XErrorEvent* error) {
    char text[160] = "";
    if (Trap.ErrorText) Trap.ErrorText(display, error->error_code, text, sizeof text);
    std::string message = text[0] ? text : "error " + std::to_string(error->error_code);
    message += " from request " + std::to_string(error->request_code);
    if (error->request_code >= 128) {
        message += "." + std::to_string(error->minor_code);  // an extension's request
    } else if (Trap.DatabaseText) {
        char name[80] = "";
        Trap.DatabaseText(display, "XRequest", std::to_string(error->request_code).c_str(), "", name, sizeof name);
        if (name[0]) message += std::string(" (") + name + ")";
    }
    char resource[40];
    std::snprintf(resource, sizeof resource, ", resource 0x%lx", error->resourceid);
    message += resource;
    if (error->error_code == BadWindow || error->error_code == BadDrawable) Trap.Gone.insert(error->resourceid);
    if (Trap.Report)
        Trap.Report(message);
    else
        std::fprintf(stderr, "X error: %s\n", message.c_str());
    return 0;
}

::Window XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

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
    if (SDL_SetWindowInputFocus(window) == 0) SyncXDisplay(window);
}

void SyncXDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    auto sync = XFunction<int (*)(Display*, Bool)>("XSync");
    if (sync && window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) sync(info.info.x11.display, False);
}

void WatchXConnection(SDL_Window* window, void (*Lost)()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (Watch.Watched || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    auto setHandler = XFunction<TSetIOErrorHandler>("XSetIOErrorHandler");
    if (!setHandler) return;
    Watch.Watched = info.info.x11.display;
    Watch.Lost = Lost;
    Watch.Flush = XFunction<int (*)(Display*)>("XFlush");
    Watch.Queued = XFunction<int (*)(Display*, int)>("XEventsQueued");
    if (auto connection = XFunction<int (*)(Display*)>("XConnectionNumber")) Watch.Connection = connection(Watch.Watched);
    Watch.Previous = setHandler(&OnIOError);
    // A request written after the server closed the connection raises SIGPIPE, which would end the
    // process before Xlib sees the broken connection and calls the handler above.
    struct sigaction pipe {};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
}

void UnwatchXConnection() {
    if (!Watch.Watched) return;
    // The answers to what was asked so far, errors included, come while errors are trapped.
    if (auto sync = XFunction<int (*)(Display*, Bool)>("XSync")) sync(Watch.Watched, False);
    if (auto setHandler = XFunction<TSetIOErrorHandler>("XSetIOErrorHandler")) setHandler(Watch.Previous);
    Watch = {};
}

void TrapXErrors(std::function<void(const std::string& error)> report) {
    Trap.Report = std::move(report);
    if (Trap.X11) return;
    Trap.X11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!Trap.X11) return;  // not on X
    Trap.SetHandler = reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(Trap.X11, "XSetErrorHandler"));
    Trap.ErrorText = reinterpret_cast<int (*)(Display*, int, char*, int)>(dlsym(Trap.X11, "XGetErrorText"));
    Trap.DatabaseText = reinterpret_cast<int (*)(Display*, const char*, const char*, const char*, char*, int)>(
        dlsym(Trap.X11, "XGetErrorDatabaseText"));
    if (Trap.SetHandler) Trap.Previous = Trap.SetHandler(&OnXError);
}

void UntrapXErrors() {
    if (Trap.X11) {
        if (Trap.SetHandler) Trap.SetHandler(Trap.Previous);
        dlclose(Trap.X11);
    }
    Trap = {};
}

bool XWindowGone(SDL_Window* window) {
    const ::Window xwindow = XWindowOf(window);
    return xwindow && Trap.Gone.count(xwindow);
}

void NoteXWindowMade(SDL_Window* window) { Trap.Gone.erase(XWindowOf(window)); }

void DestroyGoneWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    auto putBack = XFunction<int (*)(Display*, XEvent*)>("XPutBackEvent");
    if (putBack && window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
        // SDL counts a window shown until it hears it unmapped, and hiding one it asks the server
        // whether it is mapped (no answer: it reads what it never set) and may then wait for its
        // unmapping, which a gone window never brings. A stand-in waits at the queue's head;
        // unused, it names a window SDL no longer knows and is passed over.
        XEvent unmapped{};
        unmapped.xunmap.type = UnmapNotify;
        unmapped.xunmap.send_event = True;
        unmapped.xunmap.display = info.info.x11.display;
        unmapped.xunmap.event = unmapped.xunmap.window = info.info.x11.window;
        putBack(info.info.x11.display, &unmapped);
    }
    SDL_DestroyWindow(window);
}

bool NoteXEvent(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != DestroyNotify) return false;
    Trap.Gone.insert(x.xdestroywindow.window);
    return true;
}

bool XFocusLeftWindow(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != FocusOut || x.xfocus.mode == NotifyGrab || x.xfocus.mode == NotifyUngrab) return false;
    return x.xfocus.detail != NotifyInferior && x.xfocus.detail != NotifyPointer;
}

TXPointerEvent XPointerEventOf(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return {};
    const XEvent& x = event.syswm.msg->msg.x11.event;
    switch (x.type) {
        case ButtonPress:
        case ButtonRelease:
            // Buttons 4 to 7 turn the wheel: SDL makes no button of them.
            if (x.xbutton.button >= 4 && x.xbutton.button <= 7) return {};
            return {TXPointerEvent::Button, x.xbutton.x_root, x.xbutton.y_root};
        case EnterNotify:
        case LeaveNotify: return {TXPointerEvent::Crossing, x.xcrossing.x_root, x.xcrossing.y_root};
        default: return {};
    }
}

std::optional<long> XSettleQueryOf(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != ClientMessage || x.xclient.format != 32) return std::nullopt;
    // Asked of the server once per display: a ClientMessage is rare, and no atom of that name
    // before the first question means none was asked.
    static Display* asked = nullptr;
    static Atom settle = None;
    if (asked != x.xclient.display) {
        auto intern = XFunction<Atom (*)(Display*, const char*, Bool)>("XInternAtom");
        if (!intern) return std::nullopt;
        asked = x.xclient.display;
        settle = intern(asked, "VELMORA_SETTLE", False);
    }
    if (settle == None || x.xclient.message_type != settle) return std::nullopt;
    return x.xclient.data.l[0];
}

bool WaitForXInput(int timeoutMs) {
    if (!Watch.Watched || !Watch.Flush || !Watch.Queued || Watch.Connection < 0) return false;
    Watch.Flush(Watch.Watched);
    // Events Xlib read already wait in its queue, not on the connection.
    if (Watch.Queued(Watch.Watched, QueuedAlready) > 0) return true;
    pollfd input{Watch.Connection, POLLIN, 0};
    poll(&input, 1, timeoutMs);
    return true;
}

}  // namespace velmora::backend
