/*
 * Puts a platform window on screen and carries the user's actions back to it. Both frames build a
 * WindowView on a new canvas and hook its onEnded and onCaption. Menu picks and the close button
 * go to the Window, and its ended state decides whether a frame may close. The Window is held by
 * reference, so it must outlive its frame.
 */
#include "platform/qt/frames.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>

#include "platform/qt/picture_button.h"

namespace falbrix::platform::qt {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Calls itself for nested popups; an item that is no separator and has no children becomes a
// command. Each action and popup is owned by the menu it is added to.
void AddItems(QWidget* menu, const std::vector<MenuItem>& items, Window& window) {
    for (const MenuItem& item : items) {
        if (item.separator) {
            auto* separator = new QAction(menu);
            separator->setSeparator(true);
            menu->addAction(separator);
        } else if (!item.items.empty()) {
            auto* popup = new QMenu(Q(item.text), menu);
            AddItems(popup, item.items, window);
            menu->addAction(popup->menuAction());
        } else {
            auto* action = new QAction(Q(item.text), menu);
            action->setData(item.id);
            const int id = item.id;
            // The id is copied because the lambda outlives the loop's item. A window that has
            // ended gets no more commands.
            QObject::connect(action, &QAction::triggered, menu, [&window, id] {
                if (!window.Ended()) window.UserMenu(id);
            });
            menu->addAction(action);
        }
    }
}

// The frame's flags for the template's style; the size is set where the
// canvas is placed.
void ApplyStyle(QWidget* frame, const WindowStyle& style) {
    // Without a title bar the window has no close button either: Escape and
    // its own buttons close it.
    if (!style.titleBar) frame->setWindowFlag(Qt::FramelessWindowHint);
}

}  // namespace

QIcon WindowIcon(const Window& window) {
    const std::string& name = window.Template().icon;
    return QIcon(PicturePath(name.empty() ? QString("DEPOT") : Q(name)));
}

DialogFrame::DialogFrame(QtHost& host, Window& window, QWidget* parent)
    : QDialog(parent), window_(window) {
    setWindowTitle(Q(window.Caption()));
    setWindowIcon(WindowIcon(window));
    ApplyStyle(this, window.Style());
    auto* canvas = new QWidget(this);
    view_ = std::make_unique<WindowView>(host, window, canvas);
    if (window.Style().resizable) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(canvas);
        // Without a title bar, the window manager offers no edge to pull.
        setSizeGripEnabled(!window.Style().titleBar);
        resize(canvas->size());
    } else {
        setFixedSize(canvas->size());
    }
    view_->onEnded = [this](int result) { done(result); };
    view_->onCaption = [this] { setWindowTitle(Q(window_.Caption())); };
}

DialogFrame::~DialogFrame() = default;

void DialogFrame::reject() {
    // QDialog::reject is not called, since it would close the dialog at once. The dialog goes away
    // through done() when the view reports the end.
    if (!window_.Ended()) window_.UserCancel();
}

void DialogFrame::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (window_.Style().titleBar) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws one pixel past the given width and height, so a frame 200 pixels wide
    // passes 199 to keep its right edge visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void DialogFrame::closeEvent(QCloseEvent* event) {
    if (!window_.Ended()) window_.UserCancel();
    // The state is asked again because the window may still be running after UserCancel; ignoring
    // the event then keeps the dialog open.
    if (window_.Ended())
        event->accept();
    else
        event->ignore();
}

MainFrame::MainFrame(QtHost& host, Window& window) : window_(window) {
    setWindowTitle(Q(window.Caption()));
    setWindowIcon(WindowIcon(window));
    ApplyStyle(this, window.Style());
    if (!window.Template().menu.empty())
        AddItems(menuBar(), GetMenu(window.Template().menu).menus, window);
    auto* canvas = new QWidget(this);
    view_ = std::make_unique<WindowView>(host, window, canvas);
    setCentralWidget(canvas);
    // The constraint holds the whole frame at its layout's size, menu bar included, where fixing
    // the frame to the canvas size would leave the menu bar out.
    if (!window.Style().resizable) layout()->setSizeConstraint(QLayout::SetFixedSize);
    view_->onEnded = [this](int result) {
        hide();
        if (onEnded) onEnded(result);
    };
    view_->onCaption = [this] { setWindowTitle(Q(window_.Caption())); };
}

MainFrame::~MainFrame() = default;

QAction* MainFrame::MenuAction(int id) const {
    // The search reaches into submenus and the first match wins. Separators and popup entries
    // carry no id, which toInt() reads as 0, so they are skipped lest a search for 0 return one.
    for (QAction* action : menuBar()->findChildren<QAction*>())
        if (!action->isSeparator() && !action->menu() && action->data().toInt() == id)
            return action;
    return nullptr;
}

void MainFrame::closeEvent(QCloseEvent* event) {
    // A refusal from CanClose leaves the window running, and the event is then ignored below.
    if (!window_.Ended() && window_.CanClose()) window_.EndDialog(0);
    if (window_.Ended())
        event->accept();
    else
        event->ignore();
}

}  // namespace falbrix::platform::qt
