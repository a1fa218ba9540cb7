/*
 * Exercises the skin component that takes over a form's window frame: when it is attached, which
 * window region and colours it produces, and how a complete framed dialog looks on the composed
 * screen. The sample dialog gets its controls from form text registered beside the class. The
 * fixture starts the units and the XP library, and tests that create a form choose the look first,
 * because a dialog gets its skin, or none, while it is being created. The look is global state, so
 * the fixture saves it and puts it back.
 */
#include "rtl/xp/WinXPFormTheme.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPageControl.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/PictureCompare.h"

#include <gtest/gtest.h>

namespace {

using namespace velmora;

// A dialog on the dialog base with a page control, an edit and two buttons.
class TFrameSampleDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TFrameSampleDialog::Class =
    ClassInfoOf<TFrameSampleDialog>("TFrameSampleDialog", &TServerDialog::Class);

// The class name after the colon has to match the string given to ClassInfoOf above. The page
// control and the Cancel button share a right edge: 8 + 344 = 277 + 75 = 352.
const TFormFileRegistrar FrameSampleFile("Test_FrameSampleDialog.dfm", R"(object FrameSample: TFrameSampleDialog
  Left = 0
  Top = 0
  BorderStyle = bsDialog
  Caption = 'Find and Replace'
  ClientHeight = 220
  ClientWidth = 360
  object Pages: TWinXPPageControl
    Left = 8
    Top = 8
    Width = 344
    Height = 170
    object PageFind: TWinXPTabSheet
      Caption = 'Find'
      object Label1: TXPLabel
        Left = 8
        Top = 12
        Caption = 'Text to find:'
      end
      object EditFind: TEdit
        Left = 90
        Top = 8
        Width = 200
        Text = 'resistor'
      end
    end
    object PageReplace: TWinXPTabSheet
      Caption = 'Replace'
    end
  end
  object ButtonOK: TXPBitBtn
    Left = 196
    Top = 186
    Width = 75
    Height = 25
    Caption = 'OK'
  end
  object ButtonCancel: TXPBitBtn
    Left = 277
    Top = 186
    Width = 75
    Height = 25
    Caption = 'Cancel'
  end
end
)");

class FormThemeTest : public vcl::test::VclTest {
protected:
    FormThemeTest() : FSavedLuna(UseLuna) {
        RegisterClasses({&TFrameSampleDialog::Class});
        RunUnitStartups();  // the library tells the dialog base how to frame a dialog
        StartXPLibrary();
    }
    // The dialog goes first, while the library it was built with is still running. A test that
    // frees FDialog itself must assign it again, or it would be freed twice here. The palette is
    // recomputed last, from the restored flag.
    ~FormThemeTest() override {
        if (FDialog) FDialog->Free();
        FinishXPLibrary();
        UseLuna = FSavedLuna;
        UpdateXPPalette();
    }
    // Changing the flag alone is not enough, as the palette has to be rebuilt from it. Call this
    // before creating the form under test.
    void Look(bool luna) {
        UseLuna = luna;
        UpdateXPPalette();
    }
    // The skin is a component owned by the form, so it is found by its dynamic type among the
    // form's components. The search stops at the first match and gives null when the form has no
    // skin.
    TThemeForm* SkinOf(TCustomForm* form) {
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* skin = dynamic_cast<TThemeForm*>(form->Components(i))) return skin;
        return nullptr;
    }
    TFrameSampleDialog* FDialog = nullptr;

private:
    bool FSavedLuna;
};

TEST_F(FormThemeTest, AServerDialogIsFramedInTheEmulatedLookOnly) {
    Look(false);
    FDialog = Create<TFrameSampleDialog>(nullptr);
    EXPECT_EQ(nullptr, SkinOf(FDialog));
    // Kept from the unskinned dialog as the base for the height expected under the skin.
    const int classicHeight = FDialog->Height();
    FDialog->Free();
    Look(true);
    FDialog = Create<TFrameSampleDialog>(nullptr);
    TThemeForm* skin = SkinOf(FDialog);
    ASSERT_NE(nullptr, skin);
    // Installing again adds nothing.
    InstallXPFormTheme(FDialog);
    int skins = 0;
    // Counts every skin instead of calling SkinOf, which stops at the first match and would hide a
    // duplicate.
    for (int i = 0; i < FDialog->ComponentCount(); ++i) skins += dynamic_cast<TThemeForm*>(FDialog->Components(i)) != nullptr;
    EXPECT_EQ(1, skins);
    TFormThemeData_WinXP* data = TFormThemeData_WinXP::Instance();
    // The height changes by the difference of the two caption heights less 4. A skin caption 10
    // pixels taller than the system's, for example, makes the dialog 6 pixels taller.
    EXPECT_EQ(classicHeight + data->CaptionHeight() - data->GetSystemCaptionHeight() - 4, FDialog->Height());
    EXPECT_EQ(data->GetFaceColor(), FDialog->Color());
    FDialog->Show();
    Pump();
    // The frame answers: close at its place, no icon on a dialog.
    const RECT close = skin->ButtonRect(cbClose);
    // The point lies 2 pixels inside the button's top left corner. WM_NCHITTEST takes screen
    // coordinates, and the rectangle is passed unshifted because the form text places the dialog
    // at 0, 0.
    EXPECT_EQ(HTCLOSE, SendMessage(FDialog->Handle(), WM_NCHITTEST, 0, MAKELONG(WORD(close.left + 2), WORD(close.top + 2))));
    EXPECT_FALSE(skin->HasIcon());
    EXPECT_TRUE(skin->HasButton(cbHelp));  // the dialog base asks for the help button
}

