#pragma once
// Text and number routines with the runtime's rules, on UTF-8 std::string.
// Path and file helpers are in FileUtils.h, dates in DateTime.h, rounding in Rounding.h.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

class WideString;

// ---- Text ----------------------------------------------------------------------------

// Trimming removes blanks and control characters (every byte up to ' ').
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// ASCII letters only; every other byte is kept.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
// Letters of Latin-1, Latin Extended-A, Greek and Cyrillic as well; a UTF-8 text keeps its length.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Byte-wise, < 0, 0 or > 0.
int CompareStr(std::string_view a, std::string_view b);
// ASCII case folded, byte-wise otherwise.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
// Letters of all the case pairs AnsiUpperCase knows, by code point.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// Case decides only between texts that are otherwise equal, lower case first ("a" < "A" < "b").
int AnsiCompareStr(std::string_view a, std::string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);

enum TReplaceFlags : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) { return TReplaceFlags(unsigned(a) | unsigned(b)); }
// rfIgnoreCase folds as AnsiUpperCase does. An empty pattern changes nothing.
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          TReplaceFlags flags = rfNone);

// 1-based byte position of the first occurrence, 0 when absent or when subStr is empty.
size_t Pos(std::string_view subStr, std::string_view s, size_t offset = 1);
// Characters [index, index + count), 1-based; out-of-range parts are dropped.
std::string Copy(std::string_view s, int64_t index, int64_t count);
std::string StringOfChar(char c, int64_t count);
std::string QuotedStr(std::string_view s, char quote = '\'');
// Removes the quotes QuotedStr adds; a text that does not start with the quote comes back as is.
std::string AnsiDequotedStr(std::string_view s, char quote);

// ---- Integers ------------------------------------------------------------------------

std::string IntToStr(int64_t value);
std::string UIntToStr(uint64_t value);
// Upper-case hexadecimal, at least `digits` digits. A negative value shows its two's
// complement in the width of its type.
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(int64_t value, int digits);
std::string IntToHex(uint32_t value, int digits);
std::string IntToHex(uint64_t value, int digits);

// Leading blanks, a sign and decimal digits, or hexadecimal after "$", "0x" or "x"
// (up to the full width of the type, read as two's complement). Anything else, trailing
// blanks and values out of range raise EConvertError "'text' is not a valid integer value".
int32_t StrToInt(std::string_view s);
int64_t StrToInt64(std::string_view s);
bool TryStrToInt(std::string_view s, int32_t& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
int32_t StrToIntDef(std::string_view s, int32_t defaultValue);
int64_t StrToInt64Def(std::string_view s, int64_t defaultValue);

// "True"/"False" or any number (non-zero is true), case-insensitive.
bool StrToBool(std::string_view s);
bool TryStrToBool(std::string_view s, bool& value);
bool StrToBoolDef(std::string_view s, bool defaultValue);
// "True"/"False", or "-1"/"0" when useBoolStrs is false.
std::string BoolToStr(bool value, bool useBoolStrs = false);

// ---- Floating-point numbers ----------------------------------------------------------

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Digits are rounded half away from zero from the exact binary value, once, at the last
// place shown. NaN and infinities read "NAN", "INF" and "-INF".
//
// General format with 15 significant digits: "0.1", "1E15", "1E-5", "1.23456789012346E17".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);
// precision: significant digits (at most 18). digits: ffGeneral/ffExponent the minimum
// exponent digits (0..4), ffFixed/ffNumber/ffCurrency the decimals (0..18).
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& settings);
// Patterns of up to three sections "positive;negative;zero" with 0 # . , E+ E- and quoted literals.
std::string FormatFloat(std::string_view format, double value);
std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings);
std::string CurrToStr(double value);

// Blanks around the text, a sign, digits with at most one decimal separator, an optional
// exponent; also "INF", "-INF" and "NAN". Anything else raises EConvertError
// "'text' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloat(std::string_view s, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& settings);
double StrToFloatDef(std::string_view s, double defaultValue);
double StrToFloatDef(std::string_view s, double defaultValue, const TFormatSettings& settings);

// ---- Format --------------------------------------------------------------------------

// One argument of Format: an integer (with the width of its type), a float, a text or a pointer.
class TFormatArg {
public:
    enum TKind { fkInt, fkUInt, fkFloat, fkString, fkPointer };

    TFormatArg(int v) : FKind(fkInt), FBits(32), FInt(v) {}
    TFormatArg(long v) : FKind(fkInt), FBits(64), FInt(v) {}
    TFormatArg(long long v) : FKind(fkInt), FBits(64), FInt(v) {}
    TFormatArg(unsigned v) : FKind(fkUInt), FBits(32), FUInt(v) {}
    TFormatArg(unsigned long v) : FKind(fkUInt), FBits(64), FUInt(v) {}
    TFormatArg(unsigned long long v) : FKind(fkUInt), FBits(64), FUInt(v) {}
    TFormatArg(short v) : TFormatArg(int(v)) {}
    TFormatArg(unsigned short v) : TFormatArg(unsigned(v)) {}
    TFormatArg(double v) : FKind(fkFloat), FFloat(v) {}
    TFormatArg(float v) : FKind(fkFloat), FFloat(v) {}
    TFormatArg(char v) : FKind(fkString), FText(1, v) {}
    TFormatArg(const char* v) : FKind(fkString), FText(v ? v : "") {}
    TFormatArg(std::string_view v) : FKind(fkString), FText(v) {}
    TFormatArg(const std::string& v) : FKind(fkString), FText(v) {}
    TFormatArg(const WideString& v);
    TFormatArg(const void* v) : FKind(fkPointer), FUInt(reinterpret_cast<uintptr_t>(v)) {}
    TFormatArg(bool) = delete;

    TKind Kind() const { return FKind; }
    int Bits() const { return FBits; }
    int64_t Int() const { return FInt; }
    uint64_t UInt() const { return FUInt; }
    double Float() const { return FFloat; }
    const std::string& Text() const { return FText; }

private:
    TKind FKind;
    int FBits = 64;
    int64_t FInt = 0;
    uint64_t FUInt = 0;
    double FFloat = 0;
    std::string FText;
};

// "%" ["index:"] ["-"] [width] ["." precision] type, with type d u x e f g n m s p, "*" for
// a width or precision taken from the arguments, and "%%". A type that does not fit its
// argument, or a missing argument, raises EConvertError
// "Format 'format' invalid or incompatible with argument".
std::string FormatArgs(std::string_view format, const TFormatArg* args, size_t count, const TFormatSettings& settings);

template <class... TArgs>
std::string Format(std::string_view format, const TArgs&... args) {
    const TFormatArg list[] = {TFormatArg(args)..., TFormatArg(0)};
    return FormatArgs(format, list, sizeof...(TArgs), FormatSettings);
}

template <class... TArgs>
std::string Format(const TFormatSettings& settings, std::string_view format, const TArgs&... args) {
    const TFormatArg list[] = {TFormatArg(args)..., TFormatArg(0)};
    return FormatArgs(format, list, sizeof...(TArgs), settings);
}
