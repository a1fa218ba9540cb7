/*
 * Pins the binary layout of the ILifeCycleManager interface and then drives some of its operations
 * against a seeded cache. The layout tests compare the table slot of each listed method with an
 * order written out by hand, because callers built separately reach a virtual method by its slot
 * and not by its name. The service tests take the interface from GetLifeCycleManager, add records
 * to the cache and read them back at once, or send queries whose answers reach a recording caller
 * only after messages have been pumped. The last test needs no manager: it builds snapshots by
 * hand and asks WorkingRevisionInFixedWorkspace about them.
 */
#include "src/model/LifeCycleManager.h"

#include "tests/support/LifeCycleTesting.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace {

// The table slot a pointer to a virtual member names: under the Itanium ABI the pointer holds
// one plus the slot's byte offset in the table. SIZE_MAX for a member that is not virtual.
template <class F>
size_t SlotOf(F Method) {
    // The two words of an Itanium pointer to member function: the function address or coded slot,
    // then the adjustment applied to the object pointer.
    struct {
        uintptr_t Pointer;
        ptrdiff_t Adjustment;
    } representation;
    // Stops the build where member pointers have another size, since the copy below would then
    // read beyond the pointer or leave part of it out.
    static_assert(sizeof(Method) == sizeof(representation));
    // The bytes are copied because the language allows no cast from a member pointer to an
    // integer.
    std::memcpy(&representation, &Method, sizeof representation);
    // With 8-byte pointers, slot 3 is stored as 1 + 3 * 8 = 25: the remainder of 25 by 8 is 1, and
    // (25 - 1) / 8 gives back 3. The address of an aligned ordinary function leaves another
    // remainder and ends here.
    if (representation.Pointer % sizeof(void*) != 1) return SIZE_MAX;  // not a virtual member
    return (representation.Pointer - 1) / sizeof(void*);
}

// One row of the expected order. Number is the one-based position, Name only labels failures, and
// Slot is where the compiler really put the method, so Number and Slot come from independent
// sources and can be checked against each other.
struct TOperation {
    int Number;
    const char* Name;
    size_t Slot;
};

using L = ILifeCycleManager;

