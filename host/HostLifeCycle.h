#pragma once
// The script commands that play the host's editors against the module's lifecycle manager:
// "lifecycle OPERATION [ARGUMENTS]" calls an ILifeCycleManager operation through the module's
// export GetLifeCycleManager and logs its result code and out values; "quillmark-answer" sets what
// the stand-in of "Quillmark.dll" answers to a hand-over; "clock-date" moves the virtual clock's
// date (for servers that check request times).
#include <string>
#include <vector>

class THostScript;

// True when words name one of these commands and it ran; false with error set when it failed,
// false with error empty when the command is not one of these.
bool ExecuteLifeCycleCommand(THostScript& script, const std::vector<std::string>& words, std::string& error);
std::string LifeCycleCommandHelp();
