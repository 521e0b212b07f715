#include "formats/icalendar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "calendar/dates.h"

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

// `bytes` of text folded into lines of 75 octets: the rest of a long property.
std::string folded(std::size_t bytes) {
    std::string out;
    for (std::size_t done = 0; done < bytes; done += 74) {
        if (done > 0) out += "\r\n ";
        out += std::string(std::min<std::size_t>(74, bytes - done), 'd');
    }
    return out;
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
                "u", SERIE_DE_DATE(2025, 2, 5), "Un texte plié"},
        // A fold inside a UTF-8 character: the character is whole once unfolded.
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nSUMMARY:Un texte pli\xC3\r\n \xA9\r\n", "u",
                SERIE_DE_DATE(2025, 2, 5), "Un texte plié"},
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nSUMMARY:\xE2\x82\r\n \xAC \xF0\x9F\r\n \x98\r\n "
                "\x80\r\n",
                "u", SERIE_DE_DATE(2025, 2, 5), "€ 😀"},
        // An 11 KB description, folded as calendar programs write it, is of no use to the
        // agenda: the event is read without it.
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nDESCRIPTION:" + folded(11'000) +
                    "\r\nSUMMARY:Avec une longue description\r\n",
                "u", SERIE_DE_DATE(2025, 2, 5), "Avec une longue description"},
        // Our own code with the rule it was exported with.
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nRRULE:FREQ=WEEKLY\r\nX-RAPPELETTE-CODE:H!\r\n"
                "SUMMARY:x\r\n",
                "H!", SERIE_DE_DATE(2025, 2, 5), "x"},
        Mapping{"DTSTART;VALUE=DATE:20250205\r\nX-RAPPELETTE-CODE:zz\r\nSUMMARY:x\r\n", "zz",
                SERIE_DE_DATE(2025, 2, 5), "x"}));

struct Unexpressible {
    std::string body;
    int line;  // of the culprit
    std::string fragment;
    friend std::ostream& operator<<(std::ostream& os, const Unexpressible& c) {
        return os << c.fragment;
    }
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
        Unexpressible{"DTSTART:2025-02-05\r\nSUMMARY:x\r\n", 6, "AAAAMMJJ"},
        Unexpressible{"DTSTART:20250205T250000\r\nSUMMARY:x\r\n", 6, "cette heure n'existe pas"},
        // Our own code does not excuse a rule the agenda cannot keep, or one that says
        // otherwise (a calendar program changed it after the export).
        Unexpressible{
            "DTSTART:20250205\r\nX-RAPPELETTE-CODE:u\r\nRRULE:FREQ=DAILY\r\nSUMMARY:x\r\n", 8,
            "FREQ=DAILY"},
        Unexpressible{
            "DTSTART:20250205\r\nX-RAPPELETTE-CODE:a\r\nRRULE:FREQ=YEARLY;COUNT=3\r\nSUMMARY:x\r\n",
            8, "sans fin"},
        Unexpressible{
            "DTSTART:20250205\r\nX-RAPPELETTE-CODE:a\r\nRRULE:FREQ=YEARLY;UNTIL=20300101\r\n"
            "SUMMARY:x\r\n",
            8, "sans fin"},
        Unexpressible{"DTSTART:20250205\r\nX-RAPPELETTE-CODE:h\r\nRRULE:FREQ=WEEKLY\r\n"
                      "EXDATE:20250212\r\nSUMMARY:x\r\n",
                      9, "EXDATE"},
        Unexpressible{"DTSTART:20250205\r\nX-RAPPELETTE-CODE:u\r\nRDATE:20250212\r\nSUMMARY:x\r\n",
                      8, "RDATE"},
        Unexpressible{
            "DTSTART:20250205\r\nX-RAPPELETTE-CODE:u\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:x\r\n", 7,
            "l'évènement une seule fois, mais la ligne 8 (RRULE) dit chaque année"},
        Unexpressible{"DTSTART:20250205\r\nX-RAPPELETTE-CODE:h!\r\nRRULE:FREQ=MONTHLY\r\n"
                      "SUMMARY:x\r\n",
                      7, "chaque semaine, mais la ligne 8 (RRULE) dit chaque mois"},
        Unexpressible{"DTSTART:20250205\r\nX-RAPPELETTE-CODE:a\r\nSUMMARY:x\r\n", 7,
                      "l'absence de RRULE dit une seule fois"},
        Unexpressible{"DTSTART:20250205\r\nX-RAPPELETTE-CODE:zz\r\nRRULE:FREQ=YEARLY\r\n"
                      "SUMMARY:x\r\n",
                      7, "jamais"}));

