/*
 * Declares a fake host as a set of COM-style objects whose public fields are both the controls and
 * the records of a test. A test sets answers and failure codes, hands the client to the module,
 * runs it and then reads the lists and counters. TTestClient is the centre: it creates the
 * callback service with itself and hands out the view, modules and documents the test gave it.
 * TTestWorkspace stands apart and reaches the module only after RegisterTestWorkspaceModule.
 * Records add up over the object's life and nothing here clears them, so a test with several steps
 * compares sizes or clears the lists itself.
 */
#pragma once
// A host client for tests of the module's units: it records what the module asks (status codes,
// processes, calls) and answers as the test sets it up. Its user-interface service is itself.
// Methods a test did not ask for answer E_NOTIMPL and are recorded as calls.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_WorkspaceProjects.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// A document view that counts the launcher's after-run calls.
class TTestView : public TImplements<TInterfacedObject, IServerDocumentView> {
public:
    // Goes up by one at each CommandCompleted, the one method of this view that succeeds.
    int CommandsCompleted = 0;

    // These refusals leave no trace, unlike those of TTestClient: a test cannot see from the view
    // that one was called.
    HRESULT ViewReserved03() override { return E_NOTIMPL; }
    HRESULT ViewReserved04() override { return E_NOTIMPL; }
    HRESULT ViewReserved05() override { return E_NOTIMPL; }
    HRESULT ViewReserved06() override { return E_NOTIMPL; }
    HRESULT ViewReserved07() override { return E_NOTIMPL; }
    HRESULT ViewReserved08() override { return E_NOTIMPL; }
    HRESULT ViewReserved09() override { return E_NOTIMPL; }
    HRESULT ViewReserved10() override { return E_NOTIMPL; }
    HRESULT ViewReserved11() override { return E_NOTIMPL; }
    HRESULT ViewReserved12() override { return E_NOTIMPL; }
    HRESULT ViewReserved13() override { return E_NOTIMPL; }
    HRESULT ViewReserved14() override { return E_NOTIMPL; }
    // Name is not written to, so a caller has to go by the result and not by the string.
    HRESULT GetViewName(BSTR* Name) override { return E_NOTIMPL; }
    HRESULT GetViewParameters(BSTR* Parameters) override { return E_NOTIMPL; }
    HRESULT ViewReserved17() override { return E_NOTIMPL; }
    HRESULT ViewReserved18() override { return E_NOTIMPL; }
    HRESULT ViewReserved19() override { return E_NOTIMPL; }
    HRESULT ViewReserved20() override { return E_NOTIMPL; }
    // Document is left as the caller had it: there is no way from this view to a TTestDocument.
    HRESULT GetDocument(IUnknown** Document) override { return E_NOTIMPL; }
    HRESULT ViewReserved22() override { return E_NOTIMPL; }
    // Has no failure setting: it counts and answers S_OK.
    HRESULT CommandCompleted() override;
    HRESULT ViewReserved24() override { return E_NOTIMPL; }
    HRESULT ViewReserved25() override { return E_NOTIMPL; }
};

// A host document with a file name whose destruction step may fail.
class TTestDocument : public TImplements<TInterfacedObject, IServerDocument> {
public:
    // The parameter hides the field of the same name, so the move takes from the parameter. With
    // no argument the document has an empty name, which GetFileName still gives with S_OK.
    explicit TTestDocument(std::string FileName = {}) : FileName(std::move(FileName)) {}
    // UTF-8; turned into a new BSTR at each GetFileName, so a test may change it between calls.
    std::string FileName;
    // Only a failure code has an effect. A success code other than S_OK is dropped and the name is
    // given with S_OK.
    HRESULT FileNameResult = S_OK;
    // Handed back exactly as set, success codes included, unlike FileNameResult.
    HRESULT DestroyResult = S_OK;
    // Counts the calls of PrepareToDestroy, those that answer a failure too. The object itself
    // lives on until its last reference is released.
    int Destroyed = 0;
    // What GetUseCount answers.
    int32_t UseCount = 0;

