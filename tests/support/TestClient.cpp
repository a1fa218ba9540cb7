/*
 * Answers the module's calls on a fake host from fields the test fills in, and logs those calls
 * for the test to check. In TTestClient a call passes through Enter, which logs the name and looks
 * up a failure set for it; only then is the stored answer given. TTestCallbackService splits these
 * two steps so that its log can carry arguments. Out values are cleared before a failure can
 * return, and interfaces and strings go out as the caller's own. The workspace is reached another
 * way, through an exported function that reads one process-wide pointer.
 */
#include "tests/support/TestClient.h"

#include "platform/com/WideString.h"
#include "platform/win/Modules.h"

#include <cstring>

namespace velmora::test {

HRESULT TTestView::CommandCompleted() {
    ++CommandsCompleted;
    return S_OK;
}

// The caller owns the BSTR it gets and must free it; on failure it gets null.
HRESULT TTestDocument::GetFileName(BSTR* Name) {
    *Name = nullptr;
    if (FAILED(FileNameResult)) return FileNameResult;
    *Name = WideString(FileName).Detach();
    return S_OK;
}

// The attempt is counted even when DestroyResult is a failure, so a test can tell a refused step
// from one that was not tried.
HRESULT TTestDocument::PrepareToDestroy() {
    ++Destroyed;
    return DestroyResult;
}

std::vector<int32_t> TTestClient::StatusCodes() const {
    std::vector<int32_t> codes;
    for (const auto& status : Statuses) codes.push_back(status.first);
    return codes;
}

// The name goes into Calls before the lookup, so a call that is made to fail is still seen. The
// key in Failing must match the method's name exactly. Callers test the result with FAILED, so a
// success code such as S_FALSE set there changes nothing: the method goes on and returns S_OK.
HRESULT TTestClient::Enter(const char* method) {
    Calls.emplace_back(method);
    auto it = Failing.find(method);
    return it == Failing.end() ? S_OK : it->second;
}

// A refused view appears in Calls but not in PanelViews.
HRESULT TTestClient::RegisterPanelView(IServerView* View) {
    if (HRESULT r = Enter("RegisterPanelView"); FAILED(r)) return r;
    PanelViews.emplace_back(View);
    return S_OK;
}

HRESULT TTestClient::GetCallbackService(ICallbackService** Service) {
    *Service = nullptr;
    if (HRESULT r = Enter("GetCallbackService"); FAILED(r)) return r;
    *Service = ComPtr<ICallbackService>(CallbackService.Get()).Detach();
    // CallbackService keeps its own reference, so the test can read the registrations after the
    // module has released the service.
    return S_OK;
}

// Only looks the failure up. The callers log first, with their arguments, which is why this does
// not record as Enter does.
HRESULT TTestCallbackService::FailureOf(const char* method) const {
    auto it = Failing.find(method);
    return it == Failing.end() ? S_OK : it->second;
}

// A registration whose state is itself -1 looks the same as none or several.
int32_t TTestCallbackService::OnlyState() const {
    return Registrations.size() == 1 ? Registrations.begin()->second.State : -1;
}

// Cookies count up from 1 and are not reused, so 0 can mean "no registration". After registering,
// unregistering and registering again the second cookie is 2, and a stale 1 matches nothing. A
// refused registration leaves the cookie at 0 and uses up no number.
HRESULT TTestCallbackService::RegisterCallback(IServerPanelCallback* Callback, int32_t Interval, int32_t State,
                                               DWORD* Cookie) {
    *Cookie = 0;
    Calls.push_back("register " + std::to_string(Interval) + " " + std::to_string(State));
    if (HRESULT r = FailureOf("RegisterCallback"); FAILED(r)) return r;
    *Cookie = ++LastCookie;
    Registrations[*Cookie] = TRegistration{Callback, Interval, State};
    return S_OK;
}

HRESULT TTestCallbackService::UnregisterCallback(DWORD Cookie) {
    Calls.push_back("unregister " + std::to_string(Cookie));
    if (HRESULT r = FailureOf("UnregisterCallback"); FAILED(r)) return r;
    // erase gives the number of entries removed, so an unknown cookie, or one unregistered twice,
    // answers E_INVALIDARG.
    return Registrations.erase(Cookie) ? S_OK : E_INVALIDARG;
}

// Neither logged nor subject to Failing, so a module that polls its state does not fill Calls.
HRESULT TTestCallbackService::GetCallbackState(DWORD Cookie, int32_t* Running) {
    auto it = Registrations.find(Cookie);
    *Running = it == Registrations.end() ? 0 : it->second.State;
    return it == Registrations.end() ? E_INVALIDARG : S_OK;
}

HRESULT TTestCallbackService::SetCallbackState(DWORD Cookie, int32_t State) {
    Calls.push_back("state " + std::to_string(Cookie) + " " + std::to_string(State));
    // The set failure comes before the cookie check and leaves the stored state as it was.
    if (HRESULT r = FailureOf("SetCallbackState"); FAILED(r)) return r;
    auto it = Registrations.find(Cookie);
    if (it == Registrations.end()) return E_INVALIDARG;
    it->second.State = State;
    return S_OK;
}

// Does not look in Failing: an entry there for one of these methods has no effect.
HRESULT TTestClient::Unused(const char* method) {
    Calls.emplace_back(method);
    return E_NOTIMPL;
}

HRESULT TTestClient::RunProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown*) {
    if (HRESULT r = Enter("RunProcess"); FAILED(r)) return r;
    // Null strings are stored as empty ones, because a std::string cannot be built from null.
    Processes.push_back({Process ? Process : "", Parameters ? Parameters : "", Size, false});
    return S_OK;
}

