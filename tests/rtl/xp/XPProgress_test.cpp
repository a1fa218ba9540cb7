/*
 * Checks TXPProgressBar: its defaults, how it clamps the position, how orientation affects its
 * size, and what it draws in the classic and the emulated look. ChunkCount is tested directly as
 * plain arithmetic, and the painted bars are then probed at the edges that arithmetic predicts.
 * The probes use the bars' bounds as screen coordinates, so moving a bar means moving its probes.
 * A bar changed after the form is shown needs a Pump before the screen is read again.
 */
#include "rtl/xp/XPProgress.h"

#include "rtl/xp/AlphaImage.h"
#include "tests/rtl/xp/FlatSkins.h"
#include "tests/rtl/xp/XPFormTest.h"

#include <climits>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// Fixture that adds bars with a white background, so gaps and unfilled parts read as white
// whatever the palette's window colour is.
class XPProgressTest : public XPFormTest {
protected:
    TXPProgressBar* AddBar(RECT bounds) {
        auto* bar = Add<TXPProgressBar>(RECT{0, 0, 0, 0});
        bar->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        bar->SetColor(clWhite);
        return bar;
    }
};

TEST_F(XPProgressTest, ANewBarHasItsSizeColourAndRange) {
    // Made without AddBar, which would overwrite the default size and colour tested here.
    auto* fresh = new TXPProgressBar(FForm);
    EXPECT_EQ(150, fresh->Width());
    EXPECT_EQ(XPPalette.ButtonSize, fresh->Height());
    EXPECT_EQ(XPPalette.WindowColor, fresh->Color());
    EXPECT_EQ(0, fresh->Min());
    EXPECT_EQ(100, fresh->Max());
    EXPECT_EQ(0, fresh->Position());
    EXPECT_EQ(0, fresh->Step());
    EXPECT_FALSE(fresh->TabStop());
    EXPECT_TRUE(fresh->DoubleBuffered());
}

// Two pixels of border on each side leave 150 - 4 = 146 for chunks of 9 with gaps of 2, a pitch of
// 11. Half of 146 is 73, and 73 / 11 = 6.6 rounds up to 7. The seventh chunk starts at 2 + 6 * 11
// = 68 and ends at 76; an eighth would start at 79, which must be white.
TEST_F(XPProgressTest, AClassicBarAtHalfShowsSevenChunksWithGaps) {
    auto* bar = AddBar(RECT{0, 0, 150, 17});
    bar->SetPosition(50);
    ShowForm();
    const COLORREF highlight = ColorToRGB(clHighlight), white = RGB(255, 255, 255);
    EXPECT_EQ(highlight, ScreenPixel(10, 2));
    EXPECT_EQ(white, ScreenPixel(11, 2));
    EXPECT_EQ(highlight, ScreenPixel(68, 2));
    EXPECT_EQ(white, ScreenPixel(79, 2));
    EXPECT_EQ(highlight, ScreenPixel(76, 14));  // the seventh chunk's last pixel
    EXPECT_EQ(white, ScreenPixel(77, 14));
    EXPECT_EQ(7, TXPProgressBar::ChunkCount(50, 0, 100, 146, 11));
}

