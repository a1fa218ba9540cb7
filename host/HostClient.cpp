/*
 * Answers the calls a loaded module makes to its host. Methods that return a value through a
 * pointer follow one path: a null pointer is refused, the result is cleared, Enter logs the call
 * and applies the settings, and then the answer comes from the settings, from THostApplication or
 * from the host's lookups. Because clearing comes before Enter, a call the settings make fail
 * still leaves a defined result. Interfaces go out with a reference the caller has to release.
 */
#include "host/HostClient.h"

#include "host/HostApplication.h"
#include "host/HostDocuments.h"
#include "host/HostLibraryServers.h"
#include "host/HostLoadedDocuments.h"
#include "host/HostLog.h"
#include "host/HostNavigation.h"
#include "host/HostOptions.h"
#include "host/HostPortal.h"
#include "host/HostProcesses.h"
#include "host/HostServerDocuments.h"
#include "host/HostServices.h"
#include "host/HostSettings.h"
#include "host/HostSheets.h"
#include "host/HostSiblings.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

#include <cstring>

namespace {

std::string Text(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

// The parameters a caller handed in: zero-terminated, and never read past the size it gave.
std::string ParameterText(const char* text, int32_t size) {
    // A null pointer gives empty text. With a positive size strnlen stops at the zero or at the
    // size, whichever comes first: size 2 of abc gives ab, size 10 gives abc. With size 0 or less
    // the text is read up to its zero, so one must be there.
    if (!text) return {};
    if (size > 0) return std::string(text, strnlen(text, size_t(size)));
    return text;
}

struct TDocumentKind {
    const char* Extension;
    const char* Kind;
};

// Matched by extension in GetDocumentKindFromPath, which does not stop at the first hit, so an
// extension may stand here only once, whatever its case; a second match would overwrite a string
// already allocated.
const TDocumentKind DocumentKinds[] = {
    {".SchDoc", "SCH"},  {".SchLib", "SCHLIB"}, {".PcbDoc", "PCB"}, {".PcbLib", "PCBLIB"}, {".FpLib", "FPLIB"},
    {".IntLib", "INTLIB"}, {".PrjPcb", "PCBPROJECT"}, {".pdf", "PDF"}, {".txt", "TEXT"},
    {".SchSheet", "SCHSHEET"}, {".SymLib", "SYMLIB"},
};

}  // namespace

// The comparison is exact, as Enter's is, so getcurrentview is not a method name here. Reserved
// slots are absent because they do not pass through Enter and no setting reaches them.
bool IsHostClientMethod(const std::string& name) {
    // The names the client's methods enter with.
    static const char* const Names[] = {
        "AddNotificationHandler", "CloseDocument", "GetApplicationHandle", "GetCallbackService", "GetCurrentView",
        "GetDefaultFont", "GetDocumentByPath", "GetDocumentKindFromPath", "GetDocumentKindImageName",
        "GetHelpFileForTopic", "GetIsShuttingDown", "GetMainWindowHandle", "GetNotificationsSuppressed",
        "GetOptionsManager", "GetPortalAccountService", "GetServerModule", "GetServerModuleByName",
        "GetServerModuleCount", "GetUserInterfaceService", "OpenDocument", "RegisterPanelView",
        "RemoveNotificationHandler", "RunProcess", "RunProcessWithResults", "ShowDocument", "StartServer",
    };
    for (const char* n : Names) {
        if (name == n) return true;
    }
    return false;
}

// The three services are made once and held as long as the client lives, so their getters hand out
// the same object every time. FCurrentDocument stays empty until CurrentView needs it.
THostClient::THostClient()
    : FUserInterfaceService(MakeInterfaced<THostUserInterfaceService>()),
      FCallbackService(MakeInterfaced<THostCallbackService>()),
      FOptionsManager(MakeInterfaced<THostOptionsManager>()) {}

THostClient::~THostClient() = default;

// Runs before the work of a method. The shut-down comes before the failure check, so one call can
// both start the shut-down and fail.
HRESULT THostClient::Enter(const char* method) {
    HostLog().Write(std::string("client ") + method);
    THostSettings& settings = HostSettings();
    if (!settings.ShutDownDuring.empty() && settings.ShutDownDuring == method) {
        // Cleared so that it fires once. The flag is up before the method's own work: with
        // GetIsShuttingDown named in the setting, that very call already answers true.
        settings.ShutDownDuring.clear();
        settings.ShuttingDown = true;
        HostLog().Write("host shutting down");
    }
    if (auto failure = settings.FailureOf(method)) {
        HostLog().Write(std::string("client ") + method + " fails " + HexResult(*failure));
        return *failure;
    }
    return S_OK;
}

// Does not go through Enter, so settings can neither choose the failure of such a call nor start a
// shut-down in it.
HRESULT THostClient::NotImplemented(const char* method) {
    HostLog().Write(std::string("client ") + method + " (not implemented)");
    return E_NOTIMPL;
}

// The pointer is borrowed: a caller who passes it on adds a reference, as GetCurrentView does.
// Without CurrentView in the settings the answer is null; otherwise a document named there comes
// before the built-in sheet, which is made on first need and kept for later calls.
IServerDocumentView* THostClient::CurrentView() {
    if (!HostSettings().CurrentView) return nullptr;
    if (!HostSettings().CurrentViewDocument.empty())
        return HostServerDocumentView(HostSettings().CurrentViewDocument).Get();
    if (!FCurrentDocument) FCurrentDocument = MakeInterfaced<THostDocument>("Sheet1.SchDoc", "SCH");
    return FCurrentDocument->View();
}

// --- IProcessLauncher --------------------------------------------------------------------------

HRESULT THostClient::RunProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown*) {
    if (HRESULT r = Enter("RunProcess"); FAILED(r)) return r;
    return RunNamedHostProcess(Process ? Process : "", ParameterText(Parameters, Size), nullptr, 0);
}

