// Rectangles, ellipses, polygons and lines with the DC's pen and brush, and the pattern fills.
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <cmath>

using namespace velmora::gdi;

namespace {

using TPoints = std::vector<std::pair<double, double>>;

TPoints MapPoints(HDC dc, const POINT* points, int count) {
    const TMapping m = SurfaceMapping(dc);
    TPoints out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        double x, y;
        m.Apply(points[i].x, points[i].y, x, y);
        out.emplace_back(x, y);
    }
    return out;
}

void Paint(HDC dc, TRegion region, const TPattern& pattern, uint8_t rop) {
    region.Intersect(EffectiveClip(dc));
    PaintRegion(dc, region, pattern, rop);
}

// A shape given by its outer region and the region inside its outline: the brush fills the
// inside, the pen paints the rest.
template <class Shape>
BOOL DrawClosed(HDC dc, const RECT& logical, Shape shape) {
    if (!IsLiveDC(dc)) return FALSE;
    const RECT s = LogicalRectToSurface(dc, logical);
    const TPenInfo pen = ResolvePen(dc);
    const int w = pen.Null ? 0 : pen.Width;
    const double grow = w > 1 ? double(w - 1) / 2 : 0;
    if (w == 0) {
        // Without a pen the figure is one pixel smaller at the right and bottom, as on the system.
        Paint(dc, shape(s.left, s.top, s.right - 1, s.bottom - 1, 0.0), ResolveBrush(dc, dc->S.Brush), 0xF0);
        return TRUE;
    }
    TRegion outer = shape(s.left - std::floor(grow), s.top - std::floor(grow), s.right + std::ceil(grow),
                          s.bottom + std::ceil(grow), 0.0);
    TRegion inner = shape(s.left - std::floor(grow) + w, s.top - std::floor(grow) + w,
                          s.right + std::ceil(grow) - w, s.bottom + std::ceil(grow) - w, double(w));
    Paint(dc, inner, ResolveBrush(dc, dc->S.Brush), 0xF0);
    TRegion outline = outer;
    outline.Subtract(inner);
    Paint(dc, outline, pen.Pattern, pen.Rop);
    return TRUE;
}

