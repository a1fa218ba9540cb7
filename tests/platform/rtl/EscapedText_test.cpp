#include "platform/rtl/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::rtl::EscapedLineText;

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

}  // namespace
