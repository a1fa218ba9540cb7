/*
 * Drives the grid with posted mouse and key input, or with direct calls, and checks the selection,
 * its end points, copying and the edit notifications. Most tests add rows, call Start to show and
 * focus the grid, then send input through Press, MoveTo, Release and Key, each of which pumps the
 * messages before the state is read. Points are computed from visible rows and columns, so they
 * hold only for the current layout. Time runs on a virtual clock, which makes the auto-scroll
 * intervals exact. The copy tests use the same fixture under another suite name.
 */
#include "rtl/xp/XPTreeList.h"

#include "platform/dx/TreeListEdit.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/Menus.h"
#include "platform/win/WindowSystem.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace velmora;

// A grid of three columns (A, B, C) and rows "a<i>", "b<i>", "c<i>" on a form.
class XPTreeListTest : public vcl::test::VclTest {
protected:
    XPTreeListTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 400, 300);
        FGrid = new TXPTreeList(FForm);
        FGrid->SetName("Grid");
        FGrid->SetParent(FForm);
        FGrid->SetBounds(10, 10, 300, 200);
        for (const char* name : {"A", "B", "C"}) {
            TdxTreeListColumn* c = FGrid->CreateColumn(TdxTreeListColumn::Class);
            c->SetName(name);
        }
        // Otherwise a press or key could open the in-place editor in the middle of a selection
        // test. The tests that type into the editor add these options again.
        FGrid->SetOptions(FGrid->Options() - TdxTreeListOptions{aoImmediateEditor, aoEditing});
    }
    ~XPTreeListTest() override { FForm->Free(); }

    // Numbering goes on from the rows the parent already has, so it restarts at 0 under each
    // parent: the first child of a0 reads "a0", "b0", "c0" as well. Expected texts in the tree
    // tests depend on this.
    void AddRows(int count, TdxTreeListNode* parent = nullptr) {
        FGrid->BeginUpdate();
        const int base = parent ? parent->Count() : FGrid->Count();
        for (int i = base; i < base + count; ++i) {
            TdxTreeListNode* n = parent ? parent->AddChild() : FGrid->Add();
            for (int c = 0; c < 3; ++c) n->SetStrings(c, std::string(1, char('a' + c)) + std::to_string(i));
        }
        FGrid->EndUpdate();
    }
    // Focus is needed because posted keys go to the focused control, and the pump lets the window
    // settle before points are computed.
    void Start() {
        FForm->Show();
        FGrid->SetFocus();
        Pump();
    }
    // Both indexes count what is visible: a collapsed child has no row number, and a hidden column
    // shifts those after it.
    POINT CellPoint(int row, int column) {
        const RECT r = FGrid->CellRect(FGrid->VisibleRow(row), FGrid->VisibleColumns(column));
        return FGrid->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Leaves the button down, so a drag stays open until Release is called. The move comes first
    // to put the pointer on the spot before the button goes down.
    void Press(POINT at, win::TMouseButton button = win::TMouseButton::Left) {
        win::PostMouseMove(at);
        win::PostMouseButton(button, true, at);
        Pump();
    }
    void Release(POINT at, win::TMouseButton button = win::TMouseButton::Left) {
        win::PostMouseButton(button, false, at);
        Pump();
    }
    void MoveTo(POINT at) {
        win::PostMouseMove(at);
        Pump();
    }
    void Drag(POINT from, POINT to) {
        Press(from);
        MoveTo(to);
        Release(to);
    }
    std::vector<int> SelectedRows() {
        std::vector<int> rows;
        for (int i = 0; i < FGrid->VisibleRowCount(); ++i)
            if (FGrid->VisibleRow(i)->Selected()) rows.push_back(i);
        return rows;
    }
    // First and last column, first and last row, anchor row and column.
    std::vector<int> State() {
        // Rows are visible row indexes and -1 means none. First and last row belong to the first
        // and last column, so the first row may be the larger number.
        return {FGrid->SelFirstColumn(), FGrid->SelLastColumn(), FGrid->SelFirstRow(),
                FGrid->SelLastRow(),     FGrid->AnchorRow(),     FGrid->AnchorColumn()};
    }
    // Shift stays down around the key, and the last pump lets its release arrive before the next
    // key.
    void ShiftKey(WORD vk) {
        win::PostKey(VK_SHIFT, true);
        Key(vk);
        win::PostKey(VK_SHIFT, false);
        Pump();
    }

    TForm* FForm;
    TXPTreeList* FGrid;
};

