#pragma once
// How a command-line tool ends: what it printed reached its output, or the run fails. The C
// library keeps a failed write to standard output (a full disk under `velmora-portal dump >
// backup.xml`, a pipe whose reader went away while the pipe signal is ignored) in the stream's
// error state alone, so a tool that returned its own code regardless would pass an empty or cut
// file for a whole one. Every tool ends through FinishOutput. A closed standard output is open on
// /dev/null by the time a tool runs (the platform library opens it as it loads): what goes there
// is taken, and the run is judged as any other. A pipe whose reader went away (`velmora-portal
// dump ... | head -1`) is such a failure too: every tool runs through RunTool, which takes the
// pipe's signal as a failed write.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace velmora::tools {

// Empty when everything written to `stream` reached its file, pipe or terminal, else why not.
// Flushes the stream; as a write a file system deferred (a network share) may fail only when the
// file is closed, a duplicate of its descriptor is closed too, which leaves the stream open.
inline std::string StreamWriteProblem(std::FILE* stream) {
    const bool failedBefore = std::ferror(stream) != 0;
    errno = 0;
    // A failed write leaves its bytes in the buffer: the flush tries them again and says why.
    if (std::fflush(stream) != 0) return std::strerror(errno != 0 ? errno : EIO);
    if (failedBefore) {
        // A write too large for the buffer went past it and left nothing to try again. A write
        // of nothing asks the system why (a full device is full still) and adds nothing to an
        // output that may take bytes again by now (a pipe drained since).
        if (::write(::fileno(stream), "", 0) < 0) return std::strerror(errno);
        // A write of nothing into a pipe passes even when its reader went away; the pipe says so.
        pollfd end{::fileno(stream), POLLOUT, 0};
        if (::poll(&end, 1, 0) == 1 && (end.revents & POLLERR) != 0) return std::strerror(EPIPE);
        return "part of what was written was lost";
    }
    const int copy = ::dup(::fileno(stream));
    if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) return std::strerror(errno);
    return {};
}

// The exit code of a tool whose run answered `code`: the same when standard output and error
// took all it wrote. Otherwise the output's failure is named on standard error ("PROGRAM: cannot
// write to standard output: REASON") and a run that had done (0) fails (1); a failure of standard
// error itself has nowhere to be told and fails the run alike.
inline int FinishOutput(const char* program, int code) {
    const int failed = code == 0 ? 1 : code;
    if (const std::string problem = StreamWriteProblem(stdout); !problem.empty()) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program, problem.c_str());
        code = failed;
    }
    if (!StreamWriteProblem(stderr).empty()) code = failed;
    return code;
}

// A write into a pipe whose reader went away fails with EPIPE, as a write to a full disk fails
// with ENOSPC, instead of ending the program by SIGPIPE with nothing said, nothing closed and no
// exit code of its own. A disposition the program was started with other than the default (a
// handler, or ignored already) is kept. The programs it starts get the default back (platform/win).
inline void TakeBrokenPipesAsWriteErrors() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
}

// A tool's whole run: `run` answers its exit code, judged by FinishOutput; a closed pipe on its
// output is taken as a failed write from the start.
template <typename TRun>
int RunTool(const char* program, TRun&& run) {
    TakeBrokenPipesAsWriteErrors();
    return FinishOutput(program, run());
}

}  // namespace velmora::tools
