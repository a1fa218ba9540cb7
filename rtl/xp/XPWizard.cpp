/*
 * Builds a wizard out of nested panels, two labels and four buttons, and steers the page control
 * given to SetPageControl. A click on Back or Next raises its event and goes to MovePage, which
 * changes the page and calls UpdateButtons; that method derives button states, header texts,
 * caption picture and header visibility from the active page. LayoutHeader arranges the header and
 * PlaceButtons the button row. These three return at once until the constructor has set
 * FControlsCreated, because the inner controls they touch do not exist before. Loaded moves the
 * page control into the client panel at run time.
 */
#include "rtl/xp/XPWizard.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>

namespace {

// The strings are the names by which stored forms refer to these members, so a renamed one no
// longer matches forms already saved.
void WizardProperties(TPropertyList& l) {
    using T = TXPWizard;
    l.Reference<T, TXPPageControl>("PageControl", TXPPageControl::Class, &T::SetPageControl);
    l.Reference<T, TCustomImageList>("CaptionImages", TCustomImageList::Class, &T::SetCaptionImages);
    l.Bool<T>("CaptionOnFirstPage", &T::CaptionOnFirstPage, &T::SetCaptionOnFirstPage);
    l.Bool<T>("CaptionOnLastPage", &T::CaptionOnLastPage, &T::SetCaptionOnLastPage);
    // The names stand in the order of TAlignment's values: left is 0, right 1, center 2.
    l.Enum<T, TAlignment>("CaptionImageAlignment", {"taLeftJustify", "taRightJustify", "taCenter"},
                          &T::CaptionImageAlignment, &T::SetCaptionImageAlignment);
    l.Int<T>("CaptionImageWidth", &T::CaptionImageWidth, &T::SetCaptionImageWidth);
    l.Int<T>("CaptionTextOffset", &T::CaptionTextOffset, &T::SetCaptionTextOffset);
    l.Str<T>("CancelCaption", &T::CancelCaption, &T::SetCancelCaption);
    l.Str<T>("BackCaption", &T::BackCaption, &T::SetBackCaption);
    l.Str<T>("NextCaption", &T::NextCaption, &T::SetNextCaption);
    l.Str<T>("FinishCaption", &T::FinishCaption, &T::SetFinishCaption);
    l.StringList<T>("PageCaptions", [](T& w) -> TStrings* { return &w.PageCaptions(); });
    l.StringList<T>("PageInstructions", [](T& w) -> TStrings* { return &w.PageInstructions(); });
    l.Int<T>("CurrentPage", &T::GetCurrentPage, &T::SetCurrentPage);
    l.Event("OnBackClick", &T::OnBackClick);
    l.Event("OnNextClick", &T::OnNextClick);
    l.Event("OnFinshClick", &T::OnFinshClick);
    l.Event("OnCancelClick", &T::OnCancelClick);
    l.Event("OnPageChanged", &T::OnPageChanged);
    l.Event("OnPageChanging", &T::OnPageChanging);
    l.Event("OnFinishedEnabled", &T::OnFinishedEnabled);
}

// The inner controls carry their names, so scripts reach them through the wizard.
TXPExtPanel* NewPanel(TComponent* owner, const char* name, TWinControl* parent, TXPExtPanelKind kind, TAlign align) {
    // The owner frees the panel and the parent shows it; the wizard owns even the panels that sit
    // inside its header.
    auto* panel = new TXPExtPanel(owner);
    panel->SetName(name);
    // Has to follow SetName: in the VCL, naming a control whose caption still equals its old name
    // copies the new name into the caption, and the panel would show it.
    panel->SetCaption("");
    panel->SetKind(kind);
    panel->SetParent(parent);
    panel->SetAlign(align);
    panel->SetPanelBorderWidth(0);
    return panel;
}

// Controls aligned to the top stack by their Top, so top picks the place: 0 puts a spacer above
// the caption label, which sits at 6, and 40 puts one below it.
TBevel* NewSpacer(TComponent* owner, TWinControl* parent, int top) {
    auto* bevel = new TBevel(owner);
    bevel->SetShape(bsSpacer);
    bevel->SetParent(parent);
    bevel->SetBounds(0, top, 10, 6);
    bevel->SetAlign(alTop);
    return bevel;
}

void LoadBitmap(TBitmap& bitmap, const char* name) {
    // When no module holds the resource the bitmap stays as it was, and the wizard is built
    // without that picture.
    if (HMODULE module = FindResourceModule(name, RT_BITMAP)) bitmap.LoadFromResourceName(module, name);
}

}  // namespace

