// In-place editing: opening a cell's editor (ShowEditor, F2, a typed character, a click on the
// focused cell or at once with aoImmediateEditor), the commit (validation, the value stored
// through the column, the row moved among its siblings with aoAutoSort, OnEdited), the cancel
// (nothing stored, nothing raised), and the check cells that flip with a click or Space.
//
// An editor that closes is hidden at once and freed from the message queue, since it may be
// closing from inside its own key or focus handling.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/rtl/Unicode.h"

bool TdxTreeList::CanEditCell(TdxTreeListNode* node, TdxTreeListColumn* column) {
    return OwnsNode(node) && column && column->FTreeList == this && column->Visible() && FOptions.Contains(aoEditing) &&
           !column->ReadOnly() && !column->DisableEditor();
}

bool TdxTreeList::CanEditNode(TdxTreeListNode* node) {
    TdxTreeListColumn* column = Columns(FFocusedColumn);
    return CanEditCell(node, column) && CellSettings(node, column).Glyph != TdxTreeListColumn::cgCheck;
}

TdxTreeListColumn* TdxTreeList::FocusedEditColumn() {
    if (TdxTreeListColumn* c = Columns(FFocusedColumn)) return c;
    return VisibleColumns(0);
}

void TdxTreeList::ShowEditor() {
    if (FEditor || FOpeningEditor) return;
    TdxTreeListNode* node = FFocusedNode;
    TdxTreeListColumn* column = FocusedEditColumn();
    if (!CanEditCell(node, column) || CellSettings(node, column).Glyph == TdxTreeListColumn::cgCheck) return;
    if (column->Index() != FFocusedColumn) SetFocusedColumn(column->Index());
    FOpeningEditor = true;
    const unsigned deletions = FDeleteStamp, removals = FColumnStamp;
    bool allowed = false;
    try {
        allowed = DoEditing(node);
    } catch (...) {
        FOpeningEditor = false;
        throw;
    }
    FOpeningEditor = false;
    if (!allowed || FDeleteStamp != deletions || FColumnStamp != removals || !OwnsNode(node)) return;
    MakeNodeVisible(node);
    // The column decides the editor and its settings while the node is its current one.
    column->SetCurrentNode(node);
    TdxCellEditor* editor = nullptr;
    try {
        editor = column->CreateEditor(this);
        if (editor) {
            editor->SetLoading(true);
            column->PrepareEditor(*editor);
            column->LoadEditorValue(*editor, node);
            editor->SetLoading(false);
        }
    } catch (...) {
        column->SetCurrentNode(nullptr);
        if (editor) editor->EditorControl().Free();
        throw;
    }
    column->SetCurrentNode(nullptr);
    if (!editor) return;
    FEditor = editor;
    FEditNode = node;
    FEditColumn = column;
    FEditOriginal = column->CellValue(node);
    editor->SetTreeList(this);
    editor->SetIsModified(false);
    editor->ClearEditorUndo();
    RECT r = CellRect(node, column);
    TWinControl& control = editor->EditorControl();
    control.SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    control.SetParent(this);
    control.SetVisible(true);
    if (CanFocus()) control.SetFocus();
    editor->SelectAllText();
}

bool TdxTreeList::PostEditor() {
    TdxCellEditor* editor = FEditor;
    if (!editor) return true;
    TdxTreeListNode* node = FEditNode;
    TdxTreeListColumn* column = FEditColumn;
    if (!OwnsNode(node) || !column || column->FTreeList != this) {
        CloseEditor();
        return true;
    }
    std::u16string value = editor->CommitValue();
    bool accept = true;
    if (editor->OnValidate) editor->OnValidate(column, value, accept);
    // A refused value keeps the editor open and the node as it was.
    if (!accept || editor != FEditor) return false;
    CloseEditor();
    if (value != column->CellValue(node)) column->StoreValue(node, value);
    if (OwnsNode(node) && column->FTreeList == this) column->NotifyNode(node, nnEdited);
    if (OwnsNode(node)) DoEdited(node);
    return true;
}

void TdxTreeList::CancelEditor() { CloseEditor(); }

void TdxTreeList::HideEditor() { PostEditor(); }

void TdxTreeList::CloseEditor() {
    TdxCellEditor* editor = std::exchange(FEditor, nullptr);
    FEditNode = nullptr;
    FEditColumn = nullptr;
    if (!editor) return;
    const bool hadFocus = editor->EditorControl().Focused();
    editor->SetTreeList(nullptr);
    editor->EditorControl().SetVisible(false);
    FRetiredEditors.push_back(editor);
    if (HandleAllocated()) PostMessage(Handle(), WM_TREELIST_FREEEDITORS, 0, 0);
    if (hadFocus && CanFocus()) SetFocus();
}

void TdxTreeList::FreeRetiredEditors() {
    std::vector<TdxCellEditor*> editors = std::exchange(FRetiredEditors, {});
    for (TdxCellEditor* e : editors) e->EditorControl().Free();
}

void TdxTreeList::EditorKey(WORD key, TShiftState shift) {
    switch (key) {
        case VK_ESCAPE:
            CancelEditor();
            return;
        case VK_RETURN:
            PostEditor();
            return;
        default:
            if (!PostEditor()) return;
            HandleNavigationKey(key, shift);
            if (key == VK_TAB && FOptions.Contains(aoImmediateEditor)) ShowEditor();
    }
}

void TdxTreeList::EditorLostFocus(TdxCellEditor* editor, HWND newFocus) {
    if (editor != FEditor || FClosingByFocus) return;
    FClosingByFocus = true;
    // A refused value leaves the editor open even so.
    try {
        PostEditor();
    } catch (...) {
        FClosingByFocus = false;
        throw;
    }
    FClosingByFocus = false;
}

// ---- Check cells ----

void TdxTreeList::ToggleCheck(TdxTreeListNode* node, TdxTreeListColumn* column) {
    if (!CanEditCell(node, column) || CellSettings(node, column).Glyph != TdxTreeListColumn::cgCheck) return;
    const unsigned deletions = FDeleteStamp, removals = FColumnStamp;
    if (!DoEditing(node) || FDeleteStamp != deletions || FColumnStamp != removals) return;
    // The texts come from what the column says of this node's cell.
    const TdxCellDisplaySettings settings = CellSettings(node, column);
    const std::string text = settings.CheckState == TdxTreeListCheckColumn::csChecked ? settings.ValueUnchecked : settings.ValueChecked;
    column->StoreValue(node, velmora::rtl::Utf8ToUtf16(text));
    if (!OwnsNode(node)) return;
    column->NotifyNode(node, nnToggled);
    if (!OwnsNode(node)) return;
    if (OnToggleClick) OnToggleClick(this, node, column, text);
    if (OwnsNode(node)) DoEdited(node);
}
