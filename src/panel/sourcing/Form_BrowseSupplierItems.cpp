/*
 * Lets the user pick one supplier item of a workspace in a modal dialog and hands back its GUID.
 * BrowseSupplierItems creates the dialog, InitSelection looks up the starting item, LoadSuppliers
 * fills the combo and LoadItems fills the grid. A new supplier or Enter in the keyword edit runs
 * LoadItems again. Rows carry their item's GUID in a hidden column, and focus, details and result
 * are all found through it. FLoading is set while combo or grid is being filled, so that their
 * change events do not start further loads. AfterConstruction has to bind the controls before any
 * of this can run.
 */
#include "src/panel/sourcing/Form_BrowseSupplierItems.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPPanels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/sourcing/Frame_SupplierItemDetails.h"
#include "src/panel/sourcing/SourcingRules.h"

namespace velmora {

using records::GUIDOf;

const TClassInfo TBrowseSupplierItemsDialog::Class =
    ClassInfoOf<TBrowseSupplierItemsDialog>("TBrowseSupplierItemsDialog", &TServerDialog::Class);

namespace {

// The event names here must match those published in the constructor, and the component names
// those looked up in AfterConstruction. Positions depend on each other: the grid ends at 70 + 210
// = 280 where the splitter starts, and the details panel follows at 280 + 6 = 286.
const TFormFileRegistrar FormFile("Form_BrowseSupplierItems.dfm", R"(object BrowseSupplierItemsDialog: TBrowseSupplierItemsDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Select Supplier Item'
  ClientHeight = 486
  ClientWidth = 392
  Color = 16316664
  Constraints.MinHeight = 400
  Constraints.MinWidth = 300
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_Supplier: TXPLabel
    Left = 12
    Top = 15
    Caption = 'Supplier'
  end
  object Combo_Supplier: TXPComboBox
    Left = 72
    Top = 12
    Width = 308
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    Style = csDropDownList
    TabOrder = 0
    OnChange = Combo_SupplierChange
  end
  object Label_Filter: TXPLabel
    Left = 12
    Top = 43
    Caption = 'Keywords'
  end
  object Edit_Filter: TXPHistoryEdit
    Left = 72
    Top = 40
    Width = 308
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    DropDownCount = 16
    TabOrder = 1
    OnEnterHit = Edit_FilterEnterHit
  end
  object Grid_SupplierItems: TXPTreeList
    Left = 12
    Top = 70
    Width = 368
    Height = 210
    Anchors = [akLeft, akTop, akRight, akBottom]
    Bands = <
      item
        Caption = 'Supplier Items'
      end>
    Options = [aoColumnSizing, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis]
    ShowBands = True
    ShowRoot = False
    ShowLines = False
    TabOrder = 2
    OnDblClick = Grid_SupplierItemsDblClick
    object SupplierItemsColumn_SupplierName: TdxTreeListColumn
      Caption = 'Supplier'
      Width = 90
      Sorted = csUp
    end
    object SupplierItemsColumn_PartNo: TdxTreeListColumn
      Caption = 'Part No.'
      Width = 90
    end
    object SupplierItemsColumn_Description: TdxTreeListColumn
      Caption = 'Description'
      Width = 170
    end
    object SupplierItemsColumn_ItemGUID: TdxTreeListColumn
      Caption = '-'
      Visible = False
    end
    object SupplierItemsColumn_SupplierGUID: TdxTreeListColumn
      Caption = '-'
      Visible = False
    end
  end
  object Splitter: TXPSplitter
    Left = 12
    Top = 280
    Width = 368
    Height = 6
    Align = alNone
    Anchors = [akLeft, akRight, akBottom]
  end
  object Panel_ItemDetails: TXPExtPanel
    Left = 12
    Top = 286
    Width = 368
    Height = 152
    Anchors = [akLeft, akRight, akBottom]
    Kind = epkSimple
    ShowBorder = True
    TabOrder = 3
  end
  object Button_Ok: TXPBitBtn
    Left = 214
    Top = 450
    Width = 80
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = '&OK'
    Default = True
    ModalResult = mrOk
    TabOrder = 4
  end
  object Button_Cancel: TXPBitBtn
    Left = 300
    Top = 450
    Width = 80
    Height = 25
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = '&Cancel'
    ModalResult = mrCancel
    TabOrder = 5
  end
end
)");

}  // namespace

TBrowseSupplierItemsDialog::TBrowseSupplierItemsDialog(TComponent* AOwner, const std::string& WorkspaceGUID)
    : TServerDialog(AOwner), FWorkspaceGUID(WorkspaceGUID) {
    // Filling the combo can raise this event too; LoadSuppliers calls LoadItems itself once the
    // selection is settled, so the event is ignored until then. The empty focus GUID makes the new
    // list start at its first row.
    PublishMethod("Combo_SupplierChange", TNotifyEvent([this](TObject*) {
                      if (!FLoading) LoadItems(GetSelectedSupplierGUID(), {});
                  }));
    PublishMethod("Edit_FilterEnterHit", TNotifyEvent([this](TObject*) { FilterEnterHit(); }));
    // A double click on an empty grid must not close the dialog with OK, as there would be no item
    // to return.
    PublishMethod("Grid_SupplierItemsDblClick", TNotifyEvent([this](TObject*) {
                      if (Grid_SupplierItems->FocusedNode()) SetModalResult(mrOk);
                  }));
}

// The combo pointer is still null if AfterConstruction never got as far as binding it, hence the
// test. The GUID entries are cleared while the combo still exists, before the base destructor
// runs.
TBrowseSupplierItemsDialog::~TBrowseSupplierItemsDialog() {
    if (Combo_Supplier) ClearGuidCombo(Combo_Supplier);
}

// Binds the controls by name and puts the details frame into its panel. The base call comes first
// because the lookups need the components of the form text to exist.
void TBrowseSupplierItemsDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    Combo_Supplier = NeedComponent<TXPComboBox>(root, "Combo_Supplier");
    Edit_Filter = NeedComponent<TXPHistoryEdit>(root, "Edit_Filter");
    Grid_SupplierItems = NeedComponent<TdxTreeList>(root, "Grid_SupplierItems");
    SupplierItemsColumn_SupplierName = NeedColumn(root, Grid_SupplierItems, "SupplierItemsColumn_SupplierName");
    SupplierItemsColumn_PartNo = NeedColumn(root, Grid_SupplierItems, "SupplierItemsColumn_PartNo");
    SupplierItemsColumn_Description = NeedColumn(root, Grid_SupplierItems, "SupplierItemsColumn_Description");
    SupplierItemsColumn_ItemGUID = NeedColumn(root, Grid_SupplierItems, "SupplierItemsColumn_ItemGUID");
    SupplierItemsColumn_SupplierGUID = NeedColumn(root, Grid_SupplierItems, "SupplierItemsColumn_SupplierGUID");
    Panel_ItemDetails = NeedComponent<TXPExtPanel>(root, "Panel_ItemDetails");
    Button_Ok = NeedComponent<TXPBitBtn>(root, "Button_Ok");
    Button_Cancel = NeedComponent<TXPBitBtn>(root, "Button_Cancel");
    FDetails = Create<TSupplierItemDetailsFrame>(this);
    FDetails->SetParent(Panel_ItemDetails);
    FDetails->SetAlign(alClient);
    // Moving through the rows refreshes the details. While LoadItems rebuilds the grid the event
    // is ignored, and LoadItems shows the details once at its end.
    Grid_SupplierItems->OnChangeNode = [this](TObject*, TdxTreeListNode*, TdxTreeListNode*) {
        if (!FLoading) ShowItemDetails(GetFocusedItemGUID());
    };
}

