// The daily scan end to end in-process: real store files in a temporary folder, the journal
// backend answering as a user would, a fixed day.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/runtime.h"
#include "runtime/store/file_system.h"
#include "startup/debut.h"
#include "startup/seen.h"
#include "support/journal_fixture.h"
#include "support/store_peer_process.h"

namespace rappelette {
namespace {

using testsupport::agenda;
using testsupport::cp;
using testsupport::Entry;
using testsupport::JournalRun;

// Runs the daily scan over real agenda and settings files and checks what the user would meet:
// first which events are shown and whether a wait follows, then how the scan copes with an agenda
// that is held, damaged or partly unreadable. A test builds a JournalRun with the clock at 8:00 on
// Monday 3 March 2025, prepares its files, calls CONTROLE_DU_JOUR and compares the lines that
// seen() draws from the journal. The files must be in place before the call, since the scan opens
// them itself. G and the accessors EPHEMERI() and RAPPELS() are shared state that some tests also
// inspect afterwards.
const LONG kLundi3Mars2025 = SERIE_DE_DATE(2025, 3, 3);

// Four of the eight records match the day: "u" by its full date, "A!" by day and month, "H" by
// weekday and "m!" by day of the month. Upper and lower case count alike, while "r!" and " u" with
// its leading space match nothing, even though both carry today's date.
TEST(ControleDuJour, AnnouncesTheDueEventsInRecordOrderWithThePopUpAfterItsWindow) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({
        agenda(SERIE_DE_DATE(2025, 3, 3), "u", cp("rendez-vous chez le dentiste")),
        agenda(SERIE_DE_DATE(2025, 3, 2), "u", "hier"),
        agenda(SERIE_DE_DATE(1990, 3, 3), "A!", cp("anniversaire de Hélène")),
        agenda(SERIE_DE_DATE(2025, 3, 4), "h", "demain, autre jour"),
        agenda(SERIE_DE_DATE(2024, 12, 30), "H", "sport"),  // a Monday
        agenda(SERIE_DE_DATE(2020, 5, 3), "m!", cp("relevé du compteur")),
        agenda(SERIE_DE_DATE(2025, 3, 3), "r!", "jamais"),
        agenda(SERIE_DE_DATE(2025, 3, 3), " u", "jamais non plus"),
    });
    run.write_settings(0);
    CONTROLE_DU_JOUR();

    // A sound comes before each event window. Of the events shown, those with "!" in their code
    // add a pop-up after their own window and before the next record's sound. The date and type
    // columns keep their padding because seen() trims only the texts.
    std::vector<std::string> expected = {
        "sound ravelot.wav",
        "event Rendez-vous chez le dentiste | Le 03/03/2025   | Unique   ",
        "sound ravelot.wav",
        "event Anniversaire de Hélène | Le  3 mars      | Annuel   ",
        "popup Anniversaire de Hélène",
        "sound ravelot.wav",
        "event Sport | Le lundi        | Hebdo    ",
        "sound ravelot.wav",
        "event Relevé du compteur | Le 3 du mois    | Mensuel  ",
        "popup Relevé du compteur",
    };
    EXPECT_EQ(seen(run), expected);
    // The event windows keep their uses: the agenda was never closed under the walk.
    EXPECT_EQ(G.COMPTE_EPHEMERI, 4);
    EXPECT_EQ(G.COMPTE_RAPPELS, 4);
    EXPECT_FALSE(EPHEMERI().is_open());  // closed by the scan's end
    EXPECT_TRUE(RAPPELS().is_open());    // the scan never closes it
}

// The cases sit on both sides of the limit: zero and a negative interval go without a wait, and 1
// is the smallest value that waits.
TEST(ControleDuJour, WaitsOnlyWhenTheIntervalIsPositive) {
    struct {
        LONG rappels;
        bool waits;
    } cases[] = {{0, false}, {-6000, false}, {1, true}, {360000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rappels);
        // A new run for each case gives it a journal of its own, so the last line and the "start"
        // count belong to that interval alone.
        JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
        run.write_agenda({agenda(kLundi3Mars2025, "u", "du jour")});
        run.write_settings(c.rappels);
        CONTROLE_DU_JOUR();
        auto s = seen(run);
        // back() on an empty vector is undefined, so an empty result has to stop the test here.
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back() == "window ATTENTE_EVENEMENT", c.waits);
        // With no scripted answers a wait leaves one "start" entry; the next test, where the user
        // quits from the waiting window, expects none.
        EXPECT_EQ(run.entries("start").size(), c.waits ? 1u : 0u);
        EXPECT_FALSE(EPHEMERI().is_open());
    }
}

