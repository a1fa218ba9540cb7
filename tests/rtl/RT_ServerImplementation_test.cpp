/*
 * Checks the command launcher, the process depth counter and the server module against a test
 * client that records calls and can be told to fail by method name. Launcher tests register small
 * procedures that log or throw, then look at what the host or the current view hears afterwards.
 * Module tests build a module, which registers itself for the whole process, and follow its
 * documents, views, hooks and idle step. The client, the hooks and the message queue outlive a
 * single test, so fixtures and tests reset or restore what they touch. Failures inside a method
 * are expected back as results with error information, not as exceptions.
 */
#include "rtl/RT_ServerImplementation.h"

#include "platform/com/ErrorInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"

#include <limits>
#include "platform/win/Modules.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velmora::test::TTestClient;
using velmora::test::TTestDocument;
using velmora::test::TTestView;

// Global because the registered procedures are plain functions with nowhere else to keep a log;
// the fixture empties it before each test.
std::vector<std::string> Runs;

// Logs both arguments in the order received, so a launcher that swapped them would be noticed.
void RunFirst(intptr_t context, intptr_t parameters) {
    Runs.push_back("first " + std::to_string(context) + " " + std::to_string(parameters));
}
// Registered under a name already taken, so "second" in the log would mean that the later
// registration had won.
void RunSecond(intptr_t, intptr_t) { Runs.push_back("second"); }
void RunFailing(intptr_t, intptr_t) { throw std::runtime_error("the command failed"); }
// The procedure receives b before a but writes a first. With A as 11 and B as 22 the outputs read
// 11 and 22, and swapped arguments would turn them round.
void StateSetting(int32_t b, int32_t a, int32_t& o1, int32_t& o2, int32_t& o3, bool& o4, bool& o5) {
    o1 = a;
    o2 = b;
    o3 = 5;
    o4 = true;
    o5 = true;
}
// Writes one output and then throws, so a test can tell values written before the failure from
// presets that were never touched.
void StateFailingHalfway(int32_t, int32_t, int32_t& o1, int32_t&, int32_t&, bool&, bool&) {
    o1 = 42;
    throw std::runtime_error("state failed");
}

// GetErrorInfo hands over the thread's error object and clears it, so a failure's description can
// be taken only once; a second call without a new failure gives "(none)".
std::string TakeErrorDescription() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Put()) != S_OK || !info) return "(none)";
    WideString description;
    info->GetDescription(description.Put());
    return description.ToUtf8();
}

class CommandLauncher : public ::testing::Test {
protected:
    // The order of registration matters: "Place" comes before "place", and the tests rely on the
    // earlier entry being the one found.
    void SetUp() override {
        Runs.clear();
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
        Launcher.RegisterCommand("Refresh", RunFirst, nullptr);
        Launcher.RegisterCommand("Place", RunFirst, StateSetting);
        Launcher.RegisterCommand("place", RunSecond, nullptr);
        Launcher.RegisterCommand("Broken", RunFailing, StateFailingHalfway);
    }
    // The client is published for the whole process, so it is withdrawn here to keep it from
    // reaching the next test.
    void TearDown() override { SetClient(nullptr); }

    ComPtr<TTestClient> Client;
    TCommandLauncher Launcher{"Velmora"};
};

TEST_F(CommandLauncher, FindsCommandsWhateverTheCase) {
    for (const char* name : {"Refresh", "refresh", "REFRESH", "rEfReSh"}) {
        // The log is compared as a whole, so entries from the previous spelling must go first.
        Runs.clear();
        EXPECT_EQ(S_OK, Launcher.LaunchCommand(name, 7, 99, 3)) << name;
        // The last argument, 3, arrives as the context and the 7 as the parameters; the 99 does
        // not reach the procedure.
        EXPECT_EQ(std::vector<std::string>{"first 3 7"}, Runs) << name;
    }
}

TEST_F(CommandLauncher, KeepsTheFirstRegistrationOfAName) {
    EXPECT_EQ(S_OK, Launcher.LaunchCommand("PLACE", 0, 0, 0));
    EXPECT_EQ(std::vector<std::string>{"first 0 0"}, Runs);
    // The second registration had no state procedure, so finding StateSetting shows that the first
    // entry survived whole, not just its run procedure.
    EXPECT_EQ(&StateSetting, Launcher.FindCommand("place")->StateProc);
}

