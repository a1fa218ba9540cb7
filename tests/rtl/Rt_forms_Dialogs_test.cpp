/*
 * Exercises the base classes for server dialogs, view forms and frames: placement, stored bounds,
 * test mode, keys, help, fonts and painting. Small form classes are paired with form texts
 * registered under their class names, and the fixture builds them through Make. A fake client
 * stands in for the host, while the registry lives in a temporary folder and help requests and
 * message boxes are recorded. Modal tests pass their actions as steps that run inside ShowModal.
 * The client, bounds key and monitor layout have to be set before a form is created, since its
 * construction uses them.
 */
#include "rtl/Rt_forms.h"

#include "platform/gdi/Gdi.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/WinHelp.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_WindowUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::RunInChild;
using velmora::test::TTempFolder;
using velmora::test::TTestClient;

// ---- The dialogs under test ----

class TTestDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    // Lets the framework find the run-time class, whose name links the form to its registered text
    // and is also the key its bounds are stored under.
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TTestDialog::Class = ClassInfoOf<TTestDialog>("TTestDialog", &TServerDialog::Class);

// Its odd width and height leave a remainder when it is centred, which shows the direction of
// rounding.
class TOddSizeDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TOddSizeDialog::Class = ClassInfoOf<TOddSizeDialog>("TOddSizeDialog", &TServerDialog::Class);

class TSizeableDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TSizeableDialog::Class = ClassInfoOf<TSizeableDialog>("TSizeableDialog", &TServerDialog::Class);

