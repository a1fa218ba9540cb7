// "Create New Document" run as a user would over the document-storage fixture: what a chosen
// file proposes, the summary, a run that creates, uploads, locks and opens, and the runs that
// fail: a refused request, a file gone before the run, and a portal that never answers (the
// time-out, after which a late answer changes nothing).
#include "src/panel/documents/Form_CreateDocumentWizard.h"

#include "platform/dx/TreeList.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPWizard.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/ULB_Transactions_Engine.h"
#include "tests/src/panel/documents/DocumentDialogTesting.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestOptions.h"

#include <cstdio>

namespace velmora {
namespace {

using records::Text;

// The wizard lives inside a modal run, so tests cannot look at it between script lines in C++.
// They put "test-state" into the script, which copies the wizard's state into States, and assert
// on the copies once the script has ended. Time moves by the script's "advance" lines, so the
// order of those lines decides which requests have been answered when a state is taken.
class CreateDocumentWizard : public test::TDocumentDialogTest {
protected:
    void SetUp() override {
        test::TDocumentDialogTest::SetUp();
        // A host that keeps options, so that the auto-close choice is stored.
        Scope.reset();
        // OptionsClient and Client refer to the same object. The first keeps the concrete type,
        // through which the tests read the stored options.
        OptionsClient = MakeInterfaced<test::TTestClientWithOptions>();
        Client = OptionsClient;
        Scope = std::make_unique<test::TClientScope>(Client.Get());
        // Registered per test because the commands capture the fixture. This one answers false
        // when the dialog in front is not the wizard, so no state is recorded from another window.
        backend::RegisterPresenterCommand("test-state", "", "records the wizard's state",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              Wizard = dynamic_cast<TCreateDocumentWizard*>(
                                                  backend::ScriptDriver().CurrentModal());
                                              if (!Wizard) return false;
                                              States.push_back(StateOf(Wizard));
                                              return true;
                                          });
        // Lets a script delete the source after the wizard has accepted it and before the run
        // starts, which a test could not do from outside the modal loop.
        backend::RegisterPresenterCommand("test-run-remove", "", "removes the chosen file",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              return std::remove(Source.c_str()) == 0;
                                          });
        // An empty name with 0 lifts the hold, so a request kept back until now is answered while
        // the wizard is still open.
        backend::RegisterPresenterCommand("test-release", "", "lets the held requests go",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              return Hooks->SetHold(WideString("").c_bstr(), 0) == S_OK;
                                          });
        // The name has two dots on purpose: the file name "report.v2.pdf" and the proposed title
        // "report" then differ in more than the extension. The content is compared later with what
        // was uploaded.
        Source = User.File("report.v2.pdf");
        test::TTempFolder::Write(Source, "%PDF-1.4 report\n");
    }
    void TearDown() override {
        // The commands hold a pointer to this fixture and must not outlive it.
        backend::UnregisterPresenterCommand("test-state");
        backend::UnregisterPresenterCommand("test-run-remove");
        backend::UnregisterPresenterCommand("test-release");
        // Failures, latency and holds are cleared even when a test stopped early, so that they do
        // not reach the requests of the teardown or of the next test.
        Hooks->ClearFailures();
        Hooks->SetLatency(0);
        Hooks->SetHold(WideString("").c_bstr(), 0);
        test::TDocumentDialogTest::TearDown();
    }
    // Plain copies, valid after the window is gone. StateOf fills the members by position, so a
    // flag added or moved here must be added or moved there too.
    struct TState {
        bool Executing, Cancel, Back, Finish, Execute, CanClose, Spinner;
        std::vector<int> Images;
        std::vector<std::string> Rows;
    };
    // CloseQuery asks the form whether it may close without closing it, so the state can be taken
    // in the middle of a run. The two lists start empty and are filled from the summary rows.
    static TState StateOf(TCreateDocumentWizard* W) {
        TState state{W->Executing(),
                     W->Wizard->CancelButton().Enabled(),
                     W->Wizard->BackButton().Enabled(),
                     W->Wizard->FinishButton().Enabled(),
                     W->Button_Execute->Enabled(),
                     W->CloseQuery(),
                     W->Image_Status->Visible(),
                     {},
                     {}};
        for (int i = 0; i < W->TreeList_Summary->Count(); ++i) {
            state.Images.push_back(W->TreeList_Summary->Items(i)->ImageIndex());
            state.Rows.push_back(W->TreeList_Summary->Items(i)->Strings(W->SummaryColumn_Description->Index()));
        }
        return state;
    }
    // This merely stores the action. The wizard opens when the script reaches "test-run", so call
    // this before RunScript.
    void Run() {
        Action = [this] { RunCreateDocumentWizard(WorkspaceGUID, Opamps, Caller.Get(), nullptr); };
    }
    // The lines that choose the source file and move to the summary with the proposals kept.
    std::string UploadToSummary(bool EditFile) const {
        // Ends on the summary page without starting the run. The first Next leaves the source
        // page, the second accepts the proposed properties. The edit box is touched only when
        // ticked, so its default decides the other case.
        return "expect-modal TCreateDocumentWizard\n"
               "test-run\n"
               "click RadioButton_ExistingFile\n"
               "set Edit_FilePath Text \"" + Source + "\"\n" +
               (EditFile ? "set CheckBox_EditFile Checked True\n" : "") +
               "click NextButton\n"
               "click NextButton\n";
    }
    // Finds a created revision by folder and title, since its GUID is not known beforehand. The
    // first match is returned, and null when there is none or no index is loaded.
    ComPtr<IULB_DocumentRevision> CreatedIn(const std::string& Folder, const std::string& Title) {
        TLifeCycleIndexPtr index = Manager->Index();
        for (int32_t i = 0; index && i < index->Count<IULB_DocumentRevision>(); ++i) {
            IULB_DocumentRevision* revision = index->Item<IULB_DocumentRevision>(i);
            if (Text(revision, &IULB_DocumentRevision::GetDocumentFolderGUID) == Folder &&
                Text(revision, &IULB_DocumentRevision::GetTitle) == Title)
                return ComPtr<IULB_DocumentRevision>(revision);
        }
        return nullptr;
    }

    // Looking up a missing key adds an empty entry, as a standard map does. A test that expects no
    // stored options must therefore check Values without calling this first.
    std::string AutoCloseOption() {
        return OptionsClient->Options->Values[std::make_tuple(std::string("Velmora"), std::string("CreateNewDocument"),
                                                              std::string("CreateNewDocument"))];
    }

    ComPtr<test::TTestClientWithOptions> OptionsClient;
    // Set by "test-state" and good only while that window is open. Assertions after the script
    // should use States.
    TCreateDocumentWizard* Wizard = nullptr;
    std::vector<TState> States;
    std::string Source;
};

