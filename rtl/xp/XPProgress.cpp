/*
 * Paints a progress bar in one of two looks, chosen at each paint by GetXPThemeMode: mode 0 draws
 * edges and plain fills, other modes draw skin images. The setters for the range and position
 * store the value, clamp the position and invalidate; Paint later turns the position into a chunk
 * count or a filled length. The bars share one set of skin images, loaded on first use and dropped
 * by FreeProgressSkins. In both looks the progress lies in an inner rectangle, to which a clip
 * region cuts it except during a paint copy.
 */
#include "rtl/xp/XPProgress.h"

#include "platform/vcl/TypInfo.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"

#include <algorithm>
#include <cmath>

namespace {

std::unique_ptr<TProgressSkins> Skins;

// Only a cleanup function is registered; loading waits until a bar is constructed or ProgressSkins
// is called.
const velmora::TUnitStartupRegistrar Startup(velmora::TStartupStep::ControlLibrary, "XPProgress", nullptr,
                                             &FreeProgressSkins);

// The inner rectangles of the skins, in their own coordinates.
constexpr RECT BarHorzInner{4, 3, 5, 16};
// Left and top, 3 and 4, equal mx and my of the skinned vertical bar in Paint, as 4 and 3 above
// equal those of the horizontal one; change them together.
constexpr RECT BarVertInner{3, 4, 16, 5};
constexpr RECT ChunkHorzInner{0, 6, 10, 7};
constexpr RECT ChunkVertInner{6, 0, 7, 10};

// Rounds halves to even, as the system's Round does.
int RoundEven(double value) { return int(std::nearbyint(value)); }

void FillProgress(TCanvas& canvas, const RECT& r, TColor color) {
    // Paint relies on this test: when the last chunk reaches past the inner area, the rectangle
    // for the rest has its left beyond its right and must draw nothing.
    if (r.right <= r.left || r.bottom <= r.top) return;
    canvas.Brush().SetColor(color);
    canvas.FillRect(r);
}

// Selects the clip region of the inner rectangle for a scope and always takes it away again.
class TInnerClip {
public:
    TInnerClip(HDC dc, const RECT& inner, bool select) : FDC(dc), FRegion(CreateRectRgnIndirect(&inner)) {
        // The system copies the region into the DC, so FRegion stays owned by this object. With
        // select false the DC's clipping is left as it was.
        if (select) SelectClipRgn(dc, FRegion);
        FSelected = select;
    }
    ~TInnerClip() {
        if (FSelected) SelectClipRgn(FDC, nullptr);
        DeleteObject(FRegion);
    }
    // A copy would delete the same region twice.
    TInnerClip(const TInnerClip&) = delete;
    TInnerClip& operator=(const TInnerClip&) = delete;

private:
    HDC FDC;
    HRGN FRegion;
    bool FSelected = false;
};

}  // namespace

// ---- Skins ----

TProgressSkins::~TProgressSkins() = default;

void LoadProgressSkins() {
    if (Skins) return;
    // The set is built aside and moved in when complete, so an exception from one image leaves
    // Skins empty and the next call starts afresh.
    auto skins = std::make_unique<TProgressSkins>();
    skins->BarHorz = std::make_unique<TAlphaImage>("XPPROGRESSBARHORZ");
    skins->BarVert = std::make_unique<TAlphaImage>("XPPROGRESSBARVERT");
    skins->ChunkHorz = std::make_unique<TAlphaImage>("XPPROGRESSCHUNKHORZ");
    skins->ChunkVert = std::make_unique<TAlphaImage>("XPPROGRESSCHUNKVERT");
    Skins = std::move(skins);
}

// Loads the set again if it has been freed; the returned reference holds only until
// FreeProgressSkins runs.
const TProgressSkins& ProgressSkins() {
    LoadProgressSkins();
    return *Skins;
}

void FreeProgressSkins() { Skins.reset(); }

// ---- TXPProgressBar ----

namespace {
void ProgressBarProperties(TPropertyList& l) {
    using T = TXPProgressBar;
    l.Int<T>("Min", &T::Min, &T::SetMin);
    l.Int<T>("Max", &T::Max, &T::SetMax);
    l.Int<T>("Position", &T::Position, &T::SetPosition);
    l.Enum<T, TProgressBarOrientation>("Orientation", {"pbHorizontal", "pbVertical"}, &T::Orientation,
                                       &T::SetOrientation);
    l.Bool<T>("Smooth", &T::Smooth, &T::SetSmooth);
    l.Int<T>("Step", &T::Step, &T::SetStep);
}
}  // namespace

