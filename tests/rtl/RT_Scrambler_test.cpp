/*
 * Checks the reversible scrambling of text: each byte is combined by exclusive or with its
 * position and a key byte, and the result is written as Base64. Three keys of 28 bytes each come
 * from a built-in table or from an environment setting that replaces it. The fixture unsets that
 * setting for each test and restores it afterwards, so expected texts do not depend on the
 * machine. Single tests may lay another override on top, which has to end before the fixture's own
 * does.
 */
#include "rtl/RT_Scrambler.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velmora {
namespace {

// Restores the key setting as it was, so a test that overrides it leaves no trace.
class TKeySettingOverride {
public:
    explicit TKeySettingOverride(const char* value) {
        // The old value is copied before the environment changes, because the pointer from getenv
        // may no longer be valid after setenv or unsetenv. The environment belongs to the whole
        // process, so overrides must be undone in the reverse order of their creation.
        if (const char* old = std::getenv(ScrambleKeysSetting)) FOld = old;
        if (value)
            setenv(ScrambleKeysSetting, value, 1);
        else
            unsetenv(ScrambleKeysSetting);
    }
    ~TKeySettingOverride() {
        if (FOld)
            setenv(ScrambleKeysSetting, FOld->c_str(), 1);
        else
            unsetenv(ScrambleKeysSetting);
    }

private:
    // Holds no value if the setting did not exist, so the destructor can tell "remove it again"
    // from "put the old text back".
    std::optional<std::string> FOld;
};

class RT_Scrambler : public ::testing::Test {
protected:
    TKeySettingOverride FBuiltIn{nullptr};
};

std::string Decoded(const std::string& scrambled) { return Base64DecodeString(scrambled); }

// Expected texts worked out from the formula with the built-in table. Key 2 starts
// 97 AC 46 75 AC ..., so "a" at position 1 gives 61 ^ 01 ^ 97 = F7, which Base64 opens with "98".
TEST_F(RT_Scrambler, KnownAnswersWithTheBuiltInKeys) {
    // The lengths are chosen for their edges: one, two and three bytes give each form of Base64
    // padding, and 28 and 29 equal bytes stand on either side of the key's repeat.
    struct {
        const char* Text;
        int Key;
        const char* Scrambled;
    } cases[] = {
        {"abc", 0, "QUYp"},
        {"abc", 1, "SryF"},
        {"abc", 2, "98wm"},
        {"z", 2, "7A=="},
        {"zz", 2, "7NQ="},
        {"zzz", 2, "7NQ/"},
        {"AKIAEXAMPLEKEY", 2, "1+UMMOzSkrIh8jGbDl4="},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAA", 2, "1+8EMOjLkr4w/zWRCkZJ3AT6EwwwuIW/2h27xA=="},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAA", 2, "1+8EMOjLkr4w/zWRCkZJ3AT6EwwwuIW/2h27xMs="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Scrambled, ScrambleText(c.Text, c.Key));
        std::string back;
        EXPECT_TRUE(UnscrambleText(c.Scrambled, c.Key, back));
        EXPECT_EQ(c.Text, back);
    }
}

TEST_F(RT_Scrambler, KeyStartsOverAtByte29AndPositionWrapsAt256) {
    // 29 equal bytes: byte 29 meets key byte 0 again, with position term 29 instead of 1.
    const std::string s29 = Decoded(ScrambleText(std::string(29, 'A'), 2));
    ASSERT_EQ(29u, s29.size());
    EXPECT_EQ(0xD7, uint8_t(s29[0]));   // 41 ^ 01 ^ 97
    EXPECT_EQ(0xCB, uint8_t(s29[28]));  // 41 ^ 1D ^ 97
    // Taking the position term out of both bytes leaves the same value, since text byte and key
    // byte are equal at both places.
    EXPECT_EQ(uint8_t(s29[0]) ^ 0x01, uint8_t(s29[28]) ^ 0x1D);

    // Byte 256 meets key byte 3 (75) and position term 0; byte 257 key byte 4 (AC) and term 1.
    const std::string s257 = Decoded(ScrambleText(std::string(257, 'x'), 2));
    // Byte 256 has index 255, and 255 mod 28 = 3 selects its key byte. The position term is the
    // byte's number mod 256, so the key and the term repeat at different lengths.
    ASSERT_EQ(257u, s257.size());
    EXPECT_EQ(0xEE, uint8_t(s257[0]));    // 78 ^ 01 ^ 97
    EXPECT_EQ(0x0D, uint8_t(s257[255]));  // 78 ^ 00 ^ 75
    EXPECT_EQ(0xD5, uint8_t(s257[256]));  // 78 ^ 01 ^ AC
}

