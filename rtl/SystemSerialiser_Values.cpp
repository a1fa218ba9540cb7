// Typed values over the serializer's string channel, and the texts of numbers and dates.
#include "platform/rtl/SysUtils.h"
#include "rtl/SystemSerialiser.h"

#include <cmath>
#include <functional>
#include <utility>
#include <limits>

namespace velmora {

namespace {

// Numbers in serializer text always use "." (files must read the same on every machine).
const TFormatSettings& NumberSettings() {
    static const TFormatSettings settings = TFormatSettings::Invariant();
    return settings;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A text of decimal digits with an optional sign, nothing else.
bool ReadDecimal(std::string_view text, int& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Empty text and a lone sign both end here.
    if (i == text.size()) return false;
    int64_t result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit result cannot overflow however long the text is.
        // The limit applies to the magnitude, which means -2147483648 is refused although an int
        // could hold it.
        if (result > std::numeric_limits<int>::max()) return false;
    }
    value = int(negative ? -result : result);
    return true;
}

// Leading decimal digits of text, advancing pos; false when there is none.
bool ReadDigits(std::string_view text, size_t& pos, int& value, size_t maxDigits = 9) {
    const size_t start = pos;
    int64_t result = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Digits beyond maxDigits are not added up but are still passed over, so pos ends behind
        // the whole run and the length test below refuses it. With the default of nine the largest
        // value is 999999999, which fits an int.
        if (pos - start < maxDigits) result = result * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start || pos - start > maxDigits) return false;
    value = int(result);
    return true;
}

// The part before the first ch; Text keeps what follows it (nothing without a ch).
std::string_view TakeBefore(std::string_view& text, char ch) {
    // Both parts are views into the caller's characters, which must outlive them; nothing is
    // copied.
    const size_t at = text.find(ch);
    const std::string_view before = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    return before;
}

// The digits of a value of 0 or more, at least `width` of them, at `out`; moves past them.
void PutDigits(char*& out, int value, int width) {
    char buffer[12];
    // Digits come out lowest first and are then copied in reverse. The loop also runs on until
    // width is reached, so 7 with width 3 becomes 007. An int has at most ten digits, so width
    // sets the need for room and must not exceed the buffer's 12.
    int n = 0;
    do {
        buffer[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0 || n < width);
    while (n > 0) *out++ = buffer[--n];
}

bool DecodeForText(TDateTime value, int& y, int& mo, int& d, int& h, int& mi, int& s, int& ms) {
    // NaN and the infinities are turned away before decoding, so DecodeDateTime only gets finite
    // numbers.
    if (!std::isfinite(value)) return false;
    try {
        DecodeDateTime(value, y, mo, d, h, mi, s, ms);
        return true;
    } catch (const EConvertError&) {
        return false;  // outside the years 1 to 9999
    }
}

std::string_view EnumName(std::string_view names, size_t ordinal) {
    std::string_view name;
    size_t start = 0;
    for (size_t i = 0;; ++i) {
        const size_t bar = names.find('|', start);
        name = names.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        // An ordinal beyond the list ends at the last name: ordinal 7 with "a|b|c" gives "c".
        if (i == ordinal || bar == std::string_view::npos) return name;
        start = bar + 1;
    }
}

}  // namespace

// --- Text routines ---

std::string SplitAtChar(std::string& text, char ch) {
    const size_t at = text.find(ch);
    // Without ch the whole text is handed over and the caller's string is left empty, so a loop
    // that splits until the text is empty comes to an end.
    if (at == std::string::npos) return std::exchange(text, std::string());
    std::string before = text.substr(0, at);
    // The separator goes too: "a b c" split at a blank returns "a" and leaves "b c".
    text.erase(0, at + 1);
    return before;
}

std::string_view TextBeforeChar(std::string_view text, char ch) { return text.substr(0, text.find(ch)); }
std::string SplitAtBlank(std::string& text) { return SplitAtChar(text, ' '); }
std::string_view TextBeforeBlank(std::string_view text) { return TextBeforeChar(text, ' '); }

bool TextToBool(std::string_view text) { return text == "true" || text == "1"; }

std::string BoolToText(uint8_t value) {
    // Must come before the truth test, because the unset value 255 is not zero and would otherwise
    // be written as "true".
    if (value == NullBoolean) return std::string(NullMarker);
    return value ? "true" : "false";
}

std::string Int64ToText(int64_t value) { return IntToStr(value); }

// Reads a number at the start and ignores what follows it, so "12abc" gives 12 and counts as
// valid. Text without digits and numbers that are too large both give 0 with valid set to false.
int64_t TextToInt64(std::string_view text, bool* valid) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    // The sign has already been taken, so it stands before the base prefix: "-$10" is -16.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint64_t result = 0;
    // Taken after the prefix, so "$" or "0x" with no digit behind it is found invalid below.
    const size_t start = i;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // Asks before multiplying whether the new digit still fits in 64 unsigned bits. The loop
        // goes on after an overflow; the result wraps, but the flag stays set and the value is
        // dropped.
        if (result > (std::numeric_limits<uint64_t>::max() - uint64_t(d)) / uint64_t(base)) overflow = true;
        result = result * uint64_t(base) + uint64_t(d);
    }
    // Hexadecimal fills the whole width (two's complement); decimal must fit a signed value.
    if (base == 10 && result > uint64_t(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0)) overflow = true;
    const bool ok = i > start && !overflow;
    if (valid) *valid = ok;
    if (!ok) return 0;
    const int64_t signedValue = int64_t(result);
    // Negated as unsigned, because the magnitude of -9223372036854775808 has no positive int64_t
    // counterpart. The same conversion makes "$FFFFFFFFFFFFFFFF" come out as -1.
    return negative ? int64_t(0 - uint64_t(signedValue)) : signedValue;
}