const TClassInfo TXPProgressBar::Class =
    ClassInfoOf<TXPProgressBar>("TXPProgressBar", &TXPCustomControl::Class, ProgressBarProperties);

TXPProgressBar::TXPProgressBar(TComponent* owner) : TXPCustomControl(owner) {
    LoadProgressSkins();
    SetBounds(FLeft, FTop, 150, XPPalette.ButtonSize);
    SetColor(XPPalette.WindowColor);
    SetTabStop(false);
    SetDoubleBuffered(true);
}

void TXPProgressBar::SetMin(int value) {
    if (FMin == value) return;
    FMin = value;
    UpdatePosition();
}

void TXPProgressBar::SetMax(int value) {
    if (FMax == value) return;
    FMax = value;
    UpdatePosition();
}

void TXPProgressBar::SetPosition(int value) {
    if (FPosition == value) return;
    FPosition = value;
    UpdatePosition();
}

// Max is applied last and so wins while the two are reversed: raising Min to 200 with Max at 100
// puts the position at 100, and raising Max to 300 afterwards lifts it to 200.
void TXPProgressBar::UpdatePosition() {
    if (FMin != 0 || FMax != 0) {
        if (FPosition < FMin) FPosition = FMin;
        if (FPosition > FMax) FPosition = FMax;
    }
    Invalidate();
}

void TXPProgressBar::SetOrientation(TProgressBarOrientation value) {
    if (FOrientation == value) return;
    FOrientation = value;
    // Turning the bar swaps its sides. While loading, the form file supplies the bounds, and an
    // aligned bar gets its size from the alignment, so neither is swapped.
    if (!FComponentState.Contains(csLoading) && FAlign == alNone) SetBounds(FLeft, FTop, FHeight, FWidth);
    Invalidate();
}

void TXPProgressBar::SetSmooth(bool value) {
    if (FSmooth == value) return;
    FSmooth = value;
    Invalidate();
}

int TXPProgressBar::ChunkCount(int position, int min, int max, int length, int pitch) {
    // An empty range or a bar without room shows no chunk. Otherwise a started chunk counts as a
    // whole one: position 50 of 0..100 on a length of 142 with pitch 10 gives 7.1, and 7.1 + 1 -
    // 0.000001 truncates to 8. The small subtraction keeps an exact 7 at 7 and position 0 at 0.
    if (max == min || length <= 0 || pitch <= 0) return 0;
    // The quotient rounded up, with the products in 64 bits.
    const double n = double(int64_t(position) - min) * length / (double(int64_t(max) - min) * pitch) + 1 - 0.000001;
    // Never more chunks than the bar can show (a range reversed or at the integer limits).
    const double most = double(length) / pitch + 1;
    // Clamped while still a double, because converting a value outside the int range is undefined.
    return int(std::clamp(std::trunc(n), 0.0, most));
}

