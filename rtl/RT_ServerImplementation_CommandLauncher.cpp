/*
 * Keeps named pairs of function pointers in a sorted list and runs them at the host's request. A
 * server fills the table through RegisterCommand; LaunchCommand and GetCommandState look a name up
 * with FindCommand and call the procedure found. A launch ends in AfterRun, which reports back to
 * the host.
 */
#include "platform/com/SafeCall.h"
#include "rtl/RT_ServerImplementation.h"
#include "rtl/Rt_forms.h"

TCommandLauncher::TCommandLauncher(std::string Name) : FName(std::move(Name)) {
    FCommands.SetSorted(true);
    FCommands.SetCaseSensitive(false);
    FCommands.SetDuplicates(dupIgnore);
}

TCommandLauncher::~TCommandLauncher() {
    for (int i = 0; i < FCommands.Count(); ++i) delete static_cast<TCommandHandler*>(FCommands.Objects(i));
}

void TCommandLauncher::RegisterCommand(const std::string& Name, TCommandRunProc RunProc,
                                       TCommandStateProc StateProc) {
    int index = 0;
    // Looked up before allocating, so a repeated name keeps its first handler and leaves nothing
    // to free.
    if (FCommands.Find(Name, index)) return;
    auto* handler = new TCommandHandler{RunProc, StateProc};
    try {
        FCommands.AddObject(Name, handler);
    } catch (...) {
        // The list stores a bare pointer, so until AddObject succeeds the handler still belongs to
        // this method.
        delete handler;
        throw;
    }
}

const TCommandHandler* TCommandLauncher::FindCommand(const std::string& Name) const {
    int index = 0;
    if (!FCommands.Find(Name, index)) return nullptr;
    return static_cast<const TCommandHandler*>(FCommands.Objects(index));
}

void TCommandLauncher::AfterRun() {
    ComPtr<IServerDocumentView> view;
    if (ComPtr<IClient> client = GetClient()) CheckHostResult(client->GetCurrentView(view.Put()));
    if (view) {
        CheckHostResult(view->CommandCompleted());
        return;
    }
    SendHostStatus(1);
    SendHostStatus(2);
    SendHostStatus(3);
}

HRESULT TCommandLauncher::LaunchCommand(const char* Name, intptr_t Parameters, intptr_t, intptr_t Context) {
    return SafeCallBoundary([&] {
        const TCommandHandler* handler = FindCommand(Name ? Name : "");
        // An unknown name or a missing RunProc is no error: nothing runs and AfterRun is skipped.
        if (!handler || !handler->RunProc) return;
        handler->RunProc(Context, Parameters);
        AfterRun();
    });
}

HRESULT TCommandLauncher::GetCommandState(const char* Name, int32_t A, int32_t B, int32_t* Out1, int32_t* Out2,
                                          int32_t* Out3, bool* Out4, bool* Out5) {
    if (!Out1 || !Out2 || !Out3 || !Out4 || !Out5) return E_POINTER;
    // Clears the thread's COM error object, so the host does not read one left by an earlier call.
    SetErrorInfo(0, nullptr);
    // The presets reach the host even when the state procedure fails halfway.
    *Out1 = -1;
    *Out2 = 0;
    *Out3 = -1;
    *Out4 = false;
    *Out5 = false;
    try {
        const TCommandHandler* handler = FindCommand(Name ? Name : "");
        // StateProc takes B first: a host call with A = 1 and B = 2 arrives as StateProc(2, 1,
        // ...).
        if (handler && handler->StateProc) handler->StateProc(B, A, *Out1, *Out2, *Out3, *Out4, *Out5);
        return S_OK;
    } catch (...) {
        return velmora::com::HandleSafeCallException(&velmora::win::ModuleAnchor);
    }
}
