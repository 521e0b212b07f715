// What the everyday commands say and accept: accented spellings, hints that name the option
// meant, one exit code per kind of fault, no event twice by mistake, and "annuler".

#include <fstream>

#include "editor_fixture.h"
#include "files/undo.h"
#include "reminder_rules.h"
#include "support/process.h"

namespace agenda {
namespace {

// Tests compare listing() before and after a command to show that the agenda, as the user sees it,
// did or did not change.
class Words : public EditorTest {
protected:
    // The listing as it stands, heading included.
    std::string listing() { return editor({"lister"}).out; }
};

// Only the parser is at work here, so there is no fixture and no agenda folder. Commands and
// options come back under their plain names, whatever accents were typed.
TEST(AccentedNames, AreTheCommandsAndOptionsTheyLookLike) {
    struct Case {
        std::vector<std::string> args;
        std::string command, option;  // option: empty when none is expected
    };
    // For "aide vérifier" the command expected is verifier, the one help is asked about, not aide.
    for (const Case& c : std::vector<Case>{
             {{"vérifier"}, "verifier", ""},
             {{"vérifier", "--réparer"}, "verifier", "reparer"},
             {{"verifier", "--réparer"}, "verifier", "reparer"},
             {{"démarrage", "état"}, "demarrage", ""},
             {{"lister", "--clé"}, "lister", "cle"},
             {{"intervalle", "--centièmes", "10"}, "intervalle", "centiemes"},
             {{"aide", "vérifier"}, "verifier", ""},
         }) {
        auto parsed = parse_command_line(c.args);
        // ASSERT_ rather than EXPECT_: the lines below dereference parsed.line and its command.
        ASSERT_TRUE(parsed.line) << c.args[0] << ": " << parsed.error;
        ASSERT_NE(parsed.line->command, nullptr) << c.args[0];
        EXPECT_EQ(parsed.line->command->name, c.command) << c.args[0];
        if (!c.option.empty()) {
            EXPECT_TRUE(parsed.line->has(c.option)) << c.args[0];
        }
    }
    const std::vector<std::string_view> actions{"activer", "desactiver", "etat"};
    EXPECT_EQ(word_as_meant("désactiver", actions), "desactiver");
    EXPECT_EQ(word_as_meant("état", actions), "etat");
    EXPECT_EQ(word_as_meant("activer", actions), "activer");
    // Without its accent this would be "etant", which is none of the actions, so the word comes
    // back exactly as typed, accent included.
    EXPECT_EQ(word_as_meant("étant", actions), "étant");
    // A slip with an accent is still a slip, answered with a suggestion.
    auto slip = parse_command_line({"vérifer"});
    // "vérifer" lacks an i: dropping the accent is not enough to make it a command, so no line is
    // parsed and the error carries the suggestion.
    EXPECT_FALSE(slip.line);
    EXPECT_TRUE(contains(slip.error, "vouliez-vous dire « verifier » ?")) << slip.error;
}

// The parser test above stops at the command's name; this one goes through to the check itself and
// its count of events.
TEST_F(Words, AccentedVerifierRunsTheCheck) {
    ASSERT_EQ(editor({"ajouter", "14/07/2025", "a", "Fête"}).code, kSuccess);
    auto v = editor({"vérifier"});
    EXPECT_EQ(v.code, kSuccess) << v.err;
    EXPECT_TRUE(contains(v.err, "l'agenda (EPHEMERI.rpl) est en bon état : 1 évènement(s)"))
        << v.err;
}

// Each hint repeats what was typed in a form that would work. A date is recognised in either
// notation, and also after the count of prochains, while a word such as "demain" is taken for part
// of a text left without quotes.
TEST_F(Words, HintsNameWhatWasMeant) {
    struct Case {
        std::vector<std::string> args;
        std::string hint;
    };
    // For intervalle the example depends on the number: 1,5 and 2.25 are shown with h, the second
    // with a decimal comma, and the whole number 90 with m. The loop prints args[1], so each case
    // needs at least two arguments.
    for (const Case& c : std::vector<Case>{
             {{"du-jour", "14/07/2025"},
              "« 14/07/2025 » : le jour se donne avec --date ; écrivez « rappelette-agenda "
              "du-jour --date 14/07/2025 »"},
             {{"du-jour", "2025-07-14"}, "du-jour --date 2025-07-14"},
             {{"prochains", "14/07/2025"}, "prochains --depuis 14/07/2025"},
             {{"prochains", "7", "14/07/2025"}, "prochains --depuis 14/07/2025"},
             {{"du-jour", "demain"}, "mettez un texte qui contient des espaces entre guillemets"},
             {{"intervalle", "1,5"}, "précisez l'unité (j, h, m ou s), par exemple 1,5h"},
             {{"intervalle", "2.25"}, "par exemple 2,25h"},
             {{"intervalle", "90"}, "par exemple 90m"},
         }) {
        auto r = editor(c.args);
        EXPECT_EQ(r.code, kUsage) << c.args[0] << " " << c.args[1];
        EXPECT_TRUE(contains(r.err, c.hint)) << r.err;
    }
}

// One event is stored first, so "modifier 1" meets a record that exists and can only fail for what
// was typed, whereas number 9 is well formed but names no record.
TEST_F(Words, OneExitCodePerKindOfFault) {
    ASSERT_EQ(editor({"ajouter", "14/07/2025", "a", "Fête"}).code, kSuccess);
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // An unknown code is no fault in itself: zz and abcdefgh are accepted in other tests here.
    // "annuelle!", nine characters long, is refused by ajouter, modifier and lister alike.
    for (const Case& c : std::vector<Case>{
             // What was typed must change: 2.
             {{"ajouter", "14/07/2025", "annuelle!", "x"}, kUsage},
             {{"ajouter", "14/07/2025", "u", std::string(121, 'x')}, kUsage},
             {{"ajouter", "14/07/2025", "u", " "}, kUsage},
             {{"ajouter", "31/02/2025", "u", "x"}, kUsage},
             {{"modifier", "1", "--code", "annuelle!"}, kUsage},
             {{"modifier", "1", "--texte", std::string(121, 'x')}, kUsage},
             {{"lister", "--code", "annuelle!"}, kUsage},
             {{"du-jour", "14/07/2025"}, kUsage},
             // What stands in the agenda refuses it: 1.
             {{"modifier", "9", "--code", "u"}, kRefused},
             {{"supprimer", "9"}, kRefused},
         }) {
        EXPECT_EQ(editor(c.args).code, c.code) << c.args[0] << " " << c.args[1];
    }
}

// The sentence gives only the part of the date that the code uses: day and month for a, the day
// for m, the weekday for h, the whole date for u. 4 February 2025 is a Tuesday, hence "le mardi".
// Serial -5 has no date to show and is named by its number, while serial 0 counts as a Sunday.
TEST_F(Words, AjouterSaysWhatItAddedInASentence) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // The cases share one agenda, so each addition must get the next number; a case put in the
    // middle shifts the numbers after it, and n follows by itself.
    int n = 0;
    for (const Case& c : std::vector<Case>{
             {{"14/07/2025", "a", "Fête nationale"}, "le 14/07 chaque année, « Fête nationale »"},
             {{"14/07/2025", "u!", "Dentiste"}, "le 14/07/2025, très important, « Dentiste »"},
             {{"01/03/2025", "m", "Loyer"}, "le 1er de chaque mois, « Loyer »"},
             {{"04/02/2025", "h", "Piscine"}, "le mardi chaque semaine, « Piscine »"},
             {{"14/07/2025", "zz", "Code inconnu"}, "le 14/07/2025, jamais annoncé, « Code"},
             {{"--serie", "-5", "u", "Série brute"}, "série -5, jamais annoncé, « Série brute »"},
             {{"--serie", "0", "h", "Dimanche"}, "le dimanche chaque semaine, « Dimanche »"},
         }) {
        std::vector<std::string> args{"ajouter"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = editor(args);
        ASSERT_EQ(r.code, kSuccess) << r.err;
        // rfind with position 0 can match only at the very start, so this tests a prefix. That is
        // why an expected sentence may stop early, as the one ending in "« Code" does.
        EXPECT_EQ(
            ordinary_spaces(r.out).rfind("Ajouté : n° " + std::to_string(++n) + ", " + c.said, 0),
            0u)
            << r.out;
    }
}

// Sameness is judged on the date itself, not its spelling: 2025-07-14 matches the stored
// 14/07/2025. Finding the event already there counts as success, but standard output stays empty
// and the explanation goes to the error stream.
TEST_F(Words, AnIdenticalEventIsNotAddedTwiceUnlessAsked) {
    ASSERT_EQ(editor({"ajouter", "14/07/2025", "a!", "Fête nationale"}).code, kSuccess);
    const std::string before = listing();
    auto again = editor({"ajouter", "2025-07-14", "a!", "Fête nationale"});
    EXPECT_EQ(again.code, kSuccess) << again.err;
    EXPECT_EQ(again.out, "");
    EXPECT_TRUE(contains(again.err,
                         "déjà dans l'agenda : n° 1, le 14/07 chaque année, très important, "
                         "« Fête nationale » ; rien n'a été ajouté (--double l'ajoute une "
                         "seconde fois)"))
        << again.err;
    EXPECT_EQ(listing(), before);
    // Another code, date or text is another event.
    for (auto args : std::vector<std::vector<std::string>>{
             {"ajouter", "14/07/2025", "a", "Fête nationale"},
             {"ajouter", "14/07/2026", "a!", "Fête nationale"},
             {"ajouter", "14/07/2025", "a!", "Fête nationale !"}}) {
        // Each variant differs from the first event in one field only, and together they become
        // numbers 2 to 4.
        auto r = editor(args);
        EXPECT_TRUE(contains(r.out, "Ajouté")) << r.err;
    }
    // The --double copy is therefore number 5, and the listing below has six lines: the heading
    // and five events.
    auto twice = editor({"ajouter", "14/07/2025", "a!", "Fête nationale", "--double"});
    EXPECT_TRUE(contains(ordinary_spaces(twice.out), "Ajouté : n° 5")) << twice.err;
    EXPECT_EQ(lines_of(listing()).size(), 6u);
}

// Each undo must bring back the same three events, as the next case starts from them. An added
// event goes away, a changed one regains its text and code together, and a removed one returns.
TEST_F(Words, AnnulerUndoesTheLastChangeOnce) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "un"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "02/01/2025", "h", "deux"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "03/01/2025", "m", "trois"}).code, kSuccess);
    struct Case {
        std::vector<std::string> change;
        std::string said;
    };
    // The sentence for modifier describes the event as restored: code h again, and 2 January 2025
    // is a Thursday, hence "le jeudi chaque semaine". The case for supprimer takes the last record
    // on purpose: it comes back in its old place, so the whole listing can be compared.
    for (const Case& c : std::vector<Case>{
             {{"ajouter", "04/01/2025", "a", "quatre"},
              "ajout annulé : n° 4, le 04/01 chaque année, « quatre » n'est plus dans l'agenda"},
             {{"modifier", "2", "--texte", "deux, changé", "--code", "a!"},
              "changement annulé : n° 2, le jeudi chaque semaine, « deux » est revenu tel qu'il "
              "était"},
             {{"supprimer", "3"},
              "suppression annulée : n° 3, le 3 de chaque mois, « trois » est revenu dans "
              "l'agenda"},
         }) {
        const std::string before = listing();
        auto done = editor(c.change);
        ASSERT_EQ(done.code, kSuccess) << done.err;
        // Without a visible change, finding the same listing after annuler would prove nothing.
        ASSERT_NE(listing(), before);
        auto undo = editor({"annuler"});
        EXPECT_EQ(undo.code, kSuccess) << undo.err;
        EXPECT_TRUE(contains(undo.err, c.said)) << undo.err;
        EXPECT_EQ(listing(), before) << c.change[0];
        // Once: a second annuler neither undoes an older change nor redoes this one.
        auto again = editor({"annuler"});
        EXPECT_EQ(again.code, kRefused);
        EXPECT_TRUE(contains(again.err, "rien à annuler")) << again.err;
        EXPECT_EQ(listing(), before) << c.change[0];
    }
}

