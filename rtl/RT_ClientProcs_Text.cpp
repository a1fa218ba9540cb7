/*
 * Converts between texts and values, pads and cleans texts, counts trailing numbers and revision
 * letters up, and asks for the state of keys. No function keeps anything between calls: the result
 * is a new value or a change to an argument passed by reference. Conversions of fractions use the
 * invariant format settings, so the decimal point does not follow the user's locale.
 * IncrementTrailingNumber and IncrementRevisionLetter work backwards from the end of the text and
 * put the parts they do not count back in place.
 */
#include "rtl/RT_ClientProcs.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/WinUser.h"

#include <cctype>
#include <cstdlib>
#include <limits>

namespace {

// Compares ranges instead of calling isdigit, so neither the locale nor a UTF-8 byte above 127,
// negative where char is signed, plays a part.
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }
bool IsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

}  // namespace

bool IsSameText(std::string_view A, std::string_view B) { return SameText(A, B); }

std::string IncludeTrailingChar(std::string_view Text, char Ch) {
    std::string result(Text);
    if (result.empty() || result.back() != Ch) result += Ch;
    return result;
}

std::string AddTrailingBackslashShort(std::string_view Text) {
    std::string result(Text.substr(0, 255));
    // The size check keeps the limit: a text of 255 bytes is returned without a delimiter rather
    // than growing to 256.
    if (!result.empty() && result.back() != PathDelim && result.size() < 255) result += PathDelim;
    return result;
}

std::string SlashesToBackslashes(std::string_view Text) {
    std::string result(Text);
    for (char& ch : result)
        if (ch == '/' || ch == '\\') ch = PathDelim;
    return result;
}

std::string ReplaceInvalidFileNameChars(std::string_view Text) {
    std::string result(Text);
    for (char& ch : result)
        if (std::string_view("\"*./:<>?\\|").find(ch) != std::string_view::npos) ch = '_';
    return result;
}

// Texts are UTF-8: the width counts characters, so a column of accented or CJK names still lines up.
std::string PadRightWithBlanks(std::string_view Text, int Width) {
    std::string result(Text);
    size_t length = 0;
    for (size_t pos = 0; pos < Text.size(); ++length) velmora::rtl::DecodeUtf8(Text, pos);
    // Width is tested for being positive first, since a negative one converted to size_t would be
    // huge.
    if (Width > 0 && length < size_t(Width)) result.append(size_t(Width) - length, ' ');
    return result;
}

std::string PadLeftWithChar(std::string_view Text, char Ch, int Width) {
    std::string result(Text);
    // Width counts bytes here, and a text that is already long enough is returned whole, not cut.
    if (int(result.size()) < Width) result.insert(0, size_t(Width) - result.size(), Ch);
    return result;
}

bool TryTextToBoolean(std::string_view Text, bool& Value) {
    if (SameText(Text, "TRUE")) {
        Value = true;
        return true;
    }
    if (SameText(Text, "FALSE")) {
        Value = false;
        return true;
    }
    return false;
}

bool TryTextToInteger(std::string_view Text, int32_t& Value) {
    if (Text.empty()) {
        Value = 0;
        return true;
    }
    return TryStrToInt(Text, Value);
}

bool TryTextToByte(std::string_view Text, uint8_t& Value) {
    int32_t number = 0;
    if (!TryTextToInteger(Text, number)) return false;
    // Keeps the low eight bits instead of checking the range: "300" gives 44 and "-1" gives 255,
    // both answered with true.
    Value = uint8_t(number & 0xFF);
    return true;
}

bool TryTextToFloat(std::string_view Text, double& Value) {
    return TryStrToFloat(Text, Value, TFormatSettings::Invariant());
}

std::string BooleanToText(bool Value) { return Value ? "True" : "False"; }
std::string IntegerToText(int64_t Value) { return IntToStr(Value); }

std::string FormatTwoDecimals(double Value) { return FloatToStrF(Value, ffFixed, 15, 2, TFormatSettings::Invariant()); }

