#pragma once
// Small serializable classes for the tests of the serializer, the element tree and typed XML,
// registered under names of their own ("TestItem", "TestItem_Other").
#include "rtl/SystemSerialiser.h"

#include <string>

namespace velmora::test {

struct TTestItem : TSerializable {
    static const TSerializableClass& StaticClass() { return SerializableClass<TTestItem, TSerializable>("TTestItem"); }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    static inline int Live = 0;
    TTestItem() { ++Live; }
    ~TTestItem() override { --Live; }
    int32_t Number = NullInteger;
    std::string Name;
    void WriteTo(TSerializer& s) override {
        s.WriteInteger("Number xsi:type=\"xsd:int\"", Number);
        s.WriteString("Name xsi:type=\"xsd:string\"", Name);
    }
    void ReadFrom(TSerializer& s) override {
        s.ReadInteger("Number xsi:type=\"xsd:int\"", Number);
        s.ReadString("Name xsi:type=\"xsd:string\"", Name);
    }
};

struct TTestItemOther : TTestItem {
    static const TSerializableClass& StaticClass() {
        return SerializableClass<TTestItemOther, TTestItem>("TTestItemOther");
    }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
};

// Registers both once per registry (the registry may have been freed by a unit finalization).
inline void RegisterTestItems() {
    if (&FindSerializableClass("TestItem", TSerializable::StaticClass()) == &TTestItem::StaticClass()) return;
    RegisterSerializableClass("TestItem", TTestItem::StaticClass());
    RegisterSerializableClass("TestItem_Other", TTestItemOther::StaticClass());
}

}  // namespace velmora::test
