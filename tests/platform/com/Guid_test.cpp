/*
 * Checks GUID text conversion in both directions and the generation of new values. Parsing accepts
 * lower-case digits and formatting writes upper case, while malformed text makes TryStringToGUID
 * return false and StringToGUID raise EConvertError.
 */
#include "platform/com/Guid.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(Guid, FormatsInBracesUpperCaseAndParsesBack) {
    const GUID g = StringToGUID("{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    EXPECT_EQ(0x0A1B2C3Du, g.Data1);
    EXPECT_EQ(0x4E5F, g.Data2);
    EXPECT_EQ(0x6071, g.Data3);
    EXPECT_EQ(0x82, g.Data4[0]);
    EXPECT_EQ(0xF9, g.Data4[7]);
    EXPECT_EQ("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", GUIDToString(g));
}

TEST(Guid, MalformedTextsRaiseConvertErrorNamingTheText) {
    // In order: empty, no digits, no braces, one digit short, a non-hex G, a wrong separator, a
    // trailing character.
    const char* bad[] = {"", "{}", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",
                         "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}",
                         "{0A1B2C3D_4E5F-6071-8293-A4B5C6D7E8F9}", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}x"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        GUID g;
        EXPECT_FALSE(TryStringToGUID(text, g));
        try {
            StringToGUID(text);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string::npos, e.Message().find(text));
            EXPECT_TRUE(e.InheritsFrom("exception"));
        }
    }
}

TEST(Guid, CreatedGuidsAreVersion4AndDistinct) {
    const GUID a = CreateGUID(), b = CreateGUID();
    EXPECT_NE(a, b);
    // The top four bits of Data3 hold the version, 4 for random GUIDs. The top two bits of
    // Data4[0] hold the variant, binary 10, which is 0x80 under the mask 0xC0.
    EXPECT_EQ(0x4000, a.Data3 & 0xF000);
    EXPECT_EQ(0x80, a.Data4[0] & 0xC0);
    EXPECT_EQ(a, StringToGUID(GUIDToString(a)));
}

}  // namespace