std::string Spaces(int count) { return count > 0 ? std::string(size_t(count), ' ') : std::string(); }

std::string_view TypeLocalName(std::string_view value) {
    // The value is cut at the first blank before the colon is looked for, so a colon in later text
    // cannot be taken for the prefix's.
    value = TextBeforeBlank(value);
    const size_t colon = value.find(':');
    return colon == std::string_view::npos ? value : value.substr(colon + 1);
}

std::string FloatToXMLText(double value) {
    const TFormatSettings& settings = NumberSettings();
    std::string text = FloatToStr(value, settings);
    // FloatToStr turns to scientific notation below 0.0001; the serializer keeps plain notation
    // down to 0.00001, so an exponent of -5 is written out: 1.5E-5 is 0.000015.
    const std::string_view scientific = "E-5";
    // Only an exponent of exactly -5 matches; a text ending in E-15 has "-15" as its last three
    // characters and is returned unchanged.
    if (text.size() <= scientific.size() || text.compare(text.size() - 3, 3, scientific) != 0) return text;
    const bool negative = text[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < text.size() - scientific.size(); ++i)
        if (text[i] != settings.DecimalSeparator) digits += text[i];
    // The mantissa has one digit before its separator, so four zeros put that digit in the fifth
    // decimal place: -2E-5 becomes -0.00002.
    return std::string(negative ? "-" : "") + "0" + settings.DecimalSeparator + "0000" + digits;
}

// --- Date and time texts ---

namespace {

// Which parts a date-time text has.
enum class TDateParts { Date, Time, Both };

std::string FormatXMLParts(TDateTime value, TDateParts parts) {
    int y, mo, d, h, mi, s, ms;
    // An empty string is the sign of failure that DateTimeToText tests for, as a formatted value
    // has at least ten characters.
    if (!DecodeForText(value, y, mo, d, h, mi, s, ms)) return {};
    // Built in place and made a string once: a list writes one per date field of every record.
    char text[64];
    // The longest form, date and time together, takes 24 characters with a four-digit year, well
    // within the buffer.
    char* out = text;
    if (parts != TDateParts::Time) {
        PutDigits(out, y, 4);
        *out++ = '-';
        PutDigits(out, mo, 2);
        *out++ = '-';
        PutDigits(out, d, 2);
    }
    if (parts == TDateParts::Both) *out++ = 'T';
    if (parts != TDateParts::Date) {
        PutDigits(out, h, 2);
        *out++ = ':';
        PutDigits(out, mi, 2);
        *out++ = ':';
        PutDigits(out, s, 2);
        *out++ = '.';
        PutDigits(out, ms, 3);
        *out++ = 'Z';
    }
    return std::string(text, size_t(out - text));
}

}  // namespace

