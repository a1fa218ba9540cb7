#include "rtl/xp/XPTreeList.h"

#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <string>
#include <vector>

namespace {

using namespace velmora;

// Rows of "key, other" texts, sorted by the module's rule on a plain tree list and on the grid.
class XPTreeListSortTest : public vcl::test::VclTest, public ::testing::WithParamInterface<bool> {
protected:
    XPTreeListSortTest() {
        InstallXPTreeListSort();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FTree = GetParam() ? new TXPTreeList(FForm) : new TdxTreeList(FForm);
        FTree->SetParent(FForm);
        FTree->SetBounds(0, 0, 300, 200);
        for (const char* name : {"Key", "Other", "Third"}) {
            TdxTreeListColumn* c = FTree->CreateColumn(TdxTreeListColumn::Class);
            c->SetName(name);
        }
        FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoAutoSort});
        FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoAutoSortRefresh, aoMultiSort});
    }
    ~XPTreeListSortTest() override {
        FForm->Free();
        RemoveXPTreeListSort();
    }
    void Fill(const std::vector<std::vector<std::string>>& rows) {
        FTree->BeginUpdate();
        for (const auto& texts : rows) {
            TdxTreeListNode* n = FTree->Add();
            for (size_t i = 0; i < texts.size(); ++i) n->SetStrings(int(i), texts[i]);
        }
        FTree->EndUpdate();
    }
    std::vector<std::string> Order(int column = 0) {
        std::vector<std::string> out;
        for (int i = 0; i < FTree->Count(); ++i) out.push_back(FTree->Items(i)->Strings(column));
        return out;
    }
    TForm* FForm;
    TdxTreeList* FTree;
};

struct SortCase {
    const char* Name;
    std::vector<std::vector<std::string>> Rows;
    TdxTreeListColumnSort Key;
    int ReadColumn;
    std::vector<std::string> Expected;
};

TEST_P(XPTreeListSortTest, OrdersRowsByValueThenByAllTextsThenByInsertion) {
    const SortCase cases[] = {
        {"numbers in text by value", {{"Item 10"}, {"Item 9"}, {"Item 1"}}, csUp, 0, {"Item 1", "Item 9", "Item 10"}},
        {"signed decimals as numbers", {{"3"}, {"-5"}, {"0.5"}}, csUp, 0, {"-5", "0.5", "3"}},
        // Only plain decimals read as numbers: "1e5" and "1f" compare run by run.
        {"no exponent", {{"2"}, {"1f"}, {"1e5"}}, csUp, 0, {"1e5", "1f", "2"}},
        {"descending", {{"Item 9"}, {"Item 10"}, {"Item 1"}}, csDown, 0, {"Item 10", "Item 9", "Item 1"}},
        // Keys equal but for case: the other columns decide, whatever the direction.
        {"case ties by other columns", {{"abc", "z"}, {"ABC", "a"}}, csUp, 1, {"a", "z"}},
        {"case ties ascending when descending", {{"abc", "z"}, {"ABC", "a"}}, csDown, 1, {"a", "z"}},
        {"equal rows in insertion order", {{"x", "y", "1"}, {"X", "Y", "1"}, {"x", "y", "1"}}, csUp, 0, {"x", "X", "x"}},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FTree->Clear();
        FTree->Columns(0)->SetSorted(csNone);
        Fill(c.Rows);
        FTree->Columns(0)->SetSorted(c.Key);
        EXPECT_EQ(c.Expected, Order(c.ReadColumn));
    }
}

TEST_P(XPTreeListSortTest, TwoSortedColumnsEachWithItsDirectionAndInsertionKeepsTheOrder) {
    Fill({{"b", "1"}, {"a", "2"}, {"b", "10"}, {"a", "9"}});
    FTree->Columns(0)->SetSorted(csUp);
    FTree->Columns(1)->SetSorted(csDown);
    EXPECT_EQ((std::vector<std::string>{"a", "a", "b", "b"}), Order(0));
    EXPECT_EQ((std::vector<std::string>{"9", "2", "10", "1"}), Order(1));
    // A new row and a changed text take their places by the same rule.
    TdxTreeListNode* added = FTree->Add();
    added->SetStrings(0, "a");
    added->SetStrings(1, "5");
    EXPECT_EQ((std::vector<std::string>{"9", "5", "2", "10", "1"}), Order(1));
    FTree->Items(0)->SetStrings(0, "c");
    EXPECT_EQ((std::vector<std::string>{"5", "2", "10", "1", "9"}), Order(1));
}

TEST_P(XPTreeListSortTest, CaseInsensitiveKeysAndLongKeysSortWithoutFault) {
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoCaseInsensitive});
    const std::string longA(10000, 'a'), longB = std::string(9999, 'a') + "b";
    Fill({{longB}, {"é"}, {"É1"}, {longA}});
    FTree->Columns(0)->SetSorted(csUp);
    // Upper-cased once: "é" and "É1" meet as "É" and "É1", the shorter sequence first.
    EXPECT_EQ((std::vector<std::string>{longA, longB, "é", "É1"}), Order(0));
}

