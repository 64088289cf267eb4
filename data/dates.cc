/*
 * Converts between day, month and year numbers and fixed-position date text, and measures the time
 * between two such texts. Parts are cut out by position, so parsing never looks at the separators.
 * Both holding calculations parse their texts first, then widen the years before subtracting.
 * Nothing checks a part against the calendar, so a month of 13 is computed with as it stands.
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
    if (pos >= date.size()) return 0;
    std::string_view part = date.substr(pos, 2);
    std::size_t i = 0;
    while (i < part.size() && part[i] == ' ') ++i;
    if (i == part.size()) return 0;
    int value = 0;
    // Blanks may only lead: " 7" gives 7, but "7 " gives 0.
    for (; i < part.size(); ++i) {
        if (!IsDigit(part[i])) return 0;
        value = value * 10 + (part[i] - '0');
    }
    return value;
}

}  // namespace

int ExpandYear(int twoDigitYear) {
    return twoDigitYear >= 80 ? 1900 + twoDigitYear : 2000 + twoDigitYear;
}

std::string DateTextOf(int day, int month, int year) {
    char buffer[32];
    // The year's second step brings a negative remainder back into 0..99: year -1 prints as 99.
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%02d", day % 100, month % 100,
                  ((year % 100) + 100) % 100);
    return buffer;
}

std::string TodayText() {
    const CalendarDate today = CurrentClock().Today();
    return DateTextOf(today.day, today.month, today.year);
}

DateParts ParseDateText(std::string_view date) {
    return {PartValue(date, 0), PartValue(date, 3), PartValue(date, 6)};
}

int HoldingDays(std::string_view from, std::string_view to) {
    DateParts a = ParseDateText(from);
    DateParts b = ParseDateText(to);
    int months = 12 * (ExpandYear(b.year) - ExpandYear(a.year)) + (b.month - a.month);
    // From 15.01.99 to 10.03.00 is 14 calendar months, less one here; the 25 days below make 415.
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
    if (period.months < 0 && period.years > 0) {
        period.months += 12;
        --period.years;
    } else if (period.months < 0) {
        return {};
    }
    // No year is borrowed here, so -1 months beside 1 year still totals 11.
    if (b.day < a.day) --period.months;
    return period;
}

bool FitsDatePicture(std::string_view text) {
    if (text.size() > 8) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool separator = i == 2 || i == 5;
        // "12." passes as a beginning, "1." does not.
        if (separator ? text[i] != '.' : !IsDigit(text[i])) return false;
    }
    return true;
}

bool IsDateShape(std::string_view text) {
    return text.empty() || (text.size() == 8 && FitsDatePicture(text));
}

}  // namespace falbrix
