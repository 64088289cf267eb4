#include "platform/qt/chart_view.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScrollBar>
#include <QStackedLayout>
#include <QSvgGenerator>
#include <QToolTip>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>

#include "data/dates.h"

namespace falbrix::platform::qt {

namespace {

constexpr double kMargin = 10;         // pixels around the drawing
constexpr double kLabelShare = 0.35;   // of the width at most for the row names
constexpr double kLegendShare = 0.68;  // of the width at most for a pie's legend

// Gains dark, losses light: told apart without colour vision too.
const QColor kGainColor(0x1f, 0x6e, 0x3a);
const QColor kLossColor(0xf2, 0xa6, 0x8c);
const QColor kRangeColor(0xb8, 0xc8, 0xe0);

// fromStdString reads the bytes as UTF-8, so umlauts in labels and titles survive if the chart's
// strings hold UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString Amount(double value, const std::string& currency) {
    return Q(ChartNumber(value) + " " + currency);
}

QString Percent(double value) {
    return Q(ChartNumber(value) + " %");
}

// Colours around the hue circle, so that 41 parts stay apart.
QColor PartColor(int index, int count) {
    // Integer steps around the circle: of 41 parts, part 1 gets 360 / 41 = 8 degrees and part 2
    // gets 17. The test on count keeps the division from a zero divisor.
    const int hue = count > 0 ? index * 360 / count : 0;
    // Neighbours may lie only 8 degrees apart, so the brightness alternates between 245 and 210 to
    // separate them.
    return QColor::fromHsv(hue % 360, 150, index % 2 ? 210 : 245);
}

void ShowTip(const QString& text) {
    QToolTip::showText(QCursor::pos(), text);
}

// The text cut at the end to `width` pixels; some of its letters stay
// however narrow the room, since "…" alone names nothing.
QString Fitted(const QFontMetricsF& metrics, const QString& text, double width) {
    // elidedText returns the text unchanged when it fits. A result of four characters or more
    // still has three letters before the "…" and is kept; a shorter one is replaced by the first
    // three letters, which may then be wider than `width`.
    const QString fitted = metrics.elidedText(text, Qt::ElideRight, width);
    if (fitted == text || fitted.size() > 3) return fitted;
    return text.left(3) + QStringLiteral("…");
}

QGraphicsSimpleTextItem* TextItem(QChart* qchart, const QString& text) {
    // As a child of the chart the item moves with it and is deleted with it, so RowNames, Legend
    // and the layouts may hold the bare pointer for as long as the chart lives. The high z value
    // keeps the text above the bars.
    auto* item = new QGraphicsSimpleTextItem(text, qchart);
    item->setFont(qchart->font());
    item->setZValue(10);
    return item;
}

// The space above the plot that the chart's title takes.
double TitleSpace(const QChart* qchart) {
    // Measured anew in each layout instead of once in the builder, because BuildChart sets the
    // larger bold title font after the builder has returned.
    return qchart->margins().top() + QFontMetricsF(qchart->titleFont()).height() * 1.2 + 16;
}

// The amount axis at the scale, its numbers whole where every tick is.
void SetScale(QValueAxis* axis, const AxisScale& scale, const QString& suffix) {
    axis->setTickType(QValueAxis::TicksFixed);
    axis->setRange(scale.low, scale.high);
    axis->setTickCount(scale.ticks);
    // The axis takes a printf format, so a percent sign in the suffix must be doubled: one decimal
    // and the suffix " %%" make "%.1f %%", shown as "12.5 %".
    axis->setLabelFormat(QStringLiteral("%.") + QString::number(scale.decimals) + "f" + suffix);
}

// As many ticks as numbers as wide as `widest` fit apart on `width` pixels.
int TicksFitting(const QFontMetricsF& metrics, const QString& widest, double width) {
    // Each number needs its own width and 30 pixels of gap: numbers 50 wide on 400 pixels give 400
    // / 80 = 5 intervals, hence 6 ticks. Two is the least, one for each end of the axis.
    return std::max(2, static_cast<int>(width / (metrics.horizontalAdvance(widest) + 30)) + 1);
}

// The widest of the axis's numbers at whole ticks from low to high.
QString WidestTick(double low, double high, const QString& suffix) {
    // The longer text by character count stands in for the wider one. For -1250.4 and 900.2 these
    // are "-1251" and "901", so "-12510" is returned with its extra digit.
    const QString a = QString::number(std::floor(low), 'f', 0) + suffix;
    const QString b = QString::number(std::ceil(high), 'f', 0) + suffix;
    return (a.size() > b.size() ? a : b) + "0";  // room for a decimal
}

// The last number of the axis stands half beyond the plot's end.
double HalfTick(const QFontMetricsF& metrics, const QString& widest) {
    return std::max(8.0, metrics.horizontalAdvance(widest) / 2 + 4);
}

// The names of the rows left of the plot, right-aligned, each cut to the
// space left of the plot; the widest decides that space, up to a share of
// the width.
struct RowNames {
    // Owned by the chart, so copies of this struct, such as the one a layout captures, move the
    // same items.
    std::vector<QGraphicsSimpleTextItem*> items;  // top down
    // The uncut names. Place shortens the items' texts, and when the chart grows again the cut has
    // to start from the full name.
    QStringList names;
    double width = 0;

