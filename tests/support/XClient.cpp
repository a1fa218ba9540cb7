/*
 * Loads Xlib at run time and uses a connection of its own to look at the display's top-level
 * windows and pixels and to act on them. TXClient's calls go through one table of function
 * pointers, filled when the client is made; the display is opened only if the whole table was
 * found, so Ready() answers for the library, its functions and the connection at once. Methods
 * that change something end with a sync, which sends the buffered requests and waits until the
 * server has handled them. The focus window is the one piece of state kept between calls.
 */
#include "tests/support/XClient.h"

#include <dlfcn.h>

#include <algorithm>
#include <type_traits>

// Xlib's types and macros only: its functions are looked up when used, as SDL loads the library.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace velmora::test {
namespace {

// An error on the test's own connection (a window gone before the test looked at it) is no fault:
// Xlib's own handling would end the test program.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Moves the channel's bits down to bit 0, the shift being the place of the mask's lowest set bit.
// Pixel 0x00FF8040 with mask 0xFF00 gives shift 8 and 0x8000 >> 8 = 0x80.
int ChannelOf(unsigned long pixel, unsigned long mask) {
    // A zero mask has no set bit at which the loop below could stop.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return int(((pixel & mask) >> shift) & 0xFF);
}

}  // namespace

// The decltypes take the signatures from Xlib's headers without calling the functions, so nothing
// here has to be linked against libX11.
struct TXClient::TX {
    void* Lib = nullptr;
    Display* Dpy = nullptr;
    XErrorHandler Previous = nullptr;
    decltype(&XCloseDisplay) CloseDisplay = nullptr;
    decltype(&XSync) Sync = nullptr;
    decltype(&XDefaultRootWindow) Root = nullptr;
    decltype(&XQueryTree) QueryTree = nullptr;
    decltype(&XGetWindowAttributes) Attributes = nullptr;
    decltype(&XFetchName) FetchName = nullptr;
    decltype(&XFree) Free = nullptr;
    decltype(&XGetImage) GetImage = nullptr;
    decltype(&XDestroyWindow) Destroy = nullptr;
    decltype(&XResizeWindow) Resize = nullptr;
    decltype(&XMoveWindow) Move = nullptr;
    decltype(&XSendEvent) SendEvent = nullptr;
    decltype(&XInternAtom) InternAtom = nullptr;
    decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&XCreateSimpleWindow) CreateWindow = nullptr;
    decltype(&XMapRaised) MapRaised = nullptr;
    decltype(&XSetInputFocus) SetInputFocus = nullptr;
    decltype(&XGetInputFocus) GetInputFocus = nullptr;

    TX() {
        Lib = dlopen("libX11.so.6", RTLD_NOW);
        if (!Lib) return;
        // Stores the symbol under the pointer's own type and says whether it was found, so the
        // chain below stops at the first name that is absent.
        auto look = [this](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(Lib, name));
            return function != nullptr;
        };
        decltype(&XOpenDisplay) open = nullptr;
        const bool found = look(open, "XOpenDisplay") && look(CloseDisplay, "XCloseDisplay") && look(Sync, "XSync") &&
                           look(Root, "XDefaultRootWindow") && look(QueryTree, "XQueryTree") &&
                           look(Attributes, "XGetWindowAttributes") && look(FetchName, "XFetchName") &&
                           look(Free, "XFree") && look(GetImage, "XGetImage") && look(Destroy, "XDestroyWindow") &&
                           look(Resize, "XResizeWindow") && look(Move, "XMoveWindow") && look(SendEvent, "XSendEvent") &&
                           look(InternAtom, "XInternAtom") && look(SetErrorHandler, "XSetErrorHandler") &&
                           look(CreateWindow, "XCreateSimpleWindow") && look(MapRaised, "XMapRaised") &&
                           look(SetInputFocus, "XSetInputFocus") && look(GetInputFocus, "XGetInputFocus");
        // A null name makes XOpenDisplay use DISPLAY. On either failure Dpy stays null and the
        // error handler is left untouched.
        if (!found || !(Dpy = open(nullptr))) return;
        // Xlib has one error handler for the whole process, not one per connection, so the old one
        // is kept to be put back.
        Previous = SetErrorHandler(&IgnoreXError);
    }
    ~TX() {
        if (Dpy) {
            // Closing still syncs with the server and may bring late errors, so IgnoreXError stays
            // in place until it is done. The library is unloaded last, as both calls run code in
            // it.
            CloseDisplay(Dpy);
            SetErrorHandler(Previous);
        }
        if (Lib) dlclose(Lib);
    }
};

TXClient::TXClient() : FX(std::make_unique<TX>()) {}

// Runs before FX is destroyed, so the connection is still there for the request.
TXClient::~TXClient() { GiveUpFocus(); }

bool TXClient::Ready() const { return FX->Dpy != nullptr; }

std::vector<TXWindow> TXClient::Windows() {
    std::vector<TXWindow> windows;
    if (!Ready()) return windows;
    ::Window root = FX->Root(FX->Dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    // The list is a snapshot: a window in it may be gone by the time its attributes are asked for
    // below.
    if (!FX->QueryTree(FX->Dpy, root, &root, &parent, &children, &count)) return windows;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!FX->Attributes(FX->Dpy, children[i], &a)) continue;  // gone meanwhile
        TXWindow w;
        w.Id = children[i];
        char* name = nullptr;
        if (FX->FetchName(FX->Dpy, children[i], &name) && name) {
            w.Name = name;
            FX->Free(name);
        }
        // The position is relative to the parent, here the root, so it is already a screen
        // position. Right and bottom lie just outside: x 10 and width 200 give 10 to 210.
        w.Bounds = RECT{a.x, a.y, a.x + a.width, a.y + a.height};
        w.Viewable = a.map_state == IsViewable;
        w.Popup = a.override_redirect;
        windows.push_back(w);
    }
    if (children) FX->Free(children);
    return windows;
}

