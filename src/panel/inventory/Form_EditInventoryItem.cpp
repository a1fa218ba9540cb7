/*
 * Edits one inventory item record in a modal dialog whose layout is kept as form text in the code.
 * ExecuteInventoryItemDialog gives RunRecordDialog a loading step and SaveToItem; between them the
 * values live in the controls, except the revision, whose GUID is kept in FRevisionGUID while its
 * edit only shows the full ID. The controls are bound in AfterConstruction, which must have run
 * before a record is loaded. OK closes the dialog only once ValidateInput agrees. The expected
 * arrival is UTC in the record and local time in the pickers.
 */
#include "src/panel/inventory/Form_EditInventoryItem.h"

#include "platform/vcl/DateTimePicker.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/RecordDialogs.h"

namespace velmora {

using records::GUIDOf;

// The class name given here is the one the form text below opens with, so the two have to be
// changed together.
const TClassInfo TEditInventoryItemDialog::Class =
    ClassInfoOf<TEditInventoryItemDialog>("TEditInventoryItemDialog", &TServerDialog::Class);

namespace {

// Object names here are looked up in AfterConstruction, and the OnClick, OnChange and
// OnButtonClick names are published in the constructor, so a rename must be made in both places.
// Button_Cancel has a ModalResult and needs no handler; Button_OK has none, which leaves closing
// to its click handler. The location list is Sorted, so its entries do not keep the order in which
// they are added.
const TFormFileRegistrar EditInventoryItemFile("Form_EditInventoryItem.dfm", R"(object EditInventoryItemDialog: TEditInventoryItemDialog
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Inventory Item Properties'
  ClientHeight = 246
  ClientWidth = 362
  Color = 16316664
  Constraints.MinHeight = 280
  Constraints.MinWidth = 370
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  object Label_InventoryItemAttributes: TXPSmoothLabel
    Left = 12
    Top = 10
    Caption = 'Inventory Item Attributes'
    Font.Charset = DEFAULT_CHARSET
    Font.Color = clWindowText
    Font.Height = -13
    Font.Name = 'Tahoma'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Label_DItemRevision: TXPLabel
    Left = 12
    Top = 47
    Caption = 'Design Item Revision'
  end
  object Edit_DItemRevision: TXPButtonEdit
    Left = 130
    Top = 44
    Width = 220
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    ReadOnly = True
    TabOrder = 0
    OnButtonClick = Edit_DItemRevisionButtonClick
  end
  object Label_Note: TXPLabel
    Left = 12
    Top = 77
    Caption = 'Note'
  end
  object Edit_Note: TXPEdit
    Left = 130
    Top = 74
    Width = 220
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 1
  end
  object Label_LocationNext: TXPLabel
    Left = 12
    Top = 107
    Caption = 'Location Next'
  end
  object Combo_Location_Next: TXPComboBox
    Left = 130
    Top = 104
    Width = 220
    Height = 21
    Anchors = [akLeft, akTop, akRight]
    Style = csDropDownList
    Sorted = True
    TabOrder = 2
    OnChange = Combo_Location_NextChange
  end
  object Label_ExpectedAtNext: TXPLabel
    Left = 12
    Top = 137
    Caption = 'Expected At Next'
  end
  object Edit_ExpectedAtNextDate: TDateTimePicker
    Left = 130
    Top = 134
    Width = 90
    Height = 21
    Kind = dtkDate
    Format = 'yyyy-MM-dd'
    TabOrder = 3
  end
  object Edit_ExpectedAtNextTime: TDateTimePicker
    Left = 226
    Top = 134
    Width = 70
    Height = 21
    Kind = dtkTime
    Format = 'HH:mm'
    ShowUpDown = True
    TabOrder = 4
  end
  object Label_Quantity: TXPLabel
    Left = 12
    Top = 167
    Caption = 'Quantity'
  end
  object Edit_Quantity: TXPSpinEdit
    Left = 130
    Top = 164
    Width = 100
    Height = 21
    MaxValue = 999999999
    MinValue = 0
    TabOrder = 5
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 206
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

// Gives an empty text both for an empty GUID and for a revision that cannot be found, so the edit
// is simply blank in either case.
std::string FullItemIdOf(const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) return {};
    ComPtr<IULB_DItemRevision> revision;
    LifeCycleManagerInstance()->GetDItemRevision(WideString(RevisionGUID), revision);
    return revision ? records::Text(revision.Get(), &IULB_DItemRevision::GetFullItemId) : std::string();
}

}  // namespace

TEditInventoryItemDialog::TEditInventoryItemDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    // The modal result is set only after the check passes; until then the dialog stays open with
    // what was entered.
    PublishMethod("Button_OKClick", TNotifyEvent([this](TObject*) {
                      if (ValidateInput()) SetModalResult(mrOk);
                  }));
    PublishMethod("Combo_Location_NextChange", TNotifyEvent([this](TObject*) { LocationNextChanged(); }));
    PublishMethod("Edit_DItemRevisionButtonClick", TNotifyEvent([this](TObject*) { ChooseRevisionClick(); }));
}

