// Days of notice in the editor: --avant on ajouter and modifier, and what lister, du-jour and
// prochains say of them.

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "editor_fixture.h"
#include "files/agenda_files.h"

namespace agenda {
namespace {

// The tests run the editor's commands one after another on the fixture's folder, then check either
// the stored code, through code_of, or the words that reach the user. Records are numbered in the
// order they were added, so a test's later commands depend on its earlier ones having succeeded.
class Preavis : public EditorTest {
protected:
    // The stored code of record `n`, trailing blanks dropped.
    std::string code_of(int n) {
        // Reads the store directly, so the check does not depend on how lister words a code. The
        // copy into a std::string is made before `files` goes out of scope.
        AgendaFiles files(dir_.path());
        files.agenda().open(kModeRead);
        files.agenda().get(n);
        EXPECT_EQ(files.store().error_code(), 0);
        return std::string(files.age.UNIQUE.trimmed());
    }
};

TEST_F(Preavis, AjouterAndModifierWriteTheNoticeIntoTheCode) {
    // kNow is Wednesday 5 February 2025.
    auto added = editor({"ajouter", "08/02/1950", "a!", "Anniversaire de Mamie", "--avant", "3"});
    // Fatal, because the steps below all rewrite this record 1.
    ASSERT_EQ(added.code, kSuccess) << added.err;
    EXPECT_TRUE(contains(added.out, "prévenu 3 jours avant")) << added.out;
    // The notice is joined to the code by a dash: "a!" with --avant 3 is stored as "a!-3".
    EXPECT_EQ(code_of(1), "a!-3");
    ASSERT_EQ(editor({"ajouter", "06/02/2025", "u-1", "Facture"}).code, kSuccess);
    // The same form typed straight into the code, without --avant, is stored as given.
    EXPECT_EQ(code_of(2), "u-1");

    // The rows run in order on one record, each starting from the code the row before left: a!-3,
    // a!-10, a!, h-7, A!-2, A!-1. So a new notice replaces the old one, 0 removes it, and the
    // letter, its case and the "!" survive. Reordering the rows changes what they test.
    struct {
        std::vector<std::string> args;
        const char* code;  // of record 1 afterwards
    } steps[] = {
        {{"modifier", "1", "--avant", "10"}, "a!-10"},
        {{"modifier", "1", "--avant", "0"}, "a!"},
        {{"modifier", "1", "--code", "h", "--avant", "7"}, "h-7"},
        {{"modifier", "1", "--code", "A!-2"}, "A!-2"},
        {{"modifier", "1", "--avant", "1"}, "A!-1"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.args[2] + " " + s.args[3]);
        auto r = editor(s.args);
        ASSERT_EQ(r.code, kSuccess) << r.err;
        EXPECT_EQ(code_of(1), s.code);
    }
}

TEST_F(Preavis, TheDaysOfNoticeAreNoEarlyAnnouncementToWarnAbout) {
    // A yearly event dated tomorrow, announced today a day ahead: asked for.
    auto asked = editor({"ajouter", "06/02/2025", "a", "Fête", "--avant", "1"});
    ASSERT_EQ(asked.code, kSuccess) << asked.err;
    // Notice makes the first announcement fall on 5 February, a day before the event's own date,
    // yet no repeat warning is due.
    EXPECT_FALSE(contains(asked.err, "se répète")) << asked.err;
    // Dated next year, its rule fires this year already: that still surprises.
    auto early = editor({"ajouter", "10/02/2026", "a", "Plus tard", "--avant", "2"});
    ASSERT_EQ(early.code, kSuccess) << early.err;
    // The warning names 10/02/2025, the day the yearly rule first matches, and not 08/02/2025,
    // when the two days of notice would begin.
    EXPECT_TRUE(contains(early.err, "dès le 10/02/2025, avant sa date du 10/02/2026")) << early.err;
}

TEST_F(Preavis, ANoticeThatCannotBeIsRefusedAndNothingChanges) {
    // Record 1 carries a code that takes no notice, which is what makes the two modifier cases
    // below fail.
    ASSERT_EQ(editor({"ajouter", "08/02/2025", "x", "Jamais"}).code, kSuccess);
    // Covers a notice too long, negative or not a number, then a valid number on a code that
    // cannot carry one, for both commands.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"ajouter", "08/02/2025", "u", "Trop", "--avant", "366"},
             {"ajouter", "08/02/2025", "u", "Négatif", "--avant", "-1"},
             {"ajouter", "08/02/2025", "u", "Pas un nombre", "--avant", "trois"},
             {"ajouter", "08/02/2025", "x", "Code inconnu", "--avant", "3"},
             {"modifier", "1", "--avant", "3"},
             {"modifier", "1", "--avant", "1000"},
         }) {
        SCOPED_TRACE(args[0] + " " + args.back());
        auto r = editor(args);
        EXPECT_EQ(r.code, kUsage) << r.err;
    }
    EXPECT_EQ(code_of(1), "x");
    auto list = editor({"lister"});
    // One heading line and the single event added at the start: none of the refused additions left
    // a record.
    EXPECT_EQ(lines_of(list.out).size(), 2u) << list.out;
}

