#include "icalendar.h"

#include <gtest/gtest.h>

#include "startup/dates.h"

namespace agenda {
namespace {

using rappelette::SERIE_DE_DATE;

std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//FR\r\n" + events +
           "END:VCALENDAR\r\n";
}

std::string vevent(const std::string& body) {
    return "BEGIN:VEVENT\r\nUID:x\r\n" + body + "END:VEVENT\r\n";
}

struct Mapping {
    std::string body;
    std::string code;
    std::int32_t serial;
    std::string text;
};

class IcsMapping : public ::testing::TestWithParam<Mapping> {};

TEST_P(IcsMapping, GivesTheCode) {
    auto r = ics::read(calendar(vevent(GetParam().body)));
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].line << ": " << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].code, GetParam().code);
    EXPECT_EQ(r.events[0].serial, GetParam().serial);
    EXPECT_EQ(r.events[0].text, GetParam().text);
    EXPECT_EQ(r.events[0].line, 4);  // BEGIN:VEVENT
}

INSTANTIATE_TEST_SUITE_P(
    Table, IcsMapping,
    ::testing::Values(
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nSUMMARY:Rendez-vous\r\n", "u",
                SERIE_DE_DATE(2025, 2, 5), "Rendez-vous"},
        Mapping{"DTSTART;VALUE=DATE:19800314\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anniversaire\r\n", "a",
                SERIE_DE_DATE(1980, 3, 14), "Anniversaire"},
        Mapping{"DTSTART:20250101T090000Z\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1\r\nSUMMARY:Loyer\r\n",
                "m", SERIE_DE_DATE(2025, 1, 1), "Loyer"},
        // 2025-02-05 is a Wednesday: BYDAY=WE only restates the start.
        Mapping{"DTSTART;TZID=\"Europe/Paris\":20250205T180000\r\n"
                "RRULE:FREQ=WEEKLY;BYDAY=WE;WKST=MO;INTERVAL=1\r\nSUMMARY:Piscine\r\n",
                "h", SERIE_DE_DATE(2025, 2, 5), "Piscine"},
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=5\r\n"
                "PRIORITY:1\r\nSUMMARY:Tr\xC3\xA8s important\r\n",
                "a!", SERIE_DE_DATE(2025, 2, 5), "Très important"},
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nPRIORITY:9\r\nSUMMARY:Peu important\r\n", "u",
                SERIE_DE_DATE(2025, 2, 5), "Peu important"},
        // Our own export: the exact code wins over the rule.
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nRRULE:FREQ=YEARLY\r\nX-RAPPELETTE-CODE:r\r\n"
                "SUMMARY:Virgule\\, point-virgule\\; barre \\\\\r\n",
                "r", SERIE_DE_DATE(2025, 2, 5), "Virgule, point-virgule; barre \\"},
        // Folded lines, and an alarm inside the event that is passed over.
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nSUMMARY:Un texte\r\n  pli\xC3\xA9\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nSUMMARY:alarme\r\nEND:VALARM\r\n",
                "u", SERIE_DE_DATE(2025, 2, 5), "Un texte plié"}));

struct Unexpressible {
    std::string body;
    int line;  // of the culprit
    std::string fragment;
};

class IcsUnexpressible : public ::testing::TestWithParam<Unexpressible> {};

TEST_P(IcsUnexpressible, IsReportedAndNotImported) {
    auto r = ics::read(calendar(vevent(GetParam().body)));
    EXPECT_TRUE(r.events.empty());
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(r.problems[0].line, GetParam().line);
    EXPECT_NE(r.problems[0].message.find(GetParam().fragment), std::string::npos)
        << r.problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IcsUnexpressible,
    ::testing::Values(
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=DAILY\r\nSUMMARY:x\r\n", 7, "FREQ=DAILY"},
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=WEEKLY;COUNT=5\r\nSUMMARY:x\r\n", 7,
                      "sans fin"},
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=YEARLY;UNTIL=20300101\r\nSUMMARY:x\r\n", 7,
                      "sans fin"},
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=MONTHLY;INTERVAL=2\r\nSUMMARY:x\r\n", 7,
                      "INTERVAL=2"},
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\nSUMMARY:x\r\n", 7,
                      "BYDAY=MO,WE"},
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=MONTHLY;BYDAY=2WE\r\nSUMMARY:x\r\n", 7,
                      "BYDAY=2WE"},
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=WEEKLY\r\nEXDATE:20250212\r\nSUMMARY:x\r\n",
                      8, "EXDATE"},
        Unexpressible{"DTSTART:20250205\r\nRRULE:FREQ=WEEKLY\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:x\r\n",
                      8, "plusieurs RRULE"},
        Unexpressible{"SUMMARY:x\r\n", 4, "sans DTSTART"},
        Unexpressible{"DTSTART:20250205\r\n", 4, "sans SUMMARY"},
        Unexpressible{"DTSTART:20250230\r\nSUMMARY:x\r\n", 6, "n'existe pas"},
        Unexpressible{"DTSTART:17000101\r\nSUMMARY:x\r\n", 6, "entre 1801 et 9999"},
        Unexpressible{"DTSTART:2025-02-05\r\nSUMMARY:x\r\n", 6, "AAAAMMJJ"}));

