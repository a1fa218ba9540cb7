#pragma once
// The registry, kept in one file per hive (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE) in the registry folder under the special-folder root. Key paths use "\"
// and, like value names, compare ignoring case. Every change rewrites its hive file through a
// temporary file and a rename; a file changed by another process is read again before the next
// use. A hive file that is cut short or not text is moved aside (".bad"), reported on stderr,
// and the hive starts empty.
//
// The functions answer the system's error codes (WinError.h). TRegistry is the runtime's class
// over them, raising ERegistryException where the runtime's does; TRegistryIniFile offers a
// registry key through the INI-file interface.
#include "platform/rtl/IniFiles.h"
#include "platform/win/WinError.h"
#include "platform/win/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

using REGSAM = DWORD;
using LSTATUS = LONG;

extern const HKEY HKEY_CLASSES_ROOT;
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_LOCAL_MACHINE;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM STANDARD_RIGHTS_READ = 0x00020000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key (never creates one): ERROR_FILE_NOT_FOUND when it is missing.
LSTATUS RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
LSTATUS RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, REGSAM access,
                       void* securityAttributes, HKEY* result, DWORD* disposition);
LSTATUS RegCloseKey(HKEY key);
LSTATUS RegFlushKey(HKEY key);
// With data nil only the type and size are answered; a buffer too small answers ERROR_MORE_DATA
// and the size needed. REG_SZ data includes its terminating zero.
LSTATUS RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LSTATUS RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LSTATUS RegDeleteValue(HKEY key, const char* valueName);
// Only a key without subkeys can be deleted (ERROR_ACCESS_DENIED otherwise).
LSTATUS RegDeleteKey(HKEY key, const char* subKey);
// nameLength: the buffer's size in characters on entry, the name's length on return.
LSTATUS RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, char* keyClass,
                     DWORD* classLength, void* lastWriteTime);
LSTATUS RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameLength, DWORD* reserved, DWORD* type,
                     BYTE* data, DWORD* dataSize);
LSTATUS RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classLength, DWORD* reserved, DWORD* subKeys,
                        DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                        DWORD* maxValueLength, DWORD* securityDescriptor, void* lastWriteTime);

namespace velmora::win {
// Forgets what was read of the hive files, so the next use reads them again (as a new process would).
void DiscardRegistryCache();
}  // namespace velmora::win

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
    int NumSubKeys = 0;
    int MaxSubKeyLen = 0;
    int NumValues = 0;
    int MaxValueLen = 0;
    int MaxDataLen = 0;
};

struct TRegDataInfo {
    TRegDataType RegData = TRegDataType::rdUnknown;
    int DataSize = 0;
};

class TRegistry {
public:
    explicit TRegistry(REGSAM access = KEY_ALL_ACCESS);
    virtual ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    // Closes the current key.
    void SetRootKey(HKEY value);
    HKEY CurrentKey() const { return FCurrentKey; }
    const std::string& CurrentPath() const { return FCurrentPath; }
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM value) { FAccess = value; }

    // A key starting with "\" is taken from the root, any other from the current key (or the
    // root when none is open). On success the key becomes the current key.
    bool OpenKey(const std::string& key, bool canCreate);
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey();
    // Raises ERegistryException "Failed to create key <key>" when it cannot.
    bool CreateKey(const std::string& key);
    // Deletes the key with all its subkeys.
    bool DeleteKey(const std::string& key);
    bool DeleteValue(const std::string& name);
    bool KeyExists(const std::string& key);
    bool ValueExists(const std::string& name);
    bool HasSubKeys();
    bool GetKeyInfo(TRegKeyInfo& info);
    bool GetDataInfo(const std::string& valueName, TRegDataInfo& info);
    // -1 when the value does not exist.
    int GetDataSize(const std::string& valueName);
    TRegDataType GetDataType(const std::string& valueName);
    void GetKeyNames(TStrings& strings);
    void GetValueNames(TStrings& strings);
    std::vector<std::string> KeyNames();
    std::vector<std::string> ValueNames();

    // Missing value: empty. Not a string: ERegistryException "Invalid data type for '<name>'".
    std::string ReadString(const std::string& name);
    // Missing value: ERegistryException "Failed to get data for '<name>'"; not an integer:
    // "Invalid data type for '<name>'".
    int ReadInteger(const std::string& name);
    bool ReadBool(const std::string& name);
    double ReadFloat(const std::string& name);
    // The bytes of a binary value into buffer; 0 when the value is missing.
    int ReadBinaryData(const std::string& name, void* buffer, int bufferSize);
    // Failures raise ERegistryException "Failed to set data for '<name>'".
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int value);
    // Stored as an integer, 1 or 0.
    void WriteBool(const std::string& name, bool value);
    void WriteFloat(const std::string& name, double value);
    void WriteBinaryData(const std::string& name, const void* buffer, int bufferSize);

