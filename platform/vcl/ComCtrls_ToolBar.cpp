/*
 * Lays out a row of flat or framed buttons on a bar and draws each with its image, caption, check
 * state and drop-down arrow. A button joins the bar's list when the bar becomes its parent and
 * leaves it on a change of parent or on destruction; the list's order is the order from left to
 * right. Changes that can alter a button's width, such as its style, image or caption, lead back
 * to ArrangeButtons, which asks ButtonExtent for every visible button's width and places them in
 * one row. Buttons read the look they share (flat, list, captions, images) from their bar while
 * painting. Image lists and menus are held by plain pointer, so free notifications clear those
 * pointers when their targets go.
 */
#include "platform/vcl/ComCtrls_ToolBar.h"

#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclMessages.h"

#include <algorithm>

namespace {

// Values set through this list go through the same setters as those set in code, so they are
// clamped, compared and laid out alike.
void ToolButtonProperties(TPropertyList& l) {
    using T = TToolButton;
    l.Enum<T, TToolButtonStyle>("Style", {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator", "tbsDivider"}, &T::Style,
                                &T::SetStyle);
    l.Int<T>("ImageIndex", &T::ImageIndex, &T::SetImageIndex);
    l.Reference<T, TPopupMenu>("DropdownMenu", TPopupMenu::Class, &T::SetDropdownMenu);
    l.Bool<T>("Down", &T::Down, &T::SetDown);
}

void ToolBarProperties(TPropertyList& l) {
    using T = TToolBar;
    l.Reference<T, TCustomImageList>("Images", TCustomImageList::Class, &T::SetImages);
    l.Bool<T>("List", &T::List, &T::SetList);
    l.Bool<T>("ShowCaptions", &T::ShowCaptions, &T::SetShowCaptions);
    l.Bool<T>("Flat", &T::Flat, &T::SetFlat);
    l.Bool<T>("Transparent", &T::Transparent, &T::SetTransparent);
    l.Int<T>("ButtonWidth", &T::ButtonWidth, &T::SetButtonWidth);
    l.Int<T>("ButtonHeight", &T::ButtonHeight, &T::SetButtonHeight);
    l.Int<T>("Indent", &T::Indent, &T::SetIndent);
}

}  // namespace

const TClassInfo TToolButton::Class = ClassInfoOf<TToolButton>("TToolButton", &TGraphicControl::Class, ToolButtonProperties);
const TClassInfo TToolBar::Class = ClassInfoOf<TToolBar>("TToolBar", &TCustomControl::Class, ToolBarProperties);

namespace {

const TClassRegistration ComCtrlsToolBarRegistration({&TToolBar::Class, &TToolButton::Class});

// Space around the image and caption of a list-style button, and between them.
constexpr int ListPadding = 4;
constexpr int ListGap = 3;
constexpr int ImageOnlyPadding = 3;
// The width a separator takes in place of the constructor's default.
constexpr int DefaultSeparatorWidth = 8;

}  // namespace

// ---- TToolButton ----

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner) {
    FWidth = 23;
    FHeight = 22;
}

TToolButton::~TToolButton() {
    // Runs while the parent is still known; the bar drops its pointer first and then closes the
    // gap, so its layout never meets a half-destroyed button.
    if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(FParent); }

