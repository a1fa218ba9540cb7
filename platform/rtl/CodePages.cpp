/*
 * Converts text between UTF-8 and three 8-bit code pages, and between UTF-16 and code page 437.
 * Text read from UTF-8 runs through FromUtf8, which decodes one code point at a time and lets the
 * caller's function append the result. Text going to UTF-8 has its bytes turned into code points
 * and encoded, with ASCII runs of windows-1252 copied whole. Both directions read the same
 * constant tables, so changing an entry changes the two together.
 */
#include "platform/rtl/CodePages.h"

#include "platform/rtl/Unicode.h"

#include <algorithm>
#include <cstring>

namespace velmora::rtl {
namespace {

// 0x80..0x9F; the rest of windows-1252 is ISO-8859-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

// 0x80..0xFF of code page 437.
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The loop ends because DecodeUtf8 moves pos forward; nothing else here does. The reservation
// assumes one output byte per input byte at most, and longer output from encode just grows the
// string.
template <class TEncode>
std::string FromUtf8(std::string_view utf8, TEncode encode) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) encode(out, DecodeUtf8(utf8, pos));
    return out;
}

}  // namespace

char32_t Cp1252ToUnicode(uint8_t byte) { return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte; }

bool UnicodeToCp1252(char32_t cp, uint8_t& out) {
    // U+0080 to U+009F go on to the table, where five of them stand at their own number: U+0081
    // gives 0x81, while U+0080 is not found and gives false with out unchanged.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = uint8_t(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == cp) {
            out = uint8_t(0x80 + i);
            return true;
        }
    }
    return false;
}

size_t AsciiPrefixLength(std::string_view text) {
    // Eight bytes at a time: whole files go through here, and nearly all of their bytes are ASCII.
    constexpr uint64_t Highs = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        // The break leaves i at the start of this word; the byte loop below finds the exact place,
        // and also takes the tail shorter than eight bytes.
        if (word & Highs) break;
    }
    while (i < text.size() && static_cast<uint8_t>(text[i]) < 0x80) ++i;
    return i;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    AppendCp1252AsUtf8(out, cp1252);
    return out;
}

void AppendCp1252AsUtf8(std::string& out, std::string_view cp1252) {
    // Made at its length at once: a few characters beyond ASCII at the end of a long text grew it
    // to twice its length, a copy.
    size_t length = cp1252.size();
    // A byte from 0x80 up takes two or three bytes in UTF-8 (0x80 is U+20AC, three bytes), so this
    // sum is an upper bound.
    for (const char c : cp1252)
        if (static_cast<uint8_t>(c) >= 0x80) length += 2;
    // At least doubling keeps a long run of small appends from copying the whole text each time.
    if (out.capacity() < out.size() + length) out.reserve(std::max(out.size() + length, 2 * out.size()));
    while (!cp1252.empty()) {
        const size_t ascii = AsciiPrefixLength(cp1252);
        out.append(cp1252.data(), ascii);
        cp1252.remove_prefix(ascii);
        if (cp1252.empty()) break;
        AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(cp1252.front())));
        cp1252.remove_prefix(1);
    }
}

// What unmappable returns goes in unconverted, so it has to be windows-1252 already; an empty
// string drops the character.
std::string Utf8ToCp1252(std::string_view utf8, const std::function<std::string(char32_t)>& unmappable) {
    return FromUtf8(utf8, [&](std::string& out, char32_t cp) {
        uint8_t b;
        if (UnicodeToCp1252(cp, b))
            out += char(b);
        else
            out += unmappable(cp);
    });
}

std::string Utf8ToCp1252(std::string_view utf8, char replacement) {
    return Utf8ToCp1252(utf8, [replacement](char32_t) { return std::string(1, replacement); });
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    // Without the cast, 0xE9 in a signed char would be negative and become a huge code point
    // instead of U+00E9.
    for (char c : latin1) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Utf8ToLatin1(std::string_view utf8, char replacement) {
    return FromUtf8(utf8, [replacement](std::string& out, char32_t cp) { out += cp <= 0xFF ? char(cp) : replacement; });
}

char32_t Cp437ToUnicode(uint8_t byte) { return byte < 0x80 ? byte : kCp437High[byte - 0x80]; }

bool UnicodeToCp437(char32_t cp, uint8_t& out) {
    if (cp < 0x80) {
        out = uint8_t(cp);
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (kCp437High[i] == cp) {
            out = uint8_t(0x80 + i);
            return true;
        }
    }
    return false;
}

}  // namespace velmora::rtl

// A zero unit does not stop the loop, so a terminator is converted only if length counts it. A
// surrogate pair gives two question marks.
bool CharToOemBuffW(const char16_t* source, char* dest, uint32_t length) {
    if (!source || !dest) return false;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t byte = '?';
        if (!velmora::rtl::UnicodeToCp437(source[i], byte)) byte = '?';
        dest[i] = char(byte);
    }
    return true;
}

// dest needs room for length units. It must not share its start with source, since each write
// covers two bytes and would destroy source bytes not yet read.
bool OemToCharBuffW(const char* source, char16_t* dest, uint32_t length) {
    if (!source || !dest) return false;
    for (uint32_t i = 0; i < length; ++i)
        dest[i] = char16_t(velmora::rtl::Cp437ToUnicode(uint8_t(source[i])));
    return true;
}
