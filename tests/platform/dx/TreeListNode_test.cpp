/*
 * Exercises the nodes of a tree list through a real tree on a form: where they are inserted and
 * moved, what they store, when they let go of it and which rows show. Rows are built with AddRow
 * or the nodes' own insert calls, then the resulting order is read back as lists of first-column
 * texts. Display order is depth first, a parent before its children, and absolute indexes count
 * collapsed nodes while visible ones do not. Counted objects on the test's stack reveal whether a
 * node releases its data exactly once, whichever way the node goes.
 */
#include "platform/dx/TreeListNode.h"

#include "platform/com/InterfacedObject.h"
#include "platform/rtl/Exceptions.h"
#include "tests/platform/dx/TreeListTestSupport.h"

namespace {

using namespace velmora::dx::test;

// Counts its references; the test reads how often it was released.
class TCounted : public IUnknown {
public:
    HRESULT QueryInterface(const GUID&, void** obj) override {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++Refs); }
    // Nothing is deleted at zero, because the tests keep these objects on the stack and read the
    // counters after the last release.
    ULONG Release() override {
        ++Releases;
        return ULONG(--Refs);
    }
    // Starts at 0 rather than 1, so the value is exactly the number of references the nodes hold.
    int Refs = 0;
    int Releases = 0;
};

class TreeListNodeTest : public TreeListTest {
protected:
    TreeListNodeTest() { AddColumn("Name"); }
};

TEST_F(TreeListNodeTest, ChildrenKeepInsertionOrderAndKnowTheirPlace) {
    TdxTreeListNode* a = AddRow({"a"});
    TdxTreeListNode* c = AddRow({"c"});
    // Insert places the new node before the one given, so b lands between a and c although it was
    // added last.
    TdxTreeListNode* b = FTree->Insert(c);
    b->SetStrings(0, "b");
    TdxTreeListNode* first = FTree->AddFirst();
    first->SetStrings(0, "0");
    EXPECT_EQ((std::vector<std::string>{"0", "a", "b", "c"}), Texts());
    TdxTreeListNode* a2 = AddRow({"a2"}, a);
    TdxTreeListNode* a1 = a->AddChildFirst();
    a1->SetStrings(0, "a1");
    TdxTreeListNode* a15 = a->InsertChild(a2);
    a15->SetStrings(0, "a1.5");
    EXPECT_EQ((std::vector<std::string>{"a1", "a1.5", "a2"}), Texts(a));
    EXPECT_EQ(1, a->Index());
    EXPECT_EQ(2, a2->Index());
    EXPECT_EQ(1, a2->Level());
    EXPECT_EQ(a, a2->Parent());
    EXPECT_EQ(nullptr, a->Parent());
    EXPECT_EQ(b, a->GetNextSibling());
    EXPECT_EQ(a15, a2->GetPrevSibling());
    // GetNext goes into the children first; from the last child, a2, it climbs back to the
    // parent's next sibling, b.
    EXPECT_EQ(a1, a->GetNext());
    EXPECT_EQ(b, a2->GetNext());
    EXPECT_EQ(a2, b->GetPrev());
    EXPECT_TRUE(a->IsParentOf(a15));
    EXPECT_FALSE(a15->IsParentOf(a));
    // Display order of all nodes, collapsed ones included.
    EXPECT_EQ(5, b->AbsoluteIndex());
    // Counted in display order: 0, a, a1, a1.5, a2, b, c. That puts b at 5 and makes 7 in all.
    EXPECT_EQ(b, FTree->AbsoluteItems(5));
    EXPECT_EQ(7, FTree->AbsoluteCount());
}

