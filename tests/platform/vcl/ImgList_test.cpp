/*
 * Checks the image list by drawing into small bitmaps and reading single pixels back, and by
 * writing a list to a memory stream and loading it again. Strip supplies the source picture to
 * each test, which adds it to a 4 x 4 list with fuchsia as the mask colour, so that even images
 * are red with a see-through corner and odd ones solid blue. Targets are filled with a known
 * colour before drawing, because a masked pixel shows up only as the fill left beneath it.
 */
#include "platform/vcl/ImgList.h"

#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A strip of two 4 x 4 images: the first red with a fuchsia corner, the second blue.
TBitmap* Strip() {
    // The caller owns the bitmap; the tests hand it straight to a unique_ptr.
    auto* b = new TBitmap(8, 4);
    b->Canvas().Brush().SetColor(clRed);
    b->Canvas().FillRect(RECT{0, 0, 4, 4});
    b->Canvas().Brush().SetColor(clBlue);
    b->Canvas().FillRect(RECT{4, 0, 8, 4});
    // Set after the red fill, which would otherwise paint over it.
    b->Canvas().SetPixel(0, 0, clFuchsia);
    return b;
}

TEST(ImageLists, MaskedImagesLeaveTheirMaskColourTransparent) {
    std::unique_ptr<TBitmap> strip(Strip());
    TImageList list(nullptr, 4, 4);
    // The result is the index of the first image added; an 8 pixel strip cut at a width of 4 adds
    // two.
    EXPECT_EQ(0, list.AddMasked(strip.get(), clFuchsia));
    EXPECT_EQ(2, list.Count());
    TBitmap target(8, 4);
    target.Canvas().Brush().SetColor(clWhite);
    target.Canvas().FillRect(RECT{0, 0, 8, 4});
    list.Draw(target.Canvas(), 0, 0, 0);
    list.Draw(target.Canvas(), 4, 0, 1);
    EXPECT_EQ(clWhite, target.Canvas().Pixel(0, 0));
    EXPECT_EQ(clRed, target.Canvas().Pixel(1, 0));
    // Image 1 was drawn at x = 4, so this is its own pixel (1, 2).
    EXPECT_EQ(clBlue, target.Canvas().Pixel(5, 2));
    list.Delete(0);
    EXPECT_EQ(1, list.Count());
    EXPECT_THROW(list.Delete(5), EInvalidOperation);
}

TEST(ImageLists, StreamRoundTripKeepsImagesMasksAndSize) {
    std::unique_ptr<TBitmap> strip(Strip());
    TImageList list(nullptr, 4, 4);
    list.AddMasked(strip.get(), clFuchsia);
    list.AddMasked(strip.get(), clFuchsia);
    list.AddMasked(strip.get(), clFuchsia);  // six images: two rows of the grid
    TMemoryStream s;
    list.WriteData(s);
    const auto* bytes = static_cast<const uint8_t*>(s.Memory());
    EXPECT_EQ('I', bytes[0]);
    EXPECT_EQ('L', bytes[1]);
    uint16_t count = 0, cx = 0;
    // The 16-bit fields are copied out with memcpy because the stream memory is only seen as
    // bytes: the image count is at offset 4, the image width at 10.
    std::memcpy(&count, bytes + 4, 2);
    std::memcpy(&cx, bytes + 10, 2);
    EXPECT_EQ(6, count);
    EXPECT_EQ(4, cx);
    EXPECT_EQ('B', bytes[28]);
    // Writing left the position at the end, so reading has to start over.
    s.SetPosition(0);
    // No size is given here: the width of 4 checked below can only come from the stream.
    TImageList back(nullptr);
    back.ReadData(s);
    EXPECT_EQ(6, back.Count());
    EXPECT_EQ(4, back.Width());
    EXPECT_TRUE(back.Masked());
    TBitmap target(4, 4);
    target.Canvas().Brush().SetColor(clWhite);
    target.Canvas().FillRect(RECT{0, 0, 4, 4});
    // Each strip added two images, so image 4 is the red one of the third strip.
    back.Draw(target.Canvas(), 0, 0, 4);
    EXPECT_EQ(clWhite, target.Canvas().Pixel(0, 0));
    EXPECT_EQ(clRed, target.Canvas().Pixel(3, 3));
    EXPECT_EQ(s.Size(), s.Position());  // reads exactly what was written
}

