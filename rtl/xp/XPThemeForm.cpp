/*
 * Gives a form a drawn window frame by taking over its message handling. ThemeWindowProc is the
 * hub: sizing messages record the window's width and height, the geometry methods turn these and
 * the theme's metrics into screen rectangles, and hit testing and painting read the same
 * rectangles, so a button reacts where it is drawn. A button press runs from WM_NCLBUTTONDOWN
 * through WM_MOUSEMOVE to WM_LBUTTONUP, and WM_CAPTURECHANGED clears its state. Messages not
 * answered here go on to the procedure the form had before.
 */
#include "rtl/xp/XPThemeForm.h"

#include "platform/vcl/TypInfo.h"
#include "platform/win/Icons.h"

#include <algorithm>

namespace {

// Each half is read as a signed 16-bit number, because screen coordinates are negative on a
// monitor left of or above the primary one: 0xFFF6 becomes -10, not 65526.
POINT PointOf(LPARAM lParam) { return POINT{int16_t(LOWORD(uintptr_t(lParam))), int16_t(HIWORD(uintptr_t(lParam)))}; }

// PtInRect leaves out the right and bottom edges, so two rectangles that touch never both claim a
// point.
bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// A bitmap selected into a memory DC compatible with another, for a scope.
class TOffscreen {
public:
    // The bitmap is made compatible with the source DC, not with the new memory DC: that one
    // starts with a monochrome bitmap and would yield another. The members are initialised in the
    // order they are declared, so FDC and FBitmap exist when SelectObject needs them.
    TOffscreen(HDC like, int width, int height)
        : FDC(CreateCompatibleDC(like)), FBitmap(CreateCompatibleBitmap(like, width, height)),
          FOld(SelectObject(FDC, FBitmap)) {}
    ~TOffscreen() {
        // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected
        // into a DC.
        SelectObject(FDC, FOld);
        DeleteObject(FBitmap);
        DeleteDC(FDC);
    }
    // A copy would free the same GDI handles a second time.
    TOffscreen(const TOffscreen&) = delete;
    TOffscreen& operator=(const TOffscreen&) = delete;
    HDC Handle() const { return FDC; }

private:
    HDC FDC;
    HBITMAP FBitmap;
    HGDIOBJ FOld;
};

}  // namespace

const TClassInfo TThemeForm::Class = ClassInfoOf<TThemeForm>("TThemeForm", &TComponent::Class);

// The form becomes the owner of this component, while ThemeData is only pointed to and must
// outlive it.
TThemeForm::TThemeForm(TCustomForm* Form, TFormThemeData* ThemeData)
    : TComponent(Form), FForm(Form), FThemeData(ThemeData) {
    // The old procedure is saved before it is replaced. The lambda holds a bare this pointer, so
    // the hook must be gone before this object is, which the destructor sees to.
    FOldWindowProc = FForm->WindowProc;
    FForm->WindowProc = [this](TMessage& m) { ThemeWindowProc(m); };
    // A window made before the hook is made again through it.
    if (FForm->HandleAllocated()) FForm->DestroyHandle();
    // Makes up for the difference between the two captions. With a themed caption of 30, a system
    // caption of 22 and a frame of 4, the form grows by 30 - 22 - 4 = 4 pixels.
    FForm->SetHeight(FForm->Height() + FThemeData->GetMetric(fmCaptionHeight) - FThemeData->GetSystemCaptionHeight() -
                     FThemeData->GetMetric(fmFrameWidth));
    FForm->SetColor(FThemeData->GetFaceColor());
}

TThemeForm::~TThemeForm() {
    // The form outlives its components only while it is destroyed; its procedure goes back.
    if (FForm && FOldWindowProc) FForm->WindowProc = FOldWindowProc;
}

void TThemeForm::DefaultHandler(TMessage& Message) { Inherited(Message); }

void TThemeForm::Inherited(TMessage& Message) {
    if (FOldWindowProc) FOldWindowProc(Message);
}

