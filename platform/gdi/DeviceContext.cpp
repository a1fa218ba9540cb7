// Device contexts: creation, saved states, attributes, coordinate mapping and clipping.
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Surface.h"

#include <cmath>
#include <unordered_set>
#include <utility>

using namespace velmora::gdi;

namespace {

// Never destroyed, as the table of drawing objects: statics release their DCs at exit.
std::unordered_set<const void*>& LiveDCs() {
    static auto* live = new std::unordered_set<const void*>;
    return *live;
}

// The bitmap a new memory DC holds until the caller selects its own: 1 x 1 monochrome.
HBITMAP DefaultBitmap() {
    // Built on first use, then shared by the DCs that CreateCompatibleDC makes. NewDC retains it
    // once for each of them, so the DCs hand it back like a bitmap of their own.
    static HBITMAP bitmap = [] {
        TBitmapObject* b = NewBitmap(1, 1, 1);
        b->Stock = true;
        return static_cast<HBITMAP>(b);
    }();
    return bitmap;
}

// A TDCState holds bare handles, so copying one does not keep its objects alive. Each copy stored
// in a DC needs one RetainState, matched by one ReleaseState when the copy goes. A new handle
// field in the state has to be added to both functions.
void RetainState(const TDCState& s) {
    Retain(s.Pen);
    Retain(s.Brush);
    Retain(s.Font);
    Retain(s.Bitmap);
}

void ReleaseState(const TDCState& s) {
    Release(s.Pen);
    Release(s.Brush);
    Release(s.Font);
    Release(s.Bitmap);
}

// Takes its own references to the stock objects and to the bitmap, on top of whatever the caller
// holds. The handles must be filled in before RetainState, and the DC counts as live for the
// public calls only once it is in LiveDCs.
HDC NewDC(TDCKind kind, HBITMAP bitmap) {
    auto* dc = new HDC__;
    dc->Kind = kind;
    dc->S.Pen = GetStockObject(BLACK_PEN);
    dc->S.Brush = GetStockObject(WHITE_BRUSH);
    dc->S.Font = GetStockObject(SYSTEM_FONT);
    dc->S.Bitmap = bitmap;
    RetainState(dc->S);
    LiveDCs().insert(dc);
    return dc;
}

// Device coordinates are surface coordinates less the DC's Origin. With Origin (100, 50) and no
// other offsets, logical (10, 10) lies at (110, 60) on the surface and comes back as device (10,
// 10).
POINT ToDevice(HDC dc, int x, int y) {
    double dx, dy;
    TMapping m = SurfaceMapping(dc);
    m.Apply(x, y, dx, dy);
    return POINT{LONG(std::lround(dx)) - dc->Origin.x, LONG(std::lround(dy)) - dc->Origin.y};
}

// The device rectangle of a logical one (normalised, so quarter turns keep it whole).
RECT RectToDevice(HDC dc, const RECT& r) {
    RECT s = LogicalRectToSurface(dc, r);
    return RECT{s.left - dc->Origin.x, s.top - dc->Origin.y, s.right - dc->Origin.x, s.bottom - dc->Origin.y};
}

// The device area of the DC: its bitmap in device coordinates.
RECT DeviceBounds(HDC dc) {
    // Peeks at the target, because asking for the bounds must not count as drawing on the screen.
    TBitmapObject* b = PeekTargetOf(dc);
    if (!b) return RECT{};
    // An 800 x 600 bitmap with Origin (100, 50) gives {-100, -50, 700, 550}: the surface's top
    // left corner lies at negative device coordinates.
    return RECT{-dc->Origin.x, -dc->Origin.y, b->Width - dc->Origin.x, b->Height - dc->Origin.y};
}

int RegionKind(const TRegion& r) {
    if (r.Empty()) return NULLREGION;
    // The cast is there because pixman's query takes a non-const pointer; the region is only
    // counted, not changed.
    return pixman_region32_n_rects(const_cast<pixman_region32_t*>(&r.R)) == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Puts a new region in place instead of editing the old one, because saved states share the old
// one through the same pointer. The kind is worked out first, while the region has not yet been
// moved away. The clip is kept in device coordinates.
int SetClip(HDC dc, TRegion clip) {
    const int kind = RegionKind(clip);
    dc->S.Clip = std::make_shared<const TRegion>(std::move(clip));
    return kind;
}

// No stored clip means no restriction, which cannot be combined with a region. The bitmap's bounds
// stand in for it, in device coordinates like the stored clip.
TRegion CurrentClipOrBounds(HDC dc) {
    if (dc->S.Clip) return *dc->S.Clip;
    return TRegion(DeviceBounds(dc));
}

}  // namespace

namespace velmora::gdi {

// Looks the pointer up without reading through it, so a null or already deleted handle can be
// tested. The public functions call this before they touch any field.
bool IsLiveDC(HDC dc) { return dc && LiveDCs().count(dc) != 0; }

// For callers that are about to draw. On a DC with ScreenOverlay set, the screen is composed
// beneath it on first use, and each call is noted as screen drawing. Queries use PeekTargetOf,
// which does neither.
TBitmapObject* TargetOf(HDC dc) {
    if (!IsLiveDC(dc)) return nullptr;
    if (dc->ScreenOverlay) {
        if (!dc->ScreenComposed) ComposeScreenUnderOverlay(dc);
        NoteScreenDrawing();
    }
    return AsBitmap(dc->S.Bitmap);
}

TBitmapObject* PeekTargetOf(HDC dc) { return IsLiveDC(dc) ? AsBitmap(dc->S.Bitmap) : nullptr; }

// Inverts the 2 x 2 part, then sends the negated offset through it. For M11 = M22 = 2 and Dx = 10
// the result has M11 = 0.5 and Dx = -5, so 3 maps to 16 and back to 3. A zero determinant answers
// false and leaves out untouched.
bool TMapping::Invert(TMapping& out) const {
    const double det = M11 * M22 - M12 * M21;
    if (det == 0) return false;
    out.M11 = M22 / det;
    out.M12 = -M12 / det;
    out.M21 = -M21 / det;
    out.M22 = M11 / det;
    out.Dx = -(Dx * out.M11 + Dy * out.M21);
    out.Dy = -(Dx * out.M12 + Dy * out.M22);
    return true;
}

// Builds the one matrix from logical to surface coordinates that the other conversions use. The
// world transform comes first, and counts only in GM_ADVANCED.
TMapping SurfaceMapping(HDC dc) {
    TMapping m;
    if (dc->S.GraphicsMode == GM_ADVANCED) {
        const XFORM& w = dc->S.World;
        m.M11 = w.eM11;
        m.M12 = w.eM12;
        m.M21 = w.eM21;
        m.M22 = w.eM22;
        m.Dx = w.eDx;
        m.Dy = w.eDy;
    }
    // These steps are plain shifts after the world transform, so they simply add to its offset.
    // With WindowOrg.x 5, ViewportOrg.x 20 and Origin.x 100 the shift is 115, and logical x 10
    // lands on surface x 125.
    m.Dx += -dc->S.WindowOrg.x + dc->S.ViewportOrg.x + dc->Origin.x;
    m.Dy += -dc->S.WindowOrg.y + dc->S.ViewportOrg.y + dc->Origin.y;
    return m;
}

POINT LogicalToSurface(HDC dc, int x, int y) {
    double sx, sy;
    SurfaceMapping(dc).Apply(x, y, sx, sy);
    return POINT{LONG(std::lround(sx)), LONG(std::lround(sy))};
}

// Two opposite corners are enough as long as the transform only scales, mirrors or makes quarter
// turns. A turn can swap which corner is the smaller, so the edges are sorted: {0, 0, 10, 20} with
// M12 = 1, M21 = -1 and M11 = M22 = 0 becomes {-20, 0, 0, 10}.
RECT LogicalRectToSurface(HDC dc, const RECT& r) {
    const TMapping m = SurfaceMapping(dc);
    double x0, y0, x1, y1;
    m.Apply(r.left, r.top, x0, y0);
    m.Apply(r.right, r.bottom, x1, y1);
    RECT s{LONG(std::lround(std::min(x0, x1))), LONG(std::lround(std::min(y0, y1))),
           LONG(std::lround(std::max(x0, x1))), LONG(std::lround(std::max(y0, y1)))};
    return s;
}

// The area that may be painted, in surface coordinates: the bitmap, cut by Visible, cut by the
// DC's clip. Without a bitmap it is empty.
TRegion EffectiveClip(HDC dc) {
    TBitmapObject* b = PeekTargetOf(dc);
    if (!b) return TRegion();
    TRegion r(RECT{0, 0, b->Width, b->Height});
    if (dc->Visible) r.Intersect(*dc->Visible);
    if (dc->S.Clip) {
        // Visible is already in surface coordinates, but the clip is in device coordinates and has
        // to be moved by Origin. The move is made on a copy, since the stored region is shared
        // with saved states.
        TRegion c = *dc->S.Clip;
        c.Translate(dc->Origin.x, dc->Origin.y);
        r.Intersect(c);
    }
    return r;
}

TRegion::TRegion(const RECT& r) {
    // An inverted rectangle must not reach pixman: a width of -5 turned unsigned would be
    // 4294967291. Such rectangles and empty ones give an empty region.
    if (r.right > r.left && r.bottom > r.top)
        pixman_region32_init_rect(&R, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top));
    else
        pixman_region32_init(&R);
}

TRegion::TRegion(const TRegion& o) {
    // The copy works on an existing region, so R has to be initialised before it.
    pixman_region32_init(&R);
    pixman_region32_copy(&R, const_cast<pixman_region32_t*>(&o.R));
}

TRegion& TRegion::operator=(const TRegion& o) {
    if (this != &o) pixman_region32_copy(&R, const_cast<pixman_region32_t*>(&o.R));
    return *this;
}

void TRegion::Intersect(const RECT& r) {
    // Same guard as in the constructor: an empty or inverted rectangle leaves nothing of the
    // region, and its size must not be turned into an unsigned number.
    if (r.right <= r.left || r.bottom <= r.top) {
        pixman_region32_clear(&R);
        return;
    }
    pixman_region32_intersect_rect(&R, &R, r.left, r.top, unsigned(r.right - r.left), unsigned(r.bottom - r.top));
}

RECT TRegion::Box() const {
    if (Empty()) return RECT{};
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&R));
    return RECT{b->x1, b->y1, b->x2, b->y2};
}

