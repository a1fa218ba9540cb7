// Image lists and their stream format.
#include "platform/gdi/ImageList.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Streams.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

// Keeps image lists as heap objects behind handles, draws their images, and turns whole lists to
// and from a stream. Bitmaps handed in are cut by AddImages into one pixel array and one mask
// array per image. Drawing blends such a pair over a copy of the target area, while writing lays
// the images out again as a grid of four per row. Reading sends that grid back through AddImages,
// so loaded images are built the same way as added ones. The registry behind Lists is shared
// state: creation enters a handle, destruction removes it, and the exported functions look a
// handle up there before using it.
struct _IMAGELIST {
    int Cx = 16;
    int Cy = 16;
    UINT Flags = ILC_COLOR32;
    int Grow = 4;
    COLORREF Bk = CLR_NONE;
    std::vector<velmora::gdi::TImageListImage> Images;
};

using namespace velmora::gdi;

namespace {

constexpr uint16_t Magic = 0x4C49;  // "IL"
constexpr uint16_t Version = 0x0101;
constexpr int PerRow = 4;
constexpr int MaxSide = 4096;
constexpr int MaxImages = 65535;

#pragma pack(push, 2)
// Copied to and from the stream as raw bytes, so its layout is the format. Seven 16-bit fields end
// at offset 14, and the packing of 2 lets the 32-bit bkcolor follow there at once. Default
// alignment would move it to 16 and break the 28 bytes.
struct TStreamHeader {
    uint16_t usMagic = Magic;
    uint16_t usVersion = Version;
    uint16_t cCurImage = 0;
    uint16_t cMaxImage = 0;
    uint16_t cGrow = 0;
    uint16_t cx = 0;
    uint16_t cy = 0;
    uint32_t bkcolor = CLR_NONE;
    uint16_t flags = 0;
    int16_t ovls[4] = {-1, -1, -1, -1};
};
#pragma pack(pop)
static_assert(sizeof(TStreamHeader) == 28);

// Never destroyed, as the table of drawing objects: statics free their image lists at exit.
std::unordered_set<const void*>& Lists() {
    static auto* lists = new std::unordered_set<const void*>;
    return *lists;
}

// Compares the address with the registry and does not read through it, so null and already
// destroyed lists are turned away without touching freed memory.
_IMAGELIST* Live(HIMAGELIST list) { return list && Lists().count(list) ? list : nullptr; }

bool Masked(const _IMAGELIST& l) { return (l.Flags & ILC_MASK) != 0; }


// Cuts a bitmap into images; mask pixels that are white (or, without a mask, none) are transparent.
int AddImages(_IMAGELIST& l, HBITMAP image, HBITMAP mask, bool useKey, COLORREF key, int replaceAt) {
    TPixelAccess px = BitmapPixels(image);
    // The bitmap must hold at least one whole image in both directions, otherwise nothing is
    // added.
    if (!px || px.Width < l.Cx || px.Height < l.Cy) return -1;
    TPixelAccess mx = BitmapPixels(mask);
    // Leftover columns are ignored: a bitmap 70 wide cut into images of 16 gives 4, and the last 6
    // columns are dropped. A replacement takes just the leftmost image.
    const int count = replaceAt >= 0 ? 1 : px.Width / l.Cx;
    const uint32_t keyPixel = ColorToPixel(key);
    const int first = replaceAt >= 0 ? replaceAt : int(l.Images.size());
    // Checked before the first image is appended, so a refused call leaves the list as it was. The
    // limit also keeps the count within the 16-bit field of the stream header.
    if (replaceAt < 0 && int(l.Images.size()) + count > MaxImages) return -1;
    for (int i = 0; i < count; ++i) {
        TImageListImage img;
        img.Pixels.resize(size_t(l.Cx) * l.Cy);
        // The mask has full size even in a list without ILC_MASK, so it can be indexed with the
        // same offset as the pixels, as ILD_MASK drawing does.
        img.Mask.assign(size_t(l.Cx) * l.Cy, 0);
        for (int y = 0; y < l.Cy; ++y)
            for (int x = 0; x < l.Cx; ++x) {
                uint32_t p = px.Row(y)[i * l.Cx + x];
                // A list that is not 32-bit carries no alpha, so whatever the source holds in its
                // top byte is replaced by opaque.
                if (px.BitCount == 32 && !(l.Flags & ILC_COLOR32)) p |= 0xFF000000u;
                bool transparent = false;
                // A key colour decides alone. Otherwise a mask pixel is transparent if it has a
                // colour bit set; its top byte is left out because black may be 0xFF000000. Pixels
                // beyond a smaller mask, or without one, are opaque.
                if (useKey)
                    transparent = SameRgb(p, keyPixel);
                else if (mx && i * l.Cx + x < mx.Width && y < mx.Height)
                    transparent = (mx.Row(y)[i * l.Cx + x] & 0xFFFFFF) != 0;
                // Blackens the colour but keeps the alpha byte, so UsesAlpha judges the image as
                // if it had not been keyed.
                if (transparent && useKey) p &= 0xFF000000u;
                img.Pixels[size_t(y) * l.Cx + x] = p;
                img.Mask[size_t(y) * l.Cx + x] = transparent ? 1 : 0;
            }
        if (replaceAt >= 0)
            l.Images[size_t(replaceAt)] = std::move(img);
        else
            l.Images.push_back(std::move(img));
    }
    return first;
}

// A bitmap file of the images in rows of four (32 or 24 bits), or of their masks (1 bit).
std::string GridFile(const _IMAGELIST& l, bool mask) {
    // Rounds up, so 5 images need (5 + 3) / 4 = 2 rows. An empty list still gets one row, which
    // keeps the bitmap file from having no height.
    const int rows = std::max(1, (int(l.Images.size()) + PerRow - 1) / PerRow);
    // The mask of 0xFE drops the ILC_MASK bit, so a masked 24-bit list is still recognised. Other
    // depths are written as 32 bits.
    const int bits = mask ? 1 : ((l.Flags & 0xFE) == ILC_COLOR24 ? 24 : 32);
    return BitmapFileBytes(l.Cx * PerRow, l.Cy * rows, bits, [&](int x, int y) -> uint32_t {
        // Finds the grid cell first, then the place within it. With 16 by 16 images, x 35 and y 20
        // fall in cell 1 * 4 + 2 = 6, at offset 4 * 16 + 3 = 67. Cells after the last image are
        // filled with zero.
        const size_t index = size_t(y / l.Cy) * PerRow + size_t(x / l.Cx);
        if (index >= l.Images.size()) return 0;
        const size_t at = size_t(y % l.Cy) * l.Cx + size_t(x % l.Cx);
        if (mask) return l.Images[index].Mask[at] ? 0xFFFFFFFFu : 0xFF000000u;
        return l.Images[index].Pixels[at];
    });
}

// Reads one bitmap file from the stream. Its length comes from its header, checked against the
// most a grid of the list's size can need, and is read in pieces so that a header promising more
// than the stream holds fails at the end of the data instead of reserving it all.
HBITMAP ReadGridFile(TStream& stream, uint64_t limit) {
    BITMAPFILEHEADER fh;
    if (stream.Read(&fh, sizeof fh) != int64_t(sizeof fh) || fh.bfType != 0x4D42) return nullptr;
    // The lower bound makes sure an info header can follow the file header; the upper bound comes
    // from GridLimit and caps what the loop below may read.
    if (fh.bfSize < sizeof fh + 40 || fh.bfSize > limit) return nullptr;
    // The file header already taken from the stream stays at the front, because BitmapFromDib is
    // given the whole file.
    std::string bytes(reinterpret_cast<const char*>(&fh), sizeof fh);
    constexpr size_t Piece = 1 << 16;
    while (bytes.size() < fh.bfSize) {
        const size_t n = std::min<size_t>(Piece, fh.bfSize - bytes.size());
        const size_t at = bytes.size();
        bytes.resize(at + n);
        if (stream.Read(bytes.data() + at, int64_t(n)) != int64_t(n)) return nullptr;
    }
    return BitmapFromDib(bytes.data(), bytes.size());
}

// Deletes its bitmap at the end of the scope and accepts null. Copying is disabled because two
// owners would delete the same handle twice.
struct TOwnedBitmap {
    explicit TOwnedBitmap(HBITMAP handle) : Handle(handle) {}
    ~TOwnedBitmap() {
        if (Handle) DeleteObject(Handle);
    }
    TOwnedBitmap(const TOwnedBitmap&) = delete;
    TOwnedBitmap& operator=(const TOwnedBitmap&) = delete;
    HBITMAP Handle;
};

// Counts rows from cMaxImage at 32 bits per pixel. For 16 by 16 images and a maximum of 5, that is
// 2 rows with a stride of 256, so 256 * 16 * 2 = 8192 bytes of pixels plus the fixed allowance for
// headers. The largest accepted header exceeds 32 bits, hence the 64-bit arithmetic.
uint64_t GridLimit(const TStreamHeader& h) {
    const uint64_t rows = std::max<uint64_t>(1, (uint64_t(h.cMaxImage) + PerRow - 1) / PerRow);
    const uint64_t stride = ((uint64_t(h.cx) * PerRow * 32 + 31) / 32) * 4;
    return sizeof(BITMAPFILEHEADER) + 124 + 1024 + 12 + stride * uint64_t(h.cy) * rows;
}

// Alpha counts when some pixel is not fully clear and some pixel is not fully opaque. An image
// whose alpha bytes are all 0 is therefore drawn opaque instead of vanishing, while one that is
// 128 throughout does use alpha.
bool UsesAlpha(const TImageListImage& img) {
    const bool someInk = std::any_of(img.Pixels.begin(), img.Pixels.end(), [](uint32_t p) { return (p >> 24) != 0; });
    const bool someLess = std::any_of(img.Pixels.begin(), img.Pixels.end(), [](uint32_t p) { return (p >> 24) != 255; });
    return someInk && someLess;
}

void DrawImage(const _IMAGELIST& l, const TImageListImage& img, HDC dc, int x, int y, int w, int h, COLORREF bk,
               COLORREF fg, UINT style) {
    // The image goes through a 32-bit bitmap so clipping and mapping of the DC apply.
    HBITMAP tile = CreateSurfaceBitmap(w, h);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, tile);
    // The target's present content is fetched first, since skipped and partly transparent pixels
    // must show it after the tile is copied back.
    BitBlt(mem, 0, 0, w, h, dc, x, y, SRCCOPY);
    TPixelAccess px = BitmapPixels(tile);
    // Decided per image: one that uses alpha ignores its mask below, while others in the same list
    // may still depend on theirs.
    const bool alpha = (l.Flags & ILC_COLOR32) && UsesAlpha(img);
    const bool transparent = (style & ILD_TRANSPARENT) || bk == CLR_NONE;
    const uint32_t bkPixel = ColorToPixel(bk == CLR_DEFAULT ? l.Bk : bk);
    const COLORREF blendColor = fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg;
    // Weights out of 255, about a half and a quarter. ILD_BLEND50 wins when both bits are set.
    const int blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    for (int yy = 0; yy < std::min(h, l.Cy); ++yy)
        for (int xx = 0; xx < std::min(w, l.Cx); ++xx) {
            const size_t at = size_t(yy) * l.Cx + xx;
            uint32_t& d = px.Row(yy)[xx];
            if (style & ILD_MASK) {
                d = img.Mask[at] ? 0xFFFFFFFFu : 0xFF000000u;
                continue;
            }
            uint32_t s = img.Pixels[at];
            uint32_t a = 255;
            if (alpha) {
                a = s >> 24;
            } else if (Masked(l) && img.Mask[at]) {
                // Skipping leaves the target's own pixel in the tile. Without transparency the
                // masked pixel is painted in the background colour, and is tinted like the rest
                // when blending.
                if (transparent) continue;
                s = bkPixel;
            }
            // A pixel with zero alpha has no weight in the mix below, so tinting it would change
            // nothing.
            if (blend && a) {
                const uint32_t bc = ColorToPixel(blendColor);
                uint32_t m = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t sc = (s >> (8 * c)) & 0xFF, fc = (bc >> (8 * c)) & 0xFF;
                    m |= ((sc * (255 - blend) + fc * blend) / 255) << (8 * c);
                }
                s = (s & 0xFF000000u) | m;
            }
            // The source is not premultiplied, so it is weighted by its alpha here. Source 200
            // over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150. The result is stored
            // opaque.
            uint32_t out = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                const uint32_t sc = (s >> (8 * c)) & 0xFF, dcv = (d >> (8 * c)) & 0xFF;
                out |= ((sc * a + dcv * (255 - a) + 127) / 255) << (8 * c);
            }
            d = out;
        }
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap properly while it is selected into a DC, so the old one goes
    // back before the tile is deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(tile);
}

}  // namespace

