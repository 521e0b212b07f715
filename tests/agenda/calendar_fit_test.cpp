#include "formats/calendar_fit.h"

#include <gtest/gtest.h>

#include "calendar/dates.h"

namespace agenda {
namespace {

struct Fit {
    std::string text;  // SUMMARY, unescaped
    int minutes;       // -1: a day
    std::string kept;
    std::string dropped;  // a fragment of what is said to be dropped; "" for nothing
    friend std::ostream& operator<<(std::ostream& os, const Fit& f) { return os << f.text; }
};

class CalendarFit : public ::testing::TestWithParam<Fit> {};

TEST_P(CalendarFit, KeepsWhatTheAgendaCanHold) {
    ReadEvent e{4, 0, "u", GetParam().text, GetParam().minutes, {}};
    const FittedText f = fit_calendar_event(e);
    EXPECT_EQ(f.text, GetParam().kept);
    if (GetParam().dropped.empty()) {
        EXPECT_TRUE(f.dropped.empty()) << f.dropped[0];
    } else {
        ASSERT_EQ(f.dropped.size(), 1u);
        EXPECT_NE(f.dropped[0].find(GetParam().dropped), std::string::npos) << f.dropped[0];
    }
}

const std::string k115(115, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, CalendarFit,
    ::testing::Values(
        Fit{"kiné", 14 * 60 + 30, "14 h 30 — kiné", ""},
        Fit{"Dentiste", 9 * 60 + 5, "9 h 05 — Dentiste", ""},
        Fit{"Apéro", 18 * 60, "18 h — Apéro", ""}, Fit{"Minuit", 0, "0 h — Minuit", ""},
        Fit{"  blancs", 8 * 60, "8 h — blancs", ""},
        Fit{"Toute la journée", -1, "Toute la journée", ""},
        // 115 characters and a time do not fit in 120: the time goes, and is said to.
        Fit{k115, 14 * 60 + 30, k115, "son heure (14 h 30"},
        Fit{std::string(110, 'y'), 9 * 60, "9 h — " + std::string(110, 'y'), ""},
        Fit{"Anniversaire d'Élodie 🎉", -1, "Anniversaire d'Élodie", "« 🎉 » (U+1F389)"},
        Fit{"🎉 Fête 🎂 de Léa 🎉", -1, "Fête de Léa", "« 🎉 » (U+1F389), « 🎂 » (U+1F382)"},
        Fit{"Famille 👨‍👩‍👧 réunie", -1, "Famille réunie", "« 👨 » (U+1F468)"},
        Fit{"Cœur ❤️ et ő", -1, "Cœur et", "« ❤ » (U+2764), « ő » (U+0151)"},
        // Line ends and tabs: a blank each.
        Fit{"Deux\nlignes", -1, "Deux lignes", ""},
        Fit{"Trois\r\nlignes\rici", -1, "Trois lignes ici", ""},
        Fit{"tab\tulation", -1, "tab ulation", ""},
        // What has a near form in Windows-1252 takes it, without a word.
        Fit{"Rendez-vous\u202F: salle\u2009B", -1, "Rendez-vous\u00A0: salle B", ""},
        Fit{"e\u0301te\u0301 a\u0300 Noe\u0308l, c\u0327a", -1, "été à Noël, ça", ""},
        Fit{"tiret\u2011insécable \u2212 moins", -1, "tiret-insécable - moins", ""},
        Fit{"c\u200Bo\u200Dupé\uFE0F", -1, "coupé", ""},
        // The typography Windows-1252 has is kept as it is.
        Fit{"« Guillemets » – … € ’", -1, "« Guillemets » – … € ’", ""}));

TEST(CalendarFit, TheEventsOwnLossesFollowTheTextsOnes) {
    ReadEvent e{4, 0, "u", "Réunion 📅", 10 * 60, {"son lieu (LOCATION « Mairie »)"}};
    const FittedText f = fit_calendar_event(e);
    EXPECT_EQ(f.text, "10 h — Réunion");
    ASSERT_EQ(f.dropped.size(), 2u);
    EXPECT_NE(f.dropped[0].find("📅"), std::string::npos);
    EXPECT_EQ(f.dropped[1], "son lieu (LOCATION « Mairie »)");
}

TEST(CalendarFit, NamesAnEventByItsTextAndDate) {
    EXPECT_EQ(event_label("Piscine\nmunicipale", rappelette::SERIE_DE_DATE(2025, 2, 5)),
              "« Piscine municipale » du 05/02/2025");
}

}  // namespace
}  // namespace agenda
