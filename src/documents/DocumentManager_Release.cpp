// Releasing a new revision of a document, and replacing the working revision's file.
//
// A release asks the portal for the document's revisions, numbers the new revision from the
// snapshot once the portal has answered (not on "Cache results"), adds it, and copies the working
// revision's file to it. A failed copy deletes the new revision before the requester hears of
// it, so a release either leaves a complete revision or none.
#include "platform/rtl/FileUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Tables.h"

namespace velmora {

using namespace docmgr;
using records::GUIDOf;
using records::Text;

namespace {

// A release runs as a chain of portal requests tied together by one request context.
// ReleaseDocumentRevision puts the new revision and the GUIDs there, and TargetRoutineValue names
// the step that handles the next completion: first the numbering and adding, then the file copy
// and the final notice. Copying or uploading a file to the working revision is done within the
// call, and its context serves to reach the requester. In these three entry methods false means
// that no notice was sent from here, while after true the outcome is told through NotifySuccess or
// NotifyFailure calls.
TLifeCycleManager& ReleaseModel() { return *LifeCycleManagerInstance(); }

bool IsCacheResults(const std::string& Text) { return IsSameText(Text, CacheResultsText); }

}  // namespace

namespace docmgr {

// Both forms end with a full stop, which the last step cuts off before adding its own sentence.
// The document's ID appears only when the snapshot holds the document.
std::string ReleaseFailureHead(IInterfaceList* Context) {
    ComPtr<IULB_Document> document = SnapshotDocument(Value(Context, DocumentGUIDValue));
    return document ? "Unable to release new revision for document: " +
                          Text(document.Get(), &IULB_Document::GetDocumentID) + "."
                    : std::string("Unable to release new document revision.");
}

void Notify_ReleaseDocumentRevision_Get(TDocumentManager& Manager, const std::string& Text, IUnknown* Result,
                                        IInterfaceList* Context) {
    ComPtr<IManagerCallData> callData;
    // A "Cache results" completion leaves without a notice and without changing the context, so
    // the portal's own answer can still run this step.
    if (!FindCallData(Context, callData) || IsCacheResults(Text)) return;
    ComPtr<IPRT_Result> result = ComPtr<IUnknown>(Result).As<IPRT_Result>();
    ComPtr<IULB_DocumentRevision> revision;
    std::string revisionId;
    if (result && ReportsSuccess(result.Get()) && FindRevisionInContext(Context, revision))
        Manager.GetNextRevisionId(Value(Context, DocumentGUIDValue), revisionId);
    // An empty id stands for every failure up to here: no result, a refused request, no revision
    // in the context, or no number to be had.
    if (revisionId.empty()) {
        NotifyFailure(callData.Get(), ReleaseFailureHead(Context));
        return;
    }
    // This is the object ReleaseDocumentRevision put into the context, changed in place. Its
    // number is set this late so that it counts the revisions the portal has just delivered.
    records::SetText(revision.Get(), &IULB_DocumentRevision::SetRevisionId, revisionId);
    OleCheck(revision->SetCreatedDate(LocalTimeToUTC(Now())));
    // The next step must be named before the request goes out, since the completion finds its
    // routine in this context.
    SetValue(Context, TargetRoutineValue, "Notify_ReleaseDocumentRevision");
    bool sent = false;
    try {
        sent = ReleaseModel().AddDocumentRevisions(false, records::ListOfOne(revision.Get()).Get(), Manager.Caller(), Context);
    } catch (const std::exception&) {
    }
    // A raised exception counts as unsent. When the request did go out nothing is told yet,
    // because the next step reports the outcome.
    if (!sent) NotifyFailure(callData.Get(), ReleaseFailureHead(Context) + CRLF + UnsentText);
}

void Notify_ReleaseDocumentRevision(TDocumentManager& Manager, const std::string&, IUnknown* Result,
                                    IInterfaceList* Context) {
    ComPtr<IManagerCallData> callData;
    if (!FindCallData(Context, callData)) return;
    const std::string newGUID = FirstWrittenGUID(Result);
    // Success needs both a written first record and that record in the snapshot, since the copy
    // below works on the snapshot's revision.
    ComPtr<IULB_DocumentRevision> revision = WriteSucceeded(Result) ? SnapshotRevision(newGUID) : nullptr;
    if (!revision) {
        // The portal may have written a revision that the snapshot lacks, and newGUID then names
        // it for deletion. The document GUID is left empty so that the document itself is not part
        // of the delete.
        DeleteUnfollowed(Manager, {}, newGUID);
        NotifyFailure(callData.Get(), WithPortalText(ReleaseFailureHead(Context), Result));
        return;
    }
    SetValue(Context, NewRevisionGUIDValue, newGUID);
    // The working revision is looked up again by GUID, so the copy uses the record as it stands
    // now and not as it was when the release began.
    ComPtr<IULB_DocumentRevision> working = SnapshotRevision(Value(Context, WorkingRevisionGUIDValue));
    std::string reason;
    if (!CopyRevisionFile(Manager, working.Get(), revision.Get(), reason)) {
        DeleteUnfollowed(Manager, {}, newGUID);
        const std::string head = ReleaseFailureHead(Context);
        NotifyFailure(callData.Get(),
                      head.substr(0, head.size() - 1) + ". The working revision file could not be copied." + reason);
        return;
    }
    NotifySuccessWithIds(callData.Get(), newGUID);
}

}  // namespace docmgr

// NewRevision needs its document GUID set beforehand; its revision id and created date are filled
// in by the first step. True means only that the first request went out.
bool TDocumentManager::ReleaseDocumentRevision(IPortalCaller* Caller, IInterfaceList* UserContext,
                                               IULB_DocumentRevision* NewRevision,
                                               const std::string& WorkingRevisionGUID) {
    if (!NewRevision || WorkingRevisionGUID.empty()) return false;
    const std::string documentGUID = Text(NewRevision, &IULB_DocumentRevision::GetDocumentGUID);
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdReleaseDocumentRevision);
    context->Add(NewRevision);
    SetValue(context.Get(), WorkingRevisionGUIDValue, WorkingRevisionGUID);
    SetValue(context.Get(), DocumentGUIDValue, documentGUID);
    SetValue(context.Get(), TargetRoutineValue, "Notify_ReleaseDocumentRevision_Get");
    try {
        // The manager's own caller receives the answer, while the Caller parameter is the
        // requester kept in the call data. Only S_OK counts as sent; another success code such as
        // S_FALSE gives false.
        return ReleaseModel().GetDocumentRevisionsForDocument(WideString(documentGUID).c_bstr(), this->Caller(),
                                                       context.Get()) == S_OK;
    } catch (const std::exception&) {
        return false;
    }
}

