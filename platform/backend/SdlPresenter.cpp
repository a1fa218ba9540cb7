#include "platform/backend/SdlPresenter.h"

#include "platform/backend/SdlXConnection.h"

#include "platform/gdi/ScreenReads.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::backend {
namespace {

WORD VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return WORD('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return WORD('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return WORD(VK_F1 + (key - SDLK_F1));
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_HOME: return VK_HOME;
        case SDLK_END: return VK_END;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_UP: return VK_UP;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        case SDLK_APPLICATION: return VK_APPS;
        default: return 0;
    }
}

SDL_SystemCursor SystemCursorOf(uintptr_t id) {
    switch (id) {
        case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
        case 32514: return SDL_SYSTEM_CURSOR_WAIT;
        case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
        case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
        case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
        case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
        case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
        case 32648: return SDL_SYSTEM_CURSOR_NO;
        case 32649: return SDL_SYSTEM_CURSOR_HAND;
        case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
        default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

TSdlPresenter* Current = nullptr;

// SDL_VIDEODRIVER may name several drivers separated by commas, tried in turn; a list of which
// SDL has none is a mistake to report, not a machine without video.
bool NamesAVideoDriver(std::string& error) {
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!hint || !*hint) return true;
    std::string known;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!driver) continue;
        for (const char *name = hint, *end; *name; name = *end ? end + 1 : end) {
            end = std::strchr(name, ',');
            if (!end) end = name + std::strlen(name);
            if (size_t(end - name) == std::strlen(driver) && SDL_strncasecmp(name, driver, size_t(end - name)) == 0)
                return true;
        }
        known += (known.empty() ? "" : ", ") + std::string(driver);
    }
    error = "SDL_VIDEODRIVER=\"" + std::string(hint) + "\" names no video driver of SDL (it has: " + known + ")";
    return false;
}

// With no display it can open (none named, a server that is not there or that refuses the
// connection), SDL quietly takes its "offscreen" driver: windows there show nothing and would
// wait for a person who can never see them. Only SDL_VIDEODRIVER may ask for such a driver.
bool ShowsNothingUnasked(const char* driver) {
    if (!driver || (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0)) return false;
    const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return !hint || !*hint;
}

std::string NoDisplayReason(const char* driver) {
    const char* display = std::getenv("DISPLAY");
    std::string reason = "no display: ";
    reason += display && *display ? "the X display \"" + std::string(display) + "\" could not be opened"
                                   : std::string("DISPLAY is not set");
    return reason + ", and SDL's \"" + driver + "\" video driver shows nothing";
}

// SDL makes no window wider or higher.
constexpr int LargestWindow = 16384;

// The X screen: the rectangle around SDL's displays, no wider or higher than a window can be.
RECT XScreen() {
    RECT screen{};
    bool found = false;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0 || b.w <= 0 || b.h <= 0) continue;
        const RECT r{b.x, b.y, b.x + b.w, b.y + b.h};
        screen = found ? RECT{std::min(screen.left, r.left), std::min(screen.top, r.top), std::max(screen.right, r.right),
                              std::max(screen.bottom, r.bottom)}
                       : r;
        found = true;
    }
    if (!found) screen = RECT{0, 0, LargestWindow, LargestWindow};
    screen.right = std::min<LONG>(screen.right, screen.left + LargestWindow);
    screen.bottom = std::min<LONG>(screen.bottom, screen.top + LargestWindow);
    return screen;
}

// Where a top-level window shows: the part of it on the X screen. What lies beyond the screen is
// never seen, so no window, however large the window tree makes it, gets a framebuffer larger
// than the screen.
struct TPlace {
    SDL_Rect Shown;  // the SDL window's place
    POINT Offset;    // the top left of that place in the window's picture
};

