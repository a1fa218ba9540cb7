// "Choose Folder" and "Choose Category" over the Documents tab's store, driven as a user would:
// which nodes OK accepts in each runner, the root never chosen where it is excluded (by OK nor
// by a double click), what the runners hand back, and the dialog's picture.
#include "src/panel/Form_WorkspaceSelector.h"

#include "platform/gdi/Surface.h"
#include "rtl/xp/WinXPButtons.h"
#include "src/panel/Form_WorkspaceSelector_Dialog.h"
#include "src/panel/Frame_WorkspaceExplorer.h"
#include "tests/src/panel/documents/DocumentsTesting.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

namespace dfx = test::documents;

// Adds nothing to the store fixture; the type exists so that these tests run under a suite name of
// their own.
class WorkspaceSelectorTest : public test::TDocumentsStoreTest {};

// IsSelectionValid for each node focused by code, under each excluded GUID the runners use.
TEST_F(WorkspaceSelectorTest, OkIsEnabledExactlyForANodeOtherThanTheExcludedOne) {
    struct Case {
        const char* Excluded;
        const char* Focus;  // a folder GUID, or Beta for the root
        bool Valid;
    } cases[] = {
        {dfx::Beta, dfx::Specs, true},   // ChooseDocumentFolder: folders yes,
        {dfx::Beta, dfx::Old, true},
        {dfx::Beta, dfx::Beta, false},   // the root no
        {dfx::Specs, dfx::Specs, false}, // moving Specs: not Specs itself,
        {dfx::Specs, dfx::Old, true},    // but its subfolder (the move checks that itself)
        {dfx::Specs, dfx::Beta, true},   // and the root
        {"", dfx::Beta, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Excluded) + " / " + c.Focus);
        auto* dialog = Create<TWorkspaceSelectorDialog>(nullptr, std::string(dfx::Beta));
        // The exclusion goes in before the fill: the fill focuses a node and the button is updated
        // there and then, so an exclusion set afterwards would not be reflected in Button_Ok.
        dialog->FExcludedGUID = c.Excluded;
        dialog->Explorer->FillFolders(c.Focus);
        // The fill's focusing ran UpdateOkButton through the frame's change event.
        EXPECT_EQ(c.Valid, dialog->IsSelectionValid());
        // The line above asks the rule directly, this one reads the state that the change event
        // left behind; a frame that stopped raising the event could fail here alone.
        EXPECT_EQ(c.Valid, dialog->Button_Ok->Enabled());
        dialog->Free();
    }
}

TEST_F(WorkspaceSelectorTest, NothingFocusedLeavesOkDisabledUntilANodeIsClicked) {
    auto* dialog = Create<TWorkspaceSelectorDialog>(nullptr, std::string(dfx::Beta));
    dialog->FExcludedGUID = dfx::Beta;
    dialog->Explorer->FillFolders({});
    EXPECT_FALSE(dialog->Button_Ok->Enabled());
    dialog->Explorer->FocusFirstChild();
    EXPECT_TRUE(dialog->Button_Ok->Enabled());
    dialog->Free();
}

TEST_F(WorkspaceSelectorTest, ChooseDocumentFolderHandsBackTheClickedFolder) {
    bool chosen = false;
    // A value no runner hands back, so the final check proves that the runner wrote the string.
    std::string folder = "stale";
    Action = [&] { chosen = ChooseDocumentFolder(dfx::Beta, dfx::Specs, folder); };
    // The modal is announced before test-run because the dialog opens while the action is still
    // running; the script then works inside its modal loop. Specs is expanded first since Old is
    // its subfolder and has no visible row until then.
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "check WorkspaceSelectorDialog Caption \"Choose Folder\"\n"
        "treelist-expand Grid_Names \"Document Folders=Specs\"\n"
        "treelist-click Grid_Names \"Document Folders=Old\"\n"
        "click Button_Ok\n");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dfx::Old, folder);
}

TEST_F(WorkspaceSelectorTest, TheRootIsRefusedByOkAndByADoubleClickInChooseDocumentFolder) {
    // Starts as true and folder as a stale text, so both must be overwritten for the checks after
    // the script to pass.
    bool chosen = true;
    std::string folder = "stale";
    Action = [&] { chosen = ChooseDocumentFolder(dfx::Beta, dfx::Specs, folder); };
    // The points given to dblclick are fixed pixels in the grid: y 28 falls on Beta's row here,
    // and y 46 on Misc's in the next test. A change of header or row height moves the rows away
    // from them. The pump lets a posted close take effect before Visible is checked.
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "treelist-click Grid_Names \"Document Folders=Beta\"\n"
        "check Button_Ok Enabled False\n"
        "dblclick Grid_Names 40 28\n"
        "pump\n"
        // Still open: the double click on the root closed nothing, and OK still refuses it.
        "check TWorkspaceSelectorDialog Visible True\n"
        "check Button_Ok Enabled False\n"
        "click Button_Cancel\n");
    EXPECT_FALSE(chosen);
    EXPECT_EQ("", folder);
}

TEST_F(WorkspaceSelectorTest, ADoubleClickOnAFolderChoosesIt) {
    bool chosen = false;
    std::string folder;
    Action = [&] { chosen = ChooseDocumentFolder(dfx::Beta, dfx::Misc, folder); };
    // No click on Button_Ok follows: the double click itself has to end the modal loop, with Misc
    // focused by the click before it.
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "treelist-click Grid_Names \"Document Folders=Misc\"\n"
        "dblclick Grid_Names 60 46\n");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dfx::Misc, folder);
}

