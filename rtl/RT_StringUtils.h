#pragma once
// Small text routines shared by the runtime and the control library: path delimiters,
// splitting at a separator, cursors over blanks, natural order, character sets, wide text
// to the thread's code page, and Base64.
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// Paths are native here: the trailing "backslash" of a folder is the path delimiter "/".
// Text with the path delimiter appended unless it is empty or already ends with one.
std::string AddTrailingBackslash(std::string_view Text);
// Text without its last character when that is the path delimiter.
std::string StripTrailingBackslash(std::string_view Text);

// Head := the text before the first Separator, Text := the text after it; without a Separator
// (an empty one included), Head := Text and Text := empty.
void SplitAtSeparator(std::string& Text, std::string_view Separator, std::string& Head);
void SplitWideAtSeparator(std::u16string& Text, std::u16string_view Separator, std::u16string& Head);

// Advances a cursor over blanks (" " only) of a zero-terminated text.
void SkipBlanks(const char*& Cursor);
// The first character at or after the cursor that is not a blank; the cursor ends just after it.
// At the terminating zero the answer is 0 and the cursor stays on it.
char NextNonBlank(const char*& Cursor);

// -1, 0 or 1; runs of digits compare by their numeric value, so "file9" < "file10".
int NaturalCompareText(std::string_view S1, std::string_view S2, bool CaseSensitive);

// A set of 8-bit characters, one bit per code.
using TCharSet = std::bitset<256>;
TCharSet MakeCharSet(std::string_view Chars);
bool IsCharInSet(char Ch, const TCharSet& Set);

// The thread's ANSI code page is UTF-8 on this platform; unpaired surrogates become U+FFFD.
std::string WideToAnsiThreadCP(std::u16string_view Text);

// Standard Base64 with "=" padding and no line breaks. Writes at most DestLength characters
// (those that fit) and answers the number written.
size_t Base64EncodeBuffer(const void* Source, size_t Count, char* Dest, size_t DestLength);
std::string Base64EncodeToString(const void* Source, size_t Count);
// The Base64 text of the bytes of an 8-bit string.
std::string Base64EncodeString(std::string_view Text);

}  // namespace velmora
