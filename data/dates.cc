/*
 * Converts between date texts, their day, month and year parts, and serial day numbers, and
 * measures holding periods on the parts. Texts are read in two ways: ParseDateText is lenient and
 * turns an unreadable part into 0, while DayOfDateText demands digits and a real calendar date.
 * DayNumber and DateOfDay carry the calendar arithmetic and invert each other. Nothing here keeps
 * state; today's date is asked of CurrentClock at each call.
 */
#include "data/dates.h"

#include <cstdio>

#include "data/clock.h"

namespace falbrix {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A two-character part: leading blanks, then digits to its end; else 0.
int PartValue(std::string_view date, std::size_t pos) {
    // substr throws for a start past the end, so a text too short for this part gives 0 here.
    if (pos >= date.size()) return 0;
    std::string_view part = date.substr(pos, 2);
    std::size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    if (i == part.size()) return 0;
    int value = 0;
    for (; i < part.size(); ++i) {
        // Blanks count only before the digits: " 5" gives 5, but "5 " gives 0.
        if (!IsDigit(part[i])) return 0;
        value = value * 10 + (part[i] - '0');
    }
    return value;
}

}  // namespace

int ExpandYear(int twoDigitYear) {
    // The argument is not range-checked: a four-digit 1999 would give 3899.
    return twoDigitYear >= 80 ? 1900 + twoDigitYear : 2000 + twoDigitYear;
}

std::string DateTextOf(int day, int month, int year) {
    // Adding 100 before the second remainder keeps the year's digits non-negative: -1 gives 99.
    const int d = day % 100, m = month % 100, y = ((year % 100) + 100) % 100;
    // Each row of a price list has its date formed here: no printf for the
    // two digits of every part.
    if (d >= 0 && m >= 0) {
        const char text[8] = {static_cast<char>('0' + d / 10), static_cast<char>('0' + d % 10), '.',
                              static_cast<char>('0' + m / 10), static_cast<char>('0' + m % 10), '.',
                              static_cast<char>('0' + y / 10), static_cast<char>('0' + y % 10)};
        return std::string(text, sizeof text);
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d", d, m, y);
    return buffer;
}

std::string TodayText() {
    const CalendarDate today = CurrentClock().Today();
    return DateTextOf(today.day, today.month, today.year);
}

// Howard Hinnant's days_from_civil and civil_from_days, proleptic Gregorian.
int DayNumber(int year, int month, int day) {
    // Years run from March, so a leap day comes last and shifts no later month. 1 January 1970
    // counts in year 1969: era 4, yoe 369, doy 306, and 584388 + 135080 - 719468 = 0.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate DateOfDay(int dayNumber) {
    const int z = dayNumber + 719468;
    // Division truncates toward zero; the offset makes it round down for negative z, keeping doe
    // in 0..146096.
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int day = doy - (153 * mp + 2) / 5 + 1;
    const int month = mp < 10 ? mp + 3 : mp - 9;
    return {day, month, yoe + era * 400 + (month <= 2 ? 1 : 0)};
}

std::optional<int> DayOfDateText(std::string_view date) {
    if (date.size() < 8 || date[2] != '.' || date[5] != '.') return std::nullopt;
    // PartValue would take a leading blank, as in " 1.02.26", so digits are checked first.
    for (std::size_t i : {0, 1, 3, 4, 6, 7})
        if (!IsDigit(date[i])) return std::nullopt;
    const DateParts parts = ParseDateText(date.substr(0, 8));
    if (parts.month < 1 || parts.month > 12 || parts.day < 1) return std::nullopt;
    const int year = ExpandYear(parts.year);
    const int day = DayNumber(year, parts.month, parts.day);
    // 31.04. and 29.02. of a common year come back as another date.
    const CalendarDate back = DateOfDay(day);
    if (back.day != parts.day || back.month != parts.month) return std::nullopt;
    return day;
}

std::string DateTextOfDay(int dayNumber) {
    const CalendarDate d = DateOfDay(dayNumber);
    // The century is dropped, so only days in 1980 to 2079 read back as the same day.
    return DateTextOf(d.day, d.month, d.year);
}

int TodayDayNumber() {
    const CalendarDate today = CurrentClock().Today();
    return DayNumber(today.year, today.month, today.day);
}

DateParts ParseDateText(std::string_view date) {
    return {PartValue(date, 0), PartValue(date, 3), PartValue(date, 6)};
}

int HoldingDays(std::string_view from, std::string_view to) {
    DateParts a = ParseDateText(from);
    DateParts b = ParseDateText(to);
    int months = 12 * (ExpandYear(b.year) - ExpandYear(a.year)) + (b.month - a.month);
    // The last month is not complete: 15.01.20 to 10.03.20 is one month and 30 - 15 + 10 = 25
    // days, 55 in all.
    if (b.day < a.day) --months;
    if (months < 0) months = 0;
    if (a.day > 30) a.day = 30;
    if (b.day > 30) b.day = 30;
    int days = 0;
    if (a.day < b.day) days = b.day - a.day;
    if (b.day < a.day) days = 30 - a.day + b.day;
    return 30 * months + days;
}

HoldingPeriod HoldingMonths(std::string_view from, std::string_view to) {
    const DateParts a = ParseDateText(from);
    const DateParts b = ParseDateText(to);
    HoldingPeriod period;
    period.years = ExpandYear(b.year) - ExpandYear(a.year);
    if (period.years < 0) return {};
    period.months = b.month - a.month;
    // Borrows a year: 20.11.24 to 10.02.26 starts as 2 years and -9 months, becomes 1 year and 3
    // months, and the unreached day leaves 2.
    if (period.months < 0 && period.years > 0) {
        period.months += 12;
        --period.years;
    } else if (period.months < 0) {
        return {};
    }
    if (b.day < a.day) --period.months;
    return period;
}

bool FitsDatePicture(std::string_view text) {
    if (text.size() > 8) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = i == 2 || i == 5;
        // Only the shape counts, so "12." fits and so does "99.99.99".
        if (separator ? text[i] != '.' : !IsDigit(text[i])) return false;
    }
    return true;
}

bool IsDateShape(std::string_view text) {
    return text.empty() || (text.size() == 8 && FitsDatePicture(text));
}

}  // namespace falbrix
