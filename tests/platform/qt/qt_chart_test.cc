// The chart control on Qt: each chart drawn offscreen into PNG and SVG, the
// notice instead of a chart, a chart that grows with its resizable window,
// 32,767 bars that scroll a page at a time; pictures that hold every row,
// and names, legends, amounts and axis numbers drawn whole and apart; line
// charts with their lines where their values lie, their extremes kept
// however many points, their texts apart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cstdio>
#include <optional>

#include "platform/qt/chart_view.h"
#include "platform/qt/qt_host.h"
#include "qt_driver.h"
#include "qt_test_support.h"
#include "support/line_chart_sample.h"

namespace falbrix::testing {
namespace {

using platform::Chart;
using platform::ChartKind;
using platform::LineAxis;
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
    Chart lines = PriceHistory(400);
    lines.title = "Kursverlauf";
    Chart noPoints = DepotHistory(0);  // no points: the notice, not the axes
    noPoints.notice = "Keine Kurse vorhanden";
    const Chart charts[] = {Sample(ChartKind::Pie, "Depotstruktur nach Gattung"),
                            Sample(ChartKind::Bars, "Gewinn/Verlust je Posten"),
                            Sample(ChartKind::Ranges, "Kursspanne"),
                            lines,
                            notice,
                            noPoints};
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

// The gains or the price ranges of a portfolio of 41 positions with real
// names: gains at the top, the worst losses last.
Chart FortyOne(ChartKind kind) {
    Chart c;
    c.kind = kind;
    c.title = kind == ChartKind::Bars ? "Gewinn/Verlust je Posten" : "Kursspanne";
    c.currency = "EUR";
    for (int i = 0; i < 41; ++i) {
        const std::string name = "Posten " + std::to_string(i + 1) + " Inhaber-Aktien o.N.";
        if (kind == ChartKind::Bars)
            c.parts.push_back({name, 2500.0 - i * 150.0});
        else
            c.ranges.push_back({name, 40.0 + i, 80.0 + i, 50, 60 + i / 2.0, 45, 90});
    }
    return c;
}

Chart PieOf(int parts) {
    Chart c;
    c.title = "Depotstruktur nach Posten";
    c.currency = "EUR";
    const char* names[] = {"Coca-Cola Company", "Nullkupon 2030 Bundesrepublik",
                           "Siemens Stammaktien", "Boeing Company"};
    for (int i = 0; i < parts; ++i)
        c.parts.push_back(
            {names[i % 4] + std::string(" ") + std::to_string(i + 1), 1000.0 + 37.0 * i});
    return c;
}

// The texts of an SVG picture, in the order drawn.
QStringList SvgTexts(const Picture& svg) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(svg.data.data()),
                                           static_cast<qsizetype>(svg.data.size()));
    static const QRegularExpression element(R"(<text\b[^>]*>([^<]*)</text>)");
    QStringList texts;
    for (auto it = element.globalMatch(text); it.hasNext();) {
        QString t = it.next().captured(1);
        t.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        texts << t;
    }
    return texts;
}

// What a chart on the screen shows as text, with where it stands.
struct ShownText {
    QString text;
    QRectF box;
};
std::vector<ShownText> TextsOf(ChartView& view) {
    std::vector<ShownText> texts;
    auto* chartView = view.findChild<QChartView*>();
    for (QGraphicsItem* item : chartView->scene()->items()) {
        if (!item->isVisible()) continue;
        QString text;
        if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) text = simple->text();
        if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) text = rich->toPlainText();
        if (!text.isEmpty()) texts.push_back({text, item->sceneBoundingRect()});
    }
    return texts;
}

