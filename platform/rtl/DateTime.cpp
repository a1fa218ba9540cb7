/*
 * Does date and time arithmetic on TDateTime by way of whole milliseconds. ToLinearMs rounds the
 * double and removes the odd sign rule of dates before 1899-12-30, the work is done on integers,
 * and FromLinearMs restores the sign rule. Decoding splits the same count into a day number and a
 * time of day, then turns the day into year, month and day. Unix time is this count shifted by a
 * constant, and zone conversion adds or subtracts the offset that localtime_r reports for an
 * instant.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Rounding.h"
#include "platform/win/Clock.h"

#include <cmath>
#include <ctime>
#include <algorithm>
#include <optional>

namespace {

// Beyond this many days either way a value is no date at all (and would overflow below).
constexpr double kDayLimit = 3.0e6;

int64_t UtcNowMs() { return velmora::win::UtcNowMs(); }

// Division in C++ cuts toward zero; this rounds down, so -1 by 400 is -1 and the remainder a - q *
// b stays in 0..b-1 for a positive b.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 31 for
    // April, 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so
    // 1970-01-01 gives 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes out the leap days so that 365 divides evenly. The last term matters only for day
    // 146096, the leap day ending the 400 years: 145999 / 365 is 399, where 146000 would give year
    // 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

void CheckDecodable(TDateTime value) {
    // Written as a negated comparison so that NaN, for which every comparison is false, raises
    // too.
    if (!(std::fabs(value) < kDayLimit)) throw EConvertError("Invalid argument to date decode");
}

// Milliseconds on one straight line through 1899-12-30 00:00: the date part as signed
// days plus the time of day, which the sign of the value never affects.
int64_t ToLinearMs(TDateTime value) {
    CheckDecodable(value);
    // For -1.25 the total is -108000000: days is -1 and time 21600000, which gives -64800000,
    // 06:00 on 1899-12-29. Adding the signed remainder instead would give 18:00 of the day before.
    const int64_t total = Round(value * double(MSecsPerDay));
    const int64_t days = total / MSecsPerDay;  // toward zero, as the date part is
    const int64_t time = (total < 0 ? -total : total) % MSecsPerDay;
    return days * MSecsPerDay + time;
}

TDateTime FromLinearMs(int64_t ms) {
    const int64_t days = FloorDiv(ms, MSecsPerDay);
    const double time = double(ms - days * MSecsPerDay) / double(MSecsPerDay);
    // Before 1899-12-30 the time is subtracted: -64800000 is day -1 and 0.25, so -1.25.
    return days >= 0 ? double(days) + time : double(days) - time;
}

// Day count of the linear value's date and its time of day, both from one rounding.
void SplitLinear(int64_t ms, int64_t& days, int64_t& timeMs) {
    days = FloorDiv(ms, MSecsPerDay);
    timeMs = ms - days * MSecsPerDay;
}

// The sign of the new date decides how the time is attached, whatever the sign of its source: date
// -30 with the time of 1.25 gives -30.25.
TDateTime WithTimeOf(TDateTime date, TDateTime timeSource) {
    const double time = std::fabs(timeSource - std::trunc(timeSource));
    return date >= 0 ? date + time : date - time;
}

// Seconds east of UTC in force at the instant.
int64_t OffsetAt(int64_t unixSeconds) {
    const time_t t = time_t(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_gmtoff already includes summer time, so tm_isdst needs no separate correction.
    return int64_t(tm.tm_gmtoff);
}

struct TDateTimeParts {
    int Year, Month, Day, Hour, Minute, Second, MilliSecond;
};

TDateTimeParts Parts(TDateTime value);

constexpr int64_t kUnixDeltaMs = int64_t(UnixDateDelta) * MSecsPerDay;

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Comes before the table lookup, which a month outside 1..12 would overrun.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DaysInMonth(TDateTime value) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    return DaysInAMonth(y, m);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    value = double(DaysFromCivil(year, month, day)) + UnixDateDelta;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime v;
    if (!TryEncodeDate(year, month, day, v)) throw EConvertError("Invalid argument to date encode");
    return v;
}

bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& value) {
    if (hour < 0 || hour >= HoursPerDay || minute < 0 || minute >= MinsPerHour || second < 0 ||
        second >= SecsPerMin || milliSecond < 0 || milliSecond >= MSecsPerSec)
        return false;
    // Summed as integers and divided once, so only one rounding occurs: 06:00 is 21600000 /
    // 86400000 = 0.25.
    value = double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + milliSecond) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
    TDateTime v;
    if (!TryEncodeTime(hour, minute, second, milliSecond, v)) throw EConvertError("Invalid argument to time encode");
    return v;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond,
                       TDateTime& value) {
    // Built in locals, so value is untouched when either half is invalid.
    TDateTime date, time;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, milliSecond, time))
        return false;
    value = date >= 0 ? date + time : date - time;
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond) {
    TDateTime v;
    if (!TryEncodeDateTime(year, month, day, hour, minute, second, milliSecond, v))
        throw EConvertError("Invalid argument to date encode");
    return v;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& milliSecond) {
    int64_t days, time;
    SplitLinear(ToLinearMs(value), days, time);
    CivilFromDays(days - int64_t(UnixDateDelta), year, month, day);
    // kDayLimit reaches past year 9999, so the year needs its own check. The date outputs are
    // already written when this throws.
    if (year < 1 || year > 9999) throw EConvertError("Invalid argument to date decode");
    milliSecond = int(time % 1000);
    second = int(time / 1000 % 60);
    minute = int(time / 60000 % 60);
    hour = int(time / 3600000);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
    int h, n, s, ms;
    DecodeDateTime(value, year, month, day, h, n, s, ms);
}

// Only kDayLimit applies here, not the 1..9999 year range, because the day number is dropped.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& milliSecond) {
    int64_t days, time;
    SplitLinear(ToLinearMs(value), days, time);
    milliSecond = int(time % 1000);
    second = int(time / 1000 % 60);
    minute = int(time / 60000 % 60);
    hour = int(time / 3600000);
}

namespace {
TDateTimeParts Parts(TDateTime value) {
    TDateTimeParts p;
    DecodeDateTime(value, p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.MilliSecond);
    return p;
}
}  // namespace

// Day 0 gives 6 + 1 = 7, Saturday; day 1 gives 7 - 7 + 1 = 1, Sunday. FloorDiv keeps this right
// for negative days.
int DayOfWeek(TDateTime value) {
    int64_t days, time;
    SplitLinear(ToLinearMs(value), days, time);
    // 1899-12-30 was a Saturday.
    return int(days + 6 - FloorDiv(days + 6, 7) * 7) + 1;
}

// Sunday goes from 1 to 7 and Monday from 2 to 1.
int DayOfTheWeek(TDateTime value) { return (DayOfWeek(value) + 5) % 7 + 1; }

int YearOf(TDateTime value) { return Parts(value).Year; }
int MonthOf(TDateTime value) { return Parts(value).Month; }
int DayOf(TDateTime value) { return Parts(value).Day; }
int HourOf(TDateTime value) { return Parts(value).Hour; }
int MinuteOf(TDateTime value) { return Parts(value).Minute; }
int SecondOf(TDateTime value) { return Parts(value).Second; }
int MilliSecondOf(TDateTime value) { return Parts(value).MilliSecond; }

// No rounding here, unlike the decoders: at 23:59:59.9996 DateOf keeps the old day, while DayOf
// gives the next.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }
TDateTime TimeOf(TDateTime value) { return value - std::trunc(value); }

TDateTime IncMilliSecond(TDateTime value, int64_t count) { return FromLinearMs(ToLinearMs(value) + count); }
TDateTime IncSecond(TDateTime value, int64_t count) { return IncMilliSecond(value, count * MSecsPerSec); }
TDateTime IncMinute(TDateTime value, int64_t count) { return IncMilliSecond(value, count * 60000); }
TDateTime IncHour(TDateTime value, int64_t count) { return IncMilliSecond(value, count * 3600000); }

TDateTime IncDay(TDateTime value, int64_t count) {
    // Plain addition is exact while both ends lie after 1899-12-30.
    if (value >= 0 && value + double(count) >= 0) return value + double(count);
    // Plain addition would turn -1.25 plus 2 days into 0.75, which is 18:00; the linear count
    // gives 1.25 and keeps 06:00.
    return IncMilliSecond(value, count * MSecsPerDay);
}

TDateTime IncWeek(TDateTime value, int64_t count) { return IncDay(value, count * 7); }

TDateTime IncMonth(TDateTime value, int count) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    // Months counted from year 0, so a step crosses years by division: 2023-11-30 plus 3 is 24289,
    // which is year 2024 and month 2, and the day is then cut to 29.
    const int64_t months = int64_t(y) * 12 + (m - 1) + count;
    const int64_t newYear = FloorDiv(months, 12);
    if (newYear < 1 || newYear > 9999) throw EConvertError("Invalid argument to date encode");
    const int newMonth = int(months - newYear * 12) + 1;
    const int newDay = std::min(d, DaysInAMonth(int(newYear), newMonth));
    return WithTimeOf(EncodeDate(int(newYear), newMonth, newDay), value);
}

TDateTime IncYear(TDateTime value, int count) { return IncMonth(value, count * 12); }

// Subtracting the doubles would be wrong before 1899-12-30: -0.25 and 0.25 are the same moment and
// give 0 here.
int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
    const int64_t d = ToLinearMs(a) - ToLinearMs(b);
    return d < 0 ? -d : d;
}

// These count full elapsed units, not calendar boundaries: 23:00 to 01:00 is 0 days.
int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }
int64_t HoursBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 3600000; }
int64_t DaysBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / MSecsPerDay; }

// As doubles, -1.25 sorts before -1.0 although it is six hours later, so the linear counts are
// compared.
int CompareDateTime(TDateTime a, TDateTime b) {
    const int64_t x = ToLinearMs(a), y = ToLinearMs(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool SameDateTime(TDateTime a, TDateTime b) { return CompareDateTime(a, b) == 0; }

int64_t DateTimeToUnixMs(TDateTime value) { return ToLinearMs(value) - kUnixDeltaMs; }
TDateTime UnixMsToDateTime(int64_t milliseconds) { return FromLinearMs(milliseconds + kUnixDeltaMs); }

TDateTime UniversalTimeToLocal(TDateTime utc) {
    const int64_t ms = DateTimeToUnixMs(utc);
    // Rounding down puts -1 ms in second -1, the second that contains it, rather than in second 0.
    return UnixMsToDateTime(ms + OffsetAt(FloorDiv(ms, 1000)) * 1000);
}

TDateTime LocalTimeToUniversal(TDateTime local) {
    const int64_t ms = DateTimeToUnixMs(local);
    const int64_t wall = FloorDiv(ms, 1000);
    // The offsets in force a day before and after the wall time cover any one change of
    // the clock; an offset fits when the instant it gives really has that offset.
    const int64_t before = OffsetAt(wall - SecsPerDay), after = OffsetAt(wall + SecsPerDay);
    std::optional<int64_t> instant;
    // If +1 h becomes +2 h at 01:00 UTC, wall time 02:30 fits neither: 01:30 UTC has +2 h and
    // 00:30 UTC has +1 h. The fallback takes 01:30 UTC, shown as 03:30.
    for (const int64_t offset : {before, after, OffsetAt(wall)}) {
        const int64_t candidate = wall - offset;
        // Of two fitting offsets (a time that occurs twice) the earlier instant wins.
        if (OffsetAt(candidate) == offset && (!instant || candidate < *instant)) instant = candidate;
    }
    // A skipped wall time keeps the offset from before the change, so it moves forward.
    if (!instant) instant = wall - before;
    // Offsets were tried in whole seconds; the 0..999 ms left over are added back here.
    return UnixMsToDateTime(*instant * 1000 + (ms - wall * 1000));
}

int64_t DateTimeToUnix(TDateTime value, bool inputIsUTC) {
    // The rounding to milliseconds absorbs the error of the double, so seconds from UnixToDateTime
    // come back unchanged instead of one short.
    const int64_t ms = DateTimeToUnixMs(inputIsUTC ? value : LocalTimeToUniversal(value));
    return ms / 1000;
}

TDateTime UnixToDateTime(int64_t seconds, bool returnUTC) {
    const TDateTime utc = UnixMsToDateTime(seconds * 1000);
    return returnUTC ? utc : UniversalTimeToLocal(utc);
}

TDateTime NowUTC() { return UnixMsToDateTime(UtcNowMs()); }
TDateTime Now() { return UniversalTimeToLocal(NowUTC()); }
// Date and Time each read the clock anew, so a pair of calls can fall on two sides of midnight;
// split one Now when both halves must agree.
TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }
