// The editor on the damaged files of tests/fixtures/damaged (cases.txt): it says what is wrong,
// repairs a damaged key on request, and never changes a file it cannot read.

#include <algorithm>
#include <fstream>
#include <iterator>

#include "editor_fixture.h"

namespace agenda {
namespace {

struct DamagedCase {
    std::string folder, file;
    int code;  // the store's code for the file
};

// Blank lines, # lines and lines without the three fields are skipped. A cases.txt that cannot be
// opened gives an empty list, not an error.
std::vector<DamagedCase> damaged_cases() {
    std::vector<DamagedCase> cases;
    std::ifstream in(std::filesystem::path(RAPPELETTE_FIXTURES) / "damaged" / "cases.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        DamagedCase c;
        if (fields >> c.folder >> c.file >> c.code) cases.push_back(c);
    }
    return cases;
}

// The cases that --reparer salvages, with how many records it saves and how many it loses; the
// others (another layout or kind) are no damaged file of ours and are left alone.
struct SalvageCase {
    std::string folder;
    int saved, lost;
};
// Saved plus lost is the number of records the repair accounts for: 1 + 2 = 3 for
// ephemeri-truncated. Zero and zero is still a successful repair, which leaves a fresh file
// without records.
const std::vector<SalvageCase> kSalvaged{
    {"ephemeri-empty", 0, 0},      {"ephemeri-truncated", 1, 2},  {"ephemeri-garbled-header", 3, 0},
    {"ephemeri-huge-count", 3, 0}, {"ephemeri-undercount", 3, 0}, {"ephemeri-zeroed", 0, 0},
    {"rappels-empty", 0, 0},       {"rappels-truncated", 0, 1},   {"rappels-garbled-header", 1, 0},
    {"rappels-huge-count", 1, 0},
};

bool salvaged(const std::string& folder) {
    return std::any_of(kSalvaged.begin(), kSalvaged.end(),
                       [&](const SalvageCase& s) { return s.folder == folder; });
}

class Damaged : public EditorTest {};

// With an empty list the loops over the cases below would run zero times and pass, so a missing
// corpus has to fail here.
TEST_F(Damaged, TheCorpusIsThere) { EXPECT_GE(damaged_cases().size(), 10u); }

// Code 46 must be explained as a matter of the key, any other code as one of the layout. Each case
// gets its own temporary folder, so the fixtures themselves are not touched.
TEST_F(Damaged, EveryCaseIsReportedByNameAndLeftAlone) {
    for (const auto& c : damaged_cases()) {
        SCOPED_TRACE(c.folder);
        testsupport::TempDir d;
        std::filesystem::path from =
            std::filesystem::path(RAPPELETTE_FIXTURES) / "damaged" / c.folder;
        std::filesystem::path damaged;
        for (const auto& f : std::filesystem::directory_iterator(from)) {
            // Keeps the path of the last file copied, which is the one compared below; this relies
            // on a case folder holding a single file.
            damaged = d / f.path().filename().string();
            std::filesystem::copy_file(f.path(), damaged);
        }
        std::string before = *read_file_capped(damaged, 1 << 24);
        // The first command is one that would write to the damaged file: an added event for
        // EPHEMERI, a changed interval for the other file. The second is the check without
        // --reparer, which must not write either.
        std::vector<std::vector<std::string>> writes = {
            c.file == "EPHEMERI" ? std::vector<std::string>{"ajouter", "01/01/2025", "u", "x"}
                                 : std::vector<std::string>{"intervalle", "1h"},
            {"verifier"}};
        for (const auto& args : writes) {
            auto r = run_editor(d.path(), args);
            EXPECT_EQ(r.code, kRefused) << args[0] << r.err;
            EXPECT_TRUE(contains(r.err, c.file)) << r.err;
            EXPECT_TRUE(contains(r.err, c.code == 46 ? "clé" : "disposition")) << r.err;
        }
        EXPECT_EQ(*read_file_capped(damaged, 1 << 24), before);
        // Code 47 outside kSalvaged means that even an explicit repair is refused and the bytes
        // stay as they were. The salvaged folders and the code 46 ones have their own tests below.
        if (c.code == 47 && !salvaged(c.folder)) {
            auto r = run_editor(d.path(), {"verifier", "--reparer"});
            EXPECT_EQ(r.code, kRefused) << r.err;
            EXPECT_EQ(*read_file_capped(damaged, 1 << 24), before);
        }
    }
}

TEST_F(Damaged, AMissingAgendaBesideWhatARepairKeptIsToldByEveryCommand) {
    testsupport::TempDir d;
    // The damaged file is copied under the name a repair gives the original, and no EPHEMERI.rpl
    // is put beside it.
    std::filesystem::copy_file(std::filesystem::path(RAPPELETTE_FIXTURES) / "damaged" /
                                   "ephemeri-truncated" / "EPHEMERI.rpl",
                               d / "EPHEMERI.rpl.abime");
    // The commands share one folder, so ajouter comes last: an agenda created by it would end the
    // missing state for those after it.
    const std::vector<std::vector<std::string>> commands{
        {"lister"}, {"du-jour"}, {"prochains"}, {"verifier"}, {"ajouter", "01/01/2025", "u", "x"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        auto r = run_editor(d.path(), args);
        EXPECT_TRUE(contains(r.err,
                             "attention : le fichier EPHEMERI manque, mais une réparation "
                             "a laissé à côté « EPHEMERI.rpl.abime »"))
            << r.err;
        // The words for someone who has no agenda yet would hide that one was lost.
        EXPECT_FALSE(contains(r.err, "pas encore d'agenda")) << r.err;
    }
}

TEST_F(Damaged, TheCheckTellsTheFirstFewProblemsOfASortThenCountsTheRest) {
    testsupport::TempDir d;
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(
            run_editor(d.path(), {"ajouter", "01/01/2025", "z", "jamais " + std::to_string(i)})
                .code,
            kSuccess);
    }
    // Of the 25 events, 10 are told one by one and 15 are counted in a single line; with the
    // summary that stays under 16 lines. Events that are never announced do not make the check
    // fail.
    auto r = run_editor(d.path(), {"verifier"});
    EXPECT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, "15 autre(s) évènement(s) ne seront jamais annoncés.")) << r.err;
    EXPECT_TRUE(contains(r.err, "25 évènement(s), dont 25 jamais annoncé(s)")) << r.err;
    EXPECT_LT(lines_of(r.err).size(), 16u) << r.err;
}

