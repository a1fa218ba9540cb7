#pragma once
// The host stand-in's log: one line per thing the module asked of the host, in order. Printed as
// it happens (the headless mode's output) and kept for the host's own checks.
#include "host/NonBlockingOutput.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class THostLog {
public:
    THostLog();
    ~THostLog();
    void Write(const std::string& line);
    const std::vector<std::string>& Lines() const { return FLines; }
    // Where lines are printed as they are written; nil prints nothing. A new output has not failed
    // and has skipped nothing. A stream on a pipe or a terminal is written without waiting for its
    // reader: lines it has no room for now wait here, in order, and go with later lines or Flush;
    // once WaitLimit bytes wait, further lines are kept here but not printed (see SkippedLines),
    // and the first line printed after them is preceded by a line that counts them.
    void SetOutput(std::FILE* output);
    // Prints what waits, as far as the reader has room for it.
    void Flush();
    // At the end of a run: prints what waits while the reader takes some of it at least every
    // QuietMs; what is left then is dropped, and counted as skipped.
    void FinishOutput(int quietMs);
    bool LinesWaiting() const { return !FWaiting.empty(); }
    void SetWaitLimit(size_t bytes) { FWaitLimit = bytes; }
    // Called when a write leaves lines waiting, for them to be flushed later even if no line follows.
    void OnLinesWaiting(std::function<void()> waiting) { FLinesWaiting = std::move(waiting); }
    // Called once, with the reason, when a line cannot be printed (the reader of a pipe went away,
    // the disk is full): the lines after it are kept but no longer printed.
    void OnOutputFailed(std::function<void(const std::string& reason)> failed) { FOutputFailed = std::move(failed); }
    // Called at the first line dropped for want of room, and again with each later line until it
    // answers true (said): the notice may find no room either, on a terminal paused as a whole.
    void OnOutputStalled(std::function<bool()> say) { FOutputStalled = std::move(say); }
    // Why printing stopped; empty while every line was printed.
    const std::string& OutputError() const { return FOutputError; }
    // How many lines were dropped because the reader had no room for them.
    int SkippedLines() const { return FSkippedInAll; }
    void Clear() { FLines.clear(); }

private:
    TNonBlockingOutput::TWritten Print(const std::string& text, int& error);

    std::vector<std::string> FLines;
    std::FILE* FOutput = nullptr;
    std::unique_ptr<TNonBlockingOutput> FDescriptor;
    std::string FOutputError;
    std::function<void(const std::string& reason)> FOutputFailed;
    std::function<bool()> FOutputStalled;
    std::function<void()> FLinesWaiting;
    std::deque<std::string> FWaiting;  // each a line, with the note of a gap before it
    size_t FWaitingBytes = 0;
    size_t FWaitLimit = size_t(1) << 20;
    int FSkipped = 0;  // since the last line that was kept to be printed
    int FSkippedInAll = 0;
    bool FStallSaid = false;
};

THostLog& HostLog();

// Text in double quotes with backslash, quote and control characters escaped, so that a log line
// always stays one line.
std::string Quoted(std::string_view text);
// A result code as 0x followed by 8 hexadecimal digits.
std::string HexResult(long result);
