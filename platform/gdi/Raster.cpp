// Raster operations as pixel loops, brushes and pens resolved for drawing, and the
// rasterisation of shapes into pixel regions (cairo draws the mask, pixman keeps the region).
#include "platform/gdi/GdiInternal.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

using namespace velmora::gdi;

namespace {

// The eight-by-eight hatch patterns: a set bit takes the hatch colour.
constexpr uint8_t HatchBits[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Answers false for a DC without a target too, so colours are then converted as for a colour
// bitmap.
bool MonoTarget(HDC dc) {
    TBitmapObject* b = TargetOf(dc);
    return b && b->BitCount == 1;
}

// A region from an A1 mask drawn by cairo over the box (surface coordinates).
template <class Draw>
TRegion MaskRegion(const RECT& box, Draw draw) {
    TRegion result;
    const int w = box.right - box.left, h = box.bottom - box.top;
    // The product is taken in 64 bits because a clamped box can be 200 million pixels a side. The
    // cap is 2^26 pixels, so 8192 by 8192 still passes; a larger box gives the empty result, and
    // the shape is simply not drawn.
    if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 26)) return result;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A1, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return result;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    // The draw callback works in surface coordinates; this shift puts the box's top left corner at
    // pixel 0,0 of the mask.
    cairo_translate(cr, -box.left, -box.top);
    draw(cr);
    cairo_destroy(cr);
    // cairo may hold back drawing, so the surface must be flushed before its memory is read
    // directly.
    cairo_surface_flush(surface);
    // The pixman image borrows the mask's memory instead of copying it, which is why the cairo
    // surface is destroyed after the region has been built.
    pixman_image_t* image =
        pixman_image_create_bits(PIXMAN_a1, w, h, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                                 cairo_image_surface_get_stride(surface));
    if (image) {
        // The init call overwrites the region without freeing what it held, so the old contents
        // are released first. The new region is in mask coordinates and is moved back to the box
        // afterwards.
        pixman_region32_fini(&result.R);
        pixman_region32_init_from_image(&result.R, image);
        pixman_image_unref(image);
        result.Translate(box.left, box.top);
    }
    cairo_surface_destroy(surface);
    return result;
}

// Gives a half-open box with a spare pixel on the right and bottom: coordinates 2.5 to 7.2 with
// grow 1 become 1 to 10. Without points the start values survive, the box comes out inverted and
// MaskRegion returns an empty region.
RECT BoundsOf(const std::vector<std::pair<double, double>>& pts, double grow) {
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (auto [x, y] : pts) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // Converting a double outside the range of LONG is undefined, so the value is clamped first.
    // The limit also keeps the width and height computed in MaskRegion within an int.
    auto clamp = [](double v) { return LONG(std::clamp(v, -1e8, 1e8)); };
    return RECT{clamp(std::floor(x0 - grow)), clamp(std::floor(y0 - grow)), clamp(std::ceil(x1 + grow)) + 1,
                clamp(std::ceil(y1 + grow)) + 1};
}

// Lengths in pixels, alternately drawn and skipped, indexed by pen style; zeros fill up the
// shorter patterns.
constexpr int DashPatterns[5][6] = {
    {0, 0, 0, 0, 0, 0}, {18, 6, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0}, {9, 6, 3, 6, 0, 0}, {9, 3, 3, 3, 3, 3},
};

// Tells whether the pixel at this index along a line is drawn. With the pattern 18, 6 the period
// is 24: index 20 passes the 18 drawn pixels, has 2 left within the 6 skipped ones and is off,
// while index 24 starts again and is on.
bool DashOn(int style, int index) {
    if (style == PS_ALTERNATE) return index % 2 == 0;
    // Styles without a dash row count as solid. This also keeps the all-zero first row out of the
    // modulo below, where its period of 0 would divide by zero.
    if (style < PS_DASH || style > PS_DASHDOTDOT) return true;
    const int* pattern = DashPatterns[style];
    int period = 0;
    for (int i = 0; i < 6; ++i) period += pattern[i];
    int pos = index % period;
    for (int i = 0; i < 6; ++i) {
        if (pos < pattern[i]) return i % 2 == 0;
        pos -= pattern[i];
    }
    return true;
}

}  // namespace

