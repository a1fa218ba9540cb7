// The snapshot the ULB cache hands out: one live object, its version, look-ups by GUID and name.
#include "tests/portalcache/PortalCacheTesting.h"

namespace velmora::test {
namespace {

// One change as GetSnapshotChange tells it: what, which list, where, and the record's GUID
// (empty when it names none).
struct TToldChange {
    // One of the ULBSnapshot constants: a record added, changed or deleted, or a whole list read
    // anew.
    int32_t Change;
    // Zero-based index of the list in the snapshot; the categories are list 1.
    int32_t List;
    // Zero-based place in the list at the time of that change, not now; -1 when the whole list was
    // read anew.
    int32_t Position;
    std::string GUID;
    // Compares all four members, so whole vectors of changes can be checked in one EXPECT_EQ.
    bool operator==(const TToldChange&) const = default;
};

// Turns the snapshot's change log into plain values that compare with ==, and shortens look-ups by
// name and deletes. The tests note a version, make changes and then ask what was told since that
// version.
class PortalSnapshot : public TPortalCacheTest {
public:
    // Every change told since the version, in order.
    std::vector<TToldChange> ToldChangesSince(int64_t start) {
        // Stays -1 when the call gives no count, and the loop below is then skipped.
        int64_t count = -1;
        EXPECT_EQ(ULB->GetSnapshotChangeCount(start, &count), S_OK);
        std::vector<TToldChange> told;
        for (int64_t i = 0; i < count; ++i) {
            TToldChange change{};
            ComPtr<IPRT_Object> record;
            // A change is addressed by the starting version and its offset from it, so start stays
            // fixed while i runs.
            EXPECT_EQ(ULB->GetSnapshotChange(start, i, &change.Change, &change.List, &change.Position, record.Put()),
                      S_OK);
            // A list read anew comes without a record, and the GUID then stays empty.
            if (record) change.GUID = GUIDOf(record.Get());
            told.push_back(change);
        }
        return told;
    }
    // Gives null when no category has the name; the call itself is expected to return S_OK either
    // way.
    ComPtr<IULB_Category> ByName(const std::string& name) {
        ComPtr<IULB_Category> category;
        EXPECT_EQ(ULB->GetCategoryByName(WideString(name).c_bstr(), category.Put()), S_OK);
        return category;
    }
    void Delete(const std::string& guid) {
        // The text is passed on as it is, so GUIDs joined with commas delete several records in
        // one request.
        ASSERT_EQ(ULB->DeleteCategories(1, WideString(guid).c_bstr(), nullptr, nullptr, nullptr), S_OK);
    }
};

TEST_F(PortalSnapshot, IsOneLiveObject) {
    ComPtr<IULB_ClassInfo> before = Snapshot();
    AddCategories({NewCategory("A").Get()});
    ComPtr<IULB_ClassInfo> after = Snapshot();
    EXPECT_EQ(before.Get(), after.Get());
    int32_t count = 0;
    // Asked through the pointer taken before the add: a snapshot that was a copy would still
    // answer 0 here.
    ASSERT_EQ(before->GetCategoriesCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    // The one workspace is the seeded one.
    ASSERT_EQ(before->GetWorkspacesCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(PortalSnapshot, KeepsInsertionOrderThroughDeletes) {
    auto guids = AddCategories({NewCategory("A").Get(), NewCategory("B").Get(), NewCategory("C").Get()});
    Delete(guids[1]);
    // D has to go to the end and not into the place B left free.
    AddCategories({NewCategory("D").Get()});
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"A", "C", "D"}));
}

TEST_F(PortalSnapshot, ItsVersionMovesWithEveryChangeAndOnlyThen) {
    const int64_t start = Version();
    auto guids = AddCategories({NewCategory("A").Get()});
    const int64_t added = Version();
    EXPECT_GT(added, start);
    Category(guids[0]);
    ByName("A");
    Snapshot();
    TRecorder recorder;
    // The results are delivered later, so Pump has to run before the version is compared, and the
    // recorder has to live until then.
    ASSERT_EQ(ULB->GetAllWorkspaces(nullptr, TRecorder::Callback<IResult_GetULB_Workspaces>(), &recorder), S_OK);
    Pump();
    EXPECT_EQ(Version(), added) << "reads and fetches that bring nothing new leave it";
    auto copy = NewCategory("A2");
    // An update finds its record by GUID: a new object that carries the stored record's GUID
    // brings the new values.
    copy->SetGUID(WideString(guids[0]).c_bstr());
    ASSERT_EQ(ULB->UpdateCategories(1, ListOf({copy.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
    const int64_t updated = Version();
    EXPECT_GT(updated, added);
    Delete(guids[0]);
    EXPECT_GT(Version(), updated);
}

// Records deleted in one request go one after another: each change tells where its record stood
// once those before it in the request were gone, and the list keeps the others in their order.
TEST_F(PortalSnapshot, ADeleteOfManyTellsEachRecordWhereItStoodInTurn) {
    const int32_t categories = 1;
    auto guids = AddCategories({NewCategory("A").Get(), NewCategory("B").Get(), NewCategory("C").Get(),
                                NewCategory("D").Get(), NewCategory("E").Get(), NewCategory("F").Get()});
    ASSERT_EQ(guids.size(), 6u);
    const int64_t start = Version();
    // The records A to F stand at 0 to 5. E goes first from 4, then B from 1, which leaves A, C,
    // D, F. The second mention of E finds nothing and tells no change. F now stands at 3 and not
    // 5, and A goes last from 0.
    Delete(guids[4] + "," + guids[1] + "," + guids[4] + "," + guids[5] + "," + guids[0]);
    EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(ToldChangesSince(start), (std::vector<TToldChange>{{ULBSnapshotRecordDeleted, categories, 4, guids[4]},
                                              {ULBSnapshotRecordDeleted, categories, 1, guids[1]},
                                              {ULBSnapshotRecordDeleted, categories, 3, guids[5]},
                                              {ULBSnapshotRecordDeleted, categories, 0, guids[0]}}));
}

TEST_F(PortalSnapshot, TellsEachChangeAfterAVersion) {
    const int32_t categories = 1;  // the second list of the container
    const int64_t start = Version();
    auto guids = AddCategories({NewCategory("A").Get(), NewCategory("B").Get()});
    auto copy = NewCategory("A2");
    copy->SetGUID(WideString(guids[0]).c_bstr());
    ASSERT_EQ(ULB->UpdateCategories(1, ListOf({copy.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
    Delete(guids[0]);

    int64_t count = -1;
    ASSERT_EQ(ULB->GetSnapshotChangeCount(start, &count), S_OK);
    // The version moves by exactly one for each change told: two adds, one update and one delete
    // make 4.
    ASSERT_EQ(count, Version() - start);
    // The update keeps A's place, so it is told at 0 like the add. The delete is also told at 0,
    // because A was still in front of B.
    EXPECT_EQ(ToldChangesSince(start), (std::vector<TToldChange>{{ULBSnapshotRecordAdded, categories, 0, guids[0]},
                                              {ULBSnapshotRecordAdded, categories, 1, guids[1]},
                                              {ULBSnapshotRecordChanged, categories, 0, guids[0]},
                                              {ULBSnapshotRecordDeleted, categories, 0, guids[0]}}));
    // The changed record is the snapshot's own object.
    ComPtr<IPRT_Object> record;
    int32_t change = 0, list = 0, position = 0;
    // Offset 1 is the add of B. It was told at position 1, but with A deleted B is now item 0, so
    // both calls have to give the same object.
    ASSERT_EQ(ULB->GetSnapshotChange(start, 1, &change, &list, &position, record.Put()), S_OK);
    ComPtr<IULB_Category> item;
    ASSERT_EQ(Snapshot()->GetCategoriesItem(0, item.Put()), S_OK);
    // The cast to the common base makes both pointers refer to the same interface before their
    // addresses are compared.
    EXPECT_EQ(static_cast<IPRT_Object*>(item.Get()), record.Get());

    ASSERT_EQ(ULB->GetSnapshotChangeCount(Version(), &count), S_OK);
    EXPECT_EQ(count, 0);
    // Four changes have the offsets 0 to 3, so 4 is the first one out of range.
    EXPECT_EQ(ULB->GetSnapshotChange(start, 4, &change, &list, &position, record.Put()), E_INVALIDARG);
    EXPECT_EQ(ULB->GetSnapshotChangeCount(Version() + 1, &count), S_FALSE) << "a version still to come";
    // The count was 0 after the call above, so this -1 was written by the call that returned
    // S_FALSE.
    EXPECT_EQ(count, -1);

    // Reading the kind anew is one change that names the list and no record.
    const int64_t before = Version();
    // The flag 1 asks for all records of the kind again, which is told as one change of the list
    // even though no record differs.
    ASSERT_EQ(ULB->RefreshTypes(WideString("ULB_Category").c_bstr(), 1), S_OK);
    Pump();
    ASSERT_EQ(ULB->GetSnapshotChangeCount(before, &count), S_OK);
    // Only the first change is checked below, so more of them would not fail the test.
    ASSERT_GE(count, 1);
    ASSERT_EQ(ULB->GetSnapshotChange(before, 0, &change, &list, &position, record.Put()), S_OK);
    EXPECT_EQ(change, ULBSnapshotListReread);
    EXPECT_EQ(list, categories);
    EXPECT_FALSE(record);
}

TEST_F(PortalSnapshot, ClosingAndOpeningTheStoreAreToldAsListsReadAnew) {
    AddCategories({NewCategory("A").Get()});
    // Taken before the store is closed: versions go on across closing and opening, so a reader can
    // still ask from here.
    const int64_t before = Version();
    ASSERT_EQ(Control->CloseStore(), S_OK);
    OpenStore(StorePath, 0);
    int64_t count = 0;
    ASSERT_EQ(ULB->GetSnapshotChangeCount(before, &count), S_OK);
    // Without this check a log that told nothing would pass, as the loop would not run.
    ASSERT_GT(count, 0);
    for (int64_t i = 0; i < count; ++i) {
        // The position starts at 0, so the -1 expected below has to come from the call.
        int32_t change = -1, list = -1, position = 0;
        ComPtr<IPRT_Object> record;
        ASSERT_EQ(ULB->GetSnapshotChange(before, i, &change, &list, &position, record.Put()), S_OK);
        EXPECT_EQ(change, ULBSnapshotListReread) << i;
        EXPECT_EQ(position, -1) << i;
    }
}

// A closed store's records are let go: the log tells their changes as lists read anew, to a
// reader however far behind, and holds none of them.
TEST_F(PortalSnapshot, ClosingTheStoreLetsGoOfItsRecords) {
    // Taken before the adds, so the reader is behind by the adds, the delete and the closing.
    const int64_t start = Version();
    auto guids = AddCategories({NewCategory("A").Get(), NewCategory("B").Get()});
    // One record is deleted before the store closes and the other is still in the list. The change
    // log could hold on to the first and the snapshot to the second, so both are watched.
    ComPtr<IULB_Category> deleted = Category(guids[0]), kept = Category(guids[1]);
    ASSERT_TRUE(deleted && kept);
    Delete(guids[0]);
    ASSERT_EQ(Control->CloseStore(), S_OK);

    for (IULB_Category* record : {deleted.Get(), kept.Get()}) {
        record->AddRef();
        // Release returns the count that is left. After the extra AddRef, 1 means that the ComPtr
        // above is the only owner.
        EXPECT_EQ(record->Release(), 1u) << "only the test holds " << GUIDOf(record);
    }
    const std::vector<TToldChange> told = ToldChangesSince(start);
    // Each step of the version is still told after the closing, although the adds and the delete
    // no longer name their records.
    EXPECT_EQ(int64_t(told.size()), Version() - start);
    for (const TToldChange& change : told) {
        EXPECT_EQ(change.Change, ULBSnapshotListReread);
        EXPECT_EQ(change.Position, -1);
        EXPECT_EQ(change.GUID, "");
    }
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const TToldChange& c) { return c.List == 1; }))
        << "the categories are read anew";
}

TEST_F(PortalSnapshot, LookUpByGUIDFindsTheSnapshotsOwnRecord) {
    auto guids = AddCategories({NewCategory("A").Get()});
    ComPtr<IULB_Category> found = Category(guids[0]);
    ASSERT_TRUE(found);
    auto info = Snapshot();
    ComPtr<IULB_Category> item;
    ASSERT_EQ(info->GetCategoriesItem(0, item.Put()), S_OK);
    EXPECT_EQ(found.Get(), item.Get());
    EXPECT_FALSE(Category("0BADF00D-0000-4000-8000-000000000000"));
    // An empty GUID is a look-up that finds nothing, not an error.
    EXPECT_FALSE(Category(""));
    ComPtr<IULB_Workspace> wrongKind;
    ASSERT_EQ(ULB->GetWorkspace(WideString(guids[0]).c_bstr(), wrongKind.Put()), S_OK);
    EXPECT_FALSE(wrongKind) << "a GUID of another kind finds nothing";
}

TEST_F(PortalSnapshot, LookUpByNameIgnoresTheCaseOfAToZAndTakesTheFirst) {
    // The first two names differ only in case, so the one added first has to win.
    auto guids = AddCategories({NewCategory("Resistors").Get(), NewCategory("RESISTORS").Get(), NewCategory("Ré").Get()});
    EXPECT_EQ(GUIDOf(ByName("resistors").Get()), guids[0]);
    // R folds to r and the é is the same in both names, so this matches. In the next look-up the É
    // differs from the stored é and is not folded.
    EXPECT_TRUE(ByName("ré"));
    EXPECT_FALSE(ByName("rÉ")) << "only a to z fold";
    // The name has to pass on to the second record, so deleting the first must not remove the name
    // from the look-up altogether.
    Delete(guids[0]);
    EXPECT_EQ(GUIDOf(ByName("resistors").Get()), guids[1]);
    auto renamed = NewCategory("Capacitors");
    renamed->SetGUID(WideString(guids[1]).c_bstr());
    ASSERT_EQ(ULB->UpdateCategories(1, ListOf({renamed.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
    // The old name has to be dropped with the update. No other record can answer for it, as the
    // first one was deleted above.
    EXPECT_FALSE(ByName("Resistors"));
    EXPECT_EQ(GUIDOf(ByName("CAPACITORS").Get()), guids[1]);
}

TEST_F(PortalSnapshot, TheSecondKeysOfTheLookUps) {
    ComPtr<IULB_Workspace> workspace;
    // Asked in lower case, while the seeded name is Local Workspace.
    ASSERT_EQ(ULB->GetWorkspaceByName(WideString("local workspace").c_bstr(), workspace.Put()), S_OK);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(GUIDOf(workspace.Get()), SeedWorkspaceGUID);

    ComPtr<IULB_DItem> item;
    ASSERT_EQ(ULB->NewDItem(item.Put()), S_OK);
    item->SetDItemId(WideString("RES-0001").c_bstr());
    ComPtr<IULB_Document> document;
    ASSERT_EQ(ULB->NewDocument(document.Put()), S_OK);
    document->SetDocumentID(WideString("DOC-7").c_bstr());
    ASSERT_EQ(ULB->AddDItems(1, ListOf({item.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(ULB->AddDocuments(1, ListOf({document.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
    ComPtr<IULB_DItem> foundItem;
    // The item's id is a look-up key beside its GUID, and the case of letters is ignored for it as
    // it is for names. The document's id below follows the same rule.
    ASSERT_EQ(ULB->GetDItemByItemId(WideString("res-0001").c_bstr(), foundItem.Put()), S_OK);
    EXPECT_TRUE(foundItem);
    ComPtr<IULB_Document> foundDocument;
    ASSERT_EQ(ULB->GetDocumentByDocumentId(WideString("doc-7").c_bstr(), foundDocument.Put()), S_OK);
    EXPECT_TRUE(foundDocument);
}

TEST_F(PortalSnapshot, WithoutAStoreLookUpsFindNothing) {
    auto guids = AddCategories({NewCategory("A").Get()});
    ASSERT_EQ(Control->CloseStore(), S_OK);
    EXPECT_FALSE(Category(guids[0]));
    int64_t version = -1;
    // The version can be read with no store open; its value is not checked here.
    EXPECT_EQ(ULB->GetSnapshotVersion(&version), S_OK);
}

}  // namespace
}  // namespace velmora::test
