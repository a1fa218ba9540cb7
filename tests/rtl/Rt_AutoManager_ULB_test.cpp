/*
 * Checks how the manager answers requests against the cache that the fixture sets up. A request
 * takes records or GUIDs, a caller and an optional context list, and its completion comes back to
 * that caller as a notification, inside the call when Wait is true and otherwise during Pump.
 * Tables of member pointers let one loop run the same checks over many record kinds and lookups.
 * The fixture tests share Manager, Caller and Hooks, and notifications pile up in
 * Caller->Received, so the index a test reads depends on the requests made since it was last
 * cleared.
 */
#include "rtl/Rt_AutoManager_ULB.h"

#include "rtl/Rt_ManualManager_ULB.h"

#include "rtl/KorvexPortalService_ULB.h"
#include "rtl/Rt_ManagerCallData.h"
#include "tests/support/PortalCacheFixture.h"
#include "tests/support/RecordingCaller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TRecordingCaller;
using M = TAutoManager_ULB;

using TMake = ComPtr<IPRT_Object> (*)(M& Manager);
using TWrite = bool (M::*)(bool Wait, IInterfaceList* Records, IPortalCaller* Caller, IInterfaceList* CallData);
using TDelete = bool (M::*)(bool Wait, const WideString& GUIDs, IPortalCaller* Caller, IInterfaceList* CallData);

// A new record of a kind from the manager's factory.
template <class IRecord, void (M::*New)(ComPtr<IRecord>&)>
ComPtr<IPRT_Object> Factory(M& manager) {
    // The manager's method is a template argument, not a run-time one, so each instantiation is a
    // plain function that fits TMake and can stand in the constant table below.
    ComPtr<IRecord> record;
    (manager.*New)(record);
    // A manager that leaves the record empty yields nullptr here instead of a conversion through
    // an empty pointer, so the calling test can stop at its own assertion.
    return record ? record.template As<IPRT_Object>() : nullptr;
}

// A record of the module's own class, for the kinds the cache has no factory for.
template <class TRecord>
ComPtr<IPRT_Object> OwnRecord(M&) {
    // The manager goes unused; it is a parameter just so that the signature fits TMake. No cache
    // is involved either, which lets the test without the library get hold of a record.
    return NewPortalObject<TRecord>().template As<IPRT_Object>();
}

// Holds what one pass of the add, update and delete test needs for a kind: a way to make a record,
// the three requests, and the interface by which each of their notifications is recognised. Rows
// are filled by position, so the order of the fields is part of the table's format.
struct TKindRow {
    // Serves as the trace text of the loop, so a failed check tells which kind it belongs to.
    const char* Kinds;
    TMake Make;
    // Does not choose how the record is made, since Make does that. It is only summed, to check
    // how many kinds go through a manager factory.
    bool HasFactory;
    // Add and Update have the same type, so the compiler accepts them swapped. The checks on the
    // notification interfaces are what would show it.
    TWrite Add;
    TWrite Update;
    TDelete Delete;
    // Three fields of one type, given in the order add, update, delete. A swapped pair compiles
    // and then fails the test, because a notification must refuse the interfaces of other
    // operations.
    GUID AddIid, UpdateIid, DeleteIid;
};

