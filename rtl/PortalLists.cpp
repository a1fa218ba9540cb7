/*
 * Holds portal records in a plain list, a list keyed by text, and trees of nodes keyed by GUID.
 * The keyed containers store raw pointers in the object slots of a string list, which does not
 * free them here, so each removal either deletes the wrapper or node or leaves it to another
 * owner. Trees start as flat lists: nodes are added under their GUIDs, then a build step hands
 * each child over to its parent's Children, which from then on owns it. Texts come from the
 * records through COM calls, and a failed call raises an exception.
 */
#include "rtl/PortalLists.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace {

template <class TGetter>
std::string TextField(TGetter&& Get) {
    WideString value;
    OleCheck(Get(value.Put()));
    return value.ToUtf8();
}

// Sorting comes first because a string list applies dupIgnore only while it is sorted. Find's
// binary search needs the order too.
void PrepareKeyList(TStringList& List) {
    List.SetSorted(true);
    List.SetDuplicates(dupIgnore);
    List.SetCaseSensitive(false);
}

[[noreturn]] void ListIndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

}  // namespace

// ---- TPortalList -----------------------------------------------------------------------------

void TPortalList::AddItem(IPortalObject* Object) { FItems.push_back(std::make_unique<TPortalObjectWrapper>(Object)); }

void TPortalList::GetItem(int Index, ComPtr<IPortalObject>& Object) const {
    Object = nullptr;
    if (Index >= 0 && Index < Count() && FItems[size_t(Index)]) Object = FItems[size_t(Index)]->Object;
}

void TPortalList::SetItem(int Index, IPortalObject* Object) {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    // The new wrapper takes its reference before the old one is destroyed, so setting the object
    // already held at Index does not drop it in between.
    FItems[size_t(Index)] = std::make_unique<TPortalObjectWrapper>(Object);
}

// Compare must give a consistent order, since std::sort has undefined behaviour otherwise. It
// receives null for an entry that was added with a null object.
void TPortalList::SortItems(const TPortalObjectCompare& Compare) {
    std::sort(FItems.begin(), FItems.end(), [&](const auto& A, const auto& B) {
        // An entry without a wrapper compares equal to everything.
        if (!A || !B) return false;
        return Compare(A->Object.Get(), B->Object.Get()) < 0;
    });
}

// ---- TPortalStringList -----------------------------------------------------------------------

TPortalStringList::TPortalStringList() { PrepareKeyList(FList); }

TPortalStringList::~TPortalStringList() { Clear(); }

void TPortalStringList::AddItem(const std::string& Key, IPortalObject* Object) {
    int index = -1;
    // Needed although the list ignores duplicates: AddObject would drop the key silently, and the
    // wrapper released below would then have no owner.
    if (FList.Find(Key, index)) return;
    auto wrapper = std::make_unique<TPortalObjectWrapper>(Object);
    FList.AddObject(Key, wrapper.get());
    // Given up only after AddObject has returned, so an exception there still frees the wrapper.
    wrapper.release();
}

void TPortalStringList::AddItems(std::vector<std::pair<std::string, IPortalObject*>> Items) {
    const bool exact = FList.CaseSensitive();
    auto compare = [exact](const std::string& a, const std::string& b) {
        return exact ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
    };
    // Sorted by the lower-case texts, whose bytes order as the list's comparison orders them, so
    // the sort compares bytes; ties fall back to the comparison itself.
    std::vector<std::string> folded;
    folded.reserve(Items.size());
    for (const auto& item : Items) folded.push_back(AnsiLowerCase(item.first));
    std::vector<size_t> order(Items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indexes rather than items. Stability keeps equal keys in the order given, which is
    // what lets the first object win.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (const int c = folded[a].compare(folded[b]); c != 0) return c < 0;
        return compare(Items[a].first, Items[b].first) < 0;
    });
    // A copy of the list's last key, the mark for appending. It stays right while AddItem inserts,
    // since those keys all sort before it.
    const std::string before = Count() > 0 ? FList.Get(Count() - 1) : std::string();
    const std::string* last = Count() > 0 ? &before : nullptr;
    // With "b" and "d" in the list and "e", "c", "E" given, the order is "c", "e", "E". "c" sorts
    // before "d" and goes through AddItem, "e" is appended and becomes the last key, and "E"
    // equals it and is skipped, unless keys compare exactly.
    for (size_t i : order) {
        const auto& [key, object] = Items[i];
        const int c = last ? compare(*last, key) : -1;
        if (c == 0) continue;  // a key given twice keeps its first object
        if (c > 0) {
            AddItem(key, object);  // among keys the list held before
            continue;
        }
        auto wrapper = std::make_unique<TPortalObjectWrapper>(object);
        FList.Append(key, wrapper.get());
        wrapper.release();
        // Points into Items, which lives until the method returns.
        last = &key;
    }
}

