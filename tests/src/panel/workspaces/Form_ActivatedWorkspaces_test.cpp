// The "Available Workspaces" dialog over a real store: the list with owners and activation, the
// spinner while the portal's own answer is awaited, who may edit and delete what, the texts of
// failed requests, and new, edited and deleted workspaces reaching the store.
#include "src/panel/workspaces/Form_ActivatedWorkspaces.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/vcl/MessageDialogs.h"
#include "rtl/ActivatedWorkspaces.h"
#include "rtl/Images.h"
#include "rtl/Rt_ManualNotifications_ULB.h"
#include "platform/win/MessageQueue.h"
#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/xp/WinXPButtons.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions_Dialog.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace velmora {
namespace {

// Owner of Gamma, and known to the portal as "Partner User". The signed-in user has no rights to
// this owner's workspaces, which the checks on editing and deleting rely on.
constexpr const char* PartnerUserGUID = "5EED0500-0000-4000-8000-000000000003";

// Fills the store with three workspaces: one of the signed-in user, one of a second user of the
// same account and one of a partner. A click that opens a modal dialog does not return until that
// dialog closes, so such clicks are put in Action and run by the script word "test-run"; the
// script's later lines then work the open dialog.
class AvailableWorkspacesDialog : public test::TLifeCycleCacheTest {
protected:
    // The base fixture comes first because AddWorkspace needs its store.
    void SetUp() override {
        test::TLifeCycleCacheTest::SetUp();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        Alpha = AddWorkspace("Alpha", test::SeedUserGUID);
        Beta = AddWorkspace("Beta", test::SeedSecondUserGUID);
        Gamma = AddWorkspace("Gamma", PartnerUserGUID);
        // The handler holds a pointer to this fixture, so the word must be unregistered before the
        // fixture goes. With no Action set it does nothing and still reports success.
        backend::RegisterPresenterCommand("test-run", "", "runs what the test hands the script",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              if (Action) Action();
                                              return true;
                                          });
    }
    // The script word goes first, then the dialog, then the shared objects, and the base fixture
    // with the store last.
    void TearDown() override {
        backend::UnregisterPresenterCommand("test-run");
        if (Dialog) Dialog->Free();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        FreeCommandManager();
        FreeMainImageList();
        FreeAmazonFileProvider();
        // An activation's refresh reconciles the file cache, which keeps the snapshot's index.
        FreeFileCacheManager();
        test::TLifeCycleCacheTest::TearDown();
    }
    // Returns the GUID of the stored workspace, by which the tests find it again. The description
    // is made from the name, so "Gamma" gets "Gamma parts".
    std::string AddWorkspace(const std::string& Name, const std::string& Owner) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        Set(workspace, &IULB_Workspace::SetDescription, Name + " parts");
        Set(workspace, &IULB_Workspace::SetOwnedByGUID, Owner);
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    // The rows can be read as soon as this returns, with no messages to pump. TearDown frees the
    // dialog, so a test opens one and leaves it alone.
    TActivatedWorkspacesForm* Open() {
        Dialog = Create<TActivatedWorkspacesForm>(nullptr);
        Dialog->FillWorkspaces(nullptr);
        return Dialog;
    }
    // Usable only once Dialog is set, as it goes straight through the pointer.
    TdxTreeList& Grid() { return *Dialog->WorkspacesGrid; }
    // Gives null when no row has the name, which the tests also use to show that a workspace is
    // not listed. It searches anew on each call, so call it again after the list has changed.
    TdxTreeListNode* Row(const std::string& Name) {
        for (int i = 0; i < Grid().Count(); ++i)
            if (Grid().Items(i)->Strings(wcName) == Name) return Grid().Items(i);
        return nullptr;
    }
    // Replaces the selection. Each name must be in the list, since the row is used without a
    // check; an empty list of names leaves nothing selected.
    void Select(const std::vector<std::string>& Names) {
        Grid().ClearSelection();
        if (!Names.empty()) Row(Names.front())->SetFocused(true);
        for (const std::string& name : Names) Row(name)->SetSelected(true);
        // The buttons are brought up to date by hand, so that the checks after it see the state
        // for this selection.
        Dialog->UpdateButtons();
    }
    // One text per row, as "name|owner|activated", in the order shown, so that a comparison covers
    // the sorting as well.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int i = 0; i < Grid().Count(); ++i) {
            TdxTreeListNode* node = Grid().Items(i);
            rows.push_back(node->Strings(wcName) + "|" + node->Strings(wcOwner) + "|" + node->Strings(wcActivated));
        }
        return rows;
    }
    // Reads from the store and not from the list. The pointer stays null when the store has no
    // such workspace.
    ComPtr<IULB_Workspace> Stored(const std::string& GUID) {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(GUID), workspace);
        return workspace;
    }
    // Runs all lines before it returns; a result of 0 means that none failed, and the script's own
    // error text goes into the failure message.
    void RunScript(const std::string& Lines) {
        std::istringstream lines(Lines);
        backend::TPresenterScript script(lines, "test");
        std::string errors;
        EXPECT_EQ(0, script.Run(errors)) << errors;
    }

    test::TIsolatedUser User;
    TActivatedWorkspacesForm* Dialog = nullptr;
    // What "test-run" does. It must be set before RunScript and stays set between scripts, so a
    // later script can repeat the same click. The lambdas refer to locals of the test, so it must
    // not run after the test body ends.
    std::function<void()> Action;
    std::string Alpha, Beta, Gamma;
};

