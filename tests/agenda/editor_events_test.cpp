// ajouter, lister, modifier, supprimer, run in this process against a real store.

#include "editor_fixture.h"

namespace agenda {
namespace {

// Runs the commands that add, list, change and delete events, and checks exit code, standard
// output and standard error separately. Most tests build a small agenda through ajouter, act on
// it, then read it back with lister, so a command's message and its stored effect are both seen.
// Refusals are driven by two tables, one for ajouter and one for modifier, whose tests also check
// that nothing was written. The last tests cover folders that cannot be used, usage errors, the
// faked clock and the help.
class Events : public EditorTest {};

TEST_F(Events, AddPrintsTheNewRecordNumberAndListShowsIt) {
    auto a = editor({"ajouter", "05/02/1980", "a!", "Anniversaire de Léa"});
    ASSERT_EQ(a.code, kSuccess) << a.err;
    // ordinary_spaces lets the expected text be typed with plain blanks where the program prints
    // no-break ones.
    EXPECT_EQ(ordinary_spaces(a.out),
              "Ajouté : n° 1, le 05/02 chaque année, très important, « Anniversaire de Léa »\n");
    EXPECT_EQ(a.err, "");
    auto b = editor({"ajouter", "2025-01-29", "h", "Piscine"});
    ASSERT_EQ(b.code, kSuccess) << b.err;
    EXPECT_EQ(ordinary_spaces(b.out), "Ajouté : n° 2, le mercredi chaque semaine, « Piscine »\n");
    // With --serie the date is left out and the number takes its place. A weekly rule needs just
    // the weekday, and serial 0 counts as a Sunday, so the event is valid and is listed under its
    // serial.
    ASSERT_EQ(editor({"ajouter", "--serie", "0", "h", "Dimanche"}).code, kSuccess);

    auto l = editor({"lister"});
    ASSERT_EQ(l.code, kSuccess) << l.err;
    auto lines = lines_of(l.out);
    // A heading and three events, so lines[n] holds record n.
    ASSERT_EQ(lines.size(), 4u) << l.out;
    EXPECT_TRUE(contains(lines[1], "    1  05/02/1980  a!"));
    EXPECT_TRUE(contains(lines[1], "  chaque 5 février  "));
    EXPECT_TRUE(contains(lines[1], "Anniversaire de Léa"));
    EXPECT_TRUE(contains(lines[2], "  chaque mercredi  "));
    EXPECT_TRUE(contains(lines[3], "série 0"));
    EXPECT_TRUE(contains(lines[3], "  chaque dimanche  "));
    // At full width, the rule in whole words.
    auto large = lines_of(editor({"lister", "--large"}).out);
    ASSERT_EQ(large.size(), 4u);
    EXPECT_TRUE(contains(large[1], "chaque année, le 5 février, très important"));
    EXPECT_TRUE(contains(large[2], "chaque semaine, le mercredi"));
    EXPECT_TRUE(contains(large[3], "chaque semaine, le dimanche"));
}

TEST_F(Events, ListByKeyGoesInDateOrder) {
    ASSERT_EQ(editor({"ajouter", "03/03/2025", "u", "trois"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "un"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "02/02/2025", "u", "deux"}).code, kSuccess);
    auto by_record = lines_of(editor({"lister"}).out);
    auto by_key = lines_of(editor({"lister", "--cle"}).out);
    ASSERT_EQ(by_key.size(), 4u);
    EXPECT_TRUE(contains(by_record[1], "trois"));
    // The number shown is still the record's own, not its place in the sorted list: the dates in
    // order give records 2, 3, 1.
    EXPECT_TRUE(contains(by_key[1], "    2  01/01/2025"));
    EXPECT_TRUE(contains(by_key[2], "    3  02/02/2025"));
    EXPECT_TRUE(contains(by_key[3], "    1  03/03/2025"));
}

// One refused command line: all its arguments, the exit code expected, and a piece of the message
// that tells this reason from the others.
struct RefusedAdd {
    std::vector<std::string> args;
    int code;
    std::string fragment;
};

class AddRefusal : public EditorTest, public ::testing::WithParamInterface<RefusedAdd> {};

// The error must leave standard output empty. The listing that follows shows that no record was
// stored before the refusal; its exit code is not checked.
TEST_P(AddRefusal, SaysWhyAndWritesNothing) {
    auto r = editor(GetParam().args);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, GetParam().fragment)) << r.err;
    EXPECT_TRUE(contains(r.err, "rappelette-agenda : erreur : ")) << r.err;
    auto l = editor({"lister"});
    EXPECT_EQ(l.out, "") << l.out;
}

