/*
 * Runs one loadable module inside the process and owns what it works with: the client object, two
 * windows, the panel views and the notification handlers. The constructor builds client and
 * windows, LoadModule opens the library and passes it the client in return for the module's
 * interface, and SendNotification carries events to module and handlers. ShutDown warns the
 * module, releases it and closes the library; the destructor also does this for a host that was
 * not shut down. References into the library have to be dropped before dlclose.
 */
#include "host/HostApplication.h"

#include "host/HostClient.h"
#include "host/HostDialogs.h"
#include "host/HostDock.h"
#include "host/HostDocuments.h"
#include "host/HostLog.h"
#include "host/HostNavigation.h"
#include "host/HostPortal.h"
#include "host/HostPreferences.h"
#include "host/HostServices.h"
#include "host/HostSettings.h"
#include "host/HostSiblings.h"
#include "host/HostStatusBar.h"
#include "host/HostWindowOptions.h"
#include "host/HostWorkspace.h"
#include "platform/com/ErrorInfo.h"
#include "platform/vcl/Forms.h"
#include "platform/win/MessageQueue.h"

#include <dlfcn.h>

#include <algorithm>

namespace {

using TServerFactory = HRESULT (*)(IClient* Client, IServerModule** Module);

THostApplication* Current = nullptr;

// The host's application window: a hidden top-level window (the module's forms take it as
// their owner). It logs the messages of the user range that reach it.
HWND CreateApplicationWindow() {
    static const char16_t* const className = u"VelmoraHostApplication";
    WNDCLASSW existing;
    if (!GetClassInfoW(nullptr, className, &existing)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            // WM_USER is 0x400, so message 0x401 is logged and answered 0, while WM_CLOSE (0x10)
            // takes the default path.
            if (message >= WM_USER) {
                HostLog().Write("application message " + HexResult(long(message)));
                return 0;
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        };
        wc.lpszClassName = className;
        RegisterClassW(&wc);
    }
    return CreateWindowExW(WS_EX_TOOLWINDOW, className, u"Velmora host", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           nullptr, nullptr);
}

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is kept:
// /opt/a.so gives a.so, and a.so stays a.so.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

THostErrorReport& HostErrorReport() {
    static THostErrorReport report;
    return report;
}

IClient* HostClientInterface() { return Current ? static_cast<IClient*>(&Current->Client()) : nullptr; }

// Needs a living host, since Current is dereferenced untested; code that can run before or after
// it asks RunningHostApplication.
THostApplication& HostApplication() { return *Current; }

THostApplication* RunningHostApplication() { return Current; }

HWND THostApplication::MainWindow() { return FMainWindow->Handle(); }

THostApplication::THostApplication() {
    Current = this;
    FClient = MakeInterfaced<THostClient>();
    FApplicationWindow = CreateApplicationWindow();
    // The host's forms and the module's share the process's application object.
    Application()->SetHandle(FApplicationWindow);
    FMainWindow = std::make_unique<THostMainWindow>(ReadStoredDockWidth());
    // What the modules send to the status line shows in the main window's status bar.
    FClient->UserInterfaceService().OnStatusChanged = [this](const THostUserInterfaceService& service) {
        // The handler captures this and uses FMainWindow, so the destructor takes it off before
        // anything else.
        THostStatusBar& bar = FMainWindow->StatusBar();
        bar.SetStatusText(service.StatusText());
        bar.SetProgress(service.ProgressShown(), service.ProgressCaption(), service.ProgressPercent());
    };
    InstallHostDialogs();
}

// The order matters: the status handler goes before the main window it writes to, views, handlers
// and module go before the library that may hold their code, and the preferences go before the
// window they were made with. After ShutDown, UnloadModule returns at once.
THostApplication::~THostApplication() {
    FClient->UserInterfaceService().OnStatusChanged = nullptr;
    FPanelViews.clear();
    FMainWindow->ReleaseView();
    FNotificationHandlers.clear();
    FModule = nullptr;
    UnloadModule();
    UnregisterWorkspaceModule();
    UnregisterHostPdfReader();
    UnloadSiblings();
    RemoveHostDialogs();
    FPreferences.reset();
    FMainWindow.reset();
    if (TApplication* application = ExistingApplication(); application && application->CurrentHandle() == FApplicationWindow)
        application->SetHandle(nullptr);
    DestroyWindow(FApplicationWindow);
    FClient->CallbackService().Clear();
    FClient = nullptr;
    Current = nullptr;
}

bool THostApplication::LoadModule(const std::string& path) {
    FModulePath = path;
    // The host's own sibling modules, and the portal-cache library of the suite, are in place
    // before the module looks for them.
    RegisterWorkspaceModule();
    RegisterHostPdfReader();
    InstallHostShellOpener();
    InstallHostBitmaps();
    LoadConfiguredSiblings();
    LoadPortalCache();
    HostLog().Write("host loads " + Quoted(FileNameOf(path)));
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
    // keeps the module's symbols from satisfying other libraries.
    FLibrary = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FLibrary) {
        // dlerror clears its message when read, so it is called once, and a null must not reach
        // std::string.
        const char* error = dlerror();
        HostLog().Write("host cannot load the module: " + std::string(error ? error : "unknown reason"));
        return false;
    }
    auto factory = reinterpret_cast<TServerFactory>(dlsym(FLibrary, "ServerFactory"));
    // From here on a false result leaves FLibrary set: ModuleLoaded answers true until
    // UnloadModule closes it.
    if (!factory) {
        HostLog().Write("host finds no ServerFactory");
        return false;
    }
    IServerModule* module = nullptr;
    HRESULT result = factory(FClient.Get(), &module);
    // The factory's out pointer already carries a reference, so it is adopted without adding
    // another. This comes before the result check so that a module returned beside a failure is
    // released as well.
    FModule = ComPtr<IServerModule>::Adopt(module);
    HostLog().Write("ServerFactory -> " + HexResult(result) + (module ? "" : " module=nil"));
    if (FAILED(result) || !module) {
        LogErrorInfo();
        FModule = nullptr;
        return false;
    }
    WideString name;
    if (SUCCEEDED(FModule->GetModuleName(name.Put()))) FModuleName = name.ToUtf8();
    HostLog().Write("module name " + Quoted(FModuleName));
    return true;
}

