/*
 * Edits the expiry, live flag and price breaks of a quote in a modal dialog. ExecuteQuoteDialog
 * gives RunRecordDialog one callback that loads the record into the controls and one that saves it
 * back. In between, the text in the grid is the working copy, and the quote and its item list are
 * left alone. ReadPriceBreaks turns that text into values; ValidateInput uses it to decide whether
 * OK may close the dialog, and SaveToQuote uses it again to build new quote items. The controls
 * must be bound by AfterConstruction before loading or saving.
 */
#include "src/panel/sourcing/Form_EditQuote.h"

#include "platform/vcl/DateTimePicker.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPPanels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Rt_PanelUtils.h"
#include "src/panel/RecordDialogs.h"

namespace velmora {

using records::GUIDOf;

const TClassInfo TEditQuoteDialog::Class = ClassInfoOf<TEditQuoteDialog>("TEditQuoteDialog", &TServerDialog::Class);

namespace {

// Button_OK has no ModalResult, unlike Button_Cancel, so closing with OK is left to its click
// handler. The spin columns limit the quantity to 1 to 99999999 and the lead time to 0 to
// 99999999. Event and component names must match the strings used in the constructor and in
// AfterConstruction.
const TFormFileRegistrar EditQuoteFile("Form_EditQuote.dfm", R"(object EditQuoteDialog: TEditQuoteDialog
  Left = 0
  Top = 0
  ActiveControl = Button_Cancel
  BorderStyle = bsSizeable
  Caption = 'Quote Properties'
  ClientHeight = 311
  ClientWidth = 362
  Color = 16316664
  Constraints.MinHeight = 345
  Constraints.MinWidth = 370
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  Position = poScreenCenter
  OnShow = FormShow
  object MainPanel: TXPExtPanel
    Left = 0
    Top = 0
    Width = 362
    Height = 271
    Align = alClient
    Color = 16316664
    Kind = epkSimple
    TabOrder = 0
    OnResize = MainPanelResize
    object Label_QuoteAttributes: TXPSmoothLabel
      Left = 12
      Top = 10
      Caption = 'Quote Attributes'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -13
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object Label_ExpiryDate: TXPLabel
      Left = 12
      Top = 45
      Caption = 'Expiry Date'
    end
    object Edit_ExpiryDate: TDateTimePicker
      Left = 80
      Top = 42
      Width = 90
      Height = 21
      Kind = dtkDate
      Format = 'yyyy-MM-dd'
      TabOrder = 0
    end
    object Edit_ExpiryTime: TDateTimePicker
      Left = 176
      Top = 42
      Width = 70
      Height = 21
      Kind = dtkTime
      Format = 'HH:mm'
      ShowUpDown = True
      TabOrder = 1
    end
    object CheckBox_Live: TXPCheckBox
      Left = 262
      Top = 44
      Width = 80
      Caption = 'Live'
      TabOrder = 2
    end
    object GroupBox_PriceBreaks: TXPGroupBox
      Left = 12
      Top = 74
      Width = 338
      Height = 190
      Anchors = [akLeft, akTop, akRight, akBottom]
      Caption = 'Price Breaks'
      TabOrder = 3
      object Grid_PriceBreaks: TdxTreeList
        Left = 10
        Top = 20
        Width = 318
        Height = 131
        Anchors = [akLeft, akTop, akRight, akBottom]
        Options = [aoColumnSizing, aoEditing, aoImmediateEditor, aoTabThrough, aoAutoWidth, aoAutoSort]
        ShowGrid = True
        ShowRoot = False
        ShowLines = False
        TabOrder = 0
        object PricingColumn_MinimumQuantity: TdxTreeListSpinColumn
          Caption = 'Minimum Quantity'
          Width = 90
          Alignment = taRightJustify
          MinValue = 1
          MaxValue = 99999999
        end
        object PricingColumn_LeadTime: TdxTreeListSpinColumn
          Caption = 'Lead Time'
          Width = 70
          Alignment = taRightJustify
          MinValue = 0
          MaxValue = 99999999
        end
        object PricingColumn_Price: TdxTreeListColumn
          Caption = 'Price'
          Width = 80
          Alignment = taRightJustify
          Sorted = csDown
        end
        object PricingColumn_Currency: TdxTreeListImageColumn
          Caption = 'Currency'
          Width = 70
          ShowDescription = True
        end
      end
      object Button_Add: TXPBitBtn
        Left = 10
        Top = 157
        Width = 152
        Height = 23
        Caption = 'Add'
        TabOrder = 1
        OnClick = Button_AddClick
      end
      object Button_Delete: TXPBitBtn
        Left = 175
        Top = 157
        Width = 152
        Height = 23
        Caption = 'Delete'
        TabOrder = 2
        OnClick = Button_DeleteClick
      end
    end
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 271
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

// Goes through the column's own index, so callers need no fixed column numbers.
std::string Cell(TdxTreeListNode* Row, TdxTreeListColumn* Column) { return Row->Strings(Column->Index()); }

}  // namespace

TEditQuoteDialog::TEditQuoteDialog(TComponent* AOwner) : TServerDialog(AOwner) {
    PublishMethod("FormShow", TNotifyEvent([this](TObject*) { PlaceButtons(); }));
    PublishMethod("MainPanelResize", TNotifyEvent([this](TObject*) { PlaceButtons(); }));
    PublishMethod("Button_AddClick", TNotifyEvent([this](TObject*) { AddPriceBreak(); }));
    PublishMethod("Button_DeleteClick", TNotifyEvent([this](TObject*) { DeleteFocusedPriceBreak(); }));
    // When validation fails no modal result is set, so the dialog stays open with the user's
    // input.
    PublishMethod("Button_OKClick", TNotifyEvent([this](TObject*) {
                      if (ValidateInput()) SetModalResult(mrOk);
                  }));
}

// Binds the controls after the base call, fills the currency choices and places the buttons. The
// cast fits because the form text declares PricingColumn_Currency as a TdxTreeListImageColumn.
void TEditQuoteDialog::AfterConstruction() {
    TServerDialog::AfterConstruction();
    using panel::NeedColumn;
    using panel::NeedComponent;
    const TComponent& root = *this;
    MainPanel = NeedComponent<TXPExtPanel>(root, "MainPanel");
    Edit_ExpiryDate = NeedComponent<TDateTimePicker>(root, "Edit_ExpiryDate");
    Edit_ExpiryTime = NeedComponent<TDateTimePicker>(root, "Edit_ExpiryTime");
    CheckBox_Live = NeedComponent<TXPCheckBox>(root, "CheckBox_Live");
    Grid_PriceBreaks = NeedComponent<TdxTreeList>(root, "Grid_PriceBreaks");
    PricingColumn_MinimumQuantity = NeedColumn(root, Grid_PriceBreaks, "PricingColumn_MinimumQuantity");
    PricingColumn_LeadTime = NeedColumn(root, Grid_PriceBreaks, "PricingColumn_LeadTime");
    PricingColumn_Price = NeedColumn(root, Grid_PriceBreaks, "PricingColumn_Price");
    PricingColumn_Currency = NeedColumn(root, Grid_PriceBreaks, "PricingColumn_Currency");
    Button_Add = NeedComponent<TXPBitBtn>(root, "Button_Add");
    Button_Delete = NeedComponent<TXPBitBtn>(root, "Button_Delete");
    Button_OK = NeedComponent<TXPBitBtn>(root, "Button_OK");
    Button_Cancel = NeedComponent<TXPBitBtn>(root, "Button_Cancel");
    FillCurrencyColumn(dynamic_cast<TdxTreeListImageColumn*>(PricingColumn_Currency));
    PlaceButtons();
}

void TEditQuoteDialog::PlaceButtons() {
    // The resize and show events are published in the constructor, before these pointers are set,
    // so a call may come too early. AfterConstruction calls again once they are bound.
    if (!Grid_PriceBreaks || !Button_Add || !Button_Delete) return;
    sourcing::TButtonPlace add, del;
    // Computes both button positions from the grid's current bounds, so they follow it when the
    // dialog is resized. With the sizes in the form text the inputs are 10, 20, 318 and 131.
    sourcing::PlaceQuoteButtons(Grid_PriceBreaks->Left(), Grid_PriceBreaks->Top(), Grid_PriceBreaks->Width(),
                                Grid_PriceBreaks->Height(), add, del);
    Button_Add->SetBounds(add.Left, add.Top, add.Width, add.Height);
    Button_Delete->SetBounds(del.Left, del.Top, del.Width, del.Height);
}

// Copies the quote into the controls and replaces all grid rows. It keeps no reference to the
// items, only their text.
void TEditQuoteDialog::LoadFromQuote(IULB_Quote* Quote, const ::TPortalList& QuoteItems) {
    TPortalDateTime expiry = 0;
    TPortalBoolean live = 0;
    Quote->GetExpiryDate(&expiry);
    Quote->GetLive(&live);
    // The stored expiry is in UTC and is shown in local time. A quote with no expiry (0 or less)
    // starts at the current time, which is local already and needs no conversion.
    const TDateTime local = int64_t(expiry) > 0 ? UTCToLocalTime(expiry) : Now();
    // Both pickers get the full value; one shows the date and the other the time, and SaveToQuote
    // joins them again.
    Edit_ExpiryDate->SetDateTime(local);
    Edit_ExpiryTime->SetDateTime(local);
    CheckBox_Live->SetChecked(live != 0);
    Grid_PriceBreaks->BeginUpdate();
    Grid_PriceBreaks->Clear();
    for (const ComPtr<IULB_QuoteItem>& item : records::ItemsOf<IULB_QuoteItem>(QuoteItems)) {
        int32_t minimum = 0, lead = 0;
        double price = 0;
        item->GetMinimumQuantity(&minimum);
        item->GetLeadTime(&lead);
        item->GetPrice(&price);
        TdxTreeListNode* row = Grid_PriceBreaks->Add();
        row->SetStrings(PricingColumn_MinimumQuantity->Index(), std::to_string(minimum));
        row->SetStrings(PricingColumn_LeadTime->Index(), std::to_string(lead));
        // The cell holds text that ParsePriceBreak later reads back, so the format written here
        // and the one accepted there must agree.
        row->SetStrings(PricingColumn_Price->Index(), sourcing::StoredPriceText(price));
        row->SetStrings(PricingColumn_Currency->Index(), records::Text(item.Get(), &IULB_QuoteItem::GetCurrencyCode));
    }
    Grid_PriceBreaks->EndUpdate();
}

// Parses the rows in grid order and stops at the first bad one. BadRow counts from 1 and is 0 on
// success. If the third row is bad, i is 2, BadRow becomes 3 and Breaks holds the two rows before
// it. An empty grid succeeds with no breaks, which is why ValidateInput tests for that separately.
bool TEditQuoteDialog::ReadPriceBreaks(std::vector<sourcing::TPriceBreak>& Breaks, int& BadRow) {
    Breaks.clear();
    BadRow = 0;
    for (int i = 0; i < Grid_PriceBreaks->Count(); ++i) {
        TdxTreeListNode* row = Grid_PriceBreaks->Items(i);
        sourcing::TPriceBreak entry;
        // The cells are passed by position: quantity, lead time, price, currency. Changing this
        // order would put texts into the wrong fields.
        if (!sourcing::ParsePriceBreak({Cell(row, PricingColumn_MinimumQuantity), Cell(row, PricingColumn_LeadTime),
                                        Cell(row, PricingColumn_Price), Cell(row, PricingColumn_Currency)},
                                       entry)) {
            BadRow = i + 1;
            return false;
        }
        Breaks.push_back(entry);
    }
    return true;
}

// Decides whether OK may close the dialog, and tells the user what is wrong if not. The editor has
// to be posted first, or the checks would see the old cell text.
bool TEditQuoteDialog::ValidateInput() {
    // What is still in the editor counts.
    if (Grid_PriceBreaks->Editing()) Grid_PriceBreaks->PostEditor();
    if (Grid_PriceBreaks->Count() == 0) {
        ShowInformationMessage(sourcing::NoPriceBreaksMessage);
        return false;
    }
    // Only the success of the parse and the row number matter here; the values are dropped, and
    // SaveToQuote parses the grid again.
    std::vector<sourcing::TPriceBreak> breaks;
    int badRow = 0;
    if (!ReadPriceBreaks(breaks, badRow)) {
        ShowInformationMessage(sourcing::InvalidPriceBreakMessage(badRow));
        return false;
    }
    return true;
}

// Writes the controls back to the quote and rebuilds QuoteItems from the grid. Rows carry no item
// GUID, so saved breaks are new objects, not updates of those that were loaded.
void TEditQuoteDialog::SaveToQuote(IULB_Quote* Quote, ::TPortalList& QuoteItems) {
    // A date or time typed and not yet taken counts.
    Edit_ExpiryDate->TakeText();
    Edit_ExpiryTime->TakeText();
    // The sum is local time and is converted back to UTC, reversing the load. A TDateTime counts
    // days, so a time of 18:00 adds 0.75 to the date.
    Quote->SetExpiryDate(LocalTimeToUTC(Edit_ExpiryDate->Date() + Edit_ExpiryTime->Time()));
    Quote->SetLive(CheckBox_Live->Checked() ? 1 : 0);
    // Emptied before the rows are read, so the list ends up with just the breaks in the grid. If a
    // row cannot be parsed, it stays empty.
    QuoteItems.Clear();
    std::vector<sourcing::TPriceBreak> breaks;
    int badRow = 0;
    if (!ReadPriceBreaks(breaks, badRow)) return;
    const std::string quoteGUID = GUIDOf(Quote);
    for (const sourcing::TPriceBreak& entry : breaks) {
        ComPtr<IULB_QuoteItem> item;
        LifeCycleManagerInstance()->NewQuoteItem(item);
        if (!item) continue;
        // Ties the new item to its quote; the GUID is read once before the loop as it is the same
        // for each row.
        records::SetText(item.Get(), &IULB_QuoteItem::SetQuoteGUID, quoteGUID);
        item->SetMinimumQuantity(entry.MinimumQuantity);
        item->SetLeadTime(entry.LeadTime);
        item->SetPrice(entry.Price);
        records::SetText(item.Get(), &IULB_QuoteItem::SetCurrencyCode, entry.Currency);
        QuoteItems.AddItem(ComPtr<IULB_QuoteItem>(item).As<IPortalObject>().Get());
    }
}

// Adds a row with starting values and focuses it. Quantity 1 and lead time 0 are the lowest values
// their spin columns allow.
void TEditQuoteDialog::AddPriceBreak() {
    TdxTreeListNode* row = Grid_PriceBreaks->Add();
    row->SetStrings(PricingColumn_MinimumQuantity->Index(), "1");
    row->SetStrings(PricingColumn_LeadTime->Index(), "0");
    row->SetStrings(PricingColumn_Price->Index(), "0.00");
    row->SetStrings(PricingColumn_Currency->Index(), "USD");
    row->SetSelected(true);
    row->SetFocused(true);
    // The editor needs a window to appear in, so it is opened only if the grid has a handle and is
    // visible. Without one the row is still added and focused.
    if (Grid_PriceBreaks->HandleAllocated() && Grid_PriceBreaks->Visible()) {
        Grid_PriceBreaks->SetFocusedColumn(PricingColumn_MinimumQuantity->Index());
        Grid_PriceBreaks->ShowEditor();
    }
}

// Cancels an open editor before the row is freed, so that it is not left working on a deleted row.
// Its pending text is dropped, whereas ValidateInput keeps it. With no focused row nothing is
// deleted.
void TEditQuoteDialog::DeleteFocusedPriceBreak() {
    if (Grid_PriceBreaks->Editing()) Grid_PriceBreaks->CancelEditor();
    if (TdxTreeListNode* row = Grid_PriceBreaks->FocusedNode()) row->Free();
}

// QuoteItems is both input and output: the first callback reads it into the grid and the second
// replaces its contents. Both capture it by reference, so the caller's list is the one that
// changes.
bool ExecuteQuoteDialog(ComPtr<IULB_Quote>& Quote, ::TPortalList& QuoteItems) {
    return RunRecordDialog<TEditQuoteDialog>(
        Quote, [&](TEditQuoteDialog* Dialog, IULB_Quote* Record) { Dialog->LoadFromQuote(Record, QuoteItems); },
        [&](TEditQuoteDialog* Dialog, IULB_Quote* Record) { Dialog->SaveToQuote(Record, QuoteItems); });
}

}  // namespace velmora
