// The tree list's nodes, update bracket, expansion, flat row lists, focus and selection.
#include "platform/dx/TreeList.h"
#include "platform/dx/TreeListEdit.h"
#include "platform/vcl/Forms.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <functional>
#include <new>
#include <span>

const TClassInfo TdxTreeList::Class = ClassInfoOf<TdxTreeList>("TdxTreeList", &TCustomControl::Class);

namespace {
// The process-wide hooks, one slot per hook type.
template <class THook>
THook& HookSlot() {
    static THook hook;
    return hook;
}
}  // namespace

void SetTreeListCompareHook(TdxTreeListCompareHook hook) { HookSlot<TdxTreeListCompareHook>() = std::move(hook); }
const TdxTreeListCompareHook& TreeListCompareHook() { return HookSlot<TdxTreeListCompareHook>(); }
void SetTreeListSortOrderHook(TdxTreeListSortOrderHook hook) { HookSlot<TdxTreeListSortOrderHook>() = std::move(hook); }
const TdxTreeListSortOrderHook& TreeListSortOrderHook() { return HookSlot<TdxTreeListSortOrderHook>(); }

TTreeListLayoutRootProc TreeListLayoutRoot;

TdxTreeList::TdxTreeList(TComponent* owner)
    : TCustomControl(owner),
      FRoot(new TdxTreeListNode(this)),
      FBands(new TdxTreeListBands(this)) {
    FRoot->FExpanded = true;
    FRoot->FLevel = -1;
    FWidth = 250;
    FHeight = 150;
    FColor = clWindow;
    FParentColor = false;
    FBrush.SetColor(FColor);
    FTabStop = true;
    FControlStyle.Include(csCaptureMouse);
    FControlStyle.Include(csClickEvents);
    FControlStyle.Include(csDoubleClicks);
    FControlStyle.Include(csOpaque);
    FOptions = TdxTreeListOptions{aoColumnSizing, aoColumnMoving, aoAutoSort};
    FOptionsEx = TdxTreeListOptionsEx{aoBandSizing, aoBandMoving, aoAutoSortRefresh};
    Screen()->SetCursors(crdxTreeListDragCopy, Screen()->Cursors(crDrag));
    Screen()->SetCursors(crdxTreeListMultiDragCopy, Screen()->Cursors(crMultiDrag));
    FHeaderFont.OnChange = [this](TObject*) { MetricsChanged(); };
    FBandFont.OnChange = [this](TObject*) { MetricsChanged(); };
}

TdxTreeList::~TdxTreeList() {
    // An open editor hears nothing more of the tree; closed ones go now.
    if (FEditor) std::exchange(FEditor, nullptr)->SetTreeList(nullptr);
    FreeRetiredEditors();
    // Nodes go first, without events: the handlers' owner may be half gone.
    FClearing = true;
    FSelection.clear();
    FFocusedNode = FAnchor = FHotNode = FPendingReduce = nullptr;
    delete FRoot;
    FreeSpareNodes();
    for (TdxTreeListColumn* column : FColumns) {
        column->FTreeList = nullptr;
        column->FIndex = -1;
    }
    FColumns.clear();
}

// ---- Nodes ----

TdxTreeListNode* TdxTreeList::Add() { return InsertNode(FRoot, FRoot->Count()); }

TdxTreeListNode* TdxTreeList::AddFirst() { return InsertNode(FRoot, 0); }

TdxTreeListNode* TdxTreeList::Insert(TdxTreeListNode* before) {
    if (!OwnsNode(before)) return Add();
    return InsertNode(before->FParent, before->FIndex);
}

TdxTreeListNode* TdxTreeList::AddChild(TdxTreeListNode* parent) {
    if (!parent) return Add();
    if (!OwnsNode(parent)) return nullptr;
    return parent->AddChild();
}

TdxTreeListNode* TdxTreeList::InsertNode(TdxTreeListNode* parent, int position) {
    TdxTreeListNode* node = NewNode();
    AttachNode(node, parent, position);
    return node;
}

// Spares go out in address order: rows refilled after a clear then lie in memory as they are
// added, where the clear's order (that of the sorted rows) would scatter every later pass over them.
TdxTreeListNode* TdxTreeList::NewNode() {
    if (FSpareNodes.empty()) return new TdxTreeListNode(this);
    if (!FSparesInOrder) {
        std::sort(FSpareNodes.begin(), FSpareNodes.end(), std::greater<>());
        FSparesInOrder = true;
    }
    TdxTreeListNode* node = FSpareNodes.back();
    FSpareNodes.pop_back();
    ASAN_UNPOISON_MEMORY_REGION(node, sizeof(TdxTreeListNode));
    node->FDeleting = false;
    return node;
}

