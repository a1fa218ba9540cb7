#pragma once
// Runs velmora-host headless with a script, as a child process, and hands back its log (standard
// output, one entry per line), what it wrote to standard error and its exit code. Each run gets
// its own root folder (VELMORA_ROOT), so options and settings of one run never reach another.
#include "tests/support/TempFolder.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace velmora::test {

struct THostRun {
    int ExitCode = -1;
    std::vector<std::string> Log;
    std::string Errors;

    bool Has(const std::string& line) const { return IndexOf(line) >= 0; }
    // The index of the first line equal to line at or after from; -1 when there is none.
    int IndexOf(const std::string& line, int from = 0) const;
    // How many lines equal line.
    int Count(const std::string& line) const;
    // The lines that begin with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const;
    // The lines between the first line equal to begin and the next line equal to end (both
    // excluded): what one command caused.
    std::vector<std::string> Between(const std::string& begin, const std::string& end) const;
    // True when every one of lines is in the log, in this order (other lines may come between).
    bool InOrder(const std::vector<std::string>& lines) const;
    std::string Text() const;
};

// What becomes of the host's standard output: read into the run's log, a pipe whose reader
// went away before the host started (every write fails; the log stays empty), or a pipe the test
// holds open but never reads while the host runs (the log is what the pipe took; a host that
// waits for ever on it is killed, exit code -1, after a minute or the runner's time limit).
enum class THostOutput { Read, ReaderGone, NotRead };

class THostRunner {
public:
    THostRunner();
    // The folder the host's settings and options live in for this runner's runs.
    const TTempFolder& Root() const { return FRoot; }
    // Runs not ended after Ms of the real clock (times the sanitized build's slowdown) are killed
    // (their exit code -1, their log what came before), so a host that hangs fails its test
    // instead of holding it; 0, the default, waits as long as the host runs.
    void SetTimeLimit(int ms) { FTimeLimitMs = ms; }
    // The file-size limit (`ulimit -f`) of the runs, in bytes, their SIGXFSZ at its default as
    // from a shell; 0, the default, leaves both as this process has them.
    void SetFileSizeLimit(unsigned long bytes) { FFileSizeLimit = bytes; }
    // NoScript as the script runs the host without --script (its default run).
    THostRun Run(const std::string& script, const std::vector<std::string>& arguments = {});
    static inline const std::string NoScript = "\x01no script";
    // Runs the host without --headless (its window when it can have one) and without a script,
    // under Wrapper (a program and its arguments, such as timeout; may be empty), with Environment
    // ("NAME=VALUE", such as the display of a TXvfbServer) added or replacing the test's own. With
    // its reader gone, the output is a pipe no one reads, and the host starts with SIGPIPE at its
    // default, as from a shell, whatever this process does with it.
    THostRun RunWindowed(const std::vector<std::string>& wrapper, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {}, THostOutput output = THostOutput::Read);

private:
    THostRun Spawn(std::vector<std::string> args, const std::vector<std::string>& environment,
                   THostOutput output = THostOutput::Read);

    TTempFolder FRoot;
    int FRuns = 0;
    int FTimeLimitMs = 0;
    unsigned long FFileSizeLimit = 0;
};

// The host stand-in built with the tests.
std::string HostExecutable();

// A script of these lines, each ended by a newline.
std::string ScriptLines(std::initializer_list<std::string> lines);
std::string ScriptLines(const std::vector<std::string>& lines);

// One drag of a splitter, from a point to another of the control named in the script.
struct TDrag {
    std::string From, To;
};
// A script that logs the bounds of Panel and of Looks, then drags on Panel from each From to its
// To (pressed, moved, let go, pumped) and logs the bounds of Looks after each drag.
std::string DragsLooking(const std::string& Panel, const std::vector<std::string>& Looks, const std::vector<TDrag>& Drags);

}  // namespace velmora::test
