/*
 * Exercises the tree list's nodes, focus, selection, columns and scrolling, first in small fixed
 * scenarios and then in a long random run. The fixture creates one column and the rows a to e,
 * then logs focus and selection events as short texts so that tests can compare their order.
 * Several tests free nodes or clear the tree from inside its own event handlers, where pointers
 * held by the tree could go stale. The random run applies code calls, posted input and such
 * handlers to one tree and calls ExpectSound after each step, which rebuilds the expected indexes
 * from the node structure and compares them with the tree's answers.
 */
#include "platform/dx/TreeList.h"

#include "platform/win/WindowSystem.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <random>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

class TreeListCoreTest : public TreeListTest {
protected:
    // The handlers are attached after the rows are added, so building the fixture puts nothing
    // into the log.
    TreeListCoreTest() {
        AddColumn("Name");
        for (const char* name : {"a", "b", "c", "d", "e"}) AddRow({name});
        FTree->OnChangeNode = [this](TObject*, TdxTreeListNode* old, TdxTreeListNode* node) {
            FLog.push_back("change " + (old ? old->Strings(0) : std::string("-")) + ">" + (node ? node->Strings(0) : std::string("-")));
        };
        FTree->OnSelectionChanged = [this](TObject*) { FLog.push_back("selection"); };
    }
    // Sorted by text, so tests depend on which nodes are selected and not on the order in which
    // the tree lists them.
    std::vector<std::string> Selected() {
        std::vector<std::string> out;
        for (int i = 0; i < FTree->SelectedCount(); ++i) out.push_back(FTree->SelectedNodes(i)->Strings(0));
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> FLog;
};

TEST_F(TreeListCoreTest, FocusingByCodeSelectsTheNodeAloneAndReportsOnce) {
    FTree->SetFocusedNode(FTree->Items(2));
    EXPECT_EQ(FTree->Items(2), FTree->FocusedNode());
    EXPECT_TRUE(FTree->Items(2)->Focused());
    EXPECT_EQ((std::vector<std::string>{"c"}), Selected());
    // An entry reads old>new with a dash for no node, so "change ->c" means focus moved from
    // nothing to c. The focus report comes before the selection report.
    EXPECT_EQ((std::vector<std::string>{"change ->c", "selection"}), FLog);
    FLog.clear();
    FTree->Items(4)->SetFocused(true);
    EXPECT_EQ((std::vector<std::string>{"e"}), Selected());
    EXPECT_EQ((std::vector<std::string>{"change c>e", "selection"}), FLog);
    FLog.clear();
    // Focusing the node that already has focus is no change and must raise neither event.
    FTree->SetFocusedNode(FTree->Items(4));
    EXPECT_TRUE(FLog.empty());
    FTree->SetFocusedNode(nullptr);
    // Removing the focus reports the change alone; no selection event follows it.
    EXPECT_EQ((std::vector<std::string>{"change e>-"}), FLog);
}

TEST_F(TreeListCoreTest, SelectionFollowsTheModeAndReportsEachChange) {
    FTree->Items(1)->SetSelected(true);
    FTree->Items(3)->SetSelected(true);
    EXPECT_EQ((std::vector<std::string>{"d"}), Selected()) << "single selection keeps one node";
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    // With multi-selection on, selecting b adds to d instead of replacing it.
    FTree->Items(1)->SetSelected(true);
    EXPECT_EQ((std::vector<std::string>{"b", "d"}), Selected());
    FLog.clear();
    FTree->SelectAll();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), Selected());
    // Five nodes end up selected, yet the handler runs once for the whole operation.
    EXPECT_EQ((std::vector<std::string>{"selection"}), FLog);
    FTree->ClearSelection();
    EXPECT_EQ(0, FTree->SelectedCount());
    // The ends are given in reverse, 3 before 1, and the range still covers b, c and d.
    FTree->SelectRange(FTree->Items(3), FTree->Items(1), false);
    EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), Selected());
    // Leaving multi-selection keeps the focused node's selection only.
    FTree->SetFocusedNode(FTree->Items(0));
    FTree->SelectRange(FTree->Items(0), FTree->Items(2), false);
    FTree->SetOptions(FTree->Options() - TdxTreeListOptions{aoMultiSelect});
    EXPECT_EQ((std::vector<std::string>{"a"}), Selected());
}