HRESULT THostClient::RunProcessWithResults(const char* Process, char* Buffer, int32_t Capacity, IUnknown*) {
    if (HRESULT r = Enter("RunProcessWithResults"); FAILED(r)) return r;
    // Buffer is input and output at once: the parameters are copied into a string first, so
    // results written to Buffer cannot spoil them. Capacity bounds the reading and is passed on
    // for the writing.
    return RunNamedHostProcess(Process ? Process : "", ParameterText(Buffer, Capacity), Buffer, Capacity);
}

// --- IClient -----------------------------------------------------------------------------------

HRESULT THostClient::CloseDocument(IServerDocument* Document) {
    if (HRESULT r = Enter("CloseDocument"); FAILED(r)) return r;
    if (!Document) return E_INVALIDARG;
    // Taken before the close, which may release the document; the log lines below still need the
    // name.
    const std::string fileName = HostDocumentFileName(Document);
    if (!CloseHostDocument(Document)) {
        HostLog().Write("client CloseDocument " + Quoted(fileName) + " -> not loaded");
        return S_OK;
    }
    HostLog().Write("client CloseDocument " + Quoted(fileName) + " -> " + std::to_string(HostDocumentLoads(fileName)) +
                    " loads left");
    return S_OK;
}

HRESULT THostClient::GetApplicationHandle(HWND* Handle) {
    if (!Handle) return E_POINTER;
    *Handle = nullptr;
    if (HRESULT r = Enter("GetApplicationHandle"); FAILED(r)) return r;
    *Handle = HostApplication().ApplicationWindow();
    return S_OK;
}

// Counts the entries GetServerModule can index: the module with two loaded servers gives 3, for
// indexes 0 to 2. While ServerFactory is still running, the module is not yet held and not
// counted.
HRESULT THostClient::GetServerModuleCount(int32_t* Count) {
    if (!Count) return E_POINTER;
    *Count = 0;
    if (HRESULT r = Enter("GetServerModuleCount"); FAILED(r)) return r;
    *Count = (HostApplication().Module() ? 1 : 0) + HostLibraryServerCount();
    return S_OK;
}