    // The refusals in this class are silent as well; its only record is Destroyed.
    HRESULT DocumentReserved03() override { return E_NOTIMPL; }
    HRESULT DocumentReserved04() override { return E_NOTIMPL; }
    HRESULT DocumentReserved05() override { return E_NOTIMPL; }
    HRESULT DocumentReserved06() override { return E_NOTIMPL; }
    HRESULT DocumentReserved07() override { return E_NOTIMPL; }
    HRESULT DocumentReserved08() override { return E_NOTIMPL; }
    HRESULT DocumentReserved09() override { return E_NOTIMPL; }
    HRESULT DocumentReserved10() override { return E_NOTIMPL; }
    HRESULT DocumentReserved11() override { return E_NOTIMPL; }
    // Refused with the count unwritten. Views cannot be listed through this document, as GetView
    // refuses too.
    HRESULT GetViewCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetFileName(BSTR* Name) override;
    // Gives the number the test set. It is not tied to the object's reference count and does not
    // change as references come and go.
    HRESULT GetUseCount(int32_t* Count) override {
        // Tested before the write, so a null pointer gives an error code and not a crash.
        if (!Count) return E_POINTER;
        *Count = UseCount;
        return S_OK;
    }
    HRESULT DocumentReserved15() override { return E_NOTIMPL; }
    HRESULT DocumentReserved16() override { return E_NOTIMPL; }
    HRESULT DocumentReserved17() override { return E_NOTIMPL; }
    HRESULT DocumentReserved18() override { return E_NOTIMPL; }
    HRESULT DocumentReserved19() override { return E_NOTIMPL; }
    HRESULT DocumentReserved20() override { return E_NOTIMPL; }
    HRESULT DocumentReserved21() override { return E_NOTIMPL; }
    // Answers E_NOTIMPL whatever the index, without setting the view to null.
    HRESULT GetView(int32_t, IServerDocumentView**) override { return E_NOTIMPL; }
    HRESULT DocumentReserved23() override { return E_NOTIMPL; }
    HRESULT DocumentReserved24() override { return E_NOTIMPL; }
    HRESULT DocumentReserved25() override { return E_NOTIMPL; }
    HRESULT DocumentReserved26() override { return E_NOTIMPL; }
    HRESULT DocumentReserved27() override { return E_NOTIMPL; }
    HRESULT DocumentReserved28() override { return E_NOTIMPL; }
    HRESULT DocumentReserved29() override { return E_NOTIMPL; }
    // Destroys nothing: it counts the call and returns DestroyResult.
    HRESULT PrepareToDestroy() override;
    HRESULT DocumentReserved31() override { return E_NOTIMPL; }
    HRESULT DocumentReserved32() override { return E_NOTIMPL; }
    HRESULT DocumentReserved33() override { return E_NOTIMPL; }
    HRESULT DocumentReserved34() override { return E_NOTIMPL; }
    HRESULT DocumentReserved35() override { return E_NOTIMPL; }
    HRESULT DocumentReserved36() override { return E_NOTIMPL; }
    HRESULT DocumentReserved37() override { return E_NOTIMPL; }
    HRESULT DocumentReserved38() override { return E_NOTIMPL; }
    HRESULT DocumentReserved39() override { return E_NOTIMPL; }
    HRESULT DocumentReserved40() override { return E_NOTIMPL; }
    HRESULT DocumentReserved41() override { return E_NOTIMPL; }
    HRESULT DocumentReserved42() override { return E_NOTIMPL; }

};

