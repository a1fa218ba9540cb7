/*
 * Tests a sorted set of workspace GUIDs kept in the host's options, and the blocking call that
 * activates one of them. The first tests work on the set alone and on its round trip through comma
 * text. The activation tests run on a virtual clock: Activate calls the refresh function a test
 * has set, then waits in steps of 250 ms while scheduled timers fire from the message loop. A
 * broadcast refresh or a click on Cancel ends the wait at the next step, so the expected times are
 * multiples of 250.
 */
#include "rtl/ActivatedWorkspaces.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "rtl/Form_Progress.h"
#include "rtl/Rt_ManualNotifications_ULB.h"
#include "tests/support/TestOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using velmora::test::TClientScope;
using velmora::test::TTestClientWithOptions;

// The options are a map under this three-part key; the tests use it to read what Save wrote and to
// plant text for Load.
const auto Key = std::make_tuple(std::string("Velmora"), std::string("ActivatedWorkspaces"), std::string("WorkspaceGUIDs"));

std::vector<std::string> GUIDsOf(const TActivatedWorkspaces& workspaces) {
    std::vector<std::string> guids;
    for (int i = 0; i < workspaces.Count(); ++i) guids.push_back(workspaces.GetGUID(i));
    return guids;
}

TEST(ActivatedWorkspaces, KeepsSortedDistinctGUIDsComparedExactly) {
    auto manager = MakeInterfaced<TPortalCallManager>();
    auto workspaces = MakeInterfaced<TActivatedWorkspaces>(manager.Get());
    EXPECT_TRUE(workspaces->IsRegistered());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the name open.
    EXPECT_EQ(0u, workspaces->Name().ToUtf8().rfind("TActivatedWorkspaces", 0));

    for (const char* guid : {"{b}", "{A}", "{b}", "{a}"}) workspaces->Add(guid);
    // The repeated "{b}" is kept once, while "{a}" and "{A}" stay two entries, with the lower-case
    // one first.
    EXPECT_EQ((std::vector<std::string>{"{a}", "{A}", "{b}"}), GUIDsOf(*workspaces));
    EXPECT_TRUE(workspaces->Contains("{A}"));
    EXPECT_FALSE(workspaces->Contains("{B}"));
    // Differs from the stored "{b}" only in case, so nothing is removed; the next line takes the
    // real entry out.
    workspaces->Remove("{B}");
    workspaces->Remove("{b}");
    EXPECT_EQ((std::vector<std::string>{"{a}", "{A}"}), GUIDsOf(*workspaces));
    workspaces->Disconnect();
}

TEST(ActivatedWorkspaces, LiveInTheHostOptionsAsCommaText) {
    auto client = MakeInterfaced<TTestClientWithOptions>();
    TClientScope scope(client.Get());
    auto manager = MakeInterfaced<TPortalCallManager>();

    auto first = MakeInterfaced<TActivatedWorkspaces>(manager.Get());
    first->Load();
    EXPECT_EQ(0, first->Count());
    first->Add("{B2}");
    first->Add("{A1}");
    first->Add("{with blank}");
    first->Save();
    // Written in sorted order, not in the order added, and only the entry with a blank is put in
    // quotes.
    EXPECT_EQ("{A1},{B2},\"{with blank}\"", client->Options->Values[Key]);

    auto second = MakeInterfaced<TActivatedWorkspaces>(manager.Get());
    // Load has to replace the list, not merge into it, so this entry must be gone afterwards.
    second->Add("{stale}");
    second->Load();
    EXPECT_EQ((std::vector<std::string>{"{A1}", "{B2}", "{with blank}"}), GUIDsOf(*second));

    // What someone else wrote there is read as it comes, duplicates dropped.
    client->Options->Values[Key] = "{Z},{Y},{Z}";
    second->Load();
    EXPECT_EQ((std::vector<std::string>{"{Y}", "{Z}"}), GUIDsOf(*second));
    first->Disconnect();
    second->Disconnect();
}

