/*
 * Runs a real TDesignLibraryForm against a test cache and a test host client, with its tab frames
 * replaced by recorders, so that tests can compare exact sequences of calls. A test sets its
 * options first, builds the form with MakeForm, which reads settings at construction, and then
 * calls ShowReady, which shows it and delivers the queued cache completions so that the selector
 * fills and the periodic refresh gets registered. From there the tests follow three linked states:
 * the selected workspace, the suspension count with its pending refreshes, and the registration
 * kept by the callback service. Destroying the form writes the settings back, so the client has to
 * outlive it.
 */
#include "src/panel/Form_Velmora.h"

#include "platform/vcl/Forms.h"
#include "rtl/Form_Progress.h"
#include "rtl/Rt_Currency.h"
#include "rtl/Images.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPImages.h"
#include "rtl/xp/XPTabs.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Rt_PanelUtils.h"
#include "tests/support/LifeCycleTesting.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace velmora;

// A frame that writes what the panel tells it into the test's log, prefixed with its tab.
class TRecordingFrame : public TAbstractManagerFrame {
public:
    // The log is held by reference and shared by the frames of all tabs, which makes the order
    // between tabs visible as well. It has to outlive the frames.
    TRecordingFrame(TComponent* AOwner, std::string Tab, std::vector<std::string>& Log)
        : TAbstractManagerFrame(AOwner), FTab(std::move(Tab)), FLog(Log) {}
    void SetWorkspace(IULB_Workspace* Workspace) override {
        // A null workspace is logged as "nil", so being told of no workspace differs from being
        // told nothing. The name is logged instead of the GUID, which gives entries such as
        // "D-Items: SetWorkspace Beta".
        Write("SetWorkspace " + (Workspace ? records::Text(Workspace, &IULB_Workspace::GetWorkspaceName) : "nil"));
    }
    void SetCurrency(const std::string& Code) override { Write("SetCurrency " + Code); }
    void SetProductionQuantity(int Quantity) override { Write("SetProductionQuantity " + std::to_string(Quantity)); }
    void RefreshView() override { Write("RefreshView"); }
    void ContactsChanged() override { Write("ContactsChanged"); }
    void LoadLayout(IOptionsReader*) override { Write("LoadLayout"); }
    void SaveLayout(IOptionsWriter*) override { Write("SaveLayout"); }

private:
    void Write(const std::string& What) { FLog.push_back(FTab + ": " + What); }
    std::string FTab;
    std::vector<std::string>& FLog;
};

// Indexed by the integer value of TPanelTab, so the order here must follow that enumeration. The
// array is sized by PanelTabCount: a new tab without a name here would leave a null pointer that
// the tests turn into a std::string.
const char* const TabNames[PanelTabCount] = {"D-Items", "Documents", "Sourcing", "Inventory", "Admin"};