// The ComPtr made from the borrowed view adds a reference, and Detach passes that one to the
// caller. Without a current view the result is null with S_OK, so callers test the pointer too.
HRESULT THostClient::GetCurrentView(IServerDocumentView** View) {
    if (!View) return E_POINTER;
    *View = nullptr;
    if (HRESULT r = Enter("GetCurrentView"); FAILED(r)) return r;
    *View = ComPtr<IServerDocumentView>(CurrentView()).Detach();
    return S_OK;
}

// The host's task handler is the one object behind an address it knows.
HRESULT THostClient::GetDocumentByPath(BSTR Path, IUnknown** Object) {
    if (!Object) return E_POINTER;
    *Object = nullptr;
    if (HRESULT r = Enter("GetDocumentByPath"); FAILED(r)) return r;
    *Object = HostObjectByPath(WideString::FromBSTR(Path).ToUtf8()).Detach();
    return S_OK;
}

HRESULT THostClient::GetMainWindowHandle(HWND* Handle) {
    if (!Handle) return E_POINTER;
    *Handle = nullptr;
    if (HRESULT r = Enter("GetMainWindowHandle"); FAILED(r)) return r;
    *Handle = HostApplication().MainWindow();
    return S_OK;
}

HRESULT THostClient::GetUserInterfaceService(IUserInterfaceService** Service) {
    if (!Service) return E_POINTER;
    *Service = nullptr;
    if (HRESULT r = Enter("GetUserInterfaceService"); FAILED(r)) return r;
    *Service = ComPtr<IUserInterfaceService>(FUserInterfaceService.Get()).Detach();
    return S_OK;
}

HRESULT THostClient::GetServerModule(int32_t Index, IServerModule** Module) {
    if (!Module) return E_POINTER;
    *Module = nullptr;
    if (HRESULT r = Enter("GetServerModule"); FAILED(r)) return r;
    // The module first, then the host's own servers that are loaded.
    if (HostApplication().Module()) {
        // With the module held, index 0 is the module and the rest shift by one: index 2 asks for
        // server 1. Without it, index 0 is already the first server.
        if (Index == 0) {
            *Module = ComPtr<IServerModule>(HostApplication().Module()).Detach();
            return S_OK;
        }
        --Index;
    }
    // A negative index does not reach the server lookup; it is answered E_INVALIDARG, as is an
    // index for which the lookup finds nothing.
    ComPtr<IServerModule> server = Index >= 0 ? HostLibraryServerAt(Index) : nullptr;
    if (!server) return E_INVALIDARG;
    *Module = server.Detach();
    return S_OK;
}

// The name the module reported is tried first, without regard to case, then the host's servers.
// The result of that lookup goes out with S_OK even when it is null, unlike GetServerModule, which
// answers E_INVALIDARG.
HRESULT THostClient::GetServerModuleByName(BSTR Name, IServerModule** Module) {
    if (!Module) return E_POINTER;
    *Module = nullptr;
    if (HRESULT r = Enter("GetServerModuleByName"); FAILED(r)) return r;
    if (HostApplication().Module() && SameText(Text(Name), HostApplication().ModuleName()))
        *Module = ComPtr<IServerModule>(HostApplication().Module()).Detach();
    else
        *Module = HostLibraryServer(Text(Name)).Detach();
    return S_OK;
}

HRESULT THostClient::GetIsShuttingDown(bool* Flag) {
    if (!Flag) return E_POINTER;
    *Flag = false;
    if (HRESULT r = Enter("GetIsShuttingDown"); FAILED(r)) return r;
    *Flag = HostSettings().ShuttingDown;
    return S_OK;
}

// Loads the document without showing it; a file that does not exist, or one of no kind the host
// knows (an empty Kind), gives none.
HRESULT THostClient::OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) {
    if (!Document) return E_POINTER;
    *Document = nullptr;
    if (HRESULT r = Enter("OpenDocument"); FAILED(r)) return r;
    const std::string path = Text(Path);
    HostLog().Write("client OpenDocument " + Quoted(Text(Kind)) + " " + Quoted(path));
    // The schematic editor opens sheets only.
    if (SameText(Text(Kind), "SCH") && FileExists(path) && !IsHostSheetFile(path)) {
        // Reached for kind SCH when the file exists but is no sheet: the document stays null with
        // S_OK. A missing file does not come here; it goes on to LoadHostDocument like the other
        // kinds.
        HostLog().Write("client OpenDocument " + Quoted(path) + " -> not a sheet");
        return S_OK;
    }
    *Document = LoadHostDocument(path, Text(Kind)).Detach();
    return S_OK;
}