TPlace PlaceOf(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    const RECT screen = XScreen();
    const RECT shown{std::max(r.left, screen.left), std::max(r.top, screen.top), std::min(r.right, screen.right),
                     std::min(r.bottom, screen.bottom)};
    // Wholly off the screen: a pixel just outside it, a window that can still take the keyboard.
    if (shown.right <= shown.left || shown.bottom <= shown.top)
        return TPlace{SDL_Rect{int(screen.left) - 1, int(screen.top) - 1, 1, 1}, POINT{0, 0}};
    return TPlace{SDL_Rect{int(shown.left), int(shown.top), int(shown.right - shown.left), int(shown.bottom - shown.top)},
                  POINT{shown.left - r.left, shown.top - r.top}};
}

// Puts an SDL window at its place; its size is asked for only when SDL has another.
void PutAt(SDL_Window* window, const SDL_Rect& place) {
    SDL_SetWindowPosition(window, place.x, place.y);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != place.w || h != place.h) SDL_SetWindowSize(window, place.w, place.h);
}

// Whether SDL takes the window to be no larger than the screen (another client may resize the X
// window to any size, or send a ConfigureNotify that says so), and not empty.
bool FitsTheScreen(SDL_Window* window) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const RECT screen = XScreen();
    return w >= 1 && h >= 1 && w <= screen.right - screen.left && h <= screen.bottom - screen.top;
}

}  // namespace

TSdlPresenter::TSdlPresenter() = default;

TSdlPresenter::~TSdlPresenter() {
    if (!FStarted) return;
    win::SetWaitSource(nullptr);
    win::SetWindowSystemObserver({});
    vcl::SetMessageDialogPresenter(nullptr);
    for (auto& [hwnd, window] : FWindows) {
        if (XWindowGone(window))
            DestroyGoneWindow(window);
        else
            SDL_DestroyWindow(window);
    }
    if (FCursor) SDL_FreeCursor(static_cast<SDL_Cursor*>(FCursor));
    gdi::SetScreenDrawingListener(nullptr);
    UnwatchXConnection();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Only now: an error of a request still on its way comes as SDL closes its connections.
    UntrapXErrors();
    // Video brought up SDL's own services too (its D-Bus connections among them); they end only
    // with SDL itself, once nothing else of SDL is in use.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    Current = nullptr;
}

TSdlPresenter::TStart TSdlPresenter::Start(std::string& error) {
    // Plain window framebuffers: by default SDL backs a window surface with a GL renderer, whose
    // software rasterizer would start threads and a JIT for what is a copy of pixels.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    // A click that brings a window the keyboard reaches it too, as the window system has it: SDL
    // would drop a click that comes with the focus.
    SDL_SetHintWithPriority(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1", SDL_HINT_OVERRIDE);
    if (!NamesAVideoDriver(error)) return TStart::Failed;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return TStart::NoVideo;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); ShowsNothingUnasked(driver)) {
        error = NoDisplayReason(driver);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
        return TStart::NoVideo;
    }
    FStarted = true;
    Current = this;
    TrapXErrors([this](const std::string& error) {
        if (FXError)
            FXError(error);
        else
            std::fprintf(stderr, "X error: %s\n", error.c_str());
    });
    // The X events themselves, for a window of ours another client destroys.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    std::vector<win::TMonitorLayout> monitors;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds, usable;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
        monitors.push_back({RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h},
                            RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h}});
    }
    if (!monitors.empty()) win::SetMonitorLayout(monitors);
    win::TWindowSystemObserver observer;
    observer.WindowChanged = [this](HWND hwnd) { WindowChanged(hwnd); };
    observer.WindowPainted = [this](HWND hwnd, RECT) { FDirty.insert(hwnd); };
    observer.CursorChanged = [this](HCURSOR cursor) { ShowCursor(cursor); };
    observer.TextInputChanged = [](bool active, RECT caret) {
        SDL_Rect r{caret.left, caret.top, caret.right - caret.left, caret.bottom - caret.top};
        SDL_SetTextInputRect(&r);
    };
    observer.ClipboardChanged = [] {
        const std::string text = rtl::Utf16ToUtf8(win::ClipboardText());
        SDL_SetClipboardText(text.c_str());
    };
    win::SetWindowSystemObserver(observer);
    gdi::SetScreenDrawingListener([] {
        if (Current) Current->ShowScreenDrawing();
    });
    win::SetWaitSource([this](uint64_t timeout) { PumpEvents(timeout); });
    vcl::SetMessageDialogPresenter(&vcl::FormMessageDialogs());
    SDL_StartTextInput();
    for (HWND hwnd : win::TopLevelWindows()) FChanged.insert(hwnd);
    return TStart::Started;
}

