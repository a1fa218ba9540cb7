/*
 * Lets the user edit a location's name and description in a modal dialog. The layout is form text
 * registered at start-up; once the base class has finished construction, the dialog looks up its
 * controls by name, and two mirrored methods copy the texts from the record to the edits and back.
 * ExecuteLocationDialog passes both methods to RunRecordDialog, so the dialog class itself neither
 * decides which record it edits nor sends a request.
 */
#include "src/panel/inventory/Form_EditLocation.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/RecordDialogs.h"

namespace velmora {

const TClassInfo TEditLocationDialog::Class =
    ClassInfoOf<TEditLocationDialog>("TEditLocationDialog", &TServerDialog::Class);

namespace {

// Object names here must match the strings given to Find in AfterConstruction, and Button_OKClick
// must match the name published in the constructor. Cancel carries its own ModalResult and needs
// no handler; OK has none and relies on the published one.
const TFormFileRegistrar EditLocationFile("Form_EditLocation.dfm", R"(object EditLocationDialog: TEditLocationDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Location Properties'
  ClientHeight = 151
  ClientWidth = 362
  Color = 16316664
  Constraints.MinHeight = 185
  Constraints.MinWidth = 370
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_LocationAttributes: TXPSmoothLabel
    Left = 12
    Top = 10
    Caption = 'Location Attributes'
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
    Left = 81
    Top = 44
    Width = 269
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
    Left = 81
    Top = 74
    Width = 269
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 1
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 111
    Width = 362
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 2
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

TEditLocationDialog::TEditLocationDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    // Published in the constructor so that the name exists before the form text's OnClick refers
    // to it. Without this handler the OK button would not end the dialog, as its form entry sets
    // no ModalResult.
    PublishMethod("Button_OKClick", TNotifyEvent([this](TObject*) { SetModalResult(mrOk); }));
}

void TEditLocationDialog::AfterConstruction() {
    // The base call comes first because the lookups below need the controls created from the form
    // text; until then the four pointers are null.
    TServerDialog::AfterConstruction();
    Edit_Name = Find<TXPEdit>("Edit_Name");
    Edit_Description = Find<TXPEdit>("Edit_Description");
    Button_OK = Find<TXPBitBtn>("Button_OK");
    Button_Cancel = Find<TXPBitBtn>("Button_Cancel");
}

void TEditLocationDialog::LoadFromLocation(IULB_Location* Location) {
    Edit_Name->SetText(records::Text(Location, &IULB_Location::GetLocationName));
    Edit_Description->SetText(records::Text(Location, &IULB_Location::GetDescription));
}

void TEditLocationDialog::SaveToLocation(IULB_Location* Location) {
    // Both fields are written on each save, changed or not, and the texts go in exactly as typed,
    // without trimming.
    records::SetText(Location, &IULB_Location::SetLocationName, Edit_Name->GetText());
    records::SetText(Location, &IULB_Location::SetDescription, Edit_Description->GetText());
}

bool ExecuteLocationDialog(ComPtr<IULB_Location>& Location) {
    // Location is taken by reference because OK may put a different record into it. Callers must
    // go on with this pointer, not with a raw one they took before the call.
    return RunRecordDialog<TEditLocationDialog>(Location, &TEditLocationDialog::LoadFromLocation,
                                                &TEditLocationDialog::SaveToLocation);
}

}  // namespace velmora
