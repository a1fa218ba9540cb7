// The Admin tab's security rules over a real store: the 26 permission rows, how a level shows,
// the contact condition, and the public or private switch sending an edited copy.
#include "src/panel/admin/WorkspaceSecurity.h"

#include "platform/vcl/MessageDialogs.h"
#include "rtl/KorvexPortalService_ULB.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/workspaces/Form_EditWorkspace.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velmora {
namespace {

// The expected texts and setters are written out here and not taken from PermissionRows, so a row
// that is wrong in the table cannot confirm itself.
TEST(WorkspaceSecurityRows, TheTwentySixTablesInTheirOrderEachWithItsOwnField) {
    // Written out by hand: the row texts as the tab shows them.
    const char* const texts[] = {"Action Check Items", "Bom Items", "Categories", "Category Parameters",
                                 "DItem Documents", "DItem Parameters", "DItem Revisions", "DItems",
                                 "Document Edit Records", "Document Folders", "Document Revisions", "Documents",
                                 "Inventory Items", "Parameter Kinds", "Permissions", "Phase Change Check Items",
                                 "Phase Changes", "Purchase Order Items", "Purchase Orders", "Quote Items", "Quotes",
                                 "Source Items", "Source Relationships", "Supplier Item Documents", "Supplier Items",
                                 "Workspace"};
    // The loops below run to a fixed 26, so the list has to have exactly that many entries before
    // it is indexed.
    ASSERT_EQ(26u, std::size(texts));
    // Each row reads its own field: a record whose field i holds i reads back i on row i.
    ComPtr<IULB_PermissionData> record = NewPortalObject<TULB_PermissionData>().As<IULB_PermissionData>();
    ASSERT_TRUE(record);
    // Must stay in the same order as the texts, since index i pairs text, setter and table row.
    HRESULT (IULB_PermissionData::*setters[])(double) = {
        &IULB_PermissionData::SetSecurityLevel_ActionCheckItems, &IULB_PermissionData::SetSecurityLevel_BomItems,
        &IULB_PermissionData::SetSecurityLevel_Categories, &IULB_PermissionData::SetSecurityLevel_CategoryParameters,
        &IULB_PermissionData::SetSecurityLevel_DItemDocuments, &IULB_PermissionData::SetSecurityLevel_DItemParameters,
        &IULB_PermissionData::SetSecurityLevel_DItemRevisions, &IULB_PermissionData::SetSecurityLevel_DItems,
        &IULB_PermissionData::SetSecurityLevel_DocumentEditRecords,
        &IULB_PermissionData::SetSecurityLevel_DocumentFolders,
        &IULB_PermissionData::SetSecurityLevel_DocumentRevisions, &IULB_PermissionData::SetSecurityLevel_Documents,
        &IULB_PermissionData::SetSecurityLevel_InventoryItems, &IULB_PermissionData::SetSecurityLevel_ParameterKinds,
        &IULB_PermissionData::SetSecurityLevel_Permissions,
        &IULB_PermissionData::SetSecurityLevel_PhaseChangeCheckItems,
        &IULB_PermissionData::SetSecurityLevel_PhaseChanges,
        &IULB_PermissionData::SetSecurityLevel_PurchaseOrderItems,
        &IULB_PermissionData::SetSecurityLevel_PurchaseOrders, &IULB_PermissionData::SetSecurityLevel_QuoteItems,
        &IULB_PermissionData::SetSecurityLevel_Quotes, &IULB_PermissionData::SetSecurityLevel_SourceItems,
        &IULB_PermissionData::SetSecurityLevel_SourceRelationships,
        &IULB_PermissionData::SetSecurityLevel_SupplierItemDocuments,
        &IULB_PermissionData::SetSecurityLevel_SupplierItems, &IULB_PermissionData::SetSecurityLevel_Workspace};
    // All fields are filled before any is read, each with a different value. "DItems" is row 7 and
    // must read 7; if it were wired to the D-Item revisions it would read 6.
    for (int i = 0; i < 26; ++i) (record.Get()->*setters[i])(double(i));
    const auto& rows = PermissionRows();
    for (int i = 0; i < 26; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_STREQ(texts[i], rows[size_t(i)].Text);
        // Starts at -1, which no field holds, so a getter that writes nothing fails even on row 0.
        double level = -1;
        (record.Get()->*rows[size_t(i)].Level)(&level);
        EXPECT_EQ(double(i), level);
    }
}

// Rounding goes to the nearest whole number with ties to the even one, and the result picks the
// text: 0 and 1 have names, larger numbers show as digits, negative ones as blank. So -0.4 rounds
// to 0 and reads "Read Only", while -0.6 rounds to -1 and is blank. Values that are not finite are
// blank too.
TEST(WorkspaceSecurityLevels, ALevelRoundsToItsPickItem) {
    const struct {
        double Level;
        const char* Text;
    } cases[] = {
        {0, "Read Only"}, {0.5, "Read Only"},  // ties go to the even neighbour
        {0.51, "Full Control"}, {1, "Full Control"},
        {1.5, "2"}, {2.5, "2"}, {2.6, "3"},  // past the pick items: the number
        {-0.4, "Read Only"}, {-0.6, ""}, {-1, ""},
        {std::nan(""), ""}, {INFINITY, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Level);
        EXPECT_EQ(c.Text, AccessLevelText(c.Level));
    }
}

TEST(WorkspaceSecurityContacts, TheConditionDoublesSingleQuotes) {
    EXPECT_EQ("ID = '5EED0500-0000-4000-8000-000000000001'", ContactCondition("5EED0500-0000-4000-8000-000000000001"));
    // Each quote inside the value is doubled, so the whole input stays one quoted literal; the
    // first and last quote are the ones the function adds.
    EXPECT_EQ("ID = 'x'' OR ''1''=''1'", ContactCondition("x' OR '1'='1"));
    EXPECT_EQ("ID = ''", ContactCondition(""));
}

// Calls SendWorkspacePublicStatus directly, without a frame. Caller receives the portal's
// notifications in the frame's place, so the tests can count and open them.
class WorkspacePublicStatus : public test::TLifeCycleCacheTest {
protected:
    void SetUp() override {
        test::TLifeCycleCacheTest::SetUp();
        // Answers left in the shared queue would be given to the next question, whichever test
        // asks it, so the queue is emptied before and after.
        vcl::HeadlessMessageDialogs().ClearAnswers();
    }
    void TearDown() override {
        vcl::HeadlessMessageDialogs().ClearAnswers();
        test::TLifeCycleCacheTest::TearDown();
    }
    // Every workspace gets the same name; the tests tell them apart by the GUID returned here.
    std::string AddWorkspace(bool Public, bool Keys) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, "Delta");
        workspace->SetIsPublic(Public ? 1 : 0);
        if (Keys) {
            Set(workspace, &IULB_Workspace::SetAmazonS3PublicKey, "QUs=");
            Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey, "U0sg");
        }
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    // Fetches the record the manager holds now. Called before and after a change, it shows what
    // the change did to the store.
    ComPtr<IULB_Workspace> Stored(const std::string& GUID) {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(GUID), workspace);
        return workspace;
    }
    // Looks the workspace up again instead of using a record the test already holds, which may be
    // older than the portal's answer.
    bool IsPublic(const std::string& GUID) {
        TPortalBoolean value = 0;
        Stored(GUID)->GetIsPublic(&value);
        return value == 1;
    }

    test::TIsolatedUser User;
};

