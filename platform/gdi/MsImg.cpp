// Blends, colour-keyed copies and gradients (what msimg32 offers).
#include "platform/gdi/Blit.h"

#include <algorithm>
#include <cmath>

using namespace velmora::gdi;

namespace {

// Computes blended, colour-keyed and gradient pixels for device contexts, treating a pixel as four
// 8-bit channels and dividing by 255 with rounding to nearest. The two copying operations validate
// their DCs, describe the source through SourceOf and pass a function that mixes one source and
// one target pixel to the shared transfer routines. Gradients bypass those routines: the mesh is
// walked element by element, the shape is turned into a surface region cut to the clip, and each
// pixel is mapped back to logical coordinates to find its colour.
inline uint32_t Div255(uint32_t v) { return (v + 127) / 255; }

// Source-over of a premultiplied pixel scaled by the constant alpha.
uint32_t BlendPremultiplied(uint32_t s, uint32_t d, uint32_t constant) {
    uint32_t sa = s >> 24;
    // Two shortcuts with the same result as the full sum. The second also needs zero colour,
    // because a pixel with alpha 0 but some colour still adds that colour to the target.
    if (sa == 255 && constant == 255) return s;
    if (sa == 0 && constant == 255 && (s & 0xFFFFFF) == 0) return d;
    uint32_t sc[3] = {s & 0xFF, (s >> 8) & 0xFF, (s >> 16) & 0xFF};
    // Colour and alpha are scaled together, which keeps the pixel premultiplied.
    if (constant != 255) {
        for (uint32_t& c : sc) c = Div255(c * constant);
        sa = Div255(sa * constant);
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t dc = (d >> (8 * c)) & 0xFF;
        // Opaque 255 at constant 128 becomes colour 128 and alpha 128; over 100 that gives 128 +
        // 50 = 178. The cap stops a source whose colour exceeds its alpha from spilling into the
        // next channel.
        out |= std::min<uint32_t>(255, sc[c] + Div255(dc * (255 - sa))) << (8 * c);
    }
    const uint32_t da = d >> 24;
    out |= std::min<uint32_t>(255, sa + Div255(da * (255 - sa))) << 24;
    return out;
}

// Weighs all four bytes alike and does not use the source's alpha as a weight. Source 200 over 100
// at constant 64 gives (12800 + 19100 + 127) / 255 = 125.
uint32_t BlendConstant(uint32_t s, uint32_t d, uint32_t constant) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t sc = (s >> (8 * c)) & 0xFF, dc = (d >> (8 * c)) & 0xFF;
        out |= Div255(sc * constant + dc * (255 - constant)) << (8 * c);
    }
    return out;
}


void FillGradientRect(HDC dc, const TRIVERTEX& a, const TRIVERTEX& b, bool vertical) {
    const RECT logical{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // The colours stay with their vertices, so the ramp runs from left to right or top to bottom
    // whichever corner the caller names first.
    const TRIVERTEX& first = vertical ? (a.y <= b.y ? a : b) : (a.x <= b.x ? a : b);
    const TRIVERTEX& last = &first == &a ? b : a;
    const int n = vertical ? logical.bottom - logical.top : logical.right - logical.left;
    // Also keeps n from being zero in the division below.
    if (n <= 0 || logical.right <= logical.left || logical.bottom <= logical.top) return;
    const COLOR16 c0[4] = {first.Blue, first.Green, first.Red, first.Alpha};
    const COLOR16 c1[4] = {last.Blue, last.Green, last.Red, last.Alpha};
    // Pixel i of n takes the colour at position i along the gradient: the first pixel has the
    // first vertex's colour, the last one stops one step short of the second's.
    std::vector<uint32_t> ramp(static_cast<size_t>(n), 0u);
    for (int i = 0; i < n; ++i) {
        uint32_t px = 0;
        for (int c = 0; c < 4; ++c) {
            // From 0 to 0xFF00 over 4 steps the values are 0, 16320, 32640 and 48960, whose high
            // bytes are 0, 63, 127 and 191. The signed 64-bit type allows falling ramps and long
            // gradients.
            const int64_t v = c0[c] + (int64_t(c1[c]) - c0[c]) * i / n;
            px |= uint32_t((v >> 8) & 0xFF) << (8 * c);
        }
        ramp[size_t(i)] = px;
    }
    TBitmapObject* target = TargetOf(dc);
    const TMapping m = SurfaceMapping(dc);
    TMapping inverse;
    // Pixels are visited in surface coordinates but coloured by logical position, so a mapping
    // that cannot be inverted draws nothing.
    if (!target || !m.Invert(inverse)) return;
    TRegion area(LogicalRectToSurface(dc, logical));
    area.Intersect(EffectiveClip(dc));
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&area.R, &count);
    for (int i = 0; i < count; ++i)
        for (int py = boxes[i].y1; py < boxes[i].y2; ++py)
            for (int px = boxes[i].x1; px < boxes[i].x2; ++px) {
                double lx, ly;
                // Sampling at the pixel's centre keeps it off the boundary between two steps when
                // the mapping is one to one.
                inverse.Apply(px + 0.5, py + 0.5, lx, ly);
                // The ramp has one entry per logical unit, so at double scale each entry covers
                // two pixels. The clamp catches positions that land just outside the rectangle.
                const int pos = std::clamp(int(std::floor(vertical ? ly - logical.top : lx - logical.left)), 0, n - 1);
                uint32_t v = ramp[size_t(pos)] | 0xFF000000u;
                // A one-bit target has no shades: black stays black and everything else turns
                // white.
                if (target->BitCount == 1) v = (v & 0xFFFFFF) ? MonoWhite : MonoBlack;
                target->Row(py)[px] = v;
            }
}

