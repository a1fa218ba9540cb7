#pragma once
// The "Sourcing" tab: the suppliers of the portal, the supplier items of the focused supplier in
// the panel's workspace, and for the focused supplier item its documents, price quotes, supplier
// information page and the design-item revisions that use it.
// Its layout is the form file "Frame_SourcingManager.dfm"; the components below are bound when
// the form file has been read.
//
// Views are filled from the model's snapshot; the frame ignores its own focus changes while it
// fills a tree, and runs the cascade (suppliers -> items -> details) itself afterwards.
// Changes (Frame_SourcingManager_Commands.cpp) are sent one request at a time, each completed
// before the call returns; a request that fails or does not go out ends its command with the
// command's error caption, and the view is rebuilt from the snapshot either way.
#include "platform/dx/TreeList.h"
#include "src/panel/Frame_Abstract.h"
#include "src/panel/sourcing/RequestOutcome.h"

#include <string>
#include <string_view>
#include <vector>

class TXPCollapseSectionsPanel;
class TXPPageControl;
class TXPTabSheet;
class TxpWebBrowser;
class TControl;
class TWinControl;
struct IHostPartList;

namespace velmora {

class TPreviewFrame;

class TSourcingManagerFrame : public TAbstractManagerFrame {
public:
    explicit TSourcingManagerFrame(TComponent* AOwner);
    ~TSourcingManagerFrame() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;
    void SetParent(TWinControl* Parent) override;

    // ---- Operations of the tab ----
    void HandleNotification(IPortalNotification* Notification) override;
    void GetCommandContext(TdxTreeList* Tree, velmora::TCommandSet& Commands, IInterfaceList* Targets) override;
    void ExecuteCommand(velmora::TDesignLibraryCommandDetails* Details) override;
    void SetWorkspace(IULB_Workspace* Workspace) override;
    void SetCurrency(const std::string& CurrencyCode) override;
    void SetProductionQuantity(int Quantity) override;
    void PricesChanged(const std::string& SupplierItemGUID) override;
    void RefreshView() override;
    void LoadLayout(IOptionsReader* Reader) override;
    void SaveLayout(IOptionsWriter* Writer) override;
    void HostDrop(IUnknown* Data) override;
    void HostDragOver(IUnknown* Feedback) override;
    void NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) override;
    void GetLinkHint(const std::string& GUID, uint8_t LinkKind, std::string& Text) override;

    // ---- Views (Frame_SourcingManager.cpp) ----
    void GetSelectedSupplier(ComPtr<IULB_Supplier>& Supplier);
    void GetSelectedSupplierItem(ComPtr<IULB_SupplierItem>& SupplierItem);
    // The focused quote row's quote, or the quote of the focused price break.
    void GetSelectedQuote(ComPtr<IULB_Quote>& Quote);
    // An empty Select... keeps the focused row when it is still there; else the first row.
    void LoadSuppliers(const std::string& SelectGUID, bool EnsureVisible);
    void LoadSupplierItems(const std::string& SupplierGUID, const std::string& SelectGUID);
    void LoadPricing(const std::string& SupplierItemGUID);
    void ClearAll();
    // Deletes the shown supplier page and shows a blank one.
    void ClearSupplierInfo();
    // A supplier page reply (the reply message's object, already owned by the caller): shown
    // when it answers the focused supplier item's part number, else let go.
    void SupplierInfoReceived(IUnknown* Reply);

    const std::string& WorkspaceGUID() const { return FWorkspaceGUID; }
    // The temporary file the "Supplier Info" page shows; empty when none.
    const std::string& SupplierInfoFile() const { return FSupplierInfoFile; }
    TPreviewFrame* Preview() const { return FPreview; }

    // ---- Commands (Frame_SourcingManager_Commands.cpp) ----
    void AddSupplier();
    void RenameSupplier(IULB_Supplier* Supplier);
    void DeleteSupplier(IULB_Supplier* Supplier);
    void AddSupplierItem(IULB_Workspace* Workspace);
    void EditSupplierItem(IULB_SupplierItem* SupplierItem);
    void DeleteSupplierItem(IULB_SupplierItem* SupplierItem);
    void AddQuote(IULB_SupplierItem* SupplierItem);
    void EditQuote(IULB_Quote* Quote);
    void DeleteQuote(IULB_Quote* Quote);

