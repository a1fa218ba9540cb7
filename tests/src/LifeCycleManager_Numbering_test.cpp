/*
 * Checks how item numbers and revision ids are formed, read back and advanced, mostly with tables
 * of inputs and expected results. Item ids are a prefix plus a padded number. Revision ids advance
 * by their letters, and the next id for a list follows its greatest member rather than its last
 * one.
 */
#include "src/LifeCycleManager_Numbering.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ItemNumbering, PadsToFourDigitsAndNeverCuts) {
    EXPECT_EQ(FormatItemNumber(1), "0001");
    EXPECT_EQ(FormatItemNumber(42), "0042");
    EXPECT_EQ(FormatItemNumber(9999), "9999");
    // Four digits are a minimum width, so a fifth digit is kept.
    EXPECT_EQ(FormatItemNumber(10000), "10000");
    EXPECT_EQ(MakeItemId("RES-", 10), "RES-0010");
    EXPECT_EQ(MakeItemId("", 7), "0007");
}

TEST(ItemNumbering, NumberAfterPrefix) {
    struct {
        const char* Id;
        const char* Prefix;
        bool Read;
        int32_t Number;
    } cases[] = {
        {"RES-0009", "RES-", true, 9}, {"RES-", "RES-", true, 0},   {"RES-ABC", "RES-", false, -1},
        {"res-0050", "RES-", false, -1}, {"0123", "", true, 123},   {"RE", "RES-", false, -1},
        {"RES-10000", "RES-", true, 10000},
    };
    for (auto& c : cases) {
        // Starting at -1 shows that a refused id leaves the number alone. A bare prefix is
        // accepted and reads as 0, while "res-0050" fails because case counts.
        int32_t number = -1;
        EXPECT_EQ(ItemNumberAfterPrefix(c.Id, c.Prefix, number), c.Read) << c.Id;
        EXPECT_EQ(number, c.Number) << c.Id;
    }
}

TEST(RevisionNumbering, IdAfterARevision) {
    struct {
        const char* Before;
        const char* After;
    } cases[] = {
        {"Working", "A"}, {"WORKING", "A"}, {"A", "B"},   {"V", "X"},   {"Z", "ZA"},  {"ZV", "ZW"},
        {"ZZ", "ZZA"},    {"b", "c"},       {"C2", "D2"}, {"1", "1"},   {"", ""},
    };
    // A single "V" goes to "X", but "ZV" goes to "ZW". After "Z" a letter is added, a trailing "2"
    // is carried along, and an id without letters comes back unchanged.
    for (auto& c : cases) EXPECT_EQ(RevisionIdAfter(c.Before), c.After) << c.Before;
}

TEST(RevisionNumbering, NextIdFollowsTheGreatestExistingLetter) {
    struct {
        std::vector<std::string> Existing;
        const char* Next;
    } cases[] = {
        {{"Working"}, "A"},
        {{}, "A"},
        {{"Working", "A"}, "B"},
        // B created after C must not hand out C again.
        {{"Working", "A", "C", "B"}, "D"},
        {{"Working", "V"}, "X"},
        {{"Working", "ZA", "Z", "Y"}, "ZB"},
        {{"Working", "Z", "AB"}, "AC"},
        {{"working", "b", "a"}, "c"},
    };
    for (auto& c : cases) {
        // The old contents make it visible that success also clears the reason.
        std::string next = "old", reason = "old";
        EXPECT_TRUE(NextRevisionId(c.Existing, next, reason)) << reason;
        EXPECT_EQ(next, c.Next);
        EXPECT_EQ(reason, "");
    }
}

TEST(RevisionNumbering, NextIdFailsWhenAnExistingIdHasNoLetter) {
    std::string next = "old", reason;
    EXPECT_FALSE(NextRevisionId({"Working", "A", "1"}, next, reason));
    // One id without a letter fails the whole list, and the result is emptied even though "A"
    // could have been followed.
    EXPECT_EQ(next, "");
    EXPECT_EQ(reason, "Revision 1 has no letter to follow.");
    EXPECT_FALSE(NextRevisionId({"A", "-3"}, next, reason));
    EXPECT_EQ(reason, "Revision -3 has no letter to follow.");
}

TEST(RevisionNumbering, NextIdKeepsTheTrailingRunOfTheGreatest) {
    std::string next, reason;
    EXPECT_TRUE(NextRevisionId({"A", "B2"}, next, reason));
    EXPECT_EQ(next, "C2");
    // Same letters twice: the text decides which one is followed.
    EXPECT_TRUE(NextRevisionId({"C", "C2", "B"}, next, reason));
    // "C2" is greater than "C" as text, so the answer is "D2" and not "D".
    EXPECT_EQ(next, "D2");
}

}  // namespace
}  // namespace velmora