// The DC takes its own reference to the surface. If the visible region is refused, DeleteDC gives
// that reference back and the caller gets null.
HDC CreateSurfaceDC(HBITMAP surface, POINT origin, HRGN visible) {
    auto* b = AsBitmap(surface);
    if (!b) return nullptr;
    HDC dc = NewDC(TDCKind::Surface, surface);
    if (!SetSurfaceDCArea(dc, origin, visible)) {
        DeleteDC(dc);
        return nullptr;
    }
    return dc;
}

BOOL SetSurfaceDCArea(HDC dc, POINT origin, HRGN visible) {
    if (!IsLiveDC(dc) || dc->Kind != TDCKind::Surface) return FALSE;
    dc->Origin = origin;
    if (visible) {
        auto* r = AsRegion(visible);
        if (!r) return FALSE;
        // The contents are copied, so the caller may change or delete its region afterwards. A
        // null region lifts the restriction instead.
        TRegion copy;
        pixman_region32_copy(&copy.R, &r->Region);
        dc->Visible = std::move(copy);
    } else {
        dc->Visible.reset();
    }
    return TRUE;
}

POINT GetDCOrigin(HDC dc) { return IsLiveDC(dc) ? dc->Origin : POINT{}; }

HBITMAP GetDCSurface(HDC dc) { return IsLiveDC(dc) ? dc->S.Bitmap : nullptr; }

}  // namespace velmora::gdi