void TPortalStringList::FindItem(const std::string& Key, ComPtr<IPortalObject>& Object) const {
    int index = -1;
    Object = nullptr;
    if (FList.Find(Key, index)) GetItem(index, Object);
}

void TPortalStringList::GetItem(int Index, ComPtr<IPortalObject>& Object) const {
    Object = nullptr;
    if (Index < 0 || Index >= Count()) return;
    // The caller gets a reference of its own, so the object outlives a later Delete or Clear.
    if (auto* wrapper = static_cast<TPortalObjectWrapper*>(FList.Objects(Index))) Object = wrapper->Object;
}

void TPortalStringList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    delete static_cast<TPortalObjectWrapper*>(FList.Objects(Index));
    FList.Delete(Index);
}

void TPortalStringList::Clear() {
    while (Count() > 0) Delete(Count() - 1);
}

// ---- TNodeList -------------------------------------------------------------------------------

template <class TNode>
TNodeList<TNode>::TNodeList() {
    PrepareKeyList(FList);
}

template <class TNode>
TNodeList<TNode>::~TNodeList() {
    while (Count() > 0) FreeAt(Count() - 1);
}

template <class TNode>
void TNodeList<TNode>::FreeAt(int Index) {
    // The pointer is fetched before its entry goes. Deleting the node destroys its Children, whose
    // destructor frees the levels below in the same way.
    TNode* node = NodeAt(Index);
    FList.Delete(Index);
    delete node;
}

// The list ignores a GUID it holds already: the count tells whether the node went in.
template <class TNode>
bool TNodeList<TNode>::AddNode(TNode* Node) {
    const int before = Count();
    FList.AddObject(Node->NodeGUID(), Node);
    return Count() > before;
}

template <class TNode>
TNode* TNodeList<TNode>::FindNode(const std::string& GUID) const {
    int index = -1;
    return FList.Find(GUID, index) ? NodeAt(index) : nullptr;
}

// Matches by address, not by GUID. The caller owns Node afterwards, and its Parent is left as it
// was.
template <class TNode>
void TNodeList<TNode>::RemoveNode(TNode* Node) {
    for (int i = Count() - 1; i >= 0; --i)
        if (NodeAt(i) == Node) FList.Delete(i);
}

template <class TNode>
void TNodeList<TNode>::KeepWorkspace(const std::string& WorkspaceGUID) {
    if (WorkspaceGUID.empty()) return;
    // Runs from the end because FreeAt closes the gap, which would make a rising index skip the
    // next node.
    for (int i = Count() - 1; i >= 0; --i)
        if (NodeAt(i)->WorkspaceGUID() != WorkspaceGUID) FreeAt(i);
}

namespace {

// True when Node is Ancestor or lies below it.
template <class TNode>
bool IsWithin(const TNode* Node, const TNode* Ancestor) {
    // Ends only because Parent chains have no loops, which BuildTreeWith ensures by asking here
    // before it attaches a node.
    for (const TNode* n = Node; n; n = n->Parent)
        if (n == Ancestor) return true;
    return false;
}

}  // namespace

// Attached nodes stay in this list until the last loop, so ParentOf can still find them here by
// GUID. If A names B and B names A, A goes under B first; then B is refused, because A already
// lies below it, and stays at the top.
template <class TNode>
void TNodeList<TNode>::BuildTreeWith(const std::function<TNode*(const TNode& Node)>& ParentOf) {
    // Attaching keeps every parent chain finite: a node goes under a parent only when that parent
    // is not the node itself nor below it.
    for (int i = 0, n = Count(); i < n; ++i) {
        TNode* node = NodeAt(i);
        TNode* parent = ParentOf(*node);
        if (!parent || IsWithin(parent, node)) continue;
        if (!parent->Children.AddNode(node)) continue;
        // Set only after the parent's Children took the node. A node refused there as a duplicate
        // keeps a null Parent and so remains in this list.
        node->Parent = parent;
    }
    // The nodes left at the top move forward over the attached ones, in order (a sorted list may
    // exchange its entries), and the attached ones go from the end: deleting each where it stood
    // moved the list's tail every time, which made a tree of thousands of nodes quadratic.
    int kept = 0;
    // For attached, top, attached, top, the exchanges are 1 with 0 and 3 with 1. Both top nodes
    // then lead in their old order, kept is 2, and two entries are deleted from the end.
    for (int i = 0, n = Count(); i < n; ++i) {
        if (NodeAt(i)->Parent) continue;
        if (i != kept) FList.Exchange(i, kept);
        ++kept;
    }
    while (Count() > kept) FList.Delete(Count() - 1);
}

