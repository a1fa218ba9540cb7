/*
 * Runs the server module against a test host and checks what it answers, what it passes on and
 * what it releases. Most tests get a module from ServerFactory in SetUp, send it system or
 * document notifications, and read the effects from the host's call list, the shared workspace's
 * list of changed documents or ReleaseTrace. Module, client, workspace and release routines are
 * reachable process-wide, so each test must leave them reset. The later tests cover a factory call
 * that fails halfway, the registered panel view, and drags handed to the panel's active frame.
 */
#include "src/Velmora.h"

#include "platform/com/ErrorInfo.h"
#include "platform/rtl/Exceptions.h"
#include "rtl/ModuleLifetime.h"
#include "src/panel/Form_Velmora.h"
#include "tests/support/ModuleServices.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using velmora::test::TTestClient;
using velmora::test::TTestDocument;
using velmora::test::TTestWorkspace;

// Two services of other subsystems, released by the module on the host's shut-down signal.
std::string ReleaseTrace;
// The two services are plain heap integers; null means already released. The release routines and
// TearDown both rely on that.
int* LifeCycleManager = nullptr;
int* FileProvider = nullptr;

// Adds "lcm " when there was something to free and "-lcm " when it was already gone, so the trace
// shows order and repetition alike. Setting the pointer to null keeps a second run, or TearDown,
// from deleting it twice.
void FreeTestLifeCycleManager() {
    ReleaseTrace += LifeCycleManager ? "lcm " : "-lcm ";
    delete LifeCycleManager;
    LifeCycleManager = nullptr;
}
void FreeTestFileProvider() {
    ReleaseTrace += FileProvider ? "s3 " : "-s3 ";
    delete FileProvider;
    FileProvider = nullptr;
}

// Registered in the opposite order of their positions: the list runs by position.
velmora::TReleaseRoutineRegistrar ReleaseS3(velmora::TReleaseStep::FreeAmazonFileProvider, "test-s3",
                                            FreeTestFileProvider);
// A global object, so it is registered before any test runs. Though it is declared second, its
// routine is expected first in the trace: "lcm s3 ".
velmora::TReleaseRoutineRegistrar ReleaseLcm(velmora::TReleaseStep::FreeLifeCycleManager, "test-lcm",
                                             FreeTestLifeCycleManager);

// The workspace is made and registered once, on first use, and the static reference keeps it alive
// for the rest of the process. Its recorded documents therefore carry over between tests until
// SetUp clears them.
TTestWorkspace& Workspace() {
    static ComPtr<TTestWorkspace> workspace = [] {
        ComPtr<TTestWorkspace> made = MakeInterfaced<TTestWorkspace>();
        velmora::test::RegisterTestWorkspaceModule(made.Get());
        return made;
    }();
    return *workspace;
}

// Carries nothing but a code, which is all the module needs in order to tell system events apart.
class TSystemNotification : public TImplements<TInterfacedObject, ISystemNotification> {
public:
    explicit TSystemNotification(int32_t code) : FCode(code) {}
    HRESULT GetCode(int32_t* Code) override {
        *Code = FCode;
        return S_OK;
    }

private:
    int32_t FCode;
};

class TDocumentNotification : public TImplements<TInterfacedObject, IDocumentNotification> {
public:
    TDocumentNotification(int32_t code, IServerDocument* document) : FCode(code), FDocument(document) {}
    HRESULT GetCode(int32_t* Code) override {
        *Code = FCode;
        return S_OK;
    }
    // The temporary ComPtr takes a reference of its own and Detach passes it to the caller, who
    // must release it; FDocument keeps the notification's own. Without a document the caller gets
    // null and still S_OK.
    HRESULT GetDocument(IServerDocument** Document) override {
        *Document = ComPtr<IServerDocument>(FDocument).Detach();
        return S_OK;
    }

private:
    int32_t FCode;
    ComPtr<IServerDocument> FDocument;
};

// Gives every test a fresh host, a module created through the real factory and two live services
// to release.
class VelmoraModule : public ::testing::Test {
protected:
    void SetUp() override {
        // The workspace is shared by all tests, so both its record and its programmed answer are
        // put back before each one.
        Workspace().DocumentsChanged.clear();
        Workspace().DocumentChangedResult = S_OK;
        ReleaseTrace.clear();
        LifeCycleManager = new int(1);
        FileProvider = new int(2);
        Client = MakeInterfaced<TTestClient>();
        // Comes last, as the factory already calls into the client. An assertion here ends SetUp,
        // and the test body is then not run.
        ASSERT_EQ(S_OK, ServerFactory(Client.Get(), Module.Put()));
    }
    // The order matters: the module goes first, then what its panel created, and only then is the
    // client withdrawn, because the panel's clean-up still calls the host.
    void TearDown() override {
        Module = nullptr;
        // What the panel made goes while the host is still there to hear of it.
        velmora::test::ReleaseModuleServices();
        SetClient(nullptr);
        // Frees the services of tests that never sent code 7. After a release both pointers are
        // null, and deleting null does nothing.
        delete LifeCycleManager;
        delete FileProvider;
        LifeCycleManager = FileProvider = nullptr;
    }

