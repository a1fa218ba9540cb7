#pragma once
// TDateTime: the OLE Automation date, days since 1899-12-30 with the time of day as the
// fraction. Before that day the sign belongs to the date alone: -1.25 is 1899-12-29 06:00.
#include "platform/rtl/FormatSettings.h"

#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

constexpr int HoursPerDay = 24;
constexpr int MinsPerHour = 60;
constexpr int SecsPerMin = 60;
constexpr int MSecsPerSec = 1000;
constexpr int SecsPerDay = 86400;
constexpr int64_t MSecsPerDay = 86400000;
// 1970-01-01 as a TDateTime.
constexpr TDateTime UnixDateDelta = 25569;
// 0001-01-01 00:00 and 9999-12-31 23:59:59.999.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958465.99999999;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DaysInMonth(TDateTime value);

// Years 1..9999. The Try forms answer false; the others raise EConvertError.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeDate(int year, int month, int day);
// Hours 0..23, minutes and seconds 0..59, milliseconds 0..999.
bool TryEncodeTime(int hour, int minute, int second, int milliSecond, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int milliSecond);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond,
                       TDateTime& value);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int milliSecond);

// Decoding first rounds to the nearest millisecond (halves to even), so 23:59:59.9996
// reads as midnight of the next day. Values outside 0001..9999 raise EConvertError.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& milliSecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& milliSecond);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);
// 1 = Monday .. 7 = Sunday.
int DayOfTheWeek(TDateTime value);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int MilliSecondOf(TDateTime value);

// The integral and the fractional part.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// Steps of time that stay right across 1899-12-30, to the millisecond.
TDateTime IncMilliSecond(TDateTime value, int64_t count = 1);
TDateTime IncSecond(TDateTime value, int64_t count = 1);
TDateTime IncMinute(TDateTime value, int64_t count = 1);
TDateTime IncHour(TDateTime value, int64_t count = 1);
TDateTime IncDay(TDateTime value, int64_t count = 1);
TDateTime IncWeek(TDateTime value, int64_t count = 1);
// Calendar steps keep the time of day; a day past the end of the month becomes its last day.
TDateTime IncMonth(TDateTime value, int count = 1);
TDateTime IncYear(TDateTime value, int count = 1);

// Whole units between two moments, never negative.
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t HoursBetween(TDateTime a, TDateTime b);
int64_t DaysBetween(TDateTime a, TDateTime b);
// To the millisecond: -1, 0 or 1.
int CompareDateTime(TDateTime a, TDateTime b);
bool SameDateTime(TDateTime a, TDateTime b);

// The platform clock's time (platform/win/Clock.h, virtual in tests), local with the zone
// rules of the process TZ, or UTC.
TDateTime Now();
TDateTime Date();
TDateTime Time();
TDateTime NowUTC();

// Each conversion uses the offset in force at that instant, so a summer date converts
// with summer time even in winter. A local time that a clock change skips moves forward
// by the change; one that occurs twice is read as the first of the two.
TDateTime UniversalTimeToLocal(TDateTime utc);
TDateTime LocalTimeToUniversal(TDateTime local);

// Whole seconds since 1970-01-01 UTC, truncated toward zero.
int64_t DateTimeToUnix(TDateTime value, bool inputIsUTC = true);
TDateTime UnixToDateTime(int64_t seconds, bool returnUTC = true);
// Milliseconds since 1970-01-01, no zone conversion (the value is UTC, or local, either way).
int64_t DateTimeToUnixMs(TDateTime value);
TDateTime UnixMsToDateTime(int64_t milliseconds);

// Pattern letters, case-insensitive: c, d dd ddd dddd ddddd dddddd, m mm mmm mmmm
// (minutes right after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm,
// "/" and ":" for the separators, text in single or double quotes as is. "" means "c".
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings = FormatSettings);
// "c", ShortDateFormat and LongTimeFormat.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings);
std::string DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings);
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings);

// Numbers in the order of ShortDateFormat separated by DateSeparator (the year may be left
// out, two-digit years follow TwoDigitYearCenturyWindow), then a time h[:n[:s[.fraction]]]
// with TimeSeparator and an optional AM/PM. Errors raise EConvertError "'text' is not a
// valid date" (time, date and time).
bool TryStrToDate(std::string_view s, TDateTime& value, const TFormatSettings& settings = FormatSettings);
bool TryStrToTime(std::string_view s, TDateTime& value, const TFormatSettings& settings = FormatSettings);
bool TryStrToDateTime(std::string_view s, TDateTime& value, const TFormatSettings& settings = FormatSettings);
TDateTime StrToDate(std::string_view s, const TFormatSettings& settings = FormatSettings);
TDateTime StrToTime(std::string_view s, const TFormatSettings& settings = FormatSettings);
TDateTime StrToDateTime(std::string_view s, const TFormatSettings& settings = FormatSettings);
TDateTime StrToDateDef(std::string_view s, TDateTime defaultValue, const TFormatSettings& settings = FormatSettings);
TDateTime StrToDateTimeDef(std::string_view s, TDateTime defaultValue,
                           const TFormatSettings& settings = FormatSettings);

