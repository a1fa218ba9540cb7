#pragma once
// The import's writes against their real neighbours: the lifecycle manager over a fresh store of
// the portal-cache stand-in with the lifecycle definitions read, the local S3 server, and a
// workspace of the test's own ("Delta", key prefix "delta" on the server) into which the fixture
// library is read; the add updates an empty workspace's comparison proposes, executed in
// sort-key order.
#include "tests/support/BuildPaths.h"
#include "src/import/RepositoryUpdates.h"

#include "platform/win/Registry.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DocumentStorageTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace velmora::test {

inline const std::string Fixtures = velmora::test::SourceDir() + "/tests/fixtures/designlib";

// The workspace "Delta" with its own key prefix on the test server, and the fixture library read
// against it.
class ImportTest : public TDocumentStorageTest {
public:
    void SetUp() override {
        TDocumentStorageTest::SetUp();
        // As at sign-in: the lifecycle definitions come into the snapshot.
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        SetUpWorkspace("Delta");
    }
    void SetUpWorkspace(const std::string& Name) {
        ComPtr<IULB_Workspace> workspace;
        ULB->NewWorkspace(workspace.Put());
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        Set(workspace, &IULB_Workspace::SetAmazonS3AccountName, "Velmora test");
        Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey,
            ScrambleText(TS3TestServer::SecretKey, WorkspaceCredentialsKey));
        Set(workspace, &IULB_Workspace::SetAmazonS3PublicKey,
            ScrambleText(TS3TestServer::AccessKeyId, WorkspaceCredentialsKey));
        Set(workspace, &IULB_Workspace::SetAmazonS3BucketName, Bucket);
        Set(workspace, &IULB_Workspace::SetAmazonS3KeyPrefix, "delta");
        Delta = Add(&IManualCache_ULB::AddWorkspaces, workspace);
        ASSERT_FALSE(Delta.empty());
    }
    void TearDown() override {
        Library.reset();
        // Uploads go through the document manager, which records them in the file cache.
        FreeDocumentManager();
        FreeFileCacheManager();
        TDocumentStorageTest::TearDown();
    }

    TDesignItemLibrary& LoadFixture(const std::string& File = "Parts/Parts.DesignLib",
                                    TLibraryMode Mode = TLibraryMode::DesignLibrary) {
        return LoadLibrary(Fixtures + "/" + File, Mode);
    }
    // The library file at Path, read as the import reads it.
    TDesignItemLibrary& LoadLibrary(const std::string& Path, TLibraryMode Mode) {
        ComPtr<IULB_Workspace> workspace = Find<IULB_Workspace>(Delta);
        Library = std::make_unique<TDesignItemLibrary>(GetAmazonFileProvider()->GetAccount(workspace.Get()), Manager);
        Library->FileName = Path;
        Library->WorkspaceGUID = Delta;
        Library->ShowError = [](const std::string& message) { ADD_FAILURE() << message; };
        // Uploads fail while FailUploads is above 0, the others store the file as the import does.
        Library->UploadRevisionFile = [this](IULB_Workspace* workspace, const std::string& guid,
                                             const std::string& path, std::string& error) {
            if (FailUploads > 0) {
                --FailUploads;
                error = "Put to AmazonS3 failed: the test refused it";
                return false;
            }
            return StoreRevisionFile(workspace, guid, path, error);
        };
        Library->Load(Mode);
        return *Library;
    }

    // The adds the comparison proposes for an empty workspace.
    void ProposeAdds() {
        std::function<void(TItemType*)> category = [&](TItemType* type) {
            Updates.Add(std::make_unique<TAddCategoryRepositoryUpdate>(type));
            for (const auto& child : type->Children) category(child.get());
        };
        for (const auto& [name, type] : Library->ItemTypes) category(type.get());
        for (const auto& [path, folder] : Library->DocumentFolders)
            Updates.Add(std::make_unique<TAddDocumentFolderRepositoryUpdate>(folder.get()));
        for (const auto& [name, supplier] : Library->Suppliers)
            if (supplier->SupplierGUID.empty()) Updates.Add(std::make_unique<TAddSupplierRepositoryUpdate>(supplier.get()));
        for (const TKeyedList<TFileWrapper>* files : {&Library->DocumentFiles, &Library->FplibFiles, &Library->SymlibFiles})
            for (const auto& [name, file] : *files)
                if (file->UseCount > 0) Updates.Add(std::make_unique<TAddDocumentRepositoryUpdate>(file.get()));
        for (const auto& [id, item] : Library->MItems) Updates.Add(std::make_unique<TAddMItemRepositoryUpdate>(item.get()));
        for (const auto& [id, item] : Library->DItems) Updates.Add(std::make_unique<TAddDItemRepositoryUpdate>(item.get()));
        for (const auto& [path, sheet] : Library->DeviceSheets)
            Updates.Add(std::make_unique<TAddDeviceSheetRepositoryUpdate>(sheet.get()));
    }
    // Executes every update in sort-key order; the texts of those that failed, by kind.
    std::vector<std::string> ExecuteAll() {
        std::vector<std::string> failures;
        for (TRepositoryUpdate* update : Updates.InSortKeyOrder()) {
            if (Done.count(update)) continue;
            const std::string text = update->Execute();
            if (text.empty())
                Done.insert(update);
            else
                failures.push_back(update->KindName() + ": " + text);
        }
        return failures;
    }

    template <class I>
    ComPtr<I> Find(const std::string& GUID) {
        TLifeCycleIndexPtr index = Manager->Index();
        return index ? ComPtr<I>(index->Find<I>(WideString(GUID))) : nullptr;
    }
    // The snapshot's records of a kind in Delta.
    template <class I>
    std::vector<ComPtr<I>> InDelta() {
        std::vector<ComPtr<I>> found;
        TLifeCycleIndexPtr index = Manager->Index();
        for (int32_t i = 0; i < index->Count<I>(); ++i) {
            I* record = index->Item<I>(i);
            if (record && Text(record, &I::GetOwnerWorkspaceGUID) == Delta) found.push_back(ComPtr<I>(record));
        }
        return found;
    }

    // Every design item of Delta has its working revision.
    void ExpectNoItemWithoutRevision() {
        for (const auto& item : InDelta<IULB_DItem>()) {
            ComPtr<IULB_DItemRevision> working, effective;
            GetItemRevisionHistory(Manager->Index().get(), item.Get(), nullptr, working, effective);
            EXPECT_TRUE(working) << Text(item.Get(), &IULB_DItem::GetDItemId);
        }
    }

    std::string Delta;
    std::unique_ptr<TDesignItemLibrary> Library;
    TRepositoryUpdateList Updates;
    std::set<TRepositoryUpdate*> Done;
    int FailUploads = 0;
};

}  // namespace velmora::test
