/*
 * Wraps the Windows registry calls around one current key. OpenKey sets that key and its path, and
 * the value methods act on it. Names of keys are resolved through GetBaseKey, from the root key
 * when they begin with a backslash and from the current key otherwise. Typed reads end in GetData
 * and typed writes in PutData, both of which throw ERegistryException on failure, while opening,
 * deleting and querying report failure by their result. FAccess supplies the rights for opening
 * keys and is swapped briefly by methods that need others.
 */
#include "platform/win/Registry.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <cstring>

namespace {

[[noreturn]] void ReadError(const std::string& name) {
    throw ERegistryException("Invalid data type for '" + name + "'");
}

TRegDataType DataTypeToRegData(DWORD type) {
    switch (type) {
        case REG_SZ: return TRegDataType::rdString;
        case REG_EXPAND_SZ: return TRegDataType::rdExpandString;
        case REG_DWORD: return TRegDataType::rdInteger;
        case REG_BINARY: return TRegDataType::rdBinary;
        // Types without a counterpart, such as REG_MULTI_SZ, become rdUnknown. RegDataToDataType
        // turns that into REG_NONE, so the original type does not survive a round trip.
        default: return TRegDataType::rdUnknown;
    }
}

DWORD RegDataToDataType(TRegDataType value) {
    switch (value) {
        case TRegDataType::rdString: return REG_SZ;
        case TRegDataType::rdExpandString: return REG_EXPAND_SZ;
        case TRegDataType::rdInteger: return REG_DWORD;
        case TRegDataType::rdBinary: return REG_BINARY;
        default: return REG_NONE;
    }
}

// "\Software\X" is taken from the root; anything else from the current key.
bool IsRelative(const std::string& key) { return key.empty() || key[0] != '\\'; }
// The Windows calls take subkey paths without the leading separator: "\Software\X" becomes
// "Software\X".
std::string WithoutLeadingSeparator(const std::string& key) { return IsRelative(key) ? key : key.substr(1); }

}  // namespace

// Opens nothing yet. Until a key is opened, relative names start at HKEY_CURRENT_USER.
TRegistry::TRegistry(REGSAM access) : FRootKey(HKEY_CURRENT_USER), FAccess(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY value) {
    if (value == FRootKey) return;
    // The current key belongs to the old root, so it is closed. Setting the same root again keeps
    // it open.
    CloseKey();
    FRootKey = value;
}

void TRegistry::CloseKey() {
    if (FCurrentKey) RegCloseKey(FCurrentKey);
    // Clearing the handle makes a second call harmless, as when the destructor follows an explicit
    // CloseKey.
    FCurrentKey = nullptr;
    FCurrentPath.clear();
}

// Takes over the handle, which CloseKey will close.
void TRegistry::ChangeKey(HKEY value, const std::string& path) {
    CloseKey();
    FCurrentKey = value;
    FCurrentPath = path;
}

HKEY TRegistry::GetBaseKey(bool relative) const { return !FCurrentKey || !relative ? FRootKey : FCurrentKey; }

// Opens a key without making it current. The result is null on failure; otherwise the caller must
// close it.
HKEY TRegistry::GetKey(const std::string& key) {
    HKEY result = nullptr;
    RegOpenKeyEx(GetBaseKey(IsRelative(key)), WithoutLeadingSeparator(key).c_str(), 0, FAccess, &result);
    return result;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    const bool relative = IsRelative(key);
    std::string path = WithoutLeadingSeparator(key);
    HKEY opened = nullptr;
    DWORD disposition = 0;
    // An empty path opens the base key itself, even when creation is allowed.
    const bool ok = !canCreate || path.empty()
                        ? RegOpenKeyEx(GetBaseKey(relative), path.c_str(), 0, FAccess, &opened) == ERROR_SUCCESS
                        : RegCreateKeyEx(GetBaseKey(relative), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess,
                                         nullptr, &opened, &disposition) == ERROR_SUCCESS;
    // On failure the previous key stays current.
    if (!ok) return false;
    // With "Software" current, opening "Korvex2004" records "Software\Korvex2004"; a path from the
    // root replaces the old one.
    if (FCurrentKey && relative) path = FCurrentPath + "\\" + path;
    ChangeKey(opened, path);
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
    const REGSAM previous = FAccess;
    FAccess = KEY_READ;
    const bool ok = OpenKey(key, false);
    // The read-only right applies to this handle alone. Later opens, including those in GetKey,
    // use the earlier rights again.
    FAccess = previous;
    return ok;
}

// RegCreateKeyEx opens a key that already exists, so that case succeeds too. The current key does
// not change, and failure throws, so the only result is true.
bool TRegistry::CreateKey(const std::string& key) {
    HKEY created = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(GetBaseKey(IsRelative(key)), WithoutLeadingSeparator(key).c_str(), 0, nullptr,
                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &created, &disposition) != ERROR_SUCCESS)
        throw ERegistryException("Failed to create key " + key);
    RegCloseKey(created);
    return true;
}

// RegDeleteKey refuses a key that still has subkeys, so the tree is removed from the bottom up. If
// a child cannot be deleted, the final call fails and gives false.
bool TRegistry::DeleteKey(const std::string& key) {
    const bool relative = IsRelative(key);
    const std::string path = WithoutLeadingSeparator(key);
    const HKEY oldKey = FCurrentKey;
    if (HKEY doomed = GetKey(key)) {
        // The child names are relative, so their parent has to be current while they are deleted.
        SetCurrentKey(doomed);
        // KeyNames returns a finished list. Enumerating by index while deleting would shift the
        // indexes and miss keys.
        for (const std::string& sub : KeyNames()) DeleteKey(sub);
        // The old key must be back before the last line, where GetBaseKey resolves path against
        // it.
        SetCurrentKey(oldKey);
        RegCloseKey(doomed);
    }
    return RegDeleteKey(GetBaseKey(relative), path.c_str()) == ERROR_SUCCESS;
}

bool TRegistry::DeleteValue(const std::string& name) { return RegDeleteValue(FCurrentKey, name.c_str()) == ERROR_SUCCESS; }

bool TRegistry::KeyExists(const std::string& key) {
    const REGSAM previous = FAccess;
    // Asks for reading rights only, whatever FAccess holds. A key that exists but cannot be opened
    // with them is reported as missing.
    FAccess = STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
    HKEY found = GetKey(key);
    FAccess = previous;
    if (found) RegCloseKey(found);
    return found != nullptr;
}

