#include "platform/rtl/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::rtl::EscapedLineText;
using velmora::rtl::UnescapedLineText;

TEST(EscapedLineText, EscapesTheBackslashControlCharactersAndBytesThatAreNoUtf8AndKeepsTheRest) {
    const struct {
        std::string Text;
        std::string Expected;
    } cases[] = {
        {"plain name", "plain name"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"tab\there", "tab\\there"},
        {std::string("nul\0end", 7), "nul\\0end"},
        {"esc\x1B[31mred", "esc\\x1B[31mred"},
        {"del\x7F", "del\\x7F"},
        {"back\\slash", "back\\\\slash"},
        {"\xC3\xBC" "nicode", "\xC3\xBC" "nicode"},
        {"", ""},
        // Well-formed UTF-8 of every length stays, the replacement character itself too.
        {"\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF", "\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD \xF4\x8F\xBF\xBF"},
        // Bytes that are no UTF-8 are shown, not sent: a lone 0x9B is CSI to an 8-bit terminal.
        {"\x9B" "2J", "\\x9B2J"},
        {"latin-1 \xFC" "ber", "latin-1 \\xFCber"},
        {"\xFF\xFE", "\\xFF\\xFE"},
        // A cut sequence: its bytes escaped, what follows kept.
        {"\xE2\x82x", "\\xE2\\x82x"},
        {"end \xC3", "end \\xC3"},
        {"\xE2\x82\xC3\xBC", "\\xE2\\x82\xC3\xBC"},
        // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8 either.
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapedLineText(c.Text), c.Expected) << c.Expected;
}

// What a line shows reads back as the text it was made of, whatever the text holds; the raw
// characters a person types instead of an escape stay as they are.
TEST(UnescapedLineText, ReadsBackEveryTextAsItIsShown) {
    const std::string texts[] = {"C:\\dir\\file.txt", "dir/file2", "two\nlines\r\n", "tab\there", std::string("nul\0end", 7),
                                 "esc\x1B[31mred", "del\x7F", "\\\\", "\xC3\xBC" "nicode", "\x9B" "2J", "\xE2\x82x", "",
                                 "\\x41 \\n"};
    for (const std::string& text : texts) {
        std::string back, problem;
        EXPECT_TRUE(UnescapedLineText(EscapedLineText(text), back, problem)) << problem;
        EXPECT_EQ(back, text) << EscapedLineText(text);
    }
    const struct {
        std::string Shown, Text;
    } typed[] = {{"raw\ttab and\nline", "raw\ttab and\nline"}, {"\\x4a\\x4A", "JJ"}, {"caf\xC3\xA9", "caf\xC3\xA9"}};
    for (const auto& t : typed) {
        std::string back, problem;
        EXPECT_TRUE(UnescapedLineText(t.Shown, back, problem)) << problem;
        EXPECT_EQ(back, t.Text);
    }
}

// A backslash that starts no escape is named, never read as itself: a name given with one would
// be another name than the one listed.
TEST(UnescapedLineText, NamesABackslashThatStartsNoEscape) {
    const struct {
        std::string Shown, Problem;
    } cases[] = {
        {"C:\\dir", "the backslash at offset 2 before \"d\" starts no escape (a backslash is written \"\\\\\"; \\0, \\t, "
                     "\\n, \\r and \\xHH are the others)"},
        {"end\\", "it ends in a lone backslash (a backslash is written \"\\\\\"; \\0, \\t, \\n, \\r and \\xHH are the others)"},
        {"\\x4", "the \"\\x\" at offset 0 is not followed by two hexadecimal digits"},
        {"\\xG1", "the \"\\x\" at offset 0 is not followed by two hexadecimal digits"},
        {"a\\\x1B", "the backslash at offset 1 before \"\\x1B\" starts no escape (a backslash is written \"\\\\\"; \\0, \\t, "
                      "\\n, \\r and \\xHH are the others)"},
    };
    for (const auto& c : cases) {
        std::string back, problem;
        EXPECT_FALSE(UnescapedLineText(c.Shown, back, problem)) << c.Shown;
        EXPECT_EQ(problem, c.Problem);
    }
}

}  // namespace
