// The document manager's chains on folders, documents, revision properties and locks.
//
// Creation is three steps: the document, then its working revision and the revision's first
// file, then (with EditFile) the lock. Whatever goes wrong after the document exists deletes what
// the chain made (the revision before the document) before the requester hears of it, so a
// failed creation leaves neither records nor a stored object behind. A lock that fails after the
// document exists is shown to the user, and the creation still succeeds.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "rtl/RT_ClientProcs.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/documents/FileCacheManager.h"
#include "src/documents/UploadDownloadManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "platform/rtl/PartFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace velmora {

using namespace docmgr;
using records::GUIDOf;
using records::Text;

namespace {

TLifeCycleManager& RequestsModel() { return *LifeCycleManagerInstance(); }

// Runs a send; a cache that raises has not taken the request.
template <class TSend>
bool Sent(TSend&& Send) {
    // A refusal (false) and an exception derived from std::exception come out alike, so the
    // request methods have one answer for "not taken". Anything else thrown passes through.
    try {
        return Send();
    } catch (const std::exception&) {
        return false;
    }
}

// ---- single-request completions

enum class TNameFrom { FolderName, Folder, Revision };

// One row of wording for a routine that ends a lone request. Head is joined with the name of the
// folder or revision; Anonymous is a whole sentence of its own, used when no name can be found.
struct TSingleMessage {
    const char* Routine;
    const char* Head;
    TNameFrom NameFrom;
    const char* Anonymous;
};

// Routine must match the text the request methods write under TargetRoutineValue. A routine
// without a row gets no message from Notify_SingleRequest, and StepRaised handles it in its later
// branches, so a new lone request needs a row here as well as its own method.
const TSingleMessage SingleMessages[] = {
    {"Notify_AddDocumentFolder", "Unable to add folder", TNameFrom::FolderName, "Unable to add folder."},
    {"Notify_RenameDocumentFolder", "Unable to rename folder", TNameFrom::Folder, "Unable to rename folder."},
    {"Notify_MoveDocumentFolder", "Unable to move folder", TNameFrom::Folder, "Unable to move folder."},
    {"Notify_DeleteDocumentFolder", "Unable to delete folder", TNameFrom::Folder, "Unable to delete folder."},
    {"Notify_EditDocumentRevision", "Unable to edit properties for document revision", TNameFrom::Revision,
     "Unable to edit document revision properties."},
    {"Notify_MoveDocumentRevision", "Unable to move document working revision", TNameFrom::Revision,
     "Unable to move document working revision to another folder."},
    {"Notify_LockDocumentRevision", "Unable to lock document revision", TNameFrom::Revision,
     "Unable to lock document revision."},
    {"Notify_UnlockDocumentRevision", "Unable to unlock document revision", TNameFrom::Revision,
     "Unable to unlock document revision."},
};

// The pointer leads into the static table, so it stays valid and is not the caller's to free. Null
// is an ordinary answer: the creation steps, such as Notify_AddDocument, have no row.
const TSingleMessage* SingleMessageOf(const std::string& Routine) {
    for (const TSingleMessage& message : SingleMessages)
        if (IsSameText(Routine, message.Routine)) return &message;
    return nullptr;
}

// The name is looked up when the failure is reported, not when the request was sent. With an empty
// name, a failed folder rename reads "Unable to rename folder." instead of a head with nothing
// after it.
std::string SingleFailureHead(const TSingleMessage& Message, IInterfaceList* Context) {
    std::string name;
    switch (Message.NameFrom) {
        case TNameFrom::FolderName:
            // A folder that failed to be added has no record to look up, so its name comes from
            // the context, where AddFolder put it.
            name = Value(Context, FolderNameValue);
            break;
        case TNameFrom::Folder:
            name = Text(SnapshotFolder(Value(Context, FolderGUIDValue)).Get(), &IULB_DocumentFolder::GetDocumentFolderName);
            break;
        case TNameFrom::Revision:
            name = Text(SnapshotRevision(Value(Context, RevisionGUIDValue)).Get(), &IULB_DocumentRevision::GetTitle);
            break;
    }
    return name.empty() ? std::string(Message.Anonymous) : Named(Message.Head, name);
}

// ---- creation

std::string CreationHead(IInterfaceList* Context) {
    return Named("Unable to create document", Value(Context, DocumentIDValue));
}

// Ends a creation chain that failed after its document (and perhaps its revision) was written.
void FailCreation(TDocumentManager& Manager, IManagerCallData* CallData, IInterfaceList* Context,
                  const std::string& RevisionGUID, const std::string& Message) {
    // The document's GUID is read from the context, so NewDocumentGUIDValue has to be set before
    // this is called. The revision's GUID is an argument because a failing step may know it before
    // it is recorded there, or have none at all.
    DeleteUnfollowed(Manager, Value(Context, NewDocumentGUIDValue), RevisionGUID);
    NotifyFailure(CallData, Message);
}

// Shown directly instead of through the call data, because the requester is still told that the
// creation succeeded. An empty reason leaves the headline without a second line.
void ShowLockFailure(IInterfaceList* Context, const std::string& Reason) {
    std::string message = Named("Unable to lock working revision of document", Value(Context, DocumentIDValue));
    if (!Reason.empty()) message += CRLF + Reason;
    ShowWrappedError(message, "Error Locking Document Revision", 80);
}

// Stores an empty first file for a document made without one. It is made new at the revision's
// place in the file cache (a place no other revision's record claims and where nothing stands),
// never over what stands there: should a file have come to that name meanwhile (another host), it
// may hold the person's unsent work. Then the new document's empty file is stored from a file of
// its own beside it, and the cache keeps no copy of it.
bool UploadEmptyFile(TDocumentManager& Manager, IULB_DocumentRevision* Revision, IULB_Workspace* Workspace,
                     std::string& Error) {
    std::string path;
    GetFileCacheManager()->GetLocalPath(Revision, Workspace, path);
    if (path.empty()) {
        Error = "The file cache has no place for the new revision's file.";
        return false;
    }
    const std::string guid = GUIDOf(Revision);
    // O_EXCL makes the test for an existing file and the creation one step. Without it, a file
    // appearing between a separate check and the open would be opened and then uploaded as the new
    // document's content.
    const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made >= 0) {
        ::close(made);
        // With a file made here, the upload is the same as for a file the user chose. The deletion
        // below is reached only when this call created the file, so it cannot remove one that
        // stood there before.
        if (Manager.UploadRevisionFile(Workspace, guid, path, Error)) return true;
        // The empty file made for this revision goes with it.
        DeleteFile(path);
        return false;
    }
    // A folder in the way is no file of anyone's: the creation fails as any file that cannot be made.
    int reason = errno;
    // An exclusive create reports EEXIST for a directory as well as for a file. Turning the
    // directory case into EISDIR sends it to the throw below; left as EEXIST it would be taken for
    // somebody's file and the upload would go on from a part file.
    if (reason == EEXIST && DirectoryExists(path)) reason = EISDIR;
    // The exception bypasses the FailCreation call in Notify_AddDocumentRevision. StepRaised holds
    // the matching cleanup for that routine and takes both GUIDs from the context.
    if (reason != EEXIST) throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(reason));
    std::string own;
    // Declared before the part file is made, so it is destroyed after the upload and the unlink,
    // on the early return as well.
    const TTakenPartsRelease release;
    const int empty = CreatePartFile(path, own, Error);
    if (empty < 0) return false;
    ::close(empty);
    // The source is the part file, since the file at path belongs to someone else and must not be
    // sent as this revision's content. The part file is unlinked whether or not the upload
    // succeeded.
    const bool uploaded = Manager.Transfers().UploadFile(Workspace, guid, own, Error, false);
    ::unlink(own.c_str());
    // Only a success is noted here. A failure travels back in Error and becomes part of the
    // creation's failure message.
    if (uploaded)
        std::fprintf(stderr,
                     "Velmora: \"%s\" already holds a file, which is left as it is; the new document starts empty "
                     "with no copy in the file cache.\n",
                     path.c_str());
    return uploaded;
}

