/*
 * Drives the completion of a universe refresh, called directly with hand-built payloads in some
 * tests and reached through RefreshWorkspace in others. Two recording callers listen on one
 * Manager, so a test can tell a broadcast from a reply to a single listener. The effects are read
 * from the Amazon provider's account count, the notifications each caller holds and the files left
 * in the file cache. Where timing matters, latency and the test clock hold back the store's
 * answer, so the earlier answer from the cache can be examined alone. Some tests replace
 * application-wide or library-wide state and put it back before they end.
 */
#include "src/model/LifeCycleManager.h"

#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Modules.h"
#include "rtl/KorvexPortalService.h"
#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/Rt_Portal.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCacheManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DocumentStorageTesting.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora;

class LifeCycleRefreshTest : public test::TDocumentStorageTest {
public:
    // The base runs first because Second is constructed from the inherited Manager.
    void SetUp() override {
        TDocumentStorageTest::SetUp();
        Second = MakeInterfaced<test::TRecordingCaller>(Manager, "TSecondCaller");
    }
    // Second drops its notifications and disconnects while the inherited fixture still stands. The
    // two managers are freed next, and the base goes last because it set up the storage they
    // worked with.
    void TearDown() override {
        Second->Received.clear();
        Second->Disconnect();
        FreeDocumentManager();
        FreeFileCacheManager();
        TDocumentStorageTest::TearDown();
    }

