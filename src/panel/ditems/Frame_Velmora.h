#pragma once
// The "D-Items" tab: the categories of the panel's workspace, the design items of the focused
// category, the revisions of the focused item and the details of the focused revision on eight
// pages (specs, life cycle, bill of material, where used, BOM tree, source tree, sourcing,
// inventory). Its layout is the form file "Frame_Velmora.dfm"; the components below are the
// trees the panel's cross-tab links name, bound when the form file has been read.
#include "src/panel/Frame_Abstract.h"
#include "rtl/xp/XPTreeList.h"

#include <string_view>

namespace velmora {

class TVelmoraFrame : public TAbstractManagerFrame {
public:
    explicit TVelmoraFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    TXPTreeList* Grid_Categories = nullptr;
    TXPTreeList* Grid_DItems = nullptr;
    TXPTreeList* Grid_Revisions = nullptr;
    TXPTreeList* Grid_DItemDocuments = nullptr;
    TXPTreeList* Grid_Parameters = nullptr;
    TXPTreeList* Grid_BomItems = nullptr;
    TXPTreeList* Grid_WhereUsed = nullptr;
    TXPTreeList* Grid_BOMTree = nullptr;
    TXPTreeList* Grid_SourceTree = nullptr;
    TXPTreeList* Grid_SourceRelationships = nullptr;
    TXPTreeList* Grid_MItemDocuments = nullptr;
    TXPTreeList* Grid_VItemDocuments = nullptr;
    TXPTreeList* Grid_Inventory = nullptr;

    TdxTreeListColumn* DItemColumn_BestQuotePrice = nullptr;
    TdxTreeListColumn* DItemColumn_StockOnHand = nullptr;
    TdxTreeListColumn* DItemColumn_StockOnOrder = nullptr;
    TdxTreeListColumn* DItemColumn_StockInTransit = nullptr;
    TdxTreeListColumn* DItemColumn_RevisionGUID = nullptr;
    TdxTreeListColumn* DItemDocumentColumn_Title = nullptr;
    TdxTreeListColumn* DItemDocumentColumn_DocRevGUID = nullptr;
    TdxTreeListColumn* BomItemColumn_Name = nullptr;
    TdxTreeListColumn* BomItemColumn_DItemRevGUID = nullptr;
    TdxTreeListColumn* WhereUsedColumn_Name = nullptr;
    TdxTreeListColumn* WhereUsedColumn_DItemRevGUID = nullptr;
    TdxTreeListColumn* BOMTreeColumn_Name = nullptr;
    TdxTreeListColumn* BOMTreeColumn_DItemRevGUID = nullptr;
    TdxTreeListColumn* SourceTreeColumn_DItemId = nullptr;
    TdxTreeListColumn* SourceTreeColumn_DItemRevisionGUID = nullptr;
    TdxTreeListColumn* MItemColumn_Vendor = nullptr;
    TdxTreeListColumn* MItemColumn_VItemGUID = nullptr;
    TdxTreeListColumn* MItemColumn_Manufacturer = nullptr;
    TdxTreeListColumn* MItemColumn_MItemGUID = nullptr;
    TdxTreeListColumn* VItemDocumentColumn_Name = nullptr;
    TdxTreeListColumn* VItemDocumentColumn_GUID = nullptr;
    TdxTreeListColumn* MItemDocumentColumn_Name = nullptr;
    TdxTreeListColumn* MItemDocumentColumn_GUID = nullptr;
    TdxTreeListColumn* InventoryColumn_LocationNow = nullptr;
    TdxTreeListColumn* InventoryColumn_LocationFrom = nullptr;
    TdxTreeListColumn* InventoryColumn_LocationNext = nullptr;
    TdxTreeListColumn* InventoryColumn_GUID = nullptr;
};

// The text of the form file, as registered.
std::string_view VelmoraFrameFormText();

}  // namespace velmora
