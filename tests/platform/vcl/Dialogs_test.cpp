/*
 * Runs the message, open, save, font and folder dialogs and answers them from within the test.
 * Most tests queue steps with Then before the call that opens the dialog, because that call
 * returns only when the modal run has ended. The steps run in the order queued, each picking up
 * the dialog in the state the step before left it, and they click, type and choose items as a user
 * would. Files and folders are made in a temporary folder. Tests that replace hook points change a
 * table shared with other code, so they save it first and put it back.
 */
#include "platform/vcl/Dialogs.h"

#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclHookPoints.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class DialogsTest : public VclTest {
protected:
    // FSteps hears of modal runs until another observer is set, as the test of the file and font
    // hooks does.
    DialogsTest() { SetModalObserver(&FSteps); }
    // Runs a step on the form that is modal at that moment.
    void Then(std::function<void(TForm&)> step) {
        // The form is looked up when the step runs, not when it is queued, since the dialog does
        // not exist yet at that time. A form must have the focus by then, and it is taken to be a
        // TForm.
        FSteps.Steps.push_back([step] { step(*static_cast<TForm*>(Screen()->FocusedForm())); });
    }
    TStepObserver FSteps;
};

TEST_F(DialogsTest, AMessageDialogIsAFormWithItsTextIconAndButtonsAndAnswersWithTheButtonClicked) {
    // CreateMessageDialog only builds the form and starts no modal run, so the controls can be
    // looked at directly. The caller owns the form and frees it.
    TForm* form = CreateMessageDialog("Delete the file?", mtConfirmation, {mbYes, mbNo, mbCancel});
    EXPECT_TRUE(form->ClassType().InheritsFrom(MessageDialogFormClass));
    EXPECT_EQ("Confirm", form->Caption());
    EXPECT_EQ("Delete the file?", form->Find<TLabel>("Message")->Caption());
    ASSERT_NE(nullptr, form->Find<TControl>("Image"));
    auto* yes = form->Find<TButton>("Yes");
    auto* cancel = form->Find<TButton>("Cancel");
    ASSERT_NE(nullptr, yes);
    EXPECT_EQ("&Yes", yes->Caption());
    EXPECT_TRUE(yes->Default());
    // The Cancel property ties Escape to this button, which the second MessageDlg call below
    // depends on.
    EXPECT_TRUE(cancel->Cancel());
    EXPECT_EQ(nullptr, form->Find<TButton>("OK"));
    // The buttons sit in one row under the text, centred.
    auto* no = form->Find<TButton>("No");
    EXPECT_EQ(yes->Top(), no->Top());
    EXPECT_LT(yes->Left(), no->Left());
    EXPECT_GT(yes->Top(), form->Find<TLabel>("Message")->Top());
    // The gap left of the first button is compared with the gap right of the last one. One pixel
    // of difference is allowed because an odd remainder cannot be split evenly.
    const int left = yes->Left(), right = form->ClientWidth() - (cancel->Left() + cancel->Width());
    EXPECT_LE(std::abs(left - right), 1);
    form->Free();

    // Within this scope MessageDlg shows a real form that steps can click. Other tests leave the
    // headless presenter in place, which takes its answers from a queue.
    vcl::TMessageDialogPresenterScope scope(vcl::FormMessageDialogs());
    Then([this](TForm& f) { Click(f.Find<TControl>("No")); });
    EXPECT_EQ(mrNo, MessageDlg("Delete the file?", mtConfirmation, {mbYes, mbNo, mbCancel}));
    Then([this](TForm&) { Key(VK_ESCAPE); });
    EXPECT_EQ(mrCancel, MessageDlg("Delete the file?", mtConfirmation, {mbYes, mbNo, mbCancel}));
    // Two entries, not three: the form built by CreateMessageDialog at the start was never run
    // modally.
    EXPECT_EQ((std::vector<std::string>{"TMessageForm", "TMessageForm"}), FSteps.Started);
}

