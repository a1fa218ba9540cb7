/*
 * Shows the pending repository updates in a tree grid, one parent row per kind of update with its
 * updates beneath, and executes the ticked ones. RunRepositoryUpdateDialog creates the form, fills
 * it through LoadUpdates, shows it modally and frees it. The grid's cells are the working state:
 * the enable, done, message and link texts are read back by the commands, the executing loop and
 * the drawing code. FExecuting guards that state, because messages are processed between updates
 * and clicks can arrive in the middle of a run. The form only borrows the library and the updates,
 * so both must outlive it.
 */
#include "src/import/Form_RepositoryUpdate.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Forms.h"
#include "platform/win/MessageQueue.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPPanels.h"
#include "src/import/Form_ViewReport.h"
#include "src/import/OldDesignLibrary.h"
#include "src/import/RepositoryUpdates.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora {

const TClassInfo TRepositoryUpdateForm::Class =
    ClassInfoOf<TRepositoryUpdateForm>("TRepositoryUpdateForm", &TServerDialog::Class);

namespace {

// The OnClick, OnPopup and similar values are names that the constructor publishes, and the object
// names are those AfterConstruction looks up. The grid's columns are addressed by index through
// the uc constants, so their order here must agree with those constants.
const TFormFileRegistrar RepositoryUpdateFile("Form_RepositoryUpdate.dfm", R"(object RepositoryUpdateForm: TRepositoryUpdateForm
  Left = 0
  Top = 0
  BorderIcons = []
  BorderStyle = bsSizeable
  Caption = 'Update Repository'
  ClientHeight = 480
  ClientWidth = 1085
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PopupMenu = MainMenu
  Position = poScreenCenter
  OnClose = FormClose
  OnShow = FormShow
  object MainGrid: TdxTreeList
    Left = 0
    Top = 0
    Width = 1085
    Height = 440
    Align = alClient
    Bands = <
      item
        Caption = 'Updates'
      end
      item
        Caption = 'Status'
      end>
    GridLineColor = clSilver
    Options = [aoColumnSizing, aoColumnMoving, aoMultiSelect, aoExtMultiSelect, aoAutoWidth, aoAutoSort]
    PopupMenu = MainMenu
    ScrollBars = ssVertical
    ShowBands = True
    ShowGrid = True
    ShowLines = False
    TabOrder = 0
    OnCustomDrawCell = MainGridCustomDrawCell
    OnEditing = MainGridEditing
    object EnableColumn: TdxTreeListCheckColumn
      Caption = 'Enable'
      Width = 70
      ReadOnly = True
      Sizing = False
      ValueChecked = 'True'
      ValueUnchecked = 'False'
    end
    object ActionColumn: TdxTreeListColumn
      Caption = 'Action'
      Width = 300
      ReadOnly = True
      Sorted = csUp
    end
    object DoneColumn: TdxTreeListImageColumn
      Caption = 'Done'
      Width = 35
      MinWidth = 16
      ReadOnly = True
      Sizing = False
      BandIndex = 1
    end
    object MessageColumn: TdxTreeListColumn
      Caption = 'Message'
      Width = 200
      BandIndex = 1
    end
    object HiddenImageIndexColumn: TdxTreeListColumn
      Caption = '-'
      Visible = False
    end
    object HiddenURLColumn: TdxTreeListColumn
      Caption = '-'
      Visible = False
    end
  end
  object BottomPanel: TXPExtPanel
    Left = 0
    Top = 440
    Width = 1085
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object DebugLabel: TLabel
      Left = 8
      Top = 13
      Width = 700
      Height = 13
      AutoSize = False
      Transparent = True
    end
    object UpdateRepositoryButton: TXPBitBtn
      Left = 880
      Top = 8
      Width = 115
      Height = 25
      Anchors = [akTop, akRight]
      Caption = 'Update Repository'
      TabOrder = 0
      OnClick = UpdateRepositoryButtonClick
    end
    object CloseButton: TXPBitBtn
      Left = 1002
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Cancel'
      ModalResult = mrCancel
      TabOrder = 1
    end
  end
  object MainMenu: TPopupMenu
    OnPopup = MainMenuPopup
    object MenuItem_ExecuteChanges: TMenuItem
      Caption = '&Execute Changes'
      OnClick = MenuItem_ExecuteChangesClick
    end
    object MenuItem_Separator1: TMenuItem
      Caption = '-'
    end
    object MenuItem_CopyShortcut: TMenuItem
      Caption = 'Copy Shortcut'
      OnClick = MenuItem_CopyShortcutClick
    end
    object MenuItem_Separator2: TMenuItem
      Caption = '-'
    end
    object MenuItem_ExpandAll: TMenuItem
      Caption = 'E&xpand All'
      OnClick = Button_ExpandAllClick
    end
    object MenuItem_ContractAll: TMenuItem
      Caption = '&Contract All'
      OnClick = Button_ContractAllClick
    end
    object MenuItem_Separator3: TMenuItem
      Caption = '-'
    end
    object MenuItem_EnableAll: TMenuItem
      Caption = 'Enab&le All'
      OnClick = MenuItem_EnableAllClick
    end
    object MenuItem_DisableAll: TMenuItem
      Caption = '&Disable All'
      OnClick = MenuItem_DisableAllClick
    end
    object MenuItem_Separator4: TMenuItem
      Caption = '-'
    end
    object MenuItem_EnableSelected: TMenuItem
      Caption = 'Enable &Selected'
      OnClick = MenuItem_EnableSelectedClick
    end
    object MenuItem_DisableSelected: TMenuItem
      Caption = 'D&isable Selected'
      OnClick = MenuItem_DisableSelectedClick
    end
    object MenuItem_Separator5: TMenuItem
      Caption = '-'
    end
    object MenuItem_EnableGroup: TMenuItem
      Caption = 'Enable all of same &Kind'
      OnClick = MenuItem_EnableGroupClick
    end
    object MenuItem_DisableGroup: TMenuItem
      Caption = 'Disable all of same Ki&nd'
      OnClick = MenuItem_DisableGroupClick
    end
    object MenuItem_Separator6: TMenuItem
      Caption = '-'
    end
    object MenuItem_InvertSelection: TMenuItem
      Caption = 'Invert Selecti&on'
      Enabled = False
    end
    object MenuItem_Separator7: TMenuItem
      Caption = '-'
    end
    object MenuItem_ViewReport: TMenuItem
      Caption = 'View Report...'
      OnClick = MenuItem_ViewReportClick
    end
  end
end
)");

// These are positions in the list from GetMainImageList. The done images serve both the column's
// value map and the custom drawing.
constexpr int KindRowImage = 9;
constexpr int DoneTrueImage = 3;
constexpr int DoneFalseImage = 4;
const TColor KindRowColor = TColor(RGB(128, 128, 128));

// An empty cell is not true, so an update that has not run yet counts as not done.
bool IsTrue(const std::string& Text) { return SameText(Text, "True"); }

// A kind row carries no update and therefore gives false.
bool IsRemovalRow(TdxTreeListNode* Row) {
    TRepositoryUpdate* update = TRepositoryUpdateForm::UpdateOf(Row);
    return update && update->DeletesRecords();
}

// The update rows under a kind row.
std::vector<TdxTreeListNode*> UpdateRows(TdxTreeListNode* KindRow) {
    // The result is a separate list of row pointers, so a caller can walk it while the grid's
    // focus, expansion or cell texts change.
    std::vector<TdxTreeListNode*> rows;
    for (int i = 0; i < KindRow->Count(); ++i)
        if (TRepositoryUpdateForm::UpdateOf(KindRow->Items(i))) rows.push_back(KindRow->Items(i));
    return rows;
}

// Waiting messages run, so the grid repaints while updates run.
void LetMessagesRun() { Application()->ProcessMessages(); }

}  // namespace