namespace velmora::gdi {

// The code is a truth table: bit (P << 2 | S << 1 | D) holds the result for that mix of pattern,
// source and destination bits. 0xCC has bits 2, 3, 6 and 7 set, exactly those where S is 1, so it
// copies the source. The cases are shortcuts that give what the loop would; all 32 bits of a pixel
// are combined at once, the top byte included.
uint32_t ApplyRop3(uint8_t op, uint32_t p, uint32_t s, uint32_t d) {
    switch (op) {
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFFFFu;
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x55: return ~d;
        case 0x33: return ~s;
        case 0x5A: return p ^ d;
        case 0x66: return s ^ d;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0xA0: return p & d;
        case 0xFA: return p | d;
        case 0x0F: return ~p;
        case 0xC0: return p & s;
        case 0xBB: return ~s | d;
        case 0x44: return s & ~d;
        case 0x11: return ~(s | d);
        case 0x22: return ~s & d;
        case 0xE2: return (s & p) | (~s & d);  // where the source is set the pattern, else the destination
        default: break;
    }
    uint32_t r = 0;
    for (int k = 0; k < 8; ++k) {
        if (!((op >> k) & 1)) continue;
        // Adds the bit positions where the three operands match combination k. For 0x80 just k = 7
        // takes part, which leaves p & s & d.
        r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return r;
}

// Widens a pen mix, numbered from 1 to 16, to a three-operand code that ignores the source.
// R2_COPYPEN is 13, so the table is 1100, set wherever the pen bit is 1, and the result is 0xF0;
// R2_XORPEN is 7, table 0110, and gives 0x5A.
uint8_t Rop2ToRop3(int rop2) {
    const int table = (rop2 - 1) & 0x0F;  // bit (P << 1 | D) of the pen mix
    uint8_t op = 0;
    for (int k = 0; k < 8; ++k) {
        const int pen = (k >> 2) & 1, dst = k & 1;
        if ((table >> ((pen << 1) | dst)) & 1) op |= uint8_t(1 << k);
    }
    return op;
}

// A monochrome target has no greys, so the colour is judged by the sum of its channels, at most
// 765: yellow with 510 turns white, pure red with 255 turns black.
uint32_t TargetPixel(HDC dc, COLORREF color) {
    if (!MonoTarget(dc)) return ColorToPixel(color);
    const int sum = int(GetRValue(color)) + GetGValue(color) + GetBValue(color);
    return sum >= 384 ? MonoWhite : MonoBlack;
}

TPattern SolidPattern(HDC dc, COLORREF color) {
    TPattern p;
    p.Null = false;
    p.Solid = true;
    p.Color = TargetPixel(dc, color);
    return p;
}

// The order of the tests matters: the DC brush takes its colour from the DC and a system colour
// brush looks its colour up at the time of drawing, so both must be caught before the brush's own
// colour is used. A handle that is no brush, or a null brush, returns the pattern as constructed.
TPattern ResolveBrush(HDC dc, HBRUSH brush) {
    TPattern p;
    auto* b = AsBrush(brush);
    if (!b || b->Style == BS_NULL) return p;
    if (brush == GetStockObject(DC_BRUSH)) return SolidPattern(dc, dc->S.DCBrushColor);
    if (b->SysColorIndex >= 0) return SolidPattern(dc, GetSysColor(b->SysColorIndex));
    if (b->Style == BS_SOLID) return SolidPattern(dc, b->Color);
    p.Null = false;
    p.Solid = false;
    // PaintRegion looks the pattern up by surface coordinates, so the brush origin is moved there
    // by the DC's origin. Areas painted separately then continue the same tile.
    p.OrgX = dc->Origin.x + dc->S.BrushOrg.x;
    p.OrgY = dc->Origin.y + dc->S.BrushOrg.y;
    if (b->Style == BS_HATCHED) {
        p.Width = p.Height = 8;
        p.Tile.resize(64);
        // With a transparent background the unset hatch bits must leave the target alone, so they
        // are marked as holes. In opaque mode Holes stays empty and these bits take the background
        // colour.
        const bool opaque = dc->S.BkMode == OPAQUE;
        if (!opaque) p.Holes.resize(64);
        const uint32_t ink = TargetPixel(dc, b->Color), back = TargetPixel(dc, dc->S.BkColor);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The highest bit is the leftmost pixel: 0x80 sets x = 0 and 0x01 sets x = 7.
                const bool set = (HatchBits[b->Hatch][y] >> (7 - x)) & 1;
                p.Tile[size_t(y * 8 + x)] = set ? ink : back;
                if (!opaque) p.Holes[size_t(y * 8 + x)] = set ? 0 : 1;
            }
        return p;
    }
    p.Width = b->PatternWidth;
    p.Height = b->PatternHeight;
    p.Tile = b->Pattern;
    if (b->PatternMono) {
        const uint32_t fore = TargetPixel(dc, dc->S.TextColor), back = TargetPixel(dc, dc->S.BkColor);
        // In a monochrome pattern black pixels take the DC's text colour and the others its
        // background colour, so the same brush can look different from one DC to the next.
        for (uint32_t& px : p.Tile) px = (px & 0xFFFFFF) ? back : fore;
    } else if (MonoTarget(dc)) {
        for (uint32_t& px : p.Tile) px = TargetPixel(dc, PixelToColor(px));
    }
    // A tile without area becomes a null pattern, which PaintRegion skips.
    if (p.Width <= 0 || p.Height <= 0) p.Null = true;
    return p;
}

TPenInfo ResolvePen(HDC dc) {
    TPenInfo info;
    auto* pen = AsPen(dc->S.Pen);
    if (!pen || pen->Style == PS_NULL) return info;
    info.Null = false;
    // A pen width of 0 or less is drawn one pixel wide.
    info.Width = std::max(pen->Width, 1);
    info.Style = pen->Style;
    const COLORREF color = dc->S.Pen == GetStockObject(DC_PEN) ? dc->S.DCPenColor : pen->Color;
    info.Pattern = SolidPattern(dc, color);
    info.Rop = Rop2ToRop3(dc->S.Rop2);
    return info;
}

// Writes straight into the rows without clipping, so the region must be in surface coordinates and
// already cut to what may be drawn on, as ToSurface does with the effective clip. The source
// operand is passed as 0, so the operation should be one that does not depend on it.
void PaintRegion(HDC dc, const TRegion& rgn, const TPattern& pattern, uint8_t rop) {
    TBitmapObject* target = TargetOf(dc);
    if (!target || pattern.Null) return;
    const bool mono = target->BitCount == 1;
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&rgn.R), &count);
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& b = boxes[i];
        for (int y = b.y1; y < b.y2; ++y) {
            uint32_t* row = target->Row(y);
            if (pattern.Solid && !mono) {
                // One colour: the operation runs over the span without looking up the pattern.
                const uint32_t p = pattern.Color;
                switch (rop) {
                    case 0xF0: std::fill(row + b.x1, row + b.x2, p); break;
                    case 0x5A:
                        for (int x = b.x1; x < b.x2; ++x) row[x] ^= p;
                        break;
                    case 0x55:
                        for (int x = b.x1; x < b.x2; ++x) row[x] = ~row[x];
                        break;
                    default:
                        for (int x = b.x1; x < b.x2; ++x) row[x] = ApplyRop3(rop, p, 0, row[x]);
                        break;
                }
                continue;
            }
            for (int x = b.x1; x < b.x2; ++x) {
                if (pattern.Hole(x, y)) continue;
                uint32_t v = ApplyRop3(rop, pattern.At(x, y), 0, row[x]);
                // Operations work on whole words, so the result is brought back to one of the two
                // monochrome values. This is why monochrome targets do not take the solid path
                // above.
                if (mono) v = (v & 0xFFFFFF) ? MonoWhite : MonoBlack;
                row[x] = v;
            }
        }
    }
}

