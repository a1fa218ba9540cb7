// The refresh of a whole workspace into the local snapshot and of the portal contacts. No caller
// asks for them: each completion is broadcast to every caller registered with the manager (the
// panel, its frames and a workspace activation waiting for it).
//
// A universe refresh completes twice, first with "Cache results" from the snapshot as it was,
// then with the store's answer. Both make the S3 file provider forget the accounts of the
// workspaces they bring or delete; only the store's answer reconciles the workspace's file
// cache, since a snapshot from before the refresh lacks the revisions the refresh brings and
// the reconcile would delete their cached files, edited working files included.
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"

#include <exception>

using namespace velmora;

namespace {

constexpr const char* WorkspaceGUIDValue = "WorkspaceGUID";

template <class IList, class TForget>
void ForEachRecordGUID(IList* Result, TForget&& Forget) {
    if (!Result || !ReportsSuccess(Result)) return;
    int32_t count = 0;
    OleCheck(Result->GetCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<typename IList::TRecordInterface> record;
        OleCheck(Result->GetRecord(i, record.Put()));
        WideString guid;
        if (record) OleCheck(record->GetGUID(guid.Put()));
        if (!guid.View().empty()) Forget(guid.ToUtf8());
    }
}

// A completion routine runs inside the portal-cache library, which would only count what escaped
// into it: what a step raised goes to the application's handler, as a failure of the message loop
// would, and is shown or handed to the host there.
template <class TBody>
std::exception_ptr Attempt(TBody&& Body) {
    try {
        Body();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void Report(const std::exception_ptr& Raised) {
    if (!Raised) return;
    try {
        std::rethrow_exception(Raised);
    } catch (const std::exception& e) {
        Application()->HandleException(nullptr, e);
    } catch (...) {
        Application()->HandleException(nullptr, Exception("The workspace refresh met an unknown failure."));
    }
}

}  // namespace

bool TLifeCycleManager::RefreshWorkspace(const std::string& WorkspaceGUID, bool Flag) {
    ComPtr<IInterfaceList> context = NewInterfaceList();
    SetContextValue(context.Get(), WorkspaceGUIDValue, WorkspaceGUID);
    bool sent = false;
    if (ComPtr<IManualCache_ULB> cache = portal::BoundULBCache()) {
        WideString guid(WorkspaceGUID);
        OleCheck(cache->RefreshULB_Universe(guid.c_bstr(), &TLifeCycleManager::UniverseRefreshed, CompletionOwner(),
                                            context.Get(), PortalBoolean(Flag)));
        sent = true;
    }
    RefreshContacts();
    return sent;
}

bool TLifeCycleManager::RefreshContacts() {
    ComPtr<IManualCache_PRT> cache = portal::BoundPRTCache();
    if (!cache) return false;
    OleCheck(cache->RefreshContacts(&TLifeCycleManager::ContactsRefreshed, CompletionOwner(), nullptr));
    return true;
}

void TLifeCycleManager::UniverseRefreshed(void* Owner, BSTR Text, IResult_ULB_Records* Records,
                                          IResult_ULB_DeleteRecords* DeletedRecords, IInterfaceList* CallData) {
    TLifeCycleManager* manager = FromCompletionOwner(Owner);
    if (!manager) return;
    const std::exception_ptr failed = Attempt([&] {
        TAmazonFileProvider* provider = GetAmazonFileProvider();
        auto forget = [&](const std::string& GUID) { provider->RemoveAccount(GUID); };
        if (Records && ReportsSuccess(Records)) {
            ComPtr<IResult_GetULB_Workspaces> workspaces;
            OleCheck(Records->GetWorkspaces(workspaces.Put()));
            ForEachRecordGUID(workspaces.Get(), forget);
        }
        if (DeletedRecords && ReportsSuccess(DeletedRecords)) {
            ComPtr<IResult_DeleteRecords> deleted;
            OleCheck(DeletedRecords->GetDeletedWorkspaces(deleted.Put()));
            ForEachRecordGUID(deleted.Get(), forget);
        }
        std::string workspace;
        if (!SameText(WideString::FromBSTR(Text).ToUtf8(), "Cache results") &&
            GetContextValue(CallData, WorkspaceGUIDValue, workspace))
            GetDocumentManager()->RefreshFileCache(workspace);
    });
    // The broadcast happens whatever the steps before it met: a workspace activation waits for it.
    const std::exception_ptr unheard = Attempt([&] {
        ComPtr<IPortalNotification_RefreshULB_Universe> notification(
            NewInterfaced<TPortalNotification_RefreshULB_Universe>(WideString::FromBSTR(Text), Records, DeletedRecords,
                                                                  CallData));
        manager->BroadcastNotification(notification.Get());
    });
    Report(failed);
    Report(unheard);
}

void TLifeCycleManager::ContactsRefreshed(void* Owner, BSTR Text, IResult_GetPRT_Contacts* Contacts,
                                          IInterfaceList* CallData) {
    TLifeCycleManager* manager = FromCompletionOwner(Owner);
    if (!manager) return;
    Report(Attempt([&] {
        ComPtr<IPortalNotification_RefreshPRT_Contacts> notification(
            NewInterfaced<TPortalNotification_RefreshPRT_Contacts>(WideString::FromBSTR(Text), Contacts, CallData));
        manager->BroadcastNotification(notification.Get());
    }));
}
