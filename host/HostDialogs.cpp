#include "host/HostDialogs.h"

#include "host/HostLog.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Registry.h"
#include "rtl/RT_ClientProcs.h"

namespace {

using namespace velmora::vcl;

int Unanswered = 0;
THeadlessMessageDialogs::TObserver Previous;

void Report(const TMessageDialog& dialog, TModalResult result, TDialogAnswer how) {
    std::string line = "dialog " + DialogTypeName(dialog.DialogType) + " " + Quoted(dialog.Caption) + " " +
                       Quoted(dialog.Message) + " -> " + ModalResultName(result);
    if (how != TDialogAnswer::Scripted) {
        ++Unanswered;
        line += how == TDialogAnswer::NotOffered ? " (the answer given is not one of its buttons)" : " (unanswered)";
    }
    HostLog().Write(line);
}

}  // namespace

void InstallHostDialogs() { Previous = HeadlessMessageDialogs().SetObserver(&Report); }

void RemoveHostDialogs() {
    HeadlessMessageDialogs().SetObserver(std::move(Previous));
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
