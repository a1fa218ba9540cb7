// The D-Items frame followed into by links and answering the panel, over the D-Items fixture
// store: each link kind's page and selection, a revision that is not there, the link hints, and
// a refresh or the same workspace again keeping category, item and revision focused.
#include "rtl/xp/XPTabs.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace velmora::test;
namespace fx = velmora::test::ditems;

class VelmoraNavigation : public TDItemsFrameTest {
public:
    std::string Page() {
        TXPTabSheet* page = Frame->Find<TXPPageControl>("DItemTabs")->ActivePage();
        return page ? page->Name() : std::string();
    }
    void SetPage(const char* Sheet) {
        Frame->Find<TXPPageControl>("DItemTabs")->SetActivePage(Frame->Find<TXPTabSheet>(Sheet));
    }
    std::string FocusedCategory() { return FocusedText(Frame->Grid_Categories, "CategoryColumn_GUID"); }
    std::string FocusedItem() { return FocusedText(Frame->Grid_DItems, "DItemColumn_DItemGUID"); }
    std::string FocusedRevision() { return FocusedText(Frame->Grid_Revisions, "RevisionColumn_GUID"); }
};

TEST_F(VelmoraNavigation, EachKindShowsTheRevisionOnItsPageWithItsRows) {
    const struct {
        uint8_t Kind;
        const char* Page;
        const char* FocusedRelationship;     // nullptr: not checked
        std::vector<std::string> Inventory;  // selected stock rows; "*" not checked
    } cases[] = {
        {0, "TabSheet_Specs", nullptr, {"*"}},
        {1, "TabSheet_WhereUsed", nullptr, {"*"}},
        {2, "TabSheet_BOM", nullptr, {"*"}},
        {3, "TabSheet_BOMTree", nullptr, {"*"}},
        {4, "TabSheet_SourceTree", nullptr, {"*"}},
        // The first row: vendors descending, Bolt's PN-2 before Acme's PN-1.
        {5, "TabSheet_Sourcing", fx::SourcePN2, {"*"}},
        // PN-1's 5.00 (4.60 EUR from 1,000 pieces) against PN-2's 6.00.
        {6, "TabSheet_Sourcing", fx::SourcePN1, {"*"}},
        {7, "TabSheet_Inventory", nullptr, {"*"}},
        {8, "TabSheet_Inventory", nullptr, {fx::StockAtA}},
        {9, "TabSheet_Inventory", nullptr, {}},
        {10, "TabSheet_Inventory", nullptr, {fx::StockToB}},
        {11, "TabSheet_LifeCycle", nullptr, {"*"}},  // the page the test left
        {200, "TabSheet_LifeCycle", nullptr, {"*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        // From elsewhere: RES0003 in Resistors, on the Life Cycle page.
        Frame->SelectWorkspace(Workspace().Get(), false);
        Frame->LoadCategories(fx::Beta, fx::Resistors, true);
        SetPage("TabSheet_LifeCycle");
        ASSERT_EQ(FocusedCategory(), fx::Resistors);

        Frame->NavigateTo(Workspace().Get(), fx::RES0001_W, c.Kind);
        EXPECT_EQ(FocusedCategory(), fx::Chip);
        EXPECT_EQ(FocusedItem(), fx::RES0001);
        EXPECT_EQ(FocusedRevision(), fx::RES0001_W);
        EXPECT_EQ(Page(), c.Page);
        EXPECT_TRUE(Frame->IsViewIdle()) << "the update guard is released";
        if (c.FocusedRelationship) {
            EXPECT_EQ(FocusedText(Frame->Grid_SourceRelationships, "MItemColumn_GUID"), c.FocusedRelationship);
        }
        if (c.Inventory != std::vector<std::string>{"*"}) {
            EXPECT_EQ(SelectedTexts(Frame->Grid_Inventory, "InventoryColumn_GUID"), c.Inventory);
        }
    }
}

// A link that turns the page ends on that page for the revision it leads to. The page turns
// before the revisions list is filled for the new item, so it first shows the revision still
// focused: RES0002-B's BOM asks for the live quotes of its rows' vendor items on the way.
TEST_F(VelmoraNavigation, ALinkToAnotherRevisionsPageShowsItThereAfterShowingItForTheRevisionLeft) {
    ShowChip(fx::RES0002_B);
    SetPage("TabSheet_LifeCycle");
    Panel->Requested.clear();
    Frame->NavigateTo(Workspace().Get(), fx::RES0003_W, 2);
    EXPECT_EQ(Page(), "TabSheet_BOM");
    EXPECT_EQ(FocusedRevision(), fx::RES0003_W);
    EXPECT_TRUE(Frame->IsViewIdle());
    // RES0002-B's two BOM rows each use RES0001-W, sold as PN-1 and PN-2.
    EXPECT_EQ((std::vector<std::string>{fx::PN1, fx::PN2, fx::PN1, fx::PN2}), Panel->Requested);
    // RES0003-W has no BOM: nothing of the revision left stays on the page.
    EXPECT_EQ(0, Frame->Grid_BomItems->Count());
    EXPECT_EQ("Bill Of Materials", Frame->Find<TControl>("Label_BomHeader")->Caption());
}

TEST_F(VelmoraNavigation, TheLowestPriceIsFoundAmongThePricesShownAndTheFirstOfEqualOnesStays) {
    ShowChip(fx::RES0001_W);
    SetPage("TabSheet_Sourcing");
    Frame->ShowRevisionDetails(fx::RES0001_W);
    TdxTreeList* tree = Frame->Grid_SourceRelationships;
    ASSERT_EQ(tree->Count(), 2);
    const int price = Column("MItemColumn_QuotePrice")->Index();
    const struct {
        const char* First;
        const char* Second;
        int Focused;  // -1: the focus stays where it was
    } cases[] = {
        {"7.00", "3.00", 1}, {"3.00", "3.00", 0}, {"", "abc", -1}, {"n/a", "8.10", 1}, {"2.50", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.First) + " / " + c.Second);
        tree->Items(0)->SetStrings(price, c.First);
        tree->Items(1)->SetStrings(price, c.Second);
        TdxTreeListNode* before = tree->Items(1 - (c.Focused < 0 ? 0 : c.Focused));
        before->SetFocused(true);
        Frame->SelectLowestQuoteRelationship();
        EXPECT_EQ(tree->FocusedNode(), c.Focused < 0 ? before : tree->Items(c.Focused));
    }
}

TEST_F(VelmoraNavigation, ARevisionThatIsNotThereReloadsTheWorkspaceOrClearsWithoutOne) {
    ShowChip(fx::RES0002_A);
    Frame->NavigateTo(Workspace().Get(), "0D150000-0000-4000-8000-0000000000FF", 2);
    EXPECT_EQ(Frame->GetWorkspaceGUID(), fx::Beta);
    // Reloaded: the category tree keeps its state, the lists below start from their first rows.
    EXPECT_EQ(FocusedCategory(), fx::Chip);
    EXPECT_EQ(FocusedItem(), fx::RES0001);
    EXPECT_EQ(FocusedRevision(), fx::RES0001_W);
    EXPECT_TRUE(Frame->IsViewIdle());

    Frame->NavigateTo(nullptr, fx::RES0001_W, 2);
    EXPECT_EQ(Frame->GetWorkspaceGUID(), "");
    EXPECT_EQ(Frame->Grid_Categories->Count(), 0);
    EXPECT_EQ(Frame->Grid_DItems->Count(), 0);
    EXPECT_TRUE(Frame->IsViewIdle());
}

TEST_F(VelmoraNavigation, HintsNameTheRevisionOrAreEmptyWithoutIt) {
    const struct {
        const char* GUID;
        uint8_t Kind;
        const char* Expected;
    } cases[] = {
        {fx::RES0001_W, 6, "Click to view sourcing for d-item revision RES0001-W"},
        {fx::RES0002_B, 2, "Click to view d-item revision RES0002-B"},
        {fx::RES0001_W, 8, "Click to view inventory for d-item revision RES0001-W"},
        {fx::RES0001_W, 0, "Click to view d-item revision RES0001-W in D-Items tab"},
        {"0D150000-0000-4000-8000-0000000000FF", 6, ""},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        std::string text = "stale";
        Frame->GetLinkHint(c.GUID, c.Kind, text);
        EXPECT_EQ(text, c.Expected) << c.GUID << " " << int(c.Kind);
    }
}

TEST_F(VelmoraNavigation, TheSameWorkspaceAgainOrARefreshKeepsCategoryItemAndRevision) {
    ShowChip(fx::RES0002_A);
    ASSERT_EQ(FocusedRevision(), fx::RES0002_A);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        if (step == 0) Frame->SetWorkspace(Workspace().Get());
        if (step == 1) Frame->RefreshView();
        if (step == 2) Frame->ContactsChanged();
        EXPECT_EQ(FocusedCategory(), fx::Chip);
        EXPECT_EQ(FocusedItem(), fx::RES0002);
        EXPECT_EQ(FocusedRevision(), fx::RES0002_A);
        EXPECT_EQ(Frame->Grid_DItems->Count(), 2);
    }
    // Another workspace (or none) starts over.
    Frame->SetWorkspace(nullptr);
    EXPECT_EQ(Frame->Grid_Categories->Count(), 0);
    Frame->SetWorkspace(Workspace().Get());
    EXPECT_EQ(FocusedCategory(), fx::Resistors);
}

}  // namespace
}  // namespace velmora