    // A workspace with the storage account of the test's server.
    std::string AddStoredWorkspace(const std::string& Name) {
        // The clone carries over the other fields of the fixture's workspace, its storage account
        // among them. Its GUID is cleared so that the add does not receive the original's
        // identity; the GUID to use afterwards is the one Add returns.
        ComPtr<IULB_Workspace> workspace = records::CloneRecord(Workspace().Get());
        records::SetText(workspace.Get(), &IPRT_Object::SetGUID, "");
        Set(workspace, &IULB_Workspace::SetWorkspaceName, Name);
        return Add(&IManualCache_ULB::AddWorkspaces, workspace);
    }
    // Reads from the manager's own index instead of asking the portal, so the record is the one
    // the manager currently knows. The index is held in a local until the ComPtr has taken the
    // record.
    ComPtr<IULB_Workspace> SnapshotWorkspace(const std::string& GUID) {
        TLifeCycleIndexPtr index = Manager->Index();
        return ComPtr<IULB_Workspace>(index->Find<IULB_Workspace>(WideString(GUID)));
    }
    // Universe refresh results as the cache hands them over.
    static ComPtr<TResult_ULB_Records> Records(std::initializer_list<IULB_Workspace*> Workspaces, bool Success = true) {
        // Success sets the outer flag alone, while the inner list is marked successful either way.
        // Passing false therefore builds a failed result that still names its workspaces, which
        // shows whether the outer flag is respected.
        ComPtr<TResult_ULB_Records> records = NewPortalObject<TResult_ULB_Records>();
        records->SetSuccess(Success ? 1 : 0);
        ComPtr<IResult_GetULB_Workspaces> list;
        OleCheck(records->GetWorkspaces(list.Put()));
        list->SetSuccess(1);
        for (IULB_Workspace* workspace : Workspaces) list->Add(workspace);
        return records;
    }
    // Success is flagged on three levels here, the result, its list and each entry, and all are
    // set, so that no level gives a reason to ignore a deletion.
    static ComPtr<TResult_ULB_DeleteRecords> Deletions(std::initializer_list<std::string> GUIDs) {
        ComPtr<TResult_ULB_DeleteRecords> deletions = NewPortalObject<TResult_ULB_DeleteRecords>();
        deletions->SetSuccess(1);
        ComPtr<IResult_DeleteRecords> list;
        OleCheck(deletions->GetDeletedWorkspaces(list.Put()));
        list->SetSuccess(1);
        for (const std::string& guid : GUIDs) {
            ComPtr<TResult_DeleteRecord> entry = NewPortalObject<TResult_DeleteRecord>();
            entry->SetSuccess(1);
            Set(static_cast<IResult_DeleteRecord*>(entry.Get()), &IResult_DeleteRecord::SetGUID, guid);
            list->Add(entry.Get());
        }
        return deletions;
    }
    // Counts by notification type: As gives null for an entry of another kind, so a contacts
    // refresh in the same list adds nothing.
    size_t RefreshesHeardBy(const test::TRecordingCaller& Caller) const {
        size_t count = 0;
        for (size_t i = 0; i < Caller.Count(); ++i)
            count += Caller.As<IPortalNotification_RefreshULB_Universe>(i) ? 1 : 0;
        return count;
    }
    // A document revision in "Opamps" with a file in the cache (its record included), whether or
    // not the snapshot has the revision; answers the cached path.
    std::string CacheFileOf(const std::string& GUID, const std::string& Filename) {
        // This record is built in memory and not added to the portal, so a caller may pass a GUID
        // that no stored revision has. The same record goes to StoreFile and GetLocalPath, which
        // makes the returned path that of the file just stored.
        ComPtr<IULB_DocumentRevision> revision;
        ULB->NewDocumentRevision(revision.Put());
        records::SetText(revision.Get(), &IPRT_Object::SetGUID, GUID);
        Set(revision, &IULB_DocumentRevision::SetDocumentGUID, DocumentGUID);
        Set(revision, &IULB_DocumentRevision::SetFilename, Filename);
        Set(revision, &IULB_DocumentRevision::SetRevisionId, "Working");
        Set(revision, &IULB_DocumentRevision::SetDocumentFolderGUID, Opamps);
        Set(revision, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
        const std::string source = User.File(Filename);
        test::TTempFolder::Write(source, "edited");
        GetFileCacheManager()->StoreFile(revision.Get(), source, Now());
        std::string path;
        GetFileCacheManager()->GetLocalPath(revision.Get(), Workspace().Get(), path);
        return path;
    }

    ComPtr<test::TRecordingCaller> Second;
};

// Four workspaces have accounts. Two are named as refreshed and one as deleted, so 4 - 2 - 1
// leaves 1.
TEST_F(LifeCycleRefreshTest, ADeliveryForgetsRefreshedAndDeletedAccountsAndReachesEveryCaller) {
    TAmazonFileProvider* provider = GetAmazonFileProvider();
    const std::string w1 = AddStoredWorkspace("W1"), w2 = AddStoredWorkspace("W2"), w3 = AddStoredWorkspace("W3");
    // Asking for an account is what makes the provider hold one. The count of 4 checked next
    // proves that the workspaces do not share an entry.
    for (const std::string& guid : {WorkspaceGUID, w1, w2, w3}) ASSERT_TRUE(provider->GetAccount(SnapshotWorkspace(guid).Get()));
    ASSERT_EQ(4, provider->AccountCount());

    auto records = Records({SnapshotWorkspace(w1).Get(), SnapshotWorkspace(w2).Get()});
    auto deletions = Deletions({w3});
    // The context is null, so the accounts can only be forgotten because of the two payloads.
    TLifeCycleManager::UniverseRefreshed(Manager->CompletionOwner(), WideString("Cache results").c_bstr(), records.Get(),
                                         deletions.Get(), nullptr);
    EXPECT_EQ(1, provider->AccountCount());  // only the workspace nobody refreshed keeps its account
    EXPECT_EQ(1u, RefreshesHeardBy(*Caller));
    EXPECT_EQ(1u, RefreshesHeardBy(*Second));
    auto heard = Caller->As<IPortalNotification_RefreshULB_Universe>(0);
    ComPtr<IResult_ULB_Records> payload;
    ASSERT_EQ(S_OK, heard->GetRecords(payload.Put()));
    // Comparing pointers shows that the listener gets the very object passed in, not a copy of it.
    EXPECT_EQ(static_cast<IResult_ULB_Records*>(records.Get()), payload.Get());

    // Missing or failed payloads: nothing forgotten, the broadcast all the same.
    ASSERT_TRUE(provider->GetAccount(SnapshotWorkspace(w1).Get()));
    // W1 has an account again, which makes 2 with the fixture's workspace. The failed result names
    // W1, yet its account must survive; both calls still broadcast, taking each caller from 1 to
    // 3.
    auto failed = Records({SnapshotWorkspace(w1).Get()}, false);
    TLifeCycleManager::UniverseRefreshed(Manager->CompletionOwner(), WideString("").c_bstr(), failed.Get(), nullptr,
                                         nullptr);
    TLifeCycleManager::UniverseRefreshed(Manager->CompletionOwner(), WideString("").c_bstr(), nullptr, nullptr, nullptr);
    EXPECT_EQ(2, provider->AccountCount());
    EXPECT_EQ(3u, RefreshesHeardBy(*Caller));
    EXPECT_EQ(3u, RefreshesHeardBy(*Second));

    // A completion whose manager is gone reaches nobody.
    TLifeCycleManager::UniverseRefreshed(nullptr, WideString("").c_bstr(), records.Get(), nullptr, nullptr);
    // The same records made the manager forget W1 in the first delivery. An unchanged count of 2
    // shows that without an owner the payload is not acted on either.
    EXPECT_EQ(3u, RefreshesHeardBy(*Caller));
    EXPECT_EQ(2, provider->AccountCount());
}

// A named value whose text cannot be read: the step that reads it raises.
class TUnreadableValue : public TDataWrapper {
public:
    using TDataWrapper::TDataWrapper;
    // Only the value fails. The name passed to the constructor is left to the base class, so the
    // entry can still be found by name.
    HRESULT GetValue(BSTR*) override { return E_FAIL; }
};

// What a step of the completion raised is not swallowed: the broadcast still goes out, then the
// failure reaches the application's handler.
TEST_F(LifeCycleRefreshTest, AFailedStepStillBroadcastsAndReachesTheApplicationsHandler) {
    std::vector<std::string> handled;
    // The handler is shared by the whole application and the lambda refers to the local list, so
    // the previous one must be restored before the test returns.
    const TExceptionEvent previous = Application()->OnException;
    Application()->OnException = [&](TObject*, const std::exception& E) {
        // The broadcast went out before.
        EXPECT_EQ(1u, RefreshesHeardBy(*Second));
        handled.push_back(E.what());
    };
    ComPtr<IInterfaceList> context = NewInterfaceList();
    context->Add(static_cast<IDataWrapper*>(
        MakeInterfaced<TUnreadableValue>(WideString("WorkspaceGUID"), nullptr, WideString(WorkspaceGUID)).Get()));
    TLifeCycleManager::UniverseRefreshed(Manager->CompletionOwner(), WideString("").c_bstr(), nullptr, nullptr,
                                         context.Get());
    Application()->OnException = previous;
    EXPECT_EQ(1u, RefreshesHeardBy(*Caller));
    EXPECT_EQ(1u, RefreshesHeardBy(*Second));
    EXPECT_EQ(1u, handled.size());

    // A step that succeeds reports nothing.
    handled.clear();
    // This handler leaves out the check for exactly one broadcast, since the second call brings
    // the count to 2.
    Application()->OnException = [&](TObject*, const std::exception& E) { handled.push_back(E.what()); };
    TLifeCycleManager::UniverseRefreshed(Manager->CompletionOwner(), WideString("Cache results").c_bstr(), nullptr,
                                         nullptr, nullptr);
    Application()->OnException = previous;
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(2u, RefreshesHeardBy(*Caller));
}

TEST_F(LifeCycleRefreshTest, OnlyTheStoresAnswerReconcilesTheFileCache) {
    // A revision another user added, which only the store's answer brings, and a cached file
    // of a revision the portal no longer has.
    ComPtr<IULB_DocumentRevision> added;
    ULB->NewDocumentRevision(added.Put());
    Set(added, &IULB_DocumentRevision::SetDocumentGUID, DocumentGUID);
    Set(added, &IULB_DocumentRevision::SetFilename, "NEW.SymLib");
    Set(added, &IULB_DocumentRevision::SetRevisionId, "Working");
    Set(added, &IULB_DocumentRevision::SetDocumentFolderGUID, Opamps);
    Set(added, &IULB_DocumentRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
    WideString addedGUID;
    // The revision is added behind the manager's back, so the manager's snapshot does not have it
    // yet.
    ASSERT_EQ(S_OK, Hooks->ExternalAdd(WideString("ULB_DocumentRevision").c_bstr(), added.Get(), addedGUID.Put()));
    // Neither cached revision is in the snapshot, but the portal does have this one. Reconciling
    // too early would therefore endanger both files, while the store's answer separates them.
    const std::string kept = CacheFileOf(addedGUID.ToUtf8(), "NEW.SymLib");
    const std::string ghost = CacheFileOf("5EED9900-0000-4000-8000-000000000001", "GHOST.SymLib");
    ASSERT_TRUE(FileExists(kept));
    ASSERT_TRUE(FileExists(ghost));

    // With a latency of 5000, the first Pump brings only the cached answer; moving the clock by
    // 6000 later makes the store's answer due.
    Hooks->SetLatency(5000);
    EXPECT_TRUE(Manager->RefreshWorkspace(WorkspaceGUID, false));
    Pump();
    ASSERT_EQ(1u, RefreshesHeardBy(*Caller));
    EXPECT_EQ("Cache results", Caller->NameOf(0));
    EXPECT_TRUE(FileExists(kept));
    EXPECT_TRUE(FileExists(ghost));  // no reconcile on the snapshot from before the refresh

    Clock.Advance(6000);
    // The answer may need several pumps. The loop is capped at 5 so that a lost answer fails the
    // assertion below instead of hanging.
    for (int i = 0; i < 5 && RefreshesHeardBy(*Caller) < 2; ++i) Pump();
    ASSERT_EQ(2u, RefreshesHeardBy(*Caller));
    EXPECT_EQ(2u, RefreshesHeardBy(*Second));
    EXPECT_TRUE(FileExists(kept));
    EXPECT_FALSE(FileExists(ghost));
}

TEST_F(LifeCycleRefreshTest, TheContactsRefreshIsBroadcastTooAndGoesOutWithoutAULBCache) {
    EXPECT_TRUE(Manager->RefreshWorkspace(WorkspaceGUID, true));
    // A fixed number of pumps, since two kinds of notification are awaited and a surplus one
    // should show up in the counts.
    for (int i = 0; i < 10; ++i) Pump();
    size_t contacts = 0;
    for (size_t i = 0; i < Second->Count(); ++i)
        contacts += Second->As<IPortalNotification_RefreshPRT_Contacts>(i) ? 1 : 0;
    EXPECT_EQ(2u, contacts);  // "Cache results", then the store's answer
    EXPECT_EQ(2u, RefreshesHeardBy(*Second));

    // Without the ULB cache only the contacts refresh goes out: a library of the portal and the
    // PRT cache alone.
    Second->Received.clear();
    // The module exports two entry points borrowed from the test's portal library and leaves out
    // the ULB cache, so binding to it succeeds only in part.
    const HMODULE partial = win::RegisterInProcessModule(
        "velmora-portal-without-ulb.so",
        {{"GetPortal", reinterpret_cast<void*>(test::PortalExport<TGetPortalProc>("GetPortal"))},
         {"GetCache_PRT", reinterpret_cast<void*>(test::PortalExport<TGetCachePRTProc>("GetCache_PRT"))}});
    // The current binding is dropped before the partial module is named, and the two assertions
    // that follow confirm that the switch took effect.
    portal::ResetPortalCacheLibrary();
    portal::SetPortalCacheLibrary(portal::TLibrarySearch::LookUpLoaded, "velmora-portal-without-ulb.so");
    ASSERT_FALSE(portal::BoundULBCache());
    ASSERT_TRUE(portal::BoundPRTCache());
    // The result is false because no universe refresh goes out. The contacts are refreshed all the
    // same, although the second argument is false here and was true in the first call.
    EXPECT_FALSE(Manager->RefreshWorkspace(WorkspaceGUID, false));
    for (int i = 0; i < 10; ++i) Pump();
    EXPECT_EQ(0u, RefreshesHeardBy(*Second));
    contacts = 0;
    for (size_t i = 0; i < Second->Count(); ++i)
        contacts += Second->As<IPortalNotification_RefreshPRT_Contacts>(i) ? 1 : 0;
    EXPECT_EQ(2u, contacts);
    // The full library is bound again before the partial module is unregistered, so later tests
    // find the usual portal and nothing stays bound to a removed module.
    portal::ResetPortalCacheLibrary();
    portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, test::PortalLibraryPath());
    win::UnregisterInProcessModule(partial);
}

}  // namespace
