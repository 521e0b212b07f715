// The French long date and day name of DATE_EN_LETTRES.

#include <gtest/gtest.h>

#include <string>

#include "calendar/dates.h"
#include "dates_fixture.h"

namespace rappelette {
namespace {

using datestest::DatesTest;

TEST_F(DatesTest, DateEnLettresWritesTheLongDateAndTheDayName) {
    struct Cas {
        LONG serie;
        std::string longue;  // before the padding to 60
        std::string jour;    // all 8 characters
    };
    // The December literal is split after E9 because the c of cembre is a hex digit and would be
    // read into the escape. Outside the range the day still follows the serial modulo 7: 3 gives
    // mercredi, -1 gives 6, samedi.
    const Cas cas[] = {
        {4, "jeudi 1 janvier 1801", "jeudi   "},
        {2'994'626,
         "vendredi 31 d\xE9"
         "cembre 9999",
         "vendredi"},
        {74'049, "mercredi 24 septembre 2003", "mercredi"},  // the longest: 26 characters
        {74'549, "samedi 5 f\xE9vrier 2005", "samedi  "},
        {74'740, "lundi 15 ao\xFBt 2005", "lundi   "},
        {72'746, "mardi 29 f\xE9vrier 2000", "mardi   "},
        {SERIE_DE_DATE(2005, 3, 6), "dimanche 6 mars 2005", "dimanche"},
        {SERIE_DE_DATE(2005, 4, 1), "vendredi 1 avril 2005", "vendredi"},
        {SERIE_DE_DATE(2005, 5, 10), "mardi 10 mai 2005", "mardi   "},
        {SERIE_DE_DATE(2005, 6, 30), "jeudi 30 juin 2005", "jeudi   "},
        {SERIE_DE_DATE(2005, 7, 14), "jeudi 14 juillet 2005", "jeudi   "},
        {SERIE_DE_DATE(2005, 10, 1), "samedi 1 octobre 2005", "samedi  "},
        {SERIE_DE_DATE(2005, 11, 11), "vendredi 11 novembre 2005", "vendredi"},
        // Outside the valid range the weekday rule still holds, but there is no date.
        {0, "dimanche", "dimanche"},
        {-1, "samedi", "samedi  "},
        {3, "mercredi", "mercredi"},
        {2'994'627, "samedi", "samedi  "},
        {-2'147'483'647 - 1, "vendredi", "vendredi"},
    };
    for (const auto& c : cas) {
        // Input and results pass through G, which the rows share. A short text after a long one,
        // as 5 février 2005 after the 26 characters, thus also shows that the old tail is blanked.
        G.DATE_A_ECRIRE = c.serie;
        DATE_EN_LETTRES();
        // The view includes the padding: "jeudi 1 janvier 1801" has 20 characters and needs 40
        // blanks. The subtraction is unsigned, so longue must not exceed 60.
        EXPECT_EQ(G.DATE_LONGUE.view(), c.longue + std::string(60 - c.longue.size(), ' '))
            << c.serie;
        EXPECT_EQ(G.JOUR_SEMAINE.view(), c.jour) << c.serie;
    }
}

TEST_F(DatesTest, DateEnLettresTakesNothingFromTheLocalisationLayer) {
    // Replaces the fixture's names; if the month came from this setting, August would read H.
    rt::runtime().locale.set(rt::locale::Setting::MonthNames, "A,B,C,D,E,F,G,H,I,J,K,L");
    G.DATE_A_ECRIRE = 74'740;
    DATE_EN_LETTRES();
    EXPECT_EQ(G.DATE_LONGUE.trimmed(), "lundi 15 ao\xFBt 2005");
}

}  // namespace
}  // namespace rappelette
