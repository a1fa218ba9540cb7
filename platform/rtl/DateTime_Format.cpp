// Date and time texts: FormatDateTime's pattern letters and the readers of StrToDateTime.
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>

namespace {

// Folds only a to z, so bytes from 0x80 up, such as the parts of a UTF-8 character, pass through
// unchanged whatever the locale.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// The length test comes first, so a prefix that would run past the end gives false and substr is
// called only with a start inside the text or at its end.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
    return at + prefix.size() <= s.size() && SameText(s.substr(at, prefix.size()), prefix);
}

// Digits is a minimum width, not a limit: Padded(7, 2) gives "07", while Padded(123, 2) keeps all
// three digits.
std::string Padded(int value, int digits) {
    std::string text = std::to_string(value);
    if (int(text.size()) < digits) text.insert(0, size_t(digits) - text.size(), '0');
    return text;
}

// Turns one date and time value into text. The constructor splits the value into its parts once;
// Append then walks a format letter by letter and adds to FOut, calling itself through Nested for
// letters that stand for a format in the settings. The settings are held by reference and must
// outlive the writer. Run does not clear FOut, so a writer serves for one Run.
class TDateTimeWriter {
public:
    TDateTimeWriter(TDateTime value, const TFormatSettings& fs) : FValue(value), FSettings(fs) {
        DecodeDateTime(value, FYear, FMonth, FDay, FHour, FMinute, FSecond, FMilliSecond);
    }

    std::string Run(std::string_view format) {
        // An empty format means the same as "c".
        Append(format.empty() ? std::string_view("C") : format, 0);
        return FOut;
    }

private:
    TDateTime FValue;
    const TFormatSettings& FSettings;
    int FYear, FMonth, FDay, FHour, FMinute, FSecond, FMilliSecond;
    std::string FOut;

    // Counts the run of one letter, in either case, that starts at i, and leaves i on the run's
    // last letter, because the loop in Append then steps past it. For "yyyy" at 0 it returns 4
    // with i at 3. Token must be given in upper case.
    static size_t Count(std::string_view f, size_t& i, char token) {
        size_t n = 1;
        while (i + 1 < f.size() && UpperAscii(f[i + 1]) == token) {
            ++n;
            ++i;
        }
        return n;
    }

