/*
 * Checks date texts of the form dd.mm.yy: reading them, widening their two-digit years and
 * counting the time between two of them. Two ways of counting days are kept apart: holding days
 * use months of thirty days, while day numbers follow the real calendar. Most tests walk a table
 * of inputs and results, with SCOPED_TRACE naming the row that failed.
 */
#include <gtest/gtest.h>

#include <optional>

#include "data/clock.h"
#include "data/dates.h"
#include "data/position.h"

namespace falbrix {
namespace {

TEST(Dates, TodayTextUsesTheClockAndTwoYearDigits) {
    // The test keeps its own pointer to the clock, so a later Set shows in the next TodayText
    // without installing the clock again.
    auto clock = std::make_shared<FixedClock>(CalendarDate{16, 12, 2026});
    ScopedClock scoped(clock);
    EXPECT_EQ(TodayText(), "16.12.26");
    clock->Set({5, 3, 1993});
    EXPECT_EQ(TodayText(), "05.03.93");
    clock->Set({1, 1, 2000});
    EXPECT_EQ(TodayText(), "01.01.00");
}

TEST(Dates, ParseDateText) {
    struct Case {
        const char* text;
        int day, month, year;
    };
    // A part that is no number becomes 0 and leaves the other parts alone. A blank before the
    // digit is accepted, one after it is not. The calendar is not consulted, so 31 February comes
    // through as written.
    const Case cases[] = {
        {"05.03.93", 5, 3, 93}, {"31.02.93", 31, 2, 93}, {" 5. 3.93", 5, 3, 93},
        {"xx.03.93", 0, 3, 93}, {"00.00.00", 0, 0, 0},   {"5 .03.93", 0, 3, 93},
        {"", 0, 0, 0},          {"12.1", 12, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DateParts p = ParseDateText(c.text);
        EXPECT_EQ(p.day, c.day);
        EXPECT_EQ(p.month, c.month);
        EXPECT_EQ(p.year, c.year);
    }
}

TEST(Dates, ExpandYearWindow) {
    EXPECT_EQ(ExpandYear(80), 1980);
    EXPECT_EQ(ExpandYear(99), 1999);
    EXPECT_EQ(ExpandYear(0), 2000);
    EXPECT_EQ(ExpandYear(79), 2079);
}

struct PeriodCase {
    const char* from;
    const char* to;
    int days;
    int years;
    int months;
};

const PeriodCase kPeriods[] = {
    {"31.01.93", "01.03.93", 31, 0, 1},
    {"15.06.93", "14.12.93", 179, 0, 5},  // not yet six full months
    {"15.06.93", "15.12.93", 180, 0, 6},
    {"15.06.98", "14.01.03", 1649, 4, 6},  // across 2000
    {"01.01.99", "01.01.00", 360, 1, 0},
    {"10.05.93", "10.05.93", 0, 0, 0},
    {"10.05.93", "09.05.93", 29, 0, -1},  // backwards: days count, months go to -1
    {"01.06.94", "01.01.93", 0, 0, 0},
    {"20.03.93", "10.03.94", 350, 0, 11},
    {"15.03.93", "10.03.94", 355, 0, 11},  // months equal, day not reached: 1 year, -1 month
    {"31.05.93", "31.07.93", 60, 0, 2},
};

TEST(Dates, HoldingDaysAndMonths) {
    for (const PeriodCase& c : kPeriods) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(HoldingDays(c.from, c.to), c.days);
        const HoldingPeriod p = HoldingMonths(c.from, c.to);
        EXPECT_EQ(p.TotalMonths(), 12 * c.years + c.months);
    }
    // The month count may go to -1 under a year carried, as the algorithm keeps it.
    const HoldingPeriod p = HoldingMonths("15.03.93", "10.03.94");
    // 94 - 93 gives one year, the months cancel out, and day 10 before day 15 takes one month off:
    // 12 - 1 = 11 in total.
    EXPECT_EQ(p.years, 1);
    EXPECT_EQ(p.months, -1);
}

TEST(Dates, HoldingOfAPositionRunsFromPurchaseToCurrentDate) {
    Position p;
    p.SetPurchaseDate("15.06.98");
    p.SetCurrentDate("14.01.03");
    EXPECT_EQ(HoldingDays(p), 1649);
    EXPECT_EQ(HoldingMonths(p).TotalMonths(), 54);

    // A damaged day byte of 0x80 or above counts as a part that is no
    // number; month and year stay where the record has them.
    p.SetRawTextAt(Position::kPurchaseDateOffset, 9, "1\xC4.03.93");
    p.SetCurrentDate("01.10.93");
    EXPECT_EQ(p.PurchaseDate(), "1Ä.03.93");
    EXPECT_EQ(HoldingMonths(p).TotalMonths(), 7);
    // The unreadable day counts as 0: 30 * (10 - 3) + (1 - 0) = 211. A day of 1 would give 210.
    EXPECT_EQ(HoldingDays(p), 211);
}

TEST(Dates, DateShape) {
    for (const char* good : {"99.99.99", "", "01.01.93", "31.02.93"})
        EXPECT_TRUE(IsDateShape(good)) << good;
    for (const char* bad : {"1.2.93", "01.01.9", "01-01-93", "01.01.933", "aa.bb.cc", " 1.01.93"})
        EXPECT_FALSE(IsDateShape(bad)) << bad;
    EXPECT_TRUE(FitsDatePicture("12.0"));
    EXPECT_TRUE(FitsDatePicture("12."));
    EXPECT_FALSE(FitsDatePicture("123"));
    EXPECT_FALSE(FitsDatePicture("1."));
}

TEST(Dates, DayNumbersCountCalendarDays) {
    struct Case {
        const char* text;
        std::optional<int> day;
    };
    // Day 0 is 01.01.1970, so 1980 begins at 10 * 365 + 2 leap days = 3652. The text 01.01.70
    // means 2070 by the year window.
    const Case cases[] = {
        {"01.01.80", 3652},         {"01.01.70", 36525},        {"01.03.80", 3712},
        {"31.12.99", 10956},        {"01.01.00", 10957},        {"29.02.00", 11016},
        {"16.12.26", 20803},        {"31.12.79", 40176},        {"29.02.27", std::nullopt},
        {"31.04.26", std::nullopt}, {"00.00.00", std::nullopt}, {"1.1.2026", std::nullopt},
        {"aa.bb.cc", std::nullopt}, {"15.13.26", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DayOfDateText(c.text), c.day);
        if (c.day) {
            EXPECT_EQ(DateTextOfDay(*c.day), c.text);
        }
    }
    // A leap day and the turn of the century both ways.
    EXPECT_EQ(DayNumber(2024, 3, 1) - DayNumber(2024, 2, 28), 2);
    EXPECT_EQ(DayNumber(2100, 3, 1) - DayNumber(2100, 2, 28), 1);
    const CalendarDate d = DateOfDay(DayNumber(1999, 1, 4));
    EXPECT_EQ(d.year, 1999);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 4);
}

}  // namespace
}  // namespace falbrix