    HRESULT NotifySystem(int32_t code) {
        auto notification = MakeInterfaced<TSystemNotification>(code);
        // The cast chooses which interface pointer the module receives; the module has to find out
        // the kind of notification from it.
        return Module->ReceiveNotification(static_cast<ISystemNotification*>(notification.Get()));
    }
    // A null file name yields a notification without a document, which is not the same as a
    // document with an empty name.
    HRESULT NotifyDocument(int32_t code, const char* fileName) {
        ComPtr<TTestDocument> document;
        if (fileName) document = MakeInterfaced<TTestDocument>(fileName);
        auto notification =
            MakeInterfaced<TDocumentNotification>(code, static_cast<IServerDocument*>(document.Get()));
        return Module->ReceiveNotification(static_cast<IDocumentNotification*>(notification.Get()));
    }

    ComPtr<TTestClient> Client;
    ComPtr<IServerModule> Module;
};

TEST_F(VelmoraModule, IsTheServerVelmoraWithItsFiveCommands) {
    WideString name;
    ASSERT_EQ(S_OK, Module->GetModuleName(name.Put()));
    EXPECT_EQ(WideString("Velmora"), name);
    // The module handed out by the factory is also the one the process-wide accessor returns.
    EXPECT_EQ(Module.Get(), GetServerModule().Get());

    ComPtr<ICommandLauncher> launcher;
    ASSERT_EQ(S_OK, Module->GetCommandLauncher(launcher.Put()));
    // The names are spelled in mixed case because the launcher is expected to match them without
    // regard to case.
    for (const char* command : {"Refresh", "addremove", "PLACE", "Edit", "report"}) {
        // Emptied before each launch, so the codes 1, 2, 3 must all come from the command just
        // run.
        Client->Statuses.clear();
        EXPECT_EQ(S_OK, launcher->LaunchCommand(command, 0, 0, 0)) << command;
        EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), Client->StatusCodes()) << command;
    }
    Client->Statuses.clear();
    // An unknown command is no error: it answers S_OK, and the lack of any status shows that
    // nothing ran.
    EXPECT_EQ(S_OK, launcher->LaunchCommand("Delete", 0, 0, 0));
    EXPECT_TRUE(Client->Statuses.empty());
}

TEST_F(VelmoraModule, OpensAndCreatesNoDocuments) {
    ComPtr<IServerDocument> document;
    EXPECT_EQ(S_OK, Module->OpenDocument(WideString("SCH").c_bstr(), WideString("/a").c_bstr(), document.Put()));
    EXPECT_FALSE(document);
    // Starts at -1 so that the 0 can only have been written by the module.
    int32_t count = -1;
    Module->GetDocumentCount(&count);
    EXPECT_EQ(0, count);
}

// A refused module is unloaded by the host, which lets go of the services its panel form made.
class ServerFactory : public ::testing::Test {
protected:
    void TearDown() override { velmora::test::ReleaseModuleServices(); }
};

// Covers a failure early in the factory: the error code, the cleared out parameter, no
// process-wide module, and a description left for the caller.
TEST_F(ServerFactory, AFailingClientGetsNoModuleAndAClearedOutParameter) {
    auto client = MakeInterfaced<TTestClient>();
    client->Failing["GetApplicationHandle"] = E_FAIL;
    // A recognisable junk address. Had it started as null, a factory that forgot to clear it would
    // pass; it must never be dereferenced.
    IServerModule* module = reinterpret_cast<IServerModule*>(uintptr_t(0xBAD));
    // The leading colons are needed because the fixture class of the same name hides the global
    // function here.
    EXPECT_EQ(E_UNEXPECTED, ::ServerFactory(client.Get(), &module));
    EXPECT_EQ(nullptr, module);
    EXPECT_FALSE(GetServerModule());
    ComPtr<IErrorInfo> info;
    // Two codes are involved: the host failed with E_FAIL, whose text is kept in the error object,
    // while the factory itself answers E_UNEXPECTED.
    ASSERT_EQ(S_OK, GetErrorInfo(0, info.Put()));
    WideString description;
    info->GetDescription(description.Put());
    EXPECT_EQ("Unspecified error", description.ToUtf8());
    // This fixture has no client clean-up in its TearDown, so the test withdraws the client
    // itself.
    SetClient(nullptr);
}

