#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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

}  // namespace
