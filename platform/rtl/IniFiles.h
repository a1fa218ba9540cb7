#pragma once
// INI files. TCustomIniFile is the interface every store of sections and keys offers (the
// registry's TRegistryIniFile too): typed values over ReadString/WriteString. TMemIniFile holds
// the whole file in memory and writes it on UpdateFile; TIniFile writes every change through at
// once (or, held, at UpdateFile), keeping the file's other lines and comments as they are. Section and key names compare
// case-insensitively. Files are replaced through a temporary file, never written in place.
//
// A file that cannot be read (missing rights, a folder, a FIFO or a device, bytes that are not
// text, more than 64 MiB) reads as empty: every read gives its default, LoadError() tells why,
// and the file is left alone until a write is asked for; the first save then moves it aside
// (MoveFileAside) before writing the new one. Reading never blocks. A symbolic link is followed
// only to a regular file; a link to anything else, or to nothing, is unreadable in the same way
// (the link is moved aside, what it points at is left alone).
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringList.h"

#include <string>
#include <vector>

class TStream;

class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    // Private for files holding secrets: written 0600 (see SaveFileAtomically).
    TFileAccess FileAccess() const { return FAccess; }
    void SetFileAccess(TFileAccess access) { FAccess = access; }

    // The primitives; a key present with an empty value reads as empty, not as the default.
    virtual std::string ReadString(const std::string& section, const std::string& ident,
                                   const std::string& defaultValue) = 0;
    virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value) = 0;
    // Clears strings, then the key names of the section in file order.
    virtual void ReadSection(const std::string& section, TStrings& strings) = 0;
    // Clears strings, then the section names in file order.
    virtual void ReadSections(TStrings& strings) = 0;
    // Clears strings, then one "name=value" line per key of the section.
    virtual void ReadSectionValues(const std::string& section, TStrings& strings);
    virtual void EraseSection(const std::string& section) = 0;
    virtual void DeleteKey(const std::string& section, const std::string& ident) = 0;
    virtual void UpdateFile() = 0;

    // A section without keys counts as absent.
    virtual bool SectionExists(const std::string& section);
    virtual bool ValueExists(const std::string& section, const std::string& ident);

    // Decimal or hexadecimal ("0x1F", "$1F"); anything else, or a number outside 32 bits,
    // gives the default.
    virtual int ReadInteger(const std::string& section, const std::string& ident, int defaultValue);
    virtual void WriteInteger(const std::string& section, const std::string& ident, int value);
    // An integer: 0 is false, any other is true; text that is no integer ("True") gives the default.
    virtual bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue);
    // Writes "1" or "0".
    virtual void WriteBool(const std::string& section, const std::string& ident, bool value);

    // Numbers with "." as decimal separator, FloatToStr's 15 significant digits when written.
    // Malformed text gives the default.
    virtual double ReadFloat(const std::string& section, const std::string& ident, double defaultValue);
    virtual void WriteFloat(const std::string& section, const std::string& ident, double value);
    // In the process's FormatSettings (DateToStr, DateTimeToStr, TimeToStr); malformed text gives
    // the default.
    virtual TDateTime ReadDate(const std::string& section, const std::string& ident, TDateTime defaultValue);
    virtual TDateTime ReadDateTime(const std::string& section, const std::string& ident, TDateTime defaultValue);
    virtual TDateTime ReadTime(const std::string& section, const std::string& ident, TDateTime defaultValue);
    virtual void WriteDate(const std::string& section, const std::string& ident, TDateTime value);
    virtual void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value);
    virtual void WriteTime(const std::string& section, const std::string& ident, TDateTime value);

    // Bytes written as two upper-case hexadecimal digits each. Reading appends the decoded bytes
    // at the stream's position and answers their count; text that is no such hex gives 0 and
    // leaves the stream as it was.
    virtual int ReadBinaryStream(const std::string& section, const std::string& name, TStream& value);
    // Writes the stream from its position to its end.
    virtual void WriteBinaryStream(const std::string& section, const std::string& name, TStream& value);

protected:
    // Refuses names and values that would change the file's structure when written out
    // (a line break in any of them, "=" in a key, "]" in a section name) with EIniFileException.
    void CheckWritable(const std::string& section, const std::string& ident, const std::string& value) const;
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }

private:
    std::string FFileName;
    TFileAccess FAccess = TFileAccess::Shared;
};

class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(const std::string& fileName);
    ~TMemIniFile() override;

    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) override;
    void ReadSections(TStrings& strings) override;
    void ReadSectionValues(const std::string& section, TStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Writes the whole contents to FileName: "[section]", its lines, an empty line, per section.
    void UpdateFile() override;

    void Clear();
    // The contents as text lines, and the contents replaced by text lines (comments dropped,
    // blanks around names, values and "=" removed).
    void GetStrings(TStrings& list) const;
    void SetStrings(const TStrings& list);
    // Takes a new file name; with reload the contents are read from it.
    void Rename(const std::string& fileName, bool reload);

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    // Empty when the file was read or did not exist; otherwise why it could not be read.
    const std::string& LoadError() const { return FLoadError; }

private:
    TStringList& AddSection(const std::string& section);
    TStringList* FindSection(const std::string& section) const;
    void LoadValues();

    // Section names, each with its lines as the object (owned).
    TStringList FSections;
    std::string FLoadError;
    bool FCaseSensitive = false;
    bool FModified = false;
};

class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(const std::string& fileName);

    // A value in matching single or double quotes reads without them.
    std::string ReadString(const std::string& section, const std::string& ident,
                           const std::string& defaultValue) override;
    // Raises EIniFileException "Unable to write to <file>: <why>" when the file cannot be written.
    void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
    void ReadSection(const std::string& section, TStrings& strings) override;
    void ReadSections(TStrings& strings) override;
    void EraseSection(const std::string& section) override;
    void DeleteKey(const std::string& section, const std::string& ident) override;
    // Writes the changes held (HoldSaves), once, when there are any; otherwise every change is
    // on disk already.
    void UpdateFile() override;
    // Held, changes stay in memory (the file is not read again meanwhile) until UpdateFile; a
    // change that leaves the lines as they were is none.
    void HoldSaves(bool held) { FHeld = held; }
    bool HasUnsavedChanges() const { return FUnsaved; }
    // Raises EIniFileException "Unable to write to <file>: <why>" when a save could not even begin
    // (no new file can be made beside the file); writes nothing.
    void CheckWritableFile();

    const std::string& LoadError() { Refresh(); return FLoadError; }

private:
    struct TFileStamp {
        bool Exists = false;
        unsigned long long Device = 0, Inode = 0;
        long long Size = 0, ModifiedSeconds = 0, ModifiedNanoseconds = 0;
        bool operator==(const TFileStamp&) const = default;
    };
    // Re-reads the file when it changed on disk since it was last read or written.
    void Refresh();
    // The lines changed: written now, or held.
    void Save();
    void WriteOut();
    // Line indexes: the header of the first section named so (-1 none), and the end of its body.
    int FindSection(const std::string& section) const;
    int SectionEnd(int header) const;
    int FindKey(int header, const std::string& ident) const;

    std::vector<std::string> FLines;
    // The lines as the file held them when last read or written.
    std::vector<std::string> FDiskLines;
    TFileStamp FStamp;
    bool FLoaded = false;
    bool FHeld = false;
    bool FUnsaved = false;
    // Sections cleared while held, whose headers wait for the save.
    std::vector<std::string> FEmptied;
    std::string FLoadError;
};
