/*
 * Plays a user against the Qt host by sending mouse and key events to real widgets, and reads
 * state back from those widgets. The functions in user send an event and then process pending
 * ones, so its effects are in place when the caller looks. QtDriver turns control ids into widgets
 * through its host and the window last given to Show, so Show has to come before any call that
 * needs a window. Messages of the host end up in messages_, already answered, until TakeMessages
 * empties it.
 */
#include "qt_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>

namespace falbrix::testing {

using platform::Answer;
using platform::MessageSpec;

namespace user {

void ClickAt(QWidget* widget, QPoint position) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, position);
    QApplication::processEvents();
}

void Click(QWidget* widget) {
    if (auto* list = qobject_cast<QAbstractItemView*>(widget)) {
        // Below the last line, where a click selects nothing.
        QWidget* viewport = list->viewport();
        // An item view gets its mouse events on the viewport, not on the view itself. With a
        // viewport of 100 by 60, bottomRight is (99, 59) and the click lands at (97, 57).
        ClickAt(viewport, viewport->rect().bottomRight() - QPoint(2, 2));
        return;
    }
    // Qt counts a press on these only inside the style's click area, so the middle of a wide
    // control with a short text could miss it.
    if (qobject_cast<QRadioButton*>(widget) || qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(widget);
        const auto element = qobject_cast<QRadioButton*>(widget) ? QStyle::SE_RadioButtonIndicator
                                                                 : QStyle::SE_CheckBoxIndicator;
        ClickAt(widget, widget->style()->subElementRect(element, &option, widget).center());
        return;
    }
    ClickAt(widget, widget->rect().center());
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    // With no focused widget the active window gets the key, so Escape still works there. With
    // neither, the key is dropped.
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();
}

void TypeKeys(const QString& text) {
    for (const QChar c : text) {
        // The target is looked up again for each character because a key may move the focus. Once
        // nothing has the focus, the rest of the text is dropped.
        QWidget* target = QApplication::focusWidget();
        if (!target) return;
        // Qt's key codes are the upper-case Latin-1 codes; other characters
        // come as text with no key of their own, as from an input method.
        const ushort code = c.toUpper().unicode();
        // For 'a' the code is 0x41, which is Key_A, while the event's text stays the lower-case
        // 'a'. The euro sign, 0x20AC, is past Latin-1 and goes out as Key_unknown with its text.
        const auto key = code < 0x100 ? static_cast<Qt::Key>(code) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
    }
    QApplication::processEvents();
}

bool Activate(QWidget* window) {
    window->show();
    window->activateWindow();
    // False when the window has not become active within Qt's default timeout.
    return QTest::qWaitForWindowActive(window);
}

}  // namespace user

QtDriver::QtDriver() {
    host_.SetMessageHandler([this](platform::Window*, const MessageSpec& message) {
        messages_.push_back(message);
        return message.buttons == platform::Buttons::YesNo ? Answer::Yes : Answer::Ok;
    });
}

QtDriver::~QtDriver() = default;

void QtDriver::Show(platform::Window& window) {
    // Only borrowed: the window has to live as long as the driver is asked about it.
    window_ = &window;
    QWidget* frame = host_.Open(window);
    EXPECT_TRUE(user::Activate(frame)) << "the window never became active";
}

std::vector<MessageSpec> QtDriver::TakeMessages() {
    return std::exchange(messages_, {});
}

// A missing widget is recorded as a failure without ending the test, so callers still have to
// handle null.
QWidget* QtDriver::Widget(int id) {
    QWidget* w = host_.ControlWidget(*window_, id);
    EXPECT_NE(w, nullptr) << "no widget for control " << id;
    return w;
}

void QtDriver::Focus(int id) {
    if (QWidget* w = Widget(id)) user::Click(w);
}

void QtDriver::Click(int id) {
    if (QWidget* w = Widget(id)) user::Click(w);
}

void QtDriver::Type(int id, const std::string& text) {
    QWidget* w = Widget(id);
    if (!w) return;
    user::Click(w);
    // Without this stop the keys would go into whichever field kept the focus.
    if (QApplication::focusWidget() != w) return;  // the focus did not come
    // Replace the text as a user does: select all, delete, type.
    user::Key(Qt::Key_A, Qt::ControlModifier);
    // The separate delete matters for an empty text, where TypeKeys sends nothing and the field
    // must still end up empty.
    user::Key(Qt::Key_Backspace);
    user::TypeKeys(QString::fromStdString(text));
}

void QtDriver::Tab() {
    user::Key(Qt::Key_Tab);
}

void QtDriver::SelectLine(int id, int index) {
    auto* view = qobject_cast<QAbstractItemView*>(Widget(id));
    ASSERT_NE(view, nullptr);
    const QModelIndex line = view->model()->index(index, 0);
    // Scrolling comes first, as the rectangle of a line out of view lies outside the viewport and
    // the click would miss it.
    view->scrollTo(line);
    user::ClickAt(view->viewport(), view->visualRect(line).center());
}

std::string QtDriver::ShownText(int id) {
    QWidget* w = Widget(id);
    // A null widget fails all these casts too and so ends in the failure below.
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText().toStdString();
    ADD_FAILURE() << "control " << id << " shows no text";
    return {};
}

bool QtDriver::ShownChecked(int id) {
    auto* button = qobject_cast<QAbstractButton*>(Widget(id));
    EXPECT_NE(button, nullptr);
    return button && button->isChecked();
}

bool QtDriver::ShownVisible(int id) {
    QWidget* w = Widget(id);
    // Qt calls a widget visible only when its ancestors are shown as well, so controls of a hidden
    // frame count as not visible.
    return w && w->isVisible();
}

bool QtDriver::ShownEnabled(int id) {
    QWidget* w = Widget(id);
    return w && w->isEnabled();
}

std::vector<std::string> QtDriver::ShownLines(int id) {
    std::vector<std::string> lines;
    auto* view = qobject_cast<QAbstractItemView*>(Widget(id));
    if (!view) return lines;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines.push_back(model->index(row, 0).data().toString().toStdString());
    return lines;
}

int QtDriver::ShownSelection(int id) {
    auto* view = qobject_cast<QAbstractItemView*>(Widget(id));
    // -2 means that there is no list under this id, -1 a list with nothing selected.
    if (!view) return -2;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int QtDriver::ShownFocus() {
    return host_.ControlId(*window_, QApplication::focusWidget());
}

std::string QtDriver::ShownCaption() {
    QWidget* frame = host_.Frame(*window_);
    // A window without a frame gives an empty caption.
    return frame ? frame->windowTitle().toStdString() : std::string();
}

}  // namespace falbrix::testing
