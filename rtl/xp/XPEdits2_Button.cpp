// The button edits: the button glued to the edit's right edge, its face and glyph in the classic
// and the XP look, its visibility on transparent edits, and Ctrl+Enter pressing it.
#include "rtl/xp/XPEdits2.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Modules.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <memory>

namespace {

constexpr int EditButtonWidth = 19;

// The glyphs and the skin, loaded once by the first edit that draws a button.
struct TEditGlyphs {
    std::unique_ptr<TBitmap> ComboArrow, StdComboArrow, Ellipsis, FileName, Directory;
    std::unique_ptr<TAlphaImage> ButtonSkin;
};

// The one owner of the shared images. Being a local static it is created on first use, and being a
// pointer it can be emptied and filled again later.
std::unique_ptr<TEditGlyphs>& GlyphStore() {
    static std::unique_ptr<TEditGlyphs> glyphs;
    return glyphs;
}

// Hands ownership to the caller; the bitmap comes from the resources of the module this code is
// linked into.
std::unique_ptr<TBitmap> LoadGlyph(const char* name) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromResourceName(velmora::win::ThisModule(), name);
    return bitmap;
}

// Builds the whole set at once, so the first request for a single glyph also loads the skin and
// the others.
TEditGlyphs& Glyphs() {
    std::unique_ptr<TEditGlyphs>& store = GlyphStore();
    if (!store) {
        // Filled in a local first and moved to the store last: if a load throws, the store stays
        // empty and the next call starts over rather than finding a half-filled set.
        auto glyphs = std::make_unique<TEditGlyphs>();
        glyphs->ButtonSkin = std::make_unique<TAlphaImage>("XPCOMBOBUTTON");
        glyphs->ComboArrow = LoadGlyph("XPCOMBO");
        glyphs->StdComboArrow = LoadGlyph("STDCOMBO");
        glyphs->Ellipsis = LoadGlyph("XPELLIPSIS");
        glyphs->FileName = LoadGlyph("XPFILENAME");
        glyphs->Directory = LoadGlyph("XPDIR");
        store = std::move(glyphs);
    }
    return *store;
}

// Masks out everything but the three modifiers before comparing, so mouse-button flags in shift
// don't matter, while Ctrl+Shift or Ctrl+Alt fails.
bool CtrlOnly(TShiftState shift) { return shift * TShiftState{ssShift, ssAlt, ssCtrl} == TShiftState{ssCtrl}; }

}  // namespace

namespace XPEditGlyphs {
TBitmap* ComboArrow() { return Glyphs().ComboArrow.get(); }
TBitmap* StdComboArrow() { return Glyphs().StdComboArrow.get(); }
TBitmap* Ellipsis() { return Glyphs().Ellipsis.get(); }
TBitmap* FileName() { return Glyphs().FileName.get(); }
TBitmap* Directory() { return Glyphs().Directory.get(); }
HBITMAP ButtonSkin() { return Glyphs().ButtonSkin->Handle(); }
// Pointers and the skin handle obtained earlier are dead after this, so callers fetch them anew
// for each drawing; a later request loads the set again.
void Free() { GlyphStore().reset(); }
}  // namespace XPEditGlyphs

// ---- TXPEditButton ----

TXPEditButton::TXPEditButton(TComponent* owner) : TSpeedButton(owner) { FWidth = EditButtonWidth; }

// Null while the button has no parent or sits in some other kind of control, so callers must test
// the result.
TCustomXPButtonEdit* TXPEditButton::Edit() const { return dynamic_cast<TCustomXPButtonEdit*>(Parent()); }

int TXPEditButton::GetButtonState() const {
    // The order ranks the states: disabled beats pressed, and pressed beats hot. A button held
    // down under the mouse gives 3, not 2.
    if (!Enabled()) return 4;
    if (State() == bsDown) return 3;
    return FHot ? 2 : 1;
}

void TXPEditButton::Paint() {
    if (TCustomXPButtonEdit* edit = Edit()) edit->DrawButtonFrame(this);
}

void TXPEditButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_MOUSEENTER:
            TSpeedButton::Dispatch(message);
            FHot = true;
            Invalidate();
            return;
        case CM_MOUSELEAVE:
            TSpeedButton::Dispatch(message);
            FHot = false;
            Invalidate();
            return;
        case WM_LBUTTONDOWN:
            TSpeedButton::Dispatch(message);
            // A click puts the focus in the edit, so keys typed afterwards go to the text.
            if (TCustomXPButtonEdit* edit = Edit(); edit && edit->CanFocus()) edit->SetFocus();
            Invalidate();
            return;
        default: break;
    }
    TSpeedButton::Dispatch(message);
}

// ---- TCustomXPButtonEdit ----

TCustomXPButtonEdit::TCustomXPButtonEdit(TComponent* owner) : TCustomXPEdit(owner) {
    FWidth = 145;
    FButton = new TXPEditButton(this);
    FButton->SetAlign(alRight);
    FButton->SetParent(this);
    FButton->SetVisible(true);
    // Every press ends here, by mouse or through ClickButton. An assigned OnButtonClick replaces
    // the virtual ButtonClick; the two never both run.
    FButton->OnClick = [this](TObject*) {
        if (OnButtonClick)
            OnButtonClick(FButton);
        else
            ButtonClick();
    };
}

void TCustomXPButtonEdit::SetShowButton(bool value) {
    FShowButton = value;
    UpdateButton();
    Invalidate();
}

bool TCustomXPButtonEdit::GetButtonVisible(TXPEditButton* button, bool show) {
    // The focus is compared only once a window exists, so asking about visibility does not need a
    // handle.
    const bool focused = HandleAllocated() && GetFocus() == Handle();
    const bool visible = show && (!FTransparent || FComponentState.Contains(csDesigning) || focused || FHot ||
                                  (FButton && FButton->Hot()));
    if (button) {
        TControlStyle style = button->ControlStyle();
        // Mirrors the answer into the control style, so that a hidden button is not shown in the
        // form designer either.
        style.Set(csNoDesignVisible, !visible);
        button->SetControlStyle(style);
    }
    return visible;
}

void TCustomXPButtonEdit::UpdateButton() {
    if (FButton) FButton->SetVisible(GetButtonVisible(FButton, FShowButton));
}

void TCustomXPButtonEdit::ClickButton() {
    // Tests the ShowButton setting, not the current visibility, so Ctrl+Enter also works while a
    // transparent edit hides its button.
    if (FShowButton) FButton->Click();
}

RECT TCustomXPButtonEdit::GetButtonRect() {
    return FShowButton && FButton ? FButton->BoundsRect() : RECT{0, 0, 0, 0};
}

RECT TCustomXPButtonEdit::GetEditRect() {
    RECT r = TCustomXPEdit::GetEditRect();
    // The inherited rectangle has already lost FMargin on the right, hence its subtraction here: a
    // 19-pixel button takes 19 more at margin 1 and 17 at margin 3, leaving one pixel between text
    // and button either way. Going by FShowButton keeps the text from shifting when a transparent
    // edit shows or hides the button.
    if (FShowButton && FButton) r.right -= FButton->Width() + 1 - FMargin;
    return r;
}

int TCustomXPButtonEdit::GetAutoWidth() {
    return TCustomXPEdit::GetAutoWidth() + (FButton && FButton->Visible() ? FButton->Width() : 0);
}

void TCustomXPButtonEdit::SetTransparent(bool value) {
    TCustomXPEdit::SetTransparent(value);
    if (HandleAllocated()) UpdateButton();
}

void TCustomXPButtonEdit::AdjustClientRect(RECT& rect) {
    TCustomXPEdit::AdjustClientRect(rect);
    // The button is aligned right within this rectangle, so shrinking it by the border keeps the
    // button inside the frame.
    InflateRect(&rect, -FBorderWidth, -FBorderWidth);
}