// The operation order other host modules were built against, written out by hand.
const TOperation Operations[] = {
    {1, "GetDItemRevisionBriefDataForCategory", SlotOf(&L::GetDItemRevisionBriefDataForCategory)},
    {2, "GetDItemRevisionsAndDocumentRevisionsForWorkspace", SlotOf(&L::GetDItemRevisionsAndDocumentRevisionsForWorkspace)},
    {3, "GetDItemRevisionsForDItem", SlotOf(&L::GetDItemRevisionsForDItem)},
    {4, "GetParametersAndDocumentRevisionsForDItemRevision", SlotOf(&L::GetParametersAndDocumentRevisionsForDItemRevision)},
    {5, "GetBomParentsAndChildrenForDItemRevision", SlotOf(&L::GetBomParentsAndChildrenForDItemRevision)},
    {6, "GetSourcingForDItemRevision", SlotOf(&L::GetSourcingForDItemRevision)},
    {7, "GetInventoryForDItemRevision", SlotOf(&L::GetInventoryForDItemRevision)},
    {8, "GetDItemRevisionsForDItemRevision", SlotOf(&L::GetDItemRevisionsForDItemRevision)},
    {9, "GetAllCategoriesAndDocumentFolders", SlotOf(&L::GetAllCategoriesAndDocumentFolders)},
    {10, "GetDocumentRevisionDataForDocumentFolder", SlotOf(&L::GetDocumentRevisionDataForDocumentFolder)},
    {11, "GetDocumentFoldersForWorkspaceOrParentFolder", SlotOf(&L::GetDocumentFoldersForWorkspaceOrParentFolder)},
    {12, "GetDocumentRevisionsForDocument", SlotOf(&L::GetDocumentRevisionsForDocument)},
    {13, "GetDocumentRevisionUsage", SlotOf(&L::GetDocumentRevisionUsage)},
    {14, "GetCategoryParametersForCategory", SlotOf(&L::GetCategoryParametersForCategory)},
    {15, "LockDocumentRevisions", SlotOf(&L::LockDocumentRevisions)},
    {16, "GetCategoriesForWorkspace", SlotOf(&L::GetCategoriesForWorkspace)},
    {17, "GetSubcategoriesAndDItemRevisionsForCategory", SlotOf(&L::GetSubcategoriesAndDItemRevisionsForCategory)},
    {18, "GetSupplierItemsForSupplier", SlotOf(&L::GetSupplierItemsForSupplier)},
    {19, "GetDocumentRevisionsForSupplierItem", SlotOf(&L::GetDocumentRevisionsForSupplierItem)},
    {20, "FindModelFile", SlotOf(&L::FindModelFile)},
    {21, "GetItemCategoryPath", SlotOf(&L::GetItemCategoryPath)},
    {22, "GetItemCategoryPath2", SlotOf(&L::GetItemCategoryPath2)},
    {23, "GetItemWorkspaceName", SlotOf(&L::GetItemWorkspaceName)},
    {24, "FindSymbolFile", SlotOf(&L::FindSymbolFile)},
    {25, "FindDeviceSheetFile", SlotOf(&L::FindDeviceSheetFile)},
    {26, "GetItemPlacementParameters", SlotOf(&L::GetItemPlacementParameters)},
    {27, "GetItemSupplierParameters", SlotOf(&L::GetItemSupplierParameters)},
    {28, "GetDeviceSheetFile", SlotOf(&L::GetDeviceSheetFile)},
    {29, "GetItemRevisionList", SlotOf(&L::GetItemRevisionList)},
    {30, "BrowseForItemRevision", SlotOf(&L::BrowseForItemRevision)},
    {31, "BrowseForRevisionOfItem", SlotOf(&L::BrowseForRevisionOfItem)},
    {32, "BrowseForCategory", SlotOf(&L::BrowseForCategory)},
    {33, "FindDocumentRevisionByFileName", SlotOf(&L::FindDocumentRevisionByFileName)},
    {34, "FindDocumentByID", SlotOf(&L::FindDocumentByID)},
    {35, "FindDItemRevisionByFullID", SlotOf(&L::FindDItemRevisionByFullID)},
    {36, "FindCategoryByName", SlotOf(&L::FindCategoryByName)},
    {37, "FindDocumentFolderByName", SlotOf(&L::FindDocumentFolderByName)},
    {38, "FindSubfolderByName", SlotOf(&L::FindSubfolderByName)},
    {39, "FindDocumentRevisionInFolder", SlotOf(&L::FindDocumentRevisionInFolder)},
    {40, "FindItemByFileComment", SlotOf(&L::FindItemByFileComment)},
    {41, "GetRevisionBomChildren", SlotOf(&L::GetRevisionBomChildren)},
    {42, "GetRevisionDocumentLinkList", SlotOf(&L::GetRevisionDocumentLinkList)},
    {43, "GetCategoryRevisionList", SlotOf(&L::GetCategoryRevisionList)},
    {44, "GetDependents", SlotOf(&L::GetDependents)},
    {45, "GetActivatedWorkspaceNames", SlotOf(&L::GetActivatedWorkspaceNames)},
    {46, "GetNextItemId", SlotOf(&L::GetNextItemId)},
    {47, "NewTemporaryID", SlotOf(&L::NewTemporaryID)},
    {48, "RunTransactionDialog", SlotOf(&L::RunTransactionDialog)},
    {49, "IsFileCachePath", SlotOf(&L::IsFileCachePath)},
    {50, "IsCacheReady", SlotOf(&L::IsCacheReady)},
    {51, "NewCategory", SlotOf(&L::NewCategory)},
    {52, "NewDItem", SlotOf(&L::NewDItem)},
    {53, "NewDItemRevision", SlotOf(&L::NewDItemRevision)},
    {54, "NewDocument", SlotOf(&L::NewDocument)},
    {55, "NewDocumentFolder", SlotOf(&L::NewDocumentFolder)},
    {56, "NewDocumentRevision", SlotOf(&L::NewDocumentRevision)},
    {57, "NewDItemDocument", SlotOf(&L::NewDItemDocument)},
    {58, "NewBomItem", SlotOf(&L::NewBomItem)},
    {59, "NewSourceItem", SlotOf(&L::NewSourceItem)},
    {60, "GetCategory", SlotOf(&L::GetCategory)},
    {61, "GetCategoryByName", SlotOf(&L::GetCategoryByName)},
    {62, "GetDItem", SlotOf(&L::GetDItem)},
    {63, "GetDItemRevision", SlotOf(&L::GetDItemRevision)},
    {64, "GetDItemRevisionByFullItemId", SlotOf(&L::GetDItemRevisionByFullItemId)},
    {65, "GetDocument", SlotOf(&L::GetDocument)},
    {66, "GetDocumentByDocumentId", SlotOf(&L::GetDocumentByDocumentId)},
    {67, "GetDocumentRevision", SlotOf(&L::GetDocumentRevision)},
    {68, "GetLifeCyclePhaseByName", SlotOf(&L::GetLifeCyclePhaseByName)},
    {69, "GetWorkspace", SlotOf(&L::GetWorkspace)},
    {70, "GetWorkspaceByName", SlotOf(&L::GetWorkspaceByName)},
    {71, "FindSheetWorkingRevision", SlotOf(&L::FindSheetWorkingRevision)},
    {72, "GetWorkingRevisionOfItem", SlotOf(&L::GetWorkingRevisionOfItem)},
};

