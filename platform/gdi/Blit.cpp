// Block transfers between bitmaps with raster operations, stretching and quarter turns, and
// the device-independent bitmap exchange (GetDIBits, SetDIBits).
#include "platform/gdi/Blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace velmora::gdi;

namespace velmora::gdi {

// Copies pixels between bitmaps held as rows of 32-bit values, whatever their nominal depth.
// BitBlt and StretchBlt go through RopBlt, which tries a plain memory copy, then TransferUnscaled,
// then the general Transfer loop. MaskBlt goes straight to Transfer with its own pixel operation.
// SourceOf turns the source rectangle into surface coordinates, and Transfer walks destination
// pixels and maps each one back into that rectangle. GetDIBits and SetDIBits convert between these
// rows and packed scan lines, and StretchDIBits combines SetDIBits with StretchBlt through a
// temporary bitmap.
TBlitSource SourceOf(HDC src, int x, int y, int width, int height) {
    TBlitSource s;
    s.Bitmap = TargetOf(src);
    if (!s.Bitmap) return s;
    const TMapping m = SurfaceMapping(src);
    s.X = x * m.M11 + m.Dx;
    s.Y = y * m.M22 + m.Dy;
    s.Width = width * m.M11;
    s.Height = height * m.M22;
    s.Mono = s.Bitmap->BitCount == 1;
    s.BkPixel = ColorToPixel(src->S.BkColor);
    return s;
}

// Works backwards from the destination: each surface pixel inside the clipped area is mapped to
// logical coordinates and from there into the source, so stretching, mirroring and quarter turns
// share one loop and leave no holes. The operation receives the surface position, the converted
// source pixel and the present destination pixel.
void Transfer(HDC dest, int x, int y, int width, int height, const TBlitSource& src, int stretchMode,
              const TPixelOp& op) {
    TBitmapObject* target = TargetOf(dest);
    // Zero extents must stop here, because the scale factors below divide by width and height.
    if (!target || !src.Bitmap || width == 0 || height == 0 || src.Width == 0 || src.Height == 0) return;
    // A negative extent mirrors and includes the pixel at the given corner: (w - 1, -w)
    // covers columns w - 1 down to 0.
    if (width < 0) ++x;
    // The corner moves with the extent. With x = 3 and width = -4, x becomes 4 and the area covers
    // columns 0 to 3. Column 3 has its centre at 3.5, and (3.5 - 4) * (4 / -4) = 0.5 picks source
    // column 0, so the picture is mirrored.
    if (height < 0) ++y;
    const TMapping m = SurfaceMapping(dest);
    TMapping inverse;
    // A mapping without an inverse offers no way back from pixels to the source, so nothing is
    // drawn.
    if (!m.Invert(inverse)) return;
    TRegion area(LogicalRectToSurface(dest, RECT{std::min(x, x + width), std::min(y, y + height),
                                                 std::max(x, x + width), std::max(y, y + height)}));
    area.Intersect(EffectiveClip(dest));
    if (area.Empty()) return;
    const TBitmapObject& sb = *src.Bitmap;
    const bool destMono = target->BitCount == 1;
    const uint32_t fore = TargetPixel(dest, dest->S.TextColor), back = TargetPixel(dest, dest->S.BkColor);
    // Between depths the colours come from the device contexts. A monochrome source gives the
    // destination's background colour for white and its text colour for black; a colour source
    // going to monochrome gives white where it equals the source's background colour and black
    // elsewhere.
    auto convert = [&](uint32_t p) {
        if (src.Mono && !destMono) return (p & 0xFFFFFF) ? back : fore;
        if (!src.Mono && destMono) return SameRgb(p, src.BkPixel) ? MonoWhite : MonoBlack;
        return p;
    };
    // Source pixels per logical destination unit. The signs are kept, so opposite signs of source
    // and destination extents mirror the picture.
    const double scaleX = src.Width / width, scaleY = src.Height / height;
    // Averaging is for shrinking in at least one direction; enlarging both ways or a rotated
    // mapping takes the single nearest pixel.
    const bool averaging = stretchMode == HALFTONE && !m.Rotated() && (std::abs(scaleX) > 1 || std::abs(scaleY) > 1);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&area.R, &count);
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int py = b.y1; py < b.y2; ++py) {
            uint32_t* row = target->Row(py);
            for (int px = b.x1; px < b.x2; ++px) {
                double lx, ly;
                // The half steps sample at the pixel's centre, which keeps the floor below away
                // from pixel borders in an unscaled copy.
                inverse.Apply(px + 0.5, py + 0.5, lx, ly);
                const double u = (lx - x) * scaleX, v = (ly - y) * scaleY;
                const double fx = src.X + u, fy = src.Y + v;
                int sx = int(std::floor(fx)), sy = int(std::floor(fy));
                // Destination pixels that fall outside the source bitmap keep their value.
                if (sx < 0 || sy < 0 || sx >= sb.Width || sy >= sb.Height) continue;
                uint32_t sp;
                if (averaging) {
                    // The mean of the source pixels the destination pixel covers.
                    const double hx = std::abs(scaleX) / 2, hy = std::abs(scaleY) / 2;
                    // The covered span is cut to the source rectangle, so neighbouring pixels of
                    // the bitmap outside it don't bleed into the edges.
                    const double lo = std::min(src.X, src.X + src.Width), hi = std::max(src.X, src.X + src.Width);
                    const double lo2 = std::min(src.Y, src.Y + src.Height), hi2 = std::max(src.Y, src.Y + src.Height);
                    // The small tolerance absorbs rounding noise at whole borders. Shrinking 8
                    // columns to 4, the first pixel has fx = 1 and hx = 1 and covers columns 0 and
                    // 1; a right border of 2.0000000001 would otherwise round up to 3 and pull in
                    // column 2.
                    int x0 = int(std::floor(std::max(fx - hx, lo) + 1e-9)), x1 = int(std::ceil(std::min(fx + hx, hi) - 1e-9));
                    int y0 = int(std::floor(std::max(fy - hy, lo2) + 1e-9)), y1 = int(std::ceil(std::min(fy + hy, hi2) - 1e-9));
                    x0 = std::clamp(x0, 0, sb.Width - 1);
                    y0 = std::clamp(y0, 0, sb.Height - 1);
                    // At least one column, and likewise one row, always remains, so the division
                    // by n is never by zero.
                    x1 = std::clamp(std::max(x1, x0 + 1), 1, sb.Width);
                    y1 = std::clamp(std::max(y1, y0 + 1), 1, sb.Height);
                    uint32_t sum[4] = {0, 0, 0, 0};
                    for (int yy = y0; yy < y1; ++yy) {
                        const uint32_t* srow = sb.Row(yy);
                        for (int xx = x0; xx < x1; ++xx)
                            for (int c = 0; c < 4; ++c) sum[c] += (srow[xx] >> (8 * c)) & 0xFF;
                    }
                    const uint32_t n = uint32_t((x1 - x0) * (y1 - y0));
                    sp = 0;
                    // Adding n / 2 rounds to the nearest value: a channel with 1 and 2 sums to 3
                    // and gives (3 + 1) / 2 = 2.
                    for (int c = 0; c < 4; ++c) sp |= ((sum[c] + n / 2) / n) << (8 * c);
                } else {
                    sp = sb.Row(sy)[sx];
                }
                uint32_t out = op(px, py, convert(sp), row[px]);
                // An operation can produce other values than the two a monochrome bitmap holds, so
                // the result is reduced to black or white again.
                if (destMono) out = (out & 0xFFFFFF) ? MonoWhite : MonoBlack;
                row[px] = out;
            }
        }
    }
}

}  // namespace velmora::gdi

