#pragma once
// The host stand-in's log: one line per thing the module asked of the host, in order. Printed as
// it happens (the headless mode's output), and kept for checks made in the same process unless the
// keeping is turned off: a host program that runs a script of millions of lines prints them all
// and keeps none.
#include "host/NonBlockingOutput.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// How long a log reader may take nothing of what waits for it before lines are dropped for it.
constexpr int LogReaderPatienceMs = 10000;

class THostLog {
public:
    THostLog();
    ~THostLog();
    void Write(const std::string& line);
    // The lines written while lines were kept.
    const std::vector<std::string>& Lines() const { return FLines; }
    // On by default; off, the lines are printed alone and those kept are let go.
    void SetKeepLines(bool keep) {
        FKeepLines = keep;
        if (!keep) std::vector<std::string>().swap(FLines);
    }
    // Where lines are printed as they are written; nil prints nothing. A new output has not failed
    // and has skipped nothing. A stream on a pipe or a terminal is written without waiting for its
    // reader: lines it has no room for now wait here, in order, and go with later lines or Flush
    // (see WaitForReader for a run that may wait). Lines are dropped only once the reader has taken
    // nothing for the reader patience: what waits then is dropped, and so is every later line until
    // it takes some again (see SkippedLines); the first line printed after them is preceded by a line
    // that counts them. A line is never cut: the end of one that went in part goes first.
    void SetOutput(std::FILE* output);
    // Headless, the script may wait for its reader: a line written while more than WaitLimit bytes
    // wait returns once the reader took enough of them, or once it took nothing for the patience.
    // Off, the writer (a window) never waits and the lines wait here however many they are.
    void SetWaitForReader(bool wait) { FWaitForReader = wait; }
    void SetWaitLimit(size_t bytes) { FWaitLimit = bytes; }
    // The clock the patience is counted on (milliseconds) and the wait for the reader's room (false
    // when it had none within Ms): the real ones unless a test drives the reader.
    void SetClock(std::function<long long()> nowMs) { FNowMs = std::move(nowMs); }
    void SetRoomWait(std::function<bool(int ms)> wait) { FRoomWait = std::move(wait); }
    // Prints what waits, as far as the reader has room for it.
    void Flush();
    // Headless, while the script waits for its next line on Input (a descriptor): what waits goes
    // to the reader as it takes it. Returns once Input has something to read (or its end), nothing
    // waits, or the reader took nothing for the patience (its lines are dropped then, as anywhere).
    void FlushUntilReadable(int input);
    // At the end of a run: prints what waits while the reader takes some of it at least every
    // QuietMs; what is left then is dropped, and counted as skipped.
    void FinishOutput(int quietMs);
    // Lines, or the end of one, that wait for the reader.
    bool LinesWaiting() const { return !FWaiting.empty() || (FDescriptor && FDescriptor->HasRest()); }
    // Called when a write leaves lines waiting, for them to be flushed later even if no line follows.
    void OnLinesWaiting(std::function<void()> waiting) { FLinesWaiting = std::move(waiting); }
    // Called once, with the reason, when a line cannot be printed (the reader of a pipe went away,
    // the disk is full): the lines after it are kept but no longer printed.
    void OnOutputFailed(std::function<void(const std::string& reason)> failed) { FOutputFailed = std::move(failed); }
    // Called at the first line dropped for a reader that takes nothing, and again with each later
    // line until it answers true (said): the notice may find no room either, on a terminal paused
    // as a whole.
    void OnOutputStalled(std::function<bool()> say) { FOutputStalled = std::move(say); }
    // Why printing stopped; empty while every line was printed.
    const std::string& OutputError() const { return FOutputError; }
    // How many lines were dropped because the reader took nothing of them.
    int SkippedLines() const { return FSkippedInAll; }
    void Clear() { FLines.clear(); }

private:
    struct TWaitingLine {
        std::string Text;  // the line, with the note of a gap before it
        int Gap = 0;       // the lines that note counts
    };
    TNonBlockingOutput::TWritten Print(const std::string& text, int& error);
    long long Now() const;
    // Drops what waits, counted, and every later line until the reader takes some again.
    void DropForIdleReader();
    // Headless: returns once no more than WaitLimit bytes wait or the reader is taken as idle.
    void WaitForReader();

    std::vector<std::string> FLines;
    bool FKeepLines = true;
    std::FILE* FOutput = nullptr;
    std::unique_ptr<TNonBlockingOutput> FDescriptor;
    std::string FOutputError;
    std::function<void(const std::string& reason)> FOutputFailed;
    std::function<bool()> FOutputStalled;
    std::function<void()> FLinesWaiting;
    std::function<long long()> FNowMs;
    std::function<bool(int ms)> FRoomWait;
    std::deque<TWaitingLine> FWaiting;
    size_t FWaitingBytes = 0;
    size_t FWaitLimit = size_t(1) << 20;
    bool FWaitForReader = false;
    bool FWasWaiting = false;
    bool FReaderIdle = false;  // it took nothing for the patience: lines are dropped until it does
    bool FCutCounted = false;  // the line whose end waits was counted as dropped at an end of the run
    long long FWaitingSince = 0;  // since then the reader took nothing of what waits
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
