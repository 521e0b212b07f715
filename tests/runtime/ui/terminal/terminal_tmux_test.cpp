// The real reminder on the terminal screen, in a tmux of its own: what the user sees (each pane
// kept under the build folder, tests/terminal-panes/), the keys they press, and the terminal as
// the shell gets it back.

#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kRavelot = RAPPELETTE_BINARY_DIR "/src/ravelot";
const fs::path kAgenda = RAPPELETTE_BINARY_DIR "/src/rappelette-agenda";
const fs::path kTmux = "/usr/bin/tmux";

std::string today(const char* format) {
    const time_t t = ::time(nullptr);
    tm local{};
    ::localtime_r(&t, &local);
    char out[64];
    std::strftime(out, sizeof out, format, &local);
    return out;
}

std::string slurp(const fs::path& p) {
    std::string s = testsupport::read_whole_file(p);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The direct children of a process.
std::vector<int> children_of(int parent) {
    std::vector<int> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = testsupport::read_whole_file(entry.path() / "stat");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
            out.push_back(std::stoi(name));
        }
    }
    return out;
}

class TerminalRun {
public:
    explicit TerminalRun(std::string name) : name_(std::move(name)) {
        socket_ = "rappelette-" + name_ + "-" + std::to_string(::getpid());
        panes_ = fs::path(RAPPELETTE_BINARY_DIR) / "tests" / "terminal-panes";
        fs::create_directories(panes_);
        fs::create_directories(dir_ / "config");
    }
    ~TerminalRun() { tmux({"kill-server"}); }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    const fs::path& dir() const { return dir_.path(); }

    // The agenda editor in the run's folder.
    void agenda(const std::vector<std::string>& args) {
        std::vector<std::string> argv{kAgenda.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        testsupport::ChildOptions o;
        o.working_dir = dir();
        o.env["XDG_CONFIG_HOME"] = (dir() / "config").string();
        o.out = dir() / ".agenda-out";
        o.err = dir() / ".agenda-err";
        testsupport::ChildProcess child(argv, o);
        const auto f = child.finish(60s);
        ASSERT_EQ(f.code, 0) << f.out << f.err;
    }

    // The reminder in a terminal of `width` × `height`, from a shell that notes the terminal's
    // modes before and after, and the exit code. Ctrl+C reaches the reminder; the shell traps
    // it only to go on. No display; RAPPELETTE_FENETRES is `screen`, or unset when empty.
    void start(int width, int height, const std::string& screen = "terminal") {
        const fs::path script = dir() / "run.sh";
        std::ofstream(script) << "cd '" << dir().string() << "'\n"
                              << "export LANG=C.UTF-8 XDG_CONFIG_HOME='"
                              << (dir() / "config").string() << "' XDG_STATE_HOME='"
                              << (dir() / "state").string() << "'\n"
                              << "unset LC_ALL DISPLAY WAYLAND_DISPLAY RAPPELETTE_ACTIONS "
                                 "RAPPELETTE_JOURNAL RAPPELETTE_HORLOGE RAPPELETTE_FENETRES\n"
                              << (screen.empty() ? ""
                                                 : "export RAPPELETTE_FENETRES=" + screen + "\n")
                              << "trap ':' INT\n"
                              << "stty -g > stty-before\n"
                              << "'" << kRavelot.string() << "'\n"
                              << "code=$?\n"
                              << "stty -g > stty-after\n"
                              << "echo $code > rc.tmp && mv rc.tmp rc\n"
                              << "exec sleep 600\n";
        ASSERT_TRUE(tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(width), "-y",
                          std::to_string(height), "bash", script.string()}));
    }

    std::string pane(bool attributes = false) {
        std::vector<std::string> args{"capture-pane", "-p"};
        if (attributes) args.push_back("-e");
        std::string out;
        tmux(args, &out);
        return out;
    }

    // Waits until the settled pane shows `text` (or, with `present` false, no longer shows it);
    // the pane is kept as <test>-<step>.txt either way.
    bool wait_for(const std::string& text, const std::string& step, bool present = true,
                  std::chrono::seconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::string p;
        for (;;) {
            p = pane();
            const bool found = p.find(text) != std::string::npos;
            // A pane caught half drawn on a busy machine is not the screen yet: take it only
            // once a second look a moment later shows the same thing.
            if (found == present) {
                std::this_thread::sleep_for(150ms);
                if (pane() == p) break;
                continue;
            }
            if (std::chrono::steady_clock::now() >= end) {
                keep(step + "-expired", p);
                return false;
            }
            std::this_thread::sleep_for(100ms);
        }
        keep(step, p);
        last_ = p;
        return true;
    }
    const std::string& last() const { return last_; }

    void keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args{"send-keys"};
        args.insert(args.end(), keys.begin(), keys.end());
        tmux(args);
    }

    void resize(int width, int height) {
        tmux({"resize-window", "-x", std::to_string(width), "-y", std::to_string(height)});
    }

    std::string value(const std::string& format) {
        std::string out;
        tmux({"display-message", "-p", format}, &out);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // The reminder's exit code once the shell has seen it end, or -1.
    int ended(std::chrono::seconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!fs::exists(dir() / "rc")) {
            if (std::chrono::steady_clock::now() >= end) return -1;
            std::this_thread::sleep_for(100ms);
        }
        keep("end", pane());
        return std::stoi(slurp(dir() / "rc"));
    }

    // The terminal as the shell got it back: its modes unchanged, out of the alternate screen,
    // the cursor shown.
    void expect_terminal_restored() {
        EXPECT_EQ(slurp(dir() / "stty-after"), slurp(dir() / "stty-before"));
        EXPECT_EQ(value("#{alternate_on}"), "0");
        EXPECT_EQ(value("#{cursor_flag}"), "1");
    }

    int shell_pid() { return std::stoi(value("#{pane_pid}")); }

