// The Documents tab's commands and the completions of the requests they send: the folder menu
// (add, rename, move, delete), "Create Document...", and the updates in place when a document
// request of this frame completes. The document-revision commands 28 to 37 are the base's.
#include "platform/dx/TreeList.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/Form_WorkspaceSelector.h"
#include "src/panel/Frame_Preview.h"
#include "src/panel/ParentChainCheck.h"
#include "src/panel/TreeListScopes.h"
#include "src/panel/documents/Form_CreateDocumentWizard.h"
#include "src/panel/documents/Form_DocumentFolderName.h"
#include "src/panel/documents/Frame_DocumentManager.h"

namespace velmora {


namespace {

// Takes the Documents tab's commands from a grid to a request, and from the request's completion
// back to the grids. GetCommandContext offers the command ids and target records for a grid, and
// ExecuteCommand turns a chosen id and target into a dialog and a request to the document manager.
// No row changes at that point. HandleNotification picks the update by the same command ids once a
// request has succeeded, and most updates read the record again from the life-cycle manager by its
// GUID. An id must therefore mean the same in the command sets and in both switches.
constexpr const char* PreviousFolderValue = "PreviousFolderGUID";

// The workspace pointer stays null when there is no index or the lookup finds nothing. Both
// callers read an empty result as "no workspace" and stop before any dialog opens.
std::string FolderWorkspaceGUID(const std::string& FolderGUID) {
    ComPtr<IULB_Workspace> workspace;
    if (TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index())
        GetDocumentFolderWorkspace(index.get(), WideString(FolderGUID), workspace);
    return records::Text(workspace.Get(), &IULB_Workspace::GetGUID);
}

// An empty GUID gives null without asking the life-cycle manager. The folder completions stop on
// null, while GetCommandContext passes it on as a target.
ComPtr<IULB_DocumentFolder> SnapshotFolder(const std::string& GUID) {
    ComPtr<IULB_DocumentFolder> folder;
    if (!GUID.empty()) LifeCycleManagerInstance()->GetDocumentFolder(WideString(GUID), folder);
    return folder;
}

// The first of the notification's sorted ids; empty when it has none.
std::string FirstId(IManagerNotification* Notification) {
    int32_t count = 0;
    // Id 0 is read only when the count is known to be positive. The empty result makes most
    // completion handlers do nothing, but FolderDeleted still reloads the documents.
    if (FAILED(Notification->GetIdCount(&count)) || count <= 0) return {};
    WideString id;
    Notification->GetId(0, id.Put());
    return id.ToUtf8();
}

}  // namespace

// ---- menu

void TDocumentManagerFrame::GetCommandContext(TdxTreeList* Tree, TCommandSet& Commands, IInterfaceList* Targets) {
    // Without a target list the method leaves Commands as the caller set it.
    if (!Targets) return;
    TLifeCycleManager* model = LifeCycleManagerInstance();
    // Records are added unfiltered, so a lookup that found nothing passes a null pointer to the
    // list.
    auto add = [&](IUnknown* Record) { Targets->Add(Record); };
    if (Tree == Grid_Folders) {
        // Two targets are needed here: ExecuteCommand wants a folder for 23, 25, 26 and 27, but a
        // workspace for 24, which adds a top-level folder and so must not depend on a focused row.
        Commands = CommandSetOf({23, 24, 25, 26, 27});
        add(SnapshotFolder(GetFocusedFolderGUID()).Get());
        ComPtr<IULB_Workspace> workspace;
        if (!WorkspaceGUID.empty()) model->GetWorkspace(WideString(WorkspaceGUID), workspace);
        add(workspace.Get());
    } else if (Tree == Grid_Documents) {
        // Command 22 is offered only on this grid. It creates a document in a folder, which is why
        // the focused folder is added after the revision.
        Commands = CommandSetOf({22, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37});
        ComPtr<IULB_DocumentRevision> revision;
        const std::string revisionGUID = GetFocusedDocumentRevisionGUID();
        if (!revisionGUID.empty()) model->GetDocumentRevision(WideString(revisionGUID), revision);
        add(revision.Get());
        add(SnapshotFolder(GetFocusedFolderGUID()).Get());
    } else if (Tree == Grid_Revisions) {
        // The same set as for the documents grid without 22, so no folder target is needed. The
        // revision comes from the focused row of this grid, not from the focused document.
        Commands = CommandSetOf({28, 29, 30, 31, 32, 33, 34, 35, 36, 37});
        ComPtr<IULB_DocumentRevision> revision;
        const std::string revisionGUID = GetFocusedRevisionGUID();
        if (!revisionGUID.empty()) model->GetDocumentRevision(WideString(revisionGUID), revision);
        add(revision.Get());
    }
}

// The base class handles the command first, whatever its id and even when Details is null. The
// switch then acts on 22 to 27 only, and a target that lacks the interface its case needs ends in
// no action.
void TDocumentManagerFrame::ExecuteCommand(TDesignLibraryCommandDetails* Details) {
    TAbstractManagerFrame::ExecuteCommand(Details);
    if (!Details) return;
    ComPtr<IUnknown> target = Details->Target;
    ComPtr<IULB_DocumentFolder> folder = target.As<IULB_DocumentFolder>();
    switch (Details->CommandId) {
        case 22:
            if (folder) CreateDocumentInFolder(folder.Get());
            break;
        case 23:
            if (folder) AddSubfolder(folder.Get());
            break;
        case 24:
            // The only case that works on a workspace, so it makes its own cast instead of using
            // the folder taken above.
            if (ComPtr<IULB_Workspace> workspace = target.As<IULB_Workspace>()) AddTopLevelFolder(workspace.Get());
            break;
        case 25:
            if (folder) RenameFolder(folder.Get());
            break;
        case 26:
            if (folder) MoveFolder(folder.Get());
            break;
        case 27:
            if (folder) DeleteFolder(folder.Get());
            break;
        default:
            break;
    }
}

// ---- folder and document commands

void TDocumentManagerFrame::CreateDocumentInFolder(IULB_DocumentFolder* Folder) {
    const std::string folderGUID = records::Text(Folder, &IULB_DocumentFolder::GetGUID);
    const std::string workspaceGUID = FolderWorkspaceGUID(folderGUID);
    // A folder whose workspace cannot be found ends the command without a message, as the wizard
    // needs both GUIDs.
    if (workspaceGUID.empty()) return;
    RunCreateDocumentWizard(workspaceGUID, folderGUID, Caller().Get(), nullptr);
}

// A dialog that returns false sends nothing. The new row appears only when FolderAdded handles the
// completion of command 23.
void TDocumentManagerFrame::AddSubfolder(IULB_DocumentFolder* Folder) {
    std::string name;
    if (RunAddFolderDialog(name))
        GetDocumentManager()->AddDocumentSubFolder(Caller().Get(), nullptr, records::Text(Folder, &IULB_DocumentFolder::GetGUID),
                                                   name);
}

// Differs from AddSubfolder in sending a workspace GUID instead of a parent folder. Both
// completions go to FolderAdded, which tells them apart by the new folder's parent GUID.
void TDocumentManagerFrame::AddTopLevelFolder(IULB_Workspace* Workspace) {
    std::string name;
    if (RunAddFolderDialog(name))
        GetDocumentManager()->AddRootDocumentFolder(Caller().Get(), nullptr, records::Text(Workspace, &IULB_Workspace::GetGUID),
                                                    name);
}

// The row and the caption keep the old name until FolderRenamed runs, so a request that fails
// needs no undo here.
void TDocumentManagerFrame::RenameFolder(IULB_DocumentFolder* Folder) {
    const std::string folderGUID = records::Text(Folder, &IULB_DocumentFolder::GetGUID);
    std::string name;
    // The document manager sends nothing for the name the folder already has.
    if (RunRenameFolderDialog(folderGUID, name))
        GetDocumentManager()->RenameDocumentFolder(Caller().Get(), nullptr, folderGUID, name);
}

void TDocumentManagerFrame::MoveFolder(IULB_DocumentFolder* Folder) {
    const std::string folderGUID = records::Text(Folder, &IULB_DocumentFolder::GetGUID);
    const std::string workspaceGUID = FolderWorkspaceGUID(folderGUID);
    if (workspaceGUID.empty()) return;
    // The chooser opens on the folder's present place: its parent folder or, when it has none, its
    // workspace. A folder F inside P preselects P; a top-level F of workspace W preselects W.
    std::string preselect = records::Text(Folder, &IULB_DocumentFolder::GetParentDocumentFolderGUID);
    if (preselect.empty()) preselect = records::Text(Folder, &IULB_DocumentFolder::GetWorkspaceGUID);
    std::string chosenFolder, chosenWorkspace;
    if (!ChooseDocumentFolderOrRoot(workspaceGUID, preselect, folderGUID, chosenFolder, chosenWorkspace)) return;
    // Under itself or one of its own subfolders the folder would leave the tree for good.
    if (!chosenFolder.empty() && IsSelfOrDescendant(folderGUID, chosenFolder, DocumentFolderParentOf)) {
        ShowWrappedError(FolderIntoItselfText, "Error Moving Folder", 80);
        return;
    }
    // The workspace goes before the folder here, while the chooser returns them the other way
    // round. Both are strings, so swapping them would still compile.
    GetDocumentManager()->MoveDocumentFolder(Caller().Get(), nullptr, folderGUID, chosenWorkspace, chosenFolder);
}

// The row stays until FolderDeleted runs, so declining the question or a failed request leaves the
// tree as it was.
void TDocumentManagerFrame::DeleteFolder(IULB_DocumentFolder* Folder) {
    const std::string question = "Are you sure you want to delete the folder: \r\n" +
                                 records::Text(Folder, &IULB_DocumentFolder::GetDocumentFolderName) + "?";
    if (ConfirmWithCaption("Confirm Delete Folder", question))
        GetDocumentManager()->DeleteDocumentFolder(Caller().Get(), nullptr, records::Text(Folder, &IULB_DocumentFolder::GetGUID));
}

// ---- completions

void TDocumentManagerFrame::HandleNotification(IPortalNotification* Notification) {
    // The base class sees every notification first, including those that the checks below turn
    // away.
    TAbstractManagerFrame::HandleNotification(Notification);
    ComPtr<IDocumentManagerNotification> notification;
    if (!Notification || !Supports(Notification, &notification)) return;
    bool success = false;
    // A failed request ends here. The grids need no repair, because the commands change no rows
    // when they send.
    if (FAILED(notification->GetSuccess(&success)) || !success) return;
    // Starts at 0, which has no case below, so a call that sets no id falls to the default.
    uint8_t command = 0;
    notification->GetCommandId(&command);
    // What the id names depends on the command: a folder for 23 to 27, a document revision for 22,
    // 28, 31, 33 and 34, and an edit record for 36 and 37.
    const std::string id = FirstId(notification.Get());
    switch (command) {
        case 22:
            DocumentCreated(id);
            break;
        case 23:
        case 24:
            FolderAdded(id);
            break;
        case 25:
            FolderRenamed(id);
            break;
        case 26:
            FolderMoved(id);
            break;
        case 27:
            FolderDeleted(id);
            break;
        case 28:
            RevisionEdited(id);
            break;
        case 30:
            // The id is not used here; the documents are reloaded whichever folder is focused.
            ReloadDocuments();
            break;
        // The braces are needed: without them later cases would jump past the initialisation of
        // data, which does not compile. The revision's record knows only its new folder, so the
        // old one is taken from the notification's data.
        case 31: {
            ComPtr<IInterfaceList> data;
            notification->GetData(data.Put());
            RevisionMoved(id, TLifeCycleManager::ContextValue(data.Get(), PreviousFolderValue));
            break;
        }
        case 33:
        case 34:
            RevisionFileChanged(id);
            break;
        case 36:
            // Commands 36 and 37 share one handler, and the flag says whether the lock was set or
            // released.
            RevisionLockChanged(id, true);
            break;
        case 37:
            RevisionLockChanged(id, false);
            break;
        default:
            break;
    }
}

// Reloads only when the new revision lies in the focused folder, because the documents of another
// folder are not on show.
void TDocumentManagerFrame::DocumentCreated(const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) return;
    ComPtr<IULB_DocumentRevision> revision;
    LifeCycleManagerInstance()->GetDocumentRevision(WideString(RevisionGUID), revision);
    if (revision &&
        WideStringsEqual(records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID), GetFocusedFolderGUID()))
        ReloadDocuments();
}