TEST_F(CommandLauncher, WithoutAViewTheHostGetsStatusCodesOneTwoThree) {
    ASSERT_EQ(S_OK, Launcher.LaunchCommand("Refresh", 0, 0, 0));
    ASSERT_EQ(3u, Client->Statuses.size());
    // One launch yields all three codes, in this order and with empty texts.
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), Client->StatusCodes());
    for (const auto& status : Client->Statuses) EXPECT_EQ("", status.second);
}

TEST_F(CommandLauncher, WithACurrentViewTheViewIsToldInstead) {
    Client->CurrentView = MakeInterfaced<TTestView>();
    ASSERT_EQ(S_OK, Launcher.LaunchCommand("Refresh", 0, 0, 0));
    // The two ways of reporting exclude each other: the view is told once and the host receives no
    // status at all.
    EXPECT_EQ(1, Client->CurrentView->CommandsCompleted);
    EXPECT_TRUE(Client->Statuses.empty());
}

TEST_F(CommandLauncher, AnUnregisteredCommandTouchesNothing) {
    EXPECT_EQ(S_OK, Launcher.LaunchCommand("Nothing", 0, 0, 0));
    // A null name is handled like an unknown one and also answers S_OK, so success does not prove
    // that a command ran.
    EXPECT_EQ(S_OK, Launcher.LaunchCommand(nullptr, 0, 0, 0));
    EXPECT_TRUE(Runs.empty());
    // Not even the current view is asked for, so an unknown name costs the host no call.
    EXPECT_TRUE(Client->Calls.empty());
}

TEST_F(CommandLauncher, AFailingCommandAnswersUnexpectedWithItsMessage) {
    EXPECT_EQ(E_UNEXPECTED, Launcher.LaunchCommand("Broken", 0, 0, 0));
    // The result code says only that something failed; the exception's text travels separately, in
    // the thread's error information.
    EXPECT_EQ("the command failed", TakeErrorDescription());
    // The exception cuts the launch short before the reporting step.
    EXPECT_TRUE(Client->Statuses.empty());
}

TEST_F(CommandLauncher, AFailingHostAfterTheRunAnswersUnexpected) {
    Client->Failing["GetCurrentView"] = E_FAIL;
    EXPECT_EQ(E_UNEXPECTED, Launcher.LaunchCommand("Refresh", 0, 0, 0));
    // The command had already done its work when the host failed, so E_UNEXPECTED does not mean
    // that nothing happened, and launching again would run it twice.
    EXPECT_EQ(1u, Runs.size());
}

// One row holds the name asked for, the expected result and the five outputs expected after the
// call.
struct TStateCase {
    const char* Name;
    HRESULT Result;
    int32_t Out1, Out2, Out3;
    bool Out4, Out5;
};

TEST_F(CommandLauncher, CommandStateStartsFromThePresets) {
    const TStateCase cases[] = {
        {"Refresh", S_OK, -1, 0, -1, false, false},    // no state procedure
        {"Unknown", S_OK, -1, 0, -1, false, false},    // not registered
        {"PLACE", S_OK, 11, 22, 5, true, true},         // the procedure gets B first, then A
        {"Broken", E_UNEXPECTED, 42, 0, -1, false, false},  // what it wrote before failing stays
    };
    for (const auto& c : cases) {
        // Starting values that differ from every preset (9 against -1, 0 and -1, true against
        // false) make an output that was never written visible. They are set anew for each case,
        // so nothing carries over.
        int32_t o1 = 9, o2 = 9, o3 = 9;
        bool o4 = true, o5 = true;
        // The presets go in before the state procedure runs. "Broken" therefore ends with its own
        // 42 followed by 0, -1, false and false, although the call fails.
        EXPECT_EQ(c.Result, Launcher.GetCommandState(c.Name, 11, 22, &o1, &o2, &o3, &o4, &o5)) << c.Name;
        EXPECT_EQ(c.Out1, o1) << c.Name;
        EXPECT_EQ(c.Out2, o2) << c.Name;
        EXPECT_EQ(c.Out3, o3) << c.Name;
        EXPECT_EQ(c.Out4, o4) << c.Name;
        EXPECT_EQ(c.Out5, o5) << c.Name;
    }
}

TEST(ProcessControl, DepthIsNotClamped) {
    TProcessControl control;
    // Two steps up and three down end at -1: each call counts exactly one step whatever its
    // arguments, and the depth may go below zero.
    control.IncrementProcessDepth(1, 2);
    control.IncrementProcessDepth(0, 0);
    control.DecrementProcessDepth(0, 0);
    control.DecrementProcessDepth(0, 0);
    control.DecrementProcessDepth(0, 0);
    int32_t depth = 0;
    EXPECT_EQ(S_OK, control.GetProcessDepth(&depth));
    EXPECT_EQ(-1, depth);
    // Setting replaces the depth outright instead of adding to the -1 reached above.
    control.SetProcessDepth(12);
    EXPECT_EQ(12, control.ProcessDepth());
}

