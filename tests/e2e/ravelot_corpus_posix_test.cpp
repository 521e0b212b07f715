// The real reminder on each damaged file of the corpus, on the journal backend: the warnings a
// user would see, exit code 0, no crash, and the file left as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/journal_json.h"
#include "support/process.h"
#include "support/store_peer_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_whole_file;

// Besides a run that overran its time, a child that could not be started leaves -1 here, with both
// texts empty. One ended by a signal gives 128 plus its number, so a segmentation fault (11) reads
// as 139 and can't pass for a normal end with 0.
struct Outcome {
    int exit_code = -1;  // -1: did not end by itself in time (then killed)
    std::string out, err;
};

// Runs the reminder in `dir` with no standard input and, of the variables of ours, only those
// in `env`; gives back its exit code and what it wrote.
Outcome run_ravelot(const fs::path& dir, const std::map<std::string, std::string>& env) {
    testsupport::ChildOptions o;
    o.working_dir = dir;
    // Clearing comes before the caller's values are set, since both write to the same map: a
    // RAPPELETTE_FENETRES inherited from the shell is first emptied, then becomes "journal". In
    // the other order the caller's choice would be wiped.
    for (const auto& [name, value] : testsupport::this_environment()) {
        if (name.rfind("RAPPELETTE_", 0) == 0) o.env[name] = "";  // removed
    }
    for (const auto& [name, value] : env) o.env[name] = value;
    // Both files lie in the agenda folder itself, so they are removed once the child has finished;
    // a test that runs the reminder twice in one folder starts the second run without them.
    o.out = dir / ".stdout";
    o.err = dir / ".stderr";
    Outcome outcome;
    testsupport::ChildProcess child({testsupport::built_program("src/ravelot").string()}, o);
    if (!child.started()) return outcome;
    const testsupport::Finished f = child.finish(std::chrono::seconds(120));
    // A killed child keeps the initial -1, whatever its code or signal says.
    if (!f.killed) outcome.exit_code = f.code >= 0 ? f.code : 128 + f.signal;
    outcome.out = f.out;
    outcome.err = f.err;
    fs::remove(o.out);
    fs::remove(o.err);
    return outcome;
}

// boxes and texts are filled together, so texts[i] belongs to the box captioned boxes[i]; halts
// are counted apart and have no matching index.
struct Seen {
    std::vector<std::string> boxes;  // captions
    std::vector<std::string> halts;  // texts
    std::vector<std::string> texts;  // box texts
};

// Keeps the journal's order and passes over entries that are neither a box nor a halt.
Seen seen(const std::string& journal) {
    Seen s;
    for (const auto& e : testsupport::parse_journal(journal)) {
        if (e.type() == "box") {
            s.boxes.push_back(e.str("caption"));
            s.texts.push_back(e.str("text"));
        }
        if (e.type() == "halt") s.halts.push_back(e.str("text"));
    }
    return s;
}

// The file named is the one compared byte for byte around the run; boxes and halts must match
// exactly, in order, so an extra warning fails as much as a missing one.
struct Case {
    const char* folder;
    const char* file;
    std::vector<std::string> boxes;
    std::vector<std::string> halts;
};

