// The Documents tab's commands and completions in-process on the Documents store: the commands
// each grid offers with their records, the folder commands as a user runs them (add, rename,
// move, delete, with the move into the folder's own subtree refused before anything is sent),
// and the completion table row by row, including completions for rows no longer shown.
#include "rtl/Rt_ManagerCallData.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Frame_Preview.h"
#include "tests/src/panel/documents/DocumentsTesting.h"
#include "tests/support/IsolatedUser.h"

#include <algorithm>

namespace velmora {
namespace {

namespace dfx = test::documents;
using records::Text;

// The requests the portal takes, as "OPERATION ARGUMENTS".
class TRequestLog : public TImplements<TInterfacedObject, IPortalRequestObserver> {
public:
    HRESULT RequestTaken(BSTR Operation, BSTR Arguments) override {
        // Converts to strings of its own, so an entry stays valid after the call's BSTRs are gone.
        // The space between the two parts is where Writes cuts.
        Requests.push_back(WideString(Operation).ToUtf8() + " " + WideString(Arguments).ToUtf8());
        return S_OK;
    }
    // Nothing clears this list during a test, so it covers everything since SetUp.
    std::vector<std::string> Requests;
};

// Puts a Documents panel on the store, with workspace Beta loaded and folder Specs focused. Tests
// either run commands through the frame, with dialogs answered by script, or hand the frame a
// completion directly.
class DocumentCommandsTest : public test::TDocumentsStoreTest {
protected:
    void SetUp() override {
        // The base goes first, since Hooks and Manager, used below, come from it.
        test::TDocumentsStoreTest::SetUp();
        User = std::make_unique<test::TIsolatedUser>();
        Log = MakeInterfaced<TRequestLog>();
        Hooks->SetRequestObserver(Log.Get());
        Panel = Create<test::TDocumentsTestPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        Pump();
        Manager->GetWorkspace(WideString(dfx::Beta), Beta);
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests may
        // use Beta and the focused folder without checking them.
        ASSERT_TRUE(Beta);
        Frame->SetWorkspace(Beta.Get());
        // Focuses Specs, the start that the tests rely on when they expect the focus to stay
        // there.
        Frame->LoadFolders(dfx::Beta, dfx::Specs, true);
        Pump();
        ASSERT_EQ(dfx::Specs, Frame->GetFocusedFolderGUID());
    }
    void TearDown() override {
        // Detached first, so that requests made during the teardown no longer reach the log.
        Hooks->SetRequestObserver(nullptr);
        // TearDown also runs when SetUp stopped early, and then Panel may still be null.
        if (Panel) Panel->Free();
        Panel = nullptr;
        // Lets work still queued after the panel is gone run before the managers are freed.
        Pump();
        // The document manager's caller belongs to this test's lifecycle manager.
        FreeDocumentManager();
        FreeFileCacheManager();
        User.reset();
        test::TDocumentsStoreTest::TearDown();
    }
    void Drain() {
        // One command can set off a chain: a request, its completion, then a reload of the views.
        // Twenty rounds give the chain time to finish, but nothing here waits for a certain
        // result.
        for (int i = 0; i < 20; ++i) Pump();
    }
    void Execute(uint8_t Command, IUnknown* Target) {
        // A local, passed by address; it outlives the Drain, so it is still there while the
        // follow-up work runs.
        TDesignLibraryCommandDetails details(true, Command, Target);
        Frame->ExecuteCommand(&details);
        Drain();
    }
    ComPtr<IULB_DocumentFolder> FolderRecord(const std::string& GUID) {
        ComPtr<IULB_DocumentFolder> folder;
        // folder stays null when the store has no such record, which the delete test uses to show
        // that a folder is gone.
        Manager->GetDocumentFolder(WideString(GUID), folder);
        return folder;
    }
    // The folder of that name in the snapshot; nil when none.
    ComPtr<IULB_DocumentFolder> FolderNamed(const std::string& Name) {
        TLifeCycleIndexPtr index = Manager->Index();
        // The index is tested in the loop condition, so without a snapshot the loop is skipped and
        // the result is null.
        for (int32_t i = 0; index && i < index->Count<IULB_DocumentFolder>(); ++i) {
            IULB_DocumentFolder* folder = index->Item<IULB_DocumentFolder>(i);
            // An exact comparison, so finding "Datasheets" also proves that the blanks typed
            // around it were not stored.
            if (Text(folder, &IULB_DocumentFolder::GetDocumentFolderName) == Name) return ComPtr<IULB_DocumentFolder>(folder);
        }
        return nullptr;
    }
    std::vector<std::string> Folders() { return Column(Frame->Grid_Folders, Frame->FolderColumn_Name); }
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        // rfind at position 0 is a test for a prefix. An entry "UpdateDocumentFolders ..." is kept
        // as "UpdateDocumentFolders"; requests with another start, such as reads, are left out.
        for (const std::string& request : Log->Requests)
            if (request.rfind("Add", 0) == 0 || request.rfind("Update", 0) == 0 || request.rfind("Delete", 0) == 0)
                writes.push_back(request.substr(0, request.find(' ')));
        return writes;
    }
    // A successful completion of this frame's caller, as the document manager sends it.
    void Complete(uint8_t Command, const std::string& Ids, IInterfaceList* Data = nullptr) {
        // No request is sent and nothing is pumped: the frame gets the notification in a direct
        // call, so a test controls exactly which IDs and context the frame is told.
        ComPtr<TDocumentManagerNotification> notification =
            MakeInterfaced<TDocumentManagerNotification>(WideString(), Data, true, Command);
        notification->SetIdsCommaText(Ids);
        Frame->HandleNotification(notification.Get());
    }
    // A snapshot of what the views show, to compare before and after a completion.
    std::vector<std::string> Views() {
        // Everything goes into one flat list in a fixed order. Two lists are equal only when the
        // folder names, each cell of both grids, the band caption and the focus all match.
        std::vector<std::string> all = Folders();
        for (auto* grid : {Frame->Grid_Documents, Frame->Grid_Revisions})
            for (int i = 0; i < grid->AbsoluteCount(); ++i)
                for (int c = 0; c < grid->ColumnCount(); ++c) all.push_back(grid->AbsoluteItems(i)->Strings(c));
        all.push_back(Band(Frame->Grid_Documents));
        // The three focused GUIDs form one entry, so a lost focus shows up even when the rows are
        // the same.
        all.push_back(Frame->GetFocusedFolderGUID() + "|" + Frame->GetFocusedDocumentGUID() + "|" +
                      Frame->GetFocusedRevisionGUID());
        return all;
    }

