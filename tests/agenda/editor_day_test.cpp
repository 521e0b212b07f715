// du-jour against the reminder's own scan, run in this process on the journal backend.

#include <cstdio>

#include "announcements.h"
#include "calendar/dates.h"
#include "editor_fixture.h"
#include "startup/debut.h"
#include "support/journal_fixture.h"
#include "text/user_text.h"

namespace agenda {
namespace {

using rappelette::LONG;
using rappelette::SERIE_DE_DATE;

// Checks the editor's du-jour command in two ways. A few events added through the editor pin the
// exact wording, order and columns of its answer. Then a wide table of rules goes through the
// reminder's own daily scan for a little over a year of days, and the editor's lines are matched
// one by one with what that scan announced. There, scan and editor read the same folder with their
// clocks on the same day, so a difference points to the rules or the texts.
class Day : public EditorTest {};

TEST_F(Day, ShowsTheReminderTextsInRecordOrder) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"ajouter", "05/02/2025", "u", "Rendez-vous"},
             {"ajouter", "06/02/2025", "u", "Demain"},
             {"ajouter", "05/02/1980", "A!", "Anniversaire"},
             {"ajouter", "29/01/2025", "h", "Piscine"},
             {"ajouter", "05/01/2025", "m", "Loyer"},
             {"ajouter", "05/02/2025", "r!", "Jamais"},
         }) {
        ASSERT_EQ(editor(args).code, kSuccess);
    }
    auto d = editor({"du-jour"});
    ASSERT_EQ(d.code, kSuccess) << d.err;
    auto lines = lines_of(d.out);
    // One title and four events. The number on a line is the record's own, not its rank in the
    // answer: record 2 is for the 6th and record 6 has the code r!, so 1, 3, 4 and 5 remain.
    // Piscine fires because 29 January 2025 was a Wednesday, as 5 February is.
    ASSERT_EQ(lines.size(), 5u) << d.out;
    EXPECT_EQ(lines[0], "Évènement(s) du mercredi 5 février 2025");
    EXPECT_EQ(lines[1], "    1  Le 05/02/2025    Unique     Rendez-vous");
    EXPECT_EQ(lines[2], "    3  Le  5 février    Annuel     Anniversaire  (très important)");
    EXPECT_EQ(lines[3], "    4  Le mercredi      Hebdo      Piscine");
    EXPECT_EQ(lines[4], "    5  Le 5 du mois     Mensuel    Loyer");

    auto other = editor({"du-jour", "--date", "2025-02-06"});
    ASSERT_EQ(other.code, kSuccess) << other.err;
    EXPECT_EQ(lines_of(other.out).size(), 2u) << other.out;
    EXPECT_TRUE(contains(other.out, "Demain"));
    EXPECT_EQ(editor({"du-jour", "--date", "30/02/2025"}).code, kUsage);
    // 7 February 2025 is a Friday and matches none of the six records.
    auto none = editor({"du-jour", "--date", "2025-02-07"});
    EXPECT_TRUE(contains(none.out, "(aucun évènement)"));
}

// Every kind of rule and the corners of the calendar. Comments begin with a capital: the event
// window capitalises the first letter, the editor shows the text as stored.
std::vector<rappelette::AGE_Enregistrement> varied_agenda() {
    using testsupport::agenda;
    using testsupport::cp;
    return {
        agenda(SERIE_DE_DATE(2024, 2, 29), "u", cp("Une fois, 29 février")),
        agenda(SERIE_DE_DATE(2024, 12, 31), "U!", cp("Une fois, important")),
        agenda(SERIE_DE_DATE(2000, 2, 29), "a", cp("Annuel bissextile")),
        agenda(SERIE_DE_DATE(1999, 12, 31), "r", cp("Réveillon")),
        agenda(SERIE_DE_DATE(1990, 8, 15), "A!", cp("Août, important")),
        agenda(SERIE_DE_DATE(2030, 3, 1), "a ", cp("Annuel futur")),
        agenda(SERIE_DE_DATE(2024, 1, 1), "h", cp("Hebdo lundi")),
        agenda(SERIE_DE_DATE(2024, 1, 6), "H!", cp("Hebdo samedi important")),
        agenda(0, "h", cp("Hebdo série zéro")),
        agenda(-3, "h", cp("Hebdo série négative")),
        agenda(3'000'000, "h", cp("Hebdo hors des dates")),
        agenda(SERIE_DE_DATE(2024, 1, 31), "m", cp("Mensuel le 31")),
        agenda(SERIE_DE_DATE(2024, 3, 5), "M", cp("Mensuel le 5")),
        agenda(SERIE_DE_DATE(2023, 7, 29), "m!", cp("Mensuel le 29 important")),
        agenda(3'000'000, "m", cp("Mensuel hors des dates")),
        agenda(SERIE_DE_DATE(2024, 5, 1), "r!", cp("Jamais: r!")),
        agenda(SERIE_DE_DATE(2024, 5, 1), " u", cp("Jamais: blanc devant")),
        agenda(SERIE_DE_DATE(2024, 5, 1), "", cp("Jamais: vide")),
        agenda(SERIE_DE_DATE(2024, 5, 1), "hebdo", cp("Jamais: mot")),
    };
}