TEST(ProcessControl, DepthStopsAtTheEndsOfItsRangeWithoutWrapping) {
    TProcessControl control;
    control.SetProcessDepth(std::numeric_limits<int32_t>::min());
    // One step below the smallest int32_t would be signed overflow, which C++ leaves undefined, so
    // the step is ignored.
    control.DecrementProcessDepth(0, 0);
    EXPECT_EQ(std::numeric_limits<int32_t>::min(), control.ProcessDepth());
    // The ignored step is not remembered: a single increment moves off the limit at once.
    control.IncrementProcessDepth(0, 0);
    EXPECT_EQ(std::numeric_limits<int32_t>::min() + 1, control.ProcessDepth());
    control.SetProcessDepth(std::numeric_limits<int32_t>::max());
    control.IncrementProcessDepth(0, 0);
    EXPECT_EQ(std::numeric_limits<int32_t>::max(), control.ProcessDepth());
}

// A server whose document factory yields documents on request.
class TTestServerModule : public TServerModule {
public:
    using TServerModule::TServerModule;
    // The document the next request yields. Left empty, the request still succeeds but brings no
    // document.
    ComPtr<IServerDocument> NextDocument;
    // The flag of every creation request in order, including those that yield nothing.
    std::vector<bool> Flags;

protected:
    ComPtr<IServerDocument> CreateDocumentObject(const WideString&, const WideString&) override {
        // Hands the document out once and empties the slot, so a second request does not return
        // the same one.
        return std::exchange(NextDocument, nullptr);
    }
    ComPtr<IServerDocument> CreateServerDocument(const WideString& Kind, const WideString& Path, bool Flag) override {
        // Records the flag and then lets the base class go on, so the module's normal handling of
        // the document is still what gets tested.
        Flags.push_back(Flag);
        return TServerModule::CreateServerDocument(Kind, Path, Flag);
    }
};

