// The relaunch across midnight with real processes: the fresh copy announces its new day's
// events (what the first copy announced a day ahead among them), and never again the days the
// first copy looked back on.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "calendar/dates.h"
#include "support/journal_fixture.h"
#include "windows/programme_posix.h"

namespace rappelette {
namespace {

using testsupport::Entry;

TEST(RelaunchAcrossMidnight, TheFreshCopyAnnouncesItsDayAndNoMissedDayAgain) {
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
    testsupport::TempDir keep;
    {
        testsupport::JournalRun files;
        files.write_agenda({
            testsupport::agenda(SERIE_DE_DATE(2025, 12, 29), "u", "lundi"),
            testsupport::agenda(SERIE_DE_DATE(2025, 12, 31), "u", "veille"),
            testsupport::agenda(SERIE_DE_DATE(1990, 1, 1), "a", "nouvel an"),
            testsupport::agenda(SERIE_DE_DATE(2026, 1, 1), "u!-1", testsupport::cp("fête")),
        });
        // A re-check every hour; the days missed up to 7 back, last run on Sunday 28 December.
        files.write_settings_records({{360'000, 0}, {7, SERIE_DE_DATE(2025, 12, 28)}});
        for (const auto& entry : std::filesystem::directory_iterator(files.dir())) {
            std::filesystem::copy(entry.path(), keep.path() / entry.path().filename());
        }
    }
    const auto journal = keep.path() / "journal.jsonl";
    ASSERT_TRUE(run_program(keep.path(),
                            {"RAPPELETTE_JOURNAL=" + journal.string(),
                             "RAPPELETTE_HORLOGE=2025-12-31T23:30:00", "RAPPELETTE_LANCEMENTS=1"}));
    std::vector<Entry> lines;
    for (int i = 0; i < 600; ++i) {
        lines = testsupport::parse_journal(testsupport::read_whole_file(journal));
        if (count(lines, "end") + count(lines, "halt") >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(count(lines, "end"), 2u);

    // The comments of the event windows, copy by copy.
    std::vector<std::vector<std::string>> shown;
    for (const Entry& e : lines) {
        if (e.type() == "begin") shown.emplace_back();
        if (e.type() == "open" && e.str("procedure") == "AFFICHE_EVENEMENT" && !shown.empty()) {
            std::string c = e.control("controls", 2);
            c.erase(c.find_last_not_of(' ') + 1);
            shown.back().push_back(c);
        }
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (std::vector<std::string>{"Manqué le lundi 29 décembre : lundi", "Veille",
                                                  "Demain : fête"}));
    EXPECT_EQ(shown[1], (std::vector<std::string>{"Nouvel an", "Fête"}));

    testsupport::JournalRun reader;
    for (const char* name : {"RAPPELS.rpl"}) {
        std::filesystem::copy(keep.path() / name, reader.dir() / name);
    }
    EXPECT_EQ(reader.read_settings(2).DEMARRAGE, SERIE_DE_DATE(2026, 1, 1));
    EXPECT_EQ(reader.read_settings(1).RAPPELS, 360'000);
}

}  // namespace
}  // namespace rappelette
