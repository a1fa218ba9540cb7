#pragma once
// The rules of the Sourcing and Inventory tabs and their dialogs that need no window: the texts
// of stored prices, the checks of a price break, where the quote dialog's buttons go, the
// refusals of deletes that would leave records pointing at nothing, the proposed name of a new
// location, which inventory items each transit choice shows, and the keyword filter and detail
// rows of the supplier item browser.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::sourcing {

// A stored price as the quote dialog shows it: two decimals when they give the number back
// exactly ("12.50"), else the shortest text that does ("0.0045"), so a row the user leaves alone
// is stored again bit for bit. Empty for NaN.
std::string StoredPriceText(double Price);

// One row of the quote dialog's price breaks as typed.
struct TPriceBreakText {
    std::string MinimumQuantity;
    std::string LeadTime;
    std::string Price;
    std::string Currency;
};
struct TPriceBreak {
    int32_t MinimumQuantity = 0;
    int32_t LeadTime = 0;
    double Price = 0;
    std::string Currency;
};
// The spin ranges of the dialog's columns.
inline constexpr int32_t MinimumQuantityLow = 1;
inline constexpr int32_t MinimumQuantityHigh = 99999999;
inline constexpr int32_t LeadTimeLow = 0;
inline constexpr int32_t LeadTimeHigh = 99999999;
// True when the quantity and lead time are whole numbers in their ranges and the price a finite
// number of 0 or more (the user's decimal separator, no thousands separators).
bool ParsePriceBreak(const TPriceBreakText& Text, TPriceBreak& Break);
// "Please enter a valid minimum quantity, lead time and price in row N." (N counted from 1).
std::string InvalidPriceBreakMessage(int Row);
inline constexpr const char* NoPriceBreaksMessage = "Please specify some price breaks.";

// The quote dialog's "Add" and "Delete" buttons under its grid.
struct TButtonPlace {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
inline constexpr int QuoteButtonGap = 13;
inline constexpr int QuoteButtonHeight = 23;
void PlaceQuoteButtons(int GridLeft, int GridTop, int GridWidth, int GridHeight, TButtonPlace& Add,
                       TButtonPlace& Delete);

// The refusal of a delete while Count records still name the record; empty when Count is 0.
// Kind is "supplier", "supplier item" or "location".
std::string StillReferencedMessage(const std::string& Kind, const std::string& Name, int Count);

// "New Location", else "New Location (n)" for the first n from 2 whose name is free.
std::string NewLocationName(const std::function<bool(const std::string&)>& Exists);

// The three choices of the Inventory tab.
enum class TInventoryView { AtLocation, InTransitFrom, InTransitTo };
// Whether an item with these locations is listed for Location under the choice.
bool ShowsInventoryItem(TInventoryView View, std::u16string_view Location, std::u16string_view Now,
                        std::u16string_view Next);
// Which of "Location Now", "Location Next" and "Expected At Next" the choice shows.
struct TInventoryColumns {
    bool LocationNow = false;
    bool LocationNext = false;
    bool ExpectedAtNext = false;
};
TInventoryColumns InventoryColumnsOf(TInventoryView View);

// The supplier item browser's filter: the trimmed keyword found, in any letter case, in the
// description or the part number (Latin, Greek and Cyrillic letters folded); an empty keyword
// matches everything.
bool MatchesKeywords(const std::string& Keyword, const std::string& Description, const std::string& PartNo);

// The rows of the supplier item details frame, in order.
struct TSupplierItemFacts {
    std::string SupplierName;
    std::string SupplierURL;
    std::string PartNo;
    std::string ItemURL;
    std::string ProcurementKind;
    int32_t UnitsPerItem = 0;
    std::string Description;
};
std::vector<std::pair<std::string, std::string>> SupplierItemDetailRows(const TSupplierItemFacts& Facts);

// The items a source relationship dialog writes: a lone item stands for both.
void RelationshipItems(const std::string& VendorShown, const std::string& ManufacturerShown, std::string& VItemGUID,
                       std::string& MItemGUID);
// The question OK asks when only one item is chosen; empty when both are (or neither).
std::string RelationshipConfirmation(bool HasVendorItem, bool HasManufacturerItem);

}  // namespace velmora::sourcing