TEST(ControleDuJour, WaitsAfterAnEmptyAgendaToo) {
    // The answers are used in turn: the first leaves the waiting window, the second confirms in
    // the box that this brings up.
    JournalRun run({"Quitter Rappelette", "Oui"}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({});
    run.write_settings(6000);
    CONTROLE_DU_JOUR();
    std::vector<std::string> expected = {"window ATTENTE_EVENEMENT",
                                         "box Sortie définitive du programme"};
    EXPECT_EQ(seen(run), expected);
    EXPECT_TRUE(run.entries("start").empty());
    // No event window took a use: the waiting window gave its use back and closed RAPPELS.
    EXPECT_EQ(G.COMPTE_RAPPELS, 0);
    EXPECT_FALSE(RAPPELS().is_open());
}

TEST(ControleDuJour, MissingAgendaIsNotCreatedAndMissingSettingsAreCreatedEmpty) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    CONTROLE_DU_JOUR();
    EXPECT_TRUE(seen(run).empty());
    EXPECT_TRUE(run.entries("box").empty());
    EXPECT_FALSE(std::filesystem::exists(EPHEMERI().path()));
    ASSERT_TRUE(std::filesystem::exists(RAPPELS().path()));
    // With no record 1 to read, the interval counts as zero, which is why no waiting window was
    // seen above.
    EXPECT_EQ(G.RAP.RAPPELS, 0);
    RAPPELS().set();
    EXPECT_TRUE(RAPPELS().eof()) << "the settings file is created empty";
}

TEST(ControleDuJour, OnlyRecordOneOfTheSettingsCounts) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({});
    run.write_settings(0);
    // A second record with an interval must be ignored.
    RAPPELS().open(MODE_PARTAGE);
    G.RAP.RAPPELS = 6000;
    RAPPELS().add();
    RAPPELS().close();
    // The 6000 is still in the shared record after add(). Clearing it makes sure that an interval
    // found later comes from the scan's own reading.
    G.RAP = {};
    CONTROLE_DU_JOUR();
    EXPECT_TRUE(seen(run).empty());
}

TEST(ControleDuJour, ADayChangeDuringTheWalkTestsLaterRecordsAgainstTheNewDay) {
    // The first window stays open past midnight (the user answers late).
    JournalRun run({"attendre 57600", "OK"}, testsupport::at(2025, 3, 3, 8, 0));
    // 57600 seconds are 16 hours, so a window opened at 8:00 is answered at midnight, when 4 March
    // begins. Record 2 is tested only after that answer, and is due by then although it was not
    // when the scan started.
    run.write_agenda({agenda(SERIE_DE_DATE(2025, 3, 3), "u", "lundi"),
                      agenda(SERIE_DE_DATE(2025, 3, 4), "u", "mardi")});
    run.write_settings(0);
    CONTROLE_DU_JOUR();
    auto s = seen(run);
    // A sound and a window per event make four lines, which puts the windows at indexes 1 and 3.
    // The 11 characters compared are "event " and the five letters of the day.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1].substr(0, 11), "event Lundi");
    EXPECT_EQ(s[3].substr(0, 11), "event Mardi");
}

// The texts of the boxes shown, in order.
std::vector<std::string> box_texts(const JournalRun& run) {
    std::vector<std::string> out;
    for (const Entry& e : run.entries("box")) out.push_back(e.str("text"));
    return out;
}

TEST(ControleDuJour, AWriterThatLetsGoOfTheAgendaWithinAFewSecondsIsWaitedFor) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({agenda(kLundi3Mars2025, "u", "du jour")});
    run.write_settings(0);
    testsupport::StorePeer peer("hold", run.dir(), run.dir(), {"EPHEMERI:keyed:42"});
    ASSERT_TRUE(peer.started());
    // The hold must be confirmed before the scan starts. Otherwise the scan could open the agenda
    // first and the test would pass without any waiting.
    ASSERT_EQ(peer.wait_code("EPHEMERI", std::chrono::seconds(20)), std::optional<int>(0));
    // The release needs a second thread, because this one is busy inside CONTROLE_DU_JOUR while
    // the agenda is held.
    std::thread let_go([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        peer.stop();
    });
    CONTROLE_DU_JOUR();
    // Destroying a std::thread that is still joinable terminates the process, and this one uses
    // peer by reference, so it must finish before either goes out of scope.
    let_go.join();
    EXPECT_EQ(seen(run), (std::vector<std::string>{"sound ravelot.wav",
                                                   "event Du jour | Le 03/03/2025   | Unique   "}));
}