// RevisionId stays empty without an index, a document GUID or any revision, and the release step
// takes that as a failure. All the document's revision ids are collected, the working one's
// included, and NextDocumentRevisionId picks from them.
void TDocumentManager::GetNextRevisionId(const std::string& DocumentGUID, std::string& RevisionId) {
    RevisionId.clear();
    if (DocumentGUID.empty()) return;
    TLifeCycleIndexPtr index = ReleaseModel().Index();
    ::TPortalList revisions;
    if (!index || !GetDocumentRevisions(index.get(), WideString(DocumentGUID), &revisions)) return;
    std::vector<std::string> ids;
    for (const ComPtr<IULB_DocumentRevision>& revision : records::ItemsOf<IULB_DocumentRevision>(revisions))
        ids.push_back(Text(revision.Get(), &IULB_DocumentRevision::GetRevisionId));
    if (ids.empty()) return;
    NextDocumentRevisionId(ids, RevisionId);
}

bool TDocumentManager::CopyRevisionFileToWorking(IPortalCaller* Caller, IInterfaceList* UserContext,
                                                 const std::string& SourceRevisionGUID,
                                                 const std::string& TargetRevisionGUID) {
    // Equal GUIDs are refused because the file would be copied onto itself.
    if (SourceRevisionGUID.empty() || TargetRevisionGUID.empty() || SourceRevisionGUID == TargetRevisionGUID)
        return false;
    ComPtr<IULB_DocumentRevision> source = SnapshotRevision(SourceRevisionGUID);
    if (!source) return false;
    ComPtr<IULB_DocumentRevision> target = SnapshotRevision(TargetRevisionGUID);
    std::string reason;
    const bool copied = CopyRevisionFile(*this, source.Get(), target.Get(), reason);
    // The copy is already done here; the context is built for its call data, through which the
    // requester is told.
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdCopyToWorkingRevision);
    ComPtr<IManagerCallData> callData;
    FindCallData(context.Get(), callData);
    if (copied)
        NotifySuccessWithIds(callData.Get(), TargetRevisionGUID);
    else
        NotifyFailure(callData.Get(), "Unable to copy file for revision \"" +
                                          Text(source.Get(), &IULB_DocumentRevision::GetTitle) +
                                          "\" to working revision." + reason);
    // True also after a failed copy, because the requester has been given the failure as a notice.
    return true;
}

