#pragma once
// The components the D-Items frame's drawing and navigation name, looked up once the form is read.
#include "rtl/xp/XPSplit.h"
#include "rtl/xp/XPTabs.h"
#include "src/panel/ditems/Frame_Velmora.h"

namespace velmora {

struct TVelmoraFrame::TDrawingParts {
    TXPCustomSectionsPanel* SectionsPanel = nullptr;
    TXPPageControl* DItemTabs = nullptr;
    TdxTreeListColumn* DItemTarget = nullptr;
    TdxTreeListColumn* DItemGUID = nullptr;
    TdxTreeListColumn* BomTarget = nullptr;
    TdxTreeListColumn* BomBestQuote = nullptr;
    TdxTreeListColumn* BomOnHand = nullptr;
    TdxTreeListColumn* BomOrdered = nullptr;
    TdxTreeListColumn* BomTransit = nullptr;
    TdxTreeListColumn* BomQuantity = nullptr;
    TdxTreeListColumn* RevisionState = nullptr;
    TdxTreeListColumn* RelationshipPrice = nullptr;
    TdxTreeListColumn* RelationshipGUID = nullptr;
};

}  // namespace velmora