// A leaf is made a fresh node again in place, its cleared texts keeping their memory; a spare
// counts as being deleted, so the tree refuses it until it is handed out again.
void TdxTreeList::RetireNode(TdxTreeListNode* node) {
    if (node->HasChildren() || !IsUpdating()) {
        delete node;
        return;
    }
    std::vector<std::u16string> values = std::move(node->FValues);
    node->~TdxTreeListNode();
    new (node) TdxTreeListNode(this);
    for (std::u16string& value : values) value.clear();
    node->FValues = std::move(values);
    node->FDeleting = true;
    FSpareNodes.push_back(node);
    FSparesInOrder = false;
    // A pointer kept to a freed row is an error the sanitizer still reports while the row waits.
    ASAN_POISON_MEMORY_REGION(node, sizeof(TdxTreeListNode));
}

void TdxTreeList::FreeSpareNodes() {
    for (TdxTreeListNode* node : std::exchange(FSpareNodes, {})) {
        ASAN_UNPOISON_MEMORY_REGION(node, sizeof(TdxTreeListNode));
        delete node;
    }
}

void TdxTreeList::AttachNode(TdxTreeListNode* node, TdxTreeListNode* parent, int position) {
    position = std::clamp(position, 0, parent->Count());
    parent->FChildren.insert(parent->FChildren.begin() + position, node);
    node->FParent = parent;
    SetLevels(node, parent->FLevel + 1);
    Renumber(parent, position);
    StructureChanged();
    ResortAfterChange(node);
}

void TdxTreeList::DetachNode(TdxTreeListNode* node) {
    TdxTreeListNode* parent = node->FParent;
    parent->FChildren.erase(parent->FChildren.begin() + node->FIndex);
    Renumber(parent, node->FIndex);
    node->FParent = nullptr;
    StructureChanged();
}

void TdxTreeList::Renumber(TdxTreeListNode* parent, int from) {
    for (int i = std::max(from, 0); i < parent->Count(); ++i) parent->FChildren[size_t(i)]->FIndex = i;
}

void TdxTreeList::SetLevels(TdxTreeListNode* node, int level) {
    if (node->FChildren.empty()) {
        node->FLevel = level;
        return;
    }
    // An explicit stack: 100 levels and more must not depend on the call stack's depth.
    std::vector<std::pair<TdxTreeListNode*, int>> stack{{node, level}};
    while (!stack.empty()) {
        auto [n, l] = stack.back();
        stack.pop_back();
        n->FLevel = l;
        for (TdxTreeListNode* c : n->FChildren) stack.emplace_back(c, l + 1);
    }
}

// Frees a node and its subtree: OnDeletion for each node (children first), then every
// reference the tree keeps to them is dropped before the memory goes. A handler that frees an
// ancestor of a node being freed (or clears the tree) has that done once the outer freeing ends.
bool TdxTreeList::FreeNode(TdxTreeListNode* node) {
    if (!OwnsNode(node) || node == FRoot) return false;
    for (TdxTreeListNode* root : FDeletionRoots)
        if (node == root || node->IsParentOf(root)) {
            if (std::find(FDeferredFrees.begin(), FDeferredFrees.end(), node) == FDeferredFrees.end())
                FDeferredFrees.push_back(node);
            return false;
        }
    // A leaf, as every row of a flat list, needs no list of its subtree.
    std::vector<TdxTreeListNode*> descendants;
    if (node->HasChildren()) {
        std::vector<TdxTreeListNode*> stack{node};
        while (!stack.empty()) {
            TdxTreeListNode* n = stack.back();
            stack.pop_back();
            descendants.push_back(n);
            for (TdxTreeListNode* c : n->FChildren) stack.push_back(c);
        }
    }
    TdxTreeListNode* const leaf[] = {node};
    using TNodes = std::span<TdxTreeListNode* const>;
    const TNodes subtree = descendants.empty() ? TNodes(leaf) : TNodes(descendants);
    for (TdxTreeListNode* n : subtree) n->FDeleting = true;
    ++FDeleteStamp;
    FDeletionRoots.push_back(node);
    BeginUpdate();
    auto finish = [&] {
        for (TdxTreeListNode* n : subtree) ForgetNode(n);
        DetachNode(node);
        RetireNode(node);
        FDeletionRoots.pop_back();
    };
    try {
        if (FFocusedNode && (FFocusedNode == node || node->IsParentOf(FFocusedNode))) {
            TdxTreeListNode* old = FFocusedNode;
            FFocusedNode = nullptr;
            if (!FClearing) DoChangeNode(old, nullptr);
        }
        if (!FClearing)
            for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
                DoDeletion(*it);
                // The columns hear of it too, unless a handler removed columns meanwhile; they are
                // copied, as a handler may move them (a grid's few columns on the stack).
                const unsigned removals = FColumnStamp;
                TdxTreeListColumn* few[16];
                std::vector<TdxTreeListColumn*> many;
                std::span<TdxTreeListColumn* const> columns;
                if (FColumns.size() <= std::size(few))
                    columns = {few, size_t(std::copy(FColumns.begin(), FColumns.end(), few) - few)};
                else
                    columns = many = FColumns;
                for (TdxTreeListColumn* c : columns) {
                    if (FColumnStamp != removals) break;
                    c->NotifyNode(*it, nnDeleting);
                }
            }
    } catch (...) {
        finish();
        EndUpdate();
        throw;
    }
    finish();
    if (FDeletionRoots.empty() && (!FDeferredFrees.empty() || FClearPending)) {
        // A deferred node freed with another's subtree has left the list (ForgetNode), so each
        // taken from it is still there.
        while (!FDeferredFrees.empty()) {
            TdxTreeListNode* next = FDeferredFrees.back();
            FDeferredFrees.pop_back();
            FreeNode(next);
        }
        if (FClearPending) {
            FClearPending = false;
            Clear();
        }
    }
    EndUpdate();
    return true;
}

