#pragma once
// Text from outside (a record's name, an object's key) as one line of a listing.
#include <string>
#include <string_view>

namespace velmora::rtl {
// A backslash, NUL and the other control characters escaped ("\\", "\0", "\t", "\n", "\r",
// "\xHH"), and every byte that is not part of well-formed UTF-8 as "\xHH", so that no text starts a
// line or a column of its own, drives the terminal or hides what it holds. Valid UTF-8 stays as it is.
std::string EscapedLineText(std::string_view text);

// The text a line of EscapedLineText shows: "\\", "\0", "\t", "\n", "\r" and "\xHH" (either case)
// read back, every other byte kept as it stands. False, with Problem naming it, for a backslash
// that starts none of these: a text given as it is listed has no other.
bool UnescapedLineText(std::string_view shown, std::string& text, std::string& problem);
}  // namespace velmora::rtl
