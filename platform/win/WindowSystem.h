#pragma once
// What the presenters (headless and SDL2) and tests need of the window system beyond the
// system's interface: outside input, the monitor layout, the composed screen and the top-level
// windows with their pictures, and a fresh start.
#include "platform/win/WinUser.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::win {

// ---- Outside input (queued; cooked when the queue reaches it) ----
enum class TMouseButton { Left, Right, Middle };
void PostMouseMove(POINT screenPt);
void PostMouseButton(TMouseButton button, bool down, POINT screenPt);
// delta in multiples of WHEEL_DELTA for one notch.
void PostMouseWheel(int delta, POINT screenPt);
// A key going down or up. A key going down that the system turns into a character (Backspace,
// Tab, Enter, Escape, Ctrl with a letter) brings its WM_CHAR as well.
void PostKey(WORD virtualKey, bool down);
// Typed text: one WM_CHAR per UTF-16 unit, to the window with the focus.
void PostText(const std::u16string& text);
// The result of an input-method composition, delivered as one WM_IME_COMPOSITION.
void PostImeResult(const std::u16string& text);
// Files dropped at a screen point: WM_DROPFILES to the window under it that accepts files.
void PostFileDrop(POINT screenPt, std::vector<std::string> paths);

// ---- Tracking loops ----
// Scroll bars, caption buttons and moving or sizing hold the mouse in a loop of their own until
// the button goes up. When the queue is empty such a loop asks the tracking step for more input
// (a script runs its next line; what names the loop); false ends the loop as if the button went
// up where it is. Without a step a loop on the real clock waits for messages and one on the
// virtual clock ends at once, since nothing would ever come.
using TTrackingStep = std::function<bool(const std::string& what)>;
TTrackingStep SetTrackingStep(TTrackingStep step);
// What names the innermost loop holding the mouse now ("moving or sizing", "the scroll bar");
// empty when none does.
std::string MouseLoopHolding();
// The keyboard went to another program (on X: another client took the input focus), said with
// the input, in order with the mouse and keys around it: when it comes, the active window loses
// the activation as to a window of that program, so whatever holds the mouse lets it go as a lost
// activation ends it, the loops and popups undone as on Escape; a window that still holds the
// capture then hears the cancel a modal form sends and loses it. The release of a button held
// meanwhile clicks nothing.
void PostActivationLoss();
// How scroll-bar arrows and page areas repeat while held: the first repeat after
// ScrollRepeatDelay ms, then one every ScrollRepeatRate ms.
constexpr UINT ScrollRepeatDelay = 400;
constexpr UINT ScrollRepeatRate = 50;
// How far an arrow key moves a window, or its held edges, while the mouse moves or sizes it.
constexpr int MoveSizeKeyStep = 8;

// ---- Monitors ----
struct TMonitorLayout {
    RECT Monitor;
    RECT Work;
};
// The first monitor is the primary one. The screen surface covers them all. Without a layout:
// one monitor of 1024 x 768 whose work area leaves 30 pixels at the bottom.
void SetMonitorLayout(const std::vector<TMonitorLayout>& monitors);
std::vector<TMonitorLayout> MonitorLayout();
// The rectangle around every monitor.
RECT VirtualScreenRect();

// ---- Windows and pictures ----
// Top-level windows front first (shown or not).
std::vector<HWND> TopLevelWindows();
// A top-level window that floats for another (a menu, a drop-down list, a hint) and never becomes
// active or takes the focus; false for other windows and stale handles.
bool NeverActivates(HWND topLevel);
// Whether input can reach a window: it and every window it lies in are enabled (a modal form
// disables the others). False for stale handles.
bool WindowTakesInput(HWND window);
// The picture of a top-level window (window coordinates; nil for other windows). It stays valid
// until the window is resized or destroyed.
HBITMAP WindowSurface(HWND topLevel);
// Paints what is pending and composes the shown top-level windows, back to front, onto the
// screen surface; answers the screen surface.
HBITMAP ComposeScreen();
// A shown caret is drawn now and its blink begins again, as after a key: a picture taken before
// the next blink shows it, so two captures of one moment agree whatever either clock did since.
void RestartCaretBlink();

// What a presenter hears: a top-level window was shown, hidden, moved, resized, retitled or
// destroyed (changed), its picture changed (painted, in window coordinates), the cursor shape
// changed, or text input should start or stop at a caret rectangle (screen coordinates).
struct TWindowSystemObserver {
    std::function<void(HWND topLevel)> WindowChanged;
    std::function<void(HWND topLevel, RECT area)> WindowPainted;
    std::function<void(HCURSOR cursor)> CursorChanged;
    std::function<void(bool active, RECT caret)> TextInputChanged;
    std::function<void()> ClipboardChanged;
};
void SetWindowSystemObserver(TWindowSystemObserver observer);

// The clipboard's text (CF_UNICODETEXT, or CF_TEXT read as UTF-8), for a presenter that mirrors
// the desktop's clipboard; setting it replaces the clipboard's contents with that text.
std::u16string ClipboardText();
void SetClipboardTextFromOutside(const std::u16string& text);

// How often the system beeped (MessageBeep, clicks on disabled windows).
int BeepCount();

// The numbers of the standard cursors (IDC_ARROW ...) behind a cursor handle; 0 for others.
uintptr_t StandardCursorId(HCURSOR cursor);

// The picture of a cursor that has one (a module's cursor resource): its pixels 0xAARRGGBB row by
// row from the top, clear where the cursor shows what lies below, and its hot spot. False for the
// standard shapes and the platform's name-only cursors.
struct TCursorPicture {
    int Width = 0;
    int Height = 0;
    POINT Hotspot{};
    std::vector<uint32_t> Pixels;
};
bool CursorPicture(HCURSOR cursor, TCursorPicture& picture);

// Destroys every window and forgets focus, capture, key state, caret, clipboard, locks and the
// message queue's contents (a fresh start for tests). The monitor layout goes back to the default.
void ResetWindowSystem();

// A window procedure that is an object's method, for CallWindowProc and window classes.
WNDPROC MakeObjectInstance(TWndMethod method);
void FreeObjectInstance(WNDPROC proc);

}  // namespace velmora::win
