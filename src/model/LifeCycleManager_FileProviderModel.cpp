// The lifecycle manager as the S3 file provider's model: its look-ups in the
// snapshot, its fetches of all workspaces and document revisions, and the
// provider's cached accounts kept in step with the workspace records the cache
// brings.
#include "platform/rtl/SysUtils.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/model/LifeCycleManager.h"

using namespace velmora;

namespace {

// The manager the provider was last handed; only that one takes it back, so a
// manager let go late cannot take the model from the one that followed it.
TLifeCycleManager* ProviderModel = nullptr;

// Receives the completions of one fetch for the provider. It leaves the
// manager's registry with the portal's answer, the last completion, or when the
// manager lets go of its host links.
class TModelFetchCaller final : public TPortalCaller {
public:
    TModelFetchCaller(IPortalCallManager* Manager, IAmazonS3ProviderModel::TFetchCompletion Completion)
        : TPortalCaller(NewCallerName("TLifeCycleManager"), Manager), FCompletion(std::move(Completion)) {}

protected:
    void DoHandleNotification(IPortalNotification* Notification) override {
        WideString name;
        OleCheck(Notification->GetName(name.Put()));
        const std::string text = name.ToUtf8();
        if (!SameText(text, "Cache results")) Disconnect();
        if (FCompletion) FCompletion(text);
    }

private:
    IAmazonS3ProviderModel::TFetchCompletion FCompletion;
};

// Makes the provider forget the account of every workspace the result lists.
// Only the module's live manager does so: a completion arriving after it was
// let go must not make a new provider.
template <class IList>
void ForgetAccounts(void* Owner, IList* Result) {
    if (!Result || !TLifeCycleManager::FromCompletionOwner(Owner)) return;
    int32_t count = 0;
    OleCheck(Result->GetCount(&count));
    TAmazonFileProvider* provider = GetAmazonFileProvider();
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<typename IList::TRecordInterface> record;
        OleCheck(Result->GetRecord(i, record.Put()));
        WideString guid;
        if (record) OleCheck(record->GetGUID(guid.Put()));
        if (!guid.View().empty()) provider->RemoveAccount(guid.ToUtf8());
    }
}

// A completion routine of the base, run once the accounts of the workspaces it
// brings are gone.
template <class IList, void (*Deliver)(void*, BSTR, IList*, IInterfaceList*)>
void ForgetThenDeliver(void* Owner, BSTR Text, IList* Result, IInterfaceList* CallData) {
    ForgetAccounts(Owner, Result);
    Deliver(Owner, Text, Result, CallData);
}

void OnDocumentRevisionsFetched(void* Owner, BSTR Text, IResult_GetULB_DocumentRevisions*, IInterfaceList* CallData) {
    ComPtr<IPortalCaller> caller;
    if (!TPortalCallManager::FindRequester(Owner, CallData, caller)) return;
    ComPtr<IPortalNotification> notification(NewInterfaced<TPortalNotification>(WideString::FromBSTR(Text), CallData));
    OleCheck(caller->HandleNotification(notification.Get()));
}

// Sends one fetch for the provider through Send (the caller to send it for);
// false, and the caller gone again, when it did not go out. A cache that
// refuses the request is the same to the provider as no cache: the completion
// never runs.
template <class TSend>
bool SendModelFetch(TLifeCycleManager& Manager, IAmazonS3ProviderModel::TFetchCompletion Completion, TSend&& Send) {
    ComPtr<TModelFetchCaller> caller =
        MakeInterfaced<TModelFetchCaller>(static_cast<IPortalCallManager*>(&Manager), std::move(Completion));
    bool sent = false;
    try {
        sent = Send(static_cast<IPortalCaller*>(caller.Get()));
    } catch (const Exception&) {
        sent = false;
    }
    if (!sent) caller->Disconnect();
    return sent;
}

}  // namespace

