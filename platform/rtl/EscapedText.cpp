#include "platform/rtl/EscapedText.h"

namespace velmora::rtl {

std::string EscapedLineText(std::string_view text) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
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

}  // namespace velmora::rtl
