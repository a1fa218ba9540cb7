// Panels, timers, splitters, images and bevels.
#include "platform/vcl/ExtCtrls.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Hooks.h"
#include "platform/win/MessageQueue.h"

#include <algorithm>

using namespace velmora;

// Drawing and input handling for a set of simple visual controls, plus a timer component. The
// controls keep their look in fields: a setter stores the value and asks for a repaint or a new
// window, and Paint reads the fields later, with Frame3D as the shared edge drawer. The timer
// turns the WM_TIMER messages of a window it owns into OnTimer calls, and its setters go through
// UpdateTimer. The splitter carries the state of a drag from MouseDown through MouseMove to
// MouseUp or CancelSizing, and both endings run StopSizing to give back the key filter and the DC.
const TClassInfo TCustomPanel::Class = ClassInfoOf<TCustomPanel>("TCustomPanel", &TCustomControl::Class);
const TClassInfo TPanel::Class = ClassInfoOf<TPanel>("TPanel", &TCustomPanel::Class);
const TClassInfo TTimer::Class = ClassInfoOf<TTimer>("TTimer", &TComponent::Class);
const TClassInfo TSplitter::Class = ClassInfoOf<TSplitter>("TSplitter", &TGraphicControl::Class);
const TClassInfo TImage::Class = ClassInfoOf<TImage>("TImage", &TGraphicControl::Class);
const TClassInfo TBevel::Class = ClassInfoOf<TBevel>("TBevel", &TGraphicControl::Class);

// Each pass draws one ring a pixel wide and then moves the rectangle inwards, so the caller gets
// back the area left inside the frame. A rect of 0,0,10,10 with width 1 is drawn along 0 and 9 and
// comes back as 1,1,9,9; width 0 draws nothing and leaves rect as it was.
void Frame3D(TCanvas& canvas, RECT& rect, TColor topColor, TColor bottomColor, int width) {
    // The right and bottom of a RECT lie one past the last pixel, while the lines need the last
    // pixel itself. The two increments after the loop undo this.
    rect.right -= 1;
    rect.bottom -= 1;
    for (int i = 0; i < width; ++i) {
        canvas.Pen().SetColor(topColor);
        canvas.Polyline({POINT{rect.left, rect.bottom}, POINT{rect.left, rect.top}, POINT{rect.right, rect.top}});
        canvas.Pen().SetColor(bottomColor);
        // A GDI polyline leaves out its last point. The first stroke therefore leaves the top
        // right corner to this one, and this one runs on to left - 1 so that the bottom left pixel
        // is drawn as well.
        canvas.Polyline({POINT{rect.right, rect.top}, POINT{rect.right, rect.bottom}, POINT{rect.left - 1, rect.bottom}});
        InflateRect(&rect, -1, -1);
    }
    rect.right += 1;
    rect.bottom += 1;
}

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    // csOpaque holds because Paint covers the whole client area with bevels, border and fill.
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                     csReplicatable};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FParentColor = false;
    // FColor is written directly here, so the brush has to be given the same colour by hand.
    FBrush.SetColor(FColor);
}

void TCustomPanel::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    if (FBorderStyle == bsSingle) {
        // The border is part of the window itself: a sunken edge with FCtl3D, a plain line without
        // it.
        if (FCtl3D) params.ExStyle |= WS_EX_CLIENTEDGE;
        else params.Style |= WS_BORDER;
    }
    // Without these class styles Windows does not repaint the whole window on a resize. Dispatch
    // makes that choice instead, by FFullRepaint.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Keeps aligned children off the bevels. Each bevel that is not bvNone takes FBevelWidth on every
// side, so two bevels of width 2 move the edges in by 4.
void TCustomPanel::AdjustClientRect(RECT& rect) {
    TCustomControl::AdjustClientRect(rect);
    int inset = 0;
    if (FBevelOuter != bvNone) inset += FBevelWidth;
    if (FBevelInner != bvNone) inset += FBevelWidth;
    InflateRect(&rect, -inset, -inset);
}

void TCustomPanel::SetAlignment(TAlignment value) {
    FAlignment = value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value) {
    FBevelInner = value;
    // The bevels decide how much room AdjustClientRect leaves, so the children are laid out again
    // before the repaint.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut value) {
    FBevelOuter = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int value) {
    // A negative width would make AdjustClientRect grow the client area instead of shrinking it.
    FBevelWidth = std::max(0, value);
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
    if (FBorderStyle == value) return;
    FBorderStyle = value;
    // The border comes from the styles set in CreateParams, which are read when the window is
    // created, so a new window is needed. The early return above spares that cost when nothing
    // changes.
    RecreateWnd();
}

