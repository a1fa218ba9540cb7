/*
 * Implements the module object that a host drives through calls returning HRESULT. Most of these
 * calls are thin: they run a matching Do method inside SafeCallBoundary and hand its result out as
 * a reference the caller owns. The module holds its documents and views in lists, beside a command
 * launcher, a process depth counter and a table of options pages. Construct builds these parts
 * after the constructor has registered the module process-wide, and the destructor takes them down
 * in a set order. In between, the application object may use the host's window, which is given
 * back at the end.
 */
#include "rtl/RT_ServerImplementation.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Modules.h"
#include "platform/vcl/Forms.h"
#include "rtl/RT_ServerImplementation_Views.h"
#include "platform/rtl/SysUtils.h"

#include <limits>


namespace {

// Both hooks are shared by the whole process; nullptr means that nothing is called.
TServerModuleHook ModuleCreatedHook = nullptr;
TServerModuleHook ModuleDestroyedHook = nullptr;

// The list item at Index as Interface; an index outside the list raises EListError.
template <class Interface>
ComPtr<Interface> ItemAs(TInterfaceList& list, int32_t Index) {
    // The cast does not ask the object for the interface, so a list must hold only items added
    // through that same interface: documents in one list, views in the other.
    ComPtr<IUnknown> item = list.Get(Index);
    return ComPtr<Interface>(static_cast<Interface*>(item.Get()));
}

}  // namespace

// Returns the replaced hook so that a caller can restore it or call it from its own.
TServerModuleHook SetModuleCreatedHook(TServerModuleHook Hook) {
    TServerModuleHook previous = ModuleCreatedHook;
    ModuleCreatedHook = Hook;
    return previous;
}

TServerModuleHook SetModuleDestroyedHook(TServerModuleHook Hook) {
    TServerModuleHook previous = ModuleDestroyedHook;
    ModuleDestroyedHook = Hook;
    return previous;
}

// --- Process control -------------------------------------------------------------------------

HRESULT TProcessControl::GetProcessDepth(int32_t* Depth) {
    return SafeCallBoundary([&] { *Depth = FProcessDepth; }, Depth);
}

// The depth may go below 0, but stops at the ends of its range instead of wrapping round.
HRESULT TProcessControl::DecrementProcessDepth(int32_t, int32_t) {
    // Tested before the step, because overflow of a signed integer is undefined in C++. Both
    // arguments are ignored.
    if (FProcessDepth > std::numeric_limits<int32_t>::min()) --FProcessDepth;
    return S_OK;
}

HRESULT TProcessControl::IncrementProcessDepth(int32_t, int32_t) {
    if (FProcessDepth < std::numeric_limits<int32_t>::max()) ++FProcessDepth;
    return S_OK;
}

HRESULT TProcessControl::SetProcessDepth(int32_t Depth) {
    FProcessDepth = Depth;
    return S_OK;
}

// --- Server module ---------------------------------------------------------------------------

TServerModule::TServerModule(IClient* Client, std::string Name) : FClient(Client), FName(std::move(Name)) {
    // Registered before Construct runs, so code called from there can already find the module. The
    // destructor passes the same interface pointer to take it back.
    SetClient(Client);
    SetServerModule(static_cast<IServerModule*>(this));
}

// Construct runs here because a virtual call made inside a C++ constructor does not reach the
// overrides of a derived class.
void TServerModule::AfterConstruction() {
    try {
        Construct();
    } catch (...) {
        // The half-built module goes with its construction guard; its destructor clears the
        // process-wide module so that nothing points at it afterwards.
        Release();
        throw;
    }
    // Reached only when Construct succeeded. After the Release above the object may be gone, so
    // that path touches no member.
    TInterfacedObject::AfterConstruction();
}

// The order matters: the launcher exists before RegisterCommands runs, and the lists exist before
// the hook sees the module. Without a client no window is taken over.
void TServerModule::Construct() {
    CreateCommandLauncher();
    FProcessControl = new TProcessControl();
    FDocuments = MakeInterfaced<TInterfaceList>();
    FViews = MakeInterfaced<TInterfaceList>();
    RegisterCommands();
    // An exception from this hook leaves through AfterConstruction, which gives up the module.
    if (ModuleCreatedHook) ModuleCreatedHook(GetModuleObject());
    if (FClient) {
        CheckHostResult(FClient->GetApplicationHandle(&FApplicationHandle));
        // The module's forms take the host's application window as theirs.
        if (FApplicationHandle) {
            // Only a lent window can be given back; the application's own goes when replaced.
            if (Application()->HandleLent()) FPreviousApplicationHandle = Application()->CurrentHandle();
            // The earlier handle has to be saved before this call replaces it; the destructor puts
            // it back if the application still uses this module's window.
            Application()->SetHandle(FApplicationHandle);
        }
    }
}

