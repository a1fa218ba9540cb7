// The screen DC's reads. The first drawing of a screen DC composes the windows onto the screen
// surface and fills the overlay's transparent pixels from it, so the overlay holds the whole
// screen while screen DCs draw; when the last of them goes, the pixels that match the windows
// below become transparent again and only what was changed stays above the windows.
#include "platform/gdi/ScreenReads.h"

#include "platform/gdi/GdiFlush.h"

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Surface.h"

#include <algorithm>

namespace velmora::gdi {
namespace {

struct TComposition {
    void (*Composer)() = nullptr;
    void (*Listener)() = nullptr;
    int Holders = 0;     // screen DCs that composed and are still alive
    bool Drawn = false;  // a screen DC was drawn on since the listener last heard
    bool Stays = false;  // drawing stayed above the windows when the last screen DC went
};

TComposition& Composition() {
    static TComposition composition;
    return composition;
}

void Tell() {
    TComposition& c = Composition();
    c.Drawn = false;
    if (c.Listener) c.Listener();
}

}  // namespace

void SetScreenComposer(void (*composer)()) { Composition().Composer = composer; }

void ComposeScreenSurface() {
    // While a screen DC draws, the surface is composed already, and its drawing lies above it.
    TComposition& c = Composition();
    if (c.Holders == 0 && c.Composer) c.Composer();
}

void SetScreenDrawingListener(void (*listener)()) { Composition().Listener = listener; }

bool ScreenDrawingShows() { return Composition().Holders > 0 || Composition().Stays; }

void NoteScreenDrawing() { Composition().Drawn = true; }

void NoteScreenOverlayCleared() { Composition().Stays = false; }

void OverlayScreenDrawing(uint32_t* pixels, int width, int height, int stride, int left, int top) {
    if (!ScreenDrawingShows() || !pixels) return;
    const bool whole = Composition().Holders > 0;
    const TPixelAccess over = BitmapPixels(GetScreenOverlay());
    for (int y = std::max(0, -top); y < height && top + y < over.Height; ++y) {
        const uint32_t* from = over.Row(top + y);
        uint32_t* to = pixels + size_t(y) * size_t(stride);
        for (int x = std::max(0, -left); x < width && left + x < over.Width; ++x) {
            const uint32_t o = from[left + x];
            if (whole || (o >> 24)) to[x] = o | 0xFF000000u;
        }
    }
}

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
    bool stays = false;
    for (int y = 0; y < over.Height; ++y) {
        uint32_t* row = over.Row(y);
        const uint32_t* below = base.Row(y);
        for (int x = 0; x < over.Width; ++x) {
            row[x] = SameRgb(row[x], below[x]) ? 0u : (row[x] | 0xFF000000u);
            stays = stays || row[x] != 0;
        }
    }
    c.Stays = stays;
    Tell();
}

}  // namespace velmora::gdi

// The pixels are there already; a presenter may now show the screen's.
BOOL GdiFlush() {
    if (velmora::gdi::Composition().Drawn) velmora::gdi::Tell();
    return TRUE;
}
