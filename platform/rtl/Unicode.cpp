/*
 * Converts text between UTF-8 and UTF-16 by way of single code points. The two string conversions
 * walk their input once; past the ASCII run, one reads through DecodeUtf8 and the other writes
 * through AppendUtf8. Those two hold the rules for bad input, so U+FFFD is put in there and the
 * conversions need no error path.
 */
#include "platform/rtl/Unicode.h"

namespace velmora::rtl {

void AppendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; replaced first, they can't reach the
    // branches below.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits, then 6 and 6.
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// pos must be below s.size(), as the first byte is read unchecked. At least that byte is consumed,
// so a caller's loop ends.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0xFFFD;
    }
    for (int i = 0; i < extra; ++i) {
        // The byte that breaks a sequence stays unread: C3 41 gives U+FFFD, then 'A'.
        if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
    }
    // min refuses overlong forms: C0 80 would give 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

// Both conversions copy the leading run of ASCII, the common case (names, paths, keys), into a
// buffer sized at once; only from the first other character on is each one decoded and appended.
std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out(utf8.size(), u'\0');
    size_t pos = 0;
    for (; pos < utf8.size() && static_cast<unsigned char>(utf8[pos]) < 0x80; ++pos) out[pos] = char16_t(utf8[pos]);
    out.resize(pos);
    while (pos < utf8.size()) {
        char32_t cp = DecodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which gives D83D DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out(utf16.size(), '\0');
    size_t i = 0;
    for (; i < utf16.size() && utf16[i] < 0x80; ++i) out[i] = char(utf16[i]);
    out.resize(i);
    for (; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A surrogate without its partner goes on alone, and AppendUtf8 turns it into U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace velmora::rtl
