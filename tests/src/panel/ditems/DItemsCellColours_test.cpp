// The colours of the D-Items tab's lists, worked out case by case from the cell texts.
#include "src/panel/ditems/DItemsCellColours.h"

#include <gtest/gtest.h>

namespace velmora::ditems {
namespace {

std::string Rgb(TColor Color) {
    const COLORREF c = COLORREF(Color);
    return "(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
           std::to_string(GetBValue(c)) + ")";
}

TEST(DItemsCellColours, TheNamedColoursHaveTheirChannels) {
    struct Case { TColor Color; const char* Expected; } cases[] = {
        {LightYellow, "(255, 255, 240)"}, {LightGreen, "(240, 255, 240)"}, {LightRed, "(255, 240, 240)"},
        {LightBlue, "(240, 240, 255)"},   {Grey, "(225, 225, 225)"},       {EffectiveColor, "(207, 222, 210)"},
        {WorkingColor, "(231, 224, 194)"}, {SupersededColor, "(240, 231, 230)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rgb(c.Color), c.Expected);
}

TEST(DItemsCellColours, PricesOfADItemRowAndOfABomRowDiffer) {
    struct Case {
        const char* Target;
        const char* Best;
        TColor DItem;
        TColor Bom;
    } cases[] = {
        {"6.00", "6.00", LightGreen, LightRed},   // equal: good enough in the list, not in a BOM
        {"6.00", "5.00", LightGreen, LightBlue},  // below the target
        {"6.00", "6.01", LightRed, LightRed},     // above the target
        {"6.00", "", LightBlue, LightYellow},     // no best quote
        {"", "", LightBlue, LightYellow},
        {"", "0.50", LightRed, LightRed},         // no target reads as -1, so any quote is above it
        {"6.00", "-1.00", LightBlue, LightYellow},// a negative best quote is none
        {"6.00", "abc", LightBlue, LightYellow},
        {"6.00", "0.00", LightGreen, LightBlue},  // a free part still has a quote
        {"1000.00", "999.99", LightGreen, LightBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Target) + " / " + c.Best);
        EXPECT_EQ(Rgb(DItemPriceColor(c.Target, c.Best)), Rgb(c.DItem));
        EXPECT_EQ(Rgb(BomPriceColor(c.Target, c.Best)), Rgb(c.Bom));
    }
}

TEST(DItemsCellColours, DItemStockAgainstTheProductionQuantity) {
    struct Case {
        const char* OnHand;
        const char* Ordered;
        const char* Transit;
        int Q;
        TColor Expected;
    } cases[] = {
        {"1000", "", "", 1000, LightGreen},    // on hand exactly covers
        {"999", "", "", 1000, LightRed},
        {"500", "", "800", 1000, LightYellow},  // the fixture's RES0001-W: 500 at rest, 800 travelling
        {"500", "300", "200", 1000, LightYellow},
        {"500", "300", "199", 1000, LightRed},
        {"", "", "", 1000, LightRed},           // empty counts are 0
        {"", "", "", 0, LightGreen},            // nothing needed
        {"x", "1000", "", 1000, LightYellow},   // a text that is no number counts 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.OnHand) + "/" + c.Ordered + "/" + c.Transit + " Q " + std::to_string(c.Q));
        EXPECT_EQ(Rgb(DItemStockColor(c.OnHand, c.Ordered, c.Transit, c.Q)), Rgb(c.Expected));
    }
}

TEST(DItemsCellColours, BomStockNeedsTheQuantityTimesTheRowsCount) {
    struct Case {
        const char* OnHand;
        const char* Ordered;
        const char* Transit;
        const char* Count;
        int Q;
        TColor Expected;
    } cases[] = {
        {"2000", "", "", "2", 1000, LightGreen},  // two BOM items of one child need 2 x Q
        {"1999", "", "", "2", 1000, LightRed},    // the two empty counts are -1 each: 1997
        {"1999", "3", "", "2", 1000, LightYellow}, // 1999 + 3 - 1
        {"1000", "", "", "2", 1000, LightRed},
        {"1000", "", "", "", 1000, LightGreen},   // no count reads as 1
        {"1000", "", "", "many", 1000, LightGreen},
        {"", "", "", "1", 0, LightRed},           // empty counts are -1, below even 0
        {"0", "0", "0", "1", 0, LightGreen},
        {"2147483647", "", "", "2147483647", 2, LightRed},  // the need does not wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.OnHand) + "/" + c.Ordered + "/" + c.Transit + " x" + c.Count);
        EXPECT_EQ(Rgb(BomStockColor(c.OnHand, c.Ordered, c.Transit, c.Count, c.Q)), Rgb(c.Expected));
    }
}

TEST(DItemsCellColours, BomFooterFromTheSums) {
    EXPECT_EQ(Rgb(BomFooterPriceColor(12.0, 8.0)), Rgb(LightBlue));
    EXPECT_EQ(Rgb(BomFooterPriceColor(12.0, 12.0)), Rgb(LightRed));
    EXPECT_EQ(Rgb(BomFooterPriceColor(12.0, 12.5)), Rgb(LightRed));
    EXPECT_EQ(Rgb(BomFooterPriceColor(12.0, -1.0)), Rgb(LightYellow));
}

TEST(DItemsCellColours, RevisionRowsByTheirStateText) {
    struct Case { const char* Text; TColor Expected; } cases[] = {
        {"Effective", EffectiveColor}, {"EFFECTIVE", EffectiveColor}, {"Working", WorkingColor},
        {"working", WorkingColor},     {"Superseded", SupersededColor}, {"", SupersededColor},
        {"Effective ", SupersededColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Rgb(RevisionStateColor(c.Text)), Rgb(c.Expected));
    }
}

TEST(DItemsCellColours, ASelectedCellIsDarkenedByANinthRoundedToEven) {
    struct Case { TColor Color; const char* Expected; } cases[] = {
        // 255 x 0.9 = 229.5 goes to the even 230; 240 x 0.9 = 216.
        {LightGreen, "(216, 230, 216)"}, {LightYellow, "(230, 230, 216)"}, {LightRed, "(230, 216, 216)"},
        {LightBlue, "(216, 216, 230)"},  {TColor(RGB(0, 1, 5)), "(0, 1, 4)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rgb(SelectedCellColor(c.Color)), c.Expected);
}

TEST(DItemsCellColours, CellTextsAsNumbers) {
    EXPECT_EQ(PriceCellValue("5.00"), 5.0);
    EXPECT_EQ(PriceCellValue(""), -1.0);
    EXPECT_EQ(PriceCellValue("NAN"), -1.0);
    EXPECT_EQ(StockCellValue("", 7), 7);
    EXPECT_EQ(StockCellValue("12", 7), 12);
    EXPECT_EQ(StockCellValue("1.5", 7), 7);
}

}  // namespace
}  // namespace velmora::ditems
