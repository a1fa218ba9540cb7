// The rules behind the D-Items commands and dialogs, without windows: target prices, the
// category dialog's parameter changes, the cycle checks of "Move Category..." and of BOM items,
// the wizard's IDs and summary rows, and designators.
#include "src/panel/ditems/DItemsCommandRules.h"
#include "src/panel/ParentChainCheck.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

TEST(TargetPrice, OnlyPlainFiniteNonNegativeNumbersAreAccepted) {
    struct Case {
        const char* Text;
        bool Accepted;
        double Value;
    } cases[] = {
        {"12.5", true, 12.5},
        {" 0 ", true, 0},  // zero and surrounding blanks are fine
        {"1e3", true, 1000},
        {"1,5", false, 0},  // "." is the only decimal separator
        {"-1", false, 0},
        {"-0.01", false, 0},
        {"1e308", false, 0},  // finite, but any total it enters overflows
        {"NaN", false, 0},
        {"INF", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"12.5 USD", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The start value is negative because no accepted price can be, so a refusal that still
        // wrote something, even 0, would show up.
        double value = -7;
        EXPECT_EQ(c.Accepted, ParseTargetPrice(c.Text, value));
        EXPECT_EQ(c.Accepted ? c.Value : -7, value) << "a refused text leaves the value alone";
    }
}

// Listed holds the kinds wanted, and Existing pairs each parameter's own GUID with its kind. The
// two results carry different sorts of GUID: kinds K1 and K3 listed against P1 of K1 and P2 of K2
// give "K3" to add, but "P2", not "K2", to remove.
TEST(CategoryParameterChanges, KindsAreAddedByKindAndParametersRemovedByTheirOwnGUID) {
    struct Case {
        const char* Name;
        std::vector<std::string> Listed;
        std::vector<TCategoryParameterRef> Existing;
        const char* Add;
        const char* Remove;
    } cases[] = {
        {"a new category with two kinds, sorted", {"K2", "K1"}, {}, "K1,K2", ""},
        {"a new category with none", {}, {}, "", ""},
        {"nothing changed", {"K1", "K2"}, {{"P1", "K1"}, {"P2", "K2"}}, "", ""},
        {"moved right and back: no change", {"K1"}, {{"P1", "K1"}}, "", ""},
        {"one added, one removed", {"K1", "K3"}, {{"P1", "K1"}, {"P2", "K2"}}, "K3", "P2"},
        {"a parameter whose kind is gone is removed", {"K1"}, {{"P1", "K1"}, {"P9", "GONE"}}, "", "P9"},
        {"duplicates listed once", {"K1", "K1", "K2"}, {}, "K1,K2", ""},
        {"GUIDs compare with case", {"k1"}, {{"P1", "K1"}}, "k1", "P1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both outputs start filled, so the rows expecting "" also prove that the call overwrites
        // them rather than leaving or appending to old text.
        std::string add = "stale", remove = "stale";
        GetParameterChanges(c.Listed, c.Existing, add, remove);
        EXPECT_EQ(c.Add, add);
        EXPECT_EQ(c.Remove, remove);
    }
}

// Resistors > Chip > Tiny, and Other at the top.
std::string ParentOf(const std::string& GUID) {
    // Only categories that have a parent are entered. "Resistors" and "Other" yield an empty
    // string, which stands for the top of the workspace and ends a climb.
    static const std::map<std::string, std::string> parents{{"Chip", "Resistors"}, {"Tiny", "Chip"}};
    auto it = parents.find(GUID);
    return it == parents.end() ? std::string() : it->second;
}

// Given only a parent lookup, the check has to climb from the candidate towards the top and look
// for the category on the way: Tiny, Chip, Resistors refuses Tiny as the new parent of Resistors.
// Climbing from Resistors finds nothing, so Chip may go there.
TEST(MoveCategory, TheCategoryAndEveryDescendantAreRefusedAsItsNewParent) {
    struct Case {
        const char* Category;
        const char* Candidate;
        bool Refused;
    } cases[] = {
        {"Resistors", "Resistors", true},  // itself
        {"Resistors", "Chip", true},       // a child
        {"Resistors", "Tiny", true},       // a grandchild
        {"Chip", "Resistors", false},      // its parent (the caller stops for the current place)
        {"Chip", "Other", false},
        {"Tiny", "Resistors", false},
        {"Resistors", "", false},  // the workspace itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Category) + " under " + c.Candidate);
        EXPECT_EQ(c.Refused, IsSelfOrDescendant(c.Category, c.Candidate, ParentOf));
    }
}

TEST(MoveCategory, ALoopAlreadyInTheDataEndsTheWalk) {
    // A's parent is B and that of anything else is A, so this lookup never returns the empty
    // string that normally ends the climb.
    const auto looping = [](const std::string& GUID) { return GUID == "A" ? std::string("B") : std::string("A"); };
    // C is not on the loop, so the climb A, B, A has to stop at a repeated category and answer
    // false.
    EXPECT_FALSE(IsSelfOrDescendant("C", "A", looping));
    // Here B is met one step above A, before anything repeats, so loop protection must not hide a
    // real match.
    EXPECT_TRUE(IsSelfOrDescendant("B", "A", looping));
}

// RES0003-W uses RES0002-W, which uses RES0001-W twice; RES0004-W uses nothing.
std::vector<std::string> ChildrenOf(const std::string& GUID) {
    // Only direct children are returned; deeper levels come from asking again for each child.
    // RES0001-W appears twice below because one BOM may use the same child in several places.
    if (GUID == "RES0003-W") return {"RES0002-W"};
    if (GUID == "RES0002-W") return {"RES0001-W", "RES0001-W"};
    return {};
}

// This walk runs downwards from the child and looks for the parent, the reverse of the category
// check. RES0003-W leads to RES0002-W and then RES0001-W, so it cannot go under RES0001-W, while
// RES0002-W under RES0003-W is allowed because it reaches only RES0001-W.
TEST(BomCycle, AChildThatUsesTheParentAtAnyDepthIsACycle) {
    struct Case {
        const char* Child;
        const char* Parent;
        bool Cycle;
    } cases[] = {
        {"RES0003-W", "RES0002-W", true},  // RES0003-W > RES0002-W
        {"RES0003-W", "RES0001-W", true},  // two levels down
        {"RES0002-W", "RES0002-W", true},  // the parent itself
        {"RES0001-W", "RES0002-W", false},
        {"RES0004-W", "RES0002-W", false},
        {"RES0002-W", "RES0003-W", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Child) + " under " + c.Parent);
        EXPECT_EQ(c.Cycle, BomUsesRevision(c.Child, c.Parent, ChildrenOf));
    }
}

TEST(BomCycle, ALoopAlreadyInTheDataDoesNotHangTheCheck) {
    const auto looping = [](const std::string& GUID) {
        return GUID == "A" ? std::vector<std::string>{"B"} : std::vector<std::string>{"A"};
    };
    // A and B list each other and neither is C, so the walk ends only if revisions already visited
    // are not opened again.
    EXPECT_FALSE(BomUsesRevision("A", "C", looping));
    EXPECT_TRUE(BomUsesRevision("A", "B", looping));
}

TEST(CreateDItemIDs, CustomIDsAreCheckedBeforeAnythingIsSent) {
    struct Case {
        const char* ID;
        bool Accepted;
    } cases[] = {
        {"C", true},
        {"P0007", true},
        {"CAP-0001", true},
        {"", false},
        {"A B", false},    // an inner blank
        {"C-W", false},    // would give "C-W-W"
        {"c-w", false},
        {"Ω100", false},  // not Latin
        {"R1,R2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ID);
        // An empty result means the ID is accepted; otherwise the result is the message for the
        // user, printed here when a row fails.
        EXPECT_EQ(c.Accepted, CheckCustomDItemID(c.ID).empty()) << CheckCustomDItemID(c.ID);
    }
    EXPECT_EQ("Please enter a design item ID.", CheckCustomDItemID(""));
    // The working revision's ID is the item's ID with "-W" appended, which is why an ID already
    // ending that way is refused above in either letter case.
    EXPECT_EQ("C-W", WorkingRevisionIDOf("C"));
    // P0007 passes the check above and still gets this text: whether an ID is taken is a separate
    // question from whether it is well formed.
    EXPECT_EQ("A design item with ID \"P0007\" already exists in this workspace.", TakenDItemIDText("P0007"));
}

TEST(CreateDItemSummary, RowsNameTheRecordsInOrderWithSingularAndPluralLinks) {
    // The flag marks a document still to be created. DS-100 has it false and gets no row of its
    // own, but it still counts towards the linked revisions in the last row.
    const auto rows = BuildDItemSummary("CAP0001", "CAP0001-W", {{"DS-100", false}, {"Datasheet", true}});
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ("A design item with ID \"CAP0001\" will be created.", rows[0].Text);
    EXPECT_EQ("CreateDItem", rows[0].Command);
    EXPECT_EQ("0", rows[0].ID);
    EXPECT_EQ("A working revision with ID \"CAP0001-W\" will be created.", rows[1].Text);
    EXPECT_EQ("CreateDItemRevision", rows[1].Command);
    EXPECT_EQ("A document with ID \"Datasheet\" will be created.", rows[2].Text);
    EXPECT_EQ("CreateDocument", rows[2].Command);
    // The index counts within the documents passed in, where Datasheet is second, and not within
    // the summary, where its row is third.
    EXPECT_EQ("1", rows[2].ID) << "the document's row index";
    EXPECT_EQ("2 document revisions will be linked to the design item working revision CAP0001-W.", rows[3].Text);
    EXPECT_EQ("CreateDItemDocuments", rows[3].Command);
    EXPECT_EQ("", rows[3].ID);

    const auto one = BuildDItemSummary("P0007", "P0007-W", {{"DS-100", false}});
    ASSERT_EQ(3u, one.size());
    // The singular sentence differs from the plural by more than its ending, as it leaves out
    // "working" before "revision", so each is compared in full.
    EXPECT_EQ("1 document revision will be linked to the design item revision P0007-W.", one[2].Text);

    const auto none = BuildDItemSummary("P0007", "P0007-W", {});
    ASSERT_EQ(2u, none.size()) << "no link row without documents";
}

TEST(Designator, BlankAndCommaDesignatorsAreRefusedLongOnesKept) {
    // An empty result means the designator is accepted. The BOM import's log lines end with this
    // same sentence, so rewording it affects those expectations too.
    EXPECT_EQ("Please enter a designator.", CheckDesignator(""));
    EXPECT_EQ(DesignatorCommaText, CheckDesignator("R1,R2"));
    EXPECT_EQ("", CheckDesignator("R4"));
    EXPECT_EQ("", CheckDesignator(std::string(100, 'R')));
}

}  // namespace
}  // namespace velmora
