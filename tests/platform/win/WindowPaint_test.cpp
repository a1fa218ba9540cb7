/*
 * Exercises how windows get invalidated, painted, clipped, scrolled and put together on the
 * screen. Most tests build a small window tree, give the windows plain fill colours, and pump once
 * so that the paints owed from creation are done. They then change one thing and check the order
 * of messages, the update area or single pixels. SurfacePixel counts from the top-level window's
 * corner and ScreenPixel from the screen's, and rectangles exclude their right and bottom edges.
 * Reading the log empties it, so each expected string covers what happened since the last read.
 */
#include "tests/platform/win/WindowTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::win;
using namespace velmora::win::test;

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

// The expected rectangle is the bounding box of the two marks: left min(10, 50), top min(10, 40),
// right max(20, 60), bottom max(20, 70). The pixels between the marks are in it although neither
// call named them.
TEST_F(WindowTest, InvalidationsCoalesceIntoOnePaintOfTheirUnion) {
    HWND top = Create("top", Popup, RECT{0, 0, 200, 200});
    Pump();
    RECT painted{};
    BOOL erase = FALSE;
    int paints = 0;
    On(top, WM_PAINT, [&](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
        PAINTSTRUCT ps;
        // BeginPaint takes the window's update area away. A handler that skipped it would leave
        // the area pending, and WM_PAINT would keep coming.
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        erase = ps.fErase;
        EndPaint(h, &ps);
        ++paints;
        return true;
    });
    Watch({WM_ERASEBKGND});
    InvalidateRect(top, Rc(10, 10, 20, 20), FALSE);
    InvalidateRect(top, Rc(50, 40, 60, 70), FALSE);
    RECT pending;
    // Asking with FALSE neither erases nor validates, so the area is still there for the Pump
    // below to paint.
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    EXPECT_EQ((RECT{10, 10, 60, 70}), pending);
    Pump();
    EXPECT_EQ(1, paints);
    EXPECT_EQ((RECT{10, 10, 60, 70}), painted);
    EXPECT_EQ("", Log());  // nobody asked for erasing
    EXPECT_FALSE(GetUpdateRect(top, &pending, FALSE));
    InvalidateRect(top, nullptr, TRUE);
    Pump();
    EXPECT_EQ("top:WM_ERASEBKGND", Log());
    EXPECT_EQ(2, paints);
    EXPECT_FALSE(erase);  // the class brush erased
    ValidateRect(top, nullptr);
    // The second call takes away exactly what the first one marked. The update area ends up empty,
    // no WM_PAINT is due, and the count stays at two.
    InvalidateRect(top, Rc(0, 0, 5, 5), FALSE);
    ValidateRect(top, Rc(0, 0, 5, 5));
    Pump();
    EXPECT_EQ(2, paints);
}

