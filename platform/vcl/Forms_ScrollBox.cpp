/*
 * Works out from the children's bounds which bars a scroll box needs, and scrolls by moving the
 * children themselves. Arrows, thumb, wheel and a set Position all end in ScrollTo, which clamps
 * the positions, stores them and shifts the children by the difference. UpdateScrollBars runs when
 * the window is made, after children are aligned and when a bar's Visible changes; it must set the
 * ranges and FShown before it calls ScrollTo, because Room clamps with them. FUpdatingBars and
 * ScrollTo's test for unchanged positions keep nested calls from going round.
 */
#include "platform/vcl/Forms_ScrollBox.h"

#include "platform/vcl/TypInfo.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int WheelLines = 3;  // increments a notch of the wheel moves

void ControlScrollBarProperties(TPropertyList& l) {
    using T = TControlScrollBar;
    l.Int<T>("Increment", &T::Increment, &T::SetIncrement);
    l.Int<T>("Position", &T::Position, &T::SetPosition);
    l.Bool<T>("Visible", &T::Visible, &T::SetVisible);
}

void ScrollBoxProperties(TPropertyList& l) {
    using T = TScrollBox;
    // Only these two of the border styles apply to a control inside a form.
    l.Enum<T, TBorderStyle>("BorderStyle", {"bsNone", "bsSingle"}, &T::BorderStyle, &T::SetBorderStyle);
    // The bars have a getter and no setter here: they are members of the box, so their properties
    // can change but not the objects.
    l.Object<T>("HorzScrollBar", TControlScrollBar::Class, &T::HorzScrollBar);
    l.Object<T>("VertScrollBar", TControlScrollBar::Class, &T::VertScrollBar);
}

}  // namespace

const TClassInfo TControlScrollBar::Class =
    ClassInfoOf<TControlScrollBar>("TControlScrollBar", &TPersistent::Class, ControlScrollBarProperties);
const TClassInfo TScrollBox::Class = ClassInfoOf<TScrollBox>("TScrollBox", &TScrollingWinControl::Class, ScrollBoxProperties);

namespace {

const TClassRegistration FormsScrollBoxRegistration({&TScrollBox::Class});

}  // namespace

// ---- TControlScrollBar ----

void TControlScrollBar::SetPosition(int value) {
    // ScrollTo takes both sides at once, so the side not being set is passed its present position.
    if (FKind == sbHorizontal)
        FBox.ScrollTo(value, FBox.FVert.FPosition);
    else
        FBox.ScrollTo(FBox.FHorz.FPosition, value);
}

// At least 1, since 0 would leave the arrows without effect and a negative value would turn them
// round.
void TControlScrollBar::SetIncrement(int value) { FIncrement = std::max(1, value); }

void TControlScrollBar::SetVisible(bool value) {
    if (FVisible == value) return;
    FVisible = value;
    // Hiding a scrolled bar also brings its position back to 0, which moves the children to their
    // unscrolled places.
    FBox.UpdateScrollBars();
}

// ---- TScrollBox ----

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 185;
    FHeight = 41;
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border is part of the window's creation styles, so a window that exists is made again;
    // otherwise CreateParams picks the value up later.
    if (HandleAllocated()) RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TScrollingWinControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        if (Ctl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
    // Without these class styles a change of size does not repaint the whole client.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TScrollBox::CreateWnd() {
    TScrollingWinControl::CreateWnd();
    // A window made anew has no bars: they follow the children again.
    FHorz.FShown = FVert.FShown = false;
    UpdateScrollBars();
}

// Aligned children fill the client as scrolled, so that they move with the rest.
void TScrollBox::AdjustClientRect(RECT& rect) {
    TScrollingWinControl::AdjustClientRect(rect);
    OffsetRect(&rect, -FHorz.FPosition, -FVert.FPosition);
}

