/*
 * Works out where settings, resources, help and temporary files live, and relays cursor changes to
 * the host. One state object, reached through ClientProcs, caches the preference folder and the
 * language mappings. The preference folder comes from the registry, else from PrefFolder.ini in
 * the system folder, else from a built-in default, and both registry keys and file paths are
 * derived from it. The system folder hangs off the host folder, so SetHostFolder has to come
 * before the first look-up that is cached.
 */
#include "rtl/RT_ClientProcs.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Clock.h"
#include "platform/win/Locale.h"
#include "platform/win/Modules.h"
#include "platform/win/Registry.h"
#include "platform/win/Shell.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/xp/XPExtEdits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr const char* DefaultPreferenceName = "Korvex2004";
constexpr const char* PreferenceSection = "Preference Location";
constexpr const char* PreferenceKey = "Application";
// A mappings file is a few lines; anything this large is not one.
constexpr int64_t MaxMappingsFileSize = 1 << 20;

// PreferenceFolder is meaningful only while PreferenceResolved is true, and then begins with a
// backslash. LanguageMappingsTried records an attempt, even one that found nothing. An empty
// HostFolder selects the executable's own folder.
struct TClientProcsState {
    bool PreferenceResolved = false;
    std::string PreferenceFolder;
    bool LanguageMappingsTried = false;
    std::vector<std::pair<int, int>> LanguageMappings;
    std::string HostFolder;
    TClientAPI_BeginCursor BeginCursor = nullptr;
    TClientAPI_EndCursor EndCursor = nullptr;
};

TClientProcsState& ClientProcs() {
    static TClientProcsState state;
    return state;
}

void ReportBadSetting(const std::string& text) { std::fprintf(stderr, "Velmora: %s\n", text.c_str()); }

// The preference folder names one folder under the application-data folders and one key under
// "Software": a value that could climb out of them or name nothing falls back on the default.
std::string PreferenceFolderFrom(const std::string& value, const std::string& where) {
    const std::string name = Trim(value);
    bool valid = !name.empty() && name != "." && name != ".." && name.size() <= 255;
    // Unsigned bytes keep those of 0x80 and above, as in UTF-8 names, from comparing below a space
    // and being refused.
    for (unsigned char ch : name)
        if (ch == '/' || ch == '\\' || ch < ' ') valid = false;
    // The leading backslash lets the result be appended to "Software" directly: "Abc" gives
    // "\Abc", while "a/b" or ".." gives "\Korvex2004".
    if (valid) return "\\" + name;
    ReportBadSetting("the preference folder \"" + value + "\" of " + where + " is not a folder name; \"" +
                     DefaultPreferenceName + "\" is used");
    return std::string("\\") + DefaultPreferenceName;
}

// An absent key or value gives nullopt, which sends GetPreferenceFolder on to the ini file. A
// value that is present but unusable does not: it ends in the default name and the ini file is not
// consulted.
std::optional<std::string> PreferenceFolderFromRegistry() {
    const std::string key = std::string("Software\\") + DefaultPreferenceName;
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.KeyExists(key)) return std::nullopt;
    TRegistryIniFile ini(key, KEY_READ);
    if (!ini.ValueExists(PreferenceSection, PreferenceKey)) return std::nullopt;
    std::string value;
    try {
        value = ini.ReadString(PreferenceSection, PreferenceKey, DefaultPreferenceName);
    } catch (const std::exception&) {
        value = DefaultPreferenceName;  // not text: the default, as when it cannot be read
    }
    return PreferenceFolderFrom(value, "the registry key HKEY_CURRENT_USER\\" + key);
}

// The folder name of the preference folder, for file paths.
std::string PreferenceFolderName() { return GetPreferenceFolder().substr(1); }

std::string PreferenceFolderUnder(const std::string& base) {
    if (base.empty()) return "/" + PreferenceFolderName();
    const std::string folder = IncludeTrailingPathDelimiter(base) + PreferenceFolderName();
    // The result of CreateDir is not looked at, so the returned path may name a folder that does
    // not exist.
    if (!DirectoryExists(folder)) CreateDir(folder);
    return folder;
}

std::string SpecialFolder(int csidl) {
    char path[MAX_PATH] = {};
    return SHGetSpecialFolderPath(nullptr, path, csidl, FALSE) ? std::string(path) : std::string();
}

bool ParseDecimal(const std::string& text, int& value) {
    const std::string t = Trim(text);
    // At most nine digits keep the value at or below 999999999, which fits a 32-bit int, so stoi
    // cannot overflow.
    if (t.empty() || t.size() > 9) return false;
    for (char ch : t)
        if (ch < '0' || ch > '9') return false;
    value = std::stoi(t);
    return true;
}

