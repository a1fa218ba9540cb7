/*
 * These tests drive the procedures that tell the module where its preferences, host folders,
 * localized resources, help files and temporary files are, and that pass cursor and file-opening
 * requests on. The fixture moves the user's folders, the registry and the host tree into a
 * temporary root, then reloads the module through Restart. Several answers are worked out once per
 * load and kept, so a test that changes a setting calls Restart before it expects a new answer.
 * Host exports come from a map that the fake lookup searches, and a name absent from it stands for
 * a host without that function.
 */
#include "rtl/RT_ClientProcs.h"

#include "platform/rtl/FileUtils.h"
#include "platform/win/Locale.h"
#include "platform/win/Modules.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientAPI.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using velmora::test::TTempFolder;
namespace fs = std::filesystem;

// Host exports a test provides by name; every other name is missing.
std::map<std::string, void*>& FakeExports() {
    static std::map<std::string, void*> exports;
    return exports;
}
void* FakeLookup(const char* name) {
    // The map's key is a std::string built from name, so name must not be null.
    auto it = FakeExports().find(name);
    return it == FakeExports().end() ? nullptr : it->second;
}

bool UseSystemLocale() { return true; }
std::vector<int> CursorCalls;
// The identifier arrives as 16 unsigned bits, and the cast brings back its sign: 65525 is recorded
// as -11.
void BeginCursor(uint16_t id) { CursorCalls.push_back(int16_t(id)); }
// A zero in the list marks the end of a cursor request, which lets one vector show both calls and
// their order.
void EndCursor() { CursorCalls.push_back(0); }

// A temporary root with a user's folders and registry, and a host tree "Host/System/...".
class ClientProcedures : public ::testing::Test {
protected:
    // Restart comes last because it binds through the lookup and starts the module on the folders
    // set above it. The registry cache is dropped after the root moves, so values read under an
    // earlier root don't reach this test.
    void SetUp() override {
        velmora::win::SetSpecialFolderRoot(Root.File("home"));
        velmora::win::DiscardRegistryCache();
        fs::create_directories(Host / "System" / "Resources");
        velmora::SetHostFolder(Host.string());
        FakeExports().clear();
        SetHostSymbolLookup(&FakeLookup);
        ResetClientAPIBinding();
        Restart();
    }
    // These settings belong to the whole process, so each one is put back here. The final Restart
    // leaves the module without answers derived from the temporary root, which is deleted only
    // after this method, when the fixture's members are destroyed.
    void TearDown() override {
        SetHostSymbolLookup(nullptr);
        ResetClientAPIBinding();
        velmora::win::SetSystemLocaleOverride(0);
        velmora::SetHostFolder("");
        velmora::win::SetSpecialFolderRoot("");
        velmora::win::DiscardRegistryCache();
        Restart();
    }
    // What a new load of the module sees.
    static void Restart() {
        // The old state is finalized before the binding is dropped and made again, and start-up
        // runs last, with the new binding in place. A test that adds exports calls this
        // afterwards, so that they are present when the binding is made.
        velmora::ClientProceduresFinalization();
        ResetClientAPIBinding();
        BindClientAPI();
        velmora::ClientProceduresStartup();
    }
    // A failed ASSERT_TRUE leaves only this helper, not the test that called it; the test runs on
    // with the value unwritten.
    static void WriteRegistryPreference(const std::string& value) {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("Software\\Korvex2004\\Preference Location", true));
        registry.WriteString("Application", value);
    }
    void WritePrefFolderIni(const std::string& lines) {
        TTempFolder::Write((Host / "System" / "PrefFolder.ini").string(), lines);
    }
    void WriteLanguageMappings(const std::string& lines) {
        TTempFolder::Write((Host / "System" / "Resources" / "LanguageMappings.dat").string(), lines);
    }

    TTempFolder Root;
    // Initialized from Root, so it must stay declared after it.
    fs::path Host = Root.Path() / "Host";
};

TEST_F(ClientProcedures, WithoutSettingsThePreferencesLiveUnderKorvex2004) {
    EXPECT_EQ("\\Korvex2004", GetPreferenceFolder());
    EXPECT_EQ("Software\\Korvex2004", GetPreferenceRegistryKey());
    EXPECT_EQ("Software\\Korvex2004\\Tarnwick", GetPlatformRegistryKey());
    const std::string userFolder = GetUserPreferenceFolder();
    // The preference folder is "\Korvex2004" on its own, but the user's path joins the same name
    // with a forward slash.
    EXPECT_EQ(GetAppDataFolder() + "/Korvex2004", userFolder);
    EXPECT_TRUE(DirectoryExists(userFolder));  // made when missing
    EXPECT_EQ(GetCommonAppDataFolder() + "/Korvex2004", GetCommonPreferenceFolder());
    std::string hostFolder;
    HostPreferenceFolder(hostFolder);
    EXPECT_EQ(userFolder, hostFolder);
}

