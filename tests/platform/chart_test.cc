// The chart as text (the lines of scripts and of falbrix-cli), shares that
// never divide by zero, the percent axis of the price ranges and the
// axis, the pages and picture heights of many rows; the line chart's
// lines, its axes of amounts, percents and dates, and the points a width
// can show.
#include "platform/chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "data/dates.h"

#include "platform/scripted_host.h"
#include "platform/window.h"

namespace falbrix::platform {

void PrintTo(const LinePoint& p, std::ostream* out) {
    *out << "{" << p.day << ", " << p.value << "}";
}

namespace {

TEST(Chart, LinesHaveTwoDecimalsAndADecimalPoint) {
    Chart pie;
    pie.parts = {{"Coca-Cola", 4272.026}, {"Übrige", -0.004}, {"Liquidität", 1e6 / 3}};
    EXPECT_EQ(ChartLines(pie), (std::vector<std::string>{"Coca-Cola;4272.03", "Übrige;0.00",
                                                         "Liquidität;333333.33"}));
    Chart ranges;
    ranges.kind = ChartKind::Ranges;
    ranges.parts = {{"ignored", 1}};
    ranges.ranges = {{"BASF", 109.93, 127, 131.35, 109.926, 0, 153.394}};
    EXPECT_EQ(ChartLines(ranges),
              (std::vector<std::string>{"BASF;109.93;127.00;131.35;109.93;0.00;153.39"}));
    // A value that is no number is never written as "nan" or "inf".
    Chart broken;
    broken.parts = {{"x", std::numeric_limits<double>::quiet_NaN()},
                    {"y", std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(ChartLines(broken), (std::vector<std::string>{"x;0.00", "y;0.00"}));
}

TEST(Chart, SharesOfATotalNotAboveZeroAreZero) {
    const struct {
        double part, total, share;
    } cases[] = {
        {25, 200, 12.5}, {0, 200, 0},   {-50, 200, -25},
        {10, 0, 0},      {10, -100, 0}, {10, std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.part) + " of " + std::to_string(c.total));
        EXPECT_DOUBLE_EQ(ShareOf(c.part, c.total), c.share);
    }
}

TEST(Chart, RangesArePercentOfThePurchasePrice) {
    const auto p = PercentsOf({"BASF", 100, 150, 125, 137.5, 0, 250});
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->low, 80);
    EXPECT_DOUBLE_EQ(p->high, 120);
    EXPECT_DOUBLE_EQ(p->current, 110);
    EXPECT_FALSE(p->stop);  // 0: not set, no mark
    ASSERT_TRUE(p->target);
    EXPECT_DOUBLE_EQ(*p->target, 200);
    const auto stop = PercentsOf({"x", 0, 0, 50, 50, 40, 0});
    ASSERT_TRUE(stop && stop->stop);
    EXPECT_DOUBLE_EQ(*stop->stop, 80);
    EXPECT_FALSE(stop->target);
    // Without a purchase price the row has no place on the axis.
    for (double purchase : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_FALSE(PercentsOf({"x", 1, 2, purchase, 1, 0, 0})) << purchase;
}

// Ticks at 1, 2 or 5 times a power of ten around every value, no more than
// asked for, without decimals where every tick is whole.
TEST(Chart, TheAxisHasFewRoundTicks) {
    const struct {
        AxisSpan span;
        int mostTicks;
        double low, high, step;
        int decimals;
    } cases[] = {
        {{-3115.5, 910}, 8, -4000, 1000, 1000, 0},
        {{-3115.5, 910}, 20, -3500, 1000, 500, 0},
        {{0, 2500}, 6, 0, 2500, 500, 0},
        {{0, 0.37}, 5, 0, 0.4, 0.1, 1},
        {{-0.004, 0}, 3, -0.004, 0, 0.002, 3},
        {{40, 241}, 12, 40, 260, 20, 0},
        {{5, 5}, 4, 5, 6, 0.5, 1},  // one value: an axis of 1 above it
        {{0, 32767000}, 2, 0, 50000000, 50000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.span.low) + ".." + std::to_string(c.span.high));
        const AxisScale s = NiceScale(c.span, c.mostTicks);
        EXPECT_DOUBLE_EQ(s.low, c.low);
        EXPECT_DOUBLE_EQ(s.high, c.high);
        EXPECT_DOUBLE_EQ(s.step, c.step);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_LE(s.ticks, c.mostTicks);
        EXPECT_NEAR((s.ticks - 1) * s.step, s.high - s.low, 1e-9 * s.step);
    }
}

Chart GainsOf(int rows) {
    Chart c;
    c.kind = ChartKind::Bars;
    c.title = "Gewinn/Verlust je Posten";
    for (int i = 0; i < rows; ++i) c.parts.push_back({"P" + std::to_string(i), 100.0 - 10 * i});
    return c;
}

// A picture and a print of many rows hold every one: the picture grows in
// height, the print goes on over pages that share the whole chart's axis.
TEST(Chart, ManyRowsMakeAHigherPictureOrMorePages) {
    EXPECT_EQ(PictureHeight(GainsOf(3), 800), 800);
    EXPECT_EQ(PictureHeight(GainsOf(RowsFitting(800)), 800), 800);
    EXPECT_EQ(PictureHeight(GainsOf(41), 800), kChartFramePixels + 41 * kChartRowPixels);
    EXPECT_GE(RowsFitting(PictureHeight(GainsOf(41), 800)), 41);
    EXPECT_EQ(PictureHeight(GainsOf(41), 2000), 2000);
    Chart pie = GainsOf(41);
    pie.kind = ChartKind::Pie;
    EXPECT_EQ(PictureHeight(pie, 800), 800);

    const Chart gains = GainsOf(41);
    const std::vector<Chart> pages = ChartPages(gains, 15);
    ASSERT_EQ(pages.size(), 3u);
    std::vector<ChartPart> again;
    for (const Chart& page : pages) {
        EXPECT_EQ(page.title, gains.title);
        EXPECT_EQ(page.axis, (AxisSpan{-300, 100}));  // the worst loss is on the last page
        EXPECT_EQ(SpanOf(page), (AxisSpan{-300, 100}));
        again.insert(again.end(), page.parts.begin(), page.parts.end());
    }
    EXPECT_EQ(pages[2].parts.size(), 11u);
    EXPECT_EQ(again, gains.parts);
    EXPECT_EQ(ChartPages(gains, 41), std::vector<Chart>{gains});
    EXPECT_EQ(ChartPages(pie, 15), std::vector<Chart>{pie});
}

int Day(int day, int month, int year) {
    return DayNumber(year, month, day);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A depot over four days: its value and capital on the amount axis, its
// return on the percent axis; a line not yet begun; the levels of a price.
Chart DepotLines() {
    Chart c;
    c.kind = ChartKind::Lines;
    c.title = "Depotwert";
    c.currency = "EUR";
    c.lines = {
        {"Depotwert",
         LineAxis::Amount,
         {{Day(30, 12, 2004), 1000},
          {Day(3, 1, 2005), 950.556},
          {Day(4, 1, 2005), kNaN},
          {Day(5, 1, 2005), 1210},
          {Day(6, 1, 2005), 1105.5}}},
        {"Investiertes Kapital", LineAxis::Amount, {{Day(30, 12, 2004), 1000}}},
        {"TTWROR",
         LineAxis::Percent,
         {{Day(30, 12, 2004), 0}, {Day(3, 1, 2005), -0.049445}, {Day(6, 1, 2005), 0.1055}}},
        {"Noch leer", LineAxis::Amount, {}},
    };
    c.levels = {{"Kaufkurs", 1050.25}, {"Stop", 0}, {"Kursziel", 1400}};
    return c;
}

// Per line its days, its count of points, its extremes and its end; a
// return in percent; a point that is no number not counted.
TEST(LineChart, LinesNameEachLineAndLevel) {
    EXPECT_EQ(ChartLines(DepotLines()), (std::vector<std::string>{
                                            "Depotwert;30.12.04;06.01.05;4;950.56;1210.00;1105.50",
                                            "Investiertes Kapital;30.12.04;30.12.04;1;1000.00;"
                                            "1000.00;1000.00",
                                            "TTWROR;30.12.04;06.01.05;3;-4.94;10.55;10.55",
                                            "Noch leer;;;0;;;",
                                            "Kaufkurs;1050.25",
                                            "Stop;0.00",
                                            "Kursziel;1400.00",
                                        }));
}

// Without a point the chart shows its notice and lists nothing, as a pie
// without parts; points that are no numbers are no points.
TEST(LineChart, AChartWithoutPointsShowsItsNotice) {
    Chart empty = DepotLines();
    for (ChartLine& line : empty.lines)
        for (LinePoint& p : line.points) p.value = kNaN;
    empty.notice = "Keine Kurse vorhanden";
    EXPECT_TRUE(ChartLines(empty).empty());
    EXPECT_FALSE(DaysOf(empty));
    EXPECT_FALSE(LineSpanOf(empty, LineAxis::Percent));
    // The levels alone still give the amount axis its span.
    EXPECT_EQ(LineSpanOf(empty, LineAxis::Amount), (AxisSpan{1050.25, 1400}));
}

// A line chart is one page and one picture of the height asked for,
// whatever its number of points; its amount axis spans the amount lines and
// the levels set, the percent axis the returns in percent.
TEST(LineChart, IsOnePageWithTwoAxes) {
    Chart chart = DepotLines();
    std::erase_if(chart.lines[0].points, [](const LinePoint& p) { return std::isnan(p.value); });
    for (int i = 0; i < 7300; ++i)
        chart.lines[0].points.push_back({Day(7, 1, 2005) + i, 1100.0 + i % 50});
    EXPECT_EQ(RowCount(chart), 0);
    EXPECT_EQ(PictureHeight(chart, 800), 800);
    EXPECT_EQ(ChartPages(chart, 15), std::vector<Chart>{chart});
    EXPECT_EQ(SpanOf(chart), (AxisSpan{950.556, 1400}));
    EXPECT_EQ(LineSpanOf(chart, LineAxis::Amount), SpanOf(chart));
    const auto percent = LineSpanOf(chart, LineAxis::Percent);
    ASSERT_TRUE(percent);
    EXPECT_DOUBLE_EQ(percent->low, -4.9445);
    EXPECT_DOUBLE_EQ(percent->high, 10.55);
    EXPECT_EQ(DaysOf(chart), (DaySpan{Day(30, 12, 2004), Day(7, 1, 2005) + 7299}));
    chart.lines.resize(1);
    chart.levels.clear();
    EXPECT_FALSE(LineSpanOf(chart, LineAxis::Percent));
}

// The second axis has as many ticks as the first, in round steps, and
// holds its span with the span in the middle.
TEST(LineChart, TheSecondAxisHasTheFirstsTicks) {
    const struct {
        AxisSpan span;
        int ticks;
        double low, high, step;
        int decimals;
    } cases[] = {
        {{-4.94, 10.55}, 6, -10, 15, 5, 0},
        {{-4.94, 10.55}, 9, -15, 25, 5, 0},  // 2 is too small by a hair
        {{0, 0.37}, 5, 0, 0.4, 0.1, 1},
        {{12, 13}, 3, 12, 13, 0.5, 1},
        {{3, 3}, 2, 3, 4, 1, 0},         // one value: 1 above it
        {{250, 20}, 4, 0, 300, 100, 0},  // the ends in either order
        {{-180, -175}, 7, -181, -175, 1, 0},
        {{10, 90}, 4, 0, 150, 50, 0},  // not -50 to 100 for values above 0
        {{-90, -10}, 5, -200, 0, 50, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.span.low) + ".." + std::to_string(c.span.high) + " in " +
                     std::to_string(c.ticks));
        const AxisScale s = AlignedScale(c.span, c.ticks);
        EXPECT_EQ(s.ticks, c.ticks);
        EXPECT_DOUBLE_EQ(s.low, c.low);
        EXPECT_DOUBLE_EQ(s.high, c.high);
        EXPECT_DOUBLE_EQ(s.step, c.step);
        EXPECT_EQ(s.decimals, c.decimals);
        EXPECT_NEAR((s.ticks - 1) * s.step, s.high - s.low, 1e-9 * s.step);
        EXPECT_LE(s.low, std::min(c.span.low, c.span.high));
        EXPECT_GE(s.high, std::max(c.span.low, c.span.high));
    }
}

// Of the tick counts from 4 (or fewer, where no more fit) to the most,
// the one at which both spans fill the most of their axes; each axis its
// own ticks where shared ticks would leave one mostly empty.
TEST(LineChart, TwoAxesShareTheirTicks) {
    const struct {
        AxisSpan first, second;
        int mostTicks;
        AxisScale a, b;
    } cases[] = {
        {{0, 1000}, {-20, 100}, 8, {0, 1200, 200, 7, 0}, {-20, 100, 20, 7, 0}},
        {{0, 100}, {0, 100}, 6, {0, 100, 20, 6, 0}, {0, 100, 20, 6, 0}},
        {{0, 100}, {0, 100}, 3, {0, 100, 50, 3, 0}, {0, 100, 50, 3, 0}},
        // Shared, one axis would be 40 % empty.
        {{950.556, 1400}, {-4.9445, 10.55}, 8, {900, 1400, 100, 6, 0}, {-5, 15, 5, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first.high) + " and " + std::to_string(c.second.high) +
                     " in " + std::to_string(c.mostTicks));
        const auto [a, b] = TwinScales(c.first, c.second, c.mostTicks);
        for (const auto& [got, want] : {std::pair{a, c.a}, {b, c.b}}) {
            EXPECT_DOUBLE_EQ(got.low, want.low);
            EXPECT_DOUBLE_EQ(got.high, want.high);
            EXPECT_DOUBLE_EQ(got.step, want.step);
            EXPECT_EQ(got.ticks, want.ticks);
        }
    }
}

// Round dates inside the span, no more than asked for: days, Mondays,
// months, quarters, years and every other year, each in its form.
TEST(LineChart, TheDateAxisTicksAtRoundDates) {
    const struct {
        int first, last, most;
        std::vector<std::string> texts;
    } cases[] = {
        {Day(1, 3, 2024),
         Day(5, 3, 2024),
         8,
         {"01.03.24", "02.03.24", "03.03.24", "04.03.24", "05.03.24"}},
        {Day(1, 3, 2024),
         Day(10, 3, 2024),
         6,
         {"02.03.24", "04.03.24", "06.03.24", "08.03.24", "10.03.24"}},
        {Day(1, 3, 2024), Day(31, 3, 2024), 6, {"04.03.24", "11.03.24", "18.03.24", "25.03.24"}},
        {Day(2, 1, 2024), Day(20, 2, 2024), 4, {"08.01.24", "22.01.24", "05.02.24", "19.02.24"}},
        {Day(2, 1, 2024), Day(31, 5, 2024), 6, {"02/2024", "03/2024", "04/2024", "05/2024"}},
        {Day(1, 1, 2024),
         Day(31, 5, 2024),
         5,
         {"01/2024", "02/2024", "03/2024", "04/2024", "05/2024"}},
        {Day(15, 5, 2022),
         Day(14, 5, 2024),
         10,
         {"07/2022", "10/2022", "01/2023", "04/2023", "07/2023", "10/2023", "01/2024", "04/2024"}},
        {Day(2, 1, 2005),
         Day(31, 12, 2024),
         12,
         {"2006", "2008", "2010", "2012", "2014", "2016", "2018", "2020", "2022", "2024"}},
        {Day(2, 1, 1980), Day(31, 12, 2079), 4, {"2000", "2020", "2040", "2060"}},
        {Day(2, 1, 1980), Day(31, 12, 2079), 3, {"2000", "2050"}},
        {Day(7, 7, 1969), Day(7, 7, 1969), 3, {"07.07.69"}},  // one day, before 1970
        {Day(31, 12, 1969), Day(6, 1, 1970), 1, {"05.01.70"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(DateTextOfDay(c.first) + ".." + DateTextOfDay(c.last) + " at most " +
                     std::to_string(c.most));
        const std::vector<DateTick> ticks = DateTicks(c.first, c.last, c.most);
        std::vector<std::string> texts;
        for (const DateTick& t : ticks) {
            texts.push_back(t.text);
            EXPECT_GE(t.day, c.first);
            EXPECT_LE(t.day, c.last);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_TRUE(
            std::is_sorted(ticks.begin(), ticks.end(),
                           [](const DateTick& a, const DateTick& b) { return a.day < b.day; }));
        // Each text names its day: the day itself, or the first of its month or year.
        for (const DateTick& t : ticks) {
            const CalendarDate d = DateOfDay(t.day);
            if (t.text.size() == 8) {
                EXPECT_EQ(t.text, DateTextOfDay(t.day));
            } else {
                EXPECT_EQ(d.day, 1) << t.text;
                EXPECT_TRUE(t.text.size() == 7 || d.month == 1) << t.text;
            }
        }
    }
}

// The first, lowest, highest and last point of every column: a line of
// 7300 noisy days on 700 columns keeps every column's extremes and its
// ends, in their order, with no more than four points a column.
TEST(LineChart, TheReductionKeepsEveryColumnsExtremes) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-50, 50);
    std::vector<LinePoint> points;
    const int first = Day(2, 1, 2005);
    double value = 1000;
    for (int i = 0; i < 7300; ++i) {
        value += noise(random);
        points.push_back({first + i, i == 4000 ? kNaN : value});
    }
    points[1234].value = 1e6;  // one spike up, one down
    points[5678].value = -1e6;
    const int last = first + 7299, columns = 700;
    const std::vector<LinePoint> kept = ReducedPoints(points, first, last, columns);
    EXPECT_LE(kept.size(), 4u * columns);
    EXPECT_GE(kept.size(), 2u * columns);
    EXPECT_EQ(kept.front(), points.front());
    EXPECT_EQ(kept.back(), points.back());
    EXPECT_TRUE(
        std::is_sorted(kept.begin(), kept.end(),
                       [](const LinePoint& a, const LinePoint& b) { return a.day < b.day; }));
    EXPECT_NE(std::find(kept.begin(), kept.end(), points[1234]), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), points[5678]), kept.end());
    for (const LinePoint& p : kept) EXPECT_TRUE(std::isfinite(p.value));
    // Per column, the extremes of the kept points are those of all points.
    const auto columnOf = [&](int day) {
        return std::min(columns - 1, (day - first) * columns / (last - first));
    };
    std::vector<double> low(columns, 1e300), high(columns, -1e300), keptLow = low, keptHigh = high;
    for (const LinePoint& p : points) {
        if (!std::isfinite(p.value)) continue;
        low[columnOf(p.day)] = std::min(low[columnOf(p.day)], p.value);
        high[columnOf(p.day)] = std::max(high[columnOf(p.day)], p.value);
    }
    for (const LinePoint& p : kept) {
        keptLow[columnOf(p.day)] = std::min(keptLow[columnOf(p.day)], p.value);
        keptHigh[columnOf(p.day)] = std::max(keptHigh[columnOf(p.day)], p.value);
    }
    EXPECT_EQ(keptLow, low);
    EXPECT_EQ(keptHigh, high);

