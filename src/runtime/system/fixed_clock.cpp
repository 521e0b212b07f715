/*
 * Moves a FixedClock by turning its time of day into milliseconds, splitting off whole days and
 * letting the calendar types carry those into month and year.
 */
#include <chrono>

#include "runtime/system/clock.h"

namespace rt::system {

namespace {

constexpr long long kMillisecondsPerDay = 24LL * 60 * 60 * 1000;

// Rounds down where plain division rounds towards zero, so a step back past midnight leaves a rest
// that is not negative. From 00:00:00.00, -1 hundredth gives -10 ms, hence day -1 and rest
// 86399990, which is 23:59:59.99.
long long floor_div(long long a, long long b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

void FixedClock::advance(long long hundredths) {
    using namespace std::chrono;
    const long long of_day =
        ((t_.hour * 60LL + t_.minute) * 60 + t_.second) * 1000 + t_.millisecond + hundredths * 10;
    const long long days = floor_div(of_day, kMillisecondsPerDay);
    long long rest = of_day - days * kMillisecondsPerDay;

    if (days != 0) {
        const sys_days date{year_month_day{year{t_.year}, month{static_cast<unsigned>(t_.month)},
                                           day{static_cast<unsigned>(t_.day)}}};
        const year_month_day moved{date + std::chrono::days{days}};
        t_.year = static_cast<int>(moved.year());
        t_.month = static_cast<int>(static_cast<unsigned>(moved.month()));
        t_.day = static_cast<int>(static_cast<unsigned>(moved.day()));
    }
    t_.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    t_.second = static_cast<int>(rest % 60);
    rest /= 60;
    t_.minute = static_cast<int>(rest % 60);
    t_.hour = static_cast<int>(rest / 60);
}

}  // namespace rt::system
