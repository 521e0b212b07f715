#pragma once
// Days of notice in the exchange formats: an iCalendar alarm (VALARM) whose trigger is a whole
// number of days before the event's start, and the CSV's optional fourth column.

#include <optional>
#include <string>
#include <string_view>

namespace agenda {

// The days before the start that a VALARM's TRIGGER gives (its value, and its RELATED and
// VALUE parameters, empty when absent): 1 to 365 for "-P3D", "-P1W", "-P2DT0H"; nothing for a
// trigger at a time of day, after the start, at the start, relative to the end, or absolute.
std::optional<int> alarm_days_before(std::string_view value, std::string_view related,
                                     std::string_view value_type);

// The CSV's fourth column: empty for none, or 0 to 365.
std::optional<int> csv_advance_field(std::string_view field);

}  // namespace agenda
