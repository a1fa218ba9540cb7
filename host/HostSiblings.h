#pragma once
// The host's sibling modules and servers besides the workspace manager: "Quillmark.dll",
// "Ostrel.dll" and the servers "SCH" and "PCB". Each is loaded or absent as the settings say; the
// module only ever looks them up.
#include <string>

// Loads or unloads a sibling at once and remembers it for later loads; false for a name the host
// has no sibling of (names compare ignoring case).
bool SetSiblingLoaded(const std::string& Name, bool Loaded);
// Puts every sibling in the state the settings give (before the module is loaded).
void LoadConfiguredSiblings();
void UnloadSiblings();
// "Quillmark.dll, Ostrel.dll, SCH, PCB".
std::string SiblingNames();
