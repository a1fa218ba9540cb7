/*
 * Sends deletes and updates of records to the ULB cache and turns each outcome into a string,
 * where empty means success. A batch write collects its records' GUIDs, picks the cache call from
 * the first record's kind, and passes a local outcome that the completion fills in before the text
 * is composed. The smaller helpers read results and GUIDs, and tag raw object pointers so that a
 * completion can recover them from its call data.
 */
#include "src/import/OldDesignLibrary_Requests.h"

#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/model/LifeCycleManager_Index.h"
#include "src/model/LifeCycleManager_Results.h"
#include "src/model/ULB_Transactions_Kinds.h"

namespace velmora::designlib {

ComPtr<IManualCache_ULB> Cache() {
    // A failure to bind the cache becomes a nil pointer here, so callers test the pointer instead
    // of catching.
    try {
        return portal::BoundULBCache();
    } catch (const std::exception&) {
        return {};
    }
}

std::string TextOf(BSTR Text) { return WideString::FromBSTR(Text).ToUtf8(); }

std::string CompletionText(BSTR Text, IResult_AddUpdateList* Result) {
    if (AllRecordsSucceeded(Result)) return {};
    const std::string message = ResultErrorText(Result);
    if (!message.empty()) return message;
    const std::string text = TextOf(Text);
    // The fixed text keeps a failure from returning an empty string, which would read as success.
    return text.empty() ? std::string("The request failed.") : text;
}

std::string GUIDOf(IPRT_Object* Record) {
    if (!Record) return {};
    WideString guid;
    OleCheck(Record->GetGUID(guid.Put()));
    return guid.ToUtf8();
}

std::string ShortText(std::string Text) {
    if (Text.size() > 255) Text.resize(255);
    return Text;
}

bool HasRecords(IResult_AddUpdateList* Result) { return ResultHasRecords(Result); }

std::string NewGUID(IResult_AddUpdateList* Result) {
    if (!Result) return {};
    int32_t count = 0;
    OleCheck(Result->GetCount(&count));
    if (count < 1) return {};
    ComPtr<IResult_AddUpdate> first;
    OleCheck(Result->GetRecord(0, first.Put()));
    if (!first) return {};
    WideString guid;
    OleCheck(first->GetGUID(guid.Put()));
    return guid.ToUtf8();
}

bool Succeeded(IResult_AddUpdateList* Result) { return HasRecords(Result) && !NewGUID(Result).empty(); }

ComPtr<IInterfaceList> ListOf(std::initializer_list<IUnknown*> Items) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    for (IUnknown* item : Items) list->Add(item);
    return list;
}

ComPtr<IDataWrapper> Wrapper(const char* Id, void* Object) {
    return ComPtr<IDataWrapper>(MakeInterfaced<TDataWrapper>(WideString(Id), Object, WideString()).Get());
}

// The Id is the only check on what the untyped pointer refers to, so it must match before a caller
// casts the result. A failing getter gives nil here instead of raising.
void* WrappedObject(IInterfaceList* CallData, int Index, const char* Id) {
    if (!CallData || Index >= CallData->GetCount()) return nullptr;
    ComPtr<IDataWrapper> wrapper = CallData->Get(Index).As<IDataWrapper>();
    if (!wrapper) return nullptr;
    WideString id;
    void* data = nullptr;
    if (FAILED(wrapper->GetId(id.Put())) || id.ToUtf8() != Id || FAILED(wrapper->GetData(&data))) return nullptr;
    return data;
}

// Asks the record for each kind's interface in list order; the first one it answers to decides the
// index.
int CacheKindOf(IUnknown* Record) {
#define VELMORA_KIND_OF(Index, Kinds, Record_) \
    if (ComPtr<IUnknown>(Record).As<I##Record_>()) return Index;
    VELMORA_ULB_CACHE_KINDS(VELMORA_KIND_OF)
#undef VELMORA_KIND_OF
    return -1;
}

namespace {

// Completed separates a request that was answered from one whose completion never ran, since Error
// is empty in both a success and a silent loss.
struct TWriteOutcome {
    bool Completed = false;
    int Expected = 0;
    std::string Error;
};

// A template because deletes and updates answer with different result types. Expected is the
// number of records sent, so a batch of 3 is judged against 3.
template <class TResult>
void Judge(TWriteOutcome& Outcome, BSTR Text, TResult* Result) {
    Outcome.Completed = true;
    if (AllRecordsSucceeded(Result, Outcome.Expected)) return;
    Outcome.Error = ResultErrorText(Result);
    if (Outcome.Error.empty()) Outcome.Error = TextOf(Text);
    if (Outcome.Error.empty()) Outcome.Error = "The request failed.";
}

void OnDeleted(void* Owner, BSTR Text, IResult_DeleteRecords* Result, IInterfaceList*) {
    Judge(*static_cast<TWriteOutcome*>(Owner), Text, Result);
}

void OnUpdated(void* Owner, BSTR Text, IResult_AddUpdateList* Result, IInterfaceList*) {
    Judge(*static_cast<TWriteOutcome*>(Owner), Text, Result);
}

std::string WriteNow(const std::vector<ComPtr<IUnknown>>& Records, bool Delete) {
    if (Records.empty()) return {};
    ComPtr<IInterfaceList> list = NewInterfaceList();
    std::vector<std::string> guids;
    for (const auto& record : Records) {
        list->Add(record.Get());
        guids.push_back(RecordGUID(record.Get()).ToUtf8());
    }
    const std::string what = (Delete ? "Failed To Delete " : "Failed To Update ") + DescribeObjects(list.Get()).ToUtf8();
    ComPtr<IManualCache_ULB> cache = Cache();
    // The completion writes through this local's address, so it must have run before this function
    // returns.
    TWriteOutcome outcome;
    outcome.Expected = int(Records.size());
    const WideString joined(JoinGUIDs(guids));
    // Stays a failure when there is no cache or the kind is -1, which leads to the not-sent text
    // below.
    HRESULT sent = E_FAIL;
    if (cache) {
        // Only the first record is asked for its kind, so a mixed batch would go to the wrong
        // call. Deletes send the joined GUIDs, updates the record list.
        switch (CacheKindOf(Records.front().Get())) {
#define VELMORA_WRITE_CASE(Index, Kinds, Record_)                                                        \
    case Index:                                                                                          \
        sent = Delete ? cache->Delete##Kinds(1, joined.c_bstr(), nullptr, &OnDeleted, &outcome)          \
                      : cache->Update##Kinds(1, list.Get(), nullptr, &OnUpdated, &outcome);              \
        break;
            VELMORA_ULB_CACHE_KINDS(VELMORA_WRITE_CASE)
#undef VELMORA_WRITE_CASE
            default: break;
        }
    }
    // Tested before Error, because an outcome that was never filled in has an empty Error too.
    if (FAILED(sent) || !outcome.Completed) return what + ": " + NotSentText;
    if (!outcome.Error.empty()) return what + ": " + outcome.Error;
    return {};
}

}  // namespace

std::string DeleteRecordsNow(const std::vector<ComPtr<IUnknown>>& Records) { return WriteNow(Records, true); }
std::string UpdateRecordsNow(const std::vector<ComPtr<IUnknown>>& Records) { return WriteNow(Records, false); }

void IgnoreAddUpdate(void*, BSTR, IResult_AddUpdateList*, IInterfaceList*) {}

}  // namespace velmora::designlib
