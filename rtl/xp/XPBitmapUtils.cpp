/*
 * Recolours 32-bit bitmaps in place through one shared loop, which checks the pixel format before
 * it changes anything.
 */
#include "rtl/xp/XPBitmapUtils.h"

#include "rtl/xp/XPUtils.h"

namespace {

template <class Pixel>
void ForEachPixel(TBitmap& bitmap, Pixel pixel) {
    if (bitmap.PixelFormat() != pf32bit) throw EInvalidGraphicOperation("The bitmap must have 32 bits per pixel");
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint32_t p = row[x];
            row[x] = pixel(p, GrayLevel(BYTE(p >> 16), BYTE(p >> 8), BYTE(p)));
        }
    }
}

uint32_t Grey(uint32_t level) { return (level << 16) | (level << 8) | level; }

}  // namespace

void GrayscaleBitmap32(TBitmap& bitmap) {
    ForEachPixel(bitmap, [](uint32_t p, uint32_t y) { return (p & 0xFF000000u) | Grey(y); });
}

void DisabledBitmap32(TBitmap& bitmap) {
    // Level 0 gives 255 - 765 / 5 = 102 and 255 stays 255, so dark pixels fade most.
    ForEachPixel(bitmap, [](uint32_t, uint32_t y) { return Grey(255 - (255 - y) * 3 / 5); });
}
