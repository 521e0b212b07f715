/*
 * Checks the agenda's CSV in both directions, and the two stream layers that work below whole
 * texts. Reading turns text into events, numbered problems and notes; writing turns events into
 * text and can list those it left out. The round-trip tests feed the writer's output back to the
 * reader, so a change to quoting, to the apostrophe guard or to the "serie:" form has to be made
 * on both sides. The line reader and the UTF-16 decoder are run on texts of many kilobytes, since
 * their faults would show at the edges of the pieces they read.
 */
#include "formats/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

#include "calendar/dates.h"
#include "formats/lines.h"

namespace agenda {
namespace {

using rappelette::SERIE_DE_DATE;

TEST(CsvRead, ReadsWhatASpreadsheetWrites) {
    // The literals are split after some \x escapes on purpose: a hex escape takes in all the hex
    // digits that follow, so the "D" of Date or the "a" of Léa would become part of the byte.
    auto r = csv::read(
        "\xEF\xBB\xBF"
        "Date;Code;Texte\r\n"
        "05/02/2025;a!;Anniversaire de L\xC3\xA9"
        "a\r\n"
        "\r\n"
        "2025-03-01 ; h ; \"Piscine; puis \"\"goûter\"\"\"\r\n"
        "serie:0;h;Tous les dimanches;;\r\n"
        "01/04/2025;\" u\";  blancs gardés entre guillemets seulement  \n"
        "02/04/2025;m;");
    // The streamed text is evaluated only when the check fails, that is when problems[0] exists.
    // The same form is used in the tests below.
    EXPECT_TRUE(r.problems.empty()) << r.problems[0].line << ": " << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 5u);
    EXPECT_EQ(r.events[0].line, 2);
    EXPECT_EQ(r.events[0].serial, SERIE_DE_DATE(2025, 2, 5));
    EXPECT_EQ(r.events[0].code, "a!");
    EXPECT_EQ(r.events[0].text, "Anniversaire de Léa");
    EXPECT_EQ(r.events[1].line, 4);
    EXPECT_EQ(r.events[1].code, "h");
    EXPECT_EQ(r.events[1].text, "Piscine; puis \"goûter\"");
    // "serie:" gives the stored number directly instead of a date. The two empty fields that end
    // this line are tolerated, while a fourth field with content is refused in the table below.
    EXPECT_EQ(r.events[2].serial, 0);
    // Blanks inside quotes are kept, as in " u"; those around an unquoted field are dropped, as
    // the text of the same line shows.
    EXPECT_EQ(r.events[3].code, " u");
    EXPECT_EQ(r.events[3].text, "blancs gardés entre guillemets seulement");
    // The last line has no line end and an empty text, and is still an event.
    EXPECT_EQ(r.events[4].text, "");
}

struct BadLine {
    std::string content;
    int line;
    std::string fragment;
};

class CsvBadLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(CsvBadLine, IsReportedWithItsNumber) {
    auto r = csv::read(GetParam().content);
    ASSERT_FALSE(r.problems.empty());
    // Just the first problem is compared, so a case may give further ones.
    EXPECT_EQ(r.problems[0].line, GetParam().line);
    EXPECT_NE(r.problems[0].message.find(GetParam().fragment), std::string::npos)
        << r.problems[0].message;
}

// The line of null and control bytes needs its length, 16 (13 characters and 3 bytes), or the
// string would stop at the null. The over-long line is 13 + 5000 = 5013 bytes, the number its
// message must quote.
INSTANTIATE_TEST_SUITE_P(
    Table, CsvBadLine,
    ::testing::Values(BadLine{"date;code;texte\n31/02/2025;u;x\n", 2, "cette date n'existe pas"},
                      BadLine{"01/01/2025;u;x\n01/01/2025;u\n", 2, "2 champs au lieu de 3"},
                      BadLine{"01/01/2025;u;a;b\n", 1, "guillemets un texte qui contient « ; »"},
                      BadLine{"01/01/2025;u;\"ouvert\n", 1, "n'est pas refermé"},
                      BadLine{"01/01/2025;u;\"fin\" reste\n", 1, "suit un guillemet fermant"},
                      BadLine{"01/01/2025;u;caf\xE9\n", 1, "n'est pas en UTF-8"},
                      BadLine{std::string("01/01/2025;u;\0\x01\x02", 16), 1, "octets binaires"},
                      BadLine{"serie:x;h;x\n", 1, "série"},
                      BadLine{"01/01/2025;u;" + std::string(5000, 'x') + "\n", 1, "5013 octets"}));

// The years a spreadsheet writes: four digits, or two with date recognition on (a fixed pivot:
// 00-69 are 20xx, 70-99 are 19xx); any other count is refused with what is expected.
struct YearForm {
    std::string date;
    std::int32_t serial;  // 0: refused
    std::string fragment;
    friend std::ostream& operator<<(std::ostream& os, const YearForm& y) { return os << y.date; }
};

class CsvYearForm : public ::testing::TestWithParam<YearForm> {};

TEST_P(CsvYearForm, IsReadWithThePivot) {
    auto r = csv::read(GetParam().date + ";u;x\r\n");
    // Zero marks a refusal in this table, so a date whose serial is 0 could not be listed as
    // accepted.
    if (GetParam().serial == 0) {
        EXPECT_TRUE(r.events.empty());
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_NE(r.problems[0].message.find(GetParam().fragment), std::string::npos)
            << r.problems[0].message;
        return;
    }
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].serial, GetParam().serial);
}

