// A progress bar as the old programs drew one by hand: a black outline, and
// inside it a solid fill from the left, value / maximum of the width.
#pragma once

#include <QColor>
#include <QWidget>

namespace falbrix::platform::qt {

class ProgressBar : public QWidget {
  public:
    ProgressBar(const QColor& fill, QWidget* parent);

    void SetProgress(int value, int maximum);
    // The filled width in pixels, rounded to the nearest one.
    int FilledWidth() const;
    QColor Fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_;
    int value_ = 0, maximum_ = 0;
};

}  // namespace falbrix::platform::qt
