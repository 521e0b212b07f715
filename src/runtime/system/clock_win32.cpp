/*
 * Reads the wall clock through GetLocalTime, which already applies the system's time zone; its
 * months count from 1 as LocalTime's do, so the fields are copied across unchanged.
 */
#include <windows.h>

#include "runtime/system/clock.h"

namespace rt::system {

namespace {

class SystemClock final : public Clock {
  public:
    LocalTime now() override {
        SYSTEMTIME st{};
        GetLocalTime(&st);
        LocalTime t;
        t.year = st.wYear;
        t.month = st.wMonth;
        t.day = st.wDay;
        t.hour = st.wHour;
        t.minute = st.wMinute;
        t.second = st.wSecond;
        t.millisecond = st.wMilliseconds;
        return t;
    }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }

}  // namespace rt::system
