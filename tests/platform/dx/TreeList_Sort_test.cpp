/*
 * Checks how a tree list orders its rows: by ranked sort columns, by an installed hook, by an
 * event handler or by plain code points. The fixture supplies three text columns, and most tests
 * add rows, change the sort state and compare the names read back from the tree. Update brackets
 * postpone sorting to the outermost EndUpdate, so several tests read the order both inside and
 * after one. The hook is set through a free function rather than on a tree, so the fixture removes
 * it after each test. The last tests use comparisons that are inconsistent or that empty the tree
 * while it is being sorted.
 */
#include "platform/dx/TreeList.h"

#include "platform/rtl/SysUtils.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <random>

namespace {

using namespace velmora::dx::test;

class TreeListSortTest : public TreeListTest {
protected:
    // Creation order fixes the text indexes used in the rows below: Quantity 0, Expiry 1, Name 2.
    TreeListSortTest() {
        FQuantity = AddColumn("Quantity");
        FExpiry = AddColumn("Expiry");
        FName = AddColumn("Name");
    }
    // The hook is not tied to one tree, so leaving it set would change the order in whichever test
    // runs next.
    ~TreeListSortTest() override { SetTreeListCompareHook(nullptr); }
    // Rows named by their third column.
    std::vector<std::string> Names(TdxTreeListNode* parent = nullptr) { return Texts(parent, 2); }
    TdxTreeListColumn* FQuantity;
    TdxTreeListColumn* FExpiry;
    TdxTreeListColumn* FName;
};

TEST_F(TreeListSortTest, WithoutSortedColumnsRowsKeepTheirInsertionOrder) {
    for (const char* name : {"c", "a", "b"}) AddRow({"", "", name});
    // Renaming c to z would move it last in a sorted tree. Here it stays first, as no column is
    // sorted.
    FTree->Items(0)->SetStrings(2, "z");
    EXPECT_EQ((std::vector<std::string>{"z", "a", "b"}), Names());
}

// A comparison of the kind the library installs: numbers by value, dates as yyyy-mm-dd texts,
// each sorted column in rank order with its direction.
int FakeHook(TdxTreeList& tree, TdxTreeListNode* a, TdxTreeListNode* b) {
    // A later rank is consulted only when every earlier one compares equal. For quantities 9 and 9
    // the loop goes on to the expiry; for 9 and 25 it returns at once.
    for (int k = 0; k < tree.SortedColumnCount(); ++k) {
        TdxTreeListColumn* c = tree.SortedColumns(k);
        const std::string x = a->Strings(c->Index()), y = b->Strings(c->Index());
        int r = 0;
        // As numbers 9 comes before 100, whereas as texts "100" would come before "9". The
        // yyyy-mm-dd form lets a plain text comparison order dates correctly.
        if (c->Name() == "Quantity")
            r = StrToIntDef(x, 0) < StrToIntDef(y, 0) ? -1 : StrToIntDef(x, 0) > StrToIntDef(y, 0) ? 1 : 0;
        else
            r = x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
        // The direction is applied per column, so an ascending quantity can be combined with a
        // descending expiry.
        if (r) return c->Sorted() == csDown ? -r : r;
    }
    // Zero reports a tie in all ranks and leaves it to the tree to keep the rows in their existing
    // order.
    return 0;
}

TEST_F(TreeListSortTest, SortsSiblingsOfEveryLevelByTheSortedColumnsInRank) {
    SetTreeListCompareHook(FakeHook);
    struct Row {
        const char* Quantity;
        const char* Expiry;
        const char* Name;
    };
    // Two pairs share a quantity and one pair shares an expiry, so each second rank has ties to
    // break. With both ascending, the quantities 9, 9, 25, 100, 100 give q, t, s, r, p, because r
    // expires in 2026 and p in 2027.
    const Row rows[] = {{"100", "2027-03-01", "p"}, {"9", "2026-12-31", "q"}, {"100", "2026-01-15", "r"},
                        {"25", "2027-03-01", "s"},  {"9", "2027-01-01", "t"}};
    struct Case {
        const char* Name;
        TdxTreeListColumnSort Quantity, Expiry;
        bool QuantityFirst;
        std::vector<std::string> Expected;
    };
    // Descending by quantity gives p, r, s, q, t: equal rows keep insertion order there as well,
    // so the result is not simply the ascending list reversed.
    const Case cases[] = {
        {"quantity ascending (equal ones in insertion order)", csUp, csNone, true, {"q", "t", "s", "p", "r"}},
        {"quantity descending", csDown, csNone, true, {"p", "r", "s", "q", "t"}},
        {"quantity, then expiry", csUp, csUp, true, {"q", "t", "s", "r", "p"}},
        {"quantity, then expiry descending", csUp, csDown, true, {"t", "q", "s", "p", "r"}},
        {"expiry, then quantity", csUp, csUp, false, {"r", "q", "t", "s", "p"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        FTree->Clear();
        // Clearing the rows leaves the sorted columns in place, so ranks from the previous case
        // have to be dropped separately.
        FTree->ClearSortedColumns();
        TdxTreeListNode* parent = AddRow({"0", "0", "parent"});
        FTree->BeginUpdate();
        for (const Row& r : rows) {
            AddRow({r.Quantity, r.Expiry, r.Name});
            // The same five rows go below the parent too, which shows that siblings are sorted
            // within their own level.
            AddRow({r.Quantity, r.Expiry, r.Name}, parent);
        }
        // Rank follows the order in which columns become sorted, so the order of these calls is
        // what the flag selects.
        if (k.QuantityFirst) {
            FQuantity->SetSorted(k.Quantity);
            FExpiry->SetSorted(k.Expiry);
        } else {
            FExpiry->SetSorted(k.Expiry);
            FQuantity->SetSorted(k.Quantity);
        }
        FTree->EndUpdate();
        std::vector<std::string> top = Names();
        // The parent is itself a top-level row with quantity 0 and has no place in the expected
        // names.
        std::erase(top, "parent");
        EXPECT_EQ(k.Expected, top);
        EXPECT_EQ(k.Expected, Names(parent)) << "children of the parent sort the same way";
        EXPECT_EQ(k.QuantityFirst ? 0 : 1, FQuantity->SortIndex());
    }
}

TEST_F(TreeListSortTest, WithoutHookOrHandlerCodePointsDecideCaseFoldedWhenAsked) {
    for (const char* name : {"b", "B", "a", "ä", "A"}) AddRow({"", "", name});
    FName->SetSorted(csUp);
    // Code points put capitals first: A is 65, B 66, a 97, b 98 and ä 228.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "a", "b", "ä"}), Names());
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoCaseInsensitive});
    FTree->SortAll();
    // Equal letters keep the order they had.
    EXPECT_EQ((std::vector<std::string>{"A", "a", "B", "b", "ä"}), Names());
    // aoAnsiSort sets the hook aside.
    SetTreeListCompareHook([](TdxTreeList&, TdxTreeListNode* a, TdxTreeListNode* b) { return -a->Strings(2).compare(b->Strings(2)); });
    FTree->SortAll();
    // The hook negates the comparison, which gives the exact reverse of code point order and
    // ignores the case folding still set in the options.
    EXPECT_EQ((std::vector<std::string>{"ä", "b", "a", "B", "A"}), Names());
    FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoAnsiSort});
    // Changing the option sorts again without SortAll. Case-folded ties keep the hook's order, in
    // which a stood before A and b before B.
    EXPECT_EQ((std::vector<std::string>{"a", "A", "b", "B", "ä"}), Names());
}