TEST_F(ClientProcedures, TheRegistryNamesTheFolderBeforePrefFolderIni) {
    WritePrefFolderIni("[Preference Location]\nApplication=MyPrefs\n");
    EXPECT_EQ("\\MyPrefs", GetPreferenceFolder());
    EXPECT_EQ("Software\\MyPrefs\\Tarnwick", GetPlatformRegistryKey());
    EXPECT_EQ(GetAppDataFolder() + "/MyPrefs", GetUserPreferenceFolder());

    WriteRegistryPreference("RegPrefs");
    EXPECT_EQ("\\MyPrefs", GetPreferenceFolder());  // resolved once per load
    Restart();
    EXPECT_EQ("\\RegPrefs", GetPreferenceFolder());
}

// The key alone decides nothing: it exists here and holds only another value, so the search goes
// on to the ini file.
TEST_F(ClientProcedures, ARegistryKeyWithoutTheValueLeavesTheChoiceToPrefFolderIni) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("Software\\Korvex2004\\Preference Location", true));
    registry.WriteString("Other", "Elsewhere");
    WritePrefFolderIni("[Preference Location]\nApplication=FromIni\n");
    EXPECT_EQ("\\FromIni", GetPreferenceFolder());
}

TEST_F(ClientProcedures, FindPreferenceLocationReadsTheEntryOfTheKeyGiven) {
    std::string folder = "unchanged";
    // No ini file exists yet. The next call finds one written in between without a Restart, so
    // this function doesn't keep an earlier miss.
    EXPECT_FALSE(FindPreferenceLocation("Application", folder));
    WritePrefFolderIni("[Other]\nApplication=No\n[Preference Location]\nTool=ToolPrefs\n");
    // The key is there, but in another section, which doesn't count. A failed search leaves the
    // caller's string as it was.
    EXPECT_FALSE(FindPreferenceLocation("Application", folder));
    EXPECT_EQ("unchanged", folder);
    // The entry is written "Tool" and found as "tool", so case is ignored, and the name comes back
    // with a leading backslash.
    EXPECT_TRUE(FindPreferenceLocation("tool", folder));
    EXPECT_EQ("\\ToolPrefs", folder);
}

// The name is appended to the application data path, where a value such as ".." or "a/b" would
// lead to some other folder. Each value is tried first from the ini file with no registry entry,
// then from the registry.
TEST_F(ClientProcedures, AFolderSettingThatIsNoFolderNameGivesTheDefault) {
    const char* const values[] = {"..", "../Elsewhere", "a/b", "a\\b", ".", "", "   ", "/etc"};
    for (const char* value : values) {
        WritePrefFolderIni(std::string("[Preference Location]\nApplication=") + value + "\n");
        Restart();
        EXPECT_EQ("\\Korvex2004", GetPreferenceFolder()) << "PrefFolder.ini: " << value;
        WriteRegistryPreference(value);
        Restart();
        EXPECT_EQ("\\Korvex2004", GetPreferenceFolder()) << "registry: " << value;
        // The registry entry must go before the next round, or it would decide ahead of the ini
        // value that round is meant to test.
        velmora::win::DiscardRegistryCache();
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        registry.DeleteKey("Software\\Korvex2004");
    }
    EXPECT_EQ(GetAppDataFolder() + "/Korvex2004", GetUserPreferenceFolder());
}

// Unlike a missing value, one of the wrong type ends the search: the ini file offers FromIni, yet
// the default is used.
TEST_F(ClientProcedures, ARegistryValueThatIsNotTextReadsAsTheDefault) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("Software\\Korvex2004\\Preference Location", true));
    registry.WriteInteger("Application", 7);
    WritePrefFolderIni("[Preference Location]\nApplication=FromIni\n");
    EXPECT_EQ("\\Korvex2004", GetPreferenceFolder());
}

TEST_F(ClientProcedures, HostFoldersKeepTheirCase) {
    // SetHostFolder was given the path without a trailing slash, while the folder functions return
    // theirs with one.
    const std::string host = Host.string() + "/";
    EXPECT_EQ(host, GetHostFolder());
    EXPECT_EQ(host + "System/", GetSystemFolder());
    EXPECT_EQ(host + "System/Resources/", GetResourcesFolder());
    EXPECT_EQ(host + "System/Buttons/", GetButtonsFolder());
    EXPECT_EQ(host + "System/DocumentImages/", GetDocumentImagesFolder());
    EXPECT_EQ(host + "Help/", GetHostHelpFolder());
    // With no host folder set, the answer is the folder that holds the running program.
    velmora::SetHostFolder("");
    EXPECT_EQ(ExtractFilePath(velmora::win::ModuleFileName(nullptr)), GetHostFolder());
}

