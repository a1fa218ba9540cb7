// The host's exported "ClientAPI_" and "VFSAPI_" functions. Each export is an indirect function:
// its resolver runs when the module looks the name up, and answers nil for a name the host's
// settings leave out, so the module sees exactly the exports of the configured host.
#include "host/HostApplication.h"
#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "host/HostTranslation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_VFSAPI.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

bool Preference(const char* name) {
    auto& preferences = HostSettings().Preferences;
    auto it = preferences.find(name);
    return it != preferences.end() && it->second;
}

// What an export's resolver answers: its implementation, or nil for an export left out.
using TExportAddress = void (*)();
template <class TProc>
TExportAddress ExportAddress(const char* name, TProc implementation) {
    return HostSettings().IsExportOmitted(name) ? nullptr : reinterpret_cast<TExportAddress>(implementation);
}

// The host's part of a file record.
struct THostFileRecord {
    std::FILE* File;
    char Name[512];
};
static_assert(sizeof(THostFileRecord) <= sizeof(TVFSFile));

THostFileRecord& RecordOf(TVFSFile* F) { return *reinterpret_cast<THostFileRecord*>(F->Data); }

}  // namespace

extern "C" {

// --- Wrapped "ClientAPI_" exports --------------------------------------------------------------

static void HostImpl_ClientAPI_GetClientInterface(IClient** Client) {
    *Client = ComPtr<IClient>(HostClientInterface()).Detach();
    HostLog().Write(std::string("export ClientAPI_GetClientInterface") + (*Client ? "" : " -> nil"));
}
static bool HostImpl_ClientAPI_GetPrefUseLuna() { return Preference("PrefUseLuna"); }
static bool HostImpl_ClientAPI_GetPrefHideFloatingPanels() { return Preference("PrefHideFloatingPanels"); }
static void HostImpl_ClientAPI_SetPrefHideFloatingPanels(bool Value) {
    HostSettings().Preferences["PrefHideFloatingPanels"] = Value;
    HostLog().Write(std::string("export ClientAPI_SetPrefHideFloatingPanels ") + (Value ? "true" : "false"));
}
static bool HostImpl_ClientAPI_GetAutoShowComponentSymbols() { return Preference("AutoShowComponentSymbols"); }
static bool HostImpl_ClientAPI_GetUseExternalWebBrowser() { return Preference("UseExternalWebBrowser"); }
static void HostImpl_ClientAPI_RemoveSynchronize(IUnknown*) { HostLog().Write("export ClientAPI_RemoveSynchronize"); }
static bool HostImpl_ClientAPI_GetVudirezovoHelpSystem() { return Preference("VudirezovoHelpSystem"); }
static bool HostImpl_ClientAPI_GetUseSystemLocaleLanguage() { return Preference("UseSystemLocaleLanguage"); }
static bool HostImpl_ClientAPI_GetUseLocalizedDialogs() { return Preference("UseLocalizedDialogs"); }
// The manager over the script's translation table; nil without one.
static void HostImpl_ClientAPI_GetTranslationManager(IUnknown** Manager) {
    *Manager = HostTranslationManager().Detach();
    if (*Manager) HostLog().Write("export ClientAPI_GetTranslationManager");
}
// Changes the font as the script says (face or character set) and answers True; else False.
static int32_t HostImpl_ClientAPI_UpdateFont(void* LogFont) {
    return LogFont && UpdateHostFont(*static_cast<LOGFONTA*>(LogFont)) ? 1 : 0;
}
static void HostImpl_ClientAPI_SetErrorInfo(BSTR Message, BSTR Report, void*) {
    HostErrorReport() = {WideString::FromBSTR(Message).ToUtf8(), WideString::FromBSTR(Report).ToUtf8()};
    HostLog().Write("export ClientAPI_SetErrorInfo message=" + Quoted(HostErrorReport().Message) +
                    " report=" + Quoted(HostErrorReport().Report));
}
static void HostImpl_ClientAPI_ClearErrorInfo() {
    HostErrorReport() = {};
    HostLog().Write("export ClientAPI_ClearErrorInfo");
}
static void HostImpl_ClientAPI_HandleException(int32_t Value) {
    HostLog().Write("export ClientAPI_HandleException " + std::to_string(Value));
}
static bool HostImpl_ClientAPI_GetHelpFileAndTopic(BSTR Key, BSTR* HelpFile, BSTR* Topic) {
    const std::string key = WideString::FromBSTR(Key).ToUtf8();
    HostLog().Write("export ClientAPI_GetHelpFileAndTopic " + Quoted(key));
    auto it = HostSettings().HelpTopics.find(key);
    if (it == HostSettings().HelpTopics.end()) return false;
    if (HelpFile) *HelpFile = WideString(it->second.first).Detach();
    if (Topic) *Topic = WideString(it->second.second).Detach();
    return true;
}

// --- Wrapped "VFSAPI_" exports: the virtual file system over the real one ---------------------

static void HostImpl_VFSAPI_VFSAssignFile(TVFSFile* F, const char* Name) {
    THostFileRecord& record = RecordOf(F);
    record.File = nullptr;
    std::snprintf(record.Name, sizeof record.Name, "%s", Name ? Name : "");
}
static void HostImpl_VFSAPI_VFS_Reset(TVFSFile* F) {
    THostFileRecord& record = RecordOf(F);
    if (record.File) std::fclose(record.File);
    record.File = nullptr;
    // Only a regular file is opened: a FIFO would hold the caller for good, a device read without end.
    try {
        const int fd = OpenRegularFile(record.Name);
        record.File = ::fdopen(fd, "rb");
        if (!record.File) ::close(fd);
    } catch (const Exception&) {
    }
}
static void HostImpl_VFSAPI_VFSBlockRead(TVFSFile* F, void* Buffer, int32_t Count, int32_t* Done) {
    THostFileRecord& record = RecordOf(F);
    *Done = (record.File && Count > 0) ? int32_t(std::fread(Buffer, 1, size_t(Count), record.File)) : 0;
}
static bool HostImpl_VFSAPI_VFS_EOF(TVFSFile* F) {
    THostFileRecord& record = RecordOf(F);
    if (!record.File) return true;
    int c = std::fgetc(record.File);
    if (c == EOF) return true;
    std::ungetc(c, record.File);
    return false;
}
static int32_t HostImpl_VFSAPI_VFS_FileSize(TVFSFile* F) {
    struct stat info {};
    return stat(RecordOf(F).Name, &info) == 0 ? int32_t(info.st_size) : -1;
}
static void HostImpl_VFSAPI_VFSCloseFile(TVFSFile* F) {
    THostFileRecord& record = RecordOf(F);
    if (record.File) std::fclose(record.File);
    record.File = nullptr;
}
static bool HostImpl_VFSAPI_VFS_FileExists(const char* Name) {
    struct stat info {};
    return Name && stat(Name, &info) == 0 && S_ISREG(info.st_mode);
}
// The buffer holds at least the path's length plus one, and the name is never longer.
static void HostImpl_VFSAPI_VFS_ExtractFileName(const char* Path, char* Buffer) {
    const char* slash = std::strrchr(Path, '/');
    const char* name = slash ? slash + 1 : Path;
    std::memmove(Buffer, name, std::strlen(name) + 1);
}

// --- The exports: the unwrapped ones do nothing, since nothing calls them ----------------------

// A resolver has C linkage, so that the ifunc names it by its plain name (a static function's
// name is mangled by clang), and stays hidden: only the exports themselves are exported.
#define VELMORA_HOST_RESOLVER [[gnu::visibility("hidden"), gnu::used]]

#define VELMORA_HOST_BODY_Wrapped(Name)
#define VELMORA_HOST_BODY_Unwrapped(Name)                               \
    static int32_t HostImpl_##Name() {                                  \
        HostLog().Write("export " #Name " (called, not provided)");     \
        return 0;                                                       \
    }
#define VELMORA_HOST_CHECK_Wrapped(Name) \
    static_assert(std::is_same_v<decltype(&HostImpl_##Name), T##Name>, #Name " has the wrong shape");
#define VELMORA_HOST_CHECK_Unwrapped(Name)
#define VELMORA_HOST_EXPORT(Name, Kind)                                                      \
    VELMORA_HOST_BODY_##Kind(Name) VELMORA_HOST_CHECK_##Kind(Name)                           \
    VELMORA_HOST_RESOLVER TExportAddress HostResolve_##Name() { return ExportAddress(#Name, &HostImpl_##Name); } \
    [[gnu::visibility("default")]] void Name() __attribute__((ifunc("HostResolve_" #Name)));

VELMORA_CLIENTAPI_EXPORTS(VELMORA_HOST_EXPORT)
VELMORA_VFSAPI_EXPORTS(VELMORA_HOST_EXPORT)

#undef VELMORA_HOST_EXPORT
#undef VELMORA_HOST_CHECK_Unwrapped
#undef VELMORA_HOST_CHECK_Wrapped
#undef VELMORA_HOST_BODY_Unwrapped
#undef VELMORA_HOST_BODY_Wrapped

// The host's busy cursor, which the module's client procedures bind by name of their own.
static void HostImpl_ClientAPI_BeginCursor(uint16_t CursorId) {
    HostLog().Write("export ClientAPI_BeginCursor " + std::to_string(int16_t(CursorId)));
}
static void HostImpl_ClientAPI_EndCursor() { HostLog().Write("export ClientAPI_EndCursor"); }
static_assert(std::is_same_v<decltype(&HostImpl_ClientAPI_BeginCursor), TClientAPI_BeginCursor>);
static_assert(std::is_same_v<decltype(&HostImpl_ClientAPI_EndCursor), TClientAPI_EndCursor>);
VELMORA_HOST_RESOLVER TExportAddress HostResolve_ClientAPI_BeginCursor() {
    return ExportAddress("ClientAPI_BeginCursor", &HostImpl_ClientAPI_BeginCursor);
}
VELMORA_HOST_RESOLVER TExportAddress HostResolve_ClientAPI_EndCursor() {
    return ExportAddress("ClientAPI_EndCursor", &HostImpl_ClientAPI_EndCursor);
}
[[gnu::visibility("default")]] void ClientAPI_BeginCursor() __attribute__((ifunc("HostResolve_ClientAPI_BeginCursor")));
[[gnu::visibility("default")]] void ClientAPI_EndCursor() __attribute__((ifunc("HostResolve_ClientAPI_EndCursor")));

// The module's start-up and shut-down steps, for the log.
[[gnu::visibility("default")]] void VelmoraHost_UnitEvent(const char* Event, const char* Name) {
    std::string line = std::string("module ") + Event;
    if (Name && *Name) line += std::string(" ") + Name;
    HostLog().Write(line);
}

}  // extern "C"