void TXPProgressBar::Paint() {
    TCanvas& canvas = Canvas();
    HDC dc = canvas.Handle();
    const int mode = GetXPThemeMode();
    const bool vertical = FOrientation == pbVertical;
    const RECT client = ClientRect();
    // mx and my are the margins around the inner area; q is the width of a chunk and p its height,
    // whichever way the bar runs. In mode 0 a chunk is two thirds as long as it is thick: a bar 17
    // high gives p = 13 and q = 9.
    int mx, my, p, q;
    if (mode == 0) {
        mx = my = 2;
        if (!vertical) {
            p = FHeight - 4;
            q = RoundEven(p * 2.0 / 3);
        } else {
            q = FWidth - 4;
            p = RoundEven(q * 2.0 / 3);
        }
    } else if (!vertical) {
        mx = 4, my = 3, q = 10, p = 12;
    } else {
        mx = 3, my = 4, q = 12, p = 10;
    }
    const RECT inner{client.left + mx, client.top + my, client.right - mx, client.bottom - my};
    // r is the chunk's size along the bar and s the gap after it; together they make the pitch.
    const int r = vertical ? p : q;
    const int length = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    const int s = mode == 0 ? 2 : 0;
    const int n = ChunkCount(FPosition, FMin, FMax, length, r + s);
    const bool clip = !FControlState.Contains(csPaintCopy);

    if (mode == 0) {
        RECT edge = client;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
        // The sunken edge takes one pixel and this frame the next, which fills the margin of 2 up
        // to the inner area.
        RECT frame = client;
        InflateRect(&frame, -1, -1);
        canvas.Brush().SetColor(FColor);
        canvas.FrameRect(frame);
        TInnerClip innerClip(dc, inner, clip);
        if (FSmooth) {
            // With Min equal to Max the smooth bar is full. Halves go to the even number: position
            // 25 of 0..100 on a length of 146 gives 36.5, so 36 pixels.
            const int f = FMax == FMin ? length
                                       : RoundEven(double(int64_t(FPosition) - FMin) * length / (double(int64_t(FMax) - FMin)));
            const int filled = std::clamp(f, 0, std::max(length, 0));
            if (!vertical) {
                FillProgress(canvas, RECT{inner.left, inner.top, inner.left + filled, inner.bottom}, clHighlight);
                FillProgress(canvas, RECT{inner.left + filled, inner.top, inner.right, inner.bottom}, FColor);
            } else {
                FillProgress(canvas, RECT{inner.left, inner.bottom - filled, inner.right, inner.bottom}, clHighlight);
                FillProgress(canvas, RECT{inner.left, inner.top, inner.right, inner.bottom - filled}, FColor);
            }
        } else if (!vertical) {
            // Chunks, gaps and the rest are each painted, so no earlier drawing shows through in
            // the inner area.
            for (int i = 0; i < n; ++i) {
                const int x = inner.left + i * (q + s);
                FillProgress(canvas, RECT{x, inner.top, x + q, inner.top + p}, clHighlight);
                FillProgress(canvas, RECT{x + q, inner.top, x + q + s, inner.top + p}, FColor);
            }
            FillProgress(canvas, RECT{inner.left + n * (q + s), inner.top, inner.right, inner.bottom}, FColor);
        } else {
            // Chunks stack upwards from the bottom, each with its gap above it. With bottom 100, p
            // = 9 and s = 2, the first chunk covers 91..100, its gap 89..91 and the second chunk
            // 80..89.
            for (int i = 1; i <= n; ++i) {
                const int top = inner.bottom + s - (p + s) * i;
                FillProgress(canvas, RECT{inner.left, top, inner.left + q, top + p}, clHighlight);
                const int gap = inner.bottom - (p + s) * i;
                FillProgress(canvas, RECT{inner.left, gap, inner.left + q, gap + s}, FColor);
            }
            FillProgress(canvas, RECT{inner.left, inner.top, inner.right, inner.bottom - (p + s) * n}, FColor);
        }
        return;
    }

    const TProgressSkins& skins = ProgressSkins();
    // The parent's background has to go down first, or it would cover the trough.
    PaintParentBackground(this, dc, nullptr);
    const TAlphaImage& bar = vertical ? *skins.BarVert : *skins.BarHorz;
    DrawSkinBitmap(client, vertical ? BarVertInner : BarHorzInner, RECT{0, 0, bar.Width(), bar.Height()}, dc,
                   bar.Handle(), true);
    // Selected only now, because the trough covers the whole client area and would be cut by the
    // clip.
    TInnerClip innerClip(dc, inner, clip);
    const TAlphaImage& chunk = vertical ? *skins.ChunkVert : *skins.ChunkHorz;
    const RECT cell{0, 0, chunk.Width(), chunk.Height()};
    if (!vertical) {
        // The 10 is the chunk length set above and, with no gap in this look, also the pitch that
        // ChunkCount was given. FSmooth plays no part here.
        for (int i = 0; i < n; ++i) {
            const int x = inner.left + i * 10;
            DrawSkinBitmap(RECT{x, inner.top, x + 10, inner.bottom}, ChunkHorzInner, cell, dc, chunk.Handle(), true);
        }
    } else {
        for (int i = 1; i <= n; ++i) {
            const int y = inner.bottom - i * 10;
            DrawSkinBitmap(RECT{inner.left, y, inner.right, y + 10}, ChunkVertInner, cell, dc, chunk.Handle(), true);
        }
    }
}

namespace {
const TClassRegistration XPProgressRegistration({&TXPProgressBar::Class});
}  // namespace
