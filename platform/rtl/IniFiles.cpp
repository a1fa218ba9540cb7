/*
 * Keeps sections of key=value text behind one typed interface: the typed reads and writes turn
 * numbers, dates and bytes into text and pass it through the virtual ReadString and WriteString.
 * TMemIniFile parses a file once into a list of sections and writes it all back in UpdateFile.
 * TIniFile keeps the raw lines, finds sections and keys by parsing them again at each lookup, and
 * calls Refresh before it reads or edits so that changes made on disk are seen. Both load through
 * LoadLines and save through ReplaceFile, which share the load error text: once LoadLines has set
 * it, ReplaceFile moves the old file aside before saving.
 */
#include "platform/rtl/IniFiles.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// A zero byte is the one sign of binary data looked for; other control characters and any text
// encoding without zero bytes pass.
bool IsText(const TStrings& lines) {
    for (int i = 0; i < lines.Count(); ++i)
        if (lines[i].find('\0') != std::string::npos) return false;
    return true;
}

// Options files are a few kilobytes; anything near this is no options file.
constexpr int64_t MaxIniFileSize = 64 << 20;

// Why the link at fileName is not followed (empty when it leads to a regular file): a person's
// settings file kept elsewhere is read and written through its link, but a link to a device, a
// FIFO or nothing at all is set aside like any file that cannot be read.
std::string UnfollowedLink(const std::string& fileName) {
    // stat follows the link to its end, so info describes the target, and a broken or circular
    // chain fails here.
    struct stat info;
    if (::stat(fileName.c_str(), &info) != 0)
        return "\"" + fileName + "\" is a link that leads nowhere (" + std::strerror(errno) + ")";
    if (S_ISREG(info.st_mode)) return std::string();
    return "\"" + fileName + "\" is a link to " + NonFileKind(info.st_mode) + ", not to a file";
}

// Reads the lines of a file that may be missing or unreadable. A missing file is empty without
// error; for an unreadable one, error tells why and lines stay empty. Nothing blocks: a FIFO or a
// device is refused before a byte is read.
void LoadLines(const std::string& fileName, TStringList& lines, std::string& error) {
    // Cleared first so that a list and an error text used for an earlier load carry nothing over;
    // an empty file name returns with both empty.
    lines.Clear();
    error.clear();
    if (fileName.empty()) return;
    struct stat info;
    // lstat looks at the name itself, so a link shows as a link. ENOENT alone means a missing
    // file; another failure, such as a folder without search rights, goes on to the load below,
    // whose exception gives the reason.
    if (::lstat(fileName.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
    } else if (S_ISLNK(info.st_mode)) {
        error = UnfollowedLink(fileName);
        if (!error.empty()) return;
    }
    try {
        TStringStream bytes(LoadRegularFile(fileName, MaxIniFileSize));
        lines.LoadFromStream(bytes);
    } catch (const Exception& e) {
        // The exception may come after some lines were added, so they are cleared again: an error
        // always goes with empty lines.
        lines.Clear();
        error = e.Message();
        return;
    }
    if (!IsText(lines)) {
        lines.Clear();
        error = "\"" + fileName + "\" is not a text file";
    }
}

// Writes text over fileName; an unreadable file in the way is kept aside, not overwritten, and
// says so on standard error.
void ReplaceFile(const std::string& fileName, const std::string& text, std::string& loadError, TFileAccess access) {
    // The error text comes from the last load. lstat makes a link that leads nowhere count as
    // something in the way, and when nothing has that name any more there is nothing to move.
    if (!loadError.empty()) {
        struct stat info;
        if (::lstat(fileName.c_str(), &info) == 0) {
            const std::string aside = MoveFileAside(fileName);
            std::fprintf(stderr, "IniFile: the file '%s' is unreadable (%s); it was moved to '%s' and starts empty.\n",
                         fileName.c_str(), loadError.c_str(), aside.c_str());
        }
        loadError.clear();
    }
    SaveFileAtomically(fileName, text, access);
}

// Gives 0 to 15 for a digit in either case and -1 for any other character, so callers must test
// for a negative result before combining digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// ---------------------------------------------------------------- TCustomIniFile

void TCustomIniFile::CheckWritable(const std::string& section, const std::string& ident,
                                   const std::string& value) const {
    // The first problem found, in the order section, key, value, is the one reported. A key is
    // tested trimmed because loading trims lines: " ;x" written as a key would come back as a
    // comment, and "[x" could be taken for a header. A zero byte in a value would make the next
    // load refuse the whole file (IsText).
    const char* problem = nullptr;
    if (HasLineBreak(section) || section.find(']') != std::string::npos)
        problem = "section name";
    else if (HasLineBreak(ident) || ident.find('=') != std::string::npos || Trim(ident).empty() ||
             Trim(ident)[0] == '[' || Trim(ident)[0] == ';')
        problem = "key name";
    else if (HasLineBreak(value) || value.find('\0') != std::string::npos)
        problem = "value";
    if (problem)
        throw EIniFileException("Cannot write [" + section + "] " + ident + " to " + FileName() + ": the " + problem +
                                " holds a character an INI file cannot store there");
}

// Serves stores that supply just ReadSection and ReadString. Values are looked up by name, so in
// TIniFile a section with "a=1" and "a=2" gives "a=1" twice, the first match each time.
void TCustomIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
    TStringList keys;
    ReadSection(section, keys);
    TStringsUpdate update(strings);
    strings.Clear();
    for (int i = 0; i < keys.Count(); ++i) strings.Add(keys[i] + "=" + ReadString(section, keys[i], ""));
}

