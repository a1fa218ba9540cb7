// The D-Items tab's figures: best quotes, stock counts, the bill of material's quantities,
// totals and header, and the source tree's file choice.
#include "src/panel/ditems/Frame_Velmora_Figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace velmora::ditems {
namespace {

// Runs the figure functions on small tables of input, without a frame, a cache or a store;
// conversion and quote lookup are passed in as functions, which lets a test record what was asked.
// A missing number is NaN throughout: no quote, no target or no exchange rate. Since NaN never
// equals itself, results that may be missing are checked with std::isnan. Stock counts are
// integers and use -1 for "nothing of this kind" instead.
constexpr long double NaN = std::numeric_limits<long double>::quiet_NaN();

// USD as it is, EUR at 0.92 to the dollar, anything else without a rate.
long double ToUsd(const std::string& Code, long double Amount) {
    if (Code == "USD" || Code.empty()) return Amount;
    // The rate is euros per dollar, hence the division: 4.60 EUR gives 5.00 USD.
    if (Code == "EUR") return Amount / 0.92L;
    // NaN rather than 0, because 0 is a valid price and would win as the lowest.
    return NaN;
}

// A break qualifies when multiplier times quantity reaches its minimum quantity, and the lowest
// converted price among those wins. Negative and NaN prices are left out before they can win.
TEST(LowestQuotePrice, TakesTheSmallestQualifyingPriceInThePanelsCurrency) {
    struct Case {
        const char* Name;
        std::vector<TQuoteBreak> Breaks;
        long double Multiplier;
        int64_t Quantity;
        long double Expected;  // NaN: no quote
    };
    // In dollars these are 10.00 from one piece, 5.00 from 1,000 and 6.00 from one piece. So 999
    // pieces give 6.00, and 1,000 give 5.00.
    const std::vector<TQuoteBreak> acme = {{9.20, "EUR", 1}, {4.60, "EUR", 1000}, {5.52, "EUR", 1}};
    const Case cases[] = {
        {"no breaks", {}, 1, 1000, NaN},
        {"the 1000 break reached", acme, 1, 1000, 5.0L},
        {"below the 1000 break", acme, 1, 999, 6.0L},
        {"the multiplier counts: 2 x 500 reaches 1000", acme, 2, 500, 5.0L},
        {"the multiplier counts: 1 x 500 does not", acme, 1, 500, 6.0L},
        {"nothing reaches the minimum", {{1.0, "USD", 10}}, 1, 9, NaN},
        {"minimum quantity 0 always qualifies", {{3.0, "USD", 0}}, 1, 1, 3.0L},
        // An unreadable live-quote break is stored as -1.
        {"a negative price is passed over", {{-1.0, "USD", 1}, {4.0, "USD", 1}}, 1, 1, 4.0L},
        {"only negative prices give no quote", {{-1.0, "USD", 1}, {-0.01, "EUR", 1}}, 1, 1, NaN},
        {"zero is a price", {{0.0, "USD", 1}, {4.0, "USD", 1}}, 1, 1, 0.0L},
        {"an unknown currency never replaces a number", {{2.0, "USD", 1}, {0.5, "XXX", 1}}, 1, 1, 2.0L},
        {"a number replaces an unknown currency", {{0.5, "XXX", 1}, {2.0, "USD", 1}}, 1, 1, 2.0L},
        {"only unknown currencies give no quote", {{0.5, "XXX", 1}}, 1, 1, NaN},
        {"a NaN price is passed over", {{std::nan(""), "USD", 1}, {7.0, "USD", 1}}, 1, 1, 7.0L},
        {"huge prices stay numbers", {{1e300, "USD", 1}, {1e308, "USD", 1}}, 1, 1, 1e300L},
        {"an empty currency is dollars", {{2.5, "", 1}}, 1, 1, 2.5L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const long double result = LowestQuotePrice(c.Breaks, c.Multiplier, c.Quantity, ToUsd);
        if (std::isnan(c.Expected)) {
            EXPECT_TRUE(std::isnan(result)) << double(result);
        } else {
            // The tolerance grows with the expected price, as a fixed one would be meaningless at
            // 1e300, and never falls below 1e-9, so that an expected 0 still has some room.
            EXPECT_NEAR(double(c.Expected), double(result), 1e-9 * std::max(1.0, double(c.Expected)));
        }
    }
}

TEST(LowestQuotePrice, ConvertsEachBreakWithItsOwnCurrency) {
    std::vector<std::string> asked;
    const auto convert = [&](const std::string& Code, long double Amount) {
        asked.push_back(Code);
        return ToUsd(Code, Amount);
    };
    EXPECT_NEAR(4.0, double(LowestQuotePrice({{4.60, "EUR", 1}, {4.0, "USD", 1}}, 1, 1, convert)), 1e-9);
    // The converter is asked once for each break, in the order given, with that break's own code.
    // The 4.60 EUR become 5.00 USD, so the 4.00 USD win although the plain numbers lie closer
    // together.
    EXPECT_EQ((std::vector<std::string>{"EUR", "USD"}), asked);
}

// An entry with a date at or after now is in transit; one with an earlier date, or with date 0 for
// none, is on hand. -1 means no entry of that kind, which is not the same as entries adding up to
// 0.
TEST(CountStock, SplitsByTheExpectedDateAndNeverCountsOrders) {
    // A TDateTime counts days, with the time as the fraction, so .5 is noon and now + 1 is the
    // same time tomorrow.
    const TDateTime now = 46000.5;
    struct Case {
        const char* Name;
        std::vector<TStockEntry> Entries;
        // In the order on hand, ordered, in transit.
        TStockCounts Expected;
    };
    const Case cases[] = {
        {"nothing: every count -1", {}, {-1, -1, -1}},
        {"without a date: on hand", {{0, 500}}, {500, -1, -1}},
        {"expected tomorrow: in transit", {{now + 1, 800}}, {-1, -1, 800}},
        {"both, as the fixture has them", {{0, 500}, {now + 1, 800}}, {500, -1, 800}},
        {"expected exactly now: in transit", {{now, 3}}, {-1, -1, 3}},
        {"arrived yesterday: on hand", {{now - 1, 3}, {0, 4}}, {7, -1, -1}},
        {"a quantity 0 item still makes the count 0", {{0, 0}}, {0, -1, -1}},
        {"quantities add beyond 32 bits", {{0, 2147483647}, {0, 2147483647}}, {4294967294LL, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStockCounts counts = CountStock(c.Entries, now);
        EXPECT_EQ(c.Expected.OnHand, counts.OnHand);
        EXPECT_EQ(-1, counts.Ordered);
        EXPECT_EQ(c.Expected.InTransit, counts.InTransit);
    }
}

// Rows with the same child are counted together, ignoring the case of the GUID, and each of them
// gets the shared count as its multiplier. REV-1 and rev-1 both get 2, so 2 x 1000 reaches the
// lower price of 3.00, while REV-2 stays at 4.00.
TEST(BomFigures, RowsOfOneChildShareTheirCountAndTheirBestQuotesUseIt) {
    std::vector<std::pair<std::string, int>> asked;
    // 4.00 a piece for up to 1000 pieces, 3.00 for more: the multiplier decides.
    const auto best = [&](const std::string& GUID, int Multiplier) -> long double {
        asked.emplace_back(GUID, Multiplier);
        return Multiplier * 1000 >= 2000 ? 3.0L : 4.0L;
    };
    const TBomFigures figures = ComputeBomFigures({{"REV-1", true, 6.0L}, {"rev-1", true, 6.0L}, {"REV-2", true, 1.5L}}, best);
    EXPECT_EQ((std::vector<int>{2, 2, 1}), figures.Quantities);
    // The quote is asked for per row, not per child, with the GUID spelled as in that row.
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"REV-1", 2}, {"rev-1", 2}, {"REV-2", 1}}), asked);
    ASSERT_EQ(3u, figures.BestQuotes.size());
    EXPECT_DOUBLE_EQ(3.0, double(figures.BestQuotes[0]));
    EXPECT_DOUBLE_EQ(4.0, double(figures.BestQuotes[2]));
    // 6.00 + 6.00 + 1.50 for the targets; the quotes add up to 3.00 + 3.00 + 4.00. Each row adds
    // its price once, as the shared count is already spread over the rows.
    EXPECT_DOUBLE_EQ(13.5, double(figures.TotalTarget));
    EXPECT_DOUBLE_EQ(10.0, double(figures.TotalBestQuote));
}