// Removing number 1 moves "deux" and "trois" up to 1 and 2, and the restored event is added behind
// them as number 3. The listing therefore differs from the one before the removal, and the message
// has to give both the new number and the old one.
TEST_F(Words, AnEventRemovedFromAmongOthersComesBackLast) {
    for (const char* t : {"un", "deux", "trois"}) {
        ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", t}).code, kSuccess);
    }
    ASSERT_EQ(editor({"supprimer", "1"}).code, kSuccess);
    auto undo = editor({"annuler"});
    EXPECT_EQ(undo.code, kSuccess) << undo.err;
    EXPECT_TRUE(contains(undo.err,
                         "n° 3, le 01/01/2025, « un » est revenu dans l'agenda (à la "
                         "fin : c'était le n° 1)"))
        << undo.err;
    auto l = lines_of(listing());
    ASSERT_EQ(l.size(), 4u);
    EXPECT_TRUE(contains(l[1], "deux"));
    EXPECT_TRUE(contains(l[2], "trois"));
    EXPECT_TRUE(contains(l[3], "un"));
}

// Two separate reasons to refuse: the agenda is no longer the one the image belongs to, or the
// image itself cannot be read whole. In both cases the listing must stay as it was.
TEST_F(Words, AnnulerTouchesNothingWhenTheAgendaMovedOrTheImageIsNotWhole) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "un"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "02/01/2025", "u", "deux"}).code, kSuccess);
    // An import since then, which keeps no image: the record numbers may mean something else.
    write_file("plus.csv", "05/01/2025;u;cinq\n");
    ASSERT_EQ(editor({"importer", path_text(file("plus.csv"))}).code, kSuccess);
    std::string before = listing();
    auto moved = editor({"annuler"});
    EXPECT_EQ(moved.code, kRefused);
    EXPECT_TRUE(contains(moved.err, "l'agenda a changé depuis")) << moved.err;
    EXPECT_TRUE(contains(moved.err, "rien n'a été annulé")) << moved.err;
    EXPECT_EQ(listing(), before);

    // An image cut short, or changed by something else, is refused whole.
    ASSERT_EQ(editor({"modifier", "1", "--texte", "un, changé"}).code, kSuccess);
    // Taken again, since the import and this modifier changed the listing. The modifier also
    // leaves a new image that matches the agenda, so the refusals below come from the damage
    // alone.
    before = listing();
    const auto image = undo_image_path(dir_.path());
    // The intact bytes are kept in memory: each damaged copy is made from them, and they are put
    // back at the end. The read is capped at 65536 bytes.
    auto whole = read_file_capped(image, 1 << 16);
    ASSERT_TRUE(whole);
    // Three bytes missing at the end, one byte changed, and an empty file. The offset 60 has to
    // lie inside the image, or replace throws std::out_of_range.
    for (std::string damaged : {whole->substr(0, whole->size() - 3),
                                std::string(*whole).replace(60, 1, "X"), std::string()}) {
        // Binary mode keeps the bytes as they are on every platform, and the temporary stream is
        // closed before annuler opens the file.
        std::ofstream(image, std::ios::binary | std::ios::trunc) << damaged;
        auto r = editor({"annuler"});
        EXPECT_EQ(r.code, kRefused);
        EXPECT_TRUE(contains(r.err, "illisible")) << r.err;
        EXPECT_EQ(listing(), before);
    }
    // The whole image undoes the change.
    std::ofstream(image, std::ios::binary | std::ios::trunc) << *whole;
    // Success with the intact bytes shows that the three refusals neither used up the image nor
    // changed the agenda it belongs to.
    EXPECT_EQ(editor({"annuler"}).code, kSuccess);
    // The line end is part of the pattern: "un, changé" would not match it.
    EXPECT_TRUE(contains(listing(), "  un\n")) << listing();
}

