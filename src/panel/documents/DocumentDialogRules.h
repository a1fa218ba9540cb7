#pragma once
// The rules of the document dialogs and the create-document wizard that need no window: which
// controls a properties mode offers, the order of the input checks with their texts, what a
// chosen source file proposes, and the operations the wizard lists and runs. The dialogs and
// the wizard read their edits into these structures and act on the answers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// How the revision properties dialog is used.
enum class TPropertiesMode : uint8_t { Edit = 0, ViewOnly = 1, NewDocument = 2 };

struct TPropertiesControls {
    bool DocumentIDReadOnly;
    bool TitleReadOnly;        // and the description
    bool FilenameShown;        // the stored file name (read-only in every mode)
    bool FilePathShown;        // the file chooser of a new document
    bool FolderButtonShown;
};
TPropertiesControls PropertiesControlsFor(TPropertiesMode Mode);

// The outcome of a check: Passed, or refused with Message (empty when the check that refused has
// already told the user, as the library-component check does).
struct TCheckResult {
    bool Passed = true;
    std::string Message;
    static TCheckResult Pass() { return {}; }
    static TCheckResult Refuse(std::string Text) { return {false, std::move(Text)}; }
};

// A name of blanks only is no folder name.
TCheckResult CheckFolderName(const std::string& Name);

// The release dialog: a title, then a description.
TCheckResult CheckReleaseInput(const std::string& Title, const std::string& Description);

struct TRevisionPropertiesInput {
    std::string DocumentID;
    std::string FolderGUID;
    std::string FilePath;  // read in the new-document mode only
    std::string Title;
};
// Document ID, folder, (new document: file path; an existing file must pass LibraryCheck, which
// tells the user itself), title. The description may stay empty.
TCheckResult CheckRevisionProperties(TPropertiesMode Mode, const TRevisionPropertiesInput& Input,
                                     const std::function<bool(const std::string&)>& FileExists,
                                     const std::function<bool(const std::string&)>& LibraryCheck);

// ---- the create-document wizard

// What a chosen file proposes: the file name (with its extension) as file name and document ID,
// the part before the first "." as title and description (empty when the name has no "." after
// its first character).
struct TSourceProposal {
    std::string FileName;
    std::string BaseName;
};
TSourceProposal ProposeFromSourcePath(const std::string& Path);

struct TWizardPropertiesInput {
    std::string DocumentID;
    std::string FolderText;
    std::string Title;
    std::string FileName;
};
// Document ID, folder, title, file name; each blank one refuses with its text.
TCheckResult CheckWizardProperties(const TWizardPropertiesInput& Input);

// The step commands of the summary rows; rows with an empty command only describe.
inline constexpr const char* StepCommandAddDocument = "AddDocument";
inline constexpr const char* StepCommandLock = "Lock";
inline constexpr const char* StepCommandOpenForEditing = "OpenForEditing";

struct TSummaryRow {
    std::string Description;
    std::string Command;
};
struct TSummaryInput {
    std::string DocumentID;   // trimmed here
    std::string Title;        // trimmed here
    std::string FileName;     // trimmed here; the new file's name
    std::string SourcePath;   // the existing file; empty for a new file
    bool EditFile = false;
};
std::vector<TSummaryRow> BuildSummaryRows(const TSummaryInput& Input);

// Rows from Start (a row with a command) up to the next row with a command: the rows a step's
// outcome marks. Empty for a Start out of range.
std::vector<int> RowsOfStep(const std::vector<TSummaryRow>& Rows, int Start);

}  // namespace velmora