namespace {

// Copies rows directly when both mappings are pure shifts and the depths match. False means
// nothing was written and the caller must take the slower path; true also covers an area clipped
// away to nothing.
bool FastCopy(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc) {
    TBitmapObject* target = TargetOf(dest);
    TBitmapObject* sb = TargetOf(src);
    if (!target || !sb || target->BitCount != sb->BitCount || width <= 0 || height <= 0) return false;
    const TMapping dm = SurfaceMapping(dest), sm = SurfaceMapping(src);
    if (dm.M11 != 1 || dm.M22 != 1 || dm.M12 != 0 || dm.M21 != 0) return false;
    if (sm.M11 != 1 || sm.M22 != 1 || sm.M12 != 0 || sm.M21 != 0) return false;
    const int dx = x + int(dm.Dx), dy = y + int(dm.Dy);
    // Adding the shift to a destination position gives the source position, so one pair of numbers
    // serves the clipping and the copying.
    const int shiftX = xSrc + int(sm.Dx) - dx, shiftY = ySrc + int(sm.Dy) - dy;
    TRegion area(RECT{dx, dy, dx + width, dy + height});
    area.Intersect(EffectiveClip(dest));
    // The source bitmap's bounds seen from the destination. Copying from column 0 to column 10
    // gives shiftX = -10, and a source 16 wide then allows columns 10 to 25.
    area.Intersect(RECT{-shiftX, -shiftY, sb->Width - shiftX, sb->Height - shiftY});
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&area.R, &count);
    // Overlapping copies within one bitmap go in the direction that reads before it writes.
    std::vector<uint32_t> scratch;
    const bool same = sb == target;
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& b = boxes[i];
        const int w = b.x2 - b.x1;
        if (same) scratch.resize(size_t(w) * (b.y2 - b.y1));
        for (int py = b.y1; py < b.y2; ++py) {
            const uint32_t* s = sb->Row(py + shiftY) + b.x1 + shiftX;
            if (same)
                std::memcpy(scratch.data() + size_t(py - b.y1) * w, s, size_t(w) * 4);
            else
                std::memcpy(target->Row(py) + b.x1, s, size_t(w) * 4);
        }
        if (same)
            for (int py = b.y1; py < b.y2; ++py)
                std::memcpy(target->Row(py) + b.x1, scratch.data() + size_t(py - b.y1) * w, size_t(w) * 4);
    }
    return true;
}