// ---- folders

// Whether Candidate is Folder itself or lies below it (the walk stops at a cycle already there).
bool IsInSubtree(const std::string& Folder, const std::string& Candidate) {
    // The walk climbs from Candidate through its parents. With A holding B and B holding C,
    // IsInSubtree(A, C) visits C, B and A and answers true, while IsInSubtree(C, A) visits A,
    // finds no parent and answers false. A folder met a second time fails the insert and ends the
    // loop.
    std::set<std::string> seen;
    for (std::string current = Candidate; !current.empty() && seen.insert(current).second;) {
        if (current == Folder) return true;
        current = Text(SnapshotFolder(current).Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID);
    }
    return false;
}

}  // namespace

namespace docmgr {

// Shared end of the folder, revision and lock requests that take one round trip. The routine's
// name is taken from the context, not from the parameter, and picks the wording.
void Notify_SingleRequest(TDocumentManager&, const std::string&, IUnknown* Result, IInterfaceList* Context) {
    ComPtr<IManagerCallData> callData;
    // Without a caller there is nobody to tell, and a lone request has no later step to start, so
    // nothing else is left to do.
    if (!FindCallData(Context, callData) || !callData->GetCaller()) return;
    const std::string routine = Value(Context, TargetRoutineValue);
    const TSingleMessage* message = SingleMessageOf(routine);
    if (!message) return;
    if (WriteSucceeded(Result))
        NotifySuccess(callData.Get(), Result);
    else
        NotifyFailure(callData.Get(), WithPortalText(SingleFailureHead(*message, Context), Result));
}

// Ends the first step of a creation and sends the second. AddDocument placed the revision in the
// context; here it is tied to the document just written and sent with the same context.
void Notify_AddDocument(TDocumentManager& Manager, const std::string&, IUnknown* Result, IInterfaceList* Context) {
    ComPtr<IManagerCallData> callData;
    if (!FindCallData(Context, callData)) return;
    // Read before success is tested, so that a document written by a request that otherwise failed
    // can still be named for deletion below.
    const std::string documentGUID = FirstWrittenGUID(Result);
    ComPtr<IULB_DocumentRevision> revision;
    ComPtr<IULB_Document> document = WriteSucceeded(Result) ? SnapshotDocument(documentGUID) : nullptr;
    if (!document || !FindRevisionInContext(Context, revision)) {
        // A document the portal wrote but this chain cannot go on with is not left behind.
        DeleteUnfollowed(Manager, documentGUID, {});
        // If the document was found, the trouble is the revision missing from the context, and the
        // portal's result would not explain it. It is therefore passed on only when the document
        // itself is absent.
        NotifyFailure(callData.Get(), WithPortalText(CreationHead(Context), document ? nullptr : Result));
        return;
    }
    // Must precede the send: FailCreation and StepRaised find the document to delete through this
    // value, and the later steps run with the same context.
    SetValue(Context, NewDocumentGUIDValue, documentGUID);
    // Names the routine that is to receive the next answer. Left unchanged, the context would
    // still name this step when the revision's answer arrives.
    SetValue(Context, TargetRoutineValue, "Notify_AddDocumentRevision");
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetOwnerWorkspaceGUID,
                     Text(document.Get(), &IULB_Document::GetOwnerWorkspaceGUID));
    // The link can be made only now, because the document's GUID is known from the portal's
    // result. The owner workspace above likewise comes from the document as stored, not from what
    // the caller filled in.
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetDocumentGUID, documentGUID);
    OleCheck(revision->SetCreatedDate(LocalTimeToUTC(Now())));
    // The document exists by now, so a send that is not taken has to remove it. No revision was
    // written yet, hence the empty revision GUID.
    if (!Sent([&] { return RequestsModel().AddDocumentRevisions(false, records::ListOfOne(revision.Get()).Get(), Manager.Caller(), Context); }))
        FailCreation(Manager, callData.Get(), Context, {}, CreationHead(Context) + CRLF + UnsentText);
}

