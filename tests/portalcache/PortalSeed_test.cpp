// The records a new store starts with, and how the lifecycle definitions reach the snapshot.
#include "tests/portalcache/PortalCacheTesting.h"

#include <map>
#include <set>
#include <tuple>

namespace velmora::test {
namespace {

// Checks which records a new store starts with and how RefreshTypes brings the lifecycle
// definitions into the snapshot. Phases and actions are absent from the snapshot until a
// RefreshTypes call names their types, so a test that reads them makes that call first, mostly
// through LoadDefinitions. The other helpers read the snapshot back: one counts its phases, the
// other maps phase GUIDs to their Index, which lets a test compare references between records as
// small numbers. The expected tables use those same numbers.
class PortalSeed : public TPortalCacheTest {
public:
    // Stages are left out on purpose: the first test relies on their count staying 0. A failed
    // ASSERT here ends only this helper, so the calling test still runs on.
    void LoadDefinitions() {
        ASSERT_EQ(ULB->RefreshTypes(WideString("ULB_LifeCyclePhase, ULB_LifeCycleAction").c_bstr(), 0), S_OK);
    }
    int32_t Phases() {
        // Stays -1 if the call sets nothing, which cannot pass for an empty list and makes the
        // loops over it run zero times.
        int32_t count = -1;
        EXPECT_EQ(Snapshot()->GetLifeCyclePhasesCount(&count), S_OK);
        return count;
    }
    // Index of every phase by its GUID.
    std::map<std::string, std::string> PhaseIndexes() {
        std::map<std::string, std::string> indexes;
        auto info = Snapshot();
        for (int32_t i = 0; i < Phases(); ++i) {
            ComPtr<IULB_LifeCyclePhase> phase;
            EXPECT_EQ(info->GetLifeCyclePhasesItem(i, phase.Put()), S_OK);
            indexes[GUIDOf(phase.Get())] = Text(phase.Get(), &IULB_LifeCyclePhase::GetIndex);
        }
        return indexes;
    }
};

TEST_F(PortalSeed, LifecycleDefinitionsComeWithRefreshTypes) {
    EXPECT_EQ(Phases(), 0) << "not read before they are asked for";
    ComPtr<IULB_LifeCyclePhase> unreleased;
    // A name that is not found is still S_OK with a null result, so the pointer has to be checked
    // and not only the return code.
    ASSERT_EQ(ULB->GetLifeCyclePhaseByName(WideString("Unreleased").c_bstr(), unreleased.Put()), S_OK);
    EXPECT_FALSE(unreleased);
    LoadDefinitions();
    EXPECT_EQ(Phases(), 8);
    int32_t actions = 0, stages = 0;
    ASSERT_EQ(Snapshot()->GetLifeCycleActionsCount(&actions), S_OK);
    ASSERT_EQ(Snapshot()->GetLifeCycleStagesCount(&stages), S_OK);
    EXPECT_EQ(actions, 14);
    EXPECT_EQ(stages, 0) << "only the types asked for";
    ASSERT_EQ(ULB->GetLifeCyclePhaseByName(WideString("Unreleased").c_bstr(), unreleased.Put()), S_OK);
    ASSERT_TRUE(unreleased);
    EXPECT_EQ(Text(unreleased.Get(), &IULB_LifeCyclePhase::GetIndex), "10");
}

TEST_F(PortalSeed, PhasesCarryTheirIndexCodesAndStages) {
    // LoadDefinitions does not read stages, and each phase's stage GUID is resolved to a stage
    // below, so this test asks for both types itself.
    ASSERT_EQ(ULB->RefreshTypes(WideString("ULB_LifeCycleStage, ULB_LifeCyclePhase").c_bstr(), 0), S_OK);
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"Unreleased", {"10", "Preliminary"}},    {"In Design", {"20", "Design"}},
        {"Abandoned", {"30", "Design"}},          {"In Production", {"40", "Production"}},
        {"Deprecated", {"50", "Production"}},     {"Obsolete", {"60", "Production"}},
        {"Deleted Unreleased", {"70", "Preliminary"}}, {"Deleted In-Design", {"80", "Preliminary"}},
    };
    auto info = Snapshot();
    std::map<std::string, std::pair<std::string, std::string>> seen;
    for (int32_t i = 0; i < Phases(); ++i) {
        ComPtr<IULB_LifeCyclePhase> phase;
        ASSERT_EQ(info->GetLifeCyclePhasesItem(i, phase.Put()), S_OK);
        ComPtr<IULB_LifeCycleStage> stage;
        ASSERT_EQ(ULB->GetLifeCycleStage(WideString(Text(phase.Get(), &IULB_LifeCyclePhase::GetStageGUID)).c_bstr(),
                                         stage.Put()),
                  S_OK);
        ASSERT_TRUE(stage);
        // Keyed by phase name, so the order of the snapshot's list does not matter. In Design, for
        // example, must give Index 20 and, through its stage GUID, the name Design.
        seen[Text(phase.Get(), &IULB_LifeCyclePhase::GetPhaseName)] = {Text(phase.Get(), &IULB_LifeCyclePhase::GetIndex),
                                                                       Text(stage.Get(), &IULB_LifeCycleStage::GetStageName)};
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(PortalSeed, ActionsCarryTheirIndexCodesAndPhases) {
    LoadDefinitions();
    // Action Index, then the Index of the phase before and after.
    const std::set<std::tuple<int, int, int>> expected = {
        {10, 10, 20},  {20, 10, 70},  {140, 20, 80}, {110, 20, 40}, {120, 20, 30}, {130, 30, 20}, {160, 30, 80},
        {150, 20, 20}, {210, 40, 50}, {220, 50, 60}, {230, 50, 40}, {240, 40, 60}, {250, 60, 40}, {260, 40, 40},
    };
    const auto phases = PhaseIndexes();
    auto info = Snapshot();
    int32_t count = 0;
    ASSERT_EQ(info->GetLifeCycleActionsCount(&count), S_OK);
    std::set<std::tuple<int, int, int>> seen;
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IULB_LifeCycleAction> action;
        ASSERT_EQ(info->GetLifeCycleActionsItem(i, action.Put()), S_OK);
        // at() throws on a phase GUID the snapshot does not know, and stoi on an empty Index, so a
        // broken reference fails the test. The set would hide a repeated tuple; the number of
        // actions, 14, is checked in the first test.
        seen.emplace(std::stoi(Text(action.Get(), &IULB_LifeCycleAction::GetIndex)),
                     std::stoi(phases.at(Text(action.Get(), &IULB_LifeCycleAction::GetPhaseBeforeGUID))),
                     std::stoi(phases.at(Text(action.Get(), &IULB_LifeCycleAction::GetPhaseAfterGUID))));
    }
    EXPECT_EQ(seen, expected) << "\"no action\" (Index 0) is no record";
}

TEST_F(PortalSeed, TheFirstWorkspaceBelongsToTheFirstUser) {
    ComPtr<IULB_Workspace> workspace;
    // No RefreshTypes is called here: unlike the phases, the workspace is found without being
    // asked for by type.
    ASSERT_EQ(ULB->GetWorkspace(WideString(SeedWorkspaceGUID).c_bstr(), workspace.Put()), S_OK);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(Text(workspace.Get(), &IULB_Workspace::GetWorkspaceName), "Local Workspace");
    EXPECT_EQ(Text(workspace.Get(), &IULB_Workspace::GetOwnedByGUID), SeedUserGUID);
    BSTR contact = nullptr;
    ASSERT_EQ(Portal->GetCurrentContactGUID(&contact), S_OK);
    // The current contact has to be the same user that owns the workspace, so both are compared
    // with one GUID.
    EXPECT_EQ(Utf8(contact), SeedUserGUID);
}

TEST_F(PortalSeed, RefreshTypesPassesOverNamesItDoesNotKnow) {
    // The list holds an unknown name, an empty entry and a name padded with spaces. The phases
    // come last, so they are read only if none of those ends the parsing early.
    ASSERT_EQ(ULB->RefreshTypes(WideString("ULB_NoSuchThing,, FIN_ExchangeRate ,ULB_LifeCyclePhase").c_bstr(), 0), S_OK);
    EXPECT_EQ(Phases(), 8);
}

TEST_F(PortalSeed, RefreshTypesWithTheFlagReadsTheRecordsAnew) {
    LoadDefinitions();
    // This reference is held to the end of the test, so the old object stays alive and a new one
    // cannot get its address. Without it the comparison of pointers below would prove nothing.
    ComPtr<IULB_LifeCyclePhase> before;
    ASSERT_EQ(ULB->GetLifeCyclePhaseByName(WideString("Obsolete").c_bstr(), before.Put()), S_OK);
    LoadDefinitions();
    ComPtr<IULB_LifeCyclePhase> same;
    ASSERT_EQ(ULB->GetLifeCyclePhaseByName(WideString("Obsolete").c_bstr(), same.Put()), S_OK);
    EXPECT_EQ(before.Get(), same.Get()) << "without the flag only changes are read";
    ASSERT_EQ(ULB->RefreshTypes(WideString("ULB_LifeCyclePhase").c_bstr(), 1), S_OK);
    ComPtr<IULB_LifeCyclePhase> fresh;
    ASSERT_EQ(ULB->GetLifeCyclePhaseByName(WideString("Obsolete").c_bstr(), fresh.Put()), S_OK);
    EXPECT_NE(before.Get(), fresh.Get());
    // A different object with the same GUID: the record was read again, not replaced by another.
    EXPECT_EQ(GUIDOf(before.Get()), GUIDOf(fresh.Get()));
}

}  // namespace
}  // namespace velmora::test
