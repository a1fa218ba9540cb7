// A form file of the library's labels, buttons, check and radio buttons, spin buttons, progress
// bar and splitter, driven by presenter scripts as a user would drive it, once per look, and
// compared with a committed picture of each look (a pixel counts as changed beyond 24 levels in
// some channel; at most 0.5 % may change). VELMORA_UPDATE_GOLDEN=1 writes the pictures anew.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPProgress.h"
#include "tests/rtl/xp/XPFormTest.h"
#include "tests/support/PictureCompare.h"

#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// The tests address these controls by name and by position, so the layout is part of what they
// check. Tab order matters too: Radio_Custom is unchecked and no tab stop, so Tab leads from
// Radio_Auto to Button_Other. The form has no border and sits at 0, 0, which makes its coordinates
// those of the screen.
const TFormFileRegistrar SampleFile("Form_ButtonsSample.dfm", R"(object ButtonsSample: TButtonsSampleForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  Caption = 'Buttons'
  ClientHeight = 300
  ClientWidth = 400
  Color = clBtnFace
  object Label_Title: TXPLabel
    Left = 8
    Top = 8
    Caption = '&Name of the item:'
    FocusControl = Edit_Name
  end
  object Label_Smooth: TXPSmoothLabel
    Left = 8
    Top = 28
    Caption = 'Smooth label text'
  end
  object Label_Link: TXPLabel
    Left = 180
    Top = 8
    Caption = 'Open the portal'
    LinkStyle = xlsNavigate
    LinkAddress = 'https://example.org/portal'
    HotTrack.TrackFontColor = True
    HotTrack.TrackCursor = True
  end
  object Edit_Name: TEdit
    Left = 8
    Top = 48
    Width = 160
    TabOrder = 0
    Text = 'Resistor'
  end
  object Check_Release: TXPCheckBox
    Left = 8
    Top = 78
    Width = 160
    Caption = '&Release when saved'
    State = cbChecked
    TabOrder = 1
  end
  object Check_Grayed: TXPCheckBox
    Left = 8
    Top = 98
    Width = 160
    Caption = 'Mixed'
    AllowGrayed = True
    State = cbGrayed
    TabOrder = 2
  end
  object Radio_Auto: TXPRadioButton
    Left = 8
    Top = 122
    Width = 120
    Caption = 'Auto'
    Checked = True
    TabOrder = 3
  end
  object Radio_Custom: TXPRadioButton
    Left = 8
    Top = 142
    Width = 120
    Caption = 'Custom'
    TabOrder = 4
  end
  object Progress: TXPProgressBar
    Left = 180
    Top = 40
    Width = 150
    Height = 17
    Position = 50
  end
  object Splitter: TXPSplitter
    Align = alNone
    Left = 350
    Top = 40
    Width = 8
    Height = 60
    DrawNotch = True
    Transparent = False
  end
  object Spin: TXPUpDown
    Left = 180
    Top = 70
  end
  object Button_Other: TXPBitBtn
    Left = 150
    Top = 260
    Caption = '&Other'
    TabOrder = 5
  end
  object Button_OK: TXPBitBtn
    Left = 232
    Top = 260
    Caption = 'OK'
    Default = True
    ModalResult = 1
    TabOrder = 6
  end
  object Button_Cancel: TXPBitBtn
    Left = 314
    Top = 260
    Kind = bkCancel
    Enabled = False
    TabOrder = 7
  end
  object Button_Help: TXPBitBtn
    Left = 232
    Top = 220
    Kind = bkHelp
    TabOrder = 8
  end
end
)");

// The class info carries the same name as the first line of the form file.
class TButtonsSampleForm : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TButtonsSampleForm::Class = ClassInfoOf<TButtonsSampleForm>("TButtonsSampleForm", &TForm::Class);

