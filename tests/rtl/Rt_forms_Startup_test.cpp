/*
 * Exercises the form runtime from its start to its end: redirected toolkit routines, dialog
 * placement, test mode, fonts, hints and help, link labels and exception handling. The FormRuntime
 * fixture gives a test a temporary home folder, fake host exports and a recording client. A test
 * then calls InstallFormHooks for the redirections alone, or Start for the whole runtime. What
 * happened is read back from window positions, from TFakeHostExports::Calls and from
 * Client->Processes. Hooks, client, reported version and runtime settings are process-wide, so the
 * fixture's destructor puts them back before the next test.
 */
#include "rtl/Rt_forms.h"

#include "platform/dx/TreeListTypes.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclHookPoints.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/WinUser.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_WindowUtils.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHostExports.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TFakeHostExports;
using velmora::test::RunInChild;
using velmora::test::TTempFolder;
using velmora::test::TTestClient;

// The first rectangle is the whole monitor, the second its work area, 30 pixels shorter at the
// bottom. The difference tells the two apart in the placement tests: a box 150 high has its top at
// (1024 - 150) / 2 = 437 on the whole second monitor, but at 422 in its work area.
const std::vector<win::TMonitorLayout> TwoMonitors = {{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1050}},
                                                     {RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 994}}};

// Where a window of that size is centred on the second monitor, by hand: (1920 + 3200 - w) / 2
// and (0 + 1024 - h) / 2.
POINT CentreOnSecond(const RECT& r) {
    return POINT{(1920 + 3200 - (r.right - r.left)) / 2, (1024 - (r.bottom - r.top)) / 2};
}

// Ends every modal run at once, remembering where each form was when its run began.
class TPlacementObserver : public TModalObserver {
public:
    // One entry for each modal run, in the order the runs began, so a test can tell its dialogs
    // apart by index.
    std::vector<RECT> Bounds;
    bool ModalStarted(TCustomForm& form) override {
        // The position has to be read here, because returning false ends the run before the caller
        // gets control back.
        RECT r{};
        GetWindowRect(form.Handle(), &r);
        Bounds.push_back(r);
        return false;
    }
    bool ModalStep(TCustomForm&) override { return false; }
    bool MenuStarted(TPopupMenu&) override { return false; }
    bool MenuStep(TPopupMenu&) override { return false; }
    bool TrackStep(const std::string&) override { return false; }
};

