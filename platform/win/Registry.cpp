#include "platform/win/Registry.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Registry_Hive.h"
#include "platform/win/SpecialFolders.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>

const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t(0x80000000u));
const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));
const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t(0x80000002u));

namespace velmora::win {
namespace {

using registry::TKey;
using registry::TValue;

// A hive holds a few settings; anything near this is no hive (the options file's bound).
constexpr int64_t MaxHiveFileSize = 64 << 20;

// What identifies one state of a file: a rewrite by anyone changes it.
struct TFileStamp {
    bool Exists = false;
    ino_t Inode = 0;
    off_t Size = 0;
    int64_t ModifiedNs = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

TFileStamp StampOf(const std::string& fileName) {
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) return {};
    return {true, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

struct THive {
    const char* Name;
    std::string FileName;  // where Root was read from; empty: not read
    TFileStamp Stamp;
    TKey Root;
};

THive Hives[] = {{"HKEY_CLASSES_ROOT", {}, {}, {}}, {"HKEY_CURRENT_USER", {}, {}, {}}, {"HKEY_LOCAL_MACHINE", {}, {}, {}}};

std::optional<size_t> PredefinedHive(HKEY key) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(key);
    if (v >= 0x80000000u && v <= 0x80000002u) return size_t(v - 0x80000000u);
    return std::nullopt;
}

// Keeps the unreadable file for inspection under a name not yet taken.
std::string MoveAside(const std::string& fileName) {
    std::string target = fileName + ".bad";
    for (int n = 2; FileExists(target) && n < 1000; ++n) target = fileName + ".bad" + std::to_string(n);
    return std::rename(fileName.c_str(), target.c_str()) == 0 ? target : std::string();
}

void Load(THive& hive, const std::string& fileName) {
    hive.FileName = fileName;
    hive.Root = TKey();
    hive.Stamp = StampOf(fileName);
    if (!hive.Stamp.Exists) return;
    // Read as the options file is: a FIFO in its place would hold the host for good, and a
    // device be read until memory runs out. Either is set aside unread like any unreadable hive.
    std::string error;
    try {
        if (registry::ReadHive(LoadRegularFile(fileName, MaxHiveFileSize), hive.Root, error)) return;
    } catch (const Exception& e) {
        error = e.Message();
    }
    hive.Root = TKey();
    const std::string movedTo = MoveAside(fileName);
    std::fprintf(stderr, "Registry: the hive file '%s' is unreadable (%s); %s, and %s starts empty.\n", fileName.c_str(),
                 error.c_str(), movedTo.empty() ? "it could not be moved aside" : ("it was moved to '" + movedTo + "'").c_str(),
                 hive.Name);
    hive.Stamp = StampOf(fileName);
}

// The hive as its file holds it now.
THive& Hive(size_t index) {
    THive& hive = Hives[index];
    const std::string fileName = RegistryFolder() + "/" + hive.Name + ".reg";
    if (fileName != hive.FileName || StampOf(fileName) != hive.Stamp) Load(hive, fileName);
    return hive;
}

// Hives hold secrets (scrambled keys among the settings): their files and the folders made for
// them are their owner's alone. The new hive is on the disk before it takes the old one's name,
// so a crash or a full disk leaves the one or the other whole; a link at the hive's name is
// replaced, never followed.
LSTATUS Save(THive& hive) {
    const std::string folder = ExtractFileDir(hive.FileName);
    if (!DirectoryExists(folder) && !ForcePrivateDirectories(folder)) return ERROR_CANTWRITE;
    try {
        SaveFileAtomically(hive.FileName, registry::WriteHive(hive.Root), TFileAccess::Private, TLinkAtPath::Replace);
    } catch (const Exception&) {
        return ERROR_CANTWRITE;
    }
    hive.Stamp = StampOf(hive.FileName);
    return ERROR_SUCCESS;
}

struct TOpenKey {
    size_t Hive;
    std::vector<std::string> Path;
    REGSAM Access;
};

std::unordered_map<HKEY, TOpenKey> OpenKeys;
uintptr_t LastKeyHandle = 0x1000;

std::optional<TOpenKey> Resolve(HKEY key) {
    if (auto hive = PredefinedHive(key)) return TOpenKey{*hive, {}, KEY_ALL_ACCESS};
    auto it = OpenKeys.find(key);
    if (it == OpenKeys.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> SplitPath(const char* subKey) {
    std::vector<std::string> parts;
    if (!subKey) return parts;
    std::string_view rest(subKey);
    while (!rest.empty()) {
        const size_t sep = rest.find('\\');
        const std::string_view part = rest.substr(0, sep);
        if (!part.empty()) parts.emplace_back(part);
        if (sep == std::string_view::npos) break;
        rest.remove_prefix(sep + 1);
    }
    return parts;
}

TKey* Walk(TKey& root, const std::vector<std::string>& path) {
    TKey* key = &root;
    for (const std::string& part : path)
        if (!(key = key->FindSubKey(part))) return nullptr;
    return key;
}

// The key a handle stands for, or the error its use answers.
struct TTarget {
    LSTATUS Status = ERROR_SUCCESS;
    THive* Hive = nullptr;
    TKey* Key = nullptr;
    TOpenKey Open;
};

TTarget Target(HKEY handle, REGSAM needed = 0) {
    TTarget t;
    auto open = Resolve(handle);
    if (!open) return t.Status = ERROR_INVALID_HANDLE, t;
    t.Open = *open;
    if ((t.Open.Access & needed) != needed) return t.Status = ERROR_ACCESS_DENIED, t;
    t.Hive = &Hive(t.Open.Hive);
    t.Key = Walk(t.Hive->Root, t.Open.Path);
    if (!t.Key) t.Status = ERROR_KEY_DELETED;
    return t;
}

HKEY NewHandle(size_t hive, std::vector<std::string> path, REGSAM access) {
    LastKeyHandle += 4;
    HKEY handle = reinterpret_cast<HKEY>(LastKeyHandle);
    OpenKeys[handle] = {hive, std::move(path), access};
    return handle;
}

// Copies a name into a caller's buffer of `*length` characters (with its zero).
LSTATUS CopyName(const std::string& name, char* buffer, DWORD* length) {
    if (!buffer || !length) return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *length) {
        *length = DWORD(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *length = DWORD(name.size());
    return ERROR_SUCCESS;
}

LSTATUS CopyData(const TValue& value, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (type) *type = value.Type;
    if (!data) {
        if (dataSize) *dataSize = DWORD(value.Data.size());
        return ERROR_SUCCESS;
    }
    if (!dataSize) return ERROR_INVALID_PARAMETER;
    const DWORD capacity = *dataSize;
    *dataSize = DWORD(value.Data.size());
    if (capacity < value.Data.size()) return ERROR_MORE_DATA;
    std::memcpy(data, value.Data.data(), value.Data.size());
    return ERROR_SUCCESS;
}

}  // namespace

void DiscardRegistryCache() {
    for (THive& hive : Hives) {
        hive.FileName.clear();
        hive.Root = TKey();
    }
}

}  // namespace velmora::win

using namespace velmora::win;

LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    TTarget t = Target(key);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    std::vector<std::string> path = t.Open.Path;
    TKey* found = t.Key;
    for (std::string& part : SplitPath(subKey)) {
        if (!(found = found->FindSubKey(part))) return ERROR_FILE_NOT_FOUND;
        path.push_back(found->Name);
    }
    *result = NewHandle(t.Open.Hive, std::move(path), access);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                       void* securityAttributes, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    TTarget t = Target(key);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    std::vector<std::string> path = t.Open.Path;
    TKey* current = t.Key;
    bool created = false;
    for (std::string& part : SplitPath(subKey)) {
        TKey* next = current->FindSubKey(part);
        if (!next) {
            if (!(t.Open.Access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            next = &current->AddSubKey(part);
            created = true;
        }
        path.push_back(next->Name);
        current = next;
    }
    if (created) {
        if (LSTATUS saved = Save(*t.Hive); saved != ERROR_SUCCESS) return saved;
    }
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(t.Open.Hive, std::move(path), access);
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    if (PredefinedHive(key)) return ERROR_SUCCESS;
    return OpenKeys.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegFlushKey(HKEY key) { return Resolve(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LSTATUS RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize) {
    TTarget t = Target(key, KEY_QUERY_VALUE);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    TValue* value = t.Key->FindValue(valueName ? valueName : "");
    if (!value) return ERROR_FILE_NOT_FOUND;
    return CopyData(*value, type, data, dataSize);
}

LSTATUS RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    TTarget t = Target(key, KEY_SET_VALUE);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    const std::string name = valueName ? valueName : "";
    TValue* value = t.Key->FindValue(name);
    if (!value) value = &t.Key->Values.emplace_back(TValue{name, 0, {}});
    value->Type = type;
    value->Data.assign(reinterpret_cast<const char*>(data), dataSize);
    return Save(*t.Hive);
}

LSTATUS RegDeleteValue(HKEY key, const char* valueName) {
    TTarget t = Target(key, KEY_SET_VALUE);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    const std::string name = valueName ? valueName : "";
    if (!std::erase_if(t.Key->Values, [&](const TValue& v) { return registry::SameName(v.Name, name); }))
        return ERROR_FILE_NOT_FOUND;
    return Save(*t.Hive);
}

LSTATUS RegDeleteKey(HKEY key, const char* subKey) {
    TTarget t = Target(key);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    std::vector<std::string> path = SplitPath(subKey);
    if (path.empty()) return ERROR_ACCESS_DENIED;
    const std::string last = path.back();
    path.pop_back();
    TKey* parent = Walk(*t.Key, path);
    TKey* victim = parent ? parent->FindSubKey(last) : nullptr;
    if (!victim) return ERROR_FILE_NOT_FOUND;
    if (!victim->SubKeys.empty()) return ERROR_ACCESS_DENIED;
    parent->RemoveSubKey(last);
    return Save(*t.Hive);
}

LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, char* keyClass,
                     DWORD* classLength, void* lastWriteTime) {
    TTarget t = Target(key, KEY_ENUMERATE_SUB_KEYS);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    if (index >= t.Key->SubKeys.size()) return ERROR_NO_MORE_ITEMS;
    if (keyClass && classLength && *classLength) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    return CopyName(t.Key->SubKeys[index]->Name, name, nameLength);
}

LSTATUS RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameLength, DWORD* reserved, DWORD* type,
                     BYTE* data, DWORD* dataSize) {
    TTarget t = Target(key, KEY_QUERY_VALUE);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    if (index >= t.Key->Values.size()) return ERROR_NO_MORE_ITEMS;
    const TValue& value = t.Key->Values[index];
    if (LSTATUS status = CopyName(value.Name, valueName, valueNameLength); status != ERROR_SUCCESS) return status;
    return CopyData(value, type, data, dataSize);
}

LSTATUS RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                        DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength, DWORD* securityDescriptor, void* lastWriteTime) {
    TTarget t = Target(key, KEY_QUERY_VALUE);
    if (t.Status != ERROR_SUCCESS) return t.Status;
    size_t maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& sub : t.Key->SubKeys) maxSub = std::max(maxSub, sub->Name.size());
    for (const TValue& v : t.Key->Values) {
        maxName = std::max(maxName, v.Name.size());
        maxData = std::max(maxData, v.Data.size());
    }
    if (keyClass && classLength && *classLength) keyClass[0] = 0;
    if (classLength) *classLength = 0;
    if (subKeys) *subKeys = DWORD(t.Key->SubKeys.size());
    if (maxSubKeyLength) *maxSubKeyLength = DWORD(maxSub);
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = DWORD(t.Key->Values.size());
    if (maxValueNameLength) *maxValueNameLength = DWORD(maxName);
    if (maxValueLength) *maxValueLength = DWORD(maxData);
    if (securityDescriptor) *securityDescriptor = 0;
    return ERROR_SUCCESS;
}
