/*
 * Sets up the Admin tab's frame: its class info names TAbstractManagerFrame as the parent, and its
 * two trees are found by name in the loaded form.
 */
#include "src/panel/admin/Frame_WorkspaceAdmin.h"

#include "src/panel/FrameComponents.h"

namespace velmora {

const TClassInfo TWorkspaceAdminFrame::Class =
    ClassInfoOf<TWorkspaceAdminFrame>("TWorkspaceAdminFrame", &TAbstractManagerFrame::Class);

TWorkspaceAdminFrame::TWorkspaceAdminFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

void TWorkspaceAdminFrame::AfterConstruction() {
    // Must run first, so that the components exist when they are looked up.
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Contacts = NeedComponent<TdxTreeList>(root, "Grid_Contacts");
    Grid_PermissionData = NeedComponent<TdxTreeList>(root, "Grid_PermissionData");
}

}  // namespace velmora