// The whole-list sort ranks keys and skips columns that never differ; it must still order the
// rows exactly as the rule for two rows does: many equal keys, keys equal but for their texts
// ("1" and "1.0", letter case), empty cells, a column alike in every row before the one that decides.
TEST_P(XPTreeListSortTest, TheWholeListSortsAsTheRuleForTwoRowsOrdersThem) {
    const char* keys[] = {"", "1", "1.0", "10", "2", "a", "A", "b 2", "B 10", "-1"};
    const char* others[] = {"", "x", "X", "y", "x 2", "x 10"};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 400; ++i) rows.push_back({keys[(i * 7) % 10], "same", others[(i * 5) % 6]});
    FTree->SetOptionsEx(FTree->OptionsEx() - TdxTreeListOptionsEx{aoMultiSort});
    for (TdxTreeListColumnSort direction : {csUp, csDown}) {
        SCOPED_TRACE(direction == csUp ? "ascending" : "descending");
        FTree->Clear();
        FTree->Columns(0)->SetSorted(csNone);
        Fill(rows);
        FTree->Columns(0)->SetSorted(direction);
        ASSERT_EQ(400, FTree->Count());
        for (int i = 0; i + 1 < FTree->Count(); ++i)
            ASSERT_LT(XPTreeListCompareRows(*FTree, FTree->Items(i), FTree->Items(i + 1)), 0)
                << "rows " << i << " and " << i + 1 << ": " << FTree->Items(i)->Strings(0) << " "
                << FTree->Items(i)->Strings(2) << " | " << FTree->Items(i + 1)->Strings(0) << " "
                << FTree->Items(i + 1)->Strings(2);
    }
}

// The same with two sorted columns in every pair of directions: rows that tie on the first key
// are ordered by the second, and rows that tie on both by their texts, then by insertion.
TEST_P(XPTreeListSortTest, TwoKeysInEveryDirectionSortTheWholeListAsTheRuleForTwoRows) {
    const char* keys[] = {"", "1", "1.0", "10", "a", "A", "b 2"};
    const char* seconds[] = {"x", "X", "2", "10", ""};
    const char* thirds[] = {"p", "P", "q"};
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 300; ++i) rows.push_back({keys[(i * 3) % 7], thirds[(i * 7) % 3], seconds[(i * 11) % 5]});
    const TdxTreeListColumnSort directions[][2] = {{csUp, csUp}, {csUp, csDown}, {csDown, csUp}, {csDown, csDown}};
    for (const auto& direction : directions) {
        SCOPED_TRACE(std::string(direction[0] == csUp ? "up" : "down") + "/" + (direction[1] == csUp ? "up" : "down"));
        FTree->Clear();
        FTree->Columns(0)->SetSorted(csNone);
        FTree->Columns(2)->SetSorted(csNone);
        Fill(rows);
        FTree->Columns(0)->SetSorted(direction[0]);
        FTree->Columns(2)->SetSorted(direction[1]);
        ASSERT_EQ(300, FTree->Count());
        for (int i = 0; i + 1 < FTree->Count(); ++i)
            ASSERT_LT(XPTreeListCompareRows(*FTree, FTree->Items(i), FTree->Items(i + 1)), 0)
                << "rows " << i << " and " << i + 1 << ": " << FTree->Items(i)->Strings(0) << " "
                << FTree->Items(i)->Strings(2) << " " << FTree->Items(i)->Strings(1) << " | "
                << FTree->Items(i + 1)->Strings(0) << " " << FTree->Items(i + 1)->Strings(2) << " "
                << FTree->Items(i + 1)->Strings(1);
    }
}

TEST_P(XPTreeListSortTest, AnsiSortAndOnCompareIgnoreTheModulesRule) {
    Fill({{"Item 10"}, {"Item 9"}});
    FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoAnsiSort});
    FTree->Columns(0)->SetSorted(csUp);
    EXPECT_EQ((std::vector<std::string>{"Item 10", "Item 9"}), Order());  // code points
    FTree->Columns(0)->SetSorted(csNone);
    FTree->SetOptionsEx(FTree->OptionsEx() - TdxTreeListOptionsEx{aoAnsiSort});
    FTree->OnCompare = [](TObject*, TdxTreeListNode* a, TdxTreeListNode* b, int& r) { r = -a->Strings(0).compare(b->Strings(0)); };
    FTree->Columns(0)->SetSorted(csUp);
    EXPECT_EQ((std::vector<std::string>{"Item 9", "Item 10"}), Order());
    FTree->OnCompare = nullptr;
    FTree->Columns(0)->SetSorted(csDown);
    EXPECT_EQ((std::vector<std::string>{"Item 10", "Item 9"}), Order());
}

INSTANTIATE_TEST_SUITE_P(PlainAndGrid, XPTreeListSortTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "XPTreeList" : "TdxTreeList"; });

TEST(XPTreeListSortStartup, TheLibrarysStartupInstallsTheSortAndItsShutDownRemovesIt) {
    StartXPLibrary();
    EXPECT_TRUE(bool(TreeListCompareHook()));
    EXPECT_TRUE(bool(TreeListSortOrderHook()));
    FinishXPLibrary();
    EXPECT_FALSE(bool(TreeListCompareHook()));
    EXPECT_FALSE(bool(TreeListSortOrderHook()));
}

}  // namespace
