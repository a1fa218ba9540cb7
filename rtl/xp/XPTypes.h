#pragma once
// The number formats of the library's edits: the kind of number, its radix and the decimals
// shown, with the characters each format lets into the text.

enum TNumberTypeEx { ntNone, ntUnsignedInt, ntSignedInt, ntFloat };
enum TRadix { rdxBinary, rdxOctal, rdxDecimal, rdxHexadecimal };
// Decimals written by ntFloat, 0..15.
using TPrecision = int;
constexpr TPrecision MaxPrecision = 15;

// 2, 8, 10 or 16.
int RadixBase(TRadix radix);
// Digits are read and written with this string, upper case for the letters.
constexpr const char* NumberDigits = "0123456789ABCDEF";
// Whether a character may stand in the text of a number of that type and radix (ntNone: any).
bool IsNumberChar(char32_t c, TNumberTypeEx type, TRadix radix);