// The same design, whose own parameters give its dialog border a sunken client edge.
class TEdgedSizeableDialog : public TSizeableDialog {
public:
    using TSizeableDialog::TSizeableDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

protected:
    // The inherited parameters come first and the edge is added on top. The condition means the
    // edge appears only once the sizeable design has been turned into a dialog border, so the room
    // it takes was not part of the design.
    void CreateParams(TCreateParams& Params) override {
        TSizeableDialog::CreateParams(Params);
        if (BorderStyle() == bsDialog) Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
};
const TClassInfo TEdgedSizeableDialog::Class =
    ClassInfoOf<TEdgedSizeableDialog>("TEdgedSizeableDialog", &TSizeableDialog::Class);

class TTestViewForm : public TServerViewForm {
public:
    using TServerViewForm::TServerViewForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TTestViewForm::Class = ClassInfoOf<TTestViewForm>("TTestViewForm", &TServerViewForm::Class);

class TTestFrame : public TBasicServerFrame {
public:
    using TBasicServerFrame::TBasicServerFrame;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TTestFrame::Class = ClassInfoOf<TTestFrame>("TTestFrame", &TBasicServerFrame::Class);

// The edits have tab orders 0 to 2 and the button 3, so the button is the last stop, as the tab
// test expects. ModalResult = 1 is mrOk, so a click on the button ends a modal run.
const TFormFileRegistrar TestDialogFile("Test_TestDialog.dfm", R"(object TestDialog: TTestDialog
  Left = 10
  Top = 10
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  Caption = 'Test Caption'
  Width = 400
  Height = 300
  Font.Name = 'Arial'
  Font.Height = -13
  object Edit1: TEdit
    Left = 8
    Top = 8
    Width = 100
    TabOrder = 0
  end
  object Edit2: TEdit
    Left = 8
    Top = 40
    Width = 100
    TabOrder = 1
  end
  object Edit3: TEdit
    Left = 8
    Top = 72
    Width = 100
    TabOrder = 2
  end
  object Button_OK: TButton
    Left = 300
    Top = 230
    Caption = 'OK'
    ModalResult = 1
    TabOrder = 3
  end
end
)");

const TFormFileRegistrar OddSizeDialogFile("Test_OddSizeDialog.dfm", R"(object OddSizeDialog: TOddSizeDialog
  BorderStyle = bsDialog
  Caption = 'Odd'
  Width = 401
  Height = 301
end
)");

// Gives the client size instead of the outer size. That is what must still be 300 by 200 after the
// border style has been replaced.
const TFormFileRegistrar SizeableDialogFile("Test_SizeableDialog.dfm", R"(object SizeableDialog: TSizeableDialog
  Left = 20
  Top = 20
  BorderStyle = bsSizeable
  Caption = 'Sizeable'
  ClientWidth = 300
  ClientHeight = 200
  object Button_OK: TButton
    Left = 200
    Top = 160
    Caption = 'OK'
    ModalResult = 1
  end
end
)");

const TFormFileRegistrar TestViewFormFile("Test_TestViewForm.dfm", R"(object TestViewForm: TTestViewForm
  BorderStyle = bsNone
  Width = 200
  Height = 100
end
)");

// Names a font of its own, so a test can tell whether the host's font replaced it.
const TFormFileRegistrar TestFrameFile("Test_TestFrame.dfm", R"(object TestFrame: TTestFrame
  Width = 120
  Height = 60
  Font.Name = 'Arial'
  object Label1: TLabel
    Left = 4
    Top = 4
    Caption = 'Frame'
  end
end
)");

// A parent that paints a horizontal red ramp as its background: x is the red value.
class TRampPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    void Dispatch(TMessage& Message) override {
        // Red equals x, so a pixel's colour tells which column it came from. RGB keeps one byte
        // for red, so this holds for panels up to 256 wide; the test uses 200. Result 1 tells
        // Windows that the background is done, and the inherited handling is left out so that it
        // cannot paint over the ramp.
        if (Message.Msg == WM_ERASEBKGND) {
            HDC dc = reinterpret_cast<HDC>(Message.WParam);
            for (int x = 0; x < Width(); ++x) {
                HBRUSH brush = CreateSolidBrush(RGB(x, 0, 128));
                RECT column{x, 0, x + 1, Height()};
                FillRect(dc, &column, brush);
                // One brush is made per column, so each has to be deleted at once or a single
                // erase would leave hundreds of GDI objects behind.
                DeleteObject(brush);
            }
            Message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(Message);
    }
};

// Each dialog class gets a subkey of its own name below this key.
constexpr const char* BoundsKey = "Software\\Korvex2004\\Tarnwick\\Forms";

class DialogBases : public vcl::test::VclTest {
protected:
    DialogBases() {
        win::SetSpecialFolderRoot(FTemp.Path().string());
        // Comes after the change of folder, so values cached from another folder are not taken for
        // this test's registry.
        win::DiscardRegistryCache();
        SetDialogBoundsKey(BoundsKey);
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
        // The previous observers, here and for message dialogs, are kept so that the destructor
        // can put them back.
        FPreviousHelp = win::SetWinHelpObserver([this](const win::TWinHelpRequest& r) {
            HelpRequests.push_back(r);
            return true;
        });
        FPreviousObserver = vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& d, TModalResult, vcl::TDialogAnswer) { Messages.push_back(d.Message); });
    }
    // Both observers capture this fixture, so they are taken out before it goes away. The forms
    // are freed while the client, the bounds key and the temporary registry are still in place,
    // and these are reset afterwards.
    ~DialogBases() override {
        vcl::HeadlessMessageDialogs().SetObserver(FPreviousObserver);
        win::SetWinHelpObserver(FPreviousHelp);
        for (TObject* o : FFree) o->Free();
        SetClient(nullptr);
        SetDialogBoundsKey("");
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    template <class T>
    T* Make() {
        // Created without an owner, so the fixture has to free the object. That happens in the
        // destructor, which means that dialogs made one after another in a test are alive
        // together.
        T* object = Create<T>(nullptr);
        FFree.push_back(object);
        return object;
    }
    // A shown form on the screen at (x, y) that is the active window.
    void ActivateWindowAt(int x, int y) {
        // TNew builds the form without looking for a form text, as none is registered for a plain
        // TForm.
        auto* form = Create<TForm>(nullptr, TCustomForm::TNew{});
        FFree.push_back(form);
        form->SetBounds(x, y, 200, 100);
        form->Show();
        Pump();
        // A failed assertion returns from this helper but not from the test that called it.
        ASSERT_EQ(form->Handle(), GetActiveWindow());
    }
    bool KeyExists(const std::string& key) {
        TRegistry registry(KEY_READ);
        return registry.KeyExists(key);
    }
    // -99999 stands for a value that is not there; the bounds used in these tests never come near
    // it.
    int StoredValue(const std::string& className, const char* name) {
        TRegistryIniFile ini(BoundsKey, KEY_READ);
        return ini.ReadInteger(className, name, -99999);
    }
    // Runs Steps inside the dialog's modal run.
    TModalResult RunModal(TCustomForm* form, std::vector<std::function<void()>> steps) {
        // The observer is a local object, so it is unset again before the function returns. In the
        // tests the step that clicks Button_OK is what ends the run with mrOk.
        vcl::test::TStepObserver observer;
        for (auto& s : steps) observer.Steps.push_back(std::move(s));
        SetModalObserver(&observer);
        const TModalResult result = form->ShowModal();
        SetModalObserver(nullptr);
        return result;
    }

    TTempFolder FTemp;
    ComPtr<TTestClient> Client;
    std::vector<win::TWinHelpRequest> HelpRequests;
    std::vector<std::string> Messages;
    std::vector<TObject*> FFree;
    win::TWinHelpObserver FPreviousHelp;
    vcl::THeadlessMessageDialogs::TObserver FPreviousObserver;
};

// ---- Placement ----

TEST_F(DialogBases, AFixedDialogOpensCentredOnTheMonitorOfTheActiveWindow) {
    // Each monitor is given as its full area followed by its work area. The active window at x =
    // 2000 lies on the second one, which starts at 1920, so the dialog must open there in spite of
    // the Left and Top in its form text.
    win::SetMonitorLayout({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1050}}, {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 994}}});
    ActivateWindowAt(2000, 100);
    auto* dialog = Make<TTestDialog>();
    // (1920 + 3200 - 400) / 2 and (0 + 1024 - 300) / 2: the full monitor, not its work area.
    EXPECT_EQ((RECT{2360, 362, 2760, 662}), dialog->BoundsRect());
    // A dialog with a fixed size does not remember its bounds, so closing it with OK must leave no
    // key of its class behind.
    EXPECT_FALSE(dialog->KeepsItsBounds());
    EXPECT_EQ(mrOk, RunModal(dialog, {[&] { dialog->Find<TButton>("Button_OK")->Click(); }}));
    EXPECT_FALSE(KeyExists(std::string(BoundsKey) + "\\TTestDialog"));
}

