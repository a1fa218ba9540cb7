/*
 * Plugs a dockable panel into the host and reacts to the host's notifications. ServerFactory
 * builds the module; its construction creates the form, wraps it in a view, registers that view
 * with the client and then adds the launcher commands. Drag calls on the view go on to the form,
 * while a notification can release the process-wide services or pass a document's name to the
 * workspace manager. DesignLibraryForm is shared state, set while docking and reset if docking
 * fails.
 */
#include "src/Velmora.h"

#include "platform/com/SafeCall.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_WorkspaceAccess.h"
#include "src/panel/Form_Velmora.h"

namespace {

void RunNothing(intptr_t, intptr_t) {}

const char* const CommandNames[] = {"Refresh", "AddRemove", "Place", "Edit", "Report"};

bool NotificationsSuppressed(IClient* client) {
    int32_t suppressed = 0;
    if (client) CheckHostResult(client->GetNotificationsSuppressed(&suppressed));
    return suppressed != 0;
}

bool HostShuttingDown(IClient* client) {
    bool shuttingDown = false;
    if (client) CheckHostResult(client->GetIsShuttingDown(&shuttingDown));
    return shuttingDown;
}

// Tells the host's workspace manager about a document, when the host has one loaded.
void TellWorkspace(const std::string& fileName) {
    ComPtr<IHostWorkspace> workspace;
    CheckHostResult(GetWorkspaceIntf(workspace.Put()));
    if (!workspace) return;
    ComPtr<IUnknown> answer;
    CheckHostResult(workspace->DocumentChanged(WideString(fileName).c_bstr(), answer.Put()));
}

}  // namespace

TVelmoraServerModule::TVelmoraServerModule(IClient* Client) : TServerModule(Client, "Velmora") {}

void TVelmoraServerModule::Construct() {
    TServerModule::Construct();
    // Docking comes before the commands: if it throws, the exception leaves here with none of them
    // registered.
    DockPanel();
    for (const char* name : CommandNames) FLauncher->RegisterCommand(name, RunNothing, nullptr);
}

// A failure once the form exists frees it at once: nothing may point at it afterwards, and the
// host, which refuses the module, pumps no message that a deferred release would wait for.
void TVelmoraServerModule::DockPanel() {
    TDesignLibraryForm* form = Create<TDesignLibraryForm>(nullptr);
    DesignLibraryForm = form;
    // Declared outside the try block because the handler decides by it who frees the form: still
    // null means the view was never made and the form is freed directly, otherwise the view does
    // it.
    ComPtr<TDesignLibraryPanelView> view;
    try {
        view = MakeInterfaced<TDesignLibraryPanelView>(form);
        DoAddView(view.Get());
        ComPtr<IServerView> first;
        CheckHostResult(GetView(0, first.Put()));
        if (IClient* client = Client()) CheckHostResult(client->RegisterPanelView(first.Get()));
    } catch (...) {
        // Cleared before the form is freed, so code that runs during its destruction already finds
        // nil.
        DesignLibraryForm = nullptr;
        if (view) view->FreeFormNow();
        else form->Free();
        throw;
    }
}

TDesignLibraryPanelView::TDesignLibraryPanelView(TDesignLibraryForm* Form) : TServerPanelView("Velmora", Form) {}

// Null when the view's form is missing or of another class; the drag methods then do the base step
// alone.
TDesignLibraryForm* TDesignLibraryPanelView::PanelFormOf() { return dynamic_cast<TDesignLibraryForm*>(Form()); }

void TDesignLibraryPanelView::DoDragOver(IUnknown* Feedback) {
    TServerPanelView::DoDragOver(Feedback);
    if (TDesignLibraryForm* form = PanelFormOf()) form->HostDragOver(Feedback);
}

void TDesignLibraryPanelView::DoDrop(IUnknown* Data) {
    TServerPanelView::DoDrop(Data);
    if (TDesignLibraryForm* form = PanelFormOf()) form->HostDrop(Data);
}

void TDesignLibraryPanelView::DoDragEnter(int32_t Value) {
    TServerPanelView::DoDragEnter(Value);
    if (TDesignLibraryForm* form = PanelFormOf()) form->HostDragEnter(Value);
}

void TDesignLibraryPanelView::DoDragLeave(int32_t Value) {
    TServerPanelView::DoDragLeave(Value);
    if (TDesignLibraryForm* form = PanelFormOf()) form->HostDragLeave(Value);
}

ComPtr<IServerDocument> TVelmoraServerModule::CreateDocumentObject(const WideString&, const WideString&) {
    return nullptr;
}

void TVelmoraServerModule::DoReceiveNotification(IUnknown* Notification) {
    TServerModule::DoReceiveNotification(Notification);
    ComPtr<IClient> client = ::GetClient();
    if (NotificationsSuppressed(client.Get())) return;

    ComPtr<ISystemNotification> system;
    if (Supports<ISystemNotification>(Notification, &system)) {
        int32_t code = 0;
        CheckHostResult(system->GetCode(&code));
        // Runs before the shutting-down test below, which would otherwise return first once the
        // client reports the shutdown.
        if (code == SystemNotificationShutDown) velmora::RunReleaseRoutines();
    }

    if (HostShuttingDown(client.Get())) return;

    ComPtr<IDocumentNotification> documentNotification;
    if (!Supports<IDocumentNotification>(Notification, &documentNotification)) return;
    ComPtr<IServerDocument> document;
    CheckHostResult(documentNotification->GetDocument(document.Put()));
    std::string fileName;
    if (document) {
        WideString name;
        CheckHostResult(document->GetFileName(name.Put()));
        fileName = name.ToUtf8();
    }
    int32_t code = 0;
    CheckHostResult(documentNotification->GetCode(&code));
    // Code 9 counts only with a document, while code 1 is passed on without one too: fileName is
    // then still empty, and the workspace manager gets an empty name.
    if ((code == DocumentNotificationCode9 && document) || code == DocumentNotificationCode1) TellWorkspace(fileName);
}

extern "C" HRESULT ServerFactory(IClient* Client, IServerModule** Module) {
    return SafeCallBoundary(
        [&] {
            // Detach leaves a reference with the caller, so the module outlives the local pointer,
            // which is released at the end of this lambda.
            ComPtr<TVelmoraServerModule> module = MakeInterfaced<TVelmoraServerModule>(Client);
            *Module = ComPtr<IServerModule>(static_cast<IServerModule*>(module.Get())).Detach();
        },
        Module);
}
