// The spin edits: an edit with a pair of spin buttons at its right that step an integer, as the
// Up and Down keys and the mouse wheel do; typing is limited to what a number may hold, and the
// value is brought into its bounds when set and when the focus leaves.
#include "rtl/xp/XPEdits2.h"

#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <climits>

// ---- TBaseXPSpinEdit ----

TBaseXPSpinEdit::TBaseXPSpinEdit(TComponent* owner) : TCustomXPEdit(owner) {
    FControlStyle.Exclude(csSetCaption);
    FEditorEnabled = true;
    FUpDown = new TXPUpDown(this);
    FUpDown->SetKind(udkVertical);
    FUpDown->SetWidth(19);
    FUpDown->SetAlign(alRight);
    FUpDown->SetParent(this);
    FUpDown->SetVisible(true);
    // No notification yet: the value's rules belong to the classes still being made.
    StoreText(u"0");
    ClearUndo();
}

bool TBaseXPSpinEdit::UpDownReadOnly() { return ReadOnly(); }
void TBaseXPSpinEdit::UpDownStepUp() { StepUp(); }
void TBaseXPSpinEdit::UpDownStepDown() { StepDown(); }

bool TBaseXPSpinEdit::IsValidChar(char16_t key) {
    const bool valid = key == u'+' || key == u'-' || (key >= u'0' && key <= u'9') ||
                       key == char16_t(static_cast<unsigned char>(FormatSettings.DecimalSeparator)) ||
                       (key < u' ' && key != u'\r');
    if (!FEditorEnabled && (key >= u' ' || key == 8)) return false;
    return valid;
}

bool TBaseXPSpinEdit::ButtonsShown() const { return FUpDown && FUpDown->Visible(); }

RECT TBaseXPSpinEdit::GetEditRect() {
    RECT r = TCustomXPEdit::GetEditRect();
    if (ButtonsShown()) r.right -= FUpDown->Width();
    return r;
}

RECT TBaseXPSpinEdit::GetButtonRect() { return FUpDown ? FUpDown->BoundsRect() : RECT{0, 0, 0, 0}; }

int TBaseXPSpinEdit::GetAutoWidth() {
    return TCustomXPEdit::GetAutoWidth() + (ButtonsShown() ? FUpDown->Width() : 0);
}

void TBaseXPSpinEdit::AdjustClientRect(RECT& rect) {
    TCustomXPEdit::AdjustClientRect(rect);
    InflateRect(&rect, -FBorderWidth, -FBorderWidth);
}

void TBaseXPSpinEdit::UpdateButtonVisibility() {
    if (!FUpDown) return;
    const bool focused = HandleAllocated() && GetFocus() == Handle();
    const bool pairHot = FUpDown->UpHot() || FUpDown->DownHot();
    const bool hidden = FTransparent && !FComponentState.Contains(csDesigning) && !focused && !FHot && !pairHot;
    FUpDown->SetVisible(!hidden);
}

void TBaseXPSpinEdit::SetTransparent(bool value) {
    TCustomXPEdit::SetTransparent(value);
    if (HandleAllocated()) UpdateButtonVisibility();
}

void TBaseXPSpinEdit::Paint() {
    if (FTransparent) {
        UpdateButtonVisibility();
    } else if (ButtonsShown()) {
        TCanvas& canvas = Canvas();
        canvas.Pen().SetColor(Enabled() ? XPPalette.WindowColor : XPPalette.LightColor);
        canvas.Pen().SetStyle(psSolid);
        const int left = FUpDown->Left();
        for (int x = left - 1; x >= left - FMargin; --x) {
            canvas.MoveTo(x, FBorderWidth);
            canvas.LineTo(x, ClientHeight() - FBorderWidth);
        }
    }
    TCustomXPEdit::Paint();
}

void TBaseXPSpinEdit::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_UP) FUpDown->DoUp();
    if (key == VK_DOWN) FUpDown->DoDown();
    TCustomXPEdit::KeyDown(key, shift);
}

void TBaseXPSpinEdit::KeyPress(char16_t& key) {
    if (!IsValidChar(key)) key = 0;
    TCustomXPEdit::KeyPress(key);
}

void TBaseXPSpinEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_EXIT:
            TCustomXPEdit::Dispatch(message);
            ValidateValue();
            return;
        case CM_TEXTCHANGED:
            ValidateValue();
            TCustomXPEdit::Dispatch(message);
            return;
        case WM_MOUSEWHEEL: {
            const auto delta = int16_t(HIWORD(message.WParam));
            if (delta > 0) FUpDown->DoUp();
            if (delta < 0) FUpDown->DoDown();
            message.Result = 1;
            return;
        }
        case CM_MOUSEENTER:
        case CM_MOUSELEAVE:
            TCustomXPEdit::Dispatch(message);
            UpdateButtonVisibility();
            Invalidate();
            return;
        case CM_ENABLEDCHANGED:
            TCustomXPEdit::Dispatch(message);
            if (FUpDown) FUpDown->SetEnabled(Enabled());
            return;
        default: break;
    }
    TCustomXPEdit::Dispatch(message);
}

// ---- TCustomXPSpinEdit ----

namespace {

// Steps from the 64-bit limits of an endless number stay there instead of wrapping around.
int64_t SaturatedAdd(int64_t value, int64_t step) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(value, step, &sum)) return sum;
    return step > 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace

TCustomXPSpinEdit::TCustomXPSpinEdit(TComponent* owner) : TBaseXPSpinEdit(owner) {
    FMinValue = 0;
    FMaxValue = 0;
    FIncrement = 1;
}

int TCustomXPSpinEdit::CheckValue(int64_t v) const {
    if (FMinValue == 0 && FMaxValue == 0) return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
    // Up to MinValue first, then down to MaxValue: when the bounds cross, MaxValue wins.
    v = std::max<int64_t>(v, FMinValue);
    v = std::min<int64_t>(v, FMaxValue);
    return int(v);
}

int64_t TCustomXPSpinEdit::TextValue() const {
    const std::string text = Trim(GetText());
    if (text.empty()) return FMinValue;
    int64_t value = 0;
    if (!TryStrToInt64(text, value)) {
        // Digits beyond 64 bits are still a number, far out of any range.
        const bool digits = text.find_first_not_of("0123456789", text[0] == '-' || text[0] == '+' ? 1 : 0) == std::string::npos &&
                            text.size() > 1;
        if (!digits) return FMinValue;
        value = text[0] == '-' ? INT64_MIN : INT64_MAX;
    }
    return value;
}

// Not clamped to the bounds: text being typed reads as it stands until the focus leaves.
int TCustomXPSpinEdit::GetValue() const { return int(std::clamp<int64_t>(TextValue(), INT_MIN, INT_MAX)); }

void TCustomXPSpinEdit::SetValue(int64_t v) {
    const std::string text = std::to_string(CheckValue(v));
    if (text != GetText()) SetText(text);
}

void TCustomXPSpinEdit::ValidateValue() { SetValue(GetValue()); }

// A step starts from the number as typed, not from its clamped value: "0" below a minimum of 1
// steps up to 1, and a number above the maximum steps down to the maximum.
void TCustomXPSpinEdit::StepUp() { SetValue(SaturatedAdd(TextValue(), FIncrement)); }

void TCustomXPSpinEdit::StepDown() { SetValue(SaturatedAdd(TextValue(), -int64_t(FIncrement))); }
