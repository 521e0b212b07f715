// The recurrence rules against a fixed day, one record at a time.

#include "calendar/regles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calendar/dates.h"
#include "data/globales.h"
#include "runtime/runtime.h"

namespace rappelette {
namespace {

// Gives each test a runtime and globals of its own. The clock is fixed, so "today" is known to the
// second, and a test that needs another day moves that same clock with set(). The rules read the
// record and leave their texts in the global G, so fire() loads G before it asks them anything.
class ReglesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto r = std::make_unique<rt::Runtime>();
        // Monday 3 March 2025, mid-morning.
        r->clock = std::make_unique<rt::system::FixedClock>(
            rt::system::LocalTime{2025, 3, 3, 10, 0, 0, 0});
        // The names are Windows-1252 bytes. The last one is cut after \xE9 because a hex escape
        // takes in every hex digit that follows, and the "ce" of "cembre" would be read as part of
        // it.
        r->apply(rt::locale::Setting::MonthNames,
                 "Janvier,F\xE9vrier,Mars,Avril,Mai,Juin,Juillet,Ao\xFBt,Septembre,Octobre,"
                 "Novembre,D\xE9"
                 "cembre");
        // The clock and the names are set before this line because r must not be used once it has
        // been moved from.
        rt::install(std::move(r));
        EFFACER_GLOBALES();
        PREPARER_IMAGE_D18("dddd d MMMM yyyy");
    }
    void TearDown() override { rt::uninstall(); }

    // Runs the rules on one record the way the scan does; returns the rule that fired, if any.
    int fire(LONG date, std::string_view code, bool* important = nullptr) {
        // The rules take no record as argument: the date and the code must be in G before any of
        // the calls below.
        G.AGE.DATEEVENEMENT = date;
        G.AGE.UNIQUE = code;
        // Several records go through the same G in one test, so the texts are emptied first.
        // Otherwise what an earlier record left could pass for the text of this one.
        G.TEXTE_QUAND.clear();
        G.TYPE_EVENEMENT.clear();
        // The scan's first look, before any date is put into words, must say the same.
        const bool may_fire = UNE_REGLE_PEUT_SONNER();
        // This derives the texts from G.AGE.DATEEVENEMENT, so it comes after the date is stored
        // and before the rules are asked.
        PREPARER_DATES_EVENEMENT();
        int fired = -1;
        // The loop does not stop at the first rule that fires, so that a second one for the same
        // record shows up as a failure.
        for (REGLE r : REGLES) {
            if (REGLE_DU_JOUR(r)) {
                EXPECT_EQ(fired, -1) << "a record fires at most one rule";
                fired = static_cast<int>(r);
                // Written only when a rule fires; otherwise the caller's variable keeps the value
                // it had.
                if (important) *important = CODE_IMPORTANT(r);
            }
        }
        EXPECT_EQ(may_fire, fired != -1) << "code \"" << code << "\", serial " << date;
        return fired;
    }
};

// One record and what is expected of it on Monday 3 March 2025, the fixture's day. When due is
// false the remaining columns are not looked at.
struct Cas {
    LONG annee, mois, jour;  // 0, 0, 0 = serial 0
    const char* code;
    bool due;
    // Compared with its trailing blanks: "Le  3 mars     " is 10 characters and 5 blanks. A day
    // below 10 takes two places in the yearly text, hence the two blanks after "Le", but one in
    // the monthly text, "Le 3 du mois   ".
    const char* quand;  // TEXTE_QUAND, 15 characters
    const char* type;   // TYPE_EVENEMENT, 9 characters
    bool important;
};

