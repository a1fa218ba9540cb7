#pragma once
// The document manager over the document-storage fixture: the store's workspace "Main WS" with
// its S3 account, the folders "Parts" > "Opamps", the document "LM358" with revision B and its
// working revision; the test's host client, which records the processes the module runs; and
// what the requester heard, read as document-manager notifications.
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "tests/support/DocumentStorageTesting.h"
#include "tests/support/TestClient.h"
#include "tests/support/TestOptions.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

class TDocumentManagerTest : public TDocumentStorageTest {
public:
    void SetUp() override {
        TDocumentStorageTest::SetUp();
        Client = MakeInterfaced<TTestClient>();
        Scope = std::make_unique<TClientScope>(Client.Get());
        Docs = GetDocumentManager();
        ASSERT_TRUE(Manager->IsRegistered(Docs->Caller())) << "a document manager left by an earlier test";
    }
    void TearDown() override {
        Caller->Received.clear();
        FreeDocumentManager();
        FreeFileCacheManager();
        Scope.reset();
        TDocumentStorageTest::TearDown();
    }

    ComPtr<IDocumentManagerNotification> Heard(size_t Index) const {
        return Caller->As<IDocumentManagerNotification>(Index);
    }
    bool Succeeded(size_t Index = 0) const {
        bool success = false;
        OleCheck(Heard(Index)->GetSuccess(&success));
        return success;
    }
    uint8_t Command(size_t Index = 0) const {
        uint8_t command = 0;
        OleCheck(Heard(Index)->GetCommandId(&command));
        return command;
    }
    std::vector<std::string> Ids(size_t Index = 0) const {
        auto notification = Heard(Index);
        int32_t count = 0;
        OleCheck(notification->GetIdCount(&count));
        std::vector<std::string> ids;
        for (int32_t i = 0; i < count; ++i) {
            WideString id;
            OleCheck(notification->GetId(i, id.Put()));
            ids.push_back(id.ToUtf8());
        }
        return ids;
    }
    // Pumps until nothing more is delivered (the virtual clock moves on past any latency).
    void Drain() {
        for (int i = 0; i < 20; ++i) Pump();
    }

    // The snapshot's folder, document and edit record (nil when gone).
    ComPtr<IULB_DocumentFolder> Folder(const std::string& GUID) {
        TLifeCycleIndexPtr index = Manager->Index();
        return index ? ComPtr<IULB_DocumentFolder>(index->Find<IULB_DocumentFolder>(WideString(GUID))) : nullptr;
    }
    ComPtr<IULB_DocumentEditRecord> EditRecord(const std::string& GUID) {
        TLifeCycleIndexPtr index = Manager->Index();
        return index ? ComPtr<IULB_DocumentEditRecord>(index->Find<IULB_DocumentEditRecord>(WideString(GUID)))
                     : nullptr;
    }
    // How many records of the kind the store holds.
    int Stored(const std::string& Kind) {
        int32_t count = -1;
        EXPECT_EQ(S_OK, Control->GetStoredCount(WideString(Kind).c_bstr(), &count));
        return count;
    }
    // The store's records of a kind as "GUID\tname" lines.
    std::string Listed(const std::string& Kind) {
        BSTR lines = nullptr;
        EXPECT_EQ(S_OK, Control->ListKind(WideString(Kind).c_bstr(), &lines));
        return WideString::Adopt(lines).ToUtf8();
    }
    // A new document and working revision as the create-document wizard fills them.
    ComPtr<IULB_Document> NewDocument(const std::string& DocumentID) {
        ComPtr<IULB_Document> document;
        Manager->NewDocument(document);
        Set(document, &IULB_Document::SetDocumentID, DocumentID);
        Set(document, &IULB_Document::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return document;
    }
    ComPtr<IULB_DocumentRevision> NewWorkingRevision(const std::string& Title, const std::string& Filename) {
        ComPtr<IULB_DocumentRevision> revision;
        Manager->NewDocumentRevision(revision);
        Set(revision, &IULB_DocumentRevision::SetTitle, Title);
        Set(revision, &IULB_DocumentRevision::SetRevisionId, "Working");
        Set(revision, &IULB_DocumentRevision::SetFilename, Filename);
        Set(revision, &IULB_DocumentRevision::SetDocumentFolderGUID, Opamps);
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        return revision;
    }
    // An active lock of the revision held by User, written as another process would.
    std::string ExternalLock(const std::string& RevisionGUID, const std::string& User) {
        ComPtr<IULB_DocumentEditRecord> record;
        ULB->NewDocumentEditRecord(record.Put());
        Set(record, &IULB_DocumentEditRecord::SetOwnedByGUID, User);
        Set(record, &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, RevisionGUID);
        Set(record, &IULB_DocumentEditRecord::SetOwnerWorkspaceGUID, WorkspaceGUID);
        record->SetActive(1);
        BSTR guid = nullptr;
        EXPECT_EQ(S_OK, Hooks->ExternalAdd(WideString("ULB_DocumentEditRecord").c_bstr(), record.Get(), &guid));
        return WideString::Adopt(guid).ToUtf8();
    }

    ComPtr<TTestClient> Client;
    std::unique_ptr<TClientScope> Scope;
    TDocumentManager* Docs = nullptr;
};

}  // namespace velmora::test
