// The editor as a new user meets it, through the real binary: prochains against du-jour over many
// agendas and ranges, the warnings and refusals of ajouter, forgiving input (help words, slips,
// spreadsheet files, durations, export names, listing filters), and French typography in every
// message and help text.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "calendar/dates.h"
#include "editor_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace agendatest {
namespace {

using agenda::contains;
using agenda::date_text;
using agenda::lines_of;
using agenda::ordinary_spaces;
using rappelette::LONG;
using rappelette::SERIE_DE_DATE;
using testsupport::ChildProcess;
using testsupport::Finished;

// The two UTF-8 bytes of U+00A0, the no-break space. Messages hold it where French wants a blank
// before a sign, so a test either spells it with this constant or passes the output through
// ordinary_spaces first.
const std::string kNoBreak = "\xC2\xA0";

// Each test gets its own temporary root and runs the built program as a child process. Runs in one
// test share the agenda folder, so what one command stores the next one sees, and the order of
// calls in a test matters.
class Newcomer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(binary_)) {
            // GTEST_SKIP returns from SetUp at once, and GoogleTest then leaves out the test body,
            // so nothing runs against folders that were not made.
            GTEST_SKIP() << "rappelette-agenda is not built yet (" << binary_ << ")";
        }
        // Makes scratch_ as well, which write() and the output files of editor() need. agenda_
        // must exist too, since it is the child's default working folder.
        std::filesystem::create_directories(scratch_ / "config");
        std::filesystem::create_directories(agenda_);
    }

    // The editor run in `folder` (the agenda folder by default), its output as written.
    Finished editor(std::vector<std::string> args, const std::filesystem::path& folder = {}) {
        // The program's own path goes in front as the first argument; callers pass only what
        // follows it.
        args.insert(args.begin(), binary_.string());
        testsupport::ChildOptions o;
        o.working_dir = folder.empty() ? agenda_ : folder;
        // Settings and data are pointed into the scratch folder, and the clock is held at 5
        // February 2025. Tests lean on that day: prochains without arguments starts there, and the
        // warning for an event of 12/02/2025 speaks of "aujourd'hui".
        o.env = {{"XDG_CONFIG_HOME", (scratch_ / "config").string()},
                 {"XDG_DATA_HOME", (scratch_ / "data").string()},
                 {"RAPPELETTE_HORLOGE", "2025-02-05T10:00:00"}};
        // The counter goes up here and is only read on the next line, so both files of a run bear
        // the same number (out-1, err-1) and no later run overwrites them.
        o.out = scratch_ / ("out-" + std::to_string(++runs_));
        o.err = scratch_ / ("err-" + std::to_string(runs_));
        ChildProcess c(args, o);
        return c.finish(std::chrono::seconds(60));
    }

    std::filesystem::path write(const std::string& name, const std::string& content) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to a child. Binary mode keeps the line ends as given;
        // a name used twice is overwritten.
        std::ofstream(scratch_ / name, std::ios::binary) << content;
        return scratch_ / name;
    }

    std::filesystem::path binary_ = testsupport::built_program("src/rappelette-agenda");
    // Must stay declared above scratch_ and agenda_: members are initialised in the order of
    // declaration, and both paths are built from this one.
    testsupport::TempDir root_;
    std::filesystem::path scratch_ = root_ / "scratch";
    std::filesystem::path agenda_ = root_ / "agenda";
    int runs_ = 0;
};

// prochains' days: the lines under each heading, "(aucun évènement)" counting as none.
std::vector<std::vector<std::string>> days_of(const std::string& out) {
    std::vector<std::vector<std::string>> days;
    // True at the start and after a blank line: the next line with text is then a heading, which
    // opens a day and is itself dropped. Starting true also means a day exists before days.back()
    // is used. "H1, (aucun évènement), blank, H2, x" gives two days, the first empty and the
    // second holding x.
    bool fresh = true;
    for (const std::string& l : lines_of(out)) {
        if (l.empty()) {
            fresh = true;
        } else if (fresh) {
            days.emplace_back();
            fresh = false;
        } else if (l != "  (aucun évènement)") {
            days.back().push_back(l);
        }
    }
    return days;
}

