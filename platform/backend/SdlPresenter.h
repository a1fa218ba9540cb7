#pragma once
// The presenter for people: every shown top-level window gets a borderless SDL window at its
// place (the window system draws the frames itself), its picture is copied there after painting
// with what was drawn on the screen DC above it (as a desktop shows that drawing over the windows,
// at once when it is flushed: the collapse and fade animations), and mouse, keyboard, text input,
// file drops and the clipboard come from SDL into the queue. Cursors with pictures of their own
// show those pictures. When the pointer leaves a window of ours the queue gets a move to where it
// is now, so a control it left (its hover look, its hint) hears of it with no window reporting it.
// Waiting for messages waits for SDL events on the real clock. Message dialogs show as forms.
//
// A request naming a window that is gone fails at the X server; the error is reported and the
// presenter goes on. No request of its own names a window it destroyed: it waits on the display
// connection itself, where SDL would wake its wait with an event sent to its newest window (a
// hint or menu about to go). A window another client destroyed is let go of, and one still shown
// gets a new one.
//
// The X keyboard focus follows the window the platform holds active: when that changes, when a
// window of ours shows or goes, and at a click on one, the focus goes to the active window's SDL
// window unless another program's window has it. Windows that never activate (menus, drop-down
// lists, hints) keep no focus of their own: without a window manager SDL gives the focus to every
// window it shows, and it falls to nobody when that window goes.
//
// The pictures are copied into plain window framebuffers: SDL is told not to back them with a
// renderer, so no GL library, JIT or renderer thread is loaded. What lies beyond the X screen is
// never seen: a window's SDL window covers only its part on the screen (at most 16384 pixels a
// side, SDL's largest window), while the window tree keeps the window's own size. SDL makes the
// framebuffer as large as it takes its window to be, so a window that another client resized
// beyond the screen, or told so in a forged ConfigureNotify, is put back at its place before its
// picture is copied.
#include "platform/backend/SdlXConnection.h"
#include "platform/win/WinUser.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace velmora::backend {

class TSdlPresenter {
public:
    TSdlPresenter();
    ~TSdlPresenter();
    TSdlPresenter(const TSdlPresenter&) = delete;
    TSdlPresenter& operator=(const TSdlPresenter&) = delete;

    enum class TStart {
        Started,
        NoVideo,  // no display here (none named, or it cannot be reached)
        Failed,   // a configuration SDL cannot follow (SDL_VIDEODRIVER naming no driver it has)
    };
    // Anything but Started comes with the reason.
    TStart Start(std::string& error);
    // Why the presenter gave up once started (a window the display refused, a window without a
    // framebuffer); empty while it works. Giving up posts WM_QUIT, so the message loop ends; the
    // program's run then failed (velmora-host ends with exit code 1, as when the X server goes).
    const std::string& Failure() const { return FFailure; }
    // Shows what changed: windows created, moved, hidden, and pictures painted.
    void Present();
    // Brings the windows onto the display for a picture of the X screen: the pointer parked in
    // the screen's bottom-right corner, out of the picture's way (neither its motion nor its
    // leaving windows handed on), then a few rounds of events, messages and presenting, each
    // ended by a round trip to the X server.
    // PaintOnly: of the messages only paint messages are handled (in the middle of other work).
    void SettleForCapture(bool paintOnly = false);
    // Presents until every shown window's picture is on the screen: the X server has shown each
    // window made or shown again (what was copied before that is lost) and its picture was copied
    // after that and reached the server. False when that took longer than Ms of the real clock.
    bool PresentUntilDrawn(uint64_t ms);
    // Takes the SDL events waiting (or waits up to timeoutMs for one) into the queue.
    void PumpEvents(uint64_t timeoutMs);
    // Takes a top-level window off the X screen now, and keeps it off until it is destroyed,
    // whatever the window system still shows of it: a main window closed while the program ends
    // goes when the person's click asked, not once the program has stopped.
    void Withdraw(HWND hwnd);
    // The SDL window showing a top-level window (nil when none).
    SDL_Window* SdlWindowOf(HWND hwnd) const;
    // Stops presenting for Reason (the first one counts) and posts WM_QUIT.
    void GiveUp(const std::string& reason);
    // Says why, when the X server goes away under the presenter: the process then ends at once with
    // exit code 1, since neither Xlib nor SDL can go on or close in order. Without a report the
    // reason goes to standard error as it is. The report must not reach into SDL.
    void OnDisplayLost(std::function<void(const std::string& reason)> report) { FDisplayLost = std::move(report); }
    // Says what an X protocol error was (a request naming a window another client destroyed);
    // the presenter goes on. Without a report it goes to standard error. The report must not
    // reach into SDL.
    void OnXError(std::function<void(const std::string& error)> report) { FXError = std::move(report); }
    // Says, with the window's caption, that a window left the screen and what it covered is drawn
    // again: said once the program next waits for input (the messages its going caused handled, the
    // windows painted) and the X server has drawn every window's picture.
    void OnUncoveredDrawn(std::function<void(const std::string& caption)> report) {
        FUncoveredDrawn = std::move(report);
    }

