/*
 * Registers a bitmap held in memory as a module resource, finds and loads it by name, and feeds
 * damaged copies to BitmapFromDib. Both tests start from TinyDib, a header of 40 bytes followed by
 * the pixels.
 */
#include "platform/gdi/Resources.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/win/Modules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A 2 x 1 bitmap without its file header: 24 bits, pixels blue then white.
std::string TinyDib() {
    // Two pixels of three bytes make 6, and a bitmap row is padded to a multiple of four, so the
    // pixel part is 8 bytes.
    std::string dib(40 + 8, '\0');
    BITMAPINFOHEADER h;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biBitCount = 24;
    std::memcpy(dib.data(), &h, 40);
    const uint8_t px[8] = {255, 0, 0, 255, 255, 255, 0, 0};
    std::memcpy(dib.data() + 40, px, 8);
    return dib;
}

TEST(Resources, RegisteredBitmapsLoadByNameIgnoringCase) {
    // LockResource must return this very address, so the data is not copied and has to stay alive
    // while it is registered.
    static const std::string dib = TinyDib();
    HMODULE self = velmora::win::ThisModule();
    velmora::gdi::RegisterResource(self, RT_BITMAP, "TESTARROWS", dib.data(), dib.size());
    HRSRC r = FindResourceA(self, "testArrows", RT_BITMAP);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(dib.size(), SizeofResource(self, r));
    EXPECT_EQ(dib.data(), LockResource(r));
    // The type is part of the look-up: the same name under RT_RCDATA is not found.
    EXPECT_EQ(nullptr, FindResourceA(self, "testArrows", RT_RCDATA));
    HBITMAP b = LoadBitmapA(self, "TestArrows");
    ASSERT_NE(nullptr, b);
    velmora::gdi::TPixelAccess px = velmora::gdi::BitmapPixels(b);
    // Pixel bytes are stored blue first, so 255, 0, 0 reads back as blue.
    EXPECT_EQ(RGB(0, 0, 255), px.ColorAt(0, 0));
    EXPECT_EQ(RGB(255, 255, 255), px.ColorAt(1, 0));
    DeleteObject(b);
    velmora::gdi::UnregisterResource(self, RT_BITMAP, "TESTARROWS");
    EXPECT_EQ(nullptr, FindResourceA(self, "TESTARROWS", RT_BITMAP));
    EXPECT_EQ(nullptr, LoadBitmapA(self, "TESTARROWS"));
}

TEST(Resources, BitmapDataIsCheckedBeforeUse) {
    const std::string dib = TinyDib();
    std::string error;
    EXPECT_EQ(nullptr, velmora::gdi::BitmapFromDib(dib.data(), 30, &error));
    EXPECT_NE(std::string::npos, error.find("header"));
    // One byte short, with the header whole, must be reported as missing pixels.
    EXPECT_EQ(nullptr, velmora::gdi::BitmapFromDib(dib.data(), dib.size() - 1, &error));
    EXPECT_NE(std::string::npos, error.find("pixels"));
    std::string rle = dib;
    rle[16] = 1;  // biCompression: run-length encoded
    EXPECT_EQ(nullptr, velmora::gdi::BitmapFromDib(rle.data(), rle.size(), &error));
    std::string tall = dib;
    // A negative height means rows from the top down. 2^30 rows of 8 bytes are 2^33, more than 32
    // bits can hold.
    const int32_t height = -(1 << 30);
    std::memcpy(tall.data() + 8, &height, 4);
    EXPECT_EQ(nullptr, velmora::gdi::BitmapFromDib(tall.data(), tall.size(), &error));
    HBITMAP ok = velmora::gdi::BitmapFromDib(dib.data(), dib.size(), &error);
    EXPECT_NE(nullptr, ok);
    DeleteObject(ok);
}

}  // namespace
