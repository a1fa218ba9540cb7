#pragma once
// The module's entry: the server module of the system and the export the host calls.
#include "rtl/RT_ServerImplementation.h"
#include "rtl/RT_ServerImplementation_Views.h"

class TDesignLibraryForm;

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

private:
    // Creates the panel form, wraps it in the panel view and hands the view to the host.
    void DockPanel();
};

// The panel view "Velmora" over the panel form. Its drag operations run the view's own step
// first (DragOver shows the "no" cursor) and then hand the call to the form.
class TDesignLibraryPanelView : public TServerPanelView {
public:
    explicit TDesignLibraryPanelView(TDesignLibraryForm* Form);

protected:
    void DoDragOver(IUnknown* Feedback) override;
    void DoDrop(IUnknown* Data) override;
    void DoDragEnter(int32_t Value) override;
    void DoDragLeave(int32_t Value) override;

private:
    TDesignLibraryForm* PanelFormOf();
};

// The codes the module acts on.
constexpr int32_t SystemNotificationShutDown = 7;
constexpr int32_t DocumentNotificationCode1 = 1;
constexpr int32_t DocumentNotificationCode9 = 9;

// The host's entry: clears Module, creates the server module (which docks the panel) and
// answers its IServerModule; E_UNEXPECTED with error information and no module when the
// creation fails, with the panel form freed and DesignLibraryForm nil again.
extern "C" [[gnu::visibility("default")]] HRESULT ServerFactory(IClient* Client, IServerModule** Module);
