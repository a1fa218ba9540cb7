/*
 * Checks how BuildRevisionHierarchy turns link records into a parent/child forest, how
 * BuildSourceTree adds documents to it, and how nodes and links behave when wired by hand. The
 * forest tests fill a TUlbSnapshotBuilder, index its snapshot, build into a THierarchyList and
 * flatten the result with DescribeHierarchy, so one string comparison covers roots, links,
 * removals and marks. Expected strings are written out for the small cases; for random link data
 * they come from TReferenceHierarchy, a slower second implementation. Both describers must print
 * the same format, so a change to one has to be made in the other and in the expected strings.
 */
#include "src/model/LifeCycleManager_Hierarchy.h"

#include "tests/support/UlbSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TUlbSnapshotBuilder;

std::string GUIDOf(IHierarchyNode* Node) {
    WideString guid;
    Node->GetGUID(guid);
    return guid.ToUtf8();
}

// Returns the GUID of the link record, not of the child it leads to. That keeps parallel links
// apart: AB1 and AB2 both join A to B but print as two entries.
std::string RecordOf(IHierarchyLink* Link) {
    WideString guid;
    Link->GetRecordGUID(guid);
    return guid.ToUtf8();
}

// The whole structure as one line: the roots, every node's child links (parent>child:record),
// the removed links (parent-record=status) and the nodes marked as closing a cycle.
std::string DescribeHierarchy(const THierarchyList& Roots) {
    // Gathers the roots and their descendants into one list before printing. The expected strings
    // rely on that list coming out in GUID order: in the BothWays case D is the root and is added
    // first, yet A's links are printed before D's.
    THierarchyList all;
    for (int i = 0; i < Roots.Count(); ++i) {
        ComPtr<IHierarchyNode> root;
        Roots.GetNode(i, root);
        all.Add(root.Get());
        root->CollectDescendants(all);
    }
    std::ostringstream roots, links, removed, marked;
    for (int i = 0; i < Roots.Count(); ++i) {
        ComPtr<IHierarchyNode> root;
        Roots.GetNode(i, root);
        roots << (i ? " " : "") << GUIDOf(root.Get());
    }
    for (int i = 0; i < all.Count(); ++i) {
        ComPtr<IHierarchyNode> node;
        all.GetNode(i, node);
        for (int l = 0; l < node->GetChildLinkCount(); ++l) {
            ComPtr<IHierarchyLink> link;
            ComPtr<IHierarchyNode> child;
            node->GetChildLink(l, link);
            node->GetChildNode(l, child);
            links << " " << GUIDOf(node.Get()) << ">" << GUIDOf(child.Get()) << ":" << RecordOf(link.Get());
        }
        // Removed links print the record GUID and not the child, because a removed link may have
        // no child node at all, as with AX whose child X is not in the snapshot.
        for (int l = 0; l < node->GetRemovedLinkCount(); ++l) {
            ComPtr<IHierarchyLink> link;
            node->GetRemovedLink(l, link);
            // The status is printed as a number: 1 for a child missing from the snapshot, 2 for a
            // link that closed a cycle.
            removed << " " << GUIDOf(node.Get()) << "-" << RecordOf(link.Get()) << "=" << int(link->GetStatus());
        }
        if (node->GetStatus()) marked << " " << GUIDOf(node.Get());
    }
    return "roots " + roots.str() + " |" + links.str() + " | removed" + removed.str() + " | marked" + marked.str();
}

// One link record in plain form, fed both to the snapshot builder and to the reference. The
// pointers are not owned, so the strings behind them must outlive the row.
struct TLinkRow {
    char Kind;  // 'B' BOM item, 'S' source item
    const char* GUID;
    const char* Parent;
    const char* Child;
};

struct THierarchyCase {
    const char* Name;
    std::vector<TLinkRow> Links;
    const char* Start;
    THierarchyKind Kind;
    THierarchyDirection Direction;
    // The text DescribeHierarchy must return, compared character by character, so spaces around
    // the bars count even where a section is empty.
    const char* Expected;
};

