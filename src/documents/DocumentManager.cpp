// The document manager's lifetime, its caller, the completion dispatcher and the ends of a chain.
// A step that raises does its clean-up and ends its chain with a failed notification, so no
// chain that sent a request ends in silence.
#include "src/documents/DocumentManager.h"

#include "platform/rtl/Exceptions.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Rt_ManagerCallData.h"
#include "rtl/Rt_Portal.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager_Chains.h"
#include "src/documents/Form_DownloadsList.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Results.h"

#include <exception>

namespace velmora {

// Hands every completion of the manager's requests to the manager while it lives.
class TDocumentManagerCaller : public TPortalCaller {
public:
    // Owner is kept as a plain pointer. The caller is reference counted and may outlive the
    // manager, so the manager's destructor has to clear the pointer through ForgetOwner.
    TDocumentManagerCaller(TDocumentManager* Owner, IPortalCallManager* Manager)
        : TPortalCaller(WideString(std::string(DocumentManagerCallerName)), Manager), FOwner(Owner) {}
    void ForgetOwner() { FOwner = nullptr; }

protected:
    void DoHandleNotification(IPortalNotification* Notification) override {
        if (FOwner) FOwner->HandleNotification(Notification);
    }

private:
    TDocumentManager* FOwner;
};

namespace docmgr {

namespace {

// ---- the dispatcher table: notification class, routine, step, in the order they are tried

template <class INotification, class IResult>
ComPtr<IUnknown> Payload(IPortalNotification* Notification) {
    // A notification without the expected interface gives a null result. A failing GetResult
    // raises instead, and HandleNotification turns that into the failed end of the chain.
    ComPtr<INotification> typed = ComPtr<IPortalNotification>(Notification).As<INotification>();
    ComPtr<IResult> result;
    if (typed) OleCheck(typed->GetResult(result.Put()));
    return result;
}

// This answer hands out its result through GetDocumentRevisions instead of GetResult, so the
// Payload template does not fit it.
ComPtr<IUnknown> RevisionsPayload(IPortalNotification* Notification) {
    auto typed =
        ComPtr<IPortalNotification>(Notification).As<IPortalNotification_GetULB_DocumentRevisionsForDocument>();
    ComPtr<IResult_GetULB_DocumentRevisions> result;
    if (typed) OleCheck(typed->GetDocumentRevisions(result.Put()));
    return result;
}

// One row ties a notification class and a routine name to the function that reads the result and
// the step that receives it. Class points to a static IID and is dereferenced without a check.
struct TRoute {
    const GUID* Class;
    const char* Routine;
    ComPtr<IUnknown> (*Payload)(IPortalNotification*);
    TStep Step;
};

// Rows may share a class, and then the routine name alone tells them apart: renaming and moving a
// folder both complete as UpdateULB_DocumentFolders. The names are matched as text against the
// value in the request context, so a changed name must change where the request is built too. The
// array size must equal the number of rows, since a row left over would hold a null Class that
// HandleNotification dereferences.
const TRoute Routes[13] = {
    {&IPortalNotification_AddULB_DocumentFolders::IID, "Notify_AddDocumentFolder",
     Payload<IPortalNotification_AddULB_DocumentFolders, IResult_AddUpdateList>, &Notify_SingleRequest},
    {&IPortalNotification_UpdateULB_DocumentFolders::IID, "Notify_RenameDocumentFolder",
     Payload<IPortalNotification_UpdateULB_DocumentFolders, IResult_AddUpdateList>, &Notify_SingleRequest},
    {&IPortalNotification_UpdateULB_DocumentFolders::IID, "Notify_MoveDocumentFolder",
     Payload<IPortalNotification_UpdateULB_DocumentFolders, IResult_AddUpdateList>, &Notify_SingleRequest},
    {&IPortalNotification_DeleteULB_DocumentFolders::IID, "Notify_DeleteDocumentFolder",
     Payload<IPortalNotification_DeleteULB_DocumentFolders, IResult_DeleteRecords>, &Notify_SingleRequest},
    {&IPortalNotification_AddULB_DocumentEditRecords::IID, "Notify_LockDocumentRevision",
     Payload<IPortalNotification_AddULB_DocumentEditRecords, IResult_AddUpdateList>, &Notify_SingleRequest},
    {&IPortalNotification_AddULB_DocumentEditRecords::IID, "Notify_LockDocumentRevision_NewDoc",
     Payload<IPortalNotification_AddULB_DocumentEditRecords, IResult_AddUpdateList>,
     &Notify_LockDocumentRevision_NewDoc},
    {&IPortalNotification_UpdateULB_DocumentEditRecords::IID, "Notify_UnlockDocumentRevision",
     Payload<IPortalNotification_UpdateULB_DocumentEditRecords, IResult_AddUpdateList>, &Notify_SingleRequest},
    {&IPortalNotification_UpdateULB_DocumentRevisions::IID, "Notify_MoveDocumentRevision",
     Payload<IPortalNotification_UpdateULB_DocumentRevisions, IResult_AddUpdateList>, &Notify_SingleRequest},
    {&IPortalNotification_UpdateULB_DocumentRevisions::IID, "Notify_EditDocumentRevision",
     Payload<IPortalNotification_UpdateULB_DocumentRevisions, IResult_AddUpdateList>, &Notify_SingleRequest},
    {&IPortalNotification_AddULB_DocumentRevisions::IID, "Notify_ReleaseDocumentRevision",
     Payload<IPortalNotification_AddULB_DocumentRevisions, IResult_AddUpdateList>, &Notify_ReleaseDocumentRevision},
    {&IPortalNotification_AddULB_DocumentRevisions::IID, "Notify_AddDocumentRevision",
     Payload<IPortalNotification_AddULB_DocumentRevisions, IResult_AddUpdateList>, &Notify_AddDocumentRevision},
    {&IPortalNotification_AddULB_Documents::IID, "Notify_AddDocument",
     Payload<IPortalNotification_AddULB_Documents, IResult_AddUpdateList>, &Notify_AddDocument},
    {&IPortalNotification_GetULB_DocumentRevisionsForDocument::IID, "Notify_ReleaseDocumentRevision_Get",
     &RevisionsPayload, &Notify_ReleaseDocumentRevision_Get},
};

// The probe takes a reference only for the test and releases it on return.
bool Supports(IPortalNotification* Notification, const GUID& Iid) {
    ComPtr<IUnknown> probe;
    return SUCCEEDED(Notification->QueryInterface(Iid, probe.PutVoid())) && probe;
}

// Looks the object up in the index the lifecycle manager holds at this moment and sends no
// request. An empty GUID, or no index, gives null, so callers must check the result.
template <class I>
ComPtr<I> Find(const std::string& GUID) {
    if (GUID.empty()) return {};
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    return index ? ComPtr<I>(index->Find<I>(WideString(GUID))) : nullptr;
}

// The common end of NotifySuccess, NotifySuccessWithIds and NotifyFailure. Fill sets the ids
// before the notification goes out. Without call data, or with call data that names no caller,
// nothing is sent and Fill does not run.
template <class TFill>
void Deliver(IManagerCallData* CallData, const std::string& Message, bool Success, TFill&& Fill) {
    if (!CallData || !CallData->GetCaller()) return;
    ComPtr<TDocumentManagerNotification> notification = MakeInterfaced<TDocumentManagerNotification>(
        WideString(Message), CallData->GetContext(), Success, CallData->GetCommandId());
    Fill(*notification);
    bool delivered = false;
    OleCheck(CallData->GetCaller()->Notify(notification.Get(), &delivered));
}

}  // namespace

// ---- the request context

ComPtr<IInterfaceList> NewRequestContext(IPortalCaller* Caller, IInterfaceList* UserContext, uint8_t CommandId) {
    // Caller here is the requester, kept in the call data for the closing notification; the
    // requests themselves go out under the manager's own caller. UserContext is stored inside the
    // call data and not merged into the new list, so the chain's own values stay apart from it.
    ComPtr<IInterfaceList> context = NewInterfaceList();
    ComPtr<TManagerCallData> callData = MakeInterfaced<TManagerCallData>(Caller, UserContext, CommandId);
    context->Add(static_cast<IManagerCallData*>(callData.Get()));
    return context;
}

bool FindCallData(IInterfaceList* Context, ComPtr<IManagerCallData>& CallData) {
    return TLifeCycleManager::FindCallDataInContext(Context, CallData);
}

bool FindRevisionInContext(IInterfaceList* Context, ComPtr<IULB_DocumentRevision>& Revision) {
    // Cleared first, so that a false answer leaves null and not a revision from an earlier search.
    // Otherwise the first item in the list that is a revision wins, which matters once a context
    // holds more than one.
    Revision = nullptr;
    if (!Context) return false;
    for (int i = 0, n = Context->GetCount(); i < n; ++i) {
        ComPtr<IUnknown> item = Context->Get(i);
        if (item && (Revision = item.As<IULB_DocumentRevision>())) return true;
    }
    return false;
}

// ---- the ends of a chain

void NotifySuccess(IManagerCallData* CallData, IUnknown* Result) {
    Deliver(CallData, {}, true, [&](TManagerNotification& Notification) {
        ComPtr<IUnknown> result(Result);
        if (ComPtr<IResult_AddUpdateList> list = result.As<IResult_AddUpdateList>())
            Notification.SetIdsFromAddUpdate(list.Get());
        else if (ComPtr<IResult_DeleteRecords> deleted = result.As<IResult_DeleteRecords>())
            Notification.SetIdsFromDelete(deleted.Get());
    });
}

// For a chain whose ids are not simply those of its last result, such as one that names the new
// revision alone. Several ids are passed as comma text.
void NotifySuccessWithIds(IManagerCallData* CallData, const std::string& IdsText) {
    Deliver(CallData, {}, true, [&](TManagerNotification& Notification) { Notification.SetIdsCommaText(IdsText); });
}

void NotifyFailure(IManagerCallData* CallData, const std::string& Message) {
    Deliver(CallData, Message, false, [](TManagerNotification&) {});
}

// ---- texts and results

std::string Named(const std::string& Head, const std::string& Name) {
    // Head comes without closing punctuation, as the full stop is added here: "Cannot open" with
    // the name "Plan" gives "Cannot open: Plan.", and with an empty name "Cannot open.".
    return Name.empty() ? Head + "." : Head + ": " + Name + ".";
}

// Adds the error text of an add, update or delete result to Message; a result of another kind
// leaves Message as it was. PortalErrorText uses it with an empty Message to get the portal's text
// alone.
std::string WithPortalText(const std::string& Message, IUnknown* Result) {
    ComPtr<IUnknown> result(Result);
    std::string text = Message;
    if (ComPtr<IResult_AddUpdateList> list = result.As<IResult_AddUpdateList>())
        AppendResultError(text, list.Get());
    else if (ComPtr<IResult_DeleteRecords> deleted = result.As<IResult_DeleteRecords>())
        AppendResultError2(text, deleted.Get());
    return text;
}

std::string PortalErrorText(IUnknown* Result) { return WithPortalText({}, Result); }

// A result that is neither an add or update list nor a delete result counts as failed, so a step
// does not go on from an answer it cannot read.
bool WriteSucceeded(IUnknown* Result) {
    ComPtr<IUnknown> result(Result);
    if (ComPtr<IResult_AddUpdateList> list = result.As<IResult_AddUpdateList>()) return FirstRecordSucceeded(list.Get());
    if (ComPtr<IResult_DeleteRecords> deleted = result.As<IResult_DeleteRecords>())
        return FirstRecordSucceeded(deleted.Get());
    return false;
}

// Empty for a delete result, for a list that does not report success and for one without a
// succeeded GUID. A step that needs the GUID for its next request has to test for empty.
std::string FirstWrittenGUID(IUnknown* Result) {
    ComPtr<IResult_AddUpdateList> list = ComPtr<IUnknown>(Result).As<IResult_AddUpdateList>();
    if (!list || !ReportsSuccess(list.Get())) return {};
    std::vector<std::string> guids = SucceededGUIDs(list.Get());
    return guids.empty() ? std::string() : guids.front();
}

ComPtr<IULB_DocumentFolder> SnapshotFolder(const std::string& GUID) { return Find<IULB_DocumentFolder>(GUID); }
ComPtr<IULB_Document> SnapshotDocument(const std::string& GUID) { return Find<IULB_Document>(GUID); }
ComPtr<IULB_DocumentRevision> SnapshotRevision(const std::string& GUID) { return Find<IULB_DocumentRevision>(GUID); }
ComPtr<IULB_DocumentEditRecord> SnapshotEditRecord(const std::string& GUID) {
    return Find<IULB_DocumentEditRecord>(GUID);
}
ComPtr<IULB_Workspace> SnapshotWorkspace(const std::string& GUID) { return Find<IULB_Workspace>(GUID); }

// Does not let a standard exception out: it becomes false, like a missing Source or Target. Reason
// starts with a line break when there is one, so it can be appended directly to a message, and is
// empty otherwise.
bool CopyRevisionFile(TDocumentManager& Manager, IULB_DocumentRevision* Source, IULB_DocumentRevision* Target,
                      std::string& Reason) {
    std::string refusal;
    bool copied = false;
    try {
        copied = Source && Target && Manager.Transfers().CopyRevisionFile(Source, Target, &refusal);
    } catch (const std::exception&) {
    }
    Reason = refusal.empty() ? std::string() : CRLF + refusal;
    return copied;
}

void DeleteUnfollowed(TDocumentManager& Manager, const std::string& DocumentGUID, const std::string& RevisionGUID) {
    // The revision first: it names the document.
    TLifeCycleManager* model = LifeCycleManagerInstance();
    // Both deletes share one try, so a raise from the first skips the second. They pass no request
    // context and so name no next step: HandleNotification runs nothing for their completions.
    try {
        if (!RevisionGUID.empty())
            model->DeleteDocumentRevisions(false, WideString(RevisionGUID), Manager.Caller(), nullptr);
        if (!DocumentGUID.empty()) model->DeleteDocuments(false, WideString(DocumentGUID), Manager.Caller(), nullptr);
    } catch (const std::exception&) {
        // The chain reports its own failure; a clean-up the cache refused adds nothing to it.
    }
}

}  // namespace docmgr

using namespace docmgr;

// ---- the service

namespace {

TDocumentManager* Instance = nullptr;

// Registered by constructing this static object, so the release routine is known before a manager
// exists; FreeDocumentManager therefore has to cope with a null Instance.
TReleaseRoutineRegistrar ReleaseRegistrar(TReleaseStep::FreeDocumentManager, "FreeDocumentManager",
                                          &FreeDocumentManager);

}  // namespace

TDocumentManager::TDocumentManager()
    : FCaller(MakeInterfaced<TDocumentManagerCaller>(this, LifeCycleManagerInstance())),
      FTransfers(std::make_unique<TUploadDownloadManager>()) {
    FTransfers->SetShowDownloads(&ShowDownloadsDialog);
}

TDocumentManager::~TDocumentManager() {
    // The owner is forgotten before the disconnect, so a completion that arrives during it, or
    // while someone else still holds the caller, finds no manager and is dropped.
    FCaller->ForgetOwner();
    FCaller->Disconnect();
}

IPortalCaller* TDocumentManager::Caller() const { return FCaller.Get(); }

// Works in two passes. The first finds the notification's class, and the second looks among the
// rows of that class for the routine named in the context. A folder update with
// "Notify_MoveDocumentFolder" first matches the rename row by class, then passes over it by name
// and runs the move row. An unknown class, a missing context value or a name without a row ends
// the call quietly.
void TDocumentManager::HandleNotification(IPortalNotification* Notification) {
    if (!Notification) return;
    const TRoute* first = nullptr;
    for (const TRoute& route : Routes)
        if (Supports(Notification, *route.Class)) {
            first = &route;
            break;
        }
    if (!first) return;
    ComPtr<IInterfaceList> context;
    OleCheck(Notification->GetData(context.Put()));
    ComPtr<IDataWrapper> target;
    if (!context || !FindDataWrapper(WideString(std::string(TargetRoutineValue)), context.Get(), target)) return;
    WideString routine;
    OleCheck(target->GetValue(routine.Put()));
    for (const TRoute& route : Routes) {
        if (*route.Class != *first->Class || !IsSameText(routine.ToUtf8(), route.Routine)) continue;
        WideString text;
        OleCheck(Notification->GetName(text.Put()));
        try {
            // Reading the payload is inside the try as well, so an answer whose result cannot be
            // fetched ends its chain through StepRaised, just as a raising step does.
            ComPtr<IUnknown> result = route.Payload(Notification);
            route.Step(*this, text.ToUtf8(), result.Get(), context.Get());
        } catch (const std::exception& e) {
            StepRaised(*this, route.Routine, context.Get(), e.what());
        }
        // One step for each notification: the step may already have sent the chain's next request
        // or closed the chain, so no further row may run.
        return;
    }
}

bool TDocumentManager::UploadRevisionFile(IULB_Workspace* Workspace, const std::string& RevisionGUID,
                                          const std::string& LocalFile, std::string& Error) {
    return FTransfers->UploadFile(Workspace, RevisionGUID, LocalFile, Error);
}

bool TDocumentManager::DeleteRevisionFile(IULB_Workspace* Workspace, const std::string& Name, std::string& Error) {
    // Goes straight to the file provider and not through FTransfers, unlike the upload above.
    return GetAmazonFileProvider()->DeleteFile(Workspace, Name, Error);
}

// The instance stays owned here, so callers must not delete it. A call after FreeDocumentManager
// makes a new manager, with a new caller and new transfers.
TDocumentManager* GetDocumentManager() {
    if (!Instance) Instance = new TDocumentManager();
    return Instance;
}

void FreeDocumentManager() {
    TDocumentManager* instance = Instance;
    // Cleared before the delete, so that nothing reached from the destructor can get the dying
    // manager from GetDocumentManager. A second call deletes null, which does nothing.
    Instance = nullptr;
    delete instance;
}

}  // namespace velmora
