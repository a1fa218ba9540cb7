#include "src/documents/DocumentManager.h"

#include "platform/rtl/FileUtils.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/documents/DownloadList.h"
#include "src/documents/Form_DownloadsList.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/DocumentManagerTesting.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using test::SeedSecondUserGUID;
using test::SeedUserGUID;
using test::TTempFolder;

class DocumentFilesTest : public test::TDocumentManagerTest {
public:
    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetFilename, "x.pdf");
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "x.pdf");
    }
    // Brings the document's revisions and locks from the store into the snapshot.
    void Fetch() {
        ASSERT_EQ(S_OK, Manager->GetDocumentRevisionsForDocument(WideString(DocumentGUID).c_bstr(), Caller.Get(), nullptr));
        Drain();
        Caller->Received.clear();
    }
    std::string AddRevision(const std::string& FullItemId) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetDItemGUID, AddItem(FullItemId, WorkspaceGUID));
        Set(revision, &IULB_DItemRevision::SetFullItemId, FullItemId + "-W");
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    void AddSource(const std::string& Parent, const std::string& Child) {
        ComPtr<IULB_SourceItem> item;
        ULB->NewSourceItem(item.Put());
        Set(item, &IULB_SourceItem::SetParentItemGUID, Parent);
        Set(item, &IULB_SourceItem::SetChildItemGUID, Child);
        Set(item, &IULB_SourceItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddSourceItems, item).empty());
    }
    void Link(const std::string& ItemRevision, const std::string& DocumentRevision) {
        ComPtr<IULB_DItemDocument> link;
        ULB->NewDItemDocument(link.Put());
        Set(link, &IULB_DItemDocument::SetDItemRevisionGUID, ItemRevision);
        Set(link, &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevision);
        Set(link, &IULB_DItemDocument::SetOwnerWorkspaceGUID, WorkspaceGUID);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddDItemDocuments, link).empty());
    }
    ComPtr<IULB_DItemRevision> ItemRevision(const std::string& GUID) {
        ComPtr<IULB_DItemRevision> revision;
        Manager->GetDItemRevision(WideString(GUID), revision);
        return revision;
    }

    int ActiveLocks(const std::string& RevisionGUID) {
        ::TPortalList locks;
        GetActiveEditRecords(Manager->Index().get(), WideString(RevisionGUID), &locks);
        return locks.Count();
    }

    TTempFolder Local;
};

TEST_F(DocumentFilesTest, LockStatesFollowTheEditRecords) {
    EXPECT_EQ(lsNotWorking, Docs->GetRevisionLockState(RevisionB));
    EXPECT_EQ(lsNotWorking, Docs->GetRevisionLockState("no-such"));
    EXPECT_EQ(lsUnlocked, Docs->GetRevisionLockState(Working));
    // Another user's lock, written by another process, counts once it is fetched.
    const std::string theirs = ExternalLock(Working, SeedSecondUserGUID);
    EXPECT_EQ(lsUnlocked, Docs->GetRevisionLockState(Working));
    Fetch();
    EXPECT_EQ(lsLockedByOther, Docs->GetRevisionLockState(Working));
    ComPtr<IULB_DocumentEditRecord> record;
    Docs->GetEditRecord(Working, record);
    ASSERT_TRUE(record);
    EXPECT_EQ(theirs, records::GUIDOf(record.Get()));
    Docs->GetEditRecord("", record);
    EXPECT_FALSE(record);
}