// The old bar is told before the inherited call, since ToolBar() reads the parent and would no
// longer find it afterwards. The new bar is told after it, for the same reason. Setting the same
// parent again changes nothing in the list, as InsertButton skips a button it already holds.
void TToolButton::SetParent(TWinControl* parent) {
    if (TToolBar* old = ToolBar(); old && old != parent) old->RemoveButton(this);
    TGraphicControl::SetParent(parent);
    if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

// For changes that may alter the width: the bar moves this button and those after it, and the
// button itself is redrawn even when its place stays the same.
void TToolButton::Relayout() {
    if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
    Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle value) {
    if (FStyle == value) return;
    FStyle = value;
    // Only the constructor's width of 23 gives way to 8; a separator given a width of 12 keeps it.
    // It matters because ButtonExtent takes a separator's width as it is instead of working it
    // out.
    if (IsSeparator() && FWidth == 23) FWidth = DefaultSeparatorWidth;
    Relayout();
}

void TToolButton::SetImageIndex(int value) {
    if (FImageIndex == value) return;
    FImageIndex = value;
    Relayout();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
    if (FDropdownMenu == value) return;
    if (FDropdownMenu) {
        // Parting also ends the menu's notice of this button's end, so it must not keep the
        // button as the component it last showed for.
        if (FDropdownMenu->PopupComponent() == this) FDropdownMenu->SetPopupComponent(nullptr);
        FDropdownMenu->RemoveFreeNotification(this);
    }
    FDropdownMenu = value;
    // Asks the menu to report its end, which Notification answers by clearing the pointer.
    if (FDropdownMenu) FDropdownMenu->FreeNotification(this);
}

void TToolButton::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == FDropdownMenu) FDropdownMenu = nullptr;
}

void TToolButton::SetDown(bool value) {
    if (FDown == value) return;
    FDown = value;
    Invalidate();
}

void TToolButton::Click() {
    // The check state turns before the inherited click, so a click handler already reads the new
    // Down.
    if (FStyle == tbsCheck) SetDown(!FDown);
    TGraphicControl::Click();
}

// The menu runs its own loop; the arrow shows pressed until the menu closes (WM_EXITMENULOOP).
// The chosen item's click runs inside Popup and may free this button (its bar, its form): nothing
// of it is touched once Popup returns.
void TToolButton::DropDown() {
    if (!FDropdownMenu) return;
    FDroppedDown = true;
    Repaint();
    // The menu opens with its top left corner at the button's bottom left one.
    const POINT at = ClientToScreen(POINT{0, FHeight});
    FDropdownMenu->SetPopupComponent(this);
    FDropdownMenu->Popup(at.x, at.y);
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // The inherited call above has already run, so a right click or a press on a separator still
    // gets the ordinary mouse handling, only no pressed look and no menu.
    if (button != mbLeft || !FEnabled || IsSeparator()) return;
    // The arrow part is the last DropDownWidth pixels, the same strip that Paint draws the arrow
    // in. A press there never presses the face, even when no menu is set.
    const bool onArrow = FStyle == tbsDropDown && x >= FWidth - DropDownWidth;
    // A plain button with a menu opens it as a whole; a drop-down button only from its arrow.
    if (onArrow || (FStyle == tbsButton && FDropdownMenu && !OnClick)) {
        // Nothing may follow this but the return: the chosen item's click may have freed the
        // button.
        DropDown();
        return;
    }
    FPressed = true;
    Invalidate();
}

void TToolButton::MouseMove(TShiftState shift, int x, int y) { TGraphicControl::MouseMove(shift, x, y); }

void TToolButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case WM_LBUTTONUP:
            // The button shows released before its click runs, which may hold the screen a while
            // (a dialog). A press that opened a menu meets no release here: it clicks nothing.
            if (FPressed) {
                FPressed = false;
                Repaint();
            }
            break;
        case WM_CANCELMODE:
        case WM_CAPTURECHANGED:
            // The mouse taken while pressed (a modal form, a menu): released, and nothing clicked.
            if (FPressed && LosesHeldMouse(message)) {
                FPressed = false;
                Invalidate();
            }
            break;
        case WM_EXITMENULOOP:
            // The menu it dropped has closed: released before the chosen item's click runs.
            if (FDroppedDown) {
                FDroppedDown = false;
                FPressed = false;
                Repaint();
            }
            break;
        case CM_MOUSEENTER:
            TGraphicControl::Dispatch(message);
            // Set after the inherited handling; a disabled button or a separator never becomes
            // hot, so it gets no raised frame on a flat bar.
            FHot = FEnabled && !IsSeparator();
            Invalidate();
            return;
        case CM_MOUSELEAVE:
            TGraphicControl::Dispatch(message);
            FHot = false;
            Invalidate();
            return;
        case CM_ENABLEDCHANGED:
            // A button disabled under the mouse loses its raised frame at once, without waiting
            // for the mouse to leave.
            if (!FEnabled) FHot = false;
            Invalidate();
            break;
        case CM_TEXTCHANGED:
            TGraphicControl::Dispatch(message);
            // The caption counts towards the width in a list-style bar, so the whole row may have
            // to move.
            Relayout();
            return;
        default:
            break;
    }
    // The last step on this path, so no member is touched after a click that the inherited
    // handling may run.
    TGraphicControl::Dispatch(message);
}

