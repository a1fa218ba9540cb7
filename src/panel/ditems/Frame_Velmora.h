#pragma once
// The "D-Items" tab: the categories of the panel's workspace, the design items of the focused
// category, the revisions of the focused item and the details of the focused revision on eight
// pages (specs, life cycle, bill of material, where used, BOM tree, source tree, sourcing,
// inventory). Its layout is the form file "Frame_Velmora.dfm"; the components below are the
// trees the panel's cross-tab links name, bound when the form file has been read.
#include "src/panel/Frame_Abstract.h"
#include "rtl/PortalLists.h"
#include "rtl/xp/XPTreeList.h"
#include "src/model/LifeCycleManager_Hierarchy.h"

#include <cstdint>
#include <memory>
#include <string>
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

    // Revision details
    // The header and the page shown for the revision (Frame_Velmora_Details.cpp); the other
    // pages keep their content until they are shown. An empty GUID clears.
    void ShowRevisionDetails(const std::string& RevisionGUID);
    void LoadParameters(const std::string& RevisionGUID);
    void LoadSupportingDocuments(const std::string& RevisionGUID);
    // The BOM items whose parent (LoadBomItems) or child (LoadWhereUsed) the revision is.
    void LoadBomItems(const ::TPortalList& BomItems);
    void LoadWhereUsed(const ::TPortalList& BomItems);
    // Rebuilt only on their page and only for another revision than the last one.
    void BuildBOMTreeView(const std::string& RevisionGUID);
    void BuildSourceTreeView(const std::string& RevisionGUID);
    void LoadSourcing(const std::string& RevisionGUID);
    void LoadSupplierItemDocuments(const std::string& RelationshipGUID);
    void LoadInventory(const std::string& RevisionGUID);
    void ShowDocumentPreview(const std::string& DocumentRevisionGUID, const std::string& RevisionGUID);
    void SetBomHeader(int Count);
    void ForgetBOMTree() { BOMTreeRevisionGUID.clear(); }
    void ForgetSourceTree() { SourceTreeRevisionGUID.clear(); }
    // Empties the detail pages' lists, the BOM header and footer and the two hierarchy trees.
    void ClearRevisionDetailLists();
    // -1 for a count that has nothing; Ordered is never counted.
    void GetStockCounts(const std::string& RevisionGUID, int64_t& OnHand, int64_t& Ordered, int64_t& InTransit);
    // NaN for no quote.
    long double GetBestQuote(const std::string& RevisionGUID, long double Multiplier);
    long double GetLowestQuotePrice(const ::TPortalList& QuoteItems, long double Multiplier);
    long double GetSupplierItemBestQuote(const std::string& SupplierItemGUID);
    void RequestRevisionLiveQuotes(const std::string& RevisionGUID);

    double TotalTarget = 0;
    double TotalBestQuote = 0;
    std::string BOMTreeRevisionGUID;
    std::string SourceTreeRevisionGUID;
    std::unique_ptr<THierarchyList> BOMHierarchy = std::make_unique<THierarchyList>();
    // The detail pages' components, looked up on first use.
    struct TDetailParts;
    TDetailParts& DetailParts();
    void FillBomItemRow(TdxTreeListNode* Row, IULB_BomItem* BomItem, long double& Target);
    std::shared_ptr<TDetailParts> FDetailParts;
};

// The text of the form file, as registered.
std::string_view VelmoraFrameFormText();

}  // namespace velmora
