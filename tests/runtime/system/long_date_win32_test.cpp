/*
 * Asks for the pattern of the machine's regional setting, which varies, so only a day, month or
 * year letter is required.
 */
#include <gtest/gtest.h>

#include "runtime/system/clock.h"

namespace {

TEST(LongDateWindows, TheRegionalSettingNamesAtLeastOneDateElement) {
    const std::string pattern = rt::system::long_date_pattern();
    ASSERT_FALSE(pattern.empty());
    EXPECT_NE(pattern.find_first_of("dMy"), std::string::npos) << pattern;
}

}  // namespace
