// The window "Wertentwicklung" on the Qt host, headless, for the synthetic
// depot of 200 positions over 20 years (about a million archived prices in
// a Kursarchiv.db beside the currency file): from the menu command to the
// first paint of its chart, the archive read included; beside it the read
// of the archive alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "arithmetic/portfolio_history.h"
#include "data/clock.h"
#include "data/portfolio_file.h"
#include "data/price_archive.h"
#include "platform/qt/qt_host.h"
#include "shell/main_window.h"
#include "synthetic_depot.h"

namespace falbrix {
namespace {

// The depot's files: the portfolio, and its archive beside the currency
// file of the configuration folder.
struct DepotFiles {
    bench::Depot depot = bench::MakeDepot();
    std::filesystem::path folder;
    std::string portfolio;
    std::string archive;
};

bool WriteArchive(const bench::Depot& d, const std::string& path, const std::string& portfolio) {
    std::string error;
    std::filesystem::remove(path);
    auto archive = PriceArchive::OpenOrCreate(path, error);
    if (!archive || !archive->Begin()) return false;
    bool ok = true;
    for (const auto& [wkn, prices] : d.history.prices)
        for (const DatedPrice& p : prices)
            ok = ok &&
                 archive->PutPrice(wkn, p.day, p.price,
                                   p.currency < 0
                                       ? ""
                                       : d.history.currencies[static_cast<std::size_t>(p.currency)],
                                   PriceOrigin::kHistoryFile);
    for (const auto& [iso, rates] : d.history.rates)
        for (const DatedRate& r : rates) ok = ok && archive->PutRate(iso, r.day, r.unitsPerEuro);
    for (const DatedBooking& b : d.history.bookings)
        ok = ok && archive->PutBooking(
                       portfolio, {b.wkn, b.day,
                                   b.kind == DatedBookingKind::kIncome ? BookingKind::kIncome
                                                                       : BookingKind::kLimitFee,
                                   b.amount, "EUR"});
    return ok && archive->Commit();
}

const DepotFiles& TheFiles() {
    static const DepotFiles files = [] {
        DepotFiles f;
        f.folder = std::filesystem::temp_directory_path() / "falbrix-bench-performance";
        std::filesystem::create_directories(f.folder);
        f.portfolio = (f.folder / "depot.fbq").string();
        f.archive = (f.folder / kArchiveFileName).string();
        if (!WritePortfolioFile(f.portfolio, FileVersion{}, f.depot.content) ||
            !WriteArchive(f.depot, f.archive, f.portfolio))
            std::abort();
        return f;
    }();
    return files;
}

// What the window needs of the archive: every price, rate and booking of the depot.
void BM_ArchiveRead(benchmark::State& state) {
    const DepotFiles& f = TheFiles();
    PortfolioHistory history;
    history.SetFolderArchive(f.archive);
    history.StartPortfolio(f.portfolio);
    std::size_t prices = 0;
    for (auto _ : state) {
        const auto market = MarketHistoryOf(history, f.depot.content, f.depot.table, std::nullopt);
        if (!market) state.SkipWithError("the archive was not read");
        prices = 0;
        for (const auto& [wkn, p] : market->prices) prices += p.size();
    }
    state.counters["prices"] = static_cast<double>(prices);
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

// The program's main window on the Qt host with the depot loaded, its
// archive beside the currency file of its configuration folder.
class Program {
  public:
    Program()
        : clock_(std::make_shared<FixedClock>(DateOfDay(TheFiles().depot.today))),
          scoped_(clock_),
          state_{StartupData(TheFiles().folder), 0, {}, {}},
          window_(host_, state_) {
        state_.data.currencies = TheFiles().depot.table;
        host_.SetMessageHandler([this](platform::Window*, const platform::MessageSpec& m) {
            messages_.push_back(m.text);
            return platform::Answer::Ok;
        });
        host_.Open(window_);
        window_.LoadFile(TheFiles().portfolio, "*.fbq");
    }

    shell::MainWindow& window() { return window_; }
    const std::vector<std::string>& Messages() const { return messages_; }
    int Records() const {
        return state_.data.content.portfolio.positions.Count() +
               state_.data.content.transactions.Count();
    }

  private:
    std::shared_ptr<FixedClock> clock_;
    ScopedClock scoped_;
    platform::qt::QtHost host_;
    shell::ProgramState state_;
    shell::MainWindow window_;
    std::vector<std::string> messages_;
};

// Ends the modal dialog once the viewport of its chart has been painted the
// first time, and notes when that paint was done.
class FirstChartPaint : public QObject {
  public:
    using Clock = std::chrono::steady_clock;
    Clock::time_point painted;
    bool seen = false;

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (seen || event->type() != QEvent::Paint) return false;
        auto* view = qobject_cast<QChartView*>(object->parent());
        if (!view || view->viewport() != object) return false;
        seen = true;
        // A timer of no delay runs once the paint is through.
        QTimer::singleShot(0, [this] {
            painted = Clock::now();
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        return false;
    }
};

// Menu "Wertentwicklung" up to the first paint of its chart: the archive
// read, the series of the whole 20 years, the window built and shown.
void BM_PerformanceWindowUpToFirstPaint(benchmark::State& state) {
    static Program program;
    for (auto _ : state) {
        FirstChartPaint watcher;
        qApp->installEventFilter(&watcher);
        const auto start = FirstChartPaint::Clock::now();
        program.window().UserMenu(313);
        qApp->removeEventFilter(&watcher);
        if (!watcher.seen) {
            state.SkipWithError("the chart was not painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(watcher.painted - start).count());
    }
    if (program.Records() != bench::kPositions * 3 / 2 || !program.Messages().empty())
        state.SkipWithError("the depot was not loaded as it is");
}
BENCHMARK(BM_PerformanceWindowUpToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace falbrix
