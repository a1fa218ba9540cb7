// The "Admin" tab over a real store: the status switch, the contacts with permissions in the
// shown workspace (named by the portal's contact query), each contact's 26 levels, and the public
// or private change with its failure and the question before keys go public.
#include "src/panel/admin/Frame_WorkspaceAdmin.h"

#include "platform/vcl/MessageDialogs.h"
#include "rtl/xp/XPGroups.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/admin/WorkspaceSecurity.h"
#include "src/panel/workspaces/Form_EditWorkspace.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

// Sets up two opposite workspaces. Beta is private, has no keys and has two contacts with
// permissions; Delta is public, has keys and has no permissions. Between them they cover the
// switch in both directions, the question about keys, and the empty contact list.
class WorkspaceAdminFrame : public test::TLifeCycleCacheTest {
protected:
    // The records go into the store before the frame is made. The frame is not given a workspace
    // here; each test picks one with Show.
    void SetUp() override {
        test::TLifeCycleCacheTest::SetUp();
        // The dialog answers are kept outside the fixture, so one left over from another test
        // could answer a question here. They are cleared on both ends.
        vcl::HeadlessMessageDialogs().ClearAnswers();
        Beta = AddWorkspace("Beta", false, false);
        Delta = AddWorkspace("Delta", true, true);
        LocalUser = AddPermissions(Beta, test::SeedUserGUID, {{"DItems", 1}, {"Quotes", 0}});
        // The levels are chosen for their display: 0.5 and 1.5 are ties in rounding and -1 lies
        // below the pick items.
        SecondUser = AddPermissions(Beta, test::SeedSecondUserGUID, {{"DItems", 0.5}, {"Quotes", 1.5}, {"Workspace", -1}});
        Frame = Create<TWorkspaceAdminFrame>(nullptr);
    }
    // The frame goes first, while the store it shows still stands; the base takes its part down
    // last.
    void TearDown() override {
        Frame->Free();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        test::TLifeCycleCacheTest::TearDown();
    }
    // Returns the GUID under which the workspace was added, which is what Show, Stored and
    // IsPublic take.
    std::string AddWorkspace(const std::string& Name, bool Public, bool Keys) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        workspace->SetIsPublic(Public ? 1 : 0);
        // Having keys is what makes the switch to public ask first, so they are set only for a
        // workspace that should bring up the question.
        if (Keys) {
            Set(workspace, &IULB_Workspace::SetAmazonS3PublicKey, "QUs=");
            Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey, "U0sg");
        }
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    // A permission record with every level 0 but those given (by row text).
    std::string AddPermissions(const std::string& Workspace, const std::string& Contact,
                               const std::map<std::string, double>& Levels) {
        ComPtr<IULB_PermissionData> record;
        ULB->NewPermissionData(record.Put());
        Set(record, &IULB_PermissionData::SetContactGUID, Contact);
        Set(record, &IULB_PermissionData::SetOwnerWorkspaceGUID, Workspace);
        // Walks the real row table, so the row texts in Levels must be spelt as the tab shows
        // them. A row that is not given gets 0, which shows as "Read Only" and not as blank.
        for (const TPermissionRow& row : PermissionRows()) {
            const auto it = Levels.find(row.Text);
            SetLevel(record.Get(), row.Text, it == Levels.end() ? 0.0 : it->second);
        }
        return Add(&IManualCache_ULB::AddPermissions, record);
    }
    // Knows four rows by their text. Any other name leaves the record as it was, so a test that
    // gives another row a level needs a branch here first.
    static void SetLevel(IULB_PermissionData* Record, const std::string& Row, double Level) {
        if (Row == "DItems") Record->SetSecurityLevel_DItems(Level);
        else if (Row == "Quotes") Record->SetSecurityLevel_Quotes(Level);
        else if (Row == "Workspace") Record->SetSecurityLevel_Workspace(Level);
        else if (Row == "Bom Items") Record->SetSecurityLevel_BomItems(Level);
    }
    // Looks the workspace up afresh on every call, so after a change it returns the current
    // record. The lookup's result is not checked: the GUID must be one that AddWorkspace returned.
    ComPtr<IULB_Workspace> Stored(const std::string& GUID) {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(GUID), workspace);
        return workspace;
    }
    void Show(const std::string& GUID) { Frame->SetWorkspace(Stored(GUID).Get()); }
    // Reads the names in grid order, so comparing the list checks the order as well as the
    // contacts.
    std::vector<std::string> Contacts() {
        std::vector<std::string> names;
        for (int i = 0; i < Frame->Grid_Contacts->Count(); ++i) names.push_back(Frame->Grid_Contacts->Items(i)->Strings(ccName));
        return names;
    }
    // Keyed by row text, so two rows with the same text would fall together. That is why a test
    // compares the size of the map with 26 in addition to the grid's row count.
    std::map<std::string, std::string> Levels() {
        std::map<std::string, std::string> levels;
        for (int i = 0; i < Frame->Grid_PermissionData->Count(); ++i) {
            TdxTreeListNode* node = Frame->Grid_PermissionData->Items(i);
            levels[node->Strings(pcObjectType)] = node->Strings(pcAccessLevel);
        }
        return levels;
    }
    std::string BandCaption() { return Frame->Grid_PermissionData->Bands()->Items(0)->Caption(); }
    // Focusing the node makes the frame show that contact's levels. A name that is not in the grid
    // changes nothing, and the test then fails on what it reads next.
    void Focus(const std::string& Name) {
        for (int i = 0; i < Frame->Grid_Contacts->Count(); ++i)
            if (Frame->Grid_Contacts->Items(i)->Strings(ccName) == Name) Frame->Grid_Contacts->Items(i)->SetFocused(true);
    }
    // Asks the store and not the switch, so a test can tell when the two differ. Only the value 1
    // counts as public.
    bool IsPublic(const std::string& GUID) {
        TPortalBoolean value = 0;
        Stored(GUID)->GetIsPublic(&value);
        return value == 1;
    }
    // Chooses an item of the switch as a click would: its button checks, and the group clicks.
    void ClickItem(int Item) {
        Frame->RadioGroup_Permissions->SetItemIndex(Item);
        // The portal answers later than the click, so the pending work has to finish before a test
        // looks at the store, the switch or the messages.
        Settle();
    }

    // Collects the message boxes in Shown. As a member it exists before SetUp runs and outlasts
    // TearDown, so boxes shown there are caught too.
    test::TIsolatedUser User;
    // Created without an owner in SetUp and freed by hand in TearDown.
    TWorkspaceAdminFrame* Frame = nullptr;
    std::string Beta, Delta, LocalUser, SecondUser;
};

