#include "platform/dx/TreeListColumns.h"

#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListDump.h"
#include "platform/dx/TreeListEdit.h"
#include "tests/platform/dx/TreeListTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::dx::test;

// A column whose cells are check boxes in rows whose first text is "check" and text elsewhere,
// decided per node through the members the tree asks while the node is current. It records
// which node was current whenever the tree asked it something.
class TPerNodeColumn : public TdxTreeListColumn {
public:
    using TdxTreeListColumn::TdxTreeListColumn;
    bool IsCheckRow(TdxTreeListNode* node) const { return node && node->Strings(0) == "check"; }
    void GetDisplaySettings(TdxCellDisplaySettings& settings) override {
        Asked.push_back("settings " + NodeName(CurrentNode()));
        TdxTreeListColumn::GetDisplaySettings(settings);
        if (IsCheckRow(CurrentNode())) {
            settings.Glyph = cgCheck;
            settings.Painter = nullptr;
            settings.ValueChecked = "yes";
            settings.ValueUnchecked = "no";
        }
    }
    void FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) override {
        TdxTreeListColumn::FillCellSettings(node, settings);
        if (IsCheckRow(node)) settings.CheckState = CellValue(node) == u"yes" ? TdxTreeListCheckColumn::csChecked : TdxTreeListCheckColumn::csUnchecked;
    }
    TdxCellEditor* CreateEditor(TComponent* owner) override {
        Asked.push_back("editor " + NodeName(CurrentNode()));
        return TdxTreeListColumn::CreateEditor(owner);
    }
    void PrepareEditor(TdxCellEditor& editor) override {
        Asked.push_back("prepare " + NodeName(CurrentNode()));
        TdxTreeListColumn::PrepareEditor(editor);
    }
    void NotifyNode(TdxTreeListNode* node, TdxNodeNotification what) override {
        static const char* names[] = {"edited", "toggled", "deleting"};
        Notified.push_back(std::string(names[what]) + " " + NodeName(node));
    }
    static std::string NodeName(TdxTreeListNode* node) { return node ? node->Strings(0) + "/" + std::to_string(node->Index()) : "nil"; }

    std::vector<std::string> Asked;
    std::vector<std::string> Notified;
};

class TreeListColumnsTest : public TreeListTest {
protected:
    TreeListColumnsTest() {
        AddColumn("Kind", 80);
        FColumn = new TPerNodeColumn(FForm);
        FColumn->SetName("Value");
        FColumn->SetTreeList(FTree);
        FColumn->SetWidth(120);
        AddRow({"text", "abc"});
        AddRow({"check", "yes"});
        FTree->SetOptions(TdxTreeListOptions{aoEditing});
        FTree->OnToggleClick = [this](TObject*, TdxTreeListNode* node, TdxTreeListColumn*, const std::string& text) {
            FToggles.push_back(node->Strings(0) + "=" + text);
        };
        ShowForm();
        FTree->SetFocus();
        Pump();
    }
    ~TreeListColumnsTest() override { FTree->OnToggleClick = nullptr; }
    POINT CellCentre(int row) {
        const RECT r = FTree->CellRect(FTree->VisibleRow(row), FColumn);
        return FTree->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    TPerNodeColumn* FColumn;
    std::vector<std::string> FToggles;
};

// Painting asks the column once per cell with that cell's node current, and leaves no node
// current afterwards; the dump and hit tests see the per-node kinds.
TEST_F(TreeListColumnsTest, PaintingAsksTheColumnWithEachCellsNodeCurrent) {
    FColumn->Asked.clear();
    FTree->Invalidate();
    Pump();
    EXPECT_EQ((std::vector<std::string>{"settings text/0", "settings check/1"}), FColumn->Asked);
    EXPECT_EQ(nullptr, FColumn->CurrentNode());
    const std::vector<std::string> dump = dx::DumpTreeList(*FTree);
    ASSERT_GE(dump.size(), 3u);
    EXPECT_TRUE(dump[1].ends_with(": \"text\" | \"abc\"")) << dump[1];
    EXPECT_TRUE(dump[2].ends_with(": \"check\" | [x]")) << dump[2];
    const POINT check = FTree->ScreenToClient(CellCentre(1)), text = FTree->ScreenToClient(CellCentre(0));
    EXPECT_EQ(htCheckBox, FTree->GetHitTestInfoAt(check.x, check.y));
    EXPECT_EQ(htCell, FTree->GetHitTestInfoAt(text.x, text.y));
}

// A click on the check row flips it through the column's own texts and tells the column; the
// text row opens an editor made and prepared with its node current, and the commit tells the
// column too.
TEST_F(TreeListColumnsTest, EditingFollowsWhatTheColumnSaysOfEachNode) {
    ClickAt(CellCentre(1));
    EXPECT_EQ("no", FTree->Items(1)->Strings(1));
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    // Space flips the focused check cell as well.
    Key(VK_SPACE);
    EXPECT_EQ("yes", FTree->Items(1)->Strings(1));
    EXPECT_EQ((std::vector<std::string>{"check=no", "check=yes"}), FToggles);
    EXPECT_EQ((std::vector<std::string>{"toggled check/1", "toggled check/1"}), FColumn->Notified);

    FColumn->Asked.clear();
    FColumn->Notified.clear();
    FTree->SetFocusedNode(FTree->Items(0));
    FTree->SetFocusedColumn(FColumn->Index());
    FTree->ShowEditor();
    ASSERT_NE(nullptr, FTree->InplaceEditor());
    const std::vector<std::string> asked = FColumn->Asked;
    EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "editor text/0"));
    EXPECT_NE(asked.end(), std::find(asked.begin(), asked.end(), "prepare text/0"));
    EXPECT_EQ(nullptr, FColumn->CurrentNode());
    Type(u"d");
    Key(VK_RETURN);
    EXPECT_EQ("d", FTree->Items(0)->Strings(1));
    EXPECT_EQ((std::vector<std::string>{"edited text/0"}), FColumn->Notified);
    // The check row never opens an editor.
    FTree->SetFocusedNode(FTree->Items(1));
    FTree->ShowEditor();
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
}

