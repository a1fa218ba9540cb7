/*
 * Turns a tree of registry keys into hive text and back again. WriteHive walks the tree depth
 * first and gives each key line its full path, with that key's values right below it. ReadHive
 * first checks that the whole text is acceptable UTF-8, then goes line by line, keeping a current
 * key to which value lines are added. Quote and TLineReader::Quoted are two halves of one escape
 * scheme, and WriteKey and ReadValue two halves of one value format, so a change to one side needs
 * its match in the other. When ReadHive fails, root keeps what was read before the bad line.
 */
#include "platform/win/Registry_Hive.h"

#include <algorithm>
#include <cstring>

// A hive file is UTF-8 text, one item a line:
//   VELMORA REGISTRY HIVE 1
//   key "Software" "Korvex2004"          every key, parents first (the root: "key" alone)
//   value "Left" dword 120               values of the key above: a REG_DWORD,
//   value "" sz "C:\\Program Files"      a REG_SZ (stored with its terminating zero),
//   value "Data" hex:3 0a0b0c            anything else: the type and its bytes
//   end
// Strings are quoted with \\ \" \n \r \t and \xHH for other control bytes and for bytes that
// are not UTF-8. A file without its last line was cut short and is refused whole.

namespace velmora::win::registry {
namespace {

constexpr std::string_view Header = "VELMORA REGISTRY HIVE 1";
constexpr DWORD RegSz = 1;
constexpr DWORD RegDword = 4;

// Folds ASCII letters only. Bytes of multi-byte UTF-8 sequences pass unchanged, so names that
// differ in the case of accented letters stay different names.
char Fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Folding goes to upper case, which decides where punctuation sorts: '_' (0x5F) comes after 'B'
// (0x42), so "ab" precedes "a_". A name that is a prefix of another comes first.
bool NameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

// Length of the UTF-8 sequence starting at text[i], 0 when it is not one.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. A continuation byte (0x80 to 0xBF) in this place matches no
    // pattern and yields 0.
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. E2 82 AC gives 2, then 0x82, then 0x20AC.
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // Smallest code point that needs n bytes, indexed by n. It rejects overlong forms: C0 AF
    // decodes to 0x2F, which is below 0x80.
    static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

const char HexDigits[] = "0123456789abcdef";

// The result never contains a raw line break, which lets ReadHive split the text at '\n' before it
// looks at quotes.
void Quote(std::string& out, std::string_view text) {
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto b = static_cast<unsigned char>(c);
        const size_t n = Utf8Length(text, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (b < 0x20 || b == 0x7F || n == 0) {
            // One byte is escaped at a time and decoding is tried again at the next, so a stray
            // 0xFF becomes \xff and valid text after it stays readable.
            out += "\\x";
            out += HexDigits[b >> 4];
            out += HexDigits[b & 15];
        } else {
            // A valid sequence is copied whole and skipped whole. Stepping by one byte would land
            // on its continuation bytes and escape them.
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        ++i;
    }
    out += '"';
}

// path holds the names from below the root down to key, as views into the tree, so the tree must
// not change during the walk. Values go out before subkeys because a value line belongs to the
// nearest key line above it.
void WriteKey(std::string& out, const TKey& key, std::vector<std::string_view>& path) {
    out += "key";
    for (std::string_view part : path) {
        out += ' ';
        Quote(out, part);
    }
    out += '\n';
    for (const TValue& v : key.Values) {
        out += "value ";
        Quote(out, v.Name);
        // A REG_DWORD of any other size falls through to the hex form, which preserves its exact
        // bytes.
        if (v.Type == RegDword && v.Data.size() == 4) {
            uint32_t n;
            // The number is taken in the machine's byte order, as ReadValue stores it: on a
            // little-endian machine the bytes 78 00 00 00 are written as 120.
            std::memcpy(&n, v.Data.data(), 4);
            out += " dword " + std::to_string(n);
        } else if (v.Type == RegSz && !v.Data.empty() && v.Data.back() == 0 &&
                   v.Data.find('\0') == v.Data.size() - 1) {
            // Only data with a single zero, at its very end, gets here, since the reader adds back
            // exactly one. Empty, unterminated or multi-zero strings are written as hex:1.
            out += " sz ";
            Quote(out, std::string_view(v.Data).substr(0, v.Data.size() - 1));
        } else {
            // With empty data the line ends in the blank after the type, which ReadValue accepts
            // as no bytes.
            out += " hex:" + std::to_string(v.Type) + " ";
            for (char c : v.Data) {
                out += HexDigits[static_cast<unsigned char>(c) >> 4];
                out += HexDigits[static_cast<unsigned char>(c) & 15];
            }
        }
        out += '\n';
    }
    for (const auto& sub : key.SubKeys) {
        path.push_back(sub->Name);
        WriteKey(out, *sub, path);
        path.pop_back();
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the words of one line: quoted strings and bare words.
class TLineReader {
public:
    // Keeps a view of the line, so the text must outlive the reader.
    explicit TLineReader(std::string_view line) : FLine(line) {}

    bool AtEnd() {
        SkipBlanks();
        return FPos >= FLine.size();
    }
    // Only a space ends a word, so a tab becomes part of it. A successful call never yields an
    // empty word; at the end or at a quote it returns false.
    bool Word(std::string& out) {
        SkipBlanks();
        if (FPos >= FLine.size() || FLine[FPos] == '"') return false;
        const size_t start = FPos;
        while (FPos < FLine.size() && FLine[FPos] != ' ') ++FPos;
        out.assign(FLine.substr(start, FPos - start));
        return true;
    }
    // Undoes Quote. out is filled while scanning, so after a failure it may hold part of the
    // string.
    bool Quoted(std::string& out) {
        SkipBlanks();
        if (FPos >= FLine.size() || FLine[FPos] != '"') return false;
        out.clear();
        for (++FPos; FPos < FLine.size(); ++FPos) {
            char c = FLine[FPos];
            if (c == '"') {
                ++FPos;
                // The closing quote must end the line or be followed by a space, so "a"b is
                // refused.
                return FPos >= FLine.size() || FLine[FPos] == ' ';
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (++FPos >= FLine.size()) return false;
            switch (FLine[FPos]) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'x': {
                    // Both digits must lie inside the line. \x1f gives 1 * 16 + 15 = 31, and the
                    // loop's own step then passes the second digit.
                    if (FPos + 2 >= FLine.size()) return false;
                    const int hi = HexValue(FLine[FPos + 1]), lo = HexValue(FLine[FPos + 2]);
                    if (hi < 0 || lo < 0) return false;
                    out += char(hi * 16 + lo);
                    FPos += 2;
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

private:
    void SkipBlanks() {
        while (FPos < FLine.size() && FLine[FPos] == ' ') ++FPos;
    }
    std::string_view FLine;
    size_t FPos = 0;
};

// The value is built aside and added to key only once the whole line has been accepted. Errors
// carry no position; ReadHive appends the line number.
bool ReadValue(TLineReader& reader, TKey& key, std::string& error) {
    TValue value;
    std::string kind;
    if (!reader.Quoted(value.Name) || !reader.Word(kind)) return error = "malformed value", false;
    if (kind == "sz") {
        if (!reader.Quoted(value.Data)) return error = "malformed string", false;
        value.Type = RegSz;
        // Restores the terminating zero that WriteKey left out.
        value.Data += '\0';
    } else if (kind == "dword") {
        std::string digits;
        // Ten digits hold any 32-bit number and cannot overflow std::stoull; 4294967296 passes
        // here and fails the range check below.
        if (!reader.Word(digits) || digits.empty() || digits.size() > 10 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return error = "malformed number", false;
        const uint64_t n = std::stoull(digits);
        if (n > 0xFFFFFFFFu) return error = "number out of range", false;
        const uint32_t n32 = uint32_t(n);
        value.Type = RegDword;
        value.Data.assign(reinterpret_cast<const char*>(&n32), 4);
    } else if (kind.compare(0, 4, "hex:") == 0) {
        const std::string type = kind.substr(4);
        if (type.empty() || type.size() > 10 || !std::all_of(type.begin(), type.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoull(type) > 0xFFFFFFFFu)
            return error = "malformed type", false;
        value.Type = DWORD(std::stoull(type));
        std::string hex;
        // Nothing after the type means an empty value, not an error.
        if (!reader.AtEnd() && !reader.Word(hex)) return error = "malformed bytes", false;
        if (hex.size() % 2) return error = "malformed bytes", false;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
            if (hi < 0 || lo < 0) return error = "malformed bytes", false;
            value.Data += char(hi * 16 + lo);
        }
    } else {
        return error = "unknown value kind '" + kind + "'", false;
    }
    if (!reader.AtEnd()) return error = "extra text after a value", false;
    // The comparison ignores case, so "Left" and "LEFT" under one key are refused.
    if (key.FindValue(value.Name)) return error = "value '" + value.Name + "' appears twice", false;
    key.Values.push_back(std::move(value));
    return true;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    // The sizes must be compared first: this form of std::equal takes no end for b and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

TKey* TKey::FindSubKey(std::string_view name) const {
    for (const auto& sub : SubKeys)
        if (SameName(sub->Name, name)) return sub.get();
    return nullptr;
}

// An existing key is returned with the spelling it already has. ReadHive relies on this to walk
// down a path, creating only the steps that are missing.
TKey& TKey::AddSubKey(std::string_view name) {
    if (TKey* existing = FindSubKey(name)) return *existing;
    // Inserting before the first greater name keeps SubKeys sorted. The keys are held by pointer,
    // so references to them survive the shifting of the vector.
    auto at = std::find_if(SubKeys.begin(), SubKeys.end(), [&](const auto& sub) { return NameLess(name, sub->Name); });
    auto key = std::make_unique<TKey>();
    key->Name = std::string(name);
    return **SubKeys.insert(at, std::move(key));
}

// The whole subtree is destroyed with the key, and pointers into it become invalid.
bool TKey::RemoveSubKey(std::string_view name) {
    return std::erase_if(SubKeys, [&](const auto& sub) { return SameName(sub->Name, name); }) > 0;
}

// The pointer leads into the Values vector, so adding or removing a value can invalidate it.
TValue* TKey::FindValue(std::string_view name) {
    for (TValue& v : Values)
        if (SameName(v.Name, name)) return &v;
    return nullptr;
}

std::string WriteHive(const TKey& root) {
    std::string out(Header);
    out += '\n';
    std::vector<std::string_view> path;
    WriteKey(out, root, path);
    out += "end\n";
    return out;
}

bool ReadHive(std::string_view text, TKey& root, std::string& error) {
    root = TKey();
    for (size_t i = 0; i < text.size();) {
        const size_t n = Utf8Length(text, i);
        const auto b = static_cast<unsigned char>(text[i]);
        if (n == 0 || (b < 0x20 && b != '\n' && b != '\r' && b != '\t')) return error = "not text", false;
        i += n;
    }
    TKey* current = nullptr;
    bool header = false, ended = false;
    size_t lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t eol = text.find('\n', pos);
        // Every line needs its line break, the last one included: a text that stops right after
        // "end" counts as cut short.
        if (eol == std::string_view::npos) return error = "cut short", false;
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string where = " on line " + std::to_string(lineNo);
        // Even an empty line after "end" is refused.
        if (ended) return error = "text after the end" + where, false;
        if (!header) {
            if (line != Header) return error = "not a registry hive", false;
            header = true;
            continue;
        }
        if (line == "end") {
            ended = true;
            continue;
        }
        TLineReader reader(line);
        std::string word;
        if (!reader.Word(word)) return error = "malformed line" + where, false;
        if (word == "key") {
            // Each key line starts again at the root, so "key" alone selects the root itself, and
            // naming a key twice just makes it current again.
            current = &root;
            std::string part;
            while (!reader.AtEnd()) {
                // A backslash separates the steps of a registry path, so it cannot be part of one
                // key's name.
                if (!reader.Quoted(part) || part.empty() || part.find('\\') != std::string::npos)
                    return error = "malformed key" + where, false;
                current = &current->AddSubKey(part);
            }
        } else if (word == "value") {
            if (!current) return error = "value before any key" + where, false;
            if (!ReadValue(reader, *current, error)) return error += where, false;
        } else {
            return error = "malformed line" + where, false;
        }
    }
    if (!ended) return error = header ? "cut short" : "empty", false;
    return true;
}

}  // namespace velmora::win::registry