TEST_F(AvailableWorkspacesDialog, TheFormHasItsGridButtonsAndMenu) {
    Open();
    EXPECT_EQ("Available Workspaces", Dialog->Caption());
    EXPECT_EQ(572, Dialog->ClientWidth());
    EXPECT_EQ(441, Dialog->ClientHeight());
    // Listed in column order, because the cells are addressed by column index.
    const struct {
        const char* Name;
        const char* Caption;
        bool Visible;
    } columns[] = {{"WorkspaceNameColumn", "Workspace Name", true},
                   {"DescriptionColumn", "Description", true},
                   {"OwnedByNameColumn", "Owner", true},
                   {"ActivatedColumn", "Activated", true},
                   {"WorkspaceGUIDColumn", "GUID", false}};
    // ASSERT and not EXPECT: with fewer columns the loop would reach past the last one.
    ASSERT_EQ(5, Grid().ColumnCount());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(columns[i].Name);
        EXPECT_EQ(columns[i].Name, Grid().Columns(i)->Name());
        EXPECT_EQ(columns[i].Caption, Grid().Columns(i)->Caption());
        EXPECT_EQ(columns[i].Visible, Grid().Columns(i)->Visible());
    }
    EXPECT_EQ(csUp, Grid().Columns(wcName)->Sorted());
    // The cast is what proves that this is a check box column and not plain text; it gives null
    // for another class.
    auto* check = dynamic_cast<TdxTreeListCheckColumn*>(Grid().Columns(wcActivated));
    ASSERT_NE(nullptr, check);
    EXPECT_TRUE(Grid().Options().Contains(aoMultiSelect));
    EXPECT_TRUE(Grid().Options().Contains(aoEditing));
    EXPECT_EQ("&Close", Dialog->CloseButton->Caption());
    // Close is an mrOk button and the default one, so Enter closes the dialog just as a click
    // does.
    EXPECT_EQ(mrOk, Dialog->CloseButton->ModalResult());
    EXPECT_TRUE(Dialog->CloseButton->Default());
    EXPECT_EQ("&New", Dialog->NewButton->Caption());
    EXPECT_EQ("&Edit", Dialog->EditButton->Caption());
    EXPECT_EQ("&Delete", Dialog->DeleteButton->Caption());
    EXPECT_EQ("New...", Dialog->NewWorkspaceMenuItem->Caption());
    EXPECT_EQ("Edit...", Dialog->EditWorkspaceMenuItem->Caption());
    EXPECT_EQ("Delete...", Dialog->DeleteWorkspaceMenuItem->Caption());
}

TEST_F(AvailableWorkspacesDialog, EveryWorkspaceIsListedWithItsOwnerAndActivationSortedByName) {
    // Activated before the form is filled, so that Beta's tick can only come from the manager's
    // list.
    Manager->ActivatedWorkspaces()->Add(Beta);
    AddWorkspace("Delta", "5EED0500-0000-4000-8000-0000000000FF");  // an owner PRT does not know
    Open();
    // "Local Workspace" is not one of the fixture's three: it was in the store before. Delta's
    // owner cannot be resolved, which leaves the owner cell empty but still keeps the row.
    EXPECT_EQ((std::vector<std::string>{"Alpha|Local User|False", "Beta|Second User|True", "Delta||False",
                                        "Gamma|Partner User|False", "Local Workspace|Local User|False"}),
              Rows());
    // The GUID column is hidden but filled; it ties a row to its workspace.
    EXPECT_EQ(Gamma, Row("Gamma")->Strings(wcGUID));
    EXPECT_EQ("Gamma parts", Row("Gamma")->Strings(wcDescription));
    EXPECT_EQ(94, Row("Gamma")->ImageIndex());
}