void TdxTreeList::ForgetNode(TdxTreeListNode* node) {
    if (node == FEditNode) CloseEditor();
    if (node == FPressNode) FPressNode = nullptr;
    if (node->FSelected) {
        node->FSelected = false;
        std::erase(FSelection, node);
        FSelectionChangedPending = true;
    }
    if (FFocusedNode == node) FFocusedNode = nullptr;
    if (FAnchor == node) FAnchor = nullptr;
    if (FHotNode == node) FHotNode = nullptr;
    if (FPendingReduce == node) FPendingReduce = nullptr;
    std::erase(FPendingSortParents, node);
    std::erase(FDeferredFrees, node);
    for (TdxTreeListColumn* c : FColumns)
        if (c->FCurrentNode == node) c->FCurrentNode = nullptr;
}

void TdxTreeList::Clear() {
    if (FRoot->FChildren.empty()) return;
    if (!FDeletionRoots.empty()) {
        FClearPending = true;
        return;
    }
    BeginUpdate();
    try {
        TdxTreeListNode* old = FFocusedNode;
        if (old) {
            FFocusedNode = nullptr;
            DoChangeNode(old, nullptr);
        }
        // The top-level leaves wait as spares: room for them all at once.
        FSpareNodes.reserve(FSpareNodes.size() + FRoot->FChildren.size());
        // Handlers may add nodes while others go; every node present is freed. Inside a deletion
        // handler the tree is cleared once that deletion ends.
        while (!FRoot->FChildren.empty())
            if (!FreeNode(FRoot->FChildren.back())) {
                FClearPending = true;
                break;
            }
    } catch (...) {
        EndUpdate();
        throw;
    }
    FTopIndex = 0;
    EndUpdate();
}

void TdxTreeList::StructureChanged() {
    FVisibleValid = false;
    FAbsoluteValid = false;
    LayoutChanged();
}

void TdxTreeList::NodeTextChanged(TdxTreeListNode* node, int column) {
    bool sortsOnIt = false;
    for (TdxTreeListColumn* c : FSortedColumns)
        if (c->DataIndex() == column) sortsOnIt = true;
    if (sortsOnIt || (OnCompare && AutoSortActive())) ResortAfterChange(node);
    NodeChanged(node);
}

void TdxTreeList::NodeChanged(TdxTreeListNode* node) {
    if (IsUpdating()) {
        FPendingLayout = true;
        return;
    }
    InvalidateNode(node);
}

int TdxTreeList::AbsoluteCount() {
    EnsureAbsoluteRows();
    return int(FAbsoluteRows.size());
}

TdxTreeListNode* TdxTreeList::AbsoluteItems(int index) {
    EnsureAbsoluteRows();
    return index >= 0 && index < int(FAbsoluteRows.size()) ? FAbsoluteRows[size_t(index)] : nullptr;
}

// ---- Update bracket ----

void TdxTreeList::BeginUpdate() { ++FUpdateCount; }

