/*
 * Checks an in-memory index over a snapshot of ULB records: lookups by GUID, by reference field
 * and by name, the search for a record's dependents, and the cache that keeps the index current.
 * The lookup and dependents tests fill a snapshot through a builder, make an index from it and
 * compare GUID lists, for dependents also against a plain scan of the whole snapshot. The cache
 * tests drive a source that counts how often it is read, so they can tell an index brought up to
 * date in place from one built anew. Later tests apply long runs of changes and compare the
 * followed index with one freshly built from the same snapshot. An index pointer held by a test
 * changes what the cache may do, so where pointers are taken and released matters throughout.
 */
#include "src/model/LifeCycleManager_Index.h"

#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/ULB_Transactions_Kinds.h"
#include "tests/portalcache/PortalCacheTesting.h"
#include "tests/support/ChangingUlbSnapshot.h"
#include "tests/support/RecordGUIDs.h"
#include "tests/support/ScannedDependents.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::Set;
using test::CollectDependents;
using test::GUIDsOf;
using test::GUIDText;
using test::TUlbSnapshotBuilder;

// Postings are positions in one kind's list, not records, so the caller must name that kind as I;
// it cannot be deduced from the arguments. The order of the postings is kept, which lets tests
// check order too.
template <class I>
std::vector<std::string> GUIDsAt(const TLifeCycleIndex& Index, const TPostings& Postings) {
    std::vector<std::string> guids;
    for (int32_t i : Postings) guids.push_back(GUIDText(Index.Item<I>(i)));
    return guids;
}

TEST(LifeCycleIndexLookups, ByGUIDIsExactAndTheFirstOfDuplicatesWins) {
    TUlbSnapshotBuilder b;
    // Of the two records sharing GUID C1 the lookup must give the earlier one, Resistors. The
    // third has an empty GUID and can't be found by GUID, yet it still takes a position.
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
    // Count covers records, not distinct GUIDs: the duplicate and the unnamed one are included, so
    // 3 and not 1.
    EXPECT_EQ(3, index.Count<IULB_Category>());
}

TEST(LifeCycleIndexLookups, ReferencingListsRecordsInSnapshotOrderAndAnEmptyValueMatchesEmptyFields) {
    TUlbSnapshotBuilder b;
    // The arguments after the GUID are the parent and the child item: B1 has parent P and child X.
    // B3 has no child, which is the case the empty lookup must find.
    b.BomItem("B1", "P", "X");
    b.BomItem("B2", "Q", "X");
    b.BomItem("B3", "P", "");
    b.BomItem("B4", "P", "Y");
    TLifeCycleIndex index(b.Snapshot());
    const int byParent = FieldKeyOf(IID_IULB_BomItem, "ParentItemGUID");
    const int byChild = FieldKeyOf(IID_IULB_BomItem, "ChildItemGUID");

    // The extra parentheses around the vector are needed because the preprocessor splits macro
    // arguments at commas inside braces. B2 is left out since its parent is Q.
    EXPECT_EQ((std::vector<std::string>{"B1", "B3", "B4"}), GUIDsAt<IULB_BomItem>(index, index.Referencing(byParent, u"P")));
    EXPECT_EQ((std::vector<std::string>{"B3"}), GUIDsAt<IULB_BomItem>(index, index.Referencing(byChild, u"")));
    // Reference values compare by exact letter case, unlike names: the stored child is X, so x
    // matches nothing.
    EXPECT_TRUE(index.Referencing(byChild, u"x").empty());
    // An unknown field name yields key -1, and looking up key -1 yields an empty list, so the
    // result of FieldKeyOf can be passed on without a check.
    EXPECT_TRUE(index.Referencing(-1, u"P").empty());
    EXPECT_EQ(-1, FieldKeyOf(IID_IULB_BomItem, "NoSuchField"));
}

TEST(LifeCycleIndexLookups, NamesFoldOnlyAsciiLettersAndScopesCompareExactly) {
    TUlbSnapshotBuilder b;
    // R1 and R2 have ids that differ only in case and lie in different workspaces, so the scoped
    // key must tell them apart while the unscoped one returns both.
    b.Revision("R1", "I1", "res-0001-W", "Working", "C1", "W1");
    b.Revision("R2", "I1", "RES-0001-W", "Working", "C1", "W2");
    // The two escaped bytes are the UTF-8 form of U+00E9. The hex escape ends there only because
    // the next letter, t, is no hex digit; a letter from a to f would be taken into it.
    b.Revision("R3", "I2", "\xC3\xA9tage-W", "Working", "C1", "W1");  // e-acute
    TLifeCycleIndex index(b.Snapshot());

    EXPECT_EQ((std::vector<std::string>{"R1"}),
              GUIDsAt<IULB_DItemRevision>(index, index.Named(TNameKey::FullItemId, u"Res-0001-w", u"W1")));
    // Only the name is folded. The scope is a GUID, so w1 does not match W1 even though the name
    // does.
    EXPECT_TRUE(index.Named(TNameKey::FullItemId, u"RES-0001-W", u"w1").empty());
    EXPECT_EQ((std::vector<std::string>{"R1", "R2"}),
              GUIDsAt<IULB_DItemRevision>(index, index.Named(TNameKey::AnyFullItemId, u"RES-0001-W")));
    EXPECT_TRUE(index.Named(TNameKey::FullItemId, u"\u00C9TAGE-W", u"W1").empty()) << "only a-z fold";
    // Here the accented letter is already the stored one and only TAGE-W needs folding, so the
    // record is found. The lookup before it differs just in the accented capital.
    EXPECT_EQ(1u, index.Named(TNameKey::FullItemId, u"\u00E9TAGE-W", u"W1").size());
}

