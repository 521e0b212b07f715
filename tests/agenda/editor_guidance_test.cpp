// What a new user meets: warnings where the reminder's rules surprise, forgiving input (help
// words, slips, spreadsheet files, durations), the listing's filters.

#include <algorithm>
#include <set>

#include "editor_fixture.h"
#include "reminder_rules.h"
#include "runtime/text/cp1252.h"
#include "support/process.h"

namespace agenda {
namespace {

// Runs the editor's commands in-process and checks exit codes, listings and French messages for
// the cases a newcomer is likely to meet. Each fixture test starts with its own temporary agenda,
// and the commands inside a test build on one another, so record numbers and line counts depend on
// the order of the steps. The clock stands still at the fixture's date, which fixes the expected
// dates in the warnings. Two plain tests use no agenda: they compare the tables of codes and
// commands with the rules, the help and the guide.
class Guidance : public EditorTest {};

// One row of the table: what `ajouter` is given, and a fragment that its messages must hold.
struct Surprise {
    std::string date, code;
    std::string warning;  // empty: none
};

// An early warning depends on the rule's first match from today on. For code h, 12/02/2025 is a
// Wednesday like today, so it fires today; 13/02 is a Thursday and fires on 06/02; 11/02 is a
// Tuesday whose previous match, 04/02, is already past, so nothing comes early.
TEST_F(Guidance, WarnsWhereTheRulesWillSurprise) {
    // Today is 5 February 2025.
    for (const Surprise& s : std::vector<Surprise>{
             {"31/01/2025", "m", "n'ont pas de 31 (février, avril, juin, septembre et novembre)"},
             {"30/01/2025", "M!", "n'ont pas de 30 (février)"},
             {"29/01/2025", "m", "(février, sauf les années bissextiles)"},
             {"28/01/2025", "m", ""},
             {"29/02/2024", "a", "n'est annoncé que les années bissextiles"},
             {"29/02/2024", "r", "n'est annoncé que les années bissextiles"},
             {"29/02/2024", "u", ""},
             // Early only when the rule fires on a day before the date, and that day is named.
             {"14/07/2025", "a", ""},
             {"14/07/2025", "a!", ""},
             {"14/07/2026", "a", "l'annonce dès le 14/07/2025, avant sa date du 14/07/2026"},
             {"04/02/2026", "r", ""},
             {"06/02/2026", "r", "l'annonce dès le 06/02/2025, avant sa date du 06/02/2026"},
             {"06/02/2025", "h", ""},
             {"11/02/2025", "h", ""},
             {"12/02/2025", "h", "l'annonce dès aujourd'hui, avant sa date du 12/02/2025"},
             {"13/02/2025", "h",
              "dès le 06/02/2025, avant sa date du 13/02/2025 (ses règles ne comparent que le "
              "jour de la semaine) ; pour une seule fois à cette date, prenez le code u"},
             {"09/02/2025", "m", ""},
             {"05/03/2025", "m", "l'annonce dès aujourd'hui, avant sa date du 05/03/2025"},
             {"10/03/2025", "m",
              "dès le 10/02/2025, avant sa date du 10/03/2025 (ses règles ne comparent que le "
              "jour du mois)"},
             {"31/03/2025", "m", "n'ont pas de 31"},
             {"10/03/2025", "u", ""},
             {"05/02/2025", "h", ""},
             {"14/07/1990", "a!", ""},
             {"14/07/2025", "r!", "r ne prend pas de « ! » ; un évènement annuel très important"},
         }) {
        // All rows go into the same agenda, so the first row becomes record 1, which the
        // `modifier` steps after the loop rely on.
        auto r = editor({"ajouter", s.date, s.code, "Texte"});
        ASSERT_EQ(r.code, kSuccess) << s.date << " " << s.code << r.err;
        // A row without a warning forbids the word itself, so that no other warning slips through.
        // A row with one asks only for its fragment, since an event may draw two warnings at once.
        if (s.warning.empty()) {
            EXPECT_FALSE(contains(r.err, "attention")) << s.date << " " << s.code << r.err;
        } else {
            EXPECT_TRUE(contains(r.err, "attention : évènement n° ")) << r.err;
            EXPECT_TRUE(contains(r.err, s.warning)) << s.date << " " << s.code << r.err;
        }
    }
    // modifier warns about the event as it now stands.
    auto m = editor({"modifier", "1", "--date", "31/05/2025"});
    EXPECT_EQ(m.code, kSuccess) << m.err;
    // Record 1 has code m. From 5 February the next 31st is 31 March, because February has none,
    // so a date of 31 May draws both warnings: months without a 31st, and an announcement two
    // months early.
    EXPECT_TRUE(contains(m.err, "n'ont pas de 31")) << m.err;
    EXPECT_TRUE(contains(m.err, "dès le 31/03/2025, avant sa date du 31/05/2025")) << m.err;
    // No month before 31 March has a 31st from today on: nothing is announced early.
    auto march = editor({"modifier", "1", "--date", "31/03/2025"});
    EXPECT_EQ(march.code, kSuccess) << march.err;
    // Only the early warning is excluded here. The table above shows that 31/03/2025 with code m
    // still draws the one about short months.
    EXPECT_FALSE(contains(march.err, "avant sa date")) << march.err;
}

// The rules are the reference: codes are tried by brute force against meaning_of_code, and what
// they announce must match the published list, the messages and the help.
TEST(CodeList, NamesExactlyTheCodesTheRulesAnnounce) {
    // Every code of one or two characters over letters, "!" and a blank, in both cases.
    const std::string alphabet = "uarhmxUARHMX! ";
    std::set<std::string> announced;
    for (char a : alphabet) {
        // The NUL put before the alphabet stands for "no second character", so one pair of loops
        // covers both lengths: 14 first characters times 15 choices, 210 codes.
        for (char b : std::string(1, '\0') + alphabet) {
            std::string code(1, a);
            if (b != '\0') code += b;
            // Lowercasing and trimming fold "U", "u" and "u " into the single entry "u". Only the
            // right side is trimmed, so a code with a leading blank would show up as an entry of
            // its own if the rules announced it.
            if (meaning_of_code(code).recurrence != Recurrence::Never) {
                // Trailing blanks never matter.
                announced.insert(std::string(rt::text::trim_right(rt::text::to_lower(code))));
            }
        }
    }
    std::set<std::string> listed(std::begin(kAnnouncedCodes), std::end(kAnnouncedCodes));
    // Equality of the sets fails both ways: on a code announced but not listed, and on one listed
    // but never announced.
    EXPECT_EQ(announced, listed);

    // The messages name each of them, and say r! is never announced.
    const std::string list(kCodeList);
    for (std::string_view c : kAnnouncedCodes) {
        EXPECT_TRUE(contains(list, std::string(c))) << c;
    }
    EXPECT_TRUE(contains(list, "r! n'est jamais annoncé")) << list;

    // The help gives each code its line or its place, and says it where r is explained.
    std::ostringstream help;
    print_help(help);
    // The help is printed directly here, not through run_editor, which in any case converts only
    // the error text. Its no-break spaces must become blanks before line beginnings are compared.
    auto lines = lines_of(ordinary_spaces(help.str()));
    // Gives the first line that begins with `start`, or an empty string if there is none, which is
    // why the checks below compare with "".
    auto line_of = [&](const std::string& start) {
        auto it = std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.starts_with(start); });
        return it == lines.end() ? std::string() : *it;
    };
    for (const char* c : {"u", "a", "h", "m"}) {
        // The blanks after the letter are part of the match: they keep a line that merely begins
        // with a word in the same letter from passing for the code's own line.
        EXPECT_NE(line_of("  " + std::string(c) + "   "), "") << c;
    }
    EXPECT_TRUE(contains(line_of("  r   "), "r! n'existe pas")) << line_of("  r   ");
    EXPECT_TRUE(contains(line_of("  r   "), "jamais annoncé")) << line_of("  r   ");
    EXPECT_NE(line_of("  u!, a!, h!, m! : "), "");
}

