/*
 * Implements a scroll bar that does its own layout, mouse tracking, repeat timing and painting.
 * Geometry derives the thumb from range, page size and position; PartRect and PartAt build on it
 * for hit testing and drawing, so both agree on where a part lies. A press records the part and a
 * scroll code, and UpdateHotPart and the repeat timer then step through ScrollBy, which lets the
 * scroll handler see the new position before SetParams stores it and reports the change. The bars
 * share one set of bitmaps, loaded by the first constructor and released by FreeScrollBarSkins.
 */
#include "rtl/xp/XPScrolls.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/ExtCtrls.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// The bars' bitmaps, process-wide.
struct TScrollBarSkins {
    // Each bitmap stacks its frames from top to bottom, and the painting code picks one by the
    // state index. A handle stays null if its bitmap could not be loaded, and the drawing code
    // tests for that.
    HBITMAP Arrows = nullptr;
    HBITMAP ArrowGlyphs = nullptr;
    HBITMAP ShaftVertical = nullptr;
    HBITMAP ShaftHorizontal = nullptr;
    HBITMAP ThumbVertical = nullptr;
    HBITMAP ThumbHorizontal = nullptr;
    HBITMAP GripperVertical = nullptr;
    HBITMAP GripperHorizontal = nullptr;
    TAlphaImage* Pattern = nullptr;
    // Set after one attempt at loading, whatever was found, so a missing bitmap is not searched
    // for again by each new bar.
    bool Loaded = false;
};
TScrollBarSkins ScrollBarSkins;

// The caller owns the bitmap; FreeScrollBarSkins deletes it.
HBITMAP LoadSkinBitmap(const char* name) {
    HMODULE module = FindResourceModule(name, RT_BITMAP);
    return module ? LoadBitmapA(module, name) : nullptr;
}

// a x b / c rounded as MulDiv, in 64 bits and kept within the integer range; 0 when c is 0.
int MulDiv64(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    // The product of two 64-bit values can need 128 bits.
    const __int128 p = __int128(a) * b;
    const __int128 absP = p < 0 ? -p : p;
    const __int128 absC = c < 0 ? -c : c;
    // Half the divisor is added to the absolute values and the sign put back afterwards, so halves
    // round away from zero: 7 x 1 / 2 gives 4 and -7 x 1 / 2 gives -4.
    __int128 q = (absP + absC / 2) / absC;
    if ((p < 0) != (c < 0)) q = -q;
    return int(std::clamp<__int128>(q, INT_MIN, INT_MAX));
}

int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Position within min..maxPos; min wins when the range is empty.
int ClampPosition(int64_t value, int min, int maxPos) {
    // The outer max is what lets min win: with Min 0, Max 4 and a page of 10, maxPos is -5 and the
    // position becomes 0.
    return int(std::max<int64_t>(min, std::min<int64_t>(value, maxPos)));
}

// The colour of a bitmap's top-left pixel, the key colour of the glyph bitmaps.
COLORREF TopLeftColour(HBITMAP bitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, 0, 0);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

void DrawKeyedFrame(HDC dc, HBITMAP bitmap, int x, int y, int size, int frame) {
    if (!bitmap) return;
    // Taken before the second DC selects the bitmap, since a bitmap can be selected into only one
    // DC at a time. The key comes from the top of the whole bitmap, not from the frame drawn.
    const COLORREF key = TopLeftColour(bitmap);
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, bitmap);
    DrawTransparentBitmap(dc, x, y, size, size, source, 0, frame * size, key);
    // The bitmap must leave the DC before the DC is deleted; it is shared and has to stay usable.
    SelectObject(source, old);
    DeleteDC(source);
}

UINT FrameControlState(int stateIndex) {
    switch (stateIndex) {
        case xssHot: return DFCS_HOT;
        case xssPressed: return DFCS_PUSHED;
        case xssDisabled: return DFCS_INACTIVE;
        default: return 0;
    }
}

const velmora::TUnitStartupRegistrar ScrollSkinsUnit(velmora::TStartupStep::ControlLibrary, "XPScrolls", nullptr,
                                                     FreeScrollBarSkins);

}  // namespace

