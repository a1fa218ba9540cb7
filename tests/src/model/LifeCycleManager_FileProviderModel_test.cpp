#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/ModuleLifetime.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/model/LifeCycleManager.h"
#include "tests/support/LifeCycleTesting.h"

namespace {

using namespace velmora;
using test::SeedWorkspaceGUID;

class LifeCycleFileProviderModel : public test::TLifeCycleCacheTest {
protected:
    void TearDown() override {
        test::TLifeCycleCacheTest::TearDown();
        FreeAmazonFileProvider();
    }

    IAmazonS3ProviderModel& Model() { return *Manager; }

    // Whether the provider asks a model: its clean-up run starts with a fetch of
    // all workspaces.
    bool ProviderAsksAModel() {
        const int before = InFlight("GetAllWorkspaces");
        GetAmazonFileProvider()->StartCleanUp();
        return InFlight("GetAllWorkspaces") > before;
    }

    // A workspace record with a usable storage account.
    ComPtr<IULB_Workspace> StorageWorkspace(const std::string& GUID) {
        ComPtr<IULB_Workspace> workspace;
        EXPECT_EQ(ULB->NewWorkspace(workspace.Put()), S_OK);
        EXPECT_EQ(S_OK, workspace->SetGUID(WideString(std::string(GUID)).c_bstr()));
        EXPECT_EQ(S_OK, workspace->SetWorkspaceName(WideString(std::string("Local Workspace")).c_bstr()));
        EXPECT_EQ(S_OK, workspace->SetAmazonS3AccountName(WideString(std::string("Account")).c_bstr()));
        EXPECT_EQ(S_OK, workspace->SetAmazonS3PrivateKey(WideString(std::string("private")).c_bstr()));
        EXPECT_EQ(S_OK, workspace->SetAmazonS3PublicKey(WideString(std::string("public")).c_bstr()));
        EXPECT_EQ(S_OK, workspace->SetAmazonS3BucketName(WideString(std::string("bucket")).c_bstr()));
        EXPECT_EQ(S_OK, workspace->SetAmazonS3KeyPrefix(WideString(std::string("ws")).c_bstr()));
        return workspace;
    }
};

TEST_F(LifeCycleFileProviderModel, TheManagerLooksUpTheSnapshotsRecordsForTheProvider) {
    ComPtr<IULB_Workspace> workspace = Model().GetWorkspace(SeedWorkspaceGUID);
    ASSERT_TRUE(workspace);
    EXPECT_EQ("Local Workspace", FieldText(workspace.Get(), &IULB_Workspace::GetWorkspaceName).ToUtf8());
    // GUIDs match exactly.
    std::string lower = SeedWorkspaceGUID;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_FALSE(Model().GetWorkspace(lower));
    EXPECT_FALSE(Model().GetWorkspace(""));
    EXPECT_FALSE(Model().GetDocumentRevision(SeedWorkspaceGUID));
}

TEST_F(LifeCycleFileProviderModel, TheManagerIsTheProvidersModelUntilItIsLetGo) {
    EXPECT_TRUE(ProviderAsksAModel());

    // The fetch that is still waiting is dropped with the manager, which then
    // goes completely.
    ComPtr<ILifeCycleManager> held;
    GetLifeCycleManager(held.Put());
    TLifeCycleManager* old = Manager;
    Caller->Disconnect();
    FreeLifeCycleManager();
    EXPECT_EQ(1, old->RefCount());
    held = nullptr;
    EXPECT_FALSE(ProviderAsksAModel());
    Pump();

    // The next instance hands itself over again.
    Manager = LifeCycleManagerInstance();
    EXPECT_TRUE(ProviderAsksAModel());
}

// A provider made again while the manager lives (the provider alone was freed) asks the manager,
// so the clean-up run still works; once the manager is gone a new provider asks nobody.
TEST_F(LifeCycleFileProviderModel, AProviderMadeAgainFindsTheLivingManager) {
    FreeAmazonFileProvider();
    EXPECT_EQ(static_cast<IAmazonS3ProviderModel*>(Manager), GetAmazonFileProvider()->Model());
    EXPECT_TRUE(ProviderAsksAModel());
    Pump();
    Caller->Disconnect();
    FreeLifeCycleManager();
    FreeAmazonFileProvider();
    EXPECT_EQ(nullptr, GetAmazonFileProvider()->Model());
    EXPECT_FALSE(ProviderAsksAModel());
    Manager = LifeCycleManagerInstance();
    Caller = MakeInterfaced<test::TRecordingCaller>(Manager);
}

TEST_F(LifeCycleFileProviderModel, EitherMayBeFreedFirst) {
    // The provider first: the manager then takes itself back from a provider that
    // never knew it.
    FreeAmazonFileProvider();
    Caller->Disconnect();
    FreeLifeCycleManager();
    EXPECT_FALSE(ProviderAsksAModel());

    // The manager first, as the module's release list does it.
    Manager = LifeCycleManagerInstance();
    Caller = MakeInterfaced<test::TRecordingCaller>(Manager);
    RunReleaseRoutines();
    EXPECT_FALSE(ProviderAsksAModel());
}

TEST_F(LifeCycleFileProviderModel, FetchesCompleteFirstFromTheCacheThenFromThePortal) {
    using TFetch = bool (IAmazonS3ProviderModel::*)(IAmazonS3ProviderModel::TFetchCompletion);
    const struct {
        const char* Name;
        TFetch Fetch;
    } cases[] = {
        {"workspaces", &IAmazonS3ProviderModel::GetAllWorkspaces},
        {"document revisions", &IAmazonS3ProviderModel::GetAllDocumentRevisions},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const int callers = Manager->Count();
        std::vector<std::string> texts;
        ASSERT_TRUE((Model().*c.Fetch)([&](const std::string& Text) { texts.push_back(Text); }));
        EXPECT_TRUE(texts.empty());  // nothing completes inside the call
        for (int i = 0; i < 20 && texts.size() < 2; ++i) Pump();
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ("Cache results", texts[0]);
        EXPECT_NE("Cache results", texts[1]);
        // The request's caller is gone with the last completion.
        EXPECT_EQ(callers, Manager->Count());
    }
}

TEST_F(LifeCycleFileProviderModel, WorkspaceChangesMakeTheProviderForgetTheirAccounts) {
    const struct {
        const char* Name;
        bool (*Send)(LifeCycleFileProviderModel&, IULB_Workspace*);
    } cases[] = {
        {"update",
         [](LifeCycleFileProviderModel& T, IULB_Workspace* W) {
             return T.Manager->UpdateWorkspaces(true, test::ListOf({W}).Get(), T.Caller.Get(), nullptr);
         }},
        {"refresh",
         [](LifeCycleFileProviderModel& T, IULB_Workspace*) {
             const bool sent = T.Manager->GetAllWorkspaces(T.Caller.Get(), nullptr);
             T.Settle(2);
             return sent;
         }},
        {"delete",
         [](LifeCycleFileProviderModel& T, IULB_Workspace*) {
             return T.Manager->DeleteWorkspaces(true, WideString(std::string(SeedWorkspaceGUID)), T.Caller.Get(),
                                                nullptr);
         }},
    };
    // Deletion last: it takes the seeded workspace away.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAmazonFileProvider* provider = GetAmazonFileProvider();
        ComPtr<IULB_Workspace> seeded = StorageWorkspace(SeedWorkspaceGUID);
        ComPtr<IULB_Workspace> other = StorageWorkspace("{UNTOUCHED}");
        TAmazonWorkspaceAccount* account = provider->GetAccount(seeded.Get());
        ASSERT_NE(nullptr, account);
        ASSERT_NE(nullptr, provider->GetAccount(other.Get()));
        ASSERT_EQ(2, provider->AccountCount());

        const size_t heard = Caller->Count();
        ASSERT_EQ(S_OK, seeded->SetAmazonS3KeyPrefix(WideString("moved").c_bstr()));
        ASSERT_TRUE(c.Send(*this, seeded.Get()));
        // The requester still hears of its request.
        EXPECT_GT(Caller->Count(), heard);
        EXPECT_EQ(1, provider->AccountCount());
        EXPECT_EQ("moved", provider->GetAccount(seeded.Get())->KeyPrefix);
        provider->RemoveAccount(SeedWorkspaceGUID);
        provider->RemoveAccount("{UNTOUCHED}");
    }
}

}  // namespace
