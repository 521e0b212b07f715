// The editor's part of the desktop: the greeting sound written by `demo`, and the autostart
// entry of `demarrage`, which a real login would start.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

#include "chime.h"
#include "files/autostart.h"
#include "support/journal_json.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::read_whole_file;

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Exec's one argument, read back as a desktop would: the string value's escapes, then the
// double quotes and their own escapes, then %%.
std::string exec_program(const std::string& entry) {
    // The match includes the newline before the key, so an Exec on the very first line would not
    // be found.
    const auto at = entry.find("\nExec=");
    if (at == std::string::npos) return {};
    // Skips the six characters of the match and takes the rest of the line; when no newline
    // follows, the length is huge and substr stops at the end of the text.
    std::string v = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
    std::string value;
    // Four backslashes in the file become two here, and one after the quoting pass below. A
    // backslash that ends the value is kept.
    for (std::size_t i = 0; i < v.size(); ++i)
        value += (v[i] == '\\' && i + 1 < v.size()) ? v[++i] : v[i];
    // A value that is not quoted from end to end gives an empty string, which then fails the
    // caller's comparison.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == '\\') ++i;
        // Of a doubled percent sign one is dropped, so %%f comes back as the plain letters %f and
        // not as a field code.
        if (value[i] == '%') ++i;
        out += value[i];
    }
    return out;
}

TEST(AutostartEntry, HostilePathsStayOneArgumentAndOneLine) {
    const std::string program =
        "/opt/d\xC3\xA9j\xC3\xA0 \"l\xC3\xA0\" $HOME `id` %f \\ fin/ravelot";
    // The backslash and the n are two characters of the path: written unescaped, they would be
    // read back as a line end.
    const std::string folder = "/home/moi/Mes agendas/\\n pas une ligne";
    const std::string e = agenda::autostart_entry(program, folder);
    EXPECT_EQ(exec_program(e), program);
    EXPECT_EQ(agenda::autostart_folder(e), folder);
    // A path that broke out of its value would add a line, so the count is exact.
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 9);
    EXPECT_TRUE(contains(e, "\nType=Application\n"));
    // This path holds a real newline and would begin a second Exec line, so it is turned down
    // before an entry is made.
    EXPECT_FALSE(agenda::fits_an_entry("/tmp/a\nExec=/bin/sh"));
}

class Desktop : public ::testing::Test {
protected:
    // The config folder is left uncreated, so the editor has to cope with its absence.
    void SetUp() override {
        std::filesystem::create_directories(agenda_);
        std::filesystem::create_directories(scratch_);
    }
    testsupport::Finished program(const std::vector<std::string>& argv,
                                  const std::filesystem::path& cwd,
                                  std::map<std::string, std::string> env = {}) {
        testsupport::ChildOptions o;
        o.working_dir = cwd;
        // These assignments replace what the test passed under the same names; its other variables
        // go through. The config and data folders stay inside the temporary one.
        env["XDG_CONFIG_HOME"] = config_.string();
        env["XDG_DATA_HOME"] = (root_ / "data").string();
        env["RAPPELETTE_HORLOGE"] = "2025-02-05T10:00:00";
        env["RAPPELETTE_FENETRES"] = "journal";
        o.env = env;
        // A test runs several programs, and the random tag keeps their output files apart.
        const std::string tag = std::to_string(std::random_device{}());
        o.out = scratch_ / ("out-" + tag);
        o.err = scratch_ / ("err-" + tag);
        ChildProcess c(argv, o);
        return c.finish(60s);
    }
    testsupport::Finished editor(std::vector<std::string> args) {
        args.insert(args.begin(), testsupport::built_program("src/rappelette-agenda").string());
        return program(args, agenda_);
    }
    // Declared first because the three paths below are built from it.
    testsupport::TempDir root_;
    std::filesystem::path agenda_ = root_ / "mon agenda";
    std::filesystem::path config_ = root_ / "config";
    std::filesystem::path scratch_ = root_ / "scratch";
};

TEST_F(Desktop, DemoWritesTheChimeAndKeepsASoundOfTheUsers) {
    auto r = editor({"demo"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto wav = chime::ravelot_wav();
    EXPECT_EQ(read_whole_file(agenda_ / "ravelot.wav"), std::string(wav.begin(), wav.end()));

    const auto other = root_ / "autre";
    std::filesystem::create_directories(other);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // editor starts.
    std::ofstream(other / "ravelot.wav") << "mon propre son";
    r = editor({"--dossier", other.string(), "demo"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_whole_file(other / "ravelot.wav"), "mon propre son");
}

TEST_F(Desktop, AutostartEntryStartsTheReminderInTheAgendasFolder) {
    auto r = editor({"demarrage", "etat"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "désactivé\n");

    // The events must exist before the login run below, which has to find some to announce.
    ASSERT_EQ(editor({"demo"}).code, 0);
    r = editor({"demarrage", "activer"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto entry_file = config_ / "autostart" / "rappelette.desktop";
    const std::string entry = read_whole_file(entry_file);
    const auto folder = agenda::autostart_folder(entry);
    ASSERT_TRUE(folder);
    // The entry holds an absolute path, since a login does not start in the agenda's folder.
    EXPECT_EQ(*folder, std::filesystem::absolute(agenda_).string());
    r = editor({"demarrage", "etat"});
    EXPECT_TRUE(contains(r.out, "activé : ravelot démarre") && contains(r.out, *folder)) << r.out;

    // What the session would do at login: the Exec program, in the Path folder.
    const std::string exe = exec_program(entry);
    ASSERT_TRUE(std::filesystem::is_regular_file(exe)) << exe;
    const auto journal = scratch_ / "journal.jsonl";
    auto login = program({exe}, *folder, {{"RAPPELETTE_JOURNAL", journal.string()}});
    ASSERT_EQ(login.code, 0) << login.err;
    const auto lines = testsupport::parse_journal(read_whole_file(journal));
    int events = 0;
    for (const auto& l : lines) events += l.type() == "open" ? 1 : 0;
    EXPECT_GT(events, 0);  // the demo's events of the day were announced

    r = editor({"demarrage", "desactiver"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Turning it off deletes the entry, and the state read next is the same as at the start.
    EXPECT_FALSE(std::filesystem::exists(entry_file));
    EXPECT_EQ(editor({"demarrage", "etat"}).out, "désactivé\n");
    EXPECT_EQ(editor({"demarrage", "allumer"}).code, 2);
}

}  // namespace
