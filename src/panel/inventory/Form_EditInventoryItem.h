#pragma once
// "Inventory Item Properties": the design item revision an inventory item holds (chosen in the
// revision browser), its note, the location it goes to next with the expected arrival (local date
// and time), and the quantity. The location it is at is never changed here. The dialog sends
// nothing.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <functional>
#include <string>
#include <vector>

class TDateTimePicker;
class TXPButtonEdit;
class TXPComboBox;
class TXPEdit;
class TXPSpinEdit;
class TXPBitBtn;

namespace velmora {

// Picks a design item revision of the workspace, starting from the full ID shown; true with the
// chosen revision's GUID.
using TRevisionChooser =
    std::function<bool(const std::string& WorkspaceGUID, const std::string& Current, std::string& RevisionGUID)>;

class TEditInventoryItemDialog : public TServerDialog {
public:
    explicit TEditInventoryItemDialog(TComponent* AOwner);
    ~TEditInventoryItemDialog() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void LoadFromItem(IULB_InventoryItem* Item);
    // Revision, note, next location, expected arrival (to UTC, also while the pickers are
    // disabled) and quantity, in this order.
    void SaveToItem(IULB_InventoryItem* Item);
    // A revision must be chosen; otherwise the message and false.
    bool ValidateInput();
    // The pickers are enabled exactly while a next location is chosen.
    void LocationNextChanged();
    void ChooseRevisionClick();
    // The location GUID of the chosen "Location Next" entry; empty for none.
    std::string SelectedLocationGUID();

    const std::string& RevisionGUID() const { return FRevisionGUID; }
    // Where the revision browser looks and what runs it.
    std::string WorkspaceGUID;
    TRevisionChooser ChooseRevision;

    TXPButtonEdit* Edit_DItemRevision = nullptr;
    TXPEdit* Edit_Note = nullptr;
    TXPComboBox* Combo_Location_Next = nullptr;
    TDateTimePicker* Edit_ExpectedAtNextDate = nullptr;
    TDateTimePicker* Edit_ExpectedAtNextTime = nullptr;
    TXPSpinEdit* Edit_Quantity = nullptr;
    TXPBitBtn* Button_OK = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    void ShowRevision();
    std::string FRevisionGUID;
};

inline constexpr const char* NoRevisionMessage = "Please select a design item revision.";

// On OK a stored item is replaced by an edited clone (a fresh one is edited itself); false on
// Cancel with the record untouched. Chooser runs the revision browser for WorkspaceGUID.
bool ExecuteInventoryItemDialog(ComPtr<IULB_InventoryItem>& Item, const std::string& WorkspaceGUID,
                                const TRevisionChooser& Chooser);

}  // namespace velmora
