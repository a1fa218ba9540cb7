/*
 * Turns the number of a link kind into a details page, a follow-up selection and a hint, and sorts
 * the inventory rows and price texts those selections work on. The functions keep no state and do
 * not call each other. What binds them is the kind numbering, so a change to it has to be made in
 * both switches and in the ranges of LinkHintText.
 */
#include "src/panel/ditems/DItemsNavigationRules.h"

#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace velmora::ditems {

const char* DetailsPageSheetName(TDetailsPage Page) {
    switch (Page) {
        case TDetailsPage::Specs: return "TabSheet_Specs";
        case TDetailsPage::LifeCycle: return "TabSheet_LifeCycle";
        case TDetailsPage::BillOfMaterial: return "TabSheet_BOM";
        case TDetailsPage::WhereUsed: return "TabSheet_WhereUsed";
        case TDetailsPage::BOMTree: return "TabSheet_BOMTree";
        case TDetailsPage::SourceTree: return "TabSheet_SourceTree";
        case TDetailsPage::Sourcing: return "TabSheet_Sourcing";
        case TDetailsPage::Inventory: return "TabSheet_Inventory";
    }
    return "";
}

// Page is written only when the result is true; for kind 11 and above the caller's value stays as
// it was.
bool DetailsPageForLinkKind(uint8_t LinkKind, TDetailsPage& Page) {
    switch (LinkKind) {
        case 0: Page = TDetailsPage::Specs; return true;
        case 1: Page = TDetailsPage::WhereUsed; return true;
        case 2: Page = TDetailsPage::BillOfMaterial; return true;
        case 3: Page = TDetailsPage::BOMTree; return true;
        case 4: Page = TDetailsPage::SourceTree; return true;
        case 5:
        case 6: Page = TDetailsPage::Sourcing; return true;
        case 7:
        case 8:
        case 9:
        case 10: Page = TDetailsPage::Inventory; return true;
        default: return false;
    }
}

TNavigateSelection SelectionForLinkKind(uint8_t LinkKind) {
    switch (LinkKind) {
        case 6: return TNavigateSelection::LowestQuote;
        case 8: return TNavigateSelection::OnHand;
        case 9: return TNavigateSelection::ClearInventory;
        case 10: return TNavigateSelection::InTransit;
        default: return TNavigateSelection::None;
    }
}

std::string LinkHintText(uint8_t LinkKind, std::string_view FullItemId) {
    const std::string id(FullItemId);
    if (LinkKind >= 1 && LinkKind <= 4) return "Click to view d-item revision " + id;
    if (LinkKind >= 8 && LinkKind <= 10) return "Click to view inventory for d-item revision " + id;
    if (LinkKind == 6) return "Click to view sourcing for d-item revision " + id;
    // Kinds 0, 5 and 7 and those above 10 end here.
    return "Click to view d-item revision " + id + " in D-Items tab";
}

bool IsOnHandRow(const TInventoryRowState& Row, TDateTime NowUtc) {
    if (!Row.Exists || Row.Quantity <= 0) return false;
    // Complements IsInTransitRow for a filled row: when ExpectedAtNext equals NowUtc the row
    // counts as on hand, not as in transit.
    return Row.LocationNext == Row.LocationNow || Row.ExpectedAtNext <= NowUtc;
}

bool IsInTransitRow(const TInventoryRowState& Row, TDateTime NowUtc) {
    if (!Row.Exists || Row.Quantity <= 0) return false;
    return Row.LocationNext != Row.LocationNow && Row.ExpectedAtNext > NowUtc;
}

int LowestPriceIndex(const std::vector<std::string>& PriceTexts) {
    int best = -1;
    double lowest = 0;
    for (size_t i = 0; i < PriceTexts.size(); ++i) {
        double value = 0;
        // A NaN must not become the first best: each later "value < lowest" would then be false
        // and hide the real minimum. For "n/a", "5", "3", "3" the result is 2.
        if (!TryStrToFloat(PriceTexts[i], value) || std::isnan(value)) continue;
        // Strictly smaller only: of equal prices the first stays.
        if (best < 0 || value < lowest) {
            best = static_cast<int>(i);
            lowest = value;
        }
    }
    return best;
}

}  // namespace velmora::ditems
