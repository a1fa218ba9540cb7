#include "src/panel/ditems/Frame_Velmora.h"

#include "src/panel/FrameComponents.h"

namespace velmora {

const TClassInfo TVelmoraFrame::Class =
    ClassInfoOf<TVelmoraFrame>("TVelmoraFrame", &TAbstractManagerFrame::Class);

TVelmoraFrame::TVelmoraFrame(TComponent* AOwner) : TAbstractManagerFrame(AOwner) {}

void TVelmoraFrame::AfterConstruction() {
    TAbstractManagerFrame::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Grid_Categories = NeedComponent<TXPTreeList>(root, "Grid_Categories");
    Grid_DItems = NeedComponent<TXPTreeList>(root, "Grid_DItems");
    Grid_Revisions = NeedComponent<TXPTreeList>(root, "Grid_Revisions");
    Grid_DItemDocuments = NeedComponent<TXPTreeList>(root, "Grid_DItemDocuments");
    Grid_Parameters = NeedComponent<TXPTreeList>(root, "Grid_Parameters");
    Grid_BomItems = NeedComponent<TXPTreeList>(root, "Grid_BomItems");
    Grid_WhereUsed = NeedComponent<TXPTreeList>(root, "Grid_WhereUsed");
    Grid_BOMTree = NeedComponent<TXPTreeList>(root, "Grid_BOMTree");
    Grid_SourceTree = NeedComponent<TXPTreeList>(root, "Grid_SourceTree");
    Grid_SourceRelationships = NeedComponent<TXPTreeList>(root, "Grid_SourceRelationships");
    Grid_MItemDocuments = NeedComponent<TXPTreeList>(root, "Grid_MItemDocuments");
    Grid_VItemDocuments = NeedComponent<TXPTreeList>(root, "Grid_VItemDocuments");
    Grid_Inventory = NeedComponent<TXPTreeList>(root, "Grid_Inventory");

    DItemColumn_BestQuotePrice = NeedColumn(root, Grid_DItems, "DItemColumn_BestQuotePrice");
    DItemColumn_StockOnHand = NeedColumn(root, Grid_DItems, "DItemColumn_StockOnHand");
    DItemColumn_StockOnOrder = NeedColumn(root, Grid_DItems, "DItemColumn_StockOnOrder");
    DItemColumn_StockInTransit = NeedColumn(root, Grid_DItems, "DItemColumn_StockInTransit");
    DItemColumn_RevisionGUID = NeedColumn(root, Grid_DItems, "DItemColumn_RevisionGUID");
    DItemDocumentColumn_Title = NeedColumn(root, Grid_DItemDocuments, "DItemDocumentColumn_Title");
    DItemDocumentColumn_DocRevGUID = NeedColumn(root, Grid_DItemDocuments, "DItemDocumentColumn_DocRevGUID");
    BomItemColumn_Name = NeedColumn(root, Grid_BomItems, "BomItemColumn_Name");
    BomItemColumn_DItemRevGUID = NeedColumn(root, Grid_BomItems, "BomItemColumn_DItemRevGUID");
    WhereUsedColumn_Name = NeedColumn(root, Grid_WhereUsed, "WhereUsedColumn_Name");
    WhereUsedColumn_DItemRevGUID = NeedColumn(root, Grid_WhereUsed, "WhereUsedColumn_DItemRevGUID");
    BOMTreeColumn_Name = NeedColumn(root, Grid_BOMTree, "BOMTreeColumn_Name");
    BOMTreeColumn_DItemRevGUID = NeedColumn(root, Grid_BOMTree, "BOMTreeColumn_DItemRevGUID");
    SourceTreeColumn_DItemId = NeedColumn(root, Grid_SourceTree, "SourceTreeColumn_DItemId");
    SourceTreeColumn_DItemRevisionGUID = NeedColumn(root, Grid_SourceTree, "SourceTreeColumn_DItemRevisionGUID");
    MItemColumn_Vendor = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_Vendor");
    MItemColumn_VItemGUID = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_VItemGUID");
    MItemColumn_Manufacturer = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_Manufacturer");
    MItemColumn_MItemGUID = NeedColumn(root, Grid_SourceRelationships, "MItemColumn_MItemGUID");
    VItemDocumentColumn_Name = NeedColumn(root, Grid_VItemDocuments, "VItemDocumentColumn_Name");
    VItemDocumentColumn_GUID = NeedColumn(root, Grid_VItemDocuments, "VItemDocumentColumn_GUID");
    MItemDocumentColumn_Name = NeedColumn(root, Grid_MItemDocuments, "MItemDocumentColumn_Name");
    MItemDocumentColumn_GUID = NeedColumn(root, Grid_MItemDocuments, "MItemDocumentColumn_GUID");
    InventoryColumn_LocationNow = NeedColumn(root, Grid_Inventory, "InventoryColumn_LocationNow");
    InventoryColumn_LocationFrom = NeedColumn(root, Grid_Inventory, "InventoryColumn_LocationFrom");
    InventoryColumn_LocationNext = NeedColumn(root, Grid_Inventory, "InventoryColumn_LocationNext");
    InventoryColumn_GUID = NeedColumn(root, Grid_Inventory, "InventoryColumn_GUID");
}

}  // namespace velmora