// Ends the second step: stores the first file, then either reports success or asks for the lock.
// Each failure up to the end of the upload undoes the creation; from there on the document stays.
void Notify_AddDocumentRevision(TDocumentManager& Manager, const std::string&, IUnknown* Result,
                                IInterfaceList* Context) {
    ComPtr<IManagerCallData> callData;
    if (!FindCallData(Context, callData)) return;
    const std::string revisionGUID = FirstWrittenGUID(Result);
    // A write reported as successful whose revision is not in the snapshot counts as a failure
    // too, since the upload needs the record for its workspace and its place in the cache.
    ComPtr<IULB_DocumentRevision> revision = WriteSucceeded(Result) ? SnapshotRevision(revisionGUID) : nullptr;
    if (!revision) {
        FailCreation(Manager, callData.Get(), Context, revisionGUID, WithPortalText(CreationHead(Context), Result));
        return;
    }
    // Recorded before the upload, which can raise. StepRaised would otherwise have no revision
    // GUID and could name only the document for deletion.
    SetValue(Context, NewRevisionGUIDValue, revisionGUID);
    ComPtr<IULB_Workspace> workspace =
        SnapshotWorkspace(Text(revision.Get(), &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    const std::string file = Value(Context, FilePathValue);
    std::string error;
    bool uploaded = false;
    // No path means the user chose no file, and an empty one is stored. A path that was given is
    // checked again, because the file may have gone since AddDocument looked, two portal requests
    // earlier.
    if (file.empty())
        uploaded = UploadEmptyFile(Manager, revision.Get(), workspace.Get(), error);
    else if (!FileExists(file))
        error = "The file \"" + file + "\" no longer exists.";
    else
        uploaded = Manager.UploadRevisionFile(workspace.Get(), revisionGUID, file, error);
    if (!uploaded) {
        // With ID "D-7" and error "timed out" the text is "Unable to create document: D-7.
        // Uploading of file failed: timed out". Without an ID it is "Unable to create document.
        // Uploading of file failed: timed out".
        std::string message = Value(Context, DocumentIDValue).empty()
                                  ? std::string("Unable to create document. Uploading of file failed")
                                  : "Unable to create document: " + Value(Context, DocumentIDValue) +
                                        ". Uploading of file failed";
        if (!error.empty()) message += ": " + error;
        FailCreation(Manager, callData.Get(), Context, revisionGUID, message);
        return;
    }
    bool editFile = false;
    TryTextToBoolean(Value(Context, EditFileValue), editFile);
    // Without EditFile the chain ends here: no lock is requested and the document is not opened.
    if (!editFile) {
        NotifySuccessWithIds(callData.Get(), revisionGUID);
        return;
    }
    // Set before the call below, which sends the lock request with this same context and does not
    // choose a routine itself.
    SetValue(Context, TargetRoutineValue, "Notify_LockDocumentRevision_NewDoc");
    // Once the request is taken, Notify_LockDocumentRevision_NewDoc reports the success. Notifying
    // here as well would tell the requester twice.
    if (AddActiveEditRecord(Manager, revisionGUID, Context)) return;
    // No signed-in user, or the lock not sent: a failed lock of an existing document.
    ShowLockFailure(Context, RequestsModel().GetCurrentUserGUID().empty() ? "No user is signed in to the portal."
                                                                  : std::string(UnsentText));
    NotifySuccessWithIds(callData.Get(), revisionGUID);
}

// Ends the optional third step. The result decides only whether the document is opened or a lock
// message shown; the requester hears of success in both cases.
void Notify_LockDocumentRevision_NewDoc(TDocumentManager& Manager, const std::string&, IUnknown* Result,
                                        IInterfaceList* Context) {
    ComPtr<IManagerCallData> callData;
    if (!FindCallData(Context, callData)) return;
    const std::string revisionGUID = Value(Context, NewRevisionGUIDValue);
    // If the revision has left the snapshot while the lock was on its way, there is nothing to
    // open and no lock worth a message, so both are skipped.
    if (SnapshotRevision(revisionGUID)) {
        if (WriteSucceeded(Result)) {
            Manager.OpenRevisionDocument(revisionGUID);
        } else {
            ShowLockFailure(Context, PortalErrorText(Result));
        }
    }
    // The document exists either way.
    NotifySuccessWithIds(callData.Get(), revisionGUID);
}

// A lock is an active edit record that ties the signed-in user to a working revision. True means
// only that the request was taken; the outcome goes to the routine named in Context, which the
// caller must have set. LockDocumentRevision and the creation chain both use it.
bool AddActiveEditRecord(TDocumentManager& Manager, const std::string& RevisionGUID, IInterfaceList* Context) {
    ComPtr<IULB_DocumentRevision> revision = SnapshotRevision(RevisionGUID);
    const std::string user = RequestsModel().GetCurrentUserGUID();
    if (!revision || user.empty()) return false;
    ComPtr<IULB_DocumentEditRecord> record;
    RequestsModel().NewDocumentEditRecord(record);
    if (!record) return false;
    records::SetText(record.Get(), &IULB_DocumentEditRecord::SetOwnerWorkspaceGUID,
                     Text(revision.Get(), &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    records::SetText(record.Get(), &IULB_DocumentEditRecord::SetOwnedByGUID, user);
    records::SetText(record.Get(), &IULB_DocumentEditRecord::SetDocumentWorkingRevisionGUID, RevisionGUID);
    // Active marks the lock as held. UnlockDocumentRevision later sets it to 0 on this record and
    // does not delete it.
    OleCheck(record->SetActive(1));
    OleCheck(record->SetTimeRetrieved(LocalTimeToUTC(Now())));
    return Sent([&] {
        return RequestsModel().AddDocumentEditRecords(false, records::ListOfOne(record.Get()).Get(), Manager.Caller(), Context);
    });
}

// Turns an exception in a completion step into that step's ordinary failure ending. The context
// serves as the chain's memory here: the GUIDs recorded so far tell what has to be deleted.
void StepRaised(TDocumentManager& Manager, const std::string& Routine, IInterfaceList* Context,
                const std::string& Reason) {
    ComPtr<IManagerCallData> callData;
    if (!FindCallData(Context, callData)) return;
    std::string head;
    if (const TSingleMessage* message = SingleMessageOf(Routine)) {
        head = SingleFailureHead(*message, Context);
    } else if (IsSameText(Routine, "Notify_AddDocument") || IsSameText(Routine, "Notify_AddDocumentRevision")) {
        head = CreationHead(Context);
        // The revision GUID is recorded only in the second step, so after a raise in
        // Notify_AddDocument at most the document is named.
        DeleteUnfollowed(Manager, Value(Context, NewDocumentGUIDValue), Value(Context, NewRevisionGUIDValue));
    } else if (IsSameText(Routine, "Notify_LockDocumentRevision_NewDoc")) {
        // The document exists: the creation succeeded, only the lock's end went wrong.
        ShowLockFailure(Context, Reason);
        NotifySuccessWithIds(callData.Get(), Value(Context, NewRevisionGUIDValue));
        return;
    } else {
        head = ReleaseFailureHead(Context);
        // No document GUID is passed, so a chain ending here can have only the revision it
        // recorded deleted, never a document.
        DeleteUnfollowed(Manager, {}, Value(Context, NewRevisionGUIDValue));
    }
    NotifyFailure(callData.Get(), head + CRLF + Reason);
}

}  // namespace docmgr

// ---- folders

bool TDocumentManager::AddDocumentSubFolder(IPortalCaller* Caller, IInterfaceList* UserContext,
                                            const std::string& ParentFolderGUID, const std::string& Name) {
    if (ParentFolderGUID.empty() || Name.empty()) return false;
    ComPtr<IULB_DocumentFolder> parent = SnapshotFolder(ParentFolderGUID);
    if (!parent) return false;
    // A subfolder is placed by its parent alone: it takes over the parent's owner workspace, and
    // its own workspace GUID stays empty. AddRootDocumentFolder does the reverse, giving a
    // workspace and no parent.
    return AddFolder(Caller, UserContext, cmdAddSubfolder, Name,
                     Text(parent.Get(), &IULB_DocumentFolder::GetOwnerWorkspaceGUID), ParentFolderGUID, {});
}

bool TDocumentManager::AddRootDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext,
                                             const std::string& WorkspaceGUID, const std::string& Name) {
    if (WorkspaceGUID.empty() || Name.empty()) return false;
    return AddFolder(Caller, UserContext, cmdAddTopLevelFolder, Name, WorkspaceGUID, {}, WorkspaceGUID);
}

// Common part of both ways to add a folder. It relies on its callers to pass either a parent or a
// workspace and to leave the other empty. False means that no request is under way and no
// completion will follow.
bool TDocumentManager::AddFolder(IPortalCaller* Caller, IInterfaceList* UserContext, uint8_t CommandId,
                                 const std::string& Name, const std::string& OwnerWorkspaceGUID,
                                 const std::string& ParentFolderGUID, const std::string& WorkspaceGUID) {
    ComPtr<IULB_DocumentFolder> folder;
    RequestsModel().NewDocumentFolder(folder);
    if (!folder) return false;
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, CommandId);
    // The only handle a failure message has on the folder, which has no GUID until the portal has
    // written it.
    SetValue(context.Get(), FolderNameValue, Name);
    SetValue(context.Get(), TargetRoutineValue, "Notify_AddDocumentFolder");
    records::SetText(folder.Get(), &IULB_DocumentFolder::SetOwnerWorkspaceGUID, OwnerWorkspaceGUID);
    records::SetText(folder.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, WorkspaceGUID);
    records::SetText(folder.Get(), &IULB_DocumentFolder::SetParentDocumentFolderGUID, ParentFolderGUID);
    records::SetText(folder.Get(), &IULB_DocumentFolder::SetDocumentFolderName, Name);
    OleCheck(folder->SetActive(1));
    records::SetText(folder.Get(), &IULB_DocumentFolder::SetOwnedByGUID, RequestsModel().GetCurrentUserGUID());
    return Sent([&] {
        return RequestsModel().AddDocumentFolders(false, records::ListOfOne(folder.Get()).Get(), this->Caller(), context.Get());
    });
}

bool TDocumentManager::RenameDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext,
                                            const std::string& FolderGUID, const std::string& NewName) {
    if (FolderGUID.empty() || NewName.empty()) return false;
    ComPtr<IULB_DocumentFolder> folder = SnapshotFolder(FolderGUID);
    // An unchanged name is refused without a request, so the caller gets false and no
    // notification.
    if (!folder || Text(folder.Get(), &IULB_DocumentFolder::GetDocumentFolderName) == NewName) return false;
    // The change is made on a copy, so the snapshot's record keeps its old name if the portal
    // refuses the request.
    ComPtr<IULB_DocumentFolder> clone = records::CloneRecord(folder.Get());
    if (!clone) return false;
    records::SetText(clone.Get(), &IULB_DocumentFolder::SetDocumentFolderName, NewName);
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdRenameFolder);
    SetValue(context.Get(), FolderGUIDValue, FolderGUID);
    SetValue(context.Get(), TargetRoutineValue, "Notify_RenameDocumentFolder");
    return Sent([&] {
        return RequestsModel().UpdateDocumentFolders(false, records::ListOfOne(clone.Get()).Get(), this->Caller(), context.Get());
    });
}

