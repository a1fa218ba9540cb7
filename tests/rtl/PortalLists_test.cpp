/*
 * Checks the containers that hold portal records: a list by index, a sorted list by key, and the
 * category and folder trees. A tree starts as a flat list sorted by GUID; BuildTree then hangs
 * each node under the parent it names, and KeepWorkspace or RemoveInactive prune the result, so
 * they come after it. Shape prints a tree as text, which lets one comparison cover order, nesting
 * and duplicates, and ParentsAgree checks the links back up.
 */
#include "rtl/PortalLists.h"

#include "rtl/KorvexPortalService_ULB.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using velmora::NewPortalObject;

ComPtr<IULB_Category> Category(const char* guid, const char* parent, const char* workspace = "{W1}") {
    ComPtr<IULB_Category> category = NewPortalObject<velmora::TULB_Category>();
    category->SetGUID(WideString(guid).c_bstr());
    category->SetParentCategoryGUID(WideString(parent).c_bstr());
    category->SetWorkspaceGUID(WideString(workspace).c_bstr());
    return category;
}

ComPtr<IULB_DocumentFolder> Folder(const char* guid, const char* parent, bool active = true,
                                   const char* workspace = "{W1}") {
    ComPtr<IULB_DocumentFolder> folder = NewPortalObject<velmora::TULB_DocumentFolder>();
    folder->SetGUID(WideString(guid).c_bstr());
    folder->SetParentDocumentFolderGUID(WideString(parent).c_bstr());
    folder->SetWorkspaceGUID(WideString(workspace).c_bstr());
    folder->SetActive(active ? 1 : 0);
    return folder;
}

std::string ListGuidOf(IPortalObject* object) {
    WideString guid;
    ComPtr<IPortalObject>(object).As<IULB_Category>()->GetGUID(guid.Put());
    return guid.ToUtf8();
}

// A tree as text: each node's GUID, its children in brackets ("A[B C[D]] E").
template <class TList>
std::string Shape(const TList& list) {
    // Goes depth first through the children, so it ends only on a finite tree; a ring left among
    // the nodes would recurse without end.
    std::string text;
    for (int i = 0; i < list.Count(); ++i) {
        auto* node = list.GetNode(i);
        if (!text.empty()) text += " ";
        text += node->NodeGUID();
        if (node->Children.Count() > 0) text += "[" + Shape(node->Children) + "]";
    }
    return text;
}

// Every node's Parent agrees with where it hangs.
template <class TList, class TNode>
bool ParentsAgree(const TList& list, const TNode* parent) {
    for (int i = 0; i < list.Count(); ++i) {
        auto* node = list.GetNode(i);
        // Compares addresses and stops at the first node that disagrees. At the top level the
        // expected parent is null.
        if (node->Parent != parent || !ParentsAgree(node->Children, node)) return false;
    }
    return true;
}

TEST(PortalList, IndexesObjectsAndSortsThem) {
    ::TPortalList list;
    for (const char* guid : {"{C}", "{A}", "{B}"}) list.AddItem(Category(guid, "").Get());
    ComPtr<IPortalObject> object = Category("{stale}", "");
    for (int index : {-1, 3}) {
        // Reading past either end clears the out pointer quietly, while SetItem past the end
        // throws EListError.
        list.GetItem(index, object);
        EXPECT_FALSE(object) << index;
    }
    EXPECT_THROW(list.SetItem(3, Category("{D}", "").Get()), EListError);
    // Replaces {A}, giving {C}, {Z}, {B}, which the comparison's negative, zero or positive answer
    // sorts into {B}, {C}, {Z}.
    list.SetItem(1, Category("{Z}", "").Get());

    list.SortItems([](IPortalObject* a, IPortalObject* b) { return ListGuidOf(a).compare(ListGuidOf(b)); });
    std::vector<std::string> order;
    for (int i = 0; i < list.Count(); ++i) {
        list.GetItem(i, object);
        order.push_back(ListGuidOf(object.Get()));
    }
    EXPECT_EQ((std::vector<std::string>{"{B}", "{C}", "{Z}"}), order);
    list.Clear();
    EXPECT_EQ(0, list.Count());
}