TRepositoryUpdateForm::TRepositoryUpdateForm(TComponent* AOwner) : TServerDialog(AOwner) {
    // The button and the menu item share this handler. ExecuteEnabledUpdates leaves the button
    // disabled after a run, so UpdateButtons must follow to enable it again if enabled rows are
    // still not done.
    auto execute = TNotifyEvent([this](TObject*) {
        ExecuteEnabledUpdates();
        UpdateButtons();
    });
    PublishMethod("UpdateRepositoryButtonClick", execute);
    PublishMethod("MenuItem_ExecuteChangesClick", execute);
    PublishMethod("MenuItem_CopyShortcutClick", TNotifyEvent([this](TObject*) { CopyShortcut(); }));
    PublishMethod("Button_ExpandAllClick", TNotifyEvent([this](TObject*) {
                      if (MainGrid) MainGrid->FullExpand();
                  }));
    PublishMethod("Button_ContractAllClick", TNotifyEvent([this](TObject*) {
                      if (MainGrid) MainGrid->FullCollapse();
                  }));
    // The six enable commands go through RunEnableCommand, which refuses them during a run,
    // batches the repainting and refreshes the button afterwards.
    PublishMethod("MenuItem_EnableAllClick", TNotifyEvent([this](TObject*) { RunEnableCommand([this] { EnableAll(true); }); }));
    PublishMethod("MenuItem_DisableAllClick",
                  TNotifyEvent([this](TObject*) { RunEnableCommand([this] { EnableAll(false); }); }));
    PublishMethod("MenuItem_EnableSelectedClick",
                  TNotifyEvent([this](TObject*) { RunEnableCommand([this] { EnableSelected(true); }); }));
    PublishMethod("MenuItem_DisableSelectedClick",
                  TNotifyEvent([this](TObject*) { RunEnableCommand([this] { EnableSelected(false); }); }));
    PublishMethod("MenuItem_EnableGroupClick",
                  TNotifyEvent([this](TObject*) { RunEnableCommand([this] { EnableKind(true); }); }));
    PublishMethod("MenuItem_DisableGroupClick",
                  TNotifyEvent([this](TObject*) { RunEnableCommand([this] { EnableKind(false); }); }));
    PublishMethod("MenuItem_ViewReportClick", TNotifyEvent([this](TObject*) { ViewReport(); }));
    PublishMethod("MainMenuPopup", TNotifyEvent([this](TObject*) { MainMenuPopup(); }));
    PublishMethod("MainGridCustomDrawCell",
                  TdxTreeListDrawCellEvent([this](TObject*, TdxTreeListDrawCellInfo& info) { MainGridCustomDrawCell(info); }));
    // No cell opens an editor, not even in the message column, which is not marked read-only. The
    // check boxes are toggled by MainGridMouseDown instead.
    PublishMethod("MainGridEditing", TdxTreeListCanNodeEvent([](TObject*, TdxTreeListNode*, bool& allow) { allow = false; }));
    // Nothing to do on showing, but the form text names this handler.
    PublishMethod("FormShow", TNotifyEvent([](TObject*) {}));
    // Closing only hides the form; RunRepositoryUpdateDialog still holds the pointer and frees it.
    PublishMethod("FormClose", TCloseEvent([](TObject*, TCloseAction& action) { action = caHide; }));
}