private:
    bool tmux(std::vector<std::string> args, std::string* out = nullptr) {
        args.insert(args.begin(), {kTmux.string(), "-L", socket_});
        testsupport::ChildOptions o;
        o.env["TMUX"] = "";
        o.out = dir() / ".tmux-out";
        o.err = dir() / ".tmux-err";
        testsupport::ChildProcess child(args, o);
        const auto f = child.finish(20s);
        if (out != nullptr) *out = f.out;
        return f.code == 0;
    }

    void keep(const std::string& step, const std::string& text) {
        std::ofstream(panes_ / (name_ + "-" + step + ".txt")) << text;
    }

    testsupport::TempDir dir_;
    std::string name_, socket_, last_;
    fs::path panes_;
};

const std::string kEventCaption = "Évènement(s) du ";
const std::string kWarning = "Très important ! Ne pas oublier !!!";
const std::string kWaiting = "Rappelette - En attente d'un évènement";

// The line of the pane that holds `text`, and its number.
std::pair<int, std::string> line_with(const std::string& pane, const std::string& text) {
    int n = 0;
    std::size_t start = 0;
    while (start <= pane.size()) {
        std::size_t end = pane.find('\n', start);
        if (end == std::string::npos) end = pane.size();
        std::string line = pane.substr(start, end - start);
        if (line.find(text) != std::string::npos) return {n, line};
        ++n;
        start = end + 1;
    }
    return {-1, ""};
}

// Without tmux these tests cannot run: skipped on a developer's machine, a failure in CI.
class TerminalScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (fs::exists(kTmux)) return;
        const char* ci = std::getenv("CI");
        if (ci != nullptr && std::string(ci) == "true") {
            FAIL() << kTmux << " is missing (scripts/deps installs it)";
        }
        GTEST_SKIP() << kTmux << " is missing: install tmux (scripts/deps) to run these tests";
    }
};

TEST_F(TerminalScreen, TheEventWindowThenTheRedPopUpClosedByAnyKey) {
    TerminalRun run("popup-key");
    run.agenda({"ajouter", today("%d/%m/%Y"), "u!", "réunion de service"});
    run.agenda({"intervalle", "0"});
    run.start(80, 24, "");  // no screen asked for: a terminal and no display give this one

    ASSERT_TRUE(run.wait_for(kEventCaption, "event"));
    // Today's date in French words, the year last.
    const std::string caption = line_with(run.last(), kEventCaption).second;
    EXPECT_NE(caption.find(" " + today("%Y") + " ═"), std::string::npos) << caption;
    EXPECT_NE(run.last().find("│ Réunion de service"), std::string::npos) << run.last();
    EXPECT_NE(run.last().find("[ Le " + today("%d/%m/%Y") + " ]"), std::string::npos);
    EXPECT_NE(run.last().find("Unique"), std::string::npos);
    EXPECT_NE(run.last().find("<   OK   >"), std::string::npos);

    run.keys({"Enter"});
    ASSERT_TRUE(run.wait_for(kWarning, "popup"));
    EXPECT_NE(run.last().find("Réunion de service"), std::string::npos) << run.last();
    // Bold and red: the attributes in force where the warning starts.
    const std::string coloured = line_with(run.pane(true), "Très important").second;
    const std::string before = coloured.substr(0, coloured.find("Très important"));
    const std::string last_sgr = before.substr(before.rfind("\x1b["));
    EXPECT_NE(last_sgr.find("31"), std::string::npos) << last_sgr;
    EXPECT_NE(before.find("\x1b[1m"), std::string::npos) << before;

    run.keys({"x"});
    EXPECT_EQ(run.ended(), 0);
    run.expect_terminal_restored();
}

