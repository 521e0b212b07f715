// Codes with days of notice: their reading, and the days on which the rules announce them.

#include "calendar/preavis.h"

#include <gtest/gtest.h>

#include <string>

#include "calendar/dates.h"
#include "calendar/dates_fixture.h"
#include "calendar/rattrapage.h"
#include "data/globales.h"

namespace rappelette {
namespace {

TEST(LireCode, TheNoticeFollowsTheCodeAfterADash) {
    struct {
        std::string_view code;
        bool known;
        REGLE regle;
        bool important;
        int avant;
    } cas[] = {
        {"a-3", true, REGLE::ANNUEL, false, 3},
        {"A!-10", true, REGLE::ANNUEL, true, 10},
        {"u-1", true, REGLE::UNIQUE, false, 1},
        {"h!-2  ", true, REGLE::HEBDO, true, 2},
        {"M-5", true, REGLE::MENSUEL, false, 5},
        {"r-365", true, REGLE::ANNUEL, false, 365},
        {"m!-365", true, REGLE::MENSUEL, true, 365},
        {"a", true, REGLE::ANNUEL, false, 0},
        {"u!", true, REGLE::UNIQUE, true, 0},
        // Anything else is no code, as before.
        {"a-0", false, REGLE::UNIQUE, false, 0},
        {"a-366", false, REGLE::UNIQUE, false, 0},
        {"a-03", false, REGLE::UNIQUE, false, 0},
        {"a-", false, REGLE::UNIQUE, false, 0},
        {"a--3", false, REGLE::UNIQUE, false, 0},
        {"a-3-", false, REGLE::UNIQUE, false, 0},
        {"a-+3", false, REGLE::UNIQUE, false, 0},
        {"a- 3", false, REGLE::UNIQUE, false, 0},
        {"a -3", false, REGLE::UNIQUE, false, 0},
        {"a-3x", false, REGLE::UNIQUE, false, 0},
        {"a-1000", false, REGLE::UNIQUE, false, 0},
        {"r!-3", false, REGLE::UNIQUE, false, 0},
        {"-3", false, REGLE::UNIQUE, false, 0},
        {"x-3", false, REGLE::UNIQUE, false, 0},
        {" a-3", false, REGLE::UNIQUE, false, 0},
        {"a!!-3", false, REGLE::UNIQUE, false, 0},
        {"a-3!", false, REGLE::UNIQUE, false, 0},
        {std::string_view("a-3\0", 4), false, REGLE::UNIQUE, false, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.code));
        const CODE_LU lu = LIRE_CODE(c.code);
        EXPECT_EQ(lu.connu, c.known);
        REGLE r = REGLE::UNIQUE;
        bool imp = false;
        EXPECT_EQ(REGLE_DU_CODE(c.code, &r, &imp), c.known);
        if (!c.known) continue;
        EXPECT_EQ(lu.regle, c.regle);
        EXPECT_EQ(lu.important, c.important);
        EXPECT_EQ(lu.avant, c.avant);
    }
}

TEST(LireCode, CodesAreWrittenWithOrWithoutTheirNotice) {
    EXPECT_EQ(CODE_AVEC_PREAVIS("a", 3), "a-3");
    EXPECT_EQ(CODE_AVEC_PREAVIS("H!  ", 10), "H!-10");
    EXPECT_EQ(CODE_AVEC_PREAVIS("a!-3", 7), "a!-7");
    EXPECT_EQ(CODE_AVEC_PREAVIS("a!-3", 0), "a!");
    EXPECT_EQ(CODE_AVEC_PREAVIS("m", 0), "m");
    EXPECT_EQ(CODE_SANS_PREAVIS("u-1   "), "u");
    EXPECT_EQ(CODE_SANS_PREAVIS("x-3"), "x-3");  // no code: left as it is
    EXPECT_EQ(ENTETE_PREAVIS(1), "Demain : ");
    EXPECT_EQ(ENTETE_PREAVIS(3), "Dans 3 jours : ");
}

class PreavisTest : public datestest::DatesTest {
protected:
    void SetUp() override {
        DatesTest::SetUp();
        PREPARER_IMAGE_D18("dddd d MMMM yyyy");
    }