// The first contact's levels must appear without a click; focusing the second one must then
// replace both the levels and the band caption.
TEST_F(WorkspaceAdminFrame, AWorkspaceShowsItsStatusItsContactsAndTheFirstContactsLevels) {
    Show(Beta);
    EXPECT_TRUE(Frame->RadioGroup_Permissions->Enabled());
    EXPECT_EQ(PrivateItem, Frame->RadioGroup_Permissions->ItemIndex());
    EXPECT_EQ((std::vector<std::string>{"Local User", "Second User"}), Contacts());
    ASSERT_EQ(26, Frame->Grid_PermissionData->Count());
    EXPECT_EQ("Permissions for Local User", BandCaption());
    auto levels = Levels();
    EXPECT_EQ("Full Control", levels["DItems"]);
    EXPECT_EQ("Read Only", levels["Quotes"]);
    // This row was not given a level, so it shows the 0 that AddPermissions filled in.
    EXPECT_EQ("Read Only", levels["Action Check Items"]);
    EXPECT_EQ(26u, levels.size());

    Focus("Second User");
    EXPECT_EQ("Permissions for Second User", BandCaption());
    levels = Levels();
    EXPECT_EQ("Read Only", levels["DItems"]);  // 0.5 rounds to the even 0
    EXPECT_EQ("2", levels["Quotes"]);           // 1.5 to 2, past the pick items
    EXPECT_EQ("", levels["Workspace"]);         // negative
}

