// The Life Cycle page on the D-Items fixture store, in-process: the diagram a revision shows on
// the page's controls, the cleared page, and the state labels' hover.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/vcl/VclMessages.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"
#include "src/panel/ditems/Frame_Velmora_LifeCycleParts.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"

namespace velmora::test {
namespace {

class VelmoraLifeCycle : public TDItemsFrameTest {
protected:
    // "H" gradient, "." plain, one letter per state panel.
    std::string Kinds() {
        std::string text;
        for (TXPExtPanel* panel : Frame->LifeCycleParts().Panels) text += panel->Kind() == epkGradient ? 'H' : '.';
        return text;
    }
    std::string ShownLabels() {
        std::string text;
        auto& p = Frame->LifeCycleParts();
        for (int i = 0; i < DiagramArrowCount; ++i)
            if (p.ActionLabels[i]->Visible()) text += (text.empty() ? "" : " ") + p.ActionLabels[i]->Caption();
        return text;
    }
};

TEST_F(VelmoraLifeCycle, TheFocusedRevisionsDiagramIsDrawnOnThePage) {
    ShowChip(ditems::RES0002_B);
    Frame->ShowLifeCycle(ditems::RES0002_B);
    EXPECT_EQ("...H...", Kinds());
    EXPECT_EQ("Deprecate Obsolete Update Update", ShownLabels());
    auto& p = Frame->LifeCycleParts();
    EXPECT_TRUE(p.KindLabels[int(TDiagramPanel::InProduction)]->Visible());
    EXPECT_EQ("Effective", p.KindLabels[int(TDiagramPanel::InProduction)]->Caption());
    EXPECT_EQ(TColor(DiagramRGB(242, 233, 223)), p.Panels[int(TDiagramPanel::Deprecated)]->Color());
    // The working revision of the same item shows the item's phase too.
    Frame->ShowLifeCycle(ditems::RES0002_W);
    EXPECT_EQ("...H...", Kinds());
    // The superseded A shows its own phase, inert.
    Frame->ShowLifeCycle(ditems::RES0002_A);
    EXPECT_EQ("....H..", Kinds());
    EXPECT_EQ("", ShownLabels());
    EXPECT_EQ("Superseded", p.KindLabels[int(TDiagramPanel::Deprecated)]->Caption());
    // A revision the snapshot lacks keeps the last look; clearing makes everything plain.
    Frame->ShowLifeCycle("no such revision");
    EXPECT_EQ("....H..", Kinds());
    Frame->ClearLifeCycle();
    EXPECT_EQ(".......", Kinds());
    for (TImage* arrow : p.Arrows) EXPECT_FALSE(arrow->Visible());
    for (TXPExtPanel* panel : p.Panels) EXPECT_TRUE(panel->Visible());
}

TEST_F(VelmoraLifeCycle, HoveringAStateLabelOutlinesItsPanelInBlue) {
    auto& p = Frame->LifeCycleParts();
    for (TControl* label : {static_cast<TControl*>(p.Labels[1]), static_cast<TControl*>(p.KindLabels[1])}) {
        label->Perform(CM_MOUSEENTER, 0, 0);
        EXPECT_EQ(clBlue, p.Panels[1]->BorderColor());
        label->Perform(CM_MOUSELEAVE, 0, 0);
        EXPECT_EQ(clBlack, p.Panels[1]->BorderColor());
    }
}

}  // namespace
}  // namespace velmora::test
