/*
 * Checks the raster operations of the GDI layer by painting small in-memory canvases and reading
 * single pixels back. Most cases follow one path: fill a source canvas with known colours, blit it
 * onto a destination canvas through their device contexts, then compare pixels with values worked
 * out by hand. The later cases replace one end of that path with a raw bit array, a monochrome
 * bitmap or a rotated destination. Canvases hold their own context and bitmap, while brushes,
 * bitmaps and contexts made inside a test are released at its end.
 */
#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
using velmora::gdi::test::TCanvasDC;

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Black = RGB(0, 0, 0);

// One row of the table: the raster operation, the colour it must leave, and a name that is printed
// when the comparison fails.
struct TRopCase {
    const char* Name;
    DWORD Rop;
    COLORREF Expected;
};

class SourceRops : public ::testing::TestWithParam<TRopCase> {};

// Source (F0, CC, AA) onto destination (FF, 0F, 55), worked out bit by bit.
TEST_P(SourceRops, CombineSourceAndDestination) {
    const TRopCase& k = GetParam();
    TCanvasDC src(2, 2, RGB(0xF0, 0xCC, 0xAA));
    TCanvasDC dst(2, 2, RGB(0xFF, 0x0F, 0x55));
    EXPECT_TRUE(BitBlt(dst.DC(), 0, 0, 1, 1, src.DC(), 0, 0, k.Rop));
    EXPECT_EQ(k.Expected, dst.At(0, 0)) << k.Name;
    // The blit is one pixel in size, so the opposite corner must keep its fill colour.
    EXPECT_EQ(RGB(0xFF, 0x0F, 0x55), dst.At(1, 1));
}

// For example SRCERASE is source AND NOT destination: the inverted destination is (00, F0, AA),
// which ANDed with (F0, CC, AA) gives (00, C0, AA).
INSTANTIATE_TEST_SUITE_P(Table, SourceRops,
                         ::testing::Values(TRopCase{"SRCCOPY", SRCCOPY, RGB(0xF0, 0xCC, 0xAA)},
                                           TRopCase{"SRCAND", SRCAND, RGB(0xF0, 0x0C, 0x00)},
                                           TRopCase{"SRCPAINT", SRCPAINT, RGB(0xFF, 0xCF, 0xFF)},
                                           TRopCase{"SRCINVERT", SRCINVERT, RGB(0x0F, 0xC3, 0xFF)},
                                           TRopCase{"SRCERASE", SRCERASE, RGB(0x00, 0xC0, 0xAA)},
                                           TRopCase{"NOTSRCCOPY", NOTSRCCOPY, RGB(0x0F, 0x33, 0x55)},
                                           TRopCase{"MERGEPAINT", MERGEPAINT, RGB(0xFF, 0x3F, 0x55)},
                                           TRopCase{"NOTSRCERASE", NOTSRCERASE, RGB(0x00, 0x30, 0x00)}));

TEST(Blit, MergeCopyAndsTheSourceWithTheBrush) {
    TCanvasDC src(1, 1, RGB(0xF0, 0xCC, 0xAA));
    TCanvasDC dst(1, 1, White);
    HBRUSH brush = CreateSolidBrush(RGB(0x3C, 0xFF, 0x0F));
    HGDIOBJ old = SelectObject(dst.DC(), brush);
    BitBlt(dst.DC(), 0, 0, 1, 1, src.DC(), 0, 0, MERGECOPY);
    // Channel by channel: F0 & 3C = 30, CC & FF = CC, AA & 0F = 0A. The white destination plays no
    // part in the result.
    EXPECT_EQ(RGB(0x30, 0xCC, 0x0A), dst.At(0, 0));
    // The old brush goes back first, because a brush that is still selected is not really freed by
    // DeleteObject.
    SelectObject(dst.DC(), old);
    DeleteObject(brush);
}

TEST(Blit, CopiesOnlyWhatTheSourceHas) {
    TCanvasDC src(2, 2, Black);
    TCanvasDC dst(4, 4);
    // Asks for 3x3 pixels from a 2x2 source. Column 3 and row 3 of the destination would need
    // source pixels at index 2, which do not exist, so they stay untouched.
    BitBlt(dst.DC(), 1, 1, 3, 3, src.DC(), 0, 0, SRCCOPY);
    EXPECT_EQ((std::vector<std::string>{"....", ".##.", ".##.", "...."}), dst.Picture(Black));
}