// A new kind needs a row here and a higher row count in the test that walks the table, plus a
// higher factory count if its row says true. The purchase orders and their items are the two rows
// that say false, and they build their records with OwnRecord.
const TKindRow KindRows[] = {
    {"PhaseChanges", Factory<IULB_PhaseChange, &M::NewPhaseChange>, true, &M::AddPhaseChanges, &M::UpdatePhaseChanges,
     &M::DeletePhaseChanges, IID_IPortalNotification_AddULB_PhaseChanges,
     IID_IPortalNotification_UpdateULB_PhaseChanges, IID_IPortalNotification_DeleteULB_PhaseChanges},
    {"Workspaces", Factory<IULB_Workspace, &M::NewWorkspace>, true, &M::AddWorkspaces, &M::UpdateWorkspaces,
     &M::DeleteWorkspaces, IID_IPortalNotification_AddULB_Workspaces, IID_IPortalNotification_UpdateULB_Workspaces,
     IID_IPortalNotification_DeleteULB_Workspaces},
    {"Categories", Factory<IULB_Category, &M::NewCategory>, true, &M::AddCategories, &M::UpdateCategories,
     &M::DeleteCategories, IID_IPortalNotification_AddULB_Categories, IID_IPortalNotification_UpdateULB_Categories,
     IID_IPortalNotification_DeleteULB_Categories},
    {"DItems", Factory<IULB_DItem, &M::NewDItem>, true, &M::AddDItems, &M::UpdateDItems, &M::DeleteDItems,
     IID_IPortalNotification_AddULB_DItems, IID_IPortalNotification_UpdateULB_DItems,
     IID_IPortalNotification_DeleteULB_DItems},
    {"DItemRevisions", Factory<IULB_DItemRevision, &M::NewDItemRevision>, true, &M::AddDItemRevisions,
     &M::UpdateDItemRevisions, &M::DeleteDItemRevisions, IID_IPortalNotification_AddULB_DItemRevisions,
     IID_IPortalNotification_UpdateULB_DItemRevisions, IID_IPortalNotification_DeleteULB_DItemRevisions},
    {"Documents", Factory<IULB_Document, &M::NewDocument>, true, &M::AddDocuments, &M::UpdateDocuments,
     &M::DeleteDocuments, IID_IPortalNotification_AddULB_Documents, IID_IPortalNotification_UpdateULB_Documents,
     IID_IPortalNotification_DeleteULB_Documents},
    {"DItemParameters", Factory<IULB_DItemParameter, &M::NewDItemParameter>, true, &M::AddDItemParameters,
     &M::UpdateDItemParameters, &M::DeleteDItemParameters, IID_IPortalNotification_AddULB_DItemParameters,
     IID_IPortalNotification_UpdateULB_DItemParameters, IID_IPortalNotification_DeleteULB_DItemParameters},
    {"CategoryParameters", Factory<IULB_CategoryParameter, &M::NewCategoryParameter>, true, &M::AddCategoryParameters,
     &M::UpdateCategoryParameters, &M::DeleteCategoryParameters, IID_IPortalNotification_AddULB_CategoryParameters,
     IID_IPortalNotification_UpdateULB_CategoryParameters, IID_IPortalNotification_DeleteULB_CategoryParameters},
    {"ParameterKinds", Factory<IULB_ParameterKind, &M::NewParameterKind>, true, &M::AddParameterKinds,
     &M::UpdateParameterKinds, &M::DeleteParameterKinds, IID_IPortalNotification_AddULB_ParameterKinds,
     IID_IPortalNotification_UpdateULB_ParameterKinds, IID_IPortalNotification_DeleteULB_ParameterKinds},
    {"DocumentRevisions", Factory<IULB_DocumentRevision, &M::NewDocumentRevision>, true, &M::AddDocumentRevisions,
     &M::UpdateDocumentRevisions, &M::DeleteDocumentRevisions, IID_IPortalNotification_AddULB_DocumentRevisions,
     IID_IPortalNotification_UpdateULB_DocumentRevisions, IID_IPortalNotification_DeleteULB_DocumentRevisions},
    {"DItemDocuments", Factory<IULB_DItemDocument, &M::NewDItemDocument>, true, &M::AddDItemDocuments,
     &M::UpdateDItemDocuments, &M::DeleteDItemDocuments, IID_IPortalNotification_AddULB_DItemDocuments,
     IID_IPortalNotification_UpdateULB_DItemDocuments, IID_IPortalNotification_DeleteULB_DItemDocuments},
    {"BomItems", Factory<IULB_BomItem, &M::NewBomItem>, true, &M::AddBomItems, &M::UpdateBomItems, &M::DeleteBomItems,
     IID_IPortalNotification_AddULB_BomItems, IID_IPortalNotification_UpdateULB_BomItems,
     IID_IPortalNotification_DeleteULB_BomItems},
    {"SourceItems", Factory<IULB_SourceItem, &M::NewSourceItem>, true, &M::AddSourceItems, &M::UpdateSourceItems,
     &M::DeleteSourceItems, IID_IPortalNotification_AddULB_SourceItems, IID_IPortalNotification_UpdateULB_SourceItems,
     IID_IPortalNotification_DeleteULB_SourceItems},
    {"Locations", Factory<IULB_Location, &M::NewLocation>, true, &M::AddLocations, &M::UpdateLocations,
     &M::DeleteLocations, IID_IPortalNotification_AddULB_Locations, IID_IPortalNotification_UpdateULB_Locations,
     IID_IPortalNotification_DeleteULB_Locations},
    {"InventoryItems", Factory<IULB_InventoryItem, &M::NewInventoryItem>, true, &M::AddInventoryItems,
     &M::UpdateInventoryItems, &M::DeleteInventoryItems, IID_IPortalNotification_AddULB_InventoryItems,
     IID_IPortalNotification_UpdateULB_InventoryItems, IID_IPortalNotification_DeleteULB_InventoryItems},
    {"Suppliers", Factory<IULB_Supplier, &M::NewSupplier>, true, &M::AddSuppliers, &M::UpdateSuppliers,
     &M::DeleteSuppliers, IID_IPortalNotification_AddULB_Suppliers, IID_IPortalNotification_UpdateULB_Suppliers,
     IID_IPortalNotification_DeleteULB_Suppliers},
    {"SupplierItems", Factory<IULB_SupplierItem, &M::NewSupplierItem>, true, &M::AddSupplierItems,
     &M::UpdateSupplierItems, &M::DeleteSupplierItems, IID_IPortalNotification_AddULB_SupplierItems,
     IID_IPortalNotification_UpdateULB_SupplierItems, IID_IPortalNotification_DeleteULB_SupplierItems},
    {"SupplierItemDocuments", Factory<IULB_SupplierItemDocument, &M::NewSupplierItemDocument>, true,
     &M::AddSupplierItemDocuments, &M::UpdateSupplierItemDocuments, &M::DeleteSupplierItemDocuments,
     IID_IPortalNotification_AddULB_SupplierItemDocuments, IID_IPortalNotification_UpdateULB_SupplierItemDocuments,
     IID_IPortalNotification_DeleteULB_SupplierItemDocuments},
    {"SourceRelationships", Factory<IULB_SourceRelationship, &M::NewSourceRelationship>, true,
     &M::AddSourceRelationships, &M::UpdateSourceRelationships, &M::DeleteSourceRelationships,
     IID_IPortalNotification_AddULB_SourceRelationships, IID_IPortalNotification_UpdateULB_SourceRelationships,
     IID_IPortalNotification_DeleteULB_SourceRelationships},
    {"Quotes", Factory<IULB_Quote, &M::NewQuote>, true, &M::AddQuotes, &M::UpdateQuotes, &M::DeleteQuotes,
     IID_IPortalNotification_AddULB_Quotes, IID_IPortalNotification_UpdateULB_Quotes,
     IID_IPortalNotification_DeleteULB_Quotes},
    {"QuoteItems", Factory<IULB_QuoteItem, &M::NewQuoteItem>, true, &M::AddQuoteItems, &M::UpdateQuoteItems,
     &M::DeleteQuoteItems, IID_IPortalNotification_AddULB_QuoteItems, IID_IPortalNotification_UpdateULB_QuoteItems,
     IID_IPortalNotification_DeleteULB_QuoteItems},
    {"PurchaseOrders", OwnRecord<TULB_PurchaseOrder>, false, &M::AddPurchaseOrders, &M::UpdatePurchaseOrders,
     &M::DeletePurchaseOrders, IID_IPortalNotification_AddULB_PurchaseOrders,
     IID_IPortalNotification_UpdateULB_PurchaseOrders, IID_IPortalNotification_DeleteULB_PurchaseOrders},
    {"PurchaseOrderItems", OwnRecord<TULB_PurchaseOrderItem>, false, &M::AddPurchaseOrderItems,
     &M::UpdatePurchaseOrderItems, &M::DeletePurchaseOrderItems, IID_IPortalNotification_AddULB_PurchaseOrderItems,
     IID_IPortalNotification_UpdateULB_PurchaseOrderItems, IID_IPortalNotification_DeleteULB_PurchaseOrderItems},
    {"DocumentFolders", Factory<IULB_DocumentFolder, &M::NewDocumentFolder>, true, &M::AddDocumentFolders,
     &M::UpdateDocumentFolders, &M::DeleteDocumentFolders, IID_IPortalNotification_AddULB_DocumentFolders,
     IID_IPortalNotification_UpdateULB_DocumentFolders, IID_IPortalNotification_DeleteULB_DocumentFolders},
    {"DocumentEditRecords", Factory<IULB_DocumentEditRecord, &M::NewDocumentEditRecord>, true,
     &M::AddDocumentEditRecords, &M::UpdateDocumentEditRecords, &M::DeleteDocumentEditRecords,
     IID_IPortalNotification_AddULB_DocumentEditRecords, IID_IPortalNotification_UpdateULB_DocumentEditRecords,
     IID_IPortalNotification_DeleteULB_DocumentEditRecords},
};

