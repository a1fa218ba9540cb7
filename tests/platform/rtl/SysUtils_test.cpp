/*
 * Checks the routines that turn text into numbers and back, and those that trim, fold, compare and
 * format text. Most tests walk a table of inputs and exact expected results, and the failure cases
 * also pin the exception class and its full message. Locale-dependent routines run both with the
 * process defaults and with explicit settings that swap the decimal and thousand separators.
 * Floating-point output gets a second, independent check: the exact decimal expansion of a double
 * is computed with whole-number arithmetic, rounded, laid out and compared with what the library
 * prints.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/com/WideString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <vector>

namespace {

// Runs `body`, which must raise EConvertError with exactly `message`.
template <class TBody>
void ExpectConvertError(TBody body, const std::string& message) {
    try {
        body();
        // Reports without stopping, so a caller looping over bad texts still gets to the rest of
        // them.
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const EConvertError& e) {
        EXPECT_EQ(message, e.Message());
        // The handler would also take a class derived from EConvertError, so the name is compared
        // as well.
        EXPECT_STREQ("EConvertError", e.ClassName());
    }
}

// Both separators are changed together, so the point can't be both at once; the other settings
// keep their defaults.
TFormatSettings CommaDecimals() {
    TFormatSettings fs;
    fs.DecimalSeparator = ',';
    fs.ThousandSeparator = '.';
    return fs;
}

// ---- Text ----------------------------------------------------------------------------

TEST(SysUtilsText, TrimRemovesBlanksAndControlsButNotOtherBytes) {
    EXPECT_EQ("a b", Trim(" \t\r\n a b \x01\x1F"));
    EXPECT_EQ("a b \n", TrimLeft("\t a b \n"));
    EXPECT_EQ("\t a b", TrimRight("\t a b \n"));
    EXPECT_EQ("", Trim("  \t "));
    // A no-break space is text, and DEL is above the blank.
    EXPECT_EQ("\xC2\xA0x\x7F", Trim(" \xC2\xA0x\x7F "));
}

TEST(SysUtilsText, UpperAndLowerCaseTouchAsciiOnly) {
    // The literals are split because a hex escape takes in all the hex digits after it, and B, C
    // and 1 are such digits.
    EXPECT_EQ("\xC3\xA4" "BC1", UpperCase("\xC3\xA4" "bc1"));
    EXPECT_EQ("\xC3\x84" "bc1", LowerCase("\xC3\x84" "BC1"));
}

TEST(SysUtilsText, AnsiCaseFoldsLatinGreekAndCyrillicKeepingLength) {
    struct Case {
        const char* lower;
        const char* upper;
    };
    // Rows are checked in both directions, so they hold just letters with a one-to-one partner,
    // and the two forms have the same number of bytes. The "d" in the third row is written as \x64
    // because a plain d would be read as part of the escape before it.
    const Case cases[] = {
        {"\xC3\xA4\xC3\xB6\xC3\xBC stra", "\xC3\x84\xC3\x96\xC3\x9C STRA"},  // äöü
        {"\xC3\xBF", "\xC5\xB8"},                                            // ÿ Ÿ
        {"\xC5\x82\xC3\xB3\x64\xC5\xBA", "\xC5\x81\xC3\x93\x44\xC5\xB9"},    // łódź
        {"\xCE\xB1\xCE\xB2\xCE\xB3", "\xCE\x91\xCE\x92\xCE\x93"},            // αβγ
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2"},  // привет
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lower);
        EXPECT_EQ(c.upper, AnsiUpperCase(c.lower));
        EXPECT_EQ(c.lower, AnsiLowerCase(c.upper));
    }
    // ß has no single upper-case letter; the final sigma upper-cases to sigma.
    EXPECT_EQ("\xC3\x9F", AnsiUpperCase("\xC3\x9F"));
    // This pair can't join the table: the capital sigma lowers to the ordinary small sigma, not
    // back to the final one.
    EXPECT_EQ("\xCE\xA3", AnsiUpperCase("\xCF\x82"));
    // Malformed bytes pass through untouched.
    EXPECT_EQ("A\xFF\xC3", AnsiUpperCase("a\xFF\xC3"));
}

TEST(SysUtilsText, ComparisonsFollowTheirFoldingRules) {
    EXPECT_TRUE(SameText("Abc", "aBC"));
    EXPECT_FALSE(SameText("Abc", "aBCd"));
    EXPECT_LT(CompareText("a", "B"), 0);
    EXPECT_LT(CompareText("ab", "ABC"), 0);
    // ASCII folding goes to upper case: "_" sorts after every letter.
    EXPECT_GT(CompareText("_", "a"), 0);
    // Raw bytes decide here, and "a" (0x61) comes after "B" (0x42), the reverse of the folded
    // comparison above.
    EXPECT_GT(CompareStr("a", "B"), 0);
    EXPECT_EQ(0, CompareStr("x", "x"));
    // Non-ASCII letters are equal only to the Ansi comparisons.
    EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
    EXPECT_TRUE(AnsiSameText("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));
    EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
    // The case-sensitive Ansi order is not byte order either. Case decides between forms of the
    // same letter, small before capital, which gives a, A, b.
    EXPECT_LT(AnsiCompareStr("a", "A"), 0);
    EXPECT_LT(AnsiCompareStr("A", "b"), 0);
    EXPECT_GT(AnsiCompareStr("b", "A"), 0);
    EXPECT_EQ(0, AnsiCompareStr("Ab", "Ab"));
}

// ASCII runs fold without decoding and the rest by code point: a text mixing both compares as
// its lower-case letters do, wherever the first difference lies.
TEST(SysUtilsText, AnsiComparisonFoldsAsciiAndOtherLettersAlike) {
    struct Case {
        const char* A;
        const char* B;
        int Expected;
    };
    const Case cases[] = {
        {"", "", 0},
        {"abc", "ABC", 0},
        {"ab", "abc", -1},
        {"{0A1B}", "{0a1b}", 0},
        {"a_", "aB", -1},  // lower-case folding: "_" sorts before the letters
        {"x\xC3\xA9y", "X\xC3\x89Y", 0},
        {"x\xC3\xA9" "a", "X\xC3\x89" "b", -1},
        {"abc\xC3\xA9", "abd", -1},
        {"ab\xC3\xA9", "abz", 1},  // a letter beyond ASCII after every ASCII one
        {"\xC3\x89", "\xC3\xA9z", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.A) + " / " + c.B);
        // The results are compared with exactly -1, 0 or 1, so a bare byte difference would fail.
        // Swapping the arguments must flip the sign, which sorting depends on.
        EXPECT_EQ(c.Expected, AnsiCompareText(c.A, c.B));
        EXPECT_EQ(-c.Expected, AnsiCompareText(c.B, c.A));
    }
}

TEST(SysUtilsText, StringReplaceFlags) {
    struct Case {
        const char* text;
        const char* oldPattern;
        const char* newPattern;
        TReplaceFlags flags;
        const char* expected;
    };
    // Without rfReplaceAll just the first match is replaced. Replaced text is not searched again:
    // "aa" with a turned into aa gives four letters, where a rescan would go on without end. An
    // empty pattern matches nothing.
    const Case cases[] = {
        {"a.b.c", ".", "-", rfNone, "a-b.c"},
        {"a.b.c", ".", "-", rfReplaceAll, "a-b-c"},
        {"Hello hello", "HELLO", "x", rfReplaceAll | rfIgnoreCase, "x x"},
        {"Hello hello", "HELLO", "x", rfReplaceAll, "Hello hello"},
        {"\xC3\x84pfel \xC3\xA4pfel", "\xC3\xA4PFEL", "B", rfReplaceAll | rfIgnoreCase, "B B"},
        {"aa", "a", "aa", rfReplaceAll, "aaaa"},
        {"abc", "", "x", rfReplaceAll, "abc"},
        {"abc", "abc", "", rfNone, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, StringReplace(c.text, c.oldPattern, c.newPattern, c.flags));
    }
}

TEST(SysUtilsText, PosCopyAndQuotes) {
    // Positions count from 1, and 0 means not found. The optional third argument is where the
    // search starts, so from 2 the "a" at 3 is found. Copy treats a start of 0 as 1 and cuts the
    // count at the end of the text.
    EXPECT_EQ(2u, Pos("b", "abc"));
    EXPECT_EQ(0u, Pos("", "abc"));
    EXPECT_EQ(0u, Pos("x", "abc"));
    EXPECT_EQ(3u, Pos("a", "aba", 2));
    EXPECT_EQ("bc", Copy("abcd", 2, 2));
    EXPECT_EQ("abcd", Copy("abcd", 0, 100));
    EXPECT_EQ("", Copy("abcd", 5, 1));
    EXPECT_EQ("'it''s'", QuotedStr("it's"));
    EXPECT_EQ("it's", AnsiDequotedStr("'it''s'", '\''));
    // Without its closing quote the text does not count as quoted and comes back as it was.
    EXPECT_EQ("'open", AnsiDequotedStr("'open", '\''));
}

// ---- Integers ------------------------------------------------------------------------

TEST(SysUtilsIntegers, IntToStrAndHex) {
    EXPECT_EQ("-9223372036854775808", IntToStr(std::numeric_limits<int64_t>::min()));
    EXPECT_EQ("18446744073709551615", UIntToStr(~0ull));
    EXPECT_EQ("00FF", IntToHex(255, 4));
    // The digit count is a minimum, so asking for 2 still writes all eight. Negative numbers are
    // written at the width of their type, which is why the casts to 32 and 64 bits below matter.
    EXPECT_EQ("1234ABCD", IntToHex(0x1234ABCD, 2));
    EXPECT_EQ("FFFFFFFF", IntToHex(int32_t(-1), 1));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", IntToHex(int64_t(-1), 1));
    EXPECT_EQ("0", IntToHex(0, 0));
}

TEST(SysUtilsIntegers, StrToIntAcceptsDecimalAndHexForms) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Hex texts may fill all 32 bits, so $FFFFFFFF reads as -1, while the decimal 2147483648 is
    // out of range and stands among the bad texts below. Leading zeros do not mean octal: "007" is
    // 7.
    const Case cases[] = {
        {"123", 123},   {"  42", 42},      {"+7", 7},         {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"$FF", 255},   {"0x1f", 31},      {"X10", 16},       {"-$10", -16},
        {"$FFFFFFFF", -1}, {"2147483647", 2147483647}, {"007", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, StrToInt(c.text));
        int32_t v = 0;
        EXPECT_TRUE(TryStrToInt(c.text, v));
        EXPECT_EQ(c.value, v);
    }
}

TEST(SysUtilsIntegers, MalformedIntegersRaiseConvertErrorNamingTheText) {
    // Leading blanks are accepted above, but a trailing one is refused. $100000000 needs 33 bits.
    // The text with a zero byte is built with its length, so the zero stays in it and can't pass
    // for the end of a valid 12.
    const std::string bad[] = {"",   " ",      "12 ", "1.5", "2147483648", "-2147483649", "abc", "$",
                               "0x", "1e3",    "--1", "$1G", "$100000000", std::string("12\0", 3), "+"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        // The preset value shows that a failed conversion leaves the variable alone.
        int32_t v = 99;
        EXPECT_FALSE(TryStrToInt(text, v));
        EXPECT_EQ(99, v);
        EXPECT_EQ(-5, StrToIntDef(text, -5));
        ExpectConvertError([&] { StrToInt(text); }, "'" + text + "' is not a valid integer value");
    }
}

TEST(SysUtilsIntegers, StrToInt64CoversTheWholeRange) {
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), StrToInt64("9223372036854775807"));
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), StrToInt64("-9223372036854775808"));
    EXPECT_EQ(-1, StrToInt64("$FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(4294967296, StrToInt64("4294967296"));
    // One more than the largest 64-bit number, so the default is answered instead of a wrapped
    // value.
    EXPECT_EQ(7, StrToInt64Def("9223372036854775808", 7));
    ExpectConvertError([] { StrToInt64("1 2"); }, "'1 2' is not a valid integer value");
}

TEST(SysUtilsIntegers, Booleans) {
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_FALSE(StrToBool("FALSE"));
    EXPECT_FALSE(StrToBool("0"));
    // Besides the two words, in upper or lower case, a text that reads as a number is accepted,
    // and a value other than zero is true.
    EXPECT_TRUE(StrToBool("-2.5"));
    EXPECT_TRUE(StrToBoolDef("maybe", true));
    EXPECT_EQ("-1", BoolToStr(true));
    EXPECT_EQ("False", BoolToStr(false, true));
    try {
        StrToBool("yes");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ("'yes' is not a valid boolean value", e.Message());
    }
}

// ---- Floating-point texts ------------------------------------------------------------

TEST(SysUtilsFloat, FloatToStrUsesFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    };
    // Plain notation holds up to fifteen digits before the point and down to 0.0001; 1e15 and 1e-5
    // are the first to turn scientific. Rounding to fifteen digits hides binary noise: 0.1 + 0.2
    // is slightly above 0.3 but prints as 0.3. Negative zero loses its sign.
    const Case cases[] = {
        {0.1, "0.1"},
        {1e15, "1E15"},
        {1e-5, "1E-5"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-0.0, "0"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {0.5, "0.5"},
        {0.1 + 0.2, "0.3"},
        {123456789012345.0, "123456789012345"},
        {0.0001, "0.0001"},
        {-2.5, "-2.5"},
        {100, "100"},
        {1e100, "1E100"},
        {-1.5e-300, "-1.5E-300"},
        // 999999999999999.875 rounds up to sixteen digits and so turns scientific.
        {999999999999999.9, "1E15"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, FloatToStr(c.value));
    }
    EXPECT_EQ("1,5", FloatToStr(1.5, CommaDecimals()));
}

TEST(SysUtilsFloat, FloatToStrFLayouts) {
    struct Case {
        double value;
        TFloatFormat format;
        // `precision` is the number of significant digits. What `digits` means depends on the
        // format: decimals for fixed, number and currency, but the least number of exponent digits
        // for exponent and general, so 2 gives E+03 and 0 gives E-4.
        int precision, digits;
        const char* text;
    };
    // The sign goes when the rounded result is zero, as with -0.001 at two decimals. A number with
    // more digits before the point than the precision allows turns scientific: 1e20 in the fixed
    // format, and 1234.5 in the general one with three digits.
    const Case cases[] = {
        {1234.5678, ffFixed, 15, 2, "1234.57"},
        // Exact halves go away from zero (0.125 is exact in binary).
        {0.125, ffFixed, 15, 2, "0.13"},
        {-0.125, ffFixed, 15, 2, "-0.13"},
        {2.5, ffFixed, 15, 0, "3"},
        {-0.001, ffFixed, 15, 2, "0.00"},
        {0.005, ffFixed, 15, 1, "0.0"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-1234.5, ffNumber, 15, 0, "-1,235"},
        {123, ffNumber, 15, 0, "123"},
        {1234.5, ffExponent, 4, 2, "1.235E+03"},
        {0.000123, ffExponent, 3, 0, "1.23E-4"},
        {1, ffExponent, 15, 0, "1.00000000000000E+0"},
        {0, ffExponent, 3, 2, "0.00E+00"},
        {1234.5, ffGeneral, 3, 0, "1.23E3"},
        {1234.5, ffGeneral, 3, 2, "1.23E03"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, FloatToStrF(c.value, c.format, c.precision, c.digits));
    }
    TFormatSettings euro = CommaDecimals();
    euro.CurrencyString = "\xE2\x82\xAC";
    // With these two settings the symbol follows the number after a blank, and a negative amount
    // gets a leading minus instead of the default parentheses.
    euro.CurrencyFormat = 3;
    euro.NegCurrFormat = 8;
    EXPECT_EQ("1.234,50 \xE2\x82\xAC", FloatToStrF(1234.5, ffCurrency, 15, 2, euro));
    EXPECT_EQ("-1.234,50 \xE2\x82\xAC", FloatToStrF(-1234.5, ffCurrency, 15, 2, euro));
}

TEST(SysUtilsFloat, FormatFloatPatterns) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // Up to three sections serve positive, negative and zero values. The choice follows the
    // rounded value, so -0.001 at two decimals takes the zero section. An empty negative section
    // falls back to the first one with a minus sign. A # leaves out a digit that isn't needed, so
    // 0.5 prints as .5 and 0 as nothing. In the exponent forms the places before the point set the
    // scale: 00.0E+0 writes 1234.5 as 12.3E+2.
    const Case cases[] = {
        {"0.00", 3.14159, "3.14"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -1.5, "-1.50"},
        {"0.00", -0.001, "0.00"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 999, "999"},
        {"0.###", 1.5, "1.5"},
        {"0.###", 2, "2"},
        {"0.###", 1.23456, "1.235"},
        {"000", 7, "007"},
        {"#.##", 0.5, ".5"},
        {"#", 0, ""},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.00;(0.00)", -1.5, "(1.50)"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;(0.00);\"zero\"", -0.001, "zero"},
        {"0.00;;\"zero\"", -2, "-2.00"},
        {"\"$\"#,##0.00", 1234.5, "$1,234.50"},
        {"0.0 'kg'", 2.25, "2.3 kg"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"0.00e-0", 1234.5, "1.23e3"},
        {"00.0E+0", 1234.5, "12.3E+2"},
        {"0.0E+0", 0, "0.0E+0"},
        {"", 1.5, "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.text, FormatFloat(c.format, c.value));
    }
    EXPECT_EQ("1.234,50", FormatFloat("#,##0.00", 1234.5, CommaDecimals()));
}

TEST(SysUtilsFloat, StrToFloatReadsThePointAndRejectsTheRest) {
    struct Case {
        const char* text;
        double value;
    };
    // Blanks are allowed on both sides here, unlike for integers. A number too small for a double
    // reads as 0, whereas 1e400, too large for one, is refused below.
    const Case good[] = {{"1.5", 1.5},     {" -2.5e3 ", -2500}, {"+.5", 0.5},  {"5.", 5},
                         {"1E-3", 0.001},  {"0", 0},            {"1e-400", 0}, {"007.25", 7.25}};
    for (const Case& c : good) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(c.value, StrToFloat(c.text));
    }
    EXPECT_EQ(std::numeric_limits<double>::infinity(), StrToFloat("inf"));
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), StrToFloat("-INF"));
    EXPECT_TRUE(std::isnan(StrToFloat("NAN")));

    const std::string bad[] = {"",    ".",      "1,5", "1.2.3", "e5",    "1e",  "1e+",
                               "0x10", "1 000", "1e400", "- 1", "1.5x", std::string("1\0", 2), "\t1"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        double v = 42;
        EXPECT_FALSE(TryStrToFloat(text, v));
        // As with the integers, a refused text leaves the variable as it was.
        EXPECT_EQ(42, v);
        EXPECT_EQ(-1, StrToFloatDef(text, -1));
        ExpectConvertError([&] { StrToFloat(text); }, "'" + text + "' is not a valid floating point value");
    }
}

TEST(SysUtilsFloat, StrToFloatUsesTheSeparatorOfItsSettings) {
    const TFormatSettings fs = CommaDecimals();
    EXPECT_DOUBLE_EQ(1.5, StrToFloat("1,5", fs));
    double v;
    // The point is the thousand separator of these settings, and it is refused rather than
    // skipped, so "1.5" can't turn into 15.
    EXPECT_FALSE(TryStrToFloat("1.5", v, fs));
    // The process default stays with "." whatever display settings exist.
    EXPECT_DOUBLE_EQ(1.5, StrToFloat("1.5"));
}

TEST(SysUtilsFloat, GeneralTextReadsBackToTheSameFifteenDigits) {
    const double values[] = {0.1, 1.0 / 3, 123456.789, -9.87654321e-7, 6.02214076e23, 1e-5};
    for (double v : values) {
        const std::string text = FloatToStr(v);
        SCOPED_TRACE(text);
        // The texts are compared, not the numbers: fifteen digits do not pin down a double, and
        // 0.333333333333333 reads back as a value slightly different from 1.0 / 3.
        EXPECT_EQ(text, FloatToStr(StrToFloat(text)));
    }
}

// A magnitude's exact decimal expansion, worked out digit by digit (every finite double is a
// whole number times a power of two, so it has one): 0.Digits x 10^Exponent, no trailing zeros.
struct TExactDecimal {
    std::string Digits;
    int Exponent = 0;
};

TExactDecimal ExactExpansion(double magnitude) {
    int binaryExponent = 0;
    // frexp gives a fraction from 0.5 up to but not including 1. A double has at most 53
    // significant bits, so scaling by 2^53 yields a whole number and the cast loses nothing, for
    // subnormal numbers too. Lowering the exponent by 53 makes up for the scaling.
    const double fraction = std::frexp(magnitude, &binaryExponent);
    const auto mantissa = uint64_t(std::ldexp(fraction, 53));
    binaryExponent -= 53;
    std::vector<int> number;  // decimal digits, lowest first: magnitude = number x 10^shift
    for (uint64_t m = mantissa; m; m /= 10) number.push_back(int(m % 10));
    int shift = 0;
    // Multiplies the whole number in place, lowest digit first so that the carry moves upwards.
    // For 25 x 5 the digits 5, 2 become 5, 2 with a carry of 1, which is appended to give 125.
    auto multiply = [&](int factor) {
        int carry = 0;
        for (int& digit : number) {
            const int v = digit * factor + carry;
            digit = v % 10;
            carry = v / 10;
        }
        for (; carry; carry /= 10) number.push_back(carry % 10);
    };
    for (int i = 0; i < binaryExponent; ++i) multiply(2);
    for (int i = 0; i < -binaryExponent; ++i, --shift) multiply(5);  // halving is x5 / 10
    TExactDecimal exact;
    for (auto it = number.rbegin(); it != number.rend(); ++it) exact.Digits += char('0' + *it);
    // Taken before the trailing zeros go, because it counts from the front and their removal must
    // not move the point. For 0.125 the number is 125 followed by 52 zeros and the shift is -55,
    // so 55 digits give the exponent 0 and the digits 125.
    exact.Exponent = int(exact.Digits.size()) + shift;
    while (!exact.Digits.empty() && exact.Digits.back() == '0') exact.Digits.pop_back();
    return exact;
}

// The expansion rounded half away from zero at `keep` digits (none left below zero digits).
TExactDecimal RoundedAt(TExactDecimal d, int keep) {
    // The last kept place lies more than one position to the left of the first digit, so the value
    // is below half a unit there and rounds to nothing.
    if (keep < 0) return {};
    if (int(d.Digits.size()) <= keep) return d;
    // One digit is enough to decide, because the expansion is exact: 5 or more means at least half
    // a unit is being dropped. With `keep` at 0 the first digit decides, so 0.005 at two decimals
    // can still round up to 0.01.
    const bool up = d.Digits[size_t(keep)] >= '5';
    d.Digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[size_t(i)] == '9') d.Digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++d.Digits[size_t(i)];
        } else {
            // Reached when the kept digits were all nines, or when none were kept. Rounding 999 at
            // two digits leaves 00, which becomes 100 with the exponent one higher.
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    // Gives zero one fixed form, so that the fixed layout writes a single 0 before the point.
    if (d.Digits.empty()) d.Exponent = 0;
    return d;
}

char DigitOf(const TExactDecimal& d, int index) {
    // Indexes outside the digits read as zero on both sides. Those past the end pad the precision;
    // negative ones are the zeros between the point and the first digit, as in 0.05, where the
    // exponent is -1.
    return index >= 0 && index < int(d.Digits.size()) ? d.Digits[size_t(index)] : '0';
}

// The exponent layout (d.ddd, then E and the signed power) of the rounded expansion.
std::string ExponentLayout(double value, const TExactDecimal& exact, int precision) {
    const TExactDecimal d = RoundedAt(exact, precision);
    std::string text = value < 0 ? "-" : "";
    text += DigitOf(d, 0);
    if (precision > 1) text += '.';
    for (int i = 1; i < precision; ++i) text += DigitOf(d, i);
    // The digits stand for 0.ddd and the layout shows d.ddd, hence one less. The exponent is taken
    // from the rounded value, since a carry may have raised it: 9.995 at two digits becomes
    // 1.0E+1.
    const int power = d.Exponent - 1;
    return text + "E" + (power < 0 ? "-" : "+") + std::to_string(std::abs(power));
}

// The fixed layout with `decimals` places, for magnitudes below 1E15.
std::string FixedLayout(double value, const TExactDecimal& exact, int decimals) {
    // The digits to keep are those before the point plus the decimals: 1234.5678 has exponent 4,
    // so two decimals keep six digits and give 1234.57. The cap matches the precision of 15 that
    // the test passes to FloatToStrF.
    const TExactDecimal d = RoundedAt(exact, std::min(15, exact.Exponent + decimals));
    // A value that rounds to zero has no digits left and is written without a sign.
    std::string text = value < 0 && !d.Digits.empty() ? "-" : "";
    if (d.Exponent <= 0) text += '0';
    for (int i = 0; i < d.Exponent; ++i) text += DigitOf(d, i);
    if (decimals > 0) text += '.';
    for (int i = 0; i < decimals; ++i) text += DigitOf(d, d.Exponent + i);
    return text;
}

TEST(SysUtilsFloat, DigitsAreTheExactExpansionRoundedHalfAwayFromZero) {
    std::vector<double> values = {
        0.1, 0.2, 0.3, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 0.5, 2.5, 0.125, 0.375,
        // Below their shortest text: 2.67499999999999982236431605997495353221893310546875.
        2.675, 1.005, 0.045, 1.0000000000000002, 9.995, 0.0125 * 3, 0.0125 * 399,
        // Sixteen and seventeen shortest digits; fifteen nines and more.
        1234567890123456.7, 0.30000000000000004, 999999999999999.9, 99999999999999.99, 9.999999999999999e22,
        999.9999999999999, 0.9999999999999999, 1e15, 1e16, 1e22, 1e23, 5e-5, 1.5e-5, 123456789012345.6,
        // The ends of the range: the least normal and subnormal numbers, the greatest number.
        std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), 4.9406564584124654e-320,
        std::numeric_limits<double>::max(), 1.7976931348623157e300, -1.5e-300, 6.02214076e23, -9.87654321e-7};
    // Short decimal texts, as prices and quantities are, and random bit patterns of every size.
    std::mt19937_64 random(20261218);
    // The seed is fixed and the standard defines this generator's output, so a failing value turns
    // up again on the next run. These are whole numbers below 10^8 with zero to eight decimal
    // places.
    for (int i = 0; i < 600; ++i) {
        const int places = int(random() % 9);
        values.push_back(double(random() % 100000000) / std::pow(10.0, places));
    }
    for (int i = 0; i < 300; ++i) {
        const auto mantissa = double(random() >> 11);  // 53 bits
        values.push_back(std::ldexp(mantissa, int(random() % 800) - 450));
    }
    for (double value : values) {
        const TExactDecimal exact = ExactExpansion(std::fabs(value));
        // Both signs share one expansion, because halves are rounded away from zero on either
        // side.
        for (double v : {value, -value}) {
            // Seventeen digits identify the double exactly, which a shorter text in the failure
            // message might not.
            SCOPED_TRACE(testing::Message() << std::setprecision(17) << v);
            for (int precision = 1; precision <= 18; ++precision)
                ASSERT_EQ(ExponentLayout(v, exact, precision), FloatToStrF(v, ffExponent, precision, 0)) << precision;
            // FixedLayout does not cover the switch to scientific notation. Stopping at 1e14 keeps
            // well below 1E15, so rounding up can't reach it.
            if (std::fabs(v) < 1e14) {
                for (int decimals : {0, 1, 2, 3, 6})
                    ASSERT_EQ(FixedLayout(v, exact, decimals), FloatToStrF(v, ffFixed, 15, decimals)) << decimals;
            }
        }
    }
}

// ---- Format --------------------------------------------------------------------------

TEST(SysUtilsFormat, Directives) {
    EXPECT_EQ("5 items", Format("%d items", 5));
    EXPECT_EQ("   42|42   |", Format("%5d|%-5d|", 42, 42));
    // The precision counts digits, not the sign.
    EXPECT_EQ("-005", Format("%.3d", -5));
    EXPECT_EQ("FF", Format("%x", 255));
    EXPECT_EQ("?000000000000000B", Format("?%.16x", uint64_t(11)));
    // Hex and unsigned output follow the width of the argument's type, so the same -1 gives eight
    // digits as an int and sixteen as an int64_t.
    EXPECT_EQ("FFFFFFFF", Format("%x", -1));
    EXPECT_EQ("FFFFFFFFFFFFFFFF", Format("%x", int64_t(-1)));
    EXPECT_EQ("4294967295", Format("%u", -1));
    EXPECT_EQ("a=b", Format("%s=%s", "a", std::string("b")));
    // Precision and width count letters, not bytes: two letters here take three bytes, and the
    // accented letter in the next line is padded with five blanks to reach six.
    EXPECT_EQ("h\xC3\xA9", Format("%.2s", "h\xC3\xA9llo"));
    EXPECT_EQ("     \xC3\xA9|", Format("%6s|", "\xC3\xA9"));
    EXPECT_EQ("wide", Format("%s", WideString(u"wide")));
    EXPECT_EQ("3.14", Format("%.2f", 3.14159));
    EXPECT_EQ("1.00", Format("%f", 1.0));
    EXPECT_EQ("3", Format("%.0f", 2.5));
    EXPECT_EQ("1.23450000000000E+003", Format("%e", 1234.5));
    EXPECT_EQ("0.5", Format("%g", 0.5));
    EXPECT_EQ("1,234,567.89", Format("%n", 1234567.891));
    EXPECT_EQ("$1,234.50", Format("%m", 1234.5));
    // An index also moves the place where counting goes on: after %0:s the plain %s takes argument
    // 1, so "b" is written twice.
    EXPECT_EQ("b a b", Format("%1:s %0:s %s", "a", "b"));
    // A star takes the width from the argument list just before the value, so the arguments pair
    // up as 4, 7 and 3, 7.
    EXPECT_EQ("   7|7  |", Format("%*d|%-*d|", 4, 7, 3, 7));
    EXPECT_EQ("100%", Format("100%%"));
    EXPECT_EQ("XML Parse error ( bad ) in line : 3:", Format("XML Parse error ( %s ) in line : %d:", "bad", 3));
    EXPECT_EQ("2,3", Format(CommaDecimals(), "%.1f", 2.25));
}

TEST(SysUtilsFormat, MismatchedOrMissingArgumentsRaiseConvertError) {
    ExpectConvertError([] { Format("%d", "x"); }, "Format '%d' invalid or incompatible with argument");
    // Arguments are not converted to suit the directive: an integer is refused for %f and for %s.
    // The message quotes the whole format, not just the directive that failed.
    ExpectConvertError([] { Format("%f", 1); }, "Format '%f' invalid or incompatible with argument");
    ExpectConvertError([] { Format("%s", 1); }, "Format '%s' invalid or incompatible with argument");
    ExpectConvertError([] { Format("%q", 1); }, "Format '%q' invalid or incompatible with argument");
    ExpectConvertError([] { Format("50%"); }, "Format '50%' invalid or incompatible with argument");
    // Running out of arguments has a message of its own, whether the plain count goes past the end
    // or an explicit index does.
    ExpectConvertError([] { Format("%d %d", 1); }, "No argument for format '%d %d'");
    ExpectConvertError([] { Format("%5:d", 1); }, "No argument for format '%5:d'");
}

}  // namespace
