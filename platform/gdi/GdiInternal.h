#pragma once
// The objects behind the drawing handles, shared by the units of platform/gdi.
// Not for use outside platform/gdi: other code goes through Gdi.h and Surface.h.
#include "platform/gdi/Gdi.h"

#include <pixman.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::gdi {

enum class TObjectKind : uint8_t { Pen, Brush, Font, Bitmap, Region, Palette };

}  // namespace velmora::gdi

struct HGDIOBJ__ {
    explicit HGDIOBJ__(velmora::gdi::TObjectKind kind);
    virtual ~HGDIOBJ__();
    HGDIOBJ__(const HGDIOBJ__&) = delete;
    HGDIOBJ__& operator=(const HGDIOBJ__&) = delete;

    const velmora::gdi::TObjectKind Kind;
    bool Stock = false;
    int SelectCount = 0;  // DCs (and saved DC states) holding it; deletion waits for none
    bool DeletePending = false;
};

namespace velmora::gdi {

// A pixel is 0xAARRGGBB in memory order blue, green, red, alpha, as in a 32-bit DIB.
inline uint32_t ColorToPixel(COLORREF c) {
    return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF PixelToColor(uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
inline bool SameRgb(uint32_t a, uint32_t b) { return ((a ^ b) & 0x00FFFFFFu) == 0; }
constexpr uint32_t MonoBlack = 0xFF000000u;
constexpr uint32_t MonoWhite = 0xFFFFFFFFu;

struct TPenObject final : HGDIOBJ__ {
    TPenObject() : HGDIOBJ__(TObjectKind::Pen) {}
    int Style = PS_SOLID;
    int Width = 1;
    COLORREF Color = 0;
};

struct TBrushObject final : HGDIOBJ__ {
    TBrushObject() : HGDIOBJ__(TObjectKind::Brush) {}
    UINT Style = BS_SOLID;
    COLORREF Color = 0;
    int Hatch = 0;
    // Pattern brushes keep a copy of the bitmap's pixels; a monochrome pattern takes the DC's
    // text colour for black and background colour for white when it is drawn.
    int PatternWidth = 0;
    int PatternHeight = 0;
    bool PatternMono = false;
    std::vector<uint32_t> Pattern;
    int SysColorIndex = -1;  // the system-colour brushes follow colour changes
};

struct TFontObject final : HGDIOBJ__ {
    TFontObject() : HGDIOBJ__(TObjectKind::Font) {}
    LOGFONTW Log;
};

struct TBitmapObject final : HGDIOBJ__ {
    TBitmapObject() : HGDIOBJ__(TObjectKind::Bitmap) {}
    int Width = 0;
    int Height = 0;
    int BitCount = 32;       // 1 for monochrome bitmaps, stored as black and white pixels
    bool IsDib = false;      // made by CreateDIBSection: Bits is the caller-visible memory
    bool BottomUp = false;   // DIB rows stored bottom line first
    std::vector<uint32_t> Storage;
    uint32_t* Bits = nullptr;  // first row in memory
    HDC SelectedInto = nullptr;

    uint32_t* Row(int y) { return BottomUp ? Bits + size_t(Height - 1 - y) * Width : Bits + size_t(y) * Width; }
    const uint32_t* Row(int y) const {
        return BottomUp ? Bits + size_t(Height - 1 - y) * Width : Bits + size_t(y) * Width;
    }
};

// A region of whole pixels, kept by pixman.
struct TRegionObject final : HGDIOBJ__ {
    TRegionObject();
    ~TRegionObject() override;
    pixman_region32_t Region;
};

struct TPaletteObject final : HGDIOBJ__ {
    TPaletteObject() : HGDIOBJ__(TObjectKind::Palette) {}
};

// True while the handle names a live object of that kind.
bool IsLive(const void* handle);
template <class T>
T* Cast(HGDIOBJ h, TObjectKind kind) {
    if (!h || !IsLive(h)) return nullptr;
    auto* o = static_cast<HGDIOBJ__*>(h);
    return o->Kind == kind ? static_cast<T*>(o) : nullptr;
}
inline TBitmapObject* AsBitmap(HGDIOBJ h) { return Cast<TBitmapObject>(h, TObjectKind::Bitmap); }
inline TBrushObject* AsBrush(HGDIOBJ h) { return Cast<TBrushObject>(h, TObjectKind::Brush); }
inline TPenObject* AsPen(HGDIOBJ h) { return Cast<TPenObject>(h, TObjectKind::Pen); }
inline TFontObject* AsFont(HGDIOBJ h) { return Cast<TFontObject>(h, TObjectKind::Font); }
inline TRegionObject* AsRegion(HGDIOBJ h) { return Cast<TRegionObject>(h, TObjectKind::Region); }

// A bitmap of the given size and depth; width and height at least 1 pixel, else nullptr.
TBitmapObject* NewBitmap(int width, int height, int bitCount);
void Retain(HGDIOBJ o);
void Release(HGDIOBJ o);

// Region helpers (pixman regions by value).
struct TRegion {
    TRegion() { pixman_region32_init(&R); }
    explicit TRegion(const RECT& r);
    TRegion(const TRegion& o);
    TRegion& operator=(const TRegion& o);
    ~TRegion() { pixman_region32_fini(&R); }
    void Intersect(const TRegion& o) { pixman_region32_intersect(&R, &R, &o.R); }
    void Intersect(const RECT& r);
    void Union(const TRegion& o) { pixman_region32_union(&R, &R, &o.R); }
    void Subtract(const TRegion& o) { pixman_region32_subtract(&R, &R, &o.R); }
    void Translate(int dx, int dy) { pixman_region32_translate(&R, dx, dy); }
    bool Empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&R)); }
    RECT Box() const;
    pixman_region32_t R;
};

