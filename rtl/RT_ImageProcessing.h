#pragma once
// Pixel-level access to a bitmap and the soft drop shadow of the hint windows.
#include "platform/vcl/Graphics.h"

#include <vector>

using TARGBArray = std::vector<uint32_t>;

// The pixels of a bitmap as a device-independent array: rows bottom-up, 0x00RRGGBB values.
class TBitmapDIBits : public TObject {
public:
    TBitmapDIBits() = default;
    explicit TBitmapDIBits(TBitmap& bitmap) { LoadFromBitmap(bitmap); }

    TARGBArray Pixels;
    int32_t Width = 0;
    int32_t Height = 0;

    // Existing contents are not arranged to fit the new size.
    void SetSize(int32_t width, int32_t height);
    // Row counts from the bottom line; the caller keeps x and row inside the array.
    uint32_t GetPixel(int32_t x, int32_t row) const { return Pixels[size_t(x) + size_t(row) * size_t(Width)]; }
    void SetPixel(int32_t x, int32_t row, uint32_t value) { Pixels[size_t(x) + size_t(row) * size_t(Width)] = value; }
    void LoadFromBitmap(TBitmap& bitmap);
    // The bitmap becomes 32 bits per pixel of the array's size.
    void SaveToBitmap(TBitmap& bitmap) const;
};

// The area a body and its shadow need, and the body inside such an area.
RECT InflateShadowRect(const RECT& rect);
RECT DeflateShadowRect(const RECT& rect);
// Sizes the bitmap to the rectangle, its right and bottom edges included, and copies the
// screen there.
void CaptureScreenRect(TBitmap& bitmap, const RECT& rect);
// Red, green and blue each times the factor, rounded half to even and capped at 255; top byte 0.
uint32_t ScalePixel(uint32_t pixel, long double factor);
// Darkens eight one-pixel rings around the body (inclusive rectangle, top-down coordinates):
// ring i by 0.5 + i x 0.5 / 8, from 4 pixels left and above to 8 pixels right and below.
void DrawDropShadow(TBitmap& bitmap, const RECT& body);
