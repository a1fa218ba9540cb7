#include "platform/backend/HeadlessPresenter.h"

#include "platform/backend/ScriptDriver.h"
#include "platform/gdi/Surface.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using namespace velmora::backend;
using namespace velmora::vcl::test;

const TFormFileRegistrar AskFile("Form_Ask.dfm", R"(object AskDialog: TAskDialog
  BorderStyle = bsDialog
  Caption = 'Ask'
  ClientHeight = 70
  ClientWidth = 200
  object Edit_Name: TEdit
    Left = 8
    Top = 8
    Width = 180
    TabOrder = 0
  end
  object Button_OK: TButton
    Left = 8
    Top = 40
    Caption = 'OK'
    Default = True
    ModalResult = mrOk
    TabOrder = 1
  end
end
)");

const TFormFileRegistrar MainFile("Form_Main.dfm", R"(object MainForm: TMainForm
  Left = 10
  Top = 10
  BorderStyle = bsSingle
  Caption = 'Main'
  ClientHeight = 120
  ClientWidth = 240
  object Button_Open: TButton
    Left = 8
    Top = 8
    Caption = 'Open'
    OnClick = OpenClick
  end
  object Label_Result: TLabel
    Left = 8
    Top = 40
    Caption = '-'
  end
  object Panel_Menu: TPanel
    Left = 8
    Top = 60
    Width = 100
    Height = 40
    PopupMenu = Menu
  end
  object Menu: TPopupMenu
    object Item_Hello: TMenuItem
      Caption = '&Hello'
      OnClick = HelloClick
    end
  end
end
)");

