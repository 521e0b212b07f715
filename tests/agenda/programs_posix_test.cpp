// The real programs, run as separate processes in a temporary folder: the editor's command line
// and exit codes, the demo announced by the reminder, du-jour against the reminder over many
// dates, writes refused while another process holds the agenda, and writes cut short by a kill.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "announcements.h"
#include "calendar/dates.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/store/store.h"
#include "support/journal_json.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace agendatest {
namespace {

using namespace std::chrono_literals;
using agenda::Announcement;
using agenda::announcements;
using testsupport::ChildProcess;
using testsupport::Finished;
using testsupport::read_whole_file;

std::filesystem::path editor_binary() {
    return testsupport::built_program("src/rappelette-agenda");
}
std::filesystem::path reminder_binary() { return testsupport::built_program("src/ravelot"); }
std::filesystem::path peer_binary() {
    return testsupport::built_program("tests/agenda/agenda_peer");
}

// A child in `cwd`, with `env` changed, writing to files of its own in `scratch`.
testsupport::ChildOptions in_folder(const std::map<std::string, std::string>& env,
                                    const std::filesystem::path& cwd,
                                    const std::filesystem::path& scratch) {
    testsupport::ChildOptions o;
    o.working_dir = cwd;
    o.env = env;
    // A random tag gives each child its own output files, so runs that share a scratch folder, or
    // overlap as the peer and the editor do, do not write over one another.
    const std::string tag = std::to_string(std::random_device{}());
    o.out = scratch / ("out-" + tag);
    o.err = scratch / ("err-" + tag);
    return o;
}

// Starts the program and waits for it, up to the limit. Tests that must act while a child is
// running build a ChildProcess themselves instead.
Finished run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
             const std::filesystem::path& cwd, const std::filesystem::path& scratch,
             std::chrono::milliseconds limit = 60s) {
    ChildProcess c(args, in_folder(env, cwd, scratch));
    return c.finish(limit);
}

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// A final newline adds no empty line, so the size of the result is the number of lines printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Runs the programs with the agenda folder as working directory and keeps their output, settings
// and journal in a separate scratch folder, so that the agenda folder holds what the programs and
// the tests put there on purpose.
class Programs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(editor_binary())) {
            // A skip raised in SetUp also keeps the test body from running.
            GTEST_SKIP() << "rappelette-agenda is not built yet (" << editor_binary() << ")";
        }
        std::filesystem::create_directories(scratch_ / "config");
        std::filesystem::create_directories(agenda_);
    }

    // Both programs read the long-date setting from here: none, so the French default.
    std::map<std::string, std::string> base_env(const std::string& now) const {
        // The same variables go to the editor and the reminder. RAPPELETTE_HORLOGE fixes the
        // present moment for both, so the results do not depend on the day the tests run, and the
        // XDG folders keep the user's own settings out.
        return {{"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                {"XDG_DATA_HOME", (scratch_ / "data").string()},
                {"RAPPELETTE_HORLOGE", now},
                {"RAPPELETTE_FENETRES", "journal"},
                {"RAPPELETTE_ACTIONS", ""},
                {"RAPPELETTE_LANCEMENTS", ""}};
    }

    // The editor's standard error with its no-break spaces as ordinary blanks (the typography
    // test reads them as written, through editor_as_written).
    Finished editor(std::vector<std::string> args, const std::string& now = "2025-02-05T10:00:00") {
        Finished f = editor_as_written(std::move(args), now);
        // C2 A0 is the no-break space in UTF-8. Two bytes become one, so every pass removes one
        // occurrence and the loop ends. Standard output is left alone, which is why expected
        // outputs still spell out the no-break spaces.
        for (std::size_t at; (at = f.err.find("\xC2\xA0")) != std::string::npos;) {
            f.err.replace(at, 2, " ");
        }
        return f;
    }
    Finished editor_as_written(std::vector<std::string> args,
                               const std::string& now = "2025-02-05T10:00:00") {
        // The program's own path goes first, as the argument vector of a process requires.
        args.insert(args.begin(), editor_binary().string());
        return run(args, base_env(now), agenda_, scratch_);
    }

    // Runs the reminder in the agenda folder and gives back its journal.
    std::vector<testsupport::Entry> reminder(const std::string& now) {
        auto journal = scratch_ / "journal.jsonl";
        // Removed beforehand so that the entries read afterwards can only come from this run.
        std::filesystem::remove(journal);
        auto env = base_env(now);
        env["RAPPELETTE_JOURNAL"] = journal.string();
        auto f = run({reminder_binary().string()}, env, agenda_, scratch_, 60s);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(f.code, 0) << f.err;
        return testsupport::parse_journal(read_whole_file(journal));
    }

    void need_reminder() {
        if (!std::filesystem::exists(reminder_binary())) {
            GTEST_SKIP() << "ravelot is not built yet (" << reminder_binary()
                         << "): the comparison with the reminder is skipped";
        }
    }

    // Declared first because the two paths below are built from it, and members are initialised in
    // the order of their declaration.
    testsupport::TempDir root_;
    std::filesystem::path scratch_ = root_ / "scratch";
    std::filesystem::path agenda_ = root_ / "agenda";
};

