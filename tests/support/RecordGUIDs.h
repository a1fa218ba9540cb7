#pragma once
// The GUIDs of the records a look-up or query found, as UTF-8 texts in the order found, so a
// test compares them with the expected list in one assertion.
#include "platform/com/InterfaceList.h"
#include "rtl/KorvexPortalService.h"
#include "src/model/LifeCycleManager_Index.h"

#include <string>
#include <vector>

namespace velmora::test {

inline std::string GUIDText(IUnknown* Record) { return RecordGUID(Record).ToUtf8(); }

inline std::vector<std::string> GUIDsOf(const ::TPortalList& List) {
    std::vector<std::string> guids;
    for (int i = 0; i < List.Count(); ++i) {
        ComPtr<IPortalObject> item;
        List.GetItem(i, item);
        guids.push_back(GUIDText(item.Get()));
    }
    return guids;
}

inline std::vector<std::string> GUIDsOf(IInterfaceList* List) {
    std::vector<std::string> guids;
    for (int i = 0; i < List->GetCount(); ++i) guids.push_back(GUIDText(List->Get(i).Get()));
    return guids;
}

}  // namespace velmora::test
