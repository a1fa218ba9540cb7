// The category or revision browser on the D-Items fixture: the lazily filled tree, the
// remembered expansion in the host's options and its comma text, preselection, Enter, and the
// browse entry with and without a locked workspace.
#include "src/panel/browse/Form_BrowseForCategoryOrDItemRevision.h"

#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPTreeList.h"
#include "tests/src/panel/browse/BrowserFixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TBrowserTest;

TEST(ExpandedNodesText, QuotesWhatTheCommaTextRuleQuotesAndReadsItBack) {
    struct TCase {
        std::vector<std::string> Items;
        const char* Text;
    };
    // Blanks, commas, quotes, tabs and the empty item call for quotes, and a quote inside an item
    // is doubled: q"r becomes "q""r". Plain items stay bare.
    const TCase cases[] = {
        {{"A", "B"}, "A,B"},
        {{"x y"}, "\"x y\""},
        {{"q\"r"}, "\"q\"\"r\""},
        {{""}, "\"\""},
        {{"a,b"}, "\"a,b\""},
        {{"tab\there"}, "\"tab\there\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TStringList set;
        ReadExpandedNodes("", set);
        for (const std::string& item : c.Items) set.Add(item);
        EXPECT_EQ(c.Text, ExpandedNodesText(set));
        TStringList back;
        ReadExpandedNodes(ExpandedNodesText(set), back);
        // Comparing the comma texts checks the items and their order in one go.
        EXPECT_EQ(set.CommaText(), back.CommaText());
    }
    // Blanks around items, doubled and empty items, GUIDs differing in case, garbage.
    TStringList read;
    ReadExpandedNodes("  b-1 ,B-1,, \"x\"\"y\" ,b-1", read);
    // Five items are read: b-1, B-1, an empty one from the doubled comma, x"y and b-1 again. The
    // exact repeat is dropped while the one differing in case stays, which leaves four.
    EXPECT_EQ(4, read.Count()) << read.CommaText();
    EXPECT_GE(read.IndexOf("b-1"), 0);
    EXPECT_GE(read.IndexOf("B-1"), 0);
    EXPECT_GE(read.IndexOf("x\"y"), 0);
    // The quotes enclose the whole text, so its commas and control characters belong to quoted
    // content. The test asks only that something is read.
    ReadExpandedNodes("\"unclosed, \x01\x02 ,,,\"", read);
    EXPECT_GE(read.Count(), 1);
    // 100,000 GUIDs go through.
    std::string many;
    // The numbers run from 1000000 to 1099999, all seven digits long, so sorting them as text
    // keeps their numeric order and none needs quotes.
    for (int i = 0; i < 100000; ++i) many += (i ? "," : "") + std::to_string(1000000 + i);
    ReadExpandedNodes(many, read);
    // The list still held the items of the previous read, so the exact count also shows that
    // reading replaces the content.
    EXPECT_EQ(100000, read.Count());
    // Both lengths are 100,000 times 7 digits plus 99,999 commas, which makes 799,999.
    EXPECT_EQ(many.size(), ExpandedNodesText(read).size());
}

class CategoryBrowser : public TBrowserTest {
protected:
    void TearDown() override {
        // The browser writes its expansion to the host's options when it goes, so it has to be
        // freed before the base class removes the host.
        if (Browser) Browser->Free();
        Browser = nullptr;
        TBrowserTest::TearDown();
    }
    // Fills the tree without showing the dialog. The workspace is selected before Refresh, so that
    // the fill works on Beta.
    TBrowseForCategoryForm* OpenBrowser() {
        Browser = Create<TBrowseForCategoryForm>(nullptr);
        Browser->WorkspacesAdapter()->SelectWorkspace(test::ditems::Beta);
        Browser->Refresh();
        return Browser;
    }
    TXPTreeList& Grid() { return *Browser->MainGrid; }
    int Index(const char* Column) { return Browser->Find<TdxTreeListColumn>(Column)->Index(); }
    std::string Name(TdxTreeListNode* Node) { return Node->Strings(Index("NameColumn")); }
    std::vector<std::string> ChildNames(TdxTreeListNode* Node) {
        std::vector<std::string> names;
        for (int i = 0; i < Node->Count(); ++i) names.push_back(Name(Node->Items(i)));
        return names;
    }
    std::string Stored() {
        auto found = Host->Client->Options->Values.find(
            {"Velmora", "TBrowseForCategoryForm", "ExpandedNodes"});
        return found == Host->Client->Options->Values.end() ? "<none>" : found->second;
    }

    TBrowseForCategoryForm* Browser = nullptr;
};

TEST_F(CategoryBrowser, CategoriesAreFilledWhenExpandedAndTheExpansionIsRemembered) {
    OpenBrowser();
    ASSERT_EQ(1, Grid().Count());
    TdxTreeListNode* resistors = Grid().Items(0);
    EXPECT_EQ("Resistors", Name(resistors));
    EXPECT_EQ(TBrowseForCategoryForm::CategoryImage, resistors->ImageIndex());
    EXPECT_EQ(std::vector<std::string>{""}, ChildNames(resistors)) << "a placeholder until expanded";
    // Expanding swaps the placeholder for the category's real children: its subcategory and its
    // own revision.
    resistors->SetExpanded(true);
    std::vector<std::string> children = ChildNames(resistors);
    // Sorted so that the test does not depend on the order in which the children were filled in.
    std::sort(children.begin(), children.end());
    EXPECT_EQ((std::vector<std::string>{"Chip", "RES0003-W"}), children);
    EXPECT_GE(Browser->ExpandedNodes().IndexOf(test::ditems::Resistors), 0);
    TdxTreeListNode* chip = Browser->FindLoadedNode(test::ditems::Chip);
    ASSERT_NE(nullptr, chip);
    // Filling goes one level at a time: Chip is loaded now but holds just its own placeholder.
    EXPECT_EQ(std::vector<std::string>{""}, ChildNames(chip));
    TdxTreeListNode* res3 = Browser->FindLoadedNode(test::ditems::RES0003_W);
    ASSERT_NE(nullptr, res3);
    EXPECT_EQ(TBrowseForCategoryForm::RevisionImage, res3->ImageIndex());
    EXPECT_EQ("Wire-wound resistor", res3->Strings(Index("DescriptionColumn")));
    // A revision is a leaf and gets no placeholder, so there is nothing to expand.
    EXPECT_EQ(0, res3->Count());
    chip->SetExpanded(true);
    EXPECT_EQ(4, chip->Count());
    chip->SetExpanded(false);
    EXPECT_LT(Browser->ExpandedNodes().IndexOf(test::ditems::Chip), 0) << "collapsing forgets";

    Browser->Free();
    // Cleared so that TearDown does not free the same dialog again.
    Browser = nullptr;
    // Chip was collapsed before, so the stored text is the one GUID of Resistors, without quotes
    // or commas.
    EXPECT_EQ(test::ditems::Resistors, Stored()) << "written when the dialog goes";

    // The next dialog reads the set when it shows; the fills after that apply it.
    OpenBrowser();
    EXPECT_FALSE(Grid().Items(0)->Expanded()) << "the fill before showing knows no remembered set";
    Browser->Show();
    Pump();
    EXPECT_GE(Browser->ExpandedNodes().IndexOf(test::ditems::Resistors), 0);
    // Showing only reads the remembered set; this further fill is needed to expand the nodes in
    // it.
    Browser->Refresh();
    ASSERT_EQ(1, Grid().Count());
    EXPECT_TRUE(Grid().Items(0)->Expanded());
    // Chip is loaded without any call to SetExpanded, because the remembered expansion of
    // Resistors filled its children.
    EXPECT_NE(nullptr, Browser->FindLoadedNode(test::ditems::Chip));
}

TEST_F(CategoryBrowser, AStoredCycleOrGarbageNeitherHangsNorBreaksTheFill) {
    // The quoted part is a single item that merely contains Chip's GUID, while the GUID of
    // Resistors stands between commas as an item of its own. Only the latter can match a node.
    Host->Client->Options->Values[{"Velmora", "TBrowseForCategoryForm", "ExpandedNodes"}] =
        std::string(" \"odd , ") + test::ditems::Chip + "\",garbage,," + test::ditems::Resistors + ",\x01";
    OpenBrowser();
    Browser->Show();
    Pump();
    Browser->Refresh();
    ASSERT_EQ(1, Grid().Count());
    EXPECT_TRUE(Grid().Items(0)->Expanded());
    TdxTreeListNode* chip = Browser->FindLoadedNode(test::ditems::Chip);
    ASSERT_NE(nullptr, chip);
    EXPECT_FALSE(chip->Expanded()) << "its quoted GUID carried blanks and a comma";
}

TEST_F(CategoryBrowser, APreselectedNodeIsFoundOnlyWhenLoaded) {
    OpenBrowser();
    EXPECT_FALSE(Browser->Preselect(test::ditems::Chip)) << "under a category not expanded";
    // The letters of this GUID are in lower case, so it matches no node.
    EXPECT_FALSE(Browser->Preselect("0d110000-0000-4000-8000-000000000001")) << "GUIDs compare exactly";
    EXPECT_TRUE(Browser->Preselect(test::ditems::Resistors));
    std::string guid;
    ASSERT_TRUE(Browser->FocusedGUID(guid));
    EXPECT_EQ(test::ditems::Resistors, guid);
    // Preselecting adds the node to the selection as well as focusing it.
    EXPECT_GE(Browser->SelectedNodes().IndexOf(test::ditems::Resistors), 0);
    Grid().Items(0)->SetExpanded(true);
    // The same call would have failed before the line above, which loaded the children of
    // Resistors.
    EXPECT_TRUE(Browser->Preselect(test::ditems::RES0003_W));
}

TEST_F(CategoryBrowser, EnterWithoutModifiersClosesWithOK) {
    OpenBrowser();
    WORD key = VK_RETURN;
    TShiftState shift;
    shift.Include(ssShift);
    // The handler is called directly with Shift held; the modal result must stay untouched before
    // the plain key sets it.
    Grid().OnKeyDown(&Grid(), key, shift);
    EXPECT_EQ(mrNone, Browser->ModalResult());
    Grid().OnKeyDown(&Grid(), key, TShiftState());
    EXPECT_EQ(mrOk, Browser->ModalResult());
}

TEST_F(CategoryBrowser, BrowsingAnswersTheFocusedNodeOrTheGUIDPassedIn) {
    std::string guid = "given";
    bool result = false;
    // BrowseForCategory returns only once its dialog is closed, so result and guid are captured by
    // reference and checked after the script.
    Action = [&] { result = BrowseForCategory("Choose a Category", guid, test::ditems::Beta, true); };
    Step = [&](TCustomForm* form) {
        auto* browser = static_cast<TBrowseForCategoryForm*>(form);
        // In a lambda, ASSERT leaves just the lambda; the script and the rest of the test go on.
        ASSERT_NE(nullptr, browser);
        EXPECT_EQ("Choose a Category", browser->Caption());
        EXPECT_FALSE(browser->WorkspaceCombo->Enabled()) << "the workspace is locked";
        browser->MainGrid->SetFocusedNode(nullptr);
    };
    // The modal form is announced first, because test-run is still busy while the dialog is open.
    // The step and the click that follow act on that open dialog.
    RunScript("expect-modal TBrowseForCategoryForm\ntest-run\ntest-do\nclick OKButton\n");
    EXPECT_TRUE(result);
    EXPECT_EQ("given", guid) << "no node focused: the GUID passed in";

    guid = test::ditems::Resistors;
    Step = [&](TCustomForm* form) {
        auto* browser = static_cast<TBrowseForCategoryForm*>(form);
        EXPECT_TRUE(browser->WorkspaceCombo->Enabled());
        // Chip can be found only after its parent was expanded and so filled.
        browser->MainGrid->Items(0)->SetExpanded(true);
        browser->FindLoadedNode(test::ditems::Chip)->SetFocused(true);
    };
    Action = [&] { result = BrowseForCategory("Browse Repository", guid, test::ditems::Beta, false); };
    RunScript("expect-modal TBrowseForCategoryForm\ntest-run\ntest-do\nclick OKButton\n");
    EXPECT_TRUE(result);
    // The GUID passed in was that of Resistors, so this answer can only come from the focused
    // node.
    EXPECT_EQ(test::ditems::Chip, guid);

    Step = nullptr;
    RunScript("expect-modal TBrowseForCategoryForm\ntest-run\nclick CancelButton\n");
    EXPECT_FALSE(result);
    // Cancel leaves the GUID from the previous run in place.
    EXPECT_EQ(test::ditems::Chip, guid);
}

}  // namespace
}  // namespace velmora