void TRepositoryUpdateForm::AfterConstruction() {
    TServerDialog::AfterConstruction();
    MainGrid = Find<TdxTreeList>("MainGrid");
    UpdateRepositoryButton = Find<TXPBitBtn>("UpdateRepositoryButton");
    CloseButton = Find<TXPBitBtn>("CloseButton");
    DebugLabel = Find<TLabel>("DebugLabel");
    MainMenu = Find<TPopupMenu>("MainMenu");
    MenuItem_ExecuteChanges = Find<TMenuItem>("MenuItem_ExecuteChanges");
    MenuItem_CopyShortcut = Find<TMenuItem>("MenuItem_CopyShortcut");
    MenuItem_EnableAll = Find<TMenuItem>("MenuItem_EnableAll");
    MenuItem_DisableAll = Find<TMenuItem>("MenuItem_DisableAll");
    MenuItem_EnableSelected = Find<TMenuItem>("MenuItem_EnableSelected");
    MenuItem_DisableSelected = Find<TMenuItem>("MenuItem_DisableSelected");
    MenuItem_EnableGroup = Find<TMenuItem>("MenuItem_EnableGroup");
    MenuItem_DisableGroup = Find<TMenuItem>("MenuItem_DisableGroup");
    MenuItem_InvertSelection = Find<TMenuItem>("MenuItem_InvertSelection");
    MenuItem_ViewReport = Find<TMenuItem>("MenuItem_ViewReport");

    // Both shades derive from the system's button colour, so the grid follows the desktop's colour
    // scheme. The slightly different factor sets the done column apart from the other cells.
    RowColor = ScaleColor(clBtnFace, 1.15);
    DoneColumnColor = ScaleColor(clBtnFace, 1.1);
    // Everything below works on the grid.
    if (!MainGrid) return;
    MainGrid->SetColor(RowColor);
    MainGrid->SetImages(GetMainImageList());
    // Values and image indexes are paired by position: "False" with DoneFalseImage, then "True"
    // with DoneTrueImage. Both lists are cleared first so the pairs start at the same index.
    if (auto* done = dynamic_cast<TdxTreeListImageColumn*>(MainGrid->Columns(ucDone))) {
        done->SetImages(GetMainImageList());
        done->Values()->Clear();
        done->ImageIndexes()->Clear();
        done->Values()->Add("False");
        done->ImageIndexes()->Add(IntToStr(DoneFalseImage));
        done->Values()->Add("True");
        done->ImageIndexes()->Add(IntToStr(DoneTrueImage));
    }
    MainGrid->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
        MainGridMouseDown(button, x, y);
    };
    MainGrid->OnMouseMove = [this](TObject*, TShiftState, int x, int y) { MainGridMouseMove(x, y); };
}