// A chart shown at a size, as the window shows it.
class ShownChart {
  public:
    ShownChart(const Chart& chart, QSize size) {
        view_.resize(size);
        view_.show();
        view_.SetChart(chart);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    ChartView& view() { return view_; }

  private:
    ChartView view_{nullptr};
};

TEST(QtChart, APictureHoldsEveryRowWithItsWholeName) {
    QtHost host;
    for (const Chart& chart : {FortyOne(ChartKind::Bars), FortyOne(ChartKind::Ranges)}) {
        SCOPED_TRACE(chart.title);
        const auto png = host.ChartPicture(chart, Picture::Format::Png, 1200, 800);
        ASSERT_TRUE(png);
        const QImage image = QImage::fromData(png->data.data(), static_cast<int>(png->data.size()));
        EXPECT_EQ(image.width(), 1200);
        EXPECT_GE(image.height(), platform::HeightForRows(41));  // higher, for all 41 rows

        const auto svg = host.ChartPicture(chart, Picture::Format::Svg, 1200, 800);
        ASSERT_TRUE(svg);
        const QStringList texts = SvgTexts(*svg);
        for (const std::string& line : platform::ChartLines(chart)) {
            const QString name = QString::fromStdString(line.substr(0, line.find(';')));
            EXPECT_TRUE(texts.contains(name)) << line;
        }
        // A bar with its amount for every row, the worst losses too.
        for (const platform::ChartPart& part : chart.parts) {
            EXPECT_TRUE(texts.contains(
                QString::fromStdString(platform::ChartNumber(part.value) + " " + chart.currency)))
                << part.label;
        }
        EXPECT_FALSE(texts.contains("…"));
    }
}

// Names that do not fit are cut to the room they have, keeping their
// start; a name is never "…" alone, however narrow the chart.
TEST(QtChart, NamesTooLongForTheirRoomKeepTheirStart) {
    QtHost host;
    Chart chart = FortyOne(ChartKind::Bars);
    chart.parts.resize(4);
    chart.parts[0].label = "Sehr lange Bezeichnung eines Wertpapiers mit Zusatz und noch mehr Text";
    for (const int width : {1200, 500, 200}) {
        SCOPED_TRACE(width);
        const auto svg = host.ChartPicture(chart, Picture::Format::Svg, width, 400);
        ASSERT_TRUE(svg);
        const QStringList texts = SvgTexts(*svg);
        EXPECT_FALSE(texts.contains("…"));
        const auto cut = std::find_if(texts.begin(), texts.end(), [](const QString& t) {
            return t.startsWith("Seh") && t.endsWith("…");
        });
        EXPECT_NE(cut, texts.end());
        EXPECT_TRUE(texts.contains("Posten 4 Inhaber-Aktien o.N.") || width < 500);
    }
}

// At the default window's size and at 1200x800: the names of the rows, the
// pie's parts with their shares and the legend's entries are whole, and no
// two texts (names, amounts, axis numbers, legend) are drawn over each other.
TEST(QtChart, EveryTextIsWholeAndApartOnTheScreen) {
    QtHost host;
    Chart bars = FortyOne(ChartKind::Bars);
    bars.parts.resize(12);  // a few losses, the largest of -2,000
    Chart ranges = FortyOne(ChartKind::Ranges);
    ranges.ranges.resize(10);
    const Chart pies[] = {PieOf(5), PieOf(42)};
    for (const QSize size : {QSize(560, 400), QSize(1200, 800)}) {
        for (const Chart& chart : {bars, ranges, pies[0], pies[1]}) {
            SCOPED_TRACE(chart.title + " " + std::to_string(chart.parts.size()) + " at " +
                         std::to_string(size.width()));
            ShownChart shown(chart, size);
            const std::vector<ShownText> texts = TextsOf(shown.view());
            QStringList all;
            for (const ShownText& t : texts) all << t.text;
            if (chart.kind == ChartKind::Pie) {
                const double total = platform::TotalOf(chart);
                for (const platform::ChartPart& part : chart.parts) {
                    const QString entry = QString::fromStdString(
                        part.label + "  " +
                        platform::ChartNumber(platform::ShareOf(part.value, total)) + " %");
                    // 42 parts in the small window: the names give way, the shares stay.
                    const QString share = entry.mid(entry.lastIndexOf("  "));
                    const bool whole = chart.parts.size() < 10 || size.width() >= 1200;
                    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const QString& t) {
                        return whole ? t == entry : t.endsWith(share);
                    })) << entry.toStdString();
                }
            } else {
                // The rows the window shows; it scrolls to the others.
                const auto lines = platform::ChartLines(chart);
                const int first = shown.view().FirstRow(), rows = shown.view().RowsShown();
                EXPECT_GE(rows, 10);
                for (int i = first; i < first + rows; ++i) {
                    const std::string& line = lines[static_cast<std::size_t>(i)];
                    const QString name = QString::fromStdString(line.substr(0, line.find(';')));
                    EXPECT_TRUE(all.contains(name)) << line;
                }
            }
            if (chart.kind == ChartKind::Ranges) {
                for (const char* entry :
                     {"Tief bis Hoch", "Kaufkurs", "Aktueller Kurs", "Stop", "Kursziel"})
                    EXPECT_TRUE(all.contains(entry)) << entry;
            }
            for (std::size_t i = 0; i < texts.size(); ++i) {
                EXPECT_NE(texts[i].text, "…");
                EXPECT_FALSE(texts[i].text.contains("….")) << texts[i].text.toStdString();
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(texts[i].box.adjusted(1, 1, -1, -1).intersects(texts[j].box))
                        << texts[i].text.toStdString() << " over " << texts[j].text.toStdString();
            }
        }
    }
}

