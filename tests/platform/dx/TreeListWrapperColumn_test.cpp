/*
 * Checks a column that keeps a value of its own in each row but lets another column, chosen row by
 * row through OnGetReferenceColumn, draw, edit and toggle it. For a delegated call the chosen
 * column is pointed at the wrapper's data index for a moment, so it works on the wrapper's text
 * and not on its own. The tests give both cells different texts to tell them apart, and check that
 * the override returns to -1 and the borrowed current node to null. The recording column supplies
 * the failures and the record of indexes used.
 */
#include "platform/dx/TreeListWrapperColumn.h"

#include "platform/dx/TreeListEdit.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// A text column that can be made to fail, and records the data index it worked on.
class TRecordingColumn : public TdxTreeListColumn {
public:
    using TdxTreeListColumn::TdxTreeListColumn;
    void StoreValue(TdxTreeListNode* node, const std::u16string& value) override {
        // The index is noted before the failure is raised, so a failing call is recorded too.
        // During a delegated call DataIndex() gives the wrapper's index instead of this column's
        // own.
        Indexes.push_back(DataIndex());
        if (Fail) throw std::runtime_error("store failed");
        TdxTreeListColumn::StoreValue(node, value);
    }
    void LoadEditorValue(TdxCellEditor& editor, TdxTreeListNode* node) override {
        Indexes.push_back(DataIndex());
        if (Fail) throw std::runtime_error("load failed");
        TdxTreeListColumn::LoadEditorValue(editor, node);
    }
    // Records the notification without passing it to the base class, so a test can count exactly
    // what arrived.
    void NotifyNode(TdxTreeListNode* node, TdxNodeNotification what) override { Notified.push_back({node, what}); }
    // Makes both the store and the load throw while set; the tests switch it on and off between
    // calls.
    bool Fail = false;
    std::vector<int> Indexes;
    std::vector<std::pair<TdxTreeListNode*, TdxNodeNotification>> Notified;
};

// Columns: 0 text, 1 check, 2 pick, 3 recording, 4 the wrapper. Row n's wrapper cell is drawn
// and edited by the column named in row n's first text ("text", "check", "pick", "rec", or
// "other" for a column of another grid).
class TreeListWrapperColumnTest : public TreeListTest {
protected:
    TreeListWrapperColumnTest() {
        FForm->SetBounds(0, 0, 600, 300);
        FTree->SetBounds(0, 0, 580, 200);
        AddColumn("Kind", 60);
        FCheck = static_cast<TdxTreeListCheckColumn*>(AddColumn("Check", 60, TdxTreeListCheckColumn::Class));
        FPick = static_cast<TdxTreeListPickColumn*>(AddColumn("Pick", 80, TdxTreeListPickColumn::Class));
        for (const char* item : {"Red", "Green", "Blue"}) FPick->Items()->Add(item);
        // Built by hand, because CreateColumn works from a class record and this test class
        // declares none of its own. It must join the tree before the wrapper is added, so that it
        // becomes column 3 and the wrapper column 4, as Row expects.
        FRecording = new TRecordingColumn(FForm);
        FRecording->SetTreeList(FTree);
        FRecording->SetName("Recording");
        FWrapper = static_cast<TdxTreeListWrapperColumn*>(AddColumn("Value", 120, TdxTreeListWrapperColumn::Class));
        // The second grid exists to own a column that does not belong to FTree.
        FOtherTree = new TdxTreeList(FForm);
        FOtherColumn = FOtherTree->CreateColumn(TdxTreeListCheckColumn::Class);
        // The column arrives as null, so a kind that matches no branch, such as "text", leaves the
        // wrapper without a reference. FAsked keeps the nodes asked about, which lets a test prove
        // that the handler was or was not called.
        FWrapper->OnGetReferenceColumn = [this](TObject* sender, TdxTreeListNode* node, TdxTreeListColumn*& column) {
            EXPECT_EQ(FWrapper, sender);
            EXPECT_EQ(nullptr, column);
            FAsked.push_back(node);
            const std::string kind = node->Strings(0);
            if (kind == "check") column = FCheck;
            if (kind == "pick") column = FPick;
            if (kind == "rec") column = FRecording;
            if (kind == "self") column = FWrapper;
            if (kind == "other") column = FOtherColumn;
        };
        FTree->SetOptions(TdxTreeListOptions{aoEditing});
        ShowForm();
        FTree->SetFocus();
    }
    // Puts ownValue into columns 1 to 3 and wrapperValue into column 4. When the two differ, a
    // read or write that hits the wrong cell becomes visible.
    TdxTreeListNode* Row(const std::string& kind, const std::string& wrapperValue, const std::string& ownValue = "own") {
        return AddRow({kind, ownValue, ownValue, ownValue, wrapperValue});
    }
    // ShowEditor takes no cell, so the node and column have to be focused first.
    void Edit(TdxTreeListNode* node, TdxTreeListColumn* column) {
        FTree->SetFocusedNode(node);
        FTree->SetFocusedColumn(column->Index());
        FTree->ShowEditor();
    }