class LifeCycleHierarchy : public ::testing::TestWithParam<THierarchyCase> {};

TEST_P(LifeCycleHierarchy, BuildsTheExpectedForest) {
    TUlbSnapshotBuilder b;
    // Only A to E exist as revisions. A case that names another GUID, such as X, therefore tests a
    // link whose end is missing.
    for (const char* revision : {"A", "B", "C", "D", "E"}) b.Revision(revision, "I", revision, "Working", "C1", "W1");
    for (const TLinkRow& row : GetParam().Links) {
        if (row.Kind == 'B')
            b.BomItem(row.GUID, row.Parent, row.Child);
        else
            b.SourceItem(row.GUID, row.Parent, row.Child);
    }
    TLifeCycleIndex index(b.Snapshot());
    THierarchyList roots;
    ASSERT_TRUE(BuildRevisionHierarchy(&index, index.Find<IULB_DItemRevision>(WideString(GetParam().Start)), &roots,
                                       GetParam().Kind, GetParam().Direction));
    EXPECT_EQ(GetParam().Expected, DescribeHierarchy(roots));
}

using K = THierarchyKind;
using D = THierarchyDirection;
// A small tree seen from its middle: A has the children B and C and the parent D, so a start at A
// tells the directions apart.
const std::vector<TLinkRow> Assembly = {{'B', "AB", "A", "B"}, {'B', "AC", "A", "C"}, {'B', "DA", "D", "A"}};

