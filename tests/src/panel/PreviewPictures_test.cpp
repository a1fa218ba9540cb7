// The preview's pictures: each format decodes into a 32-bit bitmap of its colours; headers that
// declare more than the limits are refused before anything is decoded; damaged files give a
// clear error, a truncated JPEG what it holds.
#include "src/panel/PreviewPictures.h"

#include "platform/vcl/Graphics.h"
#include "tests/src/panel/PreviewPictureFiles.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace velmora {
namespace {

using test::TRgb;

// Channels within the tolerance of a JPEG's rounding.
::testing::AssertionResult Near(uint32_t Pixel, TRgb Want, int Tolerance) {
    const int r = int((Pixel >> 16) & 0xFF), g = int((Pixel >> 8) & 0xFF), b = int(Pixel & 0xFF);
    if ((Pixel >> 24) == 0xFF && std::abs(r - Want.R) <= Tolerance && std::abs(g - Want.G) <= Tolerance &&
        std::abs(b - Want.B) <= Tolerance)
        return ::testing::AssertionSuccess();
    char text[64];
    std::snprintf(text, sizeof text, "pixel 0x%08X", Pixel);
    return ::testing::AssertionFailure() << text << " is not (" << int(Want.R) << ", " << int(Want.G) << ", "
                                         << int(Want.B) << ")";
}

struct TFormat {
    const char* Extension;
    std::string (*Encode)(int, int, TRgb);
    int Tolerance;
};

std::string Jpeg(int W, int H, TRgb C) { return test::EncodeJpeg(W, H, C); }

const TFormat Formats[] = {
    {".JPG", Jpeg, 3},
    {".GIF", test::EncodeGif, 0},
    {".BMP", test::EncodeBmp, 0},
    {".PNG", test::EncodePng, 0},
};

TEST(PreviewPictures, EachFormatDecodesItsSizeAndColours) {
    const TRgb colour{200, 40, 90};
    for (const TFormat& format : Formats) {
        SCOPED_TRACE(format.Extension);
        std::string error;
        auto picture = DecodePreviewPicture(format.Encode(24, 10, colour), format.Extension, {}, error);
        ASSERT_NE(nullptr, picture) << error;
        EXPECT_EQ(24, picture->Width());
        EXPECT_EQ(10, picture->Height());
        EXPECT_EQ(pf32bit, picture->PixelFormat());
        for (const auto& [x, y] : {std::pair{0, 0}, {23, 0}, {12, 5}, {0, 9}, {23, 9}})
            EXPECT_TRUE(Near(picture->ScanLine(y)[x], colour, format.Tolerance)) << x << ", " << y;
    }
}

TEST(PreviewPictures, HeadersDeclaringTooManyPixelsAreRefusedBeforeDecoding) {
    const TRgb grey{128, 128, 128};
    struct Case {
        const char* Extension;
        std::string Bytes;
    } cases[] = {
        {".JPG", test::DeclareJpegSize(Jpeg(8, 8, grey), 30000, 30000)},
        {".GIF", test::DeclareGifSize(test::EncodeGif(8, 8, grey), 30000, 30000)},
        {".BMP", test::DeclareBmpSize(test::EncodeBmp(8, 8, grey), 30000, 30000)},
        {".BMP", test::DeclareBmpSize(test::EncodeBmp(8, 8, grey), 30000, -30000)},  // top-down
        {".JPG", test::DeclareJpegSize(Jpeg(8, 8, grey), 16385, 8)},
        {".BMP", test::DeclareBmpSize(test::EncodeBmp(8, 8, grey), 8, 16385)},
        {".PNG", test::DeclarePngSize(test::EncodePng(8, 8, grey), 30000, 30000)},
        {".PNG", test::DeclarePngSize(test::EncodePng(8, 8, grey), 16385, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Extension);
        std::string error;
        EXPECT_EQ(nullptr, DecodePreviewPicture(c.Bytes, c.Extension, {}, error));
        EXPECT_NE(std::string::npos, error.find("more than a preview decodes")) << error;
    }
}

TEST(PreviewPictures, TheDecodedSizeLimitCountsFourBytesAPixel) {
    TPreviewPictureLimits limits;
    limits.MaxDecodedBytes = 100 * 50 * 4;
    for (const TFormat& format : Formats) {
        SCOPED_TRACE(format.Extension);
        std::string error;
        EXPECT_NE(nullptr, DecodePreviewPicture(format.Encode(100, 50, {1, 2, 3}), format.Extension, limits, error)) << error;
        EXPECT_EQ(nullptr, DecodePreviewPicture(format.Encode(100, 51, {1, 2, 3}), format.Extension, limits, error));
    }
}

TEST(PreviewPictures, DamagedFilesGiveAnErrorAndNoPicture) {
    const std::string jpeg = Jpeg(16, 16, {10, 20, 30});
    const std::string gif = test::EncodeGif(16, 16, {10, 20, 30});
    const std::string bmp = test::EncodeBmp(16, 16, {10, 20, 30});
    struct Case {
        const char* Extension;
        std::string Bytes;
    } cases[] = {
        {".JPG", ""},
        {".JPG", "not a picture at all"},
        {".JPG", jpeg.substr(0, 20)},  // cut inside the headers
        {".JPG", gif},                 // another format under the extension
        {".GIF", ""},
        {".GIF", gif.substr(0, gif.size() / 2)},
        {".GIF", bmp},
        {".BMP", ""},
        {".BMP", bmp.substr(0, bmp.size() - 10)},
        {".BMP", jpeg},
        {".PNG", jpeg},  // another format under the extension
        {".PNG", ""},
        {".PNG", test::EncodePng(16, 16, {10, 20, 30}).substr(0, 60)},
        {".WMF", bmp},   // no reader for it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Extension) + " of " + std::to_string(c.Bytes.size()) + " bytes");
        std::string error;
        EXPECT_EQ(nullptr, DecodePreviewPicture(c.Bytes, c.Extension, {}, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(PreviewPictures, ATruncatedJpegGivesThePartItHolds) {
    const std::string jpeg = Jpeg(64, 64, {250, 250, 250});
    // Cut halfway through the pixels, which follow the start-of-scan header.
    const size_t scan = jpeg.find("\xFF\xDA", 0, 2);
    ASSERT_NE(std::string::npos, scan);
    std::string error;
    auto picture = DecodePreviewPicture(jpeg.substr(0, scan + (jpeg.size() - scan) / 2), ".JPG", {}, error);
    ASSERT_NE(nullptr, picture) << error;
    EXPECT_EQ(64, picture->Width());
    EXPECT_TRUE(Near(picture->ScanLine(0)[0], {250, 250, 250}, 3));
}

TEST(PreviewPictures, FilesAreReadWhole) {
    test::TTempFolder folder;
    const std::string file = folder.File("picture.bmp");
    test::TTempFolder::Write(file, test::EncodeBmp(3, 2, {9, 8, 7}));
    std::string error;
    auto picture = LoadPreviewPicture(file, ".BMP", {}, error);
    ASSERT_NE(nullptr, picture) << error;
    EXPECT_TRUE(Near(picture->ScanLine(1)[2], {9, 8, 7}, 0));
    EXPECT_EQ(nullptr, LoadPreviewPicture(folder.File("missing.bmp"), ".BMP", {}, error));
    EXPECT_NE(std::string::npos, error.find("missing.bmp")) << error;
}

// A file is read as every local file is: what is no regular file (a FIFO a plain open waits on, a
// device read without end) is refused without blocking on it or reading from it, and a file past
// the limit before a byte of it is read, each with the reason.
TEST(PreviewPictures, OnlyARegularFileWithinTheLimitIsRead) {
    test::TTempFolder folder;
    const std::string fifo = folder.File("fifo.bmp"), zeros = folder.File("zeros.bmp"), large = folder.File("large.bmp");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ("", test::MakeDeviceNode(zeros, test::TDevice::Zero));
    const std::string bmp = test::EncodeBmp(3, 2, {9, 8, 7});
    test::TTempFolder::Write(large, bmp);
    TPreviewPictureLimits limits;
    limits.MaxFileBytes = int64_t(bmp.size());
    std::string error;
    EXPECT_NE(nullptr, LoadPreviewPicture(large, ".BMP", limits, error)) << error;
    limits.MaxFileBytes = int64_t(bmp.size()) - 1;
    const struct {
        std::string File;
        const char* Reason;
    } cases[] = {
        {fifo, "It is a FIFO, not a file."},
        {zeros, "It is a device, not a file."},
        {large, "It is larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // In a child under a deadline and a memory cap: reading a FIFO or a device fails in
        // bounded time. The child answers whether a picture came and the error.
        const auto run = test::RunBounded([&] {
            std::string why;
            const bool loaded = LoadPreviewPicture(c.File, ".BMP", limits, why) != nullptr;
            return std::string(loaded ? "picture" : "none") + ": " + why;
        });
        EXPECT_EQ(test::TChildEnd::Returned, run.End);
        EXPECT_EQ(0u, run.Text.rfind("none: ", 0)) << run.Text;
        EXPECT_NE(std::string::npos, run.Text.find("\"" + c.File + "\". " + c.Reason)) << run.Text;
    }
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

std::unique_ptr<TBitmap> Picture(int Width, const std::vector<uint32_t>& Pixels) {
    auto picture = std::make_unique<TBitmap>();
    picture->SetPixelFormat(pf32bit);
    picture->SetSize(Width, int(Pixels.size()) / Width);
    for (size_t i = 0; i < Pixels.size(); ++i) picture->ScanLine(int(i) / Width)[i % size_t(Width)] = Pixels[i];
    return picture;
}

TEST(PreviewPictures, ShrinkingAveragesEveryChannelOverTheCoveredBox) {
    // Each channel of a pixel differs, so a channel read from the wrong lane shows.
    auto pixel = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; };
    auto source = Picture(4, {pixel(255, 10, 1, 100), pixel(255, 20, 2, 110), pixel(200, 30, 3, 120), pixel(100, 40, 4, 130),
                              pixel(255, 50, 5, 140), pixel(255, 60, 6, 150), pixel(0, 70, 7, 160), pixel(0, 80, 8, 170)});
    auto shrunk = ShrinkPicture(*source, 2, 1);
    ASSERT_NE(nullptr, shrunk);
    EXPECT_EQ(pixel(255, 35, 4, 125), shrunk->ScanLine(0)[0]);  // 3.5 rounds up
    EXPECT_EQ(pixel(75, 55, 6, 145), shrunk->ScanLine(0)[1]);

    // Boxes of unequal widths: 5 columns into 2 take 2 and 3.
    auto uneven = Picture(5, {1, 2, 10, 20, 30});
    shrunk = ShrinkPicture(*uneven, 2, 1);
    ASSERT_NE(nullptr, shrunk);
    EXPECT_EQ(2u, shrunk->ScanLine(0)[0]);   // 1.5 rounds to 2
    EXPECT_EQ(20u, shrunk->ScanLine(0)[1]);

    // A box far wider than 256 pixels still adds without one channel running into the next.
    auto wide = Picture(1000, std::vector<uint32_t>(1000, 0xFFFFFFFFu));
    shrunk = ShrinkPicture(*wide, 1, 1);
    ASSERT_NE(nullptr, shrunk);
    EXPECT_EQ(0xFFFFFFFFu, shrunk->ScanLine(0)[0]);
}

TEST(PreviewPictures, ShrinkingRefusesSizesItCannotMake) {
    auto source = Picture(4, std::vector<uint32_t>(8, 0xFF000000u));
    EXPECT_EQ(nullptr, ShrinkPicture(*source, 5, 1));
    EXPECT_EQ(nullptr, ShrinkPicture(*source, 4, 3));
    EXPECT_EQ(nullptr, ShrinkPicture(*source, 0, 1));
    EXPECT_EQ(nullptr, ShrinkPicture(*source, 2, -1));
    EXPECT_NE(nullptr, ShrinkPicture(*source, 4, 2));
    TBitmap monochrome(4, 2);
    monochrome.SetMonochrome(true);
    EXPECT_EQ(nullptr, ShrinkPicture(monochrome, 2, 1));
    TBitmap empty;
    EXPECT_EQ(nullptr, ShrinkPicture(empty, 1, 1));
}

}  // namespace
}  // namespace velmora