// The two GONE rows have the same GUID but are not counted together: each keeps the quantity 1. No
// quote is asked for them either, so the one call is for REV-1.
TEST(BomFigures, AMissingChildAddsNothingAndCountsOne) {
    int calls = 0;
    const auto best = [&](const std::string&, int) -> long double {
        ++calls;
        return 4.0L;
    };
    const TBomFigures figures =
        ComputeBomFigures({{"GONE", false, NaN}, {"GONE", false, NaN}, {"REV-1", true, 6.0L}}, best);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), figures.Quantities);
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(std::isnan(figures.BestQuotes[0]));
    EXPECT_DOUBLE_EQ(6.0, double(figures.TotalTarget));
    EXPECT_DOUBLE_EQ(4.0, double(figures.TotalBestQuote));
}

// A single NaN added to a sum would turn the whole total into NaN, so missing values are skipped.
// Each total still takes the rows that do have a number, and with no rows both totals are 0, not
// NaN.
TEST(BomFigures, RowsWithoutATargetOrAQuoteLeaveTheTotalsAlone) {
    const auto best = [](const std::string& GUID, int) { return GUID == "QUOTED" ? 2.0L : NaN; };
    const TBomFigures figures = ComputeBomFigures({{"QUOTED", true, NaN}, {"UNQUOTED", true, 1.25L}}, best);
    EXPECT_DOUBLE_EQ(1.25, double(figures.TotalTarget));
    EXPECT_DOUBLE_EQ(2.0, double(figures.TotalBestQuote));
    const TBomFigures none = ComputeBomFigures({}, best);
    EXPECT_TRUE(none.Quantities.empty());
    EXPECT_EQ(0.0, double(none.TotalTarget));
    EXPECT_EQ(0.0, double(none.TotalBestQuote));
}

