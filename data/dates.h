// Dates as eight-character texts TT.MM.JJ and the 30/360 holding periods.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/clock.h"

namespace falbrix {

struct DateParts {
    int day = 0;
    int month = 0;
    int year = 0;  // the two stored digits
};

struct HoldingPeriod {
    int years = 0;
    int months = 0;  // may be -1 when the months were equal but the day not reached
    int TotalMonths() const { return 12 * years + months; }
};

// The text meaning "no date".
inline constexpr std::string_view kNoDate = "00.00.00";

// Two-digit years: 80..99 are 1980..1999, 00..79 are 2000..2079.
int ExpandYear(int twoDigitYear);

// Today's date from the program clock, year as its last two digits (16.12.26).
std::string TodayText();
// The same form for any date.
std::string DateTextOf(int day, int month, int year);

// Bytes 1-2, 4-5 and 7-8 as integers; a part that is no number gives 0.
// Records hand over their stored bytes (the Bytes accessors), not UTF-8.
DateParts ParseDateText(std::string_view date);

// 30/360 days from `from` to `to`, years expanded by the century window.
int HoldingDays(std::string_view from, std::string_view to);
// Whole years and months from `from` to `to`.
HoldingPeriod HoldingMonths(std::string_view from, std::string_view to);

// Calendar days as integers, 0 on 01.01.1970, so that the difference of two
// is the number of days between them (the price archive and the returns).
int DayNumber(int year, int month, int day);  // year with four digits
CalendarDate DateOfDay(int dayNumber);
// A TT.MM.JJ text (years by ExpandYear) as its day; nullopt for "00.00.00"
// and for anything that is no calendar date.
std::optional<int> DayOfDateText(std::string_view date);
// The day as TT.MM.JJ.
std::string DateTextOfDay(int dayNumber);
// Today from the program clock.
int TodayDayNumber();

// The shape a date field accepts: "##.##.##" or the empty text.
bool IsDateShape(std::string_view text);
// Whether text can still grow into "##.##.##" (what a date field lets through while typing).
bool FitsDatePicture(std::string_view text);

}  // namespace falbrix
