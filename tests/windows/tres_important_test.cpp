/*
 * Checks the very important warning window by running TRES_IMPORTANT() against a scripted user.
 * Each case builds a JournalRun with the answers to give, sets the global state it needs, makes
 * the call, then reads the journal entries and the run's clock. The cases cover what the window
 * shows, which actions close it, its ten-second limit and the use count of the agenda file.
 */
#include <gtest/gtest.h>

#include "data/fichiers.h"
#include "data/globales.h"
#include "support/journal_fixture.h"
#include "windows/procedures.h"

namespace rappelette {
namespace {

using testsupport::cp;
using testsupport::JournalRun;

// The clock counts hundredths and the division drops the remainder: 1,099 gives 10, so a delay
// under one second reads as 0.
long long seconds(JournalRun& run) { return run.clock().elapsed() / 100; }

TEST(TresImportant, ShowsTheCommentUnderTheRedWarning) {
    JournalRun run({"clic"});
    G.AGE.COMMENTAIRE = cp("Été: vacances");
    TRES_IMPORTANT();
    auto open = run.entries("open");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].str("procedure"), "TRES_IMPORTANT");
    EXPECT_EQ(open[0].str("label"), "WINDOW");
    EXPECT_EQ(open[0].str("caption"), "");
    const std::string shown = open[0].control("controls", 1);
    // The text comes back padded with blanks, which are cut here; for an all-blank text npos + 1
    // wraps to 0 and gives an empty string.
    EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), "Été: vacances");
    EXPECT_EQ(open[0].control("controls", 2), "Très important ! Ne pas oublier !!!");
    EXPECT_EQ(open[0].num("focus"), 0);  // nothing on it can take the focus
}

TEST(TresImportant, ClosesOnALeftRightOrDoubleClickAtOnce) {
    for (const char* click : {"clic", "clic-droit", "double-clic"}) {
        JournalRun run({click});
        TRES_IMPORTANT();
        EXPECT_EQ(seconds(run), 0) << click;
        auto close = run.entries("close");
        ASSERT_EQ(close.size(), 1u) << click;
        EXPECT_EQ(close[0].str("how"), "CloseWindow") << click;
    }
}

TEST(TresImportant, ModifiedClicksAndKeysDoNotCloseItTenSecondsDo) {
    for (const char* action :
         {"maj-clic", "touche F10", "touche F12", "entree", "echap", "tab", "fermer", "OK"}) {
        // The action is the whole script, so once it has failed to close the window only the timer
        // is left to do it.
        JournalRun run({action});
        TRES_IMPORTANT();
        EXPECT_EQ(seconds(run), 10) << action;
        EXPECT_EQ(run.entries("close").size(), 1u) << action;
        EXPECT_TRUE(run.entries("limit").empty()) << action;
    }
}

TEST(TresImportant, AWaitShorterThanTenSecondsLeavesItOpen) {
    JournalRun run({"attendre 9", "clic"});
    TRES_IMPORTANT();
    EXPECT_EQ(seconds(run), 9);
    // The wait outlasts the window, so the clock stops at 10 and not at 30.
    JournalRun late({"attendre 30", "clic"});
    TRES_IMPORTANT();
    EXPECT_EQ(seconds(late), 10);  // the timer closed it; the rest of the wait went with it
}

TEST(TresImportant, GivesItsUseBackAndClosesTheAgendaOnlyWhenNobodyElseHoldsOne) {
    {
        JournalRun run({"clic"});
        TRES_IMPORTANT();
        EXPECT_EQ(G.COMPTE_EPHEMERI, 0);
        EXPECT_FALSE(EPHEMERI().is_open());
    }
    {
        JournalRun run({"clic"});
        EPHEMERI().create();
        EPHEMERI().open(MODE_EXCLUSIF_ECRITURE);
        // With one use already held, the call must bring the count back to 1, not 0, and so leave
        // the agenda open.
        G.COMPTE_EPHEMERI = 1;  // as after an event window
        TRES_IMPORTANT();
        EXPECT_EQ(G.COMPTE_EPHEMERI, 1);
        EXPECT_TRUE(EPHEMERI().is_open());
        EXPECT_EQ(G.COMPTE_RAPPELS, 0);
    }
}

}  // namespace
}  // namespace rappelette
