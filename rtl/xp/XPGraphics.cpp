/*
 * Draws and measures text through GDI, places a button's glyph and caption, fills gradients, blits
 * with a colour key or alpha, and builds byte keys that sort mixed text and numbers. Drawing and
 * measuring of plain text take their DrawTextW flags from one helper, so wrapping and ellipsis
 * follow the same rules in both, and the button layout measures its caption the same way.
 * Gradients go through two function pointers, the state shared here, which LoadGradientFill sets
 * as a pair. Comparing two values encodes both as keys and compares the bytes.
 */
#include "rtl/xp/XPGraphics.h"

#include "platform/gdi/Surface.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/SmoothText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using TRectFill = void (*)(TCanvas& canvas, const RECT& rect, TColor beginColor, TColor endColor, bool horizontal);
using TCornerFill = void (*)(HDC dc, const RECT& rect, TColor c1, TColor c2, float tl, float tr, float bl, float br);

// GDI vertex channels are 16 bits wide, so the byte goes into the high half: 128 (0x80) becomes
// 0x8000 and 255 becomes 0xFF00.
COLOR16 Wide(BYTE channel) { return COLOR16(channel << 8); }

void Shift(RECT& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// ColorToRGB comes first because a TColor may stand for a system colour, whose channels can't be
// read from the value itself.
TRIVERTEX Vertex(LONG x, LONG y, TColor color) {
    const COLORREF c = ColorToRGB(color);
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    v.Red = Wide(GetRValue(c));
    v.Green = Wide(GetGValue(c));
    v.Blue = Wide(GetBValue(c));
    v.Alpha = 0;
    return v;
}

// Two opposite corners are enough for a rectangle mesh; the mode flag decides whether the colour
// runs from left to right or from top to bottom.
void SystemRectFill(TCanvas& canvas, const RECT& r, TColor beginColor, TColor endColor, bool horizontal) {
    TRIVERTEX v[2] = {Vertex(r.left, r.top, beginColor), Vertex(r.right, r.bottom, endColor)};
    GRADIENT_RECT mesh{0, 1};
    GradientFill(canvas.Handle(), v, 2, &mesh, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

// One line set pixel by pixel, then copied line by line.
void OwnRectFill(TCanvas& canvas, const RECT& r, TColor beginColor, TColor endColor, bool horizontal) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // An empty or inverted rectangle draws nothing; below this line n is at least 1.
    if (w <= 0 || h <= 0) return;
    const COLORREF b = ColorToRGB(beginColor), e = ColorToRGB(endColor);
    const int n = horizontal ? w : h;
    HDC dc = canvas.Handle();
    for (int i = 0; i < n; ++i) {
        // The first pixel gets the start colour and the last the end colour: 0 to 255 over n = 4
        // gives 0, 85, 170, 255. A single pixel takes the start colour, which also avoids dividing
        // by n - 1 = 0.
        auto channel = [&](int from, int to) {
            return BYTE(n == 1 ? from : from + int(std::nearbyint(double(i) * (to - from) / (n - 1))));
        };
        const COLORREF c = RGB(channel(GetRValue(b), GetRValue(e)), channel(GetGValue(b), GetGValue(e)),
                               channel(GetBValue(b), GetBValue(e)));
        if (horizontal)
            SetPixel(dc, r.left + i, r.top, c);
        else
            SetPixel(dc, r.left, r.top + i, c);
    }
    // Row or column 0 is already in place, so copying starts at 1 and reads that line back from
    // the same DC.
    if (horizontal)
        for (int y = 1; y < h; ++y) BitBlt(dc, r.left, r.top + y, w, 1, dc, r.left, r.top, SRCCOPY);
    else
        for (int x = 1; x < w; ++x) BitBlt(dc, r.left + x, r.top, 1, h, dc, r.left, r.top, SRCCOPY);
}

// The weights say how much of c2 a corner holds: 0 is pure c1, 1 is pure c2, and 0.25 between
// channels 0 and 200 gives 50. GDI interpolates between the corners.
void SystemCornerFill(HDC dc, const RECT& r, TColor c1, TColor c2, float tl, float tr, float bl, float br) {
    auto corner = [&](LONG x, LONG y, float w) {
        const COLORREF a = ColorToRGB(c1), b = ColorToRGB(c2);
        auto mix = [w](BYTE p, BYTE q) { return BYTE(std::nearbyint((1 - w) * p + w * q)); };
        return Vertex(x, y, TColor(RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                                       mix(GetBValue(a), GetBValue(b)))));
    };
    TRIVERTEX v[4] = {corner(r.left, r.top, tl), corner(r.right, r.top, tr), corner(r.left, r.bottom, bl),
                      corner(r.right, r.bottom, br)};
    // Both triangles share the diagonal from top right (1) to bottom left (2), so together they
    // cover the rectangle without a gap.
    GRADIENT_TRIANGLE mesh[2] = {{0, 1, 2}, {3, 1, 2}};
    GradientFill(dc, v, 4, mesh, 2, GRADIENT_FILL_TRIANGLE);
}

// Bilinear counterpart of SystemCornerFill: the weights are interpolated down the left and right
// edges, then across between them, and the colours are mixed per pixel.
void OwnCornerFill(HDC dc, const RECT& r, TColor c1, TColor c2, float tl, float tr, float bl, float br) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const COLORREF a = ColorToRGB(c1), b = ColorToRGB(c2);
    for (int y = 0; y < h; ++y) {
        // A single row has no height to interpolate over and takes the bottom weights; the test
        // also avoids a division by zero.
        const double t = h == 1 ? 1.0 : double(y) / (h - 1);
        const double left = tl + (bl - tl) * t, right = tr + (br - tr) * t;
        for (int x = 0; x < w; ++x) {
            // With w = 5, left 0 and right 1, x = 2 gives 0.5. For a single column x stays 0, so
            // the left weight counts.
            const double weight = left + (right - left) * x / (w == 1 ? 1 : w - 1);
            auto mix = [weight](BYTE p, BYTE q) { return BYTE(std::clamp(std::nearbyint(p + (q - p) * weight), 0.0, 255.0)); };
            SetPixel(dc, r.left + x, r.top + y,
                     RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
                         mix(GetBValue(a), GetBValue(b))));
        }
    }
}