void DrawPolyline(HDC dc, const TPoints& pts, bool closed) {
    const TPenInfo pen = ResolvePen(dc);
    if (pen.Null || pts.size() < 2) return;
    TRegion line;
    if (pen.Width <= 1) {
        const size_t n = pts.size();
        for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
            const auto& a = pts[i];
            const auto& b = pts[(i + 1) % n];
            line.Union(LineRegion(int(std::lround(a.first)), int(std::lround(a.second)), int(std::lround(b.first)),
                                  int(std::lround(b.second)), pen.Style));
        }
        // A closed figure includes its last point; an open one stops short of it, as lines do.
    } else {
        line = StrokeRegion(pts, closed, pen.Width);
    }
    Paint(dc, line, pen.Pattern, pen.Rop);
}

}  // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!IsLiveDC(dc) || !rect) return 0;
    // A system colour index plus one stands for that colour's brush.
    if (reinterpret_cast<uintptr_t>(brush) > 0 && reinterpret_cast<uintptr_t>(brush) <= SYSCOLOR_COUNT)
        brush = GetSysColorBrush(int(reinterpret_cast<uintptr_t>(brush)) - 1);
    if (!AsBrush(brush)) return 0;
    Paint(dc, TRegion(LogicalRectToSurface(dc, *rect)), ResolveBrush(dc, brush), 0xF0);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!IsLiveDC(dc) || !rect || !AsBrush(brush)) return 0;
    const RECT s = LogicalRectToSurface(dc, *rect);
    if (s.right <= s.left || s.bottom <= s.top) return 1;
    TRegion frame(s);
    frame.Subtract(TRegion(RECT{s.left + 1, s.top + 1, s.right - 1, s.bottom - 1}));
    Paint(dc, frame, ResolveBrush(dc, brush), 0xF0);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    if (!IsLiveDC(dc) || !rect) return FALSE;
    Paint(dc, TRegion(LogicalRectToSurface(dc, *rect)), SolidPattern(dc, 0), 0x55);
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return DrawClosed(dc, RECT{left, top, right, bottom}, [](double l, double t, double r, double b, double) {
        return TRegion(RECT{LONG(l), LONG(t), LONG(r), LONG(b)});
    });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
    return DrawClosed(dc, RECT{left, top, right, bottom},
                      [width, height](double l, double t, double r, double b, double inset) {
                          return RoundRectRegion(l, t, r, b, width - 2 * inset, height - 2 * inset);
                      });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return DrawClosed(dc, RECT{left, top, right, bottom},
                      [](double l, double t, double r, double b, double) { return EllipseRegion(l, t, r, b); });
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    if (!IsLiveDC(dc) || !points || count < 2) return FALSE;
    const TPoints pts = MapPoints(dc, points, count);
    Paint(dc, PolygonRegion(pts, false), ResolveBrush(dc, dc->S.Brush), 0xF0);
    DrawPolyline(dc, pts, true);
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    if (!IsLiveDC(dc) || !points || count < 2) return FALSE;
    DrawPolyline(dc, MapPoints(dc, points, count), false);
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!IsLiveDC(dc)) return FALSE;
    const POINT from = dc->S.CurrentPos;
    const POINT pts[2] = {from, POINT{x, y}};
    DrawPolyline(dc, MapPoints(dc, pts, 2), false);
    dc->S.CurrentPos = POINT{x, y};
    return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    if (!IsLiveDC(dc)) return FALSE;
    const uint8_t op = RopIndex(rop);
    if (RopUsesSource(op)) return FALSE;
    // A negative width or height extends the rectangle to the left or up from (x, y).
    RECT r{x, y, x + width, y + height};
    if (width < 0) std::swap(r.left, r.right);
    if (height < 0) std::swap(r.top, r.bottom);
    TPattern pattern = RopUsesPattern(op) ? ResolveBrush(dc, dc->S.Brush) : SolidPattern(dc, 0);
    if (pattern.Null) {
        if (RopUsesPattern(op)) return TRUE;  // a null brush paints nothing
    }
    Paint(dc, TRegion(LogicalRectToSurface(dc, r)), pattern, op);
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
    if (!IsLiveDC(dc) || !rect) return FALSE;
    const RECT s = LogicalRectToSurface(dc, *rect);
    if (s.right <= s.left || s.bottom <= s.top) return TRUE;
    // Every other pixel of the one-pixel frame is inverted with the background colour and the
    // rest with the text colour, so drawing the same rectangle twice leaves no trace.
    TPattern dots;
    dots.Null = false;
    dots.Solid = false;
    dots.Width = dots.Height = 2;
    const uint32_t on = TargetPixel(dc, dc->S.BkColor), off = TargetPixel(dc, dc->S.TextColor);
    dots.Tile = {on, off, off, on};
    dots.OrgX = dc->Origin.x;
    dots.OrgY = dc->Origin.y;
    TRegion frame(s);
    frame.Subtract(TRegion(RECT{s.left + 1, s.top + 1, s.right - 1, s.bottom - 1}));
    frame.Intersect(EffectiveClip(dc));
    // The frame's pixels XORed with a colour that keeps alpha: only the colour bytes change.
    for (uint32_t& px : dots.Tile) px &= 0x00FFFFFF;
    PaintRegion(dc, frame, dots, 0x5A);
    return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    if (!IsLiveDC(dc)) return CLR_INVALID;
    const POINT p = LogicalToSurface(dc, x, y);
    TRegion clip = EffectiveClip(dc);
    if (!pixman_region32_contains_point(&clip.R, p.x, p.y, nullptr)) return CLR_INVALID;
    TBitmapObject* b = TargetOf(dc);
    const uint32_t v = TargetPixel(dc, color);
    b->Row(p.y)[p.x] = v;
    return PixelToColor(v);
}

COLORREF GetPixel(HDC dc, int x, int y) {
    if (!IsLiveDC(dc)) return CLR_INVALID;
    const POINT p = LogicalToSurface(dc, x, y);
    TRegion clip = EffectiveClip(dc);
    if (!pixman_region32_contains_point(&clip.R, p.x, p.y, nullptr)) return CLR_INVALID;
    return PixelToColor(TargetOf(dc)->Row(p.y)[p.x]);
}