TEST_F(WorkspacePublicStatus, TheSwitchSendsAnEditedCopyOnlyWhenTheStatusChanges) {
    // Public and Keys are the starting state, Item the choice on the switch. Sent is both the
    // function's return value and whether the caller is notified. The question belongs only to a
    // change from private to public with keys: "private again" and "private with keys" have keys
    // as well and expect none.
    const struct {
        const char* Name;
        bool Public, Keys;
        int Item;
        TModalResult Answer;  // mrNone: no question
        bool Sent;
    } cases[] = {
        {"private to public", false, false, PublicItem, mrNone, true},
        {"public to private", true, false, PrivateItem, mrNone, true},
        {"public again", true, false, PublicItem, mrNone, false},
        {"private again", false, true, PrivateItem, mrNone, false},
        {"public with keys, No", false, true, PublicItem, mrNo, false},
        {"public with keys, Yes", false, true, PublicItem, mrYes, true},
        {"private with keys", true, true, PrivateItem, mrNone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // All cases share one fixture, so the boxes and notifications of the previous case are
        // dropped; the counts of 0 or 1 below then belong to this case alone.
        User.Shown.clear();
        Caller->Received.clear();
        // A new workspace for each case, so its status does not depend on what an earlier case
        // sent.
        const std::string guid = AddWorkspace(c.Public, c.Keys);
        // Queued only where a question is expected. An answer that nobody used would stay and be
        // given to a later case.
        if (c.Answer != mrNone) vcl::HeadlessMessageDialogs().QueueAnswer(c.Answer);
        // Taken before the send and examined again after it, to show that the change was made on a
        // copy.
        ComPtr<IULB_Workspace> record = Stored(guid);
        // The question is asked inside this call, so the return value already reflects the answer:
        // false after No, and also false when the status is the same as before.
        EXPECT_EQ(c.Sent, SendWorkspacePublicStatus(record.Get(), c.Item, Caller.Get()));
        // The snapshot's record is not touched before the portal answers.
        TPortalBoolean value = 0;
        record->GetIsPublic(&value);
        EXPECT_EQ(c.Public, value == 1);
        // Until here the portal has not answered. Only after this can the notification count and
        // the stored status be compared.
        Settle();
        EXPECT_EQ(c.Sent ? 1u : 0u, Caller->Count());
        // If sent, the store must match the chosen item; if not, the starting status. For "public
        // with keys, No" nothing is sent, so the workspace stays private; for "private with keys"
        // it is sent with PrivateItem, so it ends private.
        EXPECT_EQ(c.Sent ? c.Item == PublicItem : c.Public, IsPublic(guid));
        if (c.Answer != mrNone) {
            // Asserted before Shown[0] is read, and it also shows that the question came once.
            ASSERT_EQ(1u, User.Shown.size());
            EXPECT_EQ(PublicKeysQuestion, User.Shown[0].Message);
        } else {
            EXPECT_TRUE(User.Shown.empty());
        }
        if (c.Sent) {
            // The notification carries the workspace's GUID, by which a receiver can tell which
            // workspace the answer is about.
            EXPECT_EQ(guid, TLifeCycleManager::ContextValue(Caller->DataOf(0).Get(), "WorkspaceGUID"));
        }
    }
}

TEST_F(WorkspacePublicStatus, AFailedChangeLeavesTheStoreAndTheSnapshotAsTheyWere) {
    const std::string guid = AddWorkspace(false, false);
    // Set after the workspace was added and before the send, so it is the status change that is
    // refused.
    Fail("UpdateWorkspaces", "denied");
    ComPtr<IULB_Workspace> record = Stored(guid);
    // True although the change will fail: the return value says that the request went out, and the
    // outcome comes later through the caller.
    ASSERT_TRUE(SendWorkspacePublicStatus(record.Get(), PublicItem, Caller.Get()));
    Settle();
    // A refusal is reported too, so exactly one notification must have arrived before its content
    // is opened.
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(IsPublic(guid));
    auto failed = Caller->As<IPortalNotification_UpdateULB_Workspaces>(0);
    // The failure arrives as the same kind of notification as an update, and the portal's message
    // is taken from its result.
    ASSERT_TRUE(failed);
    ComPtr<IResult_AddUpdateList> result;
    failed->GetResult(result.Put());
    // The portal's message follows the fixed sentence on a line of its own. Without a result, as
    // in the next check, the fixed sentence stands alone with no line break after it.
    EXPECT_EQ("Unable to change Workspace public status.\r\ndenied", PublicStatusFailureText(result.Get()));
    EXPECT_EQ("Unable to change Workspace public status.", PublicStatusFailureText(nullptr));
}

}  // namespace
}  // namespace velmora
