#pragma once
// The journal's clock: starts at a given local time and moves only when told to, so that an
// hour's wait runs in an instant and a test decides exactly when each tick comes.

#include <optional>
#include <string_view>

#include "runtime/system/clock.h"

namespace rt::ui::journal {

class VirtualClock {
public:
    explicit VirtualClock(system::LocalTime start);
    system::LocalTime now() const;
    long long elapsed() const noexcept { return elapsed_; }  // hundredths since the start
    void advance(long long hundredths) noexcept;
    void advance_to(long long elapsed) noexcept;  // never backwards

private:
    long long start_day_;         // days since 1970-01-01
    long long start_hundredths_;  // since midnight
    long long elapsed_ = 0;
    // The last reading, for the time it was made at: the daily scan reads the clock for every
    // record while the time stands still, and the date is then not taken apart again.
    mutable long long read_at_ = -1;
    mutable system::LocalTime read_;
};

// "AAAA-MM-JJTHH:MM:SS" (a blank may stand for the T), with or without ".cc" hundredths as
// format_local_time writes them; nothing when malformed or not a real date.
std::optional<system::LocalTime> parse_local_time(std::string_view text);

// "2025-03-03T10:00:00.00".
std::string format_local_time(const system::LocalTime& t);

}  // namespace rt::ui::journal