// The pivot is applied before the date is checked: 29/02/99 is in 1999, which has no such day,
// while 29/02/00 is in 2000, which has. The pairs 69 and 70 stand on both sides of the pivot and
// give 2069 and 1970.
INSTANTIATE_TEST_SUITE_P(Table, CsvYearForm,
                         ::testing::Values(YearForm{"12/10/87", SERIE_DE_DATE(1987, 10, 12), ""},
                                           YearForm{"14/7/25", SERIE_DE_DATE(2025, 7, 14), ""},
                                           YearForm{"1/1/00", SERIE_DE_DATE(2000, 1, 1), ""},
                                           YearForm{"31/12/69", SERIE_DE_DATE(2069, 12, 31), ""},
                                           YearForm{"01/01/70", SERIE_DE_DATE(1970, 1, 1), ""},
                                           YearForm{"29/02/99", 0, "cette date n'existe pas"},
                                           YearForm{"29/02/00", SERIE_DE_DATE(2000, 2, 29), ""},
                                           YearForm{" 05/02/2025 ", SERIE_DE_DATE(2025, 2, 5), ""},
                                           YearForm{"2025-02-05", SERIE_DE_DATE(2025, 2, 5), ""},
                                           YearForm{"5/2/025", 0, "l'année doit avoir 4 chiffres"},
                                           YearForm{"5/2/5", 0, "de 70 à 99 pour 1970 à 1999"},
                                           YearForm{"05/02/1800", 0, "entre 1801 et 9999"},
                                           YearForm{"32/01/25", 0, "cette date n'existe pas"},
                                           YearForm{"05/13/25", 0, "cette date n'existe pas"}));

// A first line of column names, as a user types them or a spreadsheet keeps them, is left out
// (said so, unless it is the export's own); whatever the separator, it is still found.
struct HeaderLine {
    std::string first;  // the line, before "05/02/2025<sep>a<sep>Anniversaire"
    char sep;
    bool noted;  // a note says it was left out
    friend std::ostream& operator<<(std::ostream& os, const HeaderLine& h) { return os << h.first; }
};

class CsvHeaderLine : public ::testing::TestWithParam<HeaderLine> {};