TEST_F(TreeListSortTest, OnCompareComesFirst) {
    SetTreeListCompareHook(FakeHook);
    for (const char* name : {"bb", "a", "ccc"}) AddRow({"", "", name});
    // Longest text first: lengths 3, 2, 1 give ccc, bb, a. The installed hook would have produced
    // a, bb, ccc, so the result shows which one was asked.
    FTree->OnCompare = [](TObject*, TdxTreeListNode* a, TdxTreeListNode* b, int& compare) {
        compare = int(b->Strings(2).size()) - int(a->Strings(2).size());
    };
    FName->SetSorted(csUp);
    EXPECT_EQ((std::vector<std::string>{"ccc", "bb", "a"}), Names());
}

TEST_F(TreeListSortTest, OrderHoldsOnInsertionAndTextChangeAfterTheBracket) {
    FName->SetSorted(csUp);
    AddRow({"", "", "m"});
    AddRow({"", "", "c"});
    AddRow({"", "", "x"});
    EXPECT_EQ((std::vector<std::string>{"c", "m", "x"}), Names());
    // Row 0 is c; renamed to z it moves behind x without any explicit sort.
    FTree->Items(0)->SetStrings(2, "z");
    EXPECT_EQ((std::vector<std::string>{"m", "x", "z"}), Names());
    // Inside nested brackets the order waits for the outermost end.
    FTree->BeginUpdate();
    FTree->BeginUpdate();
    AddRow({"", "", "a"});
    FTree->Items(0)->SetStrings(2, "y");
    // This closes the inner bracket only. Row 0, which was m, now reads y but keeps its place, and
    // the new a stays at the end.
    FTree->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"y", "x", "z", "a"}), Names());
    FTree->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"a", "x", "y", "z"}), Names());
    // Texts of other columns change nothing.
    FTree->Items(0)->SetStrings(0, "zzz");
    EXPECT_EQ((std::vector<std::string>{"a", "x", "y", "z"}), Names());
    // Held while aoAutoSortRefresh is off, caught up when it comes back.
    FTree->SetOptionsEx(FTree->OptionsEx() - TdxTreeListOptionsEx{aoAutoSortRefresh});
    FTree->Items(0)->SetStrings(2, "zz");
    AddRow({"", "", "b"});
    EXPECT_EQ((std::vector<std::string>{"zz", "x", "y", "z", "b"}), Names());
    FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoAutoSortRefresh});
    EXPECT_EQ((std::vector<std::string>{"b", "x", "y", "z", "zz"}), Names());
}

