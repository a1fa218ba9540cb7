// The Makefile's own work, before any recipe runs: started with standard input or output closed (a
// launcher, `make run <&- >&-`), nothing make calls for itself speaks on a descriptor it lacks, for
// every target the Makefile has.
#include "tests/support/BuildPaths.h"
#include "tests/support/HasTools.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

using test::TTempFolder;

// Every target the Makefile declares (its .PHONY line).
std::vector<std::string> Targets() {
    std::istringstream lines(TTempFolder::Read(test::SourceDir() + "/Makefile"));
    std::vector<std::string> targets;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(".PHONY:")) {
            std::istringstream names(line.substr(7));
            for (std::string name; names >> name;) targets.push_back(name);
        }
    return targets;
}

struct TMade {
    int Exit = -1;
    std::string Out, Err;
};

// `make -n` of the source folder's Makefile (the recipes worked out, none run), with standard input
// and output given or closed. Make's own settings from the environment (a make running the tests)
// are left out, as are the Makefile's.
TMade MakeDryRun(const TTempFolder& folder, const std::vector<std::string>& args, bool inputClosed, bool outputClosed) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("MAKEFLAGS=") || entry.starts_with("MFLAGS=") || entry.starts_with("MAKELEVEL=") ||
            entry.starts_with("JOBS="))
            continue;
        entries.push_back(entry);
    }
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> command{"make", "-n", "--no-print-directory", "-C", test::SourceDir()};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = folder.File(".make-out"), err = folder.File(".make-err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inputClosed) posix_spawn_file_actions_addclose(&actions, 0);
    if (outputClosed) posix_spawn_file_actions_addclose(&actions, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    TMade made;
    pid_t pid = -1;
    if (posix_spawnp(&pid, "make", &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        if (test::WaitForProgram(pid, status, std::chrono::seconds(60)) && WIFEXITED(status))
            made.Exit = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!outputClosed) made.Out = TTempFolder::Read(out);
    made.Err = TTempFolder::Read(err);
    return made;
}

struct TClosedMake {
    const char* Name;
    bool InputClosed, OutputClosed;
};

const TClosedMake ClosedMakes[] = {
    {"InputAndOutput", true, true},
    {"Output", false, true},
    {"Input", true, false},
};

void PrintTo(const TClosedMake& closed, std::ostream* out) { *out << closed.Name; }

class MakeClosed : public ::testing::TestWithParam<TClosedMake> {};

TEST_P(MakeClosed, EveryTargetIsWorkedOutWithoutAWordOnStandardError) {
    std::string missing;
    if (!test::HasTools({"make"}, missing)) GTEST_SKIP() << "make is missing";
    const std::vector<std::string> targets = Targets();
    ASSERT_GE(targets.size(), 2u);
    TTempFolder folder;
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        const TMade made = MakeDryRun(folder, {target}, GetParam().InputClosed, GetParam().OutputClosed);
        EXPECT_EQ(0, made.Exit) << made.Err;
        EXPECT_EQ("", made.Err);
    }
}

INSTANTIATE_TEST_SUITE_P(Descriptors, MakeClosed, ::testing::ValuesIn(ClosedMakes),
                         [](const auto& info) { return std::string(info.param.Name); });

// JOBS, given, is what every build and test step runs with.
TEST(MakeJobs, AGivenNumberReachesTheBuild) {
    std::string missing;
    if (!test::HasTools({"make"}, missing)) GTEST_SKIP() << "make is missing";
    TTempFolder folder;
    const TMade made = MakeDryRun(folder, {"test", "JOBS=3"}, true, false);
    EXPECT_EQ(0, made.Exit) << made.Err;
    EXPECT_NE(std::string::npos, made.Out.find("cmake --build build -j 3 ")) << made.Out;
    EXPECT_NE(std::string::npos, made.Out.find("ctest --output-on-failure -j 3 ")) << made.Out;
}

}  // namespace
}  // namespace velmora
