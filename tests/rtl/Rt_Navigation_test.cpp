/*
 * Exercises NavigateToAddress and its helpers, which route an address to the browser, an open
 * view, the address parser, a task handler or a PDF reader. The fakes at the top play the host:
 * the parser splits addresses, modules hold documents, documents hold views, and most of them
 * record what was asked of them. The Navigation fixture wires them to a test client, a private
 * registry and home folder, and replacements for the shell, the program starter and the DDE
 * server. No real program is started by the fixture's tests, which read the recorded lists
 * instead. The last tests check the command line and DDE layer below, without that fixture.
 */
#include "rtl/Rt_Navigation.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win/Dde.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"
#include "platform/win/SpecialFolders.h"
#include "platform/win/Version.h"
#include "platform/win/WinExec.h"
#include "rtl/Form_AcrobatReaderWarning.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_VFSAPI.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TTempFolder;
using velmora::test::TTestClient;

// ---- The host's side, as the tests set it up ----

// Protocol: the text before "://" or ":" (none for a plain path); Path: the rest before "?".
class TTestParser : public TImplements<TInterfacedObject, IAddressParser> {
public:
    // The addresses given to OpenAddress, in call order.
    std::vector<std::string> Opened;
    // What OpenAddress reports as handled. Setting it to 0 makes the parser refuse an address
    // although the call itself succeeds.
    int32_t OpenAnswer = 1;
    HRESULT ParserReserved03() override { return E_NOTIMPL; }
    HRESULT ParserReserved04() override { return E_NOTIMPL; }
    HRESULT ParserReserved05() override { return E_NOTIMPL; }
    HRESULT ParserReserved06() override { return E_NOTIMPL; }
    HRESULT SplitAddress(BSTR Address, BSTR* Protocol, BSTR* Path, BSTR* Rest) override {
        std::string text = WideString::FromBSTR(Address).ToUtf8(), protocol;
        const size_t colon = text.find(':');
        if (colon != std::string::npos && colon > 1) {
            protocol = text.substr(0, colon);
            text = text.substr(text.compare(colon, 3, "://") == 0 ? colon + 3 : colon + 1);
        }
        // Searched after the protocol was cut off. "/p/Board.PcbDoc?ViewName=3D" gives the path
        // "/p/Board.PcbDoc" and the rest "ViewName=3D". Without a question mark the whole text is
        // the path and the rest is empty.
        const size_t question = text.find('?');
        *Protocol = WideString(protocol).Detach();
        *Path = WideString(text.substr(0, question)).Detach();
        *Rest = WideString(question == std::string::npos ? std::string() : text.substr(question + 1)).Detach();
        return S_OK;
    }
    // The return code and the answer are separate: S_OK says that the call worked, Handled says
    // whether the address was taken. No object is ever handed out.
    HRESULT OpenAddress(IUnknown*, BSTR* Address, IUnknown** Object, int32_t* Handled) override {
        *Object = nullptr;
        Opened.push_back(WideString::FromBSTR(*Address).ToUtf8());
        *Handled = OpenAnswer;
        return S_OK;
    }
    HRESULT ParserReserved09() override { return E_NOTIMPL; }
    HRESULT NormaliseAddress(BSTR Address, BSTR* Normalised) override {
        *Normalised = WideString::FromBSTR(Address).Detach();
        return S_OK;
    }
};

class TNavView : public TImplements<test::TTestView, IFocusableView> {
public:
    TNavView(std::string Name, std::string Parameters) : Name(std::move(Name)), Parameters(std::move(Parameters)) {}
    std::string Name, Parameters;
    // A plain pointer, set by AddView. The document owns its views, so a counted reference back
    // would form a cycle and neither would be freed. The view must not be asked for its document
    // once that is gone.
    IUnknown* Document = nullptr;
    // Decides at run time whether the view admits to IFocusableView.
    bool Focusable = false;
    int Focused = 0;
    HRESULT GetViewName(BSTR* Out) override {
        *Out = WideString(Name).Detach();
        return S_OK;
    }
    HRESULT GetViewParameters(BSTR* Out) override {
        *Out = WideString(Parameters).Detach();
        return S_OK;
    }
    // The temporary ComPtr adds a reference and Detach passes it to the caller, who has to release
    // it. The same pattern returns views and documents below.
    HRESULT GetDocument(IUnknown** Out) override {
        *Out = ComPtr<IUnknown>(Document).Detach();
        return S_OK;
    }
    HRESULT FocusableReserved03() override { return E_NOTIMPL; }
    HRESULT FocusableReserved04() override { return E_NOTIMPL; }
    HRESULT FocusableReserved05() override { return E_NOTIMPL; }
    HRESULT FocusableReserved06() override { return E_NOTIMPL; }
    HRESULT FocusableReserved07() override { return E_NOTIMPL; }
    HRESULT FocusableReserved08() override { return E_NOTIMPL; }
    HRESULT FocusableReserved09() override { return E_NOTIMPL; }
    HRESULT FocusableReserved10() override { return E_NOTIMPL; }
    HRESULT FocusableReserved11() override { return E_NOTIMPL; }
    HRESULT FocusableReserved12() override { return E_NOTIMPL; }
    HRESULT FocusableReserved13() override { return E_NOTIMPL; }
    HRESULT FocusableReserved14() override { return E_NOTIMPL; }
    HRESULT TakeFocus() override {
        ++Focused;
        return S_OK;
    }

protected:
    HRESULT QueryInterfaceImpl(const GUID& iid, void** obj) override {
        // The class always implements the interface. Refusing it here lets one class play both
        // kinds of view, because code under test finds out what a view can do through
        // QueryInterface.
        if (iid == IFocusableView::IID && !Focusable) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return TImplements::QueryInterfaceImpl(iid, obj);
    }
};

