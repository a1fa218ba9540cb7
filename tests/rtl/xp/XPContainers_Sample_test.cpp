// A form file holding every container of the library (extended panels of several kinds, a group
// box, a radio group, a page control, a collapsible sections panel and a wizard), driven by
// presenter scripts as a user would drive it, once per look, and compared with a committed
// picture of each look (a pixel counts as changed beyond 24 levels in some channel; at most
// 0.5 % may change). VELMORA_UPDATE_GOLDEN=1 writes the pictures anew.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPGroups.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPSplit.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"
#include "rtl/xp/XPWizard.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/PictureCompare.h"

#include <cstdlib>
#include <sstream>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// Registers the form text under its file name before any test runs, so that creating the form
// finds it. The tests and their scripts look up controls by the object names in it, and tabs,
// sections and radio items by their captions, so renaming one means changing the tests. The wizard
// takes its three steps from a second page control, WizardPages, and its captions and instructions
// are matched to those pages by position.
const TFormFileRegistrar SampleFile("Form_ContainersSample.dfm", R"(object ContainersSample: TContainersSampleForm
  Left = 0
  Top = 0
  BorderStyle = bsNone
  Caption = 'Containers'
  ClientHeight = 680
  ClientWidth = 640
  Color = clBtnFace
  object Header: TXPExtPanel
    Left = 0
    Top = 0
    Width = 640
    Height = 32
    Kind = epkGradient
    GradientStyle = gsLeftToRight
    BeginColor = clCream
    EndColor = clBtnFace
  end
  object Money: TXPExtPanel
    Left = 8
    Top = 40
    Width = 200
    Height = 66
    Kind = epkMSMoney
    Caption = 'Supplier Options'
    Color = 14735301
    UseDefaultColor = False
  end
  object Raised: TXPExtPanel
    Left = 8
    Top = 112
    Width = 200
    Height = 40
  end
  object Simple: TXPExtPanel
    Left = 8
    Top = 158
    Width = 200
    Height = 30
    Kind = epkSimple
    ShowBorder = True
    BorderColor = clBtnShadow
    Transparent = False
    Color = clWindow
    UseDefaultColor = False
  end
  object Waves: TXPExtPanel
    Left = 8
    Top = 194
    Width = 200
    Height = 30
    Kind = epkWavy
    Color = 12615744
    UseDefaultColor = False
  end
  object Access: TXPGroupBox
    Left = 8
    Top = 232
    Width = 200
    Height = 70
    Caption = '&Access'
    TabOrder = 0
    object Check_Read: TXPCheckBox
      Left = 12
      Top = 24
      Width = 150
      Caption = 'Read documents'
      State = cbChecked
      TabOrder = 0
    end
  end
  object Security: TXPRadioGroup
    Left = 8
    Top = 308
    Width = 200
    Height = 80
    Caption = 'Workspace Security'
    ItemIndex = 0
    Items.Strings = (
      'Public'
      'Private')
    TabOrder = 1
  end
  object Pages: TXPPageControl
    Left = 216
    Top = 40
    Width = 416
    Height = 180
    ActivePage = Sheet_Documents
    TabOrder = 2
    object Sheet_Documents: TXPTabSheet
      Caption = '&Documents'
      object Check_Documents: TXPCheckBox
        Left = 12
        Top = 12
        Width = 150
        Caption = 'Show released only'
        TabOrder = 0
      end
    end
    object Sheet_Sourcing: TXPTabSheet
      Caption = '&Sourcing'
      object Check_Sourcing: TXPCheckBox
        Left = 12
        Top = 12
        Width = 150
        Caption = 'Live quotes'
        TabOrder = 0
      end
    end
    object Sheet_Inventory: TXPTabSheet
      Caption = '&Inventory'
      object Gradient: TXPExtPanel
        Left = 12
        Top = 12
        Width = 200
        Height = 40
        Kind = epkGradient
        BeginColor = clCream
        GradientStyle = gsTopToBottom
      end
    end
  end
  object SectionsPanel: TXPCollapseSectionsPanel
    Left = 216
    Top = 228
    Width = 416
    Height = 224
    ExtendedResize = True
    Margin = 1
    ResizeStyle = rsUpdate
    SplitterWidth = 8
    object DocumentsSection: TXPCollapseSection
      Left = 1
      Top = 1
      Width = 402
      Height = 100
      Caption = 'Documents'
      MinSize = 24
      ShowBorder = True
    end
    object RevisionsSection: TXPCollapseSection
      Left = 1
      Top = 109
      Width = 402
      Height = 50
      Caption = 'Revisions'
      MinSize = 24
      ShowBorder = True
    end
    object DetailsSection: TXPCollapseSection
      Left = 1
      Top = 167
      Width = 402
      Height = 56
      Caption = 'Details'
      MinSize = 24
      ShowBorder = True
    end
  end
  object WizardPages: TXPPageControl
    Left = 0
    Top = 0
    Width = 300
    Height = 100
    object Step_Folder: TXPTabSheet
      Caption = 'Folder'
    end
    object Step_Name: TXPTabSheet
      Caption = 'Name'
    end
    object Step_Done: TXPTabSheet
      Caption = 'Done'
    end
  end
  object Wizard: TXPWizard
    Left = 8
    Top = 460
    Width = 624
    Height = 212
    Align = alNone
    PageControl = WizardPages
    CaptionTextOffset = 12
    PageCaptions.Strings = (
      'Choose the folder'
      'Name the document'
      'Ready to create')
    PageInstructions.Strings = (
      'The document goes into the folder you choose.'
      'Give the document a name.'
      'Click Finish to create the document.')
  end
end
)");

