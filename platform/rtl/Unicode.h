#pragma once
// UTF-8 and UTF-16 conversions. Malformed input becomes U+FFFD, never an error.
#include <string>
#include <string_view>

namespace velmora::rtl {
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one code point at pos and advances pos; U+FFFD for a malformed sequence.
char32_t DecodeUtf8(std::string_view text, size_t& pos);
}  // namespace velmora::rtl