HDC CreateCompatibleDC(HDC dc) {
    // Null is allowed and gives a DC with the default Dpi, while a handle that is not live is
    // refused. Only the Dpi is taken over from the given DC; colours, clip and objects start
    // afresh.
    if (dc && !IsLiveDC(dc)) return nullptr;
    HDC result = NewDC(TDCKind::Memory, DefaultBitmap());
    if (dc) result->Dpi = dc->Dpi;
    return result;
}

// Ends any screen composition, unregisters the DC, detaches its bitmaps and only then drops the
// references of the current state and of each saved one.
BOOL DeleteDC(HDC dc) {
    if (!IsLiveDC(dc)) return FALSE;
    EndScreenComposition(dc);
    LiveDCs().erase(dc);
    // Bitmaps point back at the DC they are selected into. These links are cleared before the
    // releases below, which may drop the last reference to a bitmap, and only where they name this
    // DC.
    auto unselect = [dc](const TDCState& s) {
        if (auto* b = AsBitmap(s.Bitmap); b && b->SelectedInto == dc) b->SelectedInto = nullptr;
    };
    unselect(dc->S);
    for (const TDCState& s : dc->Saved) unselect(s);
    ReleaseState(dc->S);
    for (const TDCState& s : dc->Saved) ReleaseState(s);
    delete dc;
    return TRUE;
}

