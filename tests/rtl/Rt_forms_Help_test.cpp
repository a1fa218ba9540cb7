/*
 * Exercises how a form finds its help topic and where it sends it: to the dynamic help, to a
 * navigation handler or to a classic WinHelp popup. A test writes id files into a temporary help
 * folder, shows a dialog or asks for help on it, and compares what was recorded. The evidence
 * comes from the test client, which lists the processes run, and from an observer that collects
 * the WinHelp requests. The fixture installs the client, the host's exports and the observer
 * before a test body runs and takes them down afterwards, because they are global to the program.
 */
#include "rtl/Rt_forms.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Clock.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/WinHelp.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/xp/WinXPButtons.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TTempFolder;
using velmora::test::TTestClient;

// The host's preference exports, as a test sets them.
struct THostPreferences {
    // The exports are plain function pointers without an object, so their state is static. It
    // outlives a test, which is why the fixture sets it back each time.
    static inline bool HideFloatingPanels = true;
    static inline bool Vudirezovo = false;
    // Keeps the order of the writes, since the final value alone cannot tell "hidden off, then on
    // again" from "never touched".
    static inline std::vector<bool> HideFloatingWrites;
    static bool GetHide() { return HideFloatingPanels; }
    static void SetHide(bool value) {
        HideFloatingWrites.push_back(value);
        HideFloatingPanels = value;
    }
    static bool GetVudirezovo() { return Vudirezovo; }
    // Answers for the three preference exports below; another name gives null, as if the host did
    // not export it.
    static void* Lookup(const char* name) {
        const std::map<std::string, void*> exports = {
            {"ClientAPI_GetPrefHideFloatingPanels", reinterpret_cast<void*>(&GetHide)},
            {"ClientAPI_SetPrefHideFloatingPanels", reinterpret_cast<void*>(&SetHide)},
            {"ClientAPI_GetVudirezovoHelpSystem", reinterpret_cast<void*>(&GetVudirezovo)},
        };
        auto it = exports.find(name);
        return it == exports.end() ? nullptr : it->second;
    }
};

class TEditCategoryDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TEditCategoryDialog::Class = ClassInfoOf<TEditCategoryDialog>("TEditCategoryDialog", &TServerDialog::Class);

