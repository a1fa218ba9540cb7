/*
 * Checks the state a device context carries and the lifetime rules of the objects selected into
 * it. Tests on colours, origins, transforms and clipping change that state and then either query
 * it or fill a canvas to see which pixels are reached. The others create pens, brushes, fonts,
 * bitmaps and DIB sections, read back their descriptions or memory, and try to delete them while
 * selected, after deselection or through invalid handles. Order matters in those: objects are
 * normally deselected before they are deleted.
 */
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
using velmora::gdi::test::TCanvasDC;

constexpr COLORREF DcWhite = RGB(255, 255, 255);
constexpr COLORREF DcBlack = RGB(0, 0, 0);

// Fills far past the canvas on all sides, so that the clip region and the bitmap edge decide what
// gets painted. FillRect takes the brush as an argument without selecting it, so it can be deleted
// at once.
void FillAll(HDC dc, int w, int h, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    RECT r{-100, -100, w + 100, h + 100};
    FillRect(dc, &r, b);
    DeleteObject(b);
}

TEST(DeviceContext, SavedStatesComeBackInOrderAndBadIndexesFail) {
    TCanvasDC c(4, 4);
    SetTextColor(c.DC(), RGB(1, 2, 3));
    EXPECT_EQ(1, SaveDC(c.DC()));
    SetTextColor(c.DC(), RGB(4, 5, 6));
    SetBkMode(c.DC(), TRANSPARENT);
    EXPECT_EQ(2, SaveDC(c.DC()));
    SetTextColor(c.DC(), RGB(7, 8, 9));
    // A negative index counts back from the newest state, so -1 takes level 2 and leaves level 1
    // on the stack. A positive index names a level, which is why 5 fails here.
    EXPECT_TRUE(RestoreDC(c.DC(), -1));
    EXPECT_EQ(RGB(4, 5, 6), GetTextColor(c.DC()));
    EXPECT_EQ(TRANSPARENT, GetBkMode(c.DC()));
    EXPECT_FALSE(RestoreDC(c.DC(), 5));
    EXPECT_TRUE(RestoreDC(c.DC(), 1));
    EXPECT_EQ(RGB(1, 2, 3), GetTextColor(c.DC()));
    // Level 1 was saved before the mode was set to transparent, so the default mode comes back
    // with it.
    EXPECT_EQ(OPAQUE, GetBkMode(c.DC()));
    EXPECT_FALSE(RestoreDC(c.DC(), -1));  // nothing saved any more
}

TEST(DeviceContext, RestoreBringsBackTheClipRegionAndSelectedObjects) {
    TCanvasDC c(6, 6);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const int saved = SaveDC(c.DC());
    IntersectClipRect(c.DC(), 0, 0, 2, 2);
    HGDIOBJ old = SelectObject(c.DC(), red);
    RestoreDC(c.DC(), saved);
    // Restoring also reselects the earlier brush, so the red one is free to be deleted below.
    EXPECT_EQ(old, GetCurrentObject(c.DC(), OBJ_BRUSH));
    // GetClipRgn writes into an existing region, so an empty one is made first. Its result 0 means
    // that no clip region is set.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(0, GetClipRgn(c.DC(), clip));
    DeleteObject(clip);
    FillAll(c.DC(), 6, 6, DcBlack);
    EXPECT_EQ(0, c.CountNot(DcBlack, RECT{0, 0, 6, 6}));
    DeleteObject(red);
}