// Limits are tested one step beyond: « annuelle! » has 9 characters for 8 allowed, and the long
// text 121 for 120. The second --serie row has just two values left, which could pass for a code
// and a text, as in « --serie 0 h Dimanche »; the date among them must still be recognised and
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, AddRefusal,
    ::testing::Values(
        RefusedAdd{{"ajouter", "31/02/2025", "u", "x"}, kUsage, "cette date n'existe pas"},
        RefusedAdd{{"ajouter", "demain", "u", "x"}, kUsage, "JJ/MM/AAAA ou AAAA-MM-JJ"},
        RefusedAdd{{"ajouter", "--serie", "douze", "u", "x"}, kUsage, "--serie"},
        RefusedAdd{{"ajouter", "--serie", "12", "01/01/2025", "u", "x"}, kUsage, "sans DATE"},
        RefusedAdd{{"ajouter", "--serie", "12", "01/01/2025", "u"}, kUsage, "sans DATE"},
        // A value that cannot be stored is the command line's fault, like a wrong date.
        RefusedAdd{{"ajouter", "01/01/2025", "annuelle!", "x"}, kUsage, "8 au plus"},
        RefusedAdd{{"ajouter", "01/01/2025", "u", std::string(121, 'x')}, kUsage, "121 caractères"},
        RefusedAdd{
            {"ajouter", "01/01/2025", "u", "Rendez-vous \xF0\x9F\x98\x80"}, kUsage, "Windows-1252"},
        RefusedAdd{{"ajouter", "01/01/2025", "u", "deux\nlignes"}, kUsage, "saut de ligne"}));

TEST_F(Events, CutKeepsTheFirst120CharactersAndSaysSo) {
    // 118 + 3 makes 121 characters but 124 bytes in UTF-8. Cutting by characters keeps « éè »,
    // while a cut at 120 bytes would keep « é » alone.
    std::string text = std::string(118, 'x') + "éèà";
    auto r = editor({"ajouter", "01/01/2025", "u", text, "--couper"});
    ASSERT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, "coupé à 120 caractères")) << r.err;
    // At full width, the stored text on one line.
    auto l = editor({"lister", "--large"});
    EXPECT_TRUE(contains(l.out, std::string(118, 'x') + "éè\n")) << l.out;
}

TEST_F(Events, ACodeNoRuleKnowsIsKeptWithAWarning) {
    // These are stored with exit code 0 and a warning, unlike a code too long to store. A leading
    // blank makes the code unknown, whereas the trailing blanks of « m   » below do no harm.
    for (std::string code : {"z", " u", "r!", ""}) {
        auto r = editor({"ajouter", "01/01/2025", code, "jamais"});
        ASSERT_EQ(r.code, kSuccess) << code << r.err;
        EXPECT_TRUE(contains(r.err, "ne sera jamais annoncé")) << code << r.err;
    }
    for (std::string code : {"U", "A!", "r", "h!", "m   "}) {
        auto r = editor({"ajouter", "01/01/2025", code, "annoncé"});
        ASSERT_EQ(r.code, kSuccess);
        EXPECT_EQ(r.err, "") << code;
    }
    // The same serial is judged by its rule: a single event needs a real date, which 3 is not,
    // while a weekly one takes its weekday, a Wednesday, and gets no warning.
    auto bad_serial = editor({"ajouter", "--serie", "3", "u", "avant 1801"});
    EXPECT_TRUE(contains(bad_serial.err, "n'est pas une date")) << bad_serial.err;
    auto weekly = editor({"ajouter", "--serie", "3", "h", "un mercredi"});
    EXPECT_EQ(weekly.err, "");
    auto l = editor({"lister"});
    EXPECT_TRUE(contains(l.out, "jamais (code inconnu)"));
    EXPECT_TRUE(contains(l.out, "jamais (pas une date)"));
}

