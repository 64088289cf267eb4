// The lines of a list or combo box, read straight from the control model:
// nothing is copied, and replacing every line is one model reset however
// many lines there are.
#pragma once

#include <QAbstractListModel>

#include "platform/window.h"

namespace falbrix::platform::qt {

class LinesModel : public QAbstractListModel {
  public:
    LinesModel(const Window& window, int id, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The window's lines of this control have changed (or may have).
    void Sync();

  private:
    const Window& window_;
    int id_;
    // The count the views know; it follows the window's lines in Sync.
    int rows_ = 0;
};

}  // namespace falbrix::platform::qt
