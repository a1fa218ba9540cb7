/*
 * Exercises the layout and input of a sections panel: how heights follow the weights, what
 * splitter drags do in the resize modes and styles, how a drag ends, and how sections collapse and
 * come back through their buttons. A test loads a form with three sections, changes it by calls or
 * by a mouse and keyboard script passed to Run, and reads Heights, Tops or pixels. Heights lists
 * just the sections that are shown and open. Where the state in mid-drag or with an open menu
 * matters, Note is set before Run and called at the script's test-note line.
 */
#include "rtl/xp/XPSplit.h"

#include "platform/gdi/Surface.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPPanels.h"
#include "tests/rtl/xp/MouseTakenAway.h"
#include "tests/rtl/xp/SectionsPanelTest.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::xp::test::SectionsTest;

TEST_F(SectionsTest, AResizedPanelSharesTheNewHeightByTheWeights) {
    // The panel's 827 pixels are two margins of 1, two splitters of 8 and 809 for the sections,
    // which is the sum of the streamed heights, so nothing is scaled at first.
    Load(827, {300, 150, 359}, 24);
    EXPECT_EQ((std::vector<int>{300, 150, 359}), Heights());
    FPanel->SetHeight(1027);
    // 1027 - 18 leaves 1009 pixels: 300 * 1009 / 809 = 374.2, while 150 gives 187.1 and 359 gives
    // 447.75, rounded to 374, 187 and 448. A top is the previous top plus its height plus 8, as in
    // 1 + 374 + 8 = 383.
    EXPECT_EQ((std::vector<int>{374, 187, 448}), Heights());
    EXPECT_EQ((std::vector<int>{1, 383, 578}), Tops());
    EXPECT_TRUE(Section(0)->Splitter().Visible());
    EXPECT_EQ(375, Section(0)->Splitter().Top());
    EXPECT_EQ(8, Section(0)->Splitter().Height());
    EXPECT_FALSE(Section(2)->Splitter().Visible());
    EXPECT_EQ(1, Section(0)->Left());
    EXPECT_EQ(300 - 1 - 13, Section(0)->Width());
}

TEST_F(SectionsTest, ASectionAtItsMinimumIsHeldThereAndTheOthersShareTheRest) {
    Load(488, {300, 150, 20}, 24);
    // 488 - 18 = 470 is just what the weights ask for, but 20 is below the minimum of 24. The
    // third section is held at 24, and the other 446 pixels go 300 : 150, which is 297.3 and
    // 148.7.
    EXPECT_EQ((std::vector<int>{297, 149, 24}), Heights());
}

TEST_F(SectionsTest, ANonResizeableSectionKeepsItsHeight) {
    Load(827, {300, 150, 359}, 24);
    Section(1)->SetResizeable(false);
    for (int height : {1027, 500, 900}) {
        FPanel->SetHeight(height);
        EXPECT_EQ(150, Section(1)->Height()) << height;
        const std::vector<int> h = Heights();
        EXPECT_EQ(height - 2 - 16, h[0] + h[1] + h[2]) << height;
    }
}

TEST_F(SectionsTest, DraggingASplitterTakesFromTheNextSectionsInTurn) {
    Load(827, {300, 150, 359}, 24);
    // Of the 200 pixels the second section can give 126 before it reaches 24, and the third gives
    // the other 74: 359 - 74 = 285. The distance counts from where the drag began, not from the
    // previous move.
    Run("press " + OnSplitter(0, 0) + "\nmove " + OnSplitter(0, 100) + "\nmove " + OnSplitter(0, 200) +
        "\nrelease " + OnSplitter(0, 200) + "\n");
    EXPECT_EQ((std::vector<int>{500, 24, 285}), Heights());
    // The drag cannot pass the point where every later section is at its minimum.
    Run("press " + OnSplitter(0, 0) + "\nmove " + OnSplitter(0, 295) + "\nrelease " + OnSplitter(0, 295) + "\n");
    // The 295 pixels asked for are cut to 261, what the third section has above its minimum, so
    // the first ends at 500 + 261 = 761.
    EXPECT_EQ(762, Section(0)->Splitter().Top());
    EXPECT_EQ((std::vector<int>{761, 24, 24}), Heights());
    // Upwards, the section above keeps its minimum.
    const int up = -(Section(0)->Splitter().Top() + 4 - 3);
    // From the splitter's middle at 762 + 4 = 766, a move of -763 ends at y 3, still inside the
    // panel but far above the 24 pixels the first section must keep.
    Run("press " + OnSplitter(0, 0) + "\nmove " + OnSplitter(0, up) + "\nrelease " + OnSplitter(0, up) + "\n");
    EXPECT_EQ(24, Section(0)->Height());
    EXPECT_EQ(809, Heights()[0] + Heights()[1] + Heights()[2]);
}

