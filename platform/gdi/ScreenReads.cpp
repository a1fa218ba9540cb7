// The screen DC's reads. The first drawing of a screen DC composes the windows onto the screen
// surface and fills the overlay's transparent pixels from it, so the overlay holds the whole
// screen while screen DCs draw; when the last of them goes, the pixels that match the windows
// below become transparent again and only what was changed stays above the windows.
#include "platform/gdi/ScreenReads.h"

#include "platform/gdi/GdiFlush.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Surface.h"

namespace velmora::gdi {
namespace {

struct TComposition {
    void (*Composer)() = nullptr;
    int Holders = 0;  // screen DCs that composed and are still alive
};

TComposition& Composition() {
    static TComposition composition;
    return composition;
}

}  // namespace

void SetScreenComposer(void (*composer)()) { Composition().Composer = composer; }

bool ScreenComposed() { return Composition().Holders > 0; }

void ComposeScreenUnderOverlay(HDC dc) {
    TComposition& c = Composition();
    dc->ScreenComposed = true;
    if (c.Holders++ > 0) return;
    if (c.Composer) c.Composer();
    TPixelAccess over = BitmapPixels(GetScreenOverlay()), base = BitmapPixels(GetScreenSurface());
    for (int y = 0; y < over.Height; ++y) {
        uint32_t* row = over.Row(y);
        const uint32_t* below = base.Row(y);
        for (int x = 0; x < over.Width; ++x)
            row[x] = (row[x] >> 24) ? (row[x] | 0xFF000000u) : (below[x] | 0xFF000000u);
    }
}

void EndScreenComposition(HDC dc) {
    if (!dc->ScreenComposed) return;
    dc->ScreenComposed = false;
    TComposition& c = Composition();
    if (--c.Holders > 0) return;
    TPixelAccess over = BitmapPixels(GetScreenOverlay()), base = BitmapPixels(GetScreenSurface());
    for (int y = 0; y < over.Height; ++y) {
        uint32_t* row = over.Row(y);
        const uint32_t* below = base.Row(y);
        for (int x = 0; x < over.Width; ++x) row[x] = SameRgb(row[x], below[x]) ? 0u : (row[x] | 0xFF000000u);
    }
}

}  // namespace velmora::gdi

BOOL GdiFlush() { return TRUE; }