TEST(Blit, OverlappingCopyWithinOneBitmapScrolls) {
    TCanvasDC c(4, 1);
    for (int x = 0; x < 4; ++x) c.Set(x, 0, RGB(x, 0, 0));
    // Source and destination share the same pixels. The row 0, 1, 2, 3 must become 0, 0, 1, 2; a
    // plain left-to-right copy would read pixels it had just overwritten and smear 0 across the
    // row.
    BitBlt(c.DC(), 1, 0, 3, 1, c.DC(), 0, 0, SRCCOPY);
    EXPECT_EQ(RGB(0, 0, 0), c.At(0, 0));
    EXPECT_EQ(RGB(0, 0, 0), c.At(1, 0));
    EXPECT_EQ(RGB(1, 0, 0), c.At(2, 0));
    EXPECT_EQ(RGB(2, 0, 0), c.At(3, 0));
}

TEST(Blit, ColourToMonochromeMakesTheBackgroundColourWhite) {
    TCanvasDC src(2, 1, RGB(255, 0, 255));
    src.Set(1, 0, RGB(10, 20, 30));
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    // The background colour of the source context decides the conversion: pixel 0 equals it and
    // turns white, pixel 1 differs and turns black.
    SetBkColor(src.DC(), RGB(255, 0, 255));
    BitBlt(mdc, 0, 0, 2, 1, src.DC(), 0, 0, SRCCOPY);
    EXPECT_EQ(White, GetPixel(mdc, 0, 0));
    EXPECT_EQ(Black, GetPixel(mdc, 1, 0));
    // Back to colour: black takes the destination's text colour, white its background colour.
    TCanvasDC dst(2, 1);
    SetTextColor(dst.DC(), RGB(1, 2, 3));
    SetBkColor(dst.DC(), RGB(4, 5, 6));
    BitBlt(dst.DC(), 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(RGB(4, 5, 6), dst.At(0, 0));
    EXPECT_EQ(RGB(1, 2, 3), dst.At(1, 0));
    // The bitmap has to leave its context before it can be deleted.
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(mono);
}

TEST(Blit, MaskBltCopiesTheSourceWhereTheMaskIsBlack) {
    TCanvasDC src(2, 1, RGB(9, 9, 9));
    TCanvasDC dst(2, 1, RGB(7, 7, 7));
    // The leftmost pixel is the highest bit, so 0x40 sets pixel 1. The second byte is padding,
    // since rows given to CreateBitmap are 16-bit aligned.
    const uint8_t maskRow[2] = {0x40, 0};  // (1, 0) white
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskRow);
    EXPECT_TRUE(MaskBlt(dst.DC(), 0, 0, 2, 1, src.DC(), 0, 0, mask, 0, 0, 0xCCAA0029));
    EXPECT_EQ(RGB(9, 9, 9), dst.At(0, 0));
    EXPECT_EQ(RGB(7, 7, 7), dst.At(1, 0));
    DeleteObject(mask);
}

