#include "platform/progress_dialog.h"

#include <algorithm>

namespace falbrix::platform {

namespace {

// 1234567 as "1.234.567", as German texts group digits.
std::string Grouped(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ".");
    return n < 0 ? "-" + digits : digits;
}

// A bar holds int: large counts are scaled down to parts of a thousand.
constexpr int kBarSteps = 1000;

}  // namespace

ProgressDialog::ProgressDialog(Host& host, Window* owner, std::string caption, std::string unit,
                               Work work)
    : Window(host, "FORTSCHR", owner),
      caption_(std::move(caption)),
      unit_(std::move(unit)),
      work_(std::move(work)) {}

std::string ProgressDialog::CountText(long long done, long long all, std::string_view unit) {
    return Grouped(done) + " von " + Grouped(all) + " " + std::string(unit);
}

void ProgressDialog::SetupWindow() {
    SetCaption(caption_);
    SetText(kCount, CountText(0, 0, unit_));
    SetProgress(kBar, 0, kBarSteps);
}

void ProgressDialog::WindowShown() {
    if (running_ || Ended()) return;
    running_ = true;
    work_(*this);
    running_ = false;
    EndDialog(cancelled_ ? kIdCancel : kIdOk);
}

bool ProgressDialog::Report(long long done, long long all, std::string_view current) {
    SetText(kCount, CountText(done, all, unit_));
    if (Text(kCurrent) != current) SetText(kCurrent, current);
    const long long shown = all > 0 ? std::clamp(done, 0LL, all) * kBarSteps / all : 0;
    SetProgress(kBar, static_cast<int>(shown), kBarSteps);
    host().DispatchPending(*this);
    return !cancelled_;
}

bool ProgressDialog::Wait() {
    host().DispatchWhileWaiting(*this);
    return !cancelled_;
}

void ProgressDialog::Command(int id) {
    if (id == kCancel) Cancel();
}

void ProgressDialog::Cancel() {
    // Pressed between two steps: the work sees it at its next report and
    // ends the dialog itself.
    cancelled_ = true;
    if (!running_ && !Ended()) EndDialog(kIdCancel);
}

}  // namespace falbrix::platform