std::vector<COLORREF> TXClient::Pixels(RECT r) {
    std::vector<COLORREF> pixels;
    if (!Ready()) return pixels;
    XWindowAttributes screen{};
    FX->Attributes(FX->Dpy, FX->Root(FX->Dpy), &screen);
    // The server refuses an image that reaches beyond the root window, so the rectangle is cut
    // first: on a screen 800 wide, -20 to 900 becomes 0 to 800.
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, screen.width);
    r.bottom = std::min<LONG>(r.bottom, screen.height);
    // A rectangle wholly off the screen is now empty or reversed, and a negative size would turn
    // huge in the unsigned casts below.
    if (r.right <= r.left || r.bottom <= r.top) return pixels;
    XImage* image = FX->GetImage(FX->Dpy, FX->Root(FX->Dpy), r.left, r.top, unsigned(r.right - r.left),
                                 unsigned(r.bottom - r.top), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x) {
            // XGetPixel and XDestroyImage are macros that call through pointers in the image
            // itself, so the table has no entry for them.
            const unsigned long p = XGetPixel(image, x, y);
            pixels.push_back(RGB(ChannelOf(p, image->red_mask), ChannelOf(p, image->green_mask),
                                 ChannelOf(p, image->blue_mask)));
        }
    XDestroyImage(image);
    return pixels;
}

void TXClient::Destroy(unsigned long window) {
    if (!Ready()) return;
    FX->Destroy(FX->Dpy, window);
    FX->Sync(FX->Dpy, False);
}

void TXClient::Resize(unsigned long window, unsigned width, unsigned height) {
    if (!Ready()) return;
    FX->Resize(FX->Dpy, window, width, height);
    FX->Sync(FX->Dpy, False);
}

void TXClient::Move(unsigned long window, int x, int y) {
    if (!Ready()) return;
    FX->Move(FX->Dpy, window, x, y);
    FX->Sync(FX->Dpy, False);
}

void TXClient::SendConfigureNotify(unsigned long window, RECT r) {
    if (!Ready()) return;
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = r.left;
    event.xconfigure.y = r.top;
    event.xconfigure.width = r.right - r.left;
    event.xconfigure.height = r.bottom - r.top;
    // Goes to the clients that selected StructureNotifyMask on this window, as a real
    // ConfigureNotify would.
    FX->SendEvent(FX->Dpy, window, False, StructureNotifyMask, &event);
    FX->Sync(FX->Dpy, False);
}

void TXClient::SendClientMessage(unsigned long window, const char* type, long first, long second) {
    if (!Ready()) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // False creates the atom if no client has named it yet, so the lookup does not depend on the
    // other program having started first.
    event.xclient.message_type = FX->InternAtom(FX->Dpy, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = second;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever that client selected.
    FX->SendEvent(FX->Dpy, window, False, NoEventMask, &event);
    FX->Sync(FX->Dpy, False);
}

void TXClient::SendDeleteWindow(unsigned long window) {
    // Needed besides the check in SendClientMessage, because the atom is looked up on the
    // connection before that call is entered.
    if (!Ready()) return;
    SendClientMessage(window, "WM_PROTOCOLS", long(FX->InternAtom(FX->Dpy, "WM_DELETE_WINDOW", False)), CurrentTime);
}

void TXClient::SendSettleQuery(unsigned long window, long number) { SendClientMessage(window, "VELMORA_SETTLE", number, 0); }

bool TXClient::TakeFocus() {
    if (!Ready()) return false;
    // Made once and reused by later calls until GiveUpFocus() destroys it. On an 800 by 600 screen
    // it sits at 792, 592.
    if (!FFocusWindow) {
        XWindowAttributes screen{};
        FX->Attributes(FX->Dpy, FX->Root(FX->Dpy), &screen);
        constexpr unsigned Side = 8;
        FFocusWindow = FX->CreateWindow(FX->Dpy, FX->Root(FX->Dpy), screen.width - int(Side), screen.height - int(Side), Side,
                                        Side, 0, 0, 0);
        FX->MapRaised(FX->Dpy, FFocusWindow);
        FX->Sync(FX->Dpy, False);
    }
    // Only a viewable window can take the focus, hence the mapping first. RevertToParent lets the
    // focus fall to the root when this window is destroyed.
    FX->SetInputFocus(FX->Dpy, FFocusWindow, RevertToParent, CurrentTime);
    FX->Sync(FX->Dpy, False);
    ::Window focus = 0;
    int revert = 0;
    // A refused focus request would go unnoticed, since errors are ignored, so the server is asked
    // who really holds the focus.
    FX->GetInputFocus(FX->Dpy, &focus, &revert);
    return focus == FFocusWindow;
}

void TXClient::GiveUpFocus() {
    if (!Ready() || !FFocusWindow) return;
    FX->Destroy(FX->Dpy, FFocusWindow);
    FX->Sync(FX->Dpy, False);
    // Makes a second call, such as the destructor's, do nothing, and lets TakeFocus() create a new
    // window.
    FFocusWindow = 0;
}

}  // namespace velmora::test
