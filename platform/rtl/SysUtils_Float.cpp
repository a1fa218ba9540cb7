// Floating-point texts: general, exponent, fixed, number and currency layouts, the
// FormatFloat patterns and the reader.
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <vector>

namespace {

// Turns doubles into text and back. Writing has two stages: ToDecimal rounds the value once into a
// TDecimal, then a layout function places those digits without rounding again, so FloatToStrF and
// FormatFloat share one rounding rule. FormatFloat parses its pattern first, because the
// placeholders decide how many digits ToDecimal keeps, and RenderSection then fills them.
// Infinities and NaN leave through SpecialText before the decimal stage. TryStrToFloat goes the
// other way, rewriting the text for strtod_l, and the remaining readers build on it.
constexpr int kDoublePrecision = 15;
constexpr int kMaxPrecision = 18;
// Large enough that adding the lowest exponent of a double, about -323, still exceeds
// kMaxPrecision, so the significant digits alone decide where to round.
constexpr int kNoDecimalLimit = 9999;

// A value as 0.Digits × 10^Exponent; no digits means zero. Digits carry no trailing zeros.
struct TDecimal {
    // Taken from the sign bit, so it can be true for -0.0 or for a value that rounded to nothing;
    // a layout has to look at Digits before it writes a minus.
    bool Negative = false;
    std::string Digits;
    // Position of the decimal point counted from the first digit: 123.45 is "12345" with 3, 0.05
    // is "5" with -1.
    int Exponent = 0;
};

// Splits to_chars' scientific text "d[.ddd]e±xx" into its digits (into Digits, their number into
// Count) and returns the exponent of the digits read as 0.ddd.
int SplitScientific(const char* text, const char* end, char* Digits, size_t& Count) {
    // For "1.5e+02" this stores "15", reads the power 2 and returns 3, since 150 is 0.15 × 10^3.
    Count = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') Digits[Count++] = *p;
    int power = 0;
    // from_chars accepts a minus but not a plus, so a plus has to be stepped over.
    std::from_chars(p + 1 + (p[1] == '+'), end, power);
    return power + 1;
}

// The shortest digits that read back as the magnitude, when they are also what rounding its
// exact expansion at min(precision, Exponent + decimals) digits gives. They lie within half a
// unit in the last place of the double, under 1.12e-16 of the power of ten above it: closer than
// half a unit of the 15th digit. So when no more than 15 digits are kept and the shortest digits
// fit in them, the exact expansion rounds to them, and never from a half. Subnormal numbers have
// fewer bits and are left to the exact expansion.
bool ShortestDecimal(double magnitude, int precision, int decimals, TDecimal& d) {
    if (precision > kDoublePrecision || magnitude < std::numeric_limits<double>::min()) return false;
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    if (error != std::errc()) return false;
    char digits[20];
    size_t count = 0;
    const int exponent = SplitScientific(text, end, digits, count);
    while (count > 1 && digits[count - 1] == '0') --count;
    // Digits would be lost here, so the exact expansion must decide. 0.125 at 2 decimals has 3
    // digits against a limit of 0 + 2 and is refused.
    if (int(count) > std::min<int>(precision, exponent + std::min(decimals, kNoDecimalLimit))) return false;
    // d is written only on success; after a refusal ToDecimal goes on with the same object and the
    // sign it has already set.
    d.Exponent = exponent;
    d.Digits.assign(digits, count);
    return true;
}

// Rounds half away from zero, once, at min(precision, Exponent + decimals) digits.
TDecimal ToDecimal(double value, int precision, int decimals) {
    TDecimal d;
    d.Negative = std::signbit(value);
    // Zero has no leading digit to count from, so it leaves early with empty Digits and exponent
    // 0.
    if (value == 0) return d;
    if (ShortestDecimal(std::fabs(value), precision, decimals, d)) return d;
    // 61 digits, rounded to nearest at the last: far past any digit kept.
    char buf[96];
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 60);
    if (error != std::errc()) return d;
    char digitsAt[64];
    size_t count = 0;
    const int exponent = SplitScientific(buf, end, digitsAt, count);
    const std::string_view all(digitsAt, count);
    // Number of digits that survive. 1.005 at 2 decimals has exponent 1, so 3 digits stay; its
    // binary value is 1.00499..., the fourth digit is 4 and the result is 1.00.
    const int keep = std::min<int>(precision, exponent + std::min(decimals, kNoDecimalLimit));
    // The first digit lies at least two places beyond the last one shown, so the value is zero:
    // 0.004 at 1 decimal gives -2 + 1 = -1. A result of exactly 0 must go on, because 0.06 at 1
    // decimal still rounds up to 0.1.
    if (keep < 0) return d;
    d.Exponent = exponent;
    std::string digits(all.substr(0, size_t(keep)));
    // One digit is enough to decide, as a 5 or more means at least half. The index stays inside
    // the 61 digits because keep is at most 18.
    if (all[size_t(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && digits[size_t(i)] == '9') digits[size_t(i--)] = '0';
        if (i >= 0) {
            ++digits[size_t(i)];
        } else {
            // The carry ran past the first digit, or no digit was kept. 999.96 at 1 decimal turns
            // "9999" into "0000", then "10000" with exponent 4, which is trimmed to "1" and reads
            // 1000.
            digits.insert(digits.begin(), '1');
            ++d.Exponent;
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    d.Digits = digits;
    // Restores the form of zero, so that layouts which loop up to Exponent see no stray position.
    if (d.Digits.empty()) d.Exponent = 0;
    return d;
}

// Reading outside the stored digits gives '0', which supplies both the zeros after the last digit
// and, for a negative index, those between the point and the first digit.
char DigitAt(const TDecimal& d, int index) {
    return index >= 0 && index < int(d.Digits.size()) ? d.Digits[size_t(index)] : '0';
}

// NaN is tested first because it compares false with everything and would otherwise come out as
// "INF".
std::string SpecialText(double value) {
    if (std::isnan(value)) return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// The sign does not count towards minDigits: -5 with 2 digits is "-05". A plus appears only when
// alwaysSign asks for it.
std::string ExponentText(int exponent, int minDigits, bool alwaysSign) {
    std::string digits = std::to_string(std::abs(exponent));
    while (int(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
    if (exponent < 0) return "-" + digits;
    return alwaysSign ? "+" + digits : digits;
}

// Mantissa d.ddd with `shown` digits after the point, then "E" and the exponent.
std::string ScientificText(const TDecimal& d, int shown, int expDigits, bool alwaysSign, char decimalSep) {
    std::string out;
    out += DigitAt(d, 0);
    if (shown > 0) {
        out += decimalSep;
        for (int i = 1; i <= shown; ++i) out += DigitAt(d, i);
    }
    out += 'E';
    // The mantissa has one digit before the point while Exponent counts from 0.ddd, hence the
    // minus one. Zero is written with exponent 0 instead of -1.
    out += ExponentText(d.Digits.empty() ? 0 : d.Exponent - 1, expDigits, alwaysSign);
    return out;
}

std::string GroupThousands(const std::string& intDigits, char separator) {
    // A NUL separator means no grouping; adding it would put a zero byte into the text.
    if (separator == '\0') return intDigits;
    std::string out;
    for (size_t i = 0; i < intDigits.size(); ++i) {
        // The separator goes in front of a digit when the number of digits from there to the end
        // is a multiple of three: "1234567" gets one before the 2 and the 5.
        if (i > 0 && (intDigits.size() - i) % 3 == 0) out += separator;
        out += intDigits[i];
    }
    return out;
}

// Integer and fraction digits of a value rounded to `decimals` places.
std::string FixedText(const TDecimal& d, int decimals, bool thousands, const TFormatSettings& fs) {
    std::string intDigits;
    // The loop does not run for values below 1, whose integer part then becomes "0". The sign is
    // left to the caller, since currency layouts may put it elsewhere.
    for (int i = 0; i < d.Exponent; ++i) intDigits += DigitAt(d, i);
    if (intDigits.empty()) intDigits = "0";
    std::string out = thousands ? GroupThousands(intDigits, fs.ThousandSeparator) : intDigits;
    if (decimals > 0) {
        out += fs.DecimalSeparator;
        // Starts at the digit after the point, which may be a negative index: "5" with exponent -1
        // at 2 decimals reads positions -1 and 0 and gives "05".
        for (int i = 0; i < decimals; ++i) out += DigitAt(d, d.Exponent + i);
    }
    return out;
}

std::string GeneralText(const TDecimal& d, int precision, int expDigits, const TFormatSettings& fs) {
    // Zero is written without a sign, so -0.0 reads "0".
    if (d.Digits.empty()) return "0";
    const int n = int(d.Digits.size());
    std::string out = d.Negative ? "-" : "";
    // Scientific when the integer part needs more digits than precision or more than three zeros
    // follow the point. 0.0001 has exponent -3 and stays plain, 0.00001 has -4 and becomes "1E-5".
    if (d.Exponent > precision || d.Exponent < -3)
        return out + ScientificText(d, n - 1, expDigits, false, fs.DecimalSeparator);
    if (d.Exponent <= 0) {
        out += '0';
        out += fs.DecimalSeparator;
        out.append(size_t(-d.Exponent), '0');
        return out + d.Digits;
    }
    // Positions past the stored digits are filled with zeros: "12" with exponent 4 reads "1200".
    for (int i = 0; i < d.Exponent; ++i) out += DigitAt(d, i);
    if (n > d.Exponent) {
        out += fs.DecimalSeparator;
        out += d.Digits.substr(size_t(d.Exponent));
    }
    return out;
}

// number comes without a sign; negative picks the table. The default branches serve format 0 as
// well as values outside the listed cases.
std::string CurrencyLayout(const std::string& number, bool negative, const TFormatSettings& fs) {
    const std::string& c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
            case 1: return number + c;
            case 2: return c + " " + number;
            case 3: return number + " " + c;
            default: return c + number;
        }
    }
    switch (fs.NegCurrFormat) {
        case 1: return "-" + c + number;
        case 2: return c + "-" + number;
        case 3: return c + number + "-";
        case 4: return "(" + number + c + ")";
        case 5: return "-" + number + c;
        case 6: return number + "-" + c;
        case 7: return number + c + "-";
        case 8: return "-" + number + " " + c;
        case 9: return "-" + c + " " + number;
        case 10: return number + " " + c + "-";
        case 11: return c + " " + number + "-";
        case 12: return c + " -" + number;
        case 13: return number + "- " + c;
        case 14: return "(" + c + " " + number + ")";
        case 15: return "(" + number + " " + c + ")";
        default: return "(" + c + number + ")";
    }
}

// ---- FormatFloat -----------------------------------------------------------------------

struct TSectionItem {
    // The kind decides which of the other fields carry meaning: Text for Literal, Placeholder for
    // the two digit kinds, and the last three for ExponentMark.
    enum TKind { Literal, IntDigit, Point, FracDigit, ExponentMark } Kind;
    std::string Text = {};  // Literal
    char Placeholder = 0;  // '0' or '#'
    bool AlwaysSign = false;
    int ExpDigits = 0;
    char ExpLetter = 'E';
};

// One parsed section of a pattern. Items keep the order of the text for RenderSection; the
// counters sum up the placeholders so that rounding can happen before anything is written.
struct TSection {
    std::vector<TSectionItem> Items;
    bool Thousands = false;
    bool Scientific = false;
    int IntPlaceholders = 0;
    // Placeholders from the leftmost '0' up to the point: "#0##" gives 3, "#,##0" gives 1. Shorter
    // integer parts are filled with zeros to this length.
    int MinInt = 0;
    int FracPlaceholders = 0;
    // Position of the last '0' after the point: "0.0#" gives 1, so a second decimal shows only
    // when it is not zero.
    int MinFrac = 0;
};

// Returns one to three views into format, which must outlive them. A semicolon inside quotes does
// not split, and after two splits further ones stay in the third section as text.
std::vector<std::string_view> SplitSections(std::string_view format) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' && sections.size() < 2) {
            sections.push_back(format.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(format.substr(start));
    return sections;
}

TSection ParseSection(std::string_view text) {
    TSection s;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t end = text.find(c, i + 1);
            // A quote that is not closed takes the rest of the section as literal text.
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            s.Items.push_back({TSectionItem::Literal, std::string(text.substr(i + 1, stop - i - 1))});
            // Leaves i on the closing quote, and the loop's own increment steps past it.
            i = stop;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++s.FracPlaceholders;
                if (c == '0') s.MinFrac = s.FracPlaceholders;
                s.Items.push_back({TSectionItem::FracDigit, {}, c});
            } else {
                if (c == '0' && firstIntZero < 0) firstIntZero = s.IntPlaceholders;
                ++s.IntPlaceholders;
                s.Items.push_back({TSectionItem::IntDigit, {}, c});
            }
        } else if (c == '.' && !afterPoint && !s.Scientific) {
            afterPoint = true;
            s.Items.push_back({TSectionItem::Point});
        } else if (c == ',' && !s.Scientific) {
            // The comma leaves no item behind; wherever it stands before an exponent, it switches
            // grouping on for the whole integer part.
            s.Thousands = true;
        } else if ((c == 'E' || c == 'e') && !s.Scientific && i + 1 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-')) {
            TSectionItem e{TSectionItem::ExponentMark};
            e.ExpLetter = c;
            e.AlwaysSign = text[i + 1] == '+';
            i += 2;
            while (i < text.size() && (text[i] == '0' || text[i] == '#')) {
                ++e.ExpDigits;
                ++i;
            }
            // The inner loop stopped on the first character after the exponent digits; stepping
            // back lets the outer increment land on it.
            --i;
            s.Scientific = true;
            s.Items.push_back(e);
        } else {
            // Whatever has no role here is copied as it stands, including a second point and an E
            // without a sign after it.
            s.Items.push_back({TSectionItem::Literal, std::string(1, c)});
        }
    }
    s.MinInt = firstIntZero < 0 ? 0 : s.IntPlaceholders - firstIntZero;
    return s;
}

// Rounds the magnitude as the section asks: fixed decimals, or significant digits when scientific.
TDecimal RoundForSection(double magnitude, const TSection& s) {
    // "0.00E+00" keeps 1 + 2 = 3 significant digits. The lower bound of 1 covers an exponent
    // section without digit placeholders.
    if (s.Scientific)
        return ToDecimal(magnitude, std::clamp(s.IntPlaceholders + s.FracPlaceholders, 1, kDoublePrecision),
                         kNoDecimalLimit);
    return ToDecimal(magnitude, kDoublePrecision, s.FracPlaceholders);
}

std::string RenderSection(const TSection& s, const TDecimal& d, bool minusSign, const TFormatSettings& fs) {
    // A scientific mantissa needs at least one integer digit even when the section has no
    // placeholder for it.
    const int intCount = std::max(s.IntPlaceholders, s.Scientific ? 1 : 0);
    std::string intDigits, fracDigits;
    int shownExponent = 0;
    if (s.Scientific) {
        for (int i = 0; i < intCount; ++i) intDigits += DigitAt(d, i);
        for (int i = intCount; i < int(d.Digits.size()); ++i) fracDigits += DigitAt(d, i);
        // The exponent shrinks by the digits placed before the point: 12345 in "00.0E+0" becomes
        // "12.3E+3", as 5 - 2 = 3.
        shownExponent = d.Digits.empty() ? 0 : d.Exponent - intCount;
    } else {
        for (int i = 0; i < d.Exponent; ++i) intDigits += DigitAt(d, i);
        for (int i = 0; i < s.FracPlaceholders && d.Exponent + i < int(d.Digits.size()); ++i)
            fracDigits += DigitAt(d, d.Exponent + i);
        // Without a '0' placeholder the integer part may stay empty, so 0.5 in "#.##" is ".5"
        // while "0.00" gives "0.50".
        if (int(intDigits.size()) < s.MinInt) intDigits.insert(0, size_t(s.MinInt) - intDigits.size(), '0');
    }
    while (int(fracDigits.size()) > s.MinFrac && fracDigits.back() == '0') fracDigits.pop_back();
    while (int(fracDigits.size()) < s.MinFrac) fracDigits += '0';

    std::string out = minusSign ? "-" : "";
    int intSeen = 0, fracSeen = 0;
    size_t nextDigit = 0;
    const bool thousands = s.Thousands && !s.Scientific;
    auto emitIntDigit = [&]() {
        // Digits still to come after this one. A separator follows when that number is a positive
        // multiple of three, so grouping counts from the point however the placeholders are
        // spread.
        const size_t fromRight = intDigits.size() - 1 - nextDigit;
        out += intDigits[nextDigit++];
        if (thousands && fromRight > 0 && fromRight % 3 == 0 && fs.ThousandSeparator) out += fs.ThousandSeparator;
    };
    auto flushIntDigits = [&]() {
        while (nextDigit < intDigits.size()) emitIntDigit();
    };
    for (const TSectionItem& item : s.Items) {
        switch (item.Kind) {
            case TSectionItem::Literal: out += item.Text; break;
            case TSectionItem::IntDigit: {
                const int remainingPlaceholders = s.IntPlaceholders - intSeen++;
                // Surplus digits go out at the first placeholder, after which one digit matches
                // one placeholder. 12345 in "##-##" writes "12" at the first, "3" at the second
                // and "45" after the dash: "123-45". With too few digits the leading placeholders
                // write nothing.
                while (nextDigit < intDigits.size() && int(intDigits.size() - nextDigit) >= remainingPlaceholders)
                    emitIntDigit();
                break;
            }
            case TSectionItem::Point:
                flushIntDigits();
                // The separator depends on the digits left after trimming: 5 in "0.##" reads "5",
                // not "5.".
                if (!fracDigits.empty()) out += fs.DecimalSeparator;
                break;
            case TSectionItem::FracDigit:
                flushIntDigits();
                if (fracSeen < int(fracDigits.size())) out += fracDigits[size_t(fracSeen)];
                ++fracSeen;
                break;
            case TSectionItem::ExponentMark:
                flushIntDigits();
                out += item.ExpLetter;
                out += ExponentText(shownExponent, item.ExpDigits, item.AlwaysSign);
                break;
        }
    }
    // Needed when a section has neither an integer placeholder, a point nor an exponent: 5 in "kg"
    // gives "kg5".
    flushIntDigits();
    return out;
}

locale_t CLocale() {
    // Created on the first call and kept for the life of the process, so callers must not free it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return SameText(a, b); }

}  // namespace

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return SpecialText(value);
    precision = std::clamp(precision, 1, kMaxPrecision);
    switch (format) {
        case ffExponent: {
            const TDecimal d = ToDecimal(value, precision, kNoDecimalLimit);
            // Zero carries no minus, even when the sign bit of the value is set.
            const std::string sign = d.Negative && !d.Digits.empty() ? "-" : "";
            return sign + ScientificText(d, precision - 1, std::clamp(digits, 0, 4), true, fs.DecimalSeparator);
        }
        case ffFixed:
        case ffNumber:
        case ffCurrency: {
            digits = std::clamp(digits, 0, kMaxPrecision);
            const TDecimal d = ToDecimal(value, precision, digits);
            // The integer part has more digits than precision can vouch for, so the general layout
            // takes over, without grouping or currency text: 12345 at precision 3 gives "1.23E4".
            if (d.Exponent > precision) return GeneralText(d, precision, 0, fs);
            // Judged after rounding, so -0.001 at 2 decimals is "0.00".
            const bool negative = d.Negative && !d.Digits.empty();
            const std::string number = FixedText(d, digits, format != ffFixed, fs);
            if (format == ffCurrency) return CurrencyLayout(number, negative, fs);
            return negative ? "-" + number : number;
        }
        case ffGeneral:
        default:
            return GeneralText(ToDecimal(value, precision, kNoDecimalLimit), precision, std::clamp(digits, 0, 4), fs);
    }
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
    return FloatToStrF(value, format, precision, digits, FormatSettings);
}

