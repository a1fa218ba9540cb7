#pragma once
// Scope brackets and row helpers that the panel's frames share for their grids.
#include <string>
#include <string_view>

#include "platform/dx/TreeList.h"
#include "src/panel/Rt_PanelUtils.h"

namespace velmora {

// A grid's update bracket for a scope. End() closes it early: the grid sorts its rows when the
// bracket ends, so a caller that wants the first row as shown ends it first.
class TTreeUpdate {
public:
    explicit TTreeUpdate(TdxTreeList* Tree) : FTree(Tree) { FTree->BeginUpdate(); }
    ~TTreeUpdate() { End(); }
    void End() {
        if (FTree) FTree->EndUpdate();
        FTree = nullptr;
    }
    TTreeUpdate(const TTreeUpdate&) = delete;
    TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
    TdxTreeList* FTree;
};

// A frame's view guard for a scope (its BeginViewUpdate and EndViewUpdate), released however
// the scope ends: the focus handlers of the frame's grids stay quiet while it fills them.
template <class TFrame>
class TViewUpdate {
public:
    explicit TViewUpdate(TFrame& Frame) : FFrame(Frame) { FFrame.BeginViewUpdate(); }
    ~TViewUpdate() { FFrame.EndViewUpdate(); }
    TViewUpdate(const TViewUpdate&) = delete;
    TViewUpdate& operator=(const TViewUpdate&) = delete;

private:
    TFrame& FFrame;
};

// A row shows the same image whether it is selected or not.
inline void SetRowImage(TdxTreeListNode* Row, int Image) {
    Row->SetImageIndex(Image);
    Row->SetSelectedIndex(Image);
}

// The text of Column in Row; empty for no row.
inline std::string CellText(TdxTreeListNode* Row, TdxTreeListColumn* Column) {
    return Row ? Row->Strings(Column->Index()) : std::string();
}

// Sets the text of Column in Row; nothing for no column.
inline void SetCell(TdxTreeListNode* Row, TdxTreeListColumn* Column, const std::string& Text) {
    if (Column) Row->SetStrings(Column->Index(), Text);
}
// The same for a text as records hold it (UTF-16), stored without a conversion.
inline void SetCell(TdxTreeListNode* Row, TdxTreeListColumn* Column, std::u16string_view Text) {
    if (Column) Row->SetValues(Column->Index(), Text);
}

// Row becomes the selected and focused row.
inline void SelectAndFocus(TdxTreeListNode* Row) {
    Row->SetSelected(true);
    Row->SetFocused(true);
}

// Selects and focuses the first top row whose GUID cell is exactly GUID, else the first row as
// shown; false when the tree is left with no focused row.
inline bool FocusRowOrFirst(TdxTreeList* Tree, TdxTreeListColumn* GuidColumn, const std::string& GUID) {
    if (!GUID.empty())
        for (int i = 0; i < Tree->Count(); ++i)
            if (CellText(Tree->Items(i), GuidColumn) == GUID) {
                SelectAndFocus(Tree->Items(i));
                return true;
            }
    FocusFirstNode(Tree, false);
    return Tree->FocusedNode() != nullptr;
}

// The caption of a grid's first band, the title above its columns.
inline void SetBandCaption(TdxTreeList* Tree, const std::string& Caption) {
    if (Tree->Bands()->Count() > 0) Tree->Bands()->Items(0)->SetCaption(Caption);
}

}  // namespace velmora
