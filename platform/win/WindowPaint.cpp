// Painting: update regions and their coalescing, device contexts of windows over the pictures
// of their top-level windows, window regions, scrolling, locked updates and the composed screen.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/ScreenReads.h"
#include "platform/gdi/Surface.h"
#include "platform/win/DCFlags.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"
#include "platform/win/HookPoints.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace velmora::win {

// ---- Regions ----

TRgn::TRgn() : FHandle(CreateRectRgn(0, 0, 0, 0)) {}
TRgn::TRgn(const RECT& r) : FHandle(CreateRectRgn(r.left, r.top, r.right, r.bottom)) {}
// CombineRgn writes into a region that already exists, so the copy first makes its own empty
// handle through the default constructor and then fills it.
TRgn::TRgn(const TRgn& other) : TRgn() { CombineRgn(FHandle, other.FHandle, nullptr, RGN_COPY); }
TRgn& TRgn::operator=(const TRgn& other) {
    if (this != &other) CombineRgn(FHandle, other.FHandle, nullptr, RGN_COPY);
    return *this;
}
TRgn::~TRgn() { DeleteObject(FHandle); }

bool TRgn::Empty() const {
    // The box is filled in but not used; the answer comes from the region kind, where NULLREGION
    // means that no pixel is covered.
    RECT r;
    return GetRgnBox(FHandle, &r) == NULLREGION;
}
RECT TRgn::Bounds() const {
    RECT r{};
    GetRgnBox(FHandle, &r);
    return r;
}
bool TRgn::Contains(POINT pt) const { return PtInRegion(FHandle, pt.x, pt.y) != FALSE; }
bool TRgn::Intersects(const RECT& r) const { return RectInRegion(FHandle, &r) != FALSE; }
void TRgn::Clear() { SetRectRgn(FHandle, 0, 0, 0, 0); }
void TRgn::Unite(const TRgn& other) { CombineRgn(FHandle, FHandle, other.FHandle, RGN_OR); }
void TRgn::Unite(const RECT& r) { Unite(TRgn(r)); }
void TRgn::Unite(HRGN other) {
    // A null handle leaves the region as it is rather than counting as an empty one.
    // Intersect(HRGN) does the same, so there a null region means no extra clipping.
    if (other) CombineRgn(FHandle, FHandle, other, RGN_OR);
}
void TRgn::Intersect(const TRgn& other) { CombineRgn(FHandle, FHandle, other.FHandle, RGN_AND); }
void TRgn::Intersect(const RECT& r) { Intersect(TRgn(r)); }
void TRgn::Intersect(HRGN other) {
    if (other) CombineRgn(FHandle, FHandle, other, RGN_AND);
}
void TRgn::Subtract(const TRgn& other) { CombineRgn(FHandle, FHandle, other.FHandle, RGN_DIFF); }
void TRgn::Subtract(const RECT& r) { Subtract(TRgn(r)); }
void TRgn::Offset(int dx, int dy) { OffsetRgn(FHandle, dx, dy); }
// target has to be a region made beforehand, since CombineRgn replaces its contents and does not
// create a handle.
void TRgn::CopyTo(HRGN target) const { CombineRgn(target, FHandle, nullptr, RGN_COPY); }

