// Days of notice through the exchange formats: the CSV's fourth column, the iCalendar alarm a
// whole number of days ahead, and a round trip through both that keeps them.

#include <gtest/gtest.h>

#include "calendar/dates.h"
#include "editor_fixture.h"
#include "formats/alarm.h"
#include "formats/csv.h"
#include "formats/icalendar.h"

namespace agenda {
namespace {

// Lengths are accepted by their total, not by their spelling: -PT48H and -P2DT0H both give 2, and
// -P0DT24H0M0S gives 1. The range is 1 to 365 days before the start, so zero, 366, a positive
// sign, an alarm tied to the end and an absolute time give nothing. The malformed rows include
// hours without the T, days after it, weeks after days, and a T with nothing behind it.
TEST(AlarmDays, AWholeNumberOfDaysBeforeTheStart) {
    struct {
        const char* value;
        const char* related;
        const char* type;
        int days;  // -1: none
    } cas[] = {
        {"-P3D", "", "", 3},
        {"-P1W", "", "", 7},
        {"-P2DT0H", "", "", 2},
        {"-PT48H", "", "", 2},
        {"-P0DT24H0M0S", "", "", 1},
        {"-P1D", "START", "", 1},
        {"-P1D", "start", "DURATION", 1},
        {" -P365D ", "", "", 365},
        {"-P366D", "", "", -1},
        {"-P0D", "", "", -1},
        {"-PT15M", "", "", -1},
        {"-P1DT2H", "", "", -1},
        {"P1D", "", "", -1},
        {"+P1D", "", "", -1},
        {"-P1D", "END", "", -1},
        {"20250101T090000Z", "", "DATE-TIME", -1},
        {"-P", "", "", -1},
        {"-PD", "", "", -1},
        {"-P1H", "", "", -1},
        {"-PT1D", "", "", -1},
        {"-P1D1W", "", "", -1},
        {"-P99999999999D", "", "", -1},
        {"-P3DT", "", "", -1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.value);
        const auto d = alarm_days_before(c.value, c.related, c.type);
        // No result is folded into -1, which cannot hide a real answer because accepted values
        // start at 1.
        EXPECT_EQ(d ? *d : -1, c.days);
    }
}

// The body lands inside the event, after its summary, so it must be empty or made of whole lines
// that end in CRLF.
std::string calendar(const std::string& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\nBEGIN:VEVENT\r\nUID:x\r\n"
           "DTSTART;VALUE=DATE:20250205\r\nSUMMARY:Facture\r\n" +
           body + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Takes one property line without its line ending. Passing something other than a TRIGGER builds
// an alarm that has no trigger.
std::string alarm(const std::string& trigger) {
    return "BEGIN:VALARM\r\nACTION:DISPLAY\r\n" + trigger + "\r\nEND:VALARM\r\n";
}

// With several usable alarms the earliest wins: one day and one week ahead give 7, and nothing is
// reported as dropped. An alarm that cannot become whole days is reported, and the wording changes
// when another alarm of the same event was kept.
TEST(IcsAlarms, AnAlarmWholeDaysAheadIsTheNoticeTheOthersAreTold) {
    struct {
        std::string body;
        int advance;          // ReadEvent::advance
        const char* dropped;  // what the import says it left out; "" for nothing
    } cas[] = {
        {alarm("TRIGGER:-P3D"), 3, ""},
        {alarm("TRIGGER:-P1D") + alarm("TRIGGER:-P1W"), 7, ""},
        {alarm("TRIGGER:-P2D") + alarm("TRIGGER:-PT30M"), 2,
         "son alarme (VALARM : Rappelette annonce l'évènement le jour même ou des jours entiers "
         "avant)"},
        {alarm("TRIGGER:-PT30M"), -1,
         "son alarme (VALARM : Rappelette annonce l'évènement le "
         "jour même)"},
        {alarm("TRIGGER;RELATED=END:-P1D"), -1, "son alarme (VALARM"},
        {alarm("ACTION:AUDIO"), -1, "son alarme (VALARM"},  // no trigger at all
        // A code no rule understands takes no notice: the alarm is told.
        {"X-RAPPELETTE-CODE:x\r\n" + alarm("TRIGGER:-P3D"), -1, "son alarme (VALARM"},
        {"", -1, ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.body);
        auto r = ics::read(calendar(c.body));
        // The message is built only if the assertion fails, so the first problem is never looked
        // up in an empty list.
        ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].advance, c.advance);
        // Tests the first character of the C string, which is the terminator when no loss is
        // expected.
        if (*c.dropped == 0) {
            EXPECT_TRUE(r.events[0].dropped.empty()) << r.events[0].dropped[0];
        } else {
            ASSERT_EQ(r.events[0].dropped.size(), 1u);
            EXPECT_NE(r.events[0].dropped[0].find(c.dropped), std::string::npos)
                << r.events[0].dropped[0];
        }
    }
}

// An empty or absent fourth column gives -1, no notice stated, which stays distinct from an
// explicit 0. Blanks around the number are ignored.
TEST(CsvAdvance, AFourthColumnGivesTheDaysOfNotice) {
    auto r = csv::read(
        "date;code;texte;avant\n"
        "05/02/2025;u;Facture;3\n"
        "05/02/2025;a!;Fête; 0 \n"
        "05/02/2025;m;Loyer;\n"
        "05/02/2025;h;Sport\n");
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
    EXPECT_TRUE(r.notes.empty()) << r.notes[0].message;  // our own header, left out silently
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[0].advance, 3);
    EXPECT_EQ(r.events[1].advance, 0);
    EXPECT_EQ(r.events[2].advance, -1);
    EXPECT_EQ(r.events[3].advance, -1);