TEST_F(Words, AnImportSinceTheLastChangeOfAnyKindLeavesItUndone) {
    // The import is the last change and keeps no image: undoing the change before it would not
    // undo the last one, whatever that change was.
    const std::vector<std::vector<std::string>> changes = {
        {"ajouter", "03/01/2025", "u", "trois"},
        {"modifier", "1", "--texte", "un, changé"},
        {"supprimer", "2"},
    };
    // Every pass rebuilds the same two events, so that "modifier 1" and "supprimer 2" find their
    // record.
    for (const auto& change : changes) {
        SCOPED_TRACE(change[0]);
        // Removing the agenda file makes the numbers start again from 1. On the first pass there
        // is none yet, and remove then just returns false.
        std::filesystem::remove(dir_ / "EPHEMERI.rpl");
        ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "un"}).code, kSuccess);
        ASSERT_EQ(editor({"ajouter", "02/01/2025", "u", "deux"}).code, kSuccess);
        ASSERT_EQ(editor(change).code, kSuccess);
        write_file("plus.csv", "05/01/2025;u;cinq\n");
        ASSERT_EQ(editor({"importer", path_text(file("plus.csv"))}).code, kSuccess);
        const std::string before = listing();
        auto r = editor({"annuler"});
        EXPECT_EQ(r.code, kRefused) << r.err;
        EXPECT_TRUE(contains(r.err, "l'agenda a changé depuis")) << r.err;
        EXPECT_EQ(listing(), before);
    }
}

