/*
 * Checks the constant tables of the life cycle, with their names, stages, portal indexes and
 * actions, against a second copy written out by hand. The tables are read by position, so the
 * enumeration values, the tables under test and the rows here have to keep the same order. Further
 * tests call the functions that answer questions about phases, trying every pair of phases and
 * also index values that belong to no phase. A deliberate change to a table therefore needs the
 * same change here.
 */
#include "src/model/LifeCycleManager_Tables.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Expected values of one phase. The position of a row is the number of its phase, and Stage counts
// in the order Preliminary, Design, Production.
struct TPhaseRow {
    const char* Name;
    int Stage;
    int32_t PortalIndex;
};

// The portal index is ten times the one-based position: row 0 has 10 and row 7 has 80. Both
// deleted phases have stage 0, even the one reached from In Design.
const TPhaseRow Phases[] = {
    {"Unreleased", 0, 10},    {"In Design", 1, 20},          {"Abandoned", 1, 30},
    {"In Production", 2, 40}, {"Deprecated", 2, 50},         {"Obsolete", 2, 60},
    {"Deleted Unreleased", 0, 70}, {"Deleted In-Design", 0, 80},
};

TEST(LifeCycleTables, PhasesWithTheirStagesAndPortalIndexes) {
    // Fatal, because with a larger count the loop would read past the end of the rows.
    ASSERT_EQ(std::size(Phases), size_t(LifeCyclePhaseCount));
    for (int i = 0; i < LifeCyclePhaseCount; ++i) {
        SCOPED_TRACE(Phases[i].Name);
        EXPECT_EQ(LifeCyclePhaseNames[i], Phases[i].Name);
        EXPECT_EQ(int(PhaseStageTable[i]), Phases[i].Stage);
        EXPECT_EQ(PhasePortalIndexTable[i], Phases[i].PortalIndex);
    }
}

TEST(LifeCycleTables, EnumerationTexts) {
    const char* states[] = {"Working", "Effective", "Superseded"};
    const char* stages[] = {"Preliminary", "Design", "Production"};
    const char* kinds[] = {"None",        "Mechanical Part",     "Electronic Part",    "Device Sheet",
                           "Blank Board", "Electronic Manifest", "Mechanical Assembly"};
    const char* sources[] = {"Proposed", "Approved", "Do Not Use"};
    for (int i = 0; i < RevisionStateCount; ++i) EXPECT_EQ(RevisionStateNames[i], states[i]);
    for (int i = 0; i < LifeCycleStageCount; ++i) EXPECT_EQ(LifeCycleStageNames[i], stages[i]);
    ASSERT_EQ(std::size(kinds), size_t(DesignItemKindCount));
    for (int i = 0; i < DesignItemKindCount; ++i) EXPECT_EQ(DesignItemKindNames[i], kinds[i]);
    for (int i = 0; i < SourceStateCount; ++i) EXPECT_EQ(SourceStateNames[i], sources[i]);
    // A full id that ends in this suffix, such as "SHEET-0001-W", is that of a working revision;
    // the skipped letter is the same W.
    EXPECT_EQ(SkippedRevisionLetter, "W");
    EXPECT_EQ(WorkingRevisionSuffix, "-W");
    // A caller sees this text as the name of the first entry when its query is answered.
    EXPECT_EQ(CacheResultsText, "Cache results");
}

// Action: from phase, to phase, target (0 none, 1 delete, 2 effective, 3 working), portal Index.
struct TActionRow {
    TLifeCycleAction Action;
    int From;
    int To;
    int Target;
    int32_t PortalIndex;
};

// From and To are positions in Phases: ReleaseToProduction leads from 1, In Design, to 3, In
// Production. An action may stay in its phase, as MakeEffectiveDesign does with 1 and 1. Portal
// indexes do not always rise with the rows: DeleteAbandoned has 160 and the row after it 150.
const TActionRow Actions[] = {
    {TLifeCycleAction::NoAction, 0, 0, 0, 0},
    {TLifeCycleAction::ReleaseToDesign, 0, 1, 3, 10},
    {TLifeCycleAction::DeleteUnreleased, 0, 6, 1, 20},
    {TLifeCycleAction::DeleteInDesign, 1, 7, 1, 140},
    {TLifeCycleAction::ReleaseToProduction, 1, 3, 2, 110},
    {TLifeCycleAction::Abandon, 1, 2, 2, 120},
    {TLifeCycleAction::Recover, 2, 1, 2, 130},
    {TLifeCycleAction::DeleteAbandoned, 2, 7, 1, 160},
    {TLifeCycleAction::MakeEffectiveDesign, 1, 1, 3, 150},
    {TLifeCycleAction::Deprecate, 3, 4, 2, 210},
    {TLifeCycleAction::ObsoleteDeprecatedItem, 4, 5, 2, 220},
    {TLifeCycleAction::ReActivateDeprecatedItem, 4, 3, 2, 230},
    {TLifeCycleAction::ObsoleteProductionItem, 3, 5, 2, 240},
    {TLifeCycleAction::ReActivateObsoleteItem, 5, 3, 2, 250},
    {TLifeCycleAction::MakeEffectiveProduction, 3, 3, 3, 260},
};

