#include "platform/dx/TreeList.h"

#include "tests/platform/dx/TreeListTestSupport.h"

namespace {

using namespace velmora::dx::test;

class TreeListCoreTest : public TreeListTest {
protected:
    TreeListCoreTest() {
        AddColumn("Name");
        for (const char* name : {"a", "b", "c", "d", "e"}) AddRow({name});
        FTree->OnChangeNode = [this](TObject*, TdxTreeListNode* old, TdxTreeListNode* node) {
            FLog.push_back("change " + (old ? old->Strings(0) : std::string("-")) + ">" + (node ? node->Strings(0) : std::string("-")));
        };
        FTree->OnSelectionChanged = [this](TObject*) { FLog.push_back("selection"); };
    }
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
    EXPECT_EQ((std::vector<std::string>{"change ->c", "selection"}), FLog);
    FLog.clear();
    FTree->Items(4)->SetFocused(true);
    EXPECT_EQ((std::vector<std::string>{"e"}), Selected());
    EXPECT_EQ((std::vector<std::string>{"change c>e", "selection"}), FLog);
    FLog.clear();
    FTree->SetFocusedNode(FTree->Items(4));
    EXPECT_TRUE(FLog.empty());
    FTree->SetFocusedNode(nullptr);
    EXPECT_EQ((std::vector<std::string>{"change e>-"}), FLog);
}

TEST_F(TreeListCoreTest, SelectionFollowsTheModeAndReportsEachChange) {
    FTree->Items(1)->SetSelected(true);
    FTree->Items(3)->SetSelected(true);
    EXPECT_EQ((std::vector<std::string>{"d"}), Selected()) << "single selection keeps one node";
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    FTree->Items(1)->SetSelected(true);
    EXPECT_EQ((std::vector<std::string>{"b", "d"}), Selected());
    FLog.clear();
    FTree->SelectAll();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), Selected());
    EXPECT_EQ((std::vector<std::string>{"selection"}), FLog);
    FTree->ClearSelection();
    EXPECT_EQ(0, FTree->SelectedCount());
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
    EXPECT_EQ((std::vector<std::string>{"change b>-", "selection"}), FLog);
    EXPECT_EQ((std::vector<std::string>{"b"}), deleted);
    FTree->Clear();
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
        if (!node || rebuilds++) return;
        FTree->Clear();
        for (const char* name : {"x", "y"}) AddRow({name});
    };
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
        if (n->Strings(0) == "p1") p->Free();
    };
    p->Items(0)->Free();
    EXPECT_EQ((std::vector<std::string>{"x", "y"}), Texts());
    FTree->OnDeletion = [&](TObject*, TdxTreeListNode*) { FTree->Clear(); };
    FTree->Items(0)->Free();
    EXPECT_EQ(0, FTree->Count());
}

TEST_F(TreeListCoreTest, OutOfRangeQuestionsAnswerNilAndForeignNodesAreRefused) {
    EXPECT_EQ(nullptr, FTree->Items(-1));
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
    auto* other = new TdxTreeList(FForm);
    other->SetParent(FForm);
    TdxTreeListNode* foreign = other->Add();
    FTree->SetFocusedNode(foreign);
    EXPECT_EQ(nullptr, FTree->FocusedNode());
    EXPECT_EQ(nullptr, FTree->AddChild(foreign));
    EXPECT_THROW(FTree->Items(0)->MoveTo(foreign, natlAddChild), EInvalidOperation);
    FTree->SetFocusedColumn(9);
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
    third->SetIndex(0);
    EXPECT_EQ(0, third->Index());
    EXPECT_EQ("three", n->Strings(0));
    EXPECT_EQ("a", n->Strings(1));
    EXPECT_EQ("two", n->Strings(2));
    FTree->SetFocusedColumn(second->Index());
    third->Free();
    EXPECT_EQ(2, FTree->ColumnCount());
    EXPECT_EQ("a", n->Strings(0));
    EXPECT_EQ("two", n->Strings(1));
    EXPECT_EQ(1, FTree->FocusedColumn()) << "the focused column keeps its column";
    EXPECT_EQ(second, FTree->ColumnByName("second"));
    auto* check = static_cast<TdxTreeListCheckColumn*>(FTree->CreateColumn(TdxTreeListCheckColumn::Class));
    ASSERT_NE(nullptr, check);
    EXPECT_EQ(2, check->Index());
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
    EXPECT_EQ(u"zero", second->CellValue(FTree->Items(0)));
    EXPECT_EQ(0, second->DataIndex());
    second->SetDataIndexOverride(-5);
    EXPECT_EQ(-1, second->DataIndexOverride());
    EXPECT_EQ(1, second->DataIndex());
    int checked = 0;
    FTree->OnCustomDrawCell = [&](TObject*, TdxTreeListDrawCellInfo& info) {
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

TEST_F(TreeListCoreTest, VerticalScrollBarOnlyKeepsTheColumnsAtTheLeft) {
    AddColumn("Wide", 500);
    FTree->SetScrollBars(ssVertical);
    ShowForm();
    FTree->SetLeftCoord(100);
    EXPECT_EQ(0, FTree->LeftCoord());
    EXPECT_EQ(0, GetWindowLongW(FTree->Handle(), GWL_STYLE) & WS_HSCROLL);
    FTree->SetScrollBars(ssBoth);
    Pump();
    EXPECT_NE(0, GetWindowLongW(FTree->Handle(), GWL_STYLE) & WS_HSCROLL);
    FTree->SetLeftCoord(100);
    EXPECT_EQ(100, FTree->LeftCoord());
    EXPECT_EQ(-100, FTree->HeaderRect(FTree->Columns(0)).left);
}

}  // namespace
