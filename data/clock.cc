/*
 * Answers date and tick queries from the operating system, and holds the one program-wide clock
 * that callers read and replace through a shared pointer.
 */
#include "data/clock.h"

#include <chrono>
#include <ctime>

namespace falbrix {

CalendarDate SystemClock::Today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // std::tm counts months from 0 and years from 1900: 11 and 126 become December 2026.
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

long long SystemClock::TickMilliseconds() const {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so differences stay usable as
    // pauses.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

std::shared_ptr<const Clock>& Installed() {
    static std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace

const Clock& CurrentClock() {
    // The reference is good only while this clock stays installed; SetClock may destroy the object
    // behind it.
    return *Installed();
}

void SetClock(std::shared_ptr<const Clock> clock) {
    Installed() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace falbrix
