// What a window does with the messages its own procedure leaves alone: the non-client frame
// (size, hit test, painting, caption buttons), text, background, activation and focus answers,
// cursors, system commands and printing.
#include "platform/gdi/Gdi.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>

namespace velmora::win {
namespace {

// WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both must be set. A plain nonzero
// test would also accept a window that has only a thin border.
bool HasCaption(const TWindow* w) { return (w->Style & WS_CAPTION) == WS_CAPTION; }

// The sizing frame is tested first because a captioned window also carries the WS_DLGFRAME and
// WS_BORDER bits. PaintFrame picks its frame in the same order; change one and the caption no
// longer sits inside the drawn frame.
int FrameWidth(const TWindow* w) {
    if (w->Style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
    if ((w->Style & WS_DLGFRAME) || (w->ExStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
    if (w->Style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
    return 0;
}

int CaptionHeight(const TWindow* w) {
    return GetSystemMetrics((w->ExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The caption bar and its buttons, in window coordinates.
struct TCaptionLayout {
    // Bar is filled in only for a window with a caption, and each other rectangle only when its
    // flag is set, so test those before reading a rectangle.
    RECT Bar;
    RECT Close, Max, Min, Help, Icon;
    bool HasClose = false, HasMax = false, HasMin = false, HasHelp = false, HasIcon = false;
};

// Places the buttons from the right end of the bar leftwards, `right` being the edge left for the
// next one. DrawCaption and HitTest both take their positions from here, which keeps what is drawn
// and what can be clicked the same. For a window 200 wide with a frame of 4 and a caption of 19,
// the bar spans 4 to 196 across and 4 to 22 down, buttons are 16 by 14, Close is 178 to 194, Max
// 160 to 176 and Min 144 to 160.
TCaptionLayout CaptionLayout(const TWindow* w) {
    TCaptionLayout l;
    if (!HasCaption(w)) return l;
    const int f = FrameWidth(w);
    const int h = CaptionHeight(w);
    l.Bar = RECT{f, f, w->Width() - f, f + h - 1};
    if (!(w->Style & WS_SYSMENU)) return l;
    const bool tool = (w->ExStyle & WS_EX_TOOLWINDOW) != 0;
    const int bh = h - 5, bw = tool ? bh : bh + 2;
    int right = l.Bar.right - 2;
    const int top = l.Bar.top + 2;
    l.HasClose = true;
    l.Close = RECT{right - bw, top, right, top + bh};
    right = l.Close.left - 2;
    // Either style is enough to lay out both buttons. The one whose style is absent is drawn
    // disabled, and NcButtonDown ignores a press on it. The help button gets a place only where
    // this pair has none.
    if (!tool && (w->Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) {
        l.HasMax = l.HasMin = true;
        l.Max = RECT{right - bw, top, right, top + bh};
        l.Min = RECT{l.Max.left - bw, top, l.Max.left, top + bh};
        right = l.Min.left - 2;
    } else if (w->ExStyle & WS_EX_CONTEXTHELP) {
        l.HasHelp = true;
        l.Help = RECT{right - bw, top, right, top + bh};
    }
    if (!tool && !(w->ExStyle & WS_EX_DLGMODALFRAME)) {
        l.HasIcon = true;
        l.Icon = RECT{l.Bar.left + 2, l.Bar.top + (h - 1 - 16) / 2, l.Bar.left + 18, l.Bar.top + (h - 1 - 16) / 2 + 16};
    }
    return l;
}

// Takes a screen point and answers with the first part that claims it: client area, sizing edges,
// caption with its buttons, then scroll bars. Whatever is left of the window is HTBORDER.
LRESULT HitTest(TWindow* w, POINT screen) {
    const RECT wr = ScreenWindowRect(w);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    const RECT cr = ScreenClientRect(w);
    if (PtInRect(&cr, screen)) return HTCLIENT;
    const POINT p{screen.x - wr.left, screen.y - wr.top};
    const int width = w->Width(), height = w->Height();
    // The edges of a maximized window do not size it, so a point there falls through to the tests
    // below.
    if ((w->Style & WS_THICKFRAME) && !w->Maximized) {
        const int f = FrameWidth(w);
        const int corner = GetSystemMetrics(SM_CXSIZE);
        const bool left = p.x < f, right = p.x >= width - f, top = p.y < f, bottom = p.y >= height - f;
        if (left || right || top || bottom) {
            // Corners reach further along an edge than the frame is thick, which makes them easier
            // to grab. With a frame of 4 and a corner of 18, the point (10, 2) is HTTOPLEFT while
            // (50, 2) is HTTOP.
            const bool nearLeft = p.x < corner, nearRight = p.x >= width - corner;
            const bool nearTop = p.y < corner, nearBottom = p.y >= height - corner;
            if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
            if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
            if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
            if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
            if (left) return HTLEFT;
            if (right) return HTRIGHT;
            if (top) return HTTOP;
            return HTBOTTOM;
        }
    }
    const TCaptionLayout l = CaptionLayout(w);
    // The bottom row is included, unlike in PtInRect, so the line DrawCaption fills just below the
    // bar still counts as caption.
    if (HasCaption(w) && p.y >= l.Bar.top && p.y <= l.Bar.bottom && p.x >= l.Bar.left && p.x < l.Bar.right) {
        if (l.HasClose && PtInRect(&l.Close, p)) return HTCLOSE;
        if (l.HasMax && PtInRect(&l.Max, p)) return HTMAXBUTTON;
        if (l.HasMin && PtInRect(&l.Min, p)) return HTMINBUTTON;
        if (l.HasHelp && PtInRect(&l.Help, p)) return HTHELP;
        // Only the horizontal position is compared, so the icon can be hit over the full height of
        // the bar and in the gap to its left.
        if (l.HasIcon && p.x < l.Icon.right) return HTSYSMENU;
        return HTCAPTION;
    }
    RECT bar;
    if ((w->Style & WS_VSCROLL) && ScrollBarRect(w, SB_VERT, bar) && PtInRect(&bar, p)) return HTVSCROLL;
    if ((w->Style & WS_HSCROLL) && ScrollBarRect(w, SB_HORZ, bar) && PtInRect(&bar, p)) return HTHSCROLL;
    // With both bars present a square is left where the column of the vertical one meets the row
    // of the horizontal one. On a sizable window it acts as the bottom right corner.
    if ((w->Style & WS_VSCROLL) && (w->Style & WS_HSCROLL)) {
        RECT v, h;
        if (ScrollBarRect(w, SB_VERT, v) && ScrollBarRect(w, SB_HORZ, h)) {
            const RECT box{v.left, h.top, v.right, h.bottom};
            if (PtInRect(&box, p)) return (w->Style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTGROWBOX;
        }
    }
    return HTBORDER;
}

// Each font is created at its first use and kept for later calls, so callers select it and put the
// old one back, but must not delete it. The negative height asks for a character height of 11
// rather than a cell height.
HFONT CaptionFont(bool tool) {
    static HFONT fonts[2] = {};
    HFONT& f = fonts[tool ? 1 : 0];
    if (!f) {
        LOGFONTW lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_BOLD;
        const char16_t face[] = u"Tahoma";
        std::copy(std::begin(face), std::end(face), lf.lfFaceName);
        f = CreateFontIndirectW(&lf);
    }
    return f;
}

// Pressed state of a caption button while the mouse holds it.
struct TButtonPress {
    HWND Window = nullptr;
    LRESULT Hit = HTNOWHERE;
    bool Down = false;
};
// One press serves the whole process, since the mouse holds one button at a time.
// TrackCaptionButton writes it and DrawCaption reads it to decide which button looks pushed.
TButtonPress& Press() {
    static TButtonPress press;
    return press;
}

void DrawCaption(TWindow* w, HDC dc, bool active) {
    const TCaptionLayout l = CaptionLayout(w);
    TRIVERTEX v[2];
    const COLORREF c1 = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const COLORREF c2 = GetSysColor(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    v[0].x = l.Bar.left;
    v[0].y = l.Bar.top;
    // Gradient vertices take 16-bit colour channels, so each 8-bit value moves into the high byte:
    // 0x80 becomes 0x8000.
    v[0].Red = COLOR16(GetRValue(c1) << 8);
    v[0].Green = COLOR16(GetGValue(c1) << 8);
    v[0].Blue = COLOR16(GetBValue(c1) << 8);
    v[1].x = l.Bar.right;
    v[1].y = l.Bar.bottom;
    v[1].Red = COLOR16(GetRValue(c2) << 8);
    v[1].Green = COLOR16(GetGValue(c2) << 8);
    v[1].Blue = COLOR16(GetBValue(c2) << 8);
    GRADIENT_RECT gr{0, 1};
    GradientFill(dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H);
    RECT line{l.Bar.left, l.Bar.bottom, l.Bar.right, l.Bar.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    RECT text = l.Bar;
    text.left += l.HasIcon ? 20 : 3;
    // The title ends two pixels before the leftmost button present. Min stands left of Max and
    // Close, and Help left of Close, hence the order of the tests.
    text.right = (l.HasMin ? l.Min.left : l.HasHelp ? l.Help.left : l.HasClose ? l.Close.left : l.Bar.right) - 2;
    const HGDIOBJ oldFont = SelectObject(dc, CaptionFont((w->ExStyle & WS_EX_TOOLWINDOW) != 0));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawTextW(dc, w->Text.c_str(), int(w->Text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    const TButtonPress& press = Press();
    auto button = [&](bool has, RECT r, UINT kind, LRESULT hit, bool disabled) {
        if (!has) return;
        UINT state = kind;
        // The press stays on record while the pointer slides off the button. Only Down changes
        // then, so the button pops up and can go down again.
        if (press.Window == w->Handle && press.Hit == hit && press.Down) state |= DFCS_PUSHED;
        if (disabled) state |= DFCS_INACTIVE;
        DrawFrameControl(dc, &r, DFC_CAPTION, state);
    };
    button(l.HasClose, l.Close, DFCS_CAPTIONCLOSE, HTCLOSE, w->Class && (w->Class->Style & CS_NOCLOSE));
    button(l.HasMax, l.Max, w->Maximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX, HTMAXBUTTON, !(w->Style & WS_MAXIMIZEBOX));
    button(l.HasMin, l.Min, DFCS_CAPTIONMIN, HTMINBUTTON, !(w->Style & WS_MINIMIZEBOX));
    button(l.HasHelp, l.Help, DFCS_CAPTIONHELP, HTHELP, false);
}

// Draws the frame into a DC whose origin is the window's top-left corner.
void PaintFrame(TWindow* w, HDC dc, bool active) {
    // The rectangle shrinks with every layer drawn, from the outer edge inwards, so the order of
    // the steps decides where each one lands.
    RECT r{0, 0, w->Width(), w->Height()};
    if (w->Style & WS_THICKFRAME) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        // The raised edge has already used two pixels on each side. A frame of 4 therefore gets
        // two more rings of one pixel each.
        const int rest = GetSystemMetrics(SM_CXFRAME) - 2;
        for (int i = 0; i < rest; ++i) {
            FrameRect(dc, &r, GetSysColorBrush(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
            InflateRect(&r, -1, -1);
        }
    } else if ((w->Style & WS_DLGFRAME) || (w->ExStyle & WS_EX_DLGMODALFRAME)) {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        const int rest = GetSystemMetrics(SM_CXDLGFRAME) - 2;
        for (int i = 0; i < rest; ++i) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            InflateRect(&r, -1, -1);
        }
    } else if (w->Style & WS_BORDER) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    if (HasCaption(w)) {
        DrawCaption(w, dc, active);
        // The full caption height is the bar plus the separator line under it, so the inner edges
        // below start right after that line.
        r.top += CaptionHeight(w);
    }
    if (w->ExStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (w->ExStyle & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    DrawScrollBars(w, dc);
}

// A child's frame counts as active whenever the top-level window that holds it is the active one.
bool IsActiveFrame(const TWindow* w) {
    const TWindow* top = TopLevelOf(const_cast<TWindow*>(w));
    return top && top->Handle == GetActiveWindow();
}

void RedrawFrame(TWindow* w, bool active) {
    // A client area that fills the whole window leaves no frame to draw.
    if (!IsShowing(w) || w->Client == RECT{0, 0, w->Width(), w->Height()}) return;
    HDC dc = GetWindowDC(w->Handle);
    if (!dc) return;
    // The client area belongs to the window's own painting.
    ExcludeClipRect(dc, w->Client.left, w->Client.top, w->Client.right, w->Client.bottom);
    PaintFrame(w, dc, active);
    ReleaseDC(w->Handle, dc);
}

// Holds a caption button pressed while the mouse keeps its button down; true when it was
// released over the button.
bool TrackCaptionButton(TWindow* w, LRESULT hit) {
    // This refers to the shared record, so each change made here shows up in the next RedrawFrame.
    // The caller must keep the window object alive, because messages handled in the loop may
    // destroy the window.
    TButtonPress& press = Press();
    press = TButtonPress{w->Handle, hit, true};
    RedrawFrame(w, IsActiveFrame(w));
    const HWND hwnd = w->Handle;
    // With the capture held, moves and the release arrive here even when the pointer is outside
    // the window. Losing the capture is also what ends the loop early.
    SetCapture(hwnd);
    bool released = false, up = false;
    // Let go, or taken by a modal form, a menu or another window: the button shows released.
    auto unpress = [&] {
        press = TButtonPress{};
        if (!w->Destroyed) RedrawFrame(w, IsActiveFrame(w));
    };
    RunTrackingLoop(
        w, "the caption button",
        [&](MSG& m) {
            if (m.hwnd != hwnd || (m.message != WM_MOUSEMOVE && m.message != WM_LBUTTONUP)) return false;
            // The halves are signed, as a captured mouse can be left of or above the client area:
            // 0xFFFB means -5, not 65531.
            POINT pt{int16_t(LOWORD(uintptr_t(m.lParam))), int16_t(HIWORD(uintptr_t(m.lParam)))};
            ClientToScreen(hwnd, &pt);
            // The same hit test that found the button decides whether the pointer is still over
            // it. The point is converted to screen coordinates for that.
            const bool over = HitTest(w, pt) == hit;
            if (over != press.Down) {
                press.Down = over;
                RedrawFrame(w, IsActiveFrame(w));
            }
            if (m.message == WM_LBUTTONUP) {
                // Only a release over the button counts as a click. If the capture goes elsewhere
                // first, this line is not reached and the answer stays false.
                released = over;
                up = true;
            }
            return true;
        },
        [&] { return up || GetCapture() != hwnd; }, unpress);
    // The capture may already belong to another window, which must keep it.
    if (GetCapture() == w->Handle) ReleaseCapture();
    unpress();
    return released;
}

HCURSOR CursorForHit(LRESULT hit) {
    switch (hit) {
        case HTLEFT:
        case HTRIGHT: return LoadCursorW(nullptr, IDC_SIZEWE);
        case HTTOP:
        case HTBOTTOM: return LoadCursorW(nullptr, IDC_SIZENS);
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: return LoadCursorW(nullptr, IDC_SIZENWSE);
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: return LoadCursorW(nullptr, IDC_SIZENESW);
        default: return LoadCursorW(nullptr, IDC_ARROW);
    }
}

HBRUSH ClassBrush(const TWindow* w) {
    HBRUSH brush = w->Class ? w->Class->Background : nullptr;
    // Values 1 to COLOR_MENUBAR + 1 cannot be real brush handles here. A class registered with
    // COLOR_WINDOW + 1, which is 6, gets the brush of colour 5.
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // A system colour index plus one stands for that colour's brush.
    if (brush && value <= uintptr_t(COLOR_MENUBAR) + 1) return GetSysColorBrush(int(value - 1));
    return brush;
}

// The low four bits of a system command carry details of the press, so they are masked off before
// the command is compared. SC_MOVE | HTCAPTION, 0xF012, is thus still SC_MOVE, 0xF010.
LRESULT SysCommand(TWindow* w, WPARAM command, LPARAM lParam) {
    switch (command & 0xFFF0) {
        case SC_CLOSE:
            if (w->Class && (w->Class->Style & CS_NOCLOSE)) return 0;
            // Closing is sent as a message rather than done here, so the window's own procedure
            // can ask the user or refuse.
            SendTo(w, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE: ShowWindow(w->Handle, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(w->Handle, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(w->Handle, SW_RESTORE); return 0;
        case SC_CONTEXTHELP: EnterContextHelpMode(w); return 0;
        case SC_MOVE:
        case SC_SIZE: {
            // A press on the caption or a frame edge says which in the low bits and where in the
            // point; the keyboard's command has neither.
            std::optional<POINT> pressedAt;
            if (command & 0x000F) pressedAt = POINT{int16_t(LOWORD(uintptr_t(lParam))), int16_t(HIWORD(uintptr_t(lParam)))};
            if ((command & 0xFFF0) == SC_MOVE) {
                TrackMoveSize(w, HTCAPTION, pressedAt);
                return 0;
            }
            // Undoes the packing in NcButtonDown: low bits 1 to 8 become HTLEFT to HTBOTTOMRIGHT.
            // 8 gives 8 + 10 - 1 = 17, which is HTBOTTOMRIGHT. Without low bits, the bottom right
            // corner is used.
            const LRESULT hit = LRESULT(command & 0x000F) + HTLEFT - 1;
            TrackMoveSize(w, (command & 0x000F) ? hit : HTBOTTOMRIGHT, pressedAt);
            return 0;
        }
        default: return 0;
    }
}

// Turns a press on the frame into a system command sent to the window, so that its own procedure
// sees the command before SysCommand acts on it. Scroll bars are the exception and are tracked
// directly.
LRESULT NcButtonDown(TWindow* w, LRESULT hit, LPARAM lParam) {
    TWindow* top = TopLevelOf(w);
    switch (hit) {
        case HTCAPTION:
            if (top == w && !w->Maximized) SendTo(w, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
            return 0;
        case HTLEFT:
        case HTRIGHT:
        case HTTOP:
        case HTTOPLEFT:
        case HTTOPRIGHT:
        case HTBOTTOM:
        case HTBOTTOMLEFT:
        case HTBOTTOMRIGHT:
            // The edge travels in the low four bits, counted from 1 because 0 means the keyboard
            // asked: HTLEFT, 10, becomes 1. SysCommand turns it back.
            if (top == w && (w->Style & WS_THICKFRAME)) SendTo(w, WM_SYSCOMMAND, SC_SIZE + WPARAM(hit - HTLEFT + 1), lParam);
            return 0;
        case HTCLOSE:
        case HTMAXBUTTON:
        case HTMINBUTTON:
        case HTHELP: {
            if (hit == HTMAXBUTTON && !(w->Style & WS_MAXIMIZEBOX)) return 0;
            if (hit == HTMINBUTTON && !(w->Style & WS_MINIMIZEBOX)) return 0;
            // Tracking runs a message loop in which the window can be destroyed. This reference
            // keeps the object valid so that Destroyed can still be read afterwards.
            std::shared_ptr<TWindow> hold = HoldWindow(w);
            if (!TrackCaptionButton(w, hit) || w->Destroyed) return 0;
            // The state is read after tracking, so the middle button restores or maximizes
            // according to how the window stands at the release.
            const WPARAM command = hit == HTCLOSE ? SC_CLOSE
                                   : hit == HTHELP ? SC_CONTEXTHELP
                                   : hit == HTMINBUTTON ? SC_MINIMIZE
                                   : w->Maximized ? SC_RESTORE : SC_MAXIMIZE;
            SendTo(w, WM_SYSCOMMAND, command, lParam);
            return 0;
        }
        case HTVSCROLL:
        case HTHSCROLL:
            TrackScrollBar(w, hit == HTVSCROLL ? SB_VERT : SB_HORZ,
                           POINT{int16_t(LOWORD(uintptr_t(lParam))), int16_t(HIWORD(uintptr_t(lParam)))});
            return 0;
        default: return 0;
    }
}

// Expects a DC whose origin is the window's top-left corner. It paints the frame there, then moves
// the origin to the client area for the background, the content and the children. The outer SaveDC
// and RestoreDC pair hands the DC back with its origin and clipping unchanged.
void PrintWindowInto(TWindow* w, HDC dc, LPARAM flags) {
    if ((flags & PRF_CHECKVISIBLE) && !IsShowing(w)) return;
    const int saved = SaveDC(dc);
    if (flags & PRF_NONCLIENT) PaintFrame(w, dc, IsActiveFrame(w));
    OffsetViewportOrgEx(dc, w->Client.left, w->Client.top, nullptr);
    // Keeps the content and the children inside the client area, so they cannot paint over the
    // frame just drawn.
    IntersectClipRect(dc, 0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top);
    if (flags & PRF_ERASEBKGND) SendTo(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    if (flags & PRF_CLIENT) SendTo(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    if (flags & PRF_CHILDREN)
        for (auto it = w->Children.rbegin(); it != w->Children.rend(); ++it) {
            // The list is walked from its end, so children nearer the front are painted later and
            // cover the others.
            TWindow* c = *it;
            if (!(c->Style & WS_VISIBLE)) continue;
            const int childSaved = SaveDC(dc);
            OffsetViewportOrgEx(dc, c->Rect.left, c->Rect.top, nullptr);
            // The origin now stands at the child's own corner, as WM_PRINT handling here expects.
            // The flags are passed on with PRF_CHILDREN still set, so the whole tree below gets
            // printed.
            SendTo(c, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
            RestoreDC(dc, childSaved);
        }
    RestoreDC(dc, saved);
}

void CopyText(const std::u16string& text, WPARAM maxCount, LPARAM buffer, LRESULT& count) {
    auto* out = reinterpret_cast<char16_t*>(buffer);
    if (!out || maxCount == 0) {
        count = 0;
        return;
    }
    // The limit includes the terminator. "Hello" with room for 4 gives "Hel", a zero and a count
    // of 3.
    const size_t n = std::min<size_t>(text.size(), maxCount - 1);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    count = LRESULT(n);
}

}  // namespace
}  // namespace velmora::win

using namespace velmora::win;

// Answers for a window whose own procedure passed the message on. Many cases do their work by
// sending a further message to the window (WM_SYSCOMMAND to WM_CLOSE, WM_WINDOWPOSCHANGED to
// WM_SIZE), so each stage can be overridden separately. An unknown handle gets 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return 0;
    switch (message) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            // A name can be a small resource number instead of a pointer, and reading that as text
            // would fault.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->Text = cs->lpszName;
            return TRUE;
        }
        case WM_NCCALCSIZE: {
            // A nonzero wParam means lParam points to NCCALCSIZE_PARAMS, whose first rectangle is
            // the proposed window. Otherwise lParam is a plain RECT. Either way the window
            // rectangle is replaced by the client rectangle.
            if (wParam) {
                auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
                params->rgrc[0] = DefaultClientRect(w->Style, w->ExStyle, params->rgrc[0]);
            } else if (lParam) {
                auto* r = reinterpret_cast<RECT*>(lParam);
                *r = DefaultClientRect(w->Style, w->ExStyle, *r);
            }
            return 0;
        }
        case WM_NCHITTEST:
            return HitTest(w, POINT{int16_t(LOWORD(uintptr_t(lParam))), int16_t(HIWORD(uintptr_t(lParam)))});
        case WM_NCPAINT:
            RedrawFrame(w, IsActiveFrame(w));
            return 0;
        case WM_NCACTIVATE:
            // The message itself says which state to draw, so the active window is not asked.
            RedrawFrame(w, wParam != 0);
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // Begin and end are needed even with nothing to draw: they mark the area as painted.
            // Without them WM_PAINT would keep coming.
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH brush = ClassBrush(w);
            // Zero says the background was not erased, which leaves it to the window's own
            // painting.
            if (!brush) return 0;
            RECT r;
            GetClipBox(reinterpret_cast<HDC>(wParam), &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
            return 1;
        }
        case WM_PRINT:
            PrintWindowInto(w, reinterpret_cast<HDC>(wParam), lParam);
            return 0;
        case WM_SETTEXT:
            w->Text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
            if (HasCaption(w)) RedrawFrame(w, IsActiveFrame(w));
            // Sent for windows without a caption too, as their text has changed all the same.
            NotifyWindowChanged(w);
            return TRUE;
        case WM_GETTEXT: {
            LRESULT count = 0;
            CopyText(w->Text, wParam, lParam, count);
            return count;
        }
        case WM_GETTEXTLENGTH: return LRESULT(w->Text.size());
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_SYSCOMMAND: return SysCommand(w, wParam, lParam);
        case WM_NCLBUTTONDOWN: return NcButtonDown(w, LRESULT(wParam), lParam);
        case WM_NCLBUTTONDBLCLK:
            // A second press on a caption button or scroll bar acts as a press.
            if (wParam == HTCAPTION) {
                // The same command a press on the maximize button would send, so a window handles
                // both in one place.
                if (w->IsTopLevel() && (w->Style & WS_MAXIMIZEBOX))
                    SendTo(w, WM_SYSCOMMAND, w->Maximized ? SC_RESTORE : SC_MAXIMIZE, lParam);
                return 0;
            }
            if (wParam == HTSYSMENU) return SendTo(w, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return NcButtonDown(w, LRESULT(wParam), lParam);
        case WM_NCRBUTTONUP:
            // The point already is in screen coordinates for non-client messages. WM_RBUTTONUP has
            // to convert its client point first.
            if (wParam == HTCAPTION || wParam == HTSYSMENU) SendTo(w, WM_CONTEXTMENU, WPARAM(hwnd), lParam);
            return 0;
        case WM_RBUTTONUP: {
            POINT pt{int16_t(LOWORD(uintptr_t(lParam))), int16_t(HIWORD(uintptr_t(lParam)))};
            ClientToScreen(hwnd, &pt);
            SendTo(w, WM_CONTEXTMENU, WPARAM(hwnd), MAKELONG(WORD(int16_t(pt.x)), WORD(int16_t(pt.y))));
            return 0;
        }
        case WM_CONTEXTMENU:
        case WM_MOUSEWHEEL:
        case WM_HELP:
            // Children leave these to their parent.
            if (w->IsChild()) return SendTo(w->Parent, message, wParam, lParam);
            return 0;
        case WM_MOUSEACTIVATE:
            if (w->IsChild()) {
                // The parent is asked first, and so on up the chain. Any nonzero answer from above
                // wins over the default.
                const LRESULT parent = SendTo(w->Parent, message, wParam, lParam);
                if (parent) return parent;
            }
            return MA_ACTIVATE;
        case WM_ACTIVATE:
            // A nonzero high word means the window is minimized, and then it does not take the
            // focus.
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
                HWND focus = GetFocus();
                // Focus that is already on the window or inside it stays where it is.
                if (!focus || (focus != hwnd && !IsChild(hwnd, focus))) SetFocus(hwnd);
            }
            return 0;
        case WM_SETCURSOR: {
            if (w->IsChild() && SendTo(w->Parent, message, wParam, lParam)) return TRUE;
            // Read as signed because HTERROR is -2 and arrives as 0xFFFE.
            const LRESULT hit = int16_t(LOWORD(uintptr_t(lParam)));
            const UINT mouse = HIWORD(uintptr_t(lParam));
            if (hit == HTERROR) {
                // Over a disabled window the pointer is the arrow, whatever shape it had: an
                // I-beam left over an edit behind a dialog would suggest typing there.
                if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(MB_OK);
                SetCursor(LoadCursorW(nullptr, IDC_ARROW));
                return TRUE;
            }
            if (GivesContextHelp(FindWindowOf(reinterpret_cast<HWND>(wParam)), hit)) {
                SetCursor(LoadCursorW(nullptr, IDC_HELP));
                return TRUE;
            }
            if (hit == HTCLIENT) {
                if (!w->Class || !w->Class->Cursor) return FALSE;
                SetCursor(w->Class->Cursor);
                return TRUE;
            }
            SetCursor(CursorForHit(hit));
            return TRUE;
        }
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (GetKeyState(VK_MENU) & 0x8000)) {
                // Sent to the top-level window, so Alt+F4 pressed in a child control closes the
                // form and not the control.
                SendTo(TopLevelOf(w), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_F1) {
                // The structure lives on this stack frame. It is valid only while WM_HELP is being
                // handled, so a handler must copy what it wants to keep.
                HELPINFO info;
                info.iContextType = HELPINFO_WINDOW;
                info.iCtrlId = GetDlgCtrlID(hwnd);
                info.hItemHandle = hwnd;
                GetCursorPos(&info.MousePos);
                SendTo(w, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            }
            return 0;
        case WM_IME_COMPOSITION:
            if (lParam & GCS_RESULTSTR) {
                HIMC context = ImmGetContext(hwnd);
                // The first call, without a buffer, asks for the length. It is in bytes, so 6
                // bytes make 3 UTF-16 units.
                const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
                std::u16string text(size_t(std::max<LONG>(0, bytes)) / 2, u'\0');
                ImmGetCompositionStringW(context, GCS_RESULTSTR, text.data(), DWORD(bytes));
                ImmReleaseContext(hwnd, context);
                // The finished text goes out one unit at a time. By default WM_IME_CHAR is then
                // posted as WM_CHAR, so a window that knows only WM_CHAR still receives it.
                for (char16_t c : text) SendTo(w, WM_IME_CHAR, c, 1);
            }
            return 0;
        case WM_IME_CHAR: PostMessage(hwnd, WM_CHAR, wParam, lParam); return 0;
        case WM_WINDOWPOSCHANGING: {
            auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
            // Only windows the user can size or move by a caption have a smallest size; a
            // bordered drop-down list is as narrow as its combo box.
            const bool tracked = (w->Style & WS_THICKFRAME) || (w->Style & WS_CAPTION) == WS_CAPTION;
            if (wp && !(wp->flags & SWP_NOSIZE) && w->IsTopLevel() && tracked && !w->Maximized) {
                const MINMAXINFO info = QueryMinMaxInfo(w);
                // std::clamp needs its lower bound not to exceed the upper one, so the smallest
                // size wins over a smaller largest size: with 120 and 100, the width becomes 120.
                wp->cx = std::clamp<int>(wp->cx, info.ptMinTrackSize.x, std::max(info.ptMinTrackSize.x, info.ptMaxTrackSize.x));
                wp->cy = std::clamp<int>(wp->cy, info.ptMinTrackSize.y, std::max(info.ptMinTrackSize.y, info.ptMaxTrackSize.y));
            }
            return 0;
        }
        case WM_WINDOWPOSCHANGED: {
            auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
            if (!wp) return 0;
            // WM_MOVE and WM_SIZE come only from here. A window that handles WM_WINDOWPOSCHANGED
            // without passing it on does not get them from this procedure. The position reported
            // is that of the client area, not of the frame.
            if (!(wp->flags & SWP_NOMOVE))
                SendTo(w, WM_MOVE, 0,
                       MAKELONG(WORD(int16_t(w->Rect.left + w->Client.left)), WORD(int16_t(w->Rect.top + w->Client.top))));
            // A changed frame can alter the client area while the window keeps its size, so
            // WM_SIZE is sent for that too.
            if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED))
                SendTo(w, WM_SIZE, w->Maximized ? SIZE_MAXIMIZED : w->Minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                       MAKELONG(WORD(w->Client.right - w->Client.left), WORD(w->Client.bottom - w->Client.top)));
            return 0;
        }
        case WM_SETREDRAW:
            // As the system does: the visible bit goes without hiding the window.
            if (wParam) w->Style |= WS_VISIBLE;
            else w->Style &= ~WS_VISIBLE;
            return 0;
        case WM_CANCELMODE:
            // Releasing the capture also ends a caption button press in progress, as
            // TrackCaptionButton stops when it loses it.
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(GetPropW(hwnd, wParam == ICON_SMALL ? u"VelmoraSmallIcon" : u"VelmoraBigIcon"));
        case WM_SETICON: {
            LPCWSTR name = wParam == ICON_SMALL ? u"VelmoraSmallIcon" : u"VelmoraBigIcon";
            // The previous icon is returned to the caller and is not destroyed here.
            HANDLE old = GetPropW(hwnd, name);
            SetPropW(hwnd, name, reinterpret_cast<HANDLE>(lParam));
            RedrawFrame(w, IsActiveFrame(w));
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_QUERYENDSESSION:
        case WM_QUERYOPEN: return TRUE;
        case WM_VKEYTOITEM:
        // -1 tells the list box to carry out its own default action for the key.
        case WM_CHARTOITEM: return -1;
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORSCROLLBAR:
            // The control paints with the colours set in this DC and fills with the returned
            // brush. That is a system brush, so nobody may delete it.
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        default: return 0;
    }
}
