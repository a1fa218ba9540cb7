/*
 * Checks how item numbers and revision letters are worked out, first as free functions on plain
 * strings, then through Manager on records in a cache fixture. The string tests fix the rules for
 * padding, reading and stepping. The fixture tests add records and ask again, so an expected value
 * often depends on what was added before it. When Manager has no answer it gives an empty string.
 */
#include "src/model/LifeCycleManager_Numbering.h"

#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Four digits is a minimum width: 10000 keeps its fifth digit, and as text it would sort before
// 9999.
TEST(ItemNumbering, PadsToFourDigitsAndNeverCuts) {
    EXPECT_EQ(FormatItemNumber(1), "0001");
    EXPECT_EQ(FormatItemNumber(42), "0042");
    EXPECT_EQ(FormatItemNumber(9999), "9999");
    EXPECT_EQ(FormatItemNumber(10000), "10000");
    EXPECT_EQ(MakeItemId("RES-", 10), "RES-0010");
    EXPECT_EQ(MakeItemId("", 7), "0007");
}

// The prefix is matched with letter case and the rest must be a number. "RES-ABC" fails and leaves
// the preset -1 in the output, while a bare "RES-" succeeds and reads as 0.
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
        int32_t number = -1;
        EXPECT_EQ(ItemNumberAfterPrefix(c.Id, c.Prefix, number), c.Read) << c.Id;
        EXPECT_EQ(number, c.Number) << c.Id;
    }
}

// "V" gives "X", passing over a lone "W", but "ZV" does give "ZW". After Z an "A" is appended, so
// "ZZ" becomes "ZZA". Letter case and trailing digits stay, and an id without a letter comes back
// unchanged.
TEST(RevisionNumbering, IdAfterARevision) {
    struct {
        const char* Before;
        const char* After;
    } cases[] = {
        {"Working", "A"}, {"WORKING", "A"}, {"A", "B"},   {"V", "X"},   {"Z", "ZA"},  {"ZV", "ZW"},
        {"ZZ", "ZZA"},    {"b", "c"},       {"C2", "D2"}, {"1", "1"},   {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(RevisionIdAfter(c.Before), c.After) << c.Before;
}

// More letters rank above fewer, so "AB" beats "Z" and the next is "AC". "Working" does not count
// in either letter case, and with nothing else to follow the answer is "A".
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
        std::string next = "old", reason = "old";
        EXPECT_TRUE(NextRevisionId(c.Existing, next, reason)) << reason;
        EXPECT_EQ(next, c.Next);
        EXPECT_EQ(reason, "");
    }
}

// One id without a letter fails the whole call, although "A" could be followed. The output is
// emptied instead of keeping its old value, and the reason names the id.
TEST(RevisionNumbering, NextIdFailsWhenAnExistingIdHasNoLetter) {
    std::string next = "old", reason;
    EXPECT_FALSE(NextRevisionId({"Working", "A", "1"}, next, reason));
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
    EXPECT_EQ(next, "D2");
}

// ---- the manager's numbering over the portal cache's snapshot

class ManagerNumberingTest : public test::TLifeCycleCacheTest {
public:
    std::string AddRevision(const std::string& Item, const std::string& FullId, const std::string& RevisionId,
                            TDateTime Created) {
        ComPtr<IULB_DItemRevision> revision;
        ULB->NewDItemRevision(revision.Put());
        revision->SetDItemGUID(WideString(Item).c_bstr());
        revision->SetFullItemId(WideString(FullId).c_bstr());
        revision->SetRevisionId(WideString(RevisionId).c_bstr());
        revision->SetCreatedDate(Created);
        revision->SetOwnerWorkspaceGUID(WideString(std::string(test::SeedWorkspaceGUID)).c_bstr());
        return Add(&IManualCache_ULB::AddDItemRevisions, revision);
    }
    // Returns the category looked up by GUID after it was added, not the local object it was built
    // from.
    ComPtr<IULB_Category> CategoryWithPrefix(const std::string& Prefix) {
        auto category = NewCategory("Parts " + Prefix);
        category->SetPrefix(WideString(Prefix).c_bstr());
        std::string guid = AddCategories({category.Get()}).at(0);
        return Category(guid);
    }
};

