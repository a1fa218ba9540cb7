/*
 * Answers calls to a workspace manager from inside the host process. Registration publishes
 * GetWorkspace as an export of an in-process module; its caller receives a counted reference to
 * the one shared workspace object and asks that for projects, folders, file choices and handler
 * addresses. Projects come from the host's own list, file choices from a queue that must be filled
 * before the call that uses them. Objects and strings handed out belong to the caller, who
 * releases or frees them. A null out pointer is refused with E_POINTER before anything else
 * happens.
 */
#include "host/HostWorkspace.h"

#include "host/HostDialogs.h"
#include "host/HostLog.h"
#include "host/HostNavigation.h"
#include "host/HostProjects.h"
#include "host/HostSettings.h"
#include "platform/com/WideString.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Modules.h"

#include <deque>
#include <filesystem>

namespace {

// The common answer of the reserved methods: the log line names the one called, so a run shows
// which of them a caller really needs.
HRESULT NotImplemented(const char* method) {
    HostLog().Write(std::string("workspace ") + method + " (not implemented)");
    return E_NOTIMPL;
}

// What the workspace manager answers about a document; its release is logged, so a caller
// that keeps it shows.
class TWorkspaceDocumentEntry : public TImplements<TInterfacedObject, IUnknown> {
public:
    explicit TWorkspaceDocumentEntry(std::string FileName) : FFileName(std::move(FileName)) {}

protected:
    // Runs when the last reference goes, so an entry without this line in the log is still held by
    // someone.
    ~TWorkspaceDocumentEntry() override { HostLog().Write("workspace entry released " + Quoted(FFileName)); }

private:
    // Kept only to name the entry in the release line.
    std::string FFileName;
};

// Holds a copy of the path taken when it was made, so a later change of the settings does not
// reach a folder already handed out.
class TWorkspaceFolder : public TImplements<TInterfacedObject, IWorkspaceFolder> {
public:
    explicit TWorkspaceFolder(std::string Path) : FPath(std::move(Path)) {}
    // Each call makes a new string, which the caller frees.
    HRESULT GetFolderPath(BSTR* Path) override {
        if (!Path) return E_POINTER;
        *Path = WideString(FPath).Detach();
        return S_OK;
    }

private:
    std::string FPath;
};

// The temporary ComPtr holds a reference of its own and Detach passes it on, so the caller's
// Release is balanced and the shared object stays.
HRESULT GetWorkspace(IHostWorkspace** Workspace) {
    if (!Workspace) return E_POINTER;
    *Workspace = ComPtr<IHostWorkspace>(&HostWorkspace()).Detach();
    return S_OK;
}

// Null while nothing is registered; both functions below go by it, which makes a repeated call of
// either harmless.
HMODULE WorkspaceModule = nullptr;

// The queue is made at its first use. An entry without a value is a cancel the script asked for,
// which is not the same as an empty queue.
std::deque<std::optional<std::string>>& FileChoices() {
    static std::deque<std::optional<std::string>> choices;
    return choices;
}

}  // namespace

// The static pointer keeps one reference until the program ends, so callers that release theirs
// never destroy the object, and each call answers the same one.
THostWorkspace& HostWorkspace() {
    static ComPtr<THostWorkspace> workspace = MakeInterfaced<THostWorkspace>();
    return *workspace;
}

// The setting is read only here: turning it off later does not take back a module already
// registered.
void RegisterWorkspaceModule() {
    if (!HostSettings().WorkspaceModuleLoaded || WorkspaceModule) return;
    // The inner cast checks the function against the export's declared type before the type is
    // lost in void*, so a changed signature fails to compile instead of failing at the call.
    WorkspaceModule = velmora::win::RegisterInProcessModule(
        "Halvane.DLL", {{"GetWorkspace", reinterpret_cast<void*>(static_cast<TGetWorkspaceProc>(&GetWorkspace))}});
}

