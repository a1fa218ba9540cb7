// The classic look's edges and frame controls (buttons, check boxes, radio buttons, scroll
// arrows, caption and menu glyphs) and the system check-box bitmap drawn from them.
#include "platform/gdi/GdiInternal.h"

#include <algorithm>

using namespace velmora::gdi;

namespace {

// The right and bottom edges are exclusive, so Fill(dc, x, y, x + 1, y + 3, c) paints one column
// of three pixels. The brush belongs to the system-colour set, which is why nothing deletes it
// here.
void Fill(HDC dc, int l, int t, int r, int b, int sysColor) {
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, GetSysColorBrush(sysColor));
}

// One-pixel lines of an edge layer: left/top in one colour, bottom/right in the other; the
// bottom/right lines are drawn last, so they own the top-right and bottom-left corners.
void EdgeLayer(HDC dc, const RECT& r, UINT flags, int lt, int rb, int inset) {
    // An inset of 1 places the layer just inside one drawn at 0: on a rectangle 10 pixels wide the
    // outer layer spans 10 columns and the inner one 8.
    const int l = r.left + inset, t = r.top + inset, rr = r.right - inset, b = r.bottom - inset;
    if (rr <= l || b <= t) return;
    // A negative colour index means the layer has no such lines. Zero is a valid system colour, so
    // the test has to be >= 0.
    if (lt >= 0) {
        if (flags & BF_TOP) Fill(dc, l, t, rr, t + 1, lt);
        if (flags & BF_LEFT) Fill(dc, l, t, l + 1, b, lt);
    }
    if (rb >= 0) {
        if (flags & BF_BOTTOM) Fill(dc, l, b - 1, rr, b, rb);
        if (flags & BF_RIGHT) Fill(dc, rr - 1, t, rr, b, rb);
    }
}

// System colour indexes of the two edge layers, with -1 for a layer that is not drawn. The two
// colours of a layer are set together, so DrawEdge can count the layers by looking at the LT
// fields alone.
struct TEdgeColors {
    int OuterLT = -1, OuterRB = -1, InnerLT = -1, InnerRB = -1;
};

