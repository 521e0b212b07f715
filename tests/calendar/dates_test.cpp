// Day serials, time values, the pictures "d06", "T4" and "N2B", and VALEUR_TEXTE.

#include "calendar/dates.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calendar/dates_calendrier.h"
#include "dates_fixture.h"

namespace rappelette {
namespace {

using datestest::DatesTest;

TEST(SerieDeDate, ValidDatesAndTheDatesThatAreNot) {
    struct Cas {
        LONG annee, mois, jour, serie;
    };
    // Serials count days from 4: 1 March 1801 is 4 + 31 + 28 = 63. The year 2000 is divisible by
    // 400 and has a 29 February, 1900 does not. Zero means no date and lies below the first valid
    // serial, so the two cannot be confused.
    const Cas cas[] = {
        {1801, 1, 1, 4},
        {9999, 12, 31, 2'994'626},
        {2005, 2, 5, 74'549},
        {2005, 7, 14, 74'708},
        {2003, 9, 24, 74'049},
        {2001, 1, 1, 73'053},
        {2000, 2, 29, 72'746},
        {1801, 1, 2, 5},
        {1801, 3, 1, 63},
        // No such date, or outside 1801-9999.
        {1900, 2, 29, 0},
        {2005, 2, 29, 0},
        {1800, 12, 31, 0},
        {10000, 1, 1, 0},
        {2005, 13, 1, 0},
        {2005, 0, 1, 0},
        {2005, 4, 31, 0},
        {2005, 4, 0, 0},
        {2005, 1, 32, 0},
        {-2005, 1, 1, 0},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(SERIE_DE_DATE(c.annee, c.mois, c.jour), c.serie)
            << c.annee << '-' << c.mois << '-' << c.jour;
    }
}

TEST(DecoupageDeSerie, EndsOfTheRangeAndBeyond) {
    struct Cas {
        LONG serie, annee, mois, jour;
    };
    // Outside 4 to 2'994'626 all three parts are 0, which no valid year, month or day can be.
    const Cas cas[] = {
        {4, 1801, 1, 1},
        {2'994'626, 9999, 12, 31},
        {72'746, 2000, 2, 29},
        {72'747, 2000, 3, 1},
        {3, 0, 0, 0},
        {2'994'627, 0, 0, 0},
        {0, 0, 0, 0},
        {-1, 0, 0, 0},
        {-2'147'483'647 - 1, 0, 0, 0},
        {2'147'483'647, 0, 0, 0},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ANNEE_DE(c.serie), c.annee) << c.serie;
        EXPECT_EQ(MOIS_DE(c.serie), c.mois) << c.serie;
        EXPECT_EQ(JOUR_DE(c.serie), c.jour) << c.serie;
    }
}

TEST(NumeroJour, AlwaysZeroToSixAlsoForNegativeSerials) {
    struct Cas {
        LONG serie, jour;
    };
    // The % of C++ keeps the sign of the dividend: -8 % 7 is -1, but the day number has to be 6,
    // since -8 = -2 * 7 + 6.
    const Cas cas[] = {
        {4, 4},
        {74'549, 6},
        {74'049, 3},
        {0, 0},
        {-1, 6},
        {-6, 1},
        {-7, 0},
        {-8, 6},
        {2'994'626, 5},
        {2'994'627, 6},
        {-2'147'483'647 - 1, 5},  // -2^31 = -306783379 * 7 + 5
    };
    for (const auto& c : cas) EXPECT_EQ(NUMERO_JOUR(c.serie), c.jour) << c.serie;
}

TEST_F(DatesTest, AujourdhuiReadsTheRuntimeClock) {
    EXPECT_EQ(AUJOURDHUI(), 74'549);
    clock_->set({2000, 2, 29, 23, 59, 59, 999});
    EXPECT_EQ(AUJOURDHUI(), 72'746);
    clock_->advance(1);
    EXPECT_EQ(AUJOURDHUI(), 72'747);
}

TEST_F(DatesTest, TodayAndItsPartsFollowTheClockAtOnce) {
    // Read many times on the same day first, as the scan reads it for every record.
    clock_->set({2024, 12, 31, 23, 59, 59, 990});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AUJOURDHUI(), SERIE_DE_DATE(2024, 12, 31));
    // One step of advance has to cover at least 10 ms, the distance from 23:59:59.990 to midnight.
    clock_->advance(1);  // midnight: the next reading is of the new day and year
    EXPECT_EQ(AUJOURDHUI(), SERIE_DE_DATE(2025, 1, 1));
    const DATE_DECOMPOSEE nouvel_an = AUJOURDHUI_DECOMPOSE();
    EXPECT_EQ(nouvel_an.ANNEE, 2025);
    EXPECT_EQ(nouvel_an.MOIS, 1);
    EXPECT_EQ(nouvel_an.JOUR, 1);
    clock_->set({1700, 1, 1, 9, 0, 0, 0});  // outside the calendar: no day, no parts
    EXPECT_EQ(AUJOURDHUI(), 0);
    EXPECT_EQ(AUJOURDHUI_DECOMPOSE().MOIS, 0);
    // The parts are asked for before the serial here, so they must follow the clock without its
    // help, and the reading in 1700 must leave nothing behind.
    clock_->set({2024, 12, 31, 9, 0, 0, 0});
    EXPECT_EQ(AUJOURDHUI_DECOMPOSE().JOUR, 31);
    EXPECT_EQ(AUJOURDHUI(), SERIE_DE_DATE(2024, 12, 31));
    // A runtime without a clock has no today, whatever was read before.
    auto sans_horloge = std::make_unique<rt::Runtime>();
    // Holds the fixture's runtime while another is installed; it goes back at the end so that
    // TearDown finds it in place.
    auto avant = rt::uninstall();
    rt::install(std::move(sans_horloge));
    EXPECT_EQ(AUJOURDHUI(), 0);
    EXPECT_EQ(AUJOURDHUI_DECOMPOSE().JOUR, 0);
    rt::install(std::move(avant));
}

TEST_F(DatesTest, HorlogeInHundredthsPlusOneAndZeroAtExactlyMidnight) {
    struct Cas {
        int heure, minute, seconde, milli;
        LONG valeur;
    };
    // 9:05:30.250 is 9 * 360'000 + 5 * 6'000 + 30 * 100 + 25 = 3'273'025 hundredths, plus one.
    // Thousandths are dropped, so .259 gives the same value. Midnight gives 0 and the next
    // hundredth 2, so the clock never yields 1.
    const Cas cas[] = {
        {0, 0, 0, 0, 0},  // the instant of midnight
        {0, 0, 0, 9, 0},  // still 0 hundredths
        {0, 0, 0, 10, 2},
        {0, 0, 1, 0, 101},
        {9, 5, 30, 250, 3'273'026},
        {9, 5, 30, 259, 3'273'026},
        {17, 30, 0, 0, 6'300'001},
        {23, 59, 59, 999, 8'640'000},
        {1, 0, 0, 0, 360'001},
    };
    for (const auto& c : cas) {
        clock_->set({2005, 2, 5, c.heure, c.minute, c.seconde, c.milli});
        EXPECT_EQ(HORLOGE(), c.valeur)
            << c.heure << ':' << c.minute << ':' << c.seconde << '.' << c.milli;
    }
}

struct CasImage {
    LONG valeur;
    const char* image;
    std::string texte;
};

TEST_F(DatesTest, PicturesD06T4AndN2B) {
    // T4 takes the one off again: 360'100 leaves 360'099 hundredths, one hour and 99 hundredths,
    // which are dropped, not rounded up. Values outside 1 to 8'640'000 show midnight. Picture
    // names depend on case: D06 is unknown and gives the plain number.
    const CasImage cas[] = {
        {73'053, "d06", "01/01/2001"},
        {74'549, "d06", "05/02/2005"},
        {4, "d06", "01/01/1801"},
        {2'994'626, "d06", "31/12/9999"},
        {3, "d06", "  /  /    "},
        {2'994'627, "d06", "  /  /    "},
        {0, "d06", "  /  /    "},
        {-5, "d06", "  /  /    "},
        {3'273'026, "T4", " 9:05:30"},
        {6'300'001, "T4", "17:30:00"},
        {8'640'000, "T4", "23:59:59"},
        {360'100, "T4", " 1:00:00"},
        {1, "T4", " 0:00:00"},
        {8'640'001, "T4", " 0:00:00"},
        {0, "T4", " 0:00:00"},
        {-100, "T4", " 0:00:00"},
        {36'001, "T4", " 0:06:00"},
        {3'600'001, "T4", "10:00:00"},
        {5, "N2B", " 5"},
        {30, "N2B", "30"},
        {59, "N2B", "59"},
        {0, "N2B", "  "},
        {100, "N2B", "100"},  // wider than its place: shown whole
        {-5, "N2B", "-5"},
        // Trailing blanks of a picture held in a fixed-length text do not count.
        {5, "N2B  ", " 5"},
        // Any other picture: the plain number.
        {42, "X9", "42"},
        {-7, "", "-7"},
        {74'549, "D06", "74549"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(FORMATER(c.valeur, c.image), c.texte)
            << c.valeur << " under \"" << c.image << '"';
    }
}

TEST(ValeurTexte, LeadingBlanksASignThenDigits) {
    struct Cas {
        const char* texte;
        LONG valeur;
    };
    // Reading stops at the first character that is not a digit, and a minus counts only with a
    // digit right after it. Only blanks are skipped, so a leading tab or plus gives 0. Large
    // numbers stop at the LONG limits instead of wrapping, while leading zeros cause no overflow.
    const Cas cas[] = {
        {"  ", 0},
        {" 9", 9},
        {"05", 5},
        {"", 0},
        {"59", 59},
        {"-12", -12},
        {"  -3x", -3},
        {"abc", 0},
        {"-", 0},
        {"12 34", 12},
        {" 9:05:30", 9},
        {"+5", 0},
        {"- 5", 0},
        {"\t5", 0},
        {"0000000000000000000042", 42},
        {"2147483647", 2'147'483'647},
        {"-2147483648", -2'147'483'647 - 1},
        {"99999999999999999999", 2'147'483'647},
        {"-99999999999999999999", -2'147'483'647 - 1},
    };
    for (const auto& c : cas) EXPECT_EQ(VALEUR_TEXTE(c.texte), c.valeur) << '"' << c.texte << '"';
}

// The waiting window reads the parts of a "T4" text back; both must agree on every time.
TEST(ValeurTexte, ReadsBackThePartsOfEveryT4Text) {
    // 997 shares no factor with 100, 6'000 or 360'000, so the samples drift through the seconds
    // and minutes instead of repeating a few. It starts at 1 because 0 carries no added one.
    for (LONG t = 1; t <= HEURE_MAX; t += 997) {
        const std::string texte = FORMATER(t, "T4");
        // Removes the added one: t = 998 leaves 997 hundredths, so the text is " 0:00:09" and the
        // parts are 0, 0 and 9. VALEUR_TEXTE skips the blank before a one-digit hour.
        const LONG reste = t - 1;
        EXPECT_EQ(VALEUR_TEXTE(texte.substr(0, 2)), reste / 360'000) << texte;
        EXPECT_EQ(VALEUR_TEXTE(texte.substr(3, 2)), reste % 360'000 / 6'000) << texte;
        EXPECT_EQ(VALEUR_TEXTE(texte.substr(6, 2)), reste % 6'000 / 100) << texte;
    }
}

}  // namespace
}  // namespace rappelette