    // Whether an am/pm marker follows in the rest of the format (outside quotes).
    static bool TwelveHourClockAhead(std::string_view f, size_t from) {
        // Holds the quote character that is open, or 0 outside quotes. Only the same character
        // closes it, so an apostrophe inside double quotes ends nothing, and an unclosed quote
        // hides the rest of the format.
        char quote = 0;
        for (size_t i = from; i < f.size(); ++i) {
            const char c = f[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (StartsWithNoCase(f, i, "AM/PM") || StartsWithNoCase(f, i, "A/P") ||
                       StartsWithNoCase(f, i, "AMPM")) {
                return true;
            }
        }
        return false;
    }

    // Each case leaves i on the last character it used, and the loop's own step moves on from
    // there.
    void Append(std::string_view f, int level) {
        char lastToken = ' ';
        for (size_t i = 0; i < f.size(); ++i) {
            const char starter = f[i];
            char token = UpperAscii(starter);
            if (token >= 'A' && token <= 'Z') {
                // An M whose preceding letter token was H means minutes. Separators and quoted
                // text leave lastToken alone, so "hh:mm" works; the M is then remembered as N, so
                // in "hh:mm mm" the second pair is the month again.
                if (token == 'M' && lastToken == 'H') token = 'N';
                lastToken = token;
            }
            switch (token) {
                case 'Y': {
                    const size_t n = Count(f, i, 'Y');
                    // One or two letters give the year within its century (2024 becomes "24"),
                    // three or more give at least four digits (987 becomes "0987").
                    FOut += n <= 2 ? Padded(FYear % 100, 2) : Padded(FYear, 4);
                    break;
                }
                case 'M': {
                    const size_t n = Count(f, i, 'M');
                    // The run length doubles as the width: "m" writes 3 for March and "mm" writes
                    // 03. Three letters take the short name and more take the long one, from
                    // arrays that start at 0 while months start at 1.
                    if (n <= 2)
                        FOut += Padded(FMonth, int(n));
                    else
                        FOut += n == 3 ? FSettings.ShortMonthNames[size_t(FMonth - 1)]
                                       : FSettings.LongMonthNames[size_t(FMonth - 1)];
                    break;
                }
                case 'D': {
                    // One or two letters give the day number, three or four the day's name, five
                    // the short date format and six or more the long one.
                    const size_t n = Count(f, i, 'D');
                    if (n <= 2)
                        FOut += Padded(FDay, int(n));
                    else if (n == 3)
                        FOut += FSettings.ShortDayNames[size_t(DayOfWeek(FValue) - 1)];
                    else if (n == 4)
                        FOut += FSettings.LongDayNames[size_t(DayOfWeek(FValue) - 1)];
                    else
                        Nested(n == 5 ? FSettings.ShortDateFormat : FSettings.LongDateFormat, level);
                    break;
                }
                case 'H': {
                    const size_t n = Count(f, i, 'H');
                    int hour = FHour;
                    // The marker may stand anywhere later in this same format, so the search
                    // begins after the H run. With one, hour 0 shows as 12 and 13 as 1, while 12
                    // stays 12. A nested format is searched by itself and does not see a marker in
                    // the format that names it.
                    if (TwelveHourClockAhead(f, i + 1)) {
                        if (hour == 0)
                            hour = 12;
                        else if (hour > 12)
                            hour -= 12;
                    }
                    FOut += Padded(hour, n > 1 ? 2 : 1);
                    break;
                }
                // The token may be N because an M was reinterpreted, so the run is counted by the
                // letter really in the format. Counting N in "hh:mm" would stop after the first m
                // and leave the second to be written as a month.
                case 'N': FOut += Padded(FMinute, Count(f, i, starter == 'm' || starter == 'M' ? 'M' : 'N') > 1 ? 2 : 1); break;
                case 'S': FOut += Padded(FSecond, Count(f, i, 'S') > 1 ? 2 : 1); break;
                // There is no two-digit form: 7 milliseconds are "7" for one letter and "007" for
                // two or more.
                case 'Z': FOut += Padded(FMilliSecond, Count(f, i, 'Z') > 1 ? 3 : 1); break;
                case 'T':
                    Nested(Count(f, i, 'T') == 1 ? FSettings.ShortTimeFormat : FSettings.LongTimeFormat, level);
                    break;
                case 'A': AmPm(f, i); break;
                case 'C':
                    // Called only to step over the run, so "cc" writes the date and time once.
                    Count(f, i, 'C');
                    Nested(FSettings.ShortDateFormat, level);
                    // The time is left out when all four parts are zero, so a value at exactly
                    // midnight shows as a date alone.
                    if (FHour || FMinute || FSecond || FMilliSecond) {
                        FOut += ' ';
                        Nested(FSettings.LongTimeFormat, level);
                    }
                    break;
                case '/':
                    // A zero separator character means none, and writing it would put a NUL into
                    // the text.
                    if (FSettings.DateSeparator) FOut += FSettings.DateSeparator;
                    break;
                case ':':
                    if (FSettings.TimeSeparator) FOut += FSettings.TimeSeparator;
                    break;
                case '"':
                case '\'': {
                    // Text up to the matching quote is copied as it stands, so the other kind of
                    // quote can appear inside. Without a closing quote everything to the end is
                    // literal, and i = f.size() then ends the loop.
                    const size_t end = f.find(starter, i + 1);
                    const size_t stop = end == std::string_view::npos ? f.size() : end;
                    FOut.append(f.substr(i + 1, stop - i - 1));
                    i = stop;
                    break;
                }
                default: FOut += starter; break;
            }
        }
    }

    // Settings formats may name one another ("c" names the short date format); two levels
    // are enough for every sensible setting and stop a format that names itself.
    void Nested(const std::string& format, int level) {
        // The caller's format runs at level 0, so formats at levels 1 and 2 are still walked, and
        // a further one named at level 2 adds nothing.
        if (level < 2) Append(format, level + 1);
    }

    // Handles everything that begins with A and moves i to the marker's last character, so that
    // the M in "AM/PM" is not read as a month.
    void AmPm(std::string_view f, size_t& i) {
        const bool pm = FHour >= 12;
        if (StartsWithNoCase(f, i, "AM/PM")) {
            // The letters are copied from the format itself and keep its case: for "am/pm" in the
            // afternoon the two characters at offset 3 give "pm". Only the "AMPM" form takes its
            // text from the settings.
            FOut.append(f.substr(pm ? i + 3 : i, 2));
            i += 4;
        } else if (StartsWithNoCase(f, i, "A/P")) {
            FOut += f[pm ? i + 2 : i];
            i += 2;
        } else if (StartsWithNoCase(f, i, "AMPM")) {
            FOut += pm ? FSettings.TimePMString : FSettings.TimeAMString;
            i += 3;
        } else if (StartsWithNoCase(f, i, "AAAA")) {
            FOut += FSettings.LongDayNames[size_t(DayOfWeek(FValue) - 1)];
            i += 3;
        } else if (StartsWithNoCase(f, i, "AAA")) {
            FOut += FSettings.ShortDayNames[size_t(DayOfWeek(FValue) - 1)];
            i += 2;
        } else {
            FOut += f[i];
        }
    }
};

// ---- Reading ---------------------------------------------------------------------------

class TScanner {
public:
    // Keeps a view of the text and a reference to the settings, so both must outlive the scanner.
    TScanner(std::string_view text, const TFormatSettings& fs) : FText(text), FSettings(fs) {}

