// The days missed with the real programs: the editor turns the look back on, the reminder,
// started days later, announces what fell due meanwhile before the day's events.

#include <gtest/gtest.h>

#include "calendar/dates.h"
#include "support/journal_fixture.h"
#include "support/process.h"
#include "windows/programme_posix.h"

namespace rappelette {
namespace {

using testsupport::Entry;

TEST(RattrapageDesProgrammes, TheEditorTurnsItOnAndTheReminderLooksBack) {
    const auto editor = testsupport::built_program("src/rappelette-agenda");
    ASSERT_TRUE(std::filesystem::exists(editor)) << editor;
    ASSERT_TRUE(std::filesystem::exists(kProgram)) << kProgram;
    testsupport::TempDir dir;
    auto edit = [&](std::vector<std::string> args, const std::string& clock) {
        testsupport::ChildOptions o;
        o.out = dir.path() / ".editeur-out";
        o.err = dir.path() / ".editeur-err";
        o.env["RAPPELETTE_HORLOGE"] = clock;
        args.insert(args.begin(), {editor.string(), "--dossier", dir.path().string()});
        testsupport::ChildProcess c(args, o);
        return c.finish(std::chrono::seconds(60)).code;
    };
    // Friday 18 December: the look back is turned on; the computer then stays off until Monday.
    ASSERT_EQ(edit({"rattrapage", "7"}, "2026-12-18T09:00:00"), 0);
    ASSERT_EQ(edit({"ajouter", "19/12/2026", "u", "loyer"}, "2026-12-18T09:00:00"), 0);
    ASSERT_EQ(edit({"ajouter", "21/12/2026", "u", "aujourd'hui"}, "2026-12-18T09:00:00"), 0);
    ASSERT_EQ(
        edit({"ajouter", "--serie", std::to_string(SERIE_DE_DATE(2026, 12, 25)), "u-4", "Noël"},
             "2026-12-18T09:00:00"),
        0);

    const auto journal = dir.path() / "journal.jsonl";
    ASSERT_TRUE(run_program(dir.path(), {"RAPPELETTE_JOURNAL=" + journal.string(),
                                         "RAPPELETTE_HORLOGE=2026-12-21T09:00:00"}));
    std::vector<std::string> shown;
    for (const Entry& e : testsupport::parse_journal(testsupport::read_whole_file(journal))) {
        if (e.type() == "open" && e.str("procedure") == "AFFICHE_EVENEMENT") {
            std::string c = e.control("controls", 2);
            c.erase(c.find_last_not_of(' ') + 1);
            shown.push_back(c);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Manqué le samedi 19 décembre : loyer",
                                               "Aujourd'hui", "Dans 4 jours : Noël"}));
}

}  // namespace
}  // namespace rappelette
