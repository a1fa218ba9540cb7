/*
 * Feeds mouse and keyboard messages to a tree list and checks focus, selection, expansion,
 * searching, sorting and column sizing. The fixture fills the tree with eight rows and logs node
 * changes and selection changes as strings, so a test can check their order and number. Start
 * shows the form, gives the tree the focus and empties the log. It therefore has to run before the
 * first input and after any setup that should stay out of the log.
 */
#include "platform/dx/TreeList.h"

#include "platform/win/WindowSystem.h"
#include "tests/platform/dx/TreeListTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// A tree list that keeps a selection pressed on, as the library's drag selection does.
class TKeepingTreeList : public TdxTreeList {
public:
    using TdxTreeList::TdxTreeList;
    // The inherited handler runs first because the press is what leaves a reduction pending.
    // Cancelling before it would have nothing to cancel, and the release would still reduce the
    // selection.
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
        TdxTreeList::MouseDown(button, shift, x, y);
        CancelPendingSelectionReduction();
    }
};

class TreeListInputTest : public TreeListTest {
protected:
    TreeListInputTest() { Fill(FTree); }
    // Makes the given tree the current one before adding to it, as the helpers work on FTree. It
    // serves both the fixture's own tree and a replacement made by a test.
    void Fill(TdxTreeList* tree) {
        FTree = tree;
        // Component names must be unique within their owner. When the form already has a component
        // called Name, the new tree's column takes another name.
        if (tree->ColumnCount() == 0) AddColumn(FForm->FindComponent("Name") ? "OtherName" : "Name");
        for (int i = 0; i < 8; ++i) AddRow({"row " + std::to_string(i)});
        // A missing node is written as "-", so "change ->row 3" means from no node to row 3.
        tree->OnChangeNode = [this](TObject*, TdxTreeListNode* old, TdxTreeListNode* node) {
            FLog.push_back("change " + (old ? old->Strings(0) : std::string("-")) + ">" + (node ? node->Strings(0) : std::string("-")));
        };
        tree->OnSelectionChanged = [this](TObject*) { FLog.push_back("selection"); };
    }
    POINT RowPoint(int row) {
        const RECT r = FTree->CellRect(FTree->VisibleRow(row), FTree->Columns(0));
        return FTree->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // A modifier is pressed before the click and released after it. The extra Pump handles the
    // release, so that the next click arrives without it.
    void ClickRow(int row, WORD modifier = 0) {
        if (modifier) win::PostKey(modifier, true);
        ClickAt(RowPoint(row));
        if (modifier) {
            win::PostKey(modifier, false);
            Pump();
        }
    }
    // Sorts the indexes so that comparisons do not depend on the order in which rows were
    // selected. Index counts among siblings, which identifies a row here because the selected rows
    // are all top-level ones.
    std::vector<int> Selected() {
        std::vector<int> out;
        for (int i = 0; i < FTree->SelectedCount(); ++i) out.push_back(FTree->SelectedNodes(i)->Index());
        std::sort(out.begin(), out.end());
        return out;
    }
    void Start() {
        ShowForm();
        FTree->SetFocus();
        Pump();
        // Showing the form and focusing the tree may already report changes, and these must not
        // appear in a test's log.
        FLog.clear();
    }
    std::vector<std::string> FLog;
};

// The log comparison fixes the order as well: the node change is reported before the selection
// change, and one click gives one of each.
TEST_F(TreeListInputTest, AClickFocusesAndSolelySelectsItsRowReportingEachOnce) {
    Start();
    ClickRow(3);
    EXPECT_EQ(FTree->Items(3), FTree->FocusedNode());
    EXPECT_EQ((std::vector<int>{3}), Selected());
    EXPECT_EQ((std::vector<std::string>{"change ->row 3", "selection"}), FLog);
    FLog.clear();
    ClickRow(5);
    EXPECT_EQ((std::vector<int>{5}), Selected());
    EXPECT_EQ((std::vector<std::string>{"change row 3>row 5", "selection"}), FLog);
}

// Shift+click selects the range from the anchor, 2 to 5, and Ctrl+click then takes out row 3. That
// second click also moves the focus to row 3, which is why the later log starts from there.
TEST_F(TreeListInputTest, MultiSelectTakesShiftAndCtrlClicksAndReducesOnRelease) {
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    Start();
    ClickRow(2);
    ClickRow(5, VK_SHIFT);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), Selected());
    ClickRow(3, VK_CONTROL);
    EXPECT_EQ((std::vector<int>{2, 4, 5}), Selected());
    // A press inside the selection keeps it until the release.
    FLog.clear();
    win::PostMouseMove(RowPoint(4));
    // Press and release are posted apart so that the state between them can be checked. The focus
    // moves on the press, while the selection shrinks from 2, 4, 5 to row 4 on the release.
    win::PostMouseButton(win::TMouseButton::Left, true, RowPoint(4));
    Pump();
    EXPECT_EQ((std::vector<int>{2, 4, 5}), Selected());
    EXPECT_EQ(FTree->Items(4), FTree->FocusedNode());
    win::PostMouseButton(win::TMouseButton::Left, false, RowPoint(4));
    Pump();
    EXPECT_EQ((std::vector<int>{4}), Selected());
    EXPECT_EQ((std::vector<std::string>{"change row 3>row 4", "selection"}), FLog);
    // Ctrl+A, then Shift+Down from the anchor.
    win::PostKey(VK_CONTROL, true);
    // The A key is posted directly while Ctrl is down, and all four key messages are handled by
    // one Pump.
    win::PostKey('A', true);
    win::PostKey('A', false);
    win::PostKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(8, FTree->SelectedCount());
    ClickRow(1);
    Key(VK_DOWN, true);
    Key(VK_DOWN, true);
    // The click set the anchor at row 1, so two steps with Shift reach row 3. The plain Down that
    // follows drops the range and selects row 4 alone.
    EXPECT_EQ((std::vector<int>{1, 2, 3}), Selected());
    EXPECT_EQ(FTree->Items(3), FTree->FocusedNode());
    Key(VK_DOWN);
    EXPECT_EQ((std::vector<int>{4}), Selected());
}