namespace velmora::gdi {

bool IsImageList(HIMAGELIST list) { return Live(list) != nullptr; }

bool ImageListImage(HIMAGELIST list, int index, TImageListImage& out) {
    _IMAGELIST* l = Live(list);
    if (!l || index < 0 || index >= int(l->Images.size())) return false;
    // Hands out a copy, so the caller's image does not follow later changes to the list.
    out = l->Images[size_t(index)];
    return true;
}

}  // namespace velmora::gdi

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (cx <= 0 || cy <= 0 || cx > MaxSide || cy > MaxSide) return nullptr;
    auto* l = new _IMAGELIST;
    l->Cx = cx;
    l->Cy = cy;
    l->Flags = flags;
    l->Grow = std::max(grow, 1);
    // The initial count just reserves room, within bounds; the new list has no images.
    l->Images.reserve(size_t(std::clamp(initial, 0, 1024)));
    Lists().insert(l);
    return l;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!Live(list)) return FALSE;
    Lists().erase(list);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return Live(list) ? int(list->Images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
    if (!Live(list) || count > UINT(MaxImages)) return FALSE;
    // Growing the list appends opaque black images; shrinking it drops images from the end.
    TImageListImage blank;
    blank.Pixels.assign(size_t(list->Cx) * list->Cy, 0xFF000000u);
    blank.Mask.assign(size_t(list->Cx) * list->Cy, 0);
    list->Images.resize(count, blank);
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    if (!Live(list) || !cx || !cy) return FALSE;
    *cx = list->Cx;
    *cy = list->Cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
    if (!Live(list) || cx <= 0 || cy <= 0 || cx > MaxSide || cy > MaxSide) return FALSE;
    list->Cx = cx;
    list->Cy = cy;
    // The arrays are sized for the old Cx and Cy, and drawing with the new ones could index past
    // their end.
    list->Images.clear();
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color) {
    if (!Live(list)) return CLR_NONE;
    return std::exchange(list->Bk, color);
}