TEST_F(TreeListCoreTest, FreeingTheFocusedNodeReportsTheChangeBeforeItGoes) {
    FTree->SetFocusedNode(FTree->Items(1));
    FLog.clear();
    std::vector<std::string> deleted;
    FTree->OnDeletion = [&](TObject*, TdxTreeListNode* n) { deleted.push_back(n->Strings(0)); };
    FTree->Items(1)->Free();
    EXPECT_EQ(nullptr, FTree->FocusedNode());
    EXPECT_EQ(0, FTree->SelectedCount());
    // The handler reads the old node's text to build this entry, so b must still be intact when
    // its loss of focus is reported.
    EXPECT_EQ((std::vector<std::string>{"change b>-", "selection"}), FLog);
    EXPECT_EQ((std::vector<std::string>{"b"}), deleted);
    FTree->Clear();
    // The first entry is b, from the single deletion above, and is skipped. Clear deletes the
    // remaining top-level rows from last to first.
    EXPECT_EQ((std::vector<std::string>{"e", "d", "c", "a"}), std::vector<std::string>(deleted.begin() + 1, deleted.end()));
    EXPECT_EQ(0, FTree->Count());
    EXPECT_EQ(0, FTree->VisibleRowCount());
}

// Frames rebuild their trees inside the tree's own events; nothing the tree keeps may dangle.
TEST_F(TreeListCoreTest, ATreeRebuiltInsideItsEventsKeepsNoFreedNode) {
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    FTree->SelectRange(FTree->Items(0), FTree->Items(2), false);
    int rebuilds = 0;
    FTree->OnChangeNode = [&](TObject*, TdxTreeListNode*, TdxTreeListNode* node) {
        // Two guards: reports of focus going to no node are ignored, and the counter lets the
        // rebuild happen once, so focusing y later does not start another.
        if (!node || rebuilds++) return;
        FTree->Clear();
        for (const char* name : {"x", "y"}) AddRow({name});
    };
    // The handler frees the very node that is being focused. On return the tree must hold neither
    // that node as focus nor the earlier selection and its anchor.
    FTree->SetFocusedNode(FTree->Items(4));
    EXPECT_EQ(1, rebuilds);
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Texts());
    EXPECT_EQ(nullptr, FTree->FocusedNode());
    EXPECT_EQ(nullptr, FTree->SelectionAnchor());
    EXPECT_EQ(0, FTree->SelectedCount());
    FTree->SetFocusedNode(FTree->Items(1));
    EXPECT_EQ("y", FTree->FocusedNode()->Strings(0));

    // A deletion handler that frees the parent of the node going, or clears the tree.
    TdxTreeListNode* p = AddRow({"p"});
    AddRow({"p1"}, p);
    FTree->OnDeletion = [&](TObject*, TdxTreeListNode* n) {
        // Freeing p from here would normally free p1 as well, whose deletion is already under way.
        // Both must go exactly once.
        if (n->Strings(0) == "p1") p->Free();
    };
    p->Items(0)->Free();
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Texts());
    // Clear runs while row x is being deleted, so it meets a node that is already on its way out.
    FTree->OnDeletion = [&](TObject*, TdxTreeListNode*) { FTree->Clear(); };
    FTree->Items(0)->Free();
    EXPECT_EQ(0, FTree->Count());
}