TEST_F(DialogBases, CentringTruncatesTowardZeroOnAMonitorLeftOfThePrimary) {
    // The second monitor lies left of the primary, so the sum to be halved is negative: -1280 + 0
    // - 401 = -1681. With an even width of 400 it would be -1680, and both ways of rounding would
    // give -840.
    win::SetMonitorLayout({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1050}}, {RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 994}}});
    ActivateWindowAt(-1000, 100);
    auto* dialog = Make<TOddSizeDialog>();
    // -1681 / 2 is -840 (not -841), 723 / 2 is 361.
    EXPECT_EQ(-840, dialog->Left());
    EXPECT_EQ(361, dialog->Top());
    EXPECT_EQ(401, dialog->Width());
    EXPECT_EQ(301, dialog->Height());
}

TEST_F(DialogBases, ASizeableDesignBecomesAResizableDialogFrameWithHelpButtonAndItsClientSize) {
    auto* dialog = Make<TSizeableDialog>();
    EXPECT_TRUE(dialog->WasSizeable());
    EXPECT_EQ(bsDialog, dialog->BorderStyle());
    EXPECT_EQ((TBorderIcons{biSystemMenu, biHelp}), dialog->BorderIcons());
    const RECT client = dialog->ClientRect();
    EXPECT_EQ(300, client.right - client.left);
    EXPECT_EQ(200, client.bottom - client.top);
    const HWND window = dialog->Handle();
    // The form reports bsDialog, which normally has a fixed frame, so the window styles are
    // checked as well: the thick frame is what still lets the user resize it.
    EXPECT_NE(0, GetWindowLongW(window, GWL_STYLE) & LONG(WS_THICKFRAME));
    EXPECT_NE(0, GetWindowLongW(window, GWL_EXSTYLE) & LONG(WS_EX_CONTEXTHELP));
    GetClientRect(window, const_cast<RECT*>(&client));
    EXPECT_EQ(300, client.right);
    EXPECT_EQ(200, client.bottom);
    EXPECT_TRUE(dialog->KeepsItsBounds());

    // Only the change of border icons is made up for: a dialog frame that takes more room than
    // the designed one keeps the designed outer size, and its client area gives up the room.
    auto* edged = Make<TEdgedSizeableDialog>();
    // Both dialogs share a design and so their outer size. The sunken edge takes its width on each
    // side, which is why the client area loses twice the edge in both directions.
    EXPECT_EQ(dialog->Width(), edged->Width());
    EXPECT_EQ(dialog->Height(), edged->Height());
    const int edge = GetSystemMetrics(SM_CXEDGE);
    RECT edgedClient{};
    GetClientRect(edged->Handle(), &edgedClient);
    EXPECT_EQ((RECT{0, 0, 300 - 2 * edge, 200 - 2 * edge}), edgedClient);
}