void TSdlPresenter::GiveUp(const std::string& reason) {
    if (!FFailure.empty()) return;
    FFailure = reason;
    PostQuitMessage(1);
}

SDL_Window* TSdlPresenter::SdlWindowOf(HWND hwnd) const {
    auto it = FWindows.find(hwnd);
    return it == FWindows.end() ? nullptr : it->second;
}

HWND TSdlPresenter::WindowOfSdl(unsigned id) const {
    for (const auto& [hwnd, window] : FWindows)
        if (SDL_GetWindowID(window) == id) return hwnd;
    return nullptr;
}

bool TSdlPresenter::ShowsOnScreen(HWND hwnd) const {
    return IsWindow(hwnd) && IsWindowVisible(hwnd) && !IsIconic(hwnd) && !FWithdrawn.count(hwnd);
}

bool TSdlPresenter::LiesAtItsPlace(HWND hwnd) const {
    SDL_Window* window = SdlWindowOf(hwnd);
    if (!window) return true;
    const SDL_Rect place = PlaceOf(hwnd).Shown;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    return x == place.x && y == place.y && w == place.w && h == place.h;
}

void TSdlPresenter::WindowChanged(HWND hwnd) {
    FChanged.insert(hwnd);
    FPutBack.erase(hwnd);
    // A window hidden or gone leaves the screen at once, not when the program next waits: the
    // code after a dialog's close (or a program's end) may run for a while, and a person clicks
    // again on what still shows. Showing, moving and painting wait for the picture.
    SDL_Window* window = SdlWindowOf(hwnd);
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) && !ShowsOnScreen(hwnd)) Sync(hwnd);
}

void TSdlPresenter::Sync(HWND hwnd) {
    SDL_Window* window = SdlWindowOf(hwnd);
    if (window && XWindowGone(window)) {
        // Another client destroyed it: a window still shown gets a new one below.
        DestroyGoneWindow(window);
        FWindows.erase(hwnd);
        FFocusCheck = true;
        window = nullptr;
    }
    const bool shown = ShowsOnScreen(hwnd);
    if (!IsWindow(hwnd)) {
        FWithdrawn.erase(hwnd);
        if (window) {
            const bool wasShown = SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN;
            if (wasShown) FUncovered.push_back(SDL_GetWindowTitle(window));
            SDL_DestroyWindow(window);
            FFocusCheck = true;
            if (wasShown) Uncover(hwnd);
        }
        FWindows.erase(hwnd);
        FDirty.erase(hwnd);
        FNotYetShown.erase(hwnd);
        FPutBack.erase(hwnd);
        return;
    }
    if (!shown) {
        FNotYetShown.erase(hwnd);
        if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) {
            FUncovered.push_back(SDL_GetWindowTitle(window));
            SDL_HideWindow(window);
            FFocusCheck = true;
            Uncover(hwnd);
        }
        return;
    }
    const TPlace place = PlaceOf(hwnd);
    if (!window) {
        std::vector<char16_t> title(size_t(GetWindowTextLengthW(hwnd)) + 1);
        GetWindowTextW(hwnd, title.data(), int(title.size()));
        const std::string caption = rtl::Utf16ToUtf8(title.data());
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN;
        const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
        if (ex & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) flags |= SDL_WINDOW_SKIP_TASKBAR;
        // Menus, lists and hints are no windows of their own to a window manager (on X they are
        // override-redirect): it neither frames nor focuses them.
        if (win::NeverActivates(hwnd)) flags |= SDL_WINDOW_POPUP_MENU;
        window = SDL_CreateWindow(caption.c_str(), place.Shown.x, place.Shown.y, place.Shown.w, place.Shown.h, flags);
        if (!window) {
            const std::string why = SDL_GetError();
            GiveUp("the display refused the window \"" + caption + "\"" + (why.empty() ? "" : ": " + why));
            return;
        }
        WatchXConnection(window, [] {
            const std::string reason = "the X server went away";
            if (Current && Current->FDisplayLost)
                Current->FDisplayLost(reason);
            else
                std::fprintf(stderr, "%s\n", reason.c_str());
        });
        NoteXWindowMade(window);
        FWindows[hwnd] = window;
        FNotYetShown.insert(hwnd);
        FFocusCheck = true;
    } else {
        PutAt(window, place.Shown);
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) {
            SDL_ShowWindow(window);
            FNotYetShown.insert(hwnd);
            FFocusCheck = true;
        }
    }
    FDirty.insert(hwnd);
}

