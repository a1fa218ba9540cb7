#pragma once
// The "Admin" tab: whether the panel's workspace is public or private, the account contacts that
// hold permissions in it, and the access level of the focused contact per record table.
// Its layout is the form file "Frame_WorkspaceAdmin.dfm";
// the components below are its trees, bound when the form file has been read.
//
// Only the public or private status is written, as an edited copy of the workspace record; the
// tab is reloaded from the snapshot after every answer, so a refused change shows the status the
// portal kept. Contact names appear when the portal answers the contact query inside the call.
#include "platform/dx/TreeList.h"
#include "src/panel/Frame_Abstract.h"

#include <string>
#include <string_view>

class TXPRadioGroup;

namespace velmora {

class TWorkspaceAdminFrame : public TAbstractManagerFrame {
public:
    explicit TWorkspaceAdminFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void HandleNotification(IPortalNotification* Notification) override;
    void SetWorkspace(IULB_Workspace* Workspace) override;
    void WorkspaceChanged(IULB_Workspace*) override {}
    void RefreshView() override { Reload(); }
    void LoadLayout(IOptionsReader*) override {}
    void SaveLayout(IOptionsWriter*) override {}
    void NavigateTo(IULB_Workspace*, const std::string&, uint8_t) override {}

    // The record of the workspace shown; nil when none or gone.
    ComPtr<IULB_Workspace> GetShownWorkspace();
    void Reload();
    // The contacts of the shown workspace's permission records; the row of FocusGUID focused, or
    // the first.
    void FillContacts(const std::string& FocusGUID);
    // The permission rows of the focused contact.
    void ContactChanged();
    // Asks the portal for the contact of the permission record; FContact holds it when it came.
    void LookUpContact(const std::string& PermissionDataGUID);
    void PermissionsClick();

    const std::string& WorkspaceGUID() const { return FWorkspaceGUID; }
    IPRT_Contact* Contact() const { return FContact.Get(); }

    TdxTreeList* Grid_Contacts = nullptr;
    TdxTreeList* Grid_PermissionData = nullptr;
    TXPRadioGroup* RadioGroup_Permissions = nullptr;

private:
    static void ContactFound(void* Owner, BSTR Text, IResult_GetPRT_Contacts* Result, IInterfaceList* CallData);

    std::string FWorkspaceGUID;
    ComPtr<IPRT_Contact> FContact;
    // Node changes while the frame fills its trees are its own.
    bool FFilling = false;
};

// The grids' columns, by index.
enum TContactColumn { ccName, ccPermissionDataGUID };
enum TPermissionColumn { pcObjectType, pcAccessLevel };

// The text of the form file, as registered.
std::string_view WorkspaceAdminFrameFormText();

}  // namespace velmora
