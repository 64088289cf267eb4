// The largest portfolio in the main window on the Qt host, headless: loading
// it up to the first paint of the list, a switch of the view, a refresh
// after one booking; beside a plain read of its file in the same run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <filesystem>

#include "arithmetic/bookings.h"
#include "data/clock.h"
#include "paint_counter.h"
#include "platform/qt/qt_host.h"
#include "shell/main_window.h"
#include "support/largest_portfolio.h"

namespace falbrix {
namespace {

using testing::LargestFile;

// The program's main window on the Qt host, shown once for all benchmarks.
class Program {
  public:
    Program() : state_{StartupData(ConfigDirectory()), 0, {}, {}}, window_(host_, state_) {
        host_.Open(window_);
        auto* list =
            qobject_cast<QAbstractItemView*>(host_.ControlWidget(window_, shell::id::kList));
        viewport_ = list->viewport();
        viewport_->installEventFilter(&counter_);
    }

    shell::MainWindow& window() { return window_; }
    shell::ProgramState& state() { return state_; }

    // What the user sees next: pending events handled, the list painted.
    // False when the list was not painted.
    bool Paint() {
        const int before = counter_.paints;
        QApplication::processEvents();
        viewport_->repaint();
        return counter_.paints > before;
    }

  private:
    static std::filesystem::path ConfigDirectory() {
        const auto dir = std::filesystem::temp_directory_path() / "falbrix-bench-config";
        std::filesystem::create_directories(dir);
        return dir;
    }

    platform::qt::QtHost host_;
    shell::ProgramState state_;
    shell::MainWindow window_;
    QWidget* viewport_ = nullptr;
    PaintCounter counter_;
};

Program& TheProgram() {
    static Program program;
    return program;
}

void BM_PlainRead(benchmark::State& state) {
    for (auto _ : state) testing::ReadInBlocks(LargestFile());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

// The load command from the chosen file on: read, prepared for today, the
// list filled and painted.
void BM_LoadUpToFirstPaint(benchmark::State& state) {
    Program& program = TheProgram();
    for (auto _ : state) {
        program.window().LoadFile(LargestFile(), "*.fbq");
        if (!program.Paint()) state.SkipWithError("the list was not painted");
    }
    if (program.state().data.content.portfolio.positions.Count() != kMaxListItems)
        state.SkipWithError("not loaded");
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.counters["file_MiB"] =
        static_cast<double>(std::filesystem::file_size(LargestFile())) / (1024 * 1024);
}
BENCHMARK(BM_LoadUpToFirstPaint)->Unit(benchmark::kMillisecond);

// One click on the next view's button, until painted.
void BM_SwitchView(benchmark::State& state) {
    Program& program = TheProgram();
    program.window().LoadFile(LargestFile(), "*.fbq");
    int view = 0;
    for (auto _ : state) {
        view = (view + 1) % 4;
        program.window().UserClick(shell::id::kViewPurchase + view);
        if (!program.Paint()) state.SkipWithError("the list was not painted");
    }
}
BENCHMARK(BM_SwitchView)->Unit(benchmark::kMillisecond);

// The edit of one position as its dialog books it, then the refresh the
// command makes, until painted.
void BM_RefreshAfterOneBooking(benchmark::State& state) {
    Program& program = TheProgram();
    program.window().LoadFile(LargestFile(), "*.fbq");
    PortfolioFileContent& content = program.state().data.content;
    const CurrencyTable& currencies = program.state().data.currencies;
    Position old;
    content.portfolio.positions.First(old);
    for (auto _ : state) {
        Position edited = old;
        edited.SetNominal(old.Nominal() + 1);
        RebookEditedPosition(old, edited, content.portfolio.header, currencies);
        content.portfolio.positions.Put(edited, true);
        program.window().RefreshList();
        if (!program.Paint()) state.SkipWithError("the list was not painted");
        old = edited;
    }
}
BENCHMARK(BM_RefreshAfterOneBooking)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace falbrix
