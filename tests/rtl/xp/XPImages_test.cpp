/*
 * Streams pictures and image lists into memory, inspects the leading bytes for zlib data, then
 * rewinds the same stream and reads it into a fresh object. The lookups of file formats and class
 * names that such reading relies on are checked first, and the last test also feeds a list
 * shortened and meaningless data.
 */
#include "rtl/xp/XPImages.h"

#include "rtl/xp/AlphaImage.h"
#include "rtl/xp/korvexzlib.h"

#include <gtest/gtest.h>

namespace {

TEST(XPImages, PicturesOfBmpFilesAreCompressedBitmapsAndBothClassesRead) {
    EXPECT_EQ(TCompressedBitmap::GraphicClassOf(), TPicture::FindFileFormat("bmp"));
    EXPECT_EQ(TBitmap::GraphicClassOf(), TPicture::FindFileFormat("bmpx"));
    EXPECT_EQ(TCompressedBitmap::GraphicClassOf(), TPicture::FindClassName("TCompressedBitmap"));
    EXPECT_EQ(TBitmap::GraphicClassOf(), TPicture::FindClassName("TBitmap"));
    EXPECT_EQ("Bitmaps", TPicture::FileFormatDescription("bmpx"));
}

TEST(XPImages, CompressedBitmapFormDataIsZlibOfLengthAndBitmap) {
    TCompressedBitmap b;
    b.SetSize(3, 2);
    b.Canvas().SetPixel(2, 1, clPurple);
    TPicture p;
    p.SetGraphic(&b);
    TMemoryStream data;
    p.WriteData(data);
    const auto* bytes = static_cast<const uint8_t*>(data.Memory());
    // A length byte and the 17 characters of the class name come first, so the compressed data
    // starts at 1 + 17 = 18.
    ASSERT_EQ(17, bytes[0]);  // "TCompressedBitmap"
    EXPECT_EQ(0x78, bytes[18]);
    EXPECT_EQ(0xDA, bytes[19]);
    data.SetPosition(18);
    {
        TDecompressionStream z(data);
        uint32_t length = 0;
        z.ReadBuffer(&length, 4);
        char bm[2];
        z.ReadBuffer(bm, 2);
        EXPECT_EQ('B', bm[0]);
        EXPECT_EQ('M', bm[1]);
        // A BMP file header of 14 bytes and an info header of 40 make 54; anything longer carries
        // pixels too.
        EXPECT_GT(length, 54u);
    }
    data.SetPosition(0);
    TPicture back;
    back.ReadData(data);
    ASSERT_NE(nullptr, dynamic_cast<TCompressedBitmap*>(back.Graphic()));
    EXPECT_EQ(clPurple, back.Bitmap()->Canvas().Pixel(2, 1));
}

TEST(XPImages, ImageListsKeepOnlyTheirCompressedImages) {
    TBitmap strip(8, 4);
    strip.Canvas().Brush().SetColor(clTeal);
    strip.Canvas().FillRect(RECT{0, 0, 8, 4});
    TXPImageList list(nullptr, 4, 4);
    // The strip of 8 x 4 is cut into images of 4 x 4, hence the count of 2 below.
    list.AddMasked(&strip, clNone);
    TMemoryStream data;
    list.WriteData(data);
    EXPECT_EQ(0x78, static_cast<const uint8_t*>(data.Memory())[0]);
    data.SetPosition(0);
    TXPImageList back(nullptr);
    back.ReadData(data);
    EXPECT_EQ(2, back.Count());
    EXPECT_EQ(4, back.Width());
    // Ten bytes keep the zlib header but break off the data behind it.
    TStringStream damaged(std::string(static_cast<const char*>(data.Memory()), 10));
    TXPImageList none(nullptr);
    try {
        none.ReadData(damaged);
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ("Failed to read ImageList data from stream", e.Message());
    }
    TStringStream garbage(std::string(200, '\x55'));
    EXPECT_THROW(none.ReadData(garbage), EReadError);
}

}  // namespace
