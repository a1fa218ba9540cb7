// Standard input at a terminal (host/TerminalInput): a reader waiting for a typed line takes it while
// its job is the terminal's, and never once the session's leader (a shell) has taken the terminal
// back: a line typed then is the leader's, and the reader sees the end of its input.
#include "host/TerminalInput.h"

#include "tests/support/RunProgram.h"
#include "tests/support/SanitizedBuild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

// What the leader of the terminal's session tells the test (a byte on a pipe) and how it ended.
constexpr char Switched = 's';
// The leader's exit codes: 0 the reader ended as expected and the line reached whom it should.
enum : int { AsExpected = 0, ReaderGotTheLine = 10, ReaderSawTheEnd = 11, LeaderMissedTheLine = 12, SetUpFailed = 20 };

// True once the process sleeps (in the wait for input it announced).
bool Sleeping(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char stat[512] = {};
    const ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    const char* end = n > 0 ? std::strrchr(stat, ')') : nullptr;
    return end && end[1] == ' ' && end[2] == 'S';
}

// A line from Fd within 10 seconds, with its newline; "" when none came. Never blocks in a read: a
// reader woken with the leader may take the line first.
std::string LineWithin(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, int(left)) <= 0) return {};
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n == 1) line += c;
        else if (n == 0 || errno != EAGAIN) return {};
    }
    return line;
}

// In a new session on the terminal Side: a reader job (its own process group, the terminal's
// foreground) waits for a line through TTerminalInput; the leader takes the terminal back when
// TakeBack holds, then says Switched on Told. Ends with one of the exit codes above.
[[noreturn]] void LeadSession(const char* side, bool takeBack, int told) {
    // Nothing of the case outlives the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (setsid() < 0) _exit(SetUpFailed);
    const int terminal = open(side, O_RDWR);  // the session's controlling terminal from now on
    if (terminal < 0) _exit(SetUpFailed);
    // A shell takes the terminal back from the background, as this leader does.
    signal(SIGTTOU, SIG_IGN);
    int go[2], ready[2];
    if (pipe(go) != 0 || pipe(ready) != 0) _exit(SetUpFailed);
    const pid_t reader = fork();
    if (reader < 0) _exit(SetUpFailed);
    if (reader == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        setpgid(0, 0);
        // Refused a read, a job in the background gets EIO rather than a stop.
        signal(SIGTTIN, SIG_IGN);
        char c;
        if (read(go[0], &c, 1) != 1) _exit(SetUpFailed);
        std::istream in(nullptr);
        TTerminalInput input(in, terminal);
        if (write(ready[1], "r", 1) != 1) _exit(SetUpFailed);
        std::string line;
        _exit(std::getline(in, line) ? ReaderGotTheLine : ReaderSawTheEnd);
    }
    setpgid(reader, reader);
    if (tcsetpgrp(terminal, reader) != 0 || write(go[1], "g", 1) != 1) _exit(SetUpFailed);
    char c;
    if (read(ready[0], &c, 1) != 1) _exit(SetUpFailed);
    // The reader is waiting for its line when the terminal changes hands.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Sleeping(reader)) {
        if (std::chrono::steady_clock::now() > deadline) _exit(SetUpFailed);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (takeBack && tcsetpgrp(terminal, getpgrp()) != 0) _exit(SetUpFailed);
    if (write(told, &Switched, 1) != 1) _exit(SetUpFailed);
    int status = 0;
    if (!takeBack) {
        if (waitpid(reader, &status, 0) != reader || !WIFEXITED(status)) _exit(SetUpFailed);
        _exit(WEXITSTATUS(status) == ReaderGotTheLine ? AsExpected : WEXITSTATUS(status));
    }
    // The line is the leader's. The reader, refused the read, saw the end of its input, or, woken
    // too late, found nothing to read and waits on (a run ends it).
    const std::string mine = LineWithin(terminal);
    kill(reader, SIGKILL);
    if (waitpid(reader, &status, 0) != reader) _exit(SetUpFailed);
    if (WIFEXITED(status) && WEXITSTATUS(status) != ReaderSawTheEnd) _exit(WEXITSTATUS(status));
    _exit(mine == "typed\n" ? AsExpected : LeaderMissedTheLine);
}

struct TCase {
    const char* Name;
    bool TakeBack;
};

const TCase Cases[] = {
    {"TheReaderKeepsTheTerminal", false},
    {"TheLeaderTakesTheTerminalBack", true},
};

class TerminalInput : public ::testing::TestWithParam<TCase> {};

TEST_P(TerminalInput, ALineTypedGoesToTheTerminalsForegroundAlone) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(0, grantpt(master));
    ASSERT_EQ(0, unlockpt(master));
    const std::string side = ptsname(master);
    int told[2];
    ASSERT_EQ(0, pipe(told));
    const pid_t leader = fork();
    ASSERT_GE(leader, 0);
    if (leader == 0) {
        close(told[0]);
        LeadSession(side.c_str(), GetParam().TakeBack, told[1]);
    }
    close(told[1]);
    char c = 0;
    pollfd p{told[0], POLLIN, 0};
    EXPECT_GT(poll(&p, 1, 60000), 0);
    EXPECT_EQ(1, read(told[0], &c, 1));
    EXPECT_EQ(Switched, c);
    ASSERT_EQ(6, write(master, "typed\n", 6));
    int status = 0;
    EXPECT_TRUE(velmora::test::WaitForProgram(leader, status, velmora::test::Patience(std::chrono::seconds(60))));
    close(told[0]);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(int(AsExpected), WEXITSTATUS(status));
}

INSTANTIATE_TEST_SUITE_P(Jobs, TerminalInput, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
