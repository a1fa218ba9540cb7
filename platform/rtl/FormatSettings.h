#pragma once
// Locale-dependent texts of numbers and dates. The process default (FormatSettings)
// uses "." as its decimal separator: numbers in files always do, and display code that
// wants the user's conventions passes its own settings.
#include <array>
#include <string>

struct TFormatSettings {
    std::string CurrencyString = "$";
    // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $".
    unsigned char CurrencyFormat = 0;
    // 0 "($1)" ... 15 "(1 $)", the sixteen Windows negative currency layouts.
    unsigned char NegCurrFormat = 0;
    unsigned char CurrencyDecimals = 2;
    char ThousandSeparator = ',';
    char DecimalSeparator = '.';
    char DateSeparator = '-';
    char TimeSeparator = ':';
    char ListSeparator = ',';
    // In date and time formats "/" and ":" stand for DateSeparator and TimeSeparator.
    std::string ShortDateFormat = "yyyy/mm/dd";
    std::string LongDateFormat = "dddd, mmmm d, yyyy";
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::string ShortTimeFormat = "hh:nn";
    std::string LongTimeFormat = "hh:nn:ss";
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};
    // Index 0 is Sunday, as DayOfWeek counts.
    std::array<std::string, 7> ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    // Two-digit years fall into the century window that ends this many years from now.
    int TwoDigitYearCenturyWindow = 50;

    // English names, "." decimals, "," thousands, MM/dd/yyyy and HH:mm:ss: the same on every machine.
    static TFormatSettings Invariant();
};

// The process default. Code may change a field for a while (and must restore it);
// nothing else writes it.
extern TFormatSettings FormatSettings;
