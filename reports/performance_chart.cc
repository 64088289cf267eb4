/*
 * Turns performance data into what the windows show: periods as ranges of day numbers, line
 * charts, and label and value texts in German. A range comes from PeriodDaysOf for a button or
 * from TypedPeriodDays for typed dates; the series calculated over it goes to PerformanceChartOf,
 * and its figures go to PerformanceFigureTexts. PriceHistoryChartOf and PositionReturnTexts do the
 * same for a single position. Nothing is kept between calls.
 */
#include "reports/performance_chart.h"

#include <algorithm>

#include "data/dates.h"
#include "reports/book_texts.h"

namespace falbrix::reports {

namespace {

bool LeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; only February depends on the year.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// The same date `months` earlier, on its month's last day where that month
// is shorter.
int MonthsBefore(int day, int months) {
    const CalendarDate d = DateOfDay(day);
    // Counting whole months lets the step across a year fall out of the division. 31.03.2024 less
    // 1 month: 2024 * 12 + 2 - 1 = 24289, which is year 2024, remainder 1, so February, and day 31
    // is cut to 29.
    const int index = d.year * 12 + (d.month - 1) - months;
    const int year = index / 12;
    const int month = index % 12 + 1;
    return DayNumber(year, month, std::min(d.day, DaysInMonth(year, month)));
}

}  // namespace

std::string_view PeriodName(Period period) {
    switch (period) {
        case Period::OneMonth:
            return "1 Monat";
        case Period::SixMonths:
            return "6 Monate";
        case Period::ThisYear:
            return "lfd. Jahr";
        case Period::OneYear:
            return "1 Jahr";
        case Period::ThreeYears:
            return "3 Jahre";
        case Period::FiveYears:
            return "5 Jahre";
        case Period::All:
            return "Gesamt";
    }
    return "";
}

// `from` starts at `earliest`, so All needs no calculation. The closing min keeps the start from
// passing `today` even if `earliest` does, so this range is never empty.
PeriodDays PeriodDaysOf(Period period, int today, int earliest) {
    int from = earliest;
    switch (period) {
        case Period::OneMonth:
            // The + 1 makes the date one month back the day before the period: for 15.03. the
            // period starts on 16.02., and the chart's start point lies on 15.02.
            from = MonthsBefore(today, 1) + 1;
            break;
        case Period::SixMonths:
            from = MonthsBefore(today, 6) + 1;
            break;
        case Period::ThisYear:
            from = DayNumber(DateOfDay(today).year, 1, 1);
            break;
        case Period::OneYear:
            from = MonthsBefore(today, 12) + 1;
            break;
        case Period::ThreeYears:
            from = MonthsBefore(today, 36) + 1;
            break;
        case Period::FiveYears:
            from = MonthsBefore(today, 60) + 1;
            break;
        case Period::All:
            break;
    }
    // A portfolio younger than the period: its start value would be 0.
    return {std::min(std::max(from, earliest), today), today};
}

PeriodDays TypedPeriodDays(int from, int to, int today, int earliest) {
    // The start is not capped at the end here, so the result can be empty: with `earliest` 100 and
    // `today` 200, a typed 20..50 becomes 100..50. Callers have to check Empty().
    return {std::max(from, earliest), std::min(to, today)};
}

platform::Chart PerformanceChartOf(const PerformanceSeries& series, const std::string& currency) {
    platform::Chart chart;
    chart.kind = platform::ChartKind::Lines;
    chart.title =
        "Wertentwicklung " + DateTextOfDay(series.from) + " – " + DateTextOfDay(series.to);
    chart.currency = currency;
    // The order is fixed: the code below fills these lines by index 0, 1 and 2.
    chart.lines = {{"Depotwert", platform::LineAxis::Amount, {}},
                   {"Investiertes Kapital", platform::LineAxis::Amount, {}},
                   {"TTWROR", platform::LineAxis::Percent, {}}};
    if (series.days.empty()) {
        // The lines stay without points, and the filled notice is how the dialog knows that
        // nothing is drawn.
        chart.notice = kNothingHeldNotice;
        return chart;
    }
    for (platform::ChartLine& line : chart.lines) line.points.reserve(series.days.size() + 1);
    // The start: the value at the end of the day before, where the index is 1.
    const int before = series.from - 1;
    chart.lines[0].points.push_back({before, series.startValue});
    // Invested capital starts at the start value too, so both amount lines leave from the same
    // point.
    chart.lines[1].points.push_back({before, series.startValue});
    chart.lines[2].points.push_back({before, 0.0});
    for (const PerformanceDay& d : series.days) {
        chart.lines[0].points.push_back({d.day, d.value});
        chart.lines[1].points.push_back({d.day, d.invested});
        // Plotted as a fraction: an index of 1.05 gives 0.05.
        chart.lines[2].points.push_back({d.day, d.index - 1.0});
    }
    return chart;
}

std::string ReturnText(std::optional<double> fraction) {
    if (!fraction) return "—";
    return PercentText(*fraction * 100.0, " %");
}

std::vector<FigureText> PerformanceFigureTexts(const PerformanceFigures& f,
                                               const std::string& currency) {
    // The dialog puts these into its controls by position, so a change of order or number here
    // must be matched by its control ids.
    return {
        {"Wert am Anfang", AmountText(f.startValue, currency)},
        {"Wert am Ende", AmountText(f.endValue, currency)},
        {"Zuflüsse", AmountText(f.inflows, currency)},
        {"Abflüsse", AmountText(f.outflows, currency)},
        {"Gewinn", AmountText(f.gain, currency)},
        {"TTWROR", ReturnText(f.ttwror)},
        {"TTWROR p.a.", ReturnText(f.ttwrorPerYear)},
        {"IZF p.a.", ReturnText(f.irr)},
        {"Max. Drawdown", ReturnText(f.maxDrawdown)},
    };
}

platform::Chart PriceHistoryChartOf(const Position& position, const std::vector<DatedPrice>& prices,
                                    int today, const std::string& currency) {
    platform::Chart chart;
    chart.kind = platform::ChartKind::Lines;
    chart.title = position.Title();
    chart.currency = currency;
    chart.lines = {{"Kurs", platform::LineAxis::Amount, {}}};
    // This reference is good only while chart.lines is neither reassigned nor resized.
    std::vector<platform::LinePoint>& points = chart.lines[0].points;
    points.reserve(prices.size() + 2);
    // Today's price is the record's, whatever the archive holds for the day.
    for (const DatedPrice& p : prices)
        if (p.day < today) points.push_back({p.day, p.price});
    // The purchase stands in only when no archived price was taken. It must lie before today, or
    // two points would share a day; otherwise today's point is the only one.
    if (points.empty())
        if (const auto bought = DayOfDateText(position.PurchaseDateBytes());
            bought && *bought < today)
            points.push_back({*bought, position.PurchasePrice()});
    points.push_back({today, position.CurrentPrice()});
    chart.levels = {{"Kaufkurs", position.PurchasePrice()},
                    {"Stop", position.StopPrice()},
                    {"Kursziel", position.TargetPrice()}};
    return chart;
}

std::vector<FigureText> PositionReturnTexts(const PerformanceFigures& f) {
    return {
        {"TTWROR seit " + DateTextOfDay(f.from), ReturnText(f.ttwror)},
        {"IZF p.a.", ReturnText(f.irr)},
    };
}

}  // namespace falbrix::reports