// A document with views that may be named and may navigate by itself.
class TNavDocument : public TImplements<test::TTestDocument, INamedView, INavigationTarget> {
public:
    using TImplements::TImplements;
    // Named and Target switch INamedView and INavigationTarget on. Both are off at first, so a
    // plain document is known by its file name alone.
    bool Named = false;
    bool Target = false;
    std::string AddressName;
    // Written to Handled by Navigate: 0 means that the document saw the address but did not take
    // it.
    int32_t NavigateAnswer = 1;
    std::vector<std::string> Navigated;
    std::vector<ComPtr<TNavView>> Views;

    // The returned pointer is borrowed from Views and stays valid as long as the document keeps
    // the view.
    TNavView* AddView(std::string Name, std::string Parameters = {}) {
        Views.push_back(MakeInterfaced<TNavView>(std::move(Name), std::move(Parameters)));
        // The class reaches IUnknown through several interfaces, so the cast names the one to go
        // through.
        Views.back()->Document = static_cast<IServerDocument*>(this);
        return Views.back().Get();
    }
    HRESULT GetViewCount(int32_t* Count) override {
        *Count = int32_t(Views.size());
        return S_OK;
    }
    // An index outside the list throws from at() instead of returning an error code, so a caller
    // that counts wrongly stops the test.
    HRESULT GetView(int32_t Index, IServerDocumentView** View) override {
        *View = ComPtr<IServerDocumentView>(Views.at(size_t(Index)).Get()).Detach();
        return S_OK;
    }
    HRESULT GetAddressName(BSTR* Name) override {
        *Name = WideString(AddressName).Detach();
        return S_OK;
    }
    HRESULT NamedViewReserved04() override { return E_NOTIMPL; }
    HRESULT MatchesAddress(BSTR Address, bool* Matches) override {
        *Matches = IsSameText(AddressName, WideString::FromBSTR(Address).ToUtf8());
        return S_OK;
    }
    HRESULT Navigate(BSTR Address, int32_t* Handled) override {
        Navigated.push_back(WideString::FromBSTR(Address).ToUtf8());
        *Handled = NavigateAnswer;
        return S_OK;
    }

protected:
    HRESULT QueryInterfaceImpl(const GUID& iid, void** obj) override {
        // Each interface is hidden while its switch is off, so a document can be named without
        // being a navigation target and the other way round.
        if ((iid == INamedView::IID && !Named) || (iid == INavigationTarget::IID && !Target)) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return TImplements::QueryInterfaceImpl(iid, obj);
    }
};

