#include "src/import/OldDesignLibrary_Requests.h"

#include "rtl/Rt_GetCacheInterfaces.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/model/LifeCycleManager_Results.h"

namespace velmora::designlib {

ComPtr<IManualCache_ULB> Cache() {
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

void* WrappedObject(IInterfaceList* CallData, int Index, const char* Id) {
    if (!CallData || Index >= CallData->GetCount()) return nullptr;
    ComPtr<IDataWrapper> wrapper = CallData->Get(Index).As<IDataWrapper>();
    if (!wrapper) return nullptr;
    WideString id;
    void* data = nullptr;
    if (FAILED(wrapper->GetId(id.Put())) || id.ToUtf8() != Id || FAILED(wrapper->GetData(&data))) return nullptr;
    return data;
}

void IgnoreAddUpdate(void*, BSTR, IResult_AddUpdateList*, IInterfaceList*) {}

}  // namespace velmora::designlib
