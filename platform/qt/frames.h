// The two kinds of top-level window a template is shown in: a modal dialog,
// and the main window with its menu.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "platform/qt/window_view.h"

class QAction;

namespace falbrix::platform::qt {

class QtHost;

// The window's icon: its template's, or the program's.
QIcon WindowIcon(const Window& window);

class DialogFrame : public QDialog {
  public:
    DialogFrame(QtHost& host, Window& window, QWidget* parent);
    ~DialogFrame() override;
    WindowView& View() { return *view_; }

  protected:
    // Escape and the close button are the window's Cancel; the dialog closes
    // when the window has ended, not before.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // A dialog without a title bar draws its own edge.
    void paintEvent(QPaintEvent* event) override;

  private:
    Window& window_;
    std::unique_ptr<WindowView> view_;  // goes before the widgets it watches
};

class MainFrame : public QMainWindow {
  public:
    MainFrame(QtHost& host, Window& window);
    ~MainFrame() override;
    WindowView& View() { return *view_; }
    // The menu item with this command id, or nullptr.
    QAction* MenuAction(int id) const;

    std::function<void(int)> onEnded;

  protected:
    // The close button asks the window's CanClose.
    void closeEvent(QCloseEvent* event) override;

  private:
    Window& window_;
    std::unique_ptr<WindowView> view_;
};

}  // namespace falbrix::platform::qt