    RowNames(QChart* qchart, const QStringList& rowNames) : names(rowNames) {
        const QFontMetricsF metrics(qchart->font());
        for (const QString& name : names) {
            items.push_back(TextItem(qchart, name));
            width = std::max(width, metrics.horizontalAdvance(name));
        }
    }
    // The 12 pixels are the gap to the plot, which Place takes off again before it cuts. A widest
    // name of 200 pixels in a chart 500 wide gives min(200, 175) + 12 = 187, which leaves 175 for
    // the text.
    double Column(double chartWidth) const {
        return std::min(width, chartWidth * kLabelShare) + 12;
    }
    void Place(const QRectF& plot, double column) {
        if (items.empty()) return;
        const QFontMetricsF metrics(items.front()->font());
        // Divides the plot into equal bands as the category axis does, so that a name stands at
        // its bar: 6 rows on 300 pixels give bands of 50, and the first name is centred 25 below
        // the top.
        const double pitch = plot.height() / static_cast<double>(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i]->setText(Fitted(metrics, names[static_cast<qsizetype>(i)], column - 12));
            // Measured after the text is cut, since the right alignment depends on the final
            // width.
            const QRectF box = items[i]->boundingRect();
            items[i]->setPos(
                plot.left() - box.width() - 8,
                plot.top() + (static_cast<double>(i) + 0.5) * pitch - box.height() / 2);
        }
    }
};

// A legend drawn beside or below the chart: a mark and its text per entry.
struct LegendEntry {
    QString text;
    QColor color;
    QScatterSeries::MarkerShape shape = QScatterSeries::MarkerShapeRectangle;
    bool bar = false;   // a filled box, as a bar or a slice shows
    bool line = false;  // a stroke, as a line of a line chart shows
};

QPainterPath MarkPath(const LegendEntry& entry, double size) {
    QPainterPath path;
    const double h = size / 2;
    if (entry.line) {
        path.addRect(-h, -1.25, size, 2.5);
        return path;
    }
    switch (entry.bar ? QScatterSeries::MarkerShapeRectangle : entry.shape) {
        case QScatterSeries::MarkerShapeCircle:
            path.addEllipse(QPointF(0, 0), h, h);
            break;
        case QScatterSeries::MarkerShapeTriangle:
            path.moveTo(0, -h);
            path.lineTo(h, h);
            path.lineTo(-h, h);
            path.closeSubpath();
            break;
        case QScatterSeries::MarkerShapeStar:
            for (int i = 0; i < 10; ++i) {
                const double r = i % 2 ? h * 0.45 : h;
                const double a = std::numbers::pi * (i / 5.0 - 0.5);
                const QPointF p(r * std::cos(a), r * std::sin(a));
                i ? path.lineTo(p) : path.moveTo(p);
            }
            path.closeSubpath();
            break;
        default:
            path.addRect(-h, -h, size, size);
            break;
    }
    return path;
}

class Legend {
  public:
    Legend(QChart* qchart, std::vector<LegendEntry> entries)
        : entries_(std::move(entries)), line_(QFontMetricsF(qchart->font()).height() * 1.2) {
        for (const LegendEntry& e : entries_) {
            auto* mark = new QGraphicsPathItem(MarkPath(e, kMark), qchart);
            mark->setBrush(e.color);
            mark->setPen(e.line  ? QPen(e.color)
                         : e.bar ? QPen(e.color.darker(140))
                                 : QPen(e.color.darker(150)));
            marks_.push_back(mark);
            texts_.push_back(TextItem(qchart, e.text));
        }
    }
    double LineHeight() const { return line_; }
    double EntryWidth(std::size_t i) const {
        return kMark + 6 + QFontMetricsF(texts_[i]->font()).horizontalAdvance(entries_[i].text) +
               18;
    }
    // Entries side by side, on as many lines as `width` needs; the height.
    double FlowHeight(double width) { return Flow(QPointF(), width, false); }
    void PlaceFlow(QPointF at, double width) { Flow(at, width, true); }
    // Entries in columns of at most `height` pixels, the texts cut to
    // `width` in all; the width the columns take.
    double ColumnsWidth(double height, double most) const {
        return std::min(most, static_cast<double>(Columns(height).second) * Widest());
    }
    void PlaceColumns(QPointF at, double height, double width) {
        const auto [rows, columns] = Columns(height);
        const double column = width / static_cast<double>(columns);
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            const QPointF p = at + QPointF(static_cast<double>(i / rows) * column,
                                           static_cast<double>(i % rows) * LineHeight());
            // The share after the name stays whole; the name gives way.
            const LegendEntry& e = entries_[i];
            const QFontMetricsF metrics(texts_[i]->font());
            const qsizetype tab = e.text.lastIndexOf("  ");
            const QString tail = tab < 0 ? QString() : e.text.mid(tab);
            const double room = column - kMark - 24 - metrics.horizontalAdvance(tail);
            texts_[i]->setText(Fitted(metrics, tab < 0 ? e.text : e.text.left(tab), room) + tail);
            Put(i, p);
        }
    }

  private:
    static constexpr double kMark = 11;

    double Widest() const {
        double widest = 0;
        for (std::size_t i = 0; i < texts_.size(); ++i) widest = std::max(widest, EntryWidth(i));
        return widest;
    }
    // Returns rows, then columns. Both divisions round up, and the second evens out the columns:
    // 41 entries in lines of 18 on 300 pixels fit 16 to a column, which needs 3 columns, so 14
    // rows are used instead of 16, 16 and 9.
    std::pair<std::size_t, std::size_t> Columns(double height) const {
        const std::size_t count = std::max<std::size_t>(1, texts_.size());
        // The clamp allows at least one line, however low the chart, so the divisor below is not
        // 0, and keeps the value within what the integer can hold.
        const auto fit = static_cast<std::size_t>(std::clamp(height / LineHeight(), 1.0, 1e6));
        const std::size_t columns = (count + fit - 1) / fit;
        return {(count + columns - 1) / columns, columns};
    }
    void Put(std::size_t i, QPointF p) {
        const double line = LineHeight();
        marks_[i]->setPos(p.x() + kMark / 2, p.y() + line / 2);
        const QRectF box = texts_[i]->boundingRect();
        texts_[i]->setPos(p.x() + kMark + 6, p.y() + (line - box.height()) / 2);
    }
    // Measuring and placing share this loop so that they break lines alike. Widths of 120, 100 and
    // 150 on 300 pixels put the third entry on a second line, as 220 + 150 is too much.
    double Flow(QPointF at, double width, bool place) {
        double x = 0, y = 0;
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            const double w = EntryWidth(i);
            // The test x > 0 lets an entry wider than the whole line stay at the start of its line
            // instead of leaving an empty line before it.
            if (x > 0 && x + w > width) {
                x = 0;
                y += LineHeight();
            }
            if (place) Put(i, at + QPointF(x, y));
            x += w;
        }
        return texts_.empty() ? 0 : y + LineHeight();
    }

    std::vector<LegendEntry> entries_;
    double line_;
    std::vector<QGraphicsPathItem*> marks_;
    std::vector<QGraphicsSimpleTextItem*> texts_;
};

