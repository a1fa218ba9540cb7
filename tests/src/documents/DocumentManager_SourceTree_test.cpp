/*
 * Tests how uploading a schematic sheet rebuilds the source items of the design-item revisions
 * that link it. A fake sheet client supplies the sheet's entries, and the document manager turns
 * them into "item,workspace" pairs. Those pairs are looked up among records seeded in a workspace
 * called Main and written back as source items in one transaction, shown by a modal dialog. The
 * fixture observes that dialog and reads the items back through the manager's index. This lets the
 * tests check the order of transaction and notification as well as the stored result.
 */
#include "src/documents/DocumentManager.h"

#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions_Dialog.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/DocumentManagerTesting.h"
#include "tests/support/SheetTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TSheetObject;

// Keeps each dialog's caption and how many notifications the requester had heard by then.
class TDialogWatch : public vcl::test::TStepObserver {
public:
    // Only a reference to the caller is kept, so the caller must live as long as the watch is
    // used.
    explicit TDialogWatch(const test::TRecordingCaller& Caller) : FCaller(Caller) {}
    bool ModalStarted(TCustomForm& Form) override {
        Captions.push_back(Form.Caption());
        // The count is taken as the dialog opens, so 0 here means that no notification had gone
        // out yet. Entry i belongs to the caption at the same position.
        HeardBefore.push_back(FCaller.Count());
        return TStepObserver::ModalStarted(Form);
    }
    std::vector<std::string> Captions;
    std::vector<size_t> HeardBefore;

private:
    const test::TRecordingCaller& FCaller;
};

// Extends the common document-manager fixture with a sheet client, a dialog watch and records that
// the pairs in a sheet can name.
class DocumentSourceTreeTest : public test::TDocumentManagerTest {
public:
    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        Sheets = MakeInterfaced<test::TSheetClient>();
        // The old scope must be destroyed before the new one is built. Plain assignment would
        // construct the new one first and run the old one's destructor after it.
        Scope.reset();
        Scope = std::make_unique<test::TClientScope>(Sheets.Get());
        Watch = std::make_unique<TDialogWatch>(*Caller);
        // The observer is registered as a raw pointer while the fixture keeps ownership, which is
        // why TearDown has to unregister it.
        SetModalObserver(Watch.get());
        ComPtr<IULB_Workspace> main;
        ULB->NewWorkspace(main.Put());
        // The name matters as much as the GUID: sheet entries name their workspace by text, and
        // "Main" is the half after the comma in a pair.
        Set(main, &IULB_Workspace::SetWorkspaceName, "Main");
        MainGUID = Add(&IManualCache_ULB::AddWorkspaces, main);
        Resistor = AddRevision("RES-0001-A", MainGUID);
        Capacitor = AddRevision("CAP-0002-W", MainGUID);
        Sheet = AddDocumentRevision("Amp.SchSheet", "Working", Opamps);
        SheetFile = User.File("Amp.SchSheet");
        test::TTempFolder::Write(SheetFile, "the sheet's bytes");
    }
    void TearDown() override {
        // Watch is destroyed with the fixture, after TearDown, so clearing the observer here
        // leaves no pointer to a dead object for the next test.
        SetModalObserver(nullptr);
        test::TDocumentManagerTest::TearDown();
    }

    std::string AddRevision(const std::string& FullItemId, const std::string& Workspace) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetFullItemId, FullItemId);
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, Workspace);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    // A design-item revision of Main WS that links the document revision, with one old source item.
    std::string AddUser(const std::string& FullItemId, const std::string& DocumentRevision) {
        const std::string user = AddRevision(FullItemId, WorkspaceGUID);
        ComPtr<IULB_DItemDocument> link;
        ULB->NewDItemDocument(link.Put());
        Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, user);
        Set(link, &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevision);
        Set(link, &IULB_DItemDocument::SetOwnerWorkspaceGUID, WorkspaceGUID);
        EXPECT_FALSE(Add(&IManualCache_ULB::AddDItemDocuments, link).empty());
        // The old item already has Resistor as its child, the same child a new pair may lead to.
        // Comparing children alone could therefore not tell a replaced item from a kept one.
        ComPtr<IULB_SourceItem> old;
        ULB->NewSourceItem(old.Put());
        Set(old, &IULB_SourceItem::SetParentItemGUID, user);
        Set(old, &IULB_SourceItem::SetChildItemGUID, Resistor);
        Set(old, &IULB_SourceItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
        // GUIDs pile up over all calls of AddUser, so a test with several users can check every
        // old item at once.
        OldItems.push_back(Add(&IManualCache_ULB::AddSourceItems, old));
        return user;
    }
    // The source items under the revision: "child GUID|owner workspace", sorted.
    std::vector<std::string> SourceItemsOf(const std::string& Parent, std::vector<std::string>* GUIDs = nullptr) {
        TLifeCycleIndexPtr index = Manager->Index();
        ::TPortalList children;
        // Only the items whose parent is the given revision are wanted. An item without a child
        // shows up as "|owner", with nothing before the bar.
        GetSourceItems(index.get(), WideString(Parent), &children, nullptr);
        std::vector<std::string> items;
        for (const auto& item : records::ItemsOf<IULB_SourceItem>(children)) {
            items.push_back(records::Text(item.Get(), &IULB_SourceItem::GetChildItemGUID) + "|" +
                            records::Text(item.Get(), &IULB_SourceItem::GetOwnerWorkspaceGUID));
            // GUIDs are appended in index order and are not sorted along with the items, so the
            // two lists must not be matched by position.
            if (GUIDs) GUIDs->push_back(records::GUIDOf(item.Get()));
        }
        std::sort(items.begin(), items.end());
        return items;
    }

    ComPtr<test::TSheetClient> Sheets;
    std::unique_ptr<TDialogWatch> Watch;
    std::string MainGUID, Resistor, Capacitor, Sheet, SheetFile;
    std::vector<std::string> OldItems;
};