TEST_F(XPTreeListTest, StartsWithTheGridsSettings) {
    // The fixture has already changed the options of its own grid, so the defaults are read from a
    // fresh one that has no owner and no parent.
    TXPTreeList grid(nullptr);
    EXPECT_EQ(sdsRowColumn, grid.SelectionDrawStyle());
    EXPECT_EQ(bsNone, grid.BorderStyle());
    EXPECT_EQ(lfFlat, grid.LookAndFeel());
    EXPECT_EQ((TdxTreeListOptions{aoColumnSizing, aoEditing, aoMultiSelect, aoImmediateEditor, aoAutoWidth, aoAutoSort}), grid.Options());
    EXPECT_TRUE(grid.OptionsEx().Contains(aoMultiSort));
    EXPECT_TRUE(grid.OptionsEx().Contains(aoAutoSortRefresh));
    EXPECT_FALSE(grid.OptionsEx().Contains(aoAnsiSort));
    EXPECT_TRUE(grid.ShowGrid());
    EXPECT_FALSE(grid.ShowRoot());
    EXPECT_FALSE(grid.ShowLines());
    EXPECT_EQ(clBtnFace, grid.GridLineColor());
    EXPECT_EQ(clWindowFrame, grid.BorderColor());
    EXPECT_EQ(TColor(0xFAFAFA), grid.OddRowColor());
    EXPECT_FALSE(grid.ShowOddRowColor());
    EXPECT_TRUE(grid.RectangularSelection());
    EXPECT_TRUE(grid.DoubleBuffered());
    EXPECT_EQ((std::vector<int>{-1, -1, -1, -1}),
              (std::vector<int>{grid.SelFirstColumn(), grid.SelLastColumn(), grid.SelFirstRow(), grid.SelLastRow()}));
    EXPECT_EQ(0, grid.SelectedColumnCount());
}

TEST_F(XPTreeListTest, FocusChangesKeepTheEndPointsAndShiftExtendsTheBlock) {
    AddRows(6);
    Start();
    Press(CellPoint(1, 0));
    Release(CellPoint(1, 0));
    // first col, last col, first row, last row, anchor row, anchor col
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1, 0}), State());
    ShiftKey(VK_DOWN);
    // The two end points share a column here, and the focused row 2 is reported as first, the
    // anchor row 1 as last. One step right the columns differ: the anchor is in column 0, so its
    // row 1 comes first and the focused row 2 last.
    EXPECT_EQ((std::vector<int>{0, 0, 2, 1, 1, 0}), State());
    ShiftKey(VK_RIGHT);
    EXPECT_EQ((std::vector<int>{0, 1, 1, 2, 1, 0}), State());
    EXPECT_EQ(2, FGrid->SelectedColumnCount());
    // The index counts from the first selected column, and one past the last answers null.
    EXPECT_EQ(FGrid->Columns(1), FGrid->GetSelectedColumn(1));
    EXPECT_EQ(nullptr, FGrid->GetSelectedColumn(2));
    Key(VK_DOWN);  // without Shift: one row again, the columns as they were
    EXPECT_EQ((std::vector<int>{0, 1, 3, 3, 3, 0}), State());
    Key(VK_LEFT);
    EXPECT_EQ((std::vector<int>{0, 0, 3, 3, 3, 0}), State());
    // Losing the focused node clears the rows and the anchor row to -1 but leaves the columns and
    // the anchor column alone.
    FGrid->SetFocusedNode(nullptr);
    EXPECT_EQ((std::vector<int>{0, 0, -1, -1, -1, 0}), State());
    EXPECT_EQ(1, FGrid->SelectedColumnCount());  // no focused node, a column still selected
}

TEST_F(XPTreeListTest, SelectAllTakesEveryVisibleColumnAndRemovingAColumnClearsThem) {
    AddRows(4);
    // With C hidden two visible columns remain, so selecting all must end at column index 1, not
    // 2.
    FGrid->Columns(2)->SetVisible(false);
    Start();
    win::PostKey(VK_CONTROL, true);
    Key('A');
    win::PostKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(4, FGrid->SelectedCount());
    EXPECT_EQ(0, FGrid->SelFirstColumn());
    EXPECT_EQ(1, FGrid->SelLastColumn());
    EXPECT_EQ(0, FGrid->AnchorColumn());
    // The end points are column indexes, which a removal can shift, so all three are cleared even
    // though column 0 still exists.
    FGrid->Columns(1)->Free();
    EXPECT_EQ(-1, FGrid->SelFirstColumn());
    EXPECT_EQ(-1, FGrid->SelLastColumn());
    EXPECT_EQ(-1, FGrid->AnchorColumn());
}

