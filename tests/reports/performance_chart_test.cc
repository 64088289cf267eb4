// The periods of the window "Wertentwicklung" and the price line of
// "Kursverlauf", without a window.
#include "reports/performance_chart.h"

#include <gtest/gtest.h>

#include "data/dates.h"

namespace falbrix::testing {
namespace {

using reports::Period;
using reports::PeriodDays;

int Day(const char* date) {
    const std::optional<int> day = DayOfDateText(date);
    if (!day) ADD_FAILURE() << "no date: " << date;
    return day.value_or(0);
}

std::string Text(const PeriodDays& days) {
    return DateTextOfDay(days.from) + "-" + DateTextOfDay(days.to);
}

// Months and years back start the day after the same date then, on the
// month's last day where that month is shorter; a portfolio younger than
// the period starts at its first purchase.
TEST(PerformancePeriods, EndTodayAndStartTheDayAfterTheSameDateBefore) {
    struct Case {
        Period period;
        const char* today;
        const char* earliest;
        const char* days;
    };
    const Case cases[] = {
        {Period::OneMonth, "16.12.26", "05.03.93", "17.11.26-16.12.26"},
        {Period::SixMonths, "16.12.26", "05.03.93", "17.06.26-16.12.26"},
        {Period::ThisYear, "16.12.26", "05.03.93", "01.01.26-16.12.26"},
        {Period::OneYear, "16.12.26", "05.03.93", "17.12.25-16.12.26"},
        {Period::ThreeYears, "16.12.26", "05.03.93", "17.12.23-16.12.26"},
        {Period::FiveYears, "16.12.26", "05.03.93", "17.12.21-16.12.26"},
        {Period::All, "16.12.26", "05.03.93", "05.03.93-16.12.26"},
        // Month ends: 31.02. is no date, the month before ends on the 28th.
        {Period::OneMonth, "31.03.26", "05.03.93", "01.03.26-31.03.26"},
        {Period::OneMonth, "30.03.26", "05.03.93", "01.03.26-30.03.26"},
        {Period::OneMonth, "31.03.24", "05.03.93", "01.03.24-31.03.24"},
        {Period::OneMonth, "29.03.24", "05.03.93", "01.03.24-29.03.24"},
        {Period::OneMonth, "31.05.26", "05.03.93", "01.05.26-31.05.26"},
        {Period::SixMonths, "31.08.26", "05.03.93", "01.03.26-31.08.26"},
        {Period::OneMonth, "15.01.26", "05.03.93", "16.12.25-15.01.26"},
        // 29 February: a year before it is 28 February; a year after it the 29th comes in.
        {Period::OneYear, "29.02.24", "05.03.93", "01.03.23-29.02.24"},
        {Period::OneYear, "28.02.25", "05.03.93", "29.02.24-28.02.25"},
        {Period::OneYear, "01.03.25", "05.03.93", "02.03.24-01.03.25"},
        {Period::FiveYears, "29.02.28", "05.03.93", "01.03.23-29.02.28"},
        {Period::OneMonth, "29.03.23", "05.03.93", "01.03.23-29.03.23"},
        // The year so far on its first and its last day.
        {Period::ThisYear, "01.01.27", "05.03.93", "01.01.27-01.01.27"},
        {Period::ThisYear, "31.12.26", "05.03.93", "01.01.26-31.12.26"},
        // A portfolio younger than the period.
        {Period::FiveYears, "16.12.26", "01.06.26", "01.06.26-16.12.26"},
        {Period::OneYear, "16.12.26", "01.06.26", "01.06.26-16.12.26"},
        {Period::ThisYear, "16.12.26", "01.06.26", "01.06.26-16.12.26"},
        {Period::SixMonths, "16.12.26", "01.06.26", "17.06.26-16.12.26"},
        {Period::All, "16.12.26", "01.06.26", "01.06.26-16.12.26"},
        // Nothing bought yet: today alone.
        {Period::OneYear, "16.12.26", "16.12.26", "16.12.26-16.12.26"},
        {Period::All, "16.12.26", "16.12.26", "16.12.26-16.12.26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(reports::PeriodName(c.period)) + " to " + c.today + " from " +
                     c.earliest);
        EXPECT_EQ(Text(reports::PeriodDaysOf(c.period, Day(c.today), Day(c.earliest))), c.days);
    }
}

TEST(PerformancePeriods, ATypedPeriodLiesBetweenTheFirstPurchaseAndToday) {
    struct Case {
        const char* from;
        const char* to;
        const char* days;
        bool empty;
    };
    // The first purchase 01.06.24, today 16.12.26.
    const Case cases[] = {
        {"01.07.25", "30.09.25", "01.07.25-30.09.25", false},
        {"01.01.20", "31.12.24", "01.06.24-31.12.24", false},
        {"01.12.26", "31.12.27", "01.12.26-16.12.26", false},
        {"01.01.20", "31.12.30", "01.06.24-16.12.26", false},
        {"01.06.24", "01.06.24", "01.06.24-01.06.24", false},
        {"01.01.20", "31.05.24", "01.06.24-31.05.24", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " - " + c.to);
        const PeriodDays days =
            reports::TypedPeriodDays(Day(c.from), Day(c.to), Day("16.12.26"), Day("01.06.24"));
        EXPECT_EQ(Text(days), c.days);
        EXPECT_EQ(days.Empty(), c.empty);
    }
}

// The archive's prices up to yesterday, then today the record's own price;
// without them the purchase and today's price.
TEST(PriceHistoryChart, ThePricesBeforeTodayThenTheCurrentPrice) {
    Position p;
    p.SetTitle("Siemens");
    p.SetPurchasePrice(50);
    p.SetCurrentPrice(64);
    p.SetStopPrice(45);
    p.SetPurchaseDate("01.06.26");
    const int today = Day("16.12.26");
    struct Case {
        const char* what;
        const char* purchase;
        std::vector<DatedPrice> prices;
        std::string line;
    };
    const Case cases[] = {
        {"archived",
         "01.06.26",
         {{Day("01.01.26"), 40, -1}, {Day("30.06.26"), 55.5, -1}},
         "Kurs;01.01.26;16.12.26;3;40.00;64.00;64.00"},
        {"today's archived price gives way, a later one too",
         "01.06.26",
         {{Day("30.06.26"), 55.5, -1}, {Day("16.12.26"), 99, -1}, {Day("17.12.26"), 1, -1}},
         "Kurs;30.06.26;16.12.26;2;55.50;64.00;64.00"},
        {"none archived", "01.06.26", {}, "Kurs;01.06.26;16.12.26;2;50.00;64.00;64.00"},
        {"none archived, bought today",
         "16.12.26",
         {},
         "Kurs;16.12.26;16.12.26;1;64.00;64.00;64.00"},
        {"none archived, no purchase date",
         "00.00.00",
         {},
         "Kurs;16.12.26;16.12.26;1;64.00;64.00;64.00"},
        {"only today's archived",
         "01.06.26",
         {{today, 70, -1}},
         "Kurs;01.06.26;16.12.26;2;50.00;64.00;64.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.SetPurchaseDate(c.purchase);
        const platform::Chart chart = reports::PriceHistoryChartOf(p, c.prices, today, "EUR");
        EXPECT_EQ(
            platform::ChartLines(chart),
            (std::vector<std::string>{c.line, "Kaufkurs;50.00", "Stop;45.00", "Kursziel;0.00"}));
        EXPECT_EQ(chart.title, "Siemens");
        EXPECT_EQ(chart.currency, "EUR");
    }
}

}  // namespace
}  // namespace falbrix::testing
