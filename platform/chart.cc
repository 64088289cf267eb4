#include "platform/chart.h"

#include <cmath>

#include "data/numbers.h"

namespace falbrix::platform {

std::string ChartNumber(double x) {
    // A value that is not finite has no place in a chart; it is written as 0.
    return CompactText(std::isfinite(x) ? x : 0.0, 0, 2);
}

std::vector<std::string> ChartLines(const Chart& chart) {
    std::vector<std::string> lines;
    if (chart.kind == ChartKind::Ranges) {
        lines.reserve(chart.ranges.size());
        for (const PriceRange& r : chart.ranges) {
            std::string line = r.label;
            for (double x : {r.low, r.high, r.purchase, r.current, r.stop, r.target})
                line += ";" + ChartNumber(x);
            lines.push_back(std::move(line));
        }
        return lines;
    }
    lines.reserve(chart.parts.size());
    for (const ChartPart& p : chart.parts) lines.push_back(p.label + ";" + ChartNumber(p.value));
    return lines;
}

double ShareOf(double part, double total) {
    if (!(total > 0) || !std::isfinite(total) || !std::isfinite(part)) return 0;
    return part / total * 100.0;
}

double TotalOf(const Chart& chart) {
    double total = 0;
    for (const ChartPart& p : chart.parts) total += p.value;
    return total;
}

std::optional<RangePercents> PercentsOf(const PriceRange& r) {
    if (!(r.purchase > 0) || !std::isfinite(r.purchase)) return std::nullopt;
    const auto percent = [&r](double price) {
        const double x = price / r.purchase * 100.0;
        return std::isfinite(x) ? x : 0.0;
    };
    RangePercents p;
    p.low = percent(r.low);
    p.high = percent(r.high);
    p.current = percent(r.current);
    if (r.stop != 0) p.stop = percent(r.stop);
    if (r.target != 0) p.target = percent(r.target);
    return p;
}

std::string ShortLabel(const std::string& utf8, std::size_t characters) {
    if (characters == 0) return {};
    std::size_t count = 0, cut = std::string::npos;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
        if (count == characters - 1) cut = i;
        if (++count > characters) return utf8.substr(0, cut) + "…";
    }
    return utf8;
}

}  // namespace falbrix::platform
