#include "src/documents/DocumentManager.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/RT_Scrambler.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "rtl/ModuleLifetime.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/documents/DownloadList.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DocumentManagerTesting.h"
#include "tests/support/PortalResultTables.h"
#include "tests/support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::SeedUserGUID;
using test::ListOf;
using test::TRecorder;
using test::TTempFolder;

class DocumentRequestTest : public test::TDocumentManagerTest {
public:
    void SetUp() override {
        test::TDocumentManagerTest::SetUp();
        UpdateRevision(Working, &IULB_DocumentRevision::SetFilename, "LM358.pdf");
    }
    std::string LocalFile(const std::string& Name, const std::string& Bytes) {
        const std::string path = Local.File(Name);
        TTempFolder::Write(path, Bytes);
        return path;
    }
    // The snapshot's documents with that DocumentID (as the store keeps them).
    std::string DocumentNamed(const std::string& DocumentID) {
        ComPtr<IULB_Document> document;
        Manager->GetDocumentByDocumentId(WideString(DocumentID), document);
        return document ? records::GUIDOf(document.Get()) : std::string();
    }
    // Starts a creation of DOC-0001 with a working revision "Spec", file "spec.pdf".
    bool Create(const std::string& FilePath, TEditFile EditFile, IInterfaceList* UserContext = nullptr) {
        return Docs->AddDocument(Caller.Get(), UserContext, NewDocument("DOC-0001").Get(),
                                 NewWorkingRevision("Spec", "spec.pdf").Get(), FilePath, EditFile);
    }
    // The objects under the workspace's prefix in the bucket.
    size_t BucketObjects() {
        std::unique_ptr<TAmazonBucket> bucket = GetAmazonFileProvider()->ListWorkspaceBucket(Workspace().Get());
        return bucket ? bucket->Objects.size() : size_t(-1);
    }
    void SetSecret(const std::string& Secret) {
        ComPtr<IULB_Workspace> clone = records::CloneRecord(Workspace().Get());
        Set(clone, &IULB_Workspace::SetAmazonS3PrivateKey, ScrambleText(Secret, WorkspaceCredentialsKey));
        TRecorder recorder;
        ASSERT_EQ(S_OK, ULB->UpdateWorkspaces(1, ListOf({clone.Get()}).Get(), nullptr,
                                              TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
        GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    }

    TTempFolder Local;
};

// ---- refusals: false, nothing in flight, nobody told

TEST_F(DocumentRequestTest, RefusedRequestsSendNothingAndNotifyNobody) {
    const std::string missing = Local.File("missing.pdf");
    struct Case {
        const char* What;
        std::function<bool()> Run;
    } cases[] = {
        {"a root folder without a name", [&] { return Docs->AddRootDocumentFolder(Caller.Get(), nullptr, WorkspaceGUID, ""); }},
        {"a subfolder of a missing parent", [&] { return Docs->AddDocumentSubFolder(Caller.Get(), nullptr, "no-such", "X"); }},
        {"a rename to the same name", [&] { return Docs->RenameDocumentFolder(Caller.Get(), nullptr, Opamps, "Opamps"); }},
        {"a folder moved to its parent", [&] { return Docs->MoveDocumentFolder(Caller.Get(), nullptr, Opamps, "", Parts); }},
        {"a folder moved onto itself", [&] { return Docs->MoveDocumentFolder(Caller.Get(), nullptr, Opamps, "", Opamps); }},
        {"a top folder moved to its workspace",
         [&] { return Docs->MoveDocumentFolder(Caller.Get(), nullptr, Parts, WorkspaceGUID, ""); }},
        {"a folder moved under its child", [&] { return Docs->MoveDocumentFolder(Caller.Get(), nullptr, Parts, "", Opamps); }},
        {"a folder moved nowhere", [&] { return Docs->MoveDocumentFolder(Caller.Get(), nullptr, Opamps, "", ""); }},
        {"a revision moved to its folder", [&] { return Docs->MoveDocumentRevision(Caller.Get(), nullptr, Working, Opamps); }},
        {"a document whose file is missing", [&] { return Create(missing, TEditFile::No); }},
        {"a document without revision",
         [&] { return Docs->AddDocument(Caller.Get(), nullptr, NewDocument("X").Get(), nullptr, "", TEditFile::No); }},
        {"a lock of a missing revision", [&] { return Docs->LockDocumentRevision(Caller.Get(), nullptr, "no-such"); }},
        {"an unlock of a missing edit record", [&] { return Docs->UnlockDocumentRevision(Caller.Get(), nullptr, "no-such"); }},
        {"a folder delete without GUID", [&] { return Docs->DeleteDocumentFolder(Caller.Get(), nullptr, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_FALSE(c.Run());
        EXPECT_EQ(0, InFlight());
    }
    Drain();
    EXPECT_EQ(0u, Caller->Count());
}

TEST_F(DocumentRequestTest, ARenameInOtherLetterCaseIsSent) {
    ASSERT_TRUE(Docs->RenameDocumentFolder(Caller.Get(), nullptr, Opamps, "OPAMPS"));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded());
    EXPECT_EQ("OPAMPS", records::Text(Folder(Opamps).Get(), &IULB_DocumentFolder::GetDocumentFolderName));
}

// A folder moves to the top level of a workspace without a parent, and under another folder
// without a workspace; its owner workspace stays.
TEST_F(DocumentRequestTest, AMovedFolderTakesEitherItsWorkspaceOrItsParent) {
    const std::string other = AddFolder("Other", "");
    ASSERT_TRUE(Docs->MoveDocumentFolder(Caller.Get(), nullptr, Opamps, WorkspaceGUID, ""));
    ASSERT_TRUE(Docs->MoveDocumentFolder(Caller.Get(), nullptr, Parts, "", other));
    Drain();
    ASSERT_EQ(2u, Caller->Count());
    ComPtr<IULB_DocumentFolder> opamps = Folder(Opamps), parts = Folder(Parts);
    EXPECT_EQ(WorkspaceGUID, records::Text(opamps.Get(), &IULB_DocumentFolder::GetWorkspaceGUID));
    EXPECT_EQ("", records::Text(opamps.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
    EXPECT_EQ("", records::Text(parts.Get(), &IULB_DocumentFolder::GetWorkspaceGUID));
    EXPECT_EQ(other, records::Text(parts.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
    EXPECT_EQ(WorkspaceGUID, records::Text(parts.Get(), &IULB_DocumentFolder::GetOwnerWorkspaceGUID));
}

TEST_F(DocumentRequestTest, ANewFolderIsActiveAndOwnedByTheUser) {
    ASSERT_TRUE(Docs->AddDocumentSubFolder(Caller.Get(), nullptr, Opamps, "Specs"));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded());
    ComPtr<IULB_DocumentFolder> folder = Folder(Ids().at(0));
    ASSERT_TRUE(folder);
    EXPECT_EQ(SeedUserGUID, records::Text(folder.Get(), &IULB_DocumentFolder::GetOwnedByGUID));
    EXPECT_EQ(Opamps, records::Text(folder.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID));
    EXPECT_EQ("", records::Text(folder.Get(), &IULB_DocumentFolder::GetWorkspaceGUID));
    EXPECT_EQ(WorkspaceGUID, records::Text(folder.Get(), &IULB_DocumentFolder::GetOwnerWorkspaceGUID));
    TPortalBoolean active = 0;
    folder->GetActive(&active);
    EXPECT_EQ(1, active);
}

// ---- failures whose record left the snapshot meanwhile: the message without a name

TEST_F(DocumentRequestTest, AFailureWhoseRecordLeftTheSnapshotUsesTheShortMessage) {
    const std::string lock = Add(&IManualCache_ULB::AddDocumentEditRecords, [&] {
        ComPtr<IULB_DocumentEditRecord> record;
        ULB->NewDocumentEditRecord(record.Put());
        Set(record, &IULB_DocumentEditRecord::SetOwnedByGUID, SeedUserGUID);
        Set(record, &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, Working);
        record->SetActive(1);
        return record;
    }());
    Fail("UpdateDocumentEditRecords", "Injected trouble");
    ASSERT_TRUE(Docs->UnlockDocumentRevision(Caller.Get(), nullptr, lock));
    DeleteRevision(Working);
    Fail("UpdateDocumentFolders", "Folder trouble");
    ASSERT_TRUE(Docs->RenameDocumentFolder(Caller.Get(), nullptr, Opamps, "Amplifiers"));
    TRecorder recorder;
    ASSERT_EQ(S_OK, ULB->DeleteDocumentFolders(1, WideString(Opamps).c_bstr(), nullptr,
                                               TRecorder::Callback<IResult_DeleteRecords>(), &recorder));
    Drain();
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_EQ("Unable to unlock document revision.\r\nInjected trouble", Caller->NameOf(0));
    EXPECT_EQ("Unable to rename folder.\r\nFolder trouble", Caller->NameOf(1));
}

// A folder delete that answers every record it took along is done: the first record decides, and
// the requester hears every deleted GUID.
TEST_F(DocumentRequestTest, AFolderDeleteAnsweringEveryDeletedRecordSucceeds) {
    ComPtr<IInterfaceList> context = docmgr::NewRequestContext(Caller.Get(), nullptr, 27);
    docmgr::SetValue(context.Get(), docmgr::FolderGUIDValue, Opamps);
    docmgr::SetValue(context.Get(), TargetRoutineValue, "Notify_DeleteDocumentFolder");
    const WideString folder(Opamps), document(DocumentGUID), revision(Working);
    ComPtr<IResult_DeleteRecords> answer = test::Delete(
        {true, 1, u"", {{1, folder.c_bstr(), u""}, {1, document.c_bstr(), u""}, {1, revision.c_bstr(), u""}}});
    docmgr::Notify_SingleRequest(*Docs, "", answer.Get(), context.Get());
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded());
    EXPECT_EQ(27, Command());
    std::vector<std::string> expected{Opamps, DocumentGUID, Working}, ids = Ids();
    std::sort(expected.begin(), expected.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(expected, ids);
}

// ---- creation against the store and the S3 server

TEST_F(DocumentRequestTest, ACreatedDocumentStoresItsFileUnderTheNewRevisionsKeyAndCachesIt) {
    const std::string file = LocalFile("spec.pdf", "%PDF-1.4 spec");
    ASSERT_TRUE(Create(file, TEditFile::No));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    EXPECT_EQ(22, Command());
    ASSERT_EQ(1u, Ids().size());
    const std::string revision = Ids()[0];
    ComPtr<IULB_DocumentRevision> stored = Revision(revision);
    ASSERT_TRUE(stored);
    EXPECT_EQ(DocumentNamed("DOC-0001"), records::Text(stored.Get(), &IULB_DocumentRevision::GetDocumentGUID));
    EXPECT_EQ(WorkspaceGUID, records::Text(stored.Get(), &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    TPortalDateTime created = 0;
    stored->GetCreatedDate(&created);
    EXPECT_NEAR(LocalTimeToUTC(Now()), created, 1.0 / SecsPerDay);
    EXPECT_EQ("%PDF-1.4 spec", FetchObject(std::string(KeyPrefix) + "/" + revision));
    EXPECT_GT(GetFileCacheManager()->GetLastModified(stored.Get(), Workspace().Get()), 0);
    // Not locked without EditFile.
    EXPECT_EQ(lsUnlocked, Docs->GetRevisionLockState(revision));
}

TEST_F(DocumentRequestTest, ADocumentWithoutFileGetsAnEmptyObject) {
    ASSERT_TRUE(Create("", TEditFile::No));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    EXPECT_EQ("", FetchObject(std::string(KeyPrefix) + "/" + Ids().at(0)));
}

// A working revision's cached file is its folder's path and its file name, so a second document
// of the folder with that file name has the first one's cached file at its place. Made without a
// file, the new document never empties it (it may hold the person's unsent work): its empty file
// is stored and cached in a folder of its own beside it, under the same name. A name of its own
// gets its empty file at its path.
TEST_F(DocumentRequestTest, ADocumentWithoutFileNeverEmptiesAnotherDocumentsCachedFileOfItsName) {
    StoreObject(Working, "stored version");
    std::string first;
    Docs->GetLocalRevisionFile(Working, false, first);
    ASSERT_FALSE(first.empty());
    TTempFolder::Write(first, "the person's unsent work");
    const TFileCacheRecord* record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(Working);
    ASSERT_NE(nullptr, record);
    const TDateTime recorded = record->LastDownloadLocal;

    testing::internal::CaptureStderr();
    ASSERT_TRUE(Docs->AddDocument(Caller.Get(), nullptr, NewDocument("DOC-0002").Get(),
                                  NewWorkingRevision("Same name", "LM358.pdf").Get(), "", TEditFile::No));
    Drain();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    const std::string created = Ids().at(0);
    EXPECT_EQ("the person's unsent work", TTempFolder::Read(first));
    EXPECT_EQ("", FetchObject(std::string(KeyPrefix) + "/" + created));
    const TFileCacheRecord* own = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(created);
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(ExtractFilePath(first) + created + "/LM358.pdf", own->FilePath);
    EXPECT_TRUE(FileExists(own->FilePath));
    EXPECT_EQ("", TTempFolder::Read(own->FilePath));
    record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(Working);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(first, record->FilePath);
    EXPECT_EQ(recorded, record->LastDownloadLocal);
    EXPECT_EQ("", said);
    // Nothing else stays beside them.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ExtractFileDir(first)))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{"LM358.pdf", created};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names);
    // The place its record named (the request may take the records again: none is held across it).
    const std::string ownPlace = own->FilePath;
    std::string opened;
    Docs->GetLocalRevisionFile(created, false, opened);
    EXPECT_EQ(ownPlace, opened);
    EXPECT_EQ("the person's unsent work", TTempFolder::Read(first));

    ASSERT_TRUE(Docs->AddDocument(Caller.Get(), nullptr, NewDocument("DOC-0003").Get(),
                                  NewWorkingRevision("Own name", "own.pdf").Get(), "", TEditFile::No));
    Drain();
    ASSERT_EQ(2u, Caller->Count());
    ASSERT_TRUE(Succeeded(1)) << Caller->NameOf(1);
    record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(Ids(1).at(0));
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(ExtractFilePath(first) + "own.pdf", record->FilePath);
    EXPECT_EQ("", TTempFolder::Read(record->FilePath));
    EXPECT_EQ("the person's unsent work", TTempFolder::Read(first));
}

// With EditFile the new working revision is locked for the user and its file opened in the host
// from the default downloads folder; the success still names the revision alone.
TEST_F(DocumentRequestTest, EditFileLocksTheRevisionAndOpensItsFile) {
    ASSERT_TRUE(Create(LocalFile("spec.pdf", "bytes"), TEditFile::Yes));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    EXPECT_EQ(22, Command());
    ASSERT_EQ(1u, Ids().size());
    EXPECT_EQ(lsLockedByMe, Docs->GetRevisionLockState(Ids()[0]));
    std::string downloads;
    GetDownloadsFolder(downloads);
    ASSERT_EQ(1u, Client->Processes.size());
    EXPECT_EQ("Halvane:OpenObject", Client->Processes[0].Process);
    EXPECT_EQ("FileName=" + downloads + "Files/Main WS/spec.pdf", Client->Processes[0].Parameters);
    EXPECT_TRUE(User.Shown.empty());
}

// A lock that fails after the document exists is shown at once, and the creation succeeds.
TEST_F(DocumentRequestTest, AFailedLockAfterCreationIsShownAndTheCreationSucceeds) {
    Fail("AddDocumentEditRecords", "Lock trouble");
    ASSERT_TRUE(Create(LocalFile("spec.pdf", "bytes"), TEditFile::Yes));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded());
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Error Locking Document Revision", User.Shown[0].Caption);
    EXPECT_EQ("Unable to lock working revision of document: DOC-0001.\r\nLock trouble", User.Shown[0].Message);
    EXPECT_TRUE(Client->Processes.empty());
    EXPECT_EQ(lsUnlocked, Docs->GetRevisionLockState(Ids().at(0)));
}

// A failed upload takes the document and its revision with it: nothing of DOC-0001 stays in the
// store or the bucket, and the text names the server's reason.
TEST_F(DocumentRequestTest, AFailedUploadLeavesNothingOfTheDocument) {
    const int documents = Stored("ULB_Document"), revisions = Stored("ULB_DocumentRevision");
    SetSecret("not the secret");
    ASSERT_TRUE(Create(LocalFile("spec.pdf", "bytes"), TEditFile::No));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded());
    const std::string text = Caller->NameOf(0);
    EXPECT_EQ(0u, text.find("Unable to create document: DOC-0001. Uploading of file failed: Put to AmazonS3 failed: "))
        << text;
    EXPECT_NE(std::string::npos, text.find("SignatureDoesNotMatch")) << text;
    EXPECT_EQ(std::string::npos, text.find("not the secret"));
    EXPECT_EQ(documents, Stored("ULB_Document"));
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
    EXPECT_EQ("", DocumentNamed("DOC-0001"));
    SetSecret(test::TS3TestServer::SecretKey);
    EXPECT_EQ(0u, BucketObjects());
}

// A portal that refuses to delete a record still named takes the clean-up only revision first:
// the document goes after the revision that names it.
TEST_F(DocumentRequestTest, AFailedUploadCleansUpAlsoWhereTheStoreKeepsReferencesWhole) {
    Hooks->SetStrict(1);
    const int documents = Stored("ULB_Document"), revisions = Stored("ULB_DocumentRevision");
    SetSecret("not the secret");
    ASSERT_TRUE(Create(LocalFile("spec.pdf", "bytes"), TEditFile::No));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded());
    EXPECT_EQ(documents, Stored("ULB_Document"));
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
    EXPECT_EQ("", DocumentNamed("DOC-0001"));
    Hooks->SetStrict(0);
}

TEST_F(DocumentRequestTest, AFailedRevisionAddDeletesTheNewDocument) {
    const int documents = Stored("ULB_Document");
    Fail("AddDocumentRevisions", "Revision trouble");
    ASSERT_TRUE(Create(LocalFile("spec.pdf", "bytes"), TEditFile::No));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_EQ("Unable to create document: DOC-0001.\r\nRevision trouble", Caller->NameOf(0));
    EXPECT_EQ(documents, Stored("ULB_Document"));
    EXPECT_EQ("", DocumentNamed("DOC-0001"));
}

// The file named at the start is gone when the revision exists: no empty file takes its place.
TEST_F(DocumentRequestTest, AFileThatVanishedBeforeTheUploadFailsTheCreation) {
    const int revisions = Stored("ULB_DocumentRevision");
    const std::string file = LocalFile("spec.pdf", "bytes");
    ASSERT_TRUE(Create(file, TEditFile::No));
    ASSERT_TRUE(DeleteFile(file));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded());
    EXPECT_EQ("Unable to create document: DOC-0001. Uploading of file failed: The file \"" + file +
                  "\" no longer exists.",
              Caller->NameOf(0));
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
    EXPECT_EQ("", DocumentNamed("DOC-0001"));
    EXPECT_EQ(0u, Requests("PUT"));
}

// A step that raises cleans up and ends its chain with a failure carrying the reason.
TEST_F(DocumentRequestTest, AStepThatRaisesEndsItsChainWithAFailure) {
    const int revisions = Stored("ULB_DocumentRevision");
    ComPtr<IULB_DocumentRevision> revision = NewWorkingRevision("Spec", "spec.pdf");
    std::string path;
    GetFileCacheManager()->GetLocalPath(revision.Get(), Workspace().Get(), path);
    ASSERT_FALSE(path.empty());
    // A folder the empty first file cannot be made in.
    {
        test::TReadOnlyFolder readOnly(ExtractFileDir(path));
        ASSERT_FALSE(readOnly.Writable());
        ASSERT_TRUE(Create("", TEditFile::No));
        Drain();
    }
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_FALSE(Succeeded());
    EXPECT_EQ(0u, Caller->NameOf(0).find("Unable to create document: DOC-0001.\r\n")) << Caller->NameOf(0);
    EXPECT_GT(Caller->NameOf(0).size(), std::string("Unable to create document: DOC-0001.\r\n").size());
    EXPECT_EQ(revisions, Stored("ULB_DocumentRevision"));
    EXPECT_EQ("", DocumentNamed("DOC-0001"));
}

// ---- the service's lifetime

TEST_F(DocumentRequestTest, ACompletionAfterTheManagerIsFreedReachesNobody) {
    ASSERT_TRUE(Docs->AddRootDocumentFolder(Caller.Get(), nullptr, WorkspaceGUID, "Specs"));
    int index = -1;
    EXPECT_TRUE(Manager->IndexOfName(WideString(std::string(DocumentManagerCallerName)), index));
    FreeDocumentManager();
    EXPECT_FALSE(Manager->IndexOfName(WideString(std::string(DocumentManagerCallerName)), index));
    FreeDocumentManager();  // a second shut-down frees nothing
    Drain();
    EXPECT_EQ(0u, Caller->Count());
    Docs = GetDocumentManager();
    EXPECT_TRUE(Manager->IndexOfName(WideString(std::string(DocumentManagerCallerName)), index));
}

// The host's shut-down: the release list frees the manager, whose caller leaves the lifecycle
// manager; a second shut-down finds nothing to free, and a late completion reaches nobody.
TEST_F(DocumentRequestTest, TheReleaseListLeavesNothingRegistered) {
    ASSERT_TRUE(Docs->AddRootDocumentFolder(Caller.Get(), nullptr, WorkspaceGUID, "Specs"));
    ComPtr<ILifeCycleManager> held;
    GetLifeCycleManager(held.Put());
    TLifeCycleManager* model = Manager;
    RunReleaseRoutines();
    RunReleaseRoutines();
    int index = -1;
    EXPECT_FALSE(model->IndexOfName(WideString(std::string(DocumentManagerCallerName)), index));
    Drain();
    EXPECT_EQ(0u, Caller->Count());
    Caller->Disconnect();
    held = nullptr;
    Docs = nullptr;
}

}  // namespace
}  // namespace velmora
