/*
 * Drives the event window through a journal run: a test scripts the actions to play, fills the
 * globals the window shows, calls AFFICHE_EVENEMENT, then reads back the journal's entries and the
 * globals. The JournalRun is made first in every test, before the globals are filled. The checks
 * reach past the window itself, since the use counts, the open files and the texts written into G
 * must outlast its closing.
 */
#include <gtest/gtest.h>

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/runtime.h"
#include "support/journal_fixture.h"
#include "windows/procedures.h"

namespace rappelette {
namespace {

using testsupport::cp;
using testsupport::JournalRun;

// For a string of blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
// empty.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The comment goes into G as it is, so one with accents must already have been through cp.
void due_event(std::string_view comment) {
    G.AGE.COMMENTAIRE = comment;
    G.TEXTE_QUAND = "Le 03/03/2025";
    G.TYPE_EVENEMENT = "Unique";
}

TEST(AfficheEvenement, ShowsTheEventUnderTodaysLongDateAndKeepsItsUses) {
    JournalRun run({"OK"}, testsupport::at(2025, 3, 3, 9, 30));
    due_event(cp("réunion de service"));
    G.DATE_A_ECRIRE = 4;  // an event date: the window writes today's texts over it
    AFFICHE_EVENEMENT();

    auto open = run.entries("open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].str("procedure"), "AFFICHE_EVENEMENT");
    EXPECT_EQ(open[0].str("label"), "AFFICHAGE");
    EXPECT_EQ(trimmed(open[0].control("controls", 2)), "Réunion de service");
    // Fixed-length fields keep their blanks: 13 characters are filled up to 15 here, and 6 up to 9
    // for the type below.
    EXPECT_EQ(open[0].control("controls", 4), "Le 03/03/2025  ");
    EXPECT_EQ(open[0].control("controls", 6), "Unique   ");
    auto caption = run.entries("caption");
    ASSERT_EQ(caption.size(), 1u);
    std::string expected = "Évènement(s) du lundi 3 mars 2025";
    expected += std::string(60 - 17, ' ');  // DATE_LONGUE is 60 characters, blanks kept
    EXPECT_EQ(caption[0].str("caption"), expected);
    // Counted in the code page, at one byte a character: 16 for the words before the date and 60
    // for the date. In UTF-8 the accented letters would take two bytes each.
    EXPECT_EQ(cp(caption[0].str("caption")).size(), 76u);

    EXPECT_EQ(G.COMPTE_RAPPELS, 1);
    EXPECT_EQ(G.COMPTE_EPHEMERI, 1);
    EXPECT_TRUE(RAPPELS().is_open());
    EXPECT_TRUE(EPHEMERI().is_open());
    EXPECT_EQ(G.DATE_A_ECRIRE, AUJOURDHUI());
    EXPECT_EQ(trimmed(G.DATE_LONGUE.str()), "lundi 3 mars 2025");
    EXPECT_EQ(G.JOUR_SEMAINE.str(), "lundi   ");
    EXPECT_EQ(G.AGE.COMMENTAIRE.trimmed(), cp("Réunion de service"));
    EXPECT_EQ(run.entries("close").size(), 1u);
}

// Each call uses up one action, hence the way given twice. The counts must be 1 again for each
// way, so they have to start afresh with each JournalRun, while within one run they add up from
// call to call.
TEST(AfficheEvenement, EveryWayOfClosingKeepsTheUsesAndASecondCallOpensNothing) {
    for (const char* way : {"OK", "entree", "fermer", "echap"}) {
        JournalRun run({way, way});
        due_event("x");
        AFFICHE_EVENEMENT();
        EXPECT_EQ(G.COMPTE_RAPPELS, 1) << way;
        EXPECT_EQ(G.COMPTE_EPHEMERI, 1) << way;
        AFFICHE_EVENEMENT();
        EXPECT_EQ(G.COMPTE_RAPPELS, 2) << way;
        EXPECT_EQ(G.COMPTE_EPHEMERI, 2) << way;
        EXPECT_TRUE(EPHEMERI().is_open()) << way;
        auto close = run.entries("close");
        ASSERT_EQ(close.size(), 2u) << way;
        EXPECT_EQ(close[0].str("how"), "CloseWindow") << way;
        EXPECT_TRUE(run.entries("limit").empty()) << way;
    }
}

TEST(AfficheEvenement, OnlyTheFirstLetterOfTheCommentIsCapitalised) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"réunion de service", "Réunion de service"},
        {"été", "Été"},
        {"ça va", "Ça va"},
        {"œuvre", "Œuvre"},
        {"anniversaire de paul", "Anniversaire de paul"},
        {" blanc devant", " blanc devant"},
        {"9 h dentiste", "9 h dentiste"},
        {"Déjà écrit", "Déjà écrit"},
        {"ß", "ß"},
        {"", ""},
    };
    // Compared as code-page bytes, where a capital is not at a fixed distance: é is E9 and É is
    // C9, but œ is 9C and Œ is 8C. ß has no capital there and stays. A leading blank or digit
    // counts as the first character, so the letter after it is left alone.
    for (const auto& c : cases) {
        JournalRun run;
        due_event(cp(c.before));
        AFFICHE_EVENEMENT();
        EXPECT_EQ(G.AGE.COMMENTAIRE.trimmed(), cp(c.after)) << c.before;
    }
}

// 258 is 256 + 2 and must stay, so the whole code has to be compared with 2, not just its low
// byte.
TEST(AfficheEvenement, ARightClickRecordedBeforeIsClearedOtherCodesStay) {
    for (int code : {2, 5, 1, 258}) {
        JournalRun run({"fermer"});
        rt::runtime().ui->set_key_code(code);
        due_event("x");
        AFFICHE_EVENEMENT();
        EXPECT_EQ(rt::runtime().ui->key_code(), code == 2 ? 0 : code) << code;
    }
}

TEST(AfficheEvenement, TheFirstDisplayFlagTakesGainFocusBeforeOpenWindow) {
    // Normal order: OpenWindow displays, GainFocus displays again.
    {
        JournalRun run({"OK"});
        due_event("x");
        AFFICHE_EVENEMENT();
        EXPECT_EQ(run.entries("display").size(), 2u);
    }
    // GainFocus first displays and sets the flag; OpenWindow then only selects control 1.
    {
        rt::ui::journal::JournalOptions o;
        o.gain_focus_first = true;
        JournalRun run({"OK"}, testsupport::at(2025, 3, 3), o);
        due_event("x");
        AFFICHE_EVENEMENT();
        EXPECT_EQ(run.entries("display").size(), 1u);
    }
}

// Five recorded actions with OK last show that the window was still open after the first four.
TEST(AfficheEvenement, OtherButtonsAndKeysDoNotCloseIt) {
    JournalRun run({"clic", "clic-droit", "tab", "touche F10", "OK"});
    due_event("x");
    AFFICHE_EVENEMENT();
    auto actions = run.entries("action");
    ASSERT_EQ(actions.size(), 5u);
    EXPECT_EQ(actions.back().str("action"), "OK");
    EXPECT_EQ(run.entries("close").size(), 1u);
}

}  // namespace
}  // namespace rappelette