TRegion RectRegion(const RECT& r) { return TRegion(r); }

TRegion PolygonRegion(const std::vector<std::pair<double, double>>& points, bool winding) {
    if (points.size() < 3) return TRegion();
    return MaskRegion(BoundsOf(points, 1), [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].first, points[0].second);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].first, points[i].second);
        cairo_close_path(cr);
        // The rule matters where the outline crosses itself: the middle of a five-pointed star
        // drawn in one stroke is filled under winding and left empty under even-odd.
        cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cr);
    });
}

// Draws a unit circle under a scaled matrix: from 0 to 10 the centre is 5 and the scale 5. cairo
// keeps path points already transformed, so restoring the matrix before the fill does not change
// the shape.
TRegion EllipseRegion(double left, double top, double right, double bottom) {
    if (right - left <= 0 || bottom - top <= 0) return TRegion();
    return MaskRegion(BoundsOf({{left, top}, {right, bottom}}, 1), [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, (left + right) / 2, (top + bottom) / 2);
        cairo_scale(cr, (right - left) / 2, (bottom - top) / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_fill(cr);
    });
}

TRegion RoundRectRegion(double left, double top, double right, double bottom, double w, double h) {
    if (right - left <= 0 || bottom - top <= 0) return TRegion();
    // The arguments are full diameters of the corner ellipse, halved here and held to half the
    // side so that opposite corners cannot overlap: a width of 30 on a side of 20 gives 10, not
    // 15. A radius of 0 falls back to a plain rectangle below.
    const double rx = std::min(std::max(w, 0.0) / 2, (right - left) / 2);
    const double ry = std::min(std::max(h, 0.0) / 2, (bottom - top) / 2);
    if (rx <= 0 || ry <= 0)
        return TRegion(RECT{LONG(std::lround(left)), LONG(std::lround(top)), LONG(std::lround(right)),
                            LONG(std::lround(bottom))});
    return MaskRegion(BoundsOf({{left, top}, {right, bottom}}, 1), [&](cairo_t* cr) {
        // Adds a quarter arc around the given centre. cairo links each arc to the end of the one
        // before with a straight line, so the sides come from the order of the four calls,
        // clockwise from the top right.
        auto corner = [&](double cx, double cy, double a0) {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_restore(cr);
        };
        cairo_new_path(cr);
        corner(right - rx, top + ry, -M_PI / 2);
        corner(right - rx, bottom - ry, 0);
        corner(left + rx, bottom - ry, M_PI / 2);
        corner(left + rx, top + ry, M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
    });
}

TRegion StrokeRegion(const std::vector<std::pair<double, double>>& points, bool closed, double width) {
    if (points.empty()) return TRegion();
    // The half pixel added below moves whole coordinates to pixel centres. Growing the box by the
    // width plus one leaves room for that shift and for the round caps and joins.
    return MaskRegion(BoundsOf(points, width + 1), [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].first + 0.5, points[0].second + 0.5);
        for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].first + 0.5, points[i].second + 0.5);
        if (closed) cairo_close_path(cr);
        cairo_set_line_width(cr, width);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    });
}