TEST(BomHeaderText, CountsItemsInTheSingularAndPlural) {
    // Zero and negative counts leave out the brackets altogether.
    const std::map<int, std::string> cases = {{-1, "Bill Of Materials"},
                                              {0, "Bill Of Materials"},
                                              {1, "Bill Of Materials (1 Item)"},
                                              {2, "Bill Of Materials (2 Items)"},
                                              {12345, "Bill Of Materials (12345 Items)"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(text, BomHeaderText(count)) << count;
}

// The first name ending in .SchSheet wins, whatever its case; without one the last name is taken,
// and an empty list gives an empty name. The dot belongs to the ending and nothing may follow it,
// so neither "SchSheet" nor "y.SchSheetX" counts as a sheet.
TEST(SourceTreeFileName, PrefersTheFirstSheetElseTheLastFile) {
    struct Case {
        std::vector<std::string> Names;
        const char* Expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{"RES.SymLib"}, "RES.SymLib"},
        {{"RES.SymLib", "R0603.FpLib"}, "R0603.FpLib"},
        {{"A.SchSheet", "B.SchSheet", "R0603.FpLib"}, "A.SchSheet"},
        {{"RES.SymLib", "b.SCHSHEET", "c.schsheet"}, "b.SCHSHEET"},
        {{"SchSheet", "notes.SchSheet.bak"}, "notes.SchSheet.bak"},
        {{"x.Sheet", "y.SchSheetX"}, "y.SchSheetX"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Expected, SourceTreeFileName(c.Names)) << ::testing::PrintToString(c.Names);
}

// The extension is passed with its dot, and either side may differ in case. Names shorter than the
// extension, such as "FPLIB" or an empty one, must give false.
TEST(HasExtension, ComparesTheEndIgnoringAsciiCase) {
    EXPECT_TRUE(HasExtension("Chip.SYMLIB", ".SymLib"));
    EXPECT_TRUE(HasExtension("a/b/R0603.fplib", ".FPLIB"));
    EXPECT_FALSE(HasExtension("R0603.FpLibX", ".FPLIB"));
    EXPECT_FALSE(HasExtension("FPLIB", ".FPLIB"));
    EXPECT_FALSE(HasExtension("", ".FPLIB"));
}

}  // namespace
}  // namespace velmora::ditems
