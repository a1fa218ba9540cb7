#include "host/HostLog.h"

#include <cerrno>
#include <cstring>

void THostLog::Write(const std::string& line) {
    FLines.push_back(line);
    if (!FOutput || !FOutputError.empty()) return;
    errno = 0;
    if (std::fputs(line.c_str(), FOutput) >= 0 && std::fputc('\n', FOutput) != EOF && std::fflush(FOutput) == 0) return;
    // Said once: every later line would fail alike.
    const int error = errno;
    FOutputError = error ? std::strerror(error) : "the stream refused the line";
    if (FOutputFailed) FOutputFailed(FOutputError);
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