TEST_F(AvailableWorkspacesDialog, TheCachesAnswerShowsTheSpinnerUntilThePortalsOwnAnswer) {
    Dialog = Create<TActivatedWorkspacesForm>(nullptr);
    std::vector<std::string> heard;
    Dialog->FillWorkspaces(nullptr);
    // Emptied so that the rows counted below can only come from the answers to the next request.
    Grid().Clear();
    ASSERT_TRUE(Manager->GetAllWorkspaces(Dialog->Caller().Get(), nullptr));
    // The two answers arrive one by one from the queue.
    MSG message{};
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&message);
        // The state is noted after each message, so the order of the notes is the order in which
        // the dialog changed.
        heard.push_back(Grid().Visible() ? "grid " + std::to_string(Grid().Count()) : "spinner");
        // Ends the loop after eleven messages, should something keep posting; the comparison below
        // then fails instead of the test hanging.
        if (heard.size() > 10) break;
    }
    // The first answer hides the grid and the second shows it again with four rows: the fixture's
    // three and the one already stored.
    EXPECT_EQ((std::vector<std::string>{"spinner", "grid 4"}), heard);
    EXPECT_FALSE(Dialog->WhirlyImage->Visible());
}

// Edit needs exactly one selected workspace and Delete at least one, and both need rights to all
// that are selected. Alpha with Beta can thus be deleted but not edited, while Gamma in the
// selection blocks both.
TEST_F(AvailableWorkspacesDialog, EditAndDeleteNeedRightsToEverySelectedWorkspace) {
    Open();
    const struct {
        std::vector<std::string> Selected;
        bool Edit, Delete;
    } cases[] = {
        {{"Alpha"}, true, true},
        {{"Beta"}, true, true},  // another user of the same account
        {{"Gamma"}, false, false},
        {{"Alpha", "Beta"}, false, true},
        {{"Alpha", "Gamma"}, false, false},
        {{}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Selected));
        Select(c.Selected);
        EXPECT_EQ(c.Edit, Dialog->EditButton->Enabled());
        EXPECT_EQ(c.Delete, Dialog->DeleteButton->Enabled());
        // The menu sets its items when it pops up, so the handler is called here in place of a
        // right click.
        Dialog->WorkspacesMenu->OnPopup(Dialog->WorkspacesMenu);
        EXPECT_TRUE(Dialog->NewWorkspaceMenuItem->Enabled());
        EXPECT_EQ(c.Edit, Dialog->EditWorkspaceMenuItem->Enabled());
        // The menu hides Delete when it is not allowed, whereas Edit stays in view but disabled.
        EXPECT_EQ(c.Delete, Dialog->DeleteWorkspaceMenuItem->Visible());
    }
    // Rights go with the session: after signing out, even the user's own Alpha can no longer be
    // changed.
    ASSERT_EQ(S_OK, Portal->SignOut());
    Select({"Alpha"});
    EXPECT_FALSE(Dialog->EditButton->Enabled());
    EXPECT_FALSE(Dialog->DeleteButton->Enabled());
    Dialog->WorkspacesMenu->OnPopup(Dialog->WorkspacesMenu);
    EXPECT_FALSE(Dialog->NewWorkspaceMenuItem->Enabled());
    // Signed out, New does nothing: no dialog opens (none is expected).
    Dialog->NewButton->Click();
}

TEST_F(AvailableWorkspacesDialog, FailedRequestsNameTheWorkspaceAndThePortalsReason) {
    // The list that travels with a request and gives the failure text its workspace name.
    ComPtr<IInterfaceList> named = NewInterfaceList();
    TLifeCycleManager::SetContextValue(named.Get(), "WorkspaceName", "Delta");
    const struct {
        const char* Verb;
        bool Named;
        const char* Message;  // nullptr: no result at all
        const char* Expected;
    } cases[] = {
        {"add", true, "denied", "Unable to add workspace: Delta.\r\ndenied"},
        {"add", false, "denied", "Unable to  add workspace.\r\ndenied"},
        {"add", false, nullptr, "Unable to  add workspace."},
        {"edit", true, "", "Unable to edit workspace: Delta."},
        {"edit", false, nullptr, "Unable to  edit workspace."},
    };
    // The portal's reason goes on a second line when there is one. A result with an empty message
    // and a missing result both leave the first line alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        ComPtr<IResult_AddUpdateList> result;
        if (c.Message) {
            result = NewPortalObject<TResult_AddUpdateList>().As<IResult_AddUpdateList>();
            result->SetSuccess(0);
            result->SetMessage(WideString(c.Message).c_bstr());
        }
        // The empty list is a temporary that lives until the end of this full expression, so its
        // pointer stays valid during the call.
        EXPECT_EQ(c.Expected,
                  WorkspaceRequestFailureText(c.Verb, result.Get(), c.Named ? named.Get() : NewInterfaceList().Get()));
    }
}

