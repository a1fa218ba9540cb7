#pragma once
// What the presenters share: the script commands that drive forms (click, type, key, select,
// pump, advance the clock, expect and answer modal forms, save pictures), the way a script host
// lends the presenter its next lines while a form is modal, and finding controls by name.
//
// The host's script runner owns the script. For each line it first offers the words to
// ExecutePresenterCommand; a presenter command is run there, other commands stay the host's.
// While a modal form runs, the headless presenter asks the host for further lines through
// TScriptHost::RunNextLine until the form closes; a modal form nobody expected fails the script
// at once (PresenterFailure) instead of waiting.
#include "platform/vcl/Controls.h"

#include <string>
#include <vector>

namespace velmora::backend {

class TScriptHost {
public:
    virtual ~TScriptHost() = default;
    // Runs the next line of the script (a command of any layer); false when the script has no
    // more lines or the line failed (the host reports which).
    virtual bool RunNextLine() = 0;
};

struct TPresenterCommand {
    const char* Name;
    const char* Usage;
    const char* Help;
    int MinArguments;
    int MaxArguments;
};
// The presenter's commands, for the host's help text.
const std::vector<TPresenterCommand>& PresenterCommands();
std::string PresenterCommandHelp();
bool IsPresenterCommand(const std::string& name);

// Runs a presenter command (words[0] is its name). False with a reason when it failed or when
// an earlier failure (an unexpected modal form) ended the script.
bool ExecutePresenterCommand(const std::vector<std::string>& words, std::string& error);
// Why the script must stop although the last command returned (empty when nothing failed).
const std::string& PresenterFailure();
void ClearPresenterFailure();

// The control a script names: "Form.Control", "Form.Frame.Control", "Control" (in the focused
// form first, then every form) or a form by name or class. Nil with a reason when none.
TControl* FindControlByPath(const std::string& path, std::string& error);
// A key as scripts write it: "Enter", "Tab", "Shift+Tab", "Esc", "F1", "Ctrl+A", "Alt+N", "Down".
bool ParseKey(const std::string& text, WORD& key, bool& shift, bool& ctrl, bool& alt);

}  // namespace velmora::backend
