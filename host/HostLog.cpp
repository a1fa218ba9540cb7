#include "host/HostLog.h"

#include <cerrno>
#include <cstring>

THostLog::THostLog() = default;
THostLog::~THostLog() = default;

void THostLog::SetOutput(std::FILE* output) {
    FOutput = output;
    FOutputError.clear();
    FWaiting.clear();
    FWaitingBytes = 0;
    FSkipped = FSkippedInAll = 0;
    FStallSaid = false;
    FDescriptor.reset();
    // A stream of our own making (no descriptor) is written through stdio.
    if (output && fileno(output) >= 0) {
        std::fflush(output);
        FDescriptor = std::make_unique<TNonBlockingOutput>(fileno(output));
    }
}

TNonBlockingOutput::TWritten THostLog::Print(const std::string& text, int& error) {
    if (FDescriptor) return FDescriptor->Write(text, error);
    errno = 0;
    if (std::fputs(text.c_str(), FOutput) >= 0 && std::fflush(FOutput) == 0) return TNonBlockingOutput::TWritten::All;
    error = errno;
    return TNonBlockingOutput::TWritten::Failed;
}

void THostLog::Write(const std::string& line) {
    FLines.push_back(line);
    if (!FOutput || !FOutputError.empty()) return;
    // Where printing goes on after lines that were dropped, the gap is marked.
    std::string text;
    if (FSkipped)
        text = "host log skipped " + std::to_string(FSkipped) + (FSkipped == 1 ? " line" : " lines") +
               ": standard output had no room for them\n";
    text += line + "\n";
    if (!FWaiting.empty() && FWaitingBytes + text.size() > FWaitLimit) {
        ++FSkipped;
        ++FSkippedInAll;
    } else {
        FSkipped = 0;
        FWaitingBytes += text.size();
        FWaiting.push_back(std::move(text));
    }
    Flush();
}

void THostLog::Flush() {
    while (FOutput && FOutputError.empty() && !FWaiting.empty()) {
        int error = 0;
        const TNonBlockingOutput::TWritten written = Print(FWaiting.front(), error);
        if (written == TNonBlockingOutput::TWritten::NoRoom) break;
        if (written == TNonBlockingOutput::TWritten::Failed) {
            // Said once: every later line would fail alike.
            FOutputError = error ? std::strerror(error) : "the stream refused the line";
            FWaiting.clear();
            FWaitingBytes = 0;
            if (FOutputFailed) FOutputFailed(FOutputError);
            return;
        }
        FWaitingBytes -= FWaiting.front().size();
        FWaiting.pop_front();
    }
    if (FSkippedInAll && !FStallSaid && FOutputStalled) FStallSaid = FOutputStalled();
    if (!FWaiting.empty() && FLinesWaiting) FLinesWaiting();
}

void THostLog::FinishOutput(int quietMs) {
    Flush();
    while (!FWaiting.empty() && FOutputError.empty() && FDescriptor && FDescriptor->WaitForRoom(quietMs)) Flush();
    if (FWaiting.empty()) return;
    FSkippedInAll += int(FWaiting.size());
    FWaiting.clear();
    FWaitingBytes = 0;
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
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}
