#include "platform/win/SpecialFolders.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <pwd.h>
#include <unistd.h>

namespace velmora::win {
namespace {

std::string RootOverride;

// user-dirs.dirs names a handful of folders; anything this large is not one.
constexpr int64_t MaxUserDirsFileSize = 1 << 20;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An XDG variable counts only when it holds an absolute path.
std::string AbsoluteEnvironment(const char* name) {
    std::string value = Environment(name);
    return !value.empty() && value.front() == '/' ? value : std::string();
}

std::string Home() {
    std::string root = SpecialFolderRoot();
    if (!root.empty()) return root;
    std::string home = AbsoluteEnvironment("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// $XDG_<name> unless a root is set, else home + fallback.
std::string XdgFolder(const char* variable, const char* fallback) {
    if (SpecialFolderRoot().empty()) {
        std::string value = AbsoluteEnvironment(variable);
        if (!value.empty()) return value;
    }
    return Home() + "/" + fallback;
}

// The user folders file, or nothing when it cannot be read: a FIFO in its place would hold every
// caller asking for the documents folder, and a device be read without end.
std::string UserDirsText() {
    try {
        return LoadRegularFile(XdgFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", MaxUserDirsFileSize);
    } catch (const Exception&) {
        return {};
    }
}

// A user folder named in user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"), else home + fallback.
std::string UserDir(const char* variable, const char* fallback) {
    if (SpecialFolderRoot().empty()) {
        std::string value = AbsoluteEnvironment(variable);
        if (!value.empty()) return value;
        std::istringstream dirs(UserDirsText());
        const std::string prefix = std::string(variable) + "=\"";
        for (std::string line; std::getline(dirs, line);) {
            if (line.compare(0, prefix.size(), prefix) != 0 || line.back() != '"') continue;
            std::string path = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            if (path.compare(0, 5, "$HOME") == 0) path = Home() + path.substr(5);
            if (!path.empty() && path.front() == '/' && path != Home() + "/" && path != Home()) return path;
        }
    }
    return Home() + "/" + fallback;
}

std::string Made(const std::string& folder) {
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) return {};
    return folder;
}

bool CopyOut(const std::string& text, char* buffer, size_t capacity) {
    if (!buffer || text.empty() || text.size() >= capacity) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

std::string SpecialFolderPath(int csidl) {
    switch (csidl & ~CSIDL_FLAG_CREATE) {
        case CSIDL_APPDATA:
        case CSIDL_COMMON_APPDATA: return Made(XdgFolder("XDG_DATA_HOME", ".local/share"));
        case CSIDL_LOCAL_APPDATA: return Made(XdgFolder("XDG_STATE_HOME", ".local/state"));
        case CSIDL_PERSONAL: return Made(UserDir("XDG_DOCUMENTS_DIR", "Documents"));
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY: return Made(UserDir("XDG_DESKTOP_DIR", "Desktop"));
        case CSIDL_PROFILE: return Made(Home());
        default: return {};
    }
}

std::string TempFolder() {
    if (!SpecialFolderRoot().empty()) return Made(SpecialFolderRoot() + "/tmp");
    std::string tmp = AbsoluteEnvironment("TMPDIR");
    return Made(ExcludeTrailingPathDelimiter(tmp.empty() ? "/tmp" : tmp));
}

std::string RegistryFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config") + "/velmora/registry"; }

void SetSpecialFolderRoot(const std::string& path) { RootOverride = ExcludeTrailingPathDelimiter(path); }

std::string SpecialFolderRoot() {
    if (!RootOverride.empty()) return RootOverride;
    const std::string root = Environment("VELMORA_ROOT");
    // A relative root names another folder from each working folder, and passed over, every
    // folder would be the home's without a word: the program cannot know where the user's data
    // is meant to be, and ends as at bad usage.
    if (!root.empty() && root.front() != '/') {
        std::fflush(nullptr);
        std::fprintf(stderr, "%s: VELMORA_ROOT must be an absolute path, not \"%s\"\n", program_invocation_short_name,
                     root.c_str());
        std::_Exit(2);
    }
    return ExcludeTrailingPathDelimiter(root);
}

}  // namespace velmora::win

using namespace velmora::win;

BOOL SHGetSpecialFolderPath(HWND owner, char* path, int csidl, BOOL create) {
    return CopyOut(SpecialFolderPath(csidl), path, MAX_PATH) ? TRUE : FALSE;
}

HRESULT SHGetFolderPath(HWND owner, int csidl, HANDLE token, DWORD flags, char* path) {
    if (path) path[0] = 0;
    const std::string folder = SpecialFolderPath(csidl);
    if (folder.empty()) return E_INVALIDARG;
    return CopyOut(folder, path, MAX_PATH) ? S_OK : E_FAIL;
}

DWORD GetTempPath(DWORD bufferLength, char* buffer) {
    const std::string folder = TempFolder() + "/";
    if (!buffer || folder.size() >= bufferLength) return DWORD(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return DWORD(folder.size());
}