void LoadScrollBarSkins() {
    if (ScrollBarSkins.Loaded) return;
    ScrollBarSkins.Arrows = LoadSkinBitmap("SCROLLARROWS");
    ScrollBarSkins.ArrowGlyphs = LoadSkinBitmap("SCROLLARROWGLYPHS");
    ScrollBarSkins.ShaftVertical = LoadSkinBitmap("SCROLLSHAFTVERTICAL");
    ScrollBarSkins.ShaftHorizontal = LoadSkinBitmap("SCROLLSHAFTHORIZONTAL");
    ScrollBarSkins.ThumbVertical = LoadSkinBitmap("SCROLLTHUMBVERTICAL");
    ScrollBarSkins.ThumbHorizontal = LoadSkinBitmap("SCROLLTHUMBHORIZONTAL");
    ScrollBarSkins.GripperVertical = LoadSkinBitmap("SCROLLTHUMBGRIPPERVERTICAL");
    ScrollBarSkins.GripperHorizontal = LoadSkinBitmap("SCROLLTHUMBGRIPPERHORIZONTAL");
    if (FindResourceModule("STDSCROLLPATTERN", RT_RCDATA)) CreateSysColorAlphaImage(ScrollBarSkins.Pattern, "STDSCROLLPATTERN");
    ScrollBarSkins.Loaded = true;
}

void FreeScrollBarSkins() {
    for (HBITMAP* b : {&ScrollBarSkins.Arrows, &ScrollBarSkins.ArrowGlyphs, &ScrollBarSkins.ShaftVertical, &ScrollBarSkins.ShaftHorizontal,
                       &ScrollBarSkins.ThumbVertical, &ScrollBarSkins.ThumbHorizontal, &ScrollBarSkins.GripperVertical, &ScrollBarSkins.GripperHorizontal}) {
        if (*b) DeleteObject(*b);
        *b = nullptr;
    }
    if (ScrollBarSkins.Pattern) {
        // The image is withdrawn while it still exists, and only then deleted.
        RemoveSysColorAlphaImage(ScrollBarSkins.Pattern);
        delete ScrollBarSkins.Pattern;
        ScrollBarSkins.Pattern = nullptr;
    }
    // Lets the next bar constructed load the set again.
    ScrollBarSkins.Loaded = false;
}

// ---- TCustomXPScrollBar ----

const TClassInfo TCustomXPScrollBar::Class =
    ClassInfoOf<TCustomXPScrollBar>("TCustomXPScrollBar", &TXPCustomControl::Class);

TCustomXPScrollBar::TCustomXPScrollBar(TComponent* owner) : TXPCustomControl(owner) {
    LoadScrollBarSkins();
    SetDoubleBuffered(true);
    SetParentColor(false);
    FButtonSize = XPPalette.ButtonSize;
    // Runs this class's SetBounds, which replaces the button size just set with one measured from
    // the client area.
    SetBounds(FLeft, FTop, 121, FButtonSize);
    SetTabStop(true);
    FControlStyle.Exclude(csSetCaption);
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csDisplayDragImage);
    // The bar owns the timer as a component, so the destructor has nothing to free. ScrollBy and
    // UpdateHotPart use the timer unchecked; nothing before this line may call them.
    FRepeatTimer = new TTimer(this);
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->OnTimer = [this](TObject* sender) { RepeatTick(sender); };
}

TCustomXPScrollBar::~TCustomXPScrollBar() = default;

void TCustomXPScrollBar::SetParams(int position, int min, int max) {
    // A reversed range is ignored as a whole. The comparison uses the position as asked for,
    // before clamping, so a request beyond the end still runs Change although the stored position
    // may stay the same; handlers must cope with that.
    if ((position == FPosition && min == FMin && max == FMax) || max < min) return;
    FMin = min;
    FMax = max;
    // The last position is the one at which the page just reaches Max: 0..99 with a page of 10
    // ends at 90. In 64 bits, as the difference can overflow an int.
    FMaxPos = ClampToInt(int64_t(FMax) - FPageSize + 1);
    FPosition = ClampPosition(position, FMin, FMaxPos);
    Change();
    Invalidate();
}

void TCustomXPScrollBar::SetPosition(int value) { SetParams(value, FMin, FMax); }

