/*
 * Runs the search and replace dialog under headless presenter scripts and checks the page it opens
 * on, the command it answers and what it leaves in the shared search settings. A script line opens
 * the dialog modally, and the lines after it run while it is up, clicking its buttons or calling
 * probe commands that read the live form through the fixture. The fixture keeps what was seen
 * before, during and after the showing, and the tests compare that once the script returns.
 * Settings and presenter commands outlive a fixture, so its constructor and destructor reset them,
 * and a test unregisters the probes it adds itself.
 */
#include "rtl/xp/FindReplInFilesDlg.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/MessageDialogs.h"
#include "rtl/RT_WorkspaceProjects.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtEdits.h"
#include "rtl/xp/XPPageControl.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::test;

class TDocument : public TImplements<TInterfacedObject, IWorkspaceDocument> {
public:
    TDocument(std::string path, bool inProject, bool open) : FPath(std::move(path)), FInProject(inProject), FOpen(open) {}
    // Detach makes the temporary string give up its buffer, so it outlives this call and belongs
    // to the caller.
    HRESULT GetFullPath(BSTR* Path) override {
        *Path = WideString(FPath).Detach();
        return S_OK;
    }
    // True is answered as -1 with every bit set, and false as 0, so callers should test for
    // nonzero rather than compare with 1.
    HRESULT GetInProject(int32_t* Result) override {
        *Result = FInProject ? -1 : 0;
        return S_OK;
    }
    HRESULT GetIsOpen(int32_t* Result) override {
        *Result = FOpen ? -1 : 0;
        return S_OK;
    }

private:
    std::string FPath;
    bool FInProject, FOpen;
};

class TProject : public TImplements<TInterfacedObject, IWorkspaceProject> {
public:
    std::vector<ComPtr<IWorkspaceDocument>> Documents;
    HRESULT GetProjectName(BSTR* Name) override {
        *Name = WideString("Board").Detach();
        return S_OK;
    }
    HRESULT GetLogicalDocumentCount(int32_t* Count) override {
        *Count = int32_t(Documents.size());
        return S_OK;
    }
    // The temporary ComPtr takes a reference of its own and Detach hands it to the caller, while
    // Documents keeps the one it had. An index outside the list throws from at(); a negative one
    // turns into a huge size_t and throws as well.
    HRESULT GetLogicalDocument(int32_t Index, IWorkspaceDocument** Document) override {
        *Document = ComPtr<IWorkspaceDocument>(Documents.at(size_t(Index))).Detach();
        return S_OK;
    }
};