std::string FormatXMLDate(TDateTime value) { return FormatXMLParts(value, TDateParts::Date); }
std::string FormatXMLTime(TDateTime value) { return FormatXMLParts(value, TDateParts::Time); }
std::string FormatXMLDateTime(TDateTime value) { return FormatXMLParts(value, TDateParts::Both); }

TDateTime ParseXMLDate(std::string_view text, bool* valid) {
    if (valid) *valid = false;
    if (text.empty()) return 0;
    std::string_view rest = text;
    const std::string_view yearText = TakeBefore(rest, '-');
    const std::string_view monthText = TakeBefore(rest, '-');
    int year, month, day;
    TDateTime value;
    // All that follows the second "-" must be the day, so "2024-01-05Z" is refused. Leading zeros
    // are not required, and TryEncodeDate turns down days the calendar lacks, such as 2023-02-30.
    if (!ReadDecimal(yearText, year) || !ReadDecimal(monthText, month) || !ReadDecimal(rest, day) ||
        !TryEncodeDate(year, month, day, value))
        return 0;
    if (valid) *valid = true;
    return value;
}

// Hours, minutes and seconds as digits; a fraction after "." (three digits kept, fewer
// scaled up); whatever follows the seconds or the fraction, such as "Z", is a suffix.
TDateTime ParseXMLTime(std::string_view text, bool* valid) {
    if (valid) *valid = false;
    if (text.empty()) return 0;
    std::string_view rest = text;
    const std::string_view hourText = TakeBefore(rest, ':');
    const std::string_view minuteText = TakeBefore(rest, ':');
    int hour, minute, second;
    size_t pos = 0;
    // Seconds are read with ReadDigits because a fraction or suffix may follow them, while hours
    // and minutes must fill their part. Seconds are required: "10:30" leaves nothing for them and
    // fails.
    if (!ReadDecimal(hourText, hour) || !ReadDecimal(minuteText, minute) || !ReadDigits(rest, pos, second))
        return 0;
    int milliSecond = 0;
    if (pos < rest.size() && rest[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9') {
            // Digits after the third are cut off without rounding, so ".1239" gives 123
            // milliseconds. They are still counted, which keeps the scaling below from running.
            if (digits < 3) milliSecond = milliSecond * 10 + (rest[pos] - '0');
            ++digits;
            ++pos;
        }
        // Fills up short fractions: ".5" is read as 5 and multiplied twice to 500, and a "." with
        // no digits stays 0.
        for (int d = digits; d < 3; ++d) milliSecond *= 10;
    }
    TDateTime value;
    if (!TryEncodeTime(hour, minute, second, milliSecond, value)) return 0;
    if (valid) *valid = true;
    return value;
}

TDateTime ParseXMLDateTime(std::string_view text, bool* valid) {
    if (valid) *valid = false;
    const size_t t = text.find('T');
    const std::string_view before = text.substr(0, t);
    const std::string_view after = t == std::string_view::npos ? std::string_view() : text.substr(t + 1);
    // Without a "-" the text cannot be a date, so "10:30:00" is read as a time alone.
    if (before.find('-') == std::string_view::npos) return ParseXMLTime(before, valid);
    // A date alone, or one with nothing after its "T", counts as that day at midnight.
    if (after.empty()) return ParseXMLDate(before, valid);
    bool dateValid, timeValid;
    // The halves are parsed apart so that the time can be joined by the date's sign: 1899-12-29 at
    // 06:00 is -1 and 0.25, which makes -1.25, not -0.75.
    const TDateTime date = ParseXMLDate(before, &dateValid);
    const TDateTime time = ParseXMLTime(after, &timeValid);
    if (!dateValid || !timeValid) return 0;
    if (valid) *valid = true;
    // Before 1899-12-30 the sign belongs to the date alone.
    return date < 0 ? date - time : date + time;
}

