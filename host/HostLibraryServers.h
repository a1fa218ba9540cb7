#pragma once
// The stand-ins of the host's schematic server "SCH" and PCB server "PCB": server modules that
// find a component by name in a library file, rename it, save it into a library file and take it
// back. A library file of the stand-in is INI text: one section per component, named by the
// component, with the component's properties as keys ("Description=Resistor"); a section
// without keys holds no component. The schematic server also reads sheet documents
// (HostSheets.h).
#include "platform/com/ComPtr.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>

// The server module of that name ("SCH" or "PCB", ignoring case) while it is loaded; nil otherwise.
ComPtr<IServerModule> HostLibraryServer(const std::string& Name);
// Loads or unloads a server; false for a name the host has no server of.
bool SetHostLibraryServerLoaded(const std::string& Name, bool Loaded);
bool IsHostLibraryServerName(const std::string& Name);
// The loaded servers in a fixed order ("SCH" before "PCB").
int HostLibraryServerCount();
ComPtr<IServerModule> HostLibraryServerAt(int Index);
