// The positions callers rely on, called as raw entries of the method tables: the tables below
// are copied by hand from the callers' description of the library, not taken from its headers.
#include "tests/portalcache/PortalCacheTesting.h"

#include "rtl/KorvexPortalService_ULB.h"

namespace velmora::test {
namespace {

// Pins the binary layout of the library's interfaces by calling entries of their method tables by
// number, with signatures written out by hand. Slot fetches an entry, the function types say how
// it is called, and the tables of kinds and look-ups say which position should serve which record.
// The tests then prove a position by its effect: a record added at one position must be updated,
// deleted or found through others, and payloads must answer the expected interface. A method
// inserted, removed or moved in an interface therefore fails here even though code built against
// the changed header would still compile.
template <class TFunction>
TFunction Slot(IUnknown* object, int position) {
    // The first pointer in a COM object leads to its method table, whose entries 0 to 2 are
    // QueryInterface, AddRef and Release; the interface's own methods start at 3. The caller
    // passes the object again as the first argument, since a raw entry does not supply it.
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<TFunction>(table[position]);
}

using TOut = HRESULT (*)(IUnknown* self, IUnknown** out);
using TWrite = HRESULT (*)(IUnknown* self, TPortalBoolean wait, IInterfaceList* records, IInterfaceList* callData,
                           void* callback, void* owner);
using TDelete = HRESULT (*)(IUnknown* self, TPortalBoolean wait, BSTR guids, IInterfaceList* callData, void* callback,
                            void* owner);
using TFetchAll = HRESULT (*)(IUnknown* self, IInterfaceList* callData, void* callback, void* owner);
using TLookup = HRESULT (*)(IUnknown* self, BSTR key, IUnknown** out);

// Erases the routine's type because the raw signatures take a plain pointer, so the compiler no
// longer checks the number of payloads. P must have as many entries as the position delivers: the
// call data follows the last payload, and a wrong count would shift it. With IUnknown as payload
// type the recorder keeps the pointers but fills neither Lists nor Succeeded.
template <class... P>
void* AnyCallback() {
    return reinterpret_cast<void*>(TRecorder::Callback<P...>());
}

// False for a null object as well as for one that lacks the interface, so callers need no separate
// null check.
template <class I>
bool Answers(IUnknown* object) {
    ComPtr<I> found;
    return object && object->QueryInterface(I::IID, found.PutVoid()) == S_OK && found;
}

// The kinds of the write blocks in their order (kind i at 38 + i, 64 + i, 90 + i) with the
// factory position of each (0: none).
struct TKindRow {
    // The offset into the three write blocks. Suppliers, with 15, are added at 53, updated at 79
    // and deleted at 105.
    int Index;
    const char* Kinds;
    GUID Record;
    // From Workspaces on, a factory that exists stands at Index + 12, as 13 for index 1 and 36 for
    // index 24; PhaseChanges with 10 is the exception.
    int Factory;
};
// Each row must stand at the place its Index names, because LookUps picks rows by array subscript
// while the write positions are computed from Index. A row inserted in the middle would make the
// two disagree.
const TKindRow KindRows[] = {
    {0, "PhaseChanges", IULB_PhaseChange::IID, 10},
    {1, "Workspaces", IULB_Workspace::IID, 13},
    {2, "Categories", IULB_Category::IID, 14},
    {3, "DItems", IULB_DItem::IID, 15},
    {4, "DItemRevisions", IULB_DItemRevision::IID, 16},
    {5, "Documents", IULB_Document::IID, 17},
    {6, "DItemParameters", IULB_DItemParameter::IID, 18},
    {7, "CategoryParameters", IULB_CategoryParameter::IID, 19},
    {8, "ParameterKinds", IULB_ParameterKind::IID, 20},
    {9, "DocumentRevisions", IULB_DocumentRevision::IID, 21},
    {10, "DItemDocuments", IULB_DItemDocument::IID, 22},
    {11, "BomItems", IULB_BomItem::IID, 23},
    {12, "SourceItems", IULB_SourceItem::IID, 24},
    {13, "Locations", IULB_Location::IID, 25},
    {14, "InventoryItems", IULB_InventoryItem::IID, 26},
    {15, "Suppliers", IULB_Supplier::IID, 27},
    {16, "SupplierItems", IULB_SupplierItem::IID, 28},
    {17, "SupplierItemDocuments", IULB_SupplierItemDocument::IID, 29},
    {18, "SourceRelationships", IULB_SourceRelationship::IID, 30},
    {19, "Quotes", IULB_Quote::IID, 31},
    {20, "QuoteItems", IULB_QuoteItem::IID, 32},
    {21, "PurchaseOrders", IULB_PurchaseOrder::IID, 0},
    {22, "PurchaseOrderItems", IULB_PurchaseOrderItem::IID, 0},
    {23, "DocumentFolders", IULB_DocumentFolder::IID, 35},
    {24, "DocumentEditRecords", IULB_DocumentEditRecord::IID, 36},
};

// The look-ups: position, record interface, and whether the key is the GUID.
struct TLookupRow {
    int Position;
    GUID Record;
    // When false, the look-up compares a name, and LookUps must have a setter for that name on the
    // record it writes.
    bool ByGUID;
    // The value -2 stands for permission data, which has no row in KindRows either and is added
    // through its own method.
    int Kind;  // the KindRows index of the record's kind, -1 for the lifecycle phase
};
// Where a kind can be found both ways, the GUID look-up comes first and the look-up by name
// follows at the next position, as with 181 and 182 for locations.
const TLookupRow LookupRows[] = {
    {147, IULB_LifeCyclePhase::IID, true, -1}, {148, IULB_LifeCyclePhase::IID, false, -1},
    {157, IULB_Workspace::IID, true, 1},        {158, IULB_Workspace::IID, false, 1},
    {159, IULB_Category::IID, true, 2},         {160, IULB_Category::IID, false, 2},
    {161, IULB_DItem::IID, true, 3},            {162, IULB_DItem::IID, false, 3},
    {163, IULB_DItemRevision::IID, true, 4},    {164, IULB_DItemRevision::IID, false, 4},
    {165, IULB_Document::IID, true, 5},         {166, IULB_Document::IID, false, 5},
    {171, IULB_ParameterKind::IID, true, 8},    {173, IULB_DocumentRevision::IID, true, 9},
    {175, IULB_DItemDocument::IID, true, 10},   {177, IULB_BomItem::IID, true, 11},
    {181, IULB_Location::IID, true, 13},        {182, IULB_Location::IID, false, 13},
    {183, IULB_InventoryItem::IID, true, 14},   {185, IULB_Supplier::IID, true, 15},
    {186, IULB_Supplier::IID, false, 15},       {187, IULB_SupplierItem::IID, true, 16},
    {191, IULB_SourceRelationship::IID, true, 18}, {193, IULB_Quote::IID, true, 19},
    {195, IULB_QuoteItem::IID, true, 20},       {199, IULB_DocumentFolder::IID, true, 23},
    {201, IULB_DocumentEditRecord::IID, true, 24}, {203, IULB_PermissionData::IID, true, -2},
};

// Adds to the fixture the raw write and delete calls that several tests share. Both turn an
// unexpected outcome into a pair with false and a readable text, so that a failed comparison
// prints what happened.
class PortalCacheSlots : public TPortalCacheTest {
public:
    IUnknown* Cache() { return ULB.Get(); }

