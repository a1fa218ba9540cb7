/*
 * Gives a node its navigation, texts, images and moves. Nodes link through a parent pointer, a
 * vector of children and their index in that vector, and top-level nodes hang under a hidden root
 * that Parent() conceals. Texts and image indexes are stored here and the change is then reported
 * to the owning tree list; expansion, selection, focus and changes of structure are handed to that
 * owner. Positions in display order are cached in the node and count while its stamp equals the
 * tree's.
 */
#include "platform/dx/TreeList.h"
#include "platform/rtl/Unicode.h"

#include <algorithm>

TdxTreeListNode::~TdxTreeListNode() {
    // Deletes the subtree depth first. A child does not take itself out of this vector, so the
    // loop is undisturbed, but whoever deletes a single node must unlink it from its parent first.
    for (TdxTreeListNode* child : FChildren) delete child;
}

TdxTreeListNode* TdxTreeListNode::Parent() const {
    // The hidden root is told by its negative level.
    return FParent && FParent->FLevel >= 0 ? FParent : nullptr;
}

TdxTreeListNode* TdxTreeListNode::Items(int index) const {
    return index >= 0 && index < Count() ? FChildren[size_t(index)] : nullptr;
}

// Items answers nil outside the range, so the last sibling needs no check here; this relies on
// FIndex matching the node's place in the parent's vector.
TdxTreeListNode* TdxTreeListNode::GetNextSibling() const { return FParent ? FParent->Items(FIndex + 1) : nullptr; }

TdxTreeListNode* TdxTreeListNode::GetPrevSibling() const { return FParent ? FParent->Items(FIndex - 1) : nullptr; }

TdxTreeListNode* TdxTreeListNode::GetNext() const {
    if (!FChildren.empty()) return FChildren.front();
    // Without children, climbs until some ancestor has a next sibling: from the last grandchild
    // under A this reaches A's sibling B. The hidden root has no parent and ends the climb.
    for (const TdxTreeListNode* n = this; n && n->FParent; n = n->FParent)
        if (TdxTreeListNode* next = n->GetNextSibling()) return next;
    return nullptr;
}

TdxTreeListNode* TdxTreeListNode::GetPrev() const {
    TdxTreeListNode* prev = GetPrevSibling();
    // A first child is preceded by its parent; for the first top-level node that is nil, which
    // ends a backward walk.
    if (!prev) return Parent();
    while (prev->HasChildren()) prev = prev->GetLastChild();
    return prev;
}

bool TdxTreeListNode::IsParentOf(const TdxTreeListNode* node) const {
    // Starts at the node's parent, so a node is not its own parent, and nil gives False.
    for (const TdxTreeListNode* n = node ? node->FParent : nullptr; n; n = n->FParent)
        if (n == this) return true;
    return false;
}

int TdxTreeListNode::AbsoluteIndex() const {
    // Must run before the stamps are compared, as it may renumber the rows. A node whose stamp
    // still differs answers -1 instead of an outdated position.
    FOwner->EnsureAbsoluteRows();
    return FAbsoluteStamp == FOwner->FAbsoluteStamp ? FAbsoluteIndex : -1;
}

int TdxTreeListNode::VisibleIndex() const {
    FOwner->EnsureVisibleRows();
    return FVisibleStamp == FOwner->FVisibleStamp ? FVisibleIndex : -1;
}

std::u16string TdxTreeListNode::Values(int column) const { return ValueRef(column); }

const std::u16string& TdxTreeListNode::EmptyText() {
    static const std::u16string empty;
    return empty;
}

std::u16string* TdxTreeListNode::ValueSlot(int column, bool emptyText) {
    if (column < 0) return nullptr;
    if (column >= int(FValues.size())) {
        if (emptyText) return nullptr;
        // Grows to the column count at once: with 8 columns, setting column 0 makes 8 slots, and
        // columns 1 to 7 then need no resize. Column 10 would make 11.
        FValues.resize(std::max(size_t(column) + 1, size_t(FOwner->ColumnCount())));
    }
    return &FValues[size_t(column)];
}

void TdxTreeListNode::SetValues(int column, std::u16string_view text) {
    std::u16string* value = ValueSlot(column, text.empty());
    // An unchanged text returns here, so the tree is not notified for nothing.
    if (!value || *value == text) return;
    value->assign(text);
    FOwner->NodeTextChanged(this, column);
}

std::string TdxTreeListNode::Strings(int column) const { return velmora::rtl::Utf16ToUtf8(ValueRef(column)); }