// The editor's side, driven by a script line: "editor-search find|replace CODE" creates the
// dialog of that slot, prepares it for CODE, shows it and asks which command to run.
class FindReplDialogTest : public vcl::test::VclTest {
protected:
    FindReplDialogTest() {
        UseLuna = true;
        StartXPLibrary();
        InstallSearchDialogs();
        // The editor's own settings class, fresh for each test.
        SetSearchSettingsClass(nullptr);
        FreeSearchSettings();
        RegisterTestWorkspaceModule(FWorkspace.Get());
        // Any first word but "replace" opens the find dialog, so a misspelt one is not reported.
        // The code goes through std::stoi, which throws when the word does not begin with a
        // number.
        backend::RegisterPresenterCommand("editor-search", "find|replace CODE", "runs a search dialog as the editor does",
                                          [this](const std::vector<std::string>& a, std::string& e) {
                                              if (a.size() != 2) {
                                                  e = "usage";
                                                  return false;
                                              }
                                              RunDialog(a[0] == "replace", std::stoi(a[1]));
                                              return true;
                                          });
        backend::RegisterPresenterCommand("note-page", "", "records the page shown", [this](const auto&, std::string&) {
            NotePage();
            return true;
        });
        // The observer already installed is kept so that the destructor can put it back. Message
        // boxes land in FMessages by text alone; the button that answered them is dropped.
        FObserverBefore = vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& dialog, TModalResult, vcl::TDialogAnswer) { FMessages.push_back(dialog.Message); });
        FMain = Create<TForm>(nullptr, TCustomForm::TNew{});
        FMain->SetName("EditorForm");
        FMain->Show();
        Pump();
    }
    // The commands and the observer capture this, so they have to go before the fixture does; one
    // left registered would call into a destroyed object from a later test. The workspace module
    // is likewise withdrawn before FWorkspace is released.
    ~FindReplDialogTest() override {
        FMain->Free();
        vcl::HeadlessMessageDialogs().SetObserver(FObserverBefore);
        backend::UnregisterPresenterCommand("editor-search");
        backend::UnregisterPresenterCommand("note-page");
        RegisterTestWorkspaceModule(nullptr);
        FreeSearchSettings();
        RemoveSearchDialogs();
        FinishXPEdits();
        FinishXPExtEdits();
        FinishXPLibrary();
        UseLuna = false;
    }
    // Plays the editor's part from creation to the answer. FDialog is set only between creation
    // and the end of the modal showing, which is the span in which probe commands may read it.
    void RunDialog(bool replace, int code) {
        TCustomForm* form = (replace ? ReplaceDialogClass() : FindDialogClass())(nullptr);
        FDialog = dynamic_cast<TFindReplDlgForm*>(form);
        ASSERT_NE(nullptr, FDialog);
        form->Perform(EM_PREPARESEARCHDIALOG, 0, LPARAM(code));
        // Taken after the prepare message and before the showing, so it tells what the code alone
        // chose, untouched by the script's typing and clicks.
        FPrepared = Describe();
        // Does not return until the dialog closes. The script lines that follow editor-search run
        // inside this call, so a script has to end with a click or an answer that closes the
        // dialog.
        form->ShowModal();
        // The message takes the address of one byte. Starting from 0 makes an answer that was
        // never written show up as command 0. It must be asked before Free, while the form still
        // exists.
        uint8_t command = 0;
        form->Perform(EM_SEARCHDIALOGRESULT, 0, reinterpret_cast<LPARAM>(&command));
        FCommand = command;
        // Cleared before the form is freed, so the pointer never refers to a destroyed dialog.
        FDialog = nullptr;
        form->Free();
    }
    // The active page, the tabs shown and the caption.
    std::string Describe() {
        // Indexed by ActivePageIndex and by TPageIndex, so the order must match that enumeration.
        // The find dialog prepared for 68 gives "find-in-files [ find find-in-files ] Find Text":
        // the active page, the visible tabs in brackets, then the caption.
        static const char* names[] = {"find", "replace", "find-in-files", "replace-in-files"};
        std::string text = names[FDialog->ActivePageIndex()];
        text += " [";
        for (int i = 0; i < 4; ++i)
            if (FDialog->Page(TFindReplDlgForm::TPageIndex(i)).Sheet->TabVisible()) text += std::string(" ") + names[i];
        return text + " ] " + FDialog->Caption();
    }
    void NotePage() { FNoted.push_back(Describe()); }
    // Clears the errors first, so that the text printed by a failing assertion belongs to this
    // script only. The tests take 0 as success.
    int Run(const std::string& text) {
        std::istringstream lines(text);
        backend::TPresenterScript script(lines, "test");
        FErrors.clear();
        return script.Run(FErrors);
    }
    // Each pair is a path and whether that document is open; being in the project is taken as
    // given. The project joins the workspace's list in either case, but becomes the focused one
    // only on request.
    void AddProject(std::vector<std::pair<std::string, bool>> documents, bool focused) {
        auto project = MakeInterfaced<TProject>();
        for (const auto& [path, open] : documents) project->Documents.push_back(MakeInterfaced<TDocument>(path, true, open));
        FWorkspace->Projects.push_back(project);
        if (focused) FWorkspace->FocusedProject = project;
    }

    // Built by its initializer, before the constructor's body registers it as the workspace
    // module.
    ComPtr<TTestWorkspace> FWorkspace = MakeInterfaced<TTestWorkspace>();
    vcl::THeadlessMessageDialogs::TObserver FObserverBefore;
    TForm* FMain = nullptr;
    TFindReplDlgForm* FDialog = nullptr;
    std::string FPrepared;
    std::vector<std::string> FNoted;
    std::vector<std::string> FMessages;
    // A dialog's answer is one byte, 0 to 255, so -1 can only mean that no dialog has answered
    // yet.
    int FCommand = -1;
    std::string FErrors;
};

