/*
 * Sends the queries of the ULB manager and checks what comes back to the caller and in which
 * order. A query that is accepted returns S_OK at once and delivers nothing until the message loop
 * is pumped. Then two notifications arrive, first the snapshot named "Cache results" and after it
 * the store's answer, both carrying the same call data list. The fixture tests share its manager,
 * caller, hooks and virtual clock, while the last test builds its own objects without a library.
 */
#include "rtl/Rt_ManualManager_ULB.h"

#include "tests/support/PortalCacheFixture.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using velmora::test::SeedWorkspaceGUID;
using velmora::test::TRecordingCaller;

using TSend = std::function<HRESULT(IManualManager_ULB* Manager, IPortalCaller* Caller, IInterfaceList* CallData)>;

// One line of the query table. Send hides the differing argument lists behind one signature, so a
// single loop can run the queries, and Iid is the interface that both notifications of that query
// must answer.
struct TQueryRow {
    const char* Query;
    TSend Send;
    GUID Iid;
};

// Turns a literal into a BSTR for the length of one call. The string lives in a static that the
// next call replaces, so a returned pointer is good only until then and two results must not be
// used in one argument list.
BSTR Text(const char* text) {
    static WideString kept;
    kept = WideString(text);
    return kept.c_bstr();
}

// Every query once, through the manager's interface, with the notification it completes with.
const TQueryRow QueryRows[] = {
    {"GetDItemRevisionBriefDataForCategory",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         // The short GUID texts in this table need not match a record: the loop checks the
         // notifications and their call data, not the rows found.
         return m->GetDItemRevisionBriefDataForCategory(Text("{C}"), c, d);
     },
     IID_IPortalNotification_GetULB_DItemRevisionBriefDataForCategory},
    {"GetDItemRevisionsAndDocumentRevisionsForWorkspace",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetDItemRevisionsAndDocumentRevisionsForWorkspace(Text(SeedWorkspaceGUID), 45000.5, c, d);
     },
     IID_IPortalNotification_GetULB_DItemRevisionsAndDocumentRevisionsForWorkspace},
    {"GetDItemRevisionsForDItem",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetDItemRevisionsForDItem(Text("{I}"), c, d);
     },
     IID_IPortalNotification_GetULB_DItemRevisionsForDItem},
    {"GetParametersAndDocumentRevisionsForDItemRevision",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetParametersAndDocumentRevisionsForDItemRevision(Text("{R}"), c, d);
     },
     IID_IPortalNotification_GetULB_ParametersAndDocumentRevisionsForDItemRevision},
    {"GetBomParentsAndChildrenForDItemRevision",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetBomParentsAndChildrenForDItemRevision(Text("{R}"), c, d);
     },
     IID_IPortalNotification_GetULB_BomParentsAndChildrenForDItemRevision},
    {"GetSourcingForDItemRevision",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetSourcingForDItemRevision(Text("{R}"), c, d);
     },
     IID_IPortalNotification_GetULB_SourcingForDItemRevision},
    {"GetInventoryForDItemRevision",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetInventoryForDItemRevision(Text("{R}"), c, d);
     },
     IID_IPortalNotification_GetULB_InventoryForDItemRevision},
    {"GetDItemRevisionsForDItemRevision",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetDItemRevisionsForDItemRevision(Text("{R}"), c, d);
     },
     IID_IPortalNotification_GetULB_DItemRevisionsForDItemRevision},
    {"GetAllCategoriesAndDocumentFolders",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetAllCategoriesAndDocumentFolders(c, d);
     },
     IID_IPortalNotification_GetULB_AllCategoriesAndDocumentFolders},
    {"GetDocumentRevisionDataForDocumentFolder",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetDocumentRevisionDataForDocumentFolder(Text("{F}"), c, d);
     },
     IID_IPortalNotification_GetULB_GetDocumentRevisionDataForDocumentFolder},
    {"GetDocumentFoldersForWorkspaceOrParentFolder",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         // This query takes two strings. The workspace gets a variable of its own because a second
         // Text call would replace the string behind the first pointer before the query ran.
         WideString workspace(SeedWorkspaceGUID);
         return m->GetDocumentFoldersForWorkspaceOrParentFolder(workspace.c_bstr(), Text(""), c, d);
     },
     IID_IPortalNotification_GetULB_DocumentFoldersForWorkspaceOrParentFolder},
    {"GetDocumentRevisionsForDocument",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetDocumentRevisionsForDocument(Text("{D}"), c, d);
     },
     IID_IPortalNotification_GetULB_DocumentRevisionsForDocument},
    {"GetDocumentRevisionUsage",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetDocumentRevisionUsage(Text("{V}"), c, d);
     },
     IID_IPortalNotification_GetULB_DocumentRevisionUsage},
    {"GetCategoryParametersForCategory",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetCategoryParametersForCategory(Text("{C}"), c, d);
     },
     IID_IPortalNotification_GetULB_CategoryParametersForCategory},
    {"LockDocumentRevisions",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->LockDocumentRevisions(1, 7, Text("{V}"), 45000.25, c, d);
     },
     IID_IPortalNotification_LockULB_DocumentRevisions},
    {"GetCategoriesForWorkspace",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetCategoriesForWorkspace(Text(SeedWorkspaceGUID), c, d);
     },
     IID_IPortalNotification_GetULB_CategoriesForWorkspace},
    {"GetSubcategoriesAndDItemRevisionsForCategory",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetSubcategoriesAndDItemRevisionsForCategory(Text("{C}"), c, d);
     },
     IID_IPortalNotification_GetULB_SubcategoriesAndDItemRevisionsForCategory},
    {"GetSupplierItemsForSupplier",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetSupplierItemsForSupplier(Text("{S}"), c, d);
     },
     IID_IPortalNotification_GetULB_SupplierItemsForSupplier},
    {"GetDocumentRevisionsForSupplierItem",
     [](IManualManager_ULB* m, IPortalCaller* c, IInterfaceList* d) {
         return m->GetDocumentRevisionsForSupplierItem(Text("{S}"), c, d);
     },
     IID_IPortalNotification_GetULB_DocumentRevisionsForSupplierItem},
};