TEST_F(Damaged, ADamagedKeyIsRebuiltOnRequestAndTheRecordsKept) {
    for (const auto& c : damaged_cases()) {
        if (c.code != 46) continue;
        SCOPED_TRACE(c.folder);
        testsupport::TempDir d;
        for (const auto& f : std::filesystem::directory_iterator(
                 std::filesystem::path(RAPPELETTE_FIXTURES) / "damaged" / c.folder)) {
            std::filesystem::copy_file(f.path(), d / f.path().filename().string());
        }
        auto r = run_editor(d.path(), {"verifier", "--reparer"});
        EXPECT_EQ(r.code, kSuccess) << r.err;
        EXPECT_TRUE(contains(r.err, "EPHEMERI : clé reconstruite")) << r.err;
        EXPECT_TRUE(contains(r.err, "3 évènement(s)")) << r.err;
        // A heading and three events make four lines. By serial, record 2 (80000) comes first,
        // then record 1 (81000), then record 3 (82000).
        auto by_key = lines_of(run_editor(d.path(), {"lister", "--cle"}).out);
        ASSERT_EQ(by_key.size(), 4u);
        // The good agenda has serials 81000, 80000, 82000 in record order.
        EXPECT_TRUE(contains(by_key[1], "    2  ")) << by_key[1];
        EXPECT_TRUE(contains(by_key[2], "    1  ")) << by_key[2];
        EXPECT_TRUE(contains(by_key[3], "    3  ")) << by_key[3];
        // A second check in a new process shows that the rebuilt key was written to the file.
        EXPECT_EQ(run_editor(d.path(), {"verifier"}).code, kSuccess);
    }
}