TEST(ImageLists, DamagedStreamsAreRefusedWithTheReadError) {
    std::unique_ptr<TBitmap> strip(Strip());
    TImageList list(nullptr, 4, 4);
    list.AddMasked(strip.get(), clFuchsia);
    TMemoryStream good;
    list.WriteData(good);
    const std::string whole(static_cast<const char*>(good.Memory()), size_t(good.Size()));
    std::string moreImages = whole;
    // This is the low byte of the image count, which the round trip above reads at offset 4.
    moreImages[4] = 40;  // more images than the grid holds
    moreImages[6] = 40;
    std::string zeroSize = whole;
    // The low byte of the image width, 4 in a good stream, makes the width zero.
    zeroSize[10] = 0;
    const std::string cases[] = {"", "IL", whole.substr(0, 40), whole.substr(0, whole.size() - 1), moreImages, zeroSize,
                                 std::string(28, 'x')};
    for (const std::string& bytes : cases) {
        TStringStream s(bytes);
        TImageList target(nullptr);
        try {
            target.ReadData(s);
            // Reached only when ReadData returns without throwing; the byte count tells which case
            // it was.
            ADD_FAILURE() << "read " << bytes.size() << " bytes";
        } catch (const EReadError& e) {
            EXPECT_EQ("Failed to read ImageList data from stream", e.Message());
        }
    }
}

TEST(ImageLists, DisabledImagesAreEmbossedInShadowAndHighlight) {
    std::unique_ptr<TBitmap> strip(Strip());
    TImageList list(nullptr, 4, 4);
    list.AddMasked(strip.get(), clFuchsia);
    TBitmap target(6, 6);
    target.Canvas().Brush().SetColor(clBtnFace);
    target.Canvas().FillRect(RECT{0, 0, 6, 6});
    list.Draw(target.Canvas(), 0, 0, 0, false);
    EXPECT_EQ(TColor(GetSysColor(COLOR_BTNSHADOW)), target.Canvas().Pixel(1, 1));
    // The image covers 0 to 3 in both directions, so ink at (4, 4) comes from a highlight copy
    // shifted one pixel right and down. At (1, 1) the shadow lies over that copy, and the masked
    // corner keeps the fill.
    EXPECT_EQ(TColor(GetSysColor(COLOR_BTNHIGHLIGHT)), target.Canvas().Pixel(4, 4));
    EXPECT_EQ(TColor(GetSysColor(COLOR_BTNFACE)), target.Canvas().Pixel(0, 0));
}

TEST(ImageLists, AssignCopiesAndGetBitmapDrawsOnTheBackground) {
    std::unique_ptr<TBitmap> strip(Strip());
    TImageList list(nullptr, 4, 4);
    list.AddMasked(strip.get(), clFuchsia);
    TImageList copy(nullptr);
    copy.Assign(&list);
    EXPECT_EQ(2, copy.Count());
    TBitmap image;
    ASSERT_TRUE(copy.GetBitmap(1, &image));
    EXPECT_EQ(4, image.Width());
    EXPECT_EQ(clBlue, image.Canvas().Pixel(2, 2));
    ASSERT_TRUE(copy.GetBitmap(0, &image));
    EXPECT_EQ(TColor(GetSysColor(COLOR_BTNFACE)), image.Canvas().Pixel(0, 0));
    // An index out of range is answered with false here, where Delete throws.
    EXPECT_FALSE(copy.GetBitmap(9, &image));
}

}  // namespace