HRESULT TTestClient::RunProcessWithResults(const char* Process, char* Buffer, int32_t Capacity, IUnknown*) {
    if (HRESULT r = Enter("RunProcessWithResults"); FAILED(r)) return r;
    // Buffer is both input and output: the parameters have to be copied out here, before the
    // results overwrite them. strnlen stops at Capacity if there is no terminating zero.
    Processes.push_back({Process ? Process : "", Buffer ? std::string(Buffer, strnlen(Buffer, size_t(Capacity))) : "",
                         Capacity, true});
    // The results are written only if they fit with their terminating zero: "a=1" needs a Capacity
    // of 4. With 3 the buffer keeps the parameters and the call still answers S_OK.
    if (Buffer && ProcessResults.size() + 1 <= size_t(Capacity))
        std::memcpy(Buffer, ProcessResults.c_str(), ProcessResults.size() + 1);
    return S_OK;
}

HRESULT TTestClient::SendStatus(int32_t Code, BSTR Text) {
    if (HRESULT r = Enter("SendStatus"); FAILED(r)) return r;
    Statuses.emplace_back(Code, WideString::FromBSTR(Text).ToUtf8());
    return S_OK;
}

HRESULT TTestClient::GetApplicationHandle(HWND* Handle) {
    *Handle = nullptr;
    if (HRESULT r = Enter("GetApplicationHandle"); FAILED(r)) return r;
    *Handle = ApplicationHandle;
    return S_OK;
}

// With no CurrentView set the answer is null with S_OK, which is how a host without an open view
// looks to the module.
HRESULT TTestClient::GetCurrentView(IServerDocumentView** View) {
    *View = nullptr;
    if (HRESULT r = Enter("GetCurrentView"); FAILED(r)) return r;
    *View = ComPtr<IServerDocumentView>(CurrentView.Get()).Detach();
    return S_OK;
}

// The service is this same object, so a reference to it keeps the whole client alive. The cast
// picks which of the object's interfaces is handed out.
HRESULT TTestClient::GetUserInterfaceService(IUserInterfaceService** Service) {
    *Service = nullptr;
    if (HRESULT r = Enter("GetUserInterfaceService"); FAILED(r)) return r;
    *Service = ComPtr<IUserInterfaceService>(static_cast<IUserInterfaceService*>(this)).Detach();
    return S_OK;
}

HRESULT TTestClient::GetIsShuttingDown(bool* Flag) {
    *Flag = false;
    if (HRESULT r = Enter("GetIsShuttingDown"); FAILED(r)) return r;
    *Flag = ShuttingDown;
    return S_OK;
}

HRESULT TTestClient::GetNotificationsSuppressed(int32_t* Value) {
    *Value = 0;
    if (HRESULT r = Enter("GetNotificationsSuppressed"); FAILED(r)) return r;
    *Value = NotificationsSuppressed;
    return S_OK;
}

