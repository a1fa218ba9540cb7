/*
 * Holds the fixed texts, phase changes and portal codes of the lifecycle, and answers questions
 * about them by look-up. The arrays are indexed by the numeric value of their enumeration, so each
 * must keep the order of its enumerators. Too few entries would still compile and leave zero
 * values, which read as an empty text or the first enumerator. The header must stay included, as
 * its extern declarations give these const arrays external linkage.
 */
#include "src/model/LifeCycleManager_Tables.h"

namespace velmora {

const std::string_view RevisionStateNames[RevisionStateCount] = {"Working", "Effective", "Superseded"};

const std::string_view LifeCycleStageNames[LifeCycleStageCount] = {"Preliminary", "Design", "Production"};

const std::string_view LifeCyclePhaseNames[LifeCyclePhaseCount] = {
    "Unreleased", "In Design", "Abandoned",          "In Production",
    "Deprecated", "Obsolete",  "Deleted Unreleased", "Deleted In-Design"};

const std::string_view DesignItemKindNames[DesignItemKindCount] = {
    "None",        "Mechanical Part",     "Electronic Part",     "Device Sheet",
    "Blank Board", "Electronic Manifest", "Mechanical Assembly"};

const std::string_view SourceStateNames[SourceStateCount] = {"Proposed", "Approved", "Do Not Use"};

namespace {
using S = TLifeCycleStage;
using P = TLifeCyclePhase;
using T = TActionTarget;
}  // namespace

// Both deleted phases count as Preliminary, including DeletedInDesign, while Abandoned stays in
// Design.
const TLifeCycleStage PhaseStageTable[LifeCyclePhaseCount] = {
    S::Preliminary, S::Design,     S::Design,      S::Production,
    S::Production,  S::Production, S::Preliminary, S::Preliminary};

// The row number is the action: row 4, ReleaseToProduction, leads from InDesign to InProduction.
// Rows whose two phases are equal leave the phase as it is.
const TActionPhases ActionPhaseTables[LifeCycleActionCount] = {
    {P::Unreleased, P::Unreleased},         // no action
    {P::Unreleased, P::InDesign},           // ReleaseToDesign
    {P::Unreleased, P::DeletedUnreleased},  // DeleteUnreleased
    {P::InDesign, P::DeletedInDesign},      // DeleteInDesign
    {P::InDesign, P::InProduction},         // ReleaseToProduction
    {P::InDesign, P::Abandoned},            // Abandon
    {P::Abandoned, P::InDesign},            // Recover
    {P::Abandoned, P::DeletedInDesign},     // DeleteAbandoned
    {P::InDesign, P::InDesign},             // MakeEffectiveDesign
    {P::InProduction, P::Deprecated},       // Deprecate
    {P::Deprecated, P::Obsolete},           // ObsoleteDeprecatedItem
    {P::Deprecated, P::InProduction},       // ReActivateDeprecatedItem
    {P::InProduction, P::Obsolete},         // ObsoleteProductionItem
    {P::Obsolete, P::InProduction},         // ReActivateObsoleteItem
    {P::InProduction, P::InProduction},     // MakeEffectiveProduction
};

const TActionTarget ActionTargetTable[LifeCycleActionCount] = {
    T::None,
    T::WorkingRevision,
    T::DeleteAction,
    T::DeleteAction,
    T::EffectiveRevision,
    T::EffectiveRevision,
    T::EffectiveRevision,
    T::DeleteAction,
    T::WorkingRevision,
    T::EffectiveRevision,
    T::EffectiveRevision,
    T::EffectiveRevision,
    T::EffectiveRevision,
    T::EffectiveRevision,
    T::WorkingRevision,
};

const int32_t PhasePortalIndexTable[LifeCyclePhaseCount] = {10, 20, 30, 40, 50, 60, 70, 80};

// Not in rising order: DeleteInDesign at place 3 has 140, while ReleaseToProduction at place 4 has
// 110.
const int32_t ActionPortalIndexTable[LifeCycleActionCount] = {0,   10,  20,  140, 110, 120, 130, 160,
                                                              150, 210, 220, 230, 240, 250, 260};

// The bound stops a value cast from a larger number from reading past the table; the unsigned base
// type rules out negatives. NoAction counts as starting in Unreleased.
bool LifeCycleActionStartsInPhase(TLifeCycleAction Action, TLifeCyclePhase Phase) {
    auto index = static_cast<int>(Action);
    return index < LifeCycleActionCount && ActionPhaseTables[index].From == Phase;
}

// InDesign to InDesign is true through MakeEffectiveDesign, while Obsolete to Deprecated is false,
// as no row holds that pair.
bool LifeCycleTransitionExists(TLifeCyclePhase FromPhase, TLifeCyclePhase ToPhase) {
    for (const TActionPhases& phases : ActionPhaseTables)
        if (phases.From == FromPhase && phases.To == ToPhase) return true;
    return false;
}

// The loop starts at 1 because Unreleased is the fallback anyway. 40 matches place 3 and gives
// InProduction.
TLifeCyclePhase PhaseFromIndexValue(int32_t IndexValue) {
    for (int phase = 1; phase < LifeCyclePhaseCount; ++phase)
        if (PhasePortalIndexTable[phase] == IndexValue) return static_cast<TLifeCyclePhase>(phase);
    return TLifeCyclePhase::Unreleased;
}

// Takes the portal's code, not the enumeration value. Going through PhaseFromIndexValue first
// would turn an unknown -1 into Unreleased and image 4 instead of 150. The deleted phases, 70 and
// 80, also get 150.
int32_t RevisionStatusImageIndex(int32_t PhaseIndexValue) {
    switch (PhaseIndexValue) {
        case 10:
        case 30:
        case 60:
            return 4;
        case 20:
        case 40:
        case 50:
            return 3;
        default:
            return 150;
    }
}

}  // namespace velmora
