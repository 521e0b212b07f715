#include <gtest/gtest.h>

#include "data/fichiers.h"
#include "data/globales.h"
#include "data/ouvre_fichier.h"
#include "runtime/runtime.h"
#include "support/journal_fixture.h"
#include "windows/attente.h"
#include "windows/procedures.h"

namespace rappelette {
namespace {

using testsupport::Entry;
using testsupport::JournalRun;

long long seconds(JournalRun& run) { return run.clock().elapsed() / 100; }

// What the daily scan leaves behind: RAPPELS open, its record 1 read, the agenda closed.
void after_the_scan(JournalRun& run, LONG rappels) {
    run.write_agenda({});
    run.write_settings(rappels, 12345);
    OUVRE_FICHIER(RAPPELS());
    RAPPELS().get(1);
    ASSERT_EQ(G.RAP.RAPPELS, rappels);
}

struct Shown {
    std::string h, m, s;
    bool operator==(const Shown&) const = default;
    friend void PrintTo(const Shown& x, std::ostream* os) {
        *os << "[" << x.h << "|" << x.m << "|" << x.s << "]";
    }
};

// The countdown fields of every display of the waiting window, in order.
std::vector<Shown> countdowns(const std::vector<Entry>& lines) {
    std::vector<Shown> v;
    for (const auto& e : lines) {
        if (e.type() == "display" && e.str("procedure") == "ATTENTE_EVENEMENT") {
            v.push_back(
                {e.control("controls", 16), e.control("controls", 17), e.control("controls", 18)});
        }
    }
    return v;
}

// The countdown last shown before the start of a new copy; fails when none was started.
Shown shown_at_relaunch(const std::vector<Entry>& lines) {
    std::vector<Entry> before;
    for (const auto& e : lines) {
        if (e.type() == "start") return countdowns(before).back();
        before.push_back(e);
    }
    ADD_FAILURE() << "no new copy started";
    return {};
}

// A number as "N2B" shows it (0 to 99).
std::string two(int n) {
    std::string s(2, ' ');
    if (n == 0) return s;
    s[1] = static_cast<char>('0' + n % 10);
    if (n >= 10) s[0] = static_cast<char>('0' + n / 10);
    return s;
}

TEST(AttenteEvenement, OneHourCountsDownAndRelaunchesAtTheTickThatShowsOneSecond) {
    JournalRun run;
    after_the_scan(run, 360'000);
    ATTENTE_EVENEMENT();

    auto lines = run.entries();
    auto open = run.entries("open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].str("caption"), "Rappelette - En attente d'un évènement");
    EXPECT_TRUE(open[0].flag("minimised"));
    EXPECT_EQ(open[0].control("controls", 2), " 1");
    EXPECT_EQ(open[0].control("controls", 4), "  ");
    EXPECT_EQ(open[0].control("controls", 6), "  ");
    EXPECT_EQ(open[0].control("controls", 15), "10:00:00");
    EXPECT_EQ(open[0].control("controls", 16), "  ");
    EXPECT_EQ(open[0].control("controls", 20), " 0:00:00");
    EXPECT_EQ(open[0].num("focus"), 12);

    auto shown = countdowns(lines);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[2], (Shown{"  ", "59", "59"}));  // the first tick, after the two first displays
    EXPECT_EQ(shown_at_relaunch(lines), (Shown{"  ", "  ", " 1"}));
    EXPECT_EQ(seconds(run), 3599);

    auto starts = run.entries("start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(run.entries("close").at(0).str("how"), "CloseDown");

    // The start of the wait is in the file; the stored interval is as it was.
    auto stored = run.read_settings();
    EXPECT_EQ(stored.DEMARRAGE, 3'600'001);
    EXPECT_EQ(stored.RAPPELS, 360'000);
    // The use of RAPPELS is given back, and with it the file, nobody else holding one.
    EXPECT_EQ(G.COMPTE_RAPPELS, 0);
    EXPECT_FALSE(RAPPELS().is_open());
}

TEST(AttenteEvenement, ShortIntervals) {
    struct Case {
        LONG rappels;
        Shown interval;
        long long relaunch_after;
    } cases[] = {
        {6'000, {"  ", " 1", "  "}, 59},
        {100, {"  ", "  ", " 1"}, 1},
        {1, {"  ", "  ", " 1"}, 1},
        {250, {"  ", "  ", " 3"}, 2},
    };
    for (const auto& c : cases) {
        JournalRun run;
        after_the_scan(run, c.rappels);
        ATTENTE_EVENEMENT();
        auto open = run.entries("open").at(0);
        EXPECT_EQ((Shown{open.control("controls", 2), open.control("controls", 4),
                         open.control("controls", 6)}),
                  c.interval)
            << c.rappels;
        EXPECT_EQ(seconds(run), c.relaunch_after) << c.rappels;
        EXPECT_EQ(run.entries("start").size(), 1u) << c.rappels;
    }
}

// Another writer of the settings, as the editor is: a second open of RAPPELS in this process.
struct AutreEcrivain {
    RAP_Enregistrement rap;
    rt::store::File f{*rt::runtime().store, LAYOUT_RAPPELS(),
                      std::as_writable_bytes(std::span(&rap, 1))};
    AutreEcrivain() { f.open(MODE_PARTAGE); }
};

TEST(AttenteEvenement, TheStartGoesOntoTheRecordAsStoredAndLeavesANewerIntervalAlone) {
    JournalRun run;
    after_the_scan(run, 6'000);
    {
        // The editor sets an hour while the day's events are being announced.
        AutreEcrivain editeur;
        ASSERT_TRUE(editeur.f.lock());
        editeur.f.get(1);
        editeur.rap.RAPPELS = 360'000;
        editeur.f.put();
        ASSERT_EQ(rt::runtime().store->error_code(), 0);
        editeur.f.unlock();
    }
    ATTENTE_EVENEMENT();
    auto stored = run.read_settings();
    EXPECT_EQ(stored.RAPPELS, 360'000);
    EXPECT_EQ(stored.DEMARRAGE, 3'600'001);
    // This wait keeps the interval the scan acted on; the next copy reads the new one.
    EXPECT_EQ(seconds(run), 59);
}

TEST(AttenteEvenement, TheStartIsWrittenOnlyUnderTheSettingsLock) {
    JournalRun run;
    after_the_scan(run, 6'000);
    AutreEcrivain editeur;
    ASSERT_TRUE(editeur.f.lock());  // held for the whole wait, as by a writer that stopped
    ATTENTE_EVENEMENT();
    editeur.f.unlock();
    EXPECT_EQ(run.read_settings().DEMARRAGE, 12345);
    EXPECT_EQ(run.entries("start").size(), 1u);  // the wait went on all the same
    EXPECT_EQ(seconds(run), 59);
}

TEST(AttenteEvenement, ALateTickNeverShowsANegativeCountdown) {
    // The confirmation box holds the window for two minutes; No lets the wait go on.
    JournalRun run({"attendre 20", "Quitter Rappelette", "attendre 120", "Non"});
    after_the_scan(run, 6'000);
    ATTENTE_EVENEMENT();
    auto lines = run.entries();
    EXPECT_EQ(shown_at_relaunch(lines), (Shown{"  ", "  ", "  "}));
    EXPECT_EQ(seconds(run), 140);
    EXPECT_LT(G.TEMPS_RESTANT, 0);
}

TEST(AttenteEvenement, QuitThenNoGoesOnThenYesEndsWithoutANewCopy) {
    JournalRun run(
        {"attendre 3", "Quitter Rappelette", "Non", "attendre 2", "Quitter Rappelette", "Oui"});
    after_the_scan(run, 360'000);
    ATTENTE_EVENEMENT();

    auto boxes = run.entries("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].str("caption"), "Sortie définitive du programme");
    EXPECT_EQ(boxes[0].str("text"), "Etes-vous sûr(e) de vouloir quitter Rappelette ?");
    EXPECT_EQ(boxes[0].str("icon"), "question");
    EXPECT_EQ(boxes[0].strings("buttons"), (std::vector<std::string>{"&Oui", "&Non"}));
    EXPECT_EQ(boxes[0].str("default"), "&Non");
    EXPECT_EQ(boxes[0].str("modal"), "system");
    EXPECT_EQ(boxes[0].num("value"), 4);
    EXPECT_EQ(boxes[1].num("value"), 2);

    EXPECT_EQ(seconds(run), 5);  // the countdown went on between the two
    EXPECT_EQ(countdowns(run.entries()).back(), (Shown{"  ", "59", "55"}));
    EXPECT_TRUE(run.entries("start").empty());
    EXPECT_EQ(run.entries("close").at(0).str("how"), "CloseWindow");
    EXPECT_EQ(run.read_settings().DEMARRAGE, 3'600'001);
}

TEST(AttenteEvenement, NoAfterQuitGivesTheQuitButtonTheFocusAgain) {
    JournalRun run({"tab", "Quitter Rappelette", "Non", "Quitter Rappelette", "Oui"});
    after_the_scan(run, 360'000);
    ATTENTE_EVENEMENT();
    std::vector<long long> focus;
    for (const auto& e : run.entries("focus")) focus.push_back(e.num("control"));
    // Tab to Relaunch, the click on Quit, then after "Non" the focus stays on Quit.
    EXPECT_EQ(focus, (std::vector<long long>{13, 12}));
    EXPECT_EQ(rt::runtime().ui->key_code(), rt::ui::kLeftClick);
}

TEST(AttenteEvenement, RelaunchPressedStartsANewCopyAtOnce) {
    JournalRun run({"attendre 7", "Relancer Rappelette"});
    after_the_scan(run, 360'000);
    ATTENTE_EVENEMENT();
    EXPECT_EQ(seconds(run), 7);
    ASSERT_EQ(run.entries("start").size(), 1u);
    EXPECT_EQ(run.entries("close").at(0).str("how"), "CloseWindow");
    // Files opened again after the start; the end step then gave the use of RAPPELS back.
    EXPECT_TRUE(EPHEMERI().is_open());
    EXPECT_EQ(G.COMPTE_RAPPELS, 0);
    EXPECT_FALSE(RAPPELS().is_open());
}

TEST(AttenteEvenement, TabbingOntoRelaunchOpensTheAgendaWithoutRelaunching) {
    JournalRun run({"tab", "Quitter Rappelette", "Oui"});
    after_the_scan(run, 360'000);
    ASSERT_FALSE(EPHEMERI().is_open());
    ATTENTE_EVENEMENT();
    EXPECT_TRUE(EPHEMERI().is_open());
    EXPECT_TRUE(run.entries("start").empty());
}

TEST(AttenteEvenement, F10AndF12DoNothing) {
    rt::ui::journal::JournalOptions o;
    o.log_events = true;
    JournalRun run({"touche F10", "touche F12", "Quitter Rappelette", "Oui"},
                   testsupport::at(2025, 3, 3), o);
    after_the_scan(run, 360'000);
    ATTENTE_EVENEMENT();
    int alerts = 0;
    for (const auto& e : run.entries("event")) alerts += e.str("event") == "AlertKey" ? 1 : 0;
    EXPECT_EQ(alerts, 2);
    EXPECT_EQ(run.entries("box").size(), 1u);  // only the one Quit brought
    EXPECT_TRUE(run.entries("start").empty());
    EXPECT_EQ(seconds(run), 0);
}

TEST(AttenteEvenement, AfterAnEventWindowTheUseOfRappelsStaysCounted) {
    JournalRun run;
    after_the_scan(run, 100);
    G.COMPTE_RAPPELS = 1;  // an event window kept its use
    ATTENTE_EVENEMENT();
    EXPECT_EQ(G.COMPTE_RAPPELS, 1);
    EXPECT_TRUE(RAPPELS().is_open());
}

TEST(AttenteEvenement, AWaitAcrossMidnightEndsAtItsMomentWithTheRightCountdown) {
    auto start = testsupport::at(2025, 3, 3, 23, 59, 30);
    start.millisecond = 500;  // ticks away from the exact instant of midnight
    JournalRun run({}, start);
    after_the_scan(run, 6'000);
    ATTENTE_EVENEMENT();
    auto shown = countdowns(run.entries());
    ASSERT_EQ(shown.size(), 2u + 59u);
    for (int k = 1; k <= 59; ++k) {
        EXPECT_EQ(shown[static_cast<std::size_t>(1 + k)], (Shown{"  ", "  ", two(60 - k)}))
            << "tick " << k;
    }
    EXPECT_EQ(seconds(run), 59);
    EXPECT_EQ(run.entries("start").size(), 1u);
}

TEST(AttenteEvenement, AReadingOfExactlyMidnightCountsAsTheFirstHundredthOfTheDay) {
    // The clock reads 0 at 00:00:00.00 and 1 a hundredth later: a tick or a start at that very
    // instant must not count one hundredth short.
    struct Case {
        int hour, minute, second;
        LONG rappels;
        long long relaunch_after;
    } cases[] = {
        {23, 59, 30, 6'000, 59},  // the thirtieth tick falls on midnight exactly
        {0, 0, 0, 201, 2},        // the wait starts on midnight exactly
        {0, 0, 0, 6'000, 59},
    };
    for (const auto& c : cases) {
        JournalRun run({}, testsupport::at(2025, 3, 3, c.hour, c.minute, c.second));
        after_the_scan(run, c.rappels);
        ATTENTE_EVENEMENT();
        EXPECT_EQ(seconds(run), c.relaunch_after) << c.hour << " " << c.rappels;
        EXPECT_EQ(run.entries("start").size(), 1u);
        if (c.rappels != 6'000) continue;
        auto shown = countdowns(run.entries());
        ASSERT_EQ(shown.size(), 2u + 59u);
        for (int k = 1; k <= 59; ++k) {
            EXPECT_EQ(shown[static_cast<std::size_t>(1 + k)], (Shown{"  ", "  ", two(60 - k)}))
                << c.hour << ": tick " << k;
        }
    }
}

TEST(AttenteEvenement, AGapOfADayOrMoreIsCountedWhole) {
    // The confirmation box is held open (or the machine sleeps) for `held` seconds, then "Non":
    // the late tick counts the whole gap, days included.
    struct Case {
        long long held;
        Shown first_tick;
        long long relaunch_after;
    } cases[] = {
        {1'800, {"  ", "30", "  "}, 3'599},         // half an hour: the wait goes on
        {84'600, {"  ", "  ", "  "}, 84'600},       // 23.5 hours
        {86'400, {"  ", "  ", "  "}, 86'400},       // a day to the second
        {174'600, {"  ", "  ", "  "}, 174'600},     // 48.5 hours
        {7 * 86'400, {"  ", "  ", "  "}, 604'800},  // a week
    };
    for (const auto& c : cases) {
        JournalRun run({"Quitter Rappelette", "attendre " + std::to_string(c.held), "Non"});
        after_the_scan(run, 360'000);
        ATTENTE_EVENEMENT();
        auto shown = countdowns(run.entries());
        ASSERT_GE(shown.size(), 3u) << c.held;
        EXPECT_EQ(shown[2], c.first_tick) << c.held;
        EXPECT_EQ(seconds(run), c.relaunch_after) << c.held;
        EXPECT_EQ(run.entries("start").size(), 1u) << c.held;
    }
}

TEST(AttenteEvenement, AnIntervalOfTwoDaysWaitsTwoDays) {
    JournalRun run({"attendre 1", "Quitter Rappelette", "attendre 172699", "Non"});
    after_the_scan(run, 17'280'000);
    ATTENTE_EVENEMENT();
    auto open = run.entries("open").at(0);
    EXPECT_EQ((Shown{open.control("controls", 2), open.control("controls", 4),
                     open.control("controls", 6)}),
              (Shown{"  ", "  ", "  "}));
    auto shown = countdowns(run.entries());
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[2], (Shown{"  ", "  ", "  "}));  // two days less a second: beyond a day
    EXPECT_EQ(shown[3], (Shown{"  ", " 1", "40"}));  // after the box, 172 700 s in
    EXPECT_EQ(shown_at_relaunch(run.entries()), (Shown{"  ", "  ", " 1"}));
    EXPECT_EQ(seconds(run), 172'799);
    EXPECT_EQ(run.read_settings().RAPPELS, 17'280'000);
}

TEST(AttenteEvenement, AnIntervalBeyondADayShowsBlankIntervalFields) {
    struct Case {
        LONG rappels;
        Shown interval;
    } cases[] = {
        {8'639'900, {"23", "59", "59"}},  // 8 640 000 once adjusted: still a time of the day
        {8'639'901, {"  ", "  ", "  "}},     {8'640'000, {"  ", "  ", "  "}},
        {2'147'483'547, {"  ", "  ", "  "}}, {2'147'483'647, {"  ", "  ", "  "}},
    };
    for (const auto& c : cases) {
        JournalRun run({"attendre 2", "Quitter Rappelette", "Oui"});
        after_the_scan(run, c.rappels);
        ATTENTE_EVENEMENT();
        auto open = run.entries("open").at(0);
        EXPECT_EQ((Shown{open.control("controls", 2), open.control("controls", 4),
                         open.control("controls", 6)}),
                  c.interval)
            << c.rappels;
        EXPECT_TRUE(run.entries("start").empty()) << c.rappels;  // two ticks, no relaunch
        EXPECT_EQ(run.read_settings().RAPPELS, c.rappels) << c.rappels;
    }
}

TEST(AttenteEvenement, AOneDayIntervalWaitsADayLessASecond) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 18, 0, 0));
    after_the_scan(run, 8'640'000);
    ATTENTE_EVENEMENT();
    EXPECT_EQ(seconds(run), 86'399);
    // A day of ticks: read the journal as text rather than line by line.
    const std::string journal = run.journal();
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = journal.find(what); at != std::string::npos;
             at = journal.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    EXPECT_EQ(count("{\"type\":\"start\""), 1u);
    EXPECT_EQ(count("{\"type\":\"limit\""), 0u);
}

TEST(CountdownArithmetic, ElapsedTimeAndAdjustedInterval) {
    constexpr LONG kMax = 2'147'483'647;
    constexpr LONG kMin = -kMax - 1;
    constexpr LONG d = 82'000;  // a day serial
    struct Case {
        LONG start_day, start, day, now, elapsed;
    } cases[] = {
        {d, 3'600'001, d, 3'600'101, 100},
        {d, 3'600'001, d, 3'600'001, 0},
        {d, 8'637'051, d + 1, 51, 3'000},  // across midnight
        {d, 8'640'000, d + 1, 1, 1},
        {d, 100, d + 1, 99, 8'639'999},
        {d, 100, d, 99, -1},                           // a clock set back on the same day
        {d, 3'600'001, d + 2, 3'600'001, 17'280'000},  // two days
        {d, 3'600'001, d + 2, 1'800'001, 15'480'000},  // 48.5 hours less a day
        {d, 0, d, 101, 100},                           // midnight exactly reads as 1
        {d, 8'639'901, d + 1, 0, 100},
        {d, 0, d + 1, 0, 8'640'000},
        {4, 1, 2'994'626, 8'640'000, kMax},  // beyond the LONG range
        {2'994'626, 8'640'000, 4, 1, kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TEMPS_ECOULE(c.start_day, c.start, c.day, c.now), c.elapsed)
            << c.start << " -> " << c.now;
    }
    EXPECT_EQ(INTERVALLE_AJUSTE(360'000), 360'100);
    EXPECT_EQ(INTERVALLE_AJUSTE(8'639'900), 8'640'000);
    EXPECT_EQ(INTERVALLE_AJUSTE(8'639'901), 8'640'001);
    EXPECT_EQ(INTERVALLE_AJUSTE(kMax - 100), kMax);
    EXPECT_EQ(INTERVALLE_AJUSTE(kMax - 99), kMax);
    EXPECT_EQ(INTERVALLE_AJUSTE(kMax), kMax);
    EXPECT_EQ(TEMPS_RESTANT_DE(360'100, 100), 360'000);
    EXPECT_EQ(TEMPS_RESTANT_DE(6'100, 14'000), -7'900);
    EXPECT_EQ(TEMPS_RESTANT_DE(kMax, kMin), kMax);
    EXPECT_EQ(TEMPS_RESTANT_DE(1, kMax), 1 - kMax);
    EXPECT_EQ(TEMPS_RESTANT_DE(kMin, 1), kMin);
}

}  // namespace
}  // namespace rappelette
