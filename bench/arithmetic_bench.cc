// The totals and the list lines of the largest portfolio, per position,
// against reading its file.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "arithmetic/euro.h"
#include "arithmetic/save_load.h"
#include "arithmetic/sealed_file.h"
#include "arithmetic/totals.h"
#include "data/clock.h"
#include "shell/list_lines.h"
#include "support/largest_portfolio.h"
#include "support/temp_dir.h"

namespace falbrix {
namespace {

using testing::LargestFile;

const ScopedClock kToday(std::make_shared<FixedClock>(CalendarDate{16, 12, 2026}));
const CurrencyTable kCurrencies = CurrencyTable::Defaults();

const PortfolioFileContent& Largest() {
    static const PortfolioFileContent content = [] {
        PortfolioFileContent c;
        if (!OpenPortfolio(LargestFile(), {1, &kCurrencies, nullptr}, c).ok()) std::abort();
        return c;
    }();
    return content;
}

void PerPosition(benchmark::State& state, int perIteration) {
    state.SetItemsProcessed(state.iterations() * perIteration);
}

void BM_ReadLargestPortfolio(benchmark::State& state) {
    for (auto _ : state) {
        PortfolioFileContent content;
        if (!ReadPortfolioFile(LargestFile(), 1, content).ok()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(content);
    }
    PerPosition(state, kMaxListItems);
}
BENCHMARK(BM_ReadLargestPortfolio)->Unit(benchmark::kMillisecond);

// What the load command does after the read.
void BM_PrepareLoadedPortfolio(benchmark::State& state) {
    Portfolio portfolio = Largest().portfolio;
    for (auto _ : state) PrepareLoadedPortfolio(portfolio, kCurrencies);
    PerPosition(state, kMaxListItems);
}
BENCHMARK(BM_PrepareLoadedPortfolio)->Unit(benchmark::kMillisecond);

void BM_RecomputeTotals(benchmark::State& state) {
    Portfolio portfolio = Largest().portfolio;
    for (auto _ : state) {
        RecomputeTotals(portfolio, kCurrencies);
        benchmark::DoNotOptimize(portfolio.header);
    }
    PerPosition(state, kMaxListItems);
}
BENCHMARK(BM_RecomputeTotals)->Unit(benchmark::kMillisecond);

// One view as the main list receives it: one string per line.
void BM_ListLines(benchmark::State& state) {
    const Portfolio& portfolio = Largest().portfolio;
    const Valuation valuation(kCurrencies, portfolio.header);
    const int view = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(ListLines(portfolio.positions, view, valuation));
    PerPosition(state, kMaxListItems);
}
BENCHMARK(BM_ListLines)->DenseRange(0, kViewCount - 1)->Unit(benchmark::kMillisecond);

void BM_AllFourViews(benchmark::State& state) {
    const Portfolio& portfolio = Largest().portfolio;
    const Valuation valuation(kCurrencies, portfolio.header);
    for (auto _ : state) {
        for (int view = 0; view < kViewCount; ++view)
            benchmark::DoNotOptimize(ListLines(portfolio.positions, view, valuation));
    }
    PerPosition(state, kMaxListItems);
}
BENCHMARK(BM_AllFourViews)->Unit(benchmark::kMillisecond);

// The whole save: scratch copy, the copy with today's references, both
// written atomically; into the temporary directory (argument 0) and into
// memory (/dev/shm, argument 1), which leaves out the disk's flushes.
void BM_SaveLargestPortfolio(benchmark::State& state) {
    const std::filesystem::path dir =
        state.range(0) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    const std::string target = (dir / "falbrix-bench-save.fbq").string();
    for (auto _ : state) {
        if (!SavePortfolio(Largest(), kCurrencies, FileVersion{}, target).targetWritten)
            state.SkipWithError("save failed");
    }
    std::filesystem::remove(target);
    std::filesystem::remove(dir / kScratchFileName);
}
BENCHMARK(BM_SaveLargestPortfolio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The sealed form of the largest portfolio (19.3 MB): the cipher alone,
// sealing and opening with a derived key, and the Argon2id derivation
// alone, which every sealed save and load adds once.
struct LargestSealed {
    std::vector<std::uint8_t> plain = EncodePortfolioFile(FileVersion{}, Largest());
    SealParameters parameters = *FreshSealParameters();
    SealKey key;
    FileBytes sealed;
    LargestSealed() {
        if (!DeriveSealKey("B\xE4r1", parameters, key) ||
            !SealImage(plain, key, parameters, sealed))
            std::abort();
    }
};
const LargestSealed& Sealed() {
    static const LargestSealed sealed;
    return sealed;
}

void BM_SealLargestWithKey(benchmark::State& state) {
    const LargestSealed& s = Sealed();
    for (auto _ : state) {
        FileBytes out;
        if (!SealImage(s.plain, s.key, s.parameters, out)) state.SkipWithError("seal failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.plain.size()));
}
BENCHMARK(BM_SealLargestWithKey)->Unit(benchmark::kMillisecond);

void BM_OpenLargestWithKey(benchmark::State& state) {
    const LargestSealed& s = Sealed();
    for (auto _ : state) {
        FileBytes plain;
        if (UnsealImage(s.sealed, s.key, plain) != UnsealOutcome::kOpened)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.plain.size()));
}
BENCHMARK(BM_OpenLargestWithKey)->Unit(benchmark::kMillisecond);

void BM_DeriveSealKey(benchmark::State& state) {
    const LargestSealed& s = Sealed();
    for (auto _ : state) {
        SealKey key;
        if (!DeriveSealKey("B\xE4r1", s.parameters, key)) state.SkipWithError("derivation failed");
    }
}
BENCHMARK(BM_DeriveSealKey)->Unit(benchmark::kMillisecond)->Iterations(5);

// A save of the sample portfolio (scratch copy and target, each synced) in
// the clear (0) and sealed (1) with the session's key, derived once before:
// what every save after the first costs. The first, with its derivation,
// is BM_DeriveSealKey more.
void BM_SaveSample(benchmark::State& state) {
    const bool sealed = state.range(0) == 1;
    const testing::TempDir dir;
    const std::string target = dir.File("beispiel.fbq");
    PortfolioFileContent content;
    if (!OpenPortfolio(FALBRIX_SAMPLE, {1, &kCurrencies, nullptr}, content).ok()) std::abort();
    content.portfolio.header.SetAccessPrompt(sealed ? 1 : 0);
    content.portfolio.header.SetAccessCodeBytes(sealed ? "ace" : "qomzu");
    SessionKey key;
    if (sealed && !key.Derive("abc")) std::abort();
    for (auto _ : state)
        if (!SavePortfolio(content, kCurrencies, FileVersion{}, target, &key).targetWritten)
            state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveSample)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole sealed save (scratch copy and target, both sealed with the
// session's key) and the whole sealed load with its derivation, into
// memory (/dev/shm).
void BM_SaveAndOpenLargestSealed(benchmark::State& state) {
    const std::filesystem::path dir("/dev/shm");
    const std::string target = (dir / "falbrix-bench-sealed.fbq").string();
    PortfolioFileContent content = Largest();
    content.portfolio.header.SetAccessPrompt(1);
    content.portfolio.header.SetAccessCodeBytes("ace");
    SessionKey code;
    if (!code.Derive("abc")) std::abort();
    class Given : public CodeSource {
      public:
        std::optional<std::string> Code() override { return std::string("abc"); }
    } given;
    for (auto _ : state) {
        if (!SavePortfolio(content, kCurrencies, FileVersion{}, target, &code).targetWritten)
            state.SkipWithError("save failed");
        PortfolioFileContent loaded;
        if (!OpenPortfolio(target, {1, &kCurrencies, &given}, loaded).ok())
            state.SkipWithError("open failed");
    }
    std::filesystem::remove(target);
    std::filesystem::remove(dir / kScratchFileName);
}
BENCHMARK(BM_SaveAndOpenLargestSealed)->Unit(benchmark::kMillisecond)->Iterations(3);

// The change to the Euro of the largest portfolio and its table, then the
// save into the temporary directory, as the conversion command will do it.
// The copy of the unconverted portfolio each round is not timed.
void BM_ConvertToEuroAndSave(benchmark::State& state) {
    const std::string target =
        (std::filesystem::temp_directory_path() / "falbrix-bench-euro.fbq").string();
    for (auto _ : state) {
        state.PauseTiming();
        PortfolioFileContent content = Largest();
        CurrencyTable table = kCurrencies;
        state.ResumeTiming();
        ConvertToEuro(content, *OfficialRate("DM"));
        ConvertCurrencyTableToEuro(table, *OfficialRate("DM"), "DM");
        if (!SavePortfolio(content, table, FileVersion{}, target).targetWritten)
            state.SkipWithError("save failed");
    }
    std::filesystem::remove(target);
    std::filesystem::remove(std::filesystem::temp_directory_path() / kScratchFileName);
}
BENCHMARK(BM_ConvertToEuroAndSave)->Unit(benchmark::kMillisecond);

// The conversion alone.
void BM_ConvertToEuro(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        PortfolioFileContent content = Largest();
        state.ResumeTiming();
        ConvertToEuro(content, *OfficialRate("DM"));
        benchmark::DoNotOptimize(content);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kMaxListItems);
}
BENCHMARK(BM_ConvertToEuro)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace falbrix

BENCHMARK_MAIN();
