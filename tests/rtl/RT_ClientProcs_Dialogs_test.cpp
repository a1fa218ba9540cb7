/*
 * Checks the message boxes, the registry key that switches on test mode, and the file dialog that
 * the host runs on request. The box tests queue answers beforehand, let an observer record each
 * dialog and then compare the records in order. The file dialog tests use a test client that
 * returns a prepared string of name and value pairs and keeps the requests it received, so both
 * directions of the exchange can be checked. Both fixtures change process-wide state, namely the
 * special folder root, the observer and the current client, and put it back in TearDown.
 */
#include "rtl/RT_ClientProcs.h"

#include "platform/rtl/StringList.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_Param.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace velmora::vcl;
using velmora::test::RunInChild;
using velmora::test::TTempFolder;
using velmora::test::TTestClient;

// The registry of a temporary root; headless dialogs answered from the queue and recorded.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::win::SetSpecialFolderRoot(Root.File("home"));
        // The cache is dropped after the root has moved, so that keys read under the former root
        // cannot answer for the temporary one. TearDown keeps the same order.
        velmora::win::DiscardRegistryCache();
        HeadlessMessageDialogs().ClearAnswers();
        // The observer captures this fixture, so TearDown has to put the former one back before
        // the fixture is destroyed.
        FPrevious = HeadlessMessageDialogs().SetObserver([this](const TMessageDialog& d, TModalResult, TDialogAnswer) {
            Shown.push_back(d);
        });
    }
    void TearDown() override {
        HeadlessMessageDialogs().SetObserver(FPrevious);
        HeadlessMessageDialogs().ClearAnswers();
        velmora::win::SetSpecialFolderRoot("");
        velmora::win::DiscardRegistryCache();
    }
    // The existence of the key is enough to switch test mode on; no value is written. A failed
    // ASSERT_TRUE leaves this helper but not the calling test.
    static void EnterTestMode() {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.CreateKey(TestModeKey));
    }

    TTempFolder Root;
    // Holds one entry per dialog in the order shown, including dialogs for which no answer was
    // queued.
    std::vector<TMessageDialog> Shown;

private:
    THeadlessMessageDialogs::TObserver FPrevious;
};

TEST_F(MessageBoxes, EachBoxShowsItsCaptionKindAndButtons) {
    HeadlessMessageDialogs().QueueAnswer(mrOk);
    HeadlessMessageDialogs().QueueAnswer(mrOk);
    HeadlessMessageDialogs().QueueAnswer(mrOk);
    HeadlessMessageDialogs().QueueAnswer(mrOk);
    ShowErrorMessage("Unable to move category");
    // The message comes first and the caption second here, the reverse of ConfirmWithCaption.
    // Swapping them still compiles, and just the comparison below would notice.
    ShowErrorMessage("Locked", "Unable to edit");
    ShowInformationMessage("Done");
    ShowInformationMessage("Saved", "Options");
    ASSERT_EQ(4u, Shown.size());
    struct {
        const char* Caption;
        TMsgDlgType Type;
        const char* Message;
    } const expected[] = {{"Error", mtError, "Unable to move category"},
                          {"Unable to edit", mtError, "Locked"},
                          {"Information", mtInformation, "Done"},
                          {"Options", mtInformation, "Saved"}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(expected[i].Caption, Shown[i].Caption);
        EXPECT_EQ(expected[i].Type, Shown[i].DialogType);
        EXPECT_EQ(expected[i].Message, Shown[i].Message);
        EXPECT_TRUE(Shown[i].Buttons == TMsgDlgButtons{mbOK});
    }
}

