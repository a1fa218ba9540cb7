/*
 * Collects the design-item revisions linked to one starting revision in a snapshot index, joins
 * them into a parent and child structure, and puts its roots in a list sorted by GUID. A build
 * runs in a fixed order: collect nodes and links, connect the links to their child nodes, cut the
 * links that close cycles, attach document revisions when asked, then copy the nodes without
 * parents. The nodes and links of one build share a single reference count, so a reference to one
 * keeps the rest alive. A link whose child has no node, or that closed a cycle, stays with its
 * parent node as a removed link with a status.
 */
#include "src/model/LifeCycleManager_Hierarchy.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <type_traits>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace velmora {
namespace {

class THierarchyGraph;
class THierarchyNode;
class THierarchyLink;

// A reference inside one structure is plain; one to a node or link of another structure also
// holds it, so no pointer outlives what it points at.
template <class I>
class TMemberRef {
public:
    I* Get() const { return FPtr; }
    void Set(THierarchyGraph* Owner, I* Ptr);

private:
    I* FPtr = nullptr;
    ComPtr<I> FHold;
};

// The shared count of one build's nodes and links, and their storage.
class THierarchyGraph {
public:
    // The count begins at zero, so a new graph belongs to nobody until the first AddRef, and the
    // Release that brings it back to zero deletes the graph with both deques. Only the count is
    // atomic; nodes and links have no lock of their own.
    ULONG AddRef() { return ++FRefs; }
    ULONG Release() {
        const ULONG left = --FRefs;
        if (left == 0) delete this;
        return left;
    }
    THierarchyNode* NewNode(IPRT_Object* Record, WideString GUID);
    THierarchyLink* NewLink(THierarchyNode* Owner, IPRT_Object* Record);
    // A link whose record's parent and child GUIDs the caller read already.
    THierarchyLink* NewLink(THierarchyNode* Owner, IPRT_Object* Record, bool Source, WideString ParentGUID,
                            WideString ChildGUID);

private:
    std::atomic<ULONG> FRefs{0};
    // Deques never move what they hold.
    std::deque<THierarchyNode> FNodes;
    std::deque<THierarchyLink> FLinks;
};

// Base of nodes and links: it answers QueryInterface for IUnknown and I, and passes its reference
// counting on to the graph. A member is never deleted by itself, only together with the graph's
// deques.
template <class TSelf, class I>
class TGraphMember : public I {
public:
    explicit TGraphMember(THierarchyGraph* Graph) : FGraph(Graph) {}
    virtual ~TGraphMember() = default;
    HRESULT QueryInterface(const GUID& iid, void** obj) override {
        if (!obj) return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, I::IID)) {
            *obj = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return FGraph->AddRef(); }
    ULONG Release() override { return FGraph->Release(); }
    THierarchyGraph* Graph() const { return FGraph; }

private:
    THierarchyGraph* FGraph;
};

// Declared ahead because TMemberRef::Set calls it, while its dynamic casts need the complete node
// and link classes further down.
THierarchyGraph* GraphOf(IUnknown* Member);

template <class I>
void TMemberRef<I>::Set(THierarchyGraph* Owner, I* Ptr) {
    FPtr = Ptr;
    // A counted reference inside one structure would add to the very count that must reach zero,
    // and the structure would never be freed. For an object of some other class GraphOf gives nil,
    // which differs from Owner, so that object is held as well.
    FHold = (Ptr && GraphOf(Ptr) != Owner) ? ComPtr<I>(Ptr) : nullptr;
}

WideString GUIDOfRecord(IPRT_Object* Record) { return Record ? FieldText(Record, &IPRT_Object::GetGUID) : WideString(); }

class THierarchyLink final : public TGraphMember<THierarchyLink, IHierarchyLink> {
public:
    THierarchyLink(THierarchyGraph* Graph, THierarchyNode* Owner, IPRT_Object* Record);
    THierarchyLink(THierarchyGraph* Graph, THierarchyNode* Owner, IPRT_Object* Record, bool Source,
                   WideString ParentGUID, WideString ChildGUID)
        : TGraphMember(Graph), FRecord(Record), FOwner(Owner), FParentGUID(std::move(ParentGUID)),
          FChildGUID(std::move(ChildGUID)), FSource(Source) {}

    bool IsSourceItemLink() override { return FSource; }
    void GetRecord(ComPtr<IPRT_Object>& Record) override { Record = FRecord; }
    void GetOwner(ComPtr<IHierarchyNode>& Node) override;
    void GetChild(ComPtr<IHierarchyNode>& Node) override { Node = FChild.Get(); }
    void GetRecordGUID(WideString& GUID) override { GUID = GUIDOfRecord(FRecord.Get()); }
    void GetParentItemGUID(WideString& GUID) override { GUID = FParentGUID; }
    void GetChildItemGUID(WideString& GUID) override { GUID = FChildGUID; }
    uint8_t GetStatus() override { return FStatus; }
    // Changes this end only. The child's list of parent links is kept by AddParentLink and
    // RemoveParentLink, so whoever sets or clears a child has to update both sides.
    void SetChild(IHierarchyNode* Node) override { FChild.Set(Graph(), Node); }
    void SetStatus(uint8_t Status) override { FStatus = Status; }