TEST_F(DocumentFilesTest, LockingAndUnlockingOnesOwnRevision) {
    ASSERT_TRUE(Docs->LockDocumentRevision(Caller.Get(), nullptr, Working));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded(0)) << Caller->NameOf(0);
    EXPECT_EQ(lsLockedByMe, Docs->GetRevisionLockState(Working));
    ComPtr<IULB_DocumentEditRecord> lock = EditRecord(Ids(0).at(0));
    ASSERT_TRUE(lock);
    EXPECT_EQ(SeedUserGUID, records::Text(lock.Get(), &IULB_DocumentEditRecord::GetOwnedByGUID));
    EXPECT_EQ(WorkspaceGUID, records::Text(lock.Get(), &IULB_DocumentEditRecord::GetOwnerWorkspaceGUID));
    TPortalDateTime retrieved = 0;
    lock->GetTimeRetrieved(&retrieved);
    EXPECT_NEAR(LocalTimeToUTC(Now()), retrieved, 1.0 / SecsPerDay);
    ASSERT_TRUE(Docs->UnlockDocumentRevision(Caller.Get(), nullptr, Ids(0).at(0)));
    Drain();
    ASSERT_EQ(2u, Caller->Count());
    ASSERT_TRUE(Succeeded(1)) << Caller->NameOf(1);
    EXPECT_EQ(lsUnlocked, Docs->GetRevisionLockState(Working));
    TPortalBoolean active = 1;
    EditRecord(Ids(0).at(0))->GetActive(&active);
    EXPECT_EQ(0, active);
}

TEST_F(DocumentFilesTest, AWorkingRevisionIsAsNewAsItsCachedFile) {
    const std::string file = Local.File("x.pdf");
    TTempFolder::Write(file, "bytes");
    TPortalDateTime portal = 0;
    Revision(Working)->GetLastModifiedDate(&portal);
    EXPECT_EQ(UTCToLocalTime(portal), Docs->GetRevisionLastModified(Revision(Working).Get()));
    const TDateTime later = UTCToLocalTime(portal) + 1.0 / 24;
    GetFileCacheManager()->StoreFile(Revision(Working).Get(), file, later);
    GetFileCacheManager()->StoreFile(Revision(RevisionB).Get(), file, later);
    EXPECT_NEAR(later, Docs->GetRevisionLastModified(Revision(Working).Get()), 1.0 / SecsPerDay);
    EXPECT_NEAR(later, Docs->GetCacheLastModified(Working), 1.0 / SecsPerDay);
    // A released revision keeps the portal's time.
    Revision(RevisionB)->GetLastModifiedDate(&portal);
    EXPECT_EQ(UTCToLocalTime(portal), Docs->GetRevisionLastModified(Revision(RevisionB).Get()));
    EXPECT_EQ(0, Docs->GetRevisionLastModified(nullptr));
}

TEST_F(DocumentFilesTest, ALocalRevisionFileComesThroughTheCache) {
    std::string path = "untouched";
    Docs->GetLocalRevisionFile(RevisionB, false, path);
    EXPECT_EQ("", path);  // nothing stored yet
    StoreObject(RevisionB, "revision B");
    Docs->GetLocalRevisionFile(RevisionB, false, path);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ("revision B", TTempFolder::Read(path));
    EXPECT_GT(Docs->GetCacheLastModified(RevisionB), 0);
}

// The documents of the hierarchy go into one folder, depth first; a name another revision took
// gets a number, a revision met again is written once.
TEST_F(DocumentFilesTest, HierarchyDocumentsLandInOneFolderWithoutOverwritingEachOther) {
    StoreObject(RevisionB, "revision B");
    StoreObject(Working, "working");
    const std::string root = AddRevision("ASM-0001"), child = AddRevision("RES-0001");
    AddSource(root, child);
    Link(root, RevisionB);
    Link(child, Working);
    Link(child, RevisionB);
    std::string error = "untouched";
    const std::string folder = Local.File("out/deep");
    ASSERT_TRUE(Docs->DownloadHierarchyDocuments(folder, ItemRevision(root).Get(), error)) << error;
    EXPECT_EQ("", error);
    EXPECT_EQ("revision B", TTempFolder::Read(folder + "/x.pdf"));
    EXPECT_EQ("working", TTempFolder::Read(folder + "/x (2).pdf"));
    EXPECT_FALSE(FileExists(folder + "/x (3).pdf"));
    EXPECT_EQ(2, Docs->Transfers().Downloads().Count());
}

