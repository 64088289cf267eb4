/*
 * Watches for the active modal widget on each timer tick, records its title and any message box
 * text, and hands it to the answer callback.
 */
#include "qt_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace falbrix::testing {

void ModalAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog still open on the next tick is skipped. Since last_ is a QPointer, it clears when
    // its widget dies, so a new dialog at the same address counts as new.
    if (!modal || !modal->isVisible() || modal == last_) return;
    last_ = modal;
    ++answered_;
    std::string seen = modal->windowTitle().toStdString();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) seen += ": " + box->text().toStdString();
    seen_.push_back(seen);
    answer_(modal);
}

std::function<void(QWidget*)> ClickBoxButton(const QString& text) {
    return [text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) return;
        for (QAbstractButton* button : box->buttons())
            if (text.isEmpty() ? button == box->defaultButton() : button->text() == text) {
                button->click();
                return;
            }
    };
}

}  // namespace falbrix::testing
