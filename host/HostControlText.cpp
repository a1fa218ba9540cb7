/*
 * Writes a control's caption to the log line by line for the script, through a one-row command
 * table that checks the argument count before the control is looked up.
 */
#include "host/HostControlText.h"

#include "host/HostCommandTable.h"
#include "host/HostLog.h"
#include "platform/backend/Presenter.h"
#include "platform/vcl/Controls.h"

namespace {

bool WriteTextLines(const THostCommand::TWords& a, std::string& error) {
    TControl* control = velmora::backend::FindControlByPath(a[0], error);
    if (!control) return false;
    HostLog().Write("text-lines " + a[0]);
    const std::string text = control->Caption();
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            HostLog().Write("| " + line);
            line.clear();
            // CR LF is one break: "a\r\nb" gives "| a" and "| b", while "a\n\nb" also gives an
            // empty "| " between them.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += text[i];
        }
    }
    // Text after the last break; a caption that ends in a break gets no extra empty line.
    if (!line.empty()) HostLog().Write("| " + line);
    return true;
}

const THostCommand ControlTextCommands[] = {
    {"text-lines", "CONTROL", "writes the control's text into the log, a line \"| LINE\" for each of its lines", 1, 1,
     false, WriteTextLines},
};

}  // namespace

bool ExecuteControlTextCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error) {
    return RunHostCommand(ControlTextCommands, Script, Words, Error);
}

std::string ControlTextCommandHelp() { return HostCommandHelp(ControlTextCommands); }
