#pragma once
// "Design Item Revision Properties": a design item's target price and currency and a revision's
// comment and description. Command 13 edits the price, 14 the price, comment and description,
// 15 only shows them. On OK it hands back edited copies of the records that changed (the price or
// the currency of the item; the comment or the description of the revision); the caller sends
// them. The records passed in are never changed.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <cstdint>
#include <string>

class TXPEdit;
class TXPImageComboBox;
class TXPBitBtn;

namespace velmora {

// The three "Properties..." commands.
enum : uint8_t { cmdEditDItem = 13, cmdEditDItemRevision = 14, cmdViewDItemRevision = 15 };

class TEditDItemRevisionDialog : public TServerDialog {
public:
    explicit TEditDItemRevisionDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void LoadFromRecords(IULB_DItem* DItem, IULB_DItemRevision* Revision);
    // Which edits take input (and the tab order) for the command.
    void SetMode(uint8_t CommandId);
    // The price, then the comment; the first failure is shown and keeps the dialog open.
    bool ValidateInput();
    void OkClick();

    TXPEdit* Edit_DItemID = nullptr;
    TXPEdit* Edit_PriceProduction = nullptr;
    TXPImageComboBox* Combo_Currency = nullptr;
    TXPEdit* Edit_FullRevisionID = nullptr;
    TXPEdit* Edit_Comment = nullptr;
    TXPEdit* Edit_Description = nullptr;
    TXPBitBtn* Button_OK = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// Shows the dialog for command 13, 14 or 15. For 13 and 14, after OK, DItem holds an edited copy
// when the price or the currency changed (else nil) and Revision an edited copy when the comment
// or the description changed (else nil); True when one came back. After Cancel, for 15, or for a
// nil record: False and both keep what was passed in.
bool ExecuteDItemRevisionDialog(ComPtr<IULB_DItem>& DItem, ComPtr<IULB_DItemRevision>& Revision, uint8_t CommandId);

}  // namespace velmora
