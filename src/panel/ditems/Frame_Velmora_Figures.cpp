#include "src/panel/ditems/Frame_Velmora_Figures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace velmora::ditems {

namespace {

constexpr long double NoPrice = std::numeric_limits<long double>::quiet_NaN();

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view Text) {
    std::string lower(Text);
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

}  // namespace

long double LowestQuotePrice(const std::vector<TQuoteBreak>& Breaks, long double Multiplier, int64_t Quantity,
                             const TPriceConverter& Convert) {
    const long double limit = Multiplier * static_cast<long double>(Quantity);
    long double lowest = NoPrice;
    for (const TQuoteBreak& quote : Breaks) {
        if (static_cast<long double>(quote.MinimumQuantity) > limit) continue;
        // NaN fails this test too: it never replaces a number.
        if (!(quote.Price >= 0)) continue;
        const long double price = Convert(quote.CurrencyCode, quote.Price);
        if (std::isnan(price) || price < 0) continue;
        if (std::isnan(lowest) || price < lowest) lowest = price;
    }
    return lowest;
}

TStockCounts CountStock(const std::vector<TStockEntry>& Entries, TDateTime NowUtc) {
    TStockCounts counts;
    for (const TStockEntry& entry : Entries) {
        int64_t& count = entry.ExpectedAtNext >= NowUtc ? counts.InTransit : counts.OnHand;
        count = std::max<int64_t>(count, 0) + entry.Quantity;
    }
    return counts;
}

TBomFigures ComputeBomFigures(const std::vector<TBomRow>& Rows, const TBestQuoteFunction& BestQuote) {
    TBomFigures figures;
    std::unordered_map<std::string, int> uses;
    uses.reserve(Rows.size());
    for (const TBomRow& row : Rows) {
        ++uses[LowerAscii(row.ChildRevisionGUID)];
        if (row.ChildExists && !std::isnan(row.Target)) figures.TotalTarget += row.Target;
    }
    figures.Quantities.reserve(Rows.size());
    figures.BestQuotes.reserve(Rows.size());
    for (const TBomRow& row : Rows) {
        const int quantity = row.ChildExists ? uses[LowerAscii(row.ChildRevisionGUID)] : 1;
        const long double best = row.ChildExists ? BestQuote(row.ChildRevisionGUID, quantity) : NoPrice;
        figures.Quantities.push_back(quantity);
        figures.BestQuotes.push_back(best);
        if (!std::isnan(best)) figures.TotalBestQuote += best;
    }
    return figures;
}

std::string BomHeaderText(int Count) {
    if (Count == 1) return "Bill Of Materials (1 Item)";
    if (Count >= 2) return "Bill Of Materials (" + std::to_string(Count) + " Items)";
    return "Bill Of Materials";
}

bool HasExtension(std::string_view FileName, std::string_view Extension) {
    if (FileName.size() < Extension.size()) return false;
    const std::string_view tail = FileName.substr(FileName.size() - Extension.size());
    for (size_t i = 0; i < tail.size(); ++i)
        if (LowerAscii(tail[i]) != LowerAscii(Extension[i])) return false;
    return true;
}

std::string SourceTreeFileName(const std::vector<std::string>& FileNames) {
    for (const std::string& name : FileNames)
        if (HasExtension(name, ".SchSheet")) return name;
    return FileNames.empty() ? std::string() : FileNames.back();
}

}  // namespace velmora::ditems
