// A price list with one row per position of the largest portfolio, read,
// matched by WKN and booked.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "arithmetic/price_import.h"
#include "data/clock.h"
#include "data/price_file.h"
#include "support/largest_portfolio.h"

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

}  // namespace
}  // namespace falbrix

BENCHMARK_MAIN();