TEST_F(DialogsTest, TheOpenDialogListsTheFolderByFilterAndTakesATypedName) {
    velmora::test::TTempFolder temp;
    const std::filesystem::path root(temp.Path());
    std::filesystem::create_directory(root / "sub");
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "b.log") << "b";
    std::ofstream(root / "sub" / "c.txt") << "c";
    TOpenDialog dialog(nullptr);
    dialog.InitialDir = root.string();
    // The filter is a list of label and mask pairs. The first pair is in force, so only *.txt
    // files are listed.
    dialog.Filter = "Text files (*.txt)|*.txt|All files|*.*";
    dialog.Options.Include(ofFileMustExist);
    std::vector<std::string> listed;
    Then([&](TForm& f) {
        EXPECT_EQ("Open", f.Caption());
        TControl* list = f.Find<TControl>("List_Files");
        std::string error;
        // b.log exists in the folder but does not match *.txt, so it is not in the list and cannot
        // be chosen.
        EXPECT_FALSE(vcl::ChooseItem(*list, "b.log", error));
        // Folders are listed in brackets whatever the filter. Enter on one opens it and keeps the
        // dialog running, so the next step starts in "sub".
        EXPECT_TRUE(vcl::ChooseItem(*list, "[sub]", error));
        Key(VK_RETURN);
    });
    Then([&](TForm& f) {
        EXPECT_EQ((root / "sub").string(), f.Find<TLabel>("Label_Folder")->Caption());
        // ofFileMustExist makes OK refuse this name. The run goes on, and the third step works on
        // the same dialog.
        f.Find<TEdit>("Edit_FileName")->SetText("missing.txt");
        Click(f.Find<TControl>("Button_OK"));
    });
    // A missing file is refused with a message and the dialog stays.
    Then([&](TForm& f) {
        f.Find<TEdit>("Edit_FileName")->SetText("c.txt");
        Click(f.Find<TControl>("Button_OK"));
    });
    EXPECT_TRUE(dialog.Execute());
    // The bare name "c.txt" was completed with the folder shown at that moment, not with
    // InitialDir.
    EXPECT_EQ((root / "sub" / "c.txt").string(), dialog.FileName);
    EXPECT_EQ(1, dialog.FilterIndex);
}