// Had the bracket remembered that a sort was requested, its end could reorder the rows. What
// counts is the sort state at EndUpdate, which is none in both halves.
TEST_F(TreeListSortTest, ASortSetAndTakenBackInsideABracketLeavesTheRowsAsTheyAre) {
    for (const char* name : {"b", "c", "a"}) AddRow({"", "", name});
    FTree->BeginUpdate();
    FName->SetSorted(csUp);
    FName->SetSorted(csNone);
    FTree->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), Names());
    FTree->BeginUpdate();
    FName->SetSorted(csDown);
    FTree->ClearSortedColumns();
    FTree->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"b", "c", "a"}), Names());
}

// Freed at run time, a sorted column leaves the rows in the order of the sorted columns left.
TEST_F(TreeListSortTest, FreeingASortedColumnSortsByTheColumnsLeft) {
    AddRow({"2", "x", "p"});
    AddRow({"1", "y", "q"});
    AddRow({"2", "a", "r"});
    FQuantity->SetSorted(csUp);
    FExpiry->SetSorted(csUp);
    // q has quantity 1; r and p share quantity 2 and are ordered by expiry, a before x.
    EXPECT_EQ((std::vector<std::string>{"q", "r", "p"}), Names());
    FQuantity->Free();
    // Expiry alone now decides: a, x, y. Name is read at index 1 because the freed column shifted
    // the later ones down.
    EXPECT_EQ((std::vector<std::string>{"r", "p", "q"}), Texts(nullptr, 1));
    // Inside a bracket the order waits for its end.
    FTree->BeginUpdate();
    FName->SetSorted(csDown);
    FExpiry->Free();
    // With Expiry gone too, Name has moved to index 0. The rows still show the order from before
    // the bracket.
    EXPECT_EQ((std::vector<std::string>{"r", "p", "q"}), Texts(nullptr, 0));
    FTree->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"r", "q", "p"}), Texts(nullptr, 0));
}

TEST_F(TreeListSortTest, AnyComparisonEndsWithEveryRowOnce) {
    // A fixed seed makes the generator return the same sequence in each run.
    std::mt19937 random(42);
    const int count = 200;
    for (int i = 0; i < count; ++i) AddRow({"", "", std::to_string(i)});
    // Answers at random, neither consistent nor symmetric.
    FTree->OnCompare = [&](TObject*, TdxTreeListNode*, TdxTreeListNode*, int& compare) { compare = int(random() % 3) - 1; };
    FName->SetSorted(csUp);
    FTree->SortAll();
    std::vector<std::string> names = Names();
    // No particular order can be expected, so both lists are sorted as texts and compared as sets.
    // A lost or doubled row would make them differ.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) expected.push_back(std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, names);
    // Each row's stored index must agree with its position, whatever order the sort arrived at.
    for (int i = 0; i < count; ++i) EXPECT_EQ(i, FTree->Items(i)->Index());
    // An ordered insertion under the same comparison stays in range.
    AddRow({"", "", "new"});
    EXPECT_EQ(count + 1, FTree->Count());
}

// The rows being compared are freed in the middle of the sort that SetSorted starts. The tree must
// give up that sort and stay usable, which the row added afterwards confirms.
TEST_F(TreeListSortTest, AHandlerClearingTheTreeWhileComparingLeavesItEmptyAndSound) {
    for (const char* name : {"b", "a", "c"}) AddRow({"", "", name});
    FTree->OnCompare = [&](TObject*, TdxTreeListNode*, TdxTreeListNode*, int& compare) {
        compare = 1;
        FTree->Clear();
    };
    FName->SetSorted(csUp);
    EXPECT_EQ(0, FTree->Count());
    FTree->OnCompare = nullptr;
    AddRow({"", "", "d"});
    EXPECT_EQ((std::vector<std::string>{"d"}), Names());
}

}  // namespace
