#pragma once
// Runs code that ends its process (test mode's modal runs and message boxes) in a forked child.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace velmora::test {

// The number of a process that has ended (a child that exited at once, waited for), for names a
// process's number is part of.
inline pid_t EndedProcess() {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    return gone;
}

// Runs Action in a child process; answers what it wrote to standard output and its exit code
// (99 when Action returned, -1 when it did not exit normally).
inline std::pair<std::string, int> RunInChild(const std::function<void()>& Action) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {"", -1};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        Action();
        _exit(99);  // the action returned: not what test mode does
    }
    close(pipeEnds[1]);
    std::string output;
    char chunk[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0) output.append(chunk, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

}  // namespace velmora::test