    // A new record of a write-block kind, from the factory position or (no factory) the
    // record classes of this program.
    ComPtr<IUnknown> NewRecord(const TKindRow& row) {
        ComPtr<IUnknown> record;
        if (row.Factory) {
            EXPECT_EQ(Slot<TOut>(Cache(), row.Factory)(Cache(), record.Put()), S_OK);
        } else if (row.Index == 21) {
            // The cast names the record interface through which IUnknown is reached, so the
            // pointer handed on is the one belonging to that interface.
            record = ComPtr<IUnknown>(static_cast<IULB_PurchaseOrder*>(NewPortalObject<TULB_PurchaseOrder>().Get()));
        } else {
            // Reached by any row without a factory other than index 21. A further kind without a
            // factory needs its own branch, or it would silently be tested with a purchase order
            // item.
            record = ComPtr<IUnknown>(static_cast<IULB_PurchaseOrderItem*>(NewPortalObject<TULB_PurchaseOrderItem>().Get()));
        }
        return record;
    }
    // Writes through a write position with Wait and answers the one entry of the result.
    std::pair<std::string, bool> Write(int position, IUnknown* record) {
        // The recorder is local, so the write must complete inside the call; the 1 passed for Wait
        // asks for that. The check of Count below also protects Last, which needs at least one
        // delivery.
        TRecorder recorder;
        EXPECT_EQ(Slot<TWrite>(Cache(), position)(Cache(), 1, ListOf({record}).Get(), nullptr,
                                                   AnyCallback<IResult_AddUpdateList>(), &recorder),
                  S_OK);
        if (recorder.Count() != 1) return {"<" + std::to_string(recorder.Count()) + " completions>", false};
        auto entries = AddUpdateEntries(recorder.Last().Payload<IResult_AddUpdateList>());
        return entries.size() == 1 ? entries[0] : std::pair<std::string, bool>{"<no entry>", false};
    }
    // Sends a single GUID, so exactly one entry is expected back. Its flag tells whether that
    // record was deleted, which is separate from the HRESULT: a repeated delete still returns S_OK
    // here but answers false.
    std::pair<std::string, bool> Delete(int position, const std::string& guid) {
        TRecorder recorder;
        EXPECT_EQ(Slot<TDelete>(Cache(), position)(Cache(), 1, WideString(guid).c_bstr(), nullptr,
                                                    AnyCallback<IResult_DeleteRecords>(), &recorder),
                  S_OK);
        if (recorder.Count() != 1) return {"<no completion>", false};
        auto entries = DeleteEntries(recorder.Last().Payload<IResult_DeleteRecords>());
        return entries.size() == 1 ? entries[0] : std::pair<std::string, bool>{"<no entry>", false};
    }
};

// The refresh at 3 names two types, and the snapshot is taken at 4 with no pumping of messages
// between them, so the phases must already be there when 4 is called.
TEST_F(PortalCacheSlots, ThreeFourAndSix) {
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, BSTR, TPortalBoolean)>(Cache(), 3)(
                  Cache(), WideString("ULB_LifeCyclePhase, ULB_LifeCycleAction").c_bstr(), 0),
              S_OK);
    ComPtr<IUnknown> snapshot;
    ASSERT_EQ(Slot<TOut>(Cache(), 4)(Cache(), snapshot.Put()), S_OK);
    ASSERT_TRUE(Answers<IULB_ClassInfo>(snapshot.Get()));
    int32_t phases = 0;
    ASSERT_EQ(snapshot.As<IULB_ClassInfo>()->GetLifeCyclePhasesCount(&phases), S_OK);
    EXPECT_EQ(phases, 8) << "3 refreshed the phases";
    // Starts at 0, so an entry that returns S_OK without writing the flag fails the check for 1.
    TPortalBoolean ready = 0;
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, TPortalBoolean*)>(Cache(), 6)(Cache(), &ready), S_OK);
    EXPECT_EQ(ready, 1);
}