bool TDocumentManager::MoveDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext,
                                          const std::string& FolderGUID, const std::string& NewWorkspaceGUID,
                                          const std::string& NewParentFolderGUID) {
    // The target is a workspace for the top level or a parent folder for a place below one; at
    // least one must be given.
    if (FolderGUID.empty() || (NewWorkspaceGUID.empty() && NewParentFolderGUID.empty())) return false;
    ComPtr<IULB_DocumentFolder> folder = SnapshotFolder(FolderGUID);
    if (!folder || NewParentFolderGUID == FolderGUID) return false;
    // The emptiness tests here and below matter. A top-level folder moved from workspace W1 to W2
    // has an empty parent before and after; compared without the test, it would seem to be in
    // place already. The workspace comparison has the same trap for a subfolder changing parents.
    if (!NewParentFolderGUID.empty() &&
        NewParentFolderGUID == Text(folder.Get(), &IULB_DocumentFolder::GetParentDocumentFolderGUID))
        return false;
    if (!NewWorkspaceGUID.empty() && NewWorkspaceGUID == Text(folder.Get(), &IULB_DocumentFolder::GetWorkspaceGUID))
        return false;
    // Under one of its own descendants the folder would hang in a cycle, cut off from its workspace.
    if (!NewParentFolderGUID.empty() && IsInSubtree(FolderGUID, NewParentFolderGUID)) return false;
    ComPtr<IULB_DocumentFolder> clone = records::CloneRecord(folder.Get());
    if (!clone) return false;
    // Both fields are written, the empty one too. A top-level folder moved under a parent thereby
    // loses its workspace GUID, and a subfolder moved to the top loses its parent.
    records::SetText(clone.Get(), &IULB_DocumentFolder::SetWorkspaceGUID, NewWorkspaceGUID);
    records::SetText(clone.Get(), &IULB_DocumentFolder::SetParentDocumentFolderGUID, NewParentFolderGUID);
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdMoveFolder);
    SetValue(context.Get(), FolderGUIDValue, FolderGUID);
    SetValue(context.Get(), TargetRoutineValue, "Notify_MoveDocumentFolder");
    return Sent([&] {
        return RequestsModel().UpdateDocumentFolders(false, records::ListOfOne(clone.Get()).Get(), this->Caller(), context.Get());
    });
}

