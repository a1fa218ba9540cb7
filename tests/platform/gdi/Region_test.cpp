/*
 * Builds regions, combines and moves them, and checks them by return kind, bounding box and probe
 * points, and at the end by painting. Right and bottom edges are exclusive throughout, which
 * decides most of the probe points near an edge. The region handles belong to the tests, which
 * delete them; CombineRgn writes into a region that must already exist.
 */
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {
using velmora::gdi::test::TCanvasDC;

// One CombineRgn mode with what it must give: the kind returned, the bounding box, and whether
// each of the three probes lies inside.
struct TCombineCase {
    int Mode;
    int Kind;
    RECT Box;
    bool InA, InB, InBoth;
};

class Combine : public ::testing::TestWithParam<TCombineCase> {};

// A = (0, 0, 4, 4), B = (2, 2, 6, 6); probes at (1, 1) only in A, (5, 5) only in B, (3, 3) in both.
TEST_P(Combine, OverlappingRectangles) {
    const TCombineCase& k = GetParam();
    // The target d has to be a live region before CombineRgn can fill it, so it starts out empty.
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(k.Kind, CombineRgn(d, a, b, k.Mode));
    RECT box;
    GetRgnBox(d, &box);
    EXPECT_EQ(k.Box, box);
    EXPECT_EQ(k.InA, bool(PtInRegion(d, 1, 1)));
    EXPECT_EQ(k.InB, bool(PtInRegion(d, 5, 5)));
    EXPECT_EQ(k.InBoth, bool(PtInRegion(d, 3, 3)));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
}

// RGN_DIFF cuts only the corner (2, 2, 4, 4) out of A. The L that remains is complex but still
// reaches all four sides of A, so its box is unchanged. RGN_COPY takes A and ignores B, hence the
// probe in both is inside and the one only in B is not.
INSTANTIATE_TEST_SUITE_P(Modes, Combine,
                         ::testing::Values(TCombineCase{RGN_AND, SIMPLEREGION, {2, 2, 4, 4}, false, false, true},
                                           TCombineCase{RGN_OR, COMPLEXREGION, {0, 0, 6, 6}, true, true, true},
                                           TCombineCase{RGN_XOR, COMPLEXREGION, {0, 0, 6, 6}, true, true, false},
                                           TCombineCase{RGN_DIFF, COMPLEXREGION, {0, 0, 4, 4}, true, false, false},
                                           TCombineCase{RGN_COPY, SIMPLEREGION, {0, 0, 4, 4}, true, false, true}));

TEST(Regions, DisjointIntersectionIsEmptyAndBadHandlesFail) {
    HRGN a = CreateRectRgn(0, 0, 2, 2), b = CreateRectRgn(5, 5, 6, 6), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(NULLREGION, CombineRgn(d, a, b, RGN_AND));
    // Starts with values other than zero, so the check below shows that GetRgnBox clears the box
    // of an empty region.
    RECT box{1, 1, 1, 1};
    EXPECT_EQ(NULLREGION, GetRgnBox(d, &box));
    EXPECT_EQ((RECT{}), box);
    EXPECT_EQ(ERROR, CombineRgn(d, a, nullptr, RGN_OR));
    EXPECT_EQ(ERROR, CombineRgn(d, a, b, 42));
    // Deleted early on purpose, to try a handle that was valid a moment ago; only a and d are left
    // for the end.
    DeleteObject(b);
    EXPECT_EQ(ERROR, CombineRgn(d, a, b, RGN_OR));  // deleted
    DeleteObject(a);
    DeleteObject(d);
}

TEST(Regions, ReversedCornersAreNormalisedAndOffsetsMove) {
    HRGN r = CreateRectRgn(5, 6, 1, 2);
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ((RECT{1, 2, 5, 6}), box);
    // (1, 2, 5, 6) moved by (-1, 3) gives (0, 5, 4, 9).
    EXPECT_EQ(SIMPLEREGION, OffsetRgn(r, -1, 3));
    GetRgnBox(r, &box);
    EXPECT_EQ((RECT{0, 5, 4, 9}), box);
    HRGN same = CreateRectRgn(0, 5, 4, 9);
    EXPECT_TRUE(EqualRgn(r, same));
    // The last pixel inside r is (3, 8). The first rectangle starts on it and shares just that
    // one; the second starts at the exclusive corner (4, 9) and shares none.
    RECT touching{3, 8, 10, 10}, outside{4, 9, 10, 10};
    EXPECT_TRUE(RectInRegion(r, &touching));
    EXPECT_FALSE(RectInRegion(r, &outside));
    // Changes the region behind the same handle, so the comparison that held above must now fail.
    SetRectRgn(same, 0, 0, 1, 1);
    EXPECT_FALSE(EqualRgn(r, same));
    DeleteObject(r);
    DeleteObject(same);
}

TEST(Regions, EllipticAndRoundedRegionsLeaveTheirCornersOut) {
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    EXPECT_FALSE(PtInRegion(e, 19, 9));
    EXPECT_FALSE(PtInRegion(e, 20, 5));
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 8, 8);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 0, 10));
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    // A pixel short of the right and bottom edges, with the corners rounded there.
    EXPECT_TRUE(PtInRegion(rr, 18, 10));
    EXPECT_FALSE(PtInRegion(rr, 19, 10));
    EXPECT_FALSE(PtInRegion(rr, 10, 19));
    EXPECT_FALSE(PtInRegion(rr, 18, 18));
    RECT box{};
    GetRgnBox(rr, &box);
    EXPECT_EQ(19, box.right);
    EXPECT_EQ(19, box.bottom);
    const POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN p = CreatePolygonRgn(tri, 3, ALTERNATE);
    // The slanted side runs along x + y = 10: (1, 1) sums to 2 and is inside, (8, 8) sums to 16
    // and is outside.
    EXPECT_TRUE(PtInRegion(p, 1, 1));
    EXPECT_FALSE(PtInRegion(p, 8, 8));
    DeleteObject(e);
    DeleteObject(rr);
    DeleteObject(p);
}

TEST(Regions, FillAndFrameFollowTheWindowOrigin) {
    TCanvasDC c(8, 8);
    HRGN r = CreateRectRgn(3, 3, 7, 7);
    // With the origin at (2, 2), the region's 3..7 lands on pixels 1..5. Picture and At read
    // bitmap pixels, so they show the shifted place.
    SetWindowOrgEx(c.DC(), 2, 2, nullptr);
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FrameRgn(c.DC(), r, black, 1, 1);
    EXPECT_EQ((std::vector<std::string>{"........", ".####...", ".#..#...", ".#..#...", ".####...", "........",
                                        "........", "........"}),
              c.Picture(RGB(0, 0, 0)));
    FillRgn(c.DC(), r, black);
    // Pixel (2, 2) is inside the frame and was still blank after FrameRgn, so black here comes
    // from the fill.
    EXPECT_EQ(RGB(0, 0, 0), c.At(2, 2));
    InvertRgn(c.DC(), r);
    EXPECT_EQ(RGB(255, 255, 255), c.At(2, 2));
    DeleteObject(black);
    DeleteObject(r);
}

}  // namespace