// Proposals follow the chosen file. Going back and forward with the same file keeps the typed
// "Quarterly report", while choosing other.txt replaces both title and ID with "other" and
// "other.txt".
TEST_F(CreateDocumentWizard, AChosenFileProposesItsNamesAndBackAndForwardKeepsTheEdits) {
    const std::string other = User.File("other.txt");
    test::TTempFolder::Write(other, "x");
    Run();
    RunScript(
        "expect-modal TCreateDocumentWizard\n"
        "test-run\n"
        "check Edit_FilePath Enabled False\n"
        "click RadioButton_ExistingFile\n"
        "check Edit_FilePath Enabled True\n"
        "click NextButton\n"  // no file chosen: refused
        "check Wizard CurrentPage 0\n"
        "set Edit_FilePath Text \"" + Source + "\"\n"
        "click NextButton\n"
        "check Wizard CurrentPage 1\n"
        "check Edit_DocumentID Text report.v2.pdf\n"
        "check Edit_FileName Text report.v2.pdf\n"
        "check Edit_FileName ReadOnly True\n"
        "check Edit_Title Text report\n"
        "check Edit_Description Text report\n"
        "check Edit_DocumentFolder Text Parts/Opamps\n"
        "set Edit_Title Text \"Quarterly report\"\n"
        "click BackButton\n"
        "click NextButton\n"
        "check Edit_Title Text \"Quarterly report\"\n"
        "click BackButton\n"
        "set Edit_FilePath Text \"" + other + "\"\n"
        "click NextButton\n"
        "check Edit_Title Text other\n"
        "check Edit_DocumentID Text other.txt\n"
        "click CancelButton\n");
    // One message in all: the first Next had no file to go on with and stayed on page 0. The later
    // moves raised none.
    EXPECT_EQ(std::vector<std::string>{"Please select a file to upload."}, Messages());
    EXPECT_EQ(0u, Caller->Count());
}