// Result stays null on every path, even after success: starting only marks the server as loaded,
// and callers reach loaded servers through GetServerModule. A name that is none of the host's
// servers is logged and answered S_OK, with nothing loaded.
HRESULT THostClient::StartServer(BSTR Name, IUnknown** Result) {
    if (!Result) return E_POINTER;
    *Result = nullptr;
    if (HRESULT r = Enter("StartServer"); FAILED(r)) return r;
    HostLog().Write("client StartServer " + Quoted(Text(Name)));
    // The PCB editor's module comes with its server.
    if (IsHostLibraryServerName(Text(Name))) {
        SetSiblingLoaded(Text(Name), true);
        if (SameText(Text(Name), "PCB")) SetSiblingLoaded("Ostrel.dll", true);
    }
    return S_OK;
}

HRESULT THostClient::GetDocumentKindFromPath(BSTR Path, BSTR* Kind) {
    if (!Kind) return E_POINTER;
    *Kind = nullptr;
    if (HRESULT r = Enter("GetDocumentKindFromPath"); FAILED(r)) return r;
    // The extension alone decides, whatever the file holds and whether or not it exists:
    // boards/Main.pcbdoc gives .pcbdoc, which matches .PcbDoc without regard to case and answers
    // PCB. An extension not in the table leaves Kind null with S_OK.
    const std::string extension = ExtractFileExt(Text(Path));
    for (const auto& entry : DocumentKinds)
        if (SameText(entry.Extension, extension)) *Kind = WideString(entry.Kind).Detach();
    return S_OK;
}

HRESULT THostClient::RegisterPanelView(IServerView* View) {
    if (HRESULT r = Enter("RegisterPanelView"); FAILED(r)) return r;
    if (!View) return E_INVALIDARG;
    HostApplication().RegisterPanelView(View);
    return S_OK;
}

HRESULT THostClient::ShowDocument(IServerDocument* Document) {
    if (HRESULT r = Enter("ShowDocument"); FAILED(r)) return r;
    if (!Document) return E_INVALIDARG;
    HostLog().Write("host shows document " + Quoted(HostDocumentFileName(Document)));
    NoteHostDocumentShown(HostDocumentFileName(Document));
    return S_OK;
}

// The value is only reported: THostApplication::SendNotification delivers without looking at it.
HRESULT THostClient::GetNotificationsSuppressed(int32_t* Value) {
    if (!Value) return E_POINTER;
    *Value = 0;
    if (HRESULT r = Enter("GetNotificationsSuppressed"); FAILED(r)) return r;
    *Value = HostSettings().NotificationsSuppressed;
    return S_OK;
}

// The help files a script named for topics ("help-file").
HRESULT THostClient::GetHelpFileForTopic(BSTR Topic, BSTR* HelpFile) {
    if (!HelpFile) return E_POINTER;
    *HelpFile = nullptr;
    if (HRESULT r = Enter("GetHelpFileForTopic"); FAILED(r)) return r;
    const auto& files = HostSettings().HelpFiles;
    if (auto found = files.find(WideString::FromBSTR(Topic).ToUtf8()); found != files.end())
        *HelpFile = WideString(found->second).Detach();
    return S_OK;
}

HRESULT THostClient::GetDefaultFont(int32_t, bool* UseIt, BSTR* Name, int32_t* Size, int32_t* Style,
                                    COLORREF* Colour, int32_t* Charset) {
    // One missing pointer refuses the whole call before anything is written, so a caller has to
    // pass all six even if it wants only the name.
    if (!UseIt || !Name || !Size || !Style || !Colour || !Charset) return E_POINTER;
    *UseIt = false;
    *Name = nullptr;
    *Size = *Style = *Charset = 0;
    *Colour = 0;
    // Style and Colour are not set after this point, so they answer 0 on success too; name and
    // size are given even when UseIt is false.
    if (HRESULT r = Enter("GetDefaultFont"); FAILED(r)) return r;
    *UseIt = HostSettings().DefaultFontUsed;
    *Name = WideString(HostSettings().DefaultFontName).Detach();
    *Size = HostSettings().DefaultFontSize;
    *Charset = 1;  // the default character set
    return S_OK;
}