TEST_F(SectionsTest, EscEndsADragAtItsLastPosition) {
    Load(827, {300, 150, 359}, 24);
    // The edit gets the focus because the drag listens for Esc through the focused control's key
    // handler. The move to 150 comes after Esc and must change nothing, so just the first 50
    // pixels stay moved.
    Run("focus SectionsForm.Edit\npress " + OnSplitter(0, 0) + "\nmove " + OnSplitter(0, 50) + "\nkey Esc\n" +
        "move " + OnSplitter(0, 150) + "\nrelease " + OnSplitter(0, 150) + "\n");
    EXPECT_EQ((std::vector<int>{350, 100, 359}), Heights());
    EXPECT_FALSE(Section(0)->Splitter().Sizing());
}

// A modal form or a menu taking the mouse mid-drag ends the drag as Esc does, and a press that
// comes while a drag is under way (its release went elsewhere) starts it afresh: either way the
// edit's own key handler is the edit's again, its keys reach it, and later drags work. A hook
// left behind swallowed Esc for good, and one hooked over another called itself at the next key.
TEST_F(SectionsTest, TakingTheMouseOrPressingAgainMidDragLeavesTheKeysToTheEdit) {
    // The button is held across the keys, which a script would let go at its end.
    const auto press = [this](int dy) {
        const TXPSectionSplitter& s = Section(0)->Splitter();
        const POINT down = FPanel->ClientToScreen(POINT{50, s.Top() + s.Height() / 2});
        win::PostMouseMove(down);
        win::PostMouseButton(win::TMouseButton::Left, true, down);
        win::PostMouseMove(POINT{down.x, down.y + dy});
        Pump();
        return POINT{down.x, down.y + dy};
    };
    const auto release = [this](POINT at) {
        win::PostMouseButton(win::TMouseButton::Left, false, at);
        Pump();
    };
    // The ways the mouse is taken, then a press on the splitter while its drag is under way.
    for (size_t way = 0; way < 3; ++way) {
        Load(827, {300, 150, 359}, 24);
        const std::vector<velmora::xp::test::TMouseTaking> takings = velmora::xp::test::WaysTheMouseIsTaken(FForm->Handle());
        SCOPED_TRACE(way < takings.size() ? takings[way].Way : "a second press");
        std::vector<WORD> heard;
        // The edit's own handler records what reaches it. A drag puts itself in front of this
        // handler and has to put it back.
        FForm->Find<TEdit>("Edit")->OnKeyDown = [&heard](TObject*, WORD& key, TShiftState) { heard.push_back(key); };
        Run("focus SectionsForm.Edit\n");
        POINT at = press(50);
        ASSERT_TRUE(Section(0)->Splitter().Sizing());
        ASSERT_EQ((std::vector<int>{350, 100, 359}), Heights());
        if (way < takings.size()) {
            takings[way].Take();
            ASSERT_FALSE(Section(0)->Splitter().Sizing()) << "the drag ended";
        } else {
            // No release precedes this press, so it restarts the running drag, and the Esc that
            // follows ends the new one without moving the splitter.
            win::PostMouseButton(win::TMouseButton::Left, true, at);
            Pump();
            Run("key Esc\n");
        }
        EXPECT_EQ((std::vector<int>{350, 100, 359}), Heights()) << "where the drag had put them";
        release(POINT{at.x, at.y + 100});
        Run("key A\nkey Esc\n");
        // A single Esc in the list proves two things: the earlier Esc of the second-press case
        // went to the drag, and this one reached the edit because the hook is gone.
        ASSERT_EQ((std::vector<WORD>{WORD('A'), WORD(VK_ESCAPE)}), heard);
        EXPECT_EQ((std::vector<int>{350, 100, 359}), Heights());
        heard.clear();
        at = press(10);
        // During a drag A passes through to the edit, while Esc is kept back and ends the drag.
        // The Esc sent after the release is the one in the list.
        Run("key A\nkey Esc\n");
        release(at);
        Run("key Esc\n");
        EXPECT_EQ((std::vector<WORD>{WORD('A'), WORD(VK_ESCAPE)}), heard) << "the drag's Esc was its own";
        EXPECT_EQ((std::vector<int>{360, 90, 359}), Heights());
    }
}