TEST_F(XPTreeListTest, ADragSelectsTheBlockAndSkipsTheTreesMouseUp) {
    AddRows(6);
    Start();
    int mouseUps = 0;
    FGrid->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++mouseUps; };
    Drag(CellPoint(1, 0), CellPoint(3, 2));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), SelectedRows());
    EXPECT_EQ(0, FGrid->SelFirstColumn());
    EXPECT_EQ(2, FGrid->SelLastColumn());
    EXPECT_EQ(1, FGrid->SelFirstRow());
    EXPECT_EQ(3, FGrid->SelLastRow());
    // The block outlives the drag: this stays true after the release, while MouseSelecting ends
    // with it.
    EXPECT_TRUE(FGrid->SpansSeveralCells());
    EXPECT_FALSE(FGrid->MouseSelecting());
    EXPECT_EQ(FGrid->VisibleRow(3), FGrid->FocusedNode());
    // The owner's handler hears the release of every drag, whether it spanned cells or not: 1 here
    // and 3 after the third drag below.
    EXPECT_EQ(1, mouseUps);
    EXPECT_EQ(nullptr, GetCapture());
    // Dragged backwards: the end point in the first column is the current node's.
    Drag(CellPoint(4, 2), CellPoint(2, 1));
    EXPECT_EQ((std::vector<int>{2, 3, 4}), SelectedRows());
    EXPECT_EQ((std::vector<int>{1, 2, 2, 4}),
              (std::vector<int>{FGrid->SelFirstColumn(), FGrid->SelLastColumn(), FGrid->SelFirstRow(), FGrid->SelLastRow()}));
    // Ending where it began: one cell, and the tree's own release runs.
    Drag(CellPoint(5, 1), CellPoint(5, 1));
    EXPECT_FALSE(FGrid->SpansSeveralCells());
    EXPECT_EQ((std::vector<int>{5}), SelectedRows());
    EXPECT_EQ(3, mouseUps);
}

TEST_F(XPTreeListTest, InATreeADragBetweenChildrenSelectsTheRowsBetweenThem) {
    AddRows(2);
    AddRows(3, FGrid->Items(0));
    AddRows(2, FGrid->Items(1));
    // Only children of expanded nodes have visible rows; without this the row numbers below would
    // point elsewhere.
    FGrid->FullExpand();
    Start();
    // Rows: a0 (0), its children (1..3), a1 (4), its children (5, 6).
    Drag(CellPoint(2, 0), CellPoint(5, 1));
    EXPECT_EQ((std::vector<int>{2, 3, 4, 5}), SelectedRows());
    EXPECT_EQ(2, FGrid->SelFirstRow());
    EXPECT_EQ(5, FGrid->SelLastRow());
    // No new drag is needed, since the mode changes the answer for the block already there. Row 3,
    // column 2 lies outside the rectangle of columns 0 and 1 but inside the reading order, while
    // row 5, column 2 comes after its end.
    FGrid->SetRectangularSelection(false);
    // Reading order from (row 2, column 0) to (row 5, column 1).
    EXPECT_TRUE(FGrid->IsCellSelected(FGrid->VisibleRow(2), 0));
    EXPECT_TRUE(FGrid->IsCellSelected(FGrid->VisibleRow(3), 2));
    EXPECT_TRUE(FGrid->IsCellSelected(FGrid->VisibleRow(5), 1));
    EXPECT_FALSE(FGrid->IsCellSelected(FGrid->VisibleRow(5), 2));
    EXPECT_FALSE(FGrid->IsCellSelected(FGrid->VisibleRow(1), 0));
}