// Lines "A=B" of two decimal numbers; other lines are skipped. A file that cannot be read gives
// no mapping at all: so does a FIFO or a device in its place (one would block the start-up, the
// other be read without end), refused unread as every local file read whole is.
std::vector<std::pair<int, int>> ReadLanguageMappings(const std::string& fileName) {
    std::vector<std::pair<int, int>> mappings;
    std::string text;
    try {
        text = LoadRegularFile(fileName, MaxMappingsFileSize);
    } catch (const Exception& e) {
        ReportBadSetting("the language mappings are not read: " + e.Message());
        return {};
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The first equals sign splits the line: "1033=1031" gives the pair (1033, 1031), and
        // "1=2=3" is skipped because "2=3" is not a number.
        const size_t equals = line.find('=');
        int from = 0, to = 0;
        if (equals != std::string::npos && ParseDecimal(line.substr(0, equals), from) &&
            ParseDecimal(line.substr(equals + 1), to))
            mappings.emplace_back(from, to);
    }
    return mappings;
}

const std::vector<std::pair<int, int>>& LanguageMappings() {
    TClientProcsState& state = ClientProcs();
    if (!state.LanguageMappingsTried) {
        // Set before reading, so a missing or unreadable file is tried once and not at each call;
        // finalization clears the flag.
        state.LanguageMappingsTried = true;
        const std::string fileName = GetResourcesFolder() + "LanguageMappings.dat";
        if (FileExists(fileName)) state.LanguageMappings = ReadLanguageMappings(fileName);
    }
    return state.LanguageMappings;
}

// The user's own folder inside the temporary folder: made owner-only, and used only when it is
// a real folder of this user that nobody else can write to.
std::string PrivateTempFolder() {
    char path[256] = {};
    const DWORD length = GetTempPath(sizeof path - 1, path);
    if (length == 0 || length >= sizeof path - 1) return {};
    const std::string folder = IncludeTrailingPathDelimiter(path) + "velmora-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link fails the directory test even when it
    // points to a folder. Mask 077 covers group and other permissions: mode 0700 gives 0 and
    // passes, 0755 leaves 055 and is refused.
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return folder + "/";
}

}  // namespace

// --- Preferences, folders and files -------------------------------------------------------------

std::string GetPreferenceFolder() {
    TClientProcsState& state = ClientProcs();
    if (!state.PreferenceResolved) {
        std::string folder;
        // The registry wins over the ini file. The result is cached, so later changes to either go
        // unnoticed until start-up or finalization clears it.
        if (auto fromRegistry = PreferenceFolderFromRegistry())
            folder = *fromRegistry;
        else if (!FindPreferenceLocation(PreferenceKey, folder))
            folder = std::string("\\") + DefaultPreferenceName;
        state.PreferenceFolder = folder;
        state.PreferenceResolved = true;
    }
    return state.PreferenceFolder;
}

// Folder is written only when true is returned. A value that is present but invalid still counts
// as found, with the default name in its place.
bool FindPreferenceLocation(const std::string& Key, std::string& Folder) {
    const std::string fileName = GetSystemFolder() + "PrefFolder.ini";
    if (!FileExists(fileName)) return false;
    TMemIniFile ini(fileName);
    if (!ini.LoadError().empty()) {
        ReportBadSetting("\"" + fileName + "\" cannot be read: " + ini.LoadError());
        return false;
    }
    if (!ini.ValueExists(PreferenceSection, Key)) return false;
    Folder = PreferenceFolderFrom(ini.ReadString(PreferenceSection, Key, DefaultPreferenceName), "\"" + fileName + "\"");
    return true;
}

std::string GetPreferenceRegistryKey() { return "Software" + GetPreferenceFolder(); }
std::string GetPlatformRegistryKey() { return GetPreferenceRegistryKey() + "\\Tarnwick"; }

std::string GetAppDataFolder() { return SpecialFolder(CSIDL_APPDATA); }
std::string GetCommonAppDataFolder() { return SpecialFolder(CSIDL_COMMON_APPDATA); }
std::string GetUserPreferenceFolder() { return PreferenceFolderUnder(GetAppDataFolder()); }
std::string GetCommonPreferenceFolder() { return PreferenceFolderUnder(GetCommonAppDataFolder()); }
void HostPreferenceFolder(std::string& Folder) { Folder = GetUserPreferenceFolder(); }

std::string GetHostFolder() {
    const std::string& folder = ClientProcs().HostFolder;
    if (!folder.empty()) return IncludeTrailingPathDelimiter(folder);
    return ExtractFilePath(velmora::win::ModuleFileName(nullptr));
}

std::string GetSystemFolder() { return GetHostFolder() + "System/"; }
std::string GetResourcesFolder() { return GetSystemFolder() + "Resources/"; }
std::string GetButtonsFolder() { return GetSystemFolder() + "Buttons/"; }
std::string GetDocumentImagesFolder() { return GetSystemFolder() + "DocumentImages/"; }
std::string GetHostHelpFolder() { return GetHostFolder() + "Help/"; }
std::string GetLocalizedHelpFolder() { return GetLocalizedResourceFolder() + "Help/"; }

