#include "src/documents/DocumentManager.h"

#include "platform/rtl/FileUtils.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/DownloadList.h"
#include "src/documents/Form_DownloadsList.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/DocumentManagerTesting.h"
#include "tests/support/FailingFlush.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OpenDescriptors.h"
#include "tests/support/OwnCopyJournal.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/RefusingFileSystem.h"
#include "rtl/RT_Scrambler.h"
#include "platform/vcl/MessageDialogs.h"
#include "src/import/OldDesignLibrary.h"
#include "src/model/ULB_Transactions_Engine.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <tuple>
#include <vector>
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

// ---- one cached file per revision

// The second document of a folder with the first one's file name, arriving each way it can. The
// first document's working revision was opened and the person edited its cached file.
class SecondClaimantTest;

struct TSecondClaimant {
    const char* Name;
    // Makes the second working revision "LM358.pdf" in "Opamps" reach the cache; its GUID.
    std::string (*Arrive)(SecondClaimantTest& Test);
    // The bytes it opens.
    const char* Bytes;
};

void PrintTo(const TSecondClaimant& Claimant, std::ostream* Out) { *Out << Claimant.Name; }

class SecondClaimantTest : public test::TDocumentManagerTest, public ::testing::WithParamInterface<TSecondClaimant> {
public:
    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
    }
    // Creates DOC-2 through the document manager from File ("" for none); its working revision.
    std::string Create(const std::string& File) {
        EXPECT_TRUE(Docs->AddDocument(Caller.Get(), nullptr, NewDocument("DOC-2").Get(),
                                      NewWorkingRevision("Second", "LM358.pdf").Get(), File, TEditFile::No));
        Drain();
        EXPECT_EQ(1u, Caller->Count());
        EXPECT_TRUE(Caller->Count() == 1 && Succeeded()) << (Caller->Count() ? Caller->NameOf(0) : "");
        return Caller->Count() == 1 && Succeeded() ? Ids().at(0) : std::string();
    }
    // A working revision of the same file name made elsewhere, with its stored file.
    std::string MadeElsewhere() {
        const std::string second = AddDocumentRevision("LM358.pdf", "Working", Opamps);
        StoreObject(second, "DOC-2 stored");
        return second;
    }
    std::string Opened(const std::string& Revision) {
        std::string path;
        Docs->GetLocalRevisionFile(Revision, false, path);
        return path;
    }
    // What a cache manager reading the disk afresh opens for the revision.
    std::string OpenedByTheNextHost(const std::string& RevisionGUID, std::string& Bytes) {
        TFileCacheManager next;
        std::string error, path;
        EXPECT_TRUE(next.GetCachedFile(false, Revision(RevisionGUID).Get(), Workspace().Get(), error, path)) << error;
        Bytes = path.empty() ? "<none>" : TTempFolder::Read(path);
        return path;
    }
    std::string LocalFile(const std::string& Name, const std::string& Bytes) {
        TTempFolder::Write(Local.File(Name), Bytes);
        return Local.File(Name);
    }

    TTempFolder Local;
};

const TSecondClaimant SecondClaimants[] = {
    {"CreateDocumentFromAFile", [](SecondClaimantTest& T) { return T.Create(T.LocalFile("LM358.pdf", "DOC-2 file")); },
     "DOC-2 file"},
    {"CreateDocumentWithoutAFileThenOpen", [](SecondClaimantTest& T) { return T.Create(""); }, ""},
    {"Download",
     [](SecondClaimantTest& T) {
         const std::string second = T.MadeElsewhere();
         EXPECT_NE("", T.Opened(second));
         return second;
     },
     "DOC-2 stored"},
    {"StoreAfterAnUpload",
     [](SecondClaimantTest& T) {
         const std::string second = T.MadeElsewhere();
         EXPECT_TRUE(T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, second,
                                                       T.LocalFile("new.pdf", "DOC-2 uploaded")));
         EXPECT_TRUE(T.Caller->Count() == 1 && T.Succeeded());
         return second;
     },
     "DOC-2 uploaded"},
    {"CopyToTheWorkingRevision",
     [](SecondClaimantTest& T) {
         const std::string second = T.MadeElsewhere();
         T.StoreObject(T.RevisionB, "revision B");
         EXPECT_TRUE(T.Docs->CopyRevisionFileToWorking(T.Caller.Get(), nullptr, T.RevisionB, second));
         EXPECT_TRUE(T.Caller->Count() == 1 && T.Succeeded());
         return second;
     },
     "revision B"},
    {"AnotherHostOnTheSameCache",
     [](SecondClaimantTest& T) {
         const std::string second = T.MadeElsewhere();
         TFileCacheManager other;
         std::string error, path;
         EXPECT_TRUE(other.GetCachedFile(false, T.Revision(second).Get(), T.Workspace().Get(), error, path)) << error;
         return second;
     },
     "DOC-2 stored"},
};

// Each keeps the person's edits of the first document's cached file, and each revision opens its
// own bytes, here and in the next host.
TEST_P(SecondClaimantTest, NeverTakesTheFirstDocumentsCachedFile) {
    StoreObject(Working, "DOC-1 stored");
    const std::string first = Opened(Working);
    ASSERT_NE("", first);
    TTempFolder::Write(first, "DOC-1 edits");

    const std::string second = GetParam().Arrive(*this);
    ASSERT_FALSE(HasFailure());
    ASSERT_NE("", second);
    const std::string path = Opened(second);
    ASSERT_NE("", path);
    EXPECT_NE(first, path);
    EXPECT_EQ(ExtractFileName(first), ExtractFileName(path));
    EXPECT_EQ(GetParam().Bytes, TTempFolder::Read(path));
    EXPECT_EQ("DOC-1 edits", TTempFolder::Read(first));
    EXPECT_EQ(first, Opened(Working));
    EXPECT_TRUE(User.Shown.empty());

    const size_t gets = Requests("GET");
    std::string bytes;
    EXPECT_EQ(first, OpenedByTheNextHost(Working, bytes));
    EXPECT_EQ("DOC-1 edits", bytes);
    EXPECT_EQ(path, OpenedByTheNextHost(second, bytes));
    EXPECT_EQ(GetParam().Bytes, bytes);
    EXPECT_EQ(gets, Requests("GET"));
}

INSTANTIATE_TEST_SUITE_P(Ways, SecondClaimantTest, ::testing::ValuesIn(SecondClaimants),
                         [](const auto& info) { return std::string(info.param.Name); });

// Another host that read the index before the first document's file was cached knows no record
// of it: the file there is one no record knows, so it is not written either. That host's write of
// the index keeps the first document's record, which it did not change, so the next host opens the
// person's edits where they were, with no download.
TEST_F(SecondClaimantTest, AnotherHostThatReadTheIndexEarlierNeverWritesAFileItDoesNotKnow) {
    TFileCacheManager earlier;
    earlier.GetWorkspaceRecords(WorkspaceGUID);
    StoreObject(Working, "DOC-1 stored");
    const std::string first = Opened(Working);
    ASSERT_NE("", first);
    TTempFolder::Write(first, "DOC-1 edits");
    const std::string second = MadeElsewhere();
    std::string error, path;
    ASSERT_TRUE(earlier.GetCachedFile(false, Revision(second).Get(), Workspace().Get(), error, path)) << error;
    EXPECT_NE(first, path);
    EXPECT_EQ("DOC-2 stored", TTempFolder::Read(path));
    EXPECT_EQ("DOC-1 edits", TTempFolder::Read(first));
    const size_t gets = Requests("GET");
    std::string bytes;
    EXPECT_EQ(first, OpenedByTheNextHost(Working, bytes));
    EXPECT_EQ("DOC-1 edits", bytes);
    EXPECT_EQ(path, OpenedByTheNextHost(second, bytes));
    EXPECT_EQ("DOC-2 stored", bytes);
    EXPECT_EQ(gets, Requests("GET"));
    EXPECT_TRUE(User.Shown.empty());
}

