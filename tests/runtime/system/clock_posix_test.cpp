#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>

#include "runtime/system/clock.h"

namespace {

// Restores TZ whatever the test does with it.
class TimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* v = std::getenv("TZ")) saved_ = v;
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }
    static int minutes_of_day(const rt::system::LocalTime& t) { return t.hour * 60 + t.minute; }

private:
    std::optional<std::string> saved_;
};

TEST_F(TimeZone, TheClockReadsLocalTimeNotUniversalTime) {
    setenv("TZ", "UTC0", 1);
    const auto utc = rt::system::make_system_clock()->now();
    setenv("TZ", "XXX-10", 1);  // ten hours east of Greenwich
    const auto east = rt::system::make_system_clock()->now();
    // The two readings may straddle a minute, never more.
    const int difference = ((minutes_of_day(east) - minutes_of_day(utc)) % 1440 + 1440) % 1440;
    EXPECT_GE(difference, 600);
    EXPECT_LE(difference, 601);
}

// Each reading lies between the system's local time just before and just after it, also right
// after the change of a second (the clock takes a second apart only once).
TEST(SystemClock, EveryReadingIsTheSystemsLocalTimeAcrossASecond) {
    using Moment = std::tuple<int, int, int, int, int, int, int>;
    auto system_now = [] {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm l{};
        localtime_r(&ts.tv_sec, &l);
        return Moment{l.tm_year + 1900,
                      l.tm_mon + 1,
                      l.tm_mday,
                      l.tm_hour,
                      l.tm_min,
                      l.tm_sec > 59 ? 59 : l.tm_sec,
                      static_cast<int>(ts.tv_nsec / 1'000'000)};
    };
    auto clock = rt::system::make_system_clock();
    const int first_second = clock->now().second;
    bool changed = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (!changed && std::chrono::steady_clock::now() < give_up) {
        const Moment before = system_now();
        const auto r = clock->now();
        const Moment after = system_now();
        const Moment read{r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond};
        ASSERT_LE(before, read);
        ASSERT_LE(read, after);
        changed = r.second != first_second;
    }
    EXPECT_TRUE(changed) << "the second never changed";
    // And after it, still the system's time.
    const Moment before = system_now();
    const auto r = clock->now();
    EXPECT_LE(before, (Moment{r.year, r.month, r.day, r.hour, r.minute, r.second, r.millisecond}));
}

}  // namespace
