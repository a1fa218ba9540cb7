#include "platform/win/Icons.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

namespace {

using velmora::gdi::BitmapPixels;
using velmora::gdi::CreateSurfaceBitmap;

// An 8 x 8 icon: the left half coloured, the right half clear by the mask (its colour black, as
// icons keep it), or with alpha when `alpha` is set (then the mask is not looked at).
struct TTestIcon {
    HBITMAP Color = CreateSurfaceBitmap(8, 8);
    HBITMAP Mask = CreateBitmap(8, 8, 1, 1, nullptr);
    HICON Icon = nullptr;
    TTestIcon(uint32_t left, bool alpha) {
        const auto c = BitmapPixels(Color), m = BitmapPixels(Mask);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                c.Row(y)[x] = x < 4 ? left : (alpha ? 0u : 0xFF000000u);
                m.Row(y)[x] = x < 4 || alpha ? 0xFF000000u : 0xFFFFFFFFu;
            }
        ICONINFO info;
        info.hbmColor = Color;
        info.hbmMask = Mask;
        Icon = CreateIconIndirect(&info);
    }
    ~TTestIcon() {
        DestroyIcon(Icon);
        DeleteObject(Color);
        DeleteObject(Mask);
    }
};

// A memory DC over a grey bitmap.
struct TIconCanvas {
    HBITMAP Bitmap;
    HDC DC = CreateCompatibleDC(nullptr);
    HGDIOBJ Old;
    explicit TIconCanvas(int size) : Bitmap(CreateSurfaceBitmap(size, size)), Old(SelectObject(DC, Bitmap)) {
        RECT all{0, 0, size, size};
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        FillRect(DC, &all, grey);
        DeleteObject(grey);
    }
    ~TIconCanvas() {
        SelectObject(DC, Old);
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    COLORREF At(int x, int y) { return BitmapPixels(Bitmap).ColorAt(x, y); }
};

TEST(Icons, AMaskedIconDrawsItsColourAndLetsTheBackgroundThrough) {
    TTestIcon icon(0xFFFF0000u, false);
    ASSERT_NE(nullptr, icon.Icon);
    TIconCanvas canvas(20);
    ASSERT_TRUE(DrawIconEx(canvas.DC, 2, 2, icon.Icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(2, 2));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(5, 9));
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(6, 2));  // clear half
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(10, 2)); // beyond the icon
    // Stretched to 16 x 16 at (2, 2): the coloured half is 8 wide.
    TIconCanvas big(20);
    DrawIconEx(big.DC, 2, 2, icon.Icon, 16, 16, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(RGB(255, 0, 0), big.At(9, 17));
    EXPECT_EQ(RGB(128, 128, 128), big.At(11, 17));
    // The mask or the image alone.
    TIconCanvas mask(20);
    DrawIconEx(mask.DC, 0, 0, icon.Icon, 0, 0, 0, nullptr, DI_MASK);
    EXPECT_EQ(RGB(0, 0, 0), mask.At(1, 1));
    EXPECT_EQ(RGB(255, 255, 255), mask.At(6, 1));
}

TEST(Icons, AnAlphaIconBlends) {
    TTestIcon icon(0x80800000u, true);  // half-covering red, premultiplied
    TIconCanvas canvas(10);
    DrawIconEx(canvas.DC, 0, 0, icon.Icon, 0, 0, 0, nullptr, DI_NORMAL);
    const COLORREF mixed = canvas.At(1, 1);
    EXPECT_NEAR(192, GetRValue(mixed), 2);
    EXPECT_NEAR(64, GetGValue(mixed), 2);
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(6, 1));
}