// The saved copy shares its handles with the current state, hence the extra references. The result
// is the new depth, 1 for the first save, which RestoreDC accepts as savedDC; 0 means failure.
int SaveDC(HDC dc) {
    if (!IsLiveDC(dc)) return 0;
    dc->Saved.push_back(dc->S);
    RetainState(dc->S);
    return int(dc->Saved.size());
}

BOOL RestoreDC(HDC dc, int savedDC) {
    if (!IsLiveDC(dc)) return FALSE;
    const int count = int(dc->Saved.size());
    // Negative values count back from the latest save, positive ones are the numbers SaveDC
    // returned. With three saved states, -1 gives index 2 and 2 gives index 1; 0 gives -1 and is
    // refused below.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (index < 0 || index >= count) return FALSE;
    TDCState restored = dc->Saved[size_t(index)];
    for (int i = count - 1; i >= index; --i) {
        // The retained references of popped states go; the restored state's own are taken below.
        ReleaseState(dc->Saved[size_t(i)]);
        dc->Saved.pop_back();
    }
    if (dc->Kind == TDCKind::Memory && restored.Bitmap != dc->S.Bitmap) {
        auto* now = AsBitmap(dc->S.Bitmap);
        auto* then = AsBitmap(restored.Bitmap);
        if (then && then->SelectedInto && then->SelectedInto != dc) return FALSE;
        if (now) now->SelectedInto = nullptr;
        if (then) then->SelectedInto = dc;
    }
    RetainState(restored);
    ReleaseState(dc->S);
    dc->S = std::move(restored);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!IsLiveDC(dc)) return CLR_INVALID;
    // Only the low 24 bits are kept, so a stored colour can never equal CLR_INVALID, the failure
    // answer. The other colour setters mask in the same way.
    return std::exchange(dc->S.TextColor, color & 0xFFFFFF);
}
COLORREF GetTextColor(HDC dc) { return IsLiveDC(dc) ? dc->S.TextColor : CLR_INVALID; }

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!IsLiveDC(dc)) return CLR_INVALID;
    return std::exchange(dc->S.BkColor, color & 0xFFFFFF);
}
COLORREF GetBkColor(HDC dc) { return IsLiveDC(dc) ? dc->S.BkColor : CLR_INVALID; }

UINT SetTextAlign(HDC dc, UINT align) {
    if (!IsLiveDC(dc)) return 0xFFFFFFFF;
    return std::exchange(dc->S.TextAlign, align);
}
UINT GetTextAlign(HDC dc) { return IsLiveDC(dc) ? dc->S.TextAlign : 0xFFFFFFFF; }

