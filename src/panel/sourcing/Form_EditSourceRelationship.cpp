/*
 * Runs the dialog that adds or edits a source relationship, from its form text to the record
 * handed back. A runner builds the dialog, fills it through InitNewRelationship or
 * LoadFromRelationship, shows it, and on OK has WriteToRelationship copy the controls into a new
 * record or a clone. The two details frames hold the chosen supplier item GUIDs, and the Change,
 * Reset and OK handlers all work on that state. The dialog has to stay alive until the record is
 * written, because the values are read straight from its controls.
 */
#include "src/panel/sourcing/Form_EditSourceRelationship.h"

#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPPanels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/sourcing/Form_BrowseSupplierItems.h"
#include "src/panel/sourcing/Frame_SupplierItemDetails.h"
#include "src/panel/sourcing/SourcingRules.h"

namespace velmora {


const TClassInfo TEditSourceRelationshipDialog::Class =
    ClassInfoOf<TEditSourceRelationshipDialog>("TEditSourceRelationshipDialog", &TServerDialog::Class);

namespace {

// The OnClick names must match those the constructor publishes, and the object names those that
// AfterConstruction looks up. The item panels span 12 to 242 and 250 to 480, with the splitter at
// 244 to 248 between them and a margin of 12 left in the 492 wide client area. Of the two panels,
// the right one alone is anchored to both sides, so it takes the extra width when the dialog is
// widened.
const TFormFileRegistrar EditSourceFormFile("Form_EditSourceRelationship.dfm", R"(object EditSourceRelationshipDialog: TEditSourceRelationshipDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Edit Source Relationship'
  ClientHeight = 366
  ClientWidth = 492
  Color = 16316664
  Constraints.MinHeight = 350
  Constraints.MinWidth = 500
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_Status: TXPLabel
    Left = 12
    Top = 15
    Caption = 'Status'
  end
  object Combo_Status: TXPComboBox
    Left = 60
    Top = 12
    Width = 160
    Height = 21
    Style = csDropDownList
    TabOrder = 0
  end
  object Label_VItem: TXPLabel
    Left = 12
    Top = 46
    Caption = 'Vendor Item'
  end
  object Panel_VItem: TXPExtPanel
    Left = 12
    Top = 62
    Width = 230
    Height = 220
    Anchors = [akLeft, akTop, akBottom]
    Kind = epkSimple
    ShowBorder = True
    TabOrder = 1
  end
  object Button_ChangeVItem: TXPBitBtn
    Left = 12
    Top = 288
    Width = 80
    Height = 25
    Anchors = [akLeft, akBottom]
    Caption = 'Change...'
    TabOrder = 2
    OnClick = Button_ChangeVItemClick
  end
  object Button_ResetVItem: TXPBitBtn
    Left = 98
    Top = 288
    Width = 80
    Height = 25
    Anchors = [akLeft, akBottom]
    Caption = 'Reset'
    TabOrder = 3
    OnClick = Button_ResetVItemClick
  end
  object Splitter: TXPSplitter
    Left = 244
    Top = 62
    Width = 4
    Height = 220
    Align = alNone
    MinSize = 150
  end
  object Label_MItem: TXPLabel
    Left = 250
    Top = 46
    Caption = 'Manufacturer Item'
  end
  object Panel_MItem: TXPExtPanel
    Left = 250
    Top = 62
    Width = 230
    Height = 220
    Anchors = [akLeft, akTop, akRight, akBottom]
    Kind = epkSimple
    ShowBorder = True
    TabOrder = 4
  end
  object Button_ChangeMItem: TXPBitBtn
    Left = 250
    Top = 288
    Width = 80
    Height = 25
    Anchors = [akLeft, akBottom]
    Caption = 'Change...'
    TabOrder = 5
    OnClick = Button_ChangeMItemClick
  end
  object Button_ResetMItem: TXPBitBtn
    Left = 336
    Top = 288
    Width = 80
    Height = 25
    Anchors = [akLeft, akBottom]
    Caption = 'Reset'
    TabOrder = 6
    OnClick = Button_ResetMItemClick
  end
  object Button_Ok: TXPBitBtn
    Left = 314
    Top = 330
    Width = 80
    Height = 25
    Anchors = [akRight, akBottom]
    Caption = '&OK'
    Default = True
    TabOrder = 7
    OnClick = Button_OkClick
  end
  object Button_Cancel: TXPBitBtn
    Left = 400
    Top = 330
    Width = 80
    Height = 25
    Anchors = [akRight, akBottom]
    Cancel = True
    Caption = '&Cancel'
    ModalResult = mrCancel
    TabOrder = 8
  end
end
)");

// The source states of the lifecycle model, in this order.
constexpr const char* Statuses[] = {"Proposed", "Approved", "Do Not Use"};

}  // namespace

TEditSourceRelationshipDialog::TEditSourceRelationshipDialog(TComponent* AOwner, const std::string& WorkspaceGUID)
    : TServerDialog(AOwner), BrowseItems(BrowseSupplierItems), FWorkspaceGUID(WorkspaceGUID) {
    // The four item buttons share two methods and differ in the frame they pass. FVendor and
    // FManufacturer are still null at this point; the lambdas capture this and read the field at
    // the click, after AfterConstruction has set it.
    PublishMethod("Button_ChangeVItemClick", TNotifyEvent([this](TObject*) { ChangeItem(FVendor); }));
    PublishMethod("Button_ChangeMItemClick", TNotifyEvent([this](TObject*) { ChangeItem(FManufacturer); }));
    PublishMethod("Button_ResetVItemClick", TNotifyEvent([this](TObject*) { ResetItem(FVendor); }));
    PublishMethod("Button_ResetMItemClick", TNotifyEvent([this](TObject*) { ResetItem(FManufacturer); }));
    PublishMethod("Button_OkClick", TNotifyEvent([this](TObject*) { OkClick(); }));
}

void TEditSourceRelationshipDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    using panel::NeedComponent;
    const TComponent& root = *this;
    Combo_Status = NeedComponent<TXPComboBox>(root, "Combo_Status");
    Panel_VItem = NeedComponent<TXPExtPanel>(root, "Panel_VItem");
    Panel_MItem = NeedComponent<TXPExtPanel>(root, "Panel_MItem");
    Button_ChangeVItem = NeedComponent<TXPBitBtn>(root, "Button_ChangeVItem");
    Button_ResetVItem = NeedComponent<TXPBitBtn>(root, "Button_ResetVItem");
    Button_ChangeMItem = NeedComponent<TXPBitBtn>(root, "Button_ChangeMItem");
    Button_ResetMItem = NeedComponent<TXPBitBtn>(root, "Button_ResetMItem");
    Button_Ok = NeedComponent<TXPBitBtn>(root, "Button_Ok");
    Button_Cancel = NeedComponent<TXPBitBtn>(root, "Button_Cancel");
    // The frames are created here and not in the form text. Each is owned by its panel and so is
    // freed with it.
    FVendor = Create<TSupplierItemDetailsFrame>(Panel_VItem);
    FVendor->SetName("VendorItemFrame");
    FVendor->SetParent(Panel_VItem);
    FVendor->SetAlign(alClient);
    FManufacturer = Create<TSupplierItemDetailsFrame>(Panel_MItem);
    FManufacturer->SetName("ManufacturerItemFrame");
    FManufacturer->SetParent(Panel_MItem);
    FManufacturer->SetAlign(alClient);
    // The order of Statuses becomes the item index, and InitNewRelationship relies on index 0
    // being "Proposed".
    for (const char* status : Statuses) Combo_Status->GetItems().Add(status);
}

