#pragma once
// "Supplier Properties" and "Supplier Item Properties": the two record dialogs of the Sourcing
// tab. They send nothing: the runners edit a clone of a stored record (or the fresh record they
// are handed) and answer whether the user chose OK.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

class TXPEdit;
class TXPComboBox;
class TXPSpinEdit;
class TXPCheckBox;
class TXPBitBtn;

namespace velmora {

class TEditSupplierDialog : public TServerDialog {
public:
    explicit TEditSupplierDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void LoadFromSupplier(IULB_Supplier* Supplier);
    // An empty name is accepted.
    void SaveToSupplier(IULB_Supplier* Supplier);

    TXPEdit* Edit_Name = nullptr;
    TXPBitBtn* Button_OK = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

class TEditSupplierItemDialog : public TServerDialog {
public:
    explicit TEditSupplierItemDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void LoadFromSupplierItem(IULB_SupplierItem* Item);
    // Part number, description, procurement kind, item kind, units per item and RoHS, in this
    // order; SupplierPartID and MItemID are left as they are.
    void SaveToSupplierItem(IULB_SupplierItem* Item);

    TXPEdit* Edit_SupplierPartNumber = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPComboBox* Edit_ProcurementKind = nullptr;
    TXPComboBox* Edit_ItemKind = nullptr;
    TXPSpinEdit* Edit_UnitsPerItem = nullptr;
    TXPCheckBox* CheckBox_RoHS = nullptr;
    TXPBitBtn* Button_OK = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// On OK a stored record (non-empty GUID) is replaced by an edited clone; a fresh one is edited
// itself. False on Cancel, with the record untouched.
bool ExecuteSupplierDialog(ComPtr<IULB_Supplier>& Supplier);
bool ExecuteSupplierItemDialog(ComPtr<IULB_SupplierItem>& SupplierItem);

}  // namespace velmora
