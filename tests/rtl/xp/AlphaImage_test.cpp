/*
 * Checks the alpha image loaders, savers and recolouring by feeding them zlib data built in memory
 * or read from a fixture, then comparing raw pixels or what a white canvas shows after drawing.
 * The input carries straight colours, while the loaded bits are premultiplied and start at the
 * bottom row, so expected values differ from the input wherever alpha is partial. MakeImg supplies
 * the input for most of the loading cases. The system colour tests also change process-wide state,
 * a registered resource and the system colours, which their fixture class puts back after each
 * test.
 */
#include "tests/support/BuildPaths.h"
#include "rtl/xp/AlphaImage.h"

#include "platform/gdi/Resources.h"
#include "platform/gdi/Surface.h"
#include "platform/win/Modules.h"
#include "rtl/xp/XPGraphics.h"
#include "rtl/xp/XPUtils.h"
#include "rtl/xp/korvexzlib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// The fixture: zlib data (one stored block) of N = 56, a 40-byte header of a 2 x 2, 32-bit
// image, and its pixels bottom-up: grey 200 at alpha 128, opaque red; transparent, opaque white.
std::string Fixture() {
    std::ifstream in(velmora::test::SourceDir() + "/tests/fixtures/xp/alpha_2x2.img", std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

// "img" data of straight pixels (bottom-up), compressed as the module writes it.
std::string MakeImg(int w, int h, const std::vector<uint32_t>& pixels) {
    TMemoryStream raw;
    // The count covers the header and the pixels but not its own four bytes: 40 + 2 x 4 x 2 = 56
    // for a 2 x 2 image.
    const uint32_t n = 40 + uint32_t(w * 4 * h);
    raw.WriteBuffer(&n, 4);
    BITMAPINFOHEADER hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biBitCount = 32;
    hd.biSizeImage = uint32_t(w * 4 * h);
    raw.WriteBuffer(&hd, 40);
    raw.WriteBuffer(pixels.data(), int64_t(pixels.size() * 4));
    TMemoryStream out;
    TCompressionStream z(zlMax, out);
    z.WriteBuffer(raw.Memory(), raw.Size());
    // Must come before the output is read, since a zlib stream is complete only once its last
    // block and checksum are written.
    z.Finish();
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

TEST(AlphaImage, HandBuiltFixtureLoadsPremultiplied) {
    const std::string bytes = Fixture();
    // A stored block is not shrunk: 2 bytes of zlib header, 5 of block header, 4 + 40 + 16 of data
    // and 4 of checksum make 71. A fixture that cannot be opened reads as an empty string and
    // stops here.
    ASSERT_EQ(71u, bytes.size());
    TStringStream s(bytes);
    TAlphaImage image;
    image.LoadFromStream(s);
    ASSERT_EQ(2, image.Width());
    ASSERT_EQ(2, image.Height());
    // 200 x 128 div 255 = 100; the transparent pixel keeps no colour.
    EXPECT_EQ(0x80646464u, image.Bits()[0]);
    // Each value is alpha, red, green, blue from the high byte down, unlike a COLORREF, which has
    // red in the low byte.
    EXPECT_EQ(0xFFFF0000u, image.Bits()[1]);
    EXPECT_EQ(0x00000000u, image.Bits()[2]);
    EXPECT_EQ(0xFFFFFFFFu, image.Bits()[3]);
}

TEST(AlphaImage, FixtureDrawsThroughTheSkinRoutine) {
    TStringStream s(Fixture());
    TAlphaImage image;
    image.LoadFromStream(s);
    TBitmap target(2, 2);
    target.Canvas().Brush().SetColor(clWhite);
    target.Canvas().FillRect(RECT{0, 0, 2, 2});
    DrawSkinBitmap(RECT{0, 0, 2, 2}, RECT{0, 0, 2, 2}, RECT{0, 0, 2, 2}, target.Canvas().Handle(), image.Handle(), true);
    // The canvas counts rows from the top and the image from the bottom, so Bits()[2] lands at (0,
    // 0) and Bits()[0] at (0, 1).
    EXPECT_EQ(clWhite, target.Canvas().Pixel(0, 0));  // transparent
    EXPECT_EQ(clWhite, target.Canvas().Pixel(1, 0));  // white
    // 100 + 255 x 127 / 255 = 227 on each channel.
    EXPECT_EQ(TColor(RGB(227, 227, 227)), target.Canvas().Pixel(0, 1));
    EXPECT_EQ(clRed, target.Canvas().Pixel(1, 1));
}

TEST(AlphaImage, DamagedDataIsRefusedBeforeAnythingIsReserved) {
    const std::vector<uint32_t> px(4, 0xFF000000u);
    std::string good = MakeImg(2, 2, px);
    // Damages the raw bytes before compressing them, so the data still unpacks and it is the count
    // or the header that has to be refused. The count is at offset 0 and the header at 4, which
    // puts the width at 8, the height at 12 and the bit count at 4 + 14 = 18.
    auto rawWith = [](auto edit) {
        std::string raw(4 + 40 + 16, '\0');
        const uint32_t n = 56;
        std::memcpy(raw.data(), &n, 4);
        BITMAPINFOHEADER h;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biBitCount = 32;
        std::memcpy(raw.data() + 4, &h, 40);
        edit(raw);
        TMemoryStream out;
        TCompressionStream z(zlMax, out);
        z.WriteBuffer(raw.data(), int64_t(raw.size()));
        z.Finish();
        return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
    };
    auto setInt = [](std::string& raw, size_t at, int32_t v) { std::memcpy(raw.data() + at, &v, 4); };
    // The huge case needs 2^20 x 2^20 x 4 = 2^42 bytes, a product that wraps to 0 in 32 bits and
    // could pass for a small image. The counts 30 and 50 fall on either side of the 40-byte
    // header, both short of the 56 needed.
    const std::string cases[] = {
        "",
        "not compressed at all",
        good.substr(0, good.size() / 2),
        rawWith([&](std::string& r) { setInt(r, 8, 0); }),                // width 0
        rawWith([&](std::string& r) { setInt(r, 12, -2); }),              // height negative
        rawWith([&](std::string& r) { setInt(r, 8, 1 << 20); setInt(r, 12, 1 << 20); }),  // huge
        rawWith([&](std::string& r) { r[4 + 14] = 24; }),                 // 24 bits
        rawWith([&](std::string& r) { setInt(r, 0, 30); }),               // N below the header
        rawWith([&](std::string& r) { setInt(r, 0, 50); }),               // N below the pixels
        rawWith([&](std::string& r) { setInt(r, 0, 0x7FFFFFF0); }),       // N beyond the data
    };
    for (const std::string& bytes : cases) {
        TStringStream s(bytes);
        TAlphaImage image;
        EXPECT_ANY_THROW(image.LoadFromStream(s)) << bytes.size();
        // A refused load must leave no bitmap behind in the image.
        EXPECT_EQ(nullptr, image.Handle());
    }
}

TEST(AlphaImage, RecolouringLeavesTransparentPixelsDark) {
    // Bottom row: transparent black, opaque black; top row: black at alpha 128, opaque white.
    TStringStream s(MakeImg(2, 2, {0x00000000u, 0xFF000000u, 0x80000000u, 0xFFFFFFFFu}));
    TAlphaImage image;
    image.LoadFromStream(s);
    // The colours are COLORREFs, so 0x0000FF is red and shows up as 0xFF0000 in the bits.
    ReplaceAlphaImageColor(image, 0x000000, 0x0000FF);
    EXPECT_EQ(0x00000000u, image.Bits()[0]);  // stays: no light where nothing is drawn
    EXPECT_EQ(0xFFFF0000u, image.Bits()[1]);
    EXPECT_EQ(0x80800000u, image.Bits()[2]);  // red 255 at alpha 128: 128
    EXPECT_EQ(0xFFFFFFFFu, image.Bits()[3]);
}

class SysColorImages : public ::testing::Test {
protected:
    void SetUp() override {
        // One opaque pixel for each grey that is replaced by a button colour: highlight, face,
        // shadow and text, in that order.
        FData = MakeImg(4, 1, {0xFFFFFFFFu, 0xFFC0C0C0u, 0xFF808080u, 0xFF000000u});
        // The test asks for this resource in mixed case, so the lookup has to ignore case. The
        // bytes sit in a member so that they outlive the registration.
        velmora::gdi::RegisterResource(velmora::win::ThisModule(), RT_RCDATA, "TESTSYSIMAGE", FData.data(), FData.size());
    }
    void TearDown() override {
        velmora::gdi::UnregisterResource(velmora::win::ThisModule(), RT_RCDATA, "TESTSYSIMAGE");
        ResetSysColors();
    }
    std::string FData;
};

TEST_F(SysColorImages, LoadRecoloursToTheButtonColoursAndFollowsChanges) {
    TAlphaImage* image = nullptr;
    CreateSysColorAlphaImage(image, "TestSysImage");
    ASSERT_NE(nullptr, image);
    auto colour = [&](int i) { return image->Bits()[i] & 0xFFFFFF; };
    // Swaps red and blue to turn a COLORREF into the order of the image bits: 0x0000FF becomes
    // 0xFF0000.
    auto expect = [](int sys) {
        const COLORREF c = GetSysColor(sys);
        return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    };
    EXPECT_EQ(expect(COLOR_BTNHIGHLIGHT), colour(0));
    EXPECT_EQ(expect(COLOR_BTNFACE), colour(1));
    EXPECT_EQ(expect(COLOR_BTNSHADOW), colour(2));
    EXPECT_EQ(expect(COLOR_BTNTEXT), colour(3));
    const int index = COLOR_BTNFACE;
    const COLORREF green = RGB(0, 150, 0);
    SetSysColors(1, &index, &green);
    XPSysColorsChanged();
    EXPECT_EQ(0x009600u, colour(1));
    // Has to precede the delete: the image followed the colour change without being passed to it,
    // so its pointer is held elsewhere until it is removed.
    RemoveSysColorAlphaImage(image);
    delete image;
    TAlphaImage* missing = nullptr;
    EXPECT_THROW(CreateSysColorAlphaImage(missing, "NoSuchImage"), EResNotFound);
    EXPECT_EQ(nullptr, missing);
}

TEST(AlphaBitmap, SavingAndLoadingKeepsTheImage) {
    TAlphaBitmap b;
    TStringStream s(Fixture());
    b.LoadFromStream(s);
    TMemoryStream saved;
    b.SaveToStream(saved);
    // 0x78 0xDA is the zlib header of a stream written at the highest compression level.
    EXPECT_EQ(0x78, static_cast<const uint8_t*>(saved.Memory())[0]);
    EXPECT_EQ(0xDA, static_cast<const uint8_t*>(saved.Memory())[1]);
    // Each round saves what the last one loaded, so rounding errors would add up. Saving turns
    // premultiplied 100 at alpha 128 back into a straight colour: rounding down gives 199, which
    // loads as 99, while 200 loads as 100 again.
    for (int round = 0; round < 3; ++round) {
        saved.SetPosition(0);
        TAlphaBitmap back;
        back.LoadFromStream(saved);
        EXPECT_EQ(0x80646464u, back.Image().Bits[0]) << round;
        EXPECT_EQ(0xFFFF0000u, back.Image().Bits[1]);
        saved.Clear();
        back.SaveToStream(saved);
    }
}

TEST(AlphaBitmap, GreyingLightensOpaqueBlackAndSkipsTransparentPixels) {
    TAlphaBitmap b;
    TStringStream s(MakeImg(2, 1, {0xFF000000u, 0x00000000u}));
    b.LoadFromStream(s);
    b.GrayscaleImage(true);
    EXPECT_EQ(0xFF808080u, b.Image().Bits[0]);
    // With premultiplied bits, any colour left at alpha 0 would add light when drawn.
    EXPECT_EQ(0x00000000u, b.Image().Bits[1]);
    EXPECT_TRUE(b.Image().Grayscale);
}

TEST(AlphaBitmap, EnlargingKeepsPixelsBottomLeftInMemoryOrder) {
    TAlphaBitmap b;
    TStringStream s(MakeImg(1, 1, {0xFF112233u}));
    b.LoadFromStream(s);
    b.SetWidth(2);
    b.SetHeight(2);
    // The old pixel stays at index 0, the bottom left, and the added ones are opaque black rather
    // than transparent.
    EXPECT_EQ(0xFF112233u, b.Image().Bits[0]);
    EXPECT_EQ(0xFF000000u, b.Image().Bits[1]);
    EXPECT_EQ(0xFF000000u, b.Image().Bits[3]);
    EXPECT_TRUE(b.AlphaChannel());
}

TEST(AlphaBitmap, BitmapsBecomeColourKeyedImages) {
    TBitmap bitmap(2, 2);
    bitmap.Canvas().Brush().SetColor(clFuchsia);
    bitmap.Canvas().FillRect(RECT{0, 0, 2, 2});
    bitmap.Canvas().SetPixel(1, 0, clNavy);
    // The loader gets no hint which of the two layouts it is handed, and both must give the same
    // image.
    for (bool formData : {false, true}) {
        TMemoryStream data;
        if (formData)
            bitmap.WriteData(data);
        else
            bitmap.SaveToStream(data);
        data.SetPosition(0);
        TAlphaBitmap b;
        b.LoadFromStream(data);
        EXPECT_FALSE(b.AlphaChannel());
        EXPECT_TRUE(b.Transparent());
        // Memory row 0 is the bottom row: fuchsia there is transparent.
        EXPECT_EQ(0u, b.Image().Bits[0] >> 24);
        EXPECT_EQ(0xFFu, b.Image().Bits[3] >> 24);  // navy, top right
        TBitmap target(2, 2);
        target.Canvas().Brush().SetColor(clWhite);
        target.Canvas().FillRect(RECT{0, 0, 2, 2});
        target.Canvas().Draw(0, 0, &b);
        EXPECT_EQ(clWhite, target.Canvas().Pixel(0, 0));
        EXPECT_EQ(clNavy, target.Canvas().Pixel(1, 0));
    }
}

TEST(AlphaBitmap, ClipboardIsRefusedAndPicturesKnowTheFormat) {
    TAlphaBitmap b;
    WORD format = 0;
    HANDLE data = nullptr;
    HPALETTE palette = nullptr;
    // Caught by hand because the message is compared as well as the type.
    try {
        b.SaveToClipboardFormat(format, data, palette);
        ADD_FAILURE();
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ("Clipboard does not support alpha images", e.Message());
    }
    EXPECT_EQ(TAlphaBitmap::GraphicClassOf(), TPicture::FindFileFormat("img"));
    EXPECT_EQ("Compressed bitmaps with alpha channel", TPicture::FileFormatDescription("img"));
    EXPECT_TRUE(b.Empty());
}

TEST(AlphaDIBs, ZeroSizesMakeNothingAndBlankOnesAreOpaqueBlack) {
    // Starts as a non-null dummy, so the null check below proves that the call itself clears the
    // pointer when it makes nothing.
    uint32_t* bits = reinterpret_cast<uint32_t*>(1);
    EXPECT_EQ(nullptr, CreateBlankAlphaDIB(0, 5, bits));
    EXPECT_EQ(nullptr, bits);
    HBITMAP h = CreateBlankAlphaDIB(2, 1, bits);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0xFF000000u, bits[0]);
    EXPECT_EQ(0xFF000000u, bits[1]);
    // The caller owns the bitmap, and its bits go with it.
    DeleteObject(h);
}

}  // namespace
