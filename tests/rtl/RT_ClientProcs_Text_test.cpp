/*
 * Checks the text helpers of the client procedures: sizes, numbers and revisions in names,
 * conversions, padding and comparisons, followed by the state of the modifier keys. Many tests
 * walk a table of inputs and expected results and print the input when a row fails. Helpers that
 * change a string in place get a fresh copy for each row. The key test differs from the rest
 * because it depends on state shared by the process: it posts key events and must pump the message
 * queue before asking for the result.
 */
#include "rtl/RT_ClientProcs.h"

#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ClientTexts, FileSizesInBytesKilobytesMegabytesAndGigabytes) {
    // The unit changes at 1000 but the value is divided by 1024, so 1000 bytes read 1000 / 1024 =
    // 0.98 KB. In the same way 1023999 / 1024 is just below 1000 and stays in KB, while 1024000
    // moves on to MB. GB is the largest unit, hence 5120.00 GB.
    struct {
        int64_t Size;
        const char* Text;
    } const cases[] = {
        {0, "0 Bytes"},
        {999, "999 Bytes"},
        {-999, "-999 Bytes"},
        {1000, "0.98 KB"},
        {1024, "1.00 KB"},
        {1023999, "1000.00 KB"},  // 999.999 KB rounds up in the display only
        {1024000, "0.98 MB"},
        {1048576, "1.00 MB"},
        {int64_t(3) << 30, "3.00 GB"},
        {int64_t(5) << 40, "5120.00 GB"},  // beyond 2 GB: no overflow
    };
    for (const auto& c : cases) EXPECT_EQ(c.Text, FileSizeToText(c.Size)) << c.Size;
}

TEST(ClientTexts, TrailingNumbersCountOnlyTheirDigits) {
    // Only the digits at the end form the number, so the hyphen in "CMP-0001" is not a sign and
    // "V1.5" changes after the point. The old width is kept with zeros unless NoPadding is set:
    // "R009" gives "R010" or "R10". A text without final digits stays as it is.
    struct {
        const char* Before;
        int64_t Delta;
        bool NoPadding;
        const char* After;
    } const cases[] = {
        {"R009", 1, false, "R010"},
        {"R9", 1, false, "R10"},
        {"R009", 1, true, "R10"},
        {"CMP-0001", 1, false, "CMP-0002"},
        {"V1.5", 1, false, "V1.6"},
        {"Rev", 1, false, "Rev"},
        {"", 1, false, ""},
        {"A-", 1, false, "A-"},
        {"99", 1, false, "100"},
        {"x05", -5, false, "x00"},
        {"x03", -5, false, "x-2"},   // the sign is part of the written value, padded as a whole
        {"x003", -5, false, "x0-2"},
        {"x03", 1, false, "x04"},
        {"A9", 1, false, "A10"},
        {"N1234567890123456789012", 1, false, "N1234567890123456789012"},  // too long to be a number
    };
    for (const auto& c : cases) {
        std::string text = c.Before;
        IncrementTrailingNumber(text, c.Delta, c.NoPadding);
        EXPECT_EQ(c.After, text) << c.Before;
    }
}

TEST(ClientTexts, RevisionLettersMoveOnKeepingCaseAndTail) {
    // The last letter moves by the position of the step letter, A being 1. Past Z the letter stays
    // and the remainder is added after it: Y is 25, step C makes 28, and 28 - 26 = 2 gives "YB". A
    // step that is not a letter, or a text without one, changes nothing.
    struct {
        const char* Before;
        const char* Step;
        const char* After;
    } const cases[] = {
        {"A", "A", "B"},      {"B01", "A", "C01"},   {"rev c", "A", "rev d"}, {"Z", "A", "ZA"},
        {"Y", "C", "YB"},     {"z", "a", "za"},      {"12", "A", "12"},      {"", "A", ""},
        {"A1-2.3", "B", "C1-2.3"}, {"A", "", "A"},   {"A", "1", "A"},        {"ZA", "A", "ZB"},
    };
    for (const auto& c : cases) {
        std::string text = c.Before;
        IncrementRevisionLetter(text, c.Step);
        EXPECT_EQ(c.After, text) << c.Before << " step " << c.Step;
    }
}