// An image must be replaced only by a command that changes the agenda. The first ajouter repeats
// event 1 as modified, so it adds nothing though it is well formed; the others name a missing
// record or a code that is refused.
TEST_F(Words, ARefusedCommandLeavesTheLastChangeToUndo) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "un"}).code, kSuccess);
    ASSERT_EQ(editor({"modifier", "1", "--texte", "un, changé"}).code, kSuccess);
    // Refused, or adding nothing: none of them is a change, and none replaces the one kept.
    for (auto args :
         std::vector<std::vector<std::string>>{{"ajouter", "01/01/2025", "u", "un, changé"},
                                               {"modifier", "9", "--texte", "x"},
                                               {"supprimer", "9"},
                                               {"ajouter", "01/01/2025", "annuelle!", "x"}}) {
        // The result is left unread here; what counts is that annuler, below, still finds the
        // modifier.
        editor(args);
    }
    auto r = editor({"annuler"});
    EXPECT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, "changement annulé : n° 1, le 01/01/2025, « un »")) << r.err;
    // No agenda: nothing to undo, and none is created.
    testsupport::TempDir empty;
    auto none = editor_in(empty.path(), {"annuler"});
    EXPECT_EQ(none.code, kRefused);
    EXPECT_TRUE(contains(none.err, "rien à annuler")) << none.err;
    EXPECT_FALSE(std::filesystem::exists(empty / "EPHEMERI.rpl"));
}

