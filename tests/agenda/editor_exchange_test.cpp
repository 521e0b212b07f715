// importer and exporter, through the real store, and hostile files.

#include <set>

#include "editor_fixture.h"

namespace agenda {
namespace {

class Exchange : public EditorTest {
protected:
    void fill() {
        for (auto args : std::vector<std::vector<std::string>>{
                 {"ajouter", "05/02/1980", "a!", "Anniversaire de Léa ; 45 ans"},
                 {"ajouter", "2025-01-29", "h", "Piscine \"municipale\""},
                 {"ajouter", "--serie", "0", "h", "Dimanche, série brute"},
                 {"ajouter", "31/01/2025", "M", "Loyer, œuvre, 5 €"},
                 {"ajouter", "01/01/2025", " u", "  blancs devant"},
                 {"ajouter", "01/01/2025", "zz", "code inconnu"},
                 {"ajouter", "01/01/2025", "u", "doublon"},
                 {"ajouter", "01/01/2025", "u", "doublon", "--double"},
             }) {
            ASSERT_EQ(editor(args).code, kSuccess);
        }
    }
    // The listing without record numbers, which another agenda may number differently.
    static std::string listing(const std::filesystem::path& folder) {
        auto l = editor_in(folder, {"lister"});
        std::string out;
        for (const auto& line : lines_of(l.out)) out += line.substr(5) + "\n";
        return out;
    }
};

TEST_F(Exchange, CsvRoundTripKeepsEveryEvent) {
    fill();
    auto e = editor({"exporter", path_text(file("agenda.csv"))});
    ASSERT_EQ(e.code, kSuccess) << e.err;
    EXPECT_TRUE(contains(e.err, "8 évènement(s) exporté(s)")) << e.err;
    auto csv = read_file_capped(file("agenda.csv"), 1 << 20);
    ASSERT_TRUE(csv);
    EXPECT_TRUE(
        csv->starts_with("\xEF\xBB\xBF"
                         "date;code;texte\r\n"));

    testsupport::TempDir other;
    auto i = editor_in(other.path(), {"importer", path_text(file("agenda.csv"))});
    ASSERT_EQ(i.code, kSuccess) << i.err;
    EXPECT_TRUE(contains(i.err, "8 évènement(s) importé(s)")) << i.err;
    EXPECT_TRUE(contains(i.err, "(enregistrements 1 à 8)")) << i.err;
    EXPECT_EQ(listing(other.path()), listing(dir_.path()));
}

TEST_F(Exchange, IcsRoundTripKeepsEveryEventThatHasADate) {
    fill();
    auto e = editor({"exporter", path_text(file("agenda.ics"))});  // format from the extension
    EXPECT_EQ(e.code, kRefused);
    EXPECT_TRUE(contains(e.err, "EPHEMERI, enregistrement 3 : la série 0 n'est pas une date"))
        << e.err;
    EXPECT_TRUE(contains(e.err, "7 évènement(s) exporté(s)")) << e.err;
    auto ics = read_file_capped(file("agenda.ics"), 1 << 20);
    ASSERT_TRUE(ics);
    EXPECT_TRUE(ics->starts_with("BEGIN:VCALENDAR\r\n"));

    testsupport::TempDir other;
    auto i = editor_in(other.path(), {"importer", path_text(file("agenda.ics"))});
    ASSERT_EQ(i.code, kSuccess) << i.err;
    ASSERT_EQ(editor({"supprimer", "3"}).code, kSuccess);
    EXPECT_EQ(listing(other.path()), listing(dir_.path()));
}

// The UIDs of an export, in record order.
std::vector<std::string> uids_of(const std::string& ics) {
    std::vector<std::string> uids;
    for (const auto& line : lines_of(ics)) {
        if (line.rfind("UID:", 0) == 0) uids.push_back(line.substr(4, line.size() - 5));  // CR
    }
    return uids;
}

// A calendar that imported an export recognises its events by their UID when it imports the
// next one: what an event is gives its UID, not where it stands.
TEST_F(Exchange, UidsSurviveRenumberingAndTellTwinsApart) {
    fill();  // records 7 and 8 are the same event
    auto first = uids_of(editor({"exporter", "--format", "ics"}).out);
    ASSERT_EQ(first.size(), 7u);  // record 3 has no date
    std::set<std::string> distinct(first.begin(), first.end());
    EXPECT_EQ(distinct.size(), first.size());
    EXPECT_TRUE(first[5].ends_with("@rappelette-agenda")) << first[5];
    EXPECT_EQ(first[6], first[5].substr(0, 16) + "-2@rappelette-agenda");
    // The same agenda exported again, another day: the same UIDs.
    EXPECT_EQ(uids_of(editor({"exporter", "--format", "ics"}).out), first);

    // Record 1 deleted: every other record moves up one number, and keeps its UID.
    ASSERT_EQ(editor({"supprimer", "1"}).code, kSuccess);
    auto after = uids_of(editor({"exporter", "--format", "ics"}).out);
    EXPECT_EQ(after, std::vector<std::string>(first.begin() + 1, first.end()));
    // A change of its text gives an event another UID; the others keep theirs.
    ASSERT_EQ(editor({"modifier", "1", "--texte", "Piscine couverte"}).code, kSuccess);
    auto changed = uids_of(editor({"exporter", "--format", "ics"}).out);
    EXPECT_NE(changed[0], after[0]);
    EXPECT_EQ(std::vector<std::string>(changed.begin() + 1, changed.end()),
              std::vector<std::string>(after.begin() + 1, after.end()));
    // The file and standard output carry the same calendar.
    ASSERT_EQ(editor({"exporter", path_text(file("agenda.ics"))}).code, kRefused);  // record 2
    auto written = read_file_capped(file("agenda.ics"), 1 << 20);
    ASSERT_TRUE(written);
    EXPECT_EQ(uids_of(*written), changed);
}

TEST_F(Exchange, ExportWithoutFileWritesToStandardOutput) {
    fill();
    auto e = editor({"exporter"});
    ASSERT_EQ(e.code, kSuccess) << e.err;
    EXPECT_TRUE(e.out.starts_with("date;code;texte\r\n"));  // no byte-order mark in a pipe
    EXPECT_TRUE(contains(e.out, "05/02/1980;a!;\"Anniversaire de Léa ; 45 ans\"\r\n")) << e.out;
    auto i = editor({"exporter", "--format", "ics"});
    EXPECT_TRUE(contains(i.out, "RRULE:FREQ=YEARLY\r\n"));
    EXPECT_EQ(editor({"exporter", "--format", "xml"}).code, kUsage);
}

TEST_F(Exchange, AFileWithABadLineImportsNothingUnlessPartialIsAsked) {
    write_file("mixte.csv",
               "date;code;texte\n"
               "01/03/2025;u;bon\n"
               "31/02/2025;u;mauvaise date\n"
               "02/03/2025;u;Appel \xF0\x9F\x98\x80\n"
               "03/03/2025;trop-long!;code\n"
               "04/03/2025;u;bon aussi\n");
    auto refused = editor({"importer", path_text(file("mixte.csv"))});
    EXPECT_EQ(refused.code, kRefused);
    const std::string name = path_text(file("mixte.csv"));
    EXPECT_TRUE(
        contains(refused.err, name + ", ligne 3 : « 31/02/2025 » : cette date n'existe pas"))
        << refused.err;
    EXPECT_TRUE(contains(refused.err, name + ", ligne 4 : le caractère « 😀 » (U+1F600)"))
        << refused.err;
    EXPECT_TRUE(contains(refused.err, name + ", ligne 5 : le code « trop-long! »")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "rien n'a été importé")) << refused.err;
    EXPECT_EQ(editor({"lister"}).out, "");