int SetBkMode(HDC dc, int mode) {
    // 0 is not a valid mode, so callers can tell a refusal from the previous mode returned on
    // success.
    if (!IsLiveDC(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->S.BkMode;
    dc->S.BkMode = mode;
    return old;
}
int GetBkMode(HDC dc) { return IsLiveDC(dc) ? dc->S.BkMode : 0; }

int SetROP2(HDC dc, int mode) {
    if (!IsLiveDC(dc) || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int old = dc->S.Rop2;
    dc->S.Rop2 = mode;
    return old;
}
int GetROP2(HDC dc) { return IsLiveDC(dc) ? dc->S.Rop2 : 0; }

int SetStretchBltMode(HDC dc, int mode) {
    if (!IsLiveDC(dc) || mode < BLACKONWHITE || mode > HALFTONE) return 0;
    int old = dc->S.StretchMode;
    dc->S.StretchMode = mode;
    return old;
}
int GetStretchBltMode(HDC dc) { return IsLiveDC(dc) ? dc->S.StretchMode : 0; }

COLORREF SetDCBrushColor(HDC dc, COLORREF color) {
    if (!IsLiveDC(dc)) return CLR_INVALID;
    COLORREF old = dc->S.DCBrushColor;
    dc->S.DCBrushColor = color & 0xFFFFFF;
    return old;
}

COLORREF SetDCPenColor(HDC dc, COLORREF color) {
    if (!IsLiveDC(dc)) return CLR_INVALID;
    COLORREF old = dc->S.DCPenColor;
    dc->S.DCPenColor = color & 0xFFFFFF;
    return old;
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
    if (!IsLiveDC(dc)) return FALSE;
    if (old) *old = dc->S.BrushOrg;
    dc->S.BrushOrg = POINT{x, y};
    return TRUE;
}

BOOL GetBrushOrgEx(HDC dc, POINT* point) {
    if (!IsLiveDC(dc) || !point) return FALSE;
    *point = dc->S.BrushOrg;
    return TRUE;
}

// MM_TEXT is the only mapping mode, so it is also the previous mode whenever the call succeeds.
// Other modes are refused with 0.
int SetMapMode(HDC dc, int mode) { return IsLiveDC(dc) && mode == MM_TEXT ? MM_TEXT : 0; }
int GetMapMode(HDC dc) { return IsLiveDC(dc) ? MM_TEXT : 0; }

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
    if (!IsLiveDC(dc)) return FALSE;
    if (old) *old = dc->S.WindowOrg;
    dc->S.WindowOrg = POINT{x, y};
    return TRUE;
}

BOOL GetWindowOrgEx(HDC dc, POINT* point) {
    if (!IsLiveDC(dc) || !point) return FALSE;
    *point = dc->S.WindowOrg;
    return TRUE;
}

BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
    if (!IsLiveDC(dc)) return FALSE;
    if (old) *old = dc->S.WindowOrg;
    dc->S.WindowOrg.x += dx;
    dc->S.WindowOrg.y += dy;
    return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    if (!IsLiveDC(dc)) return FALSE;
    if (old) *old = dc->S.ViewportOrg;
    dc->S.ViewportOrg = POINT{x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC dc, POINT* point) {
    if (!IsLiveDC(dc) || !point) return FALSE;
    *point = dc->S.ViewportOrg;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
    if (!IsLiveDC(dc)) return FALSE;
    if (old) *old = dc->S.ViewportOrg;
    dc->S.ViewportOrg.x += dx;
    dc->S.ViewportOrg.y += dy;
    return TRUE;
}

int SetGraphicsMode(HDC dc, int mode) {
    if (!IsLiveDC(dc) || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
    // Leaving the advanced mode needs the identity transform, as the system demands.
    if (mode == GM_COMPATIBLE && !(dc->S.World == XFORM{})) return 0;
    int old = dc->S.GraphicsMode;
    dc->S.GraphicsMode = mode;
    return old;
}
int GetGraphicsMode(HDC dc) { return IsLiveDC(dc) ? dc->S.GraphicsMode : 0; }

BOOL SetWorldTransform(HDC dc, const XFORM* xform) {
    if (!IsLiveDC(dc) || !xform || dc->S.GraphicsMode != GM_ADVANCED) return FALSE;
    // A matrix with zero determinant is refused: it flattens the plane, and DPtoLP and GetClipBox
    // could not map back through it.
    if (xform->eM11 * xform->eM22 - xform->eM12 * xform->eM21 == 0) return FALSE;
    dc->S.World = *xform;
    return TRUE;
}

BOOL GetWorldTransform(HDC dc, XFORM* xform) {
    if (!IsLiveDC(dc) || !xform) return FALSE;
    *xform = dc->S.World;
    return TRUE;
}

BOOL ModifyWorldTransform(HDC dc, const XFORM* xform, DWORD mode) {
    if (!IsLiveDC(dc) || dc->S.GraphicsMode != GM_ADVANCED) return FALSE;
    // The identity mode ignores xform, which may therefore be null; the two multiplying modes need
    // it.
    if (mode == MWT_IDENTITY) {
        dc->S.World = XFORM{};
        return TRUE;
    }
    if (!xform) return FALSE;
    auto mul = [](const XFORM& a, const XFORM& b) {  // a then b
        XFORM r;
        r.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
        r.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
        r.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
        r.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
        r.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
        r.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
        return r;
    };
    // The side decides which transform meets a point first. Take a world that scales by 2 and an
    // xform that shifts by 10: a left multiply shifts first and takes x = 1 to 22, a right
    // multiply scales first and takes it to 12.
    if (mode == MWT_LEFTMULTIPLY)
        dc->S.World = mul(*xform, dc->S.World);
    else if (mode == MWT_RIGHTMULTIPLY)
        dc->S.World = mul(dc->S.World, *xform);
    else
        return FALSE;
    return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count) {
    // Null points are accepted if there is nothing to convert. The points are overwritten in
    // place.
    if (!IsLiveDC(dc) || (!points && count > 0)) return FALSE;
    for (int i = 0; i < count; ++i) points[i] = ToDevice(dc, points[i].x, points[i].y);
    return TRUE;
}

// Inverts the mapping once for all points and fails without touching them if that is impossible.
BOOL DPtoLP(HDC dc, POINT* points, int count) {
    if (!IsLiveDC(dc) || (!points && count > 0)) return FALSE;
    TMapping inverse;
    if (!SurfaceMapping(dc).Invert(inverse)) return FALSE;
    for (int i = 0; i < count; ++i) {
        double x, y;
        // The inverse starts from surface coordinates, so Origin is added first. With Origin.x 100
        // and WindowOrg.x 5, device x 10 is surface x 110 and comes out as logical x 15.
        inverse.Apply(points[i].x + dc->Origin.x, points[i].y + dc->Origin.y, x, y);
        points[i] = POINT{LONG(std::lround(x)), LONG(std::lround(y))};
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
    if (!IsLiveDC(dc)) return FALSE;
    if (old) *old = dc->S.CurrentPos;
    dc->S.CurrentPos = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* point) {
    if (!IsLiveDC(dc) || !point) return FALSE;
    *point = dc->S.CurrentPos;
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!IsLiveDC(dc)) return 0;
    // The sizes are those of the selected bitmap, so a new memory DC reports 1 x 1 until another
    // bitmap is selected.
    TBitmapObject* b = PeekTargetOf(dc);
    switch (index) {
        case HORZRES: return b ? b->Width : 0;
        case VERTRES: return b ? b->Height : 0;
        case BITSPIXEL: return b ? b->BitCount : 32;
        case PLANES: return 1;
        case NUMCOLORS: return -1;
        case LOGPIXELSX:
        case LOGPIXELSY: return dc->Dpi;
        default: return 0;
    }
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
    if (!IsLiveDC(dc)) return ERROR;
    // A null region removes the clip and makes sense only with RGN_COPY. The answer then describes
    // the effective clip, as there is no stored one left to describe.
    if (!rgn) {
        if (mode != RGN_COPY) return ERROR;
        dc->S.Clip.reset();
        return RegionKind(EffectiveClip(dc));
    }
    auto* r = AsRegion(rgn);
    if (!r) return ERROR;
    TRegion given;
    pixman_region32_copy(&given.R, &r->Region);
    // Starting point for the combining modes. With no clip set it is the whole bitmap, so RGN_DIFF
    // cuts a hole into the full area.
    TRegion result = CurrentClipOrBounds(dc);
    switch (mode) {
        case RGN_COPY: result = given; break;
        case RGN_AND: result.Intersect(given); break;
        case RGN_OR: result.Union(given); break;
        case RGN_DIFF: result.Subtract(given); break;
        // Union less intersection. The intersection has to be taken before result grows: spans
        // 0-10 and 5-15 give the union 0-15 and the overlap 5-10, which leaves 0-5 and 10-15.
        case RGN_XOR: {
            TRegion both = result;
            both.Intersect(given);
            result.Union(given);
            result.Subtract(both);
            break;
        }
        default: return ERROR;
    }
    return SetClip(dc, std::move(result));
}

int GetClipRgn(HDC dc, HRGN rgn) {
    if (!IsLiveDC(dc)) return -1;
    auto* r = AsRegion(rgn);
    if (!r) return -1;
    // 0 says that no clip is set and leaves rgn as it was; 1 says that the clip was copied, in
    // device coordinates; -1 is an error.
    if (!dc->S.Clip) return 0;
    pixman_region32_copy(&r->Region, const_cast<pixman_region32_t*>(&dc->S.Clip->R));
    return 1;
}

// Takes the box of the effective clip in surface coordinates and maps it back to logical ones. An
// empty clip answers a zero rectangle before any mapping, and the corners are sorted again because
// a turn can swap them.
int GetClipBox(HDC dc, RECT* rect) {
    if (!IsLiveDC(dc) || !rect) return ERROR;
    TRegion eff = EffectiveClip(dc);
    const int kind = RegionKind(eff);
    RECT box = eff.Box();
    if (kind == NULLREGION) {
        *rect = RECT{};
        return kind;
    }
    TMapping inverse;
    if (!SurfaceMapping(dc).Invert(inverse)) return ERROR;
    double x0, y0, x1, y1;
    inverse.Apply(box.left, box.top, x0, y0);
    inverse.Apply(box.right, box.bottom, x1, y1);
    *rect = RECT{LONG(std::lround(std::min(x0, x1))), LONG(std::lround(std::min(y0, y1))),
                 LONG(std::lround(std::max(x0, x1))), LONG(std::lround(std::max(y0, y1)))};
    return kind;
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!IsLiveDC(dc)) return ERROR;
    TRegion clip = CurrentClipOrBounds(dc);
    // The stored clip is in device coordinates, so the logical rectangle is converted first. That
    // also sorts its edges: (20, 0, 5, 10) excludes the same area as (5, 0, 20, 10).
    clip.Subtract(TRegion(RectToDevice(dc, RECT{left, top, right, bottom})));
    return SetClip(dc, std::move(clip));
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    if (!IsLiveDC(dc)) return ERROR;
    TRegion clip = CurrentClipOrBounds(dc);
    clip.Intersect(RectToDevice(dc, RECT{left, top, right, bottom}));
    return SetClip(dc, std::move(clip));
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
    if (!IsLiveDC(dc)) return ERROR;
    // Without a clip there is nothing to move, and only the kind of the effective area is
    // reported. Otherwise a copy is shifted, since saved states may share the stored region.
    if (!dc->S.Clip) return RegionKind(EffectiveClip(dc));
    TRegion clip = *dc->S.Clip;
    clip.Translate(dx, dy);
    return SetClip(dc, std::move(clip));
}

BOOL PtVisible(HDC dc, int x, int y) {
    if (!IsLiveDC(dc)) return FALSE;
    // The point and the clip must be in the same system, here surface coordinates. Right and
    // bottom edges are exclusive, so a point exactly on them is not visible.
    POINT p = LogicalToSurface(dc, x, y);
    TRegion eff = EffectiveClip(dc);
    return pixman_region32_contains_point(&eff.R, p.x, p.y, nullptr) ? TRUE : FALSE;
}

BOOL RectVisible(HDC dc, const RECT* rect) {
    if (!IsLiveDC(dc) || !rect) return FALSE;
    TRegion eff = EffectiveClip(dc);
    // One common pixel is enough for TRUE. A rectangle without area empties the region and gives
    // FALSE.
    eff.Intersect(LogicalRectToSurface(dc, *rect));
    return eff.Empty() ? FALSE : TRUE;
}
