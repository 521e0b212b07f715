// What spreadsheets write, imported as they write it: the encodings they save in, the years they
// shorten, the header lines they put first, and the files that are no CSV at all.

#include <sstream>

#include "editor_fixture.h"
#include "formats/encoding.h"

namespace agenda {
namespace {

// The same three events, accents and a euro sign among them, in UTF-8.
const std::string kEvents =
    "date;code;texte\r\n"
    "25/12/2024;a;No\xC3\xAB"
    "l en famille\r\n"
    "05/01/2025;m!;Payer le loyer (850 \xE2\x82\xAC)\r\n"
    "03/02/2025;h;Piscine \xE2\x80\x99"
    "a\xC3\xA9robic\xE2\x80\x99 \xC5\x93uvre\r\n";

std::string utf16(const std::string& utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = *rt::text::utf8::decode(utf8, i);  // all below U+10000
        const auto unit = static_cast<unsigned>(cp);
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return out;
}

std::string windows1252(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = rt::text::utf8::sequence_length(utf8, i);
        const std::string_view ch = std::string_view(utf8).substr(i, n);
        i += n;
        out += ch == "\xC3\xAB"       ? "\xEB"
               : ch == "\xC3\xA9"     ? "\xE9"
               : ch == "\xE2\x82\xAC" ? "\x80"
               : ch == "\xE2\x80\x99" ? "\x92"
               : ch == "\xC5\x93"     ? "\x9C"
                                      : std::string(ch);
    }
    return out;
}

// LF for CRLF, and no line end after the last line.
std::string lf(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    text.pop_back();
    return text;
}

struct EncodedFile {
    std::string name;
    std::string bytes;
    bool windows1252;  // read as Windows-1252, and said so
    friend std::ostream& operator<<(std::ostream& os, const EncodedFile& f) { return os << f.name; }
};

class ImportEncoding : public EditorTest, public ::testing::WithParamInterface<EncodedFile> {};

TEST_P(ImportEncoding, GivesTheSameEventsAndSaysWhenItGuessed) {
    write_file("feuille.csv", GetParam().bytes);
    auto r = editor({"importer", path_text(file("feuille.csv"))});
    ASSERT_EQ(r.code, kSuccess) << r.err;
    const std::string said = "il est lu comme Windows-1252";
    if (GetParam().windows1252) {
        EXPECT_EQ(r.err.find(said), r.err.rfind(said)) << r.err;  // once
        EXPECT_TRUE(contains(r.err, "feuille.csv n'est pas en UTF-8 : " + said)) << r.err;
    } else {
        EXPECT_FALSE(contains(r.err, said)) << r.err;
    }
    const auto l = lines_of(editor({"lister"}).out);
    ASSERT_EQ(l.size(), 4u) << r.err;  // the column heads, then the events
    EXPECT_TRUE(contains(l[1], "Noël en famille")) << l[1];
    EXPECT_TRUE(contains(l[2], "Payer le loyer (850 €)")) << l[2];
    EXPECT_TRUE(contains(l[3], "Piscine ’aérobic’ œuvre")) << l[3];
}

INSTANTIATE_TEST_SUITE_P(Table, ImportEncoding,
                         ::testing::Values(EncodedFile{"utf8", kEvents, false},
                                           EncodedFile{"utf8_bom", "\xEF\xBB\xBF" + kEvents, false},
                                           EncodedFile{"utf16le", utf16(kEvents, true), false},
                                           EncodedFile{"utf16be", utf16(kEvents, false), false},
                                           EncodedFile{"windows1252", windows1252(kEvents), true},
                                           // LF line ends, and none after the last line.
                                           EncodedFile{"windows1252_lf", windows1252(lf(kEvents)),
                                                       true}),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(EditorTest, AMarkedUtf8FileWithBadBytesIsStillRefused) {
    // The mark says UTF-8: a byte that is not is damage, not another encoding.
    write_file("abime.csv",
               "\xEF\xBB\xBF"
               "01/01/2025;u;caf\xE9\r\n");
    auto r = editor({"importer", path_text(file("abime.csv"))});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(contains(r.err, "ligne 1 : la ligne n'est pas en UTF-8")) << r.err;
    EXPECT_FALSE(contains(r.err, "Windows-1252")) << r.err;
}

TEST_F(EditorTest, ACalendarIsNeverTakenForWindows1252) {
    write_file("cal.ics",
               "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20250205\r\nSUMMARY:caf\xE9\r\n"
               "END:VEVENT\r\nEND:VCALENDAR\r\n");
    auto r = editor({"importer", path_text(file("cal.ics"))});
    EXPECT_EQ(r.code, kRefused);
    EXPECT_TRUE(contains(r.err, "n'est pas en UTF-8")) << r.err;
    EXPECT_FALSE(contains(r.err, "Windows-1252")) << r.err;
}

// The fixture once refused line by line (« n'est pas en UTF-8 »): Excel's own CSV.
TEST_F(EditorTest, TheWindows1252FixtureImports) {
    const auto f =
        std::filesystem::path(RAPPELETTE_FIXTURES) / "agenda" / "hostile" / "windows-1252.csv";
    auto r = editor({"importer", path_text(f)});
    ASSERT_EQ(r.code, kSuccess) << r.err;
    const std::string l = editor({"lister"}).out;
    EXPECT_TRUE(contains(l, "Café crème")) << l;
    EXPECT_TRUE(contains(l, "Fête de Noël")) << l;
}

// A spreadsheet's own file, named as the user saved it: one message, and nothing else.
TEST_F(EditorTest, AWorkbookIsToldOnce) {
    std::string zip("PK\x03\x04\x14\0\x06\0\x08\0", 10);
    for (int i = 0; i < 20'000; ++i) zip += static_cast<char>((i * 131) % 256);
    for (const char* name : {"agenda.ods", "agenda.xlsx", "agenda.csv"}) {
        write_file(name, zip);
        auto r = editor({"importer", path_text(file(name))});
        EXPECT_EQ(r.code, kRefused) << name;
        EXPECT_EQ(lines_of(r.err).size(), 2u) << r.err;
        EXPECT_TRUE(
            contains(r.err, path_text(file(name)) + " : c'est un classeur : enregistrez-le en CSV"))
            << r.err;
        EXPECT_TRUE(contains(r.err, "erreur : rien n'a été importé.")) << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("EPHEMERI.rpl")));
    }
}

// A file with no event in it: nothing is imported, and no agenda is made for it.
TEST_F(EditorTest, AnEmptyFileCreatesNoAgenda) {
    for (std::string content :
         {std::string(), std::string("\xEF\xBB\xBF"), std::string("date;code;texte\r\n"),
          std::string("\r\n  \r\n;;\r\n"), std::string("\xFF\xFE", 2),
          std::string("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")}) {
        write_file("vide.csv", content);
        auto r = editor({"importer", path_text(file("vide.csv"))});
        EXPECT_EQ(r.code, kRefused) << r.err;
        EXPECT_TRUE(contains(r.err, "vide.csv ne contient aucun évènement : rien n'a été importé"))
            << r.err;
        EXPECT_FALSE(std::filesystem::exists(file("EPHEMERI.rpl"))) << content;
    }
    // Nor one whose every line is refused, even with --partiel.
    write_file("refus.csv", "31/02/2025;u;x\n");
    auto p = editor({"importer", path_text(file("refus.csv")), "--partiel"});
    EXPECT_EQ(p.code, kSuccess) << p.err;
    EXPECT_TRUE(contains(p.err, "0 évènement(s) importé(s)")) << p.err;
    EXPECT_FALSE(std::filesystem::exists(file("EPHEMERI.rpl")));
    // An agenda already there is left as it was.
    ASSERT_EQ(editor({"ajouter", "01/01/2025", "u", "déjà là"}).code, kSuccess);
    write_file("vide.csv", "");
    EXPECT_EQ(editor({"importer", path_text(file("vide.csv"))}).code, kRefused);
    EXPECT_EQ(lines_of(editor({"lister"}).out).size(), 2u);
}

// The validity of a whole file is told a piece at a time: a character split by the edge of a
// piece is whole, a bad byte anywhere (the last one too) is seen.
TEST(StreamIsUtf8, SeesTheWholeFileAcrossPieces) {
    const std::size_t piece = 64 * 1024;
    for (std::size_t before : {piece - 1, piece - 2, piece - 3, piece, std::size_t{10}}) {
        std::string text(before, 'a');
        text += "\xF0\x9F\x8E\x89\xC3\xA9";  // 🎉é across the edge
        std::istringstream good(text);
        EXPECT_TRUE(stream_is_utf8(good)) << before;
        EXPECT_EQ(good.tellg(), 0);  // rewound
        std::istringstream cut(text.substr(0, text.size() - 1));
        EXPECT_FALSE(stream_is_utf8(cut)) << before;
        std::istringstream bad(text + std::string(3 * piece, 'b') + "\xE9");
        EXPECT_FALSE(stream_is_utf8(bad)) << before;
    }
    std::istringstream empty("");
    EXPECT_TRUE(stream_is_utf8(empty));
}

TEST(Cp1252DecoderTest, GivesUtf8AndReadsAgainFromTheStart) {
    std::string raw;
    for (int i = 0; i < 200'000; ++i) raw += static_cast<char>(i % 2 ? 0xE9 : 'a' + i % 26);
    std::istringstream source(raw);
    Cp1252Decoder decoder(source);
    std::istream in(&decoder);
    const std::string first{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(first.size(), raw.size() + raw.size() / 2);
    EXPECT_EQ(first.substr(0, 6),
              "a\xC3\xA9"
              "c\xC3\xA9");
    in.clear();
    in.seekg(0);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), first);
}

}  // namespace
}  // namespace agenda