void TEditSourceRelationshipDialog::InitNewRelationship() {
    Combo_Status->SetItemIndex(0);
    FVendor->ClearDetails();
    FManufacturer->ClearDetails();
    UpdateOkButton();
}

void TEditSourceRelationshipDialog::LoadFromRelationship(IULB_SourceRelationship* Relationship) {
    const std::string status = records::Text(Relationship, &IULB_SourceRelationship::GetRelationshipStatus);
    // Stays -1 when no entry matches the stored status, so the list shows no selection rather than
    // a status the record does not have.
    int selected = -1;
    for (int i = 0; i < Combo_Status->GetItems().Count(); ++i)
        if (IsSameText(Combo_Status->GetItems()[i], status)) selected = i;
    Combo_Status->SetItemIndex(selected);
    FVendor->ShowSupplierItem(records::Text(Relationship, &IULB_SourceRelationship::GetVItemGUID));
    FManufacturer->ShowSupplierItem(records::Text(Relationship, &IULB_SourceRelationship::GetMItemGUID));
    UpdateOkButton();
}

void TEditSourceRelationshipDialog::WriteToRelationship(IULB_SourceRelationship* Relationship) {
    std::string vendor, manufacturer;
    // The GUIDs pass through RelationshipItems so that a lone item fills both fields: vendor A
    // with no manufacturer is written as A and A. The frames keep showing what the user picked.
    sourcing::RelationshipItems(FVendor->SupplierItemGUID, FManufacturer->SupplierItemGUID, vendor, manufacturer);
    records::SetText(Relationship, &IULB_SourceRelationship::SetRelationshipStatus, Combo_Status->GetText());
    records::SetText(Relationship, &IULB_SourceRelationship::SetOwnerWorkspaceGUID, FWorkspaceGUID);
    records::SetText(Relationship, &IULB_SourceRelationship::SetVItemGUID, vendor);
    records::SetText(Relationship, &IULB_SourceRelationship::SetMItemGUID, manufacturer);
}

