/*
 * Copies the UTC fields into a SYSTEMTIME, has Windows convert it to local time and copies the
 * result back; a refused conversion gives nothing.
 */
#include <windows.h>

#include "local_time.h"

namespace agenda {

std::optional<CivilTime> local_time_of_utc(const CivilTime& utc) {
    // Zeroed because the weekday and milliseconds are not set below.
    SYSTEMTIME u{};
    u.wYear = static_cast<WORD>(utc.year);
    u.wMonth = static_cast<WORD>(utc.month);
    u.wDay = static_cast<WORD>(utc.day);
    u.wHour = static_cast<WORD>(utc.hour);
    u.wMinute = static_cast<WORD>(utc.minute);
    u.wSecond = static_cast<WORD>(utc.second);
    SYSTEMTIME local{};
    // The current time zone, with the summer-time rule of that year.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &u, &local)) return std::nullopt;
    return CivilTime{local.wYear, local.wMonth,  local.wDay,
                     local.wHour, local.wMinute, local.wSecond};
}

}  // namespace agenda
