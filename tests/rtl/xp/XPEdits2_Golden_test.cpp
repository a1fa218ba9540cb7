/*
 * Builds one borderless form with edits and spin edits in their various states and compares the
 * composed screen with a stored picture, once per look. The fixture takes the look from the test
 * parameter before it starts the library. Controls are placed through Add, one gets the focus and
 * a partial selection, and the screen is then copied into a bitmap for MatchesGolden.
 */
#include "rtl/xp/XPEdits2.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/ExtCtrls.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/PictureCompare.h"

#include <cstdlib>
#include <string>

namespace {

using namespace velmora;

// Edits and spin edits in every state, in one look, compared with a reviewed picture.
class XPEditGoldenTest : public vcl::test::VclTest, public ::testing::WithParamInterface<bool> {
protected:
    XPEditGoldenTest() {
        UseLuna = GetParam();
        StartXPLibrary();
    }
    ~XPEditGoldenTest() override {
        // The edits finish before the library they rest on, and the look flag drops last, so both
        // shut down under the look they ran with.
        FinishXPEdits();
        FinishXPLibrary();
        UseLuna = false;
    }
    template <class T>
    T* Add(TWinControl* parent, int x, int y, const char* text) {
        // The form owns the control even when a panel hosts it, so FForm must be set before the
        // first call, and freeing the form frees the control too.
        auto* control = new T(FForm);
        control->SetParent(parent);
        control->SetBounds(x, y, 140, 21);
        control->SetText(text);
        return control;
    }
    TForm* FForm = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Looks, XPEditGoldenTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Emulated" : "Classic"; });

TEST_P(XPEditGoldenTest, EditsAndSpinEditsInEveryStateMatchTheReviewedPicture) {
    constexpr int width = 320, height = 200;
    FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
    FForm->SetBorderStyle(bsNone);
    FForm->SetBounds(0, 0, width, height);
    FForm->SetColor(clBtnFace);
    Add<TXPEdit>(FForm, 8, 8, "Normal text");
    auto* focused = Add<TXPEdit>(FForm, 8, 36, "Selected part");
    Add<TXPEdit>(FForm, 8, 64, "Disabled")->SetEnabled(false);
    Add<TXPEdit>(FForm, 8, 92, "Read-only")->SetReadOnly(true);
    Add<TXPEdit>(FForm, 8, 120, "secret")->SetPasswordChar(u'*');
    auto* unhidden = Add<TXPEdit>(FForm, 8, 148, "Kept selection");
    unhidden->SetHideSelection(false);
    // Start 5 and length 9 cover "selection", the text's last nine characters.
    unhidden->SetSelStart(5);
    unhidden->SetSelLength(9);
    auto* panel = new TPanel(FForm);
    panel->SetParent(FForm);
    panel->SetBounds(164, 148, 150, 40);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(clYellow);
    Add<TXPEdit>(panel, 4, 8, "Transparent")->SetTransparent(true);
    Add<TXPSpinEdit>(FForm, 170, 8, "42");
    Add<TXPSpinEdit>(FForm, 170, 36, "7")->SetEnabled(false);
    Add<TXPSpinEdit>(FForm, 170, 64, "-3")->SetReadOnly(true);
    FForm->Show();
    Pump();
    focused->SetFocus();
    Pump();
    // "Selected" selected, the caret at its end.
    focused->SetCaretPos(0);
    focused->SetSelLength(8);
    focused->MoveCaret(8);
    Pump();

    TBitmap picture(width, height);
    // The borderless form sits at 0, 0, so screen and picture coordinates agree and pixels copy
    // across without an offset.
    const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
    const gdi::TPixelAccess target = gdi::BitmapPixels(picture.Handle());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) target.Row(y)[x] = screen.At(x, y);
    EXPECT_TRUE(test::MatchesGolden(picture.Handle(), GetParam() ? "xp/edits_emulated.png" : "xp/edits_classic.png"));
    FForm->Free();
}

}  // namespace