class ManualManagerULB : public velmora::test::TULBManagerFixture {
public:
    // Views the fixture's manager through the query interface, so the tests call it as a client
    // would. The pointer is borrowed and must not be released.
    IManualManager_ULB* Queries() { return Manager.Get(); }
};

TEST_F(ManualManagerULB, EveryQueryAnswersTwiceWithItsOwnNotification) {
    // A row lost from the table would otherwise go unnoticed, because the loop would just run once
    // less. A new query needs a row and a higher number here.
    ASSERT_EQ(19u, std::size(QueryRows));
    for (const TQueryRow& row : QueryRows) {
        SCOPED_TRACE(row.Query);
        // The caller is shared by the rows. Without clearing it, the counts of 0 and 2 below would
        // include the answers to the row before.
        Caller->Received.clear();
        // A new list for each row, so that the count checked at the end starts from zero.
        ComPtr<IInterfaceList> context = NewInterfaceList();
        ASSERT_EQ(S_OK, row.Send(Queries(), Caller.Get(), context.Get()));
        // Nothing may be delivered from inside the call itself: callers can rely on the query
        // having returned before the first notification arrives.
        EXPECT_EQ(0u, Caller->Count());
        Pump();
        // This must stop the test on failure, since the checks below index entries 0 and 1.
        ASSERT_EQ(2u, Caller->Count());
        EXPECT_EQ("Cache results", Caller->NameOf(0));
        EXPECT_NE("Cache results", Caller->NameOf(1));
        for (size_t i = 0; i < 2; ++i) {
            void* own = nullptr;
            // The snapshot and the store's answer are told apart by name only. Both must answer
            // the query's own interface, so one handler can serve the two.
            EXPECT_EQ(S_OK, Caller->Received[i]->QueryInterface(row.Iid, &own));
            // A successful QueryInterface adds a reference that has to be given back.
            if (own) static_cast<IUnknown*>(own)->Release();
            // Compared by address: the caller gets back the very list it passed in, not a copy,
            // and can recognise its request by it.
            EXPECT_EQ(context.Get(), Caller->DataOf(i).Get());
        }
        // The list was empty when sent, so one entry means that the query added a single item, not
        // one for each delivery.
        ASSERT_EQ(1, context->GetCount());
    }
}

TEST_F(ManualManagerULB, AQueryWithoutContextSendsAListOfTheCallerAlone) {
    // With a null context the manager has to make the call data list itself.
    ASSERT_EQ(S_OK, Queries()->GetCategoriesForWorkspace(Text(SeedWorkspaceGUID), Caller.Get(), nullptr));
    Pump();
    ASSERT_EQ(2u, Caller->Count());
    ComPtr<IInterfaceList> data = Caller->DataOf(1);
    ASSERT_TRUE(data);
    ASSERT_EQ(1, data->GetCount());
    // Both sides are brought to IPortalCaller before comparing, because pointers to different
    // interfaces of one object may differ.
    EXPECT_EQ(static_cast<IPortalCaller*>(Caller.Get()), data->Get(0).As<IPortalCaller>().Get());
    // The list made for the query is shared by both deliveries, just as a list given by the caller
    // is.
    EXPECT_EQ(data.Get(), Caller->DataOf(0).Get());
    auto categories = Caller->As<IPortalNotification_GetULB_CategoriesForWorkspace>(1);
    ASSERT_TRUE(categories);
    ComPtr<IResult_GetULB_Categories> result;
    // The notification must hand out a result object even though this test asks nothing about its
    // contents.
    EXPECT_EQ(S_OK, categories->GetCategories(result.Put()));
    EXPECT_TRUE(result);
}