TEST_F(TreeListNodeTest, TextsAreKeptExactlyAsUtf16AndUtf8) {
    TdxTreeListNode* n = FTree->Add();
    const std::u16string wide = u"Grüße 漢字 \U0001F600";
    n->SetValues(0, wide);
    EXPECT_EQ(wide, n->Values(0));
    EXPECT_EQ("Grüße 漢字 \xF0\x9F\x98\x80", n->Strings(0));
    // The fixture adds a single column, yet a text at index 3 is kept. The skipped index 2 reads
    // as empty, as do negative indexes and those past the end.
    n->SetStrings(3, "third");
    EXPECT_EQ("third", n->Strings(3));
    EXPECT_EQ("", n->Strings(2));
    EXPECT_EQ("", n->Strings(-1));
    EXPECT_EQ("", n->Strings(100));
    n->SetStrings(-4, "ignored");
    const std::string longText(10000, 'x');
    n->SetStrings(0, longText);
    EXPECT_EQ(longText, n->Strings(0));
}

TEST_F(TreeListNodeTest, CountedDataIsReleasedOnceWhenItsNodeGoes) {
    TCounted freed, cleared, destroyed;
    TdxTreeListNode* n = AddRow({"one"});
    n->SetDataInterface(&freed);
    // The inner AddRow returns "two", which becomes the parent, so the counted object hangs on the
    // child and is released only if freeing "two" reaches its subtree.
    AddRow({"child"}, AddRow({"two"}))->SetDataInterface(&cleared);
    AddRow({"three"})->SetDataInterface(&destroyed);
    int dataPointer = 7;
    // The plain data pointer is separate from the counted interface: setting it must leave the
    // reference to freed in place.
    n->SetData(&dataPointer);
    EXPECT_EQ(&dataPointer, n->Data());
    EXPECT_EQ(1, freed.Refs);
    n->Free();
    EXPECT_EQ(0, freed.Refs);
    EXPECT_EQ(1, freed.Releases);
    FTree->Items(0)->Free();  // "two" with its child
    EXPECT_EQ(1, cleared.Releases);
    // Freeing the form takes the tree and its last node along. FForm then gets a new form, as it
    // would otherwise point at the freed one.
    FForm->Free();
    FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
    EXPECT_EQ(1, destroyed.Releases);
    EXPECT_EQ(0, destroyed.Refs);
}

// A list cleared and filled again in one bracket reuses its rows: each new row must still start
// as a new one, and what the old rows held goes when they are freed.
TEST_F(TreeListNodeTest, RowsFreedAndAddedInOneBracketStartFreshAndReleaseTheirDataAtOnce) {
    TCounted held, child;
    FTree->SetOptions(FTree->Options() + TdxTreeListOptions{aoMultiSelect});
    FTree->BeginUpdate();
    for (int i = 0; i < 3; ++i) {
        // Every property a row can carry is set to something other than its default, so that
        // anything left over in a reused row shows up below.
        TdxTreeListNode* n = AddRow({"old " + std::to_string(i), "", "", "a long text in the fourth column"});
        n->SetImageIndex(4);
        n->SetSelectedIndex(5);
        n->SetStateIndex(6);
        int dataPointer = 1;
        n->SetData(&dataPointer);
        n->SetSelected(true);
    }
    FTree->Items(1)->SetDataInterface(&held);
    // The counted object sits two levels below the top row, so Clear has to work through the whole
    // depth to release it.
    AddRow({"grandchild"}, AddRow({"child"}, FTree->Items(2)))->SetDataInterface(&child);
    FTree->Items(2)->Expand(true);
    FTree->Clear();
    // Checked before EndUpdate: the data must go with Clear itself and not wait for the bracket to
    // close.
    EXPECT_EQ(1, held.Releases);
    EXPECT_EQ(1, child.Releases);
    EXPECT_EQ(0, FTree->SelectedCount());
    for (int i = 0; i < 4; ++i) {
        TdxTreeListNode* n = FTree->Add();
        SCOPED_TRACE(i);
        for (int c = 0; c < 4; ++c) EXPECT_EQ("", n->Strings(c));
        EXPECT_EQ(-1, n->ImageIndex());
        EXPECT_EQ(-1, n->SelectedIndex());
        EXPECT_EQ(-1, n->StateIndex());
        EXPECT_EQ(nullptr, n->Data());
        EXPECT_EQ(nullptr, n->DataInterface());
        EXPECT_FALSE(n->Selected());
        EXPECT_FALSE(n->Expanded());
        EXPECT_EQ(0, n->Count());
        EXPECT_EQ(0, n->Level());
        EXPECT_EQ(i, n->Index());
        // Only column 1 is written, so the long text of the old fourth column would still show at
        // index 3 if it had survived.
        n->SetStrings(1, "new " + std::to_string(i));
    }
    FTree->EndUpdate();
    EXPECT_EQ((std::vector<std::string>{"new 0", "new 1", "new 2", "new 3"}), Texts(nullptr, 1));
    EXPECT_EQ((std::vector<std::string>{"", "", "", ""}), Texts(nullptr, 3));
    EXPECT_EQ(4, FTree->AbsoluteCount());
    // Closing the bracket must not release the old data a second time.
    EXPECT_EQ(1, held.Releases);
}