TEST(LifeCycleIndexLookups, ANilSnapshotGivesAnEmptyIndex) {
    // An index without a snapshot must still answer: counts are 0, a position outside the list
    // gives null, and a search from a null record reports nothing found.
    TLifeCycleIndex index(nullptr);
    EXPECT_EQ(0, index.Count<IULB_DItemRevision>());
    EXPECT_EQ(nullptr, index.Item<IULB_DItemRevision>(0));
    EXPECT_FALSE(index.CollectDependents(nullptr, nullptr));
}

// A small library: a workspace with a category tree, items, revisions linked by BOM items,
// documents in folders.
class LifeCycleIndexDependents : public ::testing::Test {
protected:
    // The links to keep in mind: C2 lies under C1, R1 and R2 are filed in C2, B1 names R2 as
    // parent and R1 as child, and L1 ties R1 to DR1. B1 can thus be reached by two routes, which
    // is what tests that a record is listed once. The expected lists in the tests depend on the
    // order of these calls.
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
    // B1 is reached first through R1, as its child item, and again through R2, as its parent item.
    // It stays where R1 put it, so nothing follows R2 before R9.
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"C1"), list.Get()));
    // Entry order: subcategories (ParentCategoryGUID) before revisions (CategoryGUID); each
    // found record is searched at once, so C2's revisions and their links come before R9.
    EXPECT_EQ((std::vector<std::string>{"C2", "R1", "B1", "L1", "R2", "R9"}), GUIDsOf(list.Get()));
}

TEST_F(LifeCycleIndexDependents, AgreesWithTheSearchOverTheWholeSnapshotForEveryRecord) {
    // The scan over the snapshot serves as the reference. Comparing GUID lists as vectors checks
    // the order of the dependents as well as their set, and HasNoDependents must be the exact
    // opposite of the search's result.
    TLifeCycleIndex index(B.Snapshot());
    for (TULBList kind : {TULBList::Workspaces, TULBList::Categories, TULBList::DItems, TULBList::DItemRevisions,
                          TULBList::DocumentFolders, TULBList::Documents, TULBList::DocumentRevisions}) {
        for (int32_t i = 0; i < index.Count(kind); ++i) {
            IPRT_Object* record = index.Item(kind, i);
            ComPtr<IInterfaceList> indexed = NewInterfaceList(), scanned = NewInterfaceList();
            const bool foundIndexed = index.CollectDependents(record, indexed.Get());
            const bool foundScanned = CollectDependents(B.Snapshot(), record, scanned.Get());
            // The record's GUID is added to the message because a failure inside these nested
            // loops would otherwise not say which record disagreed.
            EXPECT_EQ(foundScanned, foundIndexed) << GUIDText(record);
            EXPECT_EQ(GUIDsOf(scanned.Get()), GUIDsOf(indexed.Get())) << GUIDText(record);
            EXPECT_EQ(foundScanned, !index.HasNoDependents(record));
        }
    }
}

TEST_F(LifeCycleIndexDependents, AWorkspaceReachesEveryRecordThatNamesItAndTheirDependents) {
    TLifeCycleIndex index(B.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    // B1 and L1 are given no workspace and are reached only through the revisions. R9 belongs to
    // W2 but comes in through category C1. W2 itself must not appear, nor may W1, the record
    // searched from.
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Workspace>(u"W1"), list.Get()));
    const auto guids = GUIDsOf(list.Get());
    for (const char* expected : {"C1", "C2", "I1", "R1", "R2", "B1", "F1", "D1", "DR1", "L1", "R9"})
        EXPECT_NE(guids.end(), std::find(guids.begin(), guids.end(), expected)) << expected;
    // The loop shows that the 11 expected records are present; the count shows that there is no
    // extra and no duplicate. Their order is left unchecked here.
    EXPECT_EQ(11u, guids.size());
}

TEST_F(LifeCycleIndexDependents, WithoutAListTheSearchStopsAtTheFirstDependent) {
    TLifeCycleIndex index(B.Snapshot());
    // With a null list the call answers only yes or no. R1 has dependents B1 and L1, L1 has none,
    // and W2 has R9.
    EXPECT_TRUE(index.CollectDependents(index.Find<IULB_DItemRevision>(u"R1"), nullptr));
    EXPECT_TRUE(index.HasNoDependents(index.Find<IULB_DItemDocument>(u"L1")));
    EXPECT_FALSE(index.HasNoDependents(index.Find<IULB_Workspace>(u"W2")));
}

TEST_F(LifeCycleIndexDependents, RecordsAlreadyInTheListAreNotAddedAgain) {
    TLifeCycleIndex index(B.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    // The list passed in also acts as the set of records already seen. B1 keeps its place at the
    // front and only L1 is appended.
    list->Add(index.Find<IULB_BomItem>(u"B1"));
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_DItemRevision>(u"R1"), list.Get()));
    EXPECT_EQ((std::vector<std::string>{"B1", "L1"}), GUIDsOf(list.Get()));
}