void TSdlPresenter::Uncover(HWND hwnd) {
    // Until the windows below are copied again the X server shows there what it has left (the
    // gone window's picture, or black). Their pictures are whole: they are copied now, after the
    // request that took the window away.
    for (const auto& [other, window] : FWindows)
        if (other != hwnd && ShowsOnScreen(other) && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) Blit(other);
}

namespace {

// Makes sure the X server has handled every request (SDL holds the display connection).
void SyncDisplay() {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using TOpen = void* (*)(const char*);
    using TSync = int (*)(void*, int);
    using TClose = int (*)(void*);
    auto open = reinterpret_cast<TOpen>(dlsym(x11, "XOpenDisplay"));
    auto sync = reinterpret_cast<TSync>(dlsym(x11, "XSync"));
    auto close = reinterpret_cast<TClose>(dlsym(x11, "XCloseDisplay"));
    if (open && sync && close) {
        // A round trip on a connection of our own comes after SDL's requests were flushed.
        if (void* display = open(nullptr)) {
            sync(display, 0);
            close(display);
        }
    }
    dlclose(x11);
}

}  // namespace

void TSdlPresenter::SettleForCapture(bool paintOnly) {
    SDL_WarpMouseGlobal(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    // Parking the pointer is no move of the user's: a capture in the middle of a script leaves
    // the hot items and hints where the script's mouse put them.
    SyncDisplay();
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    SDL_FilterEvents(
        [](void*, SDL_Event* e) {
            return e->type == SDL_WINDOWEVENT &&
                           (e->window.event == SDL_WINDOWEVENT_LEAVE || e->window.event == SDL_WINDOWEVENT_ENTER)
                       ? 0
                       : 1;
        },
        nullptr);
    for (int round = 0; round < 3; ++round) {
        PumpEvents(0);
        if (!paintOnly) Application()->ProcessMessages();
        Present();
        SyncDisplay();
    }
    // The caret shows as the headless screen has it at a capture, whatever time the rounds took.
    win::RestartCaretBlink();
    Present();
    SyncDisplay();
}

void TSdlPresenter::Withdraw(HWND hwnd) {
    if (!FFailure.empty() || !IsWindow(hwnd)) return;
    FWithdrawn.insert(hwnd);
    Sync(hwnd);
    FollowActiveWindow();
    SyncDisplay();
}

void TSdlPresenter::ReportUncovered() {
    if (FUncovered.empty()) return;
    const std::vector<std::string> captions = std::move(FUncovered);
    FUncovered.clear();
    if (!FUncoveredDrawn || !FFailure.empty()) return;
    SyncDisplay();
    for (const std::string& caption : captions) FUncoveredDrawn(caption);
}

void TSdlPresenter::ReportSettled(bool messageWaiting) {
    if (!FSettleAsked || messageWaiting || !FFailure.empty()) return;
    if (!FNotYetShown.empty() || !FDirty.empty() || !FChanged.empty()) return;  // the server's word comes
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;  // handled first, then asked again
    // The pictures copied so far are drawn by the server when the round trip ends.
    SyncDisplay();
    const long number = *std::exchange(FSettleAsked, std::nullopt);
    if (FSettled) FSettled(number);
}

bool TSdlPresenter::PresentUntilDrawn(uint64_t ms) {
    const uint64_t end = SDL_GetTicks64() + ms;
    for (;;) {
        Present();
        SyncDisplay();
        if (FNotYetShown.empty() && FDirty.empty() && FChanged.empty()) return true;
        if (!FFailure.empty() || SDL_GetTicks64() >= end) return false;
        PumpEvents(20);
    }
}

void TSdlPresenter::Present() {
    win::ProcessPaintMessages();
    std::set<HWND> changed = std::move(FChanged);
    FChanged.clear();
    for (HWND hwnd : changed) Sync(hwnd);
    std::set<HWND> dirty = std::move(FDirty);
    FDirty.clear();
    for (HWND hwnd : dirty) Blit(hwnd);
    FollowStacking();
    FollowActiveWindow();
}

void TSdlPresenter::FollowStacking() {
    std::vector<HWND> order;
    for (HWND hwnd : win::TopLevelWindows()) {
        SDL_Window* window = SdlWindowOf(hwnd);
        if (window && ShowsOnScreen(hwnd) && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) && !XWindowGone(window))
            order.push_back(hwnd);
    }
    if (order == FStacked) return;
    // A window the tree brought forward (the main window activated over a window of its own) is
    // raised on X too, and so is each in front of it, back to front; a new one is on top already.
    for (auto it = order.rbegin(); it != order.rend(); ++it) SDL_RaiseWindow(SdlWindowOf(*it));
    FStacked = std::move(order);
}