// ---- Geometry ----

RECT TThemeForm::WindowBounds() {
    // The size is the one last recorded from the sizing messages, not the live one: while a window
    // grows, the recorded size is already the new one. The position comes from the real window
    // once there is a handle.
    RECT r{FForm->Left(), FForm->Top(), FForm->Left() + FWindowWidth, FForm->Top() + FWindowHeight};
    if (FForm->HandleAllocated()) {
        RECT window;
        GetWindowRect(FForm->Handle(), &window);
        r.left = window.left;
        r.top = window.top;
        r.right = r.left + FWindowWidth;
        r.bottom = r.top + FWindowHeight;
    }
    return r;
}

bool TThemeForm::Zoomed() { return FForm->HandleAllocated() && IsZoomed(FForm->Handle()); }

bool TThemeForm::FormActive() { return FForm->Active(); }

// Buttons are square, with the side left over between the margins: a caption of 30 with 5 above
// and 4 below gives 21.
int TThemeForm::ButtonSize() {
    return FThemeData->GetMetric(fmCaptionHeight) - FThemeData->GetMetric(fmButtonTop) -
           FThemeData->GetMetric(fmButtonBottom);
}

// Without the system menu there are no buttons at all. Minimize and maximize appear as a pair as
// soon as the form has either icon; ButtonState then reports the absent one as disabled.
bool TThemeForm::HasButton(BYTE Button) {
    const TBorderIcons icons = FForm->BorderIcons();
    const TFormBorderStyle style = FForm->BorderStyle();
    if (!icons.Contains(biSystemMenu)) return false;
    const bool minOrMax = icons.Contains(biMinimize) || icons.Contains(biMaximize);
    const bool framed = style == bsSingle || style == bsSizeable;
    switch (Button) {
        case cbClose: return true;
        case cbHelp: return icons.Contains(biHelp) && (!minOrMax || style == bsDialog);
        case cbMaximize:
        case cbMinimize: return framed && minOrMax;
        default: return false;
    }
}

bool TThemeForm::HasIcon() { return FForm->BorderIcons().Contains(biSystemMenu) && FForm->BorderStyle() != bsDialog; }

// Slots are counted from the right edge. With the window's right edge at 400, a right margin of 5,
// a button size of 21 and a gap of 2, close starts at 374, maximize at 351 and minimize at 328. An
// unknown button gives an empty rectangle, which no point can hit.
RECT TThemeForm::ButtonRect(BYTE Button) {
    const RECT w = WindowBounds();
    const int b = ButtonSize(), gap = FThemeData->GetMetric(fmButtonGap), right = FThemeData->GetMetric(fmCloseRight);
    const int top = w.top + FThemeData->GetMetric(fmButtonTop);
    int left = 0;
    switch (Button) {
        case cbClose: left = w.right - right - b; break;
        case cbMaximize: left = w.right - right - 2 * b - gap; break;
        case cbMinimize: left = w.right - right - 3 * b - 2 * gap; break;
        case cbHelp:
            left = w.right - right - 2 * b - gap;
            if (HasButton(cbMaximize)) left -= b + gap;
            if (HasButton(cbMinimize)) left -= b + gap;
            break;
        default: return RECT{};
    }
    return RECT{left, top, left + b, top + b};
}

RECT TThemeForm::IconRect() {
    const RECT w = WindowBounds();
    const int size = FThemeData->GetMetric(fmIconSize), fw = FThemeData->GetMetric(fmFrameWidth);
    const int left = w.left + fw + FThemeData->GetMetric(fmIconIndent);
    // Centres the icon in the caption below the frame's top edge. Caption 30, frame 4 and icon 16
    // give (30 + 4 - 16) / 2 = 9, so 5 pixels stay free on either side of it between 4 and 30.
    const int top = w.top + (FThemeData->GetMetric(fmCaptionHeight) + fw - size) / 2;
    return RECT{left, top, left + size, top + size};
}