void TEditSourceRelationshipDialog::UpdateOkButton() {
    // One item is enough, since WriteToRelationship uses a lone item for both. The methods of this
    // class that change a frame call this last, and new ones must do the same or the button goes
    // stale.
    Button_Ok->SetEnabled(!FVendor->SupplierItemGUID.empty() || !FManufacturer->SupplierItemGUID.empty());
}

void TEditSourceRelationshipDialog::ChangeItem(TSupplierItemDetailsFrame* Frame) {
    std::string chosen;
    // Calling an empty std::function throws, hence the test. An empty result means nothing was
    // chosen, and the frame then keeps its item.
    if (BrowseItems) BrowseItems(FWorkspaceGUID, Frame->SupplierItemGUID, chosen);
    if (!chosen.empty()) Frame->ShowSupplierItem(chosen);
    UpdateOkButton();
}

void TEditSourceRelationshipDialog::ResetItem(TSupplierItemDetailsFrame* Frame) {
    Frame->ClearDetails();
    UpdateOkButton();
}

void TEditSourceRelationshipDialog::OkClick() {
    const bool vendor = !FVendor->SupplierItemGUID.empty();
    const bool manufacturer = !FManufacturer->SupplierItemGUID.empty();
    // The same rule as in UpdateOkButton, kept here for a call that does not come through the
    // enabled button.
    if (!vendor && !manufacturer) return;
    const std::string question = sourcing::RelationshipConfirmation(vendor, manufacturer);
    // An empty question means there is nothing to confirm. When the user declines, the modal
    // result stays unset and the dialog remains open with its entries.
    if (!question.empty() && !ConfirmOkCancel(question)) return;
    SetModalResult(mrOk);
}

namespace {

// Runs the dialog and frees it; true on OK.
template <class TPrepare>
bool RunDialog(TEditSourceRelationshipDialog* Dialog, TPrepare Prepare) {
    // Prepare runs inside the try as well, so a failure while loading frees the dialog too. On a
    // normal return the dialog is left alive, after OK and Cancel alike, because the caller may
    // still read its controls and then frees it.
    bool ok = false;
    try {
        Prepare(*Dialog);
        ok = Dialog->ShowModal() == mrOk;
    } catch (...) {
        Dialog->Free();
        throw;
    }
    return ok;
}

}  // namespace

bool RunAddSourceRelationshipDialog(const std::string& WorkspaceGUID, ComPtr<IULB_SourceRelationship>& Relationship) {
    Relationship = nullptr;
    auto* dialog = Create<TEditSourceRelationshipDialog>(nullptr, WorkspaceGUID);
    const bool ok = RunDialog(dialog, [](TEditSourceRelationshipDialog& Dialog) {
        Dialog.SetCaption("Add Source Relationship");
        Dialog.InitNewRelationship();
    });
    if (ok) {
        // The record is requested after OK, so Cancel creates none. If the manager hands back no
        // record, the result is false, just as on Cancel.
        LifeCycleManagerInstance()->NewSourceRelationship(Relationship);
        if (Relationship) dialog->WriteToRelationship(Relationship.Get());
    }
    dialog->Free();
    return bool(Relationship);
}

bool RunEditSourceRelationshipDialog(const std::string& RelationshipGUID,
                                     ComPtr<IULB_SourceRelationship>& Relationship) {
    Relationship = nullptr;
    ComPtr<IULB_SourceRelationship> original;
    LifeCycleManagerInstance()->GetSourceRelationship(WideString(RelationshipGUID), original);
    // Tested before the dialog is created, so there is nothing to free on this path.
    if (!original) return false;
    // The workspace comes from the stored record, so WriteToRelationship writes the same owner
    // back. That is why the comparison below can leave the owner out.
    auto* dialog =
        Create<TEditSourceRelationshipDialog>(nullptr, records::Text(original.Get(), &IULB_SourceRelationship::GetOwnerWorkspaceGUID));
    const bool ok = RunDialog(dialog, [&](TEditSourceRelationshipDialog& Dialog) {
        Dialog.SetCaption("Edit Source Relationship");
        Dialog.LoadFromRelationship(original.Get());
    });
    if (ok) {
        ComPtr<IULB_SourceRelationship> copy = records::CloneRecord(original.Get());
        if (copy) {
            dialog->WriteToRelationship(copy.Get());
            // Compares what was written, not what was shown. A record with vendor A and no
            // manufacturer becomes A and A on OK, so it counts as changed even if the user touched
            // nothing. A record left equal in status and both items is dropped, and the caller has
            // nothing to send.
            const auto same = [&](HRESULT (IULB_SourceRelationship::*Getter)(BSTR*)) {
                return records::Text(copy.Get(), Getter) == records::Text(original.Get(), Getter);
            };
            if (!(same(&IULB_SourceRelationship::GetRelationshipStatus) && same(&IULB_SourceRelationship::GetMItemGUID) &&
                  same(&IULB_SourceRelationship::GetVItemGUID)))
                Relationship = copy;
        }
    }
    dialog->Free();
    return bool(Relationship);
}

}  // namespace velmora
