#pragma once
// Portal write results written as tables in tests: a result is absent, or has its own success
// and message and a record per row.
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "rtl/KorvexPortalService_Generic.h"

#include <vector>

namespace velmora::test {

// One record of a result as a test writes it.
struct TRecordSpec {
    TPortalBoolean Success;
    const char16_t* GUID;
    const char16_t* Message;
};

// A whole result: absent, or its own success and message and its records.
struct TResultSpec {
    bool Present;
    TPortalBoolean Success;
    const char16_t* Message;
    std::vector<TRecordSpec> Records;
};

template <class TList, class TRecord, class IList>
ComPtr<IList> BuildResult(const TResultSpec& spec) {
    if (!spec.Present) return nullptr;
    ComPtr<IList> list = NewPortalObject<TList>();
    list->SetSuccess(spec.Success);
    list->SetMessage(WideString(spec.Message).c_bstr());
    for (const auto& r : spec.Records) {
        auto record = NewPortalObject<TRecord>();
        record->SetSuccess(r.Success);
        record->SetGUID(WideString(r.GUID).c_bstr());
        record->SetMessage(WideString(r.Message).c_bstr());
        list->Add(record.Get());
    }
    return list;
}

inline ComPtr<IResult_AddUpdateList> AddUpdate(const TResultSpec& spec) {
    return BuildResult<TResult_AddUpdateList, TResult_AddUpdate, IResult_AddUpdateList>(spec);
}
inline ComPtr<IResult_DeleteRecords> Delete(const TResultSpec& spec) {
    return BuildResult<TResult_DeleteRecords, TResult_DeleteRecord, IResult_DeleteRecords>(spec);
}

}  // namespace velmora::test
