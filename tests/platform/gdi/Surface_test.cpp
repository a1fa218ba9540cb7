/*
 * Covers the bitmaps under the drawing calls: DCs that see only part of a surface, direct pixel
 * reads, PNG files and the screen with its overlay. A test builds a surface, draws through a DC or
 * writes pixels directly, and then reads the result back through pixel access, so coordinates are
 * checked in both the DC's and the surface's terms. Failure cases matter as much as drawing:
 * refused files and sizes must report an error and, for the screen, leave the old state in place.
 * The screen size, surface and overlay are shared state, so the screen tests set the size they
 * need first.
 */
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/win/WinError.h"
#include "tests/platform/gdi/GdiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {
using namespace velmora::gdi;

// The directory comes from VELMORA_TEST_ROOT if that is set, else from the system's temporary
// directory. It is created on demand and kept, so files of the same name from an earlier run are
// overwritten by the tests that write them.
std::filesystem::path TempFile(const char* name) {
    const char* root = std::getenv("VELMORA_TEST_ROOT");
    std::filesystem::path dir = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    dir /= "gdi";
    std::filesystem::create_directories(dir);
    return dir / name;
}

TEST(SurfaceDC, DrawsAtItsOriginInsideItsVisibleRegion) {
    HBITMAP surface = CreateSurfaceBitmap(20, 20);
    // The region is in surface coordinates, not relative to the origin: columns 10 to 13 and rows
    // 5 to 19.
    HRGN visible = CreateRectRgn(10, 5, 14, 20);
    HDC dc = CreateSurfaceDC(surface, POINT{10, 5}, visible);
    // The DC must go on working without the caller's region, as the fill below shows.
    DeleteObject(visible);
    ASSERT_NE(nullptr, dc);
    HBITMAP refused = CreateBitmap(1, 1, 1, 32, nullptr);
    EXPECT_EQ(nullptr, SelectObject(dc, refused));  // no bitmaps in a surface DC
    DeleteObject(refused);
    RECT all{0, 0, 100, 100};
    // The rectangle is far larger than the visible region, so only that region limits the fill.
    // The points (14, 5) and (9, 5) lie just past its right and left edges and stay black.
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    TPixelAccess px = BitmapPixels(surface);
    EXPECT_EQ(RGB(255, 255, 255), px.ColorAt(10, 5));
    EXPECT_EQ(RGB(255, 255, 255), px.ColorAt(13, 19));
    EXPECT_EQ(RGB(0, 0, 0), px.ColorAt(14, 5));
    EXPECT_EQ(RGB(0, 0, 0), px.ColorAt(9, 5));
    // Its own clip region is in device coordinates and says nothing of the visible part.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(0, GetClipRgn(dc, probe));
    RECT box;
    GetClipBox(dc, &box);
    // The visible region moved by the origin: 14 - 10 = 4 wide and 20 - 5 = 15 high.
    EXPECT_EQ((RECT{0, 0, 4, 15}), box);
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 0, 0));
    // With the origin moved to (0, 0) and no region, the same device point now names a surface
    // pixel that was never painted.
    SetSurfaceDCArea(dc, POINT{0, 0}, nullptr);
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 0, 0));
    DeleteObject(probe);
    DeleteDC(dc);
    DeleteObject(surface);
}

