// intervalle, verifier, demo, and the sharing of the files with a reminder that holds them.

#include <span>

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "editor_fixture.h"
#include "files/agenda_files.h"

namespace agenda {
namespace {

using rappelette::SERIE_DE_DATE;

// The tests set values through the editor and read them back from the store, or put the store in a
// given state first and watch how the editor reacts. Where a test opens the store itself, it does
// so in an inner block or a helper, so that its hold on the files ends before the editor is
// expected to use them freely.
class Settings : public EditorTest {
protected:
    // Record 1 of RAPPELS as the store holds it.
    rappelette::RAP_Enregistrement settings_record() {
        // get(1) fills `files.rap`, which is returned by value and so outlives `files`. The error
        // check does not stop the test: after a failed read the returned fields mean nothing.
        AgendaFiles files(dir_.path());
        files.settings().open(kModeRead);
        files.settings().get(1);
        EXPECT_EQ(files.store().error_code(), 0);
        return files.rap;
    }
};

TEST_F(Settings, IntervalIsShownAndSet) {
    auto none = editor({"intervalle"});
    ASSERT_EQ(none.code, kSuccess) << none.err;
    // With nothing stored yet, the command shows 0 instead of failing.
    EXPECT_TRUE(contains(none.out, "0 : pas de re-vérification")) << none.out;

    auto set = editor({"intervalle", "1h30"});
    ASSERT_EQ(set.code, kSuccess) << set.err;
    EXPECT_TRUE(contains(set.err, "rappelette-agenda : intervalle réglé à 1 h 30 min"));
    // 1 h 30 is 5,400 seconds, so 540,000 hundredths.
    EXPECT_EQ(settings_record().RAPPELS, 540'000);
    EXPECT_TRUE(contains(editor({"intervalle"}).out, "1 h 30 min (540000 centièmes de seconde)"));

    // --centiemes stores the number as given, and "-1" must be taken as its value, not as another
    // option.
    ASSERT_EQ(editor({"intervalle", "--centiemes", "-1"}).code, kSuccess);
    EXPECT_EQ(settings_record().RAPPELS, -1);
    ASSERT_EQ(editor({"intervalle", "0"}).code, kSuccess);
    EXPECT_EQ(settings_record().RAPPELS, 0);

    // A bare number other than 0 is refused, as are an interval given both ways at once and a
    // count not written as plain digits.
    EXPECT_EQ(editor({"intervalle", "90"}).code, kUsage);
    EXPECT_EQ(editor({"intervalle", "1h", "--centiemes", "5"}).code, kUsage);
    EXPECT_EQ(editor({"intervalle", "--centiemes", "1e6"}).code, kUsage);
}

TEST_F(Settings, LongIntervalsAreKeptUpToWhatTheFieldHolds) {
    // 51 h 30 is 185,400 seconds, or 18,540,000 hundredths. Two days take 48 hours and leave the 3
    // h 30 of the message.
    auto days = editor({"intervalle", "51h30"});
    ASSERT_EQ(days.code, kSuccess) << days.err;
    EXPECT_TRUE(contains(days.err,
                         "intervalle réglé à 51 h 30 min, soit 2 jours 3 h 30 min "
                         "(18540000 centièmes de seconde)"))
        << days.err;
    EXPECT_EQ(settings_record().RAPPELS, 18'540'000);
    EXPECT_TRUE(contains(editor({"intervalle"}).out, "soit 2 jours 3 h 30 min")) << days.out;

    // The largest value a signed 32-bit field holds.
    ASSERT_EQ(editor({"intervalle", "--centiemes", "2147483647"}).code, kSuccess);
    EXPECT_EQ(settings_record().RAPPELS, 2'147'483'647);
    // 5966 hours make 2,147,760,000 hundredths, just past the limit, while 5965 hours would make
    // 2,147,400,000. The second case is the limit plus one.
    for (auto args : {std::vector<std::string>{"intervalle", "5966h"},
                      {"intervalle", "--centiemes", "2147483648"}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, kUsage) << args[1];
        // The limit may be written with or without grouped digits.
        EXPECT_TRUE(contains(r.err, "2147483647") || contains(r.err, "2 147 483 647")) << r.err;
    }
    // Neither refusal replaced the value stored before the loop.
    EXPECT_EQ(settings_record().RAPPELS, 2'147'483'647);
}

TEST_F(Settings, ANegativeIntervalIsToldAsItIsStored) {
    auto set = editor({"intervalle", "--centiemes", "-100"});
    ASSERT_EQ(set.code, kSuccess) << set.err;
    EXPECT_EQ(settings_record().RAPPELS, -100);
    EXPECT_TRUE(contains(set.err,
                         "intervalle réglé à -100 centièmes de seconde : négatif, donc "
                         "pas de re-vérification"))
        << set.err;
    // A negative interval has the effect of 0 but must not be reported as 0, since the record
    // holds -100.
    EXPECT_FALSE(contains(set.err, "réglé à 0")) << set.err;
    auto shown = editor({"intervalle"});
    EXPECT_TRUE(contains(shown.out, "-100 centièmes de seconde : négatif")) << shown.out;
}

TEST_F(Settings, SettingTheIntervalKeepsTheStartStamp) {
    {
        // The record is written straight to the store to give it a known stamp. The file must be
        // created before it is opened, and the fields filled before add() writes them. The block
        // then closes everything before the editor runs.
        AgendaFiles files(dir_.path());
        files.settings().create();
        files.settings().open(kModeWrite);
        files.rap.RAPPELS = 100;
        files.rap.DEMARRAGE = 1'234'567;
        files.settings().add();
        ASSERT_EQ(files.store().error_code(), 0);
    }
    ASSERT_EQ(editor({"intervalle", "45m"}).code, kSuccess);
    auto r = settings_record();
    // 45 minutes are 2,700 seconds, so 270,000 hundredths. The editor has to rewrite the record
    // with the other field as it found it.
    EXPECT_EQ(r.RAPPELS, 270'000);
    EXPECT_EQ(r.DEMARRAGE, 1'234'567);
}

TEST_F(Settings, VerifyReportsSoundFilesAndRebuildsTheKeyOnRequest) {
    // The later date is added first, so that record order and date order differ and the listing by
    // key below can tell them apart.
    ASSERT_EQ(editor({"ajouter", "02/01/2025", "u", "deux"}).code, kSuccess);
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "zz", "jamais"}).code, kSuccess);
    auto v = editor({"verifier"});
    // An unknown code is reported and counted but is no damage: the command still succeeds.
    EXPECT_EQ(v.code, kSuccess) << v.err;
    EXPECT_TRUE(contains(v.err,
                         "l'agenda (EPHEMERI.rpl) est en bon état : 2 évènement(s), dont 1 "
                         "jamais annoncé(s)"))
        << v.err;
    EXPECT_TRUE(contains(v.err, "EPHEMERI, enregistrement 2 : le code « zz »")) << v.err;
    // Nothing has written the settings yet, and a check creates nothing.
    EXPECT_TRUE(contains(v.err, "pas encore de réglage (RAPPELS)")) << v.err;
    EXPECT_FALSE(std::filesystem::exists(file("RAPPELS.rpl")));

    auto r = editor({"verifier", "--reparer"});
    EXPECT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, "EPHEMERI : clé reconstruite")) << r.err;
    auto k = lines_of(editor({"lister", "--cle"}).out);
    // A heading and two events, now by date: 1 January, which is record 2, comes before 2 January,
    // which is record 1.
    ASSERT_EQ(k.size(), 3u);
    EXPECT_TRUE(contains(k[1], "jamais"));
    EXPECT_TRUE(contains(k[2], "deux"));
}

TEST_F(Settings, AFileOfAnotherLayoutIsReportedAndNeverTouched) {
    // An "EPHEMERI" whose records are 8 bytes long: not ours.
    rt::store::Layout foreign = rappelette::LAYOUT_RAPPELS();
    // Only the name is changed, so the file is found where the agenda is expected while its
    // records keep the settings' shape.
    foreign.name = "EPHEMERI";
    std::array<std::byte, 8> buffer{};
    std::filesystem::path path;
    {
        rt::store::Store store(dir_.path());
        rt::store::File f(store, foreign, buffer);
        f.create();
        f.open(0x42);
        f.add();
        ASSERT_EQ(store.error_code(), 0);
        // The path is kept for the comparisons after the store is closed at the end of this block.
        path = f.path();
    }
    // The whole content is kept, up to 1 MiB, so that any rewrite by the commands below shows,
    // even one that leaves the size alone.
    auto before = read_file_capped(path, 1 << 20);
    ASSERT_TRUE(before);
    // Reading, repairing and writing are all tried; --reparer matters most, as it is the one asked
    // to rebuild something.
    for (auto args : {std::vector<std::string>{"verifier"},
                      {"verifier", "--reparer"},
                      {"ajouter", "01/01/2025", "u", "x"},
                      {"lister"}}) {
        auto v = editor(args);
        EXPECT_EQ(v.code, kRefused) << args[0];
        EXPECT_TRUE(contains(v.err, "pas un fichier de Rappelette")) << v.err;
    }
    EXPECT_EQ(*read_file_capped(path, 1 << 20), *before);
}

// Who makes a new file after the user sets a foreign one aside: the reminder creates its
// settings, never the agenda.
struct ForeignFile {
    std::string name;
    std::string maker;
};

// Joins the helpers of Settings to a parameter, so that TEST_P can run one body per file name.
class ForeignLayout : public Settings, public ::testing::WithParamInterface<ForeignFile> {};

TEST_P(ForeignLayout, VerifySaysWhoWillMakeANewOne) {
    // Each file made with the other's layout.
    rt::store::Layout foreign = GetParam().name == "EPHEMERI" ? rappelette::LAYOUT_RAPPELS()
                                                              : rappelette::LAYOUT_EPHEMERI();
    foreign.name = GetParam().name;
    // Sized at run time because the layout depends on the parameter. No record is added: an empty
    // file of the wrong layout is enough to be refused.
    std::vector<std::byte> buffer(foreign.record_length);
    {
        rt::store::Store store(dir_.path());
        rt::store::File f(store, foreign, buffer);
        f.create();
        ASSERT_EQ(store.error_code(), 0);
    }
    auto v = editor({"verifier"});
    EXPECT_EQ(v.code, kRefused);
    EXPECT_TRUE(contains(v.err, GetParam().name + " (")) << v.err;
    EXPECT_TRUE(contains(v.err, "Mettez-le de côté : " + GetParam().maker)) << v.err;
}

// EPHEMERI is remade by a command of the editor, RAPPELS by the reminder's next start, so the
// advice must differ between the two rows.
INSTANTIATE_TEST_SUITE_P(
    Table, ForeignLayout,
    ::testing::Values(
        ForeignFile{"EPHEMERI",
                    "rappelette-agenda en créera un neuf, vide, au prochain « ajouter » ou "
                    "« importer »."},
        ForeignFile{"RAPPELS", "Rappelette en créera un neuf, vide, à son prochain lancement"}));

TEST_F(Settings, DemoWritesEventsDueTodayAndRefusesAFullAgenda) {
    auto d = editor({"demo"});
    ASSERT_EQ(d.code, kSuccess) << d.err;
    // The demo writes the settings too, with no re-check.
    EXPECT_EQ(settings_record().RAPPELS, 0);
    auto l = lines_of(editor({"lister", "--large"}).out);
    // A heading and seven events, the same seven that the second demo counts when it refuses.
    EXPECT_EQ(l.size(), 8u);
    auto day = editor({"du-jour"});
    ASSERT_EQ(day.code, kSuccess) << day.err;
    auto due = lines_of(day.out);
    // Once, yearly (important), weekly and monthly are due on the demo's day; tomorrow's is not.
    ASSERT_EQ(due.size(), 5u) << day.out;
    for (std::string type : {"Unique", "Annuel", "Hebdo", "Mensuel"}) {
        EXPECT_TRUE(contains(day.out, type)) << type << day.out;
    }
    EXPECT_TRUE(contains(day.out, "(très important)"));
    EXPECT_FALSE(contains(day.out, "Réunion des parents"));
    // Each text fits the day it is announced: none says "demain" on its own day.
    auto tomorrow = editor({"du-jour", "--date", "06/02/2025"});
    EXPECT_TRUE(contains(tomorrow.out, "Réunion des parents d'élèves à 18 h")) << tomorrow.out;
    for (const char* date : {"05/02/2025", "06/02/2025"}) {
        EXPECT_FALSE(contains(editor({"du-jour", "--date", date}).out, "demain")) << date;
    }

    auto again = editor({"demo"});
    EXPECT_EQ(again.code, kRefused);
    EXPECT_TRUE(contains(again.err, "déjà un agenda (7 évènement(s))")) << again.err;
    // The refused second demo added nothing to the first.
    EXPECT_EQ(lines_of(editor({"lister", "--large"}).out).size(), 8u);
}

TEST_F(Settings, DemoWorksOnEveryKindOfDay) {
    // 29 February, a 31st, 1 January: the samples must still be real dates and due.
    for (const char* now : {"2024-02-29T08:00:00", "2025-03-31T08:00:00", "2025-01-01T08:00:00",
                            "2025-07-14T08:00:00"}) {
        // Each date needs a folder of its own, since demo refuses one that already holds an
        // agenda.
        testsupport::TempDir d;
        ASSERT_EQ(editor_in(d.path(), {"demo"}, now).code, kSuccess) << now;
        auto l = editor_in(d.path(), {"lister"}, now);
        // "jamais" in the listing would mark an event whose date or code can never come due.
        EXPECT_FALSE(contains(l.out, "jamais")) << now << l.out;
        auto day = editor_in(d.path(), {"du-jour"}, now);
        // At least the heading and four events; a minimum, because other samples may also fall due
        // on some dates.
        EXPECT_GE(lines_of(day.out).size(), 5u) << now << day.out;
    }
}

// The reminder's scan holds the agenda with 22h: writers are refused at once, readers go on.
TEST_F(Settings, WritesAreRefusedWhileTheReminderHoldsTheAgenda) {
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "avant"}).code, kSuccess);
    {
        // The store's file works on the bytes of this record, so the record is declared first and
        // destroyed last. `held` keeps the agenda open until the block ends, and the editor's
        // commands run against it meanwhile.
        rappelette::AGE_Enregistrement record;
        rt::store::Store store(dir_.path());
        rt::store::File held(store, rappelette::LAYOUT_EPHEMERI(),
                             std::as_writable_bytes(std::span(&record, 1)));
        held.open(rappelette::MODE_EXCLUSIF_ECRITURE);
        ASSERT_EQ(store.error_code(), 0);
        // One command for each way of writing to the agenda: add, change, delete and fill with
        // samples.
        for (auto args : {std::vector<std::string>{"ajouter", "02/01/2025", "u", "pendant"},
                          {"modifier", "1", "--texte", "pendant"},
                          {"supprimer", "1"},
                          {"demo"}}) {
            auto w = editor(args);
            EXPECT_EQ(w.code, kRefused) << args[0];
            EXPECT_TRUE(contains(w.err,
                                 "le fichier EPHEMERI est utilisé par Rappelette en ce "
                                 "moment ; réessayez dans un instant"))
                << w.err;
        }
        // Reading must go on during the hold and still show the event added before it.
        auto l = editor({"lister"});
        EXPECT_EQ(l.code, kSuccess) << l.err;
        EXPECT_TRUE(contains(l.out, "avant"));
        EXPECT_EQ(editor({"du-jour"}).code, kSuccess);
        EXPECT_EQ(editor({"exporter"}).code, kSuccess);
        // The settings are not held: the interval can still be set.
        EXPECT_EQ(editor({"intervalle", "10m"}).code, kSuccess);
    }
    // Once the block has closed the file, the same kind of addition succeeds with nothing to
    // repair or unlock.
    auto after = editor({"ajouter", "02/01/2025", "u", "après"});
    EXPECT_EQ(after.code, kSuccess) << after.err;
    auto l = editor({"lister"}).out;
    EXPECT_TRUE(contains(l, "avant"));
    EXPECT_TRUE(contains(l, "après"));
    // The refused writes were dropped, not put off until the hold ended.
    EXPECT_FALSE(contains(l, "pendant"));
}

TEST_F(Settings, TheIntervalIsRefusedWhileRappelsIsLocked) {
    // Creates the file so that it can be opened below, and gives a value to compare with at the
    // end.
    ASSERT_EQ(editor({"intervalle", "5m"}).code, kSuccess);
    {
        rappelette::RAP_Enregistrement record;
        rt::store::Store store(dir_.path());
        rt::store::File held(store, rappelette::LAYOUT_RAPPELS(),
                             std::as_writable_bytes(std::span(&record, 1)));
        // The file is opened shared, so the refusal comes from the lock taken next, and the
        // message says locked rather than in use.
        held.open(rappelette::MODE_PARTAGE);
        ASSERT_TRUE(held.lock());
        auto w = editor({"intervalle", "1h"});
        EXPECT_EQ(w.code, kRefused);
        EXPECT_TRUE(contains(w.err, "RAPPELS est verrouillé")) << w.err;
        held.unlock();
    }
    // 5 minutes are 30,000 hundredths: the refused hour, 360,000, was not written.
    EXPECT_EQ(settings_record().RAPPELS, 30'000);
}

}  // namespace
}  // namespace agenda
