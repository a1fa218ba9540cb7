/*
 * Checks the data module that holds the library and revision status image lists. Both lists are
 * drawn into one bitmap, whose pixels are then tested picture by picture and compared as a whole
 * with a stored image. The last part frees the application and asks for the module again.
 */
#include "src/panel/Data_Images.h"

#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace velmora;

class ImagesDataModuleTest : public vcl::test::VclTest {};

// Both lists side by side on white, one row each, as the grids draw them.
TBitmap* DrawLists(TCustomImageList* Library, TCustomImageList* Status) {
    // The caller owns the bitmap. Each 16 pixel picture sits in an 18 pixel cell with a margin of
    // one, so picture 11 starts at 1 + 11 * 18 = 199 and ends at 214, inside the width of 216.
    auto* picture = new TBitmap();
    picture->SetSize(12 * 18, 2 * 18);
    picture->Canvas().Brush().SetColor(clWhite);
    picture->Canvas().FillRect(RECT{0, 0, picture->Width(), picture->Height()});
    for (int i = 0; i < Library->Count(); ++i) Library->Draw(picture->Canvas(), 1 + i * 18, 1, i);
    for (int i = 0; i < Status->Count(); ++i) Status->Draw(picture->Canvas(), 1 + i * 18, 19, i);
    return picture;
}

TEST_F(ImagesDataModuleTest, TheModuleHoldsBothListsWithTheirPictures) {
    TImagesDataModule* module = GetImagesDataModule();
    ASSERT_NE(nullptr, module);
    EXPECT_EQ(module, GetImagesDataModule());
    TCustomImageList* library = GetLibraryImages();
    TCustomImageList* status = GetDocumentRevisionStatusImages();
    ASSERT_NE(nullptr, library);
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(12, library->Count());
    EXPECT_EQ(4, status->Count());
    EXPECT_EQ(16, library->Width());
    EXPECT_EQ(16, status->Height());

    std::unique_ptr<TBitmap> picture(DrawLists(library, status));
    // Every picture draws something, and no two of a list are alike.
    for (int row = 0; row < 2; ++row) {
        // Made anew for each row, so a picture may appear in both lists but not twice in one.
        std::set<std::vector<TColor>> seen;
        const int count = row == 0 ? 12 : 4;
        for (int i = 0; i < count; ++i) {
            std::vector<TColor> pixels;
            int drawn = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const TColor c = picture->Canvas().Pixel(1 + i * 18 + x, 1 + row * 18 + y);
                    pixels.push_back(c);
                    drawn += ColorToRGB(c) != ColorToRGB(clWhite);
                }
            EXPECT_GT(drawn, 20) << "row " << row << " image " << i;
            EXPECT_TRUE(seen.insert(pixels).second) << "row " << row << " image " << i;
        }
    }
    EXPECT_TRUE(test::MatchesGolden(picture->Handle(), "panel/images.png"));

    // Freed with the application, and made again on the next call.
    FreeApplicationAndScreen();
    // The earlier module and list pointers are dead from here on, so only the new module is read.
    TImagesDataModule* again = GetImagesDataModule();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(12, again->LibraryImages->Count());
}

}  // namespace