// --- TSerializer ---

const TSerializableClass& TSerializer::StaticClass() {
    return SerializableClass<TSerializer, TSerializable>("TSerializer");
}

void TSerializer::AddDiagnostic(int line, std::string text) {
    // The pointer is not owned, so the list it names must live as long as diagnostics can be
    // added.
    if (FDiagnostics) FDiagnostics->push_back({line, std::move(text)});
}

void TSerializer::ReportBadValue(std::string_view name, std::string_view text, std::string_view what) {
    // The descriptor is cut at its first blank, so the message names GUID without the type
    // attribute. ValueLine is virtual; a serializer that knows its lines overrides it.
    AddDiagnostic(ValueLine(name), "Value " + Quoted(text) + " of " + Quoted(TextBeforeBlank(name)) + " is not " +
                                       std::string(what) + "; read as 0");
}

std::string TSerializer::DateTimeToText(TXMLDateKind kind, TDateTime value) {
    // Zero stands for an unset date, so it is written as the marker and TextToDateTime turns the
    // marker back into 0.
    if (value == 0) return std::string(NullMarker);
    std::string text;
    switch (kind) {
        case TXMLDateKind::DateTime: text = FormatXMLDateTime(value); break;
        case TXMLDateKind::Date: text = FormatXMLDate(value); break;
        case TXMLDateKind::Time: text = FormatXMLTime(value); break;
    }
    if (text.empty()) {
        AddDiagnostic(0, "Date-time value " + FloatToXMLText(value) + " lies outside the years 1 to 9999; left out");
        return std::string(NullMarker);
    }
    return text;
}

namespace {

TDateTime ParseByKind(std::string_view text, TXMLDateKind kind, bool* valid) {
    switch (kind) {
        case TXMLDateKind::Date: return ParseXMLDate(text, valid);
        case TXMLDateKind::Time: return ParseXMLTime(text, valid);
        // Leaves the switch for the shared return, so a kind outside the enumerators is parsed as
        // a date and time as well.
        case TXMLDateKind::DateTime: break;
    }
    return ParseXMLDateTime(text, valid);
}

}  // namespace

TDateTime TSerializer::TextToDateTime(std::string_view text, TXMLDateKind kind) {
    if (text == NullMarker) return 0;
    // Unreadable text gives 0 just like the marker; ReadDateKind tells the two apart afterwards.
    return ParseByKind(text, kind, nullptr);
}

void TSerializer::ReadInteger(std::string_view name, int32_t& value) {
    std::string text;
    ReadString(name, text);
    // Empty text leaves value as the caller set it, so a default survives a field without content.
    // The other typed reads keep the same rule.
    if (text.empty()) return;
    if (text == NullMarker) {
        value = NullInteger;
    } else if (!TryStrToInt(text, value)) {
        value = 0;
        ReportBadValue(name, text, "a 32-bit integer");
    }
}

void TSerializer::WriteInteger(std::string_view name, int32_t value) {
    // INT32_MIN is reserved for unset, so it cannot be stored as a number through this method.
    WriteString(name, value == NullInteger ? std::string(NullMarker) : IntToStr(value));
}

void TSerializer::ReadBoolean(std::string_view name, uint8_t& value) {
    std::string text;
    ReadString(name, text);
    if (text.empty()) return;
    if (text == NullMarker) {
        value = NullBoolean;
        return;
    }
    value = TextToBool(text);
    // Anything but "true" and "1" has become false by now. Only "false" and "0" mean it, so "TRUE"
    // is read as false and reported.
    if (!value && text != "false" && text != "0") ReportBadValue(name, text, "a boolean");
}

void TSerializer::WriteBoolean(std::string_view name, uint8_t value) { WriteString(name, BoolToText(value)); }