// Turns an edge and its flags into colours without drawing anything. Flat and mono edges give a
// whole layer one colour; the others are shaded by the raised or sunken bit of each layer.
TEdgeColors EdgeColors(UINT edge, UINT flags) {
    const bool soft = flags & BF_SOFT;
    // BF_SOFT swaps the left/top colours between the two layers and leaves bottom/right alone. A
    // raised edge normally runs 3DLIGHT outside and BTNHIGHLIGHT inside; a soft one has
    // BTNHIGHLIGHT outside and 3DLIGHT inside.
    auto layer = [soft](bool raised, bool outer, int& lt, int& rb) {
        if (outer) {
            lt = raised ? (soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT) : (soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
            rb = raised ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
        } else {
            lt = raised ? (soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT) : (soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
            rb = raised ? COLOR_BTNSHADOW : COLOR_3DLIGHT;
        }
    };
    TEdgeColors c;
    const UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
    if (outer == BDR_OUTER || inner == BDR_INNER) return c;  // raised and sunken at once draw nothing
    // BF_MONO wins when both flags are given, and BF_SOFT has no effect in this branch. A single
    // layer, outer or inner, takes the outer slot; the inner slot is used only when both are asked
    // for.
    if (flags & (BF_FLAT | BF_MONO)) {
        const int o = (flags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
        const int i = (flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE;
        if (outer || inner) c.OuterLT = c.OuterRB = o;
        if (outer && inner) c.InnerLT = c.InnerRB = i;
        return c;
    }
    if (outer) {
        layer(outer == BDR_RAISEDOUTER, true, c.OuterLT, c.OuterRB);
        if (inner) layer(inner == BDR_RAISEDINNER, false, c.InnerLT, c.InnerRB);
    } else if (inner) {
        // A lone inner layer takes the outer position with its own colours.
        layer(inner == BDR_RAISEDINNER, false, c.OuterLT, c.OuterRB);
    }
    return c;
}

// The largest square centred in the rectangle. An odd spare pixel falls on the right or bottom: in
// a 20 by 13 rectangle the left edge moves by (20 - 13) / 2 = 3, which leaves 4 columns on the
// right.
RECT SquareIn(const RECT& r) {
    RECT s = r;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w < h) {
        s.top += (h - w) / 2;
        s.bottom = s.top + w;
    } else if (w > h) {
        s.left += (w - h) / 2;
        s.right = s.left + h;
    }
    return s;
}

// A checked or indeterminate face: a dither of highlight and face colours.
void FillDithered(HDC dc, const RECT& r) {
    // All four pixels are set below, so the bitmap needs no initial bits. It is made with 32 bits
    // because a monochrome pattern would be drawn in the target DC's text and background colours
    // instead of these two.
    HBITMAP bits = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bits);
    SetPixel(mem, 0, 0, GetSysColor(COLOR_BTNHIGHLIGHT));
    SetPixel(mem, 1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    SetPixel(mem, 1, 0, GetSysColor(COLOR_BTNFACE));
    SetPixel(mem, 0, 1, GetSysColor(COLOR_BTNFACE));
    SelectObject(mem, old);
    DeleteDC(mem);
    HBRUSH brush = CreatePatternBrush(bits);
    FillRect(dc, &r, brush);
    // The pattern brush keeps its own copy of the pixels, so the brush and the bitmap can be
    // deleted independently once the fill is done.
    DeleteObject(brush);
    DeleteObject(bits);
}

// Draws on a copy of the rectangle; the caller's one changes only when DFCS_ADJUSTRECT asks for
// the inside of the button.
void ButtonPush(HDC dc, RECT* r, UINT state) {
    RECT face = *r;
    const UINT edge = (state & (DFCS_PUSHED | DFCS_CHECKED | DFCS_FLAT)) ? EDGE_SUNKEN : EDGE_RAISED;
    const UINT flat = (state & DFCS_FLAT) ? BF_FLAT : 0;
    if (state & DFCS_CHECKED) {
        // BF_ADJUST shrinks face to the inside of the edge, so the dither that follows does not
        // paint over the border. The unchecked case lets BF_MIDDLE fill the inside instead.
        DrawEdge(dc, &face, edge, flat | BF_RECT | BF_SOFT | BF_ADJUST);
        FillDithered(dc, face);
    } else {
        DrawEdge(dc, &face, edge, flat | BF_RECT | BF_SOFT | BF_MIDDLE);
    }
    // Two pixels a side match the two layers of EDGE_RAISED and EDGE_SUNKEN, which the flat form
    // draws as well.
    if (state & DFCS_ADJUSTRECT) {
        r->left += 2;
        r->top += 2;
        r->right -= 2;
        r->bottom -= 2;
    }
}

// The box is the centred square of the rectangle. DrawEdge with BF_ADJUST reduces it to the
// interior, and both the background and the tick are then placed from that reduced box.
void ButtonCheck(HDC dc, const RECT& r, UINT state) {
    RECT box = SquareIn(r);
    UINT flags = BF_RECT | BF_ADJUST;
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    else if (state & DFCS_MONO)
        flags |= BF_MONO;
    DrawEdge(dc, &box, EDGE_SUNKEN, flags);
    // The order of the tests matters: a pushed or inactive box gets the plain face colour even
    // when it is a checked three-state box. DFCS_TRANSPARENT leaves the interior as it was, but
    // the edge and the tick are still drawn.
    if (!(state & DFCS_TRANSPARENT)) {
        if (state & (DFCS_INACTIVE | DFCS_PUSHED))
            FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        else if ((state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED))
            FillDithered(dc, box);
        else
            FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
    }
    if (state & DFCS_CHECKED) {
        // The low byte of state holds the kind of control and the flags lie above it. The tick of
        // a three-state box is grey even when the control is enabled, which sets it apart from a
        // plain checked box.
        const int ink = ((state & DFCS_INACTIVE) || (state & 0xFF) == DFCS_BUTTON3STATE) ? COLOR_BTNSHADOW
                                                                                       : COLOR_WINDOWTEXT;
        // Seven bars three pixels high make the tick.
        int left = box.left, top = box.top + 2;
        // The bars step down three times and then up four. In a 13-pixel box the interior starts
        // at 2, so the bars occupy columns 3 to 9 with tops at 5, 6, 7, 6, 5, 4, 3, one pixel
        // clear of the interior's border.
        for (int k = 0; k < 7; ++k) {
            left += 1;
            top = k < 3 ? top + 1 : top - 1;
            Fill(dc, left, top, left + 1, top + 3, ink);
        }
    }
}

// Paints the part of an ellipse region on one side of the diagonal from bottom-left to top-right.
void HalfEllipse(HDC dc, const RECT& box, bool upperLeft, int sysColor) {
    // Regions are built in surface coordinates, so the box is mapped first and no later step
    // applies the DC's origins again.
    const RECT s = LogicalRectToSurface(dc, box);
    TRegion e = EllipseRegion(s.left, s.top, s.right, s.bottom);
    // The split is worked out from the width alone, so it runs from corner to corner for a square
    // box, which is what ButtonRadio passes.
    const int size = s.right - s.left;
    TRegion half;
    for (int y = s.top; y < s.bottom; ++y) {
        // Pixels with (x - left) + (y - top) below size - 1 lie above the diagonal.
        const int split = s.left + (size - 1) - (y - s.top);
        // Pixels on the diagonal go to the lower-right half, so the two halves meet without gap or
        // overlap. With a size of 13, the top row gives 12 columns to the upper left and 1 to the
        // lower right.
        const RECT row = upperLeft ? RECT{s.left, y, split, y + 1} : RECT{split, y, s.right, y + 1};
        half.Union(TRegion(row));
    }
    e.Intersect(half);
    // PaintRegion expects a region that is already clipped, so the DC's clip has to be applied
    // here. The operation 0xF0 is a plain copy of the pattern.
    e.Intersect(EffectiveClip(dc));
    PaintRegion(dc, e, SolidPattern(dc, GetSysColor(sysColor)), 0xF0);
}

void FillEllipse(HDC dc, const RECT& box, int sysColor) {
    const RECT s = LogicalRectToSurface(dc, box);
    TRegion e = EllipseRegion(s.left, s.top, s.right, s.bottom);
    e.Intersect(EffectiveClip(dc));
    PaintRegion(dc, e, SolidPattern(dc, GetSysColor(sysColor)), 0xF0);
}

// Works from the outside in: each smaller ellipse covers the middle of the one before, and what
// stays visible of the outer ones is a shaded ring. Changing the order would hide the inner parts.
void ButtonRadio(HDC dc, const RECT& r, UINT state) {
    RECT box = SquareIn(r);
    const int size = box.right - box.left;
    if (size <= 0) return;
    auto inset = [&box](int n) { return RECT{box.left + n, box.top + n, box.right - n, box.bottom - n}; };
    // The mask form is one solid disc; the checked, pushed and inactive flags do not affect it.
    if (state & DFCS_BUTTONRADIOMASK) {
        FillEllipse(dc, box, COLOR_WINDOWFRAME);
        return;
    }
    HalfEllipse(dc, box, true, COLOR_BTNSHADOW);
    HalfEllipse(dc, box, false, COLOR_BTNHIGHLIGHT);
    HalfEllipse(dc, inset(1), true, COLOR_3DDKSHADOW);
    HalfEllipse(dc, inset(1), false, COLOR_3DLIGHT);
    FillEllipse(dc, inset(2), (state & (DFCS_INACTIVE | DFCS_PUSHED)) ? COLOR_BTNFACE : COLOR_WINDOW);
    if (state & DFCS_CHECKED) {
        // The dot scales with the button. For 13 pixels dot is 3, so the inset is 4 on each side
        // and the mark is 13 - 8 = 5 pixels across.
        const int dot = std::max(size / 4, 1);
        FillEllipse(dc, inset(dot + 1), (state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
    }
}

// A filled triangle pointing in a direction, centred in the rectangle.
void Arrow(HDC dc, const RECT& r, UINT direction, int sysColor, int shift) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A 13-pixel square gives (13 + 1) / 4 + 1 = 4 rows, whose lengths are 7, 5, 3 and 1. The
    // minimum of 2 keeps a recognisable point in tiny rectangles.
    const int k = std::max(2, (std::min(w, h) + 1) / 4 + 1);  // rows of the triangle
    const int cx = r.left + w / 2 + shift, cy = r.top + h / 2 + shift;
    for (int i = 0; i < k; ++i) {
        const int half = k - 1 - i;  // the tip row has half 0
        // Row 0 is the base and i advances towards the tip, so up and left subtract i while down
        // and right add it. An unknown direction draws nothing.
        switch (direction) {
            case DFCS_SCROLLUP: Fill(dc, cx - half, cy + k / 2 - i, cx + half + 1, cy + k / 2 - i + 1, sysColor); break;
            case DFCS_SCROLLDOWN:
            case DFCS_SCROLLCOMBOBOX:
                Fill(dc, cx - half, cy - k / 2 + i, cx + half + 1, cy - k / 2 + i + 1, sysColor);
                break;
            case DFCS_SCROLLLEFT: Fill(dc, cx + k / 2 - i, cy - half, cx + k / 2 - i + 1, cy + half + 1, sysColor); break;
            case DFCS_SCROLLRIGHT: Fill(dc, cx - k / 2 + i, cy - half, cx - k / 2 + i + 1, cy + half + 1, sysColor); break;
            default: break;
        }
    }
}

void Scroll(HDC dc, RECT* r, UINT state) {
    const UINT kind = state & 0xFF;
    if (kind == DFCS_SCROLLSIZEGRIP) {
        Fill(dc, r->left, r->top, r->right, r->bottom, COLOR_BTNFACE);
        // Each step draws a highlight line and, one pixel further in, a shadow line, then leaves
        // two diagonals of face colour. A 16-pixel grip has pairs at d = 2, 6, 10 and 14.
        for (int d = 2; d < std::min(r->right - r->left, r->bottom - r->top); d += 4) {
            for (int i = 0; i < 2; ++i) {
                POINT line[2] = {{r->right - d - i - 1, r->bottom}, {r->right, r->bottom - d - i - 1}};
                HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(i == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
                HGDIOBJ old = SelectObject(dc, pen);
                Polyline(dc, line, 2);
                // The old pen goes back first, because an object is not freed while a DC still
                // holds it.
                SelectObject(dc, old);
                DeleteObject(pen);
            }
        }
        return;
    }
    if (state & (DFCS_PUSHED | DFCS_FLAT)) {
        RECT face = *r;
        DrawEdge(dc, &face, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE);
    } else {
        RECT face = *r;
        DrawEdge(dc, &face, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
    const int shift = (state & DFCS_PUSHED) ? 1 : 0;
    // The highlight copy lies one pixel down and right and is drawn first, so the shadow arrow on
    // top leaves only its rim visible. This engraved form ignores the pushed shift.
    if (state & DFCS_INACTIVE) {
        Arrow(dc, *r, kind, COLOR_BTNHIGHLIGHT, 1);
        Arrow(dc, *r, kind, COLOR_BTNSHADOW, 0);
    } else {
        Arrow(dc, *r, kind, COLOR_BTNTEXT, shift);
    }
}

void CaptionGlyph(HDC dc, RECT* r, UINT state) {
    // DFCS_ADJUSTRECT is removed so that ButtonPush leaves r alone; the glyph below is measured
    // from the whole button.
    ButtonPush(dc, r, state & ~DFCS_ADJUSTRECT);
    const int w = r->right - r->left, h = r->bottom - r->top;
    // The glyph is a square of s pixels with a margin around it. A 16 by 14 button gives s = 14 -
    // 6 = 8, placed 4 pixels from the left and 3 from the top, or one more each way when pushed.
    const int s = std::max(std::min(w, h) - 6, 2);
    const int x = r->left + (w - s) / 2 + ((state & DFCS_PUSHED) ? 1 : 0);
    const int y = r->top + (h - s) / 2 + ((state & DFCS_PUSHED) ? 1 : 0);
    const int ink = (state & DFCS_INACTIVE) ? COLOR_BTNSHADOW : COLOR_BTNTEXT;
    switch (state & 0xFF) {
        case DFCS_CAPTIONCLOSE:
            // Two bars, each two pixels wide, move one pixel towards or past each other per row.
            // With s = 8 they coincide in row 3, at x + 3 and x + 4.
            for (int i = 0; i < s; ++i) {
                Fill(dc, x + i, y + i, x + i + 2, y + i + 1, ink);
                Fill(dc, x + s - 2 - i, y + i, x + s - i, y + i + 1, ink);
            }
            break;
        case DFCS_CAPTIONMIN: Fill(dc, x, y + s - 2, x + s - 2, y + s, ink); break;
        case DFCS_CAPTIONMAX:
            Fill(dc, x, y, x + s, y + 2, ink);
            Fill(dc, x, y, x + 1, y + s, ink);
            Fill(dc, x + s - 1, y, x + s, y + s, ink);
            Fill(dc, x, y + s - 1, x + s, y + s, ink);
            break;
        case DFCS_CAPTIONRESTORE: {
            // Each window is q pixels across, 5 when s is 8. The rear one, at the top right, shows
            // just its top and right sides; the front one, at the bottom left, is drawn with all
            // four.
            const int q = s * 2 / 3;
            Fill(dc, x + s - q, y, x + s, y + 2, ink);
            Fill(dc, x + s - 1, y, x + s, y + q, ink);
            Fill(dc, x, y + s - q, x + q, y + s - q + 2, ink);
            Fill(dc, x, y + s - q, x + 1, y + s, ink);
            Fill(dc, x + q - 1, y + s - q, x + q, y + s, ink);
            Fill(dc, x, y + s - 1, x + q, y + s, ink);
            break;
        }
        case DFCS_CAPTIONHELP:
            Fill(dc, x + s / 4, y, x + s * 3 / 4, y + 2, ink);
            Fill(dc, x + s * 3 / 4 - 1, y, x + s * 3 / 4 + 1, y + s / 2, ink);
            Fill(dc, x + s / 2 - 1, y + s / 2 - 1, x + s / 2 + 1, y + s * 3 / 4, ink);
            Fill(dc, x + s / 2 - 1, y + s - 2, x + s / 2 + 1, y + s, ink);
            break;
        default: break;
    }
}

// Draws the glyph alone: the background is left to the caller, and flags above the low byte are
// not looked at, so the ink is the menu text colour whatever the state.
void MenuGlyph(HDC dc, const RECT& r, UINT state) {
    const int ink = COLOR_MENUTEXT;
    switch (state & 0xFF) {
        case DFCS_MENUARROW: Arrow(dc, r, DFCS_SCROLLRIGHT, ink, 0); break;
        case DFCS_MENUBULLET: {
            const int w = r.right - r.left, h = r.bottom - r.top, d = std::max(std::min(w, h) / 3, 2);
            RECT dot{r.left + (w - d) / 2, r.top + (h - d) / 2, r.left + (w - d) / 2 + d, r.top + (h - d) / 2 + d};
            FillEllipse(dc, dot, ink);
            break;
        }
        case DFCS_MENUCHECK: {
            RECT box = SquareIn(r);
            // The same tick shape as ButtonCheck's, but placed from a box without a border. For 13
            // pixels the bars cover columns 2 to 8 and their tops start at 4, dip to 6 and end at
            // 2.
            int left = box.left + 1, top = box.top + (box.bottom - box.top) / 2 - 3;
            for (int k = 0; k < 7; ++k) {
                left += 1;
                top = k < 3 ? top + 1 : top - 1;
                Fill(dc, left, top, left + 1, top + 3, ink);
            }
            break;
        }
        default: break;
    }
}

}  // namespace

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
    if (!IsLiveDC(dc) || !rect) return FALSE;
    if (flags & BF_DIAGONAL) return TRUE;
    const TEdgeColors c = EdgeColors(edge, flags);
    const RECT r = *rect;
    EdgeLayer(dc, r, flags, c.OuterLT, c.OuterRB, 0);
    EdgeLayer(dc, r, flags, c.InnerLT, c.InnerRB, 1);
    // Each side named in flags gives up one pixel per drawn layer; the other sides keep their
    // place. If EdgeColors chose no colours, layers is 0 and BF_MIDDLE fills the whole rectangle.
    if (flags & (BF_MIDDLE | BF_ADJUST)) {
        const int layers = (c.OuterLT >= 0 ? 1 : 0) + (c.InnerLT >= 0 ? 1 : 0);
        RECT inner = r;
        if (flags & BF_LEFT) inner.left += layers;
        if (flags & BF_TOP) inner.top += layers;
        if (flags & BF_RIGHT) inner.right -= layers;
        if (flags & BF_BOTTOM) inner.bottom -= layers;
        if (flags & BF_MIDDLE) FillRect(dc, &inner, GetSysColorBrush((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
        if (flags & BF_ADJUST) *rect = inner;
    }
    return TRUE;
}

// The caller's rectangle changes only for a push button with DFCS_ADJUSTRECT. An unknown type
// fails, while an unknown kind within a known type still returns TRUE.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
    if (!IsLiveDC(dc) || !rect) return FALSE;
    switch (type) {
        case DFC_BUTTON:
            // DFCS_BUTTONCHECK is zero and cannot be tested as a bit, so check boxes are what
            // remains after the push and radio bits have been ruled out.
            if (state & DFCS_BUTTONPUSH)
                ButtonPush(dc, rect, state);
            else if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOMASK | DFCS_BUTTONRADIOIMAGE))
                ButtonRadio(dc, *rect, state);
            else
                ButtonCheck(dc, *rect, state);
            return TRUE;
        case DFC_SCROLL: Scroll(dc, rect, state); return TRUE;
        case DFC_CAPTION: CaptionGlyph(dc, rect, state); return TRUE;
        case DFC_MENU: MenuGlyph(dc, *rect, state); return TRUE;
        default: return FALSE;
    }
}

HBITMAP LoadSystemBitmap(int id) {
    if (id != OBM_CHECKBOXES) return nullptr;
    // Four columns (plain, checked, pushed, pushed and checked) of 13-pixel glyphs in three rows:
    // check boxes, radio buttons and three-state boxes.
    constexpr int cell = 13;
    HBITMAP bitmap = CreateBitmap(cell * 4, cell * 3, 1, 32, nullptr);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT all{0, 0, cell * 4, cell * 3};
    // The radio circles do not reach the corners of their cells, so the face colour has to be laid
    // down first.
    FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
    const UINT kinds[3] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE};
    const UINT states[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            // The pushed three-state box, for example, is column 2 of row 2 and starts at (26, 26)
            // in the 52 by 39 bitmap.
            RECT r{col * cell, row * cell, col * cell + cell, row * cell + cell};
            DrawFrameControl(mem, &r, DFC_BUTTON, kinds[row] | states[col]);
        }
    // The bitmap leaves the temporary DC before it is returned, so the caller can select it
    // elsewhere and delete it.
    SelectObject(mem, old);
    DeleteDC(mem);
    return bitmap;
}
