// The daily scan end to end in-process: real store files in a temporary folder, the journal
// backend answering as a user would, a fixed day.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/fichiers.h"
#include "data/globales.h"
#include "startup/dates.h"
#include "startup/demarrage.h"
#include "support/journal_fixture.h"
#include "support/store_peer_process.h"

namespace rappelette {
namespace {

using testsupport::agenda;
using testsupport::cp;
using testsupport::Entry;
using testsupport::JournalRun;

std::string trimmed(const std::string& s) {
    auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// What the user met, in order: windows opened (by procedure and comment) and sounds.
std::vector<std::string> seen(const JournalRun& run) {
    std::vector<std::string> out;
    for (const Entry& e : run.entries()) {
        if (e.type() == "sound") out.push_back("sound " + e.str("file"));
        if (e.type() == "open") {
            std::string p = e.str("procedure");
            if (p == "AFFICHE_EVENEMENT")
                out.push_back("event " + trimmed(e.control("controls", 2)) + " | " +
                              e.control("controls", 4) + " | " + e.control("controls", 6));
            else if (p == "TRES_IMPORTANT")
                out.push_back("popup " + trimmed(e.control("controls", 1)));
            else
                out.push_back("window " + p);
        }
        if (e.type() == "box") out.push_back("box " + e.str("caption"));
    }
    return out;
}

const LONG kLundi3Mars2025 = SERIE_DE_DATE(2025, 3, 3);

TEST(ControleDuJour, AnnouncesTheDueEventsInRecordOrderWithThePopUpAfterItsWindow) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({
        agenda(SERIE_DE_DATE(2025, 3, 3), "u", cp("rendez-vous chez le dentiste")),
        agenda(SERIE_DE_DATE(2025, 3, 2), "u", "hier"),
        agenda(SERIE_DE_DATE(1990, 3, 3), "A!", cp("anniversaire de Hélène")),
        agenda(SERIE_DE_DATE(2025, 3, 4), "h", "demain, autre jour"),
        agenda(SERIE_DE_DATE(2024, 12, 30), "H", "sport"),  // a Monday
        agenda(SERIE_DE_DATE(2020, 5, 3), "m!", cp("relevé du compteur")),
        agenda(SERIE_DE_DATE(2025, 3, 3), "r!", "jamais"),
        agenda(SERIE_DE_DATE(2025, 3, 3), " u", "jamais non plus"),
    });
    run.write_settings(0);
    CONTROLE_DU_JOUR();

    std::vector<std::string> expected = {
        "sound ravelot.wav",
        "event Rendez-vous chez le dentiste | Le 03/03/2025   | Unique   ",
        "sound ravelot.wav",
        "event Anniversaire de Hélène | Le  3 mars      | Annuel   ",
        "popup Anniversaire de Hélène",
        "sound ravelot.wav",
        "event Sport | Le lundi        | Hebdo    ",
        "sound ravelot.wav",
        "event Relevé du compteur | Le 3 du mois    | Mensuel  ",
        "popup Relevé du compteur",
    };
    EXPECT_EQ(seen(run), expected);
    // The event windows keep their uses: the agenda was never closed under the walk.
    EXPECT_EQ(G.COMPTE_EPHEMERI, 4);
    EXPECT_EQ(G.COMPTE_RAPPELS, 4);
    EXPECT_FALSE(EPHEMERI().is_open());  // closed by the scan's end
    EXPECT_TRUE(RAPPELS().is_open());    // the scan never closes it
}

TEST(ControleDuJour, WaitsOnlyWhenTheIntervalIsPositive) {
    struct {
        LONG rappels;
        bool waits;
    } cases[] = {{0, false}, {-6000, false}, {1, true}, {360000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rappels);
        JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
        run.write_agenda({agenda(kLundi3Mars2025, "u", "du jour")});
        run.write_settings(c.rappels);
        CONTROLE_DU_JOUR();
        auto s = seen(run);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back() == "window ATTENTE_EVENEMENT", c.waits);
        EXPECT_EQ(run.entries("start").size(), c.waits ? 1u : 0u);
        EXPECT_FALSE(EPHEMERI().is_open());
    }
}

TEST(ControleDuJour, WaitsAfterAnEmptyAgendaToo) {
    JournalRun run({"Quitter Rappelette", "Oui"}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({});
    run.write_settings(6000);
    CONTROLE_DU_JOUR();
    std::vector<std::string> expected = {"window ATTENTE_EVENEMENT",
                                         "box Sortie définitive du programme"};
    EXPECT_EQ(seen(run), expected);
    EXPECT_TRUE(run.entries("start").empty());
    // No event window took a use: the waiting window gave its use back and closed RAPPELS.
    EXPECT_EQ(G.COMPTE_RAPPELS, 0);
    EXPECT_FALSE(RAPPELS().is_open());
}

TEST(ControleDuJour, MissingAgendaIsNotCreatedAndMissingSettingsAreCreatedEmpty) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    CONTROLE_DU_JOUR();
    EXPECT_TRUE(seen(run).empty());
    EXPECT_TRUE(run.entries("box").empty());
    EXPECT_FALSE(std::filesystem::exists(EPHEMERI().path()));
    ASSERT_TRUE(std::filesystem::exists(RAPPELS().path()));
    EXPECT_EQ(G.RAP.RAPPELS, 0);
    RAPPELS().set();
    EXPECT_TRUE(RAPPELS().eof()) << "the settings file is created empty";
}

TEST(ControleDuJour, OnlyRecordOneOfTheSettingsCounts) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({});
    run.write_settings(0);
    // A second record with an interval must be ignored.
    RAPPELS().open(MODE_PARTAGE);
    G.RAP.RAPPELS = 6000;
    RAPPELS().add();
    RAPPELS().close();
    G.RAP = {};
    CONTROLE_DU_JOUR();
    EXPECT_TRUE(seen(run).empty());
}

TEST(ControleDuJour, ADayChangeDuringTheWalkTestsLaterRecordsAgainstTheNewDay) {
    // The first window stays open past midnight (the user answers late).
    JournalRun run({"attendre 57600", "OK"}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({agenda(SERIE_DE_DATE(2025, 3, 3), "u", "lundi"),
                      agenda(SERIE_DE_DATE(2025, 3, 4), "u", "mardi")});
    run.write_settings(0);
    CONTROLE_DU_JOUR();
    auto s = seen(run);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].substr(0, 11), "event Lundi");
    EXPECT_EQ(s[3].substr(0, 11), "event Mardi");
}

TEST(ControleDuJour, AnAgendaHeldForWritingByAnotherProgramIsAnEmptyDay) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({agenda(kLundi3Mars2025, "u", "du jour")});
    run.write_settings(0);
    testsupport::StorePeer peer("hold", run.dir(), run.dir(), {"EPHEMERI:keyed:42"});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.wait_code("EPHEMERI", std::chrono::seconds(20)), std::optional<int>(0));
    CONTROLE_DU_JOUR();
    EXPECT_TRUE(seen(run).empty());
    EXPECT_TRUE(run.entries("box").empty());
}

}  // namespace
}  // namespace rappelette