// A folder where a revision's cached file goes is nobody's file: the revision's file goes to a
// place of its own, fetched once. A place that cannot be had is said once and fetches nothing.
TEST_F(DocumentFilesTest, AFolderAtTheCachePathIsLeftAndTheFileFetchedOnceElsewhere) {
    StoreObject(RevisionB, std::string(2 * 1000 * 1000, 'b'));
    std::string path;
    Docs->GetLocalRevisionFile(RevisionB, false, path);
    ASSERT_NE("", path);
    ASSERT_TRUE(DeleteFile(path));
    ASSERT_TRUE(ForceDirectories(path));
    TTempFolder::Write(path + "/inside", "kept");
    const size_t gets = Requests("GET");
    std::string again, third;
    Docs->GetLocalRevisionFile(RevisionB, false, again);
    Docs->GetLocalRevisionFile(RevisionB, false, third);
    ASSERT_NE("", again);
    EXPECT_EQ(again, third);
    EXPECT_EQ(ExtractFileName(path), ExtractFileName(again));
    EXPECT_EQ(std::string(2 * 1000 * 1000, 'b'), TTempFolder::Read(again));
    EXPECT_EQ("kept", TTempFolder::Read(path + "/inside"));
    EXPECT_EQ(gets + 1, Requests("GET"));
    EXPECT_TRUE(User.Shown.empty());
}

TEST_F(DocumentFilesTest, AFileCachePlaceThatCannotBeHadIsSaidOnceAndFetchesNothing) {
    StoreObject(RevisionB, "revision B");
    // A file where the workspace's folder of the cache goes.
    TTempFolder::Write(GetFileCacheFolder() + "Main WS", "in the way");
    const size_t gets = Requests("GET");
    for (int selection = 0; selection < 3; ++selection) {
        std::string path = "stale";
        Docs->GetLocalRevisionFile(RevisionB, false, path);
        EXPECT_EQ("", path);
    }
    EXPECT_EQ(gets, Requests("GET"));
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_NE(std::string::npos, User.Shown[0].Message.find("Cannot create folder")) << User.Shown[0].Message;
    EXPECT_NE(std::string::npos, User.Shown[0].Message.find("Main WS")) << User.Shown[0].Message;
    EXPECT_EQ("in the way", TTempFolder::Read(GetFileCacheFolder() + "Main WS"));
}

// ---- the index says current only for bytes that are there

// The cache's index cannot be written: the whole cache folder full (every write past one byte
// fails, as on a full disk) or read-only.
enum class TUnwritable { Full, ReadOnly };

class TUnwritableCache {
public:
    TUnwritableCache(TUnwritable Kind, const std::vector<std::string>& Folders) : FKind(Kind) {
        if (Kind == TUnwritable::ReadOnly) {
            for (const std::string& folder : Folders) FFolders.push_back(std::make_unique<test::TReadOnlyFolder>(folder));
            return;
        }
        getrlimit(RLIMIT_FSIZE, &FBefore);
        signal(SIGXFSZ, SIG_IGN);
        rlimit full = FBefore;
        full.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~TUnwritableCache() {
        // The thread's capabilities come back in the order they went.
        while (!FFolders.empty()) FFolders.pop_back();
        if (FKind == TUnwritable::Full) {
            setrlimit(RLIMIT_FSIZE, &FBefore);
            signal(SIGXFSZ, SIG_DFL);
        }
    }

private:
    TUnwritable FKind;
    rlimit FBefore{};
    std::vector<std::unique_ptr<test::TReadOnlyFolder>> FFolders;
};

class UnwritableIndexTest;

// A way a file reaches the store after an upload; Refused: the working revision's current copy
// makes the index be written first, which fails, so nothing may be sent.
struct TStorePath {
    const char* Name;
    // The revision whose stored file it changes; the failure text the person is shown, if any.
    std::string (*Store)(UnwritableIndexTest& Test, std::string& Told);
    bool Refused;
};

void PrintTo(const TStorePath& Path, std::ostream* Out) { *Out << Path.Name; }

class UnwritableIndexTest : public test::TDocumentManagerTest,
                            public ::testing::WithParamInterface<std::tuple<TStorePath, TUnwritable>> {
public:
    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
        TTempFolder::Write(Mine, "the person's new version");
    }
    std::string Heard() { return Caller->Count() ? Caller->NameOf(Caller->Count() - 1) : std::string(); }
    std::string Key(const std::string& Revision) const { return std::string(KeyPrefix) + "/" + Revision; }

    TTempFolder Local;
    const std::string Mine = Local.File("mine.pdf");
};

// The paths that store after an upload; those that write portal records come last.
const TStorePath StorePaths[] = {
    {"UploadToTheWorkingRevision",
     [](UnwritableIndexTest& T, std::string& Told) {
         EXPECT_TRUE(T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, T.Working, T.Mine));
         Told = T.Heard();
         return T.Working;
     },
     true},
    {"CopyToTheWorkingRevision",
     [](UnwritableIndexTest& T, std::string& Told) {
         EXPECT_TRUE(T.Docs->CopyRevisionFileToWorking(T.Caller.Get(), nullptr, T.RevisionB, T.Working));
         Told = T.Heard();
         return T.Working;
     },
     true},
    // What the transaction engine calls for each new revision's file, with the saves it holds.
    {"TransactionEngine",
     [](UnwritableIndexTest& T, std::string& Told) {
         TFileCacheSaveHold held;
         EXPECT_FALSE(T.Docs->UploadRevisionFile(T.Workspace().Get(), T.Working, T.Mine, Told));
         return T.Working;
     },
     true},
    {"LibraryImport",
     [](UnwritableIndexTest& T, std::string& Told) {
         EXPECT_FALSE(StoreRevisionFile(T.Workspace().Get(), T.Working, T.Mine, Told));
         return T.Working;
     },
     true},
    {"CreateDocument",
     [](UnwritableIndexTest& T, std::string& Told) {
         EXPECT_TRUE(T.Docs->AddDocument(T.Caller.Get(), nullptr, T.NewDocument("DOC-2").Get(),
                                         T.NewWorkingRevision("Second", "LM358.pdf").Get(), T.Mine, TEditFile::No));
         T.Drain();
         Told = T.Heard();
         return T.Caller->Count() == 1 && T.Succeeded() ? T.Ids().at(0) : std::string();
     },
     false},
    {"Release",
     [](UnwritableIndexTest& T, std::string& Told) {
         ComPtr<IULB_DocumentRevision> copy = records::CloneRecord(T.Revision(T.Working).Get());
         records::SetText(copy.Get(), &IPRT_Object::SetGUID, std::string());
         EXPECT_TRUE(T.Docs->ReleaseDocumentRevision(T.Caller.Get(), nullptr, copy.Get(), T.Working));
         T.Drain();
         Told = T.Heard();
         return T.Caller->Count() == 1 && T.Succeeded() ? T.Ids().at(0) : std::string();
     },
     false},
};

