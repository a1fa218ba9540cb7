// tools/setup.sh, what `make deps` (and so the first `make run`) runs: here its npm part, against
// stand-ins for npm and the package tools in the test's folder, run in a checkout of the test's
// own with two pinned tools.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

void WriteProgram(const std::string& path, const std::string& text) {
    TTempFolder::Write(path, text);
    chmod(path.c_str(), 0700);
}

// npm as far as setup.sh uses it, and as npm itself decides on its notice of a newer npm: shown
// unless the update notifier is off on the command line or in the environment. Each call is
// logged with its folder.
const char* const Npm = R"(#!/bin/sh
echo "$(basename "$PWD"): npm $*" >>"$NPM_CALLS"
notifier=${npm_config_update_notifier:-${NPM_CONFIG_UPDATE_NOTIFIER:-true}}
for a; do
  case $a in
    --no-update-notifier|--update-notifier=false) notifier=false ;;
    --update-notifier|--update-notifier=true) notifier=true ;;
  esac
done
[ "$1" = ci ] && mkdir -p node_modules
if [ "$notifier" != false ]; then
  printf 'npm notice\nnpm notice New minor version of npm available! 11.19.1 -> 11.21.3\nnpm notice\n' >&2
fi
exit 0
)";

// Every Debian package asked for is installed: setup reaches no package manager.
const char* const DpkgQuery = R"(#!/bin/sh
for p; do
  case $p in -*) ;; *) echo "$p install ok installed" ;; esac
done
)";

class MakeDeps : public ::testing::Test {
protected:
    MakeDeps() {
        const std::string bin = Folder.File("bin");
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(Folder.File("home"));
        WriteProgram(bin + "/npm", Npm);
        WriteProgram(bin + "/dpkg-query", DpkgQuery);
        WriteProgram(bin + "/node", "#!/bin/sh\nexit 0\n");
        WriteProgram(bin + "/apt-get", "#!/bin/sh\necho \"apt-get $*\" >>\"$NPM_CALLS\"\nexit 1\n");
        for (const char* tool : {"alpha", "beta"}) {
            std::filesystem::create_directories(Folder.File(std::string("checkout/tools/") + tool));
            TTempFolder::Write(Folder.File(std::string("checkout/tools/") + tool + "/package-lock.json"),
                               std::string("{\"name\": \"") + tool + "\"}\n");
        }
    }
    // setup.sh in the checkout, with the stand-ins first on PATH and none of the caller's npm
    // settings.
    test::TProgramRun RunSetup() {
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (strncasecmp(entry.c_str(), "npm_config_", 11) == 0 || entry.starts_with("PATH=") ||
                entry.starts_with("HOME="))
                continue;
            entries.push_back(entry);
        }
        entries.push_back("PATH=" + Folder.File("bin") + ":/usr/bin:/bin");
        entries.push_back("HOME=" + Folder.File("home"));
        entries.push_back("NPM_CALLS=" + Folder.File("npm-calls"));
        std::vector<char*> envp;
        for (auto& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string script = test::SourceDir() + "/tools/setup.sh";
        return test::RunCommandIn(
            {"/bin/bash", "-c", "cd \"$0\" && exec /bin/bash \"$1\"", Folder.File("checkout"), script}, Folder,
            envp.data());
    }
    std::vector<std::string> NpmCalls() const {
        std::vector<std::string> calls;
        std::istringstream in(TTempFolder::Read(Folder.File("npm-calls")));
        for (std::string line; std::getline(in, line);) calls.push_back(line);
        return calls;
    }

    TTempFolder Folder;
};

// Each pinned tool's packages are installed with npm ci without npm's notice of a newer npm on the
// terminal, and without a word to the user's npm settings; a second run has nothing to install.
TEST_F(MakeDeps, InstallsThePinnedNpmPackagesWithoutNpmsNoticeOfANewerNpm) {
    const test::TProgramRun run = RunSetup();
    ASSERT_EQ(0, run.Exit) << run.Out << run.Err;
    EXPECT_EQ("setup: npm ci in tools/alpha\nsetup: npm ci in tools/beta\n", run.Out);
    EXPECT_EQ("", run.Err);
    const std::vector<std::string> calls = NpmCalls();
    ASSERT_EQ(2u, calls.size()) << run.Out;
    EXPECT_TRUE(calls[0].starts_with("alpha: npm ci ")) << calls[0];
    EXPECT_TRUE(calls[1].starts_with("beta: npm ci ")) << calls[1];
    EXPECT_FALSE(std::filesystem::exists(Folder.File("home/.npmrc")));
    EXPECT_TRUE(std::filesystem::is_directory(Folder.File("checkout/tools/beta/node_modules")));

    const test::TProgramRun again = RunSetup();
    EXPECT_EQ(0, again.Exit) << again.Err;
    EXPECT_EQ("", again.Out + again.Err);
    EXPECT_EQ(2u, NpmCalls().size());
}

}  // namespace
}  // namespace velmora