TEST(ControleDuJour, AnAgendaHeldForGoodIsToldAndTheScanGoesOn) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({agenda(kLundi3Mars2025, "u", "du jour")});
    // The positive interval makes the rest of the scan visible: no event can be announced, so the
    // waiting window is what proves that the scan got past the failed opening.
    run.write_settings(6000);
    testsupport::StorePeer peer("hold", run.dir(), run.dir(), {"EPHEMERI:keyed:42"});
    ASSERT_TRUE(peer.started());
    ASSERT_EQ(peer.wait_code("EPHEMERI", std::chrono::seconds(20)), std::optional<int>(0));
    // halts() runs the call and tells whether it ended the program, so the test itself survives
    // either outcome.
    bool halted = run.halts([] { CONTROLE_DU_JOUR(); });
    EXPECT_FALSE(halted);
    EXPECT_EQ(seen(run),
              (std::vector<std::string>{"box Erreur accès fichier", "window ATTENTE_EVENEMENT"}));
    EXPECT_EQ(box_texts(run), std::vector<std::string>{"Ouverture fichier (EPHEMERI) impossible.  "
                                                       "Erreur: Access Denied (5)."});
}

TEST(ControleDuJour, AKeyToRebuildDoesNotHideTheDaysEvents) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda(
        {agenda(kLundi3Mars2025, "u", "premier"), agenda(kLundi3Mars2025, "h", "second")});
    run.write_settings(0);
    // The key block loses its last byte: the records are sound, the key must be rebuilt.
    const auto path = run.dir() / "EPHEMERI.rpl";
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    CONTROLE_DU_JOUR();
    // No box appears and the record order holds, so the rebuilding goes unnoticed by the user.
    EXPECT_EQ(seen(run), (std::vector<std::string>{
                             "sound ravelot.wav", "event Premier | Le 03/03/2025   | Unique   ",
                             "sound ravelot.wav", "event Second | Le lundi        | Hebdo    "}));
}

TEST(ControleDuJour, AnAgendaOfAnotherLayoutEndsTheProgramWithWarningOne) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({agenda(kLundi3Mars2025, "u", "du jour")});
    run.write_settings(0);
    const auto path = run.dir() / "EPHEMERI.rpl";
    std::filesystem::resize_file(path, 159 + 100);  // cut short inside its record, after the header
    EXPECT_TRUE(run.halts([] { CONTROLE_DU_JOUR(); }));
    // No sound or event follows the box: this error ends the program before a record is announced,
    // unlike an agenda that cannot be opened, after which the scan goes on.
    EXPECT_EQ(seen(run), std::vector<std::string>{"box Fichier invalide"});
    EXPECT_EQ(box_texts(run),
              std::vector<std::string>{"Erreur: (Invalid Record Declaration (47)) accès fichier "
                                       "EPHEMERI. Cliquez OK pour terminer l'application."});
    ASSERT_EQ(run.entries("halt").size(), 1u);
    EXPECT_EQ(run.entries("halt")[0].str("text"), "Fichier invalide!");
}

TEST(ControleDuJour, AFolderInPlaceOfTheAgendaIsToldAndTheScanGoesOn) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_settings(0);
    // A directory under the agenda's name exists but cannot be opened as a file. The user is told,
    // whereas an agenda that is simply absent is passed over in silence.
    std::filesystem::create_directory(run.dir() / "EPHEMERI.rpl");
    EXPECT_FALSE(run.halts([] { CONTROLE_DU_JOUR(); }));
    EXPECT_EQ(seen(run), std::vector<std::string>{"box Erreur accès fichier"});
}

TEST(ControleDuJour, ADamagedJournalBesideTheAgendaIsToldThenTheDayIsAnnounced) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({agenda(kLundi3Mars2025, "u", "du jour")});
    run.write_settings(0);
    // A hundred times the letter J is no journal the store can use. It is set aside under another
    // name and reported in one box, after which the agenda is read as usual.
    std::ofstream(run.dir() / "EPHEMERI.rpl.journal", std::ios::binary) << std::string(100, 'J');
    CONTROLE_DU_JOUR();
    EXPECT_EQ(seen(run), (std::vector<std::string>{"box Erreur accès fichier", "sound ravelot.wav",
                                                   "event Du jour | Le 03/03/2025   | Unique   "}));
    const auto texts = box_texts(run);
    ASSERT_EQ(texts.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The end of the new file name is left out of the comparison.
    EXPECT_EQ(texts[0].rfind("Ouverture fichier (EPHEMERI) impossible.  Erreur: A damaged journal "
                             "was set aside as EPHEMERI.rpl.journal.damaged-",
                             0),
              0u)
        << texts[0];
}

// Passes everything on to the real files, but every read that covers one record fails: a spot
// of the disk that cannot be read.
class OneRecordUnreadable final : public rt::store::FileSystem {
public:
    explicit OneRecordUnreadable(std::uint64_t offset) : offset_(offset) {}

