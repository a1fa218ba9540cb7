// The window-free rules of the Sourcing and Inventory tabs: stored price texts, price-break
// checks, the quote dialog's button places, delete refusals, new location names, the transit
// filter and its columns, the supplier item browser's keywords and rows, and the source
// relationship's lone items.
#include "src/panel/sourcing/SourcingRules.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace velmora::sourcing {
namespace {

// The rule is a round trip: two decimals are used when reading them back gives the same double,
// otherwise as many digits as the number needs. 12.5 passes as "12.50"; 0.125 cut to two decimals
// would read back as another number, so it keeps three.
TEST(SourcingRules, StoredPricesShowTwoDecimalsOnlyWhenTheyGiveTheNumberBack) {
    struct Case {
        double Price;
        const char* Text;
    } const cases[] = {
        {12.5, "12.50"},
        {0.0045, "0.0045"},  // two decimals would store 0.00
        {1.0, "1.00"},
        {0.1, "0.10"},
        {0.125, "0.125"},
        {1234567.89, "1234567.89"},
        {0.0, "0.00"},
        {1e-7, "0.0000001"},  // no exponent: the cell takes none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Text, StoredPriceText(c.Price));
    }
    // NaN has no digits to show and comes out as an empty text, which ParsePriceBreak refuses as a
    // price.
    EXPECT_EQ("", StoredPriceText(std::nan("")));
}

TEST(SourcingRules, AStoredPriceReadBackFromItsTextIsTheSameNumber) {
    // What the dialog shows for a price it parses back bit for bit, so an untouched break keeps
    // its stored number.
    for (double price : {12.5, 0.0045, 0.1 + 0.2, 1.0 / 3.0, 9.99, 123456.789012, 5e-9, 0.33}) {
        // Some of these have no short decimal form: 0.1 + 0.2 is stored as 0.30000000000000004, so
        // a text of "0.30" would change the number.
        SCOPED_TRACE(price);
        TPriceBreak entry;
        // Quantity 1 and lead time 0 are both valid, so a refusal here can come only from the
        // price text. The parser takes no exponent, so 5e-9 has to arrive in plain digits.
        ASSERT_TRUE(ParsePriceBreak({"1", "0", StoredPriceText(price), "EUR"}, entry));
        // EXPECT_EQ compares doubles exactly; a comparison with a tolerance would let a text
        // through that loses the last bits.
        EXPECT_EQ(price, entry.Price);
    }
}

// A quantity runs from 1 to 99999999, a lead time starts at 0, and a price is a finite number of 0
// or more, written with a point and no exponent. One bad field refuses the whole break.
TEST(SourcingRules, APriceBreakIsTakenOnlyWithValidNumbersInRange) {
    struct Case {
        // The four texts are minimum quantity, lead time, price and currency, in that order.
        TPriceBreakText Text;
        bool Valid;
        const char* Why;
    } const cases[] = {
        {{"1", "0", "2.5", "USD"}, true, "plain"},
        {{" 10 ", " 3 ", " 0.0045 ", "EUR"}, true, "blanks around"},
        {{"1", "0", "0", "USD"}, true, "a free part"},
        {{"1", "0", "abc", "USD"}, false, "text price"},
        {{"1", "0", "", "USD"}, false, "empty price"},
        {{"1", "0", "1,5", "USD"}, false, "comma is not the decimal separator"},
        {{"1", "0", "1e400", "USD"}, false, "overflow"},
        {{"1", "0", "1e3", "USD"}, false, "exponent"},
        {{"1", "0", "-1", "USD"}, false, "negative price would be a best quote"},
        {{"0", "0", "1", "USD"}, false, "quantity 0"},
        {{"-5", "0", "1", "USD"}, false, "negative quantity"},
        {{"100000000", "0", "1", "USD"}, false, "quantity past the spin range"},
        {{"99999999", "99999999", "1", "USD"}, true, "both at the top of their ranges"},
        {{"1", "-1", "1", "USD"}, false, "negative lead time"},
        {{"1", "x", "1", "USD"}, false, "text lead time"},
        {{"1.5", "0", "1", "USD"}, false, "fractional quantity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TPriceBreak entry;
        EXPECT_EQ(c.Valid, ParsePriceBreak(c.Text, entry));
    }
    TPriceBreak entry;
    // Three different numbers, so that two fields swapped in the parser would show up in the
    // checks below.
    ASSERT_TRUE(ParsePriceBreak({"10", "3", "2.5", "gbp"}, entry));
    EXPECT_EQ(10, entry.MinimumQuantity);
    EXPECT_EQ(3, entry.LeadTime);
    EXPECT_EQ(2.5, entry.Price);
    // The currency is kept as typed; the parser does not turn it into capitals.
    EXPECT_EQ("gbp", entry.Currency);
}

TEST(SourcingRules, TheRefusalOfABreakNamesItsRow) {
    // The row number is printed as passed in, so a caller that counts from 0 has to add one first.
    EXPECT_EQ("Please enter a valid minimum quantity, lead time and price in row 2.", InvalidPriceBreakMessage(2));
    EXPECT_STREQ("Please specify some price breaks.", NoPriceBreaksMessage);
}

// Each button gets half of what is left after the gap of 13, rounded down: a width of 318 gives
// (318 - 13) / 2 = 152, and 319 gives 153. Widths of 13 and 14 both end at 0.
TEST(SourcingRules, TheQuoteButtonsShareTheGridWidthThirteenPixelsApart) {
    struct Case {
        int Width;
        int ButtonWidth;
    } const cases[] = {{318, 152}, {319, 153}, {13, 0}, {14, 0}, {100, 43}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        TButtonPlace add, del;
        // The grid stands at 10, 20 and is 131 high; its width is the one value that changes
        // between the cases.
        PlaceQuoteButtons(10, 20, c.Width, 131, add, del);
        EXPECT_EQ(10, add.Left);
        // The buttons start 6 pixels below the grid's lower edge, here at 157.
        EXPECT_EQ(20 + 131 + 6, add.Top);
        EXPECT_EQ(23, add.Height);
        EXPECT_EQ(c.ButtonWidth, add.Width);
        EXPECT_EQ(c.ButtonWidth, del.Width);
        // For the width of 318 the second button starts at 10 + 152 + 13 = 175. An odd pixel left
        // by the division stays free at the right.
        EXPECT_EQ(add.Left + add.Width + 13, del.Left);
        EXPECT_EQ(add.Top, del.Top);
    }
}

// The count picks both the noun and the verb: "3 records still refer" but "1 record still refers".
TEST(SourcingRules, DeletesOfNamedRecordsAreRefusedCountingTheRecords) {
    EXPECT_EQ("The supplier \"Acme\" cannot be deleted: 3 records still refer to it.",
              StillReferencedMessage("supplier", "Acme", 3));
    EXPECT_EQ("The location \"A\" cannot be deleted: 1 record still refers to it.",
              StillReferencedMessage("location", "A", 1));
    // With no references there is nothing to refuse, and the empty text tells the caller that the
    // delete may go on.
    EXPECT_EQ("", StillReferencedMessage("supplier item", "PN-1", 0));
}

// The bare name is tried first, then the numbers from (2) upwards; there is no (1). A taken "(2)"
// alone therefore leaves the bare name free.
TEST(SourcingRules, ANewLocationTakesTheFirstFreeNumber) {
    struct Case {
        std::set<std::string> Taken;
        const char* Name;
    } const cases[] = {
        {{}, "New Location"},
        {{"New Location"}, "New Location (2)"},
        {{"New Location", "New Location (2)"}, "New Location (3)"},
        // (7) without (2) to (6): the first gap wins.
        {{"New Location", "New Location (7)"}, "New Location (2)"},
        {{"New Location (2)"}, "New Location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The function knows nothing of the stored locations. It asks the callback about one
        // candidate after another and takes the first that is not reported as taken.
        EXPECT_EQ(c.Name, NewLocationName([&](const std::string& Name) { return c.Taken.count(Name) > 0; }));
    }
}

// An item counts as in transit when it has both a present and a next location and the two differ.
// Leaving A for B, it is listed under "from A" and "to B" but no longer as at A, so one location's
// choices do not show it twice.
TEST(SourcingRules, TheTransitChoicesShowTheirItems) {
    const std::u16string A = u"A", B = u"B";
    struct Case {
        TInventoryView View;
        std::u16string Location, Now, Next;
        bool Shown;
        const char* Why;
    } const cases[] = {
        {TInventoryView::AtLocation, A, A, u"", true, "at rest, no next"},
        {TInventoryView::AtLocation, A, A, A, true, "at rest, next is here"},
        {TInventoryView::AtLocation, A, A, B, false, "leaving A"},
        {TInventoryView::InTransitFrom, A, A, B, true, "leaving A"},
        {TInventoryView::InTransitFrom, A, A, A, false, "next equals now"},
        {TInventoryView::InTransitFrom, A, A, u"", false, "no next"},
        {TInventoryView::InTransitTo, B, A, B, true, "coming to B"},
        {TInventoryView::InTransitTo, A, A, A, false, "next equals now"},
        {TInventoryView::InTransitTo, B, u"", B, false, "from nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        EXPECT_EQ(c.Shown, ShowsInventoryItem(c.View, c.Location, c.Now, c.Next));
    }
}

// The chosen location is already known, so the list adds a column only for the other end of the
// journey, with the expected date beside it. Items at rest need none of the three.
TEST(SourcingRules, EachTransitChoiceShowsItsColumns) {
    struct Case {
        TInventoryView View;
        bool Now, Next, Expected;
    } const cases[] = {
        {TInventoryView::AtLocation, false, false, false},
        {TInventoryView::InTransitFrom, false, true, true},
        {TInventoryView::InTransitTo, true, false, true},
    };
    for (const Case& c : cases) {
        const TInventoryColumns shown = InventoryColumnsOf(c.View);
        EXPECT_EQ(c.Now, shown.LocationNow);
        EXPECT_EQ(c.Next, shown.LocationNext);
        EXPECT_EQ(c.Expected, shown.ExpectedAtNext);
    }
}

// A blank keyword matches everything. Others are looked for as plain text, so "*" and "[" are
// ordinary characters here and not patterns. Ignoring case has to reach beyond ASCII, since "ω"
// must find the "Ω" in "10 kΩ".
TEST(SourcingRules, KeywordsMatchPartNumbersAndDescriptionsInAnyCase) {
    struct Case {
        const char* Keyword;
        bool Matches;
    } const cases[] = {
        {"", true},       {"   ", true},     {"pn-1", true},  {"RESISTOR", true}, {" 0603 ", true},
        {"*", false},     {"[", false},      {"xyz", false},  {"Ω", true},        {"ω", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keyword);
        EXPECT_EQ(c.Matches, MatchesKeywords(c.Keyword, "Resistor 0603 10 kΩ", "PN-1"));
    }
}

// Seven fields give eight rows: the pair of empty texts is a blank row that parts the supplier
// from its item. The number of units becomes text.
TEST(SourcingRules, TheDetailRowsComeInTheirOrder) {
    const auto rows = SupplierItemDetailRows({"Acme", "http://acme", "PN-1", "http://acme/pn-1", "Off-the-shelf (OTS)",
                                              3, "Resistor"});
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Supplier", "Acme"},
        {"Supplier URL", "http://acme"},
        {"", ""},
        {"Part No.", "PN-1"},
        {"Item URL", "http://acme/pn-1"},
        {"Item Type", "Off-the-shelf (OTS)"},
        {"Units Per Item", "3"},
        {"Description", "Resistor"}};
    EXPECT_EQ(expected, rows);
}

TEST(SourcingRules, ALoneItemOfARelationshipStandsForBoth) {
    struct Case {
        // Vendor and Manufacturer go in; V and M are the items expected back.
        const char *Vendor, *Manufacturer, *V, *M;
    } const cases[] = {
        {"v", "m", "v", "m"}, {"v", "", "v", "v"}, {"", "m", "m", "m"}, {"", "", "", ""}};
    // An empty side takes the other side's item, and two empty sides stay empty.
    for (const Case& c : cases) {
        std::string v, m;
        RelationshipItems(c.Vendor, c.Manufacturer, v, m);
        EXPECT_EQ(c.V, v);
        EXPECT_EQ(c.M, m);
    }
    // The flags say which items were given, vendor first. The question names the missing one as
    // the one to be filled in.
    EXPECT_EQ("The manufacturer item will be the same as the vendor item.\r\nDo you wish to proceed?",
              RelationshipConfirmation(true, false));
    EXPECT_EQ("The vendor item will be the same as the manufacturer item.\r\nDo you wish to proceed?",
              RelationshipConfirmation(false, true));
    // With both items or neither, nothing is copied from one side to the other, so there is no
    // question to ask.
    EXPECT_EQ("", RelationshipConfirmation(true, true));
    EXPECT_EQ("", RelationshipConfirmation(false, false));
}

}  // namespace
}  // namespace velmora::sourcing