TEST(DayAgreement, DuJourSaysWhatTheScanAnnouncesOnEveryDayOfAYear) {
    // The agenda is written once and copied into each day's folder: writing it afresh each time
    // would cost a year of disk flushes.
    testsupport::TempDir model;
    {
        // The files are copied out while the writer still exists, so the daily runs depend on the
        // model folder alone.
        testsupport::JournalRun writer;
        writer.write_agenda(varied_agenda());
        for (const auto& f : std::filesystem::directory_iterator(writer.dir())) {
            std::filesystem::copy_file(f.path(), model / f.path().filename().string());
        }
    }
    int announced_days = 0;
    // The 366 days of 2024 and 10 of January 2025, 376 in all: they cross a 29 February and a
    // change of year.
    LONG first = SERIE_DE_DATE(2024, 1, 1), last = SERIE_DE_DATE(2025, 1, 10);
    for (LONG day = first; day <= last; ++day) {
        int y = rappelette::ANNEE_DE(day), m = rappelette::MOIS_DE(day),
            d = rappelette::JOUR_DE(day);
        // A new run for each day keeps its announcements apart from the previous day's. The agenda
        // has to be in its folder before the scan starts.
        testsupport::JournalRun run({}, testsupport::at(y, m, d));
        for (const auto& f : std::filesystem::directory_iterator(model.path())) {
            std::filesystem::copy_file(f.path(), run.dir() / f.path().filename());
        }
        // The scan hands nothing back here: what it announced is read from the run's entries, so
        // it must come first.
        rappelette::CONTROLE_DU_JOUR();
        auto expected = announcements(run.entries());

        char now[32];
        std::snprintf(now, sizeof now, "%04d-%02d-%02dT10:00:00", y, m, d);
        auto r = run_editor(run.dir(), {"du-jour"}, now);
        ASSERT_EQ(r.code, kSuccess) << now << r.err;
        auto lines = lines_of(r.out);
        // Erasing begin() of an empty vector is undefined, so an empty answer has to stop the test
        // before the title is removed.
        ASSERT_FALSE(lines.empty());
        lines.erase(lines.begin());
        if (expected.empty()) {
            EXPECT_EQ(lines, std::vector<std::string>{"  (aucun évènement)"}) << now;
            continue;
        }
        ++announced_days;
        // Fatal because the loop below uses the positions of expected to index lines.
        ASSERT_EQ(lines.size(), expected.size()) << now << "\n" << r.out;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& a = expected[i];
            EXPECT_TRUE(contains(lines[i], "  " + a.when + " ")) << now << ": " << lines[i];
            EXPECT_TRUE(contains(lines[i], " " + a.type + " ")) << now << ": " << lines[i];
            EXPECT_TRUE(contains(lines[i], a.text)) << now << ": " << lines[i];
            // Comparing the two truth values catches a mention that is missing as well as one too
            // many.
            EXPECT_EQ(contains(lines[i], "(très important)"), a.important) << now << lines[i];
        }
    }
    // The table is meant to fire often: a sign that the comparison compared something.
    EXPECT_GT(announced_days, 200);
}

}  // namespace
}  // namespace agenda
