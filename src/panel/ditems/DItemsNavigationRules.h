#pragma once
// Where a link into the D-Items tab leads. A link names a design-item revision and a kind; the
// kind picks the details page shown with the revision and what is selected on it afterwards,
// and the hint of the link cell.
//
// kind  page                selection afterwards
//  0    Specs               -
//  1    Where Used          -
//  2    Bill of Material    -
//  3    BOM Tree            -
//  4    Source Tree         -
//  5    Sourcing            -
//  6    Sourcing            the relationship with the lowest price
//  7    Inventory           -
//  8    Inventory           the rows on hand now
//  9    Inventory           none
// 10    Inventory           the rows still travelling
// 11+   (unchanged)         -
#include "platform/rtl/DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::ditems {

// The pages of the details area, in tab order.
enum class TDetailsPage { Specs, LifeCycle, BillOfMaterial, WhereUsed, BOMTree, SourceTree, Sourcing, Inventory };
inline constexpr int DetailsPageCount = 8;
// The component name of a page's tab sheet.
const char* DetailsPageSheetName(TDetailsPage Page);

// The page a link kind shows; false for kinds that leave the page as it is.
bool DetailsPageForLinkKind(uint8_t LinkKind, TDetailsPage& Page);

enum class TNavigateSelection { None, LowestQuote, OnHand, ClearInventory, InTransit };
TNavigateSelection SelectionForLinkKind(uint8_t LinkKind);

// The hint of a link into the tab for the revision FullItemId.
std::string LinkHintText(uint8_t LinkKind, std::string_view FullItemId);

// The stock of one inventory row.
struct TInventoryRowState {
    bool Exists = false;  // the row's inventory item is in the snapshot
    int Quantity = 0;
    std::string LocationNow;
    std::string LocationNext;
    TDateTime ExpectedAtNext = 0;
};
// At rest, or arrived by NowUtc, with something in it.
bool IsOnHandRow(const TInventoryRowState& Row, TDateTime NowUtc);
// Still on its way at NowUtc, with something in it.
bool IsInTransitRow(const TInventoryRowState& Row, TDateTime NowUtc);

// The first of the smallest prices among the texts that read as numbers; -1 when none does.
int LowestPriceIndex(const std::vector<std::string>& PriceTexts);

}  // namespace velmora::ditems