// Whatever each path does with the index unwritable, the person's cached file and own file stay
// as they were. Where the working revision's copy was current, nothing is sent, the person is
// told why, and the next host opens the cache as it was; elsewhere it opens what the store holds.
TEST_P(UnwritableIndexTest, TheNextHostOpensWhatTheStoreHolds) {
    const auto& [path, kind] = GetParam();
    StoreObject(Working, "stored version");
    StoreObject(RevisionB, "revision B");
    std::string cached;
    Docs->GetLocalRevisionFile(Working, false, cached);
    ASSERT_NE("", cached);
    TTempFolder::Write(cached, "the person's edits");
    const std::string index = GetFileCacheFolder() + WorkspaceGUID + ".xml";
    const std::string indexBefore = TTempFolder::Read(index);
    const size_t puts = Requests("PUT");

    std::string revision, told;
    {
        TUnwritableCache unwritable(kind, {GetFileCacheFolder(), ExtractFileDir(ExtractFileDir(ExtractFileDir(cached))),
                                           ExtractFileDir(ExtractFileDir(cached)), ExtractFileDir(cached)});
        revision = path.Store(*this, told);
    }
    EXPECT_EQ("the person's edits", TTempFolder::Read(cached));
    EXPECT_EQ("the person's new version", TTempFolder::Read(Mine));
    if (path.Refused) {
        EXPECT_EQ(puts, Requests("PUT"));
        EXPECT_EQ("stored version", FetchObject(Key(Working)));
        EXPECT_EQ(indexBefore, TTempFolder::Read(index));
        EXPECT_NE(std::string::npos, told.find("The index of the file cache \"" + index + "\" cannot be written: "))
            << told;
        EXPECT_NE(std::string::npos, told.find(kind == TUnwritable::Full ? "File too large" : "Permission denied"))
            << told;
    }
    if (revision.empty()) return;  // nothing of it stayed in the store
    const size_t gets = Requests("GET");
    TFileCacheManager next;
    std::string error, opened;
    ASSERT_TRUE(next.GetCachedFile(false, Revision(revision).Get(), Workspace().Get(), error, opened)) << error;
    if (path.Refused) {
        // The cache as it was: the person's edits of the version the store still holds.
        EXPECT_EQ(cached, opened);
        EXPECT_EQ("the person's edits", TTempFolder::Read(opened));
        EXPECT_EQ(gets, Requests("GET"));
    } else {
        EXPECT_EQ(FetchObject(Key(revision)), TTempFolder::Read(opened));
    }
}

std::string StorePathName(const ::testing::TestParamInfo<std::tuple<TStorePath, TUnwritable>>& Info) {
    return std::string(std::get<0>(Info.param).Name);
}

// The last two write portal records, which the store keeps on the same (full) disk.
INSTANTIATE_TEST_SUITE_P(FullCache, UnwritableIndexTest,
                         ::testing::Combine(::testing::ValuesIn(StorePaths, StorePaths + std::size(StorePaths) - 2),
                                            ::testing::Values(TUnwritable::Full)),
                         StorePathName);
INSTANTIATE_TEST_SUITE_P(ReadOnlyCache, UnwritableIndexTest,
                         ::testing::Combine(::testing::ValuesIn(StorePaths), ::testing::Values(TUnwritable::ReadOnly)),
                         StorePathName);

// A host killed right after the store answered an upload, before its copy reached the cache: the
// next host downloads the stored version rather than pass the earlier one off as current.
TEST_F(DocumentFilesTest, AHostKilledAfterTheStoresAnswerLeavesTheNextHostDownloading) {
    StoreObject(Working, "earlier version");
    std::string cached;
    Docs->GetLocalRevisionFile(Working, false, cached);
    ASSERT_NE("", cached);
    const std::string file = Local.File("later.pdf");
    const std::string later(256 * 1024, 'l');
    TTempFolder::Write(file, later);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The copy into the cache, the first write past 64 KB after the store's answer, ends the process.
        signal(SIGXFSZ, SIG_DFL);
        rlimit limited{};
        getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &limited);
        Docs->UploadWorkingRevisionFile(Caller.Get(), nullptr, Working, file);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    ASSERT_EQ(later, FetchObject(std::string(KeyPrefix) + "/" + Working));
    const size_t gets = Requests("GET");
    TFileCacheManager next;
    std::string error, opened;
    ASSERT_TRUE(next.GetCachedFile(false, Revision(Working).Get(), Workspace().Get(), error, opened)) << error;
    EXPECT_EQ(later, TTempFolder::Read(opened));
    EXPECT_EQ(gets + 1, Requests("GET"));
}

// ---- the person's edits of a cached file

// Acts on each request of a transfer as it begins (before it connects), and when given, as it
// ends (its answer in, before the caller goes on with it).
class TAtEachRequest final : public IAmazonS3Feedback {
public:
    explicit TAtEachRequest(std::function<void(int Request)> Act, std::function<void(int Request)> AtEnd = {})
        : FAct(std::move(Act)), FAtEnd(std::move(AtEnd)) {}
    void BeginRequest() override { FAct(++FRequests); }
    void EndRequest() override {
        if (FAtEnd) FAtEnd(FRequests);
    }
    void ShowStatus(const std::string&) override {}
    void ShowWork(int64_t, int64_t) override {}
    void BeginProgress(int32_t) override {}
    void StepProgressBy(int32_t) override {}
    void EndProgress() override {}
    void ProcessPaintMessages() override {}
    void ShowError(const std::string&) override {}

private:
    std::function<void(int)> FAct, FAtEnd;
    int FRequests = 0;
};

// The store dates an object by the time of its file: the object of the bucket's folder holding
// Bytes is dated by Shift.
void DateStoredObject(const std::string& BucketFolder, const std::string& Bytes, std::chrono::minutes Shift) {
    bool dated = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(BucketFolder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.find("._S3rver_object") == std::string::npos ||
            TTempFolder::Read(entry.path().string()) != Bytes)
            continue;
        std::filesystem::last_write_time(entry.path(), entry.last_write_time() + Shift);
        dated = true;
    }
    EXPECT_TRUE(dated);
}

// Whether a call that gives a file a new name (a rename or a link) names Path as the new one. The
// threads share their memory, so the call's arguments can be read.
bool NamesAsNew(const seccomp_notif& Asked, const std::string& Path) {
    long slot = -1;
    switch (Asked.data.nr) {
        case __NR_rename:
        case __NR_link: slot = 1; break;
        case __NR_renameat:
        case __NR_renameat2:
        case __NR_linkat: slot = 3; break;
        default: return false;
    }
    const char* named = reinterpret_cast<const char*>(Asked.data.args[slot]);
    return named && Path == named;
}

// A fetched copy that finds no place in the cache once its part is fetched (the person's edits
// there were kept aside, and the place then refuses every file) is said once, with the reason; the
// selections after it fetch nothing again, and a forced request once the place takes files brings it in.
TEST_F(DocumentFilesTest, ACopyThatFindsNoPlaceAfterItsDownloadIsSaidOnceAndNotFetchedAtEachSelection) {
    StoreObject(RevisionB, "revision B");
    std::string cached;
    Docs->GetLocalRevisionFile(RevisionB, false, cached);
    ASSERT_NE("", cached);
    TTempFolder::Write(cached, "the person's edits");
    StoreObject(RevisionB, "revision B, changed");
    DateStoredObject(Server.BucketFolder(), "revision B, changed", std::chrono::minutes(1));
    Docs->RefreshFileCache(WorkspaceGUID);
    const std::string folder = ExtractFileDir(cached);
    // From the notice of the kept edits on, the place takes no file: its folder still takes part files.
    std::atomic<bool> refused{false};
    vcl::THeadlessMessageDialogs::TObserver previous = vcl::HeadlessMessageDialogs().SetObserver(nullptr);
    vcl::HeadlessMessageDialogs().SetObserver(
        [&](const vcl::TMessageDialog& d, TModalResult Result, vcl::TDialogAnswer How) {
            refused = true;
            if (previous) previous(d, Result, How);
        });
    const size_t gets = Requests("GET");
    std::string path = "untouched";
    std::string why;
    const bool ran = test::RunAnsweringCalls(
        {__NR_rename, __NR_renameat, __NR_renameat2, __NR_link, __NR_linkat},
        [&] {
            for (int selection = 0; selection < 3; ++selection) {
                Docs->GetLocalRevisionFile(RevisionB, false, path);
                EXPECT_EQ("", path);
            }
        },
        [&](const seccomp_notif& asked) { return refused && NamesAsNew(asked, cached) ? -EACCES : 0; }, why);
    vcl::HeadlessMessageDialogs().SetObserver(previous);
    if (!ran) GTEST_SKIP() << why;
    ASSERT_TRUE(refused);
    EXPECT_EQ(gets + 1, Requests("GET"));
    ASSERT_EQ(2u, User.Shown.size());
    EXPECT_EQ("the person's edits", TTempFolder::Read(folder + "/x [B] (not uploaded).pdf"));
    EXPECT_EQ(0u, User.Shown[1].Message.find("The file of revision \"")) << User.Shown[1].Message;
    EXPECT_NE(std::string::npos, User.Shown[1].Message.find("Cannot put the file at \"" + cached + "\": "))
        << User.Shown[1].Message;
    Docs->GetLocalRevisionFile(RevisionB, true, path);
    EXPECT_EQ(cached, path);
    EXPECT_EQ("revision B, changed", path.empty() ? "<none>" : TTempFolder::Read(path));
    EXPECT_EQ(gets + 2, Requests("GET"));
    EXPECT_EQ(2u, User.Shown.size());
}