// The host's focus-tracking callbacks: records what panels register and the states they set.
class TTestCallbackService : public TImplements<TInterfacedObject, ICallbackService> {
public:
    // RegisterCallback fills this by position, so the order of the fields must stay callback,
    // interval, state.
    struct TRegistration {
        // No reference is taken, so a panel that goes away without unregistering leaves a dangling
        // pointer here. A test may call through it only while the panel lives.
        IServerPanelCallback* Callback = nullptr;  // the panel's life is its own
        // Kept for the test to compare. Nothing here runs a timer: the callback fires only if the
        // test calls it.
        int32_t Interval = 0;
        // Starts as the value given at registration and then follows SetCallbackState;
        // GetCallbackState reports it.
        int32_t State = 0;
    };
    // By cookie. An entry goes away when it is unregistered, so an empty map at the end shows that
    // the panels cleaned up.
    std::map<DWORD, TRegistration> Registrations;
    // "register INTERVAL STATE", "state COOKIE STATE", "unregister COOKIE", in order.
    std::vector<std::string> Calls;
    // Methods (by name) that answer this failure code.
    std::map<std::string, HRESULT> Failing;
    // The last cookie given out, 0 before the first. It only goes up, so it also tells how many
    // registrations succeeded.
    DWORD LastCookie = 0;

    // The state of the only registration (-1 when there is none or several).
    int32_t OnlyState() const;

    // Can be made to fail through Failing, under the key "RegisterCallback"; the attempt is logged
    // first.
    HRESULT RegisterCallback(IServerPanelCallback* Callback, int32_t Interval, int32_t State, DWORD* Cookie) override;
    // A failure set for it leaves the registration in the map, as if the host had kept it.
    HRESULT UnregisterCallback(DWORD Cookie) override;
    // For an unknown cookie it sets Running to 0 and answers E_INVALIDARG.
    HRESULT GetCallbackState(DWORD Cookie, int32_t* Running) override;
    // Any number is taken as a state and stored unchanged.
    HRESULT SetCallbackState(DWORD Cookie, int32_t State) override;

private:
    // S_OK when nothing is set for the method, which lets the caller go on.
    HRESULT FailureOf(const char* method) const;
};

// One object implements the client, the launcher and the user-interface service, so Calls holds
// the calls of the three in one sequence and a test can check their order across interfaces. They
// share Failing too, keyed by the bare method name.
class TTestClient : public TImplements<TInterfacedObject, IClient, IProcessLauncher, IUserInterfaceService> {
public:
    // What the client answers.
    int32_t NotificationsSuppressed = 0;
    // A test may turn this on half way to see how the module acts once the host is closing; it is
    // read at each call.
    bool ShuttingDown = false;
    // Separate from MainWindowHandle: a test that needs both has to set both.
    HWND ApplicationHandle = nullptr;
    // Typed as the test view, so that a test can read CommandsCompleted from it directly. Null
    // stands for no current view.
    ComPtr<TTestView> CurrentView;
    // Methods (by name) that answer this failure code.
    std::map<std::string, HRESULT> Failing;
    // What the processes write back into their buffer.
    std::string ProcessResults;
    // Null until a test sets it, and then answered with S_OK, so the module's handling of a
    // missing window can be tested.
    HWND MainWindowHandle = nullptr;
    // Groups the answers of GetDefaultFont. As set here the host has no font to impose: UseIt is
    // false and the name is empty.
    struct TDefaultFont {
        bool UseIt = false;
        std::string Name;
        int32_t Size = 0;
        int32_t Style = 0;
        COLORREF Colour = 0;
        int32_t Charset = 0;
    } DefaultFont;
    // The help file the host names for a topic (none when missing).
    std::map<std::string, std::string> HelpFiles;
    // HandleShortcut's answer.
    int32_t ShortcutAnswer = 0;
    // Null means the host has no parser; GetAddressParser then succeeds with null.
    ComPtr<IAddressParser> AddressParser;
    // Served by position: the order here is the index the module sees. The references held here
    // keep the modules alive as long as the client.
    std::vector<ComPtr<IServerModule>> ServerModules;
    // Keys are UTF-8 paths written just as the module will ask for them; no case or separator is
    // adjusted.
    std::map<std::string, ComPtr<IUnknown>> DocumentsByPath;
    // The image name of a document kind, by kind and flag ("PCB|1").
    std::map<std::string, std::string> DocumentKindImages;

