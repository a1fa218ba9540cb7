#include "host/HostLog.h"

#include <gtest/gtest.h>

namespace {

TEST(HostLog, QuotedTextStaysOnOneLine) {
    const struct {
        const char* Text;
        const char* Quoted;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a \"b\" c", "\"a \\\"b\\\" c\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines\r\n", "\"two\\nlines\\r\\n\""},
        {"tab\tbell\a", "\"tab\\tbell\\x07\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Quoted, Quoted(c.Text)) << c.Text;
    EXPECT_EQ("0x8000FFFF", HexResult(long(int32_t(0x8000FFFF))));
    EXPECT_EQ("0x00000000", HexResult(0));
}

}  // namespace
