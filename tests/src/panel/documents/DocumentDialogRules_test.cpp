// The window-free rules of the document dialogs and the create-document wizard, as tables.
#include "src/panel/documents/DocumentDialogRules.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

// The rows list their flags by position, in the order TPropertiesControls declares its fields, so
// reordering that struct would change what the rows mean without a compile error. The loop then
// compares field by field, which names the control that is wrong. For example, NewDocument must
// hide the stored file name, show the chooser and leave both the ID and the title editable.
TEST(DocumentPropertiesModes, EachModeOffersItsControls) {
    const struct {
        TPropertiesMode Mode;
        TPropertiesControls Expected;
    } rows[] = {
        {TPropertiesMode::Edit, {true, false, true, false, true}},
        {TPropertiesMode::ViewOnly, {true, true, true, false, false}},
        {TPropertiesMode::NewDocument, {false, false, false, true, true}},
    };
    for (const auto& row : rows) {
        // The mode's number goes into a failure's text, since the rows share the same expectations
        // and a bare failure would not tell which row it came from.
        SCOPED_TRACE(int(row.Mode));
        const TPropertiesControls got = PropertiesControlsFor(row.Mode);
        EXPECT_EQ(row.Expected.DocumentIDReadOnly, got.DocumentIDReadOnly);
        EXPECT_EQ(row.Expected.TitleReadOnly, got.TitleReadOnly);
        EXPECT_EQ(row.Expected.FilenameShown, got.FilenameShown);
        EXPECT_EQ(row.Expected.FilePathShown, got.FilePathShown);
        EXPECT_EQ(row.Expected.FolderButtonShown, got.FolderButtonShown);
        // The stored file name and the chooser of a new file share one place: one shows.
        EXPECT_NE(got.FilenameShown, got.FilePathShown);
    }
}

// A name passes when something is left after trimming, and the check itself does not look at what
// is left, so "..", slashes and a name of 10000 characters pass. The literal "a\x01" "b" is split
// because a hex escape takes all the hex digits that follow it: written as one literal, \x01b
// would be a single character.
TEST(DocumentFolderName, BlanksAreNoNameAnythingElseIsKeptAsTyped) {
    const struct {
        std::string Name;
        bool Passes;
    } rows[] = {
        {"", false},
        {"   ", false},
        {"\t \t", false},
        {" Datasheets ", true},
        {"a\\b/c", true},
        {"..", true},
        {"\x01\x02", false},  // control characters at the ends are trimmed like blanks
        {"a\x01" "b", true},
        {std::string(10000, 'x'), true},
        {"\xd0\x94\xd0\xbe\xd0\xba\xd1\x83\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd1\x8b", true},
    };
    for (const auto& row : rows) {
        // The cut to 20 characters keeps the 10000-character row from flooding a failure's output.
        // Shorter names, the empty one included, come through whole.
        SCOPED_TRACE(row.Name.substr(0, 20));
        const TCheckResult check = CheckFolderName(row.Name);
        EXPECT_EQ(row.Passes, check.Passed);
        EXPECT_EQ(row.Passes ? "" : "Please enter a name for the folder.", check.Message);
    }
}

// One message is given at a time. With both fields empty the title's message wins, and the
// description's appears once the title holds more than blanks. Blanks around real text do not
// matter, as the " B " row shows.
TEST(ReleaseRevisionInput, TheTitleIsCheckedBeforeTheDescription) {
    const struct {
        const char* Title;
        const char* Description;
        const char* Message;  // empty: passes
    } rows[] = {
        {"", "", "Please enter a title for the new revision."},
        {"  ", "Why", "Please enter a title for the new revision."},
        {"B", "", "Please enter a description for the new revision."},
        {"B", " \t", "Please enter a description for the new revision."},
        {" B ", " Why ", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.Title) + "|" + row.Description);
        const TCheckResult check = CheckReleaseInput(row.Title, row.Description);
        // Whether a row passes is read from its message: an empty one means the input is accepted.
        // A result that passed but still carried a text would fail on the next line.
        EXPECT_EQ(*row.Message == 0, check.Passed);
        EXPECT_EQ(row.Message, check.Message);
    }
}

