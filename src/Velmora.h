#pragma once
// The module's entry: the server module of the system and the export the host calls.
#include "rtl/RT_ServerImplementation.h"

// The system's server module, "Velmora". Its commands do nothing of their own; the host sees
// the launcher's after-run step. On the host's shut-down notification (system code 7) it
// releases the process-wide services of the other subsystems.
class TVelmoraServerModule : public TServerModule {
public:
    explicit TVelmoraServerModule(IClient* Client);

protected:
    void Construct() override;
    // This system opens and creates no documents of its own.
    ComPtr<IServerDocument> CreateDocumentObject(const WideString& Kind, const WideString& Path) override;
    void DoReceiveNotification(IUnknown* Notification) override;
};

// The codes the module acts on.
constexpr int32_t SystemNotificationShutDown = 7;
constexpr int32_t DocumentNotificationCode1 = 1;
constexpr int32_t DocumentNotificationCode9 = 9;

// The host's entry: clears Module, creates the server module and answers its IServerModule;
// E_UNEXPECTED with error information and no module when the creation fails.
extern "C" [[gnu::visibility("default")]] HRESULT ServerFactory(IClient* Client, IServerModule** Module);