TEST_F(Newcomer, ProchainsAgreesWithDuJourOnEveryDayOfItsRange) {
    // A fixed seed, so that a failure comes back on the next run with the same standard library;
    // the distributions may draw other dates with another one.
    std::mt19937 rng(1205);
    static const char* codes[] = {"u", "U!", "a", "A!", "r", "r!", "h", "H!", "m", "M!", "x"};
    // Dates where monthly and yearly repeats are delicate: the leap day, ends of months, both
    // sides of a new year. One event in four takes one of them, 8 of the 30 in each agenda.
    const LONG corners[] = {SERIE_DE_DATE(2024, 2, 29), SERIE_DE_DATE(2024, 1, 31),
                            SERIE_DE_DATE(2024, 12, 31), SERIE_DE_DATE(2025, 1, 1),
                            SERIE_DE_DATE(2023, 3, 30)};
    std::size_t announced = 0;
    for (int agenda = 0; agenda < 3; ++agenda) {
        // A new folder for each agenda, passed to every run below, so events of the previous
        // agenda do not mix in.
        testsupport::TempDir folder;
        std::string csv = "date;code;texte\n";
        std::uniform_int_distribution<LONG> any(SERIE_DE_DATE(2023, 1, 1),
                                                SERIE_DE_DATE(2026, 1, 1));
        for (int i = 0; i < 30; ++i) {
            LONG serial = i % 4 == 0 ? corners[rng() % std::size(corners)] : any(rng);
            csv += date_text(serial) + ";" + codes[rng() % std::size(codes)] + ";Évènement " +
                   std::to_string(i) + "\n";
        }
        auto file = write("agenda" + std::to_string(agenda) + ".csv", csv);
        ASSERT_EQ(editor({"importer", file.string()}, folder.path()).code, 0);
        // Ranges over month ends, 29 February and a new year, and one from today by default.
        for (auto [from, count] : std::vector<std::pair<LONG, int>>{
                 {SERIE_DE_DATE(2024, 2, 25), 10},
                 {SERIE_DE_DATE(2024, 12, 27), 8},
                 {std::uniform_int_distribution<LONG>(SERIE_DE_DATE(2024, 1, 1),
                                                      SERIE_DE_DATE(2025, 12, 1))(rng),
                  12},
                 {SERIE_DE_DATE(2025, 2, 5), 7}}) {
            std::vector<std::string> args{"prochains"};
            // Agenda 1 asks for the range of 05/02/2025 with a bare "prochains", which must then
            // mean 7 days from the held clock. Agendas 0 and 2 spell out the same range.
            if (agenda % 2 == 0 || from != SERIE_DE_DATE(2025, 2, 5)) {
                args.insert(args.end(), {std::to_string(count), "--depuis", date_text(from)});
            }
            auto p = editor(args, folder.path());
            ASSERT_EQ(p.code, 0) << p.err;
            auto days = days_of(p.out);
            // Fatal, because the loop below indexes days by d up to count. A day without events
            // must still have its heading to be counted.
            ASSERT_EQ(days.size(), static_cast<std::size_t>(count)) << p.out;
            for (int d = 0; d < count; ++d) {
                auto one = editor({"du-jour", "--date", date_text(from + d)}, folder.path());
                ASSERT_EQ(one.code, 0) << one.err;
                auto expected = lines_of(one.out);
                // Drops du-jour's heading, as days_of drops those of prochains, so that only event
                // lines are compared.
                expected.erase(expected.begin());
                // days_of leaves the placeholder out and gives an empty day; du-jour's lone
                // placeholder is brought to the same form.
                if (expected == std::vector<std::string>{"  (aucun évènement)"}) expected.clear();
                announced += expected.size();
                // Compares whole lines and their order, so both commands must also word and sort a
                // day alike.
                EXPECT_EQ(days[static_cast<std::size_t>(d)], expected)
                    << date_text(from + d) << "\n"
                    << p.out;
            }
        }
    }
    // Two empty lists agree as well. Over 3 agendas of 37 days each, this floor keeps the test
    // from passing on blank days alone.
    EXPECT_GT(announced, 30u);  // the comparison compared something
}

TEST_F(Newcomer, AjouterWarnsWhereTheRulesSurpriseAndRefusesABlankText) {
    struct Case {
        std::string date, code, warning;  // empty: no warning
    };
    // A warning does not refuse: all eight are added with code 0. The last two must stay silent,
    // among them a yearly event whose first date, in 1990, is long past.
    for (const Case& c : std::vector<Case>{
             {"31/01/2025", "m", "un évènement mensuel du 31 n'est pas annoncé les mois"},
             {"29/02/2024", "A", "un évènement annuel du 29 février n'est annoncé que les années"},
             {"12/02/2025", "h",
              "Rappelette l'annonce dès aujourd'hui, avant sa date du 12/02/2025"},
             {"14/07/2025", "r!", "r ne prend pas de « ! » ; un évènement annuel très important"},
             {"14/07/2025", "zz",
              "(codes : u, a ou r, h, m, et u!, a!, h!, m! pour un évènement "
              "très important ; r! n'est jamais annoncé)"},
             {"14/07/2025", " a", "ce code commence par un blanc : écrivez « a » sans le blanc"},
             {"14/07/2025", "u", ""},
             {"14/07/1990", "a!", ""},
         }) {
        auto r = editor({"ajouter", c.date, c.code, "Texte"});
        ASSERT_EQ(r.code, 0) << c.code << r.err;
        const std::string err = ordinary_spaces(r.err);
        if (c.warning.empty()) {
            // The whole error output must be empty, not merely free of a known warning.
            EXPECT_EQ(err, "") << c.code;
        } else {
            EXPECT_TRUE(contains(err, "rappelette-agenda : attention : évènement n° ")) << err;
            EXPECT_TRUE(contains(err, c.warning)) << c.code << ": " << err;
        }
    }
    for (const char* blank : {"", "   "}) {
        auto r = editor({"ajouter", "14/07/2025", "u", blank});
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(contains(ordinary_spaces(r.err), "erreur : le texte est vide")) << r.err;
    }
    // Also shows that the two blank texts left nothing behind: a stored one would make ten lines
    // or more.
    EXPECT_EQ(lines_of(editor({"lister"}).out).size(), 9u);  // the heading and 8 events
}

