// The one rule of the agenda's folder through the real programs: the reminder and the editor
// started in a folder without an agenda find the one the user chose, or the data folder; the
// current folder's own agenda comes first; `demarrage activer` makes and remembers its folder;
// the reminder started from the menu without any agenda says so, at login it stays quiet.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

#include "support/journal_json.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::read_whole_file;

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

class AgendaFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& d : {home_, elsewhere_, scratch_}) std::filesystem::create_directories(d);
    }
    testsupport::Finished program(const std::string& name, std::vector<std::string> args,
                                  const std::filesystem::path& cwd) {
        args.insert(args.begin(), testsupport::built_program("src/" + name).string());
        testsupport::ChildOptions o;
        o.working_dir = cwd;
        o.env = {{"XDG_CONFIG_HOME", config_.string()},
                 {"XDG_DATA_HOME", data_home_.string()},
                 {"RAPPELETTE_HORLOGE", "2025-02-05T10:00:00"},
                 {"RAPPELETTE_FENETRES", "journal"},
                 {"RAPPELETTE_ACTIONS", ""},
                 {"RAPPELETTE_LANCEMENTS", ""},
                 {"RAPPELETTE_JOURNAL", journal_.string()}};
        const std::string tag = std::to_string(++runs_);
        o.out = scratch_ / ("out-" + tag);
        o.err = scratch_ / ("err-" + tag);
        std::filesystem::remove(journal_);
        testsupport::ChildProcess c(args, o);
        auto f = c.finish(60s);
        // Messages compared with ordinary blanks; French spacing is the typography test's.
        for (const char* nbsp : {"\xC2\xA0", "\xE2\x80\xAF"}) {
            for (std::size_t at; (at = f.err.find(nbsp)) != std::string::npos;) {
                f.err.replace(at, std::string_view(nbsp).size(), " ");
            }
        }
        return f;
    }
    testsupport::Finished editor(std::vector<std::string> args, const std::filesystem::path& cwd) {
        return program("rappelette-agenda", std::move(args), cwd);
    }
    // The reminder's journal: the texts of the windows it opened and of the boxes it showed.
    std::vector<std::string> reminder(const std::filesystem::path& cwd,
                                      std::vector<std::string> args = {}) {
        auto f = program("ravelot", std::move(args), cwd);
        EXPECT_EQ(f.code, 0) << f.err;
        std::vector<std::string> seen;
        for (const auto& e : testsupport::parse_journal(read_whole_file(journal_))) {
            if (e.type() == "box") seen.push_back("box: " + e.str("text"));
            if (e.type() == "open") seen.push_back("open: " + e.str("caption"));
            if (e.type() == "begin") seen.push_back("in: " + e.str("directory"));
        }
        return seen;
    }
    static bool any_of(const std::vector<std::string>& seen, const std::string& part) {
        for (const auto& s : seen) {
            if (contains(s, part)) return true;
        }
        return false;
    }

    testsupport::TempDir root_;
    std::filesystem::path home_ = root_ / "maison";         // where a menu starts the programs
    std::filesystem::path elsewhere_ = root_ / "ailleurs";  // a folder with an agenda of its own
    std::filesystem::path chosen_ = root_ / "Mes papiers" / "agenda";
    std::filesystem::path config_ = root_ / "config";
    std::filesystem::path data_home_ = root_ / "donnees";
    std::filesystem::path data_ = data_home_ / "rappelette";
    std::filesystem::path scratch_ = root_ / "scratch";
    std::filesystem::path journal_ = scratch_ / "journal.jsonl";
    int runs_ = 0;
};

TEST_F(AgendaFolder, FromTheMenuWithoutAgendaABoxSaysWhereItLookedAtLoginNothing) {
    auto seen = reminder(home_, {"--menu"});
    ASSERT_TRUE(any_of(seen, "box: Rappelette n'a trouvé d'agenda ni dans le dossier courant « " +
                                 home_.string() + " », ni dans le dossier de l'agenda « " +
                                 data_.string() + " »."))
        << testing::PrintToString(seen);
    EXPECT_TRUE(any_of(seen, "rappelette-agenda ajouter 25/12/2025 a \"Noël\""));
    // Looking made nothing: no settings file in a folder the user never chose.
    EXPECT_FALSE(std::filesystem::exists(home_ / "RAPPELS.rpl"));
    EXPECT_FALSE(std::filesystem::exists(data_));

    seen = reminder(home_);
    EXPECT_FALSE(any_of(seen, "box:")) << testing::PrintToString(seen);
}

TEST_F(AgendaFolder, DemarrageActiverMakesTheFolderRemembersItAndEveryEntryPointUsesIt) {
    auto r = editor({"--dossier", chosen_.string(), "demarrage", "activer"}, home_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "« " + chosen_.string() + " » n'existait pas : il a été créé"))
        << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(chosen_));
    EXPECT_EQ(read_whole_file(config_ / "rappelette" / "dossier-agenda"), chosen_.string() + "\n");

    // A command typed in a folder without an agenda writes into the chosen one.
    r = editor({"ajouter", "05/02/2020", "a", "Anniversaire de Claire"}, home_);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(chosen_ / "EPHEMERI.rpl"));
    EXPECT_FALSE(std::filesystem::exists(home_ / "EPHEMERI.rpl"));

    // The reminder, from the menu or at login, announces it.
    for (const auto& args : {std::vector<std::string>{"--menu"}, std::vector<std::string>{}}) {
        auto seen = reminder(home_, args);
        EXPECT_TRUE(any_of(seen, "in: " + chosen_.string())) << testing::PrintToString(seen);
        EXPECT_TRUE(any_of(seen, "open: ")) << testing::PrintToString(seen);
        EXPECT_FALSE(any_of(seen, "box:")) << testing::PrintToString(seen);
    }

    // The current folder's own agenda comes first, for both programs.
    ASSERT_EQ(editor({"--dossier", ".", "ajouter", "06/02/2020", "u", "Ailleurs"}, elsewhere_).code,
              0);
    r = editor({"lister"}, elsewhere_);
    EXPECT_TRUE(contains(r.out, "Ailleurs") && !contains(r.out, "Claire")) << r.out;
    EXPECT_TRUE(any_of(reminder(elsewhere_), "in: " + elsewhere_.string()));
    // Still the chosen folder from anywhere else.
    r = editor({"lister"}, home_);
    EXPECT_TRUE(contains(r.out, "Claire") && !contains(r.out, "Ailleurs")) << r.out;
}

TEST_F(AgendaFolder, WithoutAChoiceTheDataFolderOnceItExists) {
    // Nothing chosen and no data folder: the current folder, as it always was.
    ASSERT_EQ(editor({"ajouter", "05/02/2020", "a", "Ici"}, home_).code, 0);
    EXPECT_TRUE(std::filesystem::exists(home_ / "EPHEMERI.rpl"));

    std::filesystem::create_directories(data_);
    ASSERT_EQ(
        editor({"--dossier", data_.string(), "ajouter", "05/02/2020", "a", "Données"}, elsewhere_)
            .code,
        0);
    auto r = editor({"lister"}, elsewhere_);
    EXPECT_TRUE(contains(r.out, "Données")) << r.out;
    auto seen = reminder(elsewhere_, {"--menu"});
    EXPECT_TRUE(any_of(seen, "in: " + data_.string())) << testing::PrintToString(seen);
    EXPECT_TRUE(any_of(seen, "open: ")) << testing::PrintToString(seen);
}

}  // namespace