namespace {

struct TDCEntry {
    HWND Window;
    bool Paint;
};

// An invalidation raised while painting, for a window that has painted in this pass: it is
// applied once the pass is over.
struct TDeferredPaint {
    // Kept as a handle and looked up again when applied, because the window may be destroyed
    // before the pass is over.
    HWND Window;
    // Set when the invalidation came without an area. Area is then empty and must not be read as
    // "nothing to paint".
    bool Whole;
    TRgn Area;
    UINT Flags;
};

// How many passes in a row may follow from invalidations raised in the pass before: windows that
// invalidate each other whenever they paint would otherwise never stop painting.
constexpr int MaxFollowingPasses = 8;

struct TPaintState {
    // Window DCs handed out by MakeDC and not yet released, with the window each belongs to.
    // Screen DCs are not entered here.
    std::unordered_map<HDC, TDCEntry> DCs;
    // BeginPaint calls still waiting for their EndPaint. It exceeds 1 when a window is painted
    // from inside another's paint.
    int Depth = 0;
    // Number of the current pass, raised by BeginPaint when a new pass starts. The first pass is
    // 1, so a window's initial PaintedInPass of 0 matches no pass.
    unsigned Pass = 0;
    bool PassActive = false;
    std::vector<TDeferredPaint> Deferred;
    // Passes in a row that were started by deferred invalidations; back to 0 as soon as a pass
    // ends with nothing deferred.
    int Following = 0;
    // The windows between BeginPaint and EndPaint, innermost last. These are raw pointers, so
    // ForgetWindowPaint takes a window out of the list.
    std::vector<TWindow*> Painting;
    HWND Locked = nullptr;
    TWindowSystemObserver Observer;
    bool OrderInstalled = false;
};

TPaintState& State() {
    static TPaintState state;
    return state;
}

RECT ClientBox(const TWindow* w) {
    return RECT{0, 0, w->Client.right - w->Client.left, w->Client.bottom - w->Client.top};
}

// A window's area in the coordinates of its top-level window's picture.
RECT AreaInTop(const TWindow* w, bool client) {
    // With the origin at (10, 30) and a client box of 100 by 50, the result is {10, 30, 110, 80}.
    const POINT o = OriginInTopLevel(w, client);
    const RECT box = client ? ClientBox(w) : RECT{0, 0, w->Width(), w->Height()};
    return RECT{o.x, o.y, o.x + box.right, o.y + box.bottom};
}

// The window's own shape in picture coordinates: its rectangle, cut to its window region.
TRgn ShapeInTop(const TWindow* w) {
    TRgn shape(AreaInTop(w, false));
    if (w->Region) {
        // The window region is in window coordinates and belongs to the window, so a copy is moved
        // to picture coordinates and the original stays untouched.
        TRgn region;
        CombineRgn(region.Handle(), w->Region, nullptr, RGN_COPY);
        const POINT o = OriginInTopLevel(w, false);
        region.Offset(o.x, o.y);
        shape.Intersect(region);
    }
    return shape;
}

void SubtractFrontSiblings(TRgn& rgn, const TWindow* w) {
    for (const TWindow* s : w->Parent->Children) {
        // Children are listed front first, so what comes before w lies over it and what comes
        // after lies behind. Shapes are subtracted instead of rectangles, so w still shows through
        // the parts a sibling's region cuts away.
        if (s == w) break;
        if (s->Style & WS_VISIBLE) rgn.Subtract(ShapeInTop(s));
    }
}

enum TVisibleFlags : unsigned { vfClient = 1, vfClipChildren = 2, vfClipSiblings = 4, vfIgnoreLock = 8, vfParentClip = 16 };

bool Locked(const TWindow* w) {
    // The lock is stored as a handle. Once it no longer finds a live window, nothing counts as
    // locked.
    TWindow* locked = FindWindowOf(State().Locked);
    return locked && (locked == w || IsAncestorOf(locked, w));
}

// What drawing on the window may touch, in picture coordinates.
TRgn VisibleRegion(const TWindow* w, unsigned flags) {
    // A hidden or locked window gets an empty region: a DC can still be made for it, but drawing
    // through it leaves no trace. LockWindowUpdate makes up for that by invalidating the whole
    // window on unlock.
    if (!IsShowing(w) || (!(flags & vfIgnoreLock) && Locked(w))) return TRgn();
    TRgn rgn = (flags & vfClient) ? TRgn(AreaInTop(w, true)) : TRgn();
    // The window region cuts client drawing as well as frame drawing; without vfClient the shape
    // already includes it.
    if (!(flags & vfClient)) rgn = ShapeInTop(w);
    else if (w->Region) rgn.Intersect(ShapeInTop(w));
    const bool clipSiblings = (flags & vfClipSiblings) || (w->Style & WS_CLIPSIBLINGS);
    // Top-level windows are left out because each has a picture of its own, so they cannot draw
    // over one another; ComposeWindows stacks the pictures. With vfParentClip the window may draw
    // over its siblings.
    if (clipSiblings && !w->IsTopLevel() && !(flags & vfParentClip)) SubtractFrontSiblings(rgn, w);
    for (const TWindow* c = w; !c->IsTopLevel(); c = c->Parent) {
        const TWindow* p = c->Parent;
        // A window shows only inside the client area of its parent, and that parent inside the
        // next one, so the region shrinks step by step on the way up to the top-level window.
        rgn.Intersect(AreaInTop(p, true));
        if (p->Region) rgn.Intersect(ShapeInTop(p));
        if (c != w && !p->IsTopLevel() && (p->Style & WS_CLIPSIBLINGS)) SubtractFrontSiblings(rgn, p);
    }
    if ((flags & vfClipChildren) && !(flags & vfParentClip))
        for (const TWindow* c : w->Children)
            if (c->Style & WS_VISIBLE) rgn.Subtract(ShapeInTop(c));
    return rgn;
}

// limit is in picture coordinates, like VisibleRegion, and null means no further limit. The result
// is null if the top-level window has no picture. The DC is listed in State().DCs, where EndPaint,
// ReleaseDC and ReleaseWindowDCs find it again.
HDC MakeDC(TWindow* w, unsigned flags, const TRgn* limit, bool paint) {
    TWindow* top = TopLevelOf(w);
    if (!top || !top->Surface) return nullptr;
    TRgn visible = VisibleRegion(w, flags);
    if (limit) visible.Intersect(*limit);
    // The origin follows the same choice as the clipping: the client corner with vfClient, the
    // window corner without it, so that (0, 0) in the DC is where the caller expects it.
    const POINT origin = OriginInTopLevel(w, (flags & vfClient) != 0);
    HDC dc = gdi::CreateSurfaceDC(top->Surface, origin, visible.Handle());
    if (dc) State().DCs[dc] = TDCEntry{w->Handle, paint};
    return dc;
}

unsigned DCFlagsOf(const TWindow* w, DWORD dcx) {
    unsigned flags = (dcx & DCX_WINDOW) ? 0u : unsigned(vfClient);
    if (((dcx & DCX_USESTYLE) && (w->Style & WS_CLIPCHILDREN)) || (dcx & DCX_CLIPCHILDREN)) flags |= vfClipChildren;
    if (dcx & DCX_CLIPSIBLINGS) flags |= vfClipSiblings;
    if (dcx & DCX_LOCKWINDOWUPDATE) flags |= vfIgnoreLock;
    // The DC flag and the CS_PARENTDC class style have the same effect here: VisibleRegion skips
    // both the sibling and the child clipping, while the parent's client area still bounds the
    // drawing.
    if ((dcx & DCX_PARENTCLIP) || (w->Class && (w->Class->Style & CS_PARENTDC))) flags |= vfParentClip;
    return flags;
}

void NotifyPainted(TWindow* w, const RECT& areaInTop) {
    TWindow* top = TopLevelOf(w);
    if (State().Observer.WindowPainted && top) State().Observer.WindowPainted(top->Handle, areaInTop);
}

// What becomes of an invalidation raised while painting, for a window of the same top-level
// window that has painted in this pass already. The window painting now, one it paints on or one
// that paints on it is not asked again: a transparent control and its background that invalidate
// each other whenever they paint would never stop. Any other window's change is kept and painted
// after the pass (EndPassIfIdle).
enum class TWhilePainting { Now, Drop, Defer };

TWhilePainting InvalidationWhilePainting(const TWindow* w) {
    const TPaintState& s = State();
    // Outside a paint, or for a window that has not painted in this pass, the change can be marked
    // at once: the window's turn is still to come, or no pass is there to be prolonged.
    if (s.Depth == 0 || !s.PassActive || w->PaintedInPass != s.Pass) return TWhilePainting::Now;
    const TWindow* top = TopLevelOf(const_cast<TWindow*>(w));
    bool sameTop = false;
    for (const TWindow* painting : s.Painting) {
        // The whole list is searched before Defer or Now is chosen, because a related window
        // further along must still lead to Drop.
        if (painting == w || IsAncestorOf(w, painting) || IsAncestorOf(painting, w)) return TWhilePainting::Drop;
        if (TopLevelOf(const_cast<TWindow*>(painting)) == top) sameTop = true;
    }
    return sameTop ? TWhilePainting::Defer : TWhilePainting::Now;
}

void EndPassIfIdle() {
    TPaintState& s = State();
    // The pass lasts while a paint is open or some window still waits for one. EndPaint and
    // AfterPaintMessage both call this, so the pass also ends when the last pending window was
    // dealt with without BeginPaint.
    if (s.Depth != 0 || AnyPaintPending()) return;
    s.PassActive = false;
    if (s.Deferred.empty()) {
        s.Following = 0;
        return;
    }
    // The list is taken out of the state first, so the calls below do not work on the vector being
    // walked.
    std::vector<TDeferredPaint> deferred = std::move(s.Deferred);
    s.Deferred.clear();
    // With the limit of 8, the deferred changes of eight passes in a row are applied; those of the
    // ninth are discarded and the count starts again, which breaks an endless exchange between
    // windows.
    if (++s.Following > MaxFollowingPasses) {
        s.Following = 0;
        return;
    }
    // PassActive is false by now, so InvalidationWhilePainting answers Now and the areas are
    // marked instead of being deferred again.
    for (const TDeferredPaint& d : deferred)
        if (TWindow* w = FindWindowOf(d.Window)) InvalidateWindowArea(w, d.Whole ? nullptr : &d.Area, d.Flags);
}

void MarkPaint(TWindow* w) {
    // A frame to draw or an internal paint is reason enough for WM_PAINT, even with an empty
    // update region.
    if (!w->Update.Empty() || w->NcPaintNeeded || w->InternalPaint) SetPaintPending(w->Handle, true);
}

// A parent paints before its children.
void InstallPaintOrder() {
    if (State().OrderInstalled) return;
    State().OrderInstalled = true;
    // The order works on handles, so a window that has gone in the meantime simply has no
    // precedence. Children have to come second, or a parent that does not clip them would paint
    // over their fresh pixels.
    SetPaintOrder([](HWND first, HWND second) {
        TWindow* a = FindWindowOf(first);
        TWindow* b = FindWindowOf(second);
        return a && b && IsAncestorOf(a, b);
    });
}

TRgn RegionFromHandle(HRGN region) {
    TRgn r;
    if (region) CombineRgn(r.Handle(), region, nullptr, RGN_COPY);
    return r;
}

// area is in w's client coordinates and null stands for the whole client area. With children set,
// the visible descendants are validated too.
void ValidateArea(TWindow* w, const TRgn* area, bool children) {
    if (area) w->Update.Subtract(*area);
    else w->Update.Clear();
    // After a partial validation the erase request stays, since what is left of the update region
    // may still need its background.
    if (!area) w->EraseNeeded = false;
    // The pending mark goes only when no reason for WM_PAINT is left; a frame still to be drawn
    // keeps it.
    if (w->Update.Empty() && !w->NcPaintNeeded && !w->InternalPaint) SetPaintPending(w->Handle, false);
    if (!children) return;
    for (TWindow* c : w->Children) {
        if (!(c->Style & WS_VISIBLE)) continue;
        if (!area) {
            ValidateArea(c, nullptr, true);
            continue;
        }
        TRgn mapped = *area;
        // From the parent's client coordinates to the child's: a child at (10, 20) whose client
        // area starts at (2, 2) shifts by (-12, -22), so {0, 0, 50, 50} becomes {-12, -22, 38,
        // 28}. The part outside the child does no harm in a subtraction.
        mapped.Offset(-(c->Rect.left + c->Client.left), -(c->Rect.top + c->Client.top));
        ValidateArea(c, &mapped, true);
    }
}

void PaintNow(TWindow* w, bool children) {
    // The WM_PAINT handler may destroy the window; the reference keeps the object readable so that
    // Destroyed can be tested afterwards.
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    if (!w->Update.Empty() || w->NcPaintNeeded || w->InternalPaint) {
        // Taken off the pending list first, because the message is sent directly here. The update
        // region itself is emptied by BeginPaint or by validation, not by this function.
        SetPaintPending(w->Handle, false);
        SendTo(w, WM_PAINT, 0, 0);
        if (w->Destroyed) return;
    }
    if (children)
        for (TWindow* c : std::vector<TWindow*>(w->Children))
            if (!w->Destroyed && !c->Destroyed && (c->Style & WS_VISIBLE)) PaintNow(c, true);
}

}  // namespace