// Lays the chart out again whenever its size changes (a window resized, a
// picture drawn).
template <typename Layout>
void OnResize(QChart* qchart, Layout layout) {
    // With the chart as sender and context, the connection ends with it, and the layout may use
    // bare pointers to the chart's items. Nothing is laid out here: the first run comes when the
    // chart is given its size. The lambda is mutable because layouts hold a RowNames, whose Place
    // is not const.
    QObject::connect(qchart, &QGraphicsWidget::geometryChanged, qchart,
                     [qchart, layout]() mutable { layout(qchart->size()); });
}

QChart* PieChart(const Chart& chart) {
    auto* qchart = new QChart;
    auto* series = new QPieSeries(qchart);
    const double total = TotalOf(chart);
    const int count = static_cast<int>(chart.parts.size());
    std::vector<LegendEntry> entries;
    for (int i = 0; i < count; ++i) {
        const ChartPart& part = chart.parts[static_cast<std::size_t>(i)];
        const double share = ShareOf(part.value, total);
        // A part not above 0 has no slice; its share is 0.
        auto* slice = series->append(Q(part.label), std::max(part.value, 0.0));
        slice->setColor(PartColor(i, count));
        slice->setLabelVisible(false);  // the legend names every part in full
        // The colour must be the slice's, as it alone links the entry to the slice. The two spaces
        // are the mark at which PlaceColumns separates the name from the share.
        entries.push_back({Q(part.label) + "  " + Percent(share), PartColor(i, count)});
        entries.back().bar = true;
        const QString tip =
            Q(part.label) + "\n" + Amount(part.value, chart.currency) + "\n" + Percent(share);
        // The tip's text is captured by value, so it does not depend on the Chart passed in, which
        // may be gone when the mouse arrives.
        QObject::connect(slice, &QPieSlice::hovered, slice, [tip](bool on) {
            if (on)
                ShowTip(tip);
            else
                QToolTip::hideText();
        });
    }
    series->setPieSize(0.9);
    qchart->addSeries(series);
    qchart->legend()->hide();
    // Shared so that copies of the layout functor work on one Legend.
    auto legend = std::make_shared<Legend>(qchart, std::move(entries));
    OnResize(qchart, [qchart, legend](QSizeF size) {
        const double top = TitleSpace(qchart);
        const double height = std::max(1.0, size.height() - top - kMargin);
        const double width =
            legend->ColumnsWidth(height, (size.width() - 2 * kMargin) * kLegendShare);
        // The pie gets what the legend leaves: in a chart 800 wide, 780 lie inside the margins,
        // the legend takes 530.4 at most, and 249.6 or more remain. The lower bound of 1 keeps the
        // plot area from turning negative in a tiny window.
        const QRectF pie(kMargin, top, std::max(1.0, size.width() - 2 * kMargin - width), height);
        qchart->setPlotArea(pie);
        legend->PlaceColumns(QPointF(pie.right(), top), height, width);
    });
    return qchart;
}

// The rows first..first+count of bars or ranges, the first at the top.
struct Rows {
    int first = 0, count = 0;
};

QBarCategoryAxis* RowAxis(int rows) {
    auto* axis = new QBarCategoryAxis;
    // Numbers serve as categories because the axis takes a category of the same text just once;
    // two rows of one name would leave it a row short.
    for (int i = 0; i < rows; ++i) axis->append(QString::number(i));
    axis->setLabelsVisible(false);  // the rows' names are drawn whole beside it
    axis->setGridLineVisible(false);
    return axis;
}

// The space below the plot for the amount axis's numbers and its title.
double AxisSpace(const QChart* qchart) {
    return QFontMetricsF(qchart->font()).height() * 2 + 20;
}

// `rows` must lie within chart.parts, as RowsFor ensures by clamping. Names, values and amounts
// run top down; the bar sets and the tips run bottom up, because the axis puts its first category
// at the bottom.
QChart* BarChart(const Chart& chart, Rows rows) {
    auto* qchart = new QChart;
    auto* gains = new QBarSet("Gewinn");
    auto* losses = new QBarSet("Verlust");
    gains->setColor(kGainColor);
    losses->setColor(kLossColor);
    gains->setPen(Qt::NoPen);
    losses->setPen(Qt::NoPen);
    QStringList names;  // top down
    std::vector<double> values;
    for (int i = rows.first; i < rows.first + rows.count; ++i) {
        const ChartPart& part = chart.parts[static_cast<std::size_t>(i)];
        names << Q(part.label);
        values.push_back(part.value);
    }
    for (auto v = values.rbegin(); v != values.rend(); ++v) {  // bottom up
        // Each row has an entry in both sets, with 0 in the one that does not apply, so that the
        // indexes stay aligned: -120 adds 0 to the gains and -120 to the losses. The stacked
        // series then draws one bar in the colour of its sign.
        gains->append(*v > 0 ? *v : 0.0);
        losses->append(*v < 0 ? *v : 0.0);
    }
    auto* series = new QHorizontalStackedBarSeries;
    series->append(gains);
    series->append(losses);
    series->setBarWidth(0.7);
    qchart->addSeries(series);
    auto* rowAxis = RowAxis(rows.count);
    auto* valueAxis = new QValueAxis;
    valueAxis->setTitleText(Q(chart.currency));
    // The chart must hold the series and the axes before attachAxis can join them.
    qchart->addAxis(rowAxis, Qt::AlignLeft);
    qchart->addAxis(valueAxis, Qt::AlignBottom);
    series->attachAxis(rowAxis);
    series->attachAxis(valueAxis);

    // By value: the chart shown may change while the tips live.
    std::vector<std::pair<QString, double>> rowsShown;  // bottom up, as the series
    // Counts down with the test before the decrement, since an unsigned index cannot go below 0.
    for (std::size_t i = values.size(); i-- > 0;)
        rowsShown.emplace_back(names[static_cast<qsizetype>(i)], values[i]);
    const auto tip = [rowsShown, currency = chart.currency](bool on, int index) {
        if (!on || index < 0 || index >= static_cast<int>(rowsShown.size()))
            return QToolTip::hideText();
        const auto& [label, value] = rowsShown[static_cast<std::size_t>(index)];
        ShowTip(label + "\n" + Amount(value, currency));
    };
    QObject::connect(series, &QAbstractBarSeries::hovered, series,
                     [tip](bool on, int index, QBarSet*) { tip(on, index); });

    // The amount at the end of each bar, in the program's number form.
    std::vector<QGraphicsSimpleTextItem*> amounts;
    for (double value : values) amounts.push_back(TextItem(qchart, Amount(value, chart.currency)));
    RowNames rowNames(qchart, names);
    // Taken from the whole chart and not from the rows shown, so scrolling does not change the
    // range of amounts the axis has to cover.
    const AxisSpan span = SpanOf(chart);
    OnResize(qchart, [qchart, valueAxis, values, amounts, rowNames, span,
                      currency = chart.currency](QSizeF size) mutable {
        const QFontMetricsF metrics(qchart->font());
        const double column = rowNames.Column(size.width());
        const double top = TitleSpace(qchart);
        const QRectF plot(kMargin + column, top,
                          std::max(1.0, size.width() - 2 * kMargin - column -
                                            HalfTick(metrics, WidestTick(span.low, span.high, ""))),
                          std::max(1.0, size.height() - top - AxisSpace(qchart) - kMargin));
        // Room beside the longest bars for their amounts: the widest amount
        // is the largest's.
        const double left =
            span.low < 0 ? metrics.horizontalAdvance(Amount(span.low, currency)) + 10 : 0;
        const double right =
            span.high > 0 ? metrics.horizontalAdvance(Amount(span.high, currency)) + 10 : 0;
        // The cap keeps at least 40 percent of the plot in the divisor below, however long the
        // amounts are.
        const double text = std::min(left + right, plot.width() * 0.6);
        // The amount one pixel stands for once the texts have their room. For a span of 0 to 1000
        // on 500 pixels with a text of 100, it is 1000 / 0.8 / 500 = 2.5; the axis then needs to
        // reach 1250, and the longest bar ends at pixel 400 with 100 left for its text.
        const double stretch =
            (span.high - span.low) / std::max(0.1, 1 - text / plot.width()) / plot.width();
        const AxisSpan room{span.low - (left > 0 ? left * stretch : 0),
                            span.high + (right > 0 ? right * stretch : 0)};
        const AxisScale scale = NiceScale(
            room, TicksFitting(metrics, WidestTick(room.low, room.high, ""), plot.width()));
        SetScale(valueAxis, scale, "");
        qchart->setPlotArea(plot);
        rowNames.Place(plot, column);
        const double pitch =
            plot.height() / static_cast<double>(std::max<std::size_t>(1, values.size()));
        // Has to use the very scale given to the axis and the plot area set above, or the amounts
        // would stand away from the ends of their bars.
        const auto xOf = [&](double v) {
            return plot.left() + (v - scale.low) / (scale.high - scale.low) * plot.width();
        };
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double end = xOf(values[i]);
            const QRectF box = amounts[i]->boundingRect();
            // Beside the bar's end, but never over the names or off the plot.
            const double x = values[i] < 0 ? std::max(end - box.width() - 4, plot.left() + 2)
                                           : std::min(end + 4, plot.right() - box.width() - 2);
            amounts[i]->setPos(
                x, plot.top() + (static_cast<double>(i) + 0.5) * pitch - box.height() / 2);
        }
    });
    qchart->legend()->hide();
    return qchart;
}

