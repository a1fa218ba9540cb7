/*
 * Checks the geometry, layer lookup and starting values of the board object types, and how an
 * object class reads its member names from an editor module. The geometry tests set coordinates
 * directly and ask for corners or centre-line ends, so they need no editor. The class-member tests
 * register an in-process module with one entry point, which Sync calls with rising indexes until
 * an answer is not zero or its limit is reached. The entry points count their calls in the shared
 * counter Members, which Load sets back to zero, so Load has to run before Sync.
 */
#include "rtl/RT_PCBObjects.h"

#include "platform/win/Modules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PcbObjects, MovingAFillOrATrackMovesBothCornersOthersTheirPointOnly) {
    TPcbFill fill(0);
    fill.SetX(100);
    fill.SetY(200);
    fill.SetX2(300);
    fill.SetY2(400);
    fill.MoveBy(10, -5);
    EXPECT_EQ((TPcbPoint{110, 195}), (TPcbPoint{fill.X(), fill.Y()}));
    EXPECT_EQ((TPcbPoint{310, 395}), (TPcbPoint{fill.X2(), fill.Y2()}));
    // No coordinate is set before the move, so the expected (-1, 2) also requires a new track's
    // second point to start at (0, 0).
    TPcbTrack track(0);
    track.MoveBy(-1, 2);
    EXPECT_EQ((TPcbPoint{-1, 2}), (TPcbPoint{track.X2(), track.Y2()}));
    TPcbArc arc(0);
    arc.MoveBy(3, 4);
    EXPECT_EQ(3, arc.X());
    EXPECT_EQ(3, arc.X2());  // the base's second point is its first
}

TEST(PcbObjects, CornersOfAFlatObjectLieOnItsCentreLine) {
    TPcbTrack track(0);
    track.SetX(-100);
    track.SetY(50);
    track.SetX2(300);
    track.SetY2(50);
    // Centre: -100 div 2 + 300 div 2 = 100; W = 400.
    EXPECT_EQ((TPcbPoint{-100, 50}), track.Corner(1, 0));
    EXPECT_EQ((TPcbPoint{300, 50}), track.Corner(2, 0));
    EXPECT_EQ((TPcbPoint{-100, 50}), track.Corner(3, 0));
    EXPECT_EQ((TPcbPoint{300, 50}), track.Corner(4, 0));
}

TEST(PcbObjects, CornersOfARotatedFillGrowWithTheExpansion) {
    TPcbFill fill(0);
    fill.SetX(0);
    fill.SetY(0);
    fill.SetX2(400);
    fill.SetY2(200);
    // Unrotated: the rectangle's own corners, grown by 10 on each side.
    EXPECT_EQ((TPcbPoint{-10, -10}), fill.Corner(1, 10));
    EXPECT_EQ((TPcbPoint{410, -10}), fill.Corner(2, 10));
    EXPECT_EQ((TPcbPoint{-10, 210}), fill.Corner(3, 10));
    EXPECT_EQ((TPcbPoint{410, 210}), fill.Corner(4, 10));
    // A quarter turn about the centre (200, 100): each corner moves on by one.
    fill.SetRotation(90);
    // The numbers stay with the corners of the unrotated rectangle. Corner 1 lies (-200, -100)
    // from the centre, the quarter turn makes that (100, -200), and adding the centre (200, 100)
    // gives (300, -100).
    EXPECT_EQ((TPcbPoint{300, -100}), fill.Corner(1, 0));
    EXPECT_EQ((TPcbPoint{300, 300}), fill.Corner(2, 0));
    EXPECT_EQ((TPcbPoint{100, -100}), fill.Corner(3, 0));
    EXPECT_EQ((TPcbPoint{100, 300}), fill.Corner(4, 0));
}

TEST(PcbObjects, PerLayerQuestionsAnswerOnlyForTheObjectsLayer) {
    TPcbTrack track(0);
    track.SetX(10);
    track.SetX2(30);
    track.SetLayerCode(1);
    EXPECT_EQ(10, track.XOnLayer(1));
    EXPECT_EQ(30, track.X2OnLayer(1));
    EXPECT_EQ(0, track.XOnLayer(32));
    EXPECT_EQ((TPcbPoint{}), track.CornerOnLayer(32, 1, 0));
    EXPECT_EQ(1, track.LayerCode());
}

