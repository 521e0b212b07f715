/*
 * Checks two clocks: one that moves only when told to, against hand-written calendar dates, and
 * the system clock, against plain ranges. The calendar test sets a FixedClock to one LocalTime,
 * advances it by a number of hundredths and compares all seven fields with the expected time. On a
 * mismatch both times are printed in full, so a failure can be read without a debugger.
 */
#include "runtime/system/clock.h"

#include <gtest/gtest.h>

namespace {

using rt::system::FixedClock;
using rt::system::LocalTime;

bool same(const LocalTime& a, const LocalTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.millisecond == b.millisecond;
}

std::string show(const LocalTime& t) {
    // The usual form takes 23 characters and the zero byte. An odd field value could need more,
    // and snprintf would then cut the text.
    char s[40];
    std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return s;
}

TEST(FixedClock, AdvanceMovesTheDateAlongTheCalendar) {
    struct Case {
        LocalTime from;
        // Hundredths of a second: 100 is a second, 360'000 an hour, 8'640'000 a day. Negative
        // values go back.
        long long hundredths;
        LocalTime to;
    };
    // The same one-day step from 28 February lands on the 29th in 2000 but on 1 March in 1900,
    // which is not a leap year. 257 ms plus one hundredth gives 267, so the odd milliseconds are
    // kept and not rounded.
    const Case cases[] = {
        {{2005, 2, 5, 9, 5, 30, 250}, 100, {2005, 2, 5, 9, 5, 31, 250}},
        {{2005, 2, 5, 9, 5, 30, 257}, 1, {2005, 2, 5, 9, 5, 30, 267}},
        {{2005, 2, 5, 23, 59, 59, 990}, 1, {2005, 2, 6, 0, 0, 0, 0}},
        {{2005, 2, 28, 23, 59, 59, 0}, 100, {2005, 3, 1, 0, 0, 0, 0}},
        {{2004, 2, 28, 23, 0, 0, 0}, 360'000, {2004, 2, 29, 0, 0, 0, 0}},
        {{2000, 2, 28, 12, 0, 0, 0}, 8'640'000, {2000, 2, 29, 12, 0, 0, 0}},
        {{1900, 2, 28, 12, 0, 0, 0}, 8'640'000, {1900, 3, 1, 12, 0, 0, 0}},
        {{2005, 12, 31, 23, 59, 0, 0}, 6'000, {2006, 1, 1, 0, 0, 0, 0}},
        {{2005, 1, 30, 0, 0, 0, 0}, 8'640'000LL * 30, {2005, 3, 1, 0, 0, 0, 0}},
        {{2005, 1, 1, 0, 0, 0, 0}, -1, {2004, 12, 31, 23, 59, 59, 990}},
        {{2005, 3, 1, 0, 0, 0, 5}, -8'640'000, {2005, 2, 28, 0, 0, 0, 5}},
        {{2005, 6, 15, 10, 0, 0, 0}, 0, {2005, 6, 15, 10, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        FixedClock clock(c.from);
        clock.advance(c.hundredths);
        EXPECT_TRUE(same(clock.now(), c.to))
            << show(c.from) << " + " << c.hundredths << " gave " << show(clock.now());
    }
}

TEST(FixedClock, StandsStillUntilMoved) {
    FixedClock clock({2005, 2, 5, 9, 5, 30, 250});
    EXPECT_TRUE(same(clock.now(), clock.now()));
    clock.set({2010, 1, 1, 0, 0, 0, 0});
    EXPECT_EQ(clock.now().year, 2010);
}

TEST(SystemClock, GivesAPlausibleLocalTime) {
    auto clock = rt::system::make_system_clock();
    const LocalTime t = clock->now();
    EXPECT_GE(t.year, 2020);
    EXPECT_LE(t.year, 9999);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_GE(t.day, 1);
    EXPECT_LE(t.day, 31);
    EXPECT_GE(t.hour, 0);
    EXPECT_LE(t.hour, 23);
    EXPECT_GE(t.minute, 0);
    EXPECT_LE(t.minute, 59);
    EXPECT_GE(t.second, 0);
    EXPECT_LE(t.second, 59);
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LE(t.millisecond, 999);
}

}  // namespace