const TClassInfo TXPWizard::Class = ClassInfoOf<TXPWizard>("TXPWizard", &TPanel::Class, WizardProperties);

TXPWizard::TXPWizard(TComponent* owner)
    : TPanel(owner), FPageCaptions(std::make_unique<TStringList>()),
      FPageInstructions(std::make_unique<TStringList>()) {
    SetAlign(alBottom);
    SetHeight(200);
    // The bands fill the wizard to its edges.
    SetBevelOuter(bvNone);
    // Keeps the form designer from placing dropped controls directly in the wizard, whose area its
    // own bands fill.
    FControlStyle.Exclude(csAcceptsControls);

    FButtonPanel = NewPanel(this, "ButtonPanel", this, epkGradient, alBottom);
    FButtonPanel->SetHeight(41);
    FButtonPanel->SetBeginColor(cl3DDkShadow);
    FButtonPanel->SetEndColor(clBtnFace);
    FButtonPanel->SetGradientStyle(gsTopShadow);

    FHeaderPanel = NewPanel(this, "HeaderPanel", this, epkBitmap, alTop);
    FHeaderPanel->SetTransparent(true);
    FHeaderPanel->SetHeight(80);
    FHeaderPanel->SetColor(clWindow);
    LoadBitmap(*FHeaderPanel->Bitmap(), "WIZARD_TOPBACK");
    FHeaderPanel->SetStretch(true);

    // Takes what the bands docked before it leave over: of the initial height of 200, the buttons
    // use 41 and the header 80, so 79 remain.
    FClientPanel = NewPanel(this, "ClientPanel", this, epkSimple, alClient);
    FClientPanel->SetTransparent(true);
    FClientPanel->SetColor(clWindow);

    FCaptionImagePanel = NewPanel(this, "CaptionImagePanel", FHeaderPanel, epkSimple, alRight);
    FCaptionImagePanel->SetTransparent(true);
    FCaptionImagePanel->SetWidth(FCaptionImageWidth);
    FKeyLineImage = new TImage(this);
    FKeyLineImage->SetName("KeyLineImage");
    FKeyLineImage->SetParent(FCaptionImagePanel);
    FKeyLineImage->SetAlign(alBottom);
    FKeyLineImage->SetAutoSize(true);
    FKeyLineImage->SetTransparent(false);
    FKeyLineImage->SetStretch(true);
    {
        TBitmap keyLine;
        LoadBitmap(keyLine, "WIZARD_KEYLINE");
        // The picture takes over the image by Assign, so the local bitmap can go at the end of the
        // block.
        FKeyLineImage->Picture()->Assign(&keyLine);
    }
    FCaptionImage = new TImage(this);
    FCaptionImage->SetName("CaptionImage");
    FCaptionImage->SetParent(FCaptionImagePanel);
    FCaptionImage->SetAlign(alClient);

    FTextOffsetPanel = NewPanel(this, "TextOffsetPanel", FHeaderPanel, epkSimple, alLeft);
    FTextOffsetPanel->SetTransparent(true);
    FTextOffsetPanel->SetParentColor(true);
    FTextOffsetPanel->SetWidth(FCaptionTextOffset);

    FCaptionPanel = NewPanel(this, "CaptionPanel", FHeaderPanel, epkSimple, alClient);
    FCaptionPanel->SetTransparent(true);
    FCaptionPanel->SetPanelBorderWidth(5);
    FCaptionPanel->SetColor(FHeaderPanel->Color());
    NewSpacer(this, FCaptionPanel, 0);
    FCaptionLabel = new TLabel(this);
    FCaptionLabel->SetName("CaptionLabel");
    FCaptionLabel->SetParent(FCaptionPanel);
    FCaptionLabel->SetTop(6);
    FCaptionLabel->SetAutoSize(true);
    FCaptionLabel->SetTransparent(true);
    FCaptionLabel->SetWordWrap(false);
    FCaptionLabel->Font().SetName("Arial");
    FCaptionLabel->Font().SetSize(10);
    FCaptionLabel->Font().SetStyle(TFontStyles{fsBold});
    FCaptionLabel->SetAlign(alTop);
    NewSpacer(this, FCaptionPanel, 40);
    FInstructionsLabel = new TLabel(this);
    FInstructionsLabel->SetName("InstructionsLabel");
    FInstructionsLabel->SetParent(FCaptionPanel);
    FInstructionsLabel->SetAutoSize(true);
    FInstructionsLabel->SetWordWrap(true);
    FInstructionsLabel->SetTransparent(true);
    FInstructionsLabel->Font().SetName("Arial");
    FInstructionsLabel->Font().SetSize(8);
    FInstructionsLabel->SetAlign(alClient);

    // Makes one button, stores it in the given field and hands it its click handler. Left stays 0
    // here, since PlaceButtons sets it later. The handlers capture the wizard, which owns the
    // buttons.
    auto button = [this](TXPBitBtn*& field, const char* name, const std::string& caption, TNotifyEvent click) {
        field = new TXPBitBtn(this);
        field->SetName(name);
        field->SetParent(FButtonPanel);
        field->SetBounds(0, 8, 75, 25);
        field->SetCaption(caption);
        field->OnClick = std::move(click);
    };
    button(FCancelButton, "CancelButton", FCancelCaption, [this](TObject*) {
        if (OnCancelClick) OnCancelClick(this);
    });
    button(FBackButton, "BackButton", FBackCaption, [this](TObject*) {
        // The event comes before the move, so its handler still finds the old page active, and
        // MovePage starts from whichever page the handler leaves active.
        if (OnBackClick) OnBackClick(this);
        MovePage(-1);
    });
    button(FNextButton, "NextButton", FNextCaption, [this](TObject*) {
        if (OnNextClick) OnNextClick(this);
        MovePage(1);
    });
    // Like Cancel, this only raises its event; neither button changes the page or closes the form
    // by itself.
    button(FFinishButton, "FinishButton", FFinishCaption, [this](TObject*) {
        if (OnFinshClick) OnFinshClick(this);
    });
    FFinishButton->SetDefault(true);
    // Must precede the calls below, which do nothing while it is false.
    FControlsCreated = true;
    LayoutHeader();
    UpdateButtons();
    PlaceButtons();
}

