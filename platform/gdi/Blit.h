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

}  // namespace velmora::gdi
