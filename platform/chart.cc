/*
 * Turns a chart's data into what a drawing or a text listing needs: semicolon-separated lines, row
 * and page heights, axis scales, date ticks and thinned-out points. The functions are free of
 * shared state; each works from its arguments and returns a new value. Value spans come from
 * SpanOf or LineSpanOf and go on to NiceScale, AlignedScale or TwinScales, while the days from
 * DaysOf suit DateTicks and ReducedPoints. Points that are not finite are passed over wherever a
 * span or a thinned line is built, so one bad value cannot spoil an axis.
 */
#include "platform/chart.h"

#include <algorithm>
#include <cmath>

#include "data/dates.h"
#include "data/numbers.h"

namespace falbrix::platform {

std::string ChartNumber(double x) {
    // A value that is not finite has no place in a chart; it is written as 0.
    return CompactText(std::isfinite(x) ? x : 0.0, 0, 2);
}

namespace {

// What a line of the percent axis shows is its value in percent.
double Shown(const ChartLine& line, double value) {
    // The text lines and LineSpanOf both go through here, so listing and axis agree: a stored 0.05
    // counts as 5 in both.
    return line.axis == LineAxis::Percent ? value * 100.0 : value;
}

// The seven fields are label, first day, last day, number of finite points, lowest, highest and
// latest value. Points need not be in day order, since the days are compared one by one.
std::string LineOfLine(const ChartLine& line) {
    int n = 0, first = 0, last = 0;
    double low = 0, high = 0, end = 0;
    for (const LinePoint& p : line.points) {
        if (!std::isfinite(p.value)) continue;
        const double v = Shown(line, p.value);
        if (n == 0) {
            first = last = p.day;
            low = high = end = v;
        }
        first = std::min(first, p.day);
        // With >= the later entry wins when two points share the last day, so the final field is
        // the value entered last for it.
        if (p.day >= last) {
            last = p.day;
            end = v;
        }
        low = std::min(low, v);
        high = std::max(high, v);
        ++n;
    }
    // Without a finite point the other fields stay empty but their separators remain, so the line
    // still has seven fields.
    if (n == 0) return line.label + ";;;0;;;";
    return line.label + ";" + DateTextOfDay(first) + ";" + DateTextOfDay(last) + ";" +
           std::to_string(n) + ";" + ChartNumber(low) + ";" + ChartNumber(high) + ";" +
           ChartNumber(end);
}

}  // namespace

std::vector<std::string> ChartLines(const Chart& chart) {
    std::vector<std::string> lines;
    if (chart.kind == ChartKind::Lines) {
        // Without a single finite point the listing is empty, even when the chart has levels.
        if (!DaysOf(chart)) return lines;
        for (const ChartLine& line : chart.lines) lines.push_back(LineOfLine(line));
        for (const LevelLine& level : chart.levels)
            lines.push_back(level.label + ";" + ChartNumber(level.value));
        return lines;
    }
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
    // Written as !(total > 0) so that a NaN total is caught too; total <= 0 would let it through
    // to the division.
    if (!(total > 0) || !std::isfinite(total) || !std::isfinite(part)) return 0;
    return part / total * 100.0;
}

double TotalOf(const Chart& chart) {
    double total = 0;
    for (const ChartPart& p : chart.parts) total += p.value;
    return total;
}

// The purchase price is the 100 percent mark: bought at 50, a low of 40 becomes 80. Without a
// positive, finite purchase price there is nothing to relate to and the result is nullopt.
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
    // A stop or target of 0 means none is set and stays empty; a current price of 0 is still
    // converted, to 0 percent.
    if (r.stop != 0) p.stop = percent(r.stop);
    if (r.target != 0) p.target = percent(r.target);
    return p;
}

// Pies and line charts have no rows; their 0 makes PictureHeight keep the given height and
// ChartPages return one page.
int RowCount(const Chart& chart) {
    switch (chart.kind) {
        case ChartKind::Pie:
        case ChartKind::Lines:
            return 0;
        case ChartKind::Bars:
            return static_cast<int>(chart.parts.size());
        case ChartKind::Ranges:
            return static_cast<int>(chart.ranges.size());
    }
    return 0;
}

int RowsFitting(int height) {
    return std::max(3, (height - kChartFramePixels) / kChartRowPixels);
}