// IUnknown takes slots 0 to 2, so operation n has to sit in slot n + 2: operation 1 in slot 3,
// operation 72 in slot 74. A virtual method inserted, removed or moved in the interface shifts
// those behind it and fails here, before a separately built caller ends up in the wrong method.
TEST(LifeCycleManagerInterface, EveryOperationSitsInItsSlotAfterTheThreeOfIUnknown) {
    // The first and the last method of IUnknown fix the offset of 2 that the loop relies on.
    EXPECT_EQ(0u, SlotOf(&IUnknown::QueryInterface));
    EXPECT_EQ(2u, SlotOf(&IUnknown::Release));
    // The literal count notices a dropped row; without it the loop would just run shorter and
    // still pass.
    ASSERT_EQ(72u, std::size(Operations));
    std::set<size_t> slots;
    for (size_t i = 0; i < std::size(Operations); ++i) {
        const TOperation& op = Operations[i];
        // Checks the list itself, so that a row out of order or a number used twice is reported
        // under its name.
        EXPECT_EQ(int(i) + 1, op.Number) << op.Name;
        // A method that is no longer virtual fails here too, because its slot is then SIZE_MAX.
        EXPECT_EQ(size_t(op.Number) + 2, op.Slot) << op.Name;
        slots.insert(op.Slot);
    }
    // A set drops duplicates, so 72 entries mean that no two rows share a slot.
    EXPECT_EQ(72u, slots.size());
}

// A module asks for an interface by the identifier it was compiled with. If either value changed,
// such a request would no longer match, although everything built together here would go on
// working.
TEST(LifeCycleManagerInterface, IdentifierIsTheOneOtherModulesAskFor) {
    EXPECT_EQ(velmora::com::MakeGuid("{1DFB95A3-BF51-4406-8DF1-E54D20006035}"), IID_ILifeCycleManager);
    EXPECT_EQ(velmora::com::MakeGuid("{9A69A111-7EAA-4CDA-8737-CDF48AF06E64}"), IID_ILifeCycleManagerNotification);
}

}  // namespace

// ---- the operations through the interface, against the portal cache

namespace {

using namespace velmora;
using velmora::test::SeedWorkspaceGUID;
using velmora::test::Text;

// Adds the service interface to the cache fixture. The base class is set up first and torn down
// last, so Service is taken when the cache is ready and released before the base class takes its
// own things down.
class LifeCycleServiceTest : public test::TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        GetLifeCycleManager(Service.Put());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use Service
        // without checking it again.
        ASSERT_TRUE(Service);
    }
    void TearDown() override {
        Service = nullptr;
        TLifeCycleCacheTest::TearDown();
    }
    // Adds an item and one revision of it to the cache and returns the GUID of the revision. The
    // item has to go in first, because the revision stores the GUID that adding the item yields.
    std::string AddRevision(const std::string& Workspace, const std::string& FullId, const std::string& RevisionId) {
        ComPtr<IULB_DItem> item;
        Service->NewDItem(item.Put());  // operation 52
        // The item id is the full id up to its last hyphen: "RES-0001-W" gives "RES-0001". An id
        // without a hyphen is kept whole, since rfind then returns npos.
        item->SetDItemId(WideString(FullId.substr(0, FullId.rfind('-'))).c_bstr());
        item->SetOwnerWorkspaceGUID(WideString(Workspace).c_bstr());
        std::string itemGUID = Add(&IManualCache_ULB::AddDItems, item.Get());
        ComPtr<IULB_DItemRevision> revision;
        Service->NewDItemRevision(revision.Put());  // operation 53
        revision->SetDItemGUID(WideString(itemGUID).c_bstr());
        revision->SetFullItemId(WideString(FullId).c_bstr());
        revision->SetRevisionId(WideString(RevisionId).c_bstr());
        revision->SetOwnerWorkspaceGUID(WideString(Workspace).c_bstr());
        return Add(&IManualCache_ULB::AddDItemRevisions, revision.Get());
    }

    ComPtr<ILifeCycleManager> Service;
};

