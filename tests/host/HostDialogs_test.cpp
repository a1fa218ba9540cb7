#include "host/HostDialogs.h"

#include "host/HostLog.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "tests/support/HostRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velmora::vcl;

class HostDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by the whole process and the test below compares all its lines, so
        // leftovers would fail it.
        HostLog().Clear();
        InstallHostDialogs();
    }
    // The dialogs made the application's window; it goes with the test.
    void TearDown() override {
        RemoveHostDialogs();
        FreeApplicationAndScreen();
    }
};

TEST_F(HostDialogs, EachDialogIsLoggedWithKindCaptionTextAndAnswer) {
    HeadlessMessageDialogs().QueueAnswer(mrYes);
    EXPECT_TRUE(ConfirmWithCaption("Delete", "Delete \"R1\"?"));
    // Counted as a difference, so dialogs left unanswered earlier in the process don't matter.
    const int before = UnansweredDialogs();
    ShowErrorMessage("Disk full");
    // mrRetry is not among {mbOK}, so the dialog returns mrOk and counts as unanswered; with "Disk
    // full", which had nothing queued, that makes before + 2.
    HeadlessMessageDialogs().QueueAnswer(mrRetry);
    EXPECT_EQ(mrOk, MessageDlg("Saved", mtInformation, {mbOK}));
    EXPECT_EQ(before + 2, UnansweredDialogs());
    const std::vector<std::string> expected = {
        "dialog mtConfirmation \"Delete\" \"Delete \\\"R1\\\"?\" -> mrYes",
        "dialog mtError \"Error\" \"Disk full\" -> mrOk (unanswered)",
        "dialog mtInformation \"Information\" \"Saved\" -> mrOk (the answer given is not one of its buttons)",
    };
    EXPECT_EQ(expected, HostLog().Lines());
}

TEST(HostTestMode, TheScriptsSwitchIsTheModulesTestModeKey) {
    velmora::test::TTempFolder root;
    velmora::win::SetSpecialFolderRoot(root.Path().string());
    // Dropped with each change of root, so that values cached under one root are not read under
    // another.
    velmora::win::DiscardRegistryCache();
    SetHostTestMode(true);
    EXPECT_TRUE(IsTestMode());
    SetHostTestMode(false);
    EXPECT_FALSE(IsTestMode());
    velmora::win::SetSpecialFolderRoot("");
    velmora::win::DiscardRegistryCache();
}

TEST(HostDialogScript, AnswersMustBeDialogResults) {
    velmora::test::THostRunner runner;
    // An answer may be written with or without its mr prefix.
    velmora::test::THostRun good = runner.Run("answer-dialog yes NoToAll mrCancel\ntest-mode off\n");
    EXPECT_EQ(0, good.ExitCode) << good.Errors;
    velmora::test::THostRun bad = runner.Run("answer-dialog maybe\n");
    EXPECT_EQ(2, bad.ExitCode);
    EXPECT_NE(std::string::npos, bad.Errors.find("not a dialog answer: maybe"));
}

}  // namespace
