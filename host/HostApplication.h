#pragma once
// The host stand-in as a whole: its client object and services, the loaded module, the views the
// module registered, and the host's side of notifications and shut-down.
#include "platform/com/ComPtr.h"
#include "rtl/RT_ClientServerInterface.h"

#include <memory>
#include <string>
#include <vector>

class THostClient;
class THostMainWindow;
class THostPreferences;

// What the module last handed to ClientAPI_SetErrorInfo.
struct THostErrorReport {
    std::string Message;
    std::string Report;
};
THostErrorReport& HostErrorReport();

// The host's client interface, nil before the host created it.
IClient* HostClientInterface();

class THostApplication {
public:
    THostApplication();
    ~THostApplication();

    THostClient& Client() { return *FClient; }
    // The host's application window and main window: message targets the module may post to.
    HWND ApplicationWindow() const { return FApplicationWindow; }
    HWND MainWindow();
    // The main window with its dock.
    THostMainWindow& MainWindowForm() { return *FMainWindow; }
    // The preferences window at the page the parameters name, made when first asked for.
    void ShowPreferences(const std::string& parameters);
    // Nil until the preferences were first asked for.
    THostPreferences* Preferences() const { return FPreferences.get(); }

    // Loads the module library (its units start), calls ServerFactory and keeps the module.
    // False, with the reason in the log, when the library or its entry is missing or fails.
    bool LoadModule(const std::string& path);
    bool ModuleLoaded() const { return FLibrary != nullptr; }
    // An export of the loaded module library; nil when there is no library or no such export.
    void* ModuleExport(const char* Name) const;
    IServerModule* Module() const { return FModule.Get(); }
    // The name the module reported when it was created.
    const std::string& ModuleName() const { return FModuleName; }

    // A notification for the module and every handler registered with the host.
    void SendNotification(IUnknown* notification);
    void SendSystemNotification(int32_t code);
    void SendDocumentNotification(int32_t code, const std::string& fileName);

    void RegisterPanelView(IServerView* view);
    void AddNotificationHandler(IUnknown* handler);
    void RemoveNotificationHandler(IUnknown* handler);

    // Code 7, then shutting down, then the module released and unloaded.
    void ShutDown();
    // Releases the module and its views (after a shut-down began).
    void ReleaseModule();
    void UnloadModule();

    // Reads and logs the thread's error information after a module method failed.
    void LogErrorInfo();

private:
    ComPtr<THostClient> FClient;
    HWND FApplicationWindow = nullptr;
    std::unique_ptr<THostMainWindow> FMainWindow;
    std::unique_ptr<THostPreferences> FPreferences;
    std::string FModuleName;
    void* FLibrary = nullptr;
    std::string FModulePath;
    ComPtr<IServerModule> FModule;
    std::vector<ComPtr<IServerView>> FPanelViews;
    std::vector<ComPtr<IUnknown>> FNotificationHandlers;
};

// The one host of the process.
THostApplication& HostApplication();
// The same, nil before it is made and after it ends.
THostApplication* RunningHostApplication();
