/*
 * Drives a wizard through page changes, clicks and keys, and compares its buttons, captions and
 * events with what is expected. WizardForm writes a form as text, Load reads it into a fresh form
 * and hooks the events, and the handlers append to FLog in the order they fire. Tests that use
 * FWizard must call Load first, and they clear FLog between steps to look at one step alone. The
 * last fixture repeats the Enter and Finish case with real pointer and keyboard input, where
 * results have to be awaited.
 */
#include "rtl/xp/XPWizard.h"

#include "platform/vcl/FormReader.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPTabs.h"
#include "tests/rtl/xp/XPOnXvfb.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// Two caption lines are written whatever the number of pages, so with three pages the last one has
// no line of its own. The first page alone gets an edit, which gives the keyboard tests something
// to focus that is not a wizard button.
std::string WizardForm(int pages, int currentPage = 0) {
    std::string text = "object WizardForm: TForm\n  Left = 0\n  Top = 0\n  BorderStyle = bsNone\n"
                       "  Width = 500\n  Height = 360\n"
                       "  object Pages: TXPPageControl\n    Left = 0\n    Top = 0\n    Width = 400\n    Height = 200\n";
    for (int i = 0; i < pages; ++i)
        text += "    object Page" + std::to_string(i) + ": TXPTabSheet\n      Caption = 'Step " + std::to_string(i + 1) +
                "'\n" + (i == 0 ? "      object FolderEdit: TEdit\n        Left = 8\n        Top = 8\n      end\n" : "") +
                "    end\n";
    text += "  end\n  object Wizard: TXPWizard\n    Left = 0\n    Top = 0\n    Width = 500\n    Height = 360\n"
            "    Align = alClient\n    PageControl = Pages\n    CurrentPage = " +
            std::to_string(currentPage) +
            "\n    PageCaptions.Strings = (\n      'Choose the folder'\n      'Name the document')\n"
            "  end\nend\n";
    return text;
}

class WizardTest : public XPScriptedFormTest {
protected:
    void Load(int pages, int currentPage = 0) {
        // The form that the base fixture made is replaced, so pointers into it are invalid after
        // Load.
        FForm->Free();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        ReadComponentFromText(FForm, WizardForm(pages, currentPage), "WizardForm.dfm");
        FWizard = FForm->Find<TXPWizard>("Wizard");
        // The proposal is logged before Redirect can alter newPage. "changing" thus shows the page
        // asked for and "changed" the page reached.
        FWizard->OnPageChanging = [this](TObject*, int oldPage, int& newPage) {
            FLog.push_back("changing " + std::to_string(oldPage) + " " + std::to_string(newPage));
            if (Redirect) Redirect(oldPage, newPage);
        };
        FWizard->OnPageChanged = [this](TObject*, int oldPage, int newPage) {
            FLog.push_back("changed " + std::to_string(oldPage) + " " + std::to_string(newPage));
        };
        FWizard->OnCancelClick = [this](TObject*) { FLog.push_back("cancel"); };
        FWizard->OnFinshClick = [this](TObject*) { FLog.push_back("finish"); };
        FForm->Show();
        Pump();
        // Events fired while loading and showing are dropped, so a test starts with an empty log.
        FLog.clear();
    }
    // The order is Cancel, Back, Next, Finish; the expected vectors below rely on it.
    std::vector<bool> Enabled() {
        return {FWizard->CancelButton().Enabled(), FWizard->BackButton().Enabled(), FWizard->NextButton().Enabled(),
                FWizard->FinishButton().Enabled()};
    }
    TXPWizard* FWizard = nullptr;
    std::vector<std::string> FLog;
    // While this is empty, page changes go through as proposed. A test sets it after Load to
    // change newPage.
    std::function<void(int, int&)> Redirect;
};