// Three of the Next clicks on the properties page are refused, each with the message for the first
// blank field. The folder's message does not appear because the wizard was opened on Opamps and
// the folder is already filled in.
TEST_F(CreateDocumentWizard, PropertiesAreCheckedBeforeTheSummary) {
    Run();
    RunScript(
        "expect-modal TCreateDocumentWizard\n"
        "test-run\n"
        "click NextButton\n"
        "check Edit_FileName ReadOnly False\n"
        "click NextButton\n"
        "set Edit_DocumentID Text DOC-9\n"
        "click NextButton\n"
        "set Edit_Title Text Notes\n"
        "click NextButton\n"
        "check Wizard CurrentPage 1\n"
        "set Edit_FileName Text notes.txt\n"
        "click NextButton\n"
        "check Wizard CurrentPage 2\n"
        "test-state\n"
        "click CancelButton\n");
    // The list is compared whole, so an extra box or another order would fail as well.
    EXPECT_EQ((std::vector<std::string>{"Please enter a document ID.", "Please enter a title.",
                                        "Please specify a file name."}),
              Messages());
    ASSERT_EQ(1u, States.size());
    EXPECT_EQ((std::vector<std::string>{
                  "A document with ID \"DOC-9\" will be created.",
                  "A document working revision with the title \"Notes\" will be created.",
                  "A new file \"notes.txt\" will be created and attached to the working revision."}),
              States[0].Rows);
    // The image a row carries before its step has run. The runs below expect 3 on rows that
    // succeeded and 4 on rows that failed.
    EXPECT_EQ((std::vector<int>{117, 117, 117}), States[0].Images);
    EXPECT_FALSE(States[0].Finish) << "nothing to finish before a run";
    EXPECT_TRUE(States[0].Execute);
}

TEST_F(CreateDocumentWizard, ARunUploadsLocksAndOpensThenFinishTellsTheRequester) {
    // The latency keeps the first step unanswered when the second state is taken, right after the
    // click. Without it there might be no running state to see. Each "advance 300" is longer than
    // the 200, so a waiting request can be answered in it.
    Hooks->SetLatency(200);
    Run();
    RunScript(UploadToSummary(true) +
              "test-state\n"
              "click Button_Execute\n"
              "test-state\n"
              "advance 300\n"
              "advance 300\n"
              "advance 300\n"
              "advance 300\n"
              "test-state\n"
              "click FinishButton\n");
    ASSERT_EQ(3u, States.size());
    EXPECT_EQ(5u, States[0].Rows.size());
    // During a run Cancel, Back, Finish and Execute are all disabled and the window refuses to
    // close, so the user cannot leave halfway through a step.
    EXPECT_TRUE(States[1].Executing);
    EXPECT_FALSE(States[1].Cancel);
    EXPECT_FALSE(States[1].Back);
    EXPECT_FALSE(States[1].Finish);
    EXPECT_FALSE(States[1].Execute);
    EXPECT_FALSE(States[1].CanClose) << "the window stays while a step runs";
    EXPECT_TRUE(States[1].Spinner);
    EXPECT_FALSE(States[2].Executing);
    EXPECT_FALSE(States[2].Spinner);
    EXPECT_EQ((std::vector<int>{3, 3, 3, 3, 3}), States[2].Images);
    EXPECT_TRUE(States[2].Finish);
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());

    // The revision is looked up by the proposed title, which was not edited in this run.
    ComPtr<IULB_DocumentRevision> created = CreatedIn(Opamps, "report");
    ASSERT_TRUE(created);
    const std::string guid = Text(created.Get(), &IULB_DocumentRevision::GetGUID);
    EXPECT_EQ("Working", Text(created.Get(), &IULB_DocumentRevision::GetRevisionId));
    EXPECT_EQ("report.v2.pdf", Text(created.Get(), &IULB_DocumentRevision::GetFilename));
    // The stored object is keyed by the revision's GUID under the prefix. Comparing its bytes with
    // the source shows that the content was uploaded, not just the record created.
    EXPECT_EQ("%PDF-1.4 report\n", FetchObject(std::string(KeyPrefix) + "/" + guid));
    ComPtr<IULB_DocumentEditRecord> lock;
    Docs->GetEditRecord(guid, lock);
    EXPECT_TRUE(lock) << "locked for editing";
    EXPECT_FALSE(Client->Processes.empty()) << "opened in the host";

    // Finish sends the requester one success carrying the new revision's GUID, through which the
    // caller can find the document.
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded(0));
    EXPECT_EQ(22, Command(0));
    EXPECT_EQ(std::vector<std::string>{guid}, Ids(0));
    // An unticked box is stored as "0" and a ticked one as "-1", so an unticked choice is written
    // too.
    EXPECT_EQ("0", AutoCloseOption());
}

