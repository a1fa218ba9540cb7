/*
 * Runs the property dialogs for a supplier and for a supplier item, each built from a form text
 * held here. The Execute functions hand a load and a save method to the shared RunRecordDialog,
 * which moves values from the record into the controls and, after OK, back again. The dialogs hold
 * no copy of the record, so the controls are the one place where edits live until saving. Controls
 * are found by name after construction, which ties the form texts to the code.
 */
#include "src/panel/sourcing/Form_EditSupplier.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/RecordDialogs.h"

namespace velmora {

const TClassInfo TEditSupplierDialog::Class =
    ClassInfoOf<TEditSupplierDialog>("TEditSupplierDialog", &TServerDialog::Class);
const TClassInfo TEditSupplierItemDialog::Class =
    ClassInfoOf<TEditSupplierItemDialog>("TEditSupplierItemDialog", &TServerDialog::Class);

namespace {

// The handler name Button_OKClick and the object names are looked up from code, so a rename has to
// be made in both places. The button panel is docked at the bottom: its top of 81 and height of 40
// add up to the client height of 121, and a change to one of these needs the others adjusted.
const TFormFileRegistrar EditSupplierFile("Form_EditSupplier.dfm", R"(object EditSupplierDialog: TEditSupplierDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Supplier Properties'
  ClientHeight = 121
  ClientWidth = 362
  Color = 16316664
  Constraints.MinHeight = 155
  Constraints.MinWidth = 370
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_SupplierAttributes: TXPSmoothLabel
    Left = 12
    Top = 10
    Caption = 'Supplier Attributes'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label_Name: TXPLabel
    Left = 12
    Top = 47
    Caption = 'Name'
  end
  object Edit_Name: TXPEdit
    Left = 73
    Top = 44
    Width = 277
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 0
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 81
    Width = 362
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_OK: TXPBitBtn
      Left = 184
      Top = 8
      Width = 80
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      TabOrder = 0
      OnClick = Button_OKClick
    end
    object Button_Cancel: TXPBitBtn
      Left = 272
      Top = 8
      Width = 80
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = '&Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
end
)");

// The Text values of the two combo boxes are the proposals a new record starts with, and
// LoadFromSupplierItem leaves them in place for it. The spin edit's limits, 1 to 999999999, are
// what BoundedValue works with when the item is saved. Input rows are 30 apart, from 44 to 164,
// with the check box at 196 and the docked button panel from 226 to the client height of 266. The
// form opens with the focus on Cancel.
const TFormFileRegistrar EditSupplierItemFile("Form_EditSupplierItem.dfm", R"(object EditSupplierItemDialog: TEditSupplierItemDialog
  Left = 0
  Top = 0
  ActiveControl = Button_Cancel
  BorderStyle = bsSizeable
  Caption = 'Supplier Item Properties'
  ClientHeight = 266
  ClientWidth = 362
  Color = 16316664
  Constraints.MinHeight = 300
  Constraints.MinWidth = 370
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_SupplierItemAttributes: TXPSmoothLabel
    Left = 12
    Top = 10
    Caption = 'Supplier Item Attributes'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label_SupplierPartNumber: TXPLabel
    Left = 12
    Top = 47
    Caption = 'Supplier Part Number'
  end
  object Edit_SupplierPartNumber: TXPEdit
    Left = 130
    Top = 44
    Width = 220
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 0
  end
  object Label_Description: TXPLabel
    Left = 12
    Top = 77
    Caption = 'Description'
  end
  object Edit_Description: TXPEdit
    Left = 130
    Top = 74
    Width = 220
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 1
  end
  object Label_ProcurementKind: TXPLabel
    Left = 12
    Top = 107
    Caption = 'Procurement Kind'
  end
  object Edit_ProcurementKind: TXPComboBox
    Left = 130
    Top = 104
    Width = 220
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    Items.Strings = (
      'Off-the-shelf (OTS)'
      'Made-to-Specification (MTS)')
    Text = 'Off-the-shelf (OTS)'
    TabOrder = 2
  end
  object Label_ItemKind: TXPLabel
    Left = 12
    Top = 137
    Caption = 'Item Kind'
  end
  object Edit_ItemKind: TXPComboBox
    Left = 130
    Top = 134
    Width = 220
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    Items.Strings = (
      'Part'
      'Process'
      'Document')
    Text = 'Part'
    TabOrder = 3
  end
  object Label_UnitsPerItem: TXPLabel
    Left = 12
    Top = 167
    Caption = 'Units Per Item'
  end
  object Edit_UnitsPerItem: TXPSpinEdit
    Left = 130
    Top = 164
    Width = 100
    Height = 21
    MaxValue = 999999999
    MinValue = 1
    Value = 1
    TabOrder = 4
  end
  object CheckBox_RoHS: TXPCheckBox
    Left = 130
    Top = 196
    Width = 200
    Caption = 'RoHS compliant'
    TabOrder = 5
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 226
    Width = 362
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 6
    object Button_OK: TXPBitBtn
      Left = 184
      Top = 8
      Width = 80
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      TabOrder = 0
      OnClick = Button_OKClick
    end
    object Button_Cancel: TXPBitBtn
      Left = 272
      Top = 8
      Width = 80
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = '&Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
end
)");

}  // namespace

// Published in the constructor, so the name is known before AfterConstruction runs. OK closes the
// dialog without checking any entry. Cancel needs no handler because its ModalResult is set in the
// form text.
TEditSupplierDialog::TEditSupplierDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    PublishMethod("Button_OKClick", TNotifyEvent([this](TObject*) { SetModalResult(mrOk); }));
}

void TEditSupplierDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    // These pointers refer to controls of the form, which owns them. They are null until this
    // point, so the load and save methods must not be called earlier.
    Edit_Name = Find<TXPEdit>("Edit_Name");
    Button_OK = Find<TXPBitBtn>("Button_OK");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

void TEditSupplierDialog::LoadFromSupplier(IULB_Supplier* Supplier) {
    Edit_Name->SetText(records::Text(Supplier, &IULB_Supplier::GetSupplierName));
}

void TEditSupplierDialog::SaveToSupplier(IULB_Supplier* Supplier) {
    // The text is stored as typed, without trimming.
    records::SetText(Supplier, &IULB_Supplier::SetSupplierName, Edit_Name->GetText());
}

TEditSupplierItemDialog::TEditSupplierItemDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    // OK accepts the entries as they are; the one correction, bringing the units into their
    // bounds, happens in SaveToSupplierItem.
    PublishMethod("Button_OKClick", TNotifyEvent([this](TObject*) { SetModalResult(mrOk); }));
}

void TEditSupplierItemDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    // The load and save methods use these pointers without testing them, so a control renamed in
    // the form text has to be renamed here too.
    Edit_SupplierPartNumber = Find<TXPEdit>("Edit_SupplierPartNumber");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    Edit_ProcurementKind = Find<TXPComboBox>("Edit_ProcurementKind");
    Edit_ItemKind = Find<TXPComboBox>("Edit_ItemKind");
    Edit_UnitsPerItem = Find<TXPSpinEdit>("Edit_UnitsPerItem");
    CheckBox_RoHS = Find<TXPCheckBox>("CheckBox_RoHS");
    Button_OK = Find<TXPBitBtn>("Button_OK");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

void TEditSupplierItemDialog::LoadFromSupplierItem(IULB_SupplierItem* Item) {
    Edit_SupplierPartNumber->SetText(records::Text(Item, &IULB_SupplierItem::GetSupplierPartNo));
    Edit_Description->SetText(records::Text(Item, &IULB_SupplierItem::GetDescription));
    // A new record keeps the form's proposals ("Off-the-shelf (OTS)", "Part").
    const std::string procurement = records::Text(Item, &IULB_SupplierItem::GetProcurementKind);
    const std::string kind = records::Text(Item, &IULB_SupplierItem::GetItemKind);
    // An empty GUID marks a new record. With no GUID and no kind the proposal stays, so the box
    // still reads "Off-the-shelf (OTS)". A stored record with an empty kind blanks the box
    // instead; otherwise saving would give it a kind that nobody chose. The item kind follows the
    // same rule.
    if (!procurement.empty() || !records::GUIDOf(Item).empty()) Edit_ProcurementKind->SetText(procurement);
    if (!kind.empty() || !records::GUIDOf(Item).empty()) Edit_ItemKind->SetText(kind);
    // Both start at 0, so a getter that leaves its output alone gives 0 units and an unticked box,
    // not an undefined value.
    int32_t units = 0;
    TPortalBoolean rohs = 0;
    Item->GetUnitsPerItem(&units);
    Item->GetROHS(&rohs);
    Edit_UnitsPerItem->SetValue(units);
    // The portal's boolean is a number: anything other than 0 ticks the box, and saving writes
    // exactly 1 or 0.
    CheckBox_RoHS->SetChecked(rohs != 0);
}

void TEditSupplierItemDialog::SaveToSupplierItem(IULB_SupplierItem* Item) {
    records::SetText(Item, &IULB_SupplierItem::SetSupplierPartNo, Edit_SupplierPartNumber->GetText());
    records::SetText(Item, &IULB_SupplierItem::SetDescription, Edit_Description->GetText());
    // The kinds are saved as the text in the box and not as a list index, so reordering the form's
    // Items.Strings does not change the meaning of stored records.
    records::SetText(Item, &IULB_SupplierItem::SetProcurementKind, Edit_ProcurementKind->GetText());
    records::SetText(Item, &IULB_SupplierItem::SetItemKind, Edit_ItemKind->GetText());
    // Enter takes OK with the focus still in the edit, before its entry is brought into bounds.
    Item->SetUnitsPerItem(Edit_UnitsPerItem->BoundedValue());
    Item->SetROHS(CheckBox_RoHS->Checked() ? 1 : 0);
}

bool ExecuteSupplierDialog(ComPtr<IULB_Supplier>& Supplier) {
    // Load and save are passed as a pair and must cover the same fields: one that is loaded but
    // not saved would drop the user's edit, and one saved but not loaded would overwrite the
    // record with the form's initial value.
    return RunRecordDialog<TEditSupplierDialog>(Supplier, &TEditSupplierDialog::LoadFromSupplier,
                                                &TEditSupplierDialog::SaveToSupplier);
}

bool ExecuteSupplierItemDialog(ComPtr<IULB_SupplierItem>& SupplierItem) {
    // On OK the caller's pointer may refer to a different object than before, since a stored
    // record is replaced by its clone. Raw pointers taken from it earlier should not be used for
    // the result.
    return RunRecordDialog<TEditSupplierItemDialog>(SupplierItem, &TEditSupplierItemDialog::LoadFromSupplierItem,
                                                    &TEditSupplierItemDialog::SaveToSupplierItem);
}

}  // namespace velmora
