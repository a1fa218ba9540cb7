#pragma once
// "Folder Name": the name of a new document folder, or the new name of an existing one. OK
// closes only with a name that is not blank; the runners hand back the trimmed name and send
// nothing themselves.
#include "rtl/Rt_forms.h"

#include <string>

class TXPEdit;
class TXPBitBtn;

namespace velmora {

class TDocumentFolderNameDialog : public TServerDialog {
public:
    explicit TDocumentFolderNameDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // A blank name is refused with its message and the dialog stays open.
    bool ValidateFolderName();
    std::string FolderName() const;

    TXPEdit* Edit_FolderName = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// "Add Folder", proposing "New Folder". True and the trimmed name on OK; False and an empty name
// otherwise.
bool RunAddFolderDialog(std::string& Name);
// "Rename Folder" with the folder's current name. False at once for an empty GUID or a folder
// the snapshot lacks; on OK True and the trimmed name, which may be unchanged.
bool RunRenameFolderDialog(const std::string& FolderGUID, std::string& Name);

}  // namespace velmora
