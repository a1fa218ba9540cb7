/*
 * Converts between raw bytes and a one-line printable form, in both directions. EscapedLineText
 * copies well-formed UTF-8 and printable ASCII and escapes the rest, doubling each backslash, so
 * UnescapedLineText can restore the exact bytes. The reader also uses the writer to show an
 * offending character in its error message.
 */
#include "platform/rtl/EscapedText.h"

#include "platform/rtl/Unicode.h"

namespace velmora::rtl {

namespace {

// The length of the well-formed UTF-8 character of more than one byte at pos; 0 when the bytes
// there are none (a stray continuation byte, a cut or overlong sequence, a surrogate).
size_t Utf8CharLength(std::string_view text, size_t pos) {
    size_t next = pos;
    const char32_t cp = DecodeUtf8(text, next);
    // U+FFFD comes back both for bytes that cannot be decoded and for a real U+FFFD in the text.
    // Only the real one is spelled EF BF BD, so the bytes decide.
    if (cp == 0xFFFD && text.substr(pos, next - pos) != "\xEF\xBF\xBD") return 0;
    return next - pos;
}

}  // namespace

std::string EscapedLineText(std::string_view text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            if (const size_t length = Utf8CharLength(text, i)) {
                out.append(text, i, length);
                i += length;
                continue;
            }
        }
        // From here on exactly one byte is used; a malformed sequence is thus escaped byte by
        // byte, and decoding is tried again at the next one.
        ++i;
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // Bytes from 0x80 up that get here are not part of valid UTF-8. The two halves of
                // the byte index Hex: 0x1B becomes "\x1B".
                if (c < 0x20 || c >= 0x7F) {
                    out += "\\x";
                    out += Hex[c >> 4];
                    out += Hex[c & 15];
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

bool UnescapedLineText(std::string_view shown, std::string& text, std::string& problem) {
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    // Text is emptied first and filled as reading goes on, so after a failure it holds the part
    // before the bad escape.
    text.clear();
    text.reserve(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            text += shown[i];
            continue;
        }
        // The NUL stands for a missing character and falls to the default case, where the length
        // test tells a lone final backslash from a real NUL.
        const char next = i + 1 < shown.size() ? shown[i + 1] : '\0';
        switch (next) {
            case '\\': text += '\\'; break;
            case '0': text += '\0'; break;
            case 't': text += '\t'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 'x':
                if (i + 3 < shown.size() && hex(shown[i + 2]) >= 0 && hex(shown[i + 3]) >= 0) {
                    text += char(hex(shown[i + 2]) << 4 | hex(shown[i + 3]));
                    // Steps over the two digits; the increment after the switch and the loop's own
                    // cover the other two of the four characters.
                    i += 2;
                    break;
                }
                problem = "the \"\\x\" at offset " + std::to_string(i) + " is not followed by two hexadecimal digits";
                return false;
            default:
                problem = i + 1 < shown.size() ? "the backslash at offset " + std::to_string(i) + " before \"" +
                                                     EscapedLineText(shown.substr(i + 1, 1)) + "\" starts no escape"
                                               : "it ends in a lone backslash";
                problem += " (a backslash is written \"\\\\\"; \\0, \\t, \\n, \\r and \\xHH are the others)";
                return false;
        }
        ++i;
    }
    return true;
}

}  // namespace velmora::rtl