TEST(PortalStringList, KeysIgnoreLetterCaseAndKeepTheFirstObject) {
    TPortalStringList list;
    ComPtr<IULB_Category> first = Category("{1}", ""), second = Category("{2}", "");
    list.AddItem("Résistance", first.Get());
    // Folding goes beyond ASCII: é and É make the same key, so this add is dropped and the first
    // object stays. Capacitor sorts ahead of it and takes index 0.
    list.AddItem("RÉSISTANCE", second.Get());
    list.AddItem("Capacitor", second.Get());
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ("Capacitor", list.Key(0));

    ComPtr<IPortalObject> found;
    list.FindItem("résistance", found);
    EXPECT_EQ(static_cast<IPortalObject*>(first.Get()), found.Get());
    list.FindItem("Inductor", found);
    EXPECT_FALSE(found);
    list.GetItem(2, found);
    EXPECT_FALSE(found);

    // An index past the end is ignored, so only the second call removes something: Capacitor, and
    // with it the list's reference to second.
    list.Delete(5);
    list.Delete(0);
    EXPECT_EQ(1, list.Count());
    // The list held the only other reference to second.
    EXPECT_EQ(1, second->AddRef() - 1);
    // Undoes the AddRef made just above to read the count. It returned 2, so second alone was
    // holding the object.
    second->Release();
}

TEST(PortalStringList, ExactKeysKeepGUIDsThatDifferOnlyInCaseApart) {
    TPortalStringList list;
    ComPtr<IULB_Category> upper = Category("{1}", ""), lower = Category("{2}", "");
    list.AddItem("A1B2", upper.Get());
    list.AddItem("a1b2", lower.Get());
    ASSERT_EQ(1, list.Count()) << "keys ignore letter case by default";

    list.Clear();
    // The case rule decides both the sort order and which keys are duplicates, so it is changed
    // here while the list is empty.
    list.SetCaseSensitive(true);
    EXPECT_TRUE(list.CaseSensitive());
    list.AddItem("A1B2", upper.Get());
    list.AddItem("a1b2", lower.Get());
    // Equal to the letter, so it is still a duplicate: the list keeps two entries and upper stays
    // under its key.
    list.AddItem("A1B2", lower.Get());
    ASSERT_EQ(2, list.Count());
    EXPECT_EQ("a1b2", list.Key(0)) << "lower case first";
    ComPtr<IPortalObject> found;
    list.FindItem("A1B2", found);
    EXPECT_EQ(static_cast<IPortalObject*>(upper.Get()), found.Get());
    list.FindItem("a1b2", found);
    EXPECT_EQ(static_cast<IPortalObject*>(lower.Get()), found.Get());
    list.FindItem("A1b2", found);
    EXPECT_FALSE(found);
}

// Many items added at once end as the same items added one by one: same keys, same order, the
// first object of a key given twice, with keys the list held before and with either case rule.
TEST(PortalStringList, ManyItemsAtOnceEndAsOneByOne) {
    std::vector<ComPtr<IULB_Category>> objects;
    for (int i = 0; i < 12; ++i) objects.push_back(Category(("{" + std::to_string(i) + "}").c_str(), ""));
    const std::vector<std::string> held{"Mid", "zeta"};
    // Pairs differing only in case or accent, an exact repeat, keys the list already holds in
    // another case, and bytes that are not valid UTF-8. Each key gets an object from the array, so
    // the comparison below also shows which of two duplicates won.
    const std::vector<std::string> added{"b", "B", "Ärger", "arger", "Zeta", "a", "é", "É", "mid", "Aa", "b", "\xff\xfe"};
    for (const bool exact : {false, true}) {
        TPortalStringList oneByOne, atOnce;
        oneByOne.SetCaseSensitive(exact);
        atOnce.SetCaseSensitive(exact);
        std::vector<std::pair<std::string, IPortalObject*>> batch;
        for (size_t i = 0; i < held.size(); ++i) {
            oneByOne.AddItem(held[i], objects[i].Get());
            atOnce.AddItem(held[i], objects[i].Get());
        }
        for (size_t i = 0; i < added.size(); ++i) {
            oneByOne.AddItem(added[i], objects[i % objects.size()].Get());
            batch.emplace_back(added[i], objects[i % objects.size()].Get());
        }
        atOnce.AddItems(batch);
        ASSERT_EQ(oneByOne.Count(), atOnce.Count()) << (exact ? "exact" : "folded");
        for (int i = 0; i < oneByOne.Count(); ++i) {
            EXPECT_EQ(oneByOne.Key(i), atOnce.Key(i)) << i << (exact ? " exact" : " folded");
            ComPtr<IPortalObject> a, b;
            oneByOne.GetItem(i, a);
            atOnce.GetItem(i, b);
            EXPECT_EQ(a.Get(), b.Get()) << oneByOne.Key(i);
        }
    }
}