    rt::store::Result<std::unique_ptr<rt::store::FileHandle>> open(
        const std::filesystem::path& p, const rt::store::OpenOptions& o) override {
        auto r = inner_->open(p, o);
        // Only the agenda's handle is wrapped, so the settings are read normally. A failed opening
        // is returned unchanged, as there is no handle to wrap.
        if (r.ok() && p.filename() == "EPHEMERI.rpl") {
            r.value = std::make_unique<Handle>(std::move(r.value), *this);
        }
        return r;
    }
    rt::store::Result<rt::store::FileInfo> stat(const std::filesystem::path& p) override {
        return inner_->stat(p);
    }
    rt::store::SysError remove(const std::filesystem::path& p) override {
        return inner_->remove(p);
    }
    rt::store::SysError rename_new(const std::filesystem::path& a,
                                   const std::filesystem::path& b) override {
        return inner_->rename_new(a, b);
    }
    rt::store::SysError sync_directory(const std::filesystem::path& d) override {
        return inner_->sync_directory(d);
    }
    std::chrono::steady_clock::time_point now() override { return inner_->now(); }
    void sleep_for(std::chrono::milliseconds d) override { inner_->sleep_for(d); }
    std::int64_t process_id() override { return inner_->process_id(); }
    std::string host_name() override { return inner_->host_name(); }

private:
    struct Handle final : rt::store::FileHandle {
        Handle(std::unique_ptr<rt::store::FileHandle> h, OneRecordUnreadable& o)
            : inner(std::move(h)), owner(o) {}
        rt::store::Result<std::size_t> read_at(std::uint64_t at,
                                               std::span<std::byte> out) override {
            // The read covers the bytes from at up to, but not including, at + out.size(). With
            // records of R bytes after a 159-byte header, offset_ is 159 + R: a read of record 1
            // alone stops just short of it and passes, a read of record 2 starts on it and fails,
            // and one read over both records fails too.
            if (at <= owner.offset_ && owner.offset_ < at + out.size()) {
                rt::store::SysError e;
                e.kind = rt::store::SysError::Kind::Other;
                // The code and the text below reach the user as "Lecture impossible (1117)". The
                // test compares that box word for word, so they must change together.
                e.code = 1117;
                e.text = "Lecture impossible";
                return {e, 0};
            }
            return inner->read_at(at, out);
        }
        // Writing goes through even over the unreadable spot; only reads are disturbed.
        rt::store::SysError write_at(std::uint64_t at, std::span<const std::byte> d) override {
            return inner->write_at(at, d);
        }
        rt::store::Result<std::uint64_t> size() override { return inner->size(); }
        rt::store::SysError resize(std::uint64_t s) override { return inner->resize(s); }
        rt::store::SysError sync() override { return inner->sync(); }
        rt::store::SysError try_lock(bool x) override { return inner->try_lock(x); }
        rt::store::SysError unlock() override { return inner->unlock(); }
        std::unique_ptr<rt::store::FileHandle> inner;
        // Refers to the file system that opened the handle, which must therefore outlive it.
        OneRecordUnreadable& owner;
    };
    std::shared_ptr<rt::store::FileSystem> inner_ = rt::store::platform_file_system();
    // Byte position in EPHEMERI.rpl, counted from the start of the file and so including the
    // header.
    std::uint64_t offset_;
};

TEST(ControleDuJour, AnUnreadableRecordIsToldOnceAndTheOthersAreStillAnnounced) {
    JournalRun run({}, testsupport::at(2025, 3, 3, 8, 0));
    run.write_agenda({agenda(kLundi3Mars2025, "u", "premier"),
                      agenda(kLundi3Mars2025, "u", "second"),
                      agenda(kLundi3Mars2025, "u", "dernier")});
    run.write_settings(0);
    // Record 2 stands one record after the first, which follows the header (159 bytes).
    const std::uint64_t second = 159 + sizeof(AGE_Enregistrement);
    // The store is replaced after the files are written, so that the fault meets the scan and not
    // the preparation. INSTALLER_FICHIERS comes after the swap so that the scan's files work on
    // the new store.
    rt::runtime().store = std::make_unique<rt::store::Store>(
        run.dir(), std::make_shared<OneRecordUnreadable>(second));
    INSTALLER_FICHIERS();
    CONTROLE_DU_JOUR();
    // One box stands where record 2 would have been announced, without a sound, and the walk
    // carries on with record 3.
    EXPECT_EQ(seen(run), (std::vector<std::string>{"sound ravelot.wav",
                                                   "event Premier | Le 03/03/2025   | Unique   ",
                                                   "box Erreur de lecture", "sound ravelot.wav",
                                                   "event Dernier | Le 03/03/2025   | Unique   "}));
    EXPECT_EQ(box_texts(run),
              std::vector<std::string>{"Erreur: (Lecture impossible (1117)) lors de la lecture du "
                                       "fichier EPHEMERI. Retour à la fenêtre précédente."});
}

}  // namespace
}  // namespace rappelette