TEST_F(DocumentFilesTest, AHierarchyDownloadStopsAtTheFirstFailure) {
    StoreObject(RevisionB, "revision B");
    const std::string missing = AddDocumentRevision("y.pdf", "C", Opamps);
    const std::string root = AddRevision("ASM-0001"), child = AddRevision("RES-0001");
    AddSource(root, child);
    Link(root, RevisionB);
    Link(child, missing);
    Link(child, Working);
    std::string error;
    EXPECT_FALSE(Docs->DownloadHierarchyDocuments(Local.File("out"), ItemRevision(root).Get(), error));
    EXPECT_EQ(0u, error.find("Unable to download file \"y.pdf\". ")) << error;
    EXPECT_GT(error.size(), std::string("Unable to download file \"y.pdf\". ").size());
    EXPECT_TRUE(FileExists(Local.File("out/x.pdf")));
    EXPECT_EQ(1, Docs->Transfers().Downloads().Count());
}

// Every download of a tree without documents succeeded: nothing is written and the answer is true.
TEST_F(DocumentFilesTest, ATreeWithoutDocumentsDownloadsNothingAndSucceeds) {
    const std::string root = AddRevision("ASM-0001"), child = AddRevision("RES-0001");
    std::string error = "untouched";
    EXPECT_TRUE(Docs->DownloadHierarchyDocuments(Local.File("out"), ItemRevision(root).Get(), error));
    EXPECT_EQ("", error);
    AddSource(root, child);
    EXPECT_TRUE(Docs->DownloadHierarchyDocuments(Local.File("out"), ItemRevision(root).Get(), error));
    EXPECT_EQ("", error);
    EXPECT_TRUE(DirectoryExists(Local.File("out")));
    EXPECT_EQ(0, Docs->Transfers().Downloads().Count());
    EXPECT_FALSE(Docs->DownloadHierarchyDocuments("", ItemRevision(root).Get(), error));
    EXPECT_FALSE(Docs->DownloadHierarchyDocuments(Local.File("out"), nullptr, error));
    EXPECT_EQ("", error);
}

// A folder that cannot be made fails with a text that names it.
TEST_F(DocumentFilesTest, AFolderThatCannotBeMadeFailsWithItsName) {
    const std::string root = AddRevision("ASM-0001");
    TTempFolder::Write(Local.File("file"), "x");
    std::string error;
    EXPECT_FALSE(Docs->DownloadHierarchyDocuments(Local.File("file/out"), ItemRevision(root).Get(), error));
    EXPECT_EQ("Unable to create the folder \"" + Local.File("file/out") + "\".", error);
}

TEST_F(DocumentFilesTest, OpeningARevisionDownloadsItAndHandsItToTheHost) {
    EXPECT_FALSE(Docs->OpenRevisionDocument(""));
    EXPECT_FALSE(Docs->OpenRevisionDocument(RevisionB));  // nothing stored
    EXPECT_TRUE(Client->Processes.empty());
    StoreObject(RevisionB, "revision B");
    ASSERT_TRUE(Docs->OpenRevisionDocument(RevisionB));
    std::string downloads;
    GetDownloadsFolder(downloads);
    ASSERT_EQ(1u, Client->Processes.size());
    EXPECT_EQ("Halvane:OpenObject", Client->Processes[0].Process);
    EXPECT_EQ("FileName=" + downloads + "Files/Main WS/x.pdf", Client->Processes[0].Parameters);
}

// The manager's list and a download that asks for it open the Downloads dialog, modal, with the
// download's row chosen.
TEST_F(DocumentFilesTest, TheDownloadsListShowsInTheDownloadsDialog) {
    StoreObject(RevisionB, "revision B");
    vcl::test::TStepObserver observer;
    std::vector<std::string> focused;
    auto look = [&] {
        auto* form = dynamic_cast<TDownloadsListForm*>(Screen()->ActiveForm());
        TdxTreeListNode* node = form ? form->Grid_Downloads->FocusedNode() : nullptr;
        focused.push_back(node ? node->Strings(dcPath) : "-");
        if (form) form->Button_Close->Click();
    };
    observer.Steps = {look, look};
    SetModalObserver(&observer);
    Docs->ShowDownloadsList();
    const std::string target = Local.File("x.pdf");
    std::string error;
    ASSERT_TRUE(Docs->DownloadRevision(RevisionB, target, error, true)) << error;
    SetModalObserver(nullptr);
    EXPECT_EQ((std::vector<std::string>{"TDownloadsListForm", "TDownloadsListForm"}), observer.Started);
    EXPECT_EQ((std::vector<std::string>{"-", target}), focused);
}