// Inside the selection the press changes nothing in the grid, yet its owner hears it (the panel
// opens its context menus there: over the focused cell they never opened).
TEST_F(XPTreeListTest, ARightClickInsideTheSelectionKeepsItAndIsHeardOutsideItActsAsTheTreeDoes) {
    AddRows(6);
    Start();
    Drag(CellPoint(1, 0), CellPoint(3, 1));
    const std::vector<int> block = State();
    std::vector<std::pair<TMouseButton, POINT>> downs;
    FGrid->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int x, int y) { downs.push_back({button, POINT{x, y}}); };
    Press(CellPoint(2, 1), win::TMouseButton::Right);
    Release(CellPoint(2, 1), win::TMouseButton::Right);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), SelectedRows());
    EXPECT_EQ(FGrid->VisibleRow(3), FGrid->FocusedNode());
    EXPECT_EQ(block, State()) << "the block of cells stays";
    ASSERT_EQ(1u, downs.size());
    EXPECT_EQ(mbRight, downs[0].first);
    // The handler receives client coordinates, whereas CellPoint gives screen ones.
    const POINT inside = FGrid->ScreenToClient(CellPoint(2, 1));
    EXPECT_EQ(inside.x, downs[0].second.x);
    EXPECT_EQ(inside.y, downs[0].second.y);
    // Row 5 is outside rows 1 to 3, so this press moves the focus and replaces the selection.
    Press(CellPoint(5, 2), win::TMouseButton::Right);
    Release(CellPoint(5, 2), win::TMouseButton::Right);
    EXPECT_EQ(2u, downs.size());
    EXPECT_EQ(FGrid->VisibleRow(5), FGrid->FocusedNode());
    EXPECT_EQ((std::vector<int>{5}), SelectedRows());
}

TEST_F(XPTreeListTest, ADragBelowTheGridScrollsAndRepeatsOnTheVirtualClock) {
    AddRows(40);
    Start();
    RECT outer;
    GetWindowRect(FGrid->Handle(), &outer);
    Press(CellPoint(1, 0));
    ASSERT_EQ(0, FGrid->TopIndex());
    // The bottom edge is exclusive, so y equal to it is already one pixel outside. The move itself
    // scrolls one row at once; the timer only brings the repeats.
    MoveTo(POINT{(outer.left + outer.right) / 2, outer.bottom});  // one pixel below
    EXPECT_EQ(1, FGrid->TopIndex());
    EXPECT_NE(0u, FGrid->AutoScrollTimer());
    // At one pixel below, the repeat is due after 195 ms: nothing at 194, one row at 195.
    FClock.Advance(194);
    Pump();
    EXPECT_EQ(1, FGrid->TopIndex());
    FClock.Advance(1);
    Pump();
    EXPECT_EQ(2, FGrid->TopIndex());  // 195 ms
    // The farther the pointer, the shorter the interval: at 40 pixels below, no wait at all is
    // asked for. This move scrolls from 2 to 3, and the three ticks then lead to 4, 5 and 6.
    MoveTo(POINT{(outer.left + outer.right) / 2, outer.bottom + 39});  // 40 pixels below
    EXPECT_EQ(3, FGrid->TopIndex());
    for (int tick = 1; tick <= 3; ++tick) {
        FClock.Advance(10);  // 0 ms asked for, the platform's 10 ms given
        Pump();
        EXPECT_EQ(3 + tick, FGrid->TopIndex());
    }
    Release(POINT{(outer.left + outer.right) / 2, outer.bottom + 39});
    EXPECT_EQ(0u, FGrid->AutoScrollTimer());
    const int top = FGrid->TopIndex();
    // Ten intervals of 10 ms, so a timer still running would show as a changed top row.
    FClock.Advance(100);
    Pump();
    EXPECT_EQ(top, FGrid->TopIndex());
}

TEST_F(XPTreeListTest, DeletingTheAnchorOrRemovingAColumnEndsTheDragAndItsTimer) {
    AddRows(40);
    Start();
    RECT outer;
    GetWindowRect(FGrid->Handle(), &outer);
    // Round 0 frees the anchor node and round 1 frees a column, each in the middle of a drag while
    // the scroll timer runs.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The round before has scrolled the list, and the press needs its low row numbers back in
        // view.
        FGrid->SetTopIndex(0);
        Press(CellPoint(round + 1, 0));  // another cell each round: no double click
        MoveTo(POINT{outer.left + 20, outer.bottom + 5});
        ASSERT_TRUE(FGrid->MouseSelecting());
        ASSERT_NE(0u, FGrid->AutoScrollTimer());
        if (round == 0)
            FGrid->Items(1)->Free();  // the anchor
        else
            FGrid->Columns(0)->Free();
        EXPECT_FALSE(FGrid->MouseSelecting());
        EXPECT_EQ(0u, FGrid->AutoScrollTimer());
        const int top = FGrid->TopIndex();
        // Far longer than one scroll interval at this distance, so a timer left alive would move
        // the top row.
        FClock.Advance(500);
        Pump();
        EXPECT_EQ(top, FGrid->TopIndex());
        // The button is still down although the drag has ended; it must come up before the next
        // round can press again.
        Release(POINT{outer.left + 20, outer.bottom + 5});
    }
}

