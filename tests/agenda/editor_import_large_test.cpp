// A large import goes into the agenda as one change, so its length does not multiply its cost.

#include "editor_fixture.h"

namespace agenda {
namespace {

class LargeImport : public EditorTest {};

TEST_F(LargeImport, TwentyThousandEventsAreAllListed) {
    constexpr int kEvents = 20000;
    std::string csv;
    for (int i = 0; i < kEvents; ++i) {
        // Dates out of order and repeated, so the key has real merging to do.
        const int day = 1 + (i * 7) % 28;
        const int month = 1 + (i / 28) % 12;
        const int year = 2020 + i % 9;
        char date[16];
        std::snprintf(date, sizeof date, "%02d/%02d/%04d", day, month, year);
        csv += std::string(date) + ";u;Evenement " + std::to_string(i) + "\n";
    }
    write_file("grand.csv", csv);
    const std::string name = path_text(file("grand.csv"));
    auto r = editor({"importer", name});
    ASSERT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, "20000 évènement(s) importé(s)")) << r.err;
    EXPECT_TRUE(contains(r.err, "(enregistrements 1 à 20000)")) << r.err;

    auto listed = editor({"lister"});
    ASSERT_EQ(listed.code, kSuccess) << listed.err;
    const auto lines = lines_of(listed.out);
    ASSERT_GE(lines.size(), std::size_t{kEvents});
    // One line per event, under the listing's heading.
    std::size_t events = 0;
    for (const auto& l : lines) events += l.find(" Evenement ") != std::string::npos ? 1u : 0u;
    EXPECT_EQ(events, std::size_t{kEvents});
    for (int i : {0, 1, 9999, kEvents - 1}) {
        EXPECT_TRUE(contains(listed.out, "Evenement " + std::to_string(i) + "\n")) << i;
    }

    // The same file again finds every event present and adds none.
    auto again = editor({"importer", name});
    EXPECT_EQ(again.code, kSuccess) << again.err;
    EXPECT_TRUE(contains(again.err, "0 évènement(s) importé(s)")) << again.err;
    EXPECT_TRUE(contains(again.err, "20000 déjà présent(s)")) << again.err;
}

// More events than go into the agenda in one change: they land in lots, every one of them, in
// the file's order, and a second import finds them all present.
TEST_F(LargeImport, MoreEventsThanOneChangeTakesAreAllAddedInOrder) {
    constexpr int kEvents = 65536 + 1000;
    std::string ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int i = 0; i < kEvents; ++i) {
        ics += "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:2025" + std::string(i % 2 ? "03" : "04") +
               "01\r\nSUMMARY:Evenement " + std::to_string(i) + "\r\nEND:VEVENT\r\n";
    }
    ics += "END:VCALENDAR\r\n";
    write_file("grand.ics", ics);
    const std::string name = path_text(file("grand.ics"));
    auto r = editor({"importer", name});
    ASSERT_EQ(r.code, kSuccess) << r.err.substr(0, 500);
    EXPECT_TRUE(contains(r.err, "66536 évènement(s) importé(s)")) << r.err;
    EXPECT_TRUE(contains(r.err, "(enregistrements 1 à 66536)")) << r.err;

    auto listed = editor({"lister"});
    ASSERT_EQ(listed.code, kSuccess) << listed.err;
    const auto lines = lines_of(listed.out);
    std::size_t n = 0;
    for (const auto& l : lines) {
        if (l.find(" Evenement ") == std::string::npos) continue;
        ASSERT_TRUE(contains(l, " Evenement " + std::to_string(n))) << l;
        ++n;
    }
    EXPECT_EQ(n, std::size_t{kEvents});
    EXPECT_EQ(editor({"verifier"}).code, kSuccess);

    auto again = editor({"importer", name});
    EXPECT_EQ(again.code, kSuccess) << again.err.substr(0, 500);
    EXPECT_TRUE(contains(again.err, "66536 déjà présent(s)")) << again.err;
}

}  // namespace
}  // namespace agenda