enum class TDCKind : uint8_t { Memory, Surface };

struct TDCState {
    HPEN Pen = nullptr;
    HBRUSH Brush = nullptr;
    HFONT Font = nullptr;
    HBITMAP Bitmap = nullptr;
    COLORREF TextColor = 0;
    COLORREF BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    int Rop2 = R2_COPYPEN;
    int StretchMode = BLACKONWHITE;
    UINT TextAlign = TA_LEFT | TA_TOP;
    COLORREF DCBrushColor = 0xFFFFFF;
    COLORREF DCPenColor = 0;
    POINT BrushOrg;
    POINT WindowOrg;
    POINT ViewportOrg;
    int GraphicsMode = GM_COMPATIBLE;
    XFORM World;
    POINT CurrentPos;
    std::shared_ptr<const TRegion> Clip;  // device coordinates; none when not clipped
};

}  // namespace velmora::gdi

struct HDC__ {
    velmora::gdi::TDCKind Kind = velmora::gdi::TDCKind::Memory;
    velmora::gdi::TDCState S;
    std::vector<velmora::gdi::TDCState> Saved;
    // Surface DCs: where device (0, 0) lies on the surface, and the part of the surface
    // the DC may touch (surface coordinates; none means the whole surface).
    POINT Origin;
    std::optional<velmora::gdi::TRegion> Visible;
    int Dpi = 96;
    // A DC of the screen: its first drawing composes the windows under the overlay it draws on,
    // so that what it reads (copies, blends, inversions) is the screen as seen.
    bool ScreenOverlay = false;
    bool ScreenComposed = false;
};

namespace velmora::gdi {

bool IsLiveDC(HDC dc);
// The bitmap drawing on the DC reads and writes (a screen DC composes the screen first).
TBitmapObject* TargetOf(HDC dc);
// The same without composing: for what only asks for the target's size or depth.
TBitmapObject* PeekTargetOf(HDC dc);
// The screen DC's composition (ScreenReads.cpp).
void ComposeScreenUnderOverlay(HDC dc);
void EndScreenComposition(HDC dc);
bool ScreenComposed();
// A screen DC was drawn on (its target taken); the overlay was cleared.
void NoteScreenDrawing();
void NoteScreenOverlayCleared();

// Logical to device mapping of a DC (world transform, window and viewport origins).
struct TMapping {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    bool Rotated() const { return M12 != 0 || M21 != 0 || M11 < 0 || M22 < 0; }
    void Apply(double x, double y, double& ox, double& oy) const {
        ox = x * M11 + y * M21 + Dx;
        oy = x * M12 + y * M22 + Dy;
    }
    bool Invert(TMapping& out) const;
};
// Logical to surface coordinates (device plus the DC's origin on its surface).
TMapping SurfaceMapping(HDC dc);
// The rectangle (logical) in surface coordinates, normalised.
RECT LogicalRectToSurface(HDC dc, const RECT& r);
POINT LogicalToSurface(HDC dc, int x, int y);

// Where drawing may land, in surface coordinates: the surface, its visible part and the clip region.
TRegion EffectiveClip(HDC dc);

// Raster operations.
uint32_t ApplyRop3(uint8_t op, uint32_t p, uint32_t s, uint32_t d);
uint8_t Rop2ToRop3(int rop2);
inline uint8_t RopIndex(DWORD rop) { return uint8_t((rop >> 16) & 0xFF); }
inline bool RopUsesSource(uint8_t op) { return ((op >> 2) & 0x33) != (op & 0x33); }
inline bool RopUsesPattern(uint8_t op) { return ((op >> 4) & 0x0F) != (op & 0x0F); }

// A brush resolved for one drawing: a tile of pixels, with holes where a transparent hatch
// leaves the destination alone.
struct TPattern {
    bool Null = true;
    bool Solid = true;
    uint32_t Color = 0;
    int Width = 0;
    int Height = 0;
    int OrgX = 0;
    int OrgY = 0;
    std::vector<uint32_t> Tile;
    std::vector<uint8_t> Holes;
    uint32_t At(int x, int y) const {
        if (Solid) return Color;
        int tx = (x - OrgX) % Width, ty = (y - OrgY) % Height;
        if (tx < 0) tx += Width;
        if (ty < 0) ty += Height;
        return Tile[size_t(ty) * Width + tx];
    }
    bool Hole(int x, int y) const {
        if (Solid || Holes.empty()) return false;
        int tx = (x - OrgX) % Width, ty = (y - OrgY) % Height;
        if (tx < 0) tx += Width;
        if (ty < 0) ty += Height;
        return Holes[size_t(ty) * Width + tx] != 0;
    }
};
TPattern ResolveBrush(HDC dc, HBRUSH brush);
TPattern SolidPattern(HDC dc, COLORREF color);
// A colour as the DC's target stores it (black or white on a monochrome bitmap).
uint32_t TargetPixel(HDC dc, COLORREF color);

// Paints the region (surface coordinates, already clipped) with the pattern through a raster
// operation that uses pattern and destination only.
void PaintRegion(HDC dc, const TRegion& rgn, const TPattern& pattern, uint8_t rop);
// The pen of the DC resolved to a pattern and a raster operation (R2 mode); Null when PS_NULL.
struct TPenInfo {
    bool Null = true;
    int Width = 1;
    int Style = PS_SOLID;
    TPattern Pattern;
    uint8_t Rop = 0xF0;
};
TPenInfo ResolvePen(HDC dc);

// Shape rasterisation in surface coordinates (whole pixels).
TRegion RectRegion(const RECT& r);
TRegion PolygonRegion(const std::vector<std::pair<double, double>>& points, bool winding);
TRegion EllipseRegion(double left, double top, double right, double bottom);
TRegion RoundRectRegion(double left, double top, double right, double bottom, double w, double h);
// A stroked path (closed or open) of the given width, in surface coordinates.
TRegion StrokeRegion(const std::vector<std::pair<double, double>>& points, bool closed, double width);
// One-pixel line from (x0, y0) up to but not including (x1, y1), as GDI draws cosmetic pens.
TRegion LineRegion(int x0, int y0, int x1, int y1, int style);

// Font access for the text units.
struct TFontFace;
const TFontFace* FaceOf(HDC dc);

// Copies a rectangle of pixels between bitmaps through the mapping of the destination DC
// (stretching and the quarter turns of the world transform), used by the blits and by text.
}  // namespace velmora::gdi
