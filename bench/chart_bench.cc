// The line chart of a depot over 20 years (three lines of 7300 daily
// points) on the Qt host, headless: a chart window from its creation to the
// first paint of its chart, a resize of it, and the picture saved as PNG
// and SVG.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QEvent>

#include "paint_counter.h"
#include "platform/qt/chart_view.h"
#include "support/line_chart_sample.h"

namespace falbrix {
namespace {

using platform::Picture;
using platform::qt::ChartView;

const platform::Chart& TwentyYears() {
    static const platform::Chart chart = testing::DepotHistory(7300);
    return chart;
}

// Pending events handled, then the chart painted; false when it was not.
bool Paint(QWidget* viewport, const PaintCounter& counter) {
    const int before = counter.paints;
    QApplication::processEvents();
    viewport->repaint();
    return counter.paints > before;
}

// A chart control made, shown at 1000 x 600, given the chart and painted.
void BM_LineChartUpToFirstPaint(benchmark::State& state) {
    const platform::Chart& chart = TwentyYears();
    for (auto _ : state) {
        ChartView view(nullptr);
        view.resize(1000, 600);
        view.show();
        view.SetChart(chart);
        QWidget* viewport = view.findChild<QChartView*>()->viewport();
        PaintCounter counter;
        viewport->installEventFilter(&counter);
        if (!Paint(viewport, counter)) state.SkipWithError("the chart was not painted");
        viewport->removeEventFilter(&counter);
    }
}
BENCHMARK(BM_LineChartUpToFirstPaint)->Unit(benchmark::kMillisecond);

// The shown chart's window made wider or narrower, until painted again.
void BM_LineChartResize(benchmark::State& state) {
    ChartView view(nullptr);
    view.resize(1000, 600);
    view.show();
    view.SetChart(TwentyYears());
    QWidget* viewport = view.findChild<QChartView*>()->viewport();
    PaintCounter counter;
    viewport->installEventFilter(&counter);
    Paint(viewport, counter);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        view.resize(wide ? 1200 : 1000, 600);
        if (!Paint(viewport, counter)) state.SkipWithError("the chart was not painted");
    }
}
BENCHMARK(BM_LineChartResize)->Unit(benchmark::kMillisecond);

// The picture "Als Bild speichern …" writes, 1200 x 800.
void BM_LineChartPicture(benchmark::State& state) {
    const auto format = state.range(0) ? Picture::Format::Svg : Picture::Format::Png;
    state.SetLabel(state.range(0) ? "svg" : "png");
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray picture = platform::qt::RenderChart(TwentyYears(), format, 1200, 800);
        if (picture.isEmpty()) state.SkipWithError("no picture");
        bytes = static_cast<std::size_t>(picture.size());
    }
    state.counters["KiB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_LineChartPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace falbrix