// The answered command follows the page and the button pressed, not the code that opened the
// dialog: 27 and 70 open the same replace page, where OK answers 27 and Replace All answers 70.
// Code 99 shows it too, since the find page's OK still answers 26.
TEST_F(FindReplDialogTest, EachCommandCodeShowsItsPageAndTheDialogAnswersTheCommandToRun) {
    struct Case {
        const char* Dialog;
        int Code;
        const char* Prepared;
        const char* Button;
        int Command;
    };
    const Case cases[] = {
        {"find", 26, "find [ find find-in-files ] Find Text", "btnOK", 26},
        {"find", 68, "find-in-files [ find find-in-files ] Find Text", "btnOK", 68},
        {"replace", 27, "replace [ replace replace-in-files ] Replace Text", "btnOK", 27},
        {"replace", 70, "replace [ replace replace-in-files ] Replace Text", "btnReplaceAll", 70},
        {"replace", 69, "replace-in-files [ replace replace-in-files ] Replace Text", "btnOK", 69},
        {"replace", 71, "replace-in-files [ replace replace-in-files ] Replace Text", "btnReplaceAll", 71},
        // An unknown code keeps the page the dialog chose.
        {"find", 99, "find [ find find-in-files ] Find Text", "btnOK", 26},
        {"replace", 0, "replace [ replace replace-in-files ] Replace Text", "btnReplaceAll", 70},
    };
    // No project is registered here, so the files pages fall back to directories, where a blank
    // mask would make OK refuse to close.
    SearchSettings().FileMask = "*.txt";  // the files pages search directories
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Dialog) + " " + std::to_string(c.Code));
        const std::string cls = std::string(c.Dialog) == "find" ? "TFindInFilesDlg" : "TReplaceInFilesDlg";
        // The type line names no field, so the text goes to whatever holds the focus. Finding
        // "needle" in TextToFind afterwards shows that the dialog gave the focus to the active
        // page's search text.
        ASSERT_EQ(0, Run("expect-modal " + cls + "\neditor-search " + c.Dialog + " " + std::to_string(c.Code) +
                         "\ntype needle\nclick " + c.Button + "\n"))
            << FErrors;
        EXPECT_EQ(c.Prepared, FPrepared);
        EXPECT_EQ(c.Command, FCommand);
        EXPECT_EQ("needle", SearchSettings().TextToFind);
        EXPECT_TRUE(FMessages.empty());
    }
}

TEST_F(FindReplDialogTest, ReplaceAllShowsOnlyOnTheReplacePagesAndMovesOk) {
    ASSERT_EQ(0, Run("expect-modal TReplaceInFilesDlg\neditor-search replace 27\nnote-page\nanswer cancel\n")) << FErrors;
    ASSERT_EQ(0, Run("expect-modal TFindInFilesDlg\neditor-search find 26\nnote-page\nanswer cancel\n")) << FErrors;
    // Checked inside the dialogs through their buttons' places.
    bool checked = false;
    // Captures a local by reference, so it must be unregistered before the test returns.
    backend::RegisterPresenterCommand("check-buttons", "", "", [&](const auto&, std::string&) {
        const bool replacing = FDialog->ActivePageIndex() == TFindReplDlgForm::piReplace ||
                               FDialog->ActivePageIndex() == TFindReplDlgForm::piReplaceInFiles;
        EXPECT_EQ(replacing, FDialog->btnReplaceAll->Visible());
        // OK stands at 8 beside a visible Replace All and at 88 without it, a shift of 80.
        EXPECT_EQ(replacing ? 8 : 88, FDialog->btnOK->Left());
        checked = true;
        return true;
    });
    for (const char* line : {"replace 27", "replace 69", "find 26", "find 68"}) {
        // Reset for each line, so that a probe which did not run cannot pass on the previous
        // line's result.
        checked = false;
        ASSERT_EQ(0, Run(std::string("expect-modal *\neditor-search ") + line + "\ncheck-buttons\nanswer cancel\n")) << FErrors;
        EXPECT_TRUE(checked) << line;
    }
    backend::UnregisterPresenterCommand("check-buttons");
}