TEST(PcbPads, CentreLineEndsFollowTheLongerSideAndTheRotation) {
    TPcbPad pad(0);
    pad.SetX(1000);
    pad.SetY(2000);
    pad.Layers[1] = {1, 600, 600, 0, 0};
    EXPECT_EQ(1000, pad.XOnLayer(1));
    EXPECT_EQ(1000, pad.X2OnLayer(1));  // equal sizes: both ends at the pad's position
    EXPECT_EQ(2000, pad.Y2OnLayer(1));

    pad.Layers[1] = {1, 600, 200, 0, 0};  // wider than high: along the rotation
    // Each end lies half the difference of the sizes from the pad's position: (600 - 200) / 2 =
    // 200, so X runs from 800 to 1200.
    EXPECT_EQ((TPcbPoint{800, 2000}), (TPcbPoint{pad.XOnLayer(1), pad.YOnLayer(1)}));
    EXPECT_EQ((TPcbPoint{1200, 2000}), (TPcbPoint{pad.X2OnLayer(1), pad.Y2OnLayer(1)}));
    EXPECT_EQ(200, pad.SizeOnLayer(1));  // the smaller size

    pad.Layers[1] = {1, 200, 600, 0, 0};  // higher than wide: along 90 degrees less the rotation
    EXPECT_EQ((TPcbPoint{1000, 2200}), (TPcbPoint{pad.XOnLayer(1), pad.YOnLayer(1)}));
    EXPECT_EQ((TPcbPoint{1000, 1800}), (TPcbPoint{pad.X2OnLayer(1), pad.Y2OnLayer(1)}));

    pad.SetRotation(90);
    pad.Layers[1] = {1, 600, 200, 0, 0};
    // The first end is the one against the direction of the rotation, 2000 - 200 = 1800. The
    // unrotated higher pad above has the same two ends in the opposite order.
    EXPECT_EQ((TPcbPoint{1000, 1800}), (TPcbPoint{pad.XOnLayer(1), pad.YOnLayer(1)}));
    EXPECT_EQ((TPcbPoint{1000, 2200}), (TPcbPoint{pad.X2OnLayer(1), pad.Y2OnLayer(1)}));
    EXPECT_EQ(0, pad.SizeOnLayer(200));  // no such classic code
}

TEST(PcbPads, CornersOnALayerUseThatLayersSizesAboutThePad) {
    TPcbPad pad(0);
    pad.SetX(0);
    pad.SetY(0);
    pad.Layers[32] = {1, 100, 50, 0, 0};
    // Half of each size plus the expansion: 100 / 2 + 10 = 60 and 50 / 2 + 10 = 35.
    EXPECT_EQ((TPcbPoint{-60, -35}), pad.CornerOnLayer(32, 1, 10));
    EXPECT_EQ((TPcbPoint{60, 35}), pad.CornerOnLayer(32, 4, 10));
}

TEST(PcbObjects, TextsStartWithTheirTrueTypeDefaultsAndEmbeddedBoardsOnTheTopLayer) {
    TPcbText text(0);
    EXPECT_EQ("Arial", std::get<4>(text.TrueType).Get());
    EXPECT_EQ(200000, std::get<5>(text.TrueType));
    text.SetText(std::string(300, 't'));
    EXPECT_EQ(254u, text.Text().size());
    EXPECT_EQ(velmora::TopLayerID(), TPcbEmbeddedBoard(0).Layer());
    EXPECT_EQ(8, TPcbDimension(0).ExtendedValues[0]);
    EXPECT_EQ(pkBoardOutline, TPcbBoardOutline(0).ObjectId());
}

// An editor whose class-member entry never says "no more" as 1 does.
int32_t Members = 0;
int32_t MemberAnsweringZero(uint32_t, int32_t, TPcbText255* name) {
    ++Members;
    name->Set("N");
    return 0;
}
// The name is written even when the answer is 2, so "N3" reaches the caller together with the end
// signal and must not be kept as a member.
int32_t MemberAnsweringTwoAtThree(uint32_t, int32_t index, TPcbText255* name) {
    ++Members;
    name->Set("N" + std::to_string(index));
    return index == 3 ? 2 : 0;
}

class ClassMembers : public ::testing::Test {
protected:
    // The typed parameter makes the compiler check the entry's signature before the cast to void*
    // drops it. The binding is reset first so that the next call looks the entry up in the module
    // registered here.
    void Load(TPcbApi_GetMemberFromClassAt entry) {
        velmora::ResetPcbApiBinding();
        FModule = velmora::win::RegisterInProcessModule(
            "Ostrel.dll", {{"PcbApi_GetMemberFromClassAt", reinterpret_cast<void*>(entry)}});
        Members = 0;
    }
    void TearDown() override {
        velmora::win::UnregisterInProcessModule(FModule);
        velmora::ResetPcbApiBinding();
    }

private:
    HMODULE FModule = nullptr;
};

TEST_F(ClassMembers, AnyAnswerButZeroEndsTheMembers) {
    Load(&MemberAnsweringTwoAtThree);
    TPCBObjectClass objectClass(5);
    EXPECT_EQ(2, objectClass.Sync(1));
    EXPECT_EQ((std::vector<std::string>{"N0", "N1", "N2"}), objectClass.Members);
}

TEST_F(ClassMembers, AnEditorThatNeverEndsIsAskedABoundedNumberOfTimes) {
    Load(&MemberAnsweringZero);
    TPCBObjectClass objectClass(5);
    objectClass.Sync(1);
    // Members is the call counter above, not the list inside objectClass. Each call gives the same
    // name "N", so the size expected next also requires duplicates to be kept.
    EXPECT_EQ(TPCBObjectClass::MaxMembers, Members);
    EXPECT_EQ(size_t(TPCBObjectClass::MaxMembers), objectClass.Members.size());
}

// Google Test does not let TEST and TEST_F share a suite name, hence a suite apart from
// ClassMembers.
TEST(ClassMembersWithoutEditor, ReadNothing) {
    velmora::ResetPcbApiBinding();
    TPCBObjectClass objectClass(5);
    EXPECT_EQ(0, objectClass.Sync(1));
    EXPECT_TRUE(objectClass.Members.empty());
}

}  // namespace