    // Skips spaces first, so trailing spaces do not make a text invalid.
    bool AtEnd() {
        SkipBlanks();
        return FPos >= FText.size();
    }

    // Reads two or three numbers with the date separator between them and gives them their meaning
    // by the order in the settings. A failure leaves FPos wherever reading stopped, so another
    // attempt at the same text needs a new scanner.
    bool Date(TDateTime& value) {
        int n[3] = {0, 0, 0};
        size_t len[3] = {0, 0, 0};
        if (!Number(n[0], len[0]) || !Char(FSettings.DateSeparator) || !Number(n[1], len[1])) return false;
        int count = 2;
        if (Char(FSettings.DateSeparator)) {
            // Once a second separator is read a third number must follow, so "1/2/" is refused
            // rather than taken as "1/2".
            if (!Number(n[2], len[2])) return false;
            count = 3;
        }
        const char order = Order();
        int y, m, d;
        size_t yearLength = 0;
        int year, month, day;
        DecodeDate(::Date(), year, month, day);
        // Two numbers are a day and month of the current year. A year-first order reads them month
        // first, and the length of 4 keeps the century step below from touching the year.
        if (count == 2) {
            y = year;
            yearLength = 4;
            if (order == 'D') {
                d = n[0];
                m = n[1];
            } else {
                m = n[0];
                d = n[1];
            }
        } else if (order == 'Y') {
            y = n[0], m = n[1], d = n[2], yearLength = len[0];
        } else if (order == 'D') {
            d = n[0], m = n[1], y = n[2], yearLength = len[2];
        } else {
            m = n[0], d = n[1], y = n[2], yearLength = len[2];
        }
        // The digits typed decide, not the value: "30" gets a century, "0030" stays the year 30.
        // With 2024 as the current year and a window of 50 the base is 1974: 80 becomes 1980,
        // while 30 first becomes 1930, lies below the base and moves to 2030. A window of 0 just
        // uses the current century.
        if (yearLength <= 2 && y <= 99) {
            const int centuryBase = year - FSettings.TwoDigitYearCenturyWindow;
            y += centuryBase / 100 * 100;
            if (FSettings.TwoDigitYearCenturyWindow > 0 && y < centuryBase) y += 100;
        }
        return TryEncodeDate(y, m, d, value);
    }

    // Only the hour is required; minutes, seconds and a fraction may follow in that order, then an
    // AM or PM marker. So "5 pm" is a complete time.
    bool Time(TDateTime& value) {
        int hour = 0, minute = 0, second = 0, milliSecond = 0;
        size_t len;
        if (!Number(hour, len)) return false;
        if (Char(FSettings.TimeSeparator)) {
            if (!Number(minute, len)) return false;
            if (Char(FSettings.TimeSeparator)) {
                if (!Number(second, len)) return false;
                // Tested without skipping spaces, so the decimal separator must directly follow
                // the digits of the seconds.
                if (FPos < FText.size() && FText[FPos] == FSettings.DecimalSeparator) {
                    ++FPos;
                    if (!Fraction(milliSecond)) return false;
                }
            }
        }
        SkipBlanks();
        const int half = HalfOfDay();
        if (half >= 0) {
            // A marker calls for an hour of 1 to 12. The remainder turns 12 into 0 before the half
            // day is added: 12 AM is 0, 12 PM is 12 and 5 PM is 17.
            if (hour < 1 || hour > 12) return false;
            hour = hour % 12 + half * 12;
        }
        return TryEncodeTime(hour, minute, second, milliSecond, value);
    }

private:
    std::string_view FText;
    const TFormatSettings& FSettings;
    size_t FPos = 0;

    void SkipBlanks() {
        while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
    }

    // Reads at most nine digits, which always fit an int. If a tenth digit follows, the final test
    // sees it and the number fails instead of being cut. No sign is accepted.
    bool Number(int& value, size_t& length) {
        SkipBlanks();
        const size_t start = FPos;
        int64_t v = 0;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9' && FPos - start < 9)
            v = v * 10 + (FText[FPos++] - '0');
        length = FPos - start;
        value = int(v);
        return length > 0 && (FPos >= FText.size() || FText[FPos] < '0' || FText[FPos] > '9');
    }