TServerModule::~TServerModule() {
    // The hook runs first, while the lists, launcher and process control still exist.
    if (ModuleDestroyedHook) {
        try {
            ModuleDestroyedHook(this);
        } catch (...) {
            // A failing hook must not keep the module's views and lists alive.
        }
    }
    // Views go before the rest, so a view whose last reference ends here still finds the launcher,
    // the documents and the process control in place.
    FViews = nullptr;
    delete FLauncher;
    // Cleared so that DoGetCommandLauncher, if reached during the remaining teardown, returns null
    // and not a deleted object.
    FLauncher = nullptr;
    FDocuments = nullptr;
    delete FProcessControl;
    FProcessControl = nullptr;
    FOptionsPages.reset();
    // The host's window is not the application's to keep once the module is gone.
    if (FApplicationHandle)
        if (TApplication* application = ExistingApplication();
            application && application->CurrentHandle() == FApplicationHandle)
            application->SetHandle(FPreviousApplicationHandle);
    ClearServerModule(static_cast<IServerModule*>(this));
}

// A message already waiting gets a posted companion, so that the idle step's closing wait for
// a new message returns at once instead of delaying it.
void TServerModule::DoIdle() {
    Application();  // the idle step is the application's
    MSG waiting;
    // PM_NOREMOVE leaves the waiting message in the queue. When the module has no host window, the
    // null handle makes PostMessage post to the calling thread's own queue.
    if (PeekMessage(&waiting, nullptr, 0, 0, PM_NOREMOVE)) PostMessage(FApplicationHandle, WM_USER, 0, 0);
    // Blocks only when RunIdle returns true.
    if (velmora::win::RunIdle()) WaitMessage();
}

// Opening is creating with the flag set; CreateServerDocument in this class ignores the flag.
ComPtr<IServerDocument> TServerModule::DoOpenDocument(const WideString& Kind, const WideString& Path) {
    return DoCreateDocument(Kind, Path, true);
}

ComPtr<IServerDocument> TServerModule::DoCreateDocument(const WideString& Kind, const WideString& Path, bool Flag) {
    ComPtr<IServerDocument> document = CreateServerDocument(Kind, Path, Flag);
    // A null document is returned to the caller but not listed, so the count covers real
    // documents.
    if (document) FDocuments->Add(document.Get());
    return document;
}

void TServerModule::DoDestroyDocument(IServerDocument* Document) {
    // Comes before the removal, so that an exception raised here leaves the document listed. The
    // removal may end its last reference, so it is not used afterwards.
    CheckHostResult(Document->PrepareToDestroy());
    FDocuments->Remove(Document);
}

ComPtr<ICommandLauncher> TServerModule::DoGetCommandLauncher() {
    return ComPtr<ICommandLauncher>(FLauncher ? static_cast<ICommandLauncher*>(FLauncher) : nullptr);
}

// Both reserved calls succeed with a null result in this class.
ComPtr<IUnknown> TServerModule::DoReservedCreateA(int32_t) { return nullptr; }
ComPtr<IUnknown> TServerModule::DoReservedCreateB(int32_t, int32_t) { return nullptr; }

void TServerModule::DoRemoveView(IServerView* View) { FViews->Remove(View); }
void TServerModule::DoAddView(IServerView* View) { FViews->Add(View); }

ComPtr<IServerDocument> TServerModule::CreateServerDocument(const WideString& Kind, const WideString& Path, bool) {
    return CreateDocumentObject(Kind, Path);
}

void TServerModule::DoReceiveNotification(IUnknown*) {}
// Called by Construct once the launcher exists; this class adds no commands.
void TServerModule::RegisterCommands() {}

// The module owns the launcher through a plain pointer and deletes it in its destructor.
void TServerModule::CreateCommandLauncher() { FLauncher = new TCommandLauncher(FName); }

// CompareText ignores case, so "General" and "GENERAL" are one page.
bool TServerModule::TNameLess::operator()(const std::string& A, const std::string& B) const {
    return CompareText(A, B) < 0;
}

void TServerModule::RegisterOptionsPage(const std::string& Name, TOptionsPageFormFactory Factory) {
    // The map is made at the first registration, so null means that no page was registered.
    // Registering a name again replaces its factory.
    if (!FOptionsPages) FOptionsPages = std::make_unique<std::map<std::string, TOptionsPageFormFactory, TNameLess>>();
    (*FOptionsPages)[Name] = std::move(Factory);
}

// An unknown name gives null, not an error. The factory runs on each request, so a form is not
// kept here between calls.
ComPtr<IOptionsPage> TServerModule::DoCreateOptionsPage(const WideString& Name) {
    if (!FOptionsPages) return nullptr;
    auto it = FOptionsPages->find(Name.ToUtf8());
    if (it == FOptionsPages->end()) return nullptr;
    return MakeInterfaced<TOptionsPage>(it->second());
}

// Null means no options form, and CreateDocumentOptionsView then creates no view.
TDocumentOptionsForm* TServerModule::GetDocumentOptionsForm(const WideString&) { return nullptr; }
void TServerModule::DoOptionsPagesReservedA() {}
void TServerModule::DoOptionsPagesReservedB() {}

TServerModule* TServerModule::GetModuleObject() { return this; }

HRESULT TServerModule::Idle() {
    return SafeCallBoundary([&] { DoIdle(); });
}