// Draws each row from low to high by stacking a visible bar on a transparent one: 80 and 130
// percent give a base of 80 and a span of 50. The marks are scatter points on the same value axis,
// with the row's number from the bottom as their y.
QChart* RangeChart(const Chart& chart, Rows rows) {
    auto* qchart = new QChart;
    auto* base = new QBarSet("");
    auto* span = new QBarSet("Tief bis Hoch");
    base->setColor(Qt::transparent);
    base->setPen(Qt::NoPen);
    span->setColor(kRangeColor);
    span->setPen(QPen(kRangeColor.darker(140)));
    auto* purchase = new QScatterSeries;
    auto* current = new QScatterSeries;
    auto* stop = new QScatterSeries;
    auto* target = new QScatterSeries;
    // One table for the series and the legend, so that a mark looks the same in both.
    const struct {
        QScatterSeries* series;
        const char* name;
        QColor color;
        QScatterSeries::MarkerShape shape;
    } marks[] = {
        {purchase, "Kaufkurs", Qt::black, QScatterSeries::MarkerShapeRectangle},
        {current, "Aktueller Kurs", QColor(0x1f, 0x4e, 0xa8), QScatterSeries::MarkerShapeCircle},
        {stop, "Stop", QColor(0xc0, 0x20, 0x20), QScatterSeries::MarkerShapeTriangle},
        {target, "Kursziel", QColor(0x20, 0x90, 0x30), QScatterSeries::MarkerShapeStar},
    };
    std::vector<LegendEntry> entries{{"Tief bis Hoch", kRangeColor}};
    entries.back().bar = true;
    for (const auto& m : marks) {
        m.series->setName(m.name);
        m.series->setColor(m.color);
        m.series->setBorderColor(m.color.darker(150));
        m.series->setMarkerShape(m.shape);
        m.series->setMarkerSize(11);
        entries.push_back({m.name, m.color, m.shape});
    }

    QStringList names;                     // top down
    // Points into `chart` and is used within this function only; the tips get copies.
    std::vector<const PriceRange*> shown;  // bottom up
    for (int i = rows.first; i < rows.first + rows.count; ++i)
        names << Q(chart.ranges[static_cast<std::size_t>(i)].label);
    for (int i = rows.first + rows.count - 1; i >= rows.first; --i) {  // bottom up
        const PriceRange& r = chart.ranges[static_cast<std::size_t>(i)];
        // The row's place before it is added, which is also its index in the bar sets: the lowest
        // row has 0.
        const double y = static_cast<double>(shown.size());
        shown.push_back(&r);
        const auto p = PercentsOf(r);
        if (!p) {  // without a purchase price nothing has a place on the axis
            // The empty pair holds the row's index; without it the bars of the rows above would
            // slip down by one.
            base->append(0.0);
            span->append(0.0);
            continue;
        }
        // The smaller value is the base and the difference is taken without its sign, so the bar
        // is right even if low and high are swapped.
        base->append(std::min(p->low, p->high));
        span->append(std::fabs(p->high - p->low));
        // The axis counts in percent of the purchase price, so this mark stands at 100 in each
        // row.
        purchase->append(100.0, y);
        current->append(p->current, y);
        if (p->stop) stop->append(*p->stop, y);
        if (p->target) target->append(*p->target, y);
    }
    auto* bars = new QHorizontalStackedBarSeries;
    bars->append(base);
    bars->append(span);
    bars->setBarWidth(0.45);
    qchart->addSeries(bars);
    for (const auto& m : marks) qchart->addSeries(m.series);

    auto* rowAxis = RowAxis(rows.count);
    auto* markAxis = new QValueAxis;  // the rows' places for the marks
    // A category is one unit wide and centred on its index, so this range puts a mark in the
    // middle of its bar: with 3 rows it runs from -0.5 to 2.5, and y = 0 falls in the centre of
    // the lowest band.
    markAxis->setRange(-0.5, static_cast<double>(shown.size()) - 0.5);
    markAxis->setVisible(false);
    auto* valueAxis = new QValueAxis;
    valueAxis->setTitleText("% des Kaufkurses");
    qchart->addAxis(rowAxis, Qt::AlignLeft);
    qchart->addAxis(markAxis, Qt::AlignRight);
    qchart->addAxis(valueAxis, Qt::AlignBottom);
    bars->attachAxis(rowAxis);
    bars->attachAxis(valueAxis);
    for (const auto& m : marks) {
        m.series->attachAxis(valueAxis);
        m.series->attachAxis(markAxis);
    }
    qchart->legend()->hide();

    // Copies, because the chart passed in may be replaced while the tips live. The order stays
    // bottom up to match the index that hovered reports.
    std::vector<PriceRange> rangesShown;
    for (const PriceRange* r : shown) rangesShown.push_back(*r);
    const auto tip = [rangesShown](bool on, int index) {
        if (!on || index < 0 || index >= static_cast<int>(rangesShown.size()))
            return QToolTip::hideText();
        const PriceRange& r = rangesShown[static_cast<std::size_t>(index)];
        QString text = Q(r.label) + "\nTief " + Q(ChartNumber(r.low)) + ", Hoch " +
                       Q(ChartNumber(r.high)) + "\nKaufkurs " + Q(ChartNumber(r.purchase)) +
                       ", Aktueller Kurs " + Q(ChartNumber(r.current));
        // A stop or a target of 0 counts as not given and gets no line.
        if (r.stop != 0) text += "\nStop " + Q(ChartNumber(r.stop));
        if (r.target != 0) text += "\nKursziel " + Q(ChartNumber(r.target));
        ShowTip(text);
    };
    QObject::connect(bars, &QAbstractBarSeries::hovered, bars,
                     [tip](bool on, int index, QBarSet*) { tip(on, index); });

    RowNames rowNames(qchart, names);
    auto legend = std::make_shared<Legend>(qchart, std::move(entries));
    const AxisSpan percents = SpanOf(chart);
    OnResize(qchart, [qchart, valueAxis, rowNames, legend, percents](QSizeF size) mutable {
        const QFontMetricsF metrics(qchart->font());
        const double column = rowNames.Column(size.width());
        const double top = TitleSpace(qchart);
        // Measured before the plot area, which has to end above the legend and the axis's numbers.
        const double legendHeight = legend->FlowHeight(size.width() - 2 * kMargin);
        const QRectF plot(
            kMargin + column, top,
            std::max(1.0, size.width() - 2 * kMargin - column -
                              HalfTick(metrics, WidestTick(0, percents.high * 1.1, " %"))),
            std::max(1.0, size.height() - top - AxisSpace(qchart) - legendHeight - kMargin));
        // A twentieth of the span, but at least half a percentage point, so that marks at the edge
        // are not cut: 60 to 140 becomes 56 to 144. The lower end stops at 0.
        const double margin = std::max(percents.high - percents.low, 10.0) * 0.05;
        const AxisSpan room{std::max(0.0, percents.low - margin), percents.high + margin};
        const AxisScale scale = NiceScale(
            room, TicksFitting(metrics, WidestTick(room.low, room.high, " %"), plot.width()));
        // The doubled sign is for the printf format; the measuring calls above take the plain " %"
        // as it will be shown.
        SetScale(valueAxis, scale, " %%");
        qchart->setPlotArea(plot);
        rowNames.Place(plot, column);
        // The legend in full below the axis, on more lines where it must.
        legend->PlaceFlow(QPointF(kMargin, size.height() - kMargin - legendHeight),
                          size.width() - 2 * kMargin);
    });
    return qchart;
}