// A form shown modally while the button is held takes the mouse (from the grid's menu, or from a
// handler of the drag): the drag ends there, its timer with it, and once the form has closed and
// the button was let go elsewhere, a move over the grid selects nothing. The menu opens on the
// right press, as the panel's grids open their command menus: no right release reaches the grid
// before the menu and the form have taken the mouse from it.
TEST_F(XPTreeListTest, ADragEndsWhenAModalFormTakesTheMouse) {
    AddRows(40);
    vcl::test::TStepObserver observer;
    SetModalObserver(&observer);
    // Has no owner, so the test frees it itself at the end.
    TForm* dialog = Create<TForm>(nullptr, TCustomForm::TNew{});
    dialog->SetBounds(450, 50, 200, 100);
    auto* menu = new TPopupMenu(FForm);
    auto* item = new TMenuItem(FForm);
    item->SetCaption("Open");
    item->OnClick = [dialog](TObject*) { dialog->ShowModal(); };
    menu->Items()->Add(item);
    FGrid->OnMouseDown = [this, menu](TObject*, TMouseButton button, TShiftState, int x, int y) {
        const POINT at = FGrid->ClientToScreen(POINT{x, y});
        if (button == mbRight) menu->Popup(at.x, at.y);
    };
    Start();
    RECT outer;
    GetWindowRect(FGrid->Handle(), &outer);
    const POINT below{outer.left + 20, outer.bottom + 5};
    const struct {
        const char* Way;
        bool FromMenu;
    } ways[] = {{"from the grid's menu", true}, {"from a handler while the button is held", false}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        FGrid->SetTopIndex(0);
        Press(CellPoint(1, 0));
        MoveTo(below);
        ASSERT_TRUE(FGrid->MouseSelecting());
        ASSERT_NE(0u, FGrid->AutoScrollTimer());
        // These start as the opposite of what is expected, so a step that never ran cannot pass
        // for a good result.
        bool modal = false, selecting = true;
        UINT_PTR timer = 1;
        int topBefore = -1, topAfter = -1;
        observer.Started.clear();
        // Steps are queued in the order in which they are needed: first the choice in the menu,
        // which shows the form, then the checks made while the form is up.
        if (way.FromMenu) observer.Steps.push_back([] { vcl::ChooseMenuItem("Open"); });
        observer.Steps.push_back([&] {
            modal = true;
            selecting = FGrid->MouseSelecting();
            timer = FGrid->AutoScrollTimer();
            topBefore = FGrid->TopIndex();
            // Fifteen steps of 200 ms, each longer than the slowest interval of 195 ms, give a
            // forgotten timer many chances to scroll.
            for (int tick = 0; tick < 15; ++tick) {
                FClock.Advance(200);
                Application()->ProcessMessages();
            }
            topAfter = FGrid->TopIndex();
            // Ends the modal loop; without it the call that showed the form would not return.
            dialog->SetModalResult(mrCancel);
        });
        if (way.FromMenu) {
            // The held left button keeps the whole mouse, so no right click reaches the grid then:
            // its menu opens as the program opens it (from a key or a timer).
            const POINT at = CellPoint(1, 0);
            menu->Popup(at.x, at.y);
        } else {
            dialog->ShowModal();
        }
        ASSERT_TRUE(modal) << "the form showed";
        // A step left over would run in the next round, at the wrong moment.
        EXPECT_TRUE(observer.Steps.empty());
        EXPECT_FALSE(selecting);
        EXPECT_EQ(0u, timer);
        EXPECT_EQ(topBefore, topAfter) << "nothing scrolled behind the form";
        // The grid covers 10 to 310 across and 10 to 210 down on its form, so this point is on the
        // form but outside the grid.
        Release(POINT{350, 280});
        const int focused = FGrid->FocusedNode()->Index();
        const std::vector<int> selected = SelectedRows();
        // The drag has scrolled the list, so the target row is counted from the top row to be sure
        // it is on screen.
        MoveTo(CellPoint(FGrid->TopIndex() + 3, 1));
        EXPECT_EQ(focused, FGrid->FocusedNode()->Index());
        EXPECT_EQ(selected, SelectedRows());
        EXPECT_FALSE(FGrid->MouseSelecting());
    }
    // The observer is a local of this test and must be unhooked before it goes out of scope.
    SetModalObserver(nullptr);
    dialog->Free();
}

