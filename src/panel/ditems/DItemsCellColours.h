#pragma once
// The background colours of the D-Items tab's lists. Prices and stock are judged from the cell
// texts the lists show, so the colours always agree with what the user reads.
//
// D-Items list:        no best quote light blue, best quote above target light red, else light
//                      green; stock light green when On Hand covers the production quantity,
//                      light yellow when all three counts together do, else light red.
// Bill of Material:    no best quote light yellow, best quote at or above target light red, else
//                      light blue; stock as above against the quantity times the row's count.
// Revisions list:      the colour of the row's revision state.
// A selected or focused price or stock cell is darkened by 0.9 and written in black.
#include "platform/vcl/Graphics.h"

#include <string_view>

namespace velmora::ditems {

// (red, green, blue) of the lists' backgrounds.
inline constexpr TColor LightYellow = TColor(RGB(255, 255, 240));
inline constexpr TColor LightGreen = TColor(RGB(240, 255, 240));
inline constexpr TColor LightRed = TColor(RGB(255, 240, 240));
inline constexpr TColor LightBlue = TColor(RGB(240, 240, 255));
inline constexpr TColor Grey = TColor(RGB(225, 225, 225));
inline constexpr TColor EffectiveColor = TColor(RGB(207, 222, 210));
inline constexpr TColor WorkingColor = TColor(RGB(231, 224, 194));
inline constexpr TColor SupersededColor = TColor(RGB(240, 231, 230));

// A price cell's text as a number; -1 when it is not one (an empty cell is no price).
double PriceCellValue(std::string_view Text);
// A stock cell's text as a count; Empty when the cell is empty or not a whole number.
int StockCellValue(std::string_view Text, int Empty);

// The "Target" and "Best Quote" cells of a D-Items row.
TColor DItemPriceColor(std::string_view TargetText, std::string_view BestQuoteText);
// The "On Hand", "Ordered" and "Transit" cells of a D-Items row against the production quantity.
TColor DItemStockColor(std::string_view OnHand, std::string_view Ordered, std::string_view Transit, int Quantity);

// The "Target" and "Best Quote" cells of a Bill of Material row.
TColor BomPriceColor(std::string_view TargetText, std::string_view BestQuoteText);
// The stock cells of a Bill of Material row: the production quantity times the row's count
// (QuantityText, 1 when not a number).
TColor BomStockColor(std::string_view OnHand, std::string_view Ordered, std::string_view Transit,
                     std::string_view QuantityText, int Quantity);
// The "Target" and "Best Quote" cells of the Bill of Material footer from the list's sums.
TColor BomFooterPriceColor(double TotalTarget, double TotalBestQuote);

// Every cell of a revisions row by its "Revision" text: "Effective", "Working" (either case),
// anything else superseded.
TColor RevisionStateColor(std::string_view RevisionText);

// A selected or focused price or stock cell: each channel times 0.9, rounded, clamped.
TColor SelectedCellColor(TColor Color);

}  // namespace velmora::ditems