TEST_F(SectionsTest, ASqueezedPanelLaysOutWithoutBrokenWeights) {
    Load(827, {300, 150, 359}, 24);
    // These heights are below the 18 pixels that margins and splitters take, so there is no
    // positive space to share. Setting bounds at that moment must still give a finite weight of at
    // least 0.
    for (int height : {0, 1, 10}) {
        FPanel->SetHeight(height);
        Section(1)->SetBounds(1, 10, 100, 40);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(Section(i)->SizeCoef())) << height;
            EXPECT_GE(Section(i)->SizeCoef(), 0) << height;
        }
    }
    FPanel->SetHeight(827);
    const std::vector<int> h = Heights();
    EXPECT_EQ(809, h[0] + h[1] + h[2]);
}

TEST_F(SectionsTest, ADirectChangeOfASectionBecomesItsWeight) {
    Load(827, {300, 150, 359}, 24);
    Section(0)->SetBounds(1, 1, 286, 409);
    EXPECT_EQ(409, Section(0)->Height());
    // The new height is turned into a share of the 809 pixels, 409 / 809 = 0.5056, and the other
    // weights are put on the same scale, so that they add up to 1.
    EXPECT_NEAR(409.0 / 809, Section(0)->SizeCoef(), 1e-9);
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += Section(i)->SizeCoef();
    EXPECT_NEAR(1.0, sum, 1e-9);
    EXPECT_EQ(809, Heights()[0] + Heights()[1] + Heights()[2]);
}

TEST_F(SectionsTest, MinimumsBeyondTheSpaceOverflowWithoutBreaking) {
    Load(200, {100, 50, 31}, 150);
    // Three minimums of 150 and two splitters need 466 pixels in a panel of 200, so the sections
    // run past its lower edge: they start at 1, at 1 + 150 + 8 = 159 and at 317.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(150, Section(i)->Height()) << i;
        EXPECT_TRUE(std::isfinite(Section(i)->SizeCoef())) << i;
    }
    // Each starts below the one before, however little room there is.
    EXPECT_EQ(1, Section(0)->Top());
    EXPECT_EQ(159, Section(1)->Top());
    EXPECT_EQ(317, Section(2)->Top());
}

TEST_F(SectionsTest, SectionsAreCountedAndFoundByIndex) {
    Load(827, {300, 150, 359}, 24);
    EXPECT_EQ(3, GetSectionCount(FPanel));
    EXPECT_EQ("Revisions", GetSectionByIndex(FPanel, 1)->Caption());
    // An index out of range gives null instead of an error, and so does a null parent. A control
    // that is no sections panel counts 0 sections.
    EXPECT_EQ(nullptr, GetSectionByIndex(FPanel, 3));
    EXPECT_EQ(nullptr, GetSectionByIndex(FPanel, -1));
    EXPECT_EQ(0, GetSectionCount(FForm));
    EXPECT_EQ(nullptr, GetSectionByIndex(nullptr, 0));
}

TEST_F(SectionsTest, NoShownSectionMovesNothing) {
    Load(827, {300, 150, 359}, 24);
    FPanel->SetCanCloseAll(true);
    for (int i = 0; i < 3; ++i) Section(i)->SetVisible(false);
    FPanel->SetHeight(600);
    EXPECT_TRUE(Heights().empty());
    for (int i = 0; i < 3; ++i) Section(i)->SetVisible(true);
    EXPECT_EQ(3u, Heights().size());
}