BOOL RopBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth, int srcHeight,
            DWORD rop) {
    if (!IsLiveDC(dest)) return FALSE;
    const uint8_t op = RopIndex(rop);
    // Decided before the source context is checked, so an operation that ignores the source works
    // with a null src.
    if (!RopUsesSource(op)) return PatBlt(dest, x, y, width, height, rop);
    if (!IsLiveDC(src)) return FALSE;
    // 0xCC is the plain source copy; any other operation needs the destination or pattern and
    // can't be a memory copy.
    if (op == 0xCC && width == srcWidth && height == srcHeight && FastCopy(dest, x, y, width, height, src, xSrc, ySrc))
        return TRUE;
    // The brush is resolved only for operations that read it.
    const TPattern pattern = RopUsesPattern(op) ? ResolveBrush(dest, dest->S.Brush) : TPattern{};
    TBlitSource s = SourceOf(src, xSrc, ySrc, srcWidth, srcHeight);
    if (!s.Bitmap) return FALSE;
    auto combine = [&](int px, int py, uint32_t sp, uint32_t dp) {
        const uint32_t p = pattern.Null ? 0 : pattern.At(px, py);
        return ApplyRop3(op, p, sp, dp);
    };
    if (!TransferUnscaled(dest, x, y, width, height, s, combine))
        Transfer(dest, x, y, width, height, s, dest->S.StretchMode, combine);
    return TRUE;
}

// Rows of a device-independent bitmap: stride in bytes, padded to 32 bits.
size_t DibStride(int width, int bits) { return ((size_t(width) * bits + 31) / 32) * 4; }