// Wraps one record in a fresh list, as the write requests take lists. Tests pass the result as a
// temporary, so their own reference to the list ends with the statement, before Pump completes a
// request made with Wait false.
ComPtr<IInterfaceList> ListOf(IUnknown* item) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(item);
    return list;
}

// A failed read throws through OleCheck rather than passing for an empty GUID. An empty answer
// therefore means that the record really has none, which is what the tests expect of a new one.
std::string GUIDOf(IPRT_Object* record) {
    WideString guid;
    OleCheck(record->GetGUID(guid.Put()));
    return guid.ToUtf8();
}

// The one payload of an automatic notification, through the getter after GetName and GetData.
template <class IResult>
ComPtr<IResult> PayloadOf(IPortalNotification* notification, const GUID& iid) {
    // The interface id stands for one kind and one operation, so a refusal is an answer in itself:
    // the tests take nullptr to mean that this is not that notification.
    ComPtr<IUnknown> own;
    if (notification->QueryInterface(iid, own.PutVoid()) != S_OK) return nullptr;
    // The getter has a different result type in each notification interface, so it is reached by
    // its place in the method table. Slots 0 to 2 belong to IUnknown, 3 and 4 to GetName and
    // GetData, which leaves 5 for the getter. A method put in ahead of it would shift that number.
    void** table = *reinterpret_cast<void***>(own.Get());
    IUnknown* payload = nullptr;
    OleCheck(reinterpret_cast<HRESULT (*)(void*, IUnknown**)>(table[5])(own.Get(), &payload));
    // By COM's rule the getter hands over a reference with the pointer, so it is adopted and not
    // counted again. The payload is then asked for the interface the test wants, which may be
    // plain IUnknown where only its presence matters.
    return ComPtr<IUnknown>::Adopt(payload).template As<IResult>();
}

template <class IList>
std::string FirstGUIDOf(IList* result) {
    // The record interface is taken from the list type itself, so the one template reads both the
    // add or update results and the delete results.
    ComPtr<typename IList::TRecordInterface> first;
    // A missing result, a failed read and an empty first record share one marker. It has 6
    // characters, so it can't equal a real GUID or pass a check for 36, and it shows up readably
    // in the failure message.
    if (!result || FAILED(result->GetRecord(0, first.Put())) || !first) return "<none>";
    WideString guid;
    OleCheck(first->GetGUID(guid.Put()));
    return guid.ToUtf8();
}

using AutoManagerULB = velmora::test::TULBManagerFixture;

// Takes each kind through its whole life with a single record. The received count goes 1, 2, 3
// within a pass, so the add, update and delete notifications are read at indexes 0, 1 and 2.
TEST_F(AutoManagerULB, EveryKindIsAddedUpdatedAndDeletedWithItsOwnNotifications) {
    // Fixes the size of the table, so a row that gets lost stops the test instead of quietly
    // narrowing it.
    ASSERT_EQ(25u, std::size(KindRows));
    int factories = 0;
    for (const TKindRow& row : KindRows) {
        SCOPED_TRACE(row.Kinds);
        ComPtr<IPRT_Object> record = row.Make(*Manager);
        ASSERT_TRUE(record);
        // A bool adds 1 for true and 0 for false, so the sum counts the kinds that have a factory.
        factories += row.HasFactory;
        // A new record has no GUID yet. The one used further down is read from the result of the
        // add.
        EXPECT_EQ("", GUIDOf(record.Get()));
        // Starts each kind from an empty list; without this the fixed indexes below would read the
        // notifications of the kind before.
        Caller->Received.clear();

        // Add, completed from the message loop.
        ASSERT_TRUE((Manager.Get()->*row.Add)(false, ListOf(record.Get()).Get(), Caller.Get(), nullptr));
        // With Wait false nothing may arrive before the message loop runs, even if the cache has
        // its answer early.
        EXPECT_EQ(0u, Caller->Count());
        Pump();
        ASSERT_EQ(1u, Caller->Count());
        IPortalNotification* added = Caller->Received[0].Get();
        ComPtr<IResult_AddUpdateList> addResult = PayloadOf<IResult_AddUpdateList>(added, row.AddIid);
        ASSERT_TRUE(addResult);
        // The notification must answer for its own operation and no other. This also catches a row
        // whose ids are in the wrong order.
        EXPECT_FALSE(PayloadOf<IUnknown>(added, row.UpdateIid));
        EXPECT_FALSE(PayloadOf<IUnknown>(added, row.DeleteIid));
        EXPECT_TRUE(AddUpdateSucceeded(addResult.Get()));
        const std::string guid = FirstGUIDOf(addResult.Get());
        EXPECT_EQ(36u, guid.size()) << guid;
        // The context list made for the request holds just the caller.
        ComPtr<IInterfaceList> data = Caller->DataOf(0);
        ASSERT_TRUE(data);
        ASSERT_EQ(1, data->GetCount());
        // Both sides are brought to IPortalCaller before comparing, because an object with several
        // interfaces can have a different address for each of them.
        EXPECT_EQ(static_cast<IPortalCaller*>(Caller.Get()), data->Get(0).As<IPortalCaller>().Get());

        // Update of the record just added.
        OleCheck(record->SetGUID(WideString(guid).c_bstr()));
        ASSERT_TRUE((Manager.Get()->*row.Update)(false, ListOf(record.Get()).Get(), Caller.Get(), nullptr));
        EXPECT_EQ(1u, Caller->Count());
        Pump();
        ASSERT_EQ(2u, Caller->Count());
        ComPtr<IResult_AddUpdateList> updateResult =
            PayloadOf<IResult_AddUpdateList>(Caller->Received[1].Get(), row.UpdateIid);
        ASSERT_TRUE(updateResult);
        EXPECT_FALSE(PayloadOf<IUnknown>(Caller->Received[1].Get(), row.AddIid));
        EXPECT_TRUE(AddUpdateSucceeded(updateResult.Get()));
        // The same GUID must come back; a different one would mean that the update had stored a
        // second record.
        EXPECT_EQ(guid, FirstGUIDOf(updateResult.Get()));

        // Delete.
        ASSERT_TRUE((Manager.Get()->*row.Delete)(false, WideString(guid), Caller.Get(), nullptr));
        Pump();
        ASSERT_EQ(3u, Caller->Count());
        ComPtr<IResult_DeleteRecords> deleteResult =
            PayloadOf<IResult_DeleteRecords>(Caller->Received[2].Get(), row.DeleteIid);
        ASSERT_TRUE(deleteResult);
        EXPECT_TRUE(DeleteSucceeded(deleteResult.Get()));
        EXPECT_EQ(guid, FirstGUIDOf(deleteResult.Get()));
    }
    // Of the 25 rows, the 2 for purchase orders and their items have no factory, which leaves 23.
    EXPECT_EQ(23, factories);
}