// Gives each test three workspaces in the cache, of which Alpha and Beta are activated and Gamma
// is only known. The form is not built here, because tests need to set options or activations
// before it exists.
class PanelFormTest : public test::TLifeCycleCacheTest {
public:
    // The base goes first, because AddWorkspace and the activations use the cache and the manager
    // it provides.
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        Client = MakeInterfaced<test::TTestClientWithOptions>();
        Scope = std::make_unique<test::TClientScope>(Client.Get());
        Alpha = AddWorkspace("Alpha");
        Beta = AddWorkspace("Beta");
        Gamma = AddWorkspace("Gamma");
        Manager->ActivatedWorkspaces()->Add(Alpha);
        Manager->ActivatedWorkspaces()->Add(Beta);
    }
    // The form goes first, since its destruction still writes settings to the client's options.
    // The shared managers follow once no panel uses them, and the base comes last.
    void TearDown() override {
        FreeForm();
        Scope.reset();
        FreeMainImageList();
        // What the panel's refreshes and ticks made along the way.
        FreeDocumentManager();
        FreeFileCacheManager();
        FreeAmazonFileProvider();
        FreeExchangeRateTable();
        TLifeCycleCacheTest::TearDown();
    }

    // Adds a workspace to the cache without activating it, and returns the GUID by which the tests
    // later activate or select it.
    std::string AddWorkspace(const std::string& Name) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    // Puts a stored value straight into the host's options. Settings are read while the form is
    // constructed, so call this before MakeForm.
    void Option(const std::string& Key, const std::string& Value) {
        Client->Options->Values[{"Velmora", "DesignLibraryForm", Key}] = Value;
    }
    // The factory passes the form as owner of each recorder, so freeing the form frees its frames
    // too. Form is a plain pointer that this overwrites: call FreeForm before making a second one.
    TDesignLibraryForm* MakeForm() {
        Form = Create<TDesignLibraryForm>(nullptr, [this](TDesignLibraryForm& Owner, TPanelTab Tab) -> TAbstractManagerFrame* {
            return Create<TRecordingFrame>(&Owner, TabNames[int(Tab)], Log);
        });
        return Form;
    }
    // Does nothing without a form, so a test may free it early to look at what was stored and
    // TearDown can still call this.
    void FreeForm() {
        if (Form) Form->Free();
        Form = nullptr;
    }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < Form->WorkspaceCombo->GetItems().Count(); ++i) items.push_back(Form->WorkspaceCombo->GetItems()[i]);
        return items;
    }
    std::string Selected() { return Form->WorkspaceCombo->GetText(); }
    // The state the host's callback service keeps for the panel's refresh callback (-1: none).
    int32_t RefreshState() {
        auto& registrations = Client->CallbackService->Registrations;
        auto found = registrations.find(Form->RefreshCookie());
        return found == registrations.end() ? -1 : found->second.State;
    }
    // The panel shown with every cache ready: its ULB start-up ran.
    void ShowReady() {
        Form->Show();
        Pump();
        ASSERT_NE(0u, Form->RefreshCookie());
    }
    void SignOutPortal() { ASSERT_EQ(S_OK, Portal->SignOut()); }
    // Delivers what is waiting (the cache's completions come through the message queue).
    static void Pump() { Application()->ProcessMessages(); }

    ComPtr<test::TTestClientWithOptions> Client;
    std::unique_ptr<test::TClientScope> Scope;
    TDesignLibraryForm* Form = nullptr;
    std::vector<std::string> Log;
    std::string Alpha, Beta, Gamma;
};

TEST_F(PanelFormTest, ConstructionLoadsEveryFrameInTabOrderAndGivesEachNoWorkspace) {
    MakeForm();
    std::vector<std::string> expected;
    for (const char* tab : TabNames) expected.push_back(std::string(tab) + ": LoadLayout");
    // Two separate loops, because all layouts must be loaded before the first frame is told its
    // workspace; interleaved calls would fail the comparison.
    for (const char* tab : TabNames) expected.push_back(std::string(tab) + ": SetWorkspace nil");
    EXPECT_EQ(expected, Log);
    for (int i = 0; i < PanelTabCount; ++i) EXPECT_EQ(Form->TabSheet(TPanelTab(i)), Form->Frame(TPanelTab(i))->Parent());
    EXPECT_EQ(Form->Frame(TPanelTab::DItems), Form->ActiveFrame());
    EXPECT_TRUE(Items().empty()) << "nothing before the panel is shown";
    EXPECT_EQ(0u, Form->RefreshCookie());
    EXPECT_FALSE(Form->RefreshButton->Enabled());
    EXPECT_EQ(7, Form->TopLevelImages->Count());
}