    IHierarchyNode* Child() const { return FChild.Get(); }
    const WideString& ChildGUID() const { return FChildGUID; }

private:
    ComPtr<IPRT_Object> FRecord;
    THierarchyNode* FOwner;  // the owner made the link in its own structure
    TMemberRef<IHierarchyNode> FChild;
    WideString FParentGUID;
    WideString FChildGUID;
    bool FSource = false;
    uint8_t FStatus = HierarchyStatusNone;
};

class THierarchyNode final : public TGraphMember<THierarchyNode, IHierarchyNode> {
public:
    THierarchyNode(THierarchyGraph* Graph, IPRT_Object* Record, WideString GUID)
        : TGraphMember(Graph), FRecord(Record), FGUID(std::move(GUID)), FGUIDView(FGUID.View()) {}

    void GetRecord(ComPtr<IPRT_Object>& Record) override { Record = FRecord; }
    void GetGUID(WideString& GUID) override { GUID = FGUID; }
    uint8_t GetStatus() override { return FStatus; }
    int GetChildLinkCount() override { return int(FChildLinks.size()); }
    void GetChildLink(int Index, ComPtr<IHierarchyLink>& Link) override { Link = At(FChildLinks, Index); }
    void GetChildNode(int Index, ComPtr<IHierarchyNode>& Node) override {
        IHierarchyLink* link = At(FChildLinks, Index);
        Node = nullptr;
        if (link) link->GetChild(Node);
    }
    int GetParentLinkCount() override { return int(FParentLinks.size()); }
    void GetParentLink(int Index, ComPtr<IHierarchyLink>& Link) override { Link = At(FParentLinks, Index); }
    void GetParentNode(int Index, ComPtr<IHierarchyNode>& Node) override {
        IHierarchyLink* link = At(FParentLinks, Index);
        Node = nullptr;
        if (link) link->GetOwner(Node);
    }
    int GetRemovedLinkCount() override { return int(FRemovedLinks.size()); }
    void GetRemovedLink(int Index, ComPtr<IHierarchyLink>& Link) override { Link = At(FRemovedLinks, Index); }
    ::TPortalList* GetDocuments() override { return &FDocuments; }

    void FindChildLink(const WideString& RecordGUID, bool Recursive, ComPtr<IHierarchyLink>& Link) override {
        Link = Search(RecordGUID, Recursive, TWay::Down, TMatch::Link);
    }
    void FindChildNode(const WideString& GUID, bool Recursive, ComPtr<IHierarchyNode>& Node) override {
        Node = NodeOfMatch(Search(GUID, Recursive, TWay::Down, TMatch::Node), TWay::Down);
    }
    void FindParentLink(const WideString& RecordGUID, bool Recursive, ComPtr<IHierarchyLink>& Link) override {
        Link = Search(RecordGUID, Recursive, TWay::Up, TMatch::Link);
    }
    void FindParentNode(const WideString& GUID, bool Recursive, ComPtr<IHierarchyNode>& Node) override {
        Node = NodeOfMatch(Search(GUID, Recursive, TWay::Up, TMatch::Node), TWay::Up);
    }
    void AddSourceItemLink(IULB_SourceItem* Record, ComPtr<IHierarchyLink>& Link) override { Link = AddLink(Record); }
    void AddBomItemLink(IULB_BomItem* Record, ComPtr<IHierarchyLink>& Link) override { Link = AddLink(Record); }
    // Duplicates are not looked for: a link added twice is listed twice, and RemoveParentLink
    // takes out one entry at a time.
    void AddParentLink(IHierarchyLink* Link) override {
        if (!Link) return;
        FParentLinks.emplace_back();
        FParentLinks.back().Set(Graph(), Link);
    }
    void RemoveParentLink(IHierarchyLink* Link) override { Remove(FParentLinks, Link); }
    void CollectAncestors(THierarchyList& List) override { Collect(List, TWay::Up); }
    void CollectDescendants(THierarchyList& List) override { Collect(List, TWay::Down); }
    void SetStatus(uint8_t Status) override { FStatus = Status; }
    // Does nothing when Link is not among the child links. The child has to be read before
    // SetChild clears it, or it would keep a parent link to a node that no longer lists it. The
    // link moves to the removed links with its record, owner and GUIDs intact, so a reader can
    // still tell what was cut and why.
    void RemoveChildLink(IHierarchyLink* Link, uint8_t Status) override {
        if (!Remove(FChildLinks, Link)) return;
        ComPtr<IHierarchyNode> child;
        Link->GetChild(child);
        if (child) child->RemoveParentLink(Link);
        FRemovedLinks.emplace_back();
        FRemovedLinks.back().Set(Graph(), Link);
        Link->SetStatus(Status);
        Link->SetChild(nullptr);
    }