// A fetch that finds no room beside the place for its part file (a folder it cannot write) is said
// once, as a copy that finds no place is; the selections after it try nothing again, and a forced
// request once the folder takes files brings the copy in.
TEST_F(DocumentFilesTest, AFetchWithNoRoomForItsPartFileIsSaidOnceAndNotTriedAtEachSelection) {
    StoreObject(RevisionB, "revision B");
    std::string cached;
    Docs->GetLocalRevisionFile(RevisionB, false, cached);
    ASSERT_NE("", cached);
    StoreObject(RevisionB, "revision B, changed");
    DateStoredObject(Server.BucketFolder(), "revision B, changed", std::chrono::minutes(1));
    Docs->RefreshFileCache(WorkspaceGUID);
    const size_t gets = Requests("GET"), shown = User.Shown.size();
    std::string path = "untouched";
    {
        test::TReadOnlyFolder readOnly(ExtractFileDir(cached));
        for (int selection = 0; selection < 3; ++selection) {
            SCOPED_TRACE("selection " + std::to_string(selection));
            Docs->GetLocalRevisionFile(RevisionB, false, path);
            EXPECT_EQ("", path);
        }
    }
    EXPECT_EQ(gets, Requests("GET"));
    ASSERT_EQ(shown + 1, User.Shown.size());
    EXPECT_EQ(0u, User.Shown.back().Message.find("The file of revision \"")) << User.Shown.back().Message;
    EXPECT_NE(std::string::npos, User.Shown.back().Message.find("Cannot create a temporary file beside \"" + cached + "\""))
        << User.Shown.back().Message;
    Docs->GetLocalRevisionFile(RevisionB, true, path);
    EXPECT_EQ(cached, path);
    EXPECT_EQ("revision B, changed", path.empty() ? "<none>" : TTempFolder::Read(path));
    EXPECT_EQ(gets + 1, Requests("GET"));
    EXPECT_EQ(shown + 1, User.Shown.size());
}

// A host holds the index's lock and has checked that no newer version of the revision is recorded
// when the lock file goes; before its copy takes the place, another host stores and records a newer
// version and puts its copy there. The older copy is never served under the newer record: a host
// reading the disk afresh fetches the version its record names.
TEST_F(DocumentFilesTest, ANewerVersionRecordedWhileTheLockFileWentBeforeTheExchangeIsNotServedOverAnOlderCopy) {
    StoreObject(Working, "version 1");
    DateStoredObject(Server.BucketFolder(), "version 1", std::chrono::minutes(-3));
    TFileCacheManager a;
    std::string error, path;
    ASSERT_TRUE(a.GetCachedFile(false, Revision(Working).Get(), Workspace().Get(), error, path)) << error;
    const TDateTime known = a.GetLastModified(Revision(Working).Get(), Workspace().Get());
    const std::string lockFile = a.GetWorkspaceRecords(WorkspaceGUID)->GetIndexFileName() + ".lock";
    // A's copy of a version stored a minute after the first, fetched into a file beside the place.
    const std::string part = ExtractFilePath(path) + "fetched by A";
    TTempFolder::Write(part, "version 2");
    bool meanwhile = false;
    std::string why;
    const bool ran = test::RunAnsweringCalls(
        {__NR_renameat2},
        [&] {
            std::string placed, placeError;
            bool older = false;
            a.PlaceFile(Revision(Working).Get(), Workspace().Get(), part, known + 1.0 / 1440, false, placed,
                        placeError, &known, &older);
        },
        [&](const seccomp_notif& asked) {
            if (meanwhile || !(asked.data.args[4] & RENAME_EXCHANGE)) return 0;
            meanwhile = true;
            EXPECT_EQ(0, ::unlink(lockFile.c_str()));
            StoreObject(Working, "version 3");
            TFileCacheManager b;
            std::string bError, bPath;
            EXPECT_TRUE(b.GetCachedFile(true, Revision(Working).Get(), Workspace().Get(), bError, bPath)) << bError;
            EXPECT_EQ(path, bPath);
            return 0;
        },
        why);
    if (!ran) GTEST_SKIP() << why;
    ASSERT_TRUE(meanwhile) << "A's copy took the place without an exchange";
    TFileCacheManager next;
    std::string got;
    ASSERT_TRUE(next.GetCachedFile(false, Revision(Working).Get(), Workspace().Get(), error, got)) << error;
    EXPECT_EQ("version 3", TTempFolder::Read(got));
    EXPECT_EQ(FetchObject(std::string(KeyPrefix) + "/" + Working), TTempFolder::Read(got));
}

// A fetch whose bytes the cache cannot write (its disk full, a quota, a read-only file system, a
// file too large for the process's limit) fails for the cache's own reason: it is said once, as a
// copy that finds no place is, and not fetched again at each selection; a forced request once the
// disk takes bytes again brings the copy in. The store's failure (an object it does not hold) is
// not the cache's: it is tried again at each selection, and not said.
TEST_F(DocumentFilesTest, AFetchWhoseBytesCannotBeWrittenIsSaidOnceAndNotFetchedAtEachSelection) {
    const struct {
        const char* Name;
        int Refused;  // what each write into the cache's part files meets; 0: the store has no object
        bool SizeLimit;  // through the process's file-size limit rather than a refused call
    } rows[] = {
        {"NoSpace", ENOSPC, false},
        {"OverQuota", EDQUOT, false},
        {"ReadOnly", EROFS, false},
        {"TooLargeForTheFileSizeLimit", EFBIG, true},
        {"TheStoreHoldsNoObject", 0, false},
    };
    const std::string bytes(256 * 1024, 'b');
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        FreeFileCacheManager();
        std::filesystem::remove_all(GetFileCacheFolder());
        // The working revision's object was never stored.
        const std::string revision = row.Refused != 0 ? RevisionB : Working;
        if (row.Refused != 0) StoreObject(revision, bytes);
        const size_t gets = Requests("GET"), shown = User.Shown.size();
        const auto selections = [&] {
            for (int selection = 0; selection < 3; ++selection) {
                std::string path = "untouched";
                Docs->GetLocalRevisionFile(revision, false, path);
                EXPECT_EQ("", path) << "selection " << selection;
            }
        };
        if (row.SizeLimit) {
            test::TFileSizeLimit limit(64 * 1024);
            selections();
        } else {
            std::string why;
            const bool ran = test::RunAnsweringCalls(
                {__NR_write, __NR_pwrite64, __NR_writev}, selections,
                [&](const seccomp_notif& Asked) {
                    std::error_code ec;
                    const std::string file =
                        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(Asked.data.args[0]), ec)
                            .string();
                    return file.rfind(GetFileCacheFolder(), 0) == 0 && file.find(".velmora-part.") != std::string::npos
                               ? -row.Refused
                               : 0;
                },
                why);
            if (!ran) GTEST_SKIP() << why;
        }
        if (row.Refused == 0) {
            EXPECT_EQ(gets + 3, Requests("GET"));
            EXPECT_EQ(shown, User.Shown.size());
            continue;
        }
        EXPECT_EQ(gets + 1, Requests("GET"));
        EXPECT_EQ(shown + 1, User.Shown.size());
        if (User.Shown.size() != shown + 1) continue;
        EXPECT_EQ(0u, User.Shown.back().Message.find("The file of revision \"")) << User.Shown.back().Message;
        EXPECT_NE(std::string::npos, User.Shown.back().Message.find(std::strerror(row.Refused)))
            << User.Shown.back().Message;
        std::string path;
        Docs->GetLocalRevisionFile(RevisionB, true, path);
        ASSERT_NE("", path);
        EXPECT_EQ(bytes, TTempFolder::Read(path));
        EXPECT_EQ(gets + 2, Requests("GET"));
        EXPECT_EQ(shown + 1, User.Shown.size());
    }
}