void TCustomPanel::Paint() {
    // r is the area still to be drawn. Each Frame3D call takes its rings off it, so the order from
    // outer bevel through border and inner bevel to the fill must stay.
    RECT r = ClientRect();
    // Light comes from the top left: a lowered edge is dark on top and light below, and any other
    // cut gets the reverse.
    auto colors = [](TBevelCut cut, TColor& top, TColor& bottom) {
        top = cut == bvLowered ? clBtnShadow : clBtnHighlight;
        bottom = cut == bvLowered ? clBtnHighlight : clBtnShadow;
    };
    TColor top, bottom;
    if (FBevelOuter != bvNone) {
        colors(FBevelOuter, top, bottom);
        Frame3D(Canvas(), r, top, bottom, FBevelWidth);
    }
    // The border is drawn as rings in the panel's own colour, which leaves a plain gap of
    // FBorderWidth between the two bevels.
    Frame3D(Canvas(), r, FColor, FColor, FBorderWidth);
    if (FBevelInner != bvNone) {
        colors(FBevelInner, top, bottom);
        Frame3D(Canvas(), r, top, bottom, FBevelWidth);
    }
    Canvas().Brush().SetColor(FColor);
    Canvas().Brush().SetStyle(bsSolid);
    Canvas().FillRect(r);
    if (Caption().empty()) return;
    // Indexed by FAlignment, so the order of the flags has to match the order of the TAlignment
    // values.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    Canvas().Font().Assign(&FFont);
    // The caption is drawn through the raw DC handle, so the canvas is asked to have its font
    // ready first.
    Canvas().RequiredState(TCanvas::csFontValid);
    DrawCaptionText(Canvas().Handle(), Caption(), r, DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | alignments[FAlignment],
                    FEnabled, FFont.Color());
}

// The cases here only add a repaint; every message still goes on to the base class afterwards.
void TCustomPanel::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_TEXTCHANGED:
        case CM_BORDERCHANGED: Invalidate(); break;
        case WM_WINDOWPOSCHANGED:
            // The bevels are drawn again over the whole area when the size changes.
            if (FFullRepaint) Invalidate();
            break;
        default: break;
    }
    TCustomControl::Dispatch(message);
}

// ---- TTimer ----

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    // The window procedure holds this object's pointer, so the window must not outlive the timer;
    // the destructor takes it down. No timer is started here, as there is no handler yet.
    FWindow = win::AllocateHWnd([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_TIMER) {
            // An exception must not travel out through the window procedure into the system's
            // message code, so it is handed to the application at this point.
            try {
                Timer();
            } catch (const std::exception& e) {
                Application()->HandleException(this, e);
            }
        }
        return 0;
    });
}

TTimer::~TTimer() {
    FEnabled = false;
    if (FWindow) win::DeallocateHWnd(FWindow);
}

// The one place that starts or stops the system timer. It first kills the running one and then
// sets a new one if the interval is not 0, the timer is enabled, a handler is set and loading is
// over. Any change therefore starts a full new interval: going from 1000 to 200 ms has the next
// tick due 200 ms from now.
void TTimer::UpdateTimer() {
    KillTimer(FWindow, 1);
    if (FInterval != 0 && FEnabled && OnTimer && !FComponentState.Contains(csLoading))
        SetTimer(FWindow, 1, FInterval, nullptr);
}

void TTimer::SetEnabled(bool value) {
    if (FEnabled == value) return;
    FEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(UINT value) {
    if (FInterval == value) return;
    FInterval = value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    // The handler is stored first because UpdateTimer tests it; an empty handler stops the timer.
    OnTimer = std::move(handler);
    UpdateTimer();
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}

void TTimer::Loaded() {
    TComponent::Loaded();
    // While csLoading is set, the setters leave the timer stopped. It is started here, once the
    // base class has finished loading and all stored properties are in place.
    UpdateTimer();
}

// ---- TSplitter ----

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    FAlign = alLeft;
    FAnchors = {akLeft, akTop, akBottom};
    FWidth = 3;
    FHeight = 100;
    FCursor = crHSplit;
    FColor = clBtnFace;
}

TSplitter::~TSplitter() { StopSizing(); }

void TSplitter::SetBeveled(bool value) {
    FBeveled = value;
    Invalidate();
}

