/*
 * Converts between LocalTime and its fixed-width text form. Parsing checks the length and
 * separators first, then the digits, then the ranges, and gives a value only when all of them
 * hold. Formatting does no checks and drops what is finer than a hundredth, so 987 ms is written
 * as .98 and read back as 980.
 */
#include "runtime/system/clock.h"

#include <charconv>
#include <cstdio>

namespace rt::system {

namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1 to 12, since it indexes the table with m - 1.
int month_length(int y, int m) {
    static constexpr int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : kLen[m - 1];
}

}  // namespace

std::optional<LocalTime> parse_local_time(std::string_view s) {
    // AAAA-MM-JJTHH:MM:SS, 19 characters, or 22 with the hundredths the journal writes (.cc).
    if ((s.size() != 19 && (s.size() != 22 || s[19] != '.')) || s[4] != '-' || s[7] != '-' ||
        (s[10] != 'T' && s[10] != ' ') || s[13] != ':' || s[16] != ':') {
        return std::nullopt;
    }
    // The digits are checked first because from_chars alone would take "-5" as a number and stop
    // quietly after the 1 of "1x".
    auto number = [&](std::size_t at, std::size_t n, int& out) {
        for (std::size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
        }
        std::from_chars(s.data() + at, s.data() + at + n, out);
        return true;
    };
    LocalTime t;
    if (!number(0, 4, t.year) || !number(5, 2, t.month) || !number(8, 2, t.day) ||
        !number(11, 2, t.hour) || !number(14, 2, t.minute) || !number(17, 2, t.second)) {
        return std::nullopt;
    }
    if (int hundredths = 0; s.size() == 22) {
        if (!number(20, 2, hundredths)) return std::nullopt;
        t.millisecond = hundredths * 10;
    }
    // The month is tested before month_length() uses it as an index.
    if (t.year < 1801 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > month_length(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) {
        return std::nullopt;
    }
    return t;
}

std::string format_local_time(const LocalTime& t) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond / 10);
    return buf;
}

}  // namespace rt::system