// The lines in the order drawn; the level lines as the range marks of the
// same prices: purchase black, stop red, target green.
const QColor kLineColors[] = {QColor(0x1f, 0x4e, 0xa8), QColor(0x80, 0x80, 0x80),
                              QColor(0xd9, 0x73, 0x1c), QColor(0x1f, 0x6e, 0x3a),
                              QColor(0x8a, 0x3f, 0xa0)};
const QColor kLevelColors[] = {Qt::black, QColor(0xc0, 0x20, 0x20), QColor(0x20, 0x90, 0x30),
                               QColor(0x8a, 0x3f, 0xa0)};

template <std::size_t N>
QColor Cycled(const QColor (&colors)[N], std::size_t i) {
    return colors[i % N];
}

}  // namespace

QColor LineColor(std::size_t index) {
    return Cycled(kLineColors, index);
}

QColor LevelColor(std::size_t index) {
    return Cycled(kLevelColors, index);
}

namespace {

// A line chart without a point has nothing to draw but its notice.
bool ShowsNotice(const Chart& chart) {
    return !chart.notice.empty() || (chart.kind == ChartKind::Lines && !DaysOf(chart));
}

// The points of a line as they are drawn: finite, by day, percents in percent.
std::vector<LinePoint> DrawnPoints(const ChartLine& line) {
    std::vector<LinePoint> points;
    points.reserve(line.points.size());
    const double factor = line.axis == LineAxis::Percent ? 100.0 : 1.0;
    for (const LinePoint& p : line.points)
        if (std::isfinite(p.value)) points.push_back({p.day, p.value * factor});
    const auto byDay = [](const LinePoint& a, const LinePoint& b) { return a.day < b.day; };
    if (!std::is_sorted(points.begin(), points.end(), byDay))
        std::stable_sort(points.begin(), points.end(), byDay);
    return points;
}

// The span with a little room above and below, so that no line runs along
// the plot's frame; but not across 0, so that values above 0 keep an axis
// above 0. One value alone stands in the middle of a twentieth of it.
AxisSpan Padded(AxisSpan span) {
    const double size = std::max(std::fabs(span.low), std::fabs(span.high));
    if (span.high - span.low <= 1e-9 * size) {
        const double room = size > 0 ? size * 0.05 : 1;
        return {span.low - room, span.high + room};
    }
    const double room = (span.high - span.low) * 0.02;
    return {span.low >= 0 ? std::max(0.0, span.low - room) : span.low - room,
            span.high <= 0 ? std::min(0.0, span.high + room) : span.high + room};
}

QString LevelText(const LevelLine& level, const std::string& currency) {
    return Q(level.label) + " " + Amount(level.value, currency);
}

QChart* LineChart(const Chart& chart) {
    auto* qchart = new QChart;
    const DaySpan days = DaysOf(chart).value_or(DaySpan{});
    const std::optional<AxisSpan> amounts = LineSpanOf(chart, LineAxis::Amount);
    const std::optional<AxisSpan> percents = LineSpanOf(chart, LineAxis::Percent);
    // One day alone stands between the day before and the day after.
    const bool oneDay = days.last == days.first;
    const double from = days.first - (oneDay ? 1 : 0), to = days.last + (oneDay ? 1 : 0);

    // The axis draws the grid lines at the ticks; the dates are text items
    // of their own, kept inside the chart.
    auto* dateAxis = new QCategoryAxis;
    dateAxis->setLabelsVisible(false);
    dateAxis->setRange(from, to);
    dateAxis->setStartValue(from);
    qchart->addAxis(dateAxis, Qt::AlignBottom);
    QValueAxis* amountAxis = nullptr;
    QValueAxis* percentAxis = nullptr;
    if (amounts) {
        amountAxis = new QValueAxis;
        amountAxis->setTitleText(Q(chart.currency));
        qchart->addAxis(amountAxis, Qt::AlignLeft);
    }
    if (percents) {
        percentAxis = new QValueAxis;
        // The amount axis draws the grid; these ticks lie on its lines.
        percentAxis->setGridLineVisible(!amounts);
        qchart->addAxis(percentAxis, Qt::AlignRight);
    }

    // The points of every line as drawn, shared with the layout, which hands
    // each series what the plot's width shows.
    auto drawn = std::make_shared<std::vector<std::vector<LinePoint>>>();
    std::vector<QLineSeries*> series;
    std::vector<LegendEntry> entries;
    for (std::size_t i = 0; i < chart.lines.size(); ++i) {
        const ChartLine& line = chart.lines[i];
        drawn->push_back(DrawnPoints(line));
        auto* s = new QLineSeries;
        const QColor color = LineColor(i);
        QPen pen(color, 1.5);
        s->setPen(pen);
        s->setName(Q(line.label));
        // A line of one point is a dot.
        if (drawn->back().size() == 1) {
            s->setPointsVisible(true);
            s->setMarkerSize(6);
        }
        qchart->addSeries(s);
        s->attachAxis(dateAxis);
        // An axis without a finite value is not there; nor are its lines' points.
        if (QValueAxis* axis = line.axis == LineAxis::Percent ? percentAxis : amountAxis)
            s->attachAxis(axis);
        series.push_back(s);
        QString text = Q(line.label);
        if (amounts && percents && line.axis == LineAxis::Percent) text += " (rechte Achse)";
        entries.push_back({text, color});
        entries.back().line = true;

        const auto tip = [drawn, i, label = Q(line.label), percent = line.axis == LineAxis::Percent,
                          currency = chart.currency](const QPointF& at, bool on) {
            const std::vector<LinePoint>& points = (*drawn)[i];
            if (!on || points.empty()) return QToolTip::hideText();
            // The point of the day nearest the pointer.
            const auto next =
                std::lower_bound(points.begin(), points.end(), at.x(),
                                 [](const LinePoint& p, double day) { return p.day < day; });
            auto nearest = next == points.end() ? next - 1 : next;
            if (next != points.begin() && next != points.end() &&
                at.x() - (next - 1)->day < next->day - at.x())
                nearest = next - 1;
            ShowTip(label + "\n" + Q(DateTextOfDay(nearest->day)) + ": " +
                    (percent ? Percent(nearest->value) : Amount(nearest->value, currency)));
        };
        QObject::connect(s, &QXYSeries::hovered, s, tip);
    }

    std::vector<QGraphicsSimpleTextItem*> levelTexts;
    std::vector<double> levelValues;
    for (std::size_t i = 0; i < chart.levels.size(); ++i) {
        const LevelLine& level = chart.levels[i];
        if (level.value == 0 || !std::isfinite(level.value) || !amountAxis) continue;
        auto* s = new QLineSeries;
        QPen pen(LevelColor(i), 1.5, Qt::DashLine);
        s->setPen(pen);
        s->append({QPointF(from, level.value), QPointF(to, level.value)});
        qchart->addSeries(s);
        s->attachAxis(dateAxis);
        s->attachAxis(amountAxis);
        auto* text = TextItem(qchart, LevelText(level, chart.currency));
        text->setBrush(LevelColor(i));
        levelTexts.push_back(text);
        levelValues.push_back(level.value);
    }
    qchart->legend()->hide();

    auto legend = std::make_shared<Legend>(qchart, std::move(entries));
    auto dateTexts = std::make_shared<std::vector<QGraphicsSimpleTextItem*>>();
    OnResize(qchart, [qchart, dateAxis, amountAxis, percentAxis, amounts, percents, series, drawn,
                      levelTexts, levelValues, legend, dateTexts, from, to](QSizeF size) {
        const QFontMetricsF metrics(qchart->font());
        const double top = TitleSpace(qchart);
        const double legendHeight = legend->FlowHeight(size.width() - 2 * kMargin);
        const double height =
            std::max(1.0, size.height() - top - metrics.height() - 20 - legendHeight - kMargin);
        // A number on the value axes every three lines or more.
        const int mostTicks = std::max(2, static_cast<int>(height / (metrics.height() * 3)) + 1);
        AxisScale amountScale, percentScale;
        if (amounts && percents)
            std::tie(amountScale, percentScale) =
                TwinScales(Padded(*amounts), Padded(*percents), mostTicks);
        else if (amounts)
            amountScale = NiceScale(Padded(*amounts), mostTicks);
        else
            percentScale = NiceScale(Padded(*percents), mostTicks);
        // Room beside the plot for the widest number of each axis.
        const auto widest = [&metrics](const AxisScale& scale, const QString& suffix) {
            double w = 0;
            for (double v : {scale.low, scale.high})
                w = std::max(
                    w, metrics.horizontalAdvance(QString::number(v, 'f', scale.decimals) + suffix));
            return w;
        };
        const QString widestDate = QStringLiteral("00.00.00");
        double left = kMargin + HalfTick(metrics, widestDate);
        double right = kMargin + HalfTick(metrics, widestDate);
        if (amountAxis) {
            SetScale(amountAxis, amountScale, "");
            left = std::max(left, kMargin + widest(amountScale, "") + 12 + metrics.height() * 1.5);
        }
        if (percentAxis) {
            SetScale(percentAxis, percentScale, " %%");
            right = std::max(right, kMargin + widest(percentScale, " %") + 12);
        }
        const QRectF plot(left, top, std::max(1.0, size.width() - left - right), height);
        qchart->setPlotArea(plot);

        for (const QString& label : dateAxis->categoriesLabels()) dateAxis->remove(label);
        const std::vector<DateTick> ticks =
            DateTicks(static_cast<int>(from), static_cast<int>(to),
                      TicksFitting(metrics, widestDate, plot.width()));
        for (const DateTick& tick : ticks) dateAxis->append(Q(tick.text), tick.day);
        dateAxis->setStartValue(from);
        dateAxis->setRange(from, to);
        for (QGraphicsSimpleTextItem* text : *dateTexts) delete text;
        dateTexts->clear();
        // Under its tick, but not under the amounts left of the plot nor
        // beyond the percents right of it or the chart's edge.
        const double rightmost = percentAxis ? plot.right() : size.width() - kMargin;
        for (const DateTick& tick : ticks) {
            auto* text = TextItem(qchart, Q(tick.text));
            const double width = text->boundingRect().width();
            const double x = plot.left() + (tick.day - from) / (to - from) * plot.width();
            text->setPos(std::max(plot.left(), std::min(x - width / 2, rightmost - width)),
                         plot.bottom() + 6);
            dateTexts->push_back(text);
        }

        // Each series gets the points its columns show, in one call.
        const int columns =
            std::max(1, static_cast<int>(std::ceil(plot.width() * qApp->devicePixelRatio())));
        for (std::size_t i = 0; i < series.size(); ++i) {
            const std::vector<LinePoint> shown =
                ReducedPoints((*drawn)[i], static_cast<int>(from), static_cast<int>(to), columns);
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(shown.size()));
            for (const LinePoint& p : shown) points.append(QPointF(p.day, p.value));
            series[i]->replace(points);
        }

        // The levels' names at the right end of their lines, above them,
        // moved apart where levels lie close.
        std::vector<std::size_t> order(levelTexts.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return levelValues[a] > levelValues[b]; });
        double below = plot.top();  // the lowest edge of the names placed so far
        for (const std::size_t i : order) {
            const double y = plot.bottom() - (levelValues[i] - amountScale.low) /
                                                 (amountScale.high - amountScale.low) *
                                                 plot.height();
            const QRectF box = levelTexts[i]->boundingRect();
            const double at = std::max(plot.top(), std::min(std::max(y - box.height() - 1, below),
                                                            plot.bottom() - box.height()));
            levelTexts[i]->setPos(plot.right() - box.width() - 4, at);
            below = at + box.height();
        }
        legend->PlaceFlow(QPointF(kMargin, size.height() - kMargin - legendHeight),
                          size.width() - 2 * kMargin);
    });
    return qchart;
}