void InvalidateWindowArea(TWindow* w, const TRgn* clientArea, UINT flags) {
    InstallPaintOrder();
    // A request for a hidden window, or for one that has not answered WM_CREATE yet, is dropped
    // and not remembered.
    if (!w || w->Destroyed || !IsShowing(w) || !w->Created) return;
    switch (InvalidationWhilePainting(w)) {
        case TWhilePainting::Drop: return;
        case TWhilePainting::Defer:
            State().Deferred.push_back(
                TDeferredPaint{w->Handle, clientArea == nullptr, clientArea ? *clientArea : TRgn(), flags});
            return;
        case TWhilePainting::Now: break;
    }
    // The area is cut to the client box, so coordinates outside it cannot enter the update region.
    // If nothing remains, the frame, internal paint and child steps below still run.
    TRgn area(ClientBox(w));
    if (clientArea) area.Intersect(*clientArea);
    if (!area.Empty()) {
        w->Update.Unite(area);
        if (flags & RDW_ERASE) w->EraseNeeded = true;
    }
    if (flags & RDW_FRAME) w->NcPaintNeeded = true;
    if (flags & RDW_INTERNALPAINT) w->InternalPaint = true;
    MarkPaint(w);
    // RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither, the children follow if the window
    // does not clip them, because its painting would cover them.
    const bool children =
        (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->Style & WS_CLIPCHILDREN));
    if (!children) return;
    for (TWindow* c : std::vector<TWindow*>(w->Children)) {
        if (!(c->Style & WS_VISIBLE)) continue;
        const RECT childRect = c->Rect;
        // A child's Rect is in the same client coordinates as area, so the two compare directly.
        // Without a clientArea the visible children are all taken, including those outside the
        // client box.
        if (clientArea && !area.Intersects(childRect)) continue;
        TRgn mapped = area;
        mapped.Offset(-(childRect.left + c->Client.left), -(childRect.top + c->Client.top));
        // The frame of a child under a repainted area is drawn again as well.
        if (c->Client != RECT{0, 0, c->Width(), c->Height()}) c->NcPaintNeeded = true;
        // A window that does not clip its children paints over all of their descendants there
        // too, so the whole subtree under the area paints again, whatever the children's styles.
        InvalidateWindowArea(c, &mapped, flags | RDW_FRAME | ((w->Style & WS_CLIPCHILDREN) ? 0 : RDW_ALLCHILDREN));
    }
}