// The parameter is the look: true for Luna, false for classic. Tests add pixel checks in system
// colours for the classic look alone.
class ButtonsSampleTest : public VclTest, public testing::WithParamInterface<bool> {
protected:
    // The look is a global, so it is saved before the body changes it, and it is set before the
    // library starts and the form is made. The sample controls are then given handlers that write
    // to FLog.
    ButtonsSampleTest() : FSavedLuna(UseLuna) {
        UseLuna = GetParam();
        StartXPLibrary();
        FForm = Create<TButtonsSampleForm>(Application());
        // Button_Help is in the list too, so that a click it should not raise would show in the
        // log. The names are literals and outlive the loop, so the handlers can keep the pointers.
        for (const char* name : {"Button_Other", "Button_OK", "Button_Cancel", "Button_Help", "Check_Release",
                                 "Check_Grayed", "Radio_Auto", "Radio_Custom", "Label_Link"}) {
            TControl* control = FForm->Find<TControl>(name);
            control->OnClick = [this, name](TObject*) { FLog.push_back(std::string("click ") + name); };
        }
        auto* spin = FForm->Find<TXPUpDown>("Spin");
        spin->OnUpClick = [this](TObject*) { FLog.push_back("up"); };
        spin->OnDownClick = [this](TObject*) { FLog.push_back("down"); };
        FForm->Show();
        Pump();
    }
    // The form goes while the library is still running. The palette is updated last, after the
    // saved look is back in place.
    ~ButtonsSampleTest() override {
        FForm->Free();
        FinishXPLibrary();
        UseLuna = FSavedLuna;
        UpdateXPPalette();
    }
    // Runs presenter lines; the log of what they raised, from empty.
    std::vector<std::string> Run(const std::string& text) {
        // The log starts anew with each call, but the form does not: focus, checks and the
        // pointer's place carry over from one script to the next.
        FLog.clear();
        std::istringstream lines(text);
        backend::TPresenterScript script(lines, "sample");
        std::string errors;
        // Tests that run nothing but pixel lines depend on this check, since a failed script shows
        // here and in no returned log.
        EXPECT_EQ(0, script.Run(errors)) << errors;
        return FLog;
    }
    using TLog = std::vector<std::string>;

    TButtonsSampleForm* FForm;
    TLog FLog;

private:
    bool FSavedLuna;
};

TEST_P(ButtonsSampleTest, APressDraggedOffAndReleasedOutsideClicksNothingUnlessItCameBack) {
    // The release over OK clicks neither button: the pointer has left the one that was pressed,
    // and the other had no press.
    EXPECT_EQ(TLog{}, Run("press Button_Other\nmove Button_OK\nrelease Button_OK\n"));
    EXPECT_EQ(TLog{"click Button_Other"},
              Run("press Button_Other\nmove Button_OK\nmove Button_Other 30 10\nrelease Button_Other 30 10\n"));
}

TEST_P(ButtonsSampleTest, AnotherKeyBetweenSpaceDownAndUpCancelsTheClick) {
    EXPECT_EQ(TLog{}, Run("focus Button_Other\nkeydown Space\nkey A\nkeyup Space\n"));
    // The focus is still on Button_Other from the script before.
    EXPECT_EQ(TLog{"click Button_Other"}, Run("keydown Space\nkeyup Space\n"));
}

TEST_P(ButtonsSampleTest, EnterClicksTheDefaultButtonUntilAnotherButtonIsTabbedTo) {
    std::string lines = "focus Edit_Name\nkey Enter\n";
    // The frame of a default button has this system colour in the classic look alone, so Luna runs
    // without the line.
    if (!GetParam()) lines += "pixel Button_OK 0 0 clWindowFrame\n";
    EXPECT_EQ(TLog{"click Button_OK"}, Run(lines));
    EXPECT_EQ(mrOk, FForm->ModalResult());
    // The click on OK left its result in the form; it is cleared before the second half.
    FForm->SetModalResult(mrNone);
    // Tabbing from the last radio button reaches the other button first.
    lines = "focus Radio_Auto\nkey Tab\n";
    if (!GetParam()) lines += "pixel Button_Other 0 0 clWindowFrame\n";
    lines += "key Enter\n";
    EXPECT_EQ(TLog{"click Button_Other"}, Run(lines));
    // The role of default button follows the focus, although the form file names Button_OK.
    EXPECT_TRUE(FForm->Find<TXPBitBtn>("Button_Other")->Active());
    EXPECT_FALSE(FForm->Find<TXPBitBtn>("Button_OK")->Active());
}

TEST_P(ButtonsSampleTest, EscDoesNothingOnADisabledCancelButton) {
    EXPECT_EQ(TLog{}, Run("focus Edit_Name\nkey Esc\n"));
    EXPECT_EQ(mrNone, FForm->ModalResult());
    // The focus is still in Edit_Name, so the second script needs just the key.
    FForm->Find<TXPBitBtn>("Button_Cancel")->SetEnabled(true);
    EXPECT_EQ(TLog{"click Button_Cancel"}, Run("key Esc\n"));
    EXPECT_EQ(mrCancel, FForm->ModalResult());
}

