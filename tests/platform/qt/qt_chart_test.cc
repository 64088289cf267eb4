// The chart control on Qt: each chart drawn offscreen into PNG and SVG, the
// notice instead of a chart, a chart that grows with its resizable window,
// and 32,767 bars that scroll a page at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSvgRenderer>
#include <cstdio>

#include "platform/qt/chart_view.h"
#include "platform/qt/qt_host.h"
#include "qt_driver.h"
#include "qt_test_support.h"

namespace falbrix::testing {
namespace {

using platform::Chart;
using platform::ChartKind;
using platform::Picture;
using platform::qt::ChartView;
using platform::qt::QtHost;

Chart Sample(ChartKind kind, std::string title) {
    Chart c;
    c.kind = kind;
    c.title = std::move(title);
    c.currency = "DM";
    if (kind == ChartKind::Ranges) {
        c.ranges = {{"Siemens Stammaktien und mehr", 45, 62, 50, 60, 0, 70},
                    {"Boeing", 28, 44, 40, 30, 28, 0},
                    {"Ohne Kaufkurs", 1, 2, 0, 1, 0, 0}};
    } else {
        c.parts = {{"Siemens Stammaktien und mehr", 910}, {"Boeing", -115.5}, {"Liquidität", 0}};
        if (kind == ChartKind::Pie)
            c.parts = {{"Aktien", 26798.06}, {"Renten", 5335.15}, {"Liquidität", 7181.63}};
    }
    return c;
}

// Pixels that are not white: something was drawn.
int Inked(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixelColor(x, y).lightness() < 200) ++inked;
    return inked;
}

TEST(QtChart, EveryChartIsDrawnAsPngAndSvg) {
    QtHost host;
    Chart notice = Sample(ChartKind::Pie, "Depotstruktur nach Posten");
    notice.parts.clear();
    notice.notice = "Keine Wertpapiere im Depot!";
    const Chart charts[] = {Sample(ChartKind::Pie, "Depotstruktur nach Gattung"),
                            Sample(ChartKind::Bars, "Gewinn/Verlust je Posten"),
                            Sample(ChartKind::Ranges, "Kursspanne"), notice};
    int noticeInk = 0;
    for (const Chart& chart : charts) {
        SCOPED_TRACE(chart.title + " " + chart.notice);
        const auto png = host.ChartPicture(chart, Picture::Format::Png, 1200, 800);
        ASSERT_TRUE(png);
        EXPECT_EQ(png->format, Picture::Format::Png);
        const QImage image = QImage::fromData(png->data.data(), static_cast<int>(png->data.size()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(1200, 800));
        const int ink = Inked(image);
        if (chart.notice.empty()) {
            EXPECT_GT(ink, 1000);  // a pie or bars, not only a title
        } else {
            noticeInk = ink;
            EXPECT_GT(ink, 0);  // the notice's words
        }
        const auto svg = host.ChartPicture(chart, Picture::Format::Svg, 900, 600);
        ASSERT_TRUE(svg);
        const QByteArray bytes(reinterpret_cast<const char*>(svg->data.data()),
                               static_cast<qsizetype>(svg->data.size()));
        QSvgRenderer renderer(bytes);
        EXPECT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.defaultSize(), QSize(900, 600));
        EXPECT_TRUE(bytes.contains(
            QString::fromStdString(chart.notice.empty() ? chart.title : chart.notice).toUtf8()));
    }
    EXPECT_LT(noticeInk, 500);
}

constexpr const char* kChartTemplate = R"({
  "name": "QTCHART", "caption": "Grafik", "width": 200, "height": 150, "resizable": true,
  "font": {"face": "MS Sans Serif", "points": 8},
  "controls": [
    {"id": 10, "kind": "chart", "x": 50, "y": 5, "width": 145, "height": 140},
    {"id": 1, "kind": "button", "text": "OK", "x": 5, "y": 130, "width": 40, "height": 14, "default": true}
  ]
})";

TEST(QtChart, TheChartGrowsWithItsWindowAndScrollsThroughManyBars) {
    std::string error;
    auto t = platform::ParseDialogTemplate(kChartTemplate, &error);
    ASSERT_TRUE(t) << error;
    platform::RegisterTemplate(std::move(*t));
    QtHost host;
    RecordingWindow window(host, "QTCHART");
    QWidget* frame = host.Open(window);
    ASSERT_TRUE(user::Activate(frame));
    auto* view = dynamic_cast<ChartView*>(host.ControlWidget(window, 10));
    ASSERT_NE(view, nullptr);
    auto* ok = host.ControlWidget(window, 1);
    const QSize before = view->size();
    const QPoint okAt = ok->pos();

    Chart bars = Sample(ChartKind::Bars, "Gewinn/Verlust je Posten");
    bars.parts.clear();
    for (int i = 0; i < 32767; ++i)
        bars.parts.push_back({"Wertpapier " + std::to_string(i), 1000.0 - i * 0.05});
    QElapsedTimer timer;
    timer.start();
    window.SetChart(10, bars);
    view->repaint();
    const qint64 setMs = timer.elapsed();
    EXPECT_EQ(view->Shown(), bars);
    const int rows = view->RowsShown();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 100);  // a page of them, not 32,767

    timer.restart();
    view->ScrollTo(30000);
    view->repaint();
    const qint64 scrollMs = timer.elapsed();
    EXPECT_EQ(view->FirstRow(), 30000);
    view->ScrollTo(40000);  // no further than the last page
    EXPECT_EQ(view->FirstRow() + view->RowsShown(), 32767);

    frame->resize(frame->size() + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(view->size(), before + QSize(300, 200));
    EXPECT_EQ(ok->pos(), okAt);
    EXPECT_GT(view->RowsShown(), rows);  // a higher chart shows more rows

    std::printf("32,767 bars: shown in %lld ms, scrolled in %lld ms\n",
                static_cast<long long>(setMs), static_cast<long long>(scrollMs));
    RecordProperty("chart_32767_bars_ms", static_cast<int>(setMs));
    RecordProperty("chart_scroll_ms", static_cast<int>(scrollMs));
    EXPECT_LT(setMs, 2000);
    EXPECT_LT(scrollMs, 1000);
    host.Discard(window);
}

}  // namespace
}  // namespace falbrix::testing
