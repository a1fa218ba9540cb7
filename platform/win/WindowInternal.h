#pragma once
// The window tree behind the handles, shared by the units of the window system.
// Not for use outside platform/win: other code goes through WinUser.h and WindowSystem.h.
#include "platform/win/WinUser.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::win {

// An owned region handle: empty when made, copied by value, deleted with the holder.
class TRgn {
public:
    TRgn();
    explicit TRgn(const RECT& r);
    TRgn(const TRgn& other);
    TRgn& operator=(const TRgn& other);
    ~TRgn();

    HRGN Handle() const { return FHandle; }
    bool Empty() const;
    RECT Bounds() const;
    bool Contains(POINT pt) const;
    bool Intersects(const RECT& r) const;
    void Clear();
    void Unite(const TRgn& other);
    void Unite(const RECT& r);
    void Unite(HRGN other);
    void Intersect(const TRgn& other);
    void Intersect(const RECT& r);
    void Intersect(HRGN other);
    void Subtract(const TRgn& other);
    void Subtract(const RECT& r);
    void Offset(int dx, int dy);
    // Copies into an existing region handle.
    void CopyTo(HRGN target) const;

private:
    HRGN FHandle;
};

struct TWindowClass {
    std::u16string Name;
    UINT Style = 0;
    WNDPROC WndProc = nullptr;
    int ClsExtra = 0;
    int WndExtra = 0;
    HINSTANCE Instance = nullptr;
    HICON Icon = nullptr;
    HICON IconSm = nullptr;
    HCURSOR Cursor = nullptr;
    HBRUSH Background = nullptr;
    ATOM Atom = 0;
    int WindowCount = 0;
};

struct TScrollBarState {
    int Min = 0;
    int Max = 100;
    UINT Page = 0;
    int Pos = 0;
    int TrackPos = 0;
    UINT Disabled = ESB_ENABLE_BOTH;
    // The part held down by the mouse and drawn pressed (TrackScrollBar's parts; 0: none).
    int Pressed = 0;
};

struct TWindow {
    HWND Handle = nullptr;
    TWindowClass* Class = nullptr;
    std::u16string Text;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    // The tree: the desktop is the parent of every top-level window.
    TWindow* Parent = nullptr;
    TWindow* Owner = nullptr;
    // Front first.
    std::vector<TWindow*> Children;
    // The window rectangle in the parent's client coordinates (the screen for top-level windows)
    // and the client rectangle in window coordinates.
    RECT Rect;
    RECT Client;
    WNDPROC Proc = nullptr;
    HINSTANCE Instance = nullptr;
    LONG_PTR Id = 0;
    LONG_PTR UserData = 0;
    std::vector<uint8_t> Extra;
    std::map<std::u16string, HANDLE> Props;
    // The window region in window coordinates (owned handle).
    HRGN Region = nullptr;
    
    // Painting: the client update region (client coordinates), and what the next BeginPaint does.
    TRgn Update;
    bool EraseNeeded = false;
    bool NcPaintNeeded = false;
    bool InternalPaint = false;
    unsigned PaintedInPass = 0;

    TScrollBarState HScroll;
    TScrollBarState VScroll;

    bool Created = false;    // WM_CREATE answered
    bool Destroying = false; // DestroyWindow under way
    bool Destroyed = false;  // gone: the handle no longer answers
    bool Minimized = false;
    bool Maximized = false;
    RECT NormalRect;         // restore position of a minimised or maximised top-level window
    HBITMAP Surface = nullptr;  // top-level windows: the picture of the window
    HWND LastActivePopup = nullptr;
    HIMC InputContext = nullptr;

    bool IsDesktop() const { return Parent == nullptr; }
    bool IsChild() const { return (Style & WS_CHILD) != 0 && Parent && !Parent->IsDesktop(); }
    bool IsTopLevel() const { return Parent && Parent->IsDesktop(); }
    int Width() const { return Rect.right - Rect.left; }
    int Height() const { return Rect.bottom - Rect.top; }
};

// The live window of a handle (nil for stale or foreign handles, and for the desktop unless
// allowDesktop).
TWindow* FindWindowOf(HWND hwnd, bool allowDesktop = false);
TWindow* Desktop();
// The window keeps existing in memory while a reference is held, though destroyed.
std::shared_ptr<TWindow> HoldWindow(TWindow* window);
// The top-level window of a window (the window itself when top-level).
TWindow* TopLevelOf(TWindow* window);
bool IsAncestorOf(const TWindow* ancestor, const TWindow* window);
// Visible: WS_VISIBLE on the window and every ancestor.
bool IsShowing(const TWindow* window);
bool IsEnabledWindow(const TWindow* window);
// Input reaches a window only while it and every window it sits in, up to its top-level window,
// are enabled: disabling a window (a modal form disables the others) disables what is inside it.
bool TakesInput(const TWindow* window);
// A top-level window that floats for a control of another window (a combo box's list, a pick
// list, a date picker) and never becomes active or takes the focus: one kept a child when moved
// to the desktop, a WS_EX_NOACTIVATE window, or a topmost popup without a caption.
bool IsDropDown(const TWindow* topLevel);

