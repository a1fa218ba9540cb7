/*
 * Checks how the host takes addresses apart, opens them and runs them, which picture a document
 * kind gets, and how a PDF reader is registered and driven. The parser and the task handler answer
 * S_OK even for an address they do not handle and report that through an out parameter, so the
 * tests preset it to a value the call must overwrite. Several tests compare the complete host log,
 * which is shared across the process, and so clear it just before the step they check. The last
 * test goes through a separate host run and judges a script by its exit code.
 */
#include "host/HostNavigation.h"

#include "host/HostLog.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/Form_AcrobatReaderWarning.h"
#include "tests/support/HostRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

struct TSplit {
    std::string Protocol, Path, Rest;
};

// Gathers the three out strings into one value, so a case can be compared field by field; a failed
// call is reported here.
TSplit Split(const std::string& address) {
    WideString protocol, path, rest;
    EXPECT_EQ(S_OK, HostAddressParser()->SplitAddress(WideString(address).c_bstr(), protocol.Put(), path.Put(), rest.Put()));
    return {protocol.ToUtf8(), path.ToUtf8(), rest.ToUtf8()};
}

TEST(HostAddressParser, SplitsProtocolPathAndRest) {
    const struct Case {
        const char* Address;
        const char* Protocol;
        const char* Path;
        const char* Rest;
    } cases[] = {
        {"http://example.org/a?b=1", "http", "example.org/a", "b=1"},
        {"mailto:a@b.c", "mailto", "a@b.c", ""},
        {"ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement", "ZQDProcess",
         "Client:SetupPreferences", "Server=Halvane|PageName=AccountManagement"},
        {"/p/Board.PcbDoc?ViewName=3D", "", "/p/Board.PcbDoc", "ViewName=3D"},
        {"C:\\Designs\\A.SchDoc", "", "C:\\Designs\\A.SchDoc", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        const TSplit s = Split(c.Address);
        EXPECT_EQ(c.Protocol, s.Protocol);
        EXPECT_EQ(c.Path, s.Path);
        EXPECT_EQ(c.Rest, s.Rest);
    }
    WideString normalised;
    EXPECT_EQ(S_OK, HostAddressParser()->NormaliseAddress(WideString("  http://x  ").c_bstr(), normalised.Put()));
    EXPECT_EQ("http://x", normalised.ToUtf8());
}

TEST(HostAddressParser, OpensAddressesOfExistingFilesOnly) {
    TTempFolder temp;
    TTempFolder::Write(temp.File("A.SchDoc"), "");
    for (const auto& [address, handled] : {std::pair{temp.File("A.SchDoc"), 1}, std::pair{temp.File("B.SchDoc"), 0}}) {
        // The call takes a pointer to the BSTR, so it gets an allocated copy of its own, which the
        // test frees afterwards.
        BSTR text = WideString(address).Copy();
        ComPtr<IUnknown> object;
        // Starts at -1, so both 0 and 1 prove that the call wrote its answer.
        int32_t result = -1;
        EXPECT_EQ(S_OK, HostAddressParser()->OpenAddress(nullptr, &text, object.Put(), &result));
        SysFreeString(text);
        EXPECT_EQ(handled, result) << address;
    }
}

TEST(HostTaskHandler, RunsProcessAddressesAsNamedHostProcesses) {
    ComPtr<INavigationTarget> tasks;
    ASSERT_EQ(S_OK, HostObjectByPath(TaskHandlerAddress)->QueryInterface(INavigationTarget::IID,
                                                                          reinterpret_cast<void**>(tasks.Put())));
    EXPECT_FALSE(HostObjectByPath("Host://Nothing"));
    HostLog().Clear();
    int32_t handled = 0;
    EXPECT_EQ(S_OK, tasks->Navigate(WideString("ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement").c_bstr(), &handled));
    EXPECT_EQ(1, handled);
    // The address is logged first, then the process it names: the path becomes the process name
    // and the rest its parameters.
    EXPECT_EQ((std::vector<std::string>{
                  "task Navigate \"ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement\"",
                  "process Client:SetupPreferences \"Server=Halvane|PageName=AccountManagement\""}),
              HostLog().Lines());
    for (const char* other : {"ZQDProcess://Nobody:Nothing", "http://example.org", "javascript:x"}) {
        // Preset to 1, so the 0 below must come from the call. An unknown process, a web address
        // and a script address are each left unhandled without an error.
        handled = 1;
        EXPECT_EQ(S_OK, tasks->Navigate(WideString(other).c_bstr(), &handled));
        EXPECT_EQ(0, handled) << other;
    }
    HostLog().Clear();
}

TEST(HostDocumentKinds, HaveTheirPicturesOrTheShellsByExtension) {
    const struct Case {
        const char* Kind;
        const char* Picture;
    } cases[] = {
        {"PCB", "PcbDocument"},        {"Board.PCBDOC", "PcbDocument"}, {"/p/Sheet1.SchDoc", "SchematicDocument"},
        {"Lib.PcbLib", "PcbLibrary"},  {"Manual.pdf", "PdfDocument"},   {"notes.txt", "UNKNOWN.txt"},
        {"README", "UNKNOWN"},
    };
    // A kind may be a bare name such as "PCB" or a file name, whose folder and letter case do not
    // matter. An unknown extension is appended to UNKNOWN, so "notes.txt" gives "UNKNOWN.txt", and
    // a name without one gives "UNKNOWN" alone.
    for (const Case& c : cases) EXPECT_EQ(c.Picture, HostDocumentKindImageName(c.Kind)) << c.Kind;
}

class HostPdfReader : public ::testing::Test {
protected:
    // Moves the special folders into the test's own folder before the registry cache is dropped,
    // so entries cached under the former root do not reach the test.
    HostPdfReader() {
        velmora::win::SetSpecialFolderRoot(FTemp.File("home"));
        velmora::win::DiscardRegistryCache();
    }
    ~HostPdfReader() override {
        // The reader is unregistered while the root still points at the test's folder; only then
        // are the root and the cache put back.
        UnregisterHostPdfReader();
        velmora::win::SetSpecialFolderRoot("");
        velmora::win::DiscardRegistryCache();
        HostLog().Clear();
    }
    TTempFolder FTemp;
};

TEST_F(HostPdfReader, TheDesktopsOpenerIsTheReaderWhenNoneIsRegistered) {
    RegisterHostPdfReader();
    EXPECT_EQ("\"/usr/bin/xdg-open\" ", GetAcrobatCommand());
    HostLog().Clear();
    SendAcrobatDdeCommand("[DocGoTo(NULL, 4)]");
    EXPECT_EQ((std::vector<std::string>{"dde acroview control \"[DocGoTo(NULL, 4)]\""}), HostLog().Lines());
}

TEST_F(HostPdfReader, AReaderAlreadyRegisteredStays) {
    {
        // The inner scope ends this registry object before the host looks for a reader.
        TRegistry registry;
        registry.SetRootKey(HKEY_CLASSES_ROOT);
        ASSERT_TRUE(registry.OpenKey("acrobat\\Shell\\Open\\Command", true));
        registry.WriteString("", "\"/opt/reader\" \"%1\"");
    }
    RegisterHostPdfReader();
    // The "%1" placeholder is cut from the registered command and the blank before it stays, which
    // is why the expected text ends in a space.
    EXPECT_EQ("\"/opt/reader\" ", GetAcrobatCommand());
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    // No file type key appeared, so registration added nothing beside the existing reader.
    EXPECT_FALSE(registry.KeyExists(".PDF"));
}

TEST(HostScriptNavigation, TheHostsAnswersAreSetByScriptAndBadValuesRefused) {
    velmora::test::THostRunner runner;
    EXPECT_EQ(0, runner.Run("default-font Tahoma 9\nhelp-file srv:topic other.chm\nshortcut-answer handled\n"
                            "default-font off\n").ExitCode);
    // Exit code 2 is the answer to a bad script line: a size that is no number, a size of zero, a
    // font without a size, an unknown answer word, and a help topic without its file.
    for (const char* bad : {"default-font Tahoma x\n", "default-font Tahoma 0\n", "default-font on\n",
                            "shortcut-answer maybe\n", "help-file only-topic\n"})
        EXPECT_EQ(2, runner.Run(bad).ExitCode) << bad;
}

}  // namespace
