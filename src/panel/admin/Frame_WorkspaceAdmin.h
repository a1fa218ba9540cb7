#pragma once
// The "Admin" tab: whether the panel's workspace is public or private, the account contacts that
// hold permissions in it, and the access level of the focused contact per record table.
// Its layout is the form file "Frame_WorkspaceAdmin.dfm";
// the components below are its trees, bound when the form file has been read.
#include "platform/dx/TreeList.h"
#include "src/panel/Frame_Abstract.h"

#include <string_view>

namespace velmora {

class TWorkspaceAdminFrame : public TAbstractManagerFrame {
public:
    explicit TWorkspaceAdminFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    TdxTreeList* Grid_Contacts = nullptr;
    TdxTreeList* Grid_PermissionData = nullptr;
};

// The text of the form file, as registered.
std::string_view WorkspaceAdminFrameFormText();

}  // namespace velmora