bool TDocumentManager::DeleteDocumentFolder(IPortalCaller* Caller, IInterfaceList* UserContext,
                                            const std::string& FolderGUID) {
    if (FolderGUID.empty()) return false;
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdDeleteFolder);
    SetValue(context.Get(), FolderGUIDValue, FolderGUID);
    SetValue(context.Get(), TargetRoutineValue, "Notify_DeleteDocumentFolder");
    // Sent by GUID without looking in the snapshot first, so a folder unknown here is left for the
    // portal to answer.
    return Sent([&] { return RequestsModel().DeleteDocumentFolders(false, WideString(FolderGUID), this->Caller(), context.Get()); });
}

// ---- documents and revisions

bool TDocumentManager::AddDocument(IPortalCaller* Caller, IInterfaceList* UserContext, IULB_Document* Document,
                                   IULB_DocumentRevision* Revision, const std::string& FilePath, TEditFile EditFile) {
    if (!Document || !Revision) return false;
    // An empty path is allowed and leads to an empty first file later. A path to a missing file is
    // refused before anything is written, so nothing has to be undone.
    if (!FilePath.empty() && !FileExists(FilePath)) return false;
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdCreateDocument);
    // Notify_AddDocument takes the revision back out of the context, as it cannot be sent until
    // its document has a GUID.
    context->Add(Revision);
    SetValue(context.Get(), FilePathValue, FilePath);
    SetValue(context.Get(), DocumentIDValue, Text(Document, &IULB_Document::GetDocumentID));
    SetValue(context.Get(), EditFileValue, BooleanToText(EditFile == TEditFile::Yes));
    SetValue(context.Get(), TargetRoutineValue, "Notify_AddDocument");
    // Written to the caller's own object, not to a copy, so the caller sees the new owner even if
    // the send fails.
    records::SetText(Document, &IULB_Document::SetOwnedByGUID, RequestsModel().GetCurrentUserGUID());
    return Sent([&] { return RequestsModel().AddDocuments(false, records::ListOfOne(Document).Get(), this->Caller(), context.Get()); });
}

