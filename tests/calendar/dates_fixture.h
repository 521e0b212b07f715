#pragma once
// A runtime with a clock that stands still and the program's French month names, and cleared
// program-wide variables, for the date tests.

#include <gtest/gtest.h>

#include <memory>

#include "data/globales.h"
#include "runtime/runtime.h"

namespace datestest {

inline constexpr const char* MOIS_FRANCAIS =
    "Janvier,F\xE9vrier,Mars,Avril,Mai,Juin,Juillet,Ao\xFBt,Septembre,Octobre,Novembre,"
    "D\xE9"
    "cembre";

class DatesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto r = std::make_unique<rt::Runtime>();
        auto clock = std::make_unique<rt::system::FixedClock>(
            rt::system::LocalTime{2005, 2, 5, 9, 5, 30, 250});
        clock_ = clock.get();
        r->clock = std::move(clock);
        r->apply(rt::locale::Setting::MonthNames, MOIS_FRANCAIS);
        rt::install(std::move(r));
        rappelette::EFFACER_GLOBALES();
    }
    void TearDown() override { rt::uninstall(); }

    rt::system::FixedClock* clock_ = nullptr;
};

}  // namespace datestest