// LoadUpdates sets the data pointer on update rows only, so null marks a kind row; the rest of the
// form tells the two sorts of row apart this way. The cast is valid only while the data is stored
// as a TRepositoryUpdate pointer.
TRepositoryUpdate* TRepositoryUpdateForm::UpdateOf(TdxTreeListNode* Row) {
    return Row ? static_cast<TRepositoryUpdate*>(Row->Data()) : nullptr;
}

// Built at drawing time and not stored, so the cell keeps the bare kind name. One update gives
// "Name (1 Item)", three give "Name (3 Items)".
std::string TRepositoryUpdateForm::KindRowText(TdxTreeListNode* Row) {
    const size_t count = UpdateRows(Row).size();
    return Row->Strings(ucAction) + (count == 1 ? std::string(" (1 Item)") : " (" + IntToStr(int64_t(count)) + " Items)");
}

// ---- filling

void TRepositoryUpdateForm::LoadUpdates(TDesignItemLibrary* ALibrary, TRepositoryUpdateList& List) {
    // Kept for ViewReport, and set even when there is no grid to fill.
    Library = ALibrary;
    if (!MainGrid) return;
    MainGrid->BeginUpdate();
    try {
        MainGrid->Clear();
        TdxTreeListNode* kindRow = nullptr;
        const std::type_info* kind = nullptr;
        for (TRepositoryUpdate* update : List.InSortKeyOrder()) {
            // A new kind row starts whenever the dynamic type differs from that of the update
            // before, so updates of one type must be adjacent in the list's order. Types A, A, B
            // give two kind rows; A, B, A would give three. The first test also keeps the null
            // kind pointer from being dereferenced on the first pass.
            if (!kindRow || typeid(*update) != *kind) {
                kind = &typeid(*update);
                kindRow = MainGrid->Add();
                kindRow->SetStrings(ucAction, update->KindName());
                kindRow->SetImageIndex(KindRowImage);
                kindRow->SetSelectedIndex(KindRowImage);
            }
            TdxTreeListNode* row = kindRow->AddChild();
            // A bare pointer: the row does not own the update, and the list must keep it alive as
            // long as the row exists.
            row->SetData(update);
            // Each update starts ticked; the user opts out.
            row->SetStrings(ucEnable, "True");
            const std::string description = update->Description();
            row->SetStrings(ucAction, description);
            // Kept as text in a hidden column and parsed back by MainGridCustomDrawCell. Kind rows
            // leave this cell empty.
            row->SetStrings(ucImageIndex, IntToStr(GetDocumentKindImageIndex(description)));
            row->SetStrings(ucURL, update->RecordLink());
        }
        MainGrid->FullExpand();
    } catch (...) {
        MainGrid->EndUpdate();
        throw;
    }
    MainGrid->EndUpdate();
    // The action column is the sorted one in the form text, so the rows can now stand in another
    // order than the sort keys gave. ExecuteEnabledUpdates therefore works out the order of the
    // kinds again.
    MainGrid->SortAll();
    UpdateButtons();
}