COLORREF ImageList_GetBkColor(HIMAGELIST list) { return Live(list) ? list->Bk : CLR_NONE; }

UINT ImageList_GetFlags(HIMAGELIST list) { return Live(list) ? list->Flags : 0; }

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    if (!Live(list)) return -1;
    return AddImages(*list, image, mask, false, 0, -1);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor) {
    if (!Live(list)) return -1;
    return AddImages(*list, image, nullptr, true, maskColor, -1);
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask) {
    if (!Live(list) || index < 0 || index >= int(list->Images.size())) return FALSE;
    // The index of the replaced image comes back on success, and 0 is a valid one, so failure is
    // recognised by the sign.
    return AddImages(*list, image, mask, false, 0, index) >= 0 ? TRUE : FALSE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
    if (!Live(list)) return FALSE;
    if (index == -1) {
        list->Images.clear();
        return TRUE;
    }
    if (index < 0 || index >= int(list->Images.size())) return FALSE;
    list->Images.erase(list->Images.begin() + index);
    return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST dest, int destIndex, HIMAGELIST src, int srcIndex, UINT) {
    if (!Live(dest) || !Live(src) || dest->Cx != src->Cx || dest->Cy != src->Cy) return FALSE;
    if (srcIndex < 0 || srcIndex >= int(src->Images.size()) || destIndex < 0 || destIndex >= int(dest->Images.size()))
        return FALSE;
    // Overwrites an existing slot, so the destination's count stays the same. The equal sizes
    // required above keep the arrays matched to Cx and Cy.
    dest->Images[size_t(destIndex)] = src->Images[size_t(srcIndex)];
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style) {
    if (!Live(list)) return FALSE;
    // Zero extents ask for the whole image, and the default colours stand for the list's
    // background and the system highlight.
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style) {
    if (!Live(list) || index < 0 || index >= int(list->Images.size())) return FALSE;
    if (!GetObjectType(reinterpret_cast<HGDIOBJ>(dc))) return FALSE;
    // Extents crop and do not stretch: for an image 16 wide, dx 10 draws the left 10 columns and
    // dx 40 draws 16.
    const int w = dx > 0 ? std::min(dx, list->Cx) : list->Cx, h = dy > 0 ? std::min(dy, list->Cy) : list->Cy;
    const COLORREF bk = background == CLR_DEFAULT ? list->Bk : background;
    DrawImage(*list, list->Images[size_t(index)], dc, x, y, w, h, bk, foreground, style);
    return TRUE;
}