// Each case works on a copy of its corpus folder in a fresh temporary folder, so the corpus stays
// intact and no case sees what another left.
TEST(RavelotOnDamagedFiles, ShowsTheWarningsEndsWithZeroAndChangesNothing) {
    const fs::path ravelot = testsupport::built_program("src/ravelot");
    ASSERT_TRUE(fs::exists(ravelot)) << ravelot;
    const fs::path corpus = fs::path(RAPPELETTE_FIXTURES) / "damaged";
    const std::vector<std::string> none;
    const Case cases[] = {
        // An agenda that is not one of its layout is told, and ends the program; a key to
        // rebuild does not matter to a walk in record order.
        {"ephemeri-empty", "EPHEMERI.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"ephemeri-truncated", "EPHEMERI.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"ephemeri-garbled-header", "EPHEMERI.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"ephemeri-other-layout", "EPHEMERI.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"ephemeri-damaged-key", "EPHEMERI.rpl", none, none},
        {"ephemeri-no-key", "EPHEMERI.rpl", none, none},
        {"ephemeri-huge-count", "EPHEMERI.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"ephemeri-undercount", "EPHEMERI.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"ephemeri-zeroed", "EPHEMERI.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        // The settings go through the recovery: not a file of their layout ends the program.
        {"rappels-empty", "RAPPELS.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"rappels-truncated", "RAPPELS.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"rappels-garbled-header", "RAPPELS.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"rappels-other-layout", "RAPPELS.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"rappels-keyed-kind", "RAPPELS.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
        {"rappels-huge-count", "RAPPELS.rpl", {"Fichier invalide"}, {"Fichier invalide!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        testsupport::TempDir dir;
        fs::copy(corpus / c.folder, dir.path(), fs::copy_options::recursive);
        const std::string before = read_whole_file(dir / c.file);
        // An empty text before the run would make the comparison after it prove little, so it is
        // accepted only for the two folders whose damage is emptiness.
        ASSERT_FALSE(before.empty() && std::string(c.folder) != "ephemeri-empty" &&
                     std::string(c.folder) != "rappels-empty");

        auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
        EXPECT_EQ(o.exit_code, 0) << o.err;
        Seen s = seen(o.out);
        EXPECT_EQ(s.boxes, c.boxes) << o.out;
        EXPECT_EQ(s.halts, c.halts) << o.out;
        EXPECT_EQ(read_whole_file(dir / c.file), before) << "the damaged file was changed";
        // Only the settings cases are tested by this: where the damaged file is the agenda itself,
        // the second half is false and the check passes whatever the folder holds.
        EXPECT_FALSE(fs::exists(dir / "EPHEMERI.rpl") && std::string(c.file) != "EPHEMERI.rpl")
            << "the agenda is never created";
    }
}

// With the clock set to the day numbered 81000, one of the three records falls due and the other
// two lie 1000 days to either side. Exactly one event window therefore shows that the records were
// read and also that the dates were told apart.
TEST(RavelotOnDamagedFiles, AnAgendaWhoseKeyMustBeRebuiltStillAnnouncesItsEvents) {
    // The corpus agenda's records are dated 81000 (5 October 2022), 80000 and 82000, code "a".
    for (const char* folder : {"ephemeri-damaged-key", "ephemeri-no-key"}) {
        SCOPED_TRACE(folder);
        testsupport::TempDir dir;
        fs::copy(fs::path(RAPPELETTE_FIXTURES) / "damaged" / folder, dir.path(),
                 fs::copy_options::recursive);
        auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"},
                                          {"RAPPELETTE_HORLOGE", "2022-10-05T09:00:00"}});
        EXPECT_EQ(o.exit_code, 0) << o.err;
        int events = 0;
        // An announced event is recognised by the opening of its procedure in the journal, not by
        // its text.
        for (const auto& e : testsupport::parse_journal(o.out)) {
            if (e.type() == "open" && e.str("procedure") == "AFFICHE_EVENEMENT") ++events;
        }
        EXPECT_EQ(events, 1) << o.out;
        EXPECT_TRUE(seen(o.out).boxes.empty()) << o.out;
    }
}

// A missing agenda alone raises no box, as the run over an abandoned lock below shows; here
// something left by a repair lies beside the gap, and the box must name it.
TEST(RavelotOnDamagedFiles, AnAgendaMissingBesideWhatARepairKeptIsToldNeverAnEmptyDay) {
    // The number in the name is this test's own process, which is sure to be alive for as long as
    // the reminder runs.
    const std::string live_repair =
        ".reparation-EPHEMERI-" + std::to_string(::getpid()) + "-0badf00d";
    struct Remains {
        const char* what;
        std::string name;
        bool folder;
    };
    const Remains cases[] = {
        {"the damaged copy a repair kept", "EPHEMERI.rpl.abime", false},
        {"the folder of a repair at work", live_repair, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        if (c.folder) {
            fs::create_directory(dir / c.name);
        } else {
            fs::copy_file(
                fs::path(RAPPELETTE_FIXTURES) / "damaged" / "ephemeri-truncated" / "EPHEMERI.rpl",
                dir / c.name);
        }
        auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
        EXPECT_EQ(o.exit_code, 0) << o.err;
        Seen s = seen(o.out);
        // Stops here on a mismatch, since the next line reads the first text. Unlike an invalid
        // file, this is told in a box with no halt after it.
        ASSERT_EQ(s.boxes, std::vector<std::string>{"Erreur accès fichier"}) << o.out;
        EXPECT_NE(s.texts[0].find(c.name), std::string::npos) << s.texts[0];
        EXPECT_TRUE(s.halts.empty()) << o.out;
        EXPECT_FALSE(fs::exists(dir / "EPHEMERI.rpl"));
    }
}

// The link's target is never created, so a lookup that follows the link finds no file while the
// name itself is taken.
TEST(RavelotOnDamagedFiles, ALinkToNothingInPlaceOfTheAgendaIsToldNeverAnEmptyDay) {
    testsupport::TempDir dir;
    fs::create_symlink("ailleurs.rpl", dir / "EPHEMERI.rpl");
    auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    Seen s = seen(o.out);
    EXPECT_EQ(s.boxes, std::vector<std::string>{"Erreur accès fichier"}) << o.out;
    EXPECT_TRUE(s.halts.empty()) << o.out;
    // Looks at the link itself; fs::exists would follow it to the absent target and answer false
    // even with the link untouched.
    EXPECT_TRUE(fs::is_symlink(dir / "EPHEMERI.rpl"));
}

// Opening a pipe for reading normally blocks until someone opens it for writing, and nobody does
// here. A reminder caught that way would be killed after 120 seconds and leave -1, failing the
// check for 0.
TEST(RavelotOnDamagedFiles, APipeInPlaceOfTheAgendaIsToldNeverWaitedOn) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "EPHEMERI.rpl").c_str(), 0600), 0);
    auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    Seen s = seen(o.out);
    EXPECT_EQ(s.boxes, std::vector<std::string>{"Erreur accès fichier"}) << o.out;
    EXPECT_TRUE(s.halts.empty()) << o.out;
}