// An empty GUID skips the lookup and leaves item null, so it is handled just like a GUID for which
// no item is found: all suppliers are listed and no particular row is asked for.
void TBrowseSupplierItemsDialog::InitSelection(const std::string& CurrentItemGUID) {
    ComPtr<IULB_SupplierItem> item;
    if (!CurrentItemGUID.empty()) LifeCycleManagerInstance()->GetSupplierItem(WideString(CurrentItemGUID), item);
    if (item)
        LoadSuppliers(records::Text(item.Get(), &IULB_SupplierItem::GetSupplierGUID), CurrentItemGUID);
    else
        LoadSuppliers({}, {});
}

// Refills the combo, selects the wanted supplier and then loads its items, passing ItemGUID on as
// the row to focus.
void TBrowseSupplierItemsDialog::LoadSuppliers(const std::string& SupplierGUID, const std::string& ItemGUID) {
    ::TPortalList suppliers;
    {
        // The index pointer is held just for the query; the block ends before the combo is touched
        // and before LoadItems obtains its own.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        GetSuppliers(index.get(), &suppliers);
    }
    FLoading = true;
    ClearGuidCombo(Combo_Supplier);
    Combo_Supplier->SetSorted(true);
    for (const ComPtr<IULB_Supplier>& supplier : records::ItemsOf<IULB_Supplier>(suppliers))
        AddGuidItem(Combo_Supplier, records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName), GUIDOf(supplier.Get()));
    // Sorting is switched off once the names are in, so that "[Any]" keeps index 0 instead of
    // being placed by its spelling. The same string serves as its caption and its GUID.
    Combo_Supplier->SetSorted(false);
    InsertGuidItem(Combo_Supplier, AnySupplier, AnySupplier, 0);
    // A supplier missing from the combo falls back to "[Any]". ItemGUID is still passed on below,
    // so the item can be focused among those of all suppliers.
    if (SupplierGUID.empty() || !SelectGuid(Combo_Supplier, SupplierGUID)) Combo_Supplier->SetItemIndex(0);
    FLoading = false;
    LoadItems(GetSelectedSupplierGUID(), ItemGUID);
}

