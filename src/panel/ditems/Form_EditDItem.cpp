/*
 * Shows a design item together with one of its revisions and lets the target price, currency,
 * comment and description be edited, depending on the command. ExecuteDItemRevisionDialog loads
 * the controls, sets the mode, shows the form and copies the entered texts into locals before
 * freeing it. It then applies them to clones of the two records and hands back just the clones
 * that differ from their originals. The records passed in are read but not written to.
 */
#include "src/panel/ditems/Form_EditDItem.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtCombo.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/ditems/DItemsCommandRules.h"

namespace velmora {

const TClassInfo TEditDItemRevisionDialog::Class =
    ClassInfoOf<TEditDItemRevisionDialog>("TEditDItemRevisionDialog", &TServerDialog::Class);

namespace {

// The form's layout as text; object and OnClick names have to agree with the lookups and the
// published method below. The minimum and maximum height are equal, so the user can change the
// width alone, and the wide edits follow it through their left and right anchors.
const TFormFileRegistrar EditDItemFile("Form_EditDItem.dfm", R"(object EditDItemRevisionDialog: TEditDItemRevisionDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Design Item Revision Properties'
  ClientHeight = 280
  ClientWidth = 342
  Color = 16316664
  Constraints.MaxHeight = 314
  Constraints.MinHeight = 314
  Constraints.MinWidth = 350
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object GroupBox_DItemAtttributes: TXPGroupBox
    Left = 8
    Top = 8
    Width = 326
    Height = 100
    Anchors = [akLeft, akTop, akRight]
    Caption = 'Design Item Attributes'
    TabOrder = 0
    object Label_DItemID: TXPLabel
      Left = 12
      Top = 24
      Caption = 'Design Item ID'
    end
    object Edit_DItemID: TXPEdit
      Left = 110
      Top = 20
      Width = 204
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      ReadOnly = True
      TabStop = False
      TabOrder = 0
    end
    object Label_PriceProduction: TXPLabel
      Left = 12
      Top = 56
      Caption = 'Target Price'
    end
    object Edit_PriceProduction: TXPEdit
      Left = 110
      Top = 52
      Width = 110
      Height = 21
      TabOrder = 1
    end
    object Combo_Currency: TXPImageComboBox
      Left = 228
      Top = 52
      Width = 86
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      Sorted = True
      DropDownCount = 20
      Options = [icbDrawImageInEditor, icbDrawImageFirst]
      TabOrder = 2
    end
  end
  object GroupBox_RevisionAttributes: TXPGroupBox
    Left = 8
    Top = 116
    Width = 326
    Height = 120
    Anchors = [akLeft, akTop, akRight]
    Caption = 'Revision Attributes'
    TabOrder = 1
    object Label_FullRevisionID: TXPLabel
      Left = 12
      Top = 24
      Caption = 'Full Revision ID'
    end
    object Edit_FullRevisionID: TXPEdit
      Left = 110
      Top = 20
      Width = 204
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      ReadOnly = True
      TabStop = False
      TabOrder = 0
    end
    object Label_Comment: TXPLabel
      Left = 12
      Top = 56
      Caption = 'Comment'
    end
    object Edit_Comment: TXPEdit
      Left = 110
      Top = 52
      Width = 204
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 1
    end
    object Label_Description: TXPLabel
      Left = 12
      Top = 88
      Caption = 'Description'
    end
    object Edit_Description: TXPEdit
      Left = 110
      Top = 84
      Width = 204
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      TabOrder = 2
    end
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 240
    Width = 342
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 2
    object Button_OK: TXPBitBtn
      Left = 175
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Caption = '&OK'
      Default = True
      TabOrder = 0
      OnClick = Button_OKClick
    end
    object Button_Cancel: TXPBitBtn
      Left = 256
      Top = 8
      Width = 75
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

// Editable exactly when it takes part in the tab order.
void SetEditable(TXPEdit* Edit, bool Editable) {
    if (!Edit) return;
    Edit->SetReadOnly(!Editable);
    Edit->SetTabStop(Editable);
}

}  // namespace

TEditDItemRevisionDialog::TEditDItemRevisionDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    // Must match the OnClick entry of Button_OK in the form text, including the capitals.
    PublishMethod("Button_OKClick", TNotifyEvent([this](TObject*) { OkClick(); }));
}

void TEditDItemRevisionDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Edit_DItemID = Find<TXPEdit>("Edit_DItemID");
    Edit_PriceProduction = Find<TXPEdit>("Edit_PriceProduction");
    Combo_Currency = Find<TXPImageComboBox>("Combo_Currency");
    Edit_FullRevisionID = Find<TXPEdit>("Edit_FullRevisionID");
    Edit_Comment = Find<TXPEdit>("Edit_Comment");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    Button_OK = Find<TXPBitBtn>("Button_OK");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
    // The currencies have to be in the list before LoadFromRecords selects one of them.
    FillCurrencyCombo(Combo_Currency);
}