// Takes each kind through one life: create, add, update, delete, delete again. The order matters
// because the GUID that the add answers is the key for all later steps.
TEST_F(PortalCacheSlots, FactoriesAddsUpdatesAndDeletes) {
    for (const TKindRow& row : KindRows) {
        SCOPED_TRACE(row.Kinds);
        ComPtr<IUnknown> record = NewRecord(row);
        ComPtr<IUnknown> typed;
        // Proves that the factory made the right kind before anything is written; a factory one
        // position off would hand out a record that does not answer this interface.
        ASSERT_EQ(record->QueryInterface(row.Record, typed.PutVoid()), S_OK) << "factory " << row.Factory;
        auto added = Write(38 + row.Index, record.Get());
        ASSERT_TRUE(added.second) << "add at " << 38 + row.Index;
        ComPtr<IPRT_Object> object = record.As<IPRT_Object>();
        ASSERT_TRUE(object);
        // Puts the GUID from the add's answer on the caller's own record, so that the update
        // addresses the stored record.
        object->SetGUID(WideString(added.first).c_bstr());
        EXPECT_EQ(Write(64 + row.Index, record.Get()), (std::pair<std::string, bool>{added.first, true}))
            << "update at " << 64 + row.Index;
        EXPECT_EQ(Delete(90 + row.Index, added.first), (std::pair<std::string, bool>{added.first, true}))
            << "delete at " << 90 + row.Index;
        // A second delete of the same GUID must report failure, which shows that the first one
        // really removed the record.
        EXPECT_EQ(Delete(90 + row.Index, added.first).second, false) << "deleted once";
    }
}