TEST_F(ClientProcedures, TheLanguageMappingChoosesTheResourceFolderWithThePrimaryLanguageAsFallback) {
    // This export switches localized folders on: the fake returns true, and without it the
    // resource folder is the plain system folder.
    FakeExports()["ClientAPI_GetUseSystemLocaleLanguage"] = reinterpret_cast<void*>(&UseSystemLocale);
    Restart();
    velmora::win::SetSystemLocaleOverride(1033);
    // Lines without an equals sign, a locale or a language stand among the good ones, to show that
    // they don't stop the last line from being found.
    WriteLanguageMappings("# languages\n1033=1031\njunk\n1033=1036\n=5\n7=\n0x10=3\n2052 = 1028\n");
    const std::string resources = GetResourcesFolder();
    EXPECT_EQ(1031, GetResourceLanguageID());  // the first line of the locale wins
    // Folder 1031 doesn't exist yet, so the primary language is used, and it is taken from the
    // locale, not from the mapped language: the low ten bits of 1033 are 9, those of 1031 would be
    // 7. The path is returned although folder 9 doesn't exist either.
    EXPECT_EQ(resources + "9/", GetLocalizedResourceFolder());
    fs::create_directories(Host / "System" / "Resources" / "1031");
    EXPECT_EQ(resources + "1031/", GetLocalizedResourceFolder());
    EXPECT_EQ(resources + "1031/Help/", GetLocalizedHelpFolder());

    // There is no Restart here: the mapping stays loaded, but the locale is asked for again on
    // each call.
    velmora::win::SetSystemLocaleOverride(2052);
    EXPECT_EQ(1028, GetResourceLanguageID());  // blanks around the numbers are fine
    velmora::win::SetSystemLocaleOverride(1041);
    EXPECT_EQ(1041, GetResourceLanguageID());  // no line for it: the locale itself
}

TEST_F(ClientProcedures, WithoutTheSystemLocaleLanguageTheResourcesAreTheSystemFolder) {
    velmora::win::SetSystemLocaleOverride(1033);
    WriteLanguageMappings("1033=1031\n");
    fs::create_directories(Host / "System" / "Resources" / "1031");
    EXPECT_EQ(GetSystemFolder(), GetLocalizedResourceFolder());
}

// The host exports nothing here, yet the mapping still applies after the Restart. The export
// governs which folder is chosen, not the language ID.
TEST_F(ClientProcedures, TheMappingFileIsReadOnceAndAMissingOneIsNotTriedAgain) {
    velmora::win::SetSystemLocaleOverride(1033);
    EXPECT_EQ(1033, GetResourceLanguageID());
    WriteLanguageMappings("1033=1031\n");
    EXPECT_EQ(1033, GetResourceLanguageID());
    Restart();
    EXPECT_EQ(1031, GetResourceLanguageID());
}

// A FIFO in the mapping file's place blocked the start-up (opening it waits for a writer), and a
// device of zeros was read without end: either is refused unread and gives no mapping.
TEST_F(ClientProcedures, AMappingFileThatIsAFifoOrADeviceGivesNoMapping) {
    velmora::win::SetSystemLocaleOverride(1033);
    const std::string file = (Host / "System" / "Resources" / "LanguageMappings.dat").string();
    for (const char* kind : {"FIFO", "device"}) {
        SCOPED_TRACE(kind);
        // The path must be free before each round, because mkfifo fails on an existing name.
        // Removing a file that isn't there is no error.
        fs::remove(file);
        if (std::string_view(kind) == "FIFO")
            ASSERT_EQ(0, ::mkfifo(file.c_str(), 0600));
        else
            ASSERT_EQ("", velmora::test::MakeDeviceNode(file, velmora::test::TDevice::Zero));
        // In a child under a deadline and a memory cap: a read of either fails in bounded time.
        const auto run = velmora::test::RunBounded([] {
            // The reload runs inside the bounded call as well, so that a block during start-up is
            // caught too. The result 1033 is the locale itself, which means no mapping was
            // applied.
            Restart();
            return std::to_string(GetResourceLanguageID());
        });
        EXPECT_EQ(velmora::test::TChildEnd::Returned, run.End);
        EXPECT_EQ("1033", run.Text);
    }
}