void TdxTreeList::EndUpdate() {
    if (FUpdateCount <= 0) return;
    if (--FUpdateCount > 0) return;
    FlushPendingSort();
    if (FPendingLayout) {
        FPendingLayout = false;
        LayoutChanged();
    }
    if (FPendingRepaint) {
        FPendingRepaint = false;
        Invalidate();
    }
    if (FSelectionChangedPending) {
        FSelectionChangedPending = false;
        DoSelectionChanged();
    }
    if (FUpdateCount == 0) FreeSpareNodes();
}

// ---- Expansion ----

bool TdxTreeList::CanExpand(TdxTreeListNode* node) {
    bool allow = true;
    if (OnExpanding) OnExpanding(this, node, allow);
    return allow;
}

bool TdxTreeList::CanCollapse(TdxTreeListNode* node) {
    bool allow = true;
    if (OnCollapsing) OnCollapsing(this, node, allow);
    return allow;
}

void TdxTreeList::ExpandNode(TdxTreeListNode* node, bool expand, bool recurse) {
    if (!OwnsNode(node)) return;
    std::vector<TdxTreeListNode*> targets{node};
    if (recurse)
        for (size_t i = 0; i < targets.size(); ++i)
            for (TdxTreeListNode* c : targets[i]->FChildren)
                if (c->HasChildren()) targets.push_back(c);
    // Without handlers, a whole subtree changes in one pass.
    const bool quiet = !OnExpanding && !OnCollapsing && !OnExpanded && !OnCollapsed;
    const unsigned deletions = FDeleteStamp;
    bool changed = false;
    for (TdxTreeListNode* n : targets) {
        if (n->FExpanded == expand || (!n->HasChildren() && expand)) continue;
        if (!quiet) {
            const bool allowed = expand ? CanExpand(n) : CanCollapse(n);
            // A handler that freed nodes ends the walk: the list may name freed ones.
            if (FDeleteStamp != deletions) break;
            if (!allowed) continue;
        }
        n->FExpanded = expand;
        changed = true;
        if (!quiet) {
            StructureChanged();
            if (expand && OnExpanded) OnExpanded(this, n);
            if (!expand && OnCollapsed) OnCollapsed(this, n);
            if (FDeleteStamp != deletions) break;
        }
    }
    if (!changed) return;
    if (!expand && FFocusedNode && !FFocusedNode->IsVisible()) {
        // The focus moves up to the collapsed ancestor that is still shown.
        TdxTreeListNode* n = FFocusedNode;
        while (n && !n->IsVisible()) n = n->Parent();
        SetFocusedNode(n);
    }
    StructureChanged();
}

void TdxTreeList::FullExpand() {
    BeginUpdate();
    for (TdxTreeListNode* n : FRoot->FChildren) ExpandNode(n, true, true);
    EndUpdate();
}

void TdxTreeList::FullCollapse() {
    BeginUpdate();
    for (TdxTreeListNode* n : FRoot->FChildren) ExpandNode(n, false, true);
    EndUpdate();
}

// ---- Flat lists ----

namespace {
// The nodes in display order below the root, into rows; collapsed branches only when asked.
// Each node learns its position and the stamp of the list it has it from.
template <class TPlace>
void CollectRows(TdxTreeListNode* root, std::vector<TdxTreeListNode*>& rows, bool collapsedToo, TPlace place) {
    rows.clear();
    std::vector<std::pair<TdxTreeListNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto& [n, next] = stack.back();
        if (next >= n->Count()) {
            stack.pop_back();
            continue;
        }
        TdxTreeListNode* child = n->Items(next++);
        place(child, int(rows.size()));
        rows.push_back(child);
        if (child->HasChildren() && (collapsedToo || child->Expanded())) stack.emplace_back(child, 0);
    }
}
}  // namespace

void TdxTreeList::EnsureVisibleRows() {
    if (FVisibleValid) return;
    const unsigned stamp = ++FVisibleStamp;
    CollectRows(FRoot, FVisibleRows, false, [stamp](TdxTreeListNode* n, int index) {
        n->FVisibleIndex = index;
        n->FVisibleStamp = stamp;
    });
    FVisibleValid = true;
}

void TdxTreeList::EnsureAbsoluteRows() {
    if (FAbsoluteValid) return;
    const unsigned stamp = ++FAbsoluteStamp;
    CollectRows(FRoot, FAbsoluteRows, true, [stamp](TdxTreeListNode* n, int index) {
        n->FAbsoluteIndex = index;
        n->FAbsoluteStamp = stamp;
    });
    FAbsoluteValid = true;
}

int TdxTreeList::VisibleRowCount() {
    EnsureVisibleRows();
    return int(FVisibleRows.size());
}

