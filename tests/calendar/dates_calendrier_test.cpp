// Every serial of the valid range once, against the standard library's calendar.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "calendar/dates.h"

namespace rappelette {
namespace {

TEST(Calendrier, EverySerialAgreesWithTheStandardCalendar) {
    using namespace std::chrono;
    // SERIE_MIN stands for 1 January 1801 and each later serial for one day more, so the expected
    // date owes nothing to the functions under test.
    const sys_days premier{year{1801} / January / 1};
    int erreurs = 0;
    // Ten mismatches end the walk, since one wrong leap year could otherwise report a failure for
    // nearly every later serial.
    for (LONG serie = SERIE_MIN; serie <= SERIE_MAX && erreurs < 10; ++serie) {
        const sys_days jour = premier + days{serie - SERIE_MIN};
        const year_month_day date{jour};
        const LONG a = static_cast<int>(date.year());
        const LONG m = static_cast<LONG>(static_cast<unsigned>(date.month()));
        const LONG j = static_cast<LONG>(static_cast<unsigned>(date.day()));
        char d06[16];
        std::snprintf(d06, sizeof d06, "%02d/%02d/%04d", static_cast<int>(j), static_cast<int>(m),
                      static_cast<int>(a));
        // c_encoding numbers Sunday 0 to Saturday 6, as NUMERO_JOUR does. SERIE_DE_DATE is given
        // the library's date, so an error in splitting cannot hide one in joining.
        const bool juste = ANNEE_DE(serie) == a && MOIS_DE(serie) == m && JOUR_DE(serie) == j &&
                           NUMERO_JOUR(serie) == static_cast<LONG>(weekday{jour}.c_encoding()) &&
                           SERIE_DE_DATE(a, m, j) == serie && FORMATER(serie, "d06") == d06;
        if (!juste) {
            ++erreurs;
            ADD_FAILURE() << "serial " << serie << " (" << d06 << "): " << ANNEE_DE(serie) << '-'
                          << MOIS_DE(serie) << '-' << JOUR_DE(serie) << ", weekday "
                          << NUMERO_JOUR(serie) << ", serial back " << SERIE_DE_DATE(a, m, j)
                          << ", d06 " << FORMATER(serie, "d06");
        }
    }
    // The loop would also pass with SERIE_MAX too low; this ties the last serial to the last day
    // of 9999.
    EXPECT_EQ(year_month_day{premier + days{SERIE_MAX - SERIE_MIN}}, year{9999} / December / 31);
}

}  // namespace
}  // namespace rappelette
