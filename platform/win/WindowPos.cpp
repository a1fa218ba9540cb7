// Positions, sizes, z-order and visibility of windows, with the messages that go with them;
// deferred positioning, placement, and finding the window under a point.
#include "platform/gdi/Gdi.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>

namespace velmora::win {

// Keeps each window's rectangle, client area, z-order and visible state in step, and tells the
// window about changes through messages. SetWindowPos, MoveWindow, ShowWindow, SetWindowPlacement
// and EndDeferWindowPos all end in SetWindowPosImpl, which asks the window, recomputes the client
// area, reorders siblings, invalidates what changed and then reports. The order of a parent's
// Children is the z-order, front first, and both positioning and hit testing rely on it. Rect is
// in the parent's coordinates, while Client is relative to the window's own top left corner.
// Messages can destroy the window midway, so the longer paths hold it and test Destroyed after
// sending.
void NotifyWindowChanged(TWindow* w);

namespace {

// Turns a client rectangle stored relative to the window into the coordinates of windowRect:
// client (4,22)-(196,96) in a window at (100,50) gives (104,72)-(296,146).
RECT InParent(const RECT& clientInWindow, const RECT& windowRect) {
    RECT r = clientInWindow;
    OffsetRect(&r, windowRect.left, windowRect.top);
    return r;
}

// The reverse of InParent, plus clamping, so that a WM_NCCALCSIZE answer can't put the client area
// outside the window. It works from w->Rect, which must already hold the new position and size.
void ApplyClient(TWindow* w, const RECT& clientInParent) {
    RECT c = clientInParent;
    OffsetRect(&c, -w->Rect.left, -w->Rect.top);
    c.left = std::clamp<LONG>(c.left, 0, w->Width());
    c.top = std::clamp<LONG>(c.top, 0, w->Height());
    // Left and top are clamped first because they are the lower bounds here; std::clamp needs its
    // low bound to be no greater than its high one.
    c.right = std::clamp<LONG>(c.right, c.left, w->Width());
    c.bottom = std::clamp<LONG>(c.bottom, c.top, w->Height());
    w->Client = c;
}

// Needs a window with a parent. Among the desktop's children, topmost windows form a band at the
// front of the list; children of other windows have no bands.
void MoveInZOrder(TWindow* w, HWND insertAfter) {
    auto& list = w->Parent->Children;
    const bool desktop = w->Parent->IsDesktop();
    if (insertAfter == HWND_TOPMOST && desktop) w->ExStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST && desktop) w->ExStyle &= ~WS_EX_TOPMOST;
    // Taken out before any position is looked up, so the iterators below stay valid. A window
    // named as its own insertAfter is then not found and goes to the front of its band.
    std::erase(list, w);
    // Runs after the topmost bit has been updated, so it picks the band the window now belongs to.
    // With T1 and T2 topmost in [T1, T2, A, B], raising B gives [T1, T2, B, A].
    auto frontOfBand = [&] {
        auto pos = list.begin();
        if (desktop && !(w->ExStyle & WS_EX_TOPMOST))
            while (pos != list.end() && ((*pos)->ExStyle & WS_EX_TOPMOST)) ++pos;
        return pos;
    };
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        list.insert(frontOfBand(), w);
    } else if (insertAfter == HWND_BOTTOM) {
        // Sending a topmost window to the bottom takes it out of the topmost band; otherwise a
        // topmost window would lie behind ordinary ones.
        if (desktop && (w->ExStyle & WS_EX_TOPMOST)) w->ExStyle &= ~WS_EX_TOPMOST;
        list.push_back(w);
    } else {
        TWindow* after = FindWindowOf(insertAfter);
        auto it = after ? std::find(list.begin(), list.end(), after) : list.end();
        // A handle that names no window, or one that is not a sibling, is treated like HWND_TOP.
        if (it == list.end()) list.insert(frontOfBand(), w);
        else list.insert(it + 1, w);
    }
}

// Owned windows stay in front of their owner.
void RaiseOwned(TWindow* owner) {
    auto& list = Desktop()->Children;
    std::vector<TWindow*> owned;
    // Collected first because the loop below reorders the same list.
    for (TWindow* w : list)
        if (w->Owner == owner) owned.push_back(w);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        TWindow* w = *it;
        auto self = std::find(list.begin(), list.end(), w);
        auto pos = std::find(list.begin(), list.end(), owner);
        // A larger iterator means further back, so only windows behind the owner are moved; those
        // already in front keep their place.
        if (self > pos) {
            list.erase(self);
            pos = std::find(list.begin(), list.end(), owner);
            list.insert(pos, w);
        }
        // Done even if w itself didn't move, so windows owned by w also end up in front of it.
        RaiseOwned(w);
    }
}