TEST_F(DialogBases, ASizeableDialogClosedWithOkOpensNextTimeWithItsSizeAndPlace) {
    auto* first = Make<TSizeableDialog>();
    // The bounds are changed while the dialog is running, since they are stored when it closes
    // with OK.
    EXPECT_EQ(mrOk, RunModal(first, {[&] {
                                         first->SetBounds(140, 90, 520, 410);
                                         first->Find<TButton>("Button_OK")->Click();
                                     }}));
    EXPECT_EQ(520, StoredValue("TSizeableDialog", "Width"));
    EXPECT_EQ(410, StoredValue("TSizeableDialog", "Height"));
    EXPECT_EQ(140, StoredValue("TSizeableDialog", "Left"));
    EXPECT_EQ(90, StoredValue("TSizeableDialog", "Top"));
    auto* second = Make<TSizeableDialog>();
    // The rectangle holds right and bottom, not sizes: 140 + 520 = 660 and 90 + 410 = 500.
    EXPECT_EQ((RECT{140, 90, 660, 500}), second->BoundsRect());
}

TEST_F(DialogBases, ADialogWhoseBoundsCannotBeStoredStillClosesAndSaysSoOnce) {
    // Whether the dialog's key exists already (a write fails) or has to be made (making it fails).
    for (const bool keyExists : {true, false}) {
        SCOPED_TRACE(keyExists);
        if (keyExists) {
            // Makes the dialog's key beforehand, with a width that differs from both the design
            // and the size set later, so it is clear which value survived.
            TRegistryIniFile ini(BoundsKey);
            ini.WriteInteger("TSizeableDialog", "Width", 333);
        }
        // Drops what the earlier pass recorded, so the count of one message below belongs to this
        // dialog.
        Messages.clear();
        auto* dialog = Make<TSizeableDialog>();
        {
            // The registry's folder takes no file: no replacement of the user's hive can be made,
            // so every write of it fails.
            velmora::test::TReadOnlyFolder blocked(win::RegistryFolder());
            // If the folder still took files, the writes would succeed and the checks below would
            // fail for a misleading reason.
            ASSERT_FALSE(blocked.Writable());
            EXPECT_EQ(mrOk, RunModal(dialog, {[&] {
                                                 dialog->SetBounds(10, 10, 555, 444);
                                                 dialog->Find<TButton>("Button_OK")->Click();
                                             }}));
        }
        EXPECT_FALSE(dialog->Visible());
        ASSERT_EQ(1u, Messages.size());
        EXPECT_NE(std::string::npos, Messages[0].find("Fail")) << Messages[0];
        // Forces the next read to come from the file rather than from memory. The failed write
        // must have left the old 333 in place, or no value where there was no key.
        win::DiscardRegistryCache();
        EXPECT_EQ(keyExists ? 333 : -99999, StoredValue("TSizeableDialog", "Width"));
        // Once the registry can be written again, the next close stores the bounds.
        auto* next = Make<TSizeableDialog>();
        EXPECT_EQ(mrOk, RunModal(next, {[&] {
                                           next->SetBounds(10, 10, 555, 444);
                                           next->Find<TButton>("Button_OK")->Click();
                                       }}));
        EXPECT_EQ(555, StoredValue("TSizeableDialog", "Width"));
        TRegistry registry;
        // Leaves the second pass without the dialog's key, which is the case it is there to test.
        registry.DeleteKey(BoundsKey);
    }
}