TEST_F(Events, ModifyChangesOnlyTheFieldsGiven) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "premier"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "02/01/2025", "u", "second"}).code, kSuccess);
    // Record 2 is given a text and a code and must keep its date; record 1, further down, is given
    // a date and must keep its code and text. The confirmation goes to standard error, where
    // ajouter's goes to standard output.
    auto m = editor({"modifier", "2", "--texte", "Second, changé", "--code", "M!"});
    ASSERT_EQ(m.code, kSuccess) << m.err;
    EXPECT_TRUE(
        contains(m.err, "modifié : n° 2, le 2 de chaque mois, très important, « Second, changé »"))
        << m.err;
    auto d = editor({"modifier", "1", "--date", "2025-12-25"});
    ASSERT_EQ(d.code, kSuccess) << d.err;
    auto l = lines_of(editor({"lister"}).out);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_TRUE(contains(l[1], "25/12/2025  u "));
    EXPECT_TRUE(contains(l[1], "premier"));
    EXPECT_TRUE(contains(l[2], "02/01/2025  M!"));
    EXPECT_TRUE(contains(l[2], "le 2 de chaque mois"));
    EXPECT_TRUE(contains(l[2], "Second, changé"));
    // The key follows the new date.
    auto k = lines_of(editor({"lister", "--cle"}).out);
    // Record 1 came first by date until it moved to 25 December; now record 2, on 2 January,
    // leads.
    EXPECT_TRUE(contains(k[1], "Second, changé"));
}

TEST_F(Events, ModifyAndDeleteNameAMissingRecord) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "seul"}).code, kSuccess);
    auto m = editor({"modifier", "5", "--texte", "x"});
    // A well-formed number that no record bears is refused by the agenda, hence kRefused. The
    // three kUsage cases at the end are wrong whatever the agenda holds: number 0, no field to
    // change, and a date given twice over.
    EXPECT_EQ(m.code, kRefused);
    EXPECT_TRUE(contains(m.err, "évènement n° 5 : il n'existe pas")) << m.err;
    EXPECT_TRUE(contains(m.err, "compte 1 évènement)")) << m.err;
    auto s = editor({"supprimer", "2"});
    EXPECT_EQ(s.code, kRefused);
    EXPECT_TRUE(contains(s.err, "évènement n° 2")) << s.err;
    EXPECT_EQ(editor({"modifier", "0", "--texte", "x"}).code, kUsage);
    EXPECT_EQ(editor({"modifier", "1"}).code, kUsage);
    EXPECT_EQ(editor({"modifier", "1", "--date", "01/01/2025", "--serie", "4"}).code, kUsage);
}

// One refused change to record 2. It carries no exit code, since each row expects kUsage.
struct RefusedChange {
    std::vector<std::string> args;  // after "modifier 2"
    std::string fragment;           // after "évènement n° 2 : "
};

class ModifyRefusal : public EditorTest, public ::testing::WithParamInterface<RefusedChange> {};

// A refused change names the record it was for, as every other message about a record does.
TEST_P(ModifyRefusal, NamesTheRecordAndChangesNothing) {
    // Record 2 has to exist, or the refusal would be about a missing record instead of the value.
    // Record 1 is there so that the comparison of whole listings would also show a change to the
    // wrong one.
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "un"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "02/01/2025", "u", "deux"}).code, kSuccess);
    const std::string before = editor({"lister"}).out;
    std::vector<std::string> args{"modifier", "2"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    auto r = editor(args);
    EXPECT_EQ(r.code, kUsage);
    EXPECT_TRUE(contains(r.err, "erreur : évènement n° 2 : " + GetParam().fragment)) << r.err;
    EXPECT_TRUE(contains(r.err, "rien n'a été modifié")) << r.err;
    EXPECT_EQ(editor({"lister"}).out, before);
}

// The last row pairs a bad text with a valid code: the code must not be stored on its own, as a
// change is made whole or not at all. In the row with a tab, the message shows « ? » in its place.
INSTANTIATE_TEST_SUITE_P(
    Table, ModifyRefusal,
    ::testing::Values(
        RefusedChange{{"--texte", std::string(121, 'x')}, "le texte a 121 caractères"},
        RefusedChange{{"--code", "annuelle!"}, "le code « annuelle! » a 9 caractères"},
        RefusedChange{{"--texte", "Appel \xF0\x9F\x98\x80"}, "le caractère « 😀 » (U+1F600)"},
        RefusedChange{{"--code", "u\tx"}, "code « u?x » : le texte contient une tabulation"},
        RefusedChange{{"--texte", "deux\nlignes", "--code", "a"}, "le texte contient un saut"}));

// The path exists but is a file, so the message must differ from the one for a folder that is
// absent.
TEST_F(Events, AFolderThatIsAFileIsSaidToBeOne) {
    write_file("pas-un-dossier", "x");
    auto r = editor_in(file("pas-un-dossier"), {"lister"});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(
        contains(r.err, "« " + path_text(file("pas-un-dossier")) + " » n'est pas un dossier"))
        << r.err;
    EXPECT_FALSE(contains(r.err, "n'existe pas")) << r.err;
}

