// Writes the corpus of damaged data files (tests/fixtures/damaged): each case is a folder holding
// one file of the program, EPHEMERI or RAPPELS, damaged in one way, and cases.txt lists every
// case with the code the store gives when it opens the file.
//
//   make_damaged_corpus <output folder>
//
// Every file starts as a good one written by the store itself, so the corpus follows the store's
// format; run it again (and commit the result) whenever the format changes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "data/fichiers.h"
#include "data/globales.h"
#include "runtime/store/format.h"
#include "runtime/store/store.h"

namespace {

namespace fs = std::filesystem;
namespace store = rt::store;
using Bytes = std::vector<std::byte>;

struct Case {
    std::string folder;
    std::string file;  // EPHEMERI or RAPPELS
    int code;          // what the store's open gives
    std::string what;
};

Bytes read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<char> c((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes b(c.size());
    for (std::size_t i = 0; i < c.size(); ++i) b[i] = static_cast<std::byte>(c[i]);
    return b;
}

void write_all(const fs::path& p, const Bytes& b) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A file of `layout` written by the store in `scratch`, with `count` records filled by `fill`.
template <class Record, class Fill>
Bytes good_file(const fs::path& scratch, const store::Layout& layout, int count, Fill fill) {
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    store::Store s(scratch);
    Record r{};
    store::File f(s, layout, std::as_writable_bytes(std::span(&r, 1)));
    f.create();
    f.open(0x42);
    for (int i = 1; i <= count; ++i) {
        fill(r, i);
        f.add();
    }
    f.close();
    if (s.error_code() != 0) {
        std::fprintf(stderr, "store error %d writing %s\n", s.error_code(), layout.name.c_str());
        std::exit(1);
    }
    return read_all(f.path());
}

void agenda_record(rappelette::AGE_Enregistrement& r, int i) {
    // Dates out of order, so that the key and the record order differ.
    static const rappelette::LONG dates[] = {81000, 80000, 82000};
    r.DATEEVENEMENT = dates[(i - 1) % 3];
    r.UNIQUE = "a";
    r.COMMENTAIRE = "Evenement " + std::to_string(i);
}

void settings_record(rappelette::RAP_Enregistrement& r, int) {
    r.RAPPELS = 0;
    r.DEMARRAGE = 0;
}

// The name the store gives the file on disk (it adds an extension of its own).
std::string file_name(const fs::path& scratch, const store::Layout& layout) {
    store::Store s(scratch);
    std::vector<std::byte> buffer(layout.record_length);
    store::File f(s, layout, buffer);
    return f.path().filename().string();
}

std::uint32_t header_size(const Bytes& b) {
    return rt::store::format::decode_fixed(b)->header_size;
}

// The same bytes with a fixed header that says `count` records, checksum and all.
Bytes with_count(Bytes b, std::uint32_t count) {
    auto h = *rt::store::format::decode_fixed(b);
    h.record_count = count;
    if (h.kind == store::Kind::Keyed) h.key_block_size = rt::store::format::key_block_size(count);
    auto fixed = rt::store::format::encode_fixed(h);
    std::copy(fixed.begin(), fixed.end(), b.begin());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_damaged_corpus <output folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path scratch =
        fs::temp_directory_path() / ("rappelette-corpus-" + std::to_string(std::random_device{}()));
    std::vector<Case> cases;

    const auto& age = rappelette::LAYOUT_EPHEMERI();
    const auto& rap = rappelette::LAYOUT_RAPPELS();
    const Bytes agenda = good_file<rappelette::AGE_Enregistrement>(scratch, age, 3, agenda_record);
    const Bytes settings =
        good_file<rappelette::RAP_Enregistrement>(scratch, rap, 1, settings_record);
    const std::string age_name = file_name(scratch, age);
    const std::string rap_name = file_name(scratch, rap);

    auto emit = [&](const Case& c, const Bytes& b) {
        write_all(out / c.folder / (c.file == "EPHEMERI" ? age_name : rap_name), b);
        cases.push_back(c);
    };

    const std::uint32_t age_header = header_size(agenda);
    const std::uint32_t rap_header = header_size(settings);
    const std::uint32_t age_records_end = age_header + 3 * age.record_length;

    emit({"ephemeri-empty", "EPHEMERI", store::kInvalidRecordDeclaration, "zero bytes"}, {});
    emit({"ephemeri-truncated", "EPHEMERI", store::kInvalidRecordDeclaration,
          "cut in the middle of the second record"},
         Bytes(agenda.begin(), agenda.begin() + age_header + age.record_length + 50));
    {
        Bytes b = agenda;
        b[0] = std::byte{'X'};
        b[20] ^= std::byte{0xFF};
        emit({"ephemeri-garbled-header", "EPHEMERI", store::kInvalidRecordDeclaration,
              "magic and a header byte overwritten"},
             b);
    }
    {
        store::Layout other = age;
        other.record_length = 112;
        other.fields[2].size = 100;
        auto b = good_file<std::array<std::byte, 112>>(scratch, other, 2, [](auto& r, int i) {
            r.fill(std::byte{' '});
            for (std::size_t k = 0; k < 4; ++k) r[k] = std::byte{0};
            r[0] = static_cast<std::byte>(i);
        });
        emit({"ephemeri-other-layout", "EPHEMERI", store::kInvalidRecordDeclaration,
              "records of 112 bytes (a comment of 100)"},
             b);
    }
    {
        Bytes b = agenda;
        b[age_records_end + 5] ^= std::byte{0x5A};
        emit({"ephemeri-damaged-key", "EPHEMERI", store::kKeyMustBeRebuilt,
              "one byte of the key block changed"},
             b);
    }
    emit({"ephemeri-no-key", "EPHEMERI", store::kKeyMustBeRebuilt,
          "the key block cut off after the records"},
         Bytes(agenda.begin(), agenda.begin() + age_records_end));
    emit({"ephemeri-huge-count", "EPHEMERI", store::kInvalidRecordDeclaration,
          "a well-formed header claiming 2^31-1 records"},
         with_count(agenda, 0x7FFFFFFFu));

    {
        // The key and the records are as written; only the count was lowered (its checksum
        // made to fit): the records past it must not be cut off by a rebuilt key.
        auto h = *rt::store::format::decode_fixed(agenda);
        h.record_count = 1;
        Bytes b = agenda;
        auto fixed = rt::store::format::encode_fixed(h);
        std::copy(fixed.begin(), fixed.end(), b.begin());
        emit({"ephemeri-undercount", "EPHEMERI", store::kInvalidRecordDeclaration,
              "a well-formed header counting 1 of its 3 records"},
             b);
    }
    {
        Bytes b = agenda;
        std::fill(b.begin() + age_header, b.end(), std::byte{0});
        emit({"ephemeri-zeroed", "EPHEMERI", store::kInvalidRecordDeclaration,
              "its records and key overwritten with zeros"},
             b);
    }

    emit({"rappels-empty", "RAPPELS", store::kInvalidRecordDeclaration, "zero bytes"}, {});
    emit({"rappels-truncated", "RAPPELS", store::kInvalidRecordDeclaration,
          "cut in the middle of record 1"},
         Bytes(settings.begin(), settings.begin() + rap_header + 4));
    {
        Bytes b = settings;
        b[0] = std::byte{'X'};
        b[20] ^= std::byte{0xFF};
        emit({"rappels-garbled-header", "RAPPELS", store::kInvalidRecordDeclaration,
              "magic and a header byte overwritten"},
             b);
    }
    {
        store::Layout other = rap;
        other.record_length = 12;
        other.fields.push_back({"EN_PLUS", store::FieldType::Long, 8, 4});
        auto b = good_file<std::array<std::byte, 12>>(scratch, other, 1,
                                                      [](auto& r, int) { r.fill(std::byte{0}); });
        emit({"rappels-other-layout", "RAPPELS", store::kInvalidRecordDeclaration,
              "records of 12 bytes (one more number)"},
             b);
    }
    {
        // A keyed file under the settings' name: the plain kind has no key to damage, so its
        // counterpart of the agenda's key cases is a file of the other kind.
        store::Layout other = rap;
        other.kind = store::Kind::Keyed;
        other.key = {"RAPPELS"};
        other.key_name = "KEYRAPPELS";
        auto b = good_file<rappelette::RAP_Enregistrement>(scratch, other, 1, settings_record);
        emit({"rappels-keyed-kind", "RAPPELS", store::kInvalidRecordDeclaration,
              "the same record, stored as a keyed file"},
             b);
    }
    emit({"rappels-huge-count", "RAPPELS", store::kInvalidRecordDeclaration,
          "a well-formed header claiming 2^31-1 records"},
         with_count(settings, 0x7FFFFFFFu));

    std::ofstream list(out / "cases.txt", std::ios::trunc);
    list << "# folder file code: what the store's open gives (see README.md)\n";
    for (const Case& c : cases) list << c.folder << ' ' << c.file << ' ' << c.code << '\n';
    fs::remove_all(scratch);
    for (const Case& c : cases)
        std::printf("%-24s %-8s %2d  %s\n", c.folder.c_str(), c.file.c_str(), c.code,
                    c.what.c_str());
    return 0;
}