// The receiver looks at a flag that is set only once the call is over. A completion put off to the
// message loop would find it true and fail the check inside the receiver.
TEST_F(AutoManagerULB, WaitCompletesInsideTheCall) {
    ComPtr<IULB_Location> location;
    Manager->NewLocation(location);
    ASSERT_TRUE(location);
    bool returned = false;
    Caller->OnReceive = [&](IPortalNotification*) { EXPECT_FALSE(returned); };
    ASSERT_TRUE(Manager->AddLocations(true, ListOf(location.Get()).Get(), Caller.Get(), nullptr));
    returned = true;
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Caller->As<IPortalNotification_AddULB_Locations>(0));
    // Running the loop afterwards must change nothing: the waiting request has left no second
    // delivery in the queue.
    Pump();
    EXPECT_EQ(1u, Caller->Count());
}

// Covers two ways of not being registered: a caller made without a manager, and one that was
// connected and then left. Both must be turned away with false, before a request reaches the
// cache.
TEST_F(AutoManagerULB, AnUnregisteredCallerSendsNothing) {
    auto stranger = MakeInterfaced<TRecordingCaller>(nullptr);
    auto refused = MakeInterfaced<TRecordingCaller>(Manager.Get());
    refused->Disconnect();
    ComPtr<IULB_Category> category;
    Manager->NewCategory(category);
    ComPtr<IInterfaceList> context = NewInterfaceList();
    // One entry goes in beforehand, so that an unwanted change shows as a count other than 1 at
    // the end.
    context->Add(MakeInterfaced<TDataWrapper>(WideString("WorkspaceGUID"), nullptr, WideString("{W}")).Get());
    // Tries a put-off write, a waiting delete and a read, so the refusal is seen on each of these
    // paths and with either value of Wait.
    for (TRecordingCaller* caller : {stranger.Get(), refused.Get()}) {
        EXPECT_FALSE(Manager->AddCategories(false, ListOf(category.Get()).Get(), caller, context.Get()));
        EXPECT_FALSE(Manager->DeleteCategories(true, WideString("{X}"), caller, nullptr));
        EXPECT_FALSE(Manager->GetAllWorkspaces(caller, nullptr));
    }
    // A request that goes through adds its caller to this list. A refused one must leave the list
    // as it was, and two refused adds have used it by now.
    EXPECT_EQ(1, context->GetCount());
    // Looks for a request that was started although the call answered false. Checking the callers
    // alone would not show it, since they could simply have been passed over.
    EXPECT_EQ(0, InFlight());
    Pump();
    EXPECT_EQ(0u, stranger->Count());
    EXPECT_EQ(0u, refused->Count());
    EXPECT_EQ(0u, Caller->Count());
}

// Both requests are waiting at the same time when the loop runs once, so their completions have a
// real chance to reach the wrong caller.
TEST_F(AutoManagerULB, EachCallerReceivesItsOwnCompletionOnly) {
    auto other = MakeInterfaced<TRecordingCaller>(Manager.Get());
    ComPtr<IULB_Supplier> mine, theirs;
    Manager->NewSupplier(mine);
    Manager->NewSupplier(theirs);
    // The two names are what tells the records apart later; the counts alone would also be right
    // if the two completions had been exchanged.
    OleCheck(mine->SetSupplierName(WideString("Mine").c_bstr()));
    OleCheck(theirs->SetSupplierName(WideString("Theirs").c_bstr()));
    ASSERT_TRUE(Manager->AddSuppliers(false, ListOf(mine.Get()).Get(), Caller.Get(), nullptr));
    ASSERT_TRUE(Manager->AddSuppliers(false, ListOf(theirs.Get()).Get(), other.Get(), nullptr));
    Pump();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_EQ(1u, other->Count());
    // Goes from the caller's first notification to its result, to the GUID in it, and on to the
    // stored supplier, whose name it answers. If the lookup finds nothing the name stays empty and
    // the comparison fails.
    auto nameOf = [&](TRecordingCaller& caller) {
        ComPtr<IResult_AddUpdateList> result;
        caller.As<IPortalNotification_AddULB_Suppliers>(0)->GetResult(result.Put());
        ComPtr<IULB_Supplier> stored;
        Manager->GetSupplier(WideString(FirstGUIDOf(result.Get())), stored);
        WideString name;
        if (stored) stored->GetSupplierName(name.Put());
        return name.ToUtf8();
    };
    EXPECT_EQ("Mine", nameOf(*Caller));
    EXPECT_EQ("Theirs", nameOf(*other));
    // This caller belongs to the test and not to the fixture, so the test has to empty it and
    // disconnect it itself.
    other->Received.clear();
    other->Disconnect();
}

// Follows one context list through two requests. It starts with 2 entries, has 3 after the first
// add and 4 after the second: the caller is appended each time, without a check whether it is
// already there.
TEST_F(AutoManagerULB, TheCallersListTravelsAndGainsTheCallerEachTime) {
    ComPtr<IInterfaceList> context = NewInterfaceList();
    ComPtr<IDataWrapper> first = MakeInterfaced<TDataWrapper>(WideString("A"), nullptr, WideString("1"));
    ComPtr<IDataWrapper> second = MakeInterfaced<TDataWrapper>(WideString("B"), nullptr, WideString("2"));
    context->Add(first.Get());
    context->Add(second.Get());
    ComPtr<IULB_Quote> quote;
    Manager->NewQuote(quote);
    ASSERT_TRUE(Manager->AddQuotes(false, ListOf(quote.Get()).Get(), Caller.Get(), context.Get()));
    ASSERT_EQ(3, context->GetCount());
    // The caller goes to the end, at index 2, so the two entries of the test keep their places at
    // 0 and 1.
    EXPECT_EQ(static_cast<IPortalCaller*>(Caller.Get()), context->Get(2).As<IPortalCaller>().Get());
    ASSERT_TRUE(Manager->AddQuotes(false, ListOf(quote.Get()).Get(), Caller.Get(), context.Get()));
    EXPECT_EQ(4, context->GetCount());
    Pump();
    ASSERT_EQ(2u, Caller->Count());
    // Compares the list objects themselves and not their contents: the notification carries the
    // very list that was passed in. Both notifications share it, so by now either of them shows
    // all 4 entries.
    EXPECT_EQ(context.Get(), Caller->DataOf(0).Get());
    EXPECT_EQ(context.Get(), Caller->DataOf(1).Get());
}