// The parts run in order on one agenda: the three imports supply the events that the listing
// filters look for afterwards.
TEST_F(Newcomer, InputIsForgiving) {
    // Help words.
    const std::string help = editor({"--aide"}).out;
    // Checked before the comparisons, since empty outputs would also equal each other.
    ASSERT_TRUE(contains(help, "prochains")) << help;
    for (auto args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"aide"}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, 0) << args[0];
        EXPECT_EQ(r.out, help) << args[0];
    }
    EXPECT_EQ(editor({"aide", "importer"}).out, editor({"importer", "-h"}).out);
    // A slip gets a suggestion.
    auto slip = editor({"list"});
    EXPECT_EQ(slip.code, 2);
    EXPECT_EQ(ordinary_spaces(slip.err),
              "rappelette-agenda : erreur : commande inconnue « list » ; vouliez-vous dire "
              "« lister » ?\n");

    // The separators spreadsheets write, and their "Unicode text" (UTF-16 with its mark).
    std::string utf16 = "\xFF\xFE";
    for (char ch : std::string("05/02/2025\ta\tAnniversaire de L\xE9on\r\n")) {
        // Low byte first, then a zero high byte. This holds because every character here is below
        // U+0100, where the Latin-1 byte is the code point: é, E9, becomes E9 00. The braces build
        // a string of two characters, the zero included.
        utf16 += std::string{ch, '\0'};
    }
    for (auto [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"pv.csv", "date;code;texte\n25/12/2024;a;Noël en famille\n"},
             {"v.csv", "21/06/2024,A,\"Fête de l'été, au jardin\"\n"},
             {"unicode.txt", utf16}}) {
        std::vector<std::string> args{"importer", write(name, content).string()};
        // The two .csv names go without a format; the .txt one has it spelled out.
        if (name.ends_with(".txt")) args.insert(args.end(), {"--format", "csv"});
        auto r = editor(args);
        EXPECT_EQ(r.code, 0) << name << r.err;
    }
    // Without quotes the comma in the text makes a fourth field: date, u, "Bonjour", " Marie". In
    // v.csv above, the quotes keep such a comma inside the text. The message must name the
    // separator that was used.
    auto bad = editor({"importer", write("trop.csv", "05/02/2025,u,Bonjour, Marie\n").string()});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(contains(ordinary_spaces(bad.err), "séparés par « , »")) << bad.err;

    // Listing by a word, whatever its case and accents, and by code.
    auto noel = lines_of(editor({"lister", "--texte", "NOEL"}).out);
    // The heading and one event; fatal because noel[1] is read next.
    ASSERT_EQ(noel.size(), 2u);
    EXPECT_TRUE(contains(noel[1], "Noël en famille"));
    // "Noël en famille" has code a too, so a single event here shows that both filters apply
    // together.
    auto yearly = lines_of(editor({"lister", "--code", "a", "--texte", "leon"}).out);
    ASSERT_EQ(yearly.size(), 2u);
    EXPECT_TRUE(contains(yearly[1], "Anniversaire de Léon"));

    // The export's format from its name, and nothing written under a name that does not say it.
    EXPECT_EQ(editor({"exporter", (scratch_ / "s.ics").string()}).code, 0);
    EXPECT_TRUE(testsupport::read_whole_file(scratch_ / "s.ics").starts_with("BEGIN:VCALENDAR"));
    auto txt = editor({"exporter", (scratch_ / "s.txt").string()});
    EXPECT_EQ(txt.code, 2);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "s.txt"));

    // Durations in days, with a decimal comma, or as a clock time.
    for (auto [given, shown] : std::vector<std::pair<std::string, std::string>>{
             {"2j", "48 h, soit 2 jours"}, {"1,5h", "1 h 30 min"}, {"01:30", "1 h 30 min"}}) {
        // This run stores the interval, and the next one, without a value, shows it: 1,5h is 90
        // minutes, hence "1 h 30 min", and 2j is 48 h.
        EXPECT_EQ(editor({"intervalle", given}).code, 0) << given;
        EXPECT_TRUE(editor({"intervalle"}).out.starts_with(shown)) << given;
    }
}

// Every line of `text` (messages or help) set in French: no ordinary blank before ; : ! ? or
// inside « », the reminder's own window text aside.
void expect_french_spacing(const std::string& text, const std::string& what) {
    // This text has ordinary blanks before its "!", which the check below would report, so each
    // occurrence is cut from a copy of the line first.
    const std::string window = "Très important ! Ne pas oublier !!!";
    for (std::string line : lines_of(text)) {
        for (std::size_t at; (at = line.find(window)) != std::string::npos;)
            line.erase(at, window.size());
        // The patterns hold an ordinary blank; a no-break space is other bytes and does not match.
        // Text without lines passes, so a caller that needs a message must check for it
        // separately.
        for (const char* wrong : {" ;", " :", " !", " ?", "« ", " »"}) {
            EXPECT_FALSE(contains(line, wrong)) << what << ": « " << wrong << " » in\n" << line;
        }
    }
}

