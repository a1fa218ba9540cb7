#pragma once
// "Select Supplier Item": the supplier items of one supplier, or of every supplier ("[Any]"), in
// a workspace, filtered by keywords (part number or description, any case, applied on Enter or a
// change of supplier), with the focused item's details below. OK answers the focused item.
#include "platform/dx/TreeList.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
#include "rtl/Rt_forms.h"

#include <string>

class TXPComboBox;
class TXPHistoryEdit;
class TXPBitBtn;
class TXPExtPanel;

namespace velmora {

class TSupplierItemDetailsFrame;

inline constexpr const char* AnySupplier = "[Any]";

class TBrowseSupplierItemsDialog : public TServerDialog {
public:
    TBrowseSupplierItemsDialog(TComponent* AOwner, const std::string& WorkspaceGUID);
    ~TBrowseSupplierItemsDialog() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // The item's supplier and the item itself when it exists; "[Any]" otherwise.
    void InitSelection(const std::string& CurrentItemGUID);
    void LoadSuppliers(const std::string& SupplierGUID, const std::string& ItemGUID);
    // Nothing for an empty supplier GUID.
    void LoadItems(const std::string& SupplierGUID, const std::string& FocusGUID);
    bool MatchesKeywords(IULB_SupplierItem* Item);
    void AddItemRow(IULB_SupplierItem* Item);
    std::string GetSelectedSupplierGUID();
    std::string GetFocusedItemGUID();
    void ShowItemDetails(const std::string& GUID);
    void UpdateOkButton();
    // The keyword edit's Enter.
    void FilterEnterHit();

    const std::string& WorkspaceGUID() const { return FWorkspaceGUID; }
    TSupplierItemDetailsFrame* Details() const { return FDetails; }

    TXPComboBox* Combo_Supplier = nullptr;
    TXPHistoryEdit* Edit_Filter = nullptr;
    TdxTreeList* Grid_SupplierItems = nullptr;
    TdxTreeListColumn* SupplierItemsColumn_SupplierName = nullptr;
    TdxTreeListColumn* SupplierItemsColumn_PartNo = nullptr;
    TdxTreeListColumn* SupplierItemsColumn_Description = nullptr;
    TdxTreeListColumn* SupplierItemsColumn_ItemGUID = nullptr;
    TdxTreeListColumn* SupplierItemsColumn_SupplierGUID = nullptr;
    TXPExtPanel* Panel_ItemDetails = nullptr;
    TXPBitBtn* Button_Ok = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    std::string FWorkspaceGUID;
    TSupplierItemDetailsFrame* FDetails = nullptr;
    bool FLoading = false;
};

// Runs the browser for the workspace starting at the current item; the chosen item's GUID, empty
// when nothing was chosen.
void BrowseSupplierItems(const std::string& WorkspaceGUID, const std::string& CurrentSupplierItemGUID,
                         std::string& SelectedGUID);

}  // namespace velmora
