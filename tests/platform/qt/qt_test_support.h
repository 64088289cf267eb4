// Helpers of the Qt tests: a window that records what reaches it, and an
// answerer for the modal dialogs a test opens for real.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace falbrix::testing {

// A window on any template that records its commands, focus gains, double
// clicks and selections, with the contract's input rules when asked.
class RecordingWindow : public platform::Window {
  public:
    RecordingWindow(platform::Host& host, std::string_view templateName,
                    std::function<void(RecordingWindow&)> setup = {})
        : Window(host, templateName), setup_(std::move(setup)) {}

    std::vector<int> commands;
    std::vector<int> focusGained;
    std::vector<int> doubleClicks;
    std::vector<int> selections;
    std::function<void(int)> onCommand;  // runs after the command is recorded
    bool canClose = true;

    bool CanClose() override { return canClose; }

  protected:
    void SetupWindow() override {
        if (setup_) setup_(*this);
    }
    void Command(int id) override {
        commands.push_back(id);
        if (onCommand) onCommand(id);
    }
    void FocusGained(int id) override { focusGained.push_back(id); }
    void DoubleClicked(int id) override { doubleClicks.push_back(id); }
    void SelectionChanged(int id) override { selections.push_back(Selection(id)); }

  private:
    std::function<void(RecordingWindow&)> setup_;
};

// Answers every modal widget that comes up while it lives: it polls the
// application's modal widget and hands each new one to `answer` once.
class ModalAnswerer {
  public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }
    int Answered() const { return answered_; }
    const std::vector<std::string>& Seen() const { return seen_; }

  private:
    void Poll();

    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    QPointer<QWidget> last_;
    int answered_ = 0;
    std::vector<std::string> seen_;  // window titles and, for message boxes, texts
};

// Clicks the message box's button with this text (its default when empty).
std::function<void(QWidget*)> ClickBoxButton(const QString& text = {});

}  // namespace falbrix::testing
