/*
 * Decides what the document dialogs offer, accept and announce, working on plain values instead of
 * controls. The checks run in a fixed order and stop at the first failure, so the user gets one
 * message at a time. For the wizard, a source path yields proposed texts, the edited texts are
 * checked, and summary rows are built from them. Those rows double as the list of steps, since a
 * row's command names the operation to run and RowsOfStep finds the rows that share its outcome.
 */
#include "src/panel/documents/DocumentDialogRules.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace velmora {

TPropertiesControls PropertiesControlsFor(TPropertiesMode Mode) {
    switch (Mode) {
        case TPropertiesMode::Edit:
            return {true, false, true, false, true};
        case TPropertiesMode::ViewOnly:
            return {true, true, true, false, false};
        case TPropertiesMode::NewDocument:
            return {false, false, false, true, true};
    }
    // A mode value outside the enumeration gets the view-only set, so it unlocks no field.
    return {true, true, true, false, false};
}

TCheckResult CheckFolderName(const std::string& Name) {
    if (Trim(Name).empty()) return TCheckResult::Refuse("Please enter a name for the folder.");
    return TCheckResult::Pass();
}

TCheckResult CheckReleaseInput(const std::string& Title, const std::string& Description) {
    if (Trim(Title).empty()) return TCheckResult::Refuse("Please enter a title for the new revision.");
    if (Trim(Description).empty()) return TCheckResult::Refuse("Please enter a description for the new revision.");
    return TCheckResult::Pass();
}

TCheckResult CheckRevisionProperties(TPropertiesMode Mode, const TRevisionPropertiesInput& Input,
                                     const std::function<bool(const std::string&)>& FileExists,
                                     const std::function<bool(const std::string&)>& LibraryCheck) {
    if (Trim(Input.DocumentID).empty()) return TCheckResult::Refuse("Please enter a document ID.");
    if (Input.FolderGUID.empty())
        return TCheckResult::Refuse("Please select the folder in which to store the document.");
    // The path counts for a new document only. The library check runs just when both functions are
    // given and the file exists; it comes before the title, so its refusal wins over a blank
    // title.
    if (Mode == TPropertiesMode::NewDocument) {
        const std::string path = Trim(Input.FilePath);
        if (path.empty()) return TCheckResult::Refuse("Please select an existing file or enter a file name.");
        // A name of no existing file is the name of a new, empty one.
        if (FileExists && FileExists(path) && LibraryCheck && !LibraryCheck(path)) return TCheckResult::Refuse({});
    }
    if (Trim(Input.Title).empty()) return TCheckResult::Refuse("Please enter a title.");
    return TCheckResult::Pass();
}

TSourceProposal ProposeFromSourcePath(const std::string& Path) {
    TSourceProposal proposal;
    proposal.FileName = ExtractFileName(Path);
    const std::string& name = proposal.FileName;
    // The search starts at index 1, so .profile proposes no base name, while the cut is made at
    // the first dot of all: report.v2.docx gives report.
    if (name.size() > 1 && name.find('.', 1) != std::string::npos) proposal.BaseName = name.substr(0, name.find('.'));
    return proposal;
}

TCheckResult CheckWizardProperties(const TWizardPropertiesInput& Input) {
    if (Trim(Input.DocumentID).empty()) return TCheckResult::Refuse("Please enter a document ID.");
    if (Input.FolderText.empty())
        return TCheckResult::Refuse("Please select the folder in which to store the document.");
    if (Trim(Input.Title).empty()) return TCheckResult::Refuse("Please enter a title.");
    if (Trim(Input.FileName).empty()) return TCheckResult::Refuse("Please specify a file name.");
    return TCheckResult::Pass();
}

// The row order is the order of execution. With EditFile set there are five rows, with commands at
// 0, 3 and 4; rows 1 and 2 have none and so belong to the step of row 0.
std::vector<TSummaryRow> BuildSummaryRows(const TSummaryInput& Input) {
    auto quoted = [](const std::string& Text) { return "\"" + Text + "\""; };
    std::vector<TSummaryRow> rows;
    rows.push_back({"A document with ID " + quoted(Trim(Input.DocumentID)) + " will be created.", StepCommandAddDocument});
    rows.push_back({"A document working revision with the title " + quoted(Trim(Input.Title)) + " will be created.", ""});
    if (!Input.SourcePath.empty())
        rows.push_back({"The existing file " + quoted(ExtractFileName(Input.SourcePath)) +
                            " will be attached to the working revision.",
                        ""});
    else
        rows.push_back({"A new file " + quoted(Trim(Input.FileName)) +
                            " will be created and attached to the working revision.",
                        ""});
    if (Input.EditFile) {
        rows.push_back({"The working revision will be locked so that no other user can upload changes to it.", StepCommandLock});
        rows.push_back({"The file will be opened for editing.", StepCommandOpenForEditing});
    }
    return rows;
}

std::vector<int> RowsOfStep(const std::vector<TSummaryRow>& Rows, int Start) {
    std::vector<int> marked;
    if (Start < 0 || Start >= int(Rows.size())) return marked;
    marked.push_back(Start);
    // With commands at rows 0, 3 and 4, Start 0 gives 0, 1 and 2, and Start 3 gives 3 alone. Start
    // itself is taken without looking at its command.
    for (int i = Start + 1; i < int(Rows.size()) && Rows[size_t(i)].Command.empty(); ++i) marked.push_back(i);
    return marked;
}

}  // namespace velmora
