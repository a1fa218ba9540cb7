/*
 * Holds the string helpers to tables of inputs and expected answers, mostly at their edges: empty
 * text, padding, bytes above 127, a missing separator. Each test stands alone and shares no state,
 * so the order they run in does not matter. Where a helper has two forms, such as Base64 from a
 * string or from a pointer and length, or splitting narrow and wide text, one table drives both,
 * so the forms cannot drift apart. Helpers that take a reference as output are given a marker
 * value first, which shows whether they wrote to it.
 */
#include "rtl/RT_StringUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {
namespace {

TEST(RT_StringUtils, Base64KnownAnswers) {
    // The lengths cover the three endings: "a" leaves one byte over and gets "==", "ab" leaves two
    // and gets "=", "abc" fills a group and gets none. The three zero bytes need an explicit
    // length, since a plain literal would end at the first zero. FB FF BF splits into the six-bit
    // values 62, 63, 62, 63, which reaches the last two characters of the alphabet.
    struct {
        std::string Bytes;
        const char* Text;
    } cases[] = {
        {"", ""},
        {"a", "YQ=="},
        {"ab", "YWI="},
        {"abc", "YWJj"},
        {"Man", "TWFu"},
        {"foobar", "Zm9vYmFy"},
        {"fooba", "Zm9vYmE="},
        {std::string("\0\0\0", 3), "AAAA"},
        {"\xFB\xFF\xBF", "+/+/"},
        {"any carnal pleasure.", "YW55IGNhcm5hbCBwbGVhc3VyZS4="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Text, Base64EncodeString(c.Bytes));
        EXPECT_EQ(c.Text, Base64EncodeToString(c.Bytes.data(), c.Bytes.size()));
    }
}

TEST(RT_StringUtils, Base64BufferWritesOnlyWhatFits) {
    const std::string source = "foobar!";  // "Zm9vYmFyIQ=="
    char dest[16];
    // Seven bytes make two full groups and one padded group, 12 characters. Rooms 13 and 14 show
    // that more room adds nothing, and dest[written] stays within the 16 bytes.
    for (size_t room = 0; room <= 14; ++room) {
        SCOPED_TRACE(room);
        std::fill(std::begin(dest), std::end(dest), '#');
        const size_t written = Base64EncodeBuffer(source.data(), source.size(), dest, room);
        // A group may be cut in the middle: room 5 gives "Zm9vY" and returns 5. No terminator is
        // written, so callers must use the returned length.
        EXPECT_EQ(std::min<size_t>(room, 12), written);
        EXPECT_EQ(std::string("Zm9vYmFyIQ==").substr(0, written), std::string(dest, written));
        EXPECT_EQ('#', dest[written]);  // nothing beyond what it reports
    }
    EXPECT_EQ(0u, Base64EncodeBuffer(source.data(), 0, dest, sizeof dest));
}

TEST(RT_StringUtils, NaturalCompareText) {
    struct {
        const char* S1;
        const char* S2;
        bool CaseSensitive;
        int Expected;
    } cases[] = {
        {"file9", "file10", false, -1},
        {"file10", "file10", false, 0},
        {"ABC", "abc", false, 0},
        {"ABC", "abc", true, -1},    // "A" (41) before "a" (61)
        {"B", "a", false, 1},        // folded
        {"B", "a", true, -1},
        {"", "x", false, -1},
        {"", "", false, 0},
        {"a 2", "a2", false, -1},    // the blank is skipped; then " " (20) before "2" (32)
        {"a01", "a1", false, -1},    // equal as numbers; "0" before "1"
        {"  b", "a", false, 1},      // leading blanks skipped
        {"abc", "abc1", false, -1},  // a used-up text gives character 0
        {"item 10", "item 9", false, 1},
        {"x2y", "x10y", false, -1},
        {"x1", "xa", false, -1},     // "1" (31) before "a" (61)
        {"1 000", "999", false, 1},  // the blank inside a run of digits is skipped
        {"v1.10", "v1.9", false, 1},
        {"R10", "r9", false, 1},
        {"R10", "r9", true, -1},     // case decides first: "R" (52) before "r" (72)
        {"\xE9", "z", false, 1},    // bytes above 127 compare by their code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.S1) + " | " + c.S2);
        EXPECT_EQ(c.Expected, NaturalCompareText(c.S1, c.S2, c.CaseSensitive));
        // Swapping the texts must flip the sign exactly. Sorting relies on this, and it doubles
        // the cases without more rows.
        EXPECT_EQ(-c.Expected, NaturalCompareText(c.S2, c.S1, c.CaseSensitive));
    }
}

TEST(RT_StringUtils, NaturalOrderSortsNumberedNames) {
    std::vector<std::string> names = {"img12.png", "IMG10.png", "img2.png", "img1.png", "img 3.png", "b", "A"};
    // std::sort does not keep the order of equal elements, so the expected list is only certain
    // because no two of these names compare equal. "img 3.png" lands between 2 and 10 because its
    // blank is skipped before the number is read.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalCompareText(a, b, false) < 0; });
    EXPECT_EQ((std::vector<std::string>{"A", "b", "img1.png", "img2.png", "img 3.png", "IMG10.png", "img12.png"}),
              names);
}

TEST(RT_StringUtils, TrailingPathDelimiter) {
    // Empty text stays empty, so an empty path does not turn into the root "/".
    EXPECT_EQ("", AddTrailingBackslash(""));
    EXPECT_EQ("/tmp/", AddTrailingBackslash("/tmp"));
    EXPECT_EQ("/tmp/", AddTrailingBackslash("/tmp/"));
    EXPECT_EQ("/tmp", StripTrailingBackslash("/tmp/"));
    EXPECT_EQ("/tmp/", StripTrailingBackslash("/tmp//"));  // one only
    EXPECT_EQ("/tmp", StripTrailingBackslash("/tmp"));
    EXPECT_EQ("", StripTrailingBackslash(""));
    // The root loses its only character, and adding the delimiter to the result does not bring it
    // back.
    EXPECT_EQ("", StripTrailingBackslash("/"));
}

// The text is both input and output: the head is cut off together with the first separator, and
// the rest stays in it. Without a separator the head takes everything and the rest is empty, so
// "1033" and "1033=" would give the same pair. An empty separator counts as not found.
TEST(RT_StringUtils, SplitAtSeparator) {
    struct {
        const char* Text;
        const char* Separator;
        const char* Head;
        const char* Rest;
    } cases[] = {
        {"1033=1031", "=", "1033", "1031"},
        {"1033", "=", "1033", ""},
        {"a\r\nb\r\nc", "\r\n", "a", "b\r\nc"},
        {"=x", "=", "", "x"},
        {"x=", "=", "x", ""},
        {"abc", "", "abc", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The head starts as "stale" so that "=x" proves it is overwritten even when the answer is
        // empty.
        std::string text = c.Text, head = "stale";
        SplitAtSeparator(text, c.Separator, head);
        EXPECT_EQ(c.Head, head);
        EXPECT_EQ(c.Rest, text);

        const std::string original = c.Text, sep = c.Separator;
        // The cases are plain ASCII, so widening each char to one code unit gives the same text.
        // The wide results are then compared with what the narrow form just produced.
        std::u16string wide(original.begin(), original.end()), wideHead;
        SplitWideAtSeparator(wide, std::u16string(sep.begin(), sep.end()), wideHead);
        EXPECT_EQ(std::u16string(head.begin(), head.end()), wideHead);
        EXPECT_EQ(std::u16string(text.begin(), text.end()), wide);
    }
}

TEST(RT_StringUtils, CursorsOverBlanks) {
    const char* text = "  a \tb   ";
    const char* cursor = text;
    SkipBlanks(cursor);
    EXPECT_EQ(text + 2, cursor);
    // Blanks before the character are skipped and the cursor then moves one past it, from index 2
    // to 3.
    EXPECT_EQ('a', NextNonBlank(cursor));
    EXPECT_EQ(text + 3, cursor);
    EXPECT_EQ('\t', NextNonBlank(cursor));  // only " " is a blank
    EXPECT_EQ('b', NextNonBlank(cursor));
    EXPECT_EQ('\0', NextNonBlank(cursor));
    EXPECT_EQ(text + 9, cursor);  // stays on the terminator
    // Asking again at the end gives the same answer, so a loop that stops at the zero character
    // cannot walk out of the text.
    EXPECT_EQ('\0', NextNonBlank(cursor));
    EXPECT_EQ(text + 9, cursor);
}

TEST(RT_StringUtils, CharSets) {
    const TCharSet set = MakeCharSet("az\xE9");
    EXPECT_TRUE(IsCharInSet('a', set));
    EXPECT_TRUE(IsCharInSet('z', set));
    // This char is negative where char is signed, so the lookup has to go by its byte value.
    EXPECT_TRUE(IsCharInSet('\xE9', set));
    EXPECT_FALSE(IsCharInSet('A', set));
    // The terminator of the text given to MakeCharSet does not become a member.
    EXPECT_FALSE(IsCharInSet('\0', set));
    EXPECT_FALSE(IsCharInSet('\xC9', set));
}

TEST(RT_StringUtils, WideTextToTheThreadCodePage) {
    // The expected bytes are UTF-8. The literal is broken before "e" because a hex escape takes in
    // every hex digit that follows, and "e" is one.
    EXPECT_EQ("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", WideToAnsiThreadCP(u"Gr\u00FC\u00DFe \u20AC"));
    EXPECT_EQ("", WideToAnsiThreadCP(u""));
    // A universal character name may not denote a surrogate, so the lone one is spelled out in an
    // array with its own terminator. It comes out as U+FFFD, the three bytes EF BF BD, and the
    // text after it is kept.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ("a\xEF\xBF\xBD" "b", WideToAnsiThreadCP(lone));
}

}  // namespace
}  // namespace velmora
