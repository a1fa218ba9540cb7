// The home guard: every test program runs with HOME pointed at a folder of its own in the build
// (see cmake/Velmora.cmake), and its special folders under VELMORA_ROOT. A program run by hand,
// outside CTest, gets the same settings in a temporary folder of its own, removed when it ends.
// A test that writes into the home folder anyway (a path made from HOME, a child process that
// lost VELMORA_ROOT) fails here, naming what changed, instead of leaving files in the user's
// real home.
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace {

// Every entry below the folder with its kind, size and modification time.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    std::error_code ec;
    if (!fs::exists(folder, ec)) return entries;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0) continue;
        const bool directory = S_ISDIR(st.st_mode);
        entries[fs::relative(it->path(), folder, ec).string()] =
            (directory ? "folder" : std::to_string(st.st_size) + " bytes, modified " +
                                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
    }
    return entries;
}

std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    std::string text;
    for (const auto& [name, what] : after) {
        auto was = before.find(name);
        if (was == before.end()) text += "  made " + name + "\n";
        else if (was->second != what) text += "  changed " + name + "\n";
    }
    for (const auto& [name, what] : before)
        if (!after.count(name)) text += "  removed " + name + "\n";
    return text;
}

// What tests/support/test-home.sh sets up for CTest, for a program run by hand: the data folders,
// the registry and HOME under a new temporary folder, which goes when the program ends (also
// after --gtest_list_tests, which runs no test environment), by the process that made it.
class TTemporaryHome {
public:
    static void Make() {
        namespace fs = std::filesystem;
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "velmora-tests-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot make a temporary home for the tests under %s\n", pattern.c_str());
            std::abort();
        }
        Root() = pattern;
        Owner() = ::getpid();
        const fs::path root = pattern, home = root / "home";
        const std::pair<const char*, fs::path> settings[] = {
            {"VELMORA_TEST_ROOT", root},
            {"VELMORA_ROOT", home},
            {"HOME", root / "user-home"},
            {"XDG_DATA_HOME", home / ".local/share"},
            {"XDG_CONFIG_HOME", home / ".config"},
            {"XDG_STATE_HOME", home / ".local/state"},
            {"XDG_CACHE_HOME", home / ".cache"},
        };
        for (const auto& [name, value] : settings) ::setenv(name, value.c_str(), 1);
        ::unsetenv("VELMORA_PORTAL_STORE");
        fs::create_directories(root / "user-home", ec);
        std::atexit([] {
            if (::getpid() != Owner()) return;
            std::error_code ec;
            std::filesystem::remove_all(Root(), ec);
        });
    }

private:
    static std::string& Root() {
        static std::string root;
        return root;
    }
    static pid_t& Owner() {
        static pid_t owner = 0;
        return owner;
    }
};

class THomeGuard : public testing::Environment {
public:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return;
        FHome = home;
        FBefore = Snapshot(FHome);
    }
    void TearDown() override {
        if (FHome.empty()) return;
        const std::string changes = Changes(FBefore, Snapshot(FHome));
        EXPECT_TRUE(changes.empty()) << "the test wrote into the home folder " << FHome << ":\n" << changes;
    }

private:
    std::filesystem::path FHome;
    std::map<std::string, std::string> FBefore;
};

// The application and the screen a test made (a message dialog makes the application's window)
// go when the program's tests end, as the host frees them when it shuts down: their windows'
// pictures and regions are not left to the leak check.
class TApplicationEnd : public testing::Environment {
public:
    void TearDown() override { FreeApplicationAndScreen(); }
};

// Under CTest HOME points into the build already; a program run by hand gets a temporary home
// before anything runs, and the guard watches either.
const bool Registered = [] {
    if (!std::getenv("VELMORA_TEST_ROOT")) TTemporaryHome::Make();
    testing::AddGlobalTestEnvironment(new THomeGuard);
    testing::AddGlobalTestEnvironment(new TApplicationEnd);
    return true;
}();

}  // namespace
