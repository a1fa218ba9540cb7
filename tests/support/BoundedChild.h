#pragma once
// Runs a read that may block for good or run without end (a FIFO or a device in a file's place)
// in a forked child, under a real-clock deadline and a cap on the memory the child gains: code
// that hangs on such a file, or reads a device until memory runs out, fails the test in bounded
// time instead of holding the test program. A blocked read is not woken by the virtual clock, so
// this deadline is real time, as network timeouts are.
//
// The action runs in the child and answers a text describing what it saw; the test checks that
// text (and the files the child left) in the parent. Assertions inside the action are not seen:
// the child ends with _exit and reports nothing but its text.
#include "tests/support/ProcessFile.h"
#include "tests/support/SanitizedBuild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

namespace velmora::test {

enum class TChildEnd { Returned, Crashed, TimedOut, TookTooMuchMemory };

inline void PrintTo(TChildEnd end, std::ostream* out) {
    static const char* const Names[] = {"returned", "crashed", "still running at the deadline (killed)",
                                        "grew past its memory cap (killed)"};
    *out << Names[int(end)];
}

struct TBoundedRun {
    TChildEnd End = TChildEnd::Crashed;
    std::string Text;  // what the action answered; for an action that threw, "exception: " and its what()
};

namespace bounded_detail {

// Resident bytes of a process, from its statm (0 when it cannot be read).
inline long long ResidentBytes(pid_t pid) {
    std::istringstream statm(ReadProcessFile(pid, "statm"));
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

inline void WriteAll(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n <= 0) return;
        at += size_t(n);
    }
}

}  // namespace bounded_detail

// A few seconds: every reader under test answers in milliseconds when it is sound. The deadline
// only guards against a hang: given as the plain build needs it, it takes this build's patience.
inline TBoundedRun RunBounded(const std::function<std::string()>& action,
                              std::chrono::milliseconds deadline = std::chrono::seconds(5),
                              long long maxGrowthBytes = 256ll << 20) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {TChildEnd::Crashed, "cannot make a pipe"};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return {TChildEnd::Crashed, "cannot fork"};
    }
    if (child == 0) {
        ::close(ends[0]);
        std::string text;
        try {
            text = action();
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        } catch (...) {
            text = "exception";
        }
        bounded_detail::WriteAll(ends[1], text);
        ::_exit(0);
    }
    ::close(ends[1]);
    const long long startResident = bounded_detail::ResidentBytes(child);
    const auto end = std::chrono::steady_clock::now() + Patience(deadline);
    TBoundedRun run;
    bool killed = false;
    while (true) {
        pollfd p{ends[0], POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(ends[0], chunk, sizeof chunk);
            if (n > 0) {
                run.Text.append(chunk, size_t(n));
                continue;
            }
            if (n == 0) break;  // the child ended or closed its end
        }
        if (bounded_detail::ResidentBytes(child) - startResident > maxGrowthBytes) {
            run.End = TChildEnd::TookTooMuchMemory;
            killed = true;
        } else if (std::chrono::steady_clock::now() >= end) {
            run.End = TChildEnd::TimedOut;
            killed = true;
        }
        if (killed) {
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!killed) run.End = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TChildEnd::Returned : TChildEnd::Crashed;
    return run;
}

}  // namespace velmora::test