// A rectangle's colours read in one call are the pixels one by one, row by row, whatever part
// of it lies off the bitmap: that part reads black and nothing outside the bitmap is touched.
TEST(PixelAccess, ARectanglesColoursAreItsPixelsAndBlackOffTheBitmap) {
    const int width = 5, height = 4;
    HBITMAP bitmap = CreateSurfaceBitmap(width, height);
    TPixelAccess px = BitmapPixels(bitmap);
    // Each pixel gets its own value, with the column in red and the row in green, so a swapped
    // axis or a shifted row cannot go unnoticed.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) px.Row(y)[x] = 0xFF000000u | uint32_t(0x40 + x) << 16 | uint32_t(0x80 + y) << 8 | 0x11;
    const struct {
        const char* Name;
        RECT Area;
    } cases[] = {
        {"the whole bitmap", {0, 0, width, height}},
        {"inside", {1, 1, 3, 3}},
        {"one pixel", {4, 3, 5, 4}},
        {"over the left and top edges", {-2, -1, 2, 2}},
        {"over the right and bottom edges", {3, 2, 8, 7}},
        {"around the bitmap", {-1, -1, width + 1, height + 1}},
        {"left of the bitmap", {-4, 0, 0, 2}},
        {"far left of the bitmap", {-10, 0, -8, 2}},
        {"below the bitmap", {0, height, 2, height + 3}},
        {"far beyond the bitmap", {100, 100, 102, 101}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<COLORREF> expected;
        // Builds the expected list in row order with a bounds test per pixel, the plain way to
        // reach what ColorsIn must return in one call.
        for (int y = c.Area.top; y < c.Area.bottom; ++y)
            for (int x = c.Area.left; x < c.Area.right; ++x)
                expected.push_back(x >= 0 && y >= 0 && x < width && y < height ? px.ColorAt(x, y) : RGB(0, 0, 0));
        EXPECT_EQ(expected, px.ColorsIn(c.Area));
    }
    // A fixed value for pixel (2, 1), red 0x40 + 2 and green 0x80 + 1. The loop above only
    // compares two readers with each other and would miss a channel swap that both share.
    EXPECT_EQ(RGB(0x42, 0x81, 0x11), px.ColorsIn(RECT{2, 1, 3, 2}).at(0));
    // An empty or upside-down rectangle holds no colours.
    EXPECT_TRUE(px.ColorsIn(RECT{2, 2, 2, 3}).empty());
    EXPECT_TRUE(px.ColorsIn(RECT{3, 3, 1, 1}).empty());
    // No bitmap: the rectangle reads black.
    EXPECT_EQ(std::vector<COLORREF>(4, RGB(0, 0, 0)), TPixelAccess{}.ColorsIn(RECT{0, 0, 2, 2}));
    DeleteObject(bitmap);
}

TEST(PngFiles, RoundTripKeepsEveryPixel) {
    test::TCanvasDC c(7, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) c.Set(x, y, RGB(x * 30, y * 80, (x * y) % 256));
    const auto path = TempFile("roundtrip.png");
    std::string error;
    // The file is written and read back through separate calls, and the error text is printed if
    // either fails.
    ASSERT_TRUE(SaveBitmapToPng(c.Bitmap(), path.string(), &error)) << error;
    HBITMAP back = LoadBitmapFromPng(path.string(), &error);
    ASSERT_NE(nullptr, back) << error;
    TPixelAccess px = BitmapPixels(back);
    ASSERT_EQ(7, px.Width);
    ASSERT_EQ(3, px.Height);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(c.At(x, y), px.ColorAt(x, y));
    DeleteObject(back);
}

TEST(PngFiles, DamagedFilesAreRefusedWithAMessage) {
    const auto notPng = TempFile("not.png");
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the loader opens it.
    std::ofstream(notPng) << "plain text";
    std::string error;
    EXPECT_EQ(nullptr, LoadBitmapFromPng(notPng.string(), &error));
    EXPECT_NE(std::string::npos, error.find("not a PNG"));
    // A real file cut after its header.
    test::TCanvasDC c(30, 30);
    const auto whole = TempFile("whole.png"), cut = TempFile("cut.png");
    ASSERT_TRUE(SaveBitmapToPng(c.Bitmap(), whole.string()));
    std::ifstream in(whole, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The PNG signature takes 8 bytes and the header chunk 25, so 40 bytes keep the size readable
    // but break off inside the next chunk's own header.
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, 40);
    EXPECT_EQ(nullptr, LoadBitmapFromPng(cut.string(), &error));
    EXPECT_EQ(nullptr, LoadBitmapFromPng(TempFile("missing.png").string(), &error));
}

TEST(Screen, OverlayFloatsAboveTheSurfaceUntilCleared) {
    SetScreenSize(40, 30);
    EXPECT_EQ((SIZE{40, 30}), GetScreenSize());
    HDC screen = CreateSurfaceDC(GetScreenSurface(), POINT{0, 0}, nullptr);
    RECT all{0, 0, 40, 30};
    FillRect(screen, &all, GetSysColorBrush(COLOR_WINDOW));
    HDC overlay = CreateScreenOverlayDC();
    RECT mark{5, 5, 7, 7};
    FillRect(overlay, &mark, GetSysColorBrush(COLOR_HIGHLIGHT));
    HBITMAP shot = CaptureScreen();
    // The mark covers pixels 5 and 6 in each direction, so (6, 6) shows the overlay and (8, 8) the
    // white surface beside it.
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), BitmapPixels(shot).ColorAt(6, 6));
    EXPECT_EQ(RGB(255, 255, 255), BitmapPixels(shot).ColorAt(8, 8));
    DeleteObject(shot);
    // Clearing works while an overlay DC still exists, and the surface below was never altered by
    // the mark.
    ClearScreenOverlay();
    shot = CaptureScreen();
    EXPECT_EQ(RGB(255, 255, 255), BitmapPixels(shot).ColorAt(6, 6));
    DeleteObject(shot);
    DeleteDC(overlay);
    DeleteDC(screen);
}

// A size whose pictures cannot be had fails as an allocation does and keeps the screen as it was.
TEST(Screen, ASizeThatCannotBeHadFailsAndKeepsTheScreen) {
    ASSERT_TRUE(SetScreenSize(40, 30));
    HBITMAP surface = GetScreenSurface();
    // 16385 x 16384 pixels of 4 bytes come to 1,073,807,360 bytes, which is 65,536 more than 1
    // GiB. Zero and negative sides are a parameter error instead.
    const struct {
        int Width, Height;
        DWORD Error;
    } cases[] = {{16385, 16384, ERROR_NOT_ENOUGH_MEMORY}, {0, 30, ERROR_INVALID_PARAMETER}, {40, -1, ERROR_INVALID_PARAMETER}};
    for (const auto& c : cases) {
        // Reset for each case, so that an error left by the one before cannot pass for this one's.
        SetLastError(0);
        EXPECT_FALSE(SetScreenSize(c.Width, c.Height)) << c.Width << " x " << c.Height;
        EXPECT_EQ(c.Error, GetLastError()) << c.Width << " x " << c.Height;
        EXPECT_EQ((SIZE{40, 30}), GetScreenSize());
        // The handle is compared as well as the size, since a surface swapped for another one of
        // equal size would lose its picture.
        EXPECT_EQ(surface, GetScreenSurface());
    }
    SetLastError(0);
    EXPECT_EQ(nullptr, CreateBitmap(16385, 16384, 1, 32, nullptr));
    EXPECT_EQ(DWORD(ERROR_NOT_ENOUGH_MEMORY), GetLastError());
}

}  // namespace
