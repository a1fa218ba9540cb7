// Icons made from pixels: their bitmaps, drawing at any size, image lists, and the platform's
// application icon.
#include "platform/win/Icons.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/ImageList.h"
#include "platform/gdi/Surface.h"
#include "platform/win/IconInternal.h"

#include <memory>
#include <string_view>

namespace velmora::win {
namespace {

using gdi::BitmapPixels;
using gdi::TPixelAccess;

// A copy of a bitmap's pixels; monochrome stays monochrome.
HBITMAP CopyPixels(HBITMAP source) {
    // Reads through BitmapPixels, so a null handle or a bitmap without pixels gives nullptr and
    // nothing is allocated. The caller owns the copy. Any depth other than 1 ends up in a surface
    // bitmap, whatever the source's own depth was.
    const TPixelAccess from = BitmapPixels(source);
    if (!from || from.Width <= 0 || from.Height <= 0) return nullptr;
    HBITMAP copy = from.BitCount == 1 ? CreateBitmap(from.Width, from.Height, 1, 1, nullptr)
                                      : gdi::CreateSurfaceBitmap(from.Width, from.Height);
    const TPixelAccess to = BitmapPixels(copy);
    for (int y = 0; y < from.Height; ++y)
        for (int x = 0; x < from.Width; ++x) {
            uint32_t p = from.At(x, y);
            // Squeezes a monochrome pixel to exact black or white with full alpha: 0x00FFFFFF
            // becomes 0xFFFFFFFF, and 0x00000000 becomes 0xFF000000. Only the colour bits decide,
            // so the alpha of the source does not matter.
            if (from.BitCount == 1) p = (p & 0x00FFFFFFu) ? 0xFFFFFFFFu : 0xFF000000u;
            to.Row(y)[x] = p;
        }
    return copy;
}

// A colour bitmap whose alpha varies carries its own transparency; a uniform alpha (all clear
// or all opaque, as plain drawing leaves it) defers to the mask.
bool HasAlpha(HBITMAP color) {
    const TPixelAccess p = BitmapPixels(color);
    if (!p || p.BitCount != 32) return false;
    // CreateIconIndirect refuses empty bitmaps through CopyPixels, so an icon made there has a
    // pixel at (0, 0). One differing alpha is enough: 0x80 among 0xFF answers true, while all 0x00
    // or all 0xFF answers false.
    const uint32_t first = p.At(0, 0) >> 24;
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if ((p.At(x, y) >> 24) != first) return true;
    return false;
}

// The pixels of an icon: its own, or for the standard application icon the platform's picture.
HICON WithPixels(HICON icon) {
    // The result is borrowed from the icon or the shared application icon, so callers read from it
    // and do not free it. nullptr makes GetIconInfo, DrawIconEx and ImageList_ReplaceIcon fail for
    // shapes that have no pixels here.
    if (!icon) return nullptr;
    if (icon->Color) return icon;
    // The Icon flag is needed because standard cursors and icons share numbers: 32512 is both the
    // arrow cursor and the application icon.
    if (icon->Icon && icon->StandardId == reinterpret_cast<uintptr_t>(IDI_APPLICATION)) return ApplicationIcon();
    return nullptr;
}

// A memory DC holding a bitmap for a scope.
class TBitmapDC {
public:
    explicit TBitmapDC(HBITMAP bitmap) : FDC(CreateCompatibleDC(nullptr)), FOld(SelectObject(FDC, bitmap)) {}
    ~TBitmapDC() {
        // The earlier object goes back before the DC is deleted, which leaves the bitmap selected
        // nowhere and free to be deleted. The bitmap itself is not owned here and must outlive
        // this object.
        SelectObject(FDC, FOld);
        DeleteDC(FDC);
    }
    // A copy would restore and delete the same DC twice.
    TBitmapDC(const TBitmapDC&) = delete;
    TBitmapDC& operator=(const TBitmapDC&) = delete;
    HDC Handle() const { return FDC; }

private:
    // Must stay declared before FOld: members are initialised in this order, and FOld's
    // initialiser selects the bitmap into FDC.
    HDC FDC;
    HGDIOBJ FOld;
};

// The application icon: a chip on a blue tile, drawn here.
constexpr std::string_view AppIconRows[32] = {
    "................................", "..bbbbbbbbbbbbbbbbbbbbbbbbbbbb..", ".bBBBBBBBBBBBBBBBBBBBBBBBBBBBBb.",
    ".bBLLLLLLLLLLLLLLLLLLLLLLLLLLBb.", ".bBL........................LBb.", ".bBL...p..p..p..p..p..p.....LBb.",
    ".bBL...p..p..p..p..p..p.....LBb.", ".bBL..gggggggggggggggggg....LBb.", ".bBL..gkkkkkkkkkkkkkkkkg....LBb.",
    ".bBLppgkkkkkkkkkkkkkkkkgpp..LBb.", ".bBL..gkkkkkkkkkkkkkkkkg....LBb.", ".bBL..gkkkwwkkkkkkkkkkkg....LBb.",
    ".bBLppgkkkwwkkkkkkkkkkkgpp..LBb.", ".bBL..gkkkkkkkkkkkkkkkkg....LBb.", ".bBL..gkkkkkkkkkkkkkkkkg....LBb.",
    ".bBLppgkkkkkkkkkkkkkkkkgpp..LBb.", ".bBL..gkkkkkkkkkkkkkkkkg....LBb.", ".bBL..gkkkkkkkkkkkkkkkkg....LBb.",
    ".bBLppgkkkkkkkkkkkkkkkkgpp..LBb.", ".bBL..gkkkkkkkkkkkkkkkkg....LBb.", ".bBL..gggggggggggggggggg....LBb.",
    ".bBL...p..p..p..p..p..p.....LBb.", ".bBL...p..p..p..p..p..p.....LBb.", ".bBL........................LBb.",
    ".bBL....oooooooooooooooo....LBb.", ".bBL........................LBb.", ".bBLLLLLLLLLLLLLLLLLLLLLLLLLLBb.",
    ".bBBBBBBBBBBBBBBBBBBBBBBBBBBBBb.", ".bBBBBBBBBBBBBBBBBBBBBBBBBBBBBb.", "..bbbbbbbbbbbbbbbbbbbbbbbbbbbb..",
    "................................", "................................",
};

// Colours are 0xAARRGGBB. Each is either opaque or wholly clear, and ApplicationIcon derives the
// mask from that alpha, so a new letter needs 0xFF in its top byte to show.
uint32_t AppIconColour(char c) {
    switch (c) {
        case 'b': return 0xFF0A246A;  // the tile's edge
        case 'B': return 0xFF2457C8;  // the tile
        case 'L': return 0xFF6E9BF0;  // its light inner edge
        case 'p': return 0xFFD8C89A;  // pins
        case 'g': return 0xFF505050;  // the chip's edge
        case 'k': return 0xFF202020;  // the chip
        case 'w': return 0xFFF0F0F0;  // its mark
        case 'o': return 0xFFF2A23A;  // the tile's accent
        default: return 0x00000000;   // clear
    }
}

}  // namespace

void FreeCreatedIcon(HICON icon) {
    // Created marks an icon that owns its bitmaps and may be deleted. ApplicationIcon clears it on
    // the shared icon, so freeing that one does nothing.
    if (!icon || !icon->Created) return;
    if (icon->Color) DeleteObject(icon->Color);
    if (icon->Mask) DeleteObject(icon->Mask);
    delete icon;
}

HICON CopyCreatedIcon(HICON icon) {
    ICONINFO info;
    if (!GetIconInfo(icon, &info)) return nullptr;
    HICON copy = CreateIconIndirect(&info);
    // GetIconInfo handed out copies and CreateIconIndirect made its own from them, so these are
    // surplus whether or not the new icon was made.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return copy;
}

HICON ApplicationIcon() {
    // Built once, by the first caller; later calls answer the same handle.
    static const HICON icon = [] {
        HBITMAP color = gdi::CreateSurfaceBitmap(32, 32);
        HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
        const TPixelAccess c = BitmapPixels(color), m = BitmapPixels(mask);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // The column is not checked against the row's length, so each row must keep its 32
                // characters.
                const uint32_t p = AppIconColour(AppIconRows[y][size_t(x)]);
                c.Row(y)[x] = p;
                // The mask is black where the icon draws and white where it is clear: 'B' has
                // alpha 0xFF and gives black, '.' has alpha 0 and gives white.
                m.Row(y)[x] = p >> 24 ? 0xFF000000u : 0xFFFFFFFFu;
            }
        ICONINFO info;
        info.hbmColor = color;
        info.hbmMask = mask;
        HICON made = CreateIconIndirect(&info);
        DeleteObject(color);
        DeleteObject(mask);
        // It lives as long as the process, as the program's own icon does.
        made->Created = false;
        return made;
    }();
    return icon;
}

}  // namespace velmora::win