TEST_F(AvailableWorkspacesDialog, ANewWorkspaceTypedInTheDialogReachesTheStoreAndTheList) {
    Open();
    // New opens a modal dialog, so the click has to come from within the script that fills it in.
    Action = [&] { Dialog->NewButton->Click(); };
    // The modal dialog is announced before "test-run" opens it. The name is typed with blanks
    // around it, and the lookup below finds it without them.
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "set Edit_Name Text \"  Delta  \"\n"
        "set Edit_Description Text \"Delta parts\"\n"
        "click Button_Ok\n");
    // The list changes only when the answer to the request has been handled, so Settle comes
    // before the checks.
    Settle();
    ComPtr<IULB_Workspace> delta;
    Manager->GetWorkspaceByName(WideString("Delta"), delta);
    ASSERT_TRUE(delta);
    EXPECT_NE(nullptr, Row("Delta"));
    EXPECT_TRUE(User.Shown.empty());

    // From here the portal refuses the add. Action is still the click on New from above.
    Fail("AddWorkspaces", "denied");
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "set Edit_Name Text Epsilon\n"
        "set Edit_Description Text \"Epsilon parts\"\n"
        "click Button_Ok\n");
    Settle();
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Error Adding Workspace", User.Shown[0].Caption);
    // A position of 0 means that the text starts with this sentence; what follows it is left open.
    EXPECT_EQ(0u, User.Shown[0].Message.rfind("Unable to add workspace: Epsilon."));
    // A refused workspace must not stay behind as a row.
    EXPECT_EQ(nullptr, Row("Epsilon"));
}

TEST_F(AvailableWorkspacesDialog, AnEditSendsTheCopyAndDropsTheCachedAccount) {
    // Built by hand because AddWorkspace sets no account fields, and the file provider needs them
    // to make an account.
    ComPtr<IULB_Workspace> kappa;
    ULB->NewWorkspace(kappa.Put());
    Set(kappa, &IULB_Workspace::SetWorkspaceName, "Kappa");
    Set(kappa, &IULB_Workspace::SetOwnedByGUID, test::SeedUserGUID);
    Set(kappa, &IULB_Workspace::SetAmazonS3AccountName, "Kappa account");
    Set(kappa, &IULB_Workspace::SetAmazonS3BucketName, "kappa");
    Set(kappa, &IULB_Workspace::SetAmazonS3PublicKey, "QUs=");
    Set(kappa, &IULB_Workspace::SetAmazonS3PrivateKey, "U0s=");
    const std::string kappaGUID = Add(&IManualCache_ULB::AddWorkspaces, kappa);
    // Asking for the account puts it in the provider's cache. The count of 1 is the starting point
    // without which the 0 after the edit would prove nothing.
    ASSERT_NE(nullptr, GetAmazonFileProvider()->GetAccount(Stored(kappaGUID).Get()));
    ASSERT_EQ(1, GetAmazonFileProvider()->AccountCount());
    Open();
    Select({"Kappa"});
    Action = [&] { Dialog->EditButton->Click(); };
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "set Edit_Description Text \"Kappa parts\"\n"
        "click Button_Ok\n");
    Settle();
    // Changing just the description is enough to drop the account, so none built from the earlier
    // record stays in use.
    EXPECT_EQ(0, GetAmazonFileProvider()->AccountCount());

    Select({"Alpha"});
    Action = [&] { Dialog->EditButton->Click(); };
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "set Edit_Name Text \"Alpha renamed\"\n"
        "click Button_Ok\n");
    Settle();
    EXPECT_EQ("Alpha renamed", records::Text(Stored(Alpha).Get(), &IULB_Workspace::GetWorkspaceName));
    EXPECT_NE(nullptr, Row("Alpha renamed"));

    // The update is refused this time. Action from the Alpha round is reused, as it clicks Edit
    // for whatever is selected.
    Fail("UpdateWorkspaces", "denied");
    Select({"Beta"});
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "set Edit_Name Text \"Beta renamed\"\n"
        "click Button_Ok\n");
    Settle();
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Error Editing Workspace", User.Shown[0].Caption);
    // The message gives the stored name: with the typed one it would go on as "Beta renamed" and
    // the full stop after "Beta" would not match.
    EXPECT_EQ(0u, User.Shown[0].Message.rfind("Unable to edit workspace: Beta.")) << User.Shown[0].Message;
    // The edit was made on a copy, so a refusal leaves the stored name as it was.
    EXPECT_EQ("Beta", records::Text(Stored(Beta).Get(), &IULB_Workspace::GetWorkspaceName));
}