void InvalidateExposed(TWindow* parent, const RECT& area) {
    // The desktop has no paint of its own here; ComposeWindows fills its colour wherever no window
    // covers it.
    if (!parent || parent->IsDesktop()) return;
    TRgn rgn(area);
    InvalidateWindowArea(parent, &rgn, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void ForgetWindowPaint(TWindow* w) {
    SetPaintPending(w->Handle, false);
    // Depth stays as it is: the handler that was painting may still call EndPaint, which lowers it
    // even when the window is gone.
    std::erase(State().Painting, w);
    if (State().Locked == w->Handle) State().Locked = nullptr;
}

void ResizeSurface(TWindow* w) {
    // A window that has become a child draws into its top-level window's picture, so its own is
    // given up.
    if (!w->IsTopLevel()) {
        if (w->Surface) {
            DeleteObject(w->Surface);
            w->Surface = nullptr;
        }
        return;
    }
    // An empty window still gets a picture of 1 by 1, so that MakeDC has a surface to work on.
    const int width = std::max(1, w->Width()), height = std::max(1, w->Height());
    gdi::TPixelAccess old = gdi::BitmapPixels(w->Surface);
    if (old && old.Width == width && old.Height == height) return;
    HBITMAP surface = gdi::CreateSurfaceBitmap(width, height);
    if (old) {
        gdi::TPixelAccess now = gdi::BitmapPixels(surface);
        // The common top-left part is kept until the window repaints: from 300 by 200 to 400 by
        // 150, 150 rows of 300 pixels are copied. The 4 is the size of a pixel in bytes.
        const int rows = std::min(old.Height, height), cols = std::min(old.Width, width);
        for (int y = 0; y < rows; ++y) std::memcpy(now.Row(y), old.Row(y), size_t(cols) * 4);
        DeleteObject(w->Surface);
    }
    w->Surface = surface;
    // DCs over the old picture keep drawing where nothing shows; they are the caller's to release.
}

void ReleaseWindowDCs(TWindow* w) {
    auto& dcs = State().DCs;
    for (auto it = dcs.begin(); it != dcs.end();) {
        TWindow* owner = FindWindowOf(it->second.Window);
        // Takes the DCs of the window and of its descendants, which draw on the same picture.
        // Descendants are recognised through the tree, so they must still be linked to the window
        // when this runs; the window itself is matched by handle.
        if (it->second.Window == w->Handle || (owner && IsAncestorOf(w, owner))) {
            DeleteDC(it->first);
            it = dcs.erase(it);
        } else {
            ++it;
        }
    }
}

void NoteWindowGone(TWindow* w) {
    if (w->Surface) {
        DeleteObject(w->Surface);
        w->Surface = nullptr;
    }
    if (w->IsTopLevel() && State().Observer.WindowChanged) State().Observer.WindowChanged(w->Handle);
}

void NotifyWindowChanged(TWindow* w) {
    if (w && w->IsTopLevel() && State().Observer.WindowChanged) State().Observer.WindowChanged(w->Handle);
}

void SetWindowSystemObserver(TWindowSystemObserver observer) { State().Observer = std::move(observer); }

const TWindowSystemObserver& WindowSystemObserver() { return State().Observer; }

HBITMAP WindowSurface(HWND topLevel) {
    TWindow* w = FindWindowOf(topLevel);
    return w && w->IsTopLevel() ? w->Surface : nullptr;
}

namespace {

// The top-level windows as they are drawn now, onto the screen surface.
HBITMAP ComposeWindows() {
    const RECT screen = VirtualScreenRect();
    HBITMAP surface = gdi::GetScreenSurface();
    gdi::TPixelAccess dst = gdi::BitmapPixels(surface);
    const COLORREF desk = GetSysColor(COLOR_DESKTOP);
    // COLORREF keeps red in the low byte, while the surface pixel has blue there and alpha on top:
    // 0x00804020 becomes 0xFF204080.
    const uint32_t deskPixel = 0xFF000000u | ((desk & 0xFF) << 16) | (desk & 0xFF00) | ((desk >> 16) & 0xFF);
    for (int y = 0; y < dst.Height; ++y) std::fill(dst.Row(y), dst.Row(y) + dst.Width, deskPixel);
    const auto& tops = Desktop()->Children;
    // Front windows come first in the list, so walking it backwards draws the rearmost first and
    // lets those in front cover it.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        TWindow* w = *it;
        if (!(w->Style & WS_VISIBLE) || w->Minimized || !w->Surface) continue;
        gdi::TPixelAccess src = gdi::BitmapPixels(w->Surface);
        // The virtual screen may begin at negative coordinates, with a monitor left of or above
        // the primary one; subtracting its corner gives positions on the surface.
        const int left = w->Rect.left - screen.left, top = w->Rect.top - screen.top;
        for (int y = 0; y < src.Height; ++y) {
            const int sy = top + y;
            if (sy < 0 || sy >= dst.Height) continue;
            // The columns of the window that fall on the surface: at left = -20, with a window 100
            // wide and a surface 1000 wide, x runs from 20 to 100, and the copy starts at surface
            // column 0.
            const int x0 = std::max(0, -left), x1 = std::min(src.Width, dst.Width - left);
            if (x0 >= x1) continue;
            if (!w->Region) {
                std::memcpy(dst.Row(sy) + left + x0, src.Row(y) + x0, size_t(x1 - x0) * 4);
                continue;
            }
            // A shaped window is tested pixel by pixel, in window coordinates as its region is.
            // Pixels outside the region keep what the windows behind have drawn.
            for (int x = x0; x < x1; ++x)
                if (PtInRegion(w->Region, x, y)) dst.Row(sy)[left + x] = src.Row(y)[x];
        }
    }
    return surface;
}

// A screen DC composes the windows without painting first: it may be drawing inside a paint.
void ComposeWindowsForScreenDC() {
    const RECT screen = VirtualScreenRect();
    const SIZE size = gdi::GetScreenSize();
    // With sizes that differ, the surface is left as it was: resizing is up to
    // FitScreenToMonitors, which GetDCEx calls before it makes the screen DC.
    if (size.cx == screen.right - screen.left && size.cy == screen.bottom - screen.top) ComposeWindows();
}

// The comma expression exists for its side effect: the composer is registered while this unit's
// globals are initialised.
const bool ScreenComposerInstalled = (gdi::SetScreenComposer(&ComposeWindowsForScreenDC), true);

}  // namespace

// The screen's pictures take the size of the monitors.
void FitScreenToMonitors() {
    const RECT screen = VirtualScreenRect();
    const SIZE size = gdi::GetScreenSize();
    if (size.cx != screen.right - screen.left || size.cy != screen.bottom - screen.top)
        gdi::SetScreenSize(screen.right - screen.left, screen.bottom - screen.top);
}

HBITMAP ComposeScreen() {
    // Pending paints run before the pictures are read, so the result shows the windows up to date.
    // Handlers run here, which is why the screen DC takes the other path.
    ProcessPaintMessages();
    FitScreenToMonitors();
    return ComposeWindows();
}

}  // namespace velmora::win

