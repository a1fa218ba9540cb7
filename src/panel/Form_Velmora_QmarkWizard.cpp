// The panel's "Import Quillmark Libraries..." command.
#include "src/panel/Form_Velmora.h"

#include "rtl/ActivatedWorkspaces.h"
#include "src/import/QmarkImportWizard.h"
#include "src/model/LifeCycleManager.h"

void TDesignLibraryForm::PublishQmarkWizardCommand() {
    PublishMethod("ImportQmarksMenuItemClick", TNotifyEvent([this](TObject*) { ImportQmarksMenuItemClick(); }));
}

void TDesignLibraryForm::ImportQmarksMenuItemClick() {
    std::string guid;
    velmora::RunQmarkImportWizard(true, guid);
    if (guid.empty()) return;
    // In memory only: the list is saved where the user edits it.
    if (TActivatedWorkspaces* activated = velmora::LifeCycleManagerInstance()->ActivatedWorkspaces())
        activated->Add(guid);
    FillWorkspaceCombo(guid);
    RefreshSelectedWorkspace(TRefreshMode::AfterImport);
}