    auto partial = editor({"importer", path_text(file("mixte.csv")), "--partiel"});
    EXPECT_EQ(partial.code, kSuccess) << partial.err;
    EXPECT_TRUE(contains(partial.err, "2 évènement(s) importé(s)")) << partial.err;
    EXPECT_TRUE(contains(partial.err, "3 ligne(s) refusée(s)")) << partial.err;
}

TEST_F(Exchange, PartialImportLeavesOutAnEventWhoseRuleWasRefused) {
    // Its RRULE has a byte that is no text: imported without it, the daily event would become
    // one that happens once.
    write_file("abime.ics",
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
               "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250205\r\nSUMMARY:Chaque jour\r\n"
               "RRULE:FREQ=DAILY\x01\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250206\r\nSUMMARY:Une fois\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n");
    const std::string name = path_text(file("abime.ics"));
    auto r = editor({"importer", name, "--partiel"});
    EXPECT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, name + ", ligne 6 : la ligne contient des octets binaires"))
        << r.err;
    EXPECT_TRUE(
        contains(r.err, name + ", ligne 3 : l'évènement des lignes 3 à 7 n'est pas importé"))
        << r.err;
    EXPECT_TRUE(contains(r.err, "1 évènement(s) importé(s)")) << r.err;
    auto l = editor({"lister"}).out;
    EXPECT_TRUE(contains(l, "Une fois"));
    EXPECT_FALSE(contains(l, "Chaque jour")) << l;
}