// A view the host would dock; only its identity matters here.
class TTestServerView : public TImplements<TInterfacedObject, IServerView> {
public:
    // Every method refuses, so adding and removing such a view can succeed only if the module does
    // not depend on these answers.
    HRESULT SetHolder(IExternalFormHolder*) override { return E_NOTIMPL; }
    HRESULT AttachToHolder() override { return E_NOTIMPL; }
    HRESULT Detach() override { return E_NOTIMPL; }
    HRESULT GetBounds(int32_t*, int32_t*, int32_t*, int32_t*) override { return E_NOTIMPL; }
    HRESULT GetCaption(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetHandle(HWND*) override { return E_NOTIMPL; }
    HRESULT Hide() override { return E_NOTIMPL; }
    HRESULT SetBounds(int32_t, int32_t, int32_t, int32_t) override { return E_NOTIMPL; }
    HRESULT SetFocus() override { return E_NOTIMPL; }
    HRESULT Show() override { return E_NOTIMPL; }
    HRESULT FocusFirstControl() override { return E_NOTIMPL; }
    HRESULT GetViewCode(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetViewName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetViewTitle(BSTR*) override { return E_NOTIMPL; }
    HRESULT ViewNotifyA(int32_t) override { return E_NOTIMPL; }
    HRESULT ViewNotifyB(int32_t) override { return E_NOTIMPL; }
    HRESULT GetViewTitleFor(int32_t, BSTR*) override { return E_NOTIMPL; }
    HRESULT ViewNotifyC(int32_t) override { return E_NOTIMPL; }
};

class ServerModule : public ::testing::Test {
protected:
    // The client is only created here, not published: the module does that itself when it is
    // built, as the first test checks.
    void SetUp() override { Client = MakeInterfaced<TTestClient>(); }
    void TearDown() override { SetClient(nullptr); }
    ComPtr<TTestServerModule> Make() { return MakeInterfaced<TTestServerModule>(Client.Get(), "Test"); }

    ComPtr<TTestClient> Client;
};

TEST_F(ServerModule, BecomesTheProcessWideModuleUntilItGoes) {
    {
        ComPtr<TTestServerModule> module = Make();
        // Both sides are brought to the same interface first, because an object with several
        // interfaces has a different address for each.
        EXPECT_EQ(static_cast<IServerModule*>(module.Get()), GetServerModule().Get());
        EXPECT_EQ(static_cast<IClient*>(Client.Get()), GetClient().Get());
        WideString name;
        EXPECT_EQ(S_OK, module->GetModuleName(name.Put()));
        EXPECT_EQ(WideString("Test"), name);
        EXPECT_EQ("Test", module->Launcher()->Name());
    }
    // The local pointer was the only counted reference, so the process-wide one does not keep the
    // module alive and is cleared when it goes. The client stays published, which is why TearDown
    // has to withdraw it.
    EXPECT_FALSE(GetServerModule());
    EXPECT_EQ(static_cast<IClient*>(Client.Get()), GetClient().Get());
}

TEST_F(ServerModule, AdoptsTheHostsApplicationWindow) {
    // A made-up value will do, since the handle is only passed along and compared. It must be set
    // before Make, as the module asks for it while being built.
    Client->ApplicationHandle = reinterpret_cast<HWND>(uintptr_t(0x1234));
    ComPtr<TTestServerModule> module = Make();
    EXPECT_EQ(Client->ApplicationHandle, module->ApplicationHandle());
}

// Global for the same reason as Runs: the hooks are plain functions without state of their own.
std::vector<std::string> HookCalls;
void CreatedHook(TServerModule* module) { HookCalls.push_back("created " + module->ModuleName()); }
void DestroyedHook(TServerModule* module) { HookCalls.push_back("destroyed " + module->ModuleName()); }

TEST_F(ServerModule, AFailedCreationLeavesNothingPointingAtTheModule) {
    HookCalls.clear();
    // Setting a hook returns the one it replaces; both are kept so that they can be put back at
    // the end.
    auto previousCreated = SetModuleCreatedHook(CreatedHook);
    auto previousDestroyed = SetModuleDestroyedHook(DestroyedHook);
    Client->Failing["GetApplicationHandle"] = E_FAIL;
    // The created hook has already run when the host's failure stops the construction, so the
    // destroyed hook must follow to keep the pair balanced. The module's name is still readable in
    // it.
    EXPECT_THROW(Make(), EOleSysError);
    EXPECT_FALSE(GetServerModule());
    EXPECT_EQ((std::vector<std::string>{"created Test", "destroyed Test"}), HookCalls);
    SetModuleCreatedHook(previousCreated);
    SetModuleDestroyedHook(previousDestroyed);
}

TEST_F(ServerModule, DocumentsComeFromTheFactoryAndOpenAlwaysPassesTrue) {
    ComPtr<TTestServerModule> module = Make();
    ComPtr<IServerDocument> document;
    // With no document waiting, success and a null document come together, so a caller has to
    // check the pointer too. Nothing is added to the list either.
    EXPECT_EQ(S_OK, module->OpenDocument(WideString("SCH").c_bstr(), WideString("/a").c_bstr(), document.Put()));
    EXPECT_FALSE(document);
    int32_t count = -1;
    module->GetDocumentCount(&count);
    EXPECT_EQ(0, count);

    auto made = MakeInterfaced<TTestDocument>();
    module->NextDocument = static_cast<IServerDocument*>(made.Get());
    // Null is accepted for both kind and path.
    EXPECT_EQ(S_OK, module->CreateDocument(nullptr, nullptr, false, document.Put()));
    EXPECT_EQ(static_cast<IServerDocument*>(made.Get()), document.Get());
    // Opening has no flag parameter and passed true; creating handed on the false it was given.
    EXPECT_EQ((std::vector<bool>{true, false}), module->Flags);
    module->GetDocumentCount(&count);
    EXPECT_EQ(1, count);
}

TEST_F(ServerModule, DestroyingADocumentWhoseHostStepFailsKeepsIt) {
    ComPtr<TTestServerModule> module = Make();
    auto made = MakeInterfaced<TTestDocument>();
    module->NextDocument = static_cast<IServerDocument*>(made.Get());
    ComPtr<IServerDocument> document;
    module->OpenDocument(nullptr, nullptr, document.Put());

    made->DestroyResult = E_FAIL;
    // The document leaves the list only after its own destruction has succeeded, so a failed
    // attempt can be repeated.
    EXPECT_EQ(E_UNEXPECTED, module->DestroyDocument(document.Get()));
    int32_t count = 0;
    module->GetDocumentCount(&count);
    EXPECT_EQ(1, count);

    made->DestroyResult = S_OK;
    EXPECT_EQ(S_OK, module->DestroyDocument(document.Get()));
    module->GetDocumentCount(&count);
    EXPECT_EQ(0, count);
    // Both attempts reached the document, the failed one as well as the successful one.
    EXPECT_EQ(2, made->Destroyed);
}

TEST_F(ServerModule, AnIndexOutsideTheListsAnswersUnexpectedWithErrorInformation) {
    ComPtr<TTestServerModule> module = Make();
    // A marker that is never dereferenced; it shows that the out pointer is cleared even though
    // the call fails.
    IServerView* view = reinterpret_cast<IServerView*>(uintptr_t(0x10));
    EXPECT_EQ(E_UNEXPECTED, module->GetView(0, &view));
    EXPECT_EQ(nullptr, view);

    ComPtr<IErrorInfo> info;
    // Read before the next failing call, which would replace this error with its own.
    ASSERT_EQ(S_OK, GetErrorInfo(0, info.Put()));
    WideString source, description;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    EXPECT_EQ(velmora::win::ModuleBaseName(velmora::win::ThisModule()), source.ToUtf8());
    EXPECT_EQ("List index out of bounds (0)", description.ToUtf8());

    IServerDocument* document = nullptr;
    // A negative index is refused in the same way as one past the end.
    EXPECT_EQ(E_UNEXPECTED, module->GetDocument(-1, &document));
    EXPECT_EQ(nullptr, document);
}

TEST_F(ServerModule, ViewsAreListedAsOftenAsTheyAreAdded) {
    ComPtr<TTestServerModule> module = Make();
    ComPtr<TTestServerView> made = MakeInterfaced<TTestServerView>();
    IServerView* view = made.Get();
    EXPECT_EQ(S_OK, module->AddView(view));
    // The same view is added again on purpose: the list keeps duplicates.
    EXPECT_EQ(S_OK, module->AddView(view));
    int32_t count = 0;
    module->GetViewCount(&count);
    EXPECT_EQ(2, count);
    // Removes one entry per call, so the count falls from 2 to 1 and the view stays listed until
    // it has been removed as often as it was added.
    EXPECT_EQ(S_OK, module->RemoveView(view));
    module->GetViewCount(&count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(S_OK, module->RemoveView(view));
    // Only the test's own pointer is left, so the list has given back every reference it took.
    EXPECT_EQ(1, made->RefCount());
}

TEST_F(ServerModule, AnswersNoOptionsPagesAndNoDocumentOptionsViews) {
    ComPtr<TTestServerModule> module = Make();
    ComPtr<IServerOptionsPages> pages;
    ASSERT_EQ(S_OK, module->QueryInterface(IID_IServerOptionsPages, pages.PutVoid()));
    ComPtr<IOptionsPage> page;
    // Having no page to offer is not a failure: the answer is S_OK with a null pointer, and the
    // calls below follow the same rule.
    EXPECT_EQ(S_OK, pages->CreateOptionsPage(WideString("General").c_bstr(), page.Put()));
    EXPECT_FALSE(page);
    ComPtr<IDocumentOptionsView> optionsView;
    EXPECT_EQ(S_OK, module->CreateDocumentOptionsView(WideString("SCH").c_bstr(), optionsView.Put()));
    EXPECT_FALSE(optionsView);
    ComPtr<IUnknown> reserved;
    EXPECT_EQ(S_OK, module->ReservedCreateB(1, 2, reserved.Put()));
    EXPECT_FALSE(reserved);
}

TEST_F(ServerModule, IdlePostsACompanionForAWaitingMessage) {
    velmora::win::TVirtualClockScope clock;
    // Messages left over from earlier tests would upset both the empty-queue check and the exact
    // list of messages received.
    velmora::win::ResetMessageQueue();
    std::vector<UINT> received;
    // The window procedure writes into `received` by reference, so the window has to be removed
    // before that vector goes out of scope.
    HWND application = velmora::win::AllocateHWnd([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        received.push_back(message);
        return 0;
    });
    Client->ApplicationHandle = application;
    ComPtr<TTestServerModule> module = Make();

    // Nothing waiting: the idle step ends in a wait that finds nothing and returns.
    EXPECT_EQ(S_OK, module->Idle());
    MSG msg;
    // Looks without removing: an idle step with nothing waiting must not post a companion of its
    // own.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));

    PostMessage(application, WM_USER + 5, 0, 0);
    EXPECT_EQ(S_OK, module->Idle());
    velmora::win::ProcessMessages();
    // The waiting message arrives first and the WM_USER posted by the idle step comes behind it,
    // so the companion does not overtake what it accompanies.
    EXPECT_EQ((std::vector<UINT>{WM_USER + 5, WM_USER}), received);
    velmora::win::DeallocateHWnd(application);
}

}  // namespace
