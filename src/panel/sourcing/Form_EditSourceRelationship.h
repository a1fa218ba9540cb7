#pragma once
// The source relationship dialog: the status of a design item revision's source relationship and
// the two supplier items it names, the vendor item (where the part is bought) and the
// manufacturer item (who makes it), each shown in a supplier item details frame and chosen with
// the "Select Supplier Item" browser. The dialog sends nothing: its runners hand the caller a
// record to send, and the caller sets the record's DItemRevisionGUID.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <functional>
#include <string>

class TXPComboBox;
class TXPBitBtn;
class TXPExtPanel;

namespace velmora {

class TSupplierItemDetailsFrame;

class TEditSourceRelationshipDialog : public TServerDialog {
public:
    TEditSourceRelationshipDialog(TComponent* AOwner, const std::string& WorkspaceGUID);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // "Proposed", no items.
    void InitNewRelationship();
    void LoadFromRelationship(IULB_SourceRelationship* Relationship);
    // Status, workspace and both items (a lone item for both).
    void WriteToRelationship(IULB_SourceRelationship* Relationship);
    void UpdateOkButton();
    // The browser from the frame's item; a chosen item is shown.
    void ChangeItem(TSupplierItemDetailsFrame* Frame);
    void ResetItem(TSupplierItemDetailsFrame* Frame);
    // Asks before a lone item stands for both; closes with OK when allowed.
    void OkClick();

    // What the "Change..." buttons run (the supplier item browser unless replaced).
    using TItemBrowser = std::function<void(const std::string& WorkspaceGUID, const std::string& Current,
                                            std::string& Selected)>;
    TItemBrowser BrowseItems;

    const std::string& WorkspaceGUID() const { return FWorkspaceGUID; }
    TSupplierItemDetailsFrame* VendorFrame() const { return FVendor; }
    TSupplierItemDetailsFrame* ManufacturerFrame() const { return FManufacturer; }

    TXPComboBox* Combo_Status = nullptr;
    TXPExtPanel* Panel_VItem = nullptr;
    TXPExtPanel* Panel_MItem = nullptr;
    TXPBitBtn* Button_ChangeVItem = nullptr;
    TXPBitBtn* Button_ResetVItem = nullptr;
    TXPBitBtn* Button_ChangeMItem = nullptr;
    TXPBitBtn* Button_ResetMItem = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    std::string FWorkspaceGUID;
    TSupplierItemDetailsFrame* FVendor = nullptr;
    TSupplierItemDetailsFrame* FManufacturer = nullptr;
};

// "Add Source Relationship" for the workspace: on OK a new record with the chosen status and
// items (a lone item stands for both after the user agreed); false on Cancel.
bool RunAddSourceRelationshipDialog(const std::string& WorkspaceGUID, ComPtr<IULB_SourceRelationship>& Relationship);
// "Edit Source Relationship" of the snapshot's record: on OK an edited copy. False, with no
// record, when the relationship is missing, on Cancel, or when status and both items are unchanged.
bool RunEditSourceRelationshipDialog(const std::string& RelationshipGUID,
                                     ComPtr<IULB_SourceRelationship>& Relationship);

}  // namespace velmora