void TSdlPresenter::FollowActiveWindow() {
    const HWND active = GetActiveWindow();
    if (active != FActive) {
        FActive = active;
        FFocusCheck = true;
    }
    if (!FFocusCheck) return;
    FFocusCheck = false;
    auto shownWindowOf = [this](HWND hwnd) {
        SDL_Window* window = SdlWindowOf(hwnd);
        return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) && !XWindowGone(window) ? window : nullptr;
    };
    // With no active window (it went while a menu of it was open) the front window keeps the
    // keyboard within the program, one that can be active before a menu or a hint.
    SDL_Window* target = shownWindowOf(active);
    for (const bool popups : {false, true})
        for (HWND hwnd : win::TopLevelWindows())
            if (!target && win::NeverActivates(hwnd) == popups) target = shownWindowOf(hwnd);
    if (!target) return;
    std::vector<SDL_Window*> windows;
    for (const auto& [hwnd, window] : FWindows) windows.push_back(window);
    SDL_Window* holder = nullptr;
    // Another program's window keeps the focus a window manager or a person gave it.
    const TXFocus where = XFocusAmong(windows, &holder);
    if (where == TXFocus::Elsewhere || holder == target) return;
    GiveXFocus(target);
}

void TSdlPresenter::Blit(HWND hwnd) {
    SDL_Window* window = SdlWindowOf(hwnd);
    HBITMAP picture = win::WindowSurface(hwnd);
    if (!window || !picture || XWindowGone(window)) return;
    const TPlace place = PlaceOf(hwnd);
    // SDL makes the framebuffer as large as it takes the window to be: one that another client
    // made larger than the screen goes back to its place first.
    if (!FitsTheScreen(window)) {
        PutAt(window, place.Shown);
        if (!FitsTheScreen(window)) return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
        GiveUp(std::string("no framebuffer for a window: ") + SDL_GetError());
        return;
    }
    gdi::TPixelAccess px = gdi::BitmapPixels(picture);
    if (!px) return;
    const int w = std::min(px.Width - place.Offset.x, surface->w), h = std::min(px.Height - place.Offset.y, surface->h);
    if (w <= 0 || h <= 0) return;
    const uint32_t* pixels = px.Row(0);
    std::vector<uint32_t> seen;
    if (gdi::ScreenDrawingShows()) {
        // The window's place on the screen surface, as the headless screen composes it.
        RECT r;
        GetWindowRect(hwnd, &r);
        seen.assign(pixels, pixels + size_t(px.Width) * size_t(px.Height));
        gdi::OverlayScreenDrawing(seen.data(), px.Width, px.Height, px.Width, r.left - GetSystemMetrics(SM_XVIRTUALSCREEN),
                                  r.top - GetSystemMetrics(SM_YVIRTUALSCREEN));
        pixels = seen.data();
    }
    pixels += size_t(place.Offset.y) * size_t(px.Width) + size_t(place.Offset.x);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, px.Width * 4, surface->format->format, surface->pixels,
                      surface->pitch);
    SDL_UpdateWindowSurface(window);
}