// The caller leaves between the request and its completion. The request was accepted while it was
// still registered, so whether it is there has to be found out again on delivery.
TEST_F(AutoManagerULB, ACompletionAfterTheCallerLeftReachesNobody) {
    ComPtr<IULB_Location> location;
    Manager->NewLocation(location);
    ASSERT_TRUE(Manager->AddLocations(false, ListOf(location.Get()).Get(), Caller.Get(), nullptr));
    Caller->Disconnect();
    Pump();
    EXPECT_EQ(0u, Caller->Count());
    // The request did run to its end; only the delivery fell away. A count above 0 would mean that
    // it was still waiting.
    EXPECT_EQ(0, InFlight());

    // Nor after the manager itself is gone.
    auto manager = MakeInterfaced<TAutoManager_ULB>();
    auto caller = MakeInterfaced<TRecordingCaller>(manager.Get());
    ASSERT_TRUE(manager->AddLocations(false, ListOf(location.Get()).Get(), caller.Get(), nullptr));
    caller->Disconnect();
    // Must come before Pump: the completion then runs when the test no longer holds the manager
    // that sent the request.
    manager = nullptr;
    Pump();
    EXPECT_EQ(0u, caller->Count());
}

// One request answers with two notifications of the same interface. They can be told apart only by
// name: the first is called "Cache results" and the second is not.
TEST_F(AutoManagerULB, AllWorkspacesArriveTwiceFirstFromTheSnapshot) {
    ComPtr<IInterfaceList> context = NewInterfaceList();
    ASSERT_TRUE(Manager->GetAllWorkspaces(Caller.Get(), context.Get()));
    Pump();
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_EQ("Cache results", Caller->NameOf(0));
    EXPECT_NE("Cache results", Caller->NameOf(1));
    // Two separate objects are expected. One object sent twice would make the name of the first
    // answer change along with the second.
    EXPECT_NE(Caller->Received[0].Get(), Caller->Received[1].Get());
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(context.Get(), Caller->DataOf(i).Get());
        ComPtr<IResult_GetULB_Workspaces> workspaces;
        ASSERT_TRUE(Caller->As<IPortalNotification_GetAllULB_Workspaces>(i));
        Caller->As<IPortalNotification_GetAllULB_Workspaces>(i)->GetResult(workspaces.Put());
        ASSERT_TRUE(workspaces);
        int32_t count = 0;
        workspaces->GetCount(&count);
        // Asks for at least one workspace and no exact number, so the check doesn't depend on how
        // many the cache has been given.
        EXPECT_GE(count, 1);
    }
}

// Removes several records with one request and expects one notification that covers them all, not
// one for each record.
TEST_F(AutoManagerULB, ADeleteOfThreeRecordsAnswersOnceForAllThree) {
    std::vector<std::string> guids;
    for (int i = 0; i < 3; ++i) {
        ComPtr<IULB_Location> location;
        Manager->NewLocation(location);
        // Waiting here makes the notification available at once, so pass i finds its own at index
        // i and can read the new GUID from it.
        ASSERT_TRUE(Manager->AddLocations(true, ListOf(location.Get()).Get(), Caller.Get(), nullptr));
        ComPtr<IResult_AddUpdateList> result;
        Caller->As<IPortalNotification_AddULB_Locations>(size_t(i))->GetResult(result.Put());
        guids.push_back(FirstGUIDOf(result.Get()));
    }
    // Drops the three add notifications, so that the answer to the delete stands at index 0.
    Caller->Received.clear();
    // The GUIDs go over as one text, joined by commas without spaces, in the form "a,b,c".
    ASSERT_TRUE(
        Manager->DeleteLocations(false, WideString(guids[0] + "," + guids[1] + "," + guids[2]), Caller.Get(), nullptr));
    Pump();
    ASSERT_EQ(1u, Caller->Count());
    ComPtr<IResult_DeleteRecords> result;
    Caller->As<IPortalNotification_DeleteULB_Locations>(0)->GetResult(result.Put());
    ASSERT_TRUE(result);
    int32_t count = 0;
    result->GetCount(&count);
    EXPECT_EQ(3, count);
    EXPECT_TRUE(DeleteSucceeded(result.Get()));
    ComPtr<IULB_Location> gone;
    // Looks up the middle one of the three. A delete that stopped after the first GUID, or took
    // the whole text for a single one, would leave this record in place.
    Manager->GetLocation(WideString(guids[1]), gone);
    EXPECT_FALSE(gone);
}

// Separates a request that was refused from one that failed. The call still answers true and the
// notification still arrives; the failure is found only in the result, so a receiver has to check
// that.
TEST_F(AutoManagerULB, AFailedRequestCompletesWithTheFailureInItsResult) {
    ASSERT_EQ(S_OK, Hooks->SetFailure(WideString("AddCategories").c_bstr(), -1, WideString("Portal down").c_bstr(), 1));
    ComPtr<IULB_Category> category;
    Manager->NewCategory(category);
    ASSERT_TRUE(Manager->AddCategories(true, ListOf(category.Get()).Get(), Caller.Get(), nullptr));
    ASSERT_EQ(1u, Caller->Count());
    ComPtr<IResult_AddUpdateList> result;
    Caller->As<IPortalNotification_AddULB_Categories>(0)->GetResult(result.Put());
    EXPECT_FALSE(AddUpdateSucceeded(result.Get()));
    // The function appends to the text it is given, so starting from an empty one leaves just the
    // message that was set up above.
    std::string error;
    AppendResultError(error, result.Get());
    EXPECT_EQ("Portal down", error);
}

// The same receiver throws in both halves, but the exception ends up in different places: with
// Wait true it reaches the code that made the request, and from the message loop it can only be
// counted.
TEST_F(AutoManagerULB, AReceiverThatFailsMakesTheRequestFail) {
    Caller->OnReceive = [](IPortalNotification*) { throw Exception("the receiver broke"); };
    ComPtr<IULB_Location> location;
    Manager->NewLocation(location);
    // Inside the call the failure comes back through the cache as the request's.
    ComPtr<IInterfaceList> context = NewInterfaceList();
    EXPECT_THROW(Manager->AddLocations(true, ListOf(location.Get()).Get(), Caller.Get(), context.Get()), Exception);
    // The caller had been added before the failure and is not taken out again, so a context list
    // used for another try already has that entry.
    EXPECT_EQ(1, context->GetCount());
    EXPECT_EQ(1u, Caller->Count());

    // From the message loop the cache has nobody to tell but its own record of it.
    ASSERT_TRUE(Manager->AddLocations(false, ListOf(location.Get()).Get(), Caller.Get(), nullptr));
    Pump();
    EXPECT_EQ(2u, Caller->Count());
    int32_t errors = 0;
    WideString message;
    ASSERT_EQ(S_OK, Hooks->GetCallbackErrors(&errors, message.Put()));
    // The receiver has thrown twice by now but 1 is expected, since the first exception went back
    // to the requester and is not counted as a callback error.
    EXPECT_EQ(1, errors);
}

TEST_F(AutoManagerULB, ReadsTheSnapshotAndTheSession) {
    EXPECT_TRUE(Manager->IsCacheReady());
    // The answer is a number and not a bool, so the check is for anything other than 0.
    EXPECT_NE(0, Manager->IsSignedIn());
    ComPtr<IULB_ClassInfo> snapshot;
    Manager->GetClassInfo(snapshot);
    ASSERT_TRUE(snapshot);
    int32_t workspaces = 0;
    snapshot->GetWorkspacesCount(&workspaces);
    EXPECT_GE(workspaces, 1);

    ComPtr<IULB_Workspace> workspace;
    Manager->GetWorkspace(WideString(velmora::test::SeedWorkspaceGUID), workspace);
    ASSERT_TRUE(workspace);
    // The variable still holds the workspace found just before. A lookup that finds nothing must
    // empty it, or the caller would go on with the old record.
    Manager->GetWorkspace(WideString("{no such workspace}"), workspace);
    EXPECT_FALSE(workspace);
    // The lifecycle definitions reach the snapshot when they are asked for.
    ComPtr<IULB_LifeCyclePhase> phase;
    Manager->GetLifeCyclePhaseByName(WideString("Unreleased"), phase);
    EXPECT_FALSE(phase);
    Manager->RefreshTypes(WideString("ULB_LifeCyclePhase, ULB_LifeCycleAction"), false);
    // Asks in lower case for what was "Unreleased" above, so the lookup by name has to ignore
    // case. The same name found nothing before the refresh, which shows that the refresh brought
    // it in.
    Manager->GetLifeCyclePhaseByName(WideString("unreleased"), phase);
    ASSERT_TRUE(phase);
    WideString guid;
    phase->GetGUID(guid.Put());
    ComPtr<IULB_LifeCyclePhase> same;
    Manager->GetLifeCyclePhase(guid, same);
    EXPECT_TRUE(same);

    // Comes last, so that ending the session can't influence the reads above.
    SignOut();
    EXPECT_EQ(0, Manager->IsSignedIn());
}

// Adds a new record of a kind, filled by Fill, completing inside the call; answers its GUID.
template <class IRecord>
std::string Added(M& manager, TRecordingCaller& caller, void (M::*New)(ComPtr<IRecord>&), TWrite Add,
                  const GUID& AddIid, const std::function<void(IRecord*)>& Fill = {}) {
    // Failures come back as text in place of a GUID. Both markers have 11 characters, so the later
    // check for 36 catches them and prints which step went wrong.
    ComPtr<IRecord> record;
    (manager.*New)(record);
    if (!record) return "<no record>";
    // Fill may be left out; an empty std::function tests as false, and the record is then sent as
    // the factory made it.
    if (Fill) Fill(record.Get());
    // Waits for the completion, so its notification is already in Received when the call returns.
    // The test for an empty list protects the use of back() below.
    if (!(manager.*Add)(true, ListOf(record.Get()).Get(), &caller, nullptr) || caller.Received.empty())
        return "<not added>";
    // Takes the newest notification and not a fixed index, because one caller serves many adds in
    // a row without being cleared in between.
    return FirstGUIDOf(PayloadOf<IResult_AddUpdateList>(caller.Received.back().Get(), AddIid).Get());
}

// The GUID of the record a lookup finds for Key; empty when it finds none.
template <class IRecord, void (M::*Lookup)(const WideString&, ComPtr<IRecord>&)>
std::string Found(M& manager, const std::string& Key) {
    // With the lookup as a template argument, every instantiation has the same signature whatever
    // its record type, so all of them fit the Find field of the lookup table.
    ComPtr<IRecord> record;
    (manager.*Lookup)(WideString(Key), record);
    // Having found nothing is answered as an empty text, which the test compares with directly.
    return record ? GUIDOf(record.template As<IPRT_Object>().Get()) : std::string();
}