// The raw fetches have no Wait argument, so the messages are pumped before the deliveries are
// counted. Each fetch answers twice, and the first answer is marked as coming from the cache.
TEST_F(PortalCacheSlots, FetchesOfAllWorkspacesAndAllDocumentRevisions) {
    const struct {
        int Position;
        GUID Payload;
    } fetches[] = {{120, IResult_GetULB_Workspaces::IID}, {128, IResult_GetULB_DocumentRevisions::IID}};
    for (const auto& fetch : fetches) {
        TRecorder recorder;
        ASSERT_EQ(Slot<TFetchAll>(Cache(), fetch.Position)(Cache(), nullptr, AnyCallback<IUnknown>(), &recorder), S_OK);
        Pump();
        ASSERT_EQ(recorder.Count(), 2u) << fetch.Position;
        EXPECT_EQ(recorder.Deliveries[0].Text, "Cache results");
        for (const auto& delivery : recorder.Deliveries) {
            ComPtr<IUnknown> payload;
            // The routine was built for IUnknown, so the real payload type is known only by asking
            // each payload for it, in the cached answer and in the later one.
            EXPECT_EQ(delivery.Payloads[0]->QueryInterface(fetch.Payload, payload.PutVoid()), S_OK) << fetch.Position;
        }
    }
}