TEST(UserGuide, ExistsAndTellsOfEveryCommand) {
    const auto guide =
        std::filesystem::path(RAPPELETTE_FIXTURES) / ".." / ".." / "docs" / "guide.md";
    const std::string text = testsupport::read_whole_file(guide);
    ASSERT_FALSE(text.empty()) << guide;
    // The loop runs over the editor's own command table, so a command added there without a
    // mention in the guide fails this test.
    for (const auto& c : command_specs()) {
        // Only the opening backquote is required, so a command shown with its arguments inside the
        // quotes counts too.
        EXPECT_TRUE(contains(text, "`" + std::string(c.name))) << c.name;
    }
    for (const char* named : {"EPHEMERI.rpl", "RAPPELS.rpl", "%APPDATA%\\Rappelette",
                              "cmake --install", "demarrage activer", "r!"}) {
        EXPECT_TRUE(contains(text, named)) << named;
    }
}

TEST_F(Guidance, RefusesAnEmptyOrBlankText) {
    // A real record must exist first, so that `modifier 1` below has an event to change and can
    // only be refused for its blank text.
    ASSERT_EQ(editor({"ajouter", "05/02/2025", "u", "Vrai texte"}).code, kSuccess);
    for (auto args : std::vector<std::vector<std::string>>{{"ajouter", "05/02/2025", "u", ""},
                                                           {"ajouter", "05/02/2025", "u", "   "},
                                                           {"modifier", "1", "--texte", " "}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, kUsage) << r.err;
        EXPECT_TRUE(contains(r.err, "le texte est vide")) << r.err;
    }
    write_file("vide.csv", "05/02/2025;u;Bon\n06/02/2025;u;\n");
    auto i = editor({"importer", path_text(file("vide.csv"))});
    EXPECT_EQ(i.code, kRefused);
    EXPECT_TRUE(contains(i.err, "vide.csv, ligne 2 : le texte est vide")) << i.err;
    // Two lines are the heading and the first event: neither the refused commands nor the good
    // first line of the refused file added anything.
    EXPECT_EQ(lines_of(editor({"lister"}).out).size(), 2u);
}