    const WideString& GUID() const { return FGUID; }
    std::u16string_view GUIDView() const { return FGUIDView; }
    const std::vector<TMemberRef<IHierarchyLink>>& ChildLinks() const { return FChildLinks; }
    bool HasParents() const { return !FParentLinks.empty(); }

private:
    enum class TWay { Up, Down };
    enum class TMatch { Link, Node };
    using TLinks = std::vector<TMemberRef<IHierarchyLink>>;

    // An index below zero or past the end gives nil, which is why the indexed getters above need
    // no range check of their own.
    static IHierarchyLink* At(const TLinks& Links, int Index) {
        return Index >= 0 && size_t(Index) < Links.size() ? Links[size_t(Index)].Get() : nullptr;
    }
    static bool Remove(TLinks& Links, IHierarchyLink* Link) {
        auto it = std::find_if(Links.begin(), Links.end(), [&](const auto& ref) { return ref.Get() == Link; });
        if (it == Links.end()) return false;
        Links.erase(it);
        return true;
    }
    // One step along a link: down to its child, which is nil until SetChild has run, or up to the
    // node that owns it.
    static ComPtr<IHierarchyNode> Across(IHierarchyLink* Link, TWay Way) {
        ComPtr<IHierarchyNode> node;
        if (Way == TWay::Down)
            Link->GetChild(node);
        else
            Link->GetOwner(node);
        return node;
    }
    static ComPtr<IHierarchyNode> NodeOfMatch(IHierarchyLink* Link, TWay Way) {
        return Link ? Across(Link, Way) : nullptr;
    }
    static WideString NodeGUID(IHierarchyNode* Node) {
        WideString guid;
        Node->GetGUID(guid);
        return guid;
    }
    static bool Matches(IHierarchyLink* Link, const WideString& GUID, TWay Way, TMatch Match) {
        if (Match == TMatch::Link) {
            WideString guid;
            Link->GetRecordGUID(guid);
            return guid == GUID;
        }
        ComPtr<IHierarchyNode> node = Across(Link, Way);
        return node && NodeGUID(node.Get()) == GUID;
    }
    static void LinksOf(IHierarchyNode* Node, TWay Way, std::vector<ComPtr<IHierarchyLink>>& Links) {
        const int count = Way == TWay::Down ? Node->GetChildLinkCount() : Node->GetParentLinkCount();
        for (int i = 0; i < count; ++i) {
            ComPtr<IHierarchyLink> link;
            if (Way == TWay::Down)
                Node->GetChildLink(i, link);
            else
                Node->GetParentLink(i, link);
            if (link) Links.push_back(link);
        }
    }

    // Depth first, each node once, so it ends on structures that still hold cycles; the link
    // that matched, or nil.
    IHierarchyLink* Search(const WideString& GUID, bool Recursive, TWay Way, TMatch Match) {
        struct TFrame {
            std::vector<ComPtr<IHierarchyLink>> Links;
            size_t Next = 0;
        };
        // The starting node counts as visited, so a cycle leading back to it does not expand it
        // again.
        std::unordered_set<IHierarchyNode*> visited{this};
        std::vector<TFrame> stack(1);
        LinksOf(this, Way, stack.back().Links);
        while (!stack.empty()) {
            TFrame& frame = stack.back();
            if (frame.Next == frame.Links.size()) {
                stack.pop_back();
                continue;
            }
            IHierarchyLink* link = frame.Links[frame.Next++].Get();
            // The match is tested before the visited check, so a second link to a node already
            // seen can still be found by its record. With links A to B, A to C and B to D, a
            // recursive search down from A tests B, then D, then C; without Recursive it tests
            // only B and C.
            if (Matches(link, GUID, Way, Match)) return link;
            if (!Recursive) continue;
            ComPtr<IHierarchyNode> next = Across(link, Way);
            if (!next || !visited.insert(next.Get()).second) continue;
            TFrame deeper;
            LinksOf(next.Get(), Way, deeper.Links);
            // Growing the stack may move its frames, so the reference frame must not be used after
            // this call; the loop fetches it anew.
            stack.push_back(std::move(deeper));
        }
        return nullptr;
    }

    // Adds to List without clearing it. Each node reached is offered to the list, which drops a
    // GUID it already has, while the visited set ensures a node is expanded once. The starting
    // node itself is added only when a cycle leads back to it.
    void Collect(THierarchyList& List, TWay Way) {
        std::unordered_set<IHierarchyNode*> visited{this};
        std::vector<IHierarchyNode*> pending{this};
        while (!pending.empty()) {
            IHierarchyNode* node = pending.back();
            pending.pop_back();
            std::vector<ComPtr<IHierarchyLink>> links;
            LinksOf(node, Way, links);
            for (const auto& link : links) {
                ComPtr<IHierarchyNode> next = Across(link.Get(), Way);
                if (!next) continue;
                List.Add(next.Get());
                if (visited.insert(next.Get()).second) pending.push_back(next.Get());
            }
        }
    }