    // Digits after the decimal separator as a fraction of a second, rounded to milliseconds.
    bool Fraction(int& milliSecond) {
        const size_t start = FPos;
        double fraction = 0, scale = 0.1;
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
            fraction += (FText[FPos++] - '0') * scale;
            scale /= 10;
        }
        // Rounding .9996 gives 1000, which is no valid millisecond count and is not carried into
        // the seconds, so it is held at 999.
        milliSecond = std::min(999, int(std::lround(fraction * 1000)));
        return FPos > start;
    }

    // A zero character stands for a separator that is not set and matches nothing. Skipped spaces
    // stay skipped even when the result is false.
    bool Char(char c) {
        SkipBlanks();
        if (c && FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    // 0 for AM, 1 for PM, -1 when neither follows.
    int HalfOfDay() {
        // Both AM texts come before both PM texts, so k / 2 is the half of the day. An empty text
        // from the settings is passed over, since an empty prefix would match anywhere.
        const std::string_view markers[4] = {FSettings.TimeAMString, "AM", FSettings.TimePMString, "PM"};
        for (int k = 0; k < 4; ++k) {
            if (!markers[k].empty() && StartsWithNoCase(FText, FPos, markers[k])) {
                FPos += markers[k].size();
                return k / 2;
            }
        }
        return -1;
    }

    // The first of D, M and Y in the short date format.
    char Order() const {
        for (char c : FSettings.ShortDateFormat) {
            const char u = UpperAscii(c);
            if (u == 'D' || u == 'M' || u == 'Y') return u;
        }
        return 'M';
    }
};

// The whole text must be one date (or one time); value changes only on success.
bool ScanWhole(std::string_view s, TDateTime& value, const TFormatSettings& settings,
               bool (TScanner::*part)(TDateTime&)) {
    TScanner scanner(s, settings);
    TDateTime v;
    // AtEnd is asked after the part is read, so a valid date followed by other text is refused.
    if (!(scanner.*part)(v) || !scanner.AtEnd()) return false;
    value = v;
    return true;
}

// In a negative value the whole part counts days back while the fraction still measures time
// forward from midnight. Day -2 at 06:00 is therefore -2.25, where a plain sum would give -1.75.
TDateTime Combine(TDateTime date, TDateTime time) { return date >= 0 ? date + time : date - time; }

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
    return TDateTimeWriter(value, settings).Run(format);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("c", value, settings); }
// Five letters select the short date format of the settings, and "tt" below selects the long time
// format.
std::string DateToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("ddddd", value, settings); }
std::string TimeToStr(TDateTime value, const TFormatSettings& settings) { return FormatDateTime("tt", value, settings); }

bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    return ScanWhole(s, value, settings, &TScanner::Date);
}

bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    return ScanWhole(s, value, settings, &TScanner::Time);
}

// Accepts a date, a date followed by a time, or a time alone. Value is written only on success.
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& settings) {
    TScanner scanner(s, settings);
    // Time starts at 0, so a date alone means its midnight.
    TDateTime date, time = 0;
    if (scanner.Date(date) && (scanner.AtEnd() || (scanner.Time(time) && scanner.AtEnd()))) {
        value = Combine(date, time);
        return true;
    }
    // Starts again from the first character with a fresh scanner, as the one above has already
    // moved. With "/" and ":" as separators, "10:30" fails as a date at the colon and is read
    // here.
    return TryStrToTime(s, value, settings);
}

// Text that cannot be read raises EConvertError, which quotes it; v is used only after a
// successful read.
TDateTime StrToDate(std::string_view s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDate(s, v, settings)) throw EConvertError("'" + std::string(s) + "' is not a valid date");
    return v;
}

TDateTime StrToTime(std::string_view s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToTime(s, v, settings)) throw EConvertError("'" + std::string(s) + "' is not a valid time");
    return v;
}

TDateTime StrToDateTime(std::string_view s, const TFormatSettings& settings) {
    TDateTime v;
    if (!TryStrToDateTime(s, v, settings))
        throw EConvertError("'" + std::string(s) + "' is not a valid date and time");
    return v;
}

// Unreadable text gives the default instead of an exception, so a caller cannot tell it from text
// that names the default itself.
TDateTime StrToDateDef(std::string_view s, TDateTime defaultValue, const TFormatSettings& settings) {
    TDateTime v;
    return TryStrToDate(s, v, settings) ? v : defaultValue;
}

TDateTime StrToDateTimeDef(std::string_view s, TDateTime defaultValue, const TFormatSettings& settings) {
    TDateTime v;
    return TryStrToDateTime(s, v, settings) ? v : defaultValue;
}
