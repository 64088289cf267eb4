/*
 * Writes the daily series and price histories as semicolon-separated lines, one per entry in the
 * order given. Numbers go through Fixed, prices also through PriceText, which shortens them.
 */
#include "reports/performance_lines.h"

#include <cmath>
#include <cstdio>

#include "data/dates.h"

namespace falbrix {

namespace {

std::string Fixed(double x, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, x);
    // No "-0.00" for a value that rounds to zero.
    std::string text = buffer;
    // Text made up only of "-", "0" and "." is a zero: -0.001 at 2 decimals loses its sign, -0.01
    // keeps it.
    if (text.find_first_not_of("-0.") == std::string::npos && text.starts_with('-'))
        text.erase(0, 1);
    return text;
}

}  // namespace

std::string PriceText(double price) {
    std::string text = Fixed(price, 6);
    // Trailing zeros go, down to two decimals.
    while (text.size() > 3 && text.back() == '0' && text[text.size() - 3] != '.') text.pop_back();
    return text;
}

std::vector<std::string> PerformanceSeriesLines(const PerformanceSeries& series) {
    std::vector<std::string> lines;
    lines.reserve(series.days.size());
    for (const PerformanceDay& d : series.days)
        lines.push_back(DateTextOfDay(d.day) + ";" + Fixed(d.value, 2) + ";" +
                        Fixed(d.invested, 2) + ";" + Fixed(d.index, 6));
    return lines;
}

std::vector<std::string> PriceHistoryLines(const std::vector<ArchivedPrice>& prices) {
    std::vector<std::string> lines;
    lines.reserve(prices.size());
    for (const ArchivedPrice& p : prices)
        lines.push_back(DateTextOfDay(p.day) + ";" + PriceText(p.price));
    return lines;
}

}  // namespace falbrix
