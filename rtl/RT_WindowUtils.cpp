#include "rtl/RT_WindowUtils.h"

void SaveClipRegion(HDC dc, const RECT& rect, HRGN& saved, bool exclude) {
    saved = CreateRectRgn(0, 0, 0, 0);
    if (GetClipRgn(dc, saved) != 1) {
        DeleteObject(saved);
        saved = nullptr;
    }
    if (exclude)
        ExcludeClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    else
        IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

void RestoreClipRegion(HDC dc, HRGN& saved) {
    SelectClipRgn(dc, saved);
    if (saved) DeleteObject(saved);
    saved = nullptr;
}
