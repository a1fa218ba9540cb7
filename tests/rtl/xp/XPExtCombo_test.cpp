#include "rtl/xp/XPExtCombo.h"

#include "tests/rtl/xp/XPScriptedForm.h"

#include <memory>
#include <set>
#include <string>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

constexpr COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255), White = RGB(255, 255, 255);

// An image list of one-colour images: red, blue, then green ones.
TImageList* OneColourImages(TComponent* owner, int size, int count) {
    auto* images = new TImageList(owner);
    images->SetWidth(size);
    images->SetHeight(size);
    for (int i = 0; i < count; ++i) {
        TBitmap image(size, size);
        image.Canvas().Brush().SetColor(i == 0 ? clRed : i == 1 ? clBlue : clLime);
        image.Canvas().FillRect(RECT{0, 0, size, size});
        images->Add(&image, nullptr);
    }
    return images;
}

class ImageComboTest : public XPScriptedFormTest {
protected:
    ImageComboTest() {
        FCombo = new TXPImageComboBox(FForm);
        FCombo->SetName("Currency");
        FCombo->SetParent(FForm);
        FCombo->SetBounds(10, 10, 154, 22);
        FCombo->SetAutoDropWidth(false);
        FCombo->SetItemHeight(18);
        FImages = OneColourImages(FForm, 16, 4);
        FCombo->SetImages(FImages);
        for (const char* item : {"WWWWWWWWW", "EUR", "USD", "GBP"}) FCombo->GetItems().Add(item);
        FCombo->SetItemIndex(1);
    }
    // The open list's pixel at a point of its client area; its row 0 is (0, 0, 150, 18).
    COLORREF ListPixel(int x, int y) { return ClientPixel(FCombo->ListBox(), x, y); }
    // The leftmost and rightmost x of row 0 in [from, to) that shows neither the background
    // nor an image colour (the text), -1 when none does.
    std::pair<int, int> TextSpan(int from, int to) {
        int first = -1, last = -1;
        for (int x = from; x < to; ++x)
            for (int y = 2; y < 16; ++y) {
                const COLORREF c = ListPixel(x, y);
                if (c == White || c == Red || c == Blue) continue;
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
    void Open() {
        ShowForm();
        FCombo->SetDroppedDown(true);
        Pump();
        ASSERT_EQ(150, FCombo->ListBox()->ClientWidth());
        ASSERT_EQ(18, FCombo->ListBox()->RowHeight());
    }
    TXPImageComboBox* FCombo;
    TImageList* FImages;
};

TEST_F(ImageComboTest, ItemsTakeTheirImagesFromTheirIndexTheLinesAndTheEvent) {
    struct Case {
        TXPImageComboBoxOptions Options;
        const char* Lines;
        int Expected[4];
    } cases[] = {
        {{icbUseDefaultIndexes}, "", {0, 1, 2, 3}},
        {{icbUseDefaultIndexes}, "3\n", {3, 1, 2, 3}},
        {{}, "", {-1, -1, -1, -1}},
        {{}, "2\n\nx\n0\n", {2, -1, -1, 0}},                     // lines that are no number keep the default
        {{icbUseDefaultIndexes}, "2\nnone\n-1\n", {2, 1, -1, 3}},  // "-1" is a number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Lines);
        FCombo->SetOptions(c.Options);
        FCombo->ImageIndexes().SetText(c.Lines);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.Expected[i], FCombo->GetImageIndex(i)) << i;
    }
    // The event has the last word.
    FCombo->OnGetImageIndex = [](TObject*, int index, int& image) {
        if (index == 1) image = 7;
    };
    EXPECT_EQ(7, FCombo->GetImageIndex(1));
    EXPECT_EQ(3, FCombo->GetImageIndex(3));
}

TEST_F(ImageComboTest, TheImageSitsAtTheGapOnItsSideAndTheTextBetweenTheGaps) {
    FCombo->SetGapOutside(2);
    FCombo->SetGapInside(8);
    FCombo->SetOptions({icbDrawImageFirst, icbUseDefaultIndexes});
    Open();
    // Image 0 (red) at (2, 1).
    EXPECT_EQ(Red, ListPixel(2, 1));
    EXPECT_EQ(Red, ListPixel(17, 16));
    EXPECT_NE(Red, ListPixel(1, 1));
    EXPECT_NE(Red, ListPixel(18, 1));
    EXPECT_NE(Red, ListPixel(2, 0));
    auto [first, last] = TextSpan(18, 150);
    EXPECT_GE(first, 26);
    EXPECT_LE(first, 28);
    EXPECT_LT(last, 148);
    const int textWithImageFirst = first;
    FCombo->SetDroppedDown(false);
    // On the right: the image at 132, the text from 2 to 124.
    FCombo->SetOptions({icbUseDefaultIndexes});
    FCombo->SetDroppedDown(true);
    Pump();
    EXPECT_EQ(Red, ListPixel(132, 1));
    EXPECT_EQ(Red, ListPixel(147, 16));
    EXPECT_NE(Red, ListPixel(131, 1));
    std::tie(first, last) = TextSpan(0, 132);
    EXPECT_GE(first, 2);
    EXPECT_LE(first, 4);
    EXPECT_LT(last, 124);
    // The same text, moved by the image's room: 16 + 8 pixels.
    EXPECT_EQ(first + 24, textWithImageFirst);
}

TEST_F(ImageComboTest, WithoutImageIndexesTheEditAreaStillLeavesTheImagesRoom) {
    FCombo->SetOptions({icbDrawImageInEditor, icbDrawImageFirst});
    Open();
    EXPECT_NE(Red, ListPixel(2, 1));
    auto [first, last] = TextSpan(0, 150);
    EXPECT_GE(first, 26);
    EXPECT_LE(first, 28);
    (void)last;
}

TEST_F(ImageComboTest, TheEditAreaShowsTheImageOnlyWithIcbDrawImageInEditor) {
    auto editHasRed = [&] {
        Pump();
        const RECT r = FCombo->GetEditRect();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (ClientPixel(FCombo, x, y) == Blue) return true;
        return false;
    };
    ShowForm();
    FForm->SetFocus();
    FCombo->SetOptions({icbDrawImageFirst, icbUseDefaultIndexes});
    EXPECT_FALSE(editHasRed());  // item 1's blue image only in the list
    FCombo->SetOptions({icbDrawImageFirst, icbUseDefaultIndexes, icbDrawImageInEditor});
    EXPECT_TRUE(editHasRed());
    // A text that is no item leaves the area empty.
    FCombo->SetStyle(csDropDown);
    FCombo->SetText("nothing");
    FCombo->SetStyle(csOwnerDrawFixed);
    EXPECT_FALSE(editHasRed());
}

TEST_F(ImageComboTest, AFocusedEditAreaUsesTheHighlightUnlessTheBoxIsTransparent) {
    constexpr COLORREF Olive = RGB(128, 128, 0), Teal = RGB(0, 128, 128);
    FForm->SetColor(Teal);
    FCombo->Font().SetColor(Olive);
    FCombo->SetOptions({});  // text only: every pixel of the area is background or text
    ShowForm();
    FCombo->SetFocus();
    Pump();
    ASSERT_TRUE(FCombo->Focused());
    // Inside the edit area, away from the focus rectangle one pixel outside it.
    auto colours = [&] {
        RECT r = FCombo->GetEditRect();
        InflateRect(&r, -2, -2);
        std::set<COLORREF> seen;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) seen.insert(ClientPixel(FCombo, x, y));
        return seen;
    };
    const COLORREF highlight = ColorToRGB(XPPalette.HighlightColor);
    const COLORREF highlightText = ColorToRGB(XPPalette.HighlightTextColor);
    struct Case {
        bool Transparent;
        std::set<COLORREF> Expected;  // background and text
    } cases[] = {{false, {highlight, highlightText}}, {true, {Teal, Olive}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Transparent ? "transparent" : "filled");
        FCombo->SetTransparent(c.Transparent);
        FCombo->Invalidate();
        EXPECT_EQ(c.Expected, colours());
    }
}

TEST_F(ImageComboTest, RowsFitTheImagesAndFallBackWhenTheImageListGoes) {
    ShowForm();
    EXPECT_EQ(18, FCombo->ListBox()->RowHeight());
    auto* large = OneColourImages(FForm, 24, 2);
    FCombo->SetImages(large);
    EXPECT_EQ(26, FCombo->ListBox()->RowHeight());
    EXPECT_GE(FCombo->GetTextHeight(), 24);
    FCombo->SetDroppedDown(true);
    Pump();
    large->Free();  // while the list shows
    Pump();
    EXPECT_EQ(nullptr, FCombo->Images());
    EXPECT_EQ(18, FCombo->ListBox()->RowHeight());
    FCombo->SetDroppedDown(false);
    // Items still list and choose.
    std::vector<std::string> items;
    std::string error;
    ASSERT_TRUE(vcl::ListItems(*FCombo, items, error)) << error;
    EXPECT_EQ(4u, items.size());
    Run("select Currency GBP");
    EXPECT_EQ("GBP", FCombo->GetText());
}

}  // namespace
