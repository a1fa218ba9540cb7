#pragma once
// The script commands of the host's dock and of the view docked in it: undock and re-dock, hide
// and show, resize the dock, call a method of the docked view, drag a data object over it, and
// the host's help-topic table.
#include <string>
#include <vector>

class THostScript;

// True when words name one of these commands and it ran; false with error set when it failed,
// false with error empty when the command is not one of these.
bool ExecutePanelCommand(THostScript& script, const std::vector<std::string>& words, std::string& error);
std::string PanelCommandHelp();