TEST_F(DialogBases, BeforeTheBoundsKeyIsSetNothingIsReadOrWritten) {
    // Undoes what the fixture's constructor set, as in a program that has not named its key yet.
    SetDialogBoundsKey("");
    {
        // Plants a width where an empty key would lead if it were used as a path. A dialog 999
        // wide would show that it was read, and a changed Width or a new Left that something was
        // written there.
        TRegistryIniFile root("");
        root.WriteInteger("TSizeableDialog", "Width", 999);
    }
    auto* dialog = Make<TSizeableDialog>();
    EXPECT_NE(999, dialog->Width());
    EXPECT_EQ(mrOk, RunModal(dialog, {[&] { dialog->Find<TButton>("Button_OK")->Click(); }}));
    TRegistryIniFile root("", KEY_READ);
    EXPECT_EQ(999, root.ReadInteger("TSizeableDialog", "Width", 0));
    EXPECT_FALSE(root.ValueExists("TSizeableDialog", "Left"));
}

TEST_F(DialogBases, DialogsAreOwnedByTheHostsMainWindowAndWithoutAClientByNone) {
    auto* owner = Create<TForm>(nullptr, TCustomForm::TNew{});
    FFree.push_back(owner);
    // Set before the dialog's window is made, because the owner is given to Windows at that
    // moment.
    Client->MainWindowHandle = owner->Handle();
    auto* dialog = Make<TTestDialog>();
    EXPECT_EQ(owner->Handle(), GetWindow(dialog->Handle(), GW_OWNER));
    SetClient(nullptr);
    auto* alone = Make<TTestDialog>();
    EXPECT_EQ(nullptr, GetWindow(alone->Handle(), GW_OWNER));
}

// ---- Test mode ----

TEST_F(DialogBases, InTestModeAModalRunPrintsItsLineAndEndsTheProcessWithExitCode1) {
    {
        // Test mode is switched on by the mere presence of this key under the local machine root.
        // It goes into the temporary registry, so other tests do not see it.
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(registry.CreateKey(TestModeKey));
    }
    auto* dialog = Make<TTestDialog>();
    // The modal run ends its process, so it has to happen in a child; otherwise the whole test
    // program would stop here.
    const auto [output, code] = RunInChild([&] { dialog->ShowModal(); });
    EXPECT_EQ("Running modal dialog TTestDialog Test Caption\n", output);
    EXPECT_EQ(1, code);
}

// ---- Keys ----

TEST_F(DialogBases, ShiftF1InAnEditGoesToTheHostAsAShortcut) {
    auto* dialog = Make<TTestDialog>();
    dialog->Show();
    dialog->Find<TEdit>("Edit1")->SetFocus();
    Pump();
    Key(VK_F1, true);
    ASSERT_EQ(1u, Client->Shortcuts.size());
    // 112 is VK_F1.
    EXPECT_EQ((TTestClient::TShortcut{112, 0, -1, 0}), Client->Shortcuts[0]);
    EXPECT_EQ(0, Client->ShortcutsHandled);  // the host did not take it
    EXPECT_TRUE(HelpRequests.empty());
    // With this answer the host takes the key. The count then reaches 1 after two presses, as the
    // first one was refused.
    Client->ShortcutAnswer = 1;
    Key(VK_F1, true);
    EXPECT_EQ(1, Client->ShortcutsHandled);
}