TEST_F(WorkspaceAdminFrame, SignedOutTheContactsShowTheirGUIDs) {
    // Signing out comes before Show, because the names are asked for when the workspace is shown.
    ASSERT_EQ(S_OK, Portal->SignOut());
    Show(Beta);
    EXPECT_EQ((std::vector<std::string>{test::SeedUserGUID, test::SeedSecondUserGUID}), Contacts());
    EXPECT_EQ("Permissions", BandCaption());
    // The levels come from the stored permission records, so they still show when the names cannot
    // be fetched.
    EXPECT_EQ("Full Control", Levels()["DItems"]);
}

TEST_F(WorkspaceAdminFrame, WithoutPermissionsOrWorkspaceTheLevelsAreEmpty) {
    // Delta has no permission records. The 26 rows stay, but their levels are blank, which keeps
    // "no contact" apart from a level of 0, shown as "Read Only".
    Show(Delta);
    EXPECT_TRUE(Contacts().empty());
    EXPECT_EQ(PublicItem, Frame->RadioGroup_Permissions->ItemIndex());
    auto levels = Levels();
    ASSERT_EQ(26u, levels.size());
    for (const auto& [row, level] : levels) EXPECT_EQ("", level) << row;

    // Shows a filled workspace first, so that passing null has contacts, levels and a caption to
    // clear.
    Show(Beta);
    Frame->SetWorkspace(nullptr);
    EXPECT_FALSE(Frame->RadioGroup_Permissions->Enabled());
    EXPECT_TRUE(Contacts().empty());
    EXPECT_EQ(26, Frame->Grid_PermissionData->Count());
    EXPECT_EQ("Permissions", BandCaption());
}

TEST_F(WorkspaceAdminFrame, TheSwitchChangesTheStoreAndARefusalShowsTheStatusThePortalKept) {
    Show(Beta);
    ClickItem(PublicItem);
    EXPECT_TRUE(IsPublic(Beta));
    EXPECT_EQ(PublicItem, Frame->RadioGroup_Permissions->ItemIndex());
    ClickItem(PrivateItem);
    EXPECT_FALSE(IsPublic(Beta));
    // Beta has no keys, so neither direction may bring up a question or an error.
    EXPECT_TRUE(User.Shown.empty());

    // Set only now, since the two changes above had to succeed. From here the update is answered
    // with "denied".
    Fail("UpdateWorkspaces", "denied");
    ClickItem(PublicItem);
    EXPECT_FALSE(IsPublic(Beta));
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Error Editing Workspace", User.Shown[0].Caption);
    EXPECT_EQ("Unable to change Workspace public status.\r\ndenied", User.Shown[0].Message);
    // The click had already moved the switch to public, so this shows that the refusal moved it
    // back to the stored status.
    EXPECT_EQ(PrivateItem, Frame->RadioGroup_Permissions->ItemIndex());
}

TEST_F(WorkspaceAdminFrame, MakingAWorkspaceWithKeysPublicAsksAndNoSendsNothing) {
    Show(Delta);
    // Delta starts public, so it is made private first; otherwise there would be no change to
    // public to ask about.
    ClickItem(PrivateItem);  // no question to make it private
    EXPECT_FALSE(IsPublic(Delta));
    EXPECT_TRUE(User.Shown.empty());
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    ClickItem(PublicItem);
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ(PublicKeysQuestion, User.Shown[0].Message);
    EXPECT_FALSE(IsPublic(Delta));
    // After No nothing was sent, so no portal answer can correct the switch; it must go back all
    // the same.
    EXPECT_EQ(PrivateItem, Frame->RadioGroup_Permissions->ItemIndex());
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    ClickItem(PublicItem);
    EXPECT_TRUE(IsPublic(Delta));
}

}  // namespace
}  // namespace velmora