    IHierarchyLink* AddLink(IPRT_Object* Record);

public:
    void AddChildLink(THierarchyLink* Link) {
        FChildLinks.emplace_back();
        FChildLinks.back().Set(Graph(), Link);
    }
    // The builder's marks: the node's place in the working list, and whether its parents and
    // its children are sought.
    size_t Serial = 0;
    bool SoughtUp = false;
    bool SoughtDown = false;

private:

    ComPtr<IPRT_Object> FRecord;
    // Has to stay declared before FGUIDView: members are initialised in the order of their
    // declaration, and the constructor takes the view from this text.
    WideString FGUID;
    std::u16string_view FGUIDView;  // FGUID's text, which never changes
    uint8_t FStatus = HierarchyStatusNone;
    TLinks FChildLinks;
    TLinks FParentLinks;
    TLinks FRemovedLinks;
    ::TPortalList FDocuments;
};

THierarchyLink::THierarchyLink(THierarchyGraph* Graph, THierarchyNode* Owner, IPRT_Object* Record)
    : TGraphMember(Graph), FRecord(Record), FOwner(Owner) {
    // The record's interface decides the kind of link. A record that is neither a source item nor
    // a BOM item leaves both GUIDs empty and FSource false.
    if (ComPtr<IULB_SourceItem> source = FRecord.As<IULB_SourceItem>()) {
        FSource = true;
        FParentGUID = FieldText(source.Get(), &IULB_SourceItem::GetParentItemGUID);
        FChildGUID = FieldText(source.Get(), &IULB_SourceItem::GetChildItemGUID);
    } else if (ComPtr<IULB_BomItem> bom = FRecord.As<IULB_BomItem>()) {
        FParentGUID = FieldText(bom.Get(), &IULB_BomItem::GetParentItemGUID);
        FChildGUID = FieldText(bom.Get(), &IULB_BomItem::GetChildItemGUID);
    }
}

void THierarchyLink::GetOwner(ComPtr<IHierarchyNode>& Node) { Node = FOwner; }

// Only the owner's side is made here: the new link has no child node, and no node lists it as a
// parent link until the caller sets both.
IHierarchyLink* THierarchyNode::AddLink(IPRT_Object* Record) {
    THierarchyLink* link = Graph()->NewLink(this, Record);
    AddChildLink(link);
    return link;
}

THierarchyNode* THierarchyGraph::NewNode(IPRT_Object* Record, WideString GUID) {
    return &FNodes.emplace_back(this, Record, std::move(GUID));
}

THierarchyLink* THierarchyGraph::NewLink(THierarchyNode* Owner, IPRT_Object* Record) {
    return &FLinks.emplace_back(this, Owner, Record);
}

THierarchyLink* THierarchyGraph::NewLink(THierarchyNode* Owner, IPRT_Object* Record, bool Source,
                                         WideString ParentGUID, WideString ChildGUID) {
    return &FLinks.emplace_back(this, Owner, Record, Source, std::move(ParentGUID), std::move(ChildGUID));
}

THierarchyGraph* GraphOf(IUnknown* Member) {
    if (auto* node = dynamic_cast<THierarchyNode*>(Member)) return node->Graph();
    if (auto* link = dynamic_cast<THierarchyLink*>(Member)) return link->Graph();
    return nullptr;
}

// The working state of one build: the nodes by GUID and the search sets of the collection.
class THierarchyBuilder {
public:
    THierarchyBuilder(const TLifeCycleIndex* Index, THierarchyKind Kind, THierarchyDirection Direction)
        : FIndex(Index), FKind(Kind), FDirection(Direction), FGraph(new THierarchyGraph) {
        // The builder's own reference keeps the count above zero while it works. Without it, the
        // first temporary ComPtr to a node, such as the one in RemoveChildLink, would bring the
        // count back to zero on release and delete the graph in the middle of the build.
        FGraph->AddRef();
    }
    ~THierarchyBuilder() { FGraph->Release(); }

    // The steps depend on each other: linking looks up child nodes in the finished map, and the
    // cycle search follows the child pointers and uses the serials that the first two steps have
    // set.
    void BuildHierarchy(IULB_DItemRevision* Revision) {
        CollectHierarchyNodes(Revision);
        LinkHierarchyNodes();
        BreakHierarchyCycles();
    }
    void AttachDocumentRevisions();
    void CopyRootNodes(THierarchyList& List) const {
        for (THierarchyNode* node : FOrder)
            if (!node->HasParents()) List.Add(node);
    }

private:
    // A link record in the order a pass meets it: source items before BOM items, each kind in
    // snapshot order.
    using TPosition = int64_t;
    // Record indexes are 32-bit, so each source item position is below this base and sorts before
    // the BOM items. BOM item 5 gets position 4294967301.
    static constexpr TPosition BomBase = TPosition(1) << 32;

