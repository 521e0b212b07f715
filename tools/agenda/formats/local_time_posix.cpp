/*
 * Converts a UTC date and time to seconds since the epoch, then lets the C library apply the local
 * zone.
 */
#include <chrono>
#include <ctime>
#include <limits>

#include "local_time.h"

namespace agenda {

std::optional<CivilTime> local_time_of_utc(const CivilTime& utc) {
    using namespace std::chrono;
    const year_month_day date{year{utc.year}, month{static_cast<unsigned>(utc.month)},
                              day{static_cast<unsigned>(utc.day)}};
    // Refuses dates such as 31 April; the time of day is not checked.
    if (!date.ok()) return std::nullopt;
    // 2 January 1970 at 01:00:00 gives 86400 + 3600 = 90000.
    const long long seconds = sys_days{date}.time_since_epoch().count() * 86'400LL +
                              utc.hour * 3'600LL + utc.minute * 60LL + utc.second;
    if (seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max()) {
        return std::nullopt;
    }
    const auto t = static_cast<std::time_t>(seconds);
    // localtime_r need not look at TZ again by itself; tzset makes it follow a change.
    tzset();
    std::tm local{};
    if (!localtime_r(&t, &local)) return std::nullopt;
    // tm counts years from 1900 and months from 0.
    return CivilTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace agenda
