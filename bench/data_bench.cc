// Reading and writing the largest portfolio file, against a plain read of the
// same bytes, and the Real48 conversions.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "data/portfolio_file.h"
#include "data/real48.h"
#include "support/largest_portfolio.h"

extern char** environ;

namespace falbrix {
namespace {

using testing::LargestFile;

void BM_ReadLargestPortfolio(benchmark::State& state) {
    const std::string& path = LargestFile();
    for (auto _ : state) {
        // Declared inside the loop, so building and destroying the content is timed along with the
        // read.
        PortfolioFileContent content;
        // SkipWithError does not leave the loop body: the rest of this round still runs, and the
        // loop ends at its next check.
        if (!ReadPortfolioFile(path, 1, content).ok()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(content);
    }
    // Bytes per round times rounds gives the report a throughput, which can be set beside that of
    // the plain read below.
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadLargestPortfolio)->Unit(benchmark::kMillisecond);

// What `cat` does: read the file in 128 KiB blocks and drop them.
void BM_PlainReadInProcess(benchmark::State& state) {
    const std::string& path = LargestFile();
    for (auto _ : state) {
        testing::ReadInBlocks(path);
        // Makes the compiler treat memory as read and changed, so that the writes into the read
        // buffer are not dropped as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_PlainReadInProcess)->Unit(benchmark::kMillisecond);

// `cat FILE >/dev/null` itself, process start included.
void BM_CatToDevNull(benchmark::State& state) {
    const std::string& path = LargestFile();
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Opened in the child as descriptor 1, so this process keeps its own standard output for
        // the benchmark report.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // argv takes pointers to writable characters, hence the local copies of the command name
        // and the path.
        char cat[] = "cat";
        std::string file = path;
        char* argv[] = {cat, file.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0)
            state.SkipWithError("no cat");
        // Waiting inside the timed loop makes the round last until cat has finished, and it
        // collects the child so that none pile up as zombies.
        int status = 0;
        ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
    }
}
BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond);

void BM_WriteLargestPortfolio(benchmark::State& state) {
    PortfolioFileContent content;
    // Loaded once and outside the timing. Without the content there is nothing to measure, so a
    // failure ends the whole run.
    if (!ReadPortfolioFile(LargestFile(), 1, content).ok()) std::abort();
    // Each round writes to the same path, so the rounds after the first meet a file that already
    // exists.
    const auto target = std::filesystem::temp_directory_path() / "falbrix-bench-write.fbq";
    for (auto _ : state) {
        if (!WritePortfolioFile(target.string(), FileVersion{}, content))
            state.SkipWithError("write failed");
    }
    std::filesystem::remove(target);
}
BENCHMARK(BM_WriteLargestPortfolio)->Unit(benchmark::kMillisecond);

void BM_EncodeLargestPortfolioInMemory(benchmark::State& state) {
    PortfolioFileContent content;
    if (!ReadPortfolioFile(LargestFile(), 1, content).ok()) std::abort();
    // No file is touched here. The gap between this time and that of BM_WriteLargestPortfolio
    // shows what the writing adds to the encoding.
    for (auto _ : state) benchmark::DoNotOptimize(EncodePortfolioFile(FileVersion{}, content));
}
BENCHMARK(BM_EncodeLargestPortfolioInMemory)->Unit(benchmark::kMillisecond);

// Gives 4096 values with magnitudes from 1e-30 to 1e30, spread evenly over the exponents and not
// over the values, with random signs. The fixed seed repeats the same data in each run: an
// exponent of 2 with an even second draw gives -100.
std::vector<double> Values() {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-30, 30);
    std::vector<double> v(4096);
    for (double& x : v) x = std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1);
    return v;
}

void BM_Real48Encode(benchmark::State& state) {
    const std::vector<double> values = Values();
    std::uint8_t out[6];
    for (auto _ : state) {
        for (double x : values) {
            EncodeReal48(x, out);
            benchmark::DoNotOptimize(out);
        }
    }
    // One round converts the whole vector, so the rate counts single conversions: 10 rounds are
    // 40960 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_Real48Encode);

void BM_Real48Decode(benchmark::State& state) {
    std::vector<std::array<std::uint8_t, 6>> stored;
    // The conversion to six bytes happens before the timed loop, which then measures decoding
    // alone.
    for (double x : Values()) stored.push_back(Real48::FromDouble(x).bytes);
    for (auto _ : state) {
        for (const auto& b : stored) benchmark::DoNotOptimize(DecodeReal48(b.data()));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(stored.size()));
}
BENCHMARK(BM_Real48Decode);

}  // namespace
}  // namespace falbrix

BENCHMARK_MAIN();