void TCustomXPScrollBar::SetPageSize(int value) {
    // The number of values in the range, both ends included. It exceeds an int for the widest
    // ranges, hence 64 bits and the second limit below.
    const int64_t range = int64_t(FMax) - FMin + 1;
    value = int(std::clamp<int64_t>(value, 0, std::min<int64_t>(range, INT_MAX)));
    if (value == FPageSize) return;
    FPageSize = value;
    FMaxPos = ClampToInt(int64_t(FMax) - FPageSize + 1);
    Invalidate();
}

void TCustomXPScrollBar::SetKind(TScrollBarKind value) {
    if (value == FKind) return;
    FKind = value;
    // The form file supplies bounds that already fit the kind, so the sides are swapped only
    // outside loading.
    if (!FComponentState.Contains(csLoading)) SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TCustomXPScrollBar::SetEmbedded(bool value) {
    if (value == FEmbedded) return;
    FEmbedded = value;
    // CreateParams reads FEmbedded for the window's edge style, so an existing window has to be
    // made anew.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomXPScrollBar::SetAlign(TAlign value) {
    // The kind is set before the base call, because a resize during alignment reaches
    // UpdateButtonSize, which reads it. The sides are not swapped here, unlike in SetKind.
    if (value == alTop || value == alBottom) FKind = sbHorizontal;
    if (value == alLeft || value == alRight) FKind = sbVertical;
    TXPCustomControl::SetAlign(value);
}

bool TCustomXPScrollBar::RepeatRunning() const { return FRepeatTimer->Enabled(); }

void TCustomXPScrollBar::Change() {
    Changed();
    if (OnChange) OnChange(this);
}

void TCustomXPScrollBar::Scroll(TScrollCode code, int& position) {
    if (OnScroll) OnScroll(this, code, position);
}

void TCustomXPScrollBar::ScrollBy(TScrollCode code) {
    // Every step sets the short interval; UpdateHotPart lengthens it again after the first step of
    // a press.
    FRepeatTimer->SetInterval(30);
    int64_t next = FPosition;
    switch (code) {
        case scLineUp: next -= FSmallChange; break;
        case scLineDown: next += FSmallChange; break;
        case scPageUp: next -= FLargeChange; break;
        case scPageDown: next += FLargeChange; break;
        case scTop: next = FMin; break;
        case scBottom: next = FMaxPos; break;
        // The codes that only report, such as scTrack, scPosition and scEndScroll, keep the
        // current position but still reach the handler.
        default: break;
    }
    int position = ClampPosition(next, FMin, FMaxPos);
    // Scroll takes the position by reference, and whatever value it leaves there is applied;
    // SetPosition clamps it once more.
    Scroll(code, position);
    SetPosition(position);
}

// ---- Geometry ----

TCustomXPScrollBar::TGeometry TCustomXPScrollBar::Geometry() {
    // Works along the bar, whichever way it runs. Example: a vertical bar 17 wide and 100 long,
    // range 0..99, page 20, position 40. The track is 100 - 34 = 66, the page's share of it 13,
    // raised to the breadth of 17. The last position is 80, so the thumb starts at 17 + 40 x 49 /
    // 80, rounded to 42.
    const RECT client = ClientRect();
    TGeometry g;
    g.Length = FKind == sbVertical ? client.bottom : client.right;
    g.Breadth = FKind == sbVertical ? client.right : client.bottom;
    const int s = FButtonSize;
    const int64_t track = std::max(0, g.Length - 2 * s);
    int thumb = MulDiv64(FPageSize, track, int64_t(FMax) - FMin + 1);
    // A page beyond the range would reach past the arrows.
    thumb = int(std::min<int64_t>(thumb, track));
    g.ThumbLength = std::max(thumb, g.Breadth);
    FThumbLength = g.ThumbLength;
    // When the page covers the whole range there is nowhere to scroll to, and the thumb rests
    // against the first arrow.
    if (FMaxPos <= FMin)
        g.ThumbStart = s;
    else
        g.ThumbStart = s + MulDiv64(int64_t(FPosition) - FMin, g.Length - 2 * s - g.ThumbLength, int64_t(FMaxPos) - FMin);
    return g;
}

// Turns a span along the bar into a rectangle, so the layout is written once for both kinds;
// AlongCoordinate is the way back for a point.
RECT TCustomXPScrollBar::AlongRect(int from, int to, int breadth) const {
    if (FKind == sbVertical) return RECT{0, from, breadth, to};
    return RECT{from, 0, to, breadth};
}

int TCustomXPScrollBar::AlongCoordinate(POINT p) const { return FKind == sbVertical ? p.y : p.x; }

RECT TCustomXPScrollBar::PartRect(TXPScrollBarPart part) {
    const TGeometry g = Geometry();
    const int s = FButtonSize;
    switch (part) {
        // Each part begins where its neighbour ends. A page area is empty while the thumb stands
        // against that arrow, and an empty rectangle neither matches a point nor gets painted.
        case spFirstArrow: return AlongRect(0, s, g.Breadth);
        case spSecondArrow: return AlongRect(g.Length - s, g.Length, g.Breadth);
        case spPageBefore: return AlongRect(s, g.ThumbStart, g.Breadth);
        case spPageAfter: return AlongRect(g.ThumbStart + g.ThumbLength, g.Length - s, g.Breadth);
        case spThumb: return AlongRect(g.ThumbStart, g.ThumbStart + g.ThumbLength, g.Breadth);
        default: return RECT{0, 0, 0, 0};
    }
}

TXPScrollBarPart TCustomXPScrollBar::PartAt(POINT p) {
    // The order decides where parts overlap: on a bar too short for its thumb, the arrows win over
    // the thumb.
    for (TXPScrollBarPart part : {spFirstArrow, spSecondArrow, spPageBefore, spPageAfter, spThumb}) {
        const RECT r = PartRect(part);
        if (PtInRect(&r, p)) return part;
    }
    return spNone;
}

void TCustomXPScrollBar::UpdateButtonSize() {
    const RECT client = ClientRect();
    const int length = FKind == sbVertical ? client.bottom : client.right;
    const int breadth = FKind == sbVertical ? client.right : client.bottom;
    // The arrows are square until two of them no longer fit, then they share the length: 25 long
    // and 17 broad gives 12 each.
    FButtonSize = breadth;
    if (length < 2 * breadth) FButtonSize = length / 2;
    FButtonSize = std::max(FButtonSize, 0);
    Invalidate();
}

void TCustomXPScrollBar::SetBounds(int left, int top, int width, int height) {
    // The base call comes first, since the button size is measured from the new client area.
    TXPCustomControl::SetBounds(left, top, width, height);
    UpdateButtonSize();
}

void TCustomXPScrollBar::CreateParams(TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    // The static edge takes its room from the client area, which is why CreateWnd measures the
    // buttons again once the window exists.
    if (GetXPThemeMode() == 0 && !FEmbedded) params.ExStyle |= WS_EX_STATICEDGE;
}

void TCustomXPScrollBar::CreateWnd() {
    TXPCustomControl::CreateWnd();
    UpdateButtonSize();
}

// ---- Mouse and keys ----

POINT TCustomXPScrollBar::CursorPoint() {
    POINT p{0, 0};
    GetCursorPos(&p);
    return ScreenToClient(p);
}

// The pressed part steps at once when its repeat starts (the press, or the pointer coming back
// onto it) and on every move of the pointer over it; a move message that did not move the pointer
// or a mouse-enter notice while it repeats takes no extra step.
void TCustomXPScrollBar::UpdateHotPart(POINT p, bool moved) {
    const TXPScrollBarPart hot = PartAt(p);
    if (hot != FHotPart) {
        FHotPart = hot;
        Invalidate();
    }
    // Dragging the thumb needs no repeat; WMMouseMove follows the pointer instead.
    if (FPressedPart == spThumb) return;
    bool run = false;
    if (FPressedPart != spNone) {
        // Computed afresh each time, because a page area shrinks as the thumb moves through it.
        const RECT r = PartRect(FPressedPart);
        run = PtInRect(&r, p);
    }
    // Read before the timer is switched, to tell a repeat that starts now from one already
    // running.
    const bool wasRunning = FRepeatTimer->Enabled();
    FRepeatTimer->SetEnabled(run);
    if (run && (!wasRunning || moved)) {
        ScrollBy(FRepeatCode);
        // Must follow ScrollBy, which has just set 30: the first repeat then waits 200 ms, and the
        // tick's own ScrollBy brings the later ones down to 30 ms.
        FRepeatTimer->SetInterval(200);
    }
}

// A held part repeats only while the pointer lies on it: the thumb moves towards a still pointer
// and the repeat stops when it reaches it, instead of running to the end of the range.
void TCustomXPScrollBar::RepeatTick(TObject*) {
    if (FPressedPart == spNone || FPressedPart == spThumb) {
        FRepeatTimer->SetEnabled(false);
        return;
    }
    const RECT r = PartRect(FPressedPart);
    const POINT p = CursorPoint();
    if (!PtInRect(&r, p)) {
        FRepeatTimer->SetEnabled(false);
        return;
    }
    ScrollBy(FRepeatCode);
}

void TCustomXPScrollBar::WMLButtonDown(TMessage& message) {
    TXPCustomControl::Dispatch(message);
    if (!FEmbedded) {
        if (CanFocus()) SetFocus();
    } else if (auto* owner = dynamic_cast<TWinControl*>(Owner())) {
        if (owner->CanFocus()) owner->SetFocus();
    }
    // Moving the focus can run other code that destroys this window; there is then nothing to
    // capture the mouse for.
    if (!HandleAllocated()) return;
    SetCapture(Handle());
    // The coordinates are signed 16-bit values: under capture the pointer can lie left of or above
    // the bar, and 0xFFFB has to read as -5.
    const POINT p{int16_t(LOWORD(message.LParam)), int16_t(HIWORD(message.LParam))};
    // Lets the next move message at the same point count as no move.
    FLastMouse = p;
    const TXPScrollBarPart part = PartAt(p);
    switch (part) {
        case spFirstArrow: FRepeatCode = scLineUp; break;
        case spSecondArrow: FRepeatCode = scLineDown; break;
        case spPageBefore: FRepeatCode = scPageUp; break;
        case spPageAfter: FRepeatCode = scPageDown; break;
        // The distance from the thumb's start to the pointer, plus the button, so that subtracting
        // it from a pointer coordinate gives the thumb's way along the track. A thumb at 42
        // pressed at 50 with 17-pixel buttons gives 25.
        case spThumb: FDragOffset = FButtonSize + (AlongCoordinate(p) - Geometry().ThumbStart); break;
        default: break;
    }
    // Part and repeat code must both be set before UpdateHotPart, which takes the first step from
    // them.
    FPressedPart = part;
    Invalidate();
    UpdateHotPart(p, false);
}

void TCustomXPScrollBar::WMMouseMove(TMessage& message) {
    TXPCustomControl::Dispatch(message);
    const POINT p{int16_t(LOWORD(message.LParam)), int16_t(HIWORD(message.LParam))};
    const bool moved = p.x != FLastMouse.x || p.y != FLastMouse.y;
    FLastMouse = p;
    UpdateHotPart(p, moved);
    if (FPressedPart != spThumb) return;
    const TGeometry g = Geometry();
    const int s = FButtonSize;
    // The pixels the thumb can travel. Continuing the example of Geometry, with 49 free and an
    // offset of 25, the pointer at 60 gives 35 x 80 / 49, so position 57.
    const int free = g.Length - (2 * s + g.ThumbLength);
    int position = FMin;
    if (free != 0)
        position = ClampToInt(int64_t(FMin) + MulDiv64(int64_t(AlongCoordinate(p)) - FDragOffset, int64_t(FMaxPos) - FMin, free));
    const int before = FPosition;
    SetPosition(position);
    // Compared after clamping, so dragging on beyond an end sends no further scTrack.
    if (FPosition != before) ScrollBy(scTrack);
}

void TCustomXPScrollBar::WMLButtonUp(TMessage& message) {
    // Without the second test, a null capture would match a null handle.
    if (GetCapture() == FHandle && FHandle) ReleaseCapture();
    EndPress(POINT{int16_t(LOWORD(message.LParam)), int16_t(HIWORD(message.LParam))});
    TXPCustomControl::Dispatch(message);
}

void TCustomXPScrollBar::EndPress(POINT p) {
    if (FPressedPart == spThumb) ScrollBy(scPosition);
    // Cleared before UpdateHotPart, which then finds no pressed part and stops the timer.
    FPressedPart = spNone;
    Invalidate();
    UpdateHotPart(p, false);
    ScrollBy(scEndScroll);
}

// The mouse taken away while the button is held (a modal form or a menu took it) ends the press
// as a release would: no button-up will come, and the repeat must not run on behind it.
void TCustomXPScrollBar::WMMouseLost(TMessage& message) {
    if (FPressedPart != spNone && LosesHeldMouse(message)) {
        // The press ends before the capture is released: the release sends WM_CAPTURECHANGED back
        // here, and that must find no press left to end.
        EndPress(CursorPoint());
        if (GetCapture() == FHandle && FHandle) ReleaseCapture();
    }
    TXPCustomControl::Dispatch(message);
}

namespace {
// Both pairs of arrow keys work for either kind of bar. When the result is false, code is left
// unset, so callers may read it only after true.
bool ScrollKey(WPARAM key, TScrollCode& code) {
    switch (key) {
        case VK_PRIOR: code = scPageUp; return true;
        case VK_NEXT: code = scPageDown; return true;
        case VK_END: code = scBottom; return true;
        case VK_HOME: code = scTop; return true;
        case VK_LEFT:
        case VK_UP: code = scLineUp; return true;
        case VK_RIGHT:
        case VK_DOWN: code = scLineDown; return true;
        default: return false;
    }
}
}  // namespace

void TCustomXPScrollBar::WMKeyDown(TMessage& message) {
    TScrollCode code;
    // A held key arrives as repeated key-down messages and steps with each one, without the repeat
    // timer.
    if (ScrollKey(message.WParam, code))
        ScrollBy(code);
    else
        TXPCustomControl::Dispatch(message);
}

void TCustomXPScrollBar::WMKeyUp(TMessage& message) {
    TXPCustomControl::Dispatch(message);
    TScrollCode code;
    if (ScrollKey(message.WParam, code)) ScrollBy(scEndScroll);
}

void TCustomXPScrollBar::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONDOWN: WMLButtonDown(message); return;
        case WM_MOUSEMOVE: WMMouseMove(message); return;
        case WM_LBUTTONUP: WMLButtonUp(message); return;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED: WMMouseLost(message); return;
        case WM_LBUTTONDBLCLK:
            // A fast second click arrives as a double click instead of a button-down. Replaying it
            // as release and press gives it its step, so quick clicking on an arrow loses none.
            Perform(WM_LBUTTONUP, message.WParam, message.LParam);
            Perform(WM_LBUTTONDOWN, message.WParam, message.LParam);
            TXPCustomControl::Dispatch(message);
            return;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            TXPCustomControl::Dispatch(message);
            // Asks for the real cursor position, so after the mouse has left no part is found and
            // the highlight goes.
            UpdateHotPart(CursorPoint(), false);
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            return;
        case WM_GETDLGCODE:
            TXPCustomControl::Dispatch(message);
            // Without this flag a dialog would use the arrow keys to move the focus. It is added
            // to the base's answer, not put in its place.
            message.Result |= DLGC_WANTARROWS;
            return;
        case WM_KEYDOWN: WMKeyDown(message); return;
        case WM_KEYUP: WMKeyUp(message); return;
        default: TXPCustomControl::Dispatch(message);
    }
}