TEST_F(WorkspaceSelectorTest, TheOrRootRunnersHandBackTheRootsWorkspaceOrTheNode) {
    // Node and Root are what the runner must hand back, and one of them is empty whenever a choice
    // is made: Beta clicked gives Root, a node below it gives Node. A null Node marks a row where
    // OK must stay disabled and the script cancels.
    struct Case {
        bool Folders;
        const char* Exclude;
        const char* Click;  // "Column=Text"
        const char* Node;
        const char* Root;
    } cases[] = {
        {true, dfx::Specs, "\"Document Folders=Beta\"", "", dfx::Beta},
        {true, dfx::Specs, "\"Document Folders=Misc\"", dfx::Misc, ""},
        {false, dfx::Chip, "Categories=Beta", "", dfx::Beta},
        {false, dfx::Resistors, "Categories=Resistors", nullptr, nullptr},  // excluded: OK stays off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Click);
        bool chosen = false;
        std::string node = "stale", root = "stale";
        Action = [&] {
            chosen = c.Folders ? ChooseDocumentFolderOrRoot(dfx::Beta, {}, c.Exclude, node, root)
                               : ChooseCategoryOrRoot(dfx::Beta, {}, c.Exclude, node, root);
        };
        const std::string caption = c.Folders ? "Choose Folder" : "Choose Category";
        // Row 0 is the root; expanding it gives the nodes below it visible rows to click. The tail
        // depends on the row: with Specs excluded and Misc clicked it is OK, with Resistors both
        // excluded and clicked it checks the button and cancels.
        RunScript("expect-modal TWorkspaceSelectorDialog\n"
                  "test-run\n"
                  "check WorkspaceSelectorDialog Caption \"" + caption + "\"\n"
                  "treelist-expand Grid_Names 0\n"
                  "treelist-click Grid_Names " + std::string(c.Click) + "\n" +
                  (c.Node ? "click Button_Ok\n" : "check Button_Ok Enabled False\nclick Button_Cancel\n"));
        EXPECT_EQ(c.Node != nullptr, chosen);
        EXPECT_EQ(c.Node ? c.Node : "", node);
        EXPECT_EQ(c.Root ? c.Root : "", root);
    }
}

TEST_F(WorkspaceSelectorTest, ChooseCategoryRefusesTheRootAndTakesACategory) {
    bool chosen = false;
    std::string category;
    Action = [&] { chosen = ChooseCategory(dfx::Beta, dfx::Resistors, category); };
    // The dialog opens on Resistors, which is not the excluded root, so OK is on before any click.
    // Expanding row 1 then brings Chip into view.
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "check Button_Ok Enabled True\n"
        "treelist-click Grid_Names Categories=Beta\n"
        "check Button_Ok Enabled False\n"
        "treelist-expand Grid_Names 1\n"
        "treelist-click Grid_Names Categories=Chip\n"
        "click Button_Ok\n");
    EXPECT_TRUE(chosen);
    EXPECT_EQ(dfx::Chip, category);
}

TEST_F(WorkspaceSelectorTest, AnEmptyWorkspaceShowsNothingAndAnswersFalse) {
    std::string node = "stale", root = "stale";
    // No modal dialog may show: the script driver would have nothing to answer it.
    EXPECT_FALSE(ChooseDocumentFolder("", dfx::Specs, node));
    EXPECT_FALSE(ChooseCategory("", dfx::Chip, node));
    EXPECT_FALSE(ChooseDocumentFolderOrRoot("", {}, {}, node, root));
    EXPECT_FALSE(ChooseCategoryOrRoot("", {}, {}, node, root));
    EXPECT_EQ("", node);
    EXPECT_EQ("", root);
}

TEST_F(WorkspaceSelectorTest, ChooseFolderLooksAsItsCommittedPicture) {
    std::string folder;
    Action = [&] { ChooseDocumentFolder(dfx::Beta, dfx::Old, folder); };
    bool compared = false;
    // The picture has to be taken while the dialog is modal, when the test body is itself waiting
    // in RunScript, so it is done by a script command. The lambda refers to compared, a local,
    // which is why the command is unregistered before the test ends.
    backend::RegisterPresenterCommand("test-picture", "", "compares the dialog in front with its picture",
                                      [&](const std::vector<std::string>&, std::string&) {
                                          TCustomForm* form = backend::ScriptDriver().CurrentModal();
                                          if (!form) return false;
                                          HBITMAP screen = win::ComposeScreen();
                                          HBITMAP part = gdi::CreateSurfaceBitmap(form->Width(), form->Height());
                                          HDC dc = CreateCompatibleDC(nullptr);
                                          SelectObject(dc, part);
                                          HDC screenDC = CreateCompatibleDC(nullptr);
                                          SelectObject(screenDC, screen);
                                          // The source corner is the form's place on the screen,
                                          // so the dialog lands at 0, 0 of its own bitmap whatever
                                          // its position.
                                          BitBlt(dc, 0, 0, form->Width(), form->Height(), screenDC, form->Left(),
                                                 form->Top(), SRCCOPY);
                                          // The DCs go first: a bitmap still selected into a DC
                                          // cannot be deleted, and part is deleted below.
                                          DeleteDC(screenDC);
                                          DeleteDC(dc);
                                          EXPECT_TRUE(test::MatchesGolden(part, "panel/choose_folder.png"));
                                          DeleteObject(part);
                                          compared = true;
                                          return true;
                                      });
    // The pump comes before test-picture so that pending painting is finished when the screen is
    // composed.
    RunScript(
        "expect-modal TWorkspaceSelectorDialog\n"
        "test-run\n"
        "pump\n"
        "test-picture\n"
        "click Button_Cancel\n");
    backend::UnregisterPresenterCommand("test-picture");
    // Guards against a pass in which the script never reached the comparison.
    EXPECT_TRUE(compared);
}

}  // namespace
}  // namespace velmora