// Deletion handlers that free two ancestors of the node going, the inner one first: freeing the
// outer takes the inner with it, and nothing touches the inner afterwards (the sanitizer build
// reports a read of it).
TEST_F(TreeListCoreTest, AncestorsFreedFromADeletionHandlerGoOnceTheDeletionEnds) {
    TdxTreeListNode* outer = AddRow({"outer"});
    TdxTreeListNode* inner = AddRow({"inner"}, outer);
    TdxTreeListNode* leaf = AddRow({"leaf"}, inner);
    std::vector<std::string> deleted;
    FTree->OnDeletion = [&](TObject*, TdxTreeListNode* n) {
        // Each deletion is recorded before anything else happens, so a node reported twice would
        // show up in the list.
        deleted.push_back(n->Strings(0));
        if (n != leaf) return;
        inner->Free();
        outer->Free();
        // Six is the rows a to e plus outer. Both Free calls have returned by now, but outer is
        // still counted because leaf lies beneath it.
        EXPECT_EQ(6, FTree->Count()) << "ancestors of a node going wait for its deletion to end";
    };
    FTree->BeginUpdate();
    // The update bracket does not hold back deletions: all three nodes are reported before
    // EndUpdate.
    leaf->Free();
    EXPECT_EQ((std::vector<std::string>{"leaf", "inner", "outer"}), deleted);
    FTree->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), Texts());
    // Adding a row afterwards checks that the tree is still usable once the postponed deletions
    // are done.
    TdxTreeListNode* added = AddRow({"f"});
    EXPECT_EQ("f", added->Strings(0));
    EXPECT_EQ(6, FTree->Count());
}

TEST_F(TreeListCoreTest, OutOfRangeQuestionsAnswerNilAndForeignNodesAreRefused) {
    EXPECT_EQ(nullptr, FTree->Items(-1));
    // The fixture has five rows, so 5 is the first index past the end.
    EXPECT_EQ(nullptr, FTree->Items(5));
    EXPECT_EQ(nullptr, FTree->VisibleRow(-3));
    EXPECT_EQ(nullptr, FTree->VisibleRow(99));
    EXPECT_EQ(nullptr, FTree->AbsoluteItems(5));
    EXPECT_EQ(nullptr, FTree->SelectedNodes(0));
    EXPECT_EQ(nullptr, FTree->Columns(1));
    EXPECT_EQ(nullptr, FTree->VisibleColumns(-1));
    EXPECT_EQ(nullptr, FTree->SortedColumns(0));
    EXPECT_EQ(nullptr, FTree->Items(0)->Items(0));
    EXPECT_EQ(nullptr, FTree->ColumnByName("Nothing"));
    EXPECT_EQ(-1, FTree->PositionToColumnIndex(7));
    // A second tree on the same form supplies a node that is real but belongs elsewhere.
    auto* other = new TdxTreeList(FForm);
    other->SetParent(FForm);
    TdxTreeListNode* foreign = other->Add();
    FTree->SetFocusedNode(foreign);
    EXPECT_EQ(nullptr, FTree->FocusedNode());
    EXPECT_EQ(nullptr, FTree->AddChild(foreign));
    // Focus and AddChild turn a foreign node down quietly, one by leaving focus unset and the
    // other by returning null. Moving to it raises an exception instead.
    EXPECT_THROW(FTree->Items(0)->MoveTo(foreign, natlAddChild), EInvalidOperation);
    FTree->SetFocusedColumn(9);
    // Column 9 does not exist, so the focused column stays at -1, meaning none.
    EXPECT_EQ(-1, FTree->FocusedColumn());
    // An empty tree answers the same way.
    FTree->Clear();
    FTree->FullExpand();
    FTree->SelectAll();
    EXPECT_EQ(nullptr, FTree->TopVisibleNode());
    EXPECT_EQ(0, FTree->TopIndex());
}

TEST_F(TreeListCoreTest, ColumnsComeAndGoWithTheirTexts) {
    TdxTreeListColumn* second = AddColumn("Second");
    TdxTreeListColumn* third = AddColumn("Third");
    TdxTreeListNode* n = FTree->Items(0);
    n->SetStrings(1, "two");
    n->SetStrings(2, "three");
    // The columns now run Third, Name, Second. Cell texts travel with their column, so the row
    // reads three, a, two.
    third->SetIndex(0);
    EXPECT_EQ(0, third->Index());
    EXPECT_EQ("three", n->Strings(0));
    EXPECT_EQ("a", n->Strings(1));
    EXPECT_EQ("two", n->Strings(2));
    // Second is at index 2 here. When Third is freed from index 0, the focused index has to drop
    // to 1 to keep naming the same column.
    FTree->SetFocusedColumn(second->Index());
    third->Free();
    EXPECT_EQ(2, FTree->ColumnCount());
    EXPECT_EQ("a", n->Strings(0));
    EXPECT_EQ("two", n->Strings(1));
    EXPECT_EQ(1, FTree->FocusedColumn()) << "the focused column keeps its column";
    // The lookup ignores case: the column was added as "Second".
    EXPECT_EQ(second, FTree->ColumnByName("second"));
    auto* check = static_cast<TdxTreeListCheckColumn*>(FTree->CreateColumn(TdxTreeListCheckColumn::Class));
    ASSERT_NE(nullptr, check);
    EXPECT_EQ(2, check->Index());
    // A class that is not a tree list column is refused with null.
    EXPECT_EQ(nullptr, FTree->CreateColumn(TButton::Class));
    FTree->DestroyColumns();
    EXPECT_EQ(0, FTree->ColumnCount());
}