QChart* BuildChart(const Chart& chart, Rows rows) {
    QChart* qchart = nullptr;
    switch (chart.kind) {
        case ChartKind::Pie:
            qchart = PieChart(chart);
            break;
        case ChartKind::Bars:
            qchart = BarChart(chart, rows);
            break;
        case ChartKind::Ranges:
            qchart = RangeChart(chart, rows);
            break;
        case ChartKind::Lines:
            qchart = LineChart(chart);
            break;
    }
    qchart->setTitle(Q(chart.title));
    QFont title = qchart->titleFont();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.25);
    qchart->setTitleFont(title);
    qchart->setBackgroundRoundness(0);
    return qchart;
}

Rows RowsFor(const Chart& chart, int first, int height) {
    if (RowCount(chart) == 0) return {};
    const int total = RowCount(chart);
    const int count = std::min(total, RowsFitting(height));
    return {std::clamp(first, 0, std::max(0, total - count)), count};
}

// Paints the chart, or its notice, on a painter of width x height.
void Paint(QPainter& painter, const Chart& chart, int width, int height) {
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    if (ShowsNotice(chart)) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, Q(chart.notice));
        return;
    }
    QGraphicsScene scene;
    QChart* qchart = BuildChart(chart, {0, RowCount(chart)});  // every row
    scene.addItem(qchart);
    qchart->setGeometry(QRectF(0, 0, width, height));
    // The chart lays itself out from posted events, as it would on the
    // screen; no input is taken meanwhile.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
}

}  // namespace