TEditInventoryItemDialog::~TEditInventoryItemDialog() {
    // The combo pointer is null until AfterConstruction has bound it, so a dialog destroyed
    // earlier skips this. The entries were added with GUIDs through AddGuidItem, and
    // ClearGuidCombo is the matching way to remove them.
    if (Combo_Location_Next) ClearGuidCombo(Combo_Location_Next);
}

void TEditInventoryItemDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    using panel::NeedComponent;
    const TComponent& root = *this;
    // Each string must equal an object name in the form text, and the type must fit the class
    // given there.
    Edit_DItemRevision = NeedComponent<TXPButtonEdit>(root, "Edit_DItemRevision");
    Edit_Note = NeedComponent<TXPEdit>(root, "Edit_Note");
    Combo_Location_Next = NeedComponent<TXPComboBox>(root, "Combo_Location_Next");
    Edit_ExpectedAtNextDate = NeedComponent<TDateTimePicker>(root, "Edit_ExpectedAtNextDate");
    Edit_ExpectedAtNextTime = NeedComponent<TDateTimePicker>(root, "Edit_ExpectedAtNextTime");
    Edit_Quantity = NeedComponent<TXPSpinEdit>(root, "Edit_Quantity");
    Button_OK = NeedComponent<TXPBitBtn>(root, "Button_OK");
    Button_Cancel = NeedComponent<TXPBitBtn>(root, "Button_Cancel");
}

// Fills the list of locations first, since the record's next location can be selected only once
// its entry exists.
void TEditInventoryItemDialog::LoadFromItem(IULB_InventoryItem* Item) {
    ClearGuidCombo(Combo_Location_Next);
    // The blank entry stands for "no next location". It lets the user take a chosen location back,
    // and its empty text is what LocationNextChanged tests.
    AddGuidItem(Combo_Location_Next, "", "");
    ::TPortalList locations;
    {
        // The index is held only while the locations are collected. The loop below works from the
        // list alone.
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        GetLocations(index.get(), &locations);
    }
    for (const ComPtr<IULB_Location>& location : records::ItemsOf<IULB_Location>(locations))
        AddGuidItem(Combo_Location_Next, records::Text(location.Get(), &IULB_Location::GetLocationName), GUIDOf(location.Get()));
    FRevisionGUID = records::Text(Item, &IULB_InventoryItem::GetDItemRevisionGUID);
    ShowRevision();
    Edit_Note->SetText(records::Text(Item, &IULB_InventoryItem::GetNote));
    const std::string next = records::Text(Item, &IULB_InventoryItem::GetLocationGUID_Next);
    // A next location that is not in the list leaves nothing selected, so no other location is
    // shown in its place. An empty one selects the blank entry.
    if (!next.empty() && !SelectGuid(Combo_Location_Next, next)) Combo_Location_Next->SetItemIndex(-1);
    if (next.empty()) SelectGuid(Combo_Location_Next, "");
    TPortalDateTime expected = 0;
    int32_t quantity = 0;
    Item->GetExpectedAtNext(&expected);
    Item->GetQuantity(&quantity);
    // An expected time of zero or below counts as not set, and the pickers then start at the
    // present moment. The variable starts at 0, so a getter that writes nothing ends up here too.
    const TDateTime local = int64_t(expected) > 0 ? UTCToLocalTime(expected) : Now();
    // Both pickers get the full date and time, though each shows one half. SaveToItem joins the
    // halves again.
    Edit_ExpectedAtNextDate->SetDateTime(local);
    Edit_ExpectedAtNextTime->SetDateTime(local);
    Edit_Quantity->SetValue(quantity);
    // Called directly so that the pickers match the loaded location whether or not the selection
    // above raised a change event.
    LocationNextChanged();
}