// du-jour's lines after its heading; the "(aucun évènement)" line counts as none.
std::vector<std::string> due_lines(const std::string& out) {
    auto lines = lines_of(out);
    if (!lines.empty()) lines.erase(lines.begin());
    if (lines.size() == 1 && contains(lines[0], "(aucun évènement)")) lines.clear();
    return lines;
}

// Compares the two lists position by position, so the order of the announcements matters as well
// as their content.
void expect_same(const std::vector<Announcement>& announced, const std::vector<std::string>& due,
                 const std::string& when) {
    // Must be fatal: the loop uses the same index in both lists. It leaves this helper only, and
    // the caller goes on with its next date.
    ASSERT_EQ(due.size(), announced.size()) << when;
    for (std::size_t i = 0; i < due.size(); ++i) {
        const auto& a = announced[i];
        // The blanks on both sides make the field match as a whole word instead of as part of a
        // longer one.
        EXPECT_TRUE(contains(due[i], "  " + a.when + " ")) << when << ": " << due[i];
        EXPECT_TRUE(contains(due[i], " " + a.type + " ")) << when << ": " << due[i];
        EXPECT_TRUE(contains(due[i], a.text)) << when << ": " << due[i] << " / " << a.text;
        // An equality, so a mark that should not be there fails just as a missing one does.
        EXPECT_EQ(contains(due[i], "(très important)"), a.important) << when << ": " << due[i];
    }
}