    // Made with the client, so a test can set its Failing entries before the module first asks for
    // it. Setting "GetCallbackService" in the client's own Failing withholds the service
    // altogether.
    ComPtr<TTestCallbackService> CallbackService = MakeInterfaced<TTestCallbackService>();
    // The panel views registered, kept as the host keeps them.
    std::vector<ComPtr<IServerView>> PanelViews;

    // What the module asked.
    std::vector<std::string> Calls;
    // Code and UTF-8 text of each status in order of arrival. One refused through Failing is in
    // Calls but not here.
    std::vector<std::pair<int32_t, std::string>> Statuses;
    // Both launcher methods add to one list, so runs of either kind keep their order. They fill
    // this by position, so the order of the fields matters.
    struct TProcessRun {
        std::string Process;
        std::string Parameters;
        // The Size given to RunProcess, or the Capacity of the buffer given to
        // RunProcessWithResults; WithResults tells which.
        int32_t SizeOrCapacity;
        // True for a run through RunProcessWithResults, even if the results did not fit and
        // nothing was written back.
        bool WithResults;
    };
    // For a run with results, Parameters is the text found in the buffer before the answer
    // replaced it.
    std::vector<TProcessRun> Processes;
    struct TShortcut {
        // In the order of HandleShortcut's arguments. The modifiers are kept as the numbers
        // passed, so 1 and -1 are different here although both may mean "pressed".
        int32_t Key, Alt, Shift, Ctrl;
        // Lets a test compare Shortcuts as a whole with a list of expected keys.
        bool operator==(const TShortcut&) const = default;
    };
    // Filled whatever ShortcutAnswer says: a shortcut the host declines is listed too.
    std::vector<TShortcut> Shortcuts;
    // Counts the module's reports that it dealt with a shortcut itself, which is apart from the
    // ones it passes to the host.
    int ShortcutsHandled = 0;
    // Bare pointers without references, in the order shown. A document shown twice is listed
    // twice.
    std::vector<IServerDocument*> ShownDocuments;

    // The status codes received, in order.
    std::vector<int32_t> StatusCodes() const;

    // IProcessLauncher
    HRESULT RunProcess(const char* Process, const char* Parameters, int32_t Size, IUnknown* Context) override;
    // Buffer carries the parameters in and ProcessResults out. Nothing is started, so the results
    // are there when the call returns.
    HRESULT RunProcessWithResults(const char* Process, char* Buffer, int32_t Capacity, IUnknown* Context) override;

    // IUserInterfaceService
    HRESULT ShortcutHandled() override;
    // The reserved methods of this interface refuse without an entry in Calls, while those of
    // IClient below do leave one.
    HRESULT UIReserved04() override { return E_NOTIMPL; }
    // Succeeds whether or not the host takes the key: Handled carries ShortcutAnswer, and the
    // result tells only whether the call worked.
    HRESULT HandleShortcut(int32_t Key, int32_t Alt, int32_t Shift, int32_t Ctrl, int32_t* Handled) override;
    HRESULT UIReserved06() override { return E_NOTIMPL; }
    HRESULT UIReserved07() override { return E_NOTIMPL; }
    HRESULT UIReserved08() override { return E_NOTIMPL; }
    HRESULT UIReserved09() override { return E_NOTIMPL; }
    HRESULT UIReserved10() override { return E_NOTIMPL; }
    HRESULT UIReserved11() override { return E_NOTIMPL; }
    // Text is converted to UTF-8 while the call runs, so the caller may free its string
    // afterwards.
    HRESULT SendStatus(int32_t Code, BSTR Text) override;

