/*
 * Does colour arithmetic channel by channel, answers the two hint colours and draws a single line
 * of text into a rectangle. The calculations first resolve their colours with ColorToRGB, so a
 * system colour becomes red, green and blue before its bytes are taken apart. ScaleColor and
 * BlendColors bring their floating-point results back into a byte through ClampChannel, while
 * LightenColor saturates in integers.
 */
#include "rtl/RT_ClientProcs.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/Rounding.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/MessageQueue.h"

#include <algorithm>

namespace {

// Rounds and clamps in 64 bits before narrowing, so a large product saturates instead of wrapping:
// 200 * 1.5 = 300 becomes 255, and a negative factor gives 0.
BYTE ClampChannel(double value) {
    const int64_t rounded = Round(value);
    return BYTE(std::clamp<int64_t>(rounded, 0, 255));
}

}  // namespace

TColor ScaleColor(TColor Color, double Factor) {
    const COLORREF rgb = ColorToRGB(Color);
    return TColor(RGB(ClampChannel(GetRValue(rgb) * Factor), ClampChannel(GetGValue(rgb) * Factor),
                      ClampChannel(GetBValue(rgb) * Factor)));
}

TColor BlendColors(TColor First, TColor Second) {
    const COLORREF a = ColorToRGB(First), b = ColorToRGB(Second);
    // The weights 76 and 179 add up to 255, so a colour blended with itself comes back unchanged.
    // First counts for about 30 percent: x = 255 with y = 0 gives 76.
    auto blend = [](BYTE x, BYTE y) { return ClampChannel((x * 76.0 + y * 179.0) / 255.0); };
    return TColor(RGB(blend(GetRValue(a), GetRValue(b)), blend(GetGValue(a), GetGValue(b)),
                      blend(GetBValue(a), GetBValue(b))));
}

TColor LightenColor(TColor Color, uint8_t Amount) {
    const COLORREF rgb = ColorToRGB(Color);
    // Compares in int before adding, so the byte cannot wrap: with Amount 100 a channel of 200 is
    // not below 155 and becomes 255, while 100 becomes 200.
    auto lighten = [Amount](BYTE channel) { return channel < 255 - Amount ? BYTE(channel + Amount) : BYTE(255); };
    return TColor(RGB(lighten(GetRValue(rgb)), lighten(GetGValue(rgb)), lighten(GetBValue(rgb))));
}

TColor GetHintBackgroundColor() { return TColor(RGB(196, 183, 157)); }
TColor GetHintTextColor() { return TColor(RGB(81, 81, 81)); }

// The queue hands out only paint messages here; a quit message stays for the loop that ends on it.
void ProcessPaintMessages() { velmora::win::ProcessPaintMessages(); }

void DrawTextInRect(TCanvas& Canvas, const RECT& Rect, TColor TextColor, int Alignment, std::string_view Text) {
    Canvas.Font().SetColor(TextColor);
    RECT r = Rect;
    r.left += 2;
    r.right -= 2;
    UINT format = DT_SINGLELINE | DT_VCENTER;
    if (Alignment == 1)
        format |= DT_RIGHT;
    else if (Alignment == 2)
        format |= DT_CENTER;
    else
        format |= DT_LEFT;
    // DrawTextW works on the bare device context, so the canvas must first select its font and the
    // colour set above into the handle.
    Canvas.RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid | TCanvas::csBrushValid);
    const std::u16string text = velmora::rtl::Utf8ToUtf16(Text);
    DrawTextW(Canvas.Handle(), text.c_str(), int(text.size()), &r, format);
}
