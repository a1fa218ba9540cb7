#include "src/panel/ditems/DItemsCellColours.h"

#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"

#include <cmath>

namespace velmora::ditems {

double PriceCellValue(std::string_view Text) {
    double value = 0;
    // The lists write prices with the user's decimal separator, so they are read back with it.
    if (!TryStrToFloat(Text, value) || std::isnan(value)) return -1;
    return value;
}

int StockCellValue(std::string_view Text, int Empty) {
    int32_t value = 0;
    return TryStrToInt(Text, value) ? value : Empty;
}

TColor DItemPriceColor(std::string_view TargetText, std::string_view BestQuoteText) {
    const double target = PriceCellValue(TargetText);
    const double best = PriceCellValue(BestQuoteText);
    if (best < 0) return LightBlue;
    // A best quote equal to the target is still green here, while the BOM rule below colours it
    // red. An unreadable target is -1, so any readable quote of 0 or more is red.
    return best > target ? LightRed : LightGreen;
}

namespace {

TColor StockColor(int OnHand, int Ordered, int Transit, long long Needed) {
    if (OnHand >= Needed) return LightGreen;
    // Widened before adding, so three large counts cannot overflow int.
    if (static_cast<long long>(OnHand) + Ordered + Transit >= Needed) return LightYellow;
    return LightRed;
}

}  // namespace

TColor DItemStockColor(std::string_view OnHand, std::string_view Ordered, std::string_view Transit, int Quantity) {
    return StockColor(StockCellValue(OnHand, 0), StockCellValue(Ordered, 0), StockCellValue(Transit, 0), Quantity);
}

TColor BomPriceColor(std::string_view TargetText, std::string_view BestQuoteText) {
    const double target = PriceCellValue(TargetText);
    const double best = PriceCellValue(BestQuoteText);
    if (best < 0) return LightYellow;
    return best >= target ? LightRed : LightBlue;
}

TColor BomStockColor(std::string_view OnHand, std::string_view Ordered, std::string_view Transit,
                     std::string_view QuantityText, int Quantity) {
    // The product is taken in 64 bits: a huge count on a BOM line must not wrap to a small need.
    const long long needed = static_cast<long long>(Quantity) * StockCellValue(QuantityText, 1);
    // An empty count is -1 here, not 0, so an empty on-hand cell does not cover even a need of 0.
    return StockColor(StockCellValue(OnHand, -1), StockCellValue(Ordered, -1), StockCellValue(Transit, -1), needed);
}

TColor BomFooterPriceColor(double TotalTarget, double TotalBestQuote) {
    if (TotalBestQuote < 0) return LightYellow;
    return TotalBestQuote >= TotalTarget ? LightRed : LightBlue;
}

TColor RevisionStateColor(std::string_view RevisionText) {
    if (SameText(RevisionText, "Effective")) return EffectiveColor;
    if (SameText(RevisionText, "Working")) return WorkingColor;
    // Any other text, an empty one included, gets this colour.
    return SupersededColor;
}

TColor SelectedCellColor(TColor Color) { return ScaleColor(Color, 0.9); }

}  // namespace velmora::ditems
