#include "platform/qt/chart_view.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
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

namespace falbrix::platform::qt {

namespace {

// Shortened labels: the whole one is in the tool tip.
constexpr std::size_t kPieLabelCharacters = 22;
constexpr std::size_t kRowLabelCharacters = 20;
constexpr int kRowHeight = 22;    // pixels per bar or range row
constexpr int kChartFrame = 110;  // title, axis and legend around the rows

// Gains dark, losses light: told apart without colour vision too.
const QColor kGainColor(0x1f, 0x6e, 0x3a);
const QColor kLossColor(0xf2, 0xa6, 0x8c);
const QColor kRangeColor(0xb8, 0xc8, 0xe0);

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
    const int hue = count > 0 ? index * 360 / count : 0;
    return QColor::fromHsv(hue % 360, 150, index % 2 ? 210 : 245);
}

void ShowTip(const QString& text) {
    QToolTip::showText(QCursor::pos(), text);
}

QChart* PieChart(const Chart& chart) {
    auto* qchart = new QChart;
    auto* series = new QPieSeries(qchart);
    const double total = TotalOf(chart);
    const int count = static_cast<int>(chart.parts.size());
    for (int i = 0; i < count; ++i) {
        const ChartPart& part = chart.parts[static_cast<std::size_t>(i)];
        const double share = ShareOf(part.value, total);
        // A part not above 0 has no slice; its share is 0.
        auto* slice =
            series->append(Q(ShortLabel(part.label, kPieLabelCharacters)) + "  " + Percent(share),
                           std::max(part.value, 0.0));
        slice->setColor(PartColor(i, count));
        slice->setLabelVisible(share >= 1.0);
        const QString tip =
            Q(part.label) + "\n" + Amount(part.value, chart.currency) + "\n" + Percent(share);
        QObject::connect(slice, &QPieSlice::hovered, slice, [tip](bool on) {
            if (on)
                ShowTip(tip);
            else
                QToolTip::hideText();
        });
    }
    series->setPieSize(0.62);
    qchart->addSeries(series);
    qchart->legend()->hide();
    return qchart;
}

// The rows first..first+count of bars or ranges, the first at the top.
struct Rows {
    int first = 0, count = 0;
};

QBarCategoryAxis* RowAxis(const QStringList& labels) {
    auto* axis = new QBarCategoryAxis;
    axis->append(labels);
    return axis;
}

QChart* BarChart(const Chart& chart, Rows rows) {
    auto* qchart = new QChart;
    auto* gains = new QBarSet("Gewinn");
    auto* losses = new QBarSet("Verlust");
    gains->setColor(kGainColor);
    losses->setColor(kLossColor);
    gains->setPen(Qt::NoPen);
    losses->setPen(Qt::NoPen);
    QStringList labels;
    // The axis of every row, so that scrolling keeps the scale.
    double low = 0, high = 0;
    for (const ChartPart& part : chart.parts) {
        low = std::min(low, part.value);
        high = std::max(high, part.value);
    }
    std::vector<const ChartPart*> shown;
    for (int i = rows.first + rows.count - 1; i >= rows.first; --i) {  // bottom up
        const ChartPart& part = chart.parts[static_cast<std::size_t>(i)];
        shown.push_back(&part);
        labels << Q(ShortLabel(part.label, kRowLabelCharacters));
        gains->append(part.value > 0 ? part.value : 0.0);
        losses->append(part.value < 0 ? part.value : 0.0);
    }
    auto* series = new QHorizontalStackedBarSeries;
    series->append(gains);
    series->append(losses);
    series->setBarWidth(0.7);
    qchart->addSeries(series);
    auto* rowAxis = RowAxis(labels);
    auto* valueAxis = new QValueAxis;
    const double margin = std::max(high - low, 1.0) * 0.18;  // room for the amounts
    valueAxis->setRange(low < 0 ? low - margin : 0.0, high > 0 ? high + margin : 0.0);
    valueAxis->applyNiceNumbers();
    valueAxis->setLabelFormat("%.2f");
    valueAxis->setTitleText(Q(chart.currency));
    qchart->addAxis(rowAxis, Qt::AlignLeft);
    qchart->addAxis(valueAxis, Qt::AlignBottom);
    series->attachAxis(rowAxis);
    series->attachAxis(valueAxis);

    // By value: the chart shown may change while the tips live.
    std::vector<std::pair<QString, double>> rowsShown;
    for (const ChartPart* part : shown) rowsShown.emplace_back(Q(part->label), part->value);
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
    for (const ChartPart* part : shown) {
        auto* text = new QGraphicsSimpleTextItem(Amount(part->value, chart.currency), qchart);
        text->setZValue(10);
        amounts.push_back(text);
    }
    std::vector<double> values;
    for (const ChartPart* part : shown) values.push_back(part->value);
    const auto place = [qchart, series, values, amounts] {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double value = values[i];
            const QPointF end =
                qchart->mapToPosition(QPointF(value, static_cast<double>(i)), series);
            const QRectF box = amounts[i]->boundingRect();
            const double x = value < 0 ? end.x() - box.width() - 4 : end.x() + 4;
            amounts[i]->setPos(x, end.y() - box.height() / 2);
        }
    };
    QObject::connect(qchart, &QChart::plotAreaChanged, qchart, place);
    qchart->legend()->hide();
    return qchart;
}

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
    for (const auto& m : marks) {
        m.series->setName(m.name);
        m.series->setColor(m.color);
        m.series->setBorderColor(m.color.darker(150));
        m.series->setMarkerShape(m.shape);
        m.series->setMarkerSize(11);
    }

    // One axis for every row, so that scrolling keeps the scale.
    double low = 100, high = 100;
    for (const PriceRange& r : chart.ranges) {
        const auto p = PercentsOf(r);
        if (!p) continue;
        for (double x :
             {p->low, p->high, p->current, p->stop.value_or(100), p->target.value_or(100)}) {
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
    QStringList labels;
    std::vector<const PriceRange*> shown;
    for (int i = rows.first + rows.count - 1; i >= rows.first; --i) {  // bottom up
        const PriceRange& r = chart.ranges[static_cast<std::size_t>(i)];
        const double y = static_cast<double>(shown.size());
        shown.push_back(&r);
        labels << Q(ShortLabel(r.label, kRowLabelCharacters));
        const auto p = PercentsOf(r);
        if (!p) {  // without a purchase price nothing has a place on the axis
            base->append(0.0);
            span->append(0.0);
            continue;
        }
        base->append(std::min(p->low, p->high));
        span->append(std::fabs(p->high - p->low));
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

    auto* rowAxis = RowAxis(labels);
    auto* markAxis = new QValueAxis;  // the rows' places for the marks
    markAxis->setRange(-0.5, static_cast<double>(shown.size()) - 0.5);
    markAxis->setVisible(false);
    auto* valueAxis = new QValueAxis;
    const double margin = std::max(high - low, 10.0) * 0.05;
    valueAxis->setRange(std::max(0.0, low - margin), high + margin);
    valueAxis->setLabelFormat("%.0f %%");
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
    // The transparent base is no entry of the legend.
    qchart->legend()->markers(bars).first()->setVisible(false);
    qchart->legend()->setAlignment(Qt::AlignBottom);

    std::vector<PriceRange> rangesShown;
    for (const PriceRange* r : shown) rangesShown.push_back(*r);
    const auto tip = [rangesShown](bool on, int index) {
        if (!on || index < 0 || index >= static_cast<int>(rangesShown.size()))
            return QToolTip::hideText();
        const PriceRange& r = rangesShown[static_cast<std::size_t>(index)];
        QString text = Q(r.label) + "\nTief " + Q(ChartNumber(r.low)) + ", Hoch " +
                       Q(ChartNumber(r.high)) + "\nKaufkurs " + Q(ChartNumber(r.purchase)) +
                       ", Aktueller Kurs " + Q(ChartNumber(r.current));
        if (r.stop != 0) text += "\nStop " + Q(ChartNumber(r.stop));
        if (r.target != 0) text += "\nKursziel " + Q(ChartNumber(r.target));
        ShowTip(text);
    };
    QObject::connect(bars, &QAbstractBarSeries::hovered, bars,
                     [tip](bool on, int index, QBarSet*) { tip(on, index); });
    return qchart;
}

int RowCount(const Chart& chart) {
    return static_cast<int>(chart.kind == ChartKind::Ranges ? chart.ranges.size()
                                                            : chart.parts.size());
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
    if (chart.kind == ChartKind::Pie) return {};
    const int total = RowCount(chart);
    const int count = std::min(total, RowsFitting(height));
    return {std::clamp(first, 0, std::max(0, total - count)), count};
}

// Paints the chart, or its notice, on a painter of width x height.
void Paint(QPainter& painter, const Chart& chart, int width, int height) {
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    if (!chart.notice.empty()) {
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, Q(chart.notice));
        return;
    }
    QGraphicsScene scene;
    QChart* qchart = BuildChart(chart, RowsFor(chart, 0, height));
    scene.addItem(qchart);
    qchart->setGeometry(QRectF(0, 0, width, height));
    // The chart lays itself out from posted events, as it would on the
    // screen; no input is taken meanwhile.
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
    scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
}

}  // namespace

