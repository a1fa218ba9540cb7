/*
 * Checks the helpers that prepare records for a transaction: the temporary IDs of new records, the
 * order in which records are sorted, the search for references to temporary IDs, and the copying
 * and searching of lists. Records are made with a chosen GUID, put in an interface list, run
 * through a helper and read back as GUID texts, so that an expected order can be written as plain
 * strings. Where records share a GUID or a sort key, object addresses are compared instead. Each
 * test builds its own records and lists; only the counter behind the temporary IDs carries over
 * from call to call.
 */
#include "src/model/ULB_Transactions.h"

#include "rtl/KorvexPortalService_ULB.h"
#include "src/model/LifeCycleManager_Index.h"
#include "tests/support/PortalTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TArg;

template <class TClass, class I>
ComPtr<I> NewTransactionRecord(std::u16string_view guid) {
    ComPtr<I> record = NewPortalObject<TClass>().template As<I>();
    record->SetGUID(TArg(guid));
    return record;
}

std::string GUIDOf(IUnknown* record) { return RecordGUID(record).ToUtf8(); }

// Keeps the order of the list and names a record held twice two times, so a comparison also
// catches a lost or doubled item.
std::vector<std::string> GUIDs(IInterfaceList* list) {
    std::vector<std::string> guids;
    for (int i = 0; i < list->GetCount(); ++i) guids.push_back(GUIDOf(list->Get(i).Get()));
    return guids;
}