TEST_F(TreeListCoreTest, ADataIndexOverrideReadsAnotherColumnsTextsAndTheCurrentNodeIsSetWhileDrawing) {
    TdxTreeListColumn* second = AddColumn("Second");
    FTree->Items(0)->SetStrings(0, "zero");
    FTree->Items(0)->SetStrings(1, "one");
    EXPECT_EQ(u"one", second->CellValue(FTree->Items(0)));
    second->SetDataIndexOverride(0);
    // The override redirects the column to text 0 while its own text "one" stays stored, as the
    // return to data index 1 below shows.
    EXPECT_EQ(u"zero", second->CellValue(FTree->Items(0)));
    EXPECT_EQ(0, second->DataIndex());
    second->SetDataIndexOverride(-5);
    // Any negative value tried here is stored as -1, which stands for no override; the column then
    // reads its own index again.
    EXPECT_EQ(-1, second->DataIndexOverride());
    EXPECT_EQ(1, second->DataIndex());
    int checked = 0;
    FTree->OnCustomDrawCell = [&](TObject*, TdxTreeListDrawCellInfo& info) {
        // CurrentNode matches the node being drawn for as long as the handler runs, and is null
        // once painting is over.
        EXPECT_EQ(info.Node, info.Column->CurrentNode());
        ++checked;
    };
    ShowForm();
    EXPECT_GT(checked, 0);
    EXPECT_EQ(nullptr, second->CurrentNode());
    // The drag-copy cursors are known to the screen once a tree list exists.
    EXPECT_EQ(Screen()->Cursors(crDrag), Screen()->Cursors(crdxTreeListDragCopy));
    EXPECT_EQ(Screen()->Cursors(crMultiDrag), Screen()->Cursors(crdxTreeListMultiDragCopy));
}

// An override names a column's texts; it follows them when columns before them go or move.
TEST_F(TreeListCoreTest, ADataIndexOverrideFollowsItsTextsWhenColumnsGoOrMove) {
    TdxTreeListColumn* second = AddColumn("Second");
    TdxTreeListColumn* third = AddColumn("Third");
    TdxTreeListColumn* reader = AddColumn("Reader");
    TdxTreeListNode* n = FTree->Items(0);
    n->SetStrings(1, "two");
    n->SetStrings(2, "three");
    // The order is Name, Second, Third, Reader, so 2 names Third's texts.
    reader->SetDataIndexOverride(2);
    EXPECT_EQ(u"three", reader->CellValue(n));
    third->SetIndex(0);
    // Third moved to the front, and the override went from 2 to 0 with it.
    EXPECT_EQ(0, reader->DataIndex());
    EXPECT_EQ(u"three", reader->CellValue(n));
    // Second now stands before Third, so the texts are found at 1; freeing Second brings them back
    // to 0.
    second->SetIndex(0);
    EXPECT_EQ(u"three", reader->CellValue(n));
    second->Free();
    EXPECT_EQ(u"three", reader->CellValue(n));
    third->Free();
    EXPECT_EQ(-1, reader->DataIndexOverride()) << "its texts went with their column";
    // Without an override, Reader falls back to its own texts, which are now at index 1 behind
    // Name.
    EXPECT_EQ(reader->Index(), reader->DataIndex());
}