int RowsFitting(int height) {
    return std::max(3, (height - kChartFrame) / kRowHeight);
}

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

void ChartView::SetChart(const Chart& chart) {
    if (chart == chart_ && view_->chart()) return;
    chart_ = chart;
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

void ChartView::ScrollTo(int row) {
    scroll_->setValue(row);
}

void ChartView::Rebuild() {
    const bool drawn = chart_.notice.empty();
    notice_->setText(Q(chart_.notice));
    notice_->setVisible(!drawn);
    view_->setVisible(drawn);
    const Rows rows = RowsFor(chart_, scroll_->value(), height());
    const int hidden = chart_.kind == ChartKind::Pie ? 0 : RowCount(chart_) - rows.count;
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
    if (chart_.kind != ChartKind::Pie) Rebuild();  // more or fewer rows fit
}

void ChartView::wheelEvent(QWheelEvent* event) {
    if (!scroll_->isVisible()) return QWidget::wheelEvent(event);
    const int steps = event->angleDelta().y() / 120;
    scroll_->setValue(scroll_->value() - steps * 3);
    event->accept();
}

QByteArray RenderChart(const Chart& chart, Picture::Format format, int width, int height) {
    if (width <= 0 || height <= 0) return {};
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
        painter.end();
        // The generator gives the size in millimetres at its resolution;
        // in pixels, every viewer shows the picture at the size asked for.
        static const QRegularExpression size(R"(<svg width="[0-9.]+mm" height="[0-9.]+mm")");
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
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        Paint(painter, chart, width, height);
    }
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace falbrix::platform::qt
