/*
 * Starts a program as a child process, collects its output under an optional time limit and turns
 * the result into a log that tests can query. Run and RunWindowed only build the argument list;
 * Spawn does the rest in a fixed order: environment, pipe, spawn, file-size limit, reading,
 * reaping, splitting into lines. The runner's root folder and run counter are shared by all its
 * runs, so settings persist from one run to the next while the script and error files stay apart.
 * The log queries build on IndexOf, which compares whole lines.
 */
#include "tests/support/BuildPaths.h"
#include "tests/support/HostRunner.h"
#include "tests/support/SanitizedBuild.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <stdexcept>

extern char** environ;

namespace velmora::test {

int THostRun::IndexOf(const std::string& line, int from) const {
    for (int i = std::max(from, 0); i < int(Log.size()); ++i)
        if (Log[size_t(i)] == line) return i;
    return -1;
}

int THostRun::Count(const std::string& line) const { return int(std::count(Log.begin(), Log.end(), line)); }

// A line shorter than the prefix does not match, since compare stops at the line's end; an empty
// prefix matches every line.
std::vector<std::string> THostRun::Starting(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : Log)
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
}

std::vector<std::string> THostRun::Between(const std::string& begin, const std::string& end) const {
    const int first = IndexOf(begin);
    if (first < 0) return {};
    // The search starts after the first marker, so both markers may be the same text: in the log
    // a, x, a, the lines between a and a are just x. A missing marker gives an empty result, the
    // same as two adjacent markers.
    const int last = IndexOf(end, first + 1);
    if (last < 0) return {};
    return std::vector<std::string>(Log.begin() + first + 1, Log.begin() + last);
}

bool THostRun::InOrder(const std::vector<std::string>& lines) const {
    int at = 0;
    for (const auto& line : lines) {
        at = IndexOf(line, at);
        if (at < 0) return false;
        // Steps past the match, so a line listed twice must be in the log twice. An empty list
        // counts as in order.
        ++at;
    }
    return true;
}

std::string THostRun::Text() const {
    std::string text;
    for (const auto& line : Log) text += line + "\n";
    return text;
}

std::string HostExecutable() { return velmora::test::BinaryDir() + "/bin/velmora-host"; }

std::string ScriptLines(const std::vector<std::string>& lines) {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return script;
}

// The explicit vector selects the other overload; passing the list on as it is would call this
// function again.
std::string ScriptLines(std::initializer_list<std::string> lines) { return ScriptLines(std::vector<std::string>(lines)); }

// With one drag and two looks the script has nine lines: three bounds, the four commands of the
// drag, then the two looks again. The panel's own bounds are logged only once, at the start.
std::string DragsLooking(const std::string& Panel, const std::vector<std::string>& Looks, const std::vector<TDrag>& Drags) {
    std::string looks;
    for (const std::string& look : Looks) looks += "bounds " + look + "\n";
    std::string script = "bounds " + Panel + "\n" + looks;
    for (const TDrag& drag : Drags)
        script += ScriptLines({"press " + Panel + " " + drag.From, "move " + Panel + " " + drag.To,
                               "release " + Panel + " " + drag.To, "pump"}) +
                  looks;
    return script;
}

THostRunner::THostRunner() = default;

THostRun THostRunner::Run(const std::string& script, const std::vector<std::string>& arguments) {
    // Spawn raises the same counter again, so the first scripted run uses script-1.txt and
    // stderr-2.txt.
    const std::string tag = std::to_string(++FRuns);
    const std::string scriptFile = FRoot.File("script-" + tag + ".txt");
    std::vector<std::string> args = {HostExecutable(), "--headless"};
    // An empty script is still passed as an empty file; only NoScript leaves the option out.
    if (script != NoScript) {
        TTempFolder::Write(scriptFile, script);
        args.insert(args.end(), {"--script", scriptFile});
    }
    args.insert(args.end(), arguments.begin(), arguments.end());
    return Spawn(std::move(args), {});
}

THostRun THostRunner::RunWindowed(const std::vector<std::string>& wrapper, const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment, THostOutput output) {
    // With a wrapper, the child that is timed, killed and waited for is the wrapper, and the exit
    // code is the one it ends with.
    std::vector<std::string> args = wrapper;
    args.push_back(HostExecutable());
    args.insert(args.end(), arguments.begin(), arguments.end());
    return Spawn(std::move(args), environment, output);
}