// Three exit codes are told apart: 0 for success, 2 for a command line that cannot be understood,
// an impossible date included, and 1 for a well-formed request that cannot be carried out.
TEST_F(Programs, ExitCodesAndFrenchMessagesOnStandardError) {
    auto v = editor({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_TRUE(v.out.starts_with("rappelette-agenda "));
    auto u = editor({"plop"});
    EXPECT_EQ(u.code, 2);
    EXPECT_EQ(u.out, "");
    EXPECT_TRUE(contains(u.err, "rappelette-agenda : erreur : commande inconnue « plop »"))
        << u.err;
    auto d = editor({"ajouter", "30/02/2025", "u", "x"});
    EXPECT_EQ(d.code, 2);
    auto a = editor({"ajouter", "14/07/2025", "a!", "Fête nationale, défilé à 10 h"});
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out,
              "Ajouté\u00A0: n°\u00A01, le 14/07 chaque année, très important, «\u00A0"
              "Fête nationale, défilé à 10 h\u00A0»\n");
    auto l = editor({"lister"});
    EXPECT_TRUE(contains(l.out, "Fête nationale, défilé à 10 h")) << l.out;
    // The agenda holds a single event at this point, so number 9 is well formed but names nothing.
    auto m = editor({"modifier", "9", "--code", "u"});
    EXPECT_EQ(m.code, 1);
    EXPECT_TRUE(contains(m.err, "évènement n° 9")) << m.err;
}

// How many events the agenda of `folder` holds; 0 when it has none yet.
int events_in(const std::filesystem::path& folder) {
    // Counts through the store itself instead of the editor's output. The record is the buffer
    // that the file works on, so it is declared first and outlives the file.
    rappelette::AGE_Enregistrement record;
    rt::store::Store store(folder);
    rt::store::File f(store, rappelette::LAYOUT_EPHEMERI(),
                      std::as_writable_bytes(std::span(&record, 1)));
    f.open(0x40);
    // A missing file is an expected answer, since a kill may come before the agenda was created;
    // any other error fails the test.
    if (store.error_code() == rt::store::kFileNotFound) return 0;
    EXPECT_EQ(store.error_code(), 0) << folder;
    return f.records();
}

// A demo killed at any moment leaves either no sample or the whole of it, and running it again
// then writes it: the kills are spread over the time one whole run takes.
TEST_F(Programs, ADemoKilledAtAnyMomentLandsWholeOrNotAtAllAndRunsAgain) {
    const auto env = base_env("2025-02-05T10:00:00");
    int whole = 0, none = 0;
    // The delays run from 0 to 29.5 ms in steps of half a millisecond: run 10 is killed after 5
    // ms.
    for (int i = 0; i < 60; ++i) {
        const auto dir = root_ / ("demo-" + std::to_string(i));
        // Each run gets a folder of its own, so the count found there can only come from that one
        // demo.
        std::filesystem::create_directories(dir);
        ChildProcess c({editor_binary().string(), "--dossier", dir.string(), "demo"},
                       in_folder(env, agenda_, scratch_));
        std::this_thread::sleep_for(std::chrono::microseconds(500 * i));
        c.kill();
        // Waits until the killed process is gone before its folder is opened.
        c.finish(10s);
        const int n = events_in(dir);
        // The demo writes 7 events, so any number between 1 and 6 would be a sample cut in two.
        ASSERT_TRUE(n == 0 || n == 7) << "killed after " << i * 0.5 << " ms: " << n << " events";
        if (n == 7) {
            ++whole;
            continue;
        }
        ++none;
        auto again = editor({"--dossier", dir.string(), "demo"});
        if (again.code != 0 && std::filesystem::exists(dir / "RAPPELS.rpl.lock")) {
            // Killed while it held the settings lock: the refusal says so and writes nothing.
            // Rappelette lifts such a lock when it starts; the mark is lifted here instead.
            EXPECT_TRUE(contains(again.err, "RAPPELS est verrouillé")) << again.err;
            EXPECT_EQ(events_in(dir), 0);
            std::filesystem::remove(dir / "RAPPELS.rpl.lock");
            again = editor({"--dossier", dir.string(), "demo"});
        }
        EXPECT_EQ(again.code, 0) << again.err;
        EXPECT_EQ(events_in(dir), 7);
    }
    // How the kills divide depends on the speed of the machine, so the split is printed and not
    // asserted.
    std::cout << "kills before the sample: " << none << ", after: " << whole << "\n";
}

// The image of a new agenda left by a creator killed before its rename is removed by the next
// creation once its process is gone (ended, or its number taken by a later one) and it is a
// minute old; nothing else is touched.
TEST_F(Programs, TheNextCreationRemovesTheImagesOfDeadCreators) {
    // Obtains a process number that no longer names a process: the child ends at once and waitpid
    // collects it. The child leaves through _exit so that it does not run the exit handlers or
    // flush the buffers it inherited from the test program.
    const pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    // Builds the name an unfinished image carries: the table's file name, the creator's process
    // number and a suffix.
    const auto image = [&](long long pid, const std::string& suffix) {
        return agenda_ / ("EPHEMERI.rpl.new-" + std::to_string(pid) + "-" + suffix);
    };
    // Well past the minute of grace, and earlier than the start of this test process, which the
    // row with our own number relies on.
    const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    struct Left {
        std::filesystem::path path;
        bool old, removed;
    };
    // Each row changes one condition. The first meets them all and goes; a fresh image stays, and
    // so do a suffix with an extension and an image of another table, whatever their age.
    const std::vector<Left> left{
        {image(dead, "0badf00d"), true, true},
        {image(dead, "0badf00e"), false, false},  // may be a creator on another machine
        // Its number names a running process, but one started after the image was made.
        {image(::getpid(), "0badf00f"), true, true},
        {image(dead, "0badf00d.txt"), true, false},  // not a name of the store's
        {agenda_ / ("RAPPELS.rpl.new-" + std::to_string(dead) + "-0badf00d"), true, false},
    };
    for (const auto& l : left) {
        // The temporary stream is closed at the end of this statement. The date must be set after
        // that, or the final write would make the file recent again.
        std::ofstream(l.path) << "image";
        if (l.old) std::filesystem::last_write_time(l.path, an_hour_ago);
    }
    // No editor has run in this folder yet, so adding the first event creates the agenda, and that
    // creation does the cleaning.
    auto a = editor({"ajouter", "01/01/2025", "u", "premier"});
    ASSERT_EQ(a.code, 0) << a.err;
    for (const auto& l : left) EXPECT_EQ(std::filesystem::exists(l.path), !l.removed) << l.path;
    EXPECT_EQ(events_in(agenda_), 1);
}

// Four of the demo's seven events are due on the chosen day. The exact list of types also fixes
// their order, and du-jour must then show the same four.
TEST_F(Programs, DemoThenTheReminderAnnouncesItsDueEvents) {
    need_reminder();
    const std::string now = "2025-02-05T10:00:00";
    auto demo = editor({"demo"}, now);
    ASSERT_EQ(demo.code, 0) << demo.err;
    auto announced = announcements(reminder(now));
    EXPECT_EQ(announced.size(), 4u);
    std::vector<std::string> types;
    for (const auto& a : announced) types.push_back(a.type);
    EXPECT_EQ(types, (std::vector<std::string>{"Unique", "Annuel", "Hebdo", "Mensuel"}));
    auto day = editor({"du-jour"}, now);
    ASSERT_EQ(day.code, 0) << day.err;
    expect_same(announced, due_lines(day.out), now);
}

// The reminder is the reference: the test does not state which events are due on a date, only that
// du-jour finds the same ones in the same order.
TEST_F(Programs, DuJourAgreesWithTheReminderOverManyDates) {
    need_reminder();
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the import reads it. The serie: rows give a day number directly, which allows values
    // that no accepted date could express. The quotes in the last row keep the blank in front of
    // its code.
    std::ofstream(scratch_ / "agenda.csv", std::ios::binary)
        << "date;code;texte\n"
           "29/02/2024;u;Une fois le 29 février\n"
           "29/02/2000;a;Annuel bissextile\n"
           "31/12/1999;R;Réveillon\n"
           "15/08/1990;a!;Août important\n"
           "01/01/2024;h;Hebdo lundi\n"
           "06/01/2024;H!;Hebdo samedi important\n"
           "serie:0;h;Hebdo série zéro\n"
           "serie:-3;h;Hebdo série négative\n"
           "31/01/2024;m;Mensuel le 31\n"
           "05/03/2024;M;Mensuel le 5\n"
           "29/07/2023;m!;Mensuel le 29 important\n"
           "01/05/2024;r!;Jamais annoncé\n"
           "01/05/2024;\" u\";Jamais non plus\n";
    auto imp = editor({"importer", (scratch_ / "agenda.csv").string()});
    ASSERT_EQ(imp.code, 0) << imp.err;
    int compared_with_events = 0;
    // The dates cover month ends, 29 February in leap years, 28 February in years without one,
    // both sides of a midnight and the last day that can be written.
    for (const char* now : {"2024-01-01T09:00:00", "2024-01-05T09:00:00", "2024-01-06T09:00:00",
                            "2024-01-07T09:00:00", "2024-01-31T09:00:00", "2024-02-29T09:00:00",
                            "2024-03-05T09:00:00", "2024-03-31T09:00:00", "2024-04-30T09:00:00",
                            "2024-05-01T09:00:00", "2024-07-29T09:00:00", "2024-08-15T09:00:00",
                            "2024-12-31T23:59:59", "2025-01-01T00:00:00", "2025-02-28T09:00:00",
                            "2025-03-01T09:00:00", "2025-03-05T09:00:00", "2028-02-29T09:00:00",
                            "2100-02-28T09:00:00", "9999-12-31T09:00:00"}) {
        auto announced = announcements(reminder(now));
        auto day = editor({"du-jour"}, now);
        ASSERT_EQ(day.code, 0) << now << day.err;
        expect_same(announced, due_lines(day.out), now);
        // Two empty lists also agree, so the dates that really compared something are counted; at
        // least 15 of the 20 must have.
        if (!announced.empty()) ++compared_with_events;
    }
    EXPECT_GE(compared_with_events, 15);
}

TEST_F(Programs, WritesAreRefusedWhileAnotherProcessHoldsTheAgenda) {
    // Creates the agenda and its event number 1, which the refused commands below try to delete
    // and change.
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "Avant"}).code, 0);
    auto ready = scratch_ / "peer-ready", stop = scratch_ / "peer-stop";
    {
        // The peer is steered through two files: it creates the first once it has tried to open
        // the table, and the test creates the second to let it go.
        ChildProcess peer({peer_binary().string(), agenda_.string(), "EPHEMERI", "22", "0",
                           ready.string(), stop.string()},
                          in_folder({}, agenda_, scratch_));
        ASSERT_TRUE(peer.started());
        auto end = std::chrono::steady_clock::now() + 20s;
        // Waits for the peer's signal and not for a fixed time; without it the writes could run
        // before the agenda is held and succeed.
        while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(std::filesystem::exists(ready)) << "the peer never opened the agenda";
        ASSERT_EQ(read_whole_file(ready), "0\n");

        for (auto args : {std::vector<std::string>{"ajouter", "02/01/2025", "u", "Pendant"},
                          {"supprimer", "1"},
                          {"modifier", "1", "--texte", "Pendant"}}) {
            auto w = editor(args);
            EXPECT_EQ(w.code, 1) << args[0] << w.err;
            // The killed flag would be set if the editor had used up its time limit waiting for
            // the file.
            EXPECT_FALSE(w.killed);  // refused at once, not blocked
            EXPECT_TRUE(contains(w.err,
                                 "le fichier EPHEMERI est utilisé par Rappelette en ce "
                                 "moment ; réessayez dans un instant"))
                << w.err;
        }
        // Reading stays possible while the other process holds the agenda; the refusal concerns
        // writes.
        auto l = editor({"lister"});
        EXPECT_EQ(l.code, 0) << l.err;
        EXPECT_TRUE(contains(l.out, "Avant"));
        std::ofstream(stop) << "stop\n";
        // The peer must have ended before the next write, or that write could be refused as well.
        auto f = peer.finish(20s);
        EXPECT_EQ(f.code, 0);
    }
    auto after = editor({"ajouter", "02/01/2025", "u", "Après"});
    EXPECT_EQ(after.code, 0) << after.err;
    auto l = editor({"lister"}).out;
    EXPECT_TRUE(contains(l, "Avant"));
    EXPECT_TRUE(contains(l, "Après"));
    // None of the three refused commands may have left a trace, neither a new event nor a changed
    // text.
    EXPECT_FALSE(contains(l, "Pendant"));
}