TEST_F(DocumentSourceTreeTest, TheSheetsPairsAreReadThroughTheSchematicServerInOrder) {
    // Of these five entries two survive. WIRE-1 has 12 where 39 is wanted, PORT-1 has 1 where the
    // others have 2, and the last entry repeats the first in another letter case.
    Sheets->Sch->Sheets[SheetFile] = {
        {39, 2, "RES-0001-A", "Main"},  {12, 2, "WIRE-1", "Main"},  {39, 1, "PORT-1", "Main"},
        {39, 2, "CAP-0002-W", "Main"},  {39, 2, "res-0001-a", "MAIN"},
    };
    std::unique_ptr<TStringList> pairs = Docs->GetSchematicItemReferences(SheetFile);
    ASSERT_EQ(2, pairs->Count());
    // The pairs come back sorted, so CAP precedes RES although the sheet lists it later.
    EXPECT_EQ("CAP-0002-W,Main", pairs->Strings(0));
    EXPECT_EQ("RES-0001-A,Main", pairs->Strings(1));
    // Names and ValueFromIndex split at the comma, so the list must use the comma as its
    // name-value separator.
    EXPECT_EQ("RES-0001-A", pairs->Names(1));
    EXPECT_EQ("Main", pairs->ValueFromIndex(1));
    EXPECT_EQ(std::vector<std::string>{"SCH " + SheetFile}, Sheets->Opened);
    EXPECT_EQ(std::vector<std::string>{SheetFile}, Sheets->Closed);
    // The log fixes the order of the calls: depth and filter are set on the iterator before
    // reading, and the iterator is released at the end.
    EXPECT_EQ((std::vector<std::string>{"sheet " + SheetFile, "iterator", "depth 0", "filter 39", "iterator destroyed"}),
              Sheets->Sch->Log);
    // A file the host has no sheet for gives no pairs and still closes what it opened.
    EXPECT_EQ(0, Docs->GetSchematicItemReferences(User.File("missing.SchSheet"))->Count());
    test::TTempFolder::Write(User.File("other.SchSheet"), "x");
    EXPECT_EQ(0, Docs->GetSchematicItemReferences(User.File("other.SchSheet"))->Count());
    // missing.SchSheet adds nothing to the closed files, while other.SchSheet, which exists on
    // disk but has no sheet registered, does.
    EXPECT_EQ((std::vector<std::string>{SheetFile, User.File("other.SchSheet")}), Sheets->Closed);
}