TEST_F(ManualManagerULB, NotSentForAStrangerAndNotDeliveredAfterDisconnecting) {
    // Made without a manager, so it is registered nowhere and the fixture's manager does not know
    // it.
    auto stranger = MakeInterfaced<TRecordingCaller>(nullptr);
    EXPECT_EQ(S_FALSE, Queries()->GetDItemRevisionsForDItem(Text("{I}"), stranger.Get(), nullptr));
    // No caller at all is answered like an unknown one: S_FALSE, which is a success code in COM,
    // so a check with FAILED would not notice that nothing was sent.
    EXPECT_EQ(S_FALSE, Queries()->GetAllCategoriesAndDocumentFolders(nullptr, nullptr));
    // The refusal comes before anything is queued, so no request is left running for a caller that
    // cannot get the answer.
    EXPECT_EQ(0, InFlight());

    ASSERT_EQ(S_OK, Queries()->GetDItemRevisionsForDItem(Text("{I}"), Caller.Get(), nullptr));
    // The order matters: the query has been accepted and is under way, and the caller leaves
    // before the pump. Neither the snapshot nor the store's answer may reach it afterwards.
    Caller->Disconnect();
    Pump();
    EXPECT_EQ(0u, Caller->Count());
    EXPECT_EQ(0u, stranger->Count());
}

TEST_F(ManualManagerULB, TheAnswerFromTheStoreFollowsTheSnapshotsEvenWhenItIsLate) {
    // Holds the store's answer back by 5000 on the virtual clock. The snapshot does not wait for
    // it.
    ASSERT_EQ(S_OK, Hooks->SetLatency(5000));
    ASSERT_EQ(S_OK, Queries()->GetAllCategoriesAndDocumentFolders(Caller.Get(), nullptr));
    Pump();
    // The clock has not moved yet, so this pump brings the snapshot alone. The second notification
    // comes only after the clock has advanced by the full 5000.
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_EQ("Cache results", Caller->NameOf(0));
    // The loop waits on the virtual clock until the store's answer is due.
    Clock.Advance(5000);
    Pump();
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_TRUE(Caller->As<IPortalNotification_GetULB_AllCategoriesAndDocumentFolders>(1));
}

TEST(ManualManagerULBWithoutLibrary, QueriesAreSkippedAndSaySo) {
    velmora::test::TTempFolder folder;
    // Set before the manager is made, so that the manager meets the missing library from its first
    // query on.
    velmora::portal::SetPortalCacheLibrary(velmora::portal::TLibrarySearch::LoadByPath, folder.File("missing.so"));
    auto manager = MakeInterfaced<TManualManager_ULB>();
    // This caller is registered with the manager, so the two S_FALSE answers it gets below come
    // from the missing library and not from an unknown caller.
    auto caller = MakeInterfaced<TRecordingCaller>(manager.Get());
    auto stranger = MakeInterfaced<TRecordingCaller>(nullptr);
    IManualManager_ULB* queries = manager.Get();
    ComPtr<IInterfaceList> context = NewInterfaceList();
    // One string serves two calls, so it is kept in a variable rather than in the shared buffer
    // behind Text.
    WideString guid("{W}");
    EXPECT_EQ(S_FALSE, queries->GetCategoriesForWorkspace(guid.c_bstr(), caller.Get(), context.Get()));
    EXPECT_EQ(S_FALSE, queries->LockDocumentRevisions(1, 0, guid.c_bstr(), 45000, caller.Get(), context.Get()));
    EXPECT_EQ(S_FALSE, queries->GetAllCategoriesAndDocumentFolders(stranger.Get(), nullptr));
    EXPECT_EQ(S_FALSE, queries->GetAllCategoriesAndDocumentFolders(nullptr, nullptr));
    // A skipped query leaves the context as it was, where a sent one would have added an entry.
    // The caller can use the same list again.
    EXPECT_EQ(0, context->GetCount());
    // Gives a wrongly queued notification the chance to arrive before the count is checked.
    velmora::win::ProcessMessages();
    EXPECT_EQ(0u, caller->Count());
    velmora::portal::ResetPortalCacheLibrary();
    manager->DisconnectAll();
}

}  // namespace