// Checks each lookup in both directions: the key of a stored record must give that record, and a
// changed key must give nothing. The records are stored first, then the table pairs each lookup
// with its key and the GUID it should find.
TEST_F(AutoManagerULB, EveryLookupFindsTheRecordOfItsKeyAndNothingForAnotherKey) {
    M& m = *Manager;
    TRecordingCaller& c = *Caller;
    struct TLookupRow {
        const char* Lookup;
        std::string Key;   // what the lookup is asked for
        std::string GUID;  // the record it must find
        std::function<std::string(M&, const std::string&)> Find;
    };
    // A lookup by GUID is asked for the very value it must find, so one text fills both fields.
    // The first field stays empty until named() puts in the name of the lookup.
    auto byGUID = [](const std::string& guid, auto find) { return TLookupRow{"", guid, guid, find}; };
    auto byKey = [](const char* key, const std::string& guid, auto find) { return TLookupRow{"", key, guid, find}; };
    // Takes the row by value and gives back the changed copy, so that a row can be written as one
    // expression in the table.
    auto named = [](const char* lookup, TLookupRow row) {
        row.Lookup = lookup;
        return row;
    };

    // The lifecycle definitions come with the refresh of their types; the permissions of another
    // writer with the refresh of theirs.
    m.RefreshTypes(WideString("ULB_LifeCyclePhase, ULB_LifeCycleAction"), false);
    // Has to follow the refresh, since the phase can't be found before it. This GUID itself comes
    // from a lookup by name, so the two phase rows check that the lookups by name and by GUID
    // agree with each other.
    const std::string unreleased = Found<IULB_LifeCyclePhase, &M::GetLifeCyclePhaseByName>(m, "Unreleased");
    ComPtr<IULB_PermissionData> permission = NewPortalObject<TULB_PermissionData>();
    WideString permissionGUID;
    // Stores the permission past the manager, which gets no completion for it. The GUID for its
    // table row therefore comes from this call, and the refresh below makes the record visible to
    // the lookup.
    ASSERT_EQ(S_OK,
              Hooks->ExternalAdd(WideString("ULB_PermissionData").c_bstr(), permission.Get(), permissionGUID.Put()));
    m.RefreshTypes(WideString("ULB_PermissionData"), false);

    // This record and the six after it each get a value in the one field that their second lookup
    // searches by. The other kinds are looked up by GUID only, so they are added without a value.
    const std::string workspace =
        Added<IULB_Workspace>(m, c, &M::NewWorkspace, &M::AddWorkspaces, IID_IPortalNotification_AddULB_Workspaces,
                              [](IULB_Workspace* r) { r->SetWorkspaceName(WideString("Lab").c_bstr()); });
    const std::string category =
        Added<IULB_Category>(m, c, &M::NewCategory, &M::AddCategories, IID_IPortalNotification_AddULB_Categories,
                             [](IULB_Category* r) { r->SetCategoryName(WideString("Resistors").c_bstr()); });
    const std::string item = Added<IULB_DItem>(m, c, &M::NewDItem, &M::AddDItems, IID_IPortalNotification_AddULB_DItems,
                                               [](IULB_DItem* r) { r->SetDItemId(WideString("R-0001").c_bstr()); });
    const std::string revision = Added<IULB_DItemRevision>(
        m, c, &M::NewDItemRevision, &M::AddDItemRevisions, IID_IPortalNotification_AddULB_DItemRevisions,
        [](IULB_DItemRevision* r) { r->SetFullItemId(WideString("R-0001-W").c_bstr()); });
    const std::string document =
        Added<IULB_Document>(m, c, &M::NewDocument, &M::AddDocuments, IID_IPortalNotification_AddULB_Documents,
                             [](IULB_Document* r) { r->SetDocumentID(WideString("DOC-7").c_bstr()); });
    const std::string location =
        Added<IULB_Location>(m, c, &M::NewLocation, &M::AddLocations, IID_IPortalNotification_AddULB_Locations,
                             [](IULB_Location* r) { r->SetLocationName(WideString("Shelf A").c_bstr()); });
    const std::string supplier =
        Added<IULB_Supplier>(m, c, &M::NewSupplier, &M::AddSuppliers, IID_IPortalNotification_AddULB_Suppliers,
                             [](IULB_Supplier* r) { r->SetSupplierName(WideString("Parts Co").c_bstr()); });

    // Some rows add their record while the table is being built. The entries of a braced list are
    // evaluated in order, and all of them before the loop starts, so every record is stored by the
    // time the first lookup runs.
    const TLookupRow rows[] = {
        named("GetLifeCyclePhase", byGUID(unreleased, Found<IULB_LifeCyclePhase, &M::GetLifeCyclePhase>)),
        named("GetLifeCyclePhaseByName",
              byKey("unreleased", unreleased, Found<IULB_LifeCyclePhase, &M::GetLifeCyclePhaseByName>)),
        named("GetWorkspace", byGUID(workspace, Found<IULB_Workspace, &M::GetWorkspace>)),
        named("GetWorkspaceByName", byKey("Lab", workspace, Found<IULB_Workspace, &M::GetWorkspaceByName>)),
        named("GetCategory", byGUID(category, Found<IULB_Category, &M::GetCategory>)),
        named("GetCategoryByName", byKey("Resistors", category, Found<IULB_Category, &M::GetCategoryByName>)),
        named("GetDItem", byGUID(item, Found<IULB_DItem, &M::GetDItem>)),
        named("GetDItemByItemId", byKey("R-0001", item, Found<IULB_DItem, &M::GetDItemByItemId>)),
        named("GetDItemRevision", byGUID(revision, Found<IULB_DItemRevision, &M::GetDItemRevision>)),
        named("GetDItemRevisionByFullItemId",
              byKey("R-0001-W", revision, Found<IULB_DItemRevision, &M::GetDItemRevisionByFullItemId>)),
        named("GetDocument", byGUID(document, Found<IULB_Document, &M::GetDocument>)),
        named("GetDocumentByDocumentId", byKey("DOC-7", document, Found<IULB_Document, &M::GetDocumentByDocumentId>)),
        named("GetParameterKind", byGUID(Added<IULB_ParameterKind>(m, c, &M::NewParameterKind, &M::AddParameterKinds,
                                                                   IID_IPortalNotification_AddULB_ParameterKinds),
                                         Found<IULB_ParameterKind, &M::GetParameterKind>)),
        named("GetDocumentRevision",
              byGUID(Added<IULB_DocumentRevision>(m, c, &M::NewDocumentRevision, &M::AddDocumentRevisions,
                                                  IID_IPortalNotification_AddULB_DocumentRevisions),
                     Found<IULB_DocumentRevision, &M::GetDocumentRevision>)),
        named("GetDItemDocument", byGUID(Added<IULB_DItemDocument>(m, c, &M::NewDItemDocument, &M::AddDItemDocuments,
                                                                   IID_IPortalNotification_AddULB_DItemDocuments),
                                         Found<IULB_DItemDocument, &M::GetDItemDocument>)),
        named("GetBomItem", byGUID(Added<IULB_BomItem>(m, c, &M::NewBomItem, &M::AddBomItems,
                                                       IID_IPortalNotification_AddULB_BomItems),
                                   Found<IULB_BomItem, &M::GetBomItem>)),
        named("GetLocation", byGUID(location, Found<IULB_Location, &M::GetLocation>)),
        named("GetLocationByName", byKey("Shelf A", location, Found<IULB_Location, &M::GetLocationByName>)),
        named("GetInventoryItem", byGUID(Added<IULB_InventoryItem>(m, c, &M::NewInventoryItem, &M::AddInventoryItems,
                                                                   IID_IPortalNotification_AddULB_InventoryItems),
                                         Found<IULB_InventoryItem, &M::GetInventoryItem>)),
        named("GetSupplier", byGUID(supplier, Found<IULB_Supplier, &M::GetSupplier>)),
        named("GetSupplierByName", byKey("Parts Co", supplier, Found<IULB_Supplier, &M::GetSupplierByName>)),
        named("GetSupplierItem", byGUID(Added<IULB_SupplierItem>(m, c, &M::NewSupplierItem, &M::AddSupplierItems,
                                                                 IID_IPortalNotification_AddULB_SupplierItems),
                                        Found<IULB_SupplierItem, &M::GetSupplierItem>)),
        named("GetSourceRelationship",
              byGUID(Added<IULB_SourceRelationship>(m, c, &M::NewSourceRelationship, &M::AddSourceRelationships,
                                                    IID_IPortalNotification_AddULB_SourceRelationships),
                     Found<IULB_SourceRelationship, &M::GetSourceRelationship>)),
        named("GetQuote",
              byGUID(Added<IULB_Quote>(m, c, &M::NewQuote, &M::AddQuotes, IID_IPortalNotification_AddULB_Quotes),
                     Found<IULB_Quote, &M::GetQuote>)),
        named("GetQuoteItem", byGUID(Added<IULB_QuoteItem>(m, c, &M::NewQuoteItem, &M::AddQuoteItems,
                                                           IID_IPortalNotification_AddULB_QuoteItems),
                                     Found<IULB_QuoteItem, &M::GetQuoteItem>)),
        named("GetDocumentFolder",
              byGUID(Added<IULB_DocumentFolder>(m, c, &M::NewDocumentFolder, &M::AddDocumentFolders,
                                                IID_IPortalNotification_AddULB_DocumentFolders),
                     Found<IULB_DocumentFolder, &M::GetDocumentFolder>)),
        named("GetDocumentEditRecord",
              byGUID(Added<IULB_DocumentEditRecord>(m, c, &M::NewDocumentEditRecord, &M::AddDocumentEditRecords,
                                                    IID_IPortalNotification_AddULB_DocumentEditRecords),
                     Found<IULB_DocumentEditRecord, &M::GetDocumentEditRecord>)),
        named("GetPermissionData", byGUID(permissionGUID.ToUtf8(), Found<IULB_PermissionData, &M::GetPermissionData>)),
    };
    // Ties the table to the number of lookups the manager declares, so adding a lookup without a
    // row here stops the test.
    ASSERT_EQ(size_t(ULBLookupCount), std::size(rows));
    for (const TLookupRow& row : rows) {
        SCOPED_TRACE(row.Lookup);
        // Tells a failed add from a failed lookup: a marker such as "<not added>" has the wrong
        // length and is printed here.
        EXPECT_EQ(36u, row.GUID.size()) << row.GUID;
        EXPECT_EQ(row.GUID, row.Find(m, row.Key));
        // The changed key, such as "no such Lab", belongs to no record. A lookup that answered
        // with whatever record it came across would pass the check above and fail this one.
        EXPECT_EQ("", row.Find(m, "no such " + row.Key));
    }
}

