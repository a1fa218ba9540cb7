#include "platform/vcl/TypInfo.h"

#include <gtest/gtest.h>

namespace {

// A class whose properties count how often they are built.
int BuiltProperties = 0;
class TUnloadable : public TComponent {
public:
    using TComponent::TComponent;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }

private:
    int FSize = 0;
};
const TClassInfo TUnloadable::Class = ClassInfoOf<TUnloadable>("TUnloadable", &TComponent::Class, [](TPropertyList& l) {
    ++BuiltProperties;
    l.Int<TUnloadable>("Size", &TUnloadable::Size, &TUnloadable::SetSize);
});

TEST(ClassRegistration, ALibrarysClassesAndTheirPropertiesGoWithIt) {
    BuiltProperties = 0;
    {
        TClassRegistration registration({&TUnloadable::Class});
        EXPECT_EQ(&TUnloadable::Class, GetClass("TUnloadable"));
        ASSERT_NE(nullptr, GetPropInfo(TUnloadable::Class, "Size"));
        ASSERT_NE(nullptr, GetPropInfo(TUnloadable::Class, "Size"));
        EXPECT_EQ(1, BuiltProperties);  // built once, then kept
    }
    EXPECT_EQ(nullptr, GetClass("TUnloadable"));
    // Nothing of the old list is kept: asked again, the properties are built anew.
    ASSERT_NE(nullptr, GetPropInfo(TUnloadable::Class, "Size"));
    EXPECT_EQ(2, BuiltProperties);
    ForgetClassProperties(TUnloadable::Class);
}

}  // namespace
