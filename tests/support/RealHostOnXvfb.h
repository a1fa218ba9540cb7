#pragma once
// The real velmora-host in its window (no --headless) on an X server of the test's own, with no
// window manager, driven as a person drives it: a real pointer and keys made by the server
// (XTest), the windows found by their X geometry, the screen read back from the server. Beside it
// the machine can be made busy, as a build beside a person's session makes it, where timing
// matters. The host runs on the real clock, so these tests do too: every wait polls the real
// clock and is bounded, by what the plain build needs times the build's patience (a sanitized
// host takes many times as long, its exit's leak check included).
//
// Xlib and XTest are loaded when used; Unavailable() says why the host's window cannot be had
// (no Xvfb, no XTest, a build without SDL2), and the test skips with it.
#include "platform/win/WinUser.h"
#include "tests/support/HostRunner.h"
#include "tests/support/TempFolder.h"
#include "tests/support/XClient.h"
#include "tests/support/XTestInput.h"
#include "tests/support/XvfbServer.h"

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

// Busy processes beside a test: PerCore for each core the test may run on, each spinning until
// the machine is let go (the destructor), and never longer than Seconds, nor than the test's own
// process.
class TBusyMachine {
public:
    explicit TBusyMachine(int perCore = 2, unsigned seconds = 180);
    ~TBusyMachine();
    TBusyMachine(const TBusyMachine&) = delete;
    TBusyMachine& operator=(const TBusyMachine&) = delete;
    int Processes() const { return int(FPids.size()); }

private:
    std::vector<pid_t> FPids;
};

class TRealHostOnXvfb {
public:
    // Screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit TRealHostOnXvfb(const std::string& screen = "1024x768x24");
    // Ends a host that still runs (killed: a test that wants a clean end asks for it), then the server.
    ~TRealHostOnXvfb();
    TRealHostOnXvfb(const TRealHostOnXvfb&) = delete;
    TRealHostOnXvfb& operator=(const TRealHostOnXvfb&) = delete;

    // The title of the host's main window.
    static constexpr const char* MainWindow = "Velmora host";

    // Why the host's window cannot be had here; empty when it can.
    const std::string& Unavailable() const { return FUnavailable; }
    const TTempFolder& Folder() const { return FFolder; }

    // Starts the host with Script (its lines run before the main window shows, as --script has
    // it) and waits until the main window is on the screen, drawn. False with why, the host's errors
    // included.
    bool Start(const std::string& script, std::string& why);
    // The host's process has not ended.
    bool Running();
    // For a failure's message: whether the host runs or how it ended, its standard error and the
    // last lines of its log.
    std::string State();
    // What the host logged so far (its standard output), one entry a line.
    std::vector<std::string> Log() const;
    // The four numbers ending the first log line that starts with Prefix ("bounds RefreshButton"):
    // a rectangle the script printed (the bounds and coolbar-chevron-bounds commands).
    std::optional<RECT> LoggedRect(const std::string& prefix) const;
    // The lines of the log that start with Prefix.
    std::vector<std::string> LogStarting(const std::string& prefix) const;
    // How often the host said that the window of that title left the screen and what it covered
    // was drawn again, the windows' pictures on the X screen. The count taken before a window is
    // closed tells its own saying from one of another window's before it.
    size_t UncoveredDrawn(const std::string& window) const;
    // Asks the main window to close as a window manager does (WM_DELETE_WINDOW), waits up to
    // Ms (the build's patience) for the host to end, and answers the run: its exit code (-1 when
    // it had to be killed), its log and its standard error.
    THostRun Close(int ms = 20000);
    // Waits up to Ms (the build's patience) for the host to end by itself; killed after that (exit
    // code -1).
    THostRun Finish(int ms);

    // Asks the host whether it has settled and waits for its answer (up to Ms, the build's
    // patience, only a guard against a hang): once it answered, the screen shows what the input
    // made before the question brought, everything that came of it handled and drawn (what a
    // timer does later aside). False when it gave no answer, with why.
    bool Settle(std::string& why, int ms = 20000);

    // The host's top-level windows, bottom to top; mapped or not.
    std::vector<TXWindow> Windows();
    // The viewable window of that title, or none.
    std::optional<TXWindow> Shown(const std::string& name);
    // The viewable menus, lists and hints, bottom to top.
    std::vector<TXWindow> Popups();
    // The screen's pixels in R, row by row, as the server has them now (0x00BBGGRR).
    std::vector<COLORREF> Pixels(RECT r);
    // How many pixels of R show Colour.
    int PixelsOf(RECT r, COLORREF colour);
    // Another X client destroys the window, as a person's tool (xkill, a script) may.
    void DestroyWindow(unsigned long id) {
        if (FX) FX->Destroy(id);
    }
    // Ends the X server under the host, as a display that goes away (the test's own connections
    // to it close first).
    void StopServer();
    // Another X client on the host's display (the test's own connection): it resizes the host's
    // windows or sends them forged events, as other programs may.
    TXClient& AnotherClient() { return *FX; }

    // A real pointer and keys.
    void MoveTo(POINT screen) { FInput->MoveTo(screen); }
    void Click(POINT screen, unsigned button = 1);
    // A button pressed (Down) or let go where the pointer is, for a drag that other input interrupts.
    void Button(unsigned button, bool down) { FInput->Button(button, down); }
    void Key(const char* name) { FInput->Key(name); }
    void Chord(std::initializer_list<const char*> names) { FInput->Chord(names); }

    // Polls Done on the real clock every 20 ms for up to Ms (the build's patience); false when it
    // never held.
    static bool WaitUntil(const std::function<bool()>& done, int ms);
    // A rest of Ms on the real clock, as a person's hand rests.
    static void Pause(int ms);

private:
    TTempFolder FFolder;
    std::string FUnavailable;
    std::unique_ptr<TXvfbServer> FServer;
    std::optional<TEnvironmentValue> FDisplay;
    std::unique_ptr<TXInput> FInput;
    std::unique_ptr<TXClient> FX;
    long FSettleQuestions = 0;  // the number of the last question asked (Settle)
    pid_t FHost = -1;
    int FStatus = 0;
    bool FEnded = false;
};

// A rectangle less Margin at each side.
RECT ShrunkRect(const RECT& r, int margin);
POINT MiddleOf(const RECT& r);

}  // namespace velmora::test