// ---- the enable commands

void TRepositoryUpdateForm::SetUpdateEnabled(bool Value, TdxTreeListNode* Row) {
    if (Row) Row->SetStrings(ucEnable, Value ? "True" : "False");
}

void TRepositoryUpdateForm::EnableAll(bool Value) {
    if (!MainGrid) return;
    for (int i = 0; i < MainGrid->Count(); ++i)
        for (TdxTreeListNode* row : UpdateRows(MainGrid->Items(i))) SetUpdateEnabled(Value, row);
}

// Works from either level: with an update row focused, its parent's updates are set; with a kind
// row focused, its own.
void TRepositoryUpdateForm::EnableKind(bool Value) {
    TdxTreeListNode* focused = MainGrid ? MainGrid->FocusedNode() : nullptr;
    if (!focused) return;
    TdxTreeListNode* kindRow = UpdateOf(focused) ? focused->Parent() : focused;
    if (!kindRow) return;
    for (TdxTreeListNode* row : UpdateRows(kindRow)) SetUpdateEnabled(Value, row);
}

void TRepositoryUpdateForm::EnableSelected(bool Value) {
    if (!MainGrid) return;
    for (int i = 0; i < MainGrid->SelectedCount(); ++i) SetUpdateEnabled(Value, MainGrid->SelectedNodes(i));
}

void TRepositoryUpdateForm::RunEnableCommand(const std::function<void()>& Command) {
    // Menu commands can arrive while updates run, and changing the ticks then would alter what the
    // run still has to do.
    if (FExecuting || !MainGrid) return;
    MainGrid->BeginUpdate();
    try {
        Command();
    } catch (...) {
        MainGrid->EndUpdate();
        throw;
    }
    MainGrid->EndUpdate();
    UpdateButtons();
}

void TRepositoryUpdateForm::UpdateButtons() {
    // A failed row has "False" in the done column, so it still counts here and can be run again; a
    // row done with "True" does not.
    bool any = false;
    if (MainGrid)
        for (int i = 0; i < MainGrid->Count() && !any; ++i)
            for (TdxTreeListNode* row : UpdateRows(MainGrid->Items(i)))
                any = any || (IsTrue(row->Strings(ucEnable)) && !IsTrue(row->Strings(ucDone)));
    if (UpdateRepositoryButton) UpdateRepositoryButton->SetEnabled(any && !FExecuting);
}

void TRepositoryUpdateForm::SetCommandsEnabled(bool Value) {
    for (TMenuItem* item : {MenuItem_ExecuteChanges, MenuItem_EnableAll, MenuItem_DisableAll, MenuItem_EnableSelected,
                            MenuItem_DisableSelected, MenuItem_EnableGroup, MenuItem_DisableGroup})
        if (item) item->SetEnabled(Value);
    // Only disabling touches the button. Enabling is left to UpdateButtons, because it depends on
    // the rows and not just on whether a run is going on.
    if (UpdateRepositoryButton && !Value) UpdateRepositoryButton->SetEnabled(false);
}

// ---- executing