TEST_F(MessageBoxes, ConfirmationsAreTrueOnlyForTheirYesOrOk) {
    HeadlessMessageDialogs().QueueAnswer(mrYes);
    EXPECT_TRUE(ConfirmWithCaption("Delete", "Delete the item?"));
    HeadlessMessageDialogs().QueueAnswer(mrNo);
    EXPECT_FALSE(ConfirmWithCaption("Delete", "Delete the item?"));
    EXPECT_FALSE(ConfirmWithCaption("Delete", "Unanswered?"));  // closed as by Escape: No
    HeadlessMessageDialogs().QueueAnswer(mrYes);
    EXPECT_TRUE(ConfirmYesNo("Continue?"));
    HeadlessMessageDialogs().QueueAnswer(mrOk);
    EXPECT_TRUE(ConfirmOkCancel("Proceed?"));
    HeadlessMessageDialogs().QueueAnswer(mrCancel);
    EXPECT_FALSE(ConfirmOkCancel("Proceed?"));
    // Entries 0 to 2 are the captioned boxes, 3 is ConfirmYesNo, and 4 and 5 are ConfirmOkCancel.
    // A confirmation added above shifts these indexes.
    ASSERT_EQ(6u, Shown.size());
    EXPECT_EQ("Delete", Shown[0].Caption);
    EXPECT_TRUE(Shown[0].Buttons == (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ("Confirm", Shown[3].Caption);  // the runtime's own caption
    EXPECT_TRUE(Shown[4].Buttons == (TMsgDlgButtons{mbOK, mbCancel}));
    EXPECT_EQ(mtConfirmation, Shown[5].DialogType);
}

TEST_F(MessageBoxes, TestModeIsTheRegistryKeyAskedAnewEachTime) {
    EXPECT_FALSE(IsTestMode());
    EnterTestMode();
    EXPECT_TRUE(IsTestMode());
    TRegistry registry;
    registry.SetRootKey(HKEY_LOCAL_MACHINE);
    // Nothing is reset between this deletion and the next question, so an answer remembered from
    // the earlier call would fail the test.
    registry.DeleteKey(TestModeKey);
    EXPECT_FALSE(IsTestMode());
}

TEST_F(MessageBoxes, InTestModeACaptionedBoxWritesItsLineAndEndsTheProcessWithExitCode1) {
    EnterTestMode();
    // The expected lines follow the exact layout: the caption is joined to "with" without a blank
    // and the message comes after one blank, so an empty caption gives "with Sure?".
    // ShowErrorMessage reports under the name of ShowDialogWithCaption and with its own caption
    // "Error".
    struct {
        std::function<void()> Show;
        const char* Line;
    } const cases[] = {
        {[] { ShowDialogWithCaption("Delete", "Really delete?", mtConfirmation, {mbYes, mbNo}); },
         "ShowDialogWithCaption withDelete Really delete?\n"},
        {[] { ShowErrorMessage("Disk full"); }, "ShowDialogWithCaption withError Disk full\n"},
        {[] { ConfirmWithCaption("", "Sure?"); }, "ShowDialogWithCaption with Sure?\n"},
    };
    for (const auto& c : cases) {
        // The box ends the process that shows it, so it runs in a child process whose output and
        // exit code are then compared.
        const auto [output, exitCode] = RunInChild(c.Show);
        EXPECT_EQ(1, exitCode);
        EXPECT_EQ(c.Line, output);
    }
    EXPECT_TRUE(Shown.empty());  // nothing appeared
}

class HostFileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
    }
    // The current client is a global setting, so it is cleared while the fixture's own reference
    // still keeps the object alive.
    void TearDown() override { SetClient(nullptr); }
    ComPtr<TTestClient> Client;
};

TEST_F(HostFileDialog, TheRequestCarriesThePairsInOrderAndTheAnswerFillsPathTypesAndFiles) {
    // File3 is left out on purpose: reading stops at the gap, so File4 is ignored. Result is in
    // lower case here and written as True in other tests, and both count as success.
    Client->ProcessResults =
        "Result=true|Path=/lib/New.SchLib|SelectedType=2|DocumentType=SCHLIB|File1=/lib/a.SchLib|File2=/lib/b.SchLib|File4=/x";
    TStringList types, files;
    types.Add("Schematic libraries (*.SchLib)");
    types.Add("All files (*.*)");
    // An old entry shows that a successful answer replaces the list and does not append to it.
    files.Add("stale");
    std::string path = "/lib", selected = "1", kind;
    EXPECT_TRUE(RunHostFileDialog("Open library", false, path, selected, kind, &types, &files));

    ASSERT_EQ(1u, Client->Processes.size());
    const auto& run = Client->Processes[0];
    EXPECT_EQ("Client:RunCommonDialog", run.Process);
    EXPECT_TRUE(run.WithResults);
    EXPECT_EQ(64000, run.SizeOrCapacity);
    // An empty document type is sent as a single blank, file types are numbered from 1, and Mode
    // is 0 for opening.
    EXPECT_EQ("Dialog=FileOpenSave|Prompt=Open library|SelectedType=1|Path=/lib|DocumentType= |Mode=0|"
              "FileType1=Schematic libraries (*.SchLib)|FileType2=All files (*.*)",
              run.Parameters);
    EXPECT_EQ("/lib/New.SchLib", path);
    EXPECT_EQ("2", selected);
    EXPECT_EQ("SCHLIB", kind);
    ASSERT_EQ(2, files.Count());  // up to the first missing number
    EXPECT_EQ("/lib/a.SchLib", files[0]);
    EXPECT_EQ("/lib/b.SchLib", files[1]);
}