TEST_F(WizardTest, TheButtonsStandAtTheRightOfTheFooter) {
    Load(3);
    EXPECT_EQ(41, FWizard->ButtonPanel().Height());
    EXPECT_EQ(360 - 41, FWizard->ButtonPanel().Top());
    // Counted from the right edge at 500: Finish ends at 417 + 75 = 492, leaving 8. Next ends at
    // 407, 10 before Finish. Back ends at 332, exactly where Next begins, and Cancel ends at 248,
    // 9 before Back.
    const int expected[] = {173, 257, 332, 417};
    TXPBitBtn* buttons[] = {&FWizard->CancelButton(), &FWizard->BackButton(), &FWizard->NextButton(),
                            &FWizard->FinishButton()};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i], buttons[i]->Left());
        EXPECT_EQ(8, buttons[i]->Top());
        EXPECT_EQ(75, buttons[i]->Width());
        EXPECT_EQ(25, buttons[i]->Height());
    }
    EXPECT_EQ("&Cancel", FWizard->CancelButton().Caption());
    EXPECT_EQ("< &Back", FWizard->BackButton().Caption());
    EXPECT_EQ("&Next >", FWizard->NextButton().Caption());
    EXPECT_EQ("&Finish", FWizard->FinishButton().Caption());
    FForm->SetWidth(600);
    Pump();
    // The form grew by 100 and the button moved by the same amount: 417 + 100.
    EXPECT_EQ(517, FWizard->FinishButton().Left());
}

TEST_F(WizardTest, AfterLoadingTheWizardStandsOnTheFirstPageWithoutTabs) {
    // The text asks for page 2, yet the wizard opens on page 0 once it is loaded.
    Load(3, 2);
    auto* pages = FForm->Find<TXPPageControl>("Pages");
    EXPECT_EQ(0, FWizard->GetCurrentPage());
    EXPECT_FALSE(pages->TabsVisible());
    EXPECT_EQ(bsNone, pages->BorderStyle());
    // In the text the page control is a child of the form; the wizard moves it into its own client
    // panel.
    EXPECT_EQ(&FWizard->ClientPanel(), pages->Parent());
    EXPECT_EQ("Choose the folder", FWizard->CaptionLabel().Caption());
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), Enabled());
}

TEST_F(WizardTest, NextAndBackWalkThePagesAndFireBothEvents) {
    Load(3);
    FWizard->NextPage();
    EXPECT_EQ(1, FWizard->GetCurrentPage());
    EXPECT_EQ((std::vector<std::string>{"changing 0 1", "changed 0 1"}), FLog);
    EXPECT_EQ("Name the document", FWizard->CaptionLabel().Caption());
    EXPECT_EQ((std::vector<bool>{true, true, true, false}), Enabled());
    FLog.clear();
    // This step goes through the button itself, so the click is shown to lead to the same move as
    // NextPage.
    Run("click WizardForm.Wizard.NextButton\n");
    EXPECT_EQ(2, FWizard->GetCurrentPage());
    EXPECT_EQ((std::vector<bool>{true, true, false, true}), Enabled());
    // The last page keeps the caption of the page before it (no third line).
    EXPECT_EQ("Name the document", FWizard->CaptionLabel().Caption());
    EXPECT_TRUE(FWizard->FinishButton().Focused());
    // On the last page there is nothing further, and the call leaves the page as it is.
    FWizard->NextPage();
    EXPECT_EQ(2, FWizard->GetCurrentPage());
    FLog.clear();
    // The argument is a distance, not an index: 2 - 1 = 1.
    FWizard->MovePage(-1);
    EXPECT_EQ((std::vector<std::string>{"changing 2 1", "changed 2 1"}), FLog);
    // SetCurrentPage moves without events.
    FLog.clear();
    FWizard->SetCurrentPage(0);
    EXPECT_EQ(0, FWizard->GetCurrentPage());
    EXPECT_TRUE(FLog.empty());
    // An index past the end is brought back to the last page, here 2 of 0 to 2.
    FWizard->SetCurrentPage(9);
    EXPECT_EQ(2, FWizard->GetCurrentPage());
}

TEST_F(WizardTest, OnPageChangingMayCancelOrRedirect) {
    Load(3);
    // Handing back the old page cancels the move, and then no "changed" follows.
    Redirect = [](int oldPage, int& newPage) { newPage = oldPage; };
    FWizard->NextPage();
    EXPECT_EQ(0, FWizard->GetCurrentPage());
    EXPECT_EQ((std::vector<std::string>{"changing 0 1"}), FLog);
    FLog.clear();
    // The step proposes page 1 and the handler makes it 2. "changed" reports the final page.
    Redirect = [](int, int& newPage) { newPage = 2; };
    FWizard->NextPage();
    EXPECT_EQ(2, FWizard->GetCurrentPage());
    EXPECT_EQ((std::vector<std::string>{"changing 0 1", "changed 0 2"}), FLog);
}

