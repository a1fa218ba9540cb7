#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

#include <set>

namespace {
using namespace velmora::rtl;

TEST(CodePages, Cp1252KnownBytes) {
    struct Case {
        uint8_t byte;
        char32_t cp;
    };
    const Case cases[] = {
        {0x41, U'A'},     {0x00, 0},        {0x7F, 0x7F},     {0x80, 0x20AC},   {0x82, 0x201A},
        {0x8A, 0x0160},   {0x8C, 0x0152},   {0x91, 0x2018},   {0x96, 0x2013},   {0x99, 0x2122},
        {0x9F, 0x0178},   {0xA0, 0xA0},     {0xE9, 0xE9},     {0xFF, 0xFF},
        // The five bytes the code page leaves undefined stand for the C1 controls.
        {0x81, 0x81},     {0x8D, 0x8D},     {0x8F, 0x8F},     {0x90, 0x90},     {0x9D, 0x9D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(c.cp, Cp1252ToUnicode(c.byte));
        uint8_t back = 0;
        ASSERT_TRUE(UnicodeToCp1252(c.cp, back));
        EXPECT_EQ(c.byte, back);
    }
}

TEST(CodePages, EveryCp1252ByteMapsToItsOwnCodePointAndBack) {
    std::string all;
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
        EXPECT_TRUE(seen.insert(Cp1252ToUnicode(uint8_t(b))).second) << b;
    }
    const std::string utf8 = Cp1252ToUtf8(all);
    EXPECT_EQ(all, Utf8ToCp1252(utf8));
    EXPECT_EQ("\xE2\x82\xAC", Cp1252ToUtf8("\x80"));
    EXPECT_EQ("\xC2\x81", Cp1252ToUtf8("\x81"));
}

// A long text is converted into a text made at its length at once: a few characters beyond ASCII
// at its end grew it to twice the text's length, and the module read a cache list holding them
// with its text, the half-made copy and a copy of twice its size at once.
TEST(CodePages, ALongTextIsConvertedWithoutGrowingItsCopy) {
    const std::string text = std::string(1 << 20, 'a') + "M\xFCller \x80";
    const std::string utf8 = Cp1252ToUtf8(text);
    EXPECT_EQ(std::string(1 << 20, 'a') + "M\xC3\xBCller \xE2\x82\xAC", utf8);
    EXPECT_LT(utf8.capacity(), text.size() + 64);
}

TEST(CodePages, CodePointsOutsideCp1252AreReplaced) {
    uint8_t b;
    // U+0080 is not the euro's byte: 0x80 belongs to U+20AC.
    EXPECT_FALSE(UnicodeToCp1252(0x80, b));
    EXPECT_FALSE(UnicodeToCp1252(0x9F, b));
    EXPECT_FALSE(UnicodeToCp1252(0x100, b));
    EXPECT_FALSE(UnicodeToCp1252(0x1F600, b));
    EXPECT_EQ("\x80 ?", Utf8ToCp1252("\xE2\x82\xAC \xE2\x9C\x93"));
    EXPECT_EQ("a_b", Utf8ToCp1252("a\xFF" "b", '_'));
    const std::string withReferences = Utf8ToCp1252("\xE2\x9C\x93 \xC3\xA9", [](char32_t cp) {
        return "&#" + std::to_string(uint32_t(cp)) + ";";
    });
    EXPECT_EQ("&#10003; \xE9", withReferences);
}

TEST(CodePages, Latin1) {
    EXPECT_EQ("\xC3\xA9\xC2\x80", Latin1ToUtf8("\xE9\x80"));
    EXPECT_EQ("\xE9\x80?", Utf8ToLatin1("\xC3\xA9\xC2\x80\xE2\x82\xAC"));
}

TEST(CodePages, Cp437KnownBytesAndEveryByteBack) {
    const struct {
        uint8_t Byte;
        char32_t Cp;
    } known[] = {{'A', U'A'}, {0x82, U'é'}, {0x9C, U'£'}, {0xB0, U'░'}, {0xC9, U'╔'}, {0xE1, U'ß'}, {0xFF, U'\u00A0'}};
    for (const auto& k : known) {
        SCOPED_TRACE(int(k.Byte));
        EXPECT_EQ(k.Cp, Cp437ToUnicode(k.Byte));
        uint8_t back = 0;
        ASSERT_TRUE(UnicodeToCp437(k.Cp, back));
        EXPECT_EQ(k.Byte, back);
    }
    for (int b = 0; b < 256; ++b) {
        uint8_t back = 0;
        ASSERT_TRUE(UnicodeToCp437(Cp437ToUnicode(uint8_t(b)), back)) << b;
        EXPECT_EQ(b, back);
    }
}

TEST(CodePages, OemBuffersConvertUnitByUnitAndLoseWhatCp437Lacks) {
    const std::u16string text = u"é€x😀";  // the emoji is two units
    std::string oem(text.size(), '\0');
    ASSERT_TRUE(CharToOemBuffW(text.data(), oem.data(), uint32_t(text.size())));
    EXPECT_EQ(std::string("\x82" "?x??"), oem);
    std::u16string back(oem.size(), u'\0');
    ASSERT_TRUE(OemToCharBuffW(oem.data(), back.data(), uint32_t(oem.size())));
    EXPECT_EQ(u"é?x??", back);
    EXPECT_FALSE(CharToOemBuffW(nullptr, oem.data(), 1));
    EXPECT_FALSE(OemToCharBuffW(oem.data(), nullptr, 1));
}

}  // namespace