TEST_F(Damaged, ACutOrGarbledFileIsSalvagedIntoAFreshOneBesideTheOriginal) {
    for (const auto& c : kSalvaged) {
        SCOPED_TRACE(c.folder);
        testsupport::TempDir d;
        std::filesystem::path original;
        for (const auto& f : std::filesystem::directory_iterator(
                 std::filesystem::path(RAPPELETTE_FIXTURES) / "damaged" / c.folder)) {
            original = f.path();
            std::filesystem::copy_file(f.path(), d / f.path().filename().string());
        }
        const std::string name = original.filename().string();
        // The message counts events for the agenda and plain records for the other file.
        const std::string what = name == "EPHEMERI.rpl" ? " évènement(s)" : " enregistrement(s)";
        auto r = run_editor(d.path(), {"verifier", "--reparer"});
        EXPECT_EQ(r.code, kSuccess) << r.err;
        EXPECT_TRUE(
            contains(r.err, "fichier abîmé remplacé par un neuf : " + std::to_string(c.saved) +
                                what + " sauvé(s), " + std::to_string(c.lost) + " perdu(s)"))
            << r.err;
        // The repair keeps the damaged original byte for byte under the added suffix, so nothing
        // is lost for good by asking for it.
        EXPECT_EQ(testsupport::read_whole_file(d / (name + ".abime")),
                  testsupport::read_whole_file(original));
        EXPECT_EQ(run_editor(d.path(), {"verifier"}).code, kSuccess);
        if (name == "EPHEMERI.rpl") {
            // An agenda without events lists nothing, not even the heading: ephemeri-truncated
            // gives 1 + 1 = 2 lines, ephemeri-empty gives 0.
            auto listed = lines_of(run_editor(d.path(), {"lister"}).out);
            // A heading above the events, when there are any.
            EXPECT_EQ(listed.size(), c.saved ? static_cast<std::size_t>(c.saved) + 1 : 0u);
        }
    }
}

// A larger agenda, damaged the two ways: cut in the middle of a record, header intact; and its
// header garbled with the key block cut short. Every whole record is saved, in order.
TEST_F(Damaged, EveryWholeRecordOfALargerAgendaIsSaved) {
    std::string csv;
    // The day runs from 1 to 9 and starts again, so the leading 0 always gives two digits. Record
    // order therefore differs from date order, which lets the listing below tell the two apart.
    for (int i = 0; i < 40; ++i)
        csv += "0" + std::to_string(1 + i % 9) + "/03/2025;u;Evenement " + std::to_string(i) + "\n";
    write_file("agenda.csv", csv);
    ASSERT_EQ(editor({"importer", path_text(file("agenda.csv"))}).code, kSuccess);
    const std::string good = testsupport::read_whole_file(file("EPHEMERI.rpl"));
    const std::size_t header = 159;
    struct Cut {
        std::string damaged;
        int saved, lost;
    };
    // The end of the file belongs to the key block, so losing 30 bytes there costs no record. The
    // eight letters replace eight bytes, and the records keep their offsets.
    std::string garbled = good.substr(0, good.size() - 30);
    garbled.replace(0, 8, "XXXXXXXX");
    // The first cut keeps 159 + 24 * 132 + 60 = 3387 bytes: 24 whole records and 60 bytes of the
    // 25th. That one counts as lost with the 15 after it, hence 16.
    const std::vector<Cut> cuts{{good.substr(0, header + 24 * 132 + 60), 24, 16}, {garbled, 40, 0}};
    for (const auto& cut : cuts) {
        // Both cuts use the same folder, so the original kept by the first repair is removed
        // before the second.
        std::filesystem::remove(file("EPHEMERI.rpl.abime"));
        {
            // The inner block closes the stream before the editor opens the file.
            std::ofstream out(file("EPHEMERI.rpl"), std::ios::binary | std::ios::trunc);
            out << cut.damaged;
        }
        auto r = editor({"verifier", "--reparer"});
        EXPECT_EQ(r.code, kSuccess) << r.err;
        EXPECT_TRUE(contains(r.err, std::to_string(cut.saved) + " évènement(s) sauvé(s), " +
                                        std::to_string(cut.lost) + " perdu(s)"))
            << r.err;
        const auto listed = lines_of(editor({"lister"}).out);
        ASSERT_EQ(listed.size(), static_cast<std::size_t>(cut.saved) + 1);
        // The numbers must rise in step with the lines, which shows that the records kept their
        // order as well as their count.
        for (int i = 0; i < cut.saved; ++i) {
            EXPECT_TRUE(listed[static_cast<std::size_t>(i) + 1].ends_with("Evenement " +
                                                                          std::to_string(i)));
        }
    }
}