TEST_F(Guidance, HelpWordsAndSlipsAreUnderstood) {
    const std::string general = editor({"--aide"}).out;
    // Checks that the reference text has real content, as two empty outputs would also compare
    // equal below.
    ASSERT_TRUE(contains(general, "prochains")) << general;
    for (auto args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"aide"}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, kSuccess) << args[0];
        EXPECT_EQ(r.out, general) << args[0];
    }
    const std::string lister = editor({"lister", "--aide"}).out;
    for (auto args : std::vector<std::vector<std::string>>{
             {"lister", "--help"}, {"lister", "-h"}, {"aide", "lister"}}) {
        EXPECT_EQ(editor(args).out, lister) << args[0] << " " << args[1];
    }

    struct Slip {
        std::vector<std::string> args;
        std::string said;
    };
    // The last row resembles no command, so the message points to the help instead of suggesting a
    // name.
    for (const Slip& s : std::vector<Slip>{
             {{"list"}, "commande inconnue « list » ; vouliez-vous dire « lister » ?"},
             {{"suprimer", "1"}, "vouliez-vous dire « supprimer » ?"},
             {{"dujour"}, "vouliez-vous dire « du-jour » ?"},
             {{"prochain"}, "vouliez-vous dire « prochains » ?"},
             {{"lister", "--cles"}, "vouliez-vous dire « --cle » ?"},
             {{"xyzzy"}, "« rappelette-agenda --aide » les énumère"},
         }) {
        auto r = editor(s.args);
        EXPECT_EQ(r.code, kUsage) << s.args[0];
        EXPECT_TRUE(contains(r.err, s.said)) << r.err;
    }
}