TdxTreeListNode* TdxTreeList::VisibleRow(int index) {
    EnsureVisibleRows();
    return index >= 0 && index < int(FVisibleRows.size()) ? FVisibleRows[size_t(index)] : nullptr;
}

// ---- Focus ----

void TdxTreeList::SetFocusedNode(TdxTreeListNode* node) {
    if (node && !OwnsNode(node)) return;
    if (node == FFocusedNode) return;
    TdxTreeListNode* old = FFocusedNode;
    BeginUpdate();
    try {
        if (old) InvalidateNode(old);
        FFocusedNode = node;
        if (node) {
            MakeNodeVisible(node);
            // Focusing by code selects the node alone, as a plain click does.
            ClearSelection();
            SetNodeSelected(node, true, true);
            FAnchor = node;
            InvalidateNode(node);
        }
        DoChangeNode(old, FFocusedNode);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TdxTreeList::SetFocusedColumn(int index) {
    if (index < -1 || index >= ColumnCount()) return;
    if (index == FFocusedColumn) return;
    FFocusedColumn = index;
    if (FFocusedNode) InvalidateNode(FFocusedNode);
    DoChangeColumn(FFocusedNode, index);
}

void TdxTreeList::DoChangeNode(TdxTreeListNode* oldNode, TdxTreeListNode* node) {
    if (OnChangeNode) OnChangeNode(this, oldNode, node);
}

void TdxTreeList::DoChangeColumn(TdxTreeListNode* node, int column) {
    if (OnChangeColumn) OnChangeColumn(this, node, column);
}

bool TdxTreeList::DoEditing(TdxTreeListNode* node) {
    bool allow = true;
    if (OnEditing) OnEditing(this, node, allow);
    return allow;
}

void TdxTreeList::DoEdited(TdxTreeListNode* node) {
    if (OnEdited) OnEdited(this, node);
}

void TdxTreeList::DoSelectionChanged() {
    if (OnSelectionChanged) OnSelectionChanged(this);
}

void TdxTreeList::DoDeletion(TdxTreeListNode* node) {
    if (OnDeletion) OnDeletion(this, node);
}

// ---- Selection ----

TdxTreeListNode* TdxTreeList::SelectedNodes(int index) const {
    return index >= 0 && index < SelectedCount() ? FSelection[size_t(index)] : nullptr;
}

void TdxTreeList::SetNodeSelected(TdxTreeListNode* node, bool value, bool notify) {
    if (!OwnsNode(node) || node->FSelected == value) return;
    const bool multi = FOptions.Contains(aoMultiSelect) || FOptions.Contains(aoExtMultiSelect);
    if (value && !multi) {
        for (TdxTreeListNode* n : FSelection) {
            n->FSelected = false;
            InvalidateNode(n);
        }
        FSelection.clear();
    }
    node->FSelected = value;
    if (value)
        FSelection.push_back(node);
    else
        std::erase(FSelection, node);
    InvalidateNode(node);
    FSelectionChangedPending = true;
    if (notify && !IsUpdating()) {
        FSelectionChangedPending = false;
        DoSelectionChanged();
    }
}

void TdxTreeList::ClearSelection() {
    if (FSelection.empty()) return;
    for (TdxTreeListNode* n : FSelection) {
        n->FSelected = false;
        InvalidateNode(n);
    }
    FSelection.clear();
    FSelectionChangedPending = true;
    if (!IsUpdating()) {
        FSelectionChangedPending = false;
        DoSelectionChanged();
    }
}

void TdxTreeList::SelectAll() {
    if (!FOptions.Contains(aoMultiSelect) && !FOptions.Contains(aoExtMultiSelect)) return;
    BeginUpdate();
    EnsureVisibleRows();
    const std::vector<TdxTreeListNode*> rows = FVisibleRows;
    for (TdxTreeListNode* n : rows) SetNodeSelected(n, true, false);
    EndUpdate();
}

void TdxTreeList::SetSelectionAnchor(TdxTreeListNode* node) {
    if (!node || OwnsNode(node)) FAnchor = node;
}

void TdxTreeList::SelectRange(TdxTreeListNode* from, TdxTreeListNode* to, bool add) {
    if (!OwnsNode(to)) return;
    if (!OwnsNode(from)) from = to;
    BeginUpdate();
    if (!add) ClearSelection();
    int a = from->VisibleIndex();
    int b = to->VisibleIndex();
    if (a < 0) a = b;
    if (a > b) std::swap(a, b);
    for (int i = a; i <= b && i >= 0; ++i) SetNodeSelected(VisibleRow(i), true, false);
    EndUpdate();
}