using namespace velmora::win;

// ---- Invalidation ----

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    // Without a window, all top-level windows and their children are invalidated entirely;
    // RedrawWindow uses the rectangle only together with a window.
    if (!hwnd) return RedrawWindow(nullptr, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        InvalidateWindowArea(w, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    } else {
        TRgn area(*rect);
        InvalidateWindowArea(w, &area, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    if (!region) return InvalidateRect(hwnd, nullptr, erase);
    TRgn area = RegionFromHandle(region);
    InvalidateWindowArea(w, &area, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    if (!rect) {
        ValidateArea(w, nullptr, false);
        return TRUE;
    }
    TRgn area(*rect);
    ValidateArea(w, &area, false);
    return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    if (!region) return ValidateRect(hwnd, nullptr);
    TRgn area = RegionFromHandle(region);
    ValidateArea(w, &area, false);
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    std::vector<TWindow*> targets;
    if (!hwnd) {
        // The list is copied because PaintNow runs window procedures, which may reorder or change
        // the desktop's children.
        for (TWindow* w : Desktop()->Children) targets.push_back(w);
        flags |= RDW_ALLCHILDREN;
    } else {
        TWindow* w = FindWindowOf(hwnd);
        if (!w) return FALSE;
        targets.push_back(w);
    }
    // The steps have a fixed order, whatever the combination of flags: invalidate, then validate,
    // then paint at once, so the paint sees the result of the first two.
    for (TWindow* w : targets) {
        std::unique_ptr<TRgn> area;
        if (region && hwnd) area = std::make_unique<TRgn>(RegionFromHandle(region));
        else if (rect && hwnd) area = std::make_unique<TRgn>(*rect);
        if (flags & RDW_INVALIDATE) {
            UINT f = flags;
            if (flags & RDW_NOERASE) f &= ~RDW_ERASE;
            InvalidateWindowArea(w, area.get(), f);
        }
        if (flags & RDW_VALIDATE) {
            ValidateArea(w, area.get(), (flags & RDW_ALLCHILDREN) != 0);
            if (flags & RDW_NOFRAME) w->NcPaintNeeded = false;
            if (flags & RDW_NOINTERNALPAINT) w->InternalPaint = false;
        }
        // RDW_ERASENOW is handled like RDW_UPDATENOW: a full WM_PAINT is sent, not just the
        // background erased.
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(w, (flags & RDW_ALLCHILDREN) != 0);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    PaintNow(w, false);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return FALSE;
    const RECT box = w->Update.Empty() ? RECT{} : w->Update.Bounds();
    if (rect) *rect = box;
    if (erase && w->EraseNeeded && !w->Update.Empty()) {
        // The update region is in client coordinates, as GetDCEx expects without DCX_WINDOW, so
        // the erasing is confined to what needs painting.
        HDC dc = GetDCEx(hwnd, w->Update.Handle(), DCX_INTERSECTRGN | DCX_USESTYLE);
        // Cleared before the message goes out, so that the next BeginPaint does not erase the same
        // area again.
        w->EraseNeeded = false;
        SendTo(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(hwnd, dc);
    }
    return w->Update.Empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !region) return ERROR;
    // The copy and its kind are taken before the optional erase, whose handler may change the
    // update region.
    w->Update.CopyTo(region);
    RECT box;
    const int kind = GetRgnBox(region, &box);
    if (erase) GetUpdateRect(hwnd, nullptr, TRUE);
    return kind;
}

// ---- Paint ----

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !paint) return nullptr;
    std::shared_ptr<TWindow> hold = HoldWindow(w);
    HideCaretForPaint(w);
    // The frame is drawn before the client paint is opened. Its handler may destroy the window;
    // returning at that point leaves Depth and Painting untouched, so no EndPaint is owed.
    if (w->NcPaintNeeded) {
        w->NcPaintNeeded = false;
        SendTo(w, WM_NCPAINT, 1, 0);
        if (w->Destroyed) return nullptr;
    }
    TPaintState& s = State();
    if (!s.PassActive) {
        s.PassActive = true;
        ++s.Pass;
    }
    w->PaintedInPass = s.Pass;
    ++s.Depth;
    s.Painting.push_back(w);
    // The area is copied before the region is emptied: it still serves for the DC's clipping and
    // for rcPaint. Emptying it here is what keeps WM_PAINT from coming again for the same area.
    TRgn area = w->Update;
    w->Update.Clear();
    w->InternalPaint = false;
    SetPaintPending(hwnd, false);
    const POINT o = OriginInTopLevel(w, true);
    TRgn limit = area;
    limit.Offset(o.x, o.y);
    HDC dc = MakeDC(w, DCFlagsOf(w, DCX_USESTYLE), &limit, true);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = area.Empty() ? RECT{} : area.Bounds();
    if (w->EraseNeeded) {
        w->EraseNeeded = false;
        // An answer of 0 means that the window did not erase its background, and fErase then tells
        // the caller to do so.
        paint->fErase = SendTo(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE : FALSE;
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    TPaintState& s = State();
    TWindow* w = FindWindowOf(hwnd);
    if (paint && paint->hdc) {
        auto it = s.DCs.find(paint->hdc);
        if (it != s.DCs.end()) {
            DeleteDC(paint->hdc);
            s.DCs.erase(it);
        }
    }
    // Lowered even when the window no longer exists, or a window destroyed in its own WM_PAINT
    // would leave the pass open for good. The test covers an EndPaint without a counted
    // BeginPaint, for example after ResetPaintState.
    if (s.Depth > 0) --s.Depth;
    if (w) {
        auto pos = std::find(s.Painting.rbegin(), s.Painting.rend(), w);
        // Takes out the innermost entry of the window. The base of a reverse iterator lies one
        // past its element, hence the step: in [A, B, A] the last A is erased and the first stays.
        if (pos != s.Painting.rend()) s.Painting.erase(std::next(pos).base());
        ShowCaretAfterPaint(w);
        if (paint) {
            const POINT o = OriginInTopLevel(w, true);
            RECT r = paint->rcPaint;
            OffsetRect(&r, o.x, o.y);
            NotifyPainted(w, r);
        }
    }
    EndPassIfIdle();
    return TRUE;
}

void AfterPaintMessage() { EndPassIfIdle(); }

// ---- Device contexts ----

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
    if (!hwnd) {
        // Sized before the DC is made: a drawing DC composes the windows onto the screen.
        FitScreenToMonitors();
        return velmora::gdi::CreateScreenOverlayDC();
    }
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return nullptr;
    std::unique_ptr<TRgn> limit;
    // A clip region without one of the two flags is ignored; with both, intersecting wins.
    if (clip && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        // The caller's region is relative to the client corner, or to the window corner with
        // DCX_WINDOW, and is moved to picture coordinates for MakeDC.
        const POINT o = OriginInTopLevel(w, !(flags & DCX_WINDOW));
        TRgn r = RegionFromHandle(clip);
        r.Offset(o.x, o.y);
        if (flags & DCX_INTERSECTRGN) {
            limit = std::make_unique<TRgn>(r);
        } else {
            // MakeDC can only intersect, so an exclusion is turned into its complement within the
            // window's shape.
            limit = std::make_unique<TRgn>(ShapeInTop(w));
            limit->Subtract(r);
        }
    }
    return MakeDC(w, DCFlagsOf(w, flags), limit.get(), false);
}

HDC GetDC(HWND hwnd) { return GetDCEx(hwnd, nullptr, DCX_USESTYLE); }

// A hook point, so that printing can take the frames drawn through it into its own DC.
HDC GetWindowDC(HWND hwnd) { return velmora::win::GetWindowDCRoutine(hwnd); }

int ReleaseDC(HWND hwnd, HDC dc) {
    auto& dcs = State().DCs;
    auto it = dcs.find(dc);
    if (it == dcs.end()) {
        // The screen's DC is not listed.
        if (!hwnd && dc) return DeleteDC(dc) ? 1 : 0;
        return 0;
    }
    // The window comes from the DC's own entry, not from hwnd, and is read before the entry is
    // erased, which invalidates the iterator.
    TWindow* w = FindWindowOf(it->second.Window);
    DeleteDC(dc);
    dcs.erase(it);
    // What was drawn through the DC is not tracked, so the whole window is reported as painted.
    if (w) NotifyPainted(w, AreaInTop(w, false));
    return 1;
}

HWND WindowFromDC(HDC dc) {
    auto it = State().DCs.find(dc);
    return it == State().DCs.end() ? nullptr : it->second.Window;
}

BOOL LockWindowUpdate(HWND hwnd) {
    TPaintState& s = State();
    if (!hwnd) {
        TWindow* was = FindWindowOf(s.Locked);
        s.Locked = nullptr;
        // Paints made under the lock emptied the update regions but drew nothing, so the window,
        // its frame and its children all have to be painted again.
        if (was) InvalidateWindowArea(was, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        return TRUE;
    }
    // One window can be locked at a time. Locking the same one again succeeds and changes nothing.
    if (s.Locked && s.Locked != hwnd) return FALSE;
    if (!FindWindowOf(hwnd)) return FALSE;
    s.Locked = hwnd;
    return TRUE;
}

// ---- Window regions ----

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return 0;
    const RECT before = w->Rect;
    if (w->Region) DeleteObject(w->Region);
    // The window owns the region from here on and deletes it when the next one is set; the caller
    // must not delete or reuse the handle. Null gives the window its full rectangle back.
    w->Region = region;
    if (redraw) {
        InvalidateWindowArea(w, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        // A child's new shape may uncover parts of its parent, which has to paint there. For a
        // top-level window the composition takes care of that.
        if (!w->IsTopLevel()) InvalidateExposed(w->Parent, before);
        NotifyWindowChanged(w);
    }
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w || !w->Region || !region) return ERROR;
    return CombineRgn(region, w->Region, nullptr, RGN_COPY);
}

// ---- Scrolling ----

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
    TWindow* w = FindWindowOf(hwnd);
    if (!w) return ERROR;
    const RECT client = ClientBox(w);
    RECT area = scroll ? *scroll : client;
    IntersectRect(&area, &area, &client);
    RECT clipArea = clip ? *clip : client;
    IntersectRect(&clipArea, &clipArea, &client);
    // Visible pixels move within the clip area, a band of rows at a time, rectangle by rectangle
    // of what is visible; what they leave uncovered, and what had no visible pixels to receive,
    // is to be painted.
    RECT moved = area;
    // Scrolling a client area of 100 by 200 by dy = -10 moves it to {0, -10, 100, 190}. Rows 0 to
    // 190 are copied, and {0, 190, 100, 200} remains in exposed to be painted.
    OffsetRect(&moved, dx, dy);
    TRgn copied;
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CLIPCHILDREN);
    if (dc) {
        const TRgn visible = VisibleRegion(w, vfClient | vfClipChildren);
        velmora::gdi::TPixelAccess px = velmora::gdi::DCPixels(dc);
        const POINT o = OriginInTopLevel(w, true);
        if (px) {
            // dest starts as the source: cut to the pixels that are visible and on the surface,
            // then shifted to where they land and cut again by the clip area, visibility and
            // surface. Both cuts are needed, or hidden pixels would be copied or rows outside the
            // surface touched.
            TRgn dest(area);
            dest.Offset(o.x, o.y);
            dest.Intersect(visible);
            dest.Intersect(RECT{0, 0, px.Width, px.Height});
            dest.Offset(dx, dy);
            TRgn clipped(clipArea);
            clipped.Offset(o.x, o.y);
            dest.Intersect(clipped);
            dest.Intersect(visible);
            dest.Intersect(RECT{0, 0, px.Width, px.Height});
            // Rows and rectangles in the order that reads every source pixel before it is
            // overwritten.
            std::vector<RECT> rects = velmora::gdi::RegionRects(dest.Handle());
            std::stable_sort(rects.begin(), rects.end(), [&](const RECT& a, const RECT& b) {
                // Moving down, the lower rows go first; moving right, the right-hand rectangles go
                // first. Otherwise a copied row or rectangle would overwrite pixels still to be
                // read.
                if (a.top != b.top) return dy > 0 ? a.top > b.top : a.top < b.top;
                return dx > 0 ? a.left > b.left : a.left < b.left;
            });
            for (const RECT& r : rects) {
                const size_t bytes = size_t(r.right - r.left) * sizeof(uint32_t);
                for (int i = 0; i < r.bottom - r.top; ++i) {
                    const int y = dy > 0 ? r.bottom - 1 - i : r.top + i;
                    // With dy = 0 source and target lie in the same row and may overlap, which
                    // memmove allows and memcpy does not.
                    std::memmove(px.Row(y) + r.left, px.Row(y - dy) + (r.left - dx), bytes);
                }
            }
            // Back to client coordinates, in which area, moved and clipArea are given.
            dest.Offset(-o.x, -o.y);
            copied = dest;
        }
        ReleaseDC(hwnd, dc);
    }
    TRgn exposed(area);
    exposed.Unite(moved);
    exposed.Intersect(clipArea);
    exposed.Subtract(copied);
    // Parts of the update region move with the pixels they describe.
    TRgn pending = w->Update;
    pending.Intersect(area);
    if (!pending.Empty()) {
        // The old place is removed from the update region and the moved part added, or the wrong
        // rows would be painted. The moved part also joins exposed, since the pixels copied there
        // were out of date.
        w->Update.Subtract(area);
        pending.Offset(dx, dy);
        pending.Intersect(clipArea);
        w->Update.Unite(pending);
        exposed.Unite(pending);
    }
    if (flags & SW_SCROLLCHILDREN)
        for (TWindow* c : std::vector<TWindow*>(w->Children))
            if (!scroll || IntersectRect(&moved, &c->Rect, scroll))
                SetWindowPosImpl(c, nullptr, c->Rect.left + dx, c->Rect.top + dy, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (update) exposed.CopyTo(update);
    if (updateRect) *updateRect = exposed.Empty() ? RECT{} : exposed.Bounds();
    if (flags & SW_INVALIDATE)
        InvalidateWindowArea(w, &exposed, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
    return exposed.Empty() ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // Without a scroll rectangle the children move too, as the system's does.
    const UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}

namespace velmora::win {
// Brings the painting state back to idle. Observer, the installed paint order and Pass are kept;
// as Pass goes on rising, a window's old PaintedInPass does not match a later pass.
void ResetPaintState() {
    TPaintState& s = State();
    for (auto& [dc, entry] : s.DCs) DeleteDC(dc);
    s.DCs.clear();
    s.Depth = 0;
    s.PassActive = false;
    s.Deferred.clear();
    s.Following = 0;
    s.Painting.clear();
    s.Locked = nullptr;
}
}  // namespace velmora::win