TEST_F(Guidance, ReadsTheSeparatorAndTheEncodingsSpreadsheetsWrite) {
    struct File {
        std::string name, content;
    };
    for (const File& f : std::vector<File>{
             {"point-virgule.csv", "date;code;texte\n05/02/2025;u;Bonjour, Marie\n"},
             {"virgule.csv", "05/02/2025,u,\"Bonjour, Marie\"\n"},
             {"tabulation.csv", "date\tcode\ttexte\r\n05/02/2025\tu\tBonjour, Marie\r\n"},
         }) {
        // The three files hold the same event. In a shared folder, the first import would satisfy
        // the listing check for the other two.
        testsupport::TempDir folder;
        // The stream is a temporary, closed at the end of this statement, so the content is on
        // disk before the import reads it.
        std::ofstream(folder / f.name, std::ios::binary) << f.content;
        auto r = editor_in(folder.path(), {"importer", path_text(folder / f.name)});
        EXPECT_EQ(r.code, kSuccess) << f.name << r.err;
        EXPECT_TRUE(contains(editor_in(folder.path(), {"lister"}).out, "Bonjour, Marie")) << f.name;
    }
    // A line with the wrong number of fields names the separator the file uses.
    write_file("virgules.csv", "05/02/2025,u,Bonjour, Marie\n");
    // Without quotes the comma after Bonjour also separates, giving four fields: 05/02/2025, u,
    // Bonjour and Marie.
    auto bad = editor({"importer", path_text(file("virgules.csv"))});
    EXPECT_EQ(bad.code, kRefused);
    EXPECT_TRUE(contains(bad.err, "4 champs au lieu de 3 (date, code et texte, séparés par « , »)"))
        << bad.err;
    EXPECT_TRUE(contains(bad.err, "mettez entre guillemets un texte qui contient « , »"))
        << bad.err;

    // A spreadsheet's "Unicode text": UTF-16 with its byte-order mark, either way round.
    const std::filesystem::path le =
        std::filesystem::path(RAPPELETTE_FIXTURES) / "agenda" / "utf16le.csv";
    auto l = editor({"importer", path_text(le)});
    EXPECT_EQ(l.code, kSuccess) << l.err;
    std::string be = "\xFE\xFF";
    // Big-endian UTF-16 puts the high byte first, and it is zero for these ASCII characters.
    for (char ch : std::string("06/02/2025\tH\tPiscine ")) be += std::string{'\0', ch};
    // The length is given because the literal begins with a NUL, where a plain C string would end.
    be += std::string("\x00\xE9\x00\n", 4);  // é
    write_file("be.txt", be);
    auto b = editor({"importer", "--format", "csv", path_text(file("be.txt"))});
    EXPECT_EQ(b.code, kSuccess) << b.err;
    auto listed = editor({"lister"}).out;
    EXPECT_TRUE(contains(listed, "Café")) << listed;
    EXPECT_TRUE(contains(listed, "Piscine é")) << listed;
    // A lone surrogate is damage, told as such.
    write_file("abime.csv", std::string("\xFF\xFE"
                                        "0\0"
                                        "\x00\xD8"
                                        "1\0",
                                        8));
    // After the two-byte mark and the "0" comes the unit D800, at bytes 5 and 6 counted from 1.
    // The "1" that follows is no low surrogate, so the pair is never completed. The literal is
    // split so that a hex escape does not swallow the digit after it.
    auto d = editor({"importer", path_text(file("abime.csv"))});
    EXPECT_EQ(d.code, kRefused);
    EXPECT_TRUE(contains(d.err, "le fichier UTF-16 est abîmé à l'octet 5")) << d.err;
}

