#include "src/model/LifeCycleManager_Index.h"

#include "src/model/ULB_Transactions_Kinds.h"
#include "tests/support/RecordGUIDs.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::Set;
using test::GUIDsOf;
using test::GUIDText;
using test::TUlbSnapshotBuilder;

template <class I>
std::vector<std::string> GUIDsAt(const TLifeCycleIndex& Index, const TPostings& Postings) {
    std::vector<std::string> guids;
    for (int32_t i : Postings) guids.push_back(GUIDText(Index.Item<I>(i)));
    return guids;
}

TEST(LifeCycleIndexLookups, ByGUIDIsExactAndTheFirstOfDuplicatesWins) {
    TUlbSnapshotBuilder b;
    b.Workspace("W1", "Main");
    b.Category("C1", "Resistors", "", "W1", "W1");
    b.Category("C1", "Duplicate", "", "W1", "W1");
    b.Category("", "Unnamed GUID", "", "W1", "W1");
    TLifeCycleIndex index(b.Snapshot());

    ASSERT_NE(nullptr, index.Find<IULB_Category>(u"C1"));
    EXPECT_EQ("Resistors", FieldText(index.Find<IULB_Category>(u"C1"), &IULB_Category::GetCategoryName).ToUtf8());
    EXPECT_EQ(nullptr, index.Find<IULB_Category>(u"c1")) << "GUIDs differing only in case are different records";
    EXPECT_EQ(nullptr, index.Find<IULB_Category>(u"")) << "an empty GUID finds nothing";
    EXPECT_EQ(nullptr, index.Find<IULB_Workspace>(u"C1")) << "each kind has its own GUIDs";
    EXPECT_EQ(3, index.Count<IULB_Category>());
}

TEST(LifeCycleIndexLookups, ReferencingListsRecordsInSnapshotOrderAndAnEmptyValueMatchesEmptyFields) {
    TUlbSnapshotBuilder b;
    b.BomItem("B1", "P", "X");
    b.BomItem("B2", "Q", "X");
    b.BomItem("B3", "P", "");
    b.BomItem("B4", "P", "Y");
    TLifeCycleIndex index(b.Snapshot());
    const int byParent = FieldKeyOf(IID_IULB_BomItem, "ParentItemGUID");
    const int byChild = FieldKeyOf(IID_IULB_BomItem, "ChildItemGUID");

    EXPECT_EQ((std::vector<std::string>{"B1", "B3", "B4"}), GUIDsAt<IULB_BomItem>(index, index.Referencing(byParent, u"P")));
    EXPECT_EQ((std::vector<std::string>{"B3"}), GUIDsAt<IULB_BomItem>(index, index.Referencing(byChild, u"")));
    EXPECT_TRUE(index.Referencing(byChild, u"x").empty());
    EXPECT_TRUE(index.Referencing(-1, u"P").empty());
    EXPECT_EQ(-1, FieldKeyOf(IID_IULB_BomItem, "NoSuchField"));
}

TEST(LifeCycleIndexLookups, NamesFoldOnlyAsciiLettersAndScopesCompareExactly) {
    TUlbSnapshotBuilder b;
    b.Revision("R1", "I1", "res-0001-W", "Working", "C1", "W1");
    b.Revision("R2", "I1", "RES-0001-W", "Working", "C1", "W2");
    b.Revision("R3", "I2", "\xC3\xA9tage-W", "Working", "C1", "W1");  // e-acute
    TLifeCycleIndex index(b.Snapshot());

    EXPECT_EQ((std::vector<std::string>{"R1"}),
              GUIDsAt<IULB_DItemRevision>(index, index.Named(TNameKey::FullItemId, u"Res-0001-w", u"W1")));
    EXPECT_TRUE(index.Named(TNameKey::FullItemId, u"RES-0001-W", u"w1").empty());
    EXPECT_EQ((std::vector<std::string>{"R1", "R2"}),
              GUIDsAt<IULB_DItemRevision>(index, index.Named(TNameKey::AnyFullItemId, u"RES-0001-W")));
    EXPECT_TRUE(index.Named(TNameKey::FullItemId, u"\u00C9TAGE-W", u"W1").empty()) << "only a-z fold";
    EXPECT_EQ(1u, index.Named(TNameKey::FullItemId, u"\u00E9TAGE-W", u"W1").size());
}

TEST(LifeCycleIndexLookups, ANilSnapshotGivesAnEmptyIndex) {
    TLifeCycleIndex index(nullptr);
    EXPECT_EQ(0, index.Count<IULB_DItemRevision>());
    EXPECT_EQ(nullptr, index.Item<IULB_DItemRevision>(0));
    EXPECT_FALSE(index.CollectDependents(nullptr, nullptr));
}

