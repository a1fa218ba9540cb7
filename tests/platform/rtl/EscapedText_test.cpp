#include "platform/rtl/EscapedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velmora::rtl::EscapedLineText;

TEST(EscapedLineText, EscapesTheBackslashAndEveryControlCharacterAndKeepsTheRest) {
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
    };
    for (const auto& c : cases) EXPECT_EQ(EscapedLineText(c.Text), c.Expected) << c.Expected;
}

}  // namespace
