#pragma once
// The pixel transfer behind the blits and blends (platform/gdi only).
#include "platform/gdi/GdiInternal.h"

#include <functional>

namespace velmora::gdi {

// A source rectangle in its bitmap's coordinates (translations of the source DC applied).
struct TBlitSource {
    const TBitmapObject* Bitmap = nullptr;
    double X = 0, Y = 0, Width = 0, Height = 0;
    bool Mono = false;
    uint32_t BkPixel = 0;  // the source DC's background colour: white when copied to monochrome
};
TBlitSource SourceOf(HDC src, int x, int y, int width, int height);

// Combines a source pixel (converted to the destination's depth) with a destination pixel.
using TPixelOp = std::function<uint32_t(int px, int py, uint32_t src, uint32_t dst)>;

// Maps every destination pixel of the logical rectangle (through the DC's mapping, inside its
// clip) to the source and writes op's result. Stretches by nearest pixel, or by the mean of the
// covered pixels in HALFTONE mode when shrinking; quarter turns of the world transform rotate.
void Transfer(HDC dest, int x, int y, int width, int height, const TBlitSource& src, int stretchMode,
              const TPixelOp& op);

// The common case of Transfer without stretching or turning: both DCs only translate. Answers
// false (and does nothing) when that is not the case.
template <class Op>
bool TransferUnscaled(HDC dest, int x, int y, int width, int height, const TBlitSource& src, Op op) {
    TBitmapObject* target = TargetOf(dest);
    if (!target || !src.Bitmap || width <= 0 || height <= 0 || src.Width != width || src.Height != height) return false;
    const TMapping m = SurfaceMapping(dest);
    if (m.M11 != 1 || m.M22 != 1 || m.M12 != 0 || m.M21 != 0) return false;
    const int dx = x + int(m.Dx), dy = y + int(m.Dy);
    const int shiftX = int(src.X) - dx, shiftY = int(src.Y) - dy;
    if (double(shiftX + dx) != src.X || double(shiftY + dy) != src.Y) return false;
    const TBitmapObject& sb = *src.Bitmap;
    TRegion area(RECT{dx, dy, dx + width, dy + height});
    area.Intersect(EffectiveClip(dest));
    area.Intersect(RECT{-shiftX, -shiftY, sb.Width - shiftX, sb.Height - shiftY});
    const bool destMono = target->BitCount == 1;
    const uint32_t fore = TargetPixel(dest, dest->S.TextColor), back = TargetPixel(dest, dest->S.BkColor);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&area.R, &count);
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int py = b.y1; py < b.y2; ++py) {
            uint32_t* row = target->Row(py);
            const uint32_t* srow = sb.Row(py + shiftY) + shiftX;
            for (int px = b.x1; px < b.x2; ++px) {
                uint32_t sp = srow[px];
                if (src.Mono && !destMono) sp = (sp & 0xFFFFFF) ? back : fore;
                else if (!src.Mono && destMono) sp = SameRgb(sp, src.BkPixel) ? MonoWhite : MonoBlack;
                uint32_t out = op(px, py, sp, row[px]);
                if (destMono) out = (out & 0xFFFFFF) ? MonoWhite : MonoBlack;
                row[px] = out;
            }
        }
    }
    return true;
}

}  // namespace velmora::gdi
