// The wrapper column: each per-node operation goes to the node's reference column when there is
// one, and is done as by a plain column otherwise.
#include "platform/dx/TreeListWrapperColumn.h"

#include "platform/dx/TreeList.h"

const TClassInfo TdxTreeListWrapperColumn::Class =
    ClassInfoOf<TdxTreeListWrapperColumn>("TdxTreeListWrapperColumn", &TdxTreeListColumn::Class);

namespace {
// The comma expression makes the registration run while the program's static objects are
// initialised.
const bool Registered = (RegisterClasses({&TdxTreeListWrapperColumn::Class}), true);
}  // namespace

// Operations that receive no node fall back on the tree's focused one; the result is still nil
// when there is no tree or no focus.
TdxTreeListNode* TdxTreeListWrapperColumn::NodeOrFocused(TdxTreeListNode* node) const {
    return node || !TreeList() ? node : TreeList()->FocusedNode();
}

TdxTreeListColumn* TdxTreeListWrapperColumn::GetReferenceColumn(TdxTreeListNode* node) {
    node = NodeOrFocused(node);
    // Nil tells the callers to behave as a plain column, so a missing node or handler is no error.
    if (!node || !OnGetReferenceColumn) return nullptr;
    TdxTreeListColumn* column = nullptr;
    OnGetReferenceColumn(this, node, column);
    // A wrapper naming itself would delegate to itself without end, and a column of another tree
    // does not belong with this node, so both count as no reference.
    if (!column || column == this || !TreeList() || column->TreeList() != TreeList()) return nullptr;
    return column;
}

template <class TOperation>
auto TdxTreeListWrapperColumn::Delegate(TdxTreeListColumn& reference, TdxTreeListNode* node, bool onWrapperData,
                                        TOperation operation) {
    // Puts the reference column back when the scope ends, after the result is computed and also
    // when the operation throws. The column is shared with its own cells, so a leftover node or
    // index would carry over to them.
    struct TRestore {
        TdxTreeListColumn& Column;
        TdxTreeListNode* Node;
        bool Index;
        ~TRestore() {
            Column.SetCurrentNode(Node);
            if (Index) Column.SetDataIndexOverride(-1);
        }
    } restore{reference, reference.CurrentNode(), onWrapperData};
    // The former node was already saved in restore above; setting the new one earlier would lose
    // it.
    reference.SetCurrentNode(node);
    // Points the reference at the wrapper's data: a wrapper with data index 2 sets the override to
    // 2 for this call, and the destructor clears it to -1.
    if (onWrapperData) reference.SetDataIndexOverride(DataIndex());
    return operation(reference);
}

TdxCellEditor* TdxTreeListWrapperColumn::CreateEditor(TComponent* owner) {
    // The node is resolved once and passed on, so that the handler and the reference column work
    // with the same one.
    TdxTreeListNode* node = NodeOrFocused(CurrentNode());
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::CreateEditor(owner);
    // No data index override here: making the editor keeps the reference's own index.
    return Delegate(*reference, node, false, [owner](TdxTreeListColumn& c) { return c.CreateEditor(owner); });
}

void TdxTreeListWrapperColumn::PrepareEditor(TdxCellEditor& editor) {
    TdxTreeListNode* node = NodeOrFocused(CurrentNode());
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::PrepareEditor(editor);
    // Uses the same choice of column as CreateEditor, so the editor is prepared by the kind of
    // column that made it, provided the handler answers alike for both calls.
    Delegate(*reference, node, false, [&editor](TdxTreeListColumn& c) { c.PrepareEditor(editor); });
}

void TdxTreeListWrapperColumn::LoadEditorValue(TdxCellEditor& editor, TdxTreeListNode* node) {
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::LoadEditorValue(editor, node);
    // Loads with the wrapper's data index, matching StoreValue, so the edited text comes from and
    // returns to the same place.
    Delegate(*reference, node, true, [&editor, node](TdxTreeListColumn& c) { c.LoadEditorValue(editor, node); });
}

void TdxTreeListWrapperColumn::StoreValue(TdxTreeListNode* node, const std::u16string& value) {
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::StoreValue(node, value);
    // Without the override the value would be stored under the reference column's own index.
    Delegate(*reference, node, true, [node, &value](TdxTreeListColumn& c) { c.StoreValue(node, value); });
}

void TdxTreeListWrapperColumn::GetDisplaySettings(TdxCellDisplaySettings& settings) {
    TdxTreeListNode* node = NodeOrFocused(CurrentNode());
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::GetDisplaySettings(settings);
    // The reference keeps its own data index here, unlike in FillCellSettings.
    Delegate(*reference, node, false, [&settings](TdxTreeListColumn& c) { c.GetDisplaySettings(settings); });
}

// The reference column shows the wrapper's value, so it fills the cell on the wrapper's data.
void TdxTreeListWrapperColumn::FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) {
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::FillCellSettings(node, settings);
    Delegate(*reference, node, true, [node, &settings](TdxTreeListColumn& c) { c.FillCellSettings(node, settings); });
}

void TdxTreeListWrapperColumn::NotifyNode(TdxTreeListNode* node, TdxNodeNotification what) {
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::NotifyNode(node, what);
    // The reference hears of the node with its own data index in force, even after an edit stored
    // through the wrapper's.
    Delegate(*reference, node, false, [node, what](TdxTreeListColumn& c) { c.NotifyNode(node, what); });
}

bool TdxTreeListWrapperColumn::IsCellEvent(TMouseButton button, TShiftState shift, POINT cellPoint) {
    TdxTreeListNode* node = NodeOrFocused(CurrentNode());
    TdxTreeListColumn* reference = GetReferenceColumn(node);
    if (!reference) return TdxTreeListColumn::IsCellEvent(button, shift, cellPoint);
    // The mouse data is captured by value, and the reference column's answer is returned after its
    // state is restored.
    return Delegate(*reference, node, false,
                    [=](TdxTreeListColumn& c) { return c.IsCellEvent(button, shift, cellPoint); });
}