// Both pointers start on the platform versions, so gradients work before LoadGradientFill is
// called.
TRectFill RectFill = &SystemRectFill;
TCornerFill CornerFill = &SystemCornerFill;

UINT AlignmentFlags(TAlignment a) {
    switch (a) {
        case taRightJustify: return DT_RIGHT;
        case taCenter: return DT_CENTER;
        default: return DT_LEFT;
    }
}

// Wrapping and single line exclude each other, so one of the two is set in each case. Alignment
// isn't included: the drawing code adds it, and measuring does without it.
UINT ComposedFlags(int flags, TEllipsisPosition ellipsis) {
    return ((flags & xtfWordWrap) ? DT_WORDBREAK : DT_SINGLELINE) | EllipsisFlags(ellipsis) |
           ((flags & xtfNoPrefix) ? DT_NOPREFIX : 0);
}

// Copies the text without its markers. "A&&B &Close" becomes "A&B Close" and returns 5, the place
// of the C.
template <class TChar>
int RemoveAccel(std::basic_string<TChar>& text) {
    std::basic_string<TChar> out;
    int position = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != TChar('&')) {
            out += text[i];
            continue;
        }
        // A doubled marker stands for a literal "&": one is kept, the second is skipped, and the
        // position stays as it was.
        if (i + 1 < text.size() && text[i + 1] == TChar('&')) {
            out += TChar('&');
            ++i;
            continue;
        }
        // A later single marker overwrites the position of an earlier one, so the last one counts.
        position = int(out.size()) + 1;  // the character that follows, in the result
    }
    text = std::move(out);
    return position;
}

// The dot counts as a number character, so "1.5" stays in one run; signs don't count.
bool IsDecimalChar(char c) { return c == '.' || (c >= '0' && c <= '9'); }