TEST(CategoryTree, ParentsTakeTheirChildrenAndTheRestStaysOnTop) {
    TCategoryList list;
    // Added out of order on purpose. {D} names a parent that is absent and stays on top. The last
    // entry repeats {A} with parent {D}; had it replaced the first, {A} would end up under {D}.
    for (auto c : {Category("{C}", "{B}"), Category("{B}", "{A}"), Category("{A}", ""), Category("{D}", "{none}"),
                   Category("{E}", "{a}"), Category("{A}", "{D}")})
        list.AddCategory(c.Get());
    // The second "{A}" was not added.
    EXPECT_EQ(5, list.Count());
    list.BuildTree();
    // GUIDs compare without letter case: "{a}" names "{A}".
    EXPECT_EQ("{A}[{B}[{C}] {E}] {D}", Shape(list));
    // The cast gives the template a node type to deduce, which a bare nullptr cannot.
    EXPECT_TRUE(ParentsAgree(list, static_cast<const TCategory*>(nullptr)));
    EXPECT_EQ("{B}", TCategoryList::GetCategoryNodeGUID(list.GetNode(0)->Children.GetNode(0)));
    EXPECT_THROW(list.GetNode(2), EListError);
    EXPECT_EQ(nullptr, list.FindNode("{C}"));  // only this list's own entries
    EXPECT_NE(nullptr, list.FindNode("{d}"));
}

TEST(CategoryTree, CyclicParentsEndInAFiniteTreeWithEveryNodeOnce) {
    // The expected shapes follow from attaching in key order and refusing a parent that is already
    // below the node. For three in a ring, {A} goes under {C} and {B} under {A}; {C} names {B},
    // which now hangs below it, so {C} stays on top.
    struct {
        const char* What;
        std::vector<std::pair<const char*, const char*>> Categories;  // GUID, parent
        const char* Shape;
    } const cases[] = {
        {"itself", {{"{A}", "{A}"}}, "{A}"},
        {"two in a ring", {{"{A}", "{B}"}, {"{B}", "{A}"}}, "{B}[{A}]"},
        {"three in a ring", {{"{A}", "{C}"}, {"{B}", "{A}"}, {"{C}", "{B}"}}, "{C}[{A}[{B}]]"},
        {"ring under a root", {{"{R}", ""}, {"{X}", "{Y}"}, {"{Y}", "{X}"}, {"{Z}", "{X}"}}, "{R} {Y}[{X}[{Z}]]"},
    };
    for (const auto& c : cases) {
        TCategoryList list;
        for (const auto& [guid, parent] : c.Categories) list.AddCategory(Category(guid, parent).Get());
        list.BuildTree();
        EXPECT_EQ(c.Shape, Shape(list)) << c.What;
        EXPECT_TRUE(ParentsAgree(list, static_cast<const TCategory*>(nullptr))) << c.What;
    }
}

