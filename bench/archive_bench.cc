// The price archive at the size of twenty years of daily prices of 200
// securities (about a million rows, some 25 MB of CSV), as a user runs the
// tool: `falbrix-cli import-prices` of the whole history into a new archive
// beside `sqlite3`'s own `.import` of the same file into a plain table with
// the same key, and `falbrix-cli performance` of the 200 positions over the
// twenty years. The archive's size against the CSV's is a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/dates.h"
#include "data/portfolio_file.h"
#include "data/price_archive.h"
#include "run_to_dev_null.h"
#include "synthetic_depot.h"

namespace falbrix {
namespace {

namespace fs = std::filesystem;

bool RunQuietly(std::vector<std::string> argv) {
    return bench::RunToDevNull(std::move(argv), true);
}

// The depot, its history as one CSV of WKN, day and price, and the
// archive an import of it makes.
struct Files {
    fs::path folder = fs::temp_directory_path() / "falbrix-bench-archive";
    std::string portfolio = (folder / "depot.fbq").string();
    std::string csv = (folder / "kurse.csv").string();
    std::string archive = (folder / "import.db").string();
    std::string sqlite = (folder / "sqlite.db").string();
    std::string today;
};

const Files& TheFiles() {
    static const Files files = [] {
        Files f;
        fs::create_directories(f.folder);
        const bench::Depot depot = bench::MakeDepot();
        f.today = DateTextOfDay(depot.today);
        if (!WritePortfolioFile(f.portfolio, FileVersion{}, depot.content)) std::abort();
        std::ofstream out(f.csv, std::ios::binary);
        out << "WKN;Datum;Kurs\n";
        char price[32];
        for (const auto& [wkn, prices] : depot.history.prices)
            for (const DatedPrice& p : prices) {
                if (p.day > depot.today) continue;
                const CalendarDate d = DateOfDay(p.day);
                std::snprintf(price, sizeof price, "%02d.%02d.%04d;%.2f", d.day, d.month, d.year,
                              p.price);
                out << wkn << ';' << price << '\n';
            }
        if (!out) std::abort();
        return f;
    }();
    return files;
}

void RemoveArchive(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

// The whole history into a new archive, the positions booked at its newest rows.
void BM_ImportIntoArchive(benchmark::State& state) {
    const Files& f = TheFiles();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveArchive(f.archive);
        state.ResumeTiming();
        if (!RunQuietly({FALBRIX_CLI, "import-prices", f.portfolio, f.csv, "--archive", f.archive,
                         "--today", f.today}))
            state.SkipWithError("import-prices failed");
    }
    state.counters["archive_per_csv"] =
        static_cast<double>(fs::file_size(f.archive)) / static_cast<double>(fs::file_size(f.csv));
    state.counters["csv_MB"] = static_cast<double>(fs::file_size(f.csv)) / 1e6;
}
BENCHMARK(BM_ImportIntoArchive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The yardstick: sqlite3 itself, the same file into a table of text keyed
// by WKN and date.
void BM_Sqlite3Import(benchmark::State& state) {
    const Files& f = TheFiles();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveArchive(f.sqlite);
        state.ResumeTiming();
        if (!RunQuietly(
                {"sqlite3", f.sqlite,
                 "CREATE TABLE k(wkn TEXT, datum TEXT, kurs TEXT, PRIMARY KEY (wkn, datum)) "
                 "WITHOUT ROWID;",
                 ".mode csv", ".separator ;", ".import --skip 1 " + f.csv + " k"}))
            state.SkipWithError("sqlite3 failed (is Debian's sqlite3 installed?)");
    }
    state.counters["db_per_csv"] =
        static_cast<double>(fs::file_size(f.sqlite)) / static_cast<double>(fs::file_size(f.csv));
}
BENCHMARK(BM_Sqlite3Import)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The returns of the 200 positions over the twenty years, as JSON.
void BM_PerformanceJson(benchmark::State& state) {
    const Files& f = TheFiles();
    if (!fs::exists(f.archive) && !RunQuietly({FALBRIX_CLI, "import-prices", f.portfolio, f.csv,
                                               "--archive", f.archive, "--today", f.today})) {
        state.SkipWithError("import-prices failed");
        return;
    }
    for (auto _ : state)
        if (!RunQuietly({FALBRIX_CLI, "performance", f.portfolio, "--archive", f.archive, "--today",
                         f.today}))
            state.SkipWithError("performance failed");
}
BENCHMARK(BM_PerformanceJson)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace falbrix

BENCHMARK_MAIN();