bool TDocumentManager::EditDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext,
                                            IULB_DocumentRevision* Revision) {
    if (!Revision) return false;
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdEditDocumentRevision);
    // Kept for the failure message, which names the revision by its title. The caller's record
    // itself is sent as it stands, without a copy or a comparison with the snapshot.
    SetValue(context.Get(), RevisionGUIDValue, GUIDOf(Revision));
    SetValue(context.Get(), TargetRoutineValue, "Notify_EditDocumentRevision");
    return Sent([&] {
        return RequestsModel().UpdateDocumentRevisions(false, records::ListOfOne(Revision).Get(), this->Caller(), context.Get());
    });
}

bool TDocumentManager::MoveDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext,
                                            const std::string& RevisionGUID, const std::string& NewFolderGUID) {
    if (RevisionGUID.empty() || NewFolderGUID.empty()) return false;
    ComPtr<IULB_DocumentRevision> revision = SnapshotRevision(RevisionGUID);
    // A move to the folder the revision is already in is refused without a request.
    if (!revision || Text(revision.Get(), &IULB_DocumentRevision::GetDocumentFolderGUID) == NewFolderGUID) return false;
    ComPtr<IULB_DocumentRevision> clone = records::CloneRecord(revision.Get());
    if (!clone) return false;
    records::SetText(clone.Get(), &IULB_DocumentRevision::SetDocumentFolderGUID, NewFolderGUID);
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdMoveWorkingRevision);
    SetValue(context.Get(), RevisionGUIDValue, RevisionGUID);
    SetValue(context.Get(), TargetRoutineValue, "Notify_MoveDocumentRevision");
    return Sent([&] {
        return RequestsModel().UpdateDocumentRevisions(false, records::ListOfOne(clone.Get()).Get(), this->Caller(), context.Get());
    });
}

