#include "host/HostDialogs.h"

#include "host/HostLog.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/ShownDialogs.h"
#include "platform/win/Registry.h"
#include "rtl/RT_ClientProcs.h"

namespace {

using namespace velmora::vcl;

int Unanswered = 0;
THeadlessMessageDialogs::TObserver Previous;
TShownDialogObserver PreviousShown;

std::string DialogLine(const TMessageDialog& dialog, TModalResult result) {
    return "dialog " + DialogTypeName(dialog.DialogType) + " " + Quoted(dialog.Caption) + " " + Quoted(dialog.Message) +
           " -> " + ModalResultName(result);
}

void Report(const TMessageDialog& dialog, TModalResult result, TDialogAnswer how) {
    std::string line = DialogLine(dialog, result);
    if (how != TDialogAnswer::Scripted) {
        ++Unanswered;
        line += how == TDialogAnswer::NotOffered ? " (the answer given is not one of its buttons)" : " (unanswered)";
    }
    HostLog().Write(line);
}

// A box shown as a form (in the window, or by message-dialogs forms) is answered by whoever is in
// front of it; it is logged as a headless one is: the log is where a run's messages are found.
void ReportShown(const TMessageDialog& dialog, TModalResult result) { HostLog().Write(DialogLine(dialog, result)); }

}  // namespace

void InstallHostDialogs() {
    Previous = HeadlessMessageDialogs().SetObserver(&Report);
    PreviousShown = SetShownDialogObserver(&ReportShown);
}

void RemoveHostDialogs() {
    HeadlessMessageDialogs().SetObserver(std::move(Previous));
    SetShownDialogObserver(std::move(PreviousShown));
    HeadlessMessageDialogs().ClearAnswers();
}

int UnansweredDialogs() { return Unanswered; }

void CountUnansweredDialog() { ++Unanswered; }

void SetHostTestMode(bool on) {
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    if (on)
        registry.CreateKey(TestModeKey);
    else
        registry.DeleteKey(TestModeKey);
}