bool TBrowseSupplierItemsDialog::MatchesKeywords(IULB_SupplierItem* Item) {
    return sourcing::MatchesKeywords(Edit_Filter->GetText(), records::Text(Item, &IULB_SupplierItem::GetDescription),
                                     records::Text(Item, &IULB_SupplierItem::GetSupplierPartNo));
}

// Looks up the supplier of the item for its name. An item whose supplier is not found gets no row.
void TBrowseSupplierItemsDialog::AddItemRow(IULB_SupplierItem* Item) {
    ComPtr<IULB_Supplier> supplier;
    LifeCycleManagerInstance()->GetSupplier(WideString(records::Text(Item, &IULB_SupplierItem::GetSupplierGUID)), supplier);
    if (!supplier) return;
    TdxTreeListNode* row = Grid_SupplierItems->Add();
    row->SetStrings(SupplierItemsColumn_ItemGUID->Index(), GUIDOf(Item));
    row->SetStrings(SupplierItemsColumn_SupplierGUID->Index(), GUIDOf(supplier.Get()));
    row->SetStrings(SupplierItemsColumn_Description->Index(), records::Text(Item, &IULB_SupplierItem::GetDescription));
    row->SetStrings(SupplierItemsColumn_PartNo->Index(), records::Text(Item, &IULB_SupplierItem::GetSupplierPartNo));
    row->SetStrings(SupplierItemsColumn_SupplierName->Index(), records::Text(supplier.Get(), &IULB_Supplier::GetSupplierName));
}

