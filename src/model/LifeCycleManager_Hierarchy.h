#pragma once
// The revision hierarchy: from one design item revision, the revisions reachable through BOM
// items (a parent uses a child) and source items (a revision is made from another), one node
// per revision and one link per link record. Links to revisions missing from the snapshot are
// set aside as invalid, links that would close a cycle are set aside and their child marked,
// so what remains is a forest; the result is its list of roots.
//
// The nodes and links of one build share one reference count: any reference to any of them
// keeps the whole structure alive, and it goes when the last one is released.
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "src/model/LifeCycleManager_Index.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace velmora {

// Link and node status.
inline constexpr uint8_t HierarchyStatusNone = 0;
inline constexpr uint8_t HierarchyStatusInvalidChild = 1;
inline constexpr uint8_t HierarchyStatusCycle = 2;
// "", "Invalid child item", "Cycle detected"; empty for any other status.
std::string_view HierarchyStatusText(uint8_t Status);

struct IHierarchyNode;
class THierarchyList;

struct IHierarchyLink : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{03B713C4-F852-4C09-A8C7-860CC63A5FB9}");
    virtual bool IsSourceItemLink() = 0;
    // The BOM item or source item.
    virtual void GetRecord(ComPtr<IPRT_Object>& Record) = 0;
    // The parent node.
    virtual void GetOwner(ComPtr<IHierarchyNode>& Node) = 0;
    // Nil until linked, and again once removed.
    virtual void GetChild(ComPtr<IHierarchyNode>& Node) = 0;
    virtual void GetRecordGUID(WideString& GUID) = 0;
    virtual void GetParentItemGUID(WideString& GUID) = 0;
    virtual void GetChildItemGUID(WideString& GUID) = 0;
    virtual uint8_t GetStatus() = 0;
    virtual void SetChild(IHierarchyNode* Node) = 0;
    virtual void SetStatus(uint8_t Status) = 0;
};
inline constexpr GUID IID_IHierarchyLink = IHierarchyLink::IID;

// Index arguments are 0-based; an index out of range gives nil. GUIDs compare exactly. The
// searches stop at the first match and visit each node once.
struct IHierarchyNode : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{BBF71C48-6669-46E2-94E4-CB38735BB268}");
    // The design item revision.
    virtual void GetRecord(ComPtr<IPRT_Object>& Record) = 0;
    virtual void GetGUID(WideString& GUID) = 0;
    virtual uint8_t GetStatus() = 0;
    virtual int GetChildLinkCount() = 0;
    virtual void GetChildLink(int Index, ComPtr<IHierarchyLink>& Link) = 0;
    virtual void GetChildNode(int Index, ComPtr<IHierarchyNode>& Node) = 0;
    virtual int GetParentLinkCount() = 0;
    virtual void GetParentLink(int Index, ComPtr<IHierarchyLink>& Link) = 0;
    virtual void GetParentNode(int Index, ComPtr<IHierarchyNode>& Node) = 0;
    virtual int GetRemovedLinkCount() = 0;
    virtual void GetRemovedLink(int Index, ComPtr<IHierarchyLink>& Link) = 0;
    // The document revisions the source tree attached; owned by the node.
    virtual ::TPortalList* GetDocuments() = 0;
    // Depth first when Recursive: a link that does not match is followed into its child before
    // the next link is tried.
    virtual void FindChildLink(const WideString& RecordGUID, bool Recursive, ComPtr<IHierarchyLink>& Link) = 0;
    virtual void FindChildNode(const WideString& GUID, bool Recursive, ComPtr<IHierarchyNode>& Node) = 0;
    virtual void FindParentLink(const WideString& RecordGUID, bool Recursive, ComPtr<IHierarchyLink>& Link) = 0;
    virtual void FindParentNode(const WideString& GUID, bool Recursive, ComPtr<IHierarchyNode>& Node) = 0;
    // A new link with this node as owner, no child, status 0, appended to the child links.
    virtual void AddSourceItemLink(IULB_SourceItem* Record, ComPtr<IHierarchyLink>& Link) = 0;
    virtual void AddBomItemLink(IULB_BomItem* Record, ComPtr<IHierarchyLink>& Link) = 0;
    virtual void AddParentLink(IHierarchyLink* Link) = 0;
    virtual void RemoveParentLink(IHierarchyLink* Link) = 0;
    // Every ancestor (descendant) once.
    virtual void CollectAncestors(THierarchyList& List) = 0;
    virtual void CollectDescendants(THierarchyList& List) = 0;
    virtual void SetStatus(uint8_t Status) = 0;
    // Takes Link out of the child links (its child drops it from its parent links), keeps it
    // among the removed links with Status and no child. Nothing when Link is not a child link.
    virtual void RemoveChildLink(IHierarchyLink* Link, uint8_t Status) = 0;
};
inline constexpr GUID IID_IHierarchyNode = IHierarchyNode::IID;

// A node for Record in a structure of its own.
ComPtr<IHierarchyNode> NewHierarchyNode(IPRT_Object* Record);

// Holds one node so that nodes can sit in a list.
struct TNodeWrapper {
    explicit TNodeWrapper(IHierarchyNode* Node) : Node(Node) {}
    ComPtr<IHierarchyNode> Node;
};

// Nodes sorted by GUID (exact, by code unit), each GUID once; owns its wrappers.
class THierarchyList {
public:
    THierarchyList() = default;
    ~THierarchyList() { Clear(); }
    THierarchyList(const THierarchyList&) = delete;
    THierarchyList& operator=(const THierarchyList&) = delete;

    // Nothing for nil or a GUID already present.
    void Add(IHierarchyNode* Node);
    // Frees the wrappers from the last to the first.
    void Clear();
    int Count() const { return int(FItems.size()); }
    void GetNode(int Index, ComPtr<IHierarchyNode>& Node) const;
    // Nil for an empty GUID; when not in the list and Recursive, the first answer of the
    // list's nodes' FindChildNode (GUID, true) in list order.
    void FindNode(const WideString& GUID, bool Recursive, ComPtr<IHierarchyNode>& Node) const;

private:
    struct TEntry {
        std::u16string Key;
        std::unique_ptr<TNodeWrapper> Wrapper;
    };
    std::vector<TEntry> FItems;
};

enum class THierarchyKind : uint8_t { SourceItems, BomItems, Both };
enum class THierarchyDirection : uint8_t { Parents, Children, Both };

// Clears List and fills it with the roots of the hierarchy reachable from Revision; false, List
// untouched, when Revision or List is nil. A nil Index gives the revision's node alone.
bool BuildRevisionHierarchy(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, THierarchyList* List,
                            THierarchyKind Kind, THierarchyDirection Direction);
// Source items in both directions, with every node's document revisions attached.
bool BuildSourceTree(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, THierarchyList* List);

}  // namespace velmora