TEST_F(AvailableWorkspacesDialog, DeletingAsksWithTheNamesAndDeletesWithRefreshSuspended) {
    Open();
    std::vector<std::string> calls;
    // Both hooks write to one list, which shows their order as well as their number.
    Dialog->SuspendAutoRefresh = [&] { calls.push_back("suspend"); };
    Dialog->ResumeAutoRefresh = [&] { calls.push_back("resume"); };
    Select({"Alpha", "Beta"});
    // The answer must be queued before the click, because the question is asked and answered
    // inside it.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    Dialog->DeleteButton->Click();
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Confirm Delete Workspaces", User.Shown[0].Caption);
    EXPECT_EQ("Are you sure you want to delete the workspaces\r\n\r\n    Alpha\r\n    Beta\r\n\r\n and all their contents?",
              User.Shown[0].Message);
    // Answering No ends it before the refresh is suspended and before anything is deleted.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Stored(Alpha));

    // Each deletion runs in its own progress dialog.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Action = [&] { Dialog->DeleteButton->Click(); };
    // Two workspaces mean two progress dialogs, so two are announced before the click.
    RunScript(
        "expect-modal TTransactionProgressForm\n"
        "expect-modal TTransactionProgressForm\n"
        "test-run\n"
        "advance 500\n"
        "advance 500\n"
        "advance 500\n"
        "advance 500\n"
        "advance 500\n"
        "advance 500\n");
    Settle();
    EXPECT_FALSE(Stored(Alpha));
    EXPECT_FALSE(Stored(Beta));
    EXPECT_TRUE(Stored(Gamma));
    // One suspend and one resume enclose both deletions; there is not a pair for each workspace.
    EXPECT_EQ((std::vector<std::string>{"suspend", "resume"}), calls);
    EXPECT_EQ(nullptr, Row("Alpha"));

    // A single workspace has its own wording: the caption is in the singular and the name stands
    // within the sentence instead of in a list.
    Select({"Gamma"});
    // Cleared so that the count of 1 below covers this question alone.
    User.Shown.clear();
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    Dialog->DeleteSelectedWorkspaces();
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Confirm Delete Workspace", User.Shown[0].Caption);
    EXPECT_EQ("Are you sure you want to delete the workspace Gamma and all its contents?", User.Shown[0].Message);
}

TEST_F(AvailableWorkspacesDialog, ClosingDeactivatesUntickedAndActivatesTickedWorkspaces) {
    TActivatedWorkspaces* activated = Manager->ActivatedWorkspaces();
    // Alpha is active before the form opens, so clearing its tick is a real change.
    activated->Add(Alpha);
    Open();
    Row("Alpha")->SetStrings(wcActivated, "False");
    Row("Beta")->SetStrings(wcActivated, "True");
    Row("Gamma")->SetStrings(wcActivated, "True");
    // Each activation waits in its progress dialog for the workspace's refresh, which comes
    // back from the message loop as the lifecycle manager's broadcast.
    std::vector<std::string> refreshed;
    // A window that turns a posted message into the manager's broadcast.
    HWND broadcaster = win::AllocateHWnd([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != WM_APP) return 0;
        ComPtr<IPortalNotification_RefreshULB_Universe> notification(
            NewInterfaced<TPortalNotification_RefreshULB_Universe>(WideString(), nullptr, nullptr, nullptr));
        Manager->BroadcastNotification(notification.Get());
        return 0;
    });
    activated->SetRefreshWorkspace([&](const std::string& GUID, bool) {
        refreshed.push_back(GUID);
        // Posted and not sent: PostMessage returns at once, so the broadcast comes only after this
        // callback has returned and the activation is waiting for it.
        PostMessage(broadcaster, WM_APP, 0, 0);
    });
    // Sets the activated list to match the ticks and returns the GUID of the workspace activated
    // last.
    const std::string last = Dialog->ApplyActivation();
    win::DeallocateHWnd(broadcaster);
    // Activations follow the order of the rows, and dropping Alpha asks for no refresh.
    EXPECT_EQ((std::vector<std::string>{Beta, Gamma}), refreshed);
    EXPECT_FALSE(activated->Contains(Alpha));
    EXPECT_TRUE(activated->Contains(Beta));
    EXPECT_TRUE(activated->Contains(Gamma));
    EXPECT_EQ(Gamma, last);
}

}  // namespace
}  // namespace velmora
