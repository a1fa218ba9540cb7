// The Life Cycle page's diagram over the eight phases, the three revision kinds and the right to
// release: panel looks, arrows, labels, the kind label's text and colour; and which revision an
// action acts on.
#include "src/panel/ditems/DItemsLifeCycleDiagram.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using P = TLifeCyclePhase;
using D = TDiagramPanel;

// "H" highlighted, "r" reachable, "." neither, one letter per panel in the order of TDiagramPanel.
std::string Panels(const TLifeCycleDiagram& Diagram) {
    std::string text;
    // Highlighted is tested first, so a panel that is both highlighted and reachable prints "H";
    // these strings can't tell whether a highlighted panel is also marked reachable.
    for (const TDiagramPanelLook& look : Diagram.Panels) text += look.Highlighted ? 'H' : look.Reachable ? 'r' : '.';
    return text;
}

// The names of the visible arrows (or labels).
std::string Shown(const std::array<bool, DiagramArrowCount>& Visible) {
    std::string text;
    // Visible and DiagramActions share one index, so the names come out in table order, separated
    // by single blanks. Expected strings must list them in that order, whatever order reads best.
    for (int i = 0; i < DiagramArrowCount; ++i)
        if (Visible[i]) text += (text.empty() ? "" : " ") + std::string(DiagramActions[i].Name);
    return text;
}

// KindLabel is the index of the panel that carries the kind label, or -1 for no label. It is not
// simply the highlighted panel: Unreleased highlights panel 0 and still expects -1, while InDesign
// highlights panel 1 and expects 1.
TEST(DItemsLifeCycleDiagram, ALiveRevisionShowsTheItemsPhaseWithItsArrows) {
    struct Row {
        P Effective;
        std::string Panels;
        std::string Arrows;
        int KindLabel;
    } rows[] = {
        {P::Unreleased, "Hr....r", "ReleaseToDesign DeleteUnreleased UpdateWorkingFromVCS", -1},
        {P::InDesign, "rHrr..r", "DeleteInDesign ReleaseToProduction Abandon MakeEffectiveDesign UpdateWorkingFromVCS", 1},
        {P::Abandoned, "rrH...r", "Recover DeleteAbandoned UpdateWorkingFromVCS", 2},
        {P::InProduction, "r..Hrrr",
         "Deprecate ObsoleteProductionItem MakeEffectiveProduction UpdateWorkingFromVCS", 3},
        {P::Deprecated, "r..rHrr", "ObsoleteDeprecatedItem ReActivateDeprecatedItem UpdateWorkingFromVCS", 4},
        {P::Obsolete, "r..r.Hr", "ReActivateObsoleteItem UpdateWorkingFromVCS", 5},
        // The deleted phases have no panel of their own and no action starts there.
        {P::DeletedUnreleased, "r.....r", "UpdateWorkingFromVCS", -1},
        {P::DeletedInDesign, "r.....r", "UpdateWorkingFromVCS", -1},
    };
    // A live revision may be passed in as Working or as Effective. Both runs use the same expected
    // rows, so the kind must not change panels, arrows or labels.
    for (const TRevisionState kind : {TRevisionState::Working, TRevisionState::Effective}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::to_string(int(row.Effective)) + " kind " + std::to_string(int(kind)));
            // The revision's own phase does not count for a live revision.
            const TLifeCycleDiagram d = BuildLifeCycleDiagram(row.Effective, P::Obsolete, kind, true);
            EXPECT_EQ(row.Panels, Panels(d));
            EXPECT_EQ(row.Arrows, Shown(d.Arrows));
            // The last argument grants the right to release, so the visible labels match the
            // arrows exactly. The case without that right has its own test below.
            EXPECT_EQ(row.Arrows, Shown(d.Labels));
            EXPECT_EQ(row.KindLabel, d.KindLabelPanel);
            // This holds for the Working pass too: the diagram of a live revision reports
            // Effective, in text and colour as well.
            EXPECT_EQ(TRevisionState::Effective, d.Kind);
            EXPECT_EQ("Effective", d.KindText);
            EXPECT_EQ(DiagramRGB(255, 188, 108), d.KindColour);
        }
    }
}

// The two phase arguments swap roles here. The item's phase, InProduction, leaves no trace in the
// result, and the revision's own phase picks the panel: phase 2 gives "..H....".
TEST(DItemsLifeCycleDiagram, ASupersededRevisionShowsItsOwnPhaseInert) {
    for (int phase = 0; phase < LifeCyclePhaseCount; ++phase) {
        SCOPED_TRACE(phase);
        const TLifeCycleDiagram d = BuildLifeCycleDiagram(P::InProduction, P(phase), TRevisionState::Superseded, true);
        std::string expected = ".......";
        // Phases 0 to 5 have the panel of the same index. The two deleted phases highlight
        // nothing, and without this check phase 7 would write past the seven characters of the
        // string.
        if (phase <= 5) expected[size_t(phase)] = 'H';
        EXPECT_EQ(expected, Panels(d));
        EXPECT_EQ("", Shown(d.Arrows));
        EXPECT_EQ("", Shown(d.Labels));
        // The range starts at 1 because panel 0 is highlighted without carrying a kind label, as
        // for a live revision.
        EXPECT_EQ(phase >= 1 && phase <= 5 ? phase : -1, d.KindLabelPanel);
        EXPECT_EQ("Superseded", d.KindText);
        EXPECT_EQ(DiagramRGB(255, 0, 0), d.KindColour);
    }
}