TEST_F(TreeListNodeTest, MoveToPlacesTheSubtreeAndRefusesItsOwnBranch) {
    TdxTreeListNode* a = AddRow({"a"});
    TdxTreeListNode* a1 = AddRow({"a1"}, a);
    TdxTreeListNode* a11 = AddRow({"a11"}, a1);
    TdxTreeListNode* b = AddRow({"b"});
    TdxTreeListNode* c = AddRow({"c"});
    struct Case {
        const char* Name;
        TdxTreeListNode* Destination;
        TdxNodeAttachMode Mode;
        std::vector<std::string> Top;
        std::vector<std::string> UnderB;
    };
    // Each case moves a1 (with a11) from where the previous case left it.
    const Case cases[] = {
        {"as last child of b", b, natlAddChild, {"a", "b", "c"}, {"a1"}},
        {"as last sibling of c", c, natlAdd, {"a", "b", "c", "a1"}, {}},
        {"before b", b, natlInsert, {"a", "a1", "b", "c"}, {}},
        {"as first sibling of c", c, natlAddFirst, {"a1", "a", "b", "c"}, {}},
        {"as first child of b", b, natlAddChildFirst, {"a", "b", "c"}, {"a1"}},
        {"nowhere: last top-level node", nullptr, natlAddChild, {"a", "b", "c", "a1"}, {}},
    };
    // The cases build on each other, so their order matters: a1 starts under a, and "before b",
    // for example, takes it from the end of the top level, where the case before it left it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        a1->MoveTo(k.Destination, k.Mode);
        EXPECT_EQ(k.Top, Texts());
        EXPECT_EQ(k.UnderB, Texts(b));
        EXPECT_EQ(a1, a11->Parent());
        // The child's level has to follow its parent's: 2 when a1 is under b, 1 when a1 is at the
        // top.
        EXPECT_EQ(a1->Level() + 1, a11->Level());
    }
    // Into itself or its own subtree: an error naming both, and nothing moves.
    for (TdxTreeListNode* into : {a1, a11}) {
        try {
            a1->MoveTo(into, natlAddChild);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidOperation& e) {
            EXPECT_NE(std::string::npos, e.Message().find("\"a1\""));
            // When a1 is its own destination, the quoted name alone would already match the moved
            // node, so the word "into" is needed to prove that the destination is named too.
            EXPECT_NE(std::string::npos, e.Message().find(into == a1 ? "into \"a1\"" : "\"a11\""));
        }
        EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "a1"}), Texts());
        EXPECT_EQ(a1, a11->Parent());
    }
}