// A node about to be freed is announced to every column, children before their parent.
TEST_F(TreeListColumnsTest, ColumnsHearOfNodesAboutToGo) {
    TdxTreeListNode* parent = FTree->Items(0);
    AddRow({"child", "x"}, parent);
    FColumn->Notified.clear();
    parent->Free();
    EXPECT_EQ((std::vector<std::string>{"deleting child/0", "deleting text/0"}), FColumn->Notified);
}

// The vertical alignment, word wrap and OEM conversion of a column come from form files too.
TEST_F(TreeListColumnsTest, DisplaySettingsFollowTheColumnsProperties) {
    TdxTreeListColumn* plain = FTree->Columns(0);
    TdxCellDisplaySettings settings = FTree->CellSettings(FTree->Items(0), plain);
    EXPECT_EQ(tlvaCenter, settings.VertAlignment);
    EXPECT_FALSE(settings.WordWrap);
    EXPECT_EQ(&TdxInplaceEdit::DrawCell, settings.Painter);
    EXPECT_EQ(u"text", settings.Text);
    plain->SetVertAlignment(tlvaBottom);
    plain->SetWordWrap(true);
    plain->SetAlignment(taRightJustify);
    settings = FTree->CellSettings(FTree->Items(0), plain);
    EXPECT_EQ(tlvaBottom, settings.VertAlignment);
    EXPECT_TRUE(settings.WordWrap);
    EXPECT_EQ(taRightJustify, settings.Alignment);
    // Image and check columns draw through their own painters.
    auto* image = static_cast<TdxTreeListImageColumn*>(FTree->CreateColumn(TdxTreeListImageColumn::Class));
    EXPECT_EQ(&TdxInplaceTreeListImageEdit::DrawCell, FTree->CellSettings(FTree->Items(0), image).Painter);
    auto* check = static_cast<TdxTreeListCheckColumn*>(FTree->CreateColumn(TdxTreeListCheckColumn::Class));
    settings = FTree->CellSettings(FTree->Items(0), check);
    EXPECT_EQ(nullptr, settings.Painter);
    EXPECT_EQ(TdxTreeListColumn::cgCheck, settings.Glyph);
    EXPECT_EQ("True", settings.ValueChecked);
}

}  // namespace
