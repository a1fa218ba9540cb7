// The one caret of the UI thread: created for a window, shown and hidden by count, drawn by
// inverting its rectangle, blinking on the process clock, and kept out of paints.
#include "platform/gdi/Gdi.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

namespace velmora::win {
namespace {

// One record serves all windows, so at most one of them has the caret. Drawn tells whether its
// pixels are inverted on screen now; while it is set, moving the caret without erasing first would
// leave an inverted patch behind.
struct TCaret {
    HWND Window = nullptr;
    HBITMAP Bitmap = nullptr;
    int Width = 1;
    int Height = 1;
    POINT Pos;
    int HideCount = 1;  // a new caret is hidden until shown
    bool Drawn = false;
    // Suspends drawing during a paint without touching HideCount, so the count kept by ShowCaret
    // and HideCaret is the same afterwards.
    bool HiddenForPaint = false;
    UINT BlinkTime = 530;
    UINT_PTR Timer = 0;
};

TCaret& Caret() {
    static TCaret caret;
    return caret;
}

// Draws and erases alike: either raster operation undoes itself when repeated over the same
// pixels. Position, size and bitmap must therefore stay unchanged between the two calls. Without a
// DC nothing is painted and Drawn keeps its value.
void Invert() {
    TCaret& c = Caret();
    HDC dc = GetDC(c.Window);
    if (!dc) return;
    // The value 1 is a marker and no bitmap that could be selected, so it takes the plain
    // inversion.
    if (c.Bitmap && c.Bitmap != reinterpret_cast<HBITMAP>(1)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, c.Bitmap);
        BitBlt(dc, c.Pos.x, c.Pos.y, c.Width, c.Height, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        PatBlt(dc, c.Pos.x, c.Pos.y, c.Width, c.Height, DSTINVERT);
    }
    ReleaseDC(c.Window, dc);
    Caret().Drawn = !Caret().Drawn;
}

void Erase() {
    if (Caret().Drawn) Invert();
}

void BlinkProc(HWND, UINT, UINT_PTR, DWORD) {
    TCaret& c = Caret();
    if (!IsWindow(c.Window) || c.HideCount > 0 || c.HiddenForPaint) return;
    Invert();
}

// Begins a full interval from now, or only stops the timer when HideCount is above zero; HideCaret
// relies on the latter.
void RestartBlink() {
    TCaret& c = Caret();
    if (c.Timer) KillTimer(nullptr, c.Timer);
    c.Timer = 0;
    if (c.Window && c.HideCount == 0) c.Timer = SetTimer(nullptr, 0, c.BlinkTime, BlinkProc);
}

void NotifyTextInput() {
    TCaret& c = Caret();
    const auto& observer = WindowSystemObserver();
    if (!observer.TextInputChanged) return;
    POINT pt = c.Pos;
    ClientToScreen(c.Window, &pt);
    observer.TextInputChanged(c.Window != nullptr, RECT{pt.x, pt.y, pt.x + c.Width, pt.y + c.Height});
}

}  // namespace

// Makes the caret visible at once and then starts a full interval, so it does not vanish right
// after the call.
void RestartCaretBlink() {
    TCaret& c = Caret();
    if (!IsWindow(c.Window) || c.HideCount > 0 || c.HiddenForPaint) return;
    if (!c.Drawn) Invert();
    RestartBlink();
}

void HideCaretForPaint(TWindow* w) {
    TCaret& c = Caret();
    if (c.Window != w->Handle || c.HiddenForPaint) return;
    Erase();
    c.HiddenForPaint = true;
}

// The paint may have replaced the pixels under the caret, so it is inverted afresh. A caret hidden
// by count stays off.
void ShowCaretAfterPaint(TWindow* w) {
    TCaret& c = Caret();
    if (c.Window != w->Handle || !c.HiddenForPaint) return;
    c.HiddenForPaint = false;
    if (c.HideCount == 0) Invert();
}

void ForgetCaret(TWindow* w) {
    TCaret& c = Caret();
    if (c.Window != w->Handle) return;
    if (c.Timer) KillTimer(nullptr, c.Timer);
    c = TCaret{};
    NotifyTextInput();
}

void ResetCaret() {
    TCaret& c = Caret();
    if (c.Timer) KillTimer(nullptr, c.Timer);
    c = TCaret{};
}

}  // namespace velmora::win

using namespace velmora::win;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
    if (!IsWindow(hwnd)) return FALSE;
    // The old caret has to be erased with its own window, position and size before these fields
    // change. Its blink time carries over.
    DestroyCaret();
    TCaret& c = Caret();
    c.Window = hwnd;
    c.Bitmap = bitmap;
    c.Width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.Height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
        BITMAP info{};
        if (GetObjectW(bitmap, sizeof info, &info)) {
            c.Width = info.bmWidth;
            c.Height = info.bmHeight;
        }
    }
    c.HideCount = 1;
    NotifyTextInput();
    return TRUE;
}

BOOL DestroyCaret() {
    TCaret& c = Caret();
    if (!c.Window) return FALSE;
    Erase();
    if (c.Timer) KillTimer(nullptr, c.Timer);
    const UINT blink = c.BlinkTime;
    c = TCaret{};
    c.BlinkTime = blink;
    NotifyTextInput();
    return TRUE;
}

// Hides add up: a new caret has count 1, a HideCaret makes it 2, and two ShowCaret calls are then
// needed before it is drawn. At 0 a further call answers FALSE, so the count never goes negative.
BOOL ShowCaret(HWND hwnd) {
    TCaret& c = Caret();
    if (!c.Window || (hwnd && hwnd != c.Window) || c.HideCount == 0) return FALSE;
    if (--c.HideCount == 0) {
        if (!c.HiddenForPaint) Invert();
        RestartBlink();
    }
    return TRUE;
}

BOOL HideCaret(HWND hwnd) {
    TCaret& c = Caret();
    if (!c.Window || (hwnd && hwnd != c.Window)) return FALSE;
    if (c.HideCount++ == 0) {
        Erase();
        RestartBlink();
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    TCaret& c = Caret();
    if (!c.Window) return FALSE;
    if (c.Pos.x == x && c.Pos.y == y) return TRUE;
    const bool wasDrawn = c.Drawn;
    Erase();
    c.Pos = POINT{x, y};
    // A visible caret is redrawn even if the blink had it off, so it can be followed while it
    // moves.
    if (wasDrawn || (c.HideCount == 0 && !c.HiddenForPaint)) Invert();
    RestartBlink();
    NotifyTextInput();
    return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
    if (!pt || !Caret().Window) return FALSE;
    *pt = Caret().Pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return Caret().BlinkTime; }

BOOL SetCaretBlinkTime(UINT ms) {
    Caret().BlinkTime = ms ? ms : 530;
    RestartBlink();
    return TRUE;
}