// Draws from the outside in: frame, arrow part, then image and caption. The face leaves out the
// arrow part, so a press sinks only the face and an open menu sinks only the arrow. On a flat bar
// the raised frame shows only while the button is hot.
void TToolButton::Paint() {
    HDC dc = Canvas().Handle();
    RECT r = ClientRect();
    TToolBar* bar = ToolBar();
    if (IsSeparator()) {
        if (FStyle == tbsDivider || (bar && bar->Flat())) {
            // Only the left edge of this rectangle is drawn, which puts the etched line in the
            // middle: in a separator 8 wide it starts at x = 3.
            RECT line{r.left + (r.right - r.left) / 2 - 1, r.top + 2, r.left + (r.right - r.left) / 2 + 3, r.bottom - 2};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
        }
        return;
    }
    const bool pushed = FPressed || FDown;
    const bool flat = !bar || bar->Flat();
    RECT face = r;
    if (FStyle == tbsDropDown) face.right -= DropDownWidth;
    if (pushed) DrawEdge(dc, &face, BDR_SUNKENOUTER, BF_RECT);
    else if (FHot || !flat) DrawEdge(dc, &face, BDR_RAISEDINNER, BF_RECT);
    if (FStyle == tbsDropDown) {
        RECT arrowPart{face.right, r.top, r.right, r.bottom};
        if (FDroppedDown) DrawEdge(dc, &arrowPart, BDR_SUNKENOUTER, BF_RECT);
        else if (FHot || !flat) DrawEdge(dc, &arrowPart, BDR_RAISEDINNER, BF_RECT);
        // A small arrow pointing down, centred in the arrow part.
        const int cx = (arrowPart.left + arrowPart.right) / 2 + (FDroppedDown ? 1 : 0);
        const int cy = (r.top + r.bottom) / 2 - 1 + (FDroppedDown ? 1 : 0);
        Canvas().Pen().SetColor(FEnabled ? clBtnText : clBtnShadow);
        // LineTo leaves out its end point, so the three rows are 5, 3 and 1 pixels wide, each
        // centred on cx.
        for (int i = 0; i < 3; ++i) {
            Canvas().MoveTo(cx - 2 + i, cy + i);
            Canvas().LineTo(cx + 3 - i, cy + i);
        }
    }
    const int shift = pushed ? 1 : 0;
    TCustomImageList* images = bar ? bar->Images() : nullptr;
    const bool hasImage = images && FImageIndex >= 0 && FImageIndex < images->Count();
    const bool showCaption = bar && bar->ShowCaptions() && !Caption().empty();
    HGDIOBJ oldFont = SelectObject(dc, FFont.Handle());
    // Image and caption side by side need a caption. An image alone goes to the centred branch
    // instead, which suits the narrow frame ButtonExtent gives it.
    if (bar && bar->List() && (showCaption || !hasImage)) {
        int x = face.left + ListPadding + shift;
        if (hasImage) {
            images->Draw(Canvas(), x, face.top + (face.bottom - face.top - images->Height()) / 2 + shift, FImageIndex, FEnabled);
            x += images->Width() + ListGap;
        }
        if (showCaption) {
            RECT text{x, face.top + shift, face.right - 1, face.bottom + shift};
            DrawCaptionText(dc, Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_LEFT, FEnabled, FFont.Color());
        }
    } else {
        int textHeight = 0;
        if (showCaption) {
            RECT measure{0, 0, face.right - face.left, 0};
            // Only measures: DT_CALCRECT fills in the rectangle and draws nothing.
            DrawCaptionText(dc, Caption(), measure, DT_CALCRECT | DT_SINGLELINE, true, FFont.Color());
            textHeight = measure.bottom - measure.top;
        }
        const int imageHeight = hasImage ? images->Height() : 0;
        // Centres image and caption as one block. With a face 40 high, an image of 16 and text of
        // 13, y is (40 - 29) / 2 = 5, so the image starts at 5 and the text at 21; a pushed button
        // adds 1 to both.
        int y = face.top + (face.bottom - face.top - imageHeight - textHeight) / 2 + shift;
        if (hasImage) {
            images->Draw(Canvas(), face.left + (face.right - face.left - images->Width()) / 2 + shift, y, FImageIndex, FEnabled);
            y += imageHeight;
        }
        if (showCaption) {
            RECT text{face.left + shift, y, face.right + shift, y + textHeight};
            DrawCaptionText(dc, Caption(), text, DT_SINGLELINE | DT_CENTER, FEnabled, FFont.Color());
        }
    }
    // The canvas gets its former font back, so the button's font is not left selected in the
    // device context.
    SelectObject(dc, oldFont);
}

