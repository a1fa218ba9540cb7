// The panel's Quillmark import and design updater commands.
#include "src/panel/Form_Velmora.h"

#include "platform/vcl/Dialogs.h"
#include "rtl/RT_ClientProcs.h"
#include "src/import/DesignUpdater.h"

void TDesignLibraryForm::PublishQmarkCommands() {
    PublishQmarkWizardCommand();
    PublishMethod("UpdateFocusedProjectClick", TNotifyEvent([this](TObject*) { UpdateFocusedProjectClick(); }));
    PublishMethod("UpdateDeviceSheetsClick", TNotifyEvent([this](TObject*) { UpdateDeviceSheetsClick(); }));
}

void TDesignLibraryForm::UpdateFocusedProjectClick() { velmora::RunDesignUpdater(); }

void TDesignLibraryForm::UpdateDeviceSheetsClick() {
    // The sheets are stored as files of the selected workspace's revisions.
    const std::string workspace = GetSelectedWorkspaceGUID();
    if (workspace.empty() || !ChooseDir || !ChooseDir->Execute()) return;
    std::string error;
    if (!velmora::UpdateDItemsInDeviceSheets(ChooseDir->FileName, workspace, error)) ShowErrorMessage(error);
}