// The chart view and the notice label share the space beside the scroll bar, and Rebuild shows one
// of the two. A changed scroll value rebuilds the chart, which is why code that adjusts the bar
// itself blocks its signals.
ChartView::ChartView(QWidget* parent) : QWidget(parent) {
    view_ = new QChartView(this);
    view_->setRenderHint(QPainter::Antialiasing);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    notice_ = new QLabel(this);
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(notice_, 1);
    layout->addWidget(scroll_);
    notice_->hide();
    scroll_->hide();
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { Rebuild(); });
}

// An equal chart changes nothing and keeps the scroll position; a different one starts at its
// first row.
void ChartView::SetChart(const Chart& chart) {
    if (chart == chart_ && view_->chart()) return;
    chart_ = chart;
    // Without the block, setValue would trigger a Rebuild of its own just before the one below.
    scroll_->blockSignals(true);
    scroll_->setValue(0);
    scroll_->blockSignals(false);
    Rebuild();
}

int ChartView::FirstRow() const {
    return scroll_->value();
}

int ChartView::RowsShown() const {
    return RowsFor(chart_, scroll_->value(), height()).count;
}

// The scroll bar limits the row to its range, and a value that differs from the present one leads
// to Rebuild through valueChanged.
void ChartView::ScrollTo(int row) {
    scroll_->setValue(row);
}

void ChartView::Rebuild() {
    const bool drawn = !ShowsNotice(chart_);
    notice_->setText(Q(chart_.notice));
    notice_->setVisible(!drawn);
    view_->setVisible(drawn);
    const Rows rows = RowsFor(chart_, scroll_->value(), height());
    const int hidden = RowCount(chart_) - rows.count;
    scroll_->blockSignals(true);
    scroll_->setRange(0, std::max(0, hidden));
    scroll_->setPageStep(std::max(1, rows.count));
    scroll_->blockSignals(false);
    scroll_->setVisible(drawn && hidden > 0);
    QChart* old = view_->chart();
    view_->setChart(drawn ? BuildChart(chart_, rows) : new QChart);
    delete old;
}

void ChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // More or fewer rows fit; and a chart laid out at a fixed plot area
    // keeps its first background, so every size gets a chart of its own.
    Rebuild();
}

void ChartView::wheelEvent(QWheelEvent* event) {
    if (!scroll_->isVisible()) return QWidget::wheelEvent(event);
    // One notch of a wheel is 120 units and moves three rows; turning up is positive and lowers
    // the value. A delta of -240 gives -2 steps and moves 6 rows down.
    const int steps = event->angleDelta().y() / 120;
    scroll_->setValue(scroll_->value() - steps * 3);
    event->accept();
}

// Svg gives the text of an SVG file, any other format the bytes of a PNG file. The result is empty
// when the width or height is not positive or the PNG cannot be written.
QByteArray RenderChart(const Chart& chart, Picture::Format format, int width, int height) {
    if (width <= 0 || height <= 0) return {};
    // Every row with its name: a picture of many rows grows in height.
    height = PictureHeight(chart, height);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == Picture::Format::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle(Q(chart.title));
        QPainter painter(&svg);
        Paint(painter, chart, width, height);
        // The generator writes its text when the painter ends, so `bytes` can be searched and
        // changed only after this.
        painter.end();
        // The generator gives the size in millimetres at its resolution;
        // in pixels, every viewer shows the picture at the size asked for.
        static const QRegularExpression size(R"(<svg width="[0-9.]+mm" height="[0-9.]+mm")");
        // The size stands in the opening tag, so the start of the text is enough. The match gives
        // positions in characters and replace takes bytes; they agree because just the ASCII
        // declaration comes before the tag. Without a match the text stays as generated.
        const QString head = QString::fromUtf8(bytes.left(200));
        const QRegularExpressionMatch match = size.match(head);
        if (match.hasMatch())
            bytes.replace(
                match.capturedStart(), match.capturedLength(),
                QStringLiteral("<svg width=\"%1\" height=\"%2\"").arg(width).arg(height).toUtf8());
        return bytes;
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Paint(painter, chart, width, height);
    }
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace falbrix::platform::qt