// The counterpart of the reduction on release in the plain tree: clicking row 4 inside the
// selection moves the focus but leaves rows 2 to 5 selected.
TEST_F(TreeListInputTest, ASubclassMayKeepTheSelectionPressedOn) {
    FTree = new TKeepingTreeList(FForm);
    FTree->SetParent(FForm);
    FTree->SetBorderStyle(bsNone);
    FTree->SetBounds(0, 0, 300, 200);
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    // From here on the fixture's helpers act on the new tree.
    Fill(FTree);
    Start();
    ClickRow(2);
    ClickRow(5, VK_SHIFT);
    ClickRow(4);
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), Selected());
    EXPECT_EQ(FTree->Items(4), FTree->FocusedNode());
}

// Builds three levels, as one level could not show the difference between "+", which opens the
// node alone, and "*", which opens the whole branch.
TEST_F(TreeListInputTest, TheExpandKeysActOnTheFocusedNode) {
    TdxTreeListNode* parent = FTree->Items(0);
    TdxTreeListNode* child = AddRow({"child"}, parent);
    AddRow({"grandchild"}, child);
    Start();
    ClickRow(0);
    // Without row selection Left and Right change the column; "+", "-" and "*" expand.
    AddColumn("Second");
    FTree->SetFocusedColumn(0);
    Key(VK_RIGHT);
    EXPECT_EQ(1, FTree->FocusedColumn());
    EXPECT_FALSE(parent->Expanded());
    Type(u"+");
    EXPECT_TRUE(parent->Expanded());
    EXPECT_FALSE(child->Expanded());
    Type(u"-");
    EXPECT_FALSE(parent->Expanded());
    Type(u"*");
    EXPECT_TRUE(child->Expanded());
    Key(VK_SUBTRACT);
    EXPECT_FALSE(parent->Expanded());
    // With row selection Right expands, then enters; Left collapses, then goes up.
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoRowSelect});
    Key(VK_RIGHT);
    EXPECT_TRUE(parent->Expanded());
    Key(VK_RIGHT);
    EXPECT_EQ(child, FTree->FocusedNode());
    // The child is still expanded from "*", since collapsing its parent did not change it. The
    // first Left therefore collapses the child, the second goes up to the parent and the third
    // collapses that.
    Key(VK_LEFT);
    EXPECT_FALSE(child->Expanded());
    Key(VK_LEFT);
    EXPECT_EQ(parent, FTree->FocusedNode());
    Key(VK_LEFT);
    EXPECT_FALSE(parent->Expanded());
    EXPECT_EQ(1, FTree->FocusedColumn()) << "the column stays with row selection";
}