TEST_F(FindReplDialogTest, WhereFallsBackToDirectoriesWithoutProjectOrOpenDocuments) {
    // Each flag starts as the opposite of what the first run expects, so a probe that never ran
    // fails the test. The first run's results are in turn the opposite of what the second expects.
    bool projectEnabled = true, openEnabled = true, directories = false, dirOptions = false;
    backend::RegisterPresenterCommand("check-where", "", "", [&](const auto&, std::string&) {
        TFindReplDlgForm::TPage& page = FDialog->Page(TFindReplDlgForm::piFindInFiles);
        projectEnabled = page.Project->Enabled();
        openEnabled = page.Open->Enabled();
        directories = page.Directories->Checked();
        dirOptions = page.FileMask->Enabled();
        return true;
    });
    ASSERT_EQ(0, Run("expect-modal *\neditor-search find 68\ncheck-where\nanswer cancel\n")) << FErrors;
    EXPECT_FALSE(projectEnabled);
    EXPECT_FALSE(openEnabled);
    EXPECT_TRUE(directories);
    EXPECT_TRUE(dirOptions);
    // A focused project of two documents, one of them open.
    AddProject({{"/work/a.txt", false}, {"/work/b.txt", true}}, true);
    EXPECT_EQ((std::vector<std::string>{"/work/a.txt", "/work/b.txt"}), FocusedProjectDocuments());
    EXPECT_EQ((std::vector<std::string>{"/work/b.txt"}), OpenProjectDocuments());
    // With a project focused the stored choice can be honoured, so Directories is unchecked and
    // the mask field goes disabled with it.
    SearchSettings().Target = stProjectDocs;
    ASSERT_EQ(0, Run("expect-modal *\neditor-search find 68\ncheck-where\nanswer cancel\n")) << FErrors;
    EXPECT_TRUE(projectEnabled);
    EXPECT_TRUE(openEnabled);
    EXPECT_FALSE(directories);
    EXPECT_FALSE(dirOptions) << "the directory options follow the Where choice";
    backend::UnregisterPresenterCommand("check-where");
}

TEST_F(FindReplDialogTest, ABlankTextKeepsTheDialogOpenAndCancelThenLeavesTheSharedSettings) {
    SearchSettings().TextToFind = "kept";
    SearchSettings().CaseSensitive = false;
    ASSERT_EQ(0, Run("expect-modal TFindInFilesDlg\neditor-search find 26\n"
                     "set hedFTextToFind Text \"\"\nclick chkFCaseSensitive\nclick btnOK\nnote-page\nclick btnCancel\n"))
        << FErrors;
    ASSERT_EQ(1u, FMessages.size());
    EXPECT_EQ("The search string can not be blank", FMessages[0]);
    // The note is taken after the refused click and needs a live dialog, so one entry shows that
    // OK did not close it.
    ASSERT_EQ(1u, FNoted.size()) << "still open after the refused OK";
    EXPECT_EQ("kept", SearchSettings().TextToFind);
    EXPECT_FALSE(SearchSettings().CaseSensitive);
}

// Three spaces count as blank. A refused OK stores nothing at all: the old mask stays, and the
// "needle" typed before it does not reach the settings either.
TEST_F(FindReplDialogTest, ABlankMaskKeepsAFilesSearchOpen) {
    SearchSettings().Target = stDirectories;
    SearchSettings().FileMask = "*.txt";
    ASSERT_EQ(0, Run("expect-modal TFindInFilesDlg\neditor-search find 68\ntype needle\n"
                     "set hedF2FileMask Text \"   \"\nclick btnOK\nnote-page\nclick btnCancel\n"))
        << FErrors;
    ASSERT_EQ(1u, FMessages.size());
    EXPECT_EQ("The file mask cannot be blank.", FMessages[0]);
    EXPECT_EQ("*.txt", SearchSettings().FileMask);
    EXPECT_EQ("", SearchSettings().TextToFind);
}