using namespace velmora::win;

HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info || !info->hbmMask || !info->hbmColor) return nullptr;
    const auto color = velmora::gdi::BitmapPixels(info->hbmColor), mask = velmora::gdi::BitmapPixels(info->hbmMask);
    // Colour and mask are later stretched with one common size, the colour's, so they have to
    // match pixel for pixel.
    if (!color || !mask || color.Width != mask.Width || color.Height != mask.Height) return nullptr;
    auto icon = std::make_unique<HICON__>();
    icon->Icon = info->fIcon != FALSE;
    icon->Created = true;
    icon->Color = CopyPixels(info->hbmColor);
    icon->Mask = CopyPixels(info->hbmMask);
    if (!icon->Color || !icon->Mask) {
        // Created is already set, so this also deletes the one bitmap that did get copied. The
        // release keeps the unique_ptr from deleting the icon a second time.
        FreeCreatedIcon(icon.release());
        return nullptr;
    }
    return icon.release();
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    if (!info) return FALSE;
    HICON pixels = WithPixels(icon);
    if (!pixels) return FALSE;
    *info = ICONINFO{};
    info->fIcon = pixels->Icon ? TRUE : FALSE;
    const auto size = velmora::gdi::BitmapPixels(pixels->Color);
    // Without a stored hotspot the centre is answered: (16, 16) for a 32 x 32 icon.
    const POINT hot = pixels->Hotspot.value_or(POINT{size.Width / 2, size.Height / 2});
    info->xHotspot = DWORD(hot.x);
    info->yHotspot = DWORD(hot.y);
    info->hbmColor = CopyPixels(pixels->Color);
    info->hbmMask = CopyPixels(pixels->Mask);
    return TRUE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags) {
    HICON pixels = WithPixels(icon);
    if (!dc || !pixels) return FALSE;
    const auto size = velmora::gdi::BitmapPixels(pixels->Color);
    // Each axis is settled alone: a 48 x 48 icon drawn with cx 0 and cy 20, without
    // DI_DEFAULTSIZE, comes out 48 x 20.
    if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : size.Width;
    if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : size.Height;
    // Neither part asked for means both, so the two single-part cases below see only an explicit
    // DI_MASK or DI_IMAGE.
    if ((flags & DI_NORMAL) == 0) flags |= DI_NORMAL;
    TBitmapDC color(pixels->Color), mask(pixels->Mask);
    const int w = size.Width, h = size.Height;
    if ((flags & DI_NORMAL) == DI_MASK) return StretchBlt(dc, x, y, cx, cy, mask.Handle(), 0, 0, w, h, SRCCOPY);
    if ((flags & DI_NORMAL) == DI_IMAGE) return StretchBlt(dc, x, y, cx, cy, color.Handle(), 0, 0, w, h, SRCCOPY);
    if (HasAlpha(pixels->Color)) {
        BLENDFUNCTION blend{};
        blend.BlendOp = AC_SRC_OVER;
        // 255 leaves the strength to each pixel's own alpha. The mask plays no part on this path.
        blend.SourceConstantAlpha = 255;
        blend.AlphaFormat = AC_SRC_ALPHA;
        return AlphaBlend(dc, x, y, cx, cy, color.Handle(), 0, 0, w, h, blend);
    }
    // The mask keeps what lies under the clear pixels, the colour goes over the rest.
    StretchBlt(dc, x, y, cx, cy, mask.Handle(), 0, 0, w, h, SRCAND);
    // Must follow the SRCAND step. Under a black mask pixel the target is now 0, so the XOR leaves
    // the icon's colour: 0 with 0x2457C8 gives 0x2457C8. Under a white one the target is kept, and
    // stays unchanged only if the colour there is black.
    return StretchBlt(dc, x, y, cx, cy, color.Handle(), 0, 0, w, h, SRCINVERT);
}