THostRun THostRunner::Spawn(std::vector<std::string> args, const std::vector<std::string>& extra, THostOutput outputFate) {
    const std::string tag = std::to_string(++FRuns);
    const std::string errorFile = FRoot.File("stderr-" + tag + ".txt");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The runner's root and the extra variables replace what the test's environment has of them.
    std::vector<std::string> environment{"VELMORA_ROOT=" + FRoot.Path().string()};
    environment.insert(environment.end(), extra.begin(), extra.end());
    const size_t given = environment.size();
    for (char** e = environ; *e; ++e) {
        const std::string_view variable(*e);
        // The name keeps its "=", so HOME= does not match HOMEPAGE=. An entry without "=" gives an
        // empty name, which matches anything, and is dropped.
        const std::string_view name = variable.substr(0, variable.find('=') + 1);
        const bool replaced = std::any_of(environment.begin(), environment.begin() + long(given),
                                          [&](const std::string& g) { return g.compare(0, name.size(), name) == 0; });
        if (!replaced) environment.emplace_back(*e);
    }
    // Pointers are taken only once the vector is complete, because adding strings could move the
    // earlier ones.
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int output[2];
    // Close-on-exec: a child holds the write end only as its standard output, so a server it
    // started with output of its own cannot keep the read below waiting.
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the host's output");
    const bool readerGone = outputFate == THostOutput::ReaderGone;
    // Closed before the spawn, so even the host's first write finds no reader.
    if (readerGone) close(output[0]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (readerGone || FFileSizeLimit > 0) {
        // An ignored signal stays ignored across exec, so the ones a run depends on are put back
        // to their default in the child.
        sigset_t defaults;
        sigemptyset(&defaults);
        if (readerGone) sigaddset(&defaults, SIGPIPE);
        if (FFileSizeLimit > 0) sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (!readerGone) posix_spawn_file_actions_addclose(&actions, output[0]);
    // Standard error goes to a file, which leaves a single pipe to drain: the host cannot block on
    // a full error pipe while the loop below reads its output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's copy of the write end must go, or the read below would never see the end of the
    // output.
    close(output[1]);
    if (spawned != 0) {
        if (!readerGone) close(output[0]);
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(spawned));
    }
    // Set as the host starts; what it writes before that is small.
    if (FFileSizeLimit > 0) {
        rlimit limit{};
        // The current limits are read first so that the hard limit is kept; only the soft one
        // changes.
        prlimit(child, RLIMIT_FSIZE, nullptr, &limit);
        limit.rlim_cur = FFileSizeLimit;
        if (prlimit(child, RLIMIT_FSIZE, &limit, nullptr) != 0) {
            ::kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            if (!readerGone) close(output[0]);
            throw std::runtime_error("cannot limit the file size of " + args[0] + ": " + std::strerror(errno));
        }
    }

    // A host that outlives its time is killed: its output ends there (a server it started with
    // the write end of its own is not waited for either). A host whose pipe is never read gets a
    // minute when no limit is set, since it would wait for ever on its reader.
    const bool notRead = outputFate == THostOutput::NotRead;
    const int limitMs = Patience(FTimeLimitMs > 0 ? FTimeLimitMs : notRead ? 60000 : 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool killed = false;
    const auto kill = [&] {
        if (!killed) ::kill(child, SIGKILL);
        killed = true;
    };
    int status = 0;
    bool reaped = false;
    // Waits for the exit without reading, looking every 20 ms, so a host that fills the pipe
    // really blocks. After a kill the child is still to be reaped further down.
    if (notRead) {
        while (!killed && waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) kill();
            else poll(nullptr, 0, 20);
        }
        reaped = !killed;
    }
    std::string text;
    if (!readerGone) {
        // Not read: only what the pipe holds, its writers gone.
        char buffer[4096];
        for (;;) {
            if (limitMs > 0 && !killed) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd readable{output[0], POLLIN, 0};
                // The wait is for the time left, not a fresh limit per read, so a host that keeps
                // writing cannot extend its deadline. Text read so far is kept.
                if (left.count() <= 0 || poll(&readable, 1, int(left.count())) == 0) {
                    kill();
                    break;
                }
            }
            const ssize_t n = read(output[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        close(output[0]);
    }
    // The output can end before the process does, so the deadline goes on counting here. killed is
    // tested before waitpid, which leaves a killed child to the blocking wait below.
    while (!reaped && limitMs > 0 && !killed && waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) kill();
        else poll(nullptr, 0, 20);
    }
    // Blocks only with no limit or after SIGKILL; in the other cases the child has been reaped
    // already and its status must not be asked for again.
    if (!reaped && (limitMs <= 0 || killed)) waitpid(child, &status, 0);

    THostRun run;
    // Death by a signal is reported as a shell does: SIGSEGV, 11, gives 139. A run killed here for
    // its time gives -1.
    run.ExitCode = killed ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a newline is still logged, and a closing newline adds no empty
        // entry: "a\n\nb\n" becomes a, an empty line and b.
        if (end == std::string::npos) end = text.size();
        run.Log.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    run.Errors = TTempFolder::Read(errorFile);
    return run;
}

}  // namespace velmora::test
