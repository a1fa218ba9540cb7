#pragma once
// The "Downloads" dialog: every download on record whose revision is still in the snapshot and
// whose file is still there, one row each (title, revision, time, path), sorted by time. Open,
// Delete, Download Again and Go to Folder act on the rows' own files; a row whose file went
// after the grid was filled is drawn lighter. Closing it changes nothing.
#include "platform/dx/TreeList.h"
#include "platform/vcl/Menus.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/WinXPButtons.h"
#include "src/documents/DownloadList.h"

#include <string>

namespace velmora {

class TUploadDownloadManager;

class TDownloadsListForm : public TServerDialog {
public:
    explicit TDownloadsListForm(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Not owned.
    TUploadDownloadManager* Manager = nullptr;
    // The record whose row is focused and selected when the grid is filled (nil: the first row).
    TDownloadRecord* SelectRecord = nullptr;

    void FillGrid();
    void UpdateButtons();
    void OpenSelected();
    void DeleteSelected();
    void DownloadAgain();
    void GoToFolder();
    bool AnySelectedFileExists();
    // The file of the focused row; empty without one.
    std::string GetFocusedPath();
    // The download record of a row: the record with the row's revision and path; nil when none.
    TDownloadRecord* RecordOf(TdxTreeListNode* Node);

    TdxTreeList* Grid_Downloads = nullptr;
    TXPBitBtn* Button_Open = nullptr;
    TXPBitBtn* Button_Delete = nullptr;
    TXPBitBtn* Button_Close = nullptr;
    TPopupMenu* PopupMenu_Downloads = nullptr;
    TMenuItem* MenuItem_Open = nullptr;
    TMenuItem* MenuItem_GoToFolder = nullptr;
    TMenuItem* MenuItem_DownloadAgain = nullptr;
    TMenuItem* MenuItem_Delete = nullptr;

private:
    void PopupMenuPopup();
    void CustomDrawCell(TdxTreeListDrawCellInfo& Info);
};

// The grid's columns, by index.
enum TDownloadsColumn { dcTitle, dcRevisionID, dcDate, dcPath, dcGUID };

// Creates the dialog with the application as owner, fills it with SelectRecord's row chosen,
// shows it modally and frees it.
void ShowDownloadsDialog(TUploadDownloadManager& Manager, TDownloadRecord* SelectRecord);

}  // namespace velmora
