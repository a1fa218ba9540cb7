#pragma once
// Runs one of the build's programs with arguments, in the test's environment, and captures
// its exit code and output.
#include "tests/support/BuildPaths.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace velmora::test {

struct TProgramRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Waits for the child pid; past a deadline (zero: none) kills it and answers false. The deadline
// is real time: a program blocked on a FIFO is not woken by any clock of the test's. It only
// guards against a hang: given as the plain build needs it, it takes this build's patience.
inline bool WaitForProgram(pid_t pid, int& status, std::chrono::milliseconds deadline) {
    const int pidfd = deadline.count() > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    bool ended = true;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        ended = ::poll(&p, 1, int(Patience(deadline).count())) > 0;
        ::close(pidfd);
        if (!ended) ::kill(pid, SIGKILL);
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return ended;
}

// `command` is a program's path and its arguments, run with the environment `envp` (a list ended
// by nullptr); output goes through files in `folder`. A program still running at `deadline` (zero:
// none) is killed and its run answers exit -1, with the deadline named on its standard error.
// `outputTo`, when given, is opened (for writing, not made) as its standard output instead, and
// Out stays empty.
inline TProgramRun RunCommandIn(std::vector<std::string> command, const TTempFolder& folder, char* const* envp,
                                std::chrono::milliseconds deadline = std::chrono::milliseconds(0),
                                const std::string& outputTo = {}) {
    const std::string out = folder.File(".stdout"), err = folder.File(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputTo.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outputTo.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    TProgramRun run;
    pid_t pid = -1;
    bool killed = false;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp) == 0) {
        int status = 0;
        killed = !WaitForProgram(pid, status, deadline);
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (outputTo.empty()) run.Out = TTempFolder::Read(out);
    run.Err = TTempFolder::Read(err);
    if (killed) run.Err += "\n(killed: still running after " + std::to_string(Patience(deadline).count()) + " ms)";
    return run;
}

// `program` is a name under the build's bin folder.
inline TProgramRun RunProgramIn(const std::string& program, const std::vector<std::string>& args,
                                const TTempFolder& folder, char* const* envp) {
    std::vector<std::string> all{velmora::test::BinaryDir() + "/bin/" + program};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommandIn(std::move(all), folder, envp);
}

// In the test's own environment.
inline TProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                              const TTempFolder& folder) {
    return RunProgramIn(program, args, folder, environ);
}

// As RunProgram, with the library that counts the heap blocks the program holds preloaded into it:
// HeldKb is the most it held at once, -1 when nothing was counted. The count is the same under
// AddressSanitizer (whose run-time must then allow a library loaded before it).
inline TProgramRun RunProgramCountingHeldMemory(const std::string& program, const std::vector<std::string>& args,
                                                const TTempFolder& folder, long& heldKb) {
    const std::string held = folder.File(".held-memory");
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string variable = *e;
        if (!variable.starts_with("LD_PRELOAD=") && !variable.starts_with("VELMORA_HELD_MEMORY_FILE=") &&
            !variable.starts_with("ASAN_OPTIONS="))
            environment.push_back(variable);
    }
    environment.push_back("LD_PRELOAD=" + velmora::test::BinaryDir() + "/bin/libvelmora-held-memory.so");
    environment.push_back("VELMORA_HELD_MEMORY_FILE=" + held);
    environment.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    ::unlink(held.c_str());
    TProgramRun run = RunProgramIn(program, args, folder, envp.data());
    const std::string bytes = TTempFolder::Read(held);
    heldKb = bytes.empty() ? -1 : long(std::stoll(bytes) >> 10);
    return run;
}

// As RunProgram, with its standard output opened on `outputTo` (an existing file, or a device
// such as /dev/full for an output that cannot be written).
inline TProgramRun RunProgramWritingTo(const std::string& outputTo, const std::string& program,
                                       const std::vector<std::string>& args, const TTempFolder& folder) {
    std::vector<std::string> all{velmora::test::BinaryDir() + "/bin/" + program};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommandIn(std::move(all), folder, environ, std::chrono::milliseconds(0), outputTo);
}

// As RunProgram, with its standard output a pipe whose reader is gone before it starts (`| head
// -1` once head has ended), and SIGPIPE at its default as a shell leaves it: a write there fails
// with EPIPE only for a program that takes the signal as a failed write, and ends any other by
// the signal (Exit -1).
inline TProgramRun RunProgramWritingToClosedPipe(const std::string& program, const std::vector<std::string>& args,
                                                 const TTempFolder& folder) {
    std::vector<std::string> all{velmora::test::BinaryDir() + "/bin/" + program};
    all.insert(all.end(), args.begin(), args.end());
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    ::close(ends[0]);
    const std::string err = folder.File(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    TProgramRun run;
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) == 0) {
        int status = 0;
        WaitForProgram(pid, status, std::chrono::milliseconds(0));
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (WIFSIGNALED(status)) run.Err = "(ended by signal " + std::to_string(WTERMSIG(status)) + ")\n";
    }
    ::close(ends[1]);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    run.Err += TTempFolder::Read(err);
    return run;
}

// Long enough for any tool to refuse what it is given, on a busy machine (the sanitized build's
// patience on top: a sanitized tool at a load of 40 took longer than ten seconds); a tool that
// waits on a pipe nobody writes never ends.
inline constexpr std::chrono::milliseconds NoFileRunDeadline = std::chrono::milliseconds(10000);

// As RunProgram, killed past a real-clock deadline: for a run given a FIFO or a device, which a
// program that blocks on it or reads it without end fails in bounded time.
inline TProgramRun RunProgramWithin(std::chrono::milliseconds deadline, const std::string& program,
                                    const std::vector<std::string>& args, const TTempFolder& folder) {
    std::vector<std::string> all{velmora::test::BinaryDir() + "/bin/" + program};
    all.insert(all.end(), args.begin(), args.end());
    return RunCommandIn(std::move(all), folder, environ, deadline);
}

}  // namespace velmora::test
