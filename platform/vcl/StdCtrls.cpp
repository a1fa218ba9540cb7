// Labels, push buttons and check boxes.
#include "platform/vcl/StdCtrls.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"

#include <algorithm>
#include <cwctype>

using namespace velmora;

// Each entry holds the address of its parent's, which gives chains such as TCheckBox,
// TCustomCheckBox, TButtonControl, TWinControl.
const TClassInfo TCustomLabel::Class = ClassInfoOf<TCustomLabel>("TCustomLabel", &TGraphicControl::Class);
const TClassInfo TLabel::Class = ClassInfoOf<TLabel>("TLabel", &TCustomLabel::Class);
const TClassInfo TButtonControl::Class = ClassInfoOf<TButtonControl>("TButtonControl", &TWinControl::Class);
const TClassInfo TButton::Class = ClassInfoOf<TButton>("TButton", &TButtonControl::Class);
const TClassInfo TCustomCheckBox::Class = ClassInfoOf<TCustomCheckBox>("TCustomCheckBox", &TButtonControl::Class);
const TClassInfo TCheckBox::Class = ClassInfoOf<TCheckBox>("TCheckBox", &TCustomCheckBox::Class);

namespace {

// Case does not matter: a hotkey Y answers to both y and Y. A hotkey of 0 matches nothing, not
// even a key of 0.
bool AcceleratorMatches(const std::string& caption, WPARAM key) {
    const char16_t hot = GetHotkey(caption);
    return hot && std::towupper(wint_t(hot)) == std::towupper(wint_t(key));
}

// DrawFocusRect draws by XOR, so a second call on the same rectangle would wipe the first.
void FocusRect(HDC dc, RECT r) { ::DrawFocusRect(dc, &r); }

}  // namespace

// Expects the font to be selected in dc already. With DT_CALCRECT it only measures: rect comes
// back resized and nothing is drawn. A disabled caption is drawn twice, first a light copy one
// pixel right and down, then the shadow colour over it, which makes it look engraved; the reverse
// order would put the light copy on top.
void DrawCaptionText(HDC dc, const std::string& caption, RECT& rect, UINT flags, bool enabled, TColor color) {
    const std::u16string text = rtl::Utf8ToUtf16(caption);
    SetBkMode(dc, TRANSPARENT);
    if (flags & DT_CALCRECT) {
        DrawTextW(dc, text.c_str(), int(text.size()), &rect, flags);
        return;
    }
    if (!enabled) {
        RECT shadow = rect;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, ColorToRGB(clBtnHighlight));
        DrawTextW(dc, text.c_str(), int(text.size()), &shadow, flags);
        SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
        SetTextColor(dc, ColorToRGB(color));
    }
    DrawTextW(dc, text.c_str(), int(text.size()), &rect, flags);
}

// ---- TCustomLabel ----

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csReplicatable, csDoubleClicks};
    FWidth = 65;
    FHeight = 17;
    FAutoSize = true;
    FColor = clBtnFace;
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (FLayout == value) return;
    FLayout = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    // Wrapping changes the space the text needs, so an auto-sized label is measured again;
    // alignment and layout only move the text within the bounds.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (FShowAccelChar == value) return;
    FShowAccelChar = value;
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
    if (Transparent() == value) return;
    // Transparency is kept inverted, as csOpaque in the control style.
    FControlStyle.Set(csOpaque, !value);
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
    FFocusControl = value;
    // Asks the control to announce its removal, so that Notification can clear the pointer before
    // an accelerator would use it.
    if (value) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::SetAutoSize(bool value) {
    TGraphicControl::SetAutoSize(value);
    AdjustBounds();
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    // AdjustBounds returns at once while csLoading is set, so a label read from a form is measured
    // here, when its properties are in place.
    AdjustBounds();
}

