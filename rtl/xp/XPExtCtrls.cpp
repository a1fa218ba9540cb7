/*
 * Draws and runs a pair of arrow buttons, a splitter with an optional row of dots, and a picture
 * button that can stay down. The arrow pictures live in one shared set, loaded on first need and
 * released by FreeUpDownSkins. For the arrow pair, Dispatch turns mouse messages into hot and
 * pressed flags and drives a repeat timer; clicks and timer ticks both end in DoUp or DoDown,
 * which step the parent if it can be stepped and then raise the event. Painting just reads those
 * flags, so they must be set before a redraw. In the picture button Click and SetDown call each
 * other, and two flags stop the recursion.
 */
#include "rtl/xp/XPExtCtrls.h"

#include "platform/gdi/Resources.h"
#include "platform/win/Modules.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

namespace {

// Empty until LoadUpDownSkins first runs, and empty again after FreeUpDownSkins; a later call then
// loads the set anew.
std::unique_ptr<TUpDownSkins> Skins;

std::unique_ptr<TAlphaImage> Skin(const char* name) { return std::make_unique<TAlphaImage>(name); }

// A 1-pixel-wide run of pixels.
void FillRun(TCanvas& canvas, int left, int top, int right, int bottom, TColor color) {
    canvas.Brush().SetColor(color);
    canvas.FillRect(RECT{left, top, right, bottom});
}

// There is no start action, hence the null: the pictures are loaded by the first control that
// needs them, and just their release is handed over here.
const velmora::TUnitStartupRegistrar Startup(velmora::TStartupStep::ControlLibrary, "XPExtCtrls", nullptr,
                                             &FreeUpDownSkins);

}  // namespace

// ---- The unit's images ----

TUpDownSkins::~TUpDownSkins() = default;

void LoadUpDownSkins() {
    // Makes repeated calls cheap, so a control's constructor can call this without asking whether
    // another one already did.
    if (Skins) return;
    // The set is filled in a local and moved into place last. If loading one picture throws, Skins
    // stays empty and the next call starts over instead of finding a half-filled set.
    auto skins = std::make_unique<TUpDownSkins>();
    skins->SpeedButton = Skin("XPSPEEDBTN");
    skins->SpeedSplit = Skin("XPSPEEDSPLIT");
    skins->SpeedDropDown = Skin("XPSPEEDDROPDOWN");
    skins->ButtonDown = Skin("XPSPINBTNDOWN");
    skins->ButtonLeft = Skin("XPSPINBTNLEFT");
    skins->ButtonRight = Skin("XPSPINBTNRIGHT");
    skins->ButtonUp = Skin("XPSPINBTNUP");
    skins->GlyphDown = Skin("XPSPINGLYPHDOWN");
    skins->GlyphLeft = Skin("XPSPINGLYPHLEFT");
    skins->GlyphRight = Skin("XPSPINGLYPHRIGHT");
    skins->GlyphUp = Skin("XPSPINGLYPHUP");
    skins->StdArrows = std::make_unique<TBitmap>();
    skins->StdArrows->LoadFromResourceName(velmora::win::ThisModule(), "STDARROWS");
    Skins = std::move(skins);
}

const TUpDownSkins& UpDownSkins() {
    // Loading first means the dereference below has a set to point to. The reference holds until
    // FreeUpDownSkins runs, so it is fetched anew for a drawing rather than kept.
    LoadUpDownSkins();
    return *Skins;
}

void FreeUpDownSkins() { Skins.reset(); }

// ---- TXPUpDown ----

namespace {
void UpDownProperties(TPropertyList& l) {
    using T = TXPUpDown;
    l.Enum<T, TUpDownKind>("Kind", {"udkHorizontal", "udkVertical"}, &T::Kind, &T::SetKind);
    l.Bool<T>("Flat", &T::Flat, &T::SetFlat);
    l.Event("OnUpClick", &T::OnUpClick);
    l.Event("OnDownClick", &T::OnDownClick);
}
}  // namespace

const TClassInfo TXPUpDown::Class = ClassInfoOf<TXPUpDown>("TXPUpDown", &TXPCustomControl::Class, UpDownProperties);

// Double buffering hides the background fill that Paint does before the buttons. The pair takes no
// tab stop because the keyboard belongs to the parent, which gets the focus on a press.
TXPUpDown::TXPUpDown(TComponent* owner) : TXPCustomControl(owner) {
    LoadUpDownSkins();
    SetDoubleBuffered(true);
    SetTabStop(false);
    UpdateSize();
}

TXPUpDown::~TXPUpDown() = default;

// A real change resets the size to 32 by 16 or 16 by 32, so a width or height set earlier is lost.
// Set the kind first and the size afterwards, as the spin edit does with its width of 19.
void TXPUpDown::SetKind(TUpDownKind value) {
    if (FKind == value) return;
    FKind = value;
    UpdateSize();
    Invalidate();
}

// Changing the look also goes through UpdateSize and so replaces a size set before.
void TXPUpDown::SetFlat(bool value) {
    if (FFlat == value) return;
    FFlat = value;
    UpdateSize();
    Invalidate();
}

void TXPUpDown::SetUpEnabled(bool value) {
    if (FUpEnabled == value) return;
    FUpEnabled = value;
    Invalidate();
}

void TXPUpDown::SetDownEnabled(bool value) {
    if (FDownEnabled == value) return;
    FDownEnabled = value;
    Invalidate();
}

void TXPUpDown::UpdateSize() {
    if (FKind == udkHorizontal)
        SetBounds(FLeft, FTop, 32, 16);
    else
        SetBounds(FLeft, FTop, 16, 32);
}

RECT TXPUpDown::UpRect() {
    if (FKind == udkHorizontal) return RECT{0, 0, FWidth / 2, FHeight};
    return RECT{0, 0, FWidth, FHeight / 2};
}

// Both halves are rounded down and this one is measured from the far edge, so an odd size leaves a
// middle pixel to neither button: a height of 21 gives rows 0 to 9 above, 11 to 20 below, and row
// 10 shows the background.
RECT TXPUpDown::DownRect() {
    if (FKind == udkHorizontal) return RECT{FWidth - FWidth / 2, 0, FWidth, FHeight};
    return RECT{0, FHeight - FHeight / 2, FWidth, FHeight};
}

TTimer& TXPUpDown::RepeatTimer() {
    // Made at the first press or mouse release and owned by this control. It starts disabled so
    // that it can't tick before a press has set the interval and the direction.
    if (!FRepeatTimer) {
        FRepeatTimer = new TTimer(this);
        FRepeatTimer->SetEnabled(false);
        FRepeatTimer->SetOnTimer([this](TObject*) { RepeatTick(); });
    }
    return *FRepeatTimer;
}

void TXPUpDown::RepeatTick() {
    // The press sets a first wait of 500 ms; from the first tick on the wait is 100 ms. A button
    // held for one second therefore repeats at about 500, 600, 700, 800, 900 and 1000 ms.
    RepeatTimer().SetInterval(100);
    if (FPressingUp)
        DoUp();
    else
        DoDown();
}

// A click carries no position, so the direction comes from FPressingUp, which the mouse messages
// must have set beforehand.
void TXPUpDown::Click() {
    if (FPressingUp)
        DoUp();
    else
        DoDown();
}

// The parent is stepped before the event is raised, so a handler already sees the new value. A
// read-only parent stops both the step and the event; a parent that is no TXPUpDownTarget gets
// just the event. The spin edit's keys and wheel come through here too, and so obey the same
// conditions.
void TXPUpDown::DoUp() {
    if (!FUpEnabled) return;
    if (auto* target = dynamic_cast<TXPUpDownTarget*>(FParent)) {
        if (target->UpDownReadOnly()) return;
        target->UpDownStepUp();
    }
    UpClick();
}

void TXPUpDown::DoDown() {
    if (!FDownEnabled) return;
    if (auto* target = dynamic_cast<TXPUpDownTarget*>(FParent)) {
        if (target->UpDownReadOnly()) return;
        target->UpDownStepDown();
    }
    DownClick();
}

void TXPUpDown::UpClick() {
    if (OnUpClick) OnUpClick(this);
}

void TXPUpDown::DownClick() {
    if (OnDownClick) OnDownClick(this);
}

// A button is pressed just while the pointer is over it with the mouse down, so dragging off
// releases its look without ending the press. Callers pass the point -1, -1, which lies in neither
// half, to clear both buttons.
void TXPUpDown::UpdateState(POINT pt) {
    const RECT up = UpRect();
    const RECT down = DownRect();
    const bool upHot = FMouseInside && PtInRect(&up, pt);
    const bool upPressed = upHot && FMouseDown;
    const bool downHot = FMouseInside && PtInRect(&down, pt);
    const bool downPressed = downHot && FMouseDown;
    const bool upChanged = upHot != FUpHot || upPressed != FUpPressed;
    const bool downChanged = downHot != FDownHot || downPressed != FDownPressed;
    // The new flags are stored before Update, which paints at once and reads them. Without a
    // window they are still kept for the first paint.
    FUpHot = upHot;
    FUpPressed = upPressed;
    FDownHot = downHot;
    FDownPressed = downPressed;
    if (!HandleAllocated()) return;
    // Only the button that changed is redrawn, at once.
    if (upChanged) InvalidateRect(Handle(), &up, FALSE);
    if (downChanged) InvalidateRect(Handle(), &down, FALSE);
    if (upChanged || downChanged) Update();
}

void TXPUpDown::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_MOUSEENTER:
            FMouseInside = true;
            TXPCustomControl::Dispatch(message);
            return;
        case CM_MOUSELEAVE:
            FMouseInside = false;
            TXPCustomControl::Dispatch(message);
            // FMouseDown stays set, so coming back with the button still held shows it pressed
            // again.
            UpdateState(POINT{-1, -1});
            return;
        case WM_LBUTTONDOWN: {
            const POINT pt{message.XPos(), message.YPos()};
            FMouseDown = true;
            TXPCustomControl::Dispatch(message);
            // The focus goes to the edit, so that the arrow keys and the wheel work on it after a
            // press. CanFocus is asked first because a hidden or disabled parent can't take the
            // focus.
            if (dynamic_cast<TXPUpDownTarget*>(FParent) && FParent->CanFocus()) FParent->SetFocus();
            UpdateState(pt);
            // The interval has to be set again at each press, since the last tick of an earlier
            // one left it at 100.
            RepeatTimer().SetInterval(500);
            RepeatTimer().SetEnabled(true);
            const RECT up = UpRect();
            FPressingUp = PtInRect(&up, pt);
            return;
        }
        case WM_MOUSEMOVE: {
            const POINT pt{message.XPos(), message.YPos()};
            if (FMouseDown) {
                // The test uses the button where the press began, not the one now under the
                // pointer: leaving it pauses the repeat and coming back resumes it, while the
                // other button does not start stepping.
                const RECT pressed = FPressingUp ? UpRect() : DownRect();
                RepeatTimer().SetEnabled(PtInRect(&pressed, pt) != FALSE);
            }
            TXPCustomControl::Dispatch(message);
            UpdateState(pt);
            return;
        }
        case WM_LBUTTONUP: {
            const POINT pt{message.XPos(), message.YPos()};
            RepeatTimer().SetEnabled(false);
            FMouseDown = false;
            const RECT up = UpRect();
            // Set before the base class handles the release, because that is where Click is raised
            // and it reads this flag. The click thus goes to the half under the pointer at
            // release.
            FPressingUp = PtInRect(&up, pt);
            TXPCustomControl::Dispatch(message);
            UpdateState(pt);
            return;
        }
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // A modal form or a menu taking the mouse ends the press: no release will stop the
            // repeat, and the button must not show pressed.
            if (FMouseDown && LosesHeldMouse(message)) {
                RepeatTimer().SetEnabled(false);
                FMouseDown = false;
                UpdateState(POINT{-1, -1});
            }
            TXPCustomControl::Dispatch(message);
            return;
        case WM_LBUTTONDBLCLK:
            // A double click counts as a further press, and is still a double click (OnDblClick).
            Perform(WM_LBUTTONUP, message.WParam, message.LParam);
            // Windows sends the double click in place of the second button-down message. Without
            // this call a fast second press would not start the repeat or show the button pressed.
            Perform(WM_LBUTTONDOWN, message.WParam, message.LParam);
            TXPCustomControl::Dispatch(message);
            return;
        case CM_ENABLEDCHANGED:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            return;
        default: TXPCustomControl::Dispatch(message);
    }
}

void TXPUpDown::Paint() {
    TCanvas& canvas = Canvas();
    // The parent's colour shows through at the middle pixel of an odd size and wherever the button
    // pictures are transparent.
    canvas.Brush().SetColor(GetParentColor(this));
    canvas.FillRect(ClientRect());
    DrawButton(canvas, UpRect(), FUpPressed, FUpHot, true);
    DrawButton(canvas, DownRect(), FDownPressed, FDownHot, false);
}

void TXPUpDown::DrawButton(TCanvas& canvas, const RECT& rect, bool pressed, bool hot, bool isUp) {
    const bool controlEnabled = Enabled();
    const bool enabled = controlEnabled && (isUp ? FUpEnabled : FDownEnabled);
    // The order of the tests matters: disabled beats pressed, and pressed beats hot, since a
    // pressed button is also hot. The number also picks the picture row further down.
    const int state = !enabled ? 3 : pressed ? 2 : hot ? 1 : 0;
    const bool horizontal = FKind == udkHorizontal;
    if (FFlat) {
        TColor fill = clBtnFace;
        // The face turns light just when the whole control is disabled. With one direction
        // switched off, its face stays plain and its arrow takes the shadow colour.
        if (!controlEnabled)
            fill = XPPalette.LightColor;
        else if (enabled && pressed)
            fill = 0xB59285;
        else if (enabled && hot)
            fill = 0xD2BDB6;
        canvas.Brush().SetColor(fill);
        canvas.FillRect(rect);
        if (enabled && (pressed || hot)) {
            canvas.Brush().SetColor(TColor(0x6A240A));
            canvas.FrameRect(rect);
        }
        const TColor arrow = !enabled ? XPPalette.ShadowColor : pressed ? clWindow : clWindowText;
        DrawFlatArrow(canvas, rect, isUp, arrow);
        return;
    }
    const TUpDownSkins& skins = UpDownSkins();
    if (GetXPThemeMode() == 0) {
        RECT r = rect;
        UINT flags = DFCS_BUTTONPUSH;
        if (!enabled) flags |= DFCS_INACTIVE;
        if (hot) flags |= DFCS_HOT;
        if (pressed) flags |= DFCS_PUSHED;
        DrawFrameControl(canvas.Handle(), &r, DFC_BUTTON, flags);
        const int shift = pressed ? 1 : 0;
        const int column = controlEnabled ? 0 : 8;
        // The arrows are stacked in rows 8 pixels high: vertical down at 0, vertical up at 8,
        // horizontal down at 16 and horizontal up at 24. Disabling the control moves to the second
        // column.
        const int row = 8 * ((isUp ? 1 : 0) + (horizontal ? 2 : 0));
        TransparentBlt(canvas.Handle(), (rect.left + rect.right - 8) / 2 + shift, (rect.top + rect.bottom - 8) / 2 + shift,
                       8, 8, skins.StdArrows->Canvas().Handle(), column, row, 8, 8, 0xFF00FF);
        return;
    }
    const TAlphaImage& button = horizontal ? (isUp ? *skins.ButtonLeft : *skins.ButtonRight)
                                           : (isUp ? *skins.ButtonUp : *skins.ButtonDown);
    // The four states lie below one another in cells 15 wide and 16 high, so a hot button (1) uses
    // rows 16 to 31 and a disabled one (3) rows 48 to 63.
    const RECT cell{0, 16 * state, 15, 16 * state + 16};
    DrawSkinBitmap(rect, RECT{4, 4, 11, 12}, cell, canvas.Handle(), button.Handle(), true);
    const TAlphaImage& glyph = horizontal ? (isUp ? *skins.GlyphLeft : *skins.GlyphRight)
                                          : (isUp ? *skins.GlyphUp : *skins.GlyphDown);
    // The glyph turns with the direction, so width and height swap. The height is also the step
    // between states: a pressed vertical glyph starts at row 12. The target has the same size as
    // the source, so the glyph isn't stretched.
    const int w = horizontal ? 6 : 7;
    const int h = horizontal ? 7 : 6;
    const int x = (rect.left + rect.right - w) / 2;
    const int y = (rect.top + rect.bottom - h) / 2;
    DrawSkinBitmap(RECT{x, y, x + w, y + h}, RECT{w, h, w, h}, RECT{0, h * state, w, h * state + h}, canvas.Handle(),
                   glyph.Handle(), true);
}

void TXPUpDown::DrawFlatArrow(TCanvas& canvas, const RECT& rect, bool isUp, TColor color) {
    // The base row is drawn in two parts with a one-pixel gap, then three shorter runs lead to the
    // tip. In a 16 by 16 button the up arrow has its base at row 9, columns 4 to 6 and 8 to 10,
    // and its tip at row 6, column 7. The added 3 moves the base to the other end, so both
    // directions fill the same four rows or columns.
    const int d = isUp ? -1 : 1;
    if (FKind == udkHorizontal) {
        const int x0 = (rect.left + rect.right - 4) / 2 + (isUp ? 3 : 0);
        const int y0 = (rect.top + rect.bottom - 7) / 2;
        FillRun(canvas, x0, y0, x0 + 1, y0 + 3, color);
        FillRun(canvas, x0, y0 + 4, x0 + 1, y0 + 7, color);
        for (int k = 1; k <= 3; ++k) FillRun(canvas, x0 + k * d, y0 + k, x0 + k * d + 1, y0 + 7 - k, color);
    } else {
        const int y0 = (rect.top + rect.bottom - 4) / 2 + (isUp ? 3 : 0);
        const int x0 = (rect.left + rect.right - 7) / 2;
        FillRun(canvas, x0, y0, x0 + 3, y0 + 1, color);
        FillRun(canvas, x0 + 4, y0, x0 + 7, y0 + 1, color);
        for (int k = 1; k <= 3; ++k) FillRun(canvas, x0 + k, y0 + k * d, x0 + 7 - k, y0 + k * d + 1, color);
    }
}

// ---- TXPSplitter ----

void DrawSplitterNotch(TCanvas& canvas, int width, int height, int count, bool vertical) {
    if (count <= 0) return;
    // Each dot takes 3 pixels plus 1 of space, so nine need 36. In a splitter 5 wide and 100 high
    // they start at x 1 and y 32. If the length is under 36 the start turns negative and the outer
    // dots fall outside the control.
    int x = vertical ? (width - 3) / 2 : (width - 4 * count) / 2;
    int y = vertical ? (height - 4 * count) / 2 : (height - 3) / 2;
    const TColor dark = 0x404020;
    const TColor middle = 0x808060;
    for (int i = 0; i < count; ++i) {
        // Dark at the upper left and white at the lower right make the dot look sunken. The upper
        // right and lower left corners aren't painted and keep the background.
        canvas.SetPixel(x, y, dark);
        canvas.SetPixel(x + 1, y, dark);
        canvas.SetPixel(x, y + 1, dark);
        canvas.SetPixel(x + 1, y + 1, middle);
        canvas.SetPixel(x + 2, y + 1, clWhite);
        canvas.SetPixel(x + 1, y + 2, clWhite);
        canvas.SetPixel(x + 2, y + 2, clWhite);
        if (vertical)
            y += 4;
        else
            x += 4;
    }
}

namespace {
void SplitterProperties(TPropertyList& l) {
    using T = TXPSplitter;
    l.Bool<T>("DrawNotch", &T::DrawNotch, &T::SetDrawNotch);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
    l.Bool<T>("UseDefaultColor", &T::UseDefaultColor, &T::SetUseDefaultColor);
}
}  // namespace

const TClassInfo TXPSplitter::Class = ClassInfoOf<TXPSplitter>("TXPSplitter", &TSplitter::Class, SplitterProperties);

TXPSplitter::TXPSplitter(TComponent* owner) : TSplitter(owner) { LoadUpDownSkins(); }

void TXPSplitter::SetDrawNotch(bool value) {
    if (FDrawNotch == value) return;
    FDrawNotch = value;
    Invalidate();
}

void TXPSplitter::SetTransparent(bool value) {
    if (FTransparent == value) return;
    FTransparent = value;
    Invalidate();
}

void TXPSplitter::SetUseDefaultColor(bool value) {
    if (FUseDefaultColor == value) return;
    FUseDefaultColor = value;
    Invalidate();
}

void TXPSplitter::Paint() {
    // A handler replaces the whole painting, background and notch included.
    if (OnPaint) {
        OnPaint(this);
        return;
    }
    TCanvas& canvas = Canvas();
    // Transparency leaves out both the fill and the bevel, but the notch is still drawn.
    if (!FTransparent) {
        RECT r = ClientRect();
        canvas.Brush().SetColor(FUseDefaultColor ? XPPalette.FaceColor : FColor);
        canvas.FillRect(r);
        if (Beveled()) {
            // The rectangle is pushed 2 pixels past the two short ends, so the edge lines there
            // fall outside and just the long sides show a bevel.
            if (FAlign == alLeft || FAlign == alRight)
                InflateRect(&r, 0, 2);
            else
                InflateRect(&r, 2, 0);
            DrawEdge(canvas.Handle(), &r, BDR_RAISEDOUTER, BF_SOFT | BF_RECT);
        }
    }
    // The direction follows the shape, not the alignment; a square splitter gets its dots in a
    // horizontal row.
    if (FDrawNotch) DrawSplitterNotch(canvas, FWidth, FHeight, 9, FWidth < FHeight);
}

// ---- TXPTransButton ----

const TClassInfo TXPTransButton::Class = ClassInfoOf<TXPTransButton>("TXPTransButton", &TGraphicControl::Class);

TXPTransButton::TXPTransButton(TComponent* owner, bool toggle, const std::string& resourceName)
    : TGraphicControl(owner), FPicture(std::make_unique<TBitmap>()), FToggle(toggle) {
    // Without this style a fast second click arrives as a plain click, so a toggle button flips on
    // both.
    FControlStyle.Exclude(csDoubleClicks);
    SetAnchors(TAnchors{akTop, akRight});
    // A missing bitmap leaves an empty button (nothing to draw) rather than a failed form.
    if (HMODULE module = FindResourceModule(resourceName, RT_BITMAP))
        FPicture->LoadFromResourceName(module, resourceName);
    // The bitmap is a strip of frames side by side, four for a toggle button and two for a plain
    // one: a toggle strip 64 wide makes a button 16 wide. Paint has to divide in the same way.
    const int frameWidth = FPicture->Width() / (FToggle ? 4 : 2);
    SetBounds(FLeft, FTop, frameWidth, FPicture->Height());
    Invalidate();
}

TXPTransButton::~TXPTransButton() = default;

void TXPTransButton::Paint() {
    const int frameWidth = FPicture->Width() / (FToggle ? 4 : 2);
    if (frameWidth <= 0 || FPicture->Height() <= 0) return;
    // The frames run up, up hot, down, down hot. A plain button can't go down, because SetDown
    // refuses it, so it stays within its two frames.
    const int frame = 2 * (FDown ? 1 : 0) + (FHot ? 1 : 0);
    HDC source = FPicture->Canvas().Handle();
    // The transparent colour is read from the bottom left pixel of the strip, so that corner must
    // hold the background colour, and the other frames must use the same one.
    const COLORREF key = ColorToRGB(FPicture->Canvas().Pixel(0, FPicture->Height() - 1));
    DrawTransparentBitmap(Canvas().Handle(), 0, 0, frameWidth, FPicture->Height(), source, frame * frameWidth, 0, key);
}

void TXPTransButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            TGraphicControl::Dispatch(message);
            FHot = message.Msg == CM_MOUSEENTER;
            Invalidate();
            return;
        default: TGraphicControl::Dispatch(message);
    }
}

void TXPTransButton::Click() {
    // A user's click flips the state through SetDown, whose own call back to Click returns here;
    // the base Click below then runs once. A SetDown from code enters with FInSetDown set, so
    // nothing flips a second time and the base Click also runs once.
    if (FInClick) return;
    FInClick = true;
    try {
        if (!FInSetDown && FToggle) SetDown(!FDown);
        TGraphicControl::Click();
    } catch (...) {
        // The flag is cleared before the exception goes on, or the button would ignore later
        // clicks.
        FInClick = false;
        throw;
    }
    FInClick = false;
}

void TXPTransButton::SetDown(bool value) {
    // A plain button and an unchanged value do nothing, so the owner hears of real changes. A
    // handler that calls SetDown during a change is ignored as well.
    if (FInSetDown || !FToggle || value == FDown) return;
    FInSetDown = true;
    try {
        // The state is stored before the owner and the click handler are called, so both read the
        // new one. An owner that is no IToggleButtonOwner is passed over.
        FDown = value;
        Invalidate();
        if (auto* owner = dynamic_cast<IToggleButtonOwner*>(Owner())) owner->ToggleStateChanged(value);
        Click();
    } catch (...) {
        FInSetDown = false;
        throw;
    }
    FInSetDown = false;
}

// ---- Registration with the form reader ----

namespace {
// Nothing calls this object: constructing it at program start does the registering.
// TXPTransButton, whose constructor also takes a toggle flag and a resource name, is not in the
// list.
const TClassRegistration XPExtCtrlsRegistration({&TXPUpDown::Class, &TXPSplitter::Class});
}  // namespace
