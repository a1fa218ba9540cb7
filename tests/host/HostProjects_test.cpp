// The workspace manager's projects and the text editor's find dialog of the module, end to end:
// the script opens a project and documents, runs the editor's find command and drives the dialog.
#include "host/HostProjects.h"

#include "tests/support/HostRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;

// The text of the options file that holds the section, under the runner's root ("" when none).
std::string OptionsWithSection(const THostRunner& runner, const std::string& section) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runner.Root().Path())) {
        // Looks at regular .ini files and skips everything else. The first file that holds the
        // section is returned, and the order of the walk is unspecified, so the section is
        // expected in a single file.
        if (!entry.is_regular_file() || entry.path().extension() != ".ini") continue;
        // Binary mode keeps the line ends as they were written, which is why the reader of the
        // keys strips a trailing '\r'.
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find("[" + section + "]") != std::string::npos) return text.str();
    }
    return "";
}

TEST(HostProjects, AScriptOpensAndFocusesAProjectWhoseOpenDocumentsTheHostKnows) {
    // The list of projects is shared by the whole process, so each of these tests empties it
    // before and after.
    CloseHostProjects();
    THostProject& board = OpenHostProject("Board", {"/w/a.txt", "/w/b.txt"});
    OpenHostProject("Other", {"/w/c.txt"});
    ASSERT_EQ(2u, HostProjects().size());
    // Opening a project also focuses it, so the last one opened is the focused one.
    EXPECT_EQ("Other", FocusedHostProject()->Name());
    OpenHostProject("Board", {"/w/a.txt"});
    // Compares addresses: opening a name that is already open gives back the same object, and the
    // reference taken at first is still good after another project was added.
    EXPECT_EQ(&board, FocusedHostProject()) << "the open project again, its documents replaced";
    int32_t count = 0;
    EXPECT_EQ(S_OK, board.GetLogicalDocumentCount(&count));
    EXPECT_EQ(1, count);
    ComPtr<IWorkspaceDocument> document;
    // Indexes start at 0. After the second opening Board has one document instead of two, so index
    // 1 is out of range.
    EXPECT_EQ(E_INVALIDARG, board.GetLogicalDocument(1, document.Put()));
    EXPECT_EQ(S_OK, board.GetLogicalDocument(0, document.Put()));
    // The start value -5 is not an expected answer, so the 0 below must have been written by the
    // call.
    int32_t open = -5;
    EXPECT_EQ(S_OK, document->GetIsOpen(&open));
    EXPECT_EQ(0, open) << "no host document of that file is open";
    CloseHostProjects();
    EXPECT_EQ(nullptr, FocusedHostProject());
}

TEST(HostProjects, AProjectAnswersThePanelsImportWithTheScriptedFlag) {
    CloseHostProjects();
    THostProject& board = OpenHostProject("Board", {"/w/a.txt"});
    ComPtr<IProjectImport> import;
    // The cast picks the project interface whose QueryInterface is called, and the import
    // interface is then reached through it as a client would do.
    ASSERT_EQ(S_OK, static_cast<IWorkspaceProject&>(board).QueryInterface(IProjectImport::IID, import.PutVoid()));
    // Both flags are tried with both kinds, which shows that the answer follows the flag and not
    // the kind. True comes back as -1 and false as 0.
    const struct {
        bool Answer;
        int32_t Kind, Changed;
    } cases[] = {{false, 2, 0}, {true, 1, -1}, {true, 2, -1}, {false, 1, 0}};
    for (const auto& c : cases) {
        SetProjectImportAnswer(c.Answer);
        int32_t changed = 5;
        EXPECT_EQ(S_OK, import->ImportIntoWorkspace(c.Kind, &changed));
        EXPECT_EQ(c.Changed, changed);
    }
    EXPECT_EQ(E_POINTER, import->ImportIntoWorkspace(2, nullptr));
    // Sets the flag back, as it is kept outside the project and would reach later tests.
    SetProjectImportAnswer(false);
    CloseHostProjects();
}

