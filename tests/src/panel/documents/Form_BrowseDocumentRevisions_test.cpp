// "Select Document Revision" over the Documents tab's store: documents as rows of their latest
// revision with the older ones as child rows, the preselection of a revision (an older one
// focused as a child row), OK enabled only with a row, and what the runner hands back.
#include "src/panel/documents/Form_BrowseDocumentRevisions.h"

#include "rtl/Images.h"
#include "rtl/xp/WinXPButtons.h"
#include "src/panel/Frame_WorkspaceExplorer.h"
#include "src/panel/documents/Form_BrowseDocumentRevisions_Dialog.h"
#include "tests/src/panel/documents/DocumentsTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

namespace dfx = test::documents;

// Tests either call Open() and inspect the dialog without showing it modally, or let the runner
// create its own through a script. In the first case the fixture owns the dialog and frees it.
class BrowseDocumentRevisionsTest : public test::TDocumentsStoreTest {
public:
    void TearDown() override {
        // The dialog must go before the base class finishes the control library and frees the
        // application and screen. It is null in a test that uses the runner alone.
        if (Dialog) Dialog->Free();
        test::TDocumentsStoreTest::TearDown();
    }
    TBrowseDocumentRevisionsDialog* Open() {
        // The dialog has no owner, so the pointer kept here is the one TearDown frees. Call this
        // once per test: a second call would lose the first dialog.
        Dialog = Create<TBrowseDocumentRevisionsDialog>(nullptr, std::string(dfx::Beta));
        return Dialog;
    }
    // Turns the grid into text, child rows included, so that a test can compare rows, nesting and
    // images in one assertion.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        TdxTreeList* grid = Dialog->Grid_Documents;
        for (int i = 0; i < grid->AbsoluteCount(); ++i) {
            TdxTreeListNode* row = grid->AbsoluteItems(i);
            // The indent is two blanks a level. A child row has an empty document ID, so its text
            // starts with those two blanks and the blank of the separator: "   | Working".
            rows.push_back(std::string(size_t(2 * row->Level()), ' ') + Cell(row, Dialog->DocColumn_DocumentID) + " | " +
                           Cell(row, Dialog->DocColumn_RevisionID) + " | " + Cell(row, Dialog->DocColumn_RevisionGUID) +
                           " | image " + std::to_string(row->ImageIndex()));
        }
        return rows;
    }

    TBrowseDocumentRevisionsDialog* Dialog = nullptr;
};

TEST_F(BrowseDocumentRevisionsTest, AnOlderRevisionPreselectedIsFocusedAsAChildRowOfItsDocument) {
    Open()->Preselect(dfx::DOC1_Working);
    EXPECT_EQ(dfx::Specs, Dialog->Explorer->GetSelectedNodeGUID());
    // The document row's image is looked up from the file name rather than written as a number.
    // Child rows carry no image, hence -1.
    const std::string image = std::to_string(GetKindImageIndex("spec.pdf", true));
    EXPECT_EQ((std::vector<std::string>{"DOC-1 | A | " + std::string(dfx::DOC1_A) + " | image " + image,
                                        "   | Working | " + std::string(dfx::DOC1_Working) + " | image -1"}),
              Rows());
    TdxTreeListNode* focused = Dialog->Grid_Documents->FocusedNode();
    ASSERT_TRUE(focused);
    // Level 1 proves that the child row itself has the focus. Focus on its document's row would
    // give DOC1_A as the selected revision instead.
    EXPECT_EQ(1, focused->Level());
    EXPECT_TRUE(focused->IsVisible());
    EXPECT_EQ(dfx::DOC1_Working, Dialog->GetSelectedRevisionGUID());
    EXPECT_TRUE(Dialog->Button_Ok->Enabled());
}

TEST_F(BrowseDocumentRevisionsTest, NothingPreselectedShowsTheFirstFolderAndAnEmptyFolderDisablesOk) {
    Open()->Preselect("");
    // The first folder under the root is Misc, which holds no document.
    EXPECT_EQ(dfx::Misc, Dialog->Explorer->GetSelectedNodeGUID());
    EXPECT_EQ(0, Dialog->Grid_Documents->Count());
    EXPECT_FALSE(Dialog->Button_Ok->Enabled());
    // A folder with a document focused by the user: its latest revision focused, OK enabled.
    Dialog->Explorer->FillFolders(dfx::Specs);
    EXPECT_EQ(dfx::DOC1_A, Dialog->GetSelectedRevisionGUID());
    EXPECT_TRUE(Dialog->Button_Ok->Enabled());
}

// An unknown GUID is not treated like an empty one: the empty one falls back to the first folder,
// the unknown one selects nothing.
TEST_F(BrowseDocumentRevisionsTest, ARevisionNotFoundShowsNoFolderAndNoDocuments) {
    Open()->Preselect("0D37FFFF-0000-4000-8000-000000000001");
    EXPECT_EQ("", Dialog->Explorer->GetSelectedNodeGUID());
    EXPECT_EQ(0, Dialog->Grid_Documents->Count());
    EXPECT_FALSE(Dialog->Button_Ok->Enabled());
}

// The cases cover OK on the preselected row, OK and Cancel after choosing the child row, and a
// double click, which accepts without OK.
TEST_F(BrowseDocumentRevisionsTest, TheRunnerHandsBackTheChosenRevisionOrNothing) {
    struct Case {
        const char* Preselect;
        const char* Lines;
        std::string Expected;
    } cases[] = {
        {dfx::DOC1_A, "click Button_Ok\n", dfx::DOC1_A},
        {dfx::DOC1_A, "treelist-click Grid_Documents Revision=Working\nclick Button_Ok\n", dfx::DOC1_Working},
        {dfx::DOC1_A, "treelist-click Grid_Documents Revision=Working\nclick Button_Cancel\n", ""},
        {dfx::DOC1_A, "dblclick Grid_Documents 40 10\n", dfx::DOC1_A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        // Starting from "stale" shows that the runner clears the result on Cancel instead of
        // leaving it untouched.
        std::string chosen = "stale";
        Action = [&] { RunBrowseDocumentRevisionsDialog(dfx::Beta, c.Preselect, chosen); };
        // The modal is announced before "test-run" opens it, and the lines after that drive it.
        // The document row is expanded first so that the Working row can be clicked.
        RunScript(std::string("expect-modal TBrowseDocumentRevisionsDialog\ntest-run\n"
                              "check BrowseDocumentRevisionsDialog Caption \"Select Document Revision\"\n"
                              "treelist-expand Grid_Documents 0\n") +
                  c.Lines);
        EXPECT_EQ(c.Expected, chosen);
    }
    // Without a workspace the runner hands back nothing, even for a revision that exists. It is
    // called directly here, with no script to answer a dialog.
    std::string chosen = "stale";
    RunBrowseDocumentRevisionsDialog("", dfx::DOC1_A, chosen);
    EXPECT_EQ("", chosen);
}

}  // namespace
}  // namespace velmora
