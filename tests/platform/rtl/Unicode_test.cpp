#include "platform/rtl/Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::rtl::Utf16ToUtf8;
using velmora::rtl::Utf8ToUtf16;

// Well-formed texts convert both ways; the cases put other characters before, inside and after
// runs of ASCII, since the conversions copy a leading ASCII run separately.
TEST(Unicode, WellFormedTextsConvertBothWays) {
    struct Case {
        const char* Name;
        std::string Utf8;
        std::u16string Utf16;
    };
    const Case cases[] = {
        {"empty", "", u""},
        {"ASCII only", "Sheet1.SchDoc?ViewName=View1", u"Sheet1.SchDoc?ViewName=View1"},
        {"two-byte after ASCII", "Gr\xC3\xB6\xC3\x9F" "e", u"Gr\u00F6\u00DFe"},
        {"other first", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"three-byte", "\xE2\x82\xAC 5", u"\u20AC 5"},
        {"beyond the basic plane", "x\xF0\x9F\x98\x80y", u"x\xD83D\xDE00y"},
        {"ASCII after the first other", "\xC3\xA4" "abcdefghijklmnopqrstuvwxyz", u"\u00E4abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Utf16, Utf8ToUtf16(c.Utf8));
        EXPECT_EQ(c.Utf8, Utf16ToUtf8(c.Utf16));
    }
}

// Malformed input becomes U+FFFD (EF BF BD in UTF-8) where it stands; the text around it stays.
TEST(Unicode, MalformedInputBecomesTheReplacementCharacterInPlace) {
    struct Case {
        const char* Name;
        std::string Utf8;
        std::u16string Expected;
    };
    const Case fromUtf8[] = {
        {"stray continuation byte", "ab\x80" "cd", u"ab\uFFFDcd"},
        {"cut-off sequence at the end", "ab\xE2\x82", u"ab\uFFFD"},
        {"overlong form", "a\xC0\xAF" "b", u"a\uFFFDb"},
        {"encoded surrogate", "a\xED\xA0\x80", u"a\uFFFD"},
    };
    for (const Case& c : fromUtf8) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Expected, Utf8ToUtf16(c.Utf8));
    }
    EXPECT_EQ("ab\xEF\xBF\xBD" "cd", Utf16ToUtf8(u"ab\xD800" u"cd"));  // a lone high surrogate
    EXPECT_EQ("\xEF\xBF\xBDz", Utf16ToUtf8(u"\xDC00z"));                // a lone low surrogate
}

}  // namespace