TEST_F(TreeListInputTest, NavigationKeysMoveTheFocusByRowsAndPages) {
    FTree->BeginUpdate();
    // Continues the numbering after the fixture's eight rows, making 100 in all with indexes 0 to
    // 99.
    for (int i = 8; i < 100; ++i) AddRow({"row " + std::to_string(i)});
    FTree->EndUpdate();
    Start();
    ClickRow(0);
    // Expected positions follow from the page size. With a page of 10, Page Down goes to 10, End
    // to 99 with row 90 on top, and Page Up back to 89.
    const int page = FTree->RowsPerPage();
    Key(VK_NEXT);
    EXPECT_EQ(page, FTree->FocusedNode()->Index());
    Key(VK_END);
    EXPECT_EQ(99, FTree->FocusedNode()->Index());
    EXPECT_EQ(100 - page, FTree->TopIndex());
    Key(VK_PRIOR);
    EXPECT_EQ(99 - page, FTree->FocusedNode()->Index());
    Key(VK_HOME);
    EXPECT_EQ(0, FTree->FocusedNode()->Index());
    EXPECT_EQ(0, FTree->TopIndex());
    Key(VK_UP);
    EXPECT_EQ(0, FTree->FocusedNode()->Index());
    EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTCHARS, FTree->Perform(WM_GETDLGCODE));
}

// "ban" finds Banana whatever the case, and a "d" typed in time extends the search to "band",
// which fits row 6. After the pause "r" starts afresh, and row 7 is found rather than row 0
// because the search runs on from the focus.
TEST_F(TreeListInputTest, TypedTextSearchesRowsUntilAPause) {
    FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoAutoSearch});
    FTree->Items(5)->SetStrings(0, "Banana");
    FTree->Items(6)->SetStrings(0, "bandage");
    Start();
    Type(u"ban");
    EXPECT_EQ(FTree->Items(5), FTree->FocusedNode());
    Type(u"d");
    EXPECT_EQ(FTree->Items(6), FTree->FocusedNode());
    FClock.Advance(TdxTreeList::AutoSearchResetMs + 1);
    Type(u"r");
    EXPECT_EQ(FTree->Items(7), FTree->FocusedNode()) << "a new search from the focused row on";
}

TEST_F(TreeListInputTest, HeaderClicksSortAndSizeColumns) {
    TdxTreeListColumn* name = FTree->Columns(0);
    // With row 0 renamed to "zz", "row 1" is the lowest text and "zz" the highest, so the two sort
    // directions give different first rows.
    FTree->Items(0)->SetStrings(0, "zz");
    Start();
    const RECT header = FTree->HeaderRect(name);
    // 20 pixels from the left edge is well away from the right edge, where a press would start
    // sizing instead of sorting.
    ClickAt(FTree->ClientToScreen(POINT{header.left + 20, header.top + 5}));
    EXPECT_EQ(csUp, name->Sorted());
    EXPECT_EQ("row 1", FTree->Items(0)->Strings(0));
    ClickAt(FTree->ClientToScreen(POINT{header.left + 20, header.top + 5}));
    EXPECT_EQ(csDown, name->Sorted());
    EXPECT_EQ("zz", FTree->Items(0)->Strings(0));
    // Sizing by the header's right edge, on the capture.
    const POINT edge = FTree->ClientToScreen(POINT{header.right - 2, header.top + 5});
    win::PostMouseMove(edge);
    win::PostMouseButton(win::TMouseButton::Left, true, edge);
    // The move goes past the old edge while the button is down. The 40 pixels it covers are added
    // to the width of 100, and the 2 pixels between the edge and the grab point do not matter.
    win::PostMouseMove(POINT{edge.x + 40, edge.y});
    win::PostMouseButton(win::TMouseButton::Left, false, POINT{edge.x + 40, edge.y});
    Pump();
    EXPECT_EQ(140, name->Width());
    EXPECT_EQ(csDown, name->Sorted()) << "sizing does not sort";
}

