/*
 * Presents a registry key as an ini file: its subkeys are the sections and their values the
 * entries. Work inside a section goes through InSection, which makes the section the current key
 * of FRegIniFile while a callback runs and then puts the file's own key back. Numbers and binary
 * data may be stored natively or as text. The methods look at the stored type and, for text,
 * either convert it themselves or hand over to TCustomIniFile once the file's key is current
 * again.
 */
#include "platform/win/Registry.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

TRegistryIniFile::TRegistryIniFile(const std::string& fileName, REGSAM access)
    : TCustomIniFile(fileName), FRegIniFile(access) {
    // The key is created only when the access includes the right to create subkeys. A failed open
    // is not reported here; InSection then finds no current key and skips its work.
    FRegIniFile.OpenKey(fileName, (access & KEY_CREATE_SUB_KEY) != 0);
}

// Returns false without running action when the section cannot be opened, so callers set their
// default result beforehand. action must use FRegIniFile directly: a nested section would be
// looked up below this one.
bool TRegistryIniFile::InSection(const std::string& section, bool create, const std::function<void()>& action) {
    TRegistry& reg = FRegIniFile;
    // Without its own key (read-only and missing) the file has no sections at all.
    if (!reg.CurrentKey()) return false;
    // Throws if the key cannot be created. An existing section is left as it is.
    if (create) reg.CreateKey(section);
    HKEY key = reg.GetKey(section);
    if (!key) return false;
    // Runs even when action throws. The old key is made current before the section's handle is
    // closed, so the registry object is not left with a closed handle. It captures the old key, so
    // it must be set up before the switch below.
    struct TRestore {
        TRegistry& Reg;
        HKEY Old, Key;
        ~TRestore() {
            Reg.SetCurrentKey(Old);
            RegCloseKey(Key);
        }
    } restore{reg, reg.CurrentKey(), key};
    reg.SetCurrentKey(key);
    action();
    return true;
}

std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident,
                                         const std::string& defaultValue) {
    std::string result = defaultValue;
    InSection(section, false, [&] {
        // The existence check keeps a stored empty string apart from a missing entry, which gives
        // the default.
        if (FRegIniFile.ValueExists(ident)) result = FRegIniFile.ReadString(ident);
    });
    return result;
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    InSection(section, true, [&] { FRegIniFile.WriteString(ident, value); });
}

void TRegistryIniFile::ReadSection(const std::string& section, TStrings& strings) {
    // Cleared here because the callback does not run for a missing section, and the list must then
    // be empty.
    strings.Clear();
    InSection(section, false, [&] { FRegIniFile.GetValueNames(strings); });
}

// Needs no InSection: the sections are the subkeys of the key that is already current.
void TRegistryIniFile::ReadSections(TStrings& strings) { FRegIniFile.GetKeyNames(strings); }

void TRegistryIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
    TStringsUpdate update(strings);
    strings.Clear();
    InSection(section, false, [&] {
        for (const std::string& name : FRegIniFile.ValueNames()) {
            // Integers are turned into text, so a REG_DWORD "Left" of 120 is listed as "Left=120".
            const bool isInteger = FRegIniFile.GetDataType(name) == TRegDataType::rdInteger;
            strings.Add(name + "=" + (isInteger ? IntToStr(FRegIniFile.ReadInteger(name)) : FRegIniFile.ReadString(name)));
        }
    });
}

// Removes the section together with any keys below it.
void TRegistryIniFile::EraseSection(const std::string& section) { FRegIniFile.DeleteKey(section); }

void TRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    // Passing false means that deleting from a missing section does not create it.
    InSection(section, false, [&] { FRegIniFile.DeleteValue(ident); });
}

// Text such as "120" is converted, and text that is not a number gives the default, as a missing
// entry does.
int TRegistryIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) {
    int result = defaultValue;
    InSection(section, false, [&] {
        if (!FRegIniFile.ValueExists(ident)) return;
        result = FRegIniFile.GetDataType(ident) == TRegDataType::rdString
                     ? StrToIntDef(FRegIniFile.ReadString(ident), defaultValue)
                     : FRegIniFile.ReadInteger(ident);
    });
    return result;
}

void TRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
    InSection(section, true, [&] {
        // An entry keeps its stored form: text stays text. A missing entry has the type rdUnknown
        // and so becomes a REG_DWORD.
        if (FRegIniFile.GetDataType(ident) == TRegDataType::rdString) FRegIniFile.WriteString(ident, IntToStr(value));
        else FRegIniFile.WriteInteger(ident, value);
    });
}