// The longest prefix of number characters or of other characters; the first cut takes a
// leading sign along.
std::string_view TakeValueRun(std::string_view& s, bool first) {
    // "-12abc" gives "-12" and then "abc", while "a-5" gives "a-" and then "5". A non-empty s
    // loses at least one character per call, which the caller's loop needs to end.
    size_t i = 0;
    if (first && !s.empty() && (s[0] == '+' || s[0] == '-')) i = 1;
    if (i < s.size()) {
        const bool numeric = IsDecimalChar(s[i]);
        while (i < s.size() && IsDecimalChar(s[i]) == numeric) ++i;
    }
    std::string_view run = s.substr(0, i);
    s.remove_prefix(i);
    return run;
}

std::string WithoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

}  // namespace

// Sets both pointers together, so rectangle and corner gradients come from the same
// implementation.
void LoadGradientFill(bool platformGradientFill) {
    RectFill = platformGradientFill ? &SystemRectFill : &OwnRectFill;
    CornerFill = platformGradientFill ? &SystemCornerFill : &OwnCornerFill;
}

UINT EllipsisFlags(TEllipsisPosition ellipsis) {
    switch (ellipsis) {
        case epPathEllipsis: return DT_PATH_ELLIPSIS;
        case epEndEllipsis: return DT_END_ELLIPSIS;
        case epWordEllipsis: return DT_WORD_ELLIPSIS;
        default: return 0;
    }
}

void DrawXPText(TCanvas& canvas, RECT rect, std::u16string_view text, TFont& font, TColor color, TAlignment alignment,
                TTextLayout layout, int flags, TEllipsisPosition ellipsis) {
    // Resolved before the branch, so the smooth path also receives a real colour.
    if (color == clDefault) color = font.Color();
    if (flags & xtfSmooth) {
        SmoothDrawText(canvas, rect, text, font, color, alignment, layout, flags, ellipsis);
        return;
    }
    DrawXPTextDC(canvas.Handle(), rect, text, font, color, alignment, layout, flags, ellipsis);
}