TEST(LifeCycleTables, ActionsWithPhasesTargetsAndPortalIndexes) {
    ASSERT_EQ(std::size(Actions), size_t(LifeCycleActionCount));
    for (int i = 0; i < LifeCycleActionCount; ++i) {
        SCOPED_TRACE(i);
        // Ties the row to the value of its enumerator. The tables are indexed by i, so after a
        // mismatch the remaining checks would compare different actions.
        ASSERT_EQ(int(Actions[i].Action), i);
        EXPECT_EQ(int(ActionPhaseTables[i].From), Actions[i].From);
        EXPECT_EQ(int(ActionPhaseTables[i].To), Actions[i].To);
        EXPECT_EQ(int(ActionTargetTable[i]), Actions[i].Target);
        EXPECT_EQ(ActionPortalIndexTable[i], Actions[i].PortalIndex);
        // Tries all phases, so an action must start in its own phase and in no other. NoAction
        // counts as starting in phase 0, because that is its From value.
        for (int phase = 0; phase < LifeCyclePhaseCount; ++phase)
            EXPECT_EQ(LifeCycleActionStartsInPhase(Actions[i].Action, TLifeCyclePhase(phase)),
                      phase == Actions[i].From);
    }
}

// The masks follow from the action rows. Those from phase 0 lead to 0, 1 and 6, which gives 1 + 2
// + 64 = 0b01000011; the step from 0 to 0 is there because of NoAction. No row starts in a deleted
// phase, so the last two masks are 0.
TEST(LifeCycleTables, TransitionsAreExactlyThoseOfTheActions) {
    // Row: from phase; bit n set when a transition to phase n exists.
    const unsigned expected[LifeCyclePhaseCount] = {
        0b01000011,  // Unreleased -> Unreleased, In Design, Deleted Unreleased
        0b10001110,  // In Design -> In Design, Abandoned, In Production, Deleted In-Design
        0b10000010,  // Abandoned -> In Design, Deleted In-Design
        0b00111000,  // In Production -> In Production, Deprecated, Obsolete
        0b00101000,  // Deprecated -> In Production, Obsolete
        0b00001000,  // Obsolete -> In Production
        0, 0,
    };
    // Covers all 64 pairs, so a transition too many fails just like a missing one. From 1 to 3,
    // for example, tests 0b10001110 against 8 and expects true.
    for (int from = 0; from < LifeCyclePhaseCount; ++from)
        for (int to = 0; to < LifeCyclePhaseCount; ++to)
            EXPECT_EQ(LifeCycleTransitionExists(TLifeCyclePhase(from), TLifeCyclePhase(to)),
                      bool(expected[from] & (1u << to)))
                << from << " -> " << to;
}

// A value that belongs to no phase, be it negative, zero or between two valid ones like 25, falls
// back to Unreleased with image 150. The phase alone therefore does not tell a valid index from an
// invalid one: 10 also gives Unreleased, but with image 4.
TEST(LifeCycleTables, PhaseAndImageFromPortalIndexValue) {
    struct {
        int32_t Index;
        TLifeCyclePhase Phase;
        int32_t Image;
    } cases[] = {
        {10, TLifeCyclePhase::Unreleased, 4},     {20, TLifeCyclePhase::InDesign, 3},
        {30, TLifeCyclePhase::Abandoned, 4},      {40, TLifeCyclePhase::InProduction, 3},
        {50, TLifeCyclePhase::Deprecated, 3},     {60, TLifeCyclePhase::Obsolete, 4},
        {70, TLifeCyclePhase::DeletedUnreleased, 150}, {80, TLifeCyclePhase::DeletedInDesign, 150},
        {-1, TLifeCyclePhase::Unreleased, 150},   {-20, TLifeCyclePhase::Unreleased, 150},
        {25, TLifeCyclePhase::Unreleased, 150},   {0, TLifeCyclePhase::Unreleased, 150},
    };
    for (auto& c : cases) {
        EXPECT_EQ(PhaseFromIndexValue(c.Index), c.Phase) << c.Index;
        EXPECT_EQ(RevisionStatusImageIndex(c.Index), c.Image) << c.Index;
    }
}

}  // namespace
}  // namespace velmora