void UnregisterWorkspaceModule() {
    if (!WorkspaceModule) return;
    velmora::win::UnregisterInProcessModule(WorkspaceModule);
    // Cleared so that a later registration can take place again.
    WorkspaceModule = nullptr;
}

// Every call makes a new entry, also for a name announced before: two calls with one name give two
// entries and, once both are let go, two release lines.
HRESULT THostWorkspace::DocumentChanged(BSTR FileName, IUnknown** Result) {
    if (!Result) return E_POINTER;
    *Result = nullptr;
    const std::string fileName = WideString::FromBSTR(FileName).ToUtf8();
    HostLog().Write("workspace DocumentChanged " + Quoted(fileName));
    *Result = MakeInterfaced<TWorkspaceDocumentEntry>(fileName).Detach();
    return S_OK;
}

// Answers are used first in, first out, one for each chooser.
void QueueFileChoice(std::optional<std::string> Path) { FileChoices().push_back(std::move(Path)); }

// Drops the answers not used yet, so that they cannot reach a later chooser.
void ClearFileChoices() { FileChoices().clear(); }

// Takes one queued answer for each call. A cancel is still S_OK, with Chosen 0 and FileName as the
// caller passed it; only a chosen file sets Chosen to 1 and replaces the name.
HRESULT THostWorkspace::ChooseFile(BSTR Caption, BSTR* FileName, int32_t Flag1, int32_t Flag2, int32_t Flag3,
                                   int32_t* Chosen) {
    if (!FileName || !Chosen) return E_POINTER;
    *Chosen = 0;
    // Built before the answer is looked up, while FileName still holds the name passed in; each
    // way out below adds its own ending.
    std::string line = "workspace ChooseFile " + Quoted(WideString::FromBSTR(Caption).ToUtf8()) + " " +
                       Quoted(WideString::FromBSTR(*FileName).ToUtf8()) + " " + std::to_string(Flag1) + " " +
                       std::to_string(Flag2) + " " + std::to_string(Flag3) + " -> ";
    if (FileChoices().empty()) {
        // Nobody would ever answer it: cancelled, and the script fails as for a message dialog.
        CountUnansweredDialog();
        HostLog().Write(line + "cancel (unanswered)");
        return S_OK;
    }
    // Taken out of the queue before it is looked at, so a cancel uses up its place too. With
    // "a.txt" and then a cancel queued, the first call answers the file, the second cancels and a
    // third counts as unanswered.
    std::optional<std::string> choice = FileChoices().front();
    FileChoices().pop_front();
    if (!choice) {
        HostLog().Write(line + "cancel");
        return S_OK;
    }
    HostLog().Write(line + Quoted(*choice));
    // Takes over the caller's old string so that it is freed; without this the assignment below
    // would leak it.
    WideString::Adopt(*FileName);
    *FileName = WideString(*choice).Detach();
    *Chosen = 1;
    return S_OK;
}

// The host stand-in has no named handlers.
HRESULT THostWorkspace::GetHandlerAddress(BSTR Name, BSTR* Address) {
    if (!Address) return E_POINTER;
    *Address = nullptr;
    // The name is logged whether or not it is known, so the log shows what was asked for.
    const std::string name = WideString::FromBSTR(Name).ToUtf8();
    HostLog().Write("workspace GetHandlerAddress " + Quoted(name));
    // The one name with an answer, compared without regard to case. Any other name leaves Address
    // null and still returns S_OK, so a caller has to look at the string and not at the result
    // code.
    if (SameText(name, "PickATask")) *Address = WideString(TaskHandlerAddress).Detach();
    return S_OK;
}

// No focused project is not an error: the answer is then null with S_OK.
HRESULT THostWorkspace::GetFocusedProject(IWorkspaceProject** Project) {
    if (!Project) return E_POINTER;
    *Project = FocusedHostProject();
    // The list's pointer is borrowed, so the caller's reference is added here.
    if (*Project) (*Project)->AddRef();
    return S_OK;
}