// TwoWayCycle shows the cycle rule: A comes first in GUID order and its child B leads back to A,
// so AB is removed with status 2 and B is marked. When B's turn comes, A has no child links left,
// so BA stays and B is the root. BothKinds shows that source items come before BOM items among a
// node's links. The last argument turns each case name into a test name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LifeCycleHierarchy,
    ::testing::Values(
        THierarchyCase{"NoLinks", {}, "A", K::BomItems, D::Both, "roots A | | removed | marked"},
        THierarchyCase{"BothWays", Assembly, "A", K::BomItems, D::Both,
                       "roots D | A>B:AB A>C:AC D>A:DA | removed | marked"},
        THierarchyCase{"ChildrenOnly", Assembly, "A", K::BomItems, D::Children,
                       "roots A | A>B:AB A>C:AC | removed | marked"},
        // A is reached as B's parent and searched upward only, so C is not collected.
        THierarchyCase{"ParentsOnly", Assembly, "B", K::BomItems, D::Parents, "roots D | A>B:AB D>A:DA | removed | marked"},
        THierarchyCase{"KindFiltersLinks",
                       {{'B', "AB", "A", "B"}, {'S', "AC", "A", "C"}},
                       "A", K::SourceItems, D::Both, "roots A | A>C:AC | removed | marked"},
        THierarchyCase{"BothKinds",
                       {{'B', "AB", "A", "B"}, {'S', "AC", "A", "C"}},
                       "A", K::Both, D::Both, "roots A | A>C:AC A>B:AB | removed | marked"},
        THierarchyCase{"ChildMissingFromTheSnapshot",
                       {{'B', "AB", "A", "B"}, {'B', "AX", "A", "X"}},
                       "A", K::BomItems, D::Both, "roots A | A>B:AB | removed A-AX=1 | marked"},
        THierarchyCase{"ParentMissingIsNotTaken", {{'B', "XA", "X", "A"}}, "A", K::BomItems, D::Both,
                       "roots A | | removed | marked"},
        THierarchyCase{"OwnChild", {{'B', "AA", "A", "A"}}, "A", K::BomItems, D::Both,
                       "roots A | | removed A-AA=2 | marked A"},
        // The first node in GUID order whose child reaches back loses its link.
        THierarchyCase{"TwoWayCycle",
                       {{'B', "AB", "A", "B"}, {'B', "BA", "B", "A"}},
                       "A", K::BomItems, D::Both, "roots B | B>A:BA | removed A-AB=2 | marked B"},
        THierarchyCase{"CycleThroughThree",
                       {{'B', "AB", "A", "B"}, {'B', "BC", "B", "C"}, {'B', "CA", "C", "A"}, {'B', "CD", "C", "D"}},
                       "C", K::BomItems, D::Both, "roots B | B>C:BC C>A:CA C>D:CD | removed A-AB=2 | marked B"},
        THierarchyCase{"SharedChildIsNoCycle",
                       {{'B', "AB", "A", "B"}, {'B', "AC", "A", "C"}, {'B', "BD", "B", "D"}, {'B', "CD", "C", "D"}},
                       "A", K::BomItems, D::Children, "roots A | A>B:AB A>C:AC B>D:BD C>D:CD | removed | marked"},
        THierarchyCase{"TwoLinksBetweenTheSameRevisions",
                       {{'B', "AB1", "A", "B"}, {'B', "AB2", "A", "B"}},
                       "A", K::BomItems, D::Both, "roots A | A>B:AB1 A>B:AB2 | removed | marked"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The builder step by step as its rules read: full passes over the link records until one adds
// nothing, every link checked from the last to the first, the descendant search over the whole
// structure. The builder must come to the same forest.
class TReferenceHierarchy {
public:
    TReferenceHierarchy(std::set<std::string> Revisions, std::vector<TLinkRow> Links, THierarchyKind Kind,
                        THierarchyDirection Direction)
        : FRevisions(std::move(Revisions)), FLinks(std::move(Links)), FKind(Kind), FDirection(Direction) {}

    // Works in a fixed order: collect nodes and links, connect parents while dropping links to
    // missing children, then break cycles. The cycle step relies on the remaining links all having
    // a known child. Nodes and finished links pile up in the fields, so an instance serves one
    // Build.
    std::string Build(const std::string& Start) {
        Collect(Start);
        for (auto& [guid, node] : FNodes) {
            // Counts down because Remove erases entry i from this same vector; the lower positions
            // still to be visited do not shift. It also fixes the order of the removed links, last
            // one first.
            for (size_t i = node.Children.size(); i-- > 0;) {
                const int link = node.Children[i];
                if (FNodes.count(FLinks[size_t(link)].Child))
                    FNodes[FLinks[size_t(link)].Child].Parents.push_back(link);
                else
                    Remove(guid, link, 1);
            }
        }
        for (auto& [guid, node] : FNodes) {
            // Iterates over a copy, since Remove shortens node.Children during the loop.
            const std::vector<int> links = node.Children;
            for (size_t i = links.size(); i-- > 0;) {
                const std::string child = FLinks[size_t(links[i])].Child;
                // Reaches sees the links as they are now, with earlier removals applied. Once a
                // cycle is cut at its first node in GUID order, the later nodes of that cycle no
                // longer find a way back and keep their links.
                if (child == guid || Reaches(child, guid)) {
                    // The mark goes on the child the link led to, while the removed link is kept
                    // by the parent: for A>B in a two-way cycle, B is marked and A lists AB.
                    FNodes[child].Status = 2;
                    Remove(guid, links[i], 2);
                }
            }
        }
        return DescribeHierarchy();
    }

private:
    struct TNode {
        // Indexes into FLinks, not GUIDs, so two links between the same revisions stay distinct.
        std::vector<int> Children, Parents;
        // Pairs of link index and status, in order of removal.
        std::vector<std::pair<int, int>> Removed;
        int Status = 0;
    };

    bool Takes(char Kind) const {
        // With BomItems both comparisons are false for 'B' and so equal, which takes it; for 'S'
        // they differ, which leaves it out.
        return FKind == THierarchyKind::Both || (Kind == 'S') == (FKind == THierarchyKind::SourceItems);
    }
    bool Up() const { return FDirection != THierarchyDirection::Children; }
    bool Down() const { return FDirection != THierarchyDirection::Parents; }
    // Returns whether the revision exists, not whether it was new. Anything that grows a set
    // raises FChanged, even for a known node, because a node first reached as a child may later
    // qualify for the upward search and open up more links.
    bool AddNode(const std::string& GUID, bool AsParent) {
        if (!FRevisions.count(GUID)) return false;
        if (AsParent && Up() && FUp.insert(GUID).second) FChanged = true;
        if (Down() && FDown.insert(GUID).second) FChanged = true;
        if (!FNodes.count(GUID)) {
            // The bare index expression creates the empty node; its value is not needed.
            FNodes[GUID];
            FChanged = true;
        }
        return true;
    }
    void Collect(const std::string& Start) {
        AddNode(Start, true);
        // Repeats full passes until one adds nothing. The sets can only grow and are bounded by
        // the known revisions, so the loop ends, also on cyclic links.
        while (FChanged) {
            FChanged = false;
            // Source items go first in each pass, which decides the order of a node's child links
            // and so the printed order.
            for (char kind : {'S', 'B'}) {
                if (!Takes(kind)) continue;
                for (size_t i = 0; i < FLinks.size(); ++i) {
                    const TLinkRow& link = FLinks[i];
                    if (link.Kind != kind || FDone.count(i)) continue;
                    // Upward step: the child is already searched for parents, so its parent joins.
                    // If the parent is not in the snapshot, AddNode returns false and the link is
                    // not taken.
                    if (FUp.count(link.Child) && AddNode(link.Parent, true)) {
                        FNodes[link.Parent].Children.push_back(int(i));
                        FDone.insert(i);
                    }
                    // Downward step, skipped if the upward step has just taken the link, so a link
                    // enters Children once. Passing true also puts the parent into the upward
                    // search: with both directions, start A and links A>B, B>D and E>B, taking B>D
                    // puts B into FUp, and E is then collected as well. Without B>D, E would stay
                    // out.
                    if (!FDone.count(i) && FDown.count(link.Parent) && AddNode(link.Parent, true)) {
                        FNodes[link.Parent].Children.push_back(int(i));
                        FDone.insert(i);
                        // The result is ignored on purpose of the rules: a link to a missing child
                        // stays with its parent here, and Build later moves it to Removed with
                        // status 1.
                        AddNode(link.Child, false);
                    }
                }
            }
        }
    }
    void Remove(const std::string& Owner, int Link, int Status) {
        auto& children = FNodes[Owner].Children;
        // Link must still be among the owner's children; erasing at the end iterator would be
        // undefined behaviour.
        children.erase(std::find(children.begin(), children.end(), Link));
        const std::string child = FLinks[size_t(Link)].Child;
        // Checks with count first, since indexing the map with a missing child would create a node
        // for it.
        if (FNodes.count(child)) {
            auto& parents = FNodes[child].Parents;
            auto it = std::find(parents.begin(), parents.end(), Link);
            if (it != parents.end()) parents.erase(it);
        }
        FNodes[Owner].Removed.push_back({Link, Status});
    }
    // Follows child links with an explicit stack. The seen set makes the search end on cycles, and
    // comparing with To before consulting that set lets a node be found from itself.
    bool Reaches(const std::string& From, const std::string& To) {
        std::set<std::string> seen{From};
        std::vector<std::string> pending{From};
        while (!pending.empty()) {
            const std::string node = pending.back();
            pending.pop_back();
            for (int link : FNodes[node].Children) {
                const std::string& next = FLinks[size_t(link)].Child;
                if (next == To) return true;
                if (seen.insert(next).second) pending.push_back(next);
            }
        }
        return false;
    }
    std::string DescribeHierarchy() {
        std::ostringstream roots, links, removed, marked;
        bool first = true;
        for (auto& [guid, node] : FNodes) {
            // A root is a node without parent links, which is why parents had to be updated along
            // with each removal.
            if (!node.Parents.empty()) continue;
            roots << (first ? "" : " ") << guid;
            first = false;
        }
        for (auto& [guid, node] : FNodes) {
            for (int link : node.Children)
                links << " " << guid << ">" << FLinks[size_t(link)].Child << ":" << FLinks[size_t(link)].GUID;
            for (auto [link, status] : node.Removed) removed << " " << guid << "-" << FLinks[size_t(link)].GUID << "=" << status;
            if (node.Status) marked << " " << guid;
        }
        return "roots " + roots.str() + " |" + links.str() + " | removed" + removed.str() + " | marked" + marked.str();
    }

    std::set<std::string> FRevisions;
    std::vector<TLinkRow> FLinks;
    THierarchyKind FKind;
    THierarchyDirection FDirection;
    std::map<std::string, TNode> FNodes;
    // GUIDs whose parents are to be searched and GUIDs whose children are to be searched. FUp
    // stays empty for Children, FDown for Parents.
    std::set<std::string> FUp, FDown;
    std::set<size_t> FDone;
    bool FChanged = false;
};

TEST(LifeCycleHierarchyBuild, MatchesTheStepByStepRulesOnRandomLinkData) {
    // The fixed seed gives the same 400 runs each time, so the run number in a failure message is
    // enough to find the case again.
    std::mt19937 random(12345);
    const std::vector<std::string> names = {"A", "B", "C", "D", "E", "F", "X"};  // X is not in the snapshot
    std::vector<std::string> guids;
    for (int run = 0; run < 400; ++run) {
        TUlbSnapshotBuilder b;
        for (size_t i = 0; i + 1 < names.size(); ++i) b.Revision(names[i], "I", names[i], "Working", "C1", "W1");
        std::vector<TLinkRow> rows;
        guids.clear();
        const int count = int(random() % 11);
        // The names are completed before a row takes a c_str() pointer, because growing the vector
        // later could move the strings and leave the rows dangling.
        for (int l = 0; l < count; ++l) guids.push_back("L" + std::to_string(l));
        for (int l = 0; l < count; ++l) {
            const char kind = random() % 2 ? 'B' : 'S';
            const char* parent = names[random() % names.size()].c_str();
            const char* child = names[random() % names.size()].c_str();
            rows.push_back({kind, guids[size_t(l)].c_str(), parent, child});
            if (kind == 'B')
                b.BomItem(guids[size_t(l)], parent, child);
            else
                b.SourceItem(guids[size_t(l)], parent, child);
        }
        const auto kind = THierarchyKind(random() % 3);
        const auto direction = THierarchyDirection(random() % 3);
        // Leaves out the last name, X, so the start is a revision that exists.
        const std::string start = names[random() % (names.size() - 1)];
        TLifeCycleIndex index(b.Snapshot());
        THierarchyList roots;
        ASSERT_TRUE(BuildRevisionHierarchy(&index, index.Find<IULB_DItemRevision>(WideString(start)), &roots, kind,
                                           direction));
        TReferenceHierarchy reference({names.begin(), names.end() - 1}, rows, kind, direction);
        ASSERT_EQ(reference.Build(start), DescribeHierarchy(roots)) << "run " << run;
    }
}

TEST(LifeCycleHierarchyBuild, NilArgumentsLeaveTheListUntouched) {
    TUlbSnapshotBuilder b;
    auto revision = b.Revision("A", "I", "A", "Working", "C1", "W1");
    TLifeCycleIndex index(b.Snapshot());
    THierarchyList roots;
    // A node already in the list makes it visible that the failing calls below neither clear nor
    // extend it.
    roots.Add(NewHierarchyNode(revision.Get()).Get());
    EXPECT_FALSE(BuildRevisionHierarchy(&index, nullptr, &roots, K::BomItems, D::Both));
    EXPECT_EQ(1, roots.Count());
    EXPECT_FALSE(BuildRevisionHierarchy(&index, revision.Get(), nullptr, K::BomItems, D::Both));
    // A missing index is no failure: without records to search, the forest is just the start
    // revision.
    EXPECT_TRUE(BuildRevisionHierarchy(nullptr, revision.Get(), &roots, K::BomItems, D::Both));
    EXPECT_EQ("roots A | | removed | marked", DescribeHierarchy(roots));
}

TEST(LifeCycleHierarchyBuild, SourceTreeAttachesEachNodesDocumentsInSnapshotOrder) {
    TUlbSnapshotBuilder b;
    auto a = b.Revision("A", "I", "A", "Working", "C1", "W1");
    b.Revision("B", "I", "B", "Working", "C1", "W1");
    b.SourceItem("S1", "A", "B");
    b.DocumentRevision("DR2", "D", "b.pdf", "Working", "F", "W1");
    b.DocumentRevision("DR1", "D", "a.pdf", "Working", "F", "W1");
    b.DItemDocument("L1", "A", "DR1");
    // Points to a document revision that does not exist; it must be skipped, which leaves two
    // documents for A.
    b.DItemDocument("L2", "A", "MISSING");
    b.DItemDocument("L3", "A", "DR2");
    TLifeCycleIndex index(b.Snapshot());
    THierarchyList roots;
    ASSERT_TRUE(BuildSourceTree(&index, a.Get(), &roots));
    ComPtr<IHierarchyNode> node;
    roots.FindNode(WideString("A"), false, node);
    ASSERT_TRUE(node);
    ::TPortalList* documents = node->GetDocuments();
    ASSERT_EQ(2, documents->Count());
    ComPtr<IPortalObject> first;
    documents->GetItem(0, first);
    // DR2 was added to the snapshot before DR1, but L1 comes before L3, so the order follows the
    // link records and not the documents.
    EXPECT_EQ("DR1", RecordGUID(first.Get()).ToUtf8());
    ComPtr<IHierarchyNode> child;
    roots.FindNode(WideString("B"), true, child);
    ASSERT_TRUE(child);
    // A node without documents still has a list, which is empty.
    EXPECT_EQ(0, child->GetDocuments()->Count());
}

TEST(LifeCycleHierarchyBuild, ANodeHeldAloneKeepsTheWholeStructureAlive) {
    TUlbSnapshotBuilder b;
    auto a = b.Revision("A", "I", "A", "Working", "C1", "W1");
    b.Revision("B", "I", "B", "Working", "C1", "W1");
    b.BomItem("AB", "A", "B");
    TLifeCycleIndex index(b.Snapshot());
    // Declared outside the inner block so that it outlives the list. Afterwards this child is the
    // one handle the test holds on the structure.
    ComPtr<IHierarchyNode> child;
    {
        THierarchyList roots;
        ASSERT_TRUE(BuildRevisionHierarchy(&index, a.Get(), &roots, K::BomItems, D::Both));
        roots.FindNode(WideString("B"), true, child);
    }
    ASSERT_TRUE(child);
    ComPtr<IHierarchyNode> parent;
    child->GetParentNode(0, parent);
    ASSERT_TRUE(parent);
    EXPECT_EQ("A", GUIDOf(parent.Get()));
    ComPtr<IHierarchyLink> link;
    parent->FindChildLink(WideString("AB"), false, link);
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->IsSourceItemLink());
    ComPtr<IHierarchyNode> none;
    // An index past the end leaves the result null.
    parent->GetChildNode(5, none);
    EXPECT_FALSE(none);
}

TEST(LifeCycleHierarchyNodes, SearchesEndOnLinksMadeIntoACycleByHand) {
    TUlbSnapshotBuilder b;
    auto a = b.Revision("A", "I", "A", "Working", "C1", "W1");
    auto bRevision = b.Revision("B", "I", "B", "Working", "C1", "W1");
    auto ab = b.BomItem("AB", "A", "B");
    auto ba = b.BomItem("BA", "B", "A");
    ComPtr<IHierarchyNode> nodeA = NewHierarchyNode(a.Get());
    ComPtr<IHierarchyNode> nodeB = NewHierarchyNode(bRevision.Get());
    ComPtr<IHierarchyLink> toB, toA;
    // Connecting by hand takes three steps: the parent creates the link, the link gets its child,
    // and the child records the link as a parent link. Both directions are needed for the ancestor
    // and descendant searches.
    nodeA->AddBomItemLink(ab.Get(), toB);
    toB->SetChild(nodeB.Get());
    nodeB->AddParentLink(toB.Get());
    nodeB->AddBomItemLink(ba.Get(), toA);
    toA->SetChild(nodeA.Get());
    nodeA->AddParentLink(toA.Get());

    ComPtr<IHierarchyNode> found;
    nodeA->FindChildNode(WideString("Z"), true, found);
    EXPECT_FALSE(found);
    nodeA->FindChildNode(WideString("A"), true, found);
    EXPECT_EQ(nodeA.Get(), found.Get()) << "A is its own descendant through B";
    THierarchyList ancestors;
    nodeA->CollectAncestors(ancestors);
    // B and, by way of B, A itself, each counted once.
    EXPECT_EQ(2, ancestors.Count());

    // Removal works on both ends: the link leaves A's children and B's parents, loses its child,
    // and is kept in A's removed list with the given status.
    nodeA->RemoveChildLink(toB.Get(), HierarchyStatusCycle);
    EXPECT_EQ(0, nodeA->GetChildLinkCount());
    EXPECT_EQ(0, nodeB->GetParentLinkCount());
    EXPECT_EQ(1, nodeA->GetRemovedLinkCount());
    ComPtr<IHierarchyNode> gone;
    toB->GetChild(gone);
    EXPECT_FALSE(gone);
    EXPECT_EQ(HierarchyStatusCycle, toB->GetStatus());
    nodeA->RemoveChildLink(toB.Get(), HierarchyStatusInvalidChild);
    EXPECT_EQ(1, nodeA->GetRemovedLinkCount()) << "no longer a child link: nothing happens";
    // Break the cross-structure references so both structures can go.
    nodeB->RemoveChildLink(toA.Get(), HierarchyStatusCycle);
}

TEST(LifeCycleHierarchyNodes, StatusTexts) {
    EXPECT_EQ("", HierarchyStatusText(HierarchyStatusNone));
    EXPECT_EQ("Invalid child item", HierarchyStatusText(HierarchyStatusInvalidChild));
    EXPECT_EQ("Cycle detected", HierarchyStatusText(HierarchyStatusCycle));
    // An unknown status gives an empty text, the same as no status.
    EXPECT_EQ("", HierarchyStatusText(7));
}

TEST(LifeCycleHierarchyBuild, ALongChainClosedIntoACycleLosesOneLink) {
    TUlbSnapshotBuilder b;
    const int length = 10000;
    // Adding 100000 keeps the numbers equally long, so GUID text order matches numeric order;
    // otherwise N10 would sort before N2.
    auto name = [](int i) { return "N" + std::to_string(100000 + i); };
    for (int i = 0; i < length; ++i) b.Revision(name(i), "I", name(i), "Working", "C1", "W1");
    // The modulo lets the last link lead from node 9999 back to node 0 and closes the ring.
    for (int i = 0; i < length; ++i) b.BomItem("L" + std::to_string(i), name(i), name((i + 1) % length));
    TLifeCycleIndex index(b.Snapshot());
    THierarchyList roots;
    // Starting at node 500 shows that the cut depends on GUID order and not on the start: node 0
    // sorts first and loses L0, so node 1 becomes the root and carries the mark.
    ASSERT_TRUE(BuildRevisionHierarchy(&index, index.Find<IULB_DItemRevision>(WideString(name(500))), &roots,
                                       K::BomItems, D::Both));
    ASSERT_EQ(1, roots.Count());
    ComPtr<IHierarchyNode> root;
    roots.GetNode(0, root);
    EXPECT_EQ(name(1), GUIDOf(root.Get()));
    ComPtr<IHierarchyNode> first;
    // Node 0 is still in the tree, now at the far end of the chain below node 9999, so finding it
    // means searching the full depth.
    roots.FindNode(WideString(name(0)), true, first);
    ASSERT_TRUE(first);
    ASSERT_EQ(1, first->GetRemovedLinkCount());
    ComPtr<IHierarchyLink> removed;
    first->GetRemovedLink(0, removed);
    EXPECT_EQ("L0", RecordOf(removed.Get()));
    EXPECT_EQ(HierarchyStatusCycle, root->GetStatus());
}

}  // namespace
}  // namespace velmora
