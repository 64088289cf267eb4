// A price list with one row per position of the largest portfolio, read,
// matched by WKN and booked; a list of 64 MiB, with the heap it needs at
// its peak beside the file's size; and the daily prices of 200 securities
// over 5000 days, streamed through the row loop alone and through the import.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "arithmetic/price_import.h"
#include "data/clock.h"
#include "data/dates.h"
#include "data/price_file.h"
#include "support/largest_portfolio.h"

// The heap in use and its peak, counted at every operator new and delete.
namespace {
std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};
}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t live = gLive += malloc_usable_size(p);
    for (std::size_t peak = gPeak; live > peak && !gPeak.compare_exchange_weak(peak, live);) {
    }
    return p;
}
// GCC takes the free of what this operator new took from malloc for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    if (!p) return;
    gLive -= malloc_usable_size(p);
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace falbrix {
namespace {

const ScopedClock kToday(std::make_shared<FixedClock>(CalendarDate{16, 12, 2026}));
const CurrencyTable kCurrencies = CurrencyTable::Defaults();

// A bank's export of every position: quoted cells, German numbers, a date.
const std::string& LargestPriceFile() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "falbrix-bench-prices.csv";
        const PortfolioFileContent content = testing::LargestContent();
        std::ofstream out(file, std::ios::binary);
        out << "\"Bezeichnung\";\"WKN\";\"Akt. Kurs\";\"Datum\"\r\n";
        const PositionList& positions = content.portfolio.positions;
        for (int i = 0; i < positions.Count(); ++i) {
            char price[32];
            std::snprintf(price, sizeof price, "%d,%02d", 1 + i % 5000, i % 100);
            out << "\"" << positions.At(i).Title() << "\";\"" << positions.At(i).SecurityNo()
                << "\";\"" << price << "\";\"15.12.2026\"\r\n";
        }
        return file.string();
    }();
    return path;
}

void BM_ImportPricesLargest(benchmark::State& state) {
    const PortfolioFileContent largest = testing::LargestContent();
    const std::string& path = LargestPriceFile();
    int priced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PortfolioFileContent content = largest;
        state.ResumeTiming();
        const PriceFile file = ReadPriceFile(path);
        const PriceImportSummary summary = ImportPrices(file, content, kCurrencies);
        priced = summary.positionsPriced;
        benchmark::DoNotOptimize(content);
    }
    if (priced != kMaxListItems) state.SkipWithError("not every position was priced");
    state.counters["positions"] = priced;
}
BENCHMARK(BM_ImportPricesLargest)->Unit(benchmark::kMillisecond);

// A list of 64 MiB: the positions' WKNs again and again with prices of the
// first half of December, every 16th row a WKN the portfolio does not hold;
// in cp1252 with a name column of umlauts, which the reader converts to
// UTF-8.
constexpr std::uintmax_t kListBytes = std::uintmax_t{64} << 20;

const std::string& LargestAllowedPriceFile(bool cp1252) {
    static std::string paths[2];
    std::string& path = paths[cp1252 ? 1 : 0];
    if (!path.empty()) return path;
    const auto file =
        std::filesystem::temp_directory_path() /
        (cp1252 ? "falbrix-bench-prices-64-cp1252.csv" : "falbrix-bench-prices-64.csv");
    std::ofstream out(file, std::ios::binary);
    const std::string header = cp1252 ? "WKN;Name;Kurs;Datum\r\n" : "WKN;Kurs;Datum\r\n";
    out << header;
    std::uintmax_t size = header.size();
    char row[64];
    for (long i = 0;; ++i) {
        const long wkn = i % 16 == 15 ? 900000 + i % 1000 : 100000 + i % kMaxListItems;
        const int n = std::snprintf(row, sizeof row, "%ld;%s%ld,%02ld;%02ld.12.26\r\n", wkn,
                                    cp1252 ? "M\xFC"
                                             "ller B\xE4"
                                             "ckerei;"
                                           : "",
                                    1 + i % 5000, i % 100, 1 + (i / kMaxListItems) % 15);
        if (size + static_cast<std::uintmax_t>(n) > kListBytes) break;
        out.write(row, n);
        size += static_cast<std::uintmax_t>(n);
    }
    path = file.string();
    return path;
}

