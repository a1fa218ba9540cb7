// The revision browser's mask: prefixes, wildcards, sets, letter case, masks that cannot be
// parsed, and masks built to make a backtracking matcher take exponential time.
#include "src/panel/browse/RevisionMask.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

struct TRevisionMaskCase {
    const char* Typed;  // as typed into the browser's mask edit
    std::string Text;
    bool Matches;
};

TEST(RevisionMask, MatchesTypedMasksAsTheBrowserFiltersWithThem) {
    const TRevisionMaskCase cases[] = {
        {"", "RES0001-W", true},
        {"", "", true},
        // A typed prefix finds every text that begins with it.
        {"RES0002", "RES0002-A", true},
        {"RES0002", "RES0001-W", false},
        {"RES0002", "XRES0002", false},
        {"res0002", "RES0002-B", true},
        // Asterisks on both sides: contains.
        {"*0002*", "RES0002-W", true},
        {"*x*", "RES0001-W", false},
        {"*x*", "Box 10k", true},
        {"?", "R", true},
        {"?", "", false},
        {"R?S", "RES0001", true},
        {"R?S", "RS", false},
        {"[RQ]ES", "RES0001", true},
        {"[!R]ES", "RES0001", false},
        {"[!R]ES", "QES0001", true},
        {"[a-c]x", "Bx", true},
        {"[c-a]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"*-W", "RES0001-W", true},
        // Greek and Cyrillic fold too.
        {"\xCF\x89\xD0\xBC", "\xCE\xA9\xD0\x9C\xD0\x95-1", true},
        {"\xCF\x89\xD0\xBC", "\xCE\xA9\xD0\x95", false},
    };
    for (const TRevisionMaskCase& c : cases) {
        SCOPED_TRACE(std::string("mask \"") + c.Typed + "\" on \"" + c.Text + "\"");
        const TRevisionMask mask(TRevisionMask::FilterMask(c.Typed));
        EXPECT_TRUE(mask.Valid());
        EXPECT_EQ(c.Matches, mask.Matches(c.Text));
    }
}

TEST(RevisionMask, AMaskThatCannotBeParsedMatchesNothing) {
    for (const char* typed : {"[", "[a-", "[]", "RES[0", "[!"}) {
        SCOPED_TRACE(typed);
        const TRevisionMask mask(TRevisionMask::FilterMask(typed));
        EXPECT_FALSE(mask.Valid());
        EXPECT_FALSE(mask.Matches("RES0001-W"));
        EXPECT_FALSE(mask.Matches(""));
    }
}

TEST(RevisionMask, LongAndPathologicalMasksAreMatchedInBoundedTime) {
    const std::string thousand(1000, 'a');
    EXPECT_TRUE(TRevisionMask(thousand).Matches(thousand));
    EXPECT_FALSE(TRevisionMask(thousand).Matches(std::string(999, 'a')));
    // A backtracking matcher tries every way to share the text among 500 stars.
    std::string stars;
    for (int i = 0; i < 500; ++i) stars += "*a";
    const TRevisionMask pathological(stars + "b");
    EXPECT_FALSE(pathological.Matches(std::string(2000, 'a')));
    EXPECT_TRUE(pathological.Matches(std::string(2000, 'a') + "b"));
}

}  // namespace
}  // namespace velmora