class EditedCopyTest;

// A way the cache meets the working revision's cached file, which the person edited and never
// uploaded.
struct TEditedCopyWay {
    const char* Name;
    // Answers each revision whose current copy is then looked at, with the bytes it must hold.
    std::vector<std::pair<std::string, std::string>> (*Act)(EditedCopyTest& Test);
};

void PrintTo(const TEditedCopyWay& Way, std::ostream* Out) { *Out << Way.Name; }

// How the person's edit leaves the file's modification time.
enum class TEdit {
    None,
    ChangesTheDate,
    // As `touch -r`, `cp -p`, `rsync -t`, an editor that keeps dates, or a save within the same
    // second on a file system of whole seconds leave it.
    KeepsTheDate,
};

const char* EditName(TEdit Edit) {
    if (Edit == TEdit::None) return "NoEdit";
    return Edit == TEdit::KeepsTheDate ? "EditKeepingTheDate" : "EditChangingTheDate";
}
void PrintTo(TEdit Edit, std::ostream* Out) { *Out << EditName(Edit); }

using test::TJournal;
using test::JournalName;

// The journal beside the workspace's index.
std::string JournalOf(const std::string& WorkspaceGUID) {
    return GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->GetIndexFileName() + ".own-copies";
}

// Whether a message is the one that says the journal cannot be written.
bool SaysJournalUnwritable(const std::string& Message, const std::string& Journal) {
    return Message.find("The file cache cannot write \"" + Journal + "\"") == 0;
}

using TEditedCopyCase = std::tuple<TEditedCopyWay, TEdit, test::TFileSystem, TJournal>;

