#pragma once
// TTreeStateStorage: a picture of a tree list's node states (expanded, selected, first visible
// row) keyed by a column's text per level, taken before a rebuild and given back to the rebuilt
// nodes afterwards:
//
//   TTreeStateStorage storage(GuidColumn);
//   storage.Capture(Tree);
//   ... rebuild Tree ...
//   storage.Restore(Tree);
//
// Keys compare ignoring letter case; at each level the first state with a node's key is that
// node's, so nodes sharing a key all take the first state. Each level keeps a hash of its keys,
// made on first use, so restoring costs time in proportion to the nodes and not to the square
// of a level's width. The focused node is not part of the picture.
#include "platform/dx/TreeList.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TTreeStateStorage;
class TNodeState;

using TNodeStates = std::vector<std::unique_ptr<TNodeState>>;

class TNodeState {
public:
    TNodeState(TTreeStateStorage* Storage, TNodeState* Parent) : Parent(Parent), Storage(Storage) {}
    std::string Key;
    bool Expanded = false;
    bool Selected = false;
    bool TopRow = false;
    TNodeStates Children;
    TNodeState* Parent;
    TTreeStateStorage* Storage;

    // Takes the node's state and, recursively, its children's (collapsed ones too).
    void Capture(TdxTreeListNode* Node);
};

using TNodeWithoutStateEvent = std::function<void(TTreeStateStorage* Sender, TdxTreeListNode* Node)>;

class TTreeStateStorage {
public:
    // A negative column is not taken: the key column stays 0.
    explicit TTreeStateStorage(int KeyColumn = 0);

    int KeyColumn() const { return FKeyColumn; }
    // Taken when 0 or more; a negative index leaves the column as it is.
    void SetKeyColumn(int Index) {
        if (Index >= 0) FKeyColumn = Index;
    }
    // Removed from the end of keys that end with it (exactly).
    const std::string& KeySuffix() const { return FKeySuffix; }
    void SetKeySuffix(const std::string& Suffix) { FKeySuffix = Suffix; }
    size_t KeySuffixLength() const { return FKeySuffix.size(); }
    TNodeWithoutStateEvent OnNodeWithoutState;

    // The top-level states.
    int Count() const { return int(FStates.size()); }
    TNodeState* Items(int Index) const;
    void Clear();

    void Capture(TdxTreeList* Tree);
    void Restore(TdxTreeList* Tree);
    std::string KeyOf(TdxTreeListNode* Node) const;

private:
    // The first state of a level with the key, by the level's hash.
    TNodeState* Match(const TNodeStates& Level, const std::string& Key);
    void RestoreLevel(TdxTreeList* Tree, TdxTreeListNode* Parent, const TNodeStates* Level);
    void ScrollLevel(TdxTreeList* Tree, TdxTreeListNode* Parent, const TNodeStates* Level);
    void NoStateBelow(TdxTreeListNode* Node);
    static void ScrollToRow(TdxTreeList* Tree, int Row);

    int FKeyColumn = 0;
    std::string FKeySuffix;
    TNodeStates FStates;
    // Per level (its list's address), folded key to its first state; made on first use.
    std::unordered_map<const TNodeStates*, std::unordered_map<std::string, TNodeState*>> FIndexes;
};