// Grids are filled with many texts: one in ASCII is widened in place, without a converted copy.
void TdxTreeListNode::SetStrings(int column, const std::string& text) {
    std::u16string* value = ValueSlot(column, text.empty());
    if (!value) return;
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass as
    // ASCII.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (std::equal(value->begin(), value->end(), text.begin(), text.end())) return;
        value->assign(text.begin(), text.end());
    } else {
        std::u16string wide = velmora::rtl::Utf8ToUtf16(text);
        if (*value == wide) return;
        *value = std::move(wide);
    }
    FOwner->NodeTextChanged(this, column);
}

void TdxTreeListNode::SetImageIndex(int value) {
    if (FImageIndex == value) return;
    FImageIndex = value;
    FOwner->NodeChanged(this);
}

void TdxTreeListNode::SetSelectedIndex(int value) {
    if (FSelectedIndex == value) return;
    FSelectedIndex = value;
    FOwner->NodeChanged(this);
}

void TdxTreeListNode::SetStateIndex(int value) {
    if (FStateIndex == value) return;
    FStateIndex = value;
    FOwner->NodeChanged(this);
}

void TdxTreeListNode::SetExpanded(bool value) {
    if (value)
        Expand(false);
    else
        Collapse(false);
}

void TdxTreeListNode::Expand(bool recurse) { FOwner->ExpandNode(this, true, recurse); }

void TdxTreeListNode::Collapse(bool recurse) { FOwner->ExpandNode(this, false, recurse); }

void TdxTreeListNode::SetSelected(bool value) { FOwner->SetNodeSelected(this, value, true); }

bool TdxTreeListNode::Focused() const { return FOwner->FFocusedNode == this; }

void TdxTreeListNode::SetFocused(bool value) {
    // Taking the focus away acts just when this node holds it, so another node's focus stays.
    if (value)
        FOwner->SetFocusedNode(this);
    else if (Focused())
        FOwner->SetFocusedNode(nullptr);
}

void TdxTreeListNode::MakeVisible() { FOwner->MakeNodeVisible(this); }

TdxTreeListNode* TdxTreeListNode::AddChild() { return FOwner->InsertNode(this, Count()); }

TdxTreeListNode* TdxTreeListNode::AddChildFirst() { return FOwner->InsertNode(this, 0); }

TdxTreeListNode* TdxTreeListNode::InsertChild(TdxTreeListNode* before) {
    // A nil sibling, or one under another parent, means appending at the end.
    if (!before || before->FParent != this) return AddChild();
    return FOwner->InsertNode(this, before->FIndex);
}

void TdxTreeListNode::MoveTo(TdxTreeListNode* destination, TdxNodeAttachMode mode) {
    // Checked before anything is detached, so a refused move leaves the tree as it was. A nil
    // destination passes and means the top level.
    if (destination == this || IsParentOf(destination))
        throw EInvalidOperation("Cannot move node \"" + Strings(0) + "\" into \"" + (destination ? destination->Strings(0) : "") +
                                "\": the destination lies in the node's own subtree");
    if (destination && destination->FOwner != FOwner) throw EInvalidOperation("Cannot move a node into another tree list");
    TdxTreeListNode* parent = FOwner->FRoot;
    int position = parent->Count();
    if (destination) switch (mode) {
            case natlAdd:
                parent = destination->FParent;
                position = parent->Count();
                break;
            case natlAddFirst:
                parent = destination->FParent;
                position = 0;
                break;
            case natlAddChild:
                parent = destination;
                position = parent->Count();
                break;
            case natlAddChildFirst:
                parent = destination;
                position = 0;
                break;
            case natlInsert:
                parent = destination->FParent;
                position = destination->FIndex;
                break;
        }
    else if (mode == natlAddFirst || mode == natlAddChildFirst)
        position = 0;
    // Detaching first shifts the later siblings of the same parent one place.
    if (parent == FParent && position > FIndex) --position;
    // The position was worked out with the node still in its old place. Moving the node at 1
    // before its sibling at 3 gives 3, lowered to 2, because that sibling drops to 2 once the node
    // is detached.
    FOwner->DetachNode(this);
    FOwner->AttachNode(this, parent, position);
}

void TdxTreeListNode::DeleteChildren() {
    // The bracket is closed on the exception path too, or the tree would stay in its update state.
    FOwner->BeginUpdate();
    try {
        while (!FChildren.empty()) FOwner->FreeNode(FChildren.back());
    } catch (...) {
        FOwner->EndUpdate();
        throw;
    }
    FOwner->EndUpdate();
}

void TdxTreeListNode::Free() { FOwner->FreeNode(this); }
