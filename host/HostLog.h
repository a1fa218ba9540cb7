#pragma once
// The host stand-in's log: one line per thing the module asked of the host, in order. Printed as
// it happens (the headless mode's output) and kept for the host's own checks.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class THostLog {
public:
    void Write(const std::string& line);
    const std::vector<std::string>& Lines() const { return FLines; }
    // Where lines are printed as they are written; nil prints nothing.
    void SetOutput(std::FILE* output) { FOutput = output; }
    void Clear() { FLines.clear(); }

private:
    std::vector<std::string> FLines;
    std::FILE* FOutput = nullptr;
};

THostLog& HostLog();

// Text in double quotes with backslash, quote and control characters escaped, so that a log line
// always stays one line.
std::string Quoted(std::string_view text);
// A result code as 0x followed by 8 hexadecimal digits.
std::string HexResult(long result);