void FillMinMaxInfo(TWindow* w, MINMAXINFO& info) {
    const HMONITOR monitor = MonitorFromWindow(w->Handle, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi;
    GetMonitorInfoW(monitor, &mi);
    // Measures the frame on a 1000 by 1000 probe. Scroll bars are masked out because they would
    // otherwise count as frame on the right and bottom.
    const RECT client = DefaultClientRect(w->Style & ~(WS_HSCROLL | WS_VSCROLL), w->ExStyle, RECT{0, 0, 1000, 1000});
    const int frameX = (w->Style & WS_THICKFRAME) ? client.left : 0;
    // Taken from the bottom edge, since the top inset also includes the caption.
    const int frameY = (w->Style & WS_THICKFRAME) ? 1000 - client.bottom : 0;
    // A maximized window with a thick frame is larger than the work area by one frame on each
    // side, so the frame falls outside it. With a 1920x1040 work area at (0,0) and a frame of 4,
    // the size is 1928x1048 at (-4,-4).
    info.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left + 2 * frameX, mi.rcWork.bottom - mi.rcWork.top + 2 * frameY};
    info.ptMaxPosition = POINT{mi.rcWork.left - frameX, mi.rcWork.top - frameY};
    info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
}

}  // namespace

// Defaults go in before the message, so a handler needs to change only the fields it cares about;
// the result includes its edits.
MINMAXINFO QueryMinMaxInfo(TWindow* w) {
    MINMAXINFO info{};
    FillMinMaxInfo(w, info);
    SendTo(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

// Peels the non-client parts off from the outside in and answers in the coordinates of windowRect.
// With a frame of 4 and a caption of 18, (0,0)-(200,100) becomes (4,22)-(196,96).
RECT DefaultClientRect(DWORD style, DWORD exStyle, const RECT& windowRect) {
    RECT r = windowRect;
    int frame = 0;
    // Only the widest matching frame counts, so the styles are tested from thick to thin and never
    // added up.
    if (style & WS_THICKFRAME) frame = GetSystemMetrics(SM_CXFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) frame = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER) frame = GetSystemMetrics(SM_CXBORDER);
    InflateRect(&r, -frame, -frame);
    // WS_CAPTION is made of two bits, one of them WS_BORDER, so both must be set; a plain nonzero
    // test would give every bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    if (exStyle & WS_EX_CLIENTEDGE) InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    if (exStyle & WS_EX_STATICEDGE) InflateRect(&r, -1, -1);
    // A scroll bar takes room only if what is left after the frame can hold it.
    if ((style & WS_VSCROLL) && r.right - r.left >= GetSystemMetrics(SM_CXVSCROLL))
        r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if ((style & WS_HSCROLL) && r.bottom - r.top >= GetSystemMetrics(SM_CYHSCROLL))
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    // A window smaller than its frame gets an empty client area, not an inverted one: at width 6
    // with a frame of 4, right would be 2 and is raised to left, 4.
    r.right = std::max(r.left, r.right);
    r.bottom = std::max(r.top, r.bottom);
    return r;
}

// Recomputes the client area for an unchanged window rectangle. With FALSE as wParam the message
// carries a single RECT: the window rectangle goes in and the client rectangle comes back in the
// same coordinates.
void RecalcNonClient(TWindow* w) {
    RECT r = w->Rect;
    SendTo(w, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r));
    if (!w->Destroyed) ApplyClient(w, r);
}

