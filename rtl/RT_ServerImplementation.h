#pragma once
// The server framework the host drives: the server module base, its process control and its
// command launcher. A concrete server derives from TServerModule and overrides its virtual
// operations; the host reaches it through IServerModule and IServerOptionsPages.
#include "platform/com/InterfaceList.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/StringList.h"
#include "rtl/RT_ClientServerInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class TCustomForm;
class TDocumentOptionsForm;

// --- Command launcher ------------------------------------------------------------------------

// Context and Parameters come from the host unchanged.
using TCommandRunProc = void (*)(intptr_t Context, intptr_t Parameters);
// A and B are the host's inputs; the five outputs are the host's variables.
using TCommandStateProc = void (*)(int32_t B, int32_t A, int32_t& Out1, int32_t& Out2, int32_t& Out3, bool& Out4,
                                   bool& Out5);

struct TCommandHandler {
    TCommandRunProc RunProc = nullptr;
    TCommandStateProc StateProc = nullptr;
};

// The table of a server's commands by name (compared ignoring case). Owned by its module.
class TCommandLauncher : public TImplements<TInterfacedObjectNoRef, ICommandLauncher> {
public:
    explicit TCommandLauncher(std::string Name);
    ~TCommandLauncher() override;

    // The first registration of a name wins; a later one with the same name is ignored.
    void RegisterCommand(const std::string& Name, TCommandRunProc RunProc, TCommandStateProc StateProc);
    const std::string& Name() const { return FName; }
    // The handler registered under Name, nil when there is none.
    const TCommandHandler* FindCommand(const std::string& Name) const;

    HRESULT LaunchCommand(const char* Name, intptr_t Parameters, intptr_t Reserved, intptr_t Context) override;
    HRESULT GetCommandState(const char* Name, int32_t A, int32_t B, int32_t* Out1, int32_t* Out2, int32_t* Out3,
                            bool* Out4, bool* Out5) override;

private:
    // After a command ran: the host's current view is told, or the host's status bar when
    // there is no view.
    void AfterRun();

    TStringList FCommands;
    std::string FName;
};

// --- Process control -------------------------------------------------------------------------

class TProcessControl : public TImplements<TInterfacedObjectNoRef, IProcessControl> {
public:
    HRESULT GetProcessDepth(int32_t* Depth) override;
    HRESULT DecrementProcessDepth(int32_t Value1, int32_t Value2) override;
    HRESULT IncrementProcessDepth(int32_t Value1, int32_t Value2) override;
    HRESULT SetProcessDepth(int32_t Depth) override;

    int32_t ProcessDepth() const { return FProcessDepth; }

private:
    int32_t FProcessDepth = 0;
};

// --- Server module ---------------------------------------------------------------------------

class TServerModule;
using TServerModuleHook = void (*)(TServerModule* Module);
// Called with the module after its commands are registered; called first thing when it goes.
// Each answers the hook it replaces.
TServerModuleHook SetModuleCreatedHook(TServerModuleHook Hook);
TServerModuleHook SetModuleDestroyedHook(TServerModuleHook Hook);

// Makes the form of an options page (with no owner).
using TOptionsPageFormFactory = std::function<TCustomForm*()>;

class TServerModule : public TImplements<TInterfacedObject, IServerModule, IServerOptionsPages> {
public:
    // Makes Client the process-wide client and this module the process-wide module. The steps
    // that call virtual operations (launcher, lists, commands, hook, application window) run in
    // AfterConstruction, once the object is whole; a failure there destroys the module again.
    TServerModule(IClient* Client, std::string Name);

    void AfterConstruction() override;

