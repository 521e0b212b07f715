#pragma once
// The journal's clock: starts at a given local time and moves only when told to, so that an
// hour's wait runs in an instant and a test decides exactly when each tick comes.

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

}  // namespace rt::ui::journal