    // IClient
    HRESULT ClientReserved03() override { return Unused("ClientReserved03"); }
    // The name is repeated as a string because that is what Calls shows. A test that expects an
    // exact list of calls will thus notice an unplanned one.
    HRESULT ClientReserved04() override { return Unused("ClientReserved04"); }
    // The document is neither closed nor remembered, only the call's name.
    HRESULT CloseDocument(IServerDocument* Document) override { return Unused("CloseDocument"); }
    HRESULT ClientReserved06() override { return Unused("ClientReserved06"); }
    HRESULT ClientReserved07() override { return Unused("ClientReserved07"); }
    HRESULT ClientReserved08() override { return Unused("ClientReserved08"); }
    HRESULT GetApplicationHandle(HWND* Handle) override;
    HRESULT ClientReserved10() override { return Unused("ClientReserved10"); }
    // Together with GetServerModule this is how the module walks ServerModules: count first, then
    // each index from 0.
    HRESULT GetServerModuleCount(int32_t* Count) override;
    HRESULT ClientReserved12() override { return Unused("ClientReserved12"); }
    HRESULT GetCurrentView(IServerDocumentView** View) override;
    HRESULT GetDocumentByPath(BSTR Path, IUnknown** Object) override;
    HRESULT GetMainWindowHandle(HWND* Handle) override;
    HRESULT ClientReserved16() override { return Unused("ClientReserved16"); }
    HRESULT GetUserInterfaceService(IUserInterfaceService** Service) override;
    // An index outside the list gives null and E_INVALIDARG; a null entry inside it gives null
    // with S_OK.
    HRESULT GetServerModule(int32_t Index, IServerModule** Module) override;
    // Refused even when ServerModules holds a module of that name: here modules can be reached by
    // index only. Module is not written.
    HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) override { return Unused("GetServerModuleByName"); }
    HRESULT ClientReserved20() override { return Unused("ClientReserved20"); }
    HRESULT ClientReserved21() override { return Unused("ClientReserved21"); }
    HRESULT ClientReserved22() override { return Unused("ClientReserved22"); }
    HRESULT ClientReserved23() override { return Unused("ClientReserved23"); }
    HRESULT ClientReserved24() override { return Unused("ClientReserved24"); }
    HRESULT ClientReserved25() override { return Unused("ClientReserved25"); }
    HRESULT ClientReserved26() override { return Unused("ClientReserved26"); }
    HRESULT GetIsShuttingDown(bool* Flag) override;
    HRESULT ClientReserved28() override { return Unused("ClientReserved28"); }
    // Document is left unwritten, so the caller must test the result before using it.
    HRESULT OpenDocument(BSTR Kind, BSTR Path, IServerDocument** Document) override { return Unused("OpenDocument"); }
    HRESULT StartServer(BSTR Name, IUnknown** Result) override { return Unused("StartServer"); }
    HRESULT ClientReserved31() override { return Unused("ClientReserved31"); }
    // No kind is worked out from the path, and Kind stays unwritten.
    HRESULT GetDocumentKindFromPath(BSTR Path, BSTR* Kind) override { return Unused("GetDocumentKindFromPath"); }
    HRESULT ClientReserved33() override { return Unused("ClientReserved33"); }
    HRESULT ClientReserved34() override { return Unused("ClientReserved34"); }
    HRESULT ClientReserved35() override { return Unused("ClientReserved35"); }
    HRESULT RegisterPanelView(IServerView* View) override;
    HRESULT ClientReserved37() override { return Unused("ClientReserved37"); }
    HRESULT ShowDocument(IServerDocument* Document) override;
    HRESULT ClientReserved39() override { return Unused("ClientReserved39"); }
    HRESULT ClientReserved40() override { return Unused("ClientReserved40"); }
    HRESULT ClientReserved41() override { return Unused("ClientReserved41"); }
    HRESULT ClientReserved42() override { return Unused("ClientReserved42"); }
    HRESULT ClientReserved43() override { return Unused("ClientReserved43"); }
    HRESULT ClientReserved44() override { return Unused("ClientReserved44"); }
    HRESULT ClientReserved45() override { return Unused("ClientReserved45"); }
    HRESULT GetNotificationsSuppressed(int32_t* Value) override;
    HRESULT GetHelpFileForTopic(BSTR Topic, BSTR* HelpFile) override;
    // The first argument is ignored. Name comes back as a BSTR of the caller's own even when UseIt
    // is false, so it has to be freed in either case.
    HRESULT GetDefaultFont(int32_t Reserved, bool* UseIt, BSTR* Name, int32_t* Size, int32_t* Style, COLORREF* Colour, int32_t* Charset) override;
    HRESULT GetAddressParser(IAddressParser** Parser) override;
    // The handler is not kept, so no notification will reach it; a test sees only that the module
    // tried.
    HRESULT AddNotificationHandler(IUnknown* Handler) override { return Unused("AddNotificationHandler"); }
    HRESULT RemoveNotificationHandler(IUnknown* Handler) override { return Unused("RemoveNotificationHandler"); }
    HRESULT ClientReserved52() override { return Unused("ClientReserved52"); }
    HRESULT ClientReserved53() override { return Unused("ClientReserved53"); }
    HRESULT GetCallbackService(ICallbackService** Service) override;
    HRESULT ClientReserved55() override { return Unused("ClientReserved55"); }
    // A module under this client has to cope without an options manager: the answer is E_NOTIMPL
    // with Manager unwritten.
    HRESULT GetOptionsManager(IOptionsManager** Manager) override { return Unused("GetOptionsManager"); }
    HRESULT ClientReserved57() override { return Unused("ClientReserved57"); }
    HRESULT ClientReserved58() override { return Unused("ClientReserved58"); }
    HRESULT GetDocumentKindImageName(BSTR Kind, bool Flag, BSTR* Name) override;
    HRESULT ClientReserved60() override { return Unused("ClientReserved60"); }
    HRESULT ClientReserved61() override { return Unused("ClientReserved61"); }
    HRESULT ClientReserved62() override { return Unused("ClientReserved62"); }
    HRESULT ClientReserved63() override { return Unused("ClientReserved63"); }
    HRESULT ClientReserved64() override { return Unused("ClientReserved64"); }
    HRESULT ClientReserved65() override { return Unused("ClientReserved65"); }
    // Likewise refused, so code that needs the account service takes its failure path here.
    HRESULT GetPortalAccountService(IPortalAccountService** Service) override { return Unused("GetPortalAccountService"); }
    HRESULT ClientReserved67() override { return Unused("ClientReserved67"); }
    HRESULT ClientReserved68() override { return Unused("ClientReserved68"); }
    HRESULT ClientReserved69() override { return Unused("ClientReserved69"); }
    HRESULT ClientReserved70() override { return Unused("ClientReserved70"); }
    HRESULT ClientReserved71() override { return Unused("ClientReserved71"); }
    HRESULT ClientReserved72() override { return Unused("ClientReserved72"); }
    HRESULT ClientReserved73() override { return Unused("ClientReserved73"); }
    HRESULT ClientReserved74() override { return Unused("ClientReserved74"); }
    HRESULT ClientReserved75() override { return Unused("ClientReserved75"); }