// Where a colour is drawn in a picture.
// Only the rows of the plot count: not the title above it, nor the dates
// and the legend, whose marks have the lines' colours, below it.
class Drawn {
  public:
    explicit Drawn(const Picture& png)
        : image_(QImage::fromData(png.data.data(), static_cast<int>(png.data.size()))
                     .convertToFormat(QImage::Format_RGB32)) {}

    // Whether the pixel is the colour over white at most of its strength,
    // as an antialiased line's pixels are, and not a grey edge of black or
    // the mix of two lines.
    bool Is(int x, int y, QColor color) const {
        if (y < kTitle || y >= image_.height() - kBelow) return false;
        const QColor p = image_.pixelColor(x, y);
        const double pixel[] = {255.0 - p.red(), 255.0 - p.green(), 255.0 - p.blue()};
        const double full[] = {255.0 - color.red(), 255.0 - color.green(), 255.0 - color.blue()};
        double dot = 0, norm = 0;
        for (int k = 0; k < 3; ++k) {
            dot += pixel[k] * full[k];
            norm += full[k] * full[k];
        }
        const double strength = dot / norm;
        if (strength < 0.6 || strength > 1.15) return false;
        for (int k = 0; k < 3; ++k)
            if (std::fabs(pixel[k] - strength * full[k]) > 24) return false;
        return true;
    }
    // The first and the last column with the colour.
    std::pair<int, int> Columns(QColor color) const {
        int first = image_.width(), last = -1;
        for (int x = 0; x < image_.width(); ++x)
            for (int y = 0; y < image_.height(); ++y)
                if (Is(x, y, color)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return {first, last};
    }
    // The mean row of the colour in columns from..to; nullopt where it is not.
    std::optional<double> Row(QColor color, int from, int to) const {
        double sum = 0;
        int count = 0;
        for (int x = from; x <= to; ++x)
            for (int y = 0; y < image_.height(); ++y)
                if (Is(x, y, color)) {
                    sum += y;
                    ++count;
                }
        if (count == 0) return std::nullopt;
        return sum / count;
    }
    // The highest and the lowest row of the colour.
    std::pair<int, int> Rows(QColor color) const {
        int top = image_.height(), bottom = -1;
        for (int x = 0; x < image_.width(); ++x)
            for (int y = 0; y < image_.height(); ++y)
                if (Is(x, y, color)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return {top, bottom};
    }

  private:
    static constexpr int kTitle = 60, kBelow = 70;
    QImage image_;
};

int DayOf(int day, int month, int year) {
    return DayNumber(year, month, day);
}

// Over 100 days: the first line steps from 100 to 300 on day 50, the third
// climbs from 0 % to 50 % on the percent axis, the fourth stays at 200;
// a purchase price at 250. Each value must lie where the axes put it: 200
// halfway between 100 and 300, 250 halfway between 200 and 300, the step
// halfway across, the climb straight.
TEST(QtChart, ALineChartDrawsItsLinesWhereTheirValuesLie) {
    QtHost host;
    Chart chart;
    chart.kind = ChartKind::Lines;
    chart.title = "Depotwert";
    chart.currency = "EUR";
    chart.lines = {{"Depotwert", LineAxis::Amount, {}},
                   {"Investiertes Kapital", LineAxis::Amount, {}},
                   {"TTWROR", LineAxis::Percent, {}},
                   {"Vergleich", LineAxis::Amount, {}}};
    const int first = DayOf(1, 3, 2024);
    for (int i = 0; i <= 100; ++i) {
        chart.lines[0].points.push_back({first + i, i < 50 ? 100.0 : 300.0});
        chart.lines[1].points.push_back({first + i, 150});
        chart.lines[2].points.push_back({first + i, 0.5 * i / 100});
        chart.lines[3].points.push_back({first + i, 200});
    }
    chart.levels = {{"Kaufkurs", 250}};
    const auto png = host.ChartPicture(chart, Picture::Format::Png, 1000, 600);
    ASSERT_TRUE(png);
    const Drawn drawn(*png);
    const QColor step = platform::qt::LineColor(0), climb = platform::qt::LineColor(2),
                 flat = platform::qt::LineColor(3), level = platform::qt::LevelColor(0);
    const auto [left, right] = drawn.Columns(step);
    ASSERT_GT(right - left, 500);  // across most of the picture
    const auto at = [&](double share) { return left + static_cast<int>(share * (right - left)); };
    const auto row = [&](QColor color, double share) {
        const auto y = drawn.Row(color, at(share) - 2, at(share) + 2);
        EXPECT_TRUE(y) << color.name().toStdString() << " at " << share;
        return y.value_or(-1000);
    };
    const double y100 = row(step, 0.2), y300 = row(step, 0.8), y200 = row(flat, 0.2);
    EXPECT_GT(y100, y200 + 50);  // higher values higher up
    EXPECT_GT(y200, y300 + 50);
    EXPECT_NEAR(y200, (y100 + y300) / 2, 1.5);
    EXPECT_NEAR(drawn.Row(level, at(0.1), at(0.45)).value_or(-1000), (y200 + y300) / 2, 1.5);
    // The step from day 49 to day 50 passes 125 an eighth of a day after 49.
    const int y125 = static_cast<int>(std::lround(y100 + (y300 - y100) / 8));
    int stepColumn = -1;
    for (int x = left; x <= right && stepColumn < 0; ++x)
        if (drawn.Is(x, y125, step)) stepColumn = x;
    EXPECT_NEAR(stepColumn, at(0.49125), 2);
    // The climb is straight and rises.
    const double c1 = row(climb, 0.1), c5 = row(climb, 0.5), c9 = row(climb, 0.9);
    EXPECT_GT(c1, c9 + 50);
    EXPECT_NEAR(c5, (c1 + c9) / 2, 1.5);
}

// A line of a single day is a dot between the day before and the day after.
TEST(QtChart, ALineOfOneDayIsADot) {
    QtHost host;
    const auto png = host.ChartPicture(DepotHistory(1), Picture::Format::Png, 1000, 600);
    ASSERT_TRUE(png);
    const Drawn drawn(*png);
    for (std::size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        const auto [left, right] = drawn.Columns(platform::qt::LineColor(i));
        EXPECT_GE(right - left, 3);  // a dot, not a hair
        EXPECT_LE(right - left, 10);
        EXPECT_NEAR((left + right) / 2, 500, 50);
    }
}

// 7300 noisy days with one peak and one trough: the picture reaches both,
// up to the level lines drawn at their values, and the series of the
// window hold no more points than four a pixel column.
TEST(QtChart, TheReductionKeepsTheExtremesOfANoisyLine) {
    QtHost host;
    Chart chart = PriceHistory(7300);
    auto& points = chart.lines[0].points;
    for (std::size_t i = 0; i < points.size(); ++i)  // between 45 and 55
        points[i].value = 50 + 5 * std::sin(static_cast<double>(i) * 1.7);
    points[2345].value = 90;
    points[6789].value = 10;
    chart.levels = {{"Hoch", 90}, {"Tief", 10}};
    const auto png = host.ChartPicture(chart, Picture::Format::Png, 1000, 600);
    ASSERT_TRUE(png);
    const Drawn drawn(*png);
    const QColor line = platform::qt::LineColor(0);
    const auto [left, right] = drawn.Columns(line);
    const auto [top, bottom] = drawn.Rows(line);
    const auto high = drawn.Row(platform::qt::LevelColor(0), left, left + (right - left) / 2);
    const auto low = drawn.Row(platform::qt::LevelColor(1), left, left + (right - left) / 2);
    ASSERT_TRUE(high && low);
    EXPECT_NEAR(top, *high, 2);
    EXPECT_NEAR(bottom, *low, 2);

    ShownChart shown(chart, QSize(1000, 600));
    QChart* qchart = shown.view().findChild<QChartView*>()->chart();
    const auto* series = qobject_cast<QLineSeries*>(qchart->series().front());
    ASSERT_NE(series, nullptr);
    EXPECT_LE(series->count(), 4 * static_cast<int>(std::ceil(qchart->plotArea().width())));
    double most = 0, least = 1e9;
    for (const QPointF& p : series->points()) {
        most = std::max(most, p.y());
        least = std::min(least, p.y());
    }
    EXPECT_EQ(most, 90);
    EXPECT_EQ(least, 10);
}

// The SVG holds every line as a stroke in its colour, the levels dashed, and
// the texts: the title, the legend, the levels with their amounts, the dates
// and the numbers of both axes.
TEST(QtChart, ALineChartsSvgHoldsItsLinesAndTexts) {
    QtHost host;
    const Chart chart = DepotHistory(7300);
    const auto svg = host.ChartPicture(chart, Picture::Format::Svg, 1000, 600);
    ASSERT_TRUE(svg);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(svg->data.data()),
                                           static_cast<qsizetype>(svg->data.size()));
    const QStringList texts = SvgTexts(*svg);
    for (const char* expected :
         {"Depotwert", "Investiertes Kapital", "TTWROR (rechte Achse)", "EUR", "2010", "2020"})
        EXPECT_TRUE(texts.contains(expected)) << expected;
    EXPECT_TRUE(
        std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.endsWith(" %"); }));
    for (std::size_t i = 0; i < chart.lines.size(); ++i)
        EXPECT_TRUE(text.contains("stroke=\"" + platform::qt::LineColor(i).name() + "\""))
            << chart.lines[i].label;

    Chart price = PriceHistory(400);
    price.levels[1].value = 0;  // no stop: no line, no name
    const auto priceSvg = host.ChartPicture(price, Picture::Format::Svg, 1000, 600);
    ASSERT_TRUE(priceSvg);
    const QStringList priceTexts = SvgTexts(*priceSvg);
    EXPECT_TRUE(priceTexts.contains("Kaufkurs 48.50 EUR"));
    EXPECT_TRUE(priceTexts.contains("Kursziel 70.00 EUR"));
    EXPECT_FALSE(std::any_of(priceTexts.begin(), priceTexts.end(),
                             [](const QString& t) { return t.startsWith("Stop"); }));
    EXPECT_TRUE(std::any_of(priceTexts.begin(), priceTexts.end(), [](const QString& t) {
        return QRegularExpression(R"(^\d\d/20\d\d$)").match(t).hasMatch();
    }));
    const QString priceText =
        QString::fromUtf8(reinterpret_cast<const char*>(priceSvg->data.data()),
                          static_cast<qsizetype>(priceSvg->data.size()));
    EXPECT_TRUE(priceText.contains("stroke-dasharray"));
}