// Reads and imports `path` into a fresh copy of `held` per iteration; the
// positions priced by the last, and the largest heap growth of any.
struct ImportRun {
    int priced = 0;
    std::size_t peak = 0;
};
ImportRun TimeImports(benchmark::State& state, const PortfolioFileContent& held,
                      const std::string& path) {
    ImportRun run;
    for (auto _ : state) {
        state.PauseTiming();
        PortfolioFileContent content = held;
        const std::size_t before = gLive;
        gPeak = before;
        state.ResumeTiming();
        const PriceFile file = ReadPriceFile(path);
        const PriceImportSummary summary = ImportPrices(file, content, kCurrencies);
        run.priced = summary.positionsPriced;
        benchmark::DoNotOptimize(content);
        state.PauseTiming();
        run.peak = std::max(run.peak, gPeak - before);
        state.ResumeTiming();
    }
    return run;
}

void BM_ImportPrices64MiB(benchmark::State& state) {
    const PortfolioFileContent largest = testing::LargestContent();
    const std::string& path = LargestAllowedPriceFile(state.range(0) != 0);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    const auto [priced, peak] = TimeImports(state, largest, path);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_MiB"] = fileBytes / (1 << 20);
    state.counters["heap_peak_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["peak_per_file"] = static_cast<double>(peak) / fileBytes;
    state.counters["process_maxrss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["positions"] = priced;
    if (priced != kMaxListItems) state.SkipWithError("not every position was priced");
    if (static_cast<double>(peak) > 4 * fileBytes)
        state.SkipWithError("the import needs more than four times the file's size");
}
// 0: ASCII, 1: cp1252.
BENCHMARK(BM_ImportPrices64MiB)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);

constexpr int kHistorySecurities = 200;
constexpr int kHistoryDays = 5000;

// A bank's export of its securities' daily prices: 200 WKNs, each on 5000
// days, newest day first, German numbers.
const std::string& HistoriesFile() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "falbrix-bench-histories.csv";
        std::ofstream out(file, std::ios::binary);
        out << "WKN;Datum;Schluss\r\n";
        const int newest = DayNumber(2026, 12, 15);
        char row[64];
        for (int day = 0; day < kHistoryDays; ++day) {
            const std::string date = DateTextOfDay(newest - day);
            for (int s = 0; s < kHistorySecurities; ++s) {
                const int n = std::snprintf(row, sizeof row, "%d;%s;%d,%02d\r\n", 500000 + s,
                                            date.c_str(), 10 + (s * 7 + day) % 990, day % 100);
                out.write(row, n);
            }
        }
        return file.string();
    }();
    return path;
}

PortfolioFileContent HistoriesPortfolio() {
    PortfolioFileContent content;
    for (int s = 0; s < kHistorySecurities; ++s) {
        Position p;
        p.SetTitle("Wertpapier " + std::to_string(s));
        p.SetSecurityNo(std::to_string(500000 + s));
        p.SetNominal(10);
        p.SetCurrentPrice(100);
        p.SetPurchaseDate("02.01.90");
        content.portfolio.positions.SetAddMode();
        content.portfolio.positions.PutItem(p);
    }
    return content;
}

// Every row of `file` handed out, their prices summed so none is skipped;
// the rows counted.
std::size_t HandOutRows(const PriceFile& file) {
    std::size_t rows = 0;
    double sum = 0;
    ForEachPriceRow(file, [&](const PriceRow& row) {
        ++rows;
        sum += row.price;
    });
    benchmark::DoNotOptimize(sum);
    return rows;
}

// The reading alone: the first pass and the rows handed out.
void BM_StreamHistoriesRows(benchmark::State& state) {
    const std::string& path = HistoriesFile();
    std::size_t rows = 0;
    for (auto _ : state) {
        const PriceFile file = ReadPriceFile(path);
        rows = HandOutRows(file);
    }
    if (rows != std::size_t{kHistorySecurities} * kHistoryDays)
        state.SkipWithError("not every row was read");
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_StreamHistoriesRows)->Unit(benchmark::kMillisecond);

// The same list as bytes in memory, as the tests and the fuzz target read it.
void BM_ParseHistoriesRows(benchmark::State& state) {
    std::ifstream in(HistoriesFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t rows = 0;
    for (auto _ : state) {
        const PriceFile file = ParsePriceFile(bytes);
        rows = HandOutRows(file);
    }
    if (rows != std::size_t{kHistorySecurities} * kHistoryDays)
        state.SkipWithError("not every row was read");
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ParseHistoriesRows)->Unit(benchmark::kMillisecond);

void BM_ImportHistories(benchmark::State& state) {
    const PortfolioFileContent held = HistoriesPortfolio();
    const std::string& path = HistoriesFile();
    const auto [priced, peak] = TimeImports(state, held, path);
    if (priced != kHistorySecurities) state.SkipWithError("not every position was priced");
    state.counters["positions"] = priced;
    state.counters["heap_peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}
BENCHMARK(BM_ImportHistories)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace falbrix

BENCHMARK_MAIN();