// Characters of a UTF-8 line, as a terminal counts its columns.
std::size_t columns(const std::string& line) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "é", two bytes long,
    // counts as one column. This suits the Latin letters used here; a wide or combining character
    // would also count as one.
    for (char ch : line) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
}

// What a line holds from column `from` on.
std::string from_column(const std::string& line, std::size_t from) {
    // at counts bytes and n characters, and at moves past a whole character each time, so the cut
    // never falls inside one: from column 2 of "Fête", at is 3 and the rest is "te". A line
    // shorter than from gives an empty string, as at stops at its size.
    std::size_t at = 0, n = 0;
    while (at < line.size() && n < from) {
        ++at;
        while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
        ++n;
    }
    return line.substr(at);
}

// The text starts at column 51, which leaves 29 columns of the 80. The long sentence has to be
// wrapped at its spaces, and the word of 60 letters, having none, has to be cut.
TEST_F(Words, ListerFitsEightyColumnsAndLargeKeepsEachEventOnOneLine) {
    const std::string long_text =
        "Anniversaire de mariage de Marie-Hélène et Jean-François, réservez la salle des fêtes "
        "avant le 1er juin";
    const std::string one_word = std::string(60, 'w');
    for (auto args : std::vector<std::vector<std::string>>{
             {"ajouter", "05/02/1980", "a!", long_text},
             {"ajouter", "30/09/2025", "m", "Loyer"},
             {"ajouter", "03/09/2025", "h!", one_word},
             {"ajouter", "17/09/2025", "abcdefgh", "Code de huit caractères, jamais annoncé"},
             {"ajouter", "--serie", "0", "h", "Dimanche"}}) {
        ASSERT_EQ(editor(args).code, kSuccess);
    }
    auto l = editor({"lister"});
    ASSERT_EQ(l.code, kSuccess);
    for (const std::string& line : lines_of(l.out)) {
        EXPECT_LE(columns(line), 80u) << line;
        // Each further line of a text stands under its first.
        if (line.starts_with("      ")) {
            // find_first_not_of gives a byte offset, which equals the column here because only
            // spaces come before it.
            EXPECT_EQ(line.find_first_not_of(' '), 51u) << line;
        }
    }
    const auto lines = lines_of(l.out);
    // A heading and five events make six lines, so eight or more show that texts were wrapped; the
    // check also covers the use of lines[1] below.
    ASSERT_GE(lines.size(), 8u) << l.out;
    EXPECT_TRUE(from_column(lines[1], 51).starts_with("Anniversaire")) << lines[1];
    EXPECT_TRUE(contains(lines[1], "  chaque 5 février  ")) << lines[1];
    // The text, read again line after line, is the text.
    std::string joined;
    // Gathers the first event's lines, up to the second event, "Loyer". A break replaces exactly
    // one space, so joining the pieces with one must give the text back, with no word lost, split
    // or repeated. Cutting by column matters because "février" in the first line has more bytes
    // than columns.
    for (std::size_t i = 1; i < lines.size() && !contains(lines[i], "Loyer"); ++i) {
        joined += (joined.empty() ? "" : " ") + from_column(lines[i], 51);
    }
    EXPECT_EQ(joined, long_text);
    // A full piece of the long word: 51 columns and 29 letters reach 80 exactly.
    EXPECT_TRUE(contains(l.out, std::string(29, 'w') + "\n")) << l.out;

    // With --large nothing is wrapped, hence six lines for five events, and the date and
    // importance are spelled out where the usual listing has the shorter "chaque 5 février".
    auto large = lines_of(editor({"lister", "--large"}).out);
    ASSERT_EQ(large.size(), 6u);
    EXPECT_TRUE(contains(large[1], "chaque année, le 5 février, très important")) << large[1];
    EXPECT_TRUE(large[1].ends_with(long_text)) << large[1];
    EXPECT_TRUE(large[3].ends_with(one_word)) << large[3];
}