TEST_F(TreeListCoreTest, VerticalScrollBarOnlyKeepsTheColumnsAtTheLeft) {
    AddColumn("Wide", 500);
    FTree->SetScrollBars(ssVertical);
    ShowForm();
    FTree->SetLeftCoord(100);
    // Without a horizontal scroll bar the user could not bring the columns back, so the request to
    // scroll sideways is ignored, although the added column is 500 wide.
    EXPECT_EQ(0, FTree->LeftCoord());
    EXPECT_EQ(0, GetWindowLongW(FTree->Handle(), GWL_STYLE) & WS_HSCROLL);
    FTree->SetScrollBars(ssBoth);
    Pump();
    EXPECT_NE(0, GetWindowLongW(FTree->Handle(), GWL_STYLE) & WS_HSCROLL);
    FTree->SetLeftCoord(100);
    EXPECT_EQ(100, FTree->LeftCoord());
    // Scrolled by 100, the first header starts 100 to the left of the client area.
    EXPECT_EQ(-100, FTree->HeaderRect(FTree->Columns(0)).left);
}

}  // namespace

namespace {

// Every node once, parents before children, in display order.
void Collect(TdxTreeList& tree, TdxTreeListNode* parent, std::vector<TdxTreeListNode*>& out) {
    const int count = parent ? parent->Count() : tree.Count();
    for (int i = 0; i < count; ++i) {
        TdxTreeListNode* node = parent ? parent->Items(i) : tree.Items(i);
        out.push_back(node);
        Collect(tree, node, out);
    }
}

// What must hold between any two operations: places, levels, the flat indexes, the rows shown,
// and focus, anchor, hot row and selection naming only nodes of this tree.
void ExpectSound(TdxTreeList& tree) {
    std::vector<TdxTreeListNode*> all;
    Collect(tree, nullptr, all);
    std::vector<TdxTreeListNode*> shown;
    int selected = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        TdxTreeListNode* node = all[i];
        TdxTreeListNode* parent = node->Parent();
        ASSERT_TRUE(tree.OwnsNode(node));
        // Asking the parent, or the tree for a top-level node, for the item at the node's own
        // index must lead back to the same node.
        ASSERT_EQ(node, parent ? parent->Items(node->Index()) : tree.Items(node->Index()));
        ASSERT_EQ(parent ? parent->Level() + 1 : 0, node->Level());
        ASSERT_EQ(int(i), node->AbsoluteIndex());
        ASSERT_EQ(node, tree.AbsoluteItems(int(i)));
        bool open = true;
        // A node is shown only if each of its ancestors is expanded; one collapsed level further
        // up is enough to hide it. The node's own state does not matter here.
        for (TdxTreeListNode* p = parent; p; p = p->Parent()) open = open && p->Expanded();
        if (open) shown.push_back(node);
        selected += node->Selected() ? 1 : 0;
    }
    ASSERT_EQ(int(all.size()), tree.AbsoluteCount());
    ASSERT_EQ(int(shown.size()), tree.VisibleRowCount());
    for (size_t i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(shown[i], tree.VisibleRow(int(i)));
        ASSERT_EQ(int(i), shown[i]->VisibleIndex());
    }
    // Counting the nodes' own flags and comparing with the tree's list catches a node that is
    // flagged but unlisted, or listed twice.
    ASSERT_EQ(selected, tree.SelectedCount());
    for (int i = 0; i < tree.SelectedCount(); ++i) ASSERT_TRUE(tree.OwnsNode(tree.SelectedNodes(i)));
    // These references may be null, but otherwise they must name a node the tree still owns.
    for (TdxTreeListNode* held : {tree.FocusedNode(), tree.SelectionAnchor(), tree.HotNode()})
        ASSERT_TRUE(!held || tree.OwnsNode(held));
    // Order can be demanded only when the tree has had the chance to establish it: outside a
    // bracket, with a sorted column and with automatic refresh on. Trees with an OnCompare handler
    // are exempt, because the random run installs one that gives no consistent order.
    if (!tree.IsUpdating() && tree.SortedColumnCount() > 0 && !tree.OnCompare && tree.OptionsEx().Contains(aoAutoSortRefresh))
        for (TdxTreeListNode* node : all)
            if (TdxTreeListNode* next = node->GetNextSibling()) {
                // Equal neighbours are allowed, so the result may be zero.
                ASSERT_LE(tree.CompareNodes(node, next), 0);
            }
}