TEST_P(CsvHeaderLine, IsLeftOut) {
    const char sep = GetParam().sep;
    const std::string row = std::string("05/02/2025") + sep + "a" + sep + "Anniversaire";
    // The byte order mark comes before the names, so it must be taken off before the first name is
    // recognised or quoted in the note.
    auto r = csv::read("\xEF\xBB\xBF" + GetParam().first + "\r\n" + row + "\r\n");
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].line, 2);
    EXPECT_EQ(r.events[0].text, "Anniversaire");
    if (GetParam().noted) {
        ASSERT_EQ(r.notes.size(), 1u);
        EXPECT_EQ(r.notes[0].line, 1);
        std::string shown = GetParam().first;  // tabs shown as blanks
        std::replace(shown.begin(), shown.end(), '\t', ' ');
        EXPECT_NE(r.notes[0].message.find("« " + shown + " » est une ligne d'en-tête"),
                  std::string::npos)
            << r.notes[0].message;
    } else {
        EXPECT_TRUE(r.notes.empty()) << r.notes[0].message;
    }
}

// The export's own names pass without a note in either case of letters and with a comma as well.
// In the quoted heading the comma of "Quoi, où" is text and must not be taken for the separator.
INSTANTIATE_TEST_SUITE_P(Table, CsvHeaderLine,
                         ::testing::Values(HeaderLine{"date;code;texte", ';', false},
                                           HeaderLine{"Date;Code;Texte", ';', false},
                                           HeaderLine{"Jour;Répétition;Description", ';', true},
                                           HeaderLine{"Jour,Répétition,Description", ',', true},
                                           HeaderLine{"Jour\tRépétition\tDescription", '\t', true},
                                           HeaderLine{"Date;Type;Libellé;;", ';', true},
                                           HeaderLine{"\"Date de l'évènement\";Code;\"Quoi, où\"",
                                                      ';', true},
                                           HeaderLine{"date,code,texte", ',', false}));

// These first lines resemble events with a mistyped date. Taking them for headings would drop an
// event with no more than a note, so they must be reported.
TEST(CsvRead, AFirstLineThatIsNoHeaderIsStillAProblem) {
    for (std::string first : {"serie:x;h;x", "5 février;a;x", "32/01/2025;u;x"}) {
        auto r = csv::read(first + "\n05/02/2025;a;x\n");
        ASSERT_EQ(r.problems.size(), 1u) << first;
        EXPECT_EQ(r.problems[0].line, 1);
        EXPECT_TRUE(r.notes.empty()) << first;
    }
    // A second line of names is no header: only the first line may be one.
    auto r = csv::read("Jour;Code;Texte\nJour;Code;Texte\n");
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].line, 2);
}

TEST(CsvRead, AWorkbookIsToldOnceForWhatItIs) {
    // The lengths 8 and 10 are given because the bytes contain nulls, at which a plain literal
    // would end.
    for (std::string head : {std::string("PK\x03\x04\x14\0\x06\0", 8),
                             std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10)}) {
        std::string bytes = head;
        // Since 7 and 256 share no factor, the filler runs through all the byte values, line feeds
        // included. Read as text it would be many bad lines, yet one problem is expected.
        for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 % 256);
        auto r = csv::read(bytes);
        EXPECT_TRUE(r.events.empty());
        EXPECT_TRUE(r.stopped);
        ASSERT_EQ(r.problems.size(), 1u);
        EXPECT_EQ(r.problems[0].line, 0);
        EXPECT_NE(r.problems[0].message.find("c'est un classeur : enregistrez-le en CSV"),
                  std::string::npos)
            << r.problems[0].message;
    }
}

TEST(CsvRead, StopsAfterTooManyProblems) {
    std::string junk;
    // The 1000 lines have to stay more than kMaxProblems, or the reading would reach the end
    // without being stopped.
    for (int i = 0; i < 1000; ++i) junk += "pas une date;u;x\n";
    auto r = csv::read(junk);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.problems.size(), kMaxProblems);
    EXPECT_TRUE(r.events.empty());
}

