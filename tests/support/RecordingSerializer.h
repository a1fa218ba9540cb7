#pragma once
// A serializer that notes every descriptor it is handed to write, with the item class of each
// list, and writes nothing.
#include "rtl/SystemSerialiser.h"

#include <string>
#include <vector>

namespace velmora::test {

class TRecordingSerializer : public TSerializer {
public:
    std::vector<std::string> Written;

    void WriteString(std::string_view name, std::string_view value) override { Written.emplace_back(name); }
    void WriteObject(std::string_view name, TSerializable* object) override {
        Written.emplace_back(std::string(name) + (object ? " object " + object->ClassName() : " nil"));
    }
    void WriteList(std::string_view name, TSerializableList* list) override {
        Written.emplace_back(std::string(name) + " list of " + list->ItemClass()->ClassName() + " (" +
                             std::to_string(list->Count()) + ")");
    }
};

}  // namespace velmora::test