TEST(LifeCycleIndexCycles, CategoriesNamingEachOtherAsParentAreEachListedOnceAndTheSearchEnds) {
    TUlbSnapshotBuilder b;
    // A names B as parent and B names A, while S names itself.
    b.Category("A", "A", "B", "", "W1");
    b.Category("B", "B", "A", "", "W1");
    b.Category("S", "Self", "S", "", "W1");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"A"), list.Get()));
    // From A the search finds B, whose parent is A, then from B finds A, whose parent is B. The
    // starting record is therefore listed when a cycle leads back to it; A's dependent B is
    // already there, so the search ends.
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), GUIDsOf(list.Get()));
    // Records already in the list are not added again, so the second search needs an empty list to
    // show exactly what it found.
    list->Clear();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"S"), list.Get()));
    EXPECT_EQ((std::vector<std::string>{"S"}), GUIDsOf(list.Get()));
}

TEST(LifeCycleIndexCycles, AParentChainOfManyThousandLevelsIsSearchedWithoutRecursion) {
    TUlbSnapshotBuilder b;
    // Each category has the one before it as parent, so a recursive search would need a stack
    // frame for each of the 50000 levels and could overflow the stack.
    const int depth = 50000;
    b.Category("K0", "K0", "", "W1", "W1");
    for (int i = 1; i < depth; ++i)
        b.Category("K" + std::to_string(i), "K", "K" + std::to_string(i - 1), "", "");
    TLifeCycleIndex index(b.Snapshot());
    ComPtr<IInterfaceList> list = NewInterfaceList();
    ASSERT_TRUE(index.CollectDependents(index.Find<IULB_Category>(u"K0"), list.Get()));
    // K0 is the start and is not its own dependent, leaving 49999 entries. The last is at position
    // 49998 and must be K49999, which also shows that the chain was listed from top to bottom.
    EXPECT_EQ(depth - 1, list->GetCount());
    EXPECT_EQ("K" + std::to_string(depth - 1), GUIDText(list->Get(depth - 2).Get()));
}

TEST(LifeCycleIndexCycles, DependentsAgreeWithTheWholeSnapshotSearchOnRandomCyclicData) {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(777);
    // Counts passed here can exceed the records made: with 9 for 8 categories, C8 is never created
    // and gives a dangling reference. Taking the remainder avoids the standard distributions,
    // whose results differ between libraries.
    auto pick = [&](const char* prefix, int count) { return prefix + std::to_string(random() % count); };
    for (int run = 0; run < 60; ++run) {
        TUlbSnapshotBuilder b;
        b.Workspace("W0", "Main");
        for (int i = 0; i < 8; ++i) b.Category("C" + std::to_string(i), "Cat", pick("C", 9), pick("W", 2), "W0");
        for (int i = 0; i < 8; ++i) b.Revision("R" + std::to_string(i), pick("I", 3), "X", "Working", pick("C", 9), "W0");
        for (int i = 0; i < 3; ++i) b.DItem("I" + std::to_string(i), "ITEM", "W0");
        // The order in which the two pick calls are evaluated is unspecified, so compilers may
        // swap parent and child. The test doesn't depend on it, since both searches read the same
        // snapshot.
        for (int i = 0; i < 10; ++i) b.BomItem("B" + std::to_string(i), pick("R", 9), pick("R", 9));
        for (int i = 0; i < 6; ++i) b.Folder("F" + std::to_string(i), "F", pick("F", 7), "W0", "W0");
        TLifeCycleIndex index(b.Snapshot());
        for (TULBList kind : {TULBList::Workspaces, TULBList::Categories, TULBList::DItems, TULBList::DItemRevisions,
                              TULBList::DocumentFolders}) {
            for (int32_t i = 0; i < index.Count(kind); ++i) {
                IPRT_Object* record = index.Item(kind, i);
                ComPtr<IInterfaceList> indexed = NewInterfaceList(), scanned = NewInterfaceList();
                // ASSERT rather than EXPECT stops at the first disagreement, so one fault does not
                // flood the output from 60 runs.
                ASSERT_EQ(CollectDependents(b.Snapshot(), record, scanned.Get()), index.CollectDependents(record, indexed.Get()));
                ASSERT_EQ(GUIDsOf(scanned.Get()), GUIDsOf(indexed.Get())) << "run " << run << " " << GUIDText(record);
            }
        }
    }
}

