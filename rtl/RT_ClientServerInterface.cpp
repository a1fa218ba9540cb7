/*
 * Holds the process-wide client and server module and wraps the calls into the host that start
 * from them. At start-up the host's exports are bound and the first client is taken from there;
 * later calls get it through GetClient, query it for the process launcher and pass their arguments
 * on. Without a client they do nothing or answer null, while a failing host call raises through
 * OleCheck.
 */
#include "rtl/RT_ClientServerInterface.h"

#include "platform/com/SafeCall.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientAPI.h"

namespace {

IClient* Client = nullptr;
IServerModule* ServerModule = nullptr;

// The first client comes from the host's export, before the host calls the module's entry.
void StartClientServer() {
    // Comes first because the client is then asked for through the host's exports.
    BindClientAPI();
    ComPtr<IClient> first = GetClientInterface();
    if (first) SetClient(first.Get());
}

velmora::TUnitStartupRegistrar RTClientServerInterfaceRegistration(velmora::TStartupStep::ClientBindings, "RT_ClientServerInterface",
                                            StartClientServer, nullptr);

ComPtr<IProcessLauncher> GetProcessLauncher() {
    ComPtr<IClient> client = GetClient();
    if (!client) return nullptr;
    ComPtr<IProcessLauncher> launcher;
    // A client that does not offer the launcher raises here; a null launcher therefore means that
    // there is no client.
    OleCheck(client->QueryInterface(IID_IProcessLauncher, launcher.PutVoid()));
    return launcher;
}

}  // namespace

ComPtr<IClient> GetClient() { return ComPtr<IClient>(Client); }
// Stores the plain pointer without counting a reference, so the object must live as long as it is
// set here.
void SetClient(IClient* NewClient) { Client = NewClient; }
ComPtr<IServerModule> GetServerModule() { return ComPtr<IServerModule>(ServerModule); }
void SetServerModule(IServerModule* Module) { ServerModule = Module; }
void ClearServerModule(IServerModule* Module) {
    if (ServerModule == Module) ServerModule = nullptr;
}

HWND GetHostMainWindow() {
    ComPtr<IClient> client = GetClient();
    if (!client) return nullptr;
    HWND handle = nullptr;
    OleCheck(client->GetMainWindowHandle(&handle));
    return handle;
}

void RunHostProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown* Context) {
    if (ComPtr<IProcessLauncher> launcher = GetProcessLauncher())
        OleCheck(launcher->RunProcess(Process, Parameters, Size, Context));
}

void RunHostProcessWithResults(const char* Process, char* Buffer, int32_t Capacity, IUnknown* Context) {
    if (ComPtr<IProcessLauncher> launcher = GetProcessLauncher())
        OleCheck(launcher->RunProcessWithResults(Process, Buffer, Capacity, Context));
}
