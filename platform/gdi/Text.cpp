// Text output and measurement over the font engine: ExtTextOutW, extents, metrics, ABC widths,
// and the character classification of GetStringTypeW.
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/TextDraw.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cwctype>
#include <locale.h>

using namespace velmora::gdi;

namespace velmora::gdi {

// Draws, measures and classifies UTF-16 text. Drawing and the measuring calls take their face from
// FaceOf, which falls back to the stock system font and returns nullptr for a dead DC, so callers
// check IsLiveDC before they dereference it. TextOutW passes through ExtTextOutW to DrawTextRun,
// which lays the run out in logical units and maps it to the surface at the end. GetStringTypeW
// stands apart and needs no DC.
const TFontFace* FaceOf(HDC dc) {
    if (!IsLiveDC(dc)) return nullptr;
    auto* font = AsFont(dc->S.Font);
    if (!font) font = AsFont(GetStockObject(SYSTEM_FONT));
    return &FaceFor(font->Log);
}

// Backgrounds go down first; glyphs and lines are then gathered into one coverage mask, which is
// blended onto the target pixel by pixel.
void DrawTextRun(HDC dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, int count, const int* dx,
                 const TExtraLine* extra) {
    const TFontFace& face = *FaceOf(dc);
    const TEXTMETRICW& tm = face.Metrics;
    std::vector<int> advances = UnitAdvances(face, text, count);
    if (dx)
        for (int i = 0; i < count; ++i) advances[size_t(i)] = dx[i];
    int width = 0;
    for (int a : advances) width += a;
    const UINT align = dc->S.TextAlign;
    if (align & TA_UPDATECP) {
        x = dc->S.CurrentPos.x;
        y = dc->S.CurrentPos.y;
    }
    int left = x;
    // TA_CENTER serves as the mask for the horizontal bits. With x 100 and width 31, left is 69
    // for right-aligned, 85 for centred and 100 for left-aligned text.
    switch (align & TA_CENTER) {
        case TA_RIGHT: left = x - width; break;
        case TA_CENTER: left = x - width / 2; break;
        default: break;
    }
    int baseline = y + tm.tmAscent;
    // TA_BASELINE contains the TA_BOTTOM bit, so it is compared whole and first. With y 100,
    // ascent 12 and descent 3, the baseline is 100 for TA_BASELINE, 97 for TA_BOTTOM and 112
    // otherwise.
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - tm.tmDescent;
    if (align & TA_UPDATECP) dc->S.CurrentPos.x = (align & TA_CENTER) == TA_RIGHT ? left : left + width;
    const int top = baseline - tm.tmAscent;

    TRegion clip = EffectiveClip(dc);
    if ((options & ETO_CLIPPED) && rect) clip.Intersect(LogicalRectToSurface(dc, *rect));
    if ((options & ETO_OPAQUE) && rect) {
        TRegion back(LogicalRectToSurface(dc, *rect));
        back.Intersect(EffectiveClip(dc));
        PaintRegion(dc, back, SolidPattern(dc, dc->S.BkColor), 0xF0);
    }
    if (dc->S.BkMode == OPAQUE && count > 0) {
        TRegion back(LogicalRectToSurface(dc, RECT{left, top, left + width, top + tm.tmHeight}));
        back.Intersect(clip);
        PaintRegion(dc, back, SolidPattern(dc, dc->S.BkColor), 0xF0);
    }
    // Coverage of the whole run in logical pixels, the ink of overlapping glyphs merged.
    struct TInk {
        int X, Y, W, H;
        std::vector<uint8_t> A;
    };
    // The box starts as the text cell and grows where glyphs overhang it, so that every glyph
    // pixel has a place in the mask.
    int minX = left, maxX = left + width, minY = top, maxY = top + tm.tmHeight;
    std::vector<std::pair<int, const TGlyph*>> placed;
    int pen = left;
    for (const TCodePoint& cp : CodePoints(text, count)) {
        const TGlyph& g = face.Glyph(cp.Cp);
        placed.emplace_back(pen, &g);
        if (g.Width > 0) {
            minX = std::min(minX, pen + g.Left);
            maxX = std::max(maxX, pen + g.Left + g.Width);
            minY = std::min(minY, baseline - g.Top);
            maxY = std::max(maxY, baseline - g.Top + g.Rows);
        }
        // A surrogate pair is one glyph but two units, and the pen moves by the advances of both.
        for (int u = 0; u < cp.Units; ++u) pen += advances[size_t(cp.Index + u)];
    }
    TInk ink{minX, minY, maxX - minX, maxY - minY, {}};
    if (ink.W <= 0 || ink.H <= 0) return;
    // At most 2^26 mask pixels, such as 8192 x 8192; a larger run draws no ink, though its
    // backgrounds and the current position are already done. The product is taken in 64 bits
    // because it can overflow an int.
    if (int64_t(ink.W) * ink.H > (int64_t(1) << 26)) return;
    ink.A.assign(size_t(ink.W) * ink.H, 0);
    for (auto [px, g] : placed) {
        for (int gy = 0; gy < g->Rows; ++gy)
            for (int gx = 0; gx < g->Width; ++gx) {
                const uint8_t v = g->Coverage[size_t(gy) * g->Width + gx];
                if (!v) continue;
                uint8_t& a = ink.A[size_t(baseline - g->Top + gy - ink.Y) * ink.W + (px + g->Left + gx - ink.X)];
                // The larger coverage wins: 200 over 100 stays 200, where a sum of 300 would wrap
                // to 44 in a byte.
                a = std::max(a, v);
            }
    }
    auto line = [&](int x0, int x1, int yTop, int thickness) {
        for (int yy = yTop; yy < yTop + thickness; ++yy) {
            // The box was sized without regard to the lines, so their parts outside it are
            // skipped.
            if (yy < ink.Y || yy >= ink.Y + ink.H) continue;
            for (int xx = std::max(x0, ink.X); xx < std::min(x1, ink.X + ink.W); ++xx)
                ink.A[size_t(yy - ink.Y) * ink.W + (xx - ink.X)] = 255;
        }
    };
    if (tm.tmUnderlined) line(left, left + width, baseline + face.UnderlineOffset, face.UnderlineThickness);
    if (tm.tmStruckOut) line(left, left + width, baseline - face.StrikeOffset, face.StrikeThickness);
    if (extra && extra->Width > 0) line(left + extra->X, left + extra->X + extra->Width, baseline + 1, 1);

    TBitmapObject* target = TargetOf(dc);
    if (!target) return;
    const TMapping m = SurfaceMapping(dc);
    const uint32_t color = TargetPixel(dc, dc->S.TextColor);
    const bool mono = target->BitCount == 1;
    for (int ly = 0; ly < ink.H; ++ly)
        for (int lx = 0; lx < ink.W; ++lx) {
            const uint8_t a = ink.A[size_t(ly) * ink.W + lx];
            if (!a) continue;
            double sx, sy;
            // Pixel centres are mapped, which keeps mirrored axes right: under 100 - x, logical
            // pixel 0 covers 99 to 100 and its centre 99.5 floors to 99, while its corner would
            // give 100.
            m.Apply(ink.X + lx + 0.5, ink.Y + ly + 0.5, sx, sy);
            const int px = int(std::floor(sx)), py = int(std::floor(sy));
            // Also the one bounds check before the write into the row.
            if (!pixman_region32_contains_point(&clip.R, px, py, nullptr)) continue;
            uint32_t& d = target->Row(py)[px];
            if (a == 255 || mono) {
                if (!mono || a >= 128) d = color;
                continue;
            }
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const uint32_t tc = (color >> (8 * c)) & 0xFF, dcv = (d >> (8 * c)) & 0xFF;
                // Adding 127 rounds to nearest: text 200 over 100 at coverage 66 gives 32100 / 255
                // = 125.9, stored as 126. The alpha byte is mixed the same way.
                out |= ((tc * a + dcv * (255 - a) + 127) / 255) << (8 * c);
            }
            d = out;
        }
}

}  // namespace velmora::gdi

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const int* dx) {
    // Null text is allowed with a count of 0, so a call can just fill the opaque rectangle.
    if (!IsLiveDC(dc) || (count > 0 && !text)) return FALSE;
    DrawTextRun(dc, x, y, options, rect, text, int(count), dx, nullptr);
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
    // Checked before the conversion to UINT, which would turn -1 into a huge count.
    if (count < 0) return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, UINT(count), nullptr);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size) {
    if (!IsLiveDC(dc) || !size || count < 0 || (count > 0 && !text)) return FALSE;
    const TFontFace& face = *FaceOf(dc);
    size->cx = TextWidth(face, text, count);
    size->cy = face.Metrics.tmHeight;
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, SIZE* size) {
    if (!IsLiveDC(dc) || !size || count < 0 || (count > 0 && !text)) return FALSE;
    const TFontFace& face = *FaceOf(dc);
    const std::vector<int> adv = UnitAdvances(face, text, count);
    int total = 0, fitted = 0;
    bool stop = false;
    for (int i = 0; i < count; ++i) {
        total += adv[size_t(i)];
        if (dx) dx[i] = total;
        // Advances 5, 7, 4 with a limit of 12 give dx 5, 12, 16 and a fit of 2, while size still
        // covers all 16. Once a unit fails, stop keeps later ones from counting, even if a
        // negative advance brings the total back under the limit.
        if (!stop && (!fit || maxExtent < 0 || total <= maxExtent))
            fitted = i + 1;
        else
            stop = true;
    }
    if (fit) *fit = maxExtent < 0 ? count : fitted;
    size->cx = total;
    size->cy = face.Metrics.tmHeight;
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    if (!IsLiveDC(dc) || !metrics) return FALSE;
    *metrics = FaceOf(dc)->Metrics;
    return TRUE;
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* widths) {
    if (!IsLiveDC(dc) || !widths || last < first) return FALSE;
    const TFontFace& face = *FaceOf(dc);
    for (UINT c = first; c <= last; ++c) {
        const TGlyph& g = face.Glyph(char32_t(c));
        ABC& abc = widths[c - first];
        if (g.Width > 0) {
            abc.abcA = g.Left;
            abc.abcB = UINT(g.Width);
            // The three parts add up to the advance: Left 1, Width 6 and Advance 8 leave 1. A
            // glyph without ink puts its whole advance in abcC.
            abc.abcC = g.Advance - g.Left - g.Width;
        } else {
            abc = ABC{0, 0, g.Advance};
        }
    }
    return TRUE;
}

