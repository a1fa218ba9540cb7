#pragma once
// What the presenters share: the script commands that drive forms (click, type, key, hold keys and
// buttons, drag, wheel, select, pump, advance the clock, expect and answer modal forms, read
// pixels and items, save pictures), the way a script host lends the presenter its next lines
// while a form is modal, and finding controls by name.
//
// The host's script runner owns the script. For each line it first offers the words to
// ExecutePresenterCommand; a presenter command is run there, other commands stay the host's.
// While a modal form runs, the headless presenter asks the host for further lines through
// TScriptHost::RunNextLine until the form closes; a modal form nobody expected fails the script
// at once (PresenterFailure) instead of waiting.
//
// The commands are a registry: a unit adds its own with RegisterPresenterCommand (or a static
// TPresenterCommandRegistrar), and they are listed with the presenter's own in the help text.
#include "platform/vcl/Controls.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::backend {

class TScriptHost {
public:
    virtual ~TScriptHost() = default;
    // Runs the next line of the script (a command of any layer); false when the script has no
    // more lines or the line failed (the host reports which).
    virtual bool RunNextLine() = 0;
    // Where the line being run is ("script:12"), for messages about it; empty when unknown.
    virtual std::string Position() const { return std::string(); }
};

// A command's handler gets the words after the command's name; false with a reason on failure.
using TPresenterHandler = std::function<bool(const std::vector<std::string>& arguments, std::string& error)>;

struct TPresenterCommand {
    std::string Name;
    // The arguments as the help shows them: "CONTROL [X Y]", "KEY...", "on|off". Words in
    // brackets are optional, a word ending in "..." repeats, " | " separates alternatives; the
    // numbers of arguments a call may have follow from it.
    std::string Usage;
    std::string Help;
    TPresenterHandler Run;
    int MinArguments = 0;
    int MaxArguments = 0;
};

// Adds a command after those there are; a name already registered is replaced in its place.
// Throws std::invalid_argument for an empty name or a handler that is missing.
void RegisterPresenterCommand(const std::string& name, const std::string& usage, const std::string& help,
                              TPresenterHandler handler);
// Removes a unit's command again (false when there was none).
bool UnregisterPresenterCommand(const std::string& name);
struct TPresenterCommandRegistrar {
    TPresenterCommandRegistrar(const std::string& name, const std::string& usage, const std::string& help,
                               TPresenterHandler handler) {
        RegisterPresenterCommand(name, usage, help, std::move(handler));
    }
};

// Every command in registration order (the presenter's own first), for the hosts' help texts.
std::vector<TPresenterCommand> PresenterCommands();
std::string PresenterCommandHelp();
bool IsPresenterCommand(const std::string& name);
// Runs one line's work; an exception it lets out fails the line (false, its class and message as
// the error) instead of ending the host.
bool RunCatching(const std::function<void()>& line, std::string& error);

// Runs a presenter command (words[0] is its name). False with a reason when it failed or when
// an earlier failure (an unexpected modal form) ended the script.
bool ExecutePresenterCommand(const std::vector<std::string>& words, std::string& error);
// Why the script must stop although the last command returned (empty when nothing failed).
const std::string& PresenterFailure();
void ClearPresenterFailure();

// Where commands that print (items) write their lines; standard output unless set. Answers the
// previous sink; an empty one restores standard output.
using TPresenterOutput = std::function<void(const std::string& line)>;
TPresenterOutput SetPresenterOutput(TPresenterOutput output);
// Writes one line there: what registered commands that print use.
void WritePresenterLine(const std::string& line);

// Keys held by keydown and a button held by press: forgotten at the start of a run, let go
// (and the messages handled) at its end.
void ResetHeldInput();
void ReleaseHeldInput();

// Whether a script's word names the form: its class, name or caption (case aside), as expect-modal
// and every command on a control take it.
bool ScriptNamesForm(TCustomForm& form, const std::string& word);
// The control a script names: "Form.Control", "Form.Frame.Control", "Control" (in the focused
// form first, then every form) or a form by name or class, or by its caption where no control
// has that name (a caption may hold blanks and dots: "Save As....Button_OK"). Of several of one
// name the one shown is meant (the others on hidden tabs); several shown are ambiguous. Nil with a
// reason when none.
TControl* FindControlByPath(const std::string& path, std::string& error);
// Whether a person sees the control: shown with every control around it, on a shown form. When
// not, false with the reason ("Name is not visible").
bool IsShownForScript(TControl& control, const std::string& name, std::string& error);
// How a line reaches a control. Pointer: through the mouse (click, press, drag), which goes where
// the system sends it, so a click behind a modal form reaches nothing and is no failure. Direct:
// on the control itself (focus, type CONTROL, select, drop), only where a person could act on it
// now. Surroundings: as Direct, but the control itself may be hidden or disabled (set changes its
// own properties, Visible and Enabled among them).
enum class TScriptReach { Pointer, Direct, Surroundings };
// The one check of every line aimed at a control: nothing holds the mouse (a loop such as a
// caption drag, an open menu, a capture: the button press holds, or another), the control is
// shown and enabled, and (but for the pointer) its window, or that of the nearest control around
// it that has one, takes input (nothing behind a modal form does; a control no window holds yet
// is left to the command), and, on the control itself (Direct), some part of it shows, not hidden
// by windows in front of its own ("Name lies under another window (Window)"; the pointer's lines
// ask PointReachesControl of their point instead). When not, false with the reason, the control
// named as Name: "Name is
// out of reach: moving or sizing holds the mouse" (or "the open menu", "the button held by press
// ... (release it first)"), "Name is not visible", "Name is on a form that is not shown", "Name
// is disabled", "Name takes no input: ...".
bool ReachesControl(TControl& control, const std::string& name, TScriptReach reach, std::string& error);
// Whether a line's point on a control (on the screen) lies on the control's own top-level window,
// not under another window in front of it, which a click there would reach instead; when not,
// false with the reason: "Name lies under another window (Window)". A control behind a modal form
// is left to the system, whose click there reaches nothing.
bool PointReachesControl(TControl& control, const std::string& name, POINT screen, std::string& error);
// ReachesControl on the control itself (Direct).
bool TakesScriptInput(TControl& control, const std::string& name, std::string& error);
// The control a script names when a person could act on it now (TakesScriptInput); nil with the
// reason otherwise.
TControl* FindInputControl(const std::string& path, std::string& error);
// A key as scripts write it: "Enter", "Tab", "Shift+Tab", "Esc", "F1", "Ctrl+A", "Alt+N", "Down".
bool ParseKey(const std::string& text, WORD& key, bool& shift, bool& ctrl, bool& alt);

}  // namespace velmora::backend