TEST_F(WindowTest, AParentPaintsBeforeItsChildrenAndDrawingLandsInTheTopLevelPicture) {
    HWND top = Create("top", WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    // A child's rectangle is relative to its parent's client area, so this one covers 20..69 by
    // 30..79 in the top window's picture. With the parent at (100, 100), screen pixel (125, 135)
    // is picture pixel (25, 35), inside the child.
    HWND child = Create("child", Child, RECT{20, 30, 70, 80}, top);
    PaintWith(top, Red);
    PaintWith(child, Green);
    Watch({WM_PAINT});
    // The child is marked first; without clipping its children the parent paints over them, so
    // the parent must paint first.
    InvalidateRect(child, nullptr, FALSE);
    InvalidateRect(top, nullptr, FALSE);
    Pump();
    EXPECT_EQ("top:WM_PAINT child:WM_PAINT", Log());
    EXPECT_EQ(Red, SurfacePixel(top, 10, 10));
    EXPECT_EQ(Green, SurfacePixel(top, 20, 30));
    // The last pixel inside the child; (70, 80) below is the first one diagonally outside it.
    EXPECT_EQ(Green, SurfacePixel(top, 69, 79));
    EXPECT_EQ(Red, SurfacePixel(top, 70, 80));
    EXPECT_EQ(Green, ScreenPixel(125, 135));
}

// A tool bar that does not clip its children holds a panel that does, with an edit in it: the
// bar's paint covers the edit too, so the edit must paint again even though the panel between
// them would keep its own paint off it.
TEST_F(WindowTest, AnUnclippedParentRepaintsGrandchildrenBehindAClippingChild) {
    HWND top = Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100});
    HWND panel = Create("panel", Child | WS_CLIPCHILDREN, RECT{10, 10, 110, 60}, top);
    // In the top window's coordinates the edit spans (30, 20) to (100, 40), the panel's offset of
    // 10 being added. So (40, 25) probes the edit, and (15, 15) the panel beside it.
    HWND edit = Create("edit", Child, RECT{20, 10, 90, 30}, panel);
    PaintWith(top, Red);
    PaintWith(panel, Green);
    PaintWith(edit, Blue);
    // Paints owed from creation must be done before Watch starts, or they would show up in the log
    // expected below.
    Pump();
    EXPECT_EQ(Blue, SurfacePixel(top, 40, 25));
    Watch({WM_PAINT});
    InvalidateRect(top, Rc(0, 0, 200, 100), FALSE);
    Pump();
    EXPECT_EQ("top:WM_PAINT panel:WM_PAINT edit:WM_PAINT", Log());
    EXPECT_EQ(Blue, SurfacePixel(top, 40, 25));
    EXPECT_EQ(Green, SurfacePixel(top, 15, 15));
    // Outside the area the subtree keeps its pixels and its peace.
    InvalidateRect(top, Rc(150, 0, 200, 100), FALSE);
    Pump();
    EXPECT_EQ("top:WM_PAINT", Log());
}

TEST_F(WindowTest, ClipChildrenKeepsAParentOffItsChildrenUnlessItDrawsThroughAnUnclippedDC) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    HWND child = Create("child", Child, RECT{10, 10, 30, 30}, top);
    PaintWith(child, Green);
    PaintWith(top, Red);
    Pump();
    EXPECT_EQ(Green, SurfacePixel(top, 15, 15));
    Watch({WM_PAINT});
    InvalidateRect(top, nullptr, FALSE);
    Pump();
    EXPECT_EQ("top:WM_PAINT", Log());  // the child was not touched
    EXPECT_EQ(Green, SurfacePixel(top, 15, 15));
    // A parent's DC without clipping draws over its children, as the drag lines of splitters do.
    HDC dc = GetDCEx(top, nullptr, DCX_PARENTCLIP);
    HBRUSH blue = CreateSolidBrush(Blue);
    FillRect(dc, Rc(0, 0, 100, 100), blue);
    ReleaseDC(top, dc);
    EXPECT_EQ(Blue, SurfacePixel(top, 15, 15));
    // The white fill covers the same rectangle as the blue one before it, but this DC leaves the
    // child out. At (15, 15) the blue from the last fill therefore survives, while (5, 5) turns
    // white.
    dc = GetDC(top);
    FillRect(dc, Rc(0, 0, 100, 100), GetStockObject(WHITE_BRUSH));
    ReleaseDC(top, dc);
    EXPECT_EQ(Blue, SurfacePixel(top, 15, 15));
    EXPECT_EQ(RGB(255, 255, 255), SurfacePixel(top, 5, 5));
    DeleteObject(blue);
}

TEST_F(WindowTest, OnlyDCsTakingTheStyleClipChildrenByIt) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    HWND child = Create("child", Child, RECT{10, 10, 30, 30}, top);
    PaintWith(child, Green);
    PaintWith(top, Red);
    Pump();
    HBRUSH blue = CreateSolidBrush(Blue);
    // GetDC follows WS_CLIPCHILDREN.
    HDC dc = GetDC(top);
    FillRect(dc, Rc(0, 0, 100, 100), blue);
    ReleaseDC(top, dc);
    EXPECT_EQ(Green, SurfacePixel(top, 15, 15));
    EXPECT_EQ(Blue, SurfacePixel(top, 5, 5));
    // Flags given without DCX_CLIPCHILDREN draw over the children.
    dc = GetDCEx(top, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    // Inverts rows 12 and 13 over the full width. The child's green at (15, 12) becomes magenta,
    // which shows that the DC reached into the child, and the parent's blue at (5, 12) becomes
    // yellow.
    PatBlt(dc, 0, 12, 100, 2, DSTINVERT);
    ReleaseDC(top, dc);
    EXPECT_EQ(RGB(255, 0, 255), SurfacePixel(top, 15, 12));
    dc = GetDCEx(top, nullptr, DCX_CACHE | DCX_CLIPCHILDREN);
    // The same inversion with the children clipped. At (5, 12) the second pass turns yellow back
    // into blue; at (15, 12) nothing is drawn, so the magenta of the first pass stays. Had the
    // child been reached again, it would be green.
    PatBlt(dc, 0, 12, 100, 2, DSTINVERT);
    ReleaseDC(top, dc);
    EXPECT_EQ(RGB(255, 0, 255), SurfacePixel(top, 15, 12));
    EXPECT_EQ(Blue, SurfacePixel(top, 5, 12));
    DeleteObject(blue);
}