// The checks before the upload return false without a notice. Once the upload has been tried the
// result is true, and success or failure reaches the requester through its call data.
bool TDocumentManager::UploadWorkingRevisionFile(IPortalCaller* Caller, IInterfaceList* UserContext,
                                                 const std::string& RevisionGUID, const std::string& LocalFile) {
    if (LocalFile.empty() || !FileExists(LocalFile) || RevisionGUID.empty()) return false;
    ComPtr<IULB_DocumentRevision> revision = SnapshotRevision(RevisionGUID);
    if (!revision) return false;
    const std::string filename = Text(revision.Get(), &IULB_DocumentRevision::GetFilename);
    // The new file must be of the stored file's type, ignoring case: "B.PDF" may replace "a.pdf",
    // but "b.docx" may not.
    if (!IsSameText(ExtractFileExt(LocalFile), ExtractFileExt(filename))) return false;
    ComPtr<IULB_Workspace> workspace =
        SnapshotWorkspace(Text(revision.Get(), &IULB_DocumentRevision::GetOwnerWorkspaceGUID));
    std::string error, refusal;
    // Stays false when UploadFile raises, so the exception ends in the failure notice below.
    bool uploaded = false;
    try {
        uploaded = FTransfers->UploadFile(workspace.Get(), RevisionGUID, LocalFile, error, true, &refusal);
    } catch (const std::exception&) {
        // A file that cannot be read is a failed upload.
    }
    ComPtr<IInterfaceList> context = NewRequestContext(Caller, UserContext, cmdUploadToWorkingRevision);
    ComPtr<IManagerCallData> callData;
    FindCallData(context.Get(), callData);
    // A sheet's users get their source items from it before the requester hears of the upload,
    // which counts as done whatever the transaction's outcome.
    if (uploaded && IsSameText(ExtractFileExt(filename), ".SCHSHEET")) {
        try {
            UpdateSourceTree(revision.Get(), LocalFile);
        } catch (const std::exception&) {
            // The transaction reports its own failures; the requester still hears of the upload.
        }
    }
    if (uploaded)
        NotifySuccessWithIds(callData.Get(), RevisionGUID);
    else
        // The transfer's own error stays inside; a refusal of the file cache is the person's to know.
        NotifyFailure(callData.Get(), "Unable to upload local file to working revision: " +
                                          Text(revision.Get(), &IULB_DocumentRevision::GetTitle) + "." +
                                          (refusal.empty() ? std::string() : CRLF + refusal));
    return true;
}

}  // namespace velmora