HRESULT TTestClient::ShortcutHandled() {
    if (HRESULT r = Enter("ShortcutHandled"); FAILED(r)) return r;
    ++ShortcutsHandled;
    return S_OK;
}

// Only logs the keys and answers; ShortcutsHandled belongs to ShortcutHandled and does not change
// here.
HRESULT TTestClient::HandleShortcut(int32_t Key, int32_t Alt, int32_t Shift, int32_t Ctrl, int32_t* Handled) {
    *Handled = 0;
    if (HRESULT r = Enter("HandleShortcut"); FAILED(r)) return r;
    Shortcuts.push_back({Key, Alt, Shift, Ctrl});
    *Handled = ShortcutAnswer;
    return S_OK;
}

HRESULT TTestClient::GetServerModuleCount(int32_t* Count) {
    *Count = 0;
    if (HRESULT r = Enter("GetServerModuleCount"); FAILED(r)) return r;
    *Count = int32_t(ServerModules.size());
    return S_OK;
}

HRESULT TTestClient::GetServerModule(int32_t Index, IServerModule** Module) {
    *Module = nullptr;
    if (HRESULT r = Enter("GetServerModule"); FAILED(r)) return r;
    // Checked after Enter, so a call with a bad index is logged as well. The negative test has to
    // precede the cast to size_t.
    if (Index < 0 || size_t(Index) >= ServerModules.size()) return E_INVALIDARG;
    *Module = ComPtr<IServerModule>(ServerModules[size_t(Index)]).Detach();
    return S_OK;
}

HRESULT TTestClient::GetDocumentByPath(BSTR Path, IUnknown** Object) {
    *Object = nullptr;
    if (HRESULT r = Enter("GetDocumentByPath"); FAILED(r)) return r;
    // The path is compared as exact UTF-8 text, case included. An unknown path gives null with
    // S_OK, not an error.
    auto found = DocumentsByPath.find(WideString::FromBSTR(Path).ToUtf8());
    if (found != DocumentsByPath.end()) *Object = ComPtr<IUnknown>(found->second).Detach();
    return S_OK;
}

HRESULT TTestClient::GetMainWindowHandle(HWND* Handle) {
    *Handle = nullptr;
    if (HRESULT r = Enter("GetMainWindowHandle"); FAILED(r)) return r;
    *Handle = MainWindowHandle;
    return S_OK;
}

HRESULT TTestClient::ShowDocument(IServerDocument* Document) {
    if (HRESULT r = Enter("ShowDocument"); FAILED(r)) return r;
    // Kept as a bare pointer without a reference: good for comparing identity, not for calls after
    // the document is gone.
    ShownDocuments.push_back(Document);
    return S_OK;
}

HRESULT TTestClient::GetHelpFileForTopic(BSTR Topic, BSTR* HelpFile) {
    *HelpFile = nullptr;
    if (HRESULT r = Enter("GetHelpFileForTopic"); FAILED(r)) return r;
    auto found = HelpFiles.find(WideString::FromBSTR(Topic).ToUtf8());
    // A topic without an entry leaves the name null and still succeeds.
    if (found != HelpFiles.end()) *HelpFile = WideString(found->second).Detach();
    return S_OK;
}

// The seven fields are independent: with UseIt false the name, size and the rest are still filled
// in from DefaultFont.
HRESULT TTestClient::GetDefaultFont(int32_t, bool* UseIt, BSTR* Name, int32_t* Size, int32_t* Style, COLORREF* Colour,
                                    int32_t* Charset) {
    *UseIt = false;
    *Name = nullptr;
    *Size = *Style = *Charset = 0;
    *Colour = 0;
    if (HRESULT r = Enter("GetDefaultFont"); FAILED(r)) return r;
    *UseIt = DefaultFont.UseIt;
    *Name = WideString(DefaultFont.Name).Detach();
    *Size = DefaultFont.Size;
    *Style = DefaultFont.Style;
    *Colour = DefaultFont.Colour;
    *Charset = DefaultFont.Charset;
    return S_OK;
}

HRESULT TTestClient::GetAddressParser(IAddressParser** Parser) {
    *Parser = nullptr;
    if (HRESULT r = Enter("GetAddressParser"); FAILED(r)) return r;
    *Parser = ComPtr<IAddressParser>(AddressParser).Detach();
    return S_OK;
}