TEST_F(ReglesTest, EachCodeAndDateFiresAsTheRulesSay) {
    const Cas cas[] = {
        {2025, 3, 3, "u", true, "Le 03/03/2025  ", "Unique   ", false},
        {2025, 3, 3, "U", true, "Le 03/03/2025  ", "Unique   ", false},
        {2025, 3, 3, "u!", true, "Le 03/03/2025  ", "Unique   ", true},
        {2025, 3, 3, "u     ", true, "Le 03/03/2025  ", "Unique   ", false},
        {2025, 3, 2, "u", false, "", "", false},
        {2025, 3, 4, "u", false, "", "", false},
        {2000, 3, 3, "a", true, "Le  3 mars     ", "Annuel   ", false},
        {2000, 3, 3, "r", true, "Le  3 mars     ", "Annuel   ", false},
        {2031, 3, 3, "A!", true, "Le  3 mars     ", "Annuel   ", true},
        {2000, 3, 4, "a", false, "", "", false},
        {2024, 3, 3, "H", false, "", "", false},                         // a Sunday
        {2031, 3, 3, "h", true, "Le lundi       ", "Hebdo    ", false},  // a Monday, in the future
        {2025, 2, 24, "h!", true, "Le lundi       ", "Hebdo    ", true},
        {2020, 1, 3, "m", true, "Le 3 du mois   ", "Mensuel  ", false},
        {2020, 1, 3, "M!", true, "Le 3 du mois   ", "Mensuel  ", true},
        {2020, 1, 4, "m", false, "", "", false},
        {2025, 3, 3, " u", false, "", "", false},  // a leading blank is part of the code
        {2025, 3, 3, "r!", false, "", "", false},
        {2025, 3, 3, "x", false, "", "", false},
        {2025, 3, 3, "", false, "", "", false},
        {2025, 3, 3, "unique", false, "", "", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string("code '") + c.code + "' " + std::to_string(c.jour) + "/" +
                     std::to_string(c.mois) + "/" + std::to_string(c.annee));
        LONG serie = c.annee ? SERIE_DE_DATE(c.annee, c.mois, c.jour) : 0;
        bool important = false;
        int fired = fire(serie, c.code, &important);
        // Only whether some rule fired is compared here; which one it was shows in TYPE_EVENEMENT
        // further down.
        EXPECT_EQ(fired != -1, c.due);
        if (!c.due) continue;
        EXPECT_EQ(G.TEXTE_QUAND.str(), c.quand);
        EXPECT_EQ(G.TYPE_EVENEMENT.str(), c.type);
        EXPECT_EQ(important, c.important);
    }
}

// Only the capital at the start of the month name has to change: the \xFB and \xE9 inside the
// names are small letters already and must come through as the same bytes.
TEST_F(ReglesTest, AccentedMonthIsLoweredInTheYearlyText) {
    // The runtime keeps the clock; this is only a reference to it. The cast throws if the
    // installed clock is of another type, which fails the test at once.
    auto& clock = dynamic_cast<rt::system::FixedClock&>(*rt::runtime().clock);
    clock.set({2026, 8, 15, 9, 0, 0, 0});
    ASSERT_NE(fire(SERIE_DE_DATE(1990, 8, 15), "a"), -1);
    EXPECT_EQ(G.TEXTE_QUAND.str(), "Le 15 ao\xFBt     ");
    clock.set({2026, 2, 9, 9, 0, 0, 0});
    ASSERT_NE(fire(SERIE_DE_DATE(1990, 2, 9), "a"), -1);
    EXPECT_EQ(G.TEXTE_QUAND.str(), "Le  9 f\xE9vrier  ");
}

TEST_F(ReglesTest, TwentyNinthOfFebruaryOnlyOnLeapDays) {
    auto& clock = dynamic_cast<rt::system::FixedClock&>(*rt::runtime().clock);
    LONG bissextile = SERIE_DE_DATE(2024, 2, 29);
    // In a year without a 29 February neither neighbour stands in for it: both 28 February and 1
    // March stay silent.
    clock.set({2025, 2, 28, 9, 0, 0, 0});
    EXPECT_EQ(fire(bissextile, "a"), -1);
    clock.set({2025, 3, 1, 9, 0, 0, 0});
    EXPECT_EQ(fire(bissextile, "a"), -1);
    clock.set({2028, 2, 29, 9, 0, 0, 0});
    EXPECT_NE(fire(bissextile, "a"), -1);
}

TEST_F(ReglesTest, MonthlyOnTheThirtyFirstSkipsShortMonths) {
    auto& clock = dynamic_cast<rt::system::FixedClock&>(*rt::runtime().clock);
    LONG trente_et_un = SERIE_DE_DATE(2025, 1, 31);
    // 30 April is the last day of its month, yet an event of the 31st is not moved back to it.
    clock.set({2025, 4, 30, 9, 0, 0, 0});
    EXPECT_EQ(fire(trente_et_un, "m"), -1);
    clock.set({2025, 5, 31, 9, 0, 0, 0});
    ASSERT_NE(fire(trente_et_un, "m"), -1);
    EXPECT_EQ(G.TEXTE_QUAND.str(), "Le 31 du mois  ");
}

// Serial 0 has no day or month to match, but it does have a weekday, so the weekly rule still
// works on it: it fires on Sunday 2 March 2025 and not on the Monday after.
TEST_F(ReglesTest, SerialZeroIsWeeklyOnSundays) {
    auto& clock = dynamic_cast<rt::system::FixedClock&>(*rt::runtime().clock);
    clock.set({2025, 3, 2, 9, 0, 0, 0});  // a Sunday
    EXPECT_NE(fire(0, "h"), -1);
    clock.set({2025, 3, 3, 9, 0, 0, 0});
    EXPECT_EQ(fire(0, "h"), -1);
}