void TSplitter::Paint() {
    RECT r = ClientRect();
    Canvas().Brush().SetColor(FColor);
    Canvas().FillRect(r);
    if (FBeveled) {
        // The rectangle is pushed 2 pixels past the short ends, so those sides of the frame fall
        // outside the control and just the two long edges show.
        if (FAlign == alLeft || FAlign == alRight) InflateRect(&r, -1, 2);
        else InflateRect(&r, 2, -1);
        Frame3D(Canvas(), r, clBtnHighlight, clBtnShadow, 1);
    }
    if (OnPaint) OnPaint(this);
}

// Looks for the neighbour that a drag resizes: a visible, enabled control with the same alignment
// that covers the point one step outside the splitter, on the side it is aligned to. For alLeft
// with FLeft 100 the point is x = 99. Other alignments give null, and then no drag starts.
TControl* TSplitter::FindControl() const {
    if (!FParent) return nullptr;
    POINT p{FLeft, FTop};
    switch (FAlign) {
        case alLeft: --p.x; break;
        case alRight: p.x += FWidth; break;
        case alTop: --p.y; break;
        case alBottom: p.y += FHeight; break;
        default: return nullptr;
    }
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        TControl* c = FParent->Controls(i);
        if (c == this || !c->Visible() || !c->Enabled() || c->Align() != FAlign) continue;
        RECT r = c->BoundsRect();
        // A control snapped to size 0 has an empty rectangle that no point can hit. It is widened
        // by one pixel to where the test point lies: at left = right = 100 it becomes 99 to 100,
        // which contains x = 99. Without this a closed panel could not be dragged open again.
        if (r.right == r.left) {
            if (FAlign == alTop || FAlign == alLeft) --r.left;
            else ++r.right;
        }
        if (r.bottom == r.top) {
            if (FAlign == alTop || FAlign == alLeft) --r.top;
            else ++r.bottom;
        }
        if (PtInRect(&r, p)) return c;
    }
    return nullptr;
}

void TSplitter::DrawLine() {
    // An inverted line through the parent's DC, over the controls it crosses.
    if (!FLineDC) return;
    // PATINVERT flips the pixels, so a second call at the same FLinePos takes the line away again.
    // The flag follows that change, and FLinePos must not move while the line is visible.
    FLineVisible = !FLineVisible;
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(FLineDC, brush);
    if (FAlign == alLeft || FAlign == alRight) PatBlt(FLineDC, FLinePos, FTop, FWidth, FHeight, PATINVERT);
    else PatBlt(FLineDC, FLeft, FLinePos, FWidth, FHeight, PATINVERT);
    SelectObject(FLineDC, old);
    DeleteObject(brush);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    // Ends what an earlier drag may have left open, so its filter and DC are not overwritten by
    // the new ones.
    StopSizing();
    FControl = FindControl();
    FDownPos = POINT{x, y};
    if (!FControl) return;
    const bool horizontal = FAlign == alLeft || FAlign == alRight;
    // Only the size across the splitter matters: the width for left and right, the height for top
    // and bottom.
    FOldSize = horizontal ? FControl->Width() : FControl->Height();
    // The control may grow by all the room the client area leaves after the other controls.
    int room = horizontal ? FParent->ClientWidth() : FParent->ClientHeight();
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        TControl* c = FParent->Controls(i);
        if (!c->Visible()) continue;
        if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) room -= c->Width();
        if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) room -= c->Height();
    }
    // The sum above also took off this control and the splitter itself, so the control's own size
    // is added back. With a client width of 400, a control of 100, a splitter of 3 and another
    // panel of 50, room is 247 and the limit 347.
    FMaxSize = FOldSize + room;
    FNewSize = FOldSize;
    FStartSize = FOldSize;
    FSplit = 0;
    FEscapeFilter = velmora::win::SetEscapeFilter([this] {
        if (!FControl) return false;
        CancelSizing();
        return true;
    });
    if (FResizeStyle == rsLine || FResizeStyle == rsPattern) {
        // DCX_CLIPCHILDREN is left out, so the line also shows over child windows of the parent.
        FLineDC = GetDCEx(FParent->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
        FLinePos = horizontal ? FLeft : FTop;
        DrawLine();
    }
}

