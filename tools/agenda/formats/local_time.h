#pragma once
// The system's time zone, asked for one thing: what the local clock read at a UTC instant.
// std::chrono::zoned_time would say it, but the standard library we build with lacks it.

#include <optional>

namespace agenda {

struct CivilTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
};

// The local date and time at the UTC instant `utc`, by the rules of the user's time zone
// (summer time included); nothing when the system cannot tell.
std::optional<CivilTime> local_time_of_utc(const CivilTime& utc);

// The same question, as the iCalendar reader takes it (tests give it a fixed offset).
using LocalTimeOfUtc = std::optional<CivilTime> (*)(const CivilTime& utc);

}  // namespace agenda