TEST(RavelotOnDamagedFiles, WarningOneNamesTheFileAndTheStoreError) {
    testsupport::TempDir dir;
    fs::copy(fs::path(RAPPELETTE_FIXTURES) / "damaged" / "rappels-other-layout", dir.path(),
             fs::copy_options::recursive);
    auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
    Seen s = seen(o.out);
    ASSERT_EQ(s.texts.size(), 1u) << o.out;
    // The two escapes are the UTF-8 bytes of "è". A hex escape takes in every hex digit that
    // follows, which is harmless here because the next letter is "s".
    EXPECT_EQ(s.texts[0],
              "Erreur: (Invalid Record Declaration (47)) acc\xC3\xA8s fichier RAPPELS. Cliquez OK "
              "pour terminer l'application.");
}

// Only a halt of some kind is required, its wording left open; the directory must still be one
// afterwards.
TEST(RavelotOnDamagedFiles, ADirectoryWhereTheSettingsShouldBeIsReportedNotCrashedOn) {
    testsupport::TempDir dir;
    fs::create_directory(dir / "RAPPELS.rpl");
    auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    Seen s = seen(o.out);
    ASSERT_FALSE(s.halts.empty()) << o.out;
    EXPECT_TRUE(fs::is_directory(dir / "RAPPELS.rpl"));
}

}  // namespace

namespace {

// A folder whose settings file exists (the reminder makes it, empty, on its first run).
void first_run(const fs::path& dir) {
    // A failed ASSERT returns from this helper only: the calling test is marked as failed but
    // carries on.
    ASSERT_EQ(run_ravelot(dir, {{"RAPPELETTE_FENETRES", "journal"}}).exit_code, 0);
    ASSERT_TRUE(fs::exists(dir / "RAPPELS.rpl"));
}

TEST(RavelotOnLockedSettings, ALockLeftByAHolderThatDiedIsTakenOverSilently) {
    testsupport::TempDir dir, signals;
    first_run(dir.path());
    {
        // The peer's signal files go to a folder of their own, apart from the agenda's. Waiting
        // for its code 0 before the kill makes sure it has reported on RAPPELS by then.
        testsupport::StorePeer peer("lock", dir.path(), signals.path(), {"RAPPELS"});
        ASSERT_TRUE(peer.started());
        ASSERT_EQ(peer.wait_code("RAPPELS"), std::optional<int>(0));
        peer.kill();  // its lock mark stays behind
    }
    // Read after the holder's death, so the comparison covers the reminder's run alone.
    const std::string before = read_whole_file(dir / "RAPPELS.rpl");
    auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    Seen s = seen(o.out);
    EXPECT_TRUE(s.boxes.empty()) << o.out;
    EXPECT_TRUE(s.halts.empty()) << o.out;
    EXPECT_EQ(read_whole_file(dir / "RAPPELS.rpl"), before);
}

// Here the holder stays alive during the run, so there is nothing to take over: one box, then a
// halt, and still exit code 0.
TEST(RavelotOnLockedSettings, SettingsHeldAgainstOurSharingEndWithWarning30) {
    testsupport::TempDir dir, signals;
    first_run(dir.path());
    // Declared after the two folders, the peer is destroyed before them, as C++ destroys locals in
    // reverse order.
    testsupport::StorePeer peer("hold", dir.path(), signals.path(), {"RAPPELS:plain:12"});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.wait_code("RAPPELS"), std::optional<int>(0));
    auto o = run_ravelot(dir.path(), {{"RAPPELETTE_FENETRES", "journal"}});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    Seen s = seen(o.out);
    ASSERT_EQ(s.boxes, std::vector<std::string>{"Erreur accès fichier"}) << o.out;
    EXPECT_EQ(s.texts[0], "Ouverture fichier (RAPPELS) impossible.  Erreur: Access Denied (5).");
    EXPECT_EQ(s.halts, std::vector<std::string>{"Erreur disque"});
}

}  // namespace
