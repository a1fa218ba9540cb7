/*
 * Reads an INI file into a map of sections, each a map of keys to values, and answers look-ups
 * from that map alone. The constructor loads the bytes with ReadWholeFile and hands them to Parse,
 * which rejects what is not library text, converts the rest to UTF-8 and splits it into lines;
 * FromText enters at Parse directly. Names are upper-cased both when stored and when looked up, so
 * the two sides have to keep using the same conversion. A failure at either stage ends up as a
 * sentence in FLoadError.
 */
#include "src/import/LibraryIniFile.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

// Cuts blanks and control characters, which also removes the CR that a CRLF file leaves at the end
// of each line. The result is a view into Text and lives no longer than Text does.
std::string_view Trimmed(std::string_view Text) {
    size_t begin = 0, end = Text.size();
    while (begin < end && (unsigned char)Text[begin] <= ' ') ++begin;
    while (end > begin && (unsigned char)Text[end - 1] <= ' ') --end;
    return Text.substr(begin, end - begin);
}

// Decodes each sequence instead of only checking the bit patterns. The bytes C3 A9 give cp = 3
// from the lead byte, then (3 << 6) | 0x29 = 0xE9, a valid two-byte character.
bool IsValidUtf8(std::string_view Text) {
    size_t i = 0;
    while (i < Text.size()) {
        const unsigned char c = Text[i];
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid; the test also keeps the loop below
        // inside Text.
        if (i + extra >= Text.size()) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = Text[i + k];
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

bool ReadWholeFile(const std::string& FileName, std::string& Bytes, std::string& Error) {
    // Only a regular file is opened: opening a FIFO waits for a writer, and a device may act on
    // being opened. The open is non-blocking as well, and the type checked again on what it
    // opened, should the path have changed in between; a regular file reads the same either way.
    struct stat before;
    if (::stat(FileName.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        Error = "\"" + FileName + "\" is not a file";
        return false;
    }
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Error = "\"" + FileName + "\" cannot be read: " + std::strerror(errno);
        return false;
    }
    struct stat info;
    // From here on the descriptor is open, so failures set ok instead of returning, and every path
    // reaches the close below.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        Error = "\"" + FileName + "\" cannot be read: " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        Error = "\"" + FileName + "\" is not a file";
        ok = false;
    } else if (size_t(info.st_size) > TLibraryIniFile::MaxFileSize) {
        Error = "\"" + FileName + "\" is too large (" + std::to_string(info.st_size) + " bytes; at most " +
                std::to_string(TLibraryIniFile::MaxFileSize >> 20) + " MiB)";
        ok = false;
    }
    if (ok) {
        Bytes.resize(size_t(info.st_size));
        size_t done = 0;
        // A read may deliver less than asked for, so the loop goes on until the size found by
        // fstat is reached; an interrupted read is simply repeated.
        while (done < Bytes.size()) {
            const ssize_t got = ::read(fd, Bytes.data() + done, Bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                Error = "\"" + FileName + "\" cannot be read: " + std::strerror(errno);
                ok = false;
                break;
            }
            // The file became shorter since fstat; the resize below drops the part of the buffer
            // that was not filled.
            if (got == 0) break;
            done += size_t(got);
        }
        Bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

// Why Bytes are not the text of a library file; empty when they are.
std::string NotLibraryText(std::string_view Bytes) {
    // Longest marks first: the UTF-32 little-endian mark begins with the UTF-16 one.
    static const std::pair<std::string_view, const char*> marks[] = {
        {std::string_view("\xFF\xFE\0\0", 4), "UTF-32"},
        {std::string_view("\0\0\xFE\xFF", 4), "UTF-32"},
        {"\xFF\xFE", "UTF-16"},
        {"\xFE\xFF", "UTF-16"},
    };
    for (const auto& [mark, encoding] : marks)
        if (Bytes.starts_with(mark)) return std::string("is ") + encoding + " text, not the 8-bit or UTF-8 text of a library file";
    // Checked after the marks, because UTF-16 and UTF-32 text usually holds NUL bytes too and
    // would otherwise get the vaguer message.
    if (Bytes.find('\0') != std::string_view::npos) return "is not text";
    return {};
}

}  // namespace

std::string LibraryTextToUtf8(std::string_view Text) {
    // The choice is made for the text as a whole: a single invalid sequence makes all of it read
    // as windows-1252.
    return IsValidUtf8(Text) ? std::string(Text) : rtl::Cp1252ToUtf8(Text);
}

TLibraryIniFile::TLibraryIniFile(const std::string& FileName) {
    std::string bytes;
    if (!ReadWholeFile(FileName, bytes, FLoadError)) return;
    if (const std::string problem = Parse(bytes); !problem.empty()) FLoadError = "\"" + FileName + "\" " + problem;
}

TLibraryIniFile TLibraryIniFile::FromText(std::string_view Text) {
    TLibraryIniFile file;
    if (const std::string problem = file.Parse(Text); !problem.empty()) file.FLoadError = "The text " + problem;
    return file;
}

std::string TLibraryIniFile::Parse(std::string_view Bytes) {
    if (std::string problem = NotLibraryText(Bytes); !problem.empty()) return problem;
    std::string text = LibraryTextToUtf8(Bytes);
    // The views below point into text, so it has to outlive the loop; what is kept is copied into
    // FSections.
    std::string_view rest = text;
    // The UTF-8 byte-order mark would otherwise stand before the "[" of the first line and hide
    // that section header.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    TSection* section = nullptr;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        std::string_view line = Trimmed(rest.substr(0, end));
        // The last line may lack its line feed; then all of the rest is consumed, which ends the
        // loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string_view::npos) continue;
            // A header that occurs again continues the section already stored, so its keys are
            // merged with the earlier ones.
            section = &FSections[UpperCase(Trimmed(line.substr(1, close - 1)))];
            continue;
        }
        if (!section) continue;
        // The first "=" divides key from value, so a value may hold more of them: "Comment=R=10k"
        // gives the key COMMENT and the value "R=10k".
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view value = Trimmed(line.substr(equals + 1));
        // The size test keeps a lone quote character from counting as both the opening and the
        // closing one. Blanks inside the quotes stay, because trimming happened before.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        // try_emplace leaves an existing key alone, which is what makes the first of two equal
        // keys count.
        section->try_emplace(UpperCase(Trimmed(line.substr(0, equals))), value);
    }
    if (FSections.empty()) return "holds no section";
    return {};
}

bool TLibraryIniFile::SectionExists(std::string_view Section) const { return FSections.contains(UpperCase(Section)); }

// A key present with an empty value gives the same result as a missing one; callers that need to
// tell a section's presence use SectionExists.
std::string TLibraryIniFile::ReadString(std::string_view Section, std::string_view Key) const {
    const auto section = FSections.find(UpperCase(Section));
    if (section == FSections.end()) return {};
    const auto value = section->second.find(UpperCase(Key));
    return value == section->second.end() ? std::string() : value->second;
}

}  // namespace velmora