// ---- Painting ----

void TCustomXPScrollBar::PartState(TXPScrollBarPart part, int& stateIndex) const {
    // Disabled goes before pressed, and pressed before hot. A pressed part keeps its pressed look
    // even while the pointer is off it.
    if (!FEnabled)
        stateIndex = xssDisabled;
    else if (part == FPressedPart)
        stateIndex = xssPressed;
    else if (part == FHotPart)
        stateIndex = xssHot;
    else
        stateIndex = xssNormal;
    // In mode 0 a dragged thumb is drawn hot instead of pushed in.
    if (stateIndex == xssPressed && part == spThumb && GetXPThemeMode() == 0) stateIndex = xssHot;
}

bool TCustomXPScrollBar::ForceCustomDraw() { return false; }

void TCustomXPScrollBar::Paint() {
    const bool vertical = FKind == sbVertical;
    int state;
    PartState(spPageBefore, state);
    DrawTrack(PartRect(spPageBefore), state);
    PartState(spPageAfter, state);
    DrawTrack(PartRect(spPageAfter), state);
    PartState(spThumb, state);
    DrawThumb(PartRect(spThumb), state);
    PartState(spFirstArrow, state);
    // The glyph rows start at 0 for up, 4 for down, 8 for left and 12 for right; DrawArrow adds
    // the state index to reach the frame.
    DrawArrow(PartRect(spFirstArrow), state, true, vertical ? 0 : 8);
    PartState(spSecondArrow, state);
    DrawArrow(PartRect(spSecondArrow), state, false, vertical ? 4 : 12);
}