class TContainersSampleForm : public TForm {
public:
    using TForm::TForm;
    // Describes the class to the form reader; ClassType returns it so that an object reports this
    // class and not TForm.
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
// The name must be the class name on the first line of the form text, and the second argument
// links it to the properties inherited from TForm.
const TClassInfo TContainersSampleForm::Class =
    ClassInfoOf<TContainersSampleForm>("TContainersSampleForm", &TForm::Class);

// Runs every test twice, with the parameter as the value of UseLuna: true for the Luna look, false
// for the classic one.
class ContainersSampleTest : public VclTest, public testing::WithParamInterface<bool> {
protected:
    // The look is a global, so the old value is saved before the body changes it and put back at
    // the end; otherwise a test would leave its look to the next. The look is chosen before the
    // library starts and the form is built, so the controls are created under it.
    ContainersSampleTest() : FSavedLuna(UseLuna) {
        UseLuna = GetParam();
        StartXPLibrary();
        UpdateXPPalette();
        FForm = Create<TContainersSampleForm>(Application());
        FPages = FForm->Find<TXPPageControl>("Pages");
        // The handlers are set before the form is shown. Anything they log while it appears is
        // dropped by the first Run().
        FPages->OnChange = [this](TObject*) { FLog.push_back("page " + FPages->ActivePage()->Name()); };
        FSections = FForm->Find<TXPCollapseSectionsPanel>("SectionsPanel");
        FWizard = FForm->Find<TXPWizard>("Wizard");
        FWizard->OnPageChanged = [this](TObject*, int, int page) { FLog.push_back("step " + std::to_string(page)); };
        FWizard->OnFinshClick = [this](TObject*) { FLog.push_back("finish"); };
        FWizard->OnCancelClick = [this](TObject*) { FLog.push_back("cancel"); };
        auto* security = FForm->Find<TXPRadioGroup>("Security");
        security->OnClick = [this, security](TObject*) {
            FLog.push_back("security " + std::to_string(security->ItemIndex()));
        };
        FForm->Show();
        Pump();
    }
    // Undoes the constructor backwards. The form goes first, while the library is still started
    // and while FLog, which its handlers write to, still exists. The palette is refreshed last, to
    // fit the restored look.
    ~ContainersSampleTest() override {
        FForm->Free();
        FinishXPLibrary();
        UseLuna = FSavedLuna;
        UpdateXPPalette();
    }
    using TLog = std::vector<std::string>;
    // Returns just the events of this script, since the log is emptied first. A script that fails
    // gives a result other than 0, and its error text is shown with the failed check.
    TLog Run(const std::string& text) {
        FLog.clear();
        std::istringstream lines(text);
        backend::TPresenterScript script(lines, "sample");
        std::string errors;
        EXPECT_EQ(0, script.Run(errors)) << errors;
        return FLog;
    }
    // The cast is unchecked. It holds because the form text declares each section of this panel as
    // a TXPCollapseSection.
    TXPCollapseSection* Section(int i) { return static_cast<TXPCollapseSection*>(GetSectionByIndex(FSections, i)); }
    // Collapsed sections are left out, so the size is the number of open ones, and a position in
    // the result is a section's index only while none before it is collapsed.
    std::vector<int> Heights() {
        std::vector<int> h;
        for (int i = 0; i < 3; ++i)
            if (!Section(i)->Collapsed()) h.push_back(Section(i)->Height());
        return h;
    }
    // The panel's point at the middle of section i's splitter, moved down by dy.
    std::string OnSplitter(int i, int dy) {
        // The splitter lies below its section. In the form as loaded the first one starts at 101
        // and is 8 high, so its middle is at 105; the 100 across is simply a point within the
        // panel's width.
        const TXPSectionSplitter& s = Section(i)->Splitter();
        return "SectionsPanel 100 " + std::to_string(s.Top() + s.Height() / 2 + dy);
    }
    // Gives the button's middle as a point of the panel, ready to follow a script's click.
    std::string OnButton(TControl* button) {
        return "SectionsPanel " + std::to_string(button->Left() + button->Width() / 2) + " " +
               std::to_string(button->Top() + button->Height() / 2);
    }