// Queries the items, keeps those that match the keywords, and rebuilds the grid, focus, OK button
// and details from them. An empty supplier GUID returns before anything is changed, so the old
// rows stay.
void TBrowseSupplierItemsDialog::LoadItems(const std::string& SupplierGUID, const std::string& FocusGUID) {
    if (SupplierGUID.empty()) return;
    ::TPortalList items;
    {
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        // Compares the text, not the pointer. "[Any]" is not a real GUID and so must not reach the
        // query by supplier.
        if (SupplierGUID == AnySupplier)
            GetWorkspaceSupplierItems(index.get(), WideString(FWorkspaceGUID), &items);
        else
            GetSupplierItemsOfSupplier(index.get(), WideString(SupplierGUID), WideString(FWorkspaceGUID), &items);
    }
    FLoading = true;
    Grid_SupplierItems->BeginUpdate();
    Grid_SupplierItems->Clear();
    for (const ComPtr<IULB_SupplierItem>& item : records::ItemsOf<IULB_SupplierItem>(items))
        if (MatchesKeywords(item.Get())) AddItemRow(item.Get());
    Grid_SupplierItems->EndUpdate();
    TdxTreeListNode* focus = nullptr;
    if (!FocusGUID.empty())
        for (int i = 0; i < Grid_SupplierItems->Count() && !focus; ++i)
            if (Grid_SupplierItems->Items(i)->Strings(SupplierItemsColumn_ItemGUID->Index()) == FocusGUID)
                focus = Grid_SupplierItems->Items(i);
    // Used when no focus was asked for or when the wanted item was filtered out. With no rows at
    // all, focus stays null.
    if (!focus && Grid_SupplierItems->Count() > 0) focus = Grid_SupplierItems->Items(0);
    if (focus) {
        focus->SetSelected(true);
        focus->SetFocused(true);
        Grid_SupplierItems->MakeNodeVisible(focus);
    }
    // Cleared before the two calls below, which bring the button and details in line with the
    // final focus, as the events in between were ignored.
    FLoading = false;
    UpdateOkButton();
    ShowItemDetails(GetFocusedItemGUID());
}

// Stays empty when the combo yields no selection, which LoadItems treats as nothing to do.
std::string TBrowseSupplierItemsDialog::GetSelectedSupplierGUID() {
    std::string guid;
    GetSelectedGuid(Combo_Supplier, guid);
    return guid;
}

std::string TBrowseSupplierItemsDialog::GetFocusedItemGUID() {
    TdxTreeListNode* row = Grid_SupplierItems->FocusedNode();
    return row ? row->Strings(SupplierItemsColumn_ItemGUID->Index()) : std::string();
}

void TBrowseSupplierItemsDialog::ShowItemDetails(const std::string& GUID) {
    if (GUID.empty())
        FDetails->ClearDetails();
    else
        FDetails->ShowSupplierItem(GUID);
}

void TBrowseSupplierItemsDialog::UpdateOkButton() { Button_Ok->SetEnabled(Grid_SupplierItems->FocusedNode() != nullptr); }

// Reapplies the keywords and tries to keep the focus. With B focused among A, B and C, keywords
// that still match B focus it again; if they match just A and C, the first row is focused.
void TBrowseSupplierItemsDialog::FilterEnterHit() { LoadItems(GetSelectedSupplierGUID(), GetFocusedItemGUID()); }

void BrowseSupplierItems(const std::string& WorkspaceGUID, const std::string& CurrentSupplierItemGUID,
                         std::string& SelectedGUID) {
    // Cleared first, so cancelling or an exception leaves it empty. The two GUID arguments must be
    // different strings, since clearing a shared one would also lose the starting item.
    SelectedGUID.clear();
    // Created without an owner, so this function has to free it on the normal path and on an
    // exception. The result is read before Free because it comes from the dialog's grid.
    auto* dialog = Create<TBrowseSupplierItemsDialog>(nullptr, WorkspaceGUID);
    try {
        dialog->InitSelection(CurrentSupplierItemGUID);
        if (dialog->ShowModal() == mrOk) SelectedGUID = dialog->GetFocusedItemGUID();
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
}

}  // namespace velmora
