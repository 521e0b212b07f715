#include <time.h>

#include "runtime/system/clock.h"

namespace rt::system {

namespace {

class SystemClock final : public Clock {
  public:
    SystemClock() { tzset(); }

    LocalTime now() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        // The local date and time of a second do not change within it: taken apart once a
        // second, since the daily scan reads the clock for every record.
        if (ts.tv_sec != second_read_ || !read_ok_) {
            tm local{};
            read_ok_ = localtime_r(&ts.tv_sec, &local) != nullptr;
            second_read_ = ts.tv_sec;
            if (!read_ok_) return {};
            read_.year = local.tm_year + 1900;
            read_.month = local.tm_mon + 1;
            read_.day = local.tm_mday;
            read_.hour = local.tm_hour;
            read_.minute = local.tm_min;
            // A leap second would otherwise give a time of day that does not exist.
            read_.second = local.tm_sec > 59 ? 59 : local.tm_sec;
        }
        LocalTime t = read_;
        t.millisecond = static_cast<int>(ts.tv_nsec / 1'000'000);
        return t;
    }

  private:
    time_t second_read_ = 0;
    bool read_ok_ = false;
    LocalTime read_;
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

}  // namespace rt::system
