// The real editor where something other than another program stands in the way of its files: a
// folder, a pipe or a device in their place, a permission refused. It says what is wrong, in
// French, changes nothing, and says "retry" only for what waiting can mend.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace agendatest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Each test prepares folders under one temporary root and runs the built editor on them as a child
// process, so exit code, messages and file permissions are those a user would meet. A test may
// need to act as two users: the one running the tests, who prepares and inspects, and one whom
// permissions really stop.
class EditorRefusals : public ::testing::Test {
protected:
    void SetUp() override {
        editor_ = testsupport::built_program("src/rappelette-agenda");
        // Skipping in SetUp keeps the test body from running, so a build without the editor does
        // not count as a failure.
        if (!fs::exists(editor_)) GTEST_SKIP() << "rappelette-agenda is not built";
        // Opens the root to other users for reading and passing through. Without it the child
        // running as user 65534 could not reach the folders below, and the permission cases would
        // fail for the wrong reason.
        fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    }

    // A fresh agenda folder, with the sample agenda when asked.
    fs::path folder(const std::string& name, bool with_demo) {
        auto d = root_ / name;
        fs::create_directories(d);
        if (with_demo) {
            auto f = run(d, {"demo"}, false);
            EXPECT_EQ(f.code, 0) << f.err;
        }
        return d;
    }

    // The editor in `dir`; `as_other` runs it as a user without rights of its own (nobody)
    // when the tests run as root, whom no permission stops.
    testsupport::Finished run(const fs::path& dir, std::vector<std::string> args, bool as_other) {
        std::vector<std::string> argv;
        // When the tests do not run as root, the current user is already bound by permissions and
        // `as_other` changes nothing.
        if (as_other && ::geteuid() == 0) {
            // The groups are dropped along with the user, since a supplementary group kept from
            // root could still grant access.
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        argv.push_back(editor_.string());
        argv.push_back("--dossier");
        argv.push_back(dir.string());
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::ChildOptions o;
        // The output files lie in the root, outside the agenda folder, so a folder made read-only
        // does not affect them. Each run uses the same two names.
        o.out = root_ / ".out";
        o.err = root_ / ".err";
        testsupport::ChildProcess c(argv, o);
        // The deadline turns an editor stuck on a pipe into a result with `killed` set, instead of
        // a test that hangs.
        return c.finish(30s);
    }

    bool can_run_as_other() {
        // Root is the one user who needs help: setpriv to change identity, and an editor file that
        // others may execute.
        if (::geteuid() != 0) return true;
        if (!fs::exists("/usr/bin/setpriv")) return false;
        // The built editor must be reachable by that user.
        return ::access(editor_.c_str(), X_OK) == 0 &&
               (fs::status(editor_).permissions() & fs::perms::others_exec) != fs::perms::none;
    }

    testsupport::TempDir root_;
    fs::path editor_;
};

struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;  // puts the obstacle in the folder
    std::vector<std::string> args;
    std::string said;  // what the message must say
};

// The common shape of a refusal: exit code 1, an end of its own accord, the expected words, and no
// words that blame another program or invite a retry.
void expect_clear_refusal(const testsupport::Finished& f, const Case& c) {
    EXPECT_EQ(f.code, 1) << c.name << ": " << f.err;
    // Opening a pipe that has nobody at its other end can block, so the pipe cases reach the
    // deadline if the editor opens before it looks.
    EXPECT_FALSE(f.killed) << c.name << ": it waited on something";
    EXPECT_TRUE(contains(f.err, c.said)) << c.name << ": " << f.err;
    for (const char* never : {"réessayez", "File Not Found", "Access Denied", "utilisé par"}) {
        EXPECT_FALSE(contains(f.err, never)) << c.name << ": " << f.err;
    }
}

