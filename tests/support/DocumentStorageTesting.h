#pragma once
// Document storage against its real neighbours: the lifecycle manager over a fresh store of the
// portal-cache stand-in, the local S3 server behind the one file provider, and a user of the
// test's own (cache and downloads folders, registry, message boxes). The store holds the
// workspace "Main WS" with a storage account on the server, the folders "Parts" > "Opamps",
// the document "LM358" and its revision B and working revision, both "LM358.SymLib".
#include "platform/rtl/Streams.h"
#include "rtl/RT_Scrambler.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Rest.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"
#include "tests/support/S3TestServer.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace velmora::test {

// The bytes the kernel counts as written (write calls and in-kernel copies alike) by the calling
// thread (Proc "/proc/thread-self/io") or by the whole process ("/proc/self/io", ended threads
// included); -1 when it keeps no count. Shows which thread wrote a file.
inline int64_t WrittenBytes(const char* Proc) {
    std::ifstream in(Proc);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("wchar: ", 0) == 0) return std::stoll(line.substr(7));
    return -1;
}

class TDocumentStorageTest : public TLifeCycleCacheTest {
public:
    static constexpr const char* KeyPrefix = "ws1";

    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        // The server checks request times against its own clock: the virtual one starts now
        // (and a test moves it on by minutes at most).
        Clock.SetUtcNowMs(win::TRealClock().UtcNowMs());
        TAmazonS3Settings settings;
        settings.RestEndpoint = Server.RestEndpoint();
        settings.SoapEndpoint = Server.SoapEndpoint();
        // Nothing here waits on a time-out: a loaded machine's slow answer is no silence.
        settings.Timeouts = {60000, 60000};
        GetAmazonFileProvider()->SetSettings(settings);
        GetAmazonFileProvider()->SetOperationFeedback(nullptr);

        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, "Main WS");
        Set(workspace, &IULB_Workspace::SetAmazonS3AccountName, "Velmora test");
        Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey,
            ScrambleText(TS3TestServer::SecretKey, WorkspaceCredentialsKey));
        Set(workspace, &IULB_Workspace::SetAmazonS3PublicKey,
            ScrambleText(TS3TestServer::AccessKeyId, WorkspaceCredentialsKey));
        Set(workspace, &IULB_Workspace::SetAmazonS3BucketName, Bucket);
        Set(workspace, &IULB_Workspace::SetAmazonS3KeyPrefix, KeyPrefix);
        WorkspaceGUID = Add(&IManualCache_ULB::AddWorkspaces, workspace);
        Parts = AddFolder("Parts", "");
        Opamps = AddFolder("Opamps", Parts);
        ComPtr<IULB_Document> document;
        ULB->NewDocument(document.Put());
        Set(document, &IULB_Document::SetDocumentID, "LM358");
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
        DocumentGUID = Add(&IManualCache_ULB::AddDocuments, document);
        RevisionB = AddDocumentRevision("LM358.SymLib", "B", Opamps);
        Working = AddDocumentRevision("LM358.SymLib", "Working", Opamps);
        ASSERT_FALSE(Working.empty());
    }
    void TearDown() override {
        TLifeCycleCacheTest::TearDown();
        FreeAmazonFileProvider();
    }

    std::string AddFolder(const std::string& Name, const std::string& Parent) {
        ComPtr<IULB_DocumentFolder> folder;
        ULB->NewDocumentFolder(folder.Put());
        Set(folder, &IULB_DocumentFolder::SetDocumentFolderName, Name);
        Set(folder, &IULB_DocumentFolder::SetParentDocumentFolderGUID, Parent);
        Set(folder, &IULB_DocumentFolder::SetWorkspaceGUID, Parent.empty() ? WorkspaceGUID : std::string());
        Set(folder, &IULB_DocumentFolder::SetOwnerWorkspaceGUID, WorkspaceGUID);
        folder->SetActive(1);
        return Add(&IManualCache_ULB::AddDocumentFolders, folder);
    }
    std::string AddDocumentRevision(const std::string& Filename, const std::string& RevisionId,
                                    const std::string& Folder) {
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, DocumentGUID);
        Set(revision, &IULB_DocumentRevision::SetFilename, Filename);
        Set(revision, &IULB_DocumentRevision::SetTitle, "Dual op amp");
        Set(revision, &IULB_DocumentRevision::SetRevisionId, RevisionId);
        Set(revision, &IULB_DocumentRevision::SetDocumentFolderGUID, Folder);
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return Add(&IManualCache_ULB::AddDocumentRevisions, revision);
    }

    // The snapshot's records (nil when gone).
    ComPtr<IULB_DocumentRevision> Revision(const std::string& GUID) {
        TLifeCycleIndexPtr index = Manager->Index();
        return index ? ComPtr<IULB_DocumentRevision>(index->Find<IULB_DocumentRevision>(WideString(GUID))) : nullptr;
    }
    ComPtr<IULB_Workspace> Workspace() {
        TLifeCycleIndexPtr index = Manager->Index();
        return index ? ComPtr<IULB_Workspace>(index->Find<IULB_Workspace>(WideString(WorkspaceGUID))) : nullptr;
    }
    // Writes the revision's record back to the store with one field changed.
    void UpdateRevision(const std::string& GUID, HRESULT (IULB_DocumentRevision::*Setter)(BSTR),
                        const std::string& Value) {
        ComPtr<IULB_DocumentRevision> record = Revision(GUID);
        ASSERT_TRUE(record);
        Set(record, Setter, Value);
        TRecorder recorder;
        ASSERT_EQ(S_OK, ULB->UpdateDocumentRevisions(1, ListOf({record.Get()}).Get(), nullptr,
                                                     TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
        ASSERT_EQ(1u, recorder.Count());
    }
    void DeleteRevision(const std::string& GUID) {
        TRecorder recorder;
        ASSERT_EQ(S_OK, ULB->DeleteDocumentRevisions(1, WideString(GUID).c_bstr(), nullptr,
                                                     TRecorder::Callback<IResult_DeleteRecords>(), &recorder));
        ASSERT_EQ(1u, recorder.Count());
    }

    // The server's own account, for looking behind the provider's back.
    static void UseServerAccount(TAmazonAccount& Account) {
        Account.AccessKeyId = TS3TestServer::AccessKeyId;
        Account.SecretKey = TS3TestServer::SecretKey;
        Account.Settings = GetAmazonFileProvider()->Settings();
    }
    // Stores the bytes as the revision's object; answers the object's Last-Modified (local).
    TDateTime StoreObject(const std::string& RevisionGUID, const std::string& Bytes) {
        const std::string key = std::string(KeyPrefix) + "/" + RevisionGUID;
        TAmazonAccount account;
        UseServerAccount(account);
        TAmazonConnection connection;
        TStringStream source(Bytes);
        TDateTime date = 0;
        EXPECT_TRUE(S3PutObject(connection, account, Bucket, key, s3caPrivate, source, date))
            << connection.LastError();
        TStringStream back;
        TDateTime modified = 0;
        EXPECT_EQ(200, S3GetObject(connection, account, Bucket, key, back, modified));
        return modified;
    }
    // The object's bytes; "<missing>" when the server has none.
    std::string FetchObject(const std::string& Key) const {
        TAmazonAccount account;
        UseServerAccount(account);
        TAmazonConnection connection;
        TStringStream target;
        TDateTime date = 0;
        return S3GetObject(connection, account, Bucket, Key, target, date) == 200 ? target.DataString()
                                                                                         : "<missing>";
    }
    // How many requests of that method the server has logged.
    size_t Requests(const std::string& Method) const {
        size_t count = 0;
        for (const TLoggedRequest& request : Server.Log()) count += request.Method == Method;
        return count;
    }

    TIsolatedUser User;
    // The run's shared server where CTest gives one (the suites of VELMORA_TESTS_SHARING_S3SERVER,
    // which read it only through Bucket, BucketFolder() and Log()).
    TS3TestServer Server{SharableOptions()};
    // The workspace's bucket on the server.
    const std::string Bucket = Server.Bucket();
    std::string WorkspaceGUID, Parts, Opamps, DocumentGUID, RevisionB, Working;
};

}  // namespace velmora::test
