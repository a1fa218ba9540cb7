#pragma once
// Opening files, folders and addresses with the desktop's program for them. "open" is the one
// verb this system has: it hands the file to the desktop's opener ("xdg-open") as one argument,
// never through a command shell. A test puts its own opener in place.
#include "platform/win/WinUser.h"

#include <functional>
#include <string>

// The show commands (SW_SHOWNORMAL, ...) are the window system's.

constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;

// Codes in hInstApp: above 32 on success.
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_NOASSOC = 31;
constexpr intptr_t SE_ERR_SUCCESS = 42;

struct SHELLEXECUTEINFOA {
    DWORD cbSize = sizeof(SHELLEXECUTEINFOA);
    ULONG fMask = 0;
    HWND hwnd = nullptr;
    const char* lpVerb = nullptr;
    const char* lpFile = nullptr;
    const char* lpParameters = nullptr;
    const char* lpDirectory = nullptr;
    int nShow = SW_SHOWNORMAL;
    intptr_t hInstApp = 0;
};

// FALSE, with the reason in hInstApp, for a verb other than "open" (or none), no file, or a
// file or folder that does not exist; an address ("scheme:...") is handed on as it is.
BOOL ShellExecuteEx(SHELLEXECUTEINFOA* info);

// The shell's icons of files: generic ones of this platform, one per file-name extension (a page
// with a band whose colour follows from the extension) and one for folders, in the system's small
// image list of 16 x 16 images.
struct SHFILEINFOA {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    char szDisplayName[260] = {};
    char szTypeName[80] = {};
};
constexpr UINT SHGFI_SMALLICON = 0x000000001;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;
constexpr UINT SHGFI_SYSICONINDEX = 0x000004000;
// With SHGFI_SYSICONINDEX: the system image list (as a number) with the icon's index in iIcon;
// 0 when the file does not exist (unless SHGFI_USEFILEATTRIBUTES) or the flags ask for more.
uintptr_t SHGetFileInfoA(const char* path, DWORD fileAttributes, SHFILEINFOA* info, UINT infoSize, UINT flags);

namespace velmora::win {
// Opens Target (a path or an address); false when it could not be started.
using TShellOpener = std::function<bool(const std::string& Target)>;
// Installs an opener (empty: the desktop's) and answers the one it replaces.
TShellOpener SetShellOpener(TShellOpener opener);
}  // namespace velmora::win
