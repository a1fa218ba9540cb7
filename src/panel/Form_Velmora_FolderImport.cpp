// The import menu's folder-library items: the host's file dialog chooses a ".DesignLib" file and
// the library is compared with the selected workspace and offered for update.
#include "src/panel/Form_Velmora.h"

#include "platform/rtl/StringList.h"
#include "rtl/RT_ClientProcs.h"
#include "src/import/OldDesignLibrary.h"

void TDesignLibraryForm::ImportFolderLibrary(int Mode) {
    const std::string workspace = GetSelectedWorkspaceGUID();
    if (workspace.empty()) return;
    TStringList types;
    types.Add("Design Libraries (*.DesignLib)|*.DesignLib");
    std::string path, selectedType, documentType;
    if (!RunHostFileDialog("Choose Design Library to Upload", false, path, selectedType, documentType, &types, nullptr))
        return;
    // The import writes straight to the cache, which tells no frame: the active tab is handed the
    // workspace again, or it would go on showing the records as they were before.
    if (velmora::ImportDesignLibrary(path, workspace, velmora::TLibraryMode(Mode))) WorkspaceComboChange();
}
