/*
 * Checks the colour arithmetic, the text drawing and the paint dispatch of the client procedures.
 * Colours are compared as exact channel values, whereas text is drawn into a small bitmap and
 * judged by the bounds of its coloured pixels, with tolerances that leave room for differences
 * between fonts. The paint test sends messages to a window of its own and records the order in
 * which they arrive.
 */
#include "rtl/RT_ClientProcs.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

TEST(ClientColors, ScalingRoundsHalvesToEvenAndClamps) {
    EXPECT_EQ(TColor(RGB(110, 220, 55)), ScaleColor(TColor(RGB(100, 200, 50)), 1.1));
    // The halves go to the even neighbour: 2.5 becomes 2, 1.5 becomes 2 and 127.5 becomes 128. In
    // the next check 130 * 2.0 = 260 is held at 255.
    EXPECT_EQ(TColor(RGB(2, 2, 128)), ScaleColor(TColor(RGB(5, 3, 255)), 0.5));  // 2.5, 1.5, 127.5
    EXPECT_EQ(TColor(RGB(255, 0, 255)), ScaleColor(TColor(RGB(200, 0, 130)), 2.0));
    EXPECT_EQ(TColor(ColorToRGB(clBtnShadow)), ScaleColor(clBtnShadow, 1.0));  // system colours resolved
}

TEST(ClientColors, BlendingWeighsTheSecondColourMore) {
    // The weights are about 0.3 and 0.7: red 255 in the first colour leaves 76, blue 255 in the
    // second gives 179, and 10 with 20 gives 3 + 14 = 17.
    EXPECT_EQ(TColor(RGB(76, 0, 179)), BlendColors(TColor(RGB(255, 0, 0)), TColor(RGB(0, 0, 255))));
    EXPECT_EQ(TColor(RGB(17, 17, 17)), BlendColors(TColor(RGB(10, 10, 10)), TColor(RGB(20, 20, 20))));
    EXPECT_EQ(TColor(RGB(255, 255, 255)), BlendColors(clWhite, clWhite));
}

TEST(ClientColors, LighteningSaturatesAtWhite) {
    EXPECT_EQ(TColor(RGB(255, 130, 255)), LightenColor(TColor(RGB(250, 100, 225)), 30));
    // The mask keeps the low byte, which is red in a COLORREF, so just 194 + 30 = 224 is compared
    // and the other two channels are left out.
    EXPECT_EQ(TColor(RGB(224, 0, 0)), LightenColor(TColor(RGB(194, 0, 0)), 30) & 0xFF);
    EXPECT_EQ(TColor(RGB(196, 183, 157)), GetHintBackgroundColor());
    EXPECT_EQ(TColor(RGB(81, 81, 81)), GetHintTextColor());
}

// The columns and rows holding the text's colour.
struct TInk {
    // These starting values let the first matching pixel set all four bounds; if none matches,
    // Right stays -1, which a caller can test.
    int Left = INT_MAX, Right = -1, Top = INT_MAX, Bottom = -1;
};

TInk DrawAndFindInk(int alignment, const char* text, TColor color = clRed) {
    TBitmap bitmap(100, 24);
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect({0, 0, 100, 24});
    canvas.Brush().SetStyle(bsClear);
    DrawTextInRect(canvas, {0, 0, 100, 24}, color, alignment, text);
    TInk ink;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x) {
            const COLORREF c = ColorToRGB(canvas.Pixel(x, y));
            // The limits also accept the paler red pixels of smoothed glyph edges, so this search
            // works for reddish text colours and would miss others.
            if (GetRValue(c) > 150 && GetGValue(c) < 120 && GetBValue(c) < 120) {
                ink.Left = std::min(ink.Left, x);
                ink.Right = std::max(ink.Right, x);
                ink.Top = std::min(ink.Top, y);
                ink.Bottom = std::max(ink.Bottom, y);
            }
        }
    return ink;
}

TEST(DrawTextInRect, OneLineInTheFontColourInsetTwoPixelsAndCentredVertically) {
    const TInk left = DrawAndFindInk(0, "HHH");
    ASSERT_GE(left.Right, 0) << "no text in the colour given";
    EXPECT_GE(left.Left, 2);
    EXPECT_LE(left.Left, 4);
    EXPECT_LT(left.Right, 40);
    // Centred vertically: as much room above the ink as below it, give or take the font's leading.
    EXPECT_LE(std::abs(left.Top - (23 - left.Bottom)), 3);

    const TInk right = DrawAndFindInk(1, "HHH");
    // In a rectangle 100 wide the last column is 99, so an inset of two pixels puts the last
    // possible ink in column 97.
    EXPECT_LE(right.Right, 97);
    EXPECT_GE(right.Right, 95);
    EXPECT_GT(right.Left, 60);

    const TInk centre = DrawAndFindInk(2, "HHH");
    EXPECT_LE(std::abs((centre.Left + centre.Right) / 2 - 50), 2);
    // Any other alignment is left.
    const TInk other = DrawAndFindInk(7, "HHH");
    EXPECT_EQ(left.Left, other.Left);
}

TEST(DrawTextInRect, AnAmpersandUnderlinesTheNextLetter) {
    const TInk plain = DrawAndFindInk(0, "H");
    const TInk marked = DrawAndFindInk(0, "&H");
    // The "&" itself is not drawn: the underline spans the letter's cell, no more.
    EXPECT_LE(std::abs(marked.Left - plain.Left), 1);
    EXPECT_LE(std::abs(marked.Right - plain.Right), 1);
    EXPECT_GT(marked.Bottom, plain.Bottom);
}

TEST(ProcessPaintMessages, DispatchesPaintOnlyAndLeavesTheRest) {
    std::vector<UINT> seen;
    HWND target = velmora::win::AllocateHWnd([&](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
        seen.push_back(message);
        return 0;
    });
    // This message is queued before the paint is marked pending, so seeing WM_PAINT alone after
    // the first call proves that the other message was passed over and not merely late.
    PostMessage(target, WM_USER + 1, 0, 0);
    velmora::win::SetPaintPending(target, true);
    ProcessPaintMessages();
    EXPECT_EQ(std::vector<UINT>{WM_PAINT}, seen);
    velmora::win::ProcessMessages();
    // WM_PAINT is still listed once, so the earlier dispatch used up the pending paint.
    EXPECT_EQ((std::vector<UINT>{WM_PAINT, WM_USER + 1}), seen);
    // The handler refers to the local vector, so the window must be gone before the test returns.
    velmora::win::DeallocateHWnd(target);
}

}  // namespace