bool TCustomIniFile::SectionExists(const std::string& section) {
    TStringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const std::string& section, const std::string& ident) {
    TStringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}

// Reading with an empty default makes a missing key, an empty value and malformed text all end in
// defaultValue.
int TCustomIniFile::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) {
    return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

void TCustomIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
    WriteString(section, ident, IntToStr(value));
}

// The default travels through ReadInteger as 1 or 0 and comes back through the same test, so "2"
// reads as true and "yes" gives the default.
bool TCustomIniFile::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) {
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

// value is looked at only after the conversion succeeded, so it needs no starting value.
double TCustomIniFile::ReadFloat(const std::string& section, const std::string& ident, double defaultValue) {
    double value;
    return TryStrToFloat(ReadString(section, ident, ""), value) ? value : defaultValue;
}

void TCustomIniFile::WriteFloat(const std::string& section, const std::string& ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(const std::string& section, const std::string& ident, TDateTime defaultValue) {
    TDateTime value;
    return TryStrToDate(ReadString(section, ident, ""), value) ? value : defaultValue;
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& section, const std::string& ident, TDateTime defaultValue) {
    TDateTime value;
    return TryStrToDateTime(ReadString(section, ident, ""), value) ? value : defaultValue;
}

TDateTime TCustomIniFile::ReadTime(const std::string& section, const std::string& ident, TDateTime defaultValue) {
    TDateTime value;
    return TryStrToTime(ReadString(section, ident, ""), value) ? value : defaultValue;
}

// The text follows the date settings in force now, while ReadDate parses with those in force
// later; if they change in between, a stored date may give the default.
void TCustomIniFile::WriteDate(const std::string& section, const std::string& ident, TDateTime value) {
    WriteString(section, ident, DateToStr(value));
}

void TCustomIniFile::WriteDateTime(const std::string& section, const std::string& ident, TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

void TCustomIniFile::WriteTime(const std::string& section, const std::string& ident, TDateTime value) {
    WriteString(section, ident, TimeToStr(value));
}

// Everything is decoded into bytes before the stream is touched, so a bad digit near the end
// leaves nothing half written. "1F" gives hi 1 and lo 15, the byte 31. A missing key and an empty
// value also answer 0.
int TCustomIniFile::ReadBinaryStream(const std::string& section, const std::string& name, TStream& value) {
    const std::string text = ReadString(section, name, "");
    if (text.size() % 2 != 0) return 0;
    std::string bytes(text.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return 0;
        bytes[i] = char(hi * 16 + lo);
    }
    value.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    return int(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const std::string& section, const std::string& name, TStream& value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string bytes(size_t(value.Size() - value.Position()), '\0');
    value.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    std::string text;
    text.reserve(bytes.size() * 2);
    // The unsigned type keeps bytes of 128 and above from becoming negative indexes. The byte 31
    // gives Digits[1] and Digits[15], "1F".
    for (unsigned char c : bytes) {
        text += Digits[c >> 4];
        text += Digits[c & 15];
    }
    WriteString(section, name, text);
}

// ---------------------------------------------------------------- TMemIniFile

TMemIniFile::TMemIniFile(const std::string& fileName) : TCustomIniFile(fileName) { LoadValues(); }

// Frees the section lists without saving: changes made since the last UpdateFile are lost.
TMemIniFile::~TMemIniFile() { Clear(); }

// The section lists are held as plain object pointers, so they must be deleted before the entries
// go. Counting as a change, even when there was nothing to clear, lets UpdateFile replace an
// unreadable file after an explicit Clear.
void TMemIniFile::Clear() {
    FModified = true;
    for (int i = 0; i < FSections.Count(); ++i) delete static_cast<TStringList*>(FSections.Objects(i));
    FSections.Clear();
}

// The list stays in the unique_ptr until AddObject has returned, so an exception there does not
// leak it; release then leaves it to FSections. The name is not checked for duplicates: a header
// repeated in the text makes a second entry, and lookups by name find the first.
TStringList& TMemIniFile::AddSection(const std::string& section) {
    auto lines = std::make_unique<TStringList>();
    lines->SetCaseSensitive(FCaseSensitive);
    FSections.AddObject(section, lines.get());
    return *lines.release();
}

// The result still belongs to FSections and is valid until that section is erased or the contents
// are cleared; null means no such section.
TStringList* TMemIniFile::FindSection(const std::string& section) const {
    const int index = FSections.IndexOf(section);
    return index < 0 ? nullptr : static_cast<TStringList*>(FSections.Objects(index));
}

// The setting must reach both levels, the section names and the lines of each section; AddSection
// passes it on to sections made later.
void TMemIniFile::SetCaseSensitive(bool value) {
    if (value == FCaseSensitive) return;
    FCaseSensitive = value;
    FSections.SetCaseSensitive(value);
    for (int i = 0; i < FSections.Count(); ++i) static_cast<TStringList*>(FSections.Objects(i))->SetCaseSensitive(value);
}

// After a failed load the lines are empty, and so are the contents. FModified is reset last
// because SetStrings goes through Clear, which sets it.
void TMemIniFile::LoadValues() {
    TStringList lines;
    LoadLines(FileName(), lines, FLoadError);
    SetStrings(lines);
    FModified = false;
}

// With reload, unsaved changes are dropped for what the new file holds; without it, the contents
// in memory stay and later writes go to the new name.
void TMemIniFile::Rename(const std::string& fileName, bool reload) {
    SetFileName(fileName);
    if (reload) LoadValues();
}

// Lines before the first header belong to no section and are dropped.
void TMemIniFile::SetStrings(const TStrings& list) {
    Clear();
    TStringList* section = nullptr;
    for (int i = 0; i < list.Count(); ++i) {
        const std::string s = Trim(list[i]);
        if (s.empty() || s[0] == ';') continue;
        // Only a line that also ends in "]" is a header here; "[a] x" is kept as an ordinary line
        // of the current section, whereas ParseProfileLine takes it for a header.
        if (s[0] == '[' && s.back() == ']') {
            section = &AddSection(Trim(s.substr(1, s.size() - 2)));
        } else if (section) {
            // Only the first "=" splits, so "a = b = c" is stored as "a=b = c". A line without "="
            // is kept whole.
            const size_t eq = s.find('=');
            section->Add(eq == std::string::npos ? s : Trim(s.substr(0, eq)) + "=" + Trim(s.substr(eq + 1)));
        }
    }
}

// Appends to list without clearing it, so a caller who wants the contents alone passes an empty
// list.
void TMemIniFile::GetStrings(TStrings& list) const {
    TStringsUpdate update(list);
    for (int i = 0; i < FSections.Count(); ++i) {
        list.Add("[" + FSections[i] + "]");
        list.AddStrings(*static_cast<TStringList*>(FSections.Objects(i)));
        list.Add("");
    }
}

// Quotes around a value are returned as part of it, unlike in TIniFile.
std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) {
    const TStringList* lines = FindSection(section);
    if (!lines) return defaultValue;
    const int index = lines->IndexOfName(ident);
    return index < 0 ? defaultValue : lines->ValueFromIndex(index);
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    // Checked before anything changes, so a refused write leaves the contents and FModified as
    // they were.
    CheckWritable(section, ident, value);
    FModified = true;
    TStringList* lines = FindSection(section);
    if (!lines) lines = &AddSection(section);
    const std::string line = ident + "=" + value;
    const int index = lines->IndexOfName(ident);
    if (index >= 0)
        lines->Put(index, line);
    else
        lines->Add(line);
}

void TMemIniFile::ReadSection(const std::string& section, TStrings& strings) {
    TStringsUpdate update(strings);
    strings.Clear();
    if (const TStringList* lines = FindSection(section))
        for (int i = 0; i < lines->Count(); ++i) strings.Add(lines->Names(i));
}

void TMemIniFile::ReadSections(TStrings& strings) {
    TStringsUpdate update(strings);
    strings.Clear();
    for (int i = 0; i < FSections.Count(); ++i) strings.Add(FSections[i]);
}

// Hands over the stored lines directly, so repeated keys keep their own values and lines without
// "=" appear too, which the inherited lookup by name would not give.
void TMemIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
    TStringsUpdate update(strings);
    strings.Clear();
    if (const TStringList* lines = FindSection(section))
        for (int i = 0; i < lines->Count(); ++i) strings.Add((*lines)[i]);
}

void TMemIniFile::EraseSection(const std::string& section) {
    const int index = FSections.IndexOf(section);
    if (index < 0) return;
    FModified = true;
    // The lines are deleted first, while the entry still holds the pointer to them.
    delete static_cast<TStringList*>(FSections.Objects(index));
    FSections.Delete(index);
}

// A section stays when its last key goes and is then written as a bare header. FModified is set
// only if a key was really removed.
void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    if (TStringList* lines = FindSection(section)) {
        const int index = lines->IndexOfName(ident);
        if (index >= 0) {
            lines->Delete(index);
            FModified = true;
        }
    }
}

void TMemIniFile::UpdateFile() {
    // An unreadable file stays as it is until there is something to put in its place.
    if (!FLoadError.empty() && !FModified) return;
    // From here the file is rewritten whether or not anything changed.
    TStringList list;
    GetStrings(list);
    ReplaceFile(FileName(), list.Text(), FLoadError, FileAccess());
    FModified = false;
}

// ---------------------------------------------------------------- TIniFile

namespace {

// A line of a profile file: a section header, a key line, or neither (comments, blank lines).
struct TProfileLine {
    // Name is filled for Section and Key, Value for Key alone; for Other both stay empty.
    enum { Other, Section, Key } Kind = Other;
    std::string Name;
    std::string Value;
};

// A line without "=" is Other: reads pass over it, but it stays in the file.
TProfileLine ParseProfileLine(const std::string& raw) {
    TProfileLine line;
    const std::string s = Trim(raw);
    if (s.empty() || s[0] == ';') return line;
    if (s[0] == '[') {
        line.Kind = TProfileLine::Section;
        // The name ends at the first "]", or at the end of the line when there is none. In "[ab]
        // x" the "]" is at 3, so two characters from index 1 give "ab" and the rest is ignored.
        line.Name = Trim(s.substr(1, s.find(']') == std::string::npos ? std::string::npos : s.find(']') - 1));
        return line;
    }
    const size_t eq = s.find('=');
    if (eq == std::string::npos) return line;
    line.Kind = TProfileLine::Key;
    line.Name = Trim(s.substr(0, eq));
    line.Value = Trim(s.substr(eq + 1));
    return line;
}

// Profile values may be written in matching single or double quotes.
std::string Unquoted(const std::string& value) {
    // At least two characters are needed so that a lone quote does not count as both ends. One
    // pair is removed, no more.
    const size_t n = value.size();
    if (n >= 2 && (value[0] == '"' || value[0] == '\'') && value[n - 1] == value[0]) return value.substr(1, n - 2);
    return value;
}

}  // namespace

// Reads nothing yet: FLoaded is false, so the first access loads the file through Refresh.
TIniFile::TIniFile(const std::string& fileName) : TCustomIniFile(fileName) {}

// stat follows a link, so a change to its target is noticed. A missing file leaves the stamp at
// its defaults, so a file that appears or disappears also changes the stamp and causes a new read.
void TIniFile::Refresh() {
    TFileStamp stamp;
    struct stat info;
    if (::stat(FileName().c_str(), &info) == 0) {
        stamp.Exists = true;
        stamp.Device = info.st_dev;
        stamp.Inode = info.st_ino;
        stamp.Size = info.st_size;
        stamp.ModifiedSeconds = info.st_mtim.tv_sec;
        stamp.ModifiedNanoseconds = info.st_mtim.tv_nsec;
    }
    // Changes held are not dropped for what the file says meanwhile.
    if (FUnsaved || (FLoaded && stamp == FStamp)) return;
    TStringList lines;
    LoadLines(FileName(), lines, FLoadError);
    FLines.clear();
    for (int i = 0; i < lines.Count(); ++i) FLines.push_back(lines[i]);
    // WriteOut compares against this copy to tell whether a save would change anything.
    FDiskLines = FLines;
    // The stamp was taken before the lines were read, so a write that falls in between leaves it
    // out of date and the next Refresh reads again.
    FStamp = stamp;
    FLoaded = true;
}

// Every edit of FLines must end here: without it the change is neither written nor marked as held,
// and a later Refresh could drop it.
void TIniFile::Save() {
    FUnsaved = FHeld;
    if (!FHeld) WriteOut();
}

// Holding goes on afterwards. Turning it off with HoldSaves(false) writes nothing by itself; held
// changes then wait for this call or the next edit.
void TIniFile::UpdateFile() {
    if (FUnsaved) WriteOut();
}

void TIniFile::CheckWritableFile() {
    try {
        CheckNewFileCanBeMade(FileName());
    } catch (const Exception& e) {
        throw EIniFileException("Unable to write to " + FileName() + ": " + e.Message());
    }
}

void TIniFile::WriteOut() {
    // Must be cleared before the Refresh at the end, which returns at once while it is set. It
    // also means that a failed save gives the changes up, as the next access reads the file again.
    FUnsaved = false;
    // Sections cleared while held and not written again go now, as a clear at once would have.
    for (const std::string& section : FEmptied)
        if (const int header = FindSection(section); header >= 0) {
            // A key written since the clear keeps the section; one with nothing but blank lines
            // goes together with them. If a name is listed twice, the second turn usually finds no
            // header and does nothing.
            const int end = SectionEnd(header);
            bool empty = true;
            for (int i = header + 1; i < end && empty; ++i) empty = Trim(FLines[size_t(i)]).empty();
            if (empty) FLines.erase(FLines.begin() + header, FLines.begin() + end);
        }
    FEmptied.clear();
    // Changes that came back to what the file holds (a section cleared and written again as it
    // was) leave it alone.
    if (FStamp.Exists && FLoadError.empty() && FLines == FDiskLines) return;
    // Each line ends in CR LF, the last one too, whatever line ends the file had before.
    std::string text;
    for (const auto& line : FLines) text += line + "\r\n";
    try {
        ReplaceFile(FileName(), text, FLoadError, FileAccess());
    } catch (const Exception& e) {
        FLoaded = false;  // the next access reads what is really on disk
        throw EIniFileException("Unable to write to " + FileName() + ": " + e.Message());
    }
    // Forces the read even if the new file's stamp happens to equal the old one; Refresh then
    // takes the new stamp and a new FDiskLines.
    FLoaded = false;
    Refresh();
}

// The first header of that name wins, so keys in a later section of the same name are not found.
// The index holds only until FLines changes.
int TIniFile::FindSection(const std::string& section) const {
    for (size_t i = 0; i < FLines.size(); ++i) {
        const TProfileLine line = ParseProfileLine(FLines[i]);
        if (line.Kind == TProfileLine::Section && AnsiSameText(line.Name, Trim(section))) return int(i);
    }
    return -1;
}

// One past the section's last line: the next header or the end of the file. With "[a]", "x=1", ""
// and "[b]", SectionEnd(0) is 3, so blank lines and comments before the next header belong to the
// section.
int TIniFile::SectionEnd(int header) const {
    size_t i = size_t(header) + 1;
    while (i < FLines.size() && ParseProfileLine(FLines[i]).Kind != TProfileLine::Section) ++i;
    return int(i);
}

int TIniFile::FindKey(int header, const std::string& ident) const {
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const TProfileLine line = ParseProfileLine(FLines[size_t(i)]);
        if (line.Kind == TProfileLine::Key && AnsiSameText(line.Name, Trim(ident))) return i;
    }
    return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& defaultValue) {
    Refresh();
    const int header = FindSection(section);
    // A missing section and a missing key both become -1 and give the default.
    const int key = header < 0 ? -1 : FindKey(header, ident);
    if (key < 0) return defaultValue;
    return Unquoted(ParseProfileLine(FLines[size_t(key)]).Value);
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
    CheckWritable(section, ident, value);
    Refresh();
    // The value goes out as given, but reading trims it and drops one pair of matching quotes;
    // outer blanks survive only inside quotes.
    const std::string line = Trim(ident) + "=" + value;
    int header = FindSection(section);
    if (header < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!FLines.empty() && !Trim(FLines.back()).empty()) FLines.push_back("");
        FLines.push_back("[" + section + "]");
        FLines.push_back(line);
    } else if (const int key = FindKey(header, ident); key >= 0) {
        // The same line again changes nothing: the file is not written for it.
        if (FLines[size_t(key)] == line) return;
        // Whole lines are compared and replaced, so writing 1 over "a = 1" turns it into "a=1" and
        // counts as a change.
        FLines[size_t(key)] = line;
    } else {
        // After the section's last line that is not blank, so blank lines keep separating sections.
        int at = SectionEnd(header);
        while (at > header + 1 && Trim(FLines[size_t(at - 1)]).empty()) --at;
        // With "[a]", "x=1", "" and "[b]", at goes from 3 to 2, so the new key follows "x=1" and
        // the blank line still precedes "[b]". In a section without lines it lands right below the
        // header.
        FLines.insert(FLines.begin() + at, line);
    }
    Save();
}