// A line of an event that cannot be read takes the whole event with it: without its RRULE (or
// EXDATE, or STATUS) the rest would be imported as another event. The events around it are kept.
struct SpoiltLine {
    std::string line;      // inside the event, after its DTSTART and SUMMARY
    std::string fragment;  // of the line's own problem
    friend std::ostream& operator<<(std::ostream& os, const SpoiltLine& c) {
        return os << c.line.substr(0, 40);
    }
};

class IcsSpoiltEvent : public ::testing::TestWithParam<SpoiltLine> {};

TEST_P(IcsSpoiltEvent, IsLeftOutWhole) {
    auto r = ics::read(
        calendar(vevent("DTSTART;VALUE=DATE:20250101\r\nSUMMARY:avant\r\n") +
                 vevent("DTSTART;VALUE=DATE:20250205\r\nSUMMARY:x\r\n" + GetParam().line + "\r\n") +
                 vevent("DTSTART;VALUE=DATE:20250301\r\nSUMMARY:après\r\n")));
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0].text, "avant");
    EXPECT_EQ(r.events[1].text, "après");
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(r.problems[0].line, 13);
    EXPECT_NE(r.problems[0].message.find(GetParam().fragment), std::string::npos)
        << r.problems[0].message;
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].line, 9);
    EXPECT_NE(r.notes[0].message.find("lignes 9 à "), std::string::npos) << r.notes[0].message;
    EXPECT_NE(r.notes[0].message.find("n'est pas importé : sa ligne 13 est refusée"),
              std::string::npos)
        << r.notes[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IcsSpoiltEvent,
    ::testing::Values(SpoiltLine{"RRULE:FREQ=DAILY\x01", "octets binaires"},
                      SpoiltLine{"RRULE:FREQ=DAILY;X-NOTE=caf\xE9", "n'est pas en UTF-8"},
                      SpoiltLine{"RRULE:FREQ=DAILY;X-NOTE=" + std::string(5000, 'n'), "octets"},
                      SpoiltLine{"RRULE:FREQ=DAILY;X-NOTE=" + folded(9000),
                                 "la propriété RRULE dépasse 8192 octets"},
                      SpoiltLine{"RRULE FREQ=DAILY", "mal formée"},
                      SpoiltLine{"STATUS:CANCELLED\x7F", "octets binaires"},
                      SpoiltLine{"EXDATE:2025\xFF"
                                 "0212",
                                 "n'est pas en UTF-8"},
                      SpoiltLine{"X-RAPPELETTE-CODE:" + folded(9000), "X-RAPPELETTE-CODE dépasse"},
                      SpoiltLine{"END:VALARM", "ne ferme pas"}));

TEST(IcsRead, ANonUtf8CalendarIsNotTakenForASpreadsheet) {
    auto r = ics::read(calendar(vevent("DTSTART:20250205\r\nSUMMARY:caf\xE9\r\n")));
    EXPECT_TRUE(r.events.empty());
    ASSERT_FALSE(r.problems.empty());
    EXPECT_EQ(r.problems[0].line, 7);
    EXPECT_NE(r.problems[0].message.find("UTF-8"), std::string::npos) << r.problems[0].message;
    EXPECT_EQ(r.problems[0].message.find("CSV"), std::string::npos) << r.problems[0].message;
}