TEST_F(SectionsTest, OnlySectionsGoIntoAPanelAndSectionsOnlyIntoOne) {
    Load(827, {300, 150, 359}, 24);
    auto* panel = new TXPExtPanel(FForm);
    try {
        panel->SetParent(FPanel);
        FAIL() << "a panel went into the sections panel";
    } catch (const Exception& e) {
        EXPECT_EQ("TXPExtPanel can't be inserted into TXPCollapseSectionsPanel.", e.Message());
    }
    auto* section = new TXPCollapseSection(FForm);
    try {
        section->SetParent(FForm);
        FAIL() << "a section went into a form";
    } catch (const Exception& e) {
        EXPECT_EQ("TXPCollapseSection can be inserted only in TXPCustomSectionsPanel.", e.Message());
    }
}

TEST_F(SectionsTest, WhileDesignedThePanelAndItsSectionsAreFramedByAChecker) {
    Load(827, {300, 150, 359}, 24);
    const COLORREF inside = ClientPixel(Section(1), 50, 50);
    EXPECT_EQ(inside, ClientPixel(Section(1), 0, 0));
    FPanel->SetDesigning(true);
    for (int i = 0; i < 3; ++i) Section(i)->SetDesigning(true);
    RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    auto blackOrWhite = [](COLORREF c) { return c == RGB(0, 0, 0) || c == RGB(255, 255, 255); };
    // Along the top edge and down the left edge, away from the corner the arrow buttons may take.
    struct Spot {
        TControl* control;
        int x, y;
    };
    for (const Spot& p : {Spot{FPanel, 100, 0}, Spot{FPanel, 0, 100}, Spot{Section(1), 40, 0}, Spot{Section(1), 0, 40}}) {
        SCOPED_TRACE(p.control->Name() + " " + std::to_string(p.x) + "," + std::to_string(p.y));
        const COLORREF here = ClientPixel(p.control, p.x, p.y);
        // The neighbour is taken along the same edge, to the right on the top edge and downwards
        // on the left one. In a checker it must have the other colour, which a plain line would
        // not give.
        const COLORREF next = p.y == 0 ? ClientPixel(p.control, p.x + 1, 0) : ClientPixel(p.control, 0, p.y + 1);
        EXPECT_TRUE(blackOrWhite(here));
        EXPECT_TRUE(blackOrWhite(next));
        EXPECT_NE(here, next);
    }
    EXPECT_EQ(inside, ClientPixel(Section(1), 50, 50));
    // A border is drawn in its place.
    Section(1)->SetBorderColor(clRed);
    Section(1)->SetShowBorder(true);
    EXPECT_EQ(RGB(255, 0, 0), ClientPixel(Section(1), 0, 0));
    EXPECT_EQ(RGB(255, 0, 0), ClientPixel(Section(1), 1, 0));
}

// ---- The resize modes ----

TEST_F(SectionsTest, InStandardModeTheLastResizeableSectionTakesTheDrag) {
    struct Case {
        int splitter, dy;
        std::vector<int> heights;
    };
    // The pixels come from the third section even when the second lies in between: with splitter 0
    // and 50, the second keeps its 150 and slides down, and 359 - 50 = 309.
    const Case cases[] = {
        {0, 50, {350, 150, 309}},
        {0, -50, {250, 150, 409}},
        {1, 50, {300, 200, 309}},
        {1, -100, {300, 50, 459}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.splitter) + " by " + std::to_string(c.dy));
        Load(827, {300, 150, 359}, 24, "    ResizeMode = xrmStandard\n");
        const int top = Section(c.splitter)->Splitter().Top();
        Drag(c.splitter, c.dy);
        EXPECT_EQ(c.heights, Heights());
        // The splitter stays under the mouse.
        EXPECT_EQ(top + c.dy, Section(c.splitter)->Splitter().Top());
    }
}

TEST_F(SectionsTest, InStandardModeTheSplitterOfTheLastResizeableSectionMovesTheOneBelow) {
    Load(827, {300, 150, 359}, 24, "    ResizeMode = xrmStandard\n");
    Section(2)->SetResizeable(false);
    // The second section is now the last resizeable one and cannot balance its own splitter. The
    // section below takes the pixels although it is fixed: 150 - 40 = 110 and 359 + 40 = 399.
    Drag(1, -40);
    EXPECT_EQ((std::vector<int>{300, 110, 399}), Heights());
    EXPECT_EQ(1 + 300 + 8 + 110, Section(1)->Splitter().Top());
    // Nothing below can give way, so it cannot go down.
    Drag(1, 30);
    EXPECT_EQ((std::vector<int>{300, 110, 399}), Heights());
    // The first splitter still hands its change to the last resizeable section.
    Drag(0, -20);
    EXPECT_EQ((std::vector<int>{280, 130, 399}), Heights());
    FPanel->SetHeight(1027);
    EXPECT_EQ(399, Heights()[2]);
    EXPECT_EQ(1009 - 399, Heights()[0] + Heights()[1]);
}

