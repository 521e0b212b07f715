/*
 * Turns a start time and a count of elapsed hundredths into a calendar reading. The constructor
 * splits the start into a day number and hundredths since midnight, dropping what is finer than a
 * hundredth. The advancing calls move only the elapsed count, and now() adds it to the start and
 * works out the date again when the sum has changed.
 */
#include "runtime/ui/journal/virtual_clock.h"

namespace rt::ui::journal {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long days_from_civil(long long y, long long m, long long d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Years run from March here, so that the leap day comes last: 1970-01-01 counts as year 1969,
    // era 4, day 306, and the function returns 0.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

constexpr long long kDay = 8'640'000;

}  // namespace

VirtualClock::VirtualClock(system::LocalTime start)
    : start_day_(days_from_civil(start.year, start.month, start.day)),
      start_hundredths_(((start.hour * 60LL + start.minute) * 60LL + start.second) * 100LL +
                        start.millisecond / 10) {}

system::LocalTime VirtualClock::now() const {
    const long long total = start_hundredths_ + elapsed_;
    if (total == read_at_) return read_;
    // Past midnight the surplus goes to the day: 23:59:59.50 plus 100 hundredths is 8640050, one
    // day more and 50 left, read as 00:00:00.500.
    long long day = start_day_ + total / kDay;
    long long h = total % kDay;
    system::LocalTime t;
    civil_from_days(day, t.year, t.month, t.day);
    t.millisecond = static_cast<int>(h % 100) * 10;
    h /= 100;
    t.second = static_cast<int>(h % 60);
    h /= 60;
    t.minute = static_cast<int>(h % 60);
    t.hour = static_cast<int>(h / 60);
    read_at_ = total;
    read_ = t;
    return t;
}

void VirtualClock::advance(long long hundredths) noexcept {
    if (hundredths > 0) elapsed_ += hundredths;
}

void VirtualClock::advance_to(long long elapsed) noexcept {
    if (elapsed > elapsed_) elapsed_ = elapsed;
}

}  // namespace rt::ui::journal
