#pragma once
// The host script's tables of commands: each command's name, usage, help, argument count, whether
// it needs the module loaded, and what it runs. One run and one help text serve every table.
#include "host/HostScript.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

struct THostCommand {
    using TWords = std::vector<std::string>;
    const char* Name;
    const char* Usage;
    const char* Help;
    int MinArguments;
    int MaxArguments;
    bool NeedsModule;
    std::function<bool(const TWords& arguments, std::string& error)> Run;
};

// True when words name a command of the table and it ran; false with error set when it failed,
// false with error empty when no command of the table has that name. A wrong argument count is a
// usage error, unless `yieldOnUsage` answers True for the words: then another table may take them.
inline bool RunHostCommand(std::span<const THostCommand> table, THostScript& script, const std::vector<std::string>& words,
                           std::string& error, const std::function<bool(const std::vector<std::string>&)>& yieldOnUsage = {}) {
    for (const THostCommand& command : table) {
        if (words[0] != command.Name) continue;
        const int arguments = int(words.size()) - 1;
        if (arguments < command.MinArguments || arguments > command.MaxArguments) {
            if (yieldOnUsage && yieldOnUsage(words)) return false;
            error = std::string("usage: ") + command.Name + " " + command.Usage;
            return false;
        }
        if (command.NeedsModule && !script.RequireModule(error)) return false;
        if (!command.Run(THostCommand::TWords(words.begin() + 1, words.end()), error)) {
            if (error.empty()) error = command.Name + std::string(" failed");
            return false;
        }
        return true;
    }
    return false;
}

inline std::string HostCommandHelp(std::span<const THostCommand> table) {
    std::string text;
    for (const THostCommand& command : table)
        text += std::string("  ") + command.Name + (command.Usage[0] ? " " : "") + command.Usage + "\n      " +
                command.Help + "\n";
    return text;
}
