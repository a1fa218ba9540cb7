#include "rtl/RT_WindowUtils.h"

#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

namespace {

struct TDC {
    TDC() : Bitmap(velmora::gdi::CreateSurfaceBitmap(10, 10)), DC(CreateCompatibleDC(nullptr)) { SelectObject(DC, Bitmap); }
    ~TDC() {
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    HBITMAP Bitmap;
    HDC DC;
};

RECT ClipBox(HDC dc) {
    RECT r{};
    GetClipBox(dc, &r);
    return r;
}

TEST(ClipRegionSave, AnUnclippedContextComesBackUnclipped) {
    TDC c;
    HRGN saved = reinterpret_cast<HRGN>(1);
    SaveClipRegion(c.DC, RECT{2, 2, 5, 5}, saved, false);
    EXPECT_EQ(nullptr, saved);
    EXPECT_EQ((RECT{2, 2, 5, 5}), ClipBox(c.DC));
    RestoreClipRegion(c.DC, saved);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(0, GetClipRgn(c.DC, probe));
    DeleteObject(probe);
}

TEST(ClipRegionSave, AnExistingRegionIsKeptAndExcludingCutsAHole) {
    TDC c;
    IntersectClipRect(c.DC, 1, 1, 9, 9);
    HRGN saved = nullptr;
    SaveClipRegion(c.DC, RECT{0, 0, 10, 5}, saved, true);
    ASSERT_NE(nullptr, saved);
    EXPECT_EQ((RECT{1, 5, 9, 9}), ClipBox(c.DC));
    RestoreClipRegion(c.DC, saved);
    EXPECT_EQ(nullptr, saved);
    EXPECT_EQ((RECT{1, 1, 9, 9}), ClipBox(c.DC));
    {
        TClipRegionGuard guard(c.DC, RECT{3, 3, 4, 4}, false);
        EXPECT_EQ((RECT{3, 3, 4, 4}), ClipBox(c.DC));
    }
    EXPECT_EQ((RECT{1, 1, 9, 9}), ClipBox(c.DC));
}

}  // namespace