TEST_F(Exchange, ImportingAgainAddsNothingTwice) {
    write_file("a.csv", "01/03/2025;u;un\n01/03/2025;u;un\n02/03/2025;h;deux\n");
    ASSERT_EQ(editor({"importer", path_text(file("a.csv"))}).code, kSuccess);
    // Two equal lines of one file are two events; the same file again adds none.
    EXPECT_EQ(lines_of(editor({"lister"}).out).size(), 4u);
    auto again = editor({"importer", path_text(file("a.csv"))});
    EXPECT_EQ(again.code, kSuccess);
    EXPECT_TRUE(contains(again.err, "0 évènement(s) importé(s)")) << again.err;
    EXPECT_TRUE(contains(again.err, "3 déjà présent(s)")) << again.err;
    EXPECT_EQ(lines_of(editor({"lister"}).out).size(), 4u);
}

TEST_F(Exchange, TooLongTextsAreRefusedOrCut) {
    write_file("long.csv", "01/03/2025;u;" + std::string(130, 'x') + "\n");
    auto r = editor({"importer", path_text(file("long.csv"))});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(contains(r.err, "ligne 1 : le texte a 130 caractères")) << r.err;
    auto c = editor({"importer", path_text(file("long.csv")), "--couper"});
    EXPECT_EQ(c.code, kSuccess) << c.err;
    EXPECT_TRUE(contains(c.err, "coupé à 120")) << c.err;
}

