// A start at login that races the desktop: the display named but not answering yet, or never,
// and no terminal. The program waits for the display, and never ends on a journal nobody reads.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "desktop/desktop_screen.h"
#include "support/files.h"

namespace {

using namespace desktoptest;
using namespace std::chrono_literals;
using testsupport::ChildProcess;

// Every file of the agenda's folder, byte for byte.
std::map<std::string, std::string> folder_bytes(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) {
            files[e.path().filename().string()] = testsupport::read_whole_file(e.path());
        }
    }
    return files;
}

class LateDesktop : public DesktopScreen {
protected:
    void SetUp() override {
        prepare();
        if (IsSkipped() || HasFatalFailure()) return;
        pick_display();
        // The number is kept from other runs until our server takes it: an X server's own lock
        // file, in its format, naming this process (removed just before the server starts).
        lock_ = "/tmp/.X" + display_.substr(1) + "-lock";
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
        std::ofstream(lock_) << text;
    }
    void TearDown() override {
        release_number();
        DesktopScreen::TearDown();
    }
    // No window manager: a program that connects while one starts may have its first window
    // taken over half-way, which is not what is looked at here.
    void start_late_display() {
        release_number();
        start_display(true, false);
    }
    void release_number() {
        if (lock_.empty()) return;
        std::error_code ec;
        fs::remove(lock_, ec);
        lock_.clear();
    }
    fs::path lock_;
};

TEST_F(LateDesktop, ADisplayThatAnswersAfterTwentySecondsGetsTheDay) {
    const Today day = today();
    editor({"ajouter", day.iso, "u", "Réunion de service à 15 h"});
    const auto before = folder_bytes(agenda_);

    ChildProcess ravelot({testsupport::built_program("src/ravelot").string()},
                         options(agenda_, "ravelot"));
    ASSERT_TRUE(ravelot.started());
    std::this_thread::sleep_for(20s);
    ASSERT_TRUE(ravelot.running()) << "the program did not wait for the display";
    EXPECT_EQ(folder_bytes(agenda_), before) << "the day was scanned with no screen to show it";

    start_late_display();
    std::string event;
    until(60s, [&] {
        const auto found = windows("vènement\\(s\\) du");
        if (!found.empty()) event = found.front();
        return !found.empty();
    });
    ASSERT_FALSE(event.empty()) << "no event window once the display answered\n"
                                << testsupport::read_whole_file(root_ / "ravelot.err");
    EXPECT_EQ(name_of(event), "Évènement(s) du " + day.long_form);
    screenshot("attente-affichage-1-evenement");
}

TEST_F(LateDesktop, ADisplayThatNeverAnswersEndsTheRunWithTheDayLeftForTheNextStart) {
    const Today day = today();
    editor({"ajouter", day.iso, "u", "Réunion de service à 15 h"});
    const auto before = folder_bytes(agenda_);

    auto o = options(agenda_, "ravelot");
    o.env["RAPPELETTE_ATTENTE_ECRAN"] = "3";
    o.env["XDG_STATE_HOME"] = (root_ / "state").string();
    ChildProcess ravelot({testsupport::built_program("src/ravelot").string()}, o);
    const auto f = ravelot.finish(60s);
    EXPECT_EQ(f.code, 1) << f.err;
    EXPECT_EQ(f.out, "") << "the journal was used though not asked for";
    EXPECT_EQ(folder_bytes(agenda_), before);
    const std::string log =
        testsupport::read_whole_file(root_ / "state" / "rappelette" / "ravelot.log");
    EXPECT_NE(log.find("aucun écran ne répond (ni affichage, ni terminal) après 3 secondes "
                       "d'attente : Rappelette s'arrête sans rien annoncer ; les évènements du "
                       "jour seront annoncés au prochain démarrage"),
              std::string::npos)
        << log;

    // The next start announces the day.
    auto again = options(agenda_, "journal");
    again.env["RAPPELETTE_FENETRES"] = "journal";
    ChildProcess journal({testsupport::built_program("src/ravelot").string()}, again);
    const auto j = journal.finish(60s);
    EXPECT_EQ(j.code, 0) << j.err;
    EXPECT_NE(j.out.find("Réunion de service à 15 h"), std::string::npos) << j.out;
}

}  // namespace