// HostAddressParser returns a counted pointer of its own, so Detach is enough here. The services
// held as members need a new ComPtr first to add a reference, or the client would give away its
// own.
HRESULT THostClient::GetAddressParser(IAddressParser** Parser) {
    if (!Parser) return E_POINTER;
    *Parser = nullptr;
    if (HRESULT r = Enter("GetAddressParser"); FAILED(r)) return r;
    *Parser = HostAddressParser().Detach();
    return S_OK;
}

HRESULT THostClient::AddNotificationHandler(IUnknown* Handler) {
    if (HRESULT r = Enter("AddNotificationHandler"); FAILED(r)) return r;
    if (!Handler) return E_INVALIDARG;
    HostApplication().AddNotificationHandler(Handler);
    return S_OK;
}

// Null is not refused here, since it matches no entry; removing an unknown handler answers S_OK as
// well.
HRESULT THostClient::RemoveNotificationHandler(IUnknown* Handler) {
    if (HRESULT r = Enter("RemoveNotificationHandler"); FAILED(r)) return r;
    HostApplication().RemoveNotificationHandler(Handler);
    return S_OK;
}

// THostApplication clears this service before dlclose, because the callbacks registered with it
// may be code of the library.
HRESULT THostClient::GetCallbackService(ICallbackService** Service) {
    if (!Service) return E_POINTER;
    *Service = nullptr;
    if (HRESULT r = Enter("GetCallbackService"); FAILED(r)) return r;
    *Service = ComPtr<ICallbackService>(FCallbackService.Get()).Detach();
    return S_OK;
}

HRESULT THostClient::GetOptionsManager(IOptionsManager** Manager) {
    if (!Manager) return E_POINTER;
    *Manager = nullptr;
    if (HRESULT r = Enter("GetOptionsManager"); FAILED(r)) return r;
    *Manager = ComPtr<IOptionsManager>(FOptionsManager.Get()).Detach();
    return S_OK;
}

// The picture of a document kind (or of a file name's kind), from the host's own table.
HRESULT THostClient::GetDocumentKindImageName(BSTR Kind, bool, BSTR* Name) {
    // The flag argument is unnamed and has no effect: a kind and a file name take the same lookup
    // either way.
    if (!Name) return E_POINTER;
    *Name = nullptr;
    if (HRESULT r = Enter("GetDocumentKindImageName"); FAILED(r)) return r;
    *Name = WideString(HostDocumentKindImageName(WideString::FromBSTR(Kind).ToUtf8())).Detach();
    return S_OK;
}

HRESULT THostClient::GetPortalAccountService(IPortalAccountService** Service) {
    if (!Service) return E_POINTER;
    *Service = nullptr;
    if (HRESULT r = Enter("GetPortalAccountService"); FAILED(r)) return r;
    *Service = HostPortalAccountService().Detach();
    return S_OK;
}

