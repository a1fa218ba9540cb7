// The D-Items frame over the D-Items fixture store: construction, the categories tree, the
// "D-Items In [...]" and "D-Item Revisions For [...]" lists and the focus chain between them.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/vcl/Forms.h"
#include "platform/win/WindowSystem.h"
#include "rtl/Images.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Data_Images.h"
#include "src/panel/Rt_PanelUtils.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"
#include "tests/support/DItemsFixture.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fx = test::ditems;

// The panel form as the frame sees it: currency "USD" and a production quantity of 1000.
using TDItemsPanel = test::TDItemsTestPanel;

// Drives the frame as a user would and reads the results back out of its trees. SetUp loads the
// fixture store, signs in and shows a test panel that brings its own frame. A test then usually
// adds any extra records, selects the workspace and focuses rows; the focus handlers carry the
// change from categories to items to revisions to details. Extra records go in before the
// workspace is selected, because the trees are filled from the store at that point. Helpers turn
// columns, captions and cells into plain strings, so that whole lists can be compared at once.
class VelmoraFrameTest : public test::TLifeCycleCacheTest {
public:
    // The order matters: global application and window state is dropped first, the store and
    // sign-in come next, and the panel is created last, once the library it is built on has been
    // started. Messages are processed after Show so that a test starts with the pending ones
    // handled.
    void SetUp() override {
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
        test::TLifeCycleCacheTest::SetUp();
        ASSERT_TRUE(fx::LoadDItemsStore(Control.Get(), StorePath));
        SignIn(test::SeedUser);
        // As at sign-in: the lifecycle definitions come into the snapshot.
        Manager->ReloadLifeCycleDefinitions();
        Pump();
        StartXPLibrary();
        Panel = Create<TDItemsPanel>();
        Frame = Panel->Frame;
        Panel->Show();
        Application()->ProcessMessages();
    }
    // Undoes SetUp backwards. The panel goes while the library and the store still exist, and the
    // global state is dropped last, so the next test starts without this one's forms and windows.
    void TearDown() override {
        Panel->Free();
        FinishXPLibrary();
        test::TLifeCycleCacheTest::TearDown();
        FreeApplicationAndScreen();
        win::ResetWindowSystem();
    }

