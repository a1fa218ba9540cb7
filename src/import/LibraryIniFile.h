#pragma once
// The INI files of a folder design library (".DesignLib", ".DsnItm", ".MfcItm"), read once into
// memory for look-ups by section and key. Section and key names match ignoring the case of the
// letters A to Z; the first of two equal keys in a section counts. Lines starting with ";" are
// comments; a value in matching single or double quotes reads without them. A file that is not
// valid UTF-8 is read as windows-1252. A missing section or key reads as empty text.
//
// A file that cannot be read (missing, not a regular file, no rights, too large), that is not 8-bit or UTF-8
// text (a NUL byte, a UTF-16 or UTF-32 byte-order mark) or that holds no section at all reads as
// empty and says why in LoadError: a caller never mistakes it for a file that lists nothing.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

class TLibraryIniFile {
public:
    // Files larger than this are refused: no library file comes near it.
    static constexpr size_t MaxFileSize = 64u << 20;

    explicit TLibraryIniFile(const std::string& FileName);
    // Reads Text as the contents of a file (tests, fuzzing).
    static TLibraryIniFile FromText(std::string_view Text);

    bool SectionExists(std::string_view Section) const;
    std::string ReadString(std::string_view Section, std::string_view Key) const;
    // Empty when the file was read; otherwise why it could not be.
    const std::string& LoadError() const { return FLoadError; }

private:
    TLibraryIniFile() = default;
    // Empty when Bytes were read as INI text; otherwise why not (nothing kept then).
    std::string Parse(std::string_view Bytes);

    using TSection = std::unordered_map<std::string, std::string>;
    std::unordered_map<std::string, TSection> FSections;
    std::string FLoadError;
};

// Text as UTF-8: unchanged when it is valid UTF-8, else read as windows-1252.
std::string LibraryTextToUtf8(std::string_view Text);

}  // namespace velmora
