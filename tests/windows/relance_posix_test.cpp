// The relaunch with real processes: the program itself, on the journal backend, starts a fresh
// copy of itself that runs its whole day without meeting this copy's sharing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "calendar/dates.h"
#include "support/journal_fixture.h"
#include "windows/programme_posix.h"

namespace rappelette {
namespace {

using testsupport::Entry;

// The journal once both copies have ended (or the bound has passed).
std::vector<Entry> both_copies(const std::filesystem::path& journal) {
    std::vector<Entry> lines;
    for (int i = 0; i < 600; ++i) {
        lines = testsupport::parse_journal(testsupport::read_whole_file(journal));
        if (count(lines, "end") + count(lines, "halt") >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a third copy would show now
    return testsupport::parse_journal(testsupport::read_whole_file(journal));
}

class Relaunch : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Relaunch, StartsExactlyOneFreshCopyThatRunsItsDayWithoutASharingConflict) {
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
    std::filesystem::path dir, journal;
    testsupport::TempDir keep;
    {
        // The files, written through the store; the runtime is gone before the program runs.
        testsupport::JournalRun files;
        files.write_agenda({testsupport::agenda(SERIE_DE_DATE(2025, 3, 3), "u!", "dentiste")});
        files.write_settings(360'000);
        for (const auto& entry : std::filesystem::directory_iterator(files.dir())) {
            std::filesystem::copy(entry.path(), keep.path() / entry.path().filename());
        }
    }
    dir = keep.path();
    journal = dir / "journal.jsonl";
    {
        std::ofstream a(dir / "actions");
        for (const auto& line : GetParam()) a << line << "\n";
    }
    ASSERT_TRUE(run_program(
        dir, {"RAPPELETTE_FENETRES=journal", "RAPPELETTE_ACTIONS=" + (dir / "actions").string(),
              "RAPPELETTE_JOURNAL=" + journal.string(), "RAPPELETTE_HORLOGE=2025-03-03T10:00:00",
              "RAPPELETTE_LANCEMENTS=1"}));
    auto lines = both_copies(journal);

    EXPECT_EQ(count(lines, "begin"), 2u);
    EXPECT_EQ(count(lines, "end"), 2u);
    EXPECT_EQ(count(lines, "halt"), 0u);
    for (const auto& b : lines) {
        if (b.type() == "box")
            ADD_FAILURE() << "a box: " << b.str("caption") << ": " << b.str("text");
    }
    // Each copy announced the day's event (with its pop-up) and waited.
    std::size_t event_windows = 0, waits = 0;
    for (const auto& e : lines) {
        if (e.type() != "open") continue;
        event_windows += e.str("procedure") == "AFFICHE_EVENEMENT" ? 1u : 0u;
        waits += e.str("procedure") == "ATTENTE_EVENEMENT" ? 1u : 0u;
    }
    EXPECT_EQ(event_windows, 2u);
    EXPECT_EQ(waits, 2u);

    // The first copy's start waited for the end of its run; the second may start no more.
    std::vector<Entry> starts;
    std::size_t first_end = 0, started_at = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].type() == "start") starts.push_back(lines[i]);
        if (lines[i].type() == "end" && first_end == 0) first_end = i;
        if (lines[i].type() == "started") started_at = i;
    }
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(starts[0].flag("deferred"));
    EXPECT_FALSE(starts[1].flag("deferred"));
    EXPECT_EQ(starts[0].str("program"), std::filesystem::canonical(kProgram).string());
    EXPECT_EQ(count(lines, "started"), 1u);
    EXPECT_GT(started_at, first_end);

    // The second copy's clock goes on from the end of the first, not from its start again: by
    // the timer that is the pop-up's ten seconds and the hour's wait less a second later.
    std::vector<std::string> begins;
    for (const auto& e : lines) {
        if (e.type() == "begin") begins.push_back(e.str("at"));
    }
    ASSERT_EQ(begins.size(), 2u);
    EXPECT_EQ(begins[1], lines[first_end].str("at"));
    EXPECT_EQ(begins[1], GetParam().empty() ? "2025-03-03T11:00:09.00" : "2025-03-03T10:00:00.00");
}

INSTANTIATE_TEST_SUITE_P(ByTheButtonAndByTheTimer, Relaunch,
                         ::testing::Values(std::vector<std::string>{"OK", "clic",
                                                                    "Relancer Rappelette"},
                                           std::vector<std::string>{}));

}  // namespace
}  // namespace rappelette
