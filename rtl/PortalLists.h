#pragma once
// Plain containers of portal records for the model to hand out: an indexed list, a list sorted
// by a text key, and two trees built from flat records by their parent GUIDs, one of categories
// and one of document folders. They hold counted references to the records and own their
// wrappers and nodes; whoever receives a container frees it.
//
// Keys (texts and GUID texts) compare without regard to letter case by the locale's rules; a
// string list can be told to compare its keys exactly, as queries keyed by GUID do.
// Parent data from the portal may be cyclic (a record naming itself or one of its descendants as
// its parent): such a record is not attached under its parent and stays at the top, so the trees
// stay finite and every node is owned exactly once.
#include "platform/com/ComPtr.h"
#include "platform/rtl/StringList.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TPortalObjectWrapper {
    explicit TPortalObjectWrapper(IPortalObject* Object) : Object(Object) {}
    ComPtr<IPortalObject> Object;
};

// Negative, zero or positive.
using TPortalObjectCompare = std::function<int(IPortalObject* A, IPortalObject* B)>;

class TPortalList {
public:
    TPortalList() = default;
    TPortalList(const TPortalList&) = delete;
    TPortalList& operator=(const TPortalList&) = delete;

    int Count() const { return int(FItems.size()); }
    void AddItem(IPortalObject* Object);
    // Nil for an Index outside the list.
    void GetItem(int Index, ComPtr<IPortalObject>& Object) const;
    // Index must be valid (EListError otherwise).
    void SetItem(int Index, IPortalObject* Object);
    // Not stable. Sorts may nest: the comparison travels with the call.
    void SortItems(const TPortalObjectCompare& Compare);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TPortalObjectWrapper>> FItems;
};

class TPortalStringList {
public:
    TPortalStringList();
    ~TPortalStringList();
    TPortalStringList(const TPortalStringList&) = delete;
    TPortalStringList& operator=(const TPortalStringList&) = delete;

    int Count() const { return FList.Count(); }
    std::string Key(int Index) const { return FList.Get(Index); }
    // Exact keys keep texts apart that differ only in letter case (and sort them lower case
    // first); the list is sorted again by the new rule.
    bool CaseSensitive() const { return FList.CaseSensitive(); }
    void SetCaseSensitive(bool Value) { FList.SetCaseSensitive(Value); }
    // A key already present keeps its earlier object.
    void AddItem(const std::string& Key, IPortalObject* Object);
    // Many items in any order, as AddItem one by one would keep them (a key given twice keeps its
    // first object), but sorted once: a query's thousands of results cost no insert each.
    void AddItems(std::vector<std::pair<std::string, IPortalObject*>> Items);
    // Nil when Key is absent.
    void FindItem(const std::string& Key, ComPtr<IPortalObject>& Object) const;
    // Nil for an Index outside the list.
    void GetItem(int Index, ComPtr<IPortalObject>& Object) const;
    // An Index outside the list does nothing.
    void Delete(int Index);
    void Clear();

private:
    // The sorted key list; keys that arrive in its order are appended without a search each.
    class TKeyList : public TStringList {
    public:
        void Append(const std::string& Key, void* Object) { InsertItem(GetCount(), Key, Object); }
    };
    TKeyList FList;
};

// A list of tree nodes keyed by GUID text, sorted, owning its nodes. TNode has Parent, Children
// (a TNodeList<TNode>) and NodeGUID().
template <class TNode>
class TNodeList {
public:
    TNodeList();
    ~TNodeList();
    TNodeList(const TNodeList&) = delete;
    TNodeList& operator=(const TNodeList&) = delete;

    int Count() const { return FList.Count(); }
    // Adds Node under its GUID and takes it over; answers false, leaving Node to the caller,
    // when the GUID is present already.
    bool AddNode(TNode* Node);
    // Binary search among this list's own entries.
    TNode* FindNode(const std::string& GUID) const;
    // Takes every entry of Node out without freeing it.
    void RemoveNode(TNode* Node);
    // When WorkspaceGUID is not empty: frees every top node of another workspace (subtrees are
    // not examined).
    void KeepWorkspace(const std::string& WorkspaceGUID);

protected:
    TNode* NodeAt(int Index) const { return static_cast<TNode*>(FList.Objects(Index)); }
    // Attaches each node under the node ParentOf answers for it, when there is one and that does
    // not close a cycle; then takes the attached nodes out of this list in one pass, the rest
    // keeping their order.
    void BuildTreeWith(const std::function<TNode*(const TNode& Node)>& ParentOf);
    // Frees the entry at Index with its subtree.
    void FreeAt(int Index);

private:
    TStringList FList;
};

class TCategory;
class TDocumentFolder;

class TCategoryList : public TNodeList<TCategory> {
public:
    // Wraps Category in a new node; a GUID already present is not added (the node is freed).
    void AddCategory(IULB_Category* Category);
    // Index must be valid (EListError otherwise).
    TCategory* GetNode(int Index) const;
    // On a list holding every category as a top node: each goes under its parent when the
    // parent is in the list; the top keeps those whose parent is empty or not given.
    void BuildTree();
    static std::string GetCategoryNodeGUID(const TCategory* Node);
};

class TCategory {
public:
    explicit TCategory(IULB_Category* Category) : Category(Category) {}
    TCategory(const TCategory&) = delete;
    TCategory& operator=(const TCategory&) = delete;

    ComPtr<IULB_Category> Category;
    TCategory* Parent = nullptr;
    TCategoryList Children;

    std::string NodeGUID() const;
    std::string ParentGUID() const;
    std::string WorkspaceGUID() const;
};

class TDocumentFolderList : public TNodeList<TDocumentFolder> {
public:
    void AddFolder(IULB_DocumentFolder* Folder);
    // The same for a folder whose GUID the caller has read already; answers the new node, nil
    // when the GUID was present (the folder is not added).
    TDocumentFolder* AddFolder(IULB_DocumentFolder* Folder, std::string GUID);
    // Nil for an Index outside the list.
    TDocumentFolder* GetNode(int Index) const;
    using TNodeList::FindNode;
    // Depth-first through the children, in list order, when this list has no such node.
    TDocumentFolder* FindNode(const std::string& GUID, bool Recursive) const;
    // Frees every inactive folder with its whole subtree; active folders are searched below.
    void RemoveInactive();
    // As for categories, a parent looked up through the whole tree.
    void BuildTree();
    // The same with the parent of each folder answered by a caller that knows it without reading
    // the record (nil: the folder stays at the top); cycles are refused all the same.
    void BuildTree(const std::function<TDocumentFolder*(const TDocumentFolder& Folder)>& ParentOf);
    static std::string GetDocumentFolderNodeGUID(const TDocumentFolder* Node);
};

class TDocumentFolder {
public:
    explicit TDocumentFolder(IULB_DocumentFolder* Folder);
    TDocumentFolder(IULB_DocumentFolder* Folder, std::string GUID) : Folder(Folder), FGUID(std::move(GUID)) {}
    TDocumentFolder(const TDocumentFolder&) = delete;
    TDocumentFolder& operator=(const TDocumentFolder&) = delete;

    ComPtr<IULB_DocumentFolder> Folder;
    TDocumentFolder* Parent = nullptr;
    TDocumentFolderList Children;

    // The folder's GUID, read once: building a tree asks for it at every level.
    const std::string& NodeGUID() const { return FGUID; }
    std::string ParentGUID() const;
    std::string WorkspaceGUID() const;
    bool Active() const;

private:
    std::string FGUID;
};