void TLifeCycleManager::HandToFileProvider() {
    SetDefaultProviderModel(this);
    // Without a provider (its settings unreadable) the manager is needed all the
    // same.
    try {
        GetAmazonFileProvider()->SetModel(this);
        ProviderModel = this;
    } catch (...) {
    }
}

void TLifeCycleManager::TakeBackFromFileProvider() {
    // Fetches still waiting hold this manager through their callers.
    for (int i = Count() - 1; i >= 0; --i) {
        ComPtr<IPortalCaller> caller = GetCaller(i);
        if (dynamic_cast<TModelFetchCaller*>(caller.Get())) caller->Disconnect();
    }
    if (DefaultProviderModel() == this) SetDefaultProviderModel(nullptr);
    if (ProviderModel != this) return;
    ProviderModel = nullptr;
    try {
        GetAmazonFileProvider()->SetModel(nullptr);
    } catch (...) {
    }
}

ComPtr<IULB_Workspace> TLifeCycleManager::GetWorkspace(const std::string& GUID) {
    TLifeCycleIndexPtr index = Index();
    return index ? ComPtr<IULB_Workspace>(index->Find<IULB_Workspace>(WideString(GUID))) : nullptr;
}

ComPtr<IULB_DocumentRevision> TLifeCycleManager::GetDocumentRevision(const std::string& GUID) {
    TLifeCycleIndexPtr index = Index();
    return index ? ComPtr<IULB_DocumentRevision>(index->Find<IULB_DocumentRevision>(WideString(GUID))) : nullptr;
}

bool TLifeCycleManager::GetAllWorkspaces(TFetchCompletion Completion) {
    return SendModelFetch(*this, std::move(Completion),
                          [&](IPortalCaller* Caller) { return GetAllWorkspaces(Caller, nullptr); });
}

bool TLifeCycleManager::GetAllDocumentRevisions(TFetchCompletion Completion) {
    return SendModelFetch(*this, std::move(Completion), [&](IPortalCaller* Caller) {
        return SendRequest(Caller, nullptr, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
            return Cache->GetAllDocumentRevisions(Data, &OnDocumentRevisionsFetched, CompletionOwner());
        });
    });
}

bool TLifeCycleManager::AddWorkspaces(bool Wait, IInterfaceList* Records, IPortalCaller* Caller,
                                      IInterfaceList* CallData) {
    return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->AddWorkspaces(PortalBoolean(Wait), Records, Data,
                                    &ForgetThenDeliver<IResult_AddUpdateList, &TAutoManager_ULB::OnAddWorkspaces>,
                                    CompletionOwner());
    });
}

bool TLifeCycleManager::UpdateWorkspaces(bool Wait, IInterfaceList* Records, IPortalCaller* Caller,
                                         IInterfaceList* CallData) {
    return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->UpdateWorkspaces(PortalBoolean(Wait), Records, Data,
                                       &ForgetThenDeliver<IResult_AddUpdateList, &TAutoManager_ULB::OnUpdateWorkspaces>,
                                       CompletionOwner());
    });
}

bool TLifeCycleManager::DeleteWorkspaces(bool Wait, const WideString& GUIDs, IPortalCaller* Caller,
                                         IInterfaceList* CallData) {
    return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->DeleteWorkspaces(PortalBoolean(Wait), GUIDs.c_bstr(), Data,
                                       &ForgetThenDeliver<IResult_DeleteRecords, &TAutoManager_ULB::OnDeleteWorkspaces>,
                                       CompletionOwner());
    });
}

bool TLifeCycleManager::GetAllWorkspaces(IPortalCaller* Caller, IInterfaceList* CallData) {
    return SendRequest(Caller, CallData, [&](IManualCache_ULB* Cache, IInterfaceList* Data) {
        return Cache->GetAllWorkspaces(
            Data, &ForgetThenDeliver<IResult_GetULB_Workspaces, &TAutoManager_ULB::OnGetAllWorkspaces>,
            CompletionOwner());
    });
}