// A small library: a workspace with a category tree, items, revisions linked by BOM items,
// documents in folders.
class LifeCycleIndexDependents : public ::testing::Test {
protected:
    LifeCycleIndexDependents() {
        B.Workspace("W1", "Main");
        B.Workspace("W2", "Other");
        B.Category("C1", "Parts", "", "W1", "W1");
        B.Category("C2", "Resistors", "C1", "", "W1");
        B.DItem("I1", "RES-0001", "W1");
        B.Revision("R1", "I1", "RES-0001-W", "Working", "C2", "W1");
        B.Revision("R2", "I1", "RES-0001-A", "A", "C2", "W1");
        B.BomItem("B1", "R2", "R1");
        B.Folder("F1", "Datasheets", "", "W1", "W1");
        B.Document("D1", "DOC-1", "W1");
        B.DocumentRevision("DR1", "D1", "a.pdf", "Working", "F1", "W1");
        B.DItemDocument("L1", "R1", "DR1");
        // Owned by the other workspace but filed under this one's category.
        B.Revision("R9", "I9", "X-W", "Working", "C1", "W2");
    }
    TUlbSnapshotBuilder B;
};

TEST_F(LifeCycleIndexDependents, ACategoryListsEachDependentOnceFollowedAtOnceByItsOwn) {
    TLifeCycleIndex index(B.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"C1"), list.Get()));
    // Entry order: subcategories (ParentCategoryGUID) before revisions (CategoryGUID); each
    // found record is searched at once, so C2's revisions and their links come before R9.
    EXPECT_EQ((std::vector<std::string>{"C2", "R1", "B1", "L1", "R2", "R9"}), GUIDsOf(list.Get()));
}

TEST_F(LifeCycleIndexDependents, AgreesWithTheSearchOverTheWholeSnapshotForEveryRecord) {
    TLifeCycleIndex index(B.Snapshot());
    for (TULBList kind : {TULBList::Workspaces, TULBList::Categories, TULBList::DItems, TULBList::DItemRevisions,
                          TULBList::DocumentFolders, TULBList::Documents, TULBList::DocumentRevisions}) {
        for (int32_t i = 0; i < index.Count(kind); ++i) {
            IPRT_Object* record = index.Item(kind, i);
            ComPtr<IInterfaceList> indexed = NewInterfaceList(), scanned = NewInterfaceList();
            const bool foundIndexed = index.CollectDependents(record, indexed.Get());
            const bool foundScanned = CollectDependents(B.Snapshot(), record, scanned.Get());
            EXPECT_EQ(foundScanned, foundIndexed) << GUIDText(record);
            EXPECT_EQ(GUIDsOf(scanned.Get()), GUIDsOf(indexed.Get())) << GUIDText(record);
            EXPECT_EQ(foundScanned, !index.HasNoDependents(record));
        }
    }
}

TEST_F(LifeCycleIndexDependents, AWorkspaceReachesEveryRecordThatNamesItAndTheirDependents) {
    TLifeCycleIndex index(B.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Workspace>(u"W1"), list.Get()));
    const auto guids = GUIDsOf(list.Get());
    for (const char* expected : {"C1", "C2", "I1", "R1", "R2", "B1", "F1", "D1", "DR1", "L1", "R9"})
        EXPECT_NE(guids.end(), std::find(guids.begin(), guids.end(), expected)) << expected;
    EXPECT_EQ(11u, guids.size());
}

TEST_F(LifeCycleIndexDependents, WithoutAListTheSearchStopsAtTheFirstDependent) {
    TLifeCycleIndex index(B.Snapshot());
    EXPECT_TRUE(index.CollectDependents(index.Find<IULB_DItemRevision>(u"R1"), nullptr));
    EXPECT_TRUE(index.HasNoDependents(index.Find<IULB_DItemDocument>(u"L1")));
    EXPECT_FALSE(index.HasNoDependents(index.Find<IULB_Workspace>(u"W2")));
}

TEST_F(LifeCycleIndexDependents, RecordsAlreadyInTheListAreNotAddedAgain) {
    TLifeCycleIndex index(B.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(index.Find<IULB_BomItem>(u"B1"));
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_DItemRevision>(u"R1"), list.Get()));
    EXPECT_EQ((std::vector<std::string>{"B1", "L1"}), GUIDsOf(list.Get()));
}

TEST(LifeCycleIndexCycles, CategoriesNamingEachOtherAsParentAreEachListedOnceAndTheSearchEnds) {
    TUlbSnapshotBuilder b;
    b.Category("A", "A", "B", "", "W1");
    b.Category("B", "B", "A", "", "W1");
    b.Category("S", "Self", "S", "", "W1");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"A"), list.Get()));
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), GUIDsOf(list.Get()));
    list->Clear();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"S"), list.Get()));
    EXPECT_EQ((std::vector<std::string>{"S"}), GUIDsOf(list.Get()));
}