// Each row first gets a record to look for, then runs the same three checks: the key finds
// something, the find has the right type and GUID, and an unknown key finds nothing.
TEST_F(PortalCacheSlots, LookUps) {
    // The phase row below searches by name, so the phases have to be loaded first.
    ULB->RefreshTypes(WideString("ULB_LifeCyclePhase").c_bstr(), 0);
    for (const TLookupRow& row : LookupRows) {
        SCOPED_TRACE(row.Position);
        std::string guid, name;
        if (row.Kind == -1) {
            ComPtr<IULB_LifeCyclePhase> phase;
            // Uses the typed look-up by name to learn the GUID, then compares what the raw
            // positions 147 and 148 answer with it.
            ASSERT_EQ(ULB->GetLifeCyclePhaseByName(WideString("In Design").c_bstr(), phase.Put()), S_OK);
            ASSERT_TRUE(phase);
            guid = GUIDOf(phase.Get());
            name = "In Design";
        } else if (row.Kind == -2) {
            ComPtr<IULB_PermissionData> permission;
            ASSERT_EQ(ULB->NewPermissionData(permission.Put()), S_OK);
            // No routine is passed, so no result brings back the new GUID; it is read from the
            // snapshot instead. That works only because the add waits.
            ASSERT_EQ(ULB->AddPermissions(1, ListOf({permission.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
            ComPtr<IULB_ClassInfo> info = Snapshot();
            ComPtr<IULB_PermissionData> added;
            ASSERT_EQ(info->GetPermissionsItem(0, added.Put()), S_OK);
            guid = GUIDOf(added.Get());
        } else {
            const TKindRow& kind = KindRows[row.Kind];
            ComPtr<IUnknown> record = NewRecord(kind);
            // The position is part of the name because rows of one kind share a store: 157 and 158
            // both write a workspace, and the names Probe Workspaces 157 and Probe Workspaces 158
            // keep the look-up by name from meeting two candidates.
            name = std::string("Probe ") + kind.Kinds + " " + std::to_string(row.Position);
            // The name each look-up by name compares.
            if (auto workspace = record.As<IULB_Workspace>()) workspace->SetWorkspaceName(WideString(name).c_bstr());
            // As gives an empty pointer for an interface the record lacks, so the setters that do
            // not fit are skipped. Kinds that are looked up by GUID alone may match none of them.
            if (auto category = record.As<IULB_Category>()) category->SetCategoryName(WideString(name).c_bstr());
            if (auto item = record.As<IULB_DItem>()) item->SetDItemId(WideString(name).c_bstr());
            if (auto revision = record.As<IULB_DItemRevision>()) revision->SetFullItemId(WideString(name).c_bstr());
            if (auto document = record.As<IULB_Document>()) document->SetDocumentID(WideString(name).c_bstr());
            if (auto location = record.As<IULB_Location>()) location->SetLocationName(WideString(name).c_bstr());
            if (auto supplier = record.As<IULB_Supplier>()) supplier->SetSupplierName(WideString(name).c_bstr());
            auto added = Write(38 + kind.Index, record.Get());
            ASSERT_TRUE(added.second);
            // The key of the GUID rows, and for the rows by name the proof that the record found
            // is the one just written.
            guid = added.first;
        }
        ComPtr<IUnknown> found;
        ASSERT_EQ(Slot<TLookup>(Cache(), row.Position)(Cache(), WideString(row.ByGUID ? guid : name).c_bstr(), found.Put()),
                  S_OK);
        ASSERT_TRUE(found);
        ComPtr<IUnknown> typed;
        ASSERT_EQ(found->QueryInterface(row.Record, typed.PutVoid()), S_OK);
        // The type alone would not catch a look-up that returns some other record of the same
        // kind, so the GUID is compared as well.
        EXPECT_EQ(GUIDOf(found.As<IPRT_Object>().Get()), guid);
        // A fresh pointer, so that the record found above cannot be mistaken for an answer to the
        // unknown key.
        ComPtr<IUnknown> none;
        ASSERT_EQ(Slot<TLookup>(Cache(), row.Position)(Cache(), WideString("no such key").c_bstr(), none.Put()), S_OK);
        EXPECT_FALSE(none);
    }
}

// The positions between the look-ups that the module never calls: the library's own look-ups
// answer like the others, the rest are reserved.
TEST_F(PortalCacheSlots, TheOtherPositionsOfTheLookUpRange) {
    // Stages and actions are the kinds with a seed key below, so they must be loaded before those
    // keys can be found.
    ULB->RefreshTypes(WideString("ULB_LifeCycleStage, ULB_LifeCycleAction").c_bstr(), 0);
    const struct {
        int Position;
        const char* Key;  // a seed record's GUID or name; nullptr: no seed record of the kind
        GUID Record;
    } ownLookUps[] = {
        {149, "5EED0100-0000-4000-8000-000000000020", IULB_LifeCycleStage::IID},
        {150, "design", IULB_LifeCycleStage::IID},
        {151, "5EED0300-0000-4000-8000-000000000140", IULB_LifeCycleAction::IID},
        {152, "release to production", IULB_LifeCycleAction::IID},
        {153, nullptr, IULB_PhaseChange::IID},
        {154, nullptr, IULB_ActionCheckItem::IID},
        {155, nullptr, IULB_PhaseChangeCheckItem::IID},
        {167, nullptr, IULB_CategoryParameter::IID},
        {169, nullptr, IULB_DItemParameter::IID},
        {172, nullptr, IULB_ParameterKind::IID},
        {179, nullptr, IULB_SourceItem::IID},
        {189, nullptr, IULB_SupplierItemDocument::IID},
        {197, nullptr, IULB_PurchaseOrder::IID},
        {198, nullptr, IULB_PurchaseOrderItem::IID},
    };
    for (const auto& row : ownLookUps) {
        SCOPED_TRACE(row.Position);
        ComPtr<IUnknown> found;
        // The unknown key is tried first for every row, as it needs no record of the kind. It must
        // leave the pointer empty, which is why the same pointer can serve the second look-up.
        ASSERT_EQ(Slot<TLookup>(Cache(), row.Position)(Cache(), WideString("no such key").c_bstr(), found.Put()), S_OK);
        EXPECT_FALSE(found);
        // For a kind without a seed record the test ends here: it shows that the position answers
        // like a look-up, not which kind it searches.
        if (!row.Key) continue;
        ASSERT_EQ(Slot<TLookup>(Cache(), row.Position)(Cache(), WideString(row.Key).c_bstr(), found.Put()), S_OK);
        ComPtr<IUnknown> typed;
        ASSERT_TRUE(found);
        EXPECT_EQ(found->QueryInterface(row.Record, typed.PutVoid()), S_OK);
    }
    // These entries are called with the object alone, so they must answer E_NOTIMPL without
    // reading any further argument.
    for (int position : {156, 168, 170, 174, 176, 178, 180, 184, 188, 190, 192, 194, 196, 200, 202, 204})
        EXPECT_EQ(Slot<HRESULT (*)(IUnknown*)>(Cache(), position)(Cache()), E_NOTIMPL) << position;
}

// The queries 205 to 224: their arguments before the completion, and their payloads in order.
TEST_F(PortalCacheSlots, QueriesAndTheWholeLibraryRefresh) {
    // The same workspace GUID fills the key argument of every query that takes one, whatever kind
    // of record the key means there.
    const WideString guid{std::string(SeedWorkspaceGUID)};
    struct TQuery {
        int Position;
        std::vector<GUID> Payloads;
    };
    // The payload order is part of the contract: the routine receives them as consecutive
    // arguments. Swapping two entries fails the type check below, not the call.
    const std::vector<TQuery> queries = {
        {205, {IResult_GetULB_DItemRevisions::IID, IResult_GetULB_DItems::IID, IResult_GetULB_DItemDocuments::IID,
                        IResult_GetULB_DocumentRevisions::IID, IResult_GetULB_InventoryItems::IID}},
        {206, {IResult_GetULB_DItemRevisions::IID, IResult_GetULB_DItems::IID, IResult_GetULB_DItemDocuments::IID,
                        IResult_GetULB_DocumentRevisions::IID}},
        {207, {IResult_GetULB_DItemRevisions::IID}},
        {208, {IResult_GetULB_DItemParameters::IID, IResult_GetULB_ParameterKinds::IID,
                        IResult_GetULB_DItemDocuments::IID, IResult_GetULB_DocumentRevisions::IID,
                        IResult_GetULB_Documents::IID}},
        {209, {IResult_GetULB_BomItems::IID, IResult_GetULB_DItemRevisions::IID}},
        {210, {IResult_GetULB_SourceRelationships::IID, IResult_GetULB_SupplierItems::IID,
                        IResult_GetULB_Suppliers::IID, IResult_GetULB_SupplierItemDocuments::IID,
                        IResult_GetULB_DocumentRevisions::IID, IResult_GetULB_Documents::IID}},
        {211, {IResult_GetULB_InventoryItems::IID, IResult_GetULB_Locations::IID}},
        {212, {IResult_GetULB_DItems::IID, IResult_GetULB_DItemRevisions::IID}},
        {213, {IResult_GetULB_Categories::IID, IResult_GetULB_DocumentFolders::IID}},
        {214, {IResult_GetULB_Documents::IID, IResult_GetULB_DocumentRevisions::IID}},
        {215, {IResult_GetULB_DocumentFolders::IID}},
        {216, {IResult_GetULB_DocumentRevisions::IID, IResult_GetULB_DocumentEditRecords::IID}},
        {217, {IResult_GetULB_DItemRevisions::IID, IResult_GetULB_DItemDocuments::IID, IResult_GetULB_DItems::IID,
                        IResult_GetULB_SupplierItems::IID, IResult_GetULB_SupplierItemDocuments::IID,
                        IResult_GetULB_Suppliers::IID}},
        {218, {IResult_GetULB_CategoryParameters::IID, IResult_GetULB_ParameterKinds::IID}},
        {219, {IResult_GetULB_DocumentEditRecords::IID}},
        {220, {IResult_GetULB_Categories::IID}},
        {221, {IResult_GetULB_Categories::IID, IResult_GetULB_DItemRevisions::IID}},
        {222, {IResult_GetULB_SupplierItems::IID}},
        {223, {IResult_GetULB_SupplierItemDocuments::IID, IResult_GetULB_DocumentRevisions::IID,
                        IResult_GetULB_Documents::IID}},
        {224, {IResult_ULB_Records::IID, IResult_ULB_DeleteRecords::IID}},
    };
    for (const TQuery& query : queries) {
        SCOPED_TRACE(query.Position);
        const size_t payloads = query.Payloads.size();
        // The routine must be built for the exact number of payloads, which is a compile-time
        // matter, hence one branch per count. The last branch takes every other count as six, so a
        // query with seven payloads would need a branch of its own.
        void* callback = payloads == 1   ? AnyCallback<IUnknown>()
                         : payloads == 2 ? AnyCallback<IUnknown, IUnknown>()
                         : payloads == 3 ? AnyCallback<IUnknown, IUnknown, IUnknown>()
                         : payloads == 4 ? AnyCallback<IUnknown, IUnknown, IUnknown, IUnknown>()
                         : payloads == 5 ? AnyCallback<IUnknown, IUnknown, IUnknown, IUnknown, IUnknown>()
                                         : AnyCallback<IUnknown, IUnknown, IUnknown, IUnknown, IUnknown, IUnknown>();
        TRecorder recorder;
        IUnknown* cache = Cache();
        // Starts as a failure, so a case that forgets to store its result cannot pass.
        HRESULT result = E_FAIL;
        // Only the queries with an unusual argument list have a case of their own. The cast must
        // match the entry in the type and order of its arguments, because nothing checks a raw
        // call; a query added to the table with other arguments falls to the default and would be
        // called wrongly.
        switch (query.Position) {
            case 206:  // the date after the call data
                result = Slot<HRESULT (*)(IUnknown*, BSTR, void*, void*, IInterfaceList*, double)>(cache, 206)(
                    cache, guid.c_bstr(), callback, &recorder, nullptr, 0.0);
                break;
            case 213:  // no argument of its own
                result = Slot<HRESULT (*)(IUnknown*, void*, void*, IInterfaceList*)>(cache, 213)(cache, callback, &recorder,
                                                                                                 nullptr);
                break;
            case 215:  // workspace and parent folder
                // The null is the parent folder; this query takes two keys, of which the workspace
                // alone is given.
                result = Slot<HRESULT (*)(IUnknown*, BSTR, BSTR, void*, void*, IInterfaceList*)>(cache, 215)(
                    cache, guid.c_bstr(), nullptr, callback, &recorder, nullptr);
                break;
            case 219:  // Lock, Value, revision, date, then the routine, owner and call data
                // The flag, the number and the date are passed as 0, 0 and 0.0 but keep their
                // distinct types, since a floating-point argument is passed differently from an
                // integer on common platforms.
                result = Slot<HRESULT (*)(IUnknown*, TPortalBoolean, int32_t, BSTR, double, void*, void*, IInterfaceList*)>(
                    cache, 219)(cache, 0, 0, guid.c_bstr(), 0.0, callback, &recorder, nullptr);
                break;
            case 224:  // workspace, routine, owner, call data, then the flag
                result = Slot<HRESULT (*)(IUnknown*, BSTR, void*, void*, IInterfaceList*, TPortalBoolean)>(cache, 224)(
                    cache, guid.c_bstr(), callback, &recorder, nullptr, 0);
                break;
            default:
                // The common form: one key, then routine, owner and call data.
                result = Slot<HRESULT (*)(IUnknown*, BSTR, void*, void*, IInterfaceList*)>(cache, query.Position)(
                    cache, guid.c_bstr(), callback, &recorder, nullptr);
        }
        ASSERT_EQ(result, S_OK);
        // None of these calls is given a Wait flag, so the answers are collected from the message
        // queue before counting.
        Pump();
        ASSERT_EQ(recorder.Count(), 2u);
        for (const TDelivery& delivery : recorder.Deliveries) {
            // Guards the index in the loop below, and stops the test before a payload that never
            // came is asked for its type.
            ASSERT_EQ(delivery.Payloads.size(), payloads);
            for (size_t i = 0; i < payloads; ++i) {
                ComPtr<IUnknown> payload;
                EXPECT_EQ(delivery.Payloads[i]->QueryInterface(query.Payloads[i], payload.PutVoid()), S_OK) << "payload " << i;
            }
        }
    }
}

TEST_F(PortalCacheSlots, PRTSixTwelveAndSeventeen) {
    // The fixture holds no cache of this kind, so it is fetched here; the raw pointer below is
    // good only while prt holds it.
    auto prt = FromExport<IManualCache_PRT, TGetCachePRTProc>("GetCache_PRT");
    IUnknown* cache = prt.Get();
    TPortalBoolean ready = 0;
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, TPortalBoolean*)>(cache, 6)(cache, &ready), S_OK);
    EXPECT_EQ(ready, 1);
    ComPtr<IUnknown> contact;
    // The key is the GUID of the user whom SetUp signed in, so a contact must be there without any
    // fetch before it.
    ASSERT_EQ(Slot<TLookup>(cache, 12)(cache, WideString(std::string(SeedUserGUID)).c_bstr(), contact.Put()), S_OK);
    ASSERT_TRUE(Answers<IPRT_Contact>(contact.Get()));
    TRecorder recorder;
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, void*, void*, IInterfaceList*)>(cache, 17)(cache, AnyCallback<IUnknown>(),
                                                                                     &recorder, nullptr),
              S_OK);
    // Position 17 takes no Wait flag, unlike the raw refresh of exchange rates at 14, so the
    // messages must be pumped here.
    Pump();
    ASSERT_EQ(recorder.Count(), 2u);
    // The payload was recorded as plain IUnknown, so Answers asks the object itself for its type.
    EXPECT_TRUE(Answers<IResult_GetPRT_Contacts>(recorder.Last().Payloads[0].Get()));
}