TEST_F(Events, DeleteRemovesOnlyThatRecord) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "un"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "02/01/2025", "u", "deux"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "03/01/2025", "u", "trois"}).code, kSuccess);
    auto s = editor({"supprimer", "2"});
    ASSERT_EQ(s.code, kSuccess) << s.err;
    EXPECT_TRUE(contains(s.err, "supprimé : n° 2, le 02/01/2025, « deux »")) << s.err;
    EXPECT_TRUE(contains(s.err, "les évènements suivants avancent d'un numéro")) << s.err;
    auto l = editor({"lister"}).out;
    EXPECT_TRUE(contains(l, "un"));
    EXPECT_FALSE(contains(l, "deux"));
    // « trois » was record 3 and takes number 2 once « deux » is gone, so numbers noted before a
    // deletion may no longer fit.
    EXPECT_TRUE(contains(l, "    2  03/01/2025")) << l;
    // This time the record deleted is the last one: none follows it, and the remark about
    // renumbering must not appear.
    auto last = editor({"supprimer", "2"});
    EXPECT_FALSE(contains(last.err, "avancent")) << last.err;
}

// Adding and then deleting an event leaves an agenda that exists with no records. That is a
// success: standard output stays empty, without even the heading, and the remark goes to standard
// error.
TEST_F(Events, EmptyAgendaListsNothingAndSaysSo) {
    ASSERT_EQ(editor({"ajouter", "05/02/2025", "u", "x"}).code, kSuccess);
    ASSERT_EQ(editor({"supprimer", "1"}).code, kSuccess);
    auto l = editor({"lister"});
    EXPECT_EQ(l.code, kSuccess);
    EXPECT_EQ(l.out, "");
    EXPECT_TRUE(contains(l.err, "l'agenda est vide"));
}

TEST_F(Events, AMissingFolderIsRefused) {
    auto r = editor_in(dir_ / "absent", {"lister"});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(contains(r.err, "n'existe pas")) << r.err;
}

TEST_F(Events, UsageErrorsExitWith2) {
    EXPECT_EQ(editor({"inconnue"}).code, kUsage);
    EXPECT_EQ(editor({}).code, kUsage);
    // The second argument is the faked clock. An unreadable one counts as a usage error, and the
    // message names the variable to correct.
    auto bad_clock = editor({"du-jour"}, "hier");
    EXPECT_EQ(bad_clock.code, kUsage);
    EXPECT_TRUE(contains(bad_clock.err, "RAPPELETTE_HORLOGE"));
}

// The faked clock matters only to the commands that ask it the day.
TEST_F(Events, AClockThatCannotBeReadStopsOnlyWhatUsesIt) {
    // Adding works under the unreadable clock too, and provides the record 1 that modifier needs
    // in the loop.
    ASSERT_EQ(editor({"ajouter", "05/02/2025", "u", "x"}, "hier").code, kSuccess);
    for (auto args : {std::vector<std::string>{"lister"},
                      {"modifier", "1", "--texte", "y"},
                      {"exporter"},
                      {"verifier"},
                      {"intervalle"}}) {
        auto r = editor(args, "hier");
        EXPECT_EQ(r.code, kSuccess) << args[0] << r.err;
        EXPECT_FALSE(contains(r.err, "RAPPELETTE_HORLOGE")) << args[0] << r.err;
    }
    for (auto args : {std::vector<std::string>{"du-jour"}, {"prochains"}, {"demo"}}) {
        auto r = editor(args, "hier");
        EXPECT_EQ(r.code, kUsage) << args[0];
        EXPECT_TRUE(contains(r.err, "RAPPELETTE_HORLOGE")) << r.err;
    }
    // The journal's other form, a blank for the T.
    auto day = editor({"du-jour"}, "2025-02-05 08:00:00");
    EXPECT_EQ(day.code, kSuccess) << day.err;
    EXPECT_TRUE(contains(day.out, "mercredi 5 février 2025")) << day.out;
    EXPECT_TRUE(contains(day.out, "Unique")) << day.out;
}

TEST_F(Events, HelpAndVersionGoToStandardOutput) {
    auto h = editor({"--aide"});
    EXPECT_EQ(h.code, kSuccess);
    // Going through command_specs() means that a command added there must also appear in the
    // general help.
    for (const auto& c : command_specs()) EXPECT_TRUE(contains(h.out, std::string(c.name)));
    auto ch = editor({"importer", "--aide"});
    EXPECT_TRUE(contains(ch.out, "iCalendar"));
    auto v = editor({"--version"});
    EXPECT_TRUE(contains(v.out, "rappelette-agenda "));
}

}  // namespace
}  // namespace agenda
