#pragma once
// The shell's special folders, mapped to the user's XDG folders. One root overrides them all:
// SetSpecialFolderRoot, else the environment variable VELMORA_ROOT. Under a root R the folders
// are those of a user whose home is R, with no XDG_* variable consulted:
//   CSIDL_APPDATA, CSIDL_COMMON_APPDATA   R/.local/share      ($XDG_DATA_HOME)
//   CSIDL_LOCAL_APPDATA                   R/.local/state      ($XDG_STATE_HOME)
//   CSIDL_PERSONAL                        R/Documents         ($XDG_DOCUMENTS_DIR, user-dirs.dirs)
//   CSIDL_DESKTOP, CSIDL_DESKTOPDIRECTORY R/Desktop           ($XDG_DESKTOP_DIR, user-dirs.dirs)
//   CSIDL_PROFILE                         R                   ($HOME)
//   registry hives                        R/.config/velmora/registry ($XDG_CONFIG_HOME/velmora/registry)
//   temporary files                       R/tmp               ($TMPDIR, else /tmp)
// Without a root the variables in parentheses are honoured. The folders always exist on the
// system this stands in for, so they are made when first asked for.
#include "platform/com/HResult.h"
#include "platform/win/WinTypes.h"

#include <string>

constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYDOCUMENTS = CSIDL_PERSONAL;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x0010;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_PROFILE = 0x0028;
constexpr int CSIDL_FLAG_CREATE = 0x8000;

constexpr DWORD MAX_PATH = 260;

// Fills path (MAX_PATH characters) with the folder, without trailing separator; FALSE for a
// folder this system does not have or a path too long for the buffer.
BOOL SHGetSpecialFolderPath(HWND owner, char* path, int csidl, BOOL create);
// The same with a result code: S_OK, E_INVALIDARG for an unknown folder, E_FAIL otherwise.
HRESULT SHGetFolderPath(HWND owner, int csidl, HANDLE token, DWORD flags, char* path);
// The temporary folder with a trailing "/"; answers its length, or the length needed (with the
// terminating zero) when the buffer is too small.
DWORD GetTempPath(DWORD bufferLength, char* buffer);

namespace velmora::win {
// The folder for csidl (the CSIDL_FLAG_ bits ignored), made when missing; empty when this
// system has no such folder.
std::string SpecialFolderPath(int csidl);
// The temporary folder, made when missing, with no trailing "/".
std::string TempFolder();
// The folder of the registry hive files.
std::string RegistryFolder();
// Overrides every folder with one root; an empty path goes back to the environment.
void SetSpecialFolderRoot(const std::string& path);
// The root in force: SetSpecialFolderRoot's, else VELMORA_ROOT, else empty.
std::string SpecialFolderRoot();
}  // namespace velmora::win
