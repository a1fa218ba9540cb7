// "Folder Name" as "Add Folder" and "Rename Folder": what it proposes, what it refuses and what
// it hands back.
#include "src/panel/documents/Form_DocumentFolderName.h"

#include "tests/src/panel/documents/DocumentDialogTesting.h"

namespace velmora {
namespace {

using FolderNameDialog = test::TDocumentDialogTest;

// RunScript drives the dialog that Action opens. Three spaces count as no name: the first OK gives
// a message and leaves the dialog open, so the next set and click act on the same dialog.
TEST_F(FolderNameDialog, AddProposesNewFolderRefusesBlanksAndGivesTheTrimmedName) {
    // The stale start value shows that the runner overwrites name.
    std::string name = "stale";
    bool result = false;
    Action = [&] { result = RunAddFolderDialog(name); };
    RunScript(
        "expect-modal TDocumentFolderNameDialog\n"
        "test-run\n"
        "check Edit_FolderName Text \"New Folder\"\n"
        "check Label_FolderName Caption \"Please enter a name for the folder:\"\n"
        "set Edit_FolderName Text \"   \"\n"
        "click Button_Ok\n"
        "set Edit_FolderName Text \" Datasheets \"\n"
        "click Button_Ok\n");
    EXPECT_TRUE(result);
    EXPECT_EQ("Datasheets", name);
    // One message for two OKs: the blank name caused it, and " Datasheets " passed and came back
    // as "Datasheets".
    EXPECT_EQ(std::vector<std::string>{"Please enter a name for the folder."}, Messages());
    EXPECT_EQ(std::vector<std::string>{"Error"}, Captions());
}

TEST_F(FolderNameDialog, CancelGivesNothing) {
    std::string name = "stale";
    // Starts true, so the check below fails unless the runner returned false.
    bool result = true;
    Action = [&] { result = RunAddFolderDialog(name); };
    RunScript(
        "expect-modal TDocumentFolderNameDialog\n"
        "test-run\n"
        "set Edit_FolderName Text Typed\n"
        "click Button_Cancel\n");
    EXPECT_FALSE(result);
    // Cancel empties name: neither "stale" nor "Typed" may reach the caller.
    EXPECT_EQ("", name);
}

TEST_F(FolderNameDialog, RenameShowsTheCurrentNameAndMayGiveItBackUnchanged) {
    std::string name;
    bool result = false;
    Action = [&] { result = RunRenameFolderDialog(Opamps, name); };
    RunScript(
        "expect-modal TDocumentFolderNameDialog\n"
        "test-run\n"
        "check Edit_FolderName Text Opamps\n"
        "click Button_Ok\n");
    // OK on an unchanged name still counts as success, so a caller that wants to skip a needless
    // rename must compare the names itself.
    EXPECT_TRUE(result);
    EXPECT_EQ("Opamps", name);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(FolderNameDialog, RenameOfNoFolderShowsNoDialog) {
    std::string name = "stale";
    // Called without Action or a script, because no dialog should open for an empty GUID or for
    // one that matches no folder.
    EXPECT_FALSE(RunRenameFolderDialog("", name));
    EXPECT_EQ("", name);
    EXPECT_FALSE(RunRenameFolderDialog("{00000000-0000-0000-0000-000000000000}", name));
}

}  // namespace
}  // namespace velmora
