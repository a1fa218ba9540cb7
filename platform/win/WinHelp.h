#pragma once
// The classic help of the system, as far as this platform has it: there is no reader of ".hlp"
// files, so a context popup is a small window that names the file and the context. Every request
// goes to an observer first (tests and the host's log), which may refuse it.
#include "platform/win/WinUser.h"

#include <functional>
#include <string>

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_CONTEXTPOPUP = 0x0008;
constexpr UINT HELP_SETPOPUP_POS = 0x000D;

// HELP_SETPOPUP_POS: Data packs x (low 16 bits) and y (high 16 bits) of the next popup, in screen
// coordinates. HELP_CONTEXTPOPUP: shows the popup of context Data. HELP_QUIT closes it. FALSE for
// other commands, an empty file name, or a request the observer refused.
BOOL WinHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data);

namespace velmora::win {
struct TWinHelpRequest {
    HWND Window = nullptr;
    std::string HelpFile;
    UINT Command = 0;
    ULONG_PTR Data = 0;
};
// Answers false to refuse a request (WinHelp then fails). Answers the observer it replaces.
using TWinHelpObserver = std::function<bool(const TWinHelpRequest& request)>;
TWinHelpObserver SetWinHelpObserver(TWinHelpObserver observer);
// The popup window shown now, nil when none.
HWND WinHelpPopup();
}  // namespace velmora::win