    // IServerModule
    HRESULT Idle() override;
    HRESULT ReceiveNotification(IUnknown* Notification) override;
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override;
    HRESULT DestroyDocument(IServerDocument* Document) override;
    HRESULT GetClient(IClient** Client) override;
    HRESULT GetCommandLauncher(ICommandLauncher** Launcher) override;
    HRESULT GetDocumentCount(int32_t* Count) override;
    HRESULT GetDocument(int32_t Index, IServerDocument** Document) override;
    HRESULT GetModuleHandle(HINSTANCE* Handle) override;
    HRESULT GetModuleName(BSTR* Name) override;
    HRESULT GetProcessControl(IProcessControl** Control) override;
    HRESULT GetViewCount(int32_t* Count) override;
    HRESULT GetView(int32_t Index, IServerView** View) override;
    HRESULT CreateDocumentOptionsView(BSTR Kind, IDocumentOptionsView** View) override;
    HRESULT ReservedCreateA(int32_t Value, IUnknown** Result) override;
    HRESULT ReservedCreateB(int32_t Value1, int32_t Value2, IUnknown** Result) override;
    HRESULT RemoveView(IServerView* View) override;
    HRESULT AddView(IServerView* View) override;
    HRESULT CreateDocument(BSTR Kind, BSTR Path, bool Flag, IServerDocument** Document) override;

    // IServerOptionsPages
    HRESULT CreateOptionsPage(BSTR Name, IOptionsPage** Page) override;
    HRESULT OptionsPagesReservedA() override;
    HRESULT OptionsPagesReservedB() override;

    const std::string& ModuleName() const { return FName; }
    IClient* Client() const { return FClient; }
    TCommandLauncher* Launcher() const { return FLauncher; }
    TProcessControl* ProcessControl() const { return FProcessControl; }
    // The host's application window, adopted at creation for the module's forms.
    HWND ApplicationHandle() const { return FApplicationHandle; }
    // Registers an options page by name (compared ignoring case); the registry is made on the
    // first registration.
    void RegisterOptionsPage(const std::string& Name, TOptionsPageFormFactory Factory);

protected:
    ~TServerModule() override;

    // The virtual operations a server overrides. Those named like a method of IServerModule
    // carry a "Do" prefix: the interface method is the boundary, this is the work.
    virtual void DoIdle();
    virtual ComPtr<IServerDocument> DoOpenDocument(const WideString& Kind, const WideString& Path);
    virtual ComPtr<IServerDocument> DoCreateDocument(const WideString& Kind, const WideString& Path, bool Flag);
    virtual void DoDestroyDocument(IServerDocument* Document);
    virtual ComPtr<ICommandLauncher> DoGetCommandLauncher();
    virtual ComPtr<IUnknown> DoReservedCreateA(int32_t Value);
    virtual void DoRemoveView(IServerView* View);
    virtual void DoAddView(IServerView* View);
    virtual ComPtr<IUnknown> DoReservedCreateB(int32_t Value1, int32_t Value2);
    // The options form of a document kind, nil for none; the view made over it owns it.
    virtual TDocumentOptionsForm* GetDocumentOptionsForm(const WideString& Kind);
    // Every server provides its documents; nil when it yields none.
    virtual ComPtr<IServerDocument> CreateDocumentObject(const WideString& Kind, const WideString& Path) = 0;
    virtual ComPtr<IServerDocument> CreateServerDocument(const WideString& Kind, const WideString& Path, bool Flag);
    virtual void DoReceiveNotification(IUnknown* Notification);
    virtual void RegisterCommands();
    virtual void CreateCommandLauncher();
    virtual ComPtr<IOptionsPage> DoCreateOptionsPage(const WideString& Name);
    virtual void DoOptionsPagesReservedA();
    virtual void DoOptionsPagesReservedB();
    virtual TServerModule* GetModuleObject();

    // The construction steps after the object is whole; a server extends them.
    virtual void Construct();

    TCommandLauncher* FLauncher = nullptr;

private:
    IClient* FClient = nullptr;  // not counted: the host outlives its modules
    ComPtr<TInterfaceList> FDocuments;
    std::string FName;
    ComPtr<TInterfaceList> FViews;
    TProcessControl* FProcessControl = nullptr;
    HWND FApplicationHandle = nullptr;
    HWND FPreviousApplicationHandle = nullptr;  // given back when the module goes
    struct TNameLess {
        bool operator()(const std::string& A, const std::string& B) const;
    };
    // Nil until a page is registered.
    std::unique_ptr<std::map<std::string, TOptionsPageFormFactory, TNameLess>> FOptionsPages;
};