TEST(DeviceContext, WindowAndViewportOriginsMoveDrawing) {
    TCanvasDC c(10, 10);
    HBRUSH black = CreateSolidBrush(DcBlack);
    // A device point is the logical point minus the window origin plus the viewport origin.
    // Logical (2, 3) thus lands on device (0, 0), and the 2x2 rectangle ends at pixel (1, 1).
    SetWindowOrgEx(c.DC(), 2, 3, nullptr);
    RECT r{2, 3, 4, 5};
    FillRect(c.DC(), &r, black);
    EXPECT_EQ(DcBlack, c.At(0, 0));
    EXPECT_EQ(DcBlack, c.At(1, 1));
    EXPECT_EQ(DcWhite, c.At(2, 2));
    // Reset first, otherwise both origins would add up and (0, 0) would map to (3, 3) instead of
    // (5, 6).
    SetWindowOrgEx(c.DC(), 0, 0, nullptr);
    SetViewportOrgEx(c.DC(), 5, 6, nullptr);
    RECT one{0, 0, 1, 1};
    FillRect(c.DC(), &one, black);
    EXPECT_EQ(DcBlack, c.At(5, 6));
    POINT p{0, 0};
    LPtoDP(c.DC(), &p, 1);
    EXPECT_EQ((POINT{5, 6}), p);
    DeleteObject(black);
}

TEST(DeviceContext, IntersectThenExcludeLeavesARing) {
    TCanvasDC c(8, 8);
    IntersectClipRect(c.DC(), 2, 2, 6, 6);
    // A 4x4 square with a 2x2 hole cannot be one rectangle, hence COMPLEXREGION. The box queried
    // below still spans the outer square, because it ignores the hole.
    EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(c.DC(), 3, 3, 5, 5));
    FillAll(c.DC(), 8, 8, DcBlack);
    const std::vector<std::string> expected = {
        "........", "........", "..####..", "..#..#..", "..#..#..", "..####..", "........", "........",
    };
    EXPECT_EQ(expected, c.Picture(DcBlack));
    RECT box;
    EXPECT_EQ(COMPLEXREGION, GetClipBox(c.DC(), &box));
    EXPECT_EQ((RECT{2, 2, 6, 6}), box);
}

TEST(DeviceContext, ClipRegionQueriesReportOwnClippingOnly) {
    TCanvasDC c(8, 8);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(0, GetClipRgn(c.DC(), probe));
    IntersectClipRect(c.DC(), 1, 1, 3, 4);
    EXPECT_EQ(1, GetClipRgn(c.DC(), probe));
    RECT box;
    GetRgnBox(probe, &box);
    EXPECT_EQ((RECT{1, 1, 3, 4}), box);
    // A null region removes the clipping, after which the query answers 0 again. The -1 below is
    // the error result, here for a missing target region.
    SelectClipRgn(c.DC(), nullptr);
    EXPECT_EQ(0, GetClipRgn(c.DC(), probe));
    EXPECT_EQ(-1, GetClipRgn(c.DC(), nullptr));
    DeleteObject(probe);
}

TEST(DeviceContext, SelectedClipRegionIsInDeviceCoordinates) {
    TCanvasDC c(10, 10);
    HRGN rgn = CreateRectRgn(0, 0, 2, 2);
    SelectClipRgn(c.DC(), rgn);
    DeleteObject(rgn);  // the DC keeps its own copy
    // Moving the origin after the selection must not move the clip. The fill maps to device 0 to
    // 10 and is cut to the 2x2 region, which leaves four black pixels; a clip in logical units
    // would have shifted away and left none.
    SetWindowOrgEx(c.DC(), 10, 0, nullptr);
    HBRUSH black = CreateSolidBrush(DcBlack);
    RECT r{10, 0, 20, 10};
    FillRect(c.DC(), &r, black);
    EXPECT_EQ(4, c.CountNot(DcWhite, RECT{0, 0, 10, 10}));
    EXPECT_EQ(DcBlack, c.At(1, 1));
    DeleteObject(black);
}

