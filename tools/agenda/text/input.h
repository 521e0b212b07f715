#pragma once
// Reading the values a user types: dates, record numbers, durations. Messages are French UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "parsed.h"
#include "runtime/system/clock.h"

namespace agenda {

// JJ/MM/AAAA or AAAA-MM-JJ (day and month may have one digit), surrounding blanks allowed.
// The result is a day serial; a date that does not exist is refused.
Parsed<std::int32_t> parse_date(std::string_view text);

// A date as spreadsheets write it in a CSV file: what parse_date takes, and JJ/MM/AA, the year
// in two digits (what a spreadsheet with date recognition writes): 00 to 69 are 2000 to 2069,
// 70 to 99 are 1970 to 1999.
Parsed<std::int32_t> parse_spreadsheet_date(std::string_view text);
inline constexpr int kTwoDigitPivot = 70;  // from here on, 19xx

// A whole decimal number in the signed 32-bit range, optional sign, nothing else.
Parsed<std::int32_t> parse_integer(std::string_view text);

// A record number: a whole number from 1 up.
Parsed<std::int32_t> parse_record_number(std::string_view text);

// A re-check interval in hundredths of a second: "0", or days, hours, minutes and seconds as in
// 2j, 1h30, 1h30m, 45m, 90s, 2h05m10s, 1m30 (a bare number after h means minutes, after m
// seconds), a decimal last part (1,5h or 1.5h), or a clock's H:MM[:SS] (01:30).
Parsed<std::int32_t> parse_duration(std::string_view text);

// "1 h 30 min", "45 min", "1 min 30,25 s"; from a day on, the days too: "51 h, soit 2 jours 3 h".
// "0" for zero and below.
std::string format_duration(std::int32_t hundredths);

// RAPPELETTE_HORLOGE as the reminder's journal reads it: AAAA-MM-JJTHH:MM:SS (a blank may stand
// for the T), with or without .cc hundredths; the instant must exist.
Parsed<rt::system::LocalTime> parse_clock(std::string_view text);

// JJ/MM/AAAA for a serial that is a date, "série N" for one that is not.
std::string format_date(std::int32_t serial);

// "540000 centièmes de seconde", "1 centième de seconde": the raw value of an interval, with the
// singular French gives 0 and 1 (and -1).
std::string hundredths_text(std::int32_t hundredths);

// A piece of user input made safe to quote in a message: at most `max` characters, invalid or
// control bytes shown as '?'.
std::string printable(std::string_view text, std::size_t max = 40);

}  // namespace agenda