void TRepositoryUpdateForm::ExecuteEnabledUpdates() {
    // The message processing inside the loop could otherwise start a second run within the first.
    if (FExecuting || !MainGrid) return;
    // Kind rows in the order of their first update's key: removals before additions.
    std::vector<std::pair<std::string, TdxTreeListNode*>> kinds;
    for (int i = 0; i < MainGrid->Count(); ++i) {
        TdxTreeListNode* kindRow = MainGrid->Items(i);
        const std::vector<TdxTreeListNode*> rows = UpdateRows(kindRow);
        // An empty kind row has no first update to take a key from, so it is left out.
        if (!rows.empty()) kinds.emplace_back(UpdateOf(rows.front())->SortKey(), kindRow);
    }
    // Only the keys are compared, and kinds with equal keys keep their order in the grid.
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Rows done in an earlier run are passed over, while failed ones are taken again if they are
    // still ticked.
    auto pending = [](TdxTreeListNode* row) { return IsTrue(row->Strings(ucEnable)) && !IsTrue(row->Strings(ucDone)); };

    // Only removals that would really run are counted: of three removal rows with one unticked and
    // one already done, the question names 1. It is asked before any state changes, so answering
    // no leaves the form as it was.
    int removals = 0;
    for (const auto& [key, kindRow] : kinds)
        for (TdxTreeListNode* row : UpdateRows(kindRow)) removals += pending(row) && IsRemovalRow(row) ? 1 : 0;
    if (removals > 0 &&
        !ConfirmYesNo(IntToStr(removals) +
                      " of the enabled updates delete records that the library does not have, with everything that "
                      "depends on them. Continue?"))
        return;

    // Must be set before the first LetMessagesRun, since the command and mouse handlers test it.
    FExecuting = true;
    SetCommandsEnabled(false);
    try {
        for (const auto& [key, kindRow] : kinds) {
            // The rows in the grid's order, taken before any runs.
            for (TdxTreeListNode* row : UpdateRows(kindRow)) {
                if (!pending(row)) continue;
                TRepositoryUpdate* update = UpdateOf(row);
                // The row is brought into view and focused before its update runs, so the user
                // sees which one is being worked on. The grid's update is closed before messages
                // run, or the change would not be painted.
                MainGrid->BeginUpdate();
                kindRow->SetExpanded(true);
                row->MakeVisible();
                row->SetFocused(true);
                MainGrid->EndUpdate();
                LetMessagesRun();
                if (OnUpdateStarting) OnUpdateStarting(update);
                // An empty text means success. A returned error is noted in the row and the run
                // goes on with the next one, whereas an exception ends the whole run. No
                // BeginUpdate is open during this call, so an exception from it leaves the grid's
                // calls balanced.
                const std::string error = update->Execute();
                MainGrid->BeginUpdate();
                if (!error.empty()) {
                    // "False" differs from an empty cell: it means tried and failed, and is drawn
                    // with its own image and a silver row.
                    row->SetStrings(ucDone, "False");
                    row->SetStrings(ucMessage, error);
                } else {
                    row->SetStrings(ucDone, "True");
                    // The cell holds the link as text, so it is read again now that the update has
                    // run.
                    row->SetStrings(ucURL, update->RecordLink());
                    // From the first success on, closing through this button returns mrOk, and
                    // later failures do not turn it back. With one success and four errors the
                    // dialog still reports that the repository was changed.
                    if (CloseButton) {
                        CloseButton->SetModalResult(mrOk);
                        CloseButton->SetCaption("Finish");
                    }
                }
                MainGrid->EndUpdate();
                LetMessagesRun();
            }
        }
    } catch (...) {
        // Cleared before the exception leaves, or the form would refuse its commands from then on.
        FExecuting = false;
        SetCommandsEnabled(true);
        throw;
    }
    FExecuting = false;
    SetCommandsEnabled(true);
}

// ---- links, the report, the menu

void TRepositoryUpdateForm::OpenLink(const std::string& Link) {
    const bool web = (Link.size() > 7 && SameText(Link.substr(0, 7), "http://")) ||
                     (Link.size() > 8 && SameText(Link.substr(0, 8), "https://"));
    if (!web) return;
    if (!ShellOpen(Link, HandleAllocated() ? Handle() : nullptr)) ShowErrorMessage("Cannot Start Internet Explorer");
}

// Without a library an empty report is shown.
void TRepositoryUpdateForm::ViewReport() { ShowReport(Library ? Library->Report : std::vector<std::string>()); }

void TRepositoryUpdateForm::CopyShortcut() {
    TdxTreeListNode* row = MainGrid ? MainGrid->FocusedNode() : nullptr;
    if (!row) return;
    // The clipboard format used below holds UTF-16, while the grid's texts are UTF-8.
    const std::u16string text = velmora::rtl::Utf8ToUtf16(row->Strings(ucURL));
    if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr)) return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(0, (text.size() + 1) * sizeof(char16_t));
    if (void* p = GlobalLock(memory)) {
        // The terminating null is copied too, because the format needs it: 10 code units take 22
        // bytes.
        std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
}

