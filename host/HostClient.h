#pragma once
// The host's client interface: every slot of IClient in order. The slots the module uses answer
// as the host does; the others answer E_NOTIMPL. Every call is logged ("client <method>"), may
// be made to fail by the settings, and may start the host's shut-down in its middle.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>

class THostUserInterfaceService;
class THostCallbackService;
class THostOptionsManager;
class THostDocument;

// Whether the host's client has a method of that name that settings can make fail or shut down
// in ("fail", "shut-down-during").
bool IsHostClientMethod(const std::string& name);

class THostClient : public TImplements<TInterfacedObject, IClient, IProcessLauncher> {
public:
    THostClient();

    THostUserInterfaceService& UserInterfaceService() { return *FUserInterfaceService; }
    THostCallbackService& CallbackService() { return *FCallbackService; }
    THostOptionsManager& OptionsManager() { return *FOptionsManager; }
    // The view the host reports as current while the settings say there is one.
    IServerDocumentView* CurrentView();

    // IProcessLauncher
    HRESULT RunProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown* Context) override;
    HRESULT RunProcessWithResults(const char* Process, char* Buffer, int32_t Capacity, IUnknown* Context) override;

    // IClient
    HRESULT ClientReserved03() override;
    HRESULT ClientReserved04() override;
    HRESULT CloseDocument(IServerDocument* Document) override;
    HRESULT ClientReserved06() override;
    HRESULT ClientReserved07() override;
    HRESULT ClientReserved08() override;
    HRESULT GetApplicationHandle(HWND* Handle) override;
    HRESULT ClientReserved10() override;
    HRESULT GetServerModuleCount(int32_t* Count) override;
    HRESULT ClientReserved12() override;
    HRESULT GetCurrentView(IServerDocumentView** View) override;
    HRESULT GetDocumentByPath(BSTR Path, IUnknown** Object) override;
    HRESULT GetMainWindowHandle(HWND* Handle) override;
    HRESULT ClientReserved16() override;
    HRESULT GetUserInterfaceService(IUserInterfaceService** Service) override;
    HRESULT GetServerModule(int32_t Index, IServerModule** Module) override;
    HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) override;
    HRESULT ClientReserved20() override;
    HRESULT ClientReserved21() override;
    HRESULT ClientReserved22() override;
    HRESULT ClientReserved23() override;
    HRESULT ClientReserved24() override;
    HRESULT ClientReserved25() override;
    HRESULT ClientReserved26() override;
    HRESULT GetIsShuttingDown(bool* Flag) override;
    HRESULT ClientReserved28() override;
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override;
    HRESULT StartServer(BSTR Name, IUnknown** Result) override;
    HRESULT ClientReserved31() override;
    HRESULT GetDocumentKindFromPath(BSTR Path, BSTR* Kind) override;
    HRESULT ClientReserved33() override;
    HRESULT ClientReserved34() override;
    HRESULT ClientReserved35() override;
    HRESULT RegisterPanelView(IServerView* View) override;
    HRESULT ClientReserved37() override;
    HRESULT ShowDocument(IServerDocument* Document) override;
    HRESULT ClientReserved39() override;
    HRESULT ClientReserved40() override;
    HRESULT ClientReserved41() override;
    HRESULT ClientReserved42() override;
    HRESULT ClientReserved43() override;
    HRESULT ClientReserved44() override;
    HRESULT ClientReserved45() override;
    HRESULT GetNotificationsSuppressed(int32_t* Value) override;
    HRESULT GetHelpFileForTopic(BSTR Topic, BSTR* HelpFile) override;
    HRESULT GetDefaultFont(int32_t Reserved, bool* UseIt, BSTR* Name, int32_t* Size, int32_t* Style, COLORREF* Colour, int32_t* Charset) override;
    HRESULT GetAddressParser(IAddressParser** Parser) override;
    HRESULT AddNotificationHandler(IUnknown* Handler) override;
    HRESULT RemoveNotificationHandler(IUnknown* Handler) override;
    HRESULT ClientReserved52() override;
    HRESULT ClientReserved53() override;
    HRESULT GetCallbackService(ICallbackService** Service) override;
    HRESULT ClientReserved55() override;
    HRESULT GetOptionsManager(IOptionsManager** Manager) override;
    HRESULT ClientReserved57() override;
    HRESULT ClientReserved58() override;
    HRESULT GetDocumentKindImageName(BSTR Kind, bool Flag, BSTR* Name) override;
    HRESULT ClientReserved60() override;
    HRESULT ClientReserved61() override;
    HRESULT ClientReserved62() override;
    HRESULT ClientReserved63() override;
    HRESULT ClientReserved64() override;
    HRESULT ClientReserved65() override;
    HRESULT GetPortalAccountService(IPortalAccountService** Service) override;
    HRESULT ClientReserved67() override;
    HRESULT ClientReserved68() override;
    HRESULT ClientReserved69() override;
    HRESULT ClientReserved70() override;
    HRESULT ClientReserved71() override;
    HRESULT ClientReserved72() override;
    HRESULT ClientReserved73() override;
    HRESULT ClientReserved74() override;
    HRESULT ClientReserved75() override;

protected:
    ~THostClient() override;

private:
    // Logs the call and applies the settings: S_OK to go on, or the failure to answer.
    HRESULT Enter(const char* method);
    HRESULT NotImplemented(const char* method);

    ComPtr<THostUserInterfaceService> FUserInterfaceService;
    ComPtr<THostCallbackService> FCallbackService;
    ComPtr<THostOptionsManager> FOptionsManager;
    ComPtr<THostDocument> FCurrentDocument;
};