RECT TThemeForm::CaptionTextRect() {
    const RECT w = WindowBounds();
    const int fw = FThemeData->GetMetric(fmFrameWidth), ch = FThemeData->GetMetric(fmCaptionHeight);
    const int th = FThemeData->GetMetric(fmCaptionTextHeight), gap = FThemeData->GetMetric(fmTextGap);
    RECT r{};
    if (HasIcon()) {
        r.left = IconRect().right + gap;
        // Maximize needs no test of its own, since HasButton shows it only together with minimize,
        // which lies further left.
        const BYTE leftmost = HasButton(cbHelp) ? cbHelp : HasButton(cbMinimize) ? cbMinimize : cbClose;
        r.right = HasButton(leftmost) ? ButtonRect(leftmost).left - gap : w.right - gap;
    } else {
        r.left = w.left + FThemeData->GetMetric(fmTextIndent);
        r.right = w.right - FThemeData->GetMetric(fmTextIndent);
    }
    // Centred below the frame's top edge as the icon is: caption 30, frame 4 and text height 14
    // give 4 + 12 / 2 = 10, with the bottom at 24.
    r.top = w.top + fw + (ch - th - fw) / 2;
    r.bottom = r.top + th;
    return r;
}

// Takes a screen point. A disabled button is still reported, so a press on it is caught by the
// button and does not start dragging the window by its caption.
BYTE TThemeForm::HitTestButton(POINT Screen) {
    for (BYTE b : {cbHelp, cbMaximize, cbMinimize, cbClose})
        if (HasButton(b) && Contains(ButtonRect(b), Screen)) return b;
    return cbNone;
}

// The order of the tests is the precedence: disabled wins over pressed, and pressed over hot. A
// greyed button therefore never lights up, though it can still be held in FHotButton or
// FPressedButton.
int TThemeForm::ButtonState(BYTE Button) {
    const TBorderIcons icons = FForm->BorderIcons();
    if (Button == cbMaximize && !icons.Contains(biMaximize)) return 3;
    if (Button == cbMinimize && !icons.Contains(biMinimize)) return 3;
    if (FPressedButton == Button) return 2;
    if (FHotButton == Button) return 1;
    return 0;
}

// Falls back from the small icon to the big one and then to the application's. The WM_GETICON
// messages pass through ThemeWindowProc, which hands them to the old procedure.
HICON TThemeForm::FormIcon() {
    if (FForm->HandleAllocated()) {
        if (auto icon = reinterpret_cast<HICON>(SendMessage(FForm->Handle(), WM_GETICON, ICON_SMALL, 0))) return icon;
        if (auto icon = reinterpret_cast<HICON>(SendMessage(FForm->Handle(), WM_GETICON, ICON_BIG, 0))) return icon;
    }
    return velmora::win::ApplicationIcon();
}

// ---- Painting ----

void TThemeForm::PaintCaptionBar(HDC WindowDC, bool Active) {
    const int w = FWindowWidth, ch = FThemeData->GetMetric(fmCaptionHeight);
    if (w <= 0 || ch <= 0) return;
    const RECT window = WindowBounds();
    // The geometry methods answer in screen coordinates, but the bitmap starts at the window's
    // corner. With the window at 300, a button at 674 is drawn at 374.
    auto local = [&](RECT r) {
        OffsetRect(&r, -window.left, -window.top);
        return r;
    };
    TOffscreen bar(WindowDC, w, ch);
    HDC dc = bar.Handle();
    FThemeData->DrawCaption(RECT{0, 0, w, ch}, dc, Active);
    if (HasIcon()) FThemeData->DrawIcon(local(IconRect()), dc, Active, FormIcon());
    if (HasButton(cbClose)) FThemeData->DrawCloseButton(local(ButtonRect(cbClose)), dc, Active, ButtonState(cbClose));
    if (HasButton(cbMaximize)) {
        // A maximized window shows the restore button in the maximize slot, under the same button
        // code and state.
        if (Zoomed())
            FThemeData->DrawRestoreButton(local(ButtonRect(cbMaximize)), dc, Active, ButtonState(cbMaximize));
        else
            FThemeData->DrawMaxButton(local(ButtonRect(cbMaximize)), dc, Active, ButtonState(cbMaximize));
    }
    if (HasButton(cbMinimize)) FThemeData->DrawMinButton(local(ButtonRect(cbMinimize)), dc, Active, ButtonState(cbMinimize));
    if (HasButton(cbHelp)) FThemeData->DrawHelpButton(local(ButtonRect(cbHelp)), dc, Active, ButtonState(cbHelp));
    FThemeData->DrawCaptionText(local(CaptionTextRect()), dc, Active, FForm->Caption());
    BitBlt(WindowDC, 0, 0, w, ch, dc, 0, 0, SRCCOPY);
}