// Measures the text, places a box of exactly that size inside rect, then draws into it. Changes to
// the DC are bracketed by SaveDC and RestoreDC, and the exception path undoes them in the same
// order as the normal one.
void DrawXPTextDC(HDC dc, RECT rect, std::u16string_view text, TFont& font, TColor color, TAlignment alignment,
                  TTextLayout layout, int flags, TEllipsisPosition ellipsis) {
    if (color == clDefault) color = font.Color();
    const int saved = SaveDC(dc);
    HGDIOBJ oldFont = SelectObject(dc, font.Handle());
    HRGN clip = nullptr;
    // Taken before rect is turned for vertical text, so these are untransformed coordinates. The
    // extra pixel on each side matches the focus rectangle, which may reach one pixel beyond rect.
    SaveClipRegion(dc, RECT{rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, clip, false);
    const bool vertical = flags & xtfVertical;
    try {
        // Vertical text is laid out as if horizontal, in a box with width and height exchanged at
        // the same top left corner: 10,20,30,120 becomes 10,20,110,40. The transform below turns
        // it back onto the original area.
        if (vertical)
            rect = RECT{rect.left, rect.top, rect.left + (rect.bottom - rect.top), rect.top + (rect.right - rect.left)};
        SetBkMode(dc, TRANSPARENT);
        const UINT composed = ComposedFlags(flags, ellipsis);
        RECT measure = rect;
        // DT_CALCRECT computes the size without drawing; with word wrap the width of rect decides
        // where lines break.
        DrawTextW(dc, text.data(), int(text.size()), &measure, composed | DT_CALCRECT);
        const int textW = measure.right - measure.left, textH = measure.bottom - measure.top;
        if (vertical) {
            // SetWorldTransform fails unless the DC is in advanced mode, so the mode is set first.
            SetGraphicsMode(dc, GM_ADVANCED);
            XFORM x;
            // Clockwise maps (x, y) to (-y + left + bottom, x + top - left). With the box
            // 10,20,110,40 its top left corner (10,20) lands on (30,20), the top right of the
            // original area. The other direction sends that corner to the bottom left.
            if (flags & xtfClockwise)
                x = XFORM{0, 1, -1, 0, FLOAT(rect.left + rect.bottom), FLOAT(rect.top - rect.left)};
            else
                x = XFORM{0, -1, 1, 0, FLOAT(rect.left - rect.top), FLOAT(rect.right + rect.top)};
            SetWorldTransform(dc, &x);
        }
        RECT t = rect;
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        // In a width of 100, text 40 wide moves by 60 when right-aligned and by 30 when centred.
        // Text larger than rect gives a negative offset and starts outside it.
        if (alignment == taRightJustify) t.left += w - textW;
        if (alignment == taCenter) t.left += (w - textW) / 2;
        if (layout == tlCenter) t.top += (h - textH) / 2;
        if (layout == tlBottom) t.top += h - textH;
        // The box is as wide as the measured text, so the alignment flags passed to DrawTextW
        // matter for the shorter lines of wrapped text.
        t.right = t.left + textW;
        t.bottom = t.top + textH;
        // Disabled text is drawn twice: a highlight one pixel down and right, then the shadow
        // colour on top of it at the real place. The caller's colour is not used.
        if (flags & xtfDisabled) {
            Shift(t, 1, 1);
            SetTextColor(dc, ColorToRGB(clBtnHighlight));
            DrawTextW(dc, text.data(), int(text.size()), &t, composed | AlignmentFlags(alignment));
            Shift(t, -1, -1);
            color = clBtnShadow;
        }
        SetTextColor(dc, ColorToRGB(color));
        DrawTextW(dc, text.data(), int(text.size()), &t, composed | AlignmentFlags(alignment));
        if ((flags & xtfFocusRect) && !text.empty()) {
            // Limited to rect first and grown by one pixel afterwards, so long text can't push the
            // frame further out than the clip margin.
            RECT f{std::max(t.left, rect.left), std::max(t.top, rect.top), std::min(t.right, rect.right),
                   std::min(t.bottom, rect.bottom)};
            f = RECT{f.left - 1, f.top - 1, f.right + 1, f.bottom + 1};
            SetTextColor(dc, ColorToRGB(clWindowFrame));
            SetBkColor(dc, ColorToRGB(clBtnFace));
            DrawFocusRect(dc, &f);
        }
        if (vertical) {
            // The transform must be the identity again before GDI accepts the return to compatible
            // mode.
            ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
            SetGraphicsMode(dc, GM_COMPATIBLE);
        }
    } catch (...) {
        SelectObject(dc, oldFont);
        RestoreClipRegion(dc, clip);
        RestoreDC(dc, saved);
        throw;
    }
    SelectObject(dc, oldFont);
    RestoreClipRegion(dc, clip);
    RestoreDC(dc, saved);
}

// Leaves the given font assigned to the canvas. The rect is a copy, so DT_CALCRECT may overwrite
// it.
void MeasureXPText(TCanvas& canvas, RECT rect, std::u16string_view text, TFont& font, int flags,
                   TEllipsisPosition ellipsis, POINT& size) {
    canvas.Font().Assign(&font);
    if (flags & xtfSmooth) {
        std::u16string t(text);
        // Markers are taken out so that they add no width; with xtfNoPrefix an "&" is ordinary
        // text and stays.
        if (!(flags & xtfNoPrefix)) t = StripAccelChars(t);
        // Measured as horizontal text, since the swap at the end accounts for the rotation.
        const int plain = flags & ~(xtfVertical | xtfClockwise);
        size.x = SmoothTextWidth(canvas, t, rect, plain);
        size.y = SmoothTextHeight(canvas, t, rect, plain);
    } else {
        // DrawTextW works on the raw handle, so the canvas must first have a handle with its font
        // selected.
        canvas.RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
        DrawTextW(canvas.Handle(), text.data(), int(text.size()), &rect, ComposedFlags(flags, ellipsis) | DT_CALCRECT);
        size.x = rect.right - rect.left;
        size.y = rect.bottom - rect.top;
    }
    if (flags & xtfVertical) std::swap(size.x, size.y);
}

// Works along one axis, x for a glyph at the left or right and y for one at the top or bottom, and
// centres both parts on the other axis. A margin or spacing of -1 means it is computed here.
// Positions are relative to the client area until the end, when its origin is added.
void CalcXPButtonLayout(TCanvas& canvas, const RECT& client, TFont& font, std::u16string_view caption,
                        POINT glyphSize, TButtonLayout layout, int margin, int spacing, POINT& totalSize,
                        POINT& glyphPos, RECT& textBounds, int flags) {
    canvas.Font().Assign(&font);
    const bool horizontal = layout == blGlyphLeft || layout == blGlyphRight;
    const POINT c{client.right - client.left, client.bottom - client.top};
    const POINT g = glyphSize;
    POINT t{0, 0};
    if (!caption.empty()) {
        RECT m = client;
        // Wrapped text gets the room the glyph leaves. Spacing is subtracted when positive,
        // because -1 is a marker and not a distance.
        if (g.x > 0 && g.y > 0) {
            if (horizontal)
                m.right -= g.x + (spacing > 0 ? spacing : 0);
            else
                m.bottom -= g.y + (spacing > 0 ? spacing : 0);
        }
        MeasureXPText(canvas, m, caption, font, flags, epNone, t);
    }
    if (horizontal) {
        // An odd remainder rounds up for the glyph and down for the text: 9 spare pixels put the
        // glyph at 5 and the text at 4.
        glyphPos.y = (c.y - g.y + 1) / 2;
        textBounds.top = (c.y - t.y) / 2;
    } else {
        glyphPos.x = (c.x - g.x + 1) / 2;
        textBounds.left = (c.x - t.x) / 2;
    }
    // With one part missing there is no gap to leave. This must come before the branches below, so
    // that a spacing of -1 turns into plain centring.
    if (t.x == 0 || g.x == 0) spacing = 0;
    // Along the axis: a (x) for horizontal layouts, y for vertical ones.
    auto along = [horizontal](const POINT& p) { return horizontal ? p.x : p.y; };
    auto across = [horizontal](const POINT& p) { return horizontal ? p.y : p.x; };
    auto make = [horizontal](int a, int b) { return horizontal ? POINT{a, b} : POINT{b, a}; };
    // Free space is shared in thirds. Width 100, glyph 16 and text 44 leave 40, so margin and
    // spacing are 13, the glyph starts at 13 and the text at 42.
    if (margin == -1 && spacing == -1) {
        totalSize = make(along(g) + along(t), std::max(across(g), across(t)));
        margin = (along(c) - along(totalSize)) / 3;
        spacing = margin;
    } else if (margin == -1) {
        // Spacing is fixed, so glyph, gap and text are centred as one block: with spacing 4 the
        // same sizes give 64 in total and a margin of 18.
        totalSize = make(along(g) + spacing + along(t), std::max(across(g), across(t)));
        margin = (along(c) - along(totalSize)) / 2;
    } else if (spacing == -1) {
        // Here the total is the room behind the glyph, in which the text is centred: margin 10
        // leaves 74, so spacing is 15 and the text starts at 41.
        totalSize = make(along(c) - (margin + along(g)), std::max(across(g), across(t)));
        spacing = (along(totalSize) - along(t)) / 2;
    }
    int glyphAt, textAt;
    if (layout == blGlyphLeft || layout == blGlyphTop) {
        glyphAt = margin;
        textAt = margin + spacing + along(g);
    } else {
        // Mirrored: the margin counts from the far edge and the text lies before the glyph. Margin
        // 18 and spacing 4 put the glyph at 66 and the text at 18.
        glyphAt = along(c) - margin - along(g);
        textAt = glyphAt - spacing - along(t);
    }
    if (horizontal) {
        glyphPos.x = glyphAt;
        textBounds.left = textAt;
    } else {
        glyphPos.y = glyphAt;
        textBounds.top = textAt;
    }
    glyphPos.x += client.left;
    glyphPos.y += client.top;
    textBounds.left += client.left;
    textBounds.top += client.top;
    textBounds.right = textBounds.left + t.x;
    textBounds.bottom = textBounds.top + t.y;
}

void GradientFillRect(TCanvas& canvas, const RECT& rect, TColor beginColor, TColor endColor, bool horizontal) {
    RectFill(canvas, rect, beginColor, endColor, horizontal);
}

void GradientFillCorners(HDC dc, const RECT& rect, TColor color1, TColor color2, float weightTopLeft,
                         float weightTopRight, float weightBottomLeft, float weightBottomRight) {
    CornerFill(dc, rect, color1, color2, weightTopLeft, weightTopRight, weightBottomLeft, weightBottomRight);
}

// Builds a monochrome mask of the transparent pixels and lets MaskBlt choose per pixel by it. If
// the mask can't be created, nothing is drawn.
void DrawTransparentBitmap(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY,
                           COLORREF transparentColor) {
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) return;
    HDC maskDC = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(maskDC, mask);
    // A blit from colour to monochrome turns pixels of the source's background colour into 1 and
    // others into 0, so the key colour is set as background for this one blit.
    const COLORREF oldBk = SetBkColor(sourceDC, transparentColor);
    BitBlt(maskDC, 0, 0, width, height, sourceDC, sourceX, sourceY, SRCCOPY);
    SetBkColor(sourceDC, oldBk);
    SelectObject(maskDC, old);
    DeleteDC(maskDC);
    // By now the mask is out of maskDC: it is passed as a bitmap here, and one still selected into
    // a DC can't be deleted.
    MaskBlt(destDC, x, y, width, height, sourceDC, sourceX, sourceY, mask, 0, 0, 0xCCAA0029);
    DeleteObject(mask);
}