    // The days until the occurrence announced on `aujourdhui` for the event, or -1 when it is
    // not announced; the scan's first look must say the same.
    int annonce(LONG aujourdhui, LONG date, std::string_view code) {
        clock_->set({ANNEE_DE(aujourdhui), MOIS_DE(aujourdhui), JOUR_DE(aujourdhui), 9, 0, 0, 0});
        G.AGE.DATEEVENEMENT = date;
        G.AGE.UNIQUE = code;
        G.JOURS_AVANT = -1;
        const bool peut = UNE_REGLE_PEUT_SONNER(G.AGE.UNIQUE.view(), date);
        PREPARER_DATES_EVENEMENT();
        int jours = -1;
        for (REGLE r : REGLES) {
            if (REGLE_DU_JOUR(r)) {
                EXPECT_EQ(jours, -1) << "a record fires at most one rule";
                jours = G.JOURS_AVANT;
            }
        }
        EXPECT_EQ(peut, jours != -1);
        return jours;
    }
};

LONG S(LONG a, LONG m, LONG j) { return SERIE_DE_DATE(a, m, j); }

TEST_F(PreavisTest, EachDayOfTheNoticeAnnouncesTheNearestOccurrence) {
    struct {
        LONG aujourdhui;
        LONG date;
        const char* code;
        int jours;  // -1: not announced
    } cas[] = {
        // A once event, its notice and the day itself; nothing before nor after.
        {S(2025, 3, 1), S(2025, 3, 4), "u-3", 3},
        {S(2025, 3, 3), S(2025, 3, 4), "u-3", 1},
        {S(2025, 3, 4), S(2025, 3, 4), "u-3", 0},
        {S(2025, 2, 28), S(2025, 3, 4), "u-3", -1},
        {S(2025, 3, 5), S(2025, 3, 4), "u-3", -1},
        // Across a month end and a year end.
        {S(2025, 1, 30), S(2025, 2, 2), "u-3", 3},
        {S(2025, 12, 30), S(1990, 1, 2), "a-3", 3},
        {S(2025, 12, 31), S(1990, 1, 1), "a!-1", 1},
        {S(2025, 12, 28), S(1990, 1, 1), "a-3", -1},
        // 29 February: only the leap years have the occurrence, so only they have its notice.
        {S(2028, 2, 27), S(2024, 2, 29), "a-2", 2},
        {S(2028, 2, 29), S(2024, 2, 29), "a-2", 0},
        {S(2027, 2, 27), S(2024, 2, 29), "a-2", -1},
        {S(2027, 2, 28), S(2024, 2, 29), "a-2", -1},
        {S(2027, 2, 26), S(2024, 2, 29), "a-2", -1},
        // The 31st of each month: only months with a 31st have the occurrence.
        {S(2025, 5, 29), S(2025, 1, 31), "m-2", 2},
        {S(2025, 4, 29), S(2025, 1, 31), "m-2", -1},
        {S(2025, 4, 30), S(2025, 1, 31), "m-5", -1},  // the next 31st is a month away
        // A weekly event with a notice of a week or more: once a day, the nearest occurrence.
        {S(2025, 3, 3), S(2025, 3, 3), "h-7", 0},  // a Monday
        {S(2025, 3, 4), S(2025, 3, 3), "h-7", 6},
        {S(2025, 3, 9), S(2025, 3, 3), "h-10", 1},
        {S(2025, 3, 4), S(2025, 3, 3), "h-5", -1},
        {S(2025, 3, 6), S(2025, 3, 3), "h-5", 4},
        // A monthly one with a long notice: always announced, the nearest occurrence.
        {S(2025, 3, 6), S(2025, 1, 5), "m-40", 30},
        // No code, no notice: anything else never fires.
        {S(2025, 3, 3), S(2025, 3, 4), "u-0", -1},
        {S(2025, 3, 3), S(2025, 3, 4), "u-03", -1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.code) + " on " + std::to_string(JOUR_DE(c.aujourdhui)) + "/" +
                     std::to_string(MOIS_DE(c.aujourdhui)) + "/" +
                     std::to_string(ANNEE_DE(c.aujourdhui)));
        EXPECT_EQ(annonce(c.aujourdhui, c.date, c.code), c.jours);
    }
}