TEST(CsvRead, ALineBeyondTheLimitIsAProblemOfItsOwnWithItsWholeLength) {
    auto r = csv::read(std::string(5u << 20, 'x') + "\n01/01/2025;u;après");
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0].line, 1);
    EXPECT_NE(r.problems[0].message.find("5242880 octets"), std::string::npos);
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].line, 2);
}

// Lines read a piece at a time come out as the whole text split at its line ends would give
// them, whatever falls on the edges of the pieces: a CR before its LF, a line longer than the
// limit, an empty line, a last line without an end.
TEST(LineReaderTest, GivesTheLinesOfTheWholeTextAcrossPieces) {
    // The lengths are laid out around 64 KiB. With LF ends the first two lines take 1 + 11 = 12
    // bytes, so the piece - 12 letters of the third end at byte 65535, counted from 0, and its LF
    // opens the next 64 KiB.
    const std::size_t piece = 64 * 1024;
    std::vector<std::string> lines;
    for (std::size_t len :
         {std::size_t{0}, std::size_t{10}, piece - 12, std::size_t{1}, kMaxLineBytes,
          kMaxLineBytes + 1, std::size_t{3 * piece}, std::size_t{0}, piece - 1, std::size_t{7}}) {
        std::string l;
        // The letters follow one another, so a part that is lost, repeated or out of place changes
        // the text and not just its length.
        for (std::size_t i = 0; i < len; ++i) l.push_back(static_cast<char>('a' + i % 26));
        lines.push_back(l);
    }
    for (const char* end : {"\n", "\r\n"}) {
        std::string text;
        for (const auto& l : lines) text += l + end;
        text += "fin";  // no line end
        std::istringstream in(text);
        LineReader reader(in);
        ReadResult r;
        ASSERT_TRUE(reader.start(r));
        TextLine line{};
        // One turn more than there are entries in lines: the extra one is "fin", which has no line
        // end.
        for (std::size_t i = 0; i <= lines.size(); ++i) {
            const std::string want = i < lines.size() ? lines[i] : "fin";
            ASSERT_TRUE(reader.next(line)) << i;
            EXPECT_EQ(line.number, static_cast<int>(i) + 1);
            // The length is that of the whole line without its end, CR included in that end, even
            // when the text handed out is cut.
            EXPECT_EQ(line.length, want.size()) << i;
            // A long line is cut to one byte more than the limit, which is enough to tell it from
            // a line of exactly kMaxLineBytes. For a shorter line substr gives all of it.
            EXPECT_EQ(line.text, std::string_view(want).substr(0, kMaxLineBytes + 1)) << i;
        }
        EXPECT_FALSE(reader.next(line));
        // next() has just returned false; this tells the normal end of the input from a read
        // error.
        EXPECT_FALSE(reader.failed());
    }
}