// A record changed behind the key's back: the key block is sound, but it no longer orders the
// records. The check and key order say so; a repair puts the key right.
TEST_F(Damaged, AKeyThatNoLongerOrdersTheRecordsIsToldAndRebuilt) {
    // Added out of date order, so the key starts as records 2, 3, 1 while the file holds 1, 2, 3.
    for (const char* date : {"01/03/2025", "01/01/2025", "01/02/2025"}) {
        ASSERT_EQ(editor({"ajouter", date, "u", date}).code, kSuccess);
    }
    std::string bytes = *read_file_capped(file("EPHEMERI.rpl"), 1 << 24);
    // The header's length is read from two bytes, low one first. The unsigned casts matter: where
    // char is signed, a byte such as 0x9F would turn negative and spoil the sum.
    const auto header = static_cast<std::size_t>(static_cast<unsigned char>(bytes[12])) |
                        static_cast<std::size_t>(static_cast<unsigned char>(bytes[13])) << 8;
    bytes[header + 1] = 0;  // record 1's day serial, now long before the others
    write_file("EPHEMERI.rpl", bytes);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"verifier"}, std::vector<std::string>{"lister", "--cle"}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, kRefused) << args[0];
        EXPECT_TRUE(contains(r.err, "EPHEMERI")) << r.err;
        EXPECT_TRUE(contains(r.err, "clé")) << r.err;
    }
    EXPECT_EQ(*read_file_capped(file("EPHEMERI.rpl"), 1 << 24), bytes);
    // The listing in record order does not depend on the key, so it still shows the heading and
    // three events.
    EXPECT_EQ(lines_of(editor({"lister"}).out).size(), 4u);

    auto r = editor({"verifier", "--reparer"});
    EXPECT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, "EPHEMERI : clé reconstruite")) << r.err;
    auto by_key = lines_of(editor({"lister", "--cle"}).out);
    ASSERT_EQ(by_key.size(), 4u);
    // The repair trusts the records and not the old key: record 1, last before the change, now
    // comes first.
    EXPECT_TRUE(contains(by_key[1], "    1  ")) << by_key[1];
    EXPECT_EQ(editor({"verifier"}).code, kSuccess);
}

// A page of the key is checked by what reads it: a walk in record order reads none, and goes on;
// every command that uses the key says it is damaged and how to rebuild it, and changes nothing.
TEST_F(Damaged, ADamagedPageOfTheKeyIsToldByWhatReadsIt) {
    for (const char* date : {"01/03/2025", "01/01/2025", "01/02/2025"}) {
        ASSERT_EQ(editor({"ajouter", date, "u", date}).code, kSuccess);
    }
    std::string bytes = *read_file_capped(file("EPHEMERI.rpl"), 1 << 24);
    const auto header = static_cast<std::size_t>(static_cast<unsigned char>(bytes[12])) |
                        static_cast<std::size_t>(static_cast<unsigned char>(bytes[13])) << 8;
    // Three records of 132 bytes follow the header, and the key's page begins after them. Flipping
    // one bit changes the byte whatever its value was.
    bytes[header + 3 * 132 + 8] ^= 1;  // the first entry of the only page: its checksum fails
    write_file("EPHEMERI.rpl", bytes);

    EXPECT_EQ(lines_of(editor({"lister"}).out).size(), 4u);
    // The check and the key listing read the page, and the two edits would have to update it, so
    // all four must stop before writing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"verifier"}, std::vector<std::string>{"lister", "--cle"},
          std::vector<std::string>{"ajouter", "01/04/2025", "u", "x"},
          std::vector<std::string>{"modifier", "1", "--date", "01/05/2025"}}) {
        auto r = editor(args);
        EXPECT_EQ(r.code, kRefused) << args[0];
        // verifier names the file; the everyday commands speak of the agenda and its events.
        EXPECT_TRUE(contains(r.err, "EPHEMERI") || contains(r.err, "agenda") ||
                    contains(r.err, "évènement"))
            << r.err;
        EXPECT_TRUE(contains(r.err, "clé")) << r.err;
        EXPECT_TRUE(contains(r.err, "--reparer")) << r.err;
    }
    EXPECT_EQ(*read_file_capped(file("EPHEMERI.rpl"), 1 << 24), bytes);

    auto r = editor({"verifier", "--reparer"});
    EXPECT_EQ(r.code, kSuccess) << r.err;
    EXPECT_TRUE(contains(r.err, "EPHEMERI : clé reconstruite")) << r.err;
    EXPECT_EQ(editor({"verifier"}).code, kSuccess);
    // The same addition that was refused above now goes through, so the rebuilt key can be written
    // to as well as read.
    EXPECT_EQ(editor({"ajouter", "01/04/2025", "u", "x"}).code, kSuccess);
}

}  // namespace
}  // namespace agenda