TEST_F(VelmoraModule, CodeSevenReleasesTheServicesInTheirOrderAndASecondFindsThemGone) {
    EXPECT_EQ(S_OK, NotifySystem(7));
    EXPECT_EQ("lcm s3 ", ReleaseTrace);
    // The routines stay registered after the first signal and run again, which is why each has to
    // cope with a service that is already gone.
    EXPECT_EQ(S_OK, NotifySystem(7));
    EXPECT_EQ("lcm s3 -lcm -s3 ", ReleaseTrace);
}

TEST_F(VelmoraModule, OtherSystemCodesReleaseNothing) {
    // Includes 6 and 8, the direct neighbours of the releasing code, so a range check in place of
    // an equality would be caught.
    for (int32_t code : {0, 1, 6, 8, 9}) EXPECT_EQ(S_OK, NotifySystem(code)) << code;
    EXPECT_EQ("", ReleaseTrace);
}

TEST_F(VelmoraModule, SuppressedNotificationsHaveNoEffectAtAll) {
    Client->NotificationsSuppressed = 1;
    // Drops the calls made while the module was created, so the list compared below holds just
    // those of the two notifications.
    Client->Calls.clear();
    EXPECT_EQ(S_OK, NotifySystem(7));
    EXPECT_EQ(S_OK, NotifyDocument(1, "/a.SchDoc"));
    EXPECT_EQ("", ReleaseTrace);
    EXPECT_TRUE(Workspace().DocumentsChanged.empty());
    // One query per notification and nothing after it: the module asks about suppression first and
    // does not even go on to ask whether the host is shutting down.
    EXPECT_EQ((std::vector<std::string>{"GetNotificationsSuppressed", "GetNotificationsSuppressed"}), Client->Calls);
}

// Shutting down does not block everything, unlike suppression: the release still has to happen,
// while document news is dropped.
TEST_F(VelmoraModule, WhileTheHostShutsDownCodeSevenStillReleasesAndDocumentsAreIgnored) {
    Client->ShuttingDown = true;
    EXPECT_EQ(S_OK, NotifySystem(7));
    EXPECT_EQ("lcm s3 ", ReleaseTrace);
    EXPECT_EQ(S_OK, NotifyDocument(1, "/a.SchDoc"));
    EXPECT_TRUE(Workspace().DocumentsChanged.empty());
}

// One code, an optional document and the names the workspace should hear, in order.
struct TDocumentCase {
    int32_t Code;
    const char* FileName;  // nil: the notification carries no document
    std::vector<std::string> Told;
};

TEST_F(VelmoraModule, DocumentNotificationsReachTheWorkspaceAsTheirCodesSay) {
    // Codes 1 and 9 are passed on, the others are not. Without a document the two differ: code 1
    // still reports an empty name, code 9 reports nothing.
    const TDocumentCase cases[] = {
        {1, "/p/Board.PcbDoc", {"/p/Board.PcbDoc"}},
        {9, "/p/Sheet.SchDoc", {"/p/Sheet.SchDoc"}},
        {1, nullptr, {""}},
        {9, nullptr, {}},
        {2, "/p/a", {}},
        {4, "/p/a", {}},
        {10, "/p/a", {}},
        {11, "/p/a", {}},
        {15, "/p/a", {}},
    };
    for (const auto& c : cases) {
        // Each row is judged alone; without this the names of earlier rows would pile up.
        Workspace().DocumentsChanged.clear();
        EXPECT_EQ(S_OK, NotifyDocument(c.Code, c.FileName)) << c.Code;
        EXPECT_EQ(c.Told, Workspace().DocumentsChanged) << c.Code;
    }
    // What the workspace answered was released at once.
    EXPECT_EQ(0, Workspace().AnswersHeld());
}

TEST_F(VelmoraModule, ANotificationOfAnUnknownKindOrNoneDoesNothing) {
    // A view is a valid COM object but neither a system nor a document notification, so it must be
    // accepted with S_OK and ignored.
    auto unknown = MakeInterfaced<velmora::test::TTestView>();
    EXPECT_EQ(S_OK, Module->ReceiveNotification(static_cast<IServerDocumentView*>(unknown.Get())));
    EXPECT_EQ(S_OK, Module->ReceiveNotification(nullptr));
    EXPECT_EQ("", ReleaseTrace);
    EXPECT_TRUE(Workspace().DocumentsChanged.empty());
}

