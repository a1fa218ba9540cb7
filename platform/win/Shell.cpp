#include "platform/win/Shell.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>

namespace {

velmora::win::TShellOpener& InstalledOpener() {
    static velmora::win::TShellOpener opener;
    return opener;
}

// "https://...", "mailto:...": a scheme of two or more letters before the colon.
bool IsAddress(const std::string& target) {
    const size_t colon = target.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char ch = static_cast<unsigned char>(target[i]);
        if (!std::isalnum(ch) && ch != '+' && ch != '-' && ch != '.') return false;
    }
    return std::isalpha(static_cast<unsigned char>(target[0])) != 0;
}

// Starts the desktop's opener detached: the intermediate child exits at once, so the opener
// belongs to init and leaves nothing to wait for.
bool DesktopOpen(const std::string& target) {
    // The opener would read a leading "-" as one of its options.
    const std::string argument = (!target.empty() && target[0] == '-') ? "./" + target : target;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        if (fork() == 0) {
            // As from a shell: our programs ignore the pipe and file-size signals, the opener
            // expects their defaults.
            signal(SIGPIPE, SIG_DFL);
            signal(SIGXFSZ, SIG_DFL);
            execlp("xdg-open", "xdg-open", argument.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

namespace velmora::win {

TShellOpener SetShellOpener(TShellOpener opener) {
    TShellOpener previous = std::move(InstalledOpener());
    InstalledOpener() = std::move(opener);
    return previous;
}

}  // namespace velmora::win

BOOL ShellExecuteEx(SHELLEXECUTEINFOA* info) {
    if (!info) return FALSE;
    info->hInstApp = SE_ERR_NOASSOC;
    if (info->lpVerb && *info->lpVerb && !SameText(info->lpVerb, "open")) return FALSE;
    if (!info->lpFile || !*info->lpFile) {
        info->hInstApp = SE_ERR_FNF;
        return FALSE;
    }
    std::string target = info->lpFile;
    if (!IsAddress(target)) {
        if (info->lpDirectory && *info->lpDirectory && target[0] != '/')
            target = IncludeTrailingPathDelimiter(info->lpDirectory) + target;
        if (!FileExists(target) && !DirectoryExists(target)) {
            info->hInstApp = SE_ERR_FNF;
            return FALSE;
        }
    }
    const auto& opener = InstalledOpener();
    if (!(opener ? opener(target) : DesktopOpen(target))) return FALSE;
    info->hInstApp = SE_ERR_SUCCESS;
    return TRUE;
}
