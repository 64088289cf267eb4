// The one source of today's date. Tests and the command-line tool fix it.
#pragma once

#include <memory>

namespace falbrix {

struct CalendarDate {
    int day = 1;
    int month = 1;
    int year = 2000;  // four digits
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual CalendarDate Today() const = 0;
    // Milliseconds from an arbitrary start, for pauses such as the start picture.
    virtual long long TickMilliseconds() const = 0;
};

class SystemClock final : public Clock {
  public:
    CalendarDate Today() const override;
    long long TickMilliseconds() const override;
};

class FixedClock final : public Clock {
  public:
    explicit FixedClock(CalendarDate today) : today_(today) {}
    CalendarDate Today() const override { return today_; }
    long long TickMilliseconds() const override { return ticks_; }
    void Set(CalendarDate today) { today_ = today; }
    void Advance(long long milliseconds) { ticks_ += milliseconds; }

  private:
    CalendarDate today_;
    long long ticks_ = 0;
};

// The program-wide clock; the system clock unless replaced.
const Clock& CurrentClock();
// Replaces the program-wide clock; nullptr restores the system clock.
void SetClock(std::shared_ptr<const Clock> clock);

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
  public:
    explicit ScopedClock(std::shared_ptr<const Clock> clock) { SetClock(std::move(clock)); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace falbrix