    THierarchyNode* NodeOf(std::u16string_view GUID) const {
        auto it = FNodes.find(GUID);
        return it == FNodes.end() ? nullptr : it->second;
    }
    bool Searches(THierarchyDirection Way) const {
        return FDirection == Way || FDirection == THierarchyDirection::Both;
    }
    bool Takes(THierarchyKind Kind) const { return FKind == Kind || FKind == THierarchyKind::Both; }

    // A GUID joins Up or Down: the link records whose child (for Up) or parent (for Down) it is
    // become due, in this pass when the pass has not reached them yet, else in the next.
    void Due(std::u16string_view GUID, bool Up) {
        if (!FIndex) return;
        const TULBFieldKeys& keys = ULBFieldKeys();
        if (Takes(THierarchyKind::SourceItems))
            for (int32_t i : FIndex->Referencing(Up ? keys.SourceChild : keys.SourceParent, GUID)) Queue(i);
        if (Takes(THierarchyKind::BomItems))
            for (int32_t i : FIndex->Referencing(Up ? keys.BomChild : keys.BomParent, GUID)) Queue(BomBase + i);
    }
    // Only a position beyond the cursor can still be met in the running pass. With the cursor at
    // 10, a record at 12 joins this pass, while one at 4, or 10 itself, waits for the next.
    void Queue(TPosition Position) {
        if (Done(Position)) return;
        (Position > FCursor ? FThisPass : FNextPass).push(Position);
    }
    // Maps a position to its place in FDone: with 100 source items, source item 7 is at 7 and BOM
    // item 5 at 105. FDone must have been sized before the first call.
    char& Done(TPosition Position) {
        return FDone[size_t(Position >= BomBase ? FSourceCount + (Position - BomBase) : Position)];
    }

    // The sets and the node map key on views of the nodes' own GUIDs, which live as long as
    // the structure.
    THierarchyNode* AddNode(IULB_DItemRevision* Record, const WideString& GUID, bool AsParent) {
        // A GUID without a revision record gets no node; callers take the nil result as a sign to
        // leave the link record alone.
        if (!Record) return nullptr;
        THierarchyNode* node = NodeOf(GUID.View());
        if (!node) {
            node = FGraph->NewNode(Record, GUID);
            FOrder.push_back(node);
            FNodes.emplace(node->GUIDView(), node);
        }
        const std::u16string_view guid = node->GUIDView();
        // A node first met as a child has its parents sought only once a link record makes it a
        // parent too. Take R to S, S to T and Q to S, built both ways from R: S arrives as a
        // child, the record S to T then adds it as a parent, and only that makes Q to S due. The
        // other parents of T, which has no children, are not sought. The mark ensures the records
        // are queued once.
        if (AsParent && Searches(THierarchyDirection::Parents) && !node->SoughtUp) {
            node->SoughtUp = true;
            Due(guid, true);
        }
        // Applies to parents as well as children, so a build in both directions also brings in the
        // other children of each parent it finds.
        if (Searches(THierarchyDirection::Children) && !node->SoughtDown) {
            node->SoughtDown = true;
            Due(guid, false);
        }
        return node;
    }
    THierarchyNode* AddNodeByGUID(const WideString& GUID, bool AsParent) {
        return FIndex ? AddNode(FIndex->Find<IULB_DItemRevision>(GUID), GUID, AsParent) : nullptr;
    }
    static bool ByGUID(const THierarchyNode* A, const THierarchyNode* B) { return A->GUIDView() < B->GUIDView(); }

    // Tries the record from both ends. If the child is a node whose parents are sought, the parent
    // is added; otherwise, if the parent is a node whose children are sought, the child is added.
    // Either way the link goes to the parent node and the record is marked done, so it yields one
    // link at most. A record that fits neither end stays open and can become due again.
    template <class I>
    void TakeLinkRecord(TPosition Position, I* Item) {
        const WideString parentGUID = FieldText(Item, &I::GetParentItemGUID);
        const WideString childGUID = FieldText(Item, &I::GetChildItemGUID);
        const THierarchyNode* child = NodeOf(childGUID.View());
        if (child && child->SoughtUp) {
            if (THierarchyNode* parent = AddNodeByGUID(parentGUID, true)) {
                AddItemLink(parent, Item, parentGUID, childGUID);
                Done(Position) = 1;
            }
        }
        // Skipped when the first branch has taken the record, since it would otherwise get a
        // second link.
        const THierarchyNode* sought = Done(Position) ? nullptr : NodeOf(parentGUID.View());
        if (sought && sought->SoughtDown) {
            // The parent already has a node here; adding it again with AsParent set is what makes
            // its own parents sought in a build that looks both ways.
            if (THierarchyNode* parent = AddNodeByGUID(parentGUID, true)) {
                AddItemLink(parent, Item, parentGUID, childGUID);
                Done(Position) = 1;
                // The result is not checked: when the index lacks the child, the link is kept all
                // the same and LinkHierarchyNodes later turns it into a removed link.
                AddNodeByGUID(childGUID, false);
            }
        }
    }
    template <class I>
    void AddItemLink(THierarchyNode* Parent, I* Item, const WideString& ParentGUID, const WideString& ChildGUID) {
        Parent->AddChildLink(FGraph->NewLink(Parent, Item, std::is_same_v<I, IULB_SourceItem>, ParentGUID, ChildGUID));
    }