TEST_F(DialogsTest, TheSaveDialogAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    velmora::test::TTempFolder temp;
    const std::filesystem::path root(temp.Path());
    std::ofstream(root / "report.csv") << "x";
    TSaveDialog dialog(nullptr);
    dialog.InitialDir = root.string();
    dialog.DefaultExt = "csv";
    dialog.Options.Include(ofOverwritePrompt);
    // This answers the question about replacing. "report" becomes report.csv, which exists, so the
    // dialog asks, gets No and stays open. "summary" becomes summary.csv, which does not exist, so
    // no second answer is needed.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    Then([&](TForm& f) {
        EXPECT_EQ("Save As", f.Caption());
        f.Find<TEdit>("Edit_FileName")->SetText("report");
        Click(f.Find<TControl>("Button_OK"));  // refused: not replaced
    });
    Then([&](TForm& f) {
        f.Find<TEdit>("Edit_FileName")->SetText("summary");
        Click(f.Find<TControl>("Button_OK"));
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ((root / "summary.csv").string(), dialog.FileName);
    // If the dialog had not asked, mrNo would still be in the queue.
    EXPECT_EQ(0u, vcl::HeadlessMessageDialogs().PendingAnswers());
}

TEST_F(DialogsTest, TheFontDialogGivesBackTheChosenFontOnlyOnOK) {
    TFontDialog dialog(nullptr);
    dialog.Font().SetName("Tahoma");
    dialog.Font().SetSize(8);
    Then([&](TForm& f) {
        std::string error;
        EXPECT_TRUE(vcl::ChooseItem(*f.Find<TControl>("List_Fonts"), "Verdana", error));
        // For a check box, "checked" is the item that ticks it.
        EXPECT_TRUE(vcl::ChooseItem(*f.Find<TControl>("Check_Bold"), "checked", error));
        f.Find<TEdit>("Edit_Size")->SetText("12");
        // Cancel comes after all the changes, so the dialog must have kept them apart from its
        // Font until OK.
        Click(f.Find<TControl>("Button_Cancel"));
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ("Tahoma", dialog.Font().Name());
    // The same choices are made again, now ending with OK, so the button is the only difference
    // between the two runs.
    Then([&](TForm& f) {
        std::string error;
        vcl::ChooseItem(*f.Find<TControl>("List_Fonts"), "Verdana", error);
        vcl::ChooseItem(*f.Find<TControl>("Check_Bold"), "checked", error);
        f.Find<TEdit>("Edit_Size")->SetText("12");
        Click(f.Find<TControl>("Button_OK"));
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ("Verdana", dialog.Font().Name());
    EXPECT_EQ(12, dialog.Font().Size());
    EXPECT_TRUE(dialog.Font().Style().Contains(fsBold));
}

TEST_F(DialogsTest, TheFolderDialogStaysBelowItsRoot) {
    velmora::test::TTempFolder temp;
    const std::filesystem::path root(temp.Path());
    std::filesystem::create_directories(root / "one" / "two");
    // The string goes in as the starting folder and comes back as the answer.
    std::string directory = (root / "one").string();
    Then([&](TForm& f) {
        // Starting in root/one, Up is enabled. One click leads to the root, where it is disabled,
        // so the user cannot climb out.
        EXPECT_TRUE(f.Find<TButton>("Button_Up")->Enabled());
        Click(f.Find<TControl>("Button_Up"));
        EXPECT_FALSE(f.Find<TButton>("Button_Up")->Enabled());
        std::string error;
        EXPECT_TRUE(vcl::ChooseItem(*f.Find<TControl>("List_Folders"), "one", error));
        Click(f.Find<TControl>("Button_OK"));
    });
    EXPECT_TRUE(SelectDirectory("Pick", root.string(), directory));
    EXPECT_EQ((root / "one").string(), directory);
}

TEST_F(DialogsTest, TheFolderDialogsOptionsAddANewFolderButtonFilesATypedPathAndAPlace) {
    velmora::test::TTempFolder temp;
    const std::filesystem::path root(temp.Path());
    // "New Folder" is already taken, which forces the button to find another name.
    std::filesystem::create_directories(root / "one" / "New Folder");
    std::ofstream(root / "one" / "notes.txt") << "n";
    auto* owner = Create<TForm>(nullptr, TCustomForm::TNew{});
    owner->SetBounds(100, 100, 200, 100);
    owner->Show();
    Pump();
    TSelectDirOptions options;
    options.NewFolderButton = true;
    options.IncludeFiles = true;
    options.EditBox = true;
    options.Selection = (root / "one").string();
    options.Owner = owner->Handle();
    std::vector<std::string> typed;
    // The callback hears a typed path that cannot be resolved. Returning false, as for "refused",
    // keeps the dialog open.
    options.ValidateFailed = [&](const std::string& text) {
        typed.push_back(text);
        return text != "refused";
    };
    // The string starts empty, so the starting folder comes from options.Selection.
    std::string directory;
    Then([&](TForm& f) {
        // Opened at the selection, centred on the screen of the active window.
        EXPECT_EQ((root / "one").string(), f.Find<TLabel>("Label_Folder")->Caption());
        // The test screen is 1024 wide. A dialog 400 wide would start at 312, whatever the owner's
        // own position of 100.
        EXPECT_EQ((1024 - f.Width()) / 2, f.Left());
        std::vector<std::string> items;
        std::string error;
        ASSERT_TRUE(vcl::ListItems(*f.Find<TControl>("List_Folders"), items, error)) << error;
        EXPECT_EQ((std::vector<std::string>{"New Folder", "notes.txt"}), items);
        // The new folder takes the next free name and is selected.
        Click(f.Find<TControl>("Button_NewFolder"));
        EXPECT_TRUE(std::filesystem::is_directory(root / "one" / "New Folder (2)"));
        ASSERT_TRUE(vcl::ListItems(*f.Find<TControl>("List_Folders"), items, error)) << error;
        EXPECT_EQ((std::vector<std::string>{"New Folder", "New Folder (2)", "notes.txt"}), items);
        // A refused path keeps the dialog open.
        f.Find<TEdit>("Edit_Folder")->SetText("refused");
        Click(f.Find<TControl>("Button_OK"));
        EXPECT_TRUE(f.Visible());
        // A file is an answer when files are listed.
        f.Find<TEdit>("Edit_Folder")->SetText("notes.txt");
        Click(f.Find<TControl>("Button_OK"));
    });
    EXPECT_TRUE(SelectDirectory("Pick", root.string(), directory, options));
    EXPECT_EQ((root / "one" / "notes.txt").string(), directory);
    // "notes.txt" is found in the folder shown, so the callback does not hear of it.
    EXPECT_EQ((std::vector<std::string>{"refused"}), typed);
    owner->Free();
}

TEST_F(DialogsTest, FileMasksMatchNamesIgnoringCase) {
    // A semicolon separates masks, and a mask must cover the whole name, so "a.txt.bak" fails
    // "*.txt". A question mark takes one character: "ab.c" fits "a?.c", "abc.c" does not. "*.*"
    // also takes "x", which has no dot. "*" takes even an empty name, while an empty mask list
    // takes nothing.
    const struct {
        const char* Name;
        const char* Masks;
        bool Matches;
    } cases[] = {{"a.TXT", "*.txt", true},      {"a.txt.bak", "*.txt", false}, {"data.csv", "*.txt;*.csv", true},
                 {"x", "*.*", true},             {"ab.c", "a?.c", true},         {"abc.c", "a?.c", false},
                 {"", "*", true},                {"name", "", false}};
    for (const auto& c : cases) EXPECT_EQ(c.Matches, MatchesFileMask(c.Name, c.Masks)) << c.Name << " " << c.Masks;
}

// ---- What hooks on the dialogs hear ----

// Records what reaches the toolkit's hook points of the dialogs, then runs their own routines.
struct THookPointRecorder {
    // The hooks are static functions with no object of their own, so their records are static too
    // and outlive a test. A test must clear the lists it compares before setting the hooks.
    static inline std::vector<std::string> Heard;
    static inline std::vector<HWND> Parents;
    static UINT_PTR FileHook(HWND window, UINT message, WPARAM, LPARAM lParam) {
        // lParam points to an NMHDR only for WM_NOTIFY, so the message has to be tested first.
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_INITDONE) {
            Heard.push_back("CDN_INITDONE");
            Parents.push_back(reinterpret_cast<HWND>(GetWindowLongPtrW(window, GWLP_HWNDPARENT)));
        }
        // Zero leaves the message to the dialog's default handling.
        return 0;
    }
    static void FontProc(TFontDialog& dialog, TMessage& message) {
        if (message.Msg == WM_INITDIALOG) {
            Heard.push_back("WM_INITDIALOG");
            Parents.push_back(dialog.Form() ? dialog.Form()->Handle() : nullptr);
        }
    }
    static void ShowingChanged(TCustomForm& form, TMessage& message) {
        // Only the change to visible is recorded; hiding the form comes through here as well. The
        // default handler must still run, or the form would not really be shown.
        if (form.Showing()) Heard.push_back("showing " + form.ClassName() + " " + form.Caption());
        TCustomForm::DefaultShowingChangedHandler(form, message);
    }
};

// Ends every modal run at once, with the form's window and owner as it began.
class TStartObserver : public TModalObserver {
public:
    std::vector<HWND> Windows, Owners;
    // The handles are copied now because the dialog's form may be gone when the test compares
    // them. Returning false ends the run without an answer, so Execute returns false.
    bool ModalStarted(TCustomForm& form) override {
        Windows.push_back(form.Handle());
        Owners.push_back(GetWindow(form.Handle(), GW_OWNER));
        return false;
    }
    bool ModalStep(TCustomForm&) override { return false; }
    bool MenuStarted(TPopupMenu&) override { return false; }
    bool MenuStep(TPopupMenu&) override { return false; }
    bool TrackStep(const std::string&) override { return false; }
};

TEST_F(DialogsTest, FileAndFontDialogsTellTheirHooksOfTheirStartAndRunOwnedByTheGivenWindow) {
    TVclHookPoints saved = VclHookPoints();
    THookPointRecorder::Heard.clear();
    THookPointRecorder::Parents.clear();
    VclHookPoints().FileDialogHookProc = &THookPointRecorder::FileHook;
    VclHookPoints().FontDialogWndProc = &THookPointRecorder::FontProc;
    TStartObserver observer;
    // This takes the place of FSteps, so no steps are needed for the two dialogs.
    SetModalObserver(&observer);
    auto* owner = Create<TForm>(nullptr, TCustomForm::TNew{});
    owner->Show();
    TOpenDialog open(nullptr);
    EXPECT_FALSE(open.Execute(owner->Handle()));
    TFontDialog font(nullptr);
    EXPECT_FALSE(font.Execute());  // owned by the active form
    VclHookPoints() = saved;
    EXPECT_EQ((std::vector<std::string>{"CDN_INITDONE", "WM_INITDIALOG"}), THookPointRecorder::Heard);
    // The notice comes through a child of the dialog's window; both dialogs run owned by the form.
    ASSERT_EQ(2u, observer.Windows.size());
    EXPECT_EQ((std::vector<HWND>{observer.Windows[0], observer.Windows[1]}), THookPointRecorder::Parents);
    EXPECT_EQ((std::vector<HWND>{owner->Handle(), owner->Handle()}), observer.Owners);
    owner->Free();
}

TEST_F(DialogsTest, HeadlessMessageBoxesAreShownAsMessageFormsForAnInstant) {
    auto* active = Create<TForm>(nullptr, TCustomForm::TNew{});
    active->Show();
    Pump();
    TVclHookPoints saved = VclHookPoints();
    THookPointRecorder::Heard.clear();
    // Set only after the active form is shown, so that form leaves no entry and the single one
    // expected is the message box.
    VclHookPoints().FormShowingChanged = &THookPointRecorder::ShowingChanged;
    // No step is queued: the headless presenter gives this answer itself, though the form does
    // appear for a moment.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    const TModalResult answer = MessageDlg("Go on?", mtConfirmation, {mbYes, mbNo});
    VclHookPoints() = saved;
    EXPECT_EQ(mrYes, answer);
    EXPECT_EQ((std::vector<std::string>{"showing TMessageForm Confirm"}), THookPointRecorder::Heard);
    // The box is gone and the window that was active is again.
    EXPECT_EQ(active->Handle(), GetActiveWindow());
    active->Free();
}

}  // namespace