// Calls the installer directly on a plain form, so the refusal is seen to come from the installer
// itself and not only from the dialog base. The height of 150 must survive the call.
TEST_F(FormThemeTest, TheClassicLookKeepsThePlatformsFrame) {
    Look(false);
    auto* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBounds(10, 10, 200, 150);
    InstallXPFormTheme(form);
    EXPECT_EQ(nullptr, SkinOf(form));
    EXPECT_EQ(150, form->Height());
    form->Free();
}

TEST_F(FormThemeTest, TheRegionAndTheDrawingCellsFollowTheSkins) {
    TFormThemeData_WinXP& data = *TFormThemeData_WinXP::Instance();
    EXPECT_EQ(&data, data.GetInstance());
    HRGN region = data.CreateWindowRegion(50, 40);
    // Each entry is the first column inside the region on that row, and the right side mirrors it.
    // On row 0 of the 50 wide region, column 4 is outside and 5 inside, then 44 is inside and 45
    // outside.
    const int cut[] = {5, 3, 2, 1, 1};
    for (int y = 0; y < 5; ++y) {
        EXPECT_FALSE(PtInRegion(region, cut[y] - 1, y)) << y;
        EXPECT_TRUE(PtInRegion(region, cut[y], y)) << y;
        EXPECT_FALSE(PtInRegion(region, 50 - cut[y], y)) << y;
        EXPECT_TRUE(PtInRegion(region, 49 - cut[y], y)) << y;
    }
    // Below the five cut rows the left edge is straight down to the last row, 39, so the bottom
    // left corner stays square.
    EXPECT_TRUE(PtInRegion(region, 0, 5));
    EXPECT_TRUE(PtInRegion(region, 0, 39));
    DeleteObject(region);
    // Active and inactive frames differ; each button state has its own cell.
    HBITMAP bitmap = gdi::CreateSurfaceBitmap(100, 40);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    data.DrawCaption(RECT{0, 0, 100, 30}, dc, true);
    const COLORREF active = gdi::BitmapPixels(bitmap).ColorAt(50, 15);
    data.DrawCaption(RECT{0, 0, 100, 30}, dc, false);
    EXPECT_NE(active, gdi::BitmapPixels(bitmap).ColorAt(50, 15));
    std::vector<COLORREF> states;
    for (int state = 0; state < 4; ++state) {
        // The caption is painted again before each state, so every sample starts from the same
        // background and differs only through the button.
        data.DrawCaption(RECT{0, 0, 100, 30}, dc, true);
        data.DrawCloseButton(RECT{10, 5, 28, 23}, dc, true, state);
        // One pixel in from the button's left edge at 10, and halfway down between 5 and 23.
        states.push_back(gdi::BitmapPixels(bitmap).ColorAt(11, 14));
    }
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) EXPECT_NE(states[size_t(a)], states[size_t(b)]) << a << " " << b;
    // The caption text: white over a dark blue shadow one pixel down and right.
    data.DrawCaption(RECT{0, 0, 100, 30}, dc, true);
    // The caption drawn just before covers the last button, so the pixels counted below come from
    // the caption and its text.
    data.DrawCaptionText(RECT{4, 4, 96, 4 + data.CaptionTextHeight()}, dc, true, "IIIIIIII");
    int white = 0, shadow = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            const COLORREF c = gdi::BitmapPixels(bitmap).ColorAt(x, y);
            // Only exact colours count, so blended edge pixels are left out. The limits below are
            // low enough not to depend on exact glyph shapes.
            white += c == RGB(255, 255, 255);
            shadow += c == RGB(0x0A, 0x18, 0x83);
        }
    EXPECT_GT(white, 10);
    EXPECT_GT(shadow, 10);
    // The bitmap has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST_F(FormThemeTest, ASkinnedDialogMatchesTheReviewedPicture) {
    Look(true);
    FDialog = Create<TFrameSampleDialog>(nullptr);
    // Moves the dialog away from the screen's corner, keeping its size, so that the 4 pixel margin
    // exists on all sides: the copied area starts at 36, 26.
    FDialog->SetBounds(40, 30, FDialog->Width(), FDialog->Height());
    FDialog->Show();
    Pump();
    RECT window;
    GetWindowRect(FDialog->Handle(), &window);
    // The dialog and a margin of desktop around its cut corners.
    const RECT area{window.left - 4, window.top - 4, window.right + 4, window.bottom + 4};
    const int w = area.right - area.left, h = area.bottom - area.top;
    HBITMAP screen = win::ComposeScreen();
    HBITMAP part = gdi::CreateSurfaceBitmap(w, h);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ oldPart = SelectObject(dc, part);
        HDC screenDC = CreateCompatibleDC(nullptr);
        HGDIOBJ oldScreen = SelectObject(screenDC, screen);
        BitBlt(dc, 0, 0, w, h, screenDC, area.left, area.top, SRCCOPY);
        SelectObject(screenDC, oldScreen);
        // Both bitmaps are deselected before their contexts are deleted, and the copy is compared
        // only after that.
        SelectObject(dc, oldPart);
        DeleteDC(screenDC);
        DeleteDC(dc);
    }
    EXPECT_TRUE(test::MatchesGolden(part, "xp/frame_dialog_luna.png"));
    DeleteObject(part);
}

}  // namespace
