/*
 * Holds the table of cells that link to records of other tabs, and finds the workspace such a
 * record belongs to. CheckLinkWorkspace in the header drives the two functions: it calls
 * LinkRecordWorkspace first, and asks for NotInstalledText only when the workspace found is
 * neither the selected one nor a listed one. The lookups go through the lifecycle manager's index,
 * so their answer is only as current as that index.
 */
#include "src/panel/PanelLinks.h"

#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

namespace velmora {

// The kind does not identify a row: the vendor and manufacturer cells of Grid_SourceRelationships
// both lead to Sourcing with kind 13 and differ only in the GUID column they read. The table is
// built on the first call and the same array is returned afterwards, so the reference stays valid.
const std::array<THyperLinkDef, HyperLinkCount>& HyperLinkDefs() {
    using enum TLinkTab;
    // HyperLinkCount has to follow the number of rows: one row too many does not compile, but one
    // too few compiles and leaves a last entry of null names.
    static const std::array<THyperLinkDef, HyperLinkCount> links{{
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_BestQuotePrice", "DItemColumn_RevisionGUID", DItems, 6},
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_StockOnHand", "DItemColumn_RevisionGUID", DItems, 8},
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_StockOnOrder", "DItemColumn_RevisionGUID", DItems, 9},
        {"TVelmoraFrame", "Grid_DItems", "DItemColumn_StockInTransit", "DItemColumn_RevisionGUID", DItems, 10},
        {"TVelmoraFrame", "Grid_DItemDocuments", "DItemDocumentColumn_Title", "DItemDocumentColumn_DocRevGUID",
         Documents, 11},
        {"TVelmoraFrame", "Grid_BomItems", "BomItemColumn_Name", "BomItemColumn_DItemRevGUID", DItems, 1},
        {"TVelmoraFrame", "Grid_WhereUsed", "WhereUsedColumn_Name", "WhereUsedColumn_DItemRevGUID", DItems, 2},
        {"TVelmoraFrame", "Grid_BOMTree", "BOMTreeColumn_Name", "BOMTreeColumn_DItemRevGUID", DItems, 3},
        {"TVelmoraFrame", "Grid_SourceTree", "SourceTreeColumn_DItemId", "SourceTreeColumn_DItemRevisionGUID", DItems,
         4},
        {"TVelmoraFrame", "Grid_SourceRelationships", "MItemColumn_Vendor", "MItemColumn_VItemGUID", Sourcing, 13},
        {"TVelmoraFrame", "Grid_SourceRelationships", "MItemColumn_Manufacturer", "MItemColumn_MItemGUID", Sourcing,
         13},
        {"TVelmoraFrame", "Grid_VItemDocuments", "VItemDocumentColumn_Name", "VItemDocumentColumn_GUID", Documents, 12},
        {"TVelmoraFrame", "Grid_MItemDocuments", "MItemDocumentColumn_Name", "MItemDocumentColumn_GUID", Documents, 12},
        {"TVelmoraFrame", "Grid_Inventory", "InventoryColumn_LocationNow", "InventoryColumn_GUID", Inventory, 15},
        {"TVelmoraFrame", "Grid_Inventory", "InventoryColumn_LocationFrom", "InventoryColumn_GUID", Inventory, 16},
        {"TVelmoraFrame", "Grid_Inventory", "InventoryColumn_LocationNext", "InventoryColumn_GUID", Inventory, 17},
        {"TDocumentManagerFrame", "Grid_UsageDItemRevisions", "UsageDItemRevColumn_RevisionID",
         "UsageDItemRevColumn_GUID", DItems, 0},
        {"TDocumentManagerFrame", "Grid_UsageSupplierItems", "UsageSupplierItemColumn_PartID",
         "UsageSupplierItemColumn_GUID", Sourcing, 14},
        {"TSourcingManagerFrame", "Grid_DocumentRevisions", "RevisionColumn_Title", "RevisionColumn_GUID", Documents,
         12},
        {"TSourcingManagerFrame", "Grid_UsageDItemRevisions", "UsageDItemRevColumn_RevisionID",
         "UsageDItemRevColumn_GUID", DItems, 5},
        {"TInventoryManagerFrame", "Grid_InventoryItems", "InventoryItemColumn_DItemRevision",
         "InventoryItemColumn_DItemRevGUID", DItems, 7},
    }};
    return links;
}

std::string NotInstalledText(TLinkTab Tab, const std::string& WorkspaceName) {
    // Whatever is neither DItems nor Documents gets the supplier item's word. CheckLinkWorkspace
    // returns before this point for Inventory, so there the word stands for Sourcing.
    const char* word = Tab == TLinkTab::DItems      ? "design item revision"
                       : Tab == TLinkTab::Documents ? "document revision"
                                                    : "supplier item";
    return "The workspace \"" + WorkspaceName + "\" needs to be installed to view the " + word + ".";
}

ComPtr<IULB_Workspace> LinkRecordWorkspace(TLinkTab Tab, const std::string& GUID) {
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    // The local pointer keeps one index for the whole lookup, so the record and its workspace come
    // from the same state. Without an index, or with an empty GUID, the answer is nil, which
    // CheckLinkWorkspace reports as Missing.
    const TLifeCycleIndexPtr index = manager->Index();
    if (!index || GUID.empty()) return {};
    ComPtr<IULB_Workspace> workspace;
    switch (Tab) {
        case TLinkTab::DItems: {
            ComPtr<IULB_DItemRevision> revision(index->Find<IULB_DItemRevision>(WideString(GUID)));
            // A revision is resolved to its object first because this lookup starts from the
            // object; the document lookup below takes the GUID itself.
            if (revision) GetRevisionWorkspace(index.get(), revision.Get(), workspace);
            break;
        }
        case TLinkTab::Documents: GetDocumentRevisionWorkspace(index.get(), WideString(GUID), workspace); break;
        case TLinkTab::Sourcing: {
            ComPtr<IULB_SupplierItem> item(index->Find<IULB_SupplierItem>(WideString(GUID)));
            // Two steps: the item gives its owner workspace's GUID, and that GUID is looked up in
            // the same index. An unknown item leaves the result nil.
            if (item)
                workspace = index->Find<IULB_Workspace>(
                    WideString(records::Text(item.Get(), &IULB_SupplierItem::GetOwnerWorkspaceGUID)));
            break;
        }
        case TLinkTab::Inventory: break;
    }
    return workspace;
}

}  // namespace velmora