// Another user's lock, written by another process and fetched, holds: locking the revision fails
// with the store's words and leaves one lock; unlocking it fails and leaves it active.
TEST_F(DocumentFilesTest, AnotherUsersLockHoldsAgainstLockAndUnlock) {
    const std::string theirs = ExternalLock(Working, SeedSecondUserGUID);
    Fetch();
    ASSERT_EQ(lsLockedByOther, Docs->GetRevisionLockState(Working));
    const std::string locked =
        std::string("The document revision is locked by another user (contact \"") + SeedSecondUserGUID + "\").";
    ASSERT_TRUE(Docs->LockDocumentRevision(Caller.Get(), nullptr, Working));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded(0));
    EXPECT_EQ("Unable to lock document revision: Dual op amp.\r\n" + locked, Caller->NameOf(0));
    EXPECT_EQ(1, ActiveLocks(Working));
    ASSERT_TRUE(Docs->UnlockDocumentRevision(Caller.Get(), nullptr, theirs));
    Drain();
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_FALSE(Succeeded(1));
    EXPECT_EQ("Unable to unlock document revision: Dual op amp.\r\n" + locked, Caller->NameOf(1));
    Fetch();
    EXPECT_EQ(lsLockedByOther, Docs->GetRevisionLockState(Working));
    TPortalBoolean active = 0;
    EditRecord(theirs)->GetActive(&active);
    EXPECT_EQ(1, active);
}

TEST_F(DocumentFilesTest, LockingOnesOwnLockedRevisionAgainIsRefused) {
    ASSERT_TRUE(Docs->LockDocumentRevision(Caller.Get(), nullptr, Working));
    Drain();
    ASSERT_TRUE(Docs->LockDocumentRevision(Caller.Get(), nullptr, Working));
    Drain();
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_TRUE(Succeeded(0));
    EXPECT_EQ("Unable to lock document revision: Dual op amp.\r\nThe document revision is already locked.",
              Caller->NameOf(1));
    EXPECT_EQ(1, ActiveLocks(Working));
}

TEST_F(DocumentFilesTest, ChoosingADocumentOpensTheConfirmedFile) {
    ComPtr<test::TTestWorkspace> workspace = MakeInterfaced<test::TTestWorkspace>();
    test::RegisterTestWorkspaceModule(workspace.Get());
    const std::string start = Local.File("start.pdf"), chosen = Local.File("chosen.pdf");
    TTempFolder::Write(chosen, "chosen");
    workspace->FileChoice = chosen;
    Docs->ChooseAndOpenDocument(start);
    // Cancelled, and a confirmed file that does not exist: nothing opens.
    workspace->FileChoice.reset();
    Docs->ChooseAndOpenDocument(start);
    workspace->FileChoice = Local.File("gone.pdf");
    Docs->ChooseAndOpenDocument(start);
    test::RegisterTestWorkspaceModule(nullptr);
    ASSERT_EQ(3u, workspace->FileChoosers.size());
    EXPECT_EQ("Choose Document To Open|" + start + "|0|0|1", workspace->FileChoosers[0]);
    ASSERT_EQ(1u, Client->Processes.size());
    EXPECT_EQ("Halvane:OpenObject", Client->Processes[0].Process);
    EXPECT_EQ("FileName=" + chosen, Client->Processes[0].Parameters);
    // Without the workspace manager there is no chooser.
    Docs->ChooseAndOpenDocument(start);
    EXPECT_EQ(3u, workspace->FileChoosers.size());
}

}  // namespace
}  // namespace velmora