private:
    // Records the call; the failure the test set up for it, else S_OK.
    HRESULT Enter(const char* method);
    // Records the call and answers E_NOTIMPL. To give one of these methods a real answer, replace
    // its inline body with an override that goes through Enter.
    HRESULT Unused(const char* method);
};

// The host's workspace manager: records the documents it is told about and whether the module
// let go of what it answered.
class TTestWorkspace : public TImplements<TInterfacedObject, IHostWorkspace> {
public:
    // UTF-8 names in order, with repeats. A name is listed even when DocumentChangedResult makes
    // the call fail.
    std::vector<std::string> DocumentsChanged;
    // The addresses of host handlers by name.
    std::map<std::string, std::string> HandlerAddresses;
    // The answers handed out that are still held by someone besides this workspace.
    int AnswersHeld() const;
    // A failure code here makes DocumentChanged answer it with a null result. Other codes are
    // ignored and the call returns S_OK.
    HRESULT DocumentChangedResult = S_OK;

    // The open projects and the focused one (nil: none).
    std::vector<ComPtr<IWorkspaceProject>> Projects;
    // Not checked against Projects: a test that wants a consistent workspace puts the focused
    // project in both.
    ComPtr<IWorkspaceProject> FocusedProject;
    // With nothing focused the answer is null and S_OK, so a caller has to test the pointer as
    // well as the result.
    HRESULT GetFocusedProject(IWorkspaceProject** Project) override {
        if (!Project) return E_POINTER;
        *Project = FocusedProject.Get();
        // The reference is the caller's to release; without it that release would take away the
        // one FocusedProject holds.
        if (*Project) (*Project)->AddRef();
        return S_OK;
    }
    HRESULT GetProjectCount(int32_t* Count) override {
        if (!Count) return E_POINTER;
        *Count = int32_t(Projects.size());
        return S_OK;
    }
    // Unlike GetFocusedProject, null is an error here. With two projects, 0 and 1 answer, while 2
    // and -1 give null and E_INVALIDARG; so does a null entry in the list.
    HRESULT GetProject(int32_t Index, IWorkspaceProject** Project) override {
        if (!Project) return E_POINTER;
        *Project = Index >= 0 && size_t(Index) < Projects.size() ? Projects[size_t(Index)].Get() : nullptr;
        // The bare pointer read from the list needs a reference of its own before it goes to the
        // caller.
        if (*Project) (*Project)->AddRef();
        return *Project ? S_OK : E_INVALIDARG;
    }
    // Refused without a record: the lists of this class cover only the methods that have a real
    // answer.
    HRESULT WorkspaceReserved06() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved07() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved08() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved09() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved10() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved11() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved12() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved13() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved14() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved15() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved16() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved17() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved18() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved19() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved20() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved21() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved22() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved23() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved24() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved25() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved26() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved27() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved28() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved29() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved30() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved31() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved32() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved33() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved34() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved35() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved36() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved37() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved38() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved39() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved40() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved41() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved42() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved43() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved44() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved45() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved46() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved47() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved48() override { return E_NOTIMPL; }
    // Result is a new TTestView at each call, not the document. Its only use is to show through
    // AnswersHeld whether the module released it.
    HRESULT DocumentChanged(BSTR FileName, IUnknown** Result) override;
    // The file chooser: each showing as "caption|file|flag|flag|flag", answered by FileChoice
    // (nothing: cancelled).
    std::vector<std::string> FileChoosers;
    // An empty string is still a choice: only an unset value cancels. The same answer serves each
    // showing until the test changes it.
    std::optional<std::string> FileChoice;
    // FileName goes in as the proposed name and comes out as the chosen one, so it must be null or
    // a real BSTR: on a choice the old string is freed. A null FileName or Chosen gives E_POINTER
    // and no entry in FileChoosers.
    HRESULT ChooseFile(BSTR Caption, BSTR* FileName, int32_t Flag1, int32_t Flag2, int32_t Flag3,
                       int32_t* Chosen) override;
    HRESULT WorkspaceReserved51() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved52() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved53() override { return E_NOTIMPL; }
    // A name missing from HandlerAddresses succeeds with a null address, so a caller has to check
    // the string too.
    HRESULT GetHandlerAddress(BSTR Name, BSTR* Address) override;
    HRESULT WorkspaceReserved55() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved56() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved57() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved58() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved59() override { return E_NOTIMPL; }
    HRESULT WorkspaceReserved60() override { return E_NOTIMPL; }


private:
    // One reference to each answer handed out, kept until the workspace goes. It stops an answer
    // from being destroyed when the module releases it, which lets AnswersHeld read its count
    // later.
    std::vector<ComPtr<IUnknown>> FAnswers;
};

// Registers "Halvane.DLL" with an export "GetWorkspace" answering Workspace (once per process:
// the module keeps the export once found).
void RegisterTestWorkspaceModule(TTestWorkspace* Workspace);

}  // namespace velmora::test
