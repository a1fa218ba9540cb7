#include "platform/win/WinExec.h"

#include "platform/win/WinError.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

namespace velmora::win {
namespace {

// Starts the program detached from this process: it outlives us and leaves no zombie behind.
UINT StartProgram(const std::vector<std::string>& arguments, UINT) {
    const std::string& program = arguments.front();
    struct stat info{};
    if (program.find('/') != std::string::npos && stat(program.c_str(), &info) != 0) return UINT(ERROR_FILE_NOT_FOUND);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return 0;
    if (child == 0) {
        // The middle process starts the program and leaves at once; init adopts the program, which
        // starts with the pipe and file-size signals at their defaults as from a shell (our
        // programs ignore them).
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        pid_t program_pid = 0;
        const int error = posix_spawnp(&program_pid, argv[0], nullptr, nullptr, argv.data(), environ);
        _exit(error == 0 ? 0 : (error == ENOENT ? 2 : 1));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status)) return 0;
    switch (WEXITSTATUS(status)) {
        case 0: return 33;
        case 2: return UINT(ERROR_FILE_NOT_FOUND);
        default: return 0;
    }
}

TProgramStarter& Starter() {
    static TProgramStarter starter;
    return starter;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    size_t i = 0;
    const size_t n = commandLine.size();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    bool first = true;
    while (true) {
        while (i < n && blank(commandLine[i])) ++i;
        if (i >= n) break;
        std::string argument;
        bool quoted = false;
        if (first) {
            // The program name: quotes group, nothing escapes.
            while (i < n && (quoted || !blank(commandLine[i]))) {
                if (commandLine[i] == '"') quoted = !quoted;
                else argument += commandLine[i];
                ++i;
            }
            first = false;
            arguments.push_back(argument);
            continue;
        }
        while (i < n && (quoted || !blank(commandLine[i]))) {
            const char c = commandLine[i];
            if (c == '\\') {
                size_t slashes = 0;
                while (i < n && commandLine[i] == '\\') ++slashes, ++i;
                if (i < n && commandLine[i] == '"') {
                    argument.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // A doubled quote inside quotes is a quote.
                if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += c;
            ++i;
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::string QuoteCommandLineArgument(const std::string& argument) {
    std::string quoted = "\"";
    size_t slashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++slashes;
        } else {
            // Backslashes before a quote are doubled, and the quote gets one of its own.
            if (c == '"') quoted.append(slashes + 1, '\\');
            slashes = 0;
        }
        quoted += c;
    }
    // Backslashes before the closing quote are doubled so that it still closes.
    quoted.append(slashes, '\\');
    return quoted + '"';
}

TProgramStarter SetProgramStarter(TProgramStarter starter) {
    std::swap(Starter(), starter);
    return starter;
}

}  // namespace velmora::win

UINT WinExec(const char* commandLine, UINT showCommand) {
    using namespace velmora::win;
    const std::vector<std::string> arguments = SplitCommandLine(commandLine ? commandLine : "");
    if (arguments.empty() || arguments.front().empty()) return UINT(ERROR_BAD_FORMAT);
    return Starter() ? Starter()(arguments, showCommand) : StartProgram(arguments, showCommand);
}