// Steps along the longer axis and leaves the end point out, so joined segments do not paint the
// shared pixel twice. From 0,0 to 4,2 it takes the pixels 0,0, 1,0, 2,1 and 3,1. A line of no
// length gives an empty region.
TRegion LineRegion(int x0, int y0, int x1, int y1, int style) {
    TRegion result;
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int steps = std::max(dx, dy);
    if (steps == 0) return result;
    if (steps > (1 << 24)) return result;
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(size_t(steps));
    int err = (dx > dy ? dx : -dy) / 2;
    int x = x0, y = y0;
    for (int i = 0; i < steps; ++i) {
        if (DashOn(style, i)) {
            // Runs along a row merge into one box.
            if (!boxes.empty() && boxes.back().y1 == y && boxes.back().x2 == x && dy == 0)
                boxes.back().x2 = x + 1;
            else if (!boxes.empty() && boxes.back().y1 == y && boxes.back().x1 == x + 1 && dy == 0)
                boxes.back().x1 = x;
            else
                boxes.push_back(pixman_box32_t{x, y, x + 1, y + 1});
        }
        // Both tests must see the error as it was before this step, since a diagonal step changes
        // it twice.
        const int e2 = err;
        if (e2 > -dx) {
            err -= dy;
            x += sx;
        }
        if (e2 < dy) {
            err += dx;
            y += sy;
        }
    }
    pixman_region32_fini(&result.R);
    pixman_region32_init_rects(&result.R, boxes.data(), int(boxes.size()));
    return result;
}

}  // namespace velmora::gdi