class HostFindDialog : public ::testing::Test {
protected:
    // Runs a script to its end and reports a failing exit code with the run's output. The run is
    // returned in either case, so the caller's checks still add their own messages.
    THostRun Run(const std::string& script) {
        THostRun run = Runner.Run(script);
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    THostRunner Runner;
};

TEST_F(HostFindDialog, WithoutProjectsTheFindInFilesPageSearchesDirectories) {
    // The expected dialog is announced before the command that opens it, and the lines up to the
    // click on btnOK drive that dialog. No project or document is opened, so those two choices are
    // disabled and the directories choice is preselected.
    THostRun run = Run(
        "start\n"
        "expect-modal TFindInFilesDlg\n"
        "editor-search find 68\n"
        "check rbF2Project Enabled False\n"
        "check rbF2Open Enabled False\n"
        "check rbF2Directories Checked True\n"
        "type needle\n"
        "type hedF2FileMask \"/data/*.txt\"\n"
        "click btnOK\n"
        "stop\n");
    EXPECT_TRUE(run.Has("editor-search command 68 text \"needle\"")) << run.Text();
    // Saved through the host's options when the module finished, twenty keys in their order.
    const std::string options = OptionsWithSection(Runner, "SearchSettings");
    const size_t section = options.find("[SearchSettings]");
    ASSERT_NE(std::string::npos, section) << "no options file holds the search settings";
    std::vector<std::string> keys;
    std::istringstream lines(options.substr(section));
    std::string line;
    std::getline(lines, line);
    // Reads the keys up to an empty line or the next section. With CRLF line ends a blank line
    // arrives as "\r"; it is stripped to nothing and skipped, and reading goes on to the next
    // header or the end.
    while (std::getline(lines, line) && !line.empty() && line[0] != '[') {
        if (line.back() == '\r') line.pop_back();
        if (!line.empty()) keys.push_back(line);
    }
    // TextToFind and FileMask hold what the script typed. True is stored as -1 and false as 0. The
    // list is compared as a whole, so a changed order or an additional key fails as well.
    const std::vector<std::string> expected = {
        "TextToFind=needle", "ReplaceWith=",    "PromptOnReplace=-1", "CaseSensitive=0",          "WholeWordsOnly=0",
        "RegularExpr=0",     "WrapSearch=0",    "ShowNotFound=-1",    "ReplaceAll=0",             "InReplace=0",
        "FirstSearch=0",     "GotoLineNumber=0", "FileMask=/data/*.txt", "IncludeSubDirs=0",      "SearchHiddenText=0",
        "OpenInEditor=0",    "Target=2",        "Direction=0",        "Scope=0",                  "Origin=1"};
    EXPECT_EQ(expected, keys);
}

TEST_F(HostFindDialog, AFocusedProjectOfTwoDocumentsEnablesItsChoice) {
    // The project brings two documents, and one of them is also opened as a SCH document, so both
    // choices are enabled here. Once the project is chosen the file mask no longer applies and is
    // disabled.
    THostRun run = Run(
        "start\n"
        "project Board /w/a.txt /w/b.txt\n"
        "document SCH /w/b.txt\n"
        "expect-modal TReplaceInFilesDlg\n"
        "editor-search replace 71\n"
        "check rbR2Project Enabled True\n"
        "check rbR2Open Enabled True\n"
        "check btnReplaceAll Visible True\n"
        "click rbR2Project\n"
        "check hedR2FileMask Enabled False\n"
        "type hedR2TextToFind needle\n"
        "type hedR2ReplWith thread\n"
        "click btnReplaceAll\n"
        "stop\n");
    EXPECT_TRUE(run.Has("host project Board focused with 2 documents")) << run.Text();
    EXPECT_TRUE(run.Has("editor-search command 71 text \"needle\"")) << run.Text();
}

}  // namespace
