/*
 * Computes what a chart needs beyond its raw data: text lines, percentages, the height its rows
 * take, print pages and a rounded amount axis. The functions share no state; each works from the
 * chart or numbers passed to it. Heights and pages both start from RowCount, and price ranges
 * reach the axis through PercentsOf. SpanOf finds the values an axis must cover, and NiceScale
 * turns such a span into ticks.
 */
#include "platform/chart.h"

#include <algorithm>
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
            // A stop or target that is not set is written as its stored 0, whereas PercentsOf
            // leaves it out.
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
    // Written as a negated comparison so that a NaN total also gives 0.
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
        // A quotient that is not finite becomes 0 percent, which also pulls the axis in SpanOf
        // down to 0.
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

int RowCount(const Chart& chart) {
    switch (chart.kind) {
        case ChartKind::Pie:
            return 0;
        case ChartKind::Bars:
            return static_cast<int>(chart.parts.size());
        case ChartKind::Ranges:
            return static_cast<int>(chart.ranges.size());
    }
    return 0;
}

int RowsFitting(int height) {
    // A height of 400 leaves 260 pixels for rows, so 11 fit. A height below the frame's gives a
    // negative quotient, which the minimum of 3 replaces.
    return std::max(3, (height - kChartFramePixels) / kChartRowPixels);
}

int HeightForRows(int rows) {
    return kChartFramePixels + std::max(rows, 3) * kChartRowPixels;
}

int PictureHeight(const Chart& chart, int height) {
    if (!chart.notice.empty() || RowCount(chart) <= RowsFitting(height)) return height;
    return std::max(height, HeightForRows(RowCount(chart)));
}

std::vector<Chart> ChartPages(const Chart& chart, int rowsPerPage) {
    const int rows = RowCount(chart);
    // A rowsPerPage of 0 or less must leave here, because the loop below would not advance.
    if (!chart.notice.empty() || rows <= rowsPerPage || rowsPerPage <= 0) return {chart};
    const AxisSpan axis = SpanOf(chart);
    std::vector<Chart> pages;
    for (int first = 0; first < rows; first += rowsPerPage) {
        const auto from = static_cast<std::size_t>(first);
        // The last page takes what is left: 25 rows at 10 per page give 10, 10 and 5.
        const auto to = static_cast<std::size_t>(std::min(rows, first + rowsPerPage));
        Chart page;
        page.kind = chart.kind;
        page.title = chart.title;
        page.currency = chart.currency;
        page.axis = axis;
        if (chart.kind == ChartKind::Ranges)
            page.ranges.assign(chart.ranges.begin() + from, chart.ranges.begin() + to);
        else
            page.parts.assign(chart.parts.begin() + from, chart.parts.begin() + to);
        pages.push_back(std::move(page));
    }
    return pages;
}

AxisSpan SpanOf(const Chart& chart) {
    if (chart.axis) return *chart.axis;
    // Starts as 0 to 0, so bars of 5 and 8 give 0 to 8 and a negative value moves only the low
    // end.
    AxisSpan span;
    const auto take = [&span](double x) {
        if (!std::isfinite(x)) return;
        span.low = std::min(span.low, x);
        span.high = std::max(span.high, x);
    };
    if (chart.kind != ChartKind::Ranges) {
        for (const ChartPart& p : chart.parts) take(p.value);
        return span;
    }
    // Percentages start at 100, the purchase price. An unset stop or target is taken as 100 below
    // and so changes nothing.
    span = {100, 100};
    for (const PriceRange& r : chart.ranges) {
        const auto p = PercentsOf(r);
        if (!p) continue;
        for (double x :
             {p->low, p->high, p->current, p->stop.value_or(100), p->target.value_or(100)})
            take(x);
    }
    return span;
}

AxisScale NiceScale(AxisSpan span, int mostTicks) {
    const int intervals = std::max(1, mostTicks - 1);
    double low = std::isfinite(span.low) ? span.low : 0;
    double high = std::isfinite(span.high) ? span.high : 0;
    if (low > high) std::swap(low, high);
    // A span without width has no usable logarithm; 0 to 0 becomes 0 to 1.
    if (high - low < 1e-9 * std::max(1.0, std::fabs(high))) high = low + 1;
    // The smallest step of 1, 2 or 5 times a power of ten that needs no
    // more intervals than allowed.
    double power = std::pow(10.0, std::floor(std::log10((high - low) / intervals)));
    // For 0 to 87 and 6 ticks, power is 10: step 10 needs 9 intervals, step 20 needs 5, so the
    // axis runs from 0 to 100.
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            // The small tolerance keeps an end that lies on a tick from moving outward by a whole
            // step through rounding, as when 0.3 / 0.1 comes out just below 3.
            const double from = std::floor(low / step + 1e-9), to = std::ceil(high / step - 1e-9);
            if (to - from > intervals) continue;
            AxisScale scale;
            scale.step = step;
            scale.low = from * step;
            scale.high = to * step;
            scale.ticks = static_cast<int>(to - from) + 1;
            // Step 0.05 gives 2 decimals, step 20 gives 0.
            scale.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
            return scale;
        }
        // Even factor 5 can be too fine: 0 to 45 in 5 intervals needs step 10.
        power *= 10;
    }
}

}  // namespace falbrix::platform
