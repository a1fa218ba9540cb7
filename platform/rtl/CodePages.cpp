#include "platform/rtl/CodePages.h"

#include "platform/rtl/Unicode.h"

namespace velmora::rtl {
namespace {

// 0x80..0x9F; the rest of windows-1252 is ISO-8859-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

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

std::string Cp1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size());
    for (char c : cp1252) AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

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
    for (char c : latin1) AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string Utf8ToLatin1(std::string_view utf8, char replacement) {
    return FromUtf8(utf8, [replacement](std::string& out, char32_t cp) { out += cp <= 0xFF ? char(cp) : replacement; });
}

}  // namespace velmora::rtl