// Turns the mouse position into a size and stores it in FNewSize if OnCanResize agrees; a refusal
// keeps the last accepted size there. For right and bottom alignment the control grows when the
// mouse moves the other way, so the distance is subtracted.
void TSplitter::UpdateSize(int x, int y) {
    const bool horizontal = FAlign == alLeft || FAlign == alRight;
    FSplit = horizontal ? x - FDownPos.x : y - FDownPos.y;
    int size = FOldSize;
    if (FAlign == alLeft || FAlign == alTop) size += FSplit;
    else size -= FSplit;
    // With FMinSize 30 and FAutoSnap, a size of 20 is raised to 30, while 10 lies below half of
    // the minimum and closes the control to 0.
    if (size < FMinSize) size = FAutoSnap && size < FMinSize / 2 ? 0 : FMinSize;
    if (size > FMaxSize) size = FMaxSize;
    bool accept = true;
    if (OnCanResize) OnCanResize(this, size, accept);
    if (!accept) return;
    FNewSize = size;
    // The distance is worked out again from the final size, so the line stops at the limits: from
    // 100, a pull of -80 is held at 30 and gives -70.
    FSplit = (FAlign == alLeft || FAlign == alTop) ? size - FOldSize : FOldSize - size;
}

void TSplitter::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FControl || !shift.Contains(ssLeft)) return;
    UpdateSize(x, y);
    const bool horizontal = FAlign == alLeft || FAlign == alRight;
    if (FResizeStyle == rsUpdate) {
        // One resize per move, and none when the size stays.
        if (FNewSize != FOldSize) SetControlSize(FNewSize);
        // The splitter moves along with the control, so mouse positions are now relative to its
        // new place. The next distance has to be measured from the size just applied, or it would
        // be counted twice.
        FOldSize = FNewSize;
        FSplit = 0;
        return;
    }
    if (FLineDC) {
        // The old line has to be removed before FLinePos changes, as the inversion undoes itself
        // only at the same place.
        if (FLineVisible) DrawLine();
        FLinePos = (horizontal ? FLeft : FTop) + FSplit;
        DrawLine();
    }
}

void TSplitter::SetControlSize(int size) {
    if (FAlign == alLeft || FAlign == alRight) FControl->SetWidth(size);
    else FControl->SetHeight(size);
}

// Gives back the key filter, the line and the DC. It can be called at any time and more than once,
// since each part is tested and cleared; FControl is left to the caller, who may still need it.
void TSplitter::StopSizing() {
    if (FEscapeFilter) {
        UnhookWindowsHookEx(FEscapeFilter);
        FEscapeFilter = nullptr;
    }
    if (FLineDC) {
        if (FLineVisible) DrawLine();
        ReleaseDC(FParent->Handle(), FLineDC);
        FLineDC = nullptr;
    }
}

// The drag ends where it began: a live drag gives the control its size back.
void TSplitter::CancelSizing() {
    if (!FControl) return;
    StopSizing();
    // With rsUpdate FOldSize follows the size already applied, so a difference from FStartSize
    // means there is something to undo. The other styles have not touched the control yet.
    if (FResizeStyle == rsUpdate && FOldSize != FStartSize) SetControlSize(FStartSize);
    FControl = nullptr;
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FControl) return;
    // The line is taken away before the resize, while the pixels it inverted are still in place.
    StopSizing();
    if (FResizeStyle != rsUpdate || FNewSize != FOldSize) SetControlSize(FNewSize);
    // The drag is over before OnMoved runs, so the handler sees a splitter at rest. It is called
    // even if the size stayed the same.
    FControl = nullptr;
    if (OnMoved) OnMoved(this);
}

void TSplitter::Dispatch(TMessage& message) {
    // The mouse taken mid-drag (a modal form, a menu): cancelled as by Escape, and the key filter
    // with it, so the next Escape goes to what took the mouse.
    if (FControl && LosesHeldMouse(message)) CancelSizing();
    if (message.Msg == CM_PARENTCOLORCHANGED) {
        TGraphicControl::Dispatch(message);
        return;
    }
    TGraphicControl::Dispatch(message);
}

// ---- TImage ----

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(new TPicture) {
    FControlStyle.Include(csReplicatable);
    FWidth = 105;
    FHeight = 105;
    // A change inside the picture reaches the control through this handler, which lets it adjust
    // its size, style and display.
    FPicture->OnChange = [this](TObject* sender) { PictureChanged(sender); };
}

TImage::~TImage() {
    // Cuts the link first, so deleting the picture cannot call back into a control that is going
    // away.
    FPicture->OnChange = nullptr;
    delete FPicture;
}

void TImage::PictureChanged(TObject*) {
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0) SetBounds(FLeft, FTop, FPicture->Width(), FPicture->Height());
    if (TGraphic* g = FPicture->Graphic()) {
        // Both sides are reduced to a plain bool and compared, so the graphic is set only on a
        // real difference and a change notice it may send does not go round forever.
        if (!FTransparent != !g->Transparent()) g->SetTransparent(FTransparent);
        // The control may count as opaque only if a solid picture covers all of it; otherwise what
        // lies behind must be drawn too.
        FControlStyle.Set(csOpaque, !g->Transparent() && FPicture->Width() >= FWidth && FPicture->Height() >= FHeight);
    }
    Invalidate();
}

