#pragma once
// The "D-Items" tab: the categories of the panel's workspace, the design items of the focused
// category, the revisions of the focused item and the details of the focused revision on eight
// pages (specs, life cycle, bill of material, where used, BOM tree, source tree, sourcing,
// inventory). Its layout is the form file "Frame_Velmora.dfm"; the components below are the
// trees the panel's cross-tab links name, bound when the form file has been read.
//
// The master chain: categories -> design items -> revisions -> details, always rebuilt downwards.
// The frame fills its trees itself inside BeginViewUpdate/EndViewUpdate; the focus-change
// handlers act only while the view is idle, so a fill never runs the chain a second time.
#include "src/model/LifeCycleManager_Tables.h"
#include "src/panel/Frame_Abstract.h"
#include "rtl/PortalLists.h"
#include "rtl/xp/XPTreeList.h"
#include "src/model/LifeCycleManager_Hierarchy.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/ditems/DItemsCompletionRules.h"
#include "src/panel/ditems/DItemsLifeCycleDiagram.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>
#include <unordered_map>

class TXPCollapseSectionsPanel;
class TXPExtPanel;

namespace velmora {

class TVelmoraFrame : public TAbstractManagerFrame {
public:
    explicit TVelmoraFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // ---- Master lists (Frame_Velmora.cpp, Frame_Velmora_Lists.cpp) ----
    void BeginViewUpdate() { ++UpdateCount; }
    void EndViewUpdate() {
        if (UpdateCount > 0) --UpdateCount;
    }
    bool IsViewIdle() const { return UpdateCount == 0; }

    // Loaders: an empty GUID clears; the row of the Select... GUID is focused, else the first.
    void SelectWorkspace(IULB_Workspace* Workspace, bool Reload);
    void LoadCategories(const std::string& WorkspaceGUID, const std::string& SelectCategoryGUID, bool LoadDependent);
    void LoadDItems(const std::string& CategoryGUID, const std::string& SelectDItemGUID, bool LoadDependent);
    void LoadRevisions(const std::string& DItemGUID, const std::string& SelectRevisionGUID);
    void ClearCategories();
    void ClearDItems();
    void ClearRevisions();
    // The life-cycle page and every details page emptied, the header too.
    void ClearDetails();
    void ClearLifeCycle();
    // Refills the rows of a revision of the focused category (and its details when focused).
    void RefreshRevisionRow(const std::string& RevisionGUID);
    void RefreshRevisionAndBOMTree(const std::string& RevisionGUID);
    void FillDItemRow(TdxTreeListNode* Row, IULB_DItem* Item, IULB_DItemRevision* Revision);
    void FillRevisionRow(TdxTreeListNode* Row, IULB_DItemRevision* Revision, TRevisionState State);

    // The focused rows' texts; empty when the tree has no focused node.
    std::string GetFocusedCategoryGUID();
    std::string GetFocusedCategoryName();
    std::string GetFocusedDItemGUID();
    std::string GetFocusedDItemRevisionGUID();
    std::string GetFocusedDItemId();
    std::string GetFocusedRevisionGUID();
    std::string GetFocusedParameterKindGUID();
    std::string GetFocusedDocumentRevisionGUID();
    std::string GetFocusedBomItemGUID();
    std::string GetFocusedWhereUsedGUID();
    std::string GetFocusedBOMTreeGUID();
    std::string GetFocusedSourceTreeGUID();
    std::string GetFocusedSourceRelationshipGUID();
    std::string GetFocusedMItemDocumentGUID();
    std::string GetFocusedVItemDocumentGUID();
    std::string GetFocusedInventoryItemGUID();
    // The revision at the root of the focused source-tree node's branch; nil when none is focused.
    ComPtr<IULB_DItemRevision> GetSourceTreeRootRevision();
    const std::string& GetWorkspaceGUID() const { return WorkspaceGUID; }

    // The first row with the GUID, exactly; nil when none.
    TdxTreeListNode* FindCategoryNode(const std::string& GUID);
    TdxTreeListNode* FindDItemNode(const std::string& DItemGUID);
    TdxTreeListNode* FindDItemNodeByRevision(const std::string& RevisionGUID);
    TdxTreeListNode* FindRevisionNode(const std::string& RevisionGUID);

    // ---- Actions of the context commands (Frame_Velmora_Actions.cpp) ----
    // Has the host place the revision: a part's symbol, or a sheet symbol for a device sheet.
    void PlaceRevision(IULB_DItemRevision* Revision);
    // Downloads the documents of the revision's source tree into a folder the user chooses.
    void DownloadSourceTreeDocuments(IULB_DItemRevision* Revision);

    std::string WorkspaceGUID;
    int UpdateCount = 0;