TEST_F(EditorRefusals, SomethingElseInPlaceOfAFileIsNamed) {
    // The returned function captures the pointer by value. That holds because the names passed are
    // string literals, which outlive both lambdas.
    const auto dir_at = [](const char* n) {
        return [n](const fs::path& d) { fs::create_directory(d / n); };
    };
    const auto fifo_at = [](const char* n) {
        // A failed ASSERT leaves this lambda alone, not the test, so the editor would still be run
        // afterwards.
        return [n](const fs::path& d) { ASSERT_EQ(::mkfifo((d / n).c_str(), 0644), 0); };
    };
    const auto null_at = [](const char* n) {
        // The link is followed to a character device, which exists and opens but is no regular
        // file.
        return [n](const fs::path& d) { fs::create_symlink("/dev/null", d / n); };
    };
    const std::string a_folder = "est un dossier, pas un fichier";
    const std::string other = "n'est pas un fichier ordinaire";
    const std::vector<Case> cases{
        {"dossier-ajouter", dir_at("EPHEMERI.rpl"), {"ajouter", "01/01/2025", "u", "x"}, a_folder},
        {"dossier-lister", dir_at("EPHEMERI.rpl"), {"lister"}, a_folder},
        {"dossier-verifier", dir_at("EPHEMERI.rpl"), {"verifier"}, a_folder},
        {"dossier-intervalle", dir_at("RAPPELS.rpl"), {"intervalle", "1h"}, a_folder},
        {"dossier-journal",
         dir_at("EPHEMERI.rpl.journal"),
         {"ajouter", "01/01/2025", "u", "x"},
         "EPHEMERI.rpl.journal"},
        {"tube-ajouter", fifo_at("EPHEMERI.rpl"), {"ajouter", "01/01/2025", "u", "x"}, other},
        {"tube-lister", fifo_at("EPHEMERI.rpl"), {"lister"}, other},
        {"tube-verrou", fifo_at("RAPPELS.rpl.lock"), {"intervalle", "1h"}, other},
        {"peripherique", null_at("EPHEMERI.rpl"), {"supprimer", "1"}, other},
    };
    for (const Case& c : cases) {
        // Only the journal and lock cases start from the sample agenda, as their obstacle stands
        // beside the data files. In the others it takes a data file's own place, which the sample
        // would already occupy.
        auto d = folder(c.name, c.name == "dossier-journal" || c.name == "tube-verrou");
        c.make(d);
        expect_clear_refusal(run(d, c.args, false), c);
    }
}

TEST_F(EditorRefusals, APermissionRefusedIsSaidAndNothingChanges) {
    if (!can_run_as_other()) GTEST_SKIP() << "no user without rights to run the editor as";
    const auto mode = [](fs::perms p) {
        return [p](const fs::path& target) { fs::permissions(target, p); };
    };
    // That is 0444 for a file and 0555 for a folder, which can then be entered and listed but
    // takes no new file.
    const auto r = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const auto rx = r | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    struct Permission {
        Case c;
        bool with_demo;
        std::string target;  // what the mode is given to: "" for the folder
    };
    const std::string ro_folder = "n'accepte pas de nouveaux fichiers";
    const std::vector<Permission> cases{
        {{"fichier-lecture-seule",
          mode(r),
          {"ajouter", "01/01/2025", "u", "x"},
          "ne s'ouvre pas en écriture"},
         true,
         "EPHEMERI.rpl"},
        {{"fichier-illisible", mode(fs::perms::none), {"lister"}, "ne se lit pas"},
         true,
         "EPHEMERI.rpl"},
        {{"dossier-lecture-seule-ajouter",
          mode(rx),
          {"ajouter", "01/01/2025", "u", "x"},
          ro_folder},
         true,
         ""},
        {{"dossier-lecture-seule-supprimer", mode(rx), {"supprimer", "1"}, ro_folder}, true, ""},
        {{"dossier-lecture-seule-intervalle", mode(rx), {"intervalle", "1h"}, ro_folder}, true, ""},
        {{"dossier-vide-lecture-seule", mode(rx), {"ajouter", "01/01/2025", "u", "x"}, ro_folder},
         false,
         ""},
        {{"dossier-ferme",
          mode(fs::perms::none),
          {"lister"},
          "n'est pas accessible (permission refusée)"},
         true,
         ""},
    };
    for (const Permission& p : cases) {
        auto d = folder(p.c.name, p.with_demo);
        // The files belong to the user the editor runs as, as a user's own agenda does.
        if (::geteuid() == 0) {
            for (const auto& e : fs::recursive_directory_iterator(d)) {
                ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
            }
            // The closed folder itself stays with root; its empty mode shuts the other user out
            // either way.
            if (p.c.name != "dossier-ferme") {
                ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
            }
        }
        // Taken before the mode changes, because a user other than root could not list the agenda
        // afterwards.
        const auto listed_before = run(d, {"lister"}, false).out;
        const auto target = p.target.empty() ? d : d / p.target;
        // Here `make` receives the file or folder whose mode changes, not always the agenda folder
        // as in the test above.
        p.c.make(target);
        const auto f = run(d, p.c.args, true);
        expect_clear_refusal(f, p.c);
        EXPECT_TRUE(contains(f.err, "permission refusée")) << p.c.name << ": " << f.err;
        // Rights are given back before listing again, so the comparison with `listed_before` also
        // works when the tests do not run as root.
        fs::permissions(target, fs::perms::owner_all);
        fs::permissions(d, fs::perms::owner_all);
        EXPECT_EQ(run(d, {"lister"}, false).out, listed_before) << p.c.name;
        // The folder began empty, so equal listings alone would not show that the refused addition
        // left no file behind.
        if (!p.with_demo) {
            EXPECT_FALSE(fs::exists(d / "EPHEMERI.rpl")) << p.c.name;
        }
    }
}

}  // namespace
}  // namespace agendatest