TEST_F(WizardTest, PermissionsAndTheFinishEventDecideTheButtons) {
    Load(3);
    // A withdrawn permission outweighs the position: on pages 0 and 1 Next would otherwise be
    // enabled.
    FWizard->SetButtonEnabled(TXPWizard::wbNext, false);
    for (int page : {0, 1, 2}) {
        FWizard->SetCurrentPage(page);
        EXPECT_FALSE(FWizard->NextButton().Enabled()) << page;
    }
    FWizard->SetButtonEnabled(TXPWizard::wbNext, true);
    // The loop ended on the last page, where Next is disabled in any case, so the restored
    // permission can be seen only after going back.
    FWizard->SetCurrentPage(0);
    EXPECT_TRUE(FWizard->NextButton().Enabled());
    // The event has the last word on Finish. It enables the button on pages before the last and
    // even against the permission withdrawn in the next line.
    FWizard->OnFinishedEnabled = [](TObject*, bool& enabled) { enabled = true; };
    FWizard->SetButtonEnabled(TXPWizard::wbFinish, false);
    for (int page : {0, 1, 2}) {
        FWizard->SetCurrentPage(page);
        EXPECT_TRUE(FWizard->FinishButton().Enabled()) << page;
    }
}

TEST_F(WizardTest, OnePageHasNoBackOrNextButFinish) {
    Load(1);
    // A single page is first and last at once: Back and Next have nowhere to go, and Finish is
    // available.
    EXPECT_EQ((std::vector<bool>{true, false, false, true}), Enabled());
    EXPECT_TRUE(FWizard->HeaderShown());
    FWizard->SetCaptionOnFirstPage(false);
    EXPECT_FALSE(FWizard->HeaderShown());
    EXPECT_FALSE(FWizard->HeaderPanel().Visible());
}

TEST_F(WizardTest, WithoutAPageControlTheWizardShowsItsPlaceholders) {
    TXPWizard wizard(nullptr);
    EXPECT_EQ("Page Caption", wizard.CaptionLabel().Caption());
    EXPECT_EQ("Page Instructions", wizard.InstructionsLabel().Caption());
    EXPECT_FALSE(wizard.BackButton().Enabled());
    EXPECT_FALSE(wizard.NextButton().Enabled());
    EXPECT_FALSE(wizard.FinishButton().Enabled());
    // -1 stands for no page, and the moves below leave it so without a page control.
    EXPECT_EQ(-1, wizard.GetCurrentPage());
    wizard.NextPage();
    wizard.SetCurrentPage(3);
    EXPECT_EQ(-1, wizard.GetCurrentPage());
}

TEST_F(WizardTest, EnterIsAlwaysConsumedAndEscCancelsOnlyWhenAllowed) {
    Load(3);
    // Enter in an edit of the page is swallowed: it neither moves on nor reaches the log.
    Run("focus WizardForm.FolderEdit\nkey Enter\n");
    EXPECT_TRUE(FLog.empty());
    EXPECT_EQ(0, FWizard->GetCurrentPage());
    Run("focus WizardForm.Wizard.NextButton\nkey Enter\n");
    EXPECT_EQ(1, FWizard->GetCurrentPage());
    Run("key Esc\n");
    // The log was not cleared after the Enter above, so its two page events come before the
    // cancel.
    EXPECT_EQ((std::vector<std::string>{"changing 0 1", "changed 0 1", "cancel"}), FLog);
    FLog.clear();
    FWizard->SetButtonEnabled(TXPWizard::wbCancel, false);
    Run("focus WizardForm.Wizard.BackButton\nkey Esc\n");
    EXPECT_TRUE(FLog.empty());
    EXPECT_EQ(1, FWizard->GetCurrentPage());
}

// A button of the last page that its own click disables (a run that enables Finish when it has
// succeeded) leaves the keyboard on the form. The wizard takes Enter there and, with none of its
// buttons focused, presses none: Finish needs a click, or the focus, first.
TEST_F(WizardTest, EnterAfterAButtonOfThePageDisabledItselfFinishesOnlyOnceFinishHasTheFocus) {
    Load(2);
    // Finish starts out forbidden, as before a run, so it cannot be used while the page's own
    // button is still to be pressed.
    FWizard->SetButtonEnabled(TXPWizard::wbFinish, false);
    auto* execute = new TXPBitBtn(FForm);
    execute->SetParent(FForm->Find<TXPTabSheet>("Page1"));
    execute->SetBounds(8, 8, 75, 25);
    execute->OnClick = [&](TObject*) { execute->SetEnabled(false); };
    // The new button sits on the second page, which has to be showing before the button can be
    // clicked.
    FWizard->NextPage();
    Pump();
    Click(execute);
    ASSERT_FALSE(execute->Enabled());
    EXPECT_FALSE(execute->Focused());
    FWizard->SetButtonEnabled(TXPWizard::wbFinish, true);
    FLog.clear();
    Key(VK_RETURN);
    EXPECT_TRUE(FLog.empty()) << "Enter is the wizard's, with no button of it focused";
    EXPECT_EQ(1, FWizard->GetCurrentPage());
    // The number of Tabs is bounded, so a Finish button that is out of reach fails the test
    // instead of hanging it.
    for (int i = 0; i < 8 && !FWizard->FinishButton().Focused(); ++i) Key(VK_TAB);
    ASSERT_TRUE(FWizard->FinishButton().Focused()) << "Tab reaches Finish";
    Key(VK_RETURN);
    EXPECT_EQ((std::vector<std::string>{"finish"}), FLog);
}