    TXPExtPanel* Border_Categories = nullptr;
    TXPExtPanel* Border_DItems = nullptr;
    TXPExtPanel* Border_Revisions = nullptr;
    TXPExtPanel* Border_LifeCycle = nullptr;
    TXPCollapseSectionsPanel* SectionsPanel = nullptr;
    TdxTreeListColumn* CategoryColumn_Name = nullptr;
    TdxTreeListColumn* CategoryColumn_GUID = nullptr;
    TdxTreeListColumn* DItemColumn_ItemId = nullptr;
    TdxTreeListColumn* DItemColumn_Comment = nullptr;
    TdxTreeListColumn* DItemColumn_Description = nullptr;
    TdxTreeListColumn* DItemColumn_Author = nullptr;
    TdxTreeListColumn* DItemColumn_Date = nullptr;
    TdxTreeListColumn* DItemColumn_ModelSCH = nullptr;
    TdxTreeListColumn* DItemColumn_ModelPCB = nullptr;
    TdxTreeListColumn* DItemColumn_Status = nullptr;
    TdxTreeListColumn* DItemColumn_TargetPriceProduction = nullptr;
    TdxTreeListColumn* DItemColumn_DItemGUID = nullptr;
    TdxTreeListColumn* RevisionColumn_FullItemId = nullptr;
    TdxTreeListColumn* RevisionColumn_RevisionId = nullptr;
    TdxTreeListColumn* RevisionColumn_Author = nullptr;
    TdxTreeListColumn* RevisionColumn_Date = nullptr;
    TdxTreeListColumn* RevisionColumn_PhaseText = nullptr;
    TdxTreeListColumn* RevisionColumn_GUID = nullptr;

private:
    void WireMasterLists();
    void SetupTrees();
    void FocusAfterFill(TdxTreeList* Tree, TdxTreeListNode* Wanted);
    std::string FocusedText(TdxTreeList* Tree, TdxTreeListColumn* Column);
    TdxTreeListNode* FindTopLevel(TdxTreeList* Tree, TdxTreeListColumn* Column, const std::string& GUID);
    // The display name of a contact, looked up once per fill (rows mostly share few authors).
    const std::string& AuthorName(const std::string& ContactGUID);
    std::unordered_map<std::string, std::string> FAuthorNames;

public:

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

    // The Specs page's previews: the general one, or the symbol and footprint side by side.
    // CreatePreviews makes them once, in the page's preview area.
    void CreatePreviews();
    void SplitModelPreviews();
    void ShowGeneralPreview();
    void ShowModelPreviews();
    // The general preview shown, and all three emptied.
    void ClearPreviews();
    // Where the previews get a document revision's local file: the document manager's cache
    // (no forced download) unless replaced; empty when there is none.
    using TLocalFileSource = std::function<std::string(const std::string& DocumentRevisionGUID)>;
    void SetLocalFileSource(TLocalFileSource Source);

    TPreviewFrame* GeneralPreview = nullptr;
    TPreviewFrame_SymLib* SymLibPreview = nullptr;
    TPreviewFrame_FpLib* FpLibPreview = nullptr;
    TLocalFileSource LocalFileSource;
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

