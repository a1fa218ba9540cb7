// The workspace explorer frame over the Documents tab's store (with a second workspace of a
// folder and a category): the root and its names and images, the nodes of one workspace only,
// the node asked for focused, and what the focus readers answer for root and nodes.
#include "src/panel/Frame_WorkspaceExplorer.h"

#include "rtl/Images.h"
#include "tests/src/panel/documents/DocumentsTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

namespace dfx = test::documents;

// Each test builds its frames through Make on one hidden host form. Frames a test doesn't free
// itself are owned by Host and go with it in TearDown.
class WorkspaceExplorerTest : public test::TDocumentsStoreTest {
public:
    void SetUp() override {
        test::TDocumentsStoreTest::SetUp();
        Host = Create<TForm>(nullptr, TForm::TNew{});
        Host->SetBounds(0, 0, 240, 300);
    }
    void TearDown() override {
        // Host goes before the base class tears down, so a frame still on it is destroyed while
        // what the base set up is still there. The check covers a SetUp that ended before Host was
        // made.
        if (Host) Host->Free();
        test::TDocumentsStoreTest::TearDown();
    }
    // Host is both owner and parent: the first decides who frees the frame, the second where it
    // shows.
    TWorkspaceExplorerFrame* Make(const std::string& Workspace) {
        auto* frame = Create<TWorkspaceExplorerFrame>(Host, Workspace);
        frame->SetParent(Host);
        frame->SetAlign(alClient);
        return frame;
    }
    // Walks the nodes of all levels in display order, so entry i belongs to the same node as entry
    // i of the names. Only ImageIndex is returned, because the check in the loop already holds
    // SelectedIndex equal to it: a node keeps its image when selected.
    static std::vector<int> Images(TdxTreeList* Tree) {
        std::vector<int> images;
        for (int i = 0, n = Tree->AbsoluteCount(); i < n; ++i) {
            EXPECT_EQ(Tree->AbsoluteItems(i)->ImageIndex(), Tree->AbsoluteItems(i)->SelectedIndex());
            images.push_back(Tree->AbsoluteItems(i)->ImageIndex());
        }
        return images;
    }

    TForm* Host = nullptr;
};

TEST_F(WorkspaceExplorerTest, TheTreesOfAWorkspaceShowItsRootAndOnlyItsOwnNodesSortedByName) {
    // Names hold two spaces for each level below the root, so "    Old" is a child of "  Specs",
    // not its sibling. Names and Images run in step: for Beta's folders, 115 is the root's image
    // and the four 8s belong to the folders.
    struct Case {
        const char* Workspace;
        bool Folders;
        std::vector<std::string> Names;
        std::vector<int> Images;
        const char* Caption;
    } cases[] = {
        {dfx::Beta, true, {"Beta", "  Misc", "  Resistors", "  Specs", "    Old"}, {115, 8, 8, 8, 8}, "Document Folders"},
        {dfx::Beta, false, {"Beta", "  Resistors", "    Chip"}, {114, 6, 6}, "Categories"},
        {test::Other, true, {"Other", "  Elsewhere"}, {115, 8}, "Document Folders"},
        {test::Other, false, {"Other", "  Foreign"}, {114, 6}, "Categories"},
        // Not in the snapshot: the root takes the tree's own name.
        {"0D35EEEE-0000-4000-8000-000000000009", true, {"Document Folders"}, {115}, "Document Folders"},
        {"0D35EEEE-0000-4000-8000-000000000009", false, {"Categories"}, {114}, "Categories"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Workspace) + (c.Folders ? " folders" : " categories"));
        TWorkspaceExplorerFrame* frame = Make(c.Workspace);
        c.Folders ? frame->FillFolders({}) : frame->FillCategories({});
        EXPECT_EQ(c.Names, Column(frame->Grid_Names, frame->Column_Name));
        EXPECT_EQ(c.Images, Images(frame->Grid_Names));
        EXPECT_EQ(c.Caption, frame->Column_Name->Caption());
        // The root alone carries the workspace GUID, the nodes alone their own.
        TdxTreeListNode* root = frame->Grid_Names->TopNode();
        // A failed assertion leaves the whole test, not just this case; the frame is then freed
        // with Host.
        ASSERT_TRUE(root);
        EXPECT_EQ(c.Workspace, Cell(root, frame->Column_WorkspaceGUID));
        EXPECT_EQ("", Cell(root, frame->Column_GUID));
        // A root with children must come up expanded and one without must not, as in the two cases
        // where the root stands alone.
        EXPECT_EQ(root->HasChildren(), root->Expanded());
        // Starts at 1 to pass over the root at index 0; with a lone root the body never runs.
        for (int i = 1; i < frame->Grid_Names->AbsoluteCount(); ++i) {
            EXPECT_NE("", Cell(frame->Grid_Names->AbsoluteItems(i), frame->Column_GUID));
            EXPECT_EQ("", Cell(frame->Grid_Names->AbsoluteItems(i), frame->Column_WorkspaceGUID));
        }
        // Nothing asked for: nothing focused.
        EXPECT_EQ(nullptr, frame->Grid_Names->FocusedNode());
        frame->Free();
    }
}