TEST(ActivatedWorkspaces, WithoutAHostNothingIsReadOrWritten) {
    // With no host, Load must leave the list alone instead of emptying it.
    SetClient(nullptr);
    auto workspaces = MakeInterfaced<TActivatedWorkspaces>(nullptr);
    workspaces->Add("{A}");
    workspaces->Load();
    workspaces->Save();
    EXPECT_EQ(std::vector<std::string>{"{A}"}, GUIDsOf(*workspaces));
}

// ---- activation, on the virtual clock

// Runs each action once when its time (ms after scheduling) has come, from the message loop.
class TScheduledActions {
public:
    TScheduledActions() {
        FWindow = velmora::win::AllocateHWnd([this](HWND hwnd, UINT message, WPARAM id, LPARAM) -> LRESULT {
            if (message != WM_TIMER || !FActions.count(id)) return 0;
            // A window timer repeats until it is killed, and each action is to run once.
            KillTimer(hwnd, id);
            // Moved out and erased before the call, so the action may schedule others or run the
            // message loop without meeting its own entry again.
            std::function<void()> action = std::move(FActions[id]);
            FActions.erase(id);
            action();
            return 0;
        });
    }
    // Stops the timers that have not fired yet; their actions refer to locals of the test.
    ~TScheduledActions() {
        for (auto& [id, action] : FActions) KillTimer(FWindow, id);
        velmora::win::DeallocateHWnd(FWindow);
    }
    void At(UINT Milliseconds, std::function<void()> Action) {
        // The increment comes first, so the IDs start at 1 and are not reused.
        FActions[++FLastId] = std::move(Action);
        SetTimer(FWindow, FLastId, Milliseconds, nullptr);
    }

private:
    HWND FWindow = nullptr;
    UINT_PTR FLastId = 0;
    std::map<UINT_PTR, std::function<void()>> FActions;
};

// Finds the dialog by its type among the open forms. Null means that none is open, which is how
// the tests see that it was freed.
TProgressDialog* ShownProgressDialog() {
    for (int i = 0; i < Screen()->FormCount(); ++i)
        if (auto* dialog = dynamic_cast<TProgressDialog*>(Screen()->Forms(i))) return dialog;
    return nullptr;
}

class ActivationTest : public ::testing::Test {
public:
    void SetUp() override {
        velmora::win::ResetMessageQueue();
        Manager = MakeInterfaced<TPortalCallManager>();
        Workspaces = MakeInterfaced<TActivatedWorkspaces>(Manager.Get());
        // The virtual clock is a member and so exists before SetUp; Start and Elapsed both count
        // its time.
        Start = velmora::win::TickCountMs();
    }
    void TearDown() override {
        Workspaces->Disconnect();
        velmora::win::ResetMessageQueue();
    }
    // What the lifecycle manager broadcasts when a universe refresh completes.
    void Refreshed(const char* Text = "") {
        ComPtr<IPortalNotification_RefreshULB_Universe> notification(
            NewInterfaced<TPortalNotification_RefreshULB_Universe>(WideString(Text), nullptr, nullptr, nullptr));
        Manager->BroadcastNotification(notification.Get());
    }
    uint64_t Elapsed() const { return velmora::win::TickCountMs() - Start; }

    velmora::win::TVirtualClockScope Clock;
    ComPtr<TPortalCallManager> Manager;
    ComPtr<TActivatedWorkspaces> Workspaces;
    uint64_t Start = 0;
};

TEST_F(ActivationTest, ARefreshBeforeTheLoopEndsTheWaitAfterTheFirstStep) {
    std::string asked;
    Workspaces->SetRefreshWorkspace([&](const std::string& GUID, bool Flag) {
        asked = GUID + (Flag ? " full" : " partial");
        TProgressDialog* dialog = ShownProgressDialog();
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->Visible());
        EXPECT_EQ("Activating Workspace", dialog->Caption());
        EXPECT_EQ("Activating Main ...", dialog->Label1->Caption());
        EXPECT_EQ(taCenter, dialog->Label1->Alignment());
        EXPECT_EQ(374, dialog->ClientWidth());
        EXPECT_EQ(116, dialog->ClientHeight());
        EXPECT_EQ("&Cancel", dialog->Btn_Cancel->Caption());
        EXPECT_EQ(100, dialog->ProgressBar1->Max());
        Refreshed("Cache results");
    });
    EXPECT_TRUE(Workspaces->Activate("{W1}", "Main", true));
    EXPECT_EQ("{W1} full", asked);
    // The refresh came before the waiting began, yet one full step still passes.
    EXPECT_EQ(250u, Elapsed());
    EXPECT_FALSE(ShownProgressDialog());  // freed
}