TEST_F(FindReplDialogTest, ConfirmingStoresThePagesValuesAndAddsTheTextsToTheirHistories) {
    ASSERT_EQ(0, Run("expect-modal TReplaceInFilesDlg\neditor-search replace 27\n"
                     "type needle\ntype hedRReplWith thread\nclick rbRBackward\nclick chkRRegExpr\nclick btnOK\n"))
        << FErrors;
    const TEditorSearchSettings& s = SearchSettings();
    EXPECT_EQ("needle", s.TextToFind);
    EXPECT_EQ("thread", s.ReplaceWith);
    EXPECT_EQ(srBackward, s.Direction);
    EXPECT_TRUE(s.RegularExpr);
    EXPECT_TRUE(s.ReplaceAll) << "OK on a replace page stores Replace All";
    EXPECT_EQ(27, FCommand);
    // The next dialog's history edit lists the text.
    std::vector<std::string> history;
    // Read from a second dialog, because the first form is already freed: the history has to live
    // outside the form that added to it.
    backend::RegisterPresenterCommand("read-history", "", "", [&](const auto&, std::string&) {
        TXPHistoryEdit* edit = FDialog->Page(TFindReplDlgForm::piReplace).TextToFind;
        for (int i = 0; i < edit->GetItems().Count(); ++i) history.push_back(edit->GetItems().Strings(i));
        return true;
    });
    ASSERT_EQ(0, Run("expect-modal *\neditor-search replace 27\nread-history\nanswer cancel\n")) << FErrors;
    backend::UnregisterPresenterCommand("read-history");
    EXPECT_EQ((std::vector<std::string>{"needle"}), history);
}

TEST_F(FindReplDialogTest, SwitchingBetweenTheFindPagesCarriesTheTextAndOptions) {
    bool carried = false;
    backend::RegisterPresenterCommand("switch-pages", "", "", [&](const auto&, std::string&) {
        TFindReplDlgForm::TPage& find = FDialog->Page(TFindReplDlgForm::piFind);
        TFindReplDlgForm::TPage& files = FDialog->Page(TFindReplDlgForm::piFindInFiles);
        find.TextToFind->SetText("carried");
        find.WholeWords->SetChecked(true);
        FDialog->pgcModes->SetActivePage(files.Sheet);
        // The test calls this itself after changing the active page; it is the step that carries
        // the values over to the page now shown.
        FDialog->PageChanged();
        carried = files.TextToFind->GetText() == "carried" && files.WholeWords->GetChecked();
        // A new text for the way back, so that the find page's own "carried" cannot pass for a
        // copy.
        files.TextToFind->SetText("back");
        FDialog->pgcModes->SetActivePage(find.Sheet);
        FDialog->PageChanged();
        carried = carried && find.TextToFind->GetText() == "back";
        return true;
    });
    ASSERT_EQ(0, Run("expect-modal *\neditor-search find 26\nswitch-pages\nanswer cancel\n")) << FErrors;
    backend::UnregisterPresenterCommand("switch-pages");
    EXPECT_TRUE(carried);
}

// A zero LPARAM is a null address: the handler has to notice it before writing its byte, and
// answer 0. The form is never prepared or shown.
TEST_F(FindReplDialogTest, TheResultMessageWithoutAByteToFillDoesNothing) {
    TCustomForm* form = FindDialogClass()(nullptr);
    EXPECT_EQ(0, form->Perform(EM_SEARCHDIALOGRESULT, 0, 0));
    form->Free();
}

// A separator already at the end is reused and a missing one is added, so "/data/" and "/data"
// give the same mask. The root is itself a separator and gets no second one.
TEST(FindReplFileMask, BrowsingAFolderGivesOneSeparatorBeforeTheMask) {
    EXPECT_EQ("/data/*.*", AllFilesIn("/data/"));
    EXPECT_EQ("/data/*.*", AllFilesIn("/data"));
    EXPECT_EQ("/*.*", AllFilesIn("/"));
}

}  // namespace