    TdxTreeList* Grid_Suppliers = nullptr;
    TdxTreeList* Grid_SupplierItems = nullptr;
    TdxTreeList* Grid_DocumentRevisions = nullptr;
    TdxTreeList* Grid_Pricing = nullptr;
    TdxTreeList* Grid_UsageDItemRevisions = nullptr;
    TXPCollapseSectionsPanel* SectionsPanel = nullptr;
    TXPPageControl* PageControl_Details = nullptr;
    TXPTabSheet* TabSheet_DocumentRevisions = nullptr;
    TXPTabSheet* TabSheet_Pricing = nullptr;
    TXPTabSheet* TabSheet_SupplierInfo = nullptr;
    TXPTabSheet* TabSheet_UsageDItemRev = nullptr;
    TxpWebBrowser* WebBrowser_SupplierInfo = nullptr;
    TControl* Label_SupplierItemDescription = nullptr;
    TControl* Label_SupplierItemPartNumber = nullptr;
    TWinControl* Panel_DocPreviewInner = nullptr;
    // The headers of the details' pages, on the pages' dark band.
    std::vector<TControl*> PageHeaderLabels;
    void ColourPageHeaders();

    TdxTreeListColumn* SupplierColumn_Name = nullptr;
    TdxTreeListColumn* SupplierColumn_GUID = nullptr;
    TdxTreeListColumn* SupplierItemColumn_PartNo = nullptr;
    TdxTreeListColumn* SupplierItemColumn_Description = nullptr;
    TdxTreeListColumn* SupplierItemColumn_RoHS = nullptr;
    TdxTreeListColumn* SupplierItemColumn_ItemKind = nullptr;
    TdxTreeListColumn* SupplierItemColumn_ProcurementKind = nullptr;
    TdxTreeListColumn* SupplierItemColumn_UnitsPerItem = nullptr;
    TdxTreeListColumn* SupplierItemColumn_SupplierItemGUID = nullptr;
    TdxTreeListColumn* RevisionColumn_Title = nullptr;
    TdxTreeListColumn* RevisionColumn_GUID = nullptr;
    TdxTreeListColumn* PricingColumn_ExpiryDate = nullptr;
    TdxTreeListColumn* PricingColumn_Live = nullptr;
    TdxTreeListColumn* PricingColumn_MinimumQuantity = nullptr;
    TdxTreeListColumn* PricingColumn_LeadTime = nullptr;
    TdxTreeListColumn* PricingColumn_Price = nullptr;
    TdxTreeListColumn* PricingColumn_GUID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_Status = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_RevisionID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_Description = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_Date = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_Category = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_GUID = nullptr;
    TdxTreeListColumn* UsageDItemRevColumn_SourceRelationshipGUID = nullptr;

    // While a view update is held the grids' focus changes are the frame's own, not the user's.
    void BeginViewUpdate() { ++FUpdating; }
    void EndViewUpdate() { --FUpdating; }

protected:
    void Dispatch(TMessage& Message) override;

private:
    // The supplier items of the focused supplier, with SelectItemGUID focused when given.
    void SuppliersChangeNode(const std::string& SelectItemGUID = {});
    // LoadSuppliers whose cascade focuses SelectItemGUID among the supplier's items.
    void LoadSuppliersSelecting(const std::string& SelectGUID, const std::string& SelectItemGUID, bool EnsureVisible);
    void SupplierItemsChangeNode();
    void DocumentRevisionsChangeNode();
    void LoadDocumentRevisions(const std::string& SupplierItemGUID);
    void RequestSupplierInfo(const std::string& SupplierItemGUID);
    void LoadUsage(const std::string& SupplierItemGUID);
    void PricingCustomDrawCell(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info);

    // Clears the outcome before a request is sent.
    void BeginRequest();
    // Judges the request just sent: a failure when it did not go out or its completion failed,
    // shown under the command's error caption. True when it succeeded.
    bool Completed(bool Sent, uint8_t CommandId);
    // The part list an object carries; nil when none.
    static ComPtr<IHostPartList> PartListOf(IUnknown* Object);

    std::string FWorkspaceGUID;
    std::string FSupplierInfoFile;
    TPreviewFrame* FPreview = nullptr;
    // While a tree is filled its focus changes are not the user's.
    int FUpdating = 0;
    // The completion of the request last sent.
    TRequestOutcome FOutcome;
};

// The text of the form file, as registered.
std::string_view SourcingManagerFrameFormText();

}  // namespace velmora
