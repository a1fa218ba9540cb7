#pragma once
// TWorkspaceSelectorDialog: the dialog behind "Choose Folder" and "Choose Category" (runners in
// Form_WorkspaceSelector.h). OK is enabled exactly while the focused node is a choosable one: a
// folder or category, or the workspace root, other than the excluded GUID.
#include "rtl/Rt_forms.h"

#include <string>

class TXPBitBtn;
class TXPExtPanel;

namespace velmora {

class TWorkspaceExplorerFrame;

class TWorkspaceSelectorDialog : public TServerDialog {
public:
    TWorkspaceSelectorDialog(TComponent* AOwner, const std::string& WorkspaceGUID);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // A choosable node is focused (exact comparisons with the excluded GUID).
    bool IsSelectionValid() const;
    void UpdateOkButton();
    // A double click on a choosable node closes with OK.
    void AcceptOnDoubleClick();

    std::string FExcludedGUID;
    TWorkspaceExplorerFrame* Explorer = nullptr;
    TXPExtPanel* Panel_FrameHolder = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    std::string FWorkspaceGUID;
};

}  // namespace velmora
