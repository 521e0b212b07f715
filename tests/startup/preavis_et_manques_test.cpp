// Days of notice and days missed, through the whole scan in-process: real files in a temporary
// folder, the journal answering as a user would, a set day.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/dates.h"
#include "data/globales.h"
#include "startup/debut.h"
#include "startup/seen.h"
#include "support/journal_fixture.h"

namespace rappelette {
namespace {

using testsupport::agenda;
using testsupport::cp;
using testsupport::JournalRun;

using Lines = std::vector<std::string>;

// Checks the two ways an event is announced on a day other than its own: ahead of it, through the
// notice in its code, and afterwards, for days on which the program did not run. Each test sets a
// day, writes the agenda and the settings, runs CONTROLE_DU_JOUR and compares the lines from
// seen(). Settings record 2 steers the look back: RAPPELS holds the number of days and DEMARRAGE
// the day of the last run, which the scan then moves to today. Missed days come before today's
// events.
TEST(PreavisDansLeScan, ADayOfNoticeHeadsTheTextAndKeepsTheEventsDateTypeAndPopUp) {
    JournalRun run({}, testsupport::at(2025, 12, 30, 8, 0));
    // On Tuesday 30 December, "a!-3" reaches 2 January, three days off and across the year end,
    // while "a-3" on 3 January is four days off and stays out. "h-7" looks to the next Monday, 5
    // January, and says 6 days: the number is an upper limit, not an exact distance. "u-5" on its
    // own day gets no heading, and "u-01" with its leading zero is not a code.
    run.write_agenda({
        agenda(SERIE_DE_DATE(1990, 1, 2), "a!-3", cp("anniversaire de Léa")),
        agenda(SERIE_DE_DATE(2025, 12, 31), "u-1", cp("réveillon")),
        agenda(SERIE_DE_DATE(2025, 12, 30), "u-5", "aujourd'hui"),
        agenda(SERIE_DE_DATE(2025, 12, 29), "h-7", "chaque lundi"),
        agenda(SERIE_DE_DATE(1990, 1, 3), "a-3", "trop loin"),
        agenda(SERIE_DE_DATE(2025, 12, 31), "u-01", "pas un code"),
    });
    run.write_settings(0);
    CONTROLE_DU_JOUR();
    // Only the text gets the heading; the date and type still describe the event itself. The
    // capital goes to the first letter of the whole text, so the event's own words stay in lower
    // case behind a heading.
    EXPECT_EQ(seen(run),
              (Lines{
                  "sound ravelot.wav",
                  "event Dans 3 jours : anniversaire de Léa | Le  2 janvier   | Annuel   ",
                  "popup Dans 3 jours : anniversaire de Léa",
                  "sound ravelot.wav",
                  "event Demain : réveillon | Le 31/12/2025   | Unique   ",
                  "sound ravelot.wav",
                  "event Aujourd'hui | Le 30/12/2025   | Unique   ",
                  "sound ravelot.wav",
                  "event Dans 6 jours : chaque lundi | Le lundi        | Hebdo    ",
              }));
}

TEST(PreavisDansLeScan, TheHeadedTextIsCutToWhatTheWindowShows) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    const std::string long_text(120, 'x');
    run.write_agenda({agenda(SERIE_DE_DATE(2025, 3, 4), "u-1", long_text)});
    run.write_settings(0);
    CONTROLE_DU_JOUR();
    const auto s = seen(run);
    ASSERT_EQ(s.size(), 2u);
    // "Demain : " takes 9 of the 120 characters, which leaves room for 111 of the 120 x's.
    EXPECT_EQ(s[1],
              "event Demain : " + std::string(120 - 9, 'x') + " | Le 04/03/2025   | Unique   ");
}

// An agenda for the days around a year end: 2 January 2026 is a Friday.
std::vector<AGE_Enregistrement> fin_d_annee() {
    // The first record and the monthly one fall on 2 January itself. The weekly one last fell on
    // Wednesday 31 December, the yearly one on 1 January and "U!" on 30 December, so these can
    // only come up as missed. "x" matches no day.
    return {
        agenda(SERIE_DE_DATE(2026, 1, 2), "u", "aujourd'hui"),
        agenda(SERIE_DE_DATE(2025, 12, 31), "h", "chaque mercredi"),
        agenda(SERIE_DE_DATE(1980, 1, 1), "a", cp("nouvel an")),
        agenda(SERIE_DE_DATE(2025, 12, 30), "U!", cp("impôts")),
        agenda(SERIE_DE_DATE(2025, 12, 26), "u", "trop vieux"),
        agenda(SERIE_DE_DATE(2025, 11, 2), "m", "le 2, aussi aujourd'hui"),
        agenda(SERIE_DE_DATE(2025, 12, 30), "x", "pas un code"),
    };
}

// What fin_d_annee gives for 2 January without any look back, in record order. Neither code has
// "!", so there are no pop-ups.
const Lines kJourMeme = {
    "sound ravelot.wav",
    "event Aujourd'hui | Le 02/01/2026   | Unique   ",
    "sound ravelot.wav",
    "event Le 2, aussi aujourd'hui | Le 2 du mois    | Mensuel  ",
};

TEST(JoursManques, TheFirstRunOfADayAnnouncesTheDaysMissedOldestFirstThenToday) {
    JournalRun run({}, testsupport::at(2026, 1, 2, 8, 0));
    run.write_agenda(fin_d_annee());
    const LONG aujourdhui = SERIE_DE_DATE(2026, 1, 2);
    // Last run on Monday 29 December; up to 4 days back: the 29th itself ran, so 30, 31 and 1.
    run.write_settings_records({{0, 0}, {4, SERIE_DE_DATE(2025, 12, 29)}});
    CONTROLE_DU_JOUR();
    // The days lead here, not the records: "impôts" stands fourth in the agenda but comes first,
    // as its day is the oldest.
    Lines attendu = {
        "sound ravelot.wav",
        "event Manqué le mardi 30 décembre : impôts | Le 30/12/2025   | Unique   ",
        "popup Manqué le mardi 30 décembre : impôts",
        "sound ravelot.wav",
        "event Manqué le mercredi 31 décembre : chaque mercredi | Le mercredi     | Hebdo    ",
        "sound ravelot.wav",
        "event Manqué le jeudi 1 janvier : nouvel an | Le  1 janvier   | Annuel   ",
    };
    attendu.insert(attendu.end(), kJourMeme.begin(), kJourMeme.end());
    EXPECT_EQ(seen(run), attendu);
    int records = 0;
    const RAP_Enregistrement deuxieme = run.read_settings(2, &records);
    EXPECT_EQ(records, 2);
    // Only the stamp may change; the look back is the user's setting and must survive the scan.
    EXPECT_EQ(deuxieme.RAPPELS, 4);
    EXPECT_EQ(deuxieme.DEMARRAGE, aujourdhui);
    EXPECT_EQ(run.read_settings(1).RAPPELS, 0);  // record 1 as it was
}

// Each case: the look back and the stamp in record 2, what is seen before today's events, the
// stamp left afterwards.
TEST(JoursManques, NothingIsReplayedWithoutAValidStampOrWhenTheClockWentBack) {
    const LONG aujourdhui = SERIE_DE_DATE(2026, 1, 2);
    // The stamp moves to today when the look back is usable and the stamp is not in the future,
    // even if the old stamp was worthless (0 or -123456789). With a look back of 0 or 999999, or a
    // stamp three days ahead, record 2 stays as it was. In the one case that replays, a look back
    // of 1 narrows ten days to 1 January, whose yearly event gives 2 lines: a sound and a window.
    struct {
        const char* quoi;
        LONG jours, tampon;
        std::size_t manques;  // windows and pop-ups shown before today's
        LONG tampon_apres;
    } cas[] = {
        {"a second run of the day", 7, aujourdhui, 0, aujourdhui},
        {"ran yesterday", 7, aujourdhui - 1, 0, aujourdhui},
        {"one day back only", 1, aujourdhui - 10, 2, aujourdhui},  // the 1st: nouvel an
        {"off", 0, aujourdhui - 3, 0, aujourdhui - 3},
        {"clock set back", 7, aujourdhui + 3, 0, aujourdhui + 3},
        {"no valid day", 7, 0, 0, aujourdhui},
        {"a stamp of garbage", 7, -123456789, 0, aujourdhui},
        {"a look back of garbage", 999999, aujourdhui - 3, 0, aujourdhui - 3},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        JournalRun run({}, testsupport::at(2026, 1, 2, 8, 0));
        run.write_agenda(fin_d_annee());
        run.write_settings_records({{0, 0}, {c.jours, c.tampon}});
        CONTROLE_DU_JOUR();
        const Lines s = seen(run);
        ASSERT_EQ(s.size(), c.manques + kJourMeme.size());
        // The size check above has to come first: with fewer lines than expected, this offset
        // could run past the end of s.
        EXPECT_EQ(Lines(s.begin() + static_cast<long>(c.manques), s.end()), kJourMeme);
        EXPECT_EQ(run.read_settings(2).DEMARRAGE, c.tampon_apres);
    }
}

TEST(JoursManques, SettingsOfOneRecordAreNeitherLookedBackOnNorWritten) {
    JournalRun run({}, testsupport::at(2026, 1, 2, 8, 0));
    run.write_agenda(fin_d_annee());
    // The 777 lands in DEMARRAGE of the only record, where a scan that stamped the wrong record
    // would overwrite it.
    run.write_settings(0, 777);
    CONTROLE_DU_JOUR();
    EXPECT_EQ(seen(run), kJourMeme);
    int records = 0;
    const RAP_Enregistrement premier = run.read_settings(1, &records);
    // A count of 1 shows that the scan did not add the second record either.
    EXPECT_EQ(records, 1);
    EXPECT_EQ(premier.RAPPELS, 0);
    EXPECT_EQ(premier.DEMARRAGE, 777);
}

TEST(JoursManques, AnEventDueOnSeveralMissedDaysComesOnceOnTheLatest) {
    JournalRun run({}, testsupport::at(2026, 1, 2, 8, 0));
    // The look back takes in the Wednesdays 17, 24 and 31 December, yet only the 31st is shown.
    // The next Wednesday, 7 January, is five days off and beyond the two days of notice, so today
    // adds nothing.
    run.write_agenda({agenda(SERIE_DE_DATE(2025, 12, 17), "h!-2", "chaque mercredi")});
    run.write_settings_records({{0, 0}, {30, SERIE_DE_DATE(2025, 12, 1)}});
    CONTROLE_DU_JOUR();
    EXPECT_EQ(seen(run),
              (Lines{"sound ravelot.wav",
                     "event Manqué le mercredi 31 décembre : chaque mercredi | Le mercredi     | "
                     "Hebdo    ",
                     "popup Manqué le mercredi 31 décembre : chaque mercredi"}));
}

}  // namespace
}  // namespace rappelette