TEST_F(Exchange, ExportReplacesAnOldFileWhole) {
    fill();
    write_file("sortie.csv", std::string(100'000, 'v'));
    ASSERT_EQ(editor({"exporter", path_text(file("sortie.csv"))}).code, kSuccess);
    auto content = read_file_capped(file("sortie.csv"), 1 << 20);
    ASSERT_TRUE(content);
    EXPECT_FALSE(contains(*content, "vvv"));
    // No temporary file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        EXPECT_FALSE(contains(path_text(entry.path().filename()), ".tmp-")) << entry.path();
    }
}

// Files under tests/fixtures/agenda/hostile: each is refused with a message naming a line, and
// the agenda is left as it was.
class Hostile : public EditorTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(Hostile, IsRefusedWithAMessage) {
    std::filesystem::path f =
        std::filesystem::path(RAPPELETTE_FIXTURES) / "agenda" / "hostile" / GetParam();
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    auto r = editor({"importer", path_text(f)});
    EXPECT_EQ(r.code, kRefused) << r.err;
    EXPECT_TRUE(contains(r.err, "rappelette-agenda : erreur : ")) << r.err;
    EXPECT_TRUE(contains(r.err, "rien n'a été importé")) << r.err;
    EXPECT_LE(r.err.size(), 40'000u);  // bounded, however bad the file
    EXPECT_EQ(editor({"lister"}).out, "");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Hostile,
                         ::testing::Values("binaire.csv", "dates.csv", "guillemets.csv",
                                           "champs.csv", "binaire.ics", "rrule.ics", "tronque.ics",
                                           "imbrique.ics", "pas-un-calendrier.ics"));

TEST_F(Exchange, ALargeFileImportsAndHostileLinesAreRefused) {
    // 5 MiB of events: a file of any size is read as a stream.
    constexpr std::size_t kLines = 50'000;
    {
        std::ofstream big(file("enorme.csv"), std::ios::binary);
        for (std::size_t n = 0; n < kLines; ++n) {
            big << "01/01/2025;u;Évènement " << n << std::string(90, 'x') << "\n";
        }
    }
    auto r = editor({"importer", path_text(file("enorme.csv"))});
    EXPECT_EQ(r.code, kSuccess) << r.err.substr(0, 500);
    EXPECT_TRUE(contains(r.err, std::to_string(kLines) + " évènement(s) importé(s)")) << r.err;

    // One line of 1 MiB, and one of many lines all too long.
    write_file("ligne.csv", "01/01/2025;u;" + std::string(1 << 20, 'y'));
    auto l = editor({"importer", path_text(file("ligne.csv"))});
    EXPECT_EQ(l.code, kRefused);
    EXPECT_TRUE(contains(l.err, "ligne 1 : la ligne a ")) << l.err.substr(0, 500);
    EXPECT_LE(l.err.size(), 2'000u);

    std::string many;
    for (int i = 0; i < 500; ++i) many += std::string(5000, 'z') + "\n";
    write_file("lignes.ics", many);
    auto m = editor({"importer", path_text(file("lignes.ics")), "--partiel"});
    EXPECT_EQ(m.code, kRefused);
    EXPECT_TRUE(contains(m.err, "la lecture s'est arrêtée")) << m.err.substr(0, 500);
    EXPECT_LE(m.err.size(), 40'000u);
}

TEST_F(Exchange, ImportNamesAMissingFile) {
    auto r = editor({"importer", path_text(file("absent.csv"))});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(contains(r.err, "n'existe pas")) << r.err;
    auto d = editor({"importer", path_text(dir_.path())});
    EXPECT_EQ(d.code, kRefused);
    EXPECT_TRUE(contains(d.err, "n'est pas un fichier ordinaire")) << d.err;
}

// An export aimed at one of the store's own files would replace it with CSV or iCalendar: the
// agenda, its settings, or the journal a cut write leaves for the store to roll back from.
struct StoreTarget {
    std::string name;  // relative to the folder; may go through sub/..
    std::string file;  // the one the message names
    bool hard_link = false;
    friend std::ostream& operator<<(std::ostream& os, const StoreTarget& t) { return os << t.name; }
};

class ExportOverTheStore : public Exchange, public ::testing::WithParamInterface<StoreTarget> {};

TEST_P(ExportOverTheStore, IsRefusedAndTouchesNothing) {
    fill();
    ASSERT_EQ(editor({"intervalle", "1h"}).code, kSuccess);
    std::filesystem::create_directory(file("sub"));
    if (GetParam().hard_link) {
        std::error_code ec;
        std::filesystem::create_hard_link(file("EPHEMERI.rpl"), file("lien.rpl"), ec);
        if (ec) GTEST_SKIP() << "no hard links here: " << ec.message();
    }
    const auto agenda = read_file_capped(file("EPHEMERI.rpl"), 1 << 20);
    const auto settings = read_file_capped(file("RAPPELS.rpl"), 1 << 20);
    ASSERT_TRUE(agenda && settings);
    const std::string before = editor({"lister"}).out;

    auto e = editor({"exporter", path_text(dir_.path() / GetParam().name)});
    EXPECT_EQ(e.code, kRefused) << e.err;
    EXPECT_TRUE(contains(e.err, "erreur : ")) << e.err;
    EXPECT_TRUE(contains(e.err, "le fichier " + GetParam().file)) << e.err;
    EXPECT_EQ(*read_file_capped(file("EPHEMERI.rpl"), 1 << 20), *agenda);
    EXPECT_EQ(*read_file_capped(file("RAPPELS.rpl"), 1 << 20), *settings);
    EXPECT_FALSE(std::filesystem::exists(file("EPHEMERI.rpl.journal")));
    EXPECT_FALSE(std::filesystem::exists(file("RAPPELS.rpl.lock")));
    EXPECT_EQ(editor({"lister"}).out, before);
    EXPECT_EQ(editor({"verifier"}).code, kSuccess);
}

INSTANTIATE_TEST_SUITE_P(Table, ExportOverTheStore,
                         ::testing::Values(StoreTarget{"EPHEMERI.rpl", "EPHEMERI"},
                                           StoreTarget{"RAPPELS.rpl", "RAPPELS"},
                                           StoreTarget{"sub/../EPHEMERI.rpl", "EPHEMERI"},
                                           StoreTarget{"EPHEMERI.rpl.journal", "EPHEMERI"},
                                           StoreTarget{"EPHEMERI.rpl.lock", "EPHEMERI"},
                                           StoreTarget{"RAPPELS.rpl.journal", "RAPPELS"},
                                           StoreTarget{"RAPPELS.rpl.lock", "RAPPELS"},
                                           StoreTarget{"lien.rpl", "EPHEMERI", true}));

// A target that cannot be written: the message is French, names the file asked for (not the
// temporary one beside it), and nothing is left behind.
struct UnwritableTarget {
    std::string name;  // relative to the folder
    std::string fragment;
    friend std::ostream& operator<<(std::ostream& os, const UnwritableTarget& t) {
        return os << t.name;
    }
};

class UnwritableExport : public Exchange, public ::testing::WithParamInterface<UnwritableTarget> {};

TEST_P(UnwritableExport, IsRefusedInFrenchNamingTheTarget) {
    fill();
    std::filesystem::create_directory(file("dossier.csv"));
    write_file("fichier.txt", "x");
    const std::string target = path_text(dir_.path() / GetParam().name);
    auto e = editor({"exporter", target});
    EXPECT_EQ(e.code, kRefused);
    EXPECT_TRUE(contains(e.err, "l'export n'a pas pu être écrit : « " + target + " » ")) << e.err;
    EXPECT_TRUE(contains(e.err, GetParam().fragment)) << e.err;
    EXPECT_FALSE(contains(e.err, ".tmp-")) << e.err;
    for (const char* english : {"No such", "directory", "Directory", "denied", "Not a"}) {
        EXPECT_FALSE(contains(e.err, english)) << e.err;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
        EXPECT_FALSE(contains(path_text(entry.path().filename()), ".tmp-")) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableExport,
    ::testing::Values(
        UnwritableTarget{"absent/sortie.csv", "ne peut pas être écrit : le dossier « "},
        UnwritableTarget{"dossier.csv", "est un dossier"},
        UnwritableTarget{"fichier.txt/sortie.csv", "fichier.txt » n'est pas un dossier"}));

TEST_F(Exchange, AnExportBesideTheStoreIsStillWritten) {
    fill();
    auto e = editor({"exporter", path_text(file("EPHEMERI.csv"))});
    EXPECT_EQ(e.code, kSuccess) << e.err;
    EXPECT_TRUE(std::filesystem::exists(file("EPHEMERI.csv")));
}

}  // namespace
}  // namespace agenda
