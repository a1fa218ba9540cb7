#pragma once
// Message dialogs: a text, a kind (warning, error, information, confirmation), a caption and a
// set of buttons, answered with the modal result of the button chosen. Every message box of the
// program goes through one presenter: the window system draws the dialog as a form; headless,
// answers come from a queue that a script or a test fills, and each dialog is reported to an
// observer (the host's log). A dialog that nobody answered is closed as by the Escape key.
#include "platform/vcl/ModalResult.h"
#include "platform/vcl/Sets.h"

#include <deque>
#include <functional>
#include <string>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel = {mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel = {mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore = {mbAbort, mbRetry, mbIgnore};

namespace velmora::vcl {

struct TMessageDialog {
    TMsgDlgType DialogType = mtInformation;
    std::string Caption;
    std::string Message;
    TMsgDlgButtons Buttons;
    int HelpContext = 0;
};

// The runtime's caption of a kind: "Warning", "Error", "Information", "Confirm"; a custom dialog
// takes the application's title.
std::string DefaultDialogCaption(TMsgDlgType DialogType);
// "mtWarning" .. "mtCustom", for logs and scripts.
std::string DialogTypeName(TMsgDlgType DialogType);
// The caption of a button with its accelerator ("&Yes", "OK", "N&o to All").
std::string ButtonCaption(TMsgDlgBtn Button);
// The modal result a button closes the dialog with (mbHelp closes nothing: mrNone).
TModalResult ButtonModalResult(TMsgDlgBtn Button);
// What the Escape key answers: Cancel, else No, else OK, as the dialog's cancel button.
TModalResult EscapeModalResult(TMsgDlgButtons Buttons);
// True when one of the buttons closes the dialog with Result.
bool DialogOffers(TMsgDlgButtons Buttons, TModalResult Result);
// "mrNone" .. "mrYesToAll"; a value outside them as its decimal text.
std::string ModalResultName(TModalResult Result);
// A result by name, with or without "mr", ignoring case ("ok", "mrYesToAll"); false for another text.
bool FindModalResult(const std::string& Name, TModalResult& Result);

// The application's title, which custom dialogs take as their caption.
std::string ApplicationTitle();
void SetApplicationTitle(const std::string& Title);

class TMessageDialogPresenter {
public:
    virtual ~TMessageDialogPresenter() = default;
    // Shows the dialog modally and answers the modal result.
    virtual TModalResult Present(const TMessageDialog& Dialog) = 0;
};

// Installs a presenter (nil: the headless one) and answers the one it replaces. The caller keeps
// ownership and keeps it alive while installed.
TMessageDialogPresenter* SetMessageDialogPresenter(TMessageDialogPresenter* Presenter);
TMessageDialogPresenter& MessageDialogPresenter();

// Shows a dialog through the presenter in force, with its caption as given (empty included).
TModalResult ShowMessageDialog(const TMessageDialog& Dialog);

// How a headless dialog was closed.
enum class TDialogAnswer {
    Scripted,    // by the next queued answer
    Unanswered,  // no answer was queued: closed as by Escape
    NotOffered,  // the queued answer is none of the dialog's buttons: used up, closed as by Escape
};

// The presenter without windows.
class THeadlessMessageDialogs : public TMessageDialogPresenter {
public:
    using TObserver = std::function<void(const TMessageDialog& Dialog, TModalResult Result, TDialogAnswer How)>;

    TModalResult Present(const TMessageDialog& Dialog) override;

    // Answers for the next dialogs, in order.
    void QueueAnswer(TModalResult Result) { FAnswers.push_back(Result); }
    void ClearAnswers() { FAnswers.clear(); }
    size_t PendingAnswers() const { return FAnswers.size(); }
    // Told of every dialog as it closes; answers the observer it replaces.
    TObserver SetObserver(TObserver Observer);

private:
    std::deque<TModalResult> FAnswers;
    TObserver FObserver;
};

THeadlessMessageDialogs& HeadlessMessageDialogs();

// Builds a dialog's message form and shows and hides it again, so that what watches forms being
// shown sees every message box, headless ones included. The form toolkit installs it; the
// headless presenter runs it before it answers (nil: nothing).
using TMessageFormAnnouncer = void (*)(const TMessageDialog& Dialog);
void SetMessageFormAnnouncer(TMessageFormAnnouncer Announcer);

// Installs a presenter for a scope and puts the previous one back.
class TMessageDialogPresenterScope {
public:
    explicit TMessageDialogPresenterScope(TMessageDialogPresenter& Presenter)
        : FPrevious(SetMessageDialogPresenter(&Presenter)) {}
    ~TMessageDialogPresenterScope() { SetMessageDialogPresenter(FPrevious); }
    TMessageDialogPresenterScope(const TMessageDialogPresenterScope&) = delete;
    TMessageDialogPresenterScope& operator=(const TMessageDialogPresenterScope&) = delete;

private:
    TMessageDialogPresenter* FPrevious;
};

}  // namespace velmora::vcl

// The runtime's MessageDlg: the kind's own caption.
TModalResult MessageDlg(const std::string& Message, TMsgDlgType DialogType, TMsgDlgButtons Buttons,
                        int HelpContext = 0);
