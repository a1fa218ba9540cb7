/*
 * Copies a tree's node states into a matching tree of TNodeState objects and later lays them over
 * whatever nodes the tree then has. Capture goes down the nodes and takes their keys through
 * KeyOf; Restore walks the present nodes, not the states, and looks up a node's state with Match
 * among the children of its parent's state. It makes two passes: RestoreLevel expands and selects
 * inside the update bracket, then ScrollLevel sets the top row. FIndexes points into FStates, so
 * the two are emptied together.
 */
#include "src/panel/Rt_TreeStateStorage.h"

#include "platform/rtl/SysUtils.h"

namespace {

// The children of a parent, or the top-level nodes for nil.
int ChildCount(TdxTreeList* Tree, TdxTreeListNode* Parent) { return Parent ? Parent->Count() : Tree->Count(); }
TdxTreeListNode* Child(TdxTreeList* Tree, TdxTreeListNode* Parent, int Index) {
    return Parent ? Parent->Items(Index) : Tree->Items(Index);
}

}  // namespace

void TNodeState::Capture(TdxTreeListNode* Node) {
    TdxTreeList* tree = Node->Owner();
    Key = Storage->KeyOf(Node);
    Expanded = Node->Expanded();
    Selected = Node->Selected();
    // Compared by pointer, so at most one node of a capture has TopRow.
    TopRow = tree && tree->TopVisibleNode() == Node;
    Children.clear();
    Children.reserve(size_t(Node->Count()));
    for (int i = 0; i < Node->Count(); ++i) {
        Children.push_back(std::make_unique<TNodeState>(Storage, this));
        Children.back()->Capture(Node->Items(i));
    }
}

TTreeStateStorage::TTreeStateStorage(int KeyColumn) { SetKeyColumn(KeyColumn); }

TNodeState* TTreeStateStorage::Items(int Index) const {
    return Index >= 0 && Index < Count() ? FStates[size_t(Index)].get() : nullptr;
}

void TTreeStateStorage::Clear() {
    // The index is keyed by list address, and FStates keeps its address from one capture to the
    // next: an old index would hand out freed states.
    FIndexes.clear();
    FStates.clear();
}

std::string TTreeStateStorage::KeyOf(TdxTreeListNode* Node) const {
    std::string key = Node ? Node->Strings(FKeyColumn) : std::string();
    // The length test keeps the subtraction from going below zero. With the suffix "_x", "12_x"
    // becomes "12" and "12_X" stays whole. The suffix must be the same at Capture and Restore, or
    // the keys do not meet.
    if (!FKeySuffix.empty() && key.size() >= FKeySuffix.size() &&
        key.compare(key.size() - FKeySuffix.size(), FKeySuffix.size(), FKeySuffix) == 0)
        key.resize(key.size() - FKeySuffix.size());
    return key;
}

void TTreeStateStorage::Capture(TdxTreeList* Tree) {
    Clear();
    if (!Tree) return;
    FStates.reserve(size_t(Tree->Count()));
    for (int i = 0; i < Tree->Count(); ++i) {
        FStates.push_back(std::make_unique<TNodeState>(this, nullptr));
        FStates.back()->Capture(Tree->Items(i));
    }
}

TNodeState* TTreeStateStorage::Match(const TNodeStates& Level, const std::string& Key) {
    auto made = FIndexes.find(&Level);
    if (made == FIndexes.end()) {
        made = FIndexes.emplace(&Level, std::unordered_map<std::string, TNodeState*>()).first;
        made->second.reserve(Level.size());
        // emplace keeps the first state of a key: the first match wins.
        for (const auto& state : Level) made->second.emplace(AnsiUpperCase(state->Key), state.get());
    }
    const auto found = made->second.find(AnsiUpperCase(Key));
    return found == made->second.end() ? nullptr : found->second;
}

void TTreeStateStorage::Restore(TdxTreeList* Tree) {
    if (!Tree) return;
    Tree->BeginUpdate();
    try {
        RestoreLevel(Tree, nullptr, &FStates);
    } catch (...) {
        Tree->EndUpdate();
        throw;
    }
    Tree->EndUpdate();
    // Expansions move rows: the first visible row is set again once they are all done.
    ScrollLevel(Tree, nullptr, &FStates);
}

void TTreeStateStorage::RestoreLevel(TdxTreeList* Tree, TdxTreeListNode* Parent, const TNodeStates* Level) {
    const int count = ChildCount(Tree, Parent);
    for (int i = 0; i < count; ++i) {
        TdxTreeListNode* node = Child(Tree, Parent, i);
        TNodeState* state = Level ? Match(*Level, KeyOf(node)) : nullptr;
        if (!state) {
            NoStateBelow(node);
            continue;
        }
        // A collapsed state leaves the node as the rebuild made it, while the selection is set
        // both ways.
        if (state->Expanded) node->SetExpanded(true);
        node->SetSelected(state->Selected);
        if (state->TopRow) ScrollToRow(Tree, node->VisibleIndex());
        RestoreLevel(Tree, node, &state->Children);
    }
}

// Reports the node before its descendants. None of them is looked up, since their parent has no
// state to search in.
void TTreeStateStorage::NoStateBelow(TdxTreeListNode* Node) {
    if (!OnNodeWithoutState) return;
    OnNodeWithoutState(this, Node);
    for (int i = 0; i < Node->Count(); ++i) NoStateBelow(Node->Items(i));
}

void TTreeStateStorage::ScrollLevel(TdxTreeList* Tree, TdxTreeListNode* Parent, const TNodeStates* Level) {
    if (!Level) return;
    const int count = ChildCount(Tree, Parent);
    for (int i = 0; i < count; ++i) {
        TdxTreeListNode* node = Child(Tree, Parent, i);
        TNodeState* state = Match(*Level, KeyOf(node));
        if (!state) continue;
        // The siblings are still visited: when several share the key of the top row, the last one
        // decides.
        if (state->TopRow) {
            ScrollToRow(Tree, node->VisibleIndex());
            continue;
        }
        ScrollLevel(Tree, node, &state->Children);
    }
}

void TTreeStateStorage::ScrollToRow(TdxTreeList* Tree, int Row) {
    if (Tree->VisibleRowCount() < 2) return;
    // The tree keeps the last page full.
    Tree->SetTopIndex(Row < 0 ? 0 : Row);
}
