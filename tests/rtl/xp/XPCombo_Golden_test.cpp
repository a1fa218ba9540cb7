/*
 * Draws the library's button edits, history edit and combo boxes on one borderless form, opens one
 * list, and compares the composed screen with a stored picture. The single test runs once per
 * look, with the parameter setting the global look flag before the library starts and later
 * choosing the picture file.
 */
#include "rtl/xp/XPCombo.h"

#include "platform/gdi/Surface.h"
#include "rtl/xp/XPExtCombo.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/PictureCompare.h"

#include <cstdlib>
#include <string>

namespace {

using namespace velmora;

// Button edits, a history edit, combo boxes and an open list in one look, compared with a
// reviewed picture.
class XPComboGoldenTest : public vcl::test::VclTest, public ::testing::WithParamInterface<bool> {
protected:
    XPComboGoldenTest() {
        UseLuna = GetParam();
        StartXPLibrary();
        UpdateXPPalette();
    }
    // The edits are shut down before the library. The flag then goes back to false, so the
    // emulated run does not carry over into later tests.
    ~XPComboGoldenTest() override {
        FinishXPEdits();
        FinishXPLibrary();
        UseLuna = false;
        UpdateXPPalette();
    }
    // The form is both owner and parent, so freeing it at the end of the test also frees the
    // control. The height is 21 for every control.
    template <class T>
    T* Add(int x, int y, const char* text, int width = 160) {
        auto* control = new T(FForm);
        control->SetParent(FForm);
        control->SetBounds(x, y, width, 21);
        control->SetText(text);
        return control;
    }
    TForm* FForm = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Looks, XPComboGoldenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Emulated" : "Classic"; });

TEST_P(XPComboGoldenTest, ButtonEditsHistoryAndComboBoxesMatchTheReviewedPicture) {
    constexpr int width = 360, height = 240;
    FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
    FForm->SetBorderStyle(bsNone);
    FForm->SetBounds(0, 0, width, height);
    FForm->SetColor(clBtnFace);
    Add<TXPButtonEdit>(8, 8, "Mechanical Parts")->SetReadOnly(true);
    Add<TXPFileNameEdit>(8, 36, "/data/a.txt");
    Add<TXPButtonEdit>(8, 64, "Disabled")->SetEnabled(false);
    auto* history = Add<TXPHistoryEdit>(8, 92, "");
    history->GetItems().SetText("*.sch\n*.pcb\n");
    // The items are filled in first, since the index refers to one of them.
    history->SetItemIndex(0);
    auto* list = Add<TXPComboBox>(8, 120, "");
    list->SetStyle(csDropDownList);
    list->GetItems().SetText("Alpha\nBeta\nBravo\n");
    list->SetItemIndex(1);
    auto* second = Add<TXPComboBox>(8, 148, "Two buttons");
    second->SetShowButton2(true);
    Add<TXPComboBox>(8, 176, "Disabled")->SetEnabled(false);
    auto* images = new TImageList(FForm);
    // Makes one image per currency entry below: a 12 pixel square with a black edge, inset by 2 in
    // a 16 pixel bitmap.
    for (TColor colour : {clRed, clBlue, clGreen}) {
        TBitmap image(16, 16);
        image.Canvas().Brush().SetColor(colour);
        image.Canvas().FillRect(RECT{2, 2, 14, 14});
        image.Canvas().Brush().SetColor(clBlack);
        image.Canvas().FrameRect(RECT{2, 2, 14, 14});
        images->Add(&image, nullptr);
    }
    auto* currency = Add<TXPImageComboBox>(184, 8, "", 168);
    currency->SetImages(images);
    currency->SetOptions({icbDrawImageInEditor, icbDrawImageFirst, icbUseDefaultIndexes});
    currency->GetItems().SetText("CHF\nEUR\nUSD\n");
    currency->SetItemIndex(1);
    auto* open = Add<TXPComboBox>(184, 36, "", 168);
    open->GetItems().SetText("Capacitors\nConnectors\nDiodes\nResistors\nTransistors\n");
    open->SetItemIndex(3);
    FForm->Show();
    Pump();
    // The list is opened once the form is on screen, and the second Pump lets it paint before the
    // screen is read.
    open->SetDroppedDown(true);
    Pump();

    TBitmap picture(width, height);
    // Pixels come from the composed screen and not from the form, so that the open list is
    // included. The form sits at 0, 0 without a border, so screen and picture coordinates are the
    // same.
    const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
    const gdi::TPixelAccess target = gdi::BitmapPixels(picture.Handle());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) target.Row(y)[x] = screen.At(x, y);
    // The list can close now, as its pixels are already copied into the picture.
    open->SetDroppedDown(false);
    EXPECT_TRUE(test::MatchesGolden(picture.Handle(), GetParam() ? "xp/combos_emulated.png" : "xp/combos_classic.png"));
    FForm->Free();
}

}  // namespace