TEST_F(DialogBases, F1ShowsHelpAndTheHelpMessageOfTheSameKeyShowsNoPopup) {
    auto* dialog = Make<TTestDialog>();
    dialog->Show();
    auto* edit = dialog->Find<TEdit>("Edit1");
    edit->SetFocus();
    Pump();
    Key(VK_F1);
    EXPECT_TRUE(Client->Shortcuts.empty());
    // No topic anywhere: the master file's popup of context 1.
    ASSERT_EQ(2u, HelpRequests.size());
    EXPECT_EQ(HELP_CONTEXTPOPUP, HelpRequests[1].Command);
    EXPECT_EQ(1u, HelpRequests[1].Data);
    EXPECT_EQ("zqdmaster.hlp", std::filesystem::path(HelpRequests[1].HelpFile).filename().string());
    // The flag remembers that the key has already brought up help. Windows also sends WM_HELP for
    // F1, so the first such message only clears the flag and the requests stay at 2. The second
    // message finds it cleared and makes two requests of its own, which gives 4.
    EXPECT_TRUE(dialog->F1Pressed());
    HELPINFO info;
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = edit->Handle();
    SendMessage(dialog->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(2u, HelpRequests.size());
    EXPECT_FALSE(dialog->F1Pressed());
    // A help request of its own (the caption's help button) asks for what's-this help.
    SendMessage(dialog->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_EQ(4u, HelpRequests.size());
    EXPECT_EQ(GetModuleBaseName() + "wth.hlp", std::filesystem::path(HelpRequests[3].HelpFile).filename().string());
}

TEST_F(DialogBases, TheViewFormWantsEveryKeyAndHandsTheOthersToTheHost) {
    auto* form = Make<TTestViewForm>();
    // 7 is DLGC_WANTARROWS (1), DLGC_WANTTAB (2) and DLGC_WANTALLKEYS (4) together, so dialog
    // handling keeps none of these keys from the form.
    EXPECT_EQ(7, form->Perform(WM_GETDLGCODE));
    form->Perform(WM_KEYDOWN, 'A', 0);
    // Windows reports F10 as a system key, so this covers the second message that has to reach the
    // host.
    form->Perform(WM_SYSKEYDOWN, VK_F10, 0);
    ASSERT_EQ(2u, Client->Shortcuts.size());
    EXPECT_EQ('A', Client->Shortcuts[0].Key);
    EXPECT_EQ(VK_F10, Client->Shortcuts[1].Key);
    // F1 is the exception: the form keeps it for help, so the host's list stays at two entries.
    form->Perform(WM_KEYDOWN, VK_F1, 0);
    EXPECT_EQ(2u, Client->Shortcuts.size());
    EXPECT_TRUE(form->F1Pressed());
}

TEST_F(DialogBases, TabAndShiftTabFollowTheTabOrder) {
    auto* dialog = Make<TTestDialog>();
    dialog->Show();
    auto* edit1 = dialog->Find<TEdit>("Edit1");
    auto* edit2 = dialog->Find<TEdit>("Edit2");
    auto* button = dialog->Find<TButton>("Button_OK");
    edit1->SetFocus();
    Pump();
    Key(VK_TAB);
    EXPECT_TRUE(edit2->Focused());
    // The second argument holds Shift down, which reverses the direction.
    Key(VK_TAB, true);
    EXPECT_TRUE(edit1->Focused());
    Key(VK_TAB, true);  // backward from the first wraps to the last
    EXPECT_TRUE(button->Focused());
}

// A holder of a host form: Tab moves into what it holds.
class THolder : public TWinControl, public THeldFormFocus {
public:
    using TWinControl::TWinControl;
    int Entered = 0;
    bool Holds = true;
    // The answer tells the Tab handling whether the held form took the focus. True means that the
    // holder must not be focused as well; false makes it an ordinary tab stop. Entered counts just
    // the accepted calls.
    bool FocusHeldForm() override {
        if (Holds) ++Entered;
        return Holds;
    }
};

TEST_F(DialogBases, TabMovesIntoAHeldHostFormLikeIntoAnyControl) {
    auto* dialog = Make<TTestDialog>();
    // Owned by the dialog, which frees it, so it must not be added to the fixture's list too.
    auto* holder = new THolder(dialog);
    holder->SetParent(dialog);
    holder->SetBounds(200, 8, 100, 100);
    holder->SetTabStop(true);
    // Places the holder straight after Edit1, so one Tab from there reaches it.
    holder->SetTabOrder(1);
    dialog->Show();
    auto* edit1 = dialog->Find<TEdit>("Edit1");
    edit1->SetFocus();
    Pump();
    Key(VK_TAB);
    EXPECT_EQ(1, holder->Entered);
    EXPECT_TRUE(edit1->Focused());  // the held form took the focus, not the holder
    // The same holder now has nothing to give the focus to, so Tab has to stop on the holder
    // itself and Shift+Tab has to lead back from it.
    holder->Holds = false;
    Key(VK_TAB);
    EXPECT_TRUE(holder->Focused());
    Key(VK_TAB, true);
    EXPECT_TRUE(edit1->Focused());
}

// ---- The host's font ----

TEST_F(DialogBases, EveryFontOfADialogItsNewControlsAndItsFramesTakesTheHostFont) {
    // Set before the forms are made, since they take the host's font during construction. The form
    // texts name Arial, so Tahoma can only have come from the client.
    Client->DefaultFont = {true, "Tahoma", 8, 0, 0, 0};
    auto* dialog = Make<TTestDialog>();
    EXPECT_TRUE(dialog->UseHostFont());
    EXPECT_EQ("Tahoma", dialog->Font().Name());
    EXPECT_EQ(8, dialog->Font().Size());
    EXPECT_EQ(TColor(0), dialog->Font().Color());
    EXPECT_EQ("Tahoma", dialog->Find<TEdit>("Edit2")->Font().Name());
    // Added in code after the form was read, which shows that the font is not limited to the
    // controls named in the form text.
    auto* added = new TEdit(dialog);
    added->SetParent(dialog);
    EXPECT_EQ("Tahoma", added->Font().Name());
    EXPECT_EQ(8, added->Font().Size());
    auto* frame = Make<TTestFrame>();
    EXPECT_EQ("Tahoma", frame->Font().Name());
}

TEST_F(DialogBases, WithoutAClientFormsKeepTheFontsOfTheirFiles) {
    Client->DefaultFont = {true, "Tahoma", 8, 0, 0, 0};
    // The font stays configured on the client object, but with no client set there is no host to
    // ask, so the form text decides.
    SetClient(nullptr);
    auto* dialog = Make<TTestDialog>();
    EXPECT_FALSE(dialog->UseHostFont());
    EXPECT_EQ("Arial", dialog->Font().Name());
    auto* frame = Make<TTestFrame>();
    EXPECT_EQ("Arial", frame->Font().Name());
}

TEST_F(DialogBases, AHostFontCallThatFailsReachesTheCaller) {
    // Makes the fake answer this one call with an error code, which has to surface as an
    // exception. The font must then still have the name it was created with.
    Client->Failing["GetDefaultFont"] = E_FAIL;
    TFont font;
    EXPECT_THROW(ApplyHostDefaultFont(font), Exception);
    EXPECT_EQ("MS Sans Serif", font.Name());
}

TEST_F(DialogBases, AServerFrameShowsItsParentsBackground) {
    auto* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    FFree.push_back(form);
    form->SetBounds(0, 0, 300, 200);
    // The panel and the frame belong to the form, so freeing the form frees them as well.
    auto* ramp = new TRampPanel(form);
    ramp->SetParent(form);
    ramp->SetBounds(10, 10, 200, 100);
    auto* frame = new TServerFrame(form);
    frame->SetParent(ramp);
    frame->SetBounds(40, 20, 60, 40);
    form->Show();
    Pump();
    // ScreenPixel wants screen coordinates. Where the form or the ramp stands does not affect the
    // expected red, which depends on the frame's offset of 40 within the ramp: 40 + 5 = 45.
    const POINT at = frame->ClientToScreen(POINT{5, 5});
    // The frame's pixel (5, 5) is the ramp's (45, 25).
    EXPECT_EQ(RGB(45, 0, 128), ScreenPixel(at.x, at.y));
    // A second point rules out a frame filled with one colour taken from its parent: 40 + 30 = 70.
    const POINT later = frame->ClientToScreen(POINT{30, 5});
    EXPECT_EQ(RGB(70, 0, 128), ScreenPixel(later.x, later.y));
}

// ---- Start-up helpers ----

TEST_F(DialogBases, TheFakeDialogShowsNothingAndKeepsTheHookProcedure) {
    auto* dialog = Create<TFakeDialog>(nullptr);
    FFree.push_back(dialog);
    EXPECT_FALSE(dialog->Execute());
    // The hook must still be set after Execute has returned.
    EXPECT_EQ(&FileDialogHook, dialog->HookProc);
    for (HWND window : win::TopLevelWindows()) EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(DialogBases, TheRedirectorCentresItsFirstOwnedWindowOnItsMonitorOnce) {
    win::SetMonitorLayout({{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1050}}, {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 994}}});
    auto* redirector = new TRedirectorWindow(nullptr);
    FFree.push_back(redirector);
    // Puts the redirector on the second monitor, which then decides where the window it owns is
    // centred.
    redirector->SetBounds(2000, 100, 10, 10);
    HWND self = redirector->Handle();
    // The masked styles may be present or not; apart from them the window must be a bare popup,
    // without border or caption.
    EXPECT_EQ(LONG(WS_POPUP), GetWindowLongW(self, GWL_STYLE) & ~LONG(WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    // What a common dialog started with the redirector as its owner would be.
    HWND dialog = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"#32770"), nullptr, WS_POPUP, 0, 0, 400, 300, self,
                                  nullptr, nullptr, nullptr);
    // For a popup window the parent argument names its owner. The redirector looks for owned
    // windows, so the test depends on this.
    ASSERT_EQ(self, GetWindow(dialog, GW_OWNER));
    EXPECT_FALSE(redirector->Centred);
    // WM_NULL does nothing by itself, so the centring comes from the redirector's own look at its
    // owned windows on receiving a message. The result is centred on the full monitor: (1920 +
    // 3200 - 400) / 2 = 2360 and (1024 - 300) / 2 = 362.
    redirector->Perform(WM_NULL);
    EXPECT_TRUE(redirector->Centred);
    RECT r;
    GetWindowRect(dialog, &r);
    EXPECT_EQ((RECT{2360, 362, 2760, 662}), r);
    // Moves the window as a user might. A second message must not pull it back.
    SetWindowPos(dialog, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    redirector->Perform(WM_NULL);
    GetWindowRect(dialog, &r);
    EXPECT_EQ(5, r.left);  // once only
}

TEST_F(DialogBases, HintWindowsHaveNoShadow) {
    TNoShadowHintWindow hint(nullptr);
    TCreateParams params;
    hint.CreateParams(params);
    EXPECT_EQ(0u, params.WindowClass.style & CS_DROPSHADOW);
    THintWindow plain(nullptr);
    TCreateParams plainParams;
    plain.CreateParams(plainParams);
    // Compares with an ordinary hint window less its shadow bit, so the class may differ from the
    // standard one in nothing else of its style.
    EXPECT_EQ(plainParams.WindowClass.style & ~UINT(CS_DROPSHADOW), params.WindowClass.style);
}

}  // namespace