void TDocumentManagerFrame::FolderAdded(const std::string& FolderGUID) {
    ComPtr<IULB_DocumentFolder> folder = SnapshotFolder(FolderGUID);
    // A folder already shown (the completion came twice, or a refresh was quicker) keeps its row.
    if (!folder || FindFolderNode(FolderGUID)) return;
    const std::string parentGUID = records::Text(folder.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID);
    bool added = false;
    {
        // The inner block ends the life of this update object before ReloadDocuments runs below.
        TTreeUpdate update(Grid_Folders);
        if (!parentGUID.empty()) {
            // When the parent has no row, nothing is added and the documents are not reloaded.
            if (TdxTreeListNode* parent = FindFolderNode(parentGUID)) {
                FillFolderNode(Grid_Folders->AddChild(parent), folder.Get());
                // Expanded after the child is in place, so that the new folder can be seen.
                parent->SetExpanded(true);
                added = true;
            }
        } else if (WideStringsEqual(records::Text(folder.Get(), &IULB_DocumentFolder::GetWorkspaceGUID), WorkspaceGUID) &&
                   !WorkspaceGUID.empty()) {
            // Reached only for a folder without a parent whose workspace is the one shown. The
            // extra test for an empty WorkspaceGUID keeps two empty GUIDs from counting as a
            // match.
            FillFolderNode(Grid_Folders->Add(), folder.Get());
            added = true;
        }
    }
    if (added) ReloadDocuments();
}