// Screen position of the window's top-left corner and of its client area's top-left corner.
POINT WindowOrigin(const TWindow* window);
POINT ClientOrigin(const TWindow* window);
RECT ScreenWindowRect(const TWindow* window);
RECT ScreenClientRect(const TWindow* window);
// Position within the top-level window's picture.
POINT OriginInTopLevel(const TWindow* window, bool client);

LRESULT SendTo(TWindow* window, UINT message, WPARAM wParam, LPARAM lParam);

// The non-client frame of a style: the client rectangle inside a window rectangle.
RECT DefaultClientRect(DWORD style, DWORD exStyle, const RECT& windowRect);

// Painting (WindowPaint.cpp).
void InvalidateWindowArea(TWindow* window, const TRgn* clientArea, UINT flags);
void InvalidateExposed(TWindow* parent, const RECT& areaInParentClient);
void ForgetWindowPaint(TWindow* window);
void ResizeSurface(TWindow* window);
void ReleaseWindowDCs(TWindow* window);
void NoteWindowGone(TWindow* window);

// Input and focus (WindowInput.cpp).
void ForgetInputWindow(TWindow* window);
// The window's input-method context goes with the window (Imm.cpp); the count is for leak checks.
void ForgetImeContext(HWND hwnd);
size_t ImeContextCount();
void ResetInputState();
// Interactive moving and sizing of a top-level window from a non-client button press at PressedAt
// (none: from the keyboard, where the pointer is).
void TrackMoveSize(TWindow* window, LRESULT hitCode, std::optional<POINT> pressedAt = std::nullopt);
// Context help mode: entered from a window's help button, it turns the next left press within
// that window's client area or controls into WM_HELP. It lasts only while that window keeps the
// mouse and the activation: a press elsewhere (its own caption buttons included), Escape, a capture
// (a menu, a drag), another window's activation, a modal form or the window's going end it first.
bool InContextHelpMode();
void EnterContextHelpMode(TWindow* window);
// Whether a left press on Window at Hit would ask for help now (and so the help cursor shows there).
bool GivesContextHelp(TWindow* window, LRESULT hit);
void ActivateAfterHide(TWindow* window);
void InstallInputCooker();

void NotifyWindowChanged(TWindow* window);
void AfterPaintMessage();
struct TWindowSystemObserver;
const TWindowSystemObserver& WindowSystemObserver();

// Positions (WindowPos.cpp).
MINMAXINFO QueryMinMaxInfo(TWindow* window);
bool SetWindowPosImpl(TWindow* window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
void RecalcNonClient(TWindow* window);

// Tracking loops (Tracking.cpp): runs until done answers true; the window holds the capture
// before it starts. Every message retrieved meanwhile, by the loop or by a step that pumps itself,
// goes to handle first (true: taken, not dispatched); keyboard and mouse messages are taken
// whatever it answers. When the window loses the capture or its top-level window the activation, or the window
// is about to be hidden, moved or destroyed, the loop ends at once, before whatever took them runs:
// its filter goes and lost undoes the drag as Escape would (it may run inside SetCapture,
// ReleaseCapture, an activation or the window's change). False when it ended without done.
bool RunTrackingLoop(TWindow* window, const std::string& what, const std::function<bool(MSG&)>& handle,
                     const std::function<bool()>& done, const std::function<void()>& lost);
// The capture path: ends the loops lostCapture held (SetCapture, ReleaseCapture); before that, the
// popups outside whose windows taker takes the capture (a menu), while the mouse is still where
// they left it.
void EndPopupsOutside(HWND taker);
void EndTrackingLoopsOf(HWND lostCapture);
// The activation path: ends the loops inside a top-level window that loses the activation, and the
// popups of that window unless the activation goes to the popup or its opener's window.
void EndTrackingLoopsIn(TWindow* deactivated, TWindow* activated);
// The window path: a window about to be hidden, moved to another parent or destroyed ends the
// loops inside it (undone as on Escape, while it still shows) and the popups opened for it or for
// a window inside it.
void EndTrackingWith(TWindow* gone);

// Caret (Caret.cpp).
void HideCaretForPaint(TWindow* window);
void ShowCaretAfterPaint(TWindow* window);
void ForgetCaret(TWindow* window);

// Scroll bars (ScrollBars.cpp): their rectangles in window coordinates, and the default
// handling of a click on one.
bool ScrollBarRect(const TWindow* window, int bar, RECT& rect);
void TrackScrollBar(TWindow* window, int bar, POINT screenPt);
void DrawScrollBars(TWindow* window, HDC windowDC);

}  // namespace velmora::win