// Starting at the fourth character steps over the blanks around a padded day. With the fixture's
// texts " 3 mars 2025" has blanks at 1 and 3, which are passed over, and the one at 8 ends it,
// leaving " 3 mars".
TEST_F(ReglesTest, ShortDateIsTheLongDateUpToTheFirstBlankFromItsFourthCharacter) {
    struct {
        const char* motif;
        const char* courte;  // DATE_COURTE, 12 characters
    } cas[] = {
        {"dd/MM/yyyy", "03/03/2025  "},            // no blank: the whole text
        {"dMMMMyyyy", " 3mars2025  "},             // no blank, lowered, 11 characters
        {"dd'XXXXXXXX'MMMMyyyy", "03xxxxxxxxma"},  // no blank, longer than 12: cut
        {"d  MMMM yyyy", " 3 "},                   // the blank at the fourth character ends it
        {"MMMM d yyyy", "mars"},                   // month first: the month name alone
        {"d", " 3"},                               // shorter than four characters
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.motif);
        // Replaces the fixture's pattern and must come before PREPARER_DATES_EVENEMENT, which
        // writes the date with the pattern in force.
        PREPARER_IMAGE_D18(c.motif);
        G.AGE.DATEEVENEMENT = SERIE_DE_DATE(2025, 3, 3);
        G.AGE.UNIQUE = "a";
        PREPARER_DATES_EVENEMENT();
        EXPECT_EQ(G.DATE_COURTE, std::string_view(c.courte));
    }
}

TEST_F(ReglesTest, WithTodayOutsideTheCalendarOnlyEventsWithoutADayMatchItsDayAndMonth) {
    // Today and the event then both have no day or month, which the yearly and monthly rules
    // take as the same.
    auto& clock = dynamic_cast<rt::system::FixedClock&>(*rt::runtime().clock);
    // The once rule finds serial 0 due on such a day as well, while an event with a real date, 3
    // March 2025, stays silent although the clock too says 3 March.
    clock.set({1700, 3, 3, 9, 0, 0, 0});
    EXPECT_EQ(fire(0, "a"), static_cast<int>(REGLE::ANNUEL));
    EXPECT_EQ(fire(0, "m"), static_cast<int>(REGLE::MENSUEL));
    EXPECT_EQ(fire(0, "u"), static_cast<int>(REGLE::UNIQUE));
    EXPECT_EQ(fire(SERIE_DE_DATE(2025, 3, 3), "a"), -1);
    EXPECT_EQ(fire(SERIE_DE_DATE(2025, 3, 3), "m"), -1);
    // Back inside the calendar, today has a day and a month again and serial 0 still has none, so
    // the two no longer match.
    clock.set({2025, 3, 3, 9, 0, 0, 0});
    EXPECT_EQ(fire(0, "a"), -1);
    EXPECT_EQ(fire(0, "m"), -1);
}

// Needs no fixture, as the reading of a code uses only its arguments. Blanks are dropped at the
// end only: "h  " is a code, " m" and "u !" are not. The codes are string_views so that the row
// with a zero byte keeps its length of 2.
TEST(RegleDuCode, KnownCodes) {
    struct {
        std::string_view code;
        bool known;
        REGLE regle;
        bool important;
    } cas[] = {
        {"u", true, REGLE::UNIQUE, false},
        {"A!", true, REGLE::ANNUEL, true},
        {"r", true, REGLE::ANNUEL, false},
        {"h  ", true, REGLE::HEBDO, false},
        {"m!", true, REGLE::MENSUEL, true},
        {"r!", false, REGLE::UNIQUE, false},
        {" m", false, REGLE::UNIQUE, false},
        {"q", false, REGLE::UNIQUE, false},
        {"R", true, REGLE::ANNUEL, false},
        {"H!      ", true, REGLE::HEBDO, true},
        {"u !", false, REGLE::UNIQUE, false},
        {"uu", false, REGLE::UNIQUE, false},
        {"!", false, REGLE::UNIQUE, false},
        {"", false, REGLE::UNIQUE, false},
        {"        ", false, REGLE::UNIQUE, false},
        {std::string_view("u\0", 2), false, REGLE::UNIQUE, false},
        {"\xDA", false, REGLE::UNIQUE, false},  // an accented capital lowers to no code
        {"m!!", false, REGLE::UNIQUE, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.code);
        REGLE r = REGLE::UNIQUE;
        bool imp = false;
        EXPECT_EQ(REGLE_DU_CODE(c.code, &r, &imp), c.known);
        // For an unknown code only the returned false counts; the rule and the flag in those rows
        // are fillers.
        if (c.known) {
            EXPECT_EQ(r, c.regle);
            EXPECT_EQ(imp, c.important);
        }
    }
}

}  // namespace
}  // namespace rappelette