// Fills the existing row again from the fresh record. The documents caption also depends on the
// folder, so it is renewed when that folder is focused; the documents themselves need no reload.
void TDocumentManagerFrame::FolderRenamed(const std::string& FolderGUID) {
    ComPtr<IULB_DocumentFolder> folder = SnapshotFolder(FolderGUID);
    if (!folder) return;
    if (TdxTreeListNode* node = FindFolderNode(FolderGUID)) FillFolderNode(node, folder.Get());
    if (WideStringsEqual(FolderGUID, GetFocusedFolderGUID())) SetDocumentsCaption(FolderGUID);
}

void TDocumentManagerFrame::FolderMoved(const std::string& FolderGUID) {
    ComPtr<IULB_DocumentFolder> folder = SnapshotFolder(FolderGUID);
    // Both the record and the row must exist: the record gives the new place, the row is what
    // moves.
    TdxTreeListNode* node = folder ? FindFolderNode(FolderGUID) : nullptr;
    if (!node) return;
    const std::string parentGUID = records::Text(folder.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID);
    if (!parentGUID.empty()) {
        // If the new parent has no row, the moved row stays where it is.
        TdxTreeListNode* parent = FindFolderNode(parentGUID);
        // A node never goes below itself, whatever the snapshot says.
        if (!parent || parent == node || node->IsParentOf(parent)) return;
        node->MoveTo(parent, natlAddChild);
        parent->SetExpanded(true);
    } else if (!records::Text(folder.Get(), &IULB_DocumentFolder::GetWorkspaceGUID).empty()) {
        // With no parent folder the row goes to the top level, which is what the null destination
        // stands for.
        node->MoveTo(nullptr, natlAdd);
    }
}