// The counterpart of RowsFitting. Both use the same minimum of three rows and must change
// together, or a picture made this high would not hold its rows.
int HeightForRows(int rows) {
    return kChartFramePixels + std::max(rows, 3) * kChartRowPixels;
}

// The height only ever grows, and only when the rows do not fit; a chart with a notice keeps the
// height it was given.
int PictureHeight(const Chart& chart, int height) {
    if (!chart.notice.empty() || RowCount(chart) <= RowsFitting(height)) return height;
    return std::max(height, HeightForRows(RowCount(chart)));
}

// Splits the rows in order: 25 rows at 10 per page give pages of 10, 10 and 5. A page size of 0 or
// less returns the chart whole, since the loop below could not advance with it.
std::vector<Chart> ChartPages(const Chart& chart, int rowsPerPage) {
    const int rows = RowCount(chart);
    if (!chart.notice.empty() || rows <= rowsPerPage || rowsPerPage <= 0) return {chart};
    // Taken from the whole chart before the split and stored in each page, where SpanOf returns it
    // unchanged. Without it every page would scale to its own rows and equal bars would differ in
    // length from page to page.
    const AxisSpan axis = SpanOf(chart);
    std::vector<Chart> pages;
    for (int first = 0; first < rows; first += rowsPerPage) {
        const auto from = static_cast<std::size_t>(first);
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

// Returns nullopt when nothing finite lies on this axis. Levels count for the amount axis only,
// and a level of 0 is left out so that it does not drag the axis down to 0.
std::optional<AxisSpan> LineSpanOf(const Chart& chart, LineAxis axis) {
    std::optional<AxisSpan> span;
    const auto take = [&span](double x) {
        if (!std::isfinite(x)) return;
        // Starting from the first value rather than from 0 keeps the span tight around the data.
        if (!span) span = AxisSpan{x, x};
        span->low = std::min(span->low, x);
        span->high = std::max(span->high, x);
    };
    for (const ChartLine& line : chart.lines) {
        if (line.axis != axis) continue;
        for (const LinePoint& p : line.points) take(Shown(line, p.value));
    }
    if (axis == LineAxis::Amount)
        for (const LevelLine& level : chart.levels)
            if (level.value != 0) take(level.value);
    return span;
}

std::optional<DaySpan> DaysOf(const Chart& chart) {
    std::optional<DaySpan> days;
    for (const ChartLine& line : chart.lines) {
        for (const LinePoint& p : line.points) {
            if (!std::isfinite(p.value)) continue;
            if (!days) days = DaySpan{p.day, p.day};
            days->first = std::min(days->first, p.day);
            days->last = std::max(days->last, p.day);
        }
    }
    return days;
}

AxisSpan SpanOf(const Chart& chart) {
    // A preset axis outranks the data; pages made by ChartPages depend on this.
    if (chart.axis) return *chart.axis;
    if (chart.kind == ChartKind::Lines)
        return LineSpanOf(chart, LineAxis::Amount).value_or(AxisSpan{});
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
    // The purchase price is 100 percent, so the mark is always inside the span. A missing stop or
    // target is therefore passed as 100 below, which changes nothing.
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

namespace {

// The span with finite ends, low below high.
AxisSpan Usable(AxisSpan span) {
    double low = std::isfinite(span.low) ? span.low : 0;
    double high = std::isfinite(span.high) ? span.high : 0;
    if (low > high) std::swap(low, high);
    // The scales take the logarithm of the width, so it must not be 0. A span of 5 to 5 becomes 5
    // to 6.
    if (high - low < 1e-9 * std::max(1.0, std::fabs(high))) high = low + 1;
    return {low, high};
}

int DecimalsOf(double step) {
    // A step of 0.05 has a logarithm of about -1.3, rounded down to -2, hence 2 decimals; steps of
    // 1 and more get 0. The small addition keeps a power of ten such as 0.001 from slipping to one
    // decimal more through rounding.
    return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

}  // namespace

// For 3 to 47 with at most 6 ticks, steps 1, 2 and 5 need more than 5 intervals; step 10 needs
// exactly 5 and gives 0 to 50. The result may have fewer ticks than allowed.
AxisScale NiceScale(AxisSpan span, int mostTicks) {
    const int intervals = std::max(1, mostTicks - 1);
    const auto [low, high] = Usable(span);
    // The smallest step of 1, 2 or 5 times a power of ten that needs no
    // more intervals than allowed.
    double power = std::pow(10.0, std::floor(std::log10((high - low) / intervals)));
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            // The tolerance keeps an end that lies on a tick there: 0.3 / 0.1 comes out just below
            // 3 and would otherwise round down to 2.
            const double from = std::floor(low / step + 1e-9), to = std::ceil(high / step - 1e-9);
            if (to - from > intervals) continue;
            AxisScale scale;
            scale.step = step;
            scale.low = from * step;
            scale.high = to * step;
            scale.ticks = static_cast<int>(to - from) + 1;
            scale.decimals = DecimalsOf(step);
            return scale;
        }
        power *= 10;
    }
}

// Unlike NiceScale it yields exactly the given number of ticks (at least 2), which lets two axes
// share their grid lines. For 12 to 18 with 5 ticks, step 1 is too small; step 2 allows a first
// tick at 5 or 6 steps, and 5 gives the axis 10 to 18.
AxisScale AlignedScale(AxisSpan span, int ticks) {
    const int intervals = std::max(1, ticks - 1);
    const auto [low, high] = Usable(span);
    double power = std::pow(10.0, std::floor(std::log10((high - low) / intervals)));
    for (;;) {
        for (double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * power;
            // The lowest and the highest first tick that hold the span; the
            // one between them centres it.
            const double latest = std::floor(low / step + 1e-9);
            const double earliest = std::ceil(high / step - 1e-9) - intervals;
            if (earliest > latest) continue;
            double from = std::floor((earliest + latest) / 2);
            // Values that are never negative keep their axis above 0, and
            // the other way round.
            if (low >= 0) from = std::max(from, 0.0);
            // Neither shift loses the span: with low at or above 0 the latest start is at least 0,
            // and with high at or below 0 the earliest is at most -intervals.
            if (high <= 0) from = std::min(from, -static_cast<double>(intervals));
            AxisScale scale;
            scale.step = step;
            scale.low = from * step;
            scale.high = (from + intervals) * step;
            scale.ticks = intervals + 1;
            scale.decimals = DecimalsOf(step);
            return scale;
        }
        power *= 10;
    }
}

std::pair<AxisScale, AxisScale> TwinScales(AxisSpan first, AxisSpan second, int mostTicks) {
    constexpr double kLeastTwinFill = 0.75;
    // The fill below divides these same widths, so the spans must be cleaned as the scales clean
    // them.
    first = Usable(first);
    second = Usable(second);
    // How much of its axis the emptier span fills.
    const auto fill = [&](const AxisScale& a, const AxisScale& b) {
        // 12 to 18 on an axis of 10 to 18 fills 6 / 8 = 0.75; the smaller of the two shares
        // counts. Exactly 0.75 still keeps the common ticks.
        return std::min((first.high - first.low) / (a.high - a.low),
                        (second.high - second.low) / (b.high - b.low));
    };
    std::pair<AxisScale, AxisScale> best;
    double bestFill = -1;
    for (int ticks = std::min(4, std::max(2, mostTicks)); ticks <= std::max(2, mostTicks);
         ++ticks) {
        const AxisScale a = AlignedScale(first, ticks), b = AlignedScale(second, ticks);
        const double f = fill(a, b);
        if (f < bestFill + 1e-9) continue;  // equal: the fewer ticks
        best = {a, b};
        bestFill = f;
    }
    // Ticks in common are not worth an axis mostly empty.
    if (bestFill < kLeastTwinFill)
        return {NiceScale(first, mostTicks), NiceScale(second, mostTicks)};
    return best;
}

namespace {

// x mod m in 0..m-1, also for days before 1970.
int FloorMod(int x, int m) {
    const int r = x % m;
    return r < 0 ? r + m : r;
}

std::string TwoDigits(int x) {
    return std::string(1, static_cast<char>('0' + x / 10 % 10)) + static_cast<char>('0' + x % 10);
}

// The ticks at every `step` days from `offset` on, nullopt when more than
// `most`.
std::optional<std::vector<DateTick>> DayTicks(int first, int last, int step, int offset, int most) {
    // The first tick is the earliest day from `first` on that lies a whole number of steps from
    // `offset`: with first 10, step 7 and offset 4 it is 10 + 1 = 11.
    std::vector<DateTick> ticks;
    for (int day = first + FloorMod(offset - first, step); day <= last; day += step) {
        if (static_cast<int>(ticks.size()) == most) return std::nullopt;
        ticks.push_back({day, DateTextOfDay(day)});
    }
    return ticks;
}

// The ticks on the first of every `months` months (January, and every
// months-th month after it), or of every months/12 years.
std::optional<std::vector<DateTick>> MonthTicks(int first, int last, int months, int most) {
    const CalendarDate start = DateOfDay(first);
    // Months counted from year 0, the first whose first day is not before `first`.
    long index = static_cast<long>(start.year) * 12 + (start.month - 1) + (start.day > 1 ? 1 : 0);
    // Rounds up to a multiple of `months`, which ties the ticks to the calendar and not to the
    // start: from 15.02.2021 in steps of 3 the first tick is 01.04.2021.
    index += (months - index % months) % months;
    std::vector<DateTick> ticks;
    for (;; index += months) {
        const int year = static_cast<int>(index / 12), month = static_cast<int>(index % 12) + 1;
        const int day = DayNumber(year, month, 1);
        if (day > last) return ticks;
        if (static_cast<int>(ticks.size()) == most) return std::nullopt;
        ticks.push_back({day, months % 12 == 0 ? std::to_string(year)
                                               : TwoDigits(month) + "/" + std::to_string(year)});
    }
}

}  // namespace

std::vector<DateTick> DateTicks(int firstDay, int lastDay, int mostTicks) {
    if (firstDay > lastDay) std::swap(firstDay, lastDay);
    // The helpers test for equality with the limit, so a negative one would never be reached.
    const int most = std::max(1, mostTicks);
    // Day 4, 05.01.1970, was a Monday.
    for (const auto& [step, offset] : {std::pair{1, 0}, {2, 0}, {7, 4}, {14, 4}})
        if (auto ticks = DayTicks(firstDay, lastDay, step, offset, most)) return *ticks;
    for (int months : {1, 2, 3, 6})
        if (auto ticks = MonthTicks(firstDay, lastDay, months, most)) return *ticks;
    // Ends because a step longer than the period leaves at most one tick, and `most` is at least
    // 1.
    for (int years = 1;; years *= 10)
        for (int factor : {1, 2, 5})
            if (auto ticks = MonthTicks(firstDay, lastDay, 12 * factor * years, most))
                return *ticks;
}

// Thins a line to at most four points per pixel column, so peaks and dips survive. The points
// should come in day order, because a column is closed as soon as a point falls into another one.
std::vector<LinePoint> ReducedPoints(const std::vector<LinePoint>& points, int firstDay,
                                     int lastDay, int columns) {
    std::vector<LinePoint> kept;
    columns = std::max(1, columns);
    const double perDay =
        lastDay > firstDay ? columns / static_cast<double>(lastDay - firstDay) : 0.0;
    const auto columnOf = [&](int day) {
        // The last day works out to `columns` itself and is clamped into the last column; days
        // outside the period land in the edge columns.
        return std::clamp(static_cast<int>(std::floor((day - firstDay) * perDay)), 0, columns - 1);
    };
    // The first, lowest, highest and last point of the column being filled.
    std::size_t taken[4] = {};
    int column = -1;
    const auto flush = [&] {
        if (column < 0) return;
        // Sorting the indices restores the original order, and equal neighbours are skipped: a
        // column with one point holds its index four times but yields it once.
        std::sort(std::begin(taken), std::end(taken));
        for (int i = 0; i < 4; ++i) {
            if (i > 0 && taken[i] == taken[i - 1]) continue;
            const LinePoint& p = points[taken[i]];
            // Of a run of equal values only the ends are needed.
            const std::size_t n = kept.size();
            if (n >= 2 && kept[n - 1].value == p.value && kept[n - 2].value == p.value)
                kept[n - 1] = p;
            else
                kept.push_back(p);
        }
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double v = points[i].value;
        if (!std::isfinite(v)) continue;
        const int c = columnOf(points[i].day);
        if (c != column) {
            flush();
            column = c;
            std::fill(std::begin(taken), std::end(taken), i);
            continue;
        }
        if (v < points[taken[1]].value) taken[1] = i;
        if (v > points[taken[2]].value) taken[2] = i;
        taken[3] = i;
    }
    // The loop closes a column only when the next begins, so the last one is written here; without
    // any finite point nothing is.
    flush();
    return kept;
}

}  // namespace falbrix::platform