    // Anything else in a fourth column is a text split apart, as before.
    for (const char* line : {"05/02/2025;u;Facture;366\n", "05/02/2025;u;Facture;trois\n",
                             "05/02/2025;u;Facture;-1\n", "05/02/2025;u;Facture;3;4\n"}) {
        SCOPED_TRACE(line);
        auto bad = csv::read(line);
        // A fourth column that is not a number from 0 to 365 makes the line count as having too
        // many columns. It is then refused whole, so no event comes out without its notice.
        ASSERT_EQ(bad.problems.size(), 1u);
        EXPECT_NE(bad.problems[0].message.find("au lieu de 3"), std::string::npos);
        EXPECT_TRUE(bad.events.empty());
    }
}

class ExchangeAdvance : public EditorTest {};

// The listing taken before the export is the reference: an import into an empty folder must
// reproduce it exactly, for both formats.
TEST_F(ExchangeAdvance, AnExportAndItsImportKeepTheNoticeInBothFormats) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"ajouter", "08/02/2025", "u", "Facture", "--avant", "3"},
             {"ajouter", "02/05/1950", "a!", "Anniversaire de Mamie", "--avant", "10"},
             {"ajouter", "03/02/2025", "h", "Sport", "--avant", "7"},
             {"ajouter", "05/01/2025", "m", "Loyer"},
             {"ajouter", "06/02/2025", "x-3", "Jamais"},
         }) {
        ASSERT_EQ(editor(args).code, kSuccess) << args[3];
    }
    const std::string listed = editor({"lister"}).out;
    // The notice is stored as a suffix of the code, so u with --avant 3 is listed as u-3.
    ASSERT_TRUE(contains(listed, "u-3")) << listed;
    for (const char* name : {"a.csv", "a.ics"}) {
        SCOPED_TRACE(name);
        auto out = editor({"exporter", path_text(file(name))});
        ASSERT_EQ(out.code, kSuccess) << out.err;
        // A new folder for each format keeps the second import from meeting the events of the
        // first.
        testsupport::TempDir other;
        auto in = editor_in(other.path(), {"importer", path_text(file(name))});
        ASSERT_EQ(in.code, kSuccess) << in.err;
        EXPECT_EQ(editor_in(other.path(), {"lister"}).out, listed);
    }
    // What other programs read: the code's rule and its days apart, the alarm a day ahead.
    const std::string csv = testsupport::read_whole_file(file("a.csv"));
    // The suffix is taken off the code and becomes the fourth column: u-3 is written as u and 3.
    EXPECT_TRUE(contains(csv, "08/02/2025;u;Facture;3\r\n")) << csv;
    // Without a notice the line stops at the text, with no empty column after it.
    EXPECT_TRUE(contains(csv, "05/01/2025;m;Loyer\r\n")) << csv;
    // x-3 is not split, because the suffix is a notice only on a code that can fire; splitting it
    // would produce a line that the import refuses.
    EXPECT_TRUE(contains(csv, "06/02/2025;x-3;Jamais\r\n")) << csv;
    const std::string ics = testsupport::read_whole_file(file("a.ics"));
    // The full code travels in a property of our own, while the alarm repeats the notice in a form
    // that other calendars understand.
    EXPECT_TRUE(contains(ics,
                         "X-RAPPELETTE-CODE:u-3\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                         "TRIGGER:-P3D\r\nDESCRIPTION:Facture\r\nEND:VALARM\r\n"))
        << ics;
    EXPECT_TRUE(contains(ics, "TRIGGER:-P10D")) << ics;
}

// The same code passes or fails by its notice alone: 3 days on x is refused, 0 is accepted.
TEST_F(ExchangeAdvance, AnImportedNoticeOnACodeThatNeverFiresIsRefused) {
    write_file("a.csv", "05/02/2025;x;Jamais;3\n");
    auto r = editor({"importer", path_text(file("a.csv"))});
    EXPECT_EQ(r.code, kRefused) << r.err;
    EXPECT_TRUE(contains(r.err, "un préavis n'y a pas de sens")) << r.err;
    // No notice at all is no reason to refuse it: the code is kept as it is.
    write_file("b.csv", "05/02/2025;x;Jamais;0\n");
    auto none = editor({"importer", path_text(file("b.csv"))});
    EXPECT_EQ(none.code, kSuccess) << none.err;
    // The blank after x shows that the code was stored without a suffix.
    EXPECT_TRUE(contains(editor({"lister"}).out, "x ")) << none.err;
}

}  // namespace
}  // namespace agenda