// For a new document the order is ID, folder, file, library check, title. The last row shows the
// end of it: with an existing file and no title, the library check has already been called when
// the title is refused. The library check runs just for a file that exists, so "/docs/new.txt"
// passes without it.
TEST(RevisionPropertiesInput, ChecksRunInTheirOrderAndTheFileOnlyForANewDocument) {
    // The set stands in for the disk and is matched exactly. The row " /lib/R1.SymLib " can
    // therefore reach the library check only if the path is trimmed before the existence test.
    std::set<std::string> existing{"/lib/R1.SymLib", "/docs/a.pdf"};
    std::vector<std::string> libraryChecked;
    auto exists = [&](const std::string& Path) { return existing.count(Path) > 0; };
    // Each call is recorded before the answer is given, so a refusal counts as asked too. When it
    // returns false the overall check fails with an empty message, which keeps the user from being
    // told twice.
    auto library = [&](const std::string& Path) {
        libraryChecked.push_back(Path);
        return Path != "/lib/R1.SymLib";  // the library lacks its component
    };
    using M = TPropertiesMode;
    const struct {
        M Mode;
        TRevisionPropertiesInput Input;
        bool Passes;
        const char* Message;
        bool LibraryAsked;
    } rows[] = {
        {M::Edit, {"", "", "", ""}, false, "Please enter a document ID.", false},
        {M::Edit, {" ", "F", "", "T"}, false, "Please enter a document ID.", false},
        {M::Edit, {"D", "", "", ""}, false, "Please select the folder in which to store the document.", false},
        {M::Edit, {"D", "F", "", ""}, false, "Please enter a title.", false},
        {M::Edit, {"D", "F", "", "T"}, true, "", false},  // no file is asked for when editing
        {M::ViewOnly, {"D", "F", "", "T"}, true, "", false},
        {M::NewDocument, {"D", "F", "  ", "T"}, false, "Please select an existing file or enter a file name.", false},
        {M::NewDocument, {"D", "", "  ", ""}, false, "Please select the folder in which to store the document.", false},
        {M::NewDocument, {"D", "F", "/docs/new.txt", "T"}, true, "", false},  // a new, empty file
        {M::NewDocument, {"D", "F", "/docs/a.pdf", "T"}, true, "", true},
        {M::NewDocument, {"D", "F", " /lib/R1.SymLib ", "T"}, false, "", true},  // told by the library check
        {M::NewDocument, {"D", "F", "/docs/a.pdf", ""}, false, "Please enter a title.", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(int(row.Mode)) + " " + row.Input.DocumentID + "|" + row.Input.FolderGUID + "|" +
                     row.Input.FilePath + "|" + row.Input.Title);
        // The recorder is shared by the rows, so it is emptied first; otherwise one call would
        // make the later rows look as if they had asked as well.
        libraryChecked.clear();
        const TCheckResult check = CheckRevisionProperties(row.Mode, row.Input, exists, library);
        EXPECT_EQ(row.Passes, check.Passed);
        EXPECT_EQ(row.Message, check.Message);
        EXPECT_EQ(row.LibraryAsked, !libraryChecked.empty());
    }
}

// The file name is what follows the last slash, and the base name ends at its first dot, not its
// last: "report.v2.pdf" gives "report", not "report.v2". The base name is empty both when the name
// starts with a dot and when it has no dot, as with "README".
TEST(CreateDocumentSource, AChosenFileProposesItsNameAndItsNameUpToTheFirstDot) {
    const struct {
        const char* Path;
        const char* FileName;
        const char* BaseName;
    } rows[] = {
        {"/home/u/report.v2.pdf", "report.v2.pdf", "report"},
        {"/home/u/.profile", ".profile", ""},
        {"/home/u/.a.b", ".a.b", ""},
        {"/home/u/README", "README", ""},
        {"/home/u/R1.SymLib", "R1.SymLib", "R1"},
        {"/home/u/x.", "x.", "x"},
        {"relative.name.txt", "relative.name.txt", "relative"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Path);
        const TSourceProposal proposal = ProposeFromSourcePath(row.Path);
        EXPECT_EQ(row.FileName, proposal.FileName);
        EXPECT_EQ(row.BaseName, proposal.BaseName);
    }
}