// The count bounds the indexes GetProject takes, as long as the list does not change between the
// calls.
HRESULT THostWorkspace::GetProjectCount(int32_t* Count) {
    if (!Count) return E_POINTER;
    *Count = int32_t(HostProjects().size());
    return S_OK;
}

HRESULT THostWorkspace::GetProject(int32_t Index, IWorkspaceProject** Project) {
    if (!Project) return E_POINTER;
    *Project = nullptr;
    // With two projects 0 and 1 are taken, while -1 and 2 give E_INVALIDARG and leave Project
    // null.
    if (Index < 0 || size_t(Index) >= HostProjects().size()) return E_INVALIDARG;
    *Project = HostProjects()[size_t(Index)].Get();
    (*Project)->AddRef();
    return S_OK;
}

// Nothing is reloaded: the log line is the whole effect, and the caller is told it went well.
HRESULT THostWorkspace::RefreshHostWorkspace() {
    HostLog().Write("workspace RefreshHostWorkspace");
    return S_OK;
}

HRESULT THostWorkspace::WorkspaceReserved06() { return NotImplemented("WorkspaceReserved06"); }

// The settings are read at each call, so a folder set between two calls shows in the second.
HRESULT THostWorkspace::GetWorkspaceFolder(IWorkspaceFolder** Folder) {
    if (!Folder) return E_POINTER;
    std::string path = HostSettings().WorkspaceFolder;
    if (path.empty()) {
        std::error_code error;
        // The form with an error code does not throw, so a current folder that cannot be read
        // gives an empty path and no exception leaves the COM call.
        path = std::filesystem::current_path(error).string();
    }
    *Folder = MakeInterfaced<TWorkspaceFolder>(path).Detach();
    return S_OK;
}
// The reserved methods keep their places in the interface, since a COM caller finds a method by
// its position; each needs a body even when it has no answer.
HRESULT THostWorkspace::WorkspaceReserved07() { return NotImplemented("WorkspaceReserved07"); }
HRESULT THostWorkspace::WorkspaceReserved08() { return NotImplemented("WorkspaceReserved08"); }
HRESULT THostWorkspace::WorkspaceReserved09() { return NotImplemented("WorkspaceReserved09"); }
HRESULT THostWorkspace::WorkspaceReserved10() { return NotImplemented("WorkspaceReserved10"); }
HRESULT THostWorkspace::WorkspaceReserved11() { return NotImplemented("WorkspaceReserved11"); }
HRESULT THostWorkspace::WorkspaceReserved12() { return NotImplemented("WorkspaceReserved12"); }
HRESULT THostWorkspace::WorkspaceReserved13() { return NotImplemented("WorkspaceReserved13"); }
HRESULT THostWorkspace::WorkspaceReserved14() { return NotImplemented("WorkspaceReserved14"); }
HRESULT THostWorkspace::WorkspaceReserved15() { return NotImplemented("WorkspaceReserved15"); }
HRESULT THostWorkspace::WorkspaceReserved16() { return NotImplemented("WorkspaceReserved16"); }
HRESULT THostWorkspace::WorkspaceReserved17() { return NotImplemented("WorkspaceReserved17"); }
HRESULT THostWorkspace::WorkspaceReserved18() { return NotImplemented("WorkspaceReserved18"); }
HRESULT THostWorkspace::WorkspaceReserved19() { return NotImplemented("WorkspaceReserved19"); }
HRESULT THostWorkspace::WorkspaceReserved20() { return NotImplemented("WorkspaceReserved20"); }
HRESULT THostWorkspace::WorkspaceReserved21() { return NotImplemented("WorkspaceReserved21"); }
HRESULT THostWorkspace::WorkspaceReserved22() { return NotImplemented("WorkspaceReserved22"); }
HRESULT THostWorkspace::WorkspaceReserved23() { return NotImplemented("WorkspaceReserved23"); }
HRESULT THostWorkspace::WorkspaceReserved24() { return NotImplemented("WorkspaceReserved24"); }
HRESULT THostWorkspace::WorkspaceReserved25() { return NotImplemented("WorkspaceReserved25"); }
HRESULT THostWorkspace::WorkspaceReserved26() { return NotImplemented("WorkspaceReserved26"); }
HRESULT THostWorkspace::WorkspaceReserved27() { return NotImplemented("WorkspaceReserved27"); }
HRESULT THostWorkspace::WorkspaceReserved28() { return NotImplemented("WorkspaceReserved28"); }
HRESULT THostWorkspace::WorkspaceReserved29() { return NotImplemented("WorkspaceReserved29"); }
HRESULT THostWorkspace::WorkspaceReserved30() { return NotImplemented("WorkspaceReserved30"); }
HRESULT THostWorkspace::WorkspaceReserved31() { return NotImplemented("WorkspaceReserved31"); }
HRESULT THostWorkspace::WorkspaceReserved32() { return NotImplemented("WorkspaceReserved32"); }
HRESULT THostWorkspace::WorkspaceReserved33() { return NotImplemented("WorkspaceReserved33"); }
HRESULT THostWorkspace::WorkspaceReserved34() { return NotImplemented("WorkspaceReserved34"); }
HRESULT THostWorkspace::WorkspaceReserved35() { return NotImplemented("WorkspaceReserved35"); }
HRESULT THostWorkspace::WorkspaceReserved36() { return NotImplemented("WorkspaceReserved36"); }
HRESULT THostWorkspace::WorkspaceReserved37() { return NotImplemented("WorkspaceReserved37"); }
HRESULT THostWorkspace::WorkspaceReserved38() { return NotImplemented("WorkspaceReserved38"); }
HRESULT THostWorkspace::WorkspaceReserved39() { return NotImplemented("WorkspaceReserved39"); }
HRESULT THostWorkspace::WorkspaceReserved40() { return NotImplemented("WorkspaceReserved40"); }
HRESULT THostWorkspace::WorkspaceReserved41() { return NotImplemented("WorkspaceReserved41"); }
HRESULT THostWorkspace::WorkspaceReserved42() { return NotImplemented("WorkspaceReserved42"); }
HRESULT THostWorkspace::WorkspaceReserved43() { return NotImplemented("WorkspaceReserved43"); }
HRESULT THostWorkspace::WorkspaceReserved44() { return NotImplemented("WorkspaceReserved44"); }
HRESULT THostWorkspace::WorkspaceReserved45() { return NotImplemented("WorkspaceReserved45"); }
HRESULT THostWorkspace::WorkspaceReserved46() { return NotImplemented("WorkspaceReserved46"); }
HRESULT THostWorkspace::WorkspaceReserved47() { return NotImplemented("WorkspaceReserved47"); }
HRESULT THostWorkspace::WorkspaceReserved48() { return NotImplemented("WorkspaceReserved48"); }
// The numbers 49 and 50 are missing because DocumentChanged and ChooseFile stand in those places
// in the class.
HRESULT THostWorkspace::WorkspaceReserved51() { return NotImplemented("WorkspaceReserved51"); }
HRESULT THostWorkspace::WorkspaceReserved52() { return NotImplemented("WorkspaceReserved52"); }
HRESULT THostWorkspace::WorkspaceReserved53() { return NotImplemented("WorkspaceReserved53"); }
// GetHandlerAddress stands in the place of 54.
HRESULT THostWorkspace::WorkspaceReserved55() { return NotImplemented("WorkspaceReserved55"); }
HRESULT THostWorkspace::WorkspaceReserved56() { return NotImplemented("WorkspaceReserved56"); }
HRESULT THostWorkspace::WorkspaceReserved57() { return NotImplemented("WorkspaceReserved57"); }
HRESULT THostWorkspace::WorkspaceReserved58() { return NotImplemented("WorkspaceReserved58"); }
HRESULT THostWorkspace::WorkspaceReserved59() { return NotImplemented("WorkspaceReserved59"); }
HRESULT THostWorkspace::WorkspaceReserved60() { return NotImplemented("WorkspaceReserved60"); }