// A form with help, read from the form text below. The help files written by HelpOfTheRuntime name
// its topic Dlg_HintDialog.
class THintDialog : public TFormWithHelp {
public:
    using TFormWithHelp::TFormWithHelp;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo THintDialog::Class = ClassInfoOf<THintDialog>("THintDialog", &TFormWithHelp::Class);

// The hint test needs both kinds of control: Edit1 has a window of its own, Label1 has none and
// falls back on its parent. The registrar is a namespace-scope constant, so the text is in place
// before a test creates the dialog.
const TFormFileRegistrar HintDialogFile("Test_HintDialog.dfm", R"(object HintDialog: THintDialog
  Caption = 'Hints'
  Width = 300
  Height = 200
  object Label1: TLabel
    Left = 8
    Top = 8
    Caption = 'Name'
  end
  object Edit1: TEdit
    Left = 8
    Top = 30
    Width = 100
  end
end
)");

// Shared surroundings of the start-up tests. The constructor prepares the fakes but installs no
// hooks, so each test chooses its own moment to do so after setting versions, monitors or exports.
class FormRuntime : public vcl::test::VclTest {
protected:
    FormRuntime() {
        win::SetSpecialFolderRoot(FTemp.File("home"));
        // The cache is dropped after the folder root has moved, here and in the destructor, so
        // that registry contents seen by one test are not carried into another.
        win::DiscardRegistryCache();
        TFakeHostExports::Install();
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
    }
    ~FormRuntime() override {
        // Forms go first, while the hooks and the client they were made under still stand; only
        // then does the runtime end. RemoveFormHooks follows unconditionally, so it must also
        // accept hooks that the test or FinishFormRuntime has already removed.
        for (TObject* o : FFree) o->Free();
        if (FStarted) FinishFormRuntime();
        RemoveFormHooks();
        // The observer was a local of the test body, so its pointer must be dropped before
        // anything else runs modally.
        SetModalObserver(nullptr);
        win::SetReportedWindowsVersion(5, 0);
        win::SetSystemDefaultCharset(0);
        SetClient(nullptr);
        TFakeHostExports::Uninstall();
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    void Start() {
        // The flag is set only after the start has succeeded. A test that calls FinishFormRuntime
        // itself must clear FStarted, or the destructor would end the runtime a second time.
        StartFormRuntime();
        FStarted = true;
    }
    template <class T>
    T* Keep(T* object) {
        // For objects without an owner. A control created with a form as owner is freed by that
        // form and must not be kept as well, or it would be freed twice.
        FFree.push_back(object);
        return object;
    }
    // A shown form at (x, y) that is the active window.
    TForm* ActivateWindowAt(int x, int y) {
        auto* form = Keep(Create<TForm>(nullptr, TCustomForm::TNew{}));
        form->SetBounds(x, y, 200, 100);
        form->Show();
        // Activation arrives through messages, so they are delivered before the active window is
        // checked. The placement tests depend on that window, and a failure here explains a wrong
        // monitor later.
        Pump();
        EXPECT_EQ(form->Handle(), GetActiveWindow());
        return form;
    }
    // Test mode is the mere presence of the key under HKEY_LOCAL_MACHINE; no value is written.
    // ASSERT_TRUE leaves only this function, so the calling test runs on after a failure.
    static void SetTestMode(bool on) {
        TRegistry registry;
        registry.SetRootKey(HKEY_LOCAL_MACHINE);
        if (on) ASSERT_TRUE(registry.CreateKey(TestModeKey));
        else registry.DeleteKey(TestModeKey);
    }

    TTempFolder FTemp;
    ComPtr<TTestClient> Client;
    // Plain pointers that the destructor frees in the order they were kept.
    std::vector<TObject*> FFree;
    bool FStarted = false;
};

// ---- Hook points ----

// Every slot the form runtime redirects, read as its routine's address.
std::vector<std::pair<std::string, void*>> HookPointValues() {
    // Copies the bytes of the function pointer, since C++ does not guarantee a conversion from a
    // function pointer to void*. The assertion stops the build if a slot becomes something larger,
    // such as a std::function.
    auto address = [](auto routine) {
        void* value = nullptr;
        static_assert(sizeof routine == sizeof value);
        std::memcpy(&value, &routine, sizeof value);
        return value;
    };
    TVclHookPoints& vcl = VclHookPoints();
    TReaderHooks& reader = ReaderHooks();
    // The order is fixed, so two snapshots can be compared index by index; the name only labels a
    // failure. A newly redirected slot must be added here, or the install and remove test will not
    // notice it.
    return {{"FormShowingChanged", address(vcl.FormShowingChanged)},
            {"CommonDialogExecute", address(vcl.CommonDialogExecute)},
            {"FileDialogHookProc", address(vcl.FileDialogHookProc)},
            {"FontDialogWndProc", address(vcl.FontDialogWndProc)},
            {"InsertControl", address(vcl.InsertControl)},
            {"InsertComponent", address(vcl.InsertComponent)},
            {"ColorToString", address(vcl.ColorToString)},
            {"ReadString", address(reader.ReadString)},
            {"ReadWideString", address(reader.ReadWideString)},
            {"ReadData", address(reader.ReadData)},
            {"ExceptionEnd", address(ExceptionEndRoutine)}};
}

TEST_F(FormRuntime, InstallingRedirectsEveryHookPointAndRemovingPutsEachRoutineBack) {
    // Taken before the hooks go in, so removal is measured against what was really there and not
    // against routines named in the test.
    const auto before = HookPointValues();
    InstallFormHooks();
    EXPECT_TRUE(HooksInstalled);
    const auto installed = HookPointValues();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i].second, installed[i].second) << before[i].first;
    // Shows that the new routine is really reached and not merely stored: the same colour is a
    // name with the hooks and a plain number once they are gone.
    EXPECT_EQ("clBtnFace", ColorToString(TColor(0x8000000F)));
    RemoveFormHooks();
    EXPECT_FALSE(HooksInstalled);
    const auto removed = HookPointValues();
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].second, removed[i].second) << before[i].first;
    EXPECT_EQ("$8000000F", ColorToString(TColor(0x8000000F)));
    // Installed twice, removed once: the routines are the toolkit's again.
    InstallFormHooks();
    // If the second installation saved the slots again, it would save the runtime's own routines
    // as the originals, and a single removal would put those back.
    InstallFormHooks();
    RemoveFormHooks();
    EXPECT_EQ(before, HookPointValues());
}

