/*
 * Keeps a set of workspace GUIDs in memory, moves it to and from the host's options as one text,
 * and runs the wait for a workspace's refresh. Adding or removing changes only the memory, so Save
 * must follow for a change to last. Activate does not touch the set; it and the notification
 * handler meet only in the Done flag.
 */
#include "rtl/ActivatedWorkspaces.h"

#include "platform/win/Clock.h"
#include "rtl/Form_Progress.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_ManualNotifications_ULB.h"

#include <memory>

namespace {

ComPtr<IOptionsManager> OptionsManager() {
    ComPtr<IOptionsManager> manager;
    if (ComPtr<IClient> client = GetClient()) OleCheck(client->GetOptionsManager(manager.Put()));
    return manager;
}

}  // namespace

TActivatedWorkspaces::TActivatedWorkspaces(IPortalCallManager* Manager)
    : TPortalCaller(NewCallerName("TActivatedWorkspaces"), Manager) {
    // Duplicates are ignored only in a sorted list, so sorting has to stay on for Add to drop a
    // GUID that is already there.
    FGUIDs.SetSorted(true);
    FGUIDs.SetCaseSensitive(true);
    FGUIDs.SetDuplicates(dupIgnore);
}

void TActivatedWorkspaces::Add(const std::string& GUID) { FGUIDs.Add(GUID); }

void TActivatedWorkspaces::Remove(const std::string& GUID) {
    int index = FGUIDs.IndexOf(GUID);
    if (index >= 0) FGUIDs.Delete(index);
}

bool TActivatedWorkspaces::Contains(const std::string& GUID) const { return FGUIDs.IndexOf(GUID) >= 0; }

void TActivatedWorkspaces::Load() {
    ComPtr<IOptionsManager> manager = OptionsManager();
    if (!manager) return;
    ComPtr<IOptionsReader> reader;
    OleCheck(manager->GetOptionsReader(WideString(ServerName).c_bstr(), nullptr, reader.Put()));
    if (!reader) return;
    WideString value;
    OleCheck(reader->ReadOptionString(WideString(SectionName).c_bstr(), WideString(KeyName).c_bstr(),
                                      WideString().c_bstr(), value.Put()));
    FGUIDs.SetCommaText(value.ToUtf8());
}

void TActivatedWorkspaces::Save() const {
    ComPtr<IOptionsManager> manager = OptionsManager();
    if (!manager) return;
    ComPtr<IOptionsWriter> writer;
    OleCheck(manager->GetOptionsWriter(WideString(ServerName).c_bstr(), writer.Put()));
    if (!writer) return;
    OleCheck(writer->WriteOptionString(WideString(SectionName).c_bstr(), WideString(KeyName).c_bstr(),
                                       WideString(FGUIDs.CommaText()).c_bstr()));
}

void TActivatedWorkspaces::DoHandleNotification(IPortalNotification* Notification) {
    if (ComPtr<IPortalNotification>(Notification).As<IPortalNotification_RefreshULB_Universe>()) Done = true;
}

bool TActivatedWorkspaces::Activate(const std::string& WorkspaceGUID, const std::string& WorkspaceName, bool Flag) {
    constexpr DWORD StepMs = 250;
    constexpr int Steps = 100;
    // Cleared before the refresh is requested, since a completion that arrives during the request
    // itself would otherwise be wiped out and the loop would wait on.
    Done = false;
    int step = 0;
    // Freed however the wait ends.
    struct TFree {
        void operator()(TProgressDialog* Dialog) const { Dialog->Free(); }
    };
    std::unique_ptr<TProgressDialog, TFree> dialog(Create<TProgressDialog>("Activating " + WorkspaceName + " ..."));
    dialog->SetRange(0, Steps);
    dialog->Show();
    // The completion is broadcast to every caller of the manager, this one among them.
    if (FRefreshWorkspace) FRefreshWorkspace(WorkspaceGUID, Flag);
    do {
        Sleep(StepMs);
        ++step;
        dialog->SetPosition(step < Steps ? step : Steps);
    } while (!Done && !dialog->Cancelled());
    // Cancelling wins: if the refresh and the cancel fall into the same step, the result is false
    // although Done is set.
    const bool cancelled = dialog->Cancelled();
    if (!cancelled) dialog->SetPosition(Steps);
    return !cancelled;
}