// A source whose version and snapshot the test sets.
class TTestSource final : public TULBSnapshotSource {
public:
    // The return value says whether the source has a version at all; when it is false the cache
    // cannot tell whether anything changed.
    bool SnapshotVersion(int64_t& Value) override {
        Value = Version;
        return Versioned;
    }
    ComPtr<IULB_ClassInfo> Snapshot() override {
        // Counts reads, which is how tests see whether the cache used its index or went back to
        // the source. Container may be null to play a source without a snapshot.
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
    // Equal pointers mean that the very same index was handed out, not an equal copy.
    EXPECT_EQ(first, cache.Current(&source));
    EXPECT_EQ(1, source.Reads);

    // The builder goes on adding to the snapshot already given to the source, so W2 is there at
    // once. The cache must not notice until the version moves.
    b.Workspace("W2", "Second");
    EXPECT_EQ(nullptr, cache.Current(&source)->Find<IULB_Workspace>(u"W2")) << "same version, same index";
    source.Version = 2;
    TLifeCycleIndexPtr second = cache.Current(&source);
    EXPECT_NE(first, second);
    EXPECT_NE(nullptr, second->Find<IULB_Workspace>(u"W2"));
    EXPECT_NE(nullptr, first->Find<IULB_Workspace>(u"W1")) << "a pointer handed out stays readable";

    // The casts choose between the overloads of Current, for which a bare nullptr would be
    // ambiguous. These calls also make the cache drop its index.
    EXPECT_EQ(nullptr, cache.Current(static_cast<TULBSnapshotSource*>(nullptr)));
    EXPECT_EQ(nullptr, cache.Current(static_cast<IAutoCache_ULB*>(nullptr)));
    source.Container = nullptr;
    // The version is still 2, so an index kept from before would be returned here. Null comes back
    // because the null sources above made the cache drop it and the source now has no snapshot to
    // build from.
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
    // Without a version an unchanged snapshot can't be recognised, so two calls cost two reads.
    EXPECT_EQ(2, source.Reads);
}

// ---- Following the snapshot's changes ----------------------------------------------------------

using test::TChangingUlbSnapshot;

// Maps a list to the interface GUID of its records. The array is filled by expanding the table
// macro once per table, so it is right only while the tables stand in the same order as the
// TULBList values used to index it.
const GUID& ListKindOf(TULBList List) {
#define VELMORA_TEST_LIST_KIND(P, List, Record, RecordIid, Query, QueryIid) I##Record::IID,
    static const GUID kinds[ULBListCount] = {VELMORA_ULB_TABLES(VELMORA_TEST_LIST_KIND, _)};
#undef VELMORA_TEST_LIST_KIND
    return kinds[int(List)];
}

// Gives the GUID of the first record found under the name, not the name itself, and an empty text
// when there is none. The emptiness check must come first, as front() on an empty list is
// undefined.
template <class I>
std::string FullIdOf(const TLifeCycleIndex& Index, TNameKey Key, const char16_t* Name, const char16_t* Scope) {
    const TPostings& found = Index.Named(Key, Name, Scope);
    return found.empty() ? std::string() : GUIDText(Index.Item<I>(found.front()));
}

TEST(LifeCycleIndexCache, FollowsAddedChangedAndDeletedRecordsWithoutReadingTheSnapshotAgain) {
    TChangingUlbSnapshot s;
    s.Builder.Workspace("W1", "Main");
    s.Builder.Category("C1", "Top", "", "W1", "W1");
    s.Builder.Category("C2", "Other", "", "W1", "W1");
    s.Builder.Revision("R1", "I1", "AMP-1-W", "Working", "C1", "W1");
    s.Builder.Revision("R2", "I1", "AMP-1-A", "A", "C1", "W1");
    TLifeCycleIndexCache cache;
    // A raw pointer is kept on purpose: holding the shared one would make the cache build a new
    // index instead of updating this one. The cache itself keeps the index alive, and the address
    // is compared later.
    const TLifeCycleIndex* index = cache.Current(&s).get();
    ASSERT_TRUE(index);
    const int byCategory = ULBFieldKeys().RevisionCategory;
    EXPECT_EQ((std::vector<std::string>{"R1", "R2"}), GUIDsAt<IULB_DItemRevision>(*index, index->Referencing(byCategory, u"C1")));
    EXPECT_EQ("R2", (FullIdOf<IULB_DItemRevision>(*index, TNameKey::FullItemId, u"amp-1-a", u"W1")));

    // Records made before the first read need no report. After it, a record the builder makes must
    // also be handed to Added, so that the source can tell the change.
    s.Added(s.Builder.Revision("R3", "I1", "AMP-1-B", "B", "C1", "W1").Get());
    // Position 0 is R1. Changing its category and its id at once means that it must leave its old
    // entries under both keys and appear under the new ones.
    s.Change(TULBList::DItemRevisions, 0, [](IPRT_Object* r) {
        Set(static_cast<IULB_DItemRevision*>(r), &IULB_DItemRevision::SetCategoryGUID, "C2");
        Set(static_cast<IULB_DItemRevision*>(r), &IULB_DItemRevision::SetFullItemId, "AMP-2-W");
    });
    // Position 1 is R2. In the snapshot R3 now moves up to 1, while in the index it stays at 2, so
    // positions of the two must not be mixed after a delete.
    s.Delete(TULBList::DItemRevisions, 1);

    TLifeCycleIndexPtr followed = cache.Current(&s);
    EXPECT_EQ(index, followed.get()) << "the same index, brought up to date";
    EXPECT_EQ(1, s.Reads) << "the snapshot was read once";
    // The followed index must take over the new version as well, or the same changes would be
    // applied again on the next call.
    EXPECT_EQ(s.Version(), followed->Version());
    EXPECT_EQ((std::vector<std::string>{"R3"}), GUIDsAt<IULB_DItemRevision>(*followed, followed->Referencing(byCategory, u"C1")));
    EXPECT_EQ((std::vector<std::string>{"R1"}), GUIDsAt<IULB_DItemRevision>(*followed, followed->Referencing(byCategory, u"C2")));
    EXPECT_EQ("", (FullIdOf<IULB_DItemRevision>(*followed, TNameKey::FullItemId, u"AMP-1-A", u"W1")));
    EXPECT_EQ("R1", (FullIdOf<IULB_DItemRevision>(*followed, TNameKey::FullItemId, u"AMP-2-W", u"W1")));
    EXPECT_EQ("R3", GUIDText(followed->Find<IULB_DItemRevision>(u"R3")));
    EXPECT_EQ(nullptr, followed->Find<IULB_DItemRevision>(u"R2"));
    // The deleted record leaves a gap in the positions; the others keep theirs.
    EXPECT_EQ(3, followed->Count<IULB_DItemRevision>());
    // Code that walks the positions up to Count must expect null at such a gap.
    EXPECT_EQ(nullptr, followed->Item<IULB_DItemRevision>(1));
    EXPECT_EQ(u"", followed->GUIDAt(TULBList::DItemRevisions, 1));
    EXPECT_EQ(u"R3", followed->GUIDAt(TULBList::DItemRevisions, 2));
}

TEST(LifeCycleIndexCache, IsBuiltAnewOnlyWhenItCannotFollow) {
    TChangingUlbSnapshot s;
    s.Builder.Workspace("W1", "Main");
    TLifeCycleIndexCache cache;
    cache.Current(&s);
    ASSERT_EQ(1, s.Reads);

    // A whole list read anew cannot be expressed as single record changes, so the index has to be
    // rebuilt.
    s.Reread(TULBList::Workspaces);
    EXPECT_NE(nullptr, cache.Current(&s));
    EXPECT_EQ(2, s.Reads) << "a list read anew";

    s.Added(s.Builder.Workspace("W2", "Second").Get());
    s.ForgetChanges();
    EXPECT_NE(nullptr, cache.Current(&s)->Find<IULB_Workspace>(u"W2"));
    EXPECT_EQ(3, s.Reads) << "changes the source no longer tells";

    // Holding this pointer is the point of the case: updating in place would change the index
    // under a caller still reading it, so the cache builds another one and leaves W3 out of the
    // held one.
    TLifeCycleIndexPtr held = cache.Current(&s);
    s.Added(s.Builder.Workspace("W3", "Third").Get());
    TLifeCycleIndexPtr fresh = cache.Current(&s);
    EXPECT_EQ(4, s.Reads) << "an index a caller still reads is left as it is";
    EXPECT_NE(held, fresh);
    EXPECT_EQ(nullptr, held->Find<IULB_Workspace>(u"W3"));
    EXPECT_NE(nullptr, fresh->Find<IULB_Workspace>(u"W3"));
    held = nullptr;
    // Both pointers are released so that the cache may again update its index in place. With fresh
    // still held, the last call of the test would need a fifth read.
    fresh = nullptr;

    // A record added anywhere but at the end of its list: positions could not stay in order.
    s.Added(s.Builder.Workspace("W4", "Fourth").Get());
    s.Added(s.Builder.Workspace("W5", "Fifth").Get());
    std::vector<TULBSnapshotChange> changes;
    // Two records were added since, and each moved the version by one, so going back by 2 returns
    // exactly the changes for W4 and W5.
    ASSERT_TRUE(s.Changes(s.Version() - 2, changes));
    TLifeCycleIndex index(s.Builder.Snapshot());
    // Only this local copy of the change is altered. Position 0 is not the end of the list, so
    // Apply refuses it by returning false.
    changes[0].Position = 0;
    EXPECT_FALSE(index.Apply(changes[0]));
    EXPECT_EQ(4, s.Reads);
    // The source still tells the unaltered changes, so the cache follows them and the count of
    // reads stays at 4. The index built directly above did not go through the source and was not
    // counted.
    EXPECT_NE(nullptr, cache.Current(&s)->Find<IULB_Workspace>(u"W5"));
    EXPECT_EQ(4, s.Reads);
}

// The answers of an index that followed the changes and of one built from the snapshot now.
class TIndexComparison {
public:
    explicit TIndexComparison(std::vector<std::string> Texts) {
        // The view points into a temporary WideString, so its text is copied into a string of its
        // own before the temporary goes away.
        for (const std::string& text : Texts) FValues.push_back(std::u16string(WideString(text).View()));
    }