BOOL GetCharWidth32W(HDC dc, UINT first, UINT last, int* widths) {
    if (!IsLiveDC(dc) || !widths || last < first) return FALSE;
    const TFontFace& face = *FaceOf(dc);
    for (UINT c = first; c <= last; ++c) widths[c - first] = face.Glyph(char32_t(c)).Advance;
    return TRUE;
}

int GetTextFaceW(HDC dc, int count, LPWSTR name) {
    if (!IsLiveDC(dc)) return 0;
    auto* font = AsFont(dc->S.Font);
    std::u16string_view requested = font ? std::u16string_view(font->Log.lfFaceName) : u"System";
    if (!name) return int(requested.size()) + 1;
    if (count <= 0) return 0;
    // One place is kept for the terminator: "Arial" with count 4 becomes "Ari" and returns 4,
    // while a null name returns 6.
    const int n = std::min<int>(int(requested.size()), count - 1);
    std::copy_n(requested.data(), n, name);
    name[n] = 0;
    return n + 1;
}

BOOL GetStringTypeW(DWORD infoType, LPCWSTR text, int count, WORD* types) {
    if (infoType != CT_CTYPE1 || !text || !types) return FALSE;
    if (count < 0) {
        count = 0;
        while (text[count]) ++count;
    }
    // Made once and kept, so results don't depend on the process's locale. If it cannot be had,
    // the plain functions classify ASCII alone.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    for (int i = 0; i < count; ++i) {
        const wint_t c = wint_t(text[i]);
        WORD t = 0;
        if (c >= 0xD800 && c < 0xE000) {
            types[i] = C1_DEFINED;  // halves of a pair are neither letters nor digits here
            continue;
        }
        auto is = [&](int (*plain)(wint_t), int (*localised)(wint_t, locale_t)) {
            return utf8 ? localised(c, utf8) != 0 : (c < 0x80 && plain(c) != 0);
        };
        if (is(std::iswupper, iswupper_l)) t |= C1_UPPER;
        if (is(std::iswlower, iswlower_l)) t |= C1_LOWER;
        if (c >= '0' && c <= '9') t |= C1_DIGIT;
        if (is(std::iswspace, iswspace_l) || c == 0xA0) t |= C1_SPACE;
        if (is(std::iswpunct, iswpunct_l)) t |= C1_PUNCT;
        if (is(std::iswcntrl, iswcntrl_l)) t |= C1_CNTRL;
        if (c == ' ' || c == '\t' || c == 0xA0) t |= C1_BLANK;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) t |= C1_XDIGIT;
        if (is(std::iswalpha, iswalpha_l) && !(t & C1_DIGIT)) t |= C1_ALPHA;
        // Each nonzero unit counts as defined, even with no other class. 'A' ends with upper, hex
        // digit, alpha and defined; '7' with digit, hex digit and defined.
        if (t || c != 0) t |= C1_DEFINED;
        types[i] = t;
    }
    return TRUE;
}
