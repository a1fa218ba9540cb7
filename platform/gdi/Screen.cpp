// The screen surface, its overlay, surface bitmaps and direct pixel access.
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Surface.h"
#include "platform/win/WinError.h"

#include <algorithm>

namespace velmora::gdi {
namespace {

// Keeps the process's one screen as two 32-bit pictures of equal size: the surface that carries
// the windows and an overlay for drawing above them. They are built at the first request for
// either, or by SetScreenSize, and a new size replaces both, so handles and pixel access must then
// be fetched again. Overlay alpha decides what CaptureScreen shows, except while ScreenComposed is
// true and the overlay holds the whole screen.
struct TScreen {
    HBITMAP Surface = nullptr;
    HBITMAP Overlay = nullptr;
    int Width = 1024;
    int Height = 768;
};

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

// The screen's two pictures at a size, filled as a new screen shows; false (and nothing kept) when
// either cannot be had.
bool MakePictures(TScreen& s, int width, int height) {
    // Both new pictures exist before the old ones are touched, so a failure leaves the screen as
    // it was.
    HBITMAP surface = CreateSurfaceBitmap(width, height);
    HBITMAP overlay = surface ? CreateSurfaceBitmap(width, height) : nullptr;
    if (!overlay) {
        if (surface) DeleteObject(surface);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    for (HBITMAP* b : {&s.Surface, &s.Overlay}) {
        if (*b) {
            AsBitmap(*b)->Stock = false;
            DeleteObject(*b);
        }
    }
    s.Surface = surface;
    s.Overlay = overlay;
    s.Width = width;
    s.Height = height;
    AsBitmap(s.Surface)->Stock = true;
    AsBitmap(s.Overlay)->Stock = true;
    // Must follow the assignment of Overlay, as it works on Screen().Overlay; a new surface bitmap
    // is opaque black and would otherwise hide the windows.
    ClearScreenOverlay();
    // The desktop shows its colour until windows cover it.
    TPixelAccess px = BitmapPixels(s.Surface);
    const uint32_t desktop = ColorToPixel(GetSysColor(COLOR_DESKTOP));
    for (int y = 0; y < px.Height; ++y) std::fill(px.Row(y), px.Row(y) + px.Width, desktop);
    return true;
}

void MakeScreen() {
    TScreen& s = Screen();
    if (!s.Surface) MakePictures(s, s.Width, s.Height);
}

}  // namespace

uint32_t* TPixelAccess::Row(int y) const { return static_cast<TBitmapObject*>(Object)->Row(y); }

COLORREF TPixelAccess::ColorAt(int x, int y) const { return PixelToColor(At(x, y)); }

std::vector<COLORREF> TPixelAccess::ColorsIn(const RECT& r) const {
    const int width = std::max(0, int(r.right - r.left)), height = std::max(0, int(r.bottom - r.top));
    std::vector<COLORREF> colours(size_t(width) * size_t(height), RGB(0, 0, 0));
    if (!Object) return colours;
    const int left = std::max(0, int(r.left)), right = std::min(Width, int(r.right));
    if (left >= right) return colours;  // wholly left or right of the bitmap: no row to copy
    for (int y = std::max(0, int(r.top)); y < std::min(Height, int(r.bottom)); ++y) {
        const uint32_t* row = Row(y);
        // Clipped pixels keep their place in the result: for columns -2 to 3 of a wider bitmap,
        // width is 5 and left is 0, so copying starts at offset 2 and the first two entries stay
        // black.
        COLORREF* out = colours.data() + size_t(y - r.top) * size_t(width) + size_t(left - r.left);
        for (int x = left; x < right; ++x) *out++ = PixelToColor(row[x]);
    }
    return colours;
}

// Anything that is not a bitmap gives an accessor of zero height, so loops over Height do nothing;
// Row must not be called on it.
TPixelAccess BitmapPixels(HBITMAP bitmap) {
    TPixelAccess access;
    auto* b = AsBitmap(bitmap);
    if (!b) return access;
    access.Width = b->Width;
    access.Height = b->Height;
    access.BitCount = b->BitCount;
    access.Object = b;
    return access;
}

TPixelAccess DCPixels(HDC dc) {
    TBitmapObject* b = TargetOf(dc);
    return b ? BitmapPixels(b) : TPixelAccess{};
}

HBITMAP CreateSurfaceBitmap(int width, int height) {
    TBitmapObject* b = NewBitmap(width, height, 32);
    if (b) std::fill(b->Storage.begin(), b->Storage.end(), 0xFF000000u);
    return b;
}

bool SetScreenSize(int width, int height) {
    TScreen& s = Screen();
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Before the pictures exist, even the default size goes on to build them; afterwards the same
    // size keeps what is drawn.
    if (s.Surface && s.Width == width && s.Height == height) return true;
    return MakePictures(s, width, height);
}

SIZE GetScreenSize() { return SIZE{Screen().Width, Screen().Height}; }

HBITMAP GetScreenSurface() {
    MakeScreen();
    return Screen().Surface;
}

HBITMAP GetScreenOverlay() {
    MakeScreen();
    return Screen().Overlay;
}

HDC CreateScreenOverlayDC() {
    HDC dc = CreateSurfaceDC(GetScreenOverlay(), POINT{0, 0}, nullptr);
    if (dc) dc->ScreenOverlay = true;
    return dc;
}

void ClearScreenOverlay() {
    TPixelAccess px = BitmapPixels(Screen().Overlay);
    // While a screen DC holds the composed screen, cleared means the windows again.
    if (ScreenComposed()) {
        // A transparent pixel would be captured as black while composed, so the overlay is
        // refilled from the surface. Stays is left alone, because EndScreenComposition works it
        // out from the pixels.
        TPixelAccess base = BitmapPixels(Screen().Surface);
        for (int y = 0; y < px.Height; ++y) std::copy(base.Row(y), base.Row(y) + px.Width, px.Row(y));
        return;
    }
    for (int y = 0; y < px.Height; ++y) std::fill(px.Row(y), px.Row(y) + px.Width, 0u);
    NoteScreenOverlayCleared();
}

HBITMAP CaptureScreen() {
    MakeScreen();
    const TScreen& s = Screen();
    HBITMAP out = CreateSurfaceBitmap(s.Width, s.Height);
    TPixelAccess dst = BitmapPixels(out), base = BitmapPixels(s.Surface), over = BitmapPixels(s.Overlay);
    // A screen DC at work holds the whole screen in the overlay (inversions may clear its alpha).
    const bool composed = ScreenComposed();
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            const uint32_t o = over.At(x, y);
            // Alpha is a switch, not a blend: an overlay pixel 0x00FF0000 gives way to the
            // surface, but while composed it comes out as 0xFFFF0000.
            dst.Row(y)[x] = (composed || (o >> 24)) ? (o | 0xFF000000u) : (base.At(x, y) | 0xFF000000u);
        }
    return out;
}

}  // namespace velmora::gdi