TEST(Blit, StretchingUpRepeatsAndHalftoneDownAverages) {
    TCanvasDC src(2, 2);
    src.Set(0, 0, RGB(0, 0, 0));
    src.Set(1, 0, RGB(100, 0, 0));
    src.Set(0, 1, RGB(0, 200, 0));
    src.Set(1, 1, RGB(0, 0, 40));
    TCanvasDC big(4, 4);
    // Doubling turns each source pixel into a 2x2 block, so (2, 1) in the big canvas comes from
    // source (1, 0) and (1, 3) from source (0, 1).
    StretchBlt(big.DC(), 0, 0, 4, 4, src.DC(), 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(RGB(0, 0, 0), big.At(1, 1));
    EXPECT_EQ(RGB(100, 0, 0), big.At(2, 1));
    EXPECT_EQ(RGB(0, 200, 0), big.At(1, 3));
    EXPECT_EQ(RGB(0, 0, 40), big.At(3, 3));
    TCanvasDC small(1, 1);
    SetStretchBltMode(small.DC(), HALFTONE);
    StretchBlt(small.DC(), 0, 0, 1, 1, src.DC(), 0, 0, 2, 2, SRCCOPY);
    // Each channel is lit in one source pixel of four, so the mean is 100 / 4 = 25, 200 / 4 = 50
    // and 40 / 4 = 10.
    EXPECT_EQ(RGB(25, 50, 10), small.At(0, 0));
}

TEST(Blit, NegativeWidthMirrors) {
    TCanvasDC src(3, 1);
    for (int x = 0; x < 3; ++x) src.Set(x, 0, RGB(x + 1, 0, 0));
    TCanvasDC dst(3, 1);
    // Starting at x = 2 with width -3 the copy runs leftwards, so source pixel 0 lands on 2 and
    // source pixel 2 lands on 0.
    StretchBlt(dst.DC(), 2, 0, -3, 1, src.DC(), 0, 0, 3, 1, SRCCOPY);
    EXPECT_EQ(RGB(3, 0, 0), dst.At(0, 0));
    EXPECT_EQ(RGB(1, 0, 0), dst.At(2, 0));
}

TEST(Blit, GetDIBitsHandsOutBottomRowFirst) {
    TCanvasDC c(2, 2);
    c.Set(0, 1, RGB(0x11, 0x22, 0x33));  // bottom-left
    c.Set(1, 0, RGB(0x44, 0x55, 0x66));  // top-right
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 32;
    uint32_t bits[4] = {};
    EXPECT_EQ(2, GetDIBits(c.DC(), c.Bitmap(), 0, 2, bits, &info, DIB_RGB_COLORS));
    // A 32-bit DIB pixel keeps blue in its low byte, the reverse of a COLORREF, so the word reads
    // 0x112233. The mask drops the unused top byte.
    EXPECT_EQ(0x112233u, bits[0] & 0xFFFFFF);
    EXPECT_EQ(0x445566u, bits[3] & 0xFFFFFF);
    BITMAPINFO query{};
    // With no buffer the call fills in the header instead, which is how a caller learns the size
    // of a bitmap.
    EXPECT_NE(0, GetDIBits(c.DC(), c.Bitmap(), 0, 2, nullptr, &query, DIB_RGB_COLORS));
    EXPECT_EQ(2, query.bmiHeader.biWidth);
    EXPECT_EQ(2, query.bmiHeader.biHeight);
    info.bmiHeader.biWidth = 3;  // wrong width: refused
    EXPECT_EQ(0, GetDIBits(c.DC(), c.Bitmap(), 0, 2, bits, &info, DIB_RGB_COLORS));
}

TEST(Blit, SetDIBitsReadsPalettedAndTrueColourRows) {
    TCanvasDC c(3, 2);
    // BITMAPINFO has room for a single colour entry, so the header and a two-entry palette are
    // laid out by hand and cast.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } info{};
    info.h.biWidth = 3;
    info.h.biHeight = 2;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 2;
    info.colors[0] = RGBQUAD{0, 0, 255, 0};  // red
    info.colors[1] = RGBQUAD{255, 0, 0, 0};  // blue
    // Rows are padded to four bytes and the bottom one comes first. Indexes 1, 0, 1 therefore give
    // blue, red, blue in canvas row 1.
    const uint8_t rows[8] = {1, 0, 1, 0, /* top row: */ 0, 0, 1, 0};
    EXPECT_EQ(2, SetDIBits(c.DC(), c.Bitmap(), 0, 2, rows, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS));
    EXPECT_EQ(RGB(0, 0, 255), c.At(0, 1));
    EXPECT_EQ(RGB(255, 0, 0), c.At(1, 1));
    EXPECT_EQ(RGB(255, 0, 0), c.At(0, 0));
    EXPECT_EQ(RGB(0, 0, 255), c.At(2, 0));
    info.h.biBitCount = 24;
    // Nine bytes of pixels plus three of padding make a row. Bytes are in blue, green, red order,
    // so 1, 2, 3 reads back as RGB(3, 2, 1), and the top row starts at byte 12.
    const uint8_t rgb[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    SetDIBits(c.DC(), c.Bitmap(), 0, 2, rgb, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    EXPECT_EQ(RGB(3, 2, 1), c.At(0, 1));
    EXPECT_EQ(RGB(9, 8, 7), c.At(2, 1));
    EXPECT_EQ(RGB(12, 11, 10), c.At(0, 0));
}

TEST(Blit, BlitsFollowAQuarterTurnOfTheDestination) {
    TCanvasDC src(3, 1);
    for (int x = 0; x < 3; ++x) src.Set(x, 0, RGB(x + 1, 0, 0));
    TCanvasDC dst(3, 3);
    // World transforms are accepted in advanced mode only, so this must come before
    // SetWorldTransform.
    SetGraphicsMode(dst.DC(), GM_ADVANCED);
    // The source row covers y from 0 to 1, which turns into x' from 1 down to 0. Without the
    // offset of 1 it would fall left of the canvas.
    const XFORM cw{0, 1, -1, 0, 1, 0};  // x' = -y + 1, y' = x
    SetWorldTransform(dst.DC(), &cw);
    BitBlt(dst.DC(), 0, 0, 3, 1, src.DC(), 0, 0, SRCCOPY);
    EXPECT_EQ(RGB(1, 0, 0), dst.At(0, 0));
    EXPECT_EQ(RGB(2, 0, 0), dst.At(0, 1));
    EXPECT_EQ(RGB(3, 0, 0), dst.At(0, 2));
    EXPECT_EQ(White, dst.At(1, 0));
}

}  // namespace