    // Pass after pass over the link records until one adds nothing; only the records a new
    // GUID made due are looked at, in the order a full pass would meet them.
    void CollectHierarchyNodes(IULB_DItemRevision* Revision) {
        // The done marks must be sized before AddNode, which already queues records through Due.
        // Without an index nothing is queued and the structure is the starting node alone.
        if (FIndex) {
            FSourceCount = size_t(FIndex->Count<IULB_SourceItem>());
            FDone.assign(FSourceCount + size_t(FIndex->Count<IULB_BomItem>()), 0);
        }
        AddNode(Revision, FieldText(Revision, &IULB_DItemRevision::GetGUID), true);
        ProcessDueLinkRecords();
        // The GUID order decides which link of a cycle is cut, so it does not depend on the order
        // of discovery. Serials are given after the sort because the group arrays are indexed by
        // them.
        std::sort(FOrder.begin(), FOrder.end(), ByGUID);
        for (size_t i = 0; i < FOrder.size(); ++i) FOrder[i]->Serial = i;
    }

    void ProcessDueLinkRecords() {
        while (!FThisPass.empty() || !FNextPass.empty()) {
            if (FThisPass.empty()) {
                // A new pass starts before the first record. With the cursor left at its old
                // place, lower positions would be put off to yet another pass, and a first record
                // equal to the cursor would be skipped as queued twice.
                FThisPass.swap(FNextPass);
                FCursor = -1;
            }
            const TPosition position = FThisPass.top();
            FThisPass.pop();
            // The queue hands out equal positions one after another, so comparing with the cursor
            // is enough to find repeats.
            if (position == FCursor) continue;  // queued twice
            FCursor = position;
            if (Done(position)) continue;
            if (position >= BomBase)
                TakeLinkRecord(position, FIndex->Item<IULB_BomItem>(int32_t(position - BomBase)));
            else
                TakeLinkRecord(position, FIndex->Item<IULB_SourceItem>(int32_t(position)));
        }
    }

    void LinkHierarchyNodes() {
        for (THierarchyNode* node : FOrder) {
            // A copy, because RemoveChildLink erases from the node's own vector while this loop
            // runs; BreakHierarchyCycles copies the links for the same reason.
            const auto links = node->ChildLinks();
            for (auto it = links.rbegin(); it != links.rend(); ++it) {
                auto* link = static_cast<THierarchyLink*>(it->Get());
                if (THierarchyNode* child = NodeOf(link->ChildGUID().View())) {
                    link->SetChild(child);
                    child->AddParentLink(link);
                } else {
                    node->RemoveChildLink(link, HierarchyStatusInvalidChild);
                }
            }
        }
    }

    // A link can close a cycle only inside a strongly connected group of nodes, so the
    // descendant search runs only there, over the group's nodes; a removed link regroups its
    // group. The links are tested in the same order as a search over all nodes would, and the
    // same ones are removed.
    void BreakHierarchyCycles() {
        // Nodes are taken in GUID order, and the links of each from last to first. For A to B and
        // B to A, node A comes first: its link to B is cut, B gets the cycle status, and
        // regrouping puts the two in separate groups. The link from B to A then passes, which
        // leaves B as the root with A below it.
        const size_t count = FOrder.size();
        FGroup.assign(count, -1);
        FVisitOrder.assign(count, -1);
        FLow.assign(count, 0);
        FOnStack.assign(count, 0);
        // All nodes still share group -1 here, which meets Regroup's condition that its nodes form
        // one group.
        Regroup(FOrder);
        for (THierarchyNode* node : FOrder) {
            const auto links = node->ChildLinks();
            for (auto it = links.rbegin(); it != links.rend(); ++it) {
                auto* link = static_cast<THierarchyLink*>(it->Get());
                auto* child = static_cast<THierarchyNode*>(link->Child());
                if (!child) continue;
                // A node linked to itself is tested apart, as it closes a cycle without any second
                // node. Cutting such a link cannot split a group, so no regrouping follows it.
                const bool closes =
                    child == node || (FGroup[child->Serial] == FGroup[node->Serial] && Reaches(child, node));
                if (!closes) continue;
                child->SetStatus(HierarchyStatusCycle);
                node->RemoveChildLink(link, HierarchyStatusCycle);
                if (child != node) Regroup(Members(FGroup[node->Serial]));
            }
        }
    }

