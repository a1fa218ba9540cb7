/*
 * Checks where the special folders resolve in three settings: under a root given to
 * SetSpecialFolderRoot, under one taken from VELMORA_ROOT, and with neither, from HOME, the XDG
 * variables and user-dirs.dirs. The root outlives a test, so each test sets its own or clears it
 * with an empty string before looking anything up. Environment changes last as long as their
 * TEnvironmentVariable, and Folder turns the buffer-filling call into a string to compare.
 */
#include "platform/win/SpecialFolders.h"
#include "platform/rtl/FileUtils.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace {

using namespace velmora::win;
using velmora::test::TTempFolder;

// Sets (or, with nil, removes) an environment variable for a scope.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* name, const char* value) : FName(name) {
        // The old value is copied before the change, since setenv may invalidate the pointer
        // getenv gave.
        if (const char* old = std::getenv(name)) FOld = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty FOld means the variable was not set, which is restored by removing it; one set to
    // an empty string gets that back.
    ~TEnvironmentVariable() { FOld ? setenv(FName, FOld->c_str(), 1) : unsetenv(FName); }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* FName;
    std::optional<std::string> FOld;
};

std::string Folder(int csidl) {
    char path[MAX_PATH];
    return SHGetSpecialFolderPath(nullptr, path, csidl, FALSE) ? std::string(path) : std::string("<none>");
}

TEST(SpecialFolders, EveryFolderLivesUnderTheRootAndIsMadeWhenAsked) {
    TTempFolder temp;
    const std::string root = temp.Path().string();
    // XDG variables do not reach past a root.
    TEnvironmentVariable data("XDG_DATA_HOME", "/elsewhere/data");
    // The slash added here must not show up in the results: SpecialFolderRoot is expected to
    // answer root without it.
    SetSpecialFolderRoot(root + "/");
    struct Case {
        int csidl;
        std::string expected;
    } cases[] = {
        {CSIDL_APPDATA, root + "/.local/share"},
        {CSIDL_COMMON_APPDATA, root + "/.local/share"},
        {CSIDL_LOCAL_APPDATA, root + "/.local/state"},
        {CSIDL_PERSONAL, root + "/Documents"},
        {CSIDL_DESKTOP, root + "/Desktop"},
        {CSIDL_DESKTOPDIRECTORY, root + "/Desktop"},
        {CSIDL_PROFILE, root},
        {CSIDL_APPDATA | CSIDL_FLAG_CREATE, root + "/.local/share"},
        {0x0026, "<none>"},  // program files: not on this system
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        EXPECT_EQ(c.expected, Folder(c.csidl));
        if (c.expected != "<none>") {
            // Folder passes FALSE for creation, and the folder must exist all the same.
            EXPECT_TRUE(DirectoryExists(c.expected));
        }
    }
    EXPECT_EQ(root, SpecialFolderRoot());
    EXPECT_EQ(root + "/.config/velmora/registry", RegistryFolder());

    char path[MAX_PATH];
    EXPECT_EQ(S_OK, SHGetFolderPath(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path));
    EXPECT_EQ(root + "/.local/state", std::string(path));
    EXPECT_EQ(E_INVALIDARG, SHGetFolderPath(nullptr, 0x0026, nullptr, 0, path));

    const std::string tmp = root + "/tmp/";
    char buffer[4096];
    EXPECT_EQ(DWORD(tmp.size()), GetTempPath(sizeof buffer, buffer));
    EXPECT_EQ(tmp, std::string(buffer));
    // A buffer that is too small gets the size needed with the terminator, a successful call the
    // length without it: for a path of 20 characters, 21 here and 20 above.
    EXPECT_EQ(DWORD(tmp.size() + 1), GetTempPath(3, buffer));
    EXPECT_TRUE(DirectoryExists(tmp));
    SetSpecialFolderRoot("");
}

TEST(SpecialFolders, RootComesFromTheEnvironmentWhenNotSet) {
    TTempFolder temp;
    TEnvironmentVariable root("VELMORA_ROOT", temp.Path().c_str());
    SetSpecialFolderRoot("");
    EXPECT_EQ(temp.Path().string(), SpecialFolderRoot());
    EXPECT_EQ(temp.Path().string() + "/.local/share", Folder(CSIDL_APPDATA));
}