void TCustomXPButtonEdit::PaintButtonMargin(int left) {
    TCanvas& canvas = Canvas();
    canvas.Pen().SetColor(Enabled() ? XPPalette.WindowColor : XPPalette.LightColor);
    canvas.Pen().SetStyle(psSolid);
    // One vertical line per margin pixel, going left: with left 124 and FMargin 2 the columns are
    // 123 and 122. LineTo leaves out its end point, so the bottom border stays untouched.
    for (int x = left - 1; x >= left - FMargin; --x) {
        canvas.MoveTo(x, FBorderWidth);
        canvas.LineTo(x, ClientHeight() - FBorderWidth);
    }
}

void TCustomXPButtonEdit::Paint() {
    // Dispatch has no case for focus changes, so a transparent edit decides its button's
    // visibility again on each paint.
    if (FTransparent)
        UpdateButton();
    else if (FButton && FButton->Visible())
        PaintButtonMargin(FButton->Left());
    TCustomXPEdit::Paint();
}

void TCustomXPButtonEdit::DrawButtonFrame(TXPEditButton* button) {
    TCanvas& canvas = button->Canvas();
    RECT r = button->ClientRect();
    const int state = button->GetButtonState();
    if (EditThemeMode() == 0) {
        // DFCS_ADJUSTRECT makes DrawFrameControl shrink r to the inside of the push button, and
        // the glyph is then centred in that smaller area.
        UINT flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (state == 4) flags |= DFCS_INACTIVE;
        if (button->Hot()) flags |= DFCS_HOT;
        if (state == 3) flags |= DFCS_PUSHED;
        DrawFrameControl(canvas.Handle(), &r, DFC_BUTTON, flags);
    } else {
        // The skin stacks its 15 by 16 cells downwards in state order: state 3 takes rows 32 up to
        // 48.
        DrawSkinBitmap(r, RECT{3, 3, 12, 13}, RECT{0, 16 * (state - 1), 15, 16 * state}, canvas.Handle(),
                       XPEditGlyphs::ButtonSkin(), false);
    }
    DrawButtonGlyph(button, r);
}

void TCustomXPButtonEdit::DrawButtonGlyph(TXPEditButton* button, const RECT& r) {
    TBitmap* glyph = GetButtonGlyph(button);
    // A null glyph means a bare button. A width below 2 would leave no pixels for a half.
    if (!glyph || glyph->Width() < 2 || glyph->Height() < 1) return;
    const int w = glyph->Width() / 2, h = glyph->Height();
    int x = r.left + (r.right - r.left - w) / 2;
    int y = r.top + (r.bottom - r.top - h) / 2;
    if (EditThemeMode() == 0 && button->GetButtonState() == 3) {
        ++x;
        ++y;
    }
    // The bottom left pixel of the enabled half gives the transparent colour for both halves, so
    // the disabled half needs the same background.
    const COLORREF key = ColorToRGB(glyph->Canvas().Pixel(0, h - 1));
    // The left half is drawn for an enabled edit and the right half for a disabled one; the edit's
    // own state decides, not the button's.
    TransparentBlt(button->Canvas().Handle(), x, y, w, h, glyph->Canvas().Handle(), Enabled() ? 0 : w, 0, w, h, key);
}

void TCustomXPButtonEdit::KeyDown(WORD& key, TShiftState shift) {
    TCustomXPEdit::KeyDown(key, shift);
    // Read after the inherited handling, which takes key by reference: if that clears it, the
    // button is not pressed. Zeroing it here marks the key as used.
    if (key == VK_RETURN && CtrlOnly(shift)) {
        ClickButton();
        key = 0;
    }
}

void TCustomXPButtonEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_WANTSPECIALKEY:
            // Dialogs must not take Ctrl+Enter for their default button.
            if (message.WParam == VK_RETURN && GetKeyState(VK_CONTROL) < 0) {
                message.Result = 1;
                return;
            }
            break;
        case CM_ENABLEDCHANGED:
            TCustomXPEdit::Dispatch(message);
            // Copied after the inherited handling; the button then reports state 4 and draws its
            // disabled face.
            if (FButton) FButton->SetEnabled(Enabled());
            return;
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            TCustomXPEdit::Dispatch(message);
            // Comes after the inherited call because visibility depends on FHot, which this class
            // only reads.
            UpdateButton();
            Invalidate();
            return;
        default: break;
    }
    TCustomXPEdit::Dispatch(message);
}