    TdxTreeListCheckColumn* FCheck;
    TdxTreeListPickColumn* FPick;
    TRecordingColumn* FRecording;
    TdxTreeListWrapperColumn* FWrapper;
    TdxTreeList* FOtherTree;
    TdxTreeListColumn* FOtherColumn;
    std::vector<TdxTreeListNode*> FAsked;
};

TEST_F(TreeListWrapperColumnTest, WithoutAReferenceColumnTheCellIsAPlainTextCellOfTheWrapper) {
    // No column, the wrapper itself and a column of another grid all count as none.
    for (const char* kind : {"text", "self", "other"}) {
        SCOPED_TRACE(kind);
        FTree->Clear();
        // With "True" as the value and a check column behind "other", a wrongly accepted reference
        // would show up as a check glyph below.
        TdxTreeListNode* node = Row(kind, "True");
        EXPECT_EQ(nullptr, FWrapper->GetReferenceColumn(node));
        const TdxCellDisplaySettings settings = FTree->CellSettings(node, FWrapper);
        EXPECT_EQ(TdxTreeListColumn::cgNone, settings.Glyph);
        EXPECT_EQ(u"True", settings.Text);
        Edit(node, FWrapper);
        ASSERT_NE(nullptr, FTree->InplaceEditor());
        EXPECT_TRUE(dynamic_cast<TdxInplaceTreeListTextEdit*>(FTree->InplaceEditor()));
        EXPECT_EQ(u"True", FTree->InplaceEditor()->GetEditingText());
        // Closes the editor without storing, before the next pass clears the rows it belongs to.
        FTree->CancelEditor();
    }
    FWrapper->OnGetReferenceColumn = nullptr;
    // The row's kind would choose the check column, but without a handler nobody is asked.
    EXPECT_EQ(nullptr, FWrapper->GetReferenceColumn(Row("check", "x")));
}

TEST_F(TreeListWrapperColumnTest, WithoutANodeTheFocusedNodeChoosesTheReferenceColumn) {
    TdxTreeListNode* text = Row("text", "a");
    TdxTreeListNode* check = Row("check", "True");
    EXPECT_EQ(nullptr, FWrapper->GetReferenceColumn(nullptr));  // nothing focused yet
    // With neither a node passed nor one focused, the handler is not called at all.
    EXPECT_TRUE(FAsked.empty());
    FTree->SetFocusedNode(check);
    EXPECT_EQ(FCheck, FWrapper->GetReferenceColumn(nullptr));
    ASSERT_EQ(1u, FAsked.size());
    EXPECT_EQ(check, FAsked.back());
    // Display settings asked while no node is current follow the focused row.
    ASSERT_EQ(nullptr, FWrapper->CurrentNode());
    TdxCellDisplaySettings settings;
    FWrapper->GetDisplaySettings(settings);
    EXPECT_EQ(TdxTreeListColumn::cgCheck, settings.Glyph);
    FTree->SetFocusedNode(text);
    // A fresh record, so the glyph written for the check row cannot carry over into this result.
    TdxCellDisplaySettings plain;
    FWrapper->GetDisplaySettings(plain);
    EXPECT_EQ(TdxTreeListColumn::cgNone, plain.Glyph);
    // The check column was lent to the wrapper for drawing and must not keep the focused row as
    // its current node.
    EXPECT_EQ(nullptr, FCheck->CurrentNode());
}