// Shared by the float, date and time readers, which differ only in how they read text. readText is
// called after InSection has returned, because it takes the section name again and that name is
// resolved from the file's own key.
double TRegistryIniFile::ReadNumber(const std::string& section, const std::string& ident, double defaultValue,
                                   const std::function<double()>& readText) {
    double result = defaultValue;
    bool asText = false;
    InSection(section, false, [&] {
        if (!FRegIniFile.ValueExists(ident)) return;
        if (FRegIniFile.GetDataType(ident) == TRegDataType::rdString) asText = true;
        else result = FRegIniFile.ReadFloat(ident);
    });
    return asText ? readText() : result;
}

// Overwrites text with text and stores anything else as a binary double. As in ReadNumber, the
// text form is written only after the section has been left. If the section cannot be opened,
// nothing is written.
void TRegistryIniFile::WriteNumber(const std::string& section, const std::string& ident, double value,
                                   const std::function<void()>& writeText) {
    bool asText = false;
    InSection(section, true, [&] {
        if (FRegIniFile.GetDataType(ident) == TRegDataType::rdString) asText = true;
        else FRegIniFile.WriteFloat(ident, value);
    });
    if (asText) writeText();
}

double TRegistryIniFile::ReadFloat(const std::string& section, const std::string& ident, double defaultValue) {
    return ReadNumber(section, ident, defaultValue, [&] { return TCustomIniFile::ReadFloat(section, ident, defaultValue); });
}
void TRegistryIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
    WriteNumber(section, ident, value, [&] { TCustomIniFile::WriteFloat(section, ident, value); });
}
TDateTime TRegistryIniFile::ReadDate(const std::string& section, const std::string& ident, TDateTime defaultValue) {
    // A natively stored date is the plain double behind TDateTime, so it takes the same path as
    // ReadFloat.
    return ReadNumber(section, ident, defaultValue, [&] { return TCustomIniFile::ReadDate(section, ident, defaultValue); });
}
TDateTime TRegistryIniFile::ReadDateTime(const std::string& section, const std::string& ident, TDateTime defaultValue) {
    return ReadNumber(section, ident, defaultValue, [&] { return TCustomIniFile::ReadDateTime(section, ident, defaultValue); });
}
TDateTime TRegistryIniFile::ReadTime(const std::string& section, const std::string& ident, TDateTime defaultValue) {
    return ReadNumber(section, ident, defaultValue, [&] { return TCustomIniFile::ReadTime(section, ident, defaultValue); });
}
void TRegistryIniFile::WriteDate(const std::string& section, const std::string& ident, TDateTime value) {
    WriteNumber(section, ident, value, [&] { TCustomIniFile::WriteDate(section, ident, value); });
}
void TRegistryIniFile::WriteDateTime(const std::string& section, const std::string& ident, TDateTime value) {
    WriteNumber(section, ident, value, [&] { TCustomIniFile::WriteDateTime(section, ident, value); });
}
void TRegistryIniFile::WriteTime(const std::string& section, const std::string& ident, TDateTime value) {
    WriteNumber(section, ident, value, [&] { TCustomIniFile::WriteTime(section, ident, value); });
}

// Returns the number of bytes copied to value; a missing section or entry copies none and returns
// 0.
int TRegistryIniFile::ReadBinaryStream(const std::string& section, const std::string& name, TStream& value) {
    std::string bytes;
    bool asText = false;
    InSection(section, false, [&] {
        TRegDataInfo info;
        if (!FRegIniFile.GetDataInfo(name, info)) return;
        if (info.RegData == TRegDataType::rdString || info.RegData == TRegDataType::rdExpandString) {
            asText = true;
            return;
        }
        // The buffer gets the stored size before the read, since ReadBinaryData refuses data
        // larger than the buffer.
        bytes.resize(size_t(info.DataSize));
        FRegIniFile.ReadBinaryData(name, bytes.data(), info.DataSize);
    });
    if (asText) return TCustomIniFile::ReadBinaryStream(section, name, value);
    value.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    return int(bytes.size());
}

void TRegistryIniFile::WriteBinaryStream(const std::string& section, const std::string& name, TStream& value) {
    // Takes the stream from its current position to its end, not from its start.
    std::string bytes(size_t(value.Size() - value.Position()), '\0');
    // The stream is read before InSection creates anything, so an exception here leaves the
    // registry untouched.
    value.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    InSection(section, true, [&] { FRegIniFile.WriteBinaryData(name, bytes.data(), int(bytes.size())); });
}