// The answer is the bare number without the prefix. The ids give 1 and 9, hence 0010: "RES-ABC"
// has no number, "res-0050" has the wrong case and "RES-" counts as 0. An unknown category GUID
// gives an empty string.
TEST_F(ManagerNumberingTest, NextItemNumberFollowsTheWorkspacesGreatestNumberForThePrefix) {
    auto category = CategoryWithPrefix("RES-");
    std::string guid = test::GUIDOf(category.Get());
    EXPECT_EQ("0001", Manager->GetNextDItemID(guid));
    for (const char* id : {"RES-0001", "RES-0009", "RES-ABC", "res-0050", "RES-"}) AddItem(id);
    AddItem("RES-0100", "5EED9900-0000-4000-8000-00000000000A");  // another workspace
    EXPECT_EQ("0010", Manager->GetNextDItemID(guid));
    AddItem("RES-9999");
    EXPECT_EQ("10000", Manager->GetNextDItemID(guid));
    EXPECT_EQ("", Manager->GetNextDItemID("5EED9900-0000-4000-8000-00000000000B"));
}

// Revisions count as well as items: "CAP-0012-B" is read as 12, so the next is 13 though the item
// itself has 3. Unlike GetNextDItemID, this answer carries the prefix.
TEST_F(ManagerNumberingTest, NextItemIdReadsRevisionsUpToTheirFirstDash) {
    auto category = CategoryWithPrefix("CAP-");
    std::string item = AddItem("CAP-0003");
    AddRevision(item, "CAP-0003-W", "Working", EncodeDate(2023, 1, 1));
    AddRevision(item, "CAP-0012-B", "B", EncodeDate(2023, 1, 2));
    EXPECT_EQ("CAP-0013", Manager->GetNextItemIdFor(category.Get()));
    EXPECT_EQ("", Manager->GetNextItemIdFor(nullptr));
}

// The search starts at the given number and takes the first free id. C0001 exists and c0002 blocks
// C0002 despite its letter case, so C0003 comes first. The reservation alone then holds C0003,
// with no item added, and the next call gives C0004.
TEST_F(ManagerNumberingTest, ReservedIdsAreNotHandedOutTwiceAndTheRangeEnds) {
    AddItem("C0001");
    AddItem("c0002");
    EXPECT_EQ("C0003", Manager->ReserveDItemID("C", test::SeedWorkspaceGUID, 1));
    EXPECT_EQ("C0004", Manager->ReserveDItemID("C", test::SeedWorkspaceGUID, 1));
    AddItem("C9999");
    EXPECT_EQ("C9998", Manager->ReserveDItemID("C", test::SeedWorkspaceGUID, 9998));
    // Everything from 9998 to 9999 is taken now: exhausted, nothing reserved.
    EXPECT_EQ("", Manager->ReserveDItemID("C", test::SeedWorkspaceGUID, 9998));
    EXPECT_EQ(3, Manager->ReservedIds().Count());
    // A Start beyond 9999 is tried once, and only that one.
    EXPECT_EQ("C10000", Manager->ReserveDItemID("C", test::SeedWorkspaceGUID, 10000));
    AddItem("C10001");
    EXPECT_EQ("", Manager->ReserveDItemID("C", test::SeedWorkspaceGUID, 10001));
    EXPECT_EQ("", Manager->ReserveDItemID("C", test::SeedWorkspaceGUID, 10000));  // reserved before
    EXPECT_EQ(4, Manager->ReservedIds().Count());
}

TEST_F(ManagerNumberingTest, NextRevisionFollowsTheGreatestLetterWhateverTheCreationOrder) {
    std::string item = AddItem("RES-0001");
    AddRevision(item, "RES-0001-W", "Working", EncodeDate(2023, 1, 1));
    EXPECT_EQ("A", Manager->GetNextRevisionID(item));
    AddRevision(item, "RES-0001-A", "A", EncodeDate(2023, 1, 2));
    AddRevision(item, "RES-0001-C", "C", EncodeDate(2023, 1, 3));
    AddRevision(item, "RES-0001-B", "B", EncodeDate(2023, 1, 4));  // newest, but not the greatest
    EXPECT_EQ("D", Manager->GetNextRevisionID(item));
    std::string odd = AddItem("RES-0002");
    AddRevision(odd, "RES-0002-1", "1", EncodeDate(2023, 1, 1));
    std::string reason;
    EXPECT_EQ("", Manager->GetNextRevisionID(odd, &reason));
    EXPECT_EQ("Revision 1 has no letter to follow.", reason);
    // NextRevisionId answers "A" for an empty list, but an item without revisions gets an empty
    // string here.
    EXPECT_EQ("", Manager->GetNextRevisionID(AddItem("RES-0003")));  // no revision at all
    EXPECT_EQ("", Manager->GetNextRevisionID(""));
}

}  // namespace
}  // namespace velmora
