#include "platform/vcl/ComCtrls_CoolBar.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "tests/platform/vcl/VclTestSupport.h"

using namespace velmora;
using namespace velmora::vcl::test;

namespace {

struct TCoolForm : TForm {
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TCoolForm::Class = ClassInfoOf<TCoolForm>("TCoolForm", &TForm::Class);

// Three bands in one row; the controls' own places in the file are overridden by their bands.
const char* const CoolForm = R"(object CoolForm: TCoolForm
  Left = 0
  Top = 0
  ClientWidth = 1000
  ClientHeight = 200
  object Cool: TCoolBar
    Left = 0
    Top = 0
    Width = 1000
    Height = 38
    BandMaximize = bmNone
    Bands = <
      item
        Control = First
        MinHeight = 35
        MinWidth = 200
        Width = 300
      end
      item
        Break = False
        Control = Second
        MinHeight = 21
        MinWidth = 80
        Width = 100
      end
      item
        Break = False
        Control = Third
        MinWidth = 60
        MinHeight = 0
        Width = 150
      end>
    object First: TPanel
      Left = 500
      Top = 5
      Width = 10
      Height = 10
    end
    object Second: TPanel
      Left = 0
      Top = 0
      Width = 10
      Height = 10
    end
    object Third: TPanel
      Left = 0
      Top = 0
      Width = 10
      Height = 17
    end
  end
end
)";

class CoolBarTest : public VclTest {
protected:
    CoolBarTest() {
        RegisterClass(TCoolForm::Class);
        FForm = std::make_unique<TCoolForm>(nullptr);
        ReadComponentFromText(FForm.get(), CoolForm, "CoolForm.dfm");
        FCool = FForm->Find<TCoolBar>("Cool");
    }
    ~CoolBarTest() override {
        FForm.reset();
        UnRegisterClass(TCoolForm::Class);
    }
    TCoolBand* Band(int i) { return FCool->Bands()->Items(i); }
    TPanel* Panel(const char* name) { return FForm->Find<TPanel>(name); }

    std::unique_ptr<TCoolForm> FForm;
    TCoolBar* FCool = nullptr;
};

}  // namespace

TEST_F(CoolBarTest, BandsReadFromTheFormFileHoldTheirControlsInOneRow) {
    ASSERT_EQ(3, FCool->Bands()->Count());
    EXPECT_EQ(Panel("First"), Band(0)->Control());
    EXPECT_EQ(Panel("Third"), Band(2)->Control());
    EXPECT_EQ(200, Band(0)->MinWidth());
    EXPECT_EQ(35, Band(0)->MinHeight());
    EXPECT_EQ(150, Band(2)->RequestedWidth());
    EXPECT_EQ(Band(1), FCool->Bands()->FindBand(Panel("Second")));
    // Widths as asked, the last band taking the rest of the row; the row as high as the highest
    // band plus its margins; each control after its band's gripper, centred in the row.
    struct Case {
        const char* Control;
        int BandLeft, BandWidth, Height;
    } cases[] = {{"First", 0, 300, 35}, {"Second", 300, 100, 21}, {"Third", 400, 600, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        TCoolBand* band = FCool->Bands()->FindBand(Panel(c.Control));
        const RECT r = band->BandRect();
        EXPECT_EQ(c.BandLeft, r.left);
        EXPECT_EQ(c.BandWidth, band->Width());
        EXPECT_EQ(0, r.top);
        EXPECT_EQ(38, r.bottom);
        TPanel* control = Panel(c.Control);
        EXPECT_EQ(c.BandLeft + TCoolBand::GripperWidth, control->Left());
        EXPECT_EQ(c.BandWidth - TCoolBand::GripperWidth - 2, control->Width());
        EXPECT_EQ(c.Height, control->Height());
        EXPECT_EQ((38 - c.Height) / 2, control->Top());
    }
}

TEST_F(CoolBarTest, ANarrowBarTakesTheExcessFromTheLastBandsDownToTheirMinimums) {
    // Minimum band widths: 212, 92, 72.
    struct Case {
        int BarWidth;
        int Widths[3];
    } cases[] = {
        {550, {300, 100, 150}},  // exactly the asked widths
        {500, {300, 100, 100}},  // the last band gives 50
        {450, {286, 92, 72}},    // the last and the middle one down to their minimums, then the first
        {380, {216, 92, 72}},
        {300, {212, 92, 72}},    // all at their minimums, beyond the bar's edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.BarWidth);
        FCool->SetWidth(c.BarWidth);
        int left = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.Widths[i], Band(i)->Width()) << "band " << i;
            EXPECT_EQ(left, Band(i)->BandRect().left);
            left += c.Widths[i];
        }
    }
    // Widening the bar again gives the asked widths back.
    FCool->SetWidth(1000);
    EXPECT_EQ(300, Band(0)->Width());
    EXPECT_EQ(100, Band(1)->Width());
}

TEST_F(CoolBarTest, ABreakStartsANewRowAndHiddenBandsTakeNoPlace) {
    Band(2)->SetBreak(true);
    EXPECT_EQ(0, Band(2)->BandRect().left);
    EXPECT_EQ(38, Band(2)->BandRect().top);
    EXPECT_EQ(1000, Band(2)->Width()) << "alone in its row, the band fills it";
    EXPECT_EQ(700, Band(1)->Width()) << "now last of the first row";
    EXPECT_EQ(38 + (20 - 17) / 2, Panel("Third")->Top());

    Band(1)->SetVisible(false);
    EXPECT_FALSE(Panel("Second")->Visible());
    EXPECT_EQ(1000, Band(0)->Width());
}

TEST_F(CoolBarTest, AFreedControlLeavesItsBandAndAControlStandsInOneBandOnly) {
    delete Panel("Second");
    EXPECT_EQ(nullptr, Band(1)->Control());
    FCool->ArrangeBands();
    Band(1)->SetControl(Panel("Third"));
    EXPECT_EQ(Panel("Third"), Band(1)->Control());
    EXPECT_EQ(nullptr, Band(2)->Control());
    // A control made elsewhere moves onto the bar.
    TPanel outside(FForm.get());
    outside.SetParent(FForm.get());
    TCoolBand* added = FCool->Bands()->Add();
    added->SetBreak(false);
    added->SetControl(&outside);
    EXPECT_EQ(FCool, outside.Parent());
    EXPECT_EQ(added->BandRect().left + TCoolBand::GripperWidth, outside.Left());
}

TEST_F(CoolBarTest, GrippersAndBandBordersAreDrawn) {
    FForm->Show();
    FForm->Repaint();
    Pump();
    const POINT origin = FCool->ClientToScreen(POINT{0, 0});
    // The gripper's left edge is light, its right edge dark, the face between.
    EXPECT_EQ(ColorToRGB(clBtnHighlight), ScreenPixel(origin.x + 4, origin.y + 10));
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(origin.x + 6, origin.y + 10));
    // The etched border before the second band.
    EXPECT_EQ(ColorToRGB(clBtnShadow), ScreenPixel(origin.x + 300, origin.y + 10));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), ScreenPixel(origin.x + 301, origin.y + 10));
}
