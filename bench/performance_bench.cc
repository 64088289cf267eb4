// The returns of a depot of 200 positions over 20 years: 7300 days, a
// price of every position on every weekday (about a million), the ECB's
// rates of its three foreign currencies, a dividend a year each and 100
// partial sales; the daily series, the figures over it, and both.
#include <benchmark/benchmark.h>

#include <cmath>

#include "synthetic_depot.h"

namespace falbrix {
namespace {

using bench::Depot;
using bench::kDays;
using bench::MakeDepot;

const Depot& TheDepot() {
    static const Depot depot = MakeDepot();
    return depot;
}

PerformanceSources Sources(const Depot& d) {
    return {d.content, d.table, d.history, d.today};
}

void Counts(benchmark::State& state) {
    std::size_t prices = 0;
    for (const auto& [wkn, p] : TheDepot().history.prices) prices += p.size();
    state.counters["prices"] = static_cast<double>(prices);
    state.counters["days"] = kDays;
}

void BM_PerformanceSeries(benchmark::State& state) {
    const Depot& d = TheDepot();
    const PerformanceScope scope = DefaultPerformanceScope(d.content, d.today);
    for (auto _ : state) benchmark::DoNotOptimize(PerformanceSeriesOf(Sources(d), scope));
    Counts(state);
}
BENCHMARK(BM_PerformanceSeries)->Unit(benchmark::kMillisecond);

void BM_PerformanceFigures(benchmark::State& state) {
    const Depot& d = TheDepot();
    const PerformanceSeries series =
        PerformanceSeriesOf(Sources(d), {d.first, d.today, std::nullopt});
    for (auto _ : state) benchmark::DoNotOptimize(PerformanceFiguresOf(series));
    Counts(state);
}
BENCHMARK(BM_PerformanceFigures)->Unit(benchmark::kMillisecond);

// Everything a caller asks for the whole period: the series and every figure.
void BM_PerformanceEverything(benchmark::State& state) {
    const Depot& d = TheDepot();
    PerformanceFigures figures;
    for (auto _ : state) {
        const PerformanceSeries series =
            PerformanceSeriesOf(Sources(d), {d.first, d.today, std::nullopt});
        figures = PerformanceFiguresOf(series);
        benchmark::DoNotOptimize(figures);
    }
    Counts(state);
    // The depot's own figures, per year, to see that it is a plausible one.
    state.counters["ttwror_pa"] = figures.ttwrorPerYear;
    state.counters["irr"] = figures.irr.value_or(NAN);
}
BENCHMARK(BM_PerformanceEverything)->Unit(benchmark::kMillisecond);

// One security of the depot over the whole period.
void BM_PerformanceOneSecurity(benchmark::State& state) {
    const Depot& d = TheDepot();
    for (auto _ : state) {
        const PerformanceSeries series =
            PerformanceSeriesOf(Sources(d), {d.first, d.today, std::string("W00001")});
        benchmark::DoNotOptimize(PerformanceFiguresOf(series));
    }
}
BENCHMARK(BM_PerformanceOneSecurity)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace falbrix

BENCHMARK_MAIN();