// The input matches the Unreleased row above except for the last argument, so the arrows follow
// from the phase while the right to release decides the labels alone.
TEST(DItemsLifeCycleDiagram, WithoutTheRightToReleaseTheArrowsShowButNoLabel) {
    const TLifeCycleDiagram d = BuildLifeCycleDiagram(P::Unreleased, P::Unreleased, TRevisionState::Effective, false);
    EXPECT_EQ("ReleaseToDesign DeleteUnreleased UpdateWorkingFromVCS", Shown(d.Arrows));
    EXPECT_EQ("", Shown(d.Labels));
}

// The arguments are highlighted, then reachable, and highlighted wins when both are set. The
// colour check further down works out as 255 = FF, 188 = BC and 108 = 6C, stored with red in the
// lowest byte: 0x006CBCFF.
TEST(DItemsLifeCycleDiagram, PanelsLookHighlightedTintedOrPlain) {
    const TDiagramPanelLook highlighted = DiagramPanelLook(true, true);
    EXPECT_TRUE(highlighted.Gradient);
    EXPECT_EQ(DiagramRGB(80, 80, 80), highlighted.GradientFrom);
    EXPECT_EQ(DiagramRGB(112, 112, 112), highlighted.GradientTo);
    EXPECT_EQ(DiagramRGB(255, 188, 108), highlighted.LabelColour);
    const TDiagramPanelLook tinted = DiagramPanelLook(false, true);
    EXPECT_FALSE(tinted.Gradient);
    EXPECT_EQ(DiagramRGB(242, 233, 223), tinted.Colour);
    EXPECT_EQ(DiagramRGB(197, 116, 18), tinted.LabelColour);
    const TDiagramPanelLook plain = DiagramPanelLook(false, false);
    EXPECT_FALSE(plain.Gradient);
    EXPECT_EQ(DiagramRGB(232, 232, 232), plain.Colour);
    EXPECT_EQ(DiagramRGB(60, 60, 60), plain.LabelColour);
    // $00BBGGRR, as the form writes colours.
    EXPECT_EQ(0x006CBCFFu, DiagramRGB(255, 188, 108));
    const TLifeCycleDiagram cleared = ClearedLifeCycleDiagram();
    EXPECT_EQ(".......", Panels(cleared));
    EXPECT_EQ("", Shown(cleared.Arrows));
}

// The arguments are the revision asked about, the item's working revision and its effective one.
// Effective is matched before Working, so "W" with "W" in both places is Effective, and "A", which
// matches neither, is Superseded.
TEST(DItemsLifeCycleDiagram, TheKindComesFromTheHistoryEffectiveFirst) {
    EXPECT_EQ(TRevisionState::Effective, DiagramRevisionKind("W", "W", "W"));  // the only revision
    EXPECT_EQ(TRevisionState::Effective, DiagramRevisionKind("B", "W", "B"));
    EXPECT_EQ(TRevisionState::Working, DiagramRevisionKind("W", "W", "B"));
    EXPECT_EQ(TRevisionState::Superseded, DiagramRevisionKind("A", "W", "B"));
    EXPECT_EQ(TRevisionState::Superseded, DiagramRevisionKind("", "", ""));
    EXPECT_EQ(DiagramRGB(224, 224, 224), RevisionKindColour(TRevisionState::Working));
}

// "W" and "E" stand for the GUIDs of the item's working and effective revisions. Actions 1, 8 and
// 14 pick the working one; 4 to 6 and 9 to 13 pick the effective one.
TEST(DItemsLifeCycleDiagram, ActionsActOnTheItemsWorkingOrEffectiveRevision) {
    struct Case {
        int Action;
        const char* Revision;
    } cases[] = {{0, ""},  {1, "W"}, {2, ""},  {3, ""},  {4, "E"},  {5, "E"},  {6, "E"}, {7, ""},
                 {8, "W"}, {9, "E"}, {10, "E"}, {11, "E"}, {12, "E"}, {13, "E"}, {14, "W"}, {15, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(c.Revision, ActionRevisionGUID(TLifeCycleAction(c.Action), "W", "E")) << c.Action;
    // The arrows name the actions in the model's order.
    for (int arrow = 0; arrow < UpdateWorkingFromVCSArrow; ++arrow) EXPECT_EQ(arrow + 1, int(DiagramArrowAction(arrow)));
    // Arrows count from 0 and model actions from 1, so arrow 0 is action 1. This last arrow has no
    // counterpart among the model's actions and must map to NoAction rather than to the next
    // number.
    EXPECT_EQ(TLifeCycleAction::NoAction, DiagramArrowAction(UpdateWorkingFromVCSArrow));
    EXPECT_STREQ("Re-Activate", DiagramActions[12].Caption);
}

}  // namespace
}  // namespace velmora
