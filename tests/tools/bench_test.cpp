// tools/bench.sh, what `make bench` runs: every bench program to its end, whatever one before it
// judged, then the programs that missed named and the run failed.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// Stand-in bench programs in the test's folder: each says it ran, then ends as its script says.
void WriteBench(const TTempFolder& folder, const std::string& name, const std::string& end, mode_t mode = 0700) {
    const std::string path = folder.File("bin/" + name);
    TTempFolder::Write(path, "#!/bin/sh\necho " + name + " ran\n" + end + "\n");
    chmod(path.c_str(), mode);
}

test::TProgramRun RunBenches(const TTempFolder& folder) {
    return test::RunCommandIn({"/bin/bash", test::SourceDir() + "/tools/bench.sh", folder.File("bin")}, folder, environ);
}

TEST(MakeBench, RunsEveryProgramThenNamesThoseThatMissedAndFails) {
    TTempFolder folder;
    std::filesystem::create_directories(folder.File("bin"));
    // In name order: a target missed (exit 1), a signal and another failure among programs that pass.
    const std::pair<const char*, const char*> benches[] = {{"bench_A", "exit 0"}, {"bench_B", "exit 1"},
                                                           {"bench_C", "exit 0"}, {"bench_D", "kill -TERM $$"},
                                                           {"bench_E", "exit 3"}, {"bench_F", "exit 0"}};
    std::string expected;
    for (const auto& [name, end] : benches) {
        WriteBench(folder, name, end);
        expected += "== " + folder.File("bin/") + name + "\n" + name + " ran\n";
    }
    WriteBench(folder, "bench_notes", "exit 1", 0600);  // no program
    WriteBench(folder, "other", "exit 1");              // no bench
    const test::TProgramRun run = RunBenches(folder);
    EXPECT_EQ(1, run.Exit) << run.Err;
    EXPECT_EQ(expected, run.Out);
    // (Before it, the shell's word on the program a signal ended.)
    EXPECT_TRUE(run.Err.ends_with("\nmake bench: 3 of 6 bench programs missed: bench_B (a target missed), "
                                  "bench_D (ended by signal 15), bench_E (exit 3)\n"))
        << run.Err;
}

TEST(MakeBench, EndsWellWhenEveryProgramDoesAndFailsWithoutAny) {
    TTempFolder folder;
    std::filesystem::create_directories(folder.File("bin"));
    const test::TProgramRun none = RunBenches(folder);
    EXPECT_EQ(1, none.Exit);
    EXPECT_EQ("make bench: no bench program in " + folder.File("bin") + "; build them first (make bench does)\n", none.Err);

    WriteBench(folder, "bench_A", "exit 0");
    WriteBench(folder, "bench_B", "exit 0");
    const test::TProgramRun run = RunBenches(folder);
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("", run.Err);
    EXPECT_NE(std::string::npos, run.Out.find("bench_B ran\nmake bench: all 2 bench programs ended well\n")) << run.Out;
}

}  // namespace
}  // namespace velmora