TEST_F(WindowTest, TheScreenDCReadsTheWindowsAsShown) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    PaintWith(top, Red);
    Pump();
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(Red, GetPixel(screen, 50, 50));
    // Inverting red gives (0, 255, 255). Inverting the same square a second time restores it, the
    // way a drag outline is drawn and removed.
    PatBlt(screen, 40, 40, 20, 20, DSTINVERT);
    EXPECT_EQ(RGB(0, 255, 255), GetPixel(screen, 50, 50));
    PatBlt(screen, 40, 40, 20, 20, DSTINVERT);
    ReleaseDC(nullptr, screen);
    // What the screen DC drew is gone again: a repaint of the window shows.
    PaintWith(top, Green);
    InvalidateRect(top, nullptr, TRUE);
    // There is no Pump after the invalidation, so this relies on ScreenPixel getting the pending
    // paint done before it reads.
    EXPECT_EQ(Green, ScreenPixel(50, 50));
    HBITMAP shot = velmora::gdi::CaptureScreen();
    EXPECT_EQ(Green, velmora::gdi::BitmapPixels(shot).ColorAt(50, 50));
    DeleteObject(shot);
}

TEST_F(WindowTest, InvalidationBetweenATransparentControlAndItsParentEndsInOnePass) {
    HWND top = Create("top", Popup, RECT{0, 0, 100, 100});
    HWND panel = Create("panel", Child, RECT{0, 0, 100, 100}, top);
    HWND glass = Create("glass", Child, RECT{10, 10, 50, 50}, panel);
    int panelPaints = 0, glassPaints = 0;
    // Each asks the other to paint again while it paints, as a transparent control and its
    // background would.
    On(panel, WM_PAINT, [&](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        ++panelPaints;
        InvalidateRect(glass, nullptr, TRUE);
        EndPaint(h, &ps);
        return true;
    });
    On(glass, WM_PAINT, [&](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        ++glassPaints;
        InvalidateRect(panel, nullptr, TRUE);
        InvalidateRect(glass, nullptr, TRUE);
        EndPaint(h, &ps);
        return true;
    });
    Pump();
    // The first Pump already ran both handlers, so the counts start again from zero here.
    panelPaints = glassPaints = 0;
    InvalidateRect(panel, nullptr, TRUE);
    // The limit of ten rounds makes two windows that keep waking each other fail the check below
    // instead of hanging the test.
    for (int i = 0; i < 10 && AnyPaintPending(); ++i) ProcessPaintMessages();
    EXPECT_FALSE(AnyPaintPending());
    EXPECT_EQ(1, panelPaints);
    EXPECT_EQ(1, glassPaints);
    // A change from outside painting still repaints both.
    InvalidateRect(glass, nullptr, TRUE);
    Pump();
    EXPECT_EQ(2, glassPaints);
    EXPECT_EQ(2, panelPaints);
}