void TDocumentManagerFrame::FolderDeleted(const std::string& FolderGUID) {
    // Works from the GUID alone, since a deleted folder may no longer have a record to read. The
    // row goes first, so the reload runs against a tree without it, and it runs even when no row
    // was found.
    if (TdxTreeListNode* node = FindFolderNode(FolderGUID)) node->Free();
    ReloadDocuments();
}

// Reloads without comparing folders, unlike DocumentCreated, but only if the revision can still be
// read.
void TDocumentManagerFrame::RevisionEdited(const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) return;
    ComPtr<IULB_DocumentRevision> revision;
    LifeCycleManagerInstance()->GetDocumentRevision(WideString(RevisionGUID), revision);
    if (revision) ReloadDocuments();
}

// A move concerns two folders. For a move from A to B, a focused A must lose the document and a
// focused B must gain it; with C focused nothing is reloaded.
void TDocumentManagerFrame::RevisionMoved(const std::string& RevisionGUID, const std::string& PreviousFolderGUID) {
    if (RevisionGUID.empty()) return;
    ComPtr<IULB_DocumentRevision> revision;
    LifeCycleManagerInstance()->GetDocumentRevision(WideString(RevisionGUID), revision);
    if (!revision) return;
    const std::string focused = GetFocusedFolderGUID();
    // Without this test an empty focus could match an empty previous folder and cause a needless
    // reload.
    if (focused.empty()) return;
    if (WideStringsEqual(focused, records::Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID)) ||
        WideStringsEqual(focused, PreviousFolderGUID))
        ReloadDocuments();
}

void TDocumentManagerFrame::RevisionFileChanged(const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) return;
    // The preview is touched only when the changed revision is the focused one and a preview frame
    // exists.
    if (WideStringsEqual(RevisionGUID, GetFocusedRevisionGUID()) && PreviewFrame) {
        // A preview that could not load the old file has forgotten its revision: show the new one.
        if (WideStringsEqual(PreviewFrame->ShownRevisionGUID(), RevisionGUID))
            PreviewFrame->ReloadRevision();
        else
            PreviewFrame->ShowRevision(RevisionGUID);
    }
    // The date is updated for every changed file, whether or not its revision is focused.
    UpdateRevisionDate(RevisionGUID);
}

// The id names an edit record, not a revision, so the record is read to get from it to the working
// revision and its row. This holds for a release too: if the record cannot be read, the row keeps
// its lock cells.
void TDocumentManagerFrame::RevisionLockChanged(const std::string& EditRecordGUID, bool Locked) {
    if (EditRecordGUID.empty()) return;
    ComPtr<IULB_DocumentEditRecord> record;
    LifeCycleManagerInstance()->GetDocumentEditRecord(WideString(EditRecordGUID), record);
    if (!record) return;
    TdxTreeListNode* row =
        FindRevisionNode(records::Text(record.Get(), &IULB_DocumentEditRecord::GetDocumentWorkingRevisionGUID));
    // The row is missing when the revision is not among those listed, and then there is nothing to
    // update. Null in place of the record stands for the unlocked state.
    if (row) FillLockCells(row, Locked ? record.Get() : nullptr);
}

}  // namespace velmora