TEST(CategoryTree, KeepWorkspaceLooksAtTheTopNodesOnly) {
    TCategoryList list;
    list.AddCategory(Category("{A}", "", "{W1}").Get());
    list.AddCategory(Category("{B}", "{A}", "{W2}").Get());
    list.AddCategory(Category("{C}", "", "{W2}").Get());
    list.AddCategory(Category("{D}", "", "{w1}").Get());
    list.BuildTree();
    list.KeepWorkspace("");
    EXPECT_EQ("{A}[{B}] {C} {D}", Shape(list));
    // {B} belongs to {W2} but stays, being below {A}. {D} goes although its workspace differs only
    // in letter case, so workspaces are compared exactly, unlike the GUIDs of the tree. An empty
    // workspace, as above, filters nothing.
    list.KeepWorkspace("{W1}");
    EXPECT_EQ("{A}[{B}]", Shape(list));
}

TEST(CategoryTree, RemoveNodeLetsGoWithoutFreeing) {
    TCategoryList list;
    ComPtr<IULB_Category> category = Category("{A}", "");
    list.AddCategory(category.Get());
    TCategory* node = list.GetNode(0);
    // Hands the node over: the list forgets it, and from here the test owns it and has to delete
    // it.
    list.RemoveNode(node);
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ("{A}", node->NodeGUID());
    delete node;
}

TEST(FolderTree, GenerationsInAnyOrderEndAsOneChain) {
    TDocumentFolderList list;
    for (auto f : {Folder("{G3}", "{G2}"), Folder("{G1}", ""), Folder("{G2}", "{G1}")}) list.AddFolder(f.Get());
    list.BuildTree();
    EXPECT_EQ("{G1}[{G2}[{G3}]]", Shape(list));
    EXPECT_TRUE(ParentsAgree(list, static_cast<const TDocumentFolder*>(nullptr)));

    // The flag extends the search below the top. {G3} sits two levels down, so it is found only
    // with true.
    EXPECT_EQ(nullptr, list.FindNode("{G3}", false));
    ASSERT_NE(nullptr, list.FindNode("{g3}", true));
    EXPECT_EQ("{G3}", TDocumentFolderList::GetDocumentFolderNodeGUID(list.FindNode("{G3}", true)));
    EXPECT_EQ(nullptr, list.GetNode(1));
    EXPECT_EQ(nullptr, list.GetNode(-1));
}

TEST(FolderTree, AnInactiveFolderGoesWithItsWholeSubtree) {
    TDocumentFolderList list;
    for (auto f : {Folder("{Root}", ""), Folder("{Old}", "{Root}", false), Folder("{UnderOld}", "{Old}"),
                   Folder("{Keep}", "{Root}"), Folder("{Gone}", "{Keep}", false), Folder("{Top}", "", false)})
        list.AddFolder(f.Get());
    list.BuildTree();
    // {UnderOld} is active itself and goes only because it hangs under {Old}, so the tree has to
    // be built first.
    list.RemoveInactive();
    EXPECT_EQ("{Root}[{Keep}]", Shape(list));
}

TEST(FolderTree, CyclicParentsThroughTheRecursiveLookUpStayFinite) {
    TDocumentFolderList list;
    for (auto f : {Folder("{A}", "{C}"), Folder("{B}", "{A}"), Folder("{C}", "{B}"), Folder("{S}", "{S}")})
        list.AddFolder(f.Get());
    list.BuildTree();
    EXPECT_EQ("{C}[{A}[{B}]] {S}", Shape(list));
    EXPECT_NE(nullptr, list.FindNode("{B}", true));
    // A GUID that is nowhere makes the search visit every node, so it returns only if the ring was
    // broken.
    EXPECT_EQ(nullptr, list.FindNode("{none}", true));
    list.RemoveInactive();
    EXPECT_EQ("{C}[{A}[{B}]] {S}", Shape(list));
}