    // Looks the workspace up anew on each call and returns an owning pointer. Tests pass
    // Beta().Get() straight into a call, which works because the temporary lives until the end of
    // that full expression; keeping the raw pointer longer would need a named ComPtr.
    ComPtr<IULB_Workspace> Beta() {
        ComPtr<IULB_Workspace> workspace;
        Manager->GetWorkspace(WideString(std::string(fx::Beta)), workspace);
        return workspace;
    }
    // The texts of a column, rows in display order, children indented by two blanks a level.
    static std::vector<std::string> Column(TdxTreeList* Tree, TdxTreeListColumn* Column) {
        // Walks the absolute index, which counts nodes of every level, rather than the top rows
        // alone. A node at level 1 gets two blanks, so Chip below Resistors reads "  Chip" and one
        // comparison checks both order and nesting.
        std::vector<std::string> texts;
        for (int i = 0, n = Tree->AbsoluteCount(); i < n; ++i) {
            TdxTreeListNode* node = Tree->AbsoluteItems(i);
            texts.push_back(std::string(size_t(2 * node->Level()), ' ') + node->Strings(Column->Index()));
        }
        return texts;
    }
    // The heading of a list is the caption of its first band, so this is where the name of the
    // category or item a list was loaded for can be read.
    static std::string Band(TdxTreeList* Tree) { return Tree->Bands()->Items(0)->Caption(); }
    // A null row yields "(no row)" instead of an empty string; otherwise a row that was not found
    // would pass every check that expects an empty cell.
    static std::string Cell(TdxTreeListNode* Node, TdxTreeListColumn* Column) {
        return Node ? Node->Strings(Column->Index()) : std::string("(no row)");
    }
    // Focuses the category as a click would: the focus-change handler runs the chain.
    void FocusCategory(const char* GUID) {
        // The node must already be in the tree, so a workspace has to be selected first. A failing
        // ASSERT leaves just this helper, not the calling test, which then goes on with the old
        // focus.
        TdxTreeListNode* node = Frame->FindCategoryNode(GUID);
        ASSERT_TRUE(node) << GUID;
        node->SetFocused(true);
    }
    // Finds the item among the rows now shown, so its category has to be focused before this is
    // called.
    void FocusDItem(const char* ItemGUID) {
        TdxTreeListNode* node = Frame->FindDItemNode(ItemGUID);
        ASSERT_TRUE(node) << ItemGUID;
        node->SetFocused(true);
    }
    // Adds a revision that lies in the given category but names an item GUID no record has.
    // Returns the new GUID; callers treat an empty one as a failed add.
    std::string AddRevisionOfMissingItem(const std::string& CategoryGUID) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetFullItemId, "GONE-W");
        Set(revision, &IULB_DItemRevision::SetDItemGUID, "0D140000-0000-4000-8000-0000000000FF");
        Set(revision, &IULB_DItemRevision::SetCategoryGUID, CategoryGUID);
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, fx::Beta);
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    // An empty Parent makes a top-level category, which carries the workspace GUID itself. A child
    // carries its parent's GUID and leaves the workspace GUID empty. The owner workspace is set in
    // both cases.
    std::string AddCategory(const std::string& Name, const std::string& Parent) {
        ComPtr<IULB_Category> category;
        ULB->NewCategory(category.Put());
        Set(category, &IULB_Category::SetCategoryName, Name);
        Set(category, &IULB_Category::SetParentCategoryGUID, Parent);
        Set(category, &IULB_Category::SetWorkspaceGUID, Parent.empty() ? std::string(fx::Beta) : std::string());
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, fx::Beta);
        return Add(&IManualCache_ULB::AddCategories, category);
    }

    // Links two revisions, by GUID, so that Child appears below Parent in the source tree.
    void AddSource(const std::string& Parent, const std::string& Child) {
        ComPtr<IULB_SourceItem> item;
        ULB->NewSourceItem(item.Put());
        Set(item, &IULB_SourceItem::SetParentItemGUID, Parent);
        Set(item, &IULB_SourceItem::SetChildItemGUID, Child);
        Set(item, &IULB_SourceItem::SetOwnerWorkspaceGUID, fx::Beta);
        ASSERT_FALSE(Add(&IManualCache_ULB::AddSourceItems, item).empty());
    }

    // The page control is found by component name, and the cast gives null for a missing component
    // or one of another type, which the assertion reports.
    void ShowPage(const char* Name) {
        auto* tabs = dynamic_cast<TXPPageControl*>(Frame->FindComponent("DItemTabs"));
        ASSERT_TRUE(tabs);
        tabs->SetActivePage(dynamic_cast<TXPTabSheet*>(Frame->FindComponent(Name)));
    }
    // Searches top-level rows alone and returns the first match. An unknown column name stops the
    // loop before it starts, so it gives null just as an absent text does.
    static TdxTreeListNode* RowWith(TdxTreeList* Tree, const char* ColumnName, const std::string& Text) {
        TdxTreeListColumn* column = Tree->ColumnByName(ColumnName);
        for (int i = 0; column && i < Tree->Count(); ++i)
            if (Tree->Items(i)->Strings(column->Index()) == Text) return Tree->Items(i);
        return nullptr;
    }

    // A member rather than a local of SetUp, so it is constructed before SetUp runs and destroyed
    // after TearDown has finished.
    test::TIsolatedUser User;
    // Created in SetUp and freed explicitly in TearDown.
    TDItemsPanel* Panel = nullptr;
    // Borrowed from Panel and not freed here; it must not be used once the panel is gone.
    TVelmoraFrame* Frame = nullptr;
};

// ---- construction ----