TEST_F(SectionsTest, InProportionalModeTheSectionsAboveKeepTheirWeights) {
    Load(827, {300, 150, 359}, 24, "    ResizeMode = xrmProportional\n");
    auto sum = [this] { return Section(0)->SizeCoef() + Section(1)->SizeCoef() + Section(2)->SizeCoef(); };
    EXPECT_NEAR(300.0 / 809, Section(0)->SizeCoef(), 1e-12);
    EXPECT_NEAR(1.0, sum(), 1e-12);
    // The first section takes 350 of the 809 pixels, and the 459 left go 150 : 359, which is 135.3
    // and 323.7.
    Drag(0, 50);
    // The moved section's share is its height; those below keep their proportion 150 : 359.
    EXPECT_EQ((std::vector<int>{350, 135, 324}), Heights());
    EXPECT_EQ(1 + 350, Section(0)->Splitter().Top());
    EXPECT_NEAR(350.0 / 809, Section(0)->SizeCoef(), 1e-12);
    EXPECT_NEAR(1.0, sum(), 1e-12);
    // The weight is remembered to show that a splitter leaves the sections above it alone. The
    // second goes from 135 to 165, and the third gets the rest, 809 - 350 - 165 = 294.
    const double first = Section(0)->SizeCoef();
    Drag(1, 30);
    EXPECT_EQ((std::vector<int>{350, 165, 294}), Heights());
    EXPECT_NEAR(first, Section(0)->SizeCoef(), 1e-12);
    EXPECT_EQ(1 + 350 + 8 + 165, Section(1)->Splitter().Top());
    EXPECT_NEAR(1.0, sum(), 1e-12);
    // Resizing the panel shares by those weights.
    FPanel->SetHeight(1027);
    EXPECT_EQ((std::vector<int>{437, 206, 366}), Heights());
}

TEST_F(SectionsTest, WeightsAreNormalisedOnlyInProportionalModeOutsideAnUpdate) {
    Load(827, {300, 150, 359}, 24);
    const double nan = std::nan("");
    struct Case {
        TXPResizeMode mode;
        bool updating;
        TCoefList in, out;
    };
    const Case cases[] = {
        {xrmProportional, false, {2, 2, 4}, {0.25, 0.25, 0.5}},
        {xrmProportional, false, {0.5, 0.5}, {0.5, 0.5}},
        {xrmProportional, false, {0, 0}, {0, 0}},
        // Broken weights count nothing.
        {xrmProportional, false, {nan, 1, 3, -2}, {0, 0.25, 0.75, 0}},
        {xrmAdjacent, false, {2, 2, 4}, {2, 2, 4}},
        {xrmStandard, false, {2, 2, 4}, {2, 2, 4}},
        {xrmProportional, true, {2, 2, 4}, {2, 2, 4}},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(k);
        FPanel->SetResizeMode(c.mode);
        if (c.updating) FPanel->BeginUpdate();
        // The list is changed in place, so a copy goes in. {2, 2, 4} adds up to 8 and becomes
        // {0.25, 0.25, 0.5}. A sum of 0 is not divided by, and NaN and -2 count as 0, which leaves
        // 1 + 3 = 4 as the divisor.
        TCoefList weights = c.in;
        FPanel->NormalizeCoefficients(weights);
        if (c.updating) FPanel->EndUpdate();
        ASSERT_EQ(c.out.size(), weights.size());
        for (size_t i = 0; i < weights.size(); ++i) EXPECT_DOUBLE_EQ(c.out[i], weights[i]) << i;
    }
}

// ---- Line and pattern drags ----

COLORREF Inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