// The class name matters here: what's-this help tries keys built from it without the leading T,
// such as Dlg_DocumentsFrame_Btn_OK.
class TDocumentsFrame : public TServerFrame {
public:
    using TServerFrame::TServerFrame;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TDocumentsFrame::Class = ClassInfoOf<TDocumentsFrame>("TDocumentsFrame", &TServerFrame::Class);

// Its form text names the instance X, so the form's own topic key is Dlg_X and not one made from
// the class name.
class THelpDialog : public TServerDialog {
public:
    using TServerDialog::TServerDialog;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo THelpDialog::Class = ClassInfoOf<THelpDialog>("THelpDialog", &TServerDialog::Class);

// The object name gives the topic key: EditCategoryDialog is looked up as Dlg_EditCategoryDialog.
// Edit_Name is there to hold the focus when F1 is pressed.
const TFormFileRegistrar EditCategoryFile("Test_EditCategoryDialog.dfm", R"(object EditCategoryDialog: TEditCategoryDialog
  BorderStyle = bsDialog
  Caption = 'Edit Category'
  Width = 300
  Height = 200
  object Edit_Name: TEdit
    Left = 8
    Top = 8
    Width = 100
  end
end
)");

// Btn_OK on Panel1 in Frame1 (a TDocumentsFrame); Frame2 inside Frame1 has a topic of its own in
// some tests.
const TFormFileRegistrar HelpDialogFile("Test_HelpDialog.dfm", R"(object X: THelpDialog
  BorderStyle = bsDialog
  Caption = 'Help'
  Width = 400
  Height = 300
  object Frame1: TDocumentsFrame
    Left = 0
    Top = 0
    Width = 380
    Height = 250
    object Panel1: TPanel
      Left = 4
      Top = 4
      Width = 200
      Height = 100
      object Btn_OK: TButton
        Left = 10
        Top = 10
        Caption = 'OK'
      end
    end
    object Frame2: TFrame
      Left = 4
      Top = 120
      Width = 200
      Height = 100
      object Edit_Inner: TEdit
        Left = 4
        Top = 4
        Width = 80
      end
    end
  end
end
)");

// Tests share one pattern: write the id file first, then make the dialog, because showing a dialog
// already looks up its topic.
class HelpTest : public vcl::test::VclTest {
protected:
    HelpTest() {
        // The form text of THelpDialog contains a TDocumentsFrame, and the form reader can create
        // a nested class by name once it is registered.
        RegisterClasses({&TDocumentsFrame::Class});
        win::SetSpecialFolderRoot(FTemp.File("home"));
        velmora::SetHostFolder(FTemp.Path().string() + "/");
        std::filesystem::create_directories(HelpFolder());
        // The topic file is empty; the tests compare its path and do not read pages from it.
        TTempFolder::Write(TopicFile(), "");
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
        THostPreferences::HideFloatingPanels = true;
        THostPreferences::Vudirezovo = false;
        THostPreferences::HideFloatingWrites.clear();
        // The lookup has to be in place before BindClientAPI asks it for the exports, and the
        // reset drops a binding left by an earlier test.
        SetHostSymbolLookup(&THostPreferences::Lookup);
        ResetClientAPIBinding();
        BindClientAPI();
        // Runs at the moment of each WinHelp request, so it can note the preference as it stands
        // during the call and not after it was restored.
        FPreviousHelp = win::SetWinHelpObserver([this](const win::TWinHelpRequest& r) {
            HelpRequests.push_back(r);
            HideFloatingDuringHelp.push_back(THostPreferences::HideFloatingPanels);
            return WinHelpAnswers;
        });
    }
    // The observer goes first because it captures this fixture. The forms are freed while the
    // client and the bound exports are still there, and the global settings are cleared last.
    ~HelpTest() override {
        win::SetWinHelpObserver(FPreviousHelp);
        for (TObject* o : FFree) o->Free();
        SetHostSymbolLookup(nullptr);
        ResetClientAPIBinding();
        SetClient(nullptr);
        velmora::SetHostFolder("");
        win::SetSpecialFolderRoot("");
    }
    // The paths share the module's base name. For a base name "m" they are m.chm for the pages,
    // m.id for topic ids and mwth.id for what's-this ids.
    std::string HelpFolder() const { return FTemp.Path().string() + "/Help/"; }
    std::string TopicFile() const { return HelpFolder() + GetModuleBaseName() + ".chm"; }
    std::string TopicIdFile() const { return HelpFolder() + GetModuleBaseName() + ".id"; }
    std::string WhatsThisIdFile() const { return HelpFolder() + GetModuleBaseName() + "wth.id"; }
    template <class T>
    T* Make() {
        // Made without an owner, so the fixture frees it from FFree. A test must not free such an
        // object itself, or it would be freed twice.
        T* object = Create<T>(nullptr);
        FFree.push_back(object);
        return object;
    }
    // The processes the module ran, as "Process Parameters".
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        for (const auto& p : Client->Processes) runs.push_back(p.Process + " " + p.Parameters);
        return runs;
    }
    // The messages of the focus change are pumped before the key is sent, so that F1 arrives with
    // the control focused.
    void PressF1In(TWinControl* control) {
        control->SetFocus();
        Pump();
        Key(VK_F1);
    }

    TTempFolder FTemp;
    ComPtr<TTestClient> Client;
    std::vector<win::TWinHelpRequest> HelpRequests;
    // Runs parallel to HelpRequests: entry i is the hide preference as it was during request i.
    std::vector<bool> HideFloatingDuringHelp;
    // The result the observer gives for a request; false plays a help system that refuses.
    bool WinHelpAnswers = true;
    std::vector<TObject*> FFree;
    win::TWinHelpObserver FPreviousHelp;
};

// ---- Topic-id files ----

TEST_F(HelpTest, TopicIdFilesSkipJunkAndReadOddValuesAsTheyStand) {
    // One file mixes line endings, a line without "=", an empty key and values that are not plain
    // numbers. A comma after the number makes the line a redirect to the target behind it.
    TTempFolder::Write(TopicIdFile(),
                       "junk line\r\n"
                       "=3\n"
                       "Dlg_Abc=abc\n"
                       "Dlg_Ten=10\r\n"
                       "Dlg_Five=5,\n"
                       "Dlg_X=x,\n"
                       "Dlg_Neg=-4\n"
                       "Dlg_Big=99999999999\n"
                       "dlg_lower=8\n");
    const struct Case {
        const char* Name;
        int32_t Context;
    } cases[] = {
        {"Dlg_Abc", 0},         // not a number
        {"Dlg_Ten", 10},        // a line ending in CR LF
        {"Dlg_Five", 0},        // a redirect to an empty target: the host names no file
        {"Dlg_X", 0},           // likewise
        {"Dlg_Big", 0},         // out of range: not a number
        {"DLG_LOWER", 8},       // keys ignore case
        {"junk line", 0},       // a line without "=" is no key
        {"Dlg_Missing", 0},
    };
    // The lists are shared by all the lookups of this test, so what the first one reads serves the
    // later ones.
    TStringList ids, targets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made anew for each case, because the lookup writes the key it used and takes the file as
        // its starting point.
        std::string key, file = TopicFile();
        EXPECT_EQ(c.Context, LookupTopic(c.Name, {}, key, ids, targets, file));
    }
    // The two lines with a comma, Dlg_Five and Dlg_X, give one target each; eight lookups over the
    // same lists have added no duplicates.
    EXPECT_EQ(2, targets.Count());
    std::string key, file = TopicFile();
    EXPECT_EQ(3, LookupTopic("", {}, key, ids, targets, file));  // an empty key is a key
}