// The count is the filled length divided by the pitch, rounded up and held between 0 and what the
// length can take. A full bar of 142 with pitch 10 gives 14.2, so 15. The reversed range 10..0 at
// position 5 is still half way: 71 / 10 rounds up to 8.
TEST_F(XPProgressTest, ChunkCountsRoundUpAndStayWithinTheBar) {
    struct Case {
        int Position, Min, Max, Length, Pitch, Expected;
    };
    const Case cases[] = {
        {50, 0, 100, 146, 11, 7},
        {100, 0, 100, 142, 10, 15},  // the last one clipped
        {0, 0, 100, 142, 10, 0},
        {1, 0, 100, 142, 10, 1},     // any progress shows a chunk
        {0, 0, 0, 142, 10, 0},       // no range: no chunk
        {INT_MAX, INT_MIN, INT_MAX, 142, 10, 15},  // the products need 64 bits
        {INT_MIN, INT_MIN, INT_MAX, 142, 10, 0},
        {5, 10, 0, 142, 10, 8},      // a reversed range still draws within the bar
        {1000000, 0, 1, 142, 10, 15},
        {-1000000, 0, 1, 142, 10, 0},
        {50, 0, 100, 0, 10, 0},      // no room
        {50, 0, 100, -5, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.Expected, TXPProgressBar::ChunkCount(c.Position, c.Min, c.Max, c.Length, c.Pitch))
            << c.Position << " of " << c.Min << ".." << c.Max;
}

TEST_F(XPProgressTest, PositionIsClampedUnlessTheRangeIsEmptyAndFollowsALoweredMax) {
    auto* bar = AddBar(RECT{0, 0, 150, 17});
    bar->SetMax(0);
    bar->SetPosition(500);  // Min = Max = 0: not clamped
    EXPECT_EQ(500, bar->Position());
    // Once there is a range again, the 500 left from the empty one is clamped to the new maximum.
    bar->SetMax(100);
    EXPECT_EQ(100, bar->Position());
    bar->SetPosition(-7);
    EXPECT_EQ(0, bar->Position());
    bar->SetPosition(80);
    bar->SetMax(60);
    EXPECT_EQ(60, bar->Position());
    bar->SetMin(70);  // Min above Max: raised to Min, then lowered to Max
    EXPECT_EQ(60, bar->Position());
    // The maximum is applied last here too, so with Min 70 above Max 60 the result is 60.
    bar->SetPosition(INT_MAX);
    EXPECT_EQ(60, bar->Position());
    ShowForm();  // and it paints
}

// Position 50 survives because an empty range does not clamp. The smooth bar is filled up to
// column 147, the last one inside its 2-pixel border.
TEST_F(XPProgressTest, AnEmptyRangeDrawsNoChunkButTheSmoothBarFull) {
    auto* chunked = AddBar(RECT{0, 0, 150, 17});
    auto* smooth = AddBar(RECT{0, 30, 150, 47});
    smooth->SetSmooth(true);
    for (auto* bar : {chunked, smooth}) {
        bar->SetMax(0);
        bar->SetPosition(50);
    }
    ShowForm();
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(10, 8));
    EXPECT_EQ(ColorToRGB(clHighlight), ScreenPixel(10, 38));
    EXPECT_EQ(ColorToRGB(clHighlight), ScreenPixel(147, 38));
}

TEST_F(XPProgressTest, AVerticalClassicBarFillsFromTheBottom) {
    auto* bar = AddBar(RECT{0, 0, 17, 150});
    bar->SetOrientation(pbVertical);
    EXPECT_EQ(150, bar->Width());  // exchanged at run time
    // The orientation change swapped the size to 150 x 17, so the tall shape is set again before
    // painting.
    bar->SetBounds(0, 0, 17, 150);
    bar->SetPosition(50);
    bar->SetSmooth(true);
    ShowForm();
    EXPECT_EQ(ColorToRGB(clHighlight), ScreenPixel(8, 147));
    EXPECT_EQ(ColorToRGB(clHighlight), ScreenPixel(8, 76));
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(8, 74));
    bar->SetSmooth(false);
    Pump();
    // Chunks 13 wide and Round(26 / 3) = 9 high from the bottom, gaps 2.
    EXPECT_EQ(ColorToRGB(clHighlight), ScreenPixel(8, 147 - 8));
    EXPECT_EQ(RGB(255, 255, 255), ScreenPixel(8, 147 - 9));
    EXPECT_EQ(ColorToRGB(clHighlight), ScreenPixel(8, 147 - 11));
}