// ---- locks

bool TDocumentManager::LockDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext,
                                            const std::string& RevisionGUID) {
    if (RevisionGUID.empty()) return false;
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdLockDocumentRevision);
    SetValue(context.Get(), RevisionGUIDValue, RevisionGUID);
    SetValue(context.Get(), TargetRoutineValue, "Notify_LockDocumentRevision");
    // Also false when the revision is not in the snapshot or nobody is signed in. No message is
    // shown for that here, unlike in the creation chain.
    return AddActiveEditRecord(*this, RevisionGUID, context.Get());
}

// Takes the GUID of the edit record, not of the revision. The revision is found through the record
// and must still be in the snapshot, since a failure is reported under its title.
bool TDocumentManager::UnlockDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext,
                                              const std::string& EditRecordGUID) {
    if (EditRecordGUID.empty()) return false;
    ComPtr<IULB_DocumentEditRecord> record = SnapshotEditRecord(EditRecordGUID);
    const std::string revisionGUID = Text(record.Get(), &IULB_DocumentEditRecord::GetDocumentWorkingRevisionGUID);
    if (!record || !SnapshotRevision(revisionGUID)) return false;
    ComPtr<IULB_DocumentEditRecord> clone = records::CloneRecord(record.Get());
    if (!clone) return false;
    OleCheck(clone->SetTimeUpdated(LocalTimeToUTC(Now())));
    // Releasing the lock is an update that makes the record inactive, so the record itself
    // remains, with the time of the change.
    OleCheck(clone->SetActive(0));
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdUnlockDocumentRevision);
    SetValue(context.Get(), RevisionGUIDValue, revisionGUID);
    SetValue(context.Get(), TargetRoutineValue, "Notify_UnlockDocumentRevision");
    return Sent([&] {
        return RequestsModel().UpdateDocumentEditRecords(false, records::ListOfOne(clone.Get()).Get(), this->Caller(),
                                                 context.Get());
    });
}

}  // namespace velmora
