// Reading a file of /proc about another process that may end at any moment: the scans of the
// run's tests read every process of the machine, and any of them may end mid-read.
#include "tests/support/ProcessFile.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <ios>
#include <iterator>
#include <ostream>
#include <string>

namespace velmora {
namespace {

using test::TProcessFile;

// A child that waits for its signal.
pid_t Sleeper() {
    const pid_t child = fork();
    if (child == 0) {
        for (;;) pause();
    }
    return child;
}

void EndAndReap(pid_t child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

enum class TWhen { Running, Ended, GoneBeforeTheOpen, GoneBetweenTheOpenAndTheRead };

struct TCase {
    TWhen When;
    const char* File;
    // What the file holds: a text it contains, or nothing at all ("").
    std::string (*Holds)(pid_t pid);
};

std::string Nothing(pid_t) { return ""; }
std::string StatOf(pid_t pid) { return std::to_string(pid) + " ("; }
std::string ZombieState(pid_t) { return ") Z "; }
std::string StatusOf(pid_t pid) { return "\nPid:\t" + std::to_string(pid) + "\n"; }
// A forked child shows the command line of the program that forked it.
std::string CommandLine(pid_t) { return TProcessFile("/proc/self/cmdline").Read(); }

const char* const Whens[] = {"Running", "Ended", "GoneBeforeTheOpen", "GoneBetweenTheOpenAndTheRead"};

void PrintTo(const TCase& c, std::ostream* out) { *out << Whens[int(c.When)] << ", " << c.File; }

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
    return std::string(Whens[int(info.param.When)]) + "_" + info.param.File;
}

class ProcessFile : public testing::TestWithParam<TCase> {};

TEST_P(ProcessFile, ReadsWhatTheProcessShowsAndNothingOnceItHasGone) {
    const TCase& c = GetParam();
    const pid_t child = Sleeper();
    ASSERT_GT(child, 0);
    const std::string path = "/proc/" + std::to_string(child) + "/" + c.File;
    std::string read;
    switch (c.When) {
    case TWhen::Running:
        read = TProcessFile(path).Read();
        EndAndReap(child);
        break;
    case TWhen::Ended: {
        kill(child, SIGKILL);
        siginfo_t info{};
        waitid(P_PID, child, &info, WEXITED | WNOWAIT);  // ended, still to be waited for
        read = TProcessFile(path).Read();
        waitpid(child, nullptr, 0);
        break;
    }
    case TWhen::GoneBeforeTheOpen:
        EndAndReap(child);
        read = TProcessFile(path).Read();
        break;
    case TWhen::GoneBetweenTheOpenAndTheRead: {
        const TProcessFile opened(path);
        EndAndReap(child);
        read = opened.Read();
        break;
    }
    }
    const std::string holds = c.Holds(child);
    if (holds.empty())
        EXPECT_EQ("", read);
    else
        EXPECT_NE(std::string::npos, read.find(holds)) << read;
}

const TCase Cases[] = {
    {TWhen::Running, "stat", StatOf},
    {TWhen::Running, "status", StatusOf},
    {TWhen::Running, "cmdline", CommandLine},
    {TWhen::Ended, "stat", ZombieState},
    {TWhen::Ended, "status", StatusOf},
    {TWhen::Ended, "cmdline", Nothing},
    {TWhen::GoneBeforeTheOpen, "stat", Nothing},
    {TWhen::GoneBeforeTheOpen, "status", Nothing},
    {TWhen::GoneBeforeTheOpen, "cmdline", Nothing},
    {TWhen::GoneBetweenTheOpenAndTheRead, "stat", Nothing},
    {TWhen::GoneBetweenTheOpenAndTheRead, "status", Nothing},
    {TWhen::GoneBetweenTheOpenAndTheRead, "cmdline", Nothing},
};
INSTANTIATE_TEST_SUITE_P(Processes, ProcessFile, testing::ValuesIn(Cases), CaseName);

// Why the scans do not read /proc as an ordinary file: a stream turns the failed read of a process
// gone between the open and the read into an exception, which ended a whole test.
TEST(ProcessFileStream, ThrowsWhenTheProcessGoesBetweenTheOpenAndTheRead) {
    const pid_t child = Sleeper();
    ASSERT_GT(child, 0);
    std::ifstream in("/proc/" + std::to_string(child) + "/stat", std::ios::binary);
    ASSERT_TRUE(in.is_open());
    EndAndReap(child);
    EXPECT_THROW(std::string(std::istreambuf_iterator<char>(in), {}), std::ios_base::failure);
}

}  // namespace
}  // namespace velmora