TEST_F(ClientProcedures, HelpFilesComeFromTheLocalizedFolderWhenThereElseFromTheHostsHelp) {
    // An absolute path comes back unchanged, even though no such file exists.
    EXPECT_EQ("/opt/help/Velmora.chm", FindHelpFile("/opt/help/Velmora.chm"));
    EXPECT_EQ(GetHostHelpFolder() + "Velmora.chm", FindHelpFile("Velmora.chm"));
    // Without the locale export the localized folder is System itself, so its help lies in
    // System/Help. Until the file is there, the path in the host's Help folder is returned without
    // a check that it exists.
    fs::create_directories(Host / "System" / "Help");
    TTempFolder::Write((Host / "System" / "Help" / "Velmora.chm").string(), "help");
    EXPECT_EQ(GetSystemFolder() + "Help/Velmora.chm", FindHelpFile("Velmora.chm"));
}

TEST_F(ClientProcedures, TemporaryFilesAreNewEmptyOwnerOnlyFilesInTheUsersOwnFolder) {
    const std::string first = GetTemporaryFileName();
    const std::string second = GetTemporaryFileName();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ("Pro", ExtractFileName(first).substr(0, 3));
    struct stat file {}, folder {};
    // stat succeeds only if the call has already created the file, not just made up a name.
    ASSERT_EQ(0, stat(first.c_str(), &file));
    EXPECT_EQ(0, file.st_size);
    EXPECT_EQ(0600u, file.st_mode & 0777);
    ASSERT_EQ(0, stat(ExtractFileDir(first).c_str(), &folder));
    EXPECT_EQ(0700u, folder.st_mode & 0777);
    EXPECT_EQ(ExtractFileDir(first), ExtractFileDir(second));
}

TEST_F(ClientProcedures, ATemporaryFolderOthersCouldWriteToIsRefused) {
    const std::string first = GetTemporaryFileName();
    ASSERT_FALSE(first.empty());
    const std::string folder = ExtractFileDir(first);
    // The folder was made with mode 0700. Opening it to everyone must make the next call return no
    // name.
    ASSERT_EQ(0, chmod(folder.c_str(), 0777));
    EXPECT_EQ("", GetTemporaryFileName());
    // The real folder has to go before a link can take its path. The last check shows that nothing
    // was created through the link.
    fs::remove_all(folder);
    fs::create_directories(Root.Path() / "elsewhere");
    fs::create_directory_symlink(Root.Path() / "elsewhere", folder);
    EXPECT_EQ("", GetTemporaryFileName());
    EXPECT_TRUE(fs::is_empty(Root.Path() / "elsewhere"));
}

TEST_F(ClientProcedures, TheHostCursorIsAskedForOnlyWhenTheHostExportsIt) {
    // The list is a global that outlives a test, so old entries are cleared first.
    CursorCalls.clear();
    BeginHostCursor(crHourGlass);
    EndHostCursor();
    EXPECT_TRUE(CursorCalls.empty());
    FakeExports()["ClientAPI_BeginCursor"] = reinterpret_cast<void*>(&BeginCursor);
    FakeExports()["ClientAPI_EndCursor"] = reinterpret_cast<void*>(&EndCursor);
    Restart();
    BeginHostCursor(crHourGlass);
    EndHostCursor();
    // crHourGlass is -11 and passes through the host's unsigned 16-bit parameter; the 0 comes from
    // EndCursor.
    EXPECT_EQ((std::vector<int>{-11, 0}), CursorCalls);
}

TEST_F(ClientProcedures, ShellOpenHandsExistingFilesToTheDesktop) {
    std::vector<std::string> opened;
    // The opener captures a local vector by reference, so the previous one must be put back before
    // this test returns.
    auto previous = velmora::win::SetShellOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    const std::string file = Root.File("a.txt");
    TTempFolder::Write(file, "x");
    EXPECT_TRUE(ShellOpen(file, nullptr));
    // The missing file is turned down before the opener is asked, which is why the list ends with
    // one entry.
    EXPECT_FALSE(ShellOpen(Root.File("missing.txt"), nullptr));
    velmora::win::SetShellOpener(previous);
    EXPECT_EQ(std::vector<std::string>{file}, opened);
}

// No fixture is needed: the answers depend on the running program, not on folders or exports.
TEST(ModuleIdentity, TheModuleBaseNameHasNeitherFolderNorExtension) {
    const std::string name = GetModuleBaseName();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(std::string::npos, name.find('/'));
    EXPECT_EQ("", ExtractFileExt(name));
    EXPECT_EQ(GetModuleHandle(nullptr), GetHostModuleHandle());
}

}  // namespace