// Active is passed in because WM_NCACTIVATE brings the new state in its own parameter; the other
// callers ask the form.
void TThemeForm::PaintNonClient(bool Active) {
    if (!FForm->HandleAllocated() || FWindowWidth <= 0 || FWindowHeight <= 0) return;
    HWND hwnd = FForm->Handle();
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    const int w = FWindowWidth, h = FWindowHeight;
    const int fw = FThemeData->GetMetric(fmFrameWidth), ch = FThemeData->GetMetric(fmCaptionHeight);
    PaintCaptionBar(dc, Active);
    // The side frames run from under the caption to the top of the bottom frame, which takes both
    // lower corners, so no piece is painted over another.
    FThemeData->DrawFrameLeft(RECT{0, ch, fw, h - fw}, dc, Active);
    FThemeData->DrawFrameBottom(RECT{0, h - fw, w, h}, dc, Active);
    FThemeData->DrawFrameRight(RECT{w - fw, ch, w, h - fw}, dc, Active);
    // The border band between the frame and the client area, in the form's own colour.
    const int border = FForm->BorderWidth();
    if (border > 0) {
        RECT band{fw, ch, w - fw, h - fw};
        const int saved = SaveDC(dc);
        // A window DC reaches the client area too. Cutting the inner rectangle out of the clip
        // region keeps FillRect on the band alone, and RestoreDC takes the cut away again.
        ExcludeClipRect(dc, band.left + border, band.top + border, band.right - border, band.bottom - border);
        FillRect(dc, &band, FForm->Brush().Handle());
        RestoreDC(dc, saved);
    }
    ReleaseDC(hwnd, dc);
}

void TThemeForm::RepaintCaption() {
    if (!FForm->HandleAllocated()) return;
    HWND hwnd = FForm->Handle();
    HDC dc = GetWindowDC(hwnd);
    if (!dc) return;
    PaintCaptionBar(dc, FormActive());
    ReleaseDC(hwnd, dc);
}

// Mouse moves arrive in a stream, so the caption is redrawn only when the button under the pointer
// really changes.
void TThemeForm::SetHotButton(BYTE Button) {
    if (FHotButton == Button) return;
    FHotButton = Button;
    RepaintCaption();
}

void TThemeForm::SetPressedButton(BYTE Button) {
    if (FPressedButton == Button) return;
    FPressedButton = Button;
    RepaintCaption();
}

void TThemeForm::SetRegion(int Width, int Height, bool Redraw) {
    if (!FForm->HandleAllocated() || Width <= 0 || Height <= 0) return;
    // Once SetWindowRgn succeeds the system owns the region, so it must be neither deleted nor
    // reused here.
    SetWindowRgn(FForm->Handle(), FThemeData->CreateWindowRegion(Width, Height), Redraw ? TRUE : FALSE);
}

// ---- Messages ----

void TThemeForm::ThemeWindowProc(TMessage& Message) {
    const int fw = FThemeData->GetMetric(fmFrameWidth), ch = FThemeData->GetMetric(fmCaptionHeight);
    switch (Message.Msg) {
        case WM_CREATE:
            Inherited(Message);
            SetRegion(FForm->Width(), FForm->Height(), false);
            return;
        case WM_NCCALCSIZE: {
            // The first rectangle comes in as the proposed window and goes out as the client area,
            // in either form of the message.
            RECT* proposed = Message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                            : reinterpret_cast<RECT*>(Message.LParam);
            if (!proposed) return;
            const int width = proposed->right - proposed->left, height = proposed->bottom - proposed->top;
            // While WM_WINDOWPOSCHANGING is setting a region ahead of time, the new size is
            // already stored. A calculation arriving in between must not overwrite it with the old
            // one.
            if (!FInPosChanging) {
                if (width != FWindowWidth || height != FWindowHeight) FRegionDirty = true;
                FWindowWidth = width;
                FWindowHeight = height;
            }
            const int border = FForm->BorderWidth();
            // A 400 by 300 window at the origin with frame 4, caption 30 and border 2 gets a
            // client area from 6 to 394 across and from 32 to 294 down, that is 388 by 262.
            proposed->left += fw + border;
            proposed->right -= fw + border;
            proposed->bottom -= fw + border;
            proposed->top += ch + border;
            // A window smaller than its frame would give an inverted rectangle; it becomes an
            // empty client area instead.
            if (proposed->right < proposed->left) proposed->right = proposed->left;
            if (proposed->bottom < proposed->top) proposed->bottom = proposed->top;
            Message.Result = 0;
            return;
        }
        case WM_NCPAINT:
            if (FRegionDirty) {
                // Cleared before the region is set, because setting it with redraw can bring
                // another WM_NCPAINT, which would then set it again.
                FRegionDirty = false;
                SetRegion(FWindowWidth, FWindowHeight, true);
            }
            PaintNonClient(FormActive());
            Message.Result = 0;
            return;
        case WM_NCACTIVATE:
            PaintNonClient(Message.WParam != 0);
            // A result of 1 lets the change of activation go ahead. The old procedure is not
            // called, as default handling would draw the system's caption.
            Message.Result = 1;
            return;
        case WM_SETTEXT:
        case WM_SETICON:
            // The default handling draws the plain caption; the skinned one goes over it.
            Inherited(Message);
            PaintNonClient(FormActive());
            return;
        case WM_WINDOWPOSCHANGING: {
            Inherited(Message);
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
            // With SWP_NOSIZE the cx and cy fields carry no meaning and must not be read as a
            // size.
            if (!pos || (pos->flags & SWP_NOSIZE)) return;
            // Growing means that neither side shrinks: from 400 by 300, 500 by 300 qualifies and
            // 500 by 250 does not. The latter is marked dirty in WM_NCCALCSIZE.
            const bool notSmaller = pos->cx >= FWindowWidth && pos->cy >= FWindowHeight;
            if (notSmaller && (pos->cx > FWindowWidth || pos->cy > FWindowHeight)) {
                // A growing window gets its region ahead of the change; a shrinking one at the next paint.
                FInPosChanging = true;
                try {
                    FRegionDirty = false;
                    FWindowWidth = pos->cx;
                    FWindowHeight = pos->cy;
                    SetRegion(pos->cx, pos->cy, false);
                } catch (...) {
                    // If the flag stayed set, WM_NCCALCSIZE would stop recording sizes for good.
                    FInPosChanging = false;
                    throw;
                }
                FInPosChanging = false;
            }
            return;
        }
        case WM_GETMINMAXINFO:
            Inherited(Message);
            // The window cannot be dragged lower than its caption and bottom frame; the other
            // limits stay as the old procedure left them.
            if (auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam)) info->ptMinTrackSize.y = ch + fw;
            return;
        case WM_NCHITTEST: {
            const POINT p = PointOf(Message.LParam);
            if (HasIcon() && Contains(IconRect(), p)) {
                Message.Result = HTSYSMENU;
                return;
            }
            switch (HitTestButton(p)) {
                case cbHelp: Message.Result = HTHELP; return;
                case cbMaximize: Message.Result = HTMAXBUTTON; return;
                case cbMinimize: Message.Result = HTMINBUTTON; return;
                case cbClose: Message.Result = HTCLOSE; return;
                default: break;
            }
            Inherited(Message);
            const LRESULT hit = Message.Result;
            // The resizing edges keep the inherited answer even inside the caption band. Any other
            // answer there becomes HTCAPTION, so the skinned bar drags the window over its full
            // height.
            if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT || hit == HTLEFT || hit == HTRIGHT) return;
            const RECT w = WindowBounds();
            const RECT band{w.left, w.top, w.left + FWindowWidth, w.top + ch};
            if (!Contains(band, p)) return;
            Message.Result = HTCAPTION;
            return;
        }
        case WM_NCMOUSEMOVE: {
            SetHotButton(HitTestButton(PointOf(Message.LParam)));
            // A leave request is used up by the one WM_NCMOUSELEAVE it produces, so each move asks
            // again. Without it a button would stay hot after the pointer has left.
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof track;
            track.dwFlags = TME_NONCLIENT | TME_LEAVE;
            track.hwndTrack = FForm->Handle();
            TrackMouseEvent(&track);
            Message.Result = 0;
            return;
        }
        case WM_NCMOUSELEAVE:
            SetHotButton(cbNone);
            Message.Result = 0;
            return;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK: {
            // A second quick press on a button is a press too, not the caption's double click.
            const BYTE button = HitTestButton(PointOf(Message.LParam));
            SetPressedButton(button);
            if (button == cbNone) {
                Inherited(Message);
                return;
            }
            // With the capture, moves and the release come as client messages, even from outside
            // the window. A set FCapturedButton tells those handlers that a caption press is under
            // way.
            SetCapture(FForm->Handle());
            FCapturedButton = FPressedButton;
            Message.Result = 0;
            return;
        }
        case WM_MOUSEMOVE: {
            if (FCapturedButton == cbNone) {
                Inherited(Message);
                return;
            }
            POINT p = PointOf(Message.LParam);
            // Client messages carry client coordinates, where the caption lies at negative y,
            // while HitTestButton wants screen coordinates.
            ClientToScreen(FForm->Handle(), &p);
            const BYTE button = HitTestButton(p);
            // The button looks pressed only while the cursor is over it.
            if (button == cbNone || button == FCapturedButton) SetPressedButton(button);
            Message.Result = 0;
            return;
        }
        case WM_LBUTTONUP: {
            if (FCapturedButton == cbNone) {
                Inherited(Message);
                return;
            }
            // Sliding off the button before letting go clears the pressed state, so the release
            // then does nothing.
            if (FCapturedButton == FPressedButton) {
                WPARAM command = 0;
                switch (FCapturedButton) {
                    case cbHelp: command = SC_CONTEXTHELP; break;
                    case cbMinimize:
                        // A disabled button leaves the command at 0, and nothing is posted.
                        if (ButtonState(cbMinimize) != 3) command = SC_MINIMIZE;
                        break;
                    case cbMaximize:
                        if (ButtonState(cbMaximize) != 3) command = Zoomed() ? SC_RESTORE : SC_MAXIMIZE;
                        break;
                    case cbClose: command = SC_CLOSE; break;
                    default: break;
                }
                // Posted, not sent, so the command runs after this handler has let go of the
                // mouse; SC_CLOSE may well end the form.
                if (command) PostMessage(FForm->Handle(), WM_SYSCOMMAND, command, 0);
            }
            // Giving up the capture brings WM_CAPTURECHANGED, which resets the pressed and
            // captured buttons.
            ReleaseCapture();
            Message.Result = 0;
            return;
        }
        // The common end of a press, whether the button was released or another window took the
        // mouse.
        case WM_CAPTURECHANGED:
            SetPressedButton(cbNone);
            FCapturedButton = cbNone;
            Inherited(Message);
            return;
        default: Inherited(Message);
    }
}