TEST_P(ButtonsSampleTest, ACheckedRadioButtonRaisesNothingAndTabbingOntoAnotherChecksIt) {
    // The form file has this button checked already, so the click changes nothing and raises
    // nothing.
    EXPECT_EQ(TLog{}, Run("click Radio_Auto\n"));
    auto* custom = FForm->Find<TXPRadioButton>("Radio_Custom");
    EXPECT_FALSE(custom->TabStop());
    // A keyboard user reaches the unchecked button with an arrow key, as within a group.
    EXPECT_EQ(TLog{"click Radio_Custom"}, Run("focus Radio_Auto\nkey Down\n"));
    EXPECT_TRUE(custom->Checked());
    EXPECT_FALSE(FForm->Find<TXPRadioButton>("Radio_Auto")->Checked());
    EXPECT_EQ(TLog{"click Check_Grayed"}, Run("click Check_Grayed\n"));
    // With grayed allowed, the step after cbGrayed is cbChecked.
    EXPECT_EQ(cbChecked, FForm->Find<TXPCheckBox>("Check_Grayed")->State());
}

TEST_P(ButtonsSampleTest, HoldingTheFirstSpinButtonForThreeQuartersOfASecondStepsFourTimes) {
    // A press alone raises nothing, as the next script shows: pressed on the first half and
    // released on the second, it logs one "down" and no "up". The four steps therefore come from
    // the holding time and the release together.
    EXPECT_EQ((TLog{"up", "up", "up", "up"}), Run("press Spin 4 8\nadvance 750\nrelease Spin 4 8\n"));
    EXPECT_EQ(TLog{"down"}, Run("press Spin 4 8\nmove Spin 20 8\nrelease Spin 20 8\n"));
}

TEST_P(ButtonsSampleTest, TheProgressBarAndSplitterShowTheirKnownPixels) {
    // At position 50 the filling ends somewhere between x = 68 and x = 79. The white pixel at 11
    // is a gap between two blocks, not the end of the filling.
    if (!GetParam())
        Run("pixel Progress 10 2 clHighlight\npixel Progress 11 2 clWhite\npixel Progress 68 2 clHighlight\n"
            "pixel Progress 79 2 clWhite\n");
    Run("pixel Splitter 2 12 $00404020\npixel Splitter 3 13 $00808060\npixel Splitter 4 13 clWhite\n");
    const TColor face = XPPalette.FaceColor;
    // The face colour is known only at run time, so the line is put together here as $ and eight
    // hexadecimal digits; a value of D8E9EC becomes $00D8E9EC. The width applies to the next
    // output alone and must stand right before the number.
    std::ostringstream fill;
    fill << "pixel Splitter 4 12 $" << std::hex << std::uppercase << std::setfill('0') << std::setw(8)
         << ColorToRGB(face) << "\n";
    Run(fill.str());
}

TEST_P(ButtonsSampleTest, AHelpButtonReachesTheApplicationsHelpWithItsFormsContext) {
    // The button has no context of its own, so the request must carry the form's 7.
    FForm->SetHelpContext(7);
    std::vector<intptr_t> asked;
    Application()->OnHelp = [&](WORD, intptr_t data, bool&) {
        asked.push_back(data);
        return true;
    };
    EXPECT_EQ(TLog{}, Run("click Button_Help\n"));
    EXPECT_EQ(std::vector<intptr_t>{7}, asked);
}

TEST_P(ButtonsSampleTest, TheFormLooksAsItsCommittedPicture) {
    // Puts the pointer at a known place, as a button under it would be drawn in its hot look.
    Run("move Label_Smooth\n");
    const std::string name = GetParam() ? "buttons_sample_luna.png" : "buttons_sample_classic.png";
    HBITMAP screen = win::ComposeScreen();
    const RECT area{0, 0, 400, 300};
    // The copy is as large as the form's client area, so the rest of the screen does not enter the
    // comparison.
    HBITMAP part = gdi::CreateSurfaceBitmap(400, 300);
    {
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, part);
        HDC screenDC = CreateCompatibleDC(nullptr);
        SelectObject(screenDC, screen);
        BitBlt(dc, 0, 0, 400, 300, screenDC, 0, 0, SRCCOPY);
        // Deleting the contexts also lets go of the bitmaps selected in them. DeleteObject below
        // would fail on a bitmap still held by a context.
        DeleteDC(screenDC);
        DeleteDC(dc);
    }
    EXPECT_TRUE(test::MatchesGolden(part, "xp/" + name, area));
    DeleteObject(part);
}

// The suffix of the test names comes from the parameter, so a failure tells which look it
// concerns.
INSTANTIATE_TEST_SUITE_P(Looks, ButtonsSampleTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Luna" : "Classic"; });

}  // namespace