void TIniFile::ReadSection(const std::string& section, TStrings& strings) {
    Refresh();
    TStringsUpdate update(strings);
    strings.Clear();
    if (const int header = FindSection(section); header >= 0) {
        const int end = SectionEnd(header);
        for (int i = header + 1; i < end; ++i) {
            const TProfileLine line = ParseProfileLine(FLines[size_t(i)]);
            if (line.Kind == TProfileLine::Key) strings.Add(line.Name);
        }
    }
}

void TIniFile::ReadSections(TStrings& strings) {
    Refresh();
    TStringList seen;
    // Find needs a sorted list, while strings keeps the file order; so names are collected in
    // both, and a repeated section is listed once, where it first occurs.
    seen.SetSorted(true);
    TStringsUpdate update(strings);
    strings.Clear();
    for (const auto& raw : FLines) {
        const TProfileLine line = ParseProfileLine(raw);
        int at;
        if (line.Kind == TProfileLine::Section && !seen.Find(line.Name, at)) {
            seen.Add(line.Name);
            strings.Add(line.Name);
        }
    }
}

void TIniFile::EraseSection(const std::string& section) {
    Refresh();
    bool changed = false;
    if (const int first = FHeld ? FindSection(section) : -1; first >= 0) {
        // Held, the first header stays while what it holds goes, so a section written again before
        // the save keeps its place in the file; one left empty goes at the save (WriteOut). Later
        // sections of that name go whole.
        bool inFirst = true;
        // After an erase the next line has moved to i, so i advances only past lines that stay.
        // Clearing a in "[a]", "x=1", "", "[b]" leaves "[a]", "", "[b]"; if nothing is written to
        // it, WriteOut removes the first two.
        for (size_t i = size_t(first) + 1; i < FLines.size();) {
            const TProfileLine line = ParseProfileLine(FLines[i]);
            if (line.Kind == TProfileLine::Section) inFirst = false;
            if (line.Kind == TProfileLine::Section && AnsiSameText(line.Name, Trim(section))) {
                FLines.erase(FLines.begin() + long(i), FLines.begin() + SectionEnd(int(i)));
            } else if (inFirst && !Trim(FLines[i]).empty()) {
                FLines.erase(FLines.begin() + long(i));
            } else {
                ++i;
            }
        }
        FEmptied.push_back(section);
        changed = true;
    } else {
        // A file may repeat a section, so the search starts again until none is left; each erase
        // also shifts the indexes found before. Comments and blank lines up to the next header go
        // too.
        for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
            FLines.erase(FLines.begin() + header, FLines.begin() + SectionEnd(header));
            changed = true;
        }
    }
    if (changed) Save();
}

// Removes the first match only and leaves the header, even of a section now empty. When there is
// no such key the file is not written.
void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
    Refresh();
    const int header = FindSection(section);
    const int key = header < 0 ? -1 : FindKey(header, ident);
    if (key < 0) return;
    FLines.erase(FLines.begin() + key);
    Save();
}
