#pragma once
// What the presenter's command units share. Not for use outside platform/backend.
#include "platform/backend/Presenter.h"

#include <string>
#include <vector>

namespace velmora::backend {

using TWords = std::vector<std::string>;

// Handles what waits, idle work included (no time passes).
void PumpScript();
bool ParseScriptNumber(const std::string& text, int& value, std::string& error);
// The point of a control a script acts on: its centre, or X Y (words first and first + 1) in its
// own client coordinates, which must lie inside the control. The control must be shown.
bool ScriptPointOf(const TWords& a, size_t first, TControl*& control, POINT& screen, std::string& error);
// Whether keydown holds the key now.
bool IsKeyHeld(WORD key);
// Whether press holds the left button now.
bool IsButtonHeld();
// Whether the button press holds keeps the mouse: while a window holds the capture, or, where the
// press took none, while the window it went down on takes input (once a modal form took the mouse,
// the button held holds nothing).
bool PressHoldsTheMouse();
// Writes one line where the presenter prints (SetPresenterOutput).
void WritePresenterLine(const std::string& line);

// One line of a command unit's table.
struct TCommandRow {
    const char* Name;
    const char* Usage;
    const char* Help;
    TPresenterHandler Run;
};

// The command tables of the presenter's units, in the order the help lists them.
void AddFormCommands(std::vector<TPresenterCommand>& commands);
void AddInputCommands(std::vector<TPresenterCommand>& commands);
// Fills in the numbers of arguments from the usage text.
TPresenterCommand MakePresenterCommand(const std::string& name, const std::string& usage, const std::string& help,
                                       TPresenterHandler handler);

}  // namespace velmora::backend