TEST_F(PanelFormTest, TheSelectorListsActivatedWorkspacesSortedAndSelectsTheGivenOneElseTheFirst) {
    MakeForm();
    Manager->ActivatedWorkspaces()->Add(Gamma);
    const std::string Unknown = "00000000-0000-4000-8000-0000000000FF";
    // The rows depend on their order: Gamma is active for the first two and removed from the third
    // on. The unknown GUID matches no entry, so the first in sorted order, Alpha, is selected, and
    // Gamma's own GUID ends the same way once it is no longer listed.
    struct Case {
        std::string GUID;
        bool GammaActive;
        std::vector<std::string> Items;
        const char* Selected;
    } cases[] = {
        {Beta, true, {"Alpha", "Beta", "Gamma"}, "Beta"},
        {Unknown, true, {"Alpha", "Beta", "Gamma"}, "Alpha"},
        {"", false, {"Alpha", "Beta"}, "Alpha"},
        {Gamma, false, {"Alpha", "Beta"}, "Alpha"},  // no longer activated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.GUID);
        if (!c.GammaActive) Manager->ActivatedWorkspaces()->Remove(Gamma);
        Form->FillWorkspaceCombo(c.GUID);
        EXPECT_EQ(c.Items, Items());
        EXPECT_EQ(c.Selected, Selected());
    }
    // The GUIDs compare exactly: one in other letters is another workspace.
    std::string lower = Beta;
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    Form->FillWorkspaceCombo(lower);
    EXPECT_EQ("Alpha", Selected());
}

TEST_F(PanelFormTest, AnyWorkspaceNameIsListedAsItIs) {
    MakeForm();
    // Covers an empty name, one that Beta already has, an ampersand, which VCL captions otherwise
    // treat as a shortcut mark, and UTF-8 text beyond ASCII.
    const std::vector<std::string> names = {"", "Beta", "R&D", "\xCE\xA9mega \xE6\x97\xA5\xE6\x9C\xAC"};
    std::vector<std::string> guids;
    for (const std::string& name : names) {
        guids.push_back(AddWorkspace(name));
        ASSERT_FALSE(guids.back().empty()) << name;
        Manager->ActivatedWorkspaces()->Add(guids.back());
    }
    // The duplicated name is another workspace: both stay, each with its own GUID.
    Form->FillWorkspaceCombo(guids[1]);
    // Six entries: the four added here and the fixture's Alpha and Beta. The empty name sorts
    // first and the non-ASCII one last.
    EXPECT_EQ((std::vector<std::string>{"", "Alpha", "Beta", "Beta", "R&D", names[3]}), Items());
    // The text "Beta" would fit two entries, so only the GUID can show that the right one was
    // selected.
    EXPECT_EQ(guids[1], Form->GetSelectedWorkspaceGUID());
    Form->FillWorkspaceCombo(guids[3]);
    EXPECT_EQ(names[3], Selected());
}

TEST_F(PanelFormTest, PortalEventsChangeNothingWhileHiddenForOtherServicesOrWhileTheHostShutsDown) {
    MakeForm();
    // A cache-available event names its service; none of these is the panel's.
    class TEvent : public TImplements<TInterfacedObject, IPortalSessionNotification> {
    public:
        explicit TEvent(std::string Service) : FService(std::move(Service)) {}
        HRESULT GetCode(int32_t* Code) override { return *Code = 5, S_OK; }
        // Detach hands the string over to the caller, who frees it, as COM expects of an out
        // parameter.
        HRESULT GetServiceName(BSTR* Name) override { return *Name = WideString(FService).Detach(), S_OK; }

    private:
        std::string FService;
    };
    Form->CacheAvailable(MakeInterfaced<TEvent>("ULB").Get());
    EXPECT_TRUE(Items().empty()) << "hidden: nothing";
    EXPECT_EQ(0u, Form->RefreshCookie());
    ShowReady();
    // A copy taken before the events. If it still equals the counter afterwards, none of them made
    // the panel register, remove or change a callback.
    const auto calls = Client->CallbackService->Calls;
    for (const char* service : {"XYZ", "", "ulb "}) Form->CacheAvailable(MakeInterfaced<TEvent>(service).Get());
    Form->CacheAvailable(MakeInterfaced<TEvent>("ulb").Get());  // ready once: a second time changes nothing
    EXPECT_EQ(calls, Client->CallbackService->Calls);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), Items());

    // While the host shuts down the sign-in state stays as it was.
    Client->ShuttingDown = true;
    SignOutPortal();
    // The handler is called twice with the portal already signed out both times, so the host's
    // shutdown flag alone explains why the button changes only at the second call.
    Form->PortalSignedOut();
    EXPECT_EQ("Sign Out", Form->SignInButton->Hint());
    Client->ShuttingDown = false;
    Form->PortalSignedOut();
    EXPECT_EQ("Sign In", Form->SignInButton->Hint());
    EXPECT_EQ(4, Form->SignInButton->ImageIndex());
    EXPECT_FALSE(Form->WorkspacesButton->Enabled());
}

