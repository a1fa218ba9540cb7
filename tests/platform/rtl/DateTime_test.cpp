/*
 * Pins how the date functions turn calendar parts into a TDateTime and back, a double that counts
 * days from 1899-12-30 with the time of day in its fraction. Most tests encode known parts, run
 * one operation and compare the outcome as TParts through Decoded, so a failure prints a date
 * instead of a double. Tests that convert to local time create a TZoneGuard first, and tests that
 * need the present moment hold a TVirtualClockScope, so their results do not depend on the
 * machine. The DateTimeText group then covers format patterns, reading texts in the order the
 * settings give, and the errors for malformed texts.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win/Clock.h"
#include "tests/support/ZoneGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using velmora::test::TZoneGuard;
// The expected values below need a zone one hour ahead of UTC in winter and two in summer.
constexpr const char* kBerlin = velmora::test::kCentralEuropeanZone;

// Comparing all seven parts at once lets one EXPECT_EQ check a whole moment. Tests of a date or a
// time alone fill the other parts with zeros on both sides. The minutes are in n, because m is the
// month.
struct TParts {
    int y, m, d, h, n, s, ms;
    bool operator==(const TParts&) const = default;
};

// googletest finds this operator because it shares the namespace of TParts. Numbers are not
// padded, so five past two shows as 14:5.
std::ostream& operator<<(std::ostream& os, const TParts& p) {
    return os << p.y << '-' << p.m << '-' << p.d << ' ' << p.h << ':' << p.n << ':' << p.s << '.' << p.ms;
}

// Returns the parts by value, so that a decoded moment can stand directly inside EXPECT_EQ.
TParts Decoded(TDateTime v) {
    TParts p{};
    DecodeDateTime(v, p.y, p.m, p.d, p.h, p.n, p.s, p.ms);
    return p;
}

TEST(DateTime, EncodeDateKnownSerials) {
    struct Case {
        int y, m, d;
        double serial;
    };
    // Whole day numbers are exact in a double, so plain equality is enough. Days before 1899-12-30
    // are negative, and the last two rows are the first and last dates of the supported years 1 to
    // 9999.
    const Case cases[] = {
        {1899, 12, 30, 0},     {1899, 12, 31, 1},     {1900, 1, 1, 2},      {1899, 12, 29, -1},
        {1800, 1, 1, -36522},  {1970, 1, 1, 25569},   {2000, 2, 29, 36585}, {2026, 3, 29, 46110},
        {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(c.serial, EncodeDate(c.y, c.m, c.d));
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ((TParts{c.y, c.m, c.d, 0, 0, 0, 0}), (TParts{y, m, d, 0, 0, 0, 0}));
    }
}

// Each encoder comes in two forms: the Try form reports a refusal by returning false, the other by
// raising EConvertError.
TEST(DateTime, InvalidDatesAndTimesAreRefused) {
    const int badDates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2024, 13, 1},
                               {2024, 4, 31}, {2024, 1, 0},  {2024, 0, 1}, {-5, 1, 1}};
    for (const auto& b : badDates) {
        SCOPED_TRACE(testing::Message() << b[0] << "-" << b[1] << "-" << b[2]);
        // The 7 is a marker: a refused date must leave the caller's variable as it was.
        TDateTime v = 7;
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], v));
        EXPECT_EQ(7, v);
        try {
            EncodeDate(b[0], b[1], b[2]);
            // Reached only if EncodeDate returns normally. The try block stands in for
            // EXPECT_THROW here because the message is checked too.
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ("Invalid argument to date encode", e.Message());
        }
    }
    // Each row pushes a single part just out of its range, such as hour 24 or millisecond 1000, so
    // every limit is tested alone.
    const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto& b : badTimes) {
        TDateTime v;
        EXPECT_FALSE(TryEncodeTime(b[0], b[1], b[2], b[3], v));
        EXPECT_THROW(EncodeTime(b[0], b[1], b[2], b[3]), EConvertError);
    }
    EXPECT_EQ(0.5, EncodeTime(12, 0, 0, 0));
    EXPECT_EQ(0.25, EncodeTime(6, 0, 0, 0));
}

// The whole part carries the sign, and the size of the fraction is the time of day, counted
// forward from midnight. So -1.25 is day -1 at 06:00, not six hours before day -1, and -0.5 is
// noon on day 0, just as 0.5 is.
TEST(DateTime, NegativeValuesCarryTheSignOnTheDateOnly) {
    EXPECT_EQ(-1.25, EncodeDateTime(1899, 12, 29, 6, 0, 0, 0));
    EXPECT_EQ((TParts{1899, 12, 29, 6, 0, 0, 0}), Decoded(-1.25));
    EXPECT_EQ((TParts{1899, 12, 30, 12, 0, 0, 0}), Decoded(-0.5));
    EXPECT_EQ(-36522.75, EncodeDateTime(1800, 1, 1, 18, 0, 0, 0));
    EXPECT_EQ((TParts{1800, 1, 1, 18, 0, 0, 0}), Decoded(-36522.75));
}

// Most milliseconds have no exact binary fraction of a day, so these cases come back unchanged
// only if decoding rounds instead of cutting off. They include both ends of the range and a time
// of day before 1899-12-30.
TEST(DateTime, EncodeDecodeRoundTrips) {
    const TParts cases[] = {
        {2026, 3, 29, 1, 30, 0, 0},    {2000, 2, 29, 23, 59, 59, 999}, {1900, 1, 1, 0, 0, 0, 1},
        {1899, 12, 29, 12, 34, 56, 789}, {1601, 1, 1, 0, 0, 0, 0},     {1, 1, 1, 0, 0, 0, 0},
        {9999, 12, 31, 23, 59, 59, 999}, {1970, 1, 1, 0, 0, 0, 0},     {2024, 12, 31, 11, 0, 0, 500},
    };
    for (const TParts& p : cases) {
        SCOPED_TRACE(testing::Message() << p);
        EXPECT_EQ(p, Decoded(EncodeDateTime(p.y, p.m, p.d, p.h, p.n, p.s, p.ms)));
    }
}

TEST(DateTime, DecodingRoundsToTheNearestMillisecondAcrossMidnight) {
    const double ms = 1.0 / double(MSecsPerDay);
    const TDateTime lastMs = EncodeDateTime(2024, 12, 31, 23, 59, 59, 999);
    EXPECT_EQ((TParts{2024, 12, 31, 23, 59, 59, 999}), Decoded(lastMs + 0.4 * ms));
    // Rounding up past 23:59:59.999 has to carry into the date, here through day, month and year
    // at once.
    EXPECT_EQ((TParts{2025, 1, 1, 0, 0, 0, 0}), Decoded(lastMs + 0.6 * ms));
    EXPECT_EQ((TParts{1899, 12, 30, 0, 0, 0, 0}), Decoded(0.4 * ms));
    EXPECT_EQ((TParts{1899, 12, 30, 0, 0, 0, 1}), Decoded(0.6 * ms));
    // Before 1899-12-30 the time of day still counts forward from midnight.
    EXPECT_EQ((TParts{1899, 12, 29, 0, 0, 0, 1}), Decoded(-1 - 0.9995 * ms));
    int h, n, s, z;
    // DecodeTime has no date to carry into. 1 - 0.6 ms is 86399999.4 ms, which rounds down to the
    // last millisecond of the day; 1 - 0.4 ms rounds up to a full day and wraps to 00:00:00.000.
    DecodeTime(1 - 0.6 * ms, h, n, s, z);
    EXPECT_EQ((TParts{0, 0, 0, 23, 59, 59, 999}), (TParts{0, 0, 0, h, n, s, z}));
    DecodeTime(1 - 0.4 * ms, h, n, s, z);
    EXPECT_EQ((TParts{0, 0, 0, 0, 0, 0, 0}), (TParts{0, 0, 0, h, n, s, z}));
}

TEST(DateTime, ValuesThatAreNoDateRaiseConvertError) {
    // NaN compares false with everything, so a check that only asks whether a value is below the
    // minimum or above the maximum would let it through. The last two values lie one day outside
    // the limits.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e10,
                          -1e10, MinDateTime - 1, MaxDateTime + 1};
    for (double v : bad) {
        SCOPED_TRACE(v);
        int y, m, d;
        EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError);
        EXPECT_THROW(FormatDateTime("yyyy", v), EConvertError);
    }
}

// A year divisible by 100 is a leap year only if 400 divides it too, hence 1900 against 2000.
TEST(DateTime, CalendarFacts) {
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(29, DaysInAMonth(2024, 2));
    EXPECT_EQ(28, DaysInAMonth(2023, 2));
    EXPECT_EQ(30, DaysInAMonth(2023, 4));
    EXPECT_EQ(31, DaysInMonth(EncodeDate(2023, 12, 5)));
    // 1899-12-30 was a Saturday; DayOfWeek counts from Sunday, DayOfTheWeek from Monday.
    struct Case {
        TDateTime value;
        int dayOfWeek, dayOfTheWeek;
    };
    // -1.75 is 1899-12-29 at 18:00 and must give the same Friday as -1. Rounding down to -2 would
    // name Thursday.
    const Case cases[] = {{0, 7, 6}, {1, 1, 7}, {-1, 6, 5}, {-1.75, 6, 5}, {46110, 1, 7}, {46111.5, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.dayOfWeek, DayOfWeek(c.value));
        EXPECT_EQ(c.dayOfTheWeek, DayOfTheWeek(c.value));
    }
    EXPECT_EQ(46110, DateOf(46110.75));
    EXPECT_EQ(0.75, TimeOf(46110.75));
}

TEST(DateTime, IncrementsStayRightAcrossTheEpochAndMonthEnds) {
    const TDateTime jan31 = EncodeDateTime(2024, 1, 31, 10, 0, 0, 0);
    // A day the target month lacks becomes that month's last day: January 31 turns into February
    // 29, and the time of day stays.
    EXPECT_EQ((TParts{2024, 2, 29, 10, 0, 0, 0}), Decoded(IncMonth(jan31)));
    EXPECT_EQ((TParts{2024, 2, 29, 0, 0, 0, 0}), Decoded(IncMonth(EncodeDate(2024, 3, 31), -1)));
    EXPECT_EQ((TParts{2025, 1, 15, 0, 0, 0, 0}), Decoded(IncMonth(EncodeDate(2024, 12, 15))));
    EXPECT_EQ((TParts{2023, 12, 15, 0, 0, 0, 0}), Decoded(IncMonth(EncodeDate(2024, 1, 15), -1)));
    EXPECT_EQ((TParts{2025, 2, 28, 0, 0, 0, 0}), Decoded(IncYear(EncodeDate(2024, 2, 29))));
    // Crossing day 0 turns the fraction round: 29.75 becomes -2.75, which is still 18:00.
    EXPECT_EQ((TParts{1899, 12, 28, 18, 0, 0, 0}), Decoded(IncMonth(EncodeDateTime(1900, 1, 28, 18, 0, 0, 0), -1)));
    EXPECT_EQ(0.25, IncHour(-1.25, 24));
    EXPECT_EQ((TParts{1899, 12, 29, 23, 30, 0, 0}), Decoded(IncMinute(0.25, -(6 * 60 + 30))));
    EXPECT_EQ((TParts{1899, 12, 29, 23, 59, 59, 999}), Decoded(IncMilliSecond(0, -1)));
    // Adding 2 to -1.25 as plain numbers gives 0.75, which is 18:00 on December 30. The right
    // answer is 06:00 on December 31, so steps cannot be simple additions below zero.
    EXPECT_EQ((TParts{1899, 12, 31, 6, 0, 0, 0}), Decoded(IncDay(-1.25, 2)));
    EXPECT_EQ(46111.5, IncSecond(46110.5, 86400));
    EXPECT_EQ(46117.5, IncWeek(46110.5));
    // The result would fall in the year 10000, past the last supported year.
    EXPECT_THROW(IncYear(EncodeDate(9999, 6, 1)), EConvertError);
}

TEST(DateTime, SpansBetweenMoments) {
    // The two values differ by 1.5 as numbers, yet the moments, 06:00 on December 29 and on
    // December 30, are exactly one day apart. The next line swaps the order and still expects a
    // positive count.
    EXPECT_EQ(MSecsPerDay, MilliSecondsBetween(-1.25, 0.25));
    EXPECT_EQ(24, HoursBetween(0.25, -1.25));
    EXPECT_EQ(60, DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1)));
    // Only completed units count: 1.999 seconds is one second.
    EXPECT_EQ(1, SecondsBetween(0, EncodeTime(0, 0, 1, 999)));
    EXPECT_EQ(59, MinutesBetween(0, EncodeTime(0, 59, 59, 0)));
    EXPECT_EQ(-1, CompareDateTime(-1.25, -0.5));
    // Both values mean noon on 1899-12-30.
    EXPECT_TRUE(SameDateTime(-0.5, 0.5));
}

TEST(DateTime, UnixTimes) {
    EXPECT_EQ(0, DateTimeToUnix(EncodeDate(1970, 1, 1)));
    EXPECT_EQ(1000000000, DateTimeToUnix(EncodeDateTime(2001, 9, 9, 1, 46, 40, 0)));
    // 1970-01-01 is day 25569, and 86400 seconds add one day.
    EXPECT_EQ(25570, UnixToDateTime(86400));
    EXPECT_EQ((TParts{1969, 12, 31, 23, 59, 59, 0}), Decoded(UnixToDateTime(-1)));
    EXPECT_EQ(1774747800123, DateTimeToUnixMs(EncodeDateTime(2026, 3, 29, 1, 30, 0, 123)));
    EXPECT_EQ((TParts{2026, 3, 29, 1, 30, 0, 123}), Decoded(UnixMsToDateTime(1774747800123)));
}

TEST(DateTime, UtcAndLocalUseTheRulesInForceAtThatInstant) {
    TZoneGuard zone(kBerlin);
    struct Case {
        TParts utc, local;
    };
    // The offset must come from the instant being converted, not from the present. On the spring
    // day 00:30 UTC gets one hour and 01:30 UTC gets two, so the local clock jumps from 01:59 to
    // 03:00. No local time in this table is skipped or repeated, so each converts back to exactly
    // one UTC time.
    const Case cases[] = {
        {{2026, 3, 29, 0, 30, 0, 0}, {2026, 3, 29, 1, 30, 0, 0}},   // just before the spring change
        {{2026, 3, 29, 1, 30, 0, 0}, {2026, 3, 29, 3, 30, 0, 0}},   // just after it
        {{2026, 1, 15, 11, 0, 0, 250}, {2026, 1, 15, 12, 0, 0, 250}},
        {{2026, 7, 1, 10, 0, 0, 0}, {2026, 7, 1, 12, 0, 0, 0}},
        {{2026, 10, 25, 2, 30, 0, 0}, {2026, 10, 25, 3, 30, 0, 0}},  // after the autumn change
        {{1899, 12, 29, 12, 0, 0, 0}, {1899, 12, 29, 13, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.utc);
        const TDateTime utc = EncodeDateTime(c.utc.y, c.utc.m, c.utc.d, c.utc.h, c.utc.n, c.utc.s, c.utc.ms);
        const TDateTime local =
            EncodeDateTime(c.local.y, c.local.m, c.local.d, c.local.h, c.local.n, c.local.s, c.local.ms);
        EXPECT_EQ(c.local, Decoded(UniversalTimeToLocal(utc)));
        EXPECT_EQ(c.utc, Decoded(LocalTimeToUniversal(local)));
    }
    // 02:30 on the spring day does not exist on the wall clock: it is read as 03:30.
    EXPECT_EQ((TParts{2026, 3, 29, 1, 30, 0, 0}), Decoded(LocalTimeToUniversal(EncodeDateTime(2026, 3, 29, 2, 30, 0, 0))));
    // 02:30 on the autumn day occurs twice; the first, still in summer time, is taken.
    EXPECT_EQ((TParts{2026, 10, 25, 0, 30, 0, 0}), Decoded(LocalTimeToUniversal(EncodeDateTime(2026, 10, 25, 2, 30, 0, 0))));
    // Passing false makes the TDateTime side local time: 03:30 in summer time is 01:30 UTC.
    EXPECT_EQ(1774747800, DateTimeToUnix(EncodeDateTime(2026, 3, 29, 3, 30, 0, 0), false));
    EXPECT_EQ((TParts{2026, 3, 29, 3, 30, 0, 0}), Decoded(UnixToDateTime(1774747800, false)));
}

TEST(DateTime, NowReadsTheClock) {
    TZoneGuard zone(kBerlin);
    velmora::win::TVirtualClockScope clock(1000, 1774747800000 + 250);  // 2026-03-29 01:30:00.250 UTC
    EXPECT_EQ((TParts{2026, 3, 29, 1, 30, 0, 250}), Decoded(NowUTC()));
    EXPECT_EQ((TParts{2026, 3, 29, 3, 30, 0, 250}), Decoded(Now()));
    EXPECT_EQ(EncodeDate(2026, 3, 29), Date());
    // Time() has no date part, so it decodes as a moment on day 0.
    EXPECT_EQ((TParts{1899, 12, 30, 3, 30, 0, 250}), Decoded(Time()));
    // 21 hours after 03:30 is 00:30 on the next local day, while UTC is still at 22:30 on March
    // 29. Now() must therefore take its date from local time.
    clock.Advance(21 * 3600000);
    EXPECT_EQ((TParts{2026, 3, 30, 0, 30, 0, 250}), Decoded(Now()));
}

// ---- Texts -----------------------------------------------------------------------------

TEST(DateTimeText, FormatDateTimePatterns) {
    // Monday 2026-03-09 14:05:07.089
    const TDateTime v = EncodeDateTime(2026, 3, 9, 14, 5, 7, 89);
    struct Case {
        const char* format;
        const char* text;
    };
    // The letters mm mean minutes right after an hour and the month elsewhere. A slash gives way
    // to the date separator, so d/m/yy shows 9-3-26. An am/pm marker switches to the 12-hour
    // clock, even for hh. Quoted text is copied without its quotes, and an empty pattern works
    // like c.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2026-03-09 14:05:07"},
        {"d/m/yy", "9-3-26"},
        {"dd.mm.yyyy", "09.03.2026"},
        {"ddd dddd", "Mon Monday"},
        {"mmm mmmm", "Mar March"},
        {"h:m:s.z", "14:5:7.89"},
        {"hh:mm", "14:05"},
        {"HH:MM:SS", "14:05:07"},
        {"zzz", "089"},
        {"h:nn am/pm", "2:05 pm"},
        {"h:nn AM/PM", "2:05 PM"},
        {"hh a/p", "02 p"},
        {"h ampm", "2 PM"},
        {"'yyyy' \"dd\" yyyy", "yyyy dd 2026"},
        {"c", "2026-03-09 14:05:07"},
        {"", "2026-03-09 14:05:07"},
        {"ddddd", "2026-03-09"},
        {"dddddd", "Monday, March 9, 2026"},
        {"t", "14:05"},
        {"tt", "14:05:07"},
        {"yyyy\xC3\xA5x", "2026\xC3\xA5x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.text, FormatDateTime(c.format, v));
    }
}

TEST(DateTimeText, FormatDateTimeEdges) {
    // The pattern c leaves out the time when it is exactly midnight.
    EXPECT_EQ("2005-01-02", FormatDateTime("c", EncodeDate(2005, 1, 2)));
    EXPECT_EQ("05", FormatDateTime("yy", EncodeDate(2005, 1, 2)));
    EXPECT_EQ("0099", FormatDateTime("yyyy", EncodeDate(99, 1, 2)));
    // The 12-hour clock has no hour zero, so both 00:30 and 12:30 show 12.
    EXPECT_EQ("12:30 AM", FormatDateTime("h:nn AM/PM", EncodeTime(0, 30, 0, 0)));
    EXPECT_EQ("12:30 PM", FormatDateTime("h:nn AM/PM", EncodeTime(12, 30, 0, 0)));
    EXPECT_EQ("1899-12-29 06:00", FormatDateTime("yyyy-mm-dd hh:nn", -1.25));
    // This lies 0.6 ms after the last full millisecond and rounds to midnight. Date and time must
    // come from the same rounded value, or the text would show 00:00 on the old day.
    const TDateTime justBeforeMidnight = EncodeDateTime(2026, 3, 9, 23, 59, 59, 999) + 0.6 / double(MSecsPerDay);
    EXPECT_EQ("2026-03-10 00:00:00.000", FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", justBeforeMidnight));

    TFormatSettings fs;
    fs.DateSeparator = '.';
    fs.TimeSeparator = '.';
    fs.ShortDateFormat = "dd/mm/yyyy";
    fs.LongTimeFormat = "hh:nn";
    EXPECT_EQ("09.03.2026 14.05", DateTimeToStr(EncodeDateTime(2026, 3, 9, 14, 5, 0, 0), fs));
    EXPECT_EQ("09.03.2026", DateToStr(EncodeDate(2026, 3, 9), fs));
    EXPECT_EQ("14.05", TimeToStr(EncodeTime(14, 5, 0, 0), fs));
    // A settings format that names itself stops instead of recursing for ever.
    fs.ShortDateFormat = "c";
    EXPECT_NO_THROW(FormatDateTime("c", 1.5, fs));
}

TEST(DateTimeText, StrToDateTimeReadsTheSettingsOrder) {
    velmora::win::TVirtualClockScope clock(1000, 1774747800000);  // the year 2026 for texts without one
    struct Case {
        const char* text;
        TParts parts;
    };
    // A text without a time means midnight, and one without a date falls on day 0. The .5 is a
    // fraction of a second, so it gives 500 ms and not 5.
    const Case cases[] = {
        {"2026-03-09 14:05:07", {2026, 3, 9, 14, 5, 7, 0}},
        {"2026-03-09", {2026, 3, 9, 0, 0, 0, 0}},
        {" 2026-3-9 ", {2026, 3, 9, 0, 0, 0, 0}},
        {"2026-03-09 2:05 PM", {2026, 3, 9, 14, 5, 0, 0}},
        {"2026-03-09 12:00 am", {2026, 3, 9, 0, 0, 0, 0}},
        {"2026-03-09 12:00:00.5", {2026, 3, 9, 12, 0, 0, 500}},
        {"3-9", {2026, 3, 9, 0, 0, 0, 0}},
        {"14:05", {1899, 12, 30, 14, 5, 0, 0}},
        {"1899-12-29 06:00", {1899, 12, 29, 6, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.parts, Decoded(StrToDateTime(c.text)));
    }

    TFormatSettings dmy;
    dmy.DateSeparator = '.';
    dmy.ShortDateFormat = "dd/mm/yyyy";
    EXPECT_EQ(EncodeDate(2026, 3, 9), StrToDate("09.03.2026", dmy));
    // A two-digit year is given a century: with the clock in 2026, 26 becomes 2026 while 80
    // becomes 1980, not 2080.
    EXPECT_EQ(EncodeDate(2026, 3, 9), StrToDate("09.03.26", dmy));
    EXPECT_EQ(EncodeDate(1980, 3, 9), StrToDate("09.03.80", dmy));
    EXPECT_EQ(EncodeDate(2026, 3, 9), StrToDate("9.3", dmy));
    EXPECT_EQ(EncodeTime(14, 5, 7, 0), StrToTime("14:05:07", dmy));
}

TEST(DateTimeText, MalformedTextsRaiseConvertErrorNamingTheText) {
    // Covers impossible dates, a 24-hour value with PM, leftover or missing parts, and a year too
    // large for a 32-bit int.
    const char* bad[] = {"",          "abc",        "2026-02-30",        "2026-13-01",     "2026-03-09 25:00",
                         "2026-03-09 x", "13:00 PM", "2026--03-09",      "2026-03-09 14:05:07.",
                         "99999999999-01-01", "2026-03-09-01", "14:", "1:2:3:4"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // As with the encoders, a failed read leaves the variable alone; StrToDateTimeDef returns
        // its default instead.
        TDateTime v = 5;
        EXPECT_FALSE(TryStrToDateTime(text, v));
        EXPECT_EQ(5, v);
        EXPECT_EQ(5, StrToDateTimeDef(text, 5));
        try {
            StrToDateTime(text);
            ADD_FAILURE();
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string("'") + text + "' is not a valid date and time", e.Message());
        }
    }
    try {
        // A valid time is still no date. The message names the kind of value the caller asked for.
        StrToDate("14:05");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ("'14:05' is not a valid date", e.Message());
    }
    try {
        StrToTime("2026-03-09");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ("'2026-03-09' is not a valid time", e.Message());
    }
}

}  // namespace