// ---- TToolBar ----

TToolBar::TToolBar(TComponent* owner) : TCustomControl(owner) {
    FWidth = 150;
    FHeight = 29;
    FColor = clBtnFace;
    FBrush.SetColor(FColor);
    FImageChangeLink.OnChange = [this](TObject* sender) { ImageListChange(sender); };
}

// The buttons go with their owner; past this point they no longer see a tool bar as their parent.
TToolBar::~TToolBar() { FButtons.clear(); }

// An index out of range gives nil.
TToolButton* TToolBar::Buttons(int index) const {
    return index >= 0 && index < ButtonCount() ? FButtons[size_t(index)] : nullptr;
}

// A button is held once only; a new one goes to the right end of the row.
void TToolBar::InsertButton(TToolButton* button) {
    if (std::find(FButtons.begin(), FButtons.end(), button) != FButtons.end()) return;
    FButtons.push_back(button);
    ArrangeButtons();
}

void TToolBar::RemoveButton(TToolButton* button) {
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), button), FButtons.end());
    ArrangeButtons();
}

void TToolBar::SetImages(TCustomImageList* value) {
    if (FImages == value) return;
    if (FImages) {
        // The old list must let go of the link before the pointer changes, or its later changes
        // would still rearrange this bar.
        FImages->UnRegisterChanges(&FImageChangeLink);
        FImages->RemoveFreeNotification(this);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(&FImageChangeLink);
        FImages->FreeNotification(this);
    }
    ArrangeButtons();
    Invalidate();
}

void TToolBar::ImageListChange(TObject*) {
    ArrangeButtons();
    Invalidate();
}

void TToolBar::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && component == FImages) {
        // Cleared before arranging, since ButtonExtent would otherwise ask the vanishing list for
        // its width.
        FImages = nullptr;
        ArrangeButtons();
    }
}

void TToolBar::SetList(bool value) {
    if (FList == value) return;
    FList = value;
    ArrangeButtons();
}

void TToolBar::SetShowCaptions(bool value) {
    if (FShowCaptions == value) return;
    FShowCaptions = value;
    ArrangeButtons();
}

void TToolBar::SetFlat(bool value) {
    FFlat = value;
    // Flat changes only frames and separator lines, no widths, so a redraw is enough.
    Invalidate();
}

void TToolBar::SetTransparent(bool value) {
    FTransparent = value;
    Invalidate();
}

void TToolBar::SetButtonWidth(int value) {
    // At least 1, so 0 or a negative value still leaves a button some width. In a list-style bar
    // this width is not used.
    FButtonWidth = std::max(1, value);
    ArrangeButtons();
}

void TToolBar::SetButtonHeight(int value) {
    FButtonHeight = std::max(1, value);
    ArrangeButtons();
}

void TToolBar::SetIndent(int value) {
    FIndent = std::max(0, value);
    ArrangeButtons();
}

