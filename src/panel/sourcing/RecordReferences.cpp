/*
 * Counts the referencing records by looking the GUID up in the index once for each given field and
 * gathering the GUIDs of the hits in a set, whose size is the answer.
 */
#include "src/panel/sourcing/RecordReferences.h"

#include "platform/com/WideString.h"
#include "src/model/LifeCycleManager_Records.h"

#include <set>

namespace velmora {

int CountRecordsNaming(const TLifeCycleIndex* Index, const std::string& GUID,
                       std::initializer_list<TReferenceField> Fields) {
    if (!Index || GUID.empty()) return 0;
    const WideString key(GUID);
    std::set<std::string> naming;
    for (const TReferenceField& field : Fields) {
        const int fieldKey = FieldKeyOf(field.Kind, field.Field);
        // A field without a key adds nothing to the count; the remaining fields are still looked
        // up.
        if (fieldKey < 0) continue;
        ::TPortalList records;
        AppendReferencing(*Index, fieldKey, key.View(), records);
        for (int i = 0; i < records.Count(); ++i) {
            ComPtr<IPortalObject> record;
            records.GetItem(i, record);
            if (ComPtr<IPRT_Object> object = record ? record.As<IPRT_Object>() : ComPtr<IPRT_Object>())
                naming.insert(records::GUIDOf(object.Get()));
        }
    }
    return int(naming.size());
}

}  // namespace velmora