// The first matching pair wins and its result is not mapped again: with 1=2 and 2=3, locale 1
// gives 2. A locale without a pair is returned as it is.
int GetResourceLanguageID() {
    const int locale = int(GetSystemDefaultLCID());
    for (const auto& [from, to] : LanguageMappings())
        if (from == locale) return to;
    return locale;
}

std::string GetLocalizedResourceFolder() {
    if (!GetUseSystemLocaleLanguage()) return GetSystemFolder();
    const std::string folder = GetResourcesFolder() + std::to_string(GetResourceLanguageID()) + "/";
    if (DirectoryExists(folder)) return folder;
    // The fallback starts from the system locale, not the mapped number, and keeps only the
    // primary language: 1033 is 0x0409, whose low ten bits give 9, hence "Resources/9/". This
    // folder is not tested for existence.
    return GetResourcesFolder() + std::to_string(PRIMARYLANGID(LANGIDFROMLCID(GetSystemDefaultLCID()))) + "/";
}

// A name with a slash or backslash counts as a path and is returned untouched. Otherwise the
// localized help folder is tried first, and the path in the host's help folder is returned even if
// no such file is there.
std::string FindHelpFile(const std::string& FileName) {
    if (FileName.find_first_of("/\\") != std::string::npos) return FileName;
    const std::string localized = GetLocalizedHelpFolder() + FileName;
    if (FileExists(localized)) return localized;
    return GetHostHelpFolder() + FileName;
}

HMODULE GetHostModuleHandle() { return GetModuleHandle(nullptr); }

std::string GetModuleBaseName() {
    const std::string name = velmora::win::ModuleBaseName(velmora::win::ThisModule());
    return ChangeFileExt(name, "");
}

// Returns the name of an empty file it has created, which reserves the name and stays until
// someone deletes it. An empty result means failure.
std::string GetTemporaryFileName() {
    const std::string folder = PrivateTempFolder();
    if (folder.empty()) return {};
    // Start anywhere, so that files left by another run are not tried one by one.
    static unsigned counter = 0;
    unsigned unique = unsigned(getpid()) * 31u + unsigned(velmora::win::Clock().TickCountMs()) + ++counter;
    for (int attempt = 0; attempt < 0xFFFF; ++attempt, ++unique) {
        // Keeps the number in 1 to 0xFFFF, wrapping at the end: 65534 gives FFFF and 65535 gives
        // 0001.
        const unsigned number = (unique % 0xFFFF) + 1;
        const std::string name = folder + "Pro" + IntToHex(uint32_t(number), 4) + ".tmp";
        // O_CREAT with O_EXCL makes test and creation one step, so two processes cannot both take
        // the same name.
        const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

bool ShellOpen(const std::string& FileName, HWND ParentWindow) {
    SHELLEXECUTEINFOA info;
    info.hwnd = ParentWindow;
    info.lpVerb = "open";
    info.lpFile = FileName.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteEx(&info) != FALSE;
}

// --- The host's cursor ----------------------------------------------------------------------------

void BeginHostCursor(uint16_t CursorId) {
    // Does nothing when the host lacks the export or start-up has not run yet.
    if (ClientProcs().BeginCursor) ClientProcs().BeginCursor(CursorId);
}

void EndHostCursor() {
    if (ClientProcs().EndCursor) ClientProcs().EndCursor();
}

// --- Start-up --------------------------------------------------------------------------------

namespace velmora {

void ClientProceduresStartup() {
    TClientProcsState& state = ClientProcs();
    state.PreferenceResolved = false;
    state.PreferenceFolder.clear();
    // The two cursor functions are not in the export list, so BindClientAPI does not fill them and
    // ResetClientAPIBinding leaves them as they are.
    state.BeginCursor = reinterpret_cast<TClientAPI_BeginCursor>(FindHostExport("ClientAPI_BeginCursor"));
    state.EndCursor = reinterpret_cast<TClientAPI_EndCursor>(FindHostExport("ClientAPI_EndCursor"));
    // The history edits keep their lists under the platform key. The preference folder itself
    // is still resolved on its first real use.
    EditHistoryRoot() = GetPlatformRegistryKey() + "\\Forms\\";
    // GetPlatformRegistryKey above has just resolved and cached the folder, so the cache is
    // dropped again. EditHistoryRoot keeps the key computed here, even if a later resolution gives
    // another folder.
    state.PreferenceResolved = false;
    state.PreferenceFolder.clear();
}

// Returns both caches to their unread state, so the next use reads the settings again. HostFolder
// is kept.
void ClientProceduresFinalization() {
    TClientProcsState& state = ClientProcs();
    state.LanguageMappings.clear();
    state.LanguageMappingsTried = false;
    state.PreferenceFolder.clear();
    state.PreferenceResolved = false;
}

void SetHostFolder(const std::string& Folder) { ClientProcs().HostFolder = Folder; }

namespace {
const TUnitStartupRegistrar ClientProceduresUnit(TStartupStep::ClientProcedures, "RT_ClientProcs",
                                                 ClientProceduresStartup, ClientProceduresFinalization);
}  // namespace

}  // namespace velmora
