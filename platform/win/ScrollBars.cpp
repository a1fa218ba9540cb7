// The standard scroll bars of windows (WS_HSCROLL, WS_VSCROLL): range, page and position, their
// place in the non-client area, drawing, and the clicks that turn into WM_HSCROLL / WM_VSCROLL.
#include "platform/gdi/Gdi.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace velmora::win {
namespace {

// Keeps range, page and position for a window's two bars, draws them, and runs the mouse loop
// while one is pressed. Geometry turns those numbers into rectangles in window coordinates, and
// drawing, hit testing and dragging all measure with it, so they agree. TrackScrollBar sends
// messages but does not change Pos: the window's handler has to answer with SetScrollInfo or
// SetScrollPos, or the thumb stays put. Handlers run in the middle of tracking and may rescale the
// bar or destroy the window, so the geometry is measured afresh and Destroyed is looked at between
// messages.
TScrollBarState* StateOf(TWindow* w, int bar) {
    if (bar == SB_HORZ) return &w->HScroll;
    if (bar == SB_VERT) return &w->VScroll;
    return nullptr;
}

DWORD StyleBit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

// The last position that still shows a full page: range 0..99 with Page 10 gives 99 - 9 = 90. Page
// 0 means no page, and the position may then reach Max.
int MaxPos(const TScrollBarState& s) {
    const int page = s.Page ? int(s.Page) - 1 : 0;
    // A range set without a new page can be shorter than the page: 0..4 with Page 10 gives -5,
    // raised here to Min. SetScrollInfo's clamp needs this, as its upper bound must not lie below
    // its lower one.
    return std::max(s.Min, s.Max - page);
}

// Shows or hides the bar by its style bit, which changes the client area.
void ShowBar(TWindow* w, int bar, bool show) {
    const DWORD bit = StyleBit(bar);
    if (bool(w->Style & bit) == show) return;
    if (show) w->Style |= bit;
    else w->Style &= ~bit;
    // The frame change makes the window work out its client area again; without it the bar would
    // have no room of its own, as ScrollBarRect places it beside Client.
    SetWindowPosImpl(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

struct TBarGeometry {
    RECT Bar;
    RECT Arrow1, Arrow2, Thumb;
    int Track = 0;      // pixels between the arrows
    int ThumbSize = 0;
    bool Vertical = true;
};

// Measures the bar from the current state and returns false when it is hidden or has no area. With
// Track 200, range 0..99 and Page 10 the thumb is 200 * 10 / 100 = 20 pixels; at Pos 45 it starts
// (200 - 20) * 45 / 90 = 90 pixels after the first arrow.
bool Geometry(const TWindow* w, int bar, TBarGeometry& g) {
    if (!ScrollBarRect(w, bar, g.Bar)) return false;
    g.Vertical = bar == SB_VERT;
    const TScrollBarState& s = bar == SB_VERT ? w->VScroll : w->HScroll;
    const int length = g.Vertical ? g.Bar.bottom - g.Bar.top : g.Bar.right - g.Bar.left;
    // On a bar shorter than two arrows each gets half the length, so they never overlap.
    const int arrow = std::min(GetSystemMetrics(g.Vertical ? SM_CYVSCROLL : SM_CXHSCROLL), length / 2);
    g.Arrow1 = g.Bar;
    g.Arrow2 = g.Bar;
    if (g.Vertical) {
        g.Arrow1.bottom = g.Arrow1.top + arrow;
        g.Arrow2.top = g.Arrow2.bottom - arrow;
    } else {
        g.Arrow1.right = g.Arrow1.left + arrow;
        g.Arrow2.left = g.Arrow2.right - arrow;
    }
    g.Track = std::max(0, length - 2 * arrow);
    const int range = s.Max - s.Min + 1;
    // The 64-bit product keeps large pages from overflowing. The thumb is at least 8 pixels so
    // that it can be grabbed, and the next line cuts it back on a track shorter than that.
    g.ThumbSize = s.Page ? std::max(8, int(int64_t(g.Track) * int(s.Page) / std::max(1, range))) : arrow;
    g.ThumbSize = std::min(g.ThumbSize, g.Track);
    const int span = MaxPos(s) - s.Min;
    const int offset = span > 0 ? int(int64_t(g.Track - g.ThumbSize) * (s.Pos - s.Min) / span) : 0;
    g.Thumb = g.Bar;
    if (g.Vertical) {
        g.Thumb.top = g.Arrow1.bottom + offset;
        g.Thumb.bottom = g.Thumb.top + g.ThumbSize;
    } else {
        g.Thumb.left = g.Arrow1.right + offset;
        g.Thumb.right = g.Thumb.left + g.ThumbSize;
    }
    return true;
}

// Paints at once through a window DC, since the bars lie outside the client area; a hidden window
// is skipped.
void RedrawBars(TWindow* w) {
    if (!IsShowing(w)) return;
    HDC dc = GetWindowDC(w->Handle);
    if (!dc) return;
    DrawScrollBars(w, dc);
    ReleaseDC(w->Handle, dc);
}

// The reverse of Geometry's thumb offset: grab is subtracted so the thumb's start, not the
// pointer, is converted. Both directions round down, so a round trip can lose a position: with 100
// free pixels and 300 positions, position 100 lies at pixel 33, which reads back as 99.
int PosFromPoint(const TWindow* w, int bar, const TBarGeometry& g, int coordinate, int grab) {
    const TScrollBarState& s = bar == SB_VERT ? w->VScroll : w->HScroll;
    const int start = g.Vertical ? g.Arrow1.bottom : g.Arrow1.right;
    const int free = g.Track - g.ThumbSize;
    // A thumb that fills the track cannot move, and the division below would be by zero.
    if (free <= 0) return s.Min;
    const int offset = std::clamp(coordinate - grab - start, 0, free);
    return s.Min + int(int64_t(offset) * (MaxPos(s) - s.Min) / free);
}

// The arrow or page area held now, and its repeat timer.
struct TRepeat {
    HWND Window = nullptr;
    std::function<void()> Act;
    UINT_PTR Timer = 0;
};
TRepeat* Repeating = nullptr;

void RepeatProc(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer of an outer press may fire while a nested one is current; its id differs and it is
    // ignored.
    if (!Repeating || Repeating->Timer != id) return;
    // Only the press that still holds the mouse repeats.
    if (GetCapture() != Repeating->Window) {
        KillTimer(nullptr, std::exchange(Repeating->Timer, 0));
        return;
    }
    // Replaces the longer first delay by the repeat rate under the same id. It comes before Act
    // because Act runs the window's handler, which may end the press; arming afterwards could
    // revive a timer already killed.
    SetTimer(nullptr, id, ScrollRepeatRate, RepeatProc);
    Repeating->Act();
}

// The parts of a bar a press can hold.
enum : int { spNone, spArrow1, spArrow2, spPageBefore, spPageAfter, spThumb };

// The arrows and the thumb are tested first, so whatever is left of the bar is a page area and one
// comparison with the thumb's start decides which.
int PartAt(const TBarGeometry& g, POINT p) {
    if (!PtInRect(&g.Bar, p)) return spNone;
    if (PtInRect(&g.Arrow1, p)) return spArrow1;
    if (PtInRect(&g.Arrow2, p)) return spArrow2;
    if (PtInRect(&g.Thumb, p)) return spThumb;
    return (g.Vertical ? p.y < g.Thumb.top : p.x < g.Thumb.left) ? spPageBefore : spPageAfter;
}

}  // namespace

// The bars lie just outside Client, in window coordinates, and span its length only; with both
// shown, a corner stays free that DrawScrollBars fills.
bool ScrollBarRect(const TWindow* w, int bar, RECT& rect) {
    if (!(w->Style & StyleBit(bar))) return false;
    const RECT& c = w->Client;
    if (bar == SB_VERT) {
        const int x = (w->ExStyle & WS_EX_LEFTSCROLLBAR) ? c.left - GetSystemMetrics(SM_CXVSCROLL) : c.right;
        rect = RECT{x, c.top, x + GetSystemMetrics(SM_CXVSCROLL), c.bottom};
    } else {
        rect = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
    }
    return rect.right > rect.left && rect.bottom > rect.top;
}

void DrawScrollBars(TWindow* w, HDC dc) {
    for (int bar : {SB_VERT, SB_HORZ}) {
        TBarGeometry g;
        if (!Geometry(w, bar, g)) continue;
        const TScrollBarState& s = bar == SB_VERT ? w->VScroll : w->HScroll;
        // A bar with nowhere to scroll looks disabled even when Disabled is not set.
        const bool disabled = s.Disabled == ESB_DISABLE_BOTH || MaxPos(s) <= s.Min;
        const UINT inactive = disabled ? DFCS_INACTIVE : 0;
        const UINT pushed1 = s.Pressed == spArrow1 ? DFCS_PUSHED : 0, pushed2 = s.Pressed == spArrow2 ? DFCS_PUSHED : 0;
        DrawFrameControl(dc, &g.Arrow1, DFC_SCROLL, (g.Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive | pushed1 |
                                                        ((s.Disabled & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : 0));
        DrawFrameControl(dc, &g.Arrow2, DFC_SCROLL, (g.Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive | pushed2 |
                                                        ((s.Disabled & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : 0));
        RECT track = g.Bar;
        if (g.Vertical) {
            track.top = g.Arrow1.bottom;
            track.bottom = g.Arrow2.top;
        } else {
            track.left = g.Arrow1.right;
            track.right = g.Arrow2.left;
        }
        FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
        // A page area held down shows dark between its arrow and the thumb.
        if (!disabled && (s.Pressed == spPageBefore || s.Pressed == spPageAfter)) {
            RECT page = track;
            if (s.Pressed == spPageBefore) (g.Vertical ? page.bottom : page.right) = g.Vertical ? g.Thumb.top : g.Thumb.left;
            else (g.Vertical ? page.top : page.left) = g.Vertical ? g.Thumb.bottom : g.Thumb.right;
            FillRect(dc, &page, GetSysColorBrush(COLOR_3DDKSHADOW));
        }
        if (!disabled && g.ThumbSize > 0) {
            RECT thumb = g.Thumb;
            FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
        }
    }
    RECT v, h;
    if (ScrollBarRect(w, SB_VERT, v) && ScrollBarRect(w, SB_HORZ, h)) {
        // Columns come from the vertical bar and rows from the horizontal one: bars {100,0,116,80}
        // and {0,80,100,96} leave the corner {100,80,116,96}.
        RECT box{v.left, h.top, v.right, h.bottom};
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    }
}

void TrackScrollBar(TWindow* w, int bar, POINT screenPt) {
    TBarGeometry g;
    if (!Geometry(w, bar, g)) return;
    TScrollBarState* state = StateOf(w, bar);
    if (state->Disabled == ESB_DISABLE_BOTH) return;
    const UINT message = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    const RECT wr = ScreenWindowRect(w);
    const POINT start{screenPt.x - wr.left, screenPt.y - wr.top};
    const int part = PartAt(g, start);
    if (part == spNone) return;
    // Keeps the TWindow, and with it state, valid while handlers run, so Destroyed can still be
    // read after one has destroyed the window.
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    const HWND hwnd = w->Handle;
    // The message carries 16 bits of the position: 70000 arrives as 4464. A handler with a larger
    // range reads the full value from GetScrollInfo, for which TrackPos is set before each thumb
    // message.
    auto send = [&](WORD code, int pos) { SendTo(w, message, MAKELONG(code, WORD(int16_t(pos))), 0); };
    const int along = g.Vertical ? start.y : start.x;
    // The pointer's distance from the thumb's start, kept during the drag so the thumb does not
    // jump to the pointer.
    const int grab = along - (g.Vertical ? g.Thumb.top : g.Thumb.left);
    int thumbPos = state->Pos;
    // Where the pointer is now, in window coordinates.
    POINT pointer = start;
    bool released = false;
    auto press = [&](int pressed) {
        if (state->Pressed == pressed) return;
        state->Pressed = pressed;
        RedrawBars(w);
    };
    // An arrow or a page area acts once at the press, then repeats while held over it; a page
    // area stops once the thumb has reached the pointer.
    auto act = [&] {
        TBarGeometry now;
        if (!Geometry(w, bar, now) || PartAt(now, pointer) != part) return;
        send(part == spArrow1 ? SB_LINEUP : part == spArrow2 ? SB_LINEDOWN : part == spPageBefore ? SB_PAGEUP : SB_PAGEDOWN, 0);
    };
    TRepeat repeat{hwnd, act};
    // A handler may start another tracking loop, so the outer press is remembered and restored at
    // the end.
    TRepeat* outer = std::exchange(Repeating, &repeat);
    if (part != spThumb) {
        press(part);
        act();
        // Started after the first step, so a slow handler does not use up the initial delay.
        repeat.Timer = SetTimer(nullptr, 0, ScrollRepeatDelay, RepeatProc);
    } else {
        press(spThumb);
    }
    const int startPos = state->Pos;
    bool lost = false;
    // Taken by a modal form, a menu or another window: the repeat stops, and a dragged thumb goes
    // back where it was, as if the pointer had strayed off the bar; nothing more scrolls.
    auto loseMouse = [&] {
        // Tells the code after the loop that the closing messages have been dealt with, so
        // SB_ENDSCROLL is not sent twice.
        lost = true;
        if (repeat.Timer) KillTimer(nullptr, std::exchange(repeat.Timer, 0));
        if (w->Destroyed) return;
        press(spNone);
        if (part == spThumb) {
            state->TrackPos = startPos;
            send(SB_THUMBPOSITION, startPos);
        }
        if (!w->Destroyed) send(SB_ENDSCROLL, 0);
    };
    SetCapture(hwnd);
    RunTrackingLoop(
        w, "the scroll bar",
        [&](MSG& m) {
            if (m.hwnd != hwnd || (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)) return false;
            // The coordinates are signed: with the mouse captured the pointer can be left of or
            // above the client area, and 0xFFFB must read as -5, not 65531.
            POINT c{int16_t(LOWORD(uintptr_t(m.lParam))), int16_t(HIWORD(uintptr_t(m.lParam)))};
            pointer = POINT{c.x + w->Client.left, c.y + w->Client.top};
            if (part == spThumb) {
                TBarGeometry now;
                const int nowAlong = g.Vertical ? pointer.y : pointer.x;
                // Back where it was pressed, the thumb is where it was: the pointer's place, rounded
                // down, could give the position before, and one pixel may hold several positions.
                const bool inPlace = nowAlong == along;
                if (inPlace || Geometry(w, bar, now)) {
                    thumbPos = inPlace ? startPos : PosFromPoint(w, bar, now, nowAlong, grab);
                    state->TrackPos = thumbPos;
                    if (m.message == WM_MOUSEMOVE) send(SB_THUMBTRACK, thumbPos);
                }
            } else {
                TBarGeometry now;
                // Straying off the pressed part only lifts its look; act makes the same test, so
                // the repeat idles until the pointer returns.
                press(Geometry(w, bar, now) && PartAt(now, pointer) == part ? part : spNone);
            }
            if (m.message == WM_LBUTTONUP) released = true;
            return true;
        },
        [&] { return released || GetCapture() != hwnd; }, loseMouse);
    // Must come before the return, as repeat is about to go out of scope.
    Repeating = outer;
    if (repeat.Timer) KillTimer(nullptr, repeat.Timer);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (w->Destroyed || lost) return;
    press(spNone);
    if (part == spThumb) send(SB_THUMBPOSITION, thumbPos);
    if (!w->Destroyed) send(SB_ENDSCROLL, 0);
}

}  // namespace velmora::win

using namespace velmora::win;

// Applies range, page and position in that order, as each is limited by the one before, and
// returns the position that results: with 0..99 and Page 10, a request for 95 gives 90.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw) {
    TWindow* w = FindWindowOf(hwnd);
    TScrollBarState* s = w ? StateOf(w, bar) : nullptr;
    if (!s || !info) return 0;
    if (info->fMask & SIF_RANGE) {
        s->Min = info->nMin;
        s->Max = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s->Page = std::min<UINT>(info->nPage, UINT(s->Max - s->Min + 1));
    if (info->fMask & SIF_POS) s->Pos = info->nPos;
    // Runs whatever the mask holds, so a shorter range or larger page also pulls the old position
    // in.
    s->Pos = std::clamp(s->Pos, s->Min, MaxPos(*s));
    // Setting the position alone never shows or hides the bar.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        const bool scrollable = MaxPos(*s) > s->Min;
        if (info->fMask & SIF_DISABLENOSCROLL) {
            ShowBar(w, bar, true);
            s->Disabled = scrollable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
        } else {
            ShowBar(w, bar, scrollable);
        }
    }
    if (redraw) RedrawBars(w);
    return s->Pos;
}

// Fills just the fields named in fMask and leaves the others as the caller had them.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
    TWindow* w = FindWindowOf(hwnd);
    TScrollBarState* s = w ? StateOf(w, bar) : nullptr;
    if (!s || !info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->Min;
        info->nMax = s->Max;
    }
    if (info->fMask & SIF_PAGE) info->nPage = s->Page;
    if (info->fMask & SIF_POS) info->nPos = s->Pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->TrackPos;
    return TRUE;
}

// Returns the position before the call, unlike SetScrollInfo, which returns the new one.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    TWindow* w = FindWindowOf(hwnd);
    TScrollBarState* s = w ? StateOf(w, bar) : nullptr;
    if (!s) return 0;
    const int previous = s->Pos;
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return previous;
}

int GetScrollPos(HWND hwnd, int bar) {
    TWindow* w = FindWindowOf(hwnd);
    TScrollBarState* s = w ? StateOf(w, bar) : nullptr;
    return s ? s->Pos : 0;
}

// Goes through SetScrollInfo, so the position is clamped again, and a range with nothing to
// scroll, such as 0..0, hides the bar.
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    return FindWindowOf(hwnd) && StateOf(FindWindowOf(hwnd), bar) ? (SetScrollInfo(hwnd, bar, &info, redraw), TRUE) : FALSE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    TWindow* w = FindWindowOf(hwnd);
    TScrollBarState* s = w ? StateOf(w, bar) : nullptr;
    if (!s) return FALSE;
    if (minPos) *minPos = s->Min;
    if (maxPos) *maxPos = s->Max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    if (bar == SB_BOTH || bar == SB_HORZ) ShowBar(w, SB_HORZ, show);
    if (bar == SB_BOTH || bar == SB_VERT) ShowBar(w, SB_VERT, show);
    return TRUE;
}

// ESB_DISABLE_BOTH also makes TrackScrollBar ignore presses. The setting lasts until the next call
// here, or a SetScrollInfo with SIF_DISABLENOSCROLL and a new range or page, replaces it.
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    if (bar == SB_BOTH || bar == SB_HORZ) w->HScroll.Disabled = arrows;
    if (bar == SB_BOTH || bar == SB_VERT) w->VScroll.Disabled = arrows;
    RedrawBars(w);
    return TRUE;
}
