#pragma once
// The host stand-in's log: one line per thing the module asked of the host, in order. Printed as
// it happens (the headless mode's output) and kept for the host's own checks.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class THostLog {
public:
    void Write(const std::string& line);
    const std::vector<std::string>& Lines() const { return FLines; }
    // Where lines are printed as they are written; nil prints nothing. A new output has not failed.
    void SetOutput(std::FILE* output) {
        FOutput = output;
        FOutputError.clear();
    }
    // Called once, with the reason, when a line cannot be printed (the reader of a pipe went away,
    // the disk is full): the lines after it are kept but no longer printed.
    void OnOutputFailed(std::function<void(const std::string& reason)> failed) { FOutputFailed = std::move(failed); }
    // Why printing stopped; empty while every line was printed.
    const std::string& OutputError() const { return FOutputError; }
    void Clear() { FLines.clear(); }

private:
    std::vector<std::string> FLines;
    std::FILE* FOutput = nullptr;
    std::string FOutputError;
    std::function<void(const std::string& reason)> FOutputFailed;
};

THostLog& HostLog();

// Text in double quotes with backslash, quote and control characters escaped, so that a log line
// always stays one line.
std::string Quoted(std::string_view text);
// A result code as 0x followed by 8 hexadecimal digits.
std::string HexResult(long result);