void TCustomXPScrollBar::DrawTrack(const RECT& rect, int stateIndex) {
    if (IsRectEmpty(&rect)) return;
    HDC dc = Canvas().Handle();
    if (GetXPThemeMode() == 0) {
        // Without the pattern image the track falls back to the same black as a pressed one.
        if (stateIndex == xssPressed || !ScrollBarSkins.Pattern) {
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            FillRect(dc, &rect, black);
            DeleteObject(black);
            return;
        }
        HBRUSH pattern = CreatePatternBrush(ScrollBarSkins.Pattern->Handle());
        FillRect(dc, &rect, pattern);
        DeleteObject(pattern);
        return;
    }
    const bool vertical = FKind == sbVertical;
    HBITMAP shaft = vertical ? ScrollBarSkins.ShaftVertical : ScrollBarSkins.ShaftHorizontal;
    if (!shaft) return;
    const RECT inner = vertical ? RECT{1, 0, 16, 17} : RECT{0, 1, 17, 16};
    // Frames are 17 pixels square, so state index 2 takes rows 34 to 51.
    const RECT source{0, 17 * stateIndex, 17, 17 * stateIndex + 17};
    DrawSkinBitmap(rect, inner, source, dc, shaft, false);
}

void TCustomXPScrollBar::DrawArrow(const RECT& rect, int stateIndex, bool, int glyphRow) {
    if (IsRectEmpty(&rect)) return;
    HDC dc = Canvas().Handle();
    if (GetXPThemeMode() == 0) {
        // In this look the glyph row serves only to name the direction.
        UINT kind = DFCS_SCROLLUP;
        if (glyphRow == 4) kind = DFCS_SCROLLDOWN;
        if (glyphRow == 8) kind = DFCS_SCROLLLEFT;
        if (glyphRow == 12) kind = DFCS_SCROLLRIGHT;
        RECT r = rect;
        DrawFrameControl(dc, &r, DFC_SCROLL, kind | FrameControlState(stateIndex));
        return;
    }
    if (ScrollBarSkins.Arrows) {
        const RECT source{0, 17 * stateIndex, 17, 17 * stateIndex + 17};
        DrawSkinBitmap(rect, RECT{5, 5, 12, 12}, source, dc, ScrollBarSkins.Arrows, false);
    }
    // Drawn after the button face so as to lie on top of it, and centred: on a 17-pixel button the
    // 9-pixel glyph starts at (17 - 9) / 2 = 4.
    DrawKeyedFrame(dc, ScrollBarSkins.ArrowGlyphs, (rect.left + rect.right - 9) / 2, (rect.top + rect.bottom - 9) / 2, 9,
                   glyphRow + stateIndex);
}