class EditedCopyTest : public test::TDocumentManagerTest, public ::testing::WithParamInterface<TEditedCopyCase> {
public:
    // The edits are as long as the version they were made of.
    static constexpr const char* Edits = "the person's edits, never uploaded";
    static constexpr const char* Stored = "the stored version of the document";
    static constexpr const char* Newer = "a newer version another host stored";
    static constexpr const char* Newest = "the newest version, stored after all that";
    static constexpr const char* Latest = "the latest version, stored over the newest";
    static constexpr const char* FromTheEngine = "the version a transaction uploaded";
    static constexpr const char* FromElsewhere = "a version uploaded from another file";

    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "spec.pdf");
        UpdateRevision(RevisionB, &IULB_DocumentRevision::SetFilename, "spec.pdf");
        StoreObject(Working, Stored);
        // Stored a while before the person opened it.
        DateStoredObject(Stored, std::chrono::minutes(-2));
    }
    // On the case's file system: the person opens the working revision and edits its cached file.
    void Begin() {
        const TJournal journal = std::get<TJournal>(GetParam());
        // The side files go once this host has ended; the next step is a new host's.
        const bool restarted = journal == TJournal::SideFilesRemoved;
        test::PrepareJournal(journal, JournalOf(WorkspaceGUID));
        Cached = Opened(Working);
        ASSERT_NE("", Cached);
        if (!restarted) test::ChangeJournal(journal, JournalOf(WorkspaceGUID), Working);
        if (HasFatalFailure()) return;
        // A journal that cannot be written is said once, however often the cache meets it.
        EXPECT_EQ(Opened(Working), Cached);
        EXPECT_EQ(journal == TJournal::Unwritable ? 1 : 0, JournalNotices()) << ::testing::PrintToString(Told());
        if (restarted) {
            const std::string journalFile = JournalOf(WorkspaceGUID);
            FreeFileCacheManager();
            test::ChangeJournal(journal, journalFile, Working);
            if (HasFatalFailure()) return;
        }
        if (std::get<TEdit>(GetParam()) == TEdit::None) return;
        struct stat before {};
        ASSERT_EQ(0, ::lstat(Cached.c_str(), &before));
        TTempFolder::Write(Cached, Edits);
        if (std::get<TEdit>(GetParam()) == TEdit::KeepsTheDate) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(0, ::utimensat(AT_FDCWD, Cached.c_str(), times, AT_SYMLINK_NOFOLLOW));
        }
    }
    void TearDown() override {
        // The cell's work ended holds nothing of the test's folders open: on a network or FUSE file
        // system a file replaced or removed under an open descriptor stays behind, hidden.
        EXPECT_EQ(std::vector<std::string>{},
                  test::DescriptorsOpenUnder({User.File(""), Local.Path(),
                                              Server.Shared() ? Server.BucketFolder() : Server.StoreFolder()}));
        GetAmazonFileProvider()->SetOperationFeedback(nullptr);
        test::TDocumentManagerTest::TearDown();
    }
    std::string Key(const std::string& Revision) const { return std::string(KeyPrefix) + "/" + Revision; }
    // What this host opens for the revision.
    std::string Opened(const std::string& Revision) {
        std::string path;
        Docs->GetLocalRevisionFile(Revision, false, path);
        return path;
    }
    // The bytes a cache manager reading the disk afresh serves as the revision's current copy.
    std::string OpenedByTheNextHost(const std::string& Revision, std::string& Path) {
        TFileCacheManager next;
        std::string error;
        EXPECT_TRUE(next.GetCachedFile(false, this->Revision(Revision).Get(), Workspace().Get(), error, Path)) << error;
        return Path.empty() ? "<none>" : TTempFolder::Read(Path);
    }
    // Another host stores a newer version of the revision (Later than now), and this host learns
    // its time from the bucket.
    void StoredElsewhere(const std::string& Revision, const char* Bytes, std::chrono::minutes Later) {
        StoreObject(Revision, Bytes);
        DateStoredObject(Bytes, Later);
        Docs->RefreshFileCache(WorkspaceGUID);
    }
    void NewerStoredElsewhere() { StoredElsewhere(Working, Newer, std::chrono::minutes(1)); }
    void DateStoredObject(const char* Bytes, std::chrono::minutes Shift) {
        velmora::DateStoredObject(Server.BucketFolder(), Bytes, Shift);
    }
    void MoveWorkingToANewFolder() {
        const std::string old = AddFolder("Old", Opamps);
        EXPECT_TRUE(Docs->MoveDocumentRevision(Caller.Get(), nullptr, Working, old));
        Drain();
        EXPECT_TRUE(Caller->Count() == 1 && Succeeded());
    }
    // Opens the working revision in a host of its own that ends at its first write of a file past
    // 128 bytes (the index, the notes beside it).
    void OpenedInAHostEndedByItsFilesWrites() {
        const int status = InChild([&] {
            signal(SIGXFSZ, SIG_DFL);
            rlimit limited{};
            getrlimit(RLIMIT_FSIZE, &limited);
            limited.rlim_cur = 128;
            setrlimit(RLIMIT_FSIZE, &limited);
            Opened(Working);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    }
    void SetPrivateKey(const std::string& Key) {
        Set(Workspace(), &IULB_Workspace::SetAmazonS3PrivateKey, ScrambleText(Key, WorkspaceCredentialsKey));
        GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    }
    bool Failed() { return Caller->Count() == 1 && !Succeeded(); }
    // Runs Act in a host of its own that may be killed; how it ended (waitpid's status). What it
    // showed the person goes to ChildTold.
    int InChild(const std::function<void()>& Act) {
        int told[2];
        EXPECT_EQ(0, ::pipe(told));
        const pid_t child = fork();
        EXPECT_GE(child, 0);
        if (child == 0) {
            ::close(told[0]);
            vcl::HeadlessMessageDialogs().SetObserver(
                [&](const vcl::TMessageDialog& d, TModalResult, vcl::TDialogAnswer) {
                    const std::string line = d.Message + "\n";
                    (void)!::write(told[1], line.data(), line.size());
                });
            Act();
            _exit(0);
        }
        ::close(told[1]);
        int status = 0;
        EXPECT_EQ(child, waitpid(child, &status, 0));
        std::string text;
        char buffer[4096];
        for (ssize_t got; (got = ::read(told[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
        ::close(told[0]);
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            ChildTold.push_back(text.substr(start, end - start));
        return status;
    }
    // Every message the person saw of files, in this host and in a child (not that the journal
    // cannot be written, which each host says once).
    std::vector<std::string> Told() const {
        std::vector<std::string> told;
        const std::string journal = JournalOf(WorkspaceGUID);
        for (const std::string& message : ChildTold)
            if (!SaysJournalUnwritable(message, journal)) told.push_back(message);
        for (const auto& shown : User.Shown)
            if (!SaysJournalUnwritable(shown.Message, journal)) told.push_back(shown.Message);
        return told;
    }
    // How often this host said that the journal cannot be written.
    long JournalNotices() const {
        const std::string journal = JournalOf(WorkspaceGUID);
        return std::count_if(User.Shown.begin(), User.Shown.end(),
                             [&](const auto& Shown) { return SaysJournalUnwritable(Shown.Message, journal); });
    }
    // Every name the edits could be kept under holds another file of the person's; answers them.
    std::vector<std::string> EveryKeptNameTaken() const {
        const std::string stem = Cached.substr(0, Cached.size() - ExtractFileExt(Cached).size());
        std::vector<std::string> taken;
        for (int n = 1; n < 1000; ++n) {
            taken.push_back(stem + " (not uploaded" + (n > 1 ? " " + std::to_string(n) : "") + ").pdf");
            TTempFolder::Write(taken.back(), "another file of the person's");
        }
        return taken;
    }
    // The edits stay where they are with nothing over them, and the person is told why, once.
    void ExpectEditsLeftAndToldOnce() const {
        EXPECT_EQ(Edits, TTempFolder::Read(Cached));
        const std::vector<std::string> told = Told();
        EXPECT_EQ(1, std::count_if(told.begin(), told.end(), [&](const std::string& Message) {
                      return Message.find("\"" + Cached + "\"") != std::string::npos &&
                             Message.find("could not be kept aside: every name to keep them under is taken") !=
                                 std::string::npos;
                  })) << ::testing::PrintToString(told);
        EXPECT_EQ(1u, told.size()) << ::testing::PrintToString(told);
    }
    // The files of the cache folder whose names say they were kept aside.
    static std::vector<std::string> KeptAside() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(GetFileCacheFolder()))
            if (entry.path().filename().string().find(" (not uploaded") != std::string::npos)
                found.push_back(entry.path().string());
        return found;
    }
    // The files of the cache folder that hold the person's edits.
    static std::vector<std::string> HoldingTheEdits() {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(GetFileCacheFolder()))
            if (entry.is_regular_file() && TTempFolder::Read(entry.path().string()) == Edits)
                found.push_back(entry.path().string());
        return found;
    }

    // Each revision's current copy, asked by the next host (reading only the disk, before this
    // host writes again) and by this one, holds the bytes expected; the person's edits are in the
    // cache, each file holding them served as current or named to the person.
    void ExpectServed(const std::vector<std::pair<std::string, std::string>>& Expected, const char* When,
                      bool EditsInTheCache = true) {
        SCOPED_TRACE(When);
        std::vector<std::string> editsServedAt;
        for (const auto& [revision, bytes] : Expected) {
            std::string there;
            EXPECT_EQ(bytes, OpenedByTheNextHost(revision, there)) << "the next host";
            const std::string here = Opened(revision);
            EXPECT_EQ(bytes, here.empty() ? "<none>" : TTempFolder::Read(here)) << "this host";
            EXPECT_EQ(here, there);
            if (bytes == Edits) editsServedAt.push_back(there);
        }
        const std::vector<std::string> holders = HoldingTheEdits();
        EXPECT_TRUE(!holders.empty() || !EditsInTheCache) << "the person's edits are gone";
        const std::vector<std::string> told = Told();
        for (const std::string& holder : holders) {
            const bool current = std::find(editsServedAt.begin(), editsServedAt.end(), holder) != editsServedAt.end();
            const auto toldWhere = std::count_if(told.begin(), told.end(), [&](const std::string& message) {
                return message.find("\"" + holder + "\"") != std::string::npos;
            });
            EXPECT_TRUE(current || toldWhere == 1) << holder << " named " << toldWhere << " times";
        }
    }

    TTempFolder Local;
    std::string Cached;
    std::vector<std::string> ChildTold;
};

using TServed = std::vector<std::pair<std::string, std::string>>;

const TEditedCopyWay EditedCopyWays[] = {
    {"AnUploadRefused",
     [](EditedCopyTest& T) -> TServed {
         T.SetPrivateKey("not-the-secret-key-of-this-account-0000");
         EXPECT_TRUE(T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, T.Working, T.Cached));
         EXPECT_TRUE(T.Failed());
         T.SetPrivateKey(test::TS3TestServer::SecretKey);
         return {{T.Working, EditedCopyTest::Edits}};
     }},
    {"AnUploadKilledAtItsConnect",
     [](EditedCopyTest& T) -> TServed {
         const int status = T.InChild([&] {
             TAtEachRequest kill([](int) { raise(SIGKILL); });
             GetAmazonFileProvider()->SetOperationFeedback(&kill);
             T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, T.Working, T.Cached);
         });
         EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
         EXPECT_EQ(EditedCopyTest::Stored, T.FetchObject(T.Key(T.Working)));
         return {{T.Working, EditedCopyTest::Stored}};
     }},
    {"ACopyToTheWorkingRevisionRefused",
     [](EditedCopyTest& T) -> TServed {
         T.StoreObject(T.RevisionB, "revision B");
         // The store answers the copy's GET and refuses its PUT.
         TAtEachRequest refuse([&](int Request) {
             if (Request == 2) GetAmazonFileProvider()->GetAccount(T.Workspace().Get())->SecretKey = "not-the-key";
         });
         GetAmazonFileProvider()->SetOperationFeedback(&refuse);
         EXPECT_TRUE(T.Docs->CopyRevisionFileToWorking(T.Caller.Get(), nullptr, T.RevisionB, T.Working));
         GetAmazonFileProvider()->SetOperationFeedback(nullptr);
         GetAmazonFileProvider()->RemoveAccount(T.WorkspaceGUID);
         EXPECT_TRUE(T.Failed());
         EXPECT_EQ(EditedCopyTest::Stored, T.FetchObject(T.Key(T.Working)));
         return {{T.Working, EditedCopyTest::Edits}, {T.RevisionB, "revision B"}};
     }},
    {"ADownloadKilledAfterItsExchange",
     [](EditedCopyTest& T) -> TServed {
         T.NewerStoredElsewhere();
         // The download's own file fits; the index written after it does not.
         T.OpenedInAHostEndedByItsFilesWrites();
         return {{T.Working, EditedCopyTest::Newer}};
     }},
    {"AnUploadKilledOnceTheStoreTookTheEdits",
     [](EditedCopyTest& T) -> TServed {
         // The host ends with the store's answer in, before the record says the file is current.
         const int status = T.InChild([&] {
             TAtEachRequest kill([](int) {}, [](int) { raise(SIGKILL); });
             GetAmazonFileProvider()->SetOperationFeedback(&kill);
             T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, T.Working, T.Cached);
         });
         EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
         EXPECT_EQ(EditedCopyTest::Edits, T.FetchObject(T.Key(T.Working)));
         // The file holds the stored bytes: the next open takes it as the cache's copy, and
         // nothing is kept aside as not uploaded nor said to be.
         EXPECT_EQ(T.Cached, T.Opened(T.Working));
         EXPECT_EQ(std::vector<std::string>{}, EditedCopyTest::KeptAside());
         EXPECT_EQ(std::vector<std::string>{}, T.Told());
         return {{T.Working, EditedCopyTest::Edits}};
     }},
    {"AnUploadOfAnotherFileWithEveryKeptNameTaken",
     [](EditedCopyTest& T) -> TServed {
         const std::vector<std::string> taken = T.EveryKeptNameTaken();
         const std::string file = T.Local.File("new.pdf");
         TTempFolder::Write(file, EditedCopyTest::FromElsewhere);
         EXPECT_TRUE(T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, T.Working, file));
         EXPECT_TRUE(T.Caller->Count() == 1 && T.Succeeded());
         EXPECT_EQ(EditedCopyTest::FromElsewhere, T.FetchObject(T.Key(T.Working)));
         T.ExpectEditsLeftAndToldOnce();
         // Once the person frees the names, the next open keeps the edits aside and serves the upload.
         for (const std::string& name : taken) DeleteFile(name);
         return {{T.Working, EditedCopyTest::FromElsewhere}};
     }},
    {"ANewerVersionOpenedWithEveryKeptNameTaken",
     [](EditedCopyTest& T) -> TServed {
         T.NewerStoredElsewhere();
         const std::vector<std::string> taken = T.EveryKeptNameTaken();
         const size_t gets = T.Requests("GET");
         // The previews ask at every selection: fetched once, said once.
         for (int selection = 0; selection < 3; ++selection) EXPECT_EQ("", T.Opened(T.Working));
         EXPECT_EQ(gets + 1, T.Requests("GET"));
         T.ExpectEditsLeftAndToldOnce();
         for (const std::string& name : taken) DeleteFile(name);
         // The record learns the object's time again from the bucket.
         T.NewerStoredElsewhere();
         return {{T.Working, EditedCopyTest::Newer}};
     }},
    {"AMoveToAnotherFolder",
     [](EditedCopyTest& T) -> TServed {
         T.MoveWorkingToANewFolder();
         EXPECT_NE(T.Cached, T.Opened(T.Working));
         return {{T.Working, EditedCopyTest::Edits}};
     }},
    {"AHostKilledBetweenAMoveAlongAndItsIndexWrite",
     [](EditedCopyTest& T) -> TServed {
         T.MoveWorkingToANewFolder();
         // The move along is a rename; the files written after it do not fit.
         T.OpenedInAHostEndedByItsFilesWrites();
         EXPECT_FALSE(FileExists(T.Cached)) << "the move along did not happen";
         return {{T.Working, EditedCopyTest::Stored}};
     }},
    {"ARenamedFolder",
     [](EditedCopyTest& T) -> TServed {
         EXPECT_TRUE(T.Docs->RenameDocumentFolder(T.Caller.Get(), nullptr, T.Opamps, "Op amps"));
         T.Drain();
         EXPECT_TRUE(T.Caller->Count() == 1 && T.Succeeded());
         EXPECT_NE(T.Cached, T.Opened(T.Working));
         return {{T.Working, EditedCopyTest::Edits}};
     }},
    {"AReconcileOfARemovedRevision",
     [](EditedCopyTest& T) -> TServed {
         T.DeleteRevision(T.Working);
         T.Docs->RefreshFileCache(T.WorkspaceGUID);
         return {};
     }},
    {"AReconcileOfARemovedRevisionWithEveryKeptNameTaken",
     [](EditedCopyTest& T) -> TServed {
         const std::vector<std::string> taken = T.EveryKeptNameTaken();
         T.DeleteRevision(T.Working);
         T.Docs->RefreshFileCache(T.WorkspaceGUID);
         T.ExpectEditsLeftAndToldOnce();
         for (const std::string& name : taken) DeleteFile(name);
         return {};
     }},
    {"TwoHostsSavingTheirListsInTurn",
     [](EditedCopyTest& T) -> TServed {
         TFileCacheManager earlier;
         earlier.GetWorkspaceRecords(T.WorkspaceGUID);
         T.NewerStoredElsewhere();
         // The host that read the list before writes it after.
         T.StoreObject(T.RevisionB, "revision B");
         std::string error, path;
         EXPECT_TRUE(earlier.GetCachedFile(false, T.Revision(T.RevisionB).Get(), T.Workspace().Get(), error, path))
             << error;
         return {{T.Working, EditedCopyTest::Newer}, {T.RevisionB, "revision B"}};
     }},
    {"TwoHostsTheOlderDownloadReachingTheGateLast",
     [](EditedCopyTest& T) -> TServed {
         // Another host fetches the stored version; once its answer is in, and before its copy
         // reaches the gate, this host uploads the edits as a newer version and records them.
         TFileCacheManager other;
         bool meanwhile = false;
         TAtEachRequest during([](int) {},
                               [&](int) {
                                   if (meanwhile) return;
                                   meanwhile = true;
                                   EXPECT_TRUE(T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, T.Working,
                                                                                 T.Cached));
                               });
         GetAmazonFileProvider()->SetOperationFeedback(&during);
         std::string error, path;
         EXPECT_TRUE(other.GetCachedFile(true, T.Revision(T.Working).Get(), T.Workspace().Get(), error, path))
             << error;
         GetAmazonFileProvider()->SetOperationFeedback(nullptr);
         EXPECT_TRUE(meanwhile);
         EXPECT_TRUE(T.Caller->Count() == 1 && T.Succeeded());
         EXPECT_EQ(EditedCopyTest::Edits, T.FetchObject(T.Key(T.Working)));
         EXPECT_EQ(EditedCopyTest::Edits, path.empty() ? "<none>" : TTempFolder::Read(path)) << "the other host";
         return {{T.Working, EditedCopyTest::Edits}};
     }},
    {"TheEnginesAnswerStoresOverTheEditedFile",
     [](EditedCopyTest& T) -> TServed {
         // A transaction updates the edited working revision and then another, each with the
         // folder's file; the answer uploads both.
         const std::string folder = T.Local.File("import");
         std::filesystem::create_directories(folder);
         TTempFolder::Write(folder + "/spec.pdf", EditedCopyTest::FromTheEngine);
         ComPtr<IInterfaceList> write = test::ListOf({T.Revision(T.Working).Get(), T.Revision(T.RevisionB).Get()});
         // What the store held of the answer's uploads whenever a box opened.
         std::vector<std::string> atBoxes;
         vcl::THeadlessMessageDialogs::TObserver previous = vcl::HeadlessMessageDialogs().SetObserver(nullptr);
         vcl::HeadlessMessageDialogs().SetObserver(
             [&](const vcl::TMessageDialog& d, TModalResult Result, vcl::TDialogAnswer How) {
                 atBoxes.push_back(T.FetchObject(T.Key(T.RevisionB)));
                 if (previous) previous(d, Result, How);
             });
         auto engine = MakeInterfaced<TTransactionEngine>(write.Get(), folder, NewInterfaceList().Get(),
                                                          TTransactionControls{});
         bool success = false;
         EXPECT_EQ(S_OK, engine->Execute(&success));
         engine->Disconnect();
         vcl::HeadlessMessageDialogs().SetObserver(previous);
         EXPECT_TRUE(success) << (engine->ErrorLines().empty() ? "" : engine->ErrorLines()[0]);
         EXPECT_EQ(EditedCopyTest::FromTheEngine, T.FetchObject(T.Key(T.Working)));
         EXPECT_FALSE(atBoxes.empty()) << "the person was not told of the edits kept aside";
         for (const std::string& held : atBoxes)
             EXPECT_EQ(EditedCopyTest::FromTheEngine, held) << "a box opened while the engine handled its answer";
         return {{T.Working, EditedCopyTest::FromTheEngine}, {T.RevisionB, EditedCopyTest::FromTheEngine}};
     }},
    {"TwoHostsPublishingOnePlace",
     [](EditedCopyTest& T) -> TServed {
         // Two documents of one folder with one file name; each host fetches one of them.
         const std::string x = T.AddDocumentRevision("spec.pdf", "Working", T.Parts);
         const std::string y = T.AddDocumentRevision("spec.pdf", "Working", T.Parts);
         T.StoreObject(x, "X stored");
         T.StoreObject(y, "Y stored");
         TFileCacheManager other;
         bool meanwhile = false;
         // While the other host's GET of X runs, this host caches Y at the place it chose for X.
         TAtEachRequest during([&](int) {
             if (meanwhile) return;
             meanwhile = true;
             EXPECT_NE("", T.Opened(y));
         });
         GetAmazonFileProvider()->SetOperationFeedback(&during);
         std::string error, path;
         EXPECT_TRUE(other.GetCachedFile(false, T.Revision(x).Get(), T.Workspace().Get(), error, path)) << error;
         GetAmazonFileProvider()->SetOperationFeedback(nullptr);
         EXPECT_TRUE(meanwhile);
         return {{x, "X stored"}, {y, "Y stored"}, {T.Working, EditedCopyTest::Edits}};
     }},
};