// The number in each name is the slot's place in IClient, counted from 0 with the three IUnknown
// methods first: CloseDocument is 5, between 04 and 06. Callers depend on these places, so a slot
// that gets a real body keeps its position in the interface, and it has to call Enter before
// settings can act on it.
HRESULT THostClient::ClientReserved03() { return NotImplemented("ClientReserved03"); }
HRESULT THostClient::ClientReserved04() { return NotImplemented("ClientReserved04"); }
HRESULT THostClient::ClientReserved06() { return NotImplemented("ClientReserved06"); }
HRESULT THostClient::ClientReserved07() { return NotImplemented("ClientReserved07"); }
HRESULT THostClient::ClientReserved08() { return NotImplemented("ClientReserved08"); }
HRESULT THostClient::ClientReserved10() { return NotImplemented("ClientReserved10"); }
HRESULT THostClient::ClientReserved12() { return NotImplemented("ClientReserved12"); }
HRESULT THostClient::ClientReserved16() { return NotImplemented("ClientReserved16"); }
HRESULT THostClient::ClientReserved20() { return NotImplemented("ClientReserved20"); }
HRESULT THostClient::ClientReserved21() { return NotImplemented("ClientReserved21"); }
HRESULT THostClient::ClientReserved22() { return NotImplemented("ClientReserved22"); }
HRESULT THostClient::ClientReserved23() { return NotImplemented("ClientReserved23"); }
HRESULT THostClient::ClientReserved24() { return NotImplemented("ClientReserved24"); }
HRESULT THostClient::ClientReserved25() { return NotImplemented("ClientReserved25"); }
HRESULT THostClient::ClientReserved26() { return NotImplemented("ClientReserved26"); }
HRESULT THostClient::ClientReserved28() { return NotImplemented("ClientReserved28"); }
HRESULT THostClient::ClientReserved31() { return NotImplemented("ClientReserved31"); }
HRESULT THostClient::ClientReserved33() { return NotImplemented("ClientReserved33"); }
HRESULT THostClient::ClientReserved34() { return NotImplemented("ClientReserved34"); }
HRESULT THostClient::ClientReserved35() { return NotImplemented("ClientReserved35"); }
HRESULT THostClient::ClientReserved37() { return NotImplemented("ClientReserved37"); }
HRESULT THostClient::ClientReserved39() { return NotImplemented("ClientReserved39"); }
HRESULT THostClient::ClientReserved40() { return NotImplemented("ClientReserved40"); }
HRESULT THostClient::ClientReserved41() { return NotImplemented("ClientReserved41"); }
HRESULT THostClient::ClientReserved42() { return NotImplemented("ClientReserved42"); }
HRESULT THostClient::ClientReserved43() { return NotImplemented("ClientReserved43"); }
HRESULT THostClient::ClientReserved44() { return NotImplemented("ClientReserved44"); }
HRESULT THostClient::ClientReserved45() { return NotImplemented("ClientReserved45"); }
// Between 45 and 52 lie six implemented slots, from GetNotificationsSuppressed at 46 to
// RemoveNotificationHandler at 51.
HRESULT THostClient::ClientReserved52() { return NotImplemented("ClientReserved52"); }
HRESULT THostClient::ClientReserved53() { return NotImplemented("ClientReserved53"); }
HRESULT THostClient::ClientReserved55() { return NotImplemented("ClientReserved55"); }
HRESULT THostClient::ClientReserved57() { return NotImplemented("ClientReserved57"); }
HRESULT THostClient::ClientReserved58() { return NotImplemented("ClientReserved58"); }
HRESULT THostClient::ClientReserved60() { return NotImplemented("ClientReserved60"); }
HRESULT THostClient::ClientReserved61() { return NotImplemented("ClientReserved61"); }
HRESULT THostClient::ClientReserved62() { return NotImplemented("ClientReserved62"); }
HRESULT THostClient::ClientReserved63() { return NotImplemented("ClientReserved63"); }
HRESULT THostClient::ClientReserved64() { return NotImplemented("ClientReserved64"); }
HRESULT THostClient::ClientReserved65() { return NotImplemented("ClientReserved65"); }
HRESULT THostClient::ClientReserved67() { return NotImplemented("ClientReserved67"); }
HRESULT THostClient::ClientReserved68() { return NotImplemented("ClientReserved68"); }
HRESULT THostClient::ClientReserved69() { return NotImplemented("ClientReserved69"); }
HRESULT THostClient::ClientReserved70() { return NotImplemented("ClientReserved70"); }
HRESULT THostClient::ClientReserved71() { return NotImplemented("ClientReserved71"); }
HRESULT THostClient::ClientReserved72() { return NotImplemented("ClientReserved72"); }
HRESULT THostClient::ClientReserved73() { return NotImplemented("ClientReserved73"); }
HRESULT THostClient::ClientReserved74() { return NotImplemented("ClientReserved74"); }
HRESULT THostClient::ClientReserved75() { return NotImplemented("ClientReserved75"); }