// GetErrorInfo takes the error object off the thread, so this has to follow the failed call
// directly, and a second call in a row logs none.
void THostApplication::LogErrorInfo() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Put()) != S_OK || !info) {
        HostLog().Write("error-info none");
        return;
    }
    WideString source, description;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    HostLog().Write("error-info source=" + Quoted(source.ToUtf8()) + " description=" + Quoted(description.ToUtf8()));
}

void THostApplication::ShowPreferences(const std::string& parameters) {
    if (!FPreferences) FPreferences = std::make_unique<THostPreferences>(MainWindow());
    FPreferences->Show(parameters);
}

void THostApplication::SendNotification(IUnknown* notification) {
    // A sign-in or sign-out, from the panel or elsewhere, shows on the account page at once.
    if (FPreferences && Supports<IPortalSessionNotification>(notification)) FPreferences->AccountChanged();
    if (FModule) {
        ComPtr<IServerModule> module = FModule;  // the module may be released during the call
        HRESULT result = module->ReceiveNotification(notification);
        HostLog().Write("ReceiveNotification -> " + HexResult(result));
        if (FAILED(result)) LogErrorInfo();
    }
    // The copy lets a handler add or remove handlers while it is called: one removed during the
    // round is still called, one added waits for the next.
    std::vector<ComPtr<IUnknown>> handlers = FNotificationHandlers;
    for (const auto& handler : handlers) {
        ComPtr<IHostNotificationHandler> receiver;
        if (!Supports<IHostNotificationHandler>(handler.Get(), &receiver)) continue;
        HRESULT result = receiver->HandleNotification(notification);
        HostLog().Write("HandleNotification -> " + HexResult(result));
    }
}

void THostApplication::SendSystemNotification(int32_t code) {
    HostLog().Write("host notifies system " + std::to_string(code));
    ComPtr<THostSystemNotification> notification = MakeInterfaced<THostSystemNotification>(code);
    SendNotification(static_cast<ISystemNotification*>(notification.Get()));
}

// An empty name sends the notification with a null document; otherwise a document object is made
// for this one notification.
void THostApplication::SendDocumentNotification(int32_t code, const std::string& fileName) {
    HostLog().Write("host notifies document " + std::to_string(code) + " " + Quoted(fileName));
    ComPtr<THostDocument> document;
    if (!fileName.empty()) document = MakeInterfaced<THostDocument>(fileName, "");
    ComPtr<THostDocumentNotification> notification =
        MakeInterfaced<THostDocumentNotification>(code, static_cast<IServerDocument*>(document.Get()));
    SendNotification(static_cast<IDocumentNotification*>(notification.Get()));
}

void THostApplication::RegisterPanelView(IServerView* view) {
    WideString name;
    view->GetViewName(name.Put());
    HostLog().Write("host docks panel view " + Quoted(name.ToUtf8()));
    FPanelViews.emplace_back(view);
    // The first view is docked; later ones are kept but do not replace it.
    if (!FMainWindow->View()) FMainWindow->Dock(view);
}

void THostApplication::AddNotificationHandler(IUnknown* handler) { FNotificationHandlers.emplace_back(handler); }

// Matches the raw pointer that was added and removes one entry, so a handler added twice needs two
// removals; an unknown one is ignored.
void THostApplication::RemoveNotificationHandler(IUnknown* handler) {
    auto it = std::find_if(FNotificationHandlers.begin(), FNotificationHandlers.end(),
                           [&](const ComPtr<IUnknown>& h) { return h.Get() == handler; });
    if (it != FNotificationHandlers.end()) FNotificationHandlers.erase(it);
}

void THostApplication::ShutDown() {
    HostLog().Write("host shut-down begins");
    // Sent while the module is still held and before this method sets ShuttingDown, which the
    // module can then read through GetIsShuttingDown during its release.
    if (FModule) SendSystemNotification(7);
    // The module's services are gone: the portal-cache library delivers nothing more.
    ShutDownPortalCache();
    HostSettings().ShuttingDown = true;
    HostLog().Write("host shutting down");
    ReleaseModule();
    UnloadModule();
    // The dock opens next time as the person left it.
    StoreDockWidth(FMainWindow->KeptDockWidth());
    HostLog().Write("host shut-down ends");
}

void THostApplication::ReleaseModule() {
    if (!FModule && FPanelViews.empty()) return;
    FPanelViews.clear();
    FMainWindow->ReleaseView();
    FModule = nullptr;
    HostLog().Write("host released the module");
}

// Leaves FModule alone: callers release it first, as its code goes with dlclose. Handlers and
// callbacks may live in the library too and are dropped before it closes.
void THostApplication::UnloadModule() {
    if (!FLibrary) return;
    FNotificationHandlers.clear();
    FClient->CallbackService().Clear();
    dlclose(FLibrary);
    FLibrary = nullptr;
    HostLog().Write("host unloaded the module");
}

void* THostApplication::ModuleExport(const char* Name) const { return FLibrary ? dlsym(FLibrary, Name) : nullptr; }
