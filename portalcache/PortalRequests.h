#pragma once
// The requests the caches send through the queue, and how their completion routines are called.
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "portalcache/PortalLibrary.h"
#include "portalcache/PortalRequestQueue.h"
#include "portalcache/PortalWrites.h"
#include "rtl/PortalCacheInterfaces.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRT.h"

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora::portalcache {

// The payloads of a completion, each as its own interface, in the routine's order.
using TPayloads = std::vector<ComPtr<IUnknown>>;

template <class... P, size_t... I>
void CallCompletionWith(std::type_identity_t<TPortalCallbackOf<P...>> callback, void* owner, std::u16string_view text, const TPayloads& payloads,
                    IInterfaceList* callData, std::index_sequence<I...>) {
    WideString name{text};
    callback(owner, name.c_bstr(), static_cast<P*>(payloads.at(I).Get())..., callData);
}

template <class... P>
void CallCompletion(std::type_identity_t<TPortalCallbackOf<P...>> callback, void* owner, std::u16string_view text, const TPayloads& payloads,
                    IInterfaceList* callData) {
    if (callback) CallCompletionWith<P...>(callback, owner, text, payloads, callData, std::index_sequence_for<P...>{});
}

// What a fetch answers: from the local snapshot, and from the store once it has brought the
// snapshot up to date; a fetch that fails answers its payloads with the message.
struct TFetch {
    std::string Operation;
    std::function<TPayloads()> FromSnapshot;
    std::function<TPayloads()> FromStore;
    std::function<TPayloads(const std::string& message)> Failed;
    // Reads are allowed to a signed-out user (the portal's public answers); writes are not.
    bool NeedsSignIn = false;
    // As the request observer is told them (RequestWords).
    std::string Arguments;
};

// Words separated by blanks; one that is empty or holds blanks or quotes goes in double quotes,
// with \" and \\ inside.
std::string RequestWords(const std::vector<std::string>& words);
std::string RequestWords(const std::vector<std::u16string>& words);
// A number as an argument word: the shortest text that reads back as the same value.
std::u16string NumberWord(double value);
// The fetch with its arguments.
TFetch WithArguments(TFetch fetch, const std::vector<std::u16string>& words);

// The store's answer to a fetch, or its failure.
TPayloads StoreAnswer(const TFetch& fetch);

template <class... P>
class TFetchRequest : public TPortalRequest {
public:
    TFetchRequest(TFetch fetch, TPortalCallbackOf<P...> callback, void* owner, IInterfaceList* callData)
        : TPortalRequest(fetch.Operation, 2), FFetch(std::move(fetch)), FCallback(callback), FOwner(owner),
          FCallData(callData) {
        SetArguments(FFetch.Arguments);
    }

    void RunStep(int step) override {
        if (step == 0)
            CallCompletion<P...>(FCallback, FOwner, CacheResultsText, FFetch.FromSnapshot(), FCallData.Get());
        else
            CallCompletion<P...>(FCallback, FOwner, PortalResultsText, StoreAnswer(FFetch), FCallData.Get());
    }

private:
    TFetch FFetch;
    TPortalCallbackOf<P...> FCallback;
    void* FOwner;
    ComPtr<IInterfaceList> FCallData;
};

template <class TResult>
class TWriteRequest : public TPortalRequest {
public:
    using TPerform = ComPtr<TResult> (*)(TWriteBatch batch);
    TWriteRequest(TWriteBatch batch, TPerform perform, TPortalCallbackOf<TResult> callback, void* owner,
                  IInterfaceList* callData)
        : TPortalRequest(batch.Operation, 1), FBatch(std::move(batch)), FPerform(perform), FCallback(callback),
          FOwner(owner), FCallData(callData) {
        std::vector<std::string> guids;
        for (const TStoreRow& row : FBatch.Rows) guids.push_back(row.GUID);
        SetArguments(RequestWords(guids));
    }

    void RunStep(int) override {
        // The request's only step: the batch goes to the write.
        ComPtr<TResult> result = FPerform(std::move(FBatch));
        CallCompletion<TResult>(FCallback, FOwner, PortalResultsText, TPayloads{ComPtr<IUnknown>(result.Get())},
                                FCallData.Get());
    }

private:
    TWriteBatch FBatch;
    TPerform FPerform;
    TPortalCallbackOf<TResult> FCallback;
    void* FOwner;
    ComPtr<IInterfaceList> FCallData;
};

// Sends a request (the body makes it); Wait runs it inside the call.
HRESULT SubmitRequest(TPortalBoolean wait, const std::function<std::unique_ptr<TPortalRequest>()>& make);

HRESULT SubmitAdd(int kind, std::string operation, TPortalBoolean wait, IInterfaceList* records,
                  IInterfaceList* callData, TPortalAddUpdateCallback callback, void* owner);
HRESULT SubmitUpdate(int kind, std::string operation, TPortalBoolean wait, IInterfaceList* records,
                     IInterfaceList* callData, TPortalAddUpdateCallback callback, void* owner);
HRESULT SubmitDelete(int kind, std::string operation, TPortalBoolean wait, BSTR guids, IInterfaceList* callData,
                     TPortalDeleteCallback callback, void* owner);

template <class... P>
HRESULT SubmitFetch(TPortalBoolean wait, TFetch fetch, std::type_identity_t<TPortalCallbackOf<P...>> callback, void* owner,
                    IInterfaceList* callData) {
    return SubmitRequest(wait, [&] {
        return std::make_unique<TFetchRequest<P...>>(std::move(fetch), callback, owner, callData);
    });
}

// --- payloads ---

// The kind's query result (success, the execution date now) holding the records.
ComPtr<IUnknown> QueryResult(int kind, const std::vector<IPRT_Object*>& records);
// The kind's query result reporting the failure.
ComPtr<IUnknown> FailedQueryResult(int kind, const std::string& message);
// Every record of the kind in the snapshot.
std::vector<IPRT_Object*> AllRecords(int kind);
// A fetch of every record of a kind.
TFetch FetchAll(int kind, std::string operation);

// --- synchronous reads ---

// A caller's text as it is, without a copy.
inline std::u16string_view TextOf(BSTR text) { return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view(); }

template <class I>
HRESULT NewRecordOf(int kind, I** record) {
    return SafeCallBoundary([&] { *record = static_cast<I*>(RecordKind(kind).New().Detach()); }, record);
}

template <class I>
HRESULT LookupRecord(int kind, BSTR guid, I** record) {
    return SafeCallBoundary(
        [&] {
            TPortalLibrary& library = TPortalLibrary::Instance();
            if (!library.Store()) return;
            ComPtr<I> found(static_cast<I*>(library.Snapshot().Find(kind, TextOf(guid))));
            *record = found.Detach();
        },
        record);
}

template <class I>
HRESULT LookupRecordByKey(int kind, BSTR key, I** record) {
    return SafeCallBoundary(
        [&] {
            TPortalLibrary& library = TPortalLibrary::Instance();
            if (!library.Store()) return;
            ComPtr<I> found(static_cast<I*>(library.Snapshot().FindByKey(kind, TextOf(key))));
            *record = found.Detach();
        },
        record);
}

template <class I>
HRESULT ContainerOf(TService service, I** container) {
    return SafeCallBoundary(
        [&] {
            TPortalLibrary& library = TPortalLibrary::Instance();
            if (!library.Store()) return;
            *container = ComPtr<I>(static_cast<I*>(library.Snapshot().Container(service))).Detach();
        },
        container);
}

HRESULT SnapshotVersionOf(TService service, int64_t* version);
// The service's logged changes after a version; the list is the kind's place among the
// service's kinds, the order of its container.
HRESULT SnapshotChangeCountOf(TService service, int64_t since, int64_t* count);
HRESULT SnapshotChangeOf(TService service, int64_t since, int64_t index, int32_t* change, int32_t* list,
                         int32_t* position, IPRT_Object** record);
HRESULT CacheReady(TPortalBoolean* ready);
// Reads the named types ("ULB_LifeCyclePhase, ULB_LifeCycleAction") of the service anew.
HRESULT RefreshTypesOf(TService service, BSTR types, TPortalBoolean flag);

}  // namespace velmora::portalcache