TEST_F(ActivationTest, ARefreshOfAnyWorkspaceEndsTheWaitOtherNotificationsDoNot) {
    TScheduledActions later;
    Workspaces->SetRefreshWorkspace([&](const std::string&, bool) {
        // Had this plain notification ended the wait, Activate would have returned at 750 instead
        // of 1000.
        later.At(600, [&] {
            ComPtr<IPortalNotification> other(NewInterfaced<TPortalNotification>(WideString("x"), nullptr));
            Manager->BroadcastNotification(other.Get());
        });
        // The refresh of another workspace than the one activated.
        later.At(1000, [&] { Refreshed(); });
    });
    EXPECT_TRUE(Workspaces->Activate("{W1}", "Main", false));
    EXPECT_EQ(1000u, Elapsed());
}

TEST_F(ActivationTest, CancelAnswersFalseAtTheNextStepAndALaterRefreshIsIgnored) {
    TScheduledActions later;
    bool buttonEnabledAfterClick = true;
    Workspaces->SetRefreshWorkspace([&](const std::string&, bool) {
        later.At(600, [&] {
            TProgressDialog* dialog = ShownProgressDialog();
            ASSERT_TRUE(dialog);
            dialog->Btn_Cancel->Click();
            buttonEnabledAfterClick = dialog->Btn_Cancel->Enabled();
        });
        later.At(2000, [&] { Refreshed(); });
    });
    EXPECT_FALSE(Workspaces->Activate("{W1}", "Main", false));
    // The click at 600 is noticed at the end of the third step, 3 * 250 = 750.
    EXPECT_EQ(750u, Elapsed());
    EXPECT_FALSE(buttonEnabledAfterClick);
    EXPECT_FALSE(ShownProgressDialog());
    // The late refresh reaches the caller and changes nothing any more.
    velmora::win::Clock().Sleep(2000);
    velmora::win::ProcessMessages();
    EXPECT_TRUE(Workspaces->Done);
}

TEST_F(ActivationTest, TheBarFillsInOneHundredStepsAndStaysFullWithoutATimeLimit) {
    TScheduledActions later;
    std::vector<int> positions;
    auto look = [&] { positions.push_back(ShownProgressDialog()->ProgressBar1->Position()); };
    Workspaces->SetRefreshWorkspace([&](const std::string&, bool) {
        // Step n ends at n * 250 ms: 100 lies in step 1, 12600 / 250 = 50.4 in step 51 and 24900 /
        // 250 = 99.6 in step 100. At 60100 the bar still stands at 100.
        later.At(100, look);     // during step 1
        later.At(12600, look);   // during step 51
        later.At(24900, look);   // during step 100
        later.At(60100, look);   // long after
        later.At(60200, [&] { Refreshed(); });
    });
    EXPECT_TRUE(Workspaces->Activate("{W1}", "Main", false));
    EXPECT_EQ((std::vector<int>{1, 51, 100, 100}), positions);
    // The refresh at 60200 is noticed at the end of step 241, and 241 * 250 = 60250.
    EXPECT_EQ(60250u, Elapsed());
}

TEST_F(ActivationTest, WithoutAWayToRefreshOnlyCancelEndsTheWait) {
    TScheduledActions later;
    // Scheduled before Activate, since no refresh function is set that could do it. The click
    // falls exactly on the end of step 120, so no time is added.
    later.At(30000, [&] { ShownProgressDialog()->Btn_Cancel->Click(); });
    EXPECT_FALSE(Workspaces->Activate("{W1}", "Lab Two", false));
    EXPECT_EQ(30000u, Elapsed());
}

}  // namespace