TEST_F(HelpTest, AMissingIdFileIsTriedAgainOnTheNextLookup) {
    TStringList ids, targets;
    std::string key, file = TopicFile();
    // The failed read must not be remembered as an empty file: the same lists find topic 4 as soon
    // as the file exists.
    EXPECT_EQ(0, LookupTopic("Dlg_A", {}, key, ids, targets, file));
    TTempFolder::Write(TopicIdFile(), "Dlg_A=4\n");
    EXPECT_EQ(4, LookupTopic("Dlg_A", {}, key, ids, targets, file));
    EXPECT_EQ("Dlg_A", key);
    EXPECT_EQ(0, LookupTopic("A", "Frame", key, ids, targets, file));  // "Dlg_Frame_A" is not there
    // The key is reported even when nothing was found. With a container it is composed, "Frame"
    // and "A" giving Dlg_Frame_A; without one the name is the key as it stands.
    EXPECT_EQ("Dlg_Frame_A", key);
}

TEST_F(HelpTest, AnIdFileIsReadWhateverItsSizeAndAFifoUnderItsNameIsNot) {
    std::string big = "Dlg_A=4\n";
    // Pads the file to 17,825,792 bytes with one long line that has no "=", so the single entry at
    // the front is the one to be found.
    big.resize(17 * 1024 * 1024, '#');
    TTempFolder::Write(TopicIdFile(), big);
    TStringList ids, targets;
    std::string key, file = TopicFile();
    EXPECT_EQ(4, LookupTopic("Dlg_A", {}, key, ids, targets, file));

    // Opening a FIFO for reading waits for a writer that never comes: the lookup runs under a
    // deadline, so that reading it fails the test instead of holding it.
    std::filesystem::remove(TopicIdFile());
    // mkfifo fails on an existing name, hence the removal of the regular file before it.
    ASSERT_EQ(0, mkfifo(TopicIdFile().c_str(), 0600));
    // Uses lists of its own, so that entries kept from the first lookup cannot answer in place of
    // the file. Both numbers are returned in one string, which the checks below compare.
    const auto run = velmora::test::RunBounded([&] {
        TStringList fifoIds, fifoTargets;
        std::string fifoKey, fifoFile = TopicFile();
        const int32_t topic = LookupTopic("Dlg_A", {}, fifoKey, fifoIds, fifoTargets, fifoFile);
        return std::to_string(topic) + " topic, " + std::to_string(fifoIds.Count()) + " ids";
    });
    // The text is meaningful only if the function returned by itself and was not stopped at the
    // deadline.
    ASSERT_EQ(velmora::test::TChildEnd::Returned, run.End);
    EXPECT_EQ("0 topic, 0 ids", run.Text);
}

// ---- Dynamic help and F1 ----

TEST_F(HelpTest, ShowingADialogPutsItsTopicIntoTheDynamicHelp) {
    // Written before the dialog is shown, since showing triggers the lookup. The number 1200 does
    // not appear in the address: the page is named after the key.
    TTempFolder::Write(TopicIdFile(), "Dlg_EditCategoryDialog=1200\n");
    auto* dialog = Make<TEditCategoryDialog>();
    dialog->Show();
    Pump();
    const std::string address = "Address=" + TopicFile() + "::/Dlg_EditCategoryDialog.htm";
    ASSERT_EQ((std::vector<std::string>{"Pellow:ShowDynamicHelp " + address}), Runs());
    EXPECT_TRUE(Client->Processes[0].WithResults);
    // The size passed is one more than the address length, so an address of 40 characters is
    // passed with 41.
    EXPECT_EQ(int32_t(address.size() + 1), Client->Processes[0].SizeOrCapacity);
}