TEST_F(TreeListWrapperColumnTest, EachRowIsDrawnByItsReferenceColumnFromTheWrappersValue) {
    // The wrapper's text and the check column's own text are opposites in both check rows, so a
    // state read from the wrong cell would come out reversed.
    TdxTreeListNode* check = Row("check", "True", "False");
    TdxTreeListNode* unchecked = Row("check", "False", "True");
    TdxTreeListNode* pick = Row("pick", "Green");
    const TdxCellDisplaySettings a = FTree->CellSettings(check, FWrapper);
    EXPECT_EQ(TdxTreeListColumn::cgCheck, a.Glyph);
    EXPECT_EQ(TdxTreeListCheckColumn::csChecked, a.CheckState);
    EXPECT_EQ(TdxTreeListCheckColumn::csUnchecked, FTree->CellSettings(unchecked, FWrapper).CheckState);
    EXPECT_EQ(u"Green", FTree->CellSettings(pick, FWrapper).Text);
    // The reference columns' own cells are as they were, and no override is left behind.
    EXPECT_EQ(TdxTreeListCheckColumn::csUnchecked, FTree->CellSettings(check, FCheck).CheckState);
    // -1 means that no override is set and the column uses its own index again.
    EXPECT_EQ(-1, FCheck->DataIndexOverride());
    EXPECT_EQ(-1, FPick->DataIndexOverride());
}

TEST_F(TreeListWrapperColumnTest, APickReferenceEditsTheWrappersValueWithAPickEditor) {
    TdxTreeListNode* node = Row("pick", "Green", "Red");
    Edit(node, FWrapper);
    auto* editor = dynamic_cast<TdxInplaceTreeListPickEdit*>(FTree->InplaceEditor());
    ASSERT_NE(nullptr, editor);
    ASSERT_EQ(3u, editor->Items().size());
    // The choices come from the pick column, while the text being edited is the wrapper's "Green"
    // and not the pick column's own "Red".
    EXPECT_EQ(u"Blue", editor->Items()[2].Value);
    EXPECT_EQ(u"Green", editor->GetEditingText());
    editor->SetEditingText(u"Blue");
    EXPECT_TRUE(FTree->PostEditor());
    // Posting writes to column 4 alone: "Blue" replaces "Green" there and "Red" stays in the pick
    // column.
    EXPECT_EQ("Blue", node->Strings(FWrapper->Index()));
    EXPECT_EQ("Red", node->Strings(FPick->Index()));
    EXPECT_EQ(-1, FPick->DataIndexOverride());
    EXPECT_EQ(nullptr, FPick->CurrentNode());
}