void TSdlPresenter::ShowScreenDrawing() {
    for (const auto& [hwnd, window] : FWindows)
        if (IsWindowVisible(hwnd) && !IsIconic(hwnd)) Blit(hwnd);
}

void TSdlPresenter::ShowCursor(HCURSOR cursor) {
    SDL_Cursor* next = nullptr;
    win::TCursorPicture picture;
    if (win::CursorPicture(cursor, picture)) {
        if (SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(picture.Pixels.data(), picture.Width, picture.Height, 32,
                                                                    picture.Width * 4, SDL_PIXELFORMAT_ARGB8888)) {
            next = SDL_CreateColorCursor(image, picture.Hotspot.x, picture.Hotspot.y);
            SDL_FreeSurface(image);
        }
    }
    // A cursor without a picture, or one SDL cannot make, shows as the system's shape.
    if (!next) next = SDL_CreateSystemCursor(SystemCursorOf(win::StandardCursorId(cursor)));
    SDL_SetCursor(next);
    if (FCursor) SDL_FreeCursor(static_cast<SDL_Cursor*>(FCursor));
    FCursor = next;
}

POINT TSdlPresenter::ScreenPoint(unsigned windowId, int x, int y) const {
    HWND hwnd = WindowOfSdl(windowId);
    if (!hwnd) return POINT{x, y};
    const SDL_Rect place = PlaceOf(hwnd).Shown;
    return POINT{place.x + x, place.y + y};
}

POINT TSdlPresenter::PointerPoint(bool button, unsigned windowId, int x, int y) {
    // SDL places a press, a release and the moves it makes of them and of the pointer entering or
    // leaving a window where it last had the pointer, in the window it holds the pointer for. While
    // a button is down it holds the pointer for the window with the keyboard, which behind a modal
    // form is not the one clicked, and its hold may reach the server a click later: that place is
    // then another window's, or cut to that window's edge. The X event SDL handed on before them
    // says where the server had the pointer. A press ends with its button's event; a crossing
    // brings one move.
    const TXPointerEvent x11 = FXPointer;
    if (button || x11.Kind == TXPointerEvent::Crossing) FXPointer = TXPointerEvent{};
    if (x11.Kind == TXPointerEvent::Button || (!button && x11.Kind == TXPointerEvent::Crossing))
        return POINT{x11.RootX, x11.RootY};
    return ScreenPoint(windowId, x, y);
}