// These calls answer directly from the cache, so every result is checked right after its call,
// with no pumping in between.
TEST_F(LifeCycleServiceTest, LookUpsAndReadersAnswerFromTheSnapshot) {
    std::string revision = AddRevision(SeedWorkspaceGUID, "RES-0001-W", "Working");
    ComPtr<IULB_DItemRevision> found;
    // The record was added as "RES-0001-W"; searching in lower case shows that full ids are
    // matched without regard to case.
    EXPECT_EQ(S_OK, Service->FindDItemRevisionByFullID(WideString("res-0001-w").c_bstr(),
                                                       WideString(std::string(SeedWorkspaceGUID)).c_bstr(),
                                                       found.Put()));
    ASSERT_TRUE(found);
    EXPECT_EQ(revision, test::GUIDOf(found.Get()));
    ComPtr<IULB_DItemRevision> read;
    Service->GetDItemRevision(WideString(revision).c_bstr(), read.Put());  // operation 63
    // Compares addresses, not contents: both look-ups must hand out the same object.
    EXPECT_EQ(found.Get(), read.Get());
    Service->GetDItemRevisionByFullItemId(WideString("RES-0001-W").c_bstr(), read.Put());
    EXPECT_TRUE(read);
    // An empty GUID finds nothing. The pointer held a record before this call, so the check also
    // shows that no stale result is left in it.
    Service->GetDItemRevision(WideString("").c_bstr(), read.Put());
    EXPECT_FALSE(read);
    ComPtr<IInterfaceList> children;
    EXPECT_EQ(S_OK, Service->GetRevisionBomChildren(WideString(revision).c_bstr(), children.Put()));
    // A revision without children yields success and an empty list rather than a null one.
    ASSERT_TRUE(children);
    EXPECT_EQ(0, children->GetCount());
    // Starts at 1, so the 0 expected below must have been written by the call.
    uint8_t dependents = 1;
    EXPECT_EQ(S_OK, Service->GetDependents(found.Get(), nullptr, &dependents));
    EXPECT_EQ(0, dependents);
    EXPECT_TRUE(Service->IsCacheReady());
}

// S_OK means only that the query went out. The answer comes later as two entries at the caller,
// first the general "Cache results" and then the one typed for this query. After Disconnect the
// same call returns S_FALSE and nothing more arrives.
TEST_F(LifeCycleServiceTest, TheViewQueriesGoOutForRegisteredCallersOnly) {
    std::string revision = AddRevision(SeedWorkspaceGUID, "RES-0001-W", "Working");
    ComPtr<IULB_DItemRevision> record;
    Service->GetDItemRevision(WideString(revision).c_bstr(), record.Put());
    WideString item(Text(record.Get(), &IULB_DItemRevision::GetDItemGUID));
    EXPECT_EQ(S_OK, Service->GetDItemRevisionsForDItem(item.c_bstr(), Caller.Get(), nullptr));  // operation 3
    Settle(2);
    // Fatal on a wrong count, because entries 0 and 1 are read next.
    ASSERT_EQ(2u, Caller->Count());
    EXPECT_EQ("Cache results", Caller->NameOf(0));
    EXPECT_TRUE(Caller->As<IPortalNotification_GetULB_DItemRevisionsForDItem>(1));

    Caller->Disconnect();
    EXPECT_EQ(S_FALSE, Service->GetDItemRevisionsForDItem(item.c_bstr(), Caller.Get(), nullptr));
    // A wrongly sent answer gets time to arrive first; the unchanged count would prove little if
    // it were read at once.
    Settle(3);
    EXPECT_EQ(2u, Caller->Count());
}

// A caller written in another host module: registered by name, it keeps no manager of its own.
class TManagerlessCaller : public test::TRecordingCaller {
public:
    using TRecordingCaller::TRecordingCaller;
    // Reports success together with a null manager, so code that asks a caller for its manager
    // cannot take S_OK as proof of a usable pointer.
    HRESULT GetManager(IPortalCallManager** Manager) override {
        return SafeCallBoundary([&] { *Manager = nullptr; }, Manager);
    }
    // Accepts the manager but does not keep it, so GetManager goes on answering null.
    HRESULT SetManager(IPortalCallManager*) override { return S_OK; }
};