void TSerializer::ReadSingle(std::string_view name, float& value) {
    std::string text;
    ReadString(name, text);
    if (text.empty()) return;
    if (text == NullMarker) {
        value = NullSingle;
        return;
    }
    double number;
    // Infinities and NaN may pass, as a float can hold them. A finite number beyond the float
    // range, such as 1E39, is refused before the cast, whose result would be undefined.
    if (TryStrToFloat(text, number, NumberSettings()) &&
        (!std::isfinite(number) || std::fabs(number) <= std::numeric_limits<float>::max())) {
        value = float(number);
    } else {
        value = 0;
        ReportBadValue(name, text, "a single-precision number");
    }
}

void TSerializer::WriteSingle(std::string_view name, float value) {
    // The float is widened before formatting, so its binary rounding shows in the text: 0.1 is
    // written as 0.100000001490116.
    WriteString(name, value == NullSingle ? std::string(NullMarker) : FloatToXMLText(double(value)));
}

void TSerializer::ReadDouble(std::string_view name, double& value) {
    std::string text;
    ReadString(name, text);
    if (text.empty()) return;
    if (text == NullMarker) {
        value = NullDouble;
    } else if (!TryStrToFloat(text, value, NumberSettings())) {
        value = 0;
        ReportBadValue(name, text, "a number");
    }
}

void TSerializer::WriteDouble(std::string_view name, double value) {
    // Unset is recognised by its text, not its bits, so a value that differs from NullDouble only
    // beyond the written digits also becomes the marker. The text is built once and kept.
    static const std::string nullText = FloatToXMLText(NullDouble);
    const std::string text = FloatToXMLText(value);
    WriteString(name, text == nullText ? NullMarker : std::string_view(text));
}

namespace {

// Shared by the three date reads. The error report comes in as a callback because ReportBadValue
// is protected and this is a free function; the lambdas are made inside members, which may call
// it.
void ReadDateKind(TSerializer& s, std::string_view name, TDateTime& value, TXMLDateKind kind,
                  const std::function<void(std::string_view)>& bad) {
    std::string text;
    s.ReadString(name, text);
    if (text.empty()) return;
    value = s.TextToDateTime(text, kind);
    // Zero can be a real value, as with the time "00:00:00", so the text is parsed once more just
    // to learn whether it was valid. Other results skip this second pass.
    if (value == 0 && text != NullMarker) {
        bool valid;
        ParseByKind(text, kind, &valid);
        if (!valid) bad(text);
    }
}

}  // namespace

void TSerializer::ReadDateTime(std::string_view name, TDateTime& value) {
    ReadDateKind(*this, name, value, TXMLDateKind::DateTime,
                 [&](std::string_view text) { ReportBadValue(name, text, "a date and time"); });
}

void TSerializer::WriteDateTime(std::string_view name, TDateTime value) {
    WriteString(name, DateTimeToText(TXMLDateKind::DateTime, value));
}

void TSerializer::ReadDate(std::string_view name, TDateTime& value) {
    ReadDateKind(*this, name, value, TXMLDateKind::Date,
                 [&](std::string_view text) { ReportBadValue(name, text, "a date"); });
}

void TSerializer::WriteDate(std::string_view name, TDateTime value) {
    WriteString(name, DateTimeToText(TXMLDateKind::Date, value));
}

void TSerializer::ReadTime(std::string_view name, TDateTime& value) {
    ReadDateKind(*this, name, value, TXMLDateKind::Time,
                 [&](std::string_view text) { ReportBadValue(name, text, "a time"); });
}

void TSerializer::WriteTime(std::string_view name, TDateTime value) {
    WriteString(name, DateTimeToText(TXMLDateKind::Time, value));
}

void TSerializer::ReadEnum(std::string_view name, uint8_t& ordinal, std::string_view names) {
    std::string text;
    ReadString(name, text);
    if (text.empty()) return;
    size_t start = 0;
    for (int i = 0;; ++i) {
        const size_t bar = names.find('|', start);
        // Names are compared whole and with their case: with "a|b|c", the text "b" gives 1 and "B"
        // is not found. The first of two equal names wins.
        if (names.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start) == text) {
            ordinal = uint8_t(i);
            return;
        }
        // Tested after the comparison, so the last name, which has no "|" behind it, is still
        // tried.
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    ordinal = 0;
    ReportBadValue(name, text, "one of " + std::string(names));
}