TEST_F(HelpTest, F1OpensTheKnowledgeCenterAtTheTopic) {
    TTempFolder::Write(TopicIdFile(), "Dlg_EditCategoryDialog=1200\n");
    auto* dialog = Make<TEditCategoryDialog>();
    dialog->Show();
    Pump();
    // Showing the dialog has already run a dynamic help of its own; without clearing it, the list
    // would hold more than the effect of F1.
    Client->Processes.clear();
    PressF1In(dialog->Find<TEdit>("Edit_Name"));
    // The order counts: the panel is shown first, then the page is sent to it. Unlike on showing a
    // dialog, the address is preceded by ForceUpdate=True.
    EXPECT_EQ((std::vector<std::string>{
                  "Client:CustomizeResources ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                  "Pellow:ShowDynamicHelp ForceUpdate=True|Address=" + TopicFile() + "::/Dlg_EditCategoryDialog.htm"}),
              Runs());
    // A topic that was found leaves no need for the WinHelp popup.
    EXPECT_TRUE(HelpRequests.empty());
}

// The host's task handler: records the addresses it is asked to open.
class TTaskHandler : public TImplements<TInterfacedObject, INavigationTarget> {
public:
    std::vector<std::string> Addresses;
    // The address is copied into a string of its own, because the BSTR belongs to the caller.
    // Handled is set to 1 to report that the navigation was taken over.
    HRESULT Navigate(BSTR Address, int32_t* Handled) override {
        Addresses.push_back(WideString::FromBSTR(Address).ToUtf8());
        *Handled = 1;
        return S_OK;
    }
};

TEST_F(HelpTest, WithTheVudirezovoHelpF1NavigatesToTheTopicsAddress) {
    // The module keeps the workspace export once found: the workspace lives as long as the program.
    static ComPtr<test::TTestWorkspace> workspace = MakeInterfaced<test::TTestWorkspace>();
    test::RegisterTestWorkspaceModule(workspace.Get());
    // The handler is reached in two steps: the name PickATask gives an address, and the client
    // returns the object stored under that address.
    workspace->HandlerAddresses["PickATask"] = "Tasks://PickATask";
    auto handler = MakeInterfaced<TTaskHandler>();
    Client->DocumentsByPath["Tasks://PickATask"] = ComPtr<IUnknown>(static_cast<INavigationTarget*>(handler.Get()));
    THostPreferences::Vudirezovo = true;
    TTempFolder::Write(TopicIdFile(), "Dlg_EditCategoryDialog=1200\n");
    auto* dialog = Make<TEditCategoryDialog>();
    dialog->Show();
    Pump();
    Client->Processes.clear();
    PressF1In(dialog->Find<TEdit>("Edit_Name"));
    // Navigation replaces both processes of the ordinary F1 path, so neither the panel nor the
    // dynamic help is asked for.
    EXPECT_TRUE(Client->Processes.empty());
    EXPECT_EQ((std::vector<std::string>{TopicFile() + "::/Dlg_EditCategoryDialog.htm"}), handler->Addresses);
    // The workspace is static and survives this test, so its address and its registration are
    // withdrawn for the tests that follow.
    workspace->HandlerAddresses.clear();
    test::RegisterTestWorkspaceModule(nullptr);
}

TEST_F(HelpTest, ARedirectShowsThePageOfTheFileTheHostNames) {
    // The path followed: Dlg_X redirects to srv:topic, the host names a file for it, and srv_topic
    // is looked up in that file's ids and gives 77. The 5 in front of the comma is not the result.
    TTempFolder::Write(TopicIdFile(), "Dlg_X=5,srv:topic\n");
    TTempFolder::Write(HelpFolder() + "other.chm", "");
    TTempFolder::Write(HelpFolder() + "other.id", "srv_topic=77\n");
    // Only the base name of the host's answer counts: folder and extension are replaced, so
    // other.hlp becomes other.chm in the help folder.
    Client->HelpFiles["srv:topic"] = "C:\\Program Files\\Host\\Help\\other.hlp";
    auto* dialog = Make<THelpDialog>();
    std::string key, file;
    // Key and file come back changed by the redirect: they describe the page finally found, not
    // the one first asked for.
    EXPECT_EQ(77, dialog->GetHelpContext(dialog, key, file));
    EXPECT_EQ("srv_topic", key);
    EXPECT_EQ(HelpFolder() + "other.chm", file);
    dialog->ShowHelp(dialog);
    EXPECT_EQ((std::vector<std::string>{
                  "Client:CustomizeResources ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                  "Pellow:ShowDynamicHelp ForceUpdate=True|Address=" + HelpFolder() + "other.chm::/srv_topic.htm"}),
              Runs());
}

TEST_F(HelpTest, ARedirectCycleEndsWithTheMasterPopup) {
    // In the second case Dlg_X leads to srv_other in the other file, that to srv_back in the
    // module's file, and that to srv_other again. The lookup has to stop there and count as having
    // found nothing.
    const struct Case {
        const char* Name;
        const char* ModuleIds;
        const char* OtherIds;
    } cases[] = {
        {"to itself", "Dlg_X=5,srv:self\nsrv_self=6,srv:self\n", ""},
        {"from one file to another and back", "Dlg_X=5,srv:other\nsrv_back=6,srv:other\n", "srv_other=7,srv:back\n"},
        {"to a file the host does not name", "Dlg_X=5,srv:unknown\n", ""},
    };
    // The self and back targets name the module's own file, which closes the cycles; srv:unknown
    // is left out, so the host has no file for it.
    Client->HelpFiles["srv:self"] = GetModuleBaseName() + ".chm";
    Client->HelpFiles["srv:back"] = GetModuleBaseName() + ".chm";
    Client->HelpFiles["srv:other"] = "other.chm";
    TTempFolder::Write(HelpFolder() + "other.chm", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder::Write(TopicIdFile(), c.ModuleIds);
        // Written in every pass, even when empty, so that the entries of the previous case do not
        // remain.
        TTempFolder::Write(HelpFolder() + "other.id", c.OtherIds);
        HelpRequests.clear();
        Client->Processes.clear();
        auto* dialog = Make<THelpDialog>();
        dialog->ShowHelp(dialog);
        EXPECT_TRUE(Client->Processes.empty());
        // A popup takes two requests, first its position and then its context. The check is an
        // ASSERT because both are indexed below.
        ASSERT_EQ(2u, HelpRequests.size());
        EXPECT_EQ(HELP_SETPOPUP_POS, HelpRequests[0].Command);
        EXPECT_EQ(HELP_CONTEXTPOPUP, HelpRequests[1].Command);
        EXPECT_EQ(HelpFolder() + "zqdmaster.hlp", HelpRequests[1].HelpFile);
        EXPECT_EQ(1u, HelpRequests[1].Data);
    }
}

TEST_F(HelpTest, F1WithoutATopicOfItsOwnFindsTheFirstContainerWithOne) {
    TTempFolder::Write(TopicIdFile(), "Dlg_Frame2=31\n");
    auto* dialog = Make<THelpDialog>();
    dialog->Show();
    Pump();
    // From the button: Frame1 has no topic, the first container inside it with one is Frame2.
    PressF1In(dialog->Find<TButton>("Btn_OK"));
    // The list was not cleared after Show, so a count of two also proves that showing a dialog
    // without a topic of its own ran nothing.
    ASSERT_EQ(2u, Client->Processes.size());
    EXPECT_EQ("ForceUpdate=True|Address=" + TopicFile() + "::/Dlg_Frame2.htm", Client->Processes[1].Parameters);
    // The form's own topic is the last resort.
    TTempFolder::Write(TopicIdFile(), "Dlg_X=9\n");
    auto* other = Make<THelpDialog>();
    Client->Processes.clear();
    // This dialog is not shown and no key is pressed: ShowHelp gets the button directly as the
    // place where the search starts. Neither its containers nor Frame2 has an entry now.
    other->ShowHelp(other->Find<TButton>("Btn_OK"));
    ASSERT_EQ(2u, Client->Processes.size());
    EXPECT_EQ("ForceUpdate=True|Address=" + TopicFile() + "::/Dlg_X.htm", Client->Processes[1].Parameters);
}

TEST_F(HelpTest, TheApplicationsHelpShowsTheTopicOfTheContextElseTheMasterPopup) {
    TTempFolder::Write(TopicIdFile(), "Dlg_A=41\nDlg_B=42\n");
    bool callHelp = true;
    // Works from number to key: 42 is the value of Dlg_B, and the page is named after that key.
    // Setting callHelp to false tells the application not to call its own help as well.
    EXPECT_TRUE(ApplicationHelp(HELP_CONTEXT, 42, callHelp));
    EXPECT_FALSE(callHelp);
    ASSERT_EQ(2u, Client->Processes.size());
    EXPECT_EQ("ForceUpdate=True|Address=" + TopicFile() + "::/Dlg_B.htm", Client->Processes[1].Parameters);
    // No entry has the value 5, so the master popup is asked for, and the request still counts as
    // handled.
    EXPECT_TRUE(ApplicationHelp(HELP_CONTEXT, 5, callHelp));
    ASSERT_EQ(2u, HelpRequests.size());
    EXPECT_EQ(HelpFolder() + "zqdmaster.hlp", HelpRequests[1].HelpFile);
}

// ---- What's-this help ----

TEST_F(HelpTest, WhatsThisLooksUpTheControlThenItsParentByContainerNameThenClassName) {
    // The order of this list is the expected order of the search; the position of a key also gives
    // its number, 100 for the first up to 103 for the last.
    const std::vector<std::string> keys = {"Dlg_Frame1_Btn_OK", "Dlg_DocumentsFrame_Btn_OK", "Dlg_Frame1_Panel1",
                                           "Dlg_DocumentsFrame_Panel1"};
    // With the keys from the n-th on in the file, the n-th is found.
    for (size_t first = 0; first <= keys.size(); ++first) {
        SCOPED_TRACE(first);
        std::string ids;
        // With first = 2 the file holds Dlg_Frame1_Panel1=102 and Dlg_DocumentsFrame_Panel1=103,
        // and 102 must win. With first = 4 the file is empty.
        for (size_t i = first; i < keys.size(); ++i) ids += keys[i] + "=" + std::to_string(100 + i) + "\n";
        TTempFolder::Write(WhatsThisIdFile(), ids);
        HelpRequests.clear();
        Client->Statuses.clear();
        auto* dialog = Make<THelpDialog>();
        auto* button = dialog->Find<TButton>("Btn_OK");
        HELPINFO info;
        info.iContextType = HELPINFO_WINDOW;
        info.hItemHandle = button->Handle();
        info.MousePos = POINT{300, 200};
        // The message goes to the dialog, while the control in question is named by the handle in
        // the structure. SendMessage returns after the handling, so a local structure is enough.
        SendMessage(dialog->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ((std::vector<int32_t>{-1}), Client->StatusCodes());
        ASSERT_EQ(2u, HelpRequests.size());
        EXPECT_EQ(HelpFolder() + GetModuleBaseName() + "wth.hlp", HelpRequests[0].HelpFile);
        EXPECT_EQ(HELP_SETPOPUP_POS, HelpRequests[0].Command);
        // The position is packed into one number, x in the low word and y in the high word: 300 +
        // 200 * 65536 = 13107500.
        EXPECT_EQ(ULONG_PTR(300 | (200 << 16)), HelpRequests[0].Data);
        EXPECT_EQ(HELP_CONTEXTPOPUP, HelpRequests[1].Command);
        // When none of the four keys exists, the popup is still requested, with context 0.
        EXPECT_EQ(first < keys.size() ? ULONG_PTR(100 + first) : 0u, HelpRequests[1].Data);
    }
}

TEST_F(HelpTest, FloatingPanelsStayShownDuringThePopupAndTheSettingComesBack) {
    const uint64_t before = win::TickCountMs();
    ShowHelpPopup(nullptr, POINT{10, 20}, "file.hlp", 3);
    // The call lets exactly 200 ms of the tick count pass before it returns.
    EXPECT_EQ(200u, win::TickCountMs() - before);
    // One entry for the position request and one for the popup: the preference was already off at
    // the first.
    EXPECT_EQ((std::vector<bool>{false, false}), HideFloatingDuringHelp);
    EXPECT_EQ((std::vector<bool>{false, true}), THostPreferences::HideFloatingWrites);
    EXPECT_TRUE(THostPreferences::HideFloatingPanels);
    // Also when the help system refuses.
    WinHelpAnswers = false;
    // Drops the writes of the first call, so that the pair below proves the restoring after a
    // refusal by itself.
    THostPreferences::HideFloatingWrites.clear();
    ShowHelpPopup(nullptr, POINT{10, 20}, "file.hlp", 3);
    EXPECT_EQ((std::vector<bool>{false, true}), THostPreferences::HideFloatingWrites);
}

TEST_F(HelpTest, FailingHostCallsReachTheCaller) {
    // The redirect is needed for the failure: the host is asked for a help file when an entry
    // names a target.
    TTempFolder::Write(TopicIdFile(), "Dlg_X=5,srv:topic\n");
    Client->Failing["GetHelpFileForTopic"] = E_FAIL;
    auto* dialog = Make<THelpDialog>();
    std::string key, file;
    // The failed HRESULT turns into an exception and is not taken for "no topic", which would end
    // in the popup.
    EXPECT_THROW(dialog->GetHelpContext(dialog, key, file), Exception);
    Client->Failing["RunProcessWithResults"] = E_FAIL;
    EXPECT_THROW(ShowDynamicHelp("a.chm::/b.htm", false), Exception);
}

// ---- The platform's classic help ----

TEST(WinHelp, APopupNamesTheFileAndContextAtTheGivenPlace) {
    // This test runs without the fixture, so it clears the window system itself, before and after.
    win::ResetWindowSystem();
    EXPECT_FALSE(WinHelp(nullptr, "", HELP_CONTEXTPOPUP, 1));
    // The position is set ahead of the popup and kept for it. 120 | (80 << 16) is 5243000, which
    // the window's left and top edges show again as 120 and 80.
    EXPECT_TRUE(WinHelp(nullptr, "x.hlp", HELP_SETPOPUP_POS, ULONG_PTR(120 | (80 << 16))));
    EXPECT_TRUE(WinHelp(nullptr, "x.hlp", HELP_CONTEXTPOPUP, 7));
    HWND popup = win::WinHelpPopup();
    ASSERT_NE(nullptr, popup);
    RECT r;
    GetWindowRect(popup, &r);
    EXPECT_EQ(120, r.left);
    EXPECT_EQ(80, r.top);
    EXPECT_TRUE(IsWindowVisible(popup));
    // Quitting takes the popup away, so there is no window to return afterwards.
    EXPECT_TRUE(WinHelp(nullptr, "x.hlp", HELP_QUIT, 0));
    EXPECT_EQ(nullptr, win::WinHelpPopup());
    EXPECT_FALSE(WinHelp(nullptr, "x.hlp", 0x1234, 0));
    win::ResetWindowSystem();
}

}  // namespace

namespace {

TEST_F(HelpTest, AHelpButtonInAPanelWithAContextReachesTheTopicAsF1Does) {
    TTempFolder::Write(TopicIdFile(), "Dlg_Panel1=7\n");
    // OnHelp belongs to the one application object and has to be set back to null at the end, or
    // later tests would inherit it.
    Application()->OnHelp = &ApplicationHelp;
    auto* dialog = Make<THelpDialog>();
    auto* panel = dialog->Find<TPanel>("Panel1");
    // The context is set on the panel and not on the button, so the click has to find it by going
    // to the parent. ApplicationHelp then turns 7 into Dlg_Panel1.
    panel->SetHelpContext(7);
    // Owned by the dialog and freed along with it, so it is not added to the fixture's list.
    auto* help = new TXPBitBtn(dialog);
    help->SetParent(panel);
    help->SetBounds(100, 10, 75, 25);
    help->SetKind(bkHelp);
    int clicks = 0;
    help->OnClick = [&](TObject*) { ++clicks; };
    dialog->Show();
    Pump();
    Client->Processes.clear();
    Click(help);
    // The knowledge center at the topic, as F1 opens it.
    EXPECT_EQ((std::vector<std::string>{
                  "Client:CustomizeResources ObjectKind=Panel|Action=Show|Id=KnowledgeCenter",
                  "Pellow:ShowDynamicHelp ForceUpdate=True|Address=" + TopicFile() + "::/Dlg_Panel1.htm"}),
              Runs());
    EXPECT_TRUE(HelpRequests.empty());
    // A button of the help kind asks for help in place of raising its click event.
    EXPECT_EQ(0, clicks);
    Application()->OnHelp = nullptr;
}

}  // namespace