    // Fewer points than columns: all of them.
    const std::vector<LinePoint> few(points.begin(), points.begin() + 300);
    EXPECT_EQ(ReducedPoints(few, first, first + 299, columns), few);
    EXPECT_EQ(ReducedPoints(few, first, first, columns).size(), 4u);  // one day wide: one column

    // A flat stretch is its two ends, a step four points: the step's two
    // in the one column of the step.
    std::vector<LinePoint> steps;
    for (int i = 0; i < 7300; ++i) steps.push_back({first + i, i < 5000 ? 10000.0 : 10500.0});
    const std::vector<LinePoint> step = ReducedPoints(steps, first, last, columns);
    ASSERT_EQ(step.size(), 4u);
    EXPECT_EQ(step[0], steps.front());
    EXPECT_EQ(step[1].value, 10000);
    EXPECT_EQ(columnOf(step[1].day), columnOf(first + 5000));
    EXPECT_EQ(step[2], (LinePoint{first + 5000, 10500}));
    EXPECT_EQ(step[3], steps.back());
}

// The chart control keeps the chart and lists its data as its lines, which
// the play host shows.
TEST(Chart, TheControlListsItsData) {
    DialogTemplate t;
    t.name = "CHARTTEST";
    t.width = 100;
    t.height = 100;
    ControlTemplate c;
    c.id = 10;
    c.kind = ControlKind::Chart;
    t.controls.push_back(c);
    RegisterTemplate(t);
    ASSERT_TRUE(ParseDialogTemplate(
        R"({"name": "X", "width": 1, "height": 1, "controls": [{"id": 5, "kind": "chart"}]})",
        nullptr));

    ScriptedHost host([](const std::string& failure) { ADD_FAILURE() << failure; });
    Window window(host, "CHARTTEST");
    Chart chart;
    chart.title = "Depotstruktur nach Gattung";
    chart.parts = {{"Aktien", 1500}, {"Liquidität", 500.5}};
    window.SetChart(10, chart);
    EXPECT_EQ(window.ChartOf(10), chart);
    EXPECT_EQ(window.Lines(10), (std::vector<std::string>{"Aktien;1500.00", "Liquidität;500.50"}));
}

}  // namespace
}  // namespace falbrix::platform
