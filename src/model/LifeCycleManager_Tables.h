#pragma once
// The lifecycle enumerations with their fixed texts, the transitions between phases and the
// Index codes of the portal's phase and action records that stand for them.
#include <cstdint>
#include <string_view>

namespace velmora {

enum class TRevisionState : uint8_t { Working, Effective, Superseded };

enum class TLifeCycleStage : uint8_t { Preliminary, Design, Production };

enum class TLifeCyclePhase : uint8_t {
    Unreleased,
    InDesign,
    Abandoned,
    InProduction,
    Deprecated,
    Obsolete,
    DeletedUnreleased,
    DeletedInDesign
};

enum class TLifeCycleAction : uint8_t {
    NoAction,
    ReleaseToDesign,
    DeleteUnreleased,
    DeleteInDesign,
    ReleaseToProduction,
    Abandon,
    Recover,
    DeleteAbandoned,
    MakeEffectiveDesign,
    Deprecate,
    ObsoleteDeprecatedItem,
    ReActivateDeprecatedItem,
    ObsoleteProductionItem,
    ReActivateObsoleteItem,
    MakeEffectiveProduction
};

// The revision the D-Items panel applies an action to.
enum class TActionTarget : uint8_t { None, DeleteAction, EffectiveRevision, WorkingRevision };

enum class TDesignItemKind : uint8_t {
    None,
    MechanicalPart,
    ElectronicPart,
    DeviceSheet,
    BlankBoard,
    ElectronicManifest,
    MechanicalAssembly
};

enum class TSourceState : uint8_t { Proposed, Approved, DoNotUse };

inline constexpr int RevisionStateCount = 3;
inline constexpr int LifeCycleStageCount = 3;
inline constexpr int LifeCyclePhaseCount = 8;
inline constexpr int LifeCycleActionCount = 15;
inline constexpr int DesignItemKindCount = 7;
inline constexpr int SourceStateCount = 3;

struct TActionPhases {
    TLifeCyclePhase From;
    TLifeCyclePhase To;
};

extern const std::string_view RevisionStateNames[RevisionStateCount];
extern const std::string_view LifeCycleStageNames[LifeCycleStageCount];
extern const std::string_view LifeCyclePhaseNames[LifeCyclePhaseCount];
extern const std::string_view DesignItemKindNames[DesignItemKindCount];
extern const std::string_view SourceStateNames[SourceStateCount];

extern const TLifeCycleStage PhaseStageTable[LifeCyclePhaseCount];
extern const TActionPhases ActionPhaseTables[LifeCycleActionCount];
extern const TActionTarget ActionTargetTable[LifeCycleActionCount];
// The Index of the portal's phase and action records; not a formula of the value.
extern const int32_t PhasePortalIndexTable[LifeCyclePhaseCount];
extern const int32_t ActionPortalIndexTable[LifeCycleActionCount];

// The revision letter numbering skips, the suffix of a working revision's full ID, and the
// completion text of a delivery from the cache's local copy.
inline constexpr std::string_view SkippedRevisionLetter = "W";
inline constexpr std::string_view WorkingRevisionSuffix = "-W";
inline constexpr std::string_view CacheResultsText = "Cache results";
inline constexpr std::string_view WorkingRevisionId = "Working";

bool LifeCycleActionStartsInPhase(TLifeCycleAction Action, TLifeCyclePhase Phase);
// Some action leads from FromPhase to ToPhase (the "no action" makes Unreleased to Unreleased one).
bool LifeCycleTransitionExists(TLifeCyclePhase FromPhase, TLifeCyclePhase ToPhase);
// The phase of a phase record's Index value: 20 to 80 name the phases after Unreleased; 10, a
// negative, an unreadable (-1) or any other value gives Unreleased.
TLifeCyclePhase PhaseFromIndexValue(int32_t IndexValue);
// The panel's image for a revision whose phase record has this Index value (-1 when unknown).
int32_t RevisionStatusImageIndex(int32_t PhaseIndexValue);

}  // namespace velmora
