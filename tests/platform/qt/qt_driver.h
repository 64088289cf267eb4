// The host contract's driver for the Qt host: it acts as the user through
// the widgets (mouse clicks, key presses, clicks on list lines) and reads back
// what the widgets show. Message boxes are answered with OK or Yes and kept.
#pragma once

#include <QPoint>
#include <QString>

#include "host_contract.h"
#include "platform/qt/qt_host.h"

class QWidget;

namespace falbrix::testing {

// Acts of a user on any Qt window, shared by the driver and the other tests.
namespace user {
// A left click where a user would click the widget: the indicator of a
// radio button or check box, the empty end of a list, else the middle.
void Click(QWidget* widget);
void ClickAt(QWidget* widget, QPoint position);
// Types text into whatever has the keyboard focus, one key per character.
void TypeKeys(const QString& text);
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Shows a top-level widget and waits until it is the active window.
bool Activate(QWidget* window);
}  // namespace user

class QtDriver : public HostDriver {
  public:
    QtDriver();
    ~QtDriver() override;

    platform::qt::QtHost& qtHost() { return host_; }
    platform::Host& host() override { return host_; }
    void Show(platform::Window& window) override;
    std::vector<platform::MessageSpec> TakeMessages() override;

    void Type(int id, const std::string& text) override;
    void Focus(int id) override;
    void Click(int id) override;
    void Tab() override;
    void SelectLine(int id, int index) override;

    std::string ShownText(int id) override;
    bool ShownChecked(int id) override;
    bool ShownVisible(int id) override;
    bool ShownEnabled(int id) override;
    std::vector<std::string> ShownLines(int id) override;
    int ShownSelection(int id) override;
    int ShownFocus() override;
    std::string ShownCaption() override;

    QWidget* Widget(int id);

  private:
    platform::qt::QtHost host_;
    platform::Window* window_ = nullptr;
    std::vector<platform::MessageSpec> messages_;
};

}  // namespace falbrix::testing