// The line charts at the default window's size and at 1200x800: the legend
// and the levels whole, dates on the axis, no two texts over each other.
// Without a point the window shows the notice instead of the chart.
TEST(QtChart, ALineChartsTextsAreWholeAndApart) {
    QtHost host;
    for (const QSize size : {QSize(560, 400), QSize(1200, 800)}) {
        for (const Chart& chart : {DepotHistory(7300), PriceHistory(400), DepotHistory(30)}) {
            SCOPED_TRACE(chart.title + " of " + std::to_string(chart.lines.front().points.size()) +
                         " at " + std::to_string(size.width()));
            ShownChart shown(chart, size);
            const std::vector<ShownText> texts = TextsOf(shown.view());
            QStringList all;
            for (const ShownText& t : texts) all << t.text;
            for (const platform::ChartLine& line : chart.lines)
                EXPECT_TRUE(all.contains(QString::fromStdString(line.label)) ||
                            all.contains(QString::fromStdString(line.label + " (rechte Achse)")))
                    << line.label;
            for (const platform::LevelLine& level : chart.levels)
                EXPECT_TRUE(all.contains(QString::fromStdString(
                    level.label + " " + platform::ChartNumber(level.value) + " EUR")))
                    << level.label;
            // The dates under the plot, left to right, are the ticks that
            // many of them make.
            const QRectF plot = shown.view().findChild<QChartView*>()->chart()->plotArea();
            static const QRegularExpression date(R"(^(\d\d\.\d\d\.\d\d|\d\d/\d{4}|\d{4})$)");
            std::vector<ShownText> dates;
            for (const ShownText& t : texts)
                if (t.box.top() >= plot.bottom() && date.match(t.text).hasMatch())
                    dates.push_back(t);
            std::sort(dates.begin(), dates.end(), [](const ShownText& a, const ShownText& b) {
                return a.box.left() < b.box.left();
            });
            EXPECT_GE(dates.size(), 3u);
            const auto days = platform::DaysOf(chart);
            ASSERT_TRUE(days);
            const auto ticks =
                platform::DateTicks(days->first, days->last, static_cast<int>(dates.size()));
            ASSERT_EQ(ticks.size(), dates.size());
            for (std::size_t i = 0; i < ticks.size(); ++i)
                EXPECT_EQ(dates[i].text.toStdString(), ticks[i].text);
            for (std::size_t i = 0; i < texts.size(); ++i)
                for (std::size_t j = i + 1; j < texts.size(); ++j)
                    EXPECT_FALSE(texts[i].box.adjusted(1, 1, -1, -1).intersects(texts[j].box))
                        << texts[i].text.toStdString() << " over " << texts[j].text.toStdString();
        }
    }
    Chart empty = DepotHistory(0);
    empty.notice = "Keine Kurse vorhanden";
    ShownChart shown(empty, QSize(560, 400));
    EXPECT_FALSE(shown.view().findChild<QChartView*>()->isVisible());
    const auto* notice = shown.view().findChild<QLabel*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), "Keine Kurse vorhanden");
}