// The text is a question mark and sixteen digits. The counter has 32 bits, so the upper eight
// digits stay zero: 11 ends in B, and -1 gives eight zeros and then FFFFFFFF, not the sixteen Fs
// that widening with the sign would give.
TEST(TemporaryIDs, TheCounterIsWrittenAsSixteenUpperCaseHexDigits) {
    struct Case {
        int32_t Counter;
        const char* Text;
    };
    const Case cases[] = {
        {1, "?0000000000000001"},
        {2, "?0000000000000002"},
        {3, "?0000000000000003"},
        {11, "?000000000000000B"},
        {16, "?0000000000000010"},
        {0x7FFFFFFF, "?000000007FFFFFFF"},
        // Past the signed range the 32-bit pattern is written.
        {-1, "?00000000FFFFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Counter);
        EXPECT_EQ(c.Text, FormatTemporaryID(c.Counter).ToUtf8());
    }
}

TEST(TemporaryIDs, EachCallGivesTheNextCounterValue) {
    // The first ID only sets the base, so the test does not depend on how many IDs were handed out
    // before it.
    const std::string first = NewTemporaryID().ToUtf8();
    ASSERT_EQ(17u, first.size());
    // Drops the question mark and reads the rest as hex: a text ending in 0B gives 11, and the
    // next two calls must then end in 0C and 0D.
    const int32_t counter = int32_t(std::stoul(first.substr(1), nullptr, 16));
    EXPECT_EQ(FormatTemporaryID(counter + 1).ToUtf8(), NewTemporaryID().ToUtf8());
    EXPECT_EQ(FormatTemporaryID(counter + 2).ToUtf8(), NewTemporaryID().ToUtf8());
    EXPECT_TRUE(IsTemporaryID(NewTemporaryID()));
}

// Just the first character decides: a lone question mark is enough, while one after a space or at
// the end of the text does not count.
TEST(TemporaryIDs, OnlyATextStartingWithAQuestionMarkIsTemporary) {
    struct Case {
        const char* Text;
        bool Temporary;
    };
    const Case cases[] = {
        {"", false},
        {"?", true},
        {"?0000000000000001", true},
        {"?anything", true},
        {" ?0000000000000001", false},
        {"5EED0800-0000-4000-8000-000000000001", false},
        {"0000000000000001?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Temporary, IsTemporaryID(WideString(std::string(c.Text))));
    }
}

TEST(TransactionOrder, WorkspacesFirstThenDesignItemsThenExistingBeforeNewRecordsOfAKind) {
    // The orders below hold bare pointers, so these four variables must keep the records alive
    // until the last sort is done.
    auto existingCategory = NewTransactionRecord<TULB_Category, IULB_Category>(u"C-REAL");
    auto newCategory = NewTransactionRecord<TULB_Category, IULB_Category>(u"?0000000000000101");
    auto newItem = NewTransactionRecord<TULB_DItem, IULB_DItem>(u"?0000000000000102");
    auto newWorkspace = NewTransactionRecord<TULB_Workspace, IULB_Workspace>(u"?0000000000000103");
    // Every starting order sorts the same way.
    const std::vector<std::vector<IUnknown*>> orders = {
        {existingCategory.Get(), newCategory.Get(), newItem.Get(), newWorkspace.Get()},
        {newCategory.Get(), newWorkspace.Get(), existingCategory.Get(), newItem.Get()},
        {newWorkspace.Get(), newItem.Get(), newCategory.Get(), existingCategory.Get()},
        {newItem.Get(), existingCategory.Get(), newWorkspace.Get(), newCategory.Get()},
    };
    for (const auto& order : orders) {
        ComPtr<IInterfaceList> list = NewInterfaceList();
        for (IUnknown* record : order) list->Add(record);
        SortTransactionObjects(list.Get());
        // C-REAL comes before the new category although a plain text comparison would put the
        // question mark ahead of the C: within a kind it is the ID state that counts.
        EXPECT_EQ((std::vector<std::string>{"?0000000000000103", "?0000000000000102", "C-REAL", "?0000000000000101"}),
                  GUIDs(list.Get()));
    }
}

// For different kinds the result is the second record's kind minus the first's, so the higher kind
// sorts first: category against check item is 0 - 2 = -2. Within one kind a real ID sorts before a
// temporary one, shown by -1 and 1.
TEST(TransactionOrder, ComparesKindsBeforeIDStates) {
    auto category = NewTransactionRecord<TULB_Category, IULB_Category>(u"?1");
    auto realCategory = NewTransactionRecord<TULB_Category, IULB_Category>(u"C1");
    auto bom = NewTransactionRecord<TULB_BomItem, IULB_BomItem>(u"B1");
    auto check = NewTransactionRecord<TULB_ActionCheckItem, IULB_ActionCheckItem>(u"A1");
    auto permission = NewPortalObject<TULB_PermissionData>().As<IULB_PermissionData>();
    // Category is kind 2, BomItem 1, ActionCheckItem 0, a record of no kind 30.
    EXPECT_EQ(-1, CompareTransactionObjects(category.Get(), bom.Get()));
    EXPECT_EQ(1, CompareTransactionObjects(bom.Get(), category.Get()));
    EXPECT_EQ(-2, CompareTransactionObjects(category.Get(), check.Get()));
    EXPECT_EQ(1, CompareTransactionObjects(category.Get(), realCategory.Get()));
    EXPECT_EQ(-1, CompareTransactionObjects(realCategory.Get(), category.Get()));
    EXPECT_EQ(0, CompareTransactionObjects(realCategory.Get(), realCategory.Get()));
    EXPECT_EQ(30, TransactionKindOf(permission.Get()));
    // With kind 30 the permission record sorts ahead of the category: 2 - 30 = -28.
    EXPECT_EQ(-28, CompareTransactionObjects(permission.Get(), category.Get()));
}

TEST(TransactionOrder, TheQuicksortOrdersAnyRangeItIsGiven) {
    // Numbers as GUIDs of design items; the compare reads them back.
    auto compare = [](IUnknown* a, IUnknown* b) { return std::stoi(GUIDOf(a)) - std::stoi(GUIDOf(b)); };
    const std::vector<int> values = {5, 3, 9, 1, 3, 8, 0, 7, 2, 6, 4, 9, 1};
    ComPtr<IInterfaceList> list = NewInterfaceList();
    for (int v : values) list->Add(NewTransactionRecord<TULB_DItem, IULB_DItem>(WideString(std::to_string(v)).View()).Get());
    // Items 2..9 only: the ends stay where they were.
    SortInterfaceList(list.Get(), 2, 9, compare);
    EXPECT_EQ((std::vector<std::string>{"5", "3", "0", "1", "2", "3", "6", "7", "8", "9", "4", "9", "1"}),
              GUIDs(list.Get()));
    SortInterfaceList(list.Get(), 0, list->GetCount() - 1, compare);
    EXPECT_EQ((std::vector<std::string>{"0", "1", "1", "2", "3", "3", "4", "5", "6", "7", "8", "9", "9"}),
              GUIDs(list.Get()));
    // An empty list and a one-item range are left alone.
    ComPtr<IInterfaceList> empty = NewInterfaceList();
    SortTransactionObjects(empty.Get());
    // A null list is accepted and nothing is done.
    SortTransactionObjects(nullptr);
    EXPECT_EQ(0, empty->GetCount());
}

TEST(TransactionOrder, TheWholeListSortsAsTheQuicksortWithTheRecordsCompare) {
    // Many records of few keys: the order of records with equal keys is the quicksort's own, and
    // a record held twice keeps both places.
    ComPtr<IInterfaceList> list = NewInterfaceList();
    for (int i = 0; i < 500; ++i) {
        // 7919 and 500 have no common factor, so the number differs for each i below 500. Every
        // third GUID starts with G and reads as real, the others as temporary.
        const WideString guid((i % 3 ? "?" : "G") + std::to_string((i * 7919) % 500));
        if (i % 4 == 0)
            list->Add(NewTransactionRecord<TULB_Category, IULB_Category>(guid.View()).Get());
        else if (i % 4 == 1)
            list->Add(NewTransactionRecord<TULB_DItem, IULB_DItem>(guid.View()).Get());
        else if (i % 4 == 2)
            list->Add(NewTransactionRecord<TULB_DItemRevision, IULB_DItemRevision>(guid.View()).Get());
        else
            list->Add(list->Get(i / 2).Get());
    }
    // The copy is taken before either sort, since the place of records with equal keys depends on
    // the order the quicksort starts from.
    ComPtr<IInterfaceList> expected = CopyInterfaceList(list.Get());
    SortInterfaceList(expected.Get(), 0, expected->GetCount() - 1, &CompareTransactionObjects);
    SortTransactionObjects(list.Get());
    ASSERT_EQ(expected->GetCount(), list->GetCount());
    for (int i = 0; i < list->GetCount(); ++i) {
        SCOPED_TRACE(i);
        // Addresses are compared, because a GUID alone would not tell two different records with
        // the same text apart.
        EXPECT_EQ(expected->Get(i).Get(), list->Get(i).Get());
    }
}

// Each reference is made temporary and then real again before the next is touched, so each true
// result comes from a single field: design item, category, phase, then owner workspace.
TEST(TransactionOrder, ARevisionRefersToATemporaryIDUntilEveryReferenceIsReal) {
    auto revision = NewTransactionRecord<TULB_DItemRevision, IULB_DItemRevision>(u"?0000000000000201");
    EXPECT_FALSE(RefersToTemporaryID(revision.Get())) << "its own GUID is no reference";
    revision->SetDItemGUID(TArg(u"?0000000000000202"));
    EXPECT_TRUE(RefersToTemporaryID(revision.Get()));
    revision->SetDItemGUID(TArg(u"D-REAL"));
    EXPECT_FALSE(RefersToTemporaryID(revision.Get()));
    revision->SetCategoryGUID(TArg(u"?0000000000000203"));
    EXPECT_TRUE(RefersToTemporaryID(revision.Get()));
    revision->SetCategoryGUID(TArg(u"C-REAL"));
    revision->SetPhaseGUID(TArg(u"?7"));
    EXPECT_TRUE(RefersToTemporaryID(revision.Get()));
    revision->SetPhaseGUID(TArg(u"P-REAL"));
    revision->SetOwnerWorkspaceGUID(TArg(u"?8"));
    EXPECT_TRUE(RefersToTemporaryID(revision.Get())) << "a record of a new workspace waits for it";
    revision->SetOwnerWorkspaceGUID(TArg(u"W-REAL"));
    EXPECT_FALSE(RefersToTemporaryID(revision.Get()));
    EXPECT_FALSE(RefersToTemporaryID(nullptr));
}

// The match respects case, so Abc-1 finds nothing and leaves all three items. A hit is removed
// from the list, which is why the same search first gives a and then c. A null list gives an empty
// result.
TEST(TransactionLists, ExtractTakesTheFirstExactMatchOnly) {
    auto a = NewTransactionRecord<TULB_Category, IULB_Category>(u"abc-1");
    auto b = NewTransactionRecord<TULB_Category, IULB_Category>(u"ABC-1");
    auto c = NewTransactionRecord<TULB_Category, IULB_Category>(u"abc-1");
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(a.Get());
    list->Add(b.Get());
    list->Add(c.Get());
    EXPECT_FALSE(ExtractObjectByGUID(list.Get(), WideString("Abc-1")));
    EXPECT_EQ(3, list->GetCount());
    ComPtr<IUnknown> found = ExtractObjectByGUID(list.Get(), WideString("abc-1"));
    EXPECT_EQ(static_cast<IUnknown*>(a.Get()), found.Get());
    EXPECT_EQ((std::vector<std::string>{"ABC-1", "abc-1"}), GUIDs(list.Get()));
    EXPECT_EQ(static_cast<IUnknown*>(c.Get()), ExtractObjectByGUID(list.Get(), WideString("abc-1")).Get());
    EXPECT_FALSE(ExtractObjectByGUID(nullptr, WideString("abc-1")));
}

// The copy is shallow: both lists hold the same record objects, but deleting an entry from one
// leaves the other's count alone.
TEST(TransactionLists, ACopyHoldsTheSameItemsInANewList) {
    auto a = NewTransactionRecord<TULB_Category, IULB_Category>(u"A");
    auto b = NewTransactionRecord<TULB_DItem, IULB_DItem>(u"B");
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(a.Get());
    list->Add(b.Get());
    ComPtr<IInterfaceList> copy = CopyInterfaceList(list.Get());
    ASSERT_NE(list.Get(), copy.Get());
    ASSERT_EQ(2, copy->GetCount());
    EXPECT_EQ(list->Get(0).Get(), copy->Get(0).Get());
    EXPECT_EQ(list->Get(1).Get(), copy->Get(1).Get());
    copy->Delete(0);
    EXPECT_EQ(2, list->GetCount());
}

}  // namespace
}  // namespace velmora