TEST_F(VelmoraModule, AFailingHostCallEndsTheNotificationWithUnexpected) {
    // Makes the shut-down query fail. The trace then shows which steps come before that query.
    Client->Failing["GetIsShuttingDown"] = E_FAIL;
    EXPECT_EQ(E_UNEXPECTED, NotifySystem(7));
    EXPECT_EQ("lcm s3 ", ReleaseTrace);  // released before the failing step

    // Clears the host's failure, so the next error can only come from the workspace.
    Client->Failing.clear();
    Workspace().DocumentChangedResult = E_ACCESSDENIED;
    EXPECT_EQ(E_UNEXPECTED, NotifyDocument(1, "/p/a"));
    Workspace().DocumentChangedResult = S_OK;

    // A document whose name cannot be read stops the handler before the workspace is told.
    auto document = MakeInterfaced<TTestDocument>("/p/b");
    document->FileNameResult = E_FAIL;
    auto notification = MakeInterfaced<TDocumentNotification>(1, static_cast<IServerDocument*>(document.Get()));
    Workspace().DocumentsChanged.clear();
    // The list was emptied just before, because the refused call above may have left its own entry
    // there.
    EXPECT_EQ(E_UNEXPECTED, Module->ReceiveNotification(static_cast<IDocumentNotification*>(notification.Get())));
    EXPECT_TRUE(Workspace().DocumentsChanged.empty());
}

}  // namespace