// Combines source and destination by XOR, AND with the mask, and XOR again. Where the mask is 1,
// (d ^ s) ^ s gives back d; where it is 0, 0 ^ s gives s. With d = 0x0F and s = 0x3C the first
// step gives 0x33, and the last gives 0x0F or 0x3C.
void StretchTransparentBitmap(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX,
                              int sourceY, int sourceWidth, int sourceHeight, COLORREF transparentColor) {
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) return;
    HDC maskDC = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(maskDC, mask);
    const COLORREF oldSourceBk = SetBkColor(sourceDC, transparentColor);
    StretchBlt(maskDC, 0, 0, width, height, sourceDC, sourceX, sourceY, sourceWidth, sourceHeight, SRCCOPY);
    SetBkColor(sourceDC, oldSourceBk);
    // Copying a monochrome mask to a colour DC paints 1 in the background colour and 0 in the text
    // colour. White and black make these all ones and all zeros, as the AND needs.
    const COLORREF oldBk = SetBkColor(destDC, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(destDC, RGB(0, 0, 0));
    StretchBlt(destDC, x, y, width, height, sourceDC, sourceX, sourceY, sourceWidth, sourceHeight, SRCINVERT);
    BitBlt(destDC, x, y, width, height, maskDC, 0, 0, SRCAND);
    StretchBlt(destDC, x, y, width, height, sourceDC, sourceX, sourceY, sourceWidth, sourceHeight, SRCINVERT);
    SetBkColor(destDC, oldBk);
    SetTextColor(destDC, oldText);
    SelectObject(maskDC, old);
    DeleteDC(maskDC);
    DeleteObject(mask);
}