// The width a button should take. Outside list style it is FButtonWidth, plus the arrow part for a
// drop-down button. In list style it follows the content: with an image 16 wide and a caption of
// 40 it is 2 * 4 + 16 + 40 + 3 = 67, and with the image alone 16 + 2 * 3 = 22.
int TToolBar::ButtonExtent(TToolButton& button) {
    if (button.IsSeparator()) return button.Width();
    const int arrow = button.Style() == tbsDropDown ? TToolButton::DropDownWidth : 0;
    if (!FList) return FButtonWidth + arrow;
    const bool hasImage = FImages && button.ImageIndex() >= 0;
    const bool hasCaption = FShowCaptions && !button.Caption().empty();
    // An image alone takes a narrower frame.
    if (!hasCaption && hasImage) return FImages->Width() + 2 * ImageOnlyPadding + arrow;
    int width = 2 * ListPadding + (hasImage ? FImages->Width() : 0);
    if (hasCaption) {
        TCanvas& canvas = Canvas();
        // The text is measured on the bar's canvas but drawn in the button's own font, so that
        // font has to be set first.
        canvas.Font().Assign(&button.Font());
        width += canvas.TextExtent(StripHotkey(button.Caption())).cx + (hasImage ? ListGap : 0);
    }
    // Never narrower than high: at a height of 22, a caption of 10 alone would need 18 and gets
    // 22.
    return std::max(width, FButtonHeight) + arrow;
}

// The same sum as in ArrangeButtons, without moving anything: an indent of 4 with buttons of 23, 8
// and 23 gives 58. Hidden buttons take no room.
int TToolBar::ButtonsWidth() {
    int width = FIndent;
    for (TToolButton* button : FButtons)
        if (button->Visible()) width += ButtonExtent(*button);
    return width;
}

void TToolBar::ArrangeButtons() {
    // The SetBounds calls below can lead back here through Resize, and FArranging stops that loop.
    // While loading, the work is left to Loaded, which does it once for all properties.
    if (FArranging || FComponentState.Contains(csLoading) || FComponentState.Contains(csDestroying)) return;
    FArranging = true;
    int x = FIndent;
    for (TToolButton* button : FButtons) {
        if (!button->Visible()) continue;
        const int width = ButtonExtent(*button);
        // All buttons start at the top in a single row, even past the bar's right edge; widths of
        // 23, 8 and 23 without indent start at 0, 23 and 31.
        button->SetBounds(x, 0, width, FButtonHeight);
        x += width;
    }
    // An automatically sized bar takes the width of its row and keeps its height. With no visible
    // buttons and no indent, x is 0 and the bar keeps its width instead of vanishing.
    if (FAutoSize && x > 0) SetBounds(FLeft, FTop, x, FHeight);
    FArranging = false;
    Invalidate();
}

void TToolBar::Loaded() {
    // Has to come first: it ends the loading state, during which ArrangeButtons does nothing.
    TCustomControl::Loaded();
    ArrangeButtons();
}

void TToolBar::Resize() {
    TCustomControl::Resize();
    // A bar that sizes itself goes back to the width of its buttons here when given another one.
    ArrangeButtons();
}

void TToolBar::Dispatch(TMessage& message) {
    // A transparent bar shows its parent under the buttons, drawn again at every erase: a button
    // that lost its frame or its pressed look leaves nothing of it behind.
    if (message.Msg == WM_ERASEBKGND && FTransparent) {
        DrawParentBackground(*this, reinterpret_cast<HDC>(message.WParam));
        // Tells Windows that the background is done; the inherited handling is skipped, as it
        // could paint over the parent's picture.
        message.Result = 1;
        return;
    }
    if (message.Msg == CM_FONTCHANGED) ArrangeButtons();
    TCustomControl::Dispatch(message);
}

void TToolBar::Paint() {
    // The erase has already drawn the parent's background, and a fill here would cover it.
    if (FTransparent) return;
    Canvas().Brush().SetColor(FColor);
    Canvas().FillRect(ClientRect());
}