TEST(DeviceContext, QuarterTurnWorldTransformsRotateRectangles) {
    TCanvasDC c(8, 8);
    EXPECT_EQ(GM_COMPATIBLE, SetGraphicsMode(c.DC(), GM_ADVANCED));
    // Clockwise: x' = -y + 5, y' = x.
    XFORM cw{0, 1, -1, 0, 5, 0};
    ASSERT_TRUE(SetWorldTransform(c.DC(), &cw));
    EXPECT_EQ(0, SetGraphicsMode(c.DC(), GM_COMPATIBLE));  // refused while the transform is not identity
    HBRUSH black = CreateSolidBrush(DcBlack);
    RECT bar{0, 0, 3, 1};
    FillRect(c.DC(), &bar, black);
    const std::vector<std::string> expected = {
        "....#...", "....#...", "....#...", "........", "........", "........", "........", "........",
    };
    EXPECT_EQ(expected, c.Picture(DcBlack));
    // Going back to identity lifts the refusal above. SetGraphicsMode returns the previous mode on
    // success and 0 on failure.
    ModifyWorldTransform(c.DC(), nullptr, MWT_IDENTITY);
    EXPECT_EQ(GM_ADVANCED, SetGraphicsMode(c.DC(), GM_COMPATIBLE));
    DeleteObject(black);
}

TEST(DeviceContext, StaleAndForeignHandlesFailWithoutHarm) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, dc);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(nullptr, SelectObject(dc, GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(0, SaveDC(dc));
    // The address of a local variable serves as a handle that was never issued. The calls must
    // report failure for it.
    int notAnObject = 0;
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(&notAnObject)));
    EXPECT_EQ(0u, GetObjectType(reinterpret_cast<HGDIOBJ>(&notAnObject)));
}

TEST(DeviceContext, ABitmapLivesInOneDCAtATime) {
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC one = CreateCompatibleDC(nullptr), two = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(one, b);
    EXPECT_NE(nullptr, old);
    EXPECT_EQ(nullptr, SelectObject(two, b));
    // Unlike a brush, a selected bitmap is not marked for later deletion: the call fails and the
    // bitmap stays valid, so it can be selected again below.
    EXPECT_FALSE(DeleteObject(b));  // still selected
    SelectObject(one, old);
    EXPECT_NE(nullptr, SelectObject(two, b));
    // Deleting the context releases the bitmap selected into it, so the next DeleteObject succeeds
    // without an explicit deselection.
    DeleteDC(two);
    EXPECT_TRUE(DeleteObject(b));
    DeleteDC(one);
}