    static THierarchyNode* ChildOf(const TMemberRef<IHierarchyLink>& Link) {
        return static_cast<THierarchyNode*>(static_cast<THierarchyLink*>(Link.Get())->Child());
    }

    std::vector<THierarchyNode*> Members(int Group) const {
        std::vector<THierarchyNode*> members;
        for (THierarchyNode* node : FOrder)
            if (FGroup[node->Serial] == Group) members.push_back(node);
        return members;
    }

    // Leaving the group can be ruled out at once: when From and To lie on a common cycle, each
    // node on a path between them belongs to that same group.
    bool Reaches(THierarchyNode* From, THierarchyNode* To) {
        const int group = FGroup[To->Serial];
        std::unordered_set<THierarchyNode*> visited{From};
        std::vector<THierarchyNode*> pending{From};
        while (!pending.empty()) {
            THierarchyNode* node = pending.back();
            pending.pop_back();
            for (const auto& ref : node->ChildLinks()) {
                THierarchyNode* next = ChildOf(ref);
                if (!next || FGroup[next->Serial] != group) continue;
                if (next == To) return true;
                if (visited.insert(next).second) pending.push_back(next);
            }
        }
        return false;
    }

    // Tarjan's algorithm without recursion over Nodes, which share one group, following only
    // links inside it; each strongly connected part gets a new group number.
    void Regroup(const std::vector<THierarchyNode*>& Nodes) {
        if (Nodes.empty()) return;
        // Nodes has to be the whole group. As parts are finished they get new numbers, so
        // comparing with the old one also keeps the walk out of parts already closed.
        const int old = FGroup[Nodes.front()->Serial];
        for (THierarchyNode* node : Nodes) FVisitOrder[node->Serial] = -1;
        std::vector<THierarchyNode*> stack;
        int counter = 0;
        struct TFrame {
            THierarchyNode* Node;
            size_t Next;
        };
        // For A to B, B to C and C to B, the visit orders are 0, 1 and 2. C sees B on the stack
        // and lowers its low link to 1; B ends with low link 1, equal to its visit order, so C and
        // B form the first group, and A becomes a group of its own.
        auto visit = [&](THierarchyNode* node) {
            FVisitOrder[node->Serial] = FLow[node->Serial] = counter++;
            stack.push_back(node);
            FOnStack[node->Serial] = 1;
        };
        for (THierarchyNode* root : Nodes) {
            if (FVisitOrder[root->Serial] >= 0) continue;
            std::vector<TFrame> calls{{root, 0}};
            visit(root);
            while (!calls.empty()) {
                TFrame& frame = calls.back();
                const size_t at = frame.Node->Serial;
                const auto& links = frame.Node->ChildLinks();
                if (frame.Next < links.size()) {
                    THierarchyNode* next = ChildOf(links[frame.Next++]);
                    if (!next || FGroup[next->Serial] != old) continue;
                    if (FVisitOrder[next->Serial] < 0) {
                        visit(next);
                        // This may move the frames, so frame is dead afterwards and the loop
                        // continues with the new top. The reference links points into the node and
                        // is not affected.
                        calls.push_back({next, 0});
                    } else if (FOnStack[next->Serial]) {
                        FLow[at] = std::min(FLow[at], FVisitOrder[next->Serial]);
                    }
                    continue;
                }
                calls.pop_back();
                if (!calls.empty()) {
                    const size_t caller = calls.back().Node->Serial;
                    FLow[caller] = std::min(FLow[caller], FLow[at]);
                }
                // A low link below the visit order means the node can get back to an earlier one,
                // so its part is still open and its members stay on the stack.
                if (FLow[at] != FVisitOrder[at]) continue;
                // Group numbers are never used twice within a build, so a regrouped part cannot be
                // mistaken for a group left untouched.
                const int group = FNextGroup++;
                size_t member;
                do {
                    member = stack.back()->Serial;
                    stack.pop_back();
                    FOnStack[member] = 0;
                    FGroup[member] = group;
                } while (member != at);
            }
        }
    }

    const TLifeCycleIndex* FIndex;
    THierarchyKind FKind;
    THierarchyDirection FDirection;
    THierarchyGraph* FGraph;
    std::unordered_map<std::u16string_view, THierarchyNode*> FNodes;
    std::vector<THierarchyNode*> FOrder;  // the working list: sorted by GUID once collected
    // The link records due in this pass and in the next, each in the order a pass meets them.
    using TDue = std::priority_queue<TPosition, std::vector<TPosition>, std::greater<TPosition>>;
    TDue FThisPass, FNextPass;
    // Holds char because Done returns a reference to the element, which a vector of bool could not
    // give as char&.
    std::vector<char> FDone;  // source items, then BOM items
    size_t FSourceCount = 0;
    TPosition FCursor = -1;
    // By node serial: the strongly connected group, and Tarjan's visit order, low link and stack mark.
    std::vector<int> FGroup, FVisitOrder, FLow;
    std::vector<char> FOnStack;
    int FNextGroup = 0;
};

