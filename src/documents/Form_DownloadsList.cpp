/*
 * Shows the recorded downloads in a modal grid and lets the person open, delete, find or download
 * their files again. Each row keeps its record's GUID and path as text, and the commands work from
 * these texts rather than from a pointer kept in the row. After a delete or a successful new
 * download FillGrid builds all rows anew and chooses one of them. Manager and SelectRecord have to
 * be set before the first FillGrid, as ShowDownloadsDialog does.
 */
#include "src/documents/Form_DownloadsList.h"

#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/FormReader.h"
#include "rtl/Images.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "src/documents/DownloadsListCommands.h"
#include "src/documents/UploadDownloadManager.h"

#include <algorithm>
#include <vector>

namespace velmora {

const TClassInfo TDownloadsListForm::Class =
    ClassInfoOf<TDownloadsListForm>("TDownloadsListForm", &TServerDialog::Class);

namespace {

// The text and the code meet by name alone: each handler named here has to be published in the
// constructor under the same spelling, and AfterConstruction finds the components by their object
// names. Button_OpenClick and Button_DeleteClick each serve a button and a menu item. Column_GUID
// is hidden but needed, since the rows are traced back to their records through it.
const TFormFileRegistrar DownloadsListFile("Form_DownloadsList.dfm", R"(object DownloadsListForm: TDownloadsListForm
  Left = 0
  Top = 0
  BorderStyle = bsSizeable
  Caption = 'Downloads'
  ClientHeight = 341
  ClientWidth = 656
  Constraints.MinHeight = 200
  Constraints.MinWidth = 320
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  object Grid_Downloads: TdxTreeList
    Left = 0
    Top = 0
    Width = 656
    Height = 301
    Align = alClient
    Options = [aoColumnSizing, aoMultiSelect, aoExtMultiSelect, aoRowSelect, aoAutoWidth, aoAutoSort, aoDrawEndEllipsis, aoShowTooltips, aoHotTrack]
    PopupMenu = PopupMenu_Downloads
    ShowLines = False
    ShowRoot = False
    TabOrder = 0
    OnCustomDrawCell = Grid_DownloadsCustomDrawCell
    OnSelectionChanged = Grid_DownloadsSelectionChanged
    object Column_Title: TdxTreeListColumn
      Caption = 'Title'
      Width = 123
    end
    object Column_RevisionID: TdxTreeListColumn
      Caption = 'Revision'
      Width = 139
    end
    object Column_Date: TdxTreeListDateColumn
      Caption = 'Time'
      Width = 115
      ReadOnly = True
      Sorted = csUp
    end
    object Column_Path: TdxTreeListColumn
      Caption = 'Path'
      Width = 279
    end
    object Column_GUID: TdxTreeListColumn
      Caption = 'GUID'
      Visible = False
    end
  end
  object Panel_Buttons: TXPExtPanel
    Left = 0
    Top = 301
    Width = 656
    Height = 40
    Align = alBottom
    Kind = epkGradient
    TabOrder = 1
    object Button_Open: TXPBitBtn
      Left = 8
      Top = 8
      Width = 75
      Height = 25
      Caption = '&Open'
      TabOrder = 0
      OnClick = Button_OpenClick
    end
    object Button_Delete: TXPBitBtn
      Left = 89
      Top = 8
      Width = 75
      Height = 25
      Caption = '&Delete'
      TabOrder = 1
      OnClick = Button_DeleteClick
    end
    object Button_Close: TXPBitBtn
      Left = 573
      Top = 8
      Width = 75
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = '&Close'
      Default = True
      ModalResult = mrOk
      TabOrder = 2
    end
  end
  object PopupMenu_Downloads: TPopupMenu
    OnPopup = PopupMenu_DownloadsPopup
    object MenuItem_Open: TMenuItem
      Caption = '&Open'
      OnClick = Button_OpenClick
    end
    object MenuItem_GoToFolder: TMenuItem
      Caption = '&Go to Folder'
      OnClick = MenuItem_GoToFolderClick
    end
    object MenuItem_Separator: TMenuItem
      Caption = '-'
    end
    object MenuItem_DownloadAgain: TMenuItem
      Caption = 'Download &Again'
      OnClick = MenuItem_DownloadAgainClick
    end
    object MenuItem_Delete: TMenuItem
      Caption = '&Delete'
      OnClick = Button_DeleteClick
    end
  end
end
)");

// The picture of a file's kind as the host names it; the file name itself when the host knows
// no kind (the host then names the shell's icon of its extension). A row is only a picture the
// poorer when the host cannot say: the list still shows.
int KindImageOf(const std::string& path) {
    ComPtr<IClient> client = GetClient();
    if (!client) return -1;
    WideString kind;
    if (FAILED(client->GetDocumentKindFromPath(WideString(path).c_bstr(), kind.Put()))) return -1;
    try {
        // An empty kind is a successful answer too, so the path then goes to the image look-up in
        // its place.
        return GetDocumentKindImageIndex(kind.IsEmpty() ? path : kind.ToUtf8());
    } catch (const Exception&) {
        // Other exception types pass through to FillGrid, which ends its grid update before
        // letting them go on.
        return -1;
    }
}

}  // namespace

// The handlers capture this, so they may be called only while the form lives.
TDownloadsListForm::TDownloadsListForm(TComponent* AOwner) : TServerDialog(AOwner) {
    PublishMethod("Button_OpenClick", TNotifyEvent([this](TObject*) { OpenSelected(); }));
    PublishMethod("Button_DeleteClick", TNotifyEvent([this](TObject*) { DeleteSelected(); }));
    PublishMethod("MenuItem_GoToFolderClick", TNotifyEvent([this](TObject*) { GoToFolder(); }));
    PublishMethod("MenuItem_DownloadAgainClick", TNotifyEvent([this](TObject*) { DownloadAgain(); }));
    PublishMethod("PopupMenu_DownloadsPopup", TNotifyEvent([this](TObject*) { PopupMenuPopup(); }));
    PublishMethod("Grid_DownloadsSelectionChanged", TNotifyEvent([this](TObject*) { UpdateButtons(); }));
    PublishMethod("Grid_DownloadsCustomDrawCell",
                  TdxTreeListDrawCellEvent([this](TObject*, TdxTreeListDrawCellInfo& info) { CustomDrawCell(info); }));
}

// The base runs first, and the components are looked up after it. A component that is not found
// leaves a null pointer, which is why the methods below test theirs before use.
void TDownloadsListForm::AfterConstruction() {
    TServerDialog::AfterConstruction();
    Grid_Downloads = Find<TdxTreeList>("Grid_Downloads");
    Button_Open = Find<TXPBitBtn>("Button_Open");
    Button_Delete = Find<TXPBitBtn>("Button_Delete");
    Button_Close = Find<TXPBitBtn>("Button_Close");
    PopupMenu_Downloads = Find<TPopupMenu>("PopupMenu_Downloads");
    MenuItem_Open = Find<TMenuItem>("MenuItem_Open");
    MenuItem_GoToFolder = Find<TMenuItem>("MenuItem_GoToFolder");
    MenuItem_DownloadAgain = Find<TMenuItem>("MenuItem_DownloadAgain");
    MenuItem_Delete = Find<TMenuItem>("MenuItem_Delete");
    if (Grid_Downloads) Grid_Downloads->SetImages(GetMainImageList());
}

// Searches the records at each call, so the answer reflects the list as it is now. Callers have to
// expect null, also for a row that is still on the screen.
TDownloadRecord* TDownloadsListForm::RecordOf(TdxTreeListNode* Node) {
    if (!Node || !Manager) return nullptr;
    return Manager->Downloads().FindRecord(Node->Strings(dcGUID), Node->Strings(dcPath));
}

void TDownloadsListForm::FillGrid() {
    if (!Grid_Downloads || !Manager) return;
    TdxTreeListNode* select = nullptr;
    Grid_Downloads->BeginUpdate();
    try {
        Grid_Downloads->Clear();
        // Held in a local so that the snapshot stays alive while DownloadRows reads it through the
        // bare pointer.
        const TLifeCycleIndexPtr index = Manager->SnapshotIndex();
        for (const TDownloadRow& row : DownloadRows(index.get(), Manager->Downloads())) {
            TdxTreeListNode* node = Grid_Downloads->Add();
            node->SetStrings(dcGUID, row.RevisionGUID);
            node->SetStrings(dcRevisionID, row.RevisionId);
            node->SetStrings(dcTitle, row.Title);
            node->SetStrings(dcDate, row.TimeText);
            node->SetStrings(dcPath, row.Path);
            const int image = KindImageOf(row.Path);
            node->SetImageIndex(image);
            node->SetSelectedIndex(image);
            // Compared by address only, so SelectRecord has to be null or a record that still
            // lives; DeleteSelected clears it for that reason.
            if (SelectRecord && row.Record == SelectRecord) select = node;
        }
    } catch (...) {
        // Balances BeginUpdate on the failing path as well, or the grid would stay in its update
        // state.
        Grid_Downloads->EndUpdate();
        throw;
    }
    Grid_Downloads->EndUpdate();
    // Sorted before TopNode is asked, so that the fallback row comes from the order the person
    // sees and not from the order of adding.
    Grid_Downloads->SortAll();
    if (!select) select = Grid_Downloads->TopNode();
    if (select) {
        // The grid allows several selected rows; clearing first leaves the chosen one selected
        // alone.
        Grid_Downloads->ClearSelection();
        select->SetFocused(true);
        select->SetSelected(true);
    }
    UpdateButtons();
}

// One file on the disk is enough: with three rows selected and two files gone the answer is still
// true. Commands enabled by it therefore have to deal with missing files themselves.
bool TDownloadsListForm::AnySelectedFileExists() {
    if (!Grid_Downloads) return false;
    for (int i = 0; i < Grid_Downloads->SelectedCount(); ++i)
        if (FileExists(Grid_Downloads->SelectedNodes(i)->Strings(dcPath))) return true;
    return false;
}

// The focused row is a single one and need not be the whole selection; without one the path is
// empty.
std::string TDownloadsListForm::GetFocusedPath() {
    TdxTreeListNode* node = Grid_Downloads ? Grid_Downloads->FocusedNode() : nullptr;
    return node ? node->Strings(dcPath) : std::string();
}

void TDownloadsListForm::UpdateButtons() {
    const bool any = AnySelectedFileExists();
    if (Button_Open) Button_Open->SetEnabled(any);
    if (Button_Delete) Button_Delete->SetEnabled(any);
}

// Open and Delete go by the selection, Go to Folder by the focused row. Download Again stays
// enabled when the file is gone, since it can bring the file back.
void TDownloadsListForm::PopupMenuPopup() {
    const bool any = AnySelectedFileExists();
    if (MenuItem_Open) MenuItem_Open->SetEnabled(any);
    if (MenuItem_Delete) MenuItem_Delete->SetEnabled(any);
    if (MenuItem_DownloadAgain) MenuItem_DownloadAgain->SetEnabled(true);
    if (MenuItem_GoToFolder) MenuItem_GoToFolder->SetEnabled(FileExists(GetFocusedPath()));
}

void TDownloadsListForm::OpenSelected() {
    if (!Grid_Downloads) return;
    // The paths first: the host may do anything while a file opens.
    std::vector<std::string> paths;
    for (int i = 0; i < Grid_Downloads->SelectedCount(); ++i) {
        TdxTreeListNode* node = Grid_Downloads->SelectedNodes(i);
        if (RecordOf(node)) paths.push_back(node->Strings(dcPath));
    }
    // Existence is tested just before each opening, because an earlier one may have changed what
    // is on the disk.
    for (const std::string& path : paths)
        if (FileExists(path)) OpenDownloadedFile(path);
    SetModalResult(mrOk);
}

void TDownloadsListForm::DeleteSelected() {
    if (!Grid_Downloads || !Manager) return;
    std::vector<TDownloadRecord*> records;
    for (int i = 0; i < Grid_Downloads->SelectedCount(); ++i)
        if (TDownloadRecord* record = RecordOf(Grid_Downloads->SelectedNodes(i))) records.push_back(record);
    // The row to choose stays chosen while its record lives; a removed record is freed.
    const auto chosen = std::find(records.begin(), records.end(), SelectRecord);
    // The answers stand in the order of records. With records A, B, C and SelectRecord B, chosen
    // is at offset 1 and removed[1] tells whether B is gone. The pointer must be cleared before
    // FillGrid compares it. A null SelectRecord is never found, as no null is collected above.
    const std::vector<bool> removed = DeleteDownloads(Manager->Downloads(), records);
    if (chosen != records.end() && removed[size_t(chosen - records.begin())]) SelectRecord = nullptr;
    FillGrid();
}

// Works on the focused row alone, however many are selected. The call below is qualified because
// the plain name would find this method instead of the free function.
void TDownloadsListForm::DownloadAgain() {
    TdxTreeListNode* node = Grid_Downloads ? Grid_Downloads->FocusedNode() : nullptr;
    if (!node || !Manager) return;
    const std::string guid = node->Strings(dcGUID), path = node->Strings(dcPath);
    if (guid.empty()) return;
    // A failure is not shown: the row stays as it was. The refill chooses the row the dialog
    // opened with (a download never removes a record), not the one downloaded.
    if (velmora::DownloadAgain(*Manager, guid, path)) FillGrid();
}

void TDownloadsListForm::GoToFolder() {
    const std::string path = GetFocusedPath();
    if (FileExists(path)) GoToDownloadFolder(path);
}

// The file is looked for at each drawing, so a row turns paler at its next repaint once its file
// is gone, without a refill. The test should stay cheap, as it runs for each cell drawn.
void TDownloadsListForm::CustomDrawCell(TdxTreeListDrawCellInfo& Info) {
    if (Info.Node && Info.Font && !FileExists(Info.Node->Strings(dcPath)))
        Info.Font->SetColor(LightenColor(Info.Font->Color(), 30));
}

// SelectRecord may be null; the first row after sorting is then chosen. The form keeps only
// pointers to both arguments, which is enough because the call returns after the dialog has closed
// and the form is freed, also when filling or showing it throws.
void ShowDownloadsDialog(TUploadDownloadManager& Manager, TDownloadRecord* SelectRecord) {
    auto* form = Create<TDownloadsListForm>(Application());
    try {
        form->Manager = &Manager;
        form->SelectRecord = SelectRecord;
        form->FillGrid();
        form->ShowModal();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
}

}  // namespace velmora