TEST(IcsRead, PassesOverCancelledEventsAndOtherComponents) {
    auto r = ics::read(calendar(
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\n"
        "END:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VTODO\r\nDTSTART:20250101\r\nSUMMARY:tâche\r\nEND:VTODO\r\n" +
        vevent("DTSTART:20250205\r\nSTATUS:CANCELLED\r\nSUMMARY:annulé\r\n") +
        vevent("DTSTART:20250206\r\nSUMMARY:gardé\r\n")));
    EXPECT_TRUE(r.problems.empty()) << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].text, "gardé");
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].message.find("CANCELLED"), std::string::npos);
}

struct Broken {
    std::string content;
    std::string fragment;
};

class IcsBroken : public ::testing::TestWithParam<Broken> {};

TEST_P(IcsBroken, IsRefusedWithAReason) {
    auto r = ics::read(GetParam().content);
    EXPECT_TRUE(r.events.empty());
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems[0].message.find(GetParam().fragment), std::string::npos)
        << r.problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IcsBroken,
    ::testing::Values(
        Broken{"date;code;texte\r\n", "ne commence pas par BEGIN:VCALENDAR"},
        Broken{"", "BEGIN:VCALENDAR manque"},
        Broken{"BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20250101\r\nSUMMARY:x\r\n",
               "s'arrête avant END:VEVENT"},
        Broken{"BEGIN:VCALENDAR\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", "ne ferme pas"},
        Broken{"BEGIN:VCALENDAR\r\n\x01\x02\x03\r\nEND:VCALENDAR\r\n", "octets binaires"},
        Broken{"BEGIN:VCALENDAR\r\nsans deux-points\r\nEND:VCALENDAR\r\n", "mal formée"},
        Broken{"BEGIN:VCALENDAR\r\n" + std::string(20, 'X') + ":" + std::string(5000, 'y') +
                   "\r\nEND:VCALENDAR\r\n",
               "octets"}));

TEST(IcsRead, BoundsNestingAndUnfolding) {
    std::string deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 50; ++i) deep += "BEGIN:X\r\n";
    auto r = ics::read(deep);
    ASSERT_FALSE(r.problems.empty());
    EXPECT_TRUE(r.stopped);
    // A property folded over many short lines still has a length limit.
    std::string folded = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:x";
    for (int i = 0; i < 500; ++i) folded += "\r\n " + std::string(70, 'y');
    folded += "\r\nDTSTART:20250101\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    auto f = ics::read(folded);
    ASSERT_FALSE(f.problems.empty());
    EXPECT_NE(f.problems[0].message.find("dépliée"), std::string::npos);
}

TEST(IcsWrite, FoldsLongLinesAndRoundTrips) {
    std::string long_text;
    for (int i = 0; i < 12; ++i) long_text += "éèà, ";  // multi-byte letters across the fold
    std::vector<ExportEvent> events{
        {1, SERIE_DE_DATE(2025, 2, 5), "a!", long_text, Recurrence::Yearly, true},
        {2, SERIE_DE_DATE(2025, 2, 6), "h", "Piscine; \\ fin", Recurrence::Weekly, false},
        {3, SERIE_DE_DATE(2025, 2, 7), "m", "Loyer", Recurrence::Monthly, false},
        {4, SERIE_DE_DATE(2025, 2, 8), "u", "Une fois", Recurrence::Once, false},
        {5, SERIE_DE_DATE(2025, 2, 9), "zz", "Code inconnu", Recurrence::Never, false},
        {6, 0, "h", "Série sans date", Recurrence::Weekly, false},
    };
    auto w = ics::write(events, "20250101T000000Z");
    // A line is at most 75 octets, and no UTF-8 sequence is split by a fold.
    std::size_t start = 0;
    while (start < w.text.size()) {
        std::size_t end = w.text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - start, 75u);
        if (end > start) {
            auto first = static_cast<unsigned char>(w.text[start]);
            EXPECT_FALSE((first & 0xC0) == 0x80 && w.text[start] != ' ');
            if (w.text[start] == ' ' && end > start + 1) {
                EXPECT_NE(static_cast<unsigned char>(w.text[start + 1]) & 0xC0, 0x80);
            }
        }
        start = end + 2;
    }
    ASSERT_EQ(w.problems.size(), 1u);
    EXPECT_EQ(w.problems[0].line, 6);
    auto r = ics::read(w.text);
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.events[i].serial, events[i].serial) << i;
        EXPECT_EQ(r.events[i].code, events[i].code) << i;
        EXPECT_EQ(r.events[i].text, events[i].text) << i;
    }
}

TEST(IcsWrite, WithoutOurCodeAnotherReaderGetsTheSameRule) {
    std::vector<ExportEvent> events{
        {1, SERIE_DE_DATE(2025, 2, 5), "A!", "x", Recurrence::Yearly, true},
        {2, SERIE_DE_DATE(2025, 2, 5), "H", "y", Recurrence::Weekly, false}};
    auto w = ics::write(events, "20250101T000000Z");
    std::string foreign;
    for (std::size_t s = 0; s < w.text.size();) {
        std::size_t e = w.text.find("\r\n", s);
        std::string line = w.text.substr(s, e - s);
        if (line.rfind("X-RAPPELETTE-CODE", 0) != 0) foreign += line + "\r\n";
        s = e + 2;
    }
    auto r = ics::read(foreign);
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].code, "a!");
    EXPECT_EQ(r.events[1].code, "h");
}

}  // namespace
}  // namespace agenda
