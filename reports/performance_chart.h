// The data of the windows "Wertentwicklung" (WERTENTW) and "Kursverlauf"
// (KURSVERL): the periods a depot is looked at over, the line charts of its
// daily series and of one position's archived prices, and the texts of the
// figures beside them. No window: the dialogs of falbrix_report_dialogs
// show what these build.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "arithmetic/performance.h"
#include "data/position.h"
#include "platform/chart.h"

namespace falbrix::reports {

inline constexpr std::string_view kNothingHeldNotice =
    "Im gewählten Zeitraum war noch kein Wertpapier im Depot.";

// The periods of the window's buttons, all ending today.
enum class Period { OneMonth, SixMonths, ThisYear, OneYear, ThreeYears, FiveYears, All };

// "1 Monat", "6 Monate", "lfd. Jahr", "1 Jahr", "3 Jahre", "5 Jahre", "Gesamt".
std::string_view PeriodName(Period period);

// Days from..to, both included; empty when to < from.
struct PeriodDays {
    int from = 0;
    int to = 0;
    bool Empty() const { return to < from; }
    friend bool operator==(const PeriodDays&, const PeriodDays&) = default;
};

// The days of a period up to `today`. Months and years back start the day
// after the same date then (its month's last day where that month is
// shorter), so that the value at the start is the value of that date; "lfd.
// Jahr" starts on 1 January, "Gesamt" on `earliest`, the earliest purchase
// (DefaultPerformanceScope). A start before `earliest` is moved to it.
PeriodDays PeriodDaysOf(Period period, int today, int earliest);

// A typed period from..to (from <= to, from <= today): an end after today
// is moved to today, a start before `earliest` to `earliest`; empty when
// the period ends before it.
PeriodDays TypedPeriodDays(int from, int to, int today, int earliest);

// The depot over the series' period: "Depotwert" V(t) and "Investiertes
// Kapital" on the amount axis in `currency`, "TTWROR" (the index - 1) on the
// percent axis, each from the day before the period (the start value and
// 0 %) to its last day. An empty series shows kNothingHeldNotice.
platform::Chart PerformanceChartOf(const PerformanceSeries& series, const std::string& currency);

// A label and its value beside a chart.
struct FigureText {
    std::string label;
    std::string value;
    friend bool operator==(const FigureText&, const FigureText&) = default;
};

// "Wert am Anfang", "Wert am Ende", "Zuflüsse", "Abflüsse", "Gewinn" as
// amounts with two decimals and the currency; "TTWROR", "TTWROR p.a.",
// "IZF p.a." and "Max. Drawdown" in percent with two decimals, "—" where
// there is no IRR.
std::vector<FigureText> PerformanceFigureTexts(const PerformanceFigures& figures,
                                               const std::string& currency);

// A return in percent with two decimals ("12.34 %"), "—" for none.
std::string ReturnText(std::optional<double> fraction);

// One position's price over time: its archived prices in its own currency
// (`prices`, PricesInOwnCurrency) before today, then today its current
// price; without an archived price before today, its purchase (on a
// purchase date that is a date before today) and its current price. The
// level lines "Kaufkurs", "Stop" and "Kursziel" at its prices (0: not set,
// not drawn). `currency`: what its prices are in ("%" for a bond).
platform::Chart PriceHistoryChartOf(const Position& position, const std::vector<DatedPrice>& prices,
                                    int today, const std::string& currency);

// The returns of one position's records since its purchase: "TTWROR seit
// TT.MM.JJ" and "IZF p.a.", "—" where there is no IRR.
std::vector<FigureText> PositionReturnTexts(const PerformanceFigures& figures);

}  // namespace falbrix::reports