// Goes through two tables: entry 4 of the cache gives the class info, whose own entries 11 and 12
// give the number of rates and one rate by index.
TEST_F(PortalCacheSlots, FINFourAndFourteenWithTheClassInfosElevenAndTwelve) {
    IUnknown* cache = FIN.Get();
    ComPtr<IUnknown> info;
    ASSERT_EQ(Slot<TOut>(cache, 4)(cache, info.Put()), S_OK);
    ASSERT_TRUE(info);
    int32_t count = 0;
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, int32_t*)>(info.Get(), 11)(info.Get(), &count), S_OK);
    ASSERT_EQ(count, 5);
    ComPtr<IUnknown> rate;
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, int32_t, IUnknown**)>(info.Get(), 12)(info.Get(), 1, rate.Put()), S_OK);
    ASSERT_TRUE(Answers<IFIN_ExchangeRate>(rate.Get()));
    // Index 1 is the second of the five seed rates. Checking its code shows that the index counts
    // from 0 and that the order is kept: CHF comes before EUR.
    EXPECT_EQ(Text(rate.As<IFIN_ExchangeRate>().Get(), &IFIN_ExchangeRate::GetCurrencyCode), "EUR");
    TRecorder recorder;
    // The option is the last argument and only one byte wide; 3 is the value the refresh test of
    // the FIN cache uses too.
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, TPortalBoolean, void*, void*, IInterfaceList*, uint8_t)>(cache, 14)(
                  cache, 1, AnyCallback<IUnknown>(), &recorder, nullptr, 3),
              S_OK);
    EXPECT_EQ(recorder.Count(), 2u) << "Wait: answered inside the call";
}