// A server module that can only count and hand out its documents. The other methods answer
// E_NOTIMPL, so code that starts to use one of them gets a failure here and the fake has to be
// extended.
class TNavModule : public TImplements<TInterfacedObject, IServerModule> {
public:
    std::vector<ComPtr<TNavDocument>> Documents;
    TNavDocument* AddDocument(const std::string& FileName) {
        Documents.push_back(MakeInterfaced<TNavDocument>(FileName));
        return Documents.back().Get();
    }
    HRESULT Idle() override { return E_NOTIMPL; }
    HRESULT ReceiveNotification(IUnknown*) override { return E_NOTIMPL; }
    HRESULT OpenDocument(BSTR, BSTR, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT DestroyDocument(IServerDocument*) override { return E_NOTIMPL; }
    HRESULT GetClient(IClient**) override { return E_NOTIMPL; }
    HRESULT GetCommandLauncher(ICommandLauncher**) override { return E_NOTIMPL; }
    HRESULT GetDocumentCount(int32_t* Count) override {
        *Count = int32_t(Documents.size());
        return S_OK;
    }
    HRESULT GetDocument(int32_t Index, IServerDocument** Document) override {
        *Document = ComPtr<IServerDocument>(Documents.at(size_t(Index)).Get()).Detach();
        return S_OK;
    }
    HRESULT GetModuleHandle(HINSTANCE*) override { return E_NOTIMPL; }
    HRESULT GetModuleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetProcessControl(IProcessControl**) override { return E_NOTIMPL; }
    HRESULT GetViewCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetView(int32_t, IServerView**) override { return E_NOTIMPL; }
    HRESULT CreateDocumentOptionsView(BSTR, IDocumentOptionsView**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateA(int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateB(int32_t, int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT RemoveView(IServerView*) override { return E_NOTIMPL; }
    HRESULT AddView(IServerView*) override { return E_NOTIMPL; }
    HRESULT CreateDocument(BSTR, BSTR, bool, IServerDocument**) override { return E_NOTIMPL; }
};

// Stands at the end of the task route. It takes whatever address it is given and keeps the text,
// so a test can see that the address arrived unchanged.
class TTaskHandler : public TImplements<TInterfacedObject, INavigationTarget> {
public:
    std::vector<std::string> Addresses;
    HRESULT Navigate(BSTR Address, int32_t* Handled) override {
        Addresses.push_back(WideString::FromBSTR(Address).ToUtf8());
        *Handled = 1;
        return S_OK;
    }
};

// The functions a host would export. They are looked up by name and called through plain pointers,
// so their state has to be static and the fixture resets it before each test.
struct THostExports {
    static inline bool ExternalBrowser = true;
    static inline std::vector<std::string> ExistingFiles;
    static bool GetExternalBrowser() { return ExternalBrowser; }
    static bool FileExists(const char* name) {
        for (const auto& f : ExistingFiles)
            if (f == name) return true;
        return false;
    }
    // Unknown names give null, the answer for an export that the host does not have.
    static void* Lookup(const char* name) {
        if (std::string(name) == "ClientAPI_GetUseExternalWebBrowser") return reinterpret_cast<void*>(&GetExternalBrowser);
        if (std::string(name) == "VFSAPI_VFS_FileExists") return reinterpret_cast<void*>(&FileExists);
        return nullptr;
    }
};

// The module keeps the workspace export once found: one workspace for the whole program.
test::TTestWorkspace& Workspace() {
    // Created at first use and kept to the end of the program. The tests change its handler
    // addresses but do not replace the object.
    static ComPtr<test::TTestWorkspace> workspace = MakeInterfaced<test::TTestWorkspace>();
    return *workspace;
}

class Navigation : public vcl::test::VclTest {
protected:
    // Builds the world of one test. The host's exports have to be in place before they are bound,
    // and the client has to be set before an address can be resolved.
    Navigation() {
        win::SetSpecialFolderRoot(FTemp.File("home"));
        // The registry root has moved to the new home folder, so values cached from an earlier one
        // must not be seen.
        win::DiscardRegistryCache();
        velmora::SetHostFolder(FTemp.Path().string() + "/");
        Client = MakeInterfaced<TTestClient>();
        Parser = MakeInterfaced<TTestParser>();
        Client->AddressParser = ComPtr<IAddressParser>(Parser.Get());
        SetClient(Client.Get());
        THostExports::ExternalBrowser = true;
        THostExports::ExistingFiles.clear();
        SetHostSymbolLookup(&THostExports::Lookup);
        // An earlier test may have left bound pointers, so the binding is dropped before the two
        // bind calls look the names up again.
        ResetClientAPIBinding();
        BindClientAPI();
        BindVFSAPI();
        test::RegisterTestWorkspaceModule(&Workspace());
        // The task route has two steps: the workspace names the address of the handler, and the
        // client finds the object behind that address, which is Tasks.
        Workspace().HandlerAddresses["PickATask"] = "Tasks://PickATask";
        Tasks = MakeInterfaced<TTaskHandler>();
        Client->DocumentsByPath["Tasks://PickATask"] = ComPtr<IUnknown>(static_cast<INavigationTarget*>(Tasks.Get()));
        // The earlier opener and starter are kept so that the destructor can put them back. The
        // lambdas hold the fixture's this pointer and must not outlive it.
        FPreviousOpener = win::SetShellOpener([this](const std::string& target) {
            ShellOpened.push_back(target);
            return true;
        });
        FPreviousStarter = win::SetProgramStarter([this](const std::vector<std::string>& arguments, UINT) {
            Started.push_back(arguments);
            return StarterAnswer;
        });
        win::RegisterDdeServer("acroview", "control", [this](const std::string& command) {
            DdeCommands.push_back(command);
            return true;
        });
    }
    // Undoes the setup. The parts that captured the fixture are removed before its members are
    // destroyed.
    ~Navigation() override {
        win::UnregisterDdeServer("acroview", "control");
        win::SetProgramStarter(FPreviousStarter);
        win::SetShellOpener(FPreviousOpener);
        win::ClearFileVersions();
        Workspace().HandlerAddresses.clear();
        test::RegisterTestWorkspaceModule(nullptr);
        // With the lookup gone, the client exports are unbound and the VFS ones bound anew, so
        // neither keeps pointing at THostExports.
        SetHostSymbolLookup(nullptr);
        ResetClientAPIBinding();
        BindVFSAPI();
        SetClient(nullptr);
        velmora::SetHostFolder("");
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    // The order of the calls is the order in which the client lists its modules, and one test
    // relies on that order.
    TNavModule* AddModule() {
        Modules.push_back(MakeInterfaced<TNavModule>());
        Client->ServerModules.push_back(ComPtr<IServerModule>(Modules.back().Get()));
        return Modules.back().Get();
    }
    static void SetClassesKey(const std::string& key, const std::string& defaultValue) {
        TRegistry registry;
        registry.SetRootKey(HKEY_CLASSES_ROOT);
        // ASSERT_TRUE returns from this function only, so a failed key does not stop the test that
        // called it.
        ASSERT_TRUE(registry.OpenKey(key, true));
        // The empty name is the key's default value. An empty text writes nothing: the key merely
        // exists, which is all that the reader version keys need.
        if (!defaultValue.empty()) registry.WriteString("", defaultValue);
    }
    std::string MakeFile(const std::string& name) {
        const std::string path = FTemp.File(name);
        // A name may contain folders, even unintentionally: a slash inside a quoted part also
        // splits the path, and writing would fail if the folder were not there.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        TTempFolder::Write(path, "%PDF-1.4\n");
        return path;
    }

    TTempFolder FTemp;
    ComPtr<TTestClient> Client;
    ComPtr<TTestParser> Parser;
    ComPtr<TTaskHandler> Tasks;
    std::vector<ComPtr<TNavModule>> Modules;
    std::vector<std::string> ShellOpened;
    std::vector<std::vector<std::string>> Started;
    // WinExec reports success with values above 31, so 33 counts as started and 2 as a failure.
    UINT StarterAnswer = 33;
    std::vector<std::string> DdeCommands;
    win::TShellOpener FPreviousOpener;
    win::TProgramStarter FPreviousStarter;
};

// ---- Web addresses and tasks ----

TEST_F(Navigation, AWebAddressInAnyCaseOpensInTheBrowserWhileTheHostPrefersOne) {
    // The upper-case protocol is recognised, and the address goes to the shell exactly as written.
    EXPECT_TRUE(NavigateToAddress(WideString("HTTP://example.org")));
    EXPECT_EQ((std::vector<std::string>{"HTTP://example.org"}), ShellOpened);
    EXPECT_TRUE(NavigateOnline(WideString("ftp://files.example.org/a")));
    EXPECT_TRUE(NavigateOnline(WideString("https://example.org")));
    // Mail and script addresses are not web addresses for this function, so they are refused and
    // the shell is not asked.
    EXPECT_FALSE(NavigateOnline(WideString("mailto:a@b.c")));
    EXPECT_FALSE(NavigateOnline(WideString("javascript:x")));
    // When the host does not want an external browser, the same kind of address is declined, even
    // though it is a web address.
    THostExports::ExternalBrowser = false;
    EXPECT_FALSE(NavigateOnline(WideString("http://example.org")));
    // One each for the HTTP, ftp and https addresses. The refused ones added nothing.
    EXPECT_EQ(3u, ShellOpened.size());
}

TEST_F(Navigation, OnlyWebAndMailAddressesOfPortalDataMayBeOpened) {
    const struct Case {
        const char* Address;
        bool Openable;
    } cases[] = {
        {"http://example.org", true}, {"HTTPS://example.org", true}, {"ftp://example.org", true},
        {"mailto:a@b.c", true},       {"javascript:x", false},      {"file:///etc/passwd", false},
        {"/etc/passwd", false},       {"", false},                  {"ZQDProcess://Client:Run", false},
    };
    // Stricter than navigation as a whole: local files, scripts and process addresses are rejected
    // here, though NavigateToAddress may still route some of them. A mail address is accepted,
    // unlike in NavigateOnline.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        EXPECT_EQ(c.Openable, IsOpenablePortalAddress(c.Address));
    }
}

TEST_F(Navigation, AProcessAddressRunsThroughTheHostsTaskHandler) {
    const std::string address = "ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement";
    EXPECT_TRUE(NavigateToAddress(WideString(address)));
    // The handler gets the address whole, with its protocol and everything after the question
    // mark, so it must take the parameters apart itself.
    EXPECT_EQ((std::vector<std::string>{address}), Tasks->Addresses);
    EXPECT_TRUE(ShellOpened.empty());
    // Without a task handler nobody takes it.
    Workspace().HandlerAddresses.clear();
    // This address belongs to no view, file or browser, so it would end at the task handler. With
    // none registered the answer is false.
    EXPECT_FALSE(NavigateToAddress(WideString("javascript:x")));
    EXPECT_EQ(1u, Tasks->Addresses.size());
}

TEST_F(Navigation, AnExistingFileIsOpenedByTheAddressParser) {
    // No such file is on disk: only the host's export says that it exists, which shows that the
    // host is asked and not the file system.
    THostExports::ExistingFiles = {"/designs/Board.PcbDoc"};
    EXPECT_TRUE(NavigateToAddress(WideString("/designs/Board.PcbDoc")));
    EXPECT_EQ((std::vector<std::string>{"/designs/Board.PcbDoc"}), Parser->Opened);
    Parser->OpenAnswer = 0;
    EXPECT_FALSE(NavigateToAddress(WideString("/designs/Board.PcbDoc")));
    // A file that the parser refused is not tried as a task afterwards. The parser's answer is
    // final.
    EXPECT_TRUE(Tasks->Addresses.empty());
}

TEST_F(Navigation, AFailingHostCallReachesTheCaller) {
    // A failing HRESULT from the host is raised as an exception. It is not turned into false,
    // which callers would read as "not taken".
    Client->Failing["GetCurrentView"] = E_FAIL;
    EXPECT_THROW(NavigateToAddress(WideString("Some.SchDoc")), Exception);
    // Cleared so that the second call fails because of the parser and not still because of the
    // current view.
    Client->Failing.clear();
    Client->Failing["GetAddressParser"] = E_FAIL;
    EXPECT_THROW(NavigateToAddress(WideString("http://example.org")), Exception);
}

TEST_F(Navigation, WithoutAClientNothingIsOpened) {
    // Replaces the fixture's client. Even the browser route, which needs no document, is closed
    // without one.
    SetClient(nullptr);
    EXPECT_FALSE(NavigateToAddress(WideString("http://example.org")));
    EXPECT_FALSE(NavigateToAddress(WideString("ZQDProcess://Client:Run")));
    EXPECT_TRUE(ShellOpened.empty());
}

// ---- Views ----

TEST_F(Navigation, ACurrentViewNamedLikeTheAddressAnswersFalseAndDoesNothing) {
    auto* document = AddModule()->AddDocument("Named.SchDoc");
    document->Named = document->Target = true;
    document->AddressName = "Panel://Velmora";
    Client->CurrentView = ComPtr<test::TTestView>(document->AddView("Main"));
    // False does not mean that nobody knows the address here: it is already being shown, so there
    // is nothing to do. The empty lists below show that no other route was tried either.
    EXPECT_FALSE(NavigateToAddress(WideString("panel://VELMORA")));
    EXPECT_TRUE(document->Navigated.empty());
    EXPECT_TRUE(Tasks->Addresses.empty());
    EXPECT_TRUE(Client->ShownDocuments.empty());
    // Another address goes to the current document, which answers whether it took it.
    EXPECT_TRUE(NavigateToAddress(WideString("Panel://Other")));
    document->NavigateAnswer = 0;
    EXPECT_FALSE(NavigateToAddress(WideString("Panel://Third")));
    // The refused address is in the list as well: the document was asked, and its answer became
    // the result.
    EXPECT_EQ((std::vector<std::string>{"Panel://Other", "Panel://Third"}), document->Navigated);
}

TEST_F(Navigation, OfTwoDocumentsWithOneFileNameTheFirstModulesFirstWins) {
    auto* first = AddModule()->AddDocument("/p/Same.SchDoc");
    first->AddView("Main");
    auto* second = AddModule()->AddDocument("/p/Same.SchDoc");
    TNavView* secondView = second->AddView("Main");
    // Would take the focus if it were chosen, so a count of 0 proves that the search stopped at
    // the first module.
    secondView->Focusable = true;
    // File names are compared without regard to case. The result is false even though a document
    // is brought to the front, so callers cannot use it to learn whether a view was found.
    EXPECT_FALSE(NavigateToAddress(WideString("/P/same.schdoc")));
    ASSERT_EQ(1u, Client->ShownDocuments.size());
    EXPECT_EQ(static_cast<IServerDocument*>(first), Client->ShownDocuments[0]);
    EXPECT_EQ(0, secondView->Focused);
    EXPECT_TRUE(Tasks->Addresses.empty());
}

TEST_F(Navigation, AFoundViewThatCanTakeTheFocusTakesIt) {
    auto* document = AddModule()->AddDocument("/p/Board.PcbDoc");
    document->AddView("Main");
    TNavView* view3d = document->AddView("3D");
    view3d->Focusable = true;
    // The ViewName parameter picks the second view. Without it a document with two views would not
    // say which one is meant.
    EXPECT_FALSE(NavigateToAddress(WideString("/p/Board.PcbDoc?ViewName=3D")));
    EXPECT_EQ(1, view3d->Focused);
    // Taking the focus comes in addition to showing the document, not instead of it.
    ASSERT_EQ(1u, Client->ShownDocuments.size());
}

TEST_F(Navigation, ANamedDocumentsViewsMatchByItsOwnTest) {
    auto* plain = AddModule()->AddDocument("/p/Named.Lib");
    plain->AddView("Main");
    auto* named = Modules[0]->AddDocument("/p/Other.Lib");
    named->Named = true;
    named->AddressName = "Library://Parts";
    named->AddView("Main");
    // The address resembles no file name in the module. It is found because the named document's
    // own MatchesAddress accepts it, so the plain document listed before it is passed over.
    EXPECT_FALSE(NavigateToAddress(WideString("library://PARTS")));
    ASSERT_EQ(1u, Client->ShownDocuments.size());
    EXPECT_EQ(static_cast<IServerDocument*>(named), Client->ShownDocuments[0]);
}

TEST_F(Navigation, TheAddressOfAViewNamesItsFileItsViewAndItsParameters) {
    auto* one = AddModule()->AddDocument("/p/One.SchDoc");
    TNavView* only = one->AddView("Main");
    auto* two = Modules[0]->AddDocument("/p/Two.SchDoc");
    TNavView* main = two->AddView("Main");
    TNavView* other = two->AddView("Other");
    // A lone view needs no ViewName, as its file says enough. Once a document has two views, both
    // addresses carry the name, including that of the first.
    EXPECT_EQ("/p/One.SchDoc", GetViewAddress(only).ToUtf8());
    EXPECT_EQ("/p/Two.SchDoc?ViewName=Main", GetViewAddress(main).ToUtf8());
    EXPECT_EQ("/p/Two.SchDoc?ViewName=Other", GetViewAddress(other).ToUtf8());
    // Parameters are stored with "|" between them but appear in the address with ";". The view
    // name comes first where there is one.
    only->Parameters = main->Parameters = "A=1|B=2";
    EXPECT_EQ("/p/One.SchDoc?A=1;B=2", GetViewAddress(only).ToUtf8());
    EXPECT_EQ("/p/Two.SchDoc?ViewName=Main;A=1;B=2", GetViewAddress(main).ToUtf8());
    auto* named = Modules[0]->AddDocument("/p/Named.SchDoc");
    named->Named = true;
    named->AddressName = "Panel://Named";
    // A document with a name of its own is addressed by that name alone, without file or view.
    EXPECT_EQ("Panel://Named", GetViewAddress(named->AddView("Main")).ToUtf8());
    // A null view gives an empty address and no exception.
    EXPECT_EQ("", GetViewAddress(nullptr).ToUtf8());
}

// ---- PDF pages ----

TEST_F(Navigation, APdfPageAddressIsFoundInAnyCaseAndKeepsThePathAsWritten) {
    const struct Case {
        const char* Address;
        bool IsPdf;
        const char* File;
        int Page;
    } cases[] = {
        {"Docs/Manual.pdf#page=12", true, "Docs/Manual.pdf", 12},
        {"Docs/Manual.PDF#PAGE=3", true, "Docs/Manual.PDF", 3},
        {"Manual.Pdf#Page=abc", true, "Manual.Pdf", -1},
        {"Manual.pdf#PAGE=", true, "Manual.pdf", -1},
        {"Manual.pdf#page=99999999999", true, "Manual.pdf", -1},
        {"notes.txt#page=3", false, "", 0},
        {"#PAGE=", false, "", 0},
        {"#PAGE=abc", false, "", 0},
        {"Manual.pdf", false, "", 0},
    };
    // A page that is no number, is left out, or is too large for an int such as 99999999999, still
    // makes a PDF address, with page -1. A marker without a ".pdf" file before it does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        std::string file;
        int page = 0;
        EXPECT_EQ(c.IsPdf, IsPdfPageAddress(c.Address, file, page));
        // For other addresses the contents of file and page are not checked, so callers should not
        // rely on them.
        if (!c.IsPdf) continue;
        EXPECT_EQ(c.File, file);
        EXPECT_EQ(c.Page, page);
    }
}

TEST_F(Navigation, ANewReaderOpensThePageAndIsMovedThereOverDde) {
    SetClassesKey("acrobat\\Shell\\Open\\Command", "\"/opt/reader/acroread\" /u \"%1\"");
    // This key marks the newer reader, version 7, which gets the page on its command line.
    SetClassesKey("AcroPDF.PDF.1", "");
    const std::string manual = MakeFile("Docs/Manual.pdf");
    EXPECT_TRUE(NavigateToAddress(WideString(manual + "#page=12")));
    ASSERT_EQ(1u, Started.size());
    // The "/u" switch and the "%1" placeholder are dropped from the registered command. The page
    // options follow the program, and the path comes last as one argument.
    EXPECT_EQ((std::vector<std::string>{"/opt/reader/acroread", "/a", "pagemode=bookmarks&page=12", manual}), Started[0]);
    // The DDE command counts pages from 0, so page 12 of the address becomes 11.
    EXPECT_EQ((std::vector<std::string>{"[DocGoTo(NULL, 11)]"}), DdeCommands);
    // A reader that cannot be started: false, and no DDE command.
    StarterAnswer = 2;
    EXPECT_FALSE(OpenPdfAtPage(manual, 4));
    EXPECT_EQ(1u, DdeCommands.size());
}

TEST_F(Navigation, AnOldReaderWarnsOnceBeforeAnyPageButTheFirst) {
    // Here the command is found in two steps: the extension names a document class, and that class
    // holds the command.
    SetClassesKey(".PDF", "AcroExch.Document");
    SetClassesKey("AcroExch.Document\\Shell\\Open\\Command", "\"/opt/reader/acroread\" \"%1\"");
    // Marks reader version 5, which is not given page options.
    SetClassesKey("PDF.PdfCtrl.5", "");
    const std::string manual = MakeFile("Manual.pdf");
    vcl::test::TStepObserver observer;
    SetModalObserver(&observer);
    EXPECT_TRUE(OpenPdfAtPage(manual, 1));
    // Page 1 is where a document opens anyway, so there is nothing to warn about.
    EXPECT_TRUE(observer.Started.empty());
    // The old reader gets the program and the path only.
    EXPECT_EQ((std::vector<std::string>{"/opt/reader/acroread", manual}), Started.back());
    // Queued beforehand, because the next call does not return until the dialog is closed. The
    // step runs while the dialog is open, ticks the box and presses OK.
    observer.Steps.push_back([] {
        auto* form = dynamic_cast<TAcrobatReaderWarning*>(Screen()->ActiveForm());
        ASSERT_NE(nullptr, form);
        EXPECT_EQ("Warning", form->Caption());
        form->CheckBox1->SetChecked(true);
        form->ButtonOK->Click();
    });
    EXPECT_TRUE(OpenPdfAtPage(manual, 5));
    EXPECT_EQ((std::vector<std::string>{"TAcrobatReaderWarning"}), observer.Started);
    // After the warning the document is opened all the same, but without the page.
    EXPECT_EQ((std::vector<std::string>{"/opt/reader/acroread", manual}), Started.back());
    EXPECT_TRUE(DdeCommands.empty());
    EXPECT_FALSE(IsAcrobatWarningEnabled());
    TRegistry registry(KEY_READ);
    // The choice is kept in the registry and not just in memory, so it lasts beyond this run.
    ASSERT_TRUE(registry.OpenKeyReadOnly(GetPlatformRegistryKey() + "\\Forms"));
    EXPECT_FALSE(registry.ReadBool("EnableAcrobatVersionPopup"));
    EXPECT_TRUE(OpenPdfAtPage(manual, 5));
    // The second request for page 5 shows no dialog, because the box was ticked.
    EXPECT_EQ(1u, observer.Started.size());
    // The observer is a local object, so it must be taken out before it goes out of scope.
    SetModalObserver(nullptr);
}

TEST_F(Navigation, ReaderVersionsComeFromTheClassesOrTheProgramsVersion) {
    SetClassesKey("AcroPDF.PDF.1", "");
    EXPECT_EQ(7, GetAcrobatReaderVersion(""));
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    // Removed because this key would otherwise decide the answer before the older ones are looked
    // at.
    registry.DeleteKey("AcroPDF.PDF.1");
    SetClassesKey("PDF.PdfCtrl.3", "");
    SetClassesKey("PDF.PdfCtrl.8", "");
    // With the keys for 3 and 8 both present, the answer is 3.
    EXPECT_EQ(3, GetAcrobatReaderVersion(""));
    SetClassesKey("PDF.PdfCtrl.1", "");
    // Key number 1 does not mean version 1: it stands for 4, and it wins over 3 and 8.
    EXPECT_EQ(4, GetAcrobatReaderVersion(""));
    for (const char* key : {"PDF.PdfCtrl.1", "PDF.PdfCtrl.3", "PDF.PdfCtrl.8"}) registry.DeleteKey(key);
    const std::string reader = MakeFile("bin/reader");
    EXPECT_EQ(4, GetAcrobatReaderVersion("\"" + reader + "\" /a"));  // no version data: 4
    win::SetFileVersion(reader, 9, 1, 0, 7);
    EXPECT_EQ(9, GetAcrobatReaderVersion("\"" + reader + "\" /a"));
    // The program is found whether the command is quoted and has switches or is a bare path.
    EXPECT_EQ(9, GetAcrobatReaderVersion(reader));
    // Four parts of 16 bits each, highest first: 9 is shifted by 48, 1 by 32, the 0 by 16, and 7
    // fills the lowest bits.
    EXPECT_EQ((uint64_t(9) << 48) | (uint64_t(1) << 32) | 7, GetFileVersion(reader));
}

TEST_F(Navigation, AReaderProgramThatIsMissingRaisesTheSystemErrorToTheCaller) {
    SetClassesKey("acrobat\\Shell\\Open\\Command", "\"/nowhere/reader\" \"%1\"");
    const std::string manual = MakeFile("Manual.pdf");
    // No version key is set, so the version has to be read from the program file. That file is
    // missing, and the error is raised before anything is started.
    EXPECT_THROW(NavigateToAddress(WideString(manual + "#page=2")), EOSError);
    EXPECT_TRUE(Started.empty());
}

TEST_F(Navigation, OddReaderCommandsAreTakenApartWithoutAShell) {
    SetClassesKey("AcroPDF.PDF.1", "");
    const std::string manual = MakeFile("Manual.pdf");
    // What a newer reader gets after its program for page 2. The cases differ only in what comes
    // before it.
    const std::vector<std::string> pageOptions = {"/a", "pagemode=bookmarks&page=2", manual};
    // Takes its list by value, so each case extends a copy and pageOptions stays unchanged.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), pageOptions.begin(), pageOptions.end());
        return head;
    };
    const struct Case {
        const char* Command;
        std::vector<std::string> Arguments;
    } cases[] = {
        {"\"/opt/my reader/r\" \"%1\"", with({"/opt/my reader/r"})},
        {"/opt/r %1 /u", with({"/opt/r"})},
        {"/usr/bin/reader /u %1", with({"/usr/bin/reader"})},  // "/u" goes only as a switch
        {"/opt/r; rm -rf /tmp/x %1", with({"/opt/r;", "rm", "-rf", "/tmp/x"})},
        // An unclosed quote: the program name runs on; nothing else is made of it.
        {"\"/opt/r", {"/opt/r /a pagemode=bookmarks&page=2 " + manual}},
    };
    // The command is split into arguments and not run by a shell, so the semicolon stays part of
    // the program name and "rm" is an ordinary argument. "/usr/bin/reader" also keeps its "/u",
    // since that is no separate switch.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Command);
        // Overwrites the command of the round before, as the same key is used throughout.
        SetClassesKey("acrobat\\Shell\\Open\\Command", c.Command);
        Started.clear();
        EXPECT_TRUE(OpenPdfAtPage(manual, 2));
        ASSERT_EQ(1u, Started.size());
        EXPECT_EQ(c.Arguments, Started[0]);
    }
}

// No command to start: the system error reaches the caller and nothing is started, neither the
// page options nor the document as a program; with the version known from the classes or not.
TEST_F(Navigation, WithoutARegisteredReaderCommandTheSystemErrorReachesTheCaller) {
    const std::string manual = MakeFile("Manual.pdf");
    // The empty text stands for no version key at all. The three rounds cover an unknown version,
    // the newer reader and the old one.
    for (const char* versionKey : {"", "AcroPDF.PDF.1", "PDF.PdfCtrl.5"}) {
        SCOPED_TRACE(versionKey);
        TRegistry registry;
        registry.SetRootKey(HKEY_CLASSES_ROOT);
        // Deletes both keys first, so that a key from the previous round cannot decide the
        // version.
        for (const char* key : {"AcroPDF.PDF.1", "PDF.PdfCtrl.5"}) registry.DeleteKey(key);
        if (*versionKey) SetClassesKey(versionKey, "");
        Started.clear();
        EXPECT_THROW(OpenPdfAtPage(manual, 2), EOSError);
        // The same error must come through the address route, which must not swallow it or try the
        // address as a task.
        EXPECT_THROW(NavigateToAddress(WideString(manual + "#page=2")), EOSError);
        EXPECT_TRUE(Started.empty());
        EXPECT_TRUE(DdeCommands.empty());
    }
}

// A quote in the path reaches the reader inside its one argument, for old and new readers alike.
TEST_F(Navigation, APathWithQuotesAndBackslashesReachesTheReaderWhole) {
    SetClassesKey("acrobat\\Shell\\Open\\Command", "\"/opt/reader/acroread\" \"%1\"");
    for (const char* name : {"Say \"Hi\".pdf", "a\\\"b.pdf", "x\" /evil \".pdf"}) {
        SCOPED_TRACE(name);
        const std::string manual = MakeFile(std::string("Docs/") + name);
        for (const char* versionKey : {"AcroPDF.PDF.1", "PDF.PdfCtrl.5"}) {
            TRegistry registry;
            registry.SetRootKey(HKEY_CLASSES_ROOT);
            for (const char* key : {"AcroPDF.PDF.1", "PDF.PdfCtrl.5"}) registry.DeleteKey(key);
            SetClassesKey(versionKey, "");
            Started.clear();
            // Page 1 keeps the old reader from showing its warning, so both versions can run in
            // one loop without a dialog.
            EXPECT_TRUE(OpenPdfAtPage(manual, 1));
            ASSERT_EQ(1u, Started.size());
            EXPECT_EQ("/opt/reader/acroread", Started[0].front());
            EXPECT_EQ(manual, Started[0].back());
            // The newer reader gets four arguments: program, "/a", page options and path. The old
            // one gets two: program and path. A quote that ended the path early would change these
            // numbers.
            EXPECT_EQ(std::string(versionKey) == "AcroPDF.PDF.1" ? 4u : 2u, Started[0].size());
        }
    }
}

TEST_F(Navigation, APdfMissingBesideTheCallerOpensFromTheHostsHelpFolder) {
    SetClassesKey("acrobat\\Shell\\Open\\Command", "\"/opt/reader/acroread\" \"%1\"");
    SetClassesKey("AcroPDF.PDF.1", "");
    // The fixture made the temporary folder the host folder, so its Help subfolder is where the
    // search goes next.
    const std::string inHelp = MakeFile("Help/Guide.pdf");
    // The name has no folder and no such file is in the working directory, so the file can only
    // come from the help folder.
    EXPECT_TRUE(NavigateToAddress(WideString("Guide.pdf#page=2")));
    ASSERT_EQ(1u, Started.size());
    EXPECT_EQ(inHelp, Started[0].back());
    // Nowhere at all: false, and nothing started.
    EXPECT_FALSE(OpenPdfAtPage("Missing.pdf", 2));
    // A relative path that climbs upwards is not found either, and it fails in the same quiet way,
    // without an exception.
    EXPECT_FALSE(OpenPdfAtPage("../../Missing.pdf", 2));
    EXPECT_EQ(1u, Started.size());
}

// ---- The platform's command lines and DDE ----

TEST(CommandLines, AQuotedArgumentIsSplitBackWhole) {
    for (const std::string argument : {"", "plain", "with blank", "a\"b", "a\\\"b", "end\\", "end\\\\", "\"\"",
                                       "x\" /evil \"", "C:\\Program Files\\"}) {
        SCOPED_TRACE(argument);
        // The quoted text is placed between two other arguments. A wrong quote or backslash would
        // then merge it with its neighbour or split it, and the empty argument would vanish.
        const std::string quoted = win::QuoteCommandLineArgument(argument);
        EXPECT_EQ((std::vector<std::string>{"p", argument, "next"}), win::SplitCommandLine("p " + quoted + " next"));
    }
}

TEST(CommandLines, AreSplitByTheSystemsRules) {
    const struct Case {
        const char* Line;
        std::vector<std::string> Arguments;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"\"C:\\Program Files\\p.exe\" x", {"C:\\Program Files\\p.exe", "x"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\\\\\"b", {"p", "a\\\"b"}},     // 3 backslashes and a quote: one backslash, a quote
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},   // 2 backslashes and a quote: one backslash, quoting
        {"p a\\b", {"p", "a\\b"}},             // backslashes elsewhere are themselves
        {"p \"a\"\"b\"", {"p", "a\"b"}},       // a doubled quote inside quotes
        {"  p   ", {"p"}},
        {"", {}},
    };
    // Backslashes are special only in front of a quote, where each pair becomes one and an odd one
    // left over makes the quote literal. The empty line gives an empty list, not one empty
    // argument.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        EXPECT_EQ(c.Arguments, win::SplitCommandLine(c.Line));
    }
    // WinExec reports its errors as small numbers and does not throw: 11 for an empty command
    // line, 2 for a program that is not found.
    EXPECT_EQ(UINT(11), WinExec("", SW_SHOWNORMAL));
    EXPECT_EQ(UINT(2), WinExec("/nowhere/program", SW_SHOWNORMAL));
}

