#pragma once
// The script command "text-lines CONTROL": writes a control's text into the log one line at a
// time ("text-lines CONTROL", then "| LINE" per line), so a script can read a multi-line label
// that "check" cannot match in one word.
#include <string>
#include <vector>

class THostScript;

bool ExecuteControlTextCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error);
std::string ControlTextCommandHelp();
