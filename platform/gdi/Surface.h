#pragma once
// What the window system, presenters and tests need beyond the drawing interface: device
// contexts over a window's part of a surface, direct pixel access, the screen surface with its
// overlay, and PNG files of surfaces.
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::gdi {

// A DC that draws on a surface bitmap (a top-level window's back buffer or the screen):
// device (0, 0) lies at Origin on the surface, and nothing outside Visible (surface
// coordinates; nullptr for the whole surface) is touched. The region is copied. Bitmaps
// cannot be selected into such a DC; DeleteDC frees it.
HDC CreateSurfaceDC(HBITMAP surface, POINT origin, HRGN visible);
// Moves or re-limits a surface DC (for example after the window moved).
BOOL SetSurfaceDCArea(HDC dc, POINT origin, HRGN visible);
// Where device (0, 0) of the DC lies on its surface (0, 0 for memory DCs).
POINT GetDCOrigin(HDC dc);
HBITMAP GetDCSurface(HDC dc);

// A 32-bit bitmap of the given size (opaque black); the pixels are reachable through
// BitmapPixels. Width and height must be positive.
HBITMAP CreateSurfaceBitmap(int width, int height);
// Direct access to a bitmap's pixels: 0xAARRGGBB values, rows from the top of the picture.
// Row(y) is valid until the bitmap is deleted. Monochrome bitmaps hold black and white.
struct TPixelAccess {
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    uint32_t* Row(int y) const;
    uint32_t At(int x, int y) const { return Row(y)[x]; }
    COLORREF ColorAt(int x, int y) const;
    // The colours of a rectangle, row by row from its top (pixels outside the bitmap read black):
    // what a test compares, read in one call rather than a call a pixel.
    std::vector<COLORREF> ColorsIn(const RECT& r) const;
    void* Object = nullptr;
    explicit operator bool() const { return Object != nullptr; }
};
TPixelAccess BitmapPixels(HBITMAP bitmap);
// The pixels of the bitmap selected into a memory DC, or of a surface DC's surface.
TPixelAccess DCPixels(HDC dc);

// The rectangles a region is made of, in bands from the top, left to right within a band.
std::vector<RECT> RegionRects(HRGN region);

// The screen: one surface the window system composes the top-level windows onto, and an
// overlay above it that drawing on the screen DC (GetDC of no window) writes to. A capture
// reads the screen with the overlay on top; the overlay's transparent pixels (alpha 0) show
// what lies below. A size whose pictures cannot be had fails as the system's allocations fail
// (last error ERROR_NOT_ENOUGH_MEMORY), and the screen keeps the size it had.
bool SetScreenSize(int width, int height);
SIZE GetScreenSize();
HBITMAP GetScreenSurface();
HBITMAP GetScreenOverlay();
// A DC over the screen overlay; it starts transparent, so what is drawn on it floats above
// the windows until ClearScreenOverlay.
HDC CreateScreenOverlayDC();
void ClearScreenOverlay();
// The screen as seen: the surface with the overlay's opaque pixels over it, into a new bitmap.
HBITMAP CaptureScreen();

// PNG files of bitmaps (alpha ignored: surfaces are shown opaque). False with a message on failure.
bool SaveBitmapToPng(HBITMAP bitmap, const std::string& path, std::string* error = nullptr);
// A new 32-bit bitmap from a PNG file, nullptr with a message on failure.
HBITMAP LoadBitmapFromPng(const std::string& path, std::string* error = nullptr);

}  // namespace velmora::gdi