// A bare code matches whatever the notice: "a" finds both a and a-3. "A-3" names one, so only the
// event with three days is left, capital or not. "a!" and "a" stay apart in both directions, and
// "h-2" finds nothing, as the weekly event has three days.
TEST_F(Words, ListerCodeSetsTheDaysOfNoticeAsideUnlessItNamesSome) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"ajouter", "14/07/2025", "a", "sans préavis"},
             {"ajouter", "15/07/2025", "a", "trois jours", "--avant", "3"},
             {"ajouter", "16/07/2025", "a!", "important deux jours", "--avant", "2"},
             {"ajouter", "17/07/2025", "h", "hebdo trois jours", "--avant", "3"}}) {
        ASSERT_EQ(editor(args).code, kSuccess) << args[3];
    }
    struct Case {
        const char* code;
        std::vector<std::string> texts;
    };
    for (const Case& k : {Case{"a", {"sans préavis", "trois jours"}}, Case{"A-3", {"trois jours"}},
                          Case{"a!", {"important deux jours"}}, Case{"h-2", {}}}) {
        SCOPED_TRACE(k.code);
        auto l = lines_of(editor({"lister", "--code", k.code}).out);
        // When nothing matches, not even the heading is printed to standard output, hence 0 rather
        // than 1.
        ASSERT_EQ(l.size(), k.texts.empty() ? 0u : k.texts.size() + 1);
        for (std::size_t i = 0; i < k.texts.size(); ++i) {
            EXPECT_TRUE(contains(l[i + 1], k.texts[i])) << l[i + 1];
        }
    }
}