std::string FloatToStr(double value, const TFormatSettings& fs) {
    return FloatToStrF(value, ffGeneral, kDoublePrecision, 0, fs);
}

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

std::string CurrToStr(double value) { return FloatToStrF(value, ffGeneral, kDoublePrecision, 0, FormatSettings); }

std::string FormatFloat(std::string_view format, double value, const TFormatSettings& fs) {
    if (!std::isfinite(value)) return SpecialText(value);
    const std::vector<std::string_view> sections = SplitSections(format);
    // A blank pattern has nothing to lay out and falls back to the general format.
    if (Trim(sections[0]).empty() && sections.size() == 1) return FloatToStr(value, fs);

    const bool negative = value < 0;
    // An empty second section, as in "0.00;;", does not count: the first one is used and gets a
    // minus sign.
    const bool ownNegative = negative && sections.size() > 1 && !sections[1].empty();
    TSection section = ParseSection(ownNegative ? sections[1] : sections[0]);
    TDecimal d = RoundForSection(std::fabs(value), section);
    // Too long for a plain layout. The general format is applied to the original value, so its
    // sign is kept and the literals of the pattern are dropped.
    if (!section.Scientific && d.Exponent > kMaxPrecision)
        return FloatToStrF(value, ffGeneral, kDoublePrecision, 0, fs);
    // Decided on the rounded digits, not on value: -0.001 with "0.00;(0.00)" arrives here and
    // shows "0.00" from the first section.
    if (d.Digits.empty()) {
        if (sections.size() > 2 && !sections[2].empty()) {
            section = ParseSection(sections[2]);
            d = RoundForSection(0.0, section);
        } else if (ownNegative) {
            section = ParseSection(sections[0]);
        }
        return RenderSection(section, d, false, fs);
    }
    // A negative section states the sign in its own way, with brackets for instance, so no minus
    // is added to it.
    return RenderSection(section, d, negative && !ownNegative, fs);
}