// In every way, on every file system and whatever the edit did to the file's date, the person's
// edits stay in the cache (where the revision's current copy is, or kept aside under a name that
// says so, with the person told where), neither this host nor the next serves another version or
// another document's file as a revision's current copy, and a version stored after all that
// reaches the cache and is served.
TEST_P(EditedCopyTest, KeepsThePersonsEditsAndServesOnlyTheRevisionsOwnVersion) {
    std::string why;
    const bool ran = test::RunOnFileSystem(
        std::get<test::TFileSystem>(GetParam()),
        [&] {
            Begin();
            if (HasFailure()) return;
            const TServed expected = std::get<TEditedCopyWay>(GetParam()).Act(*this);
            if (HasFailure()) return;
            ExpectServed(expected, "after the way");
            // Edits the way uploaded are the store's; a version stored over them supersedes them.
            const bool uploaded = FetchObject(Key(Working)) == Edits;
            // The working revision, or the other one where the way removed it.
            const std::string later = Revision(Working) ? Working : RevisionB;
            StoredElsewhere(later, Newest, std::chrono::minutes(3));
            ExpectServed({{later, Newest}}, "after a newer version was stored", !uploaded);
            // And one more, over the cache's own copy of the one before.
            StoredElsewhere(later, Latest, std::chrono::minutes(4));
            ExpectServed({{later, Latest}}, "after another newer version was stored", !uploaded);
        },
        why);
    if (!ran) GTEST_SKIP() << why;
}

