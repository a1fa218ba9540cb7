#pragma once
// Another client of the test's X server (the display DISPLAY names): it looks at the screen's
// top-level windows and their pixels, and does to a program's windows what other programs may do
// to them: destroy them, resize them, send them forged events, ask them to close as a window
// manager does. Xlib is loaded when used; Ready() is false where it cannot be had.
#include "platform/win/WinUser.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

// A top-level window on the X screen.
struct TXWindow {
    unsigned long Id = 0;
    std::string Name;  // its title; menus have none
    RECT Bounds{};     // on the screen
    bool Viewable = false;
    bool Popup = false;  // override-redirect: a menu, a drop-down list, a hint
};

class TXClient {
public:
    TXClient();
    ~TXClient();
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    bool Ready() const;
    // The top-level windows, bottom to top; mapped or not.
    std::vector<TXWindow> Windows();
    // The screen's pixels in R (cut to the screen), row by row, as the server has them now (0x00BBGGRR).
    std::vector<COLORREF> Pixels(RECT r);
    // Each call below has been handled by the server when it returns. A window gone meanwhile is
    // no error.
    void Destroy(unsigned long window);
    // Resizes the window as a program may (no window manager stands between).
    void Resize(unsigned long window, unsigned width, unsigned height);
    // Moves it so, as a window manager or a tool (xdotool windowmove) may.
    void Move(unsigned long window, int x, int y);
    // A ConfigureNotify the server did not make: it says the window is at R (any numbers).
    void SendConfigureNotify(unsigned long window, RECT r);
    // WM_DELETE_WINDOW, as a window manager asks a window to close.
    void SendDeleteWindow(unsigned long window);
    // Asks the program that owns the window whether it has settled ("VELMORA_SETTLE" with Number):
    // sent after every request of this client and handled by the server when this returns, so the
    // question reaches the program behind the input made before it, on any connection that synced.
    void SendSettleQuery(unsigned long window, long number);
    // Takes the keyboard focus as another program does (Tk's focus -force): a small window of its
    // own at the screen's bottom right corner, shown and given the X input focus. True once the
    // server has the focus there.
    bool TakeFocus();
    // Its window goes, and with it the focus, which falls to the screen's root.
    void GiveUpFocus();

private:
    // A ClientMessage of that type with two numbers, handled by the server when this returns.
    void SendClientMessage(unsigned long window, const char* type, long first, long second);

    struct TX;
    std::unique_ptr<TX> FX;
    unsigned long FFocusWindow = 0;
};

}  // namespace velmora::test