TEST_F(PreavisTest, ADayOfNoticeShowsTheEventsOwnDateAndType) {
    ASSERT_EQ(annonce(S(2025, 12, 30), S(1990, 1, 2), "a!-3"), 3);
    EXPECT_EQ(G.TEXTE_QUAND.str(), "Le  2 janvier  ");
    EXPECT_EQ(G.TYPE_EVENEMENT.str(), "Annuel   ");
    EXPECT_TRUE(CODE_IMPORTANT(REGLE::ANNUEL));
    ASSERT_EQ(annonce(S(2025, 3, 6), S(2025, 3, 3), "h-5"), 4);
    EXPECT_EQ(G.TEXTE_QUAND.str(), "Le lundi       ");
    EXPECT_EQ(G.TYPE_EVENEMENT.str(), "Hebdo    ");
    ASSERT_EQ(annonce(S(2025, 3, 3), S(2025, 3, 4), "u-1"), 1);
    EXPECT_EQ(G.TEXTE_QUAND.str(), "Le 04/03/2025  ");
}

TEST(EnteteManque, NamesTheDayWithoutItsYear) {
    EXPECT_EQ(ENTETE_MANQUE(SERIE_DE_DATE(2026, 12, 19)),
              "Manqu\xE9 le samedi 19 d\xE9"
              "cembre : ");
    EXPECT_EQ(ENTETE_MANQUE(SERIE_DE_DATE(2026, 1, 1)), "Manqu\xE9 le jeudi 1 janvier : ");
}

TEST(Rattrapage, TheDaysLookedBackOn) {
    const LONG t = SERIE_DE_DATE(2026, 1, 2);  // a Friday
    struct {
        const char* quoi;
        LONG jours, tampon;
        LONG premier, dernier;  // dernier < premier: none
        bool noter;
    } cas[] = {
        {"off", 0, t - 5, 1, 0, false},
        {"off beyond the largest", 366, t - 5, 1, 0, false},
        {"negative", -3, t - 5, 1, 0, false},
        {"already run today", 7, t, 1, 0, false},
        {"ran yesterday", 7, t - 1, 1, 0, true},
        {"two days off, across the year end", 7, t - 3, t - 2, t - 1, true},
        {"a long time off: only the days asked for", 3, t - 30, t - 3, t - 1, true},
        {"clock set back by a day: nothing, the stamp stays", 7, t + 1, 1, 0, false},
        {"clock set back by a year: nothing, the stamp stays", 7, t + 365, 1, 0, false},
        {"stamp far ahead: damaged", 7, t + 366, 1, 0, true},
        {"stamp 0: damaged", 7, 0, 1, 0, true},
        {"stamp negative: damaged", 7, -40, 1, 0, true},
        {"stamp beyond the calendar: damaged", 7, SERIE_MAX + 1, 1, 0, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const JOURS_A_RATTRAPER r = CALCULER_RATTRAPAGE(c.jours, c.tampon, t);
        EXPECT_EQ(r.noter, c.noter);
        if (r.noter) {
            EXPECT_EQ(r.tampon, t);
        }
        if (c.dernier < c.premier) {
            EXPECT_TRUE(r.vide());
        } else {
            EXPECT_EQ(r.premier, c.premier);
            EXPECT_EQ(r.dernier, c.dernier);
        }
    }
}

}  // namespace
}  // namespace rappelette
