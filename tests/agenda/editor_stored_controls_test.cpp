// Texts holding control characters, as another program may have stored them: the editor never
// prints them raw, never writes a CSV that cannot be read back, and verifier points at them.

#include <span>

#include "calendar/dates.h"
#include "editor_fixture.h"
#include "files/agenda_files.h"

namespace agenda {
namespace {

struct StoredControl {
    std::string text;   // Windows-1252, as stored
    std::string shown;  // as the terminal gets it
    bool ics_keeps;     // line ends have an iCalendar form; other controls none
    friend std::ostream& operator<<(std::ostream& os, const StoredControl& c) {
        return os << c.shown;
    }
};

class StoredControls : public EditorTest, public ::testing::WithParamInterface<StoredControl> {
protected:
    void SetUp() override {
        ASSERT_EQ(editor({"ajouter", "05/02/2025", "u", "avant"}).code, kSuccess);
        AgendaFiles files(dir_.path());
        Messages quiet(sink_);
        ASSERT_TRUE(files.open_agenda(Access::Write, quiet));
        files.age.DATEEVENEMENT = rappelette::SERIE_DE_DATE(2025, 2, 5);  // due on kNow
        files.age.UNIQUE = std::string_view("u");
        files.age.COMMENTAIRE = std::string_view(GetParam().text);
        files.agenda().add();
        ASSERT_EQ(files.store().error_code(), 0);
    }
    // No byte below 0x20 but the line ends of the output itself, no DEL, no C1 control.
    static void expect_printable(const std::string& out, const std::string& what) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            auto b = static_cast<unsigned char>(out[i]);
            bool c1 = b == 0xC2 && i + 1 < out.size() &&
                      static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
                      static_cast<unsigned char>(out[i + 1]) <= 0x9F;
            EXPECT_FALSE((b < 0x20 && b != '\n') || b == 0x7F || c1)
                << what << ": byte " << static_cast<int>(b) << " at " << i << " in " << out;
        }
    }
    std::ostringstream sink_;
};

TEST_P(StoredControls, AreShownInAPrintableForm) {
    auto l = editor({"lister"});
    ASSERT_EQ(l.code, kSuccess) << l.err;
    expect_printable(l.out, "lister");
    EXPECT_EQ(lines_of(l.out).size(), 3u) << l.out;
    EXPECT_TRUE(contains(l.out, GetParam().shown + "\n")) << l.out;

    auto d = editor({"du-jour"});
    ASSERT_EQ(d.code, kSuccess) << d.err;
    expect_printable(d.out, "du-jour");
    EXPECT_TRUE(contains(d.out, GetParam().shown)) << d.out;

    auto m = editor({"modifier", "2", "--code", "a"});
    ASSERT_EQ(m.code, kSuccess) << m.err;
    expect_printable(m.err, "modifier");
    EXPECT_TRUE(contains(m.err, "« " + GetParam().shown + " »")) << m.err;

    auto v = editor({"verifier"});
    EXPECT_EQ(v.code, kSuccess) << v.err;
    expect_printable(v.err, "verifier");
    EXPECT_TRUE(contains(v.err, "attention : EPHEMERI, enregistrement 2 : le texte contient "))
        << v.err;
    EXPECT_TRUE(contains(v.err, "modifier 2 --texte")) << v.err;

    auto s = editor({"supprimer", "2"});
    ASSERT_EQ(s.code, kSuccess) << s.err;
    expect_printable(s.err, "supprimer");
}

TEST_P(StoredControls, AreNeverWrittenWhereTheyBreakAnExport) {
    auto csv = editor({"exporter", path_text(file("agenda.csv"))});
    EXPECT_EQ(csv.code, kRefused) << csv.err;
    EXPECT_TRUE(contains(csv.err, "erreur : EPHEMERI, enregistrement 2 : le texte contient"))
        << csv.err;
    EXPECT_TRUE(contains(csv.err, "1 évènement(s) exporté(s)")) << csv.err;
    // What was written is read back whole.
    testsupport::TempDir other;
    auto back = editor_in(other.path(), {"importer", path_text(file("agenda.csv"))});
    EXPECT_EQ(back.code, kSuccess) << back.err;
    EXPECT_TRUE(contains(back.err, "1 évènement(s) importé(s)")) << back.err;

    auto ics = editor({"exporter", "--format", "ics"});
    EXPECT_EQ(ics.code, GetParam().ics_keeps ? kSuccess : kRefused) << ics.err;
    EXPECT_EQ(ics.out.find('\x1B'), std::string::npos);
    EXPECT_TRUE(contains(ics.out, "SUMMARY:avant\r\n")) << ics.out;
    // Every line of the file ends with CRLF: no raw line end inside a text.
    for (std::size_t i = 0; i < ics.out.size(); ++i) {
        if (ics.out[i] == '\n') {
            EXPECT_TRUE(i > 0 && ics.out[i - 1] == '\r') << i;
        }
        if (ics.out[i] == '\r') {
            EXPECT_TRUE(i + 1 < ics.out.size() && ics.out[i + 1] == '\n') << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoredControls,
                         ::testing::Values(StoredControl{"deux\nlignes", "deux\\nlignes", true},
                                           StoredControl{"a\r\nb", "a\\r\\nb", true},
                                           StoredControl{"\x1B[2Jeffac\xE9", "\\x1B[2Jeffacé",
                                                         false},
                                           StoredControl{"osc\x9D"
                                                         "0;x\x07",
                                                         "osc\\u009D0;x\\x07", false}));

}  // namespace
}  // namespace agenda