TXPWizard::~TXPWizard() = default;

void TXPWizard::Notification(TComponent* component, TOperation operation) {
    TPanel::Notification(component, operation);
    if (operation != opRemove) return;
    // Without this the pointers would dangle once the component is freed. Going through the
    // setters also puts the header and buttons into the state for a missing component.
    if (component == FPageControl) SetPageControl(nullptr);
    if (component == FCaptionImages) SetCaptionImages(nullptr);
}

void TXPWizard::SetPageControl(TXPPageControl* value) {
    // Leaving the old control before joining the new one also works when both are the same: the
    // registration is removed and made again. A missing one would keep Notification from hearing
    // of the control's end.
    if (FPageControl) FPageControl->RemoveFreeNotification(this);
    FPageControl = value;
    if (FPageControl) FPageControl->FreeNotification(this);
    UpdateButtons();
}

void TXPWizard::SetCaptionImages(TCustomImageList* value) {
    if (FCaptionImages) FCaptionImages->RemoveFreeNotification(this);
    FCaptionImages = value;
    if (FCaptionImages) FCaptionImages->FreeNotification(this);
    UpdateButtons();
}

void TXPWizard::SetCaptionOnFirstPage(bool value) {
    FCaptionOnFirstPage = value;
    // Showing or hiding the header moves the bands around it; the pair holds that back until
    // EnableAlign.
    DisableAlign();
    UpdateHeaderVisibility();
    EnableAlign();
}

void TXPWizard::SetCaptionOnLastPage(bool value) {
    FCaptionOnLastPage = value;
    DisableAlign();
    UpdateHeaderVisibility();
    EnableAlign();
}

