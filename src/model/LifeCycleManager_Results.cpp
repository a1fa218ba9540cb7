/*
 * Turns the portal's result lists into yes-or-no verdicts, GUID lists and error texts. The public
 * overloads for the two list types pass through shared templates, which read the count first and
 * then fetch the records by index. A nil list, a failed call or a negative count reads as empty,
 * so nothing here throws for them. The GUID text helpers at the end are independent of the
 * results.
 */
#include "src/model/LifeCycleManager_Results.h"

#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "rtl/Rt_ManagerCallData.h"

namespace velmora {
namespace {

// The cast to IPRT_Result is needed because Getter is a pointer to a member of that base. A nil
// record and a failed getter both give an empty text, so callers cannot tell them from an empty
// message.
template <class IRecord>
std::string TextOf(IRecord* Record, HRESULT (IPRT_Result::*Getter)(BSTR*)) {
    WideString value;
    if (!Record || FAILED((static_cast<IPRT_Result*>(Record)->*Getter)(value.Put()))) return {};
    return value.ToUtf8();
}

template <class IRecord>
std::string GUIDText(IRecord* Record) {
    WideString value;
    if (!Record || FAILED(Record->GetGUID(value.Put()))) return {};
    return value.ToUtf8();
}

bool Flag(IPRT_Result* Result) { return ReportsSuccess(Result); }

template <class IList>
int32_t CountOf(IList* Result) {
    int32_t count = 0;
    if (!Result || FAILED(Result->GetCount(&count)) || count < 0) return 0;
    return count;
}

// Dereferences Result unchecked: callers must have a non-zero CountOf first, which a nil list
// cannot give. A failed fetch comes back as a null pointer.
template <class IList>
auto RecordAt(IList* Result, int32_t Index) {
    ComPtr<typename IList::TRecordInterface> record;
    if (FAILED(Result->GetRecord(Index, record.Put()))) record = nullptr;
    return record;
}

template <class IList>
bool EveryRecordSucceeded(IList* Result, int Expected) {
    if (!Flag(Result)) return false;
    int32_t count = CountOf(Result);
    // An empty list fails even when Expected is 0 or -1. With Expected 3 and two good records the
    // answer is false before any record is read.
    if (count == 0 || (Expected >= 0 && count != Expected)) return false;
    for (int32_t i = 0; i < count; ++i) {
        auto record = RecordAt(Result, i);
        if (!record || !Flag(record.Get()) || GUIDText(record.Get()).empty()) return false;
    }
    return true;
}

template <class IList>
bool FirstSucceeded(IList* Result) {
    if (!Flag(Result) || CountOf(Result) == 0) return false;
    auto record = RecordAt(Result, 0);
    return record && Flag(record.Get()) && !GUIDText(record.Get()).empty();
}

template <class IList>
std::string ErrorOf(IList* Result) {
    if (!Result) return {};
    for (int32_t i = 0, n = CountOf(Result); i < n; ++i) {
        auto record = RecordAt(Result, i);
        // The first failed record decides, even if its message is empty; a record that cannot be
        // fetched is passed over.
        if (record && !Flag(record.Get())) return TextOf(record.Get(), &IPRT_Result::GetMessage);
    }
    return ResultErrorText(Result, Flag(Result));
}

}  // namespace

bool AllRecordsSucceeded(IResult_AddUpdateList* Result, int Expected) { return EveryRecordSucceeded(Result, Expected); }
bool AllRecordsSucceeded(IResult_DeleteRecords* Result, int Expected) { return EveryRecordSucceeded(Result, Expected); }
bool FirstRecordSucceeded(IResult_AddUpdateList* Result) { return FirstSucceeded(Result); }
bool FirstRecordSucceeded(IResult_DeleteRecords* Result) { return FirstSucceeded(Result); }

std::vector<std::string> SucceededGUIDs(IResult_AddUpdateList* Result) {
    std::vector<std::string> guids;
    for (int32_t i = 0, n = CountOf(Result); i < n; ++i) {
        auto record = RecordAt(Result, i);
        if (!record || !Flag(record.Get())) continue;
        std::string guid = GUIDText(record.Get());
        if (!guid.empty()) guids.push_back(guid);
    }
    return guids;
}

std::string ResultErrorText(IPRT_Result* Result, bool Succeeded) {
    if (!Result) return {};
    return Succeeded ? std::string() : TextOf(Result, &IPRT_Result::GetMessage);
}

std::string ResultErrorText(IResult_AddUpdateList* Result) { return ErrorOf(Result); }
std::string ResultErrorText(IResult_DeleteRecords* Result) { return ErrorOf(Result); }

std::string JoinGUIDs(const std::vector<std::string>& GUIDs) {
    std::string text;
    for (const std::string& guid : GUIDs) {
        if (guid.empty()) continue;
        if (!text.empty()) text += ',';
        text += guid;
    }
    return text;
}

std::vector<std::string> SplitGUIDs(const std::string& Text) {
    std::vector<std::string> guids;
    size_t start = 0;
    // Running to start == size lets the last entry be taken without a trailing comma. For ",A,,B"
    // the commas at 0 and 3 yield nothing, "A" and "B" are kept, and start ends at 6, past the
    // size of 5.
    while (start <= Text.size()) {
        size_t comma = Text.find(',', start);
        if (comma == std::string::npos) comma = Text.size();
        if (comma > start) guids.push_back(Text.substr(start, comma - start));
        start = comma + 1;
    }
    return guids;
}

}  // namespace velmora