    // Asks both indexes the same questions. Answers are compared as records, never as positions,
    // because the followed index may have gaps that the fresh one lacks. A failed ASSERT leaves
    // only this function, so a caller that loops has to check HasFatalFailure itself.
    void ExpectSameAnswers(const TLifeCycleIndex& Followed, IULB_ClassInfo* Snapshot, const std::string& Step) const {
        SCOPED_TRACE(Step);
        TLifeCycleIndex fresh(Snapshot);
        for (int list = 0; list < ULBListCount; ++list) {
            ASSERT_EQ(Live(fresh, TULBList(list)), Live(Followed, TULBList(list))) << "list " << list;
            // The two indexes may hold the GUID at different positions, so each position is turned
            // into its record first. With duplicate GUIDs both must settle on the same record.
            for (const std::u16string& guid : FValues)
                ASSERT_EQ(fresh.Item(TULBList(list), fresh.IndexOfGUID(TULBList(list), guid)),
                          Followed.Item(TULBList(list), Followed.IndexOfGUID(TULBList(list), guid)))
                    << "list " << list << " GUID " << WideString(guid).ToUtf8();
        }
        for (int key = 0; key < FieldKeyCount; ++key) {
            // Postings carry no kind, so the list that the key belongs to is needed to turn them
            // into records.
            const TULBList list = fresh.ListOfFieldKey(key);
            for (const std::u16string& value : FValues)
                ASSERT_EQ(Records(fresh, list, fresh.Referencing(key, value)),
                          Records(Followed, list, Followed.Referencing(key, value)))
                    << "field key " << key << " value " << WideString(value).ToUtf8();
        }
        // The list of each name key, in the order of TNameKey.
        const TULBList nameLists[NameKeyCount] = {
            TULBList::Categories,        TULBList::Documents,         TULBList::DocumentFolders,
            TULBList::DocumentFolders,   TULBList::DocumentRevisions, TULBList::DocumentRevisions,
            TULBList::DItems,            TULBList::DItemRevisions,    TULBList::DItemRevisions,
            TULBList::ParameterKinds,    TULBList::SupplierItems,     TULBList::DItemRevisions};
        // Every text is tried as a name with every text as a scope: 11 texts make 121 questions
        // per key. A key added to TNameKey needs its list at the same place in the array above, or
        // its positions would be looked up in the wrong list.
        for (int key = 0; key < NameKeyCount; ++key)
            for (const std::u16string& name : FValues)
                for (const std::u16string& scope : FValues)
                    ASSERT_EQ(Records(fresh, nameLists[key], fresh.Named(TNameKey(key), name, scope)),
                              Records(Followed, nameLists[key], Followed.Named(TNameKey(key), name, scope)))
                        << "name key " << key << " name " << WideString(name).ToUtf8() << " scope "
                        << WideString(scope).ToUtf8();
        for (TULBList list : {TULBList::Workspaces, TULBList::Categories, TULBList::DItemRevisions,
                              TULBList::DocumentRevisions, TULBList::DocumentFolders, TULBList::SupplierItems}) {
            for (int32_t i = 0; i < fresh.Count(list); ++i) {
                // The record comes from the fresh index and is passed to both. That works because
                // the two hold the same record objects, as the comparison of live records has
                // already shown.
                IPRT_Object* record = fresh.Item(list, i);
                ComPtr<IInterfaceList> a = NewInterfaceList(), b = NewInterfaceList();
                ASSERT_EQ(fresh.CollectDependents(record, a.Get()), Followed.CollectDependents(record, b.Get()));
                ASSERT_EQ(GUIDsOf(a.Get()), GUIDsOf(b.Get())) << "dependents of " << GUIDText(record);
            }
        }
        ::TPortalList a, b;
        GetWorkspaces(&fresh, &a);
        GetWorkspaces(&Followed, &b);
        ASSERT_EQ(GUIDsOf(a), GUIDsOf(b));
        // For the two trees only the number of nodes is compared, not their shape.
        ASSERT_EQ(GetCategoryTree(&fresh)->Count(), GetCategoryTree(&Followed)->Count());
        ASSERT_EQ(GetDocumentFolderTree(&fresh)->Count(), GetDocumentFolderTree(&Followed)->Count());
    }

private:
    // Skips the gaps left by deleted records, so what is compared is the remaining records and
    // their order.
    static std::vector<IPRT_Object*> Live(const TLifeCycleIndex& Index, TULBList List) {
        std::vector<IPRT_Object*> records;
        for (int32_t i = 0; i < Index.Count(List); ++i)
            if (IPRT_Object* record = Index.Item(List, i)) records.push_back(record);
        return records;
    }
    // Gaps are not skipped here: a posting left behind for a deleted record gives a null entry,
    // which the fresh index never has, and so shows up as a difference.
    static std::vector<IPRT_Object*> Records(const TLifeCycleIndex& Index, TULBList List, const TPostings& Postings) {
        std::vector<IPRT_Object*> records;
        for (int32_t i : Postings) records.push_back(Index.Item(List, i));
        return records;
    }

