// The printed reports of the largest portfolio as text: built and written
// in the process, and `falbrix-cli report` as a user runs it, beside `cat`
// of the same file in the same run; `falbrix-cli balance` as well, the
// cheapest command that loads the whole file; and `falbrix-cli euro`.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "arithmetic/save_load.h"
#include "data/clock.h"
#include "reports/chart_data.h"
#include "reports/portfolio_report.h"
#include "reports/transaction_report.h"
#include "run_to_dev_null.h"
#include "support/largest_portfolio.h"

namespace falbrix {
namespace {

using testing::LargestFile;

using bench::RunToDevNull;

void RunEach(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state)
        if (!RunToDevNull(argv)) state.SkipWithError("the command failed");
}

// `cat FILE >/dev/null`, process start included: the yardstick.
void BM_CatLargestFile(benchmark::State& state) {
    RunEach(state, {"cat", LargestFile()});
}
BENCHMARK(BM_CatLargestFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// `falbrix-cli check FILE`: the start of the program and the load of the
// file, which every report pays before its first line.
void BM_CheckCommand(benchmark::State& state) {
    RunEach(state, {FALBRIX_CLI, "check", LargestFile()});
}
BENCHMARK(BM_CheckCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// `falbrix-cli balance FILE`: start, load and the totals; against `cat`,
// what the program's start and load cost beyond reading the file.
void BM_BalanceCommand(benchmark::State& state) {
    RunEach(state, {FALBRIX_CLI, "balance", LargestFile(), "--today", "20.09.93"});
}
BENCHMARK(BM_BalanceCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// `falbrix-cli report FILE --kind KIND >/dev/null`: start, load, build, write.
void BM_ReportCommand(benchmark::State& state, const char* kind) {
    RunEach(state, {FALBRIX_CLI, "report", LargestFile(), "--kind", kind, "--today", "20.09.93"});
}
BENCHMARK_CAPTURE(BM_ReportCommand, depot, "depot")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReportCommand, transaktionen, "transaktionen")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// `falbrix-cli euro FILE --out OUT`: start, load, the change to the Euro and
// the save, with a fresh DM currency file each round, so that every round
// converts it and writes it too.
void BM_EuroCommand(benchmark::State& state) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string out = (dir / "falbrix-bench-euro.fbq").string();
    const std::string table = (dir / "falbrix-bench-euro.w10").string();
    for (auto _ : state) {
        state.PauseTiming();
        if (!SaveCurrencyTable(table, CurrencyTable::Defaults())) state.SkipWithError("no table");
        state.ResumeTiming();
        if (!RunToDevNull({FALBRIX_CLI, "euro", LargestFile(), "--out", out, "--currencies", table,
                           "--today", "20.09.93"}))
            state.SkipWithError("the command failed");
    }
    for (const std::filesystem::path& written :
         {dir / "falbrix-bench-euro.fbq", dir / "falbrix-bench-euro.w10", dir / kScratchFileName})
        std::filesystem::remove(written);
}
BENCHMARK(BM_EuroCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// The report built and written to /dev/null in this process, the file
// loaded once before.
void BM_ReportText(benchmark::State& state, bool depot) {
    const ScopedClock today(std::make_shared<FixedClock>(CalendarDate{20, 9, 1993}));
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content;
    if (!OpenPortfolio(LargestFile(), {FileVersion{}.version, &currencies, nullptr}, content).ok())
        std::abort();
    std::ofstream devNull("/dev/null", std::ios::binary);
    for (auto _ : state) {
        LineWriter text(devNull);
        if (depot)
            PortfolioReport(content.portfolio, currencies, text, text);
        else
            TransactionReport(content.portfolio.header, content.transactions, text, text);
        if (!text.Flush()) state.SkipWithError("write failed");
    }
}
BENCHMARK_CAPTURE(BM_ReportText, depot, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReportText, transaktionen, false)->Unit(benchmark::kMillisecond);

// The data of each chart of the window, the file loaded once before; and
// `falbrix-cli chart` printing them, the load included.
void BM_ChartData(benchmark::State& state, reports::ChartChoice choice) {
    const ScopedClock today(std::make_shared<FixedClock>(CalendarDate{20, 9, 1993}));
    const CurrencyTable currencies = CurrencyTable::Defaults();
    PortfolioFileContent content;
    if (!OpenPortfolio(LargestFile(), {FileVersion{}.version, &currencies, nullptr}, content).ok())
        std::abort();
    const Valuation valuation(currencies, content.portfolio.header);
    for (auto _ : state) {
        platform::Chart chart = reports::ChartOf(choice, content.portfolio.positions, valuation);
        benchmark::DoNotOptimize(chart);
    }
}
BENCHMARK_CAPTURE(BM_ChartData, posten, reports::ChartChoice::ByPosition)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartData, gattung, reports::ChartChoice::ByKind)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartData, waehrung, reports::ChartChoice::ByCurrency)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartData, gewinn, reports::ChartChoice::Gains)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChartData, spanne, reports::ChartChoice::PriceRanges)
    ->Unit(benchmark::kMillisecond);

void BM_ChartCommand(benchmark::State& state, const char* kind) {
    RunEach(state, {FALBRIX_CLI, "chart", LargestFile(), "--kind", kind, "--today", "20.09.93"});
}
BENCHMARK_CAPTURE(BM_ChartCommand, gewinn, "gewinn")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace falbrix

BENCHMARK_MAIN();