// Returns false if the window is missing or is destroyed before the new rectangle is stored. Once
// the change has been applied the result is true, even if a later message destroys the window.
bool SetWindowPosImpl(TWindow* w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!w || w->Destroyed) return false;
    // Handlers called below may destroy the window; this reference keeps the object alive so
    // Destroyed can still be read.
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    if ((flags & SWP_HIDEWINDOW) && (w->Style & WS_VISIBLE)) {
        // What holds the mouse in it, or was opened for it, ends while it still shows.
        EndTrackingWith(w);
        if (w->Destroyed) return false;
    }
    WINDOWPOS wp;
    wp.hwnd = w->Handle;
    wp.hwndInsertAfter = insertAfter;
    // Real values are filled in even under SWP_NOMOVE or SWP_NOSIZE, so handlers see the true
    // rectangle and their edits can be detected by comparison.
    wp.x = (flags & SWP_NOMOVE) ? w->Rect.left : x;
    wp.y = (flags & SWP_NOMOVE) ? w->Rect.top : y;
    wp.cx = (flags & SWP_NOSIZE) ? w->Width() : std::max(0, cx);
    wp.cy = (flags & SWP_NOSIZE) ? w->Height() : std::max(0, cy);
    const bool wasVisible = (w->Style & WS_VISIBLE) != 0;
    // From here on the flags describe real changes: showing a visible window, hiding a hidden one,
    // or moving to the same place drops out and causes no repaint.
    if ((flags & SWP_SHOWWINDOW) && wasVisible) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !wasVisible) flags &= ~SWP_HIDEWINDOW;
    if (wp.x == w->Rect.left && wp.y == w->Rect.top) flags |= SWP_NOMOVE;
    if (wp.cx == w->Width() && wp.cy == w->Height()) flags |= SWP_NOSIZE;
    wp.flags = flags;
    if (!(flags & SWP_NOSENDCHANGING)) {
        SendTo(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (w->Destroyed) return false;
        // The handler may have written any size, so negative ones are cut to zero again.
        wp.cx = std::max(0, wp.cx);
        wp.cy = std::max(0, wp.cy);
        flags = wp.flags;
        // A position or size edited by the handler takes effect even when the caller asked for no
        // move or no resize.
        if (wp.x != w->Rect.left || wp.y != w->Rect.top) flags &= ~SWP_NOMOVE;
        if (wp.cx != w->Width() || wp.cy != w->Height()) flags &= ~SWP_NOSIZE;
    }
    const RECT oldRect = w->Rect;
    const RECT oldClient = w->Client;
    const bool moved = !(flags & SWP_NOMOVE);
    const bool sized = !(flags & SWP_NOSIZE);
    // SWP_FRAMECHANGED forces a new client calculation even when the rectangle stays the same, as
    // is needed after a style change.
    if (moved || sized || (flags & SWP_FRAMECHANGED)) {
        const RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
        NCCALCSIZE_PARAMS params;
        // On input the three rectangles are the new window, old window and old client area, all in
        // parent coordinates. The handler replaces the first with the new client area, which is
        // why newRect is kept separately.
        params.rgrc[0] = newRect;
        params.rgrc[1] = oldRect;
        params.rgrc[2] = InParent(oldClient, oldRect);
        params.lppos = &wp;
        SendTo(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        if (w->Destroyed) return false;
        // Must come before ApplyClient, which offsets and clamps against the stored rectangle.
        w->Rect = newRect;
        ApplyClient(w, params.rgrc[0]);
        ResizeSurface(w);
        // NormalRect follows the window only in its normal state; while minimized or maximized it
        // keeps the place to restore to.
        if (!w->Minimized && !w->Maximized) w->NormalRect = w->Rect;
    }
    bool zChanged = false;
    if (!(flags & SWP_NOZORDER) && w->Parent) {
        // Comparing the whole order before and after reveals whether anything really moved,
        // including owned windows, so raising the front window again causes no repaint.
        const std::vector<TWindow*> before = w->Parent->Children;
        MoveInZOrder(w, wp.hwndInsertAfter);
        if (w->IsTopLevel() && !(flags & SWP_NOOWNERZORDER)) RaiseOwned(w);
        zChanged = before != w->Parent->Children;
    }
    if (flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) {
        w->Style &= ~WS_VISIBLE;
        HWND focus = GetFocus();
        TWindow* f = FindWindowOf(focus);
        // Focus must not stay inside a hidden child, so it passes to the parent. Top-level windows
        // are dealt with by ActivateAfterHide further down.
        if (f && (f == w || IsAncestorOf(w, f)) && w->IsChild()) SetFocus(w->Parent->Handle);
        if (GetCapture() && (GetCapture() == w->Handle || IsChild(w->Handle, GetCapture()))) ReleaseCapture();
    }
    const bool nowVisible = (w->Style & WS_VISIBLE) != 0;
    const bool changed = moved || sized || zChanged || (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
    if (!(flags & SWP_NOREDRAW) && changed) {
        // The client origin must also be unchanged within the window; otherwise the children would
        // shift on screen and their old pixels would be in the wrong place.
        const bool resizedInPlace = sized && !moved && !zChanged && wasVisible && nowVisible &&
                                    !(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) &&
                                    w->Client.left == oldClient.left && w->Client.top == oldClient.top;
        if (!w->IsTopLevel() && resizedInPlace) {
            // Only the size changed: what still shows of the window's children stays where it
            // is. The parent repaints what the window left, the window repaints itself (and the
            // children it paints over), and its children repaint only where they were out of
            // sight before; a child that moves or changes size with it repaints on its own.
            TRgn left(oldRect);
            // Both rectangles are in parent coordinates. Shrinking from 100 to 80 wide leaves a
            // strip 20 wide for the parent to repaint.
            left.Subtract(w->Rect);
            if (!left.Empty()) InvalidateWindowArea(w->Parent, &left, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
            InvalidateWindowArea(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            // Measured from the client origin: growing from 100 to 130 wide leaves the strip from
            // x 100 to 130, which is invalidated together with the children in it.
            TRgn uncovered(RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top});
            uncovered.Subtract(RECT{0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top});
            if (!uncovered.Empty()) InvalidateWindowArea(w, &uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        } else if (!w->IsTopLevel()) {
            if (wasVisible && (moved || sized || (flags & SWP_HIDEWINDOW) || zChanged)) InvalidateExposed(w->Parent, oldRect);
            if (nowVisible) InvalidateWindowArea(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        } else if (nowVisible && (sized || (flags & (SWP_SHOWWINDOW | SWP_FRAMECHANGED)))) {
            // A top-level window that only moved or changed z-order is not invalidated.
            InvalidateWindowArea(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    } else if ((flags & SWP_FRAMECHANGED) && nowVisible) {
        // SWP_FRAMECHANGED always counts as a change, so this branch is reached only with
        // SWP_NOREDRAW; it marks the frame and leaves the children out.
        w->NcPaintNeeded = true;
        InvalidateWindowArea(w, nullptr, RDW_FRAME | RDW_NOCHILDREN);
    }
    if (w->IsTopLevel() && changed) NotifyWindowChanged(w);
    if (flags & SWP_HIDEWINDOW) ActivateAfterHide(w);
    if (w->IsTopLevel() && nowVisible && !(flags & SWP_NOACTIVATE) && !(w->ExStyle & WS_EX_NOACTIVATE))
        SetActiveWindow(w->Handle);
    if (w->Destroyed) return true;
    // Reports the flags as they were finally applied, not as the caller or the handler left them.
    wp.flags = flags;
    SendTo(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return true;
}

}  // namespace velmora::win

using namespace velmora::win;

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    TWindow* w = FindWindowOf(hwnd, true);
    if (!w || !rect) return FALSE;
    *rect = w->IsDesktop() ? w->Rect : ScreenWindowRect(w);
    return TRUE;
}

// Left and top are always zero, so right and bottom are the client width and height.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    TWindow* w = FindWindowOf(hwnd, true);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    TWindow* w = FindWindowOf(hwnd, true);
    if (!w || !pt) return FALSE;
    const POINT o = ClientOrigin(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    TWindow* w = FindWindowOf(hwnd, true);
    if (!w || !pt) return FALSE;
    const POINT o = ClientOrigin(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// A null handle stands for the desktop. With client origins at (300,200) and (100,50), each point
// is shifted by (200,150).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    TWindow* a = from ? FindWindowOf(from, true) : Desktop();
    TWindow* b = to ? FindWindowOf(to, true) : Desktop();
    if (!a || !b) return 0;
    const POINT oa = ClientOrigin(a), ob = ClientOrigin(b);
    const int dx = oa.x - ob.x, dy = oa.y - ob.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed as two signed 16-bit halves, x in the low one. Zero can mean a failed
    // lookup or two equal origins.
    return MAKELONG(WORD(int16_t(dx)), WORD(int16_t(dy)));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return SetWindowPosImpl(FindWindowOf(hwnd), insertAfter, x, y, cx, cy, flags) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND hwnd, int cmdShow) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    const BOOL wasVisible = (w->Style & WS_VISIBLE) ? TRUE : FALSE;
    const bool child = !w->IsTopLevel();
    UINT flags = SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    auto show = [&](bool activate) {
        // WM_SHOWWINDOW announces a real change of visibility only, so it is skipped for a window
        // already showing.
        if (!wasVisible) {
            SendTo(w, WM_SHOWWINDOW, TRUE, 0);
            if (w->Destroyed) return;
        }
        UINT f = flags | SWP_SHOWWINDOW;
        if (!activate || child) f |= SWP_NOACTIVATE;
        // Activating a top-level window also raises it, so HWND_TOP is allowed to take effect; in
        // the other cases SWP_NOZORDER makes it irrelevant.
        if (activate && !child) f &= ~SWP_NOZORDER;
        SetWindowPosImpl(w, HWND_TOP, 0, 0, 0, 0, f);
    };
    // SWP_FRAMECHANGED makes the client area be recomputed even if the rectangle is the same.
    // Activation is left to show, which follows.
    auto restoreTo = [&](const RECT& r) {
        flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPosImpl(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        flags |= SWP_NOMOVE | SWP_NOSIZE;
    };
    switch (cmdShow) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            SendTo(w, WM_SHOWWINDOW, FALSE, 0);
            SetWindowPosImpl(w, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOACTIVATE);
            break;
        case SW_SHOWMAXIMIZED: {
            if (!w->Maximized) {
                // A minimized window already saved its normal rectangle, so it must not be saved
                // again here.
                if (!w->Minimized) w->NormalRect = w->Rect;
                const MINMAXINFO info = QueryMinMaxInfo(w);
                // Set before the move; otherwise SetWindowPosImpl would store the maximized
                // rectangle as NormalRect and the restore position would be lost.
                w->Maximized = true;
                w->Minimized = false;
                w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
                const RECT r{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                             info.ptMaxPosition.y + info.ptMaxSize.y};
                restoreTo(r);
            }
            show(true);
            break;
        }
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            // Minimizing leaves Rect and the Maximized flag alone, so restoring can tell which
            // state to go back to.
            if (!w->Minimized) {
                if (!w->Maximized) w->NormalRect = w->Rect;
                w->Minimized = true;
                w->Style = (w->Style | WS_MINIMIZE);
                SendTo(w, WM_SIZE, SIZE_MINIMIZED, 0);
            }
            show(false);
            if (!w->Destroyed && GetActiveWindow() == hwnd) ActivateAfterHide(w);
            NotifyWindowChanged(w);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            if (w->Minimized || w->Maximized) {
                // Both flags set means the window was minimized while maximized. It then returns
                // to maximized, and since Rect was never changed no move is needed.
                const bool wasMax = w->Maximized && w->Minimized;
                w->Minimized = false;
                w->Style &= ~WS_MINIMIZE;
                if (!wasMax) {
                    // Cleared before restoreTo so that SetWindowPosImpl treats the window as
                    // normal again and NormalRect follows its final position.
                    w->Maximized = false;
                    w->Style &= ~WS_MAXIMIZE;
                    restoreTo(w->NormalRect);
                }
                InvalidateWindowArea(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
            }
            show(true);
            break;
        case SW_SHOWNOACTIVATE:
            if (w->Minimized) {
                w->Minimized = false;
                w->Style &= ~WS_MINIMIZE;
            }
            show(false);
            break;
        case SW_SHOWNA:
            show(false);
            break;
        case SW_SHOW:
        default:
            show(true);
            break;
    }
    return wasVisible;
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !placement) return FALSE;
    placement->flags = 0;
    // Minimized is tested first because a window minimized from the maximized state has both flags
    // set.
    placement->showCmd = w->Minimized ? SW_SHOWMINIMIZED : w->Maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->rcNormalPosition = (w->Minimized || w->Maximized) ? w->NormalRect : w->Rect;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !placement) return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // A minimized or maximized window isn't moved now; the rectangle is only stored below and used
    // at the next restore.
    if (!w->Minimized && !w->Maximized)
        SetWindowPosImpl(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Stored after the move, because SetWindowPosImpl writes NormalRect itself.
    w->NormalRect = r;
    ShowWindow(hwnd, int(placement->showCmd));
    return TRUE;
}

// Runs DefaultClientRect on a large probe and adds the insets it finds around the given client
// rectangle. With a frame of 4 and a caption of 18, (0,0)-(300,200) becomes (-4,-22)-(304,204).
// Scroll bars are not included.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    const RECT outer{0, 0, 10000, 10000};
    const RECT inner = DefaultClientRect(style & ~(WS_HSCROLL | WS_VSCROLL), exStyle, outer);
    rect->left -= inner.left;
    rect->top -= inner.top;
    rect->right += outer.right - inner.right;
    rect->bottom += outer.bottom - inner.bottom;
    if (menu) rect->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}

// The batch behind an HDWP, allocated by BeginDeferWindowPos and freed by EndDeferWindowPos or by
// a failed DeferWindowPos. It holds at most one entry per window.
struct HDWP__ {
    std::vector<WINDOWPOS> Positions;
};

// The count only reserves space; more windows can be added, and a negative count is taken as zero.
HDWP BeginDeferWindowPos(int count) {
    auto* info = new HDWP__;
    info->Positions.reserve(size_t(std::max(0, count)));
    return info;
}

HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!info) return nullptr;
    // An invalid window ends the whole batch: it is freed here, so the caller must drop the old
    // handle and go on with the returned null.
    if (!IsWindow(hwnd)) {
        delete info;
        return nullptr;
    }
    for (WINDOWPOS& wp : info->Positions)
        if (wp.hwnd == hwnd) {
            // A second request for a window replaces the first one entirely, flags included, but
            // keeps its place in the order.
            wp = WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags};
            return info;
        }
    info->Positions.push_back(WINDOWPOS{hwnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info) {
    if (!info) return FALSE;
    // The entries are moved out and the batch freed before any window is touched, so the handle is
    // already gone when messages run.
    std::vector<WINDOWPOS> positions = std::move(info->Positions);
    delete info;
    // Entries are applied one after another, in order. Each handle is looked up only now, since an
    // earlier step may have destroyed the window; SetWindowPosImpl ignores a null one, and the
    // result is still TRUE.
    for (const WINDOWPOS& wp : positions)
        SetWindowPosImpl(FindWindowOf(wp.hwnd), wp.hwndInsertAfter, wp.x, wp.y, wp.cx, wp.cy, wp.flags);
    return TRUE;
}

// ---- Windows under a point ----

namespace {
// The region is relative to the window's corner, so the screen point is shifted before the test.
// Without a region the whole rectangle counts.
bool InShape(TWindow* w, POINT screenPt) {
    const RECT r = ScreenWindowRect(w);
    if (!PtInRect(&r, screenPt)) return false;
    return !w->Region || PtInRegion(w->Region, screenPt.x - r.left, screenPt.y - r.top);
}
}  // namespace

HWND WindowFromPoint(POINT pt) {
    TWindow* found = nullptr;
    // Children are listed front first, so the first match is the window on top at that point.
    for (TWindow* top : Desktop()->Children)
        if ((top->Style & WS_VISIBLE) && !top->Minimized && InShape(top, pt)) {
            found = top;
            break;
        }
    if (!found) return nullptr;
    // A disabled top-level window keeps the point: nothing inside it takes input.
    if (!IsEnabledWindow(found)) return found->Handle;
    for (;;) {
        const RECT client = ScreenClientRect(found);
        // A point on the frame belongs to the window itself; children are searched only inside the
        // client area.
        if (!PtInRect(&client, pt)) break;
        TWindow* next = nullptr;
        for (TWindow* c : found->Children) {
            if (!(c->Style & WS_VISIBLE) || !InShape(c, pt)) continue;
            // A child answering HTTRANSPARENT is passed over and the search goes on with the
            // siblings behind it. The coordinates are packed as signed 16-bit halves, so negative
            // screen positions survive.
            if (SendTo(c, WM_NCHITTEST, 0, MAKELONG(WORD(int16_t(pt.x)), WORD(int16_t(pt.y)))) == HTTRANSPARENT) continue;
            next = c;
            break;
        }
        // A disabled window leaves the point to its parent.
        if (!next || !IsEnabledWindow(next)) break;
        found = next;
    }
    return found->Handle;
}

// Takes a point in the parent's client coordinates and looks at direct children only. A point
// outside the client area gives null, while one inside that hits no child gives the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
    TWindow* p = FindWindowOf(parent, true);
    if (!p) return nullptr;
    const RECT client{0, 0, p->Client.right - p->Client.left, p->Client.bottom - p->Client.top};
    if (!PtInRect(&client, pt)) return nullptr;
    const POINT screen{pt.x + ClientOrigin(p).x, pt.y + ClientOrigin(p).y};
    for (TWindow* c : p->Children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->Style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && !IsEnabledWindow(c)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->ExStyle & WS_EX_TRANSPARENT)) continue;
        if (InShape(c, screen)) return c->Handle;
    }
    return parent;
}

// CWP_ALL sets none of the skip flags, so hidden and disabled children can be returned too.
HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }
