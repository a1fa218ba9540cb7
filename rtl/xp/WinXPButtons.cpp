/*
 * Draws and runs themed push buttons, bitmap buttons, check boxes and radio buttons over one
 * shared base control. The base turns mouse, key and focus messages into three flags, pressed,
 * tracking and focusing-or-key-down, and the derived classes read these when they paint and when
 * they decide whether a message counts as a click. Each paint method chooses between classic
 * system drawing, when GetXPThemeMode() is 0, and cells cut from skin images that every control
 * shares. Skins and kind bitmaps are loaded on first need, live in file-level variables and are
 * released together by the unit's finalizer. Within a click the order matters: press flags are
 * cleared before the click runs, because a check box stays silent while the control is busy.
 */
#include "rtl/xp/WinXPButtons.h"

#include "platform/gdi/Resources.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <array>
#include <cwctype>

namespace {

// The window style of a button whose caption wraps.
constexpr DWORD BS_MULTILINE = 0x2000;

// One set for all controls of the unit; null until the first control is constructed or
// ButtonSkins() is called, and null again after FreeButtonSkins().
std::unique_ptr<TButtonSkins> Skins;

void FinalizeUnit() {
    FreeButtonSkins();
    FreeKindBitmaps();
}

// There is nothing to do at start-up, hence the null entry; only the finalizer is registered.
const velmora::TUnitStartupRegistrar Startup(velmora::TStartupStep::ControlLibrary, "WinXPButtons", nullptr,
                                             &FinalizeUnit);

// Compares without regard to case, so "&Yes" answers to both y and Y. A caption without an
// accelerator gives a zero hot key and matches no key at all.
bool AcceleratorMatches(const std::string& caption, WPARAM key) {
    const char16_t hot = GetHotkey(caption);
    return hot && std::towupper(wint_t(hot)) == std::towupper(wint_t(key));
}

// True while the component is being read from its form; setters use it to hold back events and
// side effects that need the finished form.
bool Loading(const TComponent& c) { return c.ComponentState().Contains(csLoading); }

// The input of this platform delivers the character of Enter and Esc even after the key was
// taken as a dialog key; the key a button clicked for is remembered so that its character does
// not click a second time.
WPARAM ClickedDialogKey = 0;

}  // namespace

// ---- The unit's skins ----

TButtonSkins::~TButtonSkins() = default;

// Builds the set in a local first, so an exception from any of the three images leaves Skins null
// and the next call starts afresh instead of finding a half-filled set.
void LoadButtonSkins() {
    if (Skins) return;
    auto skins = std::make_unique<TButtonSkins>();
    skins->PushButton = std::make_unique<TAlphaImage>("XPPUSHBUTTON");
    skins->CheckBox = std::make_unique<TAlphaImage>("XPCHECKBOX");
    skins->RadioButton = std::make_unique<TAlphaImage>("XPRADIOBUTTON");
    Skins = std::move(skins);
}

// The reference stays valid until FreeButtonSkins(); callers here fetch it anew for each paint
// rather than keep it.
const TButtonSkins& ButtonSkins() {
    LoadButtonSkins();
    return *Skins;
}

void FreeButtonSkins() { Skins.reset(); }

// ---- TWinXPCustomButtonControl ----

namespace {
void ButtonControlProperties(TPropertyList& l) {
    using T = TWinXPCustomButtonControl;
    l.Bool<T>("SmoothDraw", &T::SmoothDraw, &T::SetSmoothDraw);
    l.Bool<T>("WordWrap", &T::WordWrap, &T::SetWordWrap);
}
}  // namespace

const TClassInfo TWinXPCustomButtonControl::Class = ClassInfoOf<TWinXPCustomButtonControl>(
    "TWinXPCustomButtonControl", &TXPCustomControl::Class, ButtonControlProperties);

TWinXPCustomButtonControl::TWinXPCustomButtonControl(TComponent* owner) : TXPCustomControl(owner) {
    LoadButtonSkins();
    SetDoubleBuffered(true);
    SetTabStop(true);
}

// The wrap flag is also a window style bit set in CreateParams, so an existing window has to be
// recreated to pick it up. Without a handle the later creation does that by itself.
void TWinXPCustomButtonControl::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TWinXPCustomButtonControl::SetPressed(bool value) {
    if (FPressed == value) return;
    FPressed = value;
    Invalidate();
}

// Tells a state change made by the user's press, by a focus change or by form loading from one
// made in code. TXPCheckBox::SetState raises no click while this is true.
bool TWinXPCustomButtonControl::IsBusy() const { return FTracking || FFocusingOrKeyDown || Loading(*this); }

void TWinXPCustomButtonControl::DoClick() { Click(); }

void TWinXPCustomButtonControl::BeginPress(int, int) {
    FTracking = true;
    SetPressed(true);
}

// While the button is held, the pressed look follows the pointer: sliding off the client area
// releases it and sliding back presses it again. FTracking stays set throughout, so the press
// itself goes on.
void TWinXPCustomButtonControl::TrackPress(int x, int y) {
    if (!FTracking) return;
    const RECT r = ClientRect();
    SetPressed(PtInRect(&r, POINT{x, y}) != FALSE);
}

void TWinXPCustomButtonControl::EndPress(int, int) {
    FTracking = false;
    SetPressed(false);
}

void TWinXPCustomButtonControl::CreateParams(TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    if (FWordWrap) params.Style |= BS_MULTILINE;
}

// Takes the focus before a mouse press is dispatched. FFocusingOrKeyDown is raised around SetFocus
// so that messages arriving during the focus change are not taken for clicks, and a radio button
// does not check itself in CM_ENTER as it would for the keyboard. The catch block lowers it again,
// since a flag left set would make the control ignore its later clicks.
void TWinXPCustomButtonControl::WndProc(TMessage& message) {
    if ((message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK) &&
        !FComponentState.Contains(csDesigning) && !Focused()) {
        FFocusingOrKeyDown = true;
        try {
            if (CanFocus()) SetFocus();
        } catch (...) {
            FFocusingOrKeyDown = false;
            throw;
        }
        FFocusingOrKeyDown = false;
        // A click the focus change refused neither presses nor clicks.
        if (!Focused()) return;
    }
    TXPCustomControl::WndProc(message);
}

void TWinXPCustomButtonControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // A notification code of 0 is BN_CLICKED; other codes are swallowed here. Clicks reported
        // during a focus change or while a key holds the button down are dropped.
        case CN_COMMAND:
            if (FFocusingOrKeyDown) return;
            if (HIWORD(message.WParam) == 0) Click();
            return;
        case WM_LBUTTONDOWN:
            if (!FFocusingOrKeyDown) BeginPress(message.XPos(), message.YPos());
            TXPCustomControl::Dispatch(message);
            return;
        // Perform sends the pair through WndProc again, so the second press takes the same path as
        // the first one.
        case WM_LBUTTONDBLCLK:
            // A double click is a second click.
            Perform(WM_LBUTTONUP, message.WParam, message.LParam);
            Perform(WM_LBUTTONDOWN, message.WParam, message.LParam);
            return;
        // EndPress comes before the inherited handling, so that a click reported from inside it
        // finds FTracking cleared. In the other order IsBusy() would still be true and a check box
        // would change without its click event.
        case WM_LBUTTONUP:
            if (!FFocusingOrKeyDown) EndPress(message.XPos(), message.YPos());
            TXPCustomControl::Dispatch(message);
            return;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // A modal form, a menu or another window took the mouse while the button was held:
            // the press ends as if it never was, so the release clicks nothing and the keys
            // press the button again.
            if (FTracking && LosesHeldMouse(message)) EndPress(0, 0);
            TXPCustomControl::Dispatch(message);
            return;
        case WM_MOUSEMOVE:
            TrackPress(message.XPos(), message.YPos());
            TXPCustomControl::Dispatch(message);
            return;
        // Space presses the button and any other key releases it, unless the mouse holds it. The
        // flag then copies the pressed state, which blocks CN_COMMAND until the key comes up.
        case WM_KEYDOWN:
            if (!FTracking) SetPressed(message.WParam == VK_SPACE);
            FFocusingOrKeyDown = FPressed;
            TXPCustomControl::Dispatch(message);
            return;
        // Whether the keyboard made the press has to be read before SetPressed(false) wipes it.
        // The busy flag is also cleared before DoClick, otherwise a check box toggled by the space
        // bar would raise no event.
        case WM_KEYUP: {
            const bool byKeyboard = !FTracking && FPressed;
            if (!FTracking) SetPressed(false);
            FFocusingOrKeyDown = false;
            TXPCustomControl::Dispatch(message);
            if (byKeyboard) DoClick();
            return;
        }
        case WM_SETFOCUS:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            return;
        // Losing the focus drops the pressed state, so a space bar released afterwards finds
        // FPressed false and does not click.
        case WM_KILLFOCUS:
            SetPressed(false);
            TXPCustomControl::Dispatch(message);
            Invalidate();
            return;
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
            TXPCustomControl::Dispatch(message);
            Invalidate();
            return;
        // Both messages share one branch: entering sets FHot, leaving clears it, and the repaint
        // shows the change.
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            FHot = message.Msg == CM_MOUSEENTER;
            TXPCustomControl::Dispatch(message);
            Invalidate();
            return;
        default: TXPCustomControl::Dispatch(message);
    }
}

// ---- TWinXPCustomButton ----

namespace {

void CustomButtonProperties(TPropertyList& l) {
    using T = TWinXPCustomButton;
    l.Enum<T, TXPButtonStyle>("Style", {"xpbsOffice", "xpbsWindows"}, &T::Style, &T::SetStyle);
    ColorProp(l.Int<T>("HotColor", &T::HotColor, &T::SetHotColor));
    ColorProp(l.Int<T>("PressedColor", &T::PressedColor, &T::SetPressedColor));
    ColorProp(l.Int<T>("HotFrameColor", &T::HotFrameColor, &T::SetHotFrameColor));
    ColorProp(l.Int<T>("FrameColor", &T::FrameColor, &T::SetFrameColor));
    l.Bool<T>("Cancel", &T::Cancel, &T::SetCancel);
    l.Bool<T>("Default", &T::Default, &T::SetDefault);
    // Borrows the identifier lookup of TButton's own property, so that this ModalResult is read
    // with the same constant names. It relies on TButton publishing a property of that name.
    l.Int<T>("ModalResult", &T::ModalResult, &T::SetModalResult).IdentToInt = GetPropInfo(TButton::Class, "ModalResult")->IdentToInt;
}
}  // namespace

const TClassInfo TWinXPCustomButton::Class =
    ClassInfoOf<TWinXPCustomButton>("TWinXPCustomButton", &TWinXPCustomButtonControl::Class, CustomButtonProperties);

TWinXPCustomButton::TWinXPCustomButton(TComponent* owner) : TWinXPCustomButtonControl(owner) {
    SetColor(clBtnFace);
    SetParentColor(false);
    SetBounds(FLeft, FTop, 75, 25);
}

// Without a window only the flag is stored, and CreateWnd copies it to FActive. With one, the form
// is told of a focus change to the control that is already active, which leads to the
// CM_FOCUSCHANGED branch below where FActive is worked out again.
void TWinXPCustomButton::SetDefault(bool value) {
    FDefault = value;
    if (!HandleAllocated()) return;
    if (TCustomForm* form = GetParentForm(this))
        form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TWinXPCustomButton::SetStyle(TXPButtonStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    Invalidate();
}

// Shared body of the four colour setters; the field is passed by reference, and an unchanged value
// costs no repaint.
void TWinXPCustomButton::ChangeColor(TColor& field, TColor value) {
    if (field == value) return;
    field = value;
    Invalidate();
}

void TWinXPCustomButton::SetHotColor(TColor value) { ChangeColor(FHotColor, value); }
void TWinXPCustomButton::SetPressedColor(TColor value) { ChangeColor(FPressedColor, value); }
void TWinXPCustomButton::SetHotFrameColor(TColor value) { ChangeColor(FHotFrameColor, value); }
void TWinXPCustomButton::SetFrameColor(TColor value) { ChangeColor(FFrameColor, value); }

// The tests run in order of precedence: disabled beats pressed, pressed beats hot, and hot beats
// the default look. An enabled, hot default button therefore shows 3, not 6. DrawFace turns the
// code into a cell number by subtracting tbPushButtonNormal.
int TWinXPCustomButton::GetThemedState(bool enabled, bool pressed, bool hot) {
    if (!enabled) return 5;
    if (pressed) return 4;
    if (hot) return 3;
    if (FActive) return 6;
    return 2;
}

// The form's modal result is set before the click event, so a handler can still change it or reset
// it to keep the form open. The result is written even when it is mrNone.
void TWinXPCustomButton::Click() {
    if (Enabled())
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    ButtonClick();
}

void TWinXPCustomButton::ButtonClick() { TControl::Click(); }

// Brings in a Default value set before the window existed, when SetDefault could not notify the
// form.
void TWinXPCustomButton::CreateWnd() {
    TWinXPCustomButtonControl::CreateWnd();
    FActive = FDefault;
}

void TWinXPCustomButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // Enter goes to the button that is active at the moment, Esc to the one marked Cancel. The
        // key is remembered before Click runs, so the mark is already in place if the click itself
        // handles further messages.
        case CM_DIALOGKEY:
            if (Enabled() && ((message.WParam == VK_RETURN && FActive) || (message.WParam == VK_ESCAPE && FCancel))) {
                ClickedDialogKey = message.WParam;
                Click();
                message.Result = 1;
                return;
            }
            break;
        // A character that matches the remembered key belongs to a click already made: it is
        // reported as handled and forgotten. Any other character clears the memory, so that a
        // later real Enter or Esc is not swallowed.
        case CM_DIALOGCHAR:
            if (ClickedDialogKey != 0 && message.WParam == ClickedDialogKey) {
                ClickedDialogKey = 0;
                message.Result = 1;
                return;
            }
            ClickedDialogKey = 0;
            if (Enabled() &&
                (AcceleratorMatches(Caption(), message.WParam) || (message.WParam == VK_RETURN && FActive) ||
                 (message.WParam == VK_ESCAPE && FCancel)) &&
                CanFocus()) {
                SetFocus();
                // SetFocus can be refused, for instance when leaving the previous control fails;
                // the click happens only if the focus really arrived, but the character still
                // counts as handled.
                if (Focused()) Click();
                message.Result = 1;
                return;
            }
            break;
        // When the focus is on a button of this family, that button alone is active and answers
        // Enter. With the focus on any other control, or on none, the button marked Default takes
        // the role back.
        case CM_FOCUSCHANGED: {
            auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
            if (dynamic_cast<TWinXPCustomButton*>(focused))
                FActive = focused == this;
            else
                FActive = FDefault;
            Invalidate();
            break;
        }
        default: break;
    }
    TWinXPCustomButtonControl::Dispatch(message);
}

// The focus rectangle lies 1 pixel inside the flat office frame and 3 inside the windows face.
// Text and background colours are set first because DrawFocusRect builds its dotted pattern from
// the colours in the device context.
void TWinXPCustomButton::Paint() {
    const TColor textColor = Enabled() ? Font().Color() : XPPalette.GrayTextColor;
    if (FStyle == xpbsWindows)
        DrawFace(textColor, ClientRect(), nullptr, Enabled(), FPressed, FHot, true);
    else
        DrawOfficeFace(textColor);
    if (Focused()) {
        RECT r = ClientRect();
        const int inset = FStyle == xpbsOffice ? 1 : 3;
        InflateRect(&r, -inset, -inset);
        HDC dc = Canvas().Handle();
        SetTextColor(dc, ColorToRGB(clWindowFrame));
        SetBkColor(dc, ColorToRGB(clBtnFace));
        ::DrawFocusRect(dc, &r);
    }
}

// Draws the face into rect, optionally clipped to clipRect. The old clip region is put back on
// both the normal and the exception path, since the device context is used again after this call.
void TWinXPCustomButton::DrawFace(TColor textColor, RECT rect, const RECT* clipRect, bool enabled, bool pressed,
                                  bool hot, bool withContent) {
    HDC dc = Canvas().Handle();
    HRGN saved = nullptr;
    if (clipRect) SaveClipRegion(dc, *clipRect, saved, false);
    try {
        if (GetXPThemeMode() == 0) {
            // The classic default button gets an extra dark frame, and the face shrinks by 1 pixel
            // on each side to fit inside it.
            if (FActive) {
                Canvas().Brush().SetColor(clWindowFrame);
                Canvas().FrameRect(rect);
                InflateRect(&rect, -1, -1);
            }
            // DFCS_ADJUSTRECT makes DrawFrameControl shrink rect to the interior of the button,
            // and that smaller rectangle is what the content is laid out in.
            UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
            if (pressed) flags |= DFCS_PUSHED;
            if (!enabled) flags |= DFCS_INACTIVE;
            DrawFrameControl(dc, &rect, DFC_BUTTON, flags);
        } else {
            PaintParentBackground(this, dc, &rect);
            // The skin holds cells of 20 by 23 pixels stacked downwards. A state one above
            // tbPushButtonNormal gives frame 1, which is the strip from y 23 to 46.
            const int frame = GetThemedState(enabled, pressed, hot) - tbPushButtonNormal;
            const RECT cell{0, 23 * frame, 20, 23 * frame + 23};
            DrawSkinBitmap(rect, RECT{8, 8, 11, 14}, cell, dc, ButtonSkins().PushButton->Handle(), true);
        }
        if (withContent) DrawContent(rect, textColor);
    } catch (...) {
        if (clipRect) RestoreClipRegion(dc, saved);
        throw;
    }
    if (clipRect) RestoreClipRegion(dc, saved);
}

// Disabled wins over pressed and pressed over hot, for both pen and brush. An active button gets a
// second rectangle 1 pixel further in, which reads as a double frame and leaves the content 2
// pixels from the edge instead of 1.
void TWinXPCustomButton::DrawOfficeFace(TColor textColor) {
    TCanvas& canvas = Canvas();
    TColor pen = FFrameColor, brush = FColor;
    if (!Enabled()) {
        pen = XPPalette.ShadowColor;
        brush = XPPalette.LightColor;
    } else if (FPressed) {
        pen = FHotFrameColor;
        brush = FPressedColor;
    } else if (FHot) {
        pen = FHotFrameColor;
        brush = FHotColor;
    }
    canvas.Pen().SetColor(pen);
    canvas.Brush().SetColor(brush);
    RECT r = ClientRect();
    canvas.Rectangle(r);
    InflateRect(&r, -1, -1);
    if (FActive) {
        canvas.Rectangle(r);
        InflateRect(&r, -1, -1);
    }
    DrawContent(r, textColor);
}

void TWinXPCustomButton::DrawContent(const RECT& rect, TColor textColor) { DrawCaption(rect, textColor); }

// The text area is the given rectangle cut to the client area less 3 pixels a side, so text stays
// off the border whatever the caller passes. Only the classic look moves a pressed caption by 1
// pixel.
void TWinXPCustomButton::DrawCaption(const RECT& rect, TColor textColor) {
    const std::string caption = Caption();
    if (caption.empty()) return;
    RECT client = ClientRect();
    InflateRect(&client, -3, -3);
    RECT r;
    IntersectRect(&r, &client, &rect);
    if (GetXPThemeMode() == 0 && FPressed) OffsetRect(&r, 1, 1);
    int flags = 0;
    if (!Enabled()) flags |= xtfDisabled;
    if (FWordWrap) flags |= xtfWordWrap;
    if (FSmoothDraw) flags |= xtfSmooth;
    DrawXPText(Canvas(), r, velmora::rtl::Utf8ToUtf16(caption), Font(), textColor, taCenter, tlCenter, flags, epNone);
}

// ---- Kinds ----

namespace {

// What choosing a kind fills in: the caption with its accelerator mark, the modal result and the
// name of the bitmap resource. Help and Close carry mrNone because TXPCustomBitBtn::Click treats
// them separately.
struct TKindInfo {
    const char* Caption;
    TModalResult Result;
    const char* Resource;
};

// Indexed by TBitBtnKind.
const std::array<TKindInfo, 11> Kinds{{
    {"", mrNone, ""},
    {"OK", mrOk, "BBOK"},
    {"Cancel", mrCancel, "BBCANCEL"},
    {"&Help", mrNone, "BBHELP"},
    {"&Yes", mrYes, "BBYES"},
    {"&No", mrNo, "BBNO"},
    {"&Close", mrNone, "BBCLOSE"},
    {"Abort", mrAbort, "BBABORT"},
    {"&Retry", mrRetry, "BBRETRY"},
    {"&Ignore", mrIgnore, "BBIGNORE"},
    {"&All", mrAll, "BBALL"},
}};

// Cache indexed by kind and filled on demand; it owns the bitmaps, and the cell of bkCustom stays
// empty.
std::array<std::unique_ptr<TBitmap>, 11> KindBitmaps;

bool KindIsDefault(TBitBtnKind k) { return k == bkOK || k == bkYes; }
bool KindIsCancel(TBitBtnKind k) { return k == bkCancel || k == bkNo; }

}  // namespace

// Returns a pointer the cache owns, valid until FreeKindBitmaps(), or null for bkCustom and for a
// resource that no module has. A missing resource is not remembered, so the next call searches
// again. The cell is filled only after loading has succeeded.
TBitmap* GetKindBitmap(TBitBtnKind kind) {
    if (kind == bkCustom) return nullptr;
    auto& cell = KindBitmaps[size_t(kind)];
    if (!cell) {
        const char* name = Kinds[size_t(kind)].Resource;
        HMODULE module = FindResourceModule(name, RT_BITMAP);
        if (!module) return nullptr;
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromResourceName(module, name);
        cell = std::move(bitmap);
    }
    return cell.get();
}

void FreeKindBitmaps() {
    for (auto& cell : KindBitmaps) cell.reset();
}

std::string KindCaption(TBitBtnKind kind) { return Kinds[size_t(kind)].Caption; }

// ---- TXPCustomBitBtn ----

namespace {
void BitBtnProperties(TPropertyList& l) {
    using T = TXPCustomBitBtn;
    // There is no setter: the reader works on the button's own bitmap, whose change event brings
    // the image list up to date.
    l.Object<T>("Glyph", TBitmap::Class, [](T& b) { return b.Glyph(); });
    l.Enum<T, TBitBtnKind>("Kind",
                           {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose", "bkAbort", "bkRetry",
                            "bkIgnore", "bkAll"},
                           &T::Kind, &T::SetKind);
    l.Enum<T, TButtonLayout>("Layout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}, &T::Layout,
                             &T::SetLayout);
    l.Int<T>("Margin", &T::Margin, &T::SetMargin);
    // A second published name for WordWrap; both read and write the same field.
    l.Bool<T>("MultilineCaption", &T::WordWrap, &T::SetWordWrap);
    l.Int<T>("NumGlyphs", &T::NumGlyphs, &T::SetNumGlyphs);
    l.Int<T>("Spacing", &T::Spacing, &T::SetSpacing);
}
}  // namespace

const TClassInfo TXPCustomBitBtn::Class =
    ClassInfoOf<TXPCustomBitBtn>("TXPCustomBitBtn", &TWinXPCustomButton::Class, BitBtnProperties);
const TClassInfo TXPBitBtn::Class = ClassInfoOf<TXPBitBtn>("TXPBitBtn", &TXPCustomBitBtn::Class);

// Every change to the bitmap, through SetGlyph or made on the bitmap directly, comes back through
// this event and rebuilds the image list.
TXPCustomBitBtn::TXPCustomBitBtn(TComponent* owner)
    : TWinXPCustomButton(owner), FGlyph(std::make_unique<TBitmap>()), FGlyphList(std::make_unique<TImageList>(nullptr)) {
    FGlyph->OnChange = [this](TObject* sender) { GlyphChanged(sender); };
}

// Detaches the event first, so that nothing the bitmap reports during destruction can reach a
// button whose members are already going.
TXPCustomBitBtn::~TXPCustomBitBtn() { FGlyph->OnChange = nullptr; }

void TXPCustomBitBtn::SetGlyph(const TBitmap* value) { FGlyph->Assign(value); }

// Guesses the number of images from the shape, taking them as squares side by side: 32 by 16 gives
// 2. A width that is no exact multiple, such as 40 by 16, leaves the count as it was. An empty
// bitmap of 0 by 0 gives 1.
void TXPCustomBitBtn::GlyphChanged(TObject*) {
    int n = 1;
    if (FGlyph->Height() != 0) n = FGlyph->Width() / FGlyph->Height();
    // A glyph of no width would give no image at all: one stays the least.
    if (FGlyph->Width() == n * FGlyph->Height()) FNumGlyphs = std::max(n, 1);
    BuildGlyphList();
    Invalidate();
}

// Cuts the strip into FNumGlyphs cells of equal width, dropping a remainder of the division, and
// adds each with the strip's bottom left pixel as the transparent colour. The division relies on
// FNumGlyphs being at least 1, which GlyphChanged and SetNumGlyphs both keep. An empty glyph
// leaves the list empty.
void TXPCustomBitBtn::BuildGlyphList() {
    FGlyphList->Clear();
    const int w = FGlyph->Width() / FNumGlyphs;
    const int h = FGlyph->Height();
    if (w <= 0 || h <= 0) return;
    FGlyphList->SetSize(w, h);
    const TColor mask = FGlyph->Canvas().Pixel(0, h - 1);
    for (int i = 0; i < FNumGlyphs; ++i) {
        TBitmap cell(w, h);
        BitBlt(cell.Canvas().Handle(), 0, 0, w, h, FGlyph->Canvas().Handle(), i * w, 0, SRCCOPY);
        FGlyphList->AddMasked(&cell, mask);
    }
    // Every rebuild counts as a change of the glyph, including the one SetKind causes, which is
    // why SetKind clears this flag last.
    FGlyphModified = true;
}

void TXPCustomBitBtn::SetLayout(TButtonLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Invalidate();
}

// -1 is the lowest value taken; anything below it is ignored without an error.
void TXPCustomBitBtn::SetMargin(int value) {
    if (value < -1 || FMargin == value) return;
    FMargin = value;
    Invalidate();
}

void TXPCustomBitBtn::SetSpacing(int value) {
    if (FSpacing == value) return;
    FSpacing = value;
    Invalidate();
}

void TXPCustomBitBtn::SetNumGlyphs(int value) {
    value = std::max(value, 1);
    if (FNumGlyphs == value) return;
    FNumGlyphs = value;
    BuildGlyphList();
    Invalidate();
}

// Reports the stored kind only while the button still looks and acts like it. As soon as Default,
// Cancel, ModalResult or the glyph differs from what the kind sets, the answer is bkCustom; the
// caption is not compared, so a translated OK button remains bkOK.
TBitBtnKind TXPCustomBitBtn::Kind() const {
    if (FKind == bkCustom) return bkCustom;
    if (FDefault == KindIsDefault(FKind) && FCancel == KindIsCancel(FKind) &&
        FModalResult == Kinds[size_t(FKind)].Result && !FGlyphModified)
        return FKind;
    return bkCustom;
}

// Fills the button from the table. Default goes through its setter so that the active button is
// worked out again. Choosing bkCustom changes no other property and only stores the kind.
void TXPCustomBitBtn::SetKind(TBitBtnKind value) {
    if (value == FKind) return;
    if (value != bkCustom) {
        SetDefault(KindIsDefault(value));
        FCancel = KindIsCancel(value);
        // A caption already read from the form wins over the standard text of the kind.
        if (!(Loading(*this) && !Caption().empty())) SetCaption(Kinds[size_t(value)].Caption);
        FModalResult = Kinds[size_t(value)].Result;
        // SetGlyph makes GlyphChanged run and mark the glyph as modified, and so can SetNumGlyphs.
        // The flag is therefore cleared after both, or Kind() would answer bkCustom at once.
        if (TBitmap* bitmap = GetKindBitmap(value)) SetGlyph(bitmap);
        SetNumGlyphs(2);
        FGlyphModified = false;
    }
    FKind = value;
    Invalidate();
}

// The images stand in the order normal, disabled, pressed. A state whose image is absent falls
// back to the first one: with two images a disabled button shows the second, and a pressed button
// the first.
int TXPCustomBitBtn::GetGlyphIndex() const {
    if (!Enabled()) return FNumGlyphs >= 2 ? 1 : 0;
    if (FPressed) return FNumGlyphs >= 3 ? 2 : 0;
    return 0;
}

// Lays out glyph and caption together, draws the glyph here and hands the caption's rectangle to
// the inherited method. The count test also skips the drawing when the glyph is empty and the list
// holds nothing.
void TXPCustomBitBtn::DrawContent(const RECT& rect, TColor textColor) {
    TCanvas& canvas = Canvas();
    const POINT glyphSize{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
    int flags = 0;
    if (FWordWrap) flags |= xtfWordWrap;
    if (FSmoothDraw) flags |= xtfSmooth;
    POINT total{0, 0}, glyphPos{0, 0};
    RECT textBounds{0, 0, 0, 0};
    CalcXPButtonLayout(canvas, rect, Font(), velmora::rtl::Utf8ToUtf16(Caption()), glyphSize, FLayout, FMargin, FSpacing,
                       total, glyphPos, textBounds, flags);
    const int index = GetGlyphIndex();
    const int offset = ShiftWhenPressed() && FPressed ? 1 : 0;
    if (FGlyphList->Count() > index) {
        const int x = glyphPos.x + offset, y = glyphPos.y + offset;
        if (Enabled()) {
            FGlyphList->Draw(canvas, x, y, index);
        } else {
            // The image on its key colour, greyed as alpha bitmaps grey (lightened half way to
            // white), drawn with the key transparent.
            const TColor key = FGlyph->Canvas().Pixel(0, FGlyph->Height() - 1);
            TBitmap grey(glyphSize.x, glyphSize.y);
            grey.Canvas().Brush().SetColor(key);
            grey.Canvas().FillRect(RECT{0, 0, glyphSize.x, glyphSize.y});
            FGlyphList->Draw(grey.Canvas(), 0, 0, index);
            const COLORREF keyRGB = ColorToRGB(key);
            for (int gy = 0; gy < glyphSize.y; ++gy)
                for (int gx = 0; gx < glyphSize.x; ++gx) {
                    const COLORREF c = ColorToRGB(grey.Canvas().Pixel(gx, gy));
                    if (c == keyRGB) continue;
                    // Halves the distance to white: black, level 0, becomes 255 - 127 = 128, level
                    // 200 becomes 255 - 27 = 228, and white stays 255.
                    const int level = 255 - ((255 - GrayLevel(GetRValue(c), GetGValue(c), GetBValue(c))) >> 1);
                    grey.Canvas().SetPixel(gx, gy, TColor(RGB(level, level, level)));
                }
            DrawTransparentBitmap(canvas.Handle(), x, y, glyphSize.x, glyphSize.y, grey.Canvas().Handle(), 0, 0, keyRGB);
        }
    }
    TWinXPCustomButton::DrawContent(textBounds, textColor);
}

// Asks Kind() and not FKind, so a Help or Close button that has been altered clicks like an
// ordinary one. Help takes the nearest non-zero help context, from the button itself up through
// its parents; when none is found, or Close has no form, the ordinary click follows. Otherwise the
// click event does not run.
void TXPCustomBitBtn::Click() {
    const TBitBtnKind kind = Kind();
    if (kind == bkHelp) {
        for (TControl* c = this; c; c = c->Parent())
            if (c->HelpContext() != 0) {
                Application()->HelpContext(c->HelpContext());
                return;
            }
    } else if (kind == bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            form->Close();
            return;
        }
    }
    TWinXPCustomButton::Click();
}

// ---- TXPCheckControl ----

namespace {
void CheckControlProperties(TPropertyList& l) {
    using T = TXPCheckControl;
    l.Enum<T, TLeftRight>("Alignment", {"taLeftJustify", "taRightJustify", "taCenter"}, &T::Alignment, &T::SetAlignment);
    l.Bool<T>("DrawFocusRect", &T::DrawFocusRect, &T::SetDrawFocusRect);
}
}  // namespace

const TClassInfo TXPCheckControl::Class =
    ClassInfoOf<TXPCheckControl>("TXPCheckControl", &TWinXPCustomButtonControl::Class, CheckControlProperties);

TXPCheckControl::TXPCheckControl(TComponent* owner) : TWinXPCustomButtonControl(owner) {
    SetBounds(FLeft, FTop, 113, 17);
}

void TXPCheckControl::SetAlignment(TLeftRight value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TXPCheckControl::SetDrawFocusRect(bool value) {
    if (FDrawFocusRect == value) return;
    FDrawFocusRect = value;
    Invalidate();
}

SIZE TXPCheckControl::GetCheckSize(const RECT&, int) const { return SIZE{13, 13}; }

// The font message is sent by hand because its handler can measure text only once a window exists,
// and so skips changes made earlier.
void TXPCheckControl::CreateWnd() {
    TWinXPCustomButtonControl::CreateWnd();
    // Room for the mark and 2 pixels above and below it.
    if (FHeight < 13 + 4) SetHeight(13 + 4);
    Perform(CM_FONTCHANGED);
}

void TXPCheckControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // The height only ever grows, to the text plus 1 pixel above and below; a smaller font
        // does not shrink the control. The accelerator mark is stripped before measuring.
        case CM_FONTCHANGED: {
            TWinXPCustomButtonControl::Dispatch(message);
            if (!HandleAllocated()) return;
            Canvas().Font().Assign(&Font());
            const int textHeight = Canvas().TextHeight(StripAccelChars(Caption()));
            if (FHeight < textHeight + 2) SetHeight(textHeight + 2);
            return;
        }
        case CM_DIALOGCHAR:
            if (AcceleratorMatches(Caption(), message.WParam) && CanFocus()) {
                SetFocus();
                Toggle();
                message.Result = 1;
                return;
            }
            break;
        // Replaces the base's Click with Toggle: the state changes first, and the click event
        // follows from the change.
        case CN_COMMAND:
            if (FFocusingOrKeyDown) return;
            if (HIWORD(message.WParam) == 0) Toggle();
            return;
        default: break;
    }
    TWinXPCustomButtonControl::Dispatch(message);
}