TEST_F(WizardTest, LaterPagesShowTheLastCaptionImage) {
    Load(3);
    TImageList images(FForm);
    images.SetWidth(16);
    images.SetHeight(16);
    // Two images serve three pages: red for page 0 and blue for page 1. Page 2 has none of its own
    // and shows blue again.
    for (TColor color : {clRed, clBlue}) {
        TBitmap bitmap(16, 16);
        bitmap.Canvas().Brush().SetColor(color);
        bitmap.Canvas().FillRect(RECT{0, 0, 16, 16});
        images.Add(&bitmap, nullptr);
    }
    FWizard->SetCaptionImages(&images);
    // Reads a pixel in the middle of the image shown, or gives clNone when there is no picture.
    auto shown = [&] {
        TBitmap* b = static_cast<TBitmap*>(FWizard->CaptionImage().Picture()->Graphic());
        return b ? b->Canvas().Pixel(8, 8) : clNone;
    };
    EXPECT_EQ(clRed, shown());
    FWizard->SetCurrentPage(1);
    EXPECT_EQ(clBlue, shown());
    FWizard->SetCurrentPage(2);
    EXPECT_EQ(clBlue, shown());
    // The list is a local that ends with this test while the wizard lives on, so the wizard must
    // let go of it first.
    FWizard->SetCaptionImages(nullptr);
}

#if VELMORA_HAVE_SDL2
// The same with a real pointer and keyboard, with no window manager.
class WizardOnXvfb : public velmora::xp::test::XPOnXvfbTest {};

TEST_F(WizardOnXvfb, EnterAfterExecuteDisabledItselfPressesNothingAndAClickOnFinishFinishes) {
    ReadComponentFromText(FForm, WizardForm(2), "WizardForm.dfm");
    FForm->SetBounds(40, 40, 500, 360);
    auto* wizard = FForm->Find<TXPWizard>("Wizard");
    int finished = 0;
    wizard->OnFinshClick = [&](TObject*) { ++finished; };
    wizard->SetButtonEnabled(TXPWizard::wbFinish, false);
    auto* execute = new TXPBitBtn(FForm);
    execute->SetParent(FForm->Find<TXPTabSheet>("Page1"));
    execute->SetBounds(8, 8, 75, 25);
    execute->SetCaption("&Execute");
    execute->OnClick = [&](TObject*) { execute->SetEnabled(false); };
    ShowForm();
    wizard->NextPage();
    Pump();
    FPresenter->Present();
    // (37, 12) is the middle of a 75 x 25 button, turned into screen coordinates for the pointer.
    ClickAt(execute->ClientToScreen(POINT{37, 12}));
    // Real input arrives some time after it is sent, so the effect is waited for and not checked
    // at once.
    ASSERT_TRUE(Await([&] { return !execute->Enabled(); }));
    // The run ends and allows Finish.
    wizard->SetButtonEnabled(TXPWizard::wbFinish, true);
    // The focused button has disabled itself, which leaves the focus on the form. The Enter below
    // tests just that situation.
    ASSERT_EQ(FForm->Handle(), GetFocus()) << "the keyboard on the form";
    FInput->Key("Return");
    // A Tab after it moves the focus off the form: by then Enter has been handled.
    FInput->Key("Tab");
    ASSERT_TRUE(Await([&] { return GetFocus() != FForm->Handle(); }));
    EXPECT_EQ(0, finished) << "Enter with no button of the wizard focused";
    EXPECT_EQ(1, wizard->GetCurrentPage());
    ClickAt(wizard->FinishButton().ClientToScreen(POINT{37, 12}));
    EXPECT_TRUE(Await([&] { return finished == 1; })) << "a click on Finish";
}
#endif

}  // namespace
