/*
 * Queues log lines and hands them to a non-blocking descriptor, or to stdio when the stream has
 * none. Write appends a line and calls Flush, which prints what fits, notes whether the reader
 * moved and drops the queue once its patience is over. The three waiting loops only wait for room
 * or input and leave that judgement to Flush. They share the time of last progress, the idle flag
 * and the skip counts.
 */
#include "host/HostLog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>

THostLog::THostLog() = default;
THostLog::~THostLog() = default;

void THostLog::SetOutput(std::FILE* output) {
    FOutput = output;
    FOutputError.clear();
    FWaiting.clear();
    FWaitingBytes = 0;
    FSkipped = FSkippedInAll = 0;
    FStallSaid = false;
    FWasWaiting = FReaderIdle = FCutCounted = false;
    FDescriptor.reset();
    // A stream of our own making (no descriptor) is written through stdio.
    if (output && fileno(output) >= 0) {
        // Text still in stdio's buffer has to leave first, or it would come out after lines
        // written straight to the descriptor.
        std::fflush(output);
        FDescriptor = std::make_unique<TNonBlockingOutput>(fileno(output));
    }
}

long long THostLog::Now() const {
    if (FNowMs) return FNowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TNonBlockingOutput::TWritten THostLog::Print(const std::string& text, int& error) {
    if (FDescriptor) return FDescriptor->Write(text, error);
    // Cleared so that a failure that sets no errno reports 0, not a stale code; Flush then uses
    // its own wording.
    errno = 0;
    if (std::fputs(text.c_str(), FOutput) >= 0 && std::fflush(FOutput) == 0) return TNonBlockingOutput::TWritten::All;
    error = errno;
    return TNonBlockingOutput::TWritten::Failed;
}

void THostLog::Write(const std::string& line) {
    if (FKeepLines) FLines.push_back(line);
    if (!FOutput || !FOutputError.empty()) return;
    // Where printing goes on after lines that were dropped, the gap is marked.
    std::string text;
    if (FSkipped)
        text = "host log skipped " + std::to_string(FSkipped) + (FSkipped == 1 ? " line" : " lines") +
               ": standard output had no room for them\n";
    text += line + "\n";
    FWaitingBytes += text.size();
    // The count of the gap moves into the queued line, so that it can be restored if this line is
    // dropped too.
    FWaiting.push_back({std::move(text), FSkipped});
    FSkipped = 0;
    Flush();
    WaitForReader();
}

void THostLog::Flush() {
    if (!FOutput || !FOutputError.empty()) return;
    // Progress is judged by this total, so a reader that took only part of a line counts as
    // moving.
    const unsigned long long taken = FDescriptor ? FDescriptor->Taken() : 0;
    int error = 0;
    TNonBlockingOutput::TWritten written = TNonBlockingOutput::TWritten::All;
    while (!FWaiting.empty()) {
        written = Print(FWaiting.front().Text, error);
        if (written != TNonBlockingOutput::TWritten::All) break;
        FWaitingBytes -= FWaiting.front().Text.size();
        FWaiting.pop_front();
    }
    // The end of a line that went in part goes also when no line follows it.
    if (FWaiting.empty() && FDescriptor && FDescriptor->HasRest()) written = FDescriptor->Write("", error);
    if (written == TNonBlockingOutput::TWritten::Failed) {
        // Said once: every later line would fail alike.
        FOutputError = error ? std::strerror(error) : "the stream refused the line";
        FWaiting.clear();
        FWaitingBytes = 0;
        // Called with the error stored and the queue empty, so a handler that writes to the log
        // returns early instead of coming back here.
        if (FOutputFailed) FOutputFailed(FOutputError);
        return;
    }
    // The patience counts from the reader's last progress, or from when something began to wait.
    const bool moved = FDescriptor && FDescriptor->Taken() != taken;
    if (moved) FReaderIdle = false;
    if (!LinesWaiting()) FCutCounted = false;
    // Restarts the patience: a reader that takes something every 9 seconds never reaches the limit
    // of 10.
    if (moved || !FWasWaiting) FWaitingSince = Now();
    FWasWaiting = LinesWaiting();
    // A reader that took nothing for the patience has its lines dropped, and while it stays idle,
    // each line it has no room for at once.
    if (FWasWaiting && (FReaderIdle || Now() - FWaitingSince >= LogReaderPatienceMs)) DropForIdleReader();
    if (FSkippedInAll && !FStallSaid && FOutputStalled) FStallSaid = FOutputStalled();
    if (LinesWaiting() && FLinesWaiting) FLinesWaiting();
}

void THostLog::DropForIdleReader() {
    FReaderIdle = true;
    for (const TWaitingLine& waiting : FWaiting) {
        // After 3 dropped lines, a fourth carrying their note (Gap 3) gives back 3 + 1 = 4 to
        // FSkipped but adds only 1 to FSkippedInAll, which counted the others already.
        FSkipped += waiting.Gap + 1;
        ++FSkippedInAll;
    }
    FWaiting.clear();
    FWaitingBytes = 0;
}

// Ends because each Flush either lowers the waiting bytes or, once the patience has run out,
// empties the queue and sets FReaderIdle.
void THostLog::WaitForReader() {
    while (FWaitForReader && FWaitingBytes > FWaitLimit && FOutputError.empty() && !FReaderIdle && FDescriptor) {
        const long long left = FWaitingSince + LogReaderPatienceMs - Now();
        if (left > 0) FRoomWait ? FRoomWait(int(left)) : FDescriptor->WaitForRoom(int(left));
        Flush();
    }
}

void THostLog::FlushUntilReadable(int input) {
    Flush();
    while (FWaitForReader && LinesWaiting() && FOutputError.empty() && !FReaderIdle && FDescriptor) {
        // Clamped at 0 because poll takes a negative timeout as no limit.
        const long long left = std::max(0LL, FWaitingSince + LogReaderPatienceMs - Now());
        pollfd ready[] = {{input, POLLIN, 0}, {FDescriptor->Descriptor(), POLLOUT, 0}};
        if (poll(ready, 2, int(left)) < 0 && errno != EINTR) return;
        // Hang-up and error are reported here unasked, so the end of the input returns as well.
        if (ready[0].revents) return;
        Flush();
    }
}

void THostLog::FinishOutput(int quietMs) {
    Flush();
    while (LinesWaiting() && FOutputError.empty() && FDescriptor && !FReaderIdle) {
        // Counted from the last progress, so a slow but steady reader is waited for however long
        // it takes in all.
        const long long left = FWaitingSince + quietMs - Now();
        if (left <= 0) break;
        FRoomWait ? FRoomWait(int(left)) : FDescriptor->WaitForRoom(int(left));
        Flush();
    }
    // A line whose end the reader never took is one it did not get.
    const bool cut = FOutputError.empty() && FDescriptor && FDescriptor->HasRest();
    if (FWaiting.empty() && !cut) return;
    DropForIdleReader();
    // The rest of a cut line sits in the descriptor, not in FWaiting, so the drop above missed it.
    // FCutCounted keeps a second FinishOutput from counting the same line again.
    if (cut && !FCutCounted) ++FSkippedInAll;
    FCutCounted = cut;
    if (!FStallSaid && FOutputStalled) FStallSaid = FOutputStalled();
}

THostLog& HostLog() {
    static THostLog log;
    return log;
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
                // negative and be escaped as a control character.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char hex[8];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string HexResult(long result) {
    char text[16];
    // The cast keeps the low 32 bits: -2147467259 in a 64-bit long prints as 0x80004005, without
    // the leading F digits of its sign.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}