TEST(FolderTree, TheTopKeepsItsKeyOrderWhereverTheAttachedNodesStood) {
    // Attached and top nodes interleave in key order: the top ones close up in order and every
    // child hangs under its parent once.
    struct {
        // In the second case {A} and {B} leave the front for {E}, and {F} leaves the end for {C}
        // with {G} below it; {C}, {D} and {E} close up in that order.
        const char* What;
        std::vector<std::pair<const char*, const char*>> Folders;  // GUID, parent
        const char* Shape;
    } const cases[] = {
        {"every other one attached",
         {{"{A}", ""}, {"{B}", "{A}"}, {"{C}", ""}, {"{D}", "{C}"}, {"{E}", ""}, {"{F}", "{E}"}},
         "{A}[{B}] {C}[{D}] {E}[{F}]"},
        {"runs of attached ones first and last",
         {{"{A}", "{E}"}, {"{B}", "{E}"}, {"{C}", ""}, {"{D}", "{none}"}, {"{E}", ""}, {"{F}", "{C}"}, {"{G}", "{F}"}},
         "{C}[{F}[{G}]] {D} {E}[{A} {B}]"},
        {"all attached but one", {{"{A}", "{D}"}, {"{B}", "{A}"}, {"{C}", "{B}"}, {"{D}", ""}}, "{D}[{A}[{B}[{C}]]]"},
        {"none attached", {{"{A}", ""}, {"{B}", "{x}"}, {"{C}", ""}}, "{A} {B} {C}"},
    };
    for (const auto& c : cases) {
        TDocumentFolderList list;
        // Added backwards: the list sorts them by key.
        for (auto f = c.Folders.rbegin(); f != c.Folders.rend(); ++f) list.AddFolder(Folder(f->first, f->second).Get());
        list.BuildTree();
        EXPECT_EQ(c.Shape, Shape(list)) << c.What;
        EXPECT_TRUE(ParentsAgree(list, static_cast<const TDocumentFolder*>(nullptr))) << c.What;
    }
}

TEST(FolderTree, AFolderWithItsGUIDReadAlreadyGoesInUnderThatGUIDOnce) {
    TDocumentFolderList list;
    // The record is not asked for its GUID: the node answers the one given.
    ComPtr<IULB_DocumentFolder> first = Folder("{Record}", "");
    // The returned pointer is to the list's own node, as the look-up below confirms; a refused
    // folder gives null.
    TDocumentFolder* node = list.AddFolder(first.Get(), "{Given}");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("{Given}", node->NodeGUID());
    EXPECT_EQ(first.Get(), node->Folder.Get());
    EXPECT_EQ(node, list.FindNode("{given}"));
    // A GUID present already, in any letter case, keeps its first folder.
    EXPECT_EQ(nullptr, list.AddFolder(Folder("{Other}", "").Get(), "{GIVEN}"));
    ASSERT_EQ(1, list.Count());
    EXPECT_EQ(first.Get(), list.GetNode(0)->Folder.Get());
}

TEST(FolderTree, ParentsAnsweredByTheCallerStillRefuseCycles) {
    TDocumentFolderList list;
    for (const char* guid : {"{A}", "{B}", "{C}", "{S}", "{T}"}) list.AddFolder(Folder(guid, "{ignored}").Get());
    // A ring A -> C -> B -> A, S its own parent, T at the top.
    const std::map<std::string, std::string> parents{{"{A}", "{C}"}, {"{B}", "{A}"}, {"{C}", "{B}"}, {"{S}", "{S}"}};
    // The function names each node's parent, and null puts it on top; the records' own "{ignored}"
    // plays no part. Its look-up must be recursive: once {A} hangs under {C}, {B} would not find
    // it among the top nodes. {S} is given itself, which is refused like the ring.
    list.BuildTree([&](const TDocumentFolder& folder) -> TDocumentFolder* {
        auto parent = parents.find(folder.NodeGUID());
        return parent == parents.end() ? nullptr : list.FindNode(parent->second, true);
    });
    EXPECT_EQ("{C}[{A}[{B}]] {S} {T}", Shape(list));
    EXPECT_TRUE(ParentsAgree(list, static_cast<const TDocumentFolder*>(nullptr)));
}

}  // namespace
