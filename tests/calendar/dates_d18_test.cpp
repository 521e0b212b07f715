// The long-date picture "d18": derived from the long-date pattern, written with the month names
// of the localisation layer.

#include <gtest/gtest.h>

#include <string>

#include "calendar/dates.h"
#include "dates_fixture.h"

namespace rappelette {
namespace {

using datestest::DatesTest;

constexpr LONG LE_5_FEVRIER_2005 = 74'549;
constexpr LONG LE_14_JUILLET_2005 = 74'708;
constexpr LONG LE_24_SEPTEMBRE_2003 = 74'049;
constexpr LONG LE_15_AOUT_2005 = 74'740;

struct Cas {
    const char* motif;
    LONG serie;
    std::string texte;
};

TEST_F(DatesTest, D18FollowsEachRuleOfThePattern) {
    const Cas cas[] = {
        // French: the weekday is skipped, the day is blank-filled, the text padded to 17.
        {"dddd d MMMM yyyy", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005  "},
        {"dddd d MMMM yyyy", LE_14_JUILLET_2005, "14 Juillet 2005  "},
        {"dddd d MMMM yyyy", LE_24_SEPTEMBRE_2003, "24 Septembre 2003"},
        {"dddd d MMMM yyyy", LE_15_AOUT_2005, "15 Ao\xFBt 2005     "},
        // Month first: month, day, year, with the literals that follow each.
        {"dddd, MMMM d, yyyy", LE_5_FEVRIER_2005, "F\xE9vrier  5, 2005  "},
        {"M/d/yyyy", LE_5_FEVRIER_2005, " 2/ 5/2005"},
        // Year first: year, month, day.
        {"yyyy-MM-dd", LE_5_FEVRIER_2005, "2005-02-05"},
        {"yyyy MMMM d", LE_14_JUILLET_2005, "2005 Juillet 14  "},
        // Three-letter month and short year; zero fill with dd and MM.
        {"d MMM yy", LE_5_FEVRIER_2005, " 5 F\xE9v 05"},
        {"dd/MM/yy", LE_5_FEVRIER_2005, "05/02/05"},
        {"d.M.yyyy", LE_5_FEVRIER_2005, " 5. 2.2005"},
        {"d MMMM y", LE_5_FEVRIER_2005, " 5 F\xE9vrier 5  "},
        {"d MMMM yyy", LE_5_FEVRIER_2005, " 5 F\xE9vrier 005  "},
        {"d MMMMMM yyyyyy", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005  "},
        // A literal counts only when its quote follows the element at once; otherwise the text
        // up to the next quote or date letter is taken.
        {"dddd d 'de' MMMM 'de' yyyy", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005  "},
        {"dddd, d' de 'MMMM' de 'yyyy", LE_5_FEVRIER_2005, " 5 de F\xE9vrier de 2005  "},
        {"d MMMM yyyy' r.'", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005 r.  "},
        {"d MMMM yyyy, dddd", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005,   "},
        // Nothing before the first element is written: a leading quoted text, the weekday,
        // other characters, quoted text among them.
        {"'Le 'dddd d MMMM yyyy", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005  "},
        {"ddd, d MMMM yyyy", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005  "},
        {"** 'yes' d MMMM yyyy", LE_5_FEVRIER_2005, " 5 F\xE9vrier 2005  "},
        // An element whose letter does not occur is left out.
        {"MMMM yyyy", LE_5_FEVRIER_2005, "F\xE9vrier 2005  "},
        {"dddd d MMMM", LE_5_FEVRIER_2005, " 5 F\xE9vrier  "},
        // Letters inside quotes are text, never elements; a quote left open runs to the end.
        {"d 'MMMM' MMM yyyy", LE_5_FEVRIER_2005, " 5 F\xE9v 2005"},
        {"d 'MMMM yyyy", LE_5_FEVRIER_2005, " 5 "},
        // No day, month or year: the fallback pattern ddd', 'MMMM' 'dd', 'yyyy.
        {"", LE_5_FEVRIER_2005, "F\xE9vrier 05, 2005  "},
        {"dddd", LE_5_FEVRIER_2005, "F\xE9vrier 05, 2005  "},
        {"'only text'", LE_5_FEVRIER_2005, "F\xE9vrier 05, 2005  "},
        {"hh:mm", LE_14_JUILLET_2005, "Juillet 14, 2005  "},
    };
    for (const auto& c : cas) {
        PREPARER_IMAGE_D18(c.motif);
        EXPECT_EQ(FORMATER(c.serie, "d18"), c.texte) << "pattern \"" << c.motif << '"';
    }
}

TEST_F(DatesTest, D18OutsideTheValidRangeHasBlanksAndNoMonthName) {
    const char* motifs[] = {"dddd d MMMM yyyy", "dddd, MMMM d, yyyy", "d MMM yy", "dd/MM/yyyy"};
    for (const char* motif : motifs) {
        PREPARER_IMAGE_D18(motif);
        const std::string valide = FORMATER(LE_5_FEVRIER_2005, "d18");
        for (LONG serie : {0, 3, 2'994'627, -1, -2'147'483'647 - 1}) {
            const std::string texte = FORMATER(serie, "d18");
            EXPECT_EQ(texte.size(), valide.size()) << motif << ' ' << serie;
            EXPECT_EQ(texte.find_first_not_of(" ,/"), std::string::npos)
                << motif << ' ' << serie << ": \"" << texte << '"';
        }
    }
}

TEST_F(DatesTest, D18UsesTheMonthNamesAsTheyStand) {
    PREPARER_IMAGE_D18("dddd d MMMM yyyy");
    auto& locale = rt::runtime().locale;
    locale.set(rt::locale::Setting::MonthNames, "janv.,FEVRIER,,,,,,,Septembrelong");
    EXPECT_EQ(FORMATER(SERIE_DE_DATE(2005, 1, 9), "d18"), " 9 janv. 2005    ");
    EXPECT_EQ(FORMATER(LE_5_FEVRIER_2005, "d18"), " 5 FEVRIER 2005  ");
    // At most nine letters of a longer name.
    EXPECT_EQ(FORMATER(SERIE_DE_DATE(2005, 9, 1), "d18"), " 1 Septembre 2005");
    PREPARER_IMAGE_D18("d MMM yyyy");
    EXPECT_EQ(FORMATER(SERIE_DE_DATE(2005, 1, 9), "d18"), " 9 jan 2005");
}

TEST_F(DatesTest, D18WithoutStartUpDerivesTheFrenchPicture) {
    ASSERT_FALSE(G.IMAGE_D18.PREPAREE);
    EXPECT_EQ(FORMATER(LE_5_FEVRIER_2005, "d18"), " 5 F\xE9vrier 2005  ");
    EXPECT_TRUE(G.IMAGE_D18.PREPAREE);
}

TEST_F(DatesTest, D18KeepsTheEnglishNamesUntilTheProgramSetsItsOwn) {
    rt::install(std::make_unique<rt::Runtime>());
    PREPARER_IMAGE_D18("dddd d MMMM yyyy");
    EXPECT_EQ(FORMATER(LE_5_FEVRIER_2005, "d18"), " 5 February 2005 ");
}

TEST_F(DatesTest, AVeryLongPatternIsCutNotOverrun) {
    const std::string motif =
        "d'" + std::string(500, 'x') + "'MMMM" + std::string(500, '-') + "yyyy";
    PREPARER_IMAGE_D18(motif);
    const std::string texte = FORMATER(LE_5_FEVRIER_2005, "d18");
    EXPECT_EQ(texte.substr(0, 2), " 5");
    EXPECT_EQ(texte.substr(2, 80), std::string(80, 'x'));
    EXPECT_EQ(texte.substr(82, 7), "F\xE9vrier");
    EXPECT_EQ(texte.size(), 2u + 80 + 9 + 80 + 4);
}

}  // namespace
}  // namespace rappelette