TEST_F(WorkspaceExplorerTest, TheNodeAskedForIsFocusedAndTheReadersTellRootFromNode) {
    // SelectedGUID and RootGUID are never both filled: a focused node gives the first, a focused
    // root the second, and no focus leaves both empty.
    struct Case {
        const char* Select;
        bool Folders;
        const char* FocusedName;  // nullptr: nothing focused
        const char* SelectedGUID;
        const char* RootGUID;
    } cases[] = {
        {dfx::Old, true, "Old", dfx::Old, ""},
        {dfx::Specs, true, "Specs", dfx::Specs, ""},
        {dfx::Beta, true, "Beta", "", dfx::Beta},
        {dfx::Chip, false, "Chip", dfx::Chip, ""},
        {dfx::Beta, false, "Beta", "", dfx::Beta},
        // Another workspace's folder is not in the tree; lower case is another GUID.
        {test::OtherFolder, true, nullptr, "", ""},
        {"0d350000-0000-4000-8000-000000000003", true, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Select);
        TWorkspaceExplorerFrame* frame = Make(dfx::Beta);
        int changes = 0;
        // Set before the fill, since the change expected below comes from the fill itself.
        frame->OnChange = [&](TWorkspaceExplorerFrame* sender) {
            EXPECT_EQ(frame, sender);
            ++changes;
        };
        c.Folders ? frame->FillFolders(c.Select) : frame->FillCategories(c.Select);
        TdxTreeListNode* focused = frame->Grid_Names->FocusedNode();
        if (!c.FocusedName) {
            EXPECT_EQ(nullptr, focused);
            EXPECT_EQ(0, changes);
        } else {
            ASSERT_TRUE(focused);
            // Cell gives the bare name, without the indent that Column puts before it.
            EXPECT_EQ(c.FocusedName, Cell(focused, frame->Column_Name));
            EXPECT_TRUE(focused->Selected());
            // Old lies two levels down, so a collapsed Specs would hide it even though it is
            // focused.
            EXPECT_TRUE(focused->IsVisible());
            // The fill's focusing reaches the change event, as a user's click would.
            EXPECT_GE(changes, 1);
        }
        EXPECT_EQ(c.SelectedGUID, frame->GetSelectedNodeGUID());
        EXPECT_EQ(c.RootGUID, frame->GetRootWorkspaceGUID());
        frame->Free();
    }
}

TEST_F(WorkspaceExplorerTest, FocusFirstChildFocusesTheFirstNodeUnderTheRootAndNothingWithoutOne) {
    TWorkspaceExplorerFrame* frame = Make(dfx::Beta);
    frame->FillFolders({});
    frame->FocusFirstChild();
    // Misc comes first by name among Misc, Resistors and Specs. The fill asked for no node, so
    // this focus comes from FocusFirstChild alone.
    EXPECT_EQ(dfx::Misc, frame->GetSelectedNodeGUID());
    frame->Free();

    // This workspace is not in the snapshot, so its tree is a root without children, and the focus
    // must stay empty rather than fall back to the root.
    TWorkspaceExplorerFrame* empty = Make("0D35EEEE-0000-4000-8000-000000000009");
    empty->FillFolders({});
    empty->FocusFirstChild();
    EXPECT_EQ(nullptr, empty->Grid_Names->FocusedNode());
}

TEST_F(WorkspaceExplorerTest, ARefillShowsTheSnapshotAsItIsNow) {
    TWorkspaceExplorerFrame* frame = Make(dfx::Beta);
    frame->FillFolders(dfx::Old);
    // The same frame goes from folders to categories. Any folder left from the first fill would
    // show up among the names, and a focus kept on Old would give the wrong GUID.
    frame->FillCategories(dfx::Chip);
    EXPECT_EQ((std::vector<std::string>{"Beta", "  Resistors", "    Chip"}), Column(frame->Grid_Names, frame->Column_Name));
    EXPECT_EQ(dfx::Chip, frame->GetSelectedNodeGUID());
}

TEST_F(WorkspaceExplorerTest, ADoubleClickReachesTheFramesEvent) {
    TWorkspaceExplorerFrame* frame = Make(dfx::Beta);
    Host->Show();
    frame->FillFolders(dfx::Specs);
    Pump();
    int clicks = 0;
    frame->OnDblClick = [&](TWorkspaceExplorerFrame*) { ++clicks; };
    // Calls the tree's own handler directly, so this tests the forwarding to the frame's event and
    // not how mouse messages become a double click.
    frame->Grid_Names->OnDblClick(frame->Grid_Names);
    EXPECT_EQ(1, clicks);
}

}  // namespace
}  // namespace velmora