TEST_F(PortalCacheSlots, PortalNineteenTwentySevenAndThirtyThree) {
    IUnknown* portal = Portal.Get();
    int32_t signedIn = 0;
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, int32_t*)>(portal, 19)(portal, &signedIn), S_OK);
    EXPECT_NE(signedIn, 0);
    // The entry hands over a string that the caller must free, which Utf8 does while converting
    // it.
    BSTR contact = nullptr;
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, BSTR*)>(portal, 27)(portal, &contact), S_OK);
    EXPECT_EQ(Utf8(contact), SeedUserGUID);
    TRecorder recorder;
    // The condition is text in the form ID = '...', with the GUID in single quotes, and should
    // select the signed-in user alone.
    const WideString condition{std::string("ID = '") + SeedUserGUID + "'"};
    ASSERT_EQ(Slot<HRESULT (*)(IUnknown*, TPortalBoolean, BSTR, void*, void*, IInterfaceList*)>(portal, 33)(
                  portal, 1, condition.c_bstr(), AnyCallback<IUnknown>(), &recorder, nullptr),
              S_OK);
    ASSERT_EQ(recorder.Count(), 2u);
    // RecordGUIDs needs the typed interface. The recorder could not list the GUIDs itself, because
    // it saw the payload as plain IUnknown.
    ComPtr<IResult_GetPRT_Contacts> contacts = recorder.Last().Payloads[0].As<IResult_GetPRT_Contacts>();
    ASSERT_TRUE(contacts);
    EXPECT_EQ(RecordGUIDs(contacts.Get()), std::vector<std::string>{SeedUserGUID});
}

}  // namespace
}  // namespace velmora::test