TEST_F(Guidance, ExportTakesTheFormatFromTheExtensionOnly) {
    ASSERT_EQ(editor({"ajouter", "05/02/2025", "u", "Texte"}).code, kSuccess);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string begins;  // of the file written
    };
    for (const Case& c : std::vector<Case>{
             {{"exporter", "a.csv"},
              kSuccess,
              "\xEF\xBB\xBF"
              "date;code;texte"},
             {{"exporter", "b.ICS"}, kSuccess, "BEGIN:VCALENDAR"},
             {{"exporter", "c.txt"}, kUsage, ""},
             {{"exporter", "sauvegarde"}, kUsage, ""},
             {{"exporter", "--format", "ics", "d.txt"}, kSuccess, "BEGIN:VCALENDAR"},
         }) {
        const std::string name = c.args.back();
        auto args = c.args;
        // The table holds bare names; the full path keeps the exports inside the temporary folder.
        args.back() = path_text(file(name));
        auto r = editor(args);
        EXPECT_EQ(r.code, c.code) << name << r.err;
        if (c.code == kSuccess) {
            EXPECT_TRUE(testsupport::read_whole_file(file(name)).starts_with(c.begins)) << name;
        } else {
            EXPECT_TRUE(contains(r.err,
                                 "son extension ne dit pas le format ; nommez le fichier "
                                 ".csv ou .ics"))
                << r.err;
            // The refusal must come before the target is created, so no empty file is left.
            EXPECT_FALSE(std::filesystem::exists(file(name)));
        }
    }
}

TEST_F(Guidance, IntervalReadsDaysDecimalsAndClockTimes) {
    for (const auto& [given, shown] : std::vector<std::pair<std::string, std::string>>{
             {"2j", "48 h, soit 2 jours (17280000 centièmes de seconde)"},
             {"1,5h", "1 h 30 min (540000"},
             {"01:30", "1 h 30 min (540000"}}) {
        auto r = editor({"intervalle", given});
        EXPECT_EQ(r.code, kSuccess) << given << r.err;
        // A second call without a value reads the stored setting back. Two days are 48 × 3600 ×
        // 100 = 17280000 hundredths of a second, and an hour and a half is 540000. Only the
        // beginning is compared, so an expected text may stop in mid-sentence.
        EXPECT_EQ(editor({"intervalle"}).out.substr(0, shown.size()), shown) << given;
    }
}

TEST_F(Guidance, ListsByWordWithoutCaseOrAccentsAndByCode) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"ajouter", "25/12/2024", "a", "Noël en famille"},
             {"ajouter", "21/06/2024", "A", "Fête de l'ÉTÉ"},
             {"ajouter", "14/02/2024", "a!", "Saint-Valentin, cœur"},
             {"ajouter", "03/02/2025", "h", "Piscine"}}) {
        ASSERT_EQ(editor(args).code, kSuccess);
    }
    struct Filter {
        std::vector<std::string> args;
        std::vector<std::string> found;
    };
    // Code a also finds the event stored as A, but not a!, which is a code of its own. Two filters
    // together must both match.
    for (const Filter& f : std::vector<Filter>{
             {{"--texte", "noel"}, {"Noël"}},
             {{"--texte", "NOËL"}, {"Noël"}},
             {{"--texte", "été"}, {"ÉTÉ"}},
             {{"--texte", "coeur"}, {"cœur"}},
             {{"--texte", "e"}, {"Noël", "ÉTÉ", "cœur", "Piscine"}},
             {{"--code", "a"}, {"Noël", "ÉTÉ"}},
             {{"--code", "A!"}, {"cœur"}},
             {{"--code", "a", "--texte", "ete"}, {"ÉTÉ"}},
             {{"--texte", "anniversaire"}, {}},
         }) {
        auto args = f.args;
        args.insert(args.begin(), "lister");
        auto r = editor(args);
        EXPECT_EQ(r.code, kSuccess) << r.err;
        auto lines = lines_of(r.out);
        // A search that finds nothing prints no heading either, and erasing from an empty vector
        // would be undefined.
        if (!lines.empty()) lines.erase(lines.begin());  // the heading
        ASSERT_EQ(lines.size(), f.found.size()) << f.args[1] << "\n" << r.out;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Matches must come in the order they were added, not by date: Noël, of December 2024,
            // precedes the events of June and February.
            EXPECT_TRUE(contains(lines[i], f.found[i])) << lines[i];
        }
        if (f.found.empty()) {
            EXPECT_TRUE(contains(r.err, "aucun des 4 évènements ne correspond")) << r.err;
        }
    }
    // A blank search word is a usage error, whereas a word that matches nothing succeeds with a
    // message.
    EXPECT_EQ(editor({"lister", "--texte", " "}).code, kUsage);
}

}  // namespace
}  // namespace agenda
