/*
 * Presents the pages of a page control one at a time and keeps the settings, child controls and
 * event handlers this needs. Inline getters read the private fields directly; changes go through
 * setters or, for the page texts, through two string lists that callers edit in place. A page move
 * is asked for as an absolute page or as a step. The page control, the image list and the child
 * controls are held by plain pointers that start null, so a part must exist before it is used.
 */
#pragma once
// TXPWizard turns a page control into a page-by-page wizard: the pages without their tabs, a
// white header band above them with the page's caption, instructions and an optional picture,
// and a footer with Cancel, Back, Next and Finish. The owner may veto or redirect a page change,
// enable Finish early and withhold any button; the wizard never closes its form itself.
#include "platform/rtl/StringList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/StdCtrls.h"

#include <functional>
#include <memory>

// Forward declarations are enough, since these classes appear here just as pointers and
// references; code that calls their methods needs their own headers.
class TXPBitBtn;
class TXPExtPanel;
class TXPPageControl;

using TPageChangingEvent = std::function<void(TObject* Sender, int OldPage, int& NewPage)>;
using TPageChangedEvent = std::function<void(TObject* Sender, int OldPage, int NewPage)>;
using TOnFinishedEnabled = std::function<void(TObject* Sender, bool& AFinishEnabled)>;

class TXPWizard : public TPanel {
public:
    explicit TXPWizard(TComponent* owner);
    ~TXPWizard() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // Button indexes of SetButtonEnabled.
    enum { wbCancel = 0, wbBack = 1, wbNext = 2, wbFinish = 3 };

    TXPPageControl* PageControl() const { return FPageControl; }
    void SetPageControl(TXPPageControl* value);
    TCustomImageList* CaptionImages() const { return FCaptionImages; }
    void SetCaptionImages(TCustomImageList* value);
    bool CaptionOnFirstPage() const { return FCaptionOnFirstPage; }
    void SetCaptionOnFirstPage(bool value);
    bool CaptionOnLastPage() const { return FCaptionOnLastPage; }
    void SetCaptionOnLastPage(bool value);
    TAlignment CaptionImageAlignment() const { return FCaptionImageAlignment; }
    void SetCaptionImageAlignment(TAlignment value);
    int CaptionImageWidth() const { return FCaptionImageWidth; }
    void SetCaptionImageWidth(int value);
    int CaptionTextOffset() const { return FCaptionTextOffset; }
    void SetCaptionTextOffset(int value);
    std::string CancelCaption() const { return FCancelCaption; }
    void SetCancelCaption(const std::string& value);
    std::string BackCaption() const { return FBackCaption; }
    void SetBackCaption(const std::string& value);
    std::string NextCaption() const { return FNextCaption; }
    void SetNextCaption(const std::string& value);
    std::string FinishCaption() const { return FFinishCaption; }
    void SetFinishCaption(const std::string& value);
    // Hands out the wizard's own list, not a copy: edits by the caller change the wizard's text,
    // and the reference dies with the wizard.
    TStringList& PageCaptions() { return *FPageCaptions; }
    TStringList& PageInstructions() { return *FPageInstructions; }

    int GetCurrentPage() const;
    void SetCurrentPage(int value);
    void NextPage() { MovePage(1); }
    void MovePage(int delta);
    // button is one of the wb constants, 0 to 3, and FButtonAllowed has one entry for each; a
    // further button needs both extended.
    void SetButtonEnabled(int button, bool enabled);
    void UpdateButtons();
    void PlaceButtons();
    void LayoutHeader();
    bool HeaderShown() const;

    // The accessors from here to CaptionImage dereference their pointers unchecked, so they can be
    // called once the controls exist and not before.
    TXPBitBtn& CancelButton() { return *FCancelButton; }
    TXPBitBtn& BackButton() { return *FBackButton; }
    TXPBitBtn& NextButton() { return *FNextButton; }
    TXPBitBtn& FinishButton() { return *FFinishButton; }
    TXPExtPanel& ButtonPanel() { return *FButtonPanel; }
    TXPExtPanel& ClientPanel() { return *FClientPanel; }
    TXPExtPanel& HeaderPanel() { return *FHeaderPanel; }
    TLabel& CaptionLabel() { return *FCaptionLabel; }
    TLabel& InstructionsLabel() { return *FInstructionsLabel; }
    TImage& CaptionImage() { return *FCaptionImage; }

    TNotifyEvent OnBackClick;
    TNotifyEvent OnNextClick;
    TNotifyEvent OnFinshClick;
    TNotifyEvent OnCancelClick;
    TPageChangedEvent OnPageChanged;
    // NewPage comes by reference: a handler asked about a move from page 1 to 2 can put 3 there,
    // and the wizard sees 3. OnPageChanged gets both numbers by value and can just observe.
    TPageChangingEvent OnPageChanging;
    TOnFinishedEnabled OnFinishedEnabled;

    void Loaded() override;
    void Resize() override;
    void Dispatch(TMessage& message) override;

protected:
    // FPageControl and FCaptionImages point to components with lifetimes of their own. VCL reports
    // the removal of a component here, the chance to drop a pointer before it dangles.
    void Notification(TComponent* component, TOperation operation) override;

private:
    void ShowCaptionImage(int index);
    void UpdateHeaderVisibility();
    void Realigned();

    TXPPageControl* FPageControl = nullptr;
    TCustomImageList* FCaptionImages = nullptr;
    bool FCaptionOnFirstPage = true;
    bool FCaptionOnLastPage = true;
    TAlignment FCaptionImageAlignment = taRightJustify;
    int FCaptionImageWidth = 214;
    int FCaptionTextOffset = 16;
    // The "&" in these four defaults marks the access key: Alt+C, Alt+B, Alt+N and Alt+F. They
    // differ, so no two buttons compete for one key.
    std::string FCancelCaption = "&Cancel";
    std::string FBackCaption = "< &Back";
    std::string FNextCaption = "&Next >";
    std::string FFinishCaption = "&Finish";
    std::unique_ptr<TStringList> FPageCaptions;
    std::unique_ptr<TStringList> FPageInstructions;
    bool FButtonAllowed[4] = {true, true, true, true};
    bool FControlsCreated = false;
    // Enter or Esc taken as a dialog key; its character still arrives and is dropped.
    WPARAM FTakenDialogKey = 0;

    TXPExtPanel* FButtonPanel = nullptr;
    TXPExtPanel* FClientPanel = nullptr;
    TXPExtPanel* FHeaderPanel = nullptr;
    TXPExtPanel* FCaptionImagePanel = nullptr;
    TXPExtPanel* FTextOffsetPanel = nullptr;
    TXPExtPanel* FCaptionPanel = nullptr;
    TImage* FCaptionImage = nullptr;
    TImage* FKeyLineImage = nullptr;
    TLabel* FCaptionLabel = nullptr;
    TLabel* FInstructionsLabel = nullptr;
    TXPBitBtn* FCancelButton = nullptr;
    TXPBitBtn* FBackButton = nullptr;
    TXPBitBtn* FNextButton = nullptr;
    TXPBitBtn* FFinishButton = nullptr;
};