TEST(DeviceContext, DeletingASelectedBrushWaitsUntilItIsDeselected) {
    TCanvasDC c(2, 2);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    HGDIOBJ old = SelectObject(c.DC(), brush);
    // The call reports success but the brush lives on while selected, as the PatBlt shows. Its
    // handle goes dead once the old brush is selected back.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(OBJ_BRUSH, GetObjectType(brush));  // still usable by the DC
    PatBlt(c.DC(), 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(RGB(9, 9, 9), c.At(0, 0));
    SelectObject(c.DC(), old);
    EXPECT_EQ(0u, GetObjectType(brush));
}

TEST(DeviceContext, AFontDescribesItselfInTheNarrowFormAndIsMadeFromIt) {
    LOGFONTW wide;
    wide.lfHeight = -13;
    wide.lfWeight = FW_BOLD;
    wide.lfCharSet = SHIFTJIS_CHARSET;
    const std::u16string face = u"Gr\u00f6\u00dfe Sans";
    std::copy(face.begin(), face.end(), wide.lfFaceName);
    HFONT font = CreateFontIndirectW(&wide);
    LOGFONTA narrow;
    // The narrow structure has five 4-byte fields, eight single bytes and a 32-byte face name: 20
    // + 8 + 32 = 60.
    ASSERT_EQ(60, GetObjectA(font, sizeof narrow, &narrow));
    EXPECT_EQ(-13, narrow.lfHeight);
    EXPECT_EQ(FW_BOLD, narrow.lfWeight);
    EXPECT_EQ(SHIFTJIS_CHARSET, narrow.lfCharSet);
    // The literal is split because a hex escape takes in as many hex digits as follow, so the
    // letter e would become part of \x9F.
    EXPECT_STREQ("Gr\xC3\xB6\xC3\x9F" "e Sans", narrow.lfFaceName);  // the 8-bit code page is UTF-8
    // With no buffer the call returns the size that is needed.
    EXPECT_EQ(60, GetObjectA(font, 0, nullptr));
    std::strcpy(narrow.lfFaceName, "Arial");
    narrow.lfCharSet = ANSI_CHARSET;
    // The narrow structure still holds the height read from the first font, so -13 must survive
    // the whole round trip.
    HFONT made = CreateFontIndirectA(&narrow);
    LOGFONTW back;
    ASSERT_EQ(int(sizeof back), GetObjectW(made, sizeof back, &back));
    EXPECT_EQ(std::u16string(u"Arial"), std::u16string(back.lfFaceName));
    EXPECT_EQ(ANSI_CHARSET, back.lfCharSet);
    EXPECT_EQ(-13, back.lfHeight);
    // Other objects answer as GetObjectW does.
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    LOGPEN lp;
    EXPECT_EQ(int(sizeof lp), GetObjectA(pen, sizeof lp, &lp));
    DeleteObject(pen);
    DeleteObject(made);
    DeleteObject(font);
}

TEST(DeviceContext, ObjectsDescribeThemselves) {
    HPEN pen = CreatePen(PS_DOT, 3, RGB(1, 2, 3));
    LOGPEN lp;
    ASSERT_EQ(int(sizeof(LOGPEN)), GetObjectW(pen, sizeof(lp), &lp));
    EXPECT_EQ(UINT(PS_DOT), lp.lopnStyle);
    EXPECT_EQ(3, lp.lopnWidth.x);
    EXPECT_EQ(RGB(1, 2, 3), lp.lopnColor);
    HBITMAP bmp = CreateBitmap(7, 5, 1, 1, nullptr);
    BITMAP bm;
    ASSERT_EQ(int(sizeof(BITMAP)), GetObjectW(bmp, sizeof(bm), &bm));
    EXPECT_EQ(7, bm.bmWidth);
    EXPECT_EQ(5, bm.bmHeight);
    EXPECT_EQ(1, bm.bmBitsPixel);
    // Seven one-bit pixels fit in one byte, and the row is rounded up to a 16-bit boundary, giving
    // 2.
    EXPECT_EQ(2, bm.bmWidthBytes);
    EXPECT_EQ(nullptr, CreateBitmap(0, 5, 1, 32, nullptr));
    EXPECT_EQ(nullptr, CreateBitmap(-3, 5, 1, 32, nullptr));
    // Both sides fit an int, but the pixel count is 2^40, which wraps to 0 in 32 bits. The size
    // must be refused, not truncated.
    EXPECT_EQ(nullptr, CreateBitmap(1 << 20, 1 << 20, 1, 32, nullptr));
    DeleteObject(pen);
    DeleteObject(bmp);
}

TEST(DeviceContext, BottomUpDibSectionsKeepTheBottomRowFirst) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, dib);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    SetPixel(dc, 0, 1, RGB(0x11, 0x22, 0x33));  // bottom-left pixel
    SetPixel(dc, 2, 0, RGB(0x44, 0x55, 0x66));  // top-right pixel
    const auto* px = static_cast<const uint32_t*>(bits);
    EXPECT_EQ(0x112233u, px[0] & 0xFFFFFF);
    // Three 32-bit pixels fill a row without padding, so the top row starts at index 3 and its
    // last pixel is index 5.
    EXPECT_EQ(0x445566u, px[5] & 0xFFFFFF);
    // A negative height asks for top-down rows, so the first word in memory is then the top-left
    // pixel.
    info.bmiHeader.biHeight = -2;
    void* topDown = nullptr;
    HBITMAP td = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &topDown, nullptr, 0);
    SelectObject(dc, td);
    SetPixel(dc, 0, 0, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(0x112233u, static_cast<const uint32_t*>(topDown)[0] & 0xFFFFFF);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
    DeleteObject(td);
    info.bmiHeader.biBitCount = 24;
    EXPECT_EQ(nullptr, CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // The pointer still held the address from the first section, so null here proves that a failed
    // call clears it.
    EXPECT_EQ(nullptr, bits);
}

}  // namespace
