/*
 * Exercises a clock that stands still between explicit moves, and the pair of functions that write
 * a local time as text and read it back. The clock starts at a given date and time and is moved in
 * hundredths of a second, either by an amount or to a count. Readings are compared as text, so one
 * expectation covers date, time and hundredths together.
 */
#include "runtime/ui/journal/virtual_clock.h"

#include <gtest/gtest.h>

namespace rt::ui::journal {
namespace {

using system::format_local_time;
using system::parse_local_time;

// Fields are stored as given, with no range check or carry, so callers must name a real date and
// time.
system::LocalTime t(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    system::LocalTime x;
    x.year = y;
    x.month = mo;
    x.day = d;
    x.hour = h;
    x.minute = mi;
    x.second = s;
    x.millisecond = ms;
    return x;
}

TEST(VirtualClock, MovesOnlyWhenToldAndCarriesTheDate) {
    VirtualClock c(t(2024, 2, 28, 23, 59, 59, 500));
    EXPECT_EQ(format_local_time(c.now()), "2024-02-28T23:59:59.50");
    c.advance(50);
    EXPECT_EQ(format_local_time(c.now()), "2024-02-29T00:00:00.00");  // a leap year
    c.advance(24LL * 3600 * 100);
    EXPECT_EQ(format_local_time(c.now()), "2024-03-01T00:00:00.00");
    // The target counts hundredths from the start: the clock already stands at 50 + 8,640,000, so
    // 10 lies behind it and is ignored.
    c.advance_to(10);  // never backwards
    EXPECT_EQ(format_local_time(c.now()), "2024-03-01T00:00:00.00");
    VirtualClock y(t(2025, 12, 31, 23, 0, 0));
    y.advance(3600LL * 100);
    EXPECT_EQ(format_local_time(y.now()), "2026-01-01T00:00:00.00");
}

TEST(VirtualClock, AReadingRepeatedWhileTimeStandsStillFollowsTheNextMove) {
    VirtualClock c(t(2025, 12, 31, 23, 59, 59, 990));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(format_local_time(c.now()), "2025-12-31T23:59:59.99");
    c.advance_to(0);  // no move
    EXPECT_EQ(format_local_time(c.now()), "2025-12-31T23:59:59.99");
    c.advance(1);
    EXPECT_EQ(format_local_time(c.now()), "2026-01-01T00:00:00.00");
    // One hundredth has already passed, so this absolute target lies exactly one day ahead; added
    // to the current reading it would give 00:00:00.01.
    c.advance_to(1 + 24LL * 3600 * 100);
    EXPECT_EQ(format_local_time(c.now()), "2026-01-02T00:00:00.00");
}

TEST(VirtualClock, ParsesTheEnvironmentFormatAndRejectsTheRest) {
    auto p = parse_local_time("2025-03-03T10:20:30");
    ASSERT_TRUE(p);
    EXPECT_EQ(format_local_time(*p), "2025-03-03T10:20:30.00");
    EXPECT_TRUE(parse_local_time("2024-02-29 00:00:00"));
    // The 1700 entry is well formed and a real date, so it is refused for its year alone.
    for (const char* bad : {"", "2025-02-29T10:00:00", "2025-13-01T10:00:00", "2025-03-03T24:00:00",
                            "2025-03-03T10:00", "2025-03-03T10:00:00Z", "abcd-ef-ghTij:kl:mn",
                            "1700-01-01T00:00:00"}) {
        EXPECT_FALSE(parse_local_time(bad)) << bad;
    }
}

TEST(VirtualClock, ReadsBackTheTimeItWrites) {
    // A copy started by this one is handed the time as the journal writes it, hundredths included.
    for (const auto& x : {t(2025, 3, 3, 10, 59, 59, 990), t(2024, 2, 29, 0, 0, 0),
                          t(9999, 12, 31, 23, 59, 59, 10), t(2025, 3, 4, 0, 0, 0, 50)}) {
        const std::string text = format_local_time(x);
        auto back = parse_local_time(text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(format_local_time(*back), text);
        EXPECT_EQ(back->millisecond, x.millisecond) << text;
    }
    // Once a point follows the seconds, exactly two digits must come after it; without a point,
    // whole seconds are accepted.
    for (const char* bad :
         {"2025-03-03T10:00:00.", "2025-03-03T10:00:00.5", "2025-03-03T10:00:00.123",
          "2025-03-03T10:00:00.ab", "2025-03-03T10:00:00,50", "2025-03-03T10:00:00.-1"}) {
        EXPECT_FALSE(parse_local_time(bad)) << bad;
    }
}

}  // namespace
}  // namespace rt::ui::journal