// The parent's background goes down first, since the mark and the caption cover only part of the
// control.
void TXPCheckControl::Paint() {
    PaintParentBackground(this, Canvas().Handle(), nullptr);
    TColor textColor = Font().Color();
    if (!Enabled()) textColor = GetXPThemeMode() == 0 ? TColor(clGrayText) : XPPalette.ShadowColor;
    PaintCheck();
    DrawCaption(FColor, textColor);
}

// taRightJustify means text on the right, so the mark stands at the left edge; otherwise it ends 1
// pixel short of the right edge. At the initial 113 by 17 that is x 99 and y 2. The themed branch
// cuts a 13 by 13 cell from a vertical strip, numbered from the first state of the control.
void TXPCheckControl::PaintCheck() {
    HDC dc = Canvas().Handle();
    if (GetXPThemeMode() == 0) {
        const POINT size = GetCheckBoxSize();
        const int x = FAlignment == taRightJustify ? 0 : FWidth - 1 - size.x;
        const int y = (FHeight - size.y) / 2;
        RECT r{x, y, x + size.x, y + size.y};
        DrawFrameControl(dc, &r, DFC_BUTTON, GetFrameControlFlags());
        return;
    }
    const int x = FAlignment == taRightJustify ? 0 : FWidth - 14;
    const int y = (FHeight - 13) / 2;
    const int frame = GetCurrentThemedState() - GetFirstThemedState();
    const int saved = SaveDC(dc);
    DrawSkinBitmap(RECT{x, y, x + 13, y + 13}, RECT{13, 13, 13, 13}, RECT{0, 13 * frame, 13, 13 * frame + 13}, dc,
                   GetSkinImage().Handle(), true);
    RestoreDC(dc, saved);
}

// Runs the button layout with the mark in the place of the glyph, at margin 0 and with 3 pixels
// between mark and text. Only the text rectangle is used, since PaintCheck places the mark by
// itself.
void TXPCheckControl::DrawCaption(TColor, TColor textColor) {
    TCanvas& canvas = Canvas();
    const RECT client = ClientRect();
    const SIZE mark = GetCheckSize(client, GetCurrentThemedState());
    int flags = 0;
    if (FWordWrap) flags |= xtfWordWrap;
    if (FSmoothDraw) flags |= xtfSmooth;
    const std::u16string caption = velmora::rtl::Utf8ToUtf16(Caption());
    POINT total{0, 0}, glyphPos{0, 0};
    RECT textBounds{0, 0, 0, 0};
    CalcXPButtonLayout(canvas, client, Font(), caption, POINT{mark.cx, mark.cy},
                       FAlignment == taRightJustify ? blGlyphLeft : blGlyphRight, 0, 3, total, glyphPos, textBounds,
                       flags);
    // With the mark on the right the text is moved to the left edge. The cut to the client area
    // less 1 pixel then applies to both alignments.
    if (FAlignment == taLeftJustify) OffsetRect(&textBounds, -textBounds.left, 0);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    IntersectRect(&textBounds, &textBounds, &inner);
    if (Focused() && FDrawFocusRect) flags |= xtfFocusRect;
    DrawXPText(canvas, textBounds, caption, Font(), textColor, taLeftJustify, tlCenter, flags, epNone);
}

// ---- TXPCheckBox ----

namespace {
void CheckBoxProperties(TPropertyList& l) {
    using T = TXPCheckBox;
    l.Bool<T>("AllowGrayed", &T::AllowGrayed, &T::SetAllowGrayed);
    l.Enum<T, TCheckBoxState>("State", {"cbUnchecked", "cbChecked", "cbGrayed"}, &T::State, &T::SetState);
    l.Bool<T>("Checked", &T::GetChecked, &T::SetChecked);
}
}  // namespace

const TClassInfo TXPCheckBox::Class = ClassInfoOf<TXPCheckBox>("TXPCheckBox", &TXPCheckControl::Class, CheckBoxProperties);

TXPCheckBox::TXPCheckBox(TComponent* owner) : TXPCheckControl(owner) {}

// A change made in code raises the click event too, as long as the control is not busy.
// FStateByCode tells Click that the state is already set, so that it does not toggle a second
// time; it is cleared on an exception as well.
void TXPCheckBox::SetState(TCheckBoxState value) {
    if (FState == value) return;
    FState = value;
    if (!IsBusy()) {
        FStateByCode = true;
        try {
            Click();
        } catch (...) {
            FStateByCode = false;
            throw;
        }
        FStateByCode = false;
    }
    Invalidate();
}

// With AllowGrayed the cycle is unchecked, grayed, checked and back to unchecked; without it the
// grayed state is passed over, though a box that is already grayed still goes on to checked.
void TXPCheckBox::Toggle() {
    switch (FState) {
        case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
        case cbChecked: SetState(cbUnchecked); break;
        case cbGrayed: SetState(cbChecked); break;
    }
}

