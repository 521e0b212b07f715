// Writes the seed corpora of the fuzz targets into corpus/ (see docs/robustness.md):
//
//   make_seeds FUZZ_FOLDER TEST_FIXTURES_FOLDER
//
// Record files and journals are made by the store itself: good files of both kinds, and the
// file and journal that a writer leaves when it dies at each write of a change. The damaged
// files and hostile import files of the tests are added as they are.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/fichiers.h"
#include "data/globales.h"
#include "formats/icalendar.h"
#include "runtime/store/store.h"
#include "support/fault_file_system.h"

namespace {

namespace fs = std::filesystem;
using rt::store::FaultFileSystem;
using rt::store::File;
using rt::store::Store;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<char> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_seed(const fs::path& folder, const std::string& name, const std::vector<char>& bytes) {
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_seed(const fs::path& folder, const std::string& name, const std::string& text) {
    write_seed(folder, name, std::vector<char>(text.begin(), text.end()));
}

// Gives the record as the bytes it has in memory, any padding included, ready to be copied into a
// store buffer.
std::vector<std::byte> event(std::int32_t serial, const char* code, const char* text) {
    rappelette::AGE_Enregistrement r;
    r.DATEEVENEMENT = serial;
    r.UNIQUE = code;
    r.COMMENTAIRE = text;
    std::vector<std::byte> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}

// The two numbers lie at bytes 0 and 4 in the machine's own byte order; the eight bytes have to
// match the settings layout's record length.
std::vector<std::byte> settings(std::int32_t interval, std::int32_t start) {
    std::vector<std::byte> b(8);
    std::memcpy(b.data(), &interval, 4);
    std::memcpy(b.data() + 4, &start, 4);
    return b;
}

// Makes the file of `layout` in `dir` holding `records`.
void make_file(const fs::path& dir, const rt::store::Layout& layout,
               const std::vector<std::vector<std::byte>>& records) {
    Store store(dir);
    std::vector<std::byte> buf(layout.record_length);
    File f(store, layout, buf);
    f.create();
    f.open(0x42);
    for (const auto& r : records) {
        // The File was given this buffer, and add() appends what it holds. A record of
        // record_length bytes is copied into the same storage; one of a larger size could make the
        // vector move.
        buf = r;
        f.add();
    }
    f.close();
}

const std::vector<std::vector<std::byte>> kEvents = {
    event(81000, "a", "Anniversaire de Jeanne"), event(80000, "u!", "Rendez-vous"),
    event(81000, "h", "Piscine"), event(82000, "m", "Loyer"), event(79000, "r", "Fête")};

void store_seeds(const fs::path& corpus, const fs::path& fixtures, const fs::path& work) {
    const auto& agenda = rappelette::LAYOUT_EPHEMERI();
    const auto& rappels = rappelette::LAYOUT_RAPPELS();
    // No record, one, and all of kEvents; a number above its five would run past the end of the
    // list in the slice below.
    for (long n : {0L, 1L, 5L}) {
        fs::remove_all(work);
        fs::create_directories(work);
        make_file(work, agenda, {kEvents.begin(), kEvents.begin() + n});
        make_file(work, rappels,
                  std::vector(static_cast<std::size_t>(n), settings(90000, 3600001)));
        write_seed(corpus / "store_keyed", "good-" + std::to_string(n),
                   read_file(work / "EPHEMERI.rpl"));
        write_seed(corpus / "store_plain", "good-" + std::to_string(n),
                   read_file(work / "RAPPELS.rpl"));
    }
    write_seed(corpus / "store_keyed", "fixture", read_file(fixtures / "store/EPHEMERI.rpl"));
    for (const auto& entry : fs::directory_iterator(fixtures / "damaged")) {
        if (!entry.is_directory()) continue;
        const std::string name = entry.path().filename().string();
        for (const auto& [file, target] :
             {std::pair{"EPHEMERI.rpl", "store_keyed"}, std::pair{"RAPPELS.rpl", "store_plain"}}) {
            // A case may hold one of the files or both, and each goes to the target that reads its
            // kind.
            if (fs::exists(entry.path() / file)) {
                write_seed(corpus / target, "damaged-" + name, read_file(entry.path() / file));
            }
        }
    }
}

// The file and journal left by a writer that dies at its `nth` write, or nothing when the
// change got through or died before its journal was whole.
enum class Change { Put, Add, Erase };

// Builds a good file, then makes one change to it through a file layer told to fail, and packs
// what is left on disk as an input for the journal target. `seed` is touched only when this gives
// true.
bool killed_writer(const fs::path& work, const rt::store::Layout& layout,
                   const std::vector<std::vector<std::byte>>& records, Change change, int nth,
                   std::vector<char>& seed) {
    fs::remove_all(work);
    fs::create_directories(work);
    // Made through a Store without the fault layer, so the building of the file cannot be cut
    // short.
    make_file(work, layout, records);
    auto faults = std::make_shared<FaultFileSystem>();
    {
        Store store(work, faults);
        std::vector<std::byte> buf(layout.record_length);
        File f(store, layout, buf);
        f.open(0x42);
        // Record 2 is the one that put() and erase() act on, so `records` needs at least two. With
        // three or five records others follow it, which an erase has to move.
        f.get(2);
        // Armed after open() and get(), so neither can be what fails.
        faults->fail(FaultFileSystem::Call::Write, nth, FaultFileSystem::Mode::Cut);
        if (change == Change::Put) {
            // Byte 5 exists in both kinds of record. In the settings it is the second byte of the
            // second number: on a little-endian machine 2 becomes 2 + 33 * 256 = 8450.
            buf[5] = std::byte{'!'};
            f.put();
        } else if (change == Change::Add) {
            // The buffer still holds record 2, so the record added is a copy of it.
            f.add();
        } else {
            f.erase();
        }
    }
    const fs::path file = work / (layout.name + ".rpl");
    const fs::path journal = work / (layout.name + ".rpl.journal");
    if (!faults->crashed() || !fs::exists(journal)) return false;
    const auto data = read_file(file);
    const auto beside = read_file(journal);
    seed.clear();
    // The order the journal target reads in: a kind byte whose parity picks the layout, the data
    // file's length low byte first, the data, then the journal up to the end. A file of 600 bytes
    // has the length bytes 88, 2, 0, 0.
    seed.push_back(layout.kind == rt::store::Kind::Keyed ? 0 : 1);
    for (int i = 0; i < 4; ++i) seed.push_back(static_cast<char>(data.size() >> (8 * i)));
    seed.insert(seed.end(), data.begin(), data.end());
    seed.insert(seed.end(), beside.begin(), beside.end());
    return true;
}

void journal_seeds(const fs::path& corpus, const fs::path& work) {
    const std::vector<std::vector<std::byte>> plain = {settings(100, 1), settings(200, 2),
                                                       settings(300, 3)};
    for (const auto* layout : {&rappelette::LAYOUT_EPHEMERI(), &rappelette::LAYOUT_RAPPELS()}) {
        const auto& records = layout->kind == rt::store::Kind::Keyed ? kEvents : plain;
        for (auto [change, what] : {std::pair{Change::Put, "put"}, std::pair{Change::Add, "add"},
                                    std::pair{Change::Erase, "erase"}}) {
            std::vector<char> seed;
            // An erase before the last record moves records: its journal rolls forward, and
            // takes more writes.
            for (int nth = 1; nth <= (change == Change::Erase ? 12 : 8); ++nth) {
                // Goes on to the next write and does not stop: an early one may leave no whole
                // journal where a later one does, and numbers past the change's last write give no
                // seed.
                if (!killed_writer(work, *layout, records, change, nth, seed)) continue;
                write_seed(corpus / "journal_recovery",
                           layout->name + "-" + what + "-" + std::to_string(nth), seed);
            }
        }
    }
}

void text_seeds(const fs::path& corpus, const fs::path& fixtures) {
    for (const auto& entry : fs::directory_iterator(fixtures / "agenda/hostile")) {
        const auto ext = entry.path().extension();
        const char* target = ext == ".csv" ? "csv" : ext == ".ics" ? "icalendar" : nullptr;
        if (target)
            write_seed(corpus / target, entry.path().filename().string(), read_file(entry.path()));
    }
    // The literal is cut after the mark because a hex escape takes in the hex digits that follow,
    // here the d and a of "date". The rows hold three ways to write a date, a quoted field with
    // the separator and doubled quotes inside, and blanks round a text.
    write_seed(
        corpus / "csv", "good.csv",
        std::string("\xEF\xBB\xBF"
                    "date;code;texte\r\n14/07/2025;a!;F\xC3\xAAte nationale\r\n"
                    "2025-12-25;u;\"No\xC3\xABl ; \"\"famille\"\"\"\r\nserie:4;h;  Premier  \r\n"));
    // The texts hold a line end and a semicolon, which iCalendar has to escape, and one of 120
    // letters, longer than the 75 bytes after which its lines are folded.
    agenda::ExportEvent a{1,   81000, "a!", "Anniversaire\nde Jeanne", agenda::Recurrence::Yearly,
                          true};
    agenda::ExportEvent b{2, 80000, "h", "Piscine ; le mardi", agenda::Recurrence::Weekly, false};
    agenda::ExportEvent c{3, 82000, "m", "Loyer", agenda::Recurrence::Monthly, false};
    agenda::ExportEvent d{4, 79000, "u", std::string(120, 'x'), agenda::Recurrence::Once, false};
    write_seed(corpus / "icalendar", "export.ics",
               agenda::ics::write({a, b, c, d}, "20250101T120000Z").text);
    // A line that starts with a blank continues the one before and loses that blank, so the
    // summary is "Bal populaire". The second event falls at 23:30 UTC on 31 December, already 1
    // January in Paris.
    write_seed(
        corpus / "icalendar", "outside.ics",
        std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTIMEZONE\r\nTZID:Europe/Paris\r\n"
                    "END:VTIMEZONE\r\nBEGIN:VEVENT\r\nDTSTART;TZID=Europe/Paris:20250714T100000\r\n"
                    "SUMMARY:Bal\r\n  populaire\r\nRRULE:FREQ=YEARLY\r\nPRIORITY:1\r\n"
                    "BEGIN:VALARM\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nDTSTART:20251231T233000Z\r\nSUMMARY:R\xC3\xA9veillon\r\n"
                    "END:VEVENT\r\nEND:VCALENDAR\r\n"));
    // What spreadsheets write: Windows-1252 with a header of their own, two-digit years; and a
    // workbook that is no text.
    write_seed(corpus / "csv", "spreadsheet-1252.csv",
               std::string("Jour;R\xE9p\xE9tition;Description\r\n12/10/87;a;F\xEAte \x80 "
                           "\x9C uvre\r\n14/7/25;h;Caf\xE9\r\n1/1/5;u;ann\xE9\x65 courte\r\n"));
    write_seed(corpus / "csv", "header-comma.csv",
               std::string("Date,Type,Libell\xC3\xA9\n31/12/69,u,fin\n01/01/70,m,\"un, deux\"\n"));
    // The length is given because the bytes hold zeros: without it the string would end at the
    // first, after 5 of the 33 bytes.
    write_seed(corpus / "csv", "workbook.xlsx",
               std::string("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0[Content_Types].xml", 33));
    // Other calendar programs: time zones and times, a place, alarms, an emoji, a line end in a
    // text, accents as a letter and a mark, LF line ends.
    write_seed(
        corpus / "icalendar", "other-programs.ics",
        std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web//FR\r\nBEGIN:VEVENT\r\n"
                    "DTSTART;TZID=Europe/Paris:20250312T143000\r\nSUMMARY:kin\xC3\xA9\r\n"
                    "LOCATION:Cabinet\\, 3 rue\r\nBEGIN:VALARM\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n"
                    "END:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250312\r\n"
                    "RRULE:FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=12\r\nSUMMARY:Anniversaire d\xE2\x80"
                    "\x99\xC3\r\n \x89lodie \xF0\x9F\x8E\x89\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\n"
                    "DTSTART:20250305T173000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=WE\r\n"
                    "SUMMARY:Re\xCC\x81pe\xCC\x81tition\\nchorale\xE2\x80\xAF: salle\\; 1er\r\n"
                    "END:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250105\r\n"
                    "RRULE:FREQ=MONTHLY;BYMONTHDAY=5\r\nSUMMARY:Loyer\\, charges\r\n"
                    "PRIORITY:1\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
    write_seed(corpus / "icalendar", "lf-lines.ics",
               std::string("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nDTSTART:20250206T090500\n"
                           "SUMMARY:Appeler\\nmaman\nEND:VEVENT\nEND:VCALENDAR\n"));
}

void other_seeds(const fs::path& corpus) {
    for (const char* pattern : {"dddd d MMMM yyyy", "dddd, MMMM d, yyyy", "yyyy-MM-dd", "d/M/yy",
                                "'Le 'dddd d 'de' MMMM yyyy",
                                "\xEF\xBB\xBF"
                                "dd.MM.yyyy\r\n",
                                "ddd', 'MMMM' 'dd', 'yyyy", "MMMM yyyy' r.'", "  "}) {
        // Static, so the count runs on through the loop and names the seeds pattern-1 to
        // pattern-9.
        static int n = 0;
        // The target takes two bytes for its serial before the file, so the pattern starts at the
        // third.
        write_seed(corpus / "long_date", "pattern-" + std::to_string(++n),
                   std::string("\x01\x02") + pattern);
    }
    // The waits include a negative number and one of twenty digits, more than 64 bits can hold.
    // The accent is UTF-8 in the first line and a lone byte near the end, so the text as a whole
    // is not valid UTF-8.
    write_seed(
        corpus / "actions", "every-kind",
        std::string("\xEF\xBB\xBF# une r\xC3\xA9ponse par ligne\nOK\n&Oui\nclic\nclic-droit\n"
                    "double-clic\nmaj-clic\ntouche F10\ntouche F99\nentree\nechap\ntab\n"
                    "fermer\nattendre 30\nattendre -1\nattendre 99999999999999999999\n\n"
                    "Quitter d\xE9"
                    "finitivement\n   Non   \r\n"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds FUZZ_FOLDER TEST_FIXTURES_FOLDER\n");
        return 2;
    }
    const fs::path corpus = fs::path(argv[1]) / "corpus";
    const fs::path fixtures = argv[2];
    // The process id keeps the folders of two runs at once apart.
    const fs::path work =
        fs::temp_directory_path() / ("rappelette-seeds-" + std::to_string(::getpid()));
    store_seeds(corpus, fixtures, work);
    journal_seeds(corpus, work);
    text_seeds(corpus, fixtures);
    other_seeds(corpus);
    fs::remove_all(work);
    return 0;
}
