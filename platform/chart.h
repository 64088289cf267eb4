// A chart as the control model holds it: what is drawn (a pie, bars, price
// ranges or lines over time), its parts with their labels and values, and
// the notice shown instead when there is nothing to draw. Built by
// reports/chart_data, drawn by the Qt host, listed as text by the scripted
// and play hosts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace falbrix::platform {

enum class ChartKind {
    Pie,     // parts of a whole, each with its share in percent
    Bars,    // horizontal bars, one per part, in the parts' order
    Ranges,  // one row per position: low to high as a bar, marks at the prices
    Lines    // values over calendar days, on an amount axis and a percent axis
};

struct ChartPart {
    std::string label;
    double value = 0;  // an amount in the chart's currency
    friend bool operator==(const ChartPart&, const ChartPart&) = default;
};

// The prices of one position as its record holds them; 0 for stop and
// target means "not set".
struct PriceRange {
    std::string label;
    double low = 0, high = 0, purchase = 0, current = 0, stop = 0, target = 0;
    friend bool operator==(const PriceRange&, const PriceRange&) = default;
};

// The axis a line is drawn on: the amount axis at the left, in the chart's
// currency, or the axis at the right for fractions, shown in percent
// (0.125 is 12.5 %).
enum class LineAxis { Amount, Percent };

// A value on a calendar day (DayNumber: 0 on 01.01.1970).
struct LinePoint {
    int day = 0;
    double value = 0;
    friend bool operator==(const LinePoint&, const LinePoint&) = default;
};

// One line of a line chart, its points in the order of their days. A point
// whose value is not finite is no point: it is neither drawn nor counted.
struct ChartLine {
    std::string label;
    LineAxis axis = LineAxis::Amount;
    std::vector<LinePoint> points;
    friend bool operator==(const ChartLine&, const ChartLine&) = default;
};

// A horizontal line across a line chart at an amount of the left axis (a
// purchase price, a stop, a target); 0 means "not set" and draws nothing.
struct LevelLine {
    std::string label;
    double value = 0;
    friend bool operator==(const LevelLine&, const LevelLine&) = default;
};

// A stretch of the amount axis, low to high.
struct AxisSpan {
    double low = 0, high = 0;
    friend bool operator==(const AxisSpan&, const AxisSpan&) = default;
};

struct Chart {
    ChartKind kind = ChartKind::Pie;
    std::string title;
    std::string currency;            // after every amount
    std::vector<ChartPart> parts;    // Pie and Bars
    std::vector<PriceRange> ranges;  // Ranges
    std::vector<ChartLine> lines;    // Lines, drawn in this order
    std::vector<LevelLine> levels;   // Lines
    // Shown instead of the chart when not empty ("Keine Wertpapiere im Depot!");
    // a line chart without points has nothing else to show.
    std::string notice;
    // A page of a larger chart keeps the whole chart's axis, so that bars on
    // different pages compare; nullopt: the axis of its own rows.
    std::optional<AxisSpan> axis;
    friend bool operator==(const Chart&, const Chart&) = default;
};

// Bars and ranges are drawn a row of this many pixels each; a chart needs
// kChartFramePixels more for its title, its axis and its legend.
inline constexpr int kChartRowPixels = 22;
inline constexpr int kChartFramePixels = 140;

// The rows of bars or ranges; 0 for a pie and for lines.
int RowCount(const Chart& chart);
// How many rows of bars or ranges fit a chart this many pixels high (at
// least 3), and the height that holds `rows` of them.
int RowsFitting(int height);
int HeightForRows(int rows);
// A picture of the chart at least `height` high that holds every row.
int PictureHeight(const Chart& chart, int height);

// The chart in pieces of at most rowsPerPage rows for printing, each with
// the whole chart's axis; a pie, lines or a chart that fits is one page.
std::vector<Chart> ChartPages(const Chart& chart, int rowsPerPage);