void TScrollBox::AlignControls(TControl* control, RECT& rect) {
    TScrollingWinControl::AlignControls(control, rect);
    // Remembered before UpdateScrollBars so that the second alignment runs just when a bar
    // changed. That pass calls the inherited method, not this one, so it cannot repeat itself.
    const bool horizontal = FHorz.FShown, vertical = FVert.FShown;
    UpdateScrollBars();
    // A bar that came or went changed the client: aligned children follow it.
    if (horizontal != FHorz.FShown || vertical != FVert.FShown) {
        RECT client = ClientRect();
        TScrollingWinControl::AlignControls(control, client);
    }
}

int TScrollBox::Room(const TControlScrollBar& bar) {
    // A bar that does not show has no room, which is how ScrollTo forces its side to 0.
    if (!bar.FShown) return 0;
    const RECT client = ClientRect();
    return std::max(0, bar.FRange - int(bar.FKind == sbHorizontal ? client.right : client.bottom));
}

void TScrollBox::UpdateScrollBars() {
    // Showing or hiding a bar resizes the client, which can align the children and come back here
    // before the first call is done.
    if (!HandleAllocated() || FUpdatingBars) return;
    FUpdatingBars = true;
    // The extent at position 0.
    int width = 0, height = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (!c->Visible() && !c->ComponentState().Contains(csDesigning)) continue;
        // Scrolling has moved the child, so the position is added back: a child 50 wide at Left
        // 10, scrolled by 30, sits at -20, and -20 + 50 + 30 is still 60.
        width = std::max(width, c->Left() + c->Width() + FHorz.FPosition);
        height = std::max(height, c->Top() + c->Height() + FVert.FPosition);
    }
    FHorz.FRange = width;
    FVert.FRange = height;
    // The client without bars; a bar that shows takes room the other side may then need.
    RECT client;
    GetClientRect(Handle(), &client);
    const DWORD style = DWORD(GetWindowLongW(Handle(), GWL_STYLE));
    const int barWidth = GetSystemMetrics(SM_CXVSCROLL), barHeight = GetSystemMetrics(SM_CYHSCROLL);
    // GetClientRect leaves out a bar that is there now, so its size is added back: 183 with a 17
    // pixel bar gives 200.
    const int fullWidth = int(client.right) + ((style & WS_VSCROLL) ? barWidth : 0);
    const int fullHeight = int(client.bottom) + ((style & WS_HSCROLL) ? barHeight : 0);
    bool horizontal = FHorz.FVisible && width > fullWidth;
    bool vertical = FVert.FVisible && height > fullHeight;
    // One bar can call for the other. With a client of 200 by 100, bars of 17 and children
    // reaching 210 by 90, the horizontal bar leaves 83 of height, so the vertical one is needed
    // too. One pass is enough, as neither bar is ever taken away again.
    if (horizontal && !vertical) vertical = FVert.FVisible && height > fullHeight - barHeight;
    if (vertical && !horizontal) horizontal = FHorz.FVisible && width > fullWidth - barWidth;
    const int pageWidth = std::max(0, fullWidth - (vertical ? barWidth : 0));
    const int pageHeight = std::max(0, fullHeight - (horizontal ? barHeight : 0));
    // A bar that shows has an extent no smaller than its page, so the upper bound is not negative,
    // as std::clamp requires.
    const int toLeft = horizontal ? std::clamp(FHorz.FPosition, 0, width - pageWidth) : 0;
    const int toTop = vertical ? std::clamp(FVert.FPosition, 0, height - pageHeight) : 0;
    auto apply = [&](TControlScrollBar& bar, int side, bool show, int range, int page, int position) {
        bar.FShown = show;
        if (!show) {
            ShowScrollBar(Handle(), side, FALSE);
            return;
        }
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // Windows lets the thumb reach nMax - nPage + 1. A range of 300 and a page of 100 give 299
        // - 100 + 1 = 200, the same limit that Room allows.
        info.nMax = range - 1;
        info.nPage = UINT(page);
        info.nPos = position;
        SetScrollInfo(Handle(), side, &info, TRUE);
    };
    apply(FHorz, SB_HORZ, horizontal, width, pageWidth, toLeft);
    apply(FVert, SB_VERT, vertical, height, pageHeight, toTop);
    // Cleared before scrolling, so that an alignment caused by the moved children can measure
    // again.
    FUpdatingBars = false;
    ScrollTo(toLeft, toTop);
}

void TScrollBox::ScrollTo(int horizontal, int vertical) {
    horizontal = std::clamp(horizontal, 0, Room(FHorz));
    vertical = std::clamp(vertical, 0, Room(FVert));
    // Old less new: going from 0 to 30 gives -30, so the children move left or up.
    const int dx = FHorz.FPosition - horizontal, dy = FVert.FPosition - vertical;
    if (dx == 0 && dy == 0) return;
    // Stored before the children move, because AdjustClientRect and the measuring of the extent
    // both rely on positions that match the children's places.
    FHorz.FPosition = horizontal;
    FVert.FPosition = vertical;
    if (HandleAllocated()) {
        if (FHorz.FShown) SetScrollPos(Handle(), SB_HORZ, horizontal, TRUE);
        if (FVert.FShown) SetScrollPos(Handle(), SB_VERT, vertical, TRUE);
    }
    // Aligning after each SetBounds would work on children of which some have moved and some have
    // not. Each way out must call EnableAlign to balance this.
    DisableAlign();
    try {
        // The list is copied first, so a change in the order or number of controls during
        // SetBounds does not upset the loop.
        const std::vector<TControl*> children = [&] {
            std::vector<TControl*> list;
            for (int i = 0; i < ControlCount(); ++i) list.push_back(Controls(i));
            return list;
        }();
        for (TControl* c : children) c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
    Invalidate();
}

void TScrollBox::Scroll(TControlScrollBar& bar, WORD code) {
    const RECT client = ClientRect();
    const int size = bar.FKind == sbHorizontal ? client.right : client.bottom;
    // A page keeps one increment of the old view in sight: a client of 100 with an increment of 8
    // moves 92. In a very small client it still moves one increment.
    const int page = std::max(bar.FIncrement, size - bar.FIncrement);
    int to = bar.FPosition;
    switch (code) {
        case SB_LINEUP: to -= bar.FIncrement; break;
        case SB_LINEDOWN: to += bar.FIncrement; break;
        case SB_PAGEUP: to -= page; break;
        case SB_PAGEDOWN: to += page; break;
        case SB_TOP: to = 0; break;
        // Beyond the last valid position on purpose; ScrollTo clamps it.
        case SB_BOTTOM: to = bar.FRange; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The scroll message carries just 16 bits of thumb position, so the full value is
            // asked of the bar.
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_TRACKPOS;
            if (!GetScrollInfo(Handle(), bar.FKind == sbHorizontal ? SB_HORZ : SB_VERT, &info)) return;
            to = info.nTrackPos;
            break;
        }
        default: return;
    }
    bar.SetPosition(to);
}

bool TScrollBox::DoMouseWheel(TShiftState shift, int delta, POINT pos) {
    if (TScrollingWinControl::DoMouseWheel(shift, delta, pos)) return true;
    TControlScrollBar& bar = shift.Contains(ssShift) || !FVert.FShown ? FHorz : FVert;
    // Nothing to scroll here: the parent may have a use for the wheel.
    if (!bar.FShown) return false;
    // Turning the wheel away from the user gives a positive delta and lowers the position. One
    // notch of 120 with an increment of 8 moves 120 * 3 * 8 / 120 = 24 pixels; dividing last keeps
    // part notches, so 40 moves 8.
    bar.SetPosition(bar.FPosition - delta * WheelLines * bar.FIncrement / WHEEL_DELTA);
    return true;
}

void TScrollBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_HSCROLL:
        case WM_VSCROLL:
            // Only the box's own bars; a scroll bar control inside tells its own parent.
            if (message.LParam != 0) break;
            Scroll(message.Msg == WM_HSCROLL ? FHorz : FVert, LOWORD(message.WParam));
            message.Result = 0;
            return;
        case WM_ERASEBKGND:
            if (!ParentBackground() || !Parent()) break;
            DrawParentBackground(*this, reinterpret_cast<HDC>(message.WParam));
            // A nonzero result tells Windows that the background has been painted.
            message.Result = 1;
            return;
        default: break;
    }
    TScrollingWinControl::Dispatch(message);
}