TEST_F(RT_Scrambler, EveryTextComesBackWithEveryKey) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += char(b);
    // The long text has 256 + 256 + 4 = 516 bytes. It holds every byte value, zero included, and
    // runs past the wrap of the position term twice.
    const std::string texts[] = {"", "k", "secret key/with+chars=", allBytes + allBytes + "tail"};
    for (int key = 0; key < ScrambleKeyCount; ++key) {
        for (const auto& text : texts) {
            SCOPED_TRACE(key);
            const std::string scrambled = ScrambleText(text, key);
            // Base64 writes four characters for each started group of three bytes: 516 bytes give
            // 172 * 4 = 688.
            EXPECT_EQ((text.size() + 2) / 3 * 4, scrambled.size());
            if (!text.empty()) {
                EXPECT_NE(Base64DecodeString(scrambled), text);
            }
            std::string back = "stale";
            EXPECT_TRUE(UnscrambleText(scrambled, key, back));
            EXPECT_EQ(text, back);
        }
    }
}

TEST_F(RT_Scrambler, KeyNumbersOutsideTheTableGiveNothing) {
    // Valid keys are 0 to 2, so 3 is the first number past the table.
    for (int key : {-1, 3, 1000}) {
        SCOPED_TRACE(key);
        EXPECT_EQ("", ScrambleText("abc", key));
        std::string text = "stale";
        EXPECT_FALSE(UnscrambleText("98wm", key, text));
        EXPECT_EQ("", text);
    }
}

TEST_F(RT_Scrambler, UnscramblingIsLenientAboutTheBase64Text) {
    // A true answer means that the key could be used, not that it was the right one. The scrambled
    // text carries no check value, so callers have to judge the result themselves.
    std::string text;
    EXPECT_TRUE(UnscrambleText("", 2, text));
    EXPECT_EQ("", text);
    // Line breaks, blanks and stray characters are skipped.
    EXPECT_TRUE(UnscrambleText("9 8\r\nw*m", 2, text));
    EXPECT_EQ("abc", text);
    // A lone character after the last full group is dropped.
    EXPECT_TRUE(UnscrambleText("98wmQ", 2, text));
    EXPECT_EQ("abc", text);
    // Another key gives another text, undetected.
    EXPECT_TRUE(UnscrambleText("98wm", 0, text));
    EXPECT_NE("abc", text);
    EXPECT_EQ(3u, text.size());
}

TEST_F(RT_Scrambler, Base64DecoderGroupsAndRemainders) {
    struct {
        const char* Text;
        const char* Bytes;
    } cases[] = {
        {"YWJj", "abc"}, {"YWI=", "ab"}, {"YQ==", "a"}, {"YWI", "ab"}, {"YQ", "a"}, {"Y", ""},
        {"", ""}, {"====", ""}, {"YW\nJj\n", "abc"}, {"TWFu TWE=", "ManMa"}, {"+/+/", "\xFB\xFF\xBF"},
    };
    // After the full groups, two characters left over give one byte, three give two bytes and a
    // single one gives none. Padding is therefore optional: "YWI" and "YWI=" both give "ab".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Bytes, Base64DecodeString(c.Text));
    }
}

TEST_F(RT_Scrambler, TheKeySettingReplacesTheBuiltInTableAndMustBeWellFormed) {
    std::string other(168, '0');  // an all-zero table leaves only the position term
    {
        TKeySettingOverride setting(other.c_str());
        // "abc" ^ 01 02 03 = 60 60 60, Base64 "YGBg".
        EXPECT_EQ("YGBg", ScrambleText("abc", 2));
    }
    // The override ended with the block, and the built-in result is back at once, so the setting
    // has to be read anew and not kept from the first use.
    EXPECT_EQ("98wm", ScrambleText("abc", 2));

    for (const char* bad : {"", "0123", "zz"}) {
        std::string value = bad;
        // The text is brought to the full 168 characters, so that it is refused for its last two
        // characters and not for its length.
        if (value == "zz") value = std::string(166, '0') + "zz";
        TKeySettingOverride setting(value.c_str());
        SCOPED_TRACE(value);
        EXPECT_EQ("", ScrambleText("abc", 2));
        std::string text = "stale";
        EXPECT_FALSE(UnscrambleText("98wm", 2, text));
        EXPECT_EQ("", text);
        try {
            ScrambleKeysInForce();
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            // The message has to name the setting, so that the user knows what to correct, but
            // must not repeat its value, which is key material.
            EXPECT_NE(std::string::npos, e.Message().find(ScrambleKeysSetting));
            if (!value.empty()) {
                EXPECT_EQ(std::string::npos, e.Message().find(value));
            }
        }
    }
}

TEST_F(RT_Scrambler, SettingParserReadsHexInEitherCase) {
    TScrambleKeyTable keys{};
    std::string text;
    // 84 pairs of digits fill the table of 3 * 28 bytes exactly. Even places get C3 and odd places
    // AB, so the last byte, keys[83], is AB.
    for (int i = 0; i < 84; ++i) text += (i % 2) ? "aB" : "C3";
    ASSERT_TRUE(TryParseScrambleKeys(text, keys));
    EXPECT_EQ(0xC3, keys[0]);
    EXPECT_EQ(0xAB, keys[1]);
    EXPECT_EQ(0xAB, keys[83]);
    // Two digits more make 170. The length must match exactly; surplus digits are not ignored.
    EXPECT_FALSE(TryParseScrambleKeys(text + "00", keys));
    EXPECT_EQ(0xC3, keys[0]);  // untouched by a refused text
}

}  // namespace
}  // namespace velmora
