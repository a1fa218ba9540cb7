/*
 * Moves bitmap pixels to and from a 32-bit array, copies a screen rectangle into a bitmap, and
 * darkens the pixels around a body to form a shadow. The shadow step loads the whole bitmap into a
 * TBitmapDIBits, changes the array through ScalePixel and writes it back once at the end. Array
 * rows run bottom-up while rectangles count from the top, so the shadow step flips rows.
 */
#include "rtl/RT_ImageProcessing.h"

#include "platform/gdi/ScreenReads.h"
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <cmath>

namespace {

// A positive biHeight means bottom-up rows, which the flip in DrawDropShadow relies on. At 32 bits
// a pixel, rows need no padding and lie exactly width pixels apart.
BITMAPINFO HeaderFor(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biSizeImage = DWORD(width) * DWORD(height) * 4;
    return info;
}

}  // namespace

void TBitmapDIBits::SetSize(int32_t width, int32_t height) {
    // A negative size counts as zero here and leaves the array empty, though Width and Height keep
    // the raw values; load and save therefore test Pixels.empty() before calling GDI.
    Pixels.resize(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
    Width = width;
    Height = height;
}

void TBitmapDIBits::LoadFromBitmap(TBitmap& bitmap) {
    SetSize(bitmap.Width(), bitmap.Height());
    if (Pixels.empty()) return;
    BITMAPINFO info = HeaderFor(Width, Height);
    GetDIBits(bitmap.Canvas().Handle(), bitmap.Handle(), 0, UINT(Height), Pixels.data(), &info, DIB_RGB_COLORS);
}

void TBitmapDIBits::SaveToBitmap(TBitmap& bitmap) const {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(Width, Height);
    if (Pixels.empty()) return;
    BITMAPINFO info = HeaderFor(Width, Height);
    SetDIBits(bitmap.Canvas().Handle(), bitmap.Handle(), 0, UINT(Height), Pixels.data(), &info, DIB_RGB_COLORS);
}

RECT InflateShadowRect(const RECT& r) { return RECT{r.left - 4, r.top - 4, r.right + 8, r.bottom + 8}; }

RECT DeflateShadowRect(const RECT& r) { return RECT{r.left + 4, r.top + 4, r.right - 8, r.bottom - 8}; }

void CaptureScreenRect(TBitmap& bitmap, const RECT& rect) {
    bitmap.SetSize(rect.right - rect.left + 1, rect.bottom - rect.top + 1);
    if (bitmap.Empty()) return;
    // The windows as they show now: the surface holds them only as last composed.
    velmora::gdi::ComposeScreenSurface();
    // Only the rectangle is read: the screen with its overlay's opaque pixels on top, as a
    // capture of the whole screen shows it.
    const velmora::gdi::TPixelAccess base = velmora::gdi::BitmapPixels(velmora::gdi::GetScreenSurface());
    const velmora::gdi::TPixelAccess over = velmora::gdi::BitmapPixels(velmora::gdi::GetScreenOverlay());
    const velmora::gdi::TPixelAccess dst = velmora::gdi::BitmapPixels(bitmap.Handle());
    // One x and y index both surfaces, so their sizes must agree; otherwise the GDI copy below
    // does the work.
    if (base && over && dst && dst.BitCount == 32 && over.Width == base.Width && over.Height == base.Height) {
        const int left = std::max<int>(rect.left, 0), right = std::min<int>(rect.right + 1, base.Width);
        const int top = std::max<int>(rect.top, 0), bottom = std::min<int>(rect.bottom + 1, base.Height);
        for (int y = top; y < bottom; ++y) {
            const uint32_t* b = base.Row(y);
            const uint32_t* o = over.Row(y);
            // Shifted back by rect.left so that screen x indexes the target row: with left = 10, x
            // = 10 writes column 0.
            uint32_t* d = dst.Row(y - rect.top) - rect.left;
            for (int x = left; x < right; ++x) d[x] = ((o[x] >> 24) ? o[x] : b[x]) | 0xFF000000u;
        }
        return;
    }
    HBITMAP screen = velmora::gdi::CaptureScreen();
    HDC screenDC = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(screenDC, screen);
    BitBlt(bitmap.Canvas().Handle(), 0, 0, bitmap.Width(), bitmap.Height(), screenDC, rect.left, rect.top, SRCCOPY);
    // The old object goes back first, because GDI does not delete a bitmap still selected into a
    // device context.
    SelectObject(screenDC, old);
    DeleteDC(screenDC);
    DeleteObject(screen);
}

uint32_t ScalePixel(uint32_t pixel, long double factor) {
    // Round half to even by hand: nearbyint on long double costs hundreds of nanoseconds, and a
    // hint's shadow scales thousands of pixels.
    auto scale = [factor](uint32_t channel) -> uint32_t {
        const long double v = static_cast<long double>(channel) * factor;
        // Tested before the cast to uint32_t, which is undefined for NaN and out-of-range values.
        if (!(v > 0)) return 0;  // negative, zero or NaN
        if (v >= 255) return 255;
        uint32_t whole = uint32_t(v);
        const long double rest = v - whole;
        // 3 x 0.5 = 1.5 goes up to 2, while 5 x 0.5 = 2.5 stays at the even 2.
        if (rest > 0.5L || (rest == 0.5L && (whole & 1))) ++whole;
        return std::min<uint32_t>(whole, 255);
    };
    return (scale((pixel >> 16) & 0xFF) << 16) | (scale((pixel >> 8) & 0xFF) << 8) | scale(pixel & 0xFF);
}

void DrawDropShadow(TBitmap& bitmap, const RECT& body) {
    TBitmapDIBits dib(bitmap);
    auto darken = [&](int x, int y, long double f) {
        // The upper and left sides of rings 1 to 4 partly fall inside the body and are skipped,
        // which leaves the shadow heavier to the right and below.
        if (x >= body.left && x <= body.right && y >= body.top && y <= body.bottom) return;
        if (x < 0 || y < 0 || x >= dib.Width || y >= dib.Height) return;
        const int row = dib.Height - 1 - y;
        dib.SetPixel(x, row, ScalePixel(dib.GetPixel(x, row), f));
    };
    for (int i = 1; i <= 8; ++i) {
        // Runs from 0.5625 at i = 1 to 1.0 at i = 8, so the shadow fades outwards and the last
        // ring keeps its colours. The rings are nested without overlap, so no pixel is darkened
        // twice.
        const long double f = 0.5L + i * 0.5L / 8;
        const int left = body.left + 4 - i, right = body.right + i;
        const int top = body.top + 4 - i, bottom = body.bottom + i;
        // The outline as a set of pixels: a ring one line high or one column wide is drawn once.
        for (int x = left; x <= right; ++x) {
            darken(x, top, f);
            if (bottom != top) darken(x, bottom, f);
        }
        for (int y = top + 1; y < bottom; ++y) {
            darken(left, y, f);
            if (right != left) darken(right, y, f);
        }
    }
    dib.SaveToBitmap(bitmap);
}
