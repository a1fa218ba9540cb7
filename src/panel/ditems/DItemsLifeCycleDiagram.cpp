/*
 * Computes the whole look of the life cycle diagram as plain data: panel colours, visible arrows,
 * active labels and the revision kind text. DiagramRevisionKind first sorts a revision into
 * effective, working or superseded, and BuildLifeCycleDiagram combines that kind with the phases
 * and the user's right to act. ActionRevisionGUID then tells which revision an action applies to.
 * Panels, arrows, phases and actions are converted into each other by number, so the order of
 * their enumerators and tables must stay in step.
 */
#include "src/panel/ditems/DItemsLifeCycleDiagram.h"

namespace velmora {

// The first and last entries have no kind label. That fits BuildLifeCycleDiagram, which picks a
// kind label panel only from InDesign to Obsolete.
const TDiagramPanelNames DiagramPanelNames[DiagramPanelCount] = {
    {"Panel_LifeCycleState_WorkingRevision", "Label_LifeCycleState_WorkingRevision", nullptr},
    {"Panel_LifeCycleState_InDesign", "Label_LifeCycleState_InDesign", "Label_RevisionKind_InDesign"},
    {"Panel_LifeCycleState_Abandoned", "Label_LifeCycleState_Abandoned", "Label_RevisionKind_Abandoned"},
    {"Panel_LifeCycleState_InProduction", "Label_LifeCycleState_InProduction", "Label_RevisionKind_InProduction"},
    {"Panel_LifeCycleState_Deprecated", "Label_LifeCycleState_Deprecated", "Label_RevisionKind_Deprecated"},
    {"Panel_LifeCycleState_Obsoleted", "Label_LifeCycleState_Obsoleted", "Label_RevisionKind_Obsolete"},
    {"Panel_LifeCycleState_New", "Label_LifeCycleState_VersionControl", nullptr},
};

const TDiagramAction DiagramActions[DiagramArrowCount] = {
    {"ReleaseToDesign", "Release"},
    {"DeleteUnreleased", "Delete"},
    {"DeleteInDesign", "Delete"},
    {"ReleaseToProduction", "Release"},
    {"Abandon", "Abandon"},
    {"Recover", "Recover"},
    {"DeleteAbandoned", "Delete"},
    {"MakeEffectiveDesign", "Update"},
    {"Deprecate", "Deprecate"},
    {"ObsoleteDeprecatedItem", "Obsolete"},
    {"ReActivateDeprecatedItem", "Re-Activate"},
    {"ObsoleteProductionItem", "Obsolete"},
    {"ReActivateObsoleteItem", "Re-Activate"},
    {"MakeEffectiveProduction", "Update"},
    {"UpdateWorkingFromVCS", "Update"},
};

// Action 0 is left out by the shift, so arrow 0 stands for action 1. The update-from-VCS arrow and
// everything beyond it have no life cycle action, and neither has a negative number.
TLifeCycleAction DiagramArrowAction(int Arrow) {
    if (Arrow < 0 || Arrow >= UpdateWorkingFromVCSArrow) return TLifeCycleAction::NoAction;
    return TLifeCycleAction(Arrow + 1);
}

TDiagramPanelLook DiagramPanelLook(bool Highlighted, bool Reachable) {
    TDiagramPanelLook look;
    look.Highlighted = Highlighted;
    look.Reachable = Reachable;
    // Highlighting wins over reachability when both are set, though both flags are still recorded
    // in the look.
    if (Highlighted) {
        look.Gradient = true;
        look.GradientFrom = DiagramRGB(80, 80, 80);
        look.GradientTo = DiagramRGB(112, 112, 112);
        look.Colour = look.GradientFrom;
        look.LabelColour = DiagramRGB(255, 188, 108);
    } else if (Reachable) {
        look.Colour = DiagramRGB(242, 233, 223);
        look.LabelColour = DiagramRGB(197, 116, 18);
    } else {
        look.Colour = DiagramRGB(232, 232, 232);
        look.LabelColour = DiagramRGB(60, 60, 60);
    }
    return look;
}

TRevisionState DiagramRevisionKind(std::string_view RevisionGUID, std::string_view WorkingGUID,
                                   std::string_view EffectiveGUID) {
    // The effective revision is tested first, so one that is both effective and working counts as
    // effective. The empty checks keep an empty RevisionGUID from matching an item that lacks such
    // a revision.
    if (!EffectiveGUID.empty() && RevisionGUID == EffectiveGUID) return TRevisionState::Effective;
    if (!WorkingGUID.empty() && RevisionGUID == WorkingGUID) return TRevisionState::Working;
    return TRevisionState::Superseded;
}

uint32_t RevisionKindColour(TRevisionState Kind) {
    switch (Kind) {
        case TRevisionState::Working: return DiagramRGB(224, 224, 224);
        case TRevisionState::Effective: return DiagramRGB(255, 188, 108);
        case TRevisionState::Superseded: return DiagramRGB(255, 0, 0);
    }
    return 0;
}

// A superseded revision shows its own phase as a record: that panel is highlighted, the others are
// grey and no arrow or label is on. Any other revision shows the effective phase with its possible
// moves.
TLifeCycleDiagram BuildLifeCycleDiagram(TLifeCyclePhase EffectivePhase, TLifeCyclePhase OwnPhase, TRevisionState Kind,
                                        bool CanAct) {
    TLifeCycleDiagram diagram;
    const bool live = Kind != TRevisionState::Superseded;
    const TLifeCyclePhase shown = live ? EffectivePhase : OwnPhase;
    // A working revision is shown as effective too, because the diagram then describes the
    // effective phase and not the working revision itself.
    diagram.Kind = live ? TRevisionState::Effective : TRevisionState::Superseded;
    // Handled outside the loop because it is drawn as reachable for any live revision, without
    // asking for a transition, and never receives the kind label.
    diagram.Panels[int(TDiagramPanel::Unreleased)] = DiagramPanelLook(shown == TLifeCyclePhase::Unreleased, live);
    // The panel number is cast straight to a phase, so both enumerations must number the range
    // from InDesign to Obsolete alike.
    for (int panel = int(TDiagramPanel::InDesign); panel <= int(TDiagramPanel::Obsolete); ++panel) {
        const TLifeCyclePhase phase = TLifeCyclePhase(panel);
        diagram.Panels[panel] = DiagramPanelLook(shown == phase, live && LifeCycleTransitionExists(shown, phase));
        if (shown == phase) diagram.KindLabelPanel = panel;
    }
    diagram.Panels[int(TDiagramPanel::DesignWorld)] = DiagramPanelLook(false, live);
    for (int arrow = 0; arrow < UpdateWorkingFromVCSArrow; ++arrow)
        diagram.Arrows[arrow] = live && LifeCycleActionStartsInPhase(DiagramArrowAction(arrow), shown);
    // This arrow has no action whose starting phase could be tested, so it depends on the revision
    // being live alone.
    diagram.Arrows[UpdateWorkingFromVCSArrow] = live;
    // A user who may not act still sees the possible arrows, but all their labels stay off.
    for (int arrow = 0; arrow < DiagramArrowCount; ++arrow) diagram.Labels[arrow] = CanAct && diagram.Arrows[arrow];
    diagram.KindText = std::string(RevisionStateNames[int(diagram.Kind)]);
    diagram.KindColour = RevisionKindColour(diagram.Kind);
    return diagram;
}

TLifeCycleDiagram ClearedLifeCycleDiagram() {
    TLifeCycleDiagram diagram;
    // Passing false twice paints every panel in the neutral grey; arrows and labels keep the
    // defaults of a new diagram.
    for (TDiagramPanelLook& look : diagram.Panels) look = DiagramPanelLook(false, false);
    diagram.KindText = std::string(RevisionStateNames[int(TRevisionState::Working)]);
    diagram.KindColour = RevisionKindColour(TRevisionState::Working);
    return diagram;
}

std::string ActionRevisionGUID(TLifeCycleAction Action, const std::string& WorkingGUID, const std::string& EffectiveGUID) {
    const int index = int(Action);
    // The range check must precede the table lookup, since the action's number is used directly as
    // the index.
    if (index < 0 || index >= LifeCycleActionCount) return {};
    switch (ActionTargetTable[index]) {
        case TActionTarget::EffectiveRevision: return EffectiveGUID;
        case TActionTarget::WorkingRevision: return WorkingGUID;
        default: return {};
    }
}

}  // namespace velmora