    // Says, with the number it was asked with, that the program has settled since a reader of the
    // screen asked (XSettleQueryOf): it handled every input the X server sent before the question
    // and the messages that came of it, nothing waits in its queue, and the server shows every
    // window's picture. What a timer does later may still change the screen. Said once per
    // question, the newest question counting. Without a report the questions go unanswered.
    void OnSettled(std::function<void(long number)> report) { FSettled = std::move(report); }

private:
    // Whether the window is to be on the X screen: shown, not minimised, not withdrawn.
    bool ShowsOnScreen(HWND hwnd) const;
    // The window system changed a top-level window.
    void WindowChanged(HWND hwnd);
    // Whether the X window (as SDL last heard of it) lies and measures as its place on the screen.
    bool LiesAtItsPlace(HWND hwnd) const;
    void Sync(HWND hwnd);
    // A shown SDL window is about to leave the screen: what it covers is drawn again.
    void Uncover(HWND hwnd);
    // Says which windows left the screen once what they covered was drawn (OnUncoveredDrawn).
    void ReportUncovered();
    // Answers the question of a reader of the screen once the program has settled (OnSettled).
    // Queue: whether a message waits in the program's queue.
    void ReportSettled(bool messageWaiting);
    // Hands the X keyboard focus to the active window's SDL window when it may have moved.
    void FollowActiveWindow();
    // Stacks the X windows as the window tree has them: the window a click reaches is the one a
    // person sees in front there.
    void FollowStacking();
    // Copies a window's picture, with the screen's drawing over it, to its SDL window.
    void Blit(HWND hwnd);
    // Shows the screen's drawing over every shown window now (nothing else is processed).
    void ShowScreenDrawing();
    void ShowCursor(HCURSOR cursor);
    void Translate(const SDL_Event& event);
    HWND WindowOfSdl(unsigned id) const;
    POINT ScreenPoint(unsigned windowId, int x, int y) const;
    // The screen point of a mouse event (a button's, else a move) SDL gives in Window's terms, or
    // of the X event it came of.
    POINT PointerPoint(bool button, unsigned windowId, int x, int y);

    bool FStarted = false;
    std::function<void(const std::string&)> FDisplayLost;
    std::function<void(const std::string&)> FXError;
    std::function<void(const std::string&)> FUncoveredDrawn;
    std::vector<std::string> FUncovered;  // the captions of windows that left since the last report
    std::function<void(long)> FSettled;
    std::optional<long> FSettleAsked;  // the question not answered yet
    std::string FFailure;
    std::map<HWND, SDL_Window*> FWindows;
    std::set<HWND> FChanged;
    std::set<HWND> FDirty;
    std::set<HWND> FNotYetShown;  // made or shown again; the server has not said it shows them yet
    std::set<HWND> FWithdrawn;    // kept off the screen (Withdraw)
    void* FCursor = nullptr;
    HWND FActive = nullptr;    // the active window at the last look
    std::vector<HWND> FStacked;  // the windows shown, front first, as last stacked on X
    // Where another client last moved a window to, and how often in a row to there, since the
    // window last changed: each time it is put back.
    struct TPutBack {
        POINT To{0, 0};
        int Times = 0;
    };
    std::map<HWND, TPutBack> FPutBack;
    static constexpr int MostPutBacks = 3;
    bool FFocusCheck = false;  // a window showed or went, or a click came, since the last look
    TXPointerEvent FXPointer;  // the X event SDL handed on last, until a mouse event of SDL's takes it
};

}  // namespace velmora::backend