// Number of usable palette entries. A zero biClrUsed means the full table, 16 entries at 4 bits,
// and a larger count than the depth can address is cut, so 300 at 8 bits becomes 256.
int ColorTableSize(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    return h.biClrUsed ? int(std::min<DWORD>(h.biClrUsed, 1u << h.biBitCount)) : 1 << h.biBitCount;
}

}  // namespace

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    return RopBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    return RopBlt(dest, x, y, width, height, src, xSrc, ySrc, srcWidth, srcHeight, rop);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop) {
    // Without a mask there is no choice between two operations, so the high byte holding the
    // background one is dropped.
    if (!mask) return BitBlt(dest, x, y, width, height, src, xSrc, ySrc, rop & 0x00FFFFFF);
    auto* m = AsBitmap(mask);
    if (!IsLiveDC(dest) || !IsLiveDC(src) || !m) return FALSE;
    // The third byte is the operation where the mask is set, the high byte the one where it is
    // clear.
    const uint8_t fore = uint8_t((rop >> 16) & 0xFF), back = uint8_t((rop >> 24) & 0xFF);
    const TPattern pattern = ResolveBrush(dest, dest->S.Brush);
    TBlitSource s = SourceOf(src, xSrc, ySrc, width, height);
    if (!s.Bitmap) return FALSE;
    // Mask positions count in surface pixels from the destination corner. With the corner at
    // column 20 and xMask = 3, pixel 25 reads mask column 8.
    const POINT d0 = LogicalToSurface(dest, x, y);
    Transfer(dest, x, y, width, height, s, COLORONCOLOR, [&](int px, int py, uint32_t sp, uint32_t dp) {
        const int mx = xMask + (px - d0.x), my = yMask + (py - d0.y);
        // Pixels beyond the mask's edges count as clear and take the background operation.
        const bool set = mx >= 0 && my >= 0 && mx < m->Width && my < m->Height && (m->Row(my)[mx] & 0xFFFFFF) != 0;
        const uint32_t p = pattern.Null ? 0 : pattern.At(px, py);
        return ApplyRop3(set ? fore : back, p, sp, dp);
    });
    return TRUE;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
    auto* b = AsBitmap(bitmap);
    if (!b || !info || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40) return 0;
    // Without a buffer this is a query: the header is filled in and a requested depth is kept. The
    // positive height describes a bottom-up picture. A row of 10 pixels at 24 bits needs 30 bytes
    // and is counted as 32.
    if (!bits) {
        h.biWidth = b->Width;
        h.biHeight = b->Height;
        h.biPlanes = 1;
        if (h.biBitCount == 0) h.biBitCount = WORD(b->BitCount);
        h.biCompression = BI_RGB;
        h.biSizeImage = DWORD(DibStride(b->Width, h.biBitCount) * b->Height);
        return b->Height;
    }
    if (h.biWidth != b->Width || h.biPlanes != 1 || h.biCompression != BI_RGB) return 0;
    if (h.biBitCount != 32 && h.biBitCount != 24 && h.biBitCount != 1) return 0;
    const bool bottomUp = h.biHeight > 0;
    const int height = std::abs(h.biHeight);
    if (height != b->Height) return 0;
    const size_t stride = DibStride(b->Width, h.biBitCount);
    auto* out = static_cast<uint8_t*>(bits);
    int copied = 0;
    for (UINT line = start; line < start + lines && int(line) < height; ++line, ++copied) {
        const int y = bottomUp ? height - 1 - int(line) : int(line);
        const uint32_t* row = b->Row(y);
        uint8_t* dst = out + size_t(line - start) * stride;
        if (h.biBitCount == 32) {
            std::memcpy(dst, row, size_t(b->Width) * 4);
        } else if (h.biBitCount == 24) {
            for (int x = 0; x < b->Width; ++x) {
                dst[x * 3] = uint8_t(row[x]);
                dst[x * 3 + 1] = uint8_t(row[x] >> 8);
                dst[x * 3 + 2] = uint8_t(row[x] >> 16);
            }
        } else {
            // Bits are only ever set below, so the row has to start out clear.
            std::memset(dst, 0, stride);
            // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
            for (int x = 0; x < b->Width; ++x)
                if (row[x] & 0xFFFFFF) dst[x / 8] |= uint8_t(0x80 >> (x % 8));
            // The caller's info must have room for two colour entries, since both are written
            // here.
            info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
            (&info->bmiColors[0])[1] = RGBQUAD{255, 255, 255, 0};
        }
    }
    return copied;
}

