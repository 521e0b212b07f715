// The real reminder on a real X display: a virtual one (Xvfb) with a small window manager
// (openbox), driven as a user would with xdotool, looked at with import and xprop. Screenshots
// are kept in the build folder (desktop-screenshots/) for review.

#include "desktop/desktop_screen.h"

namespace {

using namespace desktoptest;
using namespace std::chrono_literals;
using testsupport::ChildProcess;

TEST_F(DesktopScreen, EventPopUpWaitAndARealRelaunch) {
    const Today day = today();
    editor({"ajouter", day.iso, "u!", "Réunion de service à 15 h"});
    editor({"intervalle", "1m"});

    ChildProcess ravelot({testsupport::built_program("src/ravelot").string()},
                         options(agenda_, "ravelot"));
    ASSERT_TRUE(ravelot.started());

    // The event window, with its French caption, in front and holding the focus.
    const std::string event = wait_window("vènement\\(s\\) du", 20s);
    ASSERT_FALSE(event.empty()) << "no event window";
    EXPECT_EQ(name_of(event), "Évènement(s) du " + day.long_form);
    EXPECT_TRUE(until(10s, [&] { return active() == event; }));
    // Fixed size with a minimise button: the window manager offers no maximising.
    const std::string actions = tool({"/usr/bin/xprop", "-id", event, "_NET_WM_ALLOWED_ACTIONS"});
    EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
    screenshot("1-evenement");
    tool({"/usr/bin/xdotool", "key", "Return"});

    // The red pop-up, without a caption (its name is the program's), closed by a click.
    auto popups = [&] {
        std::vector<std::string> found;
        for (const auto& w : windows("^ravelot$", true, "--class")) {
            if (name_of(w) == "ravelot") found.push_back(w);
        }
        return found;
    };
    std::string popup;
    ASSERT_TRUE(until(10s, [&] {
        auto p = popups();
        if (!p.empty()) popup = p.front();
        return !p.empty();
    })) << "no pop-up";
    // Mapped is not yet drawn: looked at again until its warning shows, for a while.
    long red = 0;
    until(10s, [&] {
        screenshot("2-tres-important");
        red = pixels("2-tres-important", popup, "#FF0000");
        return red > 100;
    });
    EXPECT_GT(red, 100);
    const std::string g = tool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", popup});
    auto value = [&](const std::string& key) {
        const auto at = g.find(key + "=");
        return at == std::string::npos ? -1 : std::atoi(g.c_str() + at + key.size() + 1);
    };
    EXPECT_LE(std::abs(value("X") + value("WIDTH") / 2 - 512), 2) << g;  // on 1024 x 768
    EXPECT_LE(std::abs(value("Y") + value("HEIGHT") / 2 - 384), 2) << g;
    EXPECT_NE(tool({"/usr/bin/xprop", "-id", popup, "_NET_WM_STATE"}).find("_NET_WM_STATE_ABOVE"),
              std::string::npos);
    tool({"/usr/bin/xdotool", "mousemove", "--window", popup, "40", "40", "click", "1"});
    EXPECT_TRUE(until(5s, [&] { return popups().empty(); })) << g;

    // The waiting window, minimised.
    std::string waiting;
    ASSERT_TRUE(until(10s, [&] {
        auto w = windows("Rappelette - En attente");
        if (w.empty()) return false;
        waiting = w.front();
        return true;
    })) << "no waiting window";
    EXPECT_EQ(name_of(waiting), "Rappelette - En attente d'un évènement");
    EXPECT_TRUE(until(5s, [&] {
        return tool({"/usr/bin/xprop", "-id", waiting, "WM_STATE"}).find("Iconic") !=
               std::string::npos;
    }));
    EXPECT_TRUE(windows("Rappelette - En attente", true).empty());
    screenshot("3-attente-reduite");
    const int first = pid_of(waiting);

    // A minute later: this copy ends and a fresh one announces the day again.
    const std::string again = wait_window("vènement\\(s\\) du", 100s, first);
    ASSERT_FALSE(again.empty()) << "no relaunch";
    const int second = pid_of(again);
    relaunched_.push_back(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(ravelot.wait_exit(10s));
    EXPECT_EQ(ravelot.exit_code(), 0);
    EXPECT_EQ(name_of(again), "Évènement(s) du " + day.long_form);
    screenshot("4-relance");
}

// An event two days ahead with two days of notice: the event window shows it today, its text
// headed by how far off it is (kept as a screenshot for review), and closes as any other.
TEST_F(DesktopScreen, ADayOfNoticeOpensTheUsualEventWindow) {
    const Today day = today();
    const std::time_t later = std::time(nullptr) + 2 * 24 * 3600;
    std::tm t{};
    localtime_r(&later, &t);
    char iso[16];
    std::strftime(iso, sizeof iso, "%Y-%m-%d", &t);
    editor({"ajouter", iso, "u", "acheter le cadeau de Léa", "--avant", "2"});

    ChildProcess ravelot({testsupport::built_program("src/ravelot").string()},
                         options(agenda_, "ravelot"));
    ASSERT_TRUE(ravelot.started());
    const std::string event = wait_window("vènement\\(s\\) du", 20s);
    ASSERT_FALSE(event.empty()) << "no event window";
    EXPECT_EQ(name_of(event), "Évènement(s) du " + day.long_form);
    EXPECT_TRUE(until(10s, [&] { return active() == event; }));
    screenshot("5-preavis");
    tool({"/usr/bin/xdotool", "key", "Return"});
    EXPECT_TRUE(ravelot.wait_exit(20s));
    EXPECT_EQ(ravelot.exit_code(), 0);
}

}  // namespace