void TEditDItemRevisionDialog::LoadFromRecords(IULB_DItem* DItem, IULB_DItemRevision* Revision) {
    SetEditText(Edit_DItemID, records::Text(DItem, &IULB_DItem::GetDItemId));
    double price = 0;
    // A price that cannot be read is shown as 0, as is the price of a missing item.
    if (DItem && FAILED(DItem->GetEstimatedPrice_Production(&price))) price = 0;
    SetEditText(Edit_PriceProduction, FloatToStr(price));
    SelectCurrency(Combo_Currency, records::Text(DItem, &IULB_DItem::GetCurrencyCode));
    SetEditText(Edit_FullRevisionID, records::Text(Revision, &IULB_DItemRevision::GetFullItemId));
    SetEditText(Edit_Comment, records::Text(Revision, &IULB_DItemRevision::GetComment));
    SetEditText(Edit_Description, records::Text(Revision, &IULB_DItemRevision::GetDescription));
}

// Editing the revision opens price, comment and description; editing the item opens the price
// alone. With another command all three are read-only, and ExecuteDItemRevisionDialog discards the
// outcome even on OK.
void TEditDItemRevisionDialog::SetMode(uint8_t CommandId) {
    SetEditable(Edit_Comment, CommandId == cmdEditDItemRevision);
    SetEditable(Edit_Description, CommandId == cmdEditDItemRevision);
    SetEditable(Edit_PriceProduction, CommandId == cmdEditDItem || CommandId == cmdEditDItemRevision);
}

bool TEditDItemRevisionDialog::ValidateInput() {
    double price = 0;
    // The parsed number is not kept; the check is about whether the text is a price at all, and
    // ExecuteDItemRevisionDialog parses it again. Checks stop at the first failure, so the user
    // sees one message at a time.
    if (!ParseTargetPrice(EditText(Edit_PriceProduction), price)) {
        ShowInformationMessage(InvalidTargetPriceText);
        return false;
    }
    // A comment of nothing but blanks is refused, because it would be trimmed to an empty one. The
    // description may be empty.
    if (Trim(EditText(Edit_Comment)).empty()) {
        ShowInformationMessage("Please enter a comment.");
        return false;
    }
    return true;
}

void TEditDItemRevisionDialog::OkClick() {
    // Button_OK has no modal result of its own in the form text, so a failed check keeps the
    // dialog open, while Cancel closes it without validation.
    if (ValidateInput()) SetModalResult(mrOk);
}

// Both pointers are input and output. On Cancel, or for a command that does not edit, they stay as
// they were; after a confirmed edit each holds a changed copy, or null if that record did not
// change.
bool ExecuteDItemRevisionDialog(ComPtr<IULB_DItem>& DItem, ComPtr<IULB_DItemRevision>& Revision, uint8_t CommandId) {
    if (!DItem || !Revision) return false;
    auto* dialog = Create<TEditDItemRevisionDialog>(nullptr);
    bool confirmed = false;
    // Declared outside the try block because they are needed after the dialog and its controls
    // have been freed.
    std::string price, currency, comment, description;
    try {
        dialog->LoadFromRecords(DItem.Get(), Revision.Get());
        dialog->SetMode(CommandId);
        confirmed = dialog->ShowModal() == mrOk;
        price = EditText(dialog->Edit_PriceProduction);
        currency = dialog->Combo_Currency ? dialog->Combo_Currency->GetText() : std::string();
        comment = Trim(EditText(dialog->Edit_Comment));
        description = Trim(EditText(dialog->Edit_Description));
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    if (!confirmed || (CommandId != cmdEditDItem && CommandId != cmdEditDItemRevision)) return false;

    // The clones take the edits, and the caller's pointers are replaced at the very end, so an
    // exception on the way leaves them as they were. A clone that could not be made is skipped and
    // comes out as null.
    ComPtr<IULB_DItem> item = records::CloneRecord(DItem.Get());
    ComPtr<IULB_DItemRevision> revision = records::CloneRecord(Revision.Get());
    if (item) {
        double value = 0;
        // If the text does not parse, the clone keeps the price it was copied with. A setter that
        // reports failure raises an exception through OleCheck.
        if (ParseTargetPrice(price, value)) OleCheck(item->SetEstimatedPrice_Production(value));
        records::SetText(item.Get(), &IULB_DItem::SetCurrencyCode, currency);
        // The prices are compared as numbers read back from both records, not as text: with 12.5
        // stored, an entry that parses to 12.5 is no change however it was typed. Starting from 0
        // gives a defined value if a read fails.
        double before = 0, after = 0;
        DItem->GetEstimatedPrice_Production(&before);
        item->GetEstimatedPrice_Production(&after);
        const bool changed = before != after || records::Text(DItem.Get(), &IULB_DItem::GetCurrencyCode) != currency;
        if (!changed) item = nullptr;
    }
    if (revision) {
        records::SetText(revision.Get(), &IULB_DItemRevision::SetComment, comment);
        records::SetText(revision.Get(), &IULB_DItemRevision::SetDescription, description);
        // The entered texts were trimmed, so blanks around a stored text are enough to make the
        // revision count as changed.
        const bool changed = records::Text(Revision.Get(), &IULB_DItemRevision::GetComment) != comment ||
                             records::Text(Revision.Get(), &IULB_DItemRevision::GetDescription) != description;
        if (!changed) revision = nullptr;
    }
    DItem = item;
    Revision = revision;
    // True as soon as one record changed, so the caller has to test each pointer before using it:
    // after a price edit alone, DItem holds the copy and Revision is null. OK without a change
    // gives false with both pointers null, unlike Cancel, which leaves them set.
    return DItem || Revision;
}

}  // namespace velmora