TEST(Dde, ReachesOnlyServersOfThisProcess) {
    std::vector<std::string> received;
    win::RegisterDdeServer("Service", "Topic", [&](const std::string& c) {
        // Recorded before the answer is given, so a refused command is in the list too.
        received.push_back(c);
        return c != "refuse";
    });
    // Must be 0 at first: a value other than 0 would ask DdeInitialize to change an existing
    // instance.
    DWORD instance = 0;
    ASSERT_EQ(DMLERR_NO_ERROR, DdeInitializeA(&instance, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
        return HDDEDATA(nullptr);
    }, APPCMD_CLIENTONLY, 0));
    // Upper case here, "Service" in the registration: names are matched without regard to case.
    HSZ service = DdeCreateStringHandleA(instance, "SERVICE", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, "topic", CP_WINANSI);
    HSZ nobody = DdeCreateStringHandleA(instance, "nobody", CP_WINANSI);
    EXPECT_EQ(nullptr, DdeConnect(instance, nobody, topic, nullptr));
    // Read straight after the failed connect, before another DDE call can change the last error.
    EXPECT_EQ(DMLERR_NO_CONV_ESTABLISHED, DdeGetLastError(instance));
    HCONV conversation = DdeConnect(instance, service, topic, nullptr);
    ASSERT_NE(nullptr, conversation);
    const std::string command = "[DocGoTo(NULL, 4)]";
    DWORD result = 0;
    // The length leaves out a closing zero, and the server still has to receive exactly this text.
    EXPECT_NE(nullptr, DdeClientTransaction(reinterpret_cast<const BYTE*>(command.data()), DWORD(command.size()),
                                            conversation, nullptr, CF_TEXT_FORMAT, XTYP_EXECUTE, TIMEOUT_ASYNC, &result));
    // A null result means that the server declined the command, not that it was not delivered: the
    // list below holds both.
    EXPECT_EQ(nullptr, DdeClientTransaction(reinterpret_cast<const BYTE*>("refuse"), 6, conversation, nullptr,
                                            CF_TEXT_FORMAT, XTYP_EXECUTE, TIMEOUT_ASYNC, &result));
    EXPECT_EQ((std::vector<std::string>{command, "refuse"}), received);
    EXPECT_TRUE(DdeDisconnect(conversation));
    // The handle is spent after the first call. Closing it again reports false and does no more.
    EXPECT_FALSE(DdeDisconnect(conversation));
    // The string handles belong to the instance, so they are freed while it still exists.
    for (HSZ h : {service, topic, nobody}) EXPECT_TRUE(DdeFreeStringHandle(instance, h));
    EXPECT_TRUE(DdeUninitialize(instance));
    EXPECT_FALSE(DdeUninitialize(instance));
    // The handler refers to the local list and has to be removed before that goes out of scope.
    win::UnregisterDdeServer("Service", "Topic");
}

}  // namespace
