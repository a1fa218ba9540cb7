#pragma once
// How many records of the snapshot still name a record: the refusal of the Sourcing and
// Inventory tabs' deletes that would leave such records pointing at nothing.
#include "platform/com/Guid.h"
#include "src/model/LifeCycleManager_Index.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace velmora {

struct TReferenceField {
    // The interface of the naming records' kind and the field that holds the GUID.
    GUID Kind;
    std::string_view Field;
};

// The records whose named fields hold GUID exactly, each counted once however many of its
// fields hold it. 0 for an empty GUID or a nil index.
int CountRecordsNaming(const TLifeCycleIndex* Index, const std::string& GUID,
                       std::initializer_list<TReferenceField> Fields);

}  // namespace velmora