// The last parameter is ignored; it keeps the argument list parallel to BitBlt. A constant alpha
// of 255 leaves the blending to the source's own alpha, which AlphaBlend expects premultiplied
// into its colours.
BOOL AlphaBitBlt(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY, DWORD) {
    return AlphaBlendConstant(destDC, x, y, width, height, sourceDC, sourceX, sourceY, width, height, 255,
                              AC_SRC_ALPHA);
}

BOOL AlphaStretchBlt(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY,
                     int sourceWidth, int sourceHeight, DWORD) {
    return AlphaBlendConstant(destDC, x, y, width, height, sourceDC, sourceX, sourceY, sourceWidth, sourceHeight, 255,
                              AC_SRC_ALPHA);
}

// The constant alpha scales the whole source; with AC_SRC_ALPHA it is combined with the alpha of
// the pixels.
BOOL AlphaBlendConstant(HDC destDC, int x, int y, int width, int height, HDC sourceDC, int sourceX, int sourceY,
                        int sourceWidth, int sourceHeight, BYTE constantAlpha, BYTE alphaFormat) {
    BLENDFUNCTION bf{AC_SRC_OVER, 0, constantAlpha, alphaFormat};
    return AlphaBlend(destDC, x, y, width, height, sourceDC, sourceX, sourceY, sourceWidth, sourceHeight, bf);
}

