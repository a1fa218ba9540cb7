/*
 * Turns calls on the portal library into queued requests and builds the answers they deliver.
 * Writes capture their records or GUIDs inside the call and go through SubmitRequest to the
 * library's queue. Fetches are described by a TFetch, whose functions answer from the snapshot,
 * from the store or with a failure; StoreAnswer chooses between the last two. The snapshot
 * functions skip the queue and read versions and logged changes directly.
 */
#include "portalcache/PortalRequests.h"

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "rtl/RT_StringUtils.h"

#include <algorithm>
#include <charconv>

namespace velmora::portalcache {

// Keeps the borders between words readable: a word that is empty or holds white space, a quote or
// a backslash is put in quotes, with a backslash before each inner quote or backslash. The words
// Add, a b and an empty one give Add "a b" "".
std::string RequestWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        if (!word.empty() && word.find_first_of(" \t\r\n\"\\") == std::string::npos) {
            text += word;
            continue;
        }
        text += '"';
        for (char c : word) {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
    }
    return text;
}

std::string RequestWords(const std::vector<std::u16string>& words) {
    std::vector<std::string> texts;
    for (const std::u16string& word : words) texts.push_back(rtl::Utf16ToUtf8(word));
    return RequestWords(texts);
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives 0.1 and 3.0 gives 3. It writes no terminator, so the length comes
// from end.
std::u16string NumberWord(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? rtl::Utf8ToUtf16(std::string_view(text, size_t(end - text))) : u"?";
}

TFetch WithArguments(TFetch fetch, const std::vector<std::u16string>& words) {
    fetch.Arguments = RequestWords(words);
    return fetch;
}

// The failures handled here become payloads through fetch.Failed, so the completion routine can
// still be answered. The hook is asked for a failure only once the store is open and the sign-in
// check has passed. Exceptions not derived from std::exception pass through to the caller.
TPayloads StoreAnswer(const TFetch& fetch) {
    TPortalLibrary& library = TPortalLibrary::Instance();
    if (!library.Store()) return fetch.Failed("No portal store is open: " + library.LastError());
    if (fetch.NeedsSignIn && !library.IsSignedIn()) return fetch.Failed(std::string(SignedOutMessage));
    if (auto failure = library.Hooks().TakeFailure(fetch.Operation)) return fetch.Failed(failure->Message);
    try {
        return fetch.FromStore();
    } catch (const std::exception& e) {
        return fetch.Failed(e.what());
    }
}

HRESULT SubmitRequest(TPortalBoolean wait, const std::function<std::unique_ptr<TPortalRequest>()>& make) {
    return SafeCallBoundary([&] {
        TPortalLibrary& library = TPortalLibrary::Instance();
        // Opened before the request is queued, so that a failure to open shows in its answer.
        library.Store();
        // make runs before this call returns, which lets the callers' lambdas capture their
        // parameters by reference; the request itself must own what later steps need.
        std::unique_ptr<TPortalRequest> request = make();
        // Told before Submit, which takes the request over and with wait may run it to its end.
        if (request) library.TellRequest(*request);
        library.Queue().Submit(std::move(request), wait != 0);
    });
}

HRESULT SubmitAdd(int kind, std::string operation, TPortalBoolean wait, IInterfaceList* records,
                  IInterfaceList* callData, TPortalAddUpdateCallback callback, void* owner) {
    // The lambda moves operation out, so it can be called only once.
    return SubmitRequest(wait, [&] {
        return std::make_unique<TWriteRequest<IResult_AddUpdateList>>(
            CaptureRecords(kind, std::move(operation), records), &PerformAdd, callback, owner, callData);
    });
}

HRESULT SubmitUpdate(int kind, std::string operation, TPortalBoolean wait, IInterfaceList* records,
                     IInterfaceList* callData, TPortalAddUpdateCallback callback, void* owner) {
    return SubmitRequest(wait, [&] {
        return std::make_unique<TWriteRequest<IResult_AddUpdateList>>(
            CaptureRecords(kind, std::move(operation), records), &PerformUpdate, callback, owner, callData);
    });
}

// The converted GUID text is a temporary that dies with the return statement, so CaptureGUIDs has
// to copy what it keeps.
HRESULT SubmitDelete(int kind, std::string operation, TPortalBoolean wait, BSTR guids, IInterfaceList* callData,
                     TPortalDeleteCallback callback, void* owner) {
    return SubmitRequest(wait, [&] {
        return std::make_unique<TWriteRequest<IResult_DeleteRecords>>(
            CaptureGUIDs(kind, std::move(operation), WideString::FromBSTR(guids).View()), &PerformDelete, callback,
            owner, callData);
    });
}

ComPtr<IUnknown> QueryResult(int kind, const std::vector<IPRT_Object*>& records) {
    const TRecordKind& k = RecordKind(kind);
    ComPtr<IUnknown> result = k.NewQueryResult();
    k.InitQueryResult(result.Get(), true, {}, TPortalLibrary::NowUTC());
    for (IPRT_Object* record : records) k.AddToQueryResult(result.Get(), record);
    return result;
}

ComPtr<IUnknown> FailedQueryResult(int kind, const std::string& message) {
    const TRecordKind& k = RecordKind(kind);
    ComPtr<IUnknown> result = k.NewQueryResult();
    k.InitQueryResult(result.Get(), false, message, TPortalLibrary::NowUTC());
    return result;
}

// The pointers are borrowed from the snapshot without a reference of their own, so use them before
// a Sync can change it.
std::vector<IPRT_Object*> AllRecords(int kind) {
    std::vector<IPRT_Object*> records;
    for (const auto& record : TPortalLibrary::Instance().Snapshot().Records(kind)) records.push_back(record.Get());
    return records;
}

// The functions capture only kind and read the snapshot when they run. With 3 records cached and a
// fourth brought in by Sync, the first answer holds 3 and the store's holds 4. StoreAnswer turns a
// std::exception from Sync into the Failed answer.
TFetch FetchAll(int kind, std::string operation) {
    TFetch fetch;
    fetch.Operation = std::move(operation);
    fetch.FromSnapshot = [kind] { return TPayloads{QueryResult(kind, AllRecords(kind))}; };
    fetch.FromStore = [kind] {
        TPortalLibrary::Instance().Sync({kind}, false);
        return TPayloads{QueryResult(kind, AllRecords(kind))};
    };
    fetch.Failed = [kind](const std::string& message) { return TPayloads{FailedQueryResult(kind, message)}; };
    return fetch;
}

HRESULT SnapshotVersionOf(TService service, int64_t* version) {
    return SafeCallBoundary(
        [&] {
            TPortalLibrary& library = TPortalLibrary::Instance();
            library.Store();
            *version = library.Snapshot().Version(service);
        },
        version);
}

HRESULT SnapshotChangeCountOf(TService service, int64_t since, int64_t* count) {
    return SafeCallBoundaryResult(
        [&] {
            TPortalLibrary& library = TPortalLibrary::Instance();
            library.Store();
            *count = library.Snapshot().ChangeCountAfter(service, since);
            // A negative count is still written out, and S_FALSE marks it.
            return *count < 0 ? S_FALSE : S_OK;
        },
        count);
}

HRESULT SnapshotChangeOf(TService service, int64_t since, int64_t index, int32_t* change, int32_t* list,
                         int32_t* position, IPRT_Object** record) {
    return SafeCallBoundaryResult(
        [&] {
            const TSnapshot::TLoggedChange* logged =
                TPortalLibrary::Instance().Snapshot().ChangeAfter(service, since, index);
            if (!logged) return E_INVALIDARG;
            // Indexed by the numeric value of service, so the order here must match the enum. The
            // list output is the kind's place among its service's kinds: the third one gives 2.
            static const std::vector<int> kinds[3] = {KindsOf(TService::ULB), KindsOf(TService::PRT),
                                                      KindsOf(TService::FIN)};
            const std::vector<int>& ofService = kinds[size_t(service)];
            *change = int32_t(logged->Change);
            *list = int32_t(std::find(ofService.begin(), ofService.end(), logged->Kind) - ofService.begin());
            *position = logged->Position;
            *record = ComPtr<IPRT_Object>(logged->Record).Detach();
            // Through Detach, record now carries a reference of its own, which the caller has to
            // release.
            return S_OK;
        },
        change, list, position, record);
}

HRESULT CacheReady(TPortalBoolean* ready) {
    return SafeCallBoundary([&] { *ready = TPortalLibrary::Instance().IsCacheReady() ? 1 : 0; }, ready);
}

HRESULT RefreshTypesOf(TService service, BSTR types, TPortalBoolean flag) {
    return SafeCallBoundary([&] {
        TPortalLibrary& library = TPortalLibrary::Instance();
        // Without an open store nothing is refreshed, and no error is raised here.
        if (!library.Store()) return;
        std::vector<int> kinds;
        std::string list = WideString::FromBSTR(types).ToUtf8();
        // The loop ends only because SplitAtSeparator shortens list as it takes names off; Trim
        // allows blanks around the commas.
        while (!list.empty()) {
            std::string name;
            SplitAtSeparator(list, ",", name);
            const int kind = KindIndex(Trim(name));
            // Names of other services, and names nobody knows, are passed over.
            if (kind >= 0 && RecordKind(kind).Service == service) kinds.push_back(kind);
        }
        library.Sync(kinds, flag != 0);
    });
}

}  // namespace velmora::portalcache
