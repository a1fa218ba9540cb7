#pragma once
// "Add BOM Item" / "Edit BOM Item": one line of a design item revision's bill of materials, the
// child revision it uses (chosen with the design item revision browser, limited to the parent's
// workspace), its designator and a note. The child can be neither the parent itself nor a
// revision whose bill of materials uses the parent at any depth: either would close a cycle that
// every walk down the BOM would follow for ever. The dialog sends nothing.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <string>
#include <vector>

class TXPEdit;
class TXPButtonEdit;
class TXPBitBtn;

namespace velmora {

class TLifeCycleIndex;

class TEditBOMItemDialog : public TServerDialog {
public:
    explicit TEditBOMItemDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void ClearFields();
    void LoadFromBomItem(IULB_DItemRevision* ParentRevision, IULB_BomItem* BomItem);
    void SetChildRevision(const std::string& RevisionGUID);
    void WriteToBomItem(IULB_BomItem* BomItem);
    // Takes a chosen child: refused (with its message) when it is the parent or uses it.
    bool AcceptChild(const std::string& RevisionGUID);
    void ChildRevisionButtonClick();
    bool ValidateInput();
    void OkClick();

    std::string ChildRevisionGUID;
    std::string ParentRevisionGUID;
    std::string WorkspaceGUID;

    TXPEdit* Edit_ParentRevision = nullptr;
    TXPEdit* Edit_ParentDescription = nullptr;
    TXPButtonEdit* Edit_ChildRevision = nullptr;
    TXPEdit* Edit_ChildDescription = nullptr;
    TXPEdit* Edit_Designator = nullptr;
    TXPEdit* Edit_Note = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// The child revisions of a revision's bill of materials in the snapshot.
std::vector<std::string> BomChildrenOf(const TLifeCycleIndex* Index, const std::string& RevisionGUID);

// On OK a new BOM item record under the parent; False for no parent or on Cancel.
bool RunAddBOMItemDialog(IULB_DItemRevision* ParentRevision, ComPtr<IULB_BomItem>& BomItem);
// On OK with a change of the designator, the note or the child: True and BomItem becomes an
// edited copy; otherwise False and BomItem stays. False at once when its parent is not found.
bool RunEditBOMItemDialog(ComPtr<IULB_BomItem>& BomItem);

}  // namespace velmora