TEST_F(TerminalScreen, ThePopUpClosesByItselfAfterTenSeconds) {
    TerminalRun run("popup-timer");
    run.agenda({"ajouter", today("%d/%m/%Y"), "u!", "appeler le plombier"});
    run.start(80, 24);
    ASSERT_TRUE(run.wait_for(kEventCaption, "event"));
    run.keys({"o"});  // the OK button's letter
    ASSERT_TRUE(run.wait_for(kWarning, "popup"));
    const auto shown = std::chrono::steady_clock::now();
    EXPECT_EQ(run.ended(60s), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - shown, 9s);
    run.expect_terminal_restored();
}

TEST_F(TerminalScreen, TheWaitingWindowCountsDownInPlaceTabsAndAsksBeforeQuitting) {
    TerminalRun run("waiting");
    run.agenda({"intervalle", "1h"});
    run.start(80, 24);
    ASSERT_TRUE(run.wait_for("[59 ] minute(s)", "countdown"));
    const std::string first = run.last();
    EXPECT_NE(first.find(kWaiting), std::string::npos);
    EXPECT_NE(first.find("Test toutes les [ 1 ] heure(s) [   ] minute(s) [   ] seconde(s)"),
              std::string::npos)
        << first;
    const auto [row, line] = line_with(first, "Prochain test dans");
    ASSERT_GE(row, 0);
    // A later tick shows another time left on the same line.
    const auto end = std::chrono::steady_clock::now() + 20s;
    std::string later;
    while (std::chrono::steady_clock::now() < end) {
        later = run.pane();
        if (line_with(later, "Prochain test dans").second != line) break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_EQ(line_with(later, "Prochain test dans").first, row) << later;
    EXPECT_NE(line_with(later, "Prochain test dans").second, line) << later;

    EXPECT_NE(first.find("< Quitter Rappelette >"), std::string::npos);
    run.keys({"Tab"});
    ASSERT_TRUE(run.wait_for("< Relancer Rappelette >", "tab"));
    run.keys({"BTab"});
    ASSERT_TRUE(run.wait_for("< Quitter Rappelette >", "back-tab"));

    run.keys({"q"});
    ASSERT_TRUE(run.wait_for("Sortie définitive du programme", "quit-box"));
    EXPECT_NE(run.last().find("Etes-vous sûr(e) de vouloir quitter Rappelette ?"),
              std::string::npos);
    EXPECT_NE(run.last().find("[ Oui ]  < Non >"), std::string::npos) << run.last();
    run.keys({"n"});
    ASSERT_TRUE(run.wait_for("Sortie définitive du programme", "quit-no", false));
    EXPECT_NE(run.last().find("< Quitter Rappelette >"), std::string::npos);

    run.keys({"q"});
    ASSERT_TRUE(run.wait_for("Sortie définitive du programme", "quit-box-again"));
    run.keys({"o"});
    EXPECT_EQ(run.ended(), 0);
    run.expect_terminal_restored();
}

TEST_F(TerminalScreen, ARelaunchTakesThisTerminalAndCtrlCGivesItBack) {
    TerminalRun run("relaunch");
    run.agenda({"ajouter", today("%d/%m/%Y"), "u", "rendez-vous chez le dentiste"});
    run.agenda({"intervalle", "1h"});
    run.start(80, 24);
    ASSERT_TRUE(run.wait_for(kEventCaption, "event"));
    run.keys({"Enter"});
    ASSERT_TRUE(run.wait_for(kWaiting, "waiting"));
    const int shell = run.shell_pid();
    const std::vector<int> before = children_of(shell);
    ASSERT_EQ(before.size(), 1u);

    run.keys({"r"});
    ASSERT_TRUE(run.wait_for(kWaiting, "relaunched", false));
    ASSERT_TRUE(run.wait_for(kEventCaption, "relaunched-event"));
    // The fresh copy is the same process in the same job: nothing left beside it.
    EXPECT_EQ(children_of(shell), before);
    EXPECT_EQ(slurp(fs::path("/proc") / std::to_string(before[0]) / "comm"), "ravelot");

    run.keys({"C-c"});
    EXPECT_EQ(run.ended(), 128 + SIGINT);
    run.expect_terminal_restored();
}

// Ended from outside (a shutdown, a closed session) in the waiting window or in a box over it.
// Asked for where standard input and output are not a terminal, and with no display: no journal
// nobody reads, but the reason in the user's log (the wait for a display made short here).
TEST(TerminalScreenChoice, AskedForWithoutATerminalTheLogSaysWhy) {
    testsupport::TempDir dir;
    testsupport::ChildOptions o;
    o.working_dir = dir.path();
    o.env["XDG_CONFIG_HOME"] = (dir.path() / "config").string();
    o.env["XDG_STATE_HOME"] = (dir.path() / "state").string();
    o.env["RAPPELETTE_FENETRES"] = "terminal";
    o.env["RAPPELETTE_ATTENTE_ECRAN"] = "0";
    for (const char* v : {"RAPPELETTE_JOURNAL", "RAPPELETTE_ACTIONS", "RAPPELETTE_HORLOGE",
                          "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        o.env[v] = "";
    o.out = dir.path() / "out";
    o.err = dir.path() / "err";
    testsupport::ChildProcess child({kRavelot.string()}, o);
    const auto f = child.finish(60s);
    EXPECT_EQ(f.code, 1) << f.err;
    EXPECT_EQ(f.out, "");
    const std::string log = slurp(dir.path() / "state" / "rappelette" / "ravelot.log");
    EXPECT_NE(log.find("l'écran « terminal » ne peut pas servir ici : l'entrée et la sortie "
                       "standard ne sont pas un terminal utilisable"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("aucun écran ne répond"), std::string::npos) << log;
}

// The desktop asked for inside a terminal with no display: the text windows, and the reason in
// the user's log.
TEST_F(TerminalScreen, QtAskedForWithoutADisplayGivesTheTextWindows) {
    TerminalRun run("qt-asked");
    run.agenda({"intervalle", "1h"});
    run.start(80, 24, "qt");
    ASSERT_TRUE(run.wait_for(kWaiting, "waiting"));
    const std::string log = slurp(run.dir() / "state" / "rappelette" / "ravelot.log");
    EXPECT_NE(log.find("l'écran « qt » ne peut pas servir ici"), std::string::npos) << log;
    run.keys({"C-c"});
    EXPECT_EQ(run.ended(), 128 + SIGINT);
    run.expect_terminal_restored();
}

TEST_F(TerminalScreen, AnEndingSignalGivesTheTerminalBackInAWindowAndInABox) {
    struct Case {
        const char* name;
        int signal;
        bool in_box;
    };
    for (const Case c : {Case{"sigterm", SIGTERM, false}, Case{"sighup-box", SIGHUP, true}}) {
        SCOPED_TRACE(c.name);
        TerminalRun run(c.name);
        run.agenda({"intervalle", "1h"});
        run.start(80, 24);
        ASSERT_TRUE(run.wait_for(kWaiting, "waiting"));
        if (c.in_box) {
            run.keys({"q"});
            ASSERT_TRUE(run.wait_for("Sortie définitive du programme", "quit-box"));
        }
        const std::vector<int> reminder = children_of(run.shell_pid());
        ASSERT_EQ(reminder.size(), 1u);
        ASSERT_EQ(::kill(reminder[0], c.signal), 0);
        EXPECT_EQ(run.ended(), 128 + c.signal);
        run.expect_terminal_restored();
    }
}

TEST_F(TerminalScreen, DamagedSettingsGiveTheirWarningThenTheHaltAndTheTerminalBack) {
    TerminalRun run("halt");
    fs::copy_file(
        fs::path(RAPPELETTE_FIXTURES) / "damaged" / "rappels-garbled-header" / "RAPPELS.rpl",
        run.dir() / "RAPPELS.rpl");
    run.start(80, 24);
    ASSERT_TRUE(run.wait_for("Fichier invalide", "warning"));
    EXPECT_NE(run.last().find("Cliquez OK pour"), std::string::npos) << run.last();
    EXPECT_NE(run.last().find("/!\\"), std::string::npos) << run.last();
    EXPECT_NE(run.last().find("< OK >"), std::string::npos) << run.last();
    run.keys({"Escape"});  // no Annuler in this box: nothing happens
    run.keys({"Enter"});
    ASSERT_TRUE(run.wait_for("─ Halt ─", "halt"));
    EXPECT_NE(run.last().find("Fichier invalide!"), std::string::npos) << run.last();
    EXPECT_NE(run.last().find("(X)"), std::string::npos) << run.last();
    run.keys({"Enter"});
    EXPECT_EQ(run.ended(), 0);
    run.expect_terminal_restored();
}

TEST_F(TerminalScreen, ATerminalTooSmallSaysSoUntilItGrows) {
    TerminalRun run("small");
    run.agenda({"ajouter", today("%d/%m/%Y"), "u", "sortir le chien"});
    run.start(40, 10);
    ASSERT_TRUE(run.wait_for("Terminal trop petit", "too-small"));
    EXPECT_EQ(run.last().find("║"), std::string::npos) << run.last();
    run.resize(80, 24);
    ASSERT_TRUE(run.wait_for(kEventCaption, "grown"));
    EXPECT_NE(run.last().find("Sortir le chien"), std::string::npos) << run.last();
    run.keys({"Enter"});
    EXPECT_EQ(run.ended(), 0);
    run.expect_terminal_restored();
}

}  // namespace
