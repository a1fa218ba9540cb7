#pragma once
// Starting a program from a command line as the system does: the line is split into the program
// and its arguments by the system's command-line rules (blanks separate, double quotes group,
// backslashes escape only before a quote), and the program is started directly, never through a
// command shell. A test puts its own starter in place.
#include "platform/win/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

// Above 31 when the program was started; ERROR_FILE_NOT_FOUND (2) when it does not exist,
// ERROR_BAD_FORMAT (11) for an empty command line, 0 when starting failed otherwise.
UINT WinExec(const char* commandLine, UINT showCommand);

namespace velmora::win {
// The program and its arguments of a command line.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// Argument inside double quotes, written so that SplitCommandLine gives it back whole: a quote in
// it and the backslashes before a quote are escaped.
std::string QuoteCommandLineArgument(const std::string& argument);
// Starts Arguments[0] with the rest as its arguments; answers WinExec's result.
using TProgramStarter = std::function<UINT(const std::vector<std::string>& arguments, UINT showCommand)>;
// Installs a starter (empty: the system's) and answers the one it replaces.
TProgramStarter SetProgramStarter(TProgramStarter starter);
}  // namespace velmora::win