TEST_F(SectionsTest, LineAndPatternDragsShowTheirLinesAndLeaveNothingBehind) {
    struct Case {
        TResizeStyle style;
        bool extended, esc;
    };
    const Case cases[] = {{rsLine, true, false}, {rsPattern, true, false}, {rsLine, false, false}, {rsPattern, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.extended ? " extended" : "") + (c.esc ? " esc" : ""));
        Load(827, {300, 150, 359}, 24);
        FPanel->SetResizeStyle(c.style);
        FPanel->SetExtendedResize(c.extended);
        Pump();
        // The form lies at the screen's corner without a frame: panel and surface coordinates agree.
        auto surface = [this] {
            const gdi::TPixelAccess px = gdi::BitmapPixels(win::WindowSurface(FForm->Handle()));
            std::vector<COLORREF> pixels;
            for (int y = 0; y < 827; ++y)
                for (int x = 0; x < 300; ++x) pixels.push_back(px.ColorAt(x, y));
            return pixels;
        };
        auto at = [](const std::vector<COLORREF>& pixels, int x, int y) { return pixels[size_t(y * 300 + x)]; };
        const std::vector<COLORREF> fresh = surface();
        std::vector<COLORREF> during;
        std::vector<int> heightsDuring;
        Note = [&] {
            during = surface();
            heightsDuring = Heights();
        };
        Run(std::string(c.esc ? "focus SectionsForm.Edit\n" : "") + "press " + OnSplitter(0, 0) + "\nmove " +
            OnSplitter(0, 50) + "\ntest-note\n" + (c.esc ? "key Esc\n" : "") + "release " + OnSplitter(0, 50) + "\n");
        // Nothing moved while the lines showed where the splitter would go.
        EXPECT_EQ((std::vector<int>{300, 150, 359}), heightsDuring);
        ASSERT_FALSE(during.empty());
        // The dragged splitter's line, 50 pixels down over the section below (rows 351 to 358).
        if (c.style == rsLine) {
            EXPECT_EQ(Inverted(at(fresh, 100, 354)), at(during, 100, 354));
            EXPECT_EQ(Inverted(at(fresh, 2, 358)), at(during, 2, 358));
        } else {
            // A pattern inverts one of two neighbouring pixels and leaves the other. Which of them
            // is left open, so both counts are taken over the pair and must be 1.
            const int inverted = (at(during, 100, 354) == Inverted(at(fresh, 100, 354))) +
                                 (at(during, 101, 354) == Inverted(at(fresh, 101, 354)));
            EXPECT_EQ(1, inverted);
            EXPECT_EQ(1, (at(during, 100, 354) == at(fresh, 100, 354)) + (at(during, 101, 354) == at(fresh, 101, 354)));
        }
        EXPECT_EQ(at(fresh, 100, 349), at(during, 100, 349));
        // The next splitter keeps its place in the preview; without ExtendedResize it shows no line.
        const bool nextDrawn = at(during, 100, 462) != at(fresh, 100, 462) || at(during, 101, 462) != at(fresh, 101, 462);
        // The next splitter is at 1 + 350 + 8 + 100 = 459 in the preview, so row 462 crosses it.
        // Two columns are looked at because a pattern leaves one of them unchanged.
        EXPECT_EQ(c.extended, nextDrawn);
        EXPECT_EQ((std::vector<int>{350, 100, 359}), Heights());
        EXPECT_FALSE(Section(0)->Splitter().Sizing());
        EXPECT_FALSE(Section(0)->Splitter().LineVisible());
        // After the release the pixels are those a full repaint gives.
        const std::vector<COLORREF> after = surface();
        // A line drawn by inversion and not taken back would survive in the first picture and
        // vanish in this repaint, so the two would differ.
        RedrawWindow(FForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        Pump();
        EXPECT_TRUE(after == surface());
    }
}

TEST_F(SectionsTest, TheExtendedPreviewPlacesEverySplitterOfTheResultingLayout) {
    Load(827, {300, 150, 359}, 24, "    ResizeMode = xrmStandard\n");
    FPanel->SetResizeStyle(rsLine);
    std::vector<int> positions;
    Note = [&] {
        // The positions are read in mid-drag, before the sections move. The second splitter shows
        // at 509 instead of 459, since this mode pushes the second section down by 50. The third
        // value, 826, is the lower end of the last section.
        for (int i = 0; i < 3; ++i) positions.push_back(Section(i)->Splitter().SplitPos());
    };
    Run("press " + OnSplitter(0, 0) + "\nmove " + OnSplitter(0, 50) + "\ntest-note\nrelease " + OnSplitter(0, 50) +
        "\n");
    // 350, 150 and 309 from the top margin, 8 pixels of splitter each.
    EXPECT_EQ((std::vector<int>{1 + 350, 1 + 350 + 8 + 150, 1 + 350 + 8 + 150 + 8 + 309}), positions);
    EXPECT_EQ((std::vector<int>{350, 150, 309}), Heights());
}