TEST(LifeCycleIndexCycles, AParentChainOfManyThousandLevelsIsSearchedWithoutRecursion) {
    TUlbSnapshotBuilder b;
    const int depth = 50000;
    b.Category("K0", "K0", "", "W1", "W1");
    for (int i = 1; i < depth; ++i)
        b.Category("K" + std::to_string(i), "K", "K" + std::to_string(i - 1), "", "");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"K0"), list.Get()));
    EXPECT_EQ(depth - 1, list->GetCount());
    EXPECT_EQ("K" + std::to_string(depth - 1), GUIDText(list->Get(depth - 2).Get()));
}

TEST(LifeCycleIndexCycles, DependentsAgreeWithTheWholeSnapshotSearchOnRandomCyclicData) {
    std::mt19937 random(777);
    auto pick = [&](const char* prefix, int count) { return prefix + std::to_string(random() % count); };
    for (int run = 0; run < 60; ++run) {
        TUlbSnapshotBuilder b;
        b.Workspace("W0", "Main");
        for (int i = 0; i < 8; ++i) b.Category("C" + std::to_string(i), "Cat", pick("C", 9), pick("W", 2), "W0");
        for (int i = 0; i < 8; ++i) b.Revision("R" + std::to_string(i), pick("I", 3), "X", "Working", pick("C", 9), "W0");
        for (int i = 0; i < 3; ++i) b.DItem("I" + std::to_string(i), "ITEM", "W0");
        for (int i = 0; i < 10; ++i) b.BomItem("B" + std::to_string(i), pick("R", 9), pick("R", 9));
        for (int i = 0; i < 6; ++i) b.Folder("F" + std::to_string(i), "F", pick("F", 7), "W0", "W0");
        TLifeCycleIndex index(b.Snapshot());
        for (TULBList kind : {TULBList::Workspaces, TULBList::Categories, TULBList::DItems, TULBList::DItemRevisions,
                              TULBList::DocumentFolders}) {
            for (int32_t i = 0; i < index.Count(kind); ++i) {
                IPRT_Object* record = index.Item(kind, i);
                ComPtr<IInterfaceList> indexed = NewInterfaceList(), scanned = NewInterfaceList();
                ASSERT_EQ(CollectDependents(b.Snapshot(), record, scanned.Get()), index.CollectDependents(record, indexed.Get()));
                ASSERT_EQ(GUIDsOf(scanned.Get()), GUIDsOf(indexed.Get())) << "run " << run << " " << GUIDText(record);
            }
        }
    }
}

// A source whose version and snapshot the test sets.
class TTestSource final : public TULBSnapshotSource {
public:
    bool SnapshotVersion(int64_t& Value) override {
        Value = Version;
        return Versioned;
    }
    ComPtr<IULB_ClassInfo> Snapshot() override {
        ++Reads;
        return Container;
    }
    int64_t Version = 1;
    bool Versioned = true;
    int Reads = 0;
    ComPtr<IULB_ClassInfo> Container;
};

TEST(LifeCycleIndexCache, RebuildsOnlyWhenTheVersionMovesAndDropsTheIndexWithoutACache) {
    TUlbSnapshotBuilder b;
    b.Workspace("W1", "Main");
    TTestSource source;
    source.Container = b.Snapshot();
    TLifeCycleIndexCache cache;

    TLifeCycleIndexPtr first = cache.Current(&source);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, cache.Current(&source));
    EXPECT_EQ(1, source.Reads);

    b.Workspace("W2", "Second");
    EXPECT_EQ(nullptr, cache.Current(&source)->Find<IULB_Workspace>(u"W2")) << "same version, same index";
    source.Version = 2;
    TLifeCycleIndexPtr second = cache.Current(&source);
    EXPECT_NE(first, second);
    EXPECT_NE(nullptr, second->Find<IULB_Workspace>(u"W2"));
    EXPECT_NE(nullptr, first->Find<IULB_Workspace>(u"W1")) << "a pointer handed out stays readable";

    EXPECT_EQ(nullptr, cache.Current(static_cast<TULBSnapshotSource*>(nullptr)));
    EXPECT_EQ(nullptr, cache.Current(static_cast<IAutoCache_ULB*>(nullptr)));
    source.Container = nullptr;
    EXPECT_EQ(nullptr, cache.Current(&source));
}

TEST(LifeCycleIndexCache, ASourceWithoutAVersionIsReadOnEveryCall) {
    TUlbSnapshotBuilder b;
    TTestSource source;
    source.Container = b.Snapshot();
    source.Versioned = false;
    TLifeCycleIndexCache cache;
    cache.Current(&source);
    cache.Current(&source);
    EXPECT_EQ(2, source.Reads);
}

}  // namespace
}  // namespace velmora