void TRepositoryUpdateForm::MainMenuPopup() {
    TdxTreeListNode* row = MainGrid ? MainGrid->FocusedNode() : nullptr;
    // Depends on the focused row, which a run moves along, so it is worked out each time the menu
    // opens.
    if (MenuItem_CopyShortcut) MenuItem_CopyShortcut->SetEnabled(row && !row->Strings(ucURL).empty());
    // The menu can open during a run. Expanding, copying the link and viewing the report then stay
    // available, as they are not in this set of items.
    SetCommandsEnabled(!FExecuting);
}

// ---- the mouse

bool TRepositoryUpdateForm::IsOverLinkText(TdxTreeListNode* Row, int X, int Y) {
    if (!MainGrid || !Row) return false;
    TdxTreeListColumn* column = MainGrid->Columns(ucAction);
    RECT cell = MainGrid->CellRect(Row, column);
    InflateRect(&cell, -2, -2);
    // The column is too narrow to show text after the inset.
    if (cell.right <= cell.left) return false;
    const std::u16string text = velmora::rtl::Utf8ToUtf16(Row->Strings(ucAction));
    RECT measured = cell;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MainGrid->Font().Handle());
    // DT_CALCRECT only shrinks the rectangle to the text's size and draws nothing, which is why a
    // memory context with the grid's font selected is enough.
    DrawTextW(dc, text.c_str(), int(text.size()), &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_WORD_ELLIPSIS);
    // The grid's font must not stay selected in a context that is about to be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    const int cellHeight = int(cell.bottom - cell.top), textHeight = int(measured.bottom - measured.top);
    if (cellHeight - textHeight > 0) OffsetRect(&measured, 0, (cellHeight - textHeight) / 2);
    // Makes room for the image that the drawing code puts before the text, shifting it by 22
    // pixels. With the cell's left edge at 100, the inset gives 102 and a text 50 wide ends at
    // 152, so the area reaches 174; the text is drawn from 122 to 172. The left edge stays, so a
    // click on the image counts as well.
    measured.right += 22;
    const POINT point{X, Y};
    return PtInRect(&measured, point) != 0;
}

void TRepositoryUpdateForm::MainGridMouseDown(TMouseButton Button, int X, int Y) {
    if (Button != mbLeft || !MainGrid) return;
    const TdxTreeListHitInfo hit = MainGrid->GetHitInfo(POINT{X, Y});
    // Kind rows have neither a check box nor a link and are left out here.
    if (!hit.Node || !hit.Column || !UpdateOf(hit.Node)) return;
    if (hit.Column->Index() == ucEnable) {
        // Only ticking is refused during a run; links can still be opened.
        if (FExecuting) return;
        SetUpdateEnabled(!IsTrue(hit.Node->Strings(ucEnable)), hit.Node);
        UpdateButtons();
    } else if (hit.Column->Index() == ucAction) {
        const std::string link = hit.Node->Strings(ucURL);
        if (!link.empty() && IsOverLinkText(hit.Node, X, Y)) OpenLink(link);
    }
}

void TRepositoryUpdateForm::MainGridMouseMove(int X, int Y) {
    if (!MainGrid) return;
    const TdxTreeListHitInfo hit = MainGrid->GetHitInfo(POINT{X, Y});
    // Kind rows fall out through their empty link cell. The first test also guarantees a node
    // wherever overLink is true, which the label's text below relies on.
    const bool overLink = hit.Node && hit.Column && hit.Column->Index() == ucAction &&
                          !hit.Node->Strings(ucURL).empty() && IsOverLinkText(hit.Node, X, Y);
    MainGrid->SetCursor(overLink ? crHandPoint : crDefault);
    if (DebugLabel) DebugLabel->SetCaption(overLink ? hit.Node->Strings(ucURL) : std::string());
}

// ---- drawing

