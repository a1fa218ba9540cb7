#pragma once
// Window utilities shared by the form runtime and the control library. Here: saving the clip
// region of a device context while drawing is limited to (or kept out of) a rectangle.
#include "platform/gdi/Gdi.h"

// Saved receives a copy of the DC's own clip region (nullptr when it has none); then the
// rectangle is excluded from the clip area (exclude) or the clip area is narrowed to it.
void SaveClipRegion(HDC dc, const RECT& rect, HRGN& saved, bool exclude);
// Selects saved back as the clip region (nullptr removes clipping) and deletes it.
void RestoreClipRegion(HDC dc, HRGN& saved);

// Saves on construction and restores on every way out of a scope.
class TClipRegionGuard {
public:
    TClipRegionGuard(HDC dc, const RECT& rect, bool exclude) : FDC(dc) { SaveClipRegion(dc, rect, FSaved, exclude); }
    ~TClipRegionGuard() { RestoreClipRegion(FDC, FSaved); }
    TClipRegionGuard(const TClipRegionGuard&) = delete;
    TClipRegionGuard& operator=(const TClipRegionGuard&) = delete;

private:
    HDC FDC;
    HRGN FSaved = nullptr;
};