// UTF-16 read as a stream gives the UTF-8 of its characters, whatever falls on the edges of the
// pieces (a surrogate pair split by one, either byte order), and stops at damage.
TEST(Utf16DecoderTest, GivesWhatTheWholeConversionGives) {
    // The characters written, as UTF-16 units and as the UTF-8 expected of them.
    struct Char {
        // One unit, or two for a character beyond U+FFFF: 0xD83D and 0xDD14 give 0x10000 + (0x3D
        // << 10) + 0x114 = 0x1F514.
        std::vector<unsigned> units;
        const char* utf8;
    };
    const Char bell{{0xD83D, 0xDD14}, "\xF0\x9F\x94\x94"};  // U+1F514
    const Char e_acute{{0xE9}, "\xC3\xA9"};
    const Char newline{{'\n'}, "\n"};
    for (bool little : {true, false}) {
        // The decoder passes the byte order mark on as its UTF-8 form, so the expected text starts
        // with one too.
        std::string text = little ? "\xFF\xFE" : "\xFE\xFF";
        std::string expected = "\xEF\xBB\xBF";
        auto unit = [&](unsigned u) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            text += little ? std::string{lo, hi} : std::string{hi, lo};
        };
        for (unsigned i = 0; i < 70000; ++i) {
            // Char keeps a bare pointer, so this string has to live as long as the ascii entry
            // that points into it.
            const std::string letter(1, static_cast<char>('a' + i % 26));
            const Char ascii{{static_cast<unsigned>('a' + i % 26)}, letter.c_str()};
            // The tests are tried from left to right: 0 gives a line feed, 1 gives "b", 3 the
            // bell, 6 the é. At 150 the bell wins, although 150 is a multiple of 50.
            const Char& c = i % 7 == 3 ? bell : i % 50 == 0 ? newline : i % 3 ? ascii : e_acute;
            for (unsigned u : c.units) unit(u);
            expected += c.utf8;
        }
        std::istringstream source(text);
        Utf16Decoder decoder(source);
        std::istream in(&decoder);
        std::string streamed{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(streamed, expected);
        EXPECT_TRUE(decoder.fault().empty());
        // Going back must also reset the decoder: the second reading has to equal the first from
        // its byte order mark on.
        in.clear();
        in.seekg(0);  // read again from the start, as the import does
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);

        // The last unit is replaced by a null character, so that the low surrogate added next has
        // no high one before it.
        text[text.size() - 1] = text[text.size() - 2] = '\0';
        unit(0xDC00);  // a lone low surrogate at the very end
        std::istringstream damaged(text);
        Utf16Decoder bad(damaged);
        std::istream in_bad(&bad);
        // The text is read to its end before fault() is asked, because damage is found while
        // decoding. The message counts bytes from 1, so a unit that starts at index size - 2 is
        // reported as byte size - 1.
        std::string rest{std::istreambuf_iterator<char>(in_bad), {}};
        EXPECT_EQ(bad.fault(), "le fichier UTF-16 est abîmé à l'octet " +
                                   std::to_string(text.size() - 1) +
                                   " ; enregistrez-le à nouveau, en UTF-8 de préférence");
    }
}

TEST(CsvWrite, QuotesOnlyWhatNeedsIt) {
    std::vector<ExportEvent> events{
        {1, SERIE_DE_DATE(2025, 2, 5), "a!", "Anniversaire", Recurrence::Yearly, true},
        {2, 0, "h", "Piscine; puis \"goûter\"", Recurrence::Weekly, false},
        {3, SERIE_DE_DATE(2025, 1, 1), " u", " blanc devant", Recurrence::Never, false},
    };
    // Quotes appear around a separator, a quote or a blank at the edge, and inner quotes are
    // doubled. A serial of 0 is written as "serie:0". The number, the recurrence and the
    // importance flag have no column of their own.
    EXPECT_EQ(csv::write(events),
              "date;code;texte\r\n"
              "05/02/2025;a!;Anniversaire\r\n"
              "serie:0;h;\"Piscine; puis \"\"goûter\"\"\"\r\n"
              "01/01/2025;\" u\";\" blanc devant\"\r\n");
}

// A cell a spreadsheet would evaluate (= + @, or a minus before anything but a blank) is written
// behind an apostrophe, which the import takes off again; every other text is left as it is.
TEST(CsvWrite, GuardsWhatASpreadsheetWouldTakeForAFormulaAndReadsItBack) {
    struct Case {
        std::string text, written;
    };
    // A text that already starts with an apostrophe and a formula sign gets a second apostrophe,
    // so that taking one off gives "'=déjà" back. "'apostrophe" needs none, as no formula sign
    // follows. A lone "-" and "- liste" are left alone too.
    const Case cases[] = {
        {"=1+1", "'=1+1"},
        {"+33 6 12", "'+33 6 12"},
        {"@SOMME(A1)", "'@SOMME(A1)"},
        {"-2+3", "'-2+3"},
        {"- liste", "- liste"},
        {"-", "-"},
        {"'=déjà", "''=déjà"},
        {"'apostrophe", "'apostrophe"},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The same string is tried as a text and as a code, since both columns need the guard. The
        // empty one is not tried as a code and "u" takes its place.
        std::vector<ExportEvent> events{
            {1, SERIE_DE_DATE(2025, 1, 1), "u", c.text, Recurrence::Once, false},
            {2, SERIE_DE_DATE(2025, 1, 2), c.text.empty() ? "u" : c.text, "x", Recurrence::Never,
             false},
        };
        const std::string out = csv::write(events);
        EXPECT_NE(out.find("01/01/2025;u;" + c.written + "\r\n"), std::string::npos) << out;
        auto r = csv::read(out);
        ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
        ASSERT_EQ(r.events.size(), 2u);
        EXPECT_EQ(r.events[0].text, c.text);
        EXPECT_EQ(r.events[1].code, events[1].code);
    }
}