void TRepositoryUpdateForm::MainGridCustomDrawCell(TdxTreeListDrawCellInfo& Info) {
    // Returning without setting Done leaves the cell to the grid's own drawing.
    if (!Info.Node || !Info.Column || !Info.Canvas) return;
    TdxTreeListNode* row = Info.Node;
    const int column = Info.Column->Index();
    const bool kindRow = UpdateOf(row) == nullptr;
    if (column == ucEnable && !kindRow) {
        // The grid uses this colour when it draws the cell itself, so the check box cell matches
        // its row.
        Info.Color = RowColor;
        return;  // the grid draws the check box
    }
    TCanvas& canvas = *Info.Canvas;
    std::string text = row->Strings(column);
    if (kindRow && column == ucAction) text = KindRowText(row);

    // -1 means no image. A done cell is blank until its update has run.
    int image = -1;
    if (column == ucDone) {
        if (IsTrue(text)) image = DoneTrueImage;
        if (SameText(text, "False")) image = DoneFalseImage;
    } else if (column == ucAction) {
        int32_t index = -1;
        // Fails on the empty cell of a kind row, which then gets no image here.
        if (TryStrToInt(row->Strings(ucImageIndex), index)) image = index;
    }

    // A selected kind row keeps its grey look.
    const bool selected = !kindRow && row->Selected();
    // The first match wins. The done column keeps its own shade even in a failed or unticked row,
    // whose other cells turn silver, and selection overrides both.
    TColor background;
    if (kindRow)
        background = KindRowColor;
    else if (selected && column != ucEnable)
        background = clHighlight;
    else if (column == ucDone)
        background = DoneColumnColor;
    else if (column != ucEnable && (SameText(row->Strings(ucDone), "False") || SameText(row->Strings(ucEnable), "False")))
        background = clSilver;
    else
        background = RowColor;
    canvas.Brush().SetColor(background);
    canvas.FillRect(Info.Rect);

    TFont& font = canvas.Font();
    // Assign copies the colour and style too, so it has to come before they are set.
    if (Info.Font) font.Assign(Info.Font);
    font.SetColor(kindRow ? clWhite : selected ? clHighlightText : clBlack);
    TFontStyles style = font.Style();
    if (column == ucAction && !row->Strings(ucURL).empty())
        style.Include(fsUnderline);
    else
        style.Exclude(fsUnderline);
    font.SetStyle(style);

    // A thin line on the left edge separates the status columns from the updates.
    if (column == ucDone) {
        canvas.Pen().SetColor(clGray);
        canvas.Pen().SetStyle(psSolid);
        canvas.Pen().SetWidth(1);
        canvas.MoveTo(Info.Rect.left, Info.Rect.top);
        canvas.LineTo(Info.Rect.left, Info.Rect.bottom);
    }
    if (image >= 0)
        if (TCustomImageList* images = GetMainImageList(); images && image < images->Count())
            images->Draw(canvas, Info.Rect.left + 2, Info.Rect.top + 1, image);
    if (column != ucDone) {
        // The background is already filled, and a clear brush keeps the text from painting over it
        // and the image. It is set back to solid because the canvas serves other cells as well.
        canvas.Brush().SetStyle(bsClear);
        // With the cell's left edge at 100 the text starts at 122 beside an image and at 103
        // without one. IsOverLinkText allows for the same 22 pixels, so change both together.
        const int x = Info.Rect.left + (image >= 0 ? 22 : 3);
        canvas.TextRect(Info.Rect, x, Info.Rect.top + 2, text);
        canvas.Brush().SetStyle(bsSolid);
    }
    // Tells the grid that the cell is complete, or it would draw its own content over it.
    Info.Done = true;
}

// ---- the dialog's run

bool RunRepositoryUpdateDialog(TDesignItemLibrary& Library, TRepositoryUpdateList& List) {
    auto* form = Create<TRepositoryUpdateForm>(nullptr);
    // Stays mrNone until the modal loop returns.
    TModalResult result = mrNone;
    try {
        form->LoadUpdates(&Library, List);
        result = form->ShowModal();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    // True only after at least one update succeeded, since that is what switches the close button
    // from mrCancel to mrOk.
    return result == mrOk;
}

}  // namespace velmora