TEST_F(PanelFormTest, NestedUpdatesReachOnlyTheActiveFrameOnceAtTheOutermostEnd) {
    MakeForm();
    Form->FillWorkspaceCombo(Alpha);
    Log.clear();
    // Away and back inside nested updates: one refresh, no change of workspace.
    Form->BeginWorkspaceUpdate();
    Form->BeginWorkspaceUpdate();
    // Beta is selected only between the two ends. At the outermost end the workspace is Alpha
    // again, so the frame gets RefreshView and not SetWorkspace.
    SelectGuid(Form->WorkspaceCombo, Beta);
    Form->EndWorkspaceUpdate();
    SelectGuid(Form->WorkspaceCombo, Alpha);
    EXPECT_TRUE(Log.empty());
    Form->EndWorkspaceUpdate();
    EXPECT_EQ(std::vector<std::string>{"D-Items: RefreshView"}, Log);

    Log.clear();
    Form->BeginWorkspaceUpdate();
    // Here the workspace at the end differs from the one at the beginning, so the single call is
    // SetWorkspace with the new one.
    SelectGuid(Form->WorkspaceCombo, Beta);
    Form->EndWorkspaceUpdate();
    EXPECT_EQ(std::vector<std::string>{"D-Items: SetWorkspace Beta"}, Log);

    // Outside an update a change goes straight to the active frame; a change of tab tells the
    // new tab's frame the selected workspace, and the frames not shown hear nothing.
    Log.clear();
    // Index 0 is Alpha, as the list is sorted, and Beta was selected until now, so this is a real
    // change.
    Form->WorkspaceCombo->SetItemIndex(0);
    Form->ShowTab(Form->TabSheet(TPanelTab::Sourcing));
    EXPECT_EQ((std::vector<std::string>{"D-Items: SetWorkspace Alpha", "Sourcing: RefreshView"}), Log);
    Log.clear();
    // Switching by the active page gives the new frame SetWorkspace, whereas ShowTab above reached
    // its frame with RefreshView.
    Form->TopLevelTabs->SetActivePage(Form->TabSheet(TPanelTab::Inventory));
    EXPECT_EQ(std::vector<std::string>{"Inventory: SetWorkspace Alpha"}, Log);
    // An unbalanced end changes nothing.
    Log.clear();
    Form->EndWorkspaceUpdate();
    EXPECT_TRUE(Log.empty());
}

TEST_F(PanelFormTest, TheReadyPanelSelectsTheStoredWorkspaceAndRegistersItsRefreshOnce) {
    Option("FocusedWorkspaceGUID", Beta);
    MakeForm();
    Form->CacheAvailable(nullptr);
    EXPECT_TRUE(Items().empty()) << "hidden: nothing happens";
    ShowReady();
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), Items());
    EXPECT_EQ("Beta", Selected());
    EXPECT_EQ(1, RefreshState());
    EXPECT_EQ(TDesignLibraryForm::RefreshInterval, Client->CallbackService->Registrations[Form->RefreshCookie()].Interval);
    EXPECT_TRUE(Form->RefreshButton->Enabled());
    // The hint names what a click would do, so a signed-in panel shows "Sign Out".
    EXPECT_EQ("Sign Out", Form->SignInButton->Hint());
    EXPECT_EQ(6, Form->SignInButton->ImageIndex());
    // Hiding removes one registration and showing adds one, so an equal count at the end rules out
    // both a leftover and a duplicate.
    const size_t registrations = Client->CallbackService->Registrations.size();
    Form->PortalSignedOut();
    Form->PortalSignedIn();
    Form->Hide();
    Form->Show();
    EXPECT_EQ(registrations, Client->CallbackService->Registrations.size()) << "hide and show: one registration again";
    EXPECT_EQ("Beta", Selected());
}

TEST_F(PanelFormTest, HidingUnregistersTheRefreshAndShowingRegistersItAgain) {
    MakeForm();
    ShowReady();
    // Kept before hiding, because the panel's own cookie is zero afterwards and the old
    // registration could not be looked up.
    const DWORD first = Form->RefreshCookie();
    Form->Hide();
    EXPECT_EQ(0u, Form->RefreshCookie());
    EXPECT_EQ(0u, Client->CallbackService->Registrations.count(first));
    EXPECT_FALSE(Form->RefreshButton->Enabled());
    Form->Show();
    ASSERT_NE(0u, Form->RefreshCookie());
    // A fresh cookie lets the panel tell a tick of the earlier registration from one of its own.
    EXPECT_NE(first, Form->RefreshCookie());
    EXPECT_EQ(1, RefreshState());
    EXPECT_TRUE(Form->RefreshButton->Enabled());
}