void TCustomLabel::DoDrawText(RECT& rect, UINT flags) {
    std::string text = GetLabelText();
    // For measuring, an empty caption or a lone "&" counts as a space too, so an auto-sized label
    // keeps the height of a line. Drawing leaves the text as it is.
    if ((flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += " ";
    if (!FShowAccelChar) flags |= DT_NOPREFIX;
    HDC dc = Canvas().Handle();
    Canvas().Font().Assign(&FFont);
    // DrawCaptionText works on the raw DC, so the canvas must have its font in place there first.
    Canvas().RequiredState(TCanvas::csFontValid);
    DrawCaptionText(dc, text, rect, flags, FEnabled, FFont.Color());
}

void TCustomLabel::Paint() {
    // Indexed by FAlignment, so the order here must be that of TAlignment's values.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    static const UINT wraps[] = {0, DT_WORDBREAK};
    RECT r = ClientRect();
    if (!Transparent()) {
        Canvas().Brush().SetColor(FColor);
        Canvas().Brush().SetStyle(bsSolid);
        Canvas().FillRect(r);
    }
    Canvas().Brush().SetStyle(bsClear);
    UINT flags = DT_EXPANDTABS | wraps[FWordWrap ? 1 : 0] | alignments[FAlignment];
    if (FLayout != tlTop) {
        // DrawText places text vertically only when it is a single line, so the other layouts are
        // worked out by hand: a copy is measured and r moved. In a label 100 pixels high, a text
        // of 30 starts at 70 for the bottom and at 35 for the centre.
        RECT calc = r;
        DoDrawText(calc, flags | DT_CALCRECT);
        const int height = calc.bottom - calc.top;
        if (FLayout == tlBottom) r.top = r.bottom - height;
        else r.top = (r.top + r.bottom - height) / 2;
        r.bottom = r.top + height;
    }
    DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
    // Until the label is loaded, auto-sized and has a parent, its bounds stay as they were set.
    if (FComponentState.Contains(csLoading) || !FAutoSize || !FParent) return;
    static const UINT wraps[] = {0, DT_WORDBREAK};
    RECT r = ClientRect();
    HDC dc = GetDC(nullptr);
    // This can run outside painting, so the canvas borrows a screen DC to measure with and has to
    // let go of it before it is released.
    Canvas().SetHandle(dc);
    // With DT_WORDBREAK the present width limits the lines and the height follows from it;
    // otherwise the width follows the text.
    DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | wraps[FWordWrap ? 1 : 0]);
    Canvas().SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    int x = FLeft;
    const int width = r.right - r.left;
    // The side the text is aligned to stays where it is. A label at 50, shrinking from 100 pixels
    // to 60, moves to 90 when right-aligned and to 70 when centred.
    if (FAlignment == taRightJustify) x += FWidth - width;
    else if (FAlignment == taCenter) x += (FWidth - width) / 2;
    SetBounds(x, FTop, width, r.bottom - r.top);
}

void TCustomLabel::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED:
            Invalidate();
            AdjustBounds();
            return;
        case CM_DIALOGCHAR:
            // A label cannot take the focus itself, so its accelerator passes it to the linked
            // control. Result becomes 1 only when the focus was really handed over.
            if (FFocusControl && FEnabled && FShowAccelChar && AcceleratorMatches(Caption(), message.WParam) &&
                FFocusControl->CanFocus()) {
                FFocusControl->SetFocus();
                message.Result = 1;
            }
            return;
        default: break;
    }
    TGraphicControl::Dispatch(message);
}

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

void TButtonControl::SetWordWrap(bool value) {
    if (FWordWrap == value) return;
    FWordWrap = value;
    Invalidate();
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
    FColor = clBtnFace;
    FBrush.SetColor(FColor);
}

void TButton::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    // Without these styles Windows does not repaint the whole button for each change of size.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TButton::SetDefault(bool value) {
    FDefault = value;
    if (!HandleAllocated()) return;
    TCustomForm* form = GetParentForm(this);
    // Sends the form the focus change again with the same active control, since a button works out
    // FActive, its default look, only when it gets this message.
    if (form) form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TButton::Click() {
    // The result is set before the inherited Click, so whatever runs there finds it already in the
    // form.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::PaintWindow(HDC dc) {
    RECT r = ClientRect();
    const bool pushed = FPressed;
    const bool focused = Focused();
    if (FActive || focused) {
        // The default button has a black frame around its face.
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The face, the caption and the focus frame are then laid out inside the black frame.
        InflateRect(&r, -1, -1);
    }
    if (pushed) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    RECT text = r;
    // The caption shifts with the pressed face.
    if (pushed) OffsetRect(&text, 1, 1);
    // A font left at the window text colour takes the button text colour; another colour is kept.
    DrawCaptionText(dc, Caption(), text, DT_CENTER | DT_VCENTER | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE), FEnabled,
                    FFont.Color() == clWindowText ? clBtnText : FFont.Color());
    SelectObject(dc, old);
    if (focused) {
        RECT f = r;
        InflateRect(&f, -3, -3);
        FocusRect(dc, f);
    }
}

void TButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_GETDLGCODE:
            message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            return;
        // PaintWindow covers the whole client area, so erasing it first would only add flicker.
        case WM_ERASEBKGND: message.Result = 1; return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (FEnabled) {
                if (CanFocus() && !Focused()) SetFocus();
                FPressed = true;
                // The capture brings the moves and the release here even when the mouse has left
                // the button.
                SetCapture(Handle());
                Invalidate();
            }
            TButtonControl::Dispatch(message);
            return;
        case WM_MOUSEMOVE:
            // While the mouse button is held, the face comes up outside the button and goes down
            // again inside. A press by the space bar ignores the mouse.
            if (GetCapture() == FHandle && !FSpacePressed) {
                const RECT r = ClientRect();
                const bool inside = PtInRect(&r, POINT{message.XPos(), message.YPos()});
                if (inside != FPressed) {
                    FPressed = inside;
                    Invalidate();
                }
            }
            TButtonControl::Dispatch(message);
            return;
        case WM_LBUTTONUP: {
            // Read before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED, whose
            // handler clears FPressed, and the click would be lost.
            const bool wasPressed = FPressed && GetCapture() == FHandle;
            if (GetCapture() == FHandle) ReleaseCapture();
            FPressed = false;
            Invalidate();
            TButtonControl::Dispatch(message);
            const RECT r = ClientRect();
            // Only a release inside the button counts. Click comes last, so a dialog it opens
            // finds the button up and the capture free.
            if (wasPressed && PtInRect(&r, POINT{message.XPos(), message.YPos()})) Click();
            return;
        }
        case WM_CAPTURECHANGED:
            // A capture lost to another window cancels a press by mouse; a press by the space bar
            // does not depend on it and stays.
            if (FPressed && !FSpacePressed) {
                FPressed = false;
                Invalidate();
            }
            return;
        case WM_KEYDOWN:
            if (message.WParam == VK_SPACE && FEnabled) {
                // The press shows on key down and the click waits for key up, so the key's
                // auto-repeat only sets the same flags again.
                FSpacePressed = FPressed = true;
                Invalidate();
                message.Result = 0;
                return;
            }
            break;
        case WM_KEYUP:
            // The key must have gone down on this button: a space bar pressed in another control
            // and released here clicks nothing.
            if (message.WParam == VK_SPACE && FSpacePressed) {
                FSpacePressed = FPressed = false;
                Invalidate();
                Click();
                return;
            }
            break;
        case WM_KILLFOCUS:
            // The key up would go to the control that now has the focus, so a held space bar is
            // dropped without a click.
            FSpacePressed = FPressed = false;
            Invalidate();
            break;
        case WM_SETFOCUS: Invalidate(); break;
        case CM_DIALOGKEY:
            // Enter clicks the button that is active, Escape the cancel button, and both only with
            // no shift key held and when the button can take the focus.
            if (((message.WParam == VK_RETURN && FActive) || (message.WParam == VK_ESCAPE && FCancel)) &&
                KeyDataToShiftState(message.LParam).Empty() && CanFocus()) {
                Click();
                message.Result = 1;
                return;
            }
            break;
        case CM_DIALOGCHAR:
            // The accelerator clicks without moving the focus here.
            if (AcceleratorMatches(Caption(), message.WParam) && CanFocus()) {
                Click();
                message.Result = 1;
                return;
            }
            break;
        case CM_FOCUSCHANGED: {
            auto* focused = reinterpret_cast<TWinControl*>(message.LParam);
            // The focused button is the active one; the default button is active while the focus
            // is on something that is not a TButton. With OK as the default, an edit in focus
            // leaves OK active, while moving to Cancel hands the black frame over. A null focus
            // also leaves the default active, as the cast then gives null.
            const bool active = focused == this || (FDefault && !dynamic_cast<TButton*>(focused));
            if (active != FActive) {
                FActive = active;
                Invalidate();
            }
            return;
        }
        case CM_ENABLEDCHANGED:
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED: Invalidate(); break;
        default: break;
    }
    TButtonControl::Dispatch(message);
}

// ---- TCustomCheckBox ----

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    FControlStyle = {csSetCaption, csDoubleClicks};
    FWidth = 97;
    FHeight = 17;
    FTabStop = true;
    FColor = clBtnFace;
    FBrush.SetColor(FColor);
}

void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (FState == value) return;
    FState = value;
    Invalidate();
    // A change made by code counts as a click just like one by the user; only loading is exempt.
    // Setting the state it already has ends above and clicks nothing.
    if (!FComponentState.Contains(csLoading)) Click();
}