// The member templates are defined in this file, so another node type needs its own instantiation
// here.
template class TNodeList<TCategory>;
template class TNodeList<TDocumentFolder>;

// ---- Categories ------------------------------------------------------------------------------

std::string TCategory::NodeGUID() const {
    // Asks the record on every call, whereas a document folder stores its GUID. The list's key is
    // the text read when the node was added.
    return TextField([&](BSTR* v) { return Category->GetGUID(v); });
}
std::string TCategory::ParentGUID() const {
    return TextField([&](BSTR* v) { return Category->GetParentCategoryGUID(v); });
}
std::string TCategory::WorkspaceGUID() const {
    return TextField([&](BSTR* v) { return Category->GetWorkspaceGUID(v); });
}

void TCategoryList::AddCategory(IULB_Category* Category) {
    auto node = std::make_unique<TCategory>(Category);
    // If reading the GUID raises, or the GUID is present already, the node is still held here and
    // is freed.
    if (AddNode(node.get())) node.release();
}

TCategory* TCategoryList::GetNode(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return NodeAt(Index);
}

void TCategoryList::BuildTree() {
    BuildTreeWith([this](const TCategory& Node) { return FindNode(Node.ParentGUID()); });
}

std::string TCategoryList::GetCategoryNodeGUID(const TCategory* Node) { return Node->NodeGUID(); }

// ---- Document folders ------------------------------------------------------------------------

TDocumentFolder::TDocumentFolder(IULB_DocumentFolder* Folder)
    : Folder(Folder), FGUID(Folder ? TextField([&](BSTR* v) { return Folder->GetGUID(v); }) : std::string()) {}
std::string TDocumentFolder::ParentGUID() const {
    return TextField([&](BSTR* v) { return Folder->GetParentDocumentFolderGUID(v); });
}
std::string TDocumentFolder::WorkspaceGUID() const {
    return TextField([&](BSTR* v) { return Folder->GetWorkspaceGUID(v); });
}
bool TDocumentFolder::Active() const {
    TPortalBoolean active = 0;
    OleCheck(Folder->GetActive(&active));
    // Any value other than 1 counts as inactive, and RemoveInactive then frees the folder.
    return active == 1;
}

void TDocumentFolderList::AddFolder(IULB_DocumentFolder* Folder) {
    auto node = std::make_unique<TDocumentFolder>(Folder);
    if (AddNode(node.get())) node.release();
}

TDocumentFolder* TDocumentFolderList::AddFolder(IULB_DocumentFolder* Folder, std::string GUID) {
    // The given GUID becomes the list key without a call to the record, so later lookups depend on
    // it being the folder's own.
    auto node = std::make_unique<TDocumentFolder>(Folder, std::move(GUID));
    return AddNode(node.get()) ? node.release() : nullptr;
}

TDocumentFolder* TDocumentFolderList::GetNode(int Index) const {
    return Index >= 0 && Index < Count() ? NodeAt(Index) : nullptr;
}

// Each level tries its binary search before descending, so only a miss costs a walk through the
// subtrees.
TDocumentFolder* TDocumentFolderList::FindNode(const std::string& GUID, bool Recursive) const {
    if (TDocumentFolder* found = FindNode(GUID)) return found;
    if (!Recursive) return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (TDocumentFolder* found = NodeAt(i)->Children.FindNode(GUID, true)) return found;
    return nullptr;
}

// Belongs after BuildTree: in a flat list each folder is judged alone, and an active child of an
// inactive parent would stay.
void TDocumentFolderList::RemoveInactive() {
    for (int i = Count() - 1; i >= 0; --i) {
        TDocumentFolder* node = NodeAt(i);
        if (node->Active())
            node->Children.RemoveInactive();
        else
            FreeAt(i);
    }
}

void TDocumentFolderList::BuildTree() {
    // A top folder names no parent: it is not searched for through every level (no folder in
    // the list has an empty GUID).
    BuildTreeWith([this](const TDocumentFolder& Node) {
        const std::string parent = Node.ParentGUID();
        return parent.empty() ? nullptr : FindNode(parent, true);
    });
}

// ParentOf should answer nodes of this list or its subtrees, because the node it returns takes
// ownership of the folder.
void TDocumentFolderList::BuildTree(const std::function<TDocumentFolder*(const TDocumentFolder& Folder)>& ParentOf) {
    BuildTreeWith(ParentOf);
}

std::string TDocumentFolderList::GetDocumentFolderNodeGUID(const TDocumentFolder* Node) { return Node->NodeGUID(); }