TEST_F(VelmoraFrameTest, TheTreesShowTheMainImagesAndStatusColumnsMapEachIndexToItsImage) {
    TdxTreeList* const trees[] = {Frame->Grid_Categories,  Frame->Grid_DItems,          Frame->Grid_Revisions,
                                  Frame->Grid_DItemDocuments, Frame->Grid_Parameters,   Frame->Grid_BomItems,
                                  Frame->Grid_WhereUsed,   Frame->Grid_BOMTree,         Frame->Grid_SourceTree,
                                  Frame->Grid_SourceRelationships, Frame->Grid_MItemDocuments,
                                  Frame->Grid_VItemDocuments, Frame->Grid_Inventory};
    for (TdxTreeList* tree : trees) EXPECT_EQ(GetMainImageList(), tree->Images()) << tree->Name();
    // Value is written to a cell as text and must come back as the image index. The lock status
    // column is the exception in the table: it draws from the document status images, not from the
    // main list.
    const struct Case {
        const char* Column;
        TCustomImageList* Images;
        int Value;
    } cases[] = {
        {"DItemColumn_Status", GetMainImageList(), 37},
        {"BomItemColumn_Status", GetMainImageList(), 0},
        {"WhereUSedColumn_Status", GetMainImageList(), 114},
        {"BOMTreeColumn_Status", GetMainImageList(), 6},
        {"SourceTreeColumn_Status", GetMainImageList(), 94},
        {"DItemDocumentColumn_LockStatus", GetDocumentRevisionStatusImages(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column);
        auto* column = dynamic_cast<TdxTreeListImageColumn*>(Frame->FindComponent(c.Column));
        ASSERT_TRUE(column);
        ASSERT_TRUE(c.Images);
        // One entry per image is what lets every index of the list map to itself.
        EXPECT_EQ(c.Images->Count(), column->Values()->Count());
        TdxTreeList* tree = column->TreeList();
        // The tree is still empty because no workspace is selected. The row is added just for this
        // check and cleared afterwards, since a later case may use the same tree.
        TdxTreeListNode* row = tree->Add();
        row->SetStrings(column->Index(), std::to_string(c.Value));
        EXPECT_EQ(c.Value, column->CellImage(row));
        // Count is the first index past the end: a list of n images has 0 to n-1, so the text "n"
        // must give no image.
        row->SetStrings(column->Index(), std::to_string(c.Images->Count()));
        EXPECT_EQ(-1, column->CellImage(row)) << "beyond the list";
        tree->Clear();
    }
    EXPECT_TRUE(Frame->IsViewIdle());
    EXPECT_EQ("", Frame->GetWorkspaceGUID());
}

// The count runs 1, 2, 1, 0, and the unmatched last End leaves it at 0. Were it to fall to -1, the
// next Begin would only bring it back to 0 and its update would run unguarded.
TEST_F(VelmoraFrameTest, TheViewGuardNestsAndNeverGoesBelowZero) {
    Frame->BeginViewUpdate();
    Frame->BeginViewUpdate();
    Frame->EndViewUpdate();
    EXPECT_FALSE(Frame->IsViewIdle());
    Frame->EndViewUpdate();
    EXPECT_TRUE(Frame->IsViewIdle());
    Frame->EndViewUpdate();
    EXPECT_EQ(0, Frame->UpdateCount);
    // While guarded, a focus change runs nothing.
    Frame->SelectWorkspace(Beta().Get(), true);
    // The tree's focus does move to Chip, but the handler does nothing while the count is above
    // zero. Ending the update does not make up for the skipped change, so the items list still
    // belongs to Resistors.
    Frame->BeginViewUpdate();
    FocusCategory(fx::Chip);
    Frame->EndViewUpdate();
    EXPECT_EQ("D-Items In [Resistors]", Band(Frame->Grid_DItems));
}

// ---- the master chain ----

TEST_F(VelmoraFrameTest, AWorkspaceShowsItsCategoriesAndTheChainBelowTheFirst) {
    Frame->SelectWorkspace(Beta().Get(), true);
    EXPECT_EQ(fx::Beta, Frame->GetWorkspaceGUID());
    EXPECT_EQ((std::vector<std::string>{"Resistors", "  Chip"}),
              Column(Frame->Grid_Categories, Frame->CategoryColumn_Name));
    EXPECT_EQ(6, Frame->Grid_Categories->Items(0)->ImageIndex());
    EXPECT_EQ(fx::Resistors, Frame->GetFocusedCategoryGUID());
    EXPECT_EQ("D-Items In [Resistors]", Band(Frame->Grid_DItems));
    EXPECT_EQ((std::vector<std::string>{"RES0003-W"}), Column(Frame->Grid_DItems, Frame->DItemColumn_ItemId));
    EXPECT_EQ("D-Item Revisions For [RES0003]", Band(Frame->Grid_Revisions));
    // This item has a single, working revision, so the same revision also stands for the item in
    // the D-Items list above.
    EXPECT_EQ((std::vector<std::string>{"Working"}), Column(Frame->Grid_Revisions, Frame->RevisionColumn_RevisionId));
    EXPECT_EQ(fx::RES0003_W, Frame->GetFocusedRevisionGUID());
}

TEST_F(VelmoraFrameTest, ADesignItemRowShowsItsEffectiveRevisionPricesStockAndModels) {
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    EXPECT_EQ("D-Items In [Chip]", Band(Frame->Grid_DItems));
    // There is one row per item, not per revision: RES0002 has three revisions, and B, its
    // effective one, represents it.
    EXPECT_EQ((std::vector<std::string>{"RES0001-W", "RES0002-B"}),
              Column(Frame->Grid_DItems, Frame->DItemColumn_ItemId));
    TdxTreeListNode* res1 = Frame->FindDItemNode(fx::RES0001);
    // The best price depends on both panel settings. A quantity of 1000 reaches PN-1's 4.60 EUR
    // price, and 4.60 / 0.92 gives 5.00 USD, which is the lower offer. At another quantity or
    // currency these texts would differ.
    const struct Case {
        TdxTreeListColumn* Column;
        std::string Text;
    } cases[] = {
        {Frame->DItemColumn_TargetPriceProduction, "6.00"},
        {Frame->DItemColumn_BestQuotePrice, "5.00"},  // 4.60 EUR from 1000 at 0.92 EUR to the dollar
        {Frame->DItemColumn_StockOnHand, "500"},
        {Frame->DItemColumn_StockOnOrder, ""},
        {Frame->DItemColumn_StockInTransit, "800"},  // due 2024-01-02, the virtual clock is a day before
        {Frame->DItemColumn_ModelSCH, "RES.SymLib"},
        {Frame->DItemColumn_ModelPCB, "R0603.FpLib"},
        {Frame->DItemColumn_Comment, "Chip resistor"},
        {Frame->DItemColumn_Author, "Local User"},  // the seed's first contact
        {Frame->DItemColumn_Description, "Thick film resistor 0603"},
        {Frame->DItemColumn_DItemGUID, fx::RES0001},
        {Frame->DItemColumn_RevisionGUID, fx::RES0001_W},
        {Frame->DItemColumn_Status, std::to_string(Manager->GetRevisionStatusImageIndex(
                                        Manager->Index()->Find<IULB_DItemRevision>(WideString(std::string(fx::RES0001_W)))))},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Text, Cell(res1, c.Column)) << c.Column->Caption();
    std::string date;
    // The expected text comes from the display conversion itself, not from a literal, so the check
    // does not hang on how the machine running it shows a UTC time.
    UTCToDisplayText(date, EncodeDate(2023, 11, 1) + EncodeTime(9, 0, 0, 0));
    EXPECT_EQ(date, Cell(res1, Frame->DItemColumn_Date));
    EXPECT_EQ(37, res1->ImageIndex());
    // Live quotes are asked for each vendor item of the revision's sources.
    EXPECT_NE(std::find(Panel->Requested.begin(), Panel->Requested.end(), fx::PN1), Panel->Requested.end());
    // Membership is tested, not the full list, which leaves the order and the number of requests
    // open; the same vendor item may be asked for more than once.
    EXPECT_NE(std::find(Panel->Requested.begin(), Panel->Requested.end(), fx::PN2), Panel->Requested.end());
    // RES0002 has no target of its own (0 in USD), no quote and no stock.
    TdxTreeListNode* res2 = Frame->FindDItemNode(fx::RES0002);
    // A target of zero is a value and is printed as "0.00", whereas an absent quote or stock
    // leaves its cell empty.
    EXPECT_EQ("0.00", Cell(res2, Frame->DItemColumn_TargetPriceProduction));
    EXPECT_EQ("", Cell(res2, Frame->DItemColumn_BestQuotePrice));
    EXPECT_EQ("", Cell(res2, Frame->DItemColumn_StockOnHand));
    EXPECT_EQ("", Cell(res2, Frame->DItemColumn_ModelSCH));
}

TEST_F(VelmoraFrameTest, TargetsAreShownInThePanelsCurrency) {
    // Set before the workspace is selected, because prices are converted when the rows are filled.
    Panel->Currency = "EUR";
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    TdxTreeListNode* res1 = Frame->FindDItemNode(fx::RES0001);
    // The 6.00 USD target becomes 6.00 * 0.92 = 5.52 EUR, while the best quote returns to the 4.60
    // EUR it was given in.
    EXPECT_EQ("5.52", Cell(res1, Frame->DItemColumn_TargetPriceProduction));
    EXPECT_EQ("4.60", Cell(res1, Frame->DItemColumn_BestQuotePrice));
}

TEST_F(VelmoraFrameTest, RevisionsRunInCreationOrderWithTheirStatesAndPhases) {
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    FocusDItem(fx::RES0002);
    EXPECT_EQ("D-Item Revisions For [RES0002]", Band(Frame->Grid_Revisions));
    EXPECT_EQ((std::vector<std::string>{"RES0002-W", "RES0002-A", "RES0002-B"}),
              Column(Frame->Grid_Revisions, Frame->RevisionColumn_FullItemId));
    // The state follows from the position among the revisions: the working one keeps its own text,
    // the newest of the others is effective and the older one is superseded. The phase checked
    // next is a separate column.
    EXPECT_EQ((std::vector<std::string>{"Working", "Superseded", "Effective"}),
              Column(Frame->Grid_Revisions, Frame->RevisionColumn_RevisionId));
    EXPECT_EQ((std::vector<std::string>{"Unreleased", "Deprecated", "In Production"}),
              Column(Frame->Grid_Revisions, Frame->RevisionColumn_PhaseText));
    // The D-Items row names its effective revision, and that one is focused.
    EXPECT_EQ(fx::RES0002_B, Frame->GetFocusedRevisionGUID());
    // Without a revision asked for, the first (working) one is focused.
    Frame->LoadRevisions(fx::RES0002, "");
    EXPECT_EQ(fx::RES0002_W, Frame->GetFocusedRevisionGUID());
    Frame->LoadRevisions(fx::RES0002, fx::RES0002_A);
    EXPECT_EQ(fx::RES0002_A, Frame->GetFocusedRevisionGUID());
    // Moving the focus from W to A must also move the selection; a leftover selected row would
    // make this 2.
    EXPECT_EQ(1, Frame->Grid_Revisions->SelectedCount());
}

TEST_F(VelmoraFrameTest, AnotherCategoryReloadsItemsFocusesTheFirstAndItsRevisions) {
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    FocusDItem(fx::RES0002);
    // Makes sure that a revision of the old category is focused, so the checks below prove that it
    // was really replaced.
    ASSERT_EQ(fx::RES0002_B, Frame->GetFocusedRevisionGUID());
    FocusCategory(fx::Resistors);
    EXPECT_EQ("D-Items In [Resistors]", Band(Frame->Grid_DItems));
    EXPECT_EQ(fx::RES0003, Frame->GetFocusedDItemGUID());
    EXPECT_EQ("RES0003", Frame->GetFocusedDItemId());
    EXPECT_EQ((std::vector<std::string>{"RES0003-W"}), Column(Frame->Grid_Revisions, Frame->RevisionColumn_FullItemId));
    EXPECT_EQ(fx::RES0003_W, Frame->GetFocusedRevisionGUID());
    // The details show the working revision.
    auto* label = dynamic_cast<TControl*>(Frame->FindComponent("Label_DItemRevisionId"));
    ASSERT_TRUE(label);
    EXPECT_EQ("RES0003-W", label->Caption());
}

TEST_F(VelmoraFrameTest, ReloadingKeepsExpansionAndTheCategoryAskedFor) {
    // Added before the workspace is selected so that the first load already shows it. The GUID is
    // kept because this category has no fixture constant.
    const std::string film = AddCategory("Film", fx::Resistors);
    Frame->SelectWorkspace(Beta().Get(), true);
    EXPECT_EQ((std::vector<std::string>{"Resistors", "  Chip", "  Film"}),
              Column(Frame->Grid_Categories, Frame->CategoryColumn_Name));
    FocusCategory(fx::Chip);
    // The focused GUID is read before the tree is rebuilt, as the arguments are evaluated before
    // the call. Nodes from before the reload must not be reused, so the checks look them up again.
    Frame->LoadCategories(fx::Beta, Frame->GetFocusedCategoryGUID(), false);
    EXPECT_EQ(fx::Chip, Frame->GetFocusedCategoryGUID());
    EXPECT_TRUE(Frame->FindCategoryNode(fx::Resistors)->Expanded());
    EXPECT_EQ(1, Frame->Grid_Categories->SelectedCount());
    // Nothing asked for: the selection the tree had comes back, focused.
    Frame->LoadCategories(fx::Beta, "", false);
    EXPECT_EQ(fx::Chip, Frame->GetFocusedCategoryGUID());
    // Another category asked for wins over the old selection.
    Frame->LoadCategories(fx::Beta, film, false);
    // Chip was selected before the reload. Both checks are needed: the first shows that Film won
    // the focus, the second that Chip was not left selected beside it.
    EXPECT_EQ(film, Frame->GetFocusedCategoryGUID());
    EXPECT_EQ(1, Frame->Grid_Categories->SelectedCount());
    // LoadDependent False leaves the lists below as they were.
    EXPECT_EQ("D-Items In [Chip]", Band(Frame->Grid_DItems));
}

TEST_F(VelmoraFrameTest, EmptyKeysClearDownwardsWithEmptyCaptions) {
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    // An empty item key clears the revisions list and what its caption names, but nothing above
    // it: the two items of Chip stay.
    Frame->LoadRevisions("", "");
    EXPECT_EQ(0, Frame->Grid_Revisions->Count());
    EXPECT_EQ("D-Item Revisions For []", Band(Frame->Grid_Revisions));
    EXPECT_EQ(2, Frame->Grid_DItems->Count());
    Frame->SelectWorkspace(nullptr, true);
    EXPECT_EQ("", Frame->GetWorkspaceGUID());
    // The casts give the elements one common pointer type, which a range-for over a braced list
    // needs.
    for (TdxTreeList* tree : {static_cast<TdxTreeList*>(Frame->Grid_Categories), static_cast<TdxTreeList*>(Frame->Grid_DItems),
                              static_cast<TdxTreeList*>(Frame->Grid_Revisions)})
        EXPECT_EQ(0, tree->Count()) << tree->Name();
    EXPECT_EQ("D-Items In []", Band(Frame->Grid_DItems));
    EXPECT_EQ("D-Item Revisions For []", Band(Frame->Grid_Revisions));
    EXPECT_EQ("", Frame->GetFocusedCategoryGUID());
    EXPECT_EQ("", Frame->GetFocusedDItemId());
    // With no workspace there is no focused branch in the source tree, and the result is a null
    // pointer rather than a stale revision.
    EXPECT_FALSE(Frame->GetSourceTreeRootRevision());
}

TEST_F(VelmoraFrameTest, ACategoryWhoseRevisionsLackTheirItemShowsNoRows) {
    // The empty parent puts the category at the top level of the tree.
    const std::string orphans = AddCategory("Orphans", "");
    ASSERT_FALSE(AddRevisionOfMissingItem(orphans).empty());
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(orphans.c_str());
    EXPECT_EQ("D-Items In [Orphans]", Band(Frame->Grid_DItems));
    // Rows stand for items, so a revision whose item cannot be found adds none. With no item to
    // focus, the empty key travels on and the revisions caption names nothing.
    EXPECT_EQ(0, Frame->Grid_DItems->Count());
    EXPECT_EQ("D-Item Revisions For []", Band(Frame->Grid_Revisions));
}

TEST_F(VelmoraFrameTest, RowFindersMatchTheGUIDExactly) {
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    FocusDItem(fx::RES0002);
    // Same GUID, with its letters in lower case, to show that the comparison is case-sensitive.
    // The cast to unsigned char is required because std::tolower is undefined for negative values
    // other than EOF.
    std::string lower = fx::RES0002_B;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The finders run while the table is being built, and the node pointers stay good because
    // nothing reloads the lists before the comparison. An item row carries just its effective
    // revision, so RES0002-A finds no item row although its item is shown; in the revisions list,
    // ordered W, A, B, it is row 1.
    const struct Case {
        const char* Name;
        TdxTreeListNode* Found;
        TdxTreeListNode* Expected;
    } cases[] = {
        {"category", Frame->FindCategoryNode(fx::Chip), Frame->Grid_Categories->Items(0)->Items(0)},
        {"category, other case", Frame->FindCategoryNode("0d110000-0000-4000-8000-000000000002"), nullptr},
        {"item", Frame->FindDItemNode(fx::RES0002), Frame->Grid_DItems->Items(1)},
        {"item by revision", Frame->FindDItemNodeByRevision(fx::RES0002_B), Frame->Grid_DItems->Items(1)},
        {"item by a revision not shown", Frame->FindDItemNodeByRevision(fx::RES0002_A), nullptr},
        {"revision", Frame->FindRevisionNode(fx::RES0002_A), Frame->Grid_Revisions->Items(1)},
        {"revision, other case", Frame->FindRevisionNode(lower), nullptr},
        {"empty", Frame->FindRevisionNode(""), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Expected, c.Found) << c.Name;
}

TEST_F(VelmoraFrameTest, RefreshingARevisionRowRefillsItOnlyInTheFocusedCategory) {
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    FocusDItem(fx::RES0002);
    TdxTreeListNode* row = Frame->FindDItemNode(fx::RES0002);
    // A planted text shows whether a row was refilled: it survives if the row was left alone and
    // is replaced by the stored value if not.
    row->SetStrings(Frame->DItemColumn_Comment->Index(), "stale");
    TdxTreeListNode* revisionRow = Frame->FindRevisionNode(fx::RES0002_A);
    revisionRow->SetStrings(Frame->RevisionColumn_PhaseText->Index(), "stale");
    // RES0003-W lies in Resistors: nothing changes.
    Frame->RefreshRevisionRow(fx::RES0003_W);
    Frame->RefreshRevisionRow("");
    EXPECT_EQ("stale", Cell(row, Frame->DItemColumn_Comment));
    // B is the revision the item row shows, so that row is refilled. The row of A in the revisions
    // list belongs to another revision and keeps its planted text.
    Frame->RefreshRevisionRow(fx::RES0002_B);
    EXPECT_EQ("Resistor array", Cell(row, Frame->DItemColumn_Comment));
    EXPECT_EQ("stale", Cell(revisionRow, Frame->RevisionColumn_PhaseText));
    // A superseded row keeps its state text while it is refilled.
    Frame->RefreshRevisionRow(fx::RES0002_A);
    EXPECT_EQ("Deprecated", Cell(revisionRow, Frame->RevisionColumn_PhaseText));
    EXPECT_EQ("Superseded", Cell(revisionRow, Frame->RevisionColumn_RevisionId));
}

TEST_F(VelmoraFrameTest, TheSourceTreeRootIsTheRevisionAtTheTopOfTheFocusedBranch) {
    // RES0001-W becomes a source of RES0002-B, which gives the tree a second level to focus.
    AddSource(fx::RES0002_B, fx::RES0001_W);
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    auto* tabs = dynamic_cast<TXPPageControl*>(Frame->FindComponent("DItemTabs"));
    ASSERT_TRUE(tabs);
    // The source tree page is turned to before the item is focused, so the focus change runs with
    // that page on view.
    tabs->SetActivePage(dynamic_cast<TXPTabSheet*>(Frame->FindComponent("TabSheet_SourceTree")));
    FocusDItem(fx::RES0002);
    ASSERT_EQ(fx::RES0002_B, Frame->GetFocusedRevisionGUID());
    // The strict comparison keeps the first of several nodes at the greatest depth.
    TdxTreeListNode* deepest = nullptr;
    for (int i = 0, n = Frame->Grid_SourceTree->AbsoluteCount(); i < n; ++i)
        if (!deepest || Frame->Grid_SourceTree->AbsoluteItems(i)->Level() > deepest->Level())
            deepest = Frame->Grid_SourceTree->AbsoluteItems(i);
    ASSERT_TRUE(deepest);
    // On a top node the answer would be the focused row itself, and the climb to the root would go
    // untested.
    ASSERT_GT(deepest->Level(), 0) << "RES0001-W lies below RES0002-B";
    deepest->SetFocused(true);
    EXPECT_EQ(fx::RES0002_B, records::GUIDOf(Frame->GetSourceTreeRootRevision().Get()));
}

// The lists below the master chain follow their own focus: a supporting document shows its
// preview, a source relationship its supplier items' documents; not while the view is busy.
TEST_F(VelmoraFrameTest, FocusedDocumentsShowTheirPreviewAndRelationshipsTheirDocuments) {
    // The preview gets its file contents through this callback, here from the fixture's stored
    // files.
    Frame->SetLocalFileSource([](const std::string& GUID) { return fx::StoredFile(GUID); });
    // Gives PN-2 a document while PN-1 gets none, so the two relationships can be told apart by
    // the documents list at the end.
    ComPtr<IULB_SupplierItemDocument> link;
    ULB->NewSupplierItemDocument(link.Put());
    Set(link, &IULB_SupplierItemDocument::SetSupplierItemGUID, fx::PN2);
    Set(link, &IULB_SupplierItemDocument::SetDocumentRevisionGUID, fx::DatasheetRevision);
    Set(link, &IULB_SupplierItemDocument::SetOwnerWorkspaceGUID, fx::Beta);
    ASSERT_FALSE(Add(&IManualCache_ULB::AddSupplierItemDocuments, link).empty());
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    ASSERT_EQ(fx::RES0001_W, Frame->GetFocusedRevisionGUID());

    // The first document (by title) is the datasheet, shown with the revision.
    ASSERT_TRUE(Frame->GeneralPreview);
    EXPECT_EQ(fx::DatasheetRevision, Frame->GeneralPreview->ShownRevisionGUID());
    EXPECT_TRUE(Frame->GeneralPreview->Visible());
    TdxTreeListNode* symbol = RowWith(Frame->Grid_DItemDocuments, "DItemDocumentColumn_DocRevGUID", fx::SymLibRevision);
    ASSERT_TRUE(symbol);
    // The focus moves to the symbol row, but its handler is held back, so the preview of the
    // datasheet stays up.
    Frame->BeginViewUpdate();
    symbol->SetFocused(true);
    Frame->EndViewUpdate();
    EXPECT_TRUE(Frame->GeneralPreview->Visible()) << "the view was busy";
    // The symbol row is already focused from the guarded step, and focusing it again would be no
    // change. Moving to the top row first makes the next line a real focus change that runs the
    // handler.
    Frame->Grid_DItemDocuments->TopNode()->SetFocused(true);
    symbol->SetFocused(true);
    EXPECT_FALSE(Frame->GeneralPreview->Visible()) << "symbol and footprint side by side";
    RowWith(Frame->Grid_DItemDocuments, "DItemDocumentColumn_DocRevGUID", fx::DatasheetRevision)->SetFocused(true);
    EXPECT_TRUE(Frame->GeneralPreview->Visible());

    ShowPage("TabSheet_Sourcing");
    // Fills the sourcing page for this revision, so that the relationship rows looked up below
    // exist.
    Frame->ShowRevisionDetails(fx::RES0001_W);
    TdxTreeListNode* pn2 = RowWith(Frame->Grid_SourceRelationships, "MItemColumn_GUID", fx::SourcePN2);
    ASSERT_TRUE(pn2);
    pn2->SetFocused(true);
    EXPECT_EQ((std::vector<std::string>{"datasheet.jpg"}),
              Column(Frame->Grid_VItemDocuments, Frame->VItemDocumentColumn_Name));
    // PN-1 has no linked document, so the list must be emptied and not keep the datasheet of PN-2.
    RowWith(Frame->Grid_SourceRelationships, "MItemColumn_GUID", fx::SourcePN1)->SetFocused(true);
    EXPECT_EQ(0, Frame->Grid_VItemDocuments->Count());
}

// Revisions with what they name missing still get their rows, with those cells empty; equal
// creation dates keep the snapshot's order.
TEST_F(VelmoraFrameTest, RevisionsNamingMissingRecordsGetRowsWithThoseCellsEmpty) {
    ComPtr<IULB_DItem> item;
    ULB->NewDItem(item.Put());
    Set(item, &IULB_DItem::SetDItemId, "RES0009");
    Set(item, &IULB_DItem::SetCurrencyCode, "XXX");  // no rate: no target
    Set(item, &IULB_DItem::SetOwnerWorkspaceGUID, fx::Beta);
    const std::string itemGUID = Add(&IManualCache_ULB::AddDItems, item);
    std::vector<std::string> revisions;
    // Both revisions get the same creation date, so the order in which they are added here is what
    // decides their place: W first, then A.
    for (const char* id : {"RES0009-W", "RES0009-A"}) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        Set(revision, &IULB_DItemRevision::SetFullItemId, id);
        Set(revision, &IULB_DItemRevision::SetDItemGUID, itemGUID);
        Set(revision, &IULB_DItemRevision::SetCategoryGUID, fx::Chip);
        // Neither this phase nor the owner below has a record, which is why the author cells are
        // expected to be empty and the phase falls back.
        Set(revision, &IULB_DItemRevision::SetPhaseGUID, "0D990000-0000-4000-8000-000000000001");
        Set(revision, &IULB_DItemRevision::SetOwnedByGUID, "0D990000-0000-4000-8000-000000000002");
        Set(revision, &IULB_DItemRevision::SetOwnerWorkspaceGUID, fx::Beta);
        revision->SetCreatedDate(EncodeDate(2023, 12, 1));
        revisions.push_back(Add(&IManualCache_ULB::AddDItemRevisions, revision));
    }
    Frame->SelectWorkspace(Beta().Get(), true);
    FocusCategory(fx::Chip);
    TdxTreeListNode* row = Frame->FindDItemNode(itemGUID);
    ASSERT_TRUE(row);
    EXPECT_EQ("RES0009-A", Cell(row, Frame->DItemColumn_ItemId)) << "the last of equal dates is effective";
    // Each of these cells needs a record that is missing here: the owner, a currency rate, a
    // quote, stock or a model. The row must still appear, with the cell empty and no zero or
    // placeholder in it.
    for (TdxTreeListColumn* column : {Frame->DItemColumn_Author, Frame->DItemColumn_TargetPriceProduction,
                                      Frame->DItemColumn_BestQuotePrice, Frame->DItemColumn_StockOnHand,
                                      Frame->DItemColumn_ModelSCH, Frame->DItemColumn_ModelPCB})
        EXPECT_EQ("", Cell(row, column)) << column->Caption();
    row->SetFocused(true);
    EXPECT_EQ((std::vector<std::string>{"RES0009-W", "RES0009-A"}),
              Column(Frame->Grid_Revisions, Frame->RevisionColumn_FullItemId));
    // The states do not depend on the missing phase: W is still the working revision and A, last
    // in order, the effective one.
    EXPECT_EQ((std::vector<std::string>{"Working", "Effective"}),
              Column(Frame->Grid_Revisions, Frame->RevisionColumn_RevisionId));
    // A phase that is not found counts as the first phase.
    EXPECT_EQ((std::vector<std::string>{"Unreleased", "Unreleased"}),
              Column(Frame->Grid_Revisions, Frame->RevisionColumn_PhaseText));
    EXPECT_EQ((std::vector<std::string>{"", ""}), Column(Frame->Grid_Revisions, Frame->RevisionColumn_Author));
}

}  // namespace
}  // namespace velmora
