#pragma once
// The text run shared by ExtTextOutW and DrawTextW (platform/gdi only).
#include "platform/gdi/GdiInternal.h"

namespace velmora::gdi {

// A one-pixel line under part of a run (the accelerator character), offsets from the run's left.
struct TExtraLine {
    int X = 0;
    int Width = 0;
};

void DrawTextRun(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, int count, const int* dx,
                 const TExtraLine* extra);

}  // namespace velmora::gdi