// The reverse of GetDIBits, also accepting 4 and 8 bit palette pictures. The width must match the
// bitmap; rows past the end of either picture are ignored, and the result counts the rows stored.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
    auto* b = AsBitmap(bitmap);
    if (!b || !info || !bits || usage != DIB_RGB_COLORS) return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40 || h.biWidth != b->Width || h.biPlanes != 1 || h.biCompression != BI_RGB) return 0;
    const int bitCount = h.biBitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return 0;
    const bool bottomUp = h.biHeight > 0;
    const int height = std::abs(h.biHeight);
    const size_t stride = DibStride(h.biWidth, bitCount);
    // The colour table follows the header, whose own size field locates it, so longer header
    // versions work too.
    const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
    const int tableSize = ColorTableSize(h);
    auto paletteColor = [&](int index) -> uint32_t {
        // Indexes past the table give opaque black instead of reading beyond it.
        if (index >= tableSize) return 0xFF000000u;
        const RGBQUAD& q = colors[index];
        return 0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
    };
    const auto* in = static_cast<const uint8_t*>(bits);
    int copied = 0;
    for (UINT line = start; line < start + lines && int(line) < height && int(line) < b->Height; ++line, ++copied) {
        const int y = bottomUp ? b->Height - 1 - int(line) : int(line);
        uint32_t* row = b->Row(y);
        const uint8_t* src = in + size_t(line - start) * stride;
        for (int x = 0; x < b->Width; ++x) {
            uint32_t v;
            switch (bitCount) {
                // The only depth that keeps its own top byte; the others set it to 0xFF. Copying
                // bytes also avoids any alignment demand on the buffer.
                case 32: std::memcpy(&v, src + x * 4, 4); break;
                case 24: v = 0xFF000000u | (uint32_t(src[x * 3 + 2]) << 16) | (uint32_t(src[x * 3 + 1]) << 8) | src[x * 3]; break;
                case 8: v = paletteColor(src[x]); break;
                // The even pixel is in the high half: x = 5 reads the low half of byte 2.
                case 4: v = paletteColor((src[x / 2] >> ((x % 2) ? 0 : 4)) & 0x0F); break;
                default: v = paletteColor((src[x / 8] >> (7 - x % 8)) & 1); break;
            }
            if (b->BitCount == 1) v = (v & 0xFFFFFF) ? MonoWhite : MonoBlack;
            row[x] = v;
        }
    }
    return copied;
}

// Unpacks the whole picture into a temporary 32-bit bitmap, so StretchBlt deals with the scaling
// and the raster operation.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (!IsLiveDC(dc) || !info) return 0;
    const int height = std::abs(info->bmiHeader.biHeight);
    HBITMAP tmp = CreateBitmap(info->bmiHeader.biWidth, height, 1, 32, nullptr);
    if (!tmp) return 0;
    SetDIBits(dc, tmp, 0, UINT(height), bits, info, usage);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, tmp);
    // Source rows count from the bottom of a bottom-up picture.
    const int top = info->bmiHeader.biHeight > 0 ? height - ySrc - srcHeight : ySrc;
    // The temporary bitmap is stored top row first, hence the converted top: at height 100, ySrc =
    // 10 and srcHeight = 20 give rows 70 to 89.
    StretchBlt(dc, xDest, yDest, destWidth, destHeight, mem, xSrc, top, srcWidth, srcHeight, rop);
    // The bitmap must leave the memory context before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(tmp);
    return srcHeight;
}
