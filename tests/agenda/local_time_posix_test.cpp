// The system's answer to "what did the local clock say at this UTC instant", under time zones
// given by TZ rules (no time-zone database needed).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "formats/local_time.h"

namespace agenda {
namespace {

class ZoneOfTheTest {
public:
    explicit ZoneOfTheTest(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneOfTheTest() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneOfTheTest(const ZoneOfTheTest&) = delete;
    ZoneOfTheTest& operator=(const ZoneOfTheTest&) = delete;

private:
    std::optional<std::string> old_;
};

struct Instant {
    const char* tz;
    CivilTime utc;
    CivilTime local;
};

class LocalTimeOfUtc : public ::testing::TestWithParam<Instant> {};

TEST_P(LocalTimeOfUtc, FollowsTheZoneAndItsSummerTime) {
    ZoneOfTheTest zone(GetParam().tz);
    auto t = local_time_of_utc(GetParam().utc);
    ASSERT_TRUE(t);
    const CivilTime& want = GetParam().local;
    EXPECT_EQ(t->year, want.year);
    EXPECT_EQ(t->month, want.month);
    EXPECT_EQ(t->day, want.day);
    EXPECT_EQ(t->hour, want.hour);
    EXPECT_EQ(t->minute, want.minute);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalTimeOfUtc,
    ::testing::Values(
        Instant{"UTC0", {2025, 2, 5, 23, 30, 0}, {2025, 2, 5, 23, 30, 0}},
        // Paris: one hour ahead in winter, two in summer.
        Instant{"CET-1CEST,M3.5.0,M10.5.0/3", {2025, 2, 5, 23, 30, 0}, {2025, 2, 6, 0, 30, 0}},
        Instant{"CET-1CEST,M3.5.0,M10.5.0/3", {2025, 7, 1, 22, 15, 0}, {2025, 7, 2, 0, 15, 0}},
        // New York: behind, so an early UTC morning is the evening before.
        Instant{"EST5EDT,M3.2.0,M11.1.0", {2025, 1, 1, 3, 0, 0}, {2024, 12, 31, 22, 0, 0}},
        Instant{"EST5EDT,M3.2.0,M11.1.0", {2024, 3, 1, 4, 0, 0}, {2024, 2, 29, 23, 0, 0}},
        Instant{"XYZ-10", {1801, 1, 1, 20, 0, 0}, {1801, 1, 2, 6, 0, 0}},
        Instant{"XYZ-10", {9999, 12, 31, 10, 0, 0}, {9999, 12, 31, 20, 0, 0}}));

}  // namespace
}  // namespace agenda
