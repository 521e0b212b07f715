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
        tm local{};
        if (localtime_r(&ts.tv_sec, &local) == nullptr) return {};
        LocalTime t;
        t.year = local.tm_year + 1900;
        t.month = local.tm_mon + 1;
        t.day = local.tm_mday;
        t.hour = local.tm_hour;
        t.minute = local.tm_min;
        // A leap second would otherwise give a time of day that does not exist.
        t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
        t.millisecond = static_cast<int>(ts.tv_nsec / 1'000'000);
        return t;
    }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

}  // namespace rt::system