void TEditInventoryItemDialog::ShowRevision() { Edit_DItemRevision->SetText(FullItemIdOf(FRevisionGUID)); }

std::string TEditInventoryItemDialog::SelectedLocationGUID() {
    // Stays empty if no GUID is handed back, which SaveToItem stores as no next location.
    std::string guid;
    GetSelectedGuid(Combo_Location_Next, guid);
    return guid;
}

void TEditInventoryItemDialog::LocationNextChanged() {
    // Decided by the text shown: the blank entry and a combo with nothing selected both disable
    // the pickers.
    const bool enabled = !Combo_Location_Next->GetText().empty();
    Edit_ExpectedAtNextDate->SetEnabled(enabled);
    Edit_ExpectedAtNextTime->SetEnabled(enabled);
}

void TEditInventoryItemDialog::ChooseRevisionClick() {
    // Without a chooser the button does nothing.
    if (!ChooseRevision) return;
    std::string chosen;
    // The chooser starts from the full ID on display. If it is cancelled or returns no GUID, the
    // present revision is kept.
    if (!ChooseRevision(WorkspaceGUID, Edit_DItemRevision->GetText(), chosen) || chosen.empty()) return;
    // Set before ShowRevision, which reads this field to find the ID to display.
    FRevisionGUID = chosen;
    ShowRevision();
}

bool TEditInventoryItemDialog::ValidateInput() {
    // Tests the kept GUID, not the text of the edit. The quantity needs no check here, as
    // SaveToItem takes it within its bounds.
    if (!FRevisionGUID.empty()) return true;
    ShowInformationMessage(NoRevisionMessage);
    return false;
}

void TEditInventoryItemDialog::SaveToItem(IULB_InventoryItem* Item) {
    // A date or time typed and not yet taken counts.
    Edit_ExpectedAtNextDate->TakeText();
    Edit_ExpectedAtNextTime->TakeText();
    records::SetText(Item, &IULB_InventoryItem::SetDItemRevisionGUID, FRevisionGUID);
    records::SetText(Item, &IULB_InventoryItem::SetNote, Edit_Note->GetText());
    // With the blank entry chosen this writes an empty GUID and so removes a next location the
    // record had.
    records::SetText(Item, &IULB_InventoryItem::SetLocationGUID_Next, SelectedLocationGUID());
    // A TDateTime counts days, with the time of day as the fraction, so the two halves can be
    // added: day 45000 and 0.75 for 18:00 give 45000.75. The sum is local time and is turned into
    // UTC only afterwards, because the shift can move it to another day.
    Item->SetExpectedAtNext(LocalTimeToUTC(Edit_ExpectedAtNextDate->Date() + Edit_ExpectedAtNextTime->Time()));
    // Enter takes OK with the focus still in the edit, before its entry is brought into bounds.
    Item->SetQuantity(Edit_Quantity->BoundedValue());
}

bool ExecuteInventoryItemDialog(ComPtr<IULB_InventoryItem>& Item, const std::string& WorkspaceGUID,
                                const TRevisionChooser& Chooser) {
    return RunRecordDialog<TEditInventoryItemDialog>(
        Item,
        [&](TEditInventoryItemDialog* Dialog, IULB_InventoryItem* Record) {
            // These two are not needed for loading; the click on the revision button reads them
            // later, so they must be set before the dialog is shown.
            Dialog->WorkspaceGUID = WorkspaceGUID;
            Dialog->ChooseRevision = Chooser;
            Dialog->LoadFromItem(Record);
        },
        &TEditInventoryItemDialog::SaveToItem);
}

}  // namespace velmora