TEST_F(WindowTest, HidingOrMovingAChildRepaintsOnlyTheUncoveredPartOfItsParent) {
    HWND top = Create("top", Popup, RECT{0, 0, 200, 200});
    HWND child = Create("child", Child, RECT{10, 10, 60, 60}, top);
    RECT painted{};
    On(top, WM_PAINT, [&](HWND h, UINT, WPARAM, LPARAM, LRESULT&) {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        EndPaint(h, &ps);
        return true;
    });
    Pump();
    ShowWindow(child, SW_HIDE);
    Pump();
    EXPECT_EQ((RECT{10, 10, 60, 60}), painted);
    ShowWindow(child, SW_SHOW);
    Pump();
    // The move vacates the same rectangle that hiding did. Without this reset a stale value from
    // the earlier paint could satisfy the check even if the move caused no paint.
    painted = RECT{};
    SetWindowPos(child, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    // The child now stands at (100, 100) to (150, 150). Had its new place been marked in the
    // parent as well, the box would reach to (150, 150).
    EXPECT_EQ((RECT{10, 10, 60, 60}), painted);
}

// A window whose size alone changes (a dock dragged wider or narrower) repaints itself; of its
// children only those that were out of sight paint, where they come into view; the parent
// repaints only the strip the window left. Moving it still repaints everything in it.
TEST_F(WindowTest, AWindowResizedInPlaceRepaintsItselfAndOnlyTheChildrenItUncovers) {
    HWND top = Create("top", Popup, RECT{0, 0, 300, 200});
    HWND dock = Create("dock", Child | WS_CLIPCHILDREN, RECT{0, 0, 200, 200}, top);
    HWND kept = Create("kept", Child, RECT{10, 10, 60, 60}, dock);
    // It spans x = 190 to 240 while the dock ends at 200, so ten columns show at first. Widening
    // the dock to 260 brings the other forty into view.
    HWND hidden = Create("hidden", Child, RECT{190, 10, 240, 60}, dock);  // partly beyond the dock's edge
    PaintWith(top, Red);
    PaintWith(dock, Green);
    PaintWith(kept, Blue);
    PaintWith(hidden, Blue);
    Pump();
    // Pixel 220 belongs to the top window as long as the dock is 200 wide. Stopping here if it
    // isn't red keeps the later blue meaningful as proof that the child was uncovered.
    ASSERT_EQ(Red, SurfacePixel(top, 220, 20));
    Watch({WM_PAINT});
    SetWindowPos(dock, nullptr, 0, 0, 260, 200, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ("dock:WM_PAINT hidden:WM_PAINT", Log()) << "the kept child keeps its picture";
    EXPECT_EQ(Blue, SurfacePixel(top, 20, 20));
    EXPECT_EQ(Blue, SurfacePixel(top, 220, 20)) << "the child the dock uncovered";
    EXPECT_EQ(Green, SurfacePixel(top, 250, 20));
    // Narrower: the parent paints the strip left behind, under nothing else.
    SetWindowPos(dock, nullptr, 0, 0, 150, 200, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ("top:WM_PAINT dock:WM_PAINT", Log());
    EXPECT_EQ(Red, SurfacePixel(top, 220, 20));
    EXPECT_EQ(Blue, SurfacePixel(top, 20, 20));
    // Moved: every pixel of it changes place, so all of it paints again.
    SetWindowPos(dock, nullptr, 10, 0, 150, 200, SWP_NOSIZE | SWP_NOZORDER);
    Pump();
    EXPECT_EQ("top:WM_PAINT dock:WM_PAINT kept:WM_PAINT hidden:WM_PAINT", Log());
    EXPECT_EQ(Blue, SurfacePixel(top, 30, 20));
}

TEST_F(WindowTest, AWindowRegionClipsDrawingAndTheComposedScreen) {
    HWND top = Create("top", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    PaintWith(top, Red);
    // The system owns the region once it has been set, so the test must not delete it or use its
    // handle again.
    SetWindowRgn(top, CreateRectRgn(10, 10, 40, 40), TRUE);
    Pump();
    EXPECT_EQ(Red, ScreenPixel(20, 20));
    EXPECT_EQ(GetSysColor(COLOR_DESKTOP), ScreenPixel(5, 5));
    // GetWindowRgn copies into a region that must already exist, hence the empty one. The copy
    // stays with the test, which deletes it.
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_NE(ERROR, GetWindowRgn(top, copy));
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ((RECT{10, 10, 40, 40}), box);
    DeleteObject(copy);
}

TEST_F(WindowTest, TheScreenShowsTopLevelWindowsBackToFrontOverTheDesktop) {
    HWND back = Create("back", WS_POPUP | WS_VISIBLE, RECT{0, 0, 60, 60});
    HWND front = Create("front", WS_POPUP | WS_VISIBLE, RECT{40, 40, 100, 100});
    PaintWith(back, Red);
    PaintWith(front, Blue);
    InvalidateRect(back, nullptr, FALSE);
    InvalidateRect(front, nullptr, FALSE);
    EXPECT_EQ(Red, ScreenPixel(10, 10));
    // The windows overlap from 40 to 60 in both directions, so (50, 50) shows whichever is in
    // front: first the one created later, then the other once it is raised.
    EXPECT_EQ(Blue, ScreenPixel(50, 50));
    EXPECT_EQ(GetSysColor(COLOR_DESKTOP), ScreenPixel(200, 200));
    SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Red, ScreenPixel(50, 50));
    // Moving a top-level window moves its picture without painting it again.
    int paints = 0;
    // Counts from here on. Reading the screen carries out pending paints, as the first checks of
    // this test rely on, so a paint caused by the move would have been counted by the time of the
    // last check.
    PaintWith(front, Blue, &paints);
    SetWindowPos(front, nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Blue, ScreenPixel(210, 210));
    EXPECT_EQ(0, paints);
}

TEST_F(WindowTest, LockedWindowsTakeNoDrawingUntilUnlockedExceptThroughALockDC) {
    HWND top = Create("top", Popup, RECT{0, 0, 50, 50});
    PaintWith(top, Red);
    Pump();
    ASSERT_TRUE(LockWindowUpdate(top));
    // Just one window can be locked at a time, so a second lock fails while the first one holds.
    EXPECT_FALSE(LockWindowUpdate(Create("other", Popup, RECT{0, 0, 5, 5})));
    HBRUSH blue = CreateSolidBrush(Blue);
    HDC dc = GetDC(top);
    FillRect(dc, Rc(0, 0, 50, 50), blue);
    ReleaseDC(top, dc);
    EXPECT_EQ(Red, SurfacePixel(top, 5, 5));
    dc = GetDCEx(top, nullptr, DCX_LOCKWINDOWUPDATE);
    FillRect(dc, Rc(0, 0, 10, 10), blue);
    ReleaseDC(top, dc);
    EXPECT_EQ(Blue, SurfacePixel(top, 5, 5));
    // Unlocking marks what was drawn at while the lock held, so the next Pump paints over the blue
    // square left through the lock DC.
    LockWindowUpdate(nullptr);
    Pump();
    EXPECT_EQ(Red, SurfacePixel(top, 5, 5));
    DeleteObject(blue);
}

TEST_F(WindowTest, ScrollingMovesPixelsAndLeavesTheUncoveredStripToPaint) {
    HWND top = Create("top", Popup, RECT{0, 0, 40, 40});
    Pump();
    HDC dc = GetDC(top);
    HBRUSH blue = CreateSolidBrush(Blue);
    FillRect(dc, Rc(0, 0, 40, 40), GetStockObject(WHITE_BRUSH));
    FillRect(dc, Rc(0, 20, 40, 40), blue);
    ReleaseDC(top, dc);
    RECT uncovered;
    // Moves everything up by ten rows: the blue that began at row 20 now begins at row 10, so row
    // 15 shows what was in row 25, and row 5 the white of row 15. Rows 30 to 39 have nothing to
    // take their pixels from.
    ScrollWindowEx(top, 0, -10, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE);
    EXPECT_EQ((RECT{0, 30, 40, 40}), uncovered);
    EXPECT_EQ(Blue, SurfacePixel(top, 5, 15));
    EXPECT_EQ(RGB(255, 255, 255), SurfacePixel(top, 5, 5));
    RECT pending;
    // Checked before any Pump, which would paint the strip and empty the update area.
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    EXPECT_EQ((RECT{0, 30, 40, 40}), pending);
    DeleteObject(blue);
}

TEST_F(WindowTest, ScrollingUnderAChildRepaintsWhatCameFromBehindIt) {
    HWND top = Create("top", Popup | WS_CLIPCHILDREN, RECT{0, 0, 40, 40});
    HWND child = Create("child", Child, RECT{0, 20, 20, 30}, top);
    Pump();
    HDC dc = GetDC(top);
    HBRUSH blue = CreateSolidBrush(Blue);
    FillRect(dc, Rc(0, 0, 40, 40), GetStockObject(WHITE_BRUSH));
    FillRect(dc, Rc(0, 20, 40, 30), blue);
    ReleaseDC(top, dc);
    // A region is needed here, not a box. The part above the child and the strip at the bottom
    // have a common bounding box of (0, 10) to (40, 40), which would take in (30, 15) as well.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    ScrollWindowEx(top, 0, -10, nullptr, nullptr, update, nullptr, SW_INVALIDATE);
    // Beside the child the blue rows moved up; above it their pixels were the child's, not the
    // window's, so that part is to be painted.
    EXPECT_EQ(Blue, SurfacePixel(top, 30, 15));
    EXPECT_FALSE(PtInRegion(update, 30, 15));
    // This pixel would have come from (5, 25), which lies inside the child.
    EXPECT_TRUE(PtInRegion(update, 5, 15));
    EXPECT_TRUE(PtInRegion(update, 5, 35));  // the strip scrolled in
    DeleteObject(update);
    DeleteObject(blue);
    (void)child;
}

TEST_F(WindowTest, ScrollingSidewaysMovesEveryColumnOnce) {
    HWND top = Create("top", Popup, RECT{0, 0, 40, 10});
    Pump();
    HDC dc = GetDC(top);
    for (int x = 0; x < 40; ++x) {
        // Gives each column its own red, up to 39 * 6 = 234, which still fits in a byte, so a
        // misplaced column shows.
        HBRUSH brush = CreateSolidBrush(RGB(x * 6, 0, 0));
        FillRect(dc, Rc(x, 0, x + 1, 10), brush);
        DeleteObject(brush);
    }
    ReleaseDC(top, dc);
    // Source and target overlap, so the copying order matters. Going from left to right, column 14
    // would read column 7 after it had been overwritten with column 0, and the first seven columns
    // would repeat across the window.
    ScrollWindowEx(top, 7, 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (int x = 7; x < 40; ++x) EXPECT_EQ(RGB((x - 7) * 6, 0, 0), SurfacePixel(top, x, 5)) << x;
    // Scrolling back tests the opposite overlap. Columns 33 to 39 were pushed out by the first
    // scroll and can't return, so the check ends at 32.
    ScrollWindowEx(top, -7, 0, nullptr, nullptr, nullptr, nullptr, 0);
    for (int x = 0; x < 33; ++x) EXPECT_EQ(RGB(x * 6, 0, 0), SurfacePixel(top, x, 5)) << x;
}

TEST_F(WindowTest, TheDefaultFrameDrawsACaptionAndLeavesTheClientAreaToTheWindow) {
    HWND top = Create("top", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, RECT{0, 0, 200, 100});
    PaintWith(top, Green);
    SetWindowTextW(top, u"Caption");
    Pump();
    POINT origin{0, 0};
    // The picture includes the frame, so the client area doesn't start at its corner. With the
    // window at the screen's origin, screen coordinates are also picture coordinates.
    ClientToScreen(top, &origin);
    EXPECT_EQ(Green, SurfacePixel(top, origin.x, origin.y));
    // The caption bar starts in the active caption colour, the window being active.
    EXPECT_EQ(top, GetActiveWindow());
    EXPECT_EQ(GetSysColor(COLOR_ACTIVECAPTION), SurfacePixel(top, 3, 10));
    EXPECT_NE(Green, SurfacePixel(top, 1, 1));
}

TEST_F(WindowTest, PrintingAWindowDrawsItsFrameAndClientIntoAnyDC) {
    HWND top = Create("top", WS_POPUP | WS_BORDER | WS_VISIBLE, RECT{0, 0, 30, 30});
    Watch({WM_PRINTCLIENT, WM_ERASEBKGND});
    HBITMAP bitmap = gdi::CreateSurfaceBitmap(30, 30);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // Sent directly, with no update area involved. The flags ask for the frame, the background and
    // the client, and the background has to come before the client content drawn on it.
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ("top:WM_ERASEBKGND top:WM_PRINTCLIENT", Log());
    EXPECT_EQ(GetSysColor(COLOR_WINDOWFRAME), gdi::BitmapPixels(bitmap).ColorAt(0, 0));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), gdi::BitmapPixels(bitmap).ColorAt(5, 5));
    // A bitmap must not be deleted while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
}

}  // namespace