TEST_F(Newcomer, MessagesAndHelpFollowFrenchTypography) {
    // Event 1, monthly on the 1st. The refused "modifier 1" needs it to exist, and the "1er"
    // checks at the end rely on its date, which the later change of text leaves alone.
    ASSERT_EQ(editor({"ajouter", "01/03/2023", "m", "Loyer"}).code, 0);
    const std::filesystem::path damaged = scratch_ / "abime";
    std::filesystem::create_directories(damaged);
    // 300 bytes of x stand where the agenda file is looked for, so that commands on this folder
    // fail on its content. The folder has to be made first, as the stream does not create it.
    std::ofstream(damaged / "EPHEMERI.rpl", std::ios::binary) << std::string(300, 'x');
    std::string errors;
    for (auto args : std::vector<std::vector<std::string>>{
             {"plop"},
             {"lister", "--cles"},
             {"ajouter", "31/02/2025", "u", "Texte"},
             {"ajouter", "01/02/2025", "uuuuuuuuu", "Texte"},
             {"ajouter", "01/02/2025", "u", " "},
             {"modifier", "7", "--code", "u"},
             {"modifier", "1"},
             {"supprimer", "zéro"},
             {"prochains", "0"},
             {"intervalle", "90"},
             {"exporter", "sauvegarde.txt"},
             {"importer", write("mal.csv", "date;code\n01/01/2025;u\n").string()},
             {"importer", write("mal.ics",
                                "BEGIN:VCALENDAR\nBEGIN:VEVENT\nDTSTART:20250101\n"
                                "RRULE:FREQ=DAILY\nSUMMARY:x\nEND:VEVENT\n"
                                "END:VCALENDAR\n")
                              .string()},
             {"--dossier", (scratch_ / "nulle-part").string(), "lister"},
             {"--dossier", damaged.string(), "lister"},
             {"--dossier", damaged.string(), "ajouter", "01/01/2025", "u", "Texte"},
         }) {
        auto r = editor(args);
        // Any failure code will do here, as the refusals do not all share one.
        EXPECT_NE(r.code, 0) << args[0];
        // Makes sure each command adds a real message to the text checked below, with the no-break
        // space in its tag.
        ASSERT_TRUE(contains(r.err, "erreur" + kNoBreak + ": ")) << args[0] << ": " << r.err;
        errors += r.err;
    }
    expect_french_spacing(errors, "messages");
    // The same capitalisation after every "erreur :": a small letter, unless a name in capitals
    // (EPHEMERI, DTSTART) or a quotation comes first.
    const std::string tag = "erreur" + kNoBreak + ": ";
    for (std::size_t at = errors.find(tag); at != std::string::npos;
         at = errors.find(tag, at + 1)) {
        // Two bytes are enough to tell a name from a sentence: "EP" of EPHEMERI passes, "Le" would
        // not. A quotation starts with a byte outside A to Z and passes as well.
        std::string rest = errors.substr(at + tag.size(), 2);
        bool capital = rest[0] >= 'A' && rest[0] <= 'Z';
        bool name = capital && rest[1] >= 'A' && rest[1] <= 'Z';
        EXPECT_TRUE(!capital || name) << errors.substr(at, 80);
        // É takes two bytes in UTF-8, neither of them in A to Z, so the test above cannot see it.
        EXPECT_FALSE(rest.starts_with("\xC3\x89")) << errors.substr(at, 80);  // É
    }
    // Warnings and notes too.
    std::string others = editor({"ajouter", "31/01/2025", "m", "Fin de mois"}).err +
                         editor({"modifier", "1", "--texte", "Loyer !"}).err +
                         editor({"lister", "--texte", "anniversaire"}).err;
    expect_french_spacing(others, "warnings and notes");

    // The help texts; the reminder's window text quoted exactly as the reminder shows it.
    std::string help = editor({"--aide"}).out;
    expect_french_spacing(help, "--aide");
    // The guillemets are the editor's and take no-break spaces; the blanks inside the quoted text
    // stay ordinary.
    EXPECT_TRUE(
        contains(help, "«" + kNoBreak + "Très important ! Ne pas oublier !!!" + kNoBreak + "»"))
        << help;
    for (const char* command :
         {"ajouter", "lister", "modifier", "supprimer", "du-jour", "prochains", "intervalle",
          "importer", "exporter", "verifier", "demo"}) {
        std::string one = editor({command, "--aide"}).out;
        expect_french_spacing(one, command);
        EXPECT_TRUE(contains(one, "docs/guide.md")) << command;
    }

    // "le 1er" in the editor's own words; the reminder's "Le 1 du mois" as it is.
    EXPECT_TRUE(contains(editor({"lister"}).out, "le 1er de chaque mois"));
    // One day only, so the output starts with its heading. The event dated 2023 must be announced
    // on this later 1st of the month.
    auto days = editor({"prochains", "1", "--depuis", "01/03/2025"}).out;
    EXPECT_TRUE(days.starts_with("samedi 1er mars 2025\n")) << days;
    EXPECT_TRUE(contains(days, "  Le 1 du mois ")) << days;
}

}  // namespace
}  // namespace agendatest