void TXPWizard::SetCaptionImageAlignment(TAlignment value) {
    FCaptionImageAlignment = value;
    LayoutHeader();
}

void TXPWizard::SetCaptionImageWidth(int value) {
    FCaptionImageWidth = value;
    LayoutHeader();
}

void TXPWizard::SetCaptionTextOffset(int value) {
    FCaptionTextOffset = value;
    LayoutHeader();
}

void TXPWizard::SetCancelCaption(const std::string& value) {
    FCancelCaption = value;
    FCancelButton->SetCaption(value);
    Invalidate();
}
void TXPWizard::SetBackCaption(const std::string& value) {
    FBackCaption = value;
    FBackButton->SetCaption(value);
    Invalidate();
}
void TXPWizard::SetNextCaption(const std::string& value) {
    FNextCaption = value;
    FNextButton->SetCaption(value);
    Invalidate();
}
void TXPWizard::SetFinishCaption(const std::string& value) {
    FFinishCaption = value;
    FFinishButton->SetCaption(value);
    Invalidate();
}

int TXPWizard::GetCurrentPage() const { return FPageControl ? FPageControl->ActivePageIndex() : -1; }

// Unlike MovePage, this raises neither OnPageChanging nor OnPageChanged, moves no focus and leaves
// the range of value to the page control.
void TXPWizard::SetCurrentPage(int value) {
    if (!FPageControl) return;
    FPageControl->SetActivePageIndex(value);
    UpdateButtons();
}

void TXPWizard::SetButtonEnabled(int button, bool enabled) {
    if (button < 0 || button > 3) return;
    // This is a permission, not the button's state: UpdateButtons combines it with the page
    // position, so Next stays disabled on the last page even when allowed here.
    FButtonAllowed[button] = enabled;
    UpdateButtons();
}

void TXPWizard::MovePage(int delta) {
    if (!FPageControl) return;
    const int count = FPageControl->GetPageCount();
    int old = FPageControl->ActivePageIndex();
    // No active page counts as the first one: with three pages and index -1, Next leads to page 1,
    // while Back works out -1 and returns.
    if (old < 0 && count > 0) old = 0;
    int next = old + delta;
    // A step past either end stops here, before any event is raised.
    if (next < 0 || next >= count) return;
    if (OnPageChanging) OnPageChanging(this, old, next);
    // When both are equal there is no page change and no OnPageChanged, but the layout and focus
    // steps below still run.
    if (next != old) {
        FPageControl->SetActivePageIndex(next);
        UpdateButtons();
        Realigned();
        // Raised last, so the handler finds the new page active and the buttons and header already
        // matching it.
        if (OnPageChanged) OnPageChanged(this, old, next);
    }
    Resize();
    // On the last page UpdateButtons has disabled Next, which may have held the focus, so Finish
    // takes it. CanFocus is asked first because the VCL raises an exception when a disabled or
    // hidden control is focused.
    if (count == next + 1 && FFinishButton->CanFocus()) FFinishButton->SetFocus();
}

// Each flag can only hide the header on its own page. With a single page, index 0 is both first
// and last, so both flags must be true for the header to show. An empty page control has last at
// -1, so an index of -1 then counts as the last page.
bool TXPWizard::HeaderShown() const {
    if (!FPageControl) return true;
    const int index = FPageControl->ActivePageIndex();
    const int last = FPageControl->GetPageCount() - 1;
    if (index == 0 && !FCaptionOnFirstPage) return false;
    if (index == last && !FCaptionOnLastPage) return false;
    return true;
}

void TXPWizard::UpdateHeaderVisibility() { FHeaderPanel->SetVisible(HeaderShown()); }

