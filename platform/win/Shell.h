#pragma once
// Opening files, folders and addresses with the desktop's program for them. "open" is the one
// verb this system has: it hands the file to the desktop's opener ("xdg-open") as one argument,
// never through a command shell. A test puts its own opener in place.
#include "platform/win/WinTypes.h"

#include <functional>
#include <string>

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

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

namespace velmora::win {
// Opens Target (a path or an address); false when it could not be started.
using TShellOpener = std::function<bool(const std::string& Target)>;
// Installs an opener (empty: the desktop's) and answers the one it replaces.
TShellOpener SetShellOpener(TShellOpener opener);
}  // namespace velmora::win