// The probe message dialog of the start-up needs an owner window; a program whose application
// had none (a tool, a fuzzer) must not be left with one nobody frees.
TEST_F(FormRuntime, InstallingLeavesTheApplicationWindowAsItFoundIt) {
    // The three states the application window can be in beforehand: never made, made by the
    // application itself, or created elsewhere and handed over with SetHandle.
    enum class TBefore { None, Own, Lent };
    struct Case {
        const char* Name;
        TBefore Before;
    };
    const Case cases[] = {{"no window", TBefore::None}, {"its own window", TBefore::Own}, {"a lent window", TBefore::Lent}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts each case with a new application, because a window left by an earlier case would
        // turn "no window" into "its own window".
        FreeApplicationAndScreen();
        HWND lent = nullptr;
        if (c.Before == TBefore::Lent) {
            lent = CreateWindowExW(0, u"#32770", u"host", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
            Application()->SetHandle(lent);
        }
        // Asking for Handle() is what makes the application's own window. The checks below use
        // CurrentHandle() instead, which can still report that there is none.
        const HWND own = c.Before == TBefore::Own ? Application()->Handle() : nullptr;
        InstallFormHooks();
        RemoveFormHooks();
        // Proves that the probe dialog did run, without which the window checks below would pass
        // for nothing. The learnt class is still there after the hooks are removed.
        EXPECT_NE(nullptr, MessageFormClass);
        switch (c.Before) {
            case TBefore::None: EXPECT_EQ(nullptr, Application()->CurrentHandle()); break;
            case TBefore::Own:
                EXPECT_EQ(own, Application()->CurrentHandle());
                EXPECT_TRUE(IsWindow(own));
                break;
            case TBefore::Lent:
                EXPECT_EQ(lent, Application()->CurrentHandle());
                EXPECT_TRUE(IsWindow(lent));
                break;
        }
        // No top-level window of the probe is left behind either.
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
            EXPECT_TRUE(w == own || w == lent) << "a window was left behind";
        FreeApplicationAndScreen();
        // The lent window still belongs to the test, which destroys it after the application that
        // borrowed it is gone.
        if (lent) DestroyWindow(lent);
    }
}

TEST_F(FormRuntime, OldSystemColoursAreWrittenByTheirCurrentName) {
    struct Case {
        uint32_t Color;
        const char* Text;
    };
    // 0x8000000F and 0xFF00000F are both written clBtnFace, while 0x8100000F stays a number. The
    // whole top byte therefore has to be compared; testing the highest bit alone would accept that
    // value too.
    const Case cases[] = {
        {0x8000000F, "clBtnFace"},  {0x80000005, "clWindow"},   {0xFF00000F, "clBtnFace"},
        {0x000000FF, "clRed"},      {0x8100000F, "$8100000F"},  // only the top byte 0x80 is the old form
        {0x00123456, "$00123456"},
    };
    InstallFormHooks();
    for (const Case& c : cases) EXPECT_EQ(c.Text, ColorToString(TColor(c.Color))) << std::hex << c.Color;
}

// ---- Message boxes ----

TEST_F(FormRuntime, AMessageBoxOpensCentredOnTheMonitorOfTheActiveWindow) {
    win::SetMonitorLayout(TwoMonitors);
    InstallFormHooks();
    // x = 2000 lies beyond the first monitor's right edge at 1920, so the active window is on the
    // second one.
    ActivateWindowAt(2000, 100);
    TForm* box = Keep(CreateMessageDialog("Hello", mtInformation, {mbOK}));
    box->SetBounds(5, 5, 300, 150);
    box->Show();
    // For a box of 300 by 150, left is (1920 + 3200 - 300) / 2 = 2410 and top is (1024 - 150) / 2
    // = 437. The requested position (5, 5) is overridden, but the size is kept.
    EXPECT_EQ((RECT{2410, 437, 2710, 587}), box->BoundsRect());
    // Any other form shows where it asked to be.
    auto* other = Keep(Create<TForm>(nullptr, TCustomForm::TNew{}));
    other->SetBounds(5, 5, 300, 150);
    other->Show();
    EXPECT_EQ((RECT{5, 5, 305, 155}), other->BoundsRect());
}

TEST_F(FormRuntime, InTestModeEveryMessageBoxPrintsItsLineAndEndsTheProcess) {
    struct Case {
        const char* Name;
        std::function<void()> Show;
        const char* Line;
    };
    // The line carries the form class and the box's caption. The confirm helpers give "Confirm"
    // where MessageDlg with mtWarning gives "Warning", and the output is compared whole, line
    // break included.
    const Case cases[] = {
        {"MessageDlg", [] { MessageDlg("Careful", mtWarning, {mbOK}); }, "Running modal dialog TMessageForm Warning\n"},
        {"ConfirmYesNo", [] { ConfirmYesNo("Sure?"); }, "Running modal dialog TMessageForm Confirm\n"},
        {"ConfirmOkCancel", [] { ConfirmOkCancel("Go?"); }, "Running modal dialog TMessageForm Confirm\n"},
    };
    InstallFormHooks();
    // The key appears only after the hooks are in, so it has to be looked up when a box is shown
    // and not once at installation.
    SetTestMode(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The box ends its process, so each one is shown in a child, whose output and exit code
        // are handed back here.
        const auto [output, code] = RunInChild(c.Show);
        EXPECT_EQ(c.Line, output);
        EXPECT_EQ(1, code);
    }
    // Without the hooks the headless presenter answers the box and the process goes on.
    RemoveFormHooks();
    // The test mode key is still set, so it is the missing hooks that let the box return. Exit
    // code 99 marks a child whose function came back, against 1 for one that the box ended.
    const auto [output, code] = RunInChild([] { ConfirmYesNo("Sure?"); });
    EXPECT_EQ("", output);
    EXPECT_EQ(99, code);
}

// ---- Common dialogs ----

struct TVersionCase {
    DWORD Major, Minor;
};

// Runs the dialog test once for each reported Windows version, on top of the usual fixture.
class CommonDialogs : public FormRuntime, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(CommonDialogs, OpenAndFontDialogsOpenCentredOnTheMonitorOfTheActiveWindow) {
    win::SetMonitorLayout(TwoMonitors);
    // Must come before InstallFormHooks, which decides by the reported version how file dialogs
    // are caught.
    win::SetReportedWindowsVersion(GetParam().Major, GetParam().Minor);
    InstallFormHooks();
    // At 5.0 the toolkit's file-dialog hook procedure is learnt; at 6.0 the redirector does the work.
    if (GetParam().Major == 5) EXPECT_EQ(&FileDialogHook, FileDialogHookProc);
    else EXPECT_EQ(nullptr, FileDialogHookProc);
    ActivateWindowAt(2000, 100);
    TPlacementObserver observer;
    SetModalObserver(&observer);
    auto* open = Keep(Create<TOpenDialog>(nullptr));
    // Execute reports false because the observer ends the run as soon as it has noted the
    // position.
    EXPECT_FALSE(open->Execute());
    auto* font = Keep(Create<TFontDialog>(nullptr));
    EXPECT_FALSE(font->Execute());
    // The loop below would pass without checking anything if no run had been observed, so the
    // count is asserted first.
    ASSERT_EQ(2u, observer.Bounds.size());
    for (const RECT& r : observer.Bounds) {
        // The dialogs choose their own size, so the expected corner is worked out from the size
        // that was observed.
        const POINT expected = CentreOnSecond(r);
        EXPECT_EQ(expected.x, r.left);
        EXPECT_EQ(expected.y, r.top);
    }
    // Without the hooks the dialogs open on the primary monitor.
    RemoveFormHooks();
    EXPECT_FALSE(open->Execute());
    ASSERT_EQ(3u, observer.Bounds.size());
    // The window at x = 2000 is still active, yet the third run ends left of 1920, so the centring
    // came from the hooks.
    EXPECT_LT(observer.Bounds[2].right, 1920);
}

// The names become Windows5_0 and Windows6_0; a googletest name may not contain a dot, hence the
// underscore.
INSTANTIATE_TEST_SUITE_P(Versions, CommonDialogs, ::testing::Values(TVersionCase{5, 0}, TVersionCase{6, 0}),
                         [](const auto& info) { return "Windows" + std::to_string(info.param.Major) + "_" +
                                                       std::to_string(info.param.Minor); });

TEST_F(FormRuntime, TheFileDialogHookCentresAtTheInitialisationNoticeAndPassesOtherMessagesOn) {
    win::SetMonitorLayout(TwoMonitors);
    InstallFormHooks();
    // The hook takes its target monitor from this global. No dialog is executed here, so the test
    // sets it by hand.
    DialogMonitor = MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONEAREST);
    auto* dialog = Keep(Create<TForm>(nullptr, TCustomForm::TNew{}));
    dialog->SetBounds(0, 0, 401, 301);
    // An Explorer-style file dialog hands its hook procedure a child window, not the dialog
    // itself. The edit plays that child, and the hook has to move its parent.
    auto* child = new TEdit(dialog);
    child->SetParent(dialog);
    // A notification with another code than CDN_INITDONE: the hook returns 0 as well, but the
    // dialog must stay at 0.
    NMHDR other{child->Handle(), 0, UINT(-602)};
    EXPECT_EQ(0u, FileDialogHook(child->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other)));
    EXPECT_EQ(0, dialog->Left());
    NMHDR init{child->Handle(), 0, CDN_INITDONE};
    EXPECT_EQ(0u, FileDialogHook(child->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&init)));
    RECT r{};
    GetWindowRect(dialog->Handle(), &r);
    // (1920 + 3200 - 401) / 2 = 2359 and (1024 - 301) / 2 = 361, truncated.
    EXPECT_EQ(2359, r.left);
    EXPECT_EQ(361, r.top);
}