HRESULT TTestClient::GetDocumentKindImageName(BSTR Kind, bool Flag, BSTR* Name) {
    *Name = nullptr;
    if (HRESULT r = Enter("GetDocumentKindImageName"); FAILED(r)) return r;
    // The flag is part of the key, so an entry for "PCB|1" does not answer a question about "PCB"
    // with the flag off.
    auto found = DocumentKindImages.find(WideString::FromBSTR(Kind).ToUtf8() + (Flag ? "|1" : "|0"));
    if (found != DocumentKindImages.end()) *Name = WideString(found->second).Detach();
    return S_OK;
}

// Reads each answer's reference count through the value Release returns. An answer held by
// FAnswers and the module has a count of 2: AddRef makes it 3, Release gives 2, and it is counted.
// Once the module lets go Release gives 1, and it is not.
int TTestWorkspace::AnswersHeld() const {
    int held = 0;
    for (const auto& answer : FAnswers) {
        answer->AddRef();
        if (answer->Release() > 1) ++held;
    }
    return held;
}

HRESULT TTestWorkspace::DocumentChanged(BSTR FileName, IUnknown** Result) {
    *Result = nullptr;
    DocumentsChanged.push_back(WideString::FromBSTR(FileName).ToUtf8());
    // The file name is logged by now, but no answer is made, so AnswersHeld is unaffected.
    if (FAILED(DocumentChangedResult)) return DocumentChangedResult;
    ComPtr<TTestView> answer = MakeInterfaced<TTestView>();
    // This reference keeps the answer alive for AnswersHeld. The local one ends with the method,
    // leaving this one and the caller's.
    FAnswers.emplace_back(static_cast<IServerDocumentView*>(answer.Get()));
    *Result = ComPtr<IUnknown>(static_cast<IServerDocumentView*>(answer.Get())).Detach();
    return S_OK;
}

HRESULT TTestWorkspace::ChooseFile(BSTR Caption, BSTR* FileName, int32_t Flag1, int32_t Flag2, int32_t Flag3,
                                   int32_t* Chosen) {
    if (!FileName || !Chosen) return E_POINTER;
    // Has to run before the name is replaced below, as it logs the name the module proposed.
    FileChoosers.push_back(WideString::FromBSTR(Caption).ToUtf8() + "|" + WideString::FromBSTR(*FileName).ToUtf8() + "|" +
                           std::to_string(Flag1) + "|" + std::to_string(Flag2) + "|" + std::to_string(Flag3));
    *Chosen = FileChoice ? 1 : 0;
    // On a cancel the caller's FileName stays as it was, Chosen is 0 and the call succeeds.
    if (FileChoice) {
        // Takes over the incoming string in a temporary that frees it at once; without this the
        // old BSTR would leak when the pointer is overwritten.
        WideString::Adopt(*FileName);
        *FileName = WideString(*FileChoice).Detach();
    }
    return S_OK;
}

// An unknown handler gives a null address with S_OK.
HRESULT TTestWorkspace::GetHandlerAddress(BSTR Name, BSTR* Address) {
    *Address = nullptr;
    auto found = HandlerAddresses.find(WideString::FromBSTR(Name).ToUtf8());
    if (found != HandlerAddresses.end()) *Address = WideString(found->second).Detach();
    return S_OK;
}

namespace {
// Holds no reference: the test must keep the workspace alive while the export may be called, or
// register null afterwards.
TTestWorkspace* RegisteredWorkspace = nullptr;
// A plain function, since an exported address carries no object with it; the workspace comes from
// the pointer above.
HRESULT AnswerTestWorkspace(IHostWorkspace** Workspace) {
    *Workspace = ComPtr<IHostWorkspace>(RegisteredWorkspace).Detach();
    return S_OK;
}
}  // namespace

void RegisterTestWorkspaceModule(TTestWorkspace* Workspace) {
    // The export reads this pointer at each call, so a later registration changes the answer even
    // for a caller that has kept the export's address.
    RegisteredWorkspace = Workspace;
    // The static_cast makes the compiler check the signature before the reinterpret_cast drops the
    // type.
    velmora::win::RegisterInProcessModule(
        "Halvane.DLL",
        {{"GetWorkspace", reinterpret_cast<void*>(static_cast<TGetWorkspaceProc>(&AnswerTestWorkspace))}});
}

}  // namespace velmora::test
