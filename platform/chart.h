// A chart as the control model holds it: what is drawn (a pie, bars or
// price ranges), its parts with their labels and values, and the notice
// shown instead when there is nothing to draw. Built by reports/chart_data,
// drawn by the Qt host, listed as text by the scripted and play hosts.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace falbrix::platform {

enum class ChartKind {
    Pie,    // parts of a whole, each with its share in percent
    Bars,   // horizontal bars, one per part, in the parts' order
    Ranges  // one row per position: low to high as a bar, marks at the prices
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
    // Shown instead of the chart when not empty ("Keine Wertpapiere im Depot!").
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

// The rows of bars or ranges; 0 for a pie.
int RowCount(const Chart& chart);
// How many rows of bars or ranges fit a chart this many pixels high (at
// least 3), and the height that holds `rows` of them.
int RowsFitting(int height);
int HeightForRows(int rows);
// A picture of the chart at least `height` high that holds every row.
int PictureHeight(const Chart& chart, int height);

// The chart in pieces of at most rowsPerPage rows for printing, each with
// the whole chart's axis; a pie or a chart that fits is one page.
std::vector<Chart> ChartPages(const Chart& chart, int rowsPerPage);

// The values the amount axis must show: 0 and every bar's value, or for
// ranges every price in percent of its purchase price and 100.
AxisSpan SpanOf(const Chart& chart);

// An axis from low to high in steps of 1, 2 or 5 times a power of ten, with
// at most mostTicks ticks; `decimals` is 0 when every tick is whole.
struct AxisScale {
    double low = 0, high = 0, step = 1;
    int ticks = 2;
    int decimals = 0;
};
AxisScale NiceScale(AxisSpan span, int mostTicks);

// A number as the lists write it, two decimals and a decimal point, no blanks.
std::string ChartNumber(double x);

// The chart's data, one line per part or row in the chart's order:
// "LABEL;VALUE", for ranges "LABEL;LOW;HIGH;PURCHASE;CURRENT;STOP;TARGET".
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
