/*
 * Serves a control's lines to Qt's views on demand and tells them what changed. After the window's
 * lines change, Sync must run, because the views go by rows_ until then.
 */
#include "platform/qt/lines_model.h"

namespace falbrix::platform::qt {

LinesModel::LinesModel(const Window& window, int id, QObject* parent)
    : QAbstractListModel(parent),
      window_(window),
      id_(id),
      rows_(static_cast<int>(window.Lines(id).size())) {}

int LinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant LinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const auto& lines = window_.Lines(id_);
    const auto row = static_cast<std::size_t>(index.row());
    // The window may already hold fewer lines than rows_ before Sync has run.
    if (row >= lines.size()) return {};
    return QString::fromStdString(lines[row]);
}

void LinesModel::Sync() {
    const int count = static_cast<int>(window_.Lines(id_).size());
    if (count == rows_ + 1) {
        // One line added, as a refill line by line does it.
        beginInsertRows(QModelIndex(), rows_, rows_);
        rows_ = count;
        endInsertRows();
        // The earlier lines may differ too: going from 3 to 4 lines inserts row 3, then reports
        // rows 0 to 2 as changed. A first line has none before it.
        if (count > 1) emit dataChanged(index(0), index(count - 2));
    } else if (count != rows_) {
        beginResetModel();
        rows_ = count;
        endResetModel();
    } else if (count > 0) {
        // Same count: the texts may have been replaced.
        emit dataChanged(index(0), index(count - 1));
    }
}

}  // namespace falbrix::platform::qt
