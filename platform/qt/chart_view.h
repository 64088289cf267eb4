// The chart control of the Qt host, drawn with Qt Charts: a pie, bars,
// price ranges or lines from the platform's Chart, or its notice instead.
// Bars and ranges show as many rows as the height allows and scroll through
// the rest, so 32,767 positions draw no more than a page of them; a line
// hands Qt Charts no more points than the plot's width can show.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QWidget>

#include "platform/chart.h"
#include "platform/print_device.h"

class QLabel;
class QScrollBar;

class QChart;
class QChartView;

namespace falbrix::platform::qt {

class ChartView : public QWidget {
  public:
    explicit ChartView(QWidget* parent);

    void SetChart(const Chart& chart);
    const Chart& Shown() const { return chart_; }
    // The first row shown and how many fit, for bars and ranges.
    int FirstRow() const;
    int RowsShown() const;
    // Moves to the row (bars and ranges).
    void ScrollTo(int row);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void Rebuild();

    Chart chart_;
    QChartView* view_;
    QScrollBar* scroll_;
    QLabel* notice_;
};

// The colour of a line chart's line and of its level line at an index.
QColor LineColor(std::size_t index);
QColor LevelColor(std::size_t index);

// The chart as the window draws it on width x height pixels, with every row
// of bars and ranges (higher where they need it), as the bytes of a PNG or SVG file; empty when the
// drawing fails. Needs a QApplication.
QByteArray RenderChart(const Chart& chart, Picture::Format format, int width, int height);

}  // namespace falbrix::platform::qt
