// Line charts as the depot and price windows fill them, with daily points
// from a fixed random walk: the same chart in every run.
#pragma once

#include <cmath>
#include <random>

#include "data/dates.h"
#include "platform/chart.h"

namespace falbrix::testing {

// A depot over `days` days from 02.01.2005: its value and its invested
// capital (500 EUR more every 30 days) in EUR, its time-weighted return as
// a fraction on the percent axis.
inline platform::Chart DepotHistory(int days) {
    platform::Chart chart;
    chart.kind = platform::ChartKind::Lines;
    chart.title = "Depotwert";
    chart.currency = "EUR";
    chart.lines = {{"Depotwert", platform::LineAxis::Amount, {}},
                   {"Investiertes Kapital", platform::LineAxis::Amount, {}},
                   {"TTWROR", platform::LineAxis::Percent, {}}};
    for (platform::ChartLine& line : chart.lines)
        line.points.reserve(static_cast<std::size_t>(days));
    std::mt19937 random(2005);
    const int first = DayNumber(2005, 1, 2);
    double capital = 10000, index = 1;
    for (int i = 0; i < days; ++i) {
        if (i > 0 && i % 30 == 0) capital += 500;
        // A drift of about 6 % a year, a swing of about 1 % a day.
        const double noise = static_cast<double>(random()) / std::mt19937::max() - 0.5;
        index *= 1 + 0.00016 + 0.035 * noise;
        chart.lines[0].points.push_back({first + i, capital * index});
        chart.lines[1].points.push_back({first + i, capital});
        chart.lines[2].points.push_back({first + i, index - 1});
    }
    return chart;
}

// One security's price over `days` days from 02.01.2020 about 50 EUR, with
// its purchase price, its stop and its target as level lines.
inline platform::Chart PriceHistory(int days) {
    platform::Chart chart;
    chart.kind = platform::ChartKind::Lines;
    chart.title = "Siemens AG";
    chart.currency = "EUR";
    chart.lines = {{"Kurs", platform::LineAxis::Amount, {}}};
    std::mt19937 random(2020);
    const int first = DayNumber(2020, 1, 2);
    double price = 50;
    for (int i = 0; i < days; ++i) {
        const double noise = static_cast<double>(random()) / std::mt19937::max() - 0.5;
        price *= 1 + 0.03 * noise;
        chart.lines[0].points.push_back({first + i, price});
    }
    chart.levels = {{"Kaufkurs", 48.5}, {"Stop", 40}, {"Kursziel", 70}};
    return chart;
}

}  // namespace falbrix::testing