TEST(ClientTexts, ConversionsFromText) {
    bool flag = true;
    EXPECT_TRUE(TryTextToBoolean("false", flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(TryTextToBoolean("TrUe", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(TryTextToBoolean("1", flag));
    // A failed conversion leaves the caller's variable as it was, so the earlier true survives;
    // the integer check with "12a" below relies on the same rule.
    EXPECT_TRUE(flag);

    int32_t number = 7;
    // Empty text counts as a valid integer and gives 0; the 7 set beforehand proves that the
    // variable is written.
    EXPECT_TRUE(TryTextToInteger("", number));
    EXPECT_EQ(0, number);
    // The dollar sign marks a hexadecimal number: 1 * 16 + 15 = 31.
    EXPECT_TRUE(TryTextToInteger("$1F", number));
    EXPECT_EQ(31, number);
    EXPECT_TRUE(TryTextToInteger("-12", number));
    EXPECT_EQ(-12, number);
    EXPECT_FALSE(TryTextToInteger("12a", number));
    EXPECT_EQ(-12, number);

    uint8_t byte = 0;
    // A number too large for a byte is not refused. It keeps its low eight bits: 258 - 256 = 2.
    EXPECT_TRUE(TryTextToByte("258", byte));
    EXPECT_EQ(2, byte);

    double value = 0;
    EXPECT_TRUE(TryTextToFloat("1.25", value));
    EXPECT_DOUBLE_EQ(1.25, value);
    EXPECT_FALSE(TryTextToFloat("1,25", value));
    EXPECT_FALSE(TryTextToFloat("1.25x", value));
}

TEST(ClientTexts, TextsOfValues) {
    EXPECT_EQ("True", BooleanToText(true));
    EXPECT_EQ("False", BooleanToText(false));
    EXPECT_EQ("-42", IntegerToText(-42));
    EXPECT_EQ("1.50", FormatTwoDecimals(1.5));
    // 0.125 is exact in binary, so this is a true half and really tests the rounding direction.
    EXPECT_EQ("0.13", FormatTwoDecimals(0.125));  // half away from zero
    EXPECT_EQ("-3.00", FormatTwoDecimals(-2.999));
}

TEST(ClientTexts, TrailingCharactersPaddingAndFileNames) {
    // The dot is replaced too, so a full file name loses its extension; callers have to add the
    // extension afterwards.
    EXPECT_EQ("a_b_c_txt", ReplaceInvalidFileNameChars("a/b:c.txt"));
    EXPECT_EQ("__________ok", ReplaceInvalidFileNameChars("\"*./:<>?\\|ok"));
    // Empty text receives the character here, whereas AddTrailingBackslashShort leaves empty text
    // empty.
    EXPECT_EQ("/", IncludeTrailingChar("", '/'));
    EXPECT_EQ("a/", IncludeTrailingChar("a/", '/'));
    EXPECT_EQ("a;", IncludeTrailingChar("a", ';'));
    EXPECT_EQ("", AddTrailingBackslashShort(""));
    EXPECT_EQ("/tmp/", AddTrailingBackslashShort("/tmp"));
    EXPECT_EQ("/tmp/", AddTrailingBackslashShort("/tmp/"));
    // The result is limited to 255 characters. A text already that long is cut and gets no
    // separator, so the end cannot be relied on to be a slash.
    EXPECT_EQ(std::string(255, 'x'), AddTrailingBackslashShort(std::string(300, 'x')));
    EXPECT_EQ("a/b/c", SlashesToBackslashes("a\\b/c"));
    EXPECT_EQ("ab   ", PadRightWithBlanks("ab", 5));
    EXPECT_EQ("abcdef", PadRightWithBlanks("abcdef", 5));
    EXPECT_EQ("0007", PadLeftWithChar("7", '0', 4));
    EXPECT_EQ("12345", PadLeftWithChar("12345", '0', 4));
}

// Width counts code points of the UTF-8 text: combining marks and characters beyond the Basic
// Multilingual Plane count one each, and a malformed byte counts as the one character it shows as.
TEST(ClientTexts, PaddingCountsCharactersNotBytes) {
    struct Case {
        const char* Text;
        int Width;
        size_t Blanks;
    };
    // Blanks is the width minus the number of code points, never below zero. The accented file
    // name needs 30 - 16 = 14; counting its 18 bytes would give 12 and leave columns uneven.
    const Case cases[] = {
        {"ab", 5, 3},                                   // ASCII
        {"", 3, 3},                                     // empty
        {"abcdef", 5, 0},                               // longer: whole
        {"Fiche_R\xC3\xA9sum\xC3\xA9.pdf", 30, 14},     // Latin-1 range: 16 characters in 18 bytes
        {"\xE8\xA8\xAD\xE8\xA8\x88", 4, 2},              // CJK, 3 bytes each
        {"\xF0\x9F\x93\x84x", 4, 2},                    // emoji outside the BMP, 4 bytes
        {"e\xCC\x81", 4, 2},                            // e + combining acute: two code points
        {"\xE8\xA8\xAD\xE8\xA8\x88", 2, 0},              // exactly as long in characters, shorter in bytes
        {"\xFFx", 4, 2},                                // malformed byte counts as one character
        {"ab", 0, 0},
        {"ab", -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string padded = PadRightWithBlanks(c.Text, c.Width);
        EXPECT_EQ(std::string(c.Text) + std::string(c.Blanks, ' '), padded);
    }
}

TEST(ClientTexts, NamesCompareIgnoringAsciiCaseOnly) {
    EXPECT_TRUE(IsSameText("Velmora", "VELMORA"));
    EXPECT_FALSE(IsSameText("Velmora", "Velmor"));
    EXPECT_FALSE(IsSameText("\xC3\xA4", "\xC3\x84"));  // non-ASCII letters keep their case
    EXPECT_TRUE(IsCtrlLetterKey('f', 'F', {ssCtrl}));
    // Further modifiers do not matter as long as Ctrl is among them, and both letters are compared
    // without regard to case.
    EXPECT_TRUE(IsCtrlLetterKey('F', 'f', {ssCtrl, ssShift}));
    EXPECT_FALSE(IsCtrlLetterKey('f', 'F', {ssShift}));
    EXPECT_FALSE(IsCtrlLetterKey('f', 'G', {ssCtrl}));
    EXPECT_EQ(5, MaxInteger(-3, 5));
    EXPECT_EQ(-3, MinInteger(-3, 5));
}

TEST(ClientKeys, ControlShiftAndAltFollowTheKeysHeldDown) {
    // Handles input left in the queue by earlier tests before the first question.
    velmora::win::ProcessMessages();
    EXPECT_FALSE(IsControlDown());
    velmora::win::PostKey(VK_CONTROL, true);
    velmora::win::PostKey(VK_MENU, true);
    // The key state follows the events when they are processed, not when they are posted, so the
    // checks must come after this call.
    velmora::win::ProcessMessages();
    EXPECT_TRUE(IsControlDown());
    EXPECT_FALSE(IsShiftDown());
    EXPECT_TRUE(IsAltDown());
    velmora::win::PostKey(VK_CONTROL, false);
    velmora::win::PostKey(VK_MENU, false);
    velmora::win::PostKey(VK_SHIFT, true);
    velmora::win::ProcessMessages();
    EXPECT_FALSE(IsControlDown());
    EXPECT_TRUE(IsShiftDown());
    EXPECT_FALSE(IsAltDown());
    // The key state outlives the test, so Shift is released and the event processed, or later
    // tests would see it held down.
    velmora::win::PostKey(VK_SHIFT, false);
    velmora::win::ProcessMessages();
}

}  // namespace
