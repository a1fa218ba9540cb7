// Where a link into the D-Items tab leads, its hint, which inventory rows count as on hand or
// travelling, and which relationship holds the lowest price.
#include "src/panel/ditems/DItemsNavigationRules.h"

#include <gtest/gtest.h>

namespace velmora::ditems {
namespace {

// Kinds 0 to 10 change the page; 11, 17 and 255 stand for the kinds that keep it. Several kinds
// share a page and differ only in the selection: 5 and 6 both open Sourcing, but only 6 selects
// the lowest quote.
TEST(DItemsNavigationRules, EveryKindLeadsToItsPageAndSelection) {
    using P = TDetailsPage;
    using S = TNavigateSelection;
    // Page and Sheet are compared only where ChangesPage is true, so the Specs in the last three
    // rows is a filler and not an expected result.
    struct Case {
        uint8_t Kind;
        bool ChangesPage;
        P Page;
        const char* Sheet;
        S Selection;
    } cases[] = {
        {0, true, P::Specs, "TabSheet_Specs", S::None},
        {1, true, P::WhereUsed, "TabSheet_WhereUsed", S::None},
        {2, true, P::BillOfMaterial, "TabSheet_BOM", S::None},
        {3, true, P::BOMTree, "TabSheet_BOMTree", S::None},
        {4, true, P::SourceTree, "TabSheet_SourceTree", S::None},
        {5, true, P::Sourcing, "TabSheet_Sourcing", S::None},
        {6, true, P::Sourcing, "TabSheet_Sourcing", S::LowestQuote},
        {7, true, P::Inventory, "TabSheet_Inventory", S::None},
        {8, true, P::Inventory, "TabSheet_Inventory", S::OnHand},
        {9, true, P::Inventory, "TabSheet_Inventory", S::ClearInventory},
        {10, true, P::Inventory, "TabSheet_Inventory", S::InTransit},
        {11, false, P::Specs, "", S::None},
        {17, false, P::Specs, "", S::None},
        {255, false, P::Specs, "", S::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        TDetailsPage page = P::LifeCycle;  // left alone when the kind keeps the page
        // The function returns whether the page changes and writes the new page through its second
        // argument, so this call must come before the checks on page.
        EXPECT_EQ(DetailsPageForLinkKind(c.Kind, page), c.ChangesPage);
        if (c.ChangesPage) {
            EXPECT_EQ(page, c.Page);
            EXPECT_STREQ(DetailsPageSheetName(page), c.Sheet);
        } else {
            EXPECT_EQ(page, P::LifeCycle);
        }
        // The selection is looked up apart from the page and is checked for the page-keeping kinds
        // too, where it must be None.
        EXPECT_EQ(SelectionForLinkKind(c.Kind), c.Selection);
    }
}

// The hint does not simply follow the target page. Kinds 5 and 7 open Sourcing and Inventory but
// keep the general wording, while 6 and 8 to 10 name what is shown. Kind 11, which changes no
// page, still gets the "in D-Items tab" text.
TEST(DItemsNavigationRules, HintTextsByKind) {
    struct Case { uint8_t Kind; const char* Expected; } cases[] = {
        {0, "Click to view d-item revision RES0001-W in D-Items tab"},
        {1, "Click to view d-item revision RES0001-W"},
        {2, "Click to view d-item revision RES0001-W"},
        {3, "Click to view d-item revision RES0001-W"},
        {4, "Click to view d-item revision RES0001-W"},
        {5, "Click to view d-item revision RES0001-W in D-Items tab"},
        {6, "Click to view sourcing for d-item revision RES0001-W"},
        {7, "Click to view d-item revision RES0001-W in D-Items tab"},
        {8, "Click to view inventory for d-item revision RES0001-W"},
        {9, "Click to view inventory for d-item revision RES0001-W"},
        {10, "Click to view inventory for d-item revision RES0001-W"},
        {11, "Click to view d-item revision RES0001-W in D-Items tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        EXPECT_EQ(LinkHintText(c.Kind, "RES0001-W"), c.Expected);
    }
}

// A row counts only if it is still in the snapshot and its quantity is above zero. It is then in
// transit when its two locations differ and its time lies ahead of now, and on hand otherwise, so
// no row here is both.
TEST(DItemsNavigationRules, OnHandAndInTransitRows) {
    // TDateTime counts days, so now + 1 is one day later. The fixed value lets the "arrived
    // exactly now" row hit the boundary, where the row already counts as on hand.
    const TDateTime now = 46000.5;
    struct Case {
        const char* Name;
        TInventoryRowState Row;
        bool OnHand;
        bool InTransit;
    } cases[] = {
        {"at rest", {true, 500, "A", "A", now + 1}, true, false},
        {"travelling, due tomorrow", {true, 800, "A", "B", now + 1}, false, true},
        {"arrived exactly now", {true, 800, "A", "B", now}, true, false},
        {"arrived yesterday", {true, 800, "A", "B", now - 1}, true, false},
        {"empty at rest", {true, 0, "A", "A", now}, false, false},
        {"negative travelling", {true, -5, "A", "B", now + 1}, false, false},
        {"gone from the snapshot", {false, 500, "A", "A", now}, false, false},
        {"location GUIDs compare exactly", {true, 10, "a", "A", now + 1}, false, true},
        {"no locations at all", {true, 10, "", "", now + 1}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsOnHandRow(c.Row, now), c.OnHand);
        EXPECT_EQ(IsInTransitRow(c.Row, now), c.InTransit);
    }
}

// The result is an index into the list as given, passed-over texts included: in the third case the
// winner is 3, not 1. It is -1 when no text is a number. Prices compare as numbers, since as text
// "10" would sort before "9.99", and "NAN" does not count as one.
TEST(DItemsNavigationRules, TheFirstOfTheLowestParseablePrices) {
    struct Case {
        std::vector<std::string> Prices;
        int Expected;
    } cases[] = {
        {{"9.20", "5.52"}, 1},
        {{"5.52", "9.20", "5.52"}, 0},       // equal prices keep the first
        {{"", "abc", "7.00", "3.00"}, 3},    // texts that are no number are passed over
        {{"", "n/a"}, -1},
        {{}, -1},
        {{"NAN", "4.00"}, 1},
        {{"0.00", "-1.00"}, 1},              // whatever the text says, the smallest wins
        {{"10", "9.99"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Prices));
        EXPECT_EQ(LowestPriceIndex(c.Prices), c.Expected);
    }
}

}  // namespace
}  // namespace velmora::ditems