    std::unique_ptr<test::TIsolatedUser> User;
    ComPtr<TRequestLog> Log;
    // A raw pointer that TearDown frees and sets to null.
    test::TDocumentsTestPanel* Panel = nullptr;
    // Taken from Panel, so it isn't freed separately and must not be used once the panel is gone.
    TDocumentManagerFrame* Frame = nullptr;
    ComPtr<IULB_Workspace> Beta;
};

TEST_F(DocumentCommandsTest, EachGridOffersItsCommandsOnItsRecords) {
    // Gives the document and revision grids a focused row; their expected targets are read from
    // it.
    Frame->LoadDocuments(dfx::Specs, dfx::DOC1, true);
    // The folder grid gives a folder and its workspace, since 23 acts on the one and 24 on the
    // other. The document grid adds the focused folder and is the one grid to offer 22. The usage
    // grids offer no commands.
    const struct {
        TdxTreeList* Tree;
        TCommandSet Commands;
        std::vector<std::string> Targets;  // GUIDs, "nil" for a missing record
    } rows[] = {
        {Frame->Grid_Folders, CommandSetOf({23, 24, 25, 26, 27}), {dfx::Specs, dfx::Beta}},
        {Frame->Grid_Documents, CommandSetOf({22, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37}),
         {Frame->GetFocusedDocumentRevisionGUID(), dfx::Specs}},
        {Frame->Grid_Revisions, CommandSetOf({28, 29, 30, 31, 32, 33, 34, 35, 36, 37}), {Frame->GetFocusedRevisionGUID()}},
        {Frame->Grid_UsageDItemRevisions, 0, {}},
        {Frame->Grid_UsageSupplierItems, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Tree->Name());
        TCommandSet commands = 0;
        ComPtr<IInterfaceList> targets = NewInterfaceList();
        Frame->GetCommandContext(row.Tree, commands, targets.Get());
        EXPECT_EQ(row.Commands, commands);
        // Must hold before the loop, which runs to the size of the returned list and indexes
        // row.Targets with the same i.
        ASSERT_EQ(int(row.Targets.size()), targets->GetCount());
        for (int i = 0; i < targets->GetCount(); ++i) {
            // A missing target, or one that isn't an IPRT_Object, becomes "nil" and so fails as a
            // readable mismatch instead of a null access.
            ComPtr<IPRT_Object> record = ComPtr<IUnknown>(targets->Get(i)).As<IPRT_Object>();
            EXPECT_EQ(row.Targets[size_t(i)], record ? records::GUIDOf(record.Get()) : std::string("nil")) << i;
        }
    }
    // The expected GUID in the table came from the frame itself, so this rules out that two empty
    // strings were compared.
    EXPECT_FALSE(Frame->GetFocusedDocumentRevisionGUID().empty());
}

TEST_F(DocumentCommandsTest, AnAddedSubfolderShowsUnderItsExpandedParentAndATopFolderAtTheTop) {
    // 23 puts the new folder under the folder passed as target; 24, further down, takes the
    // workspace and adds at the top.
    Action = [&] { Execute(23, FolderRecord(dfx::Specs).Get()); };
    RunScript(
        "expect-modal TDocumentFolderNameDialog\n"
        "test-run\n"
        "check DocumentFolderNameDialog Caption \"Add Folder\"\n"
        "set Edit_FolderName Text \" Datasheets \"\n"
        "click Button_Ok\n");
    Drain();
    ComPtr<IULB_DocumentFolder> added = FolderNamed("Datasheets");
    ASSERT_TRUE(added) << "stored trimmed";
    // The folder passed as target has become the parent in the stored record, not just in the
    // tree.
    EXPECT_EQ(dfx::Specs, Text(added.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
    TdxTreeListNode* specs = Frame->FindFolderNode(dfx::Specs);
    ASSERT_TRUE(specs);
    // The parent must be expanded, or the new folder would be in the tree but out of sight.
    EXPECT_TRUE(specs->Expanded());
    EXPECT_TRUE(Frame->FindFolderNode(records::GUIDOf(added.Get())));
    EXPECT_EQ(specs, Frame->FindFolderNode(records::GUIDOf(added.Get()))->Parent());

    Action = [&] { Execute(24, Beta.Get()); };
    RunScript(
        "expect-modal TDocumentFolderNameDialog\n"
        "test-run\n"
        "set Edit_FolderName Text \"Archive\"\n"
        "click Button_Ok\n");
    Drain();
    ComPtr<IULB_DocumentFolder> top = FolderNamed("Archive");
    ASSERT_TRUE(top);
    // A top folder is tied to its workspace, where a subfolder is tied to its parent folder.
    EXPECT_EQ(dfx::Beta, Text(top.Get(), &IULB_DocumentFolder::GetWorkspaceGUID));
    TdxTreeListNode* node = Frame->FindFolderNode(records::GUIDOf(top.Get()));
    ASSERT_TRUE(node);
    // Level 0 is the top of the tree, so the node didn't end up under the focused Specs.
    EXPECT_EQ(0, node->Level());
    EXPECT_EQ(dfx::Specs, Frame->GetFocusedFolderGUID()) << "the focus stays";
}

TEST_F(DocumentCommandsTest, RenamingToTheSameNameSendsNothingAndANewNameIsShown) {
    // The name dialog accepts an unchanged name as a success, so it is the command that has to
    // compare the names and send nothing.
    Action = [&] { Execute(25, FolderRecord(dfx::Specs).Get()); };
    RunScript(
        "expect-modal TDocumentFolderNameDialog\n"
        "test-run\n"
        "check Edit_FolderName Text Specs\n"
        "click Button_Ok\n");
    EXPECT_TRUE(Writes().empty()) << ::testing::PrintToString(Log->Requests);

    Action = [&] { Execute(25, FolderRecord(dfx::Specs).Get()); };
    RunScript(
        "expect-modal TDocumentFolderNameDialog\n"
        "test-run\n"
        "set Edit_FolderName Text \"Requirements\"\n"
        "click Button_Ok\n");
    Drain();
    // The log still covers the first rename, so exactly one entry means that only the second was
    // sent.
    EXPECT_EQ(std::vector<std::string>{"UpdateDocumentFolders"}, Writes());
    EXPECT_EQ("Requirements", Cell(Frame->FindFolderNode(dfx::Specs), Frame->FolderColumn_Name));
    // The band of the document grid repeats the folder's name and has to be refreshed along with
    // the tree node.
    EXPECT_EQ("Documents In [Requirements]", Band(Frame->Grid_Documents));
}

// Old lies in Specs. Moving Specs into Old would make each the ancestor of the other and cut both
// off from the workspace.
TEST_F(DocumentCommandsTest, AMoveIntoTheFoldersOwnSubtreeIsRefusedBeforeAnythingIsSent) {
    Action = [&] { Execute(26, FolderRecord(dfx::Specs).Get()); };
    // Specs has to be expanded first, so that Old can be clicked in the selector.
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "treelist-expand Grid_Names \"Document Folders=Specs\"\n"
        "treelist-click Grid_Names \"Document Folders=Old\"\n"
        "click Button_Ok\n");
    Drain();
    EXPECT_TRUE(Writes().empty()) << ::testing::PrintToString(Log->Requests);
    // An ASSERT, because the next lines read the first entry.
    ASSERT_EQ(1u, User->Shown.size());
    EXPECT_EQ("Error Moving Folder", User->Shown[0].Caption);
    EXPECT_EQ(FolderIntoItselfText, User->Shown[0].Message);
    // The stored parent is unchanged, so the refusal left the tree of folders as it was.
    EXPECT_EQ(dfx::Specs, Text(FolderRecord(dfx::Old).Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
}

TEST_F(DocumentCommandsTest, AFolderMovedToTheRootOrUnderAnotherMovesItsNode) {
    // Choosing the workspace node, Beta, means the top level: the record gets the workspace's GUID
    // and an empty parent. Choosing a folder, as in the second move, sets the parent instead.
    Action = [&] { Execute(26, FolderRecord(dfx::Old).Get()); };
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "treelist-click Grid_Names \"Document Folders=Beta\"\n"
        "click Button_Ok\n");
    Drain();
    ComPtr<IULB_DocumentFolder> old = FolderRecord(dfx::Old);
    EXPECT_EQ(dfx::Beta, Text(old.Get(), &IULB_DocumentFolder::GetWorkspaceGUID));
    EXPECT_EQ("", Text(old.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
    ASSERT_TRUE(Frame->FindFolderNode(dfx::Old));
    EXPECT_EQ(0, Frame->FindFolderNode(dfx::Old)->Level());

    // Old now starts at the top, so this run covers the way back down into a folder.
    Action = [&] { Execute(26, FolderRecord(dfx::Old).Get()); };
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "treelist-click Grid_Names \"Document Folders=Misc\"\n"
        "click Button_Ok\n");
    Drain();
    TdxTreeListNode* misc = Frame->FindFolderNode(dfx::Misc);
    // Checked before the comparison below, since a null misc would equal the null parent of a node
    // that was never moved.
    ASSERT_TRUE(misc);
    ASSERT_TRUE(Frame->FindFolderNode(dfx::Old));
    EXPECT_EQ(misc, Frame->FindFolderNode(dfx::Old)->Parent());
    // As with an added folder, the new parent opens so that the moved node can be seen.
    EXPECT_TRUE(misc->Expanded());
    EXPECT_EQ(dfx::Misc, Text(FolderRecord(dfx::Old).Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
}

TEST_F(DocumentCommandsTest, DeletingAsksFirstAndYesRemovesTheFolderFromStoreAndTree) {
    // Queued before the command runs, because the question is asked and answered inside Execute.
    // That is also why no script is needed here.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    Execute(27, FolderRecord(dfx::Misc).Get());
    // No means that nothing is sent, not merely that the row stays.
    EXPECT_TRUE(Writes().empty());
    ASSERT_EQ(1u, User->Shown.size());
    EXPECT_EQ("Confirm Delete Folder", User->Shown[0].Caption);
    EXPECT_EQ("Are you sure you want to delete the folder: \r\nMisc?", User->Shown[0].Message);

    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    Execute(27, FolderRecord(dfx::Misc).Get());
    EXPECT_EQ(std::vector<std::string>{"DeleteDocumentFolders"}, Writes());
    // Gone from the store and, in the next check, from the tree. Specs had the focus and isn't the
    // deleted folder, so the focus stays.
    EXPECT_FALSE(FolderRecord(dfx::Misc));
    EXPECT_FALSE(Frame->FindFolderNode(dfx::Misc));
    EXPECT_EQ(dfx::Specs, Frame->GetFocusedFolderGUID());
}

TEST_F(DocumentCommandsTest, CompletionsForRowsNotShownOrUnknownIdsChangeNothing) {
    Frame->LoadDocuments(dfx::Specs, dfx::DOC1, true);
    // Taken once for the whole table, so changes can't creep in from row to row unnoticed.
    const std::vector<std::string> before = Views();
    // Well formed, but it matches no record, so a completion must cope with a lookup that finds
    // nothing.
    const std::string unknown = "0D35EEEE-0000-4000-8000-000000000001";
    const struct {
        uint8_t Command;
        std::string Ids;
    } rows[] = {
        {22, ""}, {22, unknown}, {23, unknown}, {24, ""}, {25, unknown}, {26, unknown}, {27, unknown},
        {28, unknown}, {31, unknown}, {33, unknown}, {34, ""}, {36, unknown}, {37, ""},
        // DOC-2's revision lies in Old, not in the focused Specs.
        {22, dfx::DOC2_Working},
        // A folder of another workspace.
        {24, test::OtherFolder},
        // A folder already shown.
        {23, dfx::Old},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.Command) + " " + row.Ids);
        // The frame handles the completion within this call, so the views can be compared right
        // after it.
        Complete(row.Command, row.Ids);
        EXPECT_EQ(before, Views());
    }
}

TEST_F(DocumentCommandsTest, ALockAndAnUnlockFromAnyTabUpdateTheWorkingRow) {
    Frame->LoadDocuments(dfx::Specs, dfx::DOC1, true);
    ComPtr<IULB_DocumentRevision> working;
    Manager->GetDocumentRevision(WideString(dfx::DOC1_Working), working);
    // 36 locks and 37 unlocks. Both get the record read before the lock, so the unlock can't rely
    // on lock details in its target.
    TDesignLibraryCommandDetails lock(true, 36, working.Get());
    Frame->ExecuteCommand(&lock);
    Drain();
    TdxTreeListNode* row = Frame->FindRevisionNode(dfx::DOC1_Working);
    ASSERT_TRUE(row);
    EXPECT_EQ(0, row->ImageIndex()) << "locked by the current user";
    EXPECT_EQ("Local User", Cell(row, Frame->RevisionColumn_EditedBy));
    EXPECT_FALSE(Cell(row, Frame->RevisionColumn_EditRecordGUID).empty());

    TDesignLibraryCommandDetails unlock(true, 37, working.Get());
    Frame->ExecuteCommand(&unlock);
    Drain();
    // Looked up again, since an update may replace the row and the earlier pointer need not be
    // valid any more.
    row = Frame->FindRevisionNode(dfx::DOC1_Working);
    ASSERT_TRUE(row);
    EXPECT_EQ(2, row->ImageIndex()) << "not locked";
    EXPECT_EQ("", Cell(row, Frame->RevisionColumn_EditedBy));
    // Unlocking must clear both cells that the lock filled, not just change the image.
    EXPECT_EQ("", Cell(row, Frame->RevisionColumn_EditRecordGUID));
}

TEST_F(DocumentCommandsTest, AMovedRevisionEntersOrLeavesTheFocusedFolder) {
    Frame->LoadDocuments(dfx::Specs, dfx::DOC1, true);
    // The move is really made, but for Caller and not for the frame; the frame then gets its
    // completion by hand. An ASSERT in here leaves only the lambda, so the test body goes on after
    // a failure.
    auto move = [&](const std::string& To, const std::string& From) {
        // Emptied so that the wait below ends on the answer to this move and not on an earlier
        // one.
        Caller->Received.clear();
        ASSERT_TRUE(GetDocumentManager()->MoveDocumentRevision(Caller.Get(), nullptr, dfx::DOC2_Working, To));
        // Stops at the first answer and gives up after 50 rounds, so a lost answer fails the next
        // check instead of hanging the test.
        for (int i = 0; i < 50 && Caller->Count() == 0; ++i) Pump();
        ASSERT_EQ(1u, Caller->Count());
        ComPtr<IInterfaceList> context = NewInterfaceList();
        // The record already names its new folder, so the old one has to travel with the
        // completion. In the second move, From is the focused Specs, which tells the frame to drop
        // the row.
        TLifeCycleManager::SetContextValue(context.Get(), "PreviousFolderGUID", From);
        Complete(31, dfx::DOC2_Working, context.Get());
    };
    // Another requester moved DOC-2's revision from Old into the focused Specs.
    EXPECT_FALSE(Frame->FindDocumentNode(dfx::DOC2));
    move(dfx::Specs, dfx::Old);
    EXPECT_TRUE(Frame->FindDocumentNode(dfx::DOC2)) << "moved into the focused folder: listed";
    // And back out of it.
    move(dfx::Old, dfx::Specs);
    EXPECT_FALSE(Frame->FindDocumentNode(dfx::DOC2)) << "gone from the folder it left";
}

TEST_F(DocumentCommandsTest, AnEditedRevisionIsShownAgainWhenItsCompletionArrives) {
    Frame->LoadDocuments(dfx::Specs, dfx::DOC1, true);
    ComPtr<IULB_DocumentRevision> working;
    Manager->GetDocumentRevision(WideString(dfx::DOC1_Working), working);
    // Edits a clone, so that the snapshot keeps the old title until the manager has stored the new
    // one.
    ComPtr<IULB_DocumentRevision> edited = records::CloneRecord(working.Get());
    records::SetText(edited.Get(), &IULB_DocumentRevision::SetTitle, "Product requirements, second draft");
    ASSERT_TRUE(GetDocumentManager()->EditDocumentRevision(Caller.Get(), nullptr, edited.Get()));
    // Waits until the store has taken the edit; the frame reads the new title from there when its
    // completion comes.
    for (int i = 0; i < 50 && Caller->Count() == 0; ++i) Pump();
    ASSERT_EQ(1u, Caller->Count());
    // Sent by another requester: this frame still shows the old title until told.
    EXPECT_EQ("Product requirements (draft)", Cell(Frame->FindRevisionNode(dfx::DOC1_Working), Frame->RevisionColumn_Title));
    // Carries no title, just the ID, so the new text must come from the record the frame looks up.
    Complete(28, dfx::DOC1_Working);
    EXPECT_EQ("Product requirements, second draft",
              Cell(Frame->FindRevisionNode(dfx::DOC1_Working), Frame->RevisionColumn_Title));
    EXPECT_EQ(dfx::DOC1, Frame->GetFocusedDocumentGUID()) << "the focus stays";
}

TEST_F(DocumentCommandsTest, AnUploadOrCopyReloadsThePreviewOnlyOfTheFocusedRevision) {
    Frame->LoadDocuments(dfx::Specs, dfx::DOC1, true);
    std::vector<std::string> loads;
    test::TTempFolder files;
    const std::string local = files.File("spec.txt");
    test::TTempFolder::Write(local, "text");
    // Replaced after LoadDocuments, so loads holds only what the completions below ask for.
    Frame->PreviewFrame->SetRevisionFileSource([&](const std::string& GUID, bool) {
        loads.push_back(GUID);
        return local;
    });
    const std::string focused = Frame->GetFocusedRevisionGUID();
    ASSERT_FALSE(focused.empty());
    // The focused row may be either of DOC-1's two revisions used here; this picks the one that
    // isn't focused.
    const std::string other = focused == dfx::DOC1_Working ? dfx::DOC1_A : dfx::DOC1_Working;
    Complete(33, other);
    // An empty ID must not be taken for the focused revision.
    Complete(34, "");
    EXPECT_TRUE(loads.empty()) << "another revision's file changed: the preview stays";
    // The first shows the revision whose earlier load failed; the second loads it again.
    Complete(33, focused);
    EXPECT_EQ(focused, Frame->PreviewFrame->ShownRevisionGUID());
    Complete(34, focused);
    // One load per completion for the focused revision, the second although it is already shown,
    // because its file may have changed.
    EXPECT_EQ((std::vector<std::string>{focused, focused}), loads);
}

}  // namespace
}  // namespace velmora