// Goes from each node through the item document records that refer to its GUID to the document
// revisions they name. A document revision that is not in the index is passed over.
void THierarchyBuilder::AttachDocumentRevisions() {
    if (!FIndex) return;
    const int key = ULBFieldKeys().DItemDocumentRevision;
    for (THierarchyNode* node : FOrder) {
        for (int32_t i : FIndex->Referencing(key, node->GUID().View())) {
            const WideString document =
                FieldText(FIndex->Item<IULB_DItemDocument>(i), &IULB_DItemDocument::GetDocumentRevisionGUID);
            if (IULB_DocumentRevision* revision = FIndex->Find<IULB_DocumentRevision>(document))
                node->GetDocuments()->AddItem(revision);
        }
    }
}

bool Build(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, THierarchyList* List, THierarchyKind Kind,
           THierarchyDirection Direction, bool WithDocuments) {
    // On failure the list keeps its old content. A missing index is no failure: the result is true
    // and the list holds the one node of Revision.
    if (!Revision || !List) return false;
    List->Clear();
    THierarchyBuilder builder(Index, Kind, Direction);
    builder.BuildHierarchy(Revision);
    if (WithDocuments) builder.AttachDocumentRevisions();
    // Has to happen while the builder lives, since its destructor gives up its reference and the
    // structure then lasts only as long as others hold a part of it.
    builder.CopyRootNodes(*List);
    return true;
}

}  // namespace

std::string_view HierarchyStatusText(uint8_t Status) {
    switch (Status) {
        case HierarchyStatusInvalidChild:
            return "Invalid child item";
        case HierarchyStatusCycle:
            return "Cycle detected";
        default:
            return "";
    }
}

// The node gets a graph of its own, and the returned pointer holds the first reference to it.
// Links later added through the node are stored in the same graph. A nil record gives a node with
// an empty GUID.
ComPtr<IHierarchyNode> NewHierarchyNode(IPRT_Object* Record) {
    auto* graph = new THierarchyGraph;
    return ComPtr<IHierarchyNode>(graph->NewNode(Record, GUIDOfRecord(Record)));
}

// The entries stay sorted by GUID text, compared by code unit, which the binary searches here and
// in FindNode rely on. A nil node is ignored, and for a GUID already present the first node stays,
// even if the new one is a different object.
void THierarchyList::Add(IHierarchyNode* Node) {
    if (!Node) return;
    WideString guid;
    Node->GetGUID(guid);
    std::u16string key(guid.View());
    auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                               [](const TEntry& entry, const std::u16string& k) { return entry.Key < k; });
    if (it != FItems.end() && it->Key == key) return;
    FItems.insert(it, TEntry{std::move(key), std::make_unique<TNodeWrapper>(Node)});
}

void THierarchyList::Clear() {
    while (!FItems.empty()) FItems.pop_back();
}

void THierarchyList::GetNode(int Index, ComPtr<IHierarchyNode>& Node) const {
    Node = Index >= 0 && size_t(Index) < FItems.size() ? FItems[size_t(Index)].Wrapper->Node : nullptr;
}

// Looks among the list's own entries first. Only a recursive search goes on below them, entry by
// entry in GUID order, and ends at the first hit. An empty GUID finds nothing.
void THierarchyList::FindNode(const WideString& GUID, bool Recursive, ComPtr<IHierarchyNode>& Node) const {
    Node = nullptr;
    if (GUID.IsEmpty()) return;
    std::u16string key(GUID.View());
    auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                               [](const TEntry& entry, const std::u16string& k) { return entry.Key < k; });
    if (it != FItems.end() && it->Key == key) {
        Node = it->Wrapper->Node;
        return;
    }
    if (!Recursive) return;
    for (const TEntry& entry : FItems) {
        entry.Wrapper->Node->FindChildNode(GUID, true, Node);
        if (Node) return;
    }
}

bool BuildRevisionHierarchy(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, THierarchyList* List,
                            THierarchyKind Kind, THierarchyDirection Direction) {
    return Build(Index, Revision, List, Kind, Direction, false);
}

// Only source items are taken, so BOM item records are never queued, and both directions are
// searched.
bool BuildSourceTree(const TLifeCycleIndex* Index, IULB_DItemRevision* Revision, THierarchyList* List) {
    return Build(Index, Revision, List, THierarchyKind::SourceItems, THierarchyDirection::Both, true);
}

}  // namespace velmora