namespace {

// A failure once the panel form exists leaves nothing behind: no module, no panel form, no
// process-wide module, and the form's callback given back.
TEST_F(ServerFactory, AFailureAfterThePanelFormExistsLeavesNothingBehind) {
    // Each case breaks one step. Either method name may be null, meaning that side does not fail.
    struct TCase {
        const char* Name;
        const char* ClientMethod;   // fails on the client
        const char* ServiceMethod;  // fails on the callback service
        // True when the callback had been registered before the failure and so has to be
        // unregistered again.
        bool Registered;
    };
    // The cases run backwards through the start-up: the callback service is fetched first, then
    // the callback is registered, then the view.
    const TCase cases[] = {
        {"the host refuses the view", "RegisterPanelView", nullptr, true},
        {"the callback cannot be registered", nullptr, "RegisterCallback", false},
        {"no callback service", "GetCallbackService", nullptr, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto client = MakeInterfaced<TTestClient>();
        if (c.ClientMethod) client->Failing[c.ClientMethod] = E_FAIL;
        if (c.ServiceMethod) client->CallbackService->Failing[c.ServiceMethod] = E_FAIL;
        // Any non-null value will do; it must come back as null.
        IServerModule* module = reinterpret_cast<IServerModule*>(1);
        EXPECT_EQ(E_UNEXPECTED, ::ServerFactory(client.Get(), &module));
        EXPECT_EQ(nullptr, module);
        EXPECT_EQ(nullptr, DesignLibraryForm);
        EXPECT_EQ(nullptr, GetServerModule().Get());
        EXPECT_TRUE(client->PanelViews.empty());
        EXPECT_TRUE(client->CallbackService->Registrations.empty());
        // Only here is there a registration to undo, and undoing it must be the last thing the
        // callback service hears.
        if (c.Registered) {
            EXPECT_EQ("unregister 1", client->CallbackService->Calls.back());
        }
        SetClient(nullptr);
    }
}

TEST_F(VelmoraModule, ThePanelIsRegisteredAfterItsCallbackAndAnswersAsTheVelmoraView) {
    ASSERT_NE(nullptr, DesignLibraryForm);
    EXPECT_EQ("DesignLibraryForm", DesignLibraryForm->Name());
    EXPECT_EQ("Velmora", DesignLibraryForm->Caption());
    EXPECT_EQ(TColor(14347504), DesignLibraryForm->Color());
    EXPECT_EQ("MS Sans Serif", DesignLibraryForm->Font().Name());
    EXPECT_EQ(-11, DesignLibraryForm->Font().Height());
    const auto& calls = Client->Calls;
    const auto service = std::find(calls.begin(), calls.end(), "GetCallbackService");
    const auto registered = std::find(calls.begin(), calls.end(), "RegisterPanelView");
    // Compares positions in the call list. A missing service call would sit at the end and fail
    // here; a missing registration would pass, but the count of panel views below catches it.
    EXPECT_LT(service, registered);
    EXPECT_EQ((std::vector<std::string>{"register 500 0"}), Client->CallbackService->Calls);
    ASSERT_EQ(1u, Client->PanelViews.size());
    ComPtr<IServerView> view;
    ASSERT_EQ(S_OK, Module->GetView(0, view.Put()));
    // The host must hold the very object the module returns as view 0, not a second view on the
    // same form.
    EXPECT_EQ(view.Get(), Client->PanelViews[0].Get());
    int32_t code = 0;
    ASSERT_EQ(S_OK, view->GetViewCode(&code));
    EXPECT_EQ(-1, code);
    WideString name;
    ASSERT_EQ(S_OK, view->GetViewName(name.Put()));
    EXPECT_EQ(WideString(u"Velmora"), name);
}

// A panel whose active tab frame raises while something is dragged over it.
class TFailingFrame : public TAbstractManagerFrame {
public:
    using TAbstractManagerFrame::TAbstractManagerFrame;
    // Throws in place of working, to see what becomes of an exception raised inside a frame when
    // the call came from the host.
    void HostDragOver(IUnknown*) override { throw Exception("the frame failed"); }
    // The remaining handlers record their calls, which shows that they are still reached after the
    // failure.
    void HostDrop(IUnknown*) override { ++Drops; }
    void HostDragEnter(int32_t Value) override { Entered.push_back(Value); }
    void HostDragLeave(int32_t Value) override { Left.push_back(Value); }
    int Drops = 0;
    std::vector<int32_t> Entered, Left;
};

// Its first tab, active at start, holds the failing frame.
class TPanelWithFrame : public TDesignLibraryForm {
public:
    // The base class gets a factory that it calls per tab; only the DItems tab receives a frame,
    // and null leaves the others without one. The new frame is also kept in Frame for the test to
    // inspect.
    explicit TPanelWithFrame(TComponent* AOwner)
        : TDesignLibraryForm(AOwner, [this](TDesignLibraryForm& Form, TPanelTab Tab) -> TAbstractManagerFrame* {
              if (Tab != TPanelTab::DItems) return nullptr;
              Frame = Create<TFailingFrame>(&Form);
              return Frame;
          }) {}
    // This initializer runs after the base constructor, so a frame made during that constructor
    // would be forgotten. The factory has to be called later than that.
    TFailingFrame* Frame = nullptr;
};

class TFeedback : public TImplements<TInterfacedObject, IHostDragFeedback> {
public:
    HRESULT FeedbackReserved03() override { return S_OK; }
    HRESULT FeedbackReserved04() override { return S_OK; }
    HRESULT FeedbackReserved05() override { return S_OK; }
    HRESULT FeedbackReserved06() override { return S_OK; }
    HRESULT FeedbackReserved07() override { return S_OK; }
    // Counts the call and then answers S_OK, both in one expression.
    HRESULT SetDragCursor(HCURSOR Cursor) override { return ++Set, S_OK; }
    int Set = 0;
};

TEST_F(VelmoraModule, TheViewHandsDragsToThePanelsActiveFrameAndAFailureAnswersUnexpected) {
    // Created without an owner, so nothing frees the form by itself; the view does so at the end
    // of the test.
    auto* form = Create<TPanelWithFrame>(nullptr);
    ComPtr<TDesignLibraryPanelView> view = MakeInterfaced<TDesignLibraryPanelView>(form);
    ComPtr<TFeedback> feedback = MakeInterfaced<TFeedback>();
    // The frame's exception must not cross the COM boundary, so the view turns it into an error
    // code.
    EXPECT_EQ(E_UNEXPECTED, view->DragOver(static_cast<IHostDragFeedback*>(feedback.Get())));
    EXPECT_EQ(1, feedback->Set);  // the view's own step ran first
    // The frame ignores what is dropped, so any COM object can serve as the data.
    auto data = MakeInterfaced<TSystemNotification>(0);
    // The failed DragOver leaves the view usable: the drop, enter and leave calls still reach the
    // same frame, with their values 4 and 5 intact.
    EXPECT_EQ(S_OK, view->Drop(static_cast<ISystemNotification*>(data.Get())));
    EXPECT_EQ(S_OK, view->DragEnter(4));
    EXPECT_EQ(S_OK, view->DragLeave(5));
    EXPECT_EQ(1, form->Frame->Drops);
    EXPECT_EQ(std::vector<int32_t>{4}, form->Frame->Entered);
    EXPECT_EQ(std::vector<int32_t>{5}, form->Frame->Left);
    // Starts as true so that the refusal is seen to be written by the view.
    bool accept = true;
    EXPECT_EQ(S_OK, view->AcceptsDrop(0, 0, 0, &accept));
    EXPECT_FALSE(accept);
    // Its frames' callers go before the lifecycle manager does.
    view->FreeFormNow();
}

}  // namespace
