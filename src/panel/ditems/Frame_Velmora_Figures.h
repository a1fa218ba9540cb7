#pragma once
// The figures of the D-Items tab, apart from the panel so that tables can drive them: the best
// quote of a set of price breaks, the stock counts of a revision's inventory, the quantities and
// totals of a bill of material with its header, and the file a source-tree row names.
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::ditems {

// One quote item as the best-quote rule reads it.
struct TQuoteBreak {
    double Price = 0;
    std::string CurrencyCode;
    int64_t MinimumQuantity = 0;
};

// An amount in a currency turned into the panel's currency; NaN without a rate.
using TPriceConverter = std::function<long double(const std::string& CurrencyCode, long double Amount)>;

// The smallest converted price among the breaks whose minimum quantity is at most Multiplier x
// Quantity; NaN when none qualifies. A conversion without a rate never replaces a number, and a
// price below 0 (an unreadable break of a live quote) is passed over.
long double LowestQuotePrice(const std::vector<TQuoteBreak>& Breaks, long double Multiplier, int64_t Quantity,
                             const TPriceConverter& Convert);

// One inventory item as the stock counts read it.
struct TStockEntry {
    TDateTime ExpectedAtNext = 0;
    int64_t Quantity = 0;
};

// -1 stands for "none": the count was never touched.
struct TStockCounts {
    int64_t OnHand = -1;
    int64_t Ordered = -1;
    int64_t InTransit = -1;
};

// An item expected at or after NowUtc is in transit, any other on hand; nothing counts as ordered.
TStockCounts CountStock(const std::vector<TStockEntry>& Entries, TDateTime NowUtc);

// One row of a bill of material as its figures see it.
struct TBomRow {
    std::string ChildRevisionGUID;
    bool ChildExists = false;
    // The child's target price in the panel's currency; NaN when the row has none.
    long double Target = 0;
};

struct TBomFigures {
    // Per row: how many rows of the list use the same child revision (letter case ignored), 1
    // for a row whose child does not exist.
    std::vector<int> Quantities;
    // Per row: the best quote for that many times the production quantity; NaN for none.
    std::vector<long double> BestQuotes;
    long double TotalTarget = 0;
    long double TotalBestQuote = 0;
};

// The best quote of a child revision for Multiplier times the production quantity.
using TBestQuoteFunction = std::function<long double(const std::string& ChildRevisionGUID, int Multiplier)>;

TBomFigures ComputeBomFigures(const std::vector<TBomRow>& Rows, const TBestQuoteFunction& BestQuote);

// "Bill Of Materials (1 Item)", "Bill Of Materials (N Items)", or "Bill Of Materials" for none.
std::string BomHeaderText(int Count);

// The file a source-tree row shows: the first ".SchSheet" (any case), else the last name, else
// empty.
std::string SourceTreeFileName(const std::vector<std::string>& FileNames);

// Whether FileName ends in Extension (with its dot), ignoring ASCII case.
bool HasExtension(std::string_view FileName, std::string_view Extension);

}  // namespace velmora::ditems
