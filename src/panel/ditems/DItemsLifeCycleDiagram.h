#pragma once
// The look of the "Life Cycle" page's phase diagram for one revision, apart from the controls:
// which state panel is highlighted or tinted, which action arrows and labels show, the revision-
// kind label and its colour; and which revision an action label acts on.
#include "src/model/LifeCycleManager_Tables.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The diagram's state panels: the six phases the page draws, then "Design World".
enum class TDiagramPanel : uint8_t { Unreleased, InDesign, Abandoned, InProduction, Deprecated, Obsolete, DesignWorld };
inline constexpr int DiagramPanelCount = 7;

struct TDiagramPanelNames {
    const char* Panel;
    const char* Label;
    // The revision-kind label; nil for Unreleased and Design World.
    const char* KindLabel;
};
extern const TDiagramPanelNames DiagramPanelNames[DiagramPanelCount];

// The action arrows: actions 1 to 14 of the model, and the Design World arrow after them.
inline constexpr int DiagramArrowCount = 15;
inline constexpr int UpdateWorkingFromVCSArrow = 14;
struct TDiagramAction {
    // The component suffix: "Image_LifeCycleAction_" / "Label_LifeCycleAction_" + Name.
    const char* Name;
    const char* Caption;
};
// Index i is action i + 1; the last is UpdateWorkingFromVCS.
extern const TDiagramAction DiagramActions[DiagramArrowCount];
// The action of an arrow index; NoAction for the Design World arrow.
TLifeCycleAction DiagramArrowAction(int Arrow);

// Colours as the form writes them ($00BBGGRR).
inline constexpr uint32_t DiagramRGB(uint8_t R, uint8_t G, uint8_t B) { return uint32_t(R) | uint32_t(G) << 8 | uint32_t(B) << 16; }

struct TDiagramPanelLook {
    bool Highlighted = false;
    bool Reachable = false;
    // Gradient (highlighted) or plain.
    bool Gradient = false;
    uint32_t Colour = 0;
    uint32_t GradientFrom = 0;
    uint32_t GradientTo = 0;
    uint32_t LabelColour = 0;
};
TDiagramPanelLook DiagramPanelLook(bool Highlighted, bool Reachable);

struct TLifeCycleDiagram {
    std::array<TDiagramPanelLook, DiagramPanelCount> Panels{};
    std::array<bool, DiagramArrowCount> Arrows{};
    std::array<bool, DiagramArrowCount> Labels{};
    // The revision kind drawn (Effective for a live revision) and the one visible kind label
    // (an index of TDiagramPanel, -1 when none shows).
    TRevisionState Kind = TRevisionState::Working;
    int KindLabelPanel = -1;
    std::string KindText;
    uint32_t KindColour = 0;
};

// The revision's kind from the item's history: effective first, then working, else superseded.
TRevisionState DiagramRevisionKind(std::string_view RevisionGUID, std::string_view WorkingGUID,
                                   std::string_view EffectiveGUID);
uint32_t RevisionKindColour(TRevisionState Kind);

// The diagram of a revision of kind Kind whose item's effective revision is in EffectivePhase
// and which is itself in OwnPhase; CanAct when the user may release a new revision.
TLifeCycleDiagram BuildLifeCycleDiagram(TLifeCyclePhase EffectivePhase, TLifeCyclePhase OwnPhase, TRevisionState Kind,
                                        bool CanAct);
// Every panel plain and unreachable, no arrow, no label.
TLifeCycleDiagram ClearedLifeCycleDiagram();

// The revision an action acts on: the effective or working GUID by the model's target table,
// empty for a delete, no action or a missing revision.
std::string ActionRevisionGUID(TLifeCycleAction Action, const std::string& WorkingGUID, const std::string& EffectiveGUID);

}  // namespace velmora