TEST_F(XPTreeListTest, ClipboardAndDeleteKeysReachOnlyOnKeyDown) {
    struct KeyCase {
        WORD Key;
        TShiftState Shift;
        bool Declined;
    };
    // Declined keys make CanProcessKey answer false and are set to 0 through the reference; the
    // others come back unchanged. Insert and C are declined only with their modifier, and Ctrl+A
    // stays with the grid.
    const KeyCase cases[] = {
        {VK_DELETE, {}, true},       {VK_DELETE, {ssShift, ssCtrl}, true}, {VK_INSERT, {ssShift}, true},
        {VK_INSERT, {ssCtrl}, true}, {'C', {ssCtrl}, true},                {'X', {ssCtrl}, true},
        {'V', {ssCtrl}, true},       {VK_INSERT, {}, false},               {'C', {}, false},
        {'A', {ssCtrl}, false},      {VK_CONTROL, {ssCtrl}, false},        {VK_SHIFT, {ssShift}, false},
        {VK_DOWN, {}, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.Key);
        WORD key = c.Key;
        EXPECT_EQ(!c.Declined, FGrid->CanProcessKey(key, c.Shift));
        EXPECT_EQ(c.Declined ? 0 : c.Key, key);
    }
    // The characters that Ctrl+C, Ctrl+V and Ctrl+X produce, by the letter's place in the alphabet
    // (C is the 3rd). They are swallowed here as well, since they arrive apart from the key
    // itself.
    for (char16_t ch : {char16_t(3), char16_t(22), char16_t(24)}) {
        char16_t key = ch;
        FGrid->KeyPress(key);
        EXPECT_EQ(0, key);
    }
    // Through the window: the owner sees Ctrl+C, and nothing reaches the clipboard.
    AddRows(3);
    Start();
    // A known text that must survive the Ctrl+C sent below.
    win::SetClipboardTextFromOutside(u"before");
    std::vector<WORD> seen;
    FGrid->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { seen.push_back(key); };
    win::PostKey(VK_CONTROL, true);
    Key('C');
    // Sent while Ctrl is still held: it selects all three rows, which shows that other Ctrl keys
    // keep working after a declined one.
    Key('A');
    win::PostKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ((std::vector<WORD>{VK_CONTROL, 'C', 'A'}), seen);
    EXPECT_EQ(u"before", win::ClipboardText());
    EXPECT_EQ(3, FGrid->SelectedCount());
}

TEST_F(XPTreeListTest, AccessorsReadAndWriteInsideTheirBoundsOnly) {
    AddRows(3);
    Start();
    // Selects rows 0 and 1 of columns 1 and 2, a block of two by two that does not start at the
    // grid's corner.
    Drag(CellPoint(0, 1), CellPoint(1, 2));
    const std::string wide = "Ωμέγα → 東京";  // outside windows-1252
    // Arguments are column, then row, counted from the block's corner: (1, 1) is grid column 2 of
    // row 1, and (0, 0) reads "b0".
    FGrid->SetSelectionCellText(1, 1, wide);
    EXPECT_EQ(wide, FGrid->Items(1)->Strings(2));
    EXPECT_EQ(wide, FGrid->GetSelectionCellText(1, 1));
    EXPECT_EQ("b0", FGrid->GetSelectionCellText(0, 0));
    // Here the indexes count from the grid's corner: column 0 of row 2.
    FGrid->SetCellText(0, 2, wide);
    EXPECT_EQ(wide, FGrid->GetCellText(0, 2));
    struct Bounds {
        int Col, Row;
    };
    // One step outside the block on each side: 2 is past its last column or row, though the grid
    // itself still has a column and a row 2.
    for (const Bounds& b : {Bounds{-1, 0}, Bounds{2, 0}, Bounds{0, -1}, Bounds{0, 2}}) {
        EXPECT_EQ("", FGrid->GetSelectionCellText(b.Col, b.Row));
        FGrid->SetSelectionCellText(b.Col, b.Row, "x");
    }
    for (const Bounds& b : {Bounds{-1, 0}, Bounds{3, 0}, Bounds{0, -1}, Bounds{0, 3}}) {
        EXPECT_EQ("", FGrid->GetCellText(b.Col, b.Row));
        FGrid->SetCellText(b.Col, b.Row, "x");
    }
    // Writes out of bounds must have no effect, so all nine cells are searched for the text.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NE("x", FGrid->Items(r)->Strings(c));
}

