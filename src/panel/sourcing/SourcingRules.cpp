/*
 * Computes texts, checks, button places and filter answers from the arguments, keeping no state
 * between calls. StoredPriceText and ParsePriceBreak belong together: the first writes a price
 * into a cell and the second reads the cell back, so both use fixed notation and the decimal
 * separator of FormatSettings. The remaining functions can be called in any order.
 */
#include "src/panel/sourcing/SourcingRules.h"

#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <cstdio>

namespace velmora::sourcing {

namespace {

// The text in the user's decimal separator.
std::string Localized(std::string Text) {
    for (char& c : Text)
        if (c == '.') c = FormatSettings.DecimalSeparator;
    return Text;
}

// The character filter leaves the position of signs and separators to TryStrToFloat; the finite
// check refuses a digit string too long for a double.
bool ParseNumber(const std::string& Text, double& Value) {
    const std::string trimmed = Trim(Text);
    // Exponents and separators of thousands are not what a price cell takes.
    for (char c : trimmed)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == FormatSettings.DecimalSeparator || c == '-' ||
              c == '+'))
            return false;
    return !trimmed.empty() && TryStrToFloat(trimmed, Value) && std::isfinite(Value);
}

bool ParseWhole(const std::string& Text, int32_t Low, int32_t High, int32_t& Value) {
    const std::string trimmed = Trim(Text);
    return TryStrToInt(trimmed, Value) && Value >= Low && Value <= High;
}

}  // namespace

std::string StoredPriceText(double Price) {
    if (std::isnan(Price)) return {};
    // Fixed notation only, as the price cell takes no exponent: the fewest decimals from two on.
    char text[512];
    // 0.125 does not read back from two decimals and stops at three. The buffer is large enough,
    // as the largest double has 309 digits before the point.
    for (int decimals = 2; decimals <= 40; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, Price);
        // Compared before the separator is replaced, since strtod would stop reading at a comma.
        if (std::strtod(text, nullptr) == Price) return Localized(text);
    }
    // Reached by values too small for 40 decimals, such as 1e-50; 17 significant digits identify
    // any double.
    std::snprintf(text, sizeof text, "%.17g", Price);
    return Localized(text);
}

// Quantity and lead time are parsed straight into Break, so Break may be partly changed when this
// returns false; use it only after true.
bool ParsePriceBreak(const TPriceBreakText& Text, TPriceBreak& Break) {
    double price = 0;
    if (!ParseWhole(Text.MinimumQuantity, MinimumQuantityLow, MinimumQuantityHigh, Break.MinimumQuantity) ||
        !ParseWhole(Text.LeadTime, LeadTimeLow, LeadTimeHigh, Break.LeadTime) || !ParseNumber(Text.Price, price) ||
        price < 0)
        return false;
    Break.Price = price;
    Break.Currency = Text.Currency;
    return true;
}

std::string InvalidPriceBreakMessage(int Row) {
    return "Please enter a valid minimum quantity, lead time and price in row " + std::to_string(Row) + ".";
}

// With GridLeft 8 and GridWidth 400 each button is (400 - 13) / 2 = 193 wide: Add starts at 8 and
// Delete at 214, ending one pixel short of the grid's right edge.
void PlaceQuoteButtons(int GridLeft, int GridTop, int GridWidth, int GridHeight, TButtonPlace& Add,
                       TButtonPlace& Delete) {
    // Integer division truncating toward zero, as the layout always did.
    const int width = (GridWidth - QuoteButtonGap) / 2;
    Add = {GridLeft, GridTop + GridHeight + 6, width, QuoteButtonHeight};
    Delete = {GridLeft + width + QuoteButtonGap, Add.Top, width, QuoteButtonHeight};
}

std::string StillReferencedMessage(const std::string& Kind, const std::string& Name, int Count) {
    if (Count <= 0) return {};
    return "The " + Kind + " \"" + Name + "\" cannot be deleted: " + std::to_string(Count) +
           (Count == 1 ? " record still refers to it." : " records still refer to it.");
}

// Exists has to answer false for some candidate, or the loop does not end.
std::string NewLocationName(const std::function<bool(const std::string&)>& Exists) {
    std::string name = "New Location";
    for (int n = 2; Exists(name); ++n) name = "New Location (" + std::to_string(n) + ")";
    return name;
}

// The first two choices look only at Next and exclude each other. The third looks only at Now, so
// an item with another Now and an empty Next shows under both AtLocation and InTransitTo.
bool ShowsInventoryItem(TInventoryView View, std::u16string_view Location, std::u16string_view Now,
                        std::u16string_view Next) {
    switch (View) {
        case TInventoryView::AtLocation: return Next.empty() || Next == Location;
        case TInventoryView::InTransitFrom: return !Next.empty() && Next != Location;
        case TInventoryView::InTransitTo: return !Now.empty() && Now != Location;
    }
    return false;
}

// The values are positional, in the field order of TInventoryColumns; reordering that struct would
// switch the wrong columns.
TInventoryColumns InventoryColumnsOf(TInventoryView View) {
    switch (View) {
        case TInventoryView::AtLocation: return {false, false, false};
        case TInventoryView::InTransitFrom: return {false, true, true};
        case TInventoryView::InTransitTo: return {true, false, true};
    }
    return {};
}

// The keyword is sought as one phrase: "steel bolt" does not find "bolt, steel".
bool MatchesKeywords(const std::string& Keyword, const std::string& Description, const std::string& PartNo) {
    // Greek and Cyrillic fold too; "*" and "[" are plain characters.
    const std::string keyword = AnsiUpperCase(Trim(Keyword));
    if (keyword.empty()) return true;
    return AnsiUpperCase(Description).find(keyword) != std::string::npos ||
           AnsiUpperCase(PartNo).find(keyword) != std::string::npos;
}

// The empty pair is a blank row between the supplier's rows and the item's.
std::vector<std::pair<std::string, std::string>> SupplierItemDetailRows(const TSupplierItemFacts& Facts) {
    return {{"Supplier", Facts.SupplierName},
            {"Supplier URL", Facts.SupplierURL},
            {"", ""},
            {"Part No.", Facts.PartNo},
            {"Item URL", Facts.ItemURL},
            {"Item Type", Facts.ProcurementKind},
            {"Units Per Item", std::to_string(Facts.UnitsPerItem)},
            {"Description", Facts.Description}};
}

// With both inputs empty both results are empty too.
void RelationshipItems(const std::string& VendorShown, const std::string& ManufacturerShown, std::string& VItemGUID,
                       std::string& MItemGUID) {
    VItemGUID = VendorShown.empty() ? ManufacturerShown : VendorShown;
    MItemGUID = ManufacturerShown.empty() ? VendorShown : ManufacturerShown;
}

// The wording describes the substitution RelationshipItems makes, so the two have to change
// together.
std::string RelationshipConfirmation(bool HasVendorItem, bool HasManufacturerItem) {
    if (HasVendorItem && !HasManufacturerItem)
        return "The manufacturer item will be the same as the vendor item.\r\nDo you wish to proceed?";
    if (HasManufacturerItem && !HasVendorItem)
        return "The vendor item will be the same as the manufacturer item.\r\nDo you wish to proceed?";
    return {};
}

}  // namespace velmora::sourcing