class TAskDialog : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TAskDialog::Class = ClassInfoOf<TAskDialog>("TAskDialog", &TForm::Class);

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* owner) : TForm(owner) {
        PublishMethod("OpenClick", TNotifyEvent([this](TObject*) {
            TAskDialog* dialog = Create<TAskDialog>(nullptr);
            const TModalResult result = dialog->ShowModal();
            Find<TLabel>("Label_Result")->SetCaption(dialog->Find<TEdit>("Edit_Name")->Text() + "/" + std::to_string(result));
            dialog->Free();
        }));
        PublishMethod("HelloClick", TNotifyEvent([this](TObject*) { Find<TLabel>("Label_Result")->SetCaption("hello"); }));
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TMainForm::Class = ClassInfoOf<TMainForm>("TMainForm", &TForm::Class);

class HeadlessPresenterTest : public VclTest {
protected:
    HeadlessPresenterTest() {
        FMain = Create<TMainForm>(nullptr);
        FMain->Show();
        Pump();
    }
    ~HeadlessPresenterTest() override { FMain->Free(); }
    int Run(const std::string& text) {
        std::istringstream lines(text);
        TPresenterScript script(lines, "test");
        return script.Run(FErrors);
    }
    std::string Result() { return FMain->Find<TLabel>("Label_Result")->Caption(); }
    // The script fails, with that one error.
    void ExpectFails(const std::string& text, const std::string& error) {
        SCOPED_TRACE(text);
        EXPECT_EQ(2, Run(text));
        EXPECT_EQ(error, FErrors);
    }
    TMainForm* FMain;
    std::string FErrors;
};

TEST_F(HeadlessPresenterTest, AScriptedDialogIsFilledByTypingAndClosedByAClick) {
    EXPECT_EQ(0, Run("expect-modal TAskDialog\n"
                     "click Button_Open\n"
                     "type Edit_Name \"Big widget\"\n"
                     "click AskDialog.Button_OK\n"
                     "check MainForm.Label_Result Caption \"Big widget/1\"\n"))
        << FErrors;
    EXPECT_EQ("Big widget/1", Result());
}

TEST_F(HeadlessPresenterTest, AnUnexpectedModalFailsTheScriptAtOnce) {
    const uint64_t before = win::TickCountMs();
    EXPECT_EQ(2, Run("click Button_Open\nclick Button_Open\n"));
    EXPECT_EQ("test:1: unexpected modal form TAskDialog \"Ask\"", FErrors);
    EXPECT_EQ("/2", Result());  // closed with Cancel at once
    EXPECT_EQ(before, win::TickCountMs());
}

TEST_F(HeadlessPresenterTest, AModalStillOpenWhenTheScriptEndsFailsIt) {
    EXPECT_EQ(2, Run("expect-modal TAskDialog\nclick Button_Open\ntype x\n"));
    EXPECT_EQ("test:3: the script ended while TAskDialog \"Ask\" was open", FErrors);
}

TEST_F(HeadlessPresenterTest, AnExpectedModalMayBeAnsweredAtOnce) {
    EXPECT_EQ(0, Run("expect-modal AskDialog cancel\nclick Button_Open\n")) << FErrors;
    EXPECT_EQ("/2", Result());
    EXPECT_EQ(0, Run("expect-modal *\nclick Button_Open\nanswer yes\n")) << FErrors;
    EXPECT_EQ("/6", Result());
}

// The caption names a form too, as the messages print it: TAskDialog "Ask".
TEST_F(HeadlessPresenterTest, AnExpectedModalMayBeNamedByItsCaption) {
    EXPECT_EQ(0, Run("expect-modal Ask cancel\nclick Button_Open\n")) << FErrors;
    EXPECT_EQ("/2", Result());
    EXPECT_EQ(0, Run("expect-modal \"ask\"\nclick Button_Open\ntype Edit_Name x\nanswer ok\n")) << FErrors;
    EXPECT_EQ("x/1", Result());
    EXPECT_EQ(2, Run("expect-modal \"Ask me\"\nclick Button_Open\n"));
    EXPECT_EQ("test:2: unexpected modal form TAskDialog \"Ask\" (expected Ask me)", FErrors);
}

// A script that announced a dialog or menu which never came has not done what it says.
TEST_F(HeadlessPresenterTest, AnExpectationNoModalRunMetFailsTheScriptAtItsEnd) {
    const struct {
        const char* Script;
        const char* Error;
    } cases[] = {
        {"expect-modal TAskDialog ok\n", "test:1: expect-modal TAskDialog mrOk met no modal form"},
        {"# the first is met, the second not\n"
         "expect-modal AskDialog cancel\nclick Button_Open\nexpect-modal TAskDialog yes\npump\n",
         "test:4: expect-modal TAskDialog mrYes met no modal form"},
        {"expect-modal *\n", "test:1: expect-modal * met no modal form"},
        {"expect-menu\nclick Button_Open\n", "test:2: unexpected modal form TAskDialog \"Ask\" (expected menu)"},
        {"expect-menu\n", "test:1: expect-menu met no popup menu"},
    };
    for (const auto& c : cases) ExpectFails(c.Script, c.Error);
    // Nothing is left over for the next run.
    EXPECT_EQ(0, Run("expect-modal AskDialog cancel\nclick Button_Open\n")) << FErrors;
}

// Two panels of the form each own a button of one name, as two tab frames own a grid of one name.
// The short name means the one that shows; two shown are ambiguous, and the error names them as
// their owners qualify them; with none shown it is the first, as before.
TEST_F(HeadlessPresenterTest, AShortNameMeansTheControlThatShows) {
    std::vector<std::string> clicked;
    TPanel* panels[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "Panel_A" : "Panel_B";
        panels[i] = Create<TPanel>(FMain);
        panels[i]->SetName(name);
        panels[i]->SetBounds(120, 8 + 50 * i, 100, 40);
        panels[i]->SetParent(FMain);
        auto* button = Create<TButton>(panels[i]);
        button->SetName("Button_Twin");
        button->SetBounds(4, 4, 80, 24);
        button->SetParent(panels[i]);
        button->OnClick = [&clicked, name](TObject*) { clicked.push_back(name); };
    }
    Pump();
    EXPECT_EQ(2, Run("click Button_Twin\n"));
    EXPECT_EQ("test:1: Button_Twin names several shown controls; name one: Panel_A.Button_Twin Panel_B.Button_Twin", FErrors);
    EXPECT_EQ(0, Run("click Panel_B.Button_Twin\n")) << FErrors;
    panels[0]->SetVisible(false);
    EXPECT_EQ(0, Run("click Button_Twin\ncheck Button_Twin Left 4\n")) << FErrors;
    EXPECT_EQ((std::vector<std::string>{"Panel_B", "Panel_B"}), clicked);
    panels[1]->SetVisible(false);
    panels[0]->SetVisible(true);
    EXPECT_EQ(0, Run("click Button_Twin\n")) << FErrors;
    panels[0]->SetVisible(false);
    EXPECT_EQ(0, Run("check Button_Twin Visible True\n")) << FErrors << " (the first when none shows)";
    EXPECT_EQ((std::vector<std::string>{"Panel_B", "Panel_B", "Panel_A"}), clicked);
}

TEST_F(HeadlessPresenterTest, AContextMenuIsDrivenBySelectingItsItem) {
    EXPECT_EQ(0, Run("expect-menu\nrclick Panel_Menu\nselect menu Hello\n")) << FErrors;
    EXPECT_EQ("hello", Result());
    EXPECT_EQ(2, Run("rclick Panel_Menu\n"));
    EXPECT_EQ("test:1: unexpected popup menu Menu: expect-menu comes before the line that opens a menu", FErrors);
}

// A menu nobody announced fails its line, which names the menu as the script knows it (its name,
// else the control it pops up for, else its owner: a frame's command menu has no name) and says
// what comes first; with a form announced instead, that form.
TEST_F(HeadlessPresenterTest, AnUnannouncedMenuIsNamedAndTheErrorSaysExpectMenuComesFirst) {
    auto addItem = [](TPopupMenu* menu) {
        auto* item = new TMenuItem(menu);
        item->SetCaption("Item");
        menu->Items()->Add(item);
    };
    auto* nameless = new TPopupMenu(FMain);
    addItem(nameless);
    auto* panel = Create<TPanel>(FMain);
    panel->SetName("Panel_Nameless");
    panel->SetBounds(120, 8, 100, 40);
    panel->SetParent(FMain);
    panel->SetPopupMenu(nameless);
    auto* owned = new TPopupMenu(FMain);
    addItem(owned);
    auto* button = Create<TButton>(FMain);
    button->SetName("Button_Pops");
    button->SetBounds(120, 60, 80, 24);
    button->SetParent(FMain);
    button->OnClick = [owned](TObject*) { owned->Popup(130, 70); };
    Pump();
    const struct {
        const char* Script;
        const char* Error;
    } cases[] = {
        {"rclick Panel_Menu\n", "test:1: unexpected popup menu Menu: expect-menu comes before the line that opens a menu"},
        {"rclick Panel_Nameless\n",
         "test:1: unexpected popup menu of Panel_Nameless: expect-menu comes before the line that opens a menu"},
        {"click Button_Pops\n", "test:1: unexpected popup menu of MainForm: expect-menu comes before the line that opens a menu"},
        {"expect-modal TAskDialog\nrclick Panel_Nameless\n",
         "test:2: unexpected popup menu of Panel_Nameless (expected TAskDialog): expect-menu comes before the line that "
         "opens a menu"},
    };
    for (const auto& c : cases) ExpectFails(c.Script, c.Error);
    EXPECT_EQ(0, Run("expect-menu\nclick Button_Pops\nselect menu Item\n")) << FErrors;
}

// Every command that names a control or a form takes a form's caption where it takes the form's
// name, as expect-modal does: blanks and dots in it, alone or with a control's name after it. A
// caption no form has is no control.
TEST_F(HeadlessPresenterTest, EveryCommandOnAControlTakesAFormsCaption) {
    velmora::test::TTempFolder temp;
    TAskDialog* dialog = Create<TAskDialog>(nullptr);
    dialog->SetCaption("Ask me. Now");
    dialog->Show();
    Pump();
    // What bounds and focusable print is not what this test reads.
    const TPresenterOutput output = SetPresenterOutput([](const std::string&) {});
    std::vector<std::string> covered;
    for (const TPresenterCommand& command : PresenterCommands()) {
        // The first way of writing it, every optional word given.
        std::istringstream usage(command.Usage.substr(0, command.Usage.find(" | ")));
        std::vector<std::string> words;
        for (std::string word; usage >> word;) {
            std::erase(word, '[');
            std::erase(word, ']');
            if (word.ends_with("...")) word.resize(word.size() - 3);
            if (!word.empty()) words.push_back(word);
        }
        const auto namesAControl = [](const std::string& w) {
            return w == "CONTROL" || w == "FORM" || w == "TREE" || w == "COOLBAR";
        };
        if (std::none_of(words.begin(), words.end(), namesAControl)) continue;
        covered.push_back(command.Name);
        for (const std::string target : {"\"Ask me. Now\"", "\"ask ME. now.Edit_Name\""}) {
            std::string line = command.Name;
            for (const std::string& w : words)
                line += " " + (namesAControl(w) ? target : w == "FILE" ? (temp.Path() / "file").string() : std::string("1"));
            SCOPED_TRACE(line);
            Run(line + "\n");
            EXPECT_EQ(std::string::npos, FErrors.find("no control")) << FErrors;
        }
    }
    for (const char* name : {"click", "type", "focusable", "focus", "check", "set", "png", "bounds", "treelist-dump",
                             "coolbar-chevron"})
        EXPECT_NE(covered.end(), std::find(covered.begin(), covered.end(), name)) << name;
    EXPECT_EQ(0, Run("set \"Ask me. Now.Edit_Name\" Text hello\ncheck AskDialog.Edit_Name Text hello\n"
                     "check \"Ask me. Now\" Caption \"Ask me. Now\"\n"))
        << FErrors;
    EXPECT_EQ(2, Run("focusable \"Ask me not\"\n"));
    EXPECT_EQ("test:1: no control Ask me not", FErrors);
    SetPresenterOutput(output);
    dialog->Free();
}

TEST_F(HeadlessPresenterTest, KeysAdvanceTheClockAndPictures) {
    velmora::test::TTempFolder temp;
    const std::string png = (temp.Path() / "main.png").string();
    auto* timer = new TTimer(FMain);
    int ticks = 0;
    timer->SetInterval(100);
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    EXPECT_EQ(0, Run("advance 350\n"
                     "expect-modal TAskDialog\n"
                     "key Enter\n"  // the Open button has the focus
                     "key Shift+Tab Tab\n"
                     "type abc\n"
                     "key Enter\n"
                     "png " + png + " MainForm\n"))
        << FErrors;
    EXPECT_EQ(3, ticks);
    EXPECT_EQ("abc/1", Result());
    std::string error;
    HBITMAP picture = gdi::LoadBitmapFromPng(png, &error);
    ASSERT_NE(nullptr, picture) << error;
    EXPECT_EQ(FMain->Width(), gdi::BitmapPixels(picture).Width);
    DeleteObject(picture);
}

TEST_F(HeadlessPresenterTest, SetStoresAPropertyAsCheckReadsIt) {
    EXPECT_EQ(0, Run("set MainForm.Label_Result Caption \"It's set\"\n"
                     "check MainForm.Label_Result Caption \"It's set\"\n"
                     "set Button_Open Enabled False\n"
                     "set Panel_Menu Color clRed\n"
                     "set Panel_Menu Width 77\n"
                     "set Panel_Menu Font.Style [fsBold]\n"
                     "set Panel_Menu Align alBottom\n"))
        << FErrors;
    EXPECT_EQ("It's set", Result());
    EXPECT_FALSE(FMain->Find<TButton>("Button_Open")->Enabled());
    auto* panel = FMain->Find<TPanel>("Panel_Menu");
    EXPECT_EQ(clRed, panel->Color());
    EXPECT_EQ(alBottom, panel->Align());
    EXPECT_TRUE(panel->Font().Style().Contains(fsBold));
    EXPECT_EQ(FMain->ClientWidth(), panel->Width());  // aligned after the width was set
    const struct {
        const char* Script;
        const char* Error;
    } cases[] = {
        {"set Button_Open Enabled maybe\n", "test:1: cannot set Enabled to \"maybe\""},
        {"set Panel_Menu Width wide\n", "test:1: cannot set Width to \"wide\""},
        {"set Panel_Menu Align alSideways\n", "test:1: cannot set Align to \"alSideways\""},
        {"set Panel_Menu Font.Style [fsBold,fsWide]\n", "test:1: cannot set Style to \"[fsBold,fsWide]\""},
        {"set Panel_Menu Nothing 1\n", "test:1: Panel_Menu has no property Nothing"},
        {"set Nowhere Caption x\n", "test:1: no control Nowhere"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(2, Run(c.Script)) << c.Script;
        EXPECT_EQ(c.Error, FErrors);
    }
}

// Behind the dialog the commands that act on a control by name change nothing and fail, naming
// the control, where no person could act: the main form's button takes no focus and no text (the
// text went into the dialog's edit), its panel no property and no files.
TEST_F(HeadlessPresenterTest, CommandsOnAControlBehindAModalFormFailAndChangeNothing) {
    const std::string behind = " takes no input: a window it lies in is disabled (as behind a modal form)";
    const struct {
        const char* Line;
        const char* Control;
    } cases[] = {
        {"focus MainForm.Button_Open", "MainForm.Button_Open"},
        {"type MainForm.Button_Open x", "MainForm.Button_Open"},
        {"set MainForm.Panel_Menu Width 50", "MainForm.Panel_Menu"},
        {"drop MainForm.Panel_Menu notes.txt", "MainForm.Panel_Menu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(2, Run(std::string("expect-modal TAskDialog\nclick Button_Open\n") + c.Line + "\nclick AskDialog.Button_OK\n"));
        EXPECT_EQ("test:3: " + std::string(c.Control) + behind, FErrors);
        EXPECT_EQ("/2", Result()) << "the dialog's edit got no text and the script closed it";
        EXPECT_EQ(100, FMain->Find<TPanel>("Panel_Menu")->Width());
    }
    // A disabled control's own properties are still set.
    EXPECT_EQ(0, Run("set Button_Open Enabled False\nset Button_Open Enabled True\n")) << FErrors;
    EXPECT_TRUE(FMain->Find<TButton>("Button_Open")->Enabled());
}

// What a line lets out fails that line with its class and message, at its level or inside a modal
// form it runs in (the form closes as a failed script closes it); the next script runs.
TEST_F(HeadlessPresenterTest, AnExceptionALineLetsOutFailsOnlyThatLine) {
    RegisterPresenterCommand("test-throw", "KIND", "throws", [](const std::vector<std::string>& a, std::string&) -> bool {
        if (a[0] == "vcl") throw EInvalidOperation("Cannot focus a disabled or invisible window");
        if (a[0] == "std") throw std::out_of_range("index 9 out of range");
        throw 7;
    });
    const struct {
        const char* Script;
        const char* Error;
        const char* Result;
    } cases[] = {
        {"set Label_Result Caption before\ntest-throw vcl\nset Label_Result Caption never\n",
         "test:2: EInvalidOperation: Cannot focus a disabled or invisible window", "before"},
        {"set Label_Result Caption before\ntest-throw std\n", "test:2: index 9 out of range", "before"},
        {"set Label_Result Caption before\ntest-throw other\n", "test:2: an exception of an unknown kind", "before"},
        {"expect-modal TAskDialog\nclick Button_Open\ntype Edit_Name x\ntest-throw vcl\n",
         "test:4: EInvalidOperation: Cannot focus a disabled or invisible window", "x/2"},
    };
    for (const auto& c : cases) {
        ExpectFails(c.Script, c.Error);
        EXPECT_EQ(c.Result, Result());
        EXPECT_EQ(0, Run("set Label_Result Caption alive\ncheck Label_Result Caption alive\n")) << FErrors;
    }
    EXPECT_TRUE(UnregisterPresenterCommand("test-throw"));
}

// A line aimed at a control no person could reach now fails at its line saying why, and changes
// nothing: the control hidden, on a hidden form, or disabled (the host's sessions add the panel's
// places and a held caption drag). Each place is undone before the next row.
TEST_F(HeadlessPresenterTest, ALineAimedAtAControlNoPersonCouldReachFailsSayingWhy) {
    auto* edit = Create<TEdit>(FMain);
    edit->SetName("Edit_Note");
    edit->SetBounds(120, 8, 100, 21);
    edit->SetParent(FMain);
    Pump();
    const struct {
        const char* Place;
        const char* Apply;
        const char* Undo;
        const char* Why;  // how the refusal ends
    } places[] = {
        {"hidden", "set Edit_Note Visible False", "set Edit_Note Visible True", "Edit_Note is not visible"},
        {"on a hidden form", "set MainForm Visible False", "set MainForm Visible True", "Edit_Note is not visible"},
        {"disabled", "set Edit_Note Enabled False", "set Edit_Note Enabled True", "Edit_Note is disabled"},
    };
    // (set, which still sets a hidden or disabled control's own properties, has the host's table.)
    const char* const lines[] = {
        "click Edit_Note", "dblclick Edit_Note", "focus Edit_Note", "type Edit_Note abc", "select Edit_Note abc",
        "drop Edit_Note notes.txt",
    };
    for (const auto& place : places)
        for (const auto& line : lines) {
            SCOPED_TRACE(std::string(line) + " " + place.Place);
            edit->SetText("");
            EXPECT_EQ(2, Run(std::string(place.Apply) + "\n" + line + "\n"));
            EXPECT_EQ("test:2: " + std::string(place.Why), FErrors);
            // Undone by a script of its own: the failed line ended the first.
            EXPECT_EQ(0, Run(std::string(place.Undo) + "\n")) << FErrors;
            EXPECT_EQ("", edit->Text());
            EXPECT_TRUE(FMain->Visible() && edit->Visible() && edit->Enabled());
        }
    // Where a person reaches it, the same lines act.
    EXPECT_EQ(0, Run("type Edit_Note abc\nset Edit_Note Text xyz\ncheck Edit_Note Text xyz\n")) << FErrors;
    edit->Free();
}

// An empty word names nothing, although a hidden form may have an empty caption and a component
// an empty name; and a caption two shown forms share is ambiguous, as a name two shown controls
// share is (one of them hidden, the shown one is meant). The forms are listed as the search takes
// them: the focused one first.
TEST_F(HeadlessPresenterTest, AnEmptyWordNamesNothingAndACaptionTwoShownFormsShareIsAmbiguous) {
    TAskDialog* nameless = Create<TAskDialog>(nullptr);
    nameless->SetName("");
    nameless->SetCaption("");
    TAskDialog* twins[2] = {Create<TAskDialog>(nullptr), Create<TAskDialog>(nullptr)};
    twins[0]->SetName("AskFirst");
    twins[1]->SetName("AskSecond");
    for (TAskDialog* twin : twins) {
        twin->SetCaption("Twin");
        twin->Show();
    }
    Pump();
    const struct {
        const char* Script;
        const char* Error;
    } cases[] = {
        {"click \"\"\n", "test:1: an empty name names no control: \"\""},
        {"check \"\" Visible False\n", "test:1: an empty name names no control: \"\""},
        {"set \"\" Caption x\n", "test:1: an empty name names no control: \"\""},
        {"click MainForm.\n", "test:1: an empty name names no control: \"MainForm.\""},
        {"click .Button_Open\n", "test:1: an empty name names no control: \".Button_Open\""},
        {"expect-modal \"\" cancel\n", "test:1: an empty name names no form: expect-modal takes a class, a name, a caption or *"},
        {"click Twin\n", "test:1: Twin names several shown forms; name one: AskSecond AskFirst"},
        {"type Twin.Edit_Name x\n", "test:1: Twin names several shown forms; name one: AskSecond AskFirst"},
    };
    for (const auto& c : cases) ExpectFails(c.Script, c.Error);
    EXPECT_EQ("", nameless->Caption());
    twins[0]->Hide();
    Pump();
    EXPECT_EQ(0, Run("type Twin.Edit_Name x\n")) << FErrors;
    EXPECT_EQ("x", twins[1]->Find<TEdit>("Edit_Name")->Text());
    EXPECT_EQ("", twins[0]->Find<TEdit>("Edit_Name")->Text());
    for (TAskDialog* form : {nameless, twins[0], twins[1]}) form->Free();
}

TEST_F(HeadlessPresenterTest, BadLinesNameTheirProblem) {
    const struct {
        const char* Script;
        const char* Error;
    } cases[] = {
        {"click Nowhere\n", "test:1: no control Nowhere"},
        {"click\n", "test:1: usage: click CONTROL [X Y]"},
        {"key Hyper+Q\n", "test:1: unknown key: Hyper+Q"},
        {"frobnicate\n", "test:1: unknown command: frobnicate"},
        {"type \"open\n", "test:1: a quote is not closed"},
        {"check Label_Result Caption x\n", "test:1: Label_Result.Caption is \"-\", not \"x\""},
        {"answer ok\n", "test:1: no modal form is open"},
        {"select menu Hello\n", "test:1: no menu is open"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(2, Run(c.Script));
        EXPECT_EQ(c.Error, FErrors);
    }
}

// ---- The script driver's scope without the headless presenter, as in front of a window ----

const TFormFileRegistrar NameFile("Form_ScriptedName.dfm", R"(object ScriptedNameDialog: TScriptedNameDialog
  BorderStyle = bsDialog
  Caption = 'Name'
  ClientHeight = 70
  ClientWidth = 200
  object Edit_Name: TEdit
    Left = 8
    Top = 8
    Width = 180
    TabOrder = 0
  end
  object Button_OK: TButton
    Left = 8
    Top = 40
    Caption = 'OK'
    ModalResult = mrOk
    TabOrder = 1
  end
end
)");

const TFormFileRegistrar WindowFile("Form_ScriptedWindow.dfm", R"(object ScriptedWindow: TScriptedWindow
  Left = 10
  Top = 10
  BorderStyle = bsSingle
  Caption = 'Window'
  ClientHeight = 120
  ClientWidth = 240
  object Button_Name: TButton
    Left = 8
    Top = 8
    Caption = 'Name'
    OnClick = NameClick
  end
  object Label_Result: TLabel
    Left = 8
    Top = 40
    Caption = '-'
  end
  object Panel_Menu: TPanel
    Left = 8
    Top = 60
    Width = 100
    Height = 40
    PopupMenu = Menu
  end
  object Menu: TPopupMenu
    object Item_Chosen: TMenuItem
      Caption = 'Chosen'
      OnClick = ChosenClick
    end
  end
end
)");

class TScriptedNameDialog : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TScriptedNameDialog::Class = ClassInfoOf<TScriptedNameDialog>("TScriptedNameDialog", &TForm::Class);

class TScriptedWindow : public TForm {
public:
    explicit TScriptedWindow(TComponent* owner) : TForm(owner) {
        PublishMethod("NameClick", TNotifyEvent([this](TObject*) {
            TScriptedNameDialog* dialog = Create<TScriptedNameDialog>(nullptr);
            const TModalResult result = dialog->ShowModal();
            Find<TLabel>("Label_Result")->SetCaption(dialog->Find<TEdit>("Edit_Name")->Text() + "/" + std::to_string(result));
            dialog->Free();
        }));
        PublishMethod("ChosenClick", TNotifyEvent([this](TObject*) { Find<TLabel>("Label_Result")->SetCaption("chosen"); }));
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TScriptedWindow::Class = ClassInfoOf<TScriptedWindow>("TScriptedWindow", &TForm::Class);

// Time as in front of a window: not virtual, so nothing counts on a script to move it; its waits
// return at once, so that the test never sleeps.
class TPeoplesClock : public win::TVirtualClock {
public:
    bool IsVirtual() const override { return false; }
};

// The lines of a script, run as a host runs them: presenter commands one by one.
class TRefusingObserver : public TModalObserver {
public:
    bool ModalStarted(TCustomForm&) override { return false; }
    bool ModalStep(TCustomForm&) override { return false; }
};

class TLines : public TScriptHost {
public:
    explicit TLines(std::vector<std::string> lines) : FLines(std::move(lines)) {}
    bool RunNextLine() override {
        if (!FError.empty() || FNext >= FLines.size()) return false;
        const std::string& line = FLines[FNext++];
        std::vector<std::string> words;
        std::string error;
        if (SplitScriptWords(line, words, error) && ExecutePresenterCommand(words, error)) return true;
        FError = line + ": " + error;
        return false;
    }
    // Every line while a scripted run lasts.
    std::string RunAll() {
        {
            TScriptDriverScope run(*this);
            while (RunNextLine()) {
            }
            if (FError.empty() && !PresenterFailure().empty()) FError = PresenterFailure();
        }
        return FError;
    }

private:
    std::vector<std::string> FLines;
    size_t FNext = 0;
    std::string FError;
};

class ScriptDriverScopeTest : public VclTest {
protected:
    ScriptDriverScopeTest() : FScope(FPeoplesClock) {
        FWindow = Create<TScriptedWindow>(nullptr);
        FWindow->Show();
        Pump();
    }
    ~ScriptDriverScopeTest() override { FWindow->Free(); }
    std::string Result() { return FWindow->Find<TLabel>("Label_Result")->Caption(); }

    TPeoplesClock FPeoplesClock;
    win::TClockScope FScope;
    TScriptedWindow* FWindow = nullptr;
};

// In front of a window the clock is not virtual: the menus and modal forms a script opens still
// take the script's next lines instead of waiting for a person.
TEST_F(ScriptDriverScopeTest, OnAClockThatIsNotVirtualTheScriptDrivesItsMenusAndModalForms) {
    ASSERT_FALSE(win::Clock().IsVirtual());
    const uint64_t before = win::TickCountMs();
    EXPECT_EQ("", TLines({"expect-menu", "rclick Panel_Menu", "select menu Chosen"}).RunAll());
    EXPECT_EQ("chosen", Result());
    EXPECT_EQ("", TLines({"expect-modal TScriptedNameDialog", "click Button_Name", "type Edit_Name Widget",
                          "click ScriptedNameDialog.Button_OK"})
                      .RunAll());
    EXPECT_EQ("Widget/1", Result());
    // An unannounced menu fails the script at once rather than wait.
    EXPECT_EQ("rclick Panel_Menu: unexpected popup menu Menu: expect-menu comes before the line that opens a menu",
              TLines({"rclick Panel_Menu"}).RunAll());
    EXPECT_EQ(before, win::TickCountMs());
}

// Once the script has ended, modal runs are no longer the script's: the observer before it is back.
TEST_F(ScriptDriverScopeTest, TheObserverBeforeTheRunIsBackAfterIt) {
    TRefusingObserver before;
    SetModalObserver(&before);
    {
        TLines lines({"expect-menu"});
        TScriptDriverScope run(lines);
        EXPECT_EQ(&ScriptDriver(), ModalObserver());
        EXPECT_TRUE(lines.RunNextLine());
        EXPECT_EQ(1u, ScriptDriver().PendingExpectations());
    }
    EXPECT_EQ(&before, ModalObserver());
    EXPECT_EQ(0u, ScriptDriver().PendingExpectations());
    SetModalObserver(nullptr);
}

}  // namespace