// ---- Fonts of inserted controls ----

TEST_F(FormRuntime, AControlInsertedAtRunTimeTakesTheHostFont) {
    Client->DefaultFont = {true, "Tahoma", 8, 0, 0, 0};
    InstallFormHooks();
    auto* form = Keep(Create<THintDialog>(nullptr));
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    auto* button = new TButton(form);
    // Parent font is off and the button has a font of its own, so Tahoma cannot reach it by
    // inheritance from the panel, only by the insertion in SetParent.
    button->SetParentFont(false);
    button->Font().SetName("Courier New");
    button->SetParent(panel);
    EXPECT_EQ("Tahoma", button->Font().Name());
    // Without the hooks nothing changes an inserted control's font.
    RemoveFormHooks();
    // Prepared exactly like the first button and put on the same panel, so the missing hooks are
    // the only difference.
    auto* later = new TButton(form);
    later->SetParentFont(false);
    later->Font().SetName("Courier New");
    later->SetParent(panel);
    EXPECT_EQ("Courier New", later->Font().Name());
}

TEST_F(FormRuntime, InsertedComponentsHaveTheirFontsLocalisedByTheHost) {
    auto manager = MakeInterfaced<velmora::test::TRecordingTranslationManager>();
    TFakeHostExports::Manager = ComPtr<IUnknown>(static_cast<ITranslationManager*>(manager.Get()));
    TFakeHostExports::SystemLocaleLanguage = true;
    TFakeHostExports::UpdatedFace = "Noto Sans CJK JP";
    // The exports are filled in before the start, because the start settles from them whether
    // translation is active.
    Start();
    ASSERT_TRUE(TranslationActive);
    auto* form = Keep(Create<TForm>(nullptr, TCustomForm::TNew{}));
    // A component is inserted into its owner from its base's constructor, before it has fonts;
    // one handed to an owner once made is localised.
    auto insert = [&] {
        auto* button = new TButton(nullptr);
        form->InsertComponent(button);
        return button;
    };
    EXPECT_EQ("Noto Sans CJK JP", insert()->Font().Name());
    // While a form is read nothing goes to the host.
    TFakeHostExports::Calls.clear();
    // Raised by hand to imitate a form in the middle of being read, and lowered straight after the
    // insertion so that later inserts count as ordinary ones.
    ReadDepth = 1;
    TButton* quiet = insert();
    ReadDepth = 0;
    EXPECT_NE("Noto Sans CJK JP", quiet->Font().Name());
    EXPECT_TRUE(TFakeHostExports::Calls.empty());
    // Nor when the host imposes its font.
    Client->DefaultFont = {true, "Tahoma", 8, 0, 0, 0};
    EXPECT_NE("Noto Sans CJK JP", insert()->Font().Name());
}