HRESULT TServerModule::ReceiveNotification(IUnknown* Notification) {
    return SafeCallBoundary([&] { DoReceiveNotification(Notification); });
}

HRESULT TServerModule::OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) {
    // Detach passes the reference to the caller, who must release it; without it the temporary
    // pointer would release the document on leaving the lambda.
    return SafeCallBoundary(
        [&] { *Document = DoOpenDocument(WideString::FromBSTR(Kind), WideString::FromBSTR(Path)).Detach(); },
        Document);
}

HRESULT TServerModule::CreateDocument(BSTR Kind, BSTR Path, bool Flag, IServerDocument** Document) {
    return SafeCallBoundary(
        [&] {
            *Document = DoCreateDocument(WideString::FromBSTR(Kind), WideString::FromBSTR(Path), Flag).Detach();
        },
        Document);
}

HRESULT TServerModule::DestroyDocument(IServerDocument* Document) {
    return SafeCallBoundary([&] {
        // A null document is accepted and does nothing.
        if (Document) DoDestroyDocument(Document);
    });
}

HRESULT TServerModule::GetClient(IClient** Client) {
    // The temporary ComPtr takes a reference of its own for the caller, so the module's use of the
    // client is not affected.
    return SafeCallBoundary([&] { *Client = ComPtr<IClient>(FClient).Detach(); }, Client);
}

HRESULT TServerModule::GetCommandLauncher(ICommandLauncher** Launcher) {
    return SafeCallBoundary([&] { *Launcher = DoGetCommandLauncher().Detach(); }, Launcher);
}

HRESULT TServerModule::GetDocumentCount(int32_t* Count) {
    return SafeCallBoundary([&] { *Count = FDocuments->GetCount(); }, Count);
}

HRESULT TServerModule::GetDocument(int32_t Index, IServerDocument** Document) {
    // An index outside the list raises EListError inside the boundary, before *Document is
    // assigned.
    return SafeCallBoundary([&] { *Document = ItemAs<IServerDocument>(*FDocuments, Index).Detach(); }, Document);
}

HRESULT TServerModule::GetModuleHandle(HINSTANCE* Handle) {
    return SafeCallBoundary(
        [&] { *Handle = velmora::win::ThisModule(); },
        Handle);
}

HRESULT TServerModule::GetModuleName(BSTR* Name) {
    // The caller receives a BSTR of its own and must free it.
    return SafeCallBoundary([&] { *Name = WideString(FName).Detach(); }, Name);
}

HRESULT TServerModule::GetProcessControl(IProcessControl** Control) {
    return SafeCallBoundary(
        [&] { *Control = ComPtr<IProcessControl>(static_cast<IProcessControl*>(FProcessControl)).Detach(); },
        Control);
}

HRESULT TServerModule::GetViewCount(int32_t* Count) {
    return SafeCallBoundary([&] { *Count = FViews->GetCount(); }, Count);
}

HRESULT TServerModule::GetView(int32_t Index, IServerView** View) {
    // Works as GetDocument does, on the list that AddView and RemoveView change.
    return SafeCallBoundary([&] { *View = ItemAs<IServerView>(*FViews, Index).Detach(); }, View);
}

HRESULT TServerModule::CreateDocumentOptionsView(BSTR Kind, IDocumentOptionsView** View) {
    return SafeCallBoundary(
        [&] {
            TDocumentOptionsForm* form = GetDocumentOptionsForm(WideString::FromBSTR(Kind));
            // The view is made only around an existing form; otherwise this lambda writes nothing
            // to *View.
            if (form) *View = ComPtr<IDocumentOptionsView>(MakeInterfaced<TDocumentOptionsView>(form)).Detach();
        },
        View);
}

HRESULT TServerModule::ReservedCreateA(int32_t Value, IUnknown** Result) {
    return SafeCallBoundary([&] { *Result = DoReservedCreateA(Value).Detach(); }, Result);
}

HRESULT TServerModule::ReservedCreateB(int32_t Value1, int32_t Value2, IUnknown** Result) {
    return SafeCallBoundary([&] { *Result = DoReservedCreateB(Value1, Value2).Detach(); }, Result);
}

HRESULT TServerModule::RemoveView(IServerView* View) {
    return SafeCallBoundary([&] { DoRemoveView(View); });
}

HRESULT TServerModule::AddView(IServerView* View) {
    return SafeCallBoundary([&] { DoAddView(View); });
}

HRESULT TServerModule::CreateOptionsPage(BSTR Name, IOptionsPage** Page) {
    // The name is looked up as UTF-8, the form in which RegisterOptionsPage takes its names.
    return SafeCallBoundary([&] { *Page = DoCreateOptionsPage(WideString::FromBSTR(Name)).Detach(); }, Page);
}

HRESULT TServerModule::OptionsPagesReservedA() {
    return SafeCallBoundary([&] { DoOptionsPagesReservedA(); });
}

HRESULT TServerModule::OptionsPagesReservedB() {
    return SafeCallBoundary([&] { DoOptionsPagesReservedB(); });
}