std::string FileSizeToText(int64_t Size) {
    // llabs lets a negative size pick its unit by magnitude. The limit is 1000 although the
    // divisor is 1024, so 1000 bytes already show as "0.98 KB".
    if (std::llabs(Size) < 1000) return IntToStr(Size) + " Bytes";
    // Single precision, as the sizes were always shown.
    float value = float(Size) / 1024.0f;
    if (std::abs(value) < 1000.0f) return FormatTwoDecimals(value) + " KB";
    value /= 1024.0f;
    if (std::abs(value) < 1000.0f) return FormatTwoDecimals(value) + " MB";
    value /= 1024.0f;
    return FormatTwoDecimals(value) + " GB";
}

void IncrementTrailingNumber(std::string& Text, int64_t Delta, bool NoPadding) {
    // Ends at the first trailing digit: "Rev-007" gives start 4 and three digits, the "-" staying
    // with the text in front.
    size_t start = Text.size();
    while (start > 0 && IsDigit(Text[start - 1])) --start;
    const size_t digits = Text.size() - start;
    // Eighteen digits always fit; a longer run is no number this can count on.
    if (digits == 0 || digits > 18) return;
    const int64_t number = std::stoll(Text.substr(start));
    // The limit is moved by Delta instead of adding first, because the sum itself could overflow.
    // On overflow the text stays unchanged.
    if ((Delta > 0 && number > std::numeric_limits<int64_t>::max() - Delta) ||
        (Delta < 0 && number < std::numeric_limits<int64_t>::min() - Delta))
        return;
    // The written value, sign included, is what is padded: "x03" less 5 is "x-2".
    std::string written = IntToStr(number + Delta);
    // The former width is a minimum: "x009" plus 1 is "x010", and "x99" plus 1 grows to "x100".
    if (!NoPadding) written = PadLeftWithChar(written, '0', int(digits));
    Text = Text.substr(0, start) + written;
}

void IncrementRevisionLetter(std::string& Text, std::string_view StepLetter) {
    if (StepLetter.empty() || !IsAsciiLetter(StepLetter[0])) return;
    // Counts from 1, so "A" moves the letter on by one and "Z" by twenty-six; only the first
    // character of StepLetter is used.
    const int step = std::toupper(static_cast<unsigned char>(StepLetter[0])) - 'A' + 1;
    size_t start = Text.size();
    while (start > 0 && (IsDigit(Text[start - 1]) || Text[start - 1] == '-' || Text[start - 1] == '.')) --start;
    const std::string tail = Text.substr(start);
    std::string head = Text.substr(0, start);
    // With no letter directly before the tail there is nothing to count, so "12" and "A_1" stay as
    // they are.
    if (head.empty() || !IsAsciiLetter(head.back())) return;
    const char letter = head.back();
    head.pop_back();
    const bool lower = letter >= 'a';
    const char base = lower ? 'a' : 'A';
    // The new position counted from 0: "C" with step "B" is 2 + 2 = 4, thus "E". "Z1" with step
    // "A" is 25 + 1 = 26, whose remainder 0 appends an "A" and gives "ZA1".
    const int n = (std::toupper(static_cast<unsigned char>(letter)) - 'A') + step;
    std::string letters;
    if (n < 26)
        letters = std::string(1, char(base + n));
    else
        letters = std::string(1, letter) + char(base + n % 26);
    Text = head + letters + tail;
}

bool IsCtrlLetterKey(char Letter, WORD Key, TShiftState Shift) {
    const bool sameLetter = Key == WORD(std::toupper(static_cast<unsigned char>(Letter))) ||
                            Key == WORD(std::tolower(static_cast<unsigned char>(Letter)));
    // Other modifiers are not looked at, so Ctrl+Shift with the letter counts as well.
    return sameLetter && Shift.Contains(ssCtrl);
}

int MaxInteger(int A, int B) { return A > B ? A : B; }
int MinInteger(int A, int B) { return A < B ? A : B; }

// GetKeyState reports a held key in the high bit of its SHORT, which makes the value negative. The
// low bit is the toggle state, so a test for non-zero would also answer true for a released key.
bool IsControlDown() { return GetKeyState(VK_CONTROL) < 0; }
bool IsShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
bool IsAltDown() { return GetKeyState(VK_MENU) < 0; }
