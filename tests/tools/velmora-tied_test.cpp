// velmora-tied: the program it runs ends when the process that started it ends, however that ends,
// and is not run at all when that process is already gone.
#include "tests/support/BuildPaths.h"
#include "tests/support/ProcessFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>

namespace velmora {
namespace {

using test::TTempFolder;

const std::string Tied = test::BinaryDir() + "/bin/velmora-tied";

// Whether the process still runs (a zombie has ended).
bool Runs(pid_t pid) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return false;
    const std::string stat = test::ReadProcessFile(pid, "stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && stat.size() > end + 2 && stat[end + 2] != 'Z';
}

// How the parent ends, a shell that has started `velmora-tied $$ PROGRAM &` and has learnt from
// the program itself (through a FIFO) that it runs, and written its pid into the file named by $1.
struct TParentEnd {
    const char* Name;
    const char* Before;  // what the parent does first
    const char* End;
};

const TParentEnd ParentEnds[] = {
    {"Killed", "", "kill -KILL $$"},
    {"Exits", "", "exit 3"},
    // A parent that ignores TERM passes that on; the tied program takes TERM all the same.
    {"KilledIgnoringTerm", "trap '' TERM", "kill -KILL $$"},
};

void PrintTo(const TParentEnd& end, std::ostream* out) { *out << end.Name; }

class VelmoraTied : public ::testing::TestWithParam<TParentEnd> {};

TEST_P(VelmoraTied, TheProgramEndsWithItsParent) {
    TTempFolder folder;
    const std::string pidFile = folder.File("tied.pid");
    const std::string script = folder.File("parent.sh");
    TTempFolder::Write(script, std::string(GetParam().Before) + "\n" +
                                   "mkfifo \"$1.up\"\n"
                                   "'" + Tied + "' $$ bash -c 'echo $$ >\"$0\"; exec sleep infinity' \"$1.up\" &\n"
                                   "read pid <\"$1.up\"\n"
                                   "echo \"$pid\" >\"$1\"\n" +
                                   GetParam().End + "\n");
    // (A parent that never learns that the program runs is ended at the deadline.)
    const auto parent = test::RunCommandIn({"/bin/bash", script, pidFile}, folder, environ, std::chrono::seconds(30));
    const std::string written = TTempFolder::Read(pidFile);
    ASSERT_FALSE(written.empty()) << "the parent wrote no pid: " << parent.Err;
    const pid_t tied = std::stoi(written);
    const auto deadline = std::chrono::steady_clock::now() + test::Patience(std::chrono::seconds(30));
    while (Runs(tied) && std::chrono::steady_clock::now() < deadline) poll(nullptr, 0, 20);
    const bool left = Runs(tied);
    if (left) kill(tied, SIGKILL);
    EXPECT_FALSE(left) << "the tied program outlived its parent";
}

INSTANTIATE_TEST_SUITE_P(ParentEnds, VelmoraTied, ::testing::ValuesIn(ParentEnds),
                         [](const auto& info) { return std::string(info.param.Name); });

// Given a parent other than its own (its parent ended before the tie was made, and it was handed
// on), the program is not run, and velmora-tied ends as the program would have.
TEST(VelmoraTied, AParentAlreadyGoneRunsNothing) {
    TTempFolder folder;
    const std::string made = folder.File("made");
    const auto run = test::RunCommandIn({Tied, std::to_string(getppid()), "touch", made}, folder, environ,
                                        std::chrono::seconds(30));
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_EQ(-1, run.Exit) << run.Err;  // ended by a signal
    EXPECT_EQ("", run.Err);
}

// Tied, the program runs with its arguments, and its parent gets its exit code.
TEST(VelmoraTied, RunsTheProgramWithItsArgumentsAndExitCode) {
    TTempFolder folder;
    const auto run = test::RunCommandIn(
        {"/bin/bash", "-c", "\"$0\" $$ sh -c 'echo \"$1\"; exit 7' sh 'an argument' & wait $!; echo $?", Tied}, folder,
        environ, std::chrono::seconds(30));
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("an argument\n7\n", run.Out);
    EXPECT_EQ("", run.Err);
}

// Relayed, a program's output that takes nothing more is said once, in the words given, whatever it
// is (a pipe whose reader took one line and left, a file at its size limit), and the step fails
// with 1, never with the signal a program's next write there would get; a program that fails
// otherwise keeps its own code. Each program writes line after line until a write fails, as a
// long build does. ($0 is the tie, $1 a file of the test's.)
struct TFailedOutput {
    const char* Name;
    const char* Command;
    const char* Said;
    int Exit;
};

const TFailedOutput FailedOutputs[] = {
    {"PipeWhoseReaderLeft",
     "\"$0\" --relay --as 'make run' $$ sh -c 'while echo \"[1/2] Building\"; do :; done' | head -1 >/dev/null; "
     "exit ${PIPESTATUS[0]}",
     "make run: cannot write on standard output: no one reads it\n", 1},
    {"FileAtItsSizeLimit",
     "(ulimit -f 8; exec \"$0\" --relay --as 'make run' $$ sh -c 'while echo \"[1/2] Building\"; do :; done' >\"$1\")",
     "make run: cannot write on standard output: File too large\n", 1},
    {"WithoutWords", "\"$0\" --relay $$ sh -c 'while echo line; do :; done' | head -1 >/dev/null; exit ${PIPESTATUS[0]}",
     "velmora-tied: cannot write on standard output: no one reads it\n", 1},
    {"AProgramThatFailsOtherwise",
     "\"$0\" --relay --as 'make run' $$ sh -c 'trap \"\" PIPE; while echo line 2>/dev/null; do :; done; exit 3' | head -1 "
     ">/dev/null; exit ${PIPESTATUS[0]}",
     "make run: cannot write on standard output: no one reads it\n", 3},
};

void PrintTo(const TFailedOutput& output, std::ostream* out) { *out << output.Name; }

class VelmoraTiedRelay : public ::testing::TestWithParam<TFailedOutput> {};

TEST_P(VelmoraTiedRelay, SaysAFailedWriteOnceAndFailsTheStep) {
    TTempFolder folder;
    const auto run = test::RunCommandIn({"/bin/bash", "-c", GetParam().Command, Tied, folder.File("output")}, folder, environ,
                                        std::chrono::seconds(60));
    EXPECT_EQ(GetParam().Exit, run.Exit) << run.Err;
    EXPECT_EQ(GetParam().Said, run.Err);
}

INSTANTIATE_TEST_SUITE_P(Outputs, VelmoraTiedRelay, ::testing::ValuesIn(FailedOutputs),
                         [](const auto& info) { return std::string(info.param.Name); });

// Relayed, a program a signal ended is named with it, in the words given: one that dies of SIGXFSZ
// past a file's size limit (a build step writing its log), or of SIGKILL, said nothing of it, and
// make told only "Error 153". A key typed at the terminal (Ctrl+C, Ctrl+\) or a hang-up is the
// person's, and not said again; the exit code stays 128 + the signal. ($0 is the tie, $1 a file
// of the test's.)
struct TKilledProgram {
    const char* Name;
    const char* Command;
    const char* Said;
    int Exit;
};

const TKilledProgram KilledPrograms[] = {
    {"PastAFileSizeLimit",
     "(ulimit -f 1; exec \"$0\" --relay --as 'make run' $$ dd if=/dev/zero of=\"$1\" bs=4096 count=1 status=none)",
     "make run: dd was killed by SIGXFSZ\n", 128 + SIGXFSZ},
    {"AScriptKilled", "(exec \"$0\" --relay --as 'make run' $$ bash -c 'kill -KILL $$')", "make run: bash was killed by SIGKILL\n",
     128 + SIGKILL},
    {"ScriptByItsName", "printf 'kill -SEGV $$\\n' >\"$1\"; (exec \"$0\" --relay $$ bash \"$1\")", nullptr, 128 + SIGSEGV},
    {"Interrupted", "(exec \"$0\" --relay --as 'make run' $$ sh -c 'kill -INT $$')", "", 128 + SIGINT},
    {"Quit", "(exec \"$0\" --relay --as 'make run' $$ sh -c 'kill -QUIT $$')", "", 128 + SIGQUIT},
    {"HungUp", "(exec \"$0\" --relay --as 'make run' $$ sh -c 'kill -HUP $$')", "", 128 + SIGHUP},
};

void PrintTo(const TKilledProgram& killed, std::ostream* out) { *out << killed.Name; }

class VelmoraTiedKilled : public ::testing::TestWithParam<TKilledProgram> {};

TEST_P(VelmoraTiedKilled, NamesTheSignalThatEndedTheProgram) {
    TTempFolder folder;
    const std::string file = folder.File("output");
    const auto run = test::RunCommandIn({"/bin/bash", "-c", GetParam().Command, Tied, file}, folder, environ,
                                        std::chrono::seconds(60));
    EXPECT_EQ(GetParam().Exit, run.Exit) << run.Err;
    // (The script named by its path: the interpreter and the script.)
    const std::string said = GetParam().Said ? GetParam().Said : "velmora-tied: bash " + file + " was killed by SIGSEGV\n";
    EXPECT_EQ(said, run.Err);
}

INSTANTIATE_TEST_SUITE_P(Signals, VelmoraTiedKilled, ::testing::ValuesIn(KilledPrograms),
                         [](const auto& info) { return std::string(info.param.Name); });

// Relayed, the program learns who says its failed writes: the relay, its parent, by pid; a closed
// output stays closed for it (and nothing is said of it).
TEST(VelmoraTiedRelay, NamesItselfToTheProgramAndLeavesAClosedOutputClosed) {
    TTempFolder folder;
    const auto relayed = test::RunCommandIn(
        {"/bin/bash", "-c", "\"$0\" --relay $$ sh -c 'echo \"$VELMORA_TIED_RELAY $PPID\"' | cat", Tied}, folder, environ,
        std::chrono::seconds(60));
    std::istringstream words(relayed.Out);
    std::string named, parent;
    words >> named >> parent;
    EXPECT_FALSE(named.empty()) << relayed.Out;
    EXPECT_EQ(parent, named) << relayed.Out;
    const auto closed = test::RunCommandIn(
        {"/bin/bash", "-c", "\"$0\" --relay $$ sh -c '[ -e /dev/fd/1 ] && echo open >&2; exit 5' >&-", Tied}, folder, environ,
        std::chrono::seconds(60));
    EXPECT_EQ(5, closed.Exit) << closed.Err;
    EXPECT_EQ("", closed.Err);
}

}  // namespace
}  // namespace velmora