void TSerializer::WriteEnum(std::string_view name, uint8_t ordinal, std::string_view names) {
    WriteString(name, EnumName(names, ordinal));
}

void TSerializer::ReadInt64(std::string_view name, int64_t& value) {
    std::string text;
    ReadString(name, text);
    if (text.empty()) return;
    bool valid;
    // Accepts more than ReadInteger's check of the text as a whole might: only the leading number
    // counts. TextToInt64 has already returned 0 when the text is invalid, so just the report is
    // left to do.
    value = TextToInt64(text, &valid);
    if (!valid) ReportBadValue(name, text, "a 64-bit integer");
}

// No 64-bit value is set aside as unset, so each one is written as a number.
void TSerializer::WriteInt64(std::string_view name, int64_t value) { WriteString(name, Int64ToText(value)); }

namespace {

// Fixed point with up to four decimals, trailing zeros dropped: 12.5, -0.0001, 3.
std::string CurrencyToText(TCurrency value) {
    const bool negative = value.Value < 0;
    // Subtracting from 0 in unsigned arithmetic gives the right magnitude even for the lowest
    // int64_t, which has no positive counterpart.
    const uint64_t magnitude = negative ? 0 - uint64_t(value.Value) : uint64_t(value.Value);
    // The sign is written apart from the whole part, which would lose it below one unit: -1 has a
    // whole part of 0 and still becomes -0.0001.
    std::string text = negative ? "-" : "";
    text += UIntToStr(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    // The test also ends the trimming loop, since a fraction that is not zero has a digit at which
    // it stops.
    if (fraction) {
        std::string digits = UIntToStr(fraction);
        // Puts back the leading zeros the number lost: a fraction of 25 becomes "0025", so 30025
        // is written as 3.0025, while 125000 gives "5000" and ends as 12.5.
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        text += '.';
        text += digits;
    }
    return text;
}

// On failure value is left untouched; ReadCurrency then sets it to zero and reports the text.
bool TextToCurrency(std::string_view text, TCurrency& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t whole = 0;
    const size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + uint64_t(text[i++] - '0');
        // The limit is the largest whole amount whose ten-thousandths fit an int64_t. Checking it
        // after each digit also keeps the multiplication above from overflowing.
        if (whole > uint64_t(std::numeric_limits<int64_t>::max() / 10000)) return false;
    }
    // Digits on either side of the separator are enough, so ".5" and "12." are accepted and "."
    // alone is not.
    bool digits = i > start;
    uint64_t fraction = 0;
    int places = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (places < 4) {
                fraction = fraction * 10 + uint64_t(text[i] - '0');
                ++places;
            } else if (places == 4 && text[i] >= '5') {
                ++fraction;  // rounds half away from zero at the fourth decimal
                ++places;
            }
            ++i;
            digits = true;
        }
    }
    while (i < text.size() && text[i] == ' ') ++i;
    // The text must be used up apart from blanks at its end, so "12 x" is refused where
    // TextToInt64 would stop and return 12.
    if (!digits || i != text.size()) return false;
    // Scales a short fraction to four places: "12.5" has the fraction 5 with one place, which
    // becomes 5000 and makes a total of 125000.
    for (int p = std::min(places, 4); p < 4; ++p) fraction *= 10;
    const uint64_t total = whole * 10000 + fraction;
    value.Value = negative ? -int64_t(total) : int64_t(total);
    return true;
}

}  // namespace

void TSerializer::ReadCurrency(std::string_view name, TCurrency& value) {
    std::string text;
    ReadString(name, text);
    if (text.empty()) return;
    if (!TextToCurrency(text, value)) {
        value = {};
        ReportBadValue(name, text, "a currency amount");
    }
}

void TSerializer::WriteCurrency(std::string_view name, TCurrency value) { WriteString(name, CurrencyToText(value)); }

}  // namespace velmora