// The wizard checks ID, folder, title and then file name, and stops at the first that is blank.
// Rows with several blanks pin the order: {"D", "", "", ""} must complain about the folder. A
// folder is given here as a path of names, such as "Specs/Old".
TEST(CreateDocumentProperties, ChecksRunInTheirOrder) {
    const struct {
        TWizardPropertiesInput Input;
        const char* Message;
    } rows[] = {
        {{"", "", "", ""}, "Please enter a document ID."},
        {{"  ", "Specs", "T", "f"}, "Please enter a document ID."},
        {{"D", "", "", ""}, "Please select the folder in which to store the document."},
        {{"D", "Specs", " ", ""}, "Please enter a title."},
        {{"D", "Specs", "T", "\t"}, "Please specify a file name."},
        {{"D", "Specs/Old", "T", "f.txt"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Message);
        const TCheckResult check = CheckWizardProperties(row.Input);
        EXPECT_EQ(*row.Message == 0, check.Passed);
        EXPECT_EQ(row.Message, check.Message);
    }
}

// The rows depend on two choices. An empty SourcePath means a new file, and EditFile adds the lock
// and open rows, so there are 5 rows with it and 3 without. The blanks around the inputs must not
// reach the descriptions.
TEST(CreateDocumentSummary, RowsAndStepsFollowTheSourceAndTheEditChoice) {
    TSummaryInput input;
    input.DocumentID = " DOC-2 ";
    input.Title = " Report ";
    input.FileName = " new.txt ";

    input.EditFile = true;
    const std::vector<TSummaryRow> editing = BuildSummaryRows(input);
    ASSERT_EQ(5u, editing.size());
    EXPECT_EQ("A document with ID \"DOC-2\" will be created.", editing[0].Description);
    EXPECT_EQ("A document working revision with the title \"Report\" will be created.", editing[1].Description);
    EXPECT_EQ("A new file \"new.txt\" will be created and attached to the working revision.", editing[2].Description);
    EXPECT_EQ("The working revision will be locked so that no other user can upload changes to it.",
              editing[3].Description);
    EXPECT_EQ("The file will be opened for editing.", editing[4].Description);
    // A row with an empty command describes a further effect of the step above it. Creating the
    // document thus covers rows 0 to 2, while locking and opening are steps of their own.
    const std::vector<std::string> commands{"AddDocument", "", "", "Lock", "OpenForEditing"};
    for (size_t i = 0; i < editing.size(); ++i) EXPECT_EQ(commands[i], editing[i].Command) << i;

    // The input is reused with FileName still set, so this also shows that a source path takes
    // precedence: the third row names "report.v2.pdf" and not "new.txt".
    input.EditFile = false;
    input.SourcePath = "/home/u/report.v2.pdf";
    const std::vector<TSummaryRow> plain = BuildSummaryRows(input);
    ASSERT_EQ(3u, plain.size());
    EXPECT_EQ("The existing file \"report.v2.pdf\" will be attached to the working revision.", plain[2].Description);
    // Counting the non-empty commands gives the number of steps to run, here one for three rows.
    int steps = 0;
    for (const TSummaryRow& row : plain) steps += row.Command.empty() ? 0 : 1;
    EXPECT_EQ(1, steps);
}

// A step is named by the index of its own row, and its range runs on until the next row that has a
// command. Step 0 therefore gives {0, 1, 2} and stops before the lock at 3. An index outside the
// five rows, 5 or -1, gives an empty list.
TEST(CreateDocumentSummary, AStepMarksItsRowAndTheDescriptionsAfterIt) {
    TSummaryInput input;
    input.DocumentID = "D";
    input.Title = "T";
    input.FileName = "f";
    input.EditFile = true;
    const std::vector<TSummaryRow> rows = BuildSummaryRows(input);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), RowsOfStep(rows, 0));
    EXPECT_EQ((std::vector<int>{3}), RowsOfStep(rows, 3));
    EXPECT_EQ((std::vector<int>{4}), RowsOfStep(rows, 4));
    EXPECT_TRUE(RowsOfStep(rows, 5).empty());
    EXPECT_TRUE(RowsOfStep(rows, -1).empty());
}

}  // namespace
}  // namespace velmora