// The code is compared by its letter, in either case, and not by what it stands for: r and a! are
// left out although their texts call them yearly too.
TEST_F(Words, ListerCodeKeepsThatCodeAloneAsTheGuideSays) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"ajouter", "14/07/2025", "a", "annuel"},
             {"ajouter", "15/07/2025", "A", "annuel en capitale"},
             {"ajouter", "16/07/2025", "a!", "annuel très important"},
             {"ajouter", "17/07/2025", "r", "annuel en r"}}) {
        ASSERT_EQ(editor(args).code, kSuccess);
    }
    auto l = lines_of(editor({"lister", "--code", "a"}).out);
    // The heading and two events.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_TRUE(contains(l[1], "annuel"));
    EXPECT_TRUE(contains(l[2], "annuel en capitale"));
    // The guide says exactly that, and how to list the others.
    const auto guide =
        std::filesystem::path(RAPPELETTE_FIXTURES) / ".." / ".." / "docs" / "guide.md";
    // The guide is found from the fixtures folder, two levels up. Its line for --code a is quoted
    // below down to the run of spaces, so rewording it there means changing it here as well.
    const std::string text = ordinary_spaces(testsupport::read_whole_file(guide));
    EXPECT_TRUE(contains(text,
                         "lister --code a           # les évènements de code a ou A "
                         "(ni a!, ni r)"))
        << "the guide's line for --code a";
}

// Two levels: first through du-jour's heading, then first_of_month directly, with date layouts
// that the command may not produce on this machine.
TEST_F(Words, DuJourWritesTheFirstOfTheMonthFirst) {
    ASSERT_EQ(editor({"ajouter", "01/09/2025", "m", "Loyer"}).code, kSuccess);
    auto d = editor({"du-jour", "--date", "01/09/2025"});
    ASSERT_EQ(d.code, kSuccess) << d.err;
    EXPECT_EQ(lines_of(d.out)[0], "Évènement(s) du lundi 1er septembre 2025") << d.out;
    // The reminder's own text in the line below is left as the window writes it.
    EXPECT_TRUE(contains(d.out, "Le 1 du mois")) << d.out;
    // The 11th also begins with a 1 and must not be taken for the first.
    EXPECT_EQ(lines_of(editor({"du-jour", "--date", "11/09/2025"}).out)[0],
              "Évènement(s) du jeudi 11 septembre 2025");

    struct Case {
        std::string long_date;
        int day, month;
        std::string written;
    };
    // The day becomes "1er" only where it stands before the month's name; "01" is replaced whole,
    // zero included. Other days stay as they are, and so do layouts where the name does not follow
    // the day: all in figures, or with the month first.
    for (const Case& c : std::vector<Case>{
             {"lundi 1 septembre 2025", 1, 9, "lundi 1er septembre 2025"},
             {"lundi 01 septembre 2025", 1, 9, "lundi 1er septembre 2025"},
             {"1 septembre 2025", 1, 9, "1er septembre 2025"},
             {"lundi 11 septembre 2025", 11, 9, "lundi 11 septembre 2025"},
             {"lundi 2 septembre 2025", 2, 9, "lundi 2 septembre 2025"},
             {"2025-09-01", 1, 9, "2025-09-01"},
             {"septembre 1, 2025", 1, 9, "septembre 1, 2025"},
         }) {
        EXPECT_EQ(first_of_month(c.long_date, c.day, c.month), c.written) << c.long_date;
    }
}

}  // namespace
}  // namespace agenda