TEST_F(Preavis, ANoticeWrittenWrongIsToldHowItIsWritten) {
    // A leading zero, too many days, no number and a zero. Unlike a bad --avant, a bad code is
    // stored and only warned about, hence kSuccess.
    for (const char* code : {"a-03", "u!-400", "h-", "m-0"}) {
        SCOPED_TRACE(code);
        auto r = editor({"ajouter", "08/02/2025", code, "Mal écrit", "--double"});
        ASSERT_EQ(r.code, kSuccess) << r.err;
        EXPECT_TRUE(contains(r.err, "ne sera jamais annoncé")) << r.err;
        EXPECT_TRUE(contains(r.err, "un préavis s'écrit d'un tiret suivi du nombre de jours"))
            << r.err;
    }
    // Here the letter itself is unknown, so a hint on writing the notice would mislead.
    auto other = editor({"ajouter", "08/02/2025", "x-3", "Autre chose"});
    EXPECT_FALSE(contains(other.err, "un préavis s'écrit")) << other.err;
}

TEST_F(Preavis, ListerDuJourAndProchainsTellTheDaysOfNotice) {
    ASSERT_EQ(editor({"ajouter", "08/02/2025", "u", "Facture", "--avant", "3"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "06/02/1950", "a!", "Fête", "--avant", "1"}).code, kSuccess);
    auto list = editor({"lister", "--large"});
    EXPECT_TRUE(contains(list.out, "u-3")) << list.out;
    EXPECT_TRUE(contains(list.out, "une fois, prévenu 3 jours avant")) << list.out;
    // A notice of one day is worded "la veille", not as a count of days.
    EXPECT_TRUE(contains(list.out, "chaque année, le 6 février, très important, prévenu la veille"))
        << list.out;

    auto today = editor({"du-jour"});
    ASSERT_EQ(today.code, kSuccess) << today.err;
    // From the 5th, the 8th is three days off and the 6th is one, so both events are exactly at
    // the start of their notice.
    EXPECT_EQ(ordinary_spaces(today.out),
              "Évènement(s) du mercredi 5 février 2025\n"
              "    1  Le 08/02/2025    Unique     dans 3 jours : Facture\n"
              "    2  Le  6 février    Annuel     demain : Fête  (très important)\n")
        << today.out;

    auto next = editor({"prochains", "4"});
    ASSERT_EQ(next.code, kSuccess) << next.err;
    // The four days show the count running down for the first event: 3, 2, "demain", then no
    // prefix on the 8th itself. The second is gone by the 7th, its day being past.
    EXPECT_EQ(ordinary_spaces(next.out),
              "mercredi 5 février 2025 (aujourd'hui)\n"
              "    1  Le 08/02/2025    Unique     dans 3 jours : Facture\n"
              "    2  Le  6 février    Annuel     demain : Fête  (très important)\n"
              "\n"
              "jeudi 6 février 2025\n"
              "    1  Le 08/02/2025    Unique     dans 2 jours : Facture\n"
              "    2  Le  6 février    Annuel     Fête  (très important)\n"
              "\n"
              "vendredi 7 février 2025\n"
              "    1  Le 08/02/2025    Unique     demain : Facture\n"
              "\n"
              "samedi 8 février 2025\n"
              "    1  Le 08/02/2025    Unique     Facture\n")
        << next.out;
}

}  // namespace
}  // namespace agenda