void FillGradientTriangle(HDC dc, const TRIVERTEX& a, const TRIVERTEX& b, const TRIVERTEX& c) {
    TBitmapObject* target = TargetOf(dc);
    const TMapping m = SurfaceMapping(dc);
    TMapping inverse;
    if (!target || !m.Invert(inverse)) return;
    // Twice the signed area of the triangle. It is zero when the vertices lie on one line, and the
    // weights below divide by it.
    const double det = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
    if (det == 0) return;
    std::vector<std::pair<double, double>> pts;
    for (const TRIVERTEX* v : {&a, &b, &c}) {
        double x, y;
        // The corners are mapped one by one and the region is built on the surface, so it follows
        // whatever the mapping does to the triangle.
        m.Apply(v->x, v->y, x, y);
        pts.emplace_back(x, y);
    }
    TRegion area = PolygonRegion(pts, true);
    area.Intersect(EffectiveClip(dc));
    const COLOR16 ca[4] = {a.Blue, a.Green, a.Red, a.Alpha}, cb[4] = {b.Blue, b.Green, b.Red, b.Alpha},
                  cc[4] = {c.Blue, c.Green, c.Red, c.Alpha};
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&area.R, &count);
    for (int i = 0; i < count; ++i)
        for (int py = boxes[i].y1; py < boxes[i].y2; ++py)
            for (int px = boxes[i].x1; px < boxes[i].x2; ++px) {
                double lx, ly;
                inverse.Apply(px + 0.5, py + 0.5, lx, ly);
                // Each weight is 1 at its own vertex and 0 on the opposite side. For a (0,0), b
                // (10,0) and c (0,10), det is 100 and the point (2.5, 2.5) gets 0.5, 0.25 and
                // 0.25.
                const double wa = ((b.y - c.y) * (lx - c.x) + (c.x - b.x) * (ly - c.y)) / det;
                const double wb = ((c.y - a.y) * (lx - c.x) + (a.x - c.x) * (ly - c.y)) / det;
                const double wc = 1 - wa - wb;
                uint32_t v = 0;
                for (int k = 0; k < 3; ++k) {
                    // A centre slightly outside the triangle has a negative weight, which could
                    // push the channel out of its 16-bit range.
                    const double ch = std::clamp(wa * ca[k] + wb * cb[k] + wc * cc[k], 0.0, 65535.0);
                    v |= (uint32_t(std::lround(ch)) >> 8) << (8 * k);
                }
                v |= 0xFF000000u;
                if (target->BitCount == 1) v = (v & 0xFFFFFF) ? MonoWhite : MonoBlack;
                target->Row(py)[px] = v;
            }
}

}  // namespace

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, BLENDFUNCTION blend) {
    if (!IsLiveDC(dest) || !IsLiveDC(src) || blend.BlendOp != AC_SRC_OVER) return FALSE;
    if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return FALSE;
    TBlitSource s = SourceOf(src, xSrc, ySrc, srcWidth, srcHeight);
    if (!s.Bitmap) return FALSE;
    // The source rectangle must lie inside the source bitmap, as the system demands.
    if (s.X < 0 || s.Y < 0 || s.X + s.Width > s.Bitmap->Width || s.Y + s.Height > s.Bitmap->Height) return FALSE;
    const uint32_t constant = blend.SourceConstantAlpha;
    const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    auto mix = [&](int, int, uint32_t sp, uint32_t dp) {
        return perPixel ? BlendPremultiplied(sp, dp, constant) : BlendConstant(sp, dp, constant);
    };
    // The unscaled path is tried first; when it declines, the same mix runs through the general
    // transfer in HALFTONE mode.
    if (!TransferUnscaled(dest, x, y, width, height, s, mix)) Transfer(dest, x, y, width, height, s, HALFTONE, mix);
    return TRUE;
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, UINT transparent) {
    if (!IsLiveDC(dest) || !IsLiveDC(src) || width < 0 || height < 0) return FALSE;
    TBlitSource s = SourceOf(src, xSrc, ySrc, srcWidth, srcHeight);
    if (!s.Bitmap) return FALSE;
    const uint32_t key = ColorToPixel(transparent);
    const bool mono = s.Mono;
    // COLORONCOLOR picks source pixels without averaging them, so scaling does not blur the key
    // colour into shades that no longer match.
    Transfer(dest, x, y, width, height, s, COLORONCOLOR, [&](int, int, uint32_t sp, uint32_t dp) {
        // Returning the target's own pixel leaves it unchanged. Monochrome sources skip the key
        // test and are copied whole.
        if (!mono && SameRgb(sp, key)) return dp;
        return sp;
    });
    return TRUE;
}

BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount,
                  ULONG mode) {
    if (!IsLiveDC(dc) || !vertices || !mesh) return FALSE;
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            // Indices are checked as each element is reached, so a bad one returns FALSE with the
            // earlier rectangles already drawn. An empty mesh succeeds.
            if (rects[i].UpperLeft >= vertexCount || rects[i].LowerRight >= vertexCount) return FALSE;
            FillGradientRect(dc, vertices[rects[i].UpperLeft], vertices[rects[i].LowerRight],
                             mode == GRADIENT_FILL_RECT_V);
        }
        return TRUE;
    }
    if (mode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < meshCount; ++i) {
            // Same rule as for rectangles: triangles before the bad index stay on the surface.
            if (tris[i].Vertex1 >= vertexCount || tris[i].Vertex2 >= vertexCount || tris[i].Vertex3 >= vertexCount)
                return FALSE;
            FillGradientTriangle(dc, vertices[tris[i].Vertex1], vertices[tris[i].Vertex2], vertices[tris[i].Vertex3]);
        }
        return TRUE;
    }
    return FALSE;
}