protected:
    void ChangeKey(HKEY value, const std::string& path);
    HKEY GetBaseKey(bool relative) const;
    HKEY GetKey(const std::string& key);
    void SetCurrentKey(HKEY value) { FCurrentKey = value; }
    int GetData(const std::string& name, void* buffer, int bufferSize, TRegDataType& regData);
    void PutData(const std::string& name, const void* buffer, int bufferSize, TRegDataType regData);

private:
    friend class TRegistryIniFile;

    HKEY FRootKey;
    HKEY FCurrentKey = nullptr;
    std::string FCurrentPath;
    REGSAM FAccess;
};

// The INI-file interface over the registry: the key FileName under HKEY_CURRENT_USER (created
// unless the access is read-only) holds one subkey per section and one value per key.
// Integers are stored as integers, floats and dates as 8-byte binary numbers, unless the value
// is a string already, which then stays a string.
class TRegistryIniFile : public TCustomIniFile {
public:
    explicit TRegistryIniFile(const std::string& fileName, REGSAM access = KEY_ALL_ACCESS);

    // The registry object: its root key may be changed before use.
    TRegistry& RegIniFile() { return FRegIniFile; }

    // A value that is not a string raises ERegistryException "Invalid data type for '<ident>'".
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) override;
    void ReadSections(TStrings& strings) override;
    // Integers are listed as their decimal text.
    void ReadSectionValues(const std::string& section, TStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Every change is in the registry already.
    void UpdateFile() override {}

    // A string value is read as text (malformed text gives the default).
    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) override;
    void WriteInteger(const std::string& section, const std::string& ident, int value) override;
    double ReadFloat(const std::string& section, const std::string& ident, double defaultValue) override;
    void WriteFloat(const std::string& section, const std::string& ident, double value) override;
    TDateTime ReadDate(const std::string& section, const std::string& ident, TDateTime defaultValue) override;
    TDateTime ReadDateTime(const std::string& section, const std::string& ident, TDateTime defaultValue) override;
    TDateTime ReadTime(const std::string& section, const std::string& ident, TDateTime defaultValue) override;
    void WriteDate(const std::string& section, const std::string& ident, TDateTime value) override;
    void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value) override;
    void WriteTime(const std::string& section, const std::string& ident, TDateTime value) override;
    // Binary values as their bytes; a string value as hexadecimal text.
    int ReadBinaryStream(const std::string& section, const std::string& name, TStream& value) override;
    void WriteBinaryStream(const std::string& section, const std::string& name, TStream& value) override;

private:
    // Runs action with the section's key as the current key; false when the section is missing
    // (and create is not asked for).
    bool InSection(const std::string& section, bool create, const std::function<void()>& action);
    // A binary number, or for a string value what readText (TCustomIniFile's reading) makes of it.
    double ReadNumber(const std::string& section, const std::string& ident, double defaultValue,
                      const std::function<double()>& readText);
    // A binary number, unless the value is a string already: then writeText writes it as text.
    void WriteNumber(const std::string& section, const std::string& ident, double value,
                     const std::function<void()>& writeText);

    TRegistry FRegIniFile;
};
