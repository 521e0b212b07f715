// Calendars as other programs write them, imported end to end: what the agenda keeps of each
// event, and what the import says it left out, naming the event.

#include "editor_fixture.h"

namespace agenda {
namespace {

struct Program {
    std::string name;
    std::string file;
    std::vector<std::string> listed;  // two fragments of each line of the listing, in order
    std::vector<std::string> said;    // fragments of the messages
    friend std::ostream& operator<<(std::ostream& os, const Program& p) { return os << p.name; }
};

class OtherPrograms : public EditorTest, public ::testing::WithParamInterface<Program> {};

TEST_P(OtherPrograms, KeepWhatTheAgendaHoldsAndTellTheRest) {
    write_file("agenda.ics", GetParam().file);
    const std::string name = path_text(file("agenda.ics"));
    auto r = editor({"importer", name});
    ASSERT_EQ(r.code, kSuccess) << r.err;
    // At full width: one line per event, whatever the length of its text.
    const auto l = lines_of(editor({"lister", "--large"}).out);
    ASSERT_EQ(l.size(), GetParam().listed.size() / 2 + 1) << editor({"lister", "--large"}).out;
    for (std::size_t i = 0; i < GetParam().listed.size(); ++i) {
        EXPECT_TRUE(contains(l[i / 2 + 1], GetParam().listed[i])) << l[i / 2 + 1];
    }
    for (const auto& s : GetParam().said) EXPECT_TRUE(contains(r.err, s)) << r.err;
    if (GetParam().said.empty()) {
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;  // the summary alone
    }
    // The same file again adds nothing: what was kept is recognised.
    auto again = editor({"importer", name});
    EXPECT_TRUE(contains(again.err, "0 évènement(s) importé(s)")) << again.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, OtherPrograms,
    ::testing::Values(
        // A web calendar: time zone block, local times with TZID, a place, an alarm.
        Program{"web",
                "BEGIN:VCALENDAR\r\nPRODID:-//Web Calendar//FR\r\nVERSION:2.0\r\n"
                "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nX-WR-CALNAME:Perso\r\n"
                "X-WR-TIMEZONE:Europe/Paris\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\n"
                "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
                "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                "BEGIN:VEVENT\r\nDTSTART;TZID=Europe/Paris:20250312T143000\r\n"
                "DTEND;TZID=Europe/Paris:20250312T153000\r\nDTSTAMP:20250301T101010Z\r\n"
                "UID:5kq9@example.com\r\nCREATED:20250301T101010Z\r\nDESCRIPTION:\r\n"
                "LAST-MODIFIED:20250301T101010Z\r\nLOCATION:Cabinet Dupont\\, 3 rue des Lilas\r\n"
                "SEQUENCE:0\r\nSTATUS:CONFIRMED\r\nSUMMARY:kin\xC3\xA9\r\nTRANSP:OPAQUE\r\n"
                "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:This is an event reminder\r\n"
                "TRIGGER:-P0DT0H30M0S\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                {"12/03/2025  u ", "14 h 30 — kiné"},
                {"agenda.ics, ligne 18 : « kiné » du 12/03/2025 : l'agenda le garde sans son "
                 "lieu (LOCATION « Cabinet Dupont, 3 rue des Lilas »), sans son alarme (VALARM"}},
        // A desktop mail program: all-day, a yearly rule restating its start, a language
        // parameter, a middling priority, its own properties.
        Program{"desktop_mail",
                "BEGIN:VCALENDAR\r\nPRODID:-//Desktop Mail 16.0//FR\r\nVERSION:2.0\r\n"
                "METHOD:PUBLISH\r\nX-MS-OLK-FORCEINSPECTOROPEN:TRUE\r\n"
                "BEGIN:VEVENT\r\nCLASS:PUBLIC\r\nCREATED:20250101T080000Z\r\n"
                "DTEND;VALUE=DATE:20250715\r\nDTSTAMP:20250101T080000Z\r\n"
                "DTSTART;VALUE=DATE:20250714\r\nPRIORITY:5\r\n"
                "RRULE:FREQ=YEARLY;BYMONTHDAY=14;BYMONTH=7\r\nSEQUENCE:0\r\n"
                "SUMMARY;LANGUAGE=fr-fr:F\xC3\xAAte nationale\r\nTRANSP:TRANSPARENT\r\n"
                "UID:040000008200E00074C5B7101A82E008\r\nX-MICROSOFT-CDO-BUSYSTATUS:FREE\r\n"
                "X-MICROSOFT-CDO-ALLDAYEVENT:TRUE\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nDTSTART;TZID=\"Romance Standard Time\":20250310T090000\r\n"
                "SUMMARY:Point d'\xC3\xA9quipe\r\nRRULE:FREQ=WEEKLY;BYDAY=MO;INTERVAL=1;WKST=MO\r\n"
                "PRIORITY:1\r\nLOCATION:\r\nUID:2\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                {"14/07/2025  a ", "Fête nationale", "10/03/2025  h! ", "9 h — Point d'équipe"},
                {}},
        // A phone's calendar: folded lines, one of them inside a character, accents written
        // as a letter and a mark, a narrow no-break space, an emoji.
        Program{"phone",
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone Inc.//Calendar 17.0//FR\r\n"
                "BEGIN:VEVENT\r\nUID:A1B2\r\nDTSTART;VALUE=DATE:20250312\r\n"
                "RRULE:FREQ=YEARLY\r\n"
                "SUMMARY:Anniversaire d\xE2\x80\x99\xC3\r\n \x89lodie \xF0\x9F\x8E\x89\r\n"
                "X-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:C3D4\r\nDTSTART;TZID=Europe/Paris:20250305T183000\r\n"
                "RRULE:FREQ=WEEKLY;BYDAY=WE\r\n"
                "SUMMARY:Re\xCC\x81pe\xCC\x81tition de la chorale de l\xE2\x80\x99\xC3\xA9"
                "cole\xE2\x80\xAF: salle polyvalente\\, 1er \xC3\xA9tage\r\n"
                "END:VEVENT\r\nEND:VCALENDAR\r\n",
                {"12/03/2025  a ", "Anniversaire d’Élodie", "05/03/2025  h ",
                 "18 h 30 — Répétition de la chorale de l’école\xC2\xA0: salle polyvalente, 1er"},
                {"« Anniversaire d’Élodie 🎉 » du 12/03/2025 : l'agenda le garde sans « 🎉 » "
                 "(U+1F389)"}},
        // A mail program's calendar add-on: a monthly rule, escaped commas and semicolons, an
        // alarm tied to the start a day ahead (the event's day of notice), categories.
        Program{"mail_addon",
                "BEGIN:VCALENDAR\r\nPRODID:-//Mail Add-on//Calendar 115//FR\r\nVERSION:2.0\r\n"
                "BEGIN:VEVENT\r\nCREATED:20250101T000000Z\r\nUID:7f3c\r\n"
                "SUMMARY:Loyer\\, charges\\; eau\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=5\r\n"
                "DTSTART;VALUE=DATE:20250105\r\nDTEND;VALUE=DATE:20250106\r\n"
                "CATEGORIES:Maison\r\nX-MOZ-GENERATION:1\r\nBEGIN:VALARM\r\n"
                "ACTION:DISPLAY\r\nTRIGGER;RELATED=START:-P1D\r\nDESCRIPTION:Rappel\r\n"
                "END:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                {"05/01/2025  m-1 ", "Loyer, charges; eau"},
                {}},
        // A small program writing LF line ends, a line end inside a text, a high priority.
        Program{"lf_lines",
                "BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Petit//FR\nBEGIN:VEVENT\n"
                "DTSTART:20250206\nSUMMARY:Appeler maman\\nce soir\nPRIORITY:1\nUID:9\n"
                "END:VEVENT\nEND:VCALENDAR\n",
                {"06/02/2025  u! ", "Appeler maman ce soir"},
                {}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(EditorTest, TheReportCountsEventsNotLines) {
    std::string events;
    for (int i = 1; i <= 5; ++i) {
        // Each event has two lines the agenda cannot say.
        events += "BEGIN:VEVENT\r\nDTSTART:2025020" + std::to_string(i) + "\r\nSUMMARY:Cours " +
                  std::to_string(i) + "\r\nRRULE:FREQ=DAILY\r\nEXDATE:20250210\r\nEND:VEVENT\r\n";
    }
    events += "BEGIN:VEVENT\r\nDTSTART:20250301\r\nSUMMARY:Gardé\r\nEND:VEVENT\r\n";
    write_file("cours.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + events + "END:VCALENDAR\r\n");
    const std::string name = path_text(file("cours.ics"));
    auto r = editor({"importer", name});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(contains(r.err,
                         "rien n'a été importé : 5 évènements refusés ; corrigez-les, ou "
                         "importez le reste avec --partiel."))
        << r.err;
    EXPECT_TRUE(contains(r.err, name + ", ligne 6 : « Cours 1 » du 01/02/2025 : RRULE FREQ=DAILY"))
        << r.err;
    auto p = editor({"importer", name, "--partiel"});
    EXPECT_EQ(p.code, kSuccess);
    EXPECT_TRUE(contains(p.err, "1 évènement(s) importé(s) de " + name +
                                    " (enregistrement 1), 5 évènements refusés"))
        << p.err;
}

}  // namespace
}  // namespace agenda