INSTANTIATE_TEST_SUITE_P(Ways, EditedCopyTest,
                         ::testing::Combine(::testing::ValuesIn(EditedCopyWays),
                                            ::testing::Values(TEdit::ChangesTheDate, TEdit::KeepsTheDate),
                                            ::testing::Values(test::TFileSystem::Local, test::TFileSystem::NoRenameFlags,
                                                              test::TFileSystem::NoHardLinks,
                                                              test::TFileSystem::NeitherOne),
                                            ::testing::Values(TJournal::AsWritten)),
                         [](const auto& info) {
                             return std::string(std::get<TEditedCopyWay>(info.param).Name) + "_" +
                                    EditName(std::get<TEdit>(info.param)) + "_" +
                                    test::FileSystemName(std::get<test::TFileSystem>(info.param));
                         });

// The journal's columns cross the ways on the local file system.
const TJournal JournalColumns[] = {TJournal::Missing,       TJournal::Cut,          TJournal::Unwritable,
                                   TJournal::AnotherDevice, TJournal::AnotherInode, TJournal::ChangeTimeMoved,
                                   TJournal::SideFilesRemoved};

INSTANTIATE_TEST_SUITE_P(Journal, EditedCopyTest,
                         ::testing::Combine(::testing::ValuesIn(EditedCopyWays),
                                            ::testing::Values(TEdit::ChangesTheDate, TEdit::KeepsTheDate),
                                            ::testing::Values(test::TFileSystem::Local),
                                            ::testing::ValuesIn(JournalColumns)),
                         [](const auto& info) {
                             return std::string(std::get<TEditedCopyWay>(info.param).Name) + "_" +
                                    EditName(std::get<TEdit>(info.param)) + "_" +
                                    JournalName(std::get<TJournal>(info.param));
                         });

// The ways the cache meets its own copy again when the person did not edit it.
const TEditedCopyWay UneditedCopyWays[] = {
    {"ANewerVersion",
     [](EditedCopyTest& T) -> TServed {
         T.NewerStoredElsewhere();
         return {{T.Working, EditedCopyTest::Newer}};
     }},
    {"AMoveToAnotherFolderThenANewerVersion",
     [](EditedCopyTest& T) -> TServed {
         T.MoveWorkingToANewFolder();
         EXPECT_NE(T.Cached, T.Opened(T.Working));
         T.NewerStoredElsewhere();
         return {{T.Working, EditedCopyTest::Newer}};
     }},
    {"AnUploadOfAnotherFile",
     [](EditedCopyTest& T) -> TServed {
         const std::string file = T.Local.File("new.pdf");
         TTempFolder::Write(file, EditedCopyTest::FromElsewhere);
         EXPECT_TRUE(T.Docs->UploadWorkingRevisionFile(T.Caller.Get(), nullptr, T.Working, file));
         EXPECT_TRUE(T.Caller->Count() == 1 && T.Succeeded());
         return {{T.Working, EditedCopyTest::FromElsewhere}};
     }},
    {"AReconcileOfARemovedRevision",
     [](EditedCopyTest& T) -> TServed {
         T.DeleteRevision(T.Working);
         T.Docs->RefreshFileCache(T.WorkspaceGUID);
         EXPECT_FALSE(FileExists(T.Cached));
         return {};
     }},
};

class UneditedCopyTest : public EditedCopyTest {
public:
    // This host meets each newer version first, then the next host asks.
    void ExpectServedHereFirst(const TServed& Expected, const char* When) {
        SCOPED_TRACE(When);
        for (const auto& [revision, bytes] : Expected) {
            const std::string here = Opened(revision);
            EXPECT_EQ(bytes, here.empty() ? "<none>" : TTempFolder::Read(here)) << "this host";
            std::string there;
            EXPECT_EQ(bytes, OpenedByTheNextHost(revision, there)) << "the next host";
            EXPECT_EQ(here, there);
        }
        EXPECT_EQ(std::vector<std::string>{}, KeptAside());
        EXPECT_EQ(std::vector<std::string>{}, Told());
    }
};

// Met again with no edit, whatever became of its journal or of the file system's numbers for the
// file, the cache's own copy gives way to each newer version without a word and without a file
// kept aside, in this host and in the next.
TEST_P(UneditedCopyTest, GivesWayToEachNewerVersionWithoutAWord) {
    Begin();
    if (HasFailure()) return;
    ExpectServedHereFirst(std::get<TEditedCopyWay>(GetParam()).Act(*this), "after the way");
    const std::string later = Revision(Working) ? Working : RevisionB;
    StoredElsewhere(later, Newest, std::chrono::minutes(3));
    ExpectServedHereFirst({{later, Newest}}, "after a newer version was stored");
    StoredElsewhere(later, Latest, std::chrono::minutes(4));
    ExpectServedHereFirst({{later, Latest}}, "after another newer version was stored");
}

const TJournal EveryJournal[] = {TJournal::AsWritten,     TJournal::Missing,      TJournal::Cut,
                                 TJournal::Unwritable,    TJournal::AnotherDevice, TJournal::AnotherInode,
                                 TJournal::ChangeTimeMoved};

INSTANTIATE_TEST_SUITE_P(Journal, UneditedCopyTest,
                         ::testing::Combine(::testing::ValuesIn(UneditedCopyWays), ::testing::Values(TEdit::None),
                                            ::testing::Values(test::TFileSystem::Local),
                                            ::testing::ValuesIn(EveryJournal)),
                         [](const auto& info) {
                             return std::string(std::get<TEditedCopyWay>(info.param).Name) + "_" +
                                    JournalName(std::get<TJournal>(info.param));
                         });

}  // namespace
}  // namespace velmora