BOOL ImageList_Write(HIMAGELIST list, TStream& stream) {
    if (!Live(list)) return FALSE;
    TStreamHeader h;
    h.cCurImage = uint16_t(list->Images.size());
    // Not below cCurImage, because ImageList_Read refuses a header whose current count exceeds its
    // maximum.
    h.cMaxImage = uint16_t(std::min<size_t>(MaxImages, std::max<size_t>(list->Images.size(), 1)));
    h.cGrow = uint16_t(std::min(list->Grow, 0xFFFF));
    h.cx = uint16_t(list->Cx);
    h.cy = uint16_t(list->Cy);
    h.bkcolor = list->Bk;
    h.flags = uint16_t(list->Flags);
    stream.WriteBuffer(&h, sizeof h);
    const std::string images = GridFile(*list, false);
    stream.WriteBuffer(images.data(), int64_t(images.size()));
    // The reader looks for a second grid on the same flag, so the mask must be written exactly
    // when ILC_MASK is set.
    if (Masked(*list)) {
        const std::string mask = GridFile(*list, true);
        stream.WriteBuffer(mask.data(), int64_t(mask.size()));
    }
    return TRUE;
}

HIMAGELIST ImageList_Read(TStream& stream) {
    TStreamHeader h;
    if (stream.Read(&h, sizeof h) != int64_t(sizeof h)) return nullptr;
    if (h.usMagic != Magic || h.usVersion != Version) return nullptr;
    if (h.cx == 0 || h.cy == 0 || h.cx > MaxSide || h.cy > MaxSide || h.cCurImage > h.cMaxImage) return nullptr;
    // The bitmaps go with every way out, also when the stream fails with an exception.
    const uint64_t limit = GridLimit(h);
    const TOwnedBitmap images(ReadGridFile(stream, limit));
    if (!images.Handle) return nullptr;
    const TOwnedBitmap mask((h.flags & ILC_MASK) ? ReadGridFile(stream, limit) : nullptr);
    if ((h.flags & ILC_MASK) && !mask.Handle) return nullptr;
    TPixelAccess px = BitmapPixels(images.Handle);
    const int rowsNeeded = (h.cCurImage + PerRow - 1) / PerRow;
    // The grid must cover the images in use, not cMaxImage. Five images of 16 by 16 need 64 by 32
    // pixels; less would let the row copies below run past the bitmap.
    if (px.Width < h.cx * PerRow || px.Height < h.cy * rowsNeeded) return nullptr;
    // The sizes have passed the same limits that ImageList_Create applies, so it does not refuse
    // them.
    HIMAGELIST list = ImageList_Create(h.cx, h.cy, h.flags, h.cCurImage, h.cGrow);
    list->Bk = h.bkcolor;
    // Each image is cut out of the grid through a bitmap of one image.
    const TOwnedBitmap one(CreateSurfaceBitmap(h.cx, h.cy));
    const TOwnedBitmap oneMask(mask.Handle ? CreateSurfaceBitmap(h.cx, h.cy) : nullptr);
    for (int i = 0; i < h.cCurImage; ++i) {
        // Image 6 of size 16 starts at x 2 * 16 = 32 and y 1 * 16 = 16.
        const int gx = (i % PerRow) * h.cx, gy = (i / PerRow) * h.cy;
        TPixelAccess o = BitmapPixels(one.Handle);
        for (int y = 0; y < h.cy; ++y) std::memcpy(o.Row(y), px.Row(gy + y) + gx, size_t(h.cx) * 4);
        if (mask.Handle) {
            TPixelAccess m = BitmapPixels(mask.Handle), om = BitmapPixels(oneMask.Handle);
            // Where the mask grid is too small, black is filled in, which AddImages takes as
            // opaque.
            for (int y = 0; y < h.cy; ++y)
                for (int x = 0; x < h.cx; ++x)
                    om.Row(y)[x] = (gx + x < m.Width && gy + y < m.Height) ? m.Row(gy + y)[gx + x] : 0xFF000000u;
        }
        // The bitmap is exactly one image in size, so each call appends one and keeps the stream's
        // order. AddImages copies the pixels, which lets the same two bitmaps serve every round.
        AddImages(*list, one.Handle, oneMask.Handle, false, 0, -1);
    }
    return list;
}
