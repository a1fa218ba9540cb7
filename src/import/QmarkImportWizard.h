#pragma once
// The "Quillmark library Import Wizard": the user lists Quillmark libraries (".QMARK" files of
// the host), chooses or creates ("&New") the destination workspace, and every library is
// converted and written in a transaction of its own (QmarkConversion.h), the Output page showing
// the progress and the warnings. A library imported in this run is not imported again when the
// user goes Back after an error and on.
#include "rtl/Rt_forms.h"
#include "src/import/QmarkConversion.h"

#include <memory>
#include <string>
#include <vector>

class TdxTreeList;
class TLabel;
class TXPBitBtn;
class TXPComboBox;
class TXPLabel;
class TXPPageControl;
class TXPProgressBar;
class TXPTabSheet;
class TXPWizard;

namespace velmora {

class TWorkspacesComboAdapter;

class TQmarkToVelmoraForm : public TServerDialog {
public:
    enum TPage { PageStart = 0, PageProject = 1, PageWorkspace = 2, PageOutput = 3, PageFinish = 4 };

    TQmarkToVelmoraForm(TComponent* AOwner, bool StartPage);
    ~TQmarkToVelmoraForm() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // The destination chosen by the last run of the import.
    std::string GetWorkspaceGUID() const;

    // Appends Path unless it is listed (ignoring case); a listed path of the same file name adds
    // Path's file name to Duplicates instead.
    void AddLibraryFile(const std::string& Path, std::vector<std::string>& Duplicates);
    // Adds the paths in order and says which were refused.
    void AddLibraryFiles(const std::vector<std::string>& Paths);
    std::vector<std::string> LibraryFiles() const;
    void UpdateButtons();
    void UpdateNextButton();
    // The import on entering the Output page: the next page when it succeeded, an error box and
    // Back otherwise.
    void RunImport();
    void ImportLibraries(std::string& Error);
    // The combo's selection as the destination; false with Error when nothing is selected.
    bool ResolveWorkspace(std::string& Error);

    // The file dialog starts in the folder the host's workspace reports.
    void Button_AddClick();
    void Button_RemoveClick();
    void Button_ClearClick();
    void Grid_LibrariesSelectionChanged();
    void Button_NewWorkspaceClick();
    void Edit_WorkspaceChange();
    void Wizard_ImporterPageChanged(int OldPage, int NewPage);

    TQmarkConversion& Conversion() { return *FConversion; }
    TWorkspacesComboAdapter& Workspaces() { return *FAdapter; }

    TXPWizard* Wizard_Importer = nullptr;
    TXPPageControl* Pages = nullptr;
    TdxTreeList* Grid_Libraries = nullptr;
    TXPBitBtn* Button_Add = nullptr;
    TXPBitBtn* Button_Remove = nullptr;
    TXPBitBtn* Button_Clear = nullptr;
    TXPComboBox* Edit_Workspace = nullptr;
    TXPBitBtn* Button_NewWorkspace = nullptr;
    TXPLabel* Label_StatusHeader = nullptr;
    TXPLabel* Label_StatusSource = nullptr;
    TXPLabel* Label_WorkspaceName = nullptr;
    TLabel* Label_Progress = nullptr;
    TLabel* Label_Error = nullptr;
    TXPProgressBar* Progress_Extracting = nullptr;
    TXPProgressBar* Progress_Importing = nullptr;

private:
    static std::string WorkspaceFolder();
    void ShowExtractProgress();
    // Paints what changed at once: the import holds the message loop while it runs.
    void PaintNow();

    bool FStartPage;
    std::unique_ptr<TWorkspacesComboAdapter> FAdapter;
    std::unique_ptr<TQmarkConversion> FConversion;
};

// Runs the wizard modally; WorkspaceGUID is the destination when it ended with Finish, else empty.
void RunQmarkImportWizard(bool StartPage, std::string& WorkspaceGUID);

}  // namespace velmora