// ---- Hints ----

// The module's help files in the host's help folder: the dialog's topic and Edit1's what's-this.
class HelpOfTheRuntime : public FormRuntime {
protected:
    // Lays out a help folder as the runtime expects it. The .id files tie topic names to numbers,
    // for example 1300 to Dlg_HintDialog; the help files themselves can be empty because only the
    // addresses are checked.
    HelpOfTheRuntime() {
        std::filesystem::create_directories(helpFolder);
        SetHostFolder(FTemp.Path().string() + "/");
        TTempFolder::Write(topicFile, "");
        TTempFolder::Write(helpFolder + GetModuleBaseName() + ".id", "Dlg_HintDialog=1300\n");
        TTempFolder::Write(helpFolder + GetModuleBaseName() + "wth.hlp", "");
        TTempFolder::Write(helpFolder + GetModuleBaseName() + "wth.id", "Dlg_Edit1=1301\n");
    }
    ~HelpOfTheRuntime() override { SetHostFolder(""); }
    // Joins each recorded process with its parameters, so that a test can compare the whole
    // sequence at once.
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        for (const auto& p : Client->Processes) runs.push_back(p.Process + " " + p.Parameters);
        return runs;
    }
    // Must stay declared before topicFile, whose initialiser uses it. Both are ready when the
    // constructor body runs, and FTemp is ready earlier still as a member of the base class.
    const std::string helpFolder = FTemp.Path().string() + "/Help/";
    const std::string topicFile = helpFolder + GetModuleBaseName() + ".chm";
};

