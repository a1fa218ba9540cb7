// The import wizard's dialog without the host: its buttons page by page, the list of libraries
// with the refusal of a second library of one file name, and the destination it resolves.
#include "src/import/QmarkImportWizard.h"

#include "platform/dx/TreeList.h"
#include "platform/vcl/MessageDialogs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPWizard.h"
#include "src/panel/browse/LifeCycleAdapters.h"
#include "tests/support/LifeCycleTesting.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

class QmarkImportWizard : public TLifeCycleCacheTest {
protected:
    void TearDown() override {
        if (Form) Form->Free();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        TLifeCycleCacheTest::TearDown();
    }
    TQmarkToVelmoraForm* Open(bool StartPage) {
        if (Form) Form->Free();
        Form = Create<TQmarkToVelmoraForm>(nullptr, StartPage);
        return Form;
    }
    // Cancel, Back, Next and Finish as "1" (enabled) or "0".
    std::string Buttons() const {
        TXPWizard* wizard = Form->Wizard_Importer;
        std::string text;
        for (TXPBitBtn* button : {&wizard->CancelButton(), &wizard->BackButton(), &wizard->NextButton(),
                                  &wizard->FinishButton()})
            text += button->Enabled() ? "1" : "0";
        return text;
    }
    void ShowPage(int Page) {
        Form->Wizard_Importer->SetCurrentPage(Page);
        Form->UpdateButtons();
    }
    TQmarkToVelmoraForm* Form = nullptr;
};

TEST_F(QmarkImportWizard, TheButtonsFollowThePageTheListAndTheWayTheWizardWasOpened) {
    Open(true);
    EXPECT_EQ(TQmarkToVelmoraForm::PageStart, Form->Wizard_Importer->GetCurrentPage());
    EXPECT_EQ("1010", Buttons());
    ShowPage(TQmarkToVelmoraForm::PageProject);
    EXPECT_EQ("1100", Buttons()) << "no library yet";
    Form->AddLibraryFiles({"/a/Caps.QMARK"});
    EXPECT_EQ("1110", Buttons());
    ShowPage(TQmarkToVelmoraForm::PageWorkspace);
    EXPECT_EQ("1100", Buttons()) << "no workspace chosen";
    ShowPage(TQmarkToVelmoraForm::PageFinish);
    EXPECT_EQ("0001", Buttons());

    // Opened on the list: Back there, but not on the workspace page.
    Open(false);
    EXPECT_EQ(TQmarkToVelmoraForm::PageProject, Form->Wizard_Importer->GetCurrentPage());
    EXPECT_EQ("1100", Buttons());
    ShowPage(TQmarkToVelmoraForm::PageWorkspace);
    EXPECT_EQ("1000", Buttons());
}

TEST_F(QmarkImportWizard, ALibraryOfAListedFileNameIsRefusedAndTheSamePathIsAddedOnce) {
    Open(false);
    std::vector<std::string> duplicates;
    Form->AddLibraryFile("/a/Res.QMARK", duplicates);
    EXPECT_TRUE(Form->Button_Clear->Enabled());
    Form->AddLibraryFile("/A/RES.qmark", duplicates);  // the same path in other letters
    EXPECT_TRUE(duplicates.empty());
    Form->AddLibraryFile("/b/res.QMARK", duplicates);
    Form->AddLibraryFile("/b/Caps.QMARK", duplicates);
    EXPECT_EQ(std::vector<std::string>{"res.QMARK"}, duplicates);
    EXPECT_EQ((std::vector<std::string>{"/a/Res.QMARK", "/b/Caps.QMARK"}), Form->LibraryFiles());

    // Through the dialog's add, the refusal is shown in one message.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrOk);
    Form->AddLibraryFiles({"/c/Caps.QMARK", "/c/New.QMARK"});
    EXPECT_EQ((std::vector<std::string>{"/a/Res.QMARK", "/b/Caps.QMARK", "/c/New.QMARK"}), Form->LibraryFiles());
    EXPECT_EQ(0u, vcl::HeadlessMessageDialogs().PendingAnswers());

    // Remove takes the selected rows; Clear the rest.
    Form->Grid_Libraries->Items(0)->SetSelected(true);
    Form->Grid_LibrariesSelectionChanged();
    EXPECT_TRUE(Form->Button_Remove->Enabled());
    Form->Button_RemoveClick();
    EXPECT_EQ((std::vector<std::string>{"/b/Caps.QMARK", "/c/New.QMARK"}), Form->LibraryFiles());
    EXPECT_FALSE(Form->Button_Remove->Enabled());
    EXPECT_TRUE(Form->Button_Clear->Enabled());
    Form->Button_ClearClick();
    EXPECT_TRUE(Form->LibraryFiles().empty());
    EXPECT_FALSE(Form->Button_Clear->Enabled());
    EXPECT_EQ("1100", Buttons());
}

TEST_F(QmarkImportWizard, WithoutAChosenWorkspaceTheImportStopsWithItsMessage) {
    Open(false);
    Form->AddLibraryFiles({"/a/Caps.QMARK"});
    std::string error;
    Form->ImportLibraries(error);
    EXPECT_EQ("No such Workspace !", error);
    EXPECT_EQ("", Form->GetWorkspaceGUID());
}

// Every pass imports the listed libraries again from the first: what an earlier pass reported
// (a library that failed then may be imported now) must not stand beside this pass's lines.
TEST_F(QmarkImportWizard, EachImportPassStartsWithAnEmptyReport) {
    Open(false);
    ComPtr<IULB_Workspace> workspace;
    Manager->GetWorkspace(WideString(SeedWorkspaceGUID), workspace);
    ASSERT_TRUE(workspace);
    Form->Workspaces().AddWorkspace(workspace.Get());
    Form->Workspaces().SelectWorkspace(SeedWorkspaceGUID);
    Form->Label_Error->SetCaption("Failed to add Res : the earlier pass\r\n");
    std::string error;
    Form->ImportLibraries(error);
    EXPECT_EQ("", error);
    EXPECT_EQ(SeedWorkspaceGUID, Form->GetWorkspaceGUID());
    EXPECT_EQ("", Form->Label_Error->Caption());
}

}  // namespace
}  // namespace velmora::test
