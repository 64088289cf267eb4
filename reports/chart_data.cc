/*
 * Turns a portfolio's positions into chart data without drawing anything. Each builder begins with
 * Started, which sets kind, title and currency and puts a notice on a chart without positions. The
 * three pies then turn position values into parts and pass through Finished, which appends the
 * liquidity and tests the total; gains and price ranges skip it, as a loss is a valid bar and
 * prices have no total. ChartOf picks the builder for a choice, and ChartChoiceNamed finds the
 * choice for a name.
 */
#include "reports/chart_data.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "arithmetic/position_figures.h"

namespace falbrix::reports {

namespace {

using platform::Chart;
using platform::ChartKind;
using platform::ChartPart;

// A figure that is not finite (a damaged record) counts as 0: the pie's
// total and every share stay numbers.
double Finite(double x) {
    return std::isfinite(x) ? x : 0.0;
}

// The check is on the sum, so one term that is not finite makes the whole position count as 0, not
// just that term.
double ValueOf(const Position& p, const Valuation& valuation) {
    return Finite(MarketValueTermOf(p, valuation).Sum());
}

// With no positions the builders still run on: their loops do nothing, and the notice set here
// makes Finished return before it adds the liquidity.
Chart Started(ChartKind kind, std::string title, const PositionList& positions,
              const Valuation& valuation) {
    Chart chart;
    chart.kind = kind;
    chart.title = std::move(title);
    chart.currency = valuation.Header().TradeCurrency();
    if (positions.Count() == 0) chart.notice = kNoPositionsNotice;
    return chart;
}

// The liquidity as a part of its own, and the notice of a total not above 0.
Chart Finished(Chart chart, const Valuation& valuation) {
    if (!chart.notice.empty()) return chart;  // no positions: nothing at all
    const double liquidity = Finite(valuation.Header().Liquidity());
    if (liquidity > 0) chart.parts.push_back({"Liquidität", liquidity});
    // Negated rather than `<= 0` so that a total that is not a number gets the notice too. The
    // parts stay in the chart beside it.
    if (!(platform::TotalOf(chart) > 0)) chart.notice = kNoPositiveValueNotice;
    return chart;
}

}  // namespace

Chart StructureByPosition(const PositionList& positions, const Valuation& valuation) {
    Chart chart = Started(ChartKind::Pie, "Depotstruktur nach Posten", positions, valuation);
    const auto& items = positions.Items();
    std::vector<double> values;
    values.reserve(items.size());
    for (const Position& p : items) values.push_back(ValueOf(p, valuation));

    // Up to 40 positions all keep their own part. With 41, 39 keep theirs and the other two are
    // added up in "Übrige", which again makes 40 before the liquidity.
    std::vector<bool> shown(items.size(), true);
    if (items.size() > kMostPieParts) {
        // The largest ones, the earlier first among equals.
        std::vector<std::size_t> order(items.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto largest = order.begin() + (kMostPieParts - 1);
        // Only puts the 39 largest in front, in no particular order; the flags in `shown` then
        // bring back list order. Comparing the indexes makes the choice definite among equal
        // values. The comparison needs values free of NaN, which ValueOf ensures.
        std::nth_element(order.begin(), largest, order.end(), [&values](auto a, auto b) {
            return values[a] != values[b] ? values[a] > values[b] : a < b;
        });
        shown.assign(items.size(), false);
        for (auto it = order.begin(); it != largest; ++it) shown[*it] = true;
    }
    double rest = 0;
    // One more than the cap leaves room for the liquidity that Finished appends.
    chart.parts.reserve(std::min(items.size(), kMostPieParts) + 1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (shown[i])
            chart.parts.push_back({items[i].Title(), values[i]});
        else
            rest += values[i];
    }
    if (items.size() > kMostPieParts) chart.parts.push_back({"Übrige", rest});
    return Finished(std::move(chart), valuation);
}

Chart StructureByKind(const PositionList& positions, const Valuation& valuation) {
    Chart chart = Started(ChartKind::Pie, "Depotstruktur nach Gattung", positions, valuation);
    static constexpr const char* kNames[] = {"Aktien", "Optionen", "Renten", "Nullkupon"};
    std::array<double, 4> sums{};
    // Kept apart from the sums, so a kind whose values add up to 0 still gets its part.
    std::array<bool, 4> held{};
    for (const Position& p : positions.Items()) {
        // A kind outside the four (a damaged record) is valued as the
        // figures value it: beyond 1 as a bond.
        const auto kind = static_cast<std::size_t>(std::clamp<int>(p.Kind(), 0, 3));
        // A stored kind of 7, for example, is clamped to 3 and adds to "Nullkupon".
        sums[kind] += ValueOf(p, valuation);
        held[kind] = true;
    }
    for (std::size_t k = 0; k < sums.size(); ++k)
        if (held[k]) chart.parts.push_back({kNames[k], sums[k]});
    return Finished(std::move(chart), valuation);
}

Chart StructureByCurrency(const PositionList& positions, const Valuation& valuation) {
    Chart chart = Started(ChartKind::Pie, "Depotstruktur nach Währung", positions, valuation);
    std::array<double, kCurrencyRows> sums{};
    std::array<bool, kCurrencyRows> held{};
    for (const Position& p : positions.Items()) {
        // The row the valuation takes the rate from.
        const auto row = static_cast<std::size_t>(CurrencyTable::ValidRow(p.CurrencyIndex()));
        sums[row] += ValueOf(p, valuation);
        held[row] = true;
    }
    const CurrencyTable& currencies = valuation.Currencies();
    for (int row = 0; row < kCurrencyRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        if (!held[r]) continue;
        std::string name = currencies.Name(row);
        if (name.empty()) name = currencies.Code(row);
        chart.parts.push_back({std::move(name), sums[r]});
    }
    return Finished(std::move(chart), valuation);
}

Chart GainsByPosition(const PositionList& positions, const Valuation& valuation) {
    Chart chart = Started(ChartKind::Bars, "Gewinn/Verlust je Posten", positions, valuation);
    chart.parts.reserve(positions.Items().size());
    for (const Position& p : positions.Items())
        chart.parts.push_back({p.Title(), Finite(FiguresOf(p, valuation).gain)});
    // Finite has to come before the sort: a NaN would break the consistent order that sorting
    // relies on. Losses stay in as negative values and end up last.
    std::stable_sort(chart.parts.begin(), chart.parts.end(),
                     [](const ChartPart& a, const ChartPart& b) { return a.value > b.value; });
    return chart;
}

// Each price is checked on its own, so one damaged price becomes 0 while the others stay. The
// values are matched by position: low, high, purchase, current, stop, target.
Chart PriceRangesOf(const PositionList& positions, const Valuation& valuation) {
    Chart chart = Started(ChartKind::Ranges, "Kursspanne", positions, valuation);
    chart.ranges.reserve(positions.Items().size());
    for (const Position& p : positions.Items())
        chart.ranges.push_back({p.Title(), Finite(p.LowPrice()), Finite(p.HighPrice()),
                                Finite(p.PurchasePrice()), Finite(p.CurrentPrice()),
                                Finite(p.StopPrice()), Finite(p.TargetPrice())});
    return chart;
}

Chart ChartOf(ChartChoice choice, const PositionList& positions, const Valuation& valuation) {
    switch (choice) {
        case ChartChoice::ByPosition:
            return StructureByPosition(positions, valuation);
        case ChartChoice::ByKind:
            return StructureByKind(positions, valuation);
        case ChartChoice::ByCurrency:
            return StructureByCurrency(positions, valuation);
        case ChartChoice::Gains:
            return GainsByPosition(positions, valuation);
        case ChartChoice::PriceRanges:
            return PriceRangesOf(positions, valuation);
    }
    // Reached only by a value without a case above, which gives a default chart.
    return {};
}

std::optional<ChartChoice> ChartChoiceNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, ChartChoice> kNames[] = {
        {"posten", ChartChoice::ByPosition},   {"gattung", ChartChoice::ByKind},
        {"waehrung", ChartChoice::ByCurrency}, {"gewinn", ChartChoice::Gains},
        {"spanne", ChartChoice::PriceRanges},
    };
    // The comparison is exact: "Posten" with a capital finds nothing and gives nullopt.
    for (const auto& [n, choice] : kNames)
        if (n == name) return choice;
    return std::nullopt;
}

}  // namespace falbrix::reports