// Corners are copied at their own size, edges are stretched along one axis and the centre along
// both. With a source 30 wide and inner from 5 to 25, both borders are 5 wide; in a target 100
// wide the 20 middle pixels stretch to 90.
void DrawSkinBitmap(const RECT& d, const RECT& inner, const RECT& s, HDC dc, HBITMAP bitmap, bool useAlpha) {
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int l = inner.left, t = inner.top, r = inner.right, b = inner.bottom;
    const int rw = sw - r, bh = sh - b;
    SetStretchBltMode(dc, HALFTONE);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    auto copy = [&](int dx, int dy, int w, int h, int sx, int sy) {
        if (w <= 0 || h <= 0) return;
        if (useAlpha)
            AlphaBitBlt(dc, dx, dy, w, h, mem, sx, sy, SRCCOPY);
        else
            BitBlt(dc, dx, dy, w, h, mem, sx, sy, SRCCOPY);
    };
    auto stretch = [&](int dx, int dy, int w, int h, int sx, int sy, int srcW, int srcH) {
        // Skips cells without area, such as the corners of a skin without borders or the middle of
        // a target narrower than its two borders.
        if (w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) return;
        if (useAlpha)
            AlphaStretchBlt(dc, dx, dy, w, h, mem, sx, sy, srcW, srcH, SRCCOPY);
        else
            StretchBlt(dc, dx, dy, w, h, mem, sx, sy, srcW, srcH, SRCCOPY);
    };
    // The cells go column by column, left, middle, right, so in a target too narrow for both
    // borders the right one covers part of the left.
    copy(d.left, d.top, l, t, s.left, s.top);
    stretch(d.left, d.top + t, l, dh - bh - t, s.left, s.top + t, l, b - t);
    copy(d.left, d.bottom - bh, l, bh, s.left, s.top + b);
    stretch(d.left + l, d.top, dw - l - rw, t, s.left + l, s.top, r - l, t);
    stretch(d.left + l, d.top + t, dw - l - rw, dh - bh - t, s.left + l, s.top + t, r - l, b - t);
    stretch(d.left + l, d.bottom - bh, dw - l - rw, bh, s.left + l, s.top + b, r - l, bh);
    copy(d.right - rw, d.top, rw, t, s.left + r, s.top);
    stretch(d.right - rw, d.top + t, rw, dh - bh - t, s.left + r, s.top + t, rw, b - t);
    copy(d.right - rw, d.bottom - bh, rw, bh, s.left + r, s.top + b);
    // The bitmap belongs to the caller: it is deselected here but not deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
}

std::string StripAccelChars(std::string_view text) {
    std::string s(text);
    RemoveAccel(s);
    return s;
}

std::u16string StripAccelChars(std::u16string_view text) {
    std::u16string s(text);
    RemoveAccel(s);
    return s;
}

int RemoveAccelChars(std::string& text) { return RemoveAccel(text); }
int RemoveAccelChars(std::u16string& text) { return RemoveAccel(text); }

std::string RemoveTrailingBackslash(std::string_view path) {
    // Removes a single backslash, so a path ending in two keeps one, and a drive root becomes the
    // bare drive and colon.
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return std::string(path);
}

