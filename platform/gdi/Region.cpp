// Regions: sets of whole pixels kept by pixman, combined, tested and painted.
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Surface.h"

#include <algorithm>
#include <cmath>

using namespace velmora::gdi;

namespace {

// pixman keeps a region as rectangles that do not overlap, so a single one means the region is
// itself a rectangle.
int KindOf(pixman_region32_t* r) {
    if (!pixman_region32_not_empty(r)) return NULLREGION;
    return pixman_region32_n_rects(r) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Makes the handle that callers own and release with DeleteObject. The pixels are copied, so the
// passed region keeps its own storage despite the rvalue reference.
HRGN Adopt(TRegion&& region) {
    auto* r = new TRegionObject;
    pixman_region32_copy(&r->Region, &region.R);
    return r;
}

// Puts corners given in either order the right way round, so that left <= right and top <= bottom
// hold for the code that follows.
RECT Normalised(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// A region given in logical coordinates of the DC, in surface coordinates and clipped.
TRegion ToSurface(HDC dc, HRGN rgn) {
    TRegion result;
    auto* r = AsRegion(rgn);
    if (!r) return result;
    const TMapping m = SurfaceMapping(dc);
    // Under a mere shift the region can be moved as a whole. Under scaling or rotation each of its
    // rectangles is converted by itself and the results are united.
    if (!m.Rotated() && m.M11 == 1 && m.M22 == 1) {
        pixman_region32_copy(&result.R, &r->Region);
        result.Translate(int(std::lround(m.Dx)), int(std::lround(m.Dy)));
    } else {
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&r->Region, &count);
        for (int i = 0; i < count; ++i)
            result.Union(TRegion(LogicalRectToSurface(dc, RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2})));
    }
    // PaintRegion does not clip, so this step is what keeps painting within the DC's visible area.
    result.Intersect(EffectiveClip(dc));
    return result;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return Adopt(TRegion(Normalised(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    const RECT r = Normalised(left, top, right, bottom);
    return Adopt(EllipseRegion(r.left, r.top, r.right, r.bottom));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse) {
    const RECT r = Normalised(left, top, right, bottom);
    // As the system's, the region stops a pixel short of the right and bottom edges (callers that
    // round a whole window pass its size plus one).
    return Adopt(RoundRectRegion(r.left, r.top, r.right - 1, r.bottom - 1, widthEllipse, heightEllipse));
}

// Fewer than three points still give a valid handle, to an empty region; null is returned just for
// missing points or a negative count.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (!points || count < 0) return nullptr;
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < count; ++i) pts.emplace_back(points[i].x, points[i].y);
    return Adopt(PolygonRegion(pts, fillMode == WINDING));
}

// Replaces the contents in place, so the handle stays the same for whoever else holds it.
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    auto* r = AsRegion(rgn);
    if (!r) return FALSE;
    TRegion rect(Normalised(left, top, right, bottom));
    pixman_region32_copy(&r->Region, &rect.R);
    return TRUE;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto* d = AsRegion(dest);
    auto* a = AsRegion(src1);
    // A copy has no second operand, so src2 is not looked at in that mode and may be null.
    auto* b = mode == RGN_COPY ? nullptr : AsRegion(src2);
    if (!d || !a || (mode != RGN_COPY && !b)) return ERROR;
    switch (mode) {
        case RGN_COPY: pixman_region32_copy(&d->Region, &a->Region); break;
        case RGN_AND: pixman_region32_intersect(&d->Region, &a->Region, &b->Region); break;
        case RGN_OR: pixman_region32_union(&d->Region, &a->Region, &b->Region); break;
        case RGN_DIFF: pixman_region32_subtract(&d->Region, &a->Region, &b->Region); break;
        case RGN_XOR: {
            // The intersection and the union are both worked out in temporaries before the
            // destination is written. The destination may therefore be one of the two sources.
            TRegion both, either;
            pixman_region32_intersect(&both.R, &a->Region, &b->Region);
            pixman_region32_union(&either.R, &a->Region, &b->Region);
            pixman_region32_subtract(&d->Region, &either.R, &both.R);
            break;
        }
        default: return ERROR;
    }
    return KindOf(&d->Region);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    auto* r = AsRegion(rgn);
    if (!r) return ERROR;
    pixman_region32_translate(&r->Region, dx, dy);
    return KindOf(&r->Region);
}

int GetRgnBox(HRGN rgn, RECT* rect) {
    auto* r = AsRegion(rgn);
    if (!r || !rect) return ERROR;
    // An empty region is no error: the rectangle is cleared and NULLREGION returned, so a caller
    // does not read stale bounds.
    if (!pixman_region32_not_empty(&r->Region)) {
        *rect = RECT{};
        return NULLREGION;
    }
    const pixman_box32_t* b = pixman_region32_extents(&r->Region);
    *rect = RECT{b->x1, b->y1, b->x2, b->y2};
    return KindOf(&r->Region);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    auto* r = AsRegion(rgn);
    return r && pixman_region32_contains_point(&r->Region, x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
    auto* r = AsRegion(rgn);
    if (!r || !rect) return FALSE;
    const RECT n = Normalised(rect->left, rect->top, rect->right, rect->bottom);
    // A rectangle without area covers no pixel and so touches nothing.
    if (n.right == n.left || n.bottom == n.top) return FALSE;
    pixman_box32_t box{n.left, n.top, n.right, n.bottom};
    // Any overlap counts, partial or full; just a rectangle wholly outside gives FALSE.
    return pixman_region32_contains_rectangle(&r->Region, &box) != PIXMAN_REGION_OUT ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto* ra = AsRegion(a);
    auto* rb = AsRegion(b);
    if (!ra || !rb) return FALSE;
    return pixman_region32_equal(&ra->Region, &rb->Region) ? TRUE : FALSE;
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
    if (!IsLiveDC(dc) || !AsRegion(rgn)) return FALSE;
    PaintRegion(dc, ToSurface(dc, rgn), ResolveBrush(dc, brush), 0xF0);
    return TRUE;
}

// The DC is checked before its selected brush is read; FillRgn checks it again along with the
// region.
BOOL PaintRgn(HDC dc, HRGN rgn) { return IsLiveDC(dc) ? FillRgn(dc, rgn, dc->S.Brush) : FALSE; }

BOOL InvertRgn(HDC dc, HRGN rgn) {
    if (!IsLiveDC(dc) || !AsRegion(rgn)) return FALSE;
    // 0x55 inverts the destination and ignores the pattern. A solid one is passed all the same
    // because PaintRegion does nothing with a null pattern.
    PaintRegion(dc, ToSurface(dc, rgn), SolidPattern(dc, 0), 0x55);
    return TRUE;
}

// The frame is built in logical units and mapped to the surface by FillRgn, so its thickness
// scales with the DC's mapping.
BOOL FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, int width, int height) {
    auto* r = AsRegion(rgn);
    if (!IsLiveDC(dc) || !r || width <= 0 || height <= 0) return FALSE;
    // The frame is the region less the region shrunk by the width and height: a pixel stays
    // inside when its neighbours that far away in each direction are inside as well.
    TRegion inner;
    pixman_region32_copy(&inner.R, &r->Region);
    // For a region of 10 by 10 with width 2 and height 1 the four shifted copies leave x from 2 to
    // 8 and y from 1 to 9 inside. The frame is then two pixels thick at the sides and one at the
    // top and bottom.
    for (auto [dx, dy] : {std::pair{width, 0}, {-width, 0}, {0, height}, {0, -height}}) {
        TRegion moved;
        pixman_region32_copy(&moved.R, &r->Region);
        moved.Translate(dx, dy);
        inner.Intersect(moved);
    }
    TRegion frame;
    pixman_region32_subtract(&frame.R, &r->Region, &inner.R);
    // FillRgn takes a handle, so the frame is wrapped in a temporary one that is deleted here
    // whether or not the fill succeeds.
    HRGN tmp = Adopt(std::move(frame));
    const BOOL ok = FillRgn(dc, tmp, brush);
    DeleteObject(tmp);
    return ok;
}

// A handle that is no region gives the same empty list as an empty region.
std::vector<RECT> velmora::gdi::RegionRects(HRGN rgn) {
    std::vector<RECT> rects;
    auto* r = AsRegion(rgn);
    if (!r) return rects;
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&r->Region, &count);
    rects.reserve(size_t(count));
    for (int i = 0; i < count; ++i) rects.push_back(RECT{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    return rects;
}
