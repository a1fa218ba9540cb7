/*
 * Decides which characters a number's text may hold: the type admits a minus or point, the radix
 * the digits, so octal refuses 8 and hexadecimal takes letters of either case; position is not
 * checked.
 */
#include "rtl/xp/XPTypes.h"

int RadixBase(TRadix radix) {
    switch (radix) {
        case rdxBinary: return 2;
        case rdxOctal: return 8;
        case rdxHexadecimal: return 16;
        case rdxDecimal: break;
    }
    return 10;
}

bool IsNumberChar(char32_t c, TNumberTypeEx type, TRadix radix) {
    if (type == ntNone) return true;
    if (c == U'-' && (type == ntSignedInt || type == ntFloat)) return true;
    if (c == U'.' && type == ntFloat) return true;
    const int base = RadixBase(radix);
    if (c >= U'0' && c <= U'9') return int(c - U'0') < base;
    if (base == 16) return (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
    return false;
}