TEST_F(XPTreeListTest, TheRowListHoldsTheSelectedNodesInDisplayOrder) {
    AddRows(3);
    AddRows(2, FGrid->Items(1));
    FGrid->SetOptions(FGrid->Options() + TdxTreeListOptions{aoMultiSelect});
    // Selected on purpose in another order than displayed, so a list kept in order of selection
    // would fail.
    FGrid->Items(2)->SetSelected(true);
    FGrid->Items(1)->Items(1)->SetSelected(true);
    FGrid->Items(0)->SetSelected(true);
    FGrid->Items(1)->SetSelected(true);
    TRowList& rows = FGrid->GetRowList();
    ASSERT_EQ(4, rows.Count());
    EXPECT_EQ(FGrid->Items(0), rows.Items(0));
    EXPECT_EQ(FGrid->Items(1), rows.Items(1));
    EXPECT_EQ(FGrid->Items(1)->Items(1), rows.Items(2));
    EXPECT_EQ(FGrid->Items(2), rows.Items(3));
    // An index past the end answers null.
    EXPECT_EQ(nullptr, rows.Items(4));
}

// ---- Copy ----

using XPTreeListCopyTest = XPTreeListTest;

TEST_F(XPTreeListCopyTest, CopiesTheSelectedCellsAsTextAndTheirColumnsAsAPicture) {
    AddRows(4);
    Start();
    Drag(CellPoint(1, 0), CellPoint(2, 2));
    ASSERT_TRUE(FGrid->CopySelectionToClipboard());
    // Tabs stand between the cells, and each row ends in CR LF, the last one too.
    EXPECT_EQ(u"a1\tb1\tc1\r\na2\tb2\tc2\r\n", win::ClipboardText());
    // Dragged upwards, yet the rows are copied from top to bottom.
    Drag(CellPoint(3, 1), CellPoint(0, 1));
    ASSERT_TRUE(FGrid->CopyToClipboard(true));
    EXPECT_EQ(u"b0\r\nb1\r\nb2\r\nb3\r\n", win::ClipboardText());
    // The picture is one column wide and four rows high, which leaves no room for the header.
    const SIZE picture = dx::test::ClipboardBitmapSize();
    EXPECT_EQ(FGrid->Columns(1)->Width(), picture.cx);
    EXPECT_EQ(4 * FGrid->RowHeight(), picture.cy);
}

TEST_F(XPTreeListCopyTest, ANodeWithChildrenCopiesItsFirstTextAndOneTab) {
    AddRows(2);
    AddRows(1, FGrid->Items(0));
    FGrid->FullExpand();
    Start();
    // Row 0 is the parent and row 1 its child, numbered from 0 again. The parent gives its first
    // text although column 0 is outside the block, then one tab; the child gives its two selected
    // cells.
    Drag(CellPoint(0, 1), CellPoint(1, 2));
    ASSERT_TRUE(FGrid->CopySelectionToClipboard());
    EXPECT_EQ(u"a0\t\r\nb0\tc0\r\n", win::ClipboardText());
}

TEST_F(XPTreeListCopyTest, AnEmptySelectionAnswersFalseAndLeavesTheClipboard) {
    AddRows(2);
    Start();
    win::SetClipboardTextFromOutside(u"kept");
    FGrid->ClearSelection();
    EXPECT_FALSE(FGrid->CopySelectionToClipboard());
    EXPECT_EQ(u"kept", win::ClipboardText());
}

TEST_F(XPTreeListCopyTest, AFailingPictureClosesTheClipboardAndRestoresTheGrid) {
    AddRows(40);
    Start();
    FGrid->SetTopIndex(10);
    FGrid->Items(12)->SetSelected(true);
    FGrid->SetFocusedColumn(1);
    FGrid->SetFocusedColumn(0);
    bool fail = true;
    // Drawing the cells for the picture calls this handler, so the copy breaks off halfway
    // through.
    FGrid->OnCustomDrawCell = [&](TObject*, TdxTreeListDrawCellInfo&) {
        if (fail) throw std::runtime_error("no picture");
    };
    EXPECT_THROW(FGrid->CopySelectionToClipboard(), std::runtime_error);
    // Node 12 was selected with row 10 at the top; the exception must not leave the grid scrolled
    // elsewhere.
    EXPECT_EQ(10, FGrid->TopIndex());
    ASSERT_TRUE(OpenClipboard(nullptr));  // closed again
    CloseClipboard();
    // The selection colours are back: the grid is no longer copying.
    fail = false;
    // Filled by hand so that PrepareCell can be asked for the cell's colour without painting. A
    // selected cell in the default style gives clHotLight.
    TdxTreeListDrawCellInfo info;
    TFont font;
    info.Node = FGrid->Items(12);
    info.Column = FGrid->Columns(0);
    info.Font = &font;
    info.Color = FGrid->Color();
    FGrid->PrepareCell(info);
    EXPECT_EQ(clHotLight, info.Color);
}

