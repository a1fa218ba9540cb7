#include "rtl/Rt_forms.h"

#include "rtl/RT_ClientProcs.h"

#include <algorithm>
#include <cstdlib>

void GetPanelFaceAndShadowColors(TColor& Face, TColor& Shadow) {
    Face = TColor(ColorToRGB(clBtnFace));
    const COLORREF shadow = ColorToRGB(clBtnShadow);
    const int r = GetRValue(shadow), g = GetGValue(shadow), b = GetBValue(shadow);
    Shadow = TColor(shadow);
    if (std::abs(r - g) <= 3 && std::abs(r - b) <= 3) {
        const int v = std::max((r + g + b) / 3, 150);
        // A light grey stays light: red stops at white instead of wrapping round to dark.
        Shadow = TColor(RGB(BYTE(std::min(v + 4, 255)), BYTE(v), BYTE(v - 7)));
    }
}

TColor GetDarkShadowColor() { return ScaleColor(clBtnShadow, 0.9); }