    // One set of texts serves as GUIDs, field values, names and scopes alike. It should include
    // texts that match nothing, so that failed lookups are compared too.
    std::vector<std::u16string> FValues;
};

// Random adds, edits and deletes over the kinds the model queries most, with GUIDs, references
// and names drawn from a few texts (so duplicates, letter-case twins and dangling references
// occur). One index cache reads after every change, another only now and then, so parts are
// built both before and after the changes they must take in.
TEST(LifeCycleIndexCache, AgreesWithAFreshIndexAfterEachOf1000RandomChanges) {
    const std::vector<std::string> texts = {"", "A1", "a1", "A2", "A3", "B1", "b1", "B2", "Res", "RES", "res-1"};
    const TIndexComparison comparison(texts);
    const TULBList lists[] = {TULBList::Workspaces,        TULBList::Categories,     TULBList::DItems,
                              TULBList::DItemRevisions,    TULBList::BomItems,       TULBList::SourceItems,
                              TULBList::Documents,         TULBList::DocumentRevisions, TULBList::DocumentFolders,
                              TULBList::DItemDocuments,    TULBList::SupplierItems,  TULBList::SourceRelationships,
                              TULBList::QuoteItems,        TULBList::ParameterKinds, TULBList::Permissions};
    std::mt19937 random(4321);
    auto text = [&] { return texts[random() % texts.size()]; };
    // Every reference field of the record's kind, and its names, set to random texts.
    auto edit = [&](TULBList list, IPRT_Object* record) {
        const GUID& kind = ListKindOf(list);
        // The reference table drives the edit, so it needs no case for each kind's reference
        // fields. Each matching field is set with even odds and otherwise keeps its value.
        for (int e = 0; e < ObjectReferenceCount; ++e)
            if (IsEqualGUID(ObjectReferenceTable[e].ReferencingKind, kind) && random() % 2)
                ObjectReferenceTable[e].SetReference(record, WideString(text()));
        // Half of the edits stop here and leave names alone, so changes to references also occur
        // without a change of name.
        if (random() % 2 == 0) return;
        switch (list) {
            case TULBList::Categories: Set(static_cast<IULB_Category*>(record), &IULB_Category::SetCategoryName, text()); break;
            case TULBList::DItems: Set(static_cast<IULB_DItem*>(record), &IULB_DItem::SetDItemId, text()); break;
            case TULBList::DItemRevisions:
                Set(static_cast<IULB_DItemRevision*>(record), &IULB_DItemRevision::SetFullItemId, text());
                Set(static_cast<IULB_DItemRevision*>(record), &IULB_DItemRevision::SetComment, text());
                break;
            case TULBList::Documents: Set(static_cast<IULB_Document*>(record), &IULB_Document::SetDocumentID, text()); break;
            case TULBList::DocumentRevisions:
                Set(static_cast<IULB_DocumentRevision*>(record), &IULB_DocumentRevision::SetFilename, text());
                break;
            case TULBList::DocumentFolders:
                Set(static_cast<IULB_DocumentFolder*>(record), &IULB_DocumentFolder::SetDocumentFolderName, text());
                break;
            case TULBList::SupplierItems: Set(static_cast<IULB_SupplierItem*>(record), &IULB_SupplierItem::SetMItemID, text()); break;
            case TULBList::ParameterKinds:
                Set(static_cast<IULB_ParameterKind*>(record), &IULB_ParameterKind::SetParameterId, text());
                break;
            case TULBList::Permissions:
                Set(static_cast<IULB_PermissionData*>(record), &IULB_PermissionData::SetOwnerWorkspaceGUID, text());
                break;
            default: break;
        }
    };
    auto add = [&](TChangingUlbSnapshot& s, TULBList list) {
        ComPtr<IPRT_Object> record = TChangingUlbSnapshot::NewRecord(list);
        // GUIDs come from the same few texts, so duplicates and empty GUIDs are common. The record
        // is filled in before it is added, so the source reports it complete.
        Set(record.Get(), &IPRT_Object::SetGUID, text());
        edit(list, record.Get());
        s.Add(list, record.Get());
    };

    TChangingUlbSnapshot s;
    for (int i = 0; i < 60; ++i) add(s, lists[random() % std::size(lists)]);
    TLifeCycleIndexCache everyStep, nowAndThen;
    everyStep.Current(&s);
    nowAndThen.Current(&s);
    for (int step = 0; step < 1000; ++step) {
        const TULBList list = lists[random() % std::size(lists)];
        const int32_t count = s.Count(list);
        // An empty list forces an add; the other two actions take a remainder by count, which is
        // undefined for 0.
        const int action = count == 0 ? 0 : int(random() % 3);
        if (action == 0) {
            add(s, list);
        } else if (action == 1) {
            s.Change(list, int32_t(random() % uint32_t(count)), [&](IPRT_Object* record) { edit(list, record); });
        } else {
            s.Delete(list, int32_t(random() % uint32_t(count)));
        }
        const std::string name = "step " + std::to_string(step);
        // The shared pointer is a temporary that ends with this statement. Keeping it would make
        // the cache build a new index at the next change and break the final count of reads.
        comparison.ExpectSameAnswers(*everyStep.Current(&s), s.Builder.Snapshot(), name);
        // True at steps 49, 99 and so on up to 999, so this cache takes in 50 changes at once, 20
        // times.
        if (step % 50 == 49) comparison.ExpectSameAnswers(*nowAndThen.Current(&s), s.Builder.Snapshot(), name);
        // The ASSERTs in the comparison return only from there; without this check the loop would
        // run on after a failure.
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(2, s.Reads) << "each cache read the snapshot once; no change needed it read anew";
}

// Many deletions followed at once, in no order, out of records that share their keys (all name
// one workspace, a few parents and names): each shared list loses exactly its own records.
TEST(LifeCycleIndexCache, ARunOfDeletionsInAnyOrderLeavesEveryKeyItsOtherRecords) {
    TChangingUlbSnapshot s;
    s.Builder.Workspace("W1", "Main");
    s.Builder.Workspace("W2", "Other");
    // For example, C7 gets name Cat0, parent C2 and workspace W1, while C9 gets name Cat2, parent
    // C4 and workspace W2. C1 to C4 name themselves as parent, so the dependents search meets
    // cycles as well.
    for (int i = 0; i < 200; ++i)
        s.Builder.Category("C" + std::to_string(i), "Cat" + std::to_string(i % 7), i % 5 ? "C" + std::to_string(i % 5) : "",
                           i % 9 ? "W1" : "W2", "W1");
    TLifeCycleIndexCache cache;
    const TIndexComparison comparison({"", "W1", "W2", "C0", "C1", "C3", "C4", "C150", "Cat1", "CAT2", "Cat6"});
    comparison.ExpectSameAnswers(*cache.Current(&s), s.Builder.Snapshot(), "built");
    std::mt19937 random(77);
    // Fewer than the records left, so the list keeps its gaps and every key is swept, not rebuilt.
    for (int i = 0; i < 90; ++i) s.Delete(TULBList::Categories, int32_t(random() % uint32_t(s.Count(TULBList::Categories))));
    TLifeCycleIndexPtr index = cache.Current(&s);
    // 110 records remain against 90 gaps, so the list is not compacted and its count still
    // includes the gaps.
    EXPECT_EQ(200, index->Count<IULB_Category>()) << "the deleted records left gaps";
    EXPECT_EQ(1, s.Reads);
    comparison.ExpectSameAnswers(*index, s.Builder.Snapshot(), "after the deletes");
}

TEST(LifeCycleIndexCache, AListWithMoreGapsThanRecordsIsCompactedAndStillAnswers) {
    TChangingUlbSnapshot s;
    s.Builder.Workspace("W1", "Main");
    // C0 is the parent of the other 299, so one key's list is nearly as long as the whole list and
    // shrinks with each delete.
    for (int i = 0; i < 300; ++i)
        s.Builder.Category("C" + std::to_string(i), "Cat" + std::to_string(i % 7), i ? "C0" : "", "W1", "W1");
    TLifeCycleIndexCache cache;
    const TIndexComparison comparison({"", "W1", "C0", "C1", "C299", "Cat1", "CAT2"});
    comparison.ExpectSameAnswers(*cache.Current(&s), s.Builder.Snapshot(), "built");
    // Positions run from 1 to 40 over and over, so C0 is never deleted, and C299 at the end of the
    // list also survives. 50 records remain against 250 gaps, and the list never gets shorter than
    // the positions used.
    for (int i = 0; i < 250; ++i) s.Delete(TULBList::Categories, 1 + i % 40);
    TLifeCycleIndexPtr index = cache.Current(&s);
    EXPECT_LT(index->Count<IULB_Category>(), 300) << "the gaps were closed";
    // Closing the gaps renumbers the positions inside the index and must not need another read of
    // the snapshot.
    EXPECT_EQ(1, s.Reads);
    comparison.ExpectSameAnswers(*index, s.Builder.Snapshot(), "after the deletes");
}

// The portal-cache stand-in tells its changes through the ULB cache itself.
class LifeCycleIndexOverTheCache : public test::TPortalCacheTest {};

TEST_F(LifeCycleIndexOverTheCache, FollowsTheCachesWritesAndReadsAnewAfterARefresh) {
    TLifeCycleIndexCache cache;
    auto guids = AddCategories({NewCategory("Resistors").Get(), NewCategory("Capacitors").Get()});
    // Raw for the same reason as before: a held shared pointer would keep the cache from updating
    // this index in place.
    const TLifeCycleIndex* index = cache.Current(ULB.Get()).get();
    ASSERT_TRUE(index);
    const std::u16string workspace(WideString(std::string(test::SeedWorkspaceGUID)).View());
    ASSERT_EQ(1u, index->Named(TNameKey::CategoryName, u"resistors", workspace).size());

    auto more = AddCategories({NewCategory("Inductors").Get()});
    auto renamed = NewCategory("Diodes");
    // Giving the new record the GUID of Resistors makes the update a rename of that category, so
    // the old name must disappear and the new one lead to the same GUID.
    renamed->SetGUID(WideString(guids[0]).c_bstr());
    ASSERT_EQ(ULB->UpdateCategories(1, test::ListOf({renamed.Get()}).Get(), nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(ULB->DeleteCategories(1, WideString(guids[1]).c_bstr(), nullptr, nullptr, nullptr), S_OK);

    TLifeCycleIndexPtr followed = cache.Current(ULB.Get());
    EXPECT_EQ(index, followed.get()) << "followed, not built anew";
    EXPECT_EQ(Version(), followed->Version());
    EXPECT_TRUE(followed->Named(TNameKey::CategoryName, u"resistors", workspace).empty());
    EXPECT_EQ(1u, followed->Named(TNameKey::CategoryName, u"DIODES", workspace).size());
    EXPECT_NE(nullptr, followed->Find<IULB_Category>(WideString(more[0])));
    EXPECT_EQ(nullptr, followed->Find<IULB_Category>(WideString(guids[1])));
    // The texts include the GUID of the deleted category, so both indexes must agree that it is
    // gone.
    const TIndexComparison comparison({"", guids[0], guids[1], more[0], "Diodes", "Inductors", std::string(test::SeedWorkspaceGUID)});
    comparison.ExpectSameAnswers(*followed, Snapshot().Get(), "after the writes");
    // Released before the refresh, so that no index is held when the cache is asked again.
    followed = nullptr;

    ASSERT_EQ(ULB->RefreshTypes(WideString("ULB_Category").c_bstr(), 1), S_OK);
    Pump();
    // There is no count of reads for the real cache here, so the test checks only that the answers
    // still match the snapshot after the refresh, not which way the index was brought up to date.
    followed = cache.Current(ULB.Get());
    EXPECT_NE(nullptr, followed->Find<IULB_Category>(WideString(more[0])));
    comparison.ExpectSameAnswers(*followed, Snapshot().Get(), "after reading the categories anew");
}

}  // namespace
}  // namespace velmora
