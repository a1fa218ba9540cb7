/*
 * Turns the downloads list into display rows and carries out the user's commands on them.
 * DownloadRows joins each record with its revision in the index and hands out record pointers, the
 * form in which DeleteDownloads takes the records to remove; the other commands work from a path,
 * with a GUID for a new download. Deletions change the list in memory only.
 */
#include "src/documents/DownloadsListCommands.h"

#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "src/documents/UploadDownloadManager.h"
#include "src/model/LifeCycleManager_Panel.h"

#include <algorithm>
#include <vector>

namespace velmora {

std::vector<TDownloadRow> DownloadRows(const TLifeCycleIndex* Index, const TDownloadList& List) {
    std::vector<TDownloadRow> rows;
    for (int i = 0; i < List.Count(); ++i) {
        TDownloadRecord* record = List.GetRecord(i);
        IULB_DocumentRevision* revision =
            Index ? Index->Find<IULB_DocumentRevision>(WideString(record->DocumentRevisionGUID)) : nullptr;
        if (!revision || !FileExists(record->DownloadPath)) continue;
        TDownloadRow row;
        row.RevisionGUID = record->DocumentRevisionGUID;
        row.Title = FieldText(revision, &IULB_DocumentRevision::GetTitle).ToUtf8();
        row.RevisionId = FieldText(revision, &IULB_DocumentRevision::GetRevisionId).ToUtf8();
        row.TimeText = DateTimeToDisplayText(record->DownloadTime);
        row.Path = record->DownloadPath;
        // Borrowed from List: the pointer is good only until that record is deleted, so rows made
        // before a deletion or a Load must not be used for their Record.
        row.Record = record;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool OpenDownloadedFile(const std::string& Path) {
    if (!FileExists(Path)) return false;
    ComPtr<IClient> client = GetClient();
    if (!client) return false;
    const WideString path(Path);
    WideString kind;
    // OleCheck raises on a failed result, so host errors leave as exceptions; false means a
    // missing file or no client.
    OleCheck(client->GetDocumentKindFromPath(path.c_bstr(), kind.Put()));
    ComPtr<IServerDocument> document;
    OleCheck(client->OpenDocument(kind.c_bstr(), path.c_bstr(), document.Put()));
    if (document) {
        OleCheck(client->ShowDocument(document.Get()));
        return true;
    }
    // The process may write into its parameters; the buffer holds the text and its terminator.
    const std::string parameters = "FileName=" + Path;
    std::vector<char> buffer(parameters.begin(), parameters.end());
    buffer.push_back('\0');
    // The size counts the terminator: "a.txt" gives 14 characters of text and a size of 15.
    RunHostProcessWithResults("Halvane:OpenObject", buffer.data(), int32_t(buffer.size()));
    return true;
}

std::vector<bool> DeleteDownloads(TDownloadList& List, const std::vector<TDownloadRecord*>& Records) {
    std::vector<bool> removed(Records.size(), false);
    for (size_t r = 0; r < Records.size(); ++r) {
        TDownloadRecord* record = Records[r];
        // DeleteDownloadedFile answers true for null, hence the separate test. It also reads the
        // record, which a successful pass frees, so Records must not name one twice.
        if (!record || !DeleteDownloadedFile(record)) continue;
        for (int i = 0; i < List.Count(); ++i) {
            // Matched by pointer, since earlier deletions may have shifted the indexes.
            if (List.GetRecord(i) != record) continue;
            List.Delete(i);
            removed[r] = true;
            break;
        }
    }
    return removed;
}

bool DownloadAgain(TUploadDownloadManager& Manager, const std::string& RevisionGUID, const std::string& Path) {
    if (RevisionGUID.empty()) return false;
    const std::string folder = ExtractFileDir(Path);
    try {
        // A bare file name has no folder and is refused.
        if (folder.empty() || (!DirectoryExists(folder) && !ForceDirectories(folder))) return false;
    } catch (const Exception&) {
        return false;
    }
    std::string error;
    return Manager.DownloadRevision(RevisionGUID, Path, error, false);
}

bool GoToDownloadFolder(const std::string& Path) {
    if (!FileExists(Path)) return false;
    HWND parent = nullptr;
    // Without a client, parent stays null and the shell is still asked to open the folder.
    if (ComPtr<IClient> client = GetClient()) client->GetMainWindowHandle(&parent);
    return ShellOpen(ExtractFileDir(Path), parent);
}

}  // namespace velmora