TEST_F(HelpOfTheRuntime, TheApplicationsHelpContextShowsItsTopic) {
    Start();
    EXPECT_TRUE(Application()->HelpContext(1300));
    // The number 1300 is looked up in the .id file and its name becomes the page
    // Dlg_HintDialog.htm inside the help file. The panel has to be shown before the topic is sent
    // to it, so the order is checked too.
    EXPECT_EQ((std::vector<std::string>{"Client:CustomizeResources ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                                        "Pellow:ShowDynamicHelp ForceUpdate=True|Address=" + topicFile +
                                            "::/Dlg_HintDialog.htm"}),
              Runs());
    FinishFormRuntime();
    // The runtime was ended by the test itself, so the destructor must not end it again.
    FStarted = false;
    Client->Processes.clear();
    EXPECT_FALSE(Application()->HelpContext(1300));
    EXPECT_TRUE(Client->Processes.empty());
}

TEST_F(HelpOfTheRuntime, HintsHaveNoShadowAndPutTheControlsTopicIntoTheDynamicHelp) {
    Start();
    EXPECT_EQ(&TNoShadowHintWindow::Class, Application()->HintWindowClass);
    ASSERT_TRUE(Application()->OnShowHint);
    auto* form = Keep(Create<THintDialog>(nullptr));
    form->Show();
    Pump();
    // Anything that showing the form sent to the client is dropped, so that each case below starts
    // from an empty list.
    Client->Processes.clear();
    struct Case {
        const char* Control;
        std::string Address;
    };
    // A control without a window of its own stands for its parent (here the dialog itself).
    const Case cases[] = {
        {"Edit1", "Address=" + helpFolder + GetModuleBaseName() + "wth.chm::/Dlg_Edit1.htm"},
        {"Label1", "Address=" + topicFile + "::/Dlg_HintDialog.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        THintInfo info;
        info.HintControl = form->Find<TControl>(c.Control);
        std::string hint = "the hint";
        bool canShow = true;
        Application()->OnShowHint(hint, canShow, info);
        // The handler only reports the topic; the hint's text and the decision to show it must
        // come through unchanged.
        EXPECT_EQ("the hint", hint);
        EXPECT_TRUE(canShow);
        ASSERT_EQ(1u, Client->Processes.size());
        EXPECT_EQ("Pellow:ShowDynamicHelp", Client->Processes[0].Process);
        EXPECT_EQ(c.Address, Client->Processes[0].Parameters);
        Client->Processes.clear();
    }
    // A hint of a form that is no dialog base leaves the help alone.
    auto* plain = ActivateWindowAt(10, 10);
    THintInfo info;
    info.HintControl = plain;
    std::string hint;
    bool canShow = true;
    Application()->OnShowHint(hint, canShow, info);
    EXPECT_TRUE(Client->Processes.empty());
}

// The mouse resting on a control, as the user moves it there: after the application's hint pause
// the hint shows in the runtime's hint window and the control's topic goes to the dynamic help;
// the window goes when the runtime ends.
TEST_F(HelpOfTheRuntime, HoveringAControlShowsItsHintWithItsTopicInTheDynamicHelp) {
    Start();
    auto* form = Keep(Create<THintDialog>(nullptr));
    auto* edit = form->Find<TEdit>("Edit1");
    edit->SetHint("Type the name");
    edit->SetShowHint(true);
    form->Show();
    Pump();
    Client->Processes.clear();
    // Posted as input and delivered by Pump, so the hint pause is started the way a real mouse
    // movement starts it.
    win::PostMouseMove(Centre(edit));
    Pump();
    // Stops one tick short of the pause: neither the help nor the hint may have appeared. The next
    // single tick completes it, which pins the delay to exactly HintPause.
    FClock.Advance(Application()->HintPause - 1);
    Pump();
    EXPECT_TRUE(Client->Processes.empty());
    // Either state is fine at this point: no hint window at all, or one that exists but is hidden.
    EXPECT_FALSE(Application()->HintWindow() && IsWindowVisible(Application()->HintWindow()->Handle()));
    FClock.Advance(1);
    Pump();
    ASSERT_EQ(1u, Client->Processes.size());
    EXPECT_EQ("Pellow:ShowDynamicHelp", Client->Processes[0].Process);
    EXPECT_EQ("Address=" + helpFolder + GetModuleBaseName() + "wth.chm::/Dlg_Edit1.htm", Client->Processes[0].Parameters);
    THintWindow* hint = Application()->HintWindow();
    ASSERT_NE(nullptr, hint);
    EXPECT_EQ(&TNoShadowHintWindow::Class, &hint->ClassType());
    EXPECT_TRUE(IsWindowVisible(hint->Handle()));
    EXPECT_EQ("Type the name", hint->Caption());
    EXPECT_EQ(0u, GetClassLongPtrW(hint->Handle(), GCL_STYLE) & CS_DROPSHADOW);
    // The runtime's class goes with the module's code: its hint window goes when the runtime ends.
    const HWND window = hint->Handle();
    FinishFormRuntime();
    FStarted = false;
    EXPECT_EQ(nullptr, Application()->HintWindow());
    EXPECT_FALSE(IsWindow(window));
}

// ---- Hyperlink labels ----

// The host's address parser as far as navigation asks it: "protocol:rest" split at the colon.
class TWebParser : public TImplements<TInterfacedObject, IAddressParser> {
public:
    HRESULT ParserReserved03() override { return E_NOTIMPL; }
    HRESULT ParserReserved04() override { return E_NOTIMPL; }
    HRESULT ParserReserved05() override { return E_NOTIMPL; }
    HRESULT ParserReserved06() override { return E_NOTIMPL; }
    HRESULT ParserReserved09() override { return E_NOTIMPL; }
    HRESULT SplitAddress(BSTR Address, BSTR* Protocol, BSTR* Path, BSTR* Rest) override {
        const std::string text = WideString::FromBSTR(Address).ToUtf8();
        const size_t colon = text.find(':');
        *Protocol = WideString(colon == std::string::npos ? std::string() : text.substr(0, colon)).Detach();
        *Path = WideString(colon == std::string::npos ? text : text.substr(colon + 1)).Detach();
        *Rest = nullptr;
        return S_OK;
    }
    // Succeeds but reports the address as not handled and returns no object, so the parser itself
    // opens nothing.
    HRESULT OpenAddress(IUnknown*, BSTR*, IUnknown** Object, int32_t* Handled) override {
        *Object = nullptr;
        *Handled = 0;
        return S_OK;
    }
    HRESULT NormaliseAddress(BSTR Address, BSTR* Normalised) override {
        *Normalised = WideString::FromBSTR(Address).Detach();
        return S_OK;
    }
};

TEST_F(FormRuntime, ALabelOfStyleNavigateOpensItsAddressThroughTheHostsNavigation) {
    std::vector<std::string> opened;
    // The opener captures the local list by reference, so the previous one is put back at the end
    // of the test, before the list goes out of scope.
    auto previous = win::SetShellOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    TFakeHostExports::ExternalBrowser = true;
    Client->AddressParser = MakeInterfaced<TWebParser>();
    auto* form = Keep(Create<TForm>(nullptr, TCustomForm::TNew{}));
    auto* label = new TXPLabel(form);
    label->SetParent(form);
    label->SetLinkStyle(xlsNavigate);
    label->SetLinkAddress("http://example.org");
    label->Click();
    EXPECT_TRUE(opened.empty());  // no navigation before the start-up
    InstallFormHooks();
    label->Click();
    EXPECT_EQ((std::vector<std::string>{"http://example.org"}), opened);
    label->SetLinkStyle(xlsNavigateInNewWindow);
    label->Click();
    // Only the count is checked: with an external browser the new-window style ends in the same
    // opener as the plain one.
    EXPECT_EQ(2u, opened.size());
    RemoveFormHooks();
    EXPECT_FALSE(LabelNavigateProc);
    EXPECT_FALSE(LabelNavigateNewWindowProc);
    win::SetShellOpener(previous);
}

// ---- The start-up's settings ----

TEST_F(FormRuntime, StartUpSetsTheBoundsKeyTheLayoutRootsAndTheExceptionHandler) {
    Start();
    EXPECT_EQ("Software\\Korvex2004\\Tarnwick\\Forms", GetDialogBoundsKey());
    std::string key;
    ASSERT_TRUE(TreeListLayoutRoot);
    // The layout roots are callbacks that fill in the key passed by reference. Both must give the
    // dialog bounds key, so that layouts are kept under the same place as dialog bounds.
    TreeListLayoutRoot(key);
    EXPECT_EQ(GetDialogBoundsKey(), key);
    key.clear();
    ASSERT_TRUE(SectionsPanelLayoutRoot);
    SectionsPanelLayoutRoot(key);
    EXPECT_EQ(GetDialogBoundsKey(), key);
    ASSERT_TRUE(Application()->OnException);
    Application()->HandleException(nullptr, EAccessViolation("Access violation at address 00000000"));
    // The handling ends with the exception: the host's error information is cleared.
    EXPECT_EQ((std::vector<std::string>{"SetErrorInfo Access violation at address 00000000", "HandleException 0",
                                        "ClearErrorInfo"}),
              TFakeHostExports::Calls);
    FinishFormRuntime();
    FStarted = false;
    // Ending the runtime has to take back each setting checked above, so that no callback into it
    // remains installed.
    EXPECT_EQ("", GetDialogBoundsKey());
    EXPECT_FALSE(TreeListLayoutRoot);
    EXPECT_FALSE(Application()->OnException);
    EXPECT_FALSE(HooksInstalled);
}

TEST_F(FormRuntime, OnWindows2000AJapaneseSystemFontGivesTheDefaultFontItsCharacterSet) {
    struct Case {
        DWORD Major, Minor;
        BYTE SystemCharset;
        BYTE Expected;
    };
    // Only version 5.0 together with a Japanese system font changes the character set. The 5.1
    // case shows that the minor version counts as well, and the ANSI case that the version alone
    // is not enough.
    const Case cases[] = {
        {5, 0, SHIFTJIS_CHARSET, SHIFTJIS_CHARSET},
        {5, 0, ANSI_CHARSET, DEFAULT_CHARSET},
        {6, 0, SHIFTJIS_CHARSET, DEFAULT_CHARSET},
        {5, 1, SHIFTJIS_CHARSET, DEFAULT_CHARSET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Major) + "." + std::to_string(c.Minor) + " " + std::to_string(c.SystemCharset));
        win::SetReportedWindowsVersion(c.Major, c.Minor);
        win::SetSystemDefaultCharset(c.SystemCharset);
        Start();
        EXPECT_EQ(c.Expected, DefFontData().Charset);
        // A newly made font takes its character set from the default font data, so a change there
        // must show here too.
        EXPECT_EQ(c.Expected, TFont().Charset());
        FinishFormRuntime();
        FStarted = false;
        // The end of the runtime restores the default, which also lets the next case start from a
        // known state.
        EXPECT_EQ(DEFAULT_CHARSET, DefFontData().Charset);
    }
}

TEST_F(FormRuntime, WithoutAnyHostExportEveryFeatureStaysOff) {
    TFakeHostExports::Uninstall();
    // Binds again after the exports are gone, so that the runtime does not keep using entries
    // found earlier.
    BindClientAPI();
    Start();
    EXPECT_FALSE(TranslationActive);
    auto* form = Keep(Create<THintDialog>(nullptr));
    // The form must still be readable without a host, with its texts as written.
    EXPECT_EQ("Name", form->Find<TLabel>("Label1")->Caption());
    Application()->HandleException(nullptr, EAccessViolation("lost"));
    EXPECT_TRUE(TFakeHostExports::Calls.empty());
}

}  // namespace