// The values the amount axis must show: 0 and every bar's value, or for
// ranges every price in percent of its purchase price and 100, or for
// lines every point of the amount lines and every level set.
AxisSpan SpanOf(const Chart& chart);
// The values on one axis of a line chart as the axis shows them (a percent
// line's in percent; the levels set belong to the amount axis); nullopt
// where the axis has no finite value.
std::optional<AxisSpan> LineSpanOf(const Chart& chart, LineAxis axis);
// The first and the last day of every line's points; nullopt without a point.
struct DaySpan {
    int first = 0, last = 0;
    friend bool operator==(const DaySpan&, const DaySpan&) = default;
};
std::optional<DaySpan> DaysOf(const Chart& chart);

// An axis from low to high in steps of 1, 2 or 5 times a power of ten, with
// at most mostTicks ticks; `decimals` is 0 when every tick is whole.
struct AxisScale {
    double low = 0, high = 0, step = 1;
    int ticks = 2;
    int decimals = 0;
};
AxisScale NiceScale(AxisSpan span, int mostTicks);
// An axis of exactly `ticks` ticks (at least 2) in steps of 1, 2 or 5 times
// a power of ten that holds the span: a second axis whose ticks lie on the
// grid lines of the first. The span sits in the middle, but an axis of
// values never below 0 does not go below 0 (nor one never above 0 above).
AxisScale AlignedScale(AxisSpan span, int ticks);
// Two axes with their ticks at the same heights, at most mostTicks of them:
// of the counts from 4 (or mostTicks where fewer) on, the one at which the
// emptier of the two spans fills the most of its axis. Where even that
// leaves more than a quarter of an axis empty, each gets its NiceScale.
std::pair<AxisScale, AxisScale> TwinScales(AxisSpan first, AxisSpan second, int mostTicks);

// The ticks of a date axis from firstDay to lastDay, at most mostTicks, on
// round dates: every day, every other day or Monday as TT.MM.JJ, the first
// of every 1, 2, 3 or 6 months as MM/JJJJ, or the first of January of
// every 1, 2, 5, 10, ... years as JJJJ. Only days inside the span.
struct DateTick {
    int day = 0;
    std::string text;
    friend bool operator==(const DateTick&, const DateTick&) = default;
};
std::vector<DateTick> DateTicks(int firstDay, int lastDay, int mostTicks);

// The points of a line that `columns` pixel columns from firstDay to
// lastDay can show: of each column's points the first, the lowest, the
// highest and the last, in their order, so that a line through them covers
// the pixels the line through all of them covers; of a run of equal values
// only its ends. `points` are in the order of their days; the values that
// are not finite are left out.
std::vector<LinePoint> ReducedPoints(const std::vector<LinePoint>& points, int firstDay,
                                     int lastDay, int columns);

// A number as the lists write it, two decimals and a decimal point, no blanks.
std::string ChartNumber(double x);

// The chart's data, one line per part or row in the chart's order:
// "LABEL;VALUE", for ranges "LABEL;LOW;HIGH;PURCHASE;CURRENT;STOP;TARGET";
// for lines "LABEL;FIRST;LAST;N;LOW;HIGH;END" per line (the first and the
// last day as TT.MM.JJ, the number of points, the lowest, the highest and
// the last value, a line of the percent axis in percent), then "LABEL;VALUE"
// per level. A line without points is "LABEL;;;0;;;"; a line chart without
// any point lists nothing, as it shows its notice.
std::vector<std::string> ChartLines(const Chart& chart);

// part of total in percent; 0 unless total is above 0.
double ShareOf(double part, double total);

// The sum of a pie's parts.
double TotalOf(const Chart& chart);

// A range's prices in percent of its purchase price, so that every row
// shares one axis. nullopt without a purchase price above 0; stop and
// target stay nullopt when not set.
struct RangePercents {
    double low = 0, high = 0, current = 0;
    std::optional<double> stop, target;
};
std::optional<RangePercents> PercentsOf(const PriceRange& range);

}  // namespace falbrix::platform
