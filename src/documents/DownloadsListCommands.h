#pragma once
// What the "Downloads" dialog does with the downloads list, apart from its grid: which records
// it shows and with what texts, and its commands Open, Delete, Download Again and Go to Folder
// on the records of the rows. The dialog's form wires its grid, buttons and menu to these.
#include "src/documents/DownloadList.h"
#include "src/model/LifeCycleManager_Index.h"

#include <string>
#include <vector>

namespace velmora {

class TUploadDownloadManager;

// One row of the dialog.
struct TDownloadRow {
    std::string RevisionGUID;
    std::string Title;
    std::string RevisionId;
    std::string TimeText;  // "yyyy-mm-dd hh:nn:ss"
    std::string Path;
    TDownloadRecord* Record = nullptr;
};

// The rows of the list's records in list order, skipping those whose revision is no longer in
// the snapshot or whose file is gone.
std::vector<TDownloadRow> DownloadRows(const TLifeCycleIndex* Index, const TDownloadList& List);
// Opens the file in the host: as a document of the host's kind for its path, shown in its
// editor; when the host gives no document, through the host process "Halvane:OpenObject" with
// "FileName=" and the path. Nothing for a missing file. True when it went to the host.
bool OpenDownloadedFile(const std::string& Path);
// Deletes the records' files and removes each record whose file went (a file that cannot be
// deleted keeps its record). The list file is not written: the next load drops the records
// of missing files anyway. Answers, per record of Records, whether it was removed (and freed).
std::vector<bool> DeleteDownloads(TDownloadList& List, const std::vector<TDownloadRecord*>& Records);
// Downloads the revision to its recorded path again, making the folder first; false when the
// GUID is empty, the folder cannot be made or the download fails (nothing is shown then).
bool DownloadAgain(TUploadDownloadManager& Manager, const std::string& RevisionGUID, const std::string& Path);
// Opens the folder of an existing file in the shell, with the host's main window as parent.
bool GoToDownloadFolder(const std::string& Path);

}  // namespace velmora
