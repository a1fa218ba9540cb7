// The document-revision commands every tab frame runs the same way (ids 28 to 37): the requests
// go to the document manager with the frame's caller, their completions come back to the frame.
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Form_WorkspaceSelector.h"
#include "src/panel/Frame_Abstract.h"
#include "src/panel/documents/Form_EditDocumentRevision.h"
#include "src/panel/documents/Form_NewDocumentRevision.h"


namespace {

// The context value of "Move Working Revision..." that names the folder the revision left.
constexpr const char* PreviousFolderValue = "PreviousFolderGUID";

// Without an index the workspace pointer stays nil and goes to records::Text as it is. Command 31
// reads an empty result as "no workspace" and stops before opening its folder dialog.
std::string WorkspaceOfFolder(const std::string& FolderGUID) {
    ComPtr<IULB_Workspace> workspace;
    if (velmora::TLifeCycleIndexPtr index = velmora::LifeCycleManagerInstance()->Index())
        velmora::GetDocumentFolderWorkspace(index.get(), WideString(FolderGUID), workspace);
    return velmora::records::Text(workspace.Get(), &IULB_Workspace::GetGUID);
}

// The caption is looked up by command id, so a caller passes the id of the command it is running.
// The fallback sentence covers a failing call that gave no reason.
void ShowCommandError(uint8_t CommandId, const std::string& Text) {
    ShowWrappedError(Text.empty() ? std::string("An unknown error occurred.") : Text,
                     velmora::CommandErrorCaption(CommandId), 80);
}

}  // namespace

// Runs in three steps: ids outside the range leave at once, 35 is served without a target, and the
// rest need a document revision. Leaving silently matters because derived frames call this first
// and then handle their own ids. A cancelled dialog or a failed lookup ends the command with no
// request sent.
void TAbstractManagerFrame::ExecuteCommand(velmora::TDesignLibraryCommandDetails* Details) {
    using namespace velmora;
    if (!Details || Details->CommandId < 28 || Details->CommandId > 37) return;
    TDocumentManager* manager = GetDocumentManager();
    if (Details->CommandId == 35) {
        manager->ShowDownloadsList();
        return;
    }
    // Asks the target for the revision interface; a record of another kind yields nil, and the
    // command ends without a message.
    ComPtr<IULB_DocumentRevision> revision = ComPtr<IUnknown>(Details->Target).As<IULB_DocumentRevision>();
    if (!revision) return;
    const std::string revisionGUID = velmora::records::Text(revision.Get(), &IULB_DocumentRevision::GetGUID);
    IPortalCaller* caller = Caller().Get();
    switch (Details->CommandId) {
        case 28:
        case 29: {
            // A second reference to the same record: the dialog works through this variable and
            // the request sends what it then holds, while revision stays as it was.
            ComPtr<IULB_DocumentRevision> edited = revision;
            if (RunDocumentRevisionPropertiesDialog(Details->CommandId, edited))
                manager->EditDocumentRevision(caller, nullptr, edited.Get());
            break;
        }
        case 30: {
            ComPtr<IULB_DocumentRevision> released;
            // The dialog fills released, and the request carries both that record and the GUID of
            // the revision the command was started on.
            if (RunReleaseRevisionDialog(revision.Get(), released))
                manager->ReleaseDocumentRevision(caller, nullptr, released.Get(), revisionGUID);
            break;
        }
        case 31: {
            const std::string folderGUID = velmora::records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID);
            const std::string workspaceGUID = WorkspaceOfFolder(folderGUID);
            if (workspaceGUID.empty()) break;
            std::string chosen;
            if (!ChooseDocumentFolder(workspaceGUID, folderGUID, chosen)) break;
            // The old folder travels in the request's context because the other arguments name
            // only the revision and the new folder.
            ComPtr<IInterfaceList> context = NewInterfaceList();
            TLifeCycleManager::SetContextValue(context.Get(), PreviousFolderValue, folderGUID);
            manager->MoveDocumentRevision(caller, context.Get(), revisionGUID, chosen);
            break;
        }
        case 32: {
            TSaveDialog* dialog = SaveDialog();
            std::string folder;
            manager->GetDefaultDownloadFolder(folder);
            WideString localName;
            DocumentRevisionLocalFileName(revision.Get(), localName);
            dialog->InitialDir = folder;
            dialog->FileName = localName.ToUtf8();
            dialog->Filter = "*" + ExtractFileExt(velmora::records::Text(revision.Get(), &IULB_DocumentRevision::GetFilename));
            if (!dialog->Execute() || dialog->FileName.empty()) break;
            const std::string target = dialog->FileName;
            // The name may have been typed by hand, so its folder is checked before the download
            // starts; a missing folder ends the command silently.
            if (!DirectoryExists(ExtractFilePath(target))) break;
            std::string error;
            // A failed download says why, under the command's own caption.
            if (!manager->DownloadRevision(revisionGUID, target, error, true)) ShowCommandError(32, error);
            break;
        }
        case 33: {
            TOpenDialog* dialog = OpenDialog();
            if (!dialog->Execute() || dialog->FileName.empty()) break;
            TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
            // The file is checked against this revision before the upload, and the check needs the
            // index. Without an index, or when the check fails, nothing is sent.
            if (!index || !CheckFileForDocumentRevision(index.get(), WideString(dialog->FileName), WideString(revisionGUID)))
                break;
            manager->UploadWorkingRevisionFile(caller, nullptr, revisionGUID, dialog->FileName);
            break;
        }
        case 34: {
            // The first revision of the document serves as the working one: the selected revision
            // is the source of the copy, the first one its destination. If none is found, no
            // request goes out.
            ComPtr<IULB_DocumentRevision> working;
            manager->GetFirstDocumentRevision(velmora::records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentGUID), working);
            if (working)
                manager->CopyRevisionFileToWorking(caller, nullptr, revisionGUID,
                                                   velmora::records::Text(working.Get(), &IULB_DocumentRevision::GetGUID));
            break;
        }
        case 36:
            manager->LockDocumentRevision(caller, nullptr, revisionGUID);
            break;
        case 37: {
            ComPtr<IULB_DocumentEditRecord> record;
            // Unlocking goes by the GUID of the edit record, not of the revision, so the record is
            // fetched first. No record means no request.
            manager->GetEditRecord(revisionGUID, record);
            if (record) manager->UnlockDocumentRevision(caller, nullptr, velmora::records::Text(record.Get(), &IULB_DocumentEditRecord::GetGUID));
            break;
        }
        // Not reached as the code stands: 35 returned above, and each other id from 28 to 37 has
        // its own case.
        default:
            break;
    }
}