TEST(Icons, InfoAnswersCopiesAndBadInputMakesNoIcon) {
    TTestIcon icon(0xFF00FF00u, false);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon.Icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_NE(icon.Color, info.hbmColor);
    EXPECT_EQ(8, BitmapPixels(info.hbmColor).Width);
    EXPECT_EQ(1, BitmapPixels(info.hbmMask).BitCount);
    EXPECT_EQ(RGB(0, 255, 0), BitmapPixels(info.hbmColor).ColorAt(0, 0));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // The icon keeps its own pixels when the caller's bitmaps change.
    BitmapPixels(icon.Color).Row(0)[0] = 0xFF0000FFu;
    TIconCanvas canvas(8);
    DrawIconEx(canvas.DC, 0, 0, icon.Icon, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(RGB(0, 255, 0), canvas.At(0, 0));
    // A copy is an icon of its own.
    HICON copy = CopyIcon(icon.Icon);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(icon.Icon, copy);
    EXPECT_TRUE(DestroyIcon(copy));
    // Without a mask, without colour, or of two sizes: no icon.
    ICONINFO bad;
    bad.hbmColor = icon.Color;
    EXPECT_EQ(nullptr, CreateIconIndirect(&bad));
    bad.hbmColor = nullptr;
    bad.hbmMask = icon.Mask;
    EXPECT_EQ(nullptr, CreateIconIndirect(&bad));
    HBITMAP other = CreateSurfaceBitmap(9, 8);
    bad.hbmColor = other;
    EXPECT_EQ(nullptr, CreateIconIndirect(&bad));
    DeleteObject(other);
    EXPECT_EQ(nullptr, CreateIconIndirect(nullptr));
    // A shape without pixels has no bitmaps to give.
    EXPECT_FALSE(GetIconInfo(LoadIconW(nullptr, IDI_WARNING), &info));
    EXPECT_FALSE(DrawIconEx(canvas.DC, 0, 0, nullptr, 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(Icons, TheApplicationIconHasPixelsAndIsTheStandardOne) {
    HICON app = velmora::win::ApplicationIcon();
    ASSERT_NE(nullptr, app);
    EXPECT_EQ(app, velmora::win::ApplicationIcon());
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(LoadIconW(nullptr, IDI_APPLICATION), &info));
    EXPECT_EQ(32, BitmapPixels(info.hbmColor).Width);
    EXPECT_EQ(32, BitmapPixels(info.hbmColor).Height);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    TIconCanvas canvas(40);
    ASSERT_TRUE(DrawIcon(canvas.DC, 4, 4, app));
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(4, 4));      // its clear corner
    EXPECT_EQ(RGB(0x20, 0x20, 0x20), canvas.At(4 + 16, 4 + 16));  // the chip
    // Freeing it is refused quietly: it lives as long as the process.
    DestroyIcon(app);
    EXPECT_TRUE(GetIconInfo(app, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

TEST(Icons, AnImageListTakesAnIconAtItsOwnSize) {
    TTestIcon icon(0xFF0000FFu, false);
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    ASSERT_EQ(0, ImageList_ReplaceIcon(list, -1, icon.Icon));
    ASSERT_EQ(1, ImageList_AddIcon(list, velmora::win::ApplicationIcon()));
    EXPECT_EQ(2, ImageList_GetImageCount(list));
    TIconCanvas canvas(20);
    ASSERT_TRUE(ImageList_Draw(list, 0, canvas.DC, 0, 0, ILD_NORMAL));
    EXPECT_EQ(RGB(0, 0, 255), canvas.At(2, 8));
    EXPECT_EQ(RGB(0, 0, 255), canvas.At(7, 15));
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(9, 8));
    EXPECT_EQ(RGB(128, 128, 128), canvas.At(17, 8));
    // Replacing keeps the count; a bad index or a missing icon fails.
    EXPECT_EQ(0, ImageList_ReplaceIcon(list, 0, velmora::win::ApplicationIcon()));
    EXPECT_EQ(2, ImageList_GetImageCount(list));
    EXPECT_EQ(-1, ImageList_ReplaceIcon(list, 5, icon.Icon));
    EXPECT_EQ(-1, ImageList_ReplaceIcon(list, -1, nullptr));
    ImageList_Destroy(list);
}

}  // namespace