bool TImage::CanAutoSize(int& newWidth, int& newHeight) {
    // A picture without a size keeps the control as it is instead of shrinking it to nothing.
    if (FPicture->Width() <= 0 || FPicture->Height() <= 0) return false;
    newWidth = FPicture->Width();
    newHeight = FPicture->Height();
    return true;
}

void TImage::SetStretch(bool value) {
    FStretch = value;
    Invalidate();
}

void TImage::SetCenter(bool value) {
    FCenter = value;
    Invalidate();
}

void TImage::SetProportional(bool value) {
    FProportional = value;
    Invalidate();
}

void TImage::SetTransparent(bool value) {
    FTransparent = value;
    if (TGraphic* g = FPicture->Graphic()) g->SetTransparent(value);
    Invalidate();
}

// Without stretching the picture keeps its own size. FProportional alone scales it down when it is
// too large but does not enlarge it; together with FStretch it also enlarges.
RECT TImage::DestRect() const {
    int w = FPicture->Width(), h = FPicture->Height();
    const int cw = FWidth, ch = FHeight;
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            const double xyAspect = double(w) / h;
            // The longer side is fitted first and the other follows from the aspect; if that
            // overflows, the other side leads. A 200 x 150 picture in a 105 x 50 control first
            // gives 105 x 78, then 66 x 50, and FCenter moves it 19 to the right.
            if (w > h) {
                w = cw;
                h = int(cw / xyAspect);
                if (h > ch) {
                    h = ch;
                    w = int(ch * xyAspect);
                }
            } else {
                h = ch;
                w = int(ch * xyAspect);
                if (w > cw) {
                    w = cw;
                    h = int(cw / xyAspect);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    RECT r{0, 0, w, h};
    if (FCenter) OffsetRect(&r, (cw - w) / 2, (ch - h) / 2);
    return r;
}

void TImage::Paint() {
    // The dashed outline makes an image without a picture visible in the designer; the clear brush
    // keeps its inside unfilled.
    if (FComponentState.Contains(csDesigning)) {
        Canvas().Pen().SetStyle(psDash);
        Canvas().Brush().SetStyle(bsClear);
        Canvas().Rectangle(0, 0, FWidth, FHeight);
    }
    if (TGraphic* g = FPicture->Graphic()) {
        if (!g->Empty()) Canvas().StretchDraw(DestRect(), g);
    }
}

// ---- TBevel ----

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    FControlStyle.Include(csReplicatable);
    FWidth = 50;
    FHeight = 50;
}

void TBevel::SetShape(TBevelShape value) {
    FShape = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    FStyle = value;
    Invalidate();
}

void TBevel::Paint() {
    TColor color1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor color2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    // LineTo leaves out its end point, so ending at FWidth or FHeight still covers the last pixel,
    // and that one is not overrun.
    auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
        Canvas().Pen().SetColor(color);
        Canvas().MoveTo(x1, y1);
        Canvas().LineTo(x2, y2);
    };
    RECT r = ClientRect();
    switch (FShape) {
        case bsBox: Frame3D(Canvas(), r, color1, color2, 1); break;
        case bsFrame: {
            // Two frames of one colour each, the second shifted by a pixel down and right, look
            // like a groove or a ridge. Frame3D shrinks what it is given, so inner is taken anew
            // from r for the second.
            RECT inner = r;
            inner.right -= 1;
            inner.bottom -= 1;
            Frame3D(Canvas(), inner, color1, color1, 1);
            inner = r;
            OffsetRect(&inner, 1, 1);
            inner.right -= 1;
            inner.bottom -= 1;
            Frame3D(Canvas(), inner, color2, color2, 1);
            break;
        }
        case bsTopLine:
            line(color1, 0, 0, FWidth, 0);
            line(color2, 0, 1, FWidth, 1);
            break;
        case bsBottomLine:
            // Two lines side by side fill the last two rows: 48 and 49 for a height of 50.
            line(color1, 0, FHeight - 2, FWidth, FHeight - 2);
            line(color2, 0, FHeight - 1, FWidth, FHeight - 1);
            break;
        case bsLeftLine:
            line(color1, 0, 0, 0, FHeight);
            line(color2, 1, 0, 1, FHeight);
            break;
        case bsRightLine:
            line(color1, FWidth - 2, 0, FWidth - 2, FHeight);
            line(color2, FWidth - 1, 0, FWidth - 1, FHeight);
            break;
        case bsSpacer: break;
    }
}
