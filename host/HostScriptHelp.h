#pragma once
// The script command help: what a person typing at the headless session asks for. Without a
// command it lists the commands' names; with one it gives that command's use and description, as
// velmora-host --help describes it. The lines go into the log, each beginning with "help: ".
#include <string>

// False with the reason for a command the host does not have.
bool WriteScriptCommandHelp(const std::string& command, std::string& error);
