/*
 * Checks how a document revision gets its name on disk, and how a library file is checked for the
 * component it must hold or has that component renamed. The naming tests build records with the
 * snapshot builder and call the functions directly, or through an index for folder paths. The
 * library tests share a fixture that points the special folders at a temporary root, removes the
 * host client and collects message boxes. They run first with no server, where no component can be
 * found, and then against a fake host whose servers keep components in a set, so renames and
 * returned references can be compared.
 */
#include "src/model/LifeCycleManager_LocalFiles.h"

#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostServers.h"
#include "tests/support/TestClient.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UlbSnapshotBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TUlbSnapshotBuilder;
using namespace velmora::vcl;

// Name becomes the suffix of the generated test's name, so GoogleTest needs it unique and free of
// spaces and punctuation. LocalName is the expected result in UTF-8.
struct TLocalNameCase {
    const char* Name;
    const char* Filename;
    const char* RevisionId;
    const char* LocalName;
};

class LocalFileNames : public ::testing::TestWithParam<TLocalNameCase> {};

TEST_P(LocalFileNames, RevisionTagBeforeTheExtensionAndASafeName) {
    TUlbSnapshotBuilder b;
    auto revision = b.DocumentRevision("DR", "D", GetParam().Filename, GetParam().RevisionId, "F", "W");
    // The output starts non-empty, so a call that left it alone or appended to it would fail.
    WideString name("stale");
    DocumentRevisionLocalFileName(revision.Get(), name);
    EXPECT_EQ(GetParam().LocalName, name.ToUtf8());
}