// The swap must not happen while a form is being loaded, since the stored size already fits the
// stored orientation, nor when the bar is aligned, since its parent then decides the size.
TEST_F(XPProgressTest, OrientationExchangesTheSizeOnlyAtRunTimeAndWhenNotAligned) {
    auto* bar = AddBar(RECT{0, 0, 150, 17});
    bar->SetOrientation(pbVertical);
    EXPECT_EQ(17, bar->Width());
    EXPECT_EQ(150, bar->Height());
    auto* loading = AddBar(RECT{0, 0, 150, 17});
    loading->SetLoading();
    loading->SetOrientation(pbVertical);
    EXPECT_EQ(150, loading->Width());
    auto* aligned = AddBar(RECT{0, 0, 150, 17});
    aligned->SetAlign(alTop);
    // Aligning to the top changes the width, so the value to compare with is read afterwards.
    const int width = aligned->Width();
    aligned->SetOrientation(pbVertical);
    EXPECT_EQ(width, aligned->Width());
    EXPECT_EQ(pbVertical, aligned->Orientation());
}

// The emulated trough keeps 4 pixels at each end, leaving 142, and the chunks follow at a pitch of
// 10 from x = 4. The last one has only 2 of its 10 columns left.
TEST_F(XPProgressTest, TheEmulatedLookDrawsFifteenChunksForAFullBarTheLastClipped) {
    SetLook(true);
    auto* bar = AddBar(RECT{0, 0, 150, 19});
    bar->SetPosition(100);
    ShowForm();
    const TAlphaImage& chunk = *ProgressSkins().ChunkHorz;
    // The chunk skin's middle row, first column: where each chunk starts.
    const uint32_t p = chunk.Bits()[size_t(chunk.Height() - 1 - 6) * chunk.Width()];
    const COLORREF middle = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(middle, ScreenPixel(4 + 10 * i, 9)) << i;
    // The fifteenth chunk starts at 144 and is cut at the inner rectangle's edge (146).
    EXPECT_NE(middle, ScreenPixel(146, 9));
}

TEST_F(XPProgressTest, TheEmulatedLookDrawsTheTroughNineGridAndTheChunksFromTheirSkins) {
    // The flat skins give each nine-grid piece a colour of its own, so a probe tells which piece
    // of which skin was drawn. The trough's corners are 4 x 3; the chunk has no side margins, so
    // only its pieces 1, 4 and 7 occur.
    test::TFlatSkin bar("XPPROGRESSBARHORZ", 9, 19,
                        [](int x, int y) { return test::PieceColour(0, test::NineGridPiece(x, y, 9, 19, RECT{4, 3, 5, 16})); });
    test::TFlatSkin chunk("XPPROGRESSCHUNKHORZ", 10, 12,
                          [](int x, int y) { return test::PieceColour(1, test::NineGridPiece(x, y, 10, 12, RECT{0, 6, 10, 7})); });
    // Skins that are already loaded must be dropped so that the flat ones are picked up, and
    // dropped again at the end so that later tests do not draw with them.
    FreeProgressSkins();
    SetLook(true);
    auto* progress = AddBar(RECT{0, 0, 150, 19});
    progress->SetPosition(35);  // ceil(35 x 142 / 1000) = 5 chunks
    ShowForm();
    struct Probe {
        int X, Y, Cell, Piece;
    };
    const Probe probes[] = {
        {0, 0, 0, 0},   {3, 2, 0, 0},   {4, 0, 0, 1},    {145, 0, 0, 1},  {146, 0, 0, 2}, {0, 3, 0, 3},
        {0, 15, 0, 3},  {0, 16, 0, 6},  {149, 18, 0, 8}, {100, 9, 0, 4},  {147, 9, 0, 5},  // the trough
        {4, 3, 1, 1},   {13, 8, 1, 1},  {5, 9, 1, 4},    {5, 10, 1, 4},   {5, 11, 1, 7}, {53, 15, 1, 7},  // chunks
        {54, 9, 0, 4},                                                                   // after the fifth
    };
    const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
    for (const Probe& p : probes) EXPECT_EQ(test::PieceRGB(p.Cell, p.Piece), pixels.ColorAt(p.X, p.Y)) << p.X << "," << p.Y;
    FreeProgressSkins();
}

}  // namespace
