#pragma once
// 8-bit code pages next to the UTF-8 the module keeps its text in. windows-1252 maps its
// five undefined bytes (0x81 0x8D 0x8F 0x90 0x9D) to the C1 controls of the same number,
// as the system converter does, so every byte survives a round trip.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velmora::rtl {

char32_t Cp1252ToUnicode(uint8_t byte);
// False for a code point windows-1252 lacks.
bool UnicodeToCp1252(char32_t cp, uint8_t& out);
std::string Cp1252ToUtf8(std::string_view cp1252);
// Cp1252ToUtf8 appended to Out, for a text converted piece by piece.
void AppendCp1252AsUtf8(std::string& out, std::string_view cp1252);
// The length of the text's leading run of ASCII bytes (all of it when it is plain ASCII).
size_t AsciiPrefixLength(std::string_view text);
// Code points windows-1252 lacks (and malformed UTF-8) become `replacement`.
std::string Utf8ToCp1252(std::string_view utf8, char replacement = '?');
// The same, with the text for each missing code point from `unmappable` (a character
// reference such as "&#8364;", say).
std::string Utf8ToCp1252(std::string_view utf8, const std::function<std::string(char32_t)>& unmappable);

// ISO-8859-1: bytes are the first 256 code points.
std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToLatin1(std::string_view utf8, char replacement = '?');

// Code page 437, the OEM code page of the platform: bytes below 0x80 are ASCII.
char32_t Cp437ToUnicode(uint8_t byte);
// False for a code point code page 437 lacks.
bool UnicodeToCp437(char32_t cp, uint8_t& out);

}  // namespace velmora::rtl

// The system's conversions between text and the OEM code page, one byte per UTF-16 unit:
// a unit code page 437 lacks (a surrogate among them) becomes '?', so the way there and back
// loses those characters, as it does on the system. False when a pointer is nil.
bool CharToOemBuffW(const char16_t* source, char* dest, uint32_t length);
bool OemToCharBuffW(const char* source, char16_t* dest, uint32_t length);
