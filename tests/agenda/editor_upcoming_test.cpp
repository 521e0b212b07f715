// prochains against du-jour, day by day, over many agendas and ranges; and the read-only commands
// in a folder that has no agenda.

#include <random>

#include "calendar/dates.h"
#include "editor_fixture.h"

namespace agenda {
namespace {

using rappelette::LONG;
using rappelette::SERIE_DE_DATE;

// prochains' output cut into days: each day's lines after its heading, "(aucun évènement)" as none.
struct Day {
    // The first line after a blank one: weekday and full date, followed by "(aujourd'hui)" when
    // the day is today.
    std::string heading;
    std::vector<std::string> lines;
};

// A blank line only sets fresh, so several in a row open no empty day. The next line with text
// becomes a heading, and those after it, up to the following blank line, are that day's events. As
// fresh starts out true, the very first line with text opens a day, and days.back() has something
// to give from then on.
std::vector<Day> days_of(const std::string& out) {
    std::vector<Day> days;
    bool fresh = true;
    for (const std::string& l : lines_of(out)) {
        if (l.empty()) {
            fresh = true;
        } else if (fresh) {
            days.push_back({l, {}});
            fresh = false;
        } else if (l != "  (aucun évènement)") {
            days.back().lines.push_back(l);
        }
    }
    return days;
}

// Every code the rules know, some they do not.
const std::vector<std::string> kPlainCodes = {"u", "U!", "a", "A!", "r",  "r!",
                                              "h", "H!", "m", "m!", " u", "x"};

// A random agenda as CSV: the codes given, the calendar's corners.
std::string random_agenda(std::mt19937& rng, int events,
                          const std::vector<std::string>& codes = kPlainCodes) {
    // 29 February and 31 January are days that some years or months lack; 31 December and 1 March
    // stand at a turn of year or month. Uniform draws over five years would seldom hit them.
    const LONG corners[] = {SERIE_DE_DATE(2024, 2, 29), SERIE_DE_DATE(2023, 1, 31),
                            SERIE_DE_DATE(2024, 12, 31), SERIE_DE_DATE(2025, 3, 1)};
    std::uniform_int_distribution<LONG> any(SERIE_DE_DATE(2022, 1, 1), SERIE_DE_DATE(2027, 1, 1));
    std::string csv = "date;code;texte\n";
    for (int i = 0; i < events; ++i) {
        // Every fifth event takes a corner: of the 40 asked for below, numbers 0, 5 and so on up
        // to 35, hence eight. The running number in the text keeps two events of the same date and
        // code apart when lines are compared.
        LONG serial = i % 5 == 0 ? corners[rng() % 4] : any(rng);
        csv += date_text(serial) + ";" + codes[rng() % codes.size()] + ";Évènement " +
               std::to_string(i) + "\n";
    }
    return csv;
}

class Upcoming : public EditorTest {};

// prochains against du-jour on random ranges of a few random agendas of `codes`; how many
// announcements were compared.
std::size_t compare_with_du_jour(std::mt19937& rng, const std::vector<std::string>& codes) {
    std::size_t announced = 0;
    for (int agenda = 0; agenda < 4; ++agenda) {
        testsupport::TempDir folder;
        // The temporary stream closes at the end of this statement, so the file is fully written
        // before importer reads it.
        std::ofstream(folder / "a.csv") << random_agenda(rng, 40, codes);
        auto imported = run_editor(folder.path(), {"importer", path_text(folder / "a.csv")});
        EXPECT_EQ(imported.code, kSuccess) << imported.err;
        // ASSERT_ macros return no value, so they cannot be used in a function with a result:
        // EXPECT_ reports the fault and a plain return stops here.
        if (imported.code != kSuccess) return announced;
        for (int range = 0; range < 3; ++range) {
            // First days run from 20 December 2023 to 5 March 2025, so a range may cross a turn of
            // year or 29 February 2024. The latest start with 45 days ends on 18 April 2025.
            const LONG first = std::uniform_int_distribution<LONG>(SERIE_DE_DATE(2023, 12, 20),
                                                                   SERIE_DE_DATE(2025, 3, 5))(rng);
            const int count = std::uniform_int_distribution<int>(1, 45)(rng);
            auto p = run_editor(folder.path(),
                                {"prochains", std::to_string(count), "--depuis", date_text(first)});
            EXPECT_EQ(p.code, kSuccess) << p.err;
            auto days = days_of(p.out);
            EXPECT_EQ(days.size(), static_cast<std::size_t>(count)) << p.out;
            // Without as many days as asked for, days[d] below would run past the end.
            if (days.size() != static_cast<std::size_t>(count)) return announced;
            for (int d = 0; d < count; ++d) {
                auto one = run_editor(folder.path(), {"du-jour", "--date", date_text(first + d)});
                EXPECT_EQ(one.code, kSuccess) << one.err;
                auto expected = lines_of(one.out);
                // du-jour starts with its own heading, which days_of has already set apart on the
                // other side; only the event lines are compared.
                expected.erase(expected.begin());
                // days_of drops this placeholder too, so a day without events is an empty list on
                // both sides.
                if (expected == std::vector<std::string>{"  (aucun évènement)"}) expected.clear();
                announced += expected.size();
                EXPECT_EQ(days[static_cast<std::size_t>(d)].lines, expected)
                    << date_text(first + d) << "\n"
                    << p.out;
            }
        }
    }
    return announced;
}

TEST_F(Upcoming, AgreesWithDuJourOnEveryDayOfItsRange) {
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // may draw other numbers under another one.
    std::mt19937 rng(20250205);
    // A sign that the comparison compared something.
    EXPECT_GT(compare_with_du_jour(rng, kPlainCodes), 50u);
}

// With days of notice, each day announces the nearest occurrence, headed by how far off it is.
TEST_F(Upcoming, AgreesWithDuJourOnEveryDayWithDaysOfNotice) {
    std::mt19937 rng(20261221);
    // The notice runs from none to 31 days. With h-7, H!-9 and m!-31 it is as long as the week or
    // month between two occurrences, or longer, so two of them can be within notice on the same
    // day.
    const std::vector<std::string> codes = {"u-3",  "U!-1", "a-10",  "A!-2", "r-5", "h-7",
                                            "H!-9", "m-4",  "m!-31", "x-3",  "u",   "a-0"};
    EXPECT_GT(compare_with_du_jour(rng, codes), 50u);
}

TEST_F(Upcoming, HeadsEachDayWithItsFrenchDateAndMarksToday) {
    // A monthly event starting two years earlier: of the three days from 28 February 2025, only 1
    // March falls on its day, so the other two stay empty.
    ASSERT_EQ(editor({"ajouter", "01/03/2023", "m", "Loyer"}).code, kSuccess);
    auto p = editor({"prochains", "--depuis", "28/02/2025", "3"});
    ASSERT_EQ(p.code, kSuccess) << p.err;
    auto days = days_of(p.out);
    ASSERT_EQ(days.size(), 3u) << p.out;
    EXPECT_EQ(days[0].heading, "vendredi 28 février 2025");
    EXPECT_EQ(days[1].heading, "samedi 1er mars 2025");
    EXPECT_EQ(days[1].lines, std::vector<std::string>{"    1  Le 1 du mois     Mensuel    Loyer"});
    EXPECT_TRUE(days[2].lines.empty());

    // By default seven days from today (the fixture's 5 February 2025).
    auto week = days_of(editor({"prochains"}).out);
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week[0].heading, "mercredi 5 février 2025 (aujourd'hui)");
    EXPECT_EQ(week[6].heading, "mardi 11 février 2025");
}

// Both ends of the count are tried, 0 and 367, then a word, a day that does not exist, and a range
// that leaves the calendar: three days from 30/12/9999 would end in the year 10000. Two days end
// on 31/12/9999 and are accepted, which shows that the start date alone is not the reason.
TEST_F(Upcoming, RefusesARangeItCannotShow) {
    for (auto args :
         std::vector<std::vector<std::string>>{{"prochains", "0"},
                                               {"prochains", "367"},
                                               {"prochains", "sept"},
                                               {"prochains", "--depuis", "31/02/2025"},
                                               {"prochains", "3", "--depuis", "30/12/9999"}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, kUsage) << args.back() << r.err;
        EXPECT_TRUE(contains(r.err, "erreur")) << r.err;
    }
    EXPECT_EQ(editor({"prochains", "2", "--depuis", "30/12/9999"}).code, kSuccess);
}

// All the cases run in the same folder, and it is checked after each one, so the first command to
// leave a file behind is the one named.
TEST_F(Upcoming, ReadOnlyCommandsCreateNothingWhereThereIsNoAgenda) {
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    for (const Case& c : std::vector<Case>{{{"lister"}, kSuccess},
                                           {{"lister", "--cle"}, kSuccess},
                                           {{"du-jour"}, kSuccess},
                                           {{"prochains"}, kSuccess},
                                           {{"verifier"}, kSuccess},
                                           {{"intervalle"}, kSuccess},
                                           {{"exporter"}, kRefused},
                                           {{"exporter", "sauvegarde.csv"}, kRefused}}) {
        auto r = editor(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[0] << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << c.args[0];
        if (c.args[0] != "intervalle") {
            EXPECT_TRUE(contains(r.err, "pas encore d'agenda")) << r.err;
            EXPECT_TRUE(contains(r.err, "« rappelette-agenda demo »")) << r.err;
        }
    }
    // Changing a record that cannot be there creates nothing either.
    for (auto args : std::vector<std::vector<std::string>>{{"modifier", "1", "--code", "u"},
                                                           {"supprimer", "1"}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, kRefused) << args[0] << r.err;
        EXPECT_TRUE(contains(r.err,
                             "erreur : évènement n° 1 : il n'existe pas ; il "
                             "n'y a pas encore d'agenda"))
            << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << args[0];
    }
    // Repairing is writing: it creates what it checks.
    EXPECT_EQ(editor({"verifier", "--reparer"}).code, kSuccess);
    // Keep this last: once the file exists, the checks above for an empty folder could no longer
    // hold.
    EXPECT_TRUE(std::filesystem::exists(file("EPHEMERI.rpl")));
}

}  // namespace
}  // namespace agenda