// Follows the same exchange of files with the peer, this time on the settings table and with a
// lock asked for.
TEST_F(Programs, TheIntervalIsRefusedWhileAnotherProcessLocksTheSettings) {
    ASSERT_EQ(editor({"intervalle", "5m"}).code, 0);
    auto ready = scratch_ / "lock-ready", stop = scratch_ / "lock-stop";
    {
        ChildProcess peer({peer_binary().string(), agenda_.string(), "RAPPELS", "42", "1",
                           ready.string(), stop.string()},
                          in_folder({}, agenda_, scratch_));
        auto end = std::chrono::steady_clock::now() + 20s;
        while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(read_whole_file(ready), "0\n");
        auto w = editor({"intervalle", "1h"});
        EXPECT_EQ(w.code, 1) << w.err;
        EXPECT_TRUE(contains(w.err, "RAPPELS est verrouillé")) << w.err;
        std::ofstream(stop) << "stop\n";
        peer.finish(20s);
    }
    // The refused change must have left the earlier value of 5 minutes; the same command then
    // succeeds once the peer is gone.
    EXPECT_TRUE(contains(editor({"intervalle"}).out, "5 min"));
    EXPECT_EQ(editor({"intervalle", "1h"}).code, 0);
}

// An import killed at some point leaves a sound agenda holding a first part of the events, and
// importing again completes it without doubles.
TEST_F(Programs, AnImportKilledHalfwayLeavesASoundAgendaAndCanBeFinished) {
    const int events = 200;
    {
        std::ofstream csv(scratch_ / "gros.csv", std::ios::binary);
        // Date and code are the same for all the events, so the numbered text is what tells them
        // apart and shows their order in the listing.
        for (int i = 0; i < events; ++i) csv << "01/01/2025;u;Évènement " << i << "\n";
    }
    ASSERT_EQ(editor({"lister"}).code, 0);  // creates the files
    // The agenda is not emptied between delays. Each import starts from what the previous one
    // left, so an event taken twice would shift the listing and break the check on its order.
    for (auto delay : {5ms, 30ms, 80ms, 200ms}) {
        auto env = base_env("2025-02-05T10:00:00");
        ChildProcess c({editor_binary().string(), "importer", (scratch_ / "gros.csv").string()},
                       in_folder(env, agenda_, scratch_));
        std::this_thread::sleep_for(delay);
        c.kill();
        c.finish(10s);
        // Checked before the listing is read, so that a damaged agenda is reported as such.
        auto v = editor({"verifier"});
        EXPECT_EQ(v.code, 0) << delay.count() << "ms: " << v.err;
        auto listed = lines_of(editor({"lister"}).out);
        // Header, then events 0, 1, 2 ... in order, with no gap.
        for (std::size_t i = 1; i < listed.size(); ++i) {
            EXPECT_TRUE(contains(listed[i], "Évènement " + std::to_string(i - 1)))
                << delay.count() << "ms: " << listed[i];
        }
    }
    auto finish = editor({"importer", (scratch_ / "gros.csv").string()});
    EXPECT_EQ(finish.code, 0) << finish.err;
    auto listed = lines_of(editor({"lister"}).out);
    // One heading and 200 events make 201 lines; more would mean doubles and fewer a gap.
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(events) + 1);
}

}  // namespace
}  // namespace agendatest