TEST_F(PanelFormTest, TheRefreshButtonIsEnabledExactlyWhenRegisteredRunningSignedInAndAWorkspaceIsShown) {
    MakeForm();
    ShowReady();
    // Each row breaks one condition and then restores it, so the others hold while it is tested.
    struct Case {
        const char* What;
        std::function<void()> Change, Undo;
    } cases[] = {
        {"not registered", [&] { Form->Hide(); }, [&] { Form->Show(); }},
        {"stopped", [&] { Form->SuspendAutoRefresh(); }, [&] { Form->ResumeAutoRefresh(); }},
        {"signed out", [&] { SignOutPortal(); }, [&] { SignIn(test::SeedUser); }},
        {"no workspace", [&] { ClearGuidCombo(Form->WorkspaceCombo); }, [&] { Form->FillWorkspaceCombo(Beta); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The comma operator runs the update before the state is read. This also proves that the
        // previous row's Undo restored the button, so a later false belongs to this row's change.
        ASSERT_TRUE((Form->UpdateRefreshButton(), Form->RefreshButton->Enabled()));
        c.Change();
        Form->UpdateRefreshButton();
        EXPECT_FALSE(Form->RefreshButton->Enabled());
        c.Undo();
        Form->UpdateRefreshButton();
        EXPECT_TRUE(Form->RefreshButton->Enabled());
    }
}

TEST_F(PanelFormTest, SuspensionsNestAndNeverGoBelowNothing) {
    MakeForm();
    ShowReady();
    // Each row: an action, then the suspension count and the callback's state after it.
    struct Step {
        const char* What;
        void (TDesignLibraryForm::*Action)();
        int Count;
        int32_t State;
    } steps[] = {
        {"suspend", &TDesignLibraryForm::SuspendAutoRefresh, 1, 0},
        {"suspend again", &TDesignLibraryForm::SuspendAutoRefresh, 2, 0},
        {"resume once", &TDesignLibraryForm::ResumeAutoRefresh, 1, 0},
        {"resume twice", &TDesignLibraryForm::ResumeAutoRefresh, 0, 1},
        {"resume too often", &TDesignLibraryForm::ResumeAutoRefresh, 0, 1},
        {"a later suspension still stops", &TDesignLibraryForm::SuspendAutoRefresh, 1, 0},
    };
    // The last two rows work together. If the surplus resume took the count to -1, the next
    // suspension would only bring it to 0 and the timer would keep running; staying at 0, it goes
    // to 1 and the state to 0.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        (Form->*s.Action)();
        EXPECT_EQ(s.Count, Form->SuspendCount());
        EXPECT_EQ(s.State, RefreshState());
    }
}

TEST_F(PanelFormTest, OnlyThePortalsAnswerToTheRefreshThePanelSentResumes) {
    MakeForm();
    ShowReady();
    // Sending adds one pending refresh and one suspension, which holds the timer until the portal
    // has answered. The cached results arrive first and must not end the suspension.
    Form->RefreshSelectedWorkspace(TRefreshMode::Refresh);
    EXPECT_EQ(1, Form->PendingRefreshes());
    EXPECT_EQ(1, Form->SuspendCount());
    EXPECT_EQ(0, RefreshState());
    EXPECT_FALSE(Form->RefreshButton->Enabled());
    Pump();  // "Cache results", then the portal's answer
    EXPECT_EQ(0, Form->PendingRefreshes());
    EXPECT_EQ(0, Form->SuspendCount());
    EXPECT_EQ(1, RefreshState());

    // Someone else's refresh (an activation) completes twice as well: the panel's count stays.
    Manager->RefreshWorkspace(Alpha, false);
    Pump();
    EXPECT_EQ(0, Form->SuspendCount());
    // So a transaction's suspension still stops the timer, and its end starts it again.
    Form->SuspendAutoRefresh();
    EXPECT_EQ(0, RefreshState());
    Manager->RefreshWorkspace(Alpha, false);
    Pump();
    EXPECT_EQ(1, Form->SuspendCount()) << "a foreign refresh ends no suspension";
    Form->ResumeAutoRefresh();
    EXPECT_EQ(1, RefreshState());
}

TEST_F(PanelFormTest, AFullRefreshResumesWhenItsActivationEndsAnsweredOrCancelled) {
    MakeForm();
    ShowReady();
    // Finds the open progress dialog among the screen's forms by its type, or returns null if none
    // is open.
    auto progressDialog = [] {
        for (int i = 0; i < Screen()->FormCount(); ++i)
            if (auto* dialog = dynamic_cast<TProgressDialog*>(Screen()->Forms(i))) return dialog;
        return static_cast<TProgressDialog*>(nullptr);
    };
    // Cancelled while waiting: the panel resumes at once, and the late answer resumes nothing more.
    std::string asked;
    // This handler runs inside RefreshSelectedWorkspace, so it sees the panel while it is
    // suspended. It requests nothing from the manager, which leaves the click on Cancel as the
    // only way for the wait to end.
    Manager->ActivatedWorkspaces()->SetRefreshWorkspace([&](const std::string& GUID, bool) {
        asked = GUID;
        EXPECT_EQ(1, Form->SuspendCount());
        EXPECT_EQ(0, RefreshState());
        TProgressDialog* dialog = progressDialog();
        ASSERT_TRUE(dialog);
        dialog->Btn_Cancel->Click();
    });
    Form->RefreshSelectedWorkspace(TRefreshMode::FullRefresh);
    EXPECT_EQ(Alpha, asked);
    EXPECT_EQ(0, Form->SuspendCount());
    EXPECT_EQ(0, Form->PendingRefreshes());
    EXPECT_EQ(1, RefreshState());
    Form->SuspendAutoRefresh();  // someone else's suspension
    // Plays the answer that arrives after the cancel. Had the panel still counted its refresh as
    // pending, this would take the other party's suspension from 1 to 0.
    Manager->RefreshWorkspace(Alpha, true);
    Pump();
    EXPECT_EQ(1, Form->SuspendCount()) << "the late answer is not the panel's any more";
    Form->ResumeAutoRefresh();

    // Answered: the activation's refresh reaches the panel as well and resumes it.
    Manager->ActivatedWorkspaces()->SetRefreshWorkspace(
        [&](const std::string& GUID, bool Flag) { Manager->RefreshWorkspace(GUID, Flag); });
    // No Pump follows: the call returns only when the activation is over, so the counts can be
    // checked at once.
    Form->RefreshSelectedWorkspace(TRefreshMode::FullRefresh);
    EXPECT_EQ(0, Form->SuspendCount());
    EXPECT_EQ(0, Form->PendingRefreshes());
    EXPECT_EQ(1, RefreshState());
}

TEST_F(PanelFormTest, NothingIsSentOrSuspendedWithoutASelectionOrSignedOut) {
    MakeForm();
    ShowReady();
    ClearGuidCombo(Form->WorkspaceCombo);
    Form->RefreshSelectedWorkspace(TRefreshMode::Refresh);
    EXPECT_EQ(0, Form->SuspendCount());
    // A zero suspension count alone could also mean that a request was sent and already answered;
    // this shows that none is under way.
    EXPECT_EQ(0, InFlight());
    // Restores a selection, so that being signed out is the only reason left for the next refresh
    // to be refused.
    Form->FillWorkspaceCombo(Beta);
    SignOutPortal();
    Form->RefreshSelectedWorkspace(TRefreshMode::Refresh);
    EXPECT_EQ(0, Form->SuspendCount());
    EXPECT_EQ(0, Form->PendingRefreshes());
}

TEST_F(PanelFormTest, ATickOfAnotherCookieDoesNothingAndItsOwnRefreshesTheSelectedWorkspace) {
    Option("FocusedWorkspaceGUID", Beta);
    MakeForm();
    ShowReady();
    // Both ticks return S_OK, so the pending count is what tells an ignored tick from one that was
    // acted on.
    EXPECT_EQ(S_OK, Form->RefreshTick(Form->RefreshCookie() + 100));
    EXPECT_EQ(0, Form->PendingRefreshes());
    EXPECT_EQ(S_OK, Form->RefreshTick(Form->RefreshCookie()));
    EXPECT_EQ(1, Form->PendingRefreshes());
    EXPECT_EQ(1, InFlight("RefreshULB_Universe"));
    Pump();
    EXPECT_EQ(0, Form->SuspendCount());
}

TEST_F(PanelFormTest, SettingsAreReadClampedAndWrittenInTheirOrderWhenThePanelGoes) {
    // Numbers out of bounds are clamped: quantity "0" and lifetime "-5" both become 1. Text that
    // gives no int is not clamped: "abc" reads as 7, and 1000000000000, too large for 32 bits,
    // reads as 1000 and not as the upper bound 99999999.
    struct Case {
        const char* Quantity;
        const char* Lifetime;
        int ReadQuantity;
        int ReadLifetime;
    } cases[] = {{"250", "3", 250, 3}, {"0", "-5", 1, 1}, {"1000000000000", "abc", 1000, 7}, {"99999999", "7", 99999999, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Quantity);
        Option("ProductionQuantity", c.Quantity);
        Option("SupplierQuoteLifetime", c.Lifetime);
        Option("SupplierQuotes", "0");
        MakeForm();
        EXPECT_EQ(c.ReadQuantity, Form->GetProductionQuantity());
        EXPECT_EQ(c.ReadLifetime, Form->GetQuoteLifetime());
        EXPECT_FALSE(Form->SupplierQuotesCheckBox->Checked());
        // The options are read once per form, so each row needs a new one. What this form stores
        // on its way out is replaced by the next row's options.
        FreeForm();
    }
    Option("FocusedWorkspaceGUID", Alpha);
    MakeForm();
    ShowReady();
    Form->ProductionQuantityEdit->SetValue(500);
    Form->SupplierQuotesCheckBox->SetChecked(true);
    // Read while the form exists, to compare with what its destruction stores.
    const std::string currency = Form->GetCurrency();
    // Cleared so that what follows counts only the writes made while the form is destroyed.
    Client->Options->Written.clear();
    Log.clear();
    FreeForm();
    const std::vector<std::string>& written = Client->Options->Written;
    // Fatal on purpose, because the checks below index up to written[9].
    ASSERT_EQ(10u, written.size());
    const char* const bands[] = {"WorkspacePanel", "TopLevelToolBar", "CurrencyCombo", "ProductionQuantityEdit",
                                 "PreferencesToolBar"};
    // Finding the text at position 0 means the entry starts with it. The layout value after the
    // equals sign is left open, and only the bands and their order are fixed.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0u, written[size_t(i)].find(std::string("Velmora [DesignLibraryForm] TopLevelCoolBar.") + bands[i] + "="))
            << written[size_t(i)];
    EXPECT_EQ("Velmora [DesignLibraryForm] ProductionQuantity=500", written[5]);
    // A checked box is stored as -1, while the "0" in the rows above was read as unchecked.
    EXPECT_EQ("Velmora [DesignLibraryForm] SupplierQuotes=-1", written[6]);
    // Nothing in this part sets the lifetime; 7 is what the last row above left in the options.
    EXPECT_EQ("Velmora [DesignLibraryForm] SupplierQuoteLifetime=7", written[7]);
    EXPECT_EQ("Velmora [DesignLibraryForm] PreferredCurrency=" + currency, written[8]);
    EXPECT_EQ("Velmora [DesignLibraryForm] FocusedWorkspaceGUID=" + Alpha, written[9]);
    std::vector<std::string> layouts;
    for (const char* tab : TabNames) layouts.push_back(std::string(tab) + ": SaveLayout");
    EXPECT_EQ(layouts, Log);
    FreeForm();

    // A lifetime typed into the edit is stored as the edit holds it, also out of its bounds while
    // the focus has not left it; the next panel reads it back within them.
    struct Typed {
        const char16_t* Text;
        const char* Stored;
        int ReadBack;
    } typed[] = {{u"12", "12", 12}, {u"0", "0", 1}, {u"-3", "-3", 1}, {u"123456789", "123456789", 99999999}};
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.Stored);
        MakeForm();
        TXPSpinEdit* lifetime = Form->SupplierQuoteLifetimeEdit;
        // Selecting everything makes the inserted text replace the old value instead of being
        // added to it.
        lifetime->SelectAll();
        lifetime->InsertText(t.Text);
        ASSERT_EQ(t.Stored, lifetime->GetText());
        Client->Options->Written.clear();
        FreeForm();
        // Exactly one matching entry, so the lifetime is neither skipped nor written twice.
        EXPECT_EQ(1, std::count(Client->Options->Written.begin(), Client->Options->Written.end(),
                                std::string("Velmora [DesignLibraryForm] SupplierQuoteLifetime=") + t.Stored))
            << ::testing::PrintToString(Client->Options->Written);
        // A second form is needed because the first never reads its own stored value again.
        MakeForm();
        EXPECT_EQ(t.ReadBack, Form->GetQuoteLifetime());
        FreeForm();
    }
}

TEST_F(PanelFormTest, ItIsTheModelsPanelWhileItExists) {
    MakeForm();
    // The cast gives both sides the same pointer type, adjusted to the base part of the form.
    EXPECT_EQ(static_cast<TDesignLibraryPanel*>(Form), DesignLibraryPanel());
    WideString a, b, c, d, e;
    EXPECT_FALSE(Form->BrowseForDItemRevision(nullptr, a, b, c, d, e, 0));
    EXPECT_FALSE(Form->BrowseForCategory(WideString("Choose"), a, WideString(), false));
    FreeForm();
    // The form withdraws itself on destruction, so the model is not left with a pointer to a freed
    // panel.
    EXPECT_EQ(nullptr, DesignLibraryPanel());
}

}  // namespace