TEST_F(DocumentSourceTreeTest, UploadingASheetReplacesEveryUsersSourceItemsBeforeTheNotification) {
    const std::string first = AddUser("AMP-0001-W", Sheet), second = AddUser("AMP-0002-W", Sheet);
    const std::string unrelated = AddUser("OTHER-0001-W", Working);
    Sheets->Sch->Sheets[SheetFile] = {{39, 2, "RES-0001-A", "Main"}, {39, 2, "CAP-0002-W", "Main"}};

    ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Sheet, SheetFile));
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded());
    // Two users but a single caption: one transaction covers them both.
    EXPECT_EQ(std::vector<std::string>{"Updating Source Tree"}, Watch->Captions);
    EXPECT_EQ(std::vector<size_t>{0}, Watch->HeardBefore) << "the transaction ran before the notification";
    std::vector<std::string> expected = {Capacitor + "|" + WorkspaceGUID, Resistor + "|" + WorkspaceGUID};
    // GUIDs are compared as text, so whether Capacitor or Resistor comes first is unknown until
    // both sides are sorted.
    std::sort(expected.begin(), expected.end());
    for (const std::string& user : {first, second}) {
        std::vector<std::string> guids;
        EXPECT_EQ(expected, SourceItemsOf(user, &guids)) << user;
        // No old GUID may remain, which proves that the Resistor item was replaced and not simply
        // left in place.
        for (const std::string& old : OldItems) EXPECT_EQ(guids.end(), std::find(guids.begin(), guids.end(), old));
    }
    EXPECT_EQ(std::vector<std::string>{Resistor + "|" + WorkspaceGUID}, SourceItemsOf(unrelated))
        << "a revision that does not link the sheet keeps its items";
    EXPECT_EQ("the sheet's bytes", FetchObject(std::string(KeyPrefix) + "/" + Sheet));
}

TEST_F(DocumentSourceTreeTest, PairsWhoseWorkspaceOrRevisionIsMissingGiveItemsWithoutAChild) {
    const std::string user = AddUser("AMP-0003-W", Sheet);
    // The first pair names a known workspace but an unknown revision, the second a known revision
    // id in an unknown workspace. Each still yields one item, owned by the user's workspace.
    Sheets->Sch->Sheets[SheetFile] = {{39, 2, "NOPE-0001-A", "Main"}, {39, 2, "RES-0001-A", "Nowhere"}};
    ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Sheet, SheetFile));
    EXPECT_TRUE(Succeeded());
    EXPECT_EQ((std::vector<std::string>{"|" + WorkspaceGUID, "|" + WorkspaceGUID}), SourceItemsOf(user));
}

TEST_F(DocumentSourceTreeTest, NoTransactionRunsWithoutPairsOrWithoutUsers) {
    // A sheet without item references: nothing to add, nothing to delete.
    Sheets->Sch->Sheets[SheetFile] = {{12, 2, "WIRE-1", "Main"}, {39, 1, "PORT-1", "Main"}};
    ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Sheet, SheetFile));
    // The argument picks the notification by position. The caller keeps all of them through the
    // test, so the second upload is checked at 1.
    EXPECT_TRUE(Succeeded(0));
    // A sheet with pairs that no design-item revision links.
    Sheets->Sch->Sheets[SheetFile] = {{39, 2, "RES-0001-A", "Main"}};
    ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Sheet, SheetFile));
    EXPECT_TRUE(Succeeded(1));
    // Checked after both uploads, so neither of them may have opened the dialog.
    EXPECT_TRUE(Watch->Captions.empty());
    // Another kind of file is never read as a sheet.
    const size_t opened = Sheets->Opened.size();
    UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
    test::TTempFolder::Write(User.File("LM358.pdf"), "pdf");
    ASSERT_TRUE(Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, User.File("LM358.pdf")));
    EXPECT_EQ(opened, Sheets->Opened.size());
}

}  // namespace
}  // namespace velmora