// ---- Collapsing ----

TEST_F(SectionsTest, TheLastOpenSectionCannotBeCollapsed) {
    Load(827, {300, 150, 359}, 24);
    Section(0)->SetCollapsed(true);
    Section(1)->SetCollapsed(true);
    EXPECT_TRUE(Section(1)->Collapsed());
    // With two sections closed the third may not follow: its button is hidden, and the call below
    // is ignored without an error.
    EXPECT_FALSE(Section(2)->CollapseButton()->Visible());
    Section(2)->SetCollapsed(true);
    EXPECT_FALSE(Section(2)->Collapsed());
    // The top margin grows to 7 for the expand button; the bottom stays 1.
    EXPECT_EQ((std::vector<int>{827 - 7 - 1}), Heights());
    // A hidden window, a kept Visible.
    EXPECT_TRUE(Section(0)->Visible());
    EXPECT_FALSE(IsWindowVisible(Section(0)->Handle()));
    // Not collapsible: no button, and expanded when switched off.
    Section(0)->SetCollapsible(false);
    EXPECT_FALSE(Section(0)->Collapsed());
    EXPECT_FALSE(Section(0)->CollapseButton()->Visible());
}

TEST_F(SectionsTest, MarginsMakeRoomForTheButtons) {
    Load(827, {300, 150, 359}, 24);
    EXPECT_EQ(13, FPanel->GetRightMargin());
    EXPECT_EQ(1, FPanel->GetTopMargin());
    EXPECT_EQ(1, FPanel->GetBottomMargin());
    Section(0)->SetCollapsed(true);
    EXPECT_EQ(7, FPanel->GetTopMargin());
    EXPECT_EQ(7, Section(1)->Top());
    // Closing the first section widens the top margin from 1 to 7, and closing the last widens the
    // bottom one from 1 to 10. The first is opened again here to keep the two effects apart.
    Section(0)->SetCollapsed(false);
    Section(2)->SetCollapsed(true);
    EXPECT_EQ(10, FPanel->GetBottomMargin());
    EXPECT_EQ(1, FPanel->GetTopMargin());
    EXPECT_EQ(827 - 10, Section(1)->Top() + Section(1)->Height());
}

TEST_F(SectionsTest, CollapseButtonsSitBesideTheirSectionsAndHintTheirCaption) {
    Load(827, {300, 150, 359}, 24);
    for (int i = 0; i < 3; ++i) {
        TXPCollapseButton* b = Section(i)->CollapseButton();
        EXPECT_TRUE(b->Visible());
        // The right margin of 13 holds the button: 2 pixels of gap, 9 of button and 2 more.
        EXPECT_EQ(Section(i)->Left() + Section(i)->ClientWidth() + 2, b->Left());
        EXPECT_EQ(Section(i)->Top() + 2, b->Top());
        EXPECT_EQ(9, b->Width());
        EXPECT_EQ(6, b->Height());
    }
    EXPECT_EQ("Hide Revisions", Section(1)->CollapseButton()->BuildHint());
    // The hint machinery asks the button itself.
    THintInfo info;
    info.HintStr = "stale";
    EXPECT_EQ(0, Section(2)->CollapseButton()->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)));
    EXPECT_EQ("Hide Details", info.HintStr);
    FPanel->SetHeight(1027);
    EXPECT_EQ(Section(2)->Top() + 2, Section(2)->CollapseButton()->Top());
    // The panel may word the hint itself.
    FPanel->OnGetButtonHint = [](TObject*, const std::vector<TXPCustomSection*>& list, bool expand,
                                 std::string& hint) { hint += expand ? " +" : " -" + std::to_string(list.size()); };
    // The handler finds the standard text in hint and appends to it. Its conditional covers the
    // whole right side, so a collapse button adds " -" and the number of sections, here 1.
    EXPECT_EQ("Hide Revisions -1", Section(1)->CollapseButton()->BuildHint());
}

