#pragma once
// "Location Properties": a location's name and description (empty texts accepted). The dialog
// sends nothing.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

class TXPEdit;
class TXPBitBtn;

namespace velmora {

class TEditLocationDialog : public TServerDialog {
public:
    explicit TEditLocationDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void LoadFromLocation(IULB_Location* Location);
    void SaveToLocation(IULB_Location* Location);

    TXPEdit* Edit_Name = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPBitBtn* Button_OK = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// On OK a stored location is replaced by an edited clone (a fresh one is edited itself); false on
// Cancel with the record untouched.
bool ExecuteLocationDialog(ComPtr<IULB_Location>& Location);

}  // namespace velmora