// A window made larger shows its chart, pie or bars, at the new size, the
// legend and the names inside it.
TEST(QtChart, AChartFollowsItsWindowsSize) {
    QtHost host;
    for (const Chart& chart : {PieOf(6), FortyOne(ChartKind::Ranges), DepotHistory(7300)}) {
        SCOPED_TRACE(chart.title);
        ShownChart shown(chart, QSize(440, 350));
        shown.view().resize(1000, 640);
        QApplication::processEvents();
        QApplication::processEvents();
        auto* chartView = shown.view().findChild<QChartView*>();
        QChart* qchart = chartView->chart();
        const QRectF inside = chartView->mapToScene(chartView->viewport()->rect()).boundingRect();
        EXPECT_GT(qchart->plotArea().width(), 440);
        EXPECT_TRUE(inside.contains(qchart->plotArea()));
        for (const ShownText& t : TextsOf(shown.view())) {
            EXPECT_TRUE(inside.contains(t.box)) << t.text.toStdString();
        }
        // The chart's white ground fills the larger window.
        const QImage drawn = chartView->grab().toImage();
        EXPECT_EQ(drawn.pixelColor(drawn.width() - 15, drawn.height() - 15), QColor(Qt::white));
    }
}

// The amount axis: numbers without decimals where the amounts are whole
// euros, ticks at 1, 2 or 5 times a power of ten, and no more than fit.
TEST(QtChart, TheAmountAxisShowsFewWholeNumbers) {
    QtHost host;
    Chart bars = Sample(ChartKind::Bars, "Gewinn/Verlust je Posten");
    bars.parts = {{"Siemens", 910}, {"Boeing", -3115.5}, {"BASF", -1500}};
    for (const QSize size : {QSize(560, 400), QSize(1200, 800)}) {
        SCOPED_TRACE(size.width());
        ShownChart shown(bars, size);
        std::vector<double> ticks;
        for (const ShownText& t : TextsOf(shown.view())) {
            bool number = false;
            const double value = t.text.toDouble(&number);
            if (!number) continue;
            EXPECT_FALSE(t.text.contains('.')) << t.text.toStdString();
            ticks.push_back(value);
        }
        std::sort(ticks.begin(), ticks.end());
        ASSERT_GE(ticks.size(), 3u);
        EXPECT_LE(ticks.size(), static_cast<std::size_t>(size.width() / 50));
        EXPECT_LE(ticks.front(), -3115.5);
        EXPECT_GE(ticks.back(), 910);
        for (std::size_t i = 1; i < ticks.size(); ++i)
            EXPECT_DOUBLE_EQ(ticks[i] - ticks[i - 1], ticks[1] - ticks[0]);
    }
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