TEST_F(TreeListNodeTest, ExpansionDecidesTheVisibleRows) {
    TdxTreeListNode* a = AddRow({"a"});
    TdxTreeListNode* a1 = AddRow({"a1"}, a);
    AddRow({"a11"}, a1);
    TdxTreeListNode* b = AddRow({"b"});
    AddRow({"b1"}, b);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), VisibleTexts());
    // A node below a collapsed parent has no visible row, which is reported as -1.
    EXPECT_EQ(-1, a1->VisibleIndex());
    EXPECT_FALSE(a1->IsVisible());
    // False opens this node alone: a1 appears but stays collapsed, so a11 remains hidden. True,
    // used further down, opens the whole branch.
    a->Expand(false);
    EXPECT_EQ((std::vector<std::string>{"a", "a1", "b"}), VisibleTexts());
    EXPECT_EQ(2, b->VisibleIndex());
    a->Collapse(false);
    a->Expand(true);
    EXPECT_EQ((std::vector<std::string>{"a", "a1", "a11", "b"}), VisibleTexts());
    a->Collapse(true);
    // Collapsing with True closes the descendants too, so a1 would not come back open with its
    // parent.
    EXPECT_FALSE(a1->Expanded());
    FTree->FullExpand();
    EXPECT_EQ((std::vector<std::string>{"a", "a1", "a11", "b", "b1"}), VisibleTexts());
    // VisibleRow and VisibleIndex must be inverses of each other for every row shown.
    for (int i = 0; i < FTree->VisibleRowCount(); ++i) EXPECT_EQ(i, FTree->VisibleRow(i)->VisibleIndex());
    FTree->FullCollapse();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), VisibleTexts());
    // A node without children does not expand.
    a->Items(0)->Items(0)->Expand(false);
    EXPECT_FALSE(a->Items(0)->Items(0)->Expanded());
}

TEST_F(TreeListNodeTest, ExpandingAndCollapsingMayBeRefused) {
    TdxTreeListNode* a = AddRow({"a"});
    AddRow({"a1"}, a);
    std::vector<std::string> log;
    FTree->OnExpanding = [&](TObject*, TdxTreeListNode* n, bool& allow) {
        log.push_back("expanding " + n->Strings(0));
        // The entry is logged first, so the size is 1 at the first attempt, which is refused, and
        // 2 at the second, which is allowed.
        allow = log.size() > 1;
    };
    FTree->OnExpanded = [&](TObject*, TdxTreeListNode* n) { log.push_back("expanded " + n->Strings(0)); };
    // This handler leaves allow untouched, and the collapse still goes through: permission is the
    // default.
    FTree->OnCollapsing = [&](TObject*, TdxTreeListNode* n, bool& allow) { log.push_back("collapsing " + n->Strings(0)); };
    FTree->OnCollapsed = [&](TObject*, TdxTreeListNode* n) { log.push_back("collapsed " + n->Strings(0)); };
    a->Expand(false);
    EXPECT_FALSE(a->Expanded());
    a->Expand(false);
    EXPECT_TRUE(a->Expanded());
    a->Collapse(false);
    EXPECT_FALSE(a->Expanded());
    // The refused attempt leaves only its "expanding" entry; "expanded" follows an expansion that
    // took place.
    EXPECT_EQ((std::vector<std::string>{"expanding a", "expanding a", "expanded a", "collapsing a", "collapsed a"}), log);
}

TEST_F(TreeListNodeTest, AHundredLevelsNestAndGoAgain) {
    TdxTreeListNode* n = nullptr;
    // Each new row becomes the parent of the next; the first gets a null parent and so sits at the
    // top level.
    for (int i = 0; i < 100; ++i) n = AddRow({"level " + std::to_string(i)}, n);
    EXPECT_EQ(99, n->Level());
    // All ancestors are still collapsed here, so MakeVisible has to open all 99 of them for the
    // deepest node to reach row 99.
    n->MakeVisible();
    EXPECT_EQ(99, n->VisibleIndex());
    EXPECT_EQ(100, FTree->VisibleRowCount());
    // Freeing the single top row must take the whole chain of 100 nodes with it.
    FTree->Items(0)->Free();
    EXPECT_EQ(0, FTree->Count());
    EXPECT_EQ(0, FTree->AbsoluteCount());
}

}  // namespace