TEST(IcsRead, AnOversizePropertyIsRefusedOnlyWhereItMatters) {
    // Outside events, and inside an event for a property the agenda has no use for: a note.
    auto passed = ics::read(
        calendar("X-WR-CALDESC:" + folded(20'000) + "\r\n" +
                 vevent("DTSTART:20250205\r\nSUMMARY:x\r\nX-ALT-DESC:" + folded(9'000) + "\r\n")));
    EXPECT_TRUE(passed.problems.empty()) << passed.problems[0].message;
    EXPECT_EQ(passed.events.size(), 1u);
    ASSERT_EQ(passed.notes.size(), 2u);
    EXPECT_NE(passed.notes[0].message.find("X-WR-CALDESC dépasse 8192 octets"), std::string::npos)
        << passed.notes[0].message;
    EXPECT_NE(passed.notes[1].message.find("X-ALT-DESC"), std::string::npos);
    // The start, the text and the rule: refused.
    for (std::string name : {"DTSTART", "SUMMARY", "RRULE"}) {
        std::string body = "DTSTART:20250205\r\nSUMMARY:x\r\n";
        body += name + ":" + folded(9'000) + "\r\n";
        auto r = ics::read(calendar(vevent(body)));
        EXPECT_TRUE(r.events.empty()) << name;
        ASSERT_FALSE(r.problems.empty()) << name;
        EXPECT_NE(r.problems[0].message.find("la propriété " + name + " dépasse"),
                  std::string::npos)
            << r.problems[0].message;
    }
}

// A UTC start is an instant: the agenda's day is the one the user's clock showed then. The
// conversion is asked of the caller (the system's time zone in the editor), here fixed offsets.
std::optional<CivilTime> shifted(const CivilTime& utc, int hours) {
    std::int32_t serial = SERIE_DE_DATE(utc.year, utc.month, utc.day);
    int h = utc.hour + hours;
    while (h < 0) h += 24, --serial;
    while (h >= 24) h -= 24, ++serial;
    return CivilTime{static_cast<int>(rappelette::ANNEE_DE(serial)),
                     static_cast<int>(rappelette::MOIS_DE(serial)),
                     static_cast<int>(rappelette::JOUR_DE(serial)),
                     h,
                     utc.minute,
                     utc.second};
}
std::optional<CivilTime> sydney(const CivilTime& utc) { return shifted(utc, 10); }
std::optional<CivilTime> new_york(const CivilTime& utc) { return shifted(utc, -5); }
std::optional<CivilTime> unknown_zone(const CivilTime&) { return std::nullopt; }

struct UtcStart {
    std::string dtstart;
    LocalTimeOfUtc zone;
    std::int32_t serial;   // 0: refused
    std::string fragment;  // of the refusal
    friend std::ostream& operator<<(std::ostream& os, const UtcStart& c) { return os << c.dtstart; }
};

class IcsUtcStart : public ::testing::TestWithParam<UtcStart> {};

TEST_P(IcsUtcStart, LandsOnTheLocalDay) {
    auto r = ics::read(calendar(vevent(GetParam().dtstart + "\r\nSUMMARY:x\r\n")), GetParam().zone);
    if (GetParam().serial == 0) {
        EXPECT_TRUE(r.events.empty());
        ASSERT_FALSE(r.problems.empty());
        EXPECT_NE(r.problems[0].message.find(GetParam().fragment), std::string::npos)
            << r.problems[0].message;
        return;
    }
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].serial, GetParam().serial);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IcsUtcStart,
    ::testing::Values(
        UtcStart{"DTSTART:20250205T200000Z", sydney, SERIE_DE_DATE(2025, 2, 6), ""},
        UtcStart{"DTSTART:20250205T030000Z", new_york, SERIE_DE_DATE(2025, 2, 4), ""},
        UtcStart{"DTSTART:20251231T200000Z", sydney, SERIE_DE_DATE(2026, 1, 1), ""},
        UtcStart{"DTSTART:20250205T120000Z", new_york, SERIE_DE_DATE(2025, 2, 5), ""},
        // Local times, with or without a zone, and dates are taken as they are written.
        UtcStart{"DTSTART:20250205T200000", sydney, SERIE_DE_DATE(2025, 2, 5), ""},
        UtcStart{"DTSTART;TZID=Europe/Paris:20250205T233000", sydney, SERIE_DE_DATE(2025, 2, 5),
                 ""},
        UtcStart{"DTSTART;VALUE=DATE:20250205", new_york, SERIE_DE_DATE(2025, 2, 5), ""},
        UtcStart{"DTSTART:18010101T020000Z", new_york, 0, "sort de 1801 à 9999"},
        UtcStart{"DTSTART:20250205T200000Z", unknown_zone, 0, "ne se convertit pas"}));

// What the agenda has no field for is given with the event, for the import to keep in the text
// (the time of day) or to tell (the place, the alarms).
struct Extras {
    std::string body;  // after UID
    int minutes;
    std::vector<std::string> dropped;  // fragments, in order
    friend std::ostream& operator<<(std::ostream& os, const Extras& c) {
        return os << c.body.substr(0, 40);
    }
};

class IcsExtras : public ::testing::TestWithParam<Extras> {};

TEST_P(IcsExtras, AreGivenWithTheEvent) {
    auto r = ics::read(calendar(vevent(GetParam().body + "SUMMARY:x\r\n")), new_york);
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].minutes, GetParam().minutes);
    ASSERT_EQ(r.events[0].dropped.size(), GetParam().dropped.size());
    for (std::size_t i = 0; i < GetParam().dropped.size(); ++i) {
        EXPECT_NE(r.events[0].dropped[i].find(GetParam().dropped[i]), std::string::npos)
            << r.events[0].dropped[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IcsExtras,
    ::testing::Values(
        Extras{"DTSTART;VALUE=DATE:20250205\r\nDTEND;VALUE=DATE:20250206\r\n", -1, {}},
        Extras{"DTSTART;TZID=Europe/Paris:20250205T143000\r\n", 14 * 60 + 30, {}},
        Extras{"DTSTART;TZID=\"Romance Standard Time\":20250205T090500\r\n", 9 * 60 + 5, {}},
        Extras{"DTSTART:20250205T180000\r\n", 18 * 60, {}},
        // UTC: the local time, here five hours behind.
        Extras{"DTSTART:20250205T190000Z\r\n", 14 * 60, {}},
        Extras{"DTSTART:20250205T143000\r\nLOCATION:Cabinet Dupont\\, 3 rue des Lilas\r\n",
               14 * 60 + 30,
               {"son lieu (LOCATION « Cabinet Dupont, 3 rue des Lilas »)"}},
        Extras{"DTSTART;VALUE=DATE:20250205\r\nLOCATION:\r\n", -1, {}},  // an empty place
        Extras{"DTSTART;VALUE=DATE:20250205\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
               "TRIGGER:-PT15M\r\nEND:VALARM\r\nLOCATION:Mairie\r\n",
               -1,
               {"son lieu (LOCATION « Mairie »)", "son alarme (VALARM"}},
        Extras{"DTSTART;VALUE=DATE:20250205\r\nBEGIN:VALARM\r\nTRIGGER:-P1DT2H\r\nEND:VALARM\r\n"
               "BEGIN:VALARM\r\nTRIGGER;RELATED=START:-PT1H\r\nEND:VALARM\r\n",
               -1,
               {"ses alarmes (VALARM"}}));

TEST(IcsRead, NamesTheEventInItsProblemsAndCountsEventsNotLines) {
    auto r = ics::read(calendar(
        // Two problems, one event.
        vevent("DTSTART:20250205\r\nSUMMARY:Piscine\r\nRRULE:FREQ=DAILY\r\nEXDATE:20250206\r\n") +
        vevent("DTSTART:20250206\r\nSUMMARY:Chorale\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n") +
        vevent("SUMMARY:Sans date\r\n") + vevent("DTSTART:20250207\r\n") +
        // A line that cannot be read leaves its event out whole.
        vevent("DTSTART:20250208\r\nSUMMARY:Ab\\nimé\r\nRRULE:FREQ=DAILY\x01\r\n") +
        vevent("DTSTART:20250209\r\nSUMMARY:Gardé\r\n")));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.refused_events, 5u);
    ASSERT_GE(r.problems.size(), 5u);
    std::stable_sort(r.problems.begin(), r.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    EXPECT_NE(r.problems[0].message.find("« Piscine » du 05/02/2025 : RRULE FREQ=DAILY"),
              std::string::npos)
        << r.problems[0].message;
    EXPECT_NE(r.problems[1].message.find("« Piscine » du 05/02/2025 : EXDATE"), std::string::npos)
        << r.problems[1].message;
    EXPECT_NE(r.problems[2].message.find("« Chorale » du 06/02/2025 : RRULE COUNT=3"),
              std::string::npos)
        << r.problems[2].message;
    EXPECT_NE(r.problems[3].message.find("« Sans date » (sans date) : VEVENT sans DTSTART"),
              std::string::npos)
        << r.problems[3].message;
    EXPECT_NE(r.problems[4].message.find("l'évènement du 07/02/2025 : VEVENT sans SUMMARY"),
              std::string::npos)
        << r.problems[4].message;
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].message.find("est refusée (« Ab imé » du 08/02/2025)"), std::string::npos)
        << r.notes[0].message;
}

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

TEST(IcsWrite, EscapesLineEndsAndLeavesOutOtherControls) {
    std::vector<ExportEvent> events{
        {1, SERIE_DE_DATE(2025, 2, 5), "u", "deux\nlignes", Recurrence::Once, false},
        {2, SERIE_DE_DATE(2025, 2, 5), "u", "a\r\nb\rc", Recurrence::Once, false},
        {3, SERIE_DE_DATE(2025, 2, 5), "u", "\x1B[2Jeffacé", Recurrence::Once, false},
        {4, SERIE_DE_DATE(2025, 2, 5), "u", "tab\tulation", Recurrence::Once, false},
    };
    auto w = ics::write(events, "20250101T000000Z");
    EXPECT_NE(w.text.find("SUMMARY:deux\\nlignes\r\n"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("SUMMARY:a\\nb\\nc\r\n"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("SUMMARY:tab\tulation\r\n"), std::string::npos) << w.text;
    EXPECT_EQ(w.text.find('\x1B'), std::string::npos);
    ASSERT_EQ(w.problems.size(), 1u);
    EXPECT_EQ(w.problems[0].line, 3);
    EXPECT_NE(w.problems[0].message.find("(U+001B)"), std::string::npos) << w.problems[0].message;
    // The file itself reads back: one line per property, the line ends inside the texts.
    auto r = ics::read(w.text);
    EXPECT_TRUE(r.problems.empty()) << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0].text, "deux\nlignes");
    EXPECT_EQ(r.events[1].text, "a\nb\nc");
}

}  // namespace
}  // namespace agenda
