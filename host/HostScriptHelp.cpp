#include "host/HostScriptHelp.h"

#include "host/HostLog.h"
#include "host/HostScript.h"

#include <sstream>
#include <vector>

namespace {

// Where the list of names wraps.
constexpr size_t HelpWidth = 96;

struct THelpEntry {
    std::string Name;
    std::vector<std::string> Lines;  // each use, followed by its description's lines
};

// The entries of the text --help prints: a command's use indented by two, its description by six.
// A name told twice (the dock's drag and a control's, the call methods) is one entry.
std::vector<THelpEntry> HelpEntries() {
    std::vector<THelpEntry> entries;
    size_t current = 0;
    std::istringstream text(ScriptCommandHelp());
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("      ")) {
            if (current < entries.size()) entries[current].Lines.push_back("    " + line.substr(6));
        } else if (line.starts_with("  ") && line.size() > 2 && line[2] != ' ') {
            const std::string use = line.substr(2);
            const std::string name = use.substr(0, use.find(' '));
            current = 0;
            while (current < entries.size() && entries[current].Name != name) ++current;
            if (current == entries.size()) entries.push_back({name, {}});
            entries[current].Lines.push_back(use);
        } else {
            current = entries.size();
        }
    }
    return entries;
}

}  // namespace

bool WriteScriptCommandHelp(const std::string& command, std::string& error) {
    const std::vector<THelpEntry> entries = HelpEntries();
    if (command.empty()) {
        HostLog().Write("help: the script commands (help COMMAND tells one; velmora-host --help tells them all):");
        std::string line;
        for (const THelpEntry& entry : entries) {
            if (!line.empty() && line.size() + 1 + entry.Name.size() > HelpWidth) {
                HostLog().Write("help:   " + line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + entry.Name;
        }
        if (!line.empty()) HostLog().Write("help:   " + line);
        return true;
    }
    for (const THelpEntry& entry : entries) {
        if (entry.Name != command) continue;
        for (const std::string& line : entry.Lines) HostLog().Write("help: " + line);
        return true;
    }
    error = "no command " + command + " (help lists them)";
    return false;
}
