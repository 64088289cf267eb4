/*
 * Keeps the last value and maximum given to SetProgress, which schedules a repaint; paintEvent
 * then turns them into pixels through FilledWidth.
 */
#include "platform/qt/progress_bar.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace falbrix::platform::qt {

ProgressBar::ProgressBar(const QColor& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

void ProgressBar::SetProgress(int value, int maximum) {
    if (value == value_ && maximum == maximum_) return;
    value_ = value;
    maximum_ = maximum;
    update();
}

int ProgressBar::FilledWidth() const {
    // Also the initial state: no maximum yet means an empty bar, and no division by zero.
    if (maximum_ <= 0) return 0;
    const double share = std::clamp(static_cast<double>(value_) / maximum_, 0.0, 1.0);
    return static_cast<int>(std::lround(width() * share));
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom edges just beyond the rectangle, hence the -1.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // The fill starts inside the outline and never covers its far side.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    // FilledWidth counts the outline too: at width 200 a full bar gives 200, cut here to 198.
    const int filled = std::min(FilledWidth(), inside.width());
    if (filled > 0)
        painter.fillRect(QRect(inside.topLeft(), QSize(filled, inside.height())), fill_);
}

}  // namespace falbrix::platform::qt
