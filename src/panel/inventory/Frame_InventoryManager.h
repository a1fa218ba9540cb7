#pragma once
// The "Inventory" tab: the inventory locations of the portal and, for the focused location, the
// inventory items of the panel's workspace at it, in transit from it or in transit to it.
// Its layout is the form file "Frame_InventoryManager.dfm"; the components below are bound when
// the form file has been read.
//
// Changes go out one request at a time, each completed before the call returns; a failed one is
// shown under its command's error caption, and the lists are rebuilt from the snapshot either
// way. A location that inventory items still name is not deleted.
#include "platform/dx/TreeList.h"
#include "src/panel/Frame_Abstract.h"
#include "src/panel/inventory/Form_EditInventoryItem.h"
#include "src/panel/sourcing/RequestOutcome.h"
#include "src/panel/sourcing/SourcingRules.h"

#include <string>
#include <string_view>

class TXPRadioButton;

namespace velmora {

class TInventoryManagerFrame : public TAbstractManagerFrame {
public:
    explicit TInventoryManagerFrame(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // ---- Operations of the tab ----
    void HandleNotification(IPortalNotification* Notification) override;
    void GetCommandContext(TdxTreeList* Tree, velmora::TCommandSet& Commands, IInterfaceList* Targets) override;
    void ExecuteCommand(velmora::TDesignLibraryCommandDetails* Details) override;
    void SetWorkspace(IULB_Workspace* Workspace) override;
    void RefreshView() override;
    void LoadLayout(IOptionsReader* Reader) override;
    void SaveLayout(IOptionsWriter* Writer) override;
    void NavigateTo(IULB_Workspace* Workspace, const std::string& GUID, uint8_t LinkKind) override;
    void GetLinkHint(const std::string& GUID, uint8_t LinkKind, std::string& Text) override;

    // ---- Views ----
    void GetSelectedLocation(ComPtr<IULB_Location>& Location);
    // The record of the Index-th selected item row; nil when there is none.
    void GetSelectedInventoryItem(int Index, ComPtr<IULB_InventoryItem>& Item);
    // The cascade loads the focused location's items, with SelectItemGUID focused when given.
    void LoadLocations(const std::string& SelectGUID, const std::string& SelectItemGUID = {});
    void LoadInventoryItems(const std::string& LocationGUID, const std::string& SelectGUID);
    // The checked choice, and checking one (which reloads the items as a click does).
    sourcing::TInventoryView View() const;
    void SetView(sourcing::TInventoryView View);
    const std::string& WorkspaceGUID() const { return FWorkspaceGUID; }
    // What the inventory-item dialog runs to pick a revision: the revision browser
    // (SelectDItemRevision) unless replaced.
    const TRevisionChooser& RevisionChooser() const { return FRevisionChooser; }
    void SetRevisionChooser(TRevisionChooser Chooser) { FRevisionChooser = std::move(Chooser); }

    // ---- Commands ----
    void AddInventoryItem(IULB_Workspace* Workspace);
    void EditInventoryItem(IULB_InventoryItem* Item);
    void DeleteInventoryItems();
    void AddLocation();
    void EditLocation(IULB_Location* Location);
    void DeleteLocation(IULB_Location* Location);
    // The in-place rename: the edited name of the focused location is sent as it is.
    bool CanRenameFocusedLocation();
    void RenameFocusedLocation(const std::string& Name);
    // Opens the in-place editor of the focused location's name. Kept for a menu item of the
    // frame; none is bound to it.
    void MenuItem_RenameLocationClick(TObject* Sender);

    TdxTreeList* Grid_Locations = nullptr;
    TdxTreeList* Grid_InventoryItems = nullptr;
    TXPRadioButton* RadioButton_AtLocation = nullptr;
    TXPRadioButton* RadioButton_InTransitFrom = nullptr;
    TXPRadioButton* RadioButton_InTransitTo = nullptr;

    TdxTreeListColumn* LocationColumn_Name = nullptr;
    TdxTreeListColumn* LocationColumn_GUID = nullptr;
    TdxTreeListColumn* InventoryItemColumn_DItemRevision = nullptr;
    TdxTreeListColumn* InventoryItemColumn_Description = nullptr;
    TdxTreeListColumn* InventoryItemColumn_Note = nullptr;
    TdxTreeListColumn* InventoryItemColumn_Location_Now = nullptr;
    TdxTreeListColumn* InventoryItemColumn_Location_Next = nullptr;
    TdxTreeListColumn* InventoryItemColumn_ExpectedAtNext = nullptr;
    TdxTreeListColumn* InventoryItemColumn_Quantity = nullptr;
    TdxTreeListColumn* InventoryItemColumn_InventoryItemGUID = nullptr;
    TdxTreeListColumn* InventoryItemColumn_DItemRevGUID = nullptr;

    // While a view update is held the grids' focus changes are the frame's own, not the user's.
    void BeginViewUpdate() { ++FUpdating; }
    void EndViewUpdate() { --FUpdating; }

private:
    void LocationsChangeNode(const std::string& SelectItemGUID = {});
    void ViewClicked(sourcing::TInventoryView View);
    std::string FocusedLocationGUID();
    void BeginRequest() { FOutcome = TRequestOutcome(); }
    bool Completed(bool Sent, uint8_t CommandId) { return ReportRequest(Sent, FOutcome, CommandId); }

    std::string FWorkspaceGUID;
    TRevisionChooser FRevisionChooser;
    int FUpdating = 0;
    TRequestOutcome FOutcome;
};

// The text of the form file, as registered.
std::string_view InventoryManagerFrameFormText();

}  // namespace velmora
