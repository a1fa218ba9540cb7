#pragma once
// A row of a tree list: its texts per column (UTF-16, handed out as UTF-8 too), images, two
// kinds of user data, its children and its place in the tree. The tree list owns every node;
// freeing a node frees its subtree.
#include "platform/com/ComPtr.h"
#include "platform/dx/TreeListTypes.h"

#include <string>
#include <string_view>
#include <vector>

class TdxTreeListNode {
public:
    TdxTreeListNode(const TdxTreeListNode&) = delete;
    TdxTreeListNode& operator=(const TdxTreeListNode&) = delete;

    TdxTreeList* Owner() const { return FOwner; }
    // Nil for top-level nodes.
    TdxTreeListNode* Parent() const;
    int Count() const { return int(FChildren.size()); }
    bool HasChildren() const { return !FChildren.empty(); }
    // Nil outside 0 .. Count - 1.
    TdxTreeListNode* Items(int index) const;
    TdxTreeListNode* GetFirstChild() const { return FChildren.empty() ? nullptr : FChildren.front(); }
    TdxTreeListNode* GetLastChild() const { return FChildren.empty() ? nullptr : FChildren.back(); }
    TdxTreeListNode* GetNextSibling() const;
    TdxTreeListNode* GetPrevSibling() const;
    // The next and previous node in display order, collapsed branches included.
    TdxTreeListNode* GetNext() const;
    TdxTreeListNode* GetPrev() const;
    bool IsParentOf(const TdxTreeListNode* node) const;

    // The row number: the position among the siblings.
    int Index() const { return FIndex; }
    int Level() const { return FLevel; }
    // Position among all nodes in display order, collapsed ones included.
    int AbsoluteIndex() const;
    // Position among the rows shown (top-level nodes and children of expanded nodes); -1 when
    // the node lies in a collapsed branch.
    int VisibleIndex() const;
    bool IsVisible() const { return VisibleIndex() >= 0; }

    // Texts per column index; empty outside the stored range.
    std::u16string Values(int column) const;
    // The same without a copy (an empty text outside the range).
    const std::u16string& ValueRef(int column) const {
        return column >= 0 && size_t(column) < FValues.size() ? FValues[size_t(column)] : EmptyText();
    }
    void SetValues(int column, std::u16string_view text);
    std::string Strings(int column) const;
    void SetStrings(int column, const std::string& text);
    int ValueCount() const { return int(FValues.size()); }

    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int value);
    int StateIndex() const { return FStateIndex; }
    void SetStateIndex(int value);

    // An uncounted pointer the owner of the data frees, and a counted reference the node keeps
    // until it goes (released exactly once).
    void* Data() const { return FData; }
    void SetData(void* value) { FData = value; }
    IUnknown* DataInterface() const { return FDataInterface.Get(); }
    void SetDataInterface(IUnknown* value) { FDataInterface = value; }

    bool Expanded() const { return FExpanded; }
    void SetExpanded(bool value);
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const { return FSelected; }
    void SetSelected(bool value);
    bool Focused() const;
    void SetFocused(bool value);
    // Expands the ancestors and scrolls the node into view.
    void MakeVisible();

    // New children: at the end, at the start, before the child given.
    TdxTreeListNode* AddChild();
    TdxTreeListNode* AddChildFirst();
    TdxTreeListNode* InsertChild(TdxTreeListNode* before);
    // Moves the node with its subtree; raises EInvalidOperation when the destination is the node
    // itself or lies inside its subtree, and leaves the tree unchanged.
    void MoveTo(TdxTreeListNode* destination, TdxNodeAttachMode mode);
    void DeleteChildren();
    // Frees the node and its subtree.
    void Free();

private:
    friend class TdxTreeList;
    static const std::u16string& EmptyText();
    // The stored text of column, the texts grown to reach it; nil for a negative column, or one
    // past the stored texts when the new text is empty (it changes nothing there).
    std::u16string* ValueSlot(int column, bool emptyText);
    explicit TdxTreeListNode(TdxTreeList* owner) : FOwner(owner) {}
    ~TdxTreeListNode();

    TdxTreeList* FOwner;
    TdxTreeListNode* FParent = nullptr;  // the tree's hidden root for top-level nodes
    std::vector<TdxTreeListNode*> FChildren;
    std::vector<std::u16string> FValues;
    ComPtr<IUnknown> FDataInterface;
    void* FData = nullptr;
    int FIndex = 0;
    int FLevel = -1;
    int FImageIndex = -1;
    int FSelectedIndex = -1;
    int FStateIndex = -1;
    // Cached positions, valid while their stamp equals the tree's.
    mutable int FVisibleIndex = -1;
    mutable int FAbsoluteIndex = -1;
    mutable unsigned FVisibleStamp = 0;
    mutable unsigned FAbsoluteStamp = 0;
    bool FExpanded = false;
    bool FSelected = false;
    bool FDeleting = false;
    bool FSortPending = false;  // its children wait for the end of a bracket to be sorted
};