TEST(CsvRoundTrip, GivesBackEveryEvent) {
    // These are the edges of what must survive: the first and last accepted years, a negative
    // serial, which has no date form, a text made of separators, an unknown code, and "date", a
    // heading's word, used as a code.
    std::vector<ExportEvent> events{
        {1, SERIE_DE_DATE(1801, 1, 1), "u", "premier jour", Recurrence::Once, false},
        {2, SERIE_DE_DATE(9999, 12, 31), "m!", "\"guillemets\"", Recurrence::Monthly, true},
        {3, -17, "h", "série négative", Recurrence::Weekly, false},
        {4, SERIE_DE_DATE(2024, 2, 29), "xyz", ";;;", Recurrence::Never, false},
        {5, SERIE_DE_DATE(2024, 2, 29), "date", "", Recurrence::Never, false},
    };
    auto r = csv::read(csv::write(events));
    ASSERT_TRUE(r.problems.empty()) << r.problems[0].message;
    // The sizes have to agree before the loop uses one index for both lists.
    ASSERT_EQ(r.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(r.events[i].serial, events[i].serial) << i;
        EXPECT_EQ(r.events[i].code, events[i].code) << i;
        EXPECT_EQ(r.events[i].text, events[i].text) << i;
    }
}

TEST(CsvWrite, LeavesOutWhatCouldNotBeReadBack) {
    std::vector<ExportEvent> events{
        {1, SERIE_DE_DATE(2025, 2, 5), "u", "deux\nlignes", Recurrence::Once, false},
        {2, SERIE_DE_DATE(2025, 2, 5), "u", "gardé", Recurrence::Once, false},
        {3, SERIE_DE_DATE(2025, 2, 5), "u", "retour\rchariot", Recurrence::Once, false},
        {4, SERIE_DE_DATE(2025, 2, 5), "u\x1B", "échappement dans le code", Recurrence::Never,
         false},
        {5, SERIE_DE_DATE(2025, 2, 5), "u", "tab\tulation", Recurrence::Once, false},
    };
    // The list is optional, as the calls above show. Each event left out adds one problem, whose
    // line is the event's number and not a line of the CSV: here 1, 3, 4 and 5.
    std::vector<Problem> problems;
    std::string out = csv::write(events, &problems);
    // The events left out leave no trace in the text, not even an empty line; the heading and the
    // one good event remain.
    EXPECT_EQ(out, "date;code;texte\r\n05/02/2025;u;gardé\r\n");
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].line, 1);
    EXPECT_NE(problems[0].message.find("le texte contient un saut de ligne"), std::string::npos)
        << problems[0].message;
    EXPECT_EQ(problems[1].line, 3);
    EXPECT_EQ(problems[2].line, 4);
    // Event 4 has a good text and a control character in its code, so the message must name the
    // code.
    EXPECT_NE(problems[2].message.find("le code contient"), std::string::npos);
    EXPECT_EQ(problems[3].line, 5);
    // What is written reads back whole.
    auto r = csv::read(out);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.events.size(), 1u);
}

}  // namespace
}  // namespace agenda