// The answer cannot be routed through the manager the caller reports, since it reports none; the
// name it was registered under has to be enough.
TEST_F(LifeCycleServiceTest, ACallerKnownOnlyByItsNameHearsTheQueriesItSends) {
    std::string revision = AddRevision(SeedWorkspaceGUID, "RES-0001-W", "Working");
    ComPtr<IULB_DItemRevision> record;
    Service->GetDItemRevision(WideString(revision).c_bstr(), record.Put());
    WideString item(Text(record.Get(), &IULB_DItemRevision::GetDItemGUID));
    auto foreign = MakeInterfaced<TManagerlessCaller>(Manager, "TForeignView");
    ASSERT_TRUE(Manager->IsRegistered(foreign.Get()));
    // Confirms the premise of the test before any query is sent: the call succeeds, yet there is
    // no manager.
    ComPtr<IPortalCallManager> itsManager;
    ASSERT_EQ(S_OK, foreign->GetManager(itsManager.Put()));
    ASSERT_FALSE(itsManager);

    EXPECT_EQ(S_OK, Service->GetDItemRevisionsForDItem(item.c_bstr(), foreign.Get(), nullptr));  // operation 3
    // Pumps at most ten times and stops once both entries are in, so a lost answer fails the next
    // check instead of hanging the test.
    for (int i = 0; i < 10 && foreign->Count() < 2; ++i) Pump();
    ASSERT_EQ(2u, foreign->Count());
    EXPECT_EQ("Cache results", foreign->NameOf(0));
    EXPECT_TRUE(foreign->As<IPortalNotification_GetULB_DItemRevisionsForDItem>(1));
    // The registered caller of another name hears nothing of it.
    EXPECT_EQ(0u, Caller->Count());

    // Sent, then the manager is freed before the completions arrive: they reach nobody.
    EXPECT_EQ(S_OK, Service->GetDItemRevisionsForDItem(item.c_bstr(), foreign.Get(), nullptr));
    // Released before the manager is freed, because a reference held here would keep the object
    // alive beyond FreeLifeCycleManager.
    Service = nullptr;
    Caller->Disconnect();
    FreeLifeCycleManager();
    Manager = nullptr;
    // All ten rounds run, with no early exit, because the test waits for something that must not
    // come. The count stays at the 2 entries of the first query.
    for (int i = 0; i < 10; ++i) Pump();
    EXPECT_EQ(2u, foreign->Count());
    foreign->Received.clear();
}

// A match needs three things at once: the full id in any case, a revision id of Working in any
// case, and the fixed workspace as owner. R1 has all three; R2 fails because its revision id is A,
// and R3 because it belongs to W2.
TEST(WorkingRevisionInFixedWorkspace, OnlyTheWorkingRevisionOfThatWorkspaceCounts) {
    test::TUlbSnapshotBuilder snapshot;
    const char* fixed = FixedWorkspaceGUID;
    snapshot.Workspace(fixed, "Device Sheets");
    snapshot.Workspace("W2", "Elsewhere");
    snapshot.DItem("I1", "SHEET-0001", fixed);
    snapshot.Revision("R1", "I1", "SHEET-0001-W", "working", "", fixed);
    snapshot.Revision("R2", "I1", "SHEET-0001-A", "A", "", fixed);
    snapshot.Revision("R3", "I3", "SHEET-0003-W", "Working", "", "W2");
    TLifeCycleIndex index(snapshot.Snapshot());
    struct {
        const char* ItemId;
        bool Found;
        const char* FullItemId;
    } const cases[] = {
        {"SHEET-0001-W", true, "SHEET-0001-W"}, {"sheet-0001-w", true, "SHEET-0001-W"},
        {"SHEET-0001-A", false, ""},            {"SHEET-0003-W", false, ""},
        {"SHEET-0001", false, ""},              {"", false, ""},
    };
    for (const auto& c : cases) {
        // Both outputs start with old text, so a miss has to clear them: "SHEET-0001-A" must leave
        // two empty strings, not "old".
        std::string full = "old", name = "old";
        EXPECT_EQ(c.Found, WorkingRevisionInFixedWorkspace(&index, c.ItemId, full, name)) << c.ItemId;
        // The id comes back as the record spells it: asking for "sheet-0001-w" yields
        // "SHEET-0001-W".
        EXPECT_EQ(c.FullItemId, full) << c.ItemId;
        EXPECT_EQ(c.Found ? "Device Sheets" : "", name) << c.ItemId;
    }
    std::string full, name;
    // A null index counts as nothing found and must not be dereferenced.
    EXPECT_FALSE(WorkingRevisionInFixedWorkspace(nullptr, "SHEET-0001-W", full, name));

    // Without the workspace record nothing is found.
    test::TUlbSnapshotBuilder bare;
    // This revision would match in every respect; only the record of its workspace, which supplied
    // the name above, is absent.
    bare.Revision("R1", "I1", "SHEET-0001-W", "Working", "", fixed);
    TLifeCycleIndex bareIndex(bare.Snapshot());
    EXPECT_FALSE(WorkingRevisionInFixedWorkspace(&bareIndex, "SHEET-0001-W", full, name));
}

}  // namespace
