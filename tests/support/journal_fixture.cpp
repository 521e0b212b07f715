/*
 * Brings up a complete runtime for one test and takes it down again. The constructor installs the
 * runtime, clears the program's globals, applies the settings and binds the files; the other
 * methods then reach that runtime through rt::runtime(), not through a member, so runs must not
 * overlap. The writers and readers of records each open a store file of their own over a local
 * buffer, which add() stores from and get() fills.
 */
#include "support/journal_fixture.h"

#include <gtest/gtest.h>

#include "calendar/dates.h"
#include "data/fichiers.h"
#include "runtime/journal_runtime.h"
#include "runtime/runtime.h"
#include "runtime/text/cp1252.h"

namespace testsupport {

using rappelette::AGE_Enregistrement;
using rappelette::G;
using rappelette::LONG;
using rappelette::RAP_Enregistrement;

rt::system::LocalTime at(int year, int month, int day, int hour, int minute, int second) {
    rt::system::LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

// Text with no such form marks the test as failed but lets it run on with an empty string.
std::string cp(std::string_view utf8) {
    auto s = rt::text::from_utf8(utf8);
    EXPECT_TRUE(s.has_value()) << "no Windows-1252 form: " << utf8;
    return s.value_or(std::string());
}

JournalRun::JournalRun(std::vector<std::string> actions, rt::system::LocalTime start,
                       rt::ui::journal::JournalOptions options) {
    rt::install(rt::make_journal_runtime(dir_.path(), actions, out_, start, options));
    auto& r = rt::runtime();
    r.ui->set_exit_hook([](int code) { throw Halted{code}; });
    // The program's globals outlive a run, so without this one test would see what the previous
    // one left.
    rappelette::EFFACER_GLOBALES();
    // What DEBUT and the start-up set, without running the scan.
    using rt::locale::Setting;
    r.ui->init();
    // The source is UTF-8 while the settings take Windows-1252, hence cp() around the lists that
    // hold accented letters.
    r.apply(Setting::ButtonCaptions,
            cp("OK,&Oui,&Non,A&bandonner,&Réessayer,&Ignorer,Annuler,Aid&e"));
    r.apply(Setting::MonthNames, cp("Janvier,Février,Mars,Avril,Mai,Juin,Juillet,Août,Septembre,"
                                    "Octobre,Novembre,Décembre"));
    r.apply(Setting::ShortMonthNames, cp("Jan,Fév,Mar,Avr,Mai,Jun,Jui,Aoû,Sep,Oct,Nov,Déc"));
    r.apply(Setting::CharacterSet, "WINDOWS");
    r.apply(Setting::Collation, "WINDOWS");
    r.apply(Setting::CasePairs, "WINDOWS");
    r.apply(Setting::AmPm, "WINDOWS");
    r.long_date_pattern = "dddd d MMMM yyyy";
    // Takes the pattern set just above, so the order of the two matters.
    rappelette::PREPARER_IMAGE_D18(r.long_date_pattern);
    rappelette::INSTALLER_FICHIERS();
}

// The files are unbound while the runtime is still installed. dir_ and out_ are destroyed after
// this body, so the folder and the journal stream outlive the runtime that uses them.
JournalRun::~JournalRun() {
    rappelette::RETIRER_FICHIERS();
    rt::uninstall();
}

rt::ui::journal::JournalWindowLayer& JournalRun::ui() {
    // The cast is to a reference, so a runtime with another kind of window layer throws
    // std::bad_cast here.
    return dynamic_cast<rt::ui::journal::JournalWindowLayer&>(*rt::runtime().ui);
}

rt::ui::journal::VirtualClock& JournalRun::clock() { return ui().session()->clock; }

void JournalRun::add_actions(const std::vector<std::string>& lines) {
    for (auto& a : rt::ui::journal::parse_actions(lines)) ui().session()->actions.push_back(a);
}

void JournalRun::write_agenda(const std::vector<AGE_Enregistrement>& records) {
    AGE_Enregistrement buffer;
    // The file works on the bytes of `buffer` itself. The buffer is declared first so that it is
    // destroyed last, and a record has to be copied into it before each add().
    rt::store::File f(*rt::runtime().store, rappelette::LAYOUT_EPHEMERI(),
                      std::as_writable_bytes(std::span(&buffer, 1)));
    f.create();
    // ASSERT_EQ leaves only this function; the calling test goes on unless it checks for a fatal
    // failure itself.
    ASSERT_EQ(rt::runtime().store->error_code(), 0);
    f.open(rappelette::MODE_PARTAGE);
    ASSERT_EQ(rt::runtime().store->error_code(), 0);
    for (const auto& r : records) {
        buffer = r;
        f.add();
        ASSERT_EQ(rt::runtime().store->error_code(), 0);
    }
    f.close();
}

void JournalRun::write_settings(LONG rappels, LONG demarrage) {
    RAP_Enregistrement buffer;
    rt::store::File f(*rt::runtime().store, rappelette::LAYOUT_RAPPELS(),
                      std::as_writable_bytes(std::span(&buffer, 1)));
    f.create();
    ASSERT_EQ(rt::runtime().store->error_code(), 0);
    f.open(rappelette::MODE_PARTAGE);
    buffer.RAPPELS = rappels;
    buffer.DEMARRAGE = demarrage;
    f.add();
    ASSERT_EQ(rt::runtime().store->error_code(), 0);
    f.close();
}

void JournalRun::write_settings_records(const std::vector<RAP_Enregistrement>& records) {
    RAP_Enregistrement buffer;
    rt::store::File f(*rt::runtime().store, rappelette::LAYOUT_RAPPELS(),
                      std::as_writable_bytes(std::span(&buffer, 1)));
    f.create();
    ASSERT_EQ(rt::runtime().store->error_code(), 0);
    f.open(rappelette::MODE_PARTAGE);
    for (const RAP_Enregistrement& r : records) {
        buffer = r;
        f.add();
        ASSERT_EQ(rt::runtime().store->error_code(), 0);
    }
    f.close();
}

RAP_Enregistrement JournalRun::read_settings() { return read_settings(1); }

RAP_Enregistrement JournalRun::read_settings(int n, int* count) {
    RAP_Enregistrement buffer;
    rt::store::File f(*rt::runtime().store, rappelette::LAYOUT_RAPPELS(),
                      std::as_writable_bytes(std::span(&buffer, 1)));
    f.open(0x40);  // read only, others may do anything: never in the way of the program
    f.get(n);
    // Asked while the file is still open; a null `count` skips it.
    if (count) *count = f.records();
    f.close();
    return buffer;
}

std::vector<Entry> JournalRun::entries(const std::string& type) const {
    std::vector<Entry> out;
    // entries() parses the journal afresh on each call, so the elements belong to this loop alone
    // and can be moved out.
    for (auto& e : entries()) {
        if (e.type() == type) out.push_back(std::move(e));
    }
    return out;
}

// Fields not set here keep the value that the record's default initialization gives them.
AGE_Enregistrement agenda(LONG serial, std::string_view code, std::string_view comment) {
    AGE_Enregistrement r;
    r.DATEEVENEMENT = serial;
    r.UNIQUE = code;
    r.COMMENTAIRE = comment;
    return r;
}

}  // namespace testsupport
