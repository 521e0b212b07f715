#pragma once
// The local clock and the user's regional long-date setting.

#include <memory>
#include <string>

namespace rt::system {

struct LocalTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The wall-clock time of the user's time zone (never universal time).
    virtual LocalTime now() = 0;
};

// The system's local time.
std::unique_ptr<Clock> make_system_clock();

// A clock that stands still until told otherwise; for tests.
class FixedClock final : public Clock {
public:
    explicit FixedClock(LocalTime t) : t_(t) {}
    LocalTime now() override { return t_; }
    void set(LocalTime t) { t_ = t; }
    // Moves the time on by `hundredths` (may cross midnight; the date follows).
    void advance(long long hundredths);

private:
    LocalTime t_;
};

// The user's long-date pattern in the usual letter notation (dddd d MMMM yyyy, quotes for text).
// Windows: the user's regional setting. Linux: see docs/architecture.md ("Long date").
std::string long_date_pattern();

}  // namespace rt::system