bool TRegistry::ValueExists(const std::string& name) {
    TRegDataInfo info;
    return GetDataInfo(name, info);
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    // Resetting first means a failed query leaves zeros, not earlier figures.
    info = TRegKeyInfo();
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxData = 0;
    if (RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                        &maxData, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    info.NumSubKeys = int(subKeys);
    info.MaxSubKeyLen = int(maxSubKey);
    info.NumValues = int(values);
    info.MaxValueLen = int(maxValueName);
    info.MaxDataLen = int(maxData);
    return true;
}

bool TRegistry::HasSubKeys() {
    TRegKeyInfo info;
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

bool TRegistry::GetDataInfo(const std::string& valueName, TRegDataInfo& info) {
    info = TRegDataInfo();
    DWORD type = REG_NONE, size = 0;
    // Without a data buffer the call returns just the type and the size in bytes, which for a
    // string includes any stored terminating zero.
    if (RegQueryValueEx(FCurrentKey, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    info.RegData = DataTypeToRegData(type);
    info.DataSize = int(size);
    return true;
}

// Returns -1 for a missing value, which keeps it apart from an empty one of size 0.
int TRegistry::GetDataSize(const std::string& valueName) {
    TRegDataInfo info;
    return GetDataInfo(valueName, info) ? info.DataSize : -1;
}

// rdUnknown covers both a missing value and a type with no counterpart here.
TRegDataType TRegistry::GetDataType(const std::string& valueName) {
    TRegDataInfo info;
    return GetDataInfo(valueName, info) ? info.RegData : TRegDataType::rdUnknown;
}

std::vector<std::string> TRegistry::KeyNames() {
    std::vector<std::string> names;
    TRegKeyInfo info;
    if (!GetKeyInfo(info)) return names;
    // The reported maximum leaves out the terminating zero, which the enumeration call also
    // writes.
    std::string name(size_t(info.MaxSubKeyLen) + 1, '\0');
    for (DWORD i = 0; i < DWORD(info.NumSubKeys); ++i) {
        // length goes in as the buffer size and comes back as the name's length, so it must be set
        // again for each key.
        DWORD length = DWORD(name.size());
        if (RegEnumKeyEx(FCurrentKey, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            names.emplace_back(name.data(), length);
    }
    return names;
}

std::vector<std::string> TRegistry::ValueNames() {
    std::vector<std::string> names;
    TRegKeyInfo info;
    if (!GetKeyInfo(info)) return names;
    // One more character for the terminating zero, as in KeyNames.
    std::string name(size_t(info.MaxValueLen) + 1, '\0');
    for (DWORD i = 0; i < DWORD(info.NumValues); ++i) {
        DWORD length = DWORD(name.size());
        if (RegEnumValue(FCurrentKey, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            names.emplace_back(name.data(), length);
    }
    return names;
}

void TRegistry::GetKeyNames(TStrings& strings) {
    strings.Clear();
    for (const std::string& name : KeyNames()) strings.Add(name);
}

void TRegistry::GetValueNames(TStrings& strings) {
    strings.Clear();
    for (const std::string& name : ValueNames()) strings.Add(name);
}

// Returns the number of bytes read. It throws for a missing value and also when the data does not
// fit bufferSize, so callers check only the type and, where it matters, a short size.
int TRegistry::GetData(const std::string& name, void* buffer, int bufferSize, TRegDataType& regData) {
    DWORD type = REG_NONE, size = DWORD(bufferSize);
    if (RegQueryValueEx(FCurrentKey, name.c_str(), nullptr, &type, static_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        throw ERegistryException("Failed to get data for '" + name + "'");
    regData = DataTypeToRegData(type);
    return int(size);
}

void TRegistry::PutData(const std::string& name, const void* buffer, int bufferSize, TRegDataType regData) {
    if (RegSetValueEx(FCurrentKey, name.c_str(), 0, RegDataToDataType(regData), static_cast<const BYTE*>(buffer),
                      DWORD(bufferSize)) != ERROR_SUCCESS)
        throw ERegistryException("Failed to set data for '" + name + "'");
}

std::string TRegistry::ReadString(const std::string& name) {
    const int size = GetDataSize(name);
    // A missing or empty value gives an empty string, whereas ReadInteger and ReadFloat throw for
    // a missing one.
    if (size <= 0) return {};
    std::string result(size_t(size), '\0');
    TRegDataType regData;
    GetData(name, result.data(), size, regData);
    if (regData != TRegDataType::rdString && regData != TRegDataType::rdExpandString) ReadError(name);
    // Cuts at the first zero: "abc" stored as 4 bytes gives length 3. Data stored without a zero
    // is still bounded by the one std::string keeps.
    result.resize(std::strlen(result.c_str()));
    return result;
}

int TRegistry::ReadInteger(const std::string& name) {
    int32_t result = 0;
    TRegDataType regData;
    GetData(name, &result, sizeof result, regData);
    if (regData != TRegDataType::rdInteger) ReadError(name);
    return result;
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(const std::string& name) {
    double result = 0;
    TRegDataType regData;
    const int size = GetData(name, &result, sizeof result, regData);
    // The size matters as well as the type: a shorter binary value would fill only part of the
    // double.
    if (regData != TRegDataType::rdBinary || size != int(sizeof result)) ReadError(name);
    return result;
}

int TRegistry::ReadBinaryData(const std::string& name, void* buffer, int bufferSize) {
    TRegDataInfo info;
    if (!GetDataInfo(name, info)) return 0;
    // Types unknown to this class may be read as raw bytes, but strings and integers are refused.
    // The size is checked before anything is written to buffer.
    if ((info.RegData != TRegDataType::rdBinary && info.RegData != TRegDataType::rdUnknown) || info.DataSize > bufferSize)
        ReadError(name);
    TRegDataType regData;
    return GetData(name, buffer, info.DataSize, regData);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    // The extra byte is the terminating zero, which belongs to the stored data of a string: "abc"
    // takes 4 bytes.
    PutData(name, value.c_str(), int(value.size() + 1), TRegDataType::rdString);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
    PutData(name, value.c_str(), int(value.size() + 1), TRegDataType::rdExpandString);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
    // A REG_DWORD is exactly 32 bits. Negative numbers keep their bit pattern, so -1 is stored as
    // 0xFFFFFFFF and read back as -1.
    const int32_t v = value;
    PutData(name, &v, sizeof v, TRegDataType::rdInteger);
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

// Stores the raw bytes of the double, the form and size that ReadFloat insists on.
void TRegistry::WriteFloat(const std::string& name, double value) { PutData(name, &value, sizeof value, TRegDataType::rdBinary); }

void TRegistry::WriteBinaryData(const std::string& name, const void* buffer, int bufferSize) {
    PutData(name, buffer, bufferSize, TRegDataType::rdBinary);
}
