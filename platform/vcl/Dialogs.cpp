// Message dialogs as forms: icon, text and a row of buttons, laid out in dialog units of the
// message font.
#include "platform/vcl/Dialogs.h"

#include "platform/rtl/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ShownDialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cmath>

using namespace velmora;

namespace {

// The picture of a dialog's kind, drawn in 32 x 32 pixels.
class TMessageIcon : public TGraphicControl {
public:
    // Paint uses fixed pixel coordinates for this size, so the icon does not grow with the message
    // font.
    TMessageIcon(TComponent* owner, TMsgDlgType kind) : TGraphicControl(owner), FKind(kind) {
        FWidth = 32;
        FHeight = 32;
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

protected:
    void Paint() override {
        TCanvas& c = Canvas();
        c.Pen().SetColor(clBlack);
        const char* glyph = "";
        switch (FKind) {
            case mtWarning:
                c.Brush().SetColor(clYellow);
                c.Polygon({POINT{16, 1}, POINT{31, 30}, POINT{1, 30}});
                glyph = "!";
                break;
            case mtError:
                c.Brush().SetColor(clRed);
                c.Ellipse(1, 1, 31, 31);
                glyph = "X";
                break;
            case mtInformation:
                c.Brush().SetColor(clBlue);
                c.Ellipse(1, 1, 31, 31);
                glyph = "i";
                break;
            case mtConfirmation:
                c.Brush().SetColor(clBlue);
                c.Ellipse(1, 1, 31, 31);
                glyph = "?";
                break;
            // CreateMessageDialog makes no icon for this kind; the early return leaves the area
            // blank if one is made anyway.
            case mtCustom: return;
        }
        c.Brush().SetStyle(bsClear);
        c.Font().SetName("Tahoma");
        c.Font().SetHeight(-20);
        c.Font().SetStyle({fsBold});
        c.Font().SetColor(FKind == mtWarning ? clBlack : clWhite);
        // The top edge of 4 moves the centre of the glyph from row 16 to row 18, a little below
        // the middle of the icon.
        RECT r{0, 4, 32, 32};
        const std::u16string text = rtl::Utf8ToUtf16(glyph);
        // The drawing below goes straight to the device context, so the canvas must first bring
        // its font and brush into it.
        c.RequiredState(TCanvas::csFontValid | TCanvas::csBrushValid);
        // Without this the glyph would stand in a filled box on top of the coloured shape.
        SetBkMode(c.Handle(), TRANSPARENT);
        SetTextColor(c.Handle(), ColorToRGB(c.Font().Color()));
        DrawTextW(c.Handle(), text.c_str(), int(text.size()), &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    }

private:
    TMsgDlgType FKind;
};
const TClassInfo TMessageIcon::Class = ClassInfoOf<TMessageIcon>("TMessageIcon", &TGraphicControl::Class);

class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner) : TForm(owner, TNew{}) {}
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TMessageForm::Class = ClassInfoOf<TMessageForm>("TMessageForm", &TForm::Class);

// The table is indexed by the enum value, so its entries must keep the order of TMsgDlgBtn. These
// are component names; the visible captions come from vcl::ButtonCaption.
const char* ButtonName(TMsgDlgBtn button) {
    static const char* const names[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll", "YesToAll", "Help"};
    return names[button];
}

}  // namespace

// Lets other code recognise a message dialog by its class info, as the form class itself is local
// to this file.
const TClassInfo& MessageDialogFormClass = TMessageForm::Class;

// Measures the message first, derives the client size from it, then places icon, label and
// buttons. The form has no owner, so the caller must free it. The controls are owned by the form
// and go with it, also when an exception ends the construction halfway.
TForm* CreateMessageDialog(const std::string& message, TMsgDlgType dialogType, TMsgDlgButtons buttons) {
    TMessageForm* form = Create<TMessageForm>(nullptr);
    try {
        form->SetBorderStyle(bsDialog);
        form->SetPosition(poScreenCenter);
        form->SetCaption(vcl::DefaultDialogCaption(dialogType));
        NONCLIENTMETRICSW metrics;
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            form->Font().SetHandle(CreateFontIndirectW(&metrics.lfMessageFont));
        // Dialog units of the message font: a quarter of the average character width and an
        // eighth of the character height.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, form->Font().Handle());
        const std::u16string sample = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        GetTextExtentPoint32W(dc, sample.c_str(), int(sample.size()), &extent);
        // The sample has 52 letters, so dividing by 26, adding one and halving gives the average
        // width, rounded. A width of 338 gives 13, then 14, then 7, where the exact average is
        // 6.5.
        const int unitX = (extent.cx / 26 + 1) / 2, unitY = extent.cy;
        // Multiplying before dividing keeps the precision: with unitX 7, dx(50) is 350 / 4 = 87,
        // while 7 / 4 first would leave only 50.
        auto dx = [&](int units) { return units * unitX / 4; };
        auto dy = [&](int units) { return units * unitY / 8; };
        const std::u16string text = rtl::Utf8ToUtf16(message);
        // Half the screen is the width at which lines wrap. The measuring call draws nothing and
        // replaces the right and bottom edges with the size the text needs.
        RECT textRect{0, 0, Screen()->Width() / 2, 0};
        DrawTextW(dc, text.c_str(), int(text.size()) + 0, &textRect,
                  DT_EXPANDTABS | DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);

        const int margin = dx(8), spacing = dx(10), buttonWidth = dx(50), buttonHeight = dy(14), buttonSpacing = dx(4);
        const int iconSize = dialogType == mtCustom ? 0 : 32;
        int buttonCount = 0;
        for (int b = mbYes; b <= mbHelp; ++b)
            if (buttons.Contains(TMsgDlgBtn(b))) ++buttonCount;
        // There is one gap fewer than there are buttons, and max keeps an empty set from giving a
        // negative width. Three buttons of 87 with gaps of 7 take 261 + 14 = 275.
        const int buttonsWidth = buttonCount * buttonWidth + std::max(0, buttonCount - 1) * buttonSpacing;
        const int textWidth = textRect.right, textHeight = textRect.bottom;
        const int iconTextWidth = iconSize + (iconSize ? spacing : 0) + textWidth;
        const int clientWidth = std::max(iconTextWidth, buttonsWidth) + 2 * margin;
        // Must agree with the button row placed below. With an icon of 32, a lower text, margin
        // 14, spacing 17 and button height 28 this is 105: the buttons start at 63, end at 91 and
        // leave the margin of 14.
        const int clientHeight = std::max(iconSize, textHeight) + buttonHeight + spacing + 2 * margin;
        form->SetClientWidth(clientWidth);
        form->SetClientHeight(clientHeight);
        if (iconSize) {
            auto* icon = new TMessageIcon(form, dialogType);
            icon->SetName("Image");
            icon->SetParent(form);
            icon->SetBounds(margin, margin, iconSize, iconSize);
        }
        auto* label = new TLabel(form);
        label->SetName("Message");
        label->SetParent(form);
        // Matches DT_NOPREFIX in the measurement: an ampersand in the message is shown as a
        // character and takes up width.
        label->SetShowAccelChar(false);
        label->SetWordWrap(true);
        // The label must keep the measured size, since the form and the button row were laid out
        // from it.
        label->SetAutoSize(false);
        label->SetCaption(message);
        label->SetBounds(margin + iconSize + (iconSize ? spacing : 0), margin, textWidth, textHeight);
        const TModalResult cancel = vcl::EscapeModalResult(buttons);
        // In a set with both OK and Yes, OK becomes the default.
        const TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : mbHelp;
        int x = (clientWidth - buttonsWidth) / 2;
        const int y = std::max(iconSize, textHeight) + spacing + margin;
        int tabOrder = 0;
        // Walking the enum in order fixes both the left-to-right order and the tab order, whatever
        // order the caller built the set in.
        for (int b = mbYes; b <= mbHelp; ++b) {
            const auto kind = TMsgDlgBtn(b);
            if (!buttons.Contains(kind)) continue;
            auto* button = new TButton(form);
            button->SetName(ButtonName(kind));
            button->SetParent(form);
            button->SetCaption(vcl::ButtonCaption(kind));
            button->SetModalResult(vcl::ButtonModalResult(kind));
            button->SetDefault(kind == defaultButton);
            // Without the check for mrNone, a set that has no escape result would turn a button
            // without a modal result into the cancel button.
            button->SetCancel(button->ModalResult() == cancel && cancel != mrNone);
            button->SetBounds(x, y, buttonWidth, buttonHeight);
            button->SetTabOrder(tabOrder++);
            if (kind == defaultButton) form->SetActiveControl(button);
            x += buttonWidth + buttonSpacing;
        }
    } catch (...) {
        form->Free();
        throw;
    }
    return form;
}

namespace velmora::vcl {

namespace {
// The form presenter's, as the presenter is one for the program.
TShownDialogObserver& ShownDialogObserver() {
    // Created on first use, so an observer can be set even during static initialisation.
    static TShownDialogObserver observer;
    return observer;
}
}  // namespace

// Builds the form, runs it modally and frees it on both the normal and the exception path. The
// observer is called after the form is gone, so it gets the request and the result but cannot
// reach the form. A dialog that ends in an exception is not reported.
TModalResult TFormMessageDialogs::Present(const TMessageDialog& Dialog) {
    TForm* form = CreateMessageDialog(Dialog.Message, Dialog.DialogType, Dialog.Buttons);
    TModalResult result = mrNone;
    try {
        // An empty caption keeps the default that CreateMessageDialog chose for the dialog type.
        if (!Dialog.Caption.empty()) form->SetCaption(Dialog.Caption);
        form->SetHelpContext(Dialog.HelpContext);
        result = form->ShowModal();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    if (ShownDialogObserver()) ShownDialogObserver()(Dialog, result);
    return result;
}

// Handing back the previous observer lets a caller put it in place again later.
TShownDialogObserver SetShownDialogObserver(TShownDialogObserver Observer) {
    TShownDialogObserver previous = std::move(ShownDialogObserver());
    ShownDialogObserver() = std::move(Observer);
    return previous;
}

namespace {

// The headless presenter's message box, shown for an instant: the active window and the focus
// come back as a modal run would leave them.
void AnnounceMessageForm(const TMessageDialog& Dialog) {
    TForm* form = CreateMessageDialog(Dialog.Message, Dialog.DialogType, Dialog.Buttons);
    const HWND active = GetActiveWindow();
    const HWND focus = GetFocus();
    // The form is freed first, so that destroying its window cannot disturb the activation and
    // focus set afterwards. The handles are checked again because either window may have been
    // destroyed while the form was shown.
    auto restore = [&] {
        form->Free();
        if (active && IsWindow(active)) SetActiveWindow(active);
        if (focus && IsWindow(focus)) SetFocus(focus);
    };
    try {
        if (!Dialog.Caption.empty()) form->SetCaption(Dialog.Caption);
        form->SetHelpContext(Dialog.HelpContext);
        // Show returns at once, unlike ShowModal, so nobody has to answer and there is no result.
        form->Show();
        form->Hide();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// The constructor of the static object registers the function during static initialisation. The
// order between source files is not fixed, so SetMessageFormAnnouncer must not rely on another
// file's static objects being constructed already.
struct TAnnouncerInstaller {
    TAnnouncerInstaller() { SetMessageFormAnnouncer(&AnnounceMessageForm); }
} AnnouncerInstaller;

}  // namespace

// All callers share this one presenter, which is created on the first call and must not be deleted
// by them.
TFormMessageDialogs& FormMessageDialogs() {
    static TFormMessageDialogs presenter;
    return presenter;
}

}  // namespace velmora::vcl