// Reached in two ways. From SetState the state is already new, and only the event runs. Called
// directly, it toggles first; SetState then calls back into Click, where FInClick ends the nested
// call, so the event is raised once and not twice.
void TXPCheckBox::Click() {
    if (FInClick) return;
    FInClick = true;
    try {
        if (!FStateByCode) Toggle();
        TControl::Click();
    } catch (...) {
        FInClick = false;
        throw;
    }
    FInClick = false;
}

const TAlphaImage& TXPCheckBox::GetSkinImage() const { return *ButtonSkins().CheckBox; }

UINT TXPCheckBox::GetFrameControlFlags() {
    UINT flags = DFCS_BUTTONCHECK | DFCS_ADJUSTRECT;
    if (!Enabled() || FState == cbGrayed) flags |= DFCS_INACTIVE;
    if (FPressed) flags |= DFCS_PUSHED;
    if (FState != cbUnchecked) flags |= DFCS_CHECKED;
    return flags;
}

// Each state takes four codes, for normal, hot, pressed and disabled. A grayed box held down is 4
// * 2 + 2 = 10 codes past tbCheckBoxUncheckedNormal.
int TXPCheckBox::GetThemedState(bool enabled, bool pressed, bool hot) {
    const int sub = !enabled ? 3 : pressed ? 2 : hot ? 1 : 0;
    return tbCheckBoxUncheckedNormal + 4 * int(FState) + sub;
}

// ---- TXPRadioButton ----

namespace {
void RadioButtonProperties(TPropertyList& l) {
    using T = TXPRadioButton;
    l.Int<T>("GroupIndex", &T::GroupIndex, &T::SetGroupIndex);
    l.Bool<T>("Checked", &T::GetChecked, &T::SetChecked);
}
}  // namespace

const TClassInfo TXPRadioButton::Class =
    ClassInfoOf<TXPRadioButton>("TXPRadioButton", &TXPCheckControl::Class, RadioButtonProperties);

// The tab stop follows the checked state, so an unchecked button starts without one and Tab stops
// at the checked button of a group.
TXPRadioButton::TXPRadioButton(TComponent* owner) : TXPCheckControl(owner) { SetTabStop(false); }

// FChecked is set before the siblings are cleared and the event comes last, so a handler sees the
// group with this button as its only checked one. Unchecking raises no event. During loading only
// the field and the tab stop change.
void TXPRadioButton::SetChecked(bool value) {
    if (FChecked == value) return;
    FChecked = value;
    SetTabStop(value);
    Invalidate();
    if (value && !Loading(*this)) {
        UncheckSiblings();
        Changed();
        TControl::Click();
    }
}

// A button that moves to another group arrives unchecked, so it cannot become a second checked one
// there. While loading, the value read from the form is kept.
void TXPRadioButton::SetGroupIndex(int value) {
    if (FGroupIndex == value) return;
    FGroupIndex = value;
    if (!Loading(*this)) SetChecked(false);
}

// A group is made of the radio buttons with the same parent and the same GroupIndex. The calls
// pass false, which never leads back here, so there is no recursion.
void TXPRadioButton::UncheckSiblings() {
    if (!FParent) return;
    for (int i = 0; i < FParent->ControlCount(); ++i) {
        auto* sibling = dynamic_cast<TXPRadioButton*>(FParent->Controls(i));
        if (sibling && sibling != this && sibling->FGroupIndex == FGroupIndex) sibling->SetChecked(false);
    }
}

// Makes up for the step SetChecked leaves out while loading, when siblings or group numbers may
// not have been read yet. If a form holds two checked buttons of one group, the first to get here
// stays checked.
void TXPRadioButton::Loaded() {
    TXPCheckControl::Loaded();
    if (FChecked) UncheckSiblings();
}

void TXPRadioButton::DoClick() {
    if (!FChecked) TControl::Click();
}

const TAlphaImage& TXPRadioButton::GetSkinImage() const { return *ButtonSkins().RadioButton; }

UINT TXPRadioButton::GetFrameControlFlags() {
    UINT flags = DFCS_BUTTONRADIO | DFCS_ADJUSTRECT;
    if (!Enabled()) flags |= DFCS_INACTIVE;
    if (FPressed) flags |= DFCS_PUSHED;
    if (FChecked) flags |= DFCS_CHECKED;
    return flags;
}

int TXPRadioButton::GetThemedState(bool enabled, bool pressed, bool hot) {
    const int sub = !enabled ? 3 : pressed ? 2 : hot ? 1 : 0;
    return (FChecked ? tbRadioButtonCheckedNormal : tbRadioButtonUncheckedNormal) + sub;
}

void TXPRadioButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // A press whose focus change was refused is stopped in WndProc and does not get this far,
        // so it checks nothing.
        case WM_LBUTTONDOWN:
            TXPCheckControl::Dispatch(message);
            // A radio button is checked on the press, not on the release.
            Toggle();
            return;
        case CM_ENTER:
            TXPCheckControl::Dispatch(message);
            // Moving the focus here with the keyboard checks the button.
            if (!FFocusingOrKeyDown) Toggle();
            return;
        default: TXPCheckControl::Dispatch(message);
    }
}

// ---- Registration with the form reader ----

namespace {
// Defined last in the file because initialisation within one source file runs from top to bottom:
// the class records it points to are complete by then. The first list names the finished controls,
// the second the bases they derive from.
const TClassRegistration WinXPButtonsRegistration({&TXPBitBtn::Class, &TXPCheckBox::Class, &TXPRadioButton::Class},
                                       {&TWinXPCustomButtonControl::Class, &TWinXPCustomButton::Class,
                                        &TXPCustomBitBtn::Class, &TXPCheckControl::Class});
}  // namespace