TEST_F(TreeListWrapperColumnTest, ACheckReferenceFlipsTheWrappersValue) {
    TdxTreeListNode* node = Row("check", "False", "False");
    TdxTreeListNode* text = Row("text", "False");
    // A press acts on the cell at once where the reference column is a check column.
    FWrapper->SetCurrentNode(node);
    EXPECT_TRUE(FWrapper->IsCellEvent(mbLeft, TShiftState{}, POINT{5, 5}));
    FWrapper->SetCurrentNode(text);
    EXPECT_FALSE(FWrapper->IsCellEvent(mbLeft, TShiftState{}, POINT{5, 5}));
    FWrapper->SetCurrentNode(nullptr);
    FTree->ToggleCheck(node, FWrapper);
    EXPECT_EQ("True", node->Strings(FWrapper->Index()));
    // Both cells began as "False"; the flip must reach the wrapper's cell and leave the check
    // column's own cell alone.
    EXPECT_EQ("False", node->Strings(FCheck->Index()));
    FTree->ToggleCheck(text, FWrapper);  // a text cell does not flip
    EXPECT_EQ("False", text->Strings(FWrapper->Index()));
}

TEST_F(TreeListWrapperColumnTest, ANodeNotificationReachesTheReferenceColumnOfThatNode) {
    TdxTreeListNode* rec = Row("rec", "a");
    TdxTreeListNode* text = Row("text", "b");
    Edit(rec, FWrapper);
    ASSERT_NE(nullptr, FTree->InplaceEditor());
    FTree->InplaceEditor()->SetEditingText(u"changed");
    // Posting stores the text through the recording column and also sends it the nnEdited
    // notification that is counted below.
    EXPECT_TRUE(FTree->PostEditor());
    // This row has no reference column, so the direct call must add nothing to the recording
    // column's list.
    FWrapper->NotifyNode(text, nnEdited);
    ASSERT_EQ(1u, FRecording->Notified.size());
    EXPECT_EQ(rec, FRecording->Notified[0].first);
    EXPECT_EQ(nnEdited, FRecording->Notified[0].second);
    EXPECT_EQ("changed", rec->Strings(FWrapper->Index()));
}

TEST_F(TreeListWrapperColumnTest, TheDataIndexOverrideIsResetAfterADelegatedStoreOrLoadEvenWhenItRaises) {
    TdxTreeListNode* node = Row("rec", "w", "own");
    const int wrapperIndex = FWrapper->Index();
    FWrapper->StoreValue(node, u"stored");
    EXPECT_EQ("stored", node->Strings(wrapperIndex));
    EXPECT_EQ("own", node->Strings(FRecording->Index()));
    EXPECT_EQ(-1, FRecording->DataIndexOverride());
    FRecording->Fail = true;
    // The throw comes before the base class stores anything, so "again" never reaches the node.
    // The last check on the editor relies on "stored" still being there.
    EXPECT_THROW(FWrapper->StoreValue(node, u"again"), std::runtime_error);
    EXPECT_EQ(-1, FRecording->DataIndexOverride());
    // The current node has to be given back on the failing path as well, or the column would go on
    // pointing at this row.
    EXPECT_EQ(nullptr, FRecording->CurrentNode());
    TdxInplaceTreeListTextEdit editor(FForm);
    EXPECT_THROW(FWrapper->LoadEditorValue(editor, node), std::runtime_error);
    EXPECT_EQ(-1, FRecording->DataIndexOverride());
    FRecording->Fail = false;
    // The same column works again once it stops failing, so the two exceptions left no state
    // behind that hinders a later call.
    FWrapper->LoadEditorValue(editor, node);
    EXPECT_EQ(u"stored", editor.GetEditingText());
    // Four calls were made: a store, a failing store, a failing load and a load. Each saw the
    // wrapper's index 4 and not the recording column's own 3.
    EXPECT_EQ((std::vector<int>{wrapperIndex, wrapperIndex, wrapperIndex, wrapperIndex}), FRecording->Indexes);
    EXPECT_EQ(-1, FRecording->DataIndexOverride());
}

TEST_F(TreeListWrapperColumnTest, TheWrapperStreamsAsAColumnOfItsTree) {
    // Looks the class up by its name, as reading a streamed form has to, and compares addresses,
    // so the lookup must return this very class record.
    EXPECT_EQ(&TdxTreeListWrapperColumn::Class, &FindClass("TdxTreeListWrapperColumn"));
}

}  // namespace