// On false, value is left as it was.
bool TryParseNumber(std::string_view text, double& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    size_t i = 0;
    if (text[0] == '+' || text[0] == '-') ++i;
    size_t digits = 0, dots = 0;
    // Accepts "5." and ".5", but no exponent, blanks or second dot. Forms such as "1e5" or "inf",
    // which strtod would read, are turned away here.
    for (size_t k = i; k < text.size(); ++k) {
        if (text[k] >= '0' && text[k] <= '9')
            ++digits;
        else if (text[k] == '.' && dots == 0)
            ++dots;
        else
            return false;
    }
    // A lone sign or dot passes the loop but is no number.
    if (digits == 0) return false;
    value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

namespace {

// Each token is a tag byte and its value; a number's tag sorts before a text's, and a key that
// ends sorts before one that goes on, so the bytes compare as the token sequences do.
constexpr char NumberTag = 1;
constexpr char TextTag = 2;

// The double's bits made to order as its value, most significant byte first; -0 is 0.
void AppendNumber(std::string& out, double value) {
    // -0 equals 0 in this test but has its sign bit set, so assigning 0 gives both the same bits.
    if (value == 0) value = 0;
    uint64_t bits = std::bit_cast<uint64_t>(value);
    // Setting the top bit puts positive values above negative ones, and inverting negatives makes
    // a larger magnitude sort lower. -2 becomes 3FFF..., -1 becomes 400F... and 1 becomes BFF0...,
    // in rising order.
    bits = bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
    out += NumberTag;
    for (int shift = 56; shift >= 0; shift -= 8) out += char(bits >> shift);
}

// ASCII letters in upper case (texts compare ignoring their case); a NUL byte is written as 0 255
// and the end as 0 0, so a text that ends sorts before every text it is the start of.
void AppendText(std::string& out, std::string_view text) {
    // "a" is written as tag, A, 0, 0 and "ab" as tag, A, B, 0, 0, so the shorter one is already
    // lower at the third byte.
    out += TextTag;
    for (char c : text) {
        out += c >= 'a' && c <= 'z' ? char(c - 32) : c;
        if (c == '\0') out += '\xFF';
    }
    out += '\0';
    out += '\0';
}

}  // namespace

// Numbers compare by value, texts ignoring case, a number before a text, a shorter sequence of
// tokens first. A plain decimal is one number and a text without digits one text, so those
// compare as numbers and as texts; since every text has one key, the order is total.
void AppendValueStringKey(std::string& Out, std::string_view s) {
    double v = 0;
    // Empty text parses as 0, so its key equals that of "0".
    if (TryParseNumber(s, v)) {
        AppendNumber(Out, v);
        return;
    }
    // A dot also counts as a number character, so text containing one goes on to the runs below.
    // Text taken here keeps its blanks.
    if (std::none_of(s.begin(), s.end(), IsDecimalChar)) {
        AppendText(Out, s);
        return;
    }
    // Blanks are dropped before cutting, so "Item 10" and "Item10" share a key. "item 9" sorts
    // before "Item 10", since the texts match and 9 is less than 10.
    const std::string compact = WithoutBlanks(s);
    std::string_view rest = compact;
    bool first = true;
    while (!rest.empty()) {
        const std::string_view run = TakeValueRun(rest, first);
        first = false;
        // A run of number characters needn't be a number: "1.2.3" has two dots and goes in as
        // text.
        if (!run.empty() && TryParseNumber(run, v))
            AppendNumber(Out, v);
        else
            AppendText(Out, run);
    }
}

TValueStringKey MakeValueStringKey(std::string_view s) {
    TValueStringKey key;
    AppendValueStringKey(key.Bytes, s);
    return key;
}

int CompareValueStringKeys(const TValueStringKey& key1, const TValueStringKey& key2) {
    // std::string compares its chars as unsigned bytes, which the number encoding relies on, but
    // promises just the sign of the result, hence the mapping to -1, 0 or 1.
    const int c = key1.Bytes.compare(key2.Bytes);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CompareValueStrings(std::string_view s1, std::string_view s2) {
    // A shortcut that avoids building keys. Different strings can still give 0, such as "abc" and
    // "ABC" or "1" and "1.0".
    if (s1 == s2) return 0;
    return CompareValueStringKeys(MakeValueStringKey(s1), MakeValueStringKey(s2));
}