void TCustomCheckBox::SetAlignment(TLeftRight value) {
    if (FAlignment == value) return;
    FAlignment = value;
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    // With grayed allowed the round is unchecked, grayed, checked, unchecked. Otherwise grayed is
    // left out, but a box that code has set to it still goes on to checked.
    switch (FState) {
        case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
        case cbChecked: SetState(cbUnchecked); break;
        case cbGrayed: SetState(cbChecked); break;
    }
}

void TCustomCheckBox::PaintWindow(HDC dc) {
    RECT client = ClientRect();
    FillRect(dc, &client, FBrush.Handle());
    const int box = 13;
    const int top = (client.bottom - box) / 2;
    // The alignment names the side of the text: taRightJustify puts the box at the left edge. In a
    // control 17 pixels high the box starts at (17 - 13) / 2 = 2.
    RECT boxRect = FAlignment == taRightJustify ? RECT{0, top, box, top + box}
                                                : RECT{client.right - box, top, client.right, top + box};
    UINT state = DFCS_BUTTONCHECK;
    if (FState == cbChecked) state |= DFCS_CHECKED;
    if (FState == cbGrayed) state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (!FEnabled) state |= DFCS_INACTIVE;
    if (FPressed) state |= DFCS_PUSHED;
    DrawFrameControl(dc, &boxRect, DFC_BUTTON, state);
    HGDIOBJ old = SelectObject(dc, FFont.Handle());
    RECT text = FAlignment == taRightJustify ? RECT{box + 4, 0, client.right, client.bottom}
                                             : RECT{0, 0, client.right - box - 4, client.bottom};
    // Measured on a copy: the height centres the text and the width sizes the focus frame, while
    // text keeps the room available.
    RECT measured = text;
    DrawCaptionText(dc, Caption(), measured, DT_SINGLELINE | DT_VCENTER | DT_CALCRECT, FEnabled, FFont.Color());
    const int height = measured.bottom - measured.top;
    text.top = (client.bottom - height) / 2;
    text.bottom = text.top + height;
    // With the box on the right the caption is pushed up against it, ending 4 pixels before the
    // box.
    if (FAlignment == taLeftJustify) text.left = text.right - (measured.right - measured.left);
    DrawCaptionText(dc, Caption(), text, DT_SINGLELINE | DT_LEFT, FEnabled, FFont.Color());
    SelectObject(dc, old);
    if (Focused()) {
        // The frame stands one pixel off the text and is cut at the client's right edge when the
        // caption is too long.
        RECT f{text.left - 1, text.top - 1, std::min<LONG>(client.right, text.left + measured.right - measured.left + 1), text.bottom + 1};
        FocusRect(dc, f);
    }
}

void TCustomCheckBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_GETDLGCODE: message.Result = DLGC_BUTTON; return;
        case WM_ERASEBKGND: message.Result = 1; return;
        case WM_LBUTTONDOWN:
        // Windows sends this in place of the second press of a double click, so two quick clicks
        // toggle twice.
        case WM_LBUTTONDBLCLK:
            if (FEnabled) {
                if (CanFocus() && !Focused()) SetFocus();
                FPressed = true;
                SetCapture(Handle());
                Invalidate();
            }
            return;
        case WM_LBUTTONUP: {
            // Kept before ReleaseCapture, because the WM_CAPTURECHANGED it sends clears FPressed.
            const bool wasPressed = FPressed;
            if (GetCapture() == FHandle) ReleaseCapture();
            FPressed = false;
            Invalidate();
            const RECT r = ClientRect();
            // Moves are not followed while the button is held; only the place of the release
            // decides.
            if (wasPressed && PtInRect(&r, POINT{message.XPos(), message.YPos()})) Toggle();
            return;
        }
        case WM_CAPTURECHANGED:
            // The mouse taken while the button is held (a modal form, a menu): it comes up, and
            // the release that follows toggles nothing.
            if (FPressed) {
                FPressed = false;
                Invalidate();
            }
            break;
        case WM_KEYUP:
            if (message.WParam == VK_SPACE && FEnabled) {
                Toggle();
                return;
            }
            break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: Invalidate(); break;
        case CM_DIALOGCHAR:
            if (AcceleratorMatches(Caption(), message.WParam) && CanFocus()) {
                // Unlike a push button, a check box takes the focus when its accelerator is used.
                SetFocus();
                Toggle();
                message.Result = 1;
                return;
            }
            break;
        case CM_TEXTCHANGED:
        case CM_FONTCHANGED:
        case CM_ENABLEDCHANGED: Invalidate(); break;
        default: break;
    }
    TButtonControl::Dispatch(message);
}
