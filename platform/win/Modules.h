#pragma once
// Module identity: which shared object a piece of code belongs to, the host executable, and the
// host's sibling modules. The host stand-in registers its in-process siblings ("Halvane.DLL",
// "Quillmark.dll", ...) with their exports, so the module finds them by name as it would find
// loaded libraries, and nothing is ever loaded by such a look-up.
//
// An HMODULE is the link map of a loaded shared object (the executable included), which is what
// the loader hands out as its handle, or a registered in-process module.
#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

using FARPROC = void*;

// Only modules already in the process: nil names the executable; a name without folder matches
// a registered module or a loaded library by file name, ignoring case (".dll" is assumed when
// the name has no extension); an absolute path matches that loaded file.
HMODULE GetModuleHandle(const char* moduleName);
// The module's full path (a registered module: its name), at most size - 1 characters and a
// terminating zero; answers the characters copied, 0 for an unknown module. Nil: the executable.
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);
// An export of that module itself (not of the libraries it depends on); nil when it has none.
FARPROC GetProcAddress(HMODULE module, const char* procName);
// Loads a library by absolute path only; nil for a bare or relative name or a failed load.
HMODULE LoadLibrary(const char* fileName);
BOOL FreeLibrary(HMODULE module);

namespace velmora::win {

// The module whose code or data holds the address; nil when none does.
HMODULE ModuleOfAddress(const void* address);
// Full path of a module (nil: the executable); empty for an unknown module.
std::string ModuleFileName(HMODULE module);
// The file name without folder.
std::string ModuleBaseName(HMODULE module);
HMODULE HostModule();
// True when the executable is the host ("velmora-host").
bool IsHostExecutable();
inline constexpr const char* HostExecutableName = "velmora-host";
// Why the last LoadLibrary failed.
std::string LastLoadError();

// One byte per shared object (hidden visibility keeps a copy in each), so ThisModule, compiled
// into the caller, names the caller's own module.
[[gnu::visibility("hidden")]] inline const char ModuleAnchor = 0;
[[gnu::visibility("hidden")]] inline HMODULE ThisModule() { return ModuleOfAddress(&ModuleAnchor); }

struct TModuleExport {
    std::string Name;
    void* Address;
};
// Registers an in-process module under its name (compared ignoring case) with its exports
// (compared exactly); a second registration of the name replaces the first.
HMODULE RegisterInProcessModule(const std::string& name, std::vector<TModuleExport> exports);
bool UnregisterInProcessModule(HMODULE module);

}  // namespace velmora::win
