// Any line split into the host script's words either fails with a reason (an open quote) or gives
// words that, written back in quotes, split into the same words again; a line without quotes
// gives words without blanks, none of them empty.
#include "fuzz/FuzzTarget.h"
#include "host/HostScript.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string QuotedWord(const std::string& word) {
    std::string text = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

}  // namespace

VELMORA_FUZZ_TARGET(HostScriptWords) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    std::string error;
    if (!THostScript::SplitWords(line, words, error)) {
        if (error.empty() || line.find('"') == std::string::npos) std::abort();
        return 0;
    }
    if (line.find('"') == std::string::npos)
        for (const std::string& word : words)
            if (word.empty() || word.find_first_of(" \t\r") != std::string::npos) std::abort();
    std::string written;
    for (const std::string& word : words) written += (written.empty() ? "" : " ") + QuotedWord(word);
    std::vector<std::string> again;
    if (!THostScript::SplitWords(written, again, error) || again != words) std::abort();
    return 0;
}