// Without the cache, factories and lookups must leave their record empty, and requests must answer
// false, so code that uses the manager can go on without catching anything.
TEST_F(AutoManagerULB, WithoutTheLibraryEverythingIsNilAndNothingIsSent) {
    // Points the loader at a path in the test's own folder. Everything below expects that no cache
    // comes from there.
    velmora::portal::SetPortalCacheLibrary(velmora::portal::TLibrarySearch::LoadByPath,
                                           Folder.File("libvelmora-portalcache.so"));
    EXPECT_FALSE(Manager->IsCacheReady());
    EXPECT_EQ(0, Manager->IsSignedIn());
    ComPtr<IULB_ClassInfo> snapshot;
    Manager->GetClassInfo(snapshot);
    EXPECT_FALSE(snapshot);
    ComPtr<IULB_Category> category;
    Manager->NewCategory(category);
    EXPECT_FALSE(category);
    ComPtr<IULB_Workspace> workspace;
    Manager->GetWorkspace(WideString(velmora::test::SeedWorkspaceGUID), workspace);
    EXPECT_FALSE(workspace);
    // The factory has just given nothing, so the record is made directly. The add is then refused
    // for want of the cache and not because its list holds an empty record.
    ComPtr<IPRT_Object> own = OwnRecord<TULB_Category>(*Manager);
    EXPECT_FALSE(Manager->AddCategories(true, ListOf(own.Get()).Get(), Caller.Get(), nullptr));
    EXPECT_FALSE(Manager->GetAllWorkspaces(Caller.Get(), nullptr));
    Pump();
    EXPECT_EQ(0u, Caller->Count());
}

// Calls the completion handlers directly with call data made by hand, and so needs neither the
// fixture nor a cache. That allows answers to be tried that an ordinary request would hardly
// produce.
TEST(AutoManagerULBCompletions, OddAnswersReachTheRequesterOrNobodyWithoutHarm) {
    auto manager = MakeInterfaced<TAutoManager_ULB>();
    auto caller = MakeInterfaced<TRecordingCaller>(manager.Get());
    ComPtr<IInterfaceList> callData;
    // Starts from an empty pointer, so the list has to be made here. It must hold the caller
    // afterwards, because that entry is how the completions below find their receiver.
    ASSERT_TRUE(manager->AddCallerToCallData(callData, caller.Get()));
    WideString text("Done");

    // No result at all: delivered, and the checks answer failure.
    M::OnAddBomItems(manager->CompletionOwner(), text.c_bstr(), nullptr, callData.Get());
    ASSERT_EQ(1u, caller->Count());
    ComPtr<IResult_AddUpdateList> result;
    caller->As<IPortalNotification_AddULB_BomItems>(0)->GetResult(result.Put());
    EXPECT_FALSE(result);
    // The missing result is passed on to the check as a null pointer, which has to count as a
    // failure and must not be read from.
    EXPECT_FALSE(AddUpdateSucceeded(result.Get()));

    // More records than were sent, the first of them failed: answered as a failure.
    ComPtr<IResult_AddUpdateList> odd = NewPortalObject<TResult_AddUpdateList>();
    // The result as a whole claims success while its entries say 0, 1, 1. The check has to look
    // into the entries to answer failure.
    odd->SetSuccess(1);
    for (int i = 0; i < 3; ++i) {
        auto entry = NewPortalObject<TResult_AddUpdate>();
        entry->SetSuccess(i == 0 ? 0 : 1);
        entry->SetGUID(WideString("{G}").c_bstr());
        odd->Add(entry.Get());
    }
    M::OnUpdateBomItems(manager->CompletionOwner(), text.c_bstr(), odd.Get(), callData.Get());
    ASSERT_EQ(2u, caller->Count());
    caller->As<IPortalNotification_UpdateULB_BomItems>(1)->GetResult(result.Put());
    EXPECT_FALSE(AddUpdateSucceeded(result.Get()));

    // Nobody to deliver to: no call data, call data without a caller, another manager's owner.
    ComPtr<IInterfaceList> noCaller = NewInterfaceList();
    // The list is not empty but holds only a data entry, so the search for a caller has to pass
    // over entries of another kind and may come to the end without finding one.
    noCaller->Add(MakeInterfaced<TDataWrapper>(WideString("A"), nullptr, WideString("1")).Get());
    auto other = MakeInterfaced<TAutoManager_ULB>();
    M::OnDeleteBomItems(manager->CompletionOwner(), text.c_bstr(), nullptr, nullptr);
    M::OnDeleteBomItems(manager->CompletionOwner(), text.c_bstr(), nullptr, noCaller.Get());
    // The call data names a caller that is still connected, but to the first manager. The owner
    // passed in belongs to the second, and that alone must keep the notification back.
    M::OnDeleteBomItems(other->CompletionOwner(), text.c_bstr(), nullptr, callData.Get());
    // Here the owner itself is null while the call data is in order, so the handler has to check
    // the owner before it uses it.
    M::OnGetAllWorkspaces(nullptr, text.c_bstr(), nullptr, callData.Get());
    // The count is still the 2 from the deliveries above, so none of the four calls got through.
    EXPECT_EQ(2u, caller->Count());
    // The kept notifications hold the call data, and so the caller.
    caller->Received.clear();
    caller->Disconnect();
}

}  // namespace
