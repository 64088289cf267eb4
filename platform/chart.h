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

struct Chart {
    ChartKind kind = ChartKind::Pie;
    std::string title;
    std::string currency;            // after every amount
    std::vector<ChartPart> parts;    // Pie and Bars
    std::vector<PriceRange> ranges;  // Ranges
    // Shown instead of the chart when not empty ("Keine Wertpapiere im Depot!").
    std::string notice;
    friend bool operator==(const Chart&, const Chart&) = default;
};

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

// The label cut to at most `characters` characters (code points), the last
// of them "…", when it is longer.
std::string ShortLabel(const std::string& utf8, std::size_t characters);

}  // namespace falbrix::platform
