// Counts the paints of the widget it filters the events of.
#pragma once

#include <QEvent>
#include <QObject>

namespace falbrix {

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace falbrix
