/*
 * Implements the text and integer helpers of a runtime library over UTF-8 strings held as bytes.
 * Two families run side by side: the plain case functions touch ASCII letters only, while the Ansi
 * ones decode code points and fold them through UpperCp or LowerCp. Positions, counts and lengths
 * are in bytes, and a malformed byte survives case mapping unchanged. Integer reading funnels into
 * ParseInteger, around which thin wrappers report failure by a false result, an EConvertError or a
 * default value. Hex writing funnels into Hex in the same way.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/com/WideString.h"
#include "platform/rtl/Unicode.h"

#include <algorithm>
#include <limits>

TFormatSettings FormatSettings;

// Builds a fresh value and leaves the global FormatSettings alone. Fields not assigned here keep
// whatever a default-constructed TFormatSettings gives them.
TFormatSettings TFormatSettings::Invariant() {
    TFormatSettings s;
    s.CurrencyString = "\xC2\xA4";  // the generic currency sign
    s.DateSeparator = '/';
    s.ShortDateFormat = "MM/dd/yyyy";
    s.LongDateFormat = "dddd, dd MMMM yyyy";
    s.ShortTimeFormat = "HH:mm";
    s.LongTimeFormat = "HH:mm:ss";
    return s;
}

namespace {

// The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be negative
// there and would be trimmed as blanks.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

// Case pairs whose two letters have UTF-8 forms of the same length, so that folding
// never moves a byte offset (StringReplace relies on it).
char32_t UpperCp(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // U+00F7 is the division sign, sitting among the small letters without a capital. U+00FF has
    // its capital outside this block, hence the next line.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    // In these blocks the capital has the even code, so clearing the low bit finds it: U+0101
    // gives U+0100. The dotted capital and dotless small i, U+0130 and U+0131, stay out because
    // their ASCII partners take one byte instead of two.
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c & ~char32_t(1);
    // Here the capital has the odd code, so a small letter steps down by one: U+013A gives U+0139.
    // The low-bit trick of the line above would pair the wrong letters.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c : c - 1;
    // Final sigma U+03C2 shares the capital U+03A3 with the ordinary sigma U+03C3; subtracting
    // 0x20 would give the unassigned U+03A2.
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? 0x3A3 : c - 0x20;
    if (c == 0x3AC) return 0x386;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if (c == 0x3CC) return 0x38C;
    if (c == 0x3CD || c == 0x3CE) return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if ((c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) return c & ~char32_t(1);
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c : c - 1;
    if (c == 0x4CF) return 0x4C0;
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return c & ~char32_t(1);
    return c;
}

// Mirrors UpperCp range by range, except that capital sigma comes back as U+03C3 and never as the
// final form. A new pair belongs in both functions, since comparisons fold down while
// StringReplace folds up.
char32_t LowerCp(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c == 0x178) return 0xFF;
    if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if ((c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F)) return c | 1;
    if (c >= 0x4C1 && c <= 0x4CE) return (c & 1) ? c + 1 : c;
    if (c == 0x4C0) return 0x4CF;
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF)) return c | 1;
    return c;
}

// Maps every well-formed code point; malformed bytes are copied as they are.
template <class TMap>
std::string MapCodePoints(std::string_view s, TMap map) {
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t start = pos;
        if (static_cast<unsigned char>(s[pos]) < 0x80) {
            // The result is cut to one char, so a map passed in must keep ASCII within ASCII;
            // UpperCp and LowerCp both do.
            out += char(map(char32_t(static_cast<unsigned char>(s[pos++]))));
            continue;
        }
        const char32_t cp = velmora::rtl::DecodeUtf8(s, pos);
        const char32_t mapped = map(cp);
        // An unchanged code point is copied from its source bytes, not encoded again. Otherwise a
        // malformed byte that decodes to U+FFFD would grow into the three bytes of that character.
        if (mapped != cp)
            velmora::rtl::AppendUtf8(out, mapped);
        else
            out.append(s.substr(start, pos - start));
    }
    return out;
}

// Next code point with its folded form; a malformed byte stands for itself.
struct TCpReader {
    std::string_view Text;
    size_t Pos = 0;
    bool AtEnd() const { return Pos >= Text.size(); }
    // Must not be called at the end of the text, as it reads the byte at Pos without a check.
    char32_t Next() {
        const auto b = static_cast<unsigned char>(Text[Pos]);
        if (b < 0x80) {
            ++Pos;
            return b;
        }
        const size_t start = Pos;
        const char32_t cp = velmora::rtl::DecodeUtf8(Text, Pos);
        // A genuine U+FFFD takes three bytes, so one that consumed a single byte marks a malformed
        // one. Adding the byte to 0x110000 keeps different bad bytes distinct in comparisons: 0xFF
        // becomes 0x1100FF, which LowerCp leaves alone.
        if (cp == 0xFFFD && Pos - start == 1) return 0x110000 + b;  // above every code point
        return cp;
    }
};

int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Being noreturn, it lets StrToInt and StrToInt64 leave their result uninitialised until a parse
// has succeeded.
[[noreturn]] void RaiseInvalidInteger(std::string_view s) {
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

// The integer reader behind StrToInt and StrToInt64; `bits` is 32 or 64.
bool ParseInteger(std::string_view s, int bits, int64_t& value) {
    // Accepts leading spaces, one optional sign, then decimal digits or a hex number introduced by
    // $, x or 0x. Trailing blanks make the text invalid, and value is written only on success.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Catches an empty text as well as a sign or hex prefix with no digits after it.
    if (i >= s.size()) return false;
    // Largest magnitude allowed. Hex may fill all the bits, while decimal stops at the signed
    // maximum, plus one for a negative number so that -2147483648 is accepted in 32 bits.
    const uint64_t limit = hex ? (bits == 32 ? 0xFFFFFFFFull : ~0ull)
                               : (bits == 32 ? 0x7FFFFFFFull : uint64_t(std::numeric_limits<int64_t>::max())) +
                                     (negative ? 1 : 0);
    const unsigned base = hex ? 16 : 10;
    uint64_t acc = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9')
            d = unsigned(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = unsigned(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = unsigned(c - 'A' + 10);
        else
            return false;
        // Tests before multiplying, so acc never wraps. For 2147483648 in 32 bits, acc is
        // 214748364 and d is 8; (2147483647 - 8) / 10 is 214748363, which is smaller, so the text
        // is refused.
        if (acc > (limit - d) / base) return false;
        acc = acc * base + d;
    }
    // A 32-bit hex number is a bit pattern: sign extension turns $FFFFFFFF into -1 rather than
    // 4294967295. A minus sign is applied afterwards, so -$FFFFFFFF gives 1.
    if (hex && bits == 32) acc = uint64_t(int64_t(int32_t(uint32_t(acc))));
    // Negating while still unsigned avoids signed overflow for the lowest 64-bit value, whose
    // magnitude has no positive int64_t.
    value = negative ? int64_t(0 - acc) : int64_t(acc);
    return true;
}

// Collects digits from the lowest up and reverses them at the end. The loop runs at least once, so
// zero gives "0"; digits is a minimum width, padded up to 32, and never cuts a longer number.
std::string Hex(uint64_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    do {
        out += kDigits[value & 15];
        value >>= 4;
    } while (value != 0);
    if (digits > 32) digits = 32;
    while (int(out.size()) < digits) out += '0';
    std::reverse(out.begin(), out.end());
    return out;
}

}  // namespace

// ---- Text ----------------------------------------------------------------------------

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b])) ++b;
    while (e > b && IsBlankOrControl(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlankOrControl(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlankOrControl(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapCodePoints(s, UpperCp); }
std::string AnsiLowerCase(std::string_view s) { return MapCodePoints(s, LowerCp); }

// Orders by unsigned byte value, with the result narrowed to -1, 0 or 1.
int CompareStr(std::string_view a, std::string_view b) {
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Only the sign of the result is meaningful, since a mismatch returns the byte difference. Folding
// goes to upper case here but to lower case in AnsiCompareText, so the orders differ: "_" (0x5F)
// comes after "A" (0x41) here and before "a" (0x61) there. A list sorted by one must not be
// searched by the other.
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return int(x) - int(y);
    }
    return Sign(int64_t(a.size()) - int64_t(b.size()));
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }
bool SameStr(std::string_view a, std::string_view b) { return a == b; }

int AnsiCompareText(std::string_view a, std::string_view b) {
    // ASCII characters, the common case (keys, GUIDs), fold without decoding; the first other
    // byte of either text goes to the decoding loop, as folding may bring it into ASCII.
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) >= 0x80) break;
        if (ca == cb) continue;
        const char32_t lx = LowerCp(ca), ly = LowerCp(cb);
        if (lx != ly) return lx < ly ? -1 : 1;
    }
    // Everything before i was ASCII in both texts, so both readers start on a character boundary.
    // If the shared length ran out instead, this only decides which text is longer.
    TCpReader x{a, i}, y{b, i};
    while (!x.AtEnd() && !y.AtEnd()) {
        const char32_t cx = LowerCp(x.Next()), cy = LowerCp(y.Next());
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return x.AtEnd() ? (y.AtEnd() ? 0 : -1) : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

// Case is a tie-breaker over the whole text: "a" comes before "A", yet "A" still comes before "b".
int AnsiCompareStr(std::string_view a, std::string_view b) {
    if (const int folded = AnsiCompareText(a, b); folded != 0) return folded;
    TCpReader x{a}, y{b};
    // Testing x alone is enough: texts that compare equal when folded have the same number of code
    // points, so y ends together with it.
    while (!x.AtEnd()) {
        const char32_t cx = x.Next(), cy = y.Next();
        if (cx != cy) return LowerCp(cx) == cx ? -1 : 1;
    }
    return 0;
}

bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags) {
    // An empty pattern would match at every position without moving from forward, and replacing
    // all would never end.
    if (oldPattern.empty()) return std::string(s);
    const bool ignoreCase = (flags & rfIgnoreCase) != 0;
    const std::string foldedText = ignoreCase ? AnsiUpperCase(s) : std::string();
    const std::string foldedPattern = ignoreCase ? AnsiUpperCase(oldPattern) : std::string();
    // The search runs on the folded copy, but the output is cut from s at the same offsets. This
    // holds only while folding keeps byte lengths.
    const std::string_view text = ignoreCase ? std::string_view(foldedText) : s;
    const std::string_view pattern = ignoreCase ? std::string_view(foldedPattern) : oldPattern;
    std::string out;
    size_t from = 0;
    while (from <= s.size()) {
        const size_t at = text.find(pattern, from);
        if (at == std::string_view::npos) break;
        out.append(s.substr(from, at - from));
        out.append(newPattern);
        // Continues behind the match, so inserted text is not searched again and matches do not
        // overlap: replacing all "aa" in "aaa" with "b" gives "ba".
        from = at + oldPattern.size();
        if (!(flags & rfReplaceAll)) break;
    }
    out.append(s.substr(std::min(from, s.size())));
    return out;
}

// Positions count from 1 and 0 means not found. The result is measured from the start of s, not
// from offset.
size_t Pos(std::string_view subStr, std::string_view s, size_t offset) {
    if (subStr.empty() || offset < 1 || offset > s.size()) return 0;
    const size_t at = s.find(subStr, offset - 1);
    return at == std::string_view::npos ? 0 : at + 1;
}

std::string Copy(std::string_view s, int64_t index, int64_t count) {
    // A start before the text moves to 1 without shortening count: index -1 with count 2 on "abc"
    // gives "ab".
    if (index < 1) index = 1;
    if (count <= 0 || index > int64_t(s.size())) return {};
    // Limits count to what remains before adding anything to it, so a huge count cannot overflow.
    // For "hello", index 4 and count 10, the minimum of 10 and 5 - 4 + 1 = 2 gives "lo".
    return std::string(s.substr(size_t(index - 1), size_t(std::min<int64_t>(count, int64_t(s.size()) - index + 1))));
}

std::string StringOfChar(char c, int64_t count) { return count > 0 ? std::string(size_t(count), c) : std::string(); }

std::string QuotedStr(std::string_view s, char quote) {
    std::string out(1, quote);
    for (char c : s) {
        out += c;
        if (c == quote) out += c;
    }
    out += quote;
    return out;
}

// Undoes QuotedStr: a doubled quote becomes one, and the first single quote ends the result,
// dropping whatever follows. Text that does not begin with the quote is returned unchanged.
std::string AnsiDequotedStr(std::string_view s, char quote) {
    if (s.empty() || s[0] != quote) return std::string(s);
    std::string out;
    size_t i = 1;
    for (; i < s.size(); ++i) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                out += quote;
                ++i;
                continue;
            }
            return out;
        }
        out += s[i];
    }
    // No closing quote: the text was not quoted after all.
    return std::string(s);
}

// ---- Integers ------------------------------------------------------------------------

std::string IntToStr(int64_t value) { return std::to_string(value); }
std::string UIntToStr(uint64_t value) { return std::to_string(value); }
// Going through uint32_t keeps a negative number at eight digits: -1 gives FFFFFFFF, where
// widening the sign to 64 bits would give sixteen.
std::string IntToHex(int32_t value, int digits) { return Hex(uint32_t(value), digits); }
std::string IntToHex(int64_t value, int digits) { return Hex(uint64_t(value), digits); }
std::string IntToHex(uint32_t value, int digits) { return Hex(value, digits); }
std::string IntToHex(uint64_t value, int digits) { return Hex(value, digits); }

bool TryStrToInt(std::string_view s, int32_t& value) {
    int64_t v;
    if (!ParseInteger(s, 32, v)) return false;
    value = int32_t(v);
    return true;
}

bool TryStrToInt64(std::string_view s, int64_t& value) { return ParseInteger(s, 64, value); }

int32_t StrToInt(std::string_view s) {
    int32_t v;
    if (!TryStrToInt(s, v)) RaiseInvalidInteger(s);
    return v;
}

int64_t StrToInt64(std::string_view s) {
    int64_t v;
    if (!TryStrToInt64(s, v)) RaiseInvalidInteger(s);
    return v;
}

int32_t StrToIntDef(std::string_view s, int32_t defaultValue) {
    int32_t v;
    return TryStrToInt(s, v) ? v : defaultValue;
}

int64_t StrToInt64Def(std::string_view s, int64_t defaultValue) {
    int64_t v;
    return TryStrToInt64(s, v) ? v : defaultValue;
}

// Tries the two words in any case first, then falls back to a number, where anything but zero is
// true. On failure value keeps its old content.
bool TryStrToBool(std::string_view s, bool& value) {
    if (AnsiSameText(s, "True")) {
        value = true;
        return true;
    }
    if (AnsiSameText(s, "False")) {
        value = false;
        return true;
    }
    double d;
    if (!TryStrToFloat(s, d)) return false;
    value = d != 0;
    return true;
}

bool StrToBool(std::string_view s) {
    bool v;
    if (!TryStrToBool(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid boolean value");
    return v;
}

bool StrToBoolDef(std::string_view s, bool defaultValue) {
    bool v;
    return TryStrToBool(s, v) ? v : defaultValue;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? "True" : "False";
    return value ? "-1" : "0";
}

// The text is converted to UTF-8 and stored in the argument, which from then on counts as an
// ordinary string argument.
TFormatArg::TFormatArg(const WideString& v) : FKind(fkString), FText(v.ToUtf8()) {}