TEST_F(SectionsTest, NeighbouringHiddenSectionsShareOneButtonAndItsMenu) {
    Load(827, {300, 150, 359}, 24);
    Run("click SectionsPanel " + std::to_string(Section(0)->CollapseButton()->Left() + 4) + " " +
        std::to_string(Section(0)->CollapseButton()->Top() + 3) + "\n");
    EXPECT_TRUE(Section(0)->Collapsed());
    TXPExpandButton* single = Section(0)->ExpandButton();
    EXPECT_TRUE(single->Visible());
    EXPECT_FALSE(single->Multiple());
    EXPECT_EQ("Show Documents", single->BuildHint());
    EXPECT_EQ(300 - 13 + 2, single->Left());
    // The section below starts at 7, which puts the button at 7 - 8 = -1. Its first row is cut off
    // by the panel's edge, and the clicks aim a few rows lower to hit it.
    EXPECT_EQ(Section(1)->Top() - 8, single->Top());
    Section(1)->SetCollapsed(true);
    // One button serves the whole run of hidden neighbours and belongs to the first of them, while
    // the second's own button is hidden.
    TXPExpandButton* shared = Section(0)->ExpandButton();
    EXPECT_TRUE(shared->Multiple());
    EXPECT_FALSE(Section(1)->ExpandButton()->Visible());
    EXPECT_EQ(7, shared->Height());
    EXPECT_EQ("Show hidden sections", shared->BuildHint());
    EXPECT_EQ(Section(2)->Top() - 8, shared->Top());
    EXPECT_EQ(paRight, FPanel->ExpandMenu().Alignment());
    const std::string at = std::to_string(shared->Left() + 4) + " " + std::to_string(shared->Top() + 3);
    // The menu opens to the left of the pointer, its right edge under it.
    const POINT pointer = FPanel->ClientToScreen(POINT{shared->Left() + 4, shared->Top() + 3});
    bool noted = false;
    Note = [&] {
        RECT menu{};
        // The open menu holds the mouse capture, which is how its window is found. A failed
        // assertion here ends just the lambda, so noted stays false and the check after Run
        // notices.
        ASSERT_TRUE(GetWindowRect(GetCapture(), &menu));
        EXPECT_EQ(pointer.x, menu.right);
        EXPECT_LT(menu.left, pointer.x);
        noted = true;
    };
    Run("expect-menu\nclick SectionsPanel " + at + "\ntest-note\nselect menu Revisions\n");
    EXPECT_TRUE(noted);
    EXPECT_FALSE(Section(1)->Collapsed());
    EXPECT_TRUE(Section(0)->Collapsed());
    ASSERT_EQ(2, FPanel->ExpandMenu().Items()->Count());
    EXPECT_EQ("Documents", FPanel->ExpandMenu().Items()->Items(0)->Caption());
    // One left: its button expands it directly.
    Run("click SectionsPanel " + std::to_string(Section(0)->ExpandButton()->Left() + 4) + " " +
        std::to_string(Section(0)->ExpandButton()->Top() + 2) + "\n");
    EXPECT_FALSE(Section(0)->Collapsed());
    EXPECT_EQ(3u, Heights().size());
}

TEST_F(SectionsTest, ShowingAHiddenSectionExpandsItAndCodeNeverAnimates) {
    Load(827, {300, 150, 359}, 24, "    CollapseProperties.AnimationKind = xakSliding\n");
    // Animation belongs to the user's clicks. This call comes from code and is finished when it
    // returns, even with xakSliding set.
    Section(1)->SetCollapsed(true);
    // The change is complete at once: nothing waits for a timer.
    EXPECT_FALSE(IsWindowVisible(Section(1)->Handle()));
    Section(1)->SetVisible(false);
    // Hiding and showing again clears the collapsed state, so a section made visible is open and
    // not just represented by its button.
    Section(1)->SetVisible(true);
    EXPECT_FALSE(Section(1)->Collapsed());
    EXPECT_TRUE(IsWindowVisible(Section(1)->Handle()));
    EXPECT_EQ(3u, Heights().size());
}

}  // namespace
