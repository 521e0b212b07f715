// The program as a real process on the journal backend: its environment and a hostile script.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "calendar/dates.h"
#include "support/journal_fixture.h"
#include "windows/programme_posix.h"

namespace rappelette {
namespace {

using testsupport::Entry;

// A folder with the day's files: an important event today and a one-hour re-check.
void day_files(const std::filesystem::path& into) {
    // The fixture writes the files in a folder of its own, so the copies must be made while
    // `files` still lives; the program then works on the copies in `into` and shares nothing with
    // the fixture.
    testsupport::JournalRun files;
    files.write_agenda({testsupport::agenda(SERIE_DE_DATE(2025, 3, 3), "u!", "dentiste")});
    // The value is in hundredths of a second: 360,000 / 100 = 3,600 seconds, the one hour.
    files.write_settings(360'000);
    for (const auto& entry : std::filesystem::directory_iterator(files.dir())) {
        std::filesystem::copy(entry.path(), into / entry.path().filename());
    }
}

TEST(ProgrammeJournal, ABadClockAndAMissingScriptFallBackWithANote) {
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
    testsupport::TempDir dir;
    const auto journal = dir.path() / "journal.jsonl";
    // Neither value can be used: "demain" is not a date and time, and nothing creates the file
    // "absent". The run must still end with exit code 0, which is what a true result means here.
    ASSERT_TRUE(run_program(dir.path(), {"RAPPELETTE_HORLOGE=demain",
                                         "RAPPELETTE_ACTIONS=" + (dir.path() / "absent").string(),
                                         "RAPPELETTE_JOURNAL=" + journal.string()}));
    auto lines = testsupport::parse_journal(testsupport::read_whole_file(journal));
    EXPECT_EQ(count(lines, "begin"), 1u);
    // One note for each of the two bad values, the clock and the script.
    EXPECT_EQ(count(lines, "note"), 2u);
    EXPECT_EQ(count(lines, "end"), 1u);
    EXPECT_EQ(count(lines, "halt"), 0u);
}

// A screen named that this run cannot have is no request for the journal: with no display and
// no terminal the program waits for a display (here not at all), then ends without a scan.
TEST(ProgrammeJournal, AScreenThatCannotBeHadNeverGivesTheJournal) {
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
    for (const char* screen : {"qt", "terminal", "gtk"}) {
        SCOPED_TRACE(screen);
        testsupport::TempDir dir;
        day_files(dir.path());
        const auto journal = dir.path() / "journal.jsonl";
        // A false result alone would also come from a program that never started or was killed at
        // the bound, so the log checks below are what prove that it ran and refused the screen.
        // The screen named here replaces the "journal" that run_program puts in the environment
        // first.
        EXPECT_FALSE(run_program(
            dir.path(), {std::string("RAPPELETTE_FENETRES=") + screen, "RAPPELETTE_ATTENTE_ECRAN=0",
                         "XDG_STATE_HOME=" + (dir.path() / "état").string(),
                         "RAPPELETTE_JOURNAL=" + journal.string()}));
        EXPECT_FALSE(std::filesystem::exists(journal));
        // The log is found under the XDG_STATE_HOME given above, inside this pass's own folder, so
        // the text of one screen cannot satisfy the check of another.
        const std::string log =
            testsupport::read_whole_file(dir.path() / "état" / "rappelette" / "ravelot.log");
        EXPECT_NE(log.find(std::string("l'écran « ") + screen + " »"), std::string::npos) << log;
        EXPECT_NE(log.find("aucun écran ne répond"), std::string::npos) << log;
    }
}

TEST(ProgrammeJournal, AHostileScriptNeitherCrashesNorHangsTheProgram) {
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
    testsupport::TempDir dir;
    day_files(dir.path());
    const auto journal = dir.path() / "journal.jsonl";
    {
        // Binary mode keeps the random bytes as they are, and the inner scope closes the stream so
        // that the whole script is on disk before the program starts.
        std::ofstream a(dir.path() / "actions", std::ios::binary);
        // The fixed seed gives the same bytes on every run, so a failure can be reproduced.
        std::mt19937 random(42);
        for (int i = 0; i < 2'000'000; ++i) a.put(static_cast<char>(random() % 256));
        // The first line break ends whatever random line was left open, so the five million
        // letters form one line of their own.
        a << "\n" << std::string(5'000'000, 'x') << "\n";
        // Twenty nines exceed the largest unsigned 64-bit number, about 1.8e19, so the wait cannot
        // be read into an ordinary integer.
        for (int i = 0; i < 1000; ++i) a << "attendre 99999999999999999999\ntouche F99\n\n";
        a << "Relancer Rappelette\n";
    }
    ASSERT_TRUE(run_program(dir.path(), {"RAPPELETTE_ACTIONS=" + (dir.path() / "actions").string(),
                                         "RAPPELETTE_JOURNAL=" + journal.string(),
                                         "RAPPELETTE_HORLOGE=2025-03-03T10:00:00"}));
    auto lines = testsupport::parse_journal(testsupport::read_whole_file(journal));
    EXPECT_EQ(count(lines, "end"), 1u);
    EXPECT_EQ(count(lines, "halt"), 0u);
    std::size_t opened = 0;
    for (const auto& e : lines) opened += e.type() == "open" ? 1u : 0u;
    EXPECT_EQ(opened, 3u);  // the event, its pop-up, the wait
}

TEST(ProgrammeJournal, AHugeScriptIsReadOnlyToItsBoundWithANote) {
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
    testsupport::TempDir dir;
    day_files(dir.path());
    const auto journal = dir.path() / "journal.jsonl";
    const auto actions = dir.path() / "actions";
    {
        std::ofstream a(actions, std::ios::binary);
        // The escape stops at BF because O is not a hexadecimal digit; the file thus starts with
        // the three bytes of the mark, then "OK".
        a << "\xEF\xBB\xBFOK\nclic\nRelancer Rappelette\n";
    }
    // The added bytes read as zeros and hold no line break, so they make a fourth line that never
    // ends. The stream above must be closed first, or its text could still be in the buffer.
    std::filesystem::resize_file(actions, 1024u * 1024 * 1024);  // a sparse gigabyte, one line
    ASSERT_TRUE(run_program(dir.path(), {"RAPPELETTE_ACTIONS=" + actions.string(),
                                         "RAPPELETTE_JOURNAL=" + journal.string(),
                                         "RAPPELETTE_HORLOGE=2025-03-03T10:00:00"}));
    auto lines = testsupport::parse_journal(testsupport::read_whole_file(journal));
    ASSERT_FALSE(lines.empty());
    // The first entry gives the number of answers read: the three real lines, with the zeros not
    // counted.
    EXPECT_EQ(lines[0].num("actions"), 3);
    std::size_t notes = 0;
    for (const auto& e : lines) notes += e.type() == "note" ? 1u : 0u;
    EXPECT_EQ(notes, 1u);
    // The three answers, the first behind its byte order mark, ran the whole day.
    std::vector<std::string> ignored;
    for (const auto& e : lines) {
        if (e.type() == "ignored") ignored.push_back(e.str("action"));
    }
    EXPECT_TRUE(ignored.empty());
    // The third answer asks for the relaunch and leaves one start entry, while the single end
    // shows that just one run was written to this journal.
    EXPECT_EQ(count(lines, "start"), 1u);
    EXPECT_EQ(count(lines, "end"), 1u);
}

}  // namespace
}  // namespace rappelette