    // Drawing, hints, layouts and navigation
    // (Frame_Velmora_Drawing.cpp, Frame_Velmora_Navigation.cpp)
    // The cell colours of the lists and the page change of the details; run once the form is read.
    void SetupDrawing();
    void DItemsDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info);
    void BomItemsDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info);
    void BomItemsDrawFooterCell(TdxTreeListDrawCellInfo& Info);
    void RevisionsDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info);
    // The BOM tree and the source tree: bold where the row is the focused revision.
    void HierarchyDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info, TdxTreeListColumn* RevisionColumn);
    void DetailsPageChange(TObject* Sender);
    void SetWorkspace(IULB_Workspace* Workspace) override;
    // The Target cells are rewritten with the Best Quote ones: both are in the panel's currency.
    void SetCurrency(const std::string& CurrencyCode) override;
    void SetProductionQuantity(int Quantity) override;
    void PricesChanged(const std::string& SupplierItemGUID) override;
    void ContactsChanged() override;
    void RefreshView() override;
    void LoadLayout(IOptionsReader* Reader) override;
    void SaveLayout(IOptionsWriter* Writer) override;
    void NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) override;
    void GetLinkHint(const std::string& GUID, uint8_t LinkKind, std::string& Text) override;
    // The details page shown; ShowDetailsPage turns to it, which shows it for the focused revision,
    // and leaves the page unchanged for a name it lacks.
    std::string ShownDetailsPage();
    void ShowDetailsPage(const std::string& SheetName);
    void SelectLowestQuoteRelationship();
    void SelectOnHandInventory();
    void SelectInTransitInventory();
    void ClearInventorySelection();
    // The thirteen trees whose column widths the layout keeps, in the order it keeps them.
    std::vector<TdxTreeList*> LayoutTrees() const;
    // The components the drawing and the navigation name, looked up on first use.
    struct TDrawingParts;
    TDrawingParts& DrawingParts();
    std::shared_ptr<TDrawingParts> FDrawingParts;

    // Context commands (Frame_Velmora_Commands.cpp)
    // The commands each tree offers and the records they act on; nil targets offer nothing.
    void GetCommandContext(TdxTreeList* Tree, TCommandSet& Commands, IInterfaceList* Targets) override;
    // The base's document-revision commands first, then this tab's own; a target of the wrong
    // kind, a cancelled dialog or a "No" ends a command silently.
    void ExecuteCommand(TDesignLibraryCommandDetails* Details) override;
    // The BOM tree's own popup (made once the form is read) and its fill on popup.
    void SetupContextCommands();
    void BomTreePopup(TObject* Sender);
    void AddBomItem(IULB_DItemRevision* Revision);
    void EditBomItem(IULB_BomItem* BomItem);
    void DeleteBomItem(IULB_BomItem* BomItem);
    void AddCategory(const std::string& WorkspaceGUID, IULB_Category* Parent, IULB_Workspace* Workspace);
    void EditCategory(IULB_Category* Category);
    void MoveCategory(IULB_Category* Category);
    void DeleteCategory(IULB_Category* Category);
    void CreateDItem(IULB_Category* Category);
    void DeleteDItem(IULB_DItem* DItem);
    void AddSupportingDocument(IULB_DItemRevision* Revision);
    void EditSupportingDocument(IULB_DItemDocument* Link);
    void DeleteSupportingDocument(IULB_DItemDocument* Link);
    void EditProperties(IULB_DItemRevision* Revision, uint8_t CommandId);
    void AddSourceRelationship(IULB_DItemRevision* Revision);
    void EditSourceRelationship(IULB_SourceRelationship* Relationship);
    void DeleteSourceRelationship(IULB_SourceRelationship* Relationship);
    // Where the deletion of a design item completes: it does not pass HandleNotification, so a
    // failure shows only the transaction's own dialog. Set by the completion routing.
    std::function<void(IPortalNotification* Notification)> DeleteDItemCompleted;
    TPopupMenu* PopupMenu_BomTree = nullptr;

    // Completions, life cycle and parameters
    // Completion routing (Frame_Velmora_Completions.cpp): the base's handling of failed manager
    // notifications first, then the step of the first matching line of the routing table.
    void HandleNotification(IPortalNotification* Notification) override;
    void RunCompletionStep(TCompletionStep Step, IPortalNotification* Notification, IInterfaceList* Context);
    // LoadDItems and LoadRevisions, each keeping its focused row.
    void ReloadLists();
    // The Life Cycle page (Frame_Velmora_LifeCycle.cpp): the diagram of a revision, its look
    // applied to the page's controls, the action labels' clicks and the state labels' hover.
    void ShowLifeCycle(const std::string& RevisionGUID);
    void ApplyLifeCycleDiagram(const TLifeCycleDiagram& Diagram);
    void DoLifeCycleActionClick(TObject* Sender);
    void LabelLifeCyclePhase_MouseEnter(TObject* Sender);
    void LabelLifeCyclePhase_MouseLeave(TObject* Sender);
    // Asks "Create New Revision" for the revision and the action; true on OK.
    bool ConfirmNewRevision(IULB_DItemRevision* Revision, TLifeCycleAction Action);
    // The Attributes list's menu (Frame_Velmora_Parameters.cpp).
    void PopupMenu_ParametersPopup(TObject* Sender);
    void MenuItem_Param_AddClick(TObject* Sender);
    void MenuItem_Param_EditClick(TObject* Sender);
    void MenuItem_Param_DeleteClick(TObject* Sender);
    // The focused revision when it is a working revision of the snapshot; nil otherwise.
    ComPtr<IULB_DItemRevision> FocusedWorkingRevision();
    // Sends the copy of the revision with the new parameter text; Command names the edit.
    void SendParameterUpdate(IULB_DItemRevision* Revision, const std::string& Parameters, const std::string& Command,
                             uint8_t CommandId);
    // "Import CSV..." on the Bill of Material page (Frame_Velmora_BomImport.cpp).
    void Label_ImportCSVClick(TObject* Sender);
    // Imports the file into the revision; the log goes beside the file. Messages run between
    // batches; a second import asked for meanwhile is not started.
    void ImportBomFile(const std::string& FileName, const std::string& ParentRevisionGUID);
    bool FImportingBom = false;
    // The Life Cycle page's and the menu's components, bound once the form is read.
    void SetupLifeCycleAndParameters();
    struct TLifeCycleParts;
    TLifeCycleParts& LifeCycleParts();
    std::shared_ptr<TLifeCycleParts> FLifeCycleParts;
};

// The text of the form file, as registered.
std::string_view VelmoraFrameFormText();

}  // namespace velmora
