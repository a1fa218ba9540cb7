/*
 * Turns a message-box request into a dialog record and hands it to a replaceable presenter, which
 * returns the modal result. MessageDlg fills the record, and ShowMessageDialog passes it to the
 * installed presenter or, with none installed, to the shared headless one, which answers from a
 * queue without drawing anything. Two tables tie buttons to captions and results, and results to
 * names. The title, presenter and announcer are process-wide state with no locking here.
 */
#include "platform/vcl/MessageDialogs.h"

#include "platform/rtl/SysUtils.h"

#include <iterator>

namespace velmora::vcl {

namespace {

struct TButtonInfo {
    TMsgDlgBtn Button;
    const char* Caption;
    TModalResult Result;
};

// Help maps to mrNone because it stands for no answer; DialogOffers relies on that.
const TButtonInfo Buttons[] = {
    {mbYes, "&Yes", mrYes},          {mbNo, "&No", mrNo},
    {mbOK, "OK", mrOk},              {mbCancel, "Cancel", mrCancel},
    {mbAbort, "&Abort", mrAbort},    {mbRetry, "&Retry", mrRetry},
    {mbIgnore, "&Ignore", mrIgnore}, {mbAll, "&All", mrAll},
    {mbNoToAll, "N&o to All", mrNoToAll}, {mbYesToAll, "Yes to &All", mrYesToAll},
    {mbHelp, "&Help", mrNone},
};

// Indexed by the numeric modal result, so the order must follow the constants' values.
// FindModalResult turns an index straight back into a result.
const char* const ResultNames[] = {"mrNone", "mrOk",  "mrCancel",  "mrAbort",   "mrRetry",   "mrIgnore",
                                   "mrYes",  "mrNo",  "mrAll",     "mrNoToAll", "mrYesToAll"};

std::string& Title() {
    static std::string title;
    return title;
}

// Not owned: an installed presenter must outlive its use here or be replaced first.
TMessageDialogPresenter* InstalledPresenter = nullptr;
TMessageFormAnnouncer MessageFormAnnouncer = nullptr;

}  // namespace

std::string DefaultDialogCaption(TMsgDlgType DialogType) {
    switch (DialogType) {
        case mtWarning: return "Warning";
        case mtError: return "Error";
        case mtInformation: return "Information";
        case mtConfirmation: return "Confirm";
        case mtCustom: break;
    }
    return ApplicationTitle();
}

std::string DialogTypeName(TMsgDlgType DialogType) {
    switch (DialogType) {
        case mtWarning: return "mtWarning";
        case mtError: return "mtError";
        case mtInformation: return "mtInformation";
        case mtConfirmation: return "mtConfirmation";
        case mtCustom: break;
    }
    return "mtCustom";
}

std::string ButtonCaption(TMsgDlgBtn Button) {
    for (const auto& info : Buttons)
        if (info.Button == Button) return info.Caption;
    return {};
}

TModalResult ButtonModalResult(TMsgDlgBtn Button) {
    for (const auto& info : Buttons)
        if (info.Button == Button) return info.Result;
    return mrNone;
}

// The result for a dialog dismissed without a choice, by preference Cancel, No, OK. Yes and No
// give mrNo; Yes alone gives mrCancel, although no button offers it.
TModalResult EscapeModalResult(TMsgDlgButtons Buttons) {
    if (Buttons.Contains(mbCancel)) return mrCancel;
    if (Buttons.Contains(mbNo)) return mrNo;
    if (Buttons.Contains(mbOK)) return mrOk;
    // A dialog without a cancel button still closes with its window's close result.
    return mrCancel;
}

bool DialogOffers(TMsgDlgButtons ButtonSet, TModalResult Result) {
    // Without this test a dialog with a Help button would accept mrNone as an answer.
    if (Result == mrNone) return false;
    for (const auto& info : Buttons)
        if (ButtonSet.Contains(info.Button) && info.Result == Result) return true;
    return false;
}

std::string ModalResultName(TModalResult Result) {
    if (Result >= 0 && Result < TModalResult(std::size(ResultNames))) return ResultNames[Result];
    return std::to_string(Result);
}

// Accepts the name with or without its "mr" prefix, ignoring case: "mrYes" and "yes" both match.
// Result is left untouched when nothing matches.
bool FindModalResult(const std::string& Name, TModalResult& Result) {
    for (size_t i = 0; i < std::size(ResultNames); ++i) {
        const std::string full = ResultNames[i];
        if (SameText(Name, full) || SameText(Name, full.substr(2))) {
            Result = TModalResult(i);
            return true;
        }
    }
    return false;
}

std::string ApplicationTitle() { return Title(); }
void SetApplicationTitle(const std::string& TitleText) { Title() = TitleText; }

// Returns the previous presenter, null if none was installed, so a caller can pass it back later
// to restore it.
TMessageDialogPresenter* SetMessageDialogPresenter(TMessageDialogPresenter* Presenter) {
    TMessageDialogPresenter* previous = InstalledPresenter;
    InstalledPresenter = Presenter;
    return previous;
}

TMessageDialogPresenter& MessageDialogPresenter() {
    return InstalledPresenter ? *InstalledPresenter : HeadlessMessageDialogs();
}

TModalResult ShowMessageDialog(const TMessageDialog& Dialog) { return MessageDialogPresenter().Present(Dialog); }

void SetMessageFormAnnouncer(TMessageFormAnnouncer Announcer) { MessageFormAnnouncer = Announcer; }

TModalResult THeadlessMessageDialogs::Present(const TMessageDialog& Dialog) {
    if (MessageFormAnnouncer) MessageFormAnnouncer(Dialog);
    TDialogAnswer how = TDialogAnswer::Unanswered;
    // The fallback, kept unless a queued answer fits the dialog's buttons.
    TModalResult result = EscapeModalResult(Dialog.Buttons);
    if (!FAnswers.empty()) {
        const TModalResult answer = FAnswers.front();
        // Removed even when the dialog does not offer it, so a misfit is used up and cannot reach
        // the next dialog. With Yes and No shown and mrCancel queued, the result is mrNo, reported
        // as NotOffered.
        FAnswers.pop_front();
        if (DialogOffers(Dialog.Buttons, answer)) {
            how = TDialogAnswer::Scripted;
            result = answer;
        } else {
            how = TDialogAnswer::NotOffered;
        }
    }
    if (FObserver) FObserver(Dialog, result, how);
    return result;
}

THeadlessMessageDialogs::TObserver THeadlessMessageDialogs::SetObserver(TObserver Observer) {
    TObserver previous = std::move(FObserver);
    FObserver = std::move(Observer);
    return previous;
}

// One instance for the whole process, so queued answers and the observer carry over from one
// dialog to the next.
THeadlessMessageDialogs& HeadlessMessageDialogs() {
    static THeadlessMessageDialogs dialogs;
    return dialogs;
}

}  // namespace velmora::vcl

TModalResult MessageDlg(const std::string& Message, TMsgDlgType DialogType, TMsgDlgButtons Buttons, int HelpContext) {
    velmora::vcl::TMessageDialog dialog;
    dialog.DialogType = DialogType;
    dialog.Caption = velmora::vcl::DefaultDialogCaption(DialogType);
    dialog.Message = Message;
    dialog.Buttons = Buttons;
    dialog.HelpContext = HelpContext;
    return velmora::vcl::ShowMessageDialog(dialog);
}
