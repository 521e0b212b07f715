#pragma once
// The local clock and the user's regional long-date setting.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// "AAAA-MM-JJTHH:MM:SS" (a blank may stand for the T), with or without ".cc" hundredths as
// format_local_time writes them; nothing when malformed, before 1801 or not a real date. The form
// in which a time is handed to a program on its command line or in its environment.
std::optional<LocalTime> parse_local_time(std::string_view text);

// "2025-03-03T10:00:00.00".
std::string format_local_time(const LocalTime& t);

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

// The French long-date pattern: weekday, day, month name, year.
inline constexpr std::string_view kFrenchLongDatePattern = "dddd d MMMM yyyy";

// The user's long-date pattern in the usual letter notation (dddd d MMMM yyyy, quotes for text),
// in Windows-1252. Windows: the user's regional setting. Linux: the one-line file
// $XDG_CONFIG_HOME/rappelette/date-longue (or ~/.config/rappelette/date-longue), else the French
// pattern. See docs/long-date.md.
std::string long_date_pattern();

}  // namespace rt::system