// A long run of random changes by code, by input and by handlers that rebuild the tree inside
// its own events: every index stays consistent and nothing names a freed node.
TEST_F(TreeListCoreTest, RandomChangesKeepEveryIndexAndReferenceSound) {
    // The seed is fixed, so the same operations are drawn again and the step number in a failure
    // message leads back to the same place.
    std::mt19937 random(2024);
    // Returns 0 to n - 1, and 0 for an empty range, which avoids a division by zero when there are
    // no rows.
    auto pick = [&](int n) { return n > 0 ? int(random() % unsigned(n)) : 0; };
    // The nodes are collected afresh at each call, since earlier operations or handlers may have
    // freed some. The result is null for an empty tree.
    auto anyNode = [&]() -> TdxTreeListNode* {
        std::vector<TdxTreeListNode*> all;
        Collect(*FTree, nullptr, all);
        return all.empty() ? nullptr : all[size_t(pick(int(all.size())))];
    };
    // A letter from a to f and a number below 100: few enough texts that duplicates turn up and
    // the sort meets ties.
    auto text = [&] { return std::string(1, char('a' + pick(6))) + std::to_string(pick(100)); };
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect, aoAutoSort, aoHotTrack});
    bool rebuildInEvents = false;
    FTree->OnChangeNode = [&](TObject*, TdxTreeListNode* old, TdxTreeListNode* node) {
        // Lets about one report in four through, and none before rebuilding is switched on.
        if (!rebuildInEvents || pick(4)) return;
        // OwnsNode comes before any access through the old pointer, as the node may be gone by
        // now. A parent of the new node is spared, because freeing it would take the new node
        // along.
        if (old && FTree->OwnsNode(old) && old != node && !old->IsParentOf(node)) old->Free();
        else if (pick(2)) FTree->Add()->SetStrings(0, text());
    };
    FTree->OnDeletion = [&](TObject*, TdxTreeListNode*) {
        // Kept rare, about one deletion in fifty, so the tree has time to grow between clears.
        if (rebuildInEvents && !pick(50)) FTree->Clear();
    };
    ShowForm();
    // Counts the open update brackets. They stay open across steps, so later operations also run
    // while the tree is postponing its updates.
    int depth = 0;
    for (int step = 0; step < 3000; ++step) {
        // The first half of the run, up to step 1500, has passive handlers; a failure there does
        // not involve changes made inside events.
        rebuildInEvents = step > 1500;
        // Both picks are independent: they can be the same node, one can lie beneath the other,
        // and both are null when the tree is empty.
        TdxTreeListNode* node = anyNode();
        TdxTreeListNode* other = anyNode();
        const int operation = pick(21);
        SCOPED_TRACE("step " + std::to_string(step) + ", operation " + std::to_string(operation));
        switch (operation) {
            case 0: AddRow({text()}); break;
            case 1: if (node) AddRow({text()}, node); break;
            case 2: if (node) FTree->Insert(node)->SetStrings(0, text()); break;
            case 3: if (node) node->Free(); break;
            case 4:
                // The target can be null, the node itself or one of its descendants. An exception
                // is accepted for the last two, where the node would end up inside itself, and
                // counts as a failure in any other case.
                if (node) try {
                        node->MoveTo(other, TdxNodeAttachMode(pick(5)));
                    } catch (const EInvalidOperation&) {
                        EXPECT_TRUE(other && (other == node || node->IsParentOf(other)));
                    }
                break;
            case 5: if (node) pick(2) ? node->Expand(pick(2)) : node->Collapse(pick(2)); break;
            case 6: FTree->SetFocusedNode(pick(5) ? node : nullptr); break;
            case 7: if (node) node->SetSelected(!node->Selected()); break;
            case 8: if (node) node->SetStrings(0, text()); break;
            // Nesting stops at three, and EndUpdate below runs only while a bracket is open, so
            // the calls stay balanced.
            case 9: if (depth < 3) { FTree->BeginUpdate(); ++depth; } break;
            case 10: if (depth > 0) { FTree->EndUpdate(); --depth; } break;
            case 11: if (!pick(20)) FTree->Clear(); break;
            case 12: FTree->Columns(0)->SetSorted(TdxTreeListColumnSort(pick(3))); break;
            // The range runs from -1 to one past the row count, so both ends beyond the valid rows
            // are tried as well.
            case 13: FTree->SetTopIndex(pick(FTree->VisibleRowCount() + 3) - 1); break;
            case 14: Pump(); break;
            case 15: if (node && other) FTree->SelectRange(node, other, pick(2)); break;
            case 16: if (node) node->MakeVisible(); break;
            case 17: {
                // Input: a click, a key or the pointer over a row.
                const POINT at = FTree->ClientToScreen(POINT{20 + pick(200), pick(200)});
                const int kind = pick(4);
                if (kind == 3) {
                    // A drag: across headers it sizes or moves columns, across rows it selects.
                    const POINT to = FTree->ClientToScreen(POINT{pick(300), pick(200)});
                    win::PostMouseMove(at);
                    win::PostMouseButton(win::TMouseButton::Left, true, at);
                    // The halfway point gives the drag an intermediate move before it reaches its
                    // target.
                    win::PostMouseMove(POINT{(at.x + to.x) / 2, (at.y + to.y) / 2});
                    win::PostMouseMove(to);
                    win::PostMouseButton(win::TMouseButton::Left, false, to);
                } else if (kind == 0) {
                    win::PostMouseMove(at);
                    win::PostMouseButton(win::TMouseButton::Left, true, at);
                    win::PostMouseButton(win::TMouseButton::Left, false, at);
                } else if (kind == 1) {
                    const WORD keys[] = {VK_DOWN, VK_UP, VK_NEXT, VK_END, VK_HOME, VK_ADD, VK_SUBTRACT, VK_MULTIPLY, VK_LEFT};
                    const WORD key = keys[pick(9)];
                    win::PostKey(key, true);
                    win::PostKey(key, false);
                } else {
                    win::PostMouseMove(at);
                }
                // Posted input waits in the queue until Pump, so focus set here is in place by the
                // time the keys are delivered.
                FTree->SetFocus();
                Pump();
                break;
            }
            case 18:
                // Columns made, moved and freed at run time; the first one stays.
                if (FTree->ColumnCount() < 4 && pick(2)) {
                    // At most four columns exist at once, and new ones get a random sort state, so
                    // ranks with several columns occur too.
                    TdxTreeListColumn* column = AddColumn("C" + std::to_string(step), 40 + pick(60));
                    column->SetSorted(TdxTreeListColumnSort(pick(3)));
                } else if (FTree->ColumnCount() > 1) {
                    // The index runs from 1 to the last column, so one column is left even after a
                    // free; the other operations rely on column 0 being there.
                    TdxTreeListColumn* column = FTree->Columns(1 + pick(FTree->ColumnCount() - 1));
                    pick(2) ? column->Free() : column->SetIndex(pick(FTree->ColumnCount()));
                }
                break;
            case 19:
                // A comparison that is sometimes no order at all.
                if (FTree->OnCompare || pick(2)) {
                    // Taking the handler away changes no order by itself: the rows are sorted again.
                    FTree->OnCompare = nullptr;
                    // ExpectSound demands sorted rows again as soon as no handler is set, so the
                    // order left by the random comparison has to be replaced before this step
                    // ends.
                    FTree->SortAll();
                } else
                    FTree->OnCompare = [&](TObject*, TdxTreeListNode*, TdxTreeListNode*, int& compare) { compare = pick(3) - 1; };
                break;
            case 20:
                FTree->SetOptions(pick(2) ? FTree->Options() + TdxTreeListOptions{aoRowSelect}
                                          : FTree->Options() - TdxTreeListOptions{aoRowSelect});
                // Refresh is left on in three of four picks, so the order check in ExpectSound
                // applies to a good share of the steps.
                FTree->SetOptionsEx(pick(4) ? FTree->OptionsEx() + TdxTreeListOptionsEx{aoAutoSortRefresh}
                                            : FTree->OptionsEx() - TdxTreeListOptionsEx{aoAutoSortRefresh});
                break;
        }
        ExpectSound(*FTree);
        // Going on with a broken tree would bury the first failing step under later ones.
        if (HasFatalFailure() || HasFailure()) return;
    }
    while (depth-- > 0) FTree->EndUpdate();
    // All brackets are closed by now, so the postponed work is done and the order check is no
    // longer skipped on their account.
    ExpectSound(*FTree);
}

}  // namespace
