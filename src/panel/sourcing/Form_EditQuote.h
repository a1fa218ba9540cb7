#pragma once
// "Quote Properties": a quote's expiry (local date and time), its Live flag and its price breaks
// (minimum quantity, lead time, price, currency), edited in place in a grid sorted by price.
// Stored prices show as the shortest text that gives them back, so a break the user leaves alone
// is stored again bit for bit. OK is refused without breaks or with a break whose quantity, lead
// time or price is not a valid number, naming the row. The dialog sends nothing.
#include "platform/com/ComPtr.h"
#include "platform/dx/TreeList.h"
#include "rtl/PortalLists.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"
#include "src/panel/sourcing/SourcingRules.h"

#include <vector>

class TDateTimePicker;
class TXPCheckBox;
class TXPBitBtn;
class TXPExtPanel;

namespace velmora {

class TEditQuoteDialog : public TServerDialog {
public:
    explicit TEditQuoteDialog(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // An expiry never set (date part 0) opens at the current local date and time.
    void LoadFromQuote(IULB_Quote* Quote, const ::TPortalList& QuoteItems);
    // The breaks as shown, top to bottom; false with the row (from 1) of the first that is not valid.
    bool ReadPriceBreaks(std::vector<sourcing::TPriceBreak>& Breaks, int& BadRow);
    // At least one break and every break valid; otherwise the message and false.
    bool ValidateInput();
    // Expiry (to UTC) and Live into the quote; the list replaced by new quote items, one per break.
    void SaveToQuote(IULB_Quote* Quote, ::TPortalList& QuoteItems);
    // A row "1", "0", "0.00", "USD", focused with its editor open.
    void AddPriceBreak();
    void DeleteFocusedPriceBreak();
    void PlaceButtons();

    TXPExtPanel* MainPanel = nullptr;
    TDateTimePicker* Edit_ExpiryDate = nullptr;
    TDateTimePicker* Edit_ExpiryTime = nullptr;
    TXPCheckBox* CheckBox_Live = nullptr;
    TdxTreeList* Grid_PriceBreaks = nullptr;
    TdxTreeListColumn* PricingColumn_MinimumQuantity = nullptr;
    TdxTreeListColumn* PricingColumn_LeadTime = nullptr;
    TdxTreeListColumn* PricingColumn_Price = nullptr;
    TdxTreeListColumn* PricingColumn_Currency = nullptr;
    TXPBitBtn* Button_Add = nullptr;
    TXPBitBtn* Button_Delete = nullptr;
    TXPBitBtn* Button_OK = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;
};

// On OK a stored quote is replaced by an edited clone (a fresh one is edited itself) and
// QuoteItems by new records, one per break; false on Cancel with both untouched.
bool ExecuteQuoteDialog(ComPtr<IULB_Quote>& Quote, ::TPortalList& QuoteItems);

}  // namespace velmora