// A type's mask follows its pair; a mask that would read as a pair of its own is refused.
TEST_F(HostFileDialog, AFileTypesMaskFollowsItsPair) {
    Client->ProcessResults = "Result=True|Path=/lib/Parts.DesignLib";
    TStringList types;
    types.Add("Design Libraries (*.DesignLib)|*.DesignLib");
    types.Add("All files (*.*)|*.*");
    std::string path, selected, kind;
    EXPECT_TRUE(RunHostFileDialog("Choose", false, path, selected, kind, &types, nullptr));
    const std::string& sent = Client->Processes.at(0).Parameters;
    EXPECT_NE(std::string::npos,
              sent.find("|Mode=0|FileType1=Design Libraries (*.DesignLib)|*.DesignLib|FileType2=All files (*.*)|*.*"))
        << sent;
    EXPECT_TRUE(sent.ends_with("|*.*")) << sent;
    EXPECT_EQ("/lib/Parts.DesignLib", path);

    // The text after the first bar must be a plain mask: the first case contains an equals sign,
    // the second has a further bar and the third has nothing after the bar.
    for (const char* bad : {"Odd|Path=/etc", "Odd|a|b", "Odd|"}) {
        SCOPED_TRACE(bad);
        TStringList odd;
        odd.Add(bad);
        EXPECT_THROW(RunHostFileDialog("Choose", false, path, selected, kind, &odd, nullptr), velmora::EParameterError);
    }
    // The count is still the one from the successful call, so a refused type is found before the
    // host is asked.
    EXPECT_EQ(1u, Client->Processes.size());
}

TEST_F(HostFileDialog, SaveModeWithoutTypesSendsMode2AndNoFileTypes) {
    Client->ProcessResults = "Result=True|Path=/out/report.txt";
    // The kind starts as "TEXT" to show that, after success, a value missing from the answer
    // clears the caller's variable and does not keep the old text.
    std::string path, selected, kind = "TEXT";
    EXPECT_TRUE(RunHostFileDialog("Save report", true, path, selected, kind, nullptr, nullptr));
    const std::string& sent = Client->Processes.at(0).Parameters;
    EXPECT_NE(std::string::npos, sent.find("|Mode=2"));
    EXPECT_EQ(std::string::npos, sent.find("FileType"));
    EXPECT_EQ("/out/report.txt", path);
    EXPECT_EQ("", selected);  // absent from the answer: empty
    EXPECT_EQ("", kind);
}

TEST_F(HostFileDialog, ACancelledOrUnansweredDialogChangesNothing) {
    // Three ways of not succeeding: an explicit False, an answer without Result, and an empty
    // answer. The path in the first two must be ignored.
    for (const char* answer : {"Result=False|Path=/elsewhere", "Path=/elsewhere", ""}) {
        Client->ProcessResults = answer;
        std::string path = "/lib", selected = "1", kind = "SCHLIB";
        TStringList files;
        files.Add("kept");
        EXPECT_FALSE(RunHostFileDialog("Open", false, path, selected, kind, nullptr, &files)) << answer;
        EXPECT_EQ("/lib", path);
        EXPECT_EQ("1", selected);
        EXPECT_EQ(1, files.Count());
    }
    // With no client set the call answers false, the same as for a cancelled dialog.
    SetClient(nullptr);
    std::string path = "/lib", selected, kind;
    EXPECT_FALSE(RunHostFileDialog("Open", false, path, selected, kind, nullptr, nullptr));
}

TEST_F(HostFileDialog, APromptThatWouldAddAPairIsRefused) {
    std::string path, selected, kind;
    // A bar separates pairs in the request, and Prompt is written before Mode, so this text would
    // put a second Mode ahead of the real one.
    EXPECT_THROW(RunHostFileDialog("Open|Mode=2", false, path, selected, kind, nullptr, nullptr),
                 velmora::EParameterError);
    EXPECT_TRUE(Client->Processes.empty());
}

}  // namespace