// The script has no click on Finish: with the box ticked, a successful run closes the wizard and
// tells the requester by itself.
TEST_F(CreateDocumentWizard, AutoCloseFinishesAtOnceAndIsRemembered) {
    Run();
    RunScript(
        "expect-modal TCreateDocumentWizard\n"
        "test-run\n"
        "click NextButton\n"
        "set Edit_DocumentID Text DOC-9\n"
        "set Edit_Title Text Notes\n"
        "set Edit_FileName Text notes.txt\n"
        "click NextButton\n"
        "set CheckBox_AutoClose Checked True\n"
        "click Button_Execute\n"
        "advance 100\n"
        "advance 100\n");
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(CreatedIn(Opamps, "Notes"));
    EXPECT_EQ("-1", AutoCloseOption());

    // The next wizard starts with the box ticked.
    Run();
    // The option lives in the fixture's client, which outlasts the first wizard, so the second one
    // can read it back.
    RunScript(
        "expect-modal TCreateDocumentWizard\n"
        "test-run\n"
        "check CheckBox_AutoClose Checked True\n"
        "click CancelButton\n");
}

// The refused request is the one that creates the document, so nothing may be left behind and the
// requester hears nothing. Of the wizard's buttons recorded here, Cancel alone stays enabled.
TEST_F(CreateDocumentWizard, ARefusedRequestShowsItsErrorAndLeavesOnlyCancel) {
    Hooks->SetFailure(WideString("AddDocuments").c_bstr(), -1, WideString("Quota exceeded").c_bstr(), 1);
    Run();
    RunScript(UploadToSummary(false) +
              "click Button_Execute\n"
              "advance 100\n"
              "advance 100\n"
              "test-state\n"
              "click CancelButton\n");
    ASSERT_EQ(1u, States.size());
    EXPECT_FALSE(States[0].Executing);
    EXPECT_TRUE(States[0].Cancel);
    EXPECT_FALSE(States[0].Back);
    EXPECT_FALSE(States[0].Finish);
    EXPECT_FALSE(States[0].Execute) << "a failed run is not retried in the same window";
    EXPECT_TRUE(States[0].CanClose);
    // One failed step marks three rows, because the document, its revision and its file are all
    // covered by the creating step.
    EXPECT_EQ((std::vector<int>{4, 4, 4}), States[0].Images);
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Error Creating Document", User.Shown[0].Caption);
    // The portal's text is searched for rather than compared, so the wizard may put words of its
    // own around it.
    EXPECT_NE(std::string::npos, User.Shown[0].Message.find("Quota exceeded")) << User.Shown[0].Message;
    EXPECT_EQ(0u, Caller->Count()) << "Cancel tells nobody";
    EXPECT_FALSE(CreatedIn(Opamps, "report"));
}

// The state is taken directly after the click, with no "advance" between. The run must therefore
// have ended already, without waiting for an answer.
TEST_F(CreateDocumentWizard, AFileGoneBeforeTheRunFailsAtOnceWithoutARequest) {
    Run();
    RunScript(UploadToSummary(false) +
              "test-run-remove\n"
              "click Button_Execute\n"
              "test-state\n"
              "click CancelButton\n");
    ASSERT_EQ(1u, States.size());
    EXPECT_FALSE(States[0].Executing);
    EXPECT_TRUE(States[0].Cancel);
    EXPECT_EQ((std::vector<int>{4, 4, 4}), States[0].Images);
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ("Error Creating Document", User.Shown[0].Caption);
    // The fixture's own document makes the count 1, so 1 - 1 = 0 means that no document was added.
    EXPECT_EQ(0, Stored("ULB_Document") - 1) << "only LM358 stays";
}