TEST(SpecialFolders, WithoutARootHomeAndTheXdgFoldersAreHonoured) {
    TTempFolder temp;
    const std::string home = temp.Path().string();
    TEnvironmentVariable noRoot("VELMORA_ROOT", nullptr);
    TEnvironmentVariable homeVar("HOME", home.c_str());
    TEnvironmentVariable dataVar("XDG_DATA_HOME", (home + "/data").c_str());
    // A relative path does not count, so the local folder below falls back to .local/state under
    // home.
    TEnvironmentVariable stateVar("XDG_STATE_HOME", "relative/ignored");
    TEnvironmentVariable configVar("XDG_CONFIG_HOME", (home + "/config").c_str());
    // With these two unset, the lookup goes on to the user-dirs.dirs file written below.
    TEnvironmentVariable docsVar("XDG_DOCUMENTS_DIR", nullptr);
    TEnvironmentVariable desktopVar("XDG_DESKTOP_DIR", nullptr);
    TEnvironmentVariable tmpVar("TMPDIR", (home + "/t/").c_str());
    SetSpecialFolderRoot("");
    ForceDirectories(home + "/config");
    TTempFolder::Write(home + "/config/user-dirs.dirs",
                       "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n");

    EXPECT_EQ(home + "/data", Folder(CSIDL_APPDATA));
    EXPECT_EQ(home + "/data", Folder(CSIDL_COMMON_APPDATA));
    EXPECT_EQ(home + "/.local/state", Folder(CSIDL_LOCAL_APPDATA));
    EXPECT_EQ(home + "/Papers", Folder(CSIDL_PERSONAL));
    // A user folder set to home itself means none: the usual name is used.
    EXPECT_EQ(home + "/Desktop", Folder(CSIDL_DESKTOP));
    EXPECT_EQ(home, Folder(CSIDL_PROFILE));
    EXPECT_EQ(home + "/config/velmora/registry", RegistryFolder());
    // TMPDIR ends in a slash, and TempFolder answers without it, unlike GetTempPath, which ends
    // its path with one.
    EXPECT_EQ(home + "/t", TempFolder());
}

// A FIFO at user-dirs.dirs held whoever asked for the documents folder for good, and a device of
// zeros was read without end: neither is read, and the usual names are used.
TEST(SpecialFolders, AUserDirsFileThatIsNoFileIsNotRead) {
    for (const char* kind : {"FIFO", "zero device"}) {
        SCOPED_TRACE(kind);
        TTempFolder temp;
        const std::string home = temp.Path().string();
        TEnvironmentVariable noRoot("VELMORA_ROOT", nullptr);
        TEnvironmentVariable homeVar("HOME", home.c_str());
        TEnvironmentVariable configVar("XDG_CONFIG_HOME", (home + "/config").c_str());
        TEnvironmentVariable docsVar("XDG_DOCUMENTS_DIR", nullptr);
        SetSpecialFolderRoot("");
        ForceDirectories(home + "/config");
        const std::string dirs = home + "/config/user-dirs.dirs";
        if (std::string(kind) == "FIFO")
            ASSERT_EQ(0, ::mkfifo(dirs.c_str(), 0600));
        else
            ASSERT_EQ("", velmora::test::MakeDeviceNode(dirs, velmora::test::TDevice::Zero));
        // Opening a FIFO to read waits for a writer, and there is none here, so the lookup runs
        // under RunBounded and its End is checked before the text.
        const auto run = velmora::test::RunBounded([] { return Folder(CSIDL_PERSONAL); });
        EXPECT_EQ(velmora::test::TChildEnd::Returned, run.End);
        EXPECT_EQ(home + "/Documents", run.Text);
    }
}

TEST(SpecialFolders, APathLongerThanTheBufferIsRefused) {
    TTempFolder temp;
    // The 250 characters and their slash, with the 13 of /.local/share, make 264 even before the
    // temporary folder's own path, more than the 260 of MAX_PATH. One name of 250 still fits the
    // usual limit of 255 for a file name.
    SetSpecialFolderRoot(temp.Path().string() + "/" + std::string(250, 'x'));
    char path[MAX_PATH];
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_APPDATA, FALSE));
    EXPECT_EQ(E_FAIL, SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, path));
    // The string version has no buffer to overflow, so it still answers the whole path.
    EXPECT_EQ(SpecialFolderRoot() + "/.local/share", SpecialFolderPath(CSIDL_APPDATA));
    SetSpecialFolderRoot("");
}

}  // namespace
