#pragma once
// The "Available Workspaces" dialog: every workspace the user can see on the portal with its
// owner and whether it is activated (in the panel's selector and kept in the local snapshot).
// It creates, edits and deletes workspaces; ticks in "Activated" stay in the grid until the
// dialog closes, and are applied then. While the portal's own list is awaited after the cache's
// answer, a spinner stands in for the grid.
#include "platform/dx/TreeList.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_PortalCallerForms.h"

#include <functional>
#include <string>

class TXPBitBtn;
class TXPExtPanel;

namespace velmora {

// The grid's columns, by index.
enum TWorkspacesColumn { wcName, wcDescription, wcOwner, wcActivated, wcGUID };

class TActivatedWorkspacesForm : public TPortalServerDialog {
public:
    // Its caller is registered with the lifecycle manager.
    explicit TActivatedWorkspacesForm(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;
    void HandleNotification(IPortalNotification* Notification) override;

    // The list from the snapshot; a "Cache results" answer shows the spinner instead and waits
    // for the portal's own answer.
    void FillWorkspaces(IPortalNotification* Notification);
    bool CanEditSelection();
    bool CanDeleteSelection();
    void UpdateButtons();
    void AddNewWorkspace();
    void EditWorkspace(IULB_Workspace* Workspace);
    void DeleteSelectedWorkspaces();
    // Deactivates unticked and activates ticked workspaces; the GUID of the last one activated,
    // or empty.
    std::string ApplyActivation();
    // The snapshot's record of the node's GUID; nil for nil or a record that is gone.
    ComPtr<IULB_Workspace> WorkspaceOf(TdxTreeListNode* Node);

    // What the panel does around deletions, so that no refresh runs between them (nil: nothing).
    std::function<void()> SuspendAutoRefresh, ResumeAutoRefresh;

    TXPExtPanel* WorkspacesPanel = nullptr;
    TImage* WhirlyImage = nullptr;
    TdxTreeList* WorkspacesGrid = nullptr;
    TXPBitBtn* CloseButton = nullptr;
    TXPBitBtn* NewButton = nullptr;
    TXPBitBtn* EditButton = nullptr;
    TXPBitBtn* DeleteButton = nullptr;
    TPopupMenu* WorkspacesMenu = nullptr;
    TMenuItem* NewWorkspaceMenuItem = nullptr;
    TMenuItem* EditWorkspaceMenuItem = nullptr;
    TMenuItem* DeleteWorkspaceMenuItem = nullptr;

private:
    bool SignedIn();
    bool CanModifyWorkspace(IULB_Workspace* Workspace);
    void WorkspacesMenuPopup();
    void WorkspacesPanelPaint();
    void WorkspaceAdded(IResult_AddUpdateList* Result, IInterfaceList* Context);
    void WorkspaceUpdated(IResult_AddUpdateList* Result, IInterfaceList* Context);
    void ShowSpinner(bool On);
};

// The failure texts of the dialog's own requests: "Unable to add workspace: NAME." or, without
// a name, "Unable to  add workspace.", then the portal's message on a line of its own.
std::string WorkspaceRequestFailureText(const std::string& Verb, IResult_AddUpdateList* Result, IInterfaceList* Context);

// Sends the list request, shows the dialog and applies the activation on close; True when it
// closed with OK. GUID: the workspace activated last, or empty.
bool RunAvailableWorkspacesDialog(std::string& GUID, std::function<void()> SuspendAutoRefresh = {},
                                  std::function<void()> ResumeAutoRefresh = {});

}  // namespace velmora
