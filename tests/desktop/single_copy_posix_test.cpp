// One reminder per agenda folder, with real copies on a real (virtual) display: a copy started
// while another waits takes over, the waiting one ending without starting a fresh copy; a copy
// started while another shows its events leaves it be and ends.

#include "desktop/desktop_screen.h"
#include "support/files.h"

namespace {

using namespace desktoptest;
using namespace std::chrono_literals;
using testsupport::ChildProcess;

TEST_F(DesktopScreen, ACopyStartedWhileAnotherWaitsTakesOverAndNeverTwoLoops) {
    const Today day = today();
    editor({"ajouter", day.iso, "u", "Réunion de service à 15 h"});
    editor({"intervalle", "1h"});
    const std::string program = testsupport::built_program("src/ravelot").string();

    auto o = options(agenda_, "premier");
    o.env["XDG_STATE_HOME"] = (root_ / "state").string();
    ChildProcess first({program}, o);
    const std::string event = wait_window("vènement\\(s\\) du", 20s);
    ASSERT_FALSE(event.empty()) << "no event window";

    // Started while the first shows its events: the first is left alone, the second ends.
    auto o2 = options(agenda_, "deuxieme");
    o2.env["XDG_STATE_HOME"] = (root_ / "state").string();
    ChildProcess early({program}, o2);
    const auto e = early.finish(60s);
    EXPECT_EQ(e.code, 1) << e.err;
    // Said where a start by hand looks too, not only in the log.
    EXPECT_NE(e.err.find("une autre copie de Rappelette montre déjà ce dossier"), std::string::npos)
        << e.err;
    EXPECT_TRUE(first.running());
    EXPECT_EQ(windows("vènement\\(s\\) du", true), std::vector<std::string>{event});
    const std::string log =
        testsupport::read_whole_file(root_ / "state" / "rappelette" / "ravelot.log");
    EXPECT_NE(log.find("une autre copie de Rappelette montre déjà ce dossier"), std::string::npos)
        << log;

    tool({"/usr/bin/xdotool", "windowactivate", "--sync", event});
    tool({"/usr/bin/xdotool", "key", "Return"});
    ASSERT_TRUE(until(10s, [&] { return !windows("Rappelette - En attente").empty(); }))
        << "no waiting window";

    // Started while the first waits: the first makes way and starts nothing.
    ChildProcess later({program}, options(agenda_, "troisieme"));
    const auto f = first.finish(30s);
    EXPECT_FALSE(f.killed) << "the waiting copy did not make way";
    EXPECT_EQ(f.code, 0) << f.err;
    const std::string again = wait_window("vènement\\(s\\) du", 20s);
    ASSERT_FALSE(again.empty()) << "the copy that took over shows no events";
    // A few seconds on: the one copy left, no box about a file in use, no copy started by the
    // first one.
    std::this_thread::sleep_for(7s);
    EXPECT_TRUE(later.running());
    std::vector<std::string> all;
    for (const auto& w : windows(".", true)) {
        const std::string n = name_of(w);
        if (n.empty() || n == "openbox") continue;
        all.push_back(n);
        EXPECT_EQ(pid_of(w), later.pid()) << n;
    }
    EXPECT_EQ(all, std::vector<std::string>{"Évènement(s) du " + day.long_form});
    screenshot("copie-unique-1-relevee");
}

}  // namespace