// Zero sizes with DI_DEFAULTSIZE draw at the system's icon size, whatever size the icon was made
// in.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE); }

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    HICON pixels = WithPixels(icon);
    int cx = 0, cy = 0;
    if (!pixels || !ImageList_GetIconSize(list, &cx, &cy)) return -1;
    // -1 asks to append; any other index must name an image the list already has.
    if (index < -1 || index >= ImageList_GetImageCount(list)) return -1;
    // The icon at the list's size: its colours with alpha, and its mask.
    HBITMAP image = velmora::gdi::CreateSurfaceBitmap(cx, cy);
    HBITMAP mask = CreateBitmap(cx, cy, 1, 1, nullptr);
    {
        // The DCs live only in this block. Its end deselects both bitmaps before the list reads
        // them and before they are deleted.
        TBitmapDC imageDC(image), maskDC(mask);
        const auto size = velmora::gdi::BitmapPixels(pixels->Color);
        TBitmapDC color(pixels->Color), iconMask(pixels->Mask);
        const bool alpha = HasAlpha(pixels->Color);
        SetStretchBltMode(imageDC.Handle(), HALFTONE);
        StretchBlt(imageDC.Handle(), 0, 0, cx, cy, color.Handle(), 0, 0, size.Width, size.Height, SRCCOPY);
        StretchBlt(maskDC.Handle(), 0, 0, cx, cy, iconMask.Handle(), 0, 0, size.Width, size.Height, SRCCOPY);
        if (!alpha) {
            // Opaque where the mask draws, clear elsewhere, so the list blends it as the icon draws.
            const auto img = velmora::gdi::BitmapPixels(image), m = velmora::gdi::BitmapPixels(mask);
            // A pixel under a white mask becomes 0, colour included. One under a black mask keeps
            // its colour and turns opaque: 0x002457C8 becomes 0xFF2457C8.
            for (int y = 0; y < cy; ++y)
                for (int x = 0; x < cx; ++x)
                    img.Row(y)[x] = (m.At(x, y) & 0x00FFFFFFu) ? 0u : (img.At(x, y) | 0xFF000000u);
        }
    }
    int result = index;
    if (index == -1)
        result = ImageList_Add(list, image, mask);
    else if (!ImageList_Replace(list, index, image, mask))
        result = -1;
    // The scaled bitmaps are temporary and go on failure as well as on success.
    DeleteObject(image);
    DeleteObject(mask);
    return result;
}