    TContainersSampleForm* FForm;
    TXPPageControl* FPages;
    TXPCollapseSectionsPanel* FSections;
    TXPWizard* FWizard;
    TLog FLog;

private:
    bool FSavedLuna;
};

TEST_P(ContainersSampleTest, ThePageControlSwitchesByClickKeysAcceleratorAndScript) {
    // The tab's place is asked of the control, because its width depends on the look and the font;
    // 8 down is inside the row of tabs.
    const RECT sourcing = FPages->TabRect(1);
    EXPECT_EQ(TLog{"page Sheet_Sourcing"},
              Run("click Pages " + std::to_string((sourcing.left + sourcing.right) / 2) + " 8\n"));
    // The key needs the focus inside the page control, so a check box on the open page takes it
    // first. Sourcing is followed by Inventory, the last page, and the next Ctrl+Tab wraps round
    // to Documents.
    EXPECT_EQ(TLog{"page Sheet_Inventory"}, Run("focus Check_Sourcing\nkey Ctrl+Tab\n"));
    EXPECT_EQ(TLog{"page Sheet_Documents"}, Run("key Ctrl+Tab\n"));
    // The S is the letter marked in the caption '&Sourcing'.
    EXPECT_EQ(TLog{"page Sheet_Sourcing"}, Run("key Alt+S\n"));
    EXPECT_EQ(TLog{"page Sheet_Inventory"}, Run("select Pages Inventory\n"));
    // A control on a page counts as visible only when its page is the open one, which shows that
    // the sheets really changed and not just the active page's name.
    EXPECT_TRUE(FForm->Find<TXPExtPanel>("Gradient")->IsVisibleInTree());
    EXPECT_FALSE(FForm->Find<TXPCheckBox>("Check_Sourcing")->IsVisibleInTree());
}

TEST_P(ContainersSampleTest, TheSectionsPanelDragsCollapsesAndExpands) {
    EXPECT_EQ((std::vector<int>{100, 50, 56}), Heights());
    // The whole script is built before it runs, so the three points are measured from the
    // splitter's first place: 105, 125 and 145, although it moves meanwhile. The 40 pixels come
    // from below: the second section gives 50 - 24 = 26 and stops at its minimum, the third gives
    // the other 14 and goes from 56 to 42.
    Run("press " + OnSplitter(0, 0) + "\nmove " + OnSplitter(0, 20) + "\nmove " + OnSplitter(0, 40) + "\nrelease " +
        OnSplitter(0, 40) + "\n");
    // The next section gives what it can down to its minimum, the last one the rest.
    EXPECT_EQ((std::vector<int>{140, 24, 42}), Heights());
    // A button's place is read when the script is built, so each click is a Run of its own: after
    // a section collapses the others have moved.
    Run("click " + OnButton(Section(1)->CollapseButton()) + "\n");
    EXPECT_TRUE(Section(1)->Collapsed());
    EXPECT_EQ(2u, Heights().size());
    Run("click " + OnButton(Section(2)->CollapseButton()) + "\n");
    EXPECT_TRUE(Section(2)->Collapsed());
    // The last open section keeps its button hidden; the two hidden ones share a button.
    EXPECT_FALSE(Section(0)->CollapseButton()->Visible());
    // Asked of the first hidden section; with two neighbours hidden it stands for both, which
    // Multiple() reports.
    TXPExpandButton* shared = Section(1)->ExpandButton();
    ASSERT_TRUE(shared->Visible());
    EXPECT_TRUE(shared->Multiple());
    // The shared button cannot know which section is meant, so it opens a menu of captions. The
    // script announces the menu before the click that brings it up and then picks one.
    Run("expect-menu\nclick " + OnButton(shared) + "\nselect menu Details\n");
    EXPECT_FALSE(Section(2)->Collapsed());
    EXPECT_TRUE(Section(1)->Collapsed());
    // With a single hidden section left, the same button opens it at once, without a menu.
    Run("click " + OnButton(Section(1)->ExpandButton()) + "\n");
    EXPECT_EQ(3u, Heights().size());
    // The open heights must fill the panel exactly: 224 less two margins of 1 and two splitters of
    // 8 leaves 206, the same as 100 + 50 + 56 at the start. How the sections share it is left
    // open.
    EXPECT_EQ(206, Heights()[0] + Heights()[1] + Heights()[2]);
}

TEST_P(ContainersSampleTest, TheWizardWalksWithNextBackAndFinish) {
    EXPECT_EQ(TLog{"step 1"}, Run("click Wizard.NextButton\n"));
    EXPECT_EQ(TLog{"step 0"}, Run("click Wizard.BackButton\n"));
    // Two clicks from page 0 pass through page 1, so each step is reported and none is skipped.
    EXPECT_EQ((TLog{"step 1", "step 2"}), Run("click Wizard.NextButton\nclick Wizard.NextButton\n"));
    // The caption follows the page: this is the third entry of PageCaptions, for page 2.
    EXPECT_EQ("Ready to create", FWizard->CaptionLabel().Caption());
    EXPECT_EQ(TLog{"finish"}, Run("click Wizard.FinishButton\n"));
    // Finish has raised its event and left the wizard in place, so Esc can still cancel it.
    EXPECT_EQ(TLog{"cancel"}, Run("key Esc\n"));
}

TEST_P(ContainersSampleTest, TheRadioGroupIsChosenByItsText) {
    EXPECT_EQ(TLog{"security 1"}, Run("select Security Private\n"));
    // Private is already chosen, so choosing it again must not raise OnClick.
    EXPECT_EQ(TLog{}, Run("select Security Private\n"));
    EXPECT_EQ(TLog{"security 0"}, Run("select Security Public\n"));
}

TEST_P(ContainersSampleTest, TheFormLooksAsItsCommittedPicture) {
    // Parks the mouse on the form's last pixel, which no control covers, so that no control is
    // drawn as hovered.
    Run("move ContainersSample 639 679\n");
    const std::string name = GetParam() ? "containers_sample_luna.png" : "containers_sample_classic.png";
    HBITMAP screen = win::ComposeScreen();
    // The form has no border and sits at 0, 0, so the screen's top left 640 x 680 is exactly the
    // form.
    const RECT area{0, 0, 640, 680};
    HBITMAP part = gdi::CreateSurfaceBitmap(640, 680);
    {
        // The inner block gets rid of both device contexts before the comparison. GDI does not
        // delete a bitmap that is still selected into one, so the DeleteObject at the end depends
        // on it.
        HDC dc = CreateCompatibleDC(nullptr);
        SelectObject(dc, part);
        HDC screenDC = CreateCompatibleDC(nullptr);
        SelectObject(screenDC, screen);
        BitBlt(dc, 0, 0, 640, 680, screenDC, 0, 0, SRCCOPY);
        DeleteDC(screenDC);
        DeleteDC(dc);
    }
    EXPECT_TRUE(test::MatchesGolden(part, "xp/" + name, area));
    DeleteObject(part);
}

// The names become part of the test names, so GoogleTest allows just letters, digits and
// underscores in them.
INSTANTIATE_TEST_SUITE_P(Looks, ContainersSampleTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Luna" : "Classic"; });

}  // namespace