TEST_F(TreeListInputTest, ShiftClicksOnHeadersAddSortedColumnsWithMultiSort) {
    TdxTreeListColumn* name = FTree->Columns(0);
    TdxTreeListColumn* kind = AddColumn("Kind");
    // Even rows get "a" and odd rows "b", so the first sort column leaves ties of four rows for
    // the second to settle.
    for (int i = 0; i < 8; ++i) FTree->Items(i)->SetStrings(1, i % 2 ? "b" : "a");
    FTree->SetOptionsEx(FTree->OptionsEx() + TdxTreeListOptionsEx{aoMultiSort, aoShowHourGlass});
    Start();
    std::vector<TCursor> cursors;
    // Compares by the sorted columns in their order and stops at the first difference. The handler
    // has to turn the result round itself for a descending column. It also notes the cursor, since
    // the hourglass can be seen only while sorting runs.
    FTree->OnCompare = [&](TObject*, TdxTreeListNode* a, TdxTreeListNode* b, int& compare) {
        cursors.push_back(Screen()->Cursor());
        for (int k = 0; k < FTree->SortedColumnCount() && !compare; ++k) {
            TdxTreeListColumn* c = FTree->SortedColumns(k);
            compare = a->Strings(c->Index()).compare(b->Strings(c->Index()));
            if (c->Sorted() == csDown) compare = -compare;
        }
    };
    auto header = [&](TdxTreeListColumn* c) {
        const RECT r = FTree->HeaderRect(c);
        return FTree->ClientToScreen(POINT{r.left + 10, r.top + 4});
    };
    ClickAt(header(kind));
    EXPECT_EQ(csUp, kind->Sorted());
    EXPECT_FALSE(cursors.empty());
    EXPECT_EQ(crHourGlass, cursors.back()) << "the hourglass while sorting";
    EXPECT_EQ(crDefault, Screen()->Cursor());
    win::PostKey(VK_SHIFT, true);
    ClickAt(header(name));
    // The first click with Shift adds the name column ascending, and the second turns it to
    // descending. kind keeps its place as the first sort column.
    ClickAt(header(name));
    win::PostKey(VK_SHIFT, false);
    Pump();
    EXPECT_EQ(2, FTree->SortedColumnCount());
    EXPECT_EQ(kind, FTree->SortedColumns(0));
    EXPECT_EQ(csDown, name->Sorted());
    // The "a" rows are 0, 2, 4 and 6, and descending names put row 6 on top.
    EXPECT_EQ("row 6", FTree->Items(0)->Strings(0)) << "kind a first, then names descending";
    // Without Shift a click sorts by that column alone.
    ClickAt(header(name));
    EXPECT_EQ(1, FTree->SortedColumnCount());
    EXPECT_EQ(csNone, kind->Sorted());
}

TEST_F(TreeListInputTest, TabMovesThroughTheColumnsWhenAsked) {
    AddColumn("Second");
    Start();
    ClickRow(0);
    FTree->SetFocusedColumn(0);
    Key(VK_TAB);
    EXPECT_EQ(0, FTree->FocusedColumn()) << "without aoTabThrough Tab leaves the tree alone";
    // Tab may have taken the focus elsewhere, so the tree gets it back before the second half.
    FTree->SetFocus();
    Pump();
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoTabThrough});
    // The tree has to ask for Tab through WM_GETDLGCODE, or the dialog handling would use the key
    // to move between controls.
    EXPECT_EQ(DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB, FTree->Perform(WM_GETDLGCODE));
    Key(VK_TAB);
    EXPECT_EQ(1, FTree->FocusedColumn());
    Key(VK_TAB);
    EXPECT_EQ(0, FTree->FocusedColumn());
    EXPECT_EQ(FTree->Items(1), FTree->FocusedNode()) << "past the last column: the next row";
    // Shift+Tab reverses the last step: from the first column of row 1 back to the last column of
    // row 0.
    Key(VK_TAB, true);
    EXPECT_EQ(1, FTree->FocusedColumn());
    EXPECT_EQ(FTree->Items(0), FTree->FocusedNode());
}

}  // namespace
