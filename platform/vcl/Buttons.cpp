/*
 * Draws a speed button and runs its state from mouse input and messages. FDown is the lasting
 * state of a grouped button, while FState is its look, which can differ during a press. MouseDown
 * starts a press, MouseMove shows whether letting go would count, and MouseUp settles it and
 * clicks. When group settings change or the button goes down, UpdateExclusive broadcasts through
 * the parent, and Dispatch in the other buttons of the group reacts. Paint brings FState in line
 * with Enabled before it draws.
 */
#include "platform/vcl/Buttons.h"

#include "platform/vcl/StdCtrls.h"

#include <algorithm>

const TClassInfo TSpeedButton::Class = ClassInfoOf<TSpeedButton>("TSpeedButton", &TGraphicControl::Class);

// A message speed buttons of a group send each other when one goes down.
constexpr UINT CM_BUTTONPRESSED_GROUP = CM_BUTTONPRESSED;

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), FGlyph(new TBitmap) {
    FControlStyle = {csCaptureMouse, csDoubleClicks};
    FWidth = 23;
    FHeight = 22;
    FParentFont = true;
    FColor = clBtnFace;
    // Changes made to the bitmap through Glyph() go past the setters, so the bitmap itself has to
    // ask for the repaint.
    FGlyph->OnChange = [this](TObject*) { Invalidate(); };
}

TSpeedButton::~TSpeedButton() {
    // The handler holds this, so it is taken off before the bitmap goes.
    FGlyph->OnChange = nullptr;
    delete FGlyph;
}

void TSpeedButton::SetAllowAllUp(bool value) {
    FAllowAllUp = value;
    // Nothing changes for the look here; the broadcast carries the new value to the rest of the
    // group.
    UpdateExclusive();
}

void TSpeedButton::SetGroupIndex(int value) {
    FGroupIndex = value;
    UpdateExclusive();
}

void TSpeedButton::SetDown(bool value) {
    // Without a group a button can't stay down.
    if (FGroupIndex == 0) value = false;
    if (value == FDown) return;
    // A button that is down comes up here only with AllowAllUp. When another one of the group goes
    // down, Dispatch writes FDown itself and so passes this check by.
    if (FDown && !FAllowAllUp) return;
    FDown = value;
    if (value) {
        // Coming from a mouse press the state is bsDown, which is drawn pressed already, and
        // MouseUp repaints afterwards.
        if (FState == bsUp) Invalidate();
        FState = bsExclusive;
    } else {
        FState = bsUp;
        Repaint();
    }
    // Sent after FDown is set, because the receivers look at the sender's FDown.
    if (value) UpdateExclusive();
}

void TSpeedButton::SetFlat(bool value) {
    FFlat = value;
    Invalidate();
}

void TSpeedButton::SetGlyph(const TBitmap* value) {
    if (value) FGlyph->Assign(value);
    else FGlyph->SetSize(0, 0);
    // A row of square cells tells its own count: 64x16 gives 4. With 40x16 or 80x16 (5 cells)
    // FNumGlyphs keeps its value.
    if (FGlyph->Width() > 0 && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0) {
        const int count = FGlyph->Width() / FGlyph->Height();
        if (count >= 1 && count <= 4) FNumGlyphs = count;
    }
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int value) {
    FNumGlyphs = std::clamp(value, 1, 4);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value) {
    FLayout = value;
    Invalidate();
}

void TSpeedButton::SetMargin(int value) {
    // Negative values become -1, which Paint takes as centred.
    FMargin = std::max(-1, value);
    Invalidate();
}

void TSpeedButton::SetSpacing(int value) {
    FSpacing = value;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
    FTransparent = value;
    FControlStyle.Set(csOpaque, !value);
    Invalidate();
}

void TSpeedButton::UpdateExclusive() {
    if (FGroupIndex == 0 || !FParent) return;
    // The group travels in WParam and the sender in LParam, so that a receiver can skip its own
    // message and read the sender's fields.
    TMessage m{CM_BUTTONPRESSED_GROUP, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
    FParent->Broadcast(m);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !FEnabled) return;
    // A button that stays down keeps its look, but the press is still followed so that MouseUp can
    // toggle it.
    if (!FDown) {
        FState = bsDown;
        Invalidate();
    }
    FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    // Off the button the resting look returns, and back on it the pressed one. For a button that
    // is down both are bsExclusive, so nothing is redrawn.
    TButtonState state = FDown ? bsExclusive : bsUp;
    const RECT r = ClientRect();
    if (PtInRect(&r, POINT{x, y})) state = FDown ? bsExclusive : bsDown;
    if (state != FState) {
        FState = state;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging) return;
    FDragging = false;
    const RECT r = ClientRect();
    const bool inside = PtInRect(&r, POINT{x, y});
    if (FGroupIndex == 0) {
        FState = bsUp;
        // The raised edge of a flat button goes too, until the next CM_MOUSEENTER.
        FMouseInControl = false;
        Invalidate();
    } else if (inside) {
        // SetDown refuses to raise the button without AllowAllUp; FDown then stays true and Click
        // still follows.
        SetDown(!FDown);
        if (FDown) Repaint();
    } else {
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    }
    // Last, so the handler sees the new Down and no field is touched after it.
    if (inside) Click();
}

void TSpeedButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_BUTTONPRESSED_GROUP: {
            auto* sender = reinterpret_cast<TSpeedButton*>(message.LParam);
            if (int(message.WParam) == FGroupIndex && sender != this && sender) {
                // The button yields only to one that is down. A sender that is up merely passes on
                // its AllowAllUp.
                if (sender->FDown && FDown) {
                    FDown = false;
                    FState = bsUp;
                    Invalidate();
                }
                FAllowAllUp = sender->FAllowAllUp;
            }
            return;
        }
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // The mouse taken while pressed (a modal form, a menu): the button comes up unclicked.
            if (FDragging && LosesHeldMouse(message)) {
                // With FDragging cleared, a later MouseUp returns early and doesn't click.
                FDragging = false;
                FState = FDown ? bsExclusive : bsUp;
                Invalidate();
            }
            break;
        // Kept from the base class, with the result left as it came.
        case CM_DIALOGCHAR: return;
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED: Invalidate(); return;
        case CM_MOUSEENTER:
            TGraphicControl::Dispatch(message);
            if (!FMouseInControl && FEnabled) {
                FMouseInControl = true;
                // Only the flat look depends on the mouse being over the button.
                if (FFlat) Invalidate();
            }
            return;
        case CM_MOUSELEAVE:
            TGraphicControl::Dispatch(message);
            if (FMouseInControl) {
                FMouseInControl = false;
                if (FFlat) Invalidate();
            }
            return;
        default: break;
    }
    TGraphicControl::Dispatch(message);
}

void TSpeedButton::Paint() {
    // Enabled changes merely invalidate, so the state is brought in line here; a button enabled
    // again gets its look back from FDown.
    if (!FEnabled) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    HDC dc = Canvas().Handle();
    RECT r = ClientRect();
    const bool pressed = FState == bsDown || FState == bsExclusive;
    if (!FTransparent || !FFlat) {
        Canvas().Brush().SetColor(FColor);
        Canvas().FillRect(r);
    }
    if (!FFlat) {
        // DFCS_ADJUSTRECT shrinks r to the inside of the frame, as BF_ADJUST does below, and the
        // layout works within what is left.
        UINT state = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
        if (pressed) state |= DFCS_PUSHED;
        DrawFrameControl(dc, &r, DFC_BUTTON, state);
    } else if (pressed || (FMouseInControl && FState != bsDisabled)) {
        DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
    if (pressed) OffsetRect(&r, 1, 1);
    // The glyph: cells up, disabled, down, exclusive side by side.
    SIZE glyph{0, 0};
    if (FGlyph->Width() > 0 && FGlyph->Height() > 0) glyph = SIZE{FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
    HGDIOBJ oldFont = SelectObject(dc, FFont.Handle());
    RECT textSize{0, 0, r.right - r.left, 0};
    if (!Caption().empty())
        DrawCaptionText(dc, Caption(), textSize, DT_CALCRECT | DT_SINGLELINE, true, FFont.Color());
    const int tw = textSize.right - textSize.left, th = textSize.bottom - textSize.top;
    const bool vertical = FLayout == blGlyphTop || FLayout == blGlyphBottom;
    const int spacing = (glyph.cx > 0 && tw > 0) ? FSpacing : 0;
    // A 16 wide glyph, spacing 4 and a 40 wide text make 60; in an extent of 80 they start at 10,
    // so the text starts at 30.
    const int total = vertical ? glyph.cy + spacing + th : glyph.cx + spacing + tw;
    const int extent = vertical ? r.bottom - r.top : r.right - r.left;
    const int start = FMargin >= 0 ? FMargin : (extent - total) / 2;
    POINT glyphPos, textPos;
    if (vertical) {
        const int first = (vertical ? r.top : r.left) + start;
        const bool glyphFirst = FLayout == blGlyphTop;
        glyphPos = POINT{r.left + (r.right - r.left - glyph.cx) / 2, glyphFirst ? first : first + th + spacing};
        textPos = POINT{r.left + (r.right - r.left - tw) / 2, glyphFirst ? first + glyph.cy + spacing : first};
    } else {
        const int first = r.left + start;
        const bool glyphFirst = FLayout == blGlyphLeft;
        glyphPos = POINT{glyphFirst ? first : first + tw + spacing, r.top + (r.bottom - r.top - glyph.cy) / 2};
        textPos = POINT{glyphFirst ? first + glyph.cx + spacing : first, r.top + (r.bottom - r.top - th) / 2};
    }
    if (glyph.cx > 0) {
        // A bitmap with too few cells falls back on the first: with two cells a pressed button
        // shows cell 0.
        int cell = 0;
        if (FState == bsDisabled && FNumGlyphs > 1) cell = 1;
        else if (FState == bsDown && FNumGlyphs > 2) cell = 2;
        else if (FState == bsExclusive && FNumGlyphs > 3) cell = 3;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, FGlyph->Handle());
        // The bottom left pixel of the chosen cell gives the transparent colour, so each cell can
        // have its own.
        const COLORREF key = GetPixel(mem, cell * glyph.cx, glyph.cy - 1);
        TransparentBlt(dc, glyphPos.x, glyphPos.y, glyph.cx, glyph.cy, mem, cell * glyph.cx, 0, glyph.cx, glyph.cy, key);
        // The bitmap must leave the DC before the DC is deleted, and the font likewise leaves dc
        // at the end.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (!Caption().empty()) {
        RECT text{textPos.x, textPos.y, textPos.x + tw, textPos.y + th};
        DrawCaptionText(dc, Caption(), text, DT_SINGLELINE | DT_CENTER | DT_VCENTER, FState != bsDisabled, FFont.Color());
    }
    SelectObject(dc, oldFont);
}
