// FORTSCHR: a long operation with its progress. The work runs once the
// dialog is on the screen; it reports how far it got (a count of all, the
// item at hand), which redraws the dialog and lets the user's input
// through, so that "Abbrechen" is seen between two steps. The dialog ends
// with OK when the work is done, with Cancel when it was stopped.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace falbrix::platform {

class ProgressDialog : public Window {
  public:
    static constexpr int kCount = 3401;  // "12 von 200 Zeilen"
    static constexpr int kBar = 3402;
    static constexpr int kCancel = 3403;   // "Abbrechen"
    static constexpr int kCurrent = 3404;  // the item at hand

    // The work gets the dialog to report to; `unit` names what is counted
    // ("Zeilen", "Wertpapiere").
    using Work = std::function<void(ProgressDialog&)>;
    ProgressDialog(Host& host, Window* owner, std::string caption, std::string unit, Work work);

    // Shows `done` of `all` and the item at hand, then lets waiting input
    // through. False once the user pressed "Abbrechen": the work stops.
    bool Report(long long done, long long all, std::string_view current = {});
    // What is counted from the next report on ("MB", then "Zeilen").
    void SetUnit(std::string unit) { unit_ = std::move(unit); }
    // Lets the user's input through while the work waits between two of
    // its steps (for an answer over the network) without counting a step:
    // a script's next action waits for the next Report. False once the
    // user pressed "Abbrechen".
    bool Wait();
    bool Cancelled() const { return cancelled_; }

    // The count as the dialog shows it: "1.234 von 5.000 Zeilen".
    static std::string CountText(long long done, long long all, std::string_view unit);

  protected:
    void SetupWindow() override;
    void WindowShown() override;
    void Command(int id) override;
    void Cancel() override;
    void Ok() override {}  // Enter does not end the work

  private:
    std::string caption_;
    std::string unit_;
    Work work_;
    bool running_ = false;
    bool cancelled_ = false;
};

}  // namespace falbrix::platform