void TXPWizard::ShowCaptionImage(int index) {
    // Without a caption on the first page the images begin at the second: page 2 shows image 1,
    // and page 0 is held at image 0.
    index = std::max(0, FCaptionOnFirstPage ? index : index - 1);
    if (!FCaptionImages) return;
    const int count = FCaptionImages->Count();
    if (count == 0) return;
    // Pages beyond the list reuse its last image: index 5 with three images shows image 2.
    const int shown = index < count ? index : count - 1;
    TBitmap picture(FCaptionImages->Width(), FCaptionImages->Height());
    // The header's colour is laid down first, because the transparent parts of an image leave what
    // lies under them.
    picture.Canvas().Brush().SetColor(FHeaderPanel->Color());
    picture.Canvas().FillRect(RECT{0, 0, picture.Width(), picture.Height()});
    FCaptionImages->Draw(picture.Canvas(), 0, 0, shown);
    FCaptionImage->Picture()->Assign(&picture);
    FHeaderPanel->Invalidate();
}

void TXPWizard::UpdateButtons() {
    // While the wizard is being destroyed its inner controls may already be gone, and the setters
    // still reach this method through Notification.
    if (FComponentState.Contains(csDestroying) || !FControlsCreated) return;
    DisableAlign();
    // OnFinishedEnabled runs user code inside this block. If it throws, the alignment must be
    // enabled again, or the wizard would stay without layout from then on.
    try {
        FCancelButton->SetEnabled(FButtonAllowed[wbCancel]);
        if (FPageControl) {
            const int count = FPageControl->GetPageCount();
            // Selects the first page when none is active, so the lines below work with a real
            // index whenever pages exist.
            if (FPageControl->ActivePageIndex() < 0 && count > 0) FPageControl->SetActivePageIndex(0);
            const int index = FPageControl->ActivePageIndex();
            // With three pages, index 0 leaves Back disabled and Next available, index 1 allows
            // both, and index 2 leaves only Back.
            FBackButton->SetEnabled(FButtonAllowed[wbBack] && index > 0);
            FNextButton->SetEnabled(FButtonAllowed[wbNext] && index < count - 1);
            bool finishEnabled = false;
            if (OnFinishedEnabled) OnFinishedEnabled(this, finishEnabled);
            // The event can enable Finish on any page, even when SetButtonEnabled has disallowed
            // it; it cannot disable a Finish that the last page allows.
            FFinishButton->SetEnabled((FButtonAllowed[wbFinish] && index == count - 1) || finishEnabled);
            // A page without an entry of its own keeps the text shown before it; the same goes for
            // the instructions.
            if (index >= 0 && index < FPageCaptions->Count()) FCaptionLabel->SetCaption(FPageCaptions->Strings(index));
            if (index >= 0 && index < FPageInstructions->Count())
                FInstructionsLabel->SetCaption(FPageInstructions->Strings(index));
            ShowCaptionImage(index);
            UpdateHeaderVisibility();
        } else {
            FCaptionLabel->SetCaption("Page Caption");
            FInstructionsLabel->SetCaption("Page Instructions");
            FHeaderPanel->SetVisible(true);
            FBackButton->SetEnabled(false);
            FNextButton->SetEnabled(false);
            FFinishButton->SetEnabled(false);
            ShowCaptionImage(0);
        }
        FHeaderPanel->SetColor(clWindow);
        FCaptionPanel->SetColor(clWindow);
        FCancelButton->SetCaption(FCancelCaption);
        FBackButton->SetCaption(FBackCaption);
        FNextButton->SetCaption(FNextCaption);
        FFinishButton->SetCaption(FFinishCaption);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

void TXPWizard::LayoutHeader() {
    if (!FControlsCreated) return;
    FTextOffsetPanel->SetWidth(FCaptionTextOffset);
    FCaptionImagePanel->SetWidth(FCaptionImageWidth);
    FKeyLineImage->SetAlign(alBottom);
    FCaptionImage->SetAlign(alClient);
    // With the picture on the left the text starts right after it and the offset panel is hidden.
    // Any other alignment, taCenter included, puts the picture on the right and uses the offset at
    // the left edge.
    if (FCaptionImageAlignment == taLeftJustify) {
        FCaptionImagePanel->SetAlign(alLeft);
        FTextOffsetPanel->SetVisible(false);
    } else {
        FCaptionImagePanel->SetAlign(alRight);
        FTextOffsetPanel->SetVisible(true);
        FTextOffsetPanel->SetAlign(alLeft);
    }
    FCaptionPanel->SetAlign(alClient);
}

// Offsets count from the right edge, for buttons 75 wide. At width 400 they start at 73, 157, 232
// and 317: Back ends exactly where Next begins, and Finish leaves 8 pixels free. Below a width of
// 327 Cancel starts left of the panel.
void TXPWizard::PlaceButtons() {
    if (!FControlsCreated) return;
    FCancelButton->SetLeft(FWidth - 327);
    FBackButton->SetLeft(FWidth - 243);
    FNextButton->SetLeft(FWidth - 168);
    FFinishButton->SetLeft(FWidth - 83);
}

void TXPWizard::Realigned() {
    Realign();
    if (FPageControl) FPageControl->Realign();
}

void TXPWizard::Loaded() {
    TPanel::Loaded();
    // By now the form's references are resolved, so the page control can be taken in. In the
    // designer it stays where it was placed, with its tabs and border.
    if (!FComponentState.Contains(csDesigning) && FPageControl) {
        // The wizard starts on the first page, whichever page was stored as active.
        if (FPageControl->GetPageCount() > 0) FPageControl->SetActivePageIndex(0);
        FPageControl->SetParent(FClientPanel);
        FPageControl->SetAlign(alClient);
        FPageControl->Colors().SetFrameColor(FPageControl->Color());
        FPageControl->SetTabsVisible(false);
        FPageControl->SetBorderStyle(bsNone);
        FPageControl->Realign();
    }
    FHeaderPanel->SetColor(clWindow);
    // The header takes the height of images taller than 20: images of 48 shrink it from 80 to 48,
    // while images of 16 leave it alone.
    if (FCaptionImages && FCaptionImages->Count() > 0 && FCaptionImages->Height() > 20)
        FHeaderPanel->SetHeight(FCaptionImages->Height());
    UpdateButtons();
    PlaceButtons();
}

void TXPWizard::Resize() {
    TPanel::Resize();
    // A resize during construction finds no buttons yet, hence the second test.
    if (FPageControl && FControlsCreated) {
        Realigned();
        PlaceButtons();
    }
}

void TXPWizard::Dispatch(TMessage& message) {
    switch (message.Msg) {
        case CM_SHOWINGCHANGED:
            // The inherited handling comes first, so that Showing and CanFocus below answer for
            // the new state.
            TPanel::Dispatch(message);
            if (Showing()) {
                Realigned();
                PlaceButtons();
                if (!FComponentState.Contains(csDesigning) && FNextButton->CanFocus()) FNextButton->SetFocus();
            }
            return;
        case WM_SIZE:
            TPanel::Dispatch(message);
            PlaceButtons();
            return;
        case CM_DIALOGKEY: {
            if (message.WParam != VK_RETURN && message.WParam != VK_ESCAPE) {
                TPanel::Dispatch(message);
                return;
            }
            // With a modifier held the wizard neither acts nor passes the key on.
            if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return;
            // Enter and Esc arrive a second time as characters with the same codes, 13 and 27. The
            // key is remembered so that CM_DIALOGCHAR can take that one too.
            FTakenDialogKey = message.WParam;
            message.Result = 1;
            if (message.WParam == VK_RETURN) {
                // Enter clicks whichever of these three has the focus. With the focus elsewhere,
                // Cancel included, the key is taken and nothing is clicked.
                for (TXPBitBtn* b : {FNextButton, FBackButton, FFinishButton})
                    if (b->Enabled() && b->Focused()) {
                        b->Click();
                        return;
                    }
            } else if (FCancelButton->Enabled()) {
                // Esc acts as Cancel wherever the focus is; with Cancel disabled the key is still
                // taken.
                FCancelButton->Click();
            }
            return;
        }
        case CM_DIALOGCHAR:
            if (FTakenDialogKey != 0 && message.WParam == FTakenDialogKey) {
                // Cleared at once, so one key press takes one character.
                FTakenDialogKey = 0;
                message.Result = 1;
                return;
            }
            // Another character drops the mark, so an old one cannot take a later Enter or Esc.
            FTakenDialogKey = 0;
            TPanel::Dispatch(message);
            return;
        default: TPanel::Dispatch(message);
    }
}

namespace {
const TClassRegistration XPWizardRegistration({&TXPWizard::Class});
}  // namespace
