#include "platform/qt/frames.h"

#include <QAction>
#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>

#include "platform/qt/picture_button.h"

namespace falbrix::platform::qt {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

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
            QObject::connect(action, &QAction::triggered, menu, [&window, id] {
                if (!window.Ended()) window.UserMenu(id);
            });
            menu->addAction(action);
        }
    }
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
    auto* canvas = new QWidget(this);
    view_ = std::make_unique<WindowView>(host, window, canvas);
    setFixedSize(canvas->size());
    view_->onEnded = [this](int result) { done(result); };
    view_->onCaption = [this] { setWindowTitle(Q(window_.Caption())); };
}

DialogFrame::~DialogFrame() = default;

void DialogFrame::reject() {
    if (!window_.Ended()) window_.UserCancel();
}

void DialogFrame::closeEvent(QCloseEvent* event) {
    if (!window_.Ended()) window_.UserCancel();
    if (window_.Ended())
        event->accept();
    else
        event->ignore();
}

MainFrame::MainFrame(QtHost& host, Window& window) : window_(window) {
    setWindowTitle(Q(window.Caption()));
    setWindowIcon(WindowIcon(window));
    if (!window.Template().menu.empty())
        AddItems(menuBar(), GetMenu(window.Template().menu).menus, window);
    auto* canvas = new QWidget(this);
    view_ = std::make_unique<WindowView>(host, window, canvas);
    setCentralWidget(canvas);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    view_->onEnded = [this](int result) {
        hide();
        if (onEnded) onEnded(result);
    };
    view_->onCaption = [this] { setWindowTitle(Q(window_.Caption())); };
}

MainFrame::~MainFrame() = default;

QAction* MainFrame::MenuAction(int id) const {
    for (QAction* action : menuBar()->findChildren<QAction*>())
        if (!action->isSeparator() && !action->menu() && action->data().toInt() == id)
            return action;
    return nullptr;
}

void MainFrame::closeEvent(QCloseEvent* event) {
    if (!window_.Ended() && window_.CanClose()) window_.EndDialog(0);
    if (window_.Ended())
        event->accept();
    else
        event->ignore();
}

}  // namespace falbrix::platform::qt