// ---- Editing notifications ----

TEST_F(XPTreeListTest, OnlyADragEndingWhereItBeganOpensTheImmediateEditor) {
    AddRows(4);
    FGrid->SetOptions(FGrid->Options() + TdxTreeListOptions{aoEditing, aoImmediateEditor});
    Start();
    // Ends in another cell, so it only selects and opens no editor.
    Drag(CellPoint(1, 0), CellPoint(2, 1));
    EXPECT_TRUE(FGrid->SpansSeveralCells());
    EXPECT_EQ(nullptr, FGrid->InplaceEditor());
    FClock.Advance(1000);
    Drag(CellPoint(3, 1), CellPoint(3, 1));
    ASSERT_NE(nullptr, FGrid->InplaceEditor());
    // The editor holds the text of the cell that was clicked, row 3 of column B.
    EXPECT_EQ(u"b3", FGrid->InplaceEditor()->GetEditingText());
    FGrid->CancelEditor();
}

TEST_F(XPTreeListTest, EditedAndChangedFollowsRealEditsInTheCell) {
    AddRows(2);
    FGrid->Items(0)->SetStrings(1, "abc");
    FGrid->SetOptions(FGrid->Options() + TdxTreeListOptions{aoEditing});
    Start();
    FGrid->SetFocusedNode(FGrid->Items(0));
    FGrid->SetFocusedColumn(1);
    int changed = 0;
    FGrid->OnEditedAndChanged = [&](TObject*, TdxTreeListNode*) { ++changed; };
    struct EditCase {
        const char16_t* Typed;
        WORD End;
        int Changed;
        const char* Stored;
    };
    // The cases build on each other: "abc" becomes "ABC", so a change of case alone counts; typing
    // "ABC" again changes nothing; Escape drops "xyz" and leaves "ABC".
    for (const EditCase& c : {EditCase{u"ABC", VK_RETURN, 1, "ABC"}, EditCase{u"ABC", VK_RETURN, 0, "ABC"},
                              EditCase{u"xyz", VK_ESCAPE, 0, "ABC"}}) {
        changed = 0;
        FGrid->ShowEditor();
        ASSERT_NE(nullptr, FGrid->InplaceEditor());
        Type(c.Typed);
        Key(c.End);
        EXPECT_EQ(nullptr, FGrid->InplaceEditor());
        EXPECT_EQ(c.Changed, changed);
        EXPECT_EQ(c.Stored, FGrid->Items(0)->Strings(1));
    }
    // The handler refers to a local of this test, while the grid lives on until the fixture is
    // destroyed.
    FGrid->OnEditedAndChanged = nullptr;
}

TEST_F(XPTreeListTest, EditedAndChangedFiresOnlyWhenTheTextReallyChanged) {
    AddRows(2);
    FGrid->Items(0)->SetStrings(1, "abc");
    FGrid->SetFocusedNode(FGrid->Items(0));
    FGrid->SetFocusedColumn(1);
    int changed = 0, edited = 0;
    FGrid->OnEditedAndChanged = [&](TObject*, TdxTreeListNode* node) {
        EXPECT_EQ(FGrid->Items(0), node);
        ++changed;
    };
    FGrid->OnEdited = [&](TObject*, TdxTreeListNode*) { ++edited; };
    struct EditCase {
        const char* After;
        int Changed;
    };
    for (const EditCase& c : {EditCase{"abc", 0}, EditCase{"ABC", 1}, EditCase{"ABC", 0}}) {
        SCOPED_TRACE(c.After);
        changed = 0;
        // Calls the notifications directly, with no window or editor. The text is set between the
        // two calls, so DoEdited must compare it with what the cell held at DoEditing.
        ASSERT_TRUE(FGrid->DoEditing(FGrid->Items(0)));
        FGrid->Items(0)->SetStrings(1, c.After);
        FGrid->DoEdited(FGrid->Items(0));
        EXPECT_EQ(c.Changed, changed);
    }
    // OnEdited fires after every edit, changed or not, unlike OnEditedAndChanged, which fired for
    // one of the three.
    EXPECT_EQ(3, edited);
}

}  // namespace