void TCustomXPScrollBar::DrawThumb(const RECT& rect, int stateIndex) {
    if (IsRectEmpty(&rect)) return;
    HDC dc = Canvas().Handle();
    if (GetXPThemeMode() == 0) {
        // A disabled bar in this look shows track where the thumb would be.
        if (!FEnabled) {
            DrawTrack(rect, stateIndex);
            return;
        }
        RECT r = rect;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | FrameControlState(stateIndex));
        return;
    }
    const bool vertical = FKind == sbVertical;
    // A frame is 15 x 22 for the vertical thumb and 22 x 15 for the horizontal one; the source row
    // therefore advances by h, not by a fixed 17 as for the arrows.
    const int w = vertical ? 15 : 22;
    const int h = vertical ? 22 : 15;
    if (HBITMAP thumb = vertical ? ScrollBarSkins.ThumbVertical : ScrollBarSkins.ThumbHorizontal) {
        const RECT source{0, h * stateIndex, w, h * stateIndex + h};
        DrawSkinBitmap(rect, RECT{5, 5, w - 5, h - 5}, source, dc, thumb, false);
    }
    DrawKeyedFrame(dc, vertical ? ScrollBarSkins.GripperVertical : ScrollBarSkins.GripperHorizontal, (rect.left + rect.right - 8) / 2,
                   (rect.top + rect.bottom - 8) / 2, 8, stateIndex);
}