// The tag goes before the last dot that follows the last folder separator: R0.25W.FpLib with A
// gives R0.25W [A].FpLib, while ../../etc/passwd has no such dot and gets its tag at the end.
// Separators and control characters, in the revision ID too, each become one underscore, so the
// result stays a single path part. A name of only dots has each dot replaced, and an empty one
// becomes one underscore. Board [X] notes.FpLib has no dot right after its closing bracket, so it
// does not count as tagged and still gets [C].
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalFileNames,
    ::testing::Values(TLocalNameCase{"Library", "LM358.SymLib", "B", "LM358 [B].SymLib"},
                      TLocalNameCase{"NoExtension", "Readme", "A", "Readme [A]"},
                      TLocalNameCase{"DotInStem", "R0.25W.FpLib", "A", "R0.25W [A].FpLib"},
                      TLocalNameCase{"AlreadyTagged", "LM358 [B].SymLib", "B", "LM358 [B].SymLib"},
                      TLocalNameCase{"Working", "Amp.SchSheet", "Working", "Amp.SchSheet"},
                      TLocalNameCase{"WorkingInLowerCase", "Amp.SchSheet", "working", "Amp.SchSheet"},
                      TLocalNameCase{"BracketWithoutClosingDot", "Board [X] notes.FpLib", "C",
                                     "Board [X] notes [C].FpLib"},
                      TLocalNameCase{"ParentFolders", "../../etc/passwd", "A", ".._.._etc_passwd [A]"},
                      TLocalNameCase{"BackslashFolders", "a\\b.SymLib", "B", "a_b [B].SymLib"},
                      TLocalNameCase{"AbsolutePath", "/etc/passwd", "Working", "_etc_passwd"},
                      TLocalNameCase{"DotDotAlone", "..", "Working", "__"},
                      TLocalNameCase{"DotAlone", ".", "Working", "_"},
                      TLocalNameCase{"Empty", "", "Working", "_"},
                      TLocalNameCase{"ControlCharacters", "a\tb\x7f.pdf", "1", "a_b_ [1].pdf"},
                      TLocalNameCase{"RevisionIdWithAFolder", "x.pdf", "../A", "x [.._A].pdf"},
                      TLocalNameCase{"Unicode", "Widerstand \xC3\x9C.pdf", "A", "Widerstand \xC3\x9C [A].pdf"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(LocalFileNameLimits, ALongNameIsShortenedBeforeItsExtension) {
    // The input is 304 bytes. Within the limit of 255, the four bytes of .pdf are kept and the
    // stem is cut to 251.
    const std::string stem(300, 'a');
    WideString safe = SafeLocalName(WideString(stem + ".pdf").View());
    EXPECT_EQ(std::string(251, 'a') + ".pdf", safe.ToUtf8());
    // Two-byte characters are never cut in half.
    std::string wide;
    // Each character takes two bytes, so the stem is 400 bytes long. The limit leaves 251 for it,
    // an odd number, so a cut by bytes alone would leave half a character.
    for (int i = 0; i < 200; ++i) wide += "\xC3\x9C";
    const std::string shortened = SafeLocalName(WideString(wide + ".pdf").View()).ToUtf8();
    EXPECT_LE(shortened.size(), 255u);
    EXPECT_EQ(".pdf", shortened.substr(shortened.size() - 4));
    EXPECT_EQ(0u, (shortened.size() - 4) % 2);
}

TEST(LocalFileNameLimits, ANilRevisionGivesEmptyNames) {
    WideString name("stale");
    DocumentRevisionLocalFileName(nullptr, name);
    EXPECT_TRUE(name.IsEmpty());
    DocumentRevisionComponentName(nullptr, name);
    EXPECT_TRUE(name.IsEmpty());
}

TEST(LocalFileNameLimits, FolderPathsAreMadeOfSafeNames) {
    TUlbSnapshotBuilder b;
    // Each name is made safe by itself before the parts are joined, so the slash in a/b does not
    // add a level and the .. of the top folder does not climb out of the local root. An empty
    // folder GUID gives an empty path.
    b.Folder("P", "..", "", "W1", "W1");
    b.Folder("V", "a/b", "P", "", "W1");
    b.Folder("D", "Datasheets", "V", "", "W1");
    TLifeCycleIndex index(b.Snapshot());
    EXPECT_EQ("__/a_b/Datasheets", DocumentFolderLocalPath(&index, WideString("D")));
    EXPECT_EQ("", DocumentFolderLocalPath(&index, WideString("")));
}

TEST(LibraryComponentNames, TheStemTaggedUnlessWorkingOrTagged) {
    struct {
        const char* Filename;
        const char* RevisionId;
        const char* Component;
    } const cases[] = {{"LM358.SymLib", "B", "LM358 [B]"},
                       {"LM358.SymLib", "Working", "LM358"},
                       {"LM358 [B].SymLib", "B", "LM358 [B] [B]"},  // the stem holds no "]."
                       {"R0.25W.FpLib", "C", "R0.25W [C]"}};
    for (const auto& c : cases) {
        TUlbSnapshotBuilder b;
        auto revision = b.DocumentRevision("DR", "D", c.Filename, c.RevisionId, "F", "W");
        WideString name;
        DocumentRevisionComponentName(revision.Get(), name);
        EXPECT_EQ(c.Component, name.ToUtf8()) << c.Filename << " " << c.RevisionId;
    }
}

TEST(LibraryFileNames, ExtensionsAndTags) {
    // An extension starts at the last dot of the last path part and includes that dot. Either kind
    // of slash ends a part, while the stem keeps its folders.
    EXPECT_EQ(u".FpLib", FileNameExtension(u"R0.25W.FpLib"));
    EXPECT_EQ(u"", FileNameExtension(u"a.b/c"));
    EXPECT_EQ(u"", FileNameExtension(u"a.b\\c"));
    EXPECT_EQ(u"dir/a", FileNameStem(u"dir/a.pdf"));
    EXPECT_TRUE(HasFileExtension(u"part.SYMLIB", u".SymLib"));
    EXPECT_FALSE(HasFileExtension(u"part.SymLib2", u".SymLib"));
    EXPECT_TRUE(HasRevisionTag(u"a [B].pdf"));
    // Both brackets and the dot are there, but the opening bracket comes last, so their order
    // matters. The next case lacks the dot.
    EXPECT_FALSE(HasRevisionTag(u"a].b [c"));
    EXPECT_FALSE(HasRevisionTag(u"a [B]"));
}

TEST(RoHSTexts, OnlyTheTwoTextsInAnyCase) {
    struct {
        const char* Text;
        bool RoHS;
    } const cases[] = {{"RoHS compliant", true}, {"rohs COMPLIANT", true}, {"YES", true}, {"yes", true},
                       {"Yes ", false},          {"RoHS", false},          {"", false},    {"no", false}};
    for (const auto& c : cases) EXPECT_EQ(c.RoHS, IsRoHSText(c.Text)) << '"' << c.Text << '"';
}

// Files in a temporary folder, no host (so no schematic or PCB server), and the error boxes
// recorded by the headless dialogs.
class LibraryFileChecks : public ::testing::Test {
protected:
    // The special folder root and the client outlive a single test, so both are reset first. The
    // registry cache is discarded after the root changes, so values cached under the former root
    // are not reused.
    void SetUp() override {
        win::SetSpecialFolderRoot(Root.File("home"));
        win::DiscardRegistryCache();
        SetClient(nullptr);
        HeadlessMessageDialogs().ClearAnswers();
        // Each dialog is recorded as caption, colon and message, which is why the expected texts
        // begin with "Error: ".
        FPrevious = HeadlessMessageDialogs().SetObserver(
            [this](const TMessageDialog& d, TModalResult, TDialogAnswer) { Shown.push_back(d.Caption + ": " + d.Message); });
    }
    void TearDown() override {
        // The observer holds a pointer to this fixture, so it has to be replaced before the
        // fixture is destroyed.
        HeadlessMessageDialogs().SetObserver(FPrevious);
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    // Writes a real file, since a missing path fails before a component is looked up. Root.File
    // alone gives just the path, which the tests use for files that must not exist.
    WideString File(const std::string& Name) {
        const std::string path = Root.File(Name);
        test::TTempFolder::Write(path, "library");
        return WideString(path);
    }

    test::TTempFolder Root;
    std::vector<std::string> Shown;

private:
    THeadlessMessageDialogs::TObserver FPrevious;
};

TEST_F(LibraryFileChecks, OtherFilesPassAndMissingFilesOrNamesFailWithoutABox) {
    // An extension other than the library ones passes without a server. The failures below show no
    // box, so the caller learns of them from the result alone.
    EXPECT_TRUE(CheckLibraryComponent(File("Amp.SchSheet"), WideString("Amp")));
    EXPECT_FALSE(CheckLibraryComponent(WideString(Root.File("missing.SymLib")), WideString("X")));
    EXPECT_FALSE(CheckLibraryComponent(File("a.SymLib"), WideString("")));
    EXPECT_FALSE(CheckLibraryFileComponent(WideString("")));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(LibraryFileChecks, WithoutAServerALibraryFailsWithItsMessage) {
    // With no client, both checks report the component as absent from the library. The extension
    // picks the kind in any case, and the second check takes the component name from the file
    // stem, foot.
    EXPECT_FALSE(CheckLibraryComponent(File("part.SYMLIB"), WideString("LM358")));
    EXPECT_FALSE(CheckLibraryFileComponent(File("foot.fplib")));
    ASSERT_EQ(2u, Shown.size());
    EXPECT_EQ("Error: The Schematic Library must contain a component named \"LM358\".", Shown[0]);
    EXPECT_EQ("Error: The PCB Library must contain a component named \"foot\".", Shown[1]);
}

TEST_F(LibraryFileChecks, AFileForADocumentRevisionMustHaveItsExtension) {
    TUlbSnapshotBuilder b;
    b.DocumentRevision("DR", "D", "a.FpLib", "Working", "F", "W");
    b.DocumentRevision("SHEET", "D", "Amp.SchSheet", "A", "F", "W");
    TLifeCycleIndex index(b.Snapshot());
    // The extension is compared first and a mismatch ends the check, so this call adds one box and
    // no component message.
    EXPECT_FALSE(CheckFileForDocumentRevision(&index, File("a.SymLib"), WideString("DR")));
    EXPECT_FALSE(CheckFileForDocumentRevision(&index, File("a.fplib"), WideString("DR")));
    EXPECT_TRUE(CheckFileForDocumentRevision(&index, File("b.schsheet"), WideString("SHEET")));
    EXPECT_FALSE(CheckFileForDocumentRevision(&index, File("c.schsheet"), WideString("")));
    EXPECT_FALSE(CheckFileForDocumentRevision(&index, File("d.schsheet"), WideString("NONE")));
    ASSERT_EQ(2u, Shown.size());
    EXPECT_EQ("Error: The extension of the selected file does not match the extension of the document revision.",
              Shown[0]);
    EXPECT_EQ("Error: The PCB Library must contain a component named \"a\".", Shown[1])
        << "the extension passed in another case; the component check followed";
}

TEST_F(LibraryFileChecks, RenamingWithoutAServerChangesNothing) {
    const WideString file = File("a.SymLib");
    RenameLibraryComponent(file, WideString("Old"), WideString("New"));
    RenameLibraryComponent(File("b.FpLib"), WideString("Old"), WideString("New"));
    EXPECT_EQ("library", test::TTempFolder::Read(file.ToUtf8()));
}

// The host's schematic and PCB servers over components held by library file and name.
class TTestLibraryServers : public TImplements<TInterfacedObject, IServerModule, ISch_ServerInterface, IPCB_ServerInterface> {
public:
    // A component as the server hands it out. A rename takes two calls: SetName keeps the new name
    // in the object, then SaveToLibraryFile replaces the owner's entry, so file|LM358 becomes
    // file|LM358 [B]. Saving without SetName first would store an empty name.
    class TComponent : public TImplements<TInterfacedObject, ISch_LibComponent, IPCB_LibComponent> {
    public:
        TComponent(TTestLibraryServers* Owner, std::string Name) : FOwner(Owner), FName(std::move(Name)) {}
        HRESULT SetName(BSTR Name) override {
            FNewName = WideString::FromBSTR(Name).ToUtf8();
            return S_OK;
        }
        HRESULT SaveToLibraryFile(BSTR FileName) override {
            const std::string file = WideString::FromBSTR(FileName).ToUtf8();
            FOwner->Components.erase(file + "|" + FName);
            FOwner->Components.insert(file + "|" + FNewName);
            return S_OK;
        }

    private:
        // A plain pointer that holds no reference, so a component must not be saved after its
        // servers are gone.
        TTestLibraryServers* FOwner;
        std::string FName, FNewName;
    };

    std::set<std::string> Components;  // file|name
    // Counts each GiveBack call, even one with a null component, so a release after a lookup that
    // found nothing would show up too.
    int Released = 0;

    template <class I>
    HRESULT Find(BSTR Name, BSTR FileName, I** Component) {
        *Component = nullptr;
        const std::string key = WideString::FromBSTR(FileName).ToUtf8() + "|" + WideString::FromBSTR(Name).ToUtf8();
        // Not found is still S_OK; the caller learns it from the null component set above.
        if (!Components.count(key)) return S_OK;
        ComPtr<I> found(MakeInterfaced<TComponent>(this, WideString::FromBSTR(Name).ToUtf8()).Get());
        *Component = found.Detach();
        return S_OK;
    }
    template <class I>
    HRESULT GiveBack(I** Component) {
        ++Released;
        if (*Component) (*Component)->Release();
        *Component = nullptr;
        return S_OK;
    }
    // Both library interfaces use the same method names, so the type of the last parameter selects
    // the overload and the interface that Find returns.
    HRESULT GetLibComponent(BSTR Name, BSTR FileName, ISch_LibComponent** Component) override {
        return Find(Name, FileName, Component);
    }
    HRESULT ReleaseLibComponent(ISch_LibComponent** Component) override { return GiveBack(Component); }
    HRESULT GetLibComponent(BSTR Name, BSTR FileName, IPCB_LibComponent** Component) override {
        return Find(Name, FileName, Component);
    }
    HRESULT ReleaseLibComponent(IPCB_LibComponent** Component) override { return GiveBack(Component); }

    HRESULT Idle() override { return E_NOTIMPL; }
    HRESULT ReceiveNotification(IUnknown*) override { return E_NOTIMPL; }
    HRESULT OpenDocument(BSTR, BSTR, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT DestroyDocument(IServerDocument*) override { return E_NOTIMPL; }
    HRESULT GetClient(IClient**) override { return E_NOTIMPL; }
    HRESULT GetCommandLauncher(ICommandLauncher**) override { return E_NOTIMPL; }
    HRESULT GetDocumentCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDocument(int32_t, IServerDocument**) override { return E_NOTIMPL; }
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

// A host whose "SCH" and "PCB" servers are the test's.
class TServerClient : public test::TTestClient {
public:
    ComPtr<TTestLibraryServers> Servers = MakeInterfaced<TTestLibraryServers>();
    HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) override {
        *Module = nullptr;
        const std::string name = WideString::FromBSTR(Name).ToUtf8();
        // Names match exactly, and another name gives S_OK with a null module. Detach gives the
        // caller a reference of its own, apart from the one Servers keeps.
        if (name == "SCH" || name == "PCB") *Module = ComPtr<IServerModule>(Servers.Get()).Detach();
        return S_OK;
    }
};

TEST_F(LibraryFileChecks, TheServersFindRenameAndGetTheirComponentsBack) {
    ComPtr<TServerClient> client = MakeInterfaced<TServerClient>();
    SetClient(client.Get());
    const WideString symbols = File("parts.SymLib"), footprints = File("feet.FpLib");
    auto& components = client->Servers->Components;
    components = {symbols.ToUtf8() + "|LM358", footprints.ToUtf8() + "|SOIC8"};

    EXPECT_TRUE(SymLibContainsComponent(symbols, WideString("LM358")));
    EXPECT_FALSE(SymLibContainsComponent(symbols, WideString("LM324")));
    EXPECT_TRUE(CheckLibraryComponent(footprints, WideString("SOIC8")));
    // Three lookups were made, but LM324 was not found, so two components had to be returned.
    EXPECT_EQ(2, client->Servers->Released) << "each component found is handed back";

    RenameLibraryComponent(symbols, WideString("LM358"), WideString("LM358 [B]"));
    RenameLibraryComponent(footprints, WideString("SOIC8"), WideString("SOIC8 [A]"));
    // This file was never written, so the call does nothing: no box and no release.
    RenameLibraryComponent(WideString(Root.File("gone.FpLib")), WideString("X"), WideString("Y"));
    EXPECT_EQ((std::set<std::string>{symbols.ToUtf8() + "|LM358 [B]", footprints.ToUtf8() + "|SOIC8 [A]"}), components);
    EXPECT_EQ(4, client->Servers->Released);
    EXPECT_TRUE(Shown.empty());
    // TearDown leaves the client alone, so it is removed here. The checks above are EXPECT, not
    // ASSERT, so a failed one does not skip this line.
    SetClient(nullptr);
}

}  // namespace
}  // namespace velmora