std::string FormatFloat(std::string_view format, double value) { return FormatFloat(format, value, FormatSettings); }

// value is written only when the result is true. Blanks here are spaces alone; a tab makes the
// text fail.
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& fs) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    std::string_view t = s.substr(b, e - b);
    bool negative = false;
    std::string_view body = t;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    if (EqualsNoCase(body, "INF")) {
        value = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    // Compared with the sign still attached, so "-NAN" does not match and fails below for want of
    // digits.
    if (EqualsNoCase(t, "NAN")) {
        value = std::nan("");
        return true;
    }
    // Normalised to the C reader's syntax, so the process locale never matters.
    std::string c = negative ? "-" : "";
    size_t i = 0, mantissaDigits = 0;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i, ++mantissaDigits) c += body[i];
    // Only the separator from the settings is accepted, and it reaches the C reader as a point.
    // Thousand separators are not skipped: with '.' as decimal separator "1,234" fails.
    if (i < body.size() && body[i] == fs.DecimalSeparator) {
        c += '.';
        for (++i; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i, ++mantissaDigits) c += body[i];
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
    if (mantissaDigits == 0) return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) c += body[i++];
        size_t expDigits = 0;
        for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i, ++expDigits) c += body[i];
        if (expDigits == 0) return false;
    }
    if (i != body.size()) return false;
    // strtod_l sets errno on a range error but does not clear it, so an old ERANGE would be taken
    // for a new one.
    errno = 0;
    char* end = nullptr;
    const double v = strtod_l(c.c_str(), &end, CLocale());
    if (end != c.c_str() + c.size()) return false;
    // Only overflow is refused: "1E400" fails, while "1E-400" also may report ERANGE but is
    // accepted as the tiny or zero result.
    if (errno == ERANGE && std::isinf(v)) return false;
    value = v;
    return true;
}

bool TryStrToFloat(std::string_view s, double& value) { return TryStrToFloat(s, value, FormatSettings); }

double StrToFloat(std::string_view s, const TFormatSettings& fs) {
    double v;
    // The message quotes the text as it was passed, with its blanks.
    if (!TryStrToFloat(s, v, fs)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
    return v;
}

double StrToFloat(std::string_view s) { return StrToFloat(s, FormatSettings); }

double StrToFloatDef(std::string_view s, double defaultValue, const TFormatSettings& fs) {
    double v;
    return TryStrToFloat(s, v, fs) ? v : defaultValue;
}

double StrToFloatDef(std::string_view s, double defaultValue) { return StrToFloatDef(s, defaultValue, FormatSettings); }
