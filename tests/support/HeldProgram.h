#pragma once
// Runs one of the build's programs held at a known step: traced, it is stopped as it is about to
// open a file of a given name (or to create one, an open with O_CREAT), something else runs while
// it stands there (another program, a file swapped for a FIFO), and it is then let go and run to
// its end. Two programs that race on one file meet in the same
// order on every run, without a sleep: what would otherwise need a slow input and luck.
//
// Call it inside RunBounded: until the step the tracer waits for the program without a deadline
// of its own, and a program killed with its tracer (PTRACE_O_EXITKILL) leaves nothing running.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

struct THeldRun {
    TProgramRun Run;
    bool Held = false;  // the program reached the step, and the action ran there
};

namespace held_detail {

using TSyscallInfo = __ptrace_syscall_info;

// The NUL-ended text at `address` in the traced process.
inline std::string TracedText(pid_t pid, uint64_t address) {
    std::string text;
    const uint64_t page = uint64_t(::sysconf(_SC_PAGESIZE));
    while (text.size() < 4096) {
        char chunk[256];
        // Never across a page's end: the next page may not be mapped.
        const size_t length = size_t(std::min<uint64_t>(sizeof chunk, page - address % page));
        iovec local{chunk, length}, remote{reinterpret_cast<void*>(address), length};
        const ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == 0) return text;
            text += chunk[i];
        }
        address += uint64_t(got);
    }
    return text;
}

// The path a system call about to run opens, or empty when it opens none; with `createOnly`, only
// an open that may create the file (O_CREAT) counts.
inline std::string OpenedPath(pid_t pid, const TSyscallInfo& call, bool createOnly) {
    const auto& a = call.entry.args;
    const auto counts = [&](uint64_t flags) { return !createOnly || (flags & O_CREAT) != 0; };
    if (call.entry.nr == SYS_openat && counts(a[2])) return TracedText(pid, a[1]);
#ifdef SYS_open
    if (call.entry.nr == SYS_open && counts(a[1])) return TracedText(pid, a[0]);
#endif
#ifdef SYS_creat
    if (call.entry.nr == SYS_creat) return TracedText(pid, a[0]);
#endif
    return {};
}

}  // namespace held_detail

// Where a program is held: as it is about to open a file of the name given (for reading or
// writing), or about to open one so that it may create it (O_CREAT).
enum class THoldAt { Open, Create };

// Runs `program` (a name under the build's bin folder) with `args`, its output captured in
// `folder`; the first time it is about to open (or create, as `at` says) a file named `fileName`
// (ending in "*": a name that begins with what comes before it, such as a temporary file's),
// in any folder, `action` runs while it waits there. Held tells whether that happened; the
// program runs to its end either way, killed past `deadline` once it is let go (exit -1). Only the
// program's first thread is traced. The action is given the program's process (to kill it there).
inline THeldRun RunProgramHeldAt(THoldAt at, const std::string& fileName, const std::string& program,
                                 const std::vector<std::string>& args, const TTempFolder& folder,
                                 const std::function<void(pid_t)>& action,
                                 std::chrono::milliseconds deadline = NoFileRunDeadline) {
    THeldRun held;
    const std::string out = folder.File(".held-stdout"), err = folder.File(".held-stderr");
    std::vector<std::string> command{BinaryDir() + "/bin/" + program};
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return held;
    if (pid == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        // Stopped until the tracer has set its options, so that the exec is seen as one.
        ::raise(SIGSTOP);
        ::execve(argv[0], argv.data(), environ);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    int signal = 0;
    bool traced = true;
    while (traced) {
        if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(intptr_t(signal))) != 0) break;
        signal = 0;
        if (::waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) break;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            held_detail::TSyscallInfo call{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof call), &call) <= 0 ||
                call.op != PTRACE_SYSCALL_INFO_ENTRY)
                continue;
            const std::string path = held_detail::OpenedPath(pid, call, at == THoldAt::Create);
            const std::string name = std::filesystem::path(path).filename().string();
            const bool named = fileName.ends_with('*') ? name.starts_with(fileName.substr(0, fileName.size() - 1))
                                                       : name == fileName;
            if (path.empty() || !named) continue;
            held.Held = true;
            action(pid);
            // Let go at the call's entry: it runs as it would have, and the rest untraced.
            ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
            traced = false;
        } else if (status >> 16 == 0) {
            signal = WSTOPSIG(status);  // a signal of its own: delivered
        }
    }
    bool killed = false;
    if (traced) {
        ::ptrace(PTRACE_DETACH, pid, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
        while (!WIFEXITED(status) && !WIFSIGNALED(status)) {
            if (::waitpid(pid, &status, 0) < 0) break;
        }
    } else {
        // Let go, it is no longer killed with its tracer: a program that now blocks for good is
        // killed here.
        killed = !WaitForProgram(pid, status, deadline);
    }
    held.Run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    held.Run.Out = TTempFolder::Read(out);
    held.Run.Err = TTempFolder::Read(err);
    if (killed) held.Run.Err += "\n(killed: still running after " + std::to_string(Patience(deadline).count()) + " ms)";
    return held;
}

inline THeldRun RunProgramHeldAt(THoldAt at, const std::string& fileName, const std::string& program,
                                 const std::vector<std::string>& args, const TTempFolder& folder,
                                 const std::function<void()>& action,
                                 std::chrono::milliseconds deadline = NoFileRunDeadline) {
    return RunProgramHeldAt(at, fileName, program, args, folder, [&](pid_t) { action(); }, deadline);
}

}  // namespace velmora::test