TEST_F(CreateDocumentWizard, AnUnansweredStepTimesOutAndALateAnswerChangesNothing) {
    // The time-out is a setting shared beyond this test, so its old value is kept and put back.
    const uint32_t saved = PortalRequestTimeoutMs();
    SetPortalRequestTimeoutMs(5000);
    // The creating request is held back, so only the time-out can end the run.
    Hooks->SetHold(WideString("AddDocuments").c_bstr(), 1);
    Run();
    // With a time-out of 5000 ms the first state is taken at 4000, while the run still waits, and
    // the second at 5500, after it has given up. The hold is then released and the late answer has
    // time to arrive before the third state.
    RunScript(UploadToSummary(false) +
              "click Button_Execute\n"
              "advance 4000\n"
              "test-state\n"
              "advance 1500\n"
              "test-state\n"
              "test-release\n"
              "advance 100\n"
              "advance 100\n"
              "test-state\n"
              "click CancelButton\n");
    // Restored before the first ASSERT, which would leave the test at once on failure and keep the
    // short time-out for later tests.
    SetPortalRequestTimeoutMs(saved);
    ASSERT_EQ(3u, States.size());
    EXPECT_TRUE(States[0].Executing) << "still waiting within the time-out";
    EXPECT_FALSE(States[0].CanClose);
    EXPECT_FALSE(States[1].Executing);
    EXPECT_TRUE(States[1].Cancel);
    EXPECT_TRUE(States[1].CanClose);
    EXPECT_EQ((std::vector<int>{4, 4, 4}), States[1].Images);
    // Guards the access to the first box. The exact count is checked further down, where it shows
    // that the late answer raised no second one.
    ASSERT_GE(User.Shown.size(), 1u);
    EXPECT_EQ("No answer from the portal.", User.Shown[0].Message);
    EXPECT_EQ("Error Creating Document", User.Shown[0].Caption);
    // The answer that came after the end: no second box, rows and buttons as they were.
    EXPECT_EQ(1u, User.Shown.size());
    // The rows keep their failed image and Finish stays disabled: once the wizard has given up on
    // a step, its answer must not turn the run into a success.
    EXPECT_EQ(States[1].Images, States[2].Images);
    EXPECT_FALSE(States[2].Finish);
    EXPECT_EQ(0u, Caller->Count());
}

// Finish is what reports the result, not the run. Closing the window instead leaves the document
// created but the requester untold.
TEST_F(CreateDocumentWizard, ClosingASuccessfulRunWithTheCloseBoxTellsNobody) {
    Run();
    RunScript(UploadToSummary(false) +
              "click Button_Execute\n"
              "advance 100\n"
              "advance 100\n"
              "test-state\n"
              "answer cancel\n");
    ASSERT_EQ(1u, States.size());
    EXPECT_TRUE(States[0].Finish);
    EXPECT_TRUE(CreatedIn(Opamps, "report"));
    EXPECT_EQ(0u, Caller->Count());
    EXPECT_TRUE(OptionsClient->Options->Values.empty()) << "the choice is saved only by Finish";
}

// Runs the wizard to its end and compares the window with a stored picture. The command is local
// to this test because it captures a local variable.
TEST_F(CreateDocumentWizard, TheSummaryPageOfASuccessfulRunLooksAsItsCommittedPicture) {
    bool compared = false;
    backend::RegisterPresenterCommand("test-picture", "", "compares the wizard with its picture",
                                      [&](const std::vector<std::string>&, std::string&) {
                                          TCustomForm* form = backend::ScriptDriver().CurrentModal();
                                          if (!form) return false;
                                          const int width = form->Width(), height = form->Height();
                                          // The picture is cut from the composed screen at the
                                          // form's position, so it shows the window as the user
                                          // would see it, child controls included.
                                          HBITMAP screen = win::ComposeScreen();
                                          HBITMAP part = gdi::CreateSurfaceBitmap(width, height);
                                          HDC dc = CreateCompatibleDC(nullptr);
                                          SelectObject(dc, part);
                                          HDC screenDC = CreateCompatibleDC(nullptr);
                                          SelectObject(screenDC, screen);
                                          BitBlt(dc, 0, 0, width, height, screenDC, form->Left(), form->Top(), SRCCOPY);
                                          // The device contexts go first: a bitmap must not be
                                          // deleted while it is still selected into one.
                                          DeleteDC(screenDC);
                                          DeleteDC(dc);
                                          EXPECT_TRUE(test::MatchesGolden(part, "panel/create_document_summary.png"));
                                          DeleteObject(part);
                                          compared = true;
                                          return true;
                                      });
    Hooks->SetLatency(200);
    Run();
    RunScript(UploadToSummary(true) +
              "click Button_Execute\n"
              "advance 300\n"
              "advance 300\n"
              "advance 300\n"
              "advance 300\n"
              "pump\n"
              "test-picture\n"
              "click FinishButton\n");
    // The command refers to the local flag above and must be gone before the test returns.
    backend::UnregisterPresenterCommand("test-picture");
    // Without this check the test would pass even if the command had found no dialog and compared
    // nothing.
    EXPECT_TRUE(compared);
}

}  // namespace
}  // namespace velmora
