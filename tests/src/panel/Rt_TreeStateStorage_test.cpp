/*
 * Checks that the expansion, selection and scroll position of a tree survive its being rebuilt
 * with new nodes. A test builds a tree from a short text, sets some states, has a
 * TTreeStateStorage capture them, builds a second tree and restores into it. As the rebuilt nodes
 * are new objects, they are found again by the text of a key column, level by level from the top.
 * Build, Node and States let the tests write trees, paths and results as short strings.
 */
#include "src/panel/Rt_TreeStateStorage.h"

#include "tests/platform/dx/TreeListTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace velmora;

// Trees are written as "key" per node, children in braces: "A{a1 a2{x}} B".
class TreeStateTest : public dx::test::TreeListTest {
public:
    // Name is column 0 and Key column 1. Multiple selection is needed because some cases select
    // nodes on different levels at the same time.
    TreeStateTest() {
        AddColumn("Name");
        AddColumn("Key");
        FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
        ShowForm();
    }
    // Builds the tree afresh (as a tab does after a refresh): every node collapsed and unselected.
    void Build(const std::string& Text, int Column = 0) {
        FTree->BeginUpdate();
        FTree->Clear();
        // The stack of open parents, where the null at the bottom stands for the top level. For
        // "A{a1 a2{x}} B", x is added while A and a2 are open, and B after both are closed.
        std::vector<TdxTreeListNode*> parents{nullptr};
        TdxTreeListNode* last = nullptr;
        std::string word;
        // Turns the collected word into a node under the innermost open parent. An empty word is
        // skipped, so a blank or a brace after a closing brace adds no node.
        auto flush = [&] {
            if (word.empty()) return;
            last = parents.back() ? parents.back()->AddChild() : FTree->Add();
            last->SetStrings(Column, word);
            word.clear();
        };
        for (char c : Text) {
            if (c == '{') {
                // The word before the brace must become a node first, since last is then the
                // parent that is opened.
                flush();
                parents.push_back(last);
            } else if (c == '}') {
                // The last child has to be added before its parent is closed, or it would land one
                // level too high.
                flush();
                parents.pop_back();
            } else if (c == ' ') {
                flush();
            } else {
                word += c;
            }
        }
        // The last word of the text may have no blank or brace after it, as B in "A{a1} B".
        flush();
        FTree->EndUpdate();
        Pump();
    }
    // Walks down one level per part of the path and gives null as soon as a part is not found.
    // Among nodes of the same name on one level the first wins.
    TdxTreeListNode* Node(const std::string& Path) {
        // "A/a2/x"
        TdxTreeListNode* node = nullptr;
        size_t start = 0;
        while (start <= Path.size()) {
            size_t slash = Path.find('/', start);
            const std::string name = Path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            const int count = node ? node->Count() : FTree->Count();
            TdxTreeListNode* found = nullptr;
            for (int i = 0; i < count && !found; ++i) {
                TdxTreeListNode* child = node ? node->Items(i) : FTree->Items(i);
                // Either column may match, so paths also work for trees that Build has written to
                // the Key column.
                if (child->Strings(0) == name || child->Strings(1) == name) found = child;
            }
            if (!found) return nullptr;
            node = found;
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return node;
    }
    // The expanded and selected nodes, in display order, as "key+" (expanded) and "key*".
    std::string States() {
        // Goes through the nodes by absolute index, so nodes below a collapsed parent are listed
        // too. That is how "a1+" can appear while A itself is collapsed.
        std::string out;
        for (int i = 0; i < FTree->AbsoluteCount(); ++i) {
            TdxTreeListNode* node = FTree->AbsoluteItems(i);
            if (!node->Expanded() && !node->Selected()) continue;
            std::string key = node->Strings(0).empty() ? node->Strings(1) : node->Strings(0);
            out += (out.empty() ? "" : " ") + key + (node->Expanded() ? "+" : "") + (node->Selected() ? "*" : "");
        }
        return out;
    }
    // This and Select use the node without a check, so the path must exist in the tree as built.
    void Expand(const std::string& Path) { Node(Path)->SetExpanded(true); }
    void Select(const std::string& Path) { Node(Path)->SetSelected(true); }
};

TEST_F(TreeStateTest, ExpansionAndSelectionComeBackOnTheRebuiltNodesByKey) {
    // A node without a captured state ends the search for its whole branch: below "Renamed", a1
    // and x stay at their defaults although their keys were captured under A. With duplicates the
    // first state serves all, so selecting the first D selects both after restoring.
    struct Case {
        const char* What;
        const char* Before;
        std::function<void(TreeStateTest&)> Change;
        const char* After;
        const char* Expected;
    } cases[] = {
        {"the same tree", "A{a1 a2{x y}} B{b1}",
         [](TreeStateTest& t) { t.Expand("A"); t.Expand("A/a2"); t.Select("A/a2/y"); t.Expand("B"); },
         "A{a1 a2{x y}} B{b1}", "A+ a2+ y* B+"},
        {"a renamed node comes back collapsed and unselected with all its descendants", "A{a1{x}} B",
         [](TreeStateTest& t) { t.Expand("A"); t.Expand("A/a1"); t.Select("A/a1/x"); t.Select("B"); },
         "Renamed{a1{x}} B", "B*"},
        {"keys differing only in case match", "Alpha{one}",
         [](TreeStateTest& t) { t.Expand("Alpha"); t.Select("Alpha/one"); }, "ALPHA{ONE}", "ALPHA+ ONE*"},
        {"a collapsed node's children keep their own state", "A{a1{x}}",
         [](TreeStateTest& t) { t.Expand("A/a1"); }, "A{a1{x}}", "a1+"},
        {"nodes that are new at restoring keep their defaults", "A{a}",
         [](TreeStateTest& t) { t.Expand("A"); }, "A{new} C{c}", "A+"},
        {"duplicate keys on one level all take the first state", "D D{d}",
         [](TreeStateTest& t) { t.Select("D"); }, "D{d} D{d}", "D* D*"},
        {"a child is matched only among its parent's states", "A{k} B{k}",
         [](TreeStateTest& t) { t.Expand("A"); t.Expand("B"); t.Select("B/k"); }, "A{k} B{k}", "A+ B+ k*"},
        {"a capture of an empty tree leaves everything as built", "",
         [](TreeStateTest&) {}, "A{a} B", ""},
        {"restoring into an empty tree does nothing", "A{a}",
         [](TreeStateTest& t) { t.Expand("A"); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Both builds clear the tree, so no node survives from Before to After and the states can
        // only come back by key.
        Build(c.Before);
        c.Change(*this);
        TTreeStateStorage storage(0);
        storage.Capture(FTree);
        Build(c.After);
        storage.Restore(FTree);
        EXPECT_EQ(c.Expected, States());
    }
}

TEST_F(TreeStateTest, NodesWithoutStateAreReportedWithAllTheirDescendants) {
    Build("A{a1} B{b1{x}} C");
    TTreeStateStorage storage;
    storage.Capture(FTree);
    Build("A{a1 a9} Z{b1{x}} C");
    std::vector<std::string> reported;
    storage.OnNodeWithoutState = [&](TTreeStateStorage* sender, TdxTreeListNode* node) {
        // The storage passes itself as the sender, so a handler can tell several storages apart.
        EXPECT_EQ(&storage, sender);
        reported.push_back(node->Strings(0));
    };
    storage.Restore(FTree);
    // Parents are reported before their children. b1 and x are listed although their keys were
    // captured, because they now stand under Z and not under B. A, a1 and C have states and are
    // not reported.
    EXPECT_EQ((std::vector<std::string>{"a9", "Z", "b1", "x"}), reported);
}

TEST_F(TreeStateTest, TheKeyIsTheKeyColumnsTextWithoutItsSuffix) {
    // The texts go to column 1 and column 0 stays empty, so a key can only be found if the storage
    // reads the right column.
    Build("A{a} B", 1);
    Expand("A");
    // A negative column given to the constructor becomes 0, whereas SetKeyColumn ignores a
    // negative value and keeps the column set before.
    TTreeStateStorage storage(-3);
    EXPECT_EQ(0, storage.KeyColumn());
    storage.SetKeyColumn(1);
    EXPECT_EQ(1, storage.KeyColumn());
    storage.SetKeyColumn(-1);
    EXPECT_EQ(1, storage.KeyColumn());
    storage.Capture(FTree);
    // Counts the top level only: A and B. The state of a hangs below A as its child.
    ASSERT_EQ(2, storage.Count());
    EXPECT_EQ("A", storage.Items(0)->Key);
    EXPECT_TRUE(storage.Items(0)->Expanded);
    EXPECT_EQ(storage.Items(0), storage.Items(0)->Children[0]->Parent);
    EXPECT_EQ(nullptr, storage.Items(0)->Parent);
    // An index past the end gives null.
    EXPECT_EQ(nullptr, storage.Items(5));

    storage.SetKeySuffix(" (2)");
    // The blank in front counts: " (2)" has four characters.
    EXPECT_EQ(4u, storage.KeySuffixLength());
    FTree->Items(0)->SetStrings(1, "A (2)");
    EXPECT_EQ("A", storage.KeyOf(FTree->Items(0)));
    FTree->Items(0)->SetStrings(1, "A (2) ");
    // The suffix is cut only from the very end. With a blank after it the text is kept whole, and
    // a text made up of the suffix alone gives an empty key.
    EXPECT_EQ("A (2) ", storage.KeyOf(FTree->Items(0)));
    FTree->Items(0)->SetStrings(1, " (2)");
    EXPECT_EQ("", storage.KeyOf(FTree->Items(0)));
}

TEST_F(TreeStateTest, TheFirstVisibleRowIsScrolledBackAfterTheExpansions) {
    // 30 top nodes of which the first has 5 children; the tree shows about 10 rows.
    std::string text = "N0{c0 c1 c2 c3 c4}";
    for (int i = 1; i < 30; ++i) text += " N" + std::to_string(i);
    Build(text);
    Expand("N0");
    // Counts displayed rows from 0: N0 is row 0, its children rows 1 to 5, N1 row 6 and so N7 row
    // 12.
    FTree->SetTopIndex(12);  // N0, five children, N1 ... N7
    ASSERT_EQ("N7", FTree->TopVisibleNode()->Strings(0));
    TTreeStateStorage storage;
    storage.Capture(FTree);
    Build(text);
    // The rebuilt tree starts at the top with N0 collapsed. Row 12 is N12 at this point, so
    // scrolling before expanding would bring back the wrong row.
    ASSERT_EQ(0, FTree->TopIndex());
    storage.Restore(FTree);
    EXPECT_TRUE(Node("N0")->Expanded());
    EXPECT_EQ("N7", FTree->TopVisibleNode()->Strings(0));

    // Too short to scroll that far: as far as the last page allows.
    std::string shorter = "N0{c0 c1 c2 c3 c4}";
    for (int i = 1; i < 12; ++i) shorter += " N" + std::to_string(i);
    Build(shorter);
    // The same capture is restored a second time, so restoring does not use it up. The tree now
    // has 12 top nodes and 5 children, 17 rows in all, and with about 10 rows showing it cannot
    // scroll as far as row 12.
    storage.Restore(FTree);
    EXPECT_EQ(FTree->VisibleRowCount() - FTree->RowsPerPage(), FTree->TopIndex());
    EXPECT_TRUE(Node("N11")->IsVisible());
}

}  // namespace
