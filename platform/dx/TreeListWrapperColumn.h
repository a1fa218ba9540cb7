#pragma once
// A column whose cells are, node by node, edited and drawn by another column of the same grid
// (its reference column): a plain text in one row, a pick list or a check box in the next. The
// values stay the wrapper's own: while the reference column stores, loads or fills a cell for
// the wrapper, its data index points at the wrapper's, so its own data in the node is untouched.
//
// OnGetReferenceColumn chooses: Column comes in as nil, and the handler may set it to another
// column of the grid. An answer of no column, the wrapper itself or a column of another grid
// leaves the node's cell a plain text cell of the wrapper.
#include "platform/dx/TreeListColumns.h"

#include <functional>

using TdxTLGetReferenceColumnEvent =
    std::function<void(TObject* Sender, TdxTreeListNode* Node, TdxTreeListColumn*& Column)>;

class TdxTreeListWrapperColumn : public TdxTreeListColumn {
public:
    using TdxTreeListColumn::TdxTreeListColumn;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TdxTLGetReferenceColumnEvent OnGetReferenceColumn;
    // The reference column for a node (nil: the grid's focused node), or nil.
    virtual TdxTreeListColumn* GetReferenceColumn(TdxTreeListNode* node);

    TdxCellEditor* CreateEditor(TComponent* owner) override;
    void PrepareEditor(TdxCellEditor& editor) override;
    void LoadEditorValue(TdxCellEditor& editor, TdxTreeListNode* node) override;
    void StoreValue(TdxTreeListNode* node, const std::u16string& value) override;
    void GetDisplaySettings(TdxCellDisplaySettings& settings) override;
    void FillCellSettings(TdxTreeListNode* node, TdxCellDisplaySettings& settings) override;
    void NotifyNode(TdxTreeListNode* node, TdxNodeNotification what) override;
    bool IsCellEvent(TMouseButton button, TShiftState shift, POINT cellPoint) override;

private:
    TdxTreeListNode* NodeOrFocused(TdxTreeListNode* node) const;
    // Runs an operation of the reference column with its current node set to the node, and with
    // its data index on the wrapper's when the operation touches the node's value; both are put
    // back afterwards, also when the operation raises.
    template <class TOperation>
    auto Delegate(TdxTreeListColumn& reference, TdxTreeListNode* node, bool onWrapperData, TOperation operation);
};