void TSdlPresenter::Translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: PostQuitMessage(0); break;
        case SDL_MOUSEMOTION:
            win::PostMouseMove(PointerPoint(false, e.motion.windowID, e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Only the left, right and middle buttons click. The back and forward buttons (X
            // buttons 8 and 9) and any further ones are the window system's X buttons, which no
            // control here acts on: they press nothing and leave a held button's drag be.
            std::optional<win::TMouseButton> button;
            switch (e.button.button) {
                case SDL_BUTTON_LEFT: button = win::TMouseButton::Left; break;
                case SDL_BUTTON_RIGHT: button = win::TMouseButton::Right; break;
                case SDL_BUTTON_MIDDLE: button = win::TMouseButton::Middle; break;
                default: break;
            }
            if (!button) {
                FXPointer = TXPointerEvent{};
                break;
            }
            // A click on a window of ours brings the keyboard back, wherever the click lands.
            if (e.type == SDL_MOUSEBUTTONDOWN) FFocusCheck = true;
            win::PostMouseButton(*button, e.type == SDL_MOUSEBUTTONDOWN,
                                 PointerPoint(true, e.button.windowID, e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            FXPointer = TXPointerEvent{};
            // A sideways turn (X buttons 6 and 7) scrolls nothing here: no wheel message of no turn.
            if (e.wheel.y == 0) break;
            POINT pt;
            GetCursorPos(&pt);
            win::PostMouseWheel(e.wheel.y * WHEEL_DELTA, pt);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (WORD vk = VirtualKeyOf(e.key.keysym.sym)) win::PostKey(vk, e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT: win::PostText(rtl::Utf8ToUtf16(e.text.text)); break;
        case SDL_DROPFILE: {
            POINT pt;
            GetCursorPos(&pt);
            win::PostFileDrop(pt, {e.drop.file});
            SDL_free(e.drop.file);
            break;
        }
        case SDL_CLIPBOARDUPDATE:
            if (SDL_HasClipboardText()) {
                char* text = SDL_GetClipboardText();
                const std::u16string wide = rtl::Utf8ToUtf16(text ? text : "");
                SDL_free(text);
                if (wide != win::ClipboardText()) win::SetClipboardTextFromOutside(wide);
            }
            break;
        case SDL_WINDOWEVENT: {
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                // Out of a window of ours no window reports the pointer's moves: where it is now
                // (another window of ours, or none) tells the control it left.
                int x = 0, y = 0;
                SDL_GetGlobalMouseState(&x, &y);
                win::PostMouseMove(POINT{x, y});
            }
            HWND hwnd = WindowOfSdl(e.window.windowID);
            if (!hwnd) break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            // Another client moved the X window (a window manager, a tool such as xdotool): the
            // window's place is the window system's, where the clicks go, so the X window goes back
            // there; left, the picture would show where no click reaches it. One that moves it to
            // the same place again each time is left its way after a few.
            if (e.window.event == SDL_WINDOWEVENT_MOVED && ShowsOnScreen(hwnd) && !LiesAtItsPlace(hwnd)) {
                TPutBack& putBack = FPutBack[hwnd];
                const POINT to{e.window.data1, e.window.data2};
                putBack.Times = to.x == putBack.To.x && to.y == putBack.To.y ? putBack.Times + 1 : 1;
                putBack.To = to;
                if (putBack.Times <= MostPutBacks) FChanged.insert(hwnd);
            }
            // What was copied before the server showed the window, or at its old size, is lost.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                FDirty.insert(hwnd);
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                FNotYetShown.erase(hwnd);
            break;
        }
        case SDL_SYSWMEVENT:
            FXPointer = XPointerEventOf(e);
            if (const std::optional<long> asked = XSettleQueryOf(e)) FSettleAsked = asked;
            if (NoteXEvent(e))
                for (const auto& [hwnd, window] : FWindows)
                    if (XWindowGone(window)) FChanged.insert(hwnd);
            // Another program took the keyboard: to the program that is a lost activation, which
            // ends every hold of the mouse, in order with the input before and after it. A focus
            // passing between windows of ours, or falling to nobody as a window of ours goes (the
            // last one too: with none left there is nothing to ask about), is none.
            if (XFocusLeftWindow(e)) {
                std::vector<SDL_Window*> windows;
                for (const auto& [hwnd, window] : FWindows) windows.push_back(window);
                if (!windows.empty() && XFocusAmong(windows) == TXFocus::Elsewhere) win::PostActivationLoss();
            }
            break;
        default: break;
    }
}

void TSdlPresenter::PumpEvents(uint64_t timeoutMs) {
    Present();
    // Nothing waits to be handled now: what a window left uncovered shows as it stays.
    ReportUncovered();
    // A wait with a time of 0 comes of a timer due now: the program has not settled.
    if (timeoutMs != 0) ReportSettled(win::MessageWaiting());
    SDL_Event e;
    // Without a time the wait comes back now and then all the same.
    const int wait = timeoutMs == UINT64_MAX ? 100 : int(std::min<uint64_t>(timeoutMs, 1u << 30));
    SDL_PumpEvents();
    // On X the wait is on the display's connection: SDL's own would wake itself by sending an
    // event to its newest window, a hint or menu that may be destroyed before the server gets it.
    if (wait != 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && !WaitForXInput(wait) &&
        SDL_WaitEventTimeout(&e, wait))
        Translate(e);
    while (SDL_PollEvent(&e)) Translate(e);
    // A click on a window of ours while the keyboard went nowhere brings it back before more keys.
    FollowActiveWindow();
}

}  // namespace velmora::backend
