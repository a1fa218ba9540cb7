/*
 * Builds the call data that carries a requester through a request chain, and the notification that
 * closes the chain with the ids it touched. The ids come from a result's records or from comma
 * text, and are read back by index through getters that turn exceptions into result codes.
 */
#include "rtl/Rt_ManagerCallData.h"

#include "platform/com/SafeCall.h"

TManagerCallData::TManagerCallData(IPortalCaller* Caller, IInterfaceList* Context, uint8_t CommandId)
    : TImplements(WideString(), nullptr, WideString()), FCaller(Caller), FContext(Context), FCommandId(CommandId) {}

TManagerNotification::TManagerNotification(const WideString& Name, IInterfaceList* Data, bool Success,
                                           uint8_t CommandId)
    : TPortalNotificationWith(Name, Data), FSuccess(Success), FCommandId(CommandId) {
    // Set up before any id is added, so that every entry is sorted and checked for duplicates on
    // its way in.
    FIds.SetSorted(true);
    FIds.SetCaseSensitive(true);
    FIds.SetDuplicates(dupIgnore);
}

HRESULT TManagerNotification::GetSuccess(bool* Success) {
    return SafeCallBoundary([&] { *Success = FSuccess; }, Success);
}

HRESULT TManagerNotification::GetId(int32_t Index, BSTR* Id) {
    return SafeCallBoundary(
        [&] {
            // Detach gives the caller ownership of the string.
            if (Index >= 0 && Index < FIds.Count()) *Id = WideString(FIds.Get(Index)).Detach();
        },
        Id);
}

HRESULT TManagerNotification::GetIdCount(int32_t* Count) {
    return SafeCallBoundary([&] { *Count = FIds.Count(); }, Count);
}

HRESULT TManagerNotification::GetCommandId(uint8_t* CommandId) {
    return SafeCallBoundary([&] { *CommandId = FCommandId; }, CommandId);
}

namespace {

template <class IList>
int32_t RecordCount(IList* Result) {
    int32_t count = 0;
    OleCheck(Result->GetCount(&count));
    return count;
}

template <class IList>
void SetIdsFrom(TStringList& Ids, IList* Result) {
    Ids.Clear();
    // The list is already cleared, so a nil or failed result leaves no ids from an earlier one.
    if (!ReportsSuccess(Result)) return;
    for (int32_t i = 0, n = RecordCount(Result); i < n; ++i) {
        ComPtr<typename IList::TRecordInterface> record;
        OleCheck(Result->GetRecord(i, record.Put()));
        WideString guid;
        if (record) OleCheck(record->GetGUID(guid.Put()));
        // A nil record adds an empty entry as well. The count can be lower than the number of
        // records: GUIDs B, A, B end as A, B.
        Ids.Add(guid.ToUtf8());
    }
}

}  // namespace

void TManagerNotification::SetIdsFromAddUpdate(IResult_AddUpdateList* Result) { SetIdsFrom(FIds, Result); }

void TManagerNotification::SetIdsFromDelete(IResult_DeleteRecords* Result) { SetIdsFrom(FIds, Result); }

void TManagerNotification::SetIdsCommaText(const std::string& Text) { FIds.SetCommaText(Text); }

VELMORA_NOTIFICATION_DEFINITIONS(RefreshPRT_Contacts, VELMORA_PAYLOADS_RefreshPRT_Contacts)
